#pragma once
// What the bench programs of the registers share: the result line, the median of rounds,
// the wait for a first paint, in-process fetches and the ADMIN session on a volume server.

#include "ThinNet/ThinClientDataSet.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FBase.h"
#include "app/Session.h"
#include "platform/os/HeapTuning.h"
#include "server/FbApi.h"
#include "server/FbStatement.h"
#include "statements/StatementRegistry.h"
#include "support/LogInSocket.h"
#include "support/TestServer.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QObject>
#include <QRegularExpression>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bench {

inline void Line(const char* measure, double ours, double base, double goal)
{
    std::printf("%s: %.2fms vs %.2fms = %.2fx (goal <= %.1fx)\n", measure, ours, base, ours / base, goal);
    std::fflush(stdout);
}

/// Median milliseconds of rounds runs of work.
inline double Median(int rounds, const std::function<void()>& work)
{
    std::vector<double> ms;
    QElapsedTimer t;
    for (int i = 0; i < rounds; ++i) {
        t.start();
        work();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

/// One statement variant of the registry: its name ("Name/variant" for a variant), text
/// and first set of sample values (NAME upper -> "type:value").
struct TCatalogueLine {
    QString Name, Sql;
    QMap<QString, QString> Params;
};

/// The registry's variants in their order, those of one registry file when `area` is given.
inline std::vector<TCatalogueLine> CatalogueLines(const QString& area = {})
{
    std::vector<TCatalogueLine> out;
    for (const TStatementDef& st : TStatementRegistry::Program().Statements()) {
        if (!area.isEmpty() && st.Area != area) continue;
        for (const TStatementVariant& v : st.Variants) {
            TCatalogueLine s{v.Name.isEmpty() ? st.Name : st.Name + u'/' + v.Name, v.Text, {}};
            const QMap<QString, QString> sample = v.Samples.value(0);
            for (const TStatementHole& h : v.Holes) {
                if (!sample.contains(h.Name)) continue;
                const char* type = h.Kind == TStatementHoleKind::Text   ? "str:"
                                   : h.Kind == TStatementHoleKind::Date ? "date:"
                                                                        : "int:";
                s.Params.insert(h.Name, QLatin1String(type) + sample.value(h.Name));
            }
            out.push_back(s);
        }
    }
    return out;
}

/// The statement with every :NAME replaced by typedValue(NAME) ("type:value") as a literal.
inline QString LiteralSql(const QString& sql, const std::function<QString(const QString&)>& typedValue)
{
    static const QRegularExpression name(QStringLiteral(":([A-Za-z_][A-Za-z_0-9]*)"));
    QString out;
    qsizetype at = 0;
    auto it = name.globalMatch(sql);
    while (it.hasNext()) {
        const auto m = it.next();
        out += sql.mid(at, m.capturedStart() - at);
        const QString typed = typedValue(m.captured(1).toUpper());
        const qsizetype colon = typed.indexOf(u':');
        const QString type = typed.left(colon), value = typed.mid(colon + 1);
        if ((type == QLatin1String("int") || type == QLatin1String("float")) && !value.isEmpty())
            out += value;
        else
            out += u'\'' + QString(value).replace(u'\'', QLatin1String("''")) + u'\'';
        at = m.capturedEnd();
    }
    out += sql.mid(at);
    return out;
}

/// Waits for the first paint of a widget.
class TPaintWatch : public QObject {
public:
    bool Painted = false;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) Painted = true;
        return false;
    }
};

/// Rows of an in-process select, at most limit (0: all); sum, when given, adds up the
/// first column.
inline int Fetch(FbAttachment& att, const std::string& sql, int limit = 0, double* sum = nullptr)
{
    FbTransaction tr(att);
    tr.Start();
    FbStatement st(att, tr);
    st.Prepare(sql);
    st.Execute();
    int n = 0;
    while ((limit == 0 || n < limit) && st.Fetch()) {
        const auto row = st.Row();
        if (sum && !row.empty() && !row.front().IsNull()) *sum += row.front().AsDouble();
        ++n;
    }
    return n;
}

/// First thing in a bench's main(): the heap tuned as the client program's main() tunes
/// it, so that memory costs what it costs the client, and offscreen unless a display is
/// asked for.
inline void StartLikeTheClient()
{
    TuneProcessHeap();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

/// thinserver on the volume database (thinserver --volume 2000:6000); null (with the
/// reason on stderr) when it did not start.
inline std::unique_ptr<TestServer> VolumeServer()
{
    auto server = std::make_unique<TestServer>(TestServer::Options{{"--volume", "2000:6000", "--serve"}});
    if (server->IsRunning()) return server;
    std::fprintf(stderr, "thinserver did not start: %s\n", qPrintable(server->Error()));
    return nullptr;
}

/// Makes a volume database (thinserver --volume, e.g. "20000:100000") at file, through a
/// part of its own that is renamed when whole; false (with the reason on stderr) when
/// thinserver failed.  Two benches started together each make one: the first rename wins.
inline bool MakeVolumeDatabase(const QString& file, const char* volume)
{
    const QString part = file + QStringLiteral(".part-%1").arg(QCoreApplication::applicationPid());
    QFile::remove(part);
    const QList<QStringList> steps = {
        {QStringLiteral("--database"), part, QStringLiteral("--create"), QStringLiteral("--create-only")},
        {QStringLiteral("--database"), part, QStringLiteral("--volume"), QString::fromLatin1(volume)}};
    for (const QStringList& args : steps) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(ThinServerPath(), args);
        if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            std::fprintf(stderr, "thinserver %s failed\n", qPrintable(args.join(QLatin1Char(' '))));
            QFile::remove(part);
            return false;
        }
    }
    if (!QFile::exists(file)) QFile::rename(part, file);
    QFile::remove(part);
    return true;
}

/// A volume database made once and kept in the temporary folder for later runs and other
/// benches; empty when thinserver failed.  Callers work on a copy.
inline QString KeptVolumeDatabase(const char* volume)
{
    // Keyed by the schema too: a kept database would otherwise keep old procedures.
    const QString file = QDir::tempPath() + QStringLiteral("/qvn-bench-volume-") +
                         QString::fromLatin1(volume).replace(u':', u'-') + u'-' + SchemaScriptsKey() +
                         QStringLiteral(".fdb");
    if (QFile::exists(file)) return file;
    return MakeVolumeDatabase(file, volume) ? file : QString();
}

/// ADMIN logged in on the server, the data module on that connection, at the demo's
/// first warehouse and mud company.  Ok is false (with the reason on stderr) when not.
struct TAdminSession {
    TQVN_Session Session;
    std::unique_ptr<TThinClientSocket> Socket;
    std::unique_ptr<TDM> Dm;
    bool Ok = false;

    explicit TAdminSession(const TestServer& server, const QString& user = QStringLiteral("ADMIN"))
    {
        InstallSession(&Session);
        Socket = std::make_unique<TThinClientSocket>();
        // Requests go out compressed, as the program's own connection sends them.
        Socket->Compression = acThinCompress;
        bool verified = false;
        const QString info = LogInSocket(*Socket, server, user, &verified);
        if (!verified) {
            std::fprintf(stderr, "login refused: %s\n", qPrintable(info));
            return;
        }
        BaseFormSocket = Socket.get();
        Dm = std::make_unique<TDM>();
        Dm->SetThinClientSocket(Socket.get());
        // The identity and rights come from the user's row, as the login window loads them.
        const int userNum = Session.ApplyLoginInfo(info);
        TThinClientDataSet users;
        users.Name = QStringLiteral("ThinUsers");
        users.SetThinClientSocket(Socket.get());
        users.SetSQLText(QStringLiteral("SELECT * FROM USERS WHERE USER_UNIQUENUM = :U"));
        ThinOpen(&users, {userNum});
        if (users.Active() && !users.IsEmpty()) {
            QVariantMap row;
            for (TField* f : users.Fields()) row.insert(f->FieldName, f->Value());
            Session.LoadUserIdentity(row);
            Session.LoadUserRights(row);
        }
        Ok = true;
    }
    /// Runs statements as ADMIN and commits.
    void Execute(const std::vector<const char*>& statements)
    {
        TThinClientDataSet exec;
        exec.Name = QStringLiteral("ThinExec");
        exec.SetThinClientSocket(Socket.get());
        for (const char* sql : statements) exec.ExecuteSQLText(QString::fromLatin1(sql));
        CommitRetain();
    }
    void AtFirstWarehouse()
    {
        Session.CurrentHouseUniqueNum = 1;
        Session.CurrentHouseName = QStringLiteral("NISKU WAREHOUSE");
        Session.CurrentMudUniqueNum = 10;
    }
    /// Drops the data module and the connection (the server can stop afterwards).
    void End()
    {
        if (Dm) Dm->CloseAll();
        Dm.reset();
        BaseFormSocket = nullptr;
        Socket.reset();
    }
    ~TAdminSession()
    {
        End();
        InstallSession(nullptr);
    }
};

/// Copies the stopped server's database file and attaches to the copy in-process (two
/// processes cannot open one embedded database).
inline std::unique_ptr<FbAttachment> AttachCopy(const TestServer& server, const QString& folder)
{
    const QString copy = folder + QStringLiteral("/copy.fdb");
    QFile::copy(server.DatabaseFile(), copy);
    QFile(copy).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    FbPrepareEnvironment();
    return FbAttachment::Open({copy.toStdString(), {}, {}, {}});
}

}  // namespace bench
