#include "SessionSupport.h"

#include "support/TestServer.h"
#include "support/UpdateKeys.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <future>
#include <gtest/gtest.h>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A socket set up the way the login window sets its own.
struct Client {
    TThinClientSocket socket;
    RecordingUi ui;
    QStringList logins;
    QStringList statuses;
    QStringList utility;
    int disconnects = 0;

    Client(quint16 port, const QString& user, const QString& password, bool http = false)
    {
        socket.Port = port;
        socket.HTTPMode = http ? 1 : 0;
        socket.ConnectAction = caNone;
        socket.AutoLoginDlg = ltLoginNoDlg;
        socket.UserName = user;
        socket.Password = password;
        socket.ApplicationVersion = QStringLiteral("3.276");
        socket.Compression = acThinCompress;
        socket.Ui = &ui;
        socket.OnLoginAttempt = [this](TThinClientSocket&, bool ok, const QString& info) {
            logins << QStringLiteral("%1 %2").arg(ok).arg(info);
        };
        socket.OnConnectStatusChange = [this](TThinClientSocket&, const QString& s) { statuses << s; };
        socket.OnServerUtilityInfoEvent = [this](TThinClientSocket&, int code, TThinParamList& list) {
            utility << QStringLiteral("%1 %2").arg(code).arg(
                list.FindParam(QStringLiteral("SERVER_NAME")) ? list.ParamByName(QStringLiteral("SERVER_NAME")).AsString()
                                                             : QString());
        };
        socket.OnDisconnect = [this](TThinClientSocket&) { ++disconnects; };
    }
};

class SessionLogin : public ::testing::TestWithParam<bool> {};

TEST_P(SessionLogin, LogsInAndAsksForTheServerInformation)
{
    const bool http = GetParam();
    TestServer::Options o;
    o.http = http;
    TestServer server(o);
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
    ProcessHooks hooks;
    Client c(http ? server.HttpPort() : server.Port(), QStringLiteral("ADMIN"), QStringLiteral("admin"), http);
    ASSERT_TRUE(c.socket.ConnectToServer(true, false, false));
    ASSERT_TRUE(ProcessEventsUntil([&] { return !c.logins.isEmpty(); })) << server.Log().toStdString();
    EXPECT_EQ(c.logins, QStringList{QStringLiteral("1 1 S")});
    EXPECT_EQ(c.statuses.value(0), QStringLiteral("Connected to Server"));
    EXPECT_EQ(c.socket.ApplicationName, QStringLiteral("TEST_SESSION"));
    if (!http) {  // over HTTP the information is not asked for
        ASSERT_TRUE(ProcessEventsUntil([&] { return !c.utility.isEmpty(); }));
        EXPECT_EQ(c.utility, QStringList{QStringLiteral("6 thinserver")});
    }
    // A poll goes out without a reply.
    c.socket.SendCodedMessage(201, QStringLiteral("Polling"));
    EXPECT_TRUE(hooks.exits.isEmpty());
    EXPECT_EQ(c.disconnects, 0);
    c.socket.Close();
}

// The failed-login road: the message, the default server back in the settings, the
// end of the program; the login handler never hears of it.
TEST_P(SessionLogin, WrongPasswordEndsTheProgram)
{
    const bool http = GetParam();
    TestServer::Options o;
    o.http = http;
    TestServer server(o);
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
    ProcessHooks hooks;
    Client c(http ? server.HttpPort() : server.Port(), QStringLiteral("CLERK"), QStringLiteral("WRONG"), http);
    ASSERT_TRUE(c.socket.ConnectToServer(true, false, false));
    ASSERT_TRUE(ProcessEventsUntil([&] { return !hooks.exits.isEmpty(); }));
    EXPECT_EQ(hooks.exits, QList<int>{1});
    EXPECT_TRUE(c.logins.isEmpty());
    EXPECT_EQ(c.ui.messages, QStringList{QStringLiteral("Bad Login Attempt\r\rCLERK\r\rYour User Name or "
                                                        "Password can not be validated.")});
    EXPECT_EQ(c.ui.resets, 1);
    EXPECT_FALSE(c.socket.Active());
}

INSTANTIATE_TEST_SUITE_P(Transports, SessionLogin, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Http" : "Tcp"; });

// An anchor hands the client to a working server; losing that one is a real loss,
// after which the client goes back to the anchor, 500 ms later, and from there to the
// server once it has come back.
TEST(SessionRedirect, FollowsTheAnchorToTheServerAndBackOnLoss)
{
    auto work = std::make_unique<TestServer>();
    ASSERT_TRUE(work->IsRunning()) << work->Error().toStdString();
    TestServer::Options o;
    o.extraArgs = {QStringLiteral("--redirect"), QStringLiteral("127.0.0.1:%1").arg(work->Port())};
    TestServer anchor(o);
    ASSERT_TRUE(anchor.IsRunning()) << anchor.Error().toStdString();
    ProcessHooks hooks;
    Client c(anchor.Port(), QStringLiteral("CLERK"), QStringLiteral("CLERK"));
    ASSERT_TRUE(c.socket.ConnectToServer(true, false, false));
    ASSERT_TRUE(ProcessEventsUntil([&] { return c.logins.contains(QStringLiteral("1 1001")); }));
    EXPECT_EQ(c.socket.Port, work->Port());
    EXPECT_EQ(c.socket.AnchorAddress(), QStringLiteral("127.0.0.1:%1").arg(anchor.Port()));
    EXPECT_TRUE(c.statuses.contains(QStringLiteral("Connecting from Anchor to Server 127.0.0.1:%1").arg(work->Port())));
    EXPECT_EQ(c.disconnects, 0) << "following a redirect is no lost connection";
    EXPECT_TRUE(ProcessEventsUntil([&] { return work->Log().contains("login of 'CLERK'"); }));

    // The server comes back while the client takes in the loss, before the reconnect.
    QString statusAtLoss;
    c.socket.OnDisconnect = [&](TThinClientSocket& s) {
        ++c.disconnects;
        statusAtLoss = s.AnchorStatusText();
        EXPECT_TRUE(work->Start()) << work->Error().toStdString();
    };
    c.logins.clear();
    c.statuses.clear();
    work->Stop();
    ASSERT_TRUE(ProcessEventsUntil([&] { return c.disconnects == 1; }));
    EXPECT_EQ(statusAtLoss, QStringLiteral("Disconnected from Server"));
    EXPECT_EQ(c.statuses.value(0), QStringLiteral("Disconnected from Server"));
    EXPECT_EQ(c.statuses.value(1), QStringLiteral("Disconnected, Anchor Available"));
    EXPECT_EQ(c.socket.Port, anchor.Port());
    // The anchor is asked again and hands the client on to the server that came back.
    ASSERT_TRUE(ProcessEventsUntil([&] { return c.logins.contains(QStringLiteral("1 1001")); }))
        << c.statuses.join(u'|').toStdString() << "\n" << anchor.Log().toStdString();
    EXPECT_EQ(anchor.Log().count("redirected to"), 2);
    EXPECT_EQ(c.socket.Port, work->Port());
    EXPECT_EQ(c.socket.AnchorStatusText(), QStringLiteral("Connected to Server"));
    EXPECT_EQ(c.disconnects, 1);
    EXPECT_TRUE(hooks.exits.isEmpty());
    c.socket.Close();
}

// The update replaces the program file named by its real path; the old one stays as
// ".OLD", the program starts again with its arguments and this process ends.
TEST(SessionUpdate, ReplacesTheProgramFileAndRestarts)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("qvn"));
    WriteFile(program, "old program");
    const QByteArray fresh = QByteArray("new program ").repeated(5000);
    WriteFile(dir.filePath(QStringLiteral("update.bin")), fresh);
    const TestUpdateKeys keys;
    ASSERT_TRUE(keys.Sign(dir.filePath(QStringLiteral("update.bin")), "3.300"));
    ASSERT_TRUE(keys.Install(dir.path()));
    TestServer::Options o;
    o.extraArgs = {QStringLiteral("--client-update"), dir.filePath(QStringLiteral("update.bin")),
                   QStringLiteral("--client-version"), QStringLiteral("3.300")};
    TestServer server(o);
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
    ProcessHooks hooks;
    Client c(server.Port(), QStringLiteral("CLERK"), QStringLiteral("CLERK"));
    c.socket.ProgramFile = program;
    ASSERT_TRUE(c.socket.ConnectToServer(true, false, false));
    ASSERT_TRUE(ProcessEventsUntil([&] { return !hooks.exits.isEmpty(); }));
    EXPECT_EQ(hooks.exits, QList<int>{0});
    EXPECT_EQ(ReadAll(program), fresh);
    EXPECT_EQ(ReadAll(program + QStringLiteral(".OLD")), "old program");
    ASSERT_EQ(hooks.restarts.size(), 1);
    EXPECT_EQ(hooks.restarts[0].value(0), program);
    EXPECT_EQ(c.ui.updateShown, 1);
    EXPECT_FALSE(c.ui.failed);
    EXPECT_EQ(c.disconnects, 0);
    EXPECT_FALSE(QFile::exists(program + QStringLiteral(".download")));
}

// A hand-made server answers the login with `pushed` (an update) and then the login
// reply: the update is turned away, the program file stays as it was, nothing behind
// the update is dispatched and the program goes on without a connection.
void ExpectProgramKept(const char* name, const QByteArray& pushed, const TestUpdateKeys* installed)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("qvn"));
    WriteFile(program, "old program");
    QStringList files{QStringLiteral("qvn")};
    if (installed) {
        ASSERT_TRUE(installed->Install(dir.path()));
        files << QString::fromLatin1(kUpdateKeyFileName);
    }
    RawPeer peer([&](QTcpSocket& s) {
        RawPeer::ReadFrame(s);  // the login
        s.write(pushed + Reply(ttLogin, {"1", "1001"}));
        s.waitForBytesWritten(5000);
        s.waitForDisconnected(5000);
    });
    ProcessHooks hooks;
    Client c(peer.Port(), QStringLiteral("CLERK"), QStringLiteral("CLERK"));
    c.socket.ProgramFile = program;
    ASSERT_TRUE(c.socket.ConnectToServer(true, false, false));
    ASSERT_TRUE(ProcessEventsUntil([&] { return c.socket.UpdateSkipped(); })) << name;
    peer.Join();
    QCoreApplication::processEvents();
    EXPECT_TRUE(hooks.exits.isEmpty()) << name;
    EXPECT_TRUE(hooks.restarts.isEmpty()) << name;
    EXPECT_EQ(ReadAll(program), "old program") << name;
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), files) << name;
    EXPECT_TRUE(c.ui.failed) << name;
    EXPECT_FALSE(c.socket.Active()) << name;
    EXPECT_FALSE(c.socket.ProgramUpdate()) << name;
    EXPECT_TRUE(c.logins.isEmpty()) << name << ": the login reply behind the update was dispatched";
    EXPECT_EQ(c.disconnects, 0) << name;
}

struct SkipCase {
    const char* name;
    qint64 announced;
    QByteArray file;
};

// A stream shorter or longer than announced, or empty, is skipped: nothing is
// written and the program goes on without a connection.
TEST(SessionUpdate, StreamNotOfTheAnnouncedSizeIsSkipped)
{
    const std::vector<SkipCase> cases = {
        {"shorter", 100, QByteArray(99, 'n')},
        {"longer", 100, QByteArray(101, 'n')},
        {"empty", 0, QByteArray()},
        {"announced but empty", 100, QByteArray()},
    };
    for (const SkipCase& k : cases)
        ExpectProgramKept(k.name,
                          Reply(ttUpdateStart, {QByteArray::number(k.announced)}) + Reply(ttNewExecutable, {k.file}),
                          nullptr);
}

struct RefusedCase {
    const char* name;
    std::function<QByteArray(const QByteArray& file)> signature;  // the text sent with the size
    QByteArray sent;                                              // the file as it arrives
};

// Only a file signed with the key beside the program, for a version not older than
// it, replaces it; anything else leaves the running program as it is.
TEST(SessionUpdate, UnsignedChangedForeignOrOlderUpdatesAreRefused)
{
    const TestUpdateKeys keys, stranger;
    const QByteArray file = QByteArray("new program ").repeated(100);
    QByteArray changed = file;
    changed[500] = 'X';
    const auto signedBy = [](const TestUpdateKeys& k, const char* version) {
        return [&k, version](const QByteArray& f) { return UpdateSignatureText(*SignUpdate(f, version, k.secretKey)); };
    };
    const std::vector<RefusedCase> cases = {
        {"missing signature", [](const QByteArray&) { return QByteArray(); }, file},
        {"changed byte", signedBy(keys, "3.300"), changed},
        {"wrong key", signedBy(stranger, "3.300"), file},
        {"older version", signedBy(keys, "3.2"), file},
        {"signature of another version", [&](const QByteArray& f) {
             QByteArray text = UpdateSignatureText(*SignUpdate(f, "3.300", keys.secretKey));
             return text.replace("3.300", "3.400");
         }, file},
    };
    for (const RefusedCase& k : cases)
        ExpectProgramKept(k.name,
                          Reply(ttUpdateStart, {QByteArray::number(k.sent.size()), k.signature(file)}) +
                              Reply(ttNewExecutable, {k.sent}),
                          &keys);
}

// Without the public key beside it a program takes no update at all.
TEST(SessionUpdate, NoKeyInstalledTakesNoUpdate)
{
    const TestUpdateKeys keys;
    const QByteArray file = "new program";
    ExpectProgramKept("no key", Reply(ttUpdateStart, {QByteArray::number(file.size()),
                                                       UpdateSignatureText(*SignUpdate(file, "3.300", keys.secretKey))}) +
                                    Reply(ttNewExecutable, {file}),
                      nullptr);
}

// The whole road with a real program in place of qvn: it logs in with version 1.0,
// is replaced by the pushed file, which runs with the same arguments.
TEST(SessionUpdate, WholeRoadWithARealProgram)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("qvnmini"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QVN_SESSION_UPDATEE), program));
    const QByteArray original = ReadAll(program);
    const QString script = dir.filePath(QStringLiteral("pushed.sh"));
    WriteFile(script, "#!/bin/sh\necho \"ran $*\" > \"$2\"\n");
    const TestUpdateKeys keys;
    ASSERT_TRUE(keys.Sign(script, "2.0"));
    ASSERT_TRUE(keys.Install(dir.path()));
    TestServer::Options o;
    o.extraArgs = {QStringLiteral("--client-update"), script, QStringLiteral("--client-version"),
                   QStringLiteral("2.0")};
    TestServer server(o);
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();

    const QString marker = dir.filePath(QStringLiteral("marker"));
    // Started from another folder: the files must still land beside the program.
    QTemporaryDir elsewhere;
    QProcess p;
    p.setWorkingDirectory(elsewhere.path());
    p.start(program, {QString::number(server.Port()), marker});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // The shell makes the file before it writes the line: wait for the whole line.
    ASSERT_TRUE(ProcessEventsUntil([&] { return ReadAll(marker).endsWith('\n'); }, 20000));
    EXPECT_EQ(ReadAll(marker), "ran " + QByteArray::number(server.Port()) + " " + marker.toUtf8() + "\n");
    EXPECT_EQ(ReadAll(program), ReadAll(script));
    EXPECT_EQ(ReadAll(program + QStringLiteral(".OLD")), original);
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

}  // namespace
