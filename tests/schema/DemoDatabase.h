#pragma once
// The demo database as thinserver --create makes it, for the tests of the schema: one
// made per test suite, and a copy of it for each test, since the tests change tickets
// and stock.

#include "server/DatabaseSetup.h"
#include "server/FbStatement.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

/// Every row of `sql`, each as its columns' texts joined by '|', in one committed
/// transaction (a statement without a result gives no rows).
inline std::vector<std::string> QueryRows(FbAttachment& on, const std::string& sql)
{
    FbTransaction tr(on);
    FbStatement st(on, tr);
    st.Prepare(sql);
    st.Execute();
    std::vector<std::string> rows;
    if (st.HasResult())
        while (st.Fetch()) {
            std::string row;
            for (int i = 0; i < st.ColumnCount(); ++i)
                row += (i ? "|" : "") + st.Value(i).AsText().toStdString();
            rows.push_back(row);
        }
    tr.Commit();
    return rows;
}

/// Each test on its own copy of the suite's demo database, with posting days taken from
/// the issue dates rather than from the day the demo was made.
class DemoCopyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        FbPrepareEnvironment();
        templateDir = new QTemporaryDir;
        FbConnectParams p;
        p.database = templateDir->filePath("demo.fdb").toStdString();
        // A schema that fails to build must fail every test, not skip them.
        try {
            created = CreateDatabaseIfMissing(p, QVN_SCHEMA_DIR, QVN_DEMO_DIR);
        } catch (const std::exception& e) {
            created = false;
            setupError = e.what();
        }
    }
    static void TearDownTestSuite()
    {
        delete templateDir;
        templateDir = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(created) << "the database was not created: " << setupError;
        const QString copy = dir.filePath("demo-copy.fdb");
        ASSERT_TRUE(QFile::copy(templateDir->filePath("demo.fdb"), copy));
        QFile(copy).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        params.database = copy.toStdString();
        att = FbAttachment::Open(params);
        Exec("UPDATE TICKETS SET DATETIMECOMPLETED = DATEADD(34 HOUR TO CAST(ISSUEDATE AS TIMESTAMP)) "
             "WHERE DATETIMECOMPLETED IS NOT NULL");
    }

    void Exec(const std::string& sql) { QueryRows(*att, sql); }
    std::vector<std::string> Rows(const std::string& sql) { return QueryRows(*att, sql); }
    /// The first row ("" when there is none).
    std::string Scalar(const std::string& sql)
    {
        const auto rows = Rows(sql);
        return rows.empty() ? std::string() : rows.front();
    }

    static inline QTemporaryDir* templateDir = nullptr;
    static inline bool created = false;
    static inline std::string setupError;
    QTemporaryDir dir;
    FbConnectParams params;
    std::unique_ptr<FbAttachment> att;
};
