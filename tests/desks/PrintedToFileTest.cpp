// Where a reprint went, told to the clerk: every desk's final ticket printed again from
// the reprint list (the batch's first ticket chose a file) names the file it wrote.

#include "DeskFixture.h"

#include "app/TicketPrintRegistry.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

class PrintedToFile : public DeskTest {
protected:
    void LogOff() override
    {
        ClearReprintMode();
        if (Session) {
            Session->TicketPrintMode = 0;
            Session->TicketDeviceType.clear();
        }
        DeskTest::LogOff();
    }
};

TEST_F(PrintedToFile, AReprintFromTheReprintListTellsTheFileOfEveryDesk)
{
    // The van desk prints through the truck desk's code; the demo has no van or production
    // ticket.
    const char* types[] = {"DT", "CT", "FT", "TT", "MR", "AT", "ST"};
    for (const char* type : types) {
        SCOPED_TRACE(type);
        const int key = Scalar(QString("SELECT FIRST 1 TICKET_UNIQUENUM FROM TICKETS WHERE TICKET_TYPE = '%1' AND "
                                       "HOUSE_UNIQUENUM = 1 AND COALESCE(VOID, 'F') <> 'T' "
                                       "ORDER BY TICKET_UNIQUENUM DESC")
                                   .arg(type))
                            .toInt();
        ASSERT_GT(key, 0) << "a " << type << " of the demo";
        // The demo's transfer was posted without the ship-to site its print asks for.
        if (QLatin1String(type) == QLatin1String("FT")) {
            ASSERT_EQ(ExecOn(OwnerSocket(), QString("UPDATE TICKETS SET SHIPTOSITE_UNIQUENUM = 204 WHERE TICKET_UNIQUENUM = %1")
                                               .arg(key)),
                      "");
            CommitRetain();
        }
        Boxes.reset();
        Boxes = std::make_unique<TMessageBoxRecorder>();
        TReprintRow row;
        row.TicketUniqueNum = key;
        row.HouseUniqueNum = 1;
        row.TicketType = type;
        // As the reprint list form prints, after its first ticket went to a PDF file.
        PrintMode = 3;
        Session->TicketPrintMode = 2;
        Session->TicketDeviceType = "PDFFile";
        Session->LastReportFileName.clear();
        EXPECT_TRUE(PrintTicketThroughHandler(row));
        QCoreApplication::processEvents();
        const QString file = Session->LastReportFileName;
        ClearReprintMode();
        ASSERT_FALSE(file.isEmpty()) << BoxTexts().join(" / ").toStdString();
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
        EXPECT_EQ(BoxTexts().filter("Printed to File: ").size(), 1) << BoxTexts().join(" / ").toStdString();
        EXPECT_TRUE(BoxTexts().contains("Printed to File: " + file)) << BoxTexts().join(" / ").toStdString();
    }
}

}  // namespace
