#include "Login.h"

#include "ClientUpdate.h"
#include "CodedMessages.h"
#include "FbStatement.h"
#include "FbValue.h"
#include "OwnAttachment.h"
#include "RequestDispatcher.h"
#include "ServerLog.h"

#include "ThinNet/wire/ThinParamList.h"

#include <poll.h>

namespace {

std::string ConnTag(const TServerSession& s) { return "connection " + std::to_string(s.Id()) + ": "; }

struct TUserRow {
    bool found = false;
    int uniqueNum = 0;
    QByteArray password;
    bool active = true;
    TUserKind kind = TUserKind::Customer;
};

TUserRow FindUserOn(FbAttachment& att, const TServerSession& session, const QByteArray& userName);

// The passwords are the owner's alone, so the check reads them through an owner's
// attachment to the database the connection is on (the server's own, one check at a
// time, or a new one after a database switch).
TUserRow FindUser(TServerSession& session, const QByteArray& userName)
{
    TUserRow row;
    WithOwnAttachment(session, session.DatabaseInUse(),
                      [&](FbAttachment& att) { row = FindUserOn(att, session, userName); });
    return row;
}

TUserRow FindUserOn(FbAttachment& att, const TServerSession& session, const QByteArray& userName)
{
    TUserRow row;
    FbTransaction tr(att, session.Config().lockTimeout, FbTransaction::Access::ReadOnly);
    tr.Start();
    FbStatement st(att, tr);
    // User names are typed upper-cased; stored ones may not be.
    st.Prepare("SELECT U.USER_UNIQUENUM, P.USER_PASSWORD, U.USER_STATUS, U.IS_ADMIN, U.IS_MANAGER, U.IS_SUBADMIN, "
               "U.IS_WAREHOUSE, U.IS_MUDCOMPANY, U.IS_CUSTOMER FROM USERS U "
               "LEFT JOIN USER_PASSWORDS P ON P.USER_UNIQUENUM = U.USER_UNIQUENUM "
               "WHERE UPPER(U.USER_NAME) = UPPER(CAST(? AS VARCHAR(40))) ORDER BY U.USER_UNIQUENUM");
    st.Bind(0, FbValue::Text(userName));
    st.Execute();
    if (st.Fetch()) {
        row.found = true;
        row.uniqueNum = static_cast<int>(st.Value(0).AsInt64());
        row.password = st.Value(1).AsText();
        row.active = st.Value(2).AsText().trimmed() != "F";
        row.kind = KindOfUser({st.Value(3).AsText(), st.Value(4).AsText(), st.Value(5).AsText(),
                               st.Value(6).AsText(), st.Value(7).AsText(), st.Value(8).AsText()});
    }
    st.CloseCursor();
    tr.Commit();
    return row;
}

// Checks the password on the server and records the login there: the previous login
// time, the user's address, and the attachment's user for the manager rules.  The
// reply text for the client, or empty when refused (also for a suspended user).
QByteArray RecordLogin(TServerSession& session, const QByteArray& userName, const QByteArray& password)
{
    FbAttachment& att = session.Attachment();
    FbTransaction tr(att, session.Config().lockTimeout);
    tr.Start();
    FbStatement st(att, tr);
    st.Prepare("SELECT LOGIN_INFO FROM QVN_LOGIN(?, ?, ?)");
    st.Bind(0, FbValue::Text(userName));
    st.Bind(1, FbValue::Text(password));
    const std::string& peer = session.Peer();
    const std::string host = peer.substr(0, peer.rfind(':'));
    st.Bind(2, host.empty() ? FbValue::Null() : FbValue::Text(QByteArray::fromStdString(host).left(24)));
    st.Execute();
    QByteArray info;
    if (st.Fetch())
        info = st.Value(0).AsText().trimmed();
    st.CloseCursor();
    tr.Commit();
    return info;
}

// A name longer than any user's is refused like an unknown one, not looked up (where it
// would fail the request instead of the login).
bool CouldBeUserName(const QByteArray& userName)
{
    constexpr qsizetype kUserNameMaxChars = 40;
    return !userName.isEmpty() && QString::fromUtf8(userName).toUcs4().size() <= kUserNameMaxChars;
}

// The name a user's failures are kept under: as the database compares names.
std::string ThrottleKey(const QByteArray& userName)
{
    return QString::fromUtf8(userName).toUpper().left(200).toUtf8().toStdString();
}

// Waits for the login's turn among the logins of its user and of its address, and for
// the delay their wrong passwords earned.  False when the server stops meanwhile: then
// nothing is checked.
bool AwaitLoginTurn(TServerSession& session, const std::string& user, const std::string& address,
                    std::unique_ptr<TLoginThrottle::TTurn>& turn)
{
    TLoginThrottle* throttle = session.Config().loginThrottle.get();
    if (!throttle)
        return true;
    const int stopFd = session.Config().stopFd;
    const auto cancelled = [stopFd] {
        pollfd fd{stopFd, POLLIN, 0};
        return stopFd >= 0 && ::poll(&fd, 1, 0) > 0 && fd.revents;
    };
    turn = throttle->Wait(user, address, cancelled);
    return turn != nullptr;
}

// The outcome counts against the user and the address (or forgets the user's failures).
void CountLogin(TServerSession& session, bool verified, const std::string& user, const std::string& address)
{
    if (TLoginThrottle* throttle = session.Config().loginThrottle.get()) {
        if (verified)
            throttle->Succeeded(user);
        else
            throttle->Failed(user, address);
    }
    if (session.slot)
        session.slot->SetLoggedIn(verified);
}

void ReplyLogin(TRequestContext& ctx, int verified, const QByteArray& text)
{
    TThinStringLine reply;
    reply.SetToken(ttLogin);
    reply.AddField(int64_t{verified});
    reply.AddField(text);
    ctx.Reply(reply);
}

void HandleLogin(TRequestContext& ctx)
{
    TServerSession& session = ctx.Session();
    TThinStringLine& m = ctx.Request();
    m.ReadFieldInteger();  // login kind: with or without the client's dialog
    const QByteArray userName = m.ReadFieldText().trimmed();
    const QByteArray password = m.ReadFieldText();
    const QByteArray applicationName = m.ReadFieldText();
    const TLoginVersion version = ParseLoginVersion(m.ReadFieldText());
    if (!version.paramListText.isEmpty())
        TThinParamList check(version.paramListText);  // a bad list refuses the login

    // A new login replaces the old one, also when it fails.
    session.loggedIn = false;
    session.userName.clear();
    session.userUniqueNum = 0;
    session.ForgetConnectionUser();

    // Guessing pays in time: the wait comes before the check, whatever its outcome.
    const std::string throttleUser = ThrottleKey(userName);
    const std::string address = PeerAddress(session.Peer());
    std::unique_ptr<TLoginThrottle::TTurn> turn;
    if (!AwaitLoginTurn(session, throttleUser, address, turn))
        return;

    const TUserRow user = CouldBeUserName(userName) ? FindUser(session, userName) : TUserRow{};
    const bool passwordRight = user.found && user.active && user.password == password.toUpper();
    // The connection works as the database user of the user's kind; a new login of
    // another kind on the same connection gets a new attachment (its open work is
    // rolled back, as a log-off would).
    if (passwordRight && (!session.HasAttachment() || session.AttachedKind() != user.kind) &&
        (!session.OpenAttachment(user.kind) || !PrepareAttachmentContext(session)))
        throw std::runtime_error("the database cannot be opened for this connection");
    if (passwordRight && user.kind != TUserKind::Super)
        RecordConnectionUser(session, session.fbConnection, user.uniqueNum);
    const QByteArray loginInfo = passwordRight ? RecordLogin(session, userName, password) : QByteArray();
    const bool verified = !loginInfo.isEmpty();
    CountLogin(session, verified, throttleUser, address);
    turn.reset();
    ServerLog(ConnTag(session) + "login of " + LogQuoted(userName.toStdString(), 64) + " from " + address +
              " with " + LogQuoted(applicationName.toStdString(), 64) + " " + LogQuoted(version.version, 32) +
              (version.remoteDesktop ? " (remote desktop)" : "") +
              (version.updateRequested ? " (update requested)" : "") +
              (verified                      ? std::string(": accepted as ") + KindName(user.kind)
               : user.found && !user.active ? ": refused, user revoked"
                                             : ": refused, wrong user name or password"));

    if (ClientNeedsUpdate(version, session.Config())) {
        ServerLog(ConnTag(session) + "sending the program update of " +
                  std::to_string(session.Config().clientUpdate.size()) + " bytes (version " +
                  session.Config().clientVersion + ")");
        ReplyClientUpdate(ctx, session.Config().clientUpdate, session.Config().clientUpdateSignature);
    }
    if (!verified) {
        // The client's coded-message handler explains a refused login (-99999) before
        // the refusal itself arrives.
        TThinStringLine coded;
        coded.SetToken(ttCodedMessage);
        coded.AddField(int64_t{-99999});
        coded.AddField(QByteArray("Bad Login Attempt"));
        ctx.Reply(coded);
        ReplyLogin(ctx, 0, {});
        return;
    }
    session.loggedIn = true;
    session.userName = userName.toStdString();
    session.userUniqueNum = user.uniqueNum;
    ReplyLogin(ctx, 1, loginInfo);
}

void HandleUtilityRequest(TRequestContext& ctx)
{
    TThinStringLine& m = ctx.Request();
    const int64_t code = m.ReadFieldInteger();
    if (code != kUtilityServerInfo) {
        if (ctx.Session().FirstNotice(1000 + static_cast<int>(code & 0xffff)))
            ServerLog(ConnTag(ctx.Session()) + "utility request " + std::to_string(code) +
                      " is not handled (no reply)");
        return;
    }
    TThinParamList info;
    info.SetParamValue(QStringLiteral("SERVER_NAME"), QString::fromLatin1(kThinServerName));
    info.SetParamValue(QStringLiteral("SERVER_VERSION"), QString::fromLatin1(kThinServerVersion));
    info.SetParamValue(QStringLiteral("DBMS_NAME"),
                       QString::fromStdString(ctx.Session().Config().dbmsName));
    TThinStringLine reply;
    reply.SetToken(ttUtilityRequest);
    reply.AddField(code);
    reply.AddField(info.AsParamListText());
    ctx.Reply(reply);
}

}  // namespace

std::vector<QByteArray> ConnectGreeting(const TServerSession& session)
{
    if (session.Config().redirect.empty())
        return {};
    TThinParamList target;
    target.SetParamValue(QStringLiteral("ADDRESS"), QString::fromStdString(session.Config().redirect));
    TThinStringLine m;
    m.SetToken(ttAnchorRedirect);
    m.AddField(target.AsParamListText());
    ServerLog(ConnTag(session) + "redirected to " + session.Config().redirect);
    return {m.PrependHeader()};
}

bool AllowedBeforeLogin(int token) { return token == ttLogin || token == ttUtilityRequest; }

void RegisterLoginHandlers(TRequestDispatcher& dispatcher)
{
    dispatcher.Register(ttLogin, HandleLogin);
    dispatcher.Register(ttUtilityRequest, HandleUtilityRequest);
}
