#pragma once
// A real thinserver for tests: a fresh database in a temporary folder, a free
// loopback port, stopped and removed when the object goes.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

/// Path of the thinserver built with the tests.
QString ThinServerPath();
/// A short key of the schema scripts: a database kept across runs is made anew when they change.
QString SchemaScriptsKey();

/// Queues a clean-up (a server shared by a whole test program) for the program's end;
/// the shared test main runs the queue, last queued first, before the application goes.
void AtTestProgramEnd(std::function<void()> cleanUp);
void RunTestProgramEnd();

/// The Firebird server the tests are asked to use instead of the embedded engine: the
/// folder in QVN_TEST_FIREBIRD, where tests/support/firebird_server.sh wrote the server's
/// address ("127.0.0.1/PORT") and SYSDBA password.  Empty address: embedded.
struct FirebirdServerRoad {
    QString address;
    QString password;
    bool IsSet() const { return !address.isEmpty(); }
};
FirebirdServerRoad TestFirebirdServer();

class TestServer {
public:
    struct Options {
        QStringList extraArgs;     // more thinserver options
        bool http = false;         // also listen for HTTP on a free port
        QString databaseFile;      // reuse this database instead of a fresh one
    };
    /// A server that runs, as a recording one does, the texts a user below the superuser
    /// sends though the program never does: for tests of what stands behind the statement
    /// matcher (the engine's grants, the server's own checks, locks, logins under load).
    static Options RunningEveryStatement(const QStringList& more = {})
    {
        return Options{QStringList{QStringLiteral("--statements=record")} + more};
    }

    TestServer();
    explicit TestServer(const Options& options);
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    /// True once the server said it listens; Error() tells why not.
    bool IsRunning() const;
    QString Error() const { return FError; }
    QString Host() const { return QStringLiteral("127.0.0.1"); }
    quint16 Port() const { return FPort; }
    quint16 HttpPort() const { return FHttpPort; }
    QString DatabaseFile() const { return FDatabase; }
    /// What the server is given as --database: the file, or host/port:file when the
    /// tests run against a Firebird server (FirebirdServerRoad).
    QString DatabaseName() const;
    QString Folder() const { return FDir.path(); }
    /// Everything the server wrote on stderr so far.
    QByteArray Log();
    /// The server's process id, 0 when it does not run.
    qint64 Pid() const;

    void Stop();                 // SIGTERM, then wait
    void Kill();                 // SIGKILL, no clean-up by the server
    bool Start();                // (again) on the same database and ports when known

private:
    Options FOptions;
    QTemporaryDir FDir;
    QString FDatabase;
    std::unique_ptr<QProcess> FProcess;
    QByteArray FLog;
    QString FError;
    quint16 FPort = 0;
    quint16 FHttpPort = 0;
};
