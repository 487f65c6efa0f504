#pragma once
// What the desk benches share: the run on a copy of the kept volume database with ADMIN
// logged in and every layer registered, the warehouse menu at the first warehouse, the
// timing of a desk's open from a menu button to its first list painted and of a preview's
// Print, each against its floor (a plain window of as many pages and the list procedure;
// the posting calls and Qt writing the printed pages' texts), print dialogs that print to a
// PDF file.

#include "app/FormRegistry.h"
#include "app/MyMessages.h"
#include "app/Preview.h"
#include "app/PrintDialog.h"
#include "app/PrintingWiring.h"
#include "app/Utils.h"
#include "platform/pdf/PdfDocument.h"
#include "bench/BenchCommon.h"
#include "bench/Profiled.h"
#include "bench/WindowFloor.h"
#include "desks/Registration.h"
#include "masterdata/Registration.h"
#include "menu/Registration.h"
#include "menu/WarehousesMenu.h"
#include "platform/ui/ColorSpeedButton.h"

#include <QApplication>
#include <cstdlib>
#include <optional>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariantList>

namespace bench {

inline void Settle(int loops = 5)
{
    for (int i = 0; i < loops; ++i) QApplication::processEvents();
}

inline double MedianOf(std::vector<double> ms)
{
    if (ms.empty()) return 0;
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

/// One bench run: thinserver on a copy of the volume database in a folder of its own, the
/// settings and ticket files there, ADMIN logged in, message boxes recorded, the layers
/// registered as the program registers them and no printer installed.  Ok is false (the
/// reason on stderr) when any of it failed.
struct TDeskBenchRun {
    QTemporaryDir Work;
    std::unique_ptr<TestServer> Server;
    std::unique_ptr<TAdminSession> Admin;
    std::unique_ptr<TMessageBoxRecorder> Boxes;
    bool Ok = false;

    TDeskBenchRun()
    {
        const QString volumeFile = KeptVolumeDatabase("20000:100000");
        if (volumeFile.isEmpty()) return;
        const QString copy = Work.filePath(QStringLiteral("volume.fdb"));
        QFile::copy(volumeFile, copy);
        QFile(copy).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        Server = std::make_unique<TestServer>(TestServer::Options{{}, false, copy});
        if (!Server->IsRunning()) {
            std::fprintf(stderr, "thinserver did not start: %s\n", qPrintable(Server->Error()));
            return;
        }
        SetSettingsFile(Work.filePath(QStringLiteral("qvn.ini")));
        WriteRegistryString(QStringLiteral("ZandorTicketsPath"), Work.path());
        Admin = std::make_unique<TAdminSession>(*Server);
        if (!Admin->Ok) return;
        Boxes = std::make_unique<TMessageBoxRecorder>();
        ClearFormRegistries();
        RegisterMasterDataLayer();
        RegisterMenuLayer();
        RegisterDeskLayer();
        InstallReportWindows();
        InstallPrintingHooks();
        TppPrintDialog::InstalledPrinters() = [] { return QStringList(); };
        Ok = true;
    }
};

/// The warehouse menu shown and entered at the demo's warehouse `house` (the first one:
/// the session there), "%%" in both list filters.
inline std::unique_ptr<TFWarehousesMenu> MenuAtWarehouse(TAdminSession& admin, int house = 1)
{
    auto menu = std::make_unique<TFWarehousesMenu>();
    menu->resize(1100, 700);
    menu->show();
    Settle();
    if (admin.Dm->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), house, {})) menu->GridWarehousesRowChanged();
    menu->GridWarehousesDblClick();
    Settle();
    if (house == 1) {
        admin.AtFirstWarehouse();
        UpdateSessionVars();
    }
    TQVN_Session& s = QVN_Login();
    s.ReprintMudFilter = s.ReprintPostedFilter = QStringLiteral("%%");
    return menu;
}

/// What a desk's window is made of, for its floor: its pages and its size.
struct TDeskShape {
    int Pages = 0;
    QSize Size;
};

/// Milliseconds of each round from `press` (a menu button pressed after `before`) until a
/// desk of type Desk is shown modally with its list open and has painted; the desk is
/// closed then.  `listed` gets the rows of the last list, `shape` the desk's pages and size.  Under callgrind with --collect-atstart=no only
/// these spans are counted (each in a file of its own with QVN_BENCH_DUMP_EACH set).
template <class Desk>
std::vector<double> TimeDeskOpen(int rounds, const std::function<void()>& before, const std::function<void()>& press,
                                 int* listed = nullptr, TDeskShape* shape = nullptr)
{
    // A paint of any widget of the modal desk: the user sees the desk from then on.
    struct TDeskPaints : QObject {
        bool Painted = false;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Paint && !Painted) {
                auto* w = qobject_cast<QWidget*>(o);
                Painted = w && qobject_cast<Desk*>(w->window());
            }
            return false;
        }
    };
    std::vector<double> ms;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        QTimer poll;
        TDeskPaints paints;
        qApp->installEventFilter(&paints);
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* desk = qobject_cast<Desk*>(QApplication::activeModalWidget());
            if (!desk || !desk->isVisible() || !desk->ThinOrders.Active() || !paints.Painted) return;
            poll.stop();
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
            QVN_BENCH_TOGGLE_COLLECT();
            if (std::getenv("QVN_BENCH_DUMP_EACH")) QVN_BENCH_DUMP();
            if (listed) *listed = desk->ThinOrders.RecordCount();
            if (shape) *shape = {WindowPages(desk), desk->size()};
            desk->close();
        });
        poll.start();
        before();
        QVN_BENCH_TOGGLE_COLLECT();
        t.start();
        press();
        Settle();
        qApp->removeEventFilter(&paints);
    }
    return ms;
}

/// The line of a desk's open against its floor: a plain window of the desk's pages and size
/// shown and painted, plus the list's server call.
inline void DeskOpenLine(const char* measure, const std::vector<double>& openMs, double listMs, const TDeskShape& shape,
                         int rounds)
{
    const double windowMs = EmptyWindowMs(shape.Pages, shape.Size, rounds);
    char framework[64];
    std::snprintf(framework, sizeof framework, "empty %d-page window", shape.Pages);
    FloorLine(measure, MedianOf(openMs), listMs, windowMs, 1.3, framework);
}

/// Median milliseconds of a desk's list procedure opened over the session's connection
/// without windows, `rows` rows to an answer.
inline double ListBaseline(TAdminSession& admin, int rounds, const QString& sql, const QVariantList& args, int rows = -1)
{
    return Median(rounds, [&] {
        TThinClientDataSet list;
        list.Name = QStringLiteral("ThinOrders");
        list.SetThinClientSocket(admin.Socket.get());
        list.SetSQLText(sql);
        list.RowsToReturn = rows;
        ThinOpen(&list, args);
    });
}

/// Every print dialog from now on prints to the PDF file `pdf` (empty: dialogs as usual).
inline void PrintDialogsToFile(const QString& pdf)
{
    if (pdf.isEmpty()) {
        TppPrintDialog::SetExecuteHook(nullptr);
        return;
    }
    TppPrintDialog::SetExecuteHook([pdf](TppPrintDialog& d) {
        d.cbxPrintToFile->setChecked(true);
        d.cbxPrintToFileClick();
        d.edtPrintToFileName->setText(pdf);
        d.btnOKClick();
    });
}

/// The desk of mode `code` made as the menu makes it, shown, on the row of ticket `key` of
/// its list; null when it is not a Desk, or (`what` and the key on stderr) when the ticket is
/// not listed.
template <class Desk>
std::unique_ptr<Desk> ShowDeskOnTicket(const QString& code, int key, const char* what)
{
    QVN_Login().DeskModeCode = code;
    std::unique_ptr<TFBase> made(CreateDesk(code, nullptr));
    if (!dynamic_cast<Desk*>(made.get())) return nullptr;
    std::unique_ptr<Desk> desk(static_cast<Desk*>(made.release()));
    desk->show();
    Settle();
    if (!desk->ThinOrders.Locate(QStringLiteral("TICKET_UNIQUENUM"), key, {})) {
        std::fprintf(stderr, "%s %d not on the list\n", what, key);
        return nullptr;
    }
    return desk;
}

/// The print-type question of Type answered with its first entry checked; false when none
/// is up.
template <class Type>
bool AnswerFirstEntry()
{
    auto* type = qobject_cast<Type*>(QApplication::activeModalWidget());
    if (!type || !type->isVisible()) return false;
    type->CheckListBoxClickCheck(0);
    type->BtAcceptClick();
    return true;
}

/// What Qt alone writes for a printed ticket: the texts of the pages the preview showed and
/// the pages of the file written (copies included).
struct TPrintFloor {
    std::vector<TPageTexts> Texts;
    int Pages = 0;
};

/// How a desk's print is driven up to its preview's Print.
struct TPrintPressOptions {
    /// Answers a question the desk puts up before its preview; true when it did.
    std::function<bool()> Answer;
    /// The report's own file (the session's last report file) counts as written too.
    bool OrReportFile = false;
    /// Under callgrind with --collect-atstart=no the press is counted.
    bool Counted = false;
    /// Given the file the press wrote, while the preview still holds it.
    std::function<void(const QString&)> Written;
    /// Given what the press printed, for its floor.
    TPrintFloor* Floor = nullptr;
};

/// The print dialogs print to `pdf`, `start` (the desk's Print) opens the preview, and Print
/// is pressed in the first of `reports` whose preview shows a page; the press is timed up to
/// the file written and the preview closed.  The press's milliseconds, -1 when it wrote
/// nothing.
inline double PressPreviewPrint(std::initializer_list<qvn::report::TppReport*> reports, const QString& pdf,
                                const std::function<void()>& start, const TPrintPressOptions& options = {})
{
    double ms = -1;
    PrintDialogsToFile(pdf);
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (options.Answer && options.Answer()) return;
        for (qvn::report::TppReport* report : reports) {
            TppPreview* p = TppPreview::ForReport(report);
            if (!p || p->Viewer()->Busy() || p->Viewer()->PageCount() < 1) continue;
            poll.stop();
            if (options.Floor && p->Viewer()->Pages()) options.Floor->Texts = PagesTexts(*p->Viewer()->Pages());
            QElapsedTimer t;
            t.start();
            QPointer<QWidget> form(p->Form());
            {
                std::optional<TProfiledStep> counted;
                if (options.Counted) counted.emplace();
                p->FBtnPrint->Click();
            }
            QString written = pdf;
            if (!QFile::exists(written))
                written = options.OrReportFile && QFile::exists(QVN_Login().LastReportFileName)
                              ? QVN_Login().LastReportFileName
                              : QString();
            if (!written.isEmpty()) {
                ms = double(t.nsecsElapsed()) / 1e6;
                if (options.Floor) options.Floor->Pages = qvn::pdf::PdfPageCount(written);
                if (options.Written) options.Written(written);
            }
            if (form && form->isVisible()) form->close();
            return;
        }
    });
    poll.start();
    start();
    Settle();
    PrintDialogsToFile({});
    return ms;
}

/// The line of a post and print against its floor: its server calls without windows plus
/// Qt writing a PDF of the printed pages' texts to `file`.
inline void PrintLine(const char* measure, const std::vector<double>& printMs, double serverMs, const TPrintFloor& floor,
                      const QString& file, int rounds)
{
    const int pages = floor.Pages;
    double pdfMs = 0;
    {
        // Counted too under callgrind (all rounds in one step), to set the floor's
        // instructions beside the line's.
        TProfiledStep counted;
        pdfMs = TextsPdfMs(floor.Texts, pages, file, rounds);
    }
    size_t texts = 0;
    for (const TPageTexts& page : floor.Texts) texts += page.size();
    char framework[96];
    std::snprintf(framework, sizeof framework, "Qt writing %zu texts on %d page%s", texts, pages, pages == 1 ? "" : "s");
    FloorLine(measure, MedianOf(printMs), serverMs, pdfMs, 1.5, framework);
}

/// Copies the PDF `from` to the file QVN_BENCH_KEEP_PDF names (to compare the output of two
/// builds); false when none is named or the copy failed.
inline bool KeepPdf(const QString& from)
{
    const char* keep = std::getenv("QVN_BENCH_KEEP_PDF");
    if (!keep) return false;
    QFile::remove(keep);
    return QFile::copy(from, keep);
}

}  // namespace bench
