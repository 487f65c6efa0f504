// The warehouse transfer tickets window: its caption per row, the total in the footer,
// and the reprint of printed tickets only.

#include "TextsFit.h"
#include "TicketChains.h"

#include "app/TicketPrintRegistry.h"
#include "masterdata/ShowWarehouseTrans.h"
#include "platform/ui/DBGrid.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Makes ST tickets bound for warehouse 2, opens the transfers window on one product and day, and
// checks its caption, its footer and which tickets it agrees to print. Prints are caught by a
// handler registered for "ST", which collects the rows. That handler holds a reference to a local
// of its test, so LogOff swaps it for an empty one before the base class logs off.
class ShowWarehouseTransTest : public TicketChainTest {
protected:
    void LogOff() override
    {
        RegisterTicketPrintHandler(QStringLiteral("ST"), {});
        TicketChainTest::LogOff();
    }
};

TEST_F(ShowWarehouseTransTest, TotalCaptionAndReprint)
{
    const int shipped = MakeTicket("ST", 0, true, 2);
    const int unprinted = MakeTicket("ST", 0, false, 2);
    const int voided = MakeTicket("ST", 0, true, 2);
    // Voided by a direct update, so the row still belongs to the list but has nothing to add to
    // the total.
    Exec(QStringLiteral("UPDATE TICKETS SET VOID = 'T' WHERE TICKET_UNIQUENUM = %1").arg(voided));
    std::vector<TReprintRow> printed;
    RegisterTicketPrintHandler(QStringLiteral("ST"), [&](const TReprintRow& row) { printed.push_back(row); });

    TFShowWarehouseTrans w;
    w.show();
    // The values are bound by position. The double 40.0 comes back in the column P_UNITWEIGHT,
    // where the check wants it as plain "40".
    ASSERT_TRUE(ThinOpen(&w.ThinWarehouseTrans, {1, 10, 2, QStringLiteral("BARITE"), 40.0, QStringLiteral("2026-11-03"),
                                                 QStringLiteral("2026-11-03")}));
    EXPECT_EQ(w.ThinWarehouseTrans.RecordCount(), 3);
    EXPECT_EQ(FieldText(w.ThinWarehouseTrans, "P_UNITWEIGHT"), "40");  // no trailing zeros of the floating point
    EXPECT_EQ(w.windowTitle(), "Warehouse Transaction Tickets to GRANDE PRAIRIE TANK FARM");
    EXPECT_TRUE(w.DBGridWarehouseTrans->ShowFooter());
    EXPECT_EQ(w.DBGridWarehouseTrans->ColumnFooter(QStringLiteral("DATETIMECOMPLETED")), "Total");
    // Two valid tickets of 5 each make 10.00. The list has three rows, so a plain sum that took in
    // the void one would read 15.00.
    EXPECT_EQ(w.DBGridWarehouseTrans->ColumnFooter(QStringLiteral("QTY")), "10.00");  // the void one moved nothing

    TMessageBoxRecorder boxes;
    // The refusal names the session's current warehouse, not the receiving one in the caption, so
    // a name different from the caption's is set first.
    Session->CurrentHouseName = QStringLiteral("NISKU WAREHOUSE");
    ASSERT_TRUE(w.ThinWarehouseTrans.Locate(QStringLiteral("TICKET_UNIQUENUM"), unprinted, {}));
    w.BtRePrintClick();
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].Text, "Request Warehouse NISKU WAREHOUSE to Print and Finalize this ticket first");
    EXPECT_TRUE(printed.empty());

    ASSERT_TRUE(w.ThinWarehouseTrans.Locate(QStringLiteral("TICKET_UNIQUENUM"), shipped, {}));
    w.BtRePrintClick();
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].TicketUniqueNum, shipped);
    EXPECT_EQ(printed[0].TicketType, "ST");
}

// The transfers of a day with a long warehouse name, at the usual zooms: titles and
// values read whole.
TEST_F(ShowWarehouseTransTest, TheTransfersReadWholeAtEachZoom)
{
    MakeTicket("ST", 0, true, 2);
    const int was = ScreenZoom;
    QStringList cut;
    for (int zoom : {100, 110}) {
        ScreenZoom = zoom;
        // Built inside the loop and destroyed at its end, so each window is created under the zoom
        // it is measured at.
        TFShowWarehouseTrans w;
        w.show();
        ASSERT_TRUE(ThinOpen(&w.ThinWarehouseTrans, {1, 10, 2, QStringLiteral("BARITE"), 40.0, QStringLiteral("2026-11-03"),
                                                     QStringLiteral("2026-11-03")}));
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        for (const QString& t : CutTexts(&w) + CutCellTexts(&w)) cut << QString::number(zoom) + ": " + t;
    }
    ScreenZoom = was;
    EXPECT_TRUE(cut.isEmpty()) << cut.join("\n").toStdString();
}

}  // namespace
