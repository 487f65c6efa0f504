#pragma once
// What the client socket needs of a dataset it carries replies to.  The client
// datasets implement it; the socket knows datasets only through this interface.

#include "ThinNet/wire/ThinParamList.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>


class TThinSocketDataset {
public:
    virtual ~TThinSocketDataset() = default;

    /// Name used in messages (the component's name).
    virtual QString DatasetName() const = 0;
    /// The dataset's `DataBase` value sent with its requests.
    virtual QString DataBaseValue() const = 0;

    /// ttRows: field definitions.  `alsoRows` when the open asked for RowsToReturn 0.
    virtual void ReceiveFieldDefinitions(const QByteArray& text, bool alsoRows) = 0;
    /// ttPacketRows: rows at a packet position.
    virtual void ReceiveRows(int packetPosition, const QByteArray& text) = 0;
    /// ttServerCursor.
    virtual void ReceiveServerCursor(int cursor) = 0;
    /// ttDataSetStream: kept for the next open.
    virtual void ReceiveDataSetStream(const QByteArray& bytes) = 0;
    /// ttCodedParamList 30: returned parameters.
    virtual void ReceiveParams(const TThinParamList& params) = 0;
    /// ttRefetchResult: refetched values after an insert.
    virtual void ReceiveRefetch(const TThinParamList& values) = 0;
    /// ttResetBlobStream: a fresh, empty blob stream.
    virtual void ResetBlobStream() = 0;
    /// ttBlobStream of a kind other than 1.
    virtual void ReceiveBlobStream(const QByteArray& stream, const QString& fieldName) = 0;
    /// ttRegisterBroadcast: the provider broadcast.
    virtual void ReceiveProviderBroadcast(const QByteArray& text) = 0;

    /// Reopen after a connect: the flag set while an open was deferred.
    virtual bool ReopenPending() const = 0;
    virtual void ClearReopenPending() = 0;
    virtual void OpenAfterConnect() = 0;

    /// Apply side: the statements built from the change log, one item each (the name the
    /// statement, the value the ParamListText of its memo and binary values), and the
    /// update description.
    virtual std::unique_ptr<TThinParamList> BuildStatementParamList() = 0;
    virtual QByteArray BuildUpdateDescription(int mode) = 0;
    virtual void ClearChangeLog() = 0;
};
