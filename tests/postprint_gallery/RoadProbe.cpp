/*
 * Lets an outside driver follow and steer the running program: a 100 ms timer looks for a request
 * file, answers it with one JSON line, and reports new previews unasked. A request is
 * tab-separated text, its id first, then a verb and the verb's arguments. Positions come back in
 * global screen coordinates, looked up through the visible windows from the front one backwards.
 * Ticket and stock figures are read over the login's own connection, so they need a logged-in
 * session. Replies and preview reports share one output, where only replies carry an id.
 */
#include "RoadProbe.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QTabBar>
#include <cstdio>

#include "ThinNet/ThinClientDataSet.h"
#include "app/MyMessages.h"
#include "app/Preview.h"
#include "app/QVNLogin.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "platform/data/Field.h"
#include "platform/report/Viewer.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"

namespace {

QString Text(const QVariant& v) { return v.isNull() ? QString() : v.toString().trimmed(); }

/// A SELECT on the login's connection, read between the user's steps.
QList<QVariantList> Rows(const QString& sql)
{
    // The list is also empty before login and when the query fails to open, so a caller cannot
    // tell these from a query without rows.
    QList<QVariantList> out;
    if (!QVN_LoginForm || !QVN_LoginForm->ThinClientSocket)
        return out;
    TThinClientDataSet q;
    q.Name = QStringLiteral("ThinRoadProbe");
    q.SetThinClientSocket(QVN_LoginForm->ThinClientSocket);
    q.SetSQLText(sql);
    q.Open();
    if (!q.Active())
        return out;
    for (q.First(); !q.Eof(); q.Next()) {
        QVariantList row;
        for (TField* f : q.Fields())
            row << f->Value();
        out << row;
    }
    return out;
}

/// The windows a user looks at first: an open popup, the modal dialog, the active
/// window, then every other.
QList<QWidget*> WindowsInFront()
{
    // The order matters because the lookups return their first match: a control in a dialog wins
    // over one of the same name behind it. The contains checks keep a window that is both modal
    // and active from being listed twice.
    QList<QWidget*> out;
    for (QWidget* w : {QApplication::activePopupWidget(), QApplication::activeModalWidget(),
                       QApplication::activeWindow()})
        if (w && !out.contains(w))
            out << w;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !out.contains(w))
            out << w;
    return out;
}

QJsonObject Rect(const QRect& local, const QWidget* on)
{
    const QPoint at = on->mapToGlobal(local.topLeft());
    return {{"x", at.x()}, {"y", at.y()}, {"w", local.width()}, {"h", local.height()}};
}

/// A visible control by object name: a page's tab, an entry of an open popup by its
/// caption, else the control itself.
QJsonObject Where(const QString& name)
{
    for (QWidget* window : WindowsInFront()) {
        if (auto* menu = qobject_cast<QMenu*>(window)) {
            // The ampersand marking a shortcut letter is dropped before comparing, so an entry
            // written "&Open" is found as "Open".
            for (QAction* a : menu->actions())
                if (a->isVisible() && (a->objectName() == name || a->text().remove('&') == name))
                    return Rect(menu->actionGeometry(a), menu);
        }
        // findChildren leaves out the window itself, so it is added by hand when its own name
        // matches.
        QList<QWidget*> named = window->findChildren<QWidget*>(name);
        if (window->objectName() == name)
            named.prepend(window);
        for (QWidget* w : named) {
            if (auto* page = qobject_cast<TTabSheet*>(w)) {
                // A page that is not the active one is hidden, yet its tab can still be clicked.
                // Visibility is therefore asked of the page control and the tab, not of the page.
                TPageControl* control = page->PageControl();
                if (control->isVisible() && page->TabVisible())
                    return Rect(control->tabBar()->tabRect(page->PageIndex()), control->tabBar());
            } else if (w->isVisible()) {
                return Rect(w->rect(), w);
            }
        }
    }
    // Nothing visible matched: the reply then has no x, y, w or h, which is how the asker can
    // tell.
    return {};
}

/// The cell of a visible grid's first column in the row whose field has the value.
QJsonObject Row(const QString& gridName, const QString& fieldName, const QString& value)
{
    for (QWidget* window : WindowsInFront()) {
        for (TwwDBGrid* grid : window->findChildren<TwwDBGrid*>(gridName)) {
            if (!grid->isVisible() || !grid->DataSet())
                continue;
            TField* field = grid->DataSet()->FindField(fieldName);
            if (!field)
                continue;
            TDBGridModel* model = grid->GridModel();
            // Rows are scanned from the top and the first match wins, so the field should identify
            // the row, as a unique number does.
            for (int r = 0; r < model->rowCount(); ++r) {
                if (model->CellValue(r, field).toString().trimmed() != value)
                    continue;
                const QModelIndex cell = model->index(r, 0);
                // Scrolling comes first: the rectangle of a row outside the view would give a
                // point where the cell cannot be clicked. visualRect is relative to the viewport,
                // hence the mapping from there and not from the grid.
                grid->scrollTo(cell);
                return Rect(grid->visualRect(cell), grid->viewport());
            }
        }
    }
    return {};
}

/// The object name of the shown page of the window's page control.
QString ShownPage(QWidget* window)
{
    if (!window)
        return {};
    for (TPageControl* control : window->findChildren<TPageControl*>())
        if (control->isVisible() && control->ActivePage())
            return control->ActivePage()->objectName();
    return {};
}

/// The window in front, its shown page, and a message box's text.
QJsonObject Front()
{
    QJsonObject out;
    QWidget* front = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
    out["window"] = front ? front->windowTitle().trimmed() : QString();
    out["page"] = ShownPage(front);
    if (auto* box = qobject_cast<TMessageDialog*>(front))
        out["box"] = QString(box->Text()).replace('\r', " | ");
    return out;
}

}  // namespace

TRoadProbe::TRoadProbe(QString stateFile, QString askFile, int ticketUniqueNum)
    : FStateFile(std::move(stateFile)), FAskFile(std::move(askFile)), FTicket(ticketUniqueNum)
{
    // Passing this as the context ends the connection with the probe's life. The timer fires only
    // while an event loop runs, which includes the loop of a modal dialog.
    QObject::connect(&FTimer, &QTimer::timeout, this, [this] { Poll(); });
    FTimer.start(100);
}

void TRoadProbe::Poll()
{
    // Runs on each tick, request or not, so a preview that is ready is reported ahead of the reply
    // written in the same tick.
    WatchPreviews();
    if (FAskFile.isEmpty() || !QFile::exists(FAskFile))
        return;
    QFile f(FAskFile);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QString request = QString::fromUtf8(f.readAll()).trimmed();
    f.close();
    // Removed before the answer is worked out, so the same request is not answered twice and the
    // path is free for the next one.
    f.remove();
    // A request may need the event loop (a server read); none comes in meanwhile.
    FTimer.stop();
    // Previews are not watched either while the timer stands still; one that opens meanwhile is
    // reported on a later tick if it is still up.
    Answer(request);
    FTimer.start();
}

void TRoadProbe::Answer(const QString& request)
{
    // value() yields an empty string for a missing part, so a short request cannot index out of
    // range. For example "7\tstate\tprinted" gives id "7", verb "state" and "printed" echoed as
    // "after".
    const QStringList a = request.split('\t');
    QJsonObject line;
    const QString verb = a.value(1);
    if (verb == "state") {
        line = State();
        line["after"] = a.value(2);
    } else if (verb == "front") {
        line = Front();
    } else if (verb == "where") {
        line = Where(a.value(2));
        line["where"] = a.value(2);
    } else if (verb == "row") {
        line = Row(a.value(2), a.value(3), a.value(4));
        line["row"] = a.value(4);
    } else {
        line["error"] = "unknown request";
    }
    line["id"] = a.value(0);
    Write(line);
}

void TRoadProbe::WatchPreviews()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        TppPreview* p = w->findChild<TppPreview*>();
        // A preview still busy or without pages is passed over without being remembered, so later
        // ticks try it again until its page count is final enough to report.
        if (!p || p == FLastPreview || p->Viewer()->Busy() || p->Viewer()->PageCount() < 1)
            continue;
        FLastPreview = p;
        Write({{"preview", ++FPreviews},
               {"caption", p->FBtnPrint->Caption()},
               {"posting_date", p->FTDPostingDate->isVisible() ? p->FTDPostingDate->text() : QStringLiteral("hidden")},
               {"pages", p->Viewer()->PageCount()}});
    }
}

QJsonObject TRoadProbe::State()
{
    const TQVN_Session& s = QVN_Login();
    QJsonObject state;
    const auto ticket = Rows(QString("SELECT TICKET_TYPE, POSTED, PRINTED, TICKET_ID, TICKET_NO, DATETIMECOMPLETED, "
                                     "CUST_NAME FROM TICKETS WHERE TICKET_UNIQUENUM = %1")
                                 .arg(FTicket));
    // For an unknown ticket number these keys are absent, while the stock list is still present
    // but empty.
    if (!ticket.isEmpty()) {
        const QVariantList& r = ticket[0];
        state["type"] = Text(r[0]);
        state["posted"] = Text(r[1]);
        state["printed"] = Text(r[2]);
        state["ticket_id"] = Text(r[3]);
        state["ticket_no"] = r[4].toInt();
        state["completed"] = r[5].isNull() ? QString() : r[5].toDateTime().toString(Qt::ISODate);
        state["customer"] = Text(r[6]);
    }
    QJsonArray stock;
    // One entry per ticket line and matching inventory row: a product on two lines appears twice
    // with the same stock figures, and a line without an inventory row is left out.
    for (const QVariantList& r :
         Rows(QString("SELECT i.PROD_UNIQUENUM, i.PROD_NAME, i.CREDITQUANTITY, v.QTY_ONHAND, v.QTY_SOLD, "
                      "v.QTY_ALLOCATED FROM TICKETITEMS i JOIN INVENTORY v ON v.PROD_UNIQUENUM = i.PROD_UNIQUENUM "
                      "WHERE i.TICKET_UNIQUENUM = %1 ORDER BY i.TICKET_ENTRYNO")
                  .arg(FTicket))) {
        stock.append(QJsonObject{{"product", r[0].toInt()},
                                 {"name", Text(r[1])},
                                 {"quantity", r[2].toDouble()},
                                 {"on_hand", r[3].toDouble()},
                                 {"sold", r[4].toDouble()},
                                 {"allocated", r[5].toDouble()}});
    }
    state["stock"] = stock;
    state["report_printed"] = s.ReportPrinted;
    state["last_file"] = s.LastReportFileName;
    state["smtp_state"] = SmtpState;
    state["smtp_banner"] = QString(SmtpBannerText).replace('\r', " | ");
    // The front window's keys are merged into the same object, so one reply shows the database and
    // the screen together.
    const QJsonObject front = Front();
    for (auto it = front.begin(); it != front.end(); ++it)
        state[it.key()] = it.value();
    return state;
}

void TRoadProbe::Write(QJsonObject line)
{
    const QByteArray text = QJsonDocument(line).toJson(QJsonDocument::Compact);
    std::printf("PROBE %s\n", text.constData());
    // Flushed at once because stdout is usually block-buffered when piped, and a waiting reader
    // would not see the line.
    std::fflush(stdout);
    if (FStateFile.isEmpty())
        return;
    QFile f(FStateFile);
    // Appending keeps the earlier lines. If the file cannot be opened, the line still went to
    // stdout.
    if (f.open(QIODevice::Append))
        f.write(text + '\n');
}
