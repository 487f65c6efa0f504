// The field-transfer desk's print path on TDeliveryDeskFrame's steps: one print lists,
// numbers and posts a transfer; its ship-from and ship-to checks, the truck ticket its
// post makes, and the field transfer ticket with its text rules.

#include "desks/delivery/FieldTransferDesk.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/PostingRoutine.h"
#include "desks/common/DeskPlaces.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/TicketFooter.h"
#include "app/QVNLogin.h"
#include "app/Utils.h"
#include "desks/common/TicketHeading.h"
#include "desks/delivery/OrderDeskShared.h"
#include "platform/data/DataError.h"
#include "platform/data/Field.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "statements/StatementRegistry.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>
#include <exception>

using namespace OrderDeskShared;
using namespace qvn::report;

namespace {

// A server call that failed: no row back, or the server reported an error for it.
QString Header(const TFFieldTransferDesk* d, const char* field)
{
    return FieldText(d->ThinTicketHeader, QLatin1String(field)).trimmed();
}

// A missing pipeline reads as empty text, so callers need no null test of their own.
QString PipeText(TppDataPipeline* p, const char* field)
{
    return p ? p->GetFieldValue(QLatin1String(field)).toString().trimmed() : QString();
}

QString Mst(const QDateTime& t)
{
    return "MST " + QLocale(QLocale::English).toString(t, QStringLiteral("MMM dd, yyyy h:mm AP"));
}

}  // namespace

void TFFieldTransferDesk::WriteLineFlags()
{
    // Pending edits are stored first, whichever ticket they belong to; then only the
    // printed ticket's own lines take the print flags, and never in an archive.
    TQVN_Session& s = QVN_Login();
    DoApplyUpdates();
    if (ArchiveReadOnly || !DM || s.CurrentTicketUniqueNum <= 0) {
        CommitRetain();
        return;
    }
    TThinClientDataSet& items = DM->ThinTicketItems;
    // This looks at the current line alone, which is why the loop tests the ticket number again on
    // each row. An open set without lines counts as ours and the loop then does nothing.
    const bool ours = items.Active() && (items.IsEmpty() || FieldInt(items, "TICKET_UNIQUENUM") == s.CurrentTicketUniqueNum);
    if (ours) {
        for (items.First(); !items.Eof(); items.Next()) {
            if (FieldInt(items, "TICKET_UNIQUENUM") != s.CurrentTicketUniqueNum) continue;
            // A line that already carries both flags is passed over, so a reprint posts no change
            // for it.
            if (FieldInt(items, "DEBITALLOCATEDFLAG") == 0 && FieldInt(items, "DEBITQUANTITYFLAG") == 1) continue;
            items.Edit();
            SetField(items, "DEBITALLOCATEDFLAG", 0);
            SetField(items, "DEBITQUANTITYFLAG", 1);
            items.Post();
        }
        DoApplyUpdates();
    } else {
        // Lines this desk does not hold are flagged where they are stored: the data module
        // keeps the lines it holds.  Asked first, as a reprint's lines are flagged already
        // and a user who may not change lines must still reprint.
        TThinClientDataSet toFlag;
        toFlag.Name = QStringLiteral("ThinLinesToFlag");
        toFlag.SetThinClientSocket(DM->ThinQuery.ThinClientSocket());
        toFlag.SetSQLText(StatementText(QStringLiteral("ThinLinesToFlag")));
        if (ThinOpen(&toFlag, {s.CurrentTicketUniqueNum}))
            StoreShowingError([&s] {
                DM->ThinQuery.ExecuteSQLText(StatementText(QStringLiteral("Update_TICKETITEMS"), QStringLiteral("PRINT_FLAGS"),
                                                           {{QStringLiteral("TICKET_UNIQUENUM"), s.CurrentTicketUniqueNum}}));
            });
    }
    CommitRetain();
}

// Runs one print from start to finish: pending edits and line flags are stored, the ticket, its
// header and its lines are opened, the checks are made, and then the report is printed. The order
// matters, as the checks read the opened header and line sets, and the report's texts read the
// same header while it prints. A check that fails returns before PrepareTicketPrint, so nothing
// reaches the printer.
void TFFieldTransferDesk::BtPrintClick()
{
    EnsureReports();
    TQVN_Session& s = QVN_Login();
    const bool onReprint = PageControl->ActivePage() == Tab_Reprint;
    TPrintRun run(this);
    // Either a marked row or a current row in the reprint list is enough to go on. The print queue
    // and the other print modes skip this question because they do not depend on a choice made in
    // the list.
    if (onReprint && PrintMode == 0 && !s.PrintQueueRunning && DBGridReprint()->SelectedList().isEmpty() &&
        !HasRow(&ThinOrders)) {
        ShowMessageBox(QStringLiteral("First select a Ticket to Re-Print"), mtWarning, mbOK);
        return;
    }
    TFBase::BtPrintClick();
    // The footer prefers this time over the header's own DATETIMECOMPLETED, so a value left from
    // the ticket printed before would show on this one.
    s.CompletedDateTime = QDateTime();
    WriteLineFlags();

    if (onReprint) {
        // The phone and fax positions are kept here and put back by ppDTReport_LoadObjects after
        // the print, so a layout change made for one reprint does not carry over to the next.
        ppDTReport_SaveObjects();
        if (!TakeReprintRow()) return;
    }
    if (!OpenPrintedMudCompany(QStringLiteral("System MudCompany Error"))) return;
    const int ticket = s.CurrentTicketUniqueNum;
    try {
        // Rental units are optional. If this open fails, the print goes on, and a set that is not
        // active counts as no rentals below.
        ThinOpen(&DM->ThinRentalUnits, {s.CurrentHouseUniqueNum, "%", "T", ticket});
    } catch (const std::exception&) {
    }
    OpenPrintedHeader(ticket);

    QString type = FieldText(ThinTicketHeader, "TICKET_TYPE");
    // The selector depends on the stored type: a listed or final ticket asks for its lines with T,
    // a prepared one with F. It is settled before the prepared type is changed to listed further
    // down.
    const QString selector = (type == FVariant.List || type == FVariant.Final) ? "T" : "F";
    QString headerPrinted = FieldText(ThinTicketHeader, "PRINTED");
    // The printed mark counts for a final ticket alone. A listed ticket marked T is treated as F,
    // so it still has to pass the test for something to print.
    if (type != FVariant.Final && headerPrinted == QLatin1String("T")) headerPrinted = "F";
    ThinOpen(&ThinTicketItemsDanger, {ticket, selector});
    ThinOpen(&ThinTicketItemsNoDanger, {ticket, selector});
    ThinOpen(&ThinTicketItemsWT, {ticket});
    const bool rentals = DM->ThinRentalUnits.Active() && !DM->ThinRentalUnits.IsEmpty();
    // Rentals alone are enough to print. A final ticket that was printed before passes even when
    // it has no lines, so its paper can be made again.
    if (headerPrinted != QLatin1String("T") && ThinTicketItemsDanger.IsEmpty() && ThinTicketItemsNoDanger.IsEmpty() &&
        !rentals) {
        ShowMessageBox(QStringLiteral("Nothing to Print/Post"), mtInformation, mbOK);
        GoToTab(Tab_Products);
        return;
    }
    auto stop = [this](const QString& text) {
        ShowMessageBox(text, mtError, mbOK);
        GoToTab(Tab_Ticket);
    };
    if (FieldInt(ThinTicketHeader, "SOLDTOSITE_UNIQUENUM") == 0) return stop("Ship From Site Missing");
    if (FieldInt(ThinTicketHeader, "SHIPTOSITE_UNIQUENUM") == 0) return stop("Ship To Site Missing");
    // The question comes last in the chain, so it appears only when counties are in use, the
    // ticket has not been completed and no county is set. Yes goes on without a county; any other
    // answer returns to the ticket page.
    if (s.UseUSACounties && ThinTicketHeader.FieldByName("DATETIMECOMPLETED")->IsNull() &&
        FieldInt(ThinTicketHeader, "COUNTY_UNIQUENUM") == 0 &&
        ShowMessageBox(QStringLiteral("Ticket County is missing\r\rDo you want to Post this ticket without County information"),
                       mtWarning, mbYes | mbNo) != mrYes) {
        GoToTab(Tab_Ticket);
        return;
    }
    if (!ReadComingTicketId()) return;
    TicketHeading::FillTicketLogos({&ppFTReport});
    // The printed copy only: a prepared transfer prints as listed, with the number it is
    // about to get.
    if (type == FVariant.Prepared) {
        // The line sets were opened above with the selector of the stored type, so changing the
        // type here does not change which lines print.
        type = FVariant.List;
        ThinTicketHeader.Edit();
        SetField(ThinTicketHeader, "TICKET_TYPE", type);
        ThinTicketHeader.Post();
    }
    // Only listed and final transfers have a form to print. Other types refresh the page and stop
    // before the posting routine is attached.
    if (type != FVariant.List && type != FVariant.Final) {
        PageControlChange();
        return;
    }
    // The routine works on this desk, whichever made it: the menu's, the reprint list's or
    // the print queue's.
    PrepareTicketPrint(type, ticket, ppFTReport);
    // This reads the printed header, so it has to follow both the opening of the header and the
    // type change above.
    ppFTReportStartFirstPass();
    DM->DSThinTicketCopies.SetDataSet(&PrintTicketCopies());
    // An empty ADJUSTMENT is passed as F, so the print gets a definite flag.
    PrintTicket(FieldText(ThinTicketHeader, "TICKET_ID"), "FIELD TRANSFER", headerPrinted,
                FieldText(ThinTicketHeader, "ADJUSTMENT").isEmpty() ? "F" : FieldText(ThinTicketHeader, "ADJUSTMENT"),
                ppFTReport, PrinterValues[pkFT]);
    ClearPostingRoutine(ppFTReport);
    ppDTReport_LoadObjects();

    // In a queue run the method ends here, without changing pages or showing messages between two
    // tickets.
    if (s.PrintQueueRunning) return;
    // The header the print was made from: the data module's ticket is closed by the print.
    const QString nowType = FieldText(ThinTicketHeader, "TICKET_TYPE");
    if (nowType != FVariant.Final) {
        GoToTab(s.ReportPrinted ? Tab_DT : Tab_Orders);
        return;
    }
    ShowReprintList();
    // Puts the reprint list on the ticket just printed, so the user finds it selected.
    if (ThinOrders.Active() && !ThinOrders.IsEmpty()) ThinOrders.Locate(QStringLiteral("TICKET_UNIQUENUM"), ticket, {});
    TellPrintedFile();
    PrintCreatedSecondaryTickets();
}

// True means the posting procedure answered without an error. It is run for the ticket number
// given and the current company name, and Failed judges both the result of the open and the set
// itself.
bool TFFieldTransferDesk::RunPostProcedure(int ticket)
{
    TThinClientDataSet& post = DM->ThinPost_FT;
    return !Failed(ThinOpen(&post, {ticket, QVN_Login().CurrentMudName}), post);
}

void TFFieldTransferDesk::TicketPostedOnPrint(int ticket)
{
    try {
        ThinOpen(&DM->ThinPost_FTT, {ticket, QString()});
        CommitRetain();
    } catch (const std::exception&) {
        // The truck ticket is made on a later post when this one fails.
    }
    // The flag is cleared on success and failure alike, so trouble with the truck ticket is not
    // taken for a failed post of the transfer, which has already gone through.
    SQLErrorRaised = false;
}

// ---------------------------------------------------------------------------------------
// The field transfer ticket

QString TFFieldTransferDesk::LsdText(bool shipTo) const
{
    const QString lsd = Header(this, shipTo ? "LSDSHIPTO" : "LSDSOLDTO");
    const QString well = Header(this, shipTo ? "WELLNAMESHIPTO" : "WELLNAME");
    return RemoveChars(" ._-", lsd) == RemoveChars(" ._-", well) ? QString() : lsd;
}

// Builds the text of one product cell, one entry to a line: the dangerous goods description where
// there is one, the name, the lots and the note. A plain product with lots A1 and no note gives
// its name and then Lots: A1. With a note, or for dangerous goods, an empty last entry leaves a
// blank line before the next product.
QString TFFieldTransferDesk::ProductNameMemo(TppDataPipeline* lines, bool dangerous)
{
    QStringList out;
    if (dangerous) {
        const QString desc = PipeText(lines, "DANGEROUSDESC");
        if (!desc.isEmpty()) out << desc;
    }
    out << PipeText(lines, "PROD_NAME");
    const QString lots = PipeText(lines, "LOTS");
    // On a ticket whose number starts with FT, the lots are left out when the product sold and the
    // product bought differ. On other tickets, filled lots print.
    if (!lots.isEmpty() && !(Header(this, "TICKET_ID").startsWith("FT") &&
                             PipeText(lines, "PROD_UNIQUENUM") != PipeText(lines, "PRODBUY_UNIQUENUM")))
        out << "Lots: " + lots;
    const QString note = PipeText(lines, "NOTE");
    if (!note.isEmpty()) out << "Note: " + note;
    if (dangerous || !note.isEmpty()) out << QString();
    return out.join('\n');
}

void TFFieldTransferDesk::ppFTReportStartFirstPass()
{
    // Whoever starts a pass prints: the layout is made now if no print made it yet.
    EnsureReports();
    TQVN_Session& s = QVN_Login();
    // The bands are prepared once for the life of the layout. The flag keeps a second print from
    // working on bands that were already changed.
    if (!DangerBandsPrepared) PrepareDangerousGoodsBands(ppFTReport, "PP");
    DangerBandsPrepared = true;
    LayoutFooterCheckRow(ppFTReport.FooterBand(), Header(this, "MANUFACTURE_PREPAID") == QLatin1String("T"));
    LayoutFooterStatements(ppFTReport.FooterBand());
    // TdgDeclaration is decided first, because the next line shows or hides its memo by whether
    // the text is empty.
    DecideTdgDeclaration(QStringLiteral("\n"));
    if (auto* memo = ppFTReport.Find<TppMemo>("ppMemoTDG")) memo->Visible = !TdgDeclaration.isEmpty();
}

// Keeps the places as text, such as LWholeSalerFax.Top=1.2, starting from an empty list so that
// positions of an earlier print do not mix in. A component the layout does not have is left out.
void TFFieldTransferDesk::ppDTReport_SaveObjects()
{
    SavedPositions.clear();
    for (const char* name : {"LWholeSalerFax", "DBWholeSalerFax", "LWholeSalerTel", "DBWholeSalerTel"}) {
        if (auto* c = ppFTReport.Find<TppComponent>(QLatin1String(name))) {
            SavedPositions << QString("%1.Top=%2").arg(name).arg(c->Top);
            SavedPositions << QString("%1.Left=%2").arg(name).arg(c->Left);
        }
    }
}

// Reads the kept lines back. In LWholeSalerFax.Top=1.2 the first dot is at 14 and the equals sign
// at 18, so the name is the first 14 characters, the property is the 3 between them and the value
// is 1.2. The decimal point does no harm because indexOf finds the first dot. A line without both
// marks, with an unknown component or with a value that is no number is skipped.
void TFFieldTransferDesk::ppDTReport_LoadObjects()
{
    for (int i = SavedPositions.size() - 1; i >= 0; --i) {
        const QString line = SavedPositions[i];
        const int dot = line.indexOf('.');
        const int eq = line.indexOf('=');
        if (dot < 0 || eq < dot) continue;
        auto* c = ppFTReport.Find<TppComponent>(line.left(dot));
        if (!c) continue;
        bool ok = false;
        const double v = line.mid(eq + 1).toDouble(&ok);
        if (!ok) continue;
        if (line.mid(dot + 1, eq - dot - 1) == "Top") c->Top = v;
        else c->Left = v;
    }
}

void TFFieldTransferDesk::BuildReport()
{
    SetUpPrintDatasets("Select_FT_TICKET_HEADER", "Select_W_GETTICKETPRINTITEMS", QString(), true);
}

// Lays the form out once; its texts are functions that read the header and line sets while a band
// prints, so the same layout serves one ticket after another. The report runs over the ticket
// copies. The heading stands in the copy group, the two product tables, the remarks and the
// rentals in the detail band, and the carrier, totals and signatures in the footer.
void TFFieldTransferDesk::LayReportsOut()
{
    TppReport& r = ppFTReport;
    r.PrinterSetup.PrinterName = "Default";
    r.PrinterSetup.DocumentName = "CTReport";
    // Letter with 6.35 mm on every side, in the engine's inches.
    r.PaperWidth = 8.5;
    r.PaperHeight = 11;
    r.MarginLeft = r.MarginRight = r.MarginTop = r.MarginBottom = 0.25;
    r.DataPipeline = &DM->ppDBThinTicketCopies;
    TppGroup* copies = r.AddGroup("ppGroupCopies", "TICKETNO", true, false);
    // A new TICKETNO starts a new page, so a copy does not begin below the end of the one before.
    copies->NewPage = true;
    TppBand* head = copies->HeaderBand;
    head->Height = 3.4;
    head->Dynamic = true;
    auto var = [](TppBand* band, const QString& name, double x, double y, double w, std::function<QString()> text) {
        auto* v = band->Add<TppVariable>(name, x, y, w, 0.2);
        // The text function is held by value, because it is called long after this method has
        // returned.
        v->OnCalc = [text](TppComponent*, QVariant& value) { value = text(); };
        // Heading texts are worked out as the band prints, from the ticket being printed.
        v->OnPrint = [](TppComponent* c) {
            auto* self = static_cast<TppVariable*>(c);
            self->OnCalc(self, self->Value);
        };
        return v;
    };
    auto company = [](const char* column) {
        return TicketHeading::CompanyText(column, column == QLatin1String("MUD_NAME") ? "HOUSE_NAME" : column);
    };
    TicketHeading::AddLogo(head, "CTLogo", 0.3, 0.1, 1.5, 0.95);
    const double phoneTop = TicketHeading::AddCompanyBlock(head, 1.9, 0.1, 2.25);
    // This flag rearranges the two phone rows. When it is set, the first row shows the fax and the
    // second stays blank. Otherwise the first row shows the 24 hour number and the second the fax.
    auto canutec = [] { return DM && FieldText(DM->ThinMudCompanies, "CANUTEC") == QLatin1String("T"); };
    // The ticket's own fax is used when the header asks for it, otherwise the company's. The
    // telephone below follows the same rule with USETELFOREMERG.
    auto fax = [this, company] { return Header(this, "USEFAXFORTICKET") == "T" ? Header(this, "FAX") : company("FAX"); };
    var(head, "LWholeSalerTel", 1.9, phoneTop, 1.1, [canutec] { return canutec() ? QStringLiteral("Fax:") : QStringLiteral("24 Hour Number:"); });
    var(head, "DBWholeSalerTel", 3.05, phoneTop, 1.1, [this, canutec, company, fax] {
        if (canutec()) return fax();
        return Header(this, "USETELFOREMERG") == "T" ? Header(this, "TEL") : company("TEL");
    });
    // The label goes blank together with its number, so no lone Fax: is printed.
    var(head, "LWholeSalerFax", 1.9, phoneTop + 0.2, 1.1, [canutec, fax] { return canutec() || fax().isEmpty() ? QString() : QStringLiteral("Fax:"); });
    var(head, "DBWholeSalerFax", 3.05, phoneTop + 0.2, 1.1, [canutec, fax] { return canutec() ? QString() : fax(); });
    head->Add<TppLabel>("ppTitle", 4.2, 0.1, 2.4, 0.3)->Caption = "FIELD TRANSFER";
    TicketHeading::AddPageNumber(head, 6.7, 0.1, 1.1);
    var(head, "ppTicketId", 4.2, 0.45, 3.5, [this] { return "F/T  " + FormatTicketIdLabel(Header(this, "TICKET_ID")); });
    auto* copy = head->Add<TppDBText>("ppCopyCaption", 4.2, 0.7, 3.5, 0.2);
    copy->DataField = "TICKETTYPE";
    var(head, "ppRef", 4.2, 0.9, 1.9, [this] {
        const QString ref = Header(this, "REF_TICKET_ID");
        return ref.isEmpty() ? QString() : "REF: " + ref;
    });
    TicketHeading::AddBol(head, ThinTicketHeader, 6.2, 0.9, 1.6);
    head->Add<TppLabel>("ppLShippedFrom", 0.3, 1.55, 1.5, 0.2)->Caption = "SHIPPED FROM:";
    head->Add<TppLabel>("ppLShippedTo", 4.2, 1.55, 1.5, 0.2)->Caption = "SHIPPED TO:";
    var(head, "ppFromCust", 0.3, 1.75, 3.7, [this] { return Header(this, "CUST_NAME"); });
    var(head, "ppDBLsdSoldTo", 0.3, 1.95, 3.7, [this] { return LsdText(false); });
    var(head, "ppDBPLWellName", 0.3, 2.15, 3.7, [this] { return Header(this, "WELLNAME"); });
    var(head, "ppDBPLRig", 0.3, 2.35, 3.7, [this] { return Header(this, "RIG"); });
    var(head, "ppToCust", 4.2, 1.75, 3.7, [this] { return Header(this, "SHIP_FROM_NAME"); });
    var(head, "ppDBPLLsdShipTo", 4.2, 1.95, 3.7, [this] { return LsdText(true); });
    var(head, "ppToWell", 4.2, 2.15, 3.7, [this] { return Header(this, "WELLNAMESHIPTO"); });
    var(head, "ppToRig", 4.2, 2.35, 3.7, [this] { return Header(this, "RIGSHIPTO"); });
    var(head, "ppDateShipped", 0.3, 2.6, 2.5, [this] {
        // A closed header gives an empty date, which prints as the caption with nothing after it.
        const QDate d = ThinTicketHeader.Active() ? ThinTicketHeader.FieldByName("ISSUEDATE")->AsDateTime().date() : QDate();
        return "DATE SHIPPED " + QLocale(QLocale::English).toString(d, QStringLiteral("MMM dd, yyyy"));
    });
    var(head, "ppPO", 2.9, 2.6, 2.5, [this] { return "PURCHASE ORDER " + Header(this, "PURCHASEORDER"); });
    var(head, "ppOrderBy", 5.4, 2.6, 2.5, [this] { return "ORDERED BY " + Header(this, "ORDERBY"); });
    var(head, "ppWarehouse", 0.3, 2.8, 2.5, [this] { return "WAREHOUSE " + Header(this, "HOUSECITY"); });
    var(head, "ppLabelCO", 2.9, 2.8, 2.5, [this] { return TicketHeading::CareOfText(Header(this, "HOUSENAME")); });
    var(head, "ppWO", 5.4, 2.8, 2.5, [this] {
        return "W/O : " + Header(this, "WORKORDERNUMBER") + "   AFE : " + Header(this, "AFENUMBER");
    });

    TicketHeading::AddVoidMark(head, ThinTicketHeader, 2.3, 3.05, "ppDTVOID");

    // Fills one of the two product tables. Both share the column positions; the dangerous one adds
    // the class, UN and package group columns and a summary with its weight and declaration.
    auto lines = [this](TppSubReport* sub, TppDBPipeline* pipe, bool dangerous) {
        TppChildReport* c = sub->Report();
        c->DataPipeline = pipe;
        // Lines are merged by these groups. Two lines that agree in all four fields, with unit
        // weight 25 and quantities 4 and 6, print as one row of 10 and 250. A group breaks when
        // its value changes, so the lines have to arrive sorted by these fields, or the same
        // product would appear twice.
        for (const char* f : {"DANGEROUSGOODS", "PROD_NAME", "PROD_CODE"})
            c->AddGroup(QString("ppGroup") + f, f, false, false);
        TppGroup* g = c->AddGroup("ppGroupUnitWeight", "UNITWEIGHT", false, true);
        // Single lines do not print; the unit weight group's footer carries the row.
        c->DetailBand()->Height = 0;
        c->DetailBand()->Visible = false;
        // The columns, left to right within the text margin; each caption stands over its
        // column.  One caption line for them all ran past the page and stood over the
        // wrong values.
        const struct {
            // A width is the distance to the next column less a gap of 0.05. The quantity column
            // is 1.1 - 0.3 - 0.05 = 0.75 wide and the name column 3.85 - 1.1 - 0.05 = 2.7, so
            // moving one start changes the width of the column before it.
            double Qty, Name, Code, Unit, Class;
            TicketHeading::TDangerColumns Danger;
        } at{0.3, 1.1, 3.85, 4.55, 5.1, {4.55, 0.5, 0.5, 6.05, 0.4}};
        const TicketHeading::TDangerColumns& dg = at.Danger;
        // The total weight takes what is left after the danger columns and ends at 7.95, just
        // inside the 8 inches between the margins. Widening a danger column therefore narrows this
        // one.
        const double weight = dg.Right() + 0.03, weightW = 8.0 - weight - 0.05;
        TppBand* title = c->TitleBand();
        title->Height = 0.35;
        if (dangerous) TicketHeading::AddDangerHeadingShape(title, 0.25, 0, 7.75, 0.34);
        const bool imperial = QVN_Login().WarehouseOptionFlags.Imperial;
        auto caption = [title](const char* name, double left, double width, const QString& text) {
            TicketHeading::AddColumnCaption(title, QLatin1String(name), left, width, text);
        };
        caption(dangerous ? "ppLQtyDanger" : "ppLQty", at.Qty, at.Name - at.Qty - 0.05, "QUANTITY TRANSF'D");
        caption(dangerous ? "ppLDangerousGoods" : "ppLDescription", at.Name, at.Code - at.Name - 0.05,
                dangerous ? "DANGEROUS GOODS" : "DESCRIPTION");
        caption(dangerous ? "ppLCodeDanger" : "ppLCode", at.Code, at.Unit - at.Code - 0.05, "PRODUCT CODE");
        caption(dangerous ? "ppDangerUnitWeightHeader" : "ppLUnitWeight", at.Unit, dg.UnitWidth,
                imperial ? "UNIT WEIGHT (LB)" : "UNIT WEIGHT (KG)");
        if (dangerous) {
            caption("ppLPrimClass", at.Class, dg.SubCaption() - at.Class - 0.03, "PRIM CLASS");
            caption("ppLSubClass", dg.SubCaption() + 0.02, dg.UnLine - dg.SubCaption() - 0.04, "SUB CLASS");
            caption("ppDangerUNHeader", dg.Un(), dg.UnWidth, "UN");
            caption("ppDangerPackageGroupHeader", dg.Pg(), dg.Right() - dg.Pg() - 0.02, "P.G");
        }
        caption(dangerous ? "ppLTotalWeightDanger" : "ppLTotalWeight", weight, weightW,
                imperial ? "TOTAL WEIGHT (LB)" : "TOTAL WEIGHT (KG)");
        TppBand* band = g->FooterBand;
        band->Dynamic = true;
        band->Height = 0.25;
        auto* qty = band->Add<TppDBCalc>("ppQtyTransferred", at.Qty, 0.02, at.Name - at.Qty - 0.05, 0.2);
        qty->DataPipeline = pipe;
        qty->DataField = "DEBITQUANTITY";
        // The sum starts again with each unit weight group. Without this it would run on from one
        // product to the next.
        qty->ResetGroup = g;
        qty->OnGetText = [](TppComponent*, QString& t) { t = TrimTicketDecimals(t); };
        auto* name = band->Add<TppMemo>(dangerous ? "ppDBDangerProd_Name" : "ppDBNoDangerProd_Name", at.Name, 0.02,
                                        at.Code - at.Name - 0.05, 0.2);
        name->Stretch = true;
        name->OnGetMemo = [this, pipe, dangerous](TppComponent*, QStringList& out) {
            out = ProductNameMemo(pipe, dangerous).split('\n');
        };
        auto* code = band->Add<TppDBText>("ppProdCode", at.Code, 0.02, at.Unit - at.Code - 0.05, 0.2);
        code->DataPipeline = pipe;
        code->DataField = "PROD_CODE";
        auto* unit = band->Add<TppDBText>(dangerous ? "ppDangerUnitWeight" : "ppUnitWeight", at.Unit, 0.02, dg.UnitWidth, 0.2);
        unit->DataPipeline = pipe;
        unit->DataField = "UNITWEIGHT";
        unit->DisplayFormat = "#0.00";
        if (dangerous) {
            auto* cls = band->Add<TppDBText>("ppPrimClass", at.Class, 0.02, dg.SubCaption() - at.Class - 0.03, 0.2);
            cls->DataPipeline = pipe;
            cls->DataField = "PRIMARYCLASS";
            cls->OnGetText = [](TppComponent*, QString& t) { DropZeroDecimals(nullptr, t); };
            auto* subClass = band->Add<TppVariable>("ppSubClass", dg.SubCaption() + 0.02, 0.02,
                                                    dg.UnLine - dg.SubCaption() - 0.04, 0.2);
            // A zero or missing subclass adds nothing. With 6.1 and 8 the cell reads 6.1(8), since
            // a whole number drops its decimal and another keeps one place.
            subClass->OnCalc = [pipe](TppComponent*, QVariant& v) {
                auto figure = [](double x) { return x == std::floor(x) ? QString::number(x, 'f', 0) : QString::number(x, 'f', 1); };
                const double one = pipe->GetFieldValue(QStringLiteral("SUBCLASS1")).toDouble(),
                             two = pipe->GetFieldValue(QStringLiteral("SUBCLASS2")).toDouble();
                v = (one > 0 ? figure(one) : QString()) + (two > 0 ? "(" + figure(two) + ")" : QString());
            };
            auto* un = band->Add<TppDBText>("ppDangerUN", dg.Un(), 0.02, dg.UnWidth, 0.2);
            un->DataPipeline = pipe;
            un->DataField = "UN";
            // Zero is blanked. Text that is not a plain number also converts to 0, so the field
            // must hold the bare number to be printed.
            un->OnGetText = [](TppComponent*, QString& t) {
                if (t.toDouble() == 0) t.clear();
            };
            auto* pg = band->Add<TppDBText>("ppDangerPackageGroup", dg.Pg(), 0.02, dg.Right() - dg.Pg() - 0.02, 0.2);
            pg->DataPipeline = pipe;
            pg->DataField = "PACKAGEGROUP";
            TicketHeading::AddDangerColumnLines(title, band, "pp", dg, 0.02, 0.3);
        }
        auto* sum = band->Add<TppDBCalc>("ppWeight", weight, 0.02, weightW, 0.2);
        sum->DataPipeline = pipe;
        sum->DataField = "WEIGHT";
        sum->ResetGroup = g;
        sum->DisplayFormat = "#0.00";
        if (dangerous) {
            TppBand* summary = c->SummaryBand();
            summary->Height = 0.5;
            summary->Dynamic = true;
            summary->Add<TppLabel>("ppLDGWeight", 4.55, 0.02, 2.2, 0.2)->Caption = "TOTAL D/G WEIGHT (KG)";
            // There is no reset group here, so the sum runs over the whole dangerous table, unlike
            // the weight in the product rows.
            auto* dgWeight = summary->Add<TppDBCalc>("ppDGWeight", weight, 0.02, weightW, 0.2);
            dgWeight->DataPipeline = pipe;
            dgWeight->DataField = "WEIGHT";
            dgWeight->DisplayFormat = "#,0.00";
            auto* tdg = summary->Add<TppMemo>("ppMemoTDG", 0.3, 0.25, 7.5, 0.2);
            tdg->Stretch = true;
            // An empty declaration hides the memo, so it takes up no room under the weight.
            tdg->OnGetMemo = [this](TppComponent* m, QStringList& out) {
                if (!TdgDeclaration.isEmpty()) out = TdgDeclaration.split('\n');
                m->Visible = !out.isEmpty();
            };
        }
    };
    TppBand* d = r.DetailBand();
    d->Dynamic = true;
    d->Height = 1.4;
    auto* danger = d->Add<TppSubReport>("ppSubReportDanger", 0, 0, 8, 0.3);
    danger->Stretch = true;
    lines(danger, &ppDBThinTicketItemsDanger, true);
    // A table without lines is hidden together with its captions.
    danger->OnPrint = [this](TppComponent* c) { c->Visible = ThinTicketItemsDanger.Active() && !ThinTicketItemsDanger.IsEmpty(); };
    auto* other = d->Add<TppSubReport>("ppSubReportNoDanger", 0, 0.35, 8, 0.3);
    other->Stretch = true;
    lines(other, &ppDBThinTicketItemsNoDanger, false);
    other->OnPrint = [this](TppComponent* c) {
        c->Visible = ThinTicketItemsNoDanger.Active() && !ThinTicketItemsNoDanger.IsEmpty();
    };
    auto* desc = d->Add<TppDBMemo>("ppDBMemoDescription", 0.3, 0.7, 7.5, 0.2);
    desc->DataPipeline = &ppDBThinTicketHeader;
    desc->DataField = "DESCRIPTION";
    desc->Stretch = true;
    auto* pick = d->Add<TppMemo>("ppDBMemoPickComment", 0.3, 0.9, 7.5, 0.2);
    pick->Stretch = true;
    pick->OnGetMemo = [this](TppComponent* c, QStringList& out) {
        const QString text = Header(this, "PICKCOMMENT");
        // The text comes trimmed, so a comment of spaces alone counts as empty and is not shown.
        c->Visible = !text.isEmpty();
        if (c->Visible) out = QStringList{text};
    };
    auto* rentals = d->Add<TppMemo>("ppRentals", 0.3, 1.1, 7.5, 0.2);
    rentals->Stretch = true;
    rentals->OnGetMemo = [](TppComponent* c, QStringList& out) {
        // The transferred units' block prints only when the transfer carries units.
        TThinClientDataSet* units = DM ? &DM->ThinRentalUnits : nullptr;
        c->Visible = units && units->Active() && !units->IsEmpty();
        if (!c->Visible) return;
        out << "Transfered Rentals" << "Serial No   Description   Rental Ticket";
        // The unit set belongs to the data module and its cursor is shared, so the place is kept
        // and restored. Starting from First gives a second copy the full list as well.
        const TBookmark here = units->Bookmark();
        for (units->First(); !units->Eof(); units->Next())
            out << FieldText(*units, "UNIT_NAME").trimmed() + "   " + FieldText(*units, "SERIAL_NO").trimmed() + "   " +
                       FieldText(*units, "DESCRIPTION").trimmed() + "   " + FieldText(*units, "DEL_TICKET_ID").trimmed();
        if (units->BookmarkValid(here)) units->GotoBookmark(here);
    };

    TppBand* foot = r.FooterBand();
    // Room under the residue statement for the longer US DOT statement in its place.
    foot->Height = 1.7;
    var(foot, "ppCarrier", 0.3, 0.05, 3.5, [this] { return "CARRIER : " + Header(this, "CARRIER_NAME"); });
    var(foot, "ppTotalWeight", 4.2, 0.05, 3.5, [this] {
        // The total comes from its own query, not from adding the two tables. If that set is
        // closed, 0.00 is printed.
        return (QVN_Login().WarehouseOptionFlags.Imperial ? "TOTAL WEIGHT (LB) " : "TOTAL WEIGHT (KG) ") +
               QLocale(QLocale::English).toString(
                   ThinTicketItemsWT.Active() ? ThinTicketItemsWT.FieldByName("TOTALWEIGHT")->AsFloat() : 0.0, 'f', 2);
    });
    var(foot, "ppUnit", 0.3, 0.25, 3.5, [this] { return "UNIT : " + Header(this, "TRUCK_ID"); });
    var(foot, "ppDriver", 0.3, 0.45, 3.5, [this] { return "DRIVER : " + Header(this, "DRIVER_NAME"); });
    var(foot, "ppgetvan", 4.2, 0.25, 1.8, [this] {
        const QString id = Header(this, "VAN_ID");
        if (id.isEmpty()) return QString();
        const QString t = Header(this, "VAN_TYPE");
        // V and H get a word in front of the number; another type prints the number alone.
        return (t == "V" ? "VAN " : t == "H" ? "HI-BOY " : QString()) + id;
    });
    var(foot, "ppDBText58", 6.0, 0.25, 1.8, [this] {
        const QString id = Header(this, "TRUCKTICKET_ID");
        // Drops the first two characters and keeps at most the next twelve, so TT12345 prints as
        // 12345.
        return id.isEmpty() ? QString() : "TRUCK TICKET " + id.mid(2, 12);
    });
    var(foot, "ppSaleType", 4.2, 0.45, 1.8, [] { return QStringLiteral("Wellsite Transfer"); });
    var(foot, "ppLabel32", 6.0, 0.45, 1.8, [this] {
        QString who = Header(this, "LASTUSER_NAME");
        // The current user stands in for a missing name only while the ticket is unprinted, so a
        // reprint does not credit whoever happens to print it.
        if (who.isEmpty() && Header(this, "PRINTED") != "T") who = QVN_Login().UserName;
        return "Created by " + who;
    });
    var(foot, "ppLB2Completed", 0.3, 0.65, 3.5, [this] {
        // The session's time comes first, for a ticket completed in this run. A reprint falls back
        // to the stored time, and a ticket with neither prints nothing.
        QDateTime t = QVN_Login().CompletedDateTime;
        if (!t.isValid() && ThinTicketHeader.Active() && !ThinTicketHeader.FieldByName("DATETIMECOMPLETED")->IsNull())
            t = ThinTicketHeader.FieldByName("DATETIMECOMPLETED")->AsDateTime();
        return t.isValid() ? "Completed " + Mst(t) : QString();
    });
    var(foot, "ppCounty", 4.2, 0.65, 3.5, [this] {
        const TQVN_Session& s = QVN_Login();
        const QString name = Header(this, "COUNTY_NAME");
        // Without county use or a county name the whole line stays empty, caption included.
        if (!s.UseUSACounties || name.isEmpty()) return QString();
        return "COUNTY : " + (s.WarehouseInUSA ? name : QString());
    });
    var(foot, "ppPrinted", 0.3, 0.85, 3.5, [this] {
        return "Printed " + QLocale(QLocale::English).toString(QDate::currentDate(), QStringLiteral("MMM dd, yyyy")) + "   " +
               QString::number(FieldInt(ThinTicketHeader, "TICKET_UNIQUENUM"));
    });
    // The residue statement gives way to the US DOT statement where the warehouse wants it.
    auto* residue = foot->Add<TppLabel>("ppResidue", 4.2, 0.85, 3.6, 0.2);
    residue->Caption = "1.44 Residue of Dangerous goods in a Drum";
    residue->Tag = 22;
    AddFooterCheckRow(foot, "1", [this] { return " Release No : " + Header(this, "MANUFACTURE_RELEASENO"); });
    AddFooterStatements(foot, "1", 4.2, 0.81, 3.6, 0.4);
    foot->Add<TppLabel>("ppSignatures", 0.3, 1.25, 7.5, 0.2)->Caption =
        "DRIVER ______________   SHIPPER ______________   RECEIVER ______________";
    auto* emergency = foot->Add<TppMemo>("ppMemoYellow2", 0.3, 1.45, 3.8, 0.2);
    // Filled as the band prints, not while the layout is being made.
    emergency->OnPrint = [](TppComponent* c) { FillEmergencyFooterMemo(static_cast<TppMemo*>(c)); };
    // The generator line beside the emergency text, within the page.
    var(foot, "SetVersionYear", 4.2, 1.47, 3.6, [] { return QVN_LoginForm ? QVN_LoginForm->ProducedByText() : QString(); })
        ->Font.Size = 6;
}
