// The credit desk's two reports: the credit ticket, printed once per copy, and the
// credit list of a credit order, with the text rules of their heading, lines and footer.

#include "desks/delivery/CreditDesk.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormRegistry.h"
#include "app/QVNLogin.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/TicketFooter.h"
#include "app/Utils.h"
#include "desks/common/TicketHeading.h"
#include "platform/data/Field.h"
#include "statements/StatementRegistry.h"

#include <QDateTime>
#include <cmath>

using namespace qvn::report;

namespace {

// The cast lets const methods such as CreditToText use FieldText on the header dataset; the field
// is only read. Trimming matters to the callers, which compare with "W", "C" or "T" and test for
// empty text, so a value padded with blanks still matches.
QString Header(const TFCreditDesk* d, const char* field)
{
    return FieldText(const_cast<TFCreditDesk*>(d)->ThinTicketHeader, QLatin1String(field)).trimmed();
}

QString PipeText(TppDataPipeline* p, const char* field)
{
    return p ? p->GetFieldValue(QLatin1String(field)).toString().trimmed() : QString();
}

// Equal once blanks, dots, underscores and dashes are left out.
bool SameIgnoringMarks(const QString& a, const QString& b)
{
    // Case is ignored as well: "12-34 W5" equals "1234w5". Two texts with nothing left after the
    // removal also count as equal, so an empty text matches another empty one.
    return RemoveChars(" ._-", a).compare(RemoveChars(" ._-", b), Qt::CaseInsensitive) == 0;
}

// With both parts empty the joined text is ", ", which trims to "," and is turned into an empty
// line. With one part missing the comma stays: a city alone gives "RED DEER, ".
QString CityProvince(const QString& city, const QString& province)
{
    const QString t = city + ", " + province;
    return t.trimmed() == "," ? QString() : t;
}

// The label is added only when the warehouse option is on and there is something to label, so an
// empty field leaves a blank line and not a lone "Rig: ".
QString Prefixed(const char* prefix, const QString& text)
{
    return QVN_Login().WarehouseOptionFlags.PrintLsdPrefix && !text.trimmed().isEmpty() ? prefix + text : text;
}

}  // namespace

// Gives one of the four lines under CREDIT TO. Sales type "W" prints customer name, LSD, well name
// and rig; every other type prints the customer's name and postal address. Any line number other
// than 0, 1 or 2 gets the last line, so callers keep to 0 to 3.
QString TFCreditDesk::CreditToText(int line) const
{
    const QString sales = Header(this, "SALES_TYPE");
    const QString well = Header(this, "WELLNAME");
    switch (line) {
    case 0:
        return Header(this, "CUST_NAME");
    case 1: {
        const QString t = sales == "W" ? Header(this, "LSDSOLDTO") : Header(this, "CUST_ADDRESS");
        // For a well sale the next line prints the well name, so an LSD that differs from it only
        // in marks or case is left blank here to avoid printing the same place twice.
        return sales == "W" && SameIgnoringMarks(t, well) ? QString() : t;
    }
    case 2:
        return sales == "W" ? well : CityProvince(Header(this, "CUST_CITY"), Header(this, "CUST_PROVINCE"));
    default: {
        if (sales == "W") return Header(this, "RIG");
        const QString postal = Header(this, "CUST_POSTALCODE");
        const QString tel = Header(this, "CUST_TEL");
        // Either part may be missing: postal code alone prints as it is, telephone alone prints
        // "TEL: " and the number, and both together are parted by two blanks.
        if (tel.isEmpty()) return postal;
        return postal.isEmpty() ? "TEL: " + tel : postal + "  TEL: " + tel;
    }
    }
}

// The test here is for "C", while CreditToText tests for "W". A sales type that is neither
// therefore prints the customer's address on the left of the heading and the operator, LSD, well
// and rig lines on the right. Change the two methods with that third case in mind.
QString TFCreditDesk::ShippedFromText(int line) const
{
    const bool customer = Header(this, "SALES_TYPE") == "C";
    const QString well = Header(this, "WELLNAME");
    switch (line) {
    case 0:
        return customer ? Header(this, "SHIP_FROM_NAME") : Prefixed("Oper: ", Header(this, "SHIP_FROM_NAME"));
    case 1: {
        if (customer) return Header(this, "CUST_ADDRESS");
        const QString lsd = Header(this, "LSDSHIPTO");
        return SameIgnoringMarks(lsd, well) ? QString() : Prefixed("LSD: ", lsd);
    }
    case 2:
        return customer ? CityProvince(Header(this, "CUST_CITY"), Header(this, "CUST_PROVINCE")) : Prefixed("Well: ", well);
    default:
        return customer ? Header(this, "CUST_POSTALCODE") : Prefixed("Rig: ", Header(this, "RIG"));
    }
}

// Builds the product text as separate lines joined by a line feed, in print order: dangerous goods
// description, "Sold as", product name, lots, note. The memo handler in lineBand splits it at the
// same character, so the separator must stay the same in both places.
QString TFCreditDesk::ProductNameMemo(TppDataPipeline* lines, bool dangerous)
{
    QStringList out;
    const QString name = PipeText(lines, "PROD_NAME");
    const QString sold = PipeText(lines, "PROD_NAME_SOLD");
    const bool ct = Header(this, "TICKET_ID").startsWith("CT");
    if (dangerous && !PipeText(lines, "DANGEROUSDESC").isEmpty()) out << PipeText(lines, "DANGEROUSDESC");
    // The sold name is left out when it equals the product name, and on tickets whose number
    // starts with "CT" it is never shown.
    if (!ct && !sold.isEmpty() && sold != name) out << "Sold as: " + sold;
    out << name;
    const QString lots = PipeText(lines, "LOTS");
    // On a "CT" ticket the lots print only when the line's product is also the bought product. The
    // two numbers are compared as text, so two empty fields count as a match.
    if (!lots.isEmpty() && (!ct || PipeText(lines, "PROD_UNIQUENUM") == PipeText(lines, "PRODBUY_UNIQUENUM")))
        out << "Lots: " + lots;
    const QString note = PipeText(lines, "NOTE");
    if (!note.isEmpty()) out << "Note: " + note;
    // Ends the text with a line holding one blank, which keeps some room under dangerous goods and
    // under notes. A dangerous line with a description but no sold name, lots or note gives three
    // lines: description, name, blank.
    if (dangerous || !note.isEmpty()) out << " ";
    return out.join('\n');
}

// Does the work that depends on the order being printed, before its pages are made. The bands are
// prepared once for each report, while the footer and the declaration are worked out again at
// every start, since the next order may need different statements.
void TFCreditDesk::ppReportStartFirstPass(TppReport& report, bool creditList)
{
    TQVN_Session& s = QVN_Login();
    // A reference into FPrepDone, so setting it below marks this report as prepared for later
    // starts. Index 1 is the credit list and index 0 the credit ticket; each keeps its own mark.
    bool& prepared = FPrepDone[creditList ? 1 : 0];
    if (!prepared) PrepareDangerousGoodsBands(report, creditList ? "PL" : "PP");
    prepared = true;
    LayoutFooterCheckRow(report.FooterBand(), Header(this, "MANUFACTURE_PREPAID") == QLatin1String("T"));
    LayoutFooterStatements(report.FooterBand());
    // The line feed passed here is the character on which the memo in the dangerous goods summary
    // splits TdgDeclaration into lines.
    DecideTdgDeclaration(QStringLiteral("\n"));
}

// Sets up data only; the components are made in LayReportsOut, whose handlers read the datasets
// when they print.
void TFCreditDesk::BuildReports()
{
    SetUpPrintDatasets("Select_CT_TICKET_HEADER", "Select_W_GETTICKETPRINTITEMS", QString(), true);
}

// Lays out both reports with the same helpers, the list flag choosing between credit list and
// credit ticket. Almost all texts are worked out in print handlers, so the layout can be built
// before an order is loaded. Those handlers run after this method has returned: they hold copies
// of the local helpers and a plain pointer to the desk, so the desk must outlive the printing.
void TFCreditDesk::LayReportsOut()
{
    // Adds a text whose value is calculated afresh at each print. The calculation is copied into
    // the handler because the caller's lambda is gone by then. The component is returned so that
    // the caller can still change it, as the ppProducedBy line does with its font.
    auto text = [](TppBand* band, const QString& name, double l, double t, double w, std::function<QString()> calc) {
        auto* v = band->Add<TppVariable>(name, l, t, w, 0.2);
        v->OnPrint = [calc](TppComponent* c) { static_cast<TppVariable*>(c)->Value = calc(); };
        return v;
    };

    auto heading = [this, text](TppBand* band, bool list) {
        band->Height = 3.45;
        band->Dynamic = true;
        TicketHeading::AddLogo(band, list ? "PLLogo" : "DTLogo", 0.3, 0.1, 1.5, 0.95);
        const double phoneTop = TicketHeading::AddCompanyBlock(band, 1.9, 0.1, 2.25);
        // Gives the first or second line under the company block. Each number comes from the
        // ticket header when its flag is "T", otherwise from the wholesaler. With CANUTEC "T" the
        // fax moves up to the first line and the second stays empty; if there is no fax number
        // then both are empty.
        auto phone = [this](bool faxLine) {
            const QString tel = Header(this, "USETELFOREMERG") == "T" ? Header(this, "TEL")
                                                                       : FieldText(DM->ThinWholeSalers, "TEL").trimmed();
            const QString fax = Header(this, "USEFAXFORTICKET") == "T" ? Header(this, "FAX")
                                                                        : FieldText(DM->ThinWholeSalers, "FAX").trimmed();
            // A Canutec mud company gives its fax in the telephone's place.
            if (FieldText(DM->ThinMudCompanies, "CANUTEC") == "T") return faxLine || fax.isEmpty() ? QString() : "Fax: " + fax;
            if (faxLine) return fax.isEmpty() ? QString() : "Fax: " + fax;
            return "24 Hour Number: " + tel;
        };
        text(band, "DBWholeSalerTel", 1.9, phoneTop, 2.25, [phone] { return phone(false); });
        text(band, "DBWholeSalerFax", 1.9, phoneTop + 0.2, 2.25, [phone] { return phone(true); });
        auto* title = band->Add<TppLabel>(list ? "ppListTitle" : "ppCTTitle", 4.2, 0.1, 2.4, 0.3);
        title->Caption = list ? "CREDIT LIST" : "CREDIT TICKET";
        TicketHeading::AddPageNumber(band, 6.7, 0.1, 1.1);
        text(band, "ppTicketId", 4.2, 0.45, 3.5, [this, list] {
            return list ? Header(this, "TICKET_ID") : "C/T  " + FormatTicketIdLabel(Header(this, "TICKET_ID"));
        });
        if (list) {
            // The format pads to six digits with leading zeros, so job 1234 prints as "CREDIT
            // 001234".
            text(band, "ppLabelJob", 4.2, 0.7, 1.9,
                 [this] { return "CREDIT " + QString::asprintf("%6.6d", FieldInt(ThinTicketHeader, "JOB_NO")); });
            auto* adj = band->Add<TppLabel>("LAdjustment", 6.2, 0.7, 1.5, 0.2);
            adj->Caption = "Adjustment Ticket";
            adj->OnPrint = [this](TppComponent* c) { c->Visible = Header(this, "ADJUSTMENT") == "T"; };
        } else {
            auto* copy = band->Add<TppDBText>("ppCopyCaption", 4.2, 0.7, 3.5, 0.2);
            copy->DataField = "TICKETTYPE";
        }
        text(band, "ppDBRef_Ticket_Id", 4.2, 0.95, 1.9, [this] {
            const QString r = Header(this, "REF_TICKET_ID");
            if (!r.isEmpty()) return "REF: " + r;
            if (BlankDangerousGoods) return QString();
            return "REF: CREDIT " + QString::asprintf("%6.6d", FieldInt(ThinTicketHeader, "PICK_JOBNO"));
        });
        TicketHeading::AddBol(band, ThinTicketHeader, 6.2, 0.95, 1.6);
        band->Add<TppLabel>("ppLCreditTo", 0.3, 1.35, 1.5, 0.2)->Caption = "CREDIT TO:";
        band->Add<TppLabel>("ppLShippedFrom", 4.2, 1.35, 1.5, 0.2)->Caption = "SHIPPED FROM:";
        // The four rows start at 1.55 and step by 0.2, so the last ends at 2.35, just above the
        // row at 2.4. A fifth line would run into that row. The index is captured by value, giving
        // each text its own line number.
        for (int i = 0; i < 4; ++i) {
            text(band, QString("ppCreditTo%1").arg(i), 0.3, 1.55 + 0.2 * i, 3.7, [this, i] { return CreditToText(i); });
            text(band, QString("ppShippedFrom%1").arg(i), 4.2, 1.55 + 0.2 * i, 3.7, [this, i] { return ShippedFromText(i); });
        }
        auto* completed = band->Add<TppLabel>(list ? "ppRLWellCompleted" : "ppCTWellCompleted", 0.3, 2.4, 1.5, 0.2);
        completed->Caption = "WELL COMPLETED";
        completed->OnPrint = [this](TppComponent* c) {
            c->Visible = !BlankDangerousGoods && Header(this, "SALES_TYPE") != "C" && Header(this, "WELLCOMPLETED") == "T";
        };
        text(band, "ppDateReturned", 1.9, 2.4, 2.25, [this, list] {
            // A closed dataset is treated like a missing date: the caption prints with nothing
            // after it. The English locale keeps the month names English whatever the
            // workstation's language.
            const QDateTime d = ThinTicketHeader.Active() ? ThinTicketHeader.FieldByName("ISSUEDATE")->AsDateTime() : QDateTime();
            return QString(list ? "DATE RETURNED " : "DATE SHIPPED ") +
                   (d.isValid() ? QLocale(QLocale::English).toString(d.date(), "MMM dd, yyyy").toUpper() : QString());
        });
        text(band, "ppWellNo", 4.2, 2.4, 3.6, [this] { return "WELL NO " + Header(this, "WELLNO"); });
        text(band, "ppPurchaseOrder", 0.3, 2.6, 3.8, [this] { return "PURCHASE ORDER " + Header(this, "PURCHASEORDER"); });
        text(band, "ppOrderBy", 4.2, 2.6, 3.6,
             [this, list] { return QString(list ? "RETURNED BY " : "ORDERED BY ") + Header(this, "ORDERBY"); });
        text(band, "ppWoAfe", 0.3, 2.8, 3.8,
             [this] { return "W/O : " + Header(this, "WORKORDERNUMBER") + "   AFE : " + Header(this, "AFENUMBER"); });
        text(band, "ppWarehouse", 4.2, 2.8, 3.6, [this] {
            const QString co = TicketHeading::CareOfText(Header(this, "HOUSENAME"));
            return "WAREHOUSE " + Header(this, "HOUSECITY") + (co.isEmpty() ? QString() : "  " + co);
        });
        TicketHeading::AddVoidMark(band, ThinTicketHeader, 2.3, 3.07);
        auto* preview = band->Add<TppLabel>("ppPreview", 6.0, 3.1, 1.8, 0.25);
        preview->Caption = "PREVIEW";
        preview->OnPrint = [](TppComponent* c) { c->Visible = QVN_Login().PreviewOnly; };
    };

    // Fills one sub-report, either for dangerous or for other goods. The credit ticket adds up
    // equal records and prints them in a group footer; the credit list prints one row for each
    // record in the detail band. What follows the choice of band is shared, so a change there
    // reaches both layouts.
    auto lineBand = [this](TppSubReport* sub, TppDBPipeline* lines, bool dangerous, bool list) {
        TppChildReport* c = sub->Report();
        c->DataPipeline = lines;
        TppBand* band = nullptr;
        // The columns, left to right within the text margin; the list keeps room at the
        // right for the count written on it by hand.
        const struct {
            // These are left edges. A column's width is usually the distance to the next edge less
            // a gap of 0.05, so moving one edge also resizes its neighbour: in the list the name
            // runs from 1.05 to the code at 3.3 and is 2.2 wide.
            double Qty, Name, Code, Unit, Weight, Class;
            TicketHeading::TDangerColumns Danger;
        } at = list ? decltype(at){0.3, 1.05, 3.3, 3.95, 4.5, 5.1, {3.95, 0.5, 0.5, 5.95, 0.45}}
                    : decltype(at){0.3, 1.05, 3.6, 4.3, 4.85, 5.55, {4.3, 0.5, 0.5, 6.45, 0.45}};
        const TicketHeading::TDangerColumns& dg = at.Danger;
        // Taken from the right edge of the dangerous goods columns even for other goods, so that
        // the room for the hand count lines up in both parts of the list.
        const double counted = dg.Right() + 0.03;
        const QString pre = list ? QStringLiteral("PL") : QStringLiteral("pp");
        // Comes to 0.55 on the list (5.1 - 4.5 - 0.05) and 0.65 on the ticket (5.55 - 4.85 -
        // 0.05).
        const double weightW = at.Class - at.Weight - 0.05;
        TppBand* title = c->TitleBand();
        title->Height = 0.35;
        if (dangerous) TicketHeading::AddDangerHeadingShape(title, 0.25, 0, 7.75, 0.34);
        const bool imperial = QVN_Login().WarehouseOptionFlags.Imperial;
        auto caption = [title](const QString& name, double left, double width, const QString& text) {
            TicketHeading::AddColumnCaption(title, name, left, width, text);
        };
        caption(dangerous ? "ppLQtyDanger" : "ppLQty", at.Qty, at.Name - at.Qty - 0.05,
                list ? QStringLiteral("QUANTITY") : QStringLiteral("QUANTITY RETURNED"));
        caption(dangerous ? "ppLDangerousGoods" : "ppLDescription", at.Name, at.Code - at.Name - 0.05,
                dangerous ? QStringLiteral("DANGEROUS GOODS") : QStringLiteral("DESCRIPTION"));
        caption(dangerous ? "ppLCodeDanger" : "ppLCode", at.Code, at.Unit - at.Code - 0.05, QStringLiteral("PRODUCT CODE"));
        caption(dangerous ? pre + "DangerUnitWeightHeader" : "ppLUnitWeight", at.Unit, dg.UnitWidth,
                imperial ? QStringLiteral("UNIT WEIGHT (LB)") : QStringLiteral("UNIT WEIGHT (KG)"));
        caption(dangerous ? "ppLTotalWeightDanger" : "ppLTotalWeight", at.Weight, weightW,
                imperial ? QStringLiteral("TOTAL WEIGHT (LB)") : QStringLiteral("TOTAL WEIGHT (KG)"));
        if (dangerous) {
            caption("ppLPrimClass", at.Class, dg.SubCaption() - at.Class - 0.03, QStringLiteral("PRIM CLASS"));
            caption("ppLSubClass", dg.SubCaption() + 0.02, dg.UnLine - dg.SubCaption() - 0.04, QStringLiteral("SUB CLASS"));
            caption(pre + "DangerUNHeader", dg.Un(), dg.UnWidth, QStringLiteral("UN"));
            caption(pre + "DangerPackageGroupHeader", dg.Pg(), dg.Right() - dg.Pg() - 0.02,
                    list ? QStringLiteral("P.G") : QStringLiteral("P.G."));
        } else if (list) {
            caption("ppLOtherWholesaler", at.Class, counted - at.Class - 0.05, QStringLiteral("OTHER WHOLESALER"));
        }
        if (list) {
            // On one line, over the room left for the count.
            caption("ppLQtyReturned", counted, 8.0 - counted, QStringLiteral("QUANTITY RETURNED"));
            // Relies on the caption added just above being the last object of the title band.
            // Anything added between the two steps would get this font and wrapping in its place.
            title->Objects.back()->WordWrap = false;
            title->Objects.back()->Font.Size = 6.5;
        }

        if (!list) {
            // With the unit weight group below, a new row starts whenever one of these five fields
            // changes. Two neighbouring records alike in all five, with quantities 2 and 3, print
            // as one row of 5. Groups only compare neighbours, so records meant to be added up
            // must arrive next to each other.
            for (const char* f : {"DANGEROUSGOODS", "PROD_NAME", "PROD_CODE", "TANK_UNIQUENUM"})
                c->AddGroup(QString("ppGroup") + f, f, false, false);
            TppGroup* g = c->AddGroup("ppGroupUnitWeight", "UNITWEIGHT", false, true);
            band = g->FooterBand;
            // The detail band is flattened and hidden because the group footer prints the summed
            // row; otherwise the single records would take up room too.
            c->DetailBand()->Height = 0;
            c->DetailBand()->Visible = false;
            auto* qty = band->Add<TppDBCalc>("ppQtyReturned", at.Qty, 0.02, at.Name - at.Qty - 0.05, 0.2);
            qty->DataPipeline = lines;
            qty->DataField = "DEBITQUANTITY";
            qty->DisplayFormat = "#,0.000";
            qty->ResetGroup = g;
            // BlankDangerousGoods clears the quantity and weight of the ticket's rows in both
            // sub-reports, dangerous or not. The list's rows have no such handler and keep their
            // figures.
            qty->OnGetText = [this](TppComponent*, QString& t) {
                t = BlankDangerousGoods ? QString() : TrimTicketDecimals(t);
            };
            auto* weight = band->Add<TppDBCalc>("ppWeight", at.Weight, 0.02, weightW, 0.2);
            weight->DataPipeline = lines;
            weight->DataField = "WEIGHT";
            weight->DisplayFormat = "#0.00";
            weight->ResetGroup = g;
            weight->OnGetText = [this](TppComponent*, QString& t) {
                if (BlankDangerousGoods) t.clear();
            };
        } else {
            band = c->DetailBand();
            // The list shows DEBITALLOCATED of the single record, where the ticket sums
            // DEBITQUANTITY.
            auto* qty = band->Add<TppDBText>("ppQuantity", at.Qty, 0.02, at.Name - at.Qty - 0.05, 0.2);
            qty->DataPipeline = lines;
            qty->DataField = "DEBITALLOCATED";
            qty->DisplayFormat = "#0.0";
            auto* weight = band->Add<TppDBText>("ppWeight", at.Weight, 0.02, weightW, 0.2);
            weight->DataPipeline = lines;
            weight->DataField = "WEIGHT";
            weight->DisplayFormat = "#0.00";
        }
        band->Dynamic = true;
        band->Height = 0.25;
        auto* name = band->Add<TppMemo>(dangerous ? "ppDBDangerProd_Name" : "ppDBNoDangerProd_Name", at.Name, 0.02,
                                        at.Code - at.Name - 0.05, 0.2);
        name->Stretch = true;
        name->OnGetMemo = [this, lines, dangerous](TppComponent*, QStringList& out) {
            out = ProductNameMemo(lines, dangerous).split('\n');
        };
        TicketHeading::AddProductReportLink(this, band, name, lines, ThinTicketHeader, dangerous ? "ppShape1" : "ppShape21");
        auto* code = band->Add<TppDBText>("ppProdCode", at.Code, 0.02, at.Unit - at.Code - 0.05, 0.2);
        code->DataPipeline = lines;
        code->DataField = "PROD_CODE";
        auto* unit = band->Add<TppDBText>(dangerous ? pre + "DangerUnitWeight" : "ppUnitWeight", at.Unit, 0.02, dg.UnitWidth, 0.2);
        unit->DataPipeline = lines;
        unit->DataField = "UNITWEIGHT";
        unit->DisplayFormat = "#0.00";
        // The line's own wholesaler (where it is not the heading one), its tank and its
        // pallets print under the product, however many lines that took; the list's
        // other lines give the wholesaler a column of its own.
        const bool otherColumn = list && !dangerous;
        auto* whole = band->Add<TppDBText>(list ? "ppDBTextWhole_Name_PL" : "ppDBTextWhole_Name",
                                           otherColumn ? at.Class : at.Name, otherColumn ? 0.02 : 0.25,
                                           otherColumn ? counted - at.Class - 0.05 : 1.25, 0.2);
        whole->DataPipeline = lines;
        whole->DataField = "WHOLE_NAME";
        // In a column of its own the wholesaler stands on the first row of the line, so it must
        // not move down with the stretched product name.
        if (!otherColumn) whole->ShiftRelativeTo = name;
        whole->OnPrint = [lines](TppComponent* c) {
            c->Visible = PipeText(lines, "WHOLE_NAME") != FieldText(DM->ThinWholeSalers, "MUD_NAME").trimmed();
        };
        auto* tank = band->Add<TppVariable>(dangerous ? "RegionTankDanger" : "RegionTankNoDanger", at.Code, 0.25,
                                            at.Class - at.Code - 0.05, 0.2);
        tank->ShiftRelativeTo = name;
        // The oil and water figures print only for a line with a tank number above zero and an oil
        // value above zero. Values 80 and 20 add "  O/W 80/20"; with water empty or 0 only "  O/W
        // 80" is added. Visibility is set on every row because the same component serves all of
        // them.
        tank->OnPrint = [lines](TppComponent* c) {
            const bool inTank = PipeText(lines, "TANK_UNIQUENUM").toInt() > 0;
            const QString o = PipeText(lines, "INVERT_O"), w = PipeText(lines, "INVERT_W");
            c->Visible = inTank;
            QString t = "TANK " + PipeText(lines, "TANK_NAME");
            if (inTank && o.toDouble() > 0) t += "  O/W " + o + (w.toDouble() > 0 ? "/" + w : QString());
            static_cast<TppVariable*>(c)->Value = t;
        };
        auto* pallets = band->Add<TppVariable>(dangerous ? "ppDangerQtyPal" : "ppNoDangerQtyPal", 2.35, 0.25, 1.2, 0.2);
        pallets->ShiftRelativeTo = name;
        pallets->OnPrint = [lines](TppComponent* c) {
            c->Visible = QVN_Login().WarehouseOptionFlags.PrintQtyPallet;
            // An empty field counts as 0. The number is written with three decimals first, the
            // same form in which the ticket's quantity reaches TrimTicketDecimals.
            static_cast<TppVariable*>(c)->Value =
                "QTY PAL " + TrimTicketDecimals(QString::number(PipeText(lines, "QTYPALLET").toDouble(), 'f', 3));
        };
        if (dangerous) {
            auto* cls = band->Add<TppDBText>("ppPrimClass", at.Class, 0.02, dg.SubCaption() - at.Class - 0.03, 0.2);
            cls->DataPipeline = lines;
            cls->DataField = "PRIMARYCLASS";
            cls->DisplayFormat = "0.0";
            cls->OnGetText = [](TppComponent*, QString& t) { DropZeroDecimals(nullptr, t); };
            auto* subClass = band->Add<TppVariable>(pre + "DangerSubClass", dg.SubCaption() + 0.02, 0.02,
                                                    dg.UnLine - dg.SubCaption() - 0.04, 0.2);
            // Each subclass above zero goes in its own brackets, one after the other. A first
            // subclass of 6.1 with an empty second gives "(6.1)"; if neither is above zero the
            // text is empty.
            subClass->OnPrint = [lines](TppComponent* c) {
                QString t;
                for (const char* f : {"SUBCLASS1", "SUBCLASS2"})
                    if (PipeText(lines, f).toDouble() > 0) {
                        QString one = QString::number(PipeText(lines, f).toDouble(), 'f', 1);
                        DropZeroDecimals(nullptr, one);
                        t += "(" + one + ")";
                    }
                static_cast<TppVariable*>(c)->Value = t;
            };
            auto* un = band->Add<TppDBText>(pre + "DangerUN", dg.Un(), 0.02, dg.UnWidth, 0.2);
            un->DataPipeline = lines;
            un->DataField = "UN";
            un->OnGetText = [](TppComponent*, QString& t) {
                // Text that is not a plain number also converts to 0 and is cleared, so the field
                // must hold the bare number, such as "1203", for it to print.
                if (t.toDouble() == 0) t.clear();
            };
            auto* pg = band->Add<TppDBText>(pre + "DangerPackageGroup", dg.Pg(), 0.02, dg.Right() - dg.Pg() - 0.02, 0.2);
            pg->DataPipeline = lines;
            pg->DataField = "PACKAGEGROUP";
            TicketHeading::AddDangerColumnLines(title, band, pre, dg, 0.02, 0.3);
            TppBand* sum = c->SummaryBand();
            sum->Height = 0.5;
            sum->Dynamic = true;
            sum->Add<TppLabel>("ppLDGWeight", 2.7, 0.02, 2.1, 0.2)->Caption =
                imperial ? "TOTAL D/G WEIGHT (LB)" : "TOTAL D/G WEIGHT (KG)";
            // Has no reset group, unlike the weight of the ticket's rows, so it adds up the whole
            // sub-report. It is blanked by BlankDangerousGoods on the list too, although the
            // list's own rows are not.
            auto* dgWeight = sum->Add<TppDBCalc>("ppDGWeight", at.Weight, 0.02, weightW, 0.2);
            dgWeight->DataPipeline = lines;
            dgWeight->DataField = "WEIGHT";
            dgWeight->DisplayFormat = "#,0.00";
            dgWeight->OnGetText = [this](TppComponent*, QString& t) {
                if (BlankDangerousGoods) t.clear();
            };
            auto* tdg = sum->Add<TppMemo>(list ? "ppMemoTDG_PL" : "ppMemoTDG_CT", 0.3, 0.25, 7.5, 0.2);
            tdg->Stretch = true;
            // Uses the declaration settled in ppReportStartFirstPass. Splitting an empty text
            // would give one empty line, so that case is made an empty list, which then hides the
            // memo.
            tdg->OnGetMemo = [this](TppComponent* m, QStringList& out) {
                out = TdgDeclaration.isEmpty() ? QStringList() : TdgDeclaration.split('\n');
                m->Visible = !out.isEmpty();
            };
        }
    };

    // Puts one whole report together: heading, the two line sub-reports, the blocks below them and
    // the footer. The list runs on the ticket header and has its heading in the page header; the
    // ticket runs on the copies dataset and has its heading in a group header.
    auto body = [this, heading, lineBand, text](TppReport& r, bool list) {
        r.PrinterSetup.PrinterName = "Default";
        TppBand* head;
        if (list) {
            r.DataPipeline = &ppDBThinTicketHeader;
            head = r.HeaderBand();
        } else {
            r.DataPipeline = &DM->ppDBThinTicketCopies;
            // Grouping on the copy number, with a new page for each group, is what gives every
            // copy its own heading and first page.
            TppGroup* copies = r.AddGroup("ppGroupCopies", "TICKETNO", true, false);
            copies->NewPage = true;
            head = copies->HeaderBand;
        }
        heading(head, list);
        TppBand* d = r.DetailBand();
        d->Dynamic = true;
        d->Height = 1.4;
        auto* danger = d->Add<TppSubReport>("ppSubReport1", 0, 0, 8, 0.3);
        danger->Stretch = true;
        // An empty sub-report is hidden, so its column captions do not print over nothing.
        danger->OnPrint = [this](TppComponent* c) { c->Visible = !ThinTicketItemsDanger.IsEmpty(); };
        lineBand(danger, &ppDBThinTicketItemsDanger, true, list);
        auto* other = d->Add<TppSubReport>("ppSubReport2", 0, 0.35, 8, 0.3);
        other->Stretch = true;
        other->OnPrint = [this](TppComponent* c) { c->Visible = !ThinTicketItemsNoDanger.IsEmpty(); };
        lineBand(other, &ppDBThinTicketItemsNoDanger, false, list);
        auto* desc = d->Add<TppDBMemo>("ppDBMemoDescription", 0.3, 0.7, 7.5, 0.2);
        desc->DataPipeline = &ppDBThinTicketHeader;
        desc->DataField = "DESCRIPTION";
        desc->Stretch = true;
        // Each block keeps below the one before it, however many lines that one took.
        TppComponent* above = desc;
        if (list) {
            auto* count = d->Add<TppLabel>("ppMemoCount", 0.3, 0.9, 7.5, 0.2);
            count->Caption = "SUBJECT TO WAREHOUSE COUNT";
            count->ShiftRelativeTo = desc;
            above = count;
        } else {
            auto* pick = d->Add<TppMemo>("ppDBMemoPickComment", 0.3, 0.9, 7.5, 0.2);
            pick->Stretch = true;
            pick->ShiftRelativeTo = desc;
            pick->OnGetMemo = [this](TppComponent* c, QStringList& lines) {
                const QString t = Header(this, "PICKCOMMENT");
                c->Visible = !t.isEmpty();
                if (c->Visible) lines = QStringList{t};
            };
            above = pick;
        }
        auto* rentals = d->Add<TppMemo>("ppReturnedRentals", 0.3, 1.1, 7.5, 0.2);
        rentals->Stretch = true;
        rentals->ShiftRelativeTo = above;
        // Chosen at print time because the pick comment differs from order to order. Without one
        // its memo is hidden, and the rentals follow the description directly. On the list the
        // block above is the fixed count line, so it always serves.
        rentals->OnPrint = [this, rentals, above, desc, list](TppComponent*) {
            rentals->ShiftRelativeTo = list || !Header(this, "PICKCOMMENT").isEmpty() ? above : static_cast<TppComponent*>(desc);
        };
        if (list) {
            auto* stamp = TicketHeading::AddLoadedStamp(d, ThinTicketHeader, 0.3, 1.35, 2.2);
            stamp->ShiftRelativeTo = rentals;
            // Uses the same test that shows or hides the rentals memo: with returned units the
            // stamp follows that memo, without them it follows the count line. The two tests must
            // stay alike, or the stamp would hang on a hidden block.
            stamp->OnPrint = [stamp, rentals, above](TppComponent*) {
                TThinClientDataSet& units = DM->ThinRentalUnits;
                stamp->ShiftRelativeTo = units.Active() && !units.IsEmpty() ? static_cast<TppComponent*>(rentals) : above;
            };
        }
        rentals->OnGetMemo = [](TppComponent* c, QStringList& lines) {
            TThinClientDataSet& units = DM->ThinRentalUnits;
            c->Visible = units.Active() && !units.IsEmpty();
            if (!c->Visible) return;
            lines << QStringLiteral("Returned Rentals");
            // Starts again from the first record because this runs once per copy and each run
            // leaves the shared dataset at its end. Code that needs the current rental unit after
            // printing has to move to it again.
            for (units.First(); !units.Eof(); units.Next())
                lines << FieldText(units, "UNIT_NAME").trimmed() + "   Serial No " + FieldText(units, "SERIAL_NO").trimmed() +
                             "   " + FieldText(units, "DESCRIPTION").trimmed() + "   Rental Ticket " +
                             FieldText(units, "DEL_TICKET_ID").trimmed();
        };

        TppBand* foot = r.FooterBand();
        // Room under the residue statement for the longer US DOT statement in its place.
        foot->Height = 1.65;
        text(foot, "ppCarrier", 0.3, 0.05, 3.5, [this] { return "CARRIER : " + Header(this, "CARRIER_NAME"); });
        // The van part depends on its type: number 12 prints as "VAN 12" for "V", "HI-BOY 12" for
        // "H" and plain "12" for anything else. Without a van only the truck shows.
        text(foot, "ppUnit", 0.3, 0.25, 3.5, [this] {
            const QString van = Header(this, "VAN_ID");
            const QString type = Header(this, "VAN_TYPE");
            const QString vanText = van.isEmpty() ? QString() : type == "V" ? "VAN " + van : type == "H" ? "HI-BOY " + van : van;
            return "UNIT : " + Header(this, "TRUCK_ID") + (vanText.isEmpty() ? QString() : "  " + vanText);
        });
        text(foot, "ppDriver", 0.3, 0.45, 3.5, [this] { return "DRIVER : " + Header(this, "DRIVER_NAME"); });
        // Drops the first two characters of the number and keeps at most twelve after them, so
        // "AB000123" prints "000123". A number of two characters or fewer leaves only the caption.
        text(foot, "ppTruckTicket", 0.3, 0.65, 3.5,
             [this] { return "TRUCK TICKET " + Header(this, "TRUCKTICKET_ID").mid(2, 12); });
        // A closed or empty weight dataset prints 0.00, while BlankDangerousGoods removes the
        // whole line, caption included.
        text(foot, "ppTotalWeight", 4.2, 0.05, 3.5, [this] {
            if (BlankDangerousGoods) return QString();
            return (QVN_Login().WarehouseOptionFlags.Imperial ? "TOTAL WEIGHT (LB) " : "TOTAL WEIGHT (KG) ") +
                   QString::number(ThinTicketItemsWT.Active() && !ThinTicketItemsWT.IsEmpty()
                                       ? ThinTicketItemsWT.FieldByName("TOTALWEIGHT")->AsFloat()
                                       : 0,
                                   'f', 2);
        });
        text(foot, "ppSaleType", 4.2, 0.25, 3.5, [this] {
            const QString t = Header(this, "SALES_TYPE");
            // Every type other than "W" and "C", an empty one included, is shown as a mud company
            // credit.
            return t == "W" ? "Wellsite Credit" : t == "C" ? "Customer Credit" : "Mud Company Credit";
        });
        text(foot, "ppLUser", 4.2, 0.45, 3.5, [this] {
            TQVN_Session& s = QVN_Login();
            if (s.PreviewOnly) return QString();
            QString who = Header(this, "LASTUSER_NAME");
            // The session's user stands in only while the ticket is not yet marked as printed. On
            // a reprint without a stored name the name stays empty, so that the person reprinting
            // is not shown as its creator.
            if (who.isEmpty() && Header(this, "PRINTED") != "T") who = s.UserName;
            return "Created by " + who + "   Printed " +
                   QLocale(QLocale::English).toString(QDate::currentDate(), "MMM dd, yyyy").toUpper();
        });
        text(foot, "ppCounty", 4.2, 0.65, 3.5, [this] {
            TQVN_Session& s = QVN_Login();
            const QString name = Header(this, "COUNTY_NAME");
            if (!s.UseUSACounties || name.isEmpty()) return QString();
            return "COUNTY : " + (s.WarehouseInUSA ? name : QString());
        });
        text(foot, "ppCompleted", 4.2, 0.85, 3.5, [this] {
            // The posting time of this print, else the credit's own completion.
            QDateTime when = QVN_Login().CompletedDateTime;
            const TField* f = ThinTicketHeader.Active() ? ThinTicketHeader.FindField(QStringLiteral("DATETIMECOMPLETED")) : nullptr;
            // FindField may give null, so a dataset without this field just leaves the line blank.
            // "MST" is fixed text and nothing is converted here, so both times must already be in
            // that zone.
            if (!when.isValid() && f && !f->IsNull()) when = f->AsDateTime();
            if (!when.isValid()) return QString();
            return "Completed MST " + QLocale(QLocale::English).toString(when, "MMM dd, yyyy hh:mm AP");
        });
        // The residue statement gives way to the US DOT statement where the warehouse wants it.
        auto* residue = foot->Add<TppLabel>("ppResidue", 0.3, 0.9, 3.8, 0.2);
        residue->Caption = "1.44 Residue of Dangerous goods in a Drum";
        residue->Tag = 22;
        AddFooterCheckRow(foot, list ? "2" : "1",
                          [this] { return " Release No : " + Header(this, "MANUFACTURE_RELEASENO"); });
        // Runs from 0.86 to 1.26, over the place of the residue label at 0.9 and just above the
        // signatures at 1.3. Making it taller would need the rows below moved and the footer
        // height raised.
        AddFooterStatements(foot, list ? "2" : "1", 0.3, 0.86, 3.8, 0.4);
        foot->Add<TppLabel>("ppSignatures", 0.3, 1.3, 7.5, 0.2)->Caption =
            "DRIVER ______________   SHIPPER ______________   RECEIVER ______________";
        auto* emergency = foot->Add<TppMemo>("ppMemoYellow" + QString(list ? "2" : "1"), 0.3, 1.45, 3.8, 0.2);
        // The background has to be opaque for the yellow colour to show.
        emergency->Transparent = false;
        emergency->Color = QColor(0xFF, 0xFF, 0x80);
        emergency->OnPrint = [](TppComponent* c) { FillEmergencyFooterMemo(static_cast<TppMemo*>(c)); };
        // The login form may not exist, in which case the line prints empty.
        auto* produced =
            text(foot, "ppProducedBy", 4.2, 1.45, 3.6, [] { return QVN_LoginForm ? QVN_LoginForm->ProducedByText() : QString(); });
        // The credit line stays within the page.
        produced->Font.Size = 6;
    };
    // The flag has to agree with the creditList value given to ppReportStartFirstPass for the same
    // report, since component names and footer suffixes follow from it.
    body(ppPLReport, true);
    body(ppCTReport, false);
}
