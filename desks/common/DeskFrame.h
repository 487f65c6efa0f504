#pragma once
// TDeskFrame: the shape every ticket desk shares.  One modal base form whose tabs carry a
// ticket through its stages: the list of prepared orders, the ticket editor, its lines,
// the list of listed tickets and the reprint list of final tickets, over one list dataset
// (ThinOrders) read from the desk's list procedure.  What differs between the desks is
// data (TDeskVariant); a derived desk supplies its editor tabs, its print path
// (BtPrintClick) and the handlers of its editing tabs (the Edit* hooks below).

#include "app/FBase.h"
#include "ThinNet/ThinClientDataSet.h"
#include "platform/data/DataSource.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <utility>
#include <vector>

class QComboBox;
class QDateEdit;
class QLabel;
class TWaitScope;
class QWidget;
class TColorSpeedButton;
class TDBMemo;
class TLookupEdit;
class TMenuItem;
class TPopupMenu;
class TTabSheet;
class TwwDBGrid;
struct TCellColors;
struct TGridCell;

/// A duplicate entry of the reprint menu: its caption, the second line of its question
/// and DuplicateTicket's Reverse argument.
struct TDupEntry {
    QString Caption;
    QString Question;
    QString Reverse;
};

/// What one desk of the family is, as data: its class and form names, its mode codes,
/// its list procedure, its tab captions and the reprint menu entries beyond the common
/// ones.
struct TDeskVariant {
    QString ClassName;       // "TFOrderDesk"
    QString FormName;        // "FOrderDesk"
    QString Caption;         // "Order Desk"
    QString Prepared, List, Final;  // "DP", "DL", "DT"; List empty for a desk without one
    QString ListProcedure;   // "DDT_ORDERS"
    /// Captions of Orders, Edit Ticket, Edit Products, D/T Check, Delivery Tickets, Reprint
    /// and Mud Products; an empty caption leaves the tab out.
    QStringList TabCaptions;
    bool Msds = false;
    std::vector<TDupEntry> Duplicates;
    bool RigInfo = false;
    bool PurchaseOrder = false;
    bool Carrier = false;
    bool County = false;
    bool PostedDate = false;
    bool DeliveryDate = false;
    /// The list procedure takes no mud-name and printed patterns (the truck and van lists).
    bool ServiceList = false;
    /// The list procedure also takes the mud company key filter and IS_CUST "F" after the
    /// id pattern (the production list).
    bool MudKeyList = false;
    /// The Print button's caption on the reprint tab.
    QString ReprintCaption = QStringLiteral("Re-Print D/T");
    /// Deleting a ticket also offers its referencing van ticket (a credit or a field transfer has none).
    bool DeleteOffersVanTicket = true;
    /// The list column the delete question names the ticket's counterpart by.
    QString CounterpartField = QStringLiteral("MUD_NAME");
    /// The reprint menu's entry that corrects the posted ticket's issue date.
    QString IssueDateCaption = QStringLiteral("Update Posted Delivery Date");
    /// The list column whose LSD "Show LSD Info" needs (the ship-to site's, or the
    /// ship-from site's for a desk whose tickets come from a site).
    QString LsdColumn = QStringLiteral("SHIPTOLSD");
    /// The id prefix of the desk's pick list ("P/L", "C/L"); empty for a desk without one.
    QString ListIdPrefix;
    /// The rental units' action the ticket's rentals grid lists ("D" out, "R" back, "T"
    /// transferred).
    QString RentalAction;
    /// The line column whose quantity the posted weight sums.
    QString LineQuantityColumn = QStringLiteral("CREDITQUANTITY");
    /// A customer sale is posted without the well sites it may still name.
    bool CustomerSaleLeavesSites = false;
    /// Posting the ticket runs the rule of the units it brings back.
    bool PostTouchesReturnedUnits = false;
    /// What a listed ticket reverted from the listed tab becomes ("Delivery Order").
    QString OrderName;
    /// The ticket lines carry bulk tanks, whose columns are stored with them.
    bool LineTanks = true;
    /// The ticket lines open in their designed order whether the warehouse sorts them or not.
    bool LinesInDesignedOrder = false;
};

/// The variant of a desk class ("TFOrderDesk", "TFCreditDesk", "TFFieldTransferDesk",
/// "TFTruckTicket", "TFVanTicket"); an unknown name gives an empty variant.
const TDeskVariant& DeskVariant(const QString& className);

/// The date text the list procedures take as "no date range" (dates go as "MM/dd/yy").
QString NoListDate();

class TDeskFrame : public TFBase {
    Q_OBJECT
public:
    TDeskFrame(const TDeskVariant& variant, QWidget* owner);
    ~TDeskFrame() override;

    const TDeskVariant& Variant() const { return FVariant; }

    // ---- The list of the desk ----
    TThinClientDataSet ThinOrders;
    TDataSource DSThinOrders;
    TThinClientDataSet ThinTicketHints;

    // ---- Tabs ----
    TTabSheet* Tab_Orders = nullptr;
    TTabSheet* Tab_Ticket = nullptr;
    TTabSheet* Tab_Products = nullptr;
    TTabSheet* Tab_DTCheck = nullptr;
    TTabSheet* Tab_DT = nullptr;
    TTabSheet* Tab_Reprint = nullptr;
    TTabSheet* Tab_MudProducts = nullptr;

    // ---- Lists ----
    /// The editable list beside the read-only one; null on the service desks.
    TwwDBGrid* DBGridOrders;
    TwwDBGrid* DBGridOrdersRO;
    TColorSpeedButton* BtRefreshDeliveryPrep;
    TPopupMenu* DeliveryPopupMenu;

    // ---- Listed-tickets tab: its controls are built on first use (EnsureListedTab) ----
    TwwDBGrid* DBGridJobs() { return EnsureListedTab(), FDBGridJobs; }
    TColorSpeedButton* BtRevert() { return EnsureListedTab(), FBtRevert; }
    TColorSpeedButton* BtRefreshDeliveryList() { return EnsureListedTab(), FBtRefreshDeliveryList; }

    // ---- Reprint tab: its controls are built on first use (EnsureReprintTab) ----
    TLookupEdit* ELookUpReprint() { return EnsureReprintTab(), FELookUpReprint; }
    QDateEdit* ReprintStartDate() { return EnsureReprintTab(), FReprintStartDate; }
    QDateEdit* ReprintEndDate() { return EnsureReprintTab(), FReprintEndDate; }
    TColorSpeedButton* BtShowLSDInfo() { return EnsureReprintTab(), FBtShowLSDInfo; }
    TColorSpeedButton* BtShowTrans() { return EnsureReprintTab(), FBtShowTrans; }
    TColorSpeedButton* BTNote() { return EnsureReprintTab(), FBTNote; }
    TwwDBGrid* DBGridReprint() { return EnsureReprintTab(), FDBGridReprint; }
    TDBMemo* DBNote() { return EnsureReprintTab(), FDBNote; }
    TPopupMenu* ReprintPopupMenu;

    /// The key of the ticket the next list open selects again (0: none).
    int ReselectTicketUniqueNum = 0;

    // ---- Handlers of the frame ----
    void FormCreate() override;
    void FormShow() override;
    void FormClose() override;
    /// Runs on every tab change and when called directly.
    virtual void PageControlChange();
    void PageControlChangingDesk(bool& allowChange);
    void BtInsertClick() override;
    void BtDeleteClick() override;
    void BtPostClick() override;
    void BtCloseClick() override;
    void BtRefreshDeliveryPrepClick();
    void BtRefreshDeliveryListClick();
    void ThinOrdersBeforeInsert();
    void DSThinOrdersDataChange(TField* Field);

    /// The print queue's entry: prints the ticket PrintQueueTicketUniqueNum unattended; true
    /// when the list found it and the print path ran.
    bool PrintQueue(QWidget* menu) override;

    void ELookUpReprintChange();
    void ReprintEndDateCloseUp();
    void DBGridReprintDblClick();
    void DBGridReprintCalcCellColors(TGridCell& cell, TCellColors& colors);
    void Lock_User_CalcCellColors(TGridCell& cell, TCellColors& colors);
    void ReprintSelectedTicketsClick();
    void EmailSelectedTicketsClick();
    void RMB_Execute();
    void BtShowLSDInfoClick();
    void BtShowTransClick();
    void BTNoteClick();

    void LockProcessedTicketsClick();
    void UnlockProcessedTicketsClick();
    void PrintMSDSheetsClick();
    void DuplicateTicketClick(const TDupEntry& entry);
    void PrintDirectionsClick();
    void UpdatePurchaseOrderPostedClick();
    void UpdateCarrierPostedClick();
    void UpdateCountyInfoClick();
    void UpdateDatePostedClick();
    void UpdateIssueDateClick(QObject* caller);

    /// The reference hint of a cell of DBGridJobs or DBGridReprint: the HINT of the row's
    /// ticket when the cell is a REF_TICKET_ID cell, else empty.
    QString ShowReferenceHint(TwwDBGrid* grid, int row, int column);

    /// Opens ThinOrders as a list tab does: all rows in one answer, the remembered ticket
    /// selected again, this connection's locks released.
    void OpenList(const QString& ticketType);
    /// The list procedure's arguments in its order: key, mud-name, printed and id patterns
    /// and the period; a service list leaves out the mud-name and printed patterns.
    QVariantList ListArgs(int house, const QString& type, const QString& key, const QString& mud,
                          const QString& printed, const QString& id, const QString& start, const QString& end) const;
    /// The list tab of a stage code, when the desk has it.
    TTabSheet* ListTabOf(const QString& code) const;
    /// Switches to a tab as the user would (the pending changes are applied first).
    void GoToTab(TTabSheet* tab);
    /// Where a print of a posted ticket ends: the reprint list, read again when the desk is
    /// already on it so that its printed marks show what the print stored.  A batch of
    /// selected tickets reads it once, after its last ticket (the selection holds rows of
    /// the list as it was read).
    void ShowReprintList();
    /// Set on a desk the print handlers make for one ticket or a batch and free unseen:
    /// it prints and is never shown, so it leaves its lists as they are after a print.
    bool PrintingOnly = false;
    /// The status text of the second panel (the batch's progress).
    QString StatusText() const;
    /// Builds the desk's editing tabs unless they are built: a desk builds them when one
    /// of them is first shown or a ticket is first opened, and a desk made only to print
    /// or to list never does.  The new controls are styled as FormCreate styled the others.
    void EnsureEditTabs();
    bool EditTabsBuilt() const { return FEditTabsBuilt; }
    /// Puts the grids of a list tab on the list, once: called as the tab is first shown.
    void BindTabGrids(TTabSheet* tab);
    /// Builds the reprint tab's controls unless they are built: a desk builds them when the
    /// tab is first shown or a control of it is first used, so a desk opened on another list
    /// never does.  The new controls are styled as FormCreate styled the others.
    void EnsureReprintTab();
    bool ReprintTabBuilt() const { return FDBGridReprint != nullptr; }
    /// Builds the listed-tickets tab's controls unless they are built: when the tab is first
    /// shown or a control of it is first used.  A desk without the tab keeps them in a hidden
    /// holder and, never using them, never builds them.  Styled as EnsureReprintTab does.
    void EnsureListedTab();
    bool ListedTabBuilt() const { return FDBGridJobs != nullptr; }
    /// Lays the desk's ticket reports out unless they are (LayReportsOut): called by the
    /// print paths, as a desk opened to list never prints.
    void EnsureReports();

    /// The desk's print path; the frame calls it from PrintQueue and the reprint tab.
    void BtPrintClick() override;
    /// After a final ticket prints: "Printed to File: " and the file written, in every
    /// print mode but e-mail (a mailed copy is no file of the clerk's).
    static void TellPrintedFile();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    /// After the show handlers: what the shown grids' cell colours change of their size is
    /// laid out before the desk first paints.
    void showEvent(QShowEvent* e) override;
    /// The desk's reports laid out; EnsureReports calls it once.
    virtual void LayReportsOut() {}
    /// Builds the controls of the editing tabs (editor, lines, checks); called once, by
    /// EnsureEditTabs.  Nothing outside these tabs may need them before.
    virtual void BuildEditTabs() {}
    /// Called once the built editing tabs are styled, for the desk's settings of their
    /// controls that the styling would undo.
    virtual void EditTabsStyled() {}
    /// The reprint grid's columns ("FIELD\twidth\tTitle" lines) when the desk has its own,
    /// set before the tab is built.
    QStringList ReprintColumns;
    /// The listed-tickets grid's name and columns when the desk has its own, set before the
    /// tab is built.
    QString ListedGridName = QStringLiteral("DBGridJobs");
    QStringList ListedColumns;
    /// Called once the listed-tickets tab's controls are built (before they are styled), for
    /// the desk's own names, captions and handlers of them.
    virtual void ListedTabMade() {}
    /// The listed-tickets grid when built, else null (for code that only needs it once seen).
    TwwDBGrid* ListedGridIfBuilt() const { return FDBGridJobs; }
    /// What a derived desk does on its editing tabs when the frame's PageControlChange
    /// reaches them, and its own start tab rules; defaults do nothing.
    virtual void EditTabShown(TTabSheet* tab) { (void)tab; }
    /// The editor's post, delete and close on the editing tabs.
    virtual void EditTabDelete(TTabSheet* tab) { (void)tab; }
    /// A double click on a list row: open the ticket (order desk: Part of the editor).
    virtual void OpenTicketFromList() {}
    /// Called once the reprint menu's common and variant entries are built.
    virtual void ReprintMenuBuilt() {}
    /// Called once the reprint tab's controls are built (before they are styled), for the
    /// desk's own controls and handlers of that tab.
    virtual void ReprintTabMade() {}
    /// Called once the built reprint tab is styled, for the desk's settings of its controls
    /// that the styling would undo.
    virtual void ReprintTabStyled() {}
    /// Whether a Save the server refused on the editor opens the ticket again from the
    /// list (true) or leaves the user on the reopened list.
    virtual bool ReopenEditorAfterFailedPost() const { return true; }

    /// Builds a grid over the list with the column list given as "FIELD\twidth\tTitle" lines;
    /// the grid of a list tab follows the list only from that tab's first show on.
    TwwDBGrid* MakeGrid(QWidget* parent, const char* name, const QStringList& columns, TTabSheet* listTab = nullptr);
    void BuildReprintMenu();
    void SetToolbar(bool cancel, bool print, bool insert, bool del, bool post);
    void ShowOnlyTabs(const std::vector<TTabSheet*>& tabs);
    /// Hides every tab, the current one last.
    void HideAllTabs();
    /// Opens the session's mud company and the session's ticket, holding the ticket
    /// (LOCK_TICKET) so another user's desk is refused until this one lets go.  False after
    /// saying why (held by another user, or a failed open); `wait` ends before any box.
    bool OpenHeldTicket(TWaitScope& wait);
    /// Stores the truck chosen in `truck` on the open ticket and lists its drivers in
    /// `driver`, the first of them stored; a truck without drivers hides them and keeps the
    /// ticket's driver.
    void TruckChosen(QComboBox* truck, QComboBox* driver, QLabel* driverLabel);
    /// The truck and driver choices of a ticket's header, in a panel of `host`.
    struct TTruckPanel {
        QWidget* Panel;
        QComboBox *Truck, *Driver;
        QLabel* DriverLabel;
    };
    TTruckPanel MakeTruckPanel(QWidget* host);
    /// The tank dialog's choice on the current line of `items` (being edited): its tank
    /// with O and W, or none.
    void PutChosenTank(TDataSet& items);
    /// The listed ticket back to its prepared type, after "Revert <id>" + `toWhat` is answered Yes.
    void RevertListedTicket(const QString& toWhat);
    /// A new ticket's mud company from the picker: false when none was picked, or after
    /// saying it is inactive (`wait` ended first, the box with `buttons`); else it is the
    /// session's and the desk is named after it.
    bool PickActiveMudCompany(TWaitScope& wait, int buttons);
    /// The mud products register over the desk; the inventory lookup read again after it,
    /// where it stood.
    void RunMudProductsRegister();
    /// Growing prefixes of `name` (twenty letters at most) typed into `lookup` until the
    /// inventory lists the product.
    void LookUpGrowingPrefixes(TLookupEdit* lookup, const QString& name);
    /// The desk's place kept for a picker about to open over it.
    void KeepDeskPlace();
    /// Runs a registered picker or dialog over the desk, the desk's place kept for it;
    /// false when none is registered.
    bool ShowNamedPicker(const QString& className, const std::function<void(QWidget*)>& prepare = {});

    const TDeskVariant& FVariant;
    bool FInPageChange = false;
    TTabSheet* FLastTab = nullptr;
    QString FLastReprintText;
    bool FEditTabsBuilt = false;
    bool FFormCreated = false;
    std::vector<std::pair<TTabSheet*, TwwDBGrid*>> FGridsToBind;

private:
    /// Runs build for controls made after the form's creation and styles what it made as
    /// FormCreate styled the rest; building is set meanwhile, so that a use of the new
    /// controls during their own build does not build them again.
    void BuildLate(bool& building, const std::function<void()>& build);
    void BuildReprintTab();
    void BuildListedTab();
    TwwDBGrid* FDBGridJobs = nullptr;
    TColorSpeedButton* FBtRevert = nullptr;
    TColorSpeedButton* FBtRefreshDeliveryList = nullptr;
    bool FBuildingListedTab = false;
    void ShowReprintTooltip();
    TLookupEdit* FELookUpReprint = nullptr;
    QDateEdit* FReprintStartDate = nullptr;
    QDateEdit* FReprintEndDate = nullptr;
    TColorSpeedButton* FBtShowLSDInfo = nullptr;
    TColorSpeedButton* FBtShowTrans = nullptr;
    TColorSpeedButton* FBTNote = nullptr;
    TwwDBGrid* FDBGridReprint = nullptr;
    TDBMemo* FDBNote = nullptr;
    bool FBuildingReprintTab = false;
    bool FReportsLaidOut = false;
};

/// Registers the print handler of each ticket type for the desk of `deskCode`: a hidden
/// desk made by CreateDesk, its list opened on the one ticket, printed through its own
/// reprint (PrintMode not 0) or print path, then freed, or kept for the next ticket of a
/// batch under way (TBatchDesks).
void RegisterDeskPrintHandlers(const QStringList& ticketTypes, const QString& deskCode);
