/*
 * Runs the ticket desks from one frame: a table of variants says which tabs, statements, menu
 * entries and column names a desk has. One dataset, ThinOrders, feeds the list tabs, so
 * PageControlChange() reopens it for the ticket type of the tab that becomes current. The listed,
 * reprint and edit tabs are filled late by Ensure methods, and the grids of the first two are
 * bound when their tab is first shown. FormCreate() has to run before FormShow(), which picks the
 * start tab from the session's mode code. Printing takes its ticket from the session, so the print
 * paths set the current ticket there before they call BtPrintClick().
 */
#include "desks/common/DeskFrame.h"
#include "desks/common/DeskFields.h"
#include "desks/common/DeskPlaces.h"
#include "desks/common/ReentryGuard.h"

#include "desks/common/DeskWait.h"
#include "desks/common/DeskWidgets.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FDBMemo.h"
#include "app/FormRegistry.h"
#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "masterdata/MudCompanies.h"
#include "masterdata/MudProducts.h"
#include "masterdata/PickerBase.h"
#include "masterdata/ShowTrans.h"
#include "masterdata/Tanks.h"
#include "app/SideWindows.h"
#include "app/TicketPrintRegistry.h"
#include "app/TicketTools.h"
#include "app/Utils.h"
#include "platform/data/Field.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/FormHooks.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/StatusBar.h"
#include "statements/StatementRegistry.h"

#include <QPointer>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QSet>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QShowEvent>
#include <QToolTip>
#include <QVBoxLayout>
#include <exception>
#include <map>
#include <memory>

namespace {

std::vector<TDupEntry> OrderDeskDuplicates()
{
    // The last value travels to DuplicateTicket() as the entry's Reverse: "F" where the copy stays
    // in the desk's own kind, "T" where a delivery ticket becomes a credit ticket.
    return {{"Dup Ticket as a New Ticket", "as a New Delivery Ticket?", "F"},
            {"Dup DT Ticket as a New Credit Ticket", "as a New Credit Ticket?", "T"}};
}

// The table is built on the first call and kept for the run, so references into it stay valid.
// Credit and field transfer start as copies of the order entry, and van as a copy of truck. A
// value changed in order or truck therefore reaches its copies too, unless they set that value
// themselves.
const std::map<QString, TDeskVariant>& Variants()
{
    static const std::map<QString, TDeskVariant> table = [] {
        std::map<QString, TDeskVariant> t;
        TDeskVariant order;
        order.ClassName = "TFOrderDesk";
        order.FormName = "FOrderDesk";
        order.Caption = "Order Desk";
        order.Prepared = "DP";
        order.List = "DL";
        order.Final = "DT";
        order.ListProcedure = "DDT_ORDERS";
        // Position decides the tab: 0 orders, 1 ticket, 2 products, 3 check, 4 listed tickets, 5
        // reprint, 6 mud products. A desk without one of them needs an empty string in its place,
        // or the later captions would move to the wrong tab.
        order.TabCaptions = {"Orders", "Edit Ticket", "Edit Products", "D/T Check", "Delivery Tickets",
                             "Reprint D/T's", "Mud Products"};
        order.Msds = true;
        order.Duplicates = OrderDeskDuplicates();
        order.RigInfo = order.PurchaseOrder = order.Carrier = order.County = true;
        order.PostedDate = order.DeliveryDate = true;
        order.ListIdPrefix = "P/L";
        order.RentalAction = "D";
        order.CustomerSaleLeavesSites = true;
        order.OrderName = "Delivery Order";
        t[order.ClassName] = order;

        // What is not assigned below stays as on the order desk, for example the MSDS entry, the
        // rig info entry and the posted date entry of the reprint menu.
        TDeskVariant credit = order;
        credit.ClassName = "TFCreditDesk";
        credit.FormName = "FCreditDesk";
        credit.Caption = "Credit Desk";
        credit.Prepared = "CP";
        credit.List = "CL";
        credit.Final = "CT";
        credit.ListProcedure = "DCT_ORDERS";
        credit.TabCaptions = {"Credits", "Edit Ticket", "Edit Products", "C/T Check", "CreditTickets", "Reprint C/T's",
                              "Mud Products"};
        credit.Duplicates = {{"Dup Ticket as a New Ticket", "as a New Credit Ticket?", "F"},
                             {"Dup CT Ticket as a New Delivery Ticket", "as a New Delivery Ticket?", "T"}};
        credit.DeleteOffersVanTicket = false;
        credit.ListIdPrefix = "C/L";
        credit.RentalAction = "R";
        credit.PostTouchesReturnedUnits = true;
        credit.LineQuantityColumn = "DEBITQUANTITY";
        credit.OrderName = "Credit Order";
        credit.LinesInDesignedOrder = true;
        t[credit.ClassName] = credit;

        TDeskVariant field = order;
        field.ClassName = "TFFieldTransferDesk";
        field.FormName = "FFieldTransferDesk";
        field.Caption = "Field Transfer";
        field.Prepared = "FP";
        field.List = "FL";
        field.Final = "FT";
        field.ListProcedure = "DCT_ORDERS";
        // The empty captions at 3 and 6 leave Tab_DTCheck and Tab_MudProducts null on this desk.
        field.TabCaptions = {"Field Transfers", "Edit Ticket", "Edit Products", "", "Field Tranfers", "Reprint F/T's", ""};
        field.Msds = false;
        field.Duplicates = {{"Dup Ticket as a New Ticket", "as a New Field Transfer Ticket?", "F"}};
        field.DeleteOffersVanTicket = false;
        field.LsdColumn = "SHIPFROMLSD";
        field.ReprintCaption = "Re-Print F/T";
        // Cleared by hand, because the copy brought the order desk's "P/L" along; OrderName below
        // is cleared for the same reason.
        field.ListIdPrefix.clear();
        field.CustomerSaleLeavesSites = false;
        field.RentalAction = "T";
        field.PostTouchesReturnedUnits = true;
        field.LineQuantityColumn = "DEBITQUANTITY";
        field.OrderName.clear();
        field.LineTanks = false;
        t[field.ClassName] = field;

        TDeskVariant truck;
        // Truck starts from a blank entry, not from order, and List stays empty. That is why code
        // comparing a mode code with List first tests that List is not empty.
        truck.ClassName = "TFTruckTicket";
        truck.FormName = "FTruckTicket";
        truck.Caption = "Truck Ticket";
        truck.Prepared = "TP";
        truck.Final = "TT";
        truck.ListProcedure = "DTT_ORDERS";
        truck.Duplicates = {{"Dup Ticket as a New Ticket", "as a New Trucking Ticket?", "F"}};
        truck.Carrier = truck.PurchaseOrder = truck.PostedDate = true;
        truck.ServiceList = true;
        truck.TabCaptions = {"Ticket Lists", "Edit Ticket", "Edit Services", "", "", "Reprint T/T's", ""};
        t[truck.ClassName] = truck;

        TDeskVariant van = truck;
        van.ClassName = "TFVanTicket";
        van.FormName = "FVanTicket";
        van.Caption = "Van Rental Ticket";
        // Replaces one caption in van's own copy of the list; the truck entry, already stored,
        // keeps its own text.
        van.TabCaptions[5] = "Reprint V/T's";
        van.Duplicates = {{"Dup Ticket as a New Ticket", "as a New Van Rental Ticket?", "F"}};
        van.Prepared = "VP";
        van.Final = "VT";
        van.ListProcedure = "DVT_ORDERS";
        t[van.ClassName] = van;
        return t;
    }();
    return table;
}

// RowsToReturn for the length of one open.
class TRowsToReturn {
public:
    // The old value is saved before the new one is set, and the destructor puts it back even when
    // the open throws. The dataset has to outlive this object.
    TRowsToReturn(TThinClientDataSet& ds, int rows) : FDs(ds), FOld(ds.RowsToReturn) { ds.RowsToReturn = rows; }
    ~TRowsToReturn() { FDs.RowsToReturn = FOld; }

private:
    TThinClientDataSet& FDs;
    int FOld;
};

QString Fixed6(int n) { return QString::asprintf("%6.6d", n); }


// A combo hidden with its window (the desk closing or being freed) runs its close-up too;
// that is no choice of the user, and the desk's handler may change the ticket.
template <class Combo>
void GuardCloseUps(QWidget* desk, bool drop)
{
    // Works in two ways. With drop set, the handlers are removed for good, as the destructor
    // needs. Otherwise each handler is wrapped so that it runs only while the desk is visible.
    for (Combo* c : desk->findChildren<Combo*>()) {
        if (drop) {
            c->OnCloseUp = nullptr;
            continue;
        }
        // The property marks a combo that is already wrapped. FormShow() and EnsureEditTabs() both
        // come through here, and without the mark each pass would put another wrapper around the
        // last.
        if (!c->OnCloseUp || c->property("qvnCloseUpGuarded").toBool()) continue;
        c->setProperty("qvnCloseUpGuarded", true);
        c->OnCloseUp = [desk, inner = std::move(c->OnCloseUp)](Combo* sender) {
            if (desk->isVisible()) inner(sender);
        };
    }
}

}  // namespace

const TDeskVariant& DeskVariant(const QString& className)
{
    // An unknown class name gets this one blank entry, so callers receive a valid reference in any
    // case and can tell a miss by its empty ClassName.
    static const TDeskVariant none;
    auto it = Variants().find(className);
    return it == Variants().end() ? none : it->second;
}

// OpenList() and PrintQueue() pass this as both start and end when they ask for a list without a
// date range.
QString NoListDate() { return QStringLiteral("11/30/99"); }

// ---------------------------------------------------------------------------------------

TDeskFrame::TDeskFrame(const TDeskVariant& variant, QWidget* owner) : TFBase(variant.FormName, owner), FVariant(variant)
{
    setWindowTitle(variant.Caption);
    BtName->SetCaption(" " + variant.Caption);
    IsDeskForm = true;
    // Fonts applied at the activation would come after the first layout: the desk would
    // paint, lay out again and paint a second time.
    FontsBeforeFirstShow = true;

    // Without a data module there is no socket. The datasets are still set up in full, but stay
    // unconnected.
    TThinClientSocket* socket = DM ? DM->ThinQuery.ThinClientSocket() : nullptr;
    ThinOrders.Name = QStringLiteral("ThinOrders");
    ThinOrders.SetSQLText(StatementText("Select_" + variant.ListProcedure));
    // Changes to the list are cached, so a Post() on a row does not yet store it. BtDeleteClick()
    // and BtPostClick() rely on this when they drop pending changes.
    ThinOrders.SetUpdateMethod(umCached);
    ThinOrders.UpdateTableName = QStringLiteral("TICKETS");
    ThinOrders.PrimeFields = {QStringLiteral("TICKET_UNIQUENUM")};
    // The usual size of a read. OpenList() lifts it to -1 for one open; a date range lookup on the
    // reprint tab sets it to -1 and leaves it there, which PageControlChange() takes into account.
    ThinOrders.RowsToReturn = 20;
    ThinOrders.BeforeInsert = [this](TDataSet*) { ThinOrdersBeforeInsert(); };
    ThinTicketHints.Name = QStringLiteral("ThinTicketHints");
    ThinTicketHints.SetSQLText(StatementText(QStringLiteral("Select_DT_TICKET_HINTS")));
    ThinTicketHints.RowsToReturn = 20;
    if (socket) {
        ThinOrders.SetThinClientSocket(socket);
        ThinTicketHints.SetThinClientSocket(socket);
    }
    // The destructor takes this entry out again; the list holds a pointer to a member of this
    // desk.
    ClientDataSets.Add(&ThinOrders);
    DSThinOrders.SetDataSet(&ThinOrders);
    DSThinOrders.OnDataChange = [this](TDataSource* s, TField* f) {
        OrdersDataChange(s, f);
        DSThinOrdersDataChange(f);
    };
    WatchedTicketList = &ThinOrders;

    PageControl->SetTabHeight(22);
    PageControl->SetTabWidth(100);
    PageControl->OnChanging = [this](TPageControl*, bool& allow) { PageControlChangingDesk(allow); };
    PageControl->OnChange = [this](TPageControl*) { PageControlChange(); };
    const QStringList& caps = variant.TabCaptions;
    // Gives null for a missing or empty caption, so any of the tab pointers may be null. Code that
    // compares the active page with one of them tests for null first, or a missing page would
    // match a missing tab.
    auto page = [&](int i, const char* name) -> TTabSheet* {
        if (i >= caps.size() || caps[i].isEmpty()) return nullptr;
        TTabSheet* t = PageControl->AddPage(caps[i]);
        t->setObjectName(QLatin1String(name));
        return t;
    };
    // The number is the place in TabCaptions, not the page index. The truck desk has captions at
    // 0, 1, 2 and 5, so its Tab_Reprint is page 3 of the control.
    Tab_Orders = page(0, "Tab_Orders");
    Tab_Ticket = page(1, "Tab_Ticket");
    Tab_Products = page(2, "Tab_Products");
    Tab_DTCheck = page(3, "Tab_DTCheck");
    Tab_DT = page(4, "Tab_DT");
    Tab_Reprint = page(5, "Tab_Reprint");
    Tab_MudProducts = page(6, "Tab_MudProducts");

    auto button = [](QWidget* parent, const char* name, const QString& caption) {
        return MakeDeskButton(parent, name, caption, 90);
    };

    // Orders: the editable identification and date beside the read-only columns.
    QWidget* ordersHost = Tab_Orders ? static_cast<QWidget*>(Tab_Orders) : this;
    // Without an orders tab this layout is put on the desk itself, as ordersHost falls back to the
    // desk.
    auto* ol = new QVBoxLayout(ordersHost);
    auto* orow = new QHBoxLayout;
    // Their columns come at FormCreate unless the desk gave its own: most desks do, and
    // every set of columns rebuilds the grid.
    // The service lists are read-only alone: their desks never show the editable grid.
    DBGridOrders = variant.ServiceList ? nullptr : MakeGrid(ordersHost, "DBGridOrders", {});
    DBGridOrdersRO = MakeGrid(ordersHost, "DBGridOrdersRO", {});
    DBGridOrdersRO->SetReadOnly(true);
    if (DBGridOrders) orow->addWidget(DBGridOrders, 1);
    orow->addWidget(DBGridOrdersRO, 2);
    ol->addLayout(orow, 1);
    BtRefreshDeliveryPrep = button(ordersHost, "BtRefreshDeliveryPrep", "Refresh");
    ol->addWidget(BtRefreshDeliveryPrep, 0, Qt::AlignLeft);
    connect(BtRefreshDeliveryPrep, &TColorSpeedButton::clicked, this, [this] { BtRefreshDeliveryPrepClick(); });
    // Null on the service list desks, which show the read-only grid alone.
    if (DBGridOrders) {
        DBGridOrders->OnCalcCellColors = [](TGridCell& c, TCellColors& colors) {
            if (c.Highlight) GridCellHighlight(colors);
        };
        DBGridOrders->OnDblClick = [this](TwwDBGrid*) {
            // The edit tabs are built on first need, and opening a ticket leads into them, so they
            // have to exist before the call.
            EnsureEditTabs();
            OpenTicketFromList();
        };
    }
    DBGridOrdersRO->OnCalcCellColors = [this](TGridCell& c, TCellColors& colors) { Lock_User_CalcCellColors(c, colors); };
    DBGridOrdersRO->OnDblClick = [this](TwwDBGrid*) {
        EnsureEditTabs();
        OpenTicketFromList();
    };

    DeliveryPopupMenu = new TPopupMenu(this);
    DeliveryPopupMenu->setObjectName("DeliveryPopupMenu");

    ReprintPopupMenu = new TPopupMenu(this);
    ReprintPopupMenu->setObjectName("ReprintPopupMenu");
    // A desk without the tab has its controls on its own face, as it always had.
    if (!Tab_Reprint) EnsureReprintTab();

    // Grids made with a list tab have no data source yet. The first show of the tab builds what is
    // missing and binds them; later shows find nothing left to do.
    for (TTabSheet* t : {Tab_DT, Tab_Reprint})
        if (t) connect(t, &TTabSheet::shown, this, [this, t] { BindTabGrids(t); });
}

void TDeskFrame::showEvent(QShowEvent* e)
{
    TFBase::showEvent(e);
    // Spontaneous show events come from the window system, for example when a minimised window
    // returns, and need no new measuring. The base handler may also have left the desk hidden.
    if (e->spontaneous() || !isVisible()) return;
    // A list grid is narrowed to its columns from its cell colours, as it paints; done at its
    // first paint, the desk would lay out again and paint a second time.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (TwwDBGrid* grid : findChildren<TwwDBGrid*>())
        if (grid->isVisible()) grid->PrimeCellColors();
    // Priming the cell colours changes grid widths and posts new layout requests. They are carried
    // out now, so the first paint already sees the final sizes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

TDeskFrame::~TDeskFrame()
{
    // The combos are children and are destroyed by the base class, after this desk's own members
    // are gone. A close-up running then would reach into freed members, so the handlers go first.
    GuardCloseUps<TwwDBComboBox>(this, true);
    GuardCloseUps<TwwDBLookupCombo>(this, true);
    ClientDataSets.Remove(&ThinOrders);
    WatchedTicketList = nullptr;
}

// With a list tab the grid is parked in FGridsToBind and gets its data from BindTabGrids().
// Without one it is bound at once; that also covers a desk where the tab does not exist, since the
// pointer passed is then null.
TwwDBGrid* TDeskFrame::MakeGrid(QWidget* parent, const char* name, const QStringList& columns, TTabSheet* listTab)
{
    auto* g = new TwwDBGrid(parent);
    g->setObjectName(QLatin1String(name));
    // A list tab's grid follows the list from the tab's first show on: before, every open
    // of the list would rebuild the columns of a grid no one sees.
    if (listTab) FGridsToBind.push_back({listTab, g});
    else g->SetDataSource(&DSThinOrders);
    // Empty columns are not set at all, because each set rebuilds the grid; FormCreate() fills in
    // the defaults later.
    if (!columns.isEmpty()) g->SetSelected(columns);
    return g;
}

void TDeskFrame::BindTabGrids(TTabSheet* tab)
{
    // The building comes before the loop, because it is what adds the tab's grid to FGridsToBind.
    // In the other order the grid would stay empty until the next call.
    if (tab && tab == Tab_Reprint) EnsureReprintTab();
    if (tab && tab == Tab_DT) EnsureListedTab();
    // A bound grid leaves the list, so each grid is bound once. The iterator moves on by itself
    // only when nothing was erased, as erase() already returns the next entry.
    for (auto it = FGridsToBind.begin(); it != FGridsToBind.end();) {
        if (tab && it->first == tab) {
            it->second->SetDataSource(&DSThinOrders);
            it = FGridsToBind.erase(it);
        } else {
            ++it;
        }
    }
}

QString TDeskFrame::StatusText() const { return StatusBar->PanelText(1); }

QString ReprintPlace(const TDeskVariant& variant)
{
    // value() gives an empty string when the list is shorter, so a desk without the tab gets no
    // sentence. For the order desk the result is: Reprint it from the "Reprint D/T's" tab.
    const QString tab = variant.TabCaptions.value(5);
    return tab.isEmpty() ? QString() : "Reprint it from the \"" + tab + "\" tab.";
}

QString ListedPlace(const TDeskVariant& variant)
{
    // Same rule as ReprintPlace(), for caption 4; truck and van have none there and get an empty
    // string.
    const QString tab = variant.TabCaptions.value(4);
    return tab.isEmpty() ? QString() : "It is listed on the \"" + tab + "\" tab.";
}

// The flag is up while the controls are made, so that an Ensure call from inside the build returns
// at once and does not make a second set. The children listed beforehand let StyleLateControls()
// tell the new controls from the old ones, so the list has to be taken before build() runs.
void TDeskFrame::BuildLate(bool& building, const std::function<void()>& build)
{
    building = true;
    const QList<QWidget*> before = findChildren<QWidget*>();
    build();
    building = false;
    if (FFormCreated) StyleLateControls(this, before);  // else FormCreate styles them with the rest
}

void TDeskFrame::EnsureReprintTab()
{
    // The grid pointer doubles as the mark that the tab is built.
    if (FDBGridReprint || FBuildingReprintTab) return;
    BuildLate(FBuildingReprintTab, [this] {
        BuildReprintTab();
        ReprintTabMade();
    });
    ReprintTabStyled();
    // Row changes before this point were passed over by DSThinOrdersDataChange(), so the tooltip
    // has to catch up with the current row here.
    ShowReprintTooltip();
}

void TDeskFrame::BuildReprintTab()
{
    auto button = [](QWidget* parent, const char* name, const QString& caption) {
        return MakeDeskButton(parent, name, caption, 90);
    };
    QWidget* rpHost = Tab_Reprint ? static_cast<QWidget*>(Tab_Reprint) : this;
    // Reprint: lookup, dates, buttons over the multi-select grid and the sticky note.
    auto* rl = new QVBoxLayout(rpHost);
    auto* rrow = new QHBoxLayout;
    FELookUpReprint = new TLookupEdit(rpHost);
    FELookUpReprint->setObjectName("ELookUpReprint");
    FReprintStartDate = new QDateEdit(rpHost);
    FReprintStartDate->setObjectName("ReprintStartDate");
    FReprintEndDate = new QDateEdit(rpHost);
    FReprintEndDate->setObjectName("ReprintEndDate");
    for (QDateEdit* d : {FReprintStartDate, FReprintEndDate}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat("MM/dd/yyyy");
        // The minimum date stands for "no date": the special value text shows it as a blank.
        // ELookUpReprintChange() and ReprintEndDateCloseUp() compare with minimumDate() to see
        // whether the user has set one.
        d->setMinimumDate(QDate(1900, 1, 1));
        d->setSpecialValueText(" ");
        d->setDate(d->minimumDate());
    }
    FBtShowLSDInfo = button(rpHost, "BtShowLSDInfo", "Show LSD Info");
    FBtShowTrans = button(rpHost, "BtShowTrans", "Show Trans");
    FBTNote = button(rpHost, "BTNote", "Note");
    rrow->addWidget(new QLabel("Lookup", rpHost));
    rrow->addWidget(FELookUpReprint, 1);
    rrow->addWidget(FReprintStartDate);
    rrow->addWidget(FReprintEndDate);
    rrow->addWidget(FBtShowLSDInfo);
    rrow->addWidget(FBtShowTrans);
    rrow->addWidget(FBTNote);
    rl->addLayout(rrow);
    // The default columns apply only when the desk has not filled the list before the tab is
    // built. Each entry holds field name, width and title, divided by tabs.
    if (ReprintColumns.isEmpty())
        ReprintColumns = {"TICKET_ID\t12\tD/T Tickets", "PRINTED\t2\tP", "REF_TICKET_ID\t12\tReference~Ticket",
                          "MUD_NAME\t25\tFor~Customer", "ISSUEDATE\t10\tDelivery~Date", "SHIPTOLSD\t16\tShip~to LSD",
                          "RIG\t14\tRIG", "PURCHASEORDER\t14\tPO:", "DATETIMECOMPLETED\t10\tDate~Posted",
                          "USER_NAME\t12\tCreated~by", "LOCK_USER_NAME\t12\tIn Use~by"};
    FDBGridReprint = MakeGrid(rpHost, "DBGridReprint", ReprintColumns, Tab_Reprint);
    FDBGridReprint->SetReadOnly(true);
    FDBGridReprint->SetMultiSelect(true);
    rl->addWidget(FDBGridReprint, 1);
    FDBNote = new TDBMemo(rpHost);
    FDBNote->setObjectName("DBNote");
    FDBNote->SetDataSource(&DSThinOrders);
    FDBNote->SetDataField("PICKCOMMENT");
    FDBNote->setReadOnly(true);
    FDBNote->setMaximumHeight(60);
    rl->addWidget(FDBNote);
    FELookUpReprint->OnChange = [this](TLookupEdit*) { ELookUpReprintChange(); };
    connect(FReprintEndDate, &QDateEdit::editingFinished, this, [this] { ReprintEndDateCloseUp(); });
    connect(FBtShowLSDInfo, &TColorSpeedButton::clicked, this, [this] { BtShowLSDInfoClick(); });
    connect(FBtShowTrans, &TColorSpeedButton::clicked, this, [this] { BtShowTransClick(); });
    connect(FBTNote, &TColorSpeedButton::clicked, this, [this] { BTNoteClick(); });
    FDBGridReprint->OnDblClick = [this](TwwDBGrid*) { DBGridReprintDblClick(); };
    FDBGridReprint->OnCalcCellColors = [this](TGridCell& c, TCellColors& colors) { DBGridReprintCalcCellColors(c, colors); };
    // Side windows show details of one ticket, so they are closed when the cursor moves to another
    // row.
    FDBGridReprint->OnRowChanged = [](TwwDBGrid*) { CloseSideWindows(); };
    FDBGridReprint->OnTitleButtonClick = [](TwwDBGrid* g, const QString& f) { SortGridByField(g, f); };
    // Item views receive their tooltip events on the viewport, not on the grid itself, so
    // eventFilter() has to watch the viewport.
    FDBGridReprint->viewport()->installEventFilter(this);
}

void TDeskFrame::EnsureListedTab()
{
    // Works like EnsureReprintTab(): the jobs grid marks the tab as built, and the flag stops a
    // nested call during the build.
    if (FDBGridJobs || FBuildingListedTab) return;
    BuildLate(FBuildingListedTab, [this] {
        BuildListedTab();
        ListedTabMade();
    });
}

void TDeskFrame::EnsureReports()
{
    if (FReportsLaidOut) return;
    // Set before the layout starts, so a call coming back here from LayReportsOut() does not start
    // it again.
    FReportsLaidOut = true;
    LayReportsOut();
}

void TDeskFrame::BuildListedTab()
{
    auto button = [](QWidget* parent, const char* name, const QString& caption) {
        return MakeDeskButton(parent, name, caption, 90);
    };
    // A desk without the tab keeps these controls in a hidden holder, off its own face.
    QWidget* dtHost = Tab_DT;
    // The controls are made even without a tab, so code using them does not meet null pointers.
    // MakeGrid() receives a null tab in that case and binds the grid at once.
    if (!dtHost) {
        dtHost = new QWidget(this);
        dtHost->hide();
    }
    auto* dl = new QVBoxLayout(dtHost);
    if (ListedColumns.isEmpty())
        ListedColumns = {"TICKET_ID\t12\tJob", "REF_TICKET_ID\t12\tReference~Ticket", "MUD_NAME\t25\tFor~Customer",
                         "ISSUEDATE\t10\tDelivery~Date", "PURCHASEORDER\t14\tPO:", "TDATE\t10\tDate", "TTIME\t8\tTime",
                         "USER_NAME\t12\tPrepared~By", "LOCK_USER_NAME\t12\tIn Use~by"};
    // The temporary byte array lives until the end of this statement. That is long enough, as
    // MakeGrid() turns the name into a string of its own.
    FDBGridJobs = MakeGrid(dtHost, ListedGridName.toLatin1().constData(), ListedColumns, Tab_DT);
    FDBGridJobs->SetReadOnly(true);
    dl->addWidget(FDBGridJobs, 1);
    auto* drow = new QHBoxLayout;
    FBtRevert = button(dtHost, "BtRevert", "Revert");
    FBtRefreshDeliveryList = button(dtHost, "BtRefreshDeliveryList", "Refresh");
    drow->addWidget(FBtRevert);
    drow->addWidget(FBtRefreshDeliveryList);
    drow->addStretch(1);
    dl->addLayout(drow);
    connect(FBtRefreshDeliveryList, &TColorSpeedButton::clicked, this, [this] { BtRefreshDeliveryListClick(); });
    FDBGridJobs->OnCalcCellColors = [this](TGridCell& c, TCellColors& colors) { Lock_User_CalcCellColors(c, colors); };
    FDBGridJobs->OnDblClick = [this](TwwDBGrid*) {
        EnsureEditTabs();
        OpenTicketFromList();
    };
    FDBGridJobs->OnTitleButtonClick = [](TwwDBGrid* g, const QString& f) { SortGridByField(g, f); };
    FDBGridJobs->viewport()->installEventFilter(this);
}

void TDeskFrame::EnsureEditTabs()
{
    if (FEditTabsBuilt) return;
    // Raised before the build so that a nested call returns. There are two ways on from here:
    // before FormCreate() the controls are only made, and FormCreate() styles them and calls
    // EditTabsStyled(); after it, both happen here.
    FEditTabsBuilt = true;
    const QList<QWidget*> before = findChildren<QWidget*>();
    BuildEditTabs();
    if (!FFormCreated) return;  // FormCreate styles them with the rest
    StyleLateControls(this, before);
    EditTabsStyled();
    // On a visible desk FormShow() has already passed and did not see these combos, so their
    // close-ups are guarded now. On a hidden one FormShow() will do it.
    if (isVisible()) {
        GuardCloseUps<TwwDBComboBox>(this, false);
        GuardCloseUps<TwwDBLookupCombo>(this, false);
    }
}

QVariantList TDeskFrame::ListArgs(int house, const QString& type, const QString& key, const QString& mud,
                                  const QString& printed, const QString& id, const QString& start,
                                  const QString& end) const
{
    // The order and number of values have to match the desk's list statement. Opening the prepared
    // list gives the order desk eight values: house, "DP", "%%", the mud filter, the posted
    // filter, "%%" and two dates. The truck desk gets six, without the mud and printed filters,
    // and a desk with MudKeyList gets ten.
    if (FVariant.ServiceList) return {house, type, key, id, start, end};
    if (FVariant.MudKeyList) return {house, type, key, mud, printed, id, QVN_Login().ReprintMudUniqueNum, "F", start, end};
    return {house, type, key, mud, printed, id, start, end};
}

// ---------------------------------------------------------------------------------------
// Life

void TDeskFrame::FormCreate()
{
    // The defaults go in before the base FormCreate(), and only where the desk has set no columns
    // of its own.
    if (DBGridOrders && DBGridOrders->Selected().isEmpty())
        DBGridOrders->SetSelected({"TICKET_ID\t20\tOrder~Identification", "ISSUEDATE\t12\tDelivery~Date"});
    if (DBGridOrdersRO->Selected().isEmpty())
        DBGridOrdersRO->SetSelected({"MUD_NAME\t25\tFor~Customer", "PURCHASEORDER\t14\tPO:", "TDATE\t10\tDate",
                                     "TTIME\t8\tTime", "USER_NAME\t12\tPrepared~By", "LOCK_USER_NAME\t12\tIn Use~by"});
    TFBase::FormCreate();
    // From here on, late built controls style themselves; those made earlier were handled by the
    // base call above. EditTabsStyled() is caught up below for edit tabs built before this point.
    FFormCreated = true;
    if (FEditTabsBuilt) EditTabsStyled();
    ReselectTicketUniqueNum = 0;
    PageControl->SetActivePageIndex(0);
    // Every tab but the current one starts hidden, as the desk's show leaves them: before
    // the form is shown this only marks the tab bar for layout, where hiding them at show
    // lays the bar out once per tab.
    for (int i = 1; i < PageControl->PageCount(); ++i) PageControl->Pages(i)->SetTabVisible(false);
    BuildReprintMenu();
}

void TDeskFrame::BuildReprintMenu()
{
    TQVN_Session& s = QVN_Login();
    // Cleared first, so the menu can be rebuilt without doubling its entries.
    ReprintPopupMenu->Clear();
    auto add = [this](const QString& caption, std::function<void()> run) {
        TMenuItem* item = ReprintPopupMenu->AddItem(caption);
        item->setObjectName(caption);
        // An entry without an action, such as a "-" line, gets no click handler.
        if (run) item->OnClick = [run](TMenuItem*) { run(); };
        return item;
    };
    add("Re-Print Selected Tickets", [this] { ReprintSelectedTicketsClick(); });
    add("-", nullptr);
    add("Email Selected Tickets", [this] { EmailSelectedTicketsClick(); });
    // False on a read-only archive. The entries tested with it change tickets and are left out
    // there, while printing and emailing stay.
    const bool writable = !ArchiveReadOnly;
    if (s.WarehouseOptionFlags.CanLockProcessedTickets) {
        add("-", nullptr);
        add("Lock Processed Tickets", [this] { LockProcessedTicketsClick(); });
        add("Unlock Processed Tickets", [this] { UnlockProcessedTicketsClick(); });
    }
    if (FVariant.Msds) {
        add("-", nullptr);
        add("Email or Print MSDS Sheets", [this] { PrintMSDSheetsClick(); });
    }
    if (HasRight(urWarehouseStaff) && writable && !FVariant.Duplicates.empty()) {
        add("-", nullptr);
        // The entry is captured by copy, since the handler runs long after this loop has ended.
        for (const TDupEntry& d : FVariant.Duplicates) add(d.Caption, [this, d] { DuplicateTicketClick(d); });
    }
    if (FVariant.RigInfo) {
        add("-", nullptr);
        add("Print Rig Info and Directions", [this] { PrintDirectionsClick(); });
    }
    if (writable && HasRight(urSubAdmin) && FVariant.PurchaseOrder) {
        add("-", nullptr);
        add("Update Posted Purchase Order", [this] { UpdatePurchaseOrderPostedClick(); });
    }
    if (writable && HasRight(urSubAdmin) && FVariant.Carrier) {
        add("-", nullptr);
        add("Update Posted Carrier", [this] { UpdateCarrierPostedClick(); });
    }
    // The county entry needs four things at once: a writable database, the right, the desk's flag
    // and a house whose country contains "USA" in any letter case.
    if (writable && HasRight(urSubAdmin) && FVariant.County && s.CurrentHouseCountry.toUpper().contains("USA")) {
        add("-", nullptr);
        add("Update County Info", [this] { UpdateCountyInfoClick(); });
    }
    if (writable && HasRight(urCanUpdateDatePosted) && FVariant.PostedDate) {
        add("-", nullptr);
        add("Update Posted Date", [this] { UpdateDatePostedClick(); });
        // Nested on purpose: this entry also depends on the date right and on PostedDate. Its
        // handler is set apart because it needs the menu item that was clicked, which the add
        // helper does not pass on.
        if (FVariant.DeliveryDate) {
            TMenuItem* item = add(FVariant.IssueDateCaption, nullptr);
            item->OnClick = [this](TMenuItem* sender) { UpdateIssueDateClick(sender); };
        }
    }
    DeliveryPopupMenu->Clear();
    if (FVariant.RigInfo) {
        TMenuItem* item = DeliveryPopupMenu->AddItem("Print Rig Info and Directions");
        item->OnClick = [this](TMenuItem*) { PrintDirectionsClick(); };
    }
    ReprintMenuBuilt();
}

void TDeskFrame::FormShow()
{
    TFBase::FormShow();
    // Combos made so far are wrapped on each show; those already wrapped are passed over.
    GuardCloseUps<TwwDBComboBox>(this, false);
    GuardCloseUps<TwwDBLookupCombo>(this, false);
    TQVN_Session& s = QVN_Login();
    s.CurrentProductType = QStringLiteral("I");
    LComment1->setText(s.CurrentHouseName);
    LComment2->setText(QString());
    TTabSheet* start = nullptr;
    // The session's mode code chooses the tab: on the order desk DP gives the orders, DL the
    // listed tickets and DT the reprint tab. Any other code, or a code whose tab the desk lacks,
    // falls back to the first page.
    if (s.DeskModeCode == FVariant.Prepared) start = Tab_Orders;
    else if (!FVariant.List.isEmpty() && s.DeskModeCode == FVariant.List) start = Tab_DT;
    else if (s.DeskModeCode == FVariant.Final) start = Tab_Reprint;
    if (!start) start = PageControl->Pages(0);
    // The start tab becomes current before the others go, so no other page is made current
    // (and laid out) on the way.
    start->SetTabVisible(true);
    PageControl->SetActivePage(start);
    BindTabGrids(start);
    ShowOnlyTabs({start});
    // Called by hand, because this is what sets the toolbar and opens the list of the start tab.
    PageControlChange();
    // The window behind the desk is hidden while the desk is up; FormClose() shows it again.
    if (parentWidget() && parentWidget()->isWindow()) parentWidget()->hide();
}

void TDeskFrame::FormClose()
{
    TFBase::FormClose();
    if (parentWidget() && parentWidget()->isWindow()) parentWidget()->show();
}

// ---------------------------------------------------------------------------------------
// Tabs

void TDeskFrame::HideAllTabs()
{
    // The current tab goes last: hiding it first would make each next tab current in turn,
    // showing and laying out every page on the way.
    const int current = PageControl->ActivePageIndex();
    for (int i = 0; i < PageControl->PageCount(); ++i)
        if (i != current) PageControl->Pages(i)->SetTabVisible(false);
    if (TTabSheet* t = PageControl->ActivePage()) t->SetTabVisible(false);
}

void TDeskFrame::ShowOnlyTabs(const std::vector<TTabSheet*>& tabs)
{
    for (int i = 0; i < PageControl->PageCount(); ++i) {
        TTabSheet* t = PageControl->Pages(i);
        bool show = false;
        // A null entry in the list matches no page, so callers may pass a tab this desk does not
        // have.
        for (TTabSheet* want : tabs) show = show || want == t;
        t->SetTabVisible(show);
    }
}

void TDeskFrame::SetToolbar(bool cancel, bool print, bool insert, bool del, bool post)
{
    BtCancel->setVisible(cancel);
    BtPrint->setVisible(print);
    BtInsert->setVisible(insert);
    BtDelete->setVisible(del);
    BtPost->setVisible(post);
    // Each call puts "Save" back, so a caption set for another tab does not stay. The toolbar is
    // laid out last, when the visibility of its buttons is settled.
    BtPost->SetCaption(QStringLiteral("Save"));
    AdJustToolBar();
}

void TDeskFrame::PageControlChangingDesk(bool& allowChange)
{
    // The base class may refuse the change, and then nothing is applied and the status text stays.
    // Otherwise updates are applied before the new tab reopens ThinOrders with other rows.
    TFBase::PageControlChanging(allowChange);
    if (!allowChange) return;
    DoApplyUpdates();
    StatusBar->SetPanelText(1, QString());
}

void TDeskFrame::GoToTab(TTabSheet* tab)
{
    if (!tab) return;
    bool allow = true;
    // A move made by code passes the same check as a click on a tab, so pending changes are
    // handled alike.
    PageControlChangingDesk(allow);
    if (!allow) return;
    if (tab != Tab_Orders && tab != Tab_DT && tab != Tab_Reprint) EnsureEditTabs();
    // The tab may still be hidden from an earlier ShowOnlyTabs() and has to be visible before it
    // can become current.
    tab->SetTabVisible(true);
    PageControl->SetActivePage(tab);
    PageControlChange();
}

void TDeskFrame::ShowReprintList()
{
    if (PageControl->ActivePage() != Tab_Reprint) {
        GoToTab(Tab_Reprint);
        return;
    }
    // On the tab already, so the list is only read again in place. During a batch this must not
    // happen, as RMB_Execute() walks the list by bookmarks; it lowers ReprintBatchActive just
    // before it calls here.
    if (ReprintBatchActive || PrintingOnly || !ThinOrders.Active()) return;
    try {
        ThinOrders.ReopenKeepPosition();
    } catch (const std::exception&) {
        // The list keeps what it showed; the next lookup reads it again.
    }
}

TTabSheet* TDeskFrame::ListTabOf(const QString& code) const
{
    // The same mapping as in FormShow(), but without a fallback: the result is null for an unknown
    // code or a missing tab, and GoToTab() ignores null.
    if (code == FVariant.Prepared) return Tab_Orders;
    if (!FVariant.List.isEmpty() && code == FVariant.List) return Tab_DT;
    if (code == FVariant.Final) return Tab_Reprint;
    return nullptr;
}

void TDeskFrame::OpenList(const QString& ticketType)
{
    TQVN_Session& s = QVN_Login();
    {
        // The block ends right after the open, so the whole list is read once and the usual row
        // limit is back for later reads.
        TRowsToReturn all(ThinOrders, -1);
        ThinOpen(&ThinOrders, ListArgs(s.CurrentHouseUniqueNum, ticketType, "%%", s.ReprintMudFilter,
                                       s.ReprintPostedFilter, "%%", NoListDate(), NoListDate()));
    }
    // A caller sets ReselectTicketUniqueNum before it changes tab, and the new list then stands on
    // that ticket. It is reset below whether or not the row was found, so it counts for one open
    // only.
    if (ReselectTicketUniqueNum && ThinOrders.Active())
        ThinOrders.Locate(QStringLiteral("TICKET_UNIQUENUM"), ReselectTicketUniqueNum, {});
    ReselectTicketUniqueNum = 0;
    UnLockTickets();
}

void TDeskFrame::PageControlChange()
{
    // Showing and hiding tabs below can make another page current and so call this method again.
    // The guard turns the inner call away, and the outer one finishes its work for the page it
    // read.
    TReentryGuard guard(FInPageChange);
    if (!guard.Entered()) return;
    TQVN_Session& s = QVN_Login();
    if (DM) {
        DM->ThinProducts.ReadOnly = !HasRight(urSuperUser);
        BtPrint->SetCaption("Print " + s.DeskModeCode + " " + FieldText(DM->ThinTickets, "TICKET_ID"));
    }
    LComment1->setText(s.CurrentHouseName);
    LComment2->setText(s.CurrentMudName);
    TTabSheet* tab = PageControl->ActivePage();
    BindTabGrids(tab);
    if (tab && tab == Tab_Orders) {
        SetToolbar(true, false, true, true, true);
        ShowOnlyTabs({Tab_Orders});
        OpenList(FVariant.Prepared);
    } else if (tab && tab == Tab_DT) {
        // With the preview right the tab is for looking only: cancel, delete and save are hidden
        // and the reprint tab is not offered. Without it all of them are there.
        const bool preview = s.RightsBlock.CanPreviewTickets();
        SetToolbar(!preview, false, false, !preview, !preview);
        ShowOnlyTabs(preview ? std::vector<TTabSheet*>{Tab_DT} : std::vector<TTabSheet*>{Tab_DT, Tab_Reprint});
        OpenList(FVariant.List);
        // An empty list gets no popup menu, because its entries work on the current row. This has
        // to follow OpenList(), which decides whether there are rows.
        DBGridJobs()->SetPopupMenu(ThinOrders.IsEmpty() ? nullptr : DeliveryPopupMenu);
    } else if (tab && tab == Tab_Reprint) {
        SetToolbar(false, true, false, false, false);
        BtPrint->SetCaption(FVariant.ReprintCaption);
        ShowOnlyTabs({Tab_Reprint});
        BtShowLSDInfo()->setVisible(HasRight(urSubAdmin));
        BtShowLSDInfo()->SetDown(false);
        BTNote()->setVisible(HasRight(urWarehouseStaff));
        // An earlier date range lookup leaves RowsToReturn at -1, and entering the tab would then
        // read the whole history. In that case this one lookup is held to 100 rows; otherwise the
        // limit in force is used. Setting the text starts the lookup through
        // ELookUpReprintChange().
        if (ThinOrders.RowsToReturn < 1) {
            TRowsToReturn first(ThinOrders, 100);
            ELookUpReprint()->SetLookupText(QStringLiteral("#"));
        } else {
            ELookUpReprint()->SetLookupText(QStringLiteral("#"));
        }
        DBGridReprint()->SetPopupMenu(ThinOrders.IsEmpty() ? nullptr : ReprintPopupMenu);
    } else {
        // Whatever is not a list tab belongs to the desk itself: its controls are made if needed
        // and EditTabShown() takes over.
        EnsureEditTabs();
        EditTabShown(tab);
    }
    FLastTab = tab;
}

// ---------------------------------------------------------------------------------------
// Toolbar

void TDeskFrame::ThinOrdersBeforeInsert() { RequireTicketUniqueNums(&ThinOrders); }

void TDeskFrame::BtInsertClick()
{
    TTabSheet* tab = PageControl->ActivePage();
    if (tab == Tab_Orders) {
        if (!ThinOrders.Active()) return;
        try {
            // The cursor goes to the first row so that the new row opens at the top of the list.
            // Insert() passes through ThinOrdersBeforeInsert(), and an exception raised there ends
            // in the catch below.
            ThinOrders.First();
            ThinOrders.Insert();
        } catch (const std::exception&) {
            return;  // a row without a key stands first: the list stays on it
        }
        SafeSetFocus(DBGridOrders);
    }
}

void TDeskFrame::BtDeleteClick()
{
    TFBase::BtDeleteClick();
    TTabSheet* tab = PageControl->ActivePage();
    if ((tab == Tab_Orders || tab == Tab_DT) && HasRow(&ThinOrders)) {
        // Key and type are read now, because the row is gone from the list by the time the related
        // tickets are looked up.
        const int key = FieldInt(ThinOrders, "TICKET_UNIQUENUM");
        const QString type = FieldText(ThinOrders, "TICKET_TYPE");
        if (ShowMessageBox("Delete Ticket " + FieldText(ThinOrders, "TICKET_ID") + "\r" + "for " +
                               FieldText(ThinOrders, FVariant.CounterpartField) + " ?",
                           mtConfirmation, mbYes | mbNo) != mrYes)
            return;
        // A key of 0 is a new row that has not been given its number yet. There is nothing to
        // delete by key, and cancelling the cached row below is enough.
        if (key) {
            ExecSQLAndCommit(StatementText(QStringLiteral("DeleteTicketOfType"), {},
                                           {{QStringLiteral("TICKET_UNIQUENUM"), key}, {QStringLiteral("TICKET_TYPE"), type}}));
            CommitRetain();
        }
        // Kept aside at once, as the list is worked on again before the result is needed.
        const bool failed = SQLErrorRaised;
        try {
            // The open edit is cancelled first, then the cached changes, and only then is the list
            // read again; the rows shown afterwards are the server's.
            if (ThinOrders.State() == dsInsert || ThinOrders.State() == dsEdit) ThinOrders.Cancel();
            ThinOrders.CancelPendingChanges();
            ThinOrders.ReopenKeepPosition();
        } catch (const std::exception&) {
        }
        if (failed || !key || !DM) return;
        struct Secondary {
            TThinClientDataSet* List;
            const char* Text;
        };
        for (const Secondary& sec : {Secondary{&DM->ThinTruckTickets, "Delete Truck Ticket "},
                                     Secondary{&DM->ThinVanTickets, "Delete Van Ticket "}}) {
            // The related truck and van tickets are found by the deleted ticket's key, and each is
            // asked about on its own. The credit and field transfer desks switch the van question
            // off and ask about the truck ticket alone.
            if (sec.List == &DM->ThinVanTickets && !FVariant.DeleteOffersVanTicket) continue;
            if (!ThinOpen(sec.List, {key})) continue;
            const int other = FieldInt(*sec.List, "TICKET_UNIQUENUM");
            if (ShowMessageBox(sec.Text + FieldText(*sec.List, "TICKET_ID") + " ?", mtConfirmation, mbYes | mbNo) == mrYes)
                ExecSQLAndCommit(StatementText(QStringLiteral("Delete_TICKETS"), QStringLiteral("V"), {{QStringLiteral("VALUE"), other}}));
        }
        return;
    }
    // Reached from the other tabs, and also from a list tab that has no current row.
    EditTabDelete(tab);
}

void TDeskFrame::BtPostClick()
{
    TQVN_Session& s = QVN_Login();
    TTabSheet* tab = PageControl->ActivePage();
    // A row whose TICKET_UNIQUENUM is 0 was just inserted and has no key yet, so it is completed
    // here before the base class saves.
    if (tab == Tab_Orders && HasRow(&ThinOrders) && FieldInt(ThinOrders, "TICKET_UNIQUENUM") == 0) {
        const QString id = CleanFieldText(FieldText(ThinOrders, "TICKET_ID")).trimmed();
        if (!id.isEmpty()) {
            if (ThinOrders.State() != dsEdit && ThinOrders.State() != dsInsert) ThinOrders.Edit();
            ThinOrders.FieldByName("TICKET_ID")->SetAsString(id);
            // A missing house marks a row that still needs its key, house and type. A row that
            // already has a house only gets the cleaned identification.
            if (FieldInt(ThinOrders, "HOUSE_UNIQUENUM") == 0) {
                // Always a key of its own: the session's current ticket is the last one
                // opened, and taking it again would clash with that ticket's row.
                ThinOrders.FieldByName("TICKET_UNIQUENUM")->SetAsInteger(DM ? DM->UniqueNum() : 0);
                ThinOrders.FieldByName("HOUSE_UNIQUENUM")->SetAsInteger(s.CurrentHouseUniqueNum);
                ThinOrders.FieldByName("TICKET_TYPE")->SetAsString(FVariant.Prepared);
            }
            ThinOrders.Post();
        } else if (ThinOrders.State() == dsInsert || ThinOrders.State() == dsEdit) {
            // An order without an identification is never stored.
            ThinOrders.Cancel();
        }
    }
    // Runs after the new row is posted to the cache, so the row is part of what is saved.
    TFBase::BtPostClick();
    if (SQLErrorRaised) {
        // The server refused: nothing of the refused changes stays cached, so no later
        // apply stores half of them; list and editor show what the server holds.
        DoCancelUpdates();
        SQLErrorRaised = false;
        try {
            ThinOrders.CancelPendingChanges();
            if (ThinOrders.Active()) ThinOrders.ReopenKeepPosition();
        } catch (const std::exception&) {
        }
        // A refused save from the editor leads back through the list. The ticket to reselect has
        // to be set before GoToTab(), since OpenList() uses it up on the way; OpenTicketFromList()
        // then opens the row the list stands on.
        if (tab == Tab_Ticket && ReopenEditorAfterFailedPost()) {
            ReselectTicketUniqueNum = QVN_Login().CurrentTicketUniqueNum;
            GoToTab(Tab_Orders);
            EnsureEditTabs();
            OpenTicketFromList();
        }
    }
}

void TDeskFrame::BtCloseClick()
{
    TTabSheet* tab = PageControl->ActivePage();
    TQVN_Session& s = QVN_Login();
    // Closing goes back one step at a time. From a list the desk itself closes, unless
    // MsgNeedToPost() stops it; from the editor tabs it returns to a list; from the check it
    // returns to the listed tickets.
    if (tab == Tab_Orders || tab == Tab_DT) {
        if (MsgNeedToPost()) return;
        TFBase::BtCloseClick();
        return;
    }
    if (tab == Tab_Ticket || tab == Tab_Products) {
        // The way back follows the mode the desk was opened in: with DP the editor returns to the
        // orders, otherwise to the listed tickets.
        GoToTab(s.DeskModeCode == FVariant.Prepared ? Tab_Orders : Tab_DT);
        return;
    }
    if (tab == Tab_DTCheck) {
        GoToTab(Tab_DT);
        return;
    }
    TFBase::BtCloseClick();
}

void TDeskFrame::BtRefreshDeliveryPrepClick()
{
    ThinOrders.Close();
    OpenList(FVariant.Prepared);
}

void TDeskFrame::BtRefreshDeliveryListClick()
{
    ThinOrders.Close();
    OpenList(FVariant.List);
}

void TDeskFrame::DSThinOrdersDataChange(TField* Field)
{
    // A field is given when a single value changed; null means the row as a whole may be another
    // one, and only then do button and tooltip need a new look.
    if (Field) return;
    if (!ReprintTabBuilt()) return;  // built later, the tab takes the row's state then
    // The column differs by desk: the field transfer desk names SHIPFROMLSD in its variant. A row
    // with nothing there has no use for the button, so it is hidden.
    const QString lsd = FieldText(ThinOrders, FVariant.LsdColumn).trimmed();
    if (PageControl->ActivePage() == Tab_Reprint && HasRight(urSubAdmin)) FBtShowLSDInfo->setVisible(!lsd.isEmpty());
    ShowReprintTooltip();
}

void TDeskFrame::ShowReprintTooltip()
{
    // Called from both the row change and the first build, so either the grid or the open list may
    // still be missing.
    if (!FDBGridReprint || !ThinOrders.Active()) return;
    const QString po = FieldText(ThinOrders, "PURCHASEORDER").trimmed();
    FDBGridReprint->setToolTip(po.isEmpty() ? QStringLiteral("Right Mouse click for more options")
                                            : "PO: " + po + "\r\r" + "Right Mouse click for more options");
}

void TDeskFrame::Lock_User_CalcCellColors(TGridCell& cell, TCellColors& colors)
{
    // The highlight wins over the colour for tickets in use. That colour is taken from the
    // StaticInUseByUser control, so the marked rows match it. Orders and jobs grid share this
    // handler.
    if (cell.Highlight) {
        GridCellHighlight(colors);
    } else if (!cell.AsString("LOCK_USER_NAME").trimmed().isEmpty()) {
        colors.Brush = StaticInUseByUser->palette().color(QPalette::Window);
    }
    // Column widths are adjusted from here, cell by cell, which is why showEvent() primes the
    // colours before the first paint.
    AutoFitGridWidth(cell.Grid, cell.Field);
}

// ---------------------------------------------------------------------------------------
// Print queue and printing

void TDeskFrame::TellPrintedFile()
{
    const QString& file = QVN_Login().LastReportFileName;
    // Mode 2 is emailing, set by EmailSelectedTicketsClick(), and gets no message about a file.
    if (PrintMode != 2 && !file.isEmpty())
        ShowMessageBox("Printed to File: " + file, mtInformation, mbOK);
}

void TDeskFrame::BtPrintClick() { TFBase::BtPrintClick(); }

bool TDeskFrame::PrintQueue(QWidget* menu)
{
    (void)menu;
    TQVN_Session& s = QVN_Login();
    // Has to drop again on both ways out, so an exception is caught, the flag lowered and the
    // exception passed on.
    s.PrintQueueRunning = true;
    bool printed = false;
    if (Tab_Reprint) PageControl->SetActivePage(Tab_Reprint);
    try {
        // The ticket's number goes in as the key, where the lists pass "%%", so the list holds
        // just the ticket to print. With no such ticket nothing is printed and the result is
        // false.
        if (ThinOpen(&ThinOrders, ListArgs(s.CurrentHouseUniqueNum, FVariant.Final,
                                           QString::number(s.PrintQueueTicketUniqueNum), "%%", "%%", "%%", NoListDate(),
                                           NoListDate()))) {
            // BtPrintClick() takes no ticket, so the session has to name it first.
            s.CurrentTicketUniqueNum = s.PrintQueueTicketUniqueNum;
            s.CurrentMudUniqueNum = FieldInt(ThinOrders, "MUD_UNIQUENUM");
            BtPrintClick();
            printed = true;
        }
    } catch (...) {
        s.PrintQueueRunning = false;
        throw;
    }
    s.PrintQueueRunning = false;
    return printed;
}

// ---------------------------------------------------------------------------------------
// Reprint tab

void TDeskFrame::ELookUpReprintChange()
{
    // In a batch the list must stay as it is, so no lookup runs while a print mode is set.
    if (PrintMode != 0) return;
    // A lookup field hidden on a visible desk is not in use. On a desk that is itself hidden the
    // lookup still goes on.
    if (!ELookUpReprint()->isEnabled() || (ELookUpReprint()->isVisible() == false && isVisible())) return;
    if (MsgNeedToPost()) return;
    TQVN_Session& s = QVN_Login();
    // Each BeginWait() needs its EndWait(): there is one for no search, one for an exception and
    // one at the end.
    BeginWait();
    QString text = FLastReprintText;
    const bool search = PrepareLookupText(ELookUpReprint(), text);
    FLastReprintText = text;
    if (!search) {
        EndWait();
        return;
    }
    ELookUpReprint()->SetBusy(true);
    // Typing a text drops the date range, so the search covers all dates. Only "%" and "*" keep
    // the dates, as they ask for no particular ticket.
    if (text != QLatin1String("%") && text != QLatin1String("*")) {
        ReprintStartDate()->setDate(ReprintStartDate()->minimumDate());
        ReprintEndDate()->setDate(ReprintEndDate()->minimumDate());
    }
    // Matches the text anywhere in the identification: "123" becomes "%123%", and "*" becomes
    // "%%".
    const QString pattern = "%" + (text == QLatin1String("*") ? QString() : text) + "%";
    // The minimum date, shown as a blank, is turned into an invalid QDate, so that the test below
    // sees it as not set.
    const QDate start = ReprintStartDate()->date() == ReprintStartDate()->minimumDate() ? QDate() : ReprintStartDate()->date();
    const QDate end = ReprintEndDate()->date() == ReprintEndDate()->minimumDate() ? QDate() : ReprintEndDate()->date();
    try {
        // A range counts only with both dates set and in order; anything else falls through to the
        // search without dates.
        if (start.isValid() && end.isValid() && start <= end) {
            // A date range is read in full. The setting outlasts this lookup, and
            // PageControlChange() limits the next entry to the tab when it finds a value below 1.
            ThinOrders.RowsToReturn = -1;
            ThinOpen(&ThinOrders, ListArgs(s.CurrentHouseUniqueNum, FVariant.Final, "%%", s.ReprintMudFilter, "%",
                                           pattern, start.toString("MM/dd/yy"), end.toString("MM/dd/yy")));
        } else {
            ThinOpen(&ThinOrders, ListArgs(s.CurrentHouseUniqueNum, FVariant.Final, "%%", s.ReprintMudFilter, "%",
                                           pattern, "01/01/00", "01/01/00"));
        }
    } catch (...) {
        ELookUpReprint()->SetBusy(false);
        EndWait();
        throw;
    }
    ELookUpReprint()->SetBusy(false);
    EndWait();
}

void TDeskFrame::ReprintEndDateCloseUp()
{
    const QDate start = ReprintStartDate()->date();
    // Starts the lookup for the range just completed. An end date left blank holds the minimum
    // date, so no start date that was set can pass the test, and nothing runs.
    if (start != ReprintStartDate()->minimumDate() && start <= ReprintEndDate()->date())
        ELookUpReprint()->SetLookupText(QStringLiteral("#"));
}

void TDeskFrame::DBGridReprintCalcCellColors(TGridCell& cell, TCellColors& colors)
{
    const QString field = cell.Field ? cell.Field->FieldName.toUpper() : QString();
    if (cell.Highlight) {
        GridCellHighlight(colors);
    } else {
        // The tests run in order and a later one may replace the colours of an earlier one. The
        // note's yellow comes near the end, so it still shows in the TICKET_ID cell of a locked or
        // unprinted ticket.
        if (cell.AsString("PROCESS_LOCK") == QLatin1String("T")) GridCellGrey(colors);
        if (cell.AsString("PRINTED") != QLatin1String("T")) GridCellRedBold(colors);
        if (cell.AsString("VOID") == QLatin1String("T") && field == QLatin1String("ISSUEDATE")) GridCellInverse(colors);
        if (BTNote()->isVisible() && field == QLatin1String("TICKET_ID") && !cell.AsString("PICKCOMMENT").trimmed().isEmpty()) {
            colors.Brush = Qt::yellow;
            colors.FontColor = Qt::black;
        }
        // While a batch runs, rows that are not selected go back to plain colours, so the tickets
        // still to be printed stand out.
        if (PrintMode != 0 && !cell.Selected) {
            colors.Brush = QApplication::palette().color(QPalette::Base);
            colors.FontColor = Qt::black;
        }
    }
    AutoFitGridWidth(cell.Grid, cell.Field);
}

void TDeskFrame::DBGridReprintDblClick()
{
    TQVN_Session& s = QVN_Login();
    // The grid is out of reach while the ticket prints, so a second double click cannot start
    // another print. Both settings are put back at the end, also after an exception.
    DBGridReprint()->setEnabled(false);
    const bool wasVisible = DBGridReprint()->isVisible();
    DBGridReprint()->hide();
    try {
        if (HasRow(&ThinOrders)) {
            const int key = FieldInt(ThinOrders, "TICKET_UNIQUENUM");
            // The session carries the ticket to BtPrintClick(). The lookup text is kept with it,
            // so the list can be rebuilt if printing leaves it with other rows.
            s.CurrentHouseUniqueNum = FieldInt(ThinOrders, "HOUSE_UNIQUENUM");
            s.CurrentMudUniqueNum = FieldInt(ThinOrders, "MUD_UNIQUENUM");
            s.CurrentTicketUniqueNum = key;
            s.ReprintLookupUniqueNum = key;
            s.ReprintLookupText = ELookUpReprint()->text();
            BtPrintClick();
            // When the ticket is no longer in the list, the remembered lookup is run again and the
            // row is searched once more.
            if (!ThinOrders.Locate(QStringLiteral("TICKET_UNIQUENUM"), key, {})) {
                ELookUpReprint()->SetLookupText(s.ReprintLookupText);
                ThinOrders.Locate(QStringLiteral("TICKET_UNIQUENUM"), key, {});
            }
        }
    } catch (...) {
        // A failed reprint leaves the list usable.
    }
    DBGridReprint()->setEnabled(true);
    DBGridReprint()->setVisible(wasVisible || isVisible());
}

void TDeskFrame::ReprintSelectedTicketsClick()
{
    // The mode has to be set before RMB_Execute() reads it and cleared afterwards. A cancelled
    // batch leaves rows selected, so the selection is emptied too, and the grid is repainted
    // because its colours depend on the mode.
    PrintMode = 1;
    RMB_Execute();
    ClearReprintMode();
    DBGridReprint()->UnselectAll();
    DBGridReprint()->viewport()->update();
}

void TDeskFrame::EmailSelectedTicketsClick()
{
    // The dialog deletes itself when it closes: the guard sees it gone.
    const QPointer<QWidget> w = CreateNamedWindow(QStringLiteral("TFEmailAddr"), this);
    // The cast gives null when there is no window or it is not a dialog, and the mail is then not
    // sent.
    auto* dialog = qobject_cast<QDialog*>(w.data());
    const bool ok = dialog && dialog->exec() == QDialog::Accepted;
    delete w.data();
    // Only an accepted dialog starts the batch, but mode and selection are cleared in either case.
    if (ok) {
        PrintMode = 2;
        RMB_Execute();
    }
    ClearReprintMode();
    DBGridReprint()->UnselectAll();
    DBGridReprint()->viewport()->update();
}

void TDeskFrame::RMB_Execute()
{
    TQVN_Session& s = QVN_Login();
    // Keeps ShowReprintList() from reopening the list while its bookmarks are in use. It has to be
    // lowered on the early return below as well.
    ReprintBatchActive = 1;
    // Taken now, because the selection shrinks with each printed ticket.
    const int count = int(DBGridReprint()->SelectedList().size());
    // The login window's "Send Email via MS Outlook < 2010 or alike": the mail program asks itself.
    const TPrintingHooks& hooks = PrintingHooks();
    const bool viaMailProgram = hooks.SendEmailViaMailClient && hooks.SendEmailViaMailClient();
    if (PrintMode == 2 && !viaMailProgram) {
        if (ShowMessageBox("Attempting to Email " + QString::number(count) + " selected tickets", mtInformation,
                           mbYes | mbCancel) != mrYes) {
            ReprintBatchActive = 0;
            return;
        }
    }
    s.BatchPrintIndex = 0;
    s.BatchPrintCancelled = false;
    StatusBar->SetPanelText(1, QString());
    QElapsedTimer clock;
    int column = -1;
    while (!DBGridReprint()->SelectedList().isEmpty()) {
        if (s.BatchPrintCancelled) break;
        // The clock starts when the second ticket is about to print, so the slower first one is
        // not measured.
        if (s.BatchPrintIndex == 1) clock.start();
        ++s.BatchPrintIndex;
        StatusBar->SetPanelText(1, QString::asprintf("Re-Printing Ticket %d of %d", s.BatchPrintIndex, count));
        // The first selected row is taken each time; once printed it is unselected, which makes
        // the next one first.
        TBookmark mark = DBGridReprint()->SelectedList().first();
        ThinOrders.GotoBookmark(mark);
        column = DBGridReprint()->currentIndex().column();
        DBGridReprintDblClick();
        // Printing may have moved the cursor or reopened the list, and UnselectRecord() works on
        // the current row, so the bookmark is visited again.
        ThinOrders.GotoBookmark(mark);
        const int before = int(DBGridReprint()->SelectedList().size());
        DBGridReprint()->UnselectRecord();
        // A selection that did not shrink would give the same ticket again without end, so the
        // batch stops here.
        if (int(DBGridReprint()->SelectedList().size()) == before) break;  // the row is gone
    }
    if (column > 0) DBGridReprint()->setCurrentIndex(DBGridReprint()->model()->index(DBGridReprint()->currentIndex().row(), column));
    if (s.BatchPrintCancelled) {
        StatusBar->SetPanelText(1, QStringLiteral("Printing Cancelled"));
    } else if (count > 1) {
        // The measured time covers all tickets but the first and is scaled up to the full count.
        // With 5 tickets and 8 seconds for the last four, this gives 8 * 5 / 4 = 10 seconds. The
        // test for more than one ticket also keeps the divisor above zero.
        const double secs = (clock.isValid() ? clock.elapsed() / 1000.0 : 0.0) * count / (count - 1);
        StatusBar->SetPanelText(1, QString::asprintf("Re-Printing of %d Tickets completed in %f secs", count, secs));
    }
    ReprintBatchActive = 0;
    // Has to come after the flag is lowered, or ShowReprintList() would return without reading.
    if (PrintMode != 2) ShowReprintList();
}

void TDeskFrame::BtShowLSDInfoClick()
{
    // Void tickets and tickets without a value in the desk's LSD column have nothing to correct
    // here.
    if (!HasRow(&ThinOrders) || FieldText(ThinOrders, "VOID") == QLatin1String("T")) return;
    if (FieldText(ThinOrders, FVariant.LsdColumn).trimmed().isEmpty()) return;
    ShowCorrectLSDWindow(BtShowLSDInfo(), &ThinOrders);
}

void TDeskFrame::BtShowTransClick()
{
    if (!HasRow(&ThinOrders)) return;
    ShowTransactionTicketsWindow(BtShowTrans(), &ThinOrders);
    // The window's own list: its void, unvoid and reprint work on the rows it shows.
    auto* window = qobject_cast<TFShowTrans*>(FShowTrans.data());
    // The window is opened first because the dataset to fill is its own. If it has no rows, the
    // user is told and the window is closed; the pointer is tested again, as the window may have
    // gone while the message was up.
    if (!window || !ThinOpen(&window->ThinTrans, {FieldText(ThinOrders, "TICKET_UNIQUENUM")})) {
        ShowMessageBox(QStringLiteral("No Transactions found"), mtInformation, mbOK);
        if (FShowTrans) FShowTrans->close();
    }
}

void TDeskFrame::BTNoteClick()
{
    // Notes are for posted tickets only; on any other row the button does nothing.
    if (!HasRow(&ThinOrders) || FieldText(ThinOrders, "POSTED") != QLatin1String("T")) return;
    DoApplyUpdates();
    auto* memo = new TFDBMemo(this);
    memo->setWindowTitle(" Sticky Note: " + FieldText(ThinOrders, "TICKET_ID"));
    QPalette pal = memo->Memo->palette();
    pal.setColor(QPalette::Base, Qt::yellow);
    memo->Memo->setPalette(pal);
    // The memo edits the PICKCOMMENT column of the current list row directly, the same one the
    // reprint tab shows below its grid.
    memo->DBMemo->SetDataSource(&DSThinOrders);
    memo->DBMemo->SetDataField(QStringLiteral("PickComment"));
    memo->exec();
}

// ---- Menu entries ----

void TDeskFrame::LockProcessedTicketsClick() { LockProcessedTickets(DBGridReprint()); }
void TDeskFrame::UnlockProcessedTicketsClick() { UnlockProcessedTickets(DBGridReprint()); }
void TDeskFrame::PrintMSDSheetsClick()
{
    if (HasRow(&ThinOrders)) PrintTicketMSDS(FieldInt(ThinOrders, "TICKET_UNIQUENUM"));
}
void TDeskFrame::DuplicateTicketClick(const TDupEntry& entry)
{
    if (!HasRow(&ThinOrders)) return;
    // The entry's question completes the sentence, for example: Duplicate Ticket 123, as a New
    // Credit Ticket? DuplicateTicket() runs only on a yes.
    if (ShowMessageBox("Duplicate Ticket " + FieldText(ThinOrders, "TICKET_ID") + "\r" + entry.Question, mtConfirmation,
                       mbNo | mbYes) == mrYes)
        DuplicateTicket(FieldInt(ThinOrders, "TICKET_UNIQUENUM"), entry.Reverse);
}
void TDeskFrame::PrintDirectionsClick() { PrintOpenJobs(ThinOrders); }
void TDeskFrame::UpdatePurchaseOrderPostedClick() { UpdatePostedPurchaseOrder(&ThinOrders); }
void TDeskFrame::UpdateCarrierPostedClick() { UpdatePostedCarrier(&ThinOrders); }
void TDeskFrame::UpdateCountyInfoClick() { UpdateCountyInfo(&ThinOrders); }
void TDeskFrame::UpdateDatePostedClick() { UpdatePostedDate(&ThinOrders); }
void TDeskFrame::UpdateIssueDateClick(QObject* caller) { UpdateReceivedDate(caller, &ThinOrders); }

// ---- Reference hint ----

QString TDeskFrame::ShowReferenceHint(TwwDBGrid* grid, int row, int column)
{
    if (!grid || (grid != FDBGridJobs && grid != FDBGridReprint)) return QString();
    TField* f = grid->GridModel()->FieldOf(column);
    if (!f || f->FieldName.toUpper() != QLatin1String("REF_TICKET_ID")) return QString();
    // The key is read from the row under the mouse, not from the current row, so the list's cursor
    // stays where it is.
    const QVariant key = grid->GridModel()->CellValue(row, ThinOrders.FindField(QStringLiteral("TICKET_UNIQUENUM")));
    if (key.toInt() <= 0) return QString();
    try {
        // The hint has a dataset of its own, which leaves the list untouched. A failed read only
        // means that no hint appears.
        if (ThinOpen(&ThinTicketHints, {key.toInt()})) return FieldText(ThinTicketHints, "HINT").trimmed();
    } catch (...) {
    }
    return QString();
}

bool TDeskFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        for (TwwDBGrid* g : {FDBGridJobs, FDBGridReprint}) {
            if (!g || watched != g->viewport()) continue;
            auto* help = static_cast<QHelpEvent*>(event);
            // Both the event position and indexAt() count from the viewport, so no conversion is
            // needed. A grid whose tab is not built yet is null and was skipped above.
            const QModelIndex at = g->indexAt(help->pos());
            const QString hint = at.isValid() ? ShowReferenceHint(g, at.row(), at.column()) : QString();
            if (hint.isEmpty()) QToolTip::hideText();
            else QToolTip::showText(help->globalPos(), hint, g, QRect(), 4000);
            return true;  // these grids show no hint but the reference hint
        }
    }
    return TFBase::eventFilter(watched, event);
}

bool TDeskFrame::OpenHeldTicket(TWaitScope& wait)
{
    TQVN_Session& s = QVN_Login();
    // The order matters: first the company, then the lock, and the ticket itself only once the
    // lock is not refused. On each failure the wait state ends before a message appears, so the
    // dialog is not shown under it.
    if (!ThinOpen(&DM->ThinMudCompanies, {s.CurrentHouseUniqueNum, QString::number(s.CurrentMudUniqueNum), "%%"})) {
        wait.End();
        ShowMessageBox(QStringLiteral("ThinMudCompanies RC <=0 Error"), mtError, mbOK);
        return false;
    }
    QString refusal;
    try {
        DM->ThinQuery.ExecuteSQLText(StatementText(QStringLiteral("Execute_LOCK_TICKET"), QStringLiteral("ARG1"),
                                                   {{QStringLiteral("ARG1"), s.CurrentTicketUniqueNum}}),
                                     &refusal);
    } catch (const std::exception&) {
    }
    // The server answers a refused lock with a text, and an empty one means there was no refusal.
    // The text is passed on in LastServerError with SQLErrorRaised set, as after any other server
    // error.
    const bool held = !refusal.isEmpty();
    if (held) {
        LastServerError = refusal;
        SQLErrorRaised = true;
    }
    if (held || !ThinOpen(&DM->ThinTickets, {s.CurrentTicketUniqueNum})) {
        wait.End();
        // Two failures end here: a refusal or server error is reported as a ticket held by another
        // user, while a plain empty result gets its own message.
        if (held || SQLErrorRaised) ThinDBRaisedAnAnotherUserException();
        else ShowMessageBox(QStringLiteral("ThinTickets RC <=0 Error"), mtError, mbOK);
        return false;
    }
    return true;
}

TDeskFrame::TTruckPanel TDeskFrame::MakeTruckPanel(QWidget* host)
{
    TTruckPanel p;
    // All the controls belong to the panel and the panel to the host, so the returned struct owns
    // nothing and can be copied freely. The caller fills the combos and places the panel.
    p.Panel = new QWidget(host);
    p.Panel->setObjectName("PTruck");
    auto* grid = new QGridLayout(p.Panel);
    grid->setContentsMargins(0, 0, 0, 0);
    p.Truck = new QComboBox(p.Panel);
    p.Truck->setObjectName("DBLookupTruck");
    p.Driver = new QComboBox(p.Panel);
    p.Driver->setObjectName("DBLookupDriver");
    p.DriverLabel = new QLabel("Driver", p.Panel);
    p.DriverLabel->setObjectName("LDriver");
    grid->addWidget(new QLabel("Truck", p.Panel), 0, 0);
    grid->addWidget(p.Truck, 0, 1);
    grid->addWidget(p.DriverLabel, 1, 0);
    grid->addWidget(p.Driver, 1, 1);
    return p;
}

void TDeskFrame::PutChosenTank(TDataSet& items)
{
    // A number below 1 means no tank. The four columns are written together either way, so a line
    // never keeps the inverts or name of an earlier tank. FTanks is used without a test and has to
    // exist by now.
    if (FTanks->SelectedTankUniqueNum < 1) {
        DeskFields::SetField(items, "TANK_UNIQUENUM", QVariant());
        DeskFields::SetField(items, "INVERT_O", QVariant());
        DeskFields::SetField(items, "INVERT_W", QVariant());
        DeskFields::SetField(items, "TANK_NAME", QString());
    } else {
        DeskFields::SetField(items, "TANK_UNIQUENUM", FTanks->SelectedTankUniqueNum);
        DeskFields::SetField(items, "INVERT_O", FTanks->SelectedInvertO);
        DeskFields::SetField(items, "INVERT_W", FTanks->SelectedInvertW);
        DeskFields::SetField(items, "TANK_NAME", FTanks->SelectedTankName);
    }
}

void TDeskFrame::TruckChosen(QComboBox* truck, QComboBox* driver, QLabel* driverLabel)
{
    if (!DM || !HasRow(&DM->ThinTickets)) return;
    TThinClientDataSet& t = DM->ThinTickets;
    const int key = truck->currentData().toInt();
    // The truck is stored on its own before the drivers are read, so it stays on the ticket even
    // when it has no drivers.
    t.Edit();
    DeskFields::SetField(t, "TRUCK_UNIQUENUM", key);
    t.Post();
    driver->clear();
    const bool drivers = ThinOpen(&DM->ThinDrivers, {QVN_Login().CurrentHouseUniqueNum, key});
    driverLabel->setVisible(drivers);
    driver->setVisible(drivers);
    if (!drivers) return;  // the ticket keeps its driver
    for (DM->ThinDrivers.First(); !DM->ThinDrivers.Eof(); DM->ThinDrivers.Next())
        driver->addItem(FieldText(DM->ThinDrivers, "DRIVER_NAME"), FieldInt(DM->ThinDrivers, "DRIVER_UNIQUENUM"));
    // The loop left the dataset at its end. Going back to the first row makes the stored driver
    // the same one the combo shows at index 0.
    DM->ThinDrivers.First();
    t.Edit();
    DeskFields::SetField(t, "DRIVER_UNIQUENUM", FieldInt(DM->ThinDrivers, "DRIVER_UNIQUENUM"));
    t.Post();
    driver->setCurrentIndex(0);
}

bool TDeskFrame::PickActiveMudCompany(TWaitScope& wait, int buttons)
{
    TQVN_Session& s = QVN_Login();
    std::unique_ptr<TFMudCompanies> own;
    // A picker that already exists is used again; otherwise one is made for this call and freed on
    // return.
    TFMudCompanies* picker = FMudCompanies;
    if (!picker) {
        own = std::make_unique<TFMudCompanies>(this);
        picker = own.get();
    }
    // Emptied first, because a name found afterwards is the only sign that the user made a choice.
    s.PickedMudName.clear();
    picker->Execute(this);
    // No choice is no ticket, silently: the row under the picker's cursor was not chosen.
    if (s.PickedMudName.isEmpty()) return false;
    // The picker leaves ThinMudCompanies on the chosen company, and only status "T" may have a
    // ticket made for it.
    if (FieldText(DM->ThinMudCompanies, "MUD_STATUS") != QLatin1String("T")) {
        wait.End();
        ShowMessageBox("Cannot make a Ticket for in-active mud company \r\r" + FieldText(DM->ThinMudCompanies, "MUD_NAME"),
                       mtError, buttons);
        return false;
    }
    // The picker's number is preferred; when it is 0, the key of the company's current row is
    // taken instead.
    s.CurrentMudUniqueNum = s.PickedMudUniqueNum ? s.PickedMudUniqueNum : FieldInt(DM->ThinMudCompanies, "MUD_UNIQUENUM");
    SetMudName();
    return true;
}

void TDeskFrame::RunMudProductsRegister()
{
    {
        // Over the desk, not hiding it: a hidden modal desk would end its own loop.
        std::unique_ptr<TFMudProducts> own;
        TFMudProducts* products = FMudProducts;
        if (!products) {
            own = std::make_unique<TFMudProducts>(this);
            products = own.get();
        }
        products->Execute(this);
    }
    // The register may have changed products, so an open inventory list is read again; a closed
    // one stays closed.
    if (DM->ThinInventory.Active()) {
        try {
            DM->ThinInventory.ReopenKeepPosition();
        } catch (const std::exception&) {
        }
    }
}

void TDeskFrame::LookUpGrowingPrefixes(TLookupEdit* lookup, const QString& name)
{
    TQVN_Session& s = QVN_Login();
    TThinClientDataSet& inv = DM->ThinInventory;
    const int rows = inv.RowsToReturn;
    inv.RowsToReturn = 24;
    // Repeats the lookup as if the name were being typed. BARITE is tried as B, then BA, then BAR,
    // until the 24 rows read contain the full name. At most 20 letters are tried, and an empty
    // name starts no lookup.
    for (int n = 1; n <= std::min<int>(20, int(name.size())); ++n) {
        // Set again before each prefix, so that every one of these lookups counts as requested.
        s.LookupRequested = true;
        lookup->SetLookupText(name.left(n));
        if (inv.Active() && inv.Locate(QStringLiteral("PROD_NAME"), name, {})) break;
    }
    inv.RowsToReturn = rows;
    s.LookupRequested = false;
}

void TDeskFrame::KeepDeskPlace()
{
    // Stores the desk's current position under its two registry names; ShowNamedPicker() does this
    // before it opens a window over the desk.
    WriteRegistryString(PositionLeftName, QString::number(x()));
    WriteRegistryString(PositionTopName, QString::number(y()));
}

bool TDeskFrame::ShowNamedPicker(const QString& className, const std::function<void(QWidget*)>& prepare)
{
    KeepDeskPlace();
    QWidget* w = CreateNamedWindow(className, this);
    // False means no window is known under that name. True says only that one was made, not that
    // the user chose something.
    if (!w) return false;
    // Runs before the window is shown, which is the caller's chance to set it up.
    if (prepare) prepare(w);
    if (auto* picker = qobject_cast<TFPickerBase*>(w)) picker->Execute(this);
    else if (auto* d = qobject_cast<QDialog*>(w)) d->exec();
    delete w;
    // A wait state still on after the window has closed is ended here.
    if (WaitStateOn()) EndWait();
    return true;
}

void TDeskFrame::RevertListedTicket(const QString& toWhat)
{
    // An empty list and a row without a key both give 0 and end in the same message.
    const int key = HasRow(&ThinOrders) ? FieldInt(ThinOrders, "TICKET_UNIQUENUM") : 0;
    if (key <= 0) {
        ShowMessageBox(QStringLiteral("No Tickets present to Revert"), mtError, mbOK);
        return;
    }
    if (ShowMessageBox("Revert " + FieldText(ThinOrders, "TICKET_ID") + toWhat, mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    TWaitScope wait;
    const QString type = FieldText(ThinOrders, "TICKET_TYPE");
    try {
        // The prepared type is the first letter of the listed one followed by P, so DL becomes DP
        // and CL becomes CP. This relies on each desk naming its codes that way.
        ExecSQLAndCommit(StatementText(QStringLiteral("RevertListedTicket"), {},
                                       {{QStringLiteral("PREPARED"), QString(type.left(1) + u'P')},
                                        {QStringLiteral("LISTED"), type},
                                        {QStringLiteral("TICKET_UNIQUENUM"), key}}));
        CommitRetain();
    } catch (const std::exception&) {
    }
    // The list is read again even after a failed update, so it shows what the server holds.
    try {
        ThinOrders.ReopenKeepPosition();
    } catch (const std::exception&) {
    }
}
