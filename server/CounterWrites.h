#pragma once
// Counter rows are read by a client, advanced and written back with a WHERE on the key
// only: the job and ticket numbers of warehouses, mud companies, their suppliers and
// billing methods, and the last number of each ticket family of a warehouse and of a
// mud company at a warehouse.  Two clients doing that at once would both write the
// same next number; so a write of a counter carries what it expects: the stored value
// must still be below the new one (or unset), or the write finds no row and is refused.

#include <QByteArray>
#include <optional>

/// For "UPDATE <counter table> SET ... <counter> = <integer> ... WHERE ..." whose WHERE
/// does not name that counter: the statement with "AND (<counter> IS NULL OR <counter> <
/// <integer>)" added to its WHERE for each such counter.  Nothing for any other statement.
std::optional<QByteArray> GuardCounterWrite(const QByteArray& statement);

/// Thrown text when a guarded write found no row.
inline constexpr const char* kCounterMovedOn =
    "the row was changed or deleted by another user: its number counter is already at or past the number written; "
    "nothing was stored";
