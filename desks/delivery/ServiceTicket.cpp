/*
 * Prices the service and tax lines of truck and van tickets, numbers the tickets and supplies the
 * statements and wording that differ between the two families. The lines live in the in-memory
 * table RxTicketItems. A pricing pass reads them with Lines, runs Price over that copy and writes
 * the result back with StoreLines, which finds each row by sort order and service key. The tables'
 * change handler sets ServicesChanged unless Loading is on, so code that fills them for its own
 * purposes has to hold Loading meanwhile.
 */
#include "desks/delivery/ServiceTicket.h"

#include "desks/common/DeskFields.h"
#include "platform/data/Field.h"
#include "statements/StatementRegistry.h"

#include <algorithm>
#include <cmath>

using DeskFields::SetField;

namespace ServiceTicket {

bool IsTax(const QString& billingMethod) { return billingMethod.trimmed().compare("TAX", Qt::CaseInsensitive) == 0; }

// Lines with these methods keep the price typed on them when Price reprices; other services fall
// back to PricePrevious.
bool IsPriceOverride(const QString& billingMethod)
{
    const QString m = billingMethod.trimmed().toUpper();
    return m == QLatin1String("EXTRA") || m == QLatin1String("FLAT RATE");
}

// Nothing is put between name and percent here, so any gap must come from FormatPercentText.
QString TaxLabel(const QString& name, double rate)
{
    QString percent;
    FormatPercentText(percent, rate);
    return name.trimmed() + percent;
}

// Changes the caller's vector: lines without a service key are removed and the rest reordered.
// With reprice off, the stored prices and totals are only summed. For a tax line Price is a
// percentage: services of 100 and 50 with a 5 percent tax give 150 * 5 / 100 = 7.50.
TServiceTotals Price(std::vector<TServiceLine>& lines, bool reprice, bool compound)
{
    TServiceTotals t;
    lines.erase(std::remove_if(lines.begin(), lines.end(), [](const TServiceLine& l) { return l.ServUniqueNum <= 0; }),
                lines.end());
    // Without a service the ticket is not complete, whatever taxes it holds.
    t.IncompletePricing = std::none_of(lines.begin(), lines.end(), [](const TServiceLine& l) { return !IsTax(l.BillingMethod); });
    // Services before taxes, each group in its sort order: a tax's base is every service.
    std::stable_sort(lines.begin(), lines.end(), [](const TServiceLine& a, const TServiceLine& b) {
        const bool ta = IsTax(a.BillingMethod), tb = IsTax(b.BillingMethod);
        if (ta != tb) return !ta;
        return a.SortOrder < b.SortOrder;
    });
    for (TServiceLine& l : lines) {
        if (IsTax(l.BillingMethod)) continue;
        if (reprice) {
            if (!IsPriceOverride(l.BillingMethod)) l.Price = l.PricePrevious;
            l.Total = l.Price * l.Qty;
        }
        // One service with a zero total marks the whole ticket incomplete, and a repricing pass
        // then sets its taxes to zero. This loop must therefore finish before the taxes are worked
        // out.
        if (l.Total == 0) t.IncompletePricing = true;
        t.ServicesSubTotal += FixedPoint4::FromValue(l.Total);
    }
    FixedPoint4 taxBase = t.ServicesSubTotal;
    for (TServiceLine& l : lines) {
        if (!IsTax(l.BillingMethod)) continue;
        if (reprice) {
            l.Qty = 1;
            l.Total = t.IncompletePricing
                          ? 0.0
                          : double(static_cast<long double>(l.Price) * taxBase.Count() / 100.0L / 10000.0L);
        }
        // Compounding lets each tax raise the base of the next. On 150.00, a 5 percent tax gives
        // 7.50, and a following 10 percent tax is then 15.75 instead of 15.00.
        if (compound) taxBase += FixedPoint4::FromValue(l.Total);
        // The label and amount slots are limited. A tax beyond them is not listed but still counts
        // in TaxesTotal and GrandTotal.
        if (t.TaxCount < int(t.TaxLabel.size())) {
            t.TaxLabel[t.TaxCount] = TaxLabel(l.ServName, l.Price);
            t.TaxAmount[t.TaxCount] = l.Total;
            ++t.TaxCount;
        }
        t.TaxesTotal += FixedPoint4::FromValue(l.Total);
    }
    for (const TServiceLine& l : lines) t.GrandTotal += FixedPoint4::FromValue(l.Total);
    return t;
}

// A ticket that has a number takes it from the last six characters of its id when these parse, so
// "TT000123" gives 123; otherwise ticketNo stands. A ticket numbered 0 gets the next one: with
// curNo 41 that is 42, or 41 when isFinal is set, but not less than startNo.
int TicketNumber(int ticketNo, const QString& ticketId, int curNo, int startNo, bool isFinal)
{
    int number = ticketNo;
    if (ticketNo != 0 && ticketId.trimmed().size() > 5) {
        bool ok = false;
        const int tail = ticketId.trimmed().right(6).toInt(&ok);
        if (ok) number = tail;
    }
    if (ticketNo == 0) number = std::max(curNo + (isFinal ? 0 : 1), startNo);
    return number;
}

// Pads to six digits, the width TicketNumber reads back: family "TT", prefix "A" and 123 give
// "TTA000123". A longer number is not cut.
QString FinalTicketId(const QString& family, const QString& prefix, int number)
{
    return family + prefix.trimmed() + QString::asprintf("%06.6d", number);
}

// An empty result means there is no statement for this stock type; "MR" has one only for a family
// starting with T.
QString MakeStatementFor(const QString& family, const QString& stockType)
{
    const QString f = family.left(1).toUpper();
    const QString t = stockType.trimmed().toUpper();
    // The same procedures make the truck and the van ticket; each desk reads its key.
    if (t == QLatin1String("DT")) return StatementText(QStringLiteral("Select_W_DTT_POST"));
    if (t == QLatin1String("CT")) return StatementText(QStringLiteral("Select_W_CTT_POST"));
    if (t == QLatin1String("ST")) return StatementText(QStringLiteral("Select_W_STT_POST"));
    if (t == QLatin1String("FT")) return StatementText(QStringLiteral("Select_W_FTT_POST"));
    if (t == QLatin1String("MR") && f == QLatin1String("T")) return StatementText(QStringLiteral("Select_W_MTT_POST"));
    return QString();
}

// The statements are meant to run in list order, since the two session settings must enclose the
// ticket updates. An oldRef of 7 gives five statements; an oldRef of 0 drops the one for the
// former reference and gives four.
QStringList ReferenceChange(const QString& family, int house, int mud, int oldRef, int newRef, int ticket)
{
    const QString f = family.left(1).toUpper();
    const bool truck = f == QLatin1String("T");
    const QString tickets = QStringLiteral("Update_TICKETS");
    QStringList out{StatementText(QStringLiteral("Update_SESSION_VARS"), QStringLiteral("APPLY_LOCKUNLOCK_F"), {})};
    if (oldRef > 0)
        out << StatementText(tickets, truck ? QStringLiteral("TT_F_3") : QStringLiteral("VT_F_3"),
                             {{QStringLiteral("HOUSE_UNIQUENUM"), house},
                              {QStringLiteral("MUD_UNIQUENUM"), mud},
                              {QStringLiteral("REF_TICKET_UNIQUENUM"), oldRef}});
    out << StatementText(tickets, truck ? QStringLiteral("TT_T") : QStringLiteral("VT_T"), {{QStringLiteral("VALUE"), newRef}})
        << StatementText(tickets, QStringLiteral("REF_TICKET_UNIQUENUM_TICKET_UNIQUENUM"),
                         {{QStringLiteral("REF_TICKET_UNIQUENUM"), newRef}, {QStringLiteral("TICKET_UNIQUENUM"), ticket}})
        << StatementText(QStringLiteral("Update_SESSION_VARS"), QStringLiteral("APPLY_LOCKUNLOCK_NULL"), {});
    return out;
}

// Adds the enclosing quotes itself, so callers must not: rig's becomes 'rig''s'.
QString SqlText(const QString& text) { return "'" + QString(text).replace("'", "''") + "'"; }

// Rounds to six decimals and drops trailing zeros: 12.5 stays "12.5" and 3 loses its point as
// well. A tiny negative such as -0.0000001 would end as "-0" and becomes "0", as do infinity and
// NaN.
QString SqlNumber(double value)
{
    if (!std::isfinite(value)) return QStringLiteral("0");
    QString t = QString::number(value, 'f', 6);
    if (t.contains('.')) {
        while (t.endsWith('0')) t.chop(1);
        if (t.endsWith('.')) t.chop(1);
    }
    return t == QLatin1String("-0") ? QStringLiteral("0") : t;
}

}  // namespace ServiceTicket

// Built once on first use and shared by reference. Members not set here keep the defaults of
// TServiceFamily.
const TServiceFamily& TServiceFamily::Truck()
{
    static const TServiceFamily f = [] {
        TServiceFamily t;
        t.Letter = "T";
        t.Prepared = "TP";
        t.Final = "TT";
        t.StandAlone = "TL";
        t.Caption = "Truck Ticket";
        t.CompletedField = "TT_COMPLETED";
        t.PrintItems = "TTTICKETPRINTITEMS";
        t.ReprintTab = "T/T";
        t.DeletedKind = "Truck";
        t.KindWord = "TRK";
        t.TicketWord = "TRUCK TICKET";
        t.KillWord = "Truck Ticket";
        t.KillVerb = "delete";
        t.KillVerbIng = "deleting";
        t.NewKeyField = "TT_UNIQUENUM";
        t.PriceTitle = "Price";
        t.ShowTaxes = "Select Taxes";
        t.ShowServices = "Select Services";
        return t;
    }();
    return f;
}

// Starts as a copy of Truck, so a member newly set there also applies to vans unless it is
// overridden here.
const TServiceFamily& TServiceFamily::Van()
{
    static const TServiceFamily f = [] {
        TServiceFamily v = Truck();
        v.Letter = "V";
        v.Prepared = "VP";
        v.Final = "VT";
        v.StandAlone = "VL";
        v.Caption = "Van Rental Ticket";
        v.CompletedField = "VT_COMPLETED";
        v.PrintItems = "VTTICKETPRINTITEMS";
        v.ReprintTab = "V/T";
        v.DeletedKind = "Van";
        v.KindWord = "VAN";
        v.TicketWord = "RENTAL TICKET";
        v.QuestionLead = " ";
        v.KillWord = "Van Rental";
        v.KillVerb = "kill";
        v.KillVerbIng = "killing";
        v.NewKeyField = "VT_UNIQUENUM";
        v.PriceTitle = "Rate";
        v.ShowTaxes = "Show Taxes";
        v.ShowServices = "Show Services";
        v.CompoundTaxes = v.QuietTaxToggle = v.ShowZeroQty = v.InsertAddsService = v.PrintTaxLines = true;
        v.UnknownTypeRunsDesigned = true;
        v.KillNeedsBlankTexts = false;
        return v;
    }();
    return f;
}

// ---------------------------------------------------------------------------------------

TServiceTicketTables::TServiceTicketTables()
{
    RxTickets.Name = QStringLiteral("RxTickets");
    RxTickets.FastFields = {
        "TICKET_UNIQUENUM,3,0", "TICKET_NO,3,0", "TICKET_ID,1,12", "TICKET_TYPE,1,2", "TICKET_STATUS,1,1",
        "HOUSE_UNIQUENUM,3,0", "DEST_HOUSE_UNIQUENUM,3,0", "MUD_UNIQUENUM,3,0", "CUST_UNIQUENUM,3,0",
        "USER_UNIQUENUM,3,0", "MudStock_UniqueNum,3,0", "Sales_Type,1,1", "Charge_Name,1,40", "Charge_Address,1,40",
        "Charge_City,1,42", "Charge_Postal,1,40", "MCharge_Name,1,40", "MCharge_Address,1,40", "MCharge_City,1,42",
        "MCharge_Postal,1,40", "SoldToSite_UniqueNum,3,0", "SoldToLSD,1,25", "ShipToSite_UniqueNum,3,0",
        "ShipToLSD,1,25", "CUST_NAME,1,40", "Address,1,50", "City,1,50", "PostalCode,1,50", "RIG,1,35",
        "WELLNAME,1,35", "WellCompleted,1,1", "WELLNO,1,20", "PURCHASEORDER,1,20", "AFENUMBER,1,20",
        "WORKORDERNUMBER,1,20", "MudMan,1,20", "MudManPhone,1,20", "Engineer,1,20", "EngineerPhone,1,20",
        "ISSUEDATE,9,0", "ORDERBY,1,15", "WorkPerformed,1,255", "Description,1,4000", "CARRIER_UNIQUENUM,3,0",
        "CARRIER_NAME,1,40", "Truck_UniqueNum,3,0", "Van_UniqueNum,3,0", "Driver_UniqueNum,3,0", "TRUCK_ID,1,12",
        "VAN_ID,1,12"};
    RxTicketItems.Name = QStringLiteral("RxTicketItems");
    RxTicketItems.FastFields = {"House_UniqueNum,3,0",     "Serv_Name,1,40",  "Serv_Price,7,0",
                                "Serv_UniqueNum,3,0",      "Serv_Qty,6,0",    "Billing_Method,1,20",
                                "Serv_Total,7,0",          "Veh_UniqueNum,3,0", "Serv_Type,1,1",
                                "Dest_House_UniqueNum,3,0", "Serv_Price_Previous,7,0", "Sort_Order,3,0"};
    RxTickets.FreeRecordsOnClose = RxTicketItems.FreeRecordsOnClose = true;
    DSRxTickets.SetDataSet(&RxTickets);
    DSRxTicketItems.SetDataSet(&RxTicketItems);
    // A notification without a field is not an edit and is ignored. The handler holds this
    // object's address, so the object must stay in place while its data sources can fire.
    auto changed = [this](TDataSource*, TField* f) {
        if (f && !Loading) ServicesChanged = true;
    };
    DSRxTickets.OnDataChange = changed;
    DSRxTicketItems.OnDataChange = changed;
}

// Empties both tables by reopening them, without counting that as a change. Loading ends up off
// whatever it was before, so a caller in the middle of its own load must switch it on again.
// SortCounter is not reset.
void TServiceTicketTables::Reset()
{
    Loading = true;
    for (TThinDataSet* t : {&RxTickets, &RxTicketItems}) {
        t->Close();
        t->Open();
    }
    Loading = false;
    ServicesChanged = false;
}

std::vector<TServiceLine> TServiceTicketTables::Lines()
{
    std::vector<TServiceLine> out;
    if (!RxTicketItems.Active()) return out;
    // A row still being edited is posted first so that its values are in the copy. This also
    // happens for callers that merely count or search, such as TaxLineCount.
    if (RxTicketItems.State() == dsEdit || RxTicketItems.State() == dsInsert) RxTicketItems.Post();
    // A read pass: the lines grid follows once at the end, not row by row.
    TControlsDisabled quiet(&RxTicketItems);
    for (RxTicketItems.First(); !RxTicketItems.Eof(); RxTicketItems.Next()) {
        TServiceLine l;
        l.ServUniqueNum = RxTicketItems.FieldByName("Serv_UniqueNum")->AsInteger();
        l.ServName = RxTicketItems.FieldByName("Serv_Name")->AsString();
        l.BillingMethod = RxTicketItems.FieldByName("Billing_Method")->AsString();
        l.Qty = RxTicketItems.FieldByName("Serv_Qty")->AsFloat();
        l.Price = RxTicketItems.FieldByName("Serv_Price")->AsFloat();
        l.PricePrevious = RxTicketItems.FieldByName("Serv_Price_Previous")->AsFloat();
        l.Total = RxTicketItems.FieldByName("Serv_Total")->AsFloat();
        l.SortOrder = RxTicketItems.FieldByName("Sort_Order")->AsInteger();
        out.push_back(l);
    }
    return out;
}

// Price reorders its vector, so rows are matched by sort order and key, not by position. Rows
// without a matching line stay as they are. Loading and ServicesChanged are put back at the end,
// so storing priced values does not look like a user's edit.
void TServiceTicketTables::StoreLines(const std::vector<TServiceLine>& lines)
{
    const bool was = Loading;
    const bool changed = ServicesChanged;
    Loading = true;
    // Rows whose key the pass dropped go; the others take their priced values.
    TControlsDisabled quiet(&RxTicketItems);
    RxTicketItems.First();
    while (!RxTicketItems.Eof()) {
        if (RxTicketItems.FieldByName("Serv_UniqueNum")->AsInteger() <= 0) {
            RxTicketItems.Delete();
            // No Next here: after the delete the cursor is already on the following row, which
            // would otherwise be skipped.
            continue;
        }
        const int sort = RxTicketItems.FieldByName("Sort_Order")->AsInteger();
        const int key = RxTicketItems.FieldByName("Serv_UniqueNum")->AsInteger();
        for (const TServiceLine& l : lines) {
            if (l.SortOrder != sort || l.ServUniqueNum != key) continue;
            const bool differs = RxTicketItems.FieldByName("Serv_Price")->AsFloat() != l.Price ||
                                 RxTicketItems.FieldByName("Serv_Total")->AsFloat() != l.Total ||
                                 RxTicketItems.FieldByName("Serv_Qty")->AsFloat() != l.Qty;
            if (differs) {
                RxTicketItems.Edit();
                SetField(RxTicketItems, "Serv_Price", l.Price);
                SetField(RxTicketItems, "Serv_Qty", l.Qty);
                SetField(RxTicketItems, "Serv_Total", l.Total);
                RxTicketItems.Post();
            }
            break;
        }
        RxTicketItems.Next();
    }
    Loading = was;
    ServicesChanged = changed;
}

void TServiceTicketTables::AddLine(int houseUniqueNum, int servUniqueNum, const QString& name, const QString& servType,
                                   const QString& billingMethod, double qty, double price)
{
    if (!RxTicketItems.Active()) RxTicketItems.Open();
    RxTicketItems.Append();
    SetField(RxTicketItems, "Serv_Name", name);
    SetField(RxTicketItems, "Serv_Price", price);
    SetField(RxTicketItems, "Serv_Type", servType);
    // Keeps the price as entered, which Price restores on repricing.
    SetField(RxTicketItems, "Serv_Price_Previous", price);
    SetField(RxTicketItems, "Billing_Method", billingMethod);
    SetField(RxTicketItems, "House_UniqueNum", houseUniqueNum);
    SetField(RxTicketItems, "Serv_UniqueNum", servUniqueNum);
    const bool tax = ServiceTicket::IsTax(billingMethod);
    SetField(RxTicketItems, "Serv_Qty", tax ? 1.0 : qty);
    // For a tax this is at first just its rate, 5 for 5 percent, until a repricing pass puts the
    // amount there.
    SetField(RxTicketItems, "Serv_Total", (tax ? 1.0 : qty) * price);
    ++SortCounter;
    // One counter serves both kinds, and the added 1000 places taxes behind services: a tax added
    // third gets 1003, a service added fourth gets 4.
    SetField(RxTicketItems, "Sort_Order", SortCounter + (tax ? 1000 : 0));
    RxTicketItems.Post();
}

int TServiceTicketTables::TaxLineCount()
{
    int n = 0;
    for (const TServiceLine& l : Lines())
        if (ServiceTicket::IsTax(l.BillingMethod)) ++n;
    return n;
}

// Searches services and taxes alike, ignoring case and outer blanks.
bool TServiceTicketTables::HasLineNamed(const QString& name)
{
    for (const TServiceLine& l : Lines())
        if (l.ServName.trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0) return true;
    return false;
}
