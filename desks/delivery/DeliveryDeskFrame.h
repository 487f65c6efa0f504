#pragma once
// TDeliveryDeskFrame: what the order, credit and field-transfer desks do alike beyond the
// frame: opening a list row, the header's county, rentals, comments and site pickers, the
// printed ticket's datasets, the pick list's and the ticket's posting from the preview, and
// the line editor's controls and steps (lots, notes, tanks, the lines' store and weight
// pass, the lookup's wholesalers).  Where they
// differ is the desk's TDeskVariant (list id prefix, rental action, line quantity column,
// returned units) and the hooks below.

#include "desks/common/DeskFrame.h"
#include "desks/common/DeskLineControls.h"
#include "desks/common/DeskWait.h"
#include "app/Utils.h"

#include <functional>
#include <optional>

class QComboBox;
class QGridLayout;
class QLabel;
class QVBoxLayout;
class TAdvEdit;
class TColorSpeedButton;
class TDBMemo;
class TLookupEdit;
class TWaitScope;
class TwwDBGrid;
namespace qvn::report {
class TppReport;
}

class TDeliveryDeskFrame : public TDeskFrame, public TDeskLineControls {
    Q_OBJECT
public:
    TDeliveryDeskFrame(const TDeskVariant& variant, QWidget* owner);

    TDataSource DSThinTickets;
    TwwDBGrid* DBGridRentals = nullptr;
    QWidget* PTruck = nullptr;
    QComboBox* DBLookupTruck = nullptr;
    QComboBox* DBLookupDriver = nullptr;
    QLabel* LDriver = nullptr;
    TThinClientDataSet ThinTicketHeader, ThinTicketItemsDanger, ThinTicketItemsNoDanger, ThinTicketItemsWT;
    TColorSpeedButton* BtTTYes = nullptr;
    QWidget* PCounty = nullptr;
    TColorSpeedButton *BTCounty = nullptr, *BtCountyClear = nullptr;

    // ---- Lines: beyond TDeskLineControls the wholesaler button, null on a desk without
    // a check tab ----
    TColorSpeedButton* BtOthers = nullptr;

    // ---- State of the lines ----
    /// The MUD_TEXT parameter of the product lookup: a wholesaler key as text or "%%".
    QString OwnerText;
    double ZeroThreshold = 0;
    bool ProductsBoughtAs = false;
    bool LinesBoughtAs = false;
    /// The lines' running total weight (ten-thousandths).
    FixedPoint4 TotalWeight;
    /// The number the ticket is about to get (W_GET_NEXT_TICKETNO without taking it).
    QString ComingTicketId;
    /// The dangerous goods declaration the ticket being printed shows; empty for none.
    QString TdgDeclaration;

    /// Posting routines of the print: the pick list takes its job number and id, the ticket
    /// is posted, numbered and its procedure run; each false when the server refused.
    bool PostPickListOnPrint();
    bool PostTicketOnPrint();
    /// The final post of the open ticket: its weight from its lines, then the final-post
    /// procedure; false when refused.
    bool PostTicket(bool Final);

    /// The truck chosen: the ticket takes it and the first of its drivers.
    void DBLookupTruckCloseUp() { TruckChosen(DBLookupTruck, DBLookupDriver, LDriver); }
    void BtTTYesClick() { ToggleTicketFlag(BtTTYes, QStringLiteral("TT")); }
    /// The county picker over the ticket, its choice shown on BTCounty.
    virtual void BTCountyClick();
    /// The ticket's county cleared.
    virtual void BtCountyClearClick();
    /// The listed ticket selected on the listed tab back to an order, when the user agrees.
    void BtRevertClick();
    void UpdateRentalGrid();
    void BtCommentsClick();
    /// The comments in the memo dialog.
    void DBCommentsClick();

    // ---- Line handlers ----
    /// Double click on a line of the lines grid or of the check tab's read-only grid: the
    /// product column shows the lots and note panel, a tank column the tank dialog.
    void DBGridTicketDblClick(TwwDBGrid* grid);
    /// The tank dialog's choice onto the current line; with edit also its quantities, applied.
    void Set_Tank_Info(bool edit);
    /// Double click on the check tab's quantity grid: a line not counted yet takes its
    /// allocated quantity, stored and weighed again.
    void DBGridDTCheckDblClick();
    void PLotsExit();
    /// A line's lots, or its note, in the memo dialog.
    void DBItemLotsClick();
    void DBItemNoteClick();
    void DBGridInventoryTitleButtonClick(const QString& fieldName);
    void DBGridTicketTitleButtonClick(const QString& fieldName);
    /// The wholesalers of the mud company on the Others menu, the one last chosen checked;
    /// the Others button shown when there is one.
    virtual void PopUpOthersFill();
    /// The Others button: the lookup between the home wholesaler and all of them, or the
    /// menu of wholesalers when the pop-up is on.
    virtual void BtOthersClick() { SwitchOthers(false); }
    virtual void SetGridTitles() = 0;
    virtual void GetTotalWeight() = 0;
    /// The lookup's text changed while it follows the typing: the product list looked up.
    virtual void ELookUpInventoryChange() = 0;
    /// Enter or Tab in the quantity box: the chosen product added as a line.
    virtual void EqtyKeyPress() = 0;

    /// Called between the posting routines' server steps with the step's name.
    std::function<void(const QString& step)> OnStep;

protected:
    void Step(const QString& name);
    /// The line column of the desk's side: "ALLOCATED" gives CREDITALLOCATED or DEBITALLOCATED.
    QString LineColumn(const char* name) const;
    /// Stores the lines' pending changes; a refusal is shown and the lines read again.
    void ApplyLines();
    /// Reads the open ticket's lines again in the order the desk lists them.
    void OpenLines();
    void SetLookupTextQuiet(const QString& text);
    /// The lookup's start: the Others button's caption, the lines stored and the wait on
    /// (in `wait`); the typed text in `text`, false when it asks for no search.
    bool StartLookup(std::optional<TWaitScope>& wait, QString& text);
    /// The lines grids' product column titled as LinesBoughtAs says.
    void TitleLineGrids();
    /// The inventory lookup of the warehouse's products matching `pattern`, with every row.
    void LookUpInventory(const QString& pattern);
    /// The tank a new bulk line of the `list` row fills at a tank farm, from the tank dialog;
    /// the dialog may change the quantity.
    struct TLineTank {
        int Tank = 0, InvertO = 0, InvertW = 0;
        QString Name;
    };
    TLineTank ChooseLineTank(TDataSet& list, double& quantity);
    /// Puts the chosen tank on the appended line.
    void PutLineTank(const TLineTank& tank);
    /// The product columns of the line being added from a product row of `src`, its weight
    /// the exact one for `quantity`.
    void FillLineFrom(TDataSet& src, double quantity);
    /// The line being added from the current site product: the warehouse's own row of it
    /// (stock of `ownerText`, every row asked for) when it has one, else the site's row.
    void Place_A_Site_Product(double quantity, const QString& ownerText);
    /// The weight pass over the lines: empty lines dropped, a prepared ticket's quantity
    /// following its allocation, each line's weight from its quantity; `eachLine` sees
    /// every kept line.  False after a failure was shown and the lines read again.
    bool WeighLines(FixedPoint4& total, const std::function<void(TDataSet&)>& eachLine = {});
    /// The products tab's lookup bar, named `name`: the product lookup and the quantity box
    /// (ELookUpInventory, Eqty) made first in its row and wired to the two handlers above;
    /// the desk adds its labels and buttons to the bar's row.
    QWidget* MakeLookupBar(const char* name);
    /// The products tab's lines grid (DBGridTicket) with `columns` in `products`: the lots
    /// panel or the tank dialog on a double click, sorting by a title; below it the lots
    /// panel and the total weight.
    void MakeLinesGrid(QVBoxLayout* products, const QStringList& columns);
    /// Below the check tab's grids in `check`: its lots panel and total weight; the lines'
    /// weight summed again on every change and the lots and note memos' dialogs.
    void FinishCheckTab(QVBoxLayout* check);
    /// BtOthersClick's switch; `retitle` sets the grid titles again.
    void SwitchOthers(bool retitle);
    /// The header's county choice in a panel of `host` (PCounty): the County button and
    /// the "X" beside it that clears it.
    void MakeCountyPanel(QWidget* host);
    /// The sold-to and ship-to boxes of the header, each pair laid over each other (the
    /// sales type shows one of them), in a layout for the header's grid.
    static QGridLayout* LayParties(QWidget* soldToSite, QWidget* soldToCustomer, QWidget* shipToSite,
                                   QWidget* shipToCustomer);
    /// The site the site picker gave (the session's Picked* values) on the ticket being
    /// edited as both its sold-to and ship-to site, with its rig and well; with `origin`
    /// also its original site, with `orders` also the site's order numbers.
    void PutPickedSite(TThinClientDataSet& t, bool origin, bool orders);
    /// The original site of the ticket's sold-to site from the site picker (`current` the
    /// one shown), stored on the ticket; its key, or 0 when none was picked.
    int StorePickedOriginalSite(const QString& current);
    /// A sales type `letter` other than the one the ticket has (a ticket without one yet
    /// keeps its sites): the ticket stored without its sites (and its original site unless
    /// a well-site sale); then `forget` clears what the header showed of them.  False when
    /// nothing changed.
    bool StoreChangedSalesType(const QString& letter, const std::function<void()>& forget);
    /// The header's rentals grid (DBGridRentals) in `host` with `columns`, read-only, hidden
    /// until the ticket has rental units.
    void MakeRentalsGrid(QWidget* host, const QStringList& columns);
    /// The header's comments memo in `host`, on the ticket's DESCRIPTION.
    TDBMemo* MakeCommentsMemo(QWidget* host);
    /// The warehouse's trucks in DBLookupTruck, after an empty entry.
    void FillTrucks();
    /// Flips a "TT Yes" / "TT No" button and the ticket's flag column named by its letters.
    void ToggleTicketFlag(TColorSpeedButton* button, const QString& flag);

    // ---- Opening an order from its list ----
    /// The list row's ticket opened as a double click on the list opens it: held as the
    /// session's ticket (a listed ticket only shown as it prints to a user who may only
    /// preview); a first opening picks the mud company and a sales type of `salesTypes`
    /// and stores the row at once (the VT default too with `vt`), then `firstOpened` runs;
    /// last the ticket is loaded into the editor.
    void OpenOrderFromList(const QStringList& salesTypes, bool vt, const std::function<void()>& firstOpened);
    /// The ticket type a row opened from the current list tab is expected to still have.
    virtual QString ExpectedListType() const;
    /// The session's ticket read into the editor and its header shown; false after saying
    /// why it could not be.
    virtual bool LoadTicket() = 0;
    /// The open ticket's truck chosen in DBLookupTruck and, when it has a driver, the
    /// truck's drivers listed with the ticket's chosen.
    void ShowTicketTruck(TThinClientDataSet& t);
    /// The listed ticket shown as it prints, for a user who may only preview it.
    void PreviewListedTicket(int key);
    /// A first opening's mud company: picked, active and with wholesalers; false when none
    /// was picked or after saying why not (the wait ended first, the box with `buttons`).
    bool PickOrderMudCompany(TWaitScope& wait, int buttons);
    /// The sales type picked from `items` ("Wellsite\tW" ...): its letter; empty after the
    /// desk closed on none picked.
    QString ChooseSalesType(TWaitScope& wait, const QStringList& items);
    /// The new order's ticket row stored at once: its id, type, dates, house, mud company,
    /// sales type and the warehouse's TT default (and VT with `vt`); false when refused.
    bool StoreOrderRow(const QString& id, const QString& salesType, bool vt = false);

    // ---- The print path ----
    /// While a print runs the Print button is off; on every way out it is on again, a
    /// user's reprint selection is cleared (a batch takes its own rows off) and the printed
    /// ticket is selected in the list again.
    class TPrintRun {
    public:
        explicit TPrintRun(TDeliveryDeskFrame* desk);
        ~TPrintRun();
        TPrintRun(const TPrintRun&) = delete;
        TPrintRun& operator=(const TPrintRun&) = delete;

    private:
        TDeliveryDeskFrame* D;
        bool FByUser;
    };
    /// A reprint takes the list's ticket as the session's; false when there is none or it
    /// is not printed yet and this user may not finish it (said why).
    bool TakeReprintRow();
    /// The session's mud company for the print; false after showing `error`.
    bool OpenPrintedMudCompany(const QString& error);
    /// The wholesalers the heading prints and the printed ticket's header.
    void OpenPrintedHeader(int ticket);
    /// The warehouse's counters and, for a ticket not numbered yet, the id it is about to
    /// get; false after saying the warehouse could not be read.
    bool ReadComingTicketId();
    /// The printed ticket's datasets on the desk's connection: its header from
    /// `headerStatement`, its dangerous and other lines from `itemsStatement` (variants
    /// `dangerVariant` and "F_TICKET_UNIQUENUM"; the other lines sorted too with
    /// `sortOthers`) and its total weight.
    void SetUpPrintDatasets(const char* headerStatement, const char* itemsStatement, const QString& dangerVariant,
                            bool sortOthers);
    /// Decided for every ticket printed (one that hid it never hides it for the next):
    /// TdgDeclaration outside the USA on a ticket that references no other, unless
    /// `withheld`; its "Prepared by" line ends with `tail`.
    void DecideTdgDeclaration(const QString& tail, bool withheld = false);
    /// The pick list's id the listing is about to give, shown on the preview's header.
    QString ShowComingListId(qvn::report::TppReport& report);
    /// The printed pick list's file renamed after the id its listing gave.
    void RenamePrintedList(int ticket);
    /// Before the ticket prints: the id it is about to get on the preview, the product
    /// values read again when changed, and the posting routine unless it is posted and
    /// numbered.
    void PrepareTicketPrint(const QString& type, int ticket, qvn::report::TppReport& report);

    bool FInTotal = false;
    bool FLookupAttached = true;
    QString FLastInventoryText;

    /// Saves the ticket and the desk's place before a picker opens; false when there is
    /// no ticket or the save was refused.
    bool BeforePicker();
    /// The desk's posting procedure, run once on a ticket not yet final.
    virtual bool RunPostProcedure(int ticket) = 0;
    /// After the ticket is posted and read back final.
    virtual void TicketPostedOnPrint(int) {}
};
