// The order desk's three reports: the pick list, the delivery ticket and the valued
// delivery ticket, with the text rules of their heading, lines and footer.

#include "desks/delivery/OrderDesk.h"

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
#include <QLocale>

using namespace qvn::report;

namespace {

// Blank-padded fields read as empty after the trim, which the isEmpty tests and one-letter
// comparisons throughout this code rely on. The field is looked up in whatever ticket
// ThinTicketHeader holds at the moment of the call, so handlers that call this follow the ticket
// being printed.
QString Header(TFOrderDesk* d, const char* field) { return FieldText(d->ThinTicketHeader, QLatin1String(field)).trimmed(); }

// A missing pipeline reads as an empty string, and PipeFloat likewise gives 0, so callers test for
// empty or zero instead of for null. NULL columns come out the same way through QVariant, which
// means neither helper can tell NULL from empty or from a real zero.
QString PipeText(TppDataPipeline* p, const char* field)
{
    return p ? p->GetFieldValue(QLatin1String(field)).toString().trimmed() : QString();
}
double PipeFloat(TppDataPipeline* p, const char* field) { return p ? p->GetFieldValue(QLatin1String(field)).toDouble() : 0; }

// A class number with one decimal unless it is whole.
QString ClassText(double v)
{
    // A class of 3 gives "3" and 6.1 gives "6.1"; anything finer is rounded to one decimal.
    return v == std::floor(v) ? QString::number(qint64(v)) : QString::number(v, 'f', 1);
}

// Equal once blanks, dots, underscores and dashes are left out.
bool SameIgnoringMarks(const QString& a, const QString& b)
{
    return RemoveChars(" ._-", a).compare(RemoveChars(" ._-", b), Qt::CaseInsensitive) == 0;
}

QString CityProvince(const QString& city, const QString& province)
{
    const QString t = city + ", " + province;
    // With both parts empty the joined text is ", ", which trims to a lone comma and is dropped.
    // With just one part present the comma stays, as in "Calgary, ".
    return t.trimmed() == "," ? QString() : t;
}

}  // namespace

// Gives the text of one of the two phone rows in the heading: the fax row when faxLine is true,
// else the telephone row. An empty result means the row has nothing to print, and the fax item
// hides itself on that.
QString TFOrderDesk::WholesalerPhoneText(bool faxLine) const
{
    // Header takes a non-const desk, so the const is cast away here and in the two address
    // methods; they do nothing but read through it.
    auto* self = const_cast<TFOrderDesk*>(this);
    TThinClientDataSet& whole = DM->ThinWholeSalers;
    const bool headerTel = Header(self, "USETELFOREMERG") == QLatin1String("T");
    // The ticket's flag alone picks the source. When it is set and the ticket's own fax is blank,
    // the result is blank; the wholesaler's fax is not used as a fallback.
    const QString faxNumber =
        Header(self, "USEFAXFORTICKET") == QLatin1String("T") ? Header(self, "FAX") : FieldText(whole, "FAX").trimmed();
    // A Canutec mud company's emergency line is the footer's: its heading gives the fax in
    // the telephone's place and no separate fax line.
    if (FieldText(whole, "CANUTEC") == QLatin1String("T")) {
        if (faxLine || faxNumber.isEmpty()) return QString();
        return "Fax: " + faxNumber;
    }
    if (faxLine) return faxNumber.isEmpty() ? QString() : "Fax: " + faxNumber;
    // WarehouseColumn is a callback that may be unset, so it is tested before it is called. The
    // office label applies just when the number comes from the wholesaler; a telephone taken from
    // the ticket itself is labelled as the 24 hour number even if the warehouse has CANUTEC set.
    const bool office = FooterData().WarehouseColumn &&
                        FooterData().WarehouseColumn(QStringLiteral("CANUTEC")) == QLatin1String("T") && !headerTel;
    return (office ? "Office Number: " : "24 Hour Number: ") +
           (headerTel ? Header(self, "TEL") : FieldText(whole, "TEL").trimmed());
}

// Returns the line's wholesaler name when it differs from the one in the heading, and an empty
// string when the two match or the line has none. The comparison ignores case, so a difference in
// capitals does not add a line to the product.
QString TFOrderDesk::LineWholesaler(TppDataPipeline* lines) const
{
    const QString line = PipeText(lines, "WHOLE_NAME");
    const QString heading = FieldText(DM->ThinWholeSalers, "MUD_NAME").trimmed();
    return line.isEmpty() || line.compare(heading, Qt::CaseInsensitive) == 0 ? QString() : line;
}

// Gives rows 0 to 3 of the sold-to block. The choice here is between "W" and everything else,
// whereas ShipToText chooses between "C" and everything else. A sale that is neither therefore
// shows the customer's address under SOLD TO but the LSD, well and rig under SHIP TO.
QString TFOrderDesk::SoldToText(int line) const
{
    auto* self = const_cast<TFOrderDesk*>(this);
    const QString sales = Header(self, "SALES_TYPE");
    const bool prefix = QVN_Login().WarehouseOptionFlags.PrintLsdPrefix;
    switch (line) {
    case 0:
        // The name is tested before the label is added, so that a ticket with no customer leaves
        // the row blank instead of printing a bare "Cust: ".
        return Header(self, "CUST_NAME").isEmpty() ? QString() : "Cust: " + Header(self, "CUST_NAME");
    case 1: {
        QString t = sales == "W" ? (prefix ? "LSD: " : "") + Header(self, "LSDSOLDTO") : Header(self, "CUST_ADDRESS");
        return SameIgnoringMarks(t, Header(self, "WELLNAME")) ? QString() : t;
    }
    case 2:
        return sales == "W" ? (prefix ? "Well: " : "") + Header(self, "WELLNAME")
                            : CityProvince(Header(self, "CUST_CITY"), Header(self, "CUST_PROVINCE"));
    default:
        return sales == "W" ? (prefix ? "Rig:  " : "") + Header(self, "RIG") : Header(self, "CUST_POSTALCODE");
    }
}

// Gives rows 0 to 3 of the ship-to block. For a customer sale a destination warehouse, when there
// is one, replaces the customer's address in rows 1 to 3, while row 0 keeps the customer's name.
// Other sales show the operator, LSD, well and rig.
QString TFOrderDesk::ShipToText(int line) const
{
    auto* self = const_cast<TFOrderDesk*>(this);
    const QString sales = Header(self, "SALES_TYPE");
    const bool prefix = QVN_Login().WarehouseOptionFlags.PrintLsdPrefix;
    // Zero, or no number at all, means the goods do not go to another warehouse.
    const bool destHouse = FieldInt(ThinTicketHeader, "DEST_HOUSE_UNIQUENUM") > 0;
    switch (line) {
    case 0:
        // The two field names differ by an underscore and are separate columns: SHIPTO_CUST_NAME
        // serves customer sales and SHIP_TO_CUST_NAME the others.
        return sales == "C" ? Header(self, "SHIPTO_CUST_NAME")
                            : (prefix ? "Oper: " : "") + Header(self, "SHIP_TO_CUST_NAME");
    case 1:
        if (sales != "C") return (prefix ? "LSD: " : "") + Header(self, "LSDSHIPTO");
        return destHouse ? "C/O: " + Header(self, "DEST_HOUSE_NAME") : Header(self, "SHIPTO_CUST_ADDRESS");
    case 2:
        // On this side the "Well: " and "Rig: " labels do not depend on the prefix option; they
        // are left out when the value is empty. The operator and LSD labels above do follow the
        // option.
        if (sales != "C") return Header(self, "WELLNAME").isEmpty() ? QString() : "Well: " + Header(self, "WELLNAME");
        return destHouse ? Header(self, "DEST_HOUSE_ADDRESS")
                         : CityProvince(Header(self, "SHIPTO_CUST_CITY"), Header(self, "SHIPTO_CUST_PROVINCE"));
    default:
        if (sales != "C") return Header(self, "RIG").isEmpty() ? QString() : "Rig: " + Header(self, "RIG");
        if (destHouse) return CityProvince(Header(self, "DEST_HOUSE_CITY"), Header(self, "DEST_HOUSE_PROVINCE"));
        return Header(self, "SHIPTO_CUST_POSTALCODE") +
               (Header(self, "SHIPTO_CUST_TEL").isEmpty() ? QString() : "  TEL: " + Header(self, "SHIPTO_CUST_TEL"));
    }
}

// Builds the product text of one line as rows joined by line breaks; the name memo splits it
// again. The order is name and description, then lots, then note. A trailing blank row may be
// added as spacing, and the caller removes it when it has a wholesaler to insert.
QString TFOrderDesk::ProductNameMemo(TppDataPipeline* lines, bool dangerous)
{
    QStringList out;
    const QString name = PipeText(lines, "PROD_NAME");
    const QString desc = PipeText(lines, "DANGEROUSDESC");
    if (dangerous) {
        if (QVN_Login().UseProductValues) {
            // The row starts with the description, or with the product name if there is none.
            // Class 8, sub class 6.1, UN 1823 and group II give "<description>, Class  8(6.1),
            // UN1823, PG II". Zero sub classes, a zero UN number and an empty group are left out.
            QString second = (desc.isEmpty() ? name : desc) + ", Class  " + ClassText(PipeFloat(lines, "PRIMARYCLASS"));
            if (PipeFloat(lines, "SUBCLASS1") > 0) second += "(" + ClassText(PipeFloat(lines, "SUBCLASS1")) + ")";
            if (PipeFloat(lines, "SUBCLASS2") > 0) second += "(" + ClassText(PipeFloat(lines, "SUBCLASS2")) + ")";
            if (PipeFloat(lines, "UN") != 0) second += ", UN" + QString::number(qint64(PipeFloat(lines, "UN")));
            if (!PipeText(lines, "PACKAGEGROUP").isEmpty()) second += ", PG " + PipeText(lines, "PACKAGEGROUP");
            // The product name gets its own row just when a description took its place in the row
            // below; otherwise the name would print twice.
            if (!desc.isEmpty()) out << name;
            out << second;
        } else {
            if (!desc.isEmpty()) out << desc;
            out << name;
        }
    } else {
        out << name;
    }
    const QString lots = PipeText(lines, "LOTS");
    // A ticket whose id starts with DT shows lots just on lines where the product and the bought
    // product are the same number. Tickets with other ids show lots whenever the line has them.
    if (!lots.isEmpty() && (!Header(this, "TICKET_ID").startsWith("DT") ||
                            PipeText(lines, "PROD_UNIQUENUM") == PipeText(lines, "PRODBUY_UNIQUENUM")))
        out << "Lots: " + lots;
    const QString note = PipeText(lines, "NOTE");
    if (!note.isEmpty()) {
        out << "Note: " + note;
        if (!dangerous) out << " ";
    }
    // Spaces a dangerous product of several rows from the next one. A single row gets no spacing.
    if (dangerous && out.size() > 1 && !out.last().isEmpty()) out << QString();
    return out.join('\n');
}

// Prepares one report at the start of its printing: the declaration text, the dangerous-goods
// bands and the footer layout for the ticket now in the header. pickList selects the component
// names, which must match those BuildReports gives the items; a renamed item is not found and is
// passed over silently.
void TFOrderDesk::ppDTReportStartFirstPass(TppReport& report, bool pickList)
{
    TQVN_Session& s = QVN_Login();
    const bool emergencyTel = Header(this, "USETELFOREMERG") == QLatin1String("T");
    // Must run before the memo's visibility is set, because that test reads TdgDeclaration.
    DecideTdgDeclaration("       Printed by " + s.UserFullName + "\n", pickList && emergencyTel);
    // The pick list's memo stays visible even without a declaration, since it also carries the
    // warehouse count notice.
    if (auto* memo = report.Find<TppMemo>(pickList ? "ppMemoTDG_PL" : "ppMemoTDG_DT"))
        memo->Visible = pickList || !TdgDeclaration.isEmpty();
    // insert reports true just the first time it sees this report object, so the bands are
    // prepared once per report even though this method runs at each start. Running the preparation
    // again would act on bands that have already been rearranged.
    if (DangerBandsPrepared.insert(&report).second) PrepareDangerousGoodsBands(report, pickList ? "PL" : "PP");
    // The country is compared in upper case, so "Canada" matches too. The caption is switched both
    // ways at each start, because the same report object may print for another house later.
    if (auto* un = report.Find<TppLabel>(pickList ? "PLDangerUNHeader" : "ppDangerUNHeader"))
        un->Visible = s.CurrentHouseCountry.toUpper() == "CANADA";
    LayoutFooterCheckRow(report.FooterBand(), Header(this, "MANUFACTURE_PREPAID") == QLatin1String("T"));
    LayoutFooterStatements(report.FooterBand());
}

// Builds the three reports once from shared lambdas: heading fills the top band, lineBand one
// product subreport, and body puts a whole report together from them. Text that depends on the
// ticket is left to handlers that read the header at print time, so the layout serves one ticket
// after another. Anything read directly while building, such as the weight unit in the captions,
// stays fixed from then on.
void TFOrderDesk::BuildReports()
{
    SetUpPrintDatasets("Select_DT_TICKET_HEADER", "Select_W_GETTICKETPRNTITEMS_NO_ORDERBY", QStringLiteral("V"), false);

    auto heading = [this](TppBand* band, const QString& title, bool pickList, bool valued) {
        band->Height = 3.45;
        band->Dynamic = true;
        TicketHeading::AddLogo(band, pickList ? "PLLogo" : valued ? "DTVLogo" : "DTLogo", 0.3, 0.1, 1.5, 0.95);
        // The company block can vary in height and returns where it ended; the telephone and fax
        // rows hang from that position, the fax 0.2 lower.
        const double phoneTop = TicketHeading::AddCompanyBlock(band, 1.9, 0.1, 2.25);
        auto* tel = band->Add<TppVariable>("DBWholeSalerTel", 1.9, phoneTop, 2.25, 0.2);
        tel->OnCalc = [this](TppComponent*, QVariant& v) { v = WholesalerPhoneText(false); };
        auto* fax = band->Add<TppVariable>("DBWholeSalerFax", 1.9, phoneTop + 0.2, 2.25, 0.2);
        fax->OnCalc = [this](TppComponent* c, QVariant& v) {
            v = WholesalerPhoneText(true);
            c->Visible = !v.toString().isEmpty();
        };
        band->Add<TppLabel>("ppListTitle", 4.2, 0.1, 2.4, 0.3)->Caption = title;
        TicketHeading::AddPageNumber(band, 6.7, 0.1, 1.1);
        auto* id = band->Add<TppVariable>("ppDBTicketId", 4.2, 0.45, 3.5, 0.25);
        id->OnCalc = [this, pickList](TppComponent*, QVariant& v) {
            v = pickList ? Header(this, "TICKET_ID") : "D/T  " + FormatTicketIdLabel(Header(this, "TICKET_ID"));
        };
        if (pickList) {
            band->Add<TppLabel>("ppLabelJob", 4.2, 0.75, 0.6, 0.2)->Caption = "JOB";
            auto* job = band->Add<TppVariable>("ppDBJobNo", 4.8, 0.75, 1.3, 0.2);
            job->OnCalc = [this](TppComponent*, QVariant& v) {
                // Pads the number with zeros to six digits: job 1234 prints as "001234".
                v = QString::asprintf("%6.6d", FieldInt(ThinTicketHeader, "JOB_NO"));
            };
            auto* adj = band->Add<TppLabel>("LAdjustment", 6.2, 0.75, 1.5, 0.2);
            adj->Caption = "Adjustment Ticket";
            adj->OnPrint = [this](TppComponent* c) { c->Visible = Header(this, "ADJUSTMENT") == "T"; };
        } else {
            auto* copy = band->Add<TppDBText>("ppCopyCaption", 4.2, 0.75, 3.5, 0.2);
            copy->DataField = "TICKETTYPE";
        }
        auto* refer = band->Add<TppVariable>("ppDBRef_Ticket_Id", 4.2, 0.95, 1.9, 0.2);
        refer->OnCalc = [this](TppComponent*, QVariant& v) {
            // A ticket without a reference shows the pick job in its place, for example "REF: JOB
            // 001234".
            const QString ref = Header(this, "REF_TICKET_ID");
            v = "REF: " + (ref.isEmpty() ? "JOB " + QString::asprintf("%6.6d", FieldInt(ThinTicketHeader, "PICK_JOBNO")) : ref);
        };
        TicketHeading::AddBol(band, ThinTicketHeader, 6.2, 0.95, 1.6);
        band->Add<TppLabel>("ppLSoldTo", 0.3, 1.35, 1, 0.2)->Caption = "SOLD TO:";
        band->Add<TppLabel>("ppLShipTo", 4.2, 1.35, 1, 0.2)->Caption = "SHIP TO:";
        for (int i = 0; i < 4; ++i) {
            // Four rows of 0.2 starting at 1.55 end at 2.35, just above the purchase order row at
            // 2.4. A fifth row, or a taller one, would run into it. The handlers copy i because
            // they run long after the loop has ended.
            auto* sold = band->Add<TppVariable>(QString("ppSoldTo%1").arg(i), 0.3, 1.55 + 0.2 * i, 3.7, 0.2);
            sold->OnCalc = [this, i](TppComponent*, QVariant& v) { v = SoldToText(i); };
            auto* ship = band->Add<TppVariable>(QString("ppShipTo%1").arg(i), 4.2, 1.55 + 0.2 * i, 3.7, 0.2);
            ship->OnCalc = [this, i](TppComponent*, QVariant& v) { v = ShipToText(i); };
        }
        band->Add<TppLabel>("ppLPO", 0.3, 2.4, 1.4, 0.2)->Caption = "PURCHASE ORDER";
        auto* po = band->Add<TppDBText>("ppDBPO", 1.8, 2.4, 2, 0.2);
        // The pipeline is named explicitly because the delivery tickets run on the copies
        // pipeline, not on the ticket header.
        po->DataPipeline = &ppDBTicketHeader;
        po->DataField = "PURCHASEORDER";
        band->Add<TppLabel>("ppLOrderedBy", 4.2, 2.4, 1.2, 0.2)->Caption = "ORDERED BY";
        auto* by = band->Add<TppDBText>("ppDBOrderBy", 5.5, 2.4, 2, 0.2);
        by->DataPipeline = &ppDBTicketHeader;
        by->DataField = "ORDERBY";
        // The shipping row: date, well number, work order and AFE of the ticket.
        const struct {
            const char* Name;
            const char* Label;
            const char* Field;
            double Left, Width;
        } shipping[] = {{"ppDateShipped", "DATE SHIPPED ", "ISSUEDATE", 0.3, 2.2},
                        {"ppWellNo", "WELL NO ", "WELLNO", 2.6, 1.9},
                        {"ppWorkOrder", "W/O : ", "WORKORDERNUMBER", 4.6, 1.6},
                        {"ppAfe", "AFE : ", "AFENUMBER", 6.3, 1.6}};
        for (const auto& f : shipping) {
            auto* item = band->Add<TppVariable>(f.Name, f.Left, 2.85, f.Width, 0.2);
            // f is captured by value: the shipping array is gone once BuildReports returns, while
            // the string literals its members point to remain. A reference here would dangle by
            // the time the band prints.
            item->OnCalc = [this, f](TppComponent*, QVariant& v) {
                // A column that is absent or NULL leaves the label standing alone. Dates are
                // formatted with the C locale, so month names stay English whatever the machine's
                // settings.
                const TField* field = ThinTicketHeader.FindField(QLatin1String(f.Field));
                const QString text = !field || field->IsNull() ? QString()
                                     : field->DataType() == ftDate || field->DataType() == ftDateTime
                                         ? QLocale::c().toString(field->AsDateTime().date(), QStringLiteral("MMM dd, yyyy"))
                                         : field->AsString().trimmed();
                v = QLatin1String(f.Label) + text;
            };
        }
        auto* sale = band->Add<TppVariable>("ppSaleType", 0.3, 2.62, 2.5, 0.2);
        sale->OnCalc = [this](TppComponent*, QVariant& v) {
            const QString t = Header(this, "SALES_TYPE");
            // Anything other than "W" or "C", a blank type included, is shown as a mud company
            // sale.
            v = t == "W" ? "Wellsite Sale" : t == "C" ? "Customer Sale" : "Mud Company Sale";
        };
        // A site sale says whether the well is completed; a customer sale does not.
        auto* well = band->Add<TppLabel>(pickList ? "ppRLWellCompleted" : "ppDTWellCompleted", 0.3, 3.1, 1.4, 0.2);
        well->Caption = "WELL COMPLETED";
        well->OnPrint = [this](TppComponent* c) { c->Visible = Header(this, "SALES_TYPE") != "C"; };
        auto* wellBox = band->Add<TppCheckBox>(pickList ? "PLWellCompleted" : "DTWellCompleted", 1.75, 3.1, 0.2, 0.2);
        wellBox->OnPrint = [this](TppComponent* c) {
            c->Visible = Header(this, "SALES_TYPE") != "C";
            static_cast<TppCheckBox*>(c)->Checked = Header(this, "WELLCOMPLETED") == "T";
        };
        auto* house = band->Add<TppVariable>("ppLabelCO", 4.2, 2.62, 3.6, 0.2);
        house->OnCalc = [this](TppComponent*, QVariant& v) {
            const QString co = TicketHeading::CareOfText(Header(this, "HOUSENAME"));
            v = "WAREHOUSE " + Header(this, "HOUSELOCATION") + (co.isEmpty() ? QString() : "  " + co);
        };
        TicketHeading::AddVoidMark(band, ThinTicketHeader, 2.3, 3.07);
        auto* preview = band->Add<TppLabel>("ppPreview", 6.0, 3.1, 1.8, 0.25);
        preview->Caption = "PREVIEW";
        preview->OnPrint = [](TppComponent* c) { c->Visible = QVN_Login().PreviewOnly; };
        // The heading prints before the ticket's rows are traversed: its texts are worked
        // out as the band prints, from the header of the ticket being printed.
        for (auto& item : band->Objects)
            if (auto* v = dynamic_cast<TppVariable*>(item.get()); v && v->OnCalc && !v->OnPrint)
                v->OnPrint = [](TppComponent* c) {
                    // This replaces nothing an item already does on printing: variables with their
                    // own OnPrint are skipped. It reaches just the items already in the band, so a
                    // new heading variable must be added above this loop. The handlers here can
                    // run more than once without harm because they recompute their text and keep
                    // no totals.
                    auto* var = static_cast<TppVariable*>(c);
                    var->OnCalc(var, var->Value);
                };
    };

    // Fills one product subreport, either the dangerous goods or the other products. The column
    // positions depend on valued and not on dangerous, so the two subreports line up under each
    // other on the page.
    auto lineBand = [this](TppSubReport* sub, TppDBPipeline* lines, bool dangerous, bool pickList, bool valued) {
        // The pick list prints one line per row. Both delivery tickets add rows up and print one
        // line per group, which is why the quantity and weight items are built in two ways below.
        const bool summed = !pickList;
        TppChildReport* c = sub->Report();
        c->DataPipeline = lines;
        TppBand* band = nullptr;
        // The columns, left to right within the text margin; the valued ticket narrows the
        // product to make room for the cost columns.
        const struct {
            // These are left edges; widths come from the distance to the next column less a small
            // gap. The product column is 4.0 - 1.05 - 0.05 = 2.9 wide on the plain tickets and
            // 3.35 - 1.05 - 0.05 = 2.25 on the valued one. Moving one edge therefore resizes the
            // column before it too.
            double Qty, Name, Code, Unit, Weight, Class;
            TicketHeading::TDangerColumns Danger;
            double Cost;
        } at = valued ? decltype(at){0.3, 1.05, 3.35, 4.0, 4.48, 5.05, {4.0, 0.42, 0.42, 5.88, 0.4}, 7.25}
                      : decltype(at){0.3, 1.05, 4.0, 4.75, 5.35, 6.15, {4.75, 0.5, 0.5, 7.1, 0.45}, 0};
        // This refers to a local that ends with the lambda. It may be used while building, but a
        // print handler must copy the figures it needs, as layout does with nameLeft.
        const TicketHeading::TDangerColumns& dg = at.Danger;
        // The right edge of the dangerous-goods columns is also where the cost columns start. It
        // is used for the other products as well, so that the costs of both subreports stand in
        // one column.
        const double each = dg.Right();
        // The dangerous-goods items carry the names the column rearrangement looks for.
        const QString pre = pickList ? QStringLiteral("PL") : QStringLiteral("pp");
        const double codeW = at.Unit - at.Code - 0.05, unitW = dg.UnitWidth, weightW = at.Class - at.Weight - 0.05;
        TppBand* title = c->TitleBand();
        {
            // The column captions over the lines, once per subreport.
            title->Height = 0.35;
            // The shape starts at 0.25, so its width is the right edge less 0.25. On the valued
            // ticket it reaches to 8.0 to take in the cost columns.
            if (dangerous) TicketHeading::AddDangerHeadingShape(title, 0.25, 0, (valued ? 8.0 : dg.Right()) - 0.25, 0.34);
            const bool imperial = QVN_Login().WarehouseOptionFlags.Imperial;
            auto caption = [title](const QString& name, double left, double width, const QString& text) {
                TicketHeading::AddColumnCaption(title, name, left, width, text);
            };
            caption(dangerous ? "ppLQtyDanger" : "ppLQty", at.Qty, at.Name - at.Qty - 0.05,
                    summed ? QStringLiteral("QUANTITY DELIVERED") : QStringLiteral("QUANTITY"));
            caption(dangerous ? "ppLDangerousGoods" : "ppLDescription", at.Name, at.Code - at.Name - 0.05,
                    dangerous ? QStringLiteral("DANGEROUS GOODS") : QStringLiteral("DESCRIPTION"));
            caption(dangerous ? "ppLCodeDanger" : "ppLCode", at.Code, codeW, QStringLiteral("PRODUCT CODE"));
            caption(dangerous ? pre + "DangerUnitWeightHeader" : "ppLUnitWeight", at.Unit, unitW,
                    imperial ? QStringLiteral("UNIT WEIGHT (LB)") : QStringLiteral("UNIT WEIGHT (KG)"));
            caption(dangerous ? "ppLTotalWeightDanger" : "ppLTotalWeight", at.Weight, weightW,
                    imperial ? QStringLiteral("TOTAL WEIGHT (LB)") : QStringLiteral("TOTAL WEIGHT (KG)"));
            if (dangerous) {
                caption("ppLPrimClass", at.Class, dg.SubCaption() - at.Class - 0.03, QStringLiteral("PRIM CLASS"));
                caption("ppLSubClass", dg.SubCaption() + 0.02, dg.UnLine - dg.SubCaption() - 0.04, QStringLiteral("SUB CLASS"));
                caption(pre + "DangerUNHeader", dg.Un(), dg.UnWidth, QStringLiteral("UN"));
                caption(pre + "DangerPackageGroupHeader", dg.Pg(), each - dg.Pg() - 0.02, QStringLiteral("P.G"));
            }
            if (valued) {
                caption(dangerous ? "ppLCostEachDanger" : "ppLCostEach", each, at.Cost - each - 0.05, QStringLiteral("COST EACH"));
                caption(dangerous ? "ppLTotalCostDanger" : "ppLTotalCost", at.Cost, 8.0 - at.Cost, QStringLiteral("TOTAL COST"));
            }
        }
        if (summed) {
            // The groups nest in the order they are added, and a group breaks when its value
            // changes from one row to the next. Two neighbouring rows of the same product, code,
            // tank and unit weight with 10 and 15 delivered give one line of 25. Rows that belong
            // together must arrive next to each other, or they print as separate lines.
            for (const char* f : {"DANGEROUSGOODS", "PROD_NAME", "PROD_CODE"}) c->AddGroup(QString("ppGroup") + f, f, false, false);
            // The valued ticket has no tank group, so the same product from two tanks can share a
            // line. This goes together with the tanks flag below, which keeps tank names off that
            // ticket.
            if (!valued) c->AddGroup("ppGroupTank", "TANK_UNIQUENUM", false, false);
            TppGroup* g = c->AddGroup("ppGroupUnitWeight", "UNITWEIGHT", false, true);
            // The footer of the innermost group is the printed line. The detail band is closed so
            // that the single rows feed the sums without showing.
            band = g->FooterBand;
            c->DetailBand()->Height = 0;
            c->DetailBand()->Visible = false;
            auto* qty = band->Add<TppDBCalc>("ppQtyDelivered", at.Qty, 0.02, at.Name - at.Qty - 0.05, 0.2);
            qty->DataPipeline = lines;
            qty->DataField = "CREDITQUANTITY";
            // Restarts the sum for the next group; without it each line would carry the quantities
            // of the lines before it.
            qty->ResetGroup = g;
            qty->OnGetText = [](TppComponent*, QString& t) { t = TrimTicketDecimals(t); };
            auto* weight = band->Add<TppDBCalc>("ppWeight", at.Weight, 0.02, weightW, 0.2);
            weight->DataPipeline = lines;
            weight->DataField = "WEIGHT";
            weight->ResetGroup = g;
        } else {
            band = c->DetailBand();
            auto* qty = band->Add<TppDBText>("ppQuantity", at.Qty, 0.02, at.Name - at.Qty - 0.05, 0.2);
            qty->DataPipeline = lines;
            // The pick list shows the allocated quantity, while the delivery tickets sum
            // CREDITQUANTITY.
            qty->DataField = "CREDITALLOCATED";
            qty->OnGetText = [](TppComponent*, QString& t) { t = TrimTicketDecimals(t); };
            auto* weight = band->Add<TppDBText>("ppWeight", at.Weight, 0.02, weightW, 0.2);
            weight->DataPipeline = lines;
            weight->DataField = "WEIGHT";
        }
        band->Dynamic = true;
        band->Height = 0.25;
        auto* name = band->Add<TppMemo>(dangerous ? "ppDBMemoDangerProd_Name" : "ppDBNoDangerProd_Name", at.Name, 0.02,
                                        at.Code - at.Name - 0.05, 0.2);
        name->Stretch = true;
        name->OnGetMemo = [this, lines, dangerous](TppComponent*, QStringList& out) {
            out = ProductNameMemo(lines, dangerous).split('\n');
            // Another wholesaler's product names its wholesaler under it.
            const QString whole = LineWholesaler(lines);
            if (!whole.isEmpty()) {
                // The spacing row is taken off first so that it does not end up between the
                // product and what follows. The wholesaler then goes in at index 1, right under
                // the first row and ahead of any lots or note.
                if (!out.isEmpty() && out.last().trimmed().isEmpty()) out.removeLast();
                out.insert(1, whole);
            }
        };
        TicketHeading::AddProductReportLink(this, band, name, lines, ThinTicketHeader, dangerous ? "ppShape1" : "ppShape21");
        // With the warehouse's option a thin line parts one product from the next.
        auto* separator = band->Add<TppLine>(dangerous ? "ppLineDanger" : "ppLineNoDanger", 0.3, 0, 7.5, 0.01);
        separator->Position = TppLinePosition::Bottom;
        separator->Weight = 0.5;
        // The line takes the band's height and draws at its bottom, so it stays below the product
        // text when that wraps and the band grows.
        separator->ParentHeight = true;
        separator->OnPrint = [](TppComponent* c) { c->Visible = QVN_Login().WarehouseOptionFlags.ShowLinesPickListProducts; };
        // A line from a tank names it (and its oil/water ratio), and with the warehouse's
        // option its pallet count, beside the product, which wraps in the room left.
        const bool tanks = !valued;
        auto* tank = band->Add<TppVariable>(dangerous ? "ppDangerTank" : "ppNoDangerTank", 0, 0.02, 0.7, 0.2);
        auto* ow = band->Add<TppVariable>(dangerous ? "ppDangerOW" : "ppNoDangerOW", 0, 0.02, 0.6, 0.2);
        auto* pallets = band->Add<TppVariable>(dangerous ? "ppDangerQtyPal" : "ppNoDangerQtyPal", 0, 0.02, 0.8, 0.2);
        const double nameRight = at.Code - 0.05;
        // Sets the visibility, text and position of all three side items and the width of the name
        // from the current row. It is attached to all four items, so it does not matter which of
        // them prints first; repeated calls for one row give the same result. The lambda captures
        // copies and pointers, never the local column table.
        auto layout = [tanks, lines, name, tank, ow, pallets, nameRight, nameLeft = at.Name](TppComponent*) {
            const bool inTank = tanks && PipeFloat(lines, "TANK_UNIQUENUM") > 0;
            const double o = PipeText(lines, "INVERT_O").toDouble(), w = PipeText(lines, "INVERT_W").toDouble();
            tank->Visible = inTank;
            tank->Value = inTank ? "TANK " + PipeText(lines, "TANK_NAME") : QString();
            ow->Visible = inTank && o > 0;
            // Oil 80 and water 20 give "O/W 80/20"; without a water figure the text is "O/W 80". A
            // line without an oil figure, or not from a tank, shows no ratio.
            ow->Value = ow->Visible ? "O/W " + PipeText(lines, "INVERT_O") + (w > 0 ? "/" + PipeText(lines, "INVERT_W") : QString())
                                    : QString();
            pallets->Visible = QVN_Login().WarehouseOptionFlags.PrintQtyPallet;
            pallets->Value = pallets->Visible
                                 ? "QTY PAL " + TrimTicketDecimals(QString::number(PipeFloat(lines, "QTYPALLET"), 'f', 3))
                                 : QString();
            // Items are placed from the right edge inward, and hidden ones take no room. On a
            // plain ticket the edge is 3.95: the ratio goes to 3.35 and the tank to 2.65, leaving
            // the name 2.65 - 1.05 - 0.05 = 1.55. With none of them visible the name gets 2.85.
            // Starting again from nameRight matters, as the previous row may have shown other
            // items.
            double right = nameRight;
            for (TppVariable* item : {ow, tank, pallets})
                if (item->Visible) {
                    right -= item->Width;
                    item->Left = right;
                }
            name->Width = right - nameLeft - 0.05;
        };
        name->OnPrint = layout;
        for (TppVariable* item : {tank, ow, pallets}) item->OnPrint = layout;
        auto* code = band->Add<TppDBText>("ppProdCode", at.Code, 0.02, codeW, 0.2);
        code->DataPipeline = lines;
        code->DataField = "PROD_CODE";
        auto* unit = band->Add<TppDBText>(dangerous ? pre + "DangerUnitWeight" : "ppUnitWeight", at.Unit, 0.02, unitW, 0.2);
        unit->DataPipeline = lines;
        unit->DataField = "UNITWEIGHT";
        // A pallet line with zero unit weight prints an empty cell instead of a zero. Warehouses
        // with the SortTicketProducts option keep the figure. The name just has to begin with
        // "PALLET", in either case.
        unit->OnGetText = [lines](TppComponent*, QString& t) {
            if (!QVN_Login().WarehouseOptionFlags.SortTicketProducts &&
                PipeText(lines, "PROD_NAME").toUpper().startsWith("PALLET") && PipeFloat(lines, "UNITWEIGHT") == 0)
                t.clear();
        };
        if (dangerous) {
            auto* cls = band->Add<TppDBText>("ppPrimClass", at.Class, 0.02, dg.SubCaption() - at.Class - 0.03, 0.2);
            cls->DataPipeline = lines;
            cls->DataField = "PRIMARYCLASS";
            cls->OnGetText = [](TppComponent*, QString& t) { DropZeroDecimals(nullptr, t); };
            auto* subClass = band->Add<TppVariable>("ppSubClass", dg.SubCaption() + 0.02, 0.02,
                                                    dg.UnLine - dg.SubCaption() - 0.04, 0.2);
            // The first sub class stands plain and the second in brackets: 6.1 and 8 give
            // "6.1(8)", and a second one alone gives "(8)". Zero means no sub class. The product
            // text from ProductNameMemo differs in that it brackets both.
            subClass->OnCalc = [lines](TppComponent*, QVariant& v) {
                auto figure = [](double x) { return x == std::floor(x) ? QString::number(x, 'f', 0) : QString::number(x, 'f', 1); };
                const double one = PipeFloat(lines, "SUBCLASS1"), two = PipeFloat(lines, "SUBCLASS2");
                v = (one > 0 ? figure(one) : QString()) + (two > 0 ? "(" + figure(two) + ")" : QString());
            };
            auto* pg = band->Add<TppDBText>(pre + "DangerPackageGroup", dg.Pg(), 0.02, each - dg.Pg() - 0.02, 0.2);
            pg->DataPipeline = lines;
            pg->DataField = "PACKAGEGROUP";
            auto* un = band->Add<TppDBText>(pre + "DangerUN", dg.Un(), 0.02, dg.UnWidth, 0.2);
            un->DataPipeline = lines;
            un->DataField = "UN";
            // A zero UN number, or text that is no number, leaves the cell empty.
            un->OnGetText = [](TppComponent*, QString& t) {
                if (t.toDouble() == 0) t.clear();
            };
            TicketHeading::AddDangerColumnLines(title, band, pre, dg, 0.02, 0.3);
        }
        if (valued) {
            auto* each = band->Add<TppVariable>("ppCostEach", dg.Right(), 0.02, at.Cost - dg.Right() - 0.05, 0.2);
            each->TextAlignment = TppAlignment::Right;
            each->OnCalc = [this, lines](TppComponent*, QVariant& v) {
                // The raw value is read here because PipeFloat would turn NULL into 0 and hide the
                // difference. A named product without a value prints "N/A" and sets ValueMissing,
                // which makes the total's caption say it is approximate; a row with no product
                // name prints 0.00.
                const QVariant value = lines->GetFieldValue(QStringLiteral("PROD_VALUE"));
                if (value.isNull() && !PipeText(lines, "PROD_NAME").isEmpty()) {
                    ValueMissing = true;
                    v = QStringLiteral("N/A");
                } else {
                    v = QString::number(value.toDouble(), 'f', 2);
                }
            };
            auto* cost = band->Add<TppVariable>("ppTotalCost", at.Cost, 0.02, 8.0 - at.Cost, 0.2);
            cost->TextAlignment = TppAlignment::Right;
            cost->OnCalc = [this, lines](TppComponent*, QVariant& v) {
                const double c = PipeFloat(lines, "CREDITQUANTITY") * PipeFloat(lines, "PROD_VALUE");
                // Both product subreports add to this one total, which the ppMemoTotal memo later
                // prints and clears. This handler has a side effect: calling it once more for the
                // same line, as the heading's loop does with its variables, would count that line
                // twice. A missing value adds 0.
                RunningValueTotal += c;
                v = QString::number(c, 'f', 2);
            };
        }
        if (dangerous) {
            TppBand* sum = c->SummaryBand();
            sum->Height = 0.5;
            sum->Dynamic = true;
            sum->Add<TppLabel>("ppLDGWeight", 4.4, 0.02, 1.9, 0.2)->Caption =
                QVN_Login().WarehouseOptionFlags.Imperial ? "TOTAL D/G WEIGHT (LB)" : "TOTAL D/G WEIGHT (KG)";
            // This sum has no reset group, so it runs over the whole subreport. The name hides the
            // outer dg, which is not needed any more at this point.
            auto* dg = sum->Add<TppDBCalc>("ppDGWeight", 6.3, 0.02, 1.0, 0.2);
            dg->DataPipeline = lines;
            dg->DataField = "WEIGHT";
        }
    };

    // Assembles one report: the heading, a detail band with both product subreports, rentals,
    // texts and stamp, and then the footer. pickList and valued are not both true in the calls
    // below, and the column layout assumes that.
    auto body = [this, heading, lineBand](TppReport& r, const QString& title, bool pickList, bool valued) {
        r.PrinterSetup.PrinterName = "Default";
        TppBand* head;
        if (pickList) {
            r.DataPipeline = &ppDBTicketHeader;
            head = r.HeaderBand();
        } else {
            // The delivery tickets run on the list of copies, one group per TICKETNO with a page
            // break between them. The heading sits in the group header instead of the page header,
            // so it belongs to the copy and can show that copy's caption.
            r.DataPipeline = &DM->ppDBThinTicketCopies;
            TppGroup* copies = r.AddGroup("ppGroupCopies", "TICKETNO", true, false);
            copies->NewPage = true;
            head = copies->HeaderBand;
        }
        heading(head, title, pickList, valued);
        TppBand* d = r.DetailBand();
        d->Dynamic = true;
        d->Height = 1.2;
        // The dangerous goods come first. Both subreports stretch with their lines, so the
        // positions given to the items below them are starting points and not final places.
        auto* danger = d->Add<TppSubReport>("ppSubReport1", 0, 0, 8, 0.3);
        danger->Stretch = true;
        lineBand(danger, &ppDBTicketItemsDanger, true, pickList, valued);
        auto* other = d->Add<TppSubReport>("ppSubReport2", 0, 0.35, 8, 0.3);
        other->Stretch = true;
        lineBand(other, &ppDBTicketItemsNoDanger, false, pickList, valued);
        // The rental units that go out with the ticket, after its lines; none, no band.
        // The valued ticket's total stands right under the lines, before what follows them.
        const double below = valued ? 0.25 : 0;
        d->Height += below + 0.1;
        auto* rentals = d->Add<TppSubReport>(pickList ? "ppSubReportPLRentals" : "ppSubReportRentals", 0, 0.67 + below, 8, 0.02);
        rentals->Stretch = true;
        TppChildReport* units = rentals->Report();
        units->DataPipeline = &DM->ppDBThinRentalUnits;
        TppBand* unitsHead = units->TitleBand();
        unitsHead->Height = 0.25;
        unitsHead->Add<TppLabel>("ppLRentalsIncluded", 0.3, 0.05, 1.6, 0.2)->Caption = "Rentals Included";
        unitsHead->Add<TppLabel>("ppLRentalSerial", 2.0, 0.05, 1.0, 0.2)->Caption = "Serial No";
        unitsHead->Add<TppLabel>("ppLRentalDescription", 3.1, 0.05, 2.0, 0.2)->Caption = "Description";
        TppBand* unitRow = units->DetailBand();
        unitRow->Height = 0.2;
        const struct {
            const char* Name;
            const char* Field;
            double Left, Width;
        } unitColumns[] = {{"ppRentalUnitName", "UNIT_NAME", 0.3, 1.6},
                           {"ppRentalSerialNo", "SERIAL_NO", 2.0, 1.0},
                           {"ppRentalDescription", "DESCRIPTION", 3.1, 4.5}};
        // Read from the row the band prints (the description is a memo column).
        for (const auto& col : unitColumns) {
            auto* t = unitRow->Add<TppVariable>(col.Name, col.Left, 0, col.Width, 0.2);
            const QString field = QLatin1String(col.Field);
            // The column name is copied into the handler as a string, since the table it comes
            // from ends with this lambda.
            t->OnPrint = [field](TppComponent* c) {
                static_cast<TppVariable*>(c)->Value = FieldText(DM->ThinRentalUnits, field).trimmed();
            };
        }
        auto* tdg = d->Add<TppMemo>(pickList ? "ppMemoTDG_PL" : "ppMemoTDG_DT", 0.3, 0.7 + below, 7.5, 0.2);
        tdg->Stretch = true;
        // Visibility is settled again here from the actual lines, after the setting made at report
        // start. A delivery ticket without a declaration hides the memo, while the pick list has
        // at least its count notice.
        tdg->OnGetMemo = [this, pickList](TppComponent* c, QStringList& lines) {
            if (!TdgDeclaration.isEmpty()) lines = TdgDeclaration.split('\n');
            // The pick list's count notice follows the declaration, however long it is.
            if (pickList) lines << QStringLiteral("SUBJECT TO WAREHOUSE COUNT");
            c->Visible = !lines.isEmpty();
        };
        // The declaration, the description and the comment each keep below the one before,
        // however many lines that one took.
        auto* desc = d->Add<TppDBMemo>("ppDBMemoDescription", 0.3, 0.9 + below, 7.5, 0.2);
        desc->ShiftRelativeTo = tdg;
        desc->DataPipeline = &ppDBTicketHeader;
        desc->DataField = "DESCRIPTION";
        desc->Stretch = true;
        auto* pick = d->Add<TppMemo>("ppDBMemoPickComment", 0.3, 1.1 + below, 7.5, 0.2);
        pick->Stretch = true;
        pick->ShiftRelativeTo = desc;
        pick->OnGetMemo = [this, pickList](TppComponent* c, QStringList& lines) {
            const QString text = Header(this, "PICKCOMMENT");
            // The comment memo disappears when there is no text, so the bare label "PICKLIST
            // COMMENTS: " is not printed. Delivery tickets print the comment without that label.
            c->Visible = !text.isEmpty();
            if (c->Visible) lines = QStringList{(pickList ? "PICKLIST COMMENTS: " : "") + text};
        };
        if (pickList) {
            auto* stamp = TicketHeading::AddLoadedStamp(d, ThinTicketHeader, 0.3, 1.35 + below, 2.2);
            stamp->ShiftRelativeTo = pick;
            // Below the comment when there is one, else below the description.
            stamp->OnPrint = [this, stamp, pick, desc](TppComponent*) {
                // The anchor is chosen again for each ticket because the comment memo is hidden
                // when empty. The cast gives both branches of the conditional the same pointer
                // type.
                stamp->ShiftRelativeTo = Header(this, "PICKCOMMENT").isEmpty() ? static_cast<TppComponent*>(desc) : pick;
            };
        }

        if (valued) {
            auto* total = d->Add<TppMemo>("ppMemoTotal", 4.3, 0.67, 3.7, 0.2);
            total->TextAlignment = TppAlignment::Right;
            // Runs after the product lines have added up their costs. The text is built first and
            // the total cleared afterwards, so that the next copy starts from 0; clearing it
            // earlier would print 0.00, and leaving it would make the second copy show double.
            total->OnGetMemo = [this](TppComponent*, QStringList& lines) {
                lines = QStringList{(ValueMissing ? QStringLiteral("Approximate Total Cost")
                                                  : QStringLiteral("Total Cost (applicable taxes not included)")) +
                                    "  " + QString::number(RunningValueTotal, 'f', 2)};
                RunningValueTotal = 0;
            };
        }
        TppBand* foot = r.FooterBand();
        foot->Height = 1.65;
        auto* carrier = foot->Add<TppVariable>("ppCarrier", 0.3, 0.05, 3.5, 0.2);
        carrier->OnCalc = [this](TppComponent*, QVariant& v) { v = "CARRIER : " + Header(this, "CARRIER_NAME"); };
        auto* unit = foot->Add<TppVariable>("ppUnit", 0.3, 0.25, 3.5, 0.2);
        unit->OnCalc = [this](TppComponent*, QVariant& v) {
            const QString van = Header(this, "VAN_ID"), type = Header(this, "VAN_TYPE");
            // Type "V" with van 12 gives "VAN 12", type "H" gives "HI-BOY 12", and other types
            // give the bare id. Without a van id the type is ignored and the truck stands alone.
            const QString vanText = van.isEmpty() ? QString() : type == "V" ? "VAN " + van : type == "H" ? "HI-BOY " + van : van;
            v = "UNIT : " + Header(this, "TRUCK_ID") + (vanText.isEmpty() ? QString() : "  " + vanText);
        };
        auto* truckTicket = foot->Add<TppVariable>("ppTruckTicket", 0.3, 0.65, 3.5, 0.2);
        truckTicket->OnCalc = [this](TppComponent*, QVariant& v) {
            // Skips the first two characters of the id and prints at most the next twelve:
            // "TT000123" becomes "000123". A shorter id just prints what is left.
            v = "TRUCK TICKET " + Header(this, "TRUCK_TICKET_ID").mid(2, 12);
        };
        auto* driver = foot->Add<TppVariable>("ppDriver", 0.3, 0.45, 3.5, 0.2);
        driver->OnCalc = [this](TppComponent*, QVariant& v) { v = "DRIVER : " + Header(this, "DRIVER_NAME"); };
        auto* weight = foot->Add<TppVariable>("ppTotalWeight", 4.2, 0.05, 3.5, 0.2);
        weight->OnCalc = [this](TppComponent*, QVariant& v) {
            // The weight dataset may not be open, in which case 0.00 is printed instead of reading
            // a field from a closed dataset.
            v = (QVN_Login().WarehouseOptionFlags.Imperial ? "TOTAL WEIGHT (LB) " : "TOTAL WEIGHT (KG) ") +
                QString::number(ThinTicketItemsWT.Active() ? ThinTicketItemsWT.FieldByName("TOTALWEIGHT")->AsFloat() : 0, 'f', 2);
        };
        auto* user = foot->Add<TppVariable>("ppLUser", 4.2, 0.25, 3.5, 0.2);
        // A long user name keeps the print date within the page.
        user->Font.Size = 8;
        user->OnCalc = [this](TppComponent*, QVariant& v) {
            TQVN_Session& s = QVN_Login();
            // A preview has not been printed by anyone, so the whole text, date included, is left
            // out.
            if (s.PreviewOnly) {
                v = QString();
                return;
            }
            QString who = Header(this, "LASTUSER_NAME");
            // The current user stands in for a missing name just until the ticket is marked as
            // printed. On a later print the current user may not be the one who created it, so the
            // name then stays blank.
            if (who.isEmpty() && Header(this, "PRINTED") != "T") who = s.UserFullName;
            v = "Created by " + who + "   Printed " +
                QLocale(QLocale::English).toString(QDate::currentDate(), QStringLiteral("MMM dd, yyyy")).toUpper();
        };
        auto* completed = foot->Add<TppVariable>("ppCompleted", 0.3, 0.85, 3.8, 0.2);
        completed->OnCalc = [this](TppComponent* c, QVariant& v) {
            // The posting time of this print, else the ticket's own completion.
            QDateTime when = QVN_Login().CompletedDateTime;
            const TField* f = ThinTicketHeader.FindField(QStringLiteral("DATETIMECOMPLETED"));
            if (!when.isValid() && f && !f->IsNull()) when = f->AsDateTime();
            // With neither a posting time nor a stored completion the row is hidden. "MST" is a
            // fixed label; the time is formatted as it comes, with no conversion here.
            c->Visible = when.isValid();
            v = c->Visible ? "Completed MST " + QLocale::c().toString(when, QStringLiteral("MMM dd, yyyy hh:mm AP"))
                           : QString();
        };
        auto* county = foot->Add<TppVariable>("ppCounty", 4.2, 0.45, 3.5, 0.2);
        county->OnCalc = [this](TppComponent* c, QVariant& v) {
            TQVN_Session& s = QVN_Login();
            const QString name = Header(this, "COUNTY_NAME");
            // Two separate settings are at work: UseUSACounties decides whether the row shows, and
            // WarehouseInUSA whether the county's name follows the label.
            c->Visible = s.UseUSACounties && !name.isEmpty();
            v = "COUNTY : " + (s.WarehouseInUSA ? name : QString());
        };
        auto* tarp = foot->Add<TppLabel>(pickList ? "ppLBTarped2" : "ppLBTarped1", 4.2, 0.85, 3.6, 0.2);
        tarp->Caption = "ALL FLATBEDS MUST BE TARPED  TO THE DECK";
        tarp->OnPrint = [pickList](TppComponent* c) {
            const TWarehouseOptions& o = QVN_Login().WarehouseOptionFlags;
            auto* label = static_cast<TppLabel*>(c);
            // The notice is for manufacture plants that have the flatbed option. Delivery tickets
            // of an imperial warehouse leave it out, but their pick list keeps it. An ERAP number
            // is subject to the same condition, as it uses this label.
            c->Visible = o.ManufacturePlant && o.ShowFlatbedStrapped && !(!pickList && o.Imperial);
            // The heading wholesaler's ERAP number takes the notice's place, in red.
            const QString erap = FieldText(DM->ThinWholeSalers, "ERAP_NUMBER").trimmed();
            // Caption, colour and alignment are set in both directions on each print, because the
            // label keeps what the last ticket gave it and would otherwise stay red and centred.
            label->Caption = erap.isEmpty() ? QStringLiteral("ALL FLATBEDS MUST BE TARPED  TO THE DECK") : erap;
            label->Font.Color = erap.isEmpty() ? QColor(Qt::black) : QColor(0xDD, 0, 0);
            label->TextAlignment = erap.isEmpty() ? TppAlignment::Left : TppAlignment::Center;
        };
        tarp->Tag = 4;
        // The check row of a manufacture plant and the statement block, both laid out at
        // each report start.
        AddFooterCheckRow(foot, pickList ? "2" : "1", [this] { return " Release No : " + Header(this, "MANUFACTURE_RELEASENO"); });
        AddFooterStatements(foot, pickList ? "2" : "1", 4.2, 0.66, 3.6, 0.42);
        // The emergency text under the signatures, on yellow.
        auto* yellow = foot->Add<TppMemo>(pickList ? "ppMemoYellowPL" : "ppMemoYellow", 0.3, 1.4, 3.8, 0.2);
        yellow->Transparent = false;
        yellow->Color = QColor(0xFF, 0xFF, 0x80);
        yellow->OnPrint = [](TppComponent* c) { FillEmergencyFooterMemo(static_cast<TppMemo*>(c)); };
        // The credit line beside the emergency text, within the page.
        auto* produced = foot->Add<TppVariable>("ppProducedBy", 4.2, 1.42, 3.6, 0.2);
        produced->Font.Size = 6;
        produced->OnPrint = [](TppComponent* c) {
            // Without a login form the credit line is left empty.
            static_cast<TppVariable*>(c)->Value = QVN_LoginForm ? QVN_LoginForm->ProducedByText() : QString();
        };
        if (pickList) foot->Add<TppLabel>("ppLoadedBy", 0.3, 1.15, 4, 0.2)->Caption = "LOADED BY ____________________";
        else foot->Add<TppLabel>("ppSignatures", 0.3, 1.15, 7.5, 0.2)->Caption =
                 "DRIVER ______________   SHIPPER ______________   RECEIVER ______________";
    };
    // The three calls differ just in the report, title and the two flags. The plain and the valued
    // delivery ticket share most component names, so code that looks an item up must search within
    // the right report, as ppDTReportStartFirstPass does.
    body(ppPLReport, "PICK LIST", true, false);
    body(ppDTReport, "DELIVERY TICKET", false, false);
    body(ppDTVReport, "DELIVERY TICKET", false, true);
}
