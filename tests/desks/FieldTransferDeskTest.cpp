// The field-transfer desk against a real thinserver on the demo database: a transfer
// between two well sites of one customer from the warehouse menu, its lines from what
// the ship-from site holds, a rental unit moved with it, posted by the confirmed print
// (pressed twice), reprinted without posting, duplicated; and the guards on bad input.
// The well sites' holdings and the warehouse's stock are read back after posting.

#include "DeskFixture.h"

#include "../mailpdf/SmtpSink.h"

#include "app/FDBMemo.h"
#include "app/RePrint.h"
#include "app/SideWindows.h"
#include "app/TicketPrintRegistry.h"
#include "app/TicketTools.h"
#include "desks/delivery/FieldTransferDesk.h"
#include "masterdata/MudCompanies.h"
#include "masterdata/Registration.h"
#include "masterdata/Rentals.h"
#include "masterdata/ShowTrans.h"
#include "masterdata/Sites.h"
#include "menu/Registration.h"
#include "menu/WarehousesMenu.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeWidget>
#include <map>
#include <gtest/gtest.h>

namespace {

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

struct TDeskEnd {
    QDialog& Desk;
    ~TDeskEnd()
    {
        if (Desk.isVisible()) Desk.close();
        if (Desk.isVisible()) Desk.done(QDialog::Rejected);
    }
};

constexpr int ShipFrom = 201;  // BOREAL NISKU 4-12, where the demo delivered BARITE, CAUSTIC SODA and PAC LV
constexpr int ShipTo = 291;    // a second active site of the same customer, made by the fixture

class FieldTransfer : public DeskTest {
protected:
    void SetUp() override
    {
        DeskTest::SetUp();
        if (IsSkipped()) return;
        RegisterMasterDataLayer();  // the site picker
        ASSERT_EQ(ExecOn(OwnerSocket(),
                         "INSERT INTO SITES (SITE_UNIQUENUM, HOUSE_UNIQUENUM, LSD, WELLNAME, RIG, CUST_UNIQUENUM, "
                         "WELLCOMPLETED, SITE_STATUS, DATE_ENTERED) VALUES (291, 1, '01-01-050-25W4', 'BOREAL 1-1', "
                         "'NABORS 40', 20, 'F', 'T', CURRENT_TIMESTAMP)"),
                  "");
        CommitRetain();
    }
    void LogOff() override
    {
        FtDesk.reset();
        DeskTest::LogOff();
    }

    TFFieldTransferDesk* OpenFt(const QString& code)
    {
        FtDesk.reset();
        Session->DeskModeCode = code;
        TFBase* made = CreateDesk(code, nullptr);
        FtDesk.reset(dynamic_cast<TFFieldTransferDesk*>(made));
        if (!FtDesk) {
            delete made;
            return nullptr;
        }
        FtDesk->show();
        QCoreApplication::processEvents();
        return FtDesk.get();
    }

    /// Product -> quantity the site holds for NORTHERN MUD LTD (WELLSITEPRODUCTS).
    std::map<QString, double> SiteHolds(int site)
    {
        std::map<QString, double> out;
        for (const QString& r : Rows(QString("SELECT PROD_NAME, CAST(QTY_ONHAND AS NUMERIC(18,4)) FROM WELLSITEPRODUCTS "
                                             "(%1, 10, '%', '%')").arg(site))) {
            const QStringList c = r.split('|');
            out[c[0]] = c[1].toDouble();
        }
        return out;
    }
    QString StockAll()
    {
        return Scalar("SELECT CAST(SUM(QTY_ONHAND) AS NUMERIC(18,4)) || ' ' || CAST(SUM(QTY_ALLOCATED) AS NUMERIC(18,4)) "
                      "|| ' ' || CAST(SUM(QTY_SOLD) AS NUMERIC(18,4)) || ' ' || CAST(SUM(QTY_RETURNED) AS NUMERIC(18,4)) "
                      "FROM INVENTORY");
    }
    QString TicketRow(int ticket)
    {
        return Scalar(QString("SELECT TICKET_TYPE || ' ' || COALESCE(POSTED, 'F') || ' ' || COALESCE(TICKET_NO, 0) FROM "
                              "TICKETS WHERE TICKET_UNIQUENUM = %1").arg(ticket));
    }
    int Count(const QString& where) { return Scalar("SELECT COUNT(*) FROM TICKETS WHERE " + where).toInt(); }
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
            Shot(p->Form(), "preview-" + report.Name);
            QPointer<TppPreview> alive(p);
            QPointer<QWidget> form(p->Form());
            for (int i = 0; i < presses && alive; ++i) alive->FBtnPrint->Click();
            if (form && form->isVisible()) form->close();
        });
        t->start();
    }

    /// While it lives, every preview that shows is printed to a file "<name>-<n>.pdf" in
    /// Dir, n counted in `printed`.
    struct TPreviewsToFiles {
        QTimer Press;
        ~TPreviewsToFiles() { TppPrintDialog::SetExecuteHook(nullptr); }
    };
    std::unique_ptr<TPreviewsToFiles> PreviewsToFiles(const QString& name, int& printed)
    {
        TppPrintDialog::SetExecuteHook([this, name, &printed](TppPrintDialog& d) {
            d.cbxPrintToFile->setChecked(true);
            d.cbxPrintToFileClick();
            d.edtPrintToFileName->setText(Dir.filePath(QString("%1-%2.pdf").arg(name).arg(++printed)));
            d.btnOKClick();
        });
        auto to = std::make_unique<TPreviewsToFiles>();
        to->Press.setInterval(10);
        QObject::connect(&to->Press, &QTimer::timeout, [] {
            QWidget* modal = QApplication::activeModalWidget();
            TppPreview* p = modal ? modal->findChild<TppPreview*>() : nullptr;
            if (p && !p->Viewer()->Busy() && p->Viewer()->PageCount() > 0) p->FBtnPrint->Click();
        });
        to->Press.start();
        return to;
    }

    /// A new prepared transfer on the desk's first tab, opened: its key.
    int NewTransfer(TFFieldTransferDesk& desk, const QString& id)
    {
        desk.BtInsertClick();
        desk.ThinOrders.FieldByName("TICKET_ID")->SetAsString(id);
        desk.BtPostClick();
        if (!desk.ThinOrders.Locate("TICKET_ID", CleanFieldText(id), {})) return 0;
        const int ticket = FieldInt(desk.ThinOrders, "TICKET_UNIQUENUM");
        auto mud = WhenModal<TFMudCompanies>([](TFMudCompanies& p) {
            if (DM->ThinMudCompanies.Locate("MUD_NAME", "NORTHERN MUD LTD", {})) p.DBGridDblClick();
            else p.close();
        });
        desk.DBGridOrdersDblClick();
        return ticket;
    }
    void PickSite(std::function<void()> click, int site)
    {
        auto pick = WhenModal<TFSites>([site](TFSites& p) {
            TDataSet* list = p.DSPick.DataSet();
            if (list && list->Locate("SITE_UNIQUENUM", site, {})) p.DBGridWellsitesDblClick();
            else p.close();
        });
        click();
    }

    std::unique_ptr<TFFieldTransferDesk> FtDesk;
    std::unique_ptr<QTimer> Previews;
};

// The clerk's road from the menu's F/T's button: a transfer from one site of BOREAL OIL
// CORP to another, the site's products imported, quantities given to two and the third
// cleared, a hopper moved along, saved, printed with Print pressed twice: one FT number,
// the sites' holdings moved once, the warehouse's stock untouched, one truck ticket.
// Each column caption of the printed lines stands over its own values, side by side and
// within the page: one caption line for all the columns ran past the page's edge and
// stood over the wrong values (the UN number under SUB CLASS).
void ExpectCaptionsOverTheirColumns(qvn::report::TppReport& report)
{
    const std::shared_ptr<qvn::report::TppPageList> pages = report.Generate();
    ASSERT_TRUE(pages && !pages->Pages.empty());
    const auto& page = pages->Pages.front().Commands;
    const std::vector<std::pair<QString, QString>> columns{
        {"ppLQtyDanger", "ppQtyTransferred"}, {"ppLDangerousGoods", "ppDBDangerProd_Name"},
        {"ppLCodeDanger", "ppProdCode"},      {"ppDangerUnitWeightHeader", "ppDangerUnitWeight"},
        {"ppLPrimClass", "ppPrimClass"},      {"ppLSubClass", "ppSubClass"},
        {"ppDangerUNHeader", "ppDangerUN"},   {"ppDangerPackageGroupHeader", "ppDangerPackageGroup"},
        {"ppLTotalWeightDanger", "ppWeight"}, {"ppLQty", "ppQtyTransferred"},
        {"ppLDescription", "ppDBNoDangerProd_Name"}, {"ppLCode", "ppProdCode"},
        {"ppLUnitWeight", "ppUnitWeight"},    {"ppLTotalWeight", "ppWeight"}};
    const double right = report.PaperWidth - report.MarginRight;
    std::map<double, std::vector<const qvn::report::TppDrawCommand*>> captionRows;
    for (const auto& [caption, value] : columns) {
        const qvn::report::TppDrawCommand* head = nullptr;
        for (const qvn::report::TppDrawCommand& c : page)
            if (c.Component && c.Component->Name == caption) head = &c;
        ASSERT_TRUE(head) << caption.toStdString() << " is not printed";
        EXPECT_LE(head->Rect.right(), right + 1e-6) << caption.toStdString() << " runs past the page";
        captionRows[head->Rect.top()].push_back(head);
        bool under = false;
        for (const qvn::report::TppDrawCommand& c : page)
            if (c.Component && c.Component->Name == value && c.Rect.top() > head->Rect.top() &&
                std::abs(c.Rect.left() - head->Rect.left()) < 1e-6)
                under = true;
        EXPECT_TRUE(under) << value.toStdString() << " is not under " << caption.toStdString();
    }
    ASSERT_EQ(captionRows.size(), 2u) << "one caption row over the dangerous lines, one over the others";
    for (auto& [top, row] : captionRows) {
        std::sort(row.begin(), row.end(), [](auto* a, auto* b) { return a->Rect.left() < b->Rect.left(); });
        for (size_t i = 1; i < row.size(); ++i)
            EXPECT_LE(row[i - 1]->Rect.right(), row[i]->Rect.left() + 1e-6)
                << row[i - 1]->Component->Name.toStdString() << " runs into " << row[i]->Component->Name.toStdString();
    }
}

TEST_F(FieldTransfer, FromTheMenuATransferPostsOnceMovingTheSitesHoldings)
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
    ASSERT_EQ(Session->CurrentHouseUniqueNum, 1);
    UpdateSessionVars();
    Session->WarehouseOptionFlags.Rentals = true;
    Session->WarehouseOptionFlags.TtRequired = true;
    // The posting's truck ticket is printed after the transfer, through its own handler.
    QList<TReprintRow> secondaries;
    int modeOfSecondary = -1;
    RegisterTicketPrintHandler("TP", [&secondaries, &modeOfSecondary](const TReprintRow& r) {
        secondaries << r;
        modeOfSecondary = PrintMode;
    });

    const std::map<QString, double> fromBefore = SiteHolds(ShipFrom);
    ASSERT_GT(fromBefore.at("BARITE"), 5) << "the demo delivered barite to the ship-from site";
    const QString stock = StockAll();
    const int numbered = Count("TICKET_TYPE = 'FT' AND TICKET_NO > 0");
    int ticket = 0;
    bool walked = false;
    const QString pdf = Dir.filePath("transfer.pdf");
    auto road = WhenModal<TFFieldTransferDesk>([&](TFFieldTransferDesk& desk) {
        TDeskEnd end{desk};
        walked = true;
        EXPECT_EQ(desk.PageControl->ActivePage(), desk.Tab_Orders);
        EXPECT_TRUE(desk.windowTitle().startsWith("Field Transfer")) << desk.windowTitle().toStdString();
        Shot(&desk, "ft-desk-transfers");
        ticket = NewTransfer(desk, "ft road 1");
        ASSERT_GT(ticket, 0);
        ASSERT_EQ(desk.PageControl->ActivePage(), desk.Tab_Ticket) << BoxTexts().join(" / ").toStdString();
        EXPECT_EQ(Scalar(QString("SELECT TICKET_TYPE || ' ' || SALES_TYPE || ' ' || MUD_UNIQUENUM FROM TICKETS WHERE "
                                 "TICKET_UNIQUENUM = %1").arg(ticket)),
                  "FP W 10");

        // A ship-to before a ship-from is refused.
        desk.BtShipToLsdClick();
        EXPECT_EQ(BoxTexts().last(), "Select Ship from Site first");
        PickSite([&] { desk.BtShipFromLsdClick(); }, ShipFrom);
        EXPECT_EQ(desk.BtShipFromLsd->Caption(), "04-12-051-25W4");
        PickSite([&] { desk.BtShipToLsdClick(); }, ShipTo);
        EXPECT_EQ(desk.BtShipToLsd->Caption(), "01-01-050-25W4");
        EXPECT_FALSE(Session->ShipToSiteMode) << "the picker's ship-to mode ends with the pick";
        desk.BtTTYesClick();
        desk.BtPostClick();
        EXPECT_EQ(Scalar(QString("SELECT SOLDTOSITE_UNIQUENUM || ' ' || SHIPTOSITE_UNIQUENUM || ' ' || OIL_NAME || ' ' "
                                 "|| TT FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(ticket)),
                  "201 291 BOREAL OIL CORP T");

        // A rental unit delivered to the customer moves with the transfer.
        auto rentals = WhenModal<TFRentals>([](TFRentals& d) {
            for (int i = 0; i < d.ListView->topLevelItemCount(); ++i)
                if (d.ListView->topLevelItem(i)->text(0).contains("HOPPER 2"))
                    d.ListView->topLevelItem(i)->setCheckState(0, Qt::Checked);
            d.BtAcceptClick();
        });
        desk.BTRentalsClick();
        EXPECT_TRUE(desk.DBGridRentals->isVisibleTo(&desk)) << BoxTexts().join(" / ").toStdString();
        Shot(&desk, "ft-desk-edit-ticket");

        desk.GoToTab(desk.Tab_Products);
        ASSERT_EQ(desk.PageControl->ActivePage(), desk.Tab_Products);
        EXPECT_TRUE(desk.BTImportSiteProds->isVisibleTo(&desk));
        desk.BTImportSiteProdsClick();
        EXPECT_FALSE(desk.BTImportSiteProds->isVisibleTo(&desk)) << "import hides once the transfer has lines";
        TThinClientDataSet& items = Dm->ThinTicketItems;
        ASSERT_EQ(items.RecordCount(), int(fromBefore.size()));
        for (const auto& [name, qty] : std::map<QString, double>{{"BARITE", 5}, {"CAUSTIC SODA", 2.5}}) {
            ASSERT_TRUE(items.Locate("PROD_NAME", name, {})) << name.toStdString();
            items.Edit();
            items.FieldByName("DEBITALLOCATED")->SetAsFloat(qty);
            items.Post();
        }
        desk.GetTotalWeight();
        desk.BTClearZeroProdsClick();
        desk.BtPostClick();
        Shot(&desk, "ft-desk-edit-products");
        EXPECT_EQ(Scalar(QString("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = %1").arg(ticket)), "2");
        EXPECT_EQ(desk.TPTotalWeight->text(), QString::number(5 * 40 + 2.5 * 25, 'f', 1));

        desk.GoToTab(desk.Tab_Ticket);
        Dialog(pdf);
        Session->WarehouseOptionFlags.PrintAllSecondaries = true;
        PressPrint(desk.ppFTReport, 2);
        desk.BtPrintClick();
        QCoreApplication::processEvents();
        ExpectCaptionsOverTheirColumns(desk.ppFTReport);
        // Posted: the desk shows the transfer among its reprints and tells where it went.
        EXPECT_EQ(desk.PageControl->ActivePage(), desk.Tab_Reprint);
        EXPECT_EQ(BoxTexts().filter("Printed to File: ").size(), 1) << BoxTexts().join(" / ").toStdString();
        desk.close();
    });
    menu->BTFTPL->Click();
    ASSERT_TRUE(walked) << "the F/T's button opened no field-transfer desk: " << BoxTexts().join(" / ").toStdString();
    ASSERT_GT(ticket, 0);

    const QStringList row = TicketRow(ticket).split(' ');
    ASSERT_EQ(row.size(), 3);
    EXPECT_EQ(row[0] + row[1], "FTT") << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(Count("TICKET_TYPE = 'FT' AND TICKET_NO > 0"), numbered + 1) << "one number taken";
    EXPECT_EQ(StockAll(), stock) << "a field transfer never passes through the warehouse";
    const std::map<QString, double> fromAfter = SiteHolds(ShipFrom);
    const std::map<QString, double> toAfter = SiteHolds(ShipTo);
    EXPECT_NEAR(fromAfter.at("BARITE"), fromBefore.at("BARITE") - 5, 1e-6);
    EXPECT_NEAR(fromAfter.at("CAUSTIC SODA"), fromBefore.at("CAUSTIC SODA") - 2.5, 1e-6);
    EXPECT_NEAR(toAfter.at("BARITE"), 5, 1e-6);
    EXPECT_NEAR(toAfter.at("CAUSTIC SODA"), 2.5, 1e-6);
    EXPECT_EQ(toAfter.size(), 2u);
    EXPECT_EQ(Scalar(QString("SELECT CAST(TOTALWEIGHT AS NUMERIC(18,4)) FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(ticket)),
              "262.5")
        << "the header's weight is the sum of its lines";
    EXPECT_EQ(Scalar(QString("SELECT RENTAL_STATUS || ' ' || RET_TICKET_UNIQUENUM FROM RENTALUNITS WHERE UNIT_UNIQUENUM = 2432")),
              QString("T %1").arg(ticket));
    EXPECT_EQ(Count(QString("REF_TICKET_UNIQUENUM = %1 AND TICKET_TYPE IN ('TP', 'TT')").arg(ticket)), 1)
        << "one truck ticket however often the print was pressed";
    ASSERT_EQ(secondaries.size(), 1) << "the truck ticket the posting made prints once after the transfer";
    EXPECT_EQ(secondaries[0].TicketUniqueNum,
              Scalar(QString("SELECT TICKET_UNIQUENUM FROM TICKETS WHERE REF_TICKET_UNIQUENUM = %1 AND TICKET_TYPE = 'TP'")
                         .arg(ticket))
                  .toInt());
    EXPECT_EQ(secondaries[0].HouseUniqueNum, 1);
    EXPECT_EQ(modeOfSecondary, 1) << "printed as a reprint, without a posting of its own";
    RegisterTicketPrintHandler("TP", {});
    ASSERT_TRUE(QFile::exists(pdf));
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains("FIELD TRANSFER")) << text.toStdString();
    EXPECT_TRUE(text.contains("SHIPPED FROM:") && text.contains("SHIPPED TO:"));
    EXPECT_TRUE(text.contains("04-12-051-25W4") && text.contains("01-01-050-25W4")) << text.toStdString();
    EXPECT_TRUE(text.contains("Transfered Rentals")) << text.toStdString();

    // The menu's Print button opens the desk on its reprint tab; a reprint posts nothing.
    const QString posted = TicketRow(ticket);
    const std::map<QString, double> held = SiteHolds(ShipTo);
    walked = false;
    road = WhenModal<TFFieldTransferDesk>([&](TFFieldTransferDesk& desk) {
        TDeskEnd end{desk};
        walked = true;
        EXPECT_EQ(desk.PageControl->ActivePage(), desk.Tab_Reprint);
        ASSERT_TRUE(desk.ThinOrders.Locate("TICKET_UNIQUENUM", ticket, {}));
        // a Sub Admin's button, which the demo's lower kinds are not
        EXPECT_EQ(desk.BtShowLSDInfo()->isVisible(), RoadKind() == TRoadKind::Superuser)
            << "the ship-from LSD of the row is there";
        Shot(&desk, "ft-desk-reprint");
        Dialog(Dir.filePath("reprint.pdf"));
        PressPrint(desk.ppFTReport);
        desk.DBGridReprintDblClick();
        QCoreApplication::processEvents();
        desk.close();
    });
    menu->BtFTREP->Click();
    EXPECT_TRUE(walked);
    EXPECT_EQ(TicketRow(ticket), posted);
    EXPECT_EQ(SiteHolds(ShipTo), held) << "reprinted";
    EXPECT_TRUE(QFile::exists(Dir.filePath("reprint.pdf")));
    EXPECT_FALSE(BoxTexts().join("\n").contains("not yet available")) << BoxTexts().join(" / ").toStdString();
    menu.reset();
    SetWarehousesMenuDeskCreator(nullptr);
}

// The guards: a transfer with neither lines nor units prints nothing; without a
// ship-to it prints nothing; a duplicate names the field transfer; "'" is data.
TEST_F(FieldTransfer, BadInputIsRefusedWithTheDesksMessages)
{
    TFFieldTransferDesk* desk = OpenFt("FP");
    ASSERT_TRUE(desk);
    const int ticket = NewTransfer(*desk, "o'neil's ft");
    ASSERT_GT(ticket, 0);
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Ticket) << BoxTexts().join(" / ").toStdString();
    // Without a ship-from site the lines tab has nothing to offer.
    desk->GoToTab(desk->Tab_Products);
    EXPECT_EQ(BoxTexts().last(), "No Site Selected");
    desk->BTImportSiteProdsClick();
    EXPECT_EQ(BoxTexts().last(), "No products present at selected Site");

    desk->GoToTab(desk->Tab_Ticket);
    const int numbered = Count("TICKET_TYPE = 'FT' AND TICKET_NO > 0");
    desk->BtPrintClick();
    EXPECT_TRUE(BoxTexts().contains("Nothing to Print/Post")) << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_Products);

    desk->GoToTab(desk->Tab_Ticket);
    PickSite([&] { desk->BtShipFromLsdClick(); }, ShipFrom);
    ASSERT_EQ(desk->BtShipFromLsd->Caption(), "04-12-051-25W4") << BoxTexts().join(" / ").toStdString();
    desk->GoToTab(desk->Tab_Products);
    Session->LookupRequested = true;
    desk->ELookUpInventory->SetLookupText("BAR");
    ASSERT_TRUE(HasRow(&Dm->ThinSiteProducts)) << BoxTexts().join(" / ").toStdString();
    desk->DBGridInventoryDblClick();
    desk->Eqty->setText("3");
    desk->EqtyKeyPress();
    // The same product again is refused and leaves one line.
    desk->DBGridInventoryDblClick();
    desk->Eqty->setText("2");
    desk->EqtyKeyPress();
    EXPECT_TRUE(BoxTexts().last().startsWith("Product: BARITE Weight: 40.000000 already present")) << BoxTexts().last().toStdString();
    EXPECT_EQ(Scalar(QString("SELECT COUNT(*) || ' ' || CAST(SUM(DEBITALLOCATED) AS NUMERIC(18,3)) FROM TICKETITEMS WHERE "
                             "TICKET_UNIQUENUM = %1").arg(ticket)),
              "1 3.000");
    desk->GoToTab(desk->Tab_Ticket);
    desk->BtPrintClick();
    EXPECT_EQ(BoxTexts().last(), "Ship To Site Missing");
    EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_Ticket);
    EXPECT_EQ(Count("TICKET_TYPE = 'FT' AND TICKET_NO > 0"), numbered) << "nothing numbered";
    EXPECT_EQ(TicketRow(ticket), "FP F 0");
    EXPECT_EQ(Scalar(QString("SELECT TICKET_ID FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(ticket)), "O'NEIL'S FT");
}

// The products offered for a transfer show what the ship-from site holds of each; the
// column showed what open credits take back, 0 for every product the demo delivered.
TEST_F(FieldTransfer, TheSitesProductsShowWhatTheSiteHolds)
{
    TFFieldTransferDesk* desk = OpenFt("FP");
    ASSERT_TRUE(desk);
    ASSERT_GT(NewTransfer(*desk, "ft holdings"), 0);
    PickSite([&] { desk->BtShipFromLsdClick(); }, ShipFrom);
    desk->GoToTab(desk->Tab_Products);
    Session->LookupRequested = true;
    desk->ELookUpInventory->SetLookupText("*");
    ASSERT_TRUE(HasRow(&Dm->ThinSiteProducts)) << BoxTexts().join(" / ").toStdString();
    const QAbstractItemModel* m = desk->DBGridInventory->model();
    int column = -1;
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString().simplified() == "Qty at Site") column = c;
    ASSERT_GE(column, 0);
    const std::map<QString, double> holds = SiteHolds(ShipFrom);
    ASSERT_EQ(m->rowCount(), int(holds.size()));
    for (int r = 0; r < m->rowCount(); ++r) {
        const QString name = m->index(r, 0).data().toString().trimmed();
        ASSERT_TRUE(holds.count(name)) << name.toStdString();
        EXPECT_GT(holds.at(name), 0) << name.toStdString();
        EXPECT_DOUBLE_EQ(m->index(r, column).data().toString().toDouble(), holds.at(name)) << name.toStdString();
    }
}

// The site button at the right end of the lookup row shows its caption on one line inside
// the button and the page, before and after a ship-from site is chosen: at 80 pixels
// "Use Products from Site / LSD" wrapped past the button's height and the site's LSD ran
// out of it at the page's edge.
TEST_F(FieldTransfer, TheSiteButtonShowsItsCaptionWithinThePage)
{
    const int zoom = ScreenZoom;
    const auto restore = qScopeGuard([zoom] { ScreenZoom = zoom; });
    for (int percent : {100, 110}) {
        SCOPED_TRACE(percent);
        ScreenZoom = percent;
        TFFieldTransferDesk* desk = OpenFt("FP");
        ASSERT_TRUE(desk);
        ASSERT_GT(NewTransfer(*desk, QString("ft btn %1").arg(percent)), 0);
        const auto fits = [desk](const QString& caption) {
            QCoreApplication::processEvents();
            TColorSpeedButton* b = desk->BtSite;
            EXPECT_EQ(b->Caption(), caption);
            const QRect at(b->mapTo(desk->Tab_Products, QPoint(0, 0)), b->size());
            EXPECT_TRUE(desk->Tab_Products->rect().contains(at)) << at.right() << " in " << desk->Tab_Products->width();
            // The button paints its caption 3 pixels in from either side.
            EXPECT_LE(b->fontMetrics().horizontalAdvance(caption) + 6, b->width()) << caption.toStdString();
        };
        desk->GoToTab(desk->Tab_Products);
        fits("Use Products from Site / LSD");
        desk->GoToTab(desk->Tab_Ticket);
        PickSite([&] { desk->BtShipFromLsdClick(); }, ShipFrom);
        desk->GoToTab(desk->Tab_Products);
        Session->LookupRequested = true;
        desk->ELookUpInventory->SetLookupText("*");
        fits("04-12-051-25W4");
        FtDesk.reset();
    }
}

// A completed well site as the ship-to: the picker asks to reopen it, holds the pick until
// Post, and the second double click takes it. The first pick put its LSD where the picker
// kept the ship-from LSD, so the second was refused as the ship-from site, the ship-from
// row lost its colour to the picked one, and Close left Ship To empty.
TEST_F(FieldTransfer, ACompletedShipToSiteReopenedAndPostedInThePickerBecomesTheShipTo)
{
    ASSERT_EQ(ExecOn(OwnerSocket(), "UPDATE SITES SET WELLCOMPLETED = 'T' WHERE SITE_UNIQUENUM = 291"), "");
    CommitRetain();
    TFFieldTransferDesk* desk = OpenFt("FP");
    ASSERT_TRUE(desk);
    const int ticket = NewTransfer(*desk, "ft reopen");
    ASSERT_GT(ticket, 0);
    PickSite([&] { desk->BtShipFromLsdClick(); }, ShipFrom);
    ASSERT_EQ(desk->BtShipFromLsd->Caption(), "04-12-051-25W4") << BoxTexts().join(" / ").toStdString();

    const auto paintedAsShipFrom = [](TFSites& p, const QString& lsd) {
        if (!p.DSPick.DataSet()->Locate("LSD", lsd, {})) return false;
        TGridCell cell;
        cell.Grid = p.DBGrid;
        cell.Row = p.DBGrid->CurrentRow();
        TCellColors colors;
        p.DBGrid->OnCalcCellColors(cell, colors);
        return colors.FontColor == QColor(Qt::white) && colors.Font.bold();
    };
    const qsizetype boxesBefore = BoxTexts().size();
    bool walked = false;
    Boxes->SetAnswer("Yes");
    auto pick = WhenModal<TFSites>([&](TFSites& p) {
        walked = true;
        TDataSet* list = p.DSPick.DataSet();
        ASSERT_TRUE(list->Locate("SITE_UNIQUENUM", ShipTo, {}));
        p.DBGridWellsitesDblClick();
        EXPECT_TRUE(p.isVisible()) << "the reopened site is pending until Post";
        p.BtPostClick();
        EXPECT_TRUE(paintedAsShipFrom(p, "04-12-051-25W4"));
        EXPECT_FALSE(paintedAsShipFrom(p, "01-01-050-25W4"));
        ASSERT_TRUE(list->Locate("SITE_UNIQUENUM", ShipTo, {}));
        p.DBGridWellsitesDblClick();
        if (p.isVisible()) p.BtCloseClick();
    });
    desk->BtShipToLsdClick();
    Boxes->SetAnswer(QString());
    ASSERT_TRUE(walked);
    const QStringList asked = BoxTexts().mid(boxesBefore);
    EXPECT_EQ(asked.value(0), "Reopen 01-01-050-25W4 for same project ?");
    EXPECT_TRUE(asked.value(1).startsWith("Changes pending.")) << asked.join(" / ").toStdString();
    EXPECT_FALSE(asked.contains("Ship to Site can not be the same as Ship from Site")) << asked.join(" / ").toStdString();
    EXPECT_EQ(Rows("SELECT SITE_STATUS || WELLCOMPLETED FROM SITES WHERE SITE_UNIQUENUM = 291"), QStringList{"TF"});
    EXPECT_EQ(desk->BtShipToLsd->Caption(), "01-01-050-25W4");
    desk->BtPostClick();
    EXPECT_EQ(Scalar(QString("SELECT SOLDTOSITE_UNIQUENUM || ' ' || SHIPTOSITE_UNIQUENUM || ' ' || SHIPTOLSD || ' ' || "
                             "SHIPRIG FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(ticket)),
              "201 291 01-01-050-25W4 NABORS 40");
}

// Duplicating a posted transfer asks about a new field transfer ticket and makes one.
TEST_F(FieldTransfer, DuplicateMakesANewTransferFromAPostedOne)
{
    TFFieldTransferDesk* desk = OpenFt("FT");
    ASSERT_TRUE(desk);
    EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_Reprint);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1008, {})) << "the demo's posted transfer";
    const QString id = FieldText(desk->ThinOrders, "TICKET_ID");
    const int tickets = Count("1 = 1");
    Boxes->SetAnswer("Yes");
    desk->DuplicateTicketClick(desk->Variant().Duplicates.front());
    Boxes->SetAnswer(QString());
    EXPECT_TRUE(BoxTexts().join("\n").contains("Duplicate Ticket " + id + "\ras a New Field Transfer Ticket?"))
        << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(Count("1 = 1"), tickets + 1);
}

}  // namespace

namespace {

// The reprint list through the desks registered here: a delivery ticket, a credit
// ticket and the demo's field transfer in one run, each printed through a desk of its
// own type made hidden for it and freed afterwards; the list asks before each and is
// gone after the run.
TEST_F(FieldTransfer, TheReprintListPrintsEachTicketThroughAHiddenDeskOfItsType)
{
    // The demo's transfer names no ship-to site, which no print of a transfer accepts.
    ASSERT_EQ(ExecOn(OwnerSocket(), "UPDATE TICKETS SET SHIPTOSITE_UNIQUENUM = 291 WHERE TICKET_UNIQUENUM = 1008"), "");
    CommitRetain();
    const QString posted = Scalar("SELECT CAST(LIST(TICKET_TYPE || POSTED || TICKET_NO) AS VARCHAR(200)) FROM TICKETS WHERE TICKET_UNIQUENUM IN (1001, 1006, 1008)");
    int printed = 0;
    TppPrintDialog::SetExecuteHook([this, &printed](TppPrintDialog& d) {
        d.cbxPrintToFile->setChecked(true);
        d.cbxPrintToFileClick();
        d.edtPrintToFileName->setText(Dir.filePath(QString("run-%1.pdf").arg(++printed)));
        d.btnOKClick();
    });
    bool deskShown = false;
    QTimer press;
    press.setInterval(10);
    QObject::connect(&press, &QTimer::timeout, [&deskShown] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TDeskFrame*>(w) && w->isVisible()) deskShown = true;
        QWidget* modal = QApplication::activeModalWidget();
        TppPreview* p = modal ? modal->findChild<TppPreview*>() : nullptr;
        if (!p || p->Viewer()->Busy() || p->Viewer()->PageCount() < 1) return;
        if (p->Report()) Shot(p->Form(), "reprint-run-" + p->Report()->Name);
        p->FBtnPrint->Click();
    });
    press.start();
    QStringList asked;
    TMessageBoxHook previous = SetMessageBoxHook([&asked](TMessageDialog& d) {
        if (asked.isEmpty()) Shot(&d, "reprint-continue-question");
        asked << d.Text();
        return d.DefaultResult();
    });
    PrintMode = 1;
    PrepareReprintList();
    ASSERT_TRUE(FRePrint);
    for (const auto& [key, type] : std::vector<std::pair<int, const char*>>{{1001, "DT"}, {1006, "CT"}, {1008, "FT"}}) {
        TThinDataSet& list = FRePrint->ThinOrders;
        list.Append();
        list.FieldByName("HOUSE_UNIQUENUM")->SetAsInteger(1);
        list.FieldByName("TICKET_UNIQUENUM")->SetAsInteger(key);
        list.FieldByName("TICKET_TYPE")->SetAsString(type);
        list.FieldByName("TICKET_ID")->SetAsString(Scalar(QString("SELECT TICKET_ID FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(key)));
        list.Post();
    }
    FRePrint->BtPrintClick();
    SetMessageBoxHook(std::move(previous));
    press.stop();
    ClearReprintMode();
    TppPrintDialog::SetExecuteHook(nullptr);

    EXPECT_FALSE(FRePrint) << "the run freed the list";
    EXPECT_FALSE(Session->ReprintListOpen);
    EXPECT_FALSE(deskShown) << "the desks print hidden";
    int desks = 0;
    for (QWidget* w : QApplication::allWidgets()) desks += qobject_cast<TDeskFrame*>(w) ? 1 : 0;
    EXPECT_EQ(desks, 0) << "every desk the run made is freed";
    QStringList questions;
    for (const QString& t : asked)
        if (t.endsWith("Continue ?")) questions << t.left(t.indexOf("  "));
    EXPECT_EQ(questions, (QStringList{"Re-Printing 1 of 3", "Re-Printing 2 of 3", "Re-Printing 3 of 3"}));
    ASSERT_EQ(printed, 3) << asked.join(" / ").toStdString();
    const QString ft = PdfText(Dir.filePath("run-3.pdf"));
    EXPECT_TRUE(ft.contains("FIELD TRANSFER")) << ft.toStdString();
    EXPECT_TRUE(ft.contains("04-12-051-25W4")) << "the ship-from site";
    EXPECT_TRUE(PdfText(Dir.filePath("run-1.pdf")).contains("DELIVERY TICKET"));
    EXPECT_FALSE(PdfText(Dir.filePath("run-2.pdf")).isEmpty()) << "the credit ticket";
    EXPECT_EQ(Scalar("SELECT CAST(LIST(TICKET_TYPE || POSTED || TICKET_NO) AS VARCHAR(200)) FROM TICKETS WHERE TICKET_UNIQUENUM IN (1001, 1006, 1008)"),
              posted)
        << "a reprint posts and numbers nothing";
    EXPECT_EQ(posted.split(',').size(), 3) << posted.toStdString();
}

}  // namespace

namespace {

// A run of the reprint list keeps one hidden desk per ticket type from one ticket to the
// next: each ticket prints as it does alone, whatever the ticket before it left on the
// desk (a reference that hides the dangerous-goods declaration, the well-completed box,
// the sites the other way round, another customer, other lines).
TEST_F(FieldTransfer, EachTicketOfAReprintRunPrintsAsItDoesAlone)
{
    ASSERT_EQ(ExecOn(OwnerSocket(), "UPDATE TICKETS SET SHIPTOSITE_UNIQUENUM = 291 WHERE TICKET_UNIQUENUM = 1008"), "");
    ASSERT_EQ(ExecOn(OwnerSocket(),
                     "INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, "
                     "MUD_UNIQUENUM, MUD_NAME, CUST_UNIQUENUM, CUST_NAME, SHIPTOSITE_UNIQUENUM, SOLDTOSITE_UNIQUENUM, "
                     "ISSUEDATE, USER_UNIQUENUM, USER_NAME, TICKET_ID, TICKET_NO, REF_TICKET_ID, PURCHASEORDER, "
                     "DATE_ENTERED, MUDSTOCK_UNIQUENUM, SALES_TYPE) VALUES (1108, 'FT', 'T', 'T', 'F', 1, 10, "
                     "'NORTHERN MUD LTD', 20, 'BOREAL OIL CORP', 201, 291, '2026-11-29', 1001, 'CLERK', 'NF9108', "
                     "9108, 'DT000123', 'PO1108', '2026-11-29 08:30:00', 10, 'W')"),
              "");
    // A dangerous line on each, so that each prints the declaration unless it is hidden.
    for (const char* line : {"1108, 1", "1008, 2"})
        ASSERT_EQ(ExecOn(OwnerSocket(),
                         QString("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, "
                                 "PROD_UNIQUENUM, PRODBUY_UNIQUENUM, MUD_UNIQUENUM, MUD_NAME, MUDSTOCK_UNIQUENUM, PROD_NAME, "
                                 "PROD_NAME_PURCHASED, PROD_CODE, UNITWEIGHT, WEIGHT, DEBITQUANTITY, DEBITALLOCATED, "
                                 "CREDITQUANTITY, CREDITALLOCATED) VALUES (%1, 1, 102, 102, 10, 'NORTHERN MUD LTD', 10, "
                                 "'CAUSTIC SODA', 'CAUSTIC SODA', 'CAU25', 25, 100, 4, 4, 0, 0)")
                             .arg(line)),
                  "");
    CommitRetain();
    // One run of the list over the keys: the text of each PDF written, in order.
    const auto reprint = [this](const QString& type, const std::vector<int>& keys, const QString& name) {
        int printed = 0;
        const auto toFiles = PreviewsToFiles(name, printed);
        PrintMode = 1;
        PrepareReprintList();
        for (int key : keys) {
            TThinDataSet& list = FRePrint->ThinOrders;
            list.Append();
            list.FieldByName("HOUSE_UNIQUENUM")->SetAsInteger(1);
            list.FieldByName("TICKET_UNIQUENUM")->SetAsInteger(key);
            list.FieldByName("TICKET_TYPE")->SetAsString(type);
            list.Post();
        }
        FRePrint->BtPrintClick();
        ClearReprintMode();
        QStringList texts;
        for (int i = 1; i <= printed; ++i) texts << PdfText(Dir.filePath(QString("%1-%2.pdf").arg(name).arg(i)));
        return texts;
    };
    const struct {
        const char* Type;
        std::vector<int> Keys;
    } runs[] = {{"FT", {1108, 1008, 1108}}, {"DT", {1002, 1001}}};
    for (const auto& r : runs) {
        SCOPED_TRACE(r.Type);
        const QStringList run = reprint(r.Type, r.Keys, QString("run-") + r.Type);
        ASSERT_EQ(run.size(), int(r.Keys.size())) << BoxTexts().join(" / ").toStdString();
        EXPECT_NE(run[0], run[1]);
        for (size_t i = 1; i < r.Keys.size(); ++i)
            EXPECT_EQ(run[i], reprint(r.Type, {r.Keys[i]}, QString("alone-%1").arg(r.Keys[i])).value(0))
                << "ticket " << r.Keys[i] << " after " << r.Keys[i - 1];
    }
    EXPECT_TRUE(PdfText(Dir.filePath("run-FT-1.pdf")).contains("REF: DT000123"));
    EXPECT_TRUE(PdfText(Dir.filePath("run-FT-2.pdf")).contains("I hereby declare")) << "shown again after a reference";
    int desks = 0;
    for (QWidget* w : QApplication::allWidgets()) desks += qobject_cast<TDeskFrame*>(w) ? 1 : 0;
    EXPECT_EQ(desks, 0) << "the runs free the desks they kept";
}

}  // namespace

namespace {

// The print path writes its line flags to the printed transfer's own lines only, and
// nothing in an archive; and a desk nobody shows (as the reprint list and the print
// queue make them) posts through its own routine, once, however often Print is pressed.
TEST_F(FieldTransfer, PrintFlagsOnlyItsOwnLinesAndAHiddenDeskPostsThroughItsOwnRoutine)
{
    TFFieldTransferDesk* desk = OpenFt("FP");
    ASSERT_TRUE(desk);
    const int ticket = NewTransfer(*desk, "hidden post");
    ASSERT_GT(ticket, 0);
    PickSite([&] { desk->BtShipFromLsdClick(); }, ShipFrom);
    PickSite([&] { desk->BtShipToLsdClick(); }, ShipTo);
    desk->GoToTab(desk->Tab_Products);
    Session->LookupRequested = true;
    desk->ELookUpInventory->SetLookupText("BAR");
    ASSERT_TRUE(HasRow(&Dm->ThinSiteProducts)) << BoxTexts().join(" / ").toStdString();
    desk->DBGridInventoryDblClick();
    desk->Eqty->setText("3");
    desk->EqtyKeyPress();
    desk->GoToTab(desk->Tab_Ticket);
    const auto flags = [this](int key) {
        return Scalar(QString("SELECT CAST(LIST(COALESCE(DEBITALLOCATEDFLAG, -1) || '/' || COALESCE(DEBITQUANTITYFLAG, -1)) "
                              "AS VARCHAR(400)) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = %1").arg(key));
    };
    ASSERT_EQ(flags(ticket), "1/-1");
    const QString order = flags(1004);

    // In an archive the print writes no flags; the preview is closed without printing.
    ArchiveReadOnly = true;
    WhenPreviewShows(desk->ppFTReport, [](TppPreview* p) { p->Form()->close(); });
    desk->BtPrintClick();
    ArchiveReadOnly = false;
    EXPECT_EQ(flags(ticket), "1/-1");
    EXPECT_EQ(TicketRow(ticket), "FP F 0") << "closing the preview posts nothing";

    // Another ticket's lines in the data module stay as they are.
    ThinOpen(&Dm->ThinTicketItems, {1004});
    auto hidden = std::unique_ptr<TFBase>(CreateDesk("FP", nullptr));
    auto* other = dynamic_cast<TFFieldTransferDesk*>(hidden.get());
    ASSERT_TRUE(other);
    Session->CurrentTicketUniqueNum = ticket;
    Session->CurrentMudUniqueNum = 10;
    const int numbered = Count("TICKET_TYPE = 'FT' AND TICKET_NO > 0");
    Dialog(Dir.filePath("hidden.pdf"));
    PressPrint(other->ppFTReport, 2);
    other->BtPrintClick();
    QCoreApplication::processEvents();
    EXPECT_FALSE(other->isVisible());
    EXPECT_EQ(flags(1004), order) << "another ticket's lines are not the printed ticket's";
    EXPECT_EQ(flags(ticket), "0/1");
    EXPECT_EQ(FieldInt(Dm->ThinTicketItems, "TICKET_UNIQUENUM"), 1004) << "the data module keeps the lines it held";
    const QStringList row = TicketRow(ticket).split(' ');
    ASSERT_EQ(row.size(), 3);
    EXPECT_EQ(row[0] + row[1], "FTT") << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(Count("TICKET_TYPE = 'FT' AND TICKET_NO > 0"), numbered + 1);
    EXPECT_TRUE(QFile::exists(Dir.filePath("hidden.pdf")));
}

// The declaration is worked out for every transfer: one that hides it (a referenced
// ticket) does not hide it for the next; an LSD that is its well name but for blanks,
// points, underscores and dashes prints empty.
TEST_F(FieldTransfer, TicketTextRulesFollowEachTicket)
{
    TFFieldTransferDesk* desk = OpenFt("FT");
    ASSERT_TRUE(desk);
    struct Case {
        const char* Ref;
        const char* Lsd;
        const char* Well;
        bool Declared;
        bool LsdPrinted;
    };
    const Case cases[] = {
        {"DT000123", "04-12-051-25W4", "BOREAL NISKU 4-12", false, true},
        {"", "4-12 NISKU", "4_12.NISKU", true, false},
        {"", "4-12 NISKU", "4-12 NISKA", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Lsd);
        ASSERT_EQ(ExecOn(OwnerSocket(), QString("UPDATE TICKETS SET REF_TICKET_ID = '%1', SOLDTOLSD = '%2', WELLNAME = '%3' "
                                               "WHERE TICKET_UNIQUENUM = 1008").arg(c.Ref, c.Lsd, c.Well)),
                  "");
        CommitRetain();
        ASSERT_TRUE(ThinOpen(&desk->ThinTicketHeader, {1008}));
        desk->ppFTReportStartFirstPass();
        EXPECT_EQ(!desk->TdgDeclaration.isEmpty(), c.Declared);
        EXPECT_EQ(desk->LsdText(false), c.LsdPrinted ? QString(c.Lsd) : QString())
            << FieldText(desk->ThinTicketHeader, "LSDSOLDTO").toStdString();
    }
}

}  // namespace

namespace {

// A transfer another client holds opens no editor and names the holder; a line the
// server refuses shows the error, the lines shown are the server's, and once the cause is
// gone the same line is stored once.  A refused Save stores nothing of the refused edit.
TEST_F(FieldTransfer, AHeldTransferOpensNoEditorAndARefusedLineIsStoredOnceAfterwards)
{
    TFFieldTransferDesk* desk = OpenFt("FP");
    ASSERT_TRUE(desk);
    const int ticket = NewTransfer(*desk, "held");
    ASSERT_GT(ticket, 0);
    PickSite([&] { desk->BtShipFromLsdClick(); }, ShipFrom);
    desk->BtCloseClick();
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Orders);

    auto other = SecondClient("ADMIN");
    ASSERT_EQ(ExecOn(other.get(), "INSERT INTO SESSION_VARS (USER_UNIQUENUM, HOUSE_UNIQUENUM) VALUES (1001, 1)"), "");
    ASSERT_EQ(ExecOn(other.get(), QString("EXECUTE PROCEDURE TICKET_LOCK(%1)").arg(ticket)), "");
    desk->BtRefreshFieldTransferPrepClick();
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", ticket, {}));
    EXPECT_EQ(FieldText(desk->ThinOrders, "LOCK_USER_NAME").trimmed(), "CLERK");
    desk->DBGridOrdersDblClick();
    EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_Orders) << "no editor";
    EXPECT_TRUE(desk->StaticInUseByUser->isVisible());
    other.reset();
    Shot(desk, "ft-desk-held");

    AsOwner("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, HOUSE_UNIQUENUM, TICKET_ID) VALUES "
                     "(990099, 'XX', 9, 'REFUSE MARK')");
    AsOwner("CREATE OR ALTER TRIGGER TEST_REFUSE_LINE FOR TICKETITEMS ACTIVE BEFORE INSERT POSITION 90 AS "
                     "DECLARE X INTEGER; BEGIN IF (NEW.DEBITALLOCATED = 7 AND EXISTS (SELECT 1 FROM TICKETS WHERE "
                     "TICKET_UNIQUENUM = 990099)) THEN X = 1 / 0; END");
    AsOwner("CREATE OR ALTER TRIGGER TEST_REFUSE_MARK FOR TICKETS ACTIVE BEFORE UPDATE POSITION 90 AS "
                     "DECLARE X INTEGER; BEGIN IF (NEW.ORDERBY = 'REFUSE ME' AND EXISTS (SELECT 1 FROM TICKETS WHERE "
                     "TICKET_UNIQUENUM = 990099)) THEN X = 1 / 0; END");
    desk->BtRefreshFieldTransferPrepClick();
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", ticket, {}));
    desk->DBGridOrdersDblClick();
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Ticket) << BoxTexts().join(" / ").toStdString();

    const size_t boxes = Boxes->Calls().size();
    Dm->ThinTickets.Edit();
    Dm->ThinTickets.FieldByName("ORDERBY")->SetAsString("REFUSE ME");
    Dm->ThinTickets.Post();
    desk->BtPostClick();
    EXPECT_GT(Boxes->Calls().size(), boxes) << "the error shows";
    EXPECT_EQ(Scalar(QString("SELECT COALESCE(ORDERBY, '') FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(ticket)), "");
    EXPECT_FALSE(Dm->ThinTickets.HasPendingChanges());

    const auto addBarite = [&](const char* qty) {
        desk->GoToTab(desk->Tab_Products);
        Session->LookupRequested = true;
        desk->ELookUpInventory->SetLookupText("BAR");
        ASSERT_TRUE(HasRow(&Dm->ThinSiteProducts));
        desk->DBGridInventoryDblClick();
        desk->Eqty->setText(qty);
        desk->EqtyKeyPress();
    };
    const QString lines = QString("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = %1").arg(ticket);
    addBarite("7");
    EXPECT_EQ(Scalar(lines), "0");
    EXPECT_EQ(Dm->ThinTicketItems.RecordCount(), 0) << "the lines shown are the server's";
    AsOwner("DELETE FROM TICKETS WHERE TICKET_UNIQUENUM = 990099");
    addBarite("7");
    EXPECT_EQ(Scalar(lines), "1") << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(Dm->ThinTicketItems.RecordCount(), 1);
}

// ReprintTicketByUniqueNum prints a field transfer through the field-transfer desk and
// gives the session its warehouse and ticket back.
TEST_F(FieldTransfer, ATransferReprintedByItsKeyComesBackToTheSessionsTicket)
{
    ASSERT_EQ(ExecOn(OwnerSocket(), "UPDATE TICKETS SET SHIPTOSITE_UNIQUENUM = 291 WHERE TICKET_UNIQUENUM = 1008"), "");
    CommitRetain();
    Session->CurrentTicketUniqueNum = 555;
    Session->CurrentMudUniqueNum = 11;
    int printed = 0;
    {
        const auto toFiles = PreviewsToFiles("bykey", printed);
        ReprintTicketByUniqueNum(1008);
    }
    EXPECT_EQ(printed, 1) << BoxTexts().join(" / ").toStdString();
    EXPECT_TRUE(PdfText(Dir.filePath("bykey-1.pdf")).contains("FIELD TRANSFER"));
    EXPECT_EQ(Session->CurrentTicketUniqueNum, 555);
    EXPECT_EQ(Session->CurrentMudUniqueNum, 11);
    EXPECT_EQ(PrintMode, 0);
    EXPECT_FALSE(FRePrint);
}

}  // namespace

namespace {

// A posted transfer selected on the reprint tab and e-mailed reaches the SMTP sink with
// its PDF; nothing is posted or numbered again.
TEST_F(FieldTransfer, EmailingASelectedTransferSendsItsPdfAndPostsNothing)
{
    ASSERT_EQ(ExecOn(OwnerSocket(), "UPDATE TICKETS SET SHIPTOSITE_UNIQUENUM = 291 WHERE TICKET_UNIQUENUM = 1008"), "");
    CommitRetain();
    mailtest::SmtpSink sink;
    ASSERT_TRUE(sink.Started()) << sink.StartError.toStdString();
    MailThroughSink(sink.Port, "office@site.test");
    TFFieldTransferDesk* desk = OpenFt("FT");
    ASSERT_TRUE(desk);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1008, {}));
    const QString posted = TicketRow(1008);
    desk->DBGridReprint()->SelectRecord();
    Boxes->SetAnswer("Yes");
    PressPrint(desk->ppFTReport);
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
    EXPECT_EQ(TicketRow(1008), posted);
    EXPECT_FALSE(BoxTexts().join("\n").contains("Printed to File")) << "an e-mail run tells no file";
}

// The reprint tab's "Email" entry through the real address dialog, which deletes itself
// when it closes: the desk goes on to send and survives the dialog.
TEST_F(FieldTransfer, EmailEntryAsksTheAddressThenSendsTheSelectedTransfer)
{
    ASSERT_EQ(ExecOn(OwnerSocket(), "UPDATE TICKETS SET SHIPTOSITE_UNIQUENUM = 291 WHERE TICKET_UNIQUENUM = 1008"), "");
    CommitRetain();
    mailtest::SmtpSink sink;
    ASSERT_TRUE(sink.Started()) << sink.StartError.toStdString();
    MailThroughSink(sink.Port, "office@site.test");
    TFFieldTransferDesk* desk = OpenFt("FT");
    ASSERT_TRUE(desk);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1008, {}));
    desk->DBGridReprint()->SelectRecord();
    Boxes->SetAnswer("Yes");
    int asked = 0;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&asked] {
        if (auto* d = QApplication::activeModalWidget(); d && d->inherits("TFEmailAddr")) {
            ++asked;
            QMetaObject::invokeMethod(d, [d] { static_cast<QDialog*>(d)->accept(); });
        }
    });
    answer.start();
    desk->EmailSelectedTicketsClick();
    answer.stop();
    Boxes->SetAnswer(QString());
    EXPECT_EQ(asked, 1);
    const QJsonObject msg = sink.Message(1);
    ASSERT_FALSE(msg.isEmpty()) << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(msg["rcpt_tos"].toArray(), QJsonArray{"office@site.test"});
    EXPECT_EQ(sink.Count(), 1);
    EXPECT_EQ(PrintMode, 0);
}

}  // namespace

// The transfer's comments and a line's lots and note are written in the memo dialog each
// memo opens, under the caption naming what it holds, and stored with the transfer.
TEST_F(FieldTransfer, CommentsLotsAndNotesAreWrittenInTheirMemoDialogs)
{
    TFFieldTransferDesk* desk = OpenFt("FP");
    ASSERT_TRUE(desk);
    const int ticket = NewTransfer(*desk, "ft memos");
    ASSERT_GT(ticket, 0);
    PickSite([&] { desk->BtShipFromLsdClick(); }, ShipFrom);
    desk->GoToTab(desk->Tab_Products);
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Products) << BoxTexts().join(" / ").toStdString();
    desk->BTImportSiteProdsClick();
    ASSERT_TRUE(Dm->ThinTicketItems.Locate("PROD_NAME", "BARITE", {}));
    struct Case {
        TDBMemo* Memo;
        const char* Caption;
        const char* Typed;
        const char* Select;
    };
    for (const Case& c : {Case{desk->DBItemLots, "Product Batches / Lots for BARITE", "LOT 12",
                               "SELECT LOTS FROM TICKETITEMS WHERE TICKET_UNIQUENUM = %1 AND PROD_NAME = 'BARITE'"},
                          Case{desk->DBItemNote, "Product Note for BARITE", "TWO SACKS TORN",
                               "SELECT NOTE FROM TICKETITEMS WHERE TICKET_UNIQUENUM = %1 AND PROD_NAME = 'BARITE'"},
                          Case{desk->DBComments, "Comments", "MOVED WITH THE RIG",
                               "SELECT CAST(DESCRIPTION AS VARCHAR(200)) FROM TICKETS WHERE TICKET_UNIQUENUM = %1"}}) {
        QString shown;
        auto memo = WhenModal<TFDBMemo>([&shown, &c](TFDBMemo& d) {
            shown = d.windowTitle();
            d.Memo->setPlainText(QLatin1String(c.Typed));
            d.BtSaveClick();
        });
        c.Memo->OnClick(c.Memo);
        EXPECT_EQ(shown, c.Caption);
        desk->DoApplyUpdates();  // the ticket's own text is stored with the ticket's next apply
        EXPECT_EQ(Scalar(QString(c.Select).arg(ticket)), c.Typed);
    }
}

// " Re-Print All" of the transaction window goes down the transfer's chain: the posted
// transfer prints through a hidden field-transfer desk (no posting, no desk left), the
// truck ticket its posting prepared, never printed, is refused.
TEST_F(FieldTransfer, ReprintAllFromTheTransactionWindowPrintsTheChainThroughItsDesks)
{
    ASSERT_EQ(ExecOn(OwnerSocket(), "UPDATE TICKETS SET SHIPTOSITE_UNIQUENUM = 291 WHERE TICKET_UNIQUENUM = 1008"), "");
    CommitRetain();
    RegisterDeskLayer();
    AsOwner("UPDATE TICKETS SET TT = 'T' WHERE TICKET_UNIQUENUM = 1008");
    ASSERT_FALSE(Rows("SELECT STATUS FROM W_FTT_POST(1008, '')").isEmpty());
    ASSERT_EQ(Count("REF_TICKET_UNIQUENUM = 1008 AND TICKET_TYPE = 'TP'"), 1);
    const QString posted = TicketRow(1008);
    TFFieldTransferDesk* desk = OpenFt("FT");
    ASSERT_TRUE(desk);
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Reprint);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1008, {}));
    desk->BtShowTransClick();
    auto* trans = qobject_cast<TFShowTrans*>(FShowTrans.data());
    ASSERT_TRUE(trans && trans->isVisible()) << BoxTexts().join(" / ").toStdString();
    ASSERT_EQ(trans->ThinTrans.RecordCount(), 2) << "the transfer and its truck ticket";
    Shot(trans, "ft-show-trans");

    QStringList files;
    TppPrintDialog::SetExecuteHook([this, &files](TppPrintDialog& d) {
        files << Dir.filePath(QString("chain-%1.pdf").arg(files.size() + 1));
        d.cbxPrintToFile->setChecked(true);
        d.cbxPrintToFileClick();
        d.edtPrintToFileName->setText(files.last());
        d.btnOKClick();
    });
    bool otherDeskShown = false;
    QTimer press;
    press.setInterval(10);
    QObject::connect(&press, &QTimer::timeout, [&otherDeskShown, desk] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TDeskFrame*>(w) && w != desk && w->isVisible()) otherDeskShown = true;
        QWidget* modal = QApplication::activeModalWidget();
        TppPreview* p = modal ? modal->findChild<TppPreview*>() : nullptr;
        if (!p || p->Viewer()->Busy() || p->Viewer()->PageCount() < 1) return;
        p->FBtnPrint->Click();
    });
    press.start();
    const qsizetype boxesBefore = BoxTexts().size();
    trans->BTRePrintAllClick();
    press.stop();
    ASSERT_EQ(files.size(), 1) << "only the printed transfer: " << BoxTexts().join(" / ").toStdString();
    ASSERT_TRUE(QFile::exists(files[0]));
    const QString text = PdfText(files[0]);
    EXPECT_TRUE(text.contains("FIELD TRANSFER") && text.contains("04-12-051-25W4")) << text.toStdString();
    const QStringList told = BoxTexts().mid(boxesBefore);
    EXPECT_EQ(told.filter("Printed to File: ").size(), 1) << "the reprinted transfer tells its file";
    EXPECT_EQ(told.size(), 2) << "the truck ticket is refused with its message: " << told.join(" / ").toStdString();
    EXPECT_FALSE(otherDeskShown) << "the transfer's desk prints hidden";
    EXPECT_EQ(TicketRow(1008), posted) << "a reprint posts nothing";
    int desks = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TDeskFrame*>(w) && w != desk) ++desks;
    EXPECT_EQ(desks, 0) << "the hidden desk is freed";
    trans->close();
}

// Deleting a transfer from its list offers the truck ticket that references it, never a
// van ticket; the transfer and the truck ticket go, the van ticket stays.
TEST_F(FieldTransfer, DeletingATransferOffersOnlyItsTruckTicket)
{
    TFFieldTransferDesk* desk = OpenFt("FP");
    ASSERT_TRUE(desk);
    const int ticket = NewTransfer(*desk, "gone ft");
    ASSERT_GT(ticket, 0);
    desk->BtCloseClick();
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Orders);
    for (const char* other : {"(1901, 'TP', 'TRUCK 1901', 1, 10, %1)", "(1902, 'VP', 'VAN 1902', 1, 10, %1)"})
        AsOwner(QString("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, TICKET_ID, HOUSE_UNIQUENUM, MUD_UNIQUENUM, "
                        "REF_TICKET_UNIQUENUM) VALUES %1")
                    .arg(QString(other).arg(ticket)));
    desk->BtRefreshFieldTransferPrepClick();
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", ticket, {}));
    const qsizetype before = BoxTexts().size();
    Boxes->SetAnswer("Yes");
    desk->BtDeleteClick();
    Boxes->SetAnswer(QString());
    const QString asked = BoxTexts().mid(before).join(" / ");
    EXPECT_TRUE(asked.startsWith("Delete Ticket GONE FT\rfor NORTHERN MUD LTD ?")) << asked.toStdString();
    EXPECT_TRUE(asked.contains("Delete Truck Ticket TRUCK 1901 ?")) << asked.toStdString();
    EXPECT_FALSE(asked.contains("Van")) << asked.toStdString();
    EXPECT_EQ(Count(QString("TICKET_UNIQUENUM IN (%1, 1901)").arg(ticket)), 0);
    EXPECT_EQ(Count("TICKET_UNIQUENUM = 1902"), 1) << "the van ticket stays";
}
