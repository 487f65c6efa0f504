// The adjustment ticket: one page group per copy, the letterhead, the adjustment header
// with the site it adjusts from, the dangerous and the other lines summed per product,
// unit weight and tank with their signed quantities, and the footer.

#include "desks/stock/AdjustmentDesk.h"
#include "desks/stock/StockTicketReport.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/QVNLogin.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "platform/data/Field.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>

using namespace qvn::report;
using namespace StockReport;

namespace {

// Lays out the printed adjustment ticket and supplies its texts. LayReportsOut builds the bands
// and components of ppDTReport once and hands the variable texts small functions that run while
// the report prints, so one layout serves ticket after ticket. Those functions read the ticket
// header through Head, the wholesaler through Wholesaler and some settings from the session, so
// the header must be open before printing starts. The product lines come through pipelines
// instead: hidden sums gather the rows, and the footer of the innermost group prints the result.
QString Head(const TFAdjustmentDesk* d, const char* field) { return HeadText(d->ThinTicketHeader, field); }

}  // namespace

// Reads the header at the moment of the call, so the label follows whichever ticket is loaded. The
// box in the report head calls it through a lambda.
QString TFAdjustmentDesk::TicketIdText() const { return "A/T  " + FormatTicketIdLabel(Head(this, "TICKET_ID")); }

// Reads no ticket data itself: what depends on the ticket sits in lambdas worked out at print
// time. Those lambdas outlive this call, so they may capture this and plain values, but not a
// reference to a local of this method.
void TFAdjustmentDesk::LayReportsOut()
{
    TppReport& r = ppDTReport;
    TppGroup* copies = AddCopiesGroup(r, true);
    TppBand* head = copies->HeaderBand;
    head->Height = Mm(76.7);
    head->Dynamic = true;

    const auto var = AddText;
    const auto label = AddCaption;
    // Takes two field names and gives back a function, not a text, which is why the combined lines
    // below call the result with a second pair of parentheses inside their own lambda.
    const auto house = HouseOrWholesaler;
    // Letterhead.
    AddTicketLogo(head, 0.1, 0.05, 2.4, 1.2);  // clear of "C/O :" below it
    auto* name = var(head, "ppDBTextMudName", 2.8, 0.05, 3.2, house("HOUSE_NAME", "MUD_NAME"));
    name->Font.Size = 12;
    name->Font.Bold = true;
    var(head, "ppDBTextAddress", 2.8, 0.3, 3.2, house("ADDRESS", "ADDRESS"));
    // The trim covers a missing half: with no city and the province AB, the two joining spaces
    // would otherwise stand in front of "AB".
    var(head, "ppDBTextCity", 2.8, 0.5, 3.2,
        [house] { return (house("CITY", "CITY")() + "  " + house("PROVINCE", "PROVINCE")()).trimmed(); });
    var(head, "ppDBTextPostal", 2.8, 0.7, 3.2,
        [house] { return (house("POSTALCODE", "POSTALCODE")() + "  " + house("COUNTRY", "COUNTRY")()).trimmed(); });
    // The header's flag decides the source: "T" takes the fax number from the ticket header,
    // anything else the wholesaler's. The emergency number below follows the same rule with its
    // own flag.
    var(head, "ppDBText21", 2.8, 0.9, 3.2, [this] {
        return "Fax: " + (Head(this, "USEFAXFORTICKET") == QLatin1String("T") ? Head(this, "FAX") : Wholesaler("FAX"));
    });
    auto* emergency = var(head, "ppDBText20", 2.8, 1.1, 3.2, [this] {
        return "24 Hour Number : " +
               (Head(this, "USETELFOREMERG") == QLatin1String("T") ? Head(this, "TEL") : Wholesaler("TEL"));
    });
    emergency->Font.Bold = true;
    auto* page = head->Add<TppSystemVariable>("ppPageNo", 6.9, 0.05, 1.0, 0.2);
    page->VarType = TppVarType::PageNoDesc;
    // The copy's box.
    auto* box = head->Add<TppShape>("ppShapeTicket", 6.0, 0.3, 1.9, 0.85);
    box->BrushColor = QColor(255, 255, 160);
    // The title and the copy's type are data fields of the report's own rows, so they can differ
    // from copy to copy; the ticket number under them is taken from the header and is the same on
    // all copies.
    auto* title = head->Add<TppDBText>("ppDBTextTitle", 6.0, 0.32, 1.9, 0.22);
    title->DataField = "TICKETID";
    title->Font.Size = 12;
    title->Font.Bold = true;
    title->TextAlignment = TppAlignment::Center;
    auto* copy = head->Add<TppDBText>("ppDBText8", 6.0, 0.54, 1.9, 0.2);
    copy->DataField = "TICKETTYPE";
    copy->TextAlignment = TppAlignment::Center;
    auto* id = var(head, "ppDBTicketId", 6.0, 0.74, 1.85, [this] { return TicketIdText(); });
    id->Font.Size = 12;
    id->Font.Bold = true;
    id->TextAlignment = TppAlignment::Right;
    auto* ref = var(head, "ppLReferenceTicket", 6.0, 0.95, 1.9, [this] { return "REF: " + Head(this, "REF_TICKET_ID"); });
    // Calculates the value itself before setting the visibility, because this component has a
    // print handler of its own. A ticket without a reference hides the line, so a bare "REF: "
    // does not print.
    ref->OnPrint = [this](TppComponent* c) {
        auto* v = static_cast<TppVariable*>(c);
        v->OnCalc(v, v->Value);
        c->Visible = !Head(this, "REF_TICKET_ID").isEmpty();
    };
    // The care-of line comes out empty in three cases: the warehouse logo is used for all tickets,
    // company names are switched off, or the header has no house name. The options are read at
    // print time, so a change shows on the next print.
    var(head, "ppLabelCO", 0.1, 1.28, 5.5, [this] {
        const TWarehouseOptions& o = QVN_Login().WarehouseOptionFlags;
        if (o.UseWarehouseLogoForAllTickets || o.NoCompanyOnTickets || Head(this, "HOUSENAME").isEmpty()) return QString();
        return "C/O : " + Head(this, "HOUSENAME").simplified();
    });
    // Adjusted to (the wholesaler) and adjusted from (the referenced ticket's site).
    auto* toBox = head->Add<TppShape>("ppShapeAdjustedTo", 0.1, 1.5, 1.2, 0.2);
    toBox->BrushColor = QColor(255, 255, 160);
    label(head, "ppLAdjustedTo", 0.12, 1.5, 1.2, "ADJUSTED TO:");
    var(head, "ppWholeName", 0.1, 1.7, 2.6, [] { return Wholesaler("MUD_NAME"); });
    var(head, "ppWholeAddress", 0.1, 1.88, 2.6, [] { return Wholesaler("ADDRESS"); });
    var(head, "ppWholeCity", 0.1, 2.06, 2.6,
        [] { return (Wholesaler("CITY") + "  " + Wholesaler("PROVINCE")).trimmed(); });
    var(head, "ppWholePostal", 0.1, 2.24, 2.6, [] { return Wholesaler("POSTALCODE"); });
    // One test for the box, its caption and the four site rows, so that they appear or vanish
    // together. Both fields are needed: a reference ticket without a ship-to site prints no part
    // of the block.
    auto siteShown = [this] { return !Head(this, "REF_TICKET_ID").isEmpty() && !Head(this, "LSDSHIPTO").isEmpty(); };
    auto* fromBox = head->Add<TppShape>("ppShapeAdjustFrom", 2.9, 1.5, 1.2, 0.2);
    fromBox->BrushColor = QColor(255, 255, 160);
    fromBox->OnPrint = [siteShown](TppComponent* c) { c->Visible = siteShown(); };
    auto* fromLabel = label(head, "ppLAdjustFrom", 2.92, 1.5, 1.2, "ADJUST FROM:");
    fromLabel->OnPrint = [siteShown](TppComponent* c) { c->Visible = siteShown(); };
    double y = 1.7;
    // The rows land at 1.7, 1.88, 2.06 and 2.24, level with the wholesaler's four rows on the
    // left. An empty field leaves its row blank; the rows below do not move up. Capturing the bare
    // pointer is sound because string literals live as long as the program.
    for (const char* field : {"CUST_NAME", "LSDSHIPTO", "WELLNAME", "RIG"}) {
        var(head, QStringLiteral("ppShowSite") + QLatin1String(field), 2.9, y, 2.9,
            [this, field, siteShown] { return siteShown() ? Head(this, field) : QString(); });
        y += 0.18;
    }
    auto* bol = var(head, "ppBOL", 6.0, 1.5, 1.9, [this] { return "BOL :  " + Head(this, "BOL"); });
    bol->OnPrint = [this](TppComponent* c) {
        auto* v = static_cast<TppVariable*>(c);
        v->OnCalc(v, v->Value);
        c->Visible = !Head(this, "BOL").isEmpty();
    };
    var(head, "ppAFE", 6.0, 1.7, 1.9, [this] { return "AFE :  " + Head(this, "AFENUMBER"); });
    var(head, "ppWO", 6.0, 1.88, 1.9, [this] { return "W/O :  " + Head(this, "WORKORDERNUMBER"); });
    auto* voided = label(head, "ppVOID", 1.0, 1.2, 6.0, "VOID      VOID");
    voided->Font.Size = 72;
    voided->Font.Bold = true;
    // The height is set by hand for the 72 point text: from 1.2 it reaches down to 2.3, exactly
    // where the date of voiding begins. Move one and the other has to follow.
    voided->Height = 1.1;
    voided->OnPrint = [this](TppComponent* c) { c->Visible = Head(this, "VOID") == QLatin1String("T"); };
    // FindField gives null for a field the header does not have, so a missing or null date ends as
    // an empty text. The English locale keeps the month names the same on every computer.
    auto* voidedAt = var(head, "ppDBDateTimeVoided", 3.0, 2.3, 2.2, [this] {
        const TField* f = ThinTicketHeader.FindField(QStringLiteral("DATETIMEVOIDED"));
        const QDateTime at = f && !f->IsNull() ? f->AsDateTime() : QDateTime();
        return at.isValid() ? QLocale(QLocale::English).toString(at, "MMM dd, yyyy HH:mm").toUpper() : QString();
    });
    voidedAt->Font.Size = 12;
    voidedAt->Font.Bold = true;
    // The value is calculated first because the visibility depends on it: the date shows on a void
    // ticket that really has a date of voiding, and stays hidden otherwise.
    voidedAt->OnPrint = [this](TppComponent* c) {
        auto* v = static_cast<TppVariable*>(c);
        v->OnCalc(v, v->Value);
        c->Visible = Head(this, "VOID") == QLatin1String("T") && !v->Value.toString().isEmpty();
    };
    // The title bar and the adjustment's own line.
    auto* bar = head->Add<TppShape>("ppShapeTitleBar", 0.1, 2.52, 7.8, 0.2);
    bar->BrushColor = QColor(255, 255, 160);
    // The title row and the value row below share these positions. The loop runs to a fixed 5, so
    // a new column needs an entry in both arrays and a new loop end.
    const double cols[] = {0.15, 1.6, 3.0, 4.6, 6.2};
    const char* titles[] = {"DATE ADJUSTED", "WELL NO", "PURCHASE ORDER", "ADJUSTED BY", "WAREHOUSE"};
    for (int i = 0; i < 5; ++i) label(head, QStringLiteral("ppLTitle%1").arg(i), cols[i], 2.52, 1.4, QLatin1String(titles[i]));
    var(head, "ppIssueDate", cols[0], 2.74, 1.4, [this] {
        const TField* f = ThinTicketHeader.FindField(QStringLiteral("ISSUEDATE"));
        return f && !f->IsNull() ? QLocale(QLocale::English).toString(f->AsDateTime().date(), "MMM dd, yyyy").toUpper()
                                 : QString();
    });
    var(head, "ppWellNo", cols[1], 2.74, 1.4, [this] { return Head(this, "WELLNO"); });
    auto* po = var(head, "ppPurchaseOrder", cols[2], 2.74, 1.5, [this] { return Head(this, "PURCHASEORDER"); });
    po->TextAlignment = TppAlignment::Right;
    var(head, "ppOrderBy", cols[3], 2.74, 1.5, [this] { return Head(this, "ORDERBY"); });
    var(head, "ppHouseLocation", cols[4], 2.74, 1.7, [this] { return Head(this, "HOUSELOCATION"); });
    // Called once the band's variables have all been added; the line footer and the report footer
    // do the same as their last step. Add new variables above the call.
    CalcOnPrint(head);

    // Lines: one row per product, unit weight and tank, with the group's sums.
    auto lines = [this](TppSubReport* sub, TppDBPipeline* pipe, bool dangerous) {
        TppChildReport* c = sub->Report();
        c->DataPipeline = pipe;
        // These three options are taken while the line reports are laid out, not at each print:
        // units, the pallet column and the danger colour then stay as they were for the life of
        // this layout.
        const bool imperial = QVN_Login().WarehouseOptionFlags.Imperial;
        const bool pallets = QVN_Login().WarehouseOptionFlags.PrintQtyPallet;
        const bool red = QVN_Login().WarehouseOptionFlags.DangerousInRed;
        // Ordered from the outermost group to the innermost. The first flag is true for the first
        // group alone, whose header carries the captions, and the second for UNITWEIGHT alone,
        // whose footer is the printed row. Two lines of one product and tank at unit weight 25
        // with debits of 10 and 5 give one row from a sum of 15; a line at unit weight 20 gets a
        // row of its own.
        std::vector<TppGroup*> groups;
        for (const char* f : {"DANGEROUSGOODS", "PROD_CODE", "PROD_NAME", "TANK_UNIQUENUM", "UNITWEIGHT"})
            groups.push_back(c->AddGroup(QStringLiteral("ppGroup") + QLatin1String(f), QLatin1String(f),
                                         groups.empty(), QLatin1String(f) == QLatin1String("UNITWEIGHT")));
        TppBand* title = groups.front()->HeaderBand;
        title->Height = 0.4;
        auto* shade = title->Add<TppShape>(dangerous ? "ppShapeDanger" : "ppShapeNoDanger", 0.1, 0.0, 7.8, 0.38);
        shade->BrushColor = QColor(255, 255, 160);
        // Collects the caption labels so that the shade's print handler can recolour them together
        // with the bar.
        std::vector<TppLabel*> caps;
        auto cap = [&caps, title](const char* name, double l, double w, const QString& text) {
            auto* lb = title->Add<TppLabel>(QLatin1String(name), l, 0.02, w, 0.36);
            lb->Caption = text;
            lb->WordWrap = true;
            lb->Font.Size = 8;
            lb->Font.Bold = true;
            caps.push_back(lb);
            return lb;
        };
        cap("ppLQty", 0.15, 0.9, "ADJUSTED QTY");
        cap("ppLDesc", 1.1, 2.3, dangerous ? "DANGEROUS GOODS" : "DESCRIPTION");
        cap("ppLCode", 3.45, 0.8, "PRODUCT CODE");
        cap("ppLUnit", 4.3, 0.8, imperial ? "UNIT WEIGHT (LB)" : "UNIT WEIGHT (KG)");
        cap("ppLWeight", 5.15, 0.85, imperial ? "TOTAL WEIGHT (LB)" : "TOTAL WEIGHT (KG)");
        if (pallets) cap("ppLQtyPal", 6.05, 0.45, "QTY PAL");
        if (dangerous)
            AddDangerousCaptions(title, 6.55, 0.02, 0.36, [&caps](TppLabel* lb) {
                lb->Font.Size = 8;
                lb->Font.Bold = true;
                caps.push_back(lb);
            });
        // The handler keeps a copy of the caption list, so it must be set after the last caption
        // is added; a label added later would stay black on the red bar.
        if (dangerous)
            shade->OnPrint = [red, caps](TppComponent* s) {
                auto* sh = static_cast<TppShape*>(s);
                sh->BrushColor = red ? QColor(0xDD, 0, 0) : QColor(255, 255, 160);
                sh->PenColor = red ? QColor(0xDD, 0, 0) : QColor(Qt::black);
                for (TppLabel* l : caps) l->Font.Color = red ? QColor(Qt::white) : QColor(Qt::black);
            };
        // Detail rows only feed the sums.
        TppBand* detail = c->DetailBand();
        detail->Height = 0;
        detail->Visible = false;
        TppGroup* unit = groups.back();
        // A sum starts again with each unit weight group. It is made tiny and invisible because it
        // mainly feeds the quantity text; the weight sum is turned visible and placed afterwards.
        auto sum = [unit, pipe](TppBand* band, const char* name, const char* field) {
            auto* calc = band->Add<TppDBCalc>(QLatin1String(name), 0, 0, 0.1, 0.1);
            calc->DataPipeline = pipe;
            calc->DataField = QLatin1String(field);
            calc->ResetGroup = unit;
            calc->Visible = false;
            return calc;
        };
        TppBand* foot = unit->FooterBand;
        foot->Dynamic = true;
        foot->Height = 0.25;
        TppDBCalc* debit = sum(foot, dangerous ? "ppDangerDebit" : "ppNoDangerDebit", "DEBITQUANTITY");
        TppDBCalc* credit = sum(foot, dangerous ? "ppDangerCredit" : "ppNoDangerCredit", "CREDITQUANTITY");
        TppDBCalc* weight = sum(foot, dangerous ? "ppDangerWeight" : "ppNoDangerWeight", "WEIGHT");
        weight->Visible = true;
        weight->SetBounds(5.15, 0.02, 0.85, 0.2);
        weight->DisplayFormat = "#,0.00";
        weight->TextAlignment = TppAlignment::Right;
        auto* qty = foot->Add<TppVariable>(dangerous ? "ppQty" : "ppLabel4", 0.15, 0.02, 0.85, 0.2);
        qty->TextAlignment = TppAlignment::Right;
        qty->Font.Bold = true;
        // Works from the two group sums rather than from a row, so debits and credits of the same
        // product meet in one signed quantity.
        qty->OnCalc = [debit, credit](TppComponent*, QVariant& v) {
            v = SignedQuantityText(debit->Value().toDouble(), credit->Value().toDouble());
        };
        AddProductMemo(foot, dangerous ? "ppDBDangerProd_Name" : "ppDBNoDangerProd_Name", pipe, dangerous, 1.1, 0.02, 2.3);
        AddLineText(foot, "ppProdCode", pipe, "PROD_CODE", 3.45, 0.02, 0.8);
        auto* unitWeight = AddLineText(foot, "ppUnitWeight", pipe, "UNITWEIGHT", 4.3, 0.02, 0.8, "#0.00");
        unitWeight->TextAlignment = TppAlignment::Right;
        // Unlike quantity and weight this is a plain field, so the pallets of several lines in one
        // group are not added up.
        if (pallets) {
            auto* pal = foot->Add<TppDBText>("ppQtyPallet", 6.05, 0.02, 0.45, 0.2);
            pal->DataPipeline = pipe;
            pal->DataField = "QTYPALLET";
        }
        if (dangerous) AddDangerousColumns(foot, pipe, 6.55, 0.02);
        AddTankRow(foot, pipe, dangerous, 1.1, 0.22, 3.0);
        CalcOnPrint(foot);
    };

    // The same lambda lays out the dangerous and the other lines; its flag switches names,
    // captions and the extra danger columns.
    AddCommentMemos(AddLineSubreports(r, 1.0, lines), 9);

    TppBand* foot = r.FooterBand();
    foot->Height = Mm(24.3);
    auto* sign = foot->Add<TppShape>("ppShapeSignature", 4.3, 0.02, 3.6, 0.25);
    sign->BrushColor = QColor(255, 255, 160);
    label(foot, "ppLAdjustedBy", 4.35, 0.05, 3.5, "ADJUSTED BY");
    var(foot, "ppCounty", 0.1, 0.05, 3.5, [this] { return "COUNTY :  " + Head(this, "COUNTY_NAME"); });
    // At a manufacture plant the release row and the "Prepaid" box come first.
    AddFooterCheckRow(r, foot, [this] { return " Release No : " + Head(this, "MANUFACTURE_RELEASENO"); },
                      [this] { return Head(this, "MANUFACTURE_PREPAID") == QLatin1String("T"); });
    var(foot, "ppTicketKey", 0.1, 0.35, 1.0, [this] { return Head(this, "TICKET_UNIQUENUM"); });
    // Before the first print the header may hold no last user yet, so the person logged in is
    // named. A printed ticket without a stored name gets no substitute, since whoever reprints it
    // need not have created it.
    var(foot, "ppLabel32", 1.1, 0.35, 2.3, [this] {
        QString who = Head(this, "LASTUSER_NAME");
        if (who.isEmpty() && Head(this, "PRINTED") != QLatin1String("T")) who = QVN_Login().UserName;
        return "Created by " + who;
    });
    // The session's time comes first: PostTicketOnPrint puts it there after posting. The header's
    // time is the fallback, and Active is tested before the field is touched.
    var(foot, "ppLB2Completed", 3.4, 0.35, 3.0, [this] {
        QDateTime at = QVN_Login().CompletedDateTime;
        if (!at.isValid() && ThinTicketHeader.Active() && !ThinTicketHeader.FieldByName("DATETIMECOMPLETED")->IsNull())
            at = ThinTicketHeader.FieldByName("DATETIMECOMPLETED")->AsDateTime();
        return at.isValid() ? "Completed MST " + QLocale(QLocale::English).toString(at, "MMM dd, yyyy hh:mm AP") : QString();
    });
    var(foot, "ppPrintedDate", 6.4, 0.35, 1.5, [] {
        return "Printed " + QLocale(QLocale::English).toString(QDate::currentDate(), "MMM dd, yyyy");
    });
    auto* generated = var(foot, "ppGeneratedBy", 0.1, 0.55, 7.8,
                          [] { return QVN_LoginForm ? QVN_LoginForm->ProducedByText() : QString(); });
    generated->Font.Size = 7;
    generated->TextAlignment = TppAlignment::Center;
    CalcOnPrint(foot);
}
