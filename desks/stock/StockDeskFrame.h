#pragma once
// TFStockDeskFrame: what the four stock desks (receive, transfer, adjustment, production)
// share on top of the ticket desk frame: the line editor with its product lookup and
// quantity entry, bulk tanks, the weight total kept in fixed point, the lot and note
// memos, the county of a ticket, the product register's round trip, the printed-line
// datasets and the shared first part of the print path.  A desk states its quantity
// columns through the three line hooks and its print path after PrintPrologue.

#include "desks/common/DeskFrame.h"
#include "desks/common/DeskLineControls.h"
#include "app/MyMessages.h"
#include "app/Utils.h"
#include "platform/report/DBPipeline.h"
#include "platform/report/Report.h"

#include <functional>

class QComboBox;
class QGridLayout;
class QLabel;
class TAdvEdit;
class TDBEdit;
class TDBMemo;
class TWaitScope;
class TwwCheckBox;
class TwwDBDateTimePicker;

/// What a stock desk states beyond the ticket desk's variant: its statements, the texts
/// its Part words its own way and how it fills a new ticket.
struct TStockDeskVariant : TDeskVariant {
    /// The printed header's statement.
    QString HeaderSQL;
    /// The end of the revert question "Revert <ticket>...?"; empty for a desk without revert.
    QString RevertTo;
    /// The ticket type of the prepared comments its Comments button adds.
    QString CommentType;
    /// The sales types a new ticket is given ("caption\tletter"); empty: none is asked.
    QStringList SalesTypes;
    /// The buttons of the message that refuses an inactive mud company.
    int InactiveMudButtons = mbRetry;
    /// A new ticket without a date on its list row is dated today at midnight, not now.
    bool NewTicketDateOnly = false;
    /// A new ticket takes its mud company's name and address.
    bool NewTicketMudAddress = false;
    /// A new ticket takes the warehouse's default TT flag where TT is required.
    bool NewTicketTT = false;
};

class TFStockDeskFrame : public TDeskFrame, public TDeskLineControls {
    Q_OBJECT
public:
    /// linesOnFirstUse: the line controls are built with the editing tabs, not here.
    TFStockDeskFrame(const TStockDeskVariant& variant, QWidget* owner, bool linesOnFirstUse = false);
    ~TFStockDeskFrame() override;

    // ---- Counterpart picker tab: the receive desk's suppliers, made by that desk alone ----
    TTabSheet* Tab_Suppliers = nullptr;
    /// The listed-stage list grid (the frame's DBGridJobs), set once that tab is built.
    TwwDBGrid* DBGridRets = nullptr;

    // ---- County of the ticket ----
    QWidget* PCounty = nullptr;
    TColorSpeedButton *BTCounty = nullptr, *BtCountyClear = nullptr;

    // ---- Header editor: what the desks' editors share ----
    TDBMemo* DBComments = nullptr;
    TwwCheckBox* DBCPrepaid = nullptr;
    TDBEdit* EditRelease_No = nullptr;
    QLabel* LRelease_No = nullptr;
    QWidget* PTruck = nullptr;
    QComboBox *DBLookupTruck = nullptr, *DBLookupDriver = nullptr;
    QLabel* LDriver = nullptr;

    // ---- Lines: beyond TDeskLineControls the lookup's bar ----
    QWidget* PLookup = nullptr;

    TDataSource DSThinTickets;

    // ---- Working state ----
    double ZeroStockThreshold = 0;
    /// The sales type letter chosen for a new ticket.
    QString SalesTypeLetter;
    QString LookupPattern;
    QString InventoryOwnerText;
    /// The ticket's total weight: the sum of its rounded line weights.
    FixedPoint4 DeskTotalWeight;
    /// The line tab shown last: the line editor (true) or the check tab.
    bool LinesFromEditor = true;

    // ---- Printed lines ----
    TThinClientDataSet ThinTicketHeader, ThinTicketItemsDanger, ThinTicketItemsNoDanger, ThinTicketItemsWT;
    qvn::report::TppDBPipeline ppDBThinTicketHeader{"ppDBThinTicketHeader", &ThinTicketHeader};
    qvn::report::TppDBPipeline ppDBThinTicketItemsDanger{"ppDBThinTicketItemsDanger", &ThinTicketItemsDanger};
    qvn::report::TppDBPipeline ppDBThinTicketItemsNoDanger{"ppDBThinTicketItemsNoDanger", &ThinTicketItemsNoDanger};
    qvn::report::TppDBPipeline ppDBThinTicketItemsWT{"ppDBThinTicketItemsWT", &ThinTicketItemsWT};

    // ---- Shared handlers ----
    void PageControlChange() override;
    void BtCloseClick() override;
    void ELookUpInventoryChange();
    void DBGridInventoryDblClick();
    void BTZeroClick();
    void EqtyEnter();
    /// Enter (or Tab) in the quantity edit: adds the chosen product as a line.
    void EqtyKeyPress();
    /// Copies the tank dialog's choice onto the current line; mode 1 also writes the
    /// dialog's quantity into the desk's quantity columns and stores the line.
    void Set_Tank_Info(int mode);
    /// Clamps the quantities, drops lines without a product, rounds each line weight
    /// once and totals them; guarded against re-entry from the events it causes.
    void GetTotalWeight();
    void DBGridTicketDblClick(TwwDBGrid* grid);
    void PLotsExit();
    void DBItemLotsClick();
    virtual void DBItemNoteClick();
    void BTCountyClick();
    void BtCountyClearClick();
    /// The Mud Products tab: the register over the desk, then back to the last line tab
    /// with the product saved there found again by typing its name.
    void MudProductsRoundTrip();
    /// Stores the pending line changes; a refusal reopens the lines from the server.
    void ApplyLines();
    /// Opens the current ticket's lines.
    void OpenTicketLines();
    /// Puts a listed ticket back to its prepared stage once the user agrees.
    void BtRevertClick();
    /// The comments memo's editor; the ticket is stored when it was changed.
    virtual void DBCommentsClick();
    /// The truck chosen in the editor becomes the ticket's, with its first driver.
    void DBLookupTruckCloseUp();
    /// The lookup text set without running the lookup.
    void SetLookupTextQuiet(const QString& text);
    /// The product-name columns of the three grids by the session's two name views.
    void SetGridTitles();
    /// Both name views off, as when a ticket opens, and the grid titles laid out.
    void NameViewsOff();

    /// Called between the posting routines' server steps with the step's name (tests stop
    /// the server there).
    std::function<void(const QString& step)> OnStep;

protected:
    /// Builds the line controls unless they are built.
    void BuildEditTabs() override;
    void ListedTabMade() override;
    /// The column that holds a line's quantity at the current stage.
    virtual QString QuantityField() const = 0;
    /// Double click on the check tab's quantity grid: a line not counted yet (its
    /// `quantity` 0) takes its `allocated` quantity, stored.
    void TakeAllocatedQuantity(const char* quantity, const char* allocated);
    /// Writes a new or tank-changed line's quantity into the desk's quantity columns.
    virtual void WriteLineQuantity(TDataSet& items, double qty) = 0;
    /// The columns that follow the quantity at a weight pass.
    virtual void RecomputeLineColumns(TDataSet& items) { (void)items; }
    /// The lookup's owner text of each line tab.
    virtual QString OwnerTextFor(bool editor) const;
    /// Whether the check tab takes products as the line tab does (the lookup moves there).
    virtual bool CheckTabTakesProducts() const { return false; }
    /// The lookup's owner text once a product came back from the product register.
    virtual QString OwnerTextAfterPicking() const { return InventoryOwnerText; }
    /// What the desk shows once a product came back from the product register.
    virtual void ShowProductReturned() { SetGridTitles(); }
    /// Whether a line's quantity keeps its sign (a correction up or down) instead of
    /// being refused at entry and raised to 0 at a weight pass.
    virtual bool SignedQuantities() const { return false; }
    /// Runs before each weight pass over a non-empty ticket; true when the desk has
    /// changed the lines itself and the pass must not run.
    virtual bool WeightPassRefused() { return false; }
    /// Shows the ticket's total weight on the line tab that is active.
    virtual void ShowTotalWeight(const FixedPoint4& total);
    /// After a product was picked from the lookup.
    virtual void ProductPicked() {}
    /// Before Enter in the quantity adds a line; false: no line.
    virtual bool BeforeAddLine() { return true; }
    /// Before a weight pass; false: the pass does not run.
    virtual bool BeforeWeightPass() { return true; }
    /// After a weight pass over the lines.
    virtual void AfterWeightPass() {}
    /// Whether the weight pass leaves this line's WEIGHT as it stands.
    virtual bool KeepsLineWeight(TDataSet& items) const { (void)items; return false; }
    /// The weight box's text for the ticket's total.
    virtual QString TotalWeightText(const QString& shown) const { return "Total Weight  " + shown; }

    /// The shared first part of a print: button handling is the caller's; applies pending
    /// changes, checks a reprint row, reads the mud company, the header, the printed
    /// lines (with the WHOLENAME argument) and the weight total.  False: stop.
    bool PrintPrologue(bool onReprint, const QString& wholeName);
    /// Reads the wholesaler whose name prints on the ticket (ThinAltWholeSalers, then
    /// ThinWholeSalers) and puts the logo, the warehouse's when it prints its own on all
    /// tickets, into each report's DTLogo and PLLogo.  A logo that cannot be read prints
    /// as none.
    void LoadTicketWholesaler(std::initializer_list<qvn::report::TppCustomReport*> reports);
    /// Reads the wholesaler whose name prints on the ticket and gives the logo its
    /// tickets print (none when it cannot be read).
    QImage TicketWholesalerLogo();
    /// A ticket report's group of copies, a new page each, over the copies pipeline; with
    /// `letter` the document name, the letter page and its quarter-inch margins as well.
    qvn::report::TppGroup* AddCopiesGroup(qvn::report::TppReport& report, bool letter);
    /// The report's detail band, `height` high: the dangerous lines' subreport, then the
    /// other lines', each printed only when it has lines and laid out by `lines`.
    using TLinesLayout =
        std::function<void(qvn::report::TppSubReport*, qvn::report::TppDBPipeline*, bool dangerous)>;
    qvn::report::TppBand* AddLineSubreports(qvn::report::TppReport& report, double height, const TLinesLayout& lines,
                                            const char* dangerName = "ppSubReport2",
                                            const char* otherName = "ppSubReport4");
    /// The ticket's description and pick comment under the lines; `fontSize` 0 keeps the
    /// report's font.
    void AddCommentMemos(qvn::report::TppBand* detail, int fontSize = 0);
    /// Writes the peeked ticket id into the printed header, in memory only, so that the
    /// preview shows the number the posting routine is about to take.
    void ShowComingTicketId(const QString& id);

    /// The header editor's handlers that desks with a carrier, a TT switch, a truck and
    /// prepared comments share, each over that desk's own controls.
    /// The carrier picker; the chosen carrier goes into the ticket and onto `button`.
    void PickCarrier(TColorSpeedButton* button);
    /// Switches the ticket's TT flag and shows it on `button`.
    void ToggleTT(TColorSpeedButton* button);
    /// Shows TT "T" (true) or not on `button`: caption and colours.
    static void ShowTT(TColorSpeedButton* button, bool tt);
    /// A stock desk's line cell colours, from the painted row's own values: the quantity
    /// columns aqua, or red while `signField` is negative; the class of a line that is not
    /// dangerous hidden when asked; another owner's line in blue, told by its key or by
    /// its name; then the grid fitted to its columns.
    static void StockLineCellColors(TGridCell& cell, TCellColors& colors, const QStringList& quantities,
                                    const QString& signField, bool hidePrimaryClass, bool ownerByKey = false);
    /// Adds the prepared comments of the desk's comment type the user picks to the
    /// ticket's description.
    void BtCommentsClick();
    /// An edit of the ticket's `field` on `parent`, named `name`.
    TDBEdit* TicketEdit(QWidget* parent, const char* name, const char* field);
    /// The picker of the ticket's issue date on `parent`, named `name`.
    TwwDBDateTimePicker* IssueDatePicker(QWidget* parent, const char* name);
    /// The manufacture plant's rows of a header editor at rows `r` and `r` + 1 of `grid`:
    /// the "Prepaid" box, then the release number with its label named `releaseLabel`.
    void AddPlantRows(QGridLayout* grid, int& r, const char* releaseLabel = "LRelease_No");
    /// The plant's rows shown at a manufacture plant only.
    void ShowPlantRows();
    /// "Comments" and the read-only comments memo under it, across two columns of `grid`;
    /// a double click on the memo opens its editor.
    void AddCommentsMemo(QGridLayout* grid, int& r);
    /// The truck and driver choice, its choices stored in the ticket as they are made.
    QWidget* AddTruckPanel(QWidget* host);
    /// Shows the ticket's truck, and its driver when it has one.
    void ShowTicketTruck();

    /// The first steps of opening list row `key`: false when a change waits to be posted,
    /// or the row is no longer of `expected` type (then `refresh` runs), or `handled` took
    /// the row itself.  Otherwise the session takes the row's ticket and mud company, and
    /// its id comes back in `orderId`.
    bool BeginOpeningRow(int key, const QString& expected, const std::function<void()>& refresh, QString& orderId,
                         const std::function<bool()>& handled = {});
    /// A new ticket's mud company from the picker, refused when inactive; false: no ticket.
    bool PickTicketMudCompany(TWaitScope& wait);
    /// The sales type of a new ticket from the variant's list for mud company `mudName`:
    /// its index, its letter kept in SalesTypeLetter; -1 when none was chosen.
    int PickSalesType(const QString& mudName, TWaitScope& wait);
    /// Stores the new ticket of list row `key`: `openRows` reads the ticket and its lines,
    /// the row is inserted (`created` says so) or edited, the fields every new ticket has
    /// are written, then `fill` writes the desk's own; applied at once.  False when the
    /// server refused it (nothing is kept).
    bool StoreNewTicket(int key, const QString& orderId, const std::function<void()>& openRows,
                        const std::function<void(TThinClientDataSet&)>& fill, bool* created = nullptr);

    void Step(const QString& name)
    {
        if (OnStep) OnStep(name);
    }
    void EditTabShown(TTabSheet* tab) override;
    void EditTabDelete(TTabSheet* tab) override;
    /// The quantity box shows its three decimals, once the styling has set its format.
    void EditTabsStyled() override;
    /// The reprint grid's colours also say in status panel 2 whether its first field can
    /// be changed.
    void ReprintTabMade() override;
    /// A double click on a lot or note memo opens its editor.
    bool eventFilter(QObject* watched, QEvent* event) override;
    /// Shows a memo editor on a field of the data source; true when saved.
    bool EditMemo(TDataSource* source, const QString& field, const QString& caption);

    const TStockDeskVariant& FStock;
    bool FInTotal = false;
    bool FLookupAttached = true;
    bool FInMudProducts = false;
    bool FProductsLaidOut = false, FCheckLaidOut = false;
    QString FLastInventoryText;

private:
    void BuildLines();
};
