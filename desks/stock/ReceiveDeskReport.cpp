// The receive ticket: the material received and the material in transit ticket, one page
// group per copy, the dangerous and the other lines, and the text rules of its heading,
// lines and footer.

#include "desks/stock/ReceiveDesk.h"
#include "desks/stock/StockTicketReport.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/QVNLogin.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/TicketFooter.h"
#include "app/Utils.h"
#include "platform/data/Field.h"

#include <QDateTime>
#include <QLocale>

using namespace qvn::report;

using namespace StockReport;

namespace {

// Shorthand for the text of a header field. The handlers below call it while printing, so they
// show the header as the posting routine last reopened it.
QString Head(const TFReceiveDesk* d, const char* field) { return HeadText(d->ThinTicketHeader, field); }

}  // namespace

// An in-transit print takes its number from PrintTicketId: "ML000042" becomes "M/L  000042", the
// middle six characters after the prefix. A received one is built from the stored TICKET_ID, which
// is why the posting routine has to reopen the header before the pages are made.
QString TFReceiveDesk::TicketIdText() const
{
    if (PrintingInTransit) return "M/L  " + PrintTicketId.mid(2, 6);
    return "M/R  " + FormatTicketIdLabel(Head(this, "TICKET_ID"));
}

QString TFReceiveDesk::WholeAddressLine(int line) const
{
    static const char* sup[] = {"SUP_ADDRESS", "SUP_CITY", "SUP_POSTAL"};
    static const char* org[] = {"ORG_HOUSE_NAME", "ORG_HOUSE_ADDRESS", "ORG_HOUSE_CITY"};
    static const char* dest[] = {"DEST_HOUSE_NAME", "DEST_HOUSE_ADDRESS", "DEST_HOUSE_CITY"};
    if (Head(this, "SALES_TYPE") != QLatin1String("W")) return Head(this, sup[line]);
    const bool elsewhere = Head(this, "DEST_HOUSE_NAME") != Head(this, "ORG_HOUSE_NAME");
    return Head(this, elsewhere ? org[line] : dest[line]);
}

// Type "V" with id 12 gives "VAN 12" and "H" gives "HI-BOY 12". Any other type, an empty one
// included, prints the bare id.
QString TFReceiveDesk::VanText(const QString& vanType, const QString& vanId)
{
    if (vanType == QLatin1String("V")) return "VAN " + vanId;
    if (vanType == QLatin1String("H")) return "HI-BOY " + vanId;
    return vanId;
}

// One layout serves both kinds of ticket. The positions are fixed here, while the texts are
// functions that run during printing and read the header, the session and PrintingInTransit at
// that moment. Nothing here should therefore store a header value in a local variable.
void TFReceiveDesk::LayReportsOut()
{
    TppReport& r = ppDTReport;
    TppGroup* copies = AddCopiesGroup(r, false);
    TppBand* head = copies->HeaderBand;
    head->Height = 3.2;
    head->Dynamic = true;

    const auto var = AddText;
    const auto label = AddCaption;
    // Calling house with two field names returns a function and not a text, so it can be handed to
    // var as it is. Where several parts are joined, as for the city line, each one needs a second
    // pair of brackets to get its text.
    const auto house = HouseOrWholesaler;
    AddTicketLogo(head, 0.3, 0.05, 1.5, 0.95);
    var(head, "ppDBTextMudName", 1.9, 0.1, 2.3, house("HOUSE_NAME", "MUD_NAME"));
    var(head, "ppDBTextAddress", 1.9, 0.3, 2.3, house("ADDRESS", "ADDRESS"));
    var(head, "ppDBTextCity", 1.9, 0.5, 2.3, [house] {
        return (house("CITY", "CITY")() + ", " + house("PROVINCE", "PROVINCE")() + "  " + house("POSTALCODE", "POSTALCODE")())
            .trimmed();
    });
    // The number prints only when the header asks for it. Otherwise the text is empty, caption
    // included, and the place on the page stays free.
    var(head, "ppDBText20", 1.9, 0.7, 2.3, [this] {
        return Head(this, "USETELFOREMERG") == QLatin1String("T") ? "24 Hour Number : " + Wholesaler("TEL") : QString();
    });
    var(head, "ppDBText21", 1.9, 0.9, 2.3, [this] {
        return Head(this, "USEFAXFORTICKET") == QLatin1String("T") ? "Fax: " + Wholesaler("FAX") : QString();
    });
    auto* title = head->Add<TppDBText>("ppDBTextTitle", 4.3, 0.1, 3.5, 0.3);
    title->DataField = "TICKETID";
    var(head, "ppDBTicketId", 4.3, 0.4, 3.5, [this] { return TicketIdText(); });
    auto* copy = head->Add<TppDBText>("ppDBText8", 4.3, 0.65, 3.5, 0.2);
    copy->DataField = "TICKETTYPE";
    // The copy type belongs to the received ticket; for an in-transit print the text is emptied at
    // print time, as the layout is shared.
    copy->OnGetText = [this](TppComponent*, QString& t) {
        if (PrintingInTransit) t.clear();
    };
    auto* page = head->Add<TppSystemVariable>("ppPageNo", 6.8, 0.9, 1, 0.2);
    page->VarType = TppVarType::PageNoDesc;
    // With no valid issue date the caption still prints, with nothing after it.
    var(head, "ppDateReceived", 4.3, 0.9, 2.5, [this] {
        const QDate d = ThinTicketHeader.Active() ? ThinTicketHeader.FieldByName("ISSUEDATE")->AsDateTime().date() : QDate();
        return "DATE RECEIVED  " + (d.isValid() ? d.toString("MMM dd, yyyy").toUpper() : QString());
    });
    var(head, "ppOrderedBy", 4.3, 1.1, 3.5, [this] { return "ORDERED BY  " + Head(this, "ORDERBY"); });
    var(head, "ppWarehouse", 4.3, 1.3, 3.5, [this] { return "WAREHOUSE  " + Head(this, "HOUSELOCATION"); });
    // Left empty when the warehouse logo is used for all tickets, when company names are switched
    // off or when the header has no house name. The name has its runs of blanks reduced to one.
    var(head, "ppLabelCO", 4.3, 1.5, 3.5, [this] {
        const TWarehouseOptions& o = QVN_Login().WarehouseOptionFlags;
        if (o.UseWarehouseLogoForAllTickets || o.NoCompanyOnTickets || Head(this, "HOUSENAME").isEmpty()) return QString();
        return "C/O : " + Head(this, "HOUSENAME").simplified();
    });
    label(head, "ppLReceivedFrom", 0.3, 1.2, 1.5, "RECEIVED FROM:");
    var(head, "ppSupName", 0.3, 1.4, 3.6, [this] { return Head(this, "SUP_NAME"); });
    // Uses the same "W" test as WholeAddressLine, so the caption stands exactly where a warehouse
    // address follows instead of the supplier's.
    var(head, "ppLCo", 0.3, 1.6, 0.5, [this] { return Head(this, "SALES_TYPE") == QLatin1String("W") ? "C/O:" : QString(); });
    var(head, "ppDBWhole_Address", 0.8, 1.6, 3.1, [this] { return WholeAddressLine(0); });
    var(head, "ppDBWhole_City", 0.8, 1.8, 3.1, [this] { return WholeAddressLine(1); });
    var(head, "ppDBWhole_Postal", 0.8, 2.0, 3.1, [this] { return WholeAddressLine(2); });
    auto* ref = var(head, "ppLReferenceTicket", 0.3, 2.25, 3.5, [this] { return "REF: " + Head(this, "REF_TICKET_ID"); });
    // A handler of its own has to work out the value itself before the line prints. Visibility is
    // tested on the field and not on the value, because the value always begins with "REF: " and
    // is never empty.
    ref->OnPrint = [this](TppComponent* c) {
        auto* v = static_cast<TppVariable*>(c);
        v->OnCalc(v, v->Value);
        c->Visible = !Head(this, "REF_TICKET_ID").isEmpty();
    };
    var(head, "ppPurchaseOrder", 0.3, 2.45, 3.6, [this] { return "PURCHASE ORDER  " + Head(this, "PURCHASEORDER"); });
    var(head, "ppOrderNo", 0.3, 2.65, 3.6, [this] { return "ORDER NO  " + Head(this, "PLACARDS"); });
    var(head, "ppCarrier", 4.3, 1.8, 3.5, [this] { return "CARRIER:  " + Head(this, "CARRIER_NAME"); });
    var(head, "ppCarrierAddress", 4.3, 2.0, 3.5, [this] { return Head(this, "CARRIER_ADDRESS"); });
    var(head, "ppCarrierCity", 4.3, 2.2, 3.5, [this] { return Head(this, "CARRIER_CITY"); });
    auto* bol = var(head, "ppBOL", 4.3, 2.45, 3.5, [this] { return "BOL :  " + Head(this, "BOL"); });
    // Same pattern as the reference line: calculate first, then hide the line, caption and all,
    // when the field is empty.
    bol->OnPrint = [this](TppComponent* c) {
        auto* v = static_cast<TppVariable*>(c);
        v->OnCalc(v, v->Value);
        c->Visible = !Head(this, "BOL").isEmpty();
    };
    auto* voided = label(head, "ppVOID", 4.3, 2.7, 2.5, "VOID      VOID");
    voided->OnPrint = [this](TppComponent* c) { c->Visible = Head(this, "VOID") == QLatin1String("T"); };
    // The field itself may be absent from the header set, so the pointer is tested before it is
    // read. A missing or invalid time gives an empty text.
    auto* voidedAt = var(head, "ppDBDateTimeVoided", 6.3, 2.7, 1.5, [this] {
        const QDateTime at = ThinTicketHeader.FieldByName("DATETIMEVOIDED") ? ThinTicketHeader.FieldByName("DATETIMEVOIDED")->AsDateTime()
                                                                             : QDateTime();
        return at.isValid() ? at.toString("MMM dd, yyyy HH:mm").toUpper() : QString();
    });
    // The value has to be calculated before the test below it, which reads it. The time shows only
    // on a voided receipt that has one, next to the VOID caption that depends on the same field.
    voidedAt->OnPrint = [this](TppComponent* c) {
        auto* v = static_cast<TppVariable*>(c);
        v->OnCalc(v, v->Value);
        c->Visible = Head(this, "VOID") == QLatin1String("T") && !v->Value.toString().isEmpty();
    };
    CalcOnPrint(head);

    // Lays out one child report, with the flag telling the dangerous goods from the other lines.
    // Captions and columns are placed separately and match only by their left and width values, so
    // moving one means moving its partner too: the weight column stands at 5.15 with width 0.85 in
    // both.
    auto lines = [this](TppSubReport* sub, TppDBPipeline* pipe, bool dangerous) {
        TppChildReport* c = sub->Report();
        c->DataPipeline = pipe;
        TppBand* title = c->TitleBand();
        title->Height = 0.4;
        AddLinesTitleShape(title, dangerous, 0.05, 0, 7.9, 0.4);
        // These two options are read while the report is laid out, so the captions and the pallet
        // column stay as they were then. The total weight in the footer reads its unit at each
        // print.
        const bool imperial = QVN_Login().WarehouseOptionFlags.Imperial;
        const bool pallets = QVN_Login().WarehouseOptionFlags.PrintQtyPallet;
        auto cap = [title](const char* name, double l, double w, const QString& text) {
            auto* lb = title->Add<TppLabel>(QLatin1String(name), l, 0.02, w, 0.36);
            lb->Caption = text;
            lb->WordWrap = true;
            lb->Font.Size = 7;
            return lb;
        };
        cap("ppLQty", 0.1, 0.9, "QUANTITY RECEIVED");
        cap("ppLDesc", 1.05, 2.4, dangerous ? "DANGEROUS GOODS" : "DESCRIPTION");
        cap("ppLCode", 3.5, 0.8, "PRODUCT CODE");
        cap("ppLUnit", 4.35, 0.75, imperial ? "UNIT WEIGHT (LB)" : "UNIT WEIGHT (KG)");
        cap("ppLWeight", 5.15, 0.85, imperial ? "TOTAL WEIGHT (LB)" : "TOTAL WEIGHT (KG)");
        if (pallets) cap("ppLQtyPal", 6.05, 0.4, "QTY PAL");
        if (dangerous) AddDangerousCaptions(title, 6.45, 0.02, 0.36, [](TppLabel* l) { l->Font.Size = 7; });
        TppBand* band = c->DetailBand();
        band->Dynamic = true;
        band->Height = 0.25;
        auto* qty = band->Add<TppDBText>("ppQuantity", 0.1, 0.02, 0.9, 0.2);
        qty->DataPipeline = pipe;
        qty->DataField = "DEBITQUANTITY";
        qty->OnGetText = [](TppComponent*, QString& t) { t = TrimTicketDecimals(t); };
        AddProductMemo(band, dangerous ? "ppDBMemoDangerProd_Name" : "ppDBMemoNoDangerProd_Name", pipe, dangerous, 1.05, 0.02, 2.4);
        AddLineText(band, "ppProdCode", pipe, "PROD_CODE", 3.5, 0.02, 0.8);
        AddLineText(band, "ppUnitWeight", pipe, "UNITWEIGHT", 4.35, 0.02, 0.75, "#0.00");
        auto* weight = band->Add<TppDBText>("ppWeight", 5.15, 0.02, 0.85, 0.2);
        weight->DataPipeline = pipe;
        weight->DataField = "WEIGHT";
        weight->DisplayFormat = "#,0.00";
        // Goes with the "QTY PAL" caption above under the same condition, so caption and column
        // appear together or not at all.
        if (pallets) {
            auto* pal = band->Add<TppDBText>("ppQtyPallet", 6.05, 0.02, 0.4, 0.2);
            pal->DataPipeline = pipe;
            pal->DataField = "QTYPALLET";
        }
        if (dangerous) AddDangerousColumns(band, pipe, 6.45, 0.02);
        AddTankRow(band, pipe, dangerous, 1.05, 0.22, 2.4);
        // Only the dangerous goods get a sum of their own; it adds WEIGHT over the lines of this
        // pipe. The weight of all the lines stands in the footer.
        if (dangerous) {
            TppBand* sum = c->SummaryBand();
            sum->Height = 0.3;
            auto* l = sum->Add<TppLabel>("ppLDGWeight", 3.1, 0.02, 2.0, 0.2);
            l->Caption = imperial ? "TOTAL D/G WEIGHT (LB)" : "TOTAL D/G WEIGHT (KG)";
            auto* dg = sum->Add<TppDBCalc>("ppDGWeight", 5.15, 0.02, 0.85, 0.2);
            dg->DataPipeline = pipe;
            dg->DataField = "WEIGHT";
            dg->DisplayFormat = "#,0.00";
        }
    };

    // The layout function is handed over as a callback to be used for the subreports, and the
    // comment memos are attached to what comes back.
    AddCommentMemos(AddLineSubreports(r, 1.0, lines));

    TppBand* foot = r.FooterBand();
    foot->Height = 1.3;
    // The release row and the "Prepaid" box sit above everything else at a manufacture
    // plant; LayoutFooterCheckRow moves the rest down for them.
    AddFooterCheckRow(r, foot,
        [this] {
            return (QVN_Login().WarehouseOptionFlags.UsePrBatchNo ? QStringLiteral(" Load Confirmation No :")
                                                                   : QStringLiteral(" Release No :")) +
                   " " + Head(this, "MANUFACTURE_RELEASENO");
        },
        [this] { return Head(this, "MANUFACTURE_PREPAID") == QLatin1String("T"); });
    // Prints 0.00 when the weight set is not open. The English locale fixes the separators
    // whatever the machine is set to: 1234.5 prints as "1,234.50".
    var(foot, "ppTotalWeight", 4.3, 0.05, 3.5, [this] {
        return (QVN_Login().WarehouseOptionFlags.Imperial ? "TOTAL WEIGHT (LB)  " : "TOTAL WEIGHT (KG)  ") +
               QLocale(QLocale::English).toString(ThinTicketItemsWT.Active() ? ThinTicketItemsWT.FieldByName("TOTALWEIGHT")->AsFloat() : 0.0,
                                                  'f', 2);
    });
    label(foot, "ppLReceivedBy", 0.3, 0.05, 3.5, "RECEIVED BY ______________________");
    // Two options act here: UseUSACounties decides together with the name whether the line shows,
    // and WarehouseInUSA decides whether the name is put into the text.
    auto* county = var(foot, "ppCounty", 0.3, 0.3, 3.5, [this] {
        return "COUNTY :  " + (QVN_Login().WarehouseInUSA ? Head(this, "COUNTY_NAME") : QString());
    });
    county->OnPrint = [this](TppComponent* c) {
        auto* v = static_cast<TppVariable*>(c);
        v->OnCalc(v, v->Value);
        c->Visible = QVN_Login().UseUSACounties && !Head(this, "COUNTY_NAME").isEmpty();
    };
    // The truck region prints only with something in it; the bottom lines move up to its
    // place otherwise.
    auto truckShown = [this] {
        return !Head(this, "TRUCK_TICKET_ID").isEmpty() || !Head(this, "TRUCK_ID").isEmpty() ||
               !Head(this, "DRIVER_NAME").isEmpty() || !Head(this, "VAN_ID").isEmpty();
    };
    auto* truck = var(foot, "ppRegionTruckInfo", 0.3, 0.55, 7.5, [this] {
        return "TRUCK  TICKET : " + Head(this, "TRUCK_TICKET_ID") + "    TRUCK : " + Head(this, "TRUCK_ID") +
               "    DRIVER : " + Head(this, "DRIVER_NAME") + "    " + VanText(Head(this, "VAN_TYPE"), Head(this, "VAN_ID"));
    });
    // Collects the lines that the truck line's handler moves at print time. A line added to the
    // footer below the truck row has to go in here too, or it stays put while the others move up.
    std::vector<TppComponent*> bottom;
    bottom.push_back(var(foot, "ppTicketKey", 0.3, 0.8, 1.2, [this] { return Head(this, "TICKET_UNIQUENUM"); }));
    // The logged-in user stands in for a missing last user only until the receipt is printed.
    // After that the name stays blank, so a reprint does not name whoever happens to print it as
    // the creator.
    bottom.push_back(var(foot, "ppLabel32", 1.5, 0.8, 2.5, [this] {
        QString who = Head(this, "LASTUSER_NAME");
        if (who.isEmpty() && Head(this, "PRINTED") != QLatin1String("T")) who = QVN_Login().UserFullName;
        return "Created by " + who;
    }));
    // The session time comes first, since PostTicketOnPrint sets it from the row it has just
    // posted. The header's own time is used when the session has none, and with neither the line
    // is empty.
    auto* completed = var(foot, "ppLB2Completed", 3.6, 0.8, 2.9, [this] {
        QDateTime at = QVN_Login().CompletedDateTime;
        if (!at.isValid() && ThinTicketHeader.Active() && !ThinTicketHeader.FieldByName("DATETIMECOMPLETED")->IsNull())
            at = ThinTicketHeader.FieldByName("DATETIMECOMPLETED")->AsDateTime();
        return at.isValid() ? "Completed MST " + QLocale(QLocale::English).toString(at, "MMM dd, yyyy hh:mm AP") : QString();
    });
    bottom.push_back(completed);
    bottom.push_back(var(foot, "ppPrintedDate", 6.6, 0.8, 1.4, [] {
        return "Printed " + QLocale(QLocale::English).toString(QDate::currentDate(), "MMM dd, yyyy");
    }));
    bottom.push_back(var(foot, "ppGeneratedBy", 0.3, 1.0, 7.5, [] { return QVN_LoginForm ? QVN_LoginForm->ProducedByText() : QString(); }));
    // The bottom lines follow the truck row wherever the check row has put it.
    truck->OnPrint = [truck, truckShown, bottom](TppComponent* c) {
        truck->OnCalc(truck, truck->Value);
        c->Visible = truckShown();
        const double top = c->Top + (c->Visible ? 0.25 : 0);
        for (TppComponent* b : bottom) b->Top = top + (b->Name == QLatin1String("ppGeneratedBy") ? 0.2 : 0);
    };
    CalcOnPrint(foot);
}
