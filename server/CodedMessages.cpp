#include "CodedMessages.h"

#include "DatabaseSwitch.h"
#include "FbStatement.h"
#include "FbValue.h"
#include "HandOverRelay.h"
#include "RequestDispatcher.h"
#include "ServerLog.h"
#include "ServerSession.h"

#include "ThinNet/wire/ThinStringLine.h"

#include <QByteArray>
#include <algorithm>
#include <mutex>
#include <set>

namespace {

std::string ConnTag(const TServerSession& s) { return "connection " + std::to_string(s.Id()) + ": "; }

// Live connections.  A push runs under this lock, so a session never goes away while a
// message is being handed to it.
std::mutex& RegistryMutex()
{
    static std::mutex m;
    return m;
}
std::set<TServerSession*>& Registry()
{
    static std::set<TServerSession*> sessions;
    return sessions;
}

void PushCoded(TServerSession& target, int number, const QByteArray& text)
{
    TThinStringLine m;
    m.SetToken(ttCodedMessage);
    m.AddField(int64_t{number});
    m.AddField(text);
    target.Push(m);
}

bool SameName(const std::string& a, const std::string& b)
{
    return QByteArray::fromStdString(a).trimmed().toUpper() == QByteArray::fromStdString(b).trimmed().toUpper();
}

/// One read of committed data through the session's attachment, outside its working
/// transaction.
template <typename F>
void ReadCommitted(TServerSession& session, F body)
{
    FbAttachment& att = session.Attachment();
    FbTransaction tr(att, session.Config().lockTimeout, FbTransaction::Access::ReadOnly);
    tr.Start();
    FbStatement st(att, tr);
    body(st);
    st.CloseCursor();
    tr.Commit();
}

bool IsAdmin(TServerSession& session)
{
    bool admin = false;
    ReadCommitted(session, [&](FbStatement& st) {
        st.Prepare("SELECT IS_ADMIN FROM USERS WHERE USER_UNIQUENUM = ?");
        st.Bind(0, FbValue::Integer(session.userUniqueNum));
        st.Execute();
        if (st.Fetch())
            admin = st.Value(0).AsText().trimmed() == "T";
    });
    return admin;
}

void HandleCodedMessage(TRequestContext& ctx)
{
    TServerSession& session = ctx.Session();
    TThinStringLine& m = ctx.Request();
    const int number = static_cast<int>(m.ReadFieldInteger());
    const QByteArray text = m.ReadFieldText();
    // The client waits for nothing here: a refusal comes back as a user error, which its
    // coded-message handler shows, and ends no other request's wait.
    const auto refuse = [&ctx](const std::string& refused) {
        TThinStringLine reply;
        reply.SetToken(ttCodedMessage);
        reply.AddField(int64_t{kCodedUserError});
        reply.AddField(QByteArray::fromStdString(refused));
        ctx.Reply(reply);
    };
    switch (number) {
    case kCodedSwitchDatabase:
        if (const std::string refused = SwitchDatabase(session, text); !refused.empty())
            refuse(refused);
        return;
    case kCodedPolling:
        session.lastActivity = std::chrono::steady_clock::now();
        return;
    case kCodedTicketHandOver: {
        // "<holder's user number>\t<reason>"; the holder is told who took the ticket.
        const int tab = text.indexOf('\t');
        bool ok = false;
        const int holder = (tab < 0 ? text : text.left(tab)).trimmed().toInt(&ok);
        if (!ok || holder == 0) {
            ServerLog(ConnTag(session) + "ticket hand-over without a user number ignored");
            return;
        }
        const QByteArray reason = tab < 0 ? QByteArray() : text.mid(tab + 1);
        const std::vector<int64_t> targets = HandOverTargets(session, holder);
        const QByteArray note = QByteArray::fromStdString(session.userName) + '\t' + reason;
        int sent = 0;
        std::vector<int64_t> elsewhere = targets;
        {
            std::lock_guard<std::mutex> lock(RegistryMutex());
            for (TServerSession* s : Registry())
                if (s != &session && s->loggedIn && s->userUniqueNum == holder &&
                    s->DatabaseInUse() == session.DatabaseInUse() &&
                    std::find(targets.begin(), targets.end(), s->fbConnection) != targets.end()) {
                    PushCoded(*s, kCodedTicketHandOver, note);
                    ++sent;
                    std::erase(elsewhere, s->fbConnection);
                }
        }
        ServerLog(ConnTag(session) + "ticket hand-over from user " + std::to_string(holder) + " sent to " +
                  std::to_string(sent) + " connection(s)");
        // Holders this server does not serve are served by another on the same database.
        if (!elsewhere.empty() && session.DatabaseInUse() == session.Config().database.database) {
            try {
                LeaveHandOverNotes(session, elsewhere, holder, note);
                ServerLog(ConnTag(session) + "ticket hand-over left for " + std::to_string(elsewhere.size()) +
                          " connection(s) of other servers");
            } catch (const std::exception& e) {
                ServerLog(ConnTag(session) + "ticket hand-over for other servers failed: " + e.what());
            }
        }
        return;
    }
    case kCodedNews:
    case kCodedForcedLogOff: {
        if (!IsAdmin(session)) {
            ServerLog(ConnTag(session) + "coded message " + std::to_string(number) + " refused: not an administrator");
            refuse(std::string(number == kCodedNews ? "News" : "Log-off") +
                   " refused: only an administrator may send it to the other users.");
            return;
        }
        if (number == kCodedNews) {
            BroadcastNews(text.toStdString());
            return;
        }
        // "<user name>\t<text shown>"
        const int tab = text.indexOf('\t');
        const std::string user = (tab < 0 ? text : text.left(tab)).trimmed().toStdString();
        const std::string shown = tab < 0 ? std::string("You have been logged off by the administrator.")
                                          : text.mid(tab + 1).toStdString();
        ForceLogOff(user, shown);
        return;
    }
    default:
        if (session.FirstNotice(2000 + (number & 0xffff)))
            ServerLog(ConnTag(session) + "coded message " + std::to_string(number) + " is not handled");
    }
}

}  // namespace

int64_t PrepareContext(FbAttachment& att, int lockTimeout)
{
    FbTransaction tr(att, lockTimeout, FbTransaction::Access::ReadOnly);
    FbStatement st(att, tr);
    st.Prepare("SELECT RDB$SET_CONTEXT('USER_SESSION', 'SERVER_ID', CAST(? AS VARCHAR(20))), "
               "CURRENT_CONNECTION FROM RDB$DATABASE");
    st.Bind(0, FbValue::Text(QByteArray::number(kServerId)));
    st.Execute();
    int64_t connection = 0;
    if (st.Fetch())
        connection = st.Value(1).AsInt64();
    st.CloseCursor();
    tr.Commit();
    return connection;
}

bool PrepareAttachmentContext(TServerSession& session)
{
    if (!session.HasAttachment())
        return false;
    try {
        session.fbConnection = PrepareContext(session.Attachment(), session.Config().lockTimeout);
        return true;
    } catch (const std::exception& e) {
        ServerLog(ConnTag(session) + "setting SERVER_ID failed: " + e.what());
        return false;
    }
}

void RegisterLiveSession(TServerSession* session)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    Registry().insert(session);
}

void UnregisterLiveSession(TServerSession* session)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    Registry().erase(session);
}

void UnderLiveSessionsLock(const std::function<void()>& change)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    change();
}

int ForceLogOff(const std::string& userName, const std::string& text)
{
    int sent = 0;
    std::lock_guard<std::mutex> lock(RegistryMutex());
    for (TServerSession* s : Registry())
        if (s->loggedIn && SameName(s->userName, userName)) {
            PushCoded(*s, kCodedForcedLogOff, QByteArray::fromStdString(text));
            ++sent;
        }
    ServerLog("forced log-off of '" + userName + "' sent to " + std::to_string(sent) + " connection(s)");
    return sent;
}

int BroadcastNews(const std::string& text)
{
    int sent = 0;
    std::lock_guard<std::mutex> lock(RegistryMutex());
    for (TServerSession* s : Registry())
        if (s->loggedIn) {
            PushCoded(*s, kCodedNews, QByteArray::fromStdString(text));
            ++sent;
        }
    return sent;
}

std::vector<int64_t> HandOverTargets(TServerSession& taker, int holderUniqueNum)
{
    std::vector<int64_t> targets;
    ReadCommitted(taker, [&](FbStatement& st) {
        // Only connections that hold something can lose work; when the taker's session
        // row names its ticket, only that ticket's holders.
        st.Prepare("SELECT DISTINCT L.USER_CONNECTION FROM TICKETLOCKS L "
                   "WHERE L.USER_UNIQUENUM = ? AND L.USER_CONNECTION <> CURRENT_CONNECTION AND "
                   "(NOT EXISTS (SELECT 1 FROM SESSION_VARS S WHERE S.USER_CONNECTION = CURRENT_CONNECTION "
                   "AND COALESCE(S.TICKET_UNIQUENUM, 0) <> 0) "
                   "OR L.TICKET_UNIQUENUM IN (SELECT S.TICKET_UNIQUENUM FROM SESSION_VARS S "
                   "WHERE S.USER_CONNECTION = CURRENT_CONNECTION))");
        st.Bind(0, FbValue::Integer(holderUniqueNum));
        st.Execute();
        while (st.Fetch())
            targets.push_back(st.Value(0).AsInt64());
    });
    return targets;
}

int PushHandOverNote(int64_t fbConnection, int holder, const QByteArray& note)
{
    int sent = 0;
    std::lock_guard<std::mutex> lock(RegistryMutex());
    for (TServerSession* s : Registry())
        if (s->loggedIn && s->userUniqueNum == holder && s->fbConnection == fbConnection &&
            s->DatabaseInUse() == s->Config().database.database) {
            PushCoded(*s, kCodedTicketHandOver, note);
            ++sent;
        }
    return sent;
}

void RegisterCodedMessageHandlers(TRequestDispatcher& dispatcher)
{
    dispatcher.Register(ttCodedMessage, HandleCodedMessage);
}
