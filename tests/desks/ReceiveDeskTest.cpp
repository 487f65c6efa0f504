// The receive desk against a real thinserver on the demo database: a receipt typed on the
// list, its mud company, sales type, supplier and lines chosen as a clerk does, printed as
// received (stock moves once, one number) or as in transit (no stock, the next ML id),
// then checked on arrival and received; and the faults a receipt must survive.

#include "DeskFixture.h"

#include "../mailpdf/SmtpSink.h"

#include "app/LogoCache.h"
#include "desks/stock/ReceiveDesk.h"
#include "masterdata/Counties.h"
#include "masterdata/Customers.h"
#include "masterdata/Registration.h"
#include "menu/Registration.h"
#include "menu/WarehousesMenu.h"
#include "masterdata/MudCompanies.h"
#include "masterdata/MudProducts.h"
#include "masterdata/TicketDialogs.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/ui/CheckListBox.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/StatusBar.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <gtest/gtest.h>

namespace {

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

class ReceiveDeskTest : public DeskTest {
protected:
    void LogOff() override
    {
        Receive.reset();
        DeskTest::LogOff();
    }

    TFReceiveDesk* Open(const QString& code)
    {
        Receive.reset();
        Session->DeskModeCode = code;
        TFBase* made = CreateDesk(code, nullptr);
        Receive.reset(dynamic_cast<TFReceiveDesk*>(made));
        if (!Receive) {
            delete made;
            return nullptr;
        }
        Receive->show();
        QCoreApplication::processEvents();
        return Receive.get();
    }

    static void Shot(QWidget* w, const QString& name)
    {
        const QString dir = qEnvironmentVariable("QVN_SHOT_DIR");
        if (dir.isEmpty() || !w) return;
        QDir().mkpath(dir);
        QCoreApplication::processEvents();
        w->grab().save(dir + "/" + name + ".png");
    }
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
    void PressPrint(qvn::report::TppReport& report, int presses = 1)
    {
        Previews = std::make_unique<QTimer>();
        QTimer* t = Previews.get();
        t->setInterval(10);
        QObject::connect(t, &QTimer::timeout, [t, &report, presses] {
            TppPreview* p = TppPreview::ForReport(&report);
            if (!p || p->Viewer()->Busy() || p->Viewer()->PageCount() < 1) return;
            t->stop();
            Shot(p->Form(), "receive-preview");
            QPointer<TppPreview> alive(p);
            QPointer<QWidget> form(p->Form());
            for (int i = 0; i < presses && alive; ++i) alive->FBtnPrint->Click();
            if (form && form->isVisible()) form->close();
        });
        t->start();
    }
    /// The print type chosen once the dialog shows (0 received, 1 in transit, -1 cancel).
    void ChooseType(int choice)
    {
        TypeChooser = WhenModal<TFReceivePrintType>([this, choice](TFReceivePrintType& d) {
            OfferedItems.clear();
            for (int i = 0; i < d.CheckListBox->count(); ++i) OfferedItems << d.CheckListBox->item(i)->text();
            if (choice < 0) {
                d.BtCancelClick();
                return;
            }
            d.CheckListBoxClickCheck(choice);
            d.BtAcceptClick();
        });
    }

    void AddLine(TFReceiveDesk* desk, const QString& product, const QString& qty)
    {
        Session->LookupRequested = true;
        desk->ELookUpInventory->SetLookupText(product);
        ASSERT_TRUE(Dm->ThinInventory.Locate("PROD_NAME", product, {})) << product.toStdString();
        desk->DBGridInventoryDblClick();
        desk->Eqty->setText(qty);
        desk->EqtyKeyPress();
    }

    /// A new receipt typed on the list and opened: NORTHERN MUD LTD, the sales type, the
    /// first supplier, three lines (one dangerous).  Its key.
    int MakeReceipt(TFReceiveDesk* desk, const QString& id, const QString& po)
    {
        desk->GoToTab(desk->Tab_Orders);
        desk->BtInsertClick();
        desk->ThinOrders.FieldByName("TICKET_ID")->SetAsString(id);
        desk->BtPostClick();
        EXPECT_TRUE(desk->ThinOrders.Locate("TICKET_ID", id, {}));
        const int key = FieldInt(desk->ThinOrders, "TICKET_UNIQUENUM");
        EXPECT_GT(key, 0);
        auto mud = WhenModal<TFMudCompanies>([](TFMudCompanies& p) {
            if (DM->ThinMudCompanies.Locate("MUD_NAME", "NORTHERN MUD LTD", {})) p.DBGridDblClick();
            else p.close();
        });
        auto sales = WhenModal<TFSalesType>([](TFSalesType& d) {
            d.CheckListBoxClickCheck(1);
            d.BtAcceptClick();
        });
        desk->DBGridOrdersDblClick();
        EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_Ticket) << BoxTexts().join(" / ").toStdString();
        auto supplier = WhenModal<TFCustomers>([](TFCustomers& p) {
            DM->ThinCustomers.First();
            p.DBGridDblClick();
        });
        desk->GoToTab(desk->Tab_Suppliers);
        EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_Ticket);
        Dm->ThinTickets.Edit();
        Dm->ThinTickets.FieldByName("PURCHASEORDER")->SetAsString(po);
        Dm->ThinTickets.Post();
        desk->BtPostClick();
        desk->GoToTab(desk->Tab_Products);
        AddLine(desk, "BARITE", "10");
        AddLine(desk, "CAUSTIC SODA", "4");
        AddLine(desk, "SODA ASH", "2.5");
        desk->BtPostClick();
        return key;
    }

    /// On hand and in transit of the three products the receipts carry.
    std::map<int, std::pair<double, double>> Stock()
    {
        std::map<int, std::pair<double, double>> out;
        for (const QString& r : Rows("SELECT PROD_UNIQUENUM, CAST(QTY_ONHAND AS NUMERIC(18,4)), CAST(QTY_INTRANSIT AS "
                                     "NUMERIC(18,4)) FROM INVENTORY WHERE PROD_UNIQUENUM IN (100, 102, 103)")) {
            const QStringList c = r.split('|');
            out[c[0].toInt()] = {c[1].toDouble(), c[2].toDouble()};
        }
        return out;
    }
    QString TicketRow(int ticket)
    {
        return Scalar(QString("SELECT TICKET_TYPE || ' ' || COALESCE(POSTED, 'F') || ' ' || COALESCE(PRINTED, 'F') || ' ' || "
                              "COALESCE(TICKET_ID, '') || ' ' || COALESCE(TICKET_NO, 0) FROM TICKETS WHERE "
                              "TICKET_UNIQUENUM = %1")
                          .arg(ticket));
    }
    int JobNo() { return Scalar("SELECT COALESCE(JOBNO, 0) FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 1").toInt(); }
    int Numbered() { return Scalar("SELECT COUNT(*) FROM TICKETS WHERE TICKET_TYPE = 'MR' AND TICKET_NO > 0").toInt(); }

    std::unique_ptr<TFReceiveDesk> Receive;
    std::unique_ptr<QTimer> Previews, TypeChooser;
    QStringList OfferedItems;
};

}  // namespace

// The road of a receipt printed as received, Print pressed twice in the preview: posted
// once, one number, the stock on hand raised once by each line; the ticket's PDF reads
// back with its id, quantities, completion and note.
TEST_F(ReceiveDeskTest, AReceiptPrintedAsReceivedPostsOnceAndRaisesStockOnce)
{
    TFReceiveDesk* desk = Open("MP");
    ASSERT_TRUE(desk);
    EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_Orders);
    Shot(desk, "receive-list");
    const auto before = Stock();
    const int numbered = Numbered();
    const int key = MakeReceipt(desk, "PO TEST 1", "PO O'NEIL; --1");
    ASSERT_GT(key, 0);
    Shot(desk, "receive-edit-products");
    EXPECT_EQ(Scalar(QString("SELECT TICKET_TYPE || ' ' || SALES_TYPE || ' ' || TICKET_ID || ' ' || "
                             "COALESCE(SUP_UNIQUENUM, 0) FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(key))
                  .section(' ', 0, 4),
              "MP S PO TEST 1")
        << "the first opening stores the ticket at once";
    EXPECT_GT(Scalar(QString("SELECT COALESCE(SUP_UNIQUENUM, 0) FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(key)).toInt(), 0);
    EXPECT_EQ(Scalar(QString("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = %1 AND DEBITQUANTITYFLAG = 0 AND "
                             "DEBITALLOCATEDFLAG = 1 AND DEBITQUANTITY = DEBITALLOCATED").arg(key)),
              "3");
    AsOwner(QString("UPDATE TICKETITEMS SET NOTE = 'CHECK SEALS' WHERE TICKET_UNIQUENUM = %1 AND PROD_UNIQUENUM = 103")
                         .arg(key));
    EXPECT_EQ(Stock(), before) << "a prepared receipt moves nothing";

    desk->GoToTab(desk->Tab_Ticket);
    Shot(desk, "receive-edit-ticket");
    const QString pdf = Dir.filePath("received.pdf");
    Dialog(pdf);
    ChooseType(0);
    PressPrint(desk->ppDTReport, 2);
    desk->BtPrintClick();
    QCoreApplication::processEvents();
    ASSERT_EQ(OfferedItems.size(), 2);
    EXPECT_TRUE(OfferedItems[0].startsWith("Material Received Ticket: \t")) << OfferedItems[0].toStdString();
    EXPECT_EQ(OfferedItems[1], "Material In Transit Ticket: \tML" + QString::asprintf("%6.6d", JobNo() + 1));
    const QStringList row = TicketRow(key).split(' ');
    ASSERT_GE(row.size(), 5) << TicketRow(key).toStdString() << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(row[0] + row[1], "MRT") << BoxTexts().join(" / ").toStdString();
    EXPECT_GT(row.last().toInt(), 0);
    EXPECT_EQ(Numbered(), numbered + 1) << "one number";
    EXPECT_EQ(row[3], desk->ComingTicketId) << "the number the preview showed";
    auto after = Stock();
    EXPECT_DOUBLE_EQ(after[100].first, before.at(100).first + 10);
    EXPECT_DOUBLE_EQ(after[102].first, before.at(102).first + 4);
    EXPECT_DOUBLE_EQ(after[103].first, before.at(103).first + 2.5);
    EXPECT_EQ(Scalar(QString("SELECT CAST(TOTALWEIGHT AS NUMERIC(18,4)) FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(key)),
              "562.5");
    EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_Reprint);
    EXPECT_EQ(Scalar(QString("SELECT COUNT(*) FROM TICKETLOCKS WHERE TICKET_UNIQUENUM = %1").arg(key)), "0")
        << "the printed receipt is no longer held";
    EXPECT_FALSE(desk->StaticInUseByUser->isVisible());
    Shot(desk, "receive-reprint");

    ASSERT_TRUE(QFileInfo::exists(Session->LastReportFileName)) << Session->LastReportFileName.toStdString();
    const QString text = PdfText(Session->LastReportFileName);
    EXPECT_TRUE(text.contains("MATERIAL RECEIVED")) << text.toStdString();
    EXPECT_TRUE(text.contains("M/R")) << text.toStdString();
    EXPECT_TRUE(text.contains("Completed")) << text.toStdString();
    EXPECT_TRUE(text.contains("Note: CHECK SEALS")) << text.toStdString();
    EXPECT_TRUE(text.contains("SODIUM HYDROXIDE")) << text.toStdString();
    EXPECT_TRUE(text.contains("2.5")) << text.toStdString();

    // Printed again from the reprint tab: nothing more posts or moves.
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
    Dialog(Dir.filePath("again.pdf"));
    PressPrint(desk->ppDTReport);
    desk->DBGridReprintDblClick();
    QCoreApplication::processEvents();
    EXPECT_EQ(TicketRow(key).section(' ', 0, 1), "MR T");
    EXPECT_EQ(Numbered(), numbered + 1);
    EXPECT_EQ(Stock(), after);
}

// A receipt printed at a manufacture plant that prints dangerous goods in red: the
// wholesaler's logo drawn in the heading, the dangerous lines' captions white on red and
// the other lines' black on the page colour, and the release row with its checked
// "Prepaid" box above the rest of the footer.
TEST_F(ReceiveDeskTest, TheTicketDrawsTheLogoTheRedDangerousCaptionsAndThePrepaidRow)
{
    using namespace qvn::report;
    QTemporaryDir logos;
    WriteRegistryString("ZandorLogosPath", logos.path());
    LogoCache().UseServer(Socket.get());
    const auto unwire = qScopeGuard([] { LogoCache().UseServer(nullptr); });
    Session->WarehouseOptionFlags.DangerousInRed = true;
    Session->WarehouseOptionFlags.ManufacturePlant = true;
    TFReceiveDesk* desk = Open("MP");
    ASSERT_TRUE(desk);
    const int key = MakeReceipt(desk, "PO PLANT 1", "PO PLANT");
    ASSERT_GT(key, 0);
    AsOwner(QString("UPDATE TICKETS SET MANUFACTURE_PREPAID = 'T', MANUFACTURE_RELEASENO = 'RN-77' WHERE "
                             "TICKET_UNIQUENUM = %1").arg(key));
    desk->GoToTab(desk->Tab_Ticket);
    Dialog(Dir.filePath("plant.pdf"));
    ChooseType(0);
    PressPrint(desk->ppDTReport);
    desk->BtPrintClick();
    QCoreApplication::processEvents();
    ASSERT_EQ(TicketRow(key).section(' ', 0, 1), "MR T") << BoxTexts().join(" / ").toStdString();

    // The pages as the preview drew them, generated again from the printed ticket.
    const std::shared_ptr<TppPageList> pages = desk->ppDTReport.Generate();
    ASSERT_TRUE(pages && !pages->Pages.empty());
    const auto& page = pages->Pages.front().Commands;
    auto named = [&page](const QString& name) {
        std::vector<const TppDrawCommand*> out;
        for (const TppDrawCommand& c : page)
            if (c.Component && c.Component->Name == name) out.push_back(&c);
        return out;
    };
    auto text = [&page](const QString& name) {
        for (const TppDrawCommand& c : page)
            if (c.Component && c.Component->Name == name) return c.Lines.join(' ');
        return QString();
    };
    const auto logo = named("DTLogo");
    ASSERT_EQ(logo.size(), 1u) << "the logo is drawn";
    EXPECT_FALSE(logo.front()->Image.isNull());
    EXPECT_EQ(logo.front()->Image.size(), QSize(200, 100));

    const auto red = named("ppShapeDanger");
    ASSERT_EQ(red.size(), 1u);
    EXPECT_EQ(red.front()->BrushColor, QColor(0xFF, 0, 0));
    EXPECT_EQ(red.front()->PenColor, QColor(0xFF, 0, 0));
    const auto plain = named("ppShapeNoDanger");
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain.front()->BrushColor, QColor(Qt::white));
    // The caption over each shape: white on red, black on white.
    for (const auto& [shape, colour] : {std::pair{red.front(), QColor(Qt::white)}, {plain.front(), QColor(Qt::black)}}) {
        int captions = 0;
        for (const TppDrawCommand& c : page)
            if (c.Kind == TppDrawKind::Text && c.Component && c.Component->Name == "ppLQty" &&
                shape->Rect.contains(c.Rect.center())) {
                EXPECT_EQ(c.Font.Color, colour) << c.Lines.join(' ').toStdString();
                ++captions;
            }
        EXPECT_EQ(captions, 1) << shape->Component->Name.toStdString();
    }

    // The check row first in the footer, the rest below it.
    EXPECT_EQ(text("ppLBRelease_No"), " Release No : RN-77");
    const auto box = named("ppPrepaid");
    ASSERT_EQ(box.size(), 1u);
    EXPECT_TRUE(box.front()->Checked);
    const auto release = named("ppLBRelease_No");
    const auto total = named("ppTotalWeight");
    ASSERT_EQ(release.size(), 1u);
    ASSERT_EQ(total.size(), 1u);
    EXPECT_LT(release.front()->Rect.top(), total.front()->Rect.top());
    EXPECT_GE(total.front()->Rect.top(), release.front()->Rect.bottom() - 0.001) << "nothing drawn over the check row";
    const QString pdf = PdfText(Session->LastReportFileName);
    EXPECT_TRUE(pdf.contains("Prepaid")) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains("Release No : RN-77")) << pdf.toStdString();
}

// Printed as in transit: no stock moves, the receipt becomes the next ML id of the
// warehouse (JOBNO + 1) and waits unprinted; received on its check tab with one line
// lowered, it posts as MR with the stock as received.
TEST_F(ReceiveDeskTest, AnInTransitReceiptMovesNothingUntilItIsReceivedAsChecked)
{
    TFReceiveDesk* desk = Open("MP");
    ASSERT_TRUE(desk);
    const auto before = Stock();
    const int job = JobNo();
    const int numbered = Numbered();
    const int key = MakeReceipt(desk, "PO TEST 2", "PO 2");
    ASSERT_GT(key, 0);
    desk->GoToTab(desk->Tab_Ticket);
    Dialog(Dir.filePath("transit.pdf"));
    ChooseType(1);
    PressPrint(desk->ppDTReport);
    desk->BtPrintClick();
    QCoreApplication::processEvents();
    const QString id = "ML" + QString::asprintf("%6.6d", job + 1);
    EXPECT_EQ(TicketRow(key), "ML F F " + id + " 0") << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(JobNo(), job + 1);
    EXPECT_EQ(Numbered(), numbered) << "no MR number";
    EXPECT_EQ(Stock(), before) << "goods in transit are not ours yet";
    EXPECT_EQ(Scalar(QString("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = %1 AND DEBITQUANTITYFLAG = 0 AND "
                             "DEBITALLOCATEDFLAG = 1").arg(key)),
              "3");
    ASSERT_TRUE(QFileInfo::exists(Session->LastReportFileName)) << Session->LastReportFileName.toStdString();
    EXPECT_TRUE(QFileInfo(Session->LastReportFileName).completeBaseName().contains(id))
        << Session->LastReportFileName.toStdString();
    const QString text = PdfText(Session->LastReportFileName);
    EXPECT_TRUE(text.contains("MATERIAL IN TRANSIT")) << text.toStdString();
    EXPECT_TRUE(text.simplified().contains("M/L " + QString::asprintf("%6.6d", job + 1))) << text.toStdString();

    // Arrived: the check tab, one line lowered, printed as received.
    desk = Open("ML");
    ASSERT_TRUE(desk);
    EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_DT);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
    desk->DBGridOrdersDblClick();
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_DTCheck) << BoxTexts().join(" / ").toStdString();
    ASSERT_TRUE(Dm->ThinTicketItems.Locate("PROD_UNIQUENUM", 100, {}));
    Dm->ThinTicketItems.Edit();
    Dm->ThinTicketItems.FieldByName("DEBITQUANTITY")->SetAsFloat(8);
    Dm->ThinTicketItems.Post();
    desk->GetTotalWeight();
    Shot(desk, "receive-check");
    EXPECT_EQ(Scalar(QString("SELECT CAST(DEBITQUANTITY AS NUMERIC(18,3)) || ' ' || CAST(DEBITALLOCATED AS NUMERIC(18,3)) "
                             "FROM TICKETITEMS WHERE TICKET_UNIQUENUM = %1 AND PROD_UNIQUENUM = 100").arg(key)),
              "8.000 8.000");
    Dialog(Dir.filePath("arrived.pdf"));
    PressPrint(desk->ppDTReport);
    desk->BtPrintClick();
    QCoreApplication::processEvents();
    EXPECT_EQ(TicketRow(key).section(' ', 0, 1), "MR T") << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(Numbered(), numbered + 1);
    auto after = Stock();
    EXPECT_DOUBLE_EQ(after[100].first, before.at(100).first + 8);
    EXPECT_DOUBLE_EQ(after[102].first, before.at(102).first + 4);
}

// The menu's three receive buttons open the receive desk on their stage's tab.
TEST_F(ReceiveDeskTest, TheMenusReceiveButtonsOpenTheDeskOnTheirTabs)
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
    struct StageButton {
        TColorSpeedButton* Button;
        const char* Tab;
    };
    for (const StageButton b : {StageButton{menu->BtMRPL, "Tab_Orders"}, StageButton{menu->BtMRDT, "Tab_DT"},
                                StageButton{menu->BtMRREP, "Tab_Reprint"}}) {
        QString tab;
        auto close = WhenModal<TFReceiveDesk>([&tab](TFReceiveDesk& desk) {
            tab = desk.PageControl->ActivePage()->objectName();
            Shot(&desk, "receive-from-menu-" + tab);
            desk.close();
        });
        b.Button->Click();
        EXPECT_EQ(tab, b.Tab) << b.Button->objectName().toStdString();
    }
    EXPECT_FALSE(BoxTexts().join("\n").contains("not yet available")) << BoxTexts().join(" / ").toStdString();
    menu.reset();
    SetWarehousesMenuDeskCreator(nullptr);
}

// What a clerk may type or meet that must not make a line, a ticket or an error: each
// case leaves the receipt as the server holds it.
TEST_F(ReceiveDeskTest, BadInputMakesNoLineAndNoTicket)
{
    // A warehouse without trucks: the truck choice is hidden, its list holds the empty choice.
    AsOwner("UPDATE VEHICLES SET HOUSE_UNIQUENUM = 2 WHERE HOUSE_UNIQUENUM = 1 AND COALESCE(VEH_TYPE, 'T') = 'T'");
    TFReceiveDesk* desk = Open("MP");
    ASSERT_TRUE(desk);
    const int key = MakeReceipt(desk, "PO TEST 3", "PO 3");
    ASSERT_GT(key, 0);
    desk->GoToTab(desk->Tab_Ticket);
    EXPECT_FALSE(desk->PTruck->isVisible()) << "Nisku has no trucks now";
    EXPECT_EQ(desk->DBLookupTruck->count(), 1) << "only the empty first choice";
    EXPECT_EQ(desk->DBLookupTruck->itemText(0), "");
    desk->GoToTab(desk->Tab_Products);
    const auto lines = [&] {
        return Scalar(QString("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = %1").arg(key)).toInt();
    };
    const int had = lines();
    const struct {
        const char* product;
        const char* qty;
        bool message;
    } cases[] = {
        {"LIME", "-5", false},                      // discarded, 0 shown
        {"LIME", "99999999999999999", true},        // weight leaves the fixed-point range
        {"", "5", false},                           // Enter with an empty lookup
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.product) + " " + c.qty);
        const size_t boxes = Boxes->Calls().size();
        if (*c.product) {
            Session->LookupRequested = true;
            desk->ELookUpInventory->SetLookupText(c.product);
            ASSERT_TRUE(Dm->ThinInventory.Locate("PROD_NAME", c.product, {}));
            desk->DBGridInventoryDblClick();
        } else {
            desk->SetLookupTextQuiet(QString());
        }
        desk->Eqty->setText(c.qty);
        desk->EqtyKeyPress();
        EXPECT_EQ(lines(), had) << "no line";
        EXPECT_EQ(Boxes->Calls().size() > boxes, c.message) << BoxTexts().join(" / ").toStdString();
        if (QString(c.qty).startsWith('-')) EXPECT_EQ(desk->Eqty->FloatValue(), 0.0);
    }
    // A line without a product key goes at the next weight pass; a negative quantity is 0.
    AsOwner(QString("UPDATE TICKETITEMS SET PROD_UNIQUENUM = 0 WHERE TICKET_UNIQUENUM = %1 AND PROD_NAME = 'BARITE'")
                         .arg(key));
    AsOwner(QString("UPDATE TICKETITEMS SET DEBITQUANTITY = -3 WHERE TICKET_UNIQUENUM = %1 AND PROD_NAME = 'SODA ASH'")
                         .arg(key));
    desk->OpenTicketLines();
    desk->GetTotalWeight();
    EXPECT_EQ(lines(), had - 1);
    EXPECT_EQ(Scalar(QString("SELECT CAST(DEBITQUANTITY AS INTEGER) || ' ' || CAST(DEBITALLOCATED AS INTEGER) || ' ' || "
                             "CAST(WEIGHT AS INTEGER) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = %1 AND PROD_NAME = 'SODA ASH'")
                         .arg(key)),
              "0 0 0");
    EXPECT_EQ(desk->DeskTotalWeight.Count(), 1000000) << "4 x 25 kg of caustic soda";

    // A blank identification is neither opened nor stored.
    desk->GoToTab(desk->Tab_Orders);
    const int tickets = Scalar("SELECT COUNT(*) FROM TICKETS").toInt();
    desk->BtInsertClick();
    desk->ThinOrders.FieldByName("TICKET_ID")->SetAsString("   ");
    desk->DBGridOrdersDblClick();
    EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_Orders);
    desk->BtPostClick();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TICKETS").toInt(), tickets);

    // A ticket another client holds shows the holder and opens no editor.
    desk->BtRefreshDeliveryPrepClick();
    auto other = SecondClient("ADMIN");
    ASSERT_EQ(ExecOn(other.get(), "INSERT INTO SESSION_VARS (USER_UNIQUENUM, HOUSE_UNIQUENUM) VALUES (1001, 1)"), "");
    ASSERT_EQ(ExecOn(other.get(), QString("EXECUTE PROCEDURE TICKET_LOCK(%1)").arg(key)), "");
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
    desk->DBGridOrdersDblClick();
    EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_Orders) << "no editor";
    EXPECT_TRUE(desk->StaticInUseByUser->text().contains("CLERK")) << desk->StaticInUseByUser->text().toStdString();
}

// New rows always take a fresh key, even after a ticket was opened; a mud company picker
// closed without a choice makes nothing and says nothing, whatever row it stood on.
TEST_F(ReceiveDeskTest, NewRowsTakeFreshKeysAndAClosedPickerMakesNothing)
{
    TFReceiveDesk* desk = Open("MP");
    ASSERT_TRUE(desk);
    const int first = MakeReceipt(desk, "PO TEST 4", "PO 4");
    ASSERT_GT(first, 0);
    desk->GoToTab(desk->Tab_Orders);
    desk->BtInsertClick();
    desk->ThinOrders.FieldByName("TICKET_ID")->SetAsString("PO TEST 5");
    desk->BtPostClick();
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_ID", "PO TEST 5", {}));
    const int second = FieldInt(desk->ThinOrders, "TICKET_UNIQUENUM");
    EXPECT_GT(second, 0);
    EXPECT_NE(second, first) << "a fresh key, not the ticket opened before";
    EXPECT_EQ(Scalar(QString("SELECT TICKET_ID FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(first)), "PO TEST 4");

    // An in-active mud company under the picker's cursor, the picker closed.
    AsOwner("UPDATE MUDCOMPANIES SET MUD_STATUS = 'F' WHERE MUD_UNIQUENUM = 11");
    const size_t boxes = Boxes->Calls().size();
    auto mud = WhenModal<TFMudCompanies>([](TFMudCompanies& p) {
        DM->ThinMudCompanies.Locate("MUD_UNIQUENUM", 11, {});
        p.close();
    });
    desk->DBGridOrdersDblClick();
    EXPECT_EQ(Boxes->Calls().size(), boxes) << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_Orders);
    EXPECT_EQ(Scalar(QString("SELECT COUNT(*) FROM TICKETS WHERE TICKET_UNIQUENUM = %1 AND MUD_UNIQUENUM > 0").arg(second)), "0");
}

// A receipt with a line of no quantity is refused before anything is numbered or posted;
// once corrected it posts with one number.  A cancelled print dialog after posting, a
// second print and the print queue post nothing more.
TEST_F(ReceiveDeskTest, ARefusedReceiptStaysUnpostedAndAPostedOneNeverPostsAgain)
{
    TFReceiveDesk* desk = Open("MP");
    ASSERT_TRUE(desk);
    const auto before = Stock();
    const int numbered = Numbered();
    const int key = MakeReceipt(desk, "PO TEST 6", "PO 6");
    ASSERT_GT(key, 0);
    AsOwner(QString("UPDATE TICKETITEMS SET DEBITQUANTITY = 0 WHERE TICKET_UNIQUENUM = %1 AND PROD_NAME = 'BARITE'")
                         .arg(key));
    desk->OpenTicketLines();
    desk->GoToTab(desk->Tab_Ticket);
    Dialog(Dir.filePath("refused.pdf"));
    ChooseType(0);
    PressPrint(desk->ppDTReport);
    desk->BtPrintClick();
    QCoreApplication::processEvents();
    EXPECT_TRUE(BoxTexts().contains("Cannot post Zero Qty Products\rlike: BARITE\r\rEither Correct the Product Qty or "
                                    "Delete the Product"))
        << BoxTexts().join(" / ").toStdString();
    EXPECT_TRUE(BoxTexts().contains("Failed to Post and Print\r\rCorrect and try again")) << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(TicketRow(key), "MP F F PO TEST 6 0") << "not posted, not numbered";
    EXPECT_EQ(Numbered(), numbered);
    EXPECT_EQ(Stock(), before);
    EXPECT_FALSE(QFile::exists(Dir.filePath("refused.pdf")));

    // Corrected; the print dialog cancelled after the preview posted.
    AsOwner(QString("UPDATE TICKETITEMS SET DEBITQUANTITY = 10 WHERE TICKET_UNIQUENUM = %1 AND PROD_NAME = 'BARITE'")
                         .arg(key));
    desk = Open("MP");
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
    desk->DBGridOrdersDblClick();
    Dialog(QString());
    ChooseType(0);
    PressPrint(desk->ppDTReport);
    desk->BtPrintClick();
    QCoreApplication::processEvents();
    EXPECT_EQ(TicketRow(key).section(' ', 0, 1), "MR T") << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(Numbered(), numbered + 1);
    const auto posted = Stock();
    EXPECT_DOUBLE_EQ(posted.at(100).first, before.at(100).first + 10);
    const QString row = TicketRow(key);

    // Printed again from the reprint tab, then from the print queue.
    desk = Open("MR");
    ASSERT_TRUE(desk);
    Session->LookupRequested = true;
    desk->ELookUpReprint()->SetLookupText(row.section(' ', 3, 3));
    Dialog(Dir.filePath("reprint.pdf"));
    PressPrint(desk->ppDTReport);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
    desk->DBGridReprintDblClick();
    QCoreApplication::processEvents();
    EXPECT_TRUE(QFile::exists(Dir.filePath("reprint.pdf")) || QFileInfo::exists(Session->LastReportFileName));
    Session->PrintQueueTicketUniqueNum = key;
    PressPrint(desk->ppDTReport);
    Dialog(Dir.filePath("queue.pdf"));
    EXPECT_TRUE(desk->PrintQueue(nullptr));
    QCoreApplication::processEvents();
    EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_Reprint);
    // Printing marks it printed; its type, number and id stay.
    EXPECT_EQ(TicketRow(key).section(' ', 0, 1) + " " + TicketRow(key).section(' ', 3), row.section(' ', 0, 1) + " " + row.section(' ', 3));
    EXPECT_EQ(TicketRow(key).section(' ', 2, 2), "T");
    EXPECT_EQ(Numbered(), numbered + 1);
    EXPECT_EQ(Stock(), posted);
}

// The server killed at each step of each posting routine in turn, restarted, and the
// receipt printed again: posted (or put in transit) once, one number, the stock as the
// stage says.
TEST_F(ReceiveDeskTest, AServerKilledAtAnyPostingStepLeavesOneOutcomeAfterThePrintAgain)
{
    const struct {
        const char* step;
        int choice;
    } cases[] = {{"numbered", 0},    {"number stored", 0}, {"weight stored", 0},     {"final post", 0},
                 {"receipt post", 0}, {"job number", 1},    {"lines flagged", 1}, {"in transit stored", 1}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        TFReceiveDesk* desk = Open("MP");
        ASSERT_TRUE(desk);
        const auto before = Stock();
        const int numbered = Numbered();
        const int job = JobNo();
        const int key = MakeReceipt(desk, QString("PO KILL %1").arg(++n), QString("PO K%1").arg(n));
        ASSERT_GT(key, 0);
        desk->GoToTab(desk->Tab_Ticket);
        bool killed = false;
        desk->OnStep = [&killed, step = QString::fromLatin1(c.step)](const QString& at) {
            if (at == step && !killed) {
                killed = true;
                Server().Kill();
            }
        };
        const QString pdf = Dir.filePath(QString("kill-%1.pdf").arg(n));
        Dialog(pdf);
        ChooseType(c.choice);
        PressPrint(desk->ppDTReport);
        desk->BtPrintClick();
        QCoreApplication::processEvents();
        desk->OnStep = nullptr;
        ASSERT_TRUE(killed) << BoxTexts().join(" / ").toStdString();
        EXPECT_FALSE(QFile::exists(pdf)) << "nothing printed";
        ASSERT_TRUE(Server().Start()) << Server().Error().toStdString();
        Socket->Close();
        bool verified = false;
        LogInSocket(*Socket, Server(), RoadLoginName("ADMIN"), &verified);
        ASSERT_TRUE(verified);
        UpdateSessionVars();
        // A killed server never ran its disconnect trigger: the dead connection's ticket
        // locks are let go as an administrator would.
        AsOwner(QString("DELETE FROM TICKETLOCKS WHERE TICKET_UNIQUENUM = %1").arg(key));
        EXPECT_EQ(TicketRow(key).left(4), "MP F") << "the routine left nothing half";
        EXPECT_EQ(JobNo(), job);
        EXPECT_EQ(Stock(), before);

        desk = Open("MP");
        ASSERT_TRUE(desk);
        ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
        desk->DBGridOrdersDblClick();
        ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Ticket)
            << BoxTexts().join(" / ").toStdString() << desk->PageControl->ActivePage()->objectName().toStdString()
            << desk->StaticInUseByUser->text().toStdString();
        Dialog(pdf);
        ChooseType(c.choice);
        PressPrint(desk->ppDTReport);
        desk->BtPrintClick();
        QCoreApplication::processEvents();
        EXPECT_TRUE(QFileInfo::exists(Session->LastReportFileName)) << BoxTexts().join(" / ").toStdString();
        const auto after = Stock();
        if (c.choice == 0) {
            EXPECT_EQ(TicketRow(key).left(4), "MR T");
            EXPECT_EQ(Numbered(), numbered + 1) << "one number";
            EXPECT_EQ(JobNo(), job);
            EXPECT_DOUBLE_EQ(after.at(100).first, before.at(100).first + 10);
            EXPECT_DOUBLE_EQ(after.at(102).first, before.at(102).first + 4);
        } else {
            EXPECT_EQ(TicketRow(key), "ML F F ML" + QString::asprintf("%6.6d", job + 1) + " 0");
            EXPECT_EQ(JobNo(), job + 1);
            EXPECT_EQ(Numbered(), numbered);
            EXPECT_EQ(after, before);
        }
    }
}

// Two posted receipts selected on the reprint tab and e-mailed: the SMTP sink gets two
// messages, each with its ticket's PDF, and nothing posts again.
TEST_F(ReceiveDeskTest, EmailingTwoSelectedReceiptsSendsTwoMessagesWithTheirPdfs)
{
    mailtest::SmtpSink sink;
    ASSERT_TRUE(sink.Started()) << sink.StartError.toStdString();
    MailThroughSink(sink.Port, "office@site.test");
    std::vector<int> keys;
    for (int i = 0; i < 2; ++i) {
        TFReceiveDesk* desk = Open("MP");
        ASSERT_TRUE(desk);
        const int key = MakeReceipt(desk, QString("PO MAIL %1").arg(i), QString("PO M%1").arg(i));
        desk->GoToTab(desk->Tab_Ticket);
        Dialog(Dir.filePath(QString("mail-%1.pdf").arg(i)));
        ChooseType(0);
        PressPrint(desk->ppDTReport);
        desk->BtPrintClick();
        QCoreApplication::processEvents();
        ASSERT_EQ(TicketRow(key).left(4), "MR T") << BoxTexts().join(" / ").toStdString();
        keys.push_back(key);
    }
    const int numbered = Numbered();
    const auto stock = Stock();
    TFReceiveDesk* desk = Open("MR");
    ASSERT_TRUE(desk);
    Session->LookupRequested = true;
    desk->ELookUpReprint()->SetLookupText("#");
    for (int key : keys) {
        ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
        desk->DBGridReprint()->SelectRecord();
    }
    // Every preview of the batch printed as the user would.
    QTimer presser;
    presser.setInterval(10);
    QObject::connect(&presser, &QTimer::timeout, [desk] {
        TppPreview* p = TppPreview::ForReport(&desk->ppDTReport);
        if (!p || p->Viewer()->Busy() || p->Viewer()->PageCount() < 1) return;
        QPointer<QWidget> form(p->Form());
        p->FBtnPrint->Click();
        if (form && form->isVisible()) form->close();
    });
    presser.start();
    Boxes->SetAnswer("Yes");
    PrintMode = 2;  // as the e-mail address dialog's OK leaves it
    desk->RMB_Execute();
    PrintMode = 0;
    presser.stop();
    Boxes->SetAnswer(QString());
    EXPECT_TRUE(BoxTexts().contains("Attempting to Email 2 selected tickets")) << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(sink.Count(), 2) << BoxTexts().join(" / ").toStdString();
    for (int i = 1; i <= 2; ++i) {
        const QJsonObject msg = sink.Message(i);
        ASSERT_FALSE(msg.isEmpty());
        const QJsonArray atts = msg["attachments"].toArray();
        ASSERT_EQ(atts.size(), 1);
        EXPECT_TRUE(atts[0].toObject()["name"].toString().endsWith(".pdf"));
    }
    EXPECT_EQ(Numbered(), numbered);
    EXPECT_EQ(Stock(), stock);
}

// The header's stock-transfer marker stands once in front of the description and goes
// with the sales type; a receipt put in transit goes back to the list by Revert, moving
// nothing.
TEST_F(ReceiveDeskTest, TheTransferMarkerStandsOnceAndRevertReturnsAnInTransitReceipt)
{
    TFReceiveDesk* desk = Open("MP");
    ASSERT_TRUE(desk);
    const int key = MakeReceipt(desk, "PO TEST 7", "PO 7");
    desk->GoToTab(desk->Tab_Ticket);
    EXPECT_FALSE(desk->DBCPrepaid->isVisible()) << "Nisku is no manufacture plant";
    const struct {
        int index;
        const char* title;
        bool marked;
    } cases[] = {{2, "Supplier", true}, {2, "Supplier", true}, {0, "Wholesaler", false}, {1, "Supplier", false}};
    for (const auto& c : cases) {
        desk->DBComboSalesType->setCurrentIndex(c.index);
        desk->DBComboSalesTypeCloseUp();
        const QString text = FieldText(Dm->ThinTickets, "DESCRIPTION");
        EXPECT_EQ(text.startsWith("STOCK TRANSFER - "), c.marked) << c.index;
        EXPECT_FALSE(text.mid(1).contains("STOCK TRANSFER - ")) << "once";
        EXPECT_EQ(desk->GroupBox2->title(), c.title);
    }
    desk->BtPostClick();

    const auto before = Stock();
    Dialog(Dir.filePath("revert.pdf"));
    ChooseType(1);
    PressPrint(desk->ppDTReport);
    desk->BtPrintClick();
    QCoreApplication::processEvents();
    ASSERT_EQ(TicketRow(key).left(2), "ML") << BoxTexts().join(" / ").toStdString();
    desk = Open("ML");
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
    Boxes->SetAnswer("Yes");
    desk->BtRevertClick();
    Boxes->SetAnswer(QString());
    EXPECT_TRUE(BoxTexts().contains("Revert " + TicketRow(key).section(' ', 3, 3) + " to a Material Received Order?"))
        << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(TicketRow(key).left(2), "MP");
    EXPECT_EQ(Stock(), before);
}

// A receipt without supplier, and one whose purchase order (quotes, dashes and all) was
// used by another receipt, are refused before anything is numbered or posted.
TEST_F(ReceiveDeskTest, AMissingSupplierOrAUsedPurchaseOrderStopsThePrint)
{
    const QString po = "PO O'DUP; --";
    TFReceiveDesk* desk = Open("MP");
    ASSERT_TRUE(desk);
    const int first = MakeReceipt(desk, "PO TEST 8", po);
    desk->GoToTab(desk->Tab_Ticket);
    Dialog(Dir.filePath("first.pdf"));
    ChooseType(0);
    PressPrint(desk->ppDTReport);
    desk->BtPrintClick();
    QCoreApplication::processEvents();
    const QString firstId = TicketRow(first).section(' ', 3, 3);
    ASSERT_EQ(TicketRow(first).left(4), "MR T") << BoxTexts().join(" / ").toStdString();
    const int numbered = Numbered();

    desk = Open("MP");
    const int second = MakeReceipt(desk, "PO TEST 9", po);
    desk->GoToTab(desk->Tab_Ticket);
    qsizetype at = BoxTexts().size();
    desk->BtPrintClick();
    EXPECT_EQ(BoxTexts().mid(at), QStringList{"Purchase Order: " + po + "\rhas already been used by TicketID: " + firstId});
    EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_Ticket);

    AsOwner(QString("UPDATE TICKETS SET SUP_UNIQUENUM = NULL, PURCHASEORDER = 'PO 9' WHERE TICKET_UNIQUENUM = %1").arg(second));
    at = BoxTexts().size();
    bool pickerShown = false;
    auto picker = WhenModal<TFCustomers>([&pickerShown](TFCustomers& p) {
        pickerShown = true;
        p.close();
    });
    desk->BtPrintClick();
    EXPECT_EQ(BoxTexts().mid(at), QStringList{"Supplier Missing"});
    EXPECT_TRUE(pickerShown) << "the supplier tab opens the picker";
    EXPECT_EQ(TicketRow(second), "MP F F PO TEST 9 0");
    EXPECT_EQ(Numbered(), numbered);
}

// A line the server refuses: its error shows once and the lines shown are the stored ones.
TEST_F(ReceiveDeskTest, ARefusedLineShowsItsErrorOnceAndTheStoredLines)
{
    AsOwner("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, HOUSE_UNIQUENUM, TICKET_ID) VALUES "
                     "(990098, 'XX', 9, 'REFUSE MARK')");
    AsOwner("CREATE OR ALTER TRIGGER TEST_REFUSE_RECEIVED_LINE FOR TICKETITEMS ACTIVE BEFORE INSERT POSITION 90 AS "
                     "DECLARE X INTEGER; BEGIN IF (NEW.DEBITALLOCATED = 7 AND EXISTS (SELECT 1 FROM TICKETS WHERE "
                     "TICKET_UNIQUENUM = 990098)) THEN X = 1 / 0; END");
    TFReceiveDesk* desk = Open("MP");
    ASSERT_TRUE(desk);
    const int key = MakeReceipt(desk, "PO TEST 10", "PO 10");
    const QString lines = Scalar(QString("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = %1").arg(key));
    const qsizetype at = BoxTexts().size();
    AddLine(desk, "LIME", "7");
    EXPECT_EQ(BoxTexts().size() - at, 1) << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(Scalar(QString("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = %1").arg(key)), lines);
    EXPECT_EQ(QString::number(Dm->ThinTicketItems.RecordCount()), lines) << "the lines shown are the server's";
    EXPECT_FALSE(Dm->ThinTicketItems.HasPendingChanges());
    AsOwner("DELETE FROM TICKETS WHERE TICKET_UNIQUENUM = 990098");
    AddLine(desk, "LIME", "7");
    EXPECT_EQ(Scalar(QString("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = %1").arg(key)).toInt(),
              lines.toInt() + 1)
        << "stored once the cause is gone";
}

// Another client takes the next MR number while the preview shows the peeked one: the
// copies print the number the receipt was given and its stored completion.
TEST_F(ReceiveDeskTest, TheCopiesPrintTheStoredNumberWhenAnotherClientPostedMeanwhile)
{
    TFReceiveDesk* desk = Open("MP");
    ASSERT_TRUE(desk);
    const int key = MakeReceipt(desk, "PO TEST 11", "PO 11");
    desk->GoToTab(desk->Tab_Ticket);
    auto other = SecondClient("CLERK");
    QString taken;
    Previews = std::make_unique<QTimer>();
    QTimer* t = Previews.get();
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, [&, t] {
        TppPreview* p = TppPreview::ForReport(&desk->ppDTReport);
        if (!p || p->Viewer()->Busy() || p->Viewer()->PageCount() < 1) return;
        t->stop();
        TThinClientDataSet next;
        next.Name = QStringLiteral("ThinGetNextTicketNo");
        next.SetThinClientSocket(other.get());
        next.SetSQLText(QStringLiteral("SELECT * FROM W_GET_NEXT_TICKETNO (:HOUSE_UNIQUENUM, :MUD_UNQIUENUM, :TICKET_TYPE, :POSTIT)"));
        if (ThinOpen(&next, {1, 10, "MR", "T"})) taken = FieldText(next, "TICKET_ID");
        ExecOn(other.get(), "COMMIT");
        QPointer<QWidget> form(p->Form());
        p->FBtnPrint->Click();
        if (form && form->isVisible()) form->close();
    });
    t->start();
    Dialog(Dir.filePath("meanwhile.pdf"));
    ChooseType(0);
    desk->BtPrintClick();
    QCoreApplication::processEvents();
    const QString stored = TicketRow(key).section(' ', 3, 3);
    ASSERT_FALSE(taken.isEmpty());
    EXPECT_EQ(taken, desk->ComingTicketId) << "the other client took the number the preview showed";
    EXPECT_NE(stored, taken);
    ASSERT_TRUE(QFileInfo::exists(Session->LastReportFileName)) << BoxTexts().join(" / ").toStdString();
    const QString text = PdfText(Session->LastReportFileName).simplified();
    EXPECT_TRUE(text.contains(("M/R " + FormatTicketIdLabel(stored)).simplified() + " ")) << text.toStdString();
    EXPECT_FALSE(text.contains(("M/R " + FormatTicketIdLabel(taken)).simplified() + " ")) << text.toStdString();
    EXPECT_TRUE(text.contains("Completed")) << text.toStdString();
}

// The Mud Products tab shows the products register over the desk; the product picked
// there is found again on the line tab, and a register closed without a pick only goes back.
TEST_F(ReceiveDeskTest, TheProductsRegisterRoundTripFindsThePickedProduct)
{
    TFReceiveDesk* desk = Open("MP");
    ASSERT_TRUE(desk);
    MakeReceipt(desk, "PO TEST 12", "PO 12");
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Products);
    for (const char* pick : {"SHALE INHIBITOR", ""}) {
        bool shown = false;
        auto answer = WhenModal<TFMudProducts>([&](TFMudProducts& p) {
            shown = true;
            TDataSet* list = p.DSPick.DataSet();
            if (*pick && list && list->Locate("PROD_NAME", pick, {})) p.DBGridDblClick();
            else p.close();
        });
        desk->GoToTab(desk->Tab_MudProducts);
        EXPECT_TRUE(shown) << pick;
        EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_Products) << pick;
        if (*pick) {
            EXPECT_EQ(FieldText(Dm->ThinInventory, "PROD_NAME"), pick);
            EXPECT_EQ(desk->ZeroStockThreshold, -0.00005);
            EXPECT_TRUE(QString(pick).startsWith(desk->ELookUpInventory->text())) << desk->ELookUpInventory->text().toStdString();
        }
    }
}

// A clerk's keys only: the product looked up and taken with Enter from the stock grid, a
// quantity typed and Enter, line after line: each line is made and the desk still paints
// what is typed next (its repaints were once lost in the weight pass after a line).
TEST_F(ReceiveDeskTest, AQuantityTypedWithEnterMakesTheLineAndTheDeskPaintsOn)
{
    TFReceiveDesk* desk = Open("MP");
    ASSERT_TRUE(desk);
    const int key = MakeReceipt(desk, "PO KEYS 1", "PO K1");
    ASSERT_GT(key, 0);
    desk->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(desk));
    desk->GoToTab(desk->Tab_Products);
    const auto lines = [&] {
        return Scalar(QString("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = %1").arg(key)).toInt();
    };
    const int had = lines();
    int n = 0;
    for (const char* product : {"LIM", "CAUS", "BAR"}) {
        SCOPED_TRACE(product);
        desk->ELookUpInventory->setFocus();
        QTest::keyClicks(desk->ELookUpInventory, product);
        QTest::keyClick(desk->ELookUpInventory, Qt::Key_Return);
        QTest::keyClick(desk->ELookUpInventory, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), desk->DBGridInventory);
        QTest::keyClick(desk->DBGridInventory, Qt::Key_Return);
        ASSERT_EQ(QApplication::focusWidget(), desk->Eqty);
        QTest::keyClicks(desk->Eqty, "5");
        QTest::keyClick(desk->Eqty, Qt::Key_Return);
        EXPECT_EQ(lines(), had + ++n);
        EXPECT_EQ(QApplication::focusWidget(), desk->ELookUpInventory);
        EXPECT_TRUE(PaintsWhenAsked(desk->Eqty)) << "the desk no longer paints";
    }
}

namespace {

/// The column of a grid that shows a field, -1 when none does.
int ColumnOf(TwwDBGrid* grid, const QString& field)
{
    const auto& columns = grid->Columns();
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].FieldName.compare(field, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

/// The texts a grid's column shows, row by row.
QStringList ColumnTexts(TwwDBGrid* grid, const QString& field)
{
    QStringList texts;
    const int column = ColumnOf(grid, field);
    if (column < 0) return texts;
    for (int row = 0; row < grid->GridModel()->rowCount(); ++row) texts << grid->GridModel()->CellText(row, column);
    return texts;
}

}  // namespace

// Both receive lists name, under "In Use by", the user who holds a receipt, and group the
// date and time it was entered under "Entered".
TEST_F(ReceiveDeskTest, TheListsNameWhoHoldsAReceiptAndWhenItWasEntered)
{
    TFReceiveDesk* desk = Open("MP");
    ASSERT_TRUE(desk);
    desk->BtInsertClick();
    desk->ThinOrders.FieldByName("TICKET_ID")->SetAsString("HELD 1");
    desk->BtPostClick();
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_ID", "HELD 1", {}));
    const int key = FieldInt(desk->ThinOrders, "TICKET_UNIQUENUM");
    ASSERT_GT(key, 0);
    auto other = SecondClient("ADMIN");
    ASSERT_EQ(ExecOn(other.get(), "INSERT INTO SESSION_VARS (USER_UNIQUENUM, HOUSE_UNIQUENUM) VALUES (1001, 1)"), "");
    ASSERT_EQ(ExecOn(other.get(), QString("EXECUTE PROCEDURE TICKET_LOCK(%1)").arg(key)), "");
    const QString holder = Scalar(QString("SELECT USER_NAME FROM TICKETLOCKS WHERE TICKET_UNIQUENUM = %1").arg(key));
    ASSERT_FALSE(holder.isEmpty());

    const struct {
        const char* list;
        const char* type;
    } cases[] = {{"Receive List", "MP"}, {"Transfer Recvd", "ML"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        AsOwner(QString("UPDATE TICKETS SET TICKET_TYPE = '%1' WHERE TICKET_UNIQUENUM = %2").arg(c.type).arg(key));
        TwwDBGrid* grid = nullptr;
        if (QString(c.type) == "MP") {
            desk->BtRefreshDeliveryPrepClick();
            grid = desk->DBGridOrdersRO;
        } else {
            desk->GoToTab(desk->Tab_DT);
            grid = desk->DBGridRets;
        }
        ASSERT_TRUE(grid);
        ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
        const int inUse = ColumnOf(grid, "LOCK_USER_NAME");
        ASSERT_GE(inUse, 0) << grid->Selected().join(" | ").toStdString();
        EXPECT_EQ(grid->Columns()[size_t(inUse)].Title, "In Use\nby");
        EXPECT_TRUE(ColumnTexts(grid, "LOCK_USER_NAME").contains(holder)) << ColumnTexts(grid, "LOCK_USER_NAME").join(",").toStdString();
        for (const char* field : {"TDATE", "TTIME"}) {
            const int at = ColumnOf(grid, field);
            ASSERT_GE(at, 0) << field;
            EXPECT_EQ(grid->Columns()[size_t(at)].Group, "Entered") << field;
        }
        Shot(desk, QString("receive-list-held-%1").arg(c.type));
    }
}

// On "Edit Products" the receipt's identification and key stand under its lines, and the
// quantity box reads 0.000 before the first line and again after each line the keys make.
TEST_F(ReceiveDeskTest, TheLineTabNamesTheReceiptAndTheQuantityStartsAtZero)
{
    TFReceiveDesk* desk = Open("MP");
    ASSERT_TRUE(desk);
    const int key = MakeReceipt(desk, "po lines 1", "PO LINES 1");
    ASSERT_GT(key, 0);
    desk->GoToTab(desk->Tab_Ticket);
    desk->GoToTab(desk->Tab_Products);
    QStringList labels;
    for (QLabel* l : desk->Tab_Products->findChildren<QLabel*>())
        if (l->isVisible()) labels << l->text();
    EXPECT_TRUE(labels.contains("Receipt")) << labels.join(" | ").toStdString();
    EXPECT_TRUE(labels.contains("PO LINES 1")) << labels.join(" | ").toStdString();
    EXPECT_TRUE(labels.contains(QString::number(key))) << labels.join(" | ").toStdString();
    EXPECT_EQ(desk->Eqty->text(), "0.000");

    desk->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(desk));
    Session->LookupRequested = true;
    desk->ELookUpInventory->SetLookupText("BARITE");
    ASSERT_TRUE(Dm->ThinInventory.Locate("PROD_NAME", "BARITE", {}));
    desk->DBGridInventoryDblClick();
    ASSERT_EQ(QApplication::focusWidget(), desk->Eqty);
    QTest::keyClicks(desk->Eqty, "7");
    QTest::keyClick(desk->Eqty, Qt::Key_Return);
    EXPECT_EQ(Scalar(QString("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = %1 AND PROD_NAME = 'BARITE' AND "
                             "DEBITQUANTITY = 7").arg(key)),
              "1");
    EXPECT_EQ(desk->Eqty->text(), "0.000");
    Shot(desk, "receive-edit-products-receipt");
}

// While the reprint list paints, status panel 2 names the grid, its first field and
// whether that field can be changed.
TEST_F(ReceiveDeskTest, TheReprintListSaysWhetherItsFirstFieldCanBeChanged)
{
    TFReceiveDesk* desk = Open("MR");
    ASSERT_TRUE(desk);
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Reprint);
    ASSERT_FALSE(desk->ThinOrders.IsEmpty()) << "the demo's posted receipt";
    desk->DBGridReprint()->grab();
    EXPECT_EQ(desk->StatusBar->PanelText(1), "DBGridReprint TICKET_ID = Visible ");
    desk->ThinOrders.FieldByName("TICKET_ID")->ReadOnly = true;
    desk->DBGridReprint()->grab();
    EXPECT_EQ(desk->StatusBar->PanelText(1), "DBGridReprint TICKET_ID = Not Visible ");
}

// The product-name switch is the session's: the mud company picker of a new receipt and
// the county picker turn the product list to the bought-as name; opening a receipt turns
// it back to the sold-as name.
TEST_F(ReceiveDeskTest, TheMudCompanyAndCountyPickersTurnTheProductListToTheBoughtAsName)
{
    Session->UseUSACounties = true;
    TFReceiveDesk* desk = Open("MP");
    ASSERT_TRUE(desk);
    auto firstColumn = [&] {
        desk->GoToTab(desk->Tab_Products);
        const auto& columns = desk->DBGridInventory->Columns();
        return columns.empty() ? QString() : columns[0].FieldName + "/" + columns[0].Title;
    };
    const int key = MakeReceipt(desk, "NAMES 1", "PO NAMES 1");
    ASSERT_GT(key, 0);
    EXPECT_TRUE(Session->InventoryNameView) << "the mud company picker showed";
    EXPECT_EQ(firstColumn(), "PROD_NAME_PURCHASED/Bought as");

    desk->GoToTab(desk->Tab_Orders);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
    desk->DBGridOrdersDblClick();
    EXPECT_FALSE(Session->InventoryNameView) << "a receipt opened";
    EXPECT_EQ(firstColumn(), "PROD_NAME/Sold As");

    desk->GoToTab(desk->Tab_Ticket);
    auto county = WhenModal<TFCounties>([](TFCounties& p) { p.close(); });
    desk->BTCountyClick();
    EXPECT_TRUE(Session->InventoryNameView) << "the county picker showed";
    EXPECT_EQ(firstColumn(), "PROD_NAME_PURCHASED/Bought as");
    Shot(desk, "receive-bought-as");
}

// The product lookup searches the name the list shows: the sold-as name (or the code)
// while the list shows sold-as names, the bought-as name while it shows those.
TEST_F(ReceiveDeskTest, TheProductLookupSearchesTheNameTheListShows)
{
    TFReceiveDesk* desk = Open("MP");
    ASSERT_TRUE(desk);
    const int key = MakeReceipt(desk, "names 2", "PO NAMES 2");
    ASSERT_GT(key, 0);
    AsOwner("UPDATE INVENTORY SET PROD_NAME_PURCHASED = 'ZEPHYR WEIGHT' WHERE HOUSE_UNIQUENUM = 1 AND PROD_NAME = 'BARITE'");
    desk->GoToTab(desk->Tab_Products);
    const struct {
        bool boughtAs;
        const char* typed;
        bool found;
    } cases[] = {
        {false, "BARI", true}, {false, "ZEPH", false}, {true, "ZEPH", true}, {true, "BARI", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.boughtAs ? "bought as " : "sold as ") + c.typed);
        Session->InventoryNameView = c.boughtAs;
        desk->SetGridTitles();
        Session->LookupRequested = true;
        desk->ELookUpInventory->SetLookupText(c.typed);
        ASSERT_TRUE(Dm->ThinInventory.Active());
        EXPECT_EQ(Dm->ThinInventory.Locate("PROD_NAME", "BARITE", {}), c.found) << Dm->ThinInventory.RecordCount();
    }
}

// W_DTT_POST follows the receipt's type as the print last read it: after a prepared
// receipt's print, printed or not, its truck ticket is made; a receipt another client put
// in transit before it was numbered makes none.
TEST_F(ReceiveDeskTest, TheTruckTicketFollowsTheTypeThePrintLastRead)
{
    const struct {
        const char* name;
        int choice;           // 0 received, 1 in transit
        int presses;          // Print presses in the preview; 0 closes it unprinted
        bool inTransitBefore;  // another client makes it ML before the preview
        const char* truckTickets;
    } cases[] = {
        {"printed as received", 0, 1, false, "1"},
        {"preview closed unprinted", 0, 0, false, "1"},
        {"printed in transit", 1, 1, false, "1"},
        {"put in transit meanwhile", 0, 1, true, "0"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        TFReceiveDesk* desk = Open("MP");
        ASSERT_TRUE(desk);
        const int key = MakeReceipt(desk, QString("TRUCKED %1").arg(n), QString("PO TRUCKED %1").arg(n));
        ASSERT_GT(key, 0);
        AsOwner(QString("UPDATE TICKETS SET TT = 'T' WHERE TICKET_UNIQUENUM = %1").arg(key));
        desk->GoToTab(desk->Tab_Ticket);
        Dialog(Dir.filePath(QString("trucked%1.pdf").arg(n)));
        TypeChooser = WhenModal<TFReceivePrintType>([this, c, key](TFReceivePrintType& d) {
            if (c.inTransitBefore)
                AsOwner(QString("UPDATE TICKETS SET TICKET_TYPE = 'ML' WHERE TICKET_UNIQUENUM = %1").arg(key));
            d.CheckListBoxClickCheck(c.choice);
            d.BtAcceptClick();
        });
        PressPrint(desk->ppDTReport, c.presses);
        desk->BtPrintClick();
        QCoreApplication::processEvents();
        EXPECT_EQ(Scalar(QString("SELECT COUNT(*) FROM TICKETS WHERE REF_TICKET_UNIQUENUM = %1 AND TICKET_TYPE STARTING WITH "
                                 "'T'").arg(key)),
                  c.truckTickets)
            << TicketRow(key).toStdString() << " " << BoxTexts().join(" / ").toStdString();
        if (c.presses == 0) EXPECT_EQ(TicketRow(key).section(' ', 0, 1), "MP F");
        else EXPECT_NE(TicketRow(key).section(' ', 0, 0), "MP");
    }
}
