/*
 * Fills the two shared hook tables through which the printing routines and the preview reach the
 * ticket tables, the look-ups and the login window. The lambdas capture nothing and read DM and
 * QVN_LoginForm afresh on each call, so they follow those objects as they come and go. A hook that
 * tests one of them and finds it missing answers with null, false, no ticket or empty text, or
 * does nothing.
 */
#include "app/PrintingWiring.h"

#include <QAction>
#include <QMenu>

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/Preview.h"
#include "app/QVNLogin.h"
#include "app/ReportPrinting.h"
#include "app/TicketTools.h"
#include "app/Utils.h"

namespace {

// Turns a closed dataset into null, so the printing code has one pointer to test. The pointer is
// borrowed from the data module, and an open table without records still comes back non-null.
TDataSet* OpenRow(TThinClientDataSet& ds)
{
    return ds.Active() ? &ds : nullptr;
}

std::optional<TPreviewTicket> CurrentTicket()
{
    // An open but empty table counts as no ticket, since there is no current record to read the
    // fields from.
    if (!DM || !DM->ThinTickets.Active() || DM->ThinTickets.IsEmpty())
        return std::nullopt;
    const TDataSet& t = DM->ThinTickets;
    TPreviewTicket p;
    p.TicketUniqueNum = FieldInt(t, "TICKET_UNIQUENUM");
    p.TicketId = FieldText(t, "TICKET_ID").trimmed();
    p.TicketType = FieldText(t, "TICKET_TYPE").trimmed();
    p.Void = FieldText(t, "VOID").trimmed();
    p.RefTicketUniqueNum = FieldInt(t, "REF_TICKET_UNIQUENUM");
    // A missing column and a null value are treated alike: DateTimeCompleted keeps the value
    // TPreviewTicket gave it.
    if (const TField* f = t.FindField(QStringLiteral("DATETIMECOMPLETED")); f && !f->IsNull())
        p.DateTimeCompleted = f->AsDateTime();
    return p;
}

}  // namespace

void InstallPrintingHooks()
{
    TPrintingHooks& h = PrintingHooks();
    h.Tickets = []() -> TDataSet* { return DM ? OpenRow(DM->ThinTickets) : nullptr; };
    h.ApplyTicketUpdates = [] {
        if (DM)
            DM->ThinTickets.ApplyCachedUpdates(2);
    };
    h.WholeSalers = []() -> TDataSet* { return DM ? OpenRow(DM->ThinWholeSalers) : nullptr; };
    // The copies the ticket reports are driven by: the data module's table, which their
    // pipeline reads; a table of its own would leave the ticket without pages.
    h.TicketCopies = []() -> TThinDataSet* { return DM ? &DM->ThinTicketCopies : nullptr; };
    h.ExecSQLAndCommit = [](const QString& sql) { ExecSQLAndCommit(sql); };
    h.CommitRetain = [] { CommitRetain(); };
    h.OpenSessionVars = [] {
        if (TThinClientDataSet* vars = ThinSession_Vars())
            ThinOpen(vars, {});
    };
    h.CreatedSecondaryTickets = [] {
        QList<TReprintRow> rows;
        TThinClientDataSet* list = ThinCreated_Secondary_Tickets();
        if (!list || !ThinOpen(list, {}))
            return rows;
        // The loop moves the list's own cursor and copies the fields out, so the returned rows do
        // not depend on the dataset staying open.
        for (list->First(); !list->Eof(); list->Next()) {
            TReprintRow row;
            row.TicketUniqueNum = FieldInt(*list, "TICKET_UNIQUENUM");
            row.HouseUniqueNum = FieldInt(*list, "HOUSE_UNIQUENUM");
            row.TicketType = FieldText(*list, "TICKET_TYPE").trimmed();
            row.TicketId = FieldText(*list, "TICKET_ID").trimmed();
            rows << row;
        }
        return rows;
    };
    h.TicketFontName = [] {
        return QVN_LoginForm && QVN_LoginForm->MenuTicketPrintFontName ? QVN_LoginForm->MenuTicketPrintFontName->text()
                                                                        : QString();
    };
    h.SendEmailViaMailClient = [] {
        return QVN_LoginForm && QVN_LoginForm->MenuSendEmailViaMSOutLook &&
               QVN_LoginForm->MenuSendEmailViaMSOutLook->menuAction()->isChecked();
    };
    h.MainCaption = [] { return QVN_LoginForm ? QVN_LoginForm->windowTitle() : QString(); };

    TPreviewHooks& p = PreviewHooks();
    p.CurrentTicket = CurrentTicket;
    p.TicketHasMsdsSheets = [](int ticketUniqueNum) {
        if (!DM || !ThinOpen(&DM->ThinMSDSheets, {ticketUniqueNum}))
            return false;
        // Only the text T, after trimming, means yes; a lower-case t or an empty text means no
        // sheets.
        return FieldText(DM->ThinMSDSheets, "HAS_MSDS_SHEETS").trimmed() == QLatin1String("T");
    };
    p.PrintTicketMSDS = [](int ticketUniqueNum) { PrintTicketMSDS(ticketUniqueNum); };
    p.DuplicateTicket = [](int ticketUniqueNum, const QString& reverse) { DuplicateTicket(ticketUniqueNum, reverse); };
}
