#include "app/SideWindows.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include "ThinNet/ThinClientDataSet.h"
#include "app/FormRegistry.h"
#include "app/Session.h"
#include "app/Utils.h"

QPointer<QWidget> FShowTrans;
QPointer<QWidget> FShowDeleted;
QPointer<QWidget> FShowWarehouseTrans;
QPointer<QWidget> FShowCorrectLSD;

namespace {

void ProcessMessages() { QCoreApplication::processEvents(); }

// Address of the re-entrancy guard of CloseSideWindows.
const char CloseSideWindowsOwner = 0;

/// Creates the registered window, places and shows it, and returns it with its side-window
/// interface; null when none is registered.
QWidget* OpenSideWindow(const char* className, int width, TSideWindow*& side,
                        const std::function<void(TSideWindow*)>& beforeShow = {})
{
    side = nullptr;
    QWidget* w = CreateNamedWindow(QLatin1String(className), QApplication::activeModalWidget());
    if (!w)
        return nullptr;
    // A window of its own even when the factory gave it a parent: it stays beside the
    // modal window that owns it, not inside it.
    if (!w->isWindow())
        w->setWindowFlags(w->windowFlags() | Qt::Window);
    side = dynamic_cast<TSideWindow*>(w);
    PlaceAtTopRight(w, width);
    if (side && beforeShow)
        beforeShow(side);
    w->setWindowModality(Qt::NonModal);
    w->show();
    return w;
}

void FocusPanel(TSideWindow* side)
{
    if (side)
        if (QWidget* panel = side->PanelFocus())
            panel->setFocus(Qt::OtherFocusReason);
}

}  // namespace

void PlaceAtTopRight(QWidget* window, int width)
{
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const int w = Zoomed(width);
    window->resize(w, window->height());
    window->move(area.left() + area.width() - w, area.top());
}

void ShowCorrectLSDWindow(QObject* Caller, TThinClientDataSet* Tickets)
{
    try {
        CloseSideWindows();
        TSideWindow* side = nullptr;
        FShowCorrectLSD = OpenSideWindow(ShowCorrectLSDClass, 445, side);
        if (!side)
            return;
        if (Tickets && Tickets->Active() && !Tickets->IsEmpty()) {
            const TField* id = Tickets->FindField(QStringLiteral("Ticket_UniqueNum"));
            const TField* number = Tickets->FindField(QStringLiteral("Ticket_ID"));
            side->SetTicket(id ? id->AsInteger() : 0, number ? number->AsString() : QString());
        }
        side->SetTickets(Tickets);
        side->SetCaller(Caller);
        FocusPanel(side);
    } catch (...) {
    }
}

void ShowTransactionTicketsWindow(QObject* Caller, TThinClientDataSet* Tickets)
{
    try {
        CloseSideWindows();
        TSideWindow* side = nullptr;
        FShowTrans = OpenSideWindow(ShowTransClass, 520, side);
        if (!side)
            return;
        side->SetCaller(Caller);
        side->SetTickets(Tickets);
        FocusPanel(side);
    } catch (...) {
    }
}

void ShowWarehouseTransactionTicketsWindow()
{
    try {
        CloseSideWindows();
        TSideWindow* side = nullptr;
        FShowWarehouseTrans = OpenSideWindow(ShowWarehouseTransClass, 526, side);
        FocusPanel(side);
    } catch (...) {
    }
}

void ShowDeletedTicketsWindow(QObject* Caller, TThinClientDataSet* Tickets, const QString& Kind)
{
    try {
        CloseSideWindows();
        TSideWindow* side = nullptr;
        FShowDeleted = OpenSideWindow(ShowDeletedClass, 420, side, [&Kind](TSideWindow* s) {
            s->SetUndeleteCaption(QStringLiteral("Undelete ") + Kind + QStringLiteral(" Ticket"));
        });
        if (!side)
            return;
        // The window's own show handling runs before it learns its list.
        ProcessMessages();
        if (!FShowDeleted)
            return;
        side->SetCaller(Caller);
        side->SetTickets(Tickets);
        FocusPanel(side);
    } catch (...) {
    }
}

void CloseSideWindows()
{
    ProcessMessages();
    THandlerGuard running(&CloseSideWindowsOwner, "CloseSideWindows");
    if (!running || QVN_Login().ReprintFromTransactions)
        return;
    for (QPointer<QWidget>* instance : {&FShowTrans, &FShowDeleted, &FShowWarehouseTrans, &FShowCorrectLSD}) {
        QPointer<QWidget> w = *instance;
        if (!w)
            continue;
        try {
            w->hide();
            if (w)
                w->close();
            *instance = nullptr;
            // Freed once control is back in the event loop: the window may be the one
            // whose handler runs now (a side window opening another).
            if (w)
                w->deleteLater();
        } catch (...) {
            // The window's remaining steps are skipped; the next window still closes.
        }
        ProcessMessages();
    }
}
