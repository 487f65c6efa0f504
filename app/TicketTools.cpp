// The ticket tools: duplicate, MSDS sheets, the type check, the id check and the reprint
// of one ticket.

#include "app/TicketTools.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

#include "ThinNet/ThinClientDataSet.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormRegistry.h"
#include "app/MyMessages.h"
#include "app/RePrint.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/SideWindows.h"
#include "platform/data/DataError.h"
#include "statements/StatementRegistry.h"

#include <memory>

namespace {

struct TLookups {
    TLookups()
    {
        auto setup = [](TThinClientDataSet& ds, const char* name, const char* variant = "") {
            ds.Name = QLatin1String(name);
            ds.SetSQLText(StatementText(ds.Name, QLatin1String(variant)));
            ds.SetUpdateMethod(umManual);
        };
        setup(DuplicateTicket, "ThinDuplicateTicket");
        setup(FindTicketAndType, "ThinFindTicketAndType");
        setup(TicketVars, "ThinTicketVars");
        setup(SessionVars, "ThinSession_Vars");
        setup(CreatedSecondaryTickets, "ThinCreated_Secondary_Tickets", "TicketTools");
    }
    TThinClientDataSet DuplicateTicket, FindTicketAndType, TicketVars, SessionVars, CreatedSecondaryTickets;
};

/// The look-up on the data module's socket (it changes at each log-in).
TThinClientDataSet* OnDataModuleSocket(TThinClientDataSet TLookups::*member)
{
    if (!DM)
        return nullptr;
    static TLookups lookups;
    TThinClientDataSet& ds = lookups.*member;
    if (ds.ThinClientSocket() != DM->ThinQuery.ThinClientSocket()) {
        ds.Close();
        ds.SetThinClientSocket(DM->ThinQuery.ThinClientSocket());
    }
    return &ds;
}

}  // namespace

TThinClientDataSet* ThinDuplicateTicket() { return OnDataModuleSocket(&TLookups::DuplicateTicket); }
TThinClientDataSet* ThinFindTicketAndType() { return OnDataModuleSocket(&TLookups::FindTicketAndType); }
TThinClientDataSet* ThinTicketVars() { return OnDataModuleSocket(&TLookups::TicketVars); }
TThinClientDataSet* ThinSession_Vars() { return OnDataModuleSocket(&TLookups::SessionVars); }
TThinClientDataSet* ThinCreated_Secondary_Tickets() { return OnDataModuleSocket(&TLookups::CreatedSecondaryTickets); }

void DuplicateTicket(int TicketUniqueNum, const QString& Reverse)
{
    // A new ticket is a change too: none on a read-only archive.
    if (ArchiveReadOnly)
        return;
    try {
        TThinClientDataSet* dup = ThinDuplicateTicket();
        if (!dup)
            return;
        CommitRetain();
        if (ThinOpen(dup, {TicketUniqueNum, Reverse})) {
            CommitRetain();
            ShowMessageBox(QStringLiteral("Duplicated Ticket ") + FieldText(*dup, "TICKET_ID") +
                               QStringLiteral("\ras a New Ticket ") + FieldText(*dup, "DUP_TICKET_ID"),
                           mtInformation, mbOK);
        } else {
            ShowMessageBox(QStringLiteral("Cannot Duplicate a Void or a Secondary Ticket"), mtError, mbOK);
        }
    } catch (...) {
    }
}

void PrintTicketMSDS(int TicketUniqueNum)
{
    if (!DM)
        return;
    try {
        CommitRetain();
        TThinClientDataSet& sheets = DM->ThinMSDSheets;
        if (!ThinOpen(&sheets, {TicketUniqueNum}))
            return;
        if (FieldText(sheets, "HAS_MSDS_SHEETS") != QLatin1String("T")) {
            ShowMessageBox(QStringLiteral("No MSDS Sheets available for Ticket: ") + FieldText(sheets, "TICKET_ID"), mtError,
                           mbOK);
            return;
        }
        QPointer<QWidget> window =
            CreateNamedWindow(QStringLiteral("TFMSDS_Print"), QApplication::activeModalWidget());
        if (auto* dialog = qobject_cast<QDialog*>(window.data()))
            dialog->exec();
        delete window.data();
    } catch (...) {
    }
}

bool TicketStillOfType(int TicketUniqueNum, const QString& ExpectedType)
{
    bool result = true;
    if (TicketUniqueNum <= 0)
        return result;
    try {
        TThinClientDataSet* find = ThinFindTicketAndType();
        if (!find)
            return result;
        ThinOpen(find, {TicketUniqueNum});
        const bool found = find->Active() && !find->IsEmpty();
        if (!found || FieldText(*find, "TICKET_TYPE") != ExpectedType) {
            ShowMessageBox(QStringLiteral("This ticket was processed and moved to the next stage as Ticket: ") +
                               (found ? FieldText(*find, "TICKET_ID") : QString()),
                           mtInformation, mbOK);
            result = false;
        }
    } catch (...) {
    }
    return result;
}

void RequireTicketUniqueNums(TDataSet* DataSet)
{
    if (!DataSet || !DataSet->Active())
        return;
    const TBookmark position = DataSet->GetBookmark();
    bool missing = false;
    {
        TControlsDisabled controlsOff(DataSet);
        try {
            const TField* id = DataSet->FieldByName(QStringLiteral("Ticket_Uniquenum"));
            for (DataSet->First(); !DataSet->Eof() && !missing; DataSet->Next())
                missing = id->AsInteger() == 0;
        } catch (...) {
            // A list without the column: nothing to check.
            missing = false;
        }
        if (DataSet->BookmarkValid(position))
            DataSet->GotoBookmark(position);
    }
    if (missing)
        Abort();
}

void PrepareReprintList()
{
    // Parented to the modal window that runs now, so that it takes input beside it.
    QWidget* owner = QApplication::activeModalWidget();
    if (!FRePrint)
        FRePrint = new TFRePrint(owner);
    else if (FRePrint->parentWidget() != owner && owner != FRePrint)
        FRePrint->setParent(owner, FRePrint->windowFlags() | Qt::Window);
    FRePrint->setWindowTitle(QStringLiteral("Tickets to Reprint"));
    FRePrint->hide();
    PlaceAtTopRight(FRePrint, 357);
    FRePrint->EmptyList();
}

void ReprintTicketByUniqueNum(int TicketUniqueNum)
{
    TQVN_Session& s = QVN_Login();
    const int house = s.CurrentHouseUniqueNum;
    const int mud = s.CurrentMudUniqueNum;
    const int ticket = s.CurrentTicketUniqueNum;
    try {
        TThinClientDataSet* vars = ThinTicketVars();
        if (vars && ThinOpen(vars, {TicketUniqueNum})) {
            s.CurrentHouseUniqueNum = vars->FieldByName(QStringLiteral("HOUSE_UNIQUENUM"))->AsInteger();
            s.CurrentTicketUniqueNum = vars->FieldByName(QStringLiteral("TICKET_UNIQUENUM"))->AsInteger();
            PrintMode = 1;
            PrepareReprintList();
            TThinDataSet& list = FRePrint->ThinOrders;
            list.Append();
            list.FieldByName(QStringLiteral("HOUSE_UNIQUENUM"))->SetAsInteger(s.CurrentHouseUniqueNum);
            list.FieldByName(QStringLiteral("TICKET_UNIQUENUM"))->SetAsInteger(s.CurrentTicketUniqueNum);
            list.FieldByName(QStringLiteral("TICKET_TYPE"))->SetAsString(FieldText(*vars, "TICKET_TYPE"));
            list.Post();
            FRePrint->BtPrintClick();
        } else {
            ShowMessageBox(QStringLiteral("FReprint cannot find Ticket_UniqueNum ") + QString::number(TicketUniqueNum),
                           mtError, mbOK);
        }
    } catch (...) {
    }
    ClearReprintMode();
    s.CurrentHouseUniqueNum = house;
    s.CurrentMudUniqueNum = mud;
    s.CurrentTicketUniqueNum = ticket;
}
