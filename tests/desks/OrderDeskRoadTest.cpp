// The order desk's whole road against a real thinserver: an order typed from the
// warehouse menu, its header filled through the pickers, its lines, the pick list and
// the delivery ticket printed from the preview (pressed twice), the reprint, a print
// dialog cancelled after posting, a failed apply, a second client, and hostile input.
// The stock is read back after each stage: it moves once, and each number is taken once.

#include "CheckTabInput.h"
#include "DeskFixture.h"

#include "../mailpdf/SmtpSink.h"
#include "app/FDBMemo.h"
#include "app/Utils.h"

#include "masterdata/MudCompanies.h"
#include "masterdata/MudProducts.h"
#include "masterdata/PickerBase.h"
#include "masterdata/Registration.h"
#include "masterdata/ShowTrans.h"
#include "app/SideWindows.h"
#include "masterdata/Sites.h"
#include "masterdata/Tanks.h"
#include "masterdata/TicketDialogs.h"
#include "menu/Registration.h"
#include "menu/WarehousesMenu.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/StatusBar.h"
#include "app/InputDate.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <array>
#include <map>
#include <gtest/gtest.h>

namespace {

using TStock = std::array<double, 3>;  // on hand, allocated, sold

/// Acts on the next modal window of type T once it shows.
template <class T>
std::unique_ptr<QTimer> WhenModal(std::function<void(T&)> act)
{
    auto timer = std::make_unique<QTimer>();
    QTimer* t = timer.get();
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, [t, act] {
        auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!w || !w->isVisible()) return;
        t->stop();
        act(*w);
    });
    t->start();
    return timer;
}

/// Ends a modal desk on every way out of a step, so a failed step never leaves the test
/// waiting in the desk's modal loop.
struct TDeskEnd {
    QDialog& Desk;
    ~TDeskEnd()
    {
        if (Desk.isVisible()) Desk.close();
        if (Desk.isVisible()) Desk.done(QDialog::Rejected);
    }
};

class OrderRoad : public DeskTest {
protected:
    /// On hand, allocated and sold of each product the SQL condition on I names.
    std::map<int, TStock> StockWhere(const QString& where)
    {
        std::map<int, TStock> out;
        for (const QString& r :
             Rows("SELECT I.PROD_UNIQUENUM, CAST(I.QTY_ONHAND AS NUMERIC(18,4)), CAST(I.QTY_ALLOCATED AS "
                  "NUMERIC(18,4)), CAST(I.QTY_SOLD AS NUMERIC(18,4)) FROM INVENTORY I WHERE " + where)) {
            const QStringList c = r.split('|');
            out[c[0].toInt()] = {c[1].toDouble(), c[2].toDouble(), c[3].toDouble()};
        }
        return out;
    }
    /// On hand, allocated and sold of each product on the ticket's lines.
    std::map<int, TStock> StockOfLines(int ticket)
    {
        return StockWhere(
            QString("I.PROD_UNIQUENUM IN (SELECT PROD_UNIQUENUM FROM TICKETITEMS WHERE TICKET_UNIQUENUM = %1)").arg(ticket));
    }
    /// The stock once the ticket's lines were allocated (listed) or shipped (final) from
    /// `was`; shipping a listed ticket also ends its allocation.
    std::map<int, TStock> Moved(std::map<int, TStock> was, int ticket, bool shipped, bool wasListed = true)
    {
        for (const QString& r : Rows(QString("SELECT PROD_UNIQUENUM, CAST(SUM(CREDITALLOCATED) AS NUMERIC(18,4)), "
                                             "CAST(SUM(CREDITQUANTITY) AS NUMERIC(18,4)) FROM TICKETITEMS WHERE "
                                             "TICKET_UNIQUENUM = %1 GROUP BY PROD_UNIQUENUM")
                                         .arg(ticket))) {
            const QStringList c = r.split('|');
            TStock& s = was[c[0].toInt()];
            if (shipped) {
                s[0] -= c[2].toDouble();
                if (wasListed) s[1] -= c[1].toDouble();
                s[2] += c[2].toDouble();
            } else {
                s[1] += c[1].toDouble();
            }
        }
        return was;
    }
    static void ExpectStock(const std::map<int, TStock>& now, const std::map<int, TStock>& want, const char* stage)
    {
        ASSERT_EQ(now.size(), want.size()) << stage;
        for (const auto& [prod, s] : want)
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(now.at(prod)[i], s[i], 1e-6) << stage << ": product " << prod << " column " << i;
    }
    /// TICKET_TYPE POSTED TICKET_ID TICKET_NO JOBNO of a ticket.
    QString TicketRow(int ticket)
    {
        return Scalar(QString("SELECT TICKET_TYPE || ' ' || COALESCE(POSTED, 'F') || ' ' || COALESCE(TICKET_ID, '') || ' ' || COALESCE(TICKET_NO, 0) "
                              "|| ' ' || COALESCE(JOBNO, 0) FROM TICKETS WHERE TICKET_UNIQUENUM = %1")
                          .arg(ticket));
    }
    QString PostedWeight(int ticket)
    {
        return Scalar(QString("SELECT CAST(TOTALWEIGHT AS NUMERIC(18,4)) FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(ticket));
    }
    QString LinesWeight(int ticket)
    {
        return Scalar(QString("SELECT CAST(SUM(CAST(CREDITQUANTITY * UNITWEIGHT AS NUMERIC(18,4))) AS NUMERIC(18,4)) FROM "
                              "TICKETITEMS WHERE TICKET_UNIQUENUM = %1").arg(ticket));
    }
    int Count(const QString& where) { return Scalar("SELECT COUNT(*) FROM TICKETS WHERE " + where).toInt(); }

    /// A picture of the window into $QVN_SHOT_DIR (when set), for looking at the desk.
    static void Shot(QWidget* w, const QString& name)
    {
        const QString dir = qEnvironmentVariable("QVN_SHOT_DIR");
        if (dir.isEmpty() || !w) return;
        QDir().mkpath(dir);
        QCoreApplication::processEvents();
        w->grab().save(dir + "/" + name + ".png");
    }
    /// Presses the Print of the next preview of any of the reports `presses` times once
    /// its pages show; a preview left open afterwards is closed as the user would.
    void PressPrint(std::vector<qvn::report::TppReport*> reports, int presses = 1)
    {
        Previews = std::make_unique<QTimer>();
        QTimer* t = Previews.get();
        t->setInterval(10);
        QObject::connect(t, &QTimer::timeout, [t, reports, presses] {
            for (qvn::report::TppReport* report : reports) {
                TppPreview* p = TppPreview::ForReport(report);
                if (!p || p->Viewer()->Busy() || p->Viewer()->PageCount() < 1) continue;
                t->stop();
                Shot(p->Form(), "preview-" + report->Name);
                QPointer<TppPreview> alive(p);
                QPointer<QWidget> form(p->Form());
                for (int i = 0; i < presses && alive; ++i) alive->FBtnPrint->Click();
                if (form && form->isVisible()) form->close();
                return;
            }
        });
        t->start();
    }
    void PressPrint(qvn::report::TppReport& report, int presses = 1) { PressPrint({&report}, presses); }
    std::unique_ptr<QTimer> Previews;
    /// The text of a PDF written by the desk (kept in $QVN_SHOT_DIR when set, for looking at).
    static QString PdfText(const QString& path)
    {
        const QString dir = qEnvironmentVariable("QVN_SHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            QFile::remove(dir + "/" + QFileInfo(path).fileName());
            QFile::copy(path, dir + "/" + QFileInfo(path).fileName());
        }
        return qvn::pdf::PdfPageTexts(path).join("\n");
    }
    /// Types text into a lookup edit and presses Enter, as the user runs a lookup.
    void Lookup(TLookupEdit* edit, const QString& text)
    {
        Session->LookupRequested = true;
        edit->SetLookupText(text);
    }

    /// Adds a line as the user does: lookup, double click on the product (of `owner`),
    /// quantity (empty: the proposed one), Enter.
    void AddLine(TFOrderDesk* desk, const QString& product, const QString& owner, const QString& qty)
    {
        Lookup(desk->ELookUpInventory, product);
        ASSERT_TRUE(Dm->ThinInventory.Locate("WHOLE_NAME", owner, {})) << product.toStdString() << " of "
                                                                       << owner.toStdString();
        ASSERT_TRUE(Dm->ThinInventory.Locate("PROD_NAME", product, {})) << product.toStdString();
        if (FieldText(Dm->ThinInventory, "WHOLE_NAME") != owner) {
            // Several owners list the product: walk to the owner's row.
            for (Dm->ThinInventory.First(); !Dm->ThinInventory.Eof(); Dm->ThinInventory.Next())
                if (FieldText(Dm->ThinInventory, "WHOLE_NAME") == owner && FieldText(Dm->ThinInventory, "PROD_NAME") == product)
                    break;
        }
        desk->Eqty->setText(QString());
        desk->DBGridInventoryDblClick();
        if (!qty.isEmpty()) desk->Eqty->setText(qty);
        desk->EqtyKeyPress();
    }

    /// Prints the open order's pick list, Print pressed twice in the preview, and checks
    /// the stock and the job number.
    void PrintPickList(TFOrderDesk* desk, int ticket)
    {
        Before = StockOfLines(ticket);
        const int job = Scalar("SELECT COALESCE(JOBNO, 0) FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 1").toInt();
        const int lists = Count("TICKET_ID LIKE 'P/L%'");
        const QString pickPdf = Dir.filePath(QString("picklist-%1.pdf").arg(ticket));
        Dialog(pickPdf);
        PressPrint(desk->ppPLReport, 2);
        desk->BtPrintClick();
        QCoreApplication::processEvents();
        const QString listId = "P/L" + QString::asprintf("%6.6d", job + 1);
        EXPECT_EQ(TicketRow(ticket), QString("DL P %1 0 %2").arg(listId).arg(job + 1)) << BoxTexts().join(" / ").toStdString();
        EXPECT_EQ(Count("TICKET_ID LIKE 'P/L%'"), lists + 1) << "one pick list";
        EXPECT_EQ(Scalar("SELECT JOBNO FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 1").toInt(), job + 1);
        ExpectStock(StockOfLines(ticket), Moved(Before, ticket, false), "listed");
        // The file written carries the list's id as its name.
        const QString written = Session->LastReportFileName;
        EXPECT_NE(written, pickPdf);
        EXPECT_TRUE(QFileInfo(written).completeBaseName().contains(QString::asprintf("%6.6d", job + 1)))
            << written.toStdString();
        ASSERT_TRUE(QFile::exists(written)) << written.toStdString();
        const QString pick = PdfText(written);
        LastPickText = pick;
        EXPECT_TRUE(pick.contains("PICK LIST")) << pick.toStdString();
        EXPECT_TRUE(pick.contains(QString::asprintf("%6.6d", job + 1))) << "the job number on the page";
        Job = job + 1;
    }
    std::map<int, TStock> Before;
    int Job = 0;
    QString LastPickText;

    /// On a desk of the listed stage: D/T Check of the listed ticket, then its delivery
    /// ticket printed, Print pressed twice in the preview; checks the stock and numbers.
    void PrintDeliveryTicket(TFOrderDesk* desk, int ticket)
    {
        const std::map<int, TStock> before = Before;
        const int job = Job - 1;
        Shot(desk, "desk-delivery-tickets");
        ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", ticket, {}));
        desk->DBGridOrdersDblClick();
        ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_DTCheck) << BoxTexts().join(" / ").toStdString();
        desk->DBGridDTCheckDblClick();
        Shot(desk, "desk-dt-check");
        const int numbered = Count("TICKET_TYPE = 'DT' AND TICKET_NO > 0");
        const QString dtPdf = Dir.filePath(QString("ticket-%1.pdf").arg(ticket));
        Dialog(dtPdf);
        PressPrint({&desk->ppDTReport, &desk->ppDTVReport}, 2);
        desk->BtPrintClick();
        QCoreApplication::processEvents();
        const QStringList row = TicketRow(ticket).split(' ');
        ASSERT_EQ(row.size(), 5) << TicketRow(ticket).toStdString();
        EXPECT_EQ(row[0] + row[1], "DTT") << BoxTexts().join(" / ").toStdString();
        EXPECT_GT(row[3].toInt(), 0) << "numbered";
        EXPECT_EQ(row[4].toInt(), job + 1) << "the job number stays";
        EXPECT_EQ(Count("TICKET_TYPE = 'DT' AND TICKET_NO > 0"), numbered + 1) << "one number taken";
        EXPECT_EQ(row[2], desk->ComingTicketId) << "the number shown before printing";
        ExpectStock(StockOfLines(ticket), Moved(before, ticket, true, false), "posted: shipped once, no allocation left");
        EXPECT_EQ(PostedWeight(ticket), LinesWeight(ticket)) << "the posted weight is the sum of the rounded line weights";
        ASSERT_TRUE(QFile::exists(dtPdf));
        const QString dt = PdfText(dtPdf);
        EXPECT_TRUE(dt.contains(FormatTicketIdLabel(row[2]))) << dt.toStdString();
    }
};

// The road as a clerk walks it: the desk from the menu's Orders button, a new order, the
// mud company and sales type chosen, the sold-to site picked, lines of its own stock, a
// pallet line proposed for them and another wholesaler's product, saved, then both
// prints; the reprint afterwards posts nothing.
TEST_F(OrderRoad, FromTheMenuAnOrderBecomesAPostedTicketMovingStockOnce)
{
    RegisterMasterDataLayer();
    RegisterMenuLayer();
    RegisterDeskLayer();
    auto menu = std::make_unique<TFWarehousesMenu>();
    menu->show();
    QCoreApplication::processEvents();
    // Nisku chosen in the menu's warehouse grid, as the clerk does.
    ASSERT_TRUE(Dm->ThinWarehouses.Locate("HOUSE_UNIQUENUM", 1, {}));
    menu->GridWarehousesRowChanged();
    menu->GridWarehousesDblClick();
    QCoreApplication::processEvents();
    ASSERT_EQ(Session->CurrentHouseUniqueNum, 1);
    UpdateSessionVars();

    const std::map<int, TStock> start = StockWhere("I.PROD_UNIQUENUM IN (100, 115, 128)");
    bool walked = false;
    int ticket = 0;
    auto road = WhenModal<TFOrderDesk>([&](TFOrderDesk& desk) {
        TDeskEnd end{desk};
        walked = true;
        EXPECT_EQ(desk.PageControl->ActivePage(), desk.Tab_Orders);
        Shot(&desk, "desk-orders");
        desk.BtInsertClick();
        desk.ThinOrders.FieldByName("TICKET_ID")->SetAsString("road  7|b");
        desk.BtPostClick();
        ASSERT_TRUE(desk.ThinOrders.Locate("TICKET_ID", "road 7-b", {})) << "the cleaned identification";
        ticket = FieldInt(desk.ThinOrders, "TICKET_UNIQUENUM");
        ASSERT_GT(ticket, 0);
        EXPECT_EQ(TicketRow(ticket), "DP F road 7-b 0 0");
        EXPECT_EQ(Scalar(QString("SELECT POSTED || PRINTED || VOID FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(ticket)),
                  "FFF")
            << "a new order is open, unprinted and not void as the lists ask for it";

        // First opening: mud company, then sales type.
        auto mud = WhenModal<TFMudCompanies>([](TFMudCompanies& p) {
            if (DM->ThinMudCompanies.Locate("MUD_NAME", "NORTHERN MUD LTD", {})) p.DBGridDblClick();
            else p.close();
        });
        auto sales = WhenModal<TFSalesType>([](TFSalesType& d) {
            d.CheckListBoxClickCheck(0);
            d.BtAcceptClick();
        });
        desk.DBGridOrdersDblClick();
        ASSERT_EQ(desk.PageControl->ActivePage(), desk.Tab_Ticket) << BoxTexts().join(" / ").toStdString();
        EXPECT_EQ(Scalar(QString("SELECT MUD_UNIQUENUM || ' ' || SALES_TYPE || ' ' || TICKET_ID FROM TICKETS WHERE "
                                 "TICKET_UNIQUENUM = %1").arg(ticket)),
                  "10 W ROAD 7-B")
            << "the first opening stores the mud company and sales type at once";

        // Sold to: the well site as the user picks it.
        auto site = WhenModal<TFSites>([](TFSites& p) {
            TDataSet* list = p.DSPick.DataSet();
            if (list && list->Locate("SITE_UNIQUENUM", 208, {})) p.DBGridWellsitesDblClick();
            else p.close();
        });
        desk.BtSoldToLsdClick();
        EXPECT_NE(desk.BtSoldToLsd->Caption(), "LSD #");
        Shot(&desk, "desk-edit-ticket");
        Dm->ThinTickets.Edit();
        Dm->ThinTickets.FieldByName("PURCHASEORDER")->SetAsString("PO O'NEIL 7");
        Dm->ThinTickets.Post();
        desk.BtPostClick();
        EXPECT_EQ(Scalar(QString("SELECT SOLDTOSITE_UNIQUENUM || ' ' || SHIPTOSITE_UNIQUENUM || ' ' || PURCHASEORDER "
                                 "FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(ticket)),
                  "208 208 PO O'NEIL 7");
        EXPECT_GT(Scalar(QString("SELECT COALESCE(CUST_UNIQUENUM, 0) FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(ticket)).toInt(), 0);

        // Lines: own barite, the pallets proposed for it, and another wholesaler's barite.
        desk.GoToTab(desk.Tab_Products);
        ASSERT_EQ(desk.PageControl->ActivePage(), desk.Tab_Products);
        AddLine(&desk, "BARITE", "NORTHERN MUD LTD", "60");
        AddLine(&desk, "PALLET", "NORTHERN MUD LTD", QString());
        EXPECT_EQ(Scalar(QString("SELECT CAST(CREDITALLOCATED AS INTEGER) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = %1 "
                                 "AND PROD_NAME = 'PALLET'").arg(ticket)),
                  "2")
            << "60 sacks at 50 a pallet make 2 pallets";
        WriteRegistryString("SuppliersPopUp", "F");  // Others toggles to every owner's stock
        desk.BtOthersClick();
        Boxes->SetAnswer("Yes");
        AddLine(&desk, "BARITE", "WESTERN BARITE SUPPLY", "4");
        Boxes->SetAnswer(QString());
        EXPECT_TRUE(BoxTexts().join("\n").contains("Do you want to use product from\rWESTERN BARITE SUPPLY"))
            << BoxTexts().join(" / ").toStdString();
        desk.BtPostClick();
        Shot(&desk, "desk-edit-products");
        EXPECT_EQ(Scalar(QString("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = %1").arg(ticket)), "3");
        EXPECT_EQ(Scalar(QString("SELECT COUNT(DISTINCT MUD_UNIQUENUM) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = %1")
                             .arg(ticket)),
                  "2");
        ExpectStock(StockOfLines(ticket), start, "an order moves no stock");
        desk.GoToTab(desk.Tab_Ticket);
        PrintPickList(&desk, ticket);
        // Another wholesaler's line names its wholesaler; the heading's own lines do not.
        EXPECT_TRUE(LastPickText.contains("WESTERN BARITE SUPPLY")) << LastPickText.toStdString();
        EXPECT_EQ(LastPickText.count("NORTHERN MUD LTD"), 1) << LastPickText.toStdString();
        desk.close();
    });
    Shot(menu.get(), "menu");
    menu->BtDTPL->Click();
    ASSERT_TRUE(walked) << "the Orders button opened no order desk: " << BoxTexts().join(" / ").toStdString();
    ASSERT_GT(ticket, 0);

    // The listed ticket from the menu's Ticket button: D/T Check, the delivery ticket, and
    // a reprint that posts nothing more.
    walked = false;
    road = WhenModal<TFOrderDesk>([&](TFOrderDesk& desk) {
        TDeskEnd end{desk};
        walked = true;
        PrintDeliveryTicket(&desk, ticket);
        const QString posted = TicketRow(ticket);
        const std::map<int, TStock> after = StockOfLines(ticket);
        desk.GoToTab(desk.Tab_Reprint);
        ASSERT_TRUE(desk.ThinOrders.Locate("TICKET_UNIQUENUM", ticket, {}));
        const QString reprintPdf = Dir.filePath("reprint.pdf");
        Dialog(reprintPdf);
        PressPrint({&desk.ppDTReport, &desk.ppDTVReport});
        Shot(&desk, "desk-reprint");
        desk.DBGridReprintDblClick();
        QCoreApplication::processEvents();
        EXPECT_EQ(TicketRow(ticket), posted);
        ExpectStock(StockOfLines(ticket), after, "reprinted");
        EXPECT_TRUE(QFile::exists(reprintPdf));
        desk.close();
    });
    menu->BtDTDT->Click();
    EXPECT_TRUE(walked) << "the Ticket button opened no order desk: " << BoxTexts().join(" / ").toStdString();

    // The group's other two buttons open the desk on their own stage.
    struct StageButton {
        TColorSpeedButton* Button;
        const char* Tab;
    };
    for (const StageButton b : {StageButton{menu->BtDTDT, "Tab_DT"}, StageButton{menu->BtDTREP, "Tab_Reprint"}}) {
        QString tab;
        auto close = WhenModal<TFOrderDesk>([&tab](TFOrderDesk& desk) {
            tab = desk.PageControl->ActivePage()->objectName();
            desk.close();
        });
        b.Button->Click();
        EXPECT_EQ(tab, b.Tab) << b.Button->objectName().toStdString();
    }
    EXPECT_FALSE(BoxTexts().join("\n").contains("not yet available")) << BoxTexts().join(" / ").toStdString();
    menu.reset();
    SetWarehousesMenuDeskCreator(nullptr);
}

// The demo's order 1004 through both prints on a desk made by the registry.
// A product taken on D/T Check by the clerk's keys is shipped with the lines shown: the
// posted ticket moves exactly the stock of its lines, the new one among them.
TEST_F(OrderRoad, AProductTakenOnTheCheckTabShipsWithTheLinesShown)
{
    ASSERT_TRUE(ThinOpen(&Dm->ThinWarehouses, {Session->UserUniqueNum, "%"}));
    ASSERT_TRUE(Dm->ThinWarehouses.Locate("HOUSE_UNIQUENUM", 1, {}));
    TFOrderDesk* desk = OpenDesk("DL");
    ASSERT_TRUE(desk);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1003, {}));
    desk->DBGridOrdersDblClick();
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_DTCheck) << BoxTexts().join(" / ").toStdString();
    const auto lines = [&] {
        return Rows("SELECT PROD_UNIQUENUM, MUD_UNIQUENUM FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 1003 ORDER BY TICKET_ENTRYNO");
    };
    const QStringList had = lines();
    TypeOnCheckTab(desk, desk->ELookUpInventory, desk->Eqty, desk->DBGridInventoryCheck, Session->CurrentMudName, lines);
    ASSERT_EQ(lines().size(), had.size() + 1);
    const std::map<int, TStock> shown = StockOfLines(1003);
    Dialog(QString());
    PressPrint({&desk->ppDTVReport, &desk->ppDTReport});
    desk->BtPrintClick();
    QCoreApplication::processEvents();
    EXPECT_TRUE(TicketRow(1003).startsWith("DT T ")) << TicketRow(1003).toStdString() << " " << BoxTexts().join(" / ").toStdString();
    ExpectStock(StockOfLines(1003), Moved(shown, 1003, true), "posted");
    EXPECT_EQ(PostedWeight(1003), LinesWeight(1003));
}

TEST_F(OrderRoad, PrintPressedTwiceListsAndPostsOnce)
{
    TFOrderDesk* desk = OpenDesk("DP");
    ASSERT_TRUE(desk);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1004, {}));
    desk->DBGridOrdersDblClick();
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Ticket);
    desk->GoToTab(desk->Tab_Products);
    AddLine(desk, "CAUSTIC SODA", "NORTHERN MUD LTD", "2");
    desk->GoToTab(desk->Tab_Ticket);
    PrintPickList(desk, 1004);
    desk = OpenDesk("DL");
    ASSERT_TRUE(desk);
    PrintDeliveryTicket(desk, 1004);
    // The ticket carries a dangerous line: its declaration is on the page.
    const QString dt = PdfText(Dir.filePath("ticket-1004.pdf"));
    EXPECT_TRUE(dt.contains("I hereby declare")) << dt.toStdString();
    EXPECT_TRUE(dt.contains("SODIUM HYDROXIDE")) << dt.toStdString();
}

// The print dialog cancelled once the preview has posted: the ticket is posted and
// numbered once, and printing it again from the reprint tab posts nothing more.
TEST_F(OrderRoad, ACancelledPrintDialogAfterPostingLeavesOnePostedTicket)
{
    // The warehouse as the menu chose it: Nisku prints product values.
    ASSERT_TRUE(ThinOpen(&Dm->ThinWarehouses, {Session->UserUniqueNum, "%"}));
    ASSERT_TRUE(Dm->ThinWarehouses.Locate("HOUSE_UNIQUENUM", 1, {}));
    TFOrderDesk* desk = OpenDesk("DL");
    ASSERT_TRUE(desk);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1003, {}));
    const std::map<int, TStock> listed = StockOfLines(1003);
    desk->DBGridOrdersDblClick();
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_DTCheck) << BoxTexts().join(" / ").toStdString();
    const int numbered = Count("TICKET_TYPE = 'DT' AND TICKET_NO > 0");
    // The desk's running total of another ticket never becomes this ticket's weight.
    desk->TotalWeight = FixedPoint4::FromValue(123456.7);
    Dialog(QString());
    PressPrint({&desk->ppDTVReport, &desk->ppDTReport});
    desk->BtPrintClick();
    QCoreApplication::processEvents();
    const QString posted = TicketRow(1003);
    EXPECT_TRUE(posted.startsWith("DT T ")) << posted.toStdString() << " " << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(Count("TICKET_TYPE = 'DT' AND TICKET_NO > 0"), numbered + 1);
    const std::map<int, TStock> shipped = Moved(listed, 1003, true);
    ExpectStock(StockOfLines(1003), shipped, "posted");
    EXPECT_EQ(PostedWeight(1003), LinesWeight(1003));

    desk->GoToTab(desk->Tab_Reprint);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1003, {}));
    const QString pdf = Dir.filePath("valued.pdf");
    Dialog(pdf);
    PressPrint({&desk->ppDTVReport, &desk->ppDTReport});
    desk->DBGridReprintDblClick();
    QCoreApplication::processEvents();
    EXPECT_EQ(TicketRow(1003), posted);
    EXPECT_EQ(Count("TICKET_TYPE = 'DT' AND TICKET_NO > 0"), numbered + 1);
    ExpectStock(StockOfLines(1003), shipped, "reprinted");
    ASSERT_TRUE(QFile::exists(pdf)) << BoxTexts().join(" / ").toStdString();
    // Prairie Fluids keeps product values and Nisku prints them: the valued ticket.
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(FormatTicketIdLabel(posted.section(' ', 2, 2)))) << text.toStdString();
    // The total under the lines is what the lines printed above it add up to.
    double total = 0;
    bool missing = false;
    for (TThinClientDataSet* lines : {&desk->ThinTicketItemsDanger, &desk->ThinTicketItemsNoDanger})
        for (lines->First(); lines->Active() && !lines->Eof(); lines->Next()) {
            missing = missing || lines->FieldByName("PROD_VALUE")->IsNull();
            total += lines->FieldByName("CREDITQUANTITY")->AsFloat() * lines->FieldByName("PROD_VALUE")->AsFloat();
        }
    ASSERT_GT(total, 0);
    const QString caption = missing ? "Approximate Total Cost" : "Total Cost (applicable taxes not included)";
    EXPECT_TRUE(text.simplified().contains(caption + " " + QString::number(total, 'f', 2))) << text.toStdString();
}

// The server refuses an edit (a trigger raising on a marker value): the error shows,
// nothing of the edit is stored, the editor shows the server's row, and once the cause
// is gone the same edit stores once.  The same for a line.
TEST_F(OrderRoad, AFailedApplyStoresNothingHalfAndTheRetryStoresOnce)
{
    // The cause is a marker row; deleting it takes the cause away (a trigger in use by the
    // desk's own connection cannot be dropped).
    AsOwner("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, HOUSE_UNIQUENUM, TICKET_ID) VALUES "
                     "(990099, 'XX', 9, 'REFUSE MARK')");
    AsOwner("CREATE OR ALTER TRIGGER TEST_REFUSE_MARK FOR TICKETS ACTIVE BEFORE UPDATE POSITION 90 AS "
                     "DECLARE X INTEGER; BEGIN IF (NEW.ORDERBY = 'REFUSE ME' AND EXISTS (SELECT 1 FROM TICKETS WHERE "
                     "TICKET_UNIQUENUM = 990099)) THEN X = 1 / 0; END");
    AsOwner("CREATE OR ALTER TRIGGER TEST_REFUSE_LINE FOR TICKETITEMS ACTIVE BEFORE INSERT POSITION 90 AS "
                     "DECLARE X INTEGER; BEGIN IF (NEW.CREDITALLOCATED = 7 AND EXISTS (SELECT 1 FROM TICKETS WHERE "
                     "TICKET_UNIQUENUM = 990099)) THEN X = 1 / 0; END");
    TFOrderDesk* desk = OpenDesk("DP");
    ASSERT_TRUE(desk);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1004, {}));
    desk->DBGridOrdersDblClick();
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Ticket);
    const auto edit = [&] {
        Dm->ThinTickets.Edit();
        Dm->ThinTickets.FieldByName("ORDERBY")->SetAsString("REFUSE ME");
        Dm->ThinTickets.FieldByName("PURCHASEORDER")->SetAsString("PO CHANGED");
        Dm->ThinTickets.Post();
        desk->BtPostClick();
    };
    const size_t boxes = Boxes->Calls().size();
    edit();
    EXPECT_GT(Boxes->Calls().size(), boxes) << "the error shows";
    EXPECT_EQ(Scalar("SELECT PURCHASEORDER || '|' || COALESCE(ORDERBY, '') FROM TICKETS WHERE TICKET_UNIQUENUM = 1004"), "PO1004|")
        << "nothing of the refused edit is stored";
    EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_Ticket) << "the editor is open again";
    EXPECT_EQ(FieldText(Dm->ThinTickets, "PURCHASEORDER"), "PO1004") << "and shows the server's row";
    EXPECT_FALSE(Dm->ThinTickets.HasPendingChanges());

    desk->GoToTab(desk->Tab_Products);
    const QString lines = Scalar("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 1004");
    AddLine(desk, "LIME", "NORTHERN MUD LTD", "7");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 1004"), lines);
    EXPECT_EQ(QString::number(Dm->ThinTicketItems.RecordCount()), lines) << "the lines shown are the server's";

    AsOwner("DELETE FROM TICKETS WHERE TICKET_UNIQUENUM = 990099");
    ASSERT_EQ(Scalar("SELECT COUNT(*) FROM TICKETS WHERE TICKET_UNIQUENUM = 990099"), "0");
    AddLine(desk, "LIME", "NORTHERN MUD LTD", "7");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 1004 AND PROD_NAME = 'LIME'"), "1")
        << BoxTexts().join(" / ").toStdString();
    desk->GoToTab(desk->Tab_Ticket);
    edit();
    EXPECT_EQ(Scalar("SELECT PURCHASEORDER || '|' || ORDERBY FROM TICKETS WHERE TICKET_UNIQUENUM = 1004"),
              "PO CHANGED|REFUSE ME");
}

// A posting step the server never answers (it is gone): the preview says so, nothing
// prints, and once the server is back the next print completes the ticket once.
TEST_F(OrderRoad, AServerGoneMidPostPrintsNothingAndTheNextPrintCompletesOnce)
{
    TFOrderDesk* desk = OpenDesk("DL");
    ASSERT_TRUE(desk);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1003, {}));
    const std::map<int, TStock> listed = StockOfLines(1003);
    desk->DBGridOrdersDblClick();
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_DTCheck);
    const int numbered = Count("TICKET_TYPE = 'DT' AND TICKET_NO > 0");
    desk->OnStep = [](const QString& step) {
        if (step == "final post") Server().Kill();
    };
    const QString pdf = Dir.filePath("gone.pdf");
    Dialog(pdf);
    PressPrint({&desk->ppDTVReport, &desk->ppDTReport});
    desk->BtPrintClick();
    QCoreApplication::processEvents();
    desk->OnStep = nullptr;
    EXPECT_TRUE(BoxTexts().contains("Failed to Post and Print\r\rCorrect and try again"))
        << BoxTexts().join(" / ").toStdString();
    EXPECT_FALSE(QFile::exists(pdf)) << "nothing printed";

    ASSERT_TRUE(Server().Start()) << Server().Error().toStdString();
    Socket->Close();
    bool verified = false;
    LogInSocket(*Socket, Server(), RoadLoginName("ADMIN"), &verified);
    ASSERT_TRUE(verified);
    UpdateSessionVars();
    desk->GoToTab(desk->Tab_DT);
    if (desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1003, {})) {
        desk->DBGridOrdersDblClick();
    } else {
        // The final post went through before the server went: the ticket waits on the
        // reprint tab for its number.
        desk->GoToTab(desk->Tab_Reprint);
        ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1003, {}));
    }
    PressPrint({&desk->ppDTVReport, &desk->ppDTReport});
    if (desk->PageControl->ActivePage() == desk->Tab_Reprint) desk->DBGridReprintDblClick();
    else desk->BtPrintClick();
    QCoreApplication::processEvents();
    EXPECT_TRUE(TicketRow(1003).startsWith("DT T ")) << TicketRow(1003).toStdString();
    EXPECT_EQ(Count("TICKET_TYPE = 'DT' AND TICKET_NO > 0"), numbered + 1) << "numbered once";
    ExpectStock(StockOfLines(1003), Moved(listed, 1003, true), "posted once");
    EXPECT_TRUE(QFile::exists(pdf));
    ExpectStockSumsAsTheLines("a post after a server gone mid-post");
}

// A second client: a ticket listed meanwhile says where it went and opens no editor.
TEST_F(OrderRoad, AnOrderListedByAnotherClientMeanwhileSaysWhereItWent)
{
    TFOrderDesk* desk = OpenDesk("DP");
    ASSERT_TRUE(desk);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1004, {}));
    auto other = SecondClient("ADMIN");
    ASSERT_EQ(ExecOn(other.get(), "UPDATE TICKETS SET TICKET_TYPE = 'DL', POSTED = 'P', TICKET_ID = 'P/L000099' WHERE "
                                  "TICKET_UNIQUENUM = 1004"),
              "");
    ASSERT_EQ(ExecOn(other.get(), "COMMIT"), "");
    desk->DBGridOrdersDblClick();
    EXPECT_TRUE(BoxTexts().contains("This ticket was processed and moved to the next stage as Ticket: P/L000099"))
        << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_Orders) << "no editor";
    EXPECT_FALSE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1004, {})) << "the list is the server's again";
}

// Pattern characters, quotes and backslashes typed into the lookups and a purchase order
// reach the server as data: no error, no row that does not match.
TEST_F(OrderRoad, HostileLookupTextsAreDataNotSql)
{
    TFOrderDesk* desk = OpenDesk("DP");
    ASSERT_TRUE(desk);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1004, {}));
    desk->DBGridOrdersDblClick();
    desk->GoToTab(desk->Tab_Products);
    const size_t boxes = Boxes->Calls().size();
    for (const char* typed : {"%", "_", "'", "*", "\\", "O'", "BAR'--"}) {
        Lookup(desk->ELookUpInventory, QString::fromUtf8(typed));
        if (!QString(typed).contains('\''))
            EXPECT_TRUE(HasRow(&Dm->ThinInventory)) << typed << " lists like a leading *";
        else
            for (Dm->ThinInventory.First(); Dm->ThinInventory.Active() && !Dm->ThinInventory.Eof(); Dm->ThinInventory.Next())
                ADD_FAILURE() << typed << " matched " << FieldText(Dm->ThinInventory, "PROD_NAME").toStdString();
    }
    EXPECT_EQ(Boxes->Calls().size(), boxes) << BoxTexts().join(" / ").toStdString();

    // A purchase order with a quote is checked for duplicates as text.
    desk->GoToTab(desk->Tab_Ticket);
    Dm->ThinTickets.Edit();
    Dm->ThinTickets.FieldByName("PURCHASEORDER")->SetAsString("PO1001'");
    Dm->ThinTickets.Post();
    desk->BtPostClick();
    EXPECT_EQ(Scalar("SELECT PURCHASEORDER FROM TICKETS WHERE TICKET_UNIQUENUM = 1004"), "PO1001'");

    desk->GoToTab(desk->Tab_Reprint);
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Reprint);
    for (const char* typed : {"%", "_", "'", "\\", "' OR '1'='1"}) {
        Lookup(desk->ELookUpReprint(), QString::fromUtf8(typed));
        if (QString(typed).contains('\''))
            EXPECT_TRUE(!desk->ThinOrders.Active() || desk->ThinOrders.IsEmpty()) << typed;
    }
    EXPECT_EQ(Boxes->Calls().size(), boxes) << BoxTexts().join(" / ").toStdString();
}

// A reprint range whose start lies after its end is no range: the lookup ignores the
// dates and lists the posted tickets.
TEST_F(OrderRoad, AReprintStartAfterItsEndIgnoresTheDates)
{
    TFOrderDesk* desk = OpenDesk("DT");
    ASSERT_TRUE(desk);
    Lookup(desk->ELookUpReprint(), "#");
    const int all = desk->ThinOrders.Active() ? desk->ThinOrders.RecordCount() : 0;
    ASSERT_GT(all, 0) << "the demo has posted tickets";
    desk->ReprintStartDate()->setDate(QDate(2030, 1, 1));
    desk->ReprintEndDate()->setDate(QDate(2020, 1, 1));
    desk->ReprintEndDateCloseUp();
    Lookup(desk->ELookUpReprint(), "%");
    EXPECT_EQ(desk->ThinOrders.RecordCount(), all);
}

// Both duplicates of a posted ticket from the reprint menu make a new ticket each and move
// no stock.
TEST_F(OrderRoad, BothDuplicatesMakeNewTicketsAndMoveNoStock)
{
    TFOrderDesk* desk = OpenDesk("DT");
    ASSERT_TRUE(desk);
    Lookup(desk->ELookUpReprint(), "#");
    ASSERT_TRUE(HasRow(&desk->ThinOrders));
    const int key = FieldInt(desk->ThinOrders, "TICKET_UNIQUENUM");
    const QString id = FieldText(desk->ThinOrders, "TICKET_ID");
    const QString stockSql = "SELECT CAST(SUM(QTY_ONHAND) AS NUMERIC(18,4)), CAST(SUM(QTY_ALLOCATED) AS NUMERIC(18,4)), "
                             "CAST(SUM(QTY_SOLD) AS NUMERIC(18,4)), CAST(SUM(QTY_RETURNED) AS NUMERIC(18,4)), "
                             "CAST(SUM(QTY_ONRETURN) AS NUMERIC(18,4)) FROM INVENTORY";
    const QString stock = Scalar(stockSql);
    const int tickets = Count("1 = 1");
    ASSERT_EQ(desk->Variant().Duplicates.size(), 2u);
    Boxes->SetAnswer("Yes");
    for (const TDupEntry& entry : desk->Variant().Duplicates) {
        ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
        desk->DuplicateTicketClick(entry);
    }
    Boxes->SetAnswer(QString());
    const QString asked = BoxTexts().join("\n");
    EXPECT_TRUE(asked.contains("Duplicate Ticket " + id + "\ras a New Delivery Ticket?")) << asked.toStdString();
    EXPECT_TRUE(asked.contains("Duplicate Ticket " + id + "\ras a New Credit Ticket?")) << asked.toStdString();
    EXPECT_EQ(Count("1 = 1"), tickets + 2);
    EXPECT_EQ(Scalar(stockSql), stock) << "a duplicate moves no stock";
}

// A posted ticket voided through Show Trans gives its stock back and reprints stamped
// "VOID"; unvoided, its stock moves again, once.
TEST_F(OrderRoad, VoidAndUnvoidThroughShowTransMoveTheStockBackAndForthOnce)
{
    RegisterMasterDataLayer();
    const int key = Scalar("SELECT FIRST 1 T.TICKET_UNIQUENUM FROM TICKETS T WHERE T.TICKET_TYPE = 'DT' AND T.POSTED = 'T' "
                           "AND COALESCE(T.VOID, 'F') = 'F' AND T.HOUSE_UNIQUENUM = 1 AND EXISTS (SELECT 1 FROM "
                           "TICKETITEMS I WHERE I.TICKET_UNIQUENUM = T.TICKET_UNIQUENUM AND I.CREDITQUANTITY > 0) "
                           "ORDER BY T.TICKET_UNIQUENUM")
                        .toInt();
    ASSERT_GT(key, 0) << "the demo has a posted delivery ticket";
    TFOrderDesk* desk = OpenDesk("DT");
    ASSERT_TRUE(desk);
    Lookup(desk->ELookUpReprint(), "#");
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
    const std::map<int, TStock> posted = StockOfLines(key);
    std::map<int, TStock> voided = posted;
    for (const QString& r : Rows(QString("SELECT PROD_UNIQUENUM, CAST(SUM(CREDITQUANTITY) AS NUMERIC(18,4)) FROM "
                                         "TICKETITEMS WHERE TICKET_UNIQUENUM = %1 GROUP BY 1").arg(key))) {
        // The sale is taken back; on hand also counts the chain's other tickets (a credit
        // of this delivery is voided with it), so it is checked once everything is back.
        TStock& st = voided[r.section('|', 0, 0).toInt()];
        st[2] -= r.section('|', 1, 1).toDouble();
    }
    const auto soldOnly = [this, key](std::map<int, TStock> want, const char* stage) {
        std::map<int, TStock> now = StockOfLines(key);
        for (auto& [prod, st] : want) st[0] = now[prod][0];
        ExpectStock(now, want, stage);
    };
    Boxes->SetAnswer("OK");
    desk->BtShowTransClick();
    auto* trans = qobject_cast<TFShowTrans*>(FShowTrans.data());
    ASSERT_TRUE(trans) << BoxTexts().join(" / ").toStdString();
    trans->BtVoidClick();
    EXPECT_EQ(Scalar(QString("SELECT VOID FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(key)), "T")
        << BoxTexts().join(" / ").toStdString();
    soldOnly(voided, "voided");

    Lookup(desk->ELookUpReprint(), "#");
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
    const QString pdf = Dir.filePath("void.pdf");
    Dialog(pdf);
    PressPrint({&desk->ppDTReport, &desk->ppDTVReport});
    desk->DBGridReprintDblClick();
    QCoreApplication::processEvents();
    ASSERT_TRUE(QFile::exists(pdf)) << BoxTexts().join(" / ").toStdString();
    EXPECT_TRUE(PdfText(pdf).contains("VOID")) << PdfText(pdf).toStdString();
    soldOnly(voided, "a reprint of a void ticket");

    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
    desk->BtShowTransClick();
    trans = qobject_cast<TFShowTrans*>(FShowTrans.data());
    ASSERT_TRUE(trans);
    trans->BtUnVoidClick();
    Boxes->SetAnswer(QString());
    EXPECT_EQ(Scalar(QString("SELECT COALESCE(VOID, 'F') FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(key)), "F");
    ExpectStock(StockOfLines(key), posted, "unvoided");
    ExpectStockSumsAsTheLines("voided and unvoided");
    CloseSideWindows();
}

// The print queue's hidden desk prints a queued delivery ticket unattended, posts
// nothing more, and is freed by its caller.
TEST_F(OrderRoad, TheQueuesHiddenDeskPrintsAQueuedTicketUnattended)
{
    const int key = Scalar("SELECT FIRST 1 TICKET_UNIQUENUM FROM TICKETS WHERE TICKET_TYPE = 'DT' AND POSTED = 'T' AND "
                           "HOUSE_UNIQUENUM = 1 AND COALESCE(VOID, 'F') = 'F' ORDER BY TICKET_UNIQUENUM")
                        .toInt();
    ASSERT_GT(key, 0);
    const QString posted = TicketRow(key);
    const std::map<int, TStock> stock = StockOfLines(key);
    Session->DeskModeCode = "DT";
    QPointer<TFBase> made(CreateDesk("DT", nullptr));
    auto* desk = dynamic_cast<TFOrderDesk*>(made.data());
    ASSERT_TRUE(desk);
    const QString pdf = Dir.filePath("queued.pdf");
    Dialog(pdf);
    PressPrint({&desk->ppDTReport, &desk->ppDTVReport});
    Session->PrintQueueTicketUniqueNum = key;
    desk->PrintQueue(nullptr);
    QCoreApplication::processEvents();
    EXPECT_FALSE(desk->isVisible()) << "the queue's desk is never shown";
    EXPECT_FALSE(Session->PrintQueueRunning);
    delete made.data();
    EXPECT_TRUE(made.isNull());
    EXPECT_TRUE(QFile::exists(pdf)) << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(TicketRow(key), posted) << "a queued print of a posted ticket posts nothing";
    ExpectStock(StockOfLines(key), stock, "queued print");
}

// The menu's "Tickets to Print" prints the demo's queued delivery ticket through the real
// order desk it makes hidden: one page set with the ticket's id reaches the printer, the
// ticket is marked printed once and leaves the queue, and nothing is posted again.
TEST_F(OrderRoad, TheMenusQueuePrintsAQueuedDeliveryTicketThroughTheOrderDesk)
{
    constexpr int Queued = 1002;
    ASSERT_EQ(Scalar(QString("SELECT PRINTED FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(Queued)), "F");
    const QString posted = TicketRow(Queued);
    const std::map<int, TStock> stock = StockOfLines(Queued);
    // The desk is made inside the menu's print: its preview is found as the user sees it.
    const QString pdf = Dir.filePath("queue.pdf");
    Dialog(pdf);
    int previews = 0;
    QTimer press;
    press.setInterval(10);
    QObject::connect(&press, &QTimer::timeout, [&previews] {
        QWidget* w = QApplication::activeModalWidget();
        TppPreview* p = w ? w->findChild<TppPreview*>() : nullptr;
        if (!p || p->Viewer()->Busy()) return;
        if (p->Viewer()->PageCount() < 1) {
            p->Form()->close();  // a report that failed: nothing to print, the test goes on
            return;
        }
        if (!p->FBtnPrint->isEnabled()) return;
        ++previews;
        p->FBtnPrint->Click();
    });
    press.start();
    Boxes->SetAnswer("&Yes");
    // The copies table left to the printing unit's own: the desk's pages still follow it.
    PrintingHooks().TicketCopies = nullptr;

    TFWarehousesMenu menu;
    menu.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(Dm->ThinWarehouses.Locate("HOUSE_UNIQUENUM", 1, {}));
    menu.GridWarehousesRowChanged();
    menu.BtPrintQueueClick();
    ASSERT_EQ(menu.PageControl->ActivePage(), menu.Tab_ToPrint);
    ASSERT_TRUE(menu.ThinPrintQueue.Locate("TICKET_UNIQUENUM", Queued, {}));
    const QString id = FieldText(menu.ThinPrintQueue, "TICKET_ID").trimmed();
    ASSERT_FALSE(id.isEmpty());
    menu.BtPrintClick();

    press.stop();
    EXPECT_EQ(previews, 1) << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(DialogsShown, 1);
    ASSERT_TRUE(QFile::exists(pdf)) << BoxTexts().join(" / ").toStdString();
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains("DELIVERY TICKET")) << text.toStdString();
    EXPECT_TRUE(text.contains(FormatTicketIdLabel(id))) << text.toStdString();
    EXPECT_EQ(Scalar(QString("SELECT PRINTED FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(Queued)), "T");
    EXPECT_FALSE(menu.ThinPrintQueue.Locate("TICKET_UNIQUENUM", Queued, {})) << "the printed ticket left the queue";
    EXPECT_EQ(TicketRow(Queued), posted) << "a queued print of a posted ticket posts nothing";
    ExpectStock(StockOfLines(Queued), stock, "queued print");
    EXPECT_FALSE(Session->PrintQueueRunning);
}

// A selection from "Tickets to Print" whose desk refuses one ticket (a posted ticket with
// no sold-to company): the other prints, the refused one stays queued and unprinted, the
// clerk is told which one, and the status line counts only what printed.
TEST_F(OrderRoad, ASelectedTicketItsDeskRefusesStaysQueuedAndIsNamed)
{
    constexpr int Queued = 1002, Refused = 1001;
    // A sale to a mud company that names none: its desk refuses to print it.
    AsOwner(QString("UPDATE TICKETS SET PRINTED = 'F', CUST_UNIQUENUM = NULL, SALES_TYPE = 'M' WHERE TICKET_UNIQUENUM = %1")
                         .arg(Refused));
    const QString refusedId = Scalar(QString("SELECT TRIM(TICKET_ID) FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(Refused));
    const QString pdf = Dir.filePath("selected.pdf");
    Dialog(pdf);
    int previews = 0;
    QTimer press;
    press.setInterval(10);
    QObject::connect(&press, &QTimer::timeout, [&previews] {
        QWidget* w = QApplication::activeModalWidget();
        TppPreview* p = w ? w->findChild<TppPreview*>() : nullptr;
        if (!p || p->Viewer()->Busy() || p->Viewer()->PageCount() < 1 || !p->FBtnPrint->isEnabled()) return;
        ++previews;
        p->FBtnPrint->Click();
    });
    press.start();
    Boxes->SetAnswer("&Yes");
    TFWarehousesMenu menu;
    menu.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(Dm->ThinWarehouses.Locate("HOUSE_UNIQUENUM", 1, {}));
    menu.GridWarehousesRowChanged();
    menu.BtPrintQueueClick();
    ASSERT_EQ(menu.PageControl->ActivePage(), menu.Tab_ToPrint);
    for (int key : {Queued, Refused}) {
        ASSERT_TRUE(menu.ThinPrintQueue.Locate("TICKET_UNIQUENUM", key, {})) << key;
        menu.DBGridToPrintRO->SelectRecord();
    }
    menu.MenuPrintSelectedTicketsClick();
    press.stop();

    EXPECT_EQ(previews, 1) << BoxTexts().join(" / ").toStdString();
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(Scalar(QString("SELECT PRINTED FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(Queued)), "T");
    EXPECT_EQ(Scalar(QString("SELECT PRINTED FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(Refused)), "F");
    EXPECT_FALSE(menu.ThinPrintQueue.Locate("TICKET_UNIQUENUM", Queued, {}));
    EXPECT_TRUE(menu.ThinPrintQueue.Locate("TICKET_UNIQUENUM", Refused, {})) << "the refused ticket is still queued";
    EXPECT_TRUE(BoxTexts().contains("Sold to Mud Company Missing")) << BoxTexts().join(" / ").toStdString();
    EXPECT_TRUE(BoxTexts().contains("1 of 2 selected Tickets were not printed and stay in the queue:\r" + refusedId))
        << BoxTexts().join(" / ").toStdString();
    EXPECT_TRUE(menu.StatusBar->PanelText(1).startsWith("Printing of 1 Tickets completed in "))
        << menu.StatusBar->PanelText(1).toStdString();
    EXPECT_FALSE(Session->PrintQueueRunning);
}

// Two queued delivery tickets printed as a selection go through one hidden order desk in
// turn: each reaches the printer with its own id once, both leave the queue, the desk is
// freed when the selection ends.
TEST_F(OrderRoad, SelectedDeliveryTicketsPrintEachTheirOwnTicketThroughTheQueue)
{
    constexpr int First = 1002, Second = 1001;
    AsOwner(QString("UPDATE TICKETS SET PRINTED = 'F' WHERE TICKET_UNIQUENUM = %1").arg(Second));
    QMap<int, QString> ids;
    for (int key : {First, Second})
        ids[key] = Scalar(QString("SELECT TRIM(TICKET_ID) FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(key));
    ASSERT_NE(ids[First], ids[Second]);
    int files = 0;
    TppPrintDialog::SetExecuteHook([this, &files](TppPrintDialog& d) {
        d.cbxPrintToFile->setChecked(true);
        d.cbxPrintToFileClick();
        d.edtPrintToFileName->setText(Dir.filePath(QString("selected-%1.pdf").arg(files++)));
        d.btnOKClick();
    });
    QTimer press;
    press.setInterval(10);
    QObject::connect(&press, &QTimer::timeout, [] {
        QWidget* w = QApplication::activeModalWidget();
        TppPreview* p = w ? w->findChild<TppPreview*>() : nullptr;
        if (!p || p->Viewer()->Busy() || p->Viewer()->PageCount() < 1 || !p->FBtnPrint->isEnabled()) return;
        p->FBtnPrint->Click();
    });
    press.start();
    Boxes->SetAnswer("&Yes");
    TFWarehousesMenu menu;
    menu.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(Dm->ThinWarehouses.Locate("HOUSE_UNIQUENUM", 1, {}));
    menu.GridWarehousesRowChanged();
    menu.BtPrintQueueClick();
    for (int key : {First, Second}) {
        ASSERT_TRUE(menu.ThinPrintQueue.Locate("TICKET_UNIQUENUM", key, {})) << key;
        menu.DBGridToPrintRO->SelectRecord();
    }
    menu.MenuPrintSelectedTicketsClick();
    press.stop();

    QStringList texts;
    for (const QFileInfo& f : QDir(Dir.path()).entryInfoList({"*.pdf", "*.PDF"}, QDir::Files)) texts << PdfText(f.filePath());
    for (int key : {First, Second}) {
        EXPECT_EQ(texts.filter(FormatTicketIdLabel(ids[key])).size(), 1) << key << " " << texts.join(" / ").toStdString();
        EXPECT_EQ(Scalar(QString("SELECT PRINTED FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(key)), "T") << key;
        EXPECT_FALSE(menu.ThinPrintQueue.Locate("TICKET_UNIQUENUM", key, {})) << key;
    }
    EXPECT_TRUE(menu.findChildren<TFOrderDesk*>().isEmpty()) << "the selection's desk is freed";
    EXPECT_TRUE(menu.StatusBar->PanelText(1).startsWith("Printing of 2 Tickets completed in "))
        << menu.StatusBar->PanelText(1).toStdString() << " " << BoxTexts().join(" / ").toStdString();
}

// E-mailing a selected posted ticket from the reprint tab: the SMTP sink gets one message
// with the ticket's PDF, and nothing is posted again.
TEST_F(OrderRoad, EmailingASelectedTicketSendsItsPdfAndPostsNothing)
{
    mailtest::SmtpSink sink;
    ASSERT_TRUE(sink.Started()) << sink.StartError.toStdString();
    MailThroughSink(sink.Port, "office@site.test");
    TFOrderDesk* desk = OpenDesk("DT");
    ASSERT_TRUE(desk);
    Lookup(desk->ELookUpReprint(), "#");
    ASSERT_TRUE(HasRow(&desk->ThinOrders));
    const int key = FieldInt(desk->ThinOrders, "TICKET_UNIQUENUM");
    const QString posted = TicketRow(key);
    const std::map<int, TStock> stock = StockOfLines(key);
    desk->DBGridReprint()->SelectRecord();
    Boxes->SetAnswer("Yes");
    PressPrint({&desk->ppDTReport, &desk->ppDTVReport});
    PrintMode = 2;  // as the e-mail address dialog's OK leaves it
    desk->RMB_Execute();
    PrintMode = 0;
    Boxes->SetAnswer(QString());
    EXPECT_TRUE(BoxTexts().contains("Attempting to Email 1 selected tickets")) << BoxTexts().join(" / ").toStdString();
    const QJsonObject msg = sink.Message(1);
    ASSERT_FALSE(msg.isEmpty()) << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(msg["rcpt_tos"].toArray(), QJsonArray{"office@site.test"});
    const QJsonArray atts = msg["attachments"].toArray();
    ASSERT_EQ(atts.size(), 1);
    EXPECT_TRUE(atts[0].toObject()["name"].toString().endsWith(".pdf"));
    EXPECT_EQ(sink.Count(), 1);
    EXPECT_EQ(TicketRow(key), posted);
    ExpectStock(StockOfLines(key), stock, "e-mailed");
}

// A batch of two selected tickets sends both: printing the first must not clear the
// selection the batch is still working through.
TEST_F(OrderRoad, EmailingTwoSelectedTicketsSendsBoth)
{
    mailtest::SmtpSink sink;
    ASSERT_TRUE(sink.Started()) << sink.StartError.toStdString();
    MailThroughSink(sink.Port, "office@site.test");
    TFOrderDesk* desk = OpenDesk("DT");
    ASSERT_TRUE(desk);
    Lookup(desk->ELookUpReprint(), "#");
    ASSERT_TRUE(HasRow(&desk->ThinOrders));
    desk->ThinOrders.First();
    desk->DBGridReprint()->SelectRecord();
    desk->ThinOrders.Next();
    ASSERT_FALSE(desk->ThinOrders.Eof());
    desk->DBGridReprint()->SelectRecord();
    Boxes->SetAnswer("Yes");
    PressPrint({&desk->ppDTReport, &desk->ppDTVReport});
    PrintMode = 2;
    desk->RMB_Execute();
    PrintMode = 0;
    Boxes->SetAnswer(QString());
    EXPECT_TRUE(BoxTexts().contains("Attempting to Email 2 selected tickets")) << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(sink.Count(), 2) << BoxTexts().join(" / ").toStdString();
    EXPECT_TRUE(desk->DBGridReprint()->SelectedList().isEmpty());
}

// The Mud Products tab shows the products register; the product picked there is found
// again on the lines tab, and a register closed without a pick only goes back.
TEST_F(OrderRoad, TheProductsRegisterRoundTripFindsThePickedProduct)
{
    TFOrderDesk* desk = OpenDesk("DP");
    ASSERT_TRUE(desk);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1004, {}));
    desk->DBGridOrdersDblClick();
    desk->GoToTab(desk->Tab_Products);
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Products);
    struct Case {
        const char* Pick;  // empty: closed without a pick
    };
    for (const Case c : {Case{"SHALE INHIBITOR"}, Case{""}}) {
        bool shown = false;
        auto answer = WhenModal<TFMudProducts>([&](TFMudProducts& p) {
            shown = true;
            TDataSet* list = p.DSPick.DataSet();
            if (*c.Pick && list && list->Locate("PROD_NAME", c.Pick, {})) p.DBGridDblClick();
            else p.close();
        });
        desk->GoToTab(desk->Tab_MudProducts);
        EXPECT_TRUE(shown) << c.Pick;
        EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_Products) << c.Pick;
        if (*c.Pick) {
            EXPECT_EQ(FieldText(Dm->ThinInventory, "PROD_NAME"), c.Pick);
            EXPECT_EQ(desk->ZeroThreshold, -0.00005);
            EXPECT_TRUE(QString(c.Pick).startsWith(desk->ELookUpInventory->text())) << desk->ELookUpInventory->text().toStdString();
        }
    }
}

// The reprint tab's menu of a posted ticket: its entries follow the rights, the
// warehouse's country and a read-only archive; each acts on the selected ticket of the
// desk's own list as a user's click on it would.
TEST_F(OrderRoad, ThePostedTicketMenuActsOnTheSelectedTicket)
{
    const auto entries = [](TFOrderDesk* desk) {
        QStringList captions;
        for (int i = 0; i < desk->ReprintPopupMenu->Count(); ++i)
            if (desk->ReprintPopupMenu->Items(i)->Caption() != "-") captions << desk->ReprintPopupMenu->Items(i)->Caption();
        return captions;
    };
    const QStringList updates{"Update Posted Purchase Order", "Update Posted Carrier", "Update Posted Date",
                              "Update Posted Delivery Date"};
    struct Case {
        const char* Country;
        bool Archive;
        QStringList Present, Absent;
    };
    // The updates need Sub Admin (purchase order, carrier, county) or Correct Posted Ticket
    // Dates, which the demo's lower kinds lack.
    const bool mayUpdate = RoadKind() == TRoadKind::Superuser;
    const QStringList granted = mayUpdate ? updates + QStringList{"Update County Info"} : QStringList();
    const QStringList refused = mayUpdate ? QStringList() : updates + QStringList{"Update County Info"};
    const Case cases[] = {
        {"CANADA", false, QStringList{"Email or Print MSDS Sheets", "Dup Ticket as a New Ticket",
                                      "Dup DT Ticket as a New Credit Ticket", "Print Rig Info and Directions"} +
                              (mayUpdate ? updates : QStringList()),
         QStringList{"Update County Info"} + (mayUpdate ? QStringList() : updates)},
        {"USA", false, granted, refused},
        {"USA", true, {"Email or Print MSDS Sheets", "Print Rig Info and Directions"},
         QStringList{"Update County Info", "Dup Ticket as a New Ticket"} + updates},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Country) + (c.Archive ? " archive" : ""));
        Session->CurrentHouseCountry = c.Country;
        ArchiveReadOnly = c.Archive;
        TFOrderDesk* desk = OpenDesk("DT");
        ArchiveReadOnly = false;
        ASSERT_TRUE(desk);
        const QStringList shown = entries(desk);
        for (const QString& e : c.Present) EXPECT_TRUE(shown.contains(e)) << e.toStdString();
        for (const QString& e : c.Absent) EXPECT_FALSE(shown.contains(e)) << e.toStdString();
    }
    Session->CurrentHouseCountry = "CANADA";

    TFOrderDesk* desk = OpenDesk("DT");
    ASSERT_TRUE(desk);
    Lookup(desk->ELookUpReprint(), "#");
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1001, {}));
    const auto click = [desk](const QString& caption) {
        for (int i = 0; i < desk->ReprintPopupMenu->Count(); ++i) {
            TMenuItem* item = desk->ReprintPopupMenu->Items(i);
            if (item->Caption() == caption && item->OnClick) {
                item->OnClick(item);
                return true;
            }
        }
        return false;
    };
    const QString id = FieldText(desk->ThinOrders, "TICKET_ID");

    // The sheets of the selected ticket: a ticket without any says so, naming the ticket.
    for (const bool withSheets : {false, true}) {
        SCOPED_TRACE(withSheets ? "with sheets" : "without sheets");
        AsOwner(QString("UPDATE INVENTORY SET MSDS_UNIQUENUM = %1 WHERE PROD_UNIQUENUM IN (SELECT PROD_UNIQUENUM "
                                 "FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 1001)")
                             .arg(withSheets ? "(SELECT MIN(MSDS_UNIQUENUM) FROM MSDS)" : "NULL"));
        ASSERT_EQ(Scalar("SELECT HAS_MSDS_SHEETS FROM GETMSDSHEETS(1001)"), withSheets ? "T" : "F");
        bool windowShown = false;
        RegisterNamedWindow("TFMSDS_Print", [&](QWidget* owner) -> QWidget* {
            windowShown = true;
            auto* d = new QDialog(owner);
            QTimer::singleShot(0, d, &QDialog::accept);
            return d;
        });
        ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1001, {}));
        const int boxes = BoxTexts().size();
        ASSERT_TRUE(click("Email or Print MSDS Sheets"));
        EXPECT_EQ(windowShown, withSheets);
        EXPECT_EQ(BoxTexts().mid(boxes), withSheets ? QStringList{} : QStringList{"No MSDS Sheets available for Ticket: " + id});
    }

    REQUIRE_KIND(TRoadKind::Superuser, "the update entries need Sub Admin or Correct Posted Ticket Dates");
    // The input box and the calendar answered as a user would.
    QString inputPrompt, dateTitle;
    QTimer answers;
    answers.setInterval(5);
    QObject::connect(&answers, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* d = qobject_cast<TFInputDate*>(modal)) {
            dateTitle = d->TitleDate->text();
            d->MyMonthCalendar->setSelectedDate(QDate(2026, 11, 20));
            d->SpeedButton2Click();
        } else if (modal && modal->objectName() == QLatin1String("InputBox")) {
            auto* d = static_cast<QDialog*>(modal);
            inputPrompt = d->findChild<QLabel*>()->text();
            d->findChild<QLineEdit*>(QStringLiteral("InputBoxEdit"))->setText("PO-77 'RUSH'");
            d->accept();
        }
    });
    answers.start();
    Boxes->SetAnswer("Yes");
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1001, {}));
    ASSERT_TRUE(click("Update Posted Purchase Order"));
    EXPECT_TRUE(inputPrompt.contains(id)) << inputPrompt.toStdString();
    EXPECT_EQ(Scalar("SELECT PURCHASEORDER FROM TICKETS WHERE TICKET_UNIQUENUM = 1001"), "PO-77 'RUSH'");

    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1001, {}));
    ASSERT_TRUE(click("Update Posted Date"));
    EXPECT_EQ(Scalar("SELECT CAST(CAST(DATETIMECOMPLETED AS DATE) AS VARCHAR(10)) FROM TICKETS WHERE TICKET_UNIQUENUM = 1001"), "2026-11-20");

    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1001, {}));
    ASSERT_TRUE(click("Update Posted Delivery Date"));
    EXPECT_EQ(Scalar("SELECT CAST(ISSUEDATE AS VARCHAR(10)) FROM TICKETS WHERE TICKET_UNIQUENUM = 1001"), "2026-11-20");

    // The carrier entry: the picker's choice goes on the selected ticket.
    struct TPick : QDialog {
        std::function<void()> Pick;
        using QDialog::QDialog;
        int exec() override
        {
            if (Pick) Pick();
            return Accepted;
        }
    };
    AsOwner("UPDATE OR INSERT INTO CARRIER (CARRIER_UNIQUENUM, CARRIER_NAME) VALUES (402, 'NORTHERN HAULING LTD') "
            "MATCHING (CARRIER_UNIQUENUM)");
    RegisterNamedWindow("TFCarriers", [](QWidget* owner) -> QWidget* {
        auto* d = new TPick(owner);
        d->Pick = [] {
            QVN_Login().PickedCarrierName = "NORTHERN HAULING LTD";
            QVN_Login().PickedCarrierUniqueNum = 402;
        };
        return d;
    });
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1001, {}));
    ASSERT_TRUE(click("Update Posted Carrier"));
    EXPECT_EQ(Scalar("SELECT CARRIER_UNIQUENUM || ' ' || CARRIER_NAME FROM TICKETS WHERE TICKET_UNIQUENUM = 1001"),
              "402 NORTHERN HAULING LTD")
        << BoxTexts().join(" / ").toStdString();
    answers.stop();
    Boxes->SetAnswer(QString());
    EXPECT_TRUE(BoxTexts().filter("Update Purchase Order for " + id).size() == 1) << BoxTexts().join(" / ").toStdString();
    EXPECT_TRUE(BoxTexts().contains("Posted Carier for " + id + "\r\rNo Carrier Info Posted\r\rDo you want to update it?"))
        << BoxTexts().join(" / ").toStdString();
}

// The delivery ticket's heading, line and footer texts by the mud company's, warehouse's
// and ticket's settings: the Canutec telephone and fax lines, the shipping row, the tarp
// notice that a wholesaler's ERAP number replaces, the well-completed mark of a site sale,
// the completion time, a line's tank and oil/water ratio, and pallet counts.
TEST_F(OrderRoad, TheDeliveryTicketHeadingAndFooterFollowTheSettings)
{
    struct Case {
        const char* Name;
        QStringList Sql;
        bool Plant;
        QStringList Shown, Hidden;
        bool Pallets = false;
    };
    const QString northern = " WHERE MUD_UNIQUENUM = 10";
    const QString ticket = " WHERE TICKET_UNIQUENUM = 1001";
    const Case cases[] = {
        {"canutec", {"UPDATE MUDCOMPANIES SET FAX = '403-555-0199'" + northern}, false,
         {"Fax: 403-555-0199", "DATE SHIPPED Nov 03, 2026"},
         {"24 Hour Number", "Office Number", "TARPED", "Prepaid", "Release No"}},
        {"no canutec, no fax", {"UPDATE MUDCOMPANIES SET CANUTEC = 'F', FAX = NULL" + northern}, false,
         {"24 Hour Number: 403-555-0110"},
         {"Fax:"}},
        {"no canutec", {"UPDATE MUDCOMPANIES SET CANUTEC = 'F', FAX = '403-555-0199'" + northern}, false,
         {"24 Hour Number: 403-555-0110", "Fax: 403-555-0199"},
         {}},
        {"manufacture plant", {"UPDATE TICKETS SET MANUFACTURE_RELEASENO = 'R-77', MANUFACTURE_PREPAID = 'T'" + ticket}, true,
         {"ALL FLATBEDS MUST BE TARPED", "Release No : R-77", "Prepaid"}, {}},
        {"manufacture plant, ERAP number", {"UPDATE MUDCOMPANIES SET ERAP_NUMBER = 'ERAP 2-0051-117'" + northern}, true,
         {"ERAP 2-0051-117"},
         {"TARPED"}},
        {"site sale of a completed well, posted",
         {"UPDATE TICKETS SET SALES_TYPE = 'W', WELLCOMPLETED = 'T', DATETIMECOMPLETED = '2026-11-04 14:30:00'" + ticket},
         false,
         {"WELL COMPLETED", "Completed MST Nov 04, 2026 02:30 PM"},
         {"TANK ", "O/W", "QTY PAL"}},
        {"customer sale, a line from a tank",
         {"UPDATE TICKETS SET SALES_TYPE = 'C'" + ticket,
          "UPDATE TICKETITEMS SET TANK_UNIQUENUM = 2401, TANK_NAME = 'T1', INVERT_O = '3', INVERT_W = '2'" + ticket +
              " AND PROD_UNIQUENUM = 100"},
         false,
         {"TANK T1", "O/W 3/2"},
         {"WELL COMPLETED", "QTY PAL"}},
        {"pallet counts", {"UPDATE TICKETITEMS SET QTYPALLET = 2" + ticket}, false, {"QTY PAL 2"}, {}, true},
        {"a rental unit and a truck ticket",
         {"INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, MUD_UNIQUENUM, "
          "MUD_NAME, REF_TICKET_UNIQUENUM, TICKET_ID, ISSUEDATE) VALUES (88101, 'TT', 'T', 'T', 'F', 1, 10, 'NORTHERN MUD LTD', "
          "1001, 'TT004321', '2026-11-03')"},
         false,
         {"Rentals Included Serial No Description HOPPER 2 10422 MUD MIXING HOPPER", "TRUCK TICKET 004321"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const QString& sql : c.Sql) AsOwner(sql);
        Session->WarehouseOptionFlags.ManufacturePlant = c.Plant;
        Session->WarehouseOptionFlags.ShowFlatbedStrapped = c.Plant;
        Session->WarehouseOptionFlags.PrintQtyPallet = c.Pallets;
        TFOrderDesk* desk = OpenDesk("DT");
        ASSERT_TRUE(desk);
        Lookup(desk->ELookUpReprint(), "#");
        ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1001, {}));
        const QString pdf = Dir.filePath(QString("heading-%1.pdf").arg(QString(c.Name).replace(' ', '-').remove(',')));
        Dialog(pdf);
        PressPrint({&desk->ppDTVReport, &desk->ppDTReport});
        desk->DBGridReprintDblClick();
        QCoreApplication::processEvents();
        ASSERT_TRUE(QFile::exists(pdf)) << BoxTexts().join(" / ").toStdString();
        const QString text = PdfText(pdf).simplified();
        for (const QString& t : c.Shown) EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
        for (const QString& t : c.Hidden) EXPECT_FALSE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
    }
}

// The footer's statement block follows the warehouse: the US DOT statement prints only
// where the warehouse adds it and is not a Canutec warehouse; otherwise the emergency memo
// says "Drive Safely" or gives the two Canutec statements.
TEST_F(OrderRoad, TheFooterStatementFollowsTheWarehouse)
{
    struct Case {
        const char* Name;
        const char* Canutec;
        const char* Dot;
        QStringList Shown, Hidden;
    };
    const QString dot = "DOT CERTIFIED MATERIALS PROPERLY CLASSIFIED";
    const Case cases[] = {
        {"plain", "F", "F", {"Drive Safely"}, {dot, "CANUTEC LINE"}},
        {"us dot", "F", "T", {dot}, {"Drive Safely", "CANUTEC LINE"}},
        {"canutec before dot", "T", "T", {"CANUTEC LINE ONE", "CANUTEC LINE TWO"}, {dot, "Drive Safely"}},
    };
    // The texts read at login.
    UsaDotStatement1 = dot;
    CanutecStatement1 = "CANUTEC LINE ONE";
    CanutecStatement2 = "CANUTEC LINE TWO";
    AsOwner("UPDATE MUDCOMPANIES SET TEL_FOR_EMERGENCY = 'F' WHERE MUD_UNIQUENUM = 10");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        AsOwner(QString("UPDATE WAREHOUSES SET CANUTEC = '%1', ADD_USA_DOT_STATEMENT = '%2' WHERE HOUSE_UNIQUENUM = 1")
                             .arg(c.Canutec, c.Dot));
        // The warehouse as the menu chose it; the print reads the session's texts from it.
        ASSERT_TRUE(ThinOpen(&Dm->ThinWarehouses, {Session->UserUniqueNum, "%"}));
        ASSERT_TRUE(Dm->ThinWarehouses.Locate("HOUSE_UNIQUENUM", 1, {}));
        TFOrderDesk* desk = OpenDesk("DT");
        ASSERT_TRUE(desk);
        Lookup(desk->ELookUpReprint(), "#");
        ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1001, {}));
        const QString pdf = Dir.filePath(QString("statement-%1.pdf").arg(QString(c.Name).replace(' ', '-')));
        Dialog(pdf);
        PressPrint({&desk->ppDTVReport, &desk->ppDTReport});
        desk->DBGridReprintDblClick();
        QCoreApplication::processEvents();
        ASSERT_TRUE(QFile::exists(pdf)) << BoxTexts().join(" / ").toStdString();
        const QString text = PdfText(pdf).simplified();
        for (const QString& t : c.Shown) EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
        for (const QString& t : c.Hidden) EXPECT_FALSE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
    }
    UsaDotStatement1.clear();
    CanutecStatement1.clear();
    CanutecStatement2.clear();
}

// At a tank farm a bulk product's line takes the tank the user picks in the tanks dialog;
// the same product from the same tank again is refused, naming the tank.
TEST_F(OrderRoad, ABulkProductLineTakesItsTankAndTheSameTankTwiceIsRefused)
{
    AsOwner("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, "
                     "MUD_UNIQUENUM, MUD_NAME, CUST_UNIQUENUM, CUST_NAME, SALES_TYPE, TICKET_ID, ISSUEDATE) VALUES (88001, "
                     "'DP', 'F', 'F', 'F', 2, 12, 'ROCKY DRILLING FLUIDS', 22, 'KIT CREEK RESOURCES', 'C', 'ORDER 88001', "
                     "'2026-12-11')");
    WorkAt(2, "GRANDE PRAIRIE TANK FARM", 12);
    Session->WarehouseOptionFlags.TankFarm = true;
    Session->WarehouseOptionFlags.SortTicketProducts = true;
    auto tanks = std::make_unique<TFTanks>();
    FTanks = tanks.get();
    TFOrderDesk* desk = OpenDesk("DP");
    ASSERT_TRUE(desk);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 88001, {})) << BoxTexts().join(" / ").toStdString();
    desk->DBGridOrdersDblClick();
    desk->GoToTab(desk->Tab_Products);
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Products) << BoxTexts().join(" / ").toStdString();
    int asked = 0;
    QString tankQty;
    QTimer pick;
    pick.setInterval(5);
    QObject::connect(&pick, &QTimer::timeout, [&] {
        if (!tanks->isVisible()) return;
        ++asked;
        if (tanks->ThinTanks.Locate("TANK_UNIQUENUM", 2401, {})) {
            tanks->DBGridTanksDblClick();
            if (!tankQty.isEmpty()) tanks->Eqty->setText(tankQty);
            tanks->BTAcceptClick();
        }
        if (tanks->isVisible()) tanks->reject();
    });
    pick.start();
    AddLine(desk, "INVERT MUD", "ROCKY DRILLING FLUIDS", "5");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Scalar("SELECT TANK_UNIQUENUM || ' ' || TRIM(TANK_NAME) || ' ' || CAST(CREDITALLOCATED AS INTEGER) FROM "
                     "TICKETITEMS WHERE TICKET_UNIQUENUM = 88001"),
              "2401 T1 5")
        << BoxTexts().join(" / ").toStdString();
    AddLine(desk, "INVERT MUD", "ROCKY DRILLING FLUIDS", "3");
    pick.stop();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(BoxTexts().filter("Product: INVERT MUD Weight: 1.000000 Tank: T1 already present,\rModify the selected QTY.")
                    .size() == 1)
        << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 88001"), "1") << "no second line";

    // The line's Tank column opens the dialog again: the line takes the tank's quantity.
    TwwDBGrid* grid = desk->DBGridTicket;
    auto column = [grid](const char* field) {
        for (int c = 0; c < grid->GridModel()->columnCount(); ++c)
            if (TField* f = grid->GridModel()->FieldOf(c); f && f->FieldName.compare(field, Qt::CaseInsensitive) == 0) return c;
        return -1;
    };
    ASSERT_TRUE(Dm->ThinTicketItems.Locate("PROD_NAME", "INVERT MUD", {}));
    grid->setCurrentIndex(grid->GridModel()->index(0, column("TANK_NAME")));
    tankQty = "7";
    pick.start();
    desk->DBGridTicketDblClick(grid);
    pick.stop();
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(Scalar("SELECT TANK_UNIQUENUM || ' ' || CAST(CREDITALLOCATED AS INTEGER) || ' ' || CAST(CREDITQUANTITY AS "
                     "INTEGER) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 88001"),
              "2401 7 7");
    // The product column opens the lots and note panel; the lot memo its dialog.
    grid->setCurrentIndex(grid->GridModel()->index(0, column("PROD_NAME")));
    desk->DBGridTicketDblClick(grid);
    EXPECT_TRUE(desk->PLots->isVisible());
    QString shown;
    auto memo = WhenModal<TFDBMemo>([&shown](TFDBMemo& d) {
        shown = d.windowTitle();
        d.Memo->setPlainText("LOT 88");
        d.BtSaveClick();
    });
    desk->DBItemLots->OnClick(desk->DBItemLots);
    EXPECT_EQ(shown, "Product Batches / Lots for INVERT MUD");
    EXPECT_EQ(Scalar("SELECT LOTS FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 88001"), "LOT 88");
    FTanks = nullptr;
}

// Hiding the dangerous-goods declaration for a referenced ticket never hides it for the
// next ticket the same desk prints.
TEST_F(OrderRoad, TheDeclarationShowsAgainAfterATicketThatHidIt)
{
    TFOrderDesk* desk = OpenDesk("DP");
    ASSERT_TRUE(desk);
    AsOwner("UPDATE TICKETS SET REF_TICKET_ID = 'DT000001' WHERE TICKET_UNIQUENUM = 1001");
    auto* memo = desk->ppDTReport.Find<qvn::report::TppMemo>("ppMemoTDG_DT");
    ASSERT_TRUE(memo);
    struct Case {
        int Ticket;
        bool Shown;
    };
    for (const Case c : {Case{1001, false}, Case{1004, true}, Case{1001, false}, Case{1002, true}}) {
        ASSERT_TRUE(ThinOpen(&desk->ThinTicketHeader, {c.Ticket}));
        desk->ppDTReportStartFirstPass(desk->ppDTReport, false);
        EXPECT_EQ(memo->Visible, c.Shown) << c.Ticket;
        EXPECT_EQ(desk->TdgDeclaration.contains("I hereby declare"), c.Shown) << c.Ticket;
    }
}


// "Print Rig Info and Directions" on a posted ticket prints the open job of the ticket's
// ship-to site through the menu's open-jobs report: its LSD and directions on the page.
// A ticket whose site is completed has no open job and says so.
TEST_F(OrderRoad, RigInfoAndDirectionsPrintTheTicketsOpenJob)
{
    const QString site = Scalar("SELECT SHIPTOSITE_UNIQUENUM FROM TICKETS WHERE TICKET_UNIQUENUM = 1001");
    ASSERT_GT(site.toInt(), 0);
    const QString lsd = Scalar("SELECT TRIM(LSD) FROM SITES WHERE SITE_UNIQUENUM = " + site);
    ASSERT_FALSE(lsd.isEmpty());
    AsOwner("UPDATE SITES SET DIRECTIONS = 'NORTH 12 KM THEN WEST AT THE O''BRIEN GATE' WHERE SITE_UNIQUENUM = " +
                     site);
    TFWarehousesMenu menu;  // its open-jobs list and layout print the job
    int previews = 0;
    QTimer press;
    press.setInterval(10);
    QObject::connect(&press, &QTimer::timeout, [&previews] {
        QWidget* w = QApplication::activeModalWidget();
        TppPreview* p = w ? w->findChild<TppPreview*>() : nullptr;
        if (!p || p->Viewer()->Busy() || p->Viewer()->PageCount() < 1 || !p->FBtnPrint->isEnabled()) return;
        ++previews;
        p->FBtnPrint->Click();
        if (p->Form()->isVisible()) p->Form()->close();
    });
    press.start();
    TFOrderDesk* desk = OpenDesk("DT");
    ASSERT_TRUE(desk);
    Lookup(desk->ELookUpReprint(), "#");
    const auto click = [desk](const QString& caption) {
        for (int i = 0; i < desk->ReprintPopupMenu->Count(); ++i) {
            TMenuItem* item = desk->ReprintPopupMenu->Items(i);
            if (item->Caption() == caption && item->OnClick) {
                item->OnClick(item);
                return true;
            }
        }
        return false;
    };
    struct Case {
        const char* Completed;
        bool Printed;
    };
    for (const Case c : {Case{"F", true}, Case{"T", false}}) {
        SCOPED_TRACE(std::string("well completed ") + c.Completed);
        AsOwner(QString("UPDATE SITES SET WELLCOMPLETED = '%1' WHERE SITE_UNIQUENUM = %2").arg(c.Completed, site));
        const QString pdf = Dir.filePath(QString("rig-%1.pdf").arg(c.Completed));
        Dialog(pdf);
        previews = 0;
        const int boxes = BoxTexts().size();
        ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1001, {}));
        ASSERT_TRUE(click("Print Rig Info and Directions"));
        QCoreApplication::processEvents();
        EXPECT_EQ(previews, c.Printed ? 1 : 0);
        EXPECT_EQ(BoxTexts().mid(boxes), c.Printed ? QStringList{} : QStringList{"Nothing to Print"});
        if (!c.Printed) continue;
        ASSERT_TRUE(QFile::exists(pdf)) << BoxTexts().join(" / ").toStdString();
        const QString text = PdfText(pdf).simplified();
        EXPECT_TRUE(text.contains(lsd)) << text.toStdString();
        EXPECT_TRUE(text.contains("NORTH 12 KM THEN WEST AT THE O'BRIEN GATE")) << text.toStdString();
    }
    press.stop();
}

}  // namespace

namespace {

// "Update Posted Carrier" and "Update County Info" on a posted ticket of the reprint tab,
// through the real carrier and county pickers: a pick is stored on the ticket after the
// question; a picker closed without a pick stores nothing.
TEST_F(OrderRoad, PostedCarrierAndCountyAreUpdatedThroughTheirPickers)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\"Update Posted Carrier\" and \"Update County Info\" are a Sub Admin's");
    RegisterMasterDataLayer();
    Session->CurrentHouseCountry = "USA";
    struct Case {
        const char* Entry;
        const char* PickerClass;
        const char* Column;   // of the picker's list
        const char* Pick;     // empty: closed without a pick
        const char* Stored;   // the ticket's columns afterwards
    };
    const Case cases[] = {
        {"Update Posted Carrier", "TFCarriers", "CARRIER_NAME", "", "CARRIER_NAME"},
        {"Update Posted Carrier", "TFCarriers", "CARRIER_NAME", "PEACE COUNTRY TRUCKING", "CARRIER_NAME"},
        {"Update County Info", "TFCounties", "COUNTY_NAME", "", "COUNTY_NAME"},
        {"Update County Info", "TFCounties", "COUNTY_NAME", "MCKENZIE", "COUNTY_NAME"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Entry) + " pick '" + c.Pick + "'");
        TFOrderDesk* desk = OpenDesk("DT");
        ASSERT_TRUE(desk);
        Lookup(desk->ELookUpReprint(), "#");
        ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1001, {}));
        const QString before = Scalar(QString("SELECT COALESCE(%1, '-') FROM TICKETS WHERE TICKET_UNIQUENUM = 1001").arg(c.Stored));
        bool shown = false;
        QTimer pick;
        pick.setInterval(5);
        QObject::connect(&pick, &QTimer::timeout, [&] {
            auto* p = qobject_cast<TFPickerBase*>(QApplication::activeModalWidget());
            if (!p || !p->isVisible() || p->metaObject()->className() != QByteArray(c.PickerClass)) return;
            pick.stop();
            shown = true;
            TDataSet* list = p->DSPick.DataSet();
            if (*c.Pick && list && list->Locate(c.Column, c.Pick, {})) p->DBGridDblClick();
            else p->close();
        });
        pick.start();
        Boxes->SetAnswer("Yes");
        bool found = false;
        for (int i = 0; i < desk->ReprintPopupMenu->Count(); ++i) {
            TMenuItem* item = desk->ReprintPopupMenu->Items(i);
            if (item->Caption() == c.Entry && item->OnClick) {
                found = true;
                item->OnClick(item);
                break;
            }
        }
        pick.stop();
        Boxes->SetAnswer(QString());
        ASSERT_TRUE(found);
        EXPECT_TRUE(shown) << BoxTexts().join(" / ").toStdString();
        const QString after = Scalar(QString("SELECT COALESCE(%1, '-') FROM TICKETS WHERE TICKET_UNIQUENUM = 1001").arg(c.Stored));
        // A county is stored with its state ("MCKENZIE, ND").
        if (*c.Pick) EXPECT_TRUE(after.startsWith(c.Pick) && after != before) << after.toStdString();
        else EXPECT_EQ(after, before);
    }
    Session->CurrentHouseCountry = "CANADA";
}

}  // namespace
