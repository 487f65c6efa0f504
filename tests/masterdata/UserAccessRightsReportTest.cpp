// The access rights report read back from its PDF: who creates tickets and who only
// re-prints, the rights marks, "Last Logon :" once per user and the expired mark.

#include "app/DataRoutines.h"
#include "app/Session.h"
#include "masterdata/UserAccessRightsReport.h"
#include "platform/pdf/PdfDocument.h"
#include "support/LoggedIn.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class UserAccessRightsReportTest : public LoggedInTest {};

TEST_F(UserAccessRightsReportTest, GroupsMarksAndThresholdsInThePdf)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\"Maintain Users\" opens the register for the superuser and user managers only");
    ASSERT_NO_FATAL_FAILURE(Login("ADMIN"));
    // A read/write user with two mud companies who last logged on 200 days ago.
    AsOwner("UPDATE OR INSERT INTO USERS (USER_UNIQUENUM, USER_NAME, USER_FULLNAME, USER_PASSWORD, USER_STATUS, "
                     "IS_SUBADMIN, LASTDATETIMEON) VALUES (990001, 'OLDTIMER', 'OLD TIMER', 'OLDTIMERPW', 'T', 'T', "
                     "DATEADD(-200 DAY TO LOCALTIMESTAMP)) MATCHING (USER_UNIQUENUM)");
    AsOwner("UPDATE OR INSERT INTO WAREHOUSE_USERS (USER_UNIQUENUM, HOUSE_UNIQUENUM, USER_NAME, HOUSE_NAME, "
                     "W_IS_WAREHOUSE) VALUES (990001, 1, 'OLDTIMER', 'NISKU WAREHOUSE', 'T') MATCHING (USER_UNIQUENUM, "
                     "HOUSE_UNIQUENUM)");
    for (const char* mud : {"10, 'OLDTIMER', 'NORTHERN MUD LTD'", "11, 'OLDTIMER', 'PRAIRIE FLUIDS INC'"})
        AsOwner(QStringLiteral("UPDATE OR INSERT INTO MUDCOMPANY_USERS (USER_UNIQUENUM, MUD_UNIQUENUM, USER_NAME, "
                                        "MUD_NAME) VALUES (990001, %1) MATCHING (USER_UNIQUENUM, MUD_UNIQUENUM)")
                             .arg(QLatin1String(mud)));

    TThinClientDataSet rows;
    rows.Name = "ThinUserAccessRights";
    rows.SetThinClientSocket(Socket.get());
    rows.SetSQLText("SELECT * FROM USER_IN_WAREHOUSE (:MY_HOUSE_UNIQUENUM, :MY_USER_UNIQUENUM)");
    rows.SetOrderBy("HOUSE_NAME,CREATE_TICKETS DESC,USER_NAME,USER_FULLNAME,MUD_NAME");
    ASSERT_TRUE(ThinOpen(&rows, {1, QStringLiteral("%")}));
    TUserAccessRightsReport report(&rows, QDateTime(QDate(2026, 12, 12), QTime(9, 0)));
    QTemporaryDir dir;
    const QString pdf = dir.filePath("rights.pdf");
    ASSERT_EQ(report.Report.PrintToPdf(pdf), qvn::report::TppPrintResult::Completed);
    const QString text = qvn::pdf::PdfPageTexts(pdf).join('\n');
    EXPECT_TRUE(text.contains("Active Warehouse User Access Rights as of Dec 12, 2026")) << text.toStdString();
    EXPECT_TRUE(text.contains("NISKU WAREHOUSE"));
    EXPECT_TRUE(text.contains("Can create tickets for"));
    EXPECT_TRUE(text.contains("Can only re-print tickets for"));  // MUDCO is read-only at Nisku
    EXPECT_TRUE(text.contains("Sub") && text.contains("Admin") && text.contains("Services"));
    // The old timer: expired, one "Last Logon :" for his two mud companies.
    const qsizetype at = text.indexOf("OLDTIMER");
    ASSERT_GE(at, 0);
    const QString mine = text.mid(at, text.indexOf("User", at + 8) - at);
    EXPECT_TRUE(mine.contains("expired")) << mine.toStdString();
    EXPECT_EQ(mine.count("Last Logon :"), 1) << mine.toStdString();
    EXPECT_TRUE(mine.contains("NORTHERN MUD LTD") && mine.contains("PRAIRIE FLUIDS INC"));
    // Read-only users get no rights marks; ADMIN (Sub Admin) does.
    const qsizetype mudco = text.indexOf("NORTHERN MUD ENGINEER");
    ASSERT_GE(mudco, 0);
    EXPECT_FALSE(text.mid(mudco, 200).contains(" X")) << text.mid(mudco, 200).toStdString();
}

}  // namespace
