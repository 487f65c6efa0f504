// The truck desk's saving, printing and numbering, and the printed truck ticket.

#include "desks/delivery/TruckTicket.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/LogoCache.h"
#include "app/MyMessages.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "desks/delivery/OrderDeskShared.h"
#include "platform/data/Field.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "statements/StatementRegistry.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <exception>
#include <utility>
#include <vector>

using namespace OrderDeskShared;
using namespace qvn::report;
using ServiceTicket::SqlNumber;
using ServiceTicket::SqlText;

namespace {

// Grouping and two decimals are fixed to US English, so the machine's locale does not change a
// ticket: 1234.5 gives $1,234.50. The dollar sign is put in front of the finished number, so a
// negative amount reads $-12.50.
QString Money(double v) { return "$" + QLocale(QLocale::English, QLocale::UnitedStates).toString(v, 'f', 2); }
// A null or unreadable date gives an empty string, so the field prints blank. 5 March 2024 gives
// MAR 05, 2024, in English whatever the machine's locale.
QString DateText(const QVariant& v)
{
    const QDate d = v.toDate();
    return d.isValid() ? QLocale(QLocale::English).toString(d, "MMM dd, yyyy").toUpper() : QString();
}

// Holds a window's repaints for a scope; it repaints once at the end.
class TPaintsHeld {
public:
    // FHeld is true only if this object itself switched the updates off. With nested holds, or a
    // window already held by other code, the inner one leaves the updates alone and the outermost
    // one turns them on again.
    explicit TPaintsHeld(QWidget* w) : FWidget(w), FHeld(w && w->updatesEnabled())
    {
        if (FHeld) FWidget->setUpdatesEnabled(false);
    }
    ~TPaintsHeld()
    {
        if (FHeld && FWidget) FWidget->setUpdatesEnabled(true);
    }
    TPaintsHeld(const TPaintsHeld&) = delete;
    TPaintsHeld& operator=(const TPaintsHeld&) = delete;

private:
    // A QPointer becomes null if the widget is destroyed while the hold is in scope, and the
    // destructor then skips it.
    QPointer<QWidget> FWidget;
    bool FHeld;
};

}  // namespace

// An optional hook for outside listeners. It is called with "save" just before the ticket's
// statements are sent and with "number" just before a ticket gets its final number; with no hook
// set nothing happens.
void TFTruckTicket::Step(const QString& name)
{
    if (OnStep) OnStep(name);
}

// ---------------------------------------------------------------------------------------
// Saving

void TFTruckTicket::BtPostClick()
{
    TQVN_Session& s = QVN_Login();
    // Taken before the base class runs, so both tests below refer to the page the button was
    // pressed on.
    TTabSheet* tab = PageControl->ActivePage();
    TFBase::BtPostClick();
    if ((tab == Tab_Ticket || tab == Tab_Products) && HasRow(&ThinOrders)) PostTicket();
    if (HasRight(urWarehouseStaff) && HasRight(urSubAdmin) && (tab == Tab_Ticket || tab == Tab_Products) &&
        RxTickets.Active() && !RxTickets.IsEmpty()) {
        const int key = FieldInt(RxTickets, "TICKET_UNIQUENUM");
        const QString id = FieldText(RxTickets, "TICKET_ID");
        // The directions are read from the print rows, so these are opened for this ticket before
        // the blank test.
        ThinOpen(&ThinTicketPrintItems, {key});
        // With KillNeedsBlankTexts off the texts do not count and blank is true at once. With it
        // on, work performed, directions and description must all be empty after trimming, so a
        // ticket with only a note in it is kept.
        const bool blank = !Fam.KillNeedsBlankTexts || (FieldText(RxTickets, "WorkPerformed").trimmed().isEmpty() &&
                                                         FieldText(ThinTicketPrintItems, "DIRECTIONS").trimmed().isEmpty() &&
                                                         FieldText(RxTickets, "Description").trimmed().isEmpty());
        // The van desk asks with No and OK, the truck desk with Yes and No.
        const int yes = Fam.KillNeedsBlankTexts ? mrYes : mrOk;
        const int buttons = Fam.KillNeedsBlankTexts ? (mbYes | mbNo) : (mbNo | mbOK);
        // The tests run from left to right and stop at the first that fails, so the second
        // question appears only after the first was agreed to, and nothing is deleted unless both
        // were.
        if (blank && FieldText(RxTickets, "TICKET_TYPE") == Fam.Final && RxTicketItems.IsEmpty() &&
            ShowMessageBox("Do you want to " + Fam.KillVerb + "\rthis " + Fam.KillWord + " " + id + " ?", mtConfirmation,
                           buttons) == yes &&
            ShowMessageBox("Are you really sure about " + Fam.KillVerbIng + "\rthis " + Fam.KillWord + " " + id + " ?",
                           mtConfirmation, buttons) == yes) {
            ExecSQLAndCommit(StatementText(QStringLiteral("Delete_TICKETS"), QStringLiteral("V_2"), {{QStringLiteral("VALUE"), key}}));
            CommitRetain();
            // The editor still holds the deleted ticket, so its state is reset before the list is
            // reopened and the page changes.
            Ticket.Reset();
            try {
                // The ticket is already gone from the server here. A list that fails to reopen is
                // passed over so that the user still leaves the deleted ticket's page.
                ThinOrders.ReopenKeepPosition();
            } catch (const std::exception&) {
            }
            OpenedFromReprint = true;
            GoToTab(Tab_Reprint);
        }
    }
    ThinServices.ReadOnly = true;
}

// w is the warehouse row, which says what is required, and p the ticket's print rows, which say
// what was chosen; a key of 0 means nothing chosen. The first failure shows its message and
// returns false, so with both missing only the truck is reported.
bool TFTruckTicket::VehicleChecks(TThinClientDataSet& w, TThinClientDataSet& p)
{
    auto stop = [this](const QString& text) {
        ShowMessageBox(text, mtError, mbOK);
        // While the print queue runs the page stays as it is; otherwise the user is taken to the
        // ticket page, where the choice is made.
        if (!QVN_Login().PrintQueueRunning) GoToTab(Tab_Ticket);
        return false;
    };
    if (FieldText(w, "TRUCK_REQUIRED") == QLatin1String("T") && FieldInt(p, "TRUCK_UNIQUENUM") == 0)
        return stop("Truck Missing!");
    if (FieldText(w, "VAN_REQUIRED") == QLatin1String("T") && FieldInt(p, "VAN_UNIQUENUM") == 0)
        return stop("Trailer selection missing!");
    return true;
}

// Writes the ticket in the editor, header and lines, to the server. True means the caller may go
// on, which includes having nothing to save; false comes back only when the server did not take
// the save.
bool TFTruckTicket::PostTicket()
{
    TQVN_Session& s = QVN_Login();
    if (!Ticket.ServicesChanged) return true;
    if (!RxTickets.Active() || RxTickets.IsEmpty()) return true;
    // Edits still open in the header or in a line are posted to the local rows first, because the
    // statements below are built from those rows.
    if (RxTickets.State() == dsEdit || RxTickets.State() == dsInsert) RxTickets.Post();
    if (RxTicketItems.State() == dsEdit || RxTicketItems.State() == dsInsert) RxTicketItems.Post();
    const int key = FieldInt(RxTickets, "TICKET_UNIQUENUM");
    // Only the ticket the session counts as current is written. A key of 0 or of another ticket
    // ends here with true and sends nothing.
    if (key == 0 || key != s.CurrentTicketUniqueNum) return true;
    // Runs before the header statement is built, since TOTALPRICE there is taken from
    // Totals.GrandTotal.
    GetTotalPrice();
    TDataSet& t = RxTickets;
    auto num = [&t](const char* f) { return FieldInt(t, f); };
    const QDate issue = t.FieldByName("ISSUEDATE")->Value().toDate();
    QStringList statements;
    // The ticket's id and warehouse come from the list row, the rest of the header from the
    // editor's row. An invalid issue date goes out as null. Totals count in ten-thousandths, so a
    // count of 1234500 is sent as 123.45.
    statements << StatementText(
                      QStringLiteral("SaveServiceTicket"), {},
                      {{QStringLiteral("TICKET_ID"), FieldText(ThinOrders, "TICKET_ID")},
                       {QStringLiteral("HOUSE_UNIQUENUM"), FieldInt(ThinOrders, "HOUSE_UNIQUENUM")},
                       {QStringLiteral("DEST_HOUSE_UNIQUENUM"), num("DEST_HOUSE_UNIQUENUM")},
                       {QStringLiteral("MUD_UNIQUENUM"), num("MUD_UNIQUENUM")},
                       {QStringLiteral("MUDSTOCK_UNIQUENUM"), num("MudStock_UniqueNum")},
                       {QStringLiteral("CUST_UNIQUENUM"), num("CUST_UNIQUENUM")},
                       {QStringLiteral("CARRIER_UNIQUENUM"), num("CARRIER_UNIQUENUM")},
                       {QStringLiteral("SOLDTOSITE_UNIQUENUM"), num("SoldToSite_UniqueNum")},
                       {QStringLiteral("SHIPTOSITE_UNIQUENUM"), num("ShipToSite_UniqueNum")},
                       {QStringLiteral("ISSUEDATE"), issue.isValid() ? QVariant(issue) : QVariant()},
                       {QStringLiteral("SALES_TYPE"), FieldText(t, "Sales_Type")},
                       {QStringLiteral("DESCRIPTION"), FieldText(t, "Description")},
                       {QStringLiteral("WORKPERFORMED"), FieldText(t, "WorkPerformed")},
                       {QStringLiteral("ORDERBY"), FieldText(t, "ORDERBY")},
                       {QStringLiteral("TRUCK_UNIQUENUM"), num("Truck_UniqueNum")},
                       {QStringLiteral("VAN_UNIQUENUM"), num("Van_UniqueNum")},
                       {QStringLiteral("DRIVER_UNIQUENUM"), num("Driver_UniqueNum")},
                       {QStringLiteral("TOTALPRICE"), SqlNumber(double(Totals.GrandTotal.Count()) / 10000.0)},
                       {QStringLiteral("USER_UNIQUENUM"), s.UserUniqueNum},
                       {QStringLiteral("TICKET_UNIQUENUM"), key}})
               << StatementText(QStringLiteral("Delete_TICKETSERVICES"), {}, {{QStringLiteral("VALUE"), key}});
    // The stored lines are deleted and written anew at each save, so entry numbers restart at 1
    // and follow the current row order: with the second of three lines removed, the old third is
    // stored as 2.
    int entry = 0;
    TControlsDisabled quiet(&RxTicketItems);
    TDataSet& i = RxTicketItems;
    // Each column found once, not once per line.
    TField* house = i.FieldByName(QStringLiteral("House_UniqueNum"));
    TField* serv = i.FieldByName(QStringLiteral("Serv_UniqueNum"));
    TField* name = i.FieldByName(QStringLiteral("Serv_Name"));
    TField* type = i.FieldByName(QStringLiteral("Serv_Type"));
    TField* qty = i.FieldByName(QStringLiteral("Serv_Qty"));
    TField* price = i.FieldByName(QStringLiteral("Serv_Price"));
    TField* method = i.FieldByName(QStringLiteral("Billing_Method"));
    TField* total = i.FieldByName(QStringLiteral("Serv_Total"));
    for (i.First(); !i.Eof(); i.Next()) {
        statements << StatementText(QStringLiteral("InsertTicketService"), {},
                                    {{QStringLiteral("TICKET_UNIQUENUM"), key},
                                     {QStringLiteral("TICKET_ENTRYNO"), ++entry},
                                     {QStringLiteral("HOUSE_UNIQUENUM"), house->AsInteger()},
                                     {QStringLiteral("SERV_UNIQUENUM"), serv->AsInteger()},
                                     {QStringLiteral("SERV_NAME"), name->AsString()},
                                     {QStringLiteral("SERV_TYPE"), type->AsString()},
                                     {QStringLiteral("SERV_QTY"), SqlNumber(qty->AsFloat())},
                                     {QStringLiteral("SERV_PRICE"), SqlNumber(price->AsFloat())},
                                     {QStringLiteral("BILLING_METHOD"), method->AsString()},
                                     {QStringLiteral("SERV_TOTAL"), SqlNumber(total->AsFloat())}});
    }
    Step("save");
    // Header, old lines out and new lines in: one unit, so a failure leaves the stored
    // ticket as it was and the editor as the user left it.
    QString error;
    // The wait and grid guards live in the inner block, so both have ended before a failure
    // message opens.
    bool ok = true;
    {
        TWaitScope wait;
        TGridsDisabled off({DBGridTicket});
        try {
            // A failure can show in three ways: the error text, an exception, or this flag. The
            // flag is cleared first, or one left by an earlier statement would make a good save
            // look refused.
            SQLErrorRaised = false;
            // All statements travel as one text. A ticket with two lines sends four: the header,
            // the delete and two inserts.
            DM->ThinQuery.ExecuteSQLText(statements.join(QStringLiteral(";\n")), &error);
        } catch (const std::exception& e) {
            if (error.isEmpty()) error = QString::fromUtf8(e.what());
        }
        ok = error.isEmpty() && !SQLErrorRaised;
    }
    // ServicesChanged is still set on this path, so pressing the button again sends the whole
    // ticket once more.
    if (!ok) {
        ShowMessageBox(QStringLiteral("Server Busy, Posting Failed. Retry"), mtError, mbOK);
        return false;
    }
    if (s.ReportPrinted) {
        LComment2->setText("Saved " + Fam.TicketWord + " " + FieldText(ThinOrders, "TICKET_ID"));
        QPalette pal = LComment2->palette();
        pal.setColor(QPalette::WindowText, QColor(0, 0x80, 0));
        LComment2->setPalette(pal);
    }
    // Cleared only after the server took everything. Until the flag is set again, further calls
    // return at the first test without sending anything.
    Ticket.ServicesChanged = false;
    return true;
}

// ---------------------------------------------------------------------------------------
// Printing

void TFTruckTicket::BtPrintClick() { PrintTicketFrom(false); }

// Prints one ticket and settles what follows from it. Changes are saved first, the rows are read
// back from the server, the checks run, the report is filled and shown, and afterwards the number,
// the page and the file name are brought in line. ppPLReportPrintingComplete does the numbering
// while the report is up; the two share the FPrinted fields and the stale flags. Button adds the
// clean-up of TOnExit.
void TFTruckTicket::PrintTicketFrom(bool button)
{
    TQVN_Session& s = QVN_Login();
    TTabSheet* tab = PageControl->ActivePage();
    const bool onReprint = tab == Tab_Reprint;
    // A destructor does this work because the method has many returns: on each of them the button
    // comes back, the selection is cleared and the list returns to the session's current ticket.
    // It was declared first, so it runs last, after staleRowsClosed.
    struct TOnExit {
        TFTruckTicket* D;
        bool Button;
        ~TOnExit()
        {
            if (!Button) return;
            D->BtPrint->setEnabled(true);
            D->DBGridReprint()->UnselectAll();
            D->DBGridReprint()->viewport()->update();
            if (D->ThinOrders.Active())
                D->ThinOrders.Locate(QStringLiteral("TICKET_UNIQUENUM"), QVN_Login().CurrentTicketUniqueNum, {});
        }
    } onExit{this, button};
    if (button) {
        // Off for the length of the run, so a second press cannot start a second print of the same
        // ticket; TOnExit turns it on again.
        BtPrint->setEnabled(false);
        s.BatchPrintIndex = 0;
        if (onReprint && DBGridReprint()->SelectedList().isEmpty() && !HasRow(&ThinOrders)) {
            ShowMessageBox(QStringLiteral("First select a Ticket to Re-Print"), mtWarning, mbOK);
            return;
        }
    }
    TFBase::BtPrintClick();
    if (tab == Tab_Ticket || tab == Tab_Products) {
        // The print reads the ticket from the server, so unsaved changes would be absent from the
        // paper. A refused save ends the print; PostTicket has shown the message by then.
        if (Ticket.ServicesChanged && !PostTicket()) return;
    }
    if (onReprint) {
        if (!HasRow(&ThinOrders)) return;
        // For these users the session moves to the ticket's own warehouse. The warehouse row
        // opened below is found by that key, so its prefix and running number are those of the
        // ticket's warehouse.
        if (HasRight(urSuperUser) || HasRight(urWarehouseStaff)) {
            s.CurrentHouseUniqueNum = FieldInt(ThinOrders, "HOUSE_UNIQUENUM");
            s.CurrentMudUniqueNum = FieldInt(ThinOrders, "MUD_UNIQUENUM");
        }
        s.CurrentTicketUniqueNum = FieldInt(ThinOrders, "TICKET_UNIQUENUM");
    } else if (tab == Tab_Orders) {
        if (MsgNeedToPost()) return;
    }
    CommitRetain();
    // On the reprint page the list decides which ticket prints, even if the editor still holds
    // another one. Elsewhere the editor decides, and the list serves when no ticket is loaded.
    const int key = onReprint || !RxTickets.Active() || RxTickets.IsEmpty() ? FieldInt(ThinOrders, "TICKET_UNIQUENUM")
                                                                             : FieldInt(RxTickets, "TICKET_UNIQUENUM");
    if (!ThinOpen(&ThinTicketPrintItems, {key})) {
        ShowMessageBox(QStringLiteral("Nothing to Print/Post"), mtInformation, mbOK);
        if (!s.PrintQueueRunning) GoToTab(Tab_Products);
        return;
    }
    TThinClientDataSet& p = ThinTicketPrintItems;
    // These three describe the ticket being printed. The completion handler works from them, not
    // from the session's current ticket.
    FPrintedKey = key;
    FPrintedType = FieldText(p, "TICKET_TYPE");
    FPrintedTicketId = FieldText(p, "TICKET_ID");
    RefIsMR = FieldText(p, "REF_TICKET_ID").startsWith(QLatin1String("MR"));
    // The report reads this while it draws: 1 takes the destination warehouse's name and address,
    // 2 the customer's, and other values the well site's fields.
    PrintDestination = DestinationRule(FieldInt(p, "SOLDTOSITE_UNIQUENUM"), FieldInt(p, "SHIPTOSITE_UNIQUENUM"),
                                       FieldInt(p, "DEST_HOUSE_UNIQUENUM"), FieldInt(p, "HOUSE_UNIQUENUM"));
    if (!ThinOpen(&DM->ThinWarehousesPost, {s.CurrentHouseUniqueNum})) {
        ShowMessageBox(QStringLiteral("System Warehouse Error"), mtError, mbOK);
        return;
    }
    TThinClientDataSet& w = DM->ThinWarehousesPost;
    auto stop = [this, &s](const QString& text, int buttons) {
        ShowMessageBox(text, mtError, buttons);
        if (!s.PrintQueueRunning) GoToTab(Tab_Ticket);
    };
    if (!VehicleChecks(w, p)) return;
    // A ticket needs a customer unless it refers to a ticket whose id starts with MR, or the user
    // holds the right that bars editing customers.
    if (!RefIsMR && !FieldText(p, "REF_TICKET_ID").startsWith(QLatin1String("MR")) && !HasRight(urCannotEditCustomers) &&
        FieldInt(p, "CUST_UNIQUENUM") == 0)
        return stop("LSD Customer Missing", mbRetry);
    try {
        LogoCache().LoadWarehouseLogo(FieldInt(w, "HOUSE_UNIQUENUM"), true);
        QImage logo;
        // Without a LOGO field the image stays null, and it still replaces the report's picture,
        // so the logo of an earlier print does not stay on this ticket.
        if (TField* f = LogoCache().Cache(lkWarehouse).FindField(QStringLiteral("LOGO"))) logo.loadFromData(f->AsBytes());
        if (auto* img = ppPLReport.Find<TppImage>("PLLogo")) img->Picture = logo;
    } catch (const std::exception&) {
        // A ticket prints without its logo rather than not at all.
    }
    // The totals from the saved rows; the report lists the services only.
    Totals = TServiceTotals{};
    try {
        for (p.First(); !p.Eof(); p.Next()) {
            const double total = p.FieldByName("SERV_TOTAL")->AsFloat();
            if (ServiceTicket::IsTax(FieldText(p, "BILLING_METHOD"))) {
                // The label and amount arrays have a fixed size. A tax beyond it gets no slot of
                // its own but is still added to TaxesTotal.
                if (Totals.TaxCount < int(Totals.TaxLabel.size())) {
                    Totals.TaxLabel[Totals.TaxCount] =
                        ServiceTicket::TaxLabel(FieldText(p, "SERV_NAME"), p.FieldByName("SERV_PRICE")->AsFloat());
                    Totals.TaxAmount[Totals.TaxCount] = total;
                    ++Totals.TaxCount;
                }
                Totals.TaxesTotal += FixedPoint4::FromValue(total);
            } else {
                Totals.ServicesSubTotal += FixedPoint4::FromValue(total);
            }
        }
    } catch (const std::exception&) {
    }
    // The lines go into a local copy with the same columns, so tax rows can be left out without
    // touching the server's rows, from which the header and footer still read.
    PrintLines.Close();
    PrintLines.CopyStructureFrom(&p, true);
    PrintLines.Open();
    {
        // The columns the reports' line bands read; each found once, not once per row.
        std::vector<std::pair<TField*, TField*>> columns;
        for (const char* name : {"SERV_NAME", "SERV_QTY", "BILLING_METHOD", "SERV_PRICE", "SERV_TOTAL"}) {
            TField* from = p.FindField(QLatin1String(name));
            TField* to = PrintLines.FindField(QLatin1String(name));
            // A column missing on either side is skipped, and the others are still copied.
            if (from && to) columns.emplace_back(from, to);
        }
        TField* method = p.FindField(QStringLiteral("BILLING_METHOD"));
        for (p.First(); !p.Eof(); p.Next()) {
            // Families that do not print tax lines show the taxes in the footer only. Lines
            // dropped here also do not count towards the six that the oil company stamp allows.
            if (!Fam.PrintTaxLines && ServiceTicket::IsTax(method ? method->AsString() : QString())) continue;
            PrintLines.Append();
            for (const auto& [from, to] : columns) to->SetAsVariant(from->Value());
            PrintLines.Post();
        }
    }
    // The header and footer read the current row of the print rows, and the loops above ran to the
    // end, so both sets go back to their first row before the report starts.
    p.First();
    PrintLines.First();
    // The number to show is worked out from the ticket's own number and id and from the
    // warehouse's counters, whose column names start with the family's final type: for TT they are
    // TTCURNO and TTSTARTNO.
    TruckTicketNo = ServiceTicket::TicketNumber(FieldInt(p, "TICKET_NO"), FieldText(p, "TICKET_ID"),
                                                FieldInt(w, Fam.Final + "CURNO"), FieldInt(w, Fam.Final + "STARTNO"),
                                                FPrintedType == Fam.Final);
    // From here to FNumberedId the marks of an earlier print are wiped. The completion handler
    // sets them anew, and the steps after the preview decide by them.
    LastNumberRefusal.clear();
    FItemsFresh = FListStale = false;
    s.ReportPrinted = false;
    s.LastReportFileName.clear();
    OutputFolderKind = 2;
    CallerReportPrintingComplete = [this](TppReport*) { ppPLReportPrintingComplete(); };
    FItemsStale = FStateRead = false;
    FNumberedId.clear();
    // A second print of the same preview shows what the first one's numbering stored.
    ppPLReport.BeforePrint = [this](TppCustomReport*) {
        // The flag is taken and cleared in one step, so the rows are read once for each change and
        // not for each print. FItemsFresh then spares the code after the preview another read.
        if (!std::exchange(FItemsStale, false)) return;
        ThinOpen(&ThinTicketPrintItems, {FPrintedKey});
        FItemsFresh = true;
    };
    // A final ticket's first print goes to paper; a file only holds copies of it.
    ppPLReport.AllowPrintToFile = !(FPrintedType == Fam.Final && FieldText(p, "PRINTED") != QLatin1String("T"));
    // The completion handler and the hooks are in place only around this call. They are taken off
    // right after it, so a later use of the same report does not run this ticket's steps.
    PrintOrEmailReport(FieldText(p, "TICKET_ID"), ppPLReport, PrinterValues[Fam.Letter == QLatin1String("V") ? pkVT : pkTT], true);
    ppPLReport.AllowPrintToFile = true;
    ppPLReport.BeforePrint = nullptr;
    CallerReportPrintingComplete = nullptr;
    // Rows that no longer say what the server holds are not kept for later readers.
    struct TStaleRowsClosed {
        TFTruckTicket* D;
        ~TStaleRowsClosed()
        {
            if (std::exchange(D->FItemsStale, false)) D->ThinTicketPrintItems.Close();
        }
    } staleRowsClosed{this};
    // A queued print ends here: no number is stored for a prepared ticket, no page changes and no
    // file is renamed.
    if (s.PrintQueueRunning) return;

    // The number the print showed stays with a prepared ticket.
    QString nowType, nowId;
    // After a refused number this branch must be skipped. The completion handler has just set the
    // ticket's number back to 0, and writing TruckTicketNo would store the taken number again.
    if (FPrintedType != Fam.Final && LastNumberRefusal.isEmpty()) {
        if (ReadTicketState(key)) {
            nowType = FieldText(ThinTicketState, "TICKET_TYPE");
            nowId = FieldText(ThinTicketState, "TICKET_ID");
            // The write is made only when the numbers differ. A ticket stored with 0 and printed
            // as 1042 gets 1042 here, and the next print finds it as the ticket's own number.
            if (nowType != Fam.Final && FieldInt(ThinTicketState, "TICKET_NO") != TruckTicketNo) {
                ExecSQLAndCommit(StatementText(QStringLiteral("Update_TICKETS"), QStringLiteral("TICKET_NO_TICKET_UNIQUENUM"),
                                               {{QStringLiteral("TICKET_NO"), TruckTicketNo},
                                                {QStringLiteral("TICKET_UNIQUENUM"), key}}));
                FItemsStale = true;
            }
        }
    } else if (FStateRead) {
        // Read when the print completed, and changed since only by this desk.
        nowType = FPrintedType;
        nowId = FNumberedId.isEmpty() ? FPrintedTicketId : FNumberedId;
    } else {
        // Reached by a final ticket whose completed state was not read, such as one previewed and
        // closed. The rows are read again unless the second print in the preview has just done so.
        if (!std::exchange(FItemsFresh, false)) ThinOpen(&ThinTicketPrintItems, {key});
        nowType = FieldText(ThinTicketPrintItems, "TICKET_TYPE");
        nowId = FieldText(ThinTicketPrintItems, "TICKET_ID");
    }
    FItemsFresh = false;
    ListTicketIdFilter.clear();
    const bool listStale = std::exchange(FListStale, false);
    // Either type being final is enough, so a ticket numbered in this preview goes to the reprint
    // list just like one that was final before. A ticket still prepared goes to the orders page.
    if (nowType == Fam.Final || FPrintedType == Fam.Final) {
        OpenedFromReprint = true;
        // The switch, the list's open and the reselection paint once, as they end.
        TPaintsHeld held(window());
        if (PageControl->ActivePage() != Tab_Reprint) {
            // Already on the reprint page there is no switch, so the list is reopened here, and
            // only when the numbering changed a row it shows. Pending edits are dropped first, and
            // a failed reopen leaves the rest of the work to go on.
            GoToTab(Tab_Reprint);
        } else if (listStale && !PrintingOnly && HasRow(&ThinOrders)) {
            try {
                ThinOrders.CancelPendingChanges();
                ThinOrders.ReopenKeepPosition();
            } catch (const std::exception&) {
            }
        }
        if (ThinOrders.Active()) ThinOrders.Locate(QStringLiteral("TICKET_UNIQUENUM"), key, {});
    } else {
        if (PageControl->ActivePage() != Tab_Orders) GoToTab(Tab_Orders);
    }
    if (PrintMode != 2 && !s.LastReportFileName.isEmpty() && QFile::exists(s.LastReportFileName)) {
        // A report saved while the ticket was still prepared may carry the old id, and it is
        // renamed to the current one. Both sides are compared in capitals, so ab12.pdf already
        // fits AB12. An empty id counts as contained, and the file then keeps its name.
        if (!QFileInfo(s.LastReportFileName).fileName().toUpper().contains(nowId.toUpper()))
            s.LastReportFileName = RenameReportFile(s.LastReportFileName, nowId.toUpper());
        else
            TellPrintedFile();
    }
}

// Runs when a print has completed, possibly more than once for one preview. A prepared ticket
// leads to the question whether to make it final, and on yes it is numbered and stored. A ticket
// already final is only marked as printed.
void TFTruckTicket::ppPLReportPrintingComplete()
{
    TQVN_Session& s = QVN_Login();
    const int key = FPrintedKey;
    // As the server holds it now: a second print of the same preview finds it a TT
    // already and keeps its number.
    QString printed = FieldText(ThinTicketPrintItems, "PRINTED");
    if (ReadTicketState(key)) {
        FStateRead = true;
        FPrintedType = FieldText(ThinTicketState, "TICKET_TYPE");
        FPrintedTicketId = FieldText(ThinTicketState, "TICKET_ID");
        printed = FieldText(ThinTicketState, "PRINTED");
    }
    if (FPrintedType != Fam.Final) {
        // The queue has nobody to answer the question, so the ticket stays prepared.
        if (s.PrintQueueRunning) return;
        const QString question = "Printed " + Fam.KindWord + ": " + FPrintedTicketId + " for " + "\r" + Fam.QuestionLead +
                                 "Are You sure You want to save it as a " + Fam.TicketWord + " ?";
        if (ShowMessageBox(question, mtInformation, mbYes | mbNo) != mrYes) {
            // With a no, the file would show a number the ticket did not get, so it goes. The
            // cleared name also keeps PrintTicketFrom from renaming or announcing a file that is
            // gone.
            if (!s.LastReportFileName.isEmpty()) QFile::remove(s.LastReportFileName);
            s.LastReportFileName.clear();
            return;
        }
        // The print read the warehouse row just now; another warehouse's row is read afresh.
        const bool houseRead = HasRow(&DM->ThinWarehousesPost) &&
                               FieldInt(DM->ThinWarehousesPost, "HOUSE_UNIQUENUM") == s.CurrentHouseUniqueNum;
        if (!houseRead && !ThinOpen(&DM->ThinWarehousesPost, {s.CurrentHouseUniqueNum})) {
            ShowMessageBox(QStringLiteral("No Warehouse attached"), mtError, mbRetry);
            return;
        }
        // TruckTicketNo was last set by TicketNumberText while the report was drawn, so the id
        // stored here carries the number that stands on the paper.
        const QString newId =
            ServiceTicket::FinalTicketId(Fam.Final, FieldText(DM->ThinWarehousesPost, Fam.Final + "PREFIX"), TruckTicketNo);
        Step("number");
        QString error;
        try {
            // The flag, the error text and an exception are judged together, as in PostTicket, and
            // the flag is cleared beforehand for the same reason.
            SQLErrorRaised = false;
            DM->ThinQuery.ExecuteSQLText(StatementText(QStringLiteral("NumberServiceTicket"), {},
                                                       {{QStringLiteral("TICKET_TYPE"), Fam.Final},
                                                        {QStringLiteral("TICKET_ID"), newId},
                                                        {QStringLiteral("JOBNO"), TruckTicketNo},
                                                        {QStringLiteral("TICKET_NO"), TruckTicketNo},
                                                        {QStringLiteral("TICKET_UNIQUENUM"), key}}),
                                         &error);
        } catch (const std::exception& e) {
            if (error.isEmpty()) error = QString::fromUtf8(e.what());
        }
        if (!error.isEmpty() || SQLErrorRaised) {
            // Another connection took the number first: the ticket stays prepared, its
            // file goes, and the next print shows the next number.
            LastNumberRefusal = error.isEmpty() ? LastServerError : error;
            try {
                // With 0 stored, the ticket no longer holds the number it lost. If this update
                // fails too, the file is still removed and the user still told.
                ExecSQLAndCommit(StatementText(QStringLiteral("Update_TICKETS"), QStringLiteral("TICKET_NO_TICKET_UNIQUENUM"),
                                               {{QStringLiteral("TICKET_NO"), 0}, {QStringLiteral("TICKET_UNIQUENUM"), key}}));
            } catch (const std::exception&) {
            }
            FItemsStale = true;
            if (!s.LastReportFileName.isEmpty()) QFile::remove(s.LastReportFileName);
            s.LastReportFileName.clear();
            ShowMessageBox(LastNumberRefusal, mtError, mbOK);
            return;
        }
        CommitRetain();
        // A second press of the same preview reads the rows again before it prints.
        FItemsStale = true;
        // PrintTicketFrom uses this as the ticket's present id, because FPrintedTicketId still
        // holds the id from before the numbering.
        FNumberedId = newId;
        FPrintedType = Fam.Final;
        if (s.ReportPrinted && !s.LastReportFileName.isEmpty())
            s.LastReportFileName = RenameReportFile(s.LastReportFileName, newId);
        // If the editor holds the same ticket, its id and type are changed to match the server.
        // Otherwise the next save or print from the editor would start from the prepared ticket's
        // type.
        if (RxTickets.Active() && !RxTickets.IsEmpty() && FieldInt(RxTickets, "TICKET_UNIQUENUM") == key) {
            // The new id and type are already stored, so they must not count as the user's edits.
            // The flag is put back to what it was, which also keeps real unsaved changes marked.
            const bool changed = Ticket.ServicesChanged;
            Ticket.Loading = true;
            SetHeader("TICKET_ID", newId);
            SetHeader("TICKET_TYPE", Fam.Final);
            RxTickets.Post();
            Ticket.Loading = false;
            Ticket.ServicesChanged = changed;
        }
        // The print's caller reads the ticket and its list again once the preview closes.
        FListStale = true;
        ShowMessageBox("Posted and Saved " + Fam.KindWord + ": " + newId + " as " + Fam.TicketWord + ":" +
                           QString::number(TruckTicketNo),
                       mtInformation, mbOK);
        // The PRINTED update below is therefore reached only by a ticket that was final before
        // this print.
        return;
    }
    // The first completed print of a final ticket sets the mark and later ones find T and skip the
    // write. The stale flag makes the next print of the same preview read the rows again, so its
    // title sees the mark. A failed update is passed over, as the print is already done.
    if (printed != QLatin1String("T")) {
        try {
            ExecSQLAndCommit(StatementText(QStringLiteral("Update_TICKETS"), QStringLiteral("PRINTED_T_2"),
                                           {{QStringLiteral("TICKET_UNIQUENUM"), key}}));
            FItemsStale = true;
        } catch (const std::exception&) {
        }
    }
}

// Reads the few columns that tell where a ticket stands now, without disturbing the print rows the
// report is drawing from. False means no row was opened, and callers then keep the values they
// had.
bool TFTruckTicket::ReadTicketState(int key)
{
    // The empty name marks the first call: the statement and the connection are set once, and the
    // print rows' connection is shared if they have one. Later calls only open with another key.
    if (ThinTicketState.Name.isEmpty()) {
        ThinTicketState.Name = QStringLiteral("ThinTicketState");
        ThinTicketState.SetSQLText(StatementText(QStringLiteral("Select_TICKETS"), QStringLiteral("TICKET_TYPE_TICKET_ID")));
        if (TThinClientSocket* socket = ThinTicketPrintItems.ThinClientSocket())
            ThinTicketState.SetThinClientSocket(socket);
    }
    return ThinOpen(&ThinTicketState, {key});
}

QString TFTruckTicket::TicketNumberText()
{
    TThinClientDataSet& w = DM->ThinWarehousesPost;
    TThinClientDataSet& p = ThinTicketPrintItems;
    TruckTicketNo = ServiceTicket::TicketNumber(FieldInt(p, "TICKET_NO"), FieldText(p, "TICKET_ID"),
                                                FieldInt(w, Fam.Final + "CURNO"), FieldInt(w, Fam.Final + "STARTNO"),
                                                FPrintedType == Fam.Final);
    return FormatTicketIdLabel(ServiceTicket::FinalTicketId(Fam.Final, FieldText(w, Fam.Final + "PREFIX"), TruckTicketNo));
}

// ---------------------------------------------------------------------------------------
// The report

void TFTruckTicket::AddOilCoStamp(TppBand* band, const std::function<QString(const char*)>& head)
{
    // The engineer signs the stamp at the well site; a ticket to a customer or a
    // warehouse, or one too long to leave room for it, prints without.
    auto shown = [this, head] {
        return head("OILCO_STAMP") == QLatin1String("T") && PrintLines.RecordCount() <= 6 && PrintDestination != 1 &&
               PrintDestination != 2;
    };
    // The driver's comment and time lines end at 0.48, just above the stamp's 0.55. With the stamp
    // the band is 0.55 + 1.25 + 0.05 = 1.85 high.
    constexpr double Top = 0.55, Height = 1.25;
    auto* stamp = band->Add<TppRegion>("OilCo_Stamp", 0.1, Top, 5.0, Height);
    stamp->PenClear = false;
    stamp->PenColor = Qt::black;
    // Positions are given from the stamp's corner and moved to the band's here: 3.1 across and
    // 0.05 down become 3.2 and 0.60. An item also joins the stamp's region.
    auto item = [band, stamp](const QString& name, double l, double t, double w, std::function<QString()> get) {
        auto* v = band->Add<TppVariable>(name, 0.1 + l, Top + t, w, 0.18);  // inside the stamp's frame
        v->Font.Size = 8;
        v->OnPrint = [get](TppComponent* c) { static_cast<TppVariable*>(c)->Value = get(); };
        band->PutInRegion(stamp, v);
        return v;
    };
    auto caption = [item](const QString& name, double l, double t, double w, const QString& text) {
        item(name, l, t, w, [text] { return text; })->Font.Bold = true;
    };
    caption("ppLOilCo", 0.1, 0.05, 0.8, "Oil Co.");
    caption("ppLOilCoAfe", 2.6, 0.05, 0.5, "AFE#");
    item("ppDBOilCoAfe", 3.1, 0.05, 1.9, [head] { return head("AFENUMBER"); });
    caption("ppLOilCoLocation", 0.1, 0.27, 0.8, "LOCATION");
    item("ppDBOilCoLocation", 0.9, 0.27, 4.0, [head] { return head("LSDSHIPTO"); });
    caption("ppLOilCoMain", 0.1, 0.49, 0.6, "MAIN:");
    caption("ppLOilCoSub", 1.8, 0.49, 0.5, "SUB:");
    caption("ppLOilCoApproved", 3.3, 0.49, 0.8, "Approved:");
    caption("ppLOilCoAmount", 0.1, 0.71, 0.4, "$:");
    caption("ppLOilCoForman", 1.8, 0.71, 1.0, "Field Forman:");
    caption("ppLOilCoDate", 0.1, 0.93, 0.45, "Date:");
    item("ppDBOilCoDate", 0.55, 0.93, 1.2, [this] { return DateText(ThinTicketPrintItems.FieldByName("ISSUEDATE")->Value()); });
    caption("ppLOilCoUnit", 1.8, 0.93, 1.0, "Business Unit:");
    caption("ppLOilCoSupervisor", 3.3, 0.93, 0.9, "Supervisor:");
    stamp->OnPrint = [shown](TppComponent* c) { c->Visible = shown(); };
    // The memo stands beside the frame and outside its region, so it makes the same test for
    // itself.
    auto* memo = band->Add<TppMemo>("MemoOilCo_Stamp", 5.3, Top + 0.1, 2.5, 0.9);
    memo->Font.Size = 10;
    memo->Font.Bold = true;
    memo->TextAlignment = TppAlignment::Center;
    memo->OnPrint = [this, shown, head](TppComponent* c) {
        c->Visible = shown();
        // The designed fourth line is the warehouse's fax.
        static_cast<TppMemo*>(c)->Lines = {QStringLiteral("ATTENTION ENGINEER"), QStringLiteral("PLEASE SIGN & FAX"),
                                           QStringLiteral("TO"), head("WHFAX")};
    };
    const double full = Top + Height + 0.05;
    band->Height = full;
    // An existing handler is kept and called first. The height is set both ways at each print,
    // since a ticket with the stamp may follow one without on the same report.
    auto before = band->BeforePrint;
    band->BeforePrint = [before, shown, full](TppBand* b) {
        if (before) before(b);
        b->Height = shown() ? full : Top;
    };
}

// Lays the report out without any ticket's data. The handlers fetch their values while printing,
// so one layout serves ticket after ticket, provided PrintTicketFrom has opened the print rows,
// the warehouse row and PrintLines first.
void TFTruckTicket::BuildReport()
{
    PrintLines.Name = QStringLiteral("PrintLines");
    TppReport& r = ppPLReport;
    r.PaperWidth = 8.5;
    r.PaperHeight = 11;
    // Sizes are in inches: 8.5 less two margins of 0.25 leaves 8.0 across, and the right-hand
    // columns end at 7.9.
    r.MarginLeft = r.MarginTop = r.MarginRight = r.MarginBottom = 0.25;
    auto head = [this](const char* field) { return FieldText(ThinTicketPrintItems, QLatin1String(field)).trimmed(); };
    auto bold = [](TppComponent* c, double size = 10) {
        c->Font.Bold = true;
        c->Font.Size = size;
        return c;
    };

    TppBand* h = r.HeaderBand();
    h->Height = 3.0;
    h->Add<TppImage>("PLLogo", 0.1, 0.05, 2.2, 0.9);
    auto* title = h->Add<TppLabel>("ppListTitle", 2.6, 0.05, 3.4, 0.3);
    title->Caption = "TRUCK TICKET";
    bold(title, 14);
    // A ticket already printed is titled as a copy, except for warehouse staff printing with
    // PrintMode 0, who get the plain title again.
    title->OnGetText = [this](TppComponent*, QString& text) {
        const bool copy = FieldText(ThinTicketPrintItems, "PRINTED") == QLatin1String("T") &&
                          (!HasRight(urWarehouseStaff) || PrintMode != 0);
        text = copy ? QStringLiteral("TRUCK TICKET (COPY)") : QStringLiteral("TRUCK TICKET");
    };
    auto* page = h->Add<TppSystemVariable>("ppPageNo", 6.6, 0.05, 1.3, 0.2);
    page->VarType = TppVarType::PageSetDesc;
    auto* number = h->Add<TppVariable>("ppDBText44", 5.6, 0.35, 2.3, 0.3);
    bold(number, 12);
    number->OnPrint = [this](TppComponent* c) { static_cast<TppVariable*>(c)->Value = TicketNumberText(); };
    auto text = [h](const char* name, double l, double t, double w, const QString& caption, bool b = false) {
        auto* x = h->Add<TppLabel>(name, l, t, w, 0.18);
        x->Caption = caption;
        x->Font.Size = 8;
        x->Font.Bold = b;
        return x;
    };
    // The getter is stored by value and called at print time, so it may hold only what outlives
    // this method: the desk itself or its own copies.
    auto value = [h](const char* name, double l, double t, double w, std::function<QString()> get) {
        auto* v = h->Add<TppVariable>(name, l, t, w, 0.18);
        v->Font.Size = 8;
        v->OnPrint = [get](TppComponent* c) { static_cast<TppVariable*>(c)->Value = get(); };
        return v;
    };
    text("ppLabelRef", 5.6, 0.7, 0.9, "REF:", true);
    value("ppDBRef", 6.5, 0.7, 1.4, [head] { return head("REF_TICKET_ID"); });
    text("ppLabelDate", 5.6, 0.9, 0.9, "DATE:", true);
    value("ppDBDate", 6.5, 0.9, 1.4, [this] { return DateText(ThinTicketPrintItems.FieldByName("ISSUEDATE")->Value()); });
    text("ppLabelAccount", 5.6, 1.1, 0.9, "ACCOUNT ID:", true);
    value("ppDBText12", 6.5, 1.1, 1.4, [this, head] {
        if (PrintDestination == 1) return QStringLiteral("N/A");
        return head("CUST_UNIQUENUM");
    });
    text("ppLabelInvoice", 0.1, 1.1, 1.2, "INVOICE TO:", true);
    value("ppDBMudName", 0.1, 1.3, 3.2, [head] { return head("MUD_NAME"); });
    value("ppDBAddress", 0.1, 1.48, 3.2, [head] { return head("ADDRESS"); });
    value("ppDBCity", 0.1, 1.66, 3.2, [head] { return head("CITY"); });
    auto* shipTo = text("ppLabel4", 2.9, 1.1, 1.0, "SHIP TO:", true);
    // A reference id starting with C turns the address block round, and its heading then says
    // where the goods come from.
    shipTo->OnGetText = [head](TppComponent*, QString& t) {
        if (head("REF_TICKET_ID").startsWith('C')) t = "SHIP FROM:";
    };
    value("ppDBText63", 3.9, 1.1, 1.7, [this, head] {
        return PrintDestination == 2 ? head("CUST_NAME") : PrintDestination == 1 ? head("DEST_HOUSE_NAME") : head("CUST_NAME");
    });
    // One line of the address block. Field serves the well site, CustomerField destination 2 and
    // WarehouseField destination 1; the caption for both of the latter is CustomerCaption.
    struct TRow {
        const char* Label;
        const char* Caption;
        const char* Value;
        const char* Field;
        const char* CustomerField;
        const char* WarehouseField;
        QString CustomerCaption;
    };
    const TRow rows[] = {{"ppLabel5", "WELL NAME:", "ppDBText29", "WELLNAME", "CUST_ADDRESS", "DEST_HOUSE_ADDRESS", "ADDRESS:"},
                         {"ppLabel7", "LSD:", "ppDBText30", "LSDSHIPTO", "CUST_CITY", "DEST_HOUSE_CITY", "CITY:"},
                         {"ppLabel3", "RIG:", "ppDBText28", "RIG", nullptr, nullptr, QString()},
                         {"ppLabelAfe", "AFE NO:", "ppDBAfe", "AFENUMBER", "AFENUMBER", "AFENUMBER", "AFE NO:"},
                         {"ppLabelPO", "P.O. NO:", "ppDBPO", "PURCHASEORDER", "PURCHASEORDER", "PURCHASEORDER", "P.O. NO:"},
                         {"ppLabelWO", "WORK ORDER:", "ppDBWO", "WORKORDERNUMBER", "WORKORDERNUMBER", "WORKORDERNUMBER",
                          "WORK ORDER:"}};
    double top = 1.3;
    for (const TRow& row : rows) {
        auto* l = text(row.Label, 2.9, top, 1.0, row.Caption, true);
        // The handlers run long after this array is gone, so texts and field names are copied into
        // strings that they own.
        const QString designed = row.Caption;
        const QString customer = row.CustomerCaption;
        l->OnGetText = [this, designed, customer](TppComponent*, QString& t) {
            t = PrintDestination == 1 || PrintDestination == 2 ? customer : designed;
        };
        const QString field = row.Field;
        const QString cust = row.CustomerField ? row.CustomerField : "";
        const QString house = row.WarehouseField ? row.WarehouseField : "";
        // A row without a field for the destination prints nothing: RIG has neither customer nor
        // warehouse field and its other caption is empty, so the whole line is blank there.
        value(row.Value, 3.9, top, 1.7, [this, field, cust, house] {
            const QString f = PrintDestination == 2 ? cust : PrintDestination == 1 ? house : field;
            return f.isEmpty() ? QString() : FieldText(ThinTicketPrintItems, f).trimmed();
        });
        top += 0.18;
    }
    const char* people[][3] = {{"ppLabelMudMan", "MudMan:", "MUDMAN"},
                               {"ppLabelMudManPh", "Phone:", "MUDMANPHONE"},
                               {"ppLabelEngineer", "Engineer:", "ENGINEER"},
                               {"ppLabelEngineerPh", "Phone:", "ENGINEERPHONE"}};
    // Two columns by two rows: entries 0 and 1 stand at 2.0, entries 2 and 3 at 2.18, each name
    // with its phone to the right. Without a ship-to site the captions are cleared.
    for (int i = 0; i < 4; ++i) {
        const double l = i % 2 == 0 ? 0.1 : 1.9;
        const double t = 2.0 + 0.18 * (i / 2);
        auto* c = text(people[i][0], l, t, 0.7, people[i][1], true);
        c->OnGetText = [head](TppComponent*, QString& x) {
            if (head("SHIPTOSITE_UNIQUENUM").toInt() < 1) x.clear();
        };
        const QString f = people[i][2];
        value((QString(people[i][0]) + "Value").toLatin1().constData(), l + 0.7, t, 1.0, [head, f] {
            return head(f.toLatin1().constData());
        });
    }
    auto* voided = h->Add<TppLabel>("ppVOID", 5.6, 1.35, 2.3, 0.3);
    voided->Caption = "VOID      VOID";
    voided->Tag = 123;
    bold(voided, 14);
    voided->OnPrint = [head](TppComponent* c) { c->Visible = head("VOID") == QLatin1String("T"); };
    auto* voidedAt = value("ppDBDateTimeVoided", 5.6, 1.7, 2.3, [this] {
        const QDateTime at = ThinTicketPrintItems.FieldByName("DATETIMEVOIDED")->Value().toDateTime();
        return at.isValid() ? QLocale(QLocale::English).toString(at, "MMM dd, yyyy hh:mm").toUpper() : QString();
    });
    // The handler set by value() fills in the text, so it is kept and called first; replacing it
    // outright would leave the date empty.
    auto voidPrint = voidedAt->OnPrint;
    voidedAt->OnPrint = [this, head, voidPrint](TppComponent* c) {
        voidPrint(c);
        c->Visible = head("VOID") == QLatin1String("T") && !ThinTicketPrintItems.FieldByName("DATETIMEVOIDED")->IsNull();
    };
    // Memos print only when filled, WORK PERFORMED too.
    const char* memos[][3] = {{"ppMemoSafety_Hazard", "SAFETY / HAZARD", "SAFETY_HAZARD"},
                              {"ppMemoWorkPerformed", "WORK PERFORMED", "WORKPERFORMED"},
                              {"ppMemoDirections", "DIRECTIONS", "DIRECTIONS"},
                              {"ppMemoComments", "Comments", "DESCRIPTION"}};
    // The four lines start at 2.4 and step by 0.15, so the last ends at 3.0, exactly the header's
    // height. A fifth would need a taller header.
    for (int i = 0; i < 4; ++i) {
        const double t = 2.4 + 0.15 * i;
        const QString field = memos[i][2];
        auto* caption = text((QString(memos[i][0]) + "Caption").toLatin1().constData(), 0.1, t, 1.4, memos[i][1], true);
        caption->OnPrint = [head, field](TppComponent* c) { c->Visible = !head(field.toLatin1().constData()).isEmpty(); };
        auto* m = h->Add<TppMemo>(memos[i][0], 1.5, t, 6.4, 0.15);
        m->Font.Size = 8;
        m->OnPrint = [head, field](TppComponent* c) {
            c->Visible = !head(field.toLatin1().constData()).isEmpty();
            static_cast<TppMemo*>(c)->Lines = head(field.toLatin1().constData()).split('\n');
        };
    }

    // The services.
    auto* sub = r.DetailBand()->Add<TppSubReport>("ppSubReport1", 0, 0, 8.0, 0.2);
    r.DetailBand()->Height = 0.2;
    TppChildReport* c = sub->Report();
    c->DataPipeline = &ppDBTicketPrintItems;
    // A ticket without services still needs the boxes to tick, the driver's lines and the stamp,
    // which sit in this subreport's title and summary.
    c->PrintWhenEmpty = true;
    TppBand* ct = c->TitleBand();
    ct->Height = 0.75;
    auto tlabel = [ct](const char* name, double l, double t, double w, const QString& caption) {
        auto* x = ct->Add<TppLabel>(name, l, t, w, 0.18);
        x->Caption = caption;
        x->Font.Size = 8;
        x->Font.Bold = true;
        return x;
    };
    tlabel("ppLProductReturned", 0.1, 0.02, 1.6, "PRODUCT RETURNED");
    tlabel("ppLPRYes", 1.8, 0.02, 0.5, "YES");
    tlabel("ppLPRNo", 2.4, 0.02, 0.5, "NO");
    tlabel("ppLWeather", 0.1, 0.22, 1.6, "WEATHER CONDITIONS");
    tlabel("ppLWPoor", 1.8, 0.22, 0.5, "POOR");
    tlabel("ppLWFair", 2.4, 0.22, 0.5, "FAIR");
    tlabel("ppLWGood", 3.0, 0.22, 0.5, "GOOD");
    tlabel("ppLRoad", 3.8, 0.22, 1.4, "ROAD CONDITIONS");
    tlabel("ppLRPoor", 5.2, 0.22, 0.5, "POOR");
    tlabel("ppLRFair", 5.8, 0.22, 0.5, "FAIR");
    tlabel("ppLRGood", 6.4, 0.22, 0.5, "GOOD");
    auto* ban = ct->Add<TppVariable>("ppRoadBan", 3.8, 0.02, 2.0, 0.18);
    ban->Font.Size = 8;
    ban->OnPrint = [head](TppComponent* x) {
        const QString b = head("ROADBAN");
        // With no figure stored, three spaces leave room to write one in by hand.
        static_cast<TppVariable*>(x)->Value = "ROAD BAN " + (b.isEmpty() ? QStringLiteral("   ") : b) + " %";
    };
    tlabel("ppHService", 0.1, 0.5, 3.0, "SERVICE");
    tlabel("ppHQty", 3.2, 0.5, 0.9, "QUANTITY");
    tlabel("ppHBilling", 4.2, 0.5, 1.5, "BILLING METHOD");
    tlabel("ppHPrice", 5.8, 0.5, 1.0, "PRICE")->TextAlignment = TppAlignment::Right;
    tlabel("ppHTotal", 6.9, 0.5, 1.0, "TOTAL")->TextAlignment = TppAlignment::Right;
    TppBand* cd = c->DetailBand();
    cd->Height = 0.2;
    auto dbtext = [this, cd](const char* name, const char* field, double l, double w) {
        auto* x = cd->Add<TppDBText>(name, l, 0.01, w, 0.18);
        x->DataPipeline = &ppDBTicketPrintItems;
        x->DataField = field;
        x->Font.Size = 9;
        return x;
    };
    dbtext("ppDBServName", "SERV_NAME", 0.1, 3.0);
    auto* qty = dbtext("ppDBServQty", "SERV_QTY", 3.2, 0.9);
    qty->DisplayFormat = "#0.0";
    dbtext("ppDBBilling", "BILLING_METHOD", 4.2, 1.5);
    for (auto [name, field, left] : {std::tuple{"ppDBServPrice", "SERV_PRICE", 5.8}, std::tuple{"ppDBServTotal", "SERV_TOTAL", 6.9}}) {
        auto* x = dbtext(name, field, left, 1.0);
        x->TextAlignment = TppAlignment::Right;
        const QString f = field;
        // The amount is taken from the current printed line and formatted by Money in place of the
        // field's own text.
        x->OnGetText = [this, f](TppComponent*, QString& t) {
            t = Money(PrintLines.FieldByName(f)->AsFloat());
        };
        x->OnPrint = [this, f](TppComponent* comp) {
            const bool red = FieldText(ThinTicketPrintItems, "NEGTTVTQTYINRED") == QLatin1String("T") &&
                             PrintLines.FieldByName(f)->AsFloat() < 0;
            // The same component prints one line after another, so black has to be set as well, or
            // lines after a negative one would stay red.
            comp->Font.Color = red ? QColor(0xDD, 0, 0) : QColor(Qt::black);
        };
    }
    TppBand* cs = c->SummaryBand();
    cs->Height = 0.7;
    auto* dc = cs->Add<TppLabel>("ppLDriverComments", 0.1, 0.1, 4.0, 0.18);
    dc->Caption = "Driver Comments: ________________________________________";
    dc->Font.Size = 8;
    auto* on = cs->Add<TppLabel>("ppLTimeOn", 0.1, 0.3, 3.0, 0.18);
    on->Caption = "Time on Location: __________";
    on->Font.Size = 8;
    auto* off = cs->Add<TppLabel>("ppLTimeOff", 3.2, 0.3, 3.0, 0.18);
    off->Caption = "Time off Location: __________";
    off->Font.Size = 8;
    // Comes after the driver's lines because it replaces the 0.7 height set above with its own.
    AddOilCoStamp(cs, head);

    // Footer: note, totals, carrier and signatures.
    TppBand* f = r.FooterBand();
    f->Height = 2.0;
    auto ftext = [f](const char* name, double l, double t, double w, const QString& caption, bool b = true) {
        auto* x = f->Add<TppLabel>(name, l, t, w, 0.18);
        x->Caption = caption;
        x->Font.Size = 8;
        x->Font.Bold = b;
        return x;
    };
    auto fvalue = [f](const char* name, double l, double t, double w, std::function<QString()> get, bool right = false) {
        auto* v = f->Add<TppVariable>(name, l, t, w, 0.18);
        v->Font.Size = 8;
        if (right) v->TextAlignment = TppAlignment::Right;
        v->OnPrint = [get](TppComponent* c) { static_cast<TppVariable*>(c)->Value = get(); };
        return v;
    };
    auto* note = fvalue("ppDBTTNote", 0.1, 0.0, 7.8, [head] { return head("TTNOTE"); });
    auto notePrint = note->OnPrint;
    // The note needs both a text and a reference ticket. The wrapped handler sets the text before
    // visibility is decided.
    note->OnPrint = [head, notePrint](TppComponent* c) {
        notePrint(c);
        c->Visible = !head("TTNOTE").isEmpty() && head("REF_TICKET_UNIQUENUM").toInt() > 0;
    };
    auto* sub1 = ftext("ppLabelSub", 5.6, 0.2, 1.0, "SUB");
    auto* subValue = fvalue("ppDBTextFinalTotalSub", 6.6, 0.2, 1.3, [this] {
        // The count is in ten-thousandths, so 1500000 gives $150.00. A zero subtotal or tax prints
        // blank instead of $0.00.
        const double v = double(Totals.ServicesSubTotal.Count()) / 10000.0;
        return v == 0 ? QString() : Money(v);
    }, true);
    auto* tax1 = fvalue("ppLabelFinalTotalGST", 5.6, 0.38, 1.0, [this] { return Totals.TaxCount > 0 ? Totals.TaxLabel[0] : "GST"; });
    auto* tax1v = fvalue("ppDBTextFinalTotalGST", 6.6, 0.38, 1.3, [this] {
        return Totals.TaxCount > 0 && Totals.TaxAmount[0] != 0 ? Money(Totals.TaxAmount[0]) : QString();
    }, true);
    auto* tax2 = fvalue("ppLabelFinalTotalPST", 5.6, 0.56, 1.0, [this] { return Totals.TaxCount > 1 ? Totals.TaxLabel[1] : QString(); });
    auto* tax2v = fvalue("ppDBTextppLabelFinalTotalPST", 6.6, 0.56, 1.3, [this] {
        return Totals.TaxCount > 1 && Totals.TaxAmount[1] != 0 ? Money(Totals.TaxAmount[1]) : QString();
    }, true);
    // Without tax lines the subtotal would only repeat the total, so all six parts are hidden
    // together. The SUB label has no handler of its own, hence the test before calling the earlier
    // one.
    for (TppComponent* x : {static_cast<TppComponent*>(sub1), static_cast<TppComponent*>(subValue),
                            static_cast<TppComponent*>(tax1), static_cast<TppComponent*>(tax1v),
                            static_cast<TppComponent*>(tax2), static_cast<TppComponent*>(tax2v)}) {
        auto before = x->OnPrint;
        x->OnPrint = [this, before](TppComponent* c) {
            if (before) before(c);
            c->Visible = Totals.TaxCount != 0;
        };
    }
    ftext("ppLabelTotal", 5.6, 0.76, 1.0, "TOTAL");
    // The stored total is printed, not one added up from the lines, so the paper agrees with what
    // the server holds for the ticket.
    fvalue("ppDBTotalPrice", 6.6, 0.76, 1.3, [this] {
        return Money(ThinTicketPrintItems.FieldByName("TOTALPRICE")->AsFloat());
    }, true);
    ftext("ppLCarrier", 0.1, 0.2, 0.9, "CARRIER :");
    fvalue("ppDBCarrier", 1.0, 0.2, 2.5, [head] { return head("CARRIER_NAME"); });
    ftext("ppLUnit", 0.1, 0.38, 0.9, "UNIT :");
    // Trimming the joined text leaves no stray space when the id or the description is missing.
    fvalue("ppDBUnit", 1.0, 0.38, 2.5, [head] { return (head("TRUCK_ID") + " " + head("TRUCK_DESCRIPTION")).trimmed(); });
    ftext("ppLTrailer", 0.1, 0.56, 0.9, "TRAILER :");
    fvalue("ppDBTrailer", 1.0, 0.56, 2.5, [head] { return (head("VAN_ID") + " " + head("VAN_DESCRIPTION")).trimmed(); });
    ftext("ppLDriver", 0.1, 0.74, 0.9, "DRIVER :");
    fvalue("ppDBDriver", 1.0, 0.74, 2.5, [head] { return head("DRIVER_NAME"); });
    ftext("ppLTicketNo", 3.6, 0.2, 0.8, "TICKET #");
    auto* footNo = f->Add<TppVariable>("ppDBText44Footer", 3.6, 0.38, 1.9, 0.18);
    footNo->Font.Size = 8;
    footNo->OnPrint = [this](TppComponent* c) { static_cast<TppVariable*>(c)->Value = TicketNumberText(); };
    ftext("ppLSign1", 0.1, 1.1, 3.4, "X ______________________________", false);
    ftext("ppLReceived", 0.1, 1.28, 3.4, "ABOVE GOODS RECEIVED IN GOOD ORDER");
    ftext("ppLSign2", 4.0, 1.1, 3.4, "X ______________________________", false);
    ftext("ppLDriverSig", 4.0, 1.28, 3.4, "DRIVER SIGNATURE");
    fvalue("ppDBUniqueNum", 0.1, 1.6, 1.0, [head] { return head("TICKET_UNIQUENUM"); });
    // The day of printing, read each time the line prints, and not the ticket's issue date.
    fvalue("ppLPrinted", 1.2, 1.6, 2.0,
           [] { return "Printed " + QLocale(QLocale::English).toString(QDate::currentDate(), "MMM dd, yyyy").toUpper(); });
    fvalue("ppLUser", 3.3, 1.6, 2.0, [] { return "User : " + QVN_Login().UserName; });
}
