// The credit desk against a real thinserver: a well-site credit typed from the warehouse
// menu, its lines imported from the site and taken from the inventory, the credit list
// and the credit ticket printed from the preview (Print pressed twice), the stock read
// back after each stage, the reprint, the weights, the pickers' cancels and the blank
// dangerous-goods credit ticket.

#include "DeskFixture.h"

#include "../mailpdf/SmtpSink.h"

#include "app/FDBMemo.h"
#include "app/PostingRoutine.h"
#include "desks/delivery/CreditDesk.h"
#include "masterdata/EmailAddr.h"
#include "masterdata/MudCompanies.h"
#include "masterdata/Rentals.h"
#include "masterdata/Registration.h"
#include "masterdata/ShowTrans.h"
#include "masterdata/Sites.h"
#include "app/SideWindows.h"
#include "masterdata/Tanks.h"
#include "masterdata/TicketDialogs.h"
#include "menu/Registration.h"
#include "menu/WarehousesMenu.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTreeWidget>
#include <array>
#include <map>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using TStock = std::array<double, 3>;  // on hand, on return, returned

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

struct TDeskEnd {
    QDialog& Desk;
    ~TDeskEnd()
    {
        if (Desk.isVisible()) Desk.close();
        if (Desk.isVisible()) Desk.done(QDialog::Rejected);
    }
};

class CreditRoad : public DeskTest {
protected:
    void LogOff() override
    {
        Previews.reset();
        Credit.reset();
        DeskTest::LogOff();
    }
    TFCreditDesk* OpenCredit(const QString& code)
    {
        Credit.reset();
        Session->DeskModeCode = code;
        TFBase* made = CreateDesk(code, nullptr);
        Credit.reset(dynamic_cast<TFCreditDesk*>(made));
        if (!Credit) {
            delete made;
            return nullptr;
        }
        Credit->show();
        QCoreApplication::processEvents();
        return Credit.get();
    }
    std::map<int, TStock> StockOfLines(int ticket)
    {
        std::map<int, TStock> out;
        for (const QString& r :
             Rows(QString("SELECT I.PROD_UNIQUENUM, CAST(I.QTY_ONHAND AS NUMERIC(18,4)), CAST(COALESCE(I.QTY_ONRETURN, 0) AS "
                          "NUMERIC(18,4)), CAST(COALESCE(I.QTY_RETURNED, 0) AS NUMERIC(18,4)) FROM INVENTORY I WHERE "
                          "I.PROD_UNIQUENUM IN (SELECT PROD_UNIQUENUM FROM TICKETITEMS WHERE TICKET_UNIQUENUM = %1)")
                      .arg(ticket))) {
            const QStringList c = r.split('|');
            out[c[0].toInt()] = {c[1].toDouble(), c[2].toDouble(), c[3].toDouble()};
        }
        return out;
    }
    /// The stock once the credit's lines were listed (announced on return) or posted
    /// (returned into stock, the announcement taken back) from `was`.
    std::map<int, TStock> Moved(std::map<int, TStock> was, int ticket, bool posted)
    {
        for (const QString& r : Rows(QString("SELECT PROD_UNIQUENUM, CAST(SUM(DEBITALLOCATED) AS NUMERIC(18,4)), "
                                             "CAST(SUM(DEBITQUANTITY) AS NUMERIC(18,4)) FROM TICKETITEMS WHERE "
                                             "TICKET_UNIQUENUM = %1 GROUP BY PROD_UNIQUENUM")
                                         .arg(ticket))) {
            const QStringList c = r.split('|');
            TStock& s = was[c[0].toInt()];
            if (posted) {
                s[0] += c[2].toDouble();
                s[1] -= c[1].toDouble();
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
    QString TicketRow(int ticket)
    {
        return Scalar(QString("SELECT TICKET_TYPE || ' ' || COALESCE(POSTED, 'F') || ' ' || COALESCE(TICKET_ID, '') || ' ' || "
                              "COALESCE(TICKET_NO, 0) || ' ' || COALESCE(JOBNO, 0) FROM TICKETS WHERE TICKET_UNIQUENUM = %1")
                          .arg(ticket));
    }
    int Count(const QString& where) { return Scalar("SELECT COUNT(*) FROM TICKETS WHERE " + where).toInt(); }
    static void Shot(QWidget* w, const QString& name)
    {
        const QString dir = qEnvironmentVariable("QVN_SHOT_DIR");
        if (dir.isEmpty() || !w) return;
        QDir().mkpath(dir);
        QCoreApplication::processEvents();
        w->grab().save(dir + "/credit-" + name + ".png");
    }
    static QString PdfText(const QString& path)
    {
        const QString dir = qEnvironmentVariable("QVN_SHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            QFile::remove(dir + "/credit-" + QFileInfo(path).fileName());
            QFile::copy(path, dir + "/credit-" + QFileInfo(path).fileName());
        }
        return qvn::pdf::PdfPageTexts(path).join("\n");
    }
    void PressPrint(qvn::report::TppReport& report, int presses = 1)
    {
        Previews = std::make_unique<QTimer>();
        QTimer* t = Previews.get();
        t->setInterval(10);
        QObject::connect(t, &QTimer::timeout, [t, &report, presses] {
            TppPreview* p = TppPreview::ForReport(&report);
            if (!p || p->Viewer()->Busy() || p->Viewer()->PageCount() < 1) return;
            t->stop();
            Shot(p->Form(), "preview-" + report.Name);
            QPointer<TppPreview> alive(p);
            QPointer<QWidget> form(p->Form());
            for (int i = 0; i < presses && alive; ++i) alive->FBtnPrint->Click();
            if (form && form->isVisible()) form->close();
        });
        t->start();
    }
    /// Closes the next preview of the report unprinted (a print that should not have come
    /// this far never waits for a user).
    void ClosePreview(qvn::report::TppReport& report)
    {
        Previews = std::make_unique<QTimer>();
        QTimer* t = Previews.get();
        t->setInterval(10);
        QObject::connect(t, &QTimer::timeout, [t, &report] {
            TppPreview* p = TppPreview::ForReport(&report);
            if (!p || p->Viewer()->Busy() || p->Viewer()->PageCount() < 1) return;
            t->stop();
            p->Form()->close();
        });
        t->start();
    }
    void Lookup(TLookupEdit* edit, const QString& text)
    {
        Session->LookupRequested = true;
        edit->SetLookupText(text);
    }
    /// A returned line as the user adds it: lookup, double click, quantity, Enter.
    void AddLine(TFCreditDesk* desk, const QString& product, const QString& qty)
    {
        Lookup(desk->ELookUpInventory, product);
        TDataSet* list = desk->DSThinInventory.DataSet();
        ASSERT_TRUE(list && list->Locate("PROD_NAME", product, {})) << product.toStdString();
        desk->DBGridInventoryDblClick();
        desk->Eqty->setText(qty);
        desk->EqtyKeyPress();
    }
    /// Opens a credit order of the list for editing (first opening: NORTHERN MUD LTD, sales
    /// type by index).
    void FirstOpen(TFCreditDesk* desk, int salesType)
    {
        auto mud = WhenModal<TFMudCompanies>([](TFMudCompanies& p) {
            if (DM->ThinMudCompanies.Locate("MUD_NAME", "NORTHERN MUD LTD", {})) p.DBGridDblClick();
            else p.close();
        });
        auto sales = WhenModal<TFSalesType>([salesType](TFSalesType& d) {
            d.CheckListBoxClickCheck(salesType);
            d.BtAcceptClick();
        });
        desk->DBGridOrdersDblClick();
    }
    std::unique_ptr<TFCreditDesk> Credit;
    std::unique_ptr<QTimer> Previews;
};

std::unique_ptr<QTimer> PickSite(int site)
{
    return WhenModal<TFSites>([site](TFSites& p) {
        TDataSet* list = p.DSPick.DataSet();
        if (list && list->Locate("SITE_UNIQUENUM", site, {})) p.DBGridWellsitesDblClick();
        else p.close();
    });
}

}  // namespace

// The road as a clerk walks it, from the menu's credit Orders button to the posted credit
// ticket, with the stock read back after each stage: moved once, numbered once.
TEST_F(CreditRoad, FromTheMenuAWellSiteCreditBecomesAPostedCreditTicketMovingStockOnce)
{
    RegisterMasterDataLayer();
    RegisterMenuLayer();
    RegisterDeskLayer();
    auto menu = std::make_unique<TFWarehousesMenu>();
    menu->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(Dm->ThinWarehouses.Locate("HOUSE_UNIQUENUM", 1, {}));
    menu->GridWarehousesRowChanged();
    menu->GridWarehousesDblClick();
    QCoreApplication::processEvents();
    UpdateSessionVars();

    bool walked = false;
    int ticket = 0;
    int job = 0;
    auto road = WhenModal<TFCreditDesk>([&](TFCreditDesk& desk) {
        TDeskEnd end{desk};
        walked = true;
        EXPECT_TRUE(desk.windowTitle().startsWith("Credit Desk"));
        EXPECT_EQ(desk.PageControl->ActivePage(), desk.Tab_Orders);
        EXPECT_EQ(desk.Tab_Orders->Caption(), "Credits");
        Shot(&desk, "credits");
        desk.BtInsertClick();
        desk.ThinOrders.FieldByName("TICKET_ID")->SetAsString("ret o'neil|1");
        desk.BtPostClick();
        ASSERT_TRUE(desk.ThinOrders.Locate("TICKET_ID", "ret o'neil-1", {})) << BoxTexts().join(" / ").toStdString();
        ticket = FieldInt(desk.ThinOrders, "TICKET_UNIQUENUM");
        ASSERT_GT(ticket, 0);
        EXPECT_TRUE(TicketRow(ticket).startsWith("CP F ")) << TicketRow(ticket).toStdString();

        FirstOpen(&desk, 0);
        ASSERT_EQ(desk.PageControl->ActivePage(), desk.Tab_Ticket) << BoxTexts().join(" / ").toStdString();
        EXPECT_EQ(Scalar(QString("SELECT MUD_UNIQUENUM || ' ' || SALES_TYPE FROM TICKETS WHERE TICKET_UNIQUENUM = %1")
                             .arg(ticket)),
                  "10 W");
        // Import without a credit-to site: the site list is empty.
        desk.GoToTab(desk.Tab_Products);
        desk.BTImportSiteProdsClick();
        EXPECT_TRUE(BoxTexts().contains("No products present at select Site")) << BoxTexts().join(" / ").toStdString();
        desk.GoToTab(desk.Tab_Ticket);

        auto site = PickSite(201);
        desk.BtSoldToLsdClick();
        EXPECT_NE(desk.BtSoldToLsd->Caption(), "LSD #");
        desk.BtPostClick();
        EXPECT_EQ(Scalar(QString("SELECT SOLDTOSITE_UNIQUENUM || ' ' || SHIPTOSITE_UNIQUENUM || ' ' || CUST_UNIQUENUM FROM "
                                 "TICKETS WHERE TICKET_UNIQUENUM = %1").arg(ticket)),
                  "201 201 20")
            << "the credited customer is the site's customer";
        {
            // The comments, written in the memo dialog, print on the posted credit ticket.
            auto memo = WhenModal<TFDBMemo>([](TFDBMemo& d) {
                d.Memo->setPlainText("RETURNED FROM NABORS 22");
                d.BtSaveClick();
            });
            desk.DBComments->OnClick(desk.DBComments);
            desk.BtPostClick();
        }
        Shot(&desk, "edit-ticket");

        // Lines: every product the site received, then one from the inventory, then the
        // zero lines cleared.
        desk.GoToTab(desk.Tab_Products);
        desk.BtSiteClick();
        EXPECT_TRUE(desk.SiteMode());
        ASSERT_FALSE(Dm->ThinSiteProducts.IsEmpty()) << "site 201 received products";
        const int siteProducts = Dm->ThinSiteProducts.RecordCount();
        desk.BTImportSiteProdsClick();
        EXPECT_EQ(Scalar(QString("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = %1").arg(ticket)).toInt(),
                  siteProducts);
        // The user types a returned quantity on the first imported line.
        Dm->ThinTicketItems.First();
        Dm->ThinTicketItems.Edit();
        Dm->ThinTicketItems.FieldByName("DEBITALLOCATED")->SetAsFloat(5);
        Dm->ThinTicketItems.Post();
        desk.GetTotalWeight();
        desk.BtSiteClick();  // back to the warehouse inventory
        EXPECT_FALSE(desk.SiteMode());
        AddLine(&desk, "LIME", "3");
        desk.BTClearZeroProdsClick();
        desk.BtPostClick();
        Shot(&desk, "edit-products");
        EXPECT_EQ(Scalar(QString("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = %1 AND DEBITALLOCATED = 0")
                             .arg(ticket)),
                  "0");
        EXPECT_EQ(Scalar(QString("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = %1").arg(ticket)), "2");
        EXPECT_EQ(Scalar(QString("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = %1 AND DEBITQUANTITY = "
                                 "DEBITALLOCATED").arg(ticket)),
                  "2")
            << "on a credit order the returned quantity follows the announced one";

        // The credit list, Print pressed twice: one job number, one "C/L" id.
        const std::map<int, TStock> before = StockOfLines(ticket);
        job = Scalar("SELECT COALESCE(JOBNO, 0) FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 1").toInt();
        const int lists = Count("TICKET_ID LIKE 'C/L%'");
        const int trucks = Scalar(QString("SELECT COUNT(*) FROM TICKETS WHERE TICKET_TYPE = 'TP' AND REF_TICKET_UNIQUENUM = %1")
                                      .arg(ticket)).toInt();
        desk.GoToTab(desk.Tab_Ticket);
        const QString listPdf = Dir.filePath("creditlist.pdf");
        Dialog(listPdf);
        PressPrint(desk.ppPLReport, 2);
        desk.BtPrintClick();
        QCoreApplication::processEvents();
        const QString listId = "C/L" + QString::asprintf("%6.6d", job + 1);
        EXPECT_EQ(TicketRow(ticket), QString("CL P %1 0 %2").arg(listId).arg(job + 1)) << BoxTexts().join(" / ").toStdString();
        EXPECT_EQ(Count("TICKET_ID LIKE 'C/L%'"), lists + 1);
        ExpectStock(StockOfLines(ticket), Moved(before, ticket, false), "listed");
        EXPECT_LE(Scalar(QString("SELECT COUNT(*) FROM TICKETS WHERE TICKET_TYPE = 'TP' AND REF_TICKET_UNIQUENUM = %1")
                             .arg(ticket)).toInt(),
                  trucks + 1)
            << "at most one prepared truck ticket";
        const QString written = Session->LastReportFileName;
        ASSERT_TRUE(QFile::exists(written)) << written.toStdString();
        const QString list = PdfText(written);
        EXPECT_TRUE(list.contains("CREDIT LIST")) << list.toStdString();
        EXPECT_TRUE(list.contains(QString::asprintf("%6.6d", job + 1))) << list.toStdString();
        EXPECT_TRUE(list.contains("Wellsite Credit")) << list.toStdString();
        EXPECT_TRUE(list.contains("CALGARY, AB")) << "the heading company's province: " << list.toStdString();
        EXPECT_TRUE(list.contains("QUANTITY RETURNED")) << list.toStdString();
        desk.close();
    });
    menu->BtCTPL->Click();
    ASSERT_TRUE(walked) << "the Orders button opened no credit desk: " << BoxTexts().join(" / ").toStdString();
    ASSERT_GT(ticket, 0);

    // The listed credit from the menu's Ticket button: C/T Check with a returned quantity
    // below the announced one, the credit ticket printed twice from the preview.
    walked = false;
    road = WhenModal<TFCreditDesk>([&](TFCreditDesk& desk) {
        TDeskEnd end{desk};
        walked = true;
        EXPECT_EQ(desk.PageControl->ActivePage(), desk.Tab_DT);
        Shot(&desk, "credit-tickets");
        ASSERT_TRUE(desk.ThinOrders.Locate("TICKET_UNIQUENUM", ticket, {}));
        desk.DBGridOrdersDblClick();
        ASSERT_EQ(desk.PageControl->ActivePage(), desk.Tab_DTCheck) << BoxTexts().join(" / ").toStdString();
        TThinClientDataSet& items = Dm->ThinTicketItems;
        ASSERT_TRUE(items.Locate("DEBITALLOCATED", 5, {}));
        items.Edit();
        items.FieldByName("DEBITQUANTITY")->SetAsFloat(4);
        items.Post();
        // A negative count is no count: 0 at the next recount, the announcement stays.
        ASSERT_TRUE(items.Locate("DEBITALLOCATED", 3, {}));
        items.Edit();
        items.FieldByName("DEBITQUANTITY")->SetAsFloat(-2);
        items.Post();
        desk.GetTotalWeight();
        EXPECT_EQ(Scalar(QString("SELECT CAST(DEBITALLOCATED AS INTEGER) || ' ' || CAST(DEBITQUANTITY AS INTEGER) FROM "
                                 "TICKETITEMS WHERE TICKET_UNIQUENUM = %1 AND DEBITALLOCATED = 3").arg(ticket)),
                  "3 0");
        ASSERT_TRUE(items.Locate("DEBITALLOCATED", 3, {}));
        items.Edit();
        items.FieldByName("DEBITQUANTITY")->SetAsFloat(3);
        items.Post();
        desk.GetTotalWeight();
        Shot(&desk, "ct-check");

        const std::map<int, TStock> listed = StockOfLines(ticket);
        const int numbered = Count("TICKET_TYPE = 'CT' AND TICKET_NO > 0");
        const int questions = desk.WellQuestionsAsked;
        const QString ctPdf = Dir.filePath("credit-ticket.pdf");
        Dialog(ctPdf);
        PressPrint(desk.ppCTReport, 2);
        desk.BtPrintClick();
        QCoreApplication::processEvents();
        const QStringList row = TicketRow(ticket).split(' ');
        ASSERT_EQ(row.size(), 5) << TicketRow(ticket).toStdString();
        EXPECT_EQ(row[0] + row[1], "CTT") << BoxTexts().join(" / ").toStdString();
        EXPECT_GT(row[3].toInt(), 0);
        EXPECT_EQ(row[4].toInt(), job + 1) << "the job number stays";
        EXPECT_EQ(Count("TICKET_TYPE = 'CT' AND TICKET_NO > 0"), numbered + 1) << "one number taken";
        EXPECT_EQ(desk.WellQuestionsAsked, questions + 1) << "the well question, once";
        ExpectStock(StockOfLines(ticket), Moved(listed, ticket, true), "posted");
        ASSERT_TRUE(QFile::exists(ctPdf)) << BoxTexts().join(" / ").toStdString();
        const QString ct = PdfText(ctPdf);
        EXPECT_TRUE(ct.contains("CREDIT TICKET")) << ct.toStdString();
        EXPECT_TRUE(ct.contains(FormatTicketIdLabel(row[2]))) << ct.toStdString();
        EXPECT_TRUE(ct.contains("RETURNED FROM NABORS 22")) << ct.toStdString();

        // The reprint posts nothing and asks nothing.
        const QString posted = TicketRow(ticket);
        const std::map<int, TStock> after = StockOfLines(ticket);
        desk.GoToTab(desk.Tab_Reprint);
        Shot(&desk, "reprint");
        EXPECT_EQ(desk.BtPrint->Caption(), "Re-Print C/T");
        ASSERT_TRUE(desk.ThinOrders.Locate("TICKET_UNIQUENUM", ticket, {}));
        EXPECT_TRUE(desk.BtShowLSDInfo()->isVisible()) << "the credit came from a site";
        const QString reprintPdf = Dir.filePath("credit-reprint.pdf");
        Dialog(reprintPdf);
        PressPrint(desk.ppCTReport);
        desk.DBGridReprintDblClick();
        QCoreApplication::processEvents();
        EXPECT_EQ(TicketRow(ticket), posted);
        ExpectStock(StockOfLines(ticket), after, "reprinted");
        EXPECT_EQ(desk.WellQuestionsAsked, questions + 1) << "never asked from the reprint tab";
        EXPECT_TRUE(QFile::exists(reprintPdf));
        desk.close();
    });
    menu->BtCTDT->Click();
    EXPECT_TRUE(walked) << "the Ticket button opened no credit desk: " << BoxTexts().join(" / ").toStdString();

    // The group's buttons open the desk on their own stage, none "not yet available".
    struct StageButton {
        TColorSpeedButton* Button;
        const char* Tab;
    };
    for (const StageButton b : {StageButton{menu->BtCTPL, "Tab_Orders"}, StageButton{menu->BtCTDT, "Tab_DT"},
                                StageButton{menu->BtCTREP, "Tab_Reprint"}}) {
        QString tab;
        auto close = WhenModal<TFCreditDesk>([&tab](TFCreditDesk& desk) {
            tab = desk.PageControl->ActivePage()->objectName();
            desk.close();
        });
        b.Button->Click();
        EXPECT_EQ(tab, b.Tab) << b.Button->objectName().toStdString();
    }
    EXPECT_FALSE(BoxTexts().join("\n").contains("not yet available")) << BoxTexts().join(" / ").toStdString();
    menu.reset();
}

// Reverting a credit list keeps its "C/L" identification; printing it again takes no new
// job number.
TEST_F(CreditRoad, ARevertedCreditListKeepsItsIdAndTakesNoNewJobNumber)
{
    TFCreditDesk* desk = OpenCredit("CP");
    ASSERT_TRUE(desk);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1007, {}));
    desk->DBGridOrdersDblClick();
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Ticket) << BoxTexts().join(" / ").toStdString();
    desk->GoToTab(desk->Tab_Products);
    AddLine(desk, "BARITE", "2");
    desk->GoToTab(desk->Tab_Ticket);
    Dialog(Dir.filePath("l1.pdf"));
    PressPrint(desk->ppPLReport);
    desk->BtPrintClick();
    QCoreApplication::processEvents();
    const QString listed = TicketRow(1007);
    ASSERT_TRUE(listed.startsWith("CL P C/L")) << listed.toStdString() << BoxTexts().join(" / ").toStdString();
    const int job = Scalar("SELECT JOBNO FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 1").toInt();

    desk = OpenCredit("CL");
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1007, {}));
    Boxes->SetAnswer("Yes");
    desk->BtRevertClick();
    Boxes->SetAnswer(QString());
    EXPECT_TRUE(BoxTexts().join("\n").contains("Revert " + listed.section(' ', 2, 2) + " to a Credit Order?"));
    EXPECT_EQ(TicketRow(1007), "CP" + listed.mid(2)) << "only the type changes";

    desk = OpenCredit("CP");
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1007, {}));
    desk->DBGridOrdersDblClick();
    Dialog(Dir.filePath("l2.pdf"));
    PressPrint(desk->ppPLReport);
    desk->BtPrintClick();
    QCoreApplication::processEvents();
    EXPECT_EQ(TicketRow(1007), listed);
    EXPECT_EQ(Scalar("SELECT JOBNO FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 1").toInt(), job);
    ExpectStockSumsAsTheLines("listed, reverted and listed again");
}

// The checks before a credit prints, each with its text, and nothing stored.
TEST_F(CreditRoad, EveryMissingPartStopsThePrintWithItsMessage)
{
    struct Case {
        const char* Set;
        const char* Text;
    };
    const Case cases[] = {
        {"SALES_TYPE = 'W', SOLDTOSITE_UNIQUENUM = NULL, SHIPTOSITE_UNIQUENUM = 202, CUST_UNIQUENUM = 21",
         "Credit To Site Missing"},
        {"SALES_TYPE = 'M', SHIPTOSITE_UNIQUENUM = NULL, SOLDTOSITE_UNIQUENUM = NULL, CUST_UNIQUENUM = 21",
         "Ship from LSD Missing"},
        {"SALES_TYPE = 'C', SOLDTOSITE_UNIQUENUM = NULL, SHIPTOSITE_UNIQUENUM = NULL, CUST_UNIQUENUM = NULL",
         "Credit to Customer Missing"},
        {"SALES_TYPE = 'M', SHIPTOSITE_UNIQUENUM = 202, SOLDTOSITE_UNIQUENUM = 202, CUST_UNIQUENUM = NULL",
         "Credit to Mud Company Missing"},
    };
    // a second line beside the credit's own, so every check runs past the lines
    AsOwner("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, MUD_UNIQUENUM, "
                     "PROD_UNIQUENUM, PRODBUY_UNIQUENUM, PROD_NAME, UNITWEIGHT, DEBITALLOCATED, DEBITQUANTITY) SELECT "
                     "1007, 2, 1, MUD_UNIQUENUM, PROD_UNIQUENUM, PROD_UNIQUENUM, PROD_NAME, UNITWEIGHT, 1, 1 FROM "
                     "INVENTORY WHERE HOUSE_UNIQUENUM = 1 AND MUD_UNIQUENUM = 10 ROWS 1");
    ASSERT_EQ(Scalar("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 1007"), "2");
    for (const Case& c : cases) {
        AsOwner(QString("UPDATE TICKETS SET %1 WHERE TICKET_UNIQUENUM = 1007").arg(c.Set));
        ASSERT_FALSE(SQLErrorRaised) << c.Set;
        TFCreditDesk* desk = OpenCredit("CP");
        ASSERT_TRUE(desk);
        ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1007, {}));
        desk->DBGridOrdersDblClick();
        const qsizetype seen = BoxTexts().size();
        ClosePreview(desk->ppPLReport);
        desk->BtPrintClick();
        EXPECT_TRUE(BoxTexts().mid(seen).contains(c.Text)) << c.Text << ": " << BoxTexts().join(" / ").toStdString();
        EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_Ticket) << c.Text;
        EXPECT_TRUE(TicketRow(1007).startsWith("CP F ")) << c.Text;
    }
}

// A cancelled ship-from or original-site pick writes nothing, and a ship-from pick keeps
// the credited mud company the credit has, whatever an earlier pick left in the session.
TEST_F(CreditRoad, CancelledPicksWriteNothingAndShipFromKeepsTheCreditedCompany)
{
    RegisterMasterDataLayer();
    AsOwner("UPDATE TICKETS SET SALES_TYPE = 'M', CUST_UNIQUENUM = 11, CUST_NAME = 'PRAIRIE FLUIDS INC', "
                     "SHIPTOSITE_UNIQUENUM = NULL, SOLDTOSITE_UNIQUENUM = NULL WHERE TICKET_UNIQUENUM = 1007");
    AsOwner("UPDATE SITES SET ORIGSITE_UNIQUENUM = 203 WHERE SITE_UNIQUENUM = 202");
    TFCreditDesk* desk = OpenCredit("CP");
    ASSERT_TRUE(desk);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1007, {}));
    desk->DBGridOrdersDblClick();
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Ticket);
    const QString before = Scalar("SELECT COALESCE(SHIPTOSITE_UNIQUENUM, 0) || ' ' || CUST_UNIQUENUM FROM TICKETS WHERE "
                                  "TICKET_UNIQUENUM = 1007");
    // Another ticket's customer pick is still in the session.
    Session->PickedCustomerUniqueNum = 20;
    Session->PickedCustomerName = "BOREAL OIL CORP";
    {
        auto cancel = WhenModal<TFSites>([](TFSites& p) { p.close(); });
        desk->BtShipToLsdClick();
    }
    EXPECT_EQ(Scalar("SELECT COALESCE(SHIPTOSITE_UNIQUENUM, 0) || ' ' || CUST_UNIQUENUM FROM TICKETS WHERE "
                     "TICKET_UNIQUENUM = 1007"),
              before);
    {
        auto site = PickSite(202);
        desk->BtShipToLsdClick();
    }
    desk->BtPostClick();
    EXPECT_EQ(Scalar("SELECT SHIPTOSITE_UNIQUENUM || ' ' || SOLDTOSITE_UNIQUENUM || ' ' || CUST_UNIQUENUM || ' ' || "
                     "CUST_NAME FROM TICKETS WHERE TICKET_UNIQUENUM = 1007"),
              "202 202 11 PRAIRIE FLUIDS INC");

    // A well-site credit: the original-site pick cancelled keeps the site's link.
    AsOwner("UPDATE TICKETS SET SALES_TYPE = 'W', SOLDTOSITE_UNIQUENUM = 202, SOLDTOLSD = '16-33-049-26W4' "
                     "WHERE TICKET_UNIQUENUM = 1007");
    desk = OpenCredit("CP");
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1007, {}));
    desk->DBGridOrdersDblClick();
    {
        auto cancel = WhenModal<TFSites>([](TFSites& p) { p.close(); });
        desk->BTOrigLSDClick();
    }
    EXPECT_EQ(Scalar("SELECT ORIGSITE_UNIQUENUM FROM SITES WHERE SITE_UNIQUENUM = 202"), "203");
}

// Line weights round to the ten-thousandth, an exact tie to the even one, and a unit
// weight without an exact binary form is no tie; a duplicate line removes only itself.
TEST_F(CreditRoad, LineWeightsRoundHalfToEvenAndADuplicateRemovesOnlyTheNewLine)
{
    struct Case {
        double Unit, Qty;
        const char* Weight;
    };
    const Case cases[] = {{22.68, 3, "68.0400"}, {0.03125, 1, "0.0312"}, {0.09375, 1, "0.0938"}, {0.00005, 1, "0.0001"}};
    int entry = 101;  // beside the credit's own lines
    for (const Case& c : cases) {
        const int n = entry++;
        AsOwner(QString("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, "
                                 "MUD_UNIQUENUM, PROD_UNIQUENUM, PROD_NAME, PROD_NAME_PURCHASED, UNITWEIGHT, DEBITALLOCATED, "
                                 "DEBITQUANTITY) VALUES (1007, %1, 1, 10, 100, 'W%2', 'W%2', %3, %4, 0)")
                             .arg(n).arg(n - 100).arg(c.Unit, 0, 'g', 17).arg(c.Qty));
    }
    ASSERT_EQ(Scalar("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 1007 AND PROD_NAME_PURCHASED LIKE 'W_'"), "4")
        << Rows("SELECT PROD_NAME_PURCHASED, UNITWEIGHT FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 1007").join(" / ").toStdString();
    TFCreditDesk* desk = OpenCredit("CP");
    ASSERT_TRUE(desk);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1007, {}));
    desk->DBGridOrdersDblClick();
    desk->GoToTab(desk->Tab_Products);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(QString::number(Scalar(QString("SELECT CAST(WEIGHT AS NUMERIC(18,4)) FROM TICKETITEMS WHERE "
                                                 "TICKET_UNIQUENUM = 1007 AND PROD_NAME_PURCHASED = 'W%1'").arg(i + 1))
                                      .toDouble(),
                                  'f', 4),
                  cases[i].Weight)
            << cases[i].Unit;

    // The same product again: only the new line goes.
    const QString lines = Scalar("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 1007");
    AddLine(desk, "BARITE", "2");
    const QString withOne = Scalar("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 1007");
    EXPECT_EQ(withOne.toInt(), lines.toInt() + 1);
    // Another product after it: the earlier line is not the one next to the new line.
    AddLine(desk, "LIME", "1");
    const QString withTwo = Scalar("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 1007");
    ASSERT_EQ(withTwo.toInt(), lines.toInt() + 2) << BoxTexts().join(" / ").toStdString();
    AddLine(desk, "BARITE", "7");
    EXPECT_TRUE(BoxTexts().join("\n").contains("already present,\rModify the selected QTY."))
        << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 1007"), withTwo);
    EXPECT_EQ(Scalar("SELECT CAST(DEBITALLOCATED AS INTEGER) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 1007 AND "
                     "PROD_NAME = 'BARITE'"),
              "2")
        << "the first line stays as it was";
    // The clerk is told to modify the quantity of the line already there: the cursor is on it.
    EXPECT_EQ(FieldText(Dm->ThinTicketItems, "PROD_NAME_PURCHASED") + " " +
                  QString::number(Dm->ThinTicketItems.FieldByName("DEBITALLOCATED")->AsFloat()),
              "BARITE 2");
}

// The menu's blank dangerous-goods credit ticket on a hidden desk: only flagged products,
// no quantities, "CT", nothing stored; without flagged products its message and no print.
TEST_F(CreditRoad, TheBlankDangerousGoodsCreditTicketListsOnlyFlaggedProducts)
{
    Session->CurrentMudUniqueNum = 10;
    Session->CurrentMudName = "NORTHERN MUD LTD";
    const QString tickets = Scalar("SELECT COUNT(*) FROM TICKETS");
    AsOwner("UPDATE INVENTORY SET SHOW_ON_DANGEROUS_GOODS_CT = 'F' WHERE MUD_UNIQUENUM = 10");
    {
        Session->EmptyDangerousGoodsCTRequest = true;
        std::unique_ptr<TFBase> desk(CreateDesk("CT", nullptr));
        ASSERT_TRUE(desk);
        desk->BtPrintClick();
        Session->EmptyDangerousGoodsCTRequest = false;
    }
    EXPECT_TRUE(BoxTexts().join("\n").contains("Can not generate an Empty Dangerous Goods\rCredit Ticket"))
        << BoxTexts().join(" / ").toStdString();

    AsOwner("UPDATE INVENTORY SET SHOW_ON_DANGEROUS_GOODS_CT = 'T' WHERE MUD_UNIQUENUM = 10 AND DANGEROUSGOODS = "
                     "'T' AND PROD_NAME = 'CAUSTIC SODA'");
    Session->EmptyDangerousGoodsCTRequest = true;
    std::unique_ptr<TFBase> made(CreateDesk("CT", nullptr));
    auto* desk = dynamic_cast<TFCreditDesk*>(made.get());
    ASSERT_TRUE(desk);
    // A credit with a reference prints no declaration; the next credit the same desk
    // prints shows it again.
    ASSERT_TRUE(ThinOpen(&desk->ThinTicketHeader, {1006}));
    ASSERT_FALSE(FieldText(desk->ThinTicketHeader, "REF_TICKET_ID").trimmed().isEmpty());
    desk->ppReportStartFirstPass(desk->ppCTReport, false);
    EXPECT_TRUE(desk->TdgDeclaration.isEmpty());
    const QString pdf = Dir.filePath("blank-dg.pdf");
    Dialog(pdf);
    PressPrint(desk->ppCTReport);
    desk->BtPrintClick();
    QCoreApplication::processEvents();
    Session->EmptyDangerousGoodsCTRequest = false;
    EXPECT_FALSE(HasPostingRoutine(desk->ppCTReport));
    ASSERT_TRUE(QFile::exists(pdf)) << BoxTexts().join(" / ").toStdString();
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains("CAUSTIC SODA")) << text.toStdString();
    EXPECT_FALSE(text.contains("BARITE")) << text.toStdString();
    EXPECT_FALSE(text.contains("REF: CREDIT")) << text.toStdString();
    EXPECT_TRUE(text.contains("I hereby declare")) << text.toStdString();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TICKETS"), tickets) << "nothing stored";
}

// A credit another user holds shows the holder and opens no editor.
TEST_F(CreditRoad, ACreditAnotherUserHoldsShowsTheHolderAndNoEditor)
{
    auto other = SecondClient("ADMIN");
    ASSERT_EQ(ExecOn(other.get(), "INSERT INTO SESSION_VARS (USER_UNIQUENUM, HOUSE_UNIQUENUM) VALUES (1001, 1)"), "");
    ASSERT_EQ(ExecOn(other.get(), "EXECUTE PROCEDURE TICKET_LOCK(1007)"), "");
    TFCreditDesk* desk = OpenCredit("CP");
    ASSERT_TRUE(desk);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1007, {}));
    EXPECT_EQ(FieldText(desk->ThinOrders, "LOCK_USER_NAME").trimmed(), "CLERK") << "the list names the holder";
    desk->DBGridOrdersDblClick();
    EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_Orders) << "no editor";
    EXPECT_TRUE(desk->StaticInUseByUser->text().contains("CLERK")) << desk->StaticInUseByUser->text().toStdString();
}

// Both duplicates of a posted credit ticket make a new ticket each, the second a delivery,
// and move no stock.
TEST_F(CreditRoad, BothDuplicatesOfACreditTicketMakeNewTicketsAndMoveNoStock)
{
    TFCreditDesk* desk = OpenCredit("CT");
    ASSERT_TRUE(desk);
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Reprint);
    Lookup(desk->ELookUpReprint(), "#");
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1006, {})) << "the demo's posted credit";
    const QString id = FieldText(desk->ThinOrders, "TICKET_ID");
    const QString stockSql = "SELECT CAST(SUM(QTY_ONHAND) AS NUMERIC(18,4)), CAST(SUM(QTY_ALLOCATED) AS NUMERIC(18,4)), "
                             "CAST(SUM(QTY_RETURNED) AS NUMERIC(18,4)), CAST(SUM(QTY_ONRETURN) AS NUMERIC(18,4)) FROM "
                             "INVENTORY";
    const QString stock = Scalar(stockSql);
    const int tickets = Count("1 = 1");
    ASSERT_EQ(desk->Variant().Duplicates.size(), 2u);
    Boxes->SetAnswer("Yes");
    for (const TDupEntry& entry : desk->Variant().Duplicates) {
        ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1006, {}));
        desk->DuplicateTicketClick(entry);
    }
    Boxes->SetAnswer(QString());
    const QString asked = BoxTexts().join("\n");
    EXPECT_TRUE(asked.contains("Duplicate Ticket " + id + "\ras a New Credit Ticket?")) << asked.toStdString();
    EXPECT_TRUE(asked.contains("Duplicate Ticket " + id + "\ras a New Delivery Ticket?")) << asked.toStdString();
    EXPECT_EQ(Count("1 = 1"), tickets + 2);
    EXPECT_EQ(Scalar(stockSql), stock) << "a duplicate moves no stock";
}

// Rental returns offer only the units out on a posted delivery to the credited customer;
// a returned unit is listed on the credit, and deleting it sets it back to delivered.
TEST_F(CreditRoad, RentalReturnsOfferTheCustomersDeliveredUnitsAndADeleteSetsThemBack)
{
    AsOwner("UPDATE TICKETS SET SALES_TYPE = 'W', CUST_UNIQUENUM = 20 WHERE TICKET_UNIQUENUM = 1007");
    TFCreditDesk* desk = OpenCredit("CP");
    ASSERT_TRUE(desk);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1007, {}));
    desk->DBGridOrdersDblClick();
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Ticket);
    QStringList offered;
    {
        auto pick = WhenModal<TFRentals>([&offered](TFRentals& d) {
            for (int i = 0; i < d.ListView->topLevelItemCount(); ++i) {
                QTreeWidgetItem* item = d.ListView->topLevelItem(i);
                offered << item->text(0);
                item->setCheckState(0, Qt::Checked);
            }
            d.BtAcceptClick();
        });
        desk->BTRentalsClick();
    }
    EXPECT_EQ(offered, QStringList{"HOPPER 2"}) << "the unit delivered to the customer on a posted ticket";
    EXPECT_EQ(Scalar("SELECT RENTAL_STATUS || ' ' || COALESCE(RET_TICKET_UNIQUENUM, 0) FROM RENTALUNITS WHERE "
                     "UNIT_UNIQUENUM = 2432"),
              "R 1007");
    EXPECT_TRUE(desk->DBGridRentals->isVisible());
    ASSERT_TRUE(Dm->ThinRentalUnits.Locate("UNIT_UNIQUENUM", 2432, {}));
    Boxes->SetAnswer("Yes");
    desk->BtDeleteClick();
    Boxes->SetAnswer(QString());
    EXPECT_TRUE(BoxTexts().join("\n").contains("Delete Rental Return HOPPER 2\r Serial 10422 ?"))
        << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(Scalar("SELECT RENTAL_STATUS FROM RENTALUNITS WHERE UNIT_UNIQUENUM = 2432"), "D");
}

// The server refuses a returned line (a trigger raising while a marker row exists): the
// error shows, the lines shown are the server's, and once the cause is gone the same line
// is stored once.  A quote typed into a text is stored as typed.
TEST_F(CreditRoad, ARefusedLineReopensTheServersLinesAndTheRetryStoresOnce)
{
    AsOwner("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, HOUSE_UNIQUENUM, TICKET_ID) VALUES "
                     "(990098, 'XX', 9, 'REFUSE MARK')");
    AsOwner("CREATE OR ALTER TRIGGER TEST_REFUSE_RETURN FOR TICKETITEMS ACTIVE BEFORE INSERT POSITION 90 AS "
                     "DECLARE X INTEGER; BEGIN IF (NEW.DEBITALLOCATED = 7 AND EXISTS (SELECT 1 FROM TICKETS WHERE "
                     "TICKET_UNIQUENUM = 990098)) THEN X = 1 / 0; END");
    TFCreditDesk* desk = OpenCredit("CP");
    ASSERT_TRUE(desk);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1007, {}));
    desk->DBGridOrdersDblClick();
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Ticket);
    Dm->ThinTickets.Edit();
    Dm->ThinTickets.FieldByName("ORDERBY")->SetAsString("O'NEIL | SONS");
    Dm->ThinTickets.Post();
    desk->BtPostClick();
    // The bar is the wire's separator: the program stores it as a dash; quotes stay.
    EXPECT_EQ(Scalar("SELECT ORDERBY FROM TICKETS WHERE TICKET_UNIQUENUM = 1007"), "O'NEIL - SONS");


    desk->GoToTab(desk->Tab_Products);
    const QString lines = Scalar("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 1007");
    const size_t boxes = Boxes->Calls().size();
    AddLine(desk, "LIME", "7");
    EXPECT_GT(Boxes->Calls().size(), boxes) << "the error shows";
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 1007"), lines);
    EXPECT_EQ(QString::number(Dm->ThinTicketItems.RecordCount()), lines) << "the lines shown are the server's";

    AsOwner("DELETE FROM TICKETS WHERE TICKET_UNIQUENUM = 990098");
    AddLine(desk, "LIME", "7");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 1007 AND PROD_NAME = 'LIME'"), "1")
        << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(Scalar("SELECT CAST(DEBITALLOCATED AS INTEGER) || ' ' || CAST(DEBITQUANTITY AS INTEGER) FROM TICKETITEMS "
                     "WHERE TICKET_UNIQUENUM = 1007 AND PROD_NAME = 'LIME'"),
              "7 7");
}

// A listed well-site credit printed while the reprint list is open asks no well question;
// the print dialog cancelled after the preview posted leaves one posted, numbered credit,
// and printing it again from the reprint tab posts nothing more.
TEST_F(CreditRoad, ACancelledDialogAfterPostingLeavesOneCreditTicketAndTheReprintListAsksNothing)
{
    AsOwner("UPDATE TICKETS SET SALES_TYPE = 'W', SOLDTOSITE_UNIQUENUM = 202, SHIPTOSITE_UNIQUENUM = 202, "
                     "CUST_UNIQUENUM = 21, TICKET_TYPE = 'CL', POSTED = 'P', TICKET_ID = 'C/L000777', JOBNO = 777 WHERE "
                     "TICKET_UNIQUENUM = 1007");
    AsOwner("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, MUD_UNIQUENUM, "
                     "PROD_UNIQUENUM, PRODBUY_UNIQUENUM, PROD_NAME, UNITWEIGHT, DEBITALLOCATED, DEBITQUANTITY) VALUES "
                     "(1007, 201, 1, 10, 100, 100, 'BARITE', 40, 2, 2)");
    TFCreditDesk* desk = OpenCredit("CL");
    ASSERT_TRUE(desk);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1007, {}));
    desk->DBGridOrdersDblClick();
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_DTCheck) << BoxTexts().join(" / ").toStdString();
    const std::map<int, TStock> listed = StockOfLines(1007);
    const int numbered = Count("TICKET_TYPE = 'CT' AND TICKET_NO > 0");
    Session->ReprintListOpen = true;
    Dialog(QString());
    PressPrint(desk->ppCTReport, 2);
    desk->BtPrintClick();
    QCoreApplication::processEvents();
    Session->ReprintListOpen = false;
    EXPECT_EQ(desk->WellQuestionsAsked, 0);
    EXPECT_EQ(Scalar("SELECT WELLCOMPLETED FROM SITES WHERE SITE_UNIQUENUM = 202"), "F");
    const QString posted = TicketRow(1007);
    EXPECT_TRUE(posted.startsWith("CT T ")) << posted.toStdString() << " " << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(Count("TICKET_TYPE = 'CT' AND TICKET_NO > 0"), numbered + 1);
    ExpectStock(StockOfLines(1007), Moved(listed, 1007, true), "posted");
    EXPECT_EQ(Scalar("SELECT CAST(TOTALWEIGHT AS NUMERIC(18,4)) FROM TICKETS WHERE TICKET_UNIQUENUM = 1007").toDouble(),
              Scalar("SELECT CAST(SUM(CAST(DEBITQUANTITY * UNITWEIGHT AS NUMERIC(18,4))) AS NUMERIC(18,4)) FROM "
                     "TICKETITEMS WHERE TICKET_UNIQUENUM = 1007").toDouble())
        << "the posted weight is the credit's own";

    const std::map<int, TStock> after = StockOfLines(1007);
    desk->GoToTab(desk->Tab_Reprint);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1007, {}));
    const QString pdf = Dir.filePath("credit-again.pdf");
    Dialog(pdf);
    PressPrint(desk->ppCTReport);
    desk->DBGridReprintDblClick();
    QCoreApplication::processEvents();
    EXPECT_EQ(TicketRow(1007), posted);
    EXPECT_EQ(Count("TICKET_TYPE = 'CT' AND TICKET_NO > 0"), numbered + 1);
    ExpectStock(StockOfLines(1007), after, "reprinted");
    EXPECT_TRUE(QFile::exists(pdf)) << BoxTexts().join(" / ").toStdString();
}

// The demo's posted credit voided through Show Trans takes its returned stock back and
// reprints stamped "VOID"; unvoided, the stock comes in again, once.
TEST_F(CreditRoad, AVoidedCreditTakesItsReturnBackAndTheUnvoidReturnsItOnce)
{
    RegisterMasterDataLayer();
    ASSERT_EQ(Scalar("SELECT TICKET_TYPE || POSTED FROM TICKETS WHERE TICKET_UNIQUENUM = 1006"), "CTT");
    TFCreditDesk* desk = OpenCredit("CT");
    ASSERT_TRUE(desk);
    Lookup(desk->ELookUpReprint(), "#");
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1006, {}));
    const std::map<int, TStock> posted = StockOfLines(1006);
    std::map<int, TStock> voided = posted;
    for (const QString& r : Rows("SELECT PROD_UNIQUENUM, CAST(SUM(DEBITQUANTITY) AS NUMERIC(18,4)) FROM TICKETITEMS "
                                 "WHERE TICKET_UNIQUENUM = 1006 GROUP BY 1")) {
        // The return is taken back; on hand also counts the chain's other tickets (the
        // delivery this credit refers to is voided with it), so it is checked once
        // everything is back.
        TStock& st = voided[r.section('|', 0, 0).toInt()];
        st[2] -= r.section('|', 1, 1).toDouble();
    }
    const auto returnedOnly = [this](std::map<int, TStock> want, const char* stage) {
        std::map<int, TStock> now = StockOfLines(1006);
        for (auto& [prod, st] : want) st[0] = now[prod][0];
        ExpectStock(now, want, stage);
    };
    Boxes->SetAnswer("OK");
    desk->BtShowTransClick();
    auto* trans = qobject_cast<TFShowTrans*>(FShowTrans.data());
    ASSERT_TRUE(trans) << BoxTexts().join(" / ").toStdString();
    trans->BtVoidClick();
    EXPECT_EQ(Scalar("SELECT VOID FROM TICKETS WHERE TICKET_UNIQUENUM = 1006"), "T") << BoxTexts().join(" / ").toStdString();
    returnedOnly(voided, "voided");

    Lookup(desk->ELookUpReprint(), "#");
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1006, {}));
    const QString pdf = Dir.filePath("credit-void.pdf");
    Dialog(pdf);
    PressPrint(desk->ppCTReport);
    desk->DBGridReprintDblClick();
    QCoreApplication::processEvents();
    ASSERT_TRUE(QFile::exists(pdf)) << BoxTexts().join(" / ").toStdString();
    EXPECT_TRUE(PdfText(pdf).contains("VOID")) << PdfText(pdf).toStdString();
    returnedOnly(voided, "a reprint of a void credit");

    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1006, {}));
    desk->BtShowTransClick();
    trans = qobject_cast<TFShowTrans*>(FShowTrans.data());
    ASSERT_TRUE(trans);
    trans->BtUnVoidClick();
    Boxes->SetAnswer(QString());
    EXPECT_EQ(Scalar("SELECT COALESCE(VOID, 'F') FROM TICKETS WHERE TICKET_UNIQUENUM = 1006"), "F");
    ExpectStock(StockOfLines(1006), posted, "unvoided");
    CloseSideWindows();
}

// E-mailing the demo's posted credit from the reprint tab: the SMTP sink gets one message
// with the credit ticket's PDF (read back), and nothing is posted again.
TEST_F(CreditRoad, EmailingAPostedCreditSendsItsPdfAndPostsNothing)
{
    mailtest::SmtpSink sink;
    ASSERT_TRUE(sink.Started()) << sink.StartError.toStdString();
    MailThroughSink(sink.Port, "office@site.test");
    TFCreditDesk* desk = OpenCredit("CT");
    ASSERT_TRUE(desk);
    Lookup(desk->ELookUpReprint(), "#");
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1006, {}));
    const QString posted = TicketRow(1006);
    const std::map<int, TStock> stock = StockOfLines(1006);
    desk->DBGridReprint()->SelectRecord();
    Boxes->SetAnswer("Yes");
    PressPrint(desk->ppCTReport);
    PrintMode = 2;  // as the e-mail address dialog's OK leaves it
    desk->RMB_Execute();
    PrintMode = 0;
    Boxes->SetAnswer(QString());
    const QJsonObject msg = sink.Message(1);
    ASSERT_FALSE(msg.isEmpty()) << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(msg["rcpt_tos"].toArray(), QJsonArray{"office@site.test"});
    const QJsonArray atts = msg["attachments"].toArray();
    ASSERT_EQ(atts.size(), 1);
    EXPECT_TRUE(atts[0].toObject()["name"].toString().endsWith(".pdf"));
    EXPECT_EQ(sink.Count(), 1);
    EXPECT_EQ(TicketRow(1006), posted);
    EXPECT_EQ(desk->WellQuestionsAsked, 0);
    ExpectStock(StockOfLines(1006), stock, "e-mailed");
}

// "Email Selected Tickets" sends to the recipient typed in the address dialog, not to the
// one remembered from an earlier mail.
TEST_F(CreditRoad, EmailSelectedTicketsSendsToTheTypedRecipient)
{
    RegisterMasterDataLayer();
    mailtest::SmtpSink sink;
    ASSERT_TRUE(sink.Started()) << sink.StartError.toStdString();
    MailThroughSink(sink.Port, "earlier@site.test");
    TFCreditDesk* desk = OpenCredit("CT");
    ASSERT_TRUE(desk);
    Lookup(desk->ELookUpReprint(), "#");
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1006, {}));
    desk->DBGridReprint()->SelectRecord();
    auto address = WhenModal<TFEmailAddr>([](TFEmailAddr& d) {
        d.EMailAddress->setText("typed@site.test");
        d.BTOkClick();
    });
    Boxes->SetAnswer("Yes");
    PressPrint(desk->ppCTReport);
    desk->EmailSelectedTicketsClick();
    Boxes->SetAnswer(QString());
    const QJsonObject msg = sink.Message(1);
    ASSERT_FALSE(msg.isEmpty()) << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(msg["rcpt_tos"].toArray(), QJsonArray{"typed@site.test"})
        << QJsonDocument(msg["rcpt_tos"].toArray()).toJson().toStdString();
}

// The demo's posted credit waits unprinted in the print queue: its reprint previews with a
// plain Print and no posting date, as every reprint of a posted ticket does.
TEST_F(CreditRoad, APostedButUnprintedCreditPreviewsWithoutPosting)
{
    ASSERT_EQ(Scalar("SELECT TICKET_TYPE || POSTED || PRINTED FROM TICKETS WHERE TICKET_UNIQUENUM = 1006"), "CTTF");
    TFCreditDesk* desk = OpenCredit("CT");
    ASSERT_TRUE(desk);
    Lookup(desk->ELookUpReprint(), "#");
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1006, {}));
    QString caption;
    bool dateOffered = true, routine = true;
    WhenPreviewShows(desk->ppCTReport, [&](TppPreview* p) {
        caption = p->FBtnPrint->Caption();
        dateOffered = !p->FLBPostingDate->isHidden();
        routine = HasPostingRoutine(desk->ppCTReport);
        p->Form()->close();
    });
    desk->DBGridReprintDblClick();
    QCoreApplication::processEvents();
    EXPECT_EQ(caption, " Print") << BoxTexts().join(" / ").toStdString();
    EXPECT_FALSE(dateOffered);
    EXPECT_FALSE(routine);
}

// A returned line's lots and note and the credit's comments are written in the memo dialog
// each memo opens, under the caption naming what it holds; the lines grid shows a line with
// a lot or note in the note colour.  At a tank farm the Tank column of a bulk line opens the
// tanks dialog and the line takes the tank and the tank's quantity, announced and returned.
TEST_F(CreditRoad, LotsNotesCommentsAndTheTankOfALineComeFromTheirDialogs)
{
    AsOwner("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, "
                     "MUD_UNIQUENUM, MUD_NAME, CUST_UNIQUENUM, CUST_NAME, SALES_TYPE, TICKET_ID, ISSUEDATE) VALUES (88101, "
                     "'CP', 'F', 'F', 'F', 2, 12, 'ROCKY DRILLING FLUIDS', 22, 'KIT CREEK RESOURCES', 'C', 'CREDIT 88101', "
                     "'2026-12-11')");
    WorkAt(2, "GRANDE PRAIRIE TANK FARM", 12);
    Session->WarehouseOptionFlags.TankFarm = true;
    auto tanks = std::make_unique<TFTanks>();
    FTanks = tanks.get();
    struct TNoTanks {
        ~TNoTanks() { FTanks = nullptr; }
    } noTanks;
    TFCreditDesk* desk = OpenCredit("CP");
    ASSERT_TRUE(desk);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 88101, {})) << BoxTexts().join(" / ").toStdString();
    desk->DBGridOrdersDblClick();
    desk->GoToTab(desk->Tab_Products);
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Products) << BoxTexts().join(" / ").toStdString();

    // The tank as the line is added, then another quantity from the line's Tank column.
    QString tankQty;
    int asked = 0;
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
    AddLine(desk, "INVERT MUD", "5");
    ASSERT_EQ(asked, 1);
    auto line = [this] {
        return Scalar("SELECT COALESCE(TANK_UNIQUENUM, 0) || ' ' || CAST(DEBITALLOCATED AS INTEGER) || ' ' || "
                      "CAST(DEBITQUANTITY AS INTEGER) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 88101");
    };
    EXPECT_EQ(line(), "2401 5 5") << BoxTexts().join(" / ").toStdString();
    TwwDBGrid* grid = desk->DBGridTicket;
    auto column = [grid](const char* field) {
        for (int c = 0; c < grid->GridModel()->columnCount(); ++c)
            if (TField* f = grid->GridModel()->FieldOf(c); f && f->FieldName.compare(field, Qt::CaseInsensitive) == 0) return c;
        return -1;
    };
    ASSERT_TRUE(Dm->ThinTicketItems.Locate("PROD_NAME", "INVERT MUD", {}));
    grid->setCurrentIndex(grid->GridModel()->index(0, column("TANK_NAME")));
    tankQty = "7";
    desk->DBGridTicketDblClick(grid);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(line(), "2401 7 7") << "the tank's quantity is announced and returned";
    EXPECT_EQ(desk->TPTotalWeight->text(), "Total Weight 7.0000") << "recounted at once";
    pick.stop();

    // The product column opens the lots and note panel; each memo opens its dialog.
    grid->setCurrentIndex(grid->GridModel()->index(0, column("PROD_NAME")));
    desk->DBGridTicketDblClick(grid);
    EXPECT_TRUE(desk->PLots->isVisible());
    Shot(desk, "lines-lots-panel");
    struct Case {
        TDBMemo* Memo;
        const char* Caption;
        const char* Typed;
        const char* Column;
    };
    for (const Case& c : {Case{desk->DBItemLots, "Product Batches / Lots for INVERT MUD", "LOT 7-A", "LOTS"},
                          Case{desk->DBItemNote, "Product Note for INVERT MUD", "KEEP FROM FROST", "NOTE"},
                          Case{desk->DBComments, "Comments", "RETURNED BY RIG 9", "DESCRIPTION"}}) {
        QString shown;
        auto memo = WhenModal<TFDBMemo>([&shown, &c](TFDBMemo& d) {
            shown = d.windowTitle();
            d.Memo->setPlainText(QLatin1String(c.Typed));
            d.BtSaveClick();
        });
        c.Memo->OnClick(c.Memo);
        EXPECT_EQ(shown, c.Caption);
        desk->DoApplyUpdates();  // the ticket's own text is stored with the ticket's next apply
        const bool ticket = QLatin1String(c.Column) == "DESCRIPTION";
        const QString column = ticket ? "CAST(DESCRIPTION AS VARCHAR(200))" : QString(c.Column);
        EXPECT_EQ(Scalar(QString("SELECT %1 FROM %2 WHERE TICKET_UNIQUENUM = 88101").arg(column, ticket ? "TICKETS" : "TICKETITEMS")),
                  c.Typed);
    }
    desk->PLotsExit();
    EXPECT_FALSE(desk->PLots->isVisible());

    // Cell colours of the painted line.
    auto colours = [desk, grid, &column](const char* field) {
        TGridCell cell;
        cell.Grid = grid;
        cell.Column = column(field);
        cell.Field = grid->GridModel()->FieldOf(cell.Column);
        TCellColors colors;
        desk->DBGridTicketCalcCellColors(cell, colors);
        return colors;
    };
    EXPECT_EQ(colours("PROD_NAME").Brush, desk->DBItemNote->palette().color(QPalette::Base)) << "a line with lots";
    EXPECT_EQ(colours("DEBITALLOCATED").Brush, QColor(Qt::cyan));
    EXPECT_EQ(colours("TANK_NAME").Brush, desk->palette().color(QPalette::Button)) << "a bulk line's tank cells";
    EXPECT_TRUE(colours("MUD_NAME").Font.bold()) << "the mud company's own stock";
    EXPECT_EQ(colours("QTYPALLET").FontColor, QColor(Qt::white)) << "no pallets: hidden";
}

// A mud company with far more other wholesalers than the menu was once laid out for: every
// one has its item, and the last one picked is remembered for the mud company.
TEST_F(CreditRoad, TheOthersMenuHoldsEveryWholesalerOfAMudCompanyWithMany)
{
    const int before = Scalar("SELECT COUNT(*) FROM GETWHOLESALERS(1, 10)").toInt();
    for (int i = 1; i <= 110; ++i) {
        AsOwner(QString("INSERT INTO MUDCOMPANY_WHOLESALERS (MUD_UNIQUENUM, WHOLE_UNIQUENUM, WHOLE_NAME, WHOLE_ORDER, "
                                 "DATE_START) VALUES (10, %1, 'WHOLESALER %2', 2, '2024-01-01')")
                             .arg(9000 + i).arg(i, 3, 10, QChar('0')));
        AsOwner(QString("INSERT INTO INVENTORY (PROD_UNIQUENUM, HOUSE_UNIQUENUM, MUD_UNIQUENUM, MUD_NAME, PROD_TYPE, "
                                 "PROD_NAME, PROD_CODE, PROD_NAME_PURCHASED, PROD_STATUS, UNITWEIGHT, QTY_ONHAND) VALUES "
                                 "(%1, 1, %2, 'WHOLESALER %3', 'I', 'BARITE', 'BAR40', 'BARITE', 'T', 40, 5)")
                             .arg(90000 + i).arg(9000 + i).arg(i, 3, 10, QChar('0')));
    }
    ASSERT_EQ(Scalar("SELECT COUNT(*) FROM GETWHOLESALERS(1, 10)").toInt(), before + 110);
    Session->CurrentMudUniqueNum = 10;
    Session->CurrentMudName = "NORTHERN MUD LTD";
    TFCreditDesk* desk = OpenCredit("CP");
    ASSERT_TRUE(desk);
    desk->EnsureEditTabs();  // the Others menu belongs to the lines tab
    desk->PopUpOthersFill();
    ASSERT_EQ(desk->PopupOthers->Count(), before + 110);
    EXPECT_FALSE(desk->BtOthers->isHidden());
    TMenuItem* last = desk->PopupOthers->Items(desk->PopupOthers->Count() - 1);
    EXPECT_EQ(last->Caption(), "WHOLESALER 110");
    last->OnClick(last);
    EXPECT_EQ(desk->OwnerText, "9110");
    EXPECT_EQ(ReadRegistryString("CT NORTHERN MUD LTD"), "WHOLESALER 110");
    desk->PopUpOthersFill();
    EXPECT_TRUE(desk->PopupOthers->Items(desk->PopupOthers->Count() - 1)->Checked()) << "remembered at the next fill";
}

// The lines' bar is one button high: "Clear Zero Products" shows its whole caption.
TEST_F(CreditRoad, TheClearZeroProductsButtonShowsItsWholeCaption)
{
    TFCreditDesk* desk = OpenCredit("CP");
    ASSERT_TRUE(desk);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1007, {}));
    desk->DBGridOrdersDblClick();
    desk->GoToTab(desk->Tab_Products);
    QCoreApplication::processEvents();
    TColorSpeedButton* b = desk->BTClearZeroProds;
    ASSERT_TRUE(b->isVisible());
    const QRect needed = b->fontMetrics().boundingRect(QRect(0, 0, b->width() - 8, 100000), Qt::TextWordWrap, b->Caption());
    EXPECT_GE(b->height(), needed.height() + 4) << b->width() << "x" << b->height();
}

// Deleting a credit offers the truck ticket that references it, never a van ticket (a
// credit has none of its own; one pointing at it stays).
TEST_F(CreditRoad, DeletingACreditOffersOnlyItsTruckTicket)
{
    for (const char* ticket : {"(1901, 'TP', 'TRUCK 1901')", "(1902, 'VP', 'VAN 1902')"})
        ASSERT_NO_FATAL_FAILURE(AsOwner(QString("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, TICKET_ID, "
                                                "HOUSE_UNIQUENUM, MUD_UNIQUENUM, REF_TICKET_UNIQUENUM) VALUES %1")
                                            .arg(QString(ticket).replace(")", ", 1, 10, 1007)"))));
    TFCreditDesk* desk = OpenCredit("CP");
    ASSERT_TRUE(desk);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1007, {}));
    Boxes->SetAnswer("Yes");
    desk->BtDeleteClick();
    const QString asked = BoxTexts().join(" / ");
    EXPECT_TRUE(asked.contains("Delete Truck Ticket TRUCK 1901 ?")) << asked.toStdString();
    EXPECT_FALSE(asked.contains("Van")) << asked.toStdString();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TICKETS WHERE TICKET_UNIQUENUM IN (1007, 1901)"), "0");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TICKETS WHERE TICKET_UNIQUENUM = 1902"), "1") << "the van ticket stays";
    ExpectStockSumsAsTheLines("a credit deleted");
}

// Site mode on a credit without lines: every site product names its wholesaler, and the
// bar keeps a lookup edit one can type in beside "Import Site Products" on one line.
TEST_F(CreditRoad, SiteModeShowsEachWholesalerAndKeepsTheLookupBarUsable)
{
    AsOwner("DELETE FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 1007");
    AsOwner("UPDATE TICKETS SET SOLDTOSITE_UNIQUENUM = 201, SOLDTOLSD = '04-12-051-25W4' WHERE TICKET_UNIQUENUM = 1007");
    // A tank farm's product grid says which products are fluids (elsewhere the column is
    // taken out with every grid's).
    Session->WarehouseOptionFlags.TankFarm = true;
    TFCreditDesk* desk = OpenCredit("CP");
    ASSERT_TRUE(desk);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1007, {}));
    desk->DBGridOrdersDblClick();
    desk->GoToTab(desk->Tab_Products);
    Session->WarehouseOptionFlags.TankFarm = false;
    const auto& columns = desk->DBGridInventory->Columns();
    const auto fluid = std::find_if(columns.begin(), columns.end(), [](const auto& c) { return c.FieldName == "BULKPRODUCT"; });
    ASSERT_NE(fluid, columns.end()) << desk->DBGridInventory->Selected().join(" | ").toStdString();
    EXPECT_EQ(fluid->Title, "Fluid");
    EXPECT_FALSE(desk->DBGridInventory->isColumnHidden(int(fluid - columns.begin())));
    desk->BtSiteClick();
    QCoreApplication::processEvents();
    ASSERT_TRUE(desk->SiteMode());
    TDataSet* list = desk->DSThinInventory.DataSet();
    ASSERT_EQ(list, &Dm->ThinSiteProducts);
    ASSERT_FALSE(list->IsEmpty());
    for (list->First(); !list->Eof(); list->Next()) {
        EXPECT_FALSE(FieldText(*list, "WHOLE_NAME").isEmpty()) << FieldText(*list, "PROD_NAME").toStdString();
        EXPECT_GT(FieldInt(*list, "WHOLE_UNIQUENUM"), 0) << FieldText(*list, "PROD_NAME").toStdString();
    }
    Shot(desk, "site-mode");

    TColorSpeedButton* import = desk->BTImportSiteProds;
    ASSERT_TRUE(import->isVisible());
    EXPECT_GE(import->width(), import->fontMetrics().horizontalAdvance(import->Caption()) + 8)
        << "\"Import Site Products\" wraps at " << import->width();
    const int typed = desk->ELookUpInventory->fontMetrics().averageCharWidth() * 15;
    EXPECT_GE(desk->ELookUpInventory->width(), typed) << "the lookup edit is " << desk->ELookUpInventory->width();
}

namespace {

// A site product another warehouse delivered is returned into this warehouse's own row of
// it, however far down the warehouse's products that row is; a line found nowhere keeps
// the site's row.  The weight is the exact one.
TEST_F(CreditRoad, ASiteProductReturnsIntoTheWarehousesOwnRowPastTheFirstRowsFetched)
{
    const QString columns = "PROD_UNIQUENUM, HOUSE_UNIQUENUM, MUD_UNIQUENUM, MUD_NAME, PROD_TYPE, PROD_NAME, PROD_CODE, "
                            "PROD_NAME_PURCHASED, PROD_STATUS, UNITWEIGHT, QTYPALLET, BULKPRODUCT, DANGEROUSGOODS, "
                            "QTY_INITIAL, QTY_ONHAND, QTY_ALLOCATED, QTY_SOLD, QTY_RETURNED, QTY_ONRETURN, QTY_INTRANSIT, "
                            "VENDOR_UNIQUENUM, USER_UNIQUENUM";
    // Rows ahead of BARITE in the lookup's order, more than one fetch brings.
    for (int n = 0; n < 40; ++n)
        AsOwner(QString("INSERT INTO INVENTORY (%1) VALUES (%2, 1, 10, 'NORTHERN MUD LTD', 'I', 'AAA FILLER %3', 'F%3', "
                        "'AAA FILLER %3', 'T', 1, 0, 'F', 'F', 1, 1, 0, 0, 0, 0, 0, 30, 1)")
                    .arg(columns).arg(9200 + n).arg(n, 2, 10, QChar('0')));
    // BARITE of another warehouse, delivered to the site: the same product, its own row.
    AsOwner(QString("INSERT INTO INVENTORY (%1) VALUES (9100, 2, 10, 'NORTHERN MUD LTD', 'I', 'BARITE', 'BAR40', 'BARITE', "
                    "'T', 40, 50, 'F', 'F', 0, 0, 0, 0, 0, 0, 0, 30, 1)").arg(columns));
    // A product the warehouse has no row of, with a unit weight binary floating point misses.
    AsOwner(QString("INSERT INTO INVENTORY (%1) VALUES (9101, 2, 10, 'NORTHERN MUD LTD', 'I', 'ZZ SITE ONLY', 'ZZ1', "
                    "'ZZ SITE ONLY', 'T', 22.68, 0, 'F', 'F', 0, 0, 0, 0, 0, 0, 0, 30, 1)").arg(columns));
    for (int p : {9100, 9101})
        AsOwner(QString("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, PROD_UNIQUENUM, "
                        "PRODBUY_UNIQUENUM, MUD_UNIQUENUM, MUD_NAME, MUDSTOCK_UNIQUENUM, PROD_NAME, PROD_NAME_PURCHASED, "
                        "PROD_CODE, UNITWEIGHT, WEIGHT, DEBITQUANTITY, DEBITALLOCATED, CREDITQUANTITY, CREDITALLOCATED) "
                        "SELECT 1001, %2, 2, PROD_UNIQUENUM, PROD_UNIQUENUM, 10, MUD_NAME, 10, PROD_NAME, PROD_NAME, "
                        "PROD_CODE, UNITWEIGHT, 0, 0, 0, 5, 5 FROM INVENTORY WHERE PROD_UNIQUENUM = %1")
                    .arg(p).arg(p - 9000));
    AsOwner("DELETE FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 1007");
    AsOwner("UPDATE TICKETS SET SOLDTOSITE_UNIQUENUM = 201, SOLDTOLSD = '04-12-051-25W4' WHERE TICKET_UNIQUENUM = 1007");

    TFCreditDesk* desk = OpenCredit("CP");
    ASSERT_TRUE(desk);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1007, {}));
    desk->DBGridOrdersDblClick();
    desk->GoToTab(desk->Tab_Products);
    Lookup(desk->ELookUpInventory, "*");
    desk->BtSiteClick();
    ASSERT_TRUE(desk->SiteMode());
    struct Case {
        int SiteRow;
        const char* Qty;
        const char* Line;  // product key, its warehouse, weight
    };
    const Case cases[] = {{9100, "3", "100 1 120.0000"}, {9101, "3", "9101 2 68.0400"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.SiteRow);
        TDataSet* list = desk->DSThinInventory.DataSet();
        ASSERT_EQ(list, &Dm->ThinSiteProducts);
        ASSERT_TRUE(list->Locate("PROD_UNIQUENUM", c.SiteRow, {})) << "the site holds it";
        desk->DBGridInventoryDblClick();
        desk->Eqty->setText(c.Qty);
        desk->EqtyKeyPress();
        EXPECT_EQ(Scalar(QString("SELECT L.PROD_UNIQUENUM || ' ' || I.HOUSE_UNIQUENUM || ' ' || CAST(L.WEIGHT AS "
                                 "NUMERIC(18,4)) FROM TICKETITEMS L JOIN INVENTORY I ON I.PROD_UNIQUENUM = L.PROD_UNIQUENUM "
                                 "WHERE L.TICKET_UNIQUENUM = 1007 AND L.PROD_NAME = '%1'")
                             .arg(c.SiteRow == 9100 ? "BARITE" : "ZZ SITE ONLY")),
                  c.Line)
            << BoxTexts().join(" / ").toStdString();
    }
}

}  // namespace
