#pragma once
// What the master-data window tests share: ADMIN logged in at the demo's first
// warehouse (also written to the connection's SESSION_VARS, with the rights choosing it
// gives), and reading rows straight from the database to see what reached the server.

#include "ThinNet/ThinClientDataSet.h"
#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "support/LoggedIn.h"

#include <QStringList>
#include <ostream>

// Readable failures: texts as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

class MasterDataTest : public LoggedInTest {
protected:
    void SetUp() override
    {
        LoggedInTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Login("ADMIN"));
        AtWarehouse(1, "NISKU WAREHOUSE");
    }
    void AtWarehouse(int house, const QString& name)
    {
        Session->CurrentHouseUniqueNum = house;
        Session->CurrentHouseName = name;
        UpdateSessionVars();
        ChooseWarehouseRights();
    }
    /// The rows of a SELECT, each row's columns joined by "|", read on the owner's
    /// connection: a check is no request of the road's user.
    QStringList Rows(const QString& sql)
    {
        TThinClientSocket* owner = OwnerSocket();
        // what the road wrote stands before another connection reads it
        if (owner != Socket.get()) CommitRetain();
        TThinClientDataSet q;
        q.SetThinClientSocket(owner);
        q.SetSQLText(sql);
        QStringList rows;
        if (!ThinOpen(&q, {})) return rows;
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList cols;
            for (TField* f : q.Fields()) cols << f->AsString().trimmed();
            rows << cols.join(u'|');
        }
        return rows;
    }
};
