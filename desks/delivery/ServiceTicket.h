#pragma once
// What the truck and van desks share: the service ticket edited in memory (one header row
// and its service lines), the pricing pass with its fixed-point totals and at most two
// taxes, the ticket number rule of a final ticket, and the statement texts that save a
// ticket, change its reference and make it for a stock ticket.  No widgets.

#include "desks/common/ReentryGuard.h"
#include "ThinNet/ThinCustomDataset.h"
#include "app/Utils.h"
#include "platform/data/DataSource.h"

#include <QString>
#include <QStringList>
#include <array>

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

/// What makes a service desk a truck or a van desk: its ticket family, its words and
/// the few rules that differ.  The desk code reads these instead of spelling them.
struct TServiceFamily {
    QString Letter;        // "T", "V"
    QString Prepared;      // "TP", "VP"
    QString Final;         // "TT", "VT"
    QString StandAlone;    // "TL", "VL"
    QString Caption;       // window title
    QString CompletedField;  // "TT_COMPLETED"
    QString PrintItems;    // the print procedure
    QString ReprintTab;    // "T/T", "V/T"
    QString DeletedKind;   // "Truck", "Van"
    QString KindWord;      // "TRK", "VAN": the question after printing
    QString TicketWord;    // "TRUCK TICKET", "RENTAL TICKET"
    QString QuestionLead;  // what stands before "Are You sure"
    QString KillWord;      // "Truck Ticket", "Van Rental"
    QString KillVerb;      // "delete", "kill"
    QString KillVerbIng;   // "deleting", "killing"
    QString NewKeyField;   // "TT_UNIQUENUM", "VT_UNIQUENUM"
    QString PriceTitle;    // the services grid's price column
    QString ShowTaxes, ShowServices;  // the tax toggle's two captions
    /// A second tax is charged on the services plus the first tax.
    bool CompoundTaxes = false;
    /// The tax toggle keeps the grid's titles and says nothing about an empty tax list.
    bool QuietTaxToggle = false;
    /// A service line shows a quantity of 0; the override marker is on the service list.
    bool ShowZeroQty = false;
    /// Insert on the services side adds a service to the list.
    bool InsertAddsService = false;
    /// The report lists the tax lines among the services.
    bool PrintTaxLines = false;
    /// A stock ticket of an unknown type gets the designed statement (else refused).
    bool UnknownTypeRunsDesigned = false;
    /// A final ticket is removed by Save only when its header texts are empty too.
    bool KillNeedsBlankTexts = true;

    static const TServiceFamily& Truck();
    static const TServiceFamily& Van();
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
/// totals, or with compound on the services plus the taxes before it (whatever the
/// sort numbers say, a tax never comes before a service); a service totalling 0
/// (or no service at all) makes the ticket incomplete and its taxes 0.  Lines without a service key are
/// removed.  With reprice false the totals are only summed as they stand.  A total
/// that does not fit the fixed point raises EQvnError.
TServiceTotals Price(std::vector<TServiceLine>& lines, bool reprice, bool compound = false);

/// The label of a tax: its name and rate ("GST 5%").
QString TaxLabel(const QString& name, double rate);

/// The number a truck or van ticket prints with: the last six characters of a numbered
/// ticket's id, else its TICKET_NO; an unnumbered ticket takes the counter + 1 (the
/// counter itself for a final ticket), at least the start number.
int TicketNumber(int ticketNo, const QString& ticketId, int curNo, int startNo, bool isFinal);
/// The family's letters + "T" + prefix + the number in six digits ("TT", "VT").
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
