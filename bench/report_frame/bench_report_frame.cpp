// bench_report_frame: the warehouse menu's report frame on a volume database (thinserver
// --volume 20000:100000, made once and kept in the temporary folder), CLERK (or QVN_BENCH_USER) at NISKU WAREHOUSE with NORTHERN MUD LTD, in one run.
//
//   product lookup keystroke: one typed text in the product grid's lookup up to the grid
//       painted with its rows, vs its floor: the same GET_REPINVENTORY statement prepared and
//       its first 16 rows fetched in-process through libfbclient (on a copy of the file),
//       plus Qt drawing the same texts in a plain table view and line edit
//   house product list:       the button up to the first page of each preview drawn (the
//       active and the deactivated runs), vs both GETNEWHOUSELIST statements fetched whole
//       in-process plus Qt drawing the first pages' texts
//   dangerous goods list:     the button up to the first preview page drawn, vs its
//       statement fetched whole in-process plus Qt drawing the first page's texts
//   the least request:        one row of RDB$DATABASE through thinserver vs the same select
//       in-process (printed for reference: what a request's travel and the engine's
//       statement setup take)
//   report tab switch:        the mud company reports panels rebuilt (main and remembered sub
//       buttons made and each painted) vs creating and painting as many plain buttons; the
//       whole tab switch (options restored, server asked) is printed for reference
//
// Each figure is the median of several rounds; beneath a line, the drawing it includes (what
// the user is shown, drawn once more on its own).  Runs offscreen unless a display is asked for.
//
//   bench_report_frame [only]   with only, just the lines that start with it (for a profiler's run)

#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/Utils.h"
#include "bench/BenchCommon.h"
#include "bench/FirstPagePreview.h"
#include "bench/Profiled.h"
#include "bench/WindowFloor.h"
#include "menu/WarehousesMenu.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QCheckBox>
#include <QGridLayout>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

namespace {

using bench::Fetch;
using bench::Line;
using bench::Median;
using namespace qvn::report;

void Settle(int loops = 5)
{
    for (int i = 0; i < loops; ++i) QApplication::processEvents();
}

/// Processes events until the widget painted (at most a few thousand rounds).
void UntilPainted(QWidget* w, bench::TPaintWatch& watch)
{
    for (int i = 0; i < 5000 && !watch.Painted; ++i) QApplication::processEvents();
    w->removeEventFilter(&watch);
}

/// The widgets that received a paint event while it is installed on the application.
class TPaints : public QObject {
public:
    QSet<QObject*> Seen;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) Seen.insert(o);
        return false;
    }
};

/// Processes events until every one of the buttons painted (at most a few thousand rounds).
/// A panel its children cover gets no paint of its own, so the buttons are watched.
template <class TButton>
int UntilButtonsPainted(QWidget* under, TPaints& paints)
{
    const QList<TButton*> buttons = under ? under->findChildren<TButton*>() : QList<TButton*>();
    auto all = [&] {
        for (TButton* b : buttons)
            if (!paints.Seen.contains(b)) return false;
        return true;
    };
    for (int i = 0; i < 5000 && !all(); ++i) QApplication::processEvents();
    return int(buttons.size());
}

}  // namespace

int main(int argc, char** argv)
{
    bench::StartLikeTheClient();
    QApplication app(argc, argv);
    const int rounds = 7;
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const auto wanted = [&only](const char* line) { return only.isEmpty() || QLatin1String(line).startsWith(only); };

    const QString volumeFile = bench::KeptVolumeDatabase("20000:100000");
    if (volumeFile.isEmpty()) return 1;
    QTemporaryDir work;
    const QString copy = work.filePath(QStringLiteral("volume.fdb"));
    QFile::copy(volumeFile, copy);
    QFile(copy).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    auto volume = std::make_unique<TestServer>(TestServer::Options{{}, false, copy});
    if (!volume->IsRunning()) {
        std::fprintf(stderr, "thinserver did not start: %s\n", qPrintable(volume->Error()));
        return 1;
    }
    TestServer& server = *volume;
    QTemporaryDir settings;
    SetSettingsFile(settings.filePath(QStringLiteral("qvn.ini")));
    // A box (nothing to print, ...) is answered at once instead of waiting for a click.
    SetMessageBoxHook([](TMessageDialog& d) { return d.DefaultResult(); });
    bench::TAdminSession admin(server, qEnvironmentVariable("QVN_BENCH_USER", QStringLiteral("CLERK")));
    if (!admin.Ok) return 1;

    auto menu = std::make_unique<TFWarehousesMenu>();
    TFWarehousesMenu& m = *menu;
    m.resize(1100, 700);
    m.show();
    Settle();
    if (admin.Dm->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), 1, {})) m.GridWarehousesRowChanged();
    m.GridWarehousesDblClick();
    m.ThinMudCompanies.Locate(QStringLiteral("MUD_UNIQUENUM"), 10, {});
    m.GridMudCompaniesDblClick();
    Settle();
    UpdateSessionVars();
    const TQVN_Session& s = QVN_Login();
    if (m.PageControl->ActivePage() != m.Tab_MudCompanyReports) {
        std::fprintf(stderr, "the mud company reports tab did not open (on %s; mud companies listed: %d, current %d; user %d at house %d, warehouses listed: %d)\n",
                     m.PageControl->ActivePage() ? qPrintable(m.PageControl->ActivePage()->objectName()) : "none",
                     m.ThinMudCompanies.Active() ? m.ThinMudCompanies.RecordCount() : -1, s.CurrentMudUniqueNum, s.UserUniqueNum,
                     s.CurrentHouseUniqueNum, admin.Dm->ThinWarehouses.Active() ? admin.Dm->ThinWarehouses.RecordCount() : -1);
        return 1;
    }

    // ---- report tab switch: panels rebuilt vs as many plain buttons ----
    // The last main button chosen is remembered, so each rebuild also shows its sub buttons.
    if (m.EnhancedMainPanel)
        if (auto* first = m.EnhancedMainPanel->findChild<TColorSpeedButton*>()) first->Click();
    Settle();
    int buttons = 0;
    TPaints paints;
    app.installEventFilter(&paints);
    if (wanted("report panels rebuilt")) {
        const double rebuildOurs = Median(rounds, [&] {
            paints.Seen.clear();
            m.BuildEnhancedButtonPanels(m.MudCoButtonsPageControl);
            buttons = UntilButtonsPainted<TColorSpeedButton>(m.EnhancedPanel, paints);
        });
        const double tabBase = Median(rounds, [&] {
            paints.Seen.clear();
            QWidget panel(&m);
            // As large as the report panel, so that every button is in sight and paints.
            panel.setGeometry(0, 0, m.EnhancedPanel ? m.EnhancedPanel->width() : 390, m.height());
            auto* grid = new QGridLayout(&panel);
            for (int i = 0; i < buttons; ++i) grid->addWidget(new QPushButton(QStringLiteral("Report %1").arg(i)), i % 20, i / 20);
            panel.show();
            UntilButtonsPainted<QPushButton>(&panel, paints);
        });
        // The whole switch also restores the options and asks the server for the reporting
        // warehouses and product groups: shown for reference.
        const double tabOurs = Median(rounds, [&] {
            m.PageControl->SetActivePage(m.Tab_MudCompanies);
            m.PageControlChange();
            Settle();
            paints.Seen.clear();
            m.PageControl->SetActivePage(m.Tab_MudCompanyReports);
            m.PageControlChange();
            UntilButtonsPainted<TColorSpeedButton>(m.EnhancedPanel, paints);
        });
        std::printf("report tab switch: %d buttons\n", buttons);
        Line("report panels rebuilt", rebuildOurs, tabBase, 3.0);
        std::printf("whole report tab switch (server included): %.2fms\n", tabOurs);
    }
    app.removeEventFilter(&paints);

    // ---- product lookup keystroke ----
    QVN_Login().ForceLookup = true;
    m.First_Show_DbGridInventory();
    Settle();
    const QStringList typed = {QStringLiteral("B"), QStringLiteral("BA"), QStringLiteral("C"), QStringLiteral("G")};
    int typedIndex = 0;
    int shownRows = 0;
    const double lookupOurs = !wanted("product lookup keystroke") ? 0 : Median(rounds, [&] {
        bench::TProfiledStep profiled;
        bench::TPaintWatch watch;
        m.DBGridInventory->viewport()->installEventFilter(&watch);
        m.ELookUpInventory->setText(typed[typedIndex++ % typed.size()]);
        shownRows = m.ThinRepInventory.RecordCount();
        UntilPainted(m.DBGridInventory->viewport(), watch);
    });
    // What a keystroke cannot save: drawing the rows it found, and the edit busy and back.
    const double lookupDrawn = !wanted("product lookup keystroke") ? 0 : Median(rounds, [&] {
        m.DBGridInventory->viewport()->repaint();
        for (int i = 0; i < 2; ++i) m.ELookUpInventory->repaint();
    });
    // Qt's floor for the same: a plain table view of the texts the grid shows, of its size,
    // and a plain line edit, drawn the same way.
    double lookupQtDrawn = 0;
    if (wanted("product lookup keystroke")) {
        QAbstractItemModel* shown = m.DBGridInventory->model();
        QStandardItemModel copy(shown->rowCount(), shown->columnCount());
        for (int r = 0; r < shown->rowCount(); ++r)
            for (int c = 0; c < shown->columnCount(); ++c)
                copy.setItem(r, c, new QStandardItem(shown->index(r, c).data().toString()));
        QWidget plain;
        auto* view = new QTableView(&plain);
        view->setModel(&copy);
        view->setGeometry(m.DBGridInventory->geometry());
        auto* edit = new QLineEdit(m.ELookUpInventory->text(), &plain);
        edit->setGeometry(m.ELookUpInventory->geometry());
        plain.resize(m.size());
        plain.show();
        Settle();
        lookupQtDrawn = Median(rounds, [&] {
            view->viewport()->repaint();
            for (int i = 0; i < 2; ++i) edit->repaint();
        });
    }
    const int house = s.CurrentHouseUniqueNum;

    // ---- house product list: both runs to their first pages ----
    int pagesDrawn = 0;
    std::vector<std::shared_ptr<TppPageList>> shownPages;  // of the last click
    TppReport::PreviewFactory() = [&pagesDrawn, &shownPages](TppReport* r) {
        TppGenerateOptions screen;
        screen.DeviceType = QStringLiteral("Screen");
        std::shared_ptr<TppPageList> pages = r->Generate(screen);
        if (pages->Pages.empty()) return;
        shownPages.push_back(pages);
        QImage image(850, 1100, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QElapsedTimer t;
        t.start();
        RenderPage(painter, *pages, 0, 100);
        bench::FirstPagesDrawnMs() += double(t.nsecsElapsed()) / 1e6;
        ++pagesDrawn;
    };
    WriteRegistryString(QStringLiteral("ReportMudAllWarehouses"), QStringLiteral("T"));
    double drawnBefore = bench::FirstPagesDrawnMs();
    // The first pages' texts of the last click, drawn by Qt alone.
    const auto firstPagesTexts = [&shownPages] {
        std::vector<bench::TPageTexts> texts;
        for (const auto& pages : shownPages) texts.push_back(bench::PagesTexts(*pages).front());
        return texts;
    };
    const double listOurs = !wanted("house product list") ? 0 : Median(rounds, [&] {
        shownPages.clear();
        bench::TProfiledStep profiled;
        m.Button(QStringLiteral("BtHouseProductList"))->Click();
    });
    const double listQtDrawn = bench::TextsDrawnMs(firstPagesTexts(), rounds);
    const double listDrawn = (bench::FirstPagesDrawnMs() - drawnBefore) / rounds;
    const int listRows = m.ThinHouseProductList.RecordCount();
    m.CheckMudZero->setChecked(false);
    drawnBefore = bench::FirstPagesDrawnMs();
    const double dangerOurs = !wanted("dangerous goods list") ? 0 : Median(rounds, [&] {
        shownPages.clear();
        bench::TProfiledStep profiled;
        m.Button(QStringLiteral("BTMudCoDangerousGoods"))->Click();
    });
    const double dangerQtDrawn = bench::TextsDrawnMs(firstPagesTexts(), rounds);
    const double dangerDrawn = (bench::FirstPagesDrawnMs() - drawnBefore) / rounds;
    const int dangerRows = m.ThinMudCoProductDanger.RecordCount();
    std::printf("previews drawn: %d; lookup rows %d, product list rows (last run) %d, dangerous goods rows %d\n",
                pagesDrawn, shownRows, listRows, dangerRows);
    TppReport::PreviewFactory() = nullptr;

    // The least a request takes through thinserver: one row of a one-row table, the same
    // select in-process below.  Every client figure of this bench holds at least one.
    const char* const least = "SELECT 1 FROM RDB$DATABASE";
    TThinClientDataSet one;
    one.SetThinClientSocket(admin.Socket.get());
    one.SetSQLText(QLatin1String(least));
    const double leastOurs = Median(rounds * 3, [&] {
        one.Close();
        one.Open();
    });
    const int leastRows = one.Active() ? one.RecordCount() : -1;
    const QString leastError = one.LastSQLError();
    one.Close();

    menu.reset();
    admin.End();
    server.Stop();

    // ---- in-process, on a copy of the file ----
    QTemporaryDir dir;
    auto att = bench::AttachCopy(server, dir.path());
    const std::string houseText = std::to_string(house);
    int i = 0;
    const double leastBase = Median(rounds * 3, [&] { Fetch(*att, least); });
    std::printf("the least request (%s, %d row%s): %.2fms through thinserver vs %.2fms in-process\n", least, leastRows,
                leastError.isEmpty() ? "" : qPrintable(QStringLiteral("; ") + leastError), leastOurs, leastBase);
    if (wanted("product lookup keystroke")) {
        const double lookupBase = Median(rounds, [&] {
            const std::string text = typed[i++ % typed.size()].toStdString();
            Fetch(*att,
                  "SELECT PROD_NAME, QTY_ONHAND, QTY_ALLOCATED, UNITWEIGHT, PROD_STATUS, PROD_GROUP, NEVER_USED, PROD_CODE, "
                  "DANGEROUSGOODS FROM GET_REPINVENTORY (" + houseText + ", 10, '" + s.CurrentProductType.toStdString() +
                      "', '" + text + "%', '%%', 0.0000123, 0, '%') ORDER BY PROD_NAME,UNITWEIGHT",
                  16);
        });
        bench::FloorLine("product lookup keystroke", lookupOurs, lookupBase, lookupQtDrawn, 1.5,
                         "Qt drawing the rows and the edit twice");
        bench::DrawingFloor(lookupDrawn, lookupBase, "the rows and the edit twice");
    }

    if (wanted("house product list")) {
        const double listBase = Median(rounds, [&] {
            for (const char* status : {"T", "F"})
                Fetch(*att, std::string("SELECT PROD_NAME, PROD_CODE, PROD_GROUP, UNITWEIGHT, PROD_STATUS from GETNEWHOUSELIST "
                                        "('%%', 10, '") + status + "') ORDER BY PROD_GROUP,PROD_NAME,PROD_CODE");
        });
        bench::FloorLine("house product list", listOurs, listBase, listQtDrawn, 1.5, "Qt drawing both first pages' texts");
        bench::DrawingFloor(listDrawn, listBase, "both first pages");
    }

    if (wanted("dangerous goods list")) {
        const double dangerBase = Median(rounds, [&] {
            Fetch(*att,
                  "SELECT DISTINCT I.PROD_NAME, I.PROD_CODE, I.DANGEROUSDESC, I.PACKAGEGROUP, I.PRIMARYCLASS, I.SUBCLASS1, "
                  "I.SUBCLASS2, I.UN, I.UNITWEIGHT, I.SHOW_ON_DANGEROUS_GOODS_CT FROM INVENTORY I WHERE I.MUD_UNIQUENUM = 10 "
                  "AND EXISTS (SELECT 1 FROM WAREHOUSE_LINKS L WHERE L.HOUSE_UNIQUENUM = I.HOUSE_UNIQUENUM) AND "
                  "I.DANGEROUSGOODS = 'T' AND PROD_STATUS = 'T' AND (I.QTY_INITIAL <> 0 OR I.QTY_ALLOCATED <> 0 OR "
                  "I.QTY_SOLD <> 0 OR I.QTY_ONRETURN <> 0 OR I.QTY_RETURNED <> 0 OR I.QTY_ONHAND <> 0) ORDER BY "
                  "i.Prod_Name,I.Prod_Code");
        });
        bench::FloorLine("dangerous goods list", dangerOurs, dangerBase, dangerQtDrawn, 1.5, "Qt drawing the first page's texts");
        bench::DrawingFloor(dangerDrawn, dangerBase);
    }
    return 0;
}
