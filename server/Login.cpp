#include "Login.h"

#include "ClientUpdate.h"
#include "FbStatement.h"
#include "FbValue.h"
#include "RequestDispatcher.h"
#include "ServerLog.h"

#include "ThinNet/wire/ThinParamList.h"

namespace {

std::string ConnTag(const TServerSession& s) { return "connection " + std::to_string(s.Id()) + ": "; }

struct TUserRow {
    bool found = false;
    int uniqueNum = 0;
    QByteArray password;
    bool active = true;
};

TUserRow FindUser(TServerSession& session, const QByteArray& userName)
{
    TUserRow row;
    FbAttachment& att = session.Attachment();
    FbTransaction tr(att, session.Config().lockTimeout, FbTransaction::Access::ReadOnly);
    tr.Start();
    FbStatement st(att, tr);
    // User names are typed upper-cased; stored ones may not be.
    st.Prepare("SELECT USER_UNIQUENUM, USER_PASSWORD, USER_STATUS FROM USERS "
               "WHERE UPPER(USER_NAME) = UPPER(CAST(? AS VARCHAR(40))) ORDER BY USER_UNIQUENUM");
    st.Bind(0, FbValue::Text(userName));
    st.Execute();
    if (st.Fetch()) {
        row.found = true;
        row.uniqueNum = static_cast<int>(st.Value(0).AsInt64());
        row.password = st.Value(1).AsText();
        row.active = st.Value(2).AsText().trimmed() != "F";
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

    const TUserRow user = userName.isEmpty() ? TUserRow{} : FindUser(session, userName);
    const QByteArray loginInfo = user.found && user.active && user.password == password.toUpper()
                                     ? RecordLogin(session, userName, password)
                                     : QByteArray();
    const bool verified = !loginInfo.isEmpty();
    ServerLog(ConnTag(session) + "login of '" + userName.toStdString() + "' with " +
              applicationName.toStdString() + " " + version.version +
              (version.remoteDesktop ? " (remote desktop)" : "") +
              (version.updateRequested ? " (update requested)" : "") +
              (verified ? ": accepted" : user.found && !user.active ? ": refused, user revoked"
                                                                    : ": refused"));

    if (ClientNeedsUpdate(version, session.Config())) {
        ServerLog(ConnTag(session) + "sending the program update of " +
                  std::to_string(session.Config().clientUpdate.size()) + " bytes (version " +
                  session.Config().clientVersion + ")");
        ReplyClientUpdate(ctx, session.Config().clientUpdate);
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
