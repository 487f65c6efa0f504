/*
 * Shows a report in a modal preview window and plugs that window, together with the print dialog,
 * into the report engine. The engine's preview hook leads to ShowReport, which builds a window,
 * lets BeforePreview accept or refuse the report, and starts page generation only once the modal
 * loop runs. The window itself owns the frame, status bar and placement, while keys, paging and
 * the toolbar go to the preview controller. A refusal is passed on through the session's batch
 * flag, since ShowReport returns nothing.
 */
#include "app/PrintPreview.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

#include "app/AppError.h"
#include "app/MyMessages.h"
#include "app/Preview.h"
#include "app/PrintDialog.h"
#include "app/Session.h"
#include "app/Utils.h"

using namespace qvn::report;

namespace {

// The preview is application modal: on show and hide Qt tells every window it blocks, and
// each window passes the news to each of its widgets, though only windows act on it (a
// menu of many widgets paid for that twice per preview).
class TBlockedNewsToWindowsOnly : public QObject {
public:
    TBlockedNewsToWindowsOnly() { qApp->installEventFilter(this); }
    ~TBlockedNewsToWindowsOnly() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type t = event->type();
        // Returning true swallows the event. The filter sees the events of every QObject in the
        // application, so isWidgetType must be tested before the cast.
        return (t == QEvent::WindowBlocked || t == QEvent::WindowUnblocked) && watched->isWidgetType() &&
               !static_cast<QWidget*>(watched)->isWindow();
    }
};

}  // namespace

TppPrintPreview::TppPrintPreview(QWidget* parent) : QDialog(parent)
{
    setObjectName("ppPrintPreview");
    setWindowTitle("Print Preview");
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    FPreview = new TppPreview(this);

    FStatusBar = new QStatusBar(this);
    FStatusBar->setObjectName("StatusBar");
    FStatusBar->setSizeGripEnabled(false);
    FStatusPanel = new QLabel(FStatusBar);
    FStatusPanel->setObjectName("StatusPanel0");
    FStatusPanel->setFixedWidth(275);
    FStatusPanel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FStatusBar->addWidget(FStatusPanel);
    FStatusBar->addWidget(new QLabel(FStatusBar), 1);
    layout->addWidget(FStatusBar);

    FPreview->SetStatusBar(FStatusBar, FStatusPanel);
    // Closing from the controller goes through closeEvent too, so a running generation is
    // cancelled on this path as well.
    FPreview->CloseCallback = [this] { close(); };
}

TppPrintPreview::~TppPrintPreview()
{
    // On a refused report this is the only EndPreview; after a normal run it is the second, so
    // EndPreview must bear being called twice.
    if (FPreview)
        FPreview->EndPreview();
}

bool TppPrintPreview::BeforePreview(TppReport* report)
{
    if (report && report->PrinterSetup.PrinterName.trimmed().isEmpty()) {
        // Ending the program here would lose the user's open work: stop this print
        // (and its batch) instead.
        ShowMessageBox("Missing Printer Selection for requested printout", mtError, mbOK);
        QVN_Login().BatchPrintCancelled = true;
        return false;
    }
    QString zoom;
    try {
        zoom = ReadRegistryString("Reports");
    } catch (const EQvnError&) {
        // An unreadable setting must not stop the preview: the empty text falls through to 100
        // percent.
        zoom.clear();
    }
    if (zoom == "FITSCREEN")
        FPreview->Viewer()->SetZoomSetting(TppZoomSetting::WholePage);
    else
        FPreview->Viewer()->SetZoomPercentage(100);
    FPreview->PrepareToolbarForReport(report);
    return true;
}

void TppPrintPreview::PlaceOnMouseMonitor()
{
    QRect area;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        area = QRect(0, 0, primary->geometry().width(), primary->virtualGeometry().height() - 30);
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() > 1) {
        const QPoint mouse = QCursor::pos();
        for (QScreen* s : screens) {
            const QRect g = s->geometry();
            if (g.contains(mouse)) {
                // The 30 pixels stay free at the bottom: a 1280 x 1024 monitor starting at x =
                // 1920 gives a window at 1920, 0 of 1280 x 994.
                area = QRect(g.left(), g.top(), g.width(), g.height() - 30);
                break;
            }
        }
    }
    // With no screen found the rectangle stays invalid and the window keeps its geometry.
    if (area.isValid())
        setGeometry(area);
}

void TppPrintPreview::showEvent(QShowEvent* event)
{
    PlaceOnMouseMonitor();
    QDialog::showEvent(event);
}

void TppPrintPreview::keyPressEvent(QKeyEvent* event)
{
    // Esc and the paging keys belong to the controller, not to the dialog's defaults.
    FPreview->PreviewKeyDown(event->key(), event->modifiers());
    event->accept();
}

void TppPrintPreview::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange)
        ApplicationMinimized = windowState() & Qt::WindowMinimized;
    QDialog::changeEvent(event);
}

void TppPrintPreview::closeEvent(QCloseEvent* event)
{
    if (FPreview->Viewer()->Busy())
        FPreview->Viewer()->Cancel();
    QDialog::closeEvent(event);
}

void TppPrintPreview::ShowReport(TppReport* report)
{
    auto window = std::make_unique<TppPrintPreview>(QApplication::activeWindow());
    if (!window->BeforePreview(report))
        return;
    QPointer<TppPrintPreview> w(window.get());
    // The zero timer fires only when exec runs its event loop, so generation does not hold up the
    // opening of the window. With the window as context, the call is dropped if the window is gone
    // first.
    QTimer::singleShot(0, window.get(), [w] {
        if (w)
            w->Preview()->Viewer()->Generate();
    });
    {
        // The filter has to span the whole of exec, because the blocking news comes on show and
        // the unblocking news on hide.
        const TBlockedNewsToWindowsOnly windowsOnly;
        window->exec();
    }
    window->Preview()->EndPreview();
}

void InstallReportWindows()
{
    TppReport::PreviewFactory() = [](TppReport* report) { TppPrintPreview::ShowReport(report); };
    TppReport::PrintDialogFactory() = [](TppReport* report, TppPrintRequest& request) {
        return TppPrintDialog::Execute(report, request);
    };
}
