#pragma once
// Opens: a query, a pass-through query or a stored procedure answered with field
// definitions and rows, all rows at once or in packets through a server cursor.

#include "RequestDispatcher.h"

#include "FbValue.h"

#include <QByteArray>
#include <vector>

/// Runs `sql` with `values` bound in order and queues the answer: ttRows, then
/// ttPacketRows (position 0 for a whole result; the cursor number, after
/// ttServerCursor, for the first packet of a longer one).  A whole result longer than
/// kStreamPartBytes is sent as it is fetched: position 0, then parts at -1, only the
/// last with the end row.  RowsToReturn 0 answers the
/// structure and an empty packet; below 0 all rows.  A `procedure` call, and a text
/// that may write, runs in the writing transaction, kept open for the client's COMMIT.
void ReplyOpen(TRequestContext& ctx, const QByteArray& sql, const std::vector<FbValue>& values,
               int64_t rowsToReturn, int64_t sqlOptions, bool procedure = false);

/// ttPacketRows with the position and the rows text; the end row is added to the `last`
/// part of a result (a whole result that is still being fetched goes out in parts).
void QueuePacket(TRequestContext& ctx, int64_t position, QByteArray rows, bool last = true);
/// ttRows with the field definitions.
void QueueFieldDefs(TRequestContext& ctx, const QByteArray& defs);
