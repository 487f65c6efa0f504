/*
 * Works through a batch of tickets to reprint: the dialog owns a dataset of ticket rows, and a
 * press of Print takes them from the top, passes each to the handler registered for its ticket
 * type and deletes the row. PrintMode and the rows have to be set before the press, because the
 * run ends by closing the list and scheduling its deletion. The session object carries the state
 * shared with the printing and mailing code: BatchPrintCancelled, raised there when a print or
 * mail fails, stops the loop after the current ticket.
 */
#include "app/RePrint.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/TicketPrintRegistry.h"
#include "app/Utils.h"
#include "platform/data/DataError.h"
#include "platform/data/Field.h"
#include "platform/ui/DBGrid.h"

QPointer<TFRePrint> FRePrint;

TFRePrint::TFRePrint(QWidget* parent) : QDialog(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FRePrint"));
    setWindowTitle(QStringLiteral("Tickets to Reprint"));
    setMinimumSize(357, 214);
    ThinOrders.Name = QStringLiteral("ThinOrders");
    // The grid columns, the VOID colouring and the loop in BtPrintClick look fields up by these
    // names, so a name changed here has to change there too.
    ThinOrders.FastFields = {
        QStringLiteral("TICKET_UNIQUENUM,3,0"), QStringLiteral("TICKET_ID,1,12"),     QStringLiteral("HOUSE_UNIQUENUM,3,0"),
        QStringLiteral("TICKET_TYPE,1,2"),      QStringLiteral("PRINTED,1,1"),        QStringLiteral("SALES_TYPE,1,1"),
        QStringLiteral("TDATE,9,0"),            QStringLiteral("TTIME,10,0"),         QStringLiteral("ISSUEDATE,9,0"),
        QStringLiteral("USER_NAME,1,40"),       QStringLiteral("USER_UNIQUENUM,3,0"), QStringLiteral("LASTUSER_NAME,1,12"),
        QStringLiteral("MUD_NAME,1,40"),        QStringLiteral("MUD_UNIQUENUM,3,0"),  QStringLiteral("TT,1,1"),
        QStringLiteral("VT,1,1"),               QStringLiteral("REF_TICKET_ID,1,12"), QStringLiteral("VOID,1,1"),
        QStringLiteral("TICKET_NO,3,0"),        QStringLiteral("DATETIMECOMPLETED,11,0"),
        QStringLiteral("SOLDTOSITE_UNIQUENUM,3,0")};
    DSThinOrders.SetDataSet(&ThinOrders);

    DBGridReprint = new TwwDBGrid(this);
    DBGridReprint->setObjectName(QStringLiteral("DBGridReprint"));
    DBGridReprint->SetReadOnly(true);
    DBGridReprint->SetDataSource(&DSThinOrders);
    DBGridReprint->SetSelected({QStringLiteral("TICKET_ID\t12\tD/T Tickets"), QStringLiteral("REF_TICKET_ID\t12\tReference~Ticket"),
                                QStringLiteral("ISSUEDATE\t10\tDelivery~Date"), QStringLiteral("MUD_NAME\t25\tFor~Customer"),
                                QStringLiteral("PRINTED\t2\tP")});
    // The highlight wins over the void mark: a highlighted cell keeps its colour, and otherwise
    // only the ISSUEDATE cell of a row whose VOID is "T" is inverted.
    DBGridReprint->OnCalcCellColors = [](TGridCell& cell, TCellColors& colors) {
        if (cell.Highlight) GridCellHighlight(colors);
        else if (cell.Field && cell.Field->FieldName.toUpper() == QLatin1String("ISSUEDATE") &&
                 cell.AsString(QStringLiteral("VOID")) == QLatin1String("T"))
            GridCellInverse(colors);
    };
    BtPrint = new QPushButton(QStringLiteral("Print"), this);
    BtPrint->setObjectName(QStringLiteral("BtPrint"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGridReprint, 1);
    layout->addWidget(BtPrint);
    connect(BtPrint, &QPushButton::clicked, this, [this] { BtPrintClick(); });
    QVN_Login().ReprintListOpen = true;
}

TFRePrint::~TFRePrint()
{
    QVN_Login().ReprintListOpen = false;
    // Deletion is deferred, so a new list may already stand in FRePrint by now; only a pointer to
    // this object is cleared.
    if (FRePrint == this) FRePrint = nullptr;
    // The grid goes before the dataset it shows.
    delete DBGridReprint;
    DBGridReprint = nullptr;
}

void TFRePrint::EmptyList()
{
    // A closed table keeps its rows, so it is opened before they are cleared.
    if (!ThinOrders.Active())
        ThinOrders.Open();
    ThinOrders.ClearRecords();
}

void TFRePrint::ClearForms()
{
    if (FDesks) FDesks->Clear();
}

void TFRePrint::CloseAndFree()
{
    // Gone for every caller at once: the flag and the pointer now, the object once the
    // events of this run are over.
    QVN_Login().ReprintListOpen = false;
    if (FRePrint == this) FRePrint = nullptr;
    hide();
    // Deferred because the callers are still inside this object: keyPressEvent goes on to
    // reject(), and the guard in BtPrintClick runs before that method has returned.
    deleteLater();
}

void TFRePrint::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        CloseAndFree();
        reject();
        return;
    }
    // Takes the current ticket off the list without printing it; on a closed or empty list the key
    // goes on to QDialog.
    if (event->key() == Qt::Key_Delete && ThinOrders.Active() && !ThinOrders.IsEmpty()) {
        ThinOrders.Delete();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFRePrint::BtPrintClick()
{
    // The loop lets events through, so a second click can arrive during a run. It has to leave
    // before the guard below exists, or it would free the desks of the first run.
    if (FRunning)
        return;
    FRunning = true;
    // Covers every return and exception below. Locals are destroyed in reverse order, so the
    // dataset's controls are enabled again before this guard frees the desks and closes the list.
    struct TRunEnd {
        TFRePrint* L;
        ~TRunEnd()
        {
            L->ClearForms();
            L->FDesks.reset();
            L->FRunning = false;
            L->CloseAndFree();
        }
    } end{this};
    TQVN_Session& s = QVN_Login();
    // A cancel left over from an earlier print would otherwise stop this run after its first
    // ticket.
    s.BatchPrintCancelled = false;
    FDesks = std::make_unique<TBatchDesks>();
    if (!ThinOrders.Active())
        return;
    // The list is never shown: its grid need not follow the rows the run takes off.
    TControlsDisabled still(&ThinOrders);
    // Counted once, before rows are deleted: with three tickets the prompts read 1 of 3, 2 of 3, 3
    // of 3 while the dataset itself shrinks.
    const int total = ThinOrders.RecordCount();
    int n = 0;
    while (!ThinOrders.IsEmpty()) {
        QCoreApplication::processEvents();
        ThinOrders.First();
        ++n;
        // The handler may move the cursor, so the row is marked now and found again before it is
        // deleted.
        const TBookmark row = ThinOrders.GetBookmark();
        TReprintRow ticket;
        ticket.TicketUniqueNum = ThinOrders.FieldByName(QStringLiteral("TICKET_UNIQUENUM"))->AsInteger();
        ticket.HouseUniqueNum = ThinOrders.FieldByName(QStringLiteral("HOUSE_UNIQUENUM"))->AsInteger();
        // This text picks the handler and is compared with "VT" and "CT", so " vt " has to become
        // "VT".
        ticket.TicketType = ThinOrders.FieldByName(QStringLiteral("TICKET_TYPE"))->AsString().trimmed().toUpper();
        ticket.TicketId = ThinOrders.FieldByName(QStringLiteral("TICKET_ID"))->AsString();
        if (total > 1 && PrintMode >= 1 && PrintMode <= 3) {
            const QString verb = PrintMode == 2 ? QStringLiteral("Emailing ") : QStringLiteral("Re-Printing ");
            if (ShowMessageBox(verb + QString::number(n) + " of " + QString::number(total) + "  " + ticket.TicketId +
                                   "\r" + "\r" + "Continue ?",
                               mtInformation, mbOK | mbCancel) != mrOk)
                return;
        }
        const TTicketPrintHandler handler = TicketPrintHandler(ticket.TicketType);
        if (handler) {
            // A van ticket goes through its desk's print button in the list's own mode;
            // the rows after it keep the caller's mode.
            const int callerMode = PrintMode;
            if (ticket.TicketType == QLatin1String("VT"))
                PrintMode = 3;
            if (ticket.TicketType == QLatin1String("CT"))
                s.EmptyDangerousGoodsCTRequest = false;
            // EAbort passes silently: the row is dropped like a printed one and the run goes on.
            // Any other standard exception shows its text and ends the run. PrintMode is global,
            // so both ways put the caller's value back.
            try {
                handler(ticket);
            } catch (const EAbort&) {
            } catch (const std::exception& e) {
                PrintMode = callerMode;
                ShowMessageBox(QString::fromUtf8(e.what()), mtError, mbOK);
                return;
            }
            PrintMode = callerMode;
        }
        // With the dataset closed by a handler, neither the bookmark nor Delete could be used.
        if (!ThinOrders.Active())
            return;
        if (ThinOrders.BookmarkValid(row))
            ThinOrders.GotoBookmark(row);
        else
            ThinOrders.First();
        ThinOrders.Delete();
        if (s.BatchPrintCancelled)
            return;
    }
}
