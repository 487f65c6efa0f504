/*
 * Runs a thinserver process on a database for one test and learns its ports from what it prints on
 * stderr. The constructor takes the caller's file or copies a template, which is created once and
 * shared between processes through the temp folder, and then starts the server. Start ends any
 * earlier process first, and the database, ports and log outlive a process so that a restart
 * carries on with them. Failures leave a text in FError, so check IsRunning() before using a port.
 * A separate queue holds clean-ups for the end of the program.
 */
#include "TestServer.h"

#include <algorithm>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QLockFile>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QStandardPaths>

#include <csignal>
#include <vector>

namespace {
std::vector<std::function<void()>>& ProgramEndQueue()
{
    // Built on first use, so a clean-up can be queued even while another unit's statics are still
    // being initialised.
    static std::vector<std::function<void()>> queue;
    return queue;
}
}  // namespace

void AtTestProgramEnd(std::function<void()> cleanUp) { ProgramEndQueue().push_back(std::move(cleanUp)); }

void RunTestProgramEnd()
{
    auto& queue = ProgramEndQueue();
    while (!queue.empty()) {
        // Moved out and popped before it runs, so a clean-up may queue another one: the vector can
        // grow meanwhile, and the loop runs the new entry next.
        auto cleanUp = std::move(queue.back());
        queue.pop_back();
        cleanUp();
    }
}

QString ThinServerPath()
{
    const QByteArray env = qgetenv("QVN_THINSERVER");
    return env.isEmpty() ? QStringLiteral(QVN_THINSERVER_PATH) : QString::fromLocal8Bit(env);
}

FirebirdServerRoad TestFirebirdServer()
{
    FirebirdServerRoad road;
    const QString folder = QString::fromLocal8Bit(qgetenv("QVN_TEST_FIREBIRD"));
    if (folder.isEmpty())
        return road;
    // A file that cannot be read gives an empty string. Without an address the tests use the
    // embedded engine; an address without a password makes Start fail.
    const auto read = [&](const char* name) {
        QFile f(folder + QLatin1Char('/') + QLatin1String(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    };
    road.address = read("address");
    road.password = read("password");
    return road;
}

namespace {

// Creating a database from the schema and the demo data takes seconds, and every test
// runs in a process of its own, so the template is made once for all of them: keyed by
// the scripts and the server binary, created under a file lock, renamed into place whole.
}  // namespace

QString SchemaScriptsKey()
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const QString& folder : {QStringLiteral(QVN_SCHEMA_DIR), QStringLiteral(QVN_SCHEMA_DIR "/steps")}) {
        QDir dir(folder);
        // Sorted by name, because the hash depends on the order in which the scripts are fed in.
        // The names are hashed too, so renaming a script changes the key.
        for (const QString& name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(name));
            if (f.open(QIODevice::ReadOnly)) {
                hash.addData(name.toUtf8());
                hash.addData(f.readAll());
            }
        }
    }
    return QString::fromLatin1(hash.result().toHex().left(12));
}

namespace {

// Unlike SchemaScriptsKey(), this also covers the demo data and the server binary. The binary
// counts by size and modification time, so a rebuilt server gets a new template without its
// contents being read.
QString TemplateKey()
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const char* folder : {QVN_SCHEMA_DIR, QVN_SCHEMA_DIR "/steps", QVN_DEMO_DIR}) {
        QDir dir(QString::fromUtf8(folder));
        const QStringList files = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
        for (const QString& name : files) {
            QFile f(dir.filePath(name));
            if (f.open(QIODevice::ReadOnly)) {
                hash.addData(name.toUtf8());
                hash.addData(f.readAll());
            }
        }
    }
    const QFileInfo server(ThinServerPath());
    hash.addData(QByteArray::number(server.size()));
    hash.addData(QByteArray::number(server.lastModified().toMSecsSinceEpoch()));
    return QString::fromLatin1(hash.result().toHex().left(16));
}

// Path and failure are remembered for the life of the process: threads wait on the mutex for the
// first result, and a failed creation is not tried again. An empty return comes with the reason in
// error.
QString TemplateDatabase(QString* error)
{
    static QMutex mutex;
    static QString path;
    static QString failure;
    QMutexLocker lock(&mutex);
    // QVN_TEST_TEMPLATE: run the tests on a database of one's own (an upgraded site's).
    if (const QString own = qEnvironmentVariable("QVN_TEST_TEMPLATE"); !own.isEmpty() && path.isEmpty())
        path = own;
    if (path.isEmpty() && failure.isEmpty()) {
        const QString folder = QDir::tempPath() + QStringLiteral("/qvn-test-templates");
        QDir().mkpath(folder);
        const QString file = folder + QLatin1Char('/') + TemplateKey() + QStringLiteral(".fdb");
        QLockFile fileLock(file + QStringLiteral(".lock"));
        // Zero turns off expiry by age. Creation may take up to five minutes, and with QLockFile's
        // default of 30 seconds a waiting process could take over a lock still in use.
        fileLock.setStaleLockTime(0);
        fileLock.lock();
        // Looked for only once the lock is held, since another process may have finished the
        // template while this one waited.
        if (QFile::exists(file)) {
            path = file;
        } else {
            // A creation cut short leaves only a .part file, which the existence check above does
            // not take for a template. The process id keeps the name apart from other runs'
            // leftovers.
            const QString part = file + QStringLiteral(".part") +
                                 QString::number(QCoreApplication::applicationPid());
            QFile::remove(part);
            QProcess p;
            p.start(ThinServerPath(), {QStringLiteral("--database"), part,
                                       QStringLiteral("--create"), QStringLiteral("--create-only")});
            if (!p.waitForFinished(300000) || p.exitCode() != 0) {
                failure = QStringLiteral("thinserver --create-only failed: ") +
                          QString::fromLocal8Bit(p.readAllStandardError());
                QFile::remove(part);
            } else if (!QFile::rename(part, file)) {
                failure = QStringLiteral("cannot put the template database in place");
            } else {
                path = file;
            }
        }
    }
    if (error)
        *error = failure;
    return path;
}

}  // namespace

TestServer::TestServer() : TestServer(Options{}) {}

TestServer::TestServer(const Options& options) : FOptions(options)
{
    // The caller's database is used in place, not copied, so what the server writes stays in it
    // after the test.
    if (!FOptions.databaseFile.isEmpty()) {
        FDatabase = FOptions.databaseFile;
    } else {
        QString error;
        const QString templ = TemplateDatabase(&error);
        if (templ.isEmpty()) {
            FError = error;
            return;
        }
        FDatabase = FDir.filePath(QStringLiteral("test.fdb"));
        if (!QFile::copy(templ, FDatabase)) {
            FError = QStringLiteral("cannot copy the template database");
            return;
        }
        // QFile::copy carries the permissions over, so a read-only template would give a copy the
        // server cannot write.
        QFile::setPermissions(FDatabase, QFile::ReadOwner | QFile::WriteOwner);
    }
    Start();
}

// Members are destroyed after this body, so the server has ended before FDir removes the folder
// holding its database.
TestServer::~TestServer() { Stop(); }

bool TestServer::IsRunning() const
{
    // The port alone is not enough: FPort keeps its value after Stop() for the next Start().
    return FProcess && FProcess->state() == QProcess::Running && FPort != 0;
}

QString TestServer::DatabaseName() const
{
    const FirebirdServerRoad road = TestFirebirdServer();
    return road.IsSet() ? road.address + QLatin1Char(':') + FDatabase : FDatabase;
}

qint64 TestServer::Pid() const { return FProcess ? FProcess->processId() : 0; }

QByteArray TestServer::Log()
{
    // Without an event loop the pipe is read only when asked to wait for it.
    if (FProcess) {
        FProcess->waitForReadyRead(0);
        FLog += FProcess->readAllStandardError();
    }
    return FLog;
}

bool TestServer::Start()
{
    if (FDatabase.isEmpty())
        return false;
    Stop();
    FProcess = std::make_unique<QProcess>();
    // Only this run's lines count when looking for the listening port.
    const qsizetype logStart = FLog.size();
    // FPort is 0 on the first start, which lets the system pick a free port. The port found is
    // stored below, so a restart asks for the same one and clients can reconnect.
    QStringList args{QStringLiteral("--database"), DatabaseName(), QStringLiteral("--listen"),
                     QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                     QString::number(FPort)};
    if (const FirebirdServerRoad road = TestFirebirdServer(); road.IsSet()) {
        if (road.password.isEmpty()) {
            FError = QStringLiteral("QVN_TEST_FIREBIRD names a folder without a running server");
            return false;
        }
        args << QStringLiteral("--user") << QStringLiteral("SYSDBA") << QStringLiteral("--password") << road.password;
    }
    if (FOptions.http)
        args << QStringLiteral("--http-port") << QString::number(FHttpPort);
    args << FOptions.extraArgs;
    // A server is strict; one asked for a record (QVN_STATEMENT_RECORD) runs what matched
    // nothing as well, so a run lists all that a strict one would refuse.
    const bool modeGiven = std::any_of(args.cbegin(), args.cend(),
                                       [](const QString& a) { return a.startsWith(QStringLiteral("--statements")); });
    // A --statements option among the caller's extraArgs wins; the variable only adds one when
    // none was given.
    if (!modeGiven && !qEnvironmentVariableIsEmpty("QVN_STATEMENT_RECORD"))
        args << QStringLiteral("--statements=record");
    FProcess->start(ThinServerPath(), args);
    if (!FProcess->waitForStarted(10000)) {
        FError = QStringLiteral("thinserver did not start: ") + FProcess->errorString();
        return false;
    }
    // The server announces each listening socket on stderr: "listening on HOST:PORT"
    // and "listening for HTTP on HOST:PORT".
    static const QRegularExpression tcp(QStringLiteral("listening on [^:\\s]+:(\\d+)"));
    // The two patterns do not overlap: "listening for HTTP on HOST:8081" lacks the words
    // "listening on", so 8081 is taken as the HTTP port only.
    static const QRegularExpression http(QStringLiteral("listening for HTTP on [^:\\s]+:(\\d+)"));
    QDeadlineTimer deadline(60000);
    bool upgrading = false;
    quint16 port = 0, httpPort = 0;
    while (!deadline.hasExpired()) {
        // The short wait lets the loop notice an exited server or a passed deadline even when
        // nothing is printed.
        FProcess->waitForReadyRead(100);
        FLog += FProcess->readAllStandardError();
        const QString text = QString::fromLocal8Bit(FLog.mid(logStart));
        // Bringing a database's schema up to date takes longer on a busy machine.
        if (!upgrading && text.contains(QLatin1String(" until ready: "))) {
            // The text is searched from the start of this run on every round, so without this flag
            // the same line would renew the five minutes each time and the deadline would never
            // pass.
            upgrading = true;
            deadline.setRemainingTime(300000);
        }
        if (auto m = tcp.match(text); m.hasMatch())
            port = m.captured(1).toUShort();
        if (auto m = http.match(text); m.hasMatch())
            httpPort = m.captured(1).toUShort();
        if (port && (!FOptions.http || httpPort))
            break;
        if (FProcess->state() != QProcess::Running)
            break;
    }
    if (!port) {
        FError = QStringLiteral("thinserver did not listen: ") + QString::fromLocal8Bit(FLog);
        // The process object is kept after the kill, so Log() still works; the next Start() or
        // Stop() drops it.
        FProcess->kill();
        FProcess->waitForFinished();
        return false;
    }
    FPort = port;
    FHttpPort = httpPort;
    return true;
}

void TestServer::Stop()
{
    if (!FProcess)
        return;
    if (FProcess->state() == QProcess::Running) {
        FProcess->terminate();
        // The server gets ten seconds to finish its own clean-up before it is killed.
        if (!FProcess->waitForFinished(10000)) {
            FProcess->kill();
            FProcess->waitForFinished();
        }
    }
    // Read before the reset, because output still held by the QProcess is lost with it.
    FLog += FProcess->readAllStandardError();
    FProcess.reset();
}

// The database file and the ports are kept, so a following Start() opens the database just as the
// abrupt end left it.
void TestServer::Kill()
{
    if (!FProcess)
        return;
    FProcess->kill();
    FProcess->waitForFinished();
    FLog += FProcess->readAllStandardError();
    FProcess.reset();
}
