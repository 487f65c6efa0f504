#pragma once
// What the truck and van desks share: the service ticket edited in memory (one header row
// and its service lines), the pricing pass with its fixed-point totals and at most two
// taxes, the ticket number rule of a final ticket, and the statement texts that save a
// ticket, change its reference and make it for a stock ticket.  No widgets.

#include "ThinNet/ThinCustomDataset.h"
#include "app/Utils.h"
#include "platform/data/DataSource.h"

#include <QString>
#include <QStringList>
#include <array>

/// Set for the length of a scope; a second entry while it is set does nothing.
class TReentryGuardFlag {
public:
    explicit TReentryGuardFlag(bool& flag) : FFlag(flag), FEntered(!flag) { FFlag = true; }
    ~TReentryGuardFlag()
    {
        if (FEntered) FFlag = false;
    }
    TReentryGuardFlag(const TReentryGuardFlag&) = delete;
    TReentryGuardFlag& operator=(const TReentryGuardFlag&) = delete;
    bool Entered() const { return FEntered; }

private:
    bool& FFlag;
    bool FEntered;
};

/// A line of a service ticket as the pricing pass sees it.
struct TServiceLine {
    int ServUniqueNum = 0;
    QString ServName;
    QString BillingMethod;
    double Qty = 0;
    double Price = 0;
    double PricePrevious = 0;
    double Total = 0;
    int SortOrder = 0;
};

/// The totals of one pricing pass.
struct TServiceTotals {
    FixedPoint4 GrandTotal, ServicesSubTotal, TaxesTotal;
    bool IncompletePricing = true;
    int TaxCount = 0;
    std::array<QString, 6> TaxLabel;
    std::array<double, 6> TaxAmount{};
};

namespace ServiceTicket {

inline constexpr int MaxTaxes = 2;

bool IsTax(const QString& billingMethod);
/// "EXTRA" and "FLAT RATE" lines keep a typed price.
bool IsPriceOverride(const QString& billingMethod);

/// Prices the lines in place: services first (in their sort order), each back at its
/// starting price unless it overrides it, then every tax on the sum of all service
/// totals (taxes never compound, whatever the sort numbers say); a service totalling 0
/// (or no service at all) makes the ticket incomplete and its taxes 0.  Lines without a service key are
/// removed.  With reprice false the totals are only summed as they stand.  A total
/// that does not fit the fixed point raises EQvnError.
TServiceTotals Price(std::vector<TServiceLine>& lines, bool reprice);

/// The label of a tax: its name and rate ("GST 5%").
QString TaxLabel(const QString& name, double rate);

/// The number a truck or van ticket prints with: the last six characters of a numbered
/// ticket's id, else its TICKET_NO; an unnumbered ticket takes the counter + 1 (the
/// counter itself for a final ticket), at least the start number.
int TicketNumber(int ticketNo, const QString& ticketId, int curNo, int startNo, bool isFinal);
/// "TT" + prefix + the number in six digits.
QString FinalTicketId(const QString& family, const QString& prefix, int number);

/// The statement that makes the prepared service ticket of a stock ticket's type
/// ("DT", "CT", "ST", "FT", "MR"); empty for any other type.
QString MakeStatementFor(const QString& family, const QString& stockType);

/// The statements of a reference change, run as one unit: this family's tickets lose
/// their reference to the old stock ticket (only when there is one), the new one gets
/// its mark and the ticket its reference; the lock bypass is on for the length of the
/// unit and off again at its end.
QStringList ReferenceChange(const QString& family, int house, int mud, int oldRef, int newRef, int ticket);

/// A literal of a statement text: NULL for a null, numbers as they stand, quoted text.
QString SqlText(const QString& text);
QString SqlNumber(double value);

}  // namespace ServiceTicket

/// The in-memory service ticket: RxTickets (one header row) and RxTicketItems (its
/// lines), with the change flag every edit sets and the sort counter of the lines.
class TServiceTicketTables {
public:
    TServiceTicketTables();

    TThinDataSet RxTickets;
    TThinDataSet RxTicketItems;
    TDataSource DSRxTickets;
    TDataSource DSRxTicketItems;

    /// An edit of the header or a line since the ticket was opened or saved.
    bool ServicesChanged = false;
    /// Grows with every line added or read over the desk's life.
    int SortCounter = 0;
    /// While set, the tables are being filled: no change is marked.
    bool Loading = false;

    /// Opens both tables empty.
    void Reset();
    /// The lines as the pricing pass takes them, in table order.
    std::vector<TServiceLine> Lines();
    /// Writes the priced lines back (rows removed by the pass go).
    void StoreLines(const std::vector<TServiceLine>& lines);
    /// Appends a line from a service of the warehouse's list.
    void AddLine(int houseUniqueNum, int servUniqueNum, const QString& name, const QString& servType,
                 const QString& billingMethod, double qty, double price);
    int TaxLineCount();
    bool HasLineNamed(const QString& name);
};
