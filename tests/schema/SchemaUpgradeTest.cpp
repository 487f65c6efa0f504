// A site's database from an earlier version, opened by this thinserver: brought up to
// date with every row kept, resumed after a kill at any step, and a newer one refused.
// The earlier database is the demo database as the first versioned schema made it; the
// later schema is today's files with four more table steps and a procedure over what they made
// (support/EarlierSchema.h).

#include "Catalogue.h"
#include "server/FbStatement.h"
#include "server/SchemaUpgrade.h"
#include "support/EarlierSchema.h"
#include "support/TestServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace {

class SchemaUpgrade : public ::testing::Test {
protected:
    void SetUp() override
    {
        FbPrepareEnvironment();
        ASSERT_TRUE(dir.isValid());
        db = dir.filePath(QStringLiteral("site.fdb"));
        QString error;
        ASSERT_TRUE(RestoreEarlierDatabase(db, &error)) << error.toStdString();
        later = dir.filePath(QStringLiteral("schema"));
        WriteLaterSchema(later);
    }

    static void WriteFile(const QString& path, const QByteArray& text)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    struct Run {
        int exitCode = 0;
        bool crashed = false;
        QString log;
    };
    // thinserver on the database with --create-only: it brings the schema up to date, then ends.
    static Run Thinserver(const QString& database, const QString& schemaDir, int stopAfter = 0)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!schemaDir.isEmpty())
            env.insert(QStringLiteral("QVN_SCHEMA_DIR"), schemaDir);
        if (stopAfter)
            env.insert(QStringLiteral("QVN_SCHEMA_STOP_AFTER"), QString::number(stopAfter));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(ThinServerPath(), {QStringLiteral("--database"), database, QStringLiteral("--create-only")});
        Run r;
        if (!p.waitForFinished(240000)) {
            p.kill();
            p.waitForFinished();
            r.log = QStringLiteral("thinserver did not end");
            r.exitCode = -1;
            return r;
        }
        r.crashed = p.exitStatus() == QProcess::CrashExit;
        r.exitCode = p.exitCode();
        r.log = QString::fromLocal8Bit(p.readAll());
        return r;
    }

    static QByteArray Scalar(FbAttachment& att, const std::string& sql)
    {
        FbTransaction tr(att);
        FbStatement st(att, tr);
        st.Prepare(sql);
        st.Execute();
        QByteArray v;
        if (st.Fetch())
            for (int i = 0; i < st.ColumnCount(); ++i)
                v += (i ? "|" : "") + st.Value(i).AsText();
        st.CloseCursor();
        tr.Commit();
        return v;
    }
    static QByteArray Scalar(const QString& database, const std::string& sql)
    {
        auto att = FbAttachment::Open({database.toStdString(), {}, {}, {}});
        return Scalar(*att, sql);
    }

    // What a site would count after an upgrade: rows and sums of the tickets and stock.
    static std::map<std::string, QByteArray> Figures(const QString& database)
    {
        auto att = FbAttachment::Open({database.toStdString(), {}, {}, {}});
        std::map<std::string, QByteArray> f;
        for (const char* sql :
             {"SELECT COUNT(*), SUM(TICKET_UNIQUENUM), COUNT(DISTINCT TICKET_TYPE), MAX(TICKET_ID) FROM TICKETS",
              "SELECT COUNT(*), SUM(DEBITQUANTITY), SUM(WEIGHT), SUM(UNITWEIGHT) FROM TICKETITEMS",
              "SELECT COUNT(PROD_VALUE_UNIQUENUM), SUM(PROD_VALUE_UNIQUENUM) FROM TICKETITEMS",
              "SELECT COUNT(*), SUM(QTY_ONHAND), SUM(QTY_ALLOCATED), SUM(QTY_ONRETURN) FROM INVENTORY",
              "SELECT COUNT(*) FROM USERS", "SELECT COUNT(*) FROM USER_PASSWORDS"})
            f[sql] = Scalar(*att, sql);
        return f;
    }

    // "1,2,...,last"
    static QByteArray StepList(int last)
    {
        QByteArray out = "1";
        for (int s = 2; s <= last; ++s)
            out += "," + QByteArray::number(s);
        return out;
    }
    static QByteArray Steps(const QString& database)
    {
        return Scalar(database, "SELECT LIST(STEP, ',') FROM (SELECT STEP FROM SCHEMA_VERSION ORDER BY STEP)");
    }

    QTemporaryDir dir;
    QString db;
    QString later;
};

TEST_F(SchemaUpgrade, EarlierDatabaseIsBroughtUpToDateKeepingEveryRow)
{
    // A product valued after its tickets were posted: their unpriced lines stay unpriced.
    {
        auto att = FbAttachment::Open({db.toStdString(), {}, {}, {}});
        FbTransaction tr(*att);
        FbStatement st(*att, tr);
        st.Prepare("INSERT INTO PRODUCT_VALUES (PROD_VALUE_UNIQUENUM, PROD_UNIQUENUM, PROD_VALUE) VALUES (100100, 100, 12.5)");
        st.Execute();
        tr.Commit();
    }
    const auto before = Figures(db);
    ASSERT_NE(before.begin()->second, "0");

    const Run r = Thinserver(db, later);
    ASSERT_EQ(r.exitCode, 0) << r.log.toStdString();
    const int s = ShippedSchemaSteps();
    for (const QString& line : {QStringLiteral("schema step %1 (ticket_note)").arg(s + 1),
                                QStringLiteral("schema step %1 (ticket_note_filled)").arg(s + 2),
                                QStringLiteral("schema step %1 (upgrade_marks)").arg(s + 3),
                                QStringLiteral("schema step %1 (ticket_note_index)").arg(s + 4),
                                QStringLiteral("the schema is at %1").arg(s + 4)})
        EXPECT_TRUE(r.log.contains(line)) << line.toStdString() << "\n" << r.log.toStdString();

    EXPECT_EQ(Figures(db), before);
    EXPECT_EQ(Steps(db), StepList(ShippedSchemaSteps() + 4));
    // The new column holds its default on every existing ticket; the procedure over the
    // new table and column runs.
    const QByteArray tickets = Scalar(db, "SELECT COUNT(*) FROM TICKETS");
    EXPECT_EQ(Scalar(db, "SELECT MARKS, NOTED FROM UPGRADE_PROBE"), "0|" + tickets);

    // The copy made before the first step is the earlier database, whole.
    const QString copy = QString::fromStdString(SchemaBackupName(db.toStdString(), 1));
    ASSERT_TRUE(QFile::exists(copy)) << copy.toStdString();
    EXPECT_EQ(Figures(copy), before);
    EXPECT_EQ(Scalar(copy, "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$FIELD_NAME = 'UPGRADE_NOTE'"), "0");

    // Every statement the client sends prepares on the upgraded database.
    {
        auto att = FbAttachment::Open({db.toStdString(), {}, {}, {}});
        FbTransaction tr(*att);
        for (const CatalogueEntry& e : Catalogue()) {
            try {
                FbStatement st(*att, tr);
                st.Prepare(e.sql);
            } catch (const EFbError& err) {
                ADD_FAILURE() << "[" << e.where << "] " << e.sql << "\n  " << err.what();
            }
        }
    }

    // The next start finds it up to date and changes nothing.
    const Run again = Thinserver(db, later);
    EXPECT_EQ(again.exitCode, 0) << again.log.toStdString();
    EXPECT_FALSE(again.log.contains(QLatin1String("schema"))) << again.log.toStdString();
    EXPECT_EQ(Steps(db), StepList(ShippedSchemaSteps() + 4));
}

// Killed as a power cut would stop it, after each step in turn: the next start goes on
// from the step after, applies none twice and loses nothing.
class SchemaUpgradeKilled : public SchemaUpgrade, public ::testing::WithParamInterface<int> {};

TEST_P(SchemaUpgradeKilled, AfterTheStepTheNextStartFinishes)
{
    const int step = ShippedSchemaSteps() + GetParam();
    const auto before = Figures(db);
    const Run killed = Thinserver(db, later, step);
    EXPECT_TRUE(killed.crashed) << killed.log.toStdString();
    EXPECT_EQ(Steps(db), StepList(step));

    const Run resumed = Thinserver(db, later);
    ASSERT_EQ(resumed.exitCode, 0) << resumed.log.toStdString();
    for (int s = 2; s <= ShippedSchemaSteps() + 4; ++s)
        EXPECT_EQ(resumed.log.contains(QStringLiteral("schema step %1 ").arg(s)), s > step)
            << s << "\n" << resumed.log.toStdString();
    EXPECT_EQ(Steps(db), StepList(ShippedSchemaSteps() + 4));
    EXPECT_EQ(Figures(db), before);
    const QByteArray tickets = Scalar(db, "SELECT COUNT(*) FROM TICKETS");
    EXPECT_EQ(Scalar(db, "SELECT MARKS, NOTED FROM UPGRADE_PROBE"), "0|" + tickets);
    // The copy the killed run made before its first step is still the earlier database.
    EXPECT_EQ(Figures(QString::fromStdString(SchemaBackupName(db.toStdString(), 1))), before);
}

// Which of the later schema's four steps the kill follows.
INSTANTIATE_TEST_SUITE_P(EachStep, SchemaUpgradeKilled, ::testing::Values(1, 2, 3, 4));

TEST_F(SchemaUpgrade, NewerDatabaseIsRefusedAndLeftAsItIs)
{
    ASSERT_EQ(Thinserver(db, later).exitCode, 0);
    const auto before = Figures(db);
    const QByteArray code = Scalar(db, "SELECT FINGERPRINT, CREATED_AT FROM SCHEMA_CODE");

    // This thinserver's own schema knows fewer steps than the database holds.
    const Run r = Thinserver(db, {});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.log.contains(QStringLiteral("database is at schema %1, this thinserver knows up to %2: use a newer "
                                              "thinserver").arg(ShippedSchemaSteps() + 4).arg(ShippedSchemaSteps())))
        << r.log.toStdString();
    EXPECT_EQ(Figures(db), before);
    EXPECT_EQ(Steps(db), StepList(ShippedSchemaSteps() + 4));
    EXPECT_EQ(Scalar(db, "SELECT FINGERPRINT, CREATED_AT FROM SCHEMA_CODE"), code);
    EXPECT_EQ(Scalar(db, "SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'UPGRADE_PROBE'"), "1");
}

// A later version that changes only a procedure: the database serves the new one.
TEST_F(SchemaUpgrade, ChangedProcedureIsCreatedAgainWithoutSteps)
{
    const QString same = dir.filePath(QStringLiteral("same"));
    QDir().mkpath(same);
    const QDir source(QStringLiteral(QVN_SCHEMA_DIR));
    for (const QString& f : source.entryList({QStringLiteral("*.sql")}, QDir::Files))
        ASSERT_TRUE(QFile::copy(source.filePath(f), same + u'/' + f));
    QDir().mkpath(same + QStringLiteral("/steps"));
    const QDir steps(source.filePath(QStringLiteral("steps")));
    for (const QString& f : steps.entryList({QStringLiteral("*.sql")}, QDir::Files))
        ASSERT_TRUE(QFile::copy(steps.filePath(f), same + QStringLiteral("/steps/") + f));
    WriteFile(same + QStringLiteral("/999_probe.sql"),
              "SET TERM ^ ;\nCREATE OR ALTER PROCEDURE UPGRADE_PROBE RETURNS (N INTEGER) AS\n"
              "BEGIN N = 7; SUSPEND; END^\nSET TERM ; ^\n");
    // First at today's schema, as a site would be.
    ASSERT_EQ(Thinserver(db, {}).exitCode, 0);
    const QString copy = QString::fromStdString(SchemaBackupName(db.toStdString(), 1));
    QFile::remove(copy);
    const Run r = Thinserver(db, same);
    ASSERT_EQ(r.exitCode, 0) << r.log.toStdString();
    EXPECT_TRUE(r.log.contains(QLatin1String("creating them again"))) << r.log.toStdString();
    EXPECT_FALSE(r.log.contains(QLatin1String("schema step"))) << r.log.toStdString();
    EXPECT_EQ(Scalar(db, "SELECT N FROM UPGRADE_PROBE"), "7");
    EXPECT_EQ(Steps(db), StepList(ShippedSchemaSteps()));
    // No step: no copy needed.
    EXPECT_FALSE(QFile::exists(copy));
}

constexpr char kFirstTables[] = "2b9e0c87223100d73c6f26ffd1e194de1bc1bef00158f1a8915ea18a1fc785d1";

// A reader of a procedure's file reads the definition that runs: no later file redefines it.
TEST(SchemaPlan, EachProcedureTriggerAndViewIsDefinedOnce)
{
    const TSchemaPlan plan = LoadSchemaPlan(QVN_SCHEMA_DIR);
    const QRegularExpression head(
        QStringLiteral(R"(^\s*CREATE\s+OR\s+ALTER\s+(PROCEDURE|TRIGGER|VIEW|FUNCTION)\s+"?([A-Z0-9_$]+))"),
        QRegularExpression::CaseInsensitiveOption);
    std::map<std::string, std::vector<std::string>> where;
    for (const TSchemaStatement& s : plan.code) {
        // Comments above a statement belong to it.
        QString text = QString::fromUtf8(s.text);
        text.remove(QRegularExpression(QStringLiteral("^(\\s*--[^\n]*\n)*")));
        const QRegularExpressionMatch m = head.match(text);
        if (m.hasMatch())
            where[(m.captured(1) + u' ' + m.captured(2)).toUpper().toStdString()].push_back(s.where);
    }
    EXPECT_GT(where.size(), 200u);
    for (const auto& [name, places] : where) {
        std::string all;
        for (const std::string& p : places)
            all += ' ' + p;
        EXPECT_EQ(places.size(), 1u) << name << " is defined at" << all;
    }
}

// The schema folder's own rules, read before anything runs.
TEST(SchemaPlan, StepsAndCodeAreKeptApart)
{
    const TSchemaPlan plan = LoadSchemaPlan(QVN_SCHEMA_DIR);
    ASSERT_FALSE(plan.steps.empty());
    EXPECT_EQ(plan.steps.front().number, 1);
    for (const TSchemaStep& step : plan.steps)
        for (const TSchemaStatement& s : step.statements)
            EXPECT_FALSE(IsSchemaCodeStatement(s.text)) << s.where;
    for (const TSchemaStatement& s : plan.code)
        EXPECT_TRUE(IsSchemaCodeStatement(s.text)) << s.where;
    // The first tables are what every site's database was made with: a change to a table
    // is a new step, never an edit of them.
    QByteArray first;
    for (const TSchemaStatement& s : plan.steps.front().statements)
        first += s.text.simplified() + ';';
    EXPECT_EQ(QCryptographicHash::hash(first, QCryptographicHash::Sha256).toHex().toStdString(), kFirstTables)
        << "a table statement of server/schema/*.sql changed: write the change as a step in server/schema/steps/";
    for (const char* table : {"TICKETS", "TICKETITEMS", "INVENTORY", "USERS"})
        EXPECT_NE(std::find(plan.firstTables.begin(), plan.firstTables.end(), table), plan.firstTables.end()) << table;

    QTemporaryDir bad;
    QDir().mkpath(bad.filePath(QStringLiteral("steps")));
    const struct {
        const char* file;
        const char* text;
        const char* error;
    } cases[] = {
        {"steps/003_gap.sql", "CREATE TABLE X (ID INTEGER);", "should be number 2"},
        {"steps/2_short.sql", "CREATE TABLE X (ID INTEGER);", "is not named NNN_name.sql"},
        {"steps/002_proc.sql", "CREATE OR ALTER VIEW V AS SELECT 1 AS A FROM RDB$DATABASE;", "are not steps"},
        {"001_plain.sql", "SET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN END^\n", "written CREATE OR ALTER"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        QDir(bad.path()).removeRecursively();
        QDir().mkpath(bad.filePath(QStringLiteral("steps")));
        QFile f(bad.filePath(QString::fromLatin1(c.file)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.text);
        f.close();
        try {
            LoadSchemaPlan(bad.path().toStdString());
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

}  // namespace
