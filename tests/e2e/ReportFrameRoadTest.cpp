// The report frame of the warehouse menu as CLERK reaches it in the real client: pick the
// warehouse and the mud company that owns its stock, open both report tabs and walk their
// two-level panels; run the house product list (both runs) and the dangerous goods list
// through the preview, print one to a PDF file through the print dialog and read it back;
// show the product grid, type a lookup and switch its order; in the history of a product,
// click a ticket cell of the preview: that ticket is reprinted.

#include "ClientRoad.h"

#include "app/DataRoutines.h"
#include "app/PrintDialog.h"
#include "app/Preview.h"
#include "app/PrintPreview.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/TicketPrintRegistry.h"
#include "menu/WarehousesMenu.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/report/Page.h"
#include "platform/report/Viewer.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QScopeGuard>
#include <QTest>

namespace {

class ReportFrameRoad : public ClientRoad {
protected:
    void SetUp() override
    {
        ClientRoad::SetUp();
        InstallReportWindows();
    }
    void TearDown() override
    {
        TppPrintDialog::SetExecuteHook(nullptr);
        qvn::report::TppReport::PreviewFactory() = nullptr;
        qvn::report::TppReport::PrintDialogFactory() = nullptr;
        ClientRoad::TearDown();
    }
};

/// The reports this frame runs itself; every other button waits for its own report.
const QStringList FrameReports = {QStringLiteral("BtHouseProductList"), QStringLiteral("BTMudCoDangerousGoods"),
                                  QStringLiteral("BtShowProductsAtZeroOrLessQtys")};

void Shot(QWidget& w, const char* name)
{
    const QString dir = qEnvironmentVariable("QVN_SHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    w.grab().save(dir + QStringLiteral("/road-") + QLatin1String(name) + QStringLiteral(".png"));
}

/// Keeps a printed file beside the pictures, when pictures are asked for.
void KeepPdf(const QString& file, const char* name)
{
    const QString dir = qEnvironmentVariable("QVN_SHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    const QString to = dir + QStringLiteral("/road-") + QLatin1String(name) + QStringLiteral(".pdf");
    QFile::remove(to);
    QFile::copy(file, to);
}

/// Walks the main buttons of the open report tab: the report names of their sub buttons.
QStringList WalkPanels(TFWarehousesMenu& m)
{
    QStringList reports;
    if (!m.EnhancedMainPanel) return reports;
    const auto mains = m.EnhancedMainPanel->findChildren<TColorSpeedButton*>();
    for (TColorSpeedButton* main : mains) {
        main->Click();
        for (TColorSpeedButton* sub : m.EnhancedSubPanel->findChildren<TColorSpeedButton*>())
            if (sub->objectName().startsWith(QLatin1String("Sub"))) reports << sub->objectName().mid(3);
    }
    return reports;
}

/// Clicks the main button whose page holds the report, then the report's sub button.
bool ClickReport(TFWarehousesMenu& m, const QString& report)
{
    for (TColorSpeedButton* main : m.EnhancedMainPanel->findChildren<TColorSpeedButton*>()) {
        main->Click();
        if (auto* sub = m.EnhancedSubPanel->findChild<TColorSpeedButton*>(QStringLiteral("Sub") + report)) {
            sub->Click();
            return true;
        }
    }
    return false;
}

/// Runs open; each preview that comes up is printed to a PDF file when print says so
/// (its number from 0), else closed.  The previews' captions come back.
QStringList ThroughPreviews(const std::function<void()>& open, const std::function<QString(int)>& print)
{
    QStringList seen;
    QTimer poll;
    poll.setInterval(10);
    QPointer<TppPrintPreview> last;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* w = qobject_cast<TppPrintPreview*>(QApplication::activeModalWidget());
        if (!w || w == last || !w->isVisible() || w->Preview()->Viewer()->Busy() ||
            w->Preview()->Viewer()->PageCount() == 0)
            return;
        last = w;
        const int index = seen.size();
        seen << w->Preview()->Report()->PrinterSetup.DocumentName;
        Shot(*w, qPrintable(QStringLiteral("preview-%1").arg(index)));
        const QString file = print(index);
        if (file.isEmpty()) {
            w->close();
            return;
        }
        TppPrintDialog::SetExecuteHook([file](TppPrintDialog& d) {
            d.cbxPrintToFile->setChecked(true);
            d.cbxPrintToFileClick();
            d.edtPrintToFileName->setText(file);
            d.btnOKClick();
        });
        w->Preview()->RunPreviewAction(0);
        if (w->isVisible()) w->close();
    });
    poll.start();
    open();
    return seen;
}

/// Runs open; on the first preview that comes up with its pages, act runs, then the
/// preview is closed.  False when no preview came.
bool InPreview(const std::function<void()>& open, const std::function<void(TppPrintPreview&)>& act)
{
    bool acted = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* w = qobject_cast<TppPrintPreview*>(QApplication::activeModalWidget());
        if (acted || !w || !w->isVisible() || w->Preview()->Viewer()->Busy() || w->Preview()->Viewer()->PageCount() == 0)
            return;
        acted = true;
        act(*w);
        if (w->isVisible()) w->close();
    });
    poll.start();
    open();
    return acted;
}

}  // namespace

TEST_F(ReportFrameRoad, ClerkRunsTheProductListsAndLooksUpAProduct)
{
    QStringList boxes;
    QTemporaryDir out;
    QStringList unbound;
    TQVN_Login login;
    const bool ran = InMenu(login, "CLERK", [&](TFBase& form) {
        auto& m = static_cast<TFWarehousesMenu&>(form);
        SetMessageBoxHook([&](TMessageDialog& d) {
            boxes << d.Text();
            return d.DefaultResult();
        });
        // The warehouse, then the mud company that owns its stock: the reports tab opens.
        ASSERT_TRUE(DM->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), 1, {}));
        m.GridWarehousesRowChanged();
        m.GridWarehousesDblClick();
        ASSERT_TRUE(m.ThinMudCompanies.Locate(QStringLiteral("MUD_NAME"), QStringLiteral("NORTHERN MUD LTD"), {}));
        m.GridMudCompaniesDblClick();
        ASSERT_EQ(m.PageControl->ActivePage(), m.Tab_MudCompanyReports);
        Shot(m, "1-mudcoreps");
        for (QLabel* l : m.Tab_MudCompanyReports->findChildren<QLabel*>())
            EXPECT_FALSE(l->isVisibleTo(&m) && l->text().contains(QLatin1String("not yet available"))) << l->text().toStdString();
        const QStringList mudReports = WalkPanels(m);
        EXPECT_TRUE(mudReports.contains(QStringLiteral("BtHouseProductList")));
        EXPECT_TRUE(mudReports.contains(QStringLiteral("BTMudCoDangerousGoods")));
        QStringList all = mudReports;

        // The house product list: both runs preview; the active one goes to a PDF file.
        if (!m.CheckMudAllWarehouses->isChecked()) m.CheckMudAllWarehouses->click();
        const QString listPdf = out.filePath(QStringLiteral("list.pdf"));
        const QStringList lists = ThroughPreviews([&] { ASSERT_TRUE(ClickReport(m, QStringLiteral("BtHouseProductList"))); },
                                                  [&](int i) { return i == 0 ? listPdf : QString(); });
        // The deactivated run previews only when the company has deactivated products.
        const bool deactivated = Column(QStringLiteral("SELECT COUNT(*) FROM GETNEWHOUSELIST('%%', 10, 'F')")).value(0) != QLatin1String("0");
        ASSERT_EQ(lists.size(), deactivated ? 2 : 1) << boxes.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(lists[0].startsWith(QStringLiteral("WarehouseActiveProductReport")));
        if (deactivated)
            EXPECT_TRUE(lists[1].startsWith(QStringLiteral("WareHouseDeActivedProductReport")));
        else
            EXPECT_TRUE(boxes.contains(QStringLiteral("Nothing to Print for Warehouse Deactivated Product List")));
        const QString text = qvn::pdf::PdfPageTexts(listPdf).join(QLatin1Char('\n'));
        EXPECT_TRUE(text.contains(QStringLiteral("Warehouse Active Product List"))) << text.toStdString();
        const QStringList active = Column(QStringLiteral(
            "SELECT DISTINCT PROD_CODE FROM GETNEWHOUSELIST('%%', 10, 'T') WHERE PROD_CODE IS NOT NULL AND PROD_CODE <> ''"));
        ASSERT_FALSE(active.isEmpty());
        for (const QString& code : active) EXPECT_TRUE(text.contains(code)) << code.toStdString();
        KeepPdf(listPdf, "house-product-list");

        // The dangerous goods list.
        const QString dangerPdf = out.filePath(QStringLiteral("danger.pdf"));
        const QStringList danger = ThroughPreviews(
            [&] { ASSERT_TRUE(ClickReport(m, QStringLiteral("BTMudCoDangerousGoods"))); },
            [&](int) { return dangerPdf; });
        ASSERT_EQ(danger.size(), 1) << boxes.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(danger[0].startsWith(QStringLiteral("DangerousGoodsReport")));
        EXPECT_TRUE(qvn::pdf::PdfPageTexts(dangerPdf).join(QLatin1Char('\n')).contains(QStringLiteral("Mud Company Dangerous Goods")));
        KeepPdf(dangerPdf, "dangerous-goods");

        // The product grid at this warehouse: a typed lookup, then the other order.
        m.CheckMudAllWarehouses->click();
        ASSERT_FALSE(m.CheckMudAllWarehouses->isChecked());
        ASSERT_TRUE(m.First_Show_DbGridInventory());
        m.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m));
        m.ELookUpInventory->setFocus();
        m.ELookUpInventory->clear();
        QTest::keyClicks(m.ELookUpInventory, QStringLiteral("ba"));
        QTest::keyClick(m.ELookUpInventory, Qt::Key_Return);
        EXPECT_EQ(m.ELookUpInventory->text(), QStringLiteral("BA"));
        const QStringList typed = Column(QStringLiteral(
            "SELECT PROD_NAME FROM GET_REPINVENTORY(1, 10, '") + QVN_Login().CurrentProductType +
            QStringLiteral("', 'BA%', '%%', 0.0000123, 0, '%')"));
        EXPECT_EQ(m.LbSelection_Status->text(), QString::number(typed.size()) + QStringLiteral(" Products found"));
        const QString byName = m.DBGridInventory->Columns().front().Title;
        m.DBGridInventoryIButton->Click();
        const QString byCode = m.DBGridInventory->Columns().front().Title;
        EXPECT_TRUE(byName.endsWith(QStringLiteral("Products by Name"))) << byName.toStdString();
        EXPECT_TRUE(byCode.endsWith(QStringLiteral("Products by Code"))) << byCode.toStdString();
        Shot(m, "2-product-grid");

        // The warehouse reports tab.
        m.BtCloseClick();
        m.BtCloseClick();
        m.PageControl->SetActivePage(m.Tab_WarehouseReports);
        m.PageControlChange();
        ASSERT_EQ(m.PageControl->ActivePage(), m.Tab_WarehouseReports);
        all << WalkPanels(m);
        Shot(m, "3-warehousereps");
        for (const QString& report : all)
            if (!m.ReportButtonAvailable(report)) unbound << report;
        for (const QString& report : FrameReports)
            if (all.contains(report)) EXPECT_TRUE(m.ReportButtonAvailable(report)) << report.toStdString();

        // The history of a product its orders hold: the grid of the warehouse's products, a
        // double click on BARITE, and in the preview a click on a ticket id reprints that
        // ticket through its type's print handler.
        std::vector<TReprintRow> reprinted;
        const QStringList families = {"D", "C", "F", "M", "S", "A", "P"};
        for (const QString& family : families)
            RegisterTicketPrintHandler(family, [&](const TReprintRow& row) { reprinted.push_back(row); });
        const auto unregister = qScopeGuard([&] {
            for (const QString& family : families) RegisterTicketPrintHandler(family, nullptr);
        });
        ASSERT_TRUE(ClickReport(m, QStringLiteral("BtHistoryOfSelectedProduct")));
        ASSERT_TRUE(m.DBGridHouseProductAll->isVisible());
        ASSERT_TRUE(m.ThinHouseProductAll.Locate(QStringLiteral("PROD_NAME"), QStringLiteral("BARITE"), {}));
        QString clickedId;
        int clickedKey = 0;
        const bool previewed = InPreview([&] { m.DBGridHouseProductAllDblClick(); }, [&](TppPrintPreview& w) {
            Shot(w, "4-history");
            qvn::report::TppViewer* viewer = w.Preview()->Viewer();
            for (const qvn::report::TppDrawCommand& c : viewer->Pages()->Pages.front().Commands) {
                if (!c.Component || !c.Component->OnDrawCommandClick || c.Tag.toInt() <= 0) continue;
                clickedId = c.Lines.join(QString()).trimmed();
                clickedKey = c.Tag.toInt();
                EXPECT_TRUE(viewer->ClickAt(c.Rect.center()));
                break;
            }
        });
        ASSERT_TRUE(previewed) << boxes.join(QLatin1Char('|')).toStdString();
        ASSERT_GT(clickedKey, 0) << "no ticket cell in the history";
        ASSERT_EQ(reprinted.size(), 1u) << boxes.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(reprinted[0].TicketUniqueNum, clickedKey);
        EXPECT_EQ(Column(QStringLiteral("SELECT TICKET_ID FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(clickedKey)),
                  QStringList{clickedId});
        EXPECT_FALSE(ReportInProgress);
    });
    ASSERT_TRUE(ran);
    for (const QString& b : boxes) EXPECT_FALSE(b.contains(QLatin1String("not yet available"))) << b.toStdString();
    unbound.removeDuplicates();
    std::printf("report buttons waiting for their reports: %s\n", qPrintable(unbound.join(QStringLiteral(", "))));
}
