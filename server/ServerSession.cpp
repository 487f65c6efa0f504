#include "ServerSession.h"

#include "DataSession.h"
#include "OwnAttachment.h"
#include "ServerLog.h"

#include "ThinNet/wire/ThinStringLine.h"

#include <utility>

TServerSession::TServerSession(const ServerConfig& config, int id, std::string peer, bool http)
    : FConfig(config), FId(id), FPeer(std::move(peer)), FHttp(http)
{
}

TServerSession::~TServerSession() { Close(); }

FbConnectParams TServerSession::ConnectParams(const std::string& database) const
{
    FbConnectParams p = ConnectParamsFor(FConfig.database, FKind);
    p.database = database;
    return p;
}

bool TServerSession::OpenAttachment(TUserKind kind)
{
    // What ran under the old attachment (another user's) is rolled back and gone either way.
    FKind = kind;
    try {
        ReplaceAttachment(FbAttachment::Open(ConnectParams(DatabaseInUse())));
        return true;
    } catch (const EFbError& e) {
        ReplaceAttachment(nullptr);
        FAttachError = e.what();
        ServerLog("connection " + std::to_string(FId) + ": " + FAttachError);
        return false;
    }
}

FbAttachment& TServerSession::Attachment()
{
    if (!FAttachment)
        throw EFbError(FAttachError.empty() ? std::string("no database attachment") : FAttachError, 0, 0);
    return *FAttachment;
}

TDataSession& TServerSession::Data()
{
    if (!FData) {
        FData = std::make_unique<TDataSession>(Attachment(), FConfig.lockTimeout);
        FData->SetRestricted(FKind != TUserKind::Super, FKind == TUserKind::Admin);
        FData->SetStatementRules(FKind, FConfig.statementsStrict);
        FData->SetRefusalLog([this](const std::string& why, const QByteArray& sql) {
            ServerLog("connection " + std::to_string(FId) + ": " +
                      RefusalLogLine("user '" + userName + "' (" + KindName(FKind) + ")", why, sql));
        });
    }
    return *FData;
}

void TServerSession::ReplaceAttachment(std::unique_ptr<FbAttachment> attachment)
{
    FData.reset();
    for (auto& [name, tr] : FTransactions) {
        try {
            tr->Rollback();
        } catch (const EFbError& e) {
            ServerLog("connection " + std::to_string(FId) + ": rollback of " + name + " failed: " + e.what());
        }
    }
    FTransactions.clear();
    FAttachment = std::move(attachment);
    FAttachError.clear();
    ForgetConnectionUser();
}

void TServerSession::AfterReplies()
{
    if (FData)
        FData->StartAhead();
}

bool TServerSession::WaitsForIdle() const { return FData && FData->HasUnusedAhead(); }

void TServerSession::Idle()
{
    if (FData)
        FData->EndUnusedAhead();
}

bool TServerSession::HoldsWork()
{
    if (FData && FData->HoldsWork())
        return true;
    for (const auto& [name, tr] : FTransactions)
        if (tr->Active())
            return true;
    return false;
}

void TServerSession::Push(TThinStringLine& message)
{
    const QByteArray text = message.PrependHeader();
    std::lock_guard<std::mutex> lock(FPushMutex);
    if (FPushSink)
        FPushSink(text);
}

void TServerSession::SetPushSink(std::function<void(const QByteArray&)> sink)
{
    std::lock_guard<std::mutex> lock(FPushMutex);
    FPushSink = std::move(sink);
}

void TServerSession::Close()
{
    SetPushSink(nullptr);
    FData.reset();  // cursors freed, uncommitted work rolled back
    for (auto& [name, tr] : FTransactions) {
        try {
            tr->Rollback();
        } catch (const EFbError& e) {
            ServerLog("connection " + std::to_string(FId) + ": rollback of " + name + " failed: " + e.what());
        }
    }
    FTransactions.clear();
    FAttachment.reset();
    ForgetConnectionUser();
}

void TServerSession::NoteRecordedUser(const std::string& database, int64_t connection)
{
    FRecordedDatabase = database;
    FRecordedConnection = connection;
}

void TServerSession::ForgetConnectionUser()
{
    if (FRecordedDatabase.empty())
        return;
    const std::string database = std::exchange(FRecordedDatabase, std::string());
    try {
        DeleteConnectionUser(*this, database, FRecordedConnection);
    } catch (const std::exception& e) {
        ServerLog("connection " + std::to_string(FId) + ": the user row of attachment " +
                  std::to_string(FRecordedConnection) + " stays until the next start: " + e.what());
    }
}
