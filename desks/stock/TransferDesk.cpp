// The transfer desk beyond the stock frame: the warehouse or customer destination, other
// owners' stock with its menu, the pallet line, and lines that take stock out (credit).
#include "desks/stock/TransferDesk.h"
#include "desks/stock/StockRows.h"

#include "desks/common/DeskWait.h"
#include "desks/common/WholesalerPopup.h"
#include "desks/common/DeskLines.h"
#include "desks/common/DeskWidgets.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/TicketTools.h"
#include "app/Utils.h"
#include "masterdata/Carriers.h"
#include "masterdata/Comments.h"
#include "masterdata/Customers.h"
#include "masterdata/MudCompanies.h"
#include "masterdata/TicketDialogs.h"
#include "masterdata/Warehouses.h"
#include "platform/data/Field.h"
#include "platform/ui/CheckListBox.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/Colors.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/PopupMenu.h"
#include "statements/StatementRegistry.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>
#include <exception>
#include <memory>

using namespace StockRows;

namespace {

// Settings that tell the shared stock frame how to behave as the transfer desk. The lambda runs
// once, on the first call, and the static object then lives to the end of the program, so the
// reference given to the frame's constructor stays valid. Later code compares the session's
// DeskModeCode and the ticket's TICKET_TYPE with the Prepared and List codes set here, so a code
// changed here changes those tests too.
const TStockDeskVariant& TransferVariant()
{
    static const TStockDeskVariant v = [] {
        TStockDeskVariant r;
        r.ClassName = "TFTransferDesk";
        r.FormName = "FTransferDesk";
        r.Caption = "Transfer Desk";
        r.Prepared = "SP";
        r.List = "SL";
        r.Final = "ST";
        r.ListProcedure = "DST_ORDERS";
        r.TabCaptions = {"Transfers", "Edit Ticket", "Edit Products", "S/T Check", "TransferTickets", "Reprint S/T's",
                         "Mud Products"};
        r.Msds = true;
        r.Duplicates = {{"Dup Ticket as a New Ticket", "as a New Product Transfer Ticket?", "F"}};
        r.PurchaseOrder = r.Carrier = r.County = r.PostedDate = r.DeliveryDate = true;
        r.ReprintCaption = "Re-Print S/T";
        r.CounterpartField = "DEST_HOUSE_NAME";
        r.HeaderSQL = StatementText(QStringLiteral("Select_ST_TICKET_HEADER"));
        r.RevertTo = " to an Transfer Order?";
        r.CommentType = "ST";
        // Each entry is the shown text, a tab and the stored SALES_TYPE code. The order matters as
        // well: the index PickSalesType returns goes straight into DBComboTransType, where 0 means
        // warehouse and 1 means customer.
        r.SalesTypes = {"Tranfer to a Warehouse\tW", "Tranfer to a Customer\tC"};
        r.NewTicketTT = true;
        return r;
    }();
    return v;
}

}  // namespace

TFBase* CreateTransferDesk(QWidget* owner) { return new TFTransferDesk(owner); }

// Sets up what differs from the frame before any ticket is opened: column lists, statements, the
// destination text and the owner menu. FormCreate comes last so that these are in place when it
// runs. The widgets of the edit tabs are not made here but in BuildEditTabs, which is why many
// handlers below begin with EnsureEditTabs.
TFTransferDesk::TFTransferDesk(QWidget* owner) : TFStockDeskFrame(TransferVariant(), owner, true)
{
    BtName->SetCaption(QStringLiteral(" Product Transfer"));
    PCounty->hide();  // until the editor takes it
    // A column entry holds the field, its width and its title, parted by tabs; a "~" in the title
    // starts a new title line.
    DBGridOrders->SetSelected({"TICKET_ID\t12\tOrder~Identification", "ISSUEDATE\t10\tTransfer~Date"});
    DBGridOrdersRO->SetSelected({"DEST_HOUSE_NAME\t30\tTransfer to Warehouse ~ or Customer", "PURCHASEORDER\t10\tPO:",
                                 "TDATE\t8\tDate", "TTIME\t8\tTime", "USER_NAME\t12\tPrepared~By",
                                 "LOCK_USER_NAME\t12\tIn Use~by"});
    ListedColumns = {"TICKET_ID\t14\tJob", "REF_TICKET_ID\t14\tReference~Ticket", "ISSUEDATE\t8\tTransfer~Date",
                     "DEST_HOUSE_NAME\t30\tTransfer to Warehouse ~ or Customer", "PURCHASEORDER\t20\tPO:",
                     "TDATE\t8\tDate", "TTIME\t8\tTime", "USER_NAME\t12\tPrepared~By",
                     "LOCK_USER_NAME\t12\tIn Use~by"};
    ReprintColumns = {"TICKET_ID\t14\tS/T Tickets", "PRINTED\t1\tP", "REF_TICKET_ID\t14\tReference~Ticket",
                      "ISSUEDATE\t8\tTransfer~Date", "DEST_HOUSE_NAME\t30\tTransfer to Warehouse ~ or Customer",
                      "PURCHASEORDER\t10\tPO:", "TDATE\t8\tDate", "TTIME\t8\tTime",
                      "DATETIMECOMPLETED\t8\tDate~Posted", "LASTUSER_NAME\t20\tCreated~by"};
    // The destination column names the customer of a customer transfer.
    auto previous = ThinOrders.AfterOpen;
    // The handler the frame had set is copied into the lambda and runs first, so replacing
    // AfterOpen loses none of its work. The text handler is put on the field at each opening,
    // because it belongs to the field object found in the opened dataset.
    ThinOrders.AfterOpen = [previous](TDataSet* ds) {
        if (previous) previous(ds);
        if (TField* f = ds->FindField(QStringLiteral("DEST_HOUSE_NAME")))
            f->OnGetText = [](TField* sender, QString& text, bool) {
                // The handler gives the whole text: a warehouse transfer shows its warehouse.
                TDataSet* rows = sender->DataSet();
                // The && binds tighter than the ?:, so a field without a dataset falls through to
                // its own text. A row with SALES_TYPE "C" shows DEST_MUD_NAME; a row with "W"
                // shows the DEST_HOUSE_NAME value itself.
                text = rows && FieldText(rows, "SALES_TYPE") == QLatin1String("C") ? FieldText(rows, "DEST_MUD_NAME")
                                                                                     : sender->AsString();
            };
    };
    BtRefreshDeliveryPrep->setObjectName("BtRefreshTransferPrep");
    ThinTicketItemsDanger.SetSQLText(StatementText(QStringLiteral("Select_W_GETTICKETPRNTITEMS_NO_ORDERBY"), QStringLiteral("V")));
    ThinTicketItemsNoDanger.SetSQLText(
        StatementText(QStringLiteral("Select_W_GETTICKETPRNTITEMS_NO_ORDERBY"), QStringLiteral("F_TICKET_UNIQUENUM")));
    ThinOtherWholeSalers.Name = QStringLiteral("ThinOtherWholeSalers");
    ThinOtherWholeSalers.SetSQLText(StatementText(QStringLiteral("ThinOtherWholeSalers")));
    // The dataset borrows the connection of the data module's ThinQuery. Without a data module it
    // is left unset, and PopUpOthersFill is the place that later opens it.
    if (DM) ThinOtherWholeSalers.SetThinClientSocket(DM->ThinQuery.ThinClientSocket());
    PopupOthers = new TPopupMenu(this);
    PopupOthers->setObjectName("PopupOthers");
    FormCreate();
}

TFTransferDesk::~TFTransferDesk() = default;

void TFTransferDesk::ListedTabMade()
{
    TFStockDeskFrame::ListedTabMade();
    BtRefreshDeliveryList()->setObjectName("BtRefreshTransferList");
}

// Runs after the frame has made its grids and the PLookup panel, since the code below hangs
// handlers and buttons on them. The ticket editor is built last.
void TFTransferDesk::BuildEditTabs()
{
    TFStockDeskFrame::BuildEditTabs();
    SetLineColumns();
    for (TwwDBGrid* g : {DBGridTicket, DBGridDTCheck, DBGridDTCheckRO})
        g->OnCalcCellColors = [this](TGridCell& c, TCellColors& colors) { DBGridTicketCalcCellColors(c, colors); };
    DBGridDTCheck->OnDblClick = [this](TwwDBGrid*) { DBGridDTCheckDblClick(); };
    BtOthers = new TColorSpeedButton(PLookup);
    BtOthers->setObjectName("BtOthers");
    BtOthers->SetCaption("Others");
    BTAddPallets = new TColorSpeedButton(PLookup);
    BTAddPallets->setObjectName("BTAddPallets");
    BTAddPallets->SetCaption("Add Pallets");
    BTAddPallets->hide();
    BtOthers->setMinimumWidth(90);
    BTAddPallets->setMinimumWidth(90);
    // The cast gives null when the panel has another kind of layout; the two buttons then remain
    // children of PLookup but are not placed by a layout.
    if (auto* lay = qobject_cast<QBoxLayout*>(PLookup->layout())) {
        lay->addWidget(BTAddPallets);
        lay->addWidget(BtOthers);
    }
    connect(BtOthers, &TColorSpeedButton::clicked, this, [this] { BtOthersClick(); });
    // The owner column's title pops the owner menu up; the other titles do as the frame's.
    auto inventoryTitles = DBGridInventory->OnTitleButtonClick;
    // The frame's handler was copied just above and is called for the titles not handled here.
    // Assigning the new handler without that copy would lose the frame's action on those titles.
    DBGridInventory->OnTitleButtonClick = [this, inventoryTitles](TwwDBGrid* g, const QString& field) {
        if (field.toUpper() == QLatin1String("WHOLE_NAME")) PopUpOwnersAtEdge();
        else if (inventoryTitles) inventoryTitles(g, field);
    };
    auto lineTitles = DBGridTicket->OnTitleButtonClick;
    // The test on the menu stands before both branches. With the popup switched off, or with fewer
    // than two owners in it, a title click in this grid does nothing, whichever column it is on.
    DBGridTicket->OnTitleButtonClick = [this, lineTitles](TwwDBGrid* g, const QString& field) {
        if (!WholesalerPopup::Enabled() || PopupOthers->Count() <= 1) return;
        if (field.toUpper() == QLatin1String("MUD_NAME")) PopUpOwnersAtEdge();
        else if (lineTitles) lineTitles(g, field);
    };
    connect(BTAddPallets, &TColorSpeedButton::clicked, this, [this] { BTAddPalletsClick(); });
    BuildEditor();
}

void TFTransferDesk::EditTabsStyled()
{
    TFStockDeskFrame::EditTabsStyled();
    // Showing the form and building the edit tabs can come in either order, and
    // ShowTransferChoices needs both. This call serves tabs that are built after the form was
    // shown; FormShow serves tabs that already exist by then.
    if (FShown) ShowTransferChoices();
}

void TFTransferDesk::SetLineColumns()
{
    DBGridTicket->SetSelected({"CREDITALLOCATED\t10\tQty", "PROD_NAME\t32\tProducts", "PROD_CODE\t12\tCode",
                               "TANK_NAME\t8\tTank", "INVERT_O\t3\tO", "INVERT_W\t2\tW", "WEIGHT\t10\tWeight",
                               "QTYPALLET\t3\tQty~Pal", "MUD_NAME\t30\tWholesaler"});
    // The check grid holds just the quantity being sent. The allocated quantity and the product
    // columns of the same lines are in DBGridDTCheckRO, so a column added for reading belongs
    // there.
    DBGridDTCheck->SetSelected({"CREDITQUANTITY\t10\tQty~Sent"});
    DBGridDTCheckRO->SetSelected({"CREDITALLOCATED\t10\tQty~Alloc", "PROD_NAME\t32\tProducts", "PROD_CODE\t12\tCode",
                                  "TANK_NAME\t8\tTank", "INVERT_O\t3\tO", "INVERT_W\t2\tW", "WEIGHT\t10\tWeight",
                                  "QTYPALLET\t3\tQty~Pal", "MUD_NAME\t18\tWholesaler"});
    DBGridInventory->SetSelected({"PROD_NAME\t40\tProduced Products", "QTY_ONHAND\t7\tOn~Hand",
                                  "QTY_ALLOCATED\t7\tQty~ToRec", "UNITWEIGHT\t10\tWeight", "QTYPALLET\t3\tQty~Pal",
                                  "BULKPRODUCT\t1\tFluid", "WHOLE_NAME\t40\tWholesaler"});
    QStringList check = DBGridInventory->Selected();
    // The entry is replaced by position: 0 is PROD_NAME, 1 is QTY_ONHAND and 2 is QTY_ALLOCATED.
    // Adding or moving a column ahead of it in the list above means changing this index, or
    // another column is overwritten.
    check[2] = "QTY_ALLOCATED\t7\tQty~Alloc";
    DBGridInventoryCheck->SetSelected(check);
}

QString TFTransferDesk::OwnerTextAfterPicking() const { return QString::number(QVN_Login().CurrentMudUniqueNum); }

// Lays the ticket tab out in one grid: fields in columns 0 and 1, the address boxes and buttons in
// columns 2 and 3. The small lambdas keep object names and parents alike, and the clicks are
// connected at the end, when the buttons exist. What is visible is mostly settled later, by
// EditTabShown and DBComboTransTypeCloseUp.
void TFTransferDesk::BuildEditor()
{
    QWidget* host = Tab_Ticket;
    auto* grid = new QGridLayout(host);
    auto edit = [this, host](const char* name, const char* field, QWidget* parent = nullptr) {
        return TicketEdit(parent ? parent : host, name, field);
    };
    auto button = [](QWidget* parent, const char* name, const QString& caption) {
        return MakeDeskButton(parent, name, caption, 110);
    };
    auto label = [host](const QString& text) { return new QLabel(text, host); };

    wwdbdatetimepicker1 = IssueDatePicker(host, "wwdbdatetimepicker1");
    DBComboTransType = new TwwDBComboBox(host);
    DBComboTransType->setObjectName("DBComboTransType");
    // The order of the entries is relied on, since other methods treat index 1 as a customer
    // transfer. ShowTransferChoices later cuts the list to its first two entries, so the warehouse
    // and customer entries have to stay in front.
    DBComboTransType->SetItems({"Tranfer to a Warehouse\tW", "Tranfer to a Customer\tC", "Transfer to a MudCo\tM"});
    DBComboTransType->SetDataSource(&DSThinTickets);
    DBComboTransType->SetDataField("SALES_TYPE");
    DBComboTransType->OnCloseUp = [this](TwwDBComboBox*) { DBComboTransTypeCloseUp(); };
    EditPurchOrder = edit("EditPurchOrder", "PURCHASEORDER");
    EditOrderBy = edit("EditOrderBy", "ORDERBY");
    wwDBEdit2 = edit("wwDBEdit2", "BOL");
    int r = 0;
    // The captions and fields take rows 0 to 4, with r moved on as each field is placed, so the
    // plant rows begin at row 5.
    for (auto [caption, w] : std::initializer_list<std::pair<const char*, QWidget*>>{
             {"Date", wwdbdatetimepicker1}, {"TransferType", DBComboTransType}, {"Purchase Order", EditPurchOrder},
             {"Ordered By", EditOrderBy}, {"BOL", wwDBEdit2}}) {
        grid->addWidget(label(QLatin1String(caption)), r, 0);
        grid->addWidget(w, r++, 1);
    }
    AddPlantRows(grid, r, "LBRelease_No");
    AddCommentsMemo(grid, r);

    auto box = [host](const char* name, const QString& title) {
        auto* b = new QGroupBox(title, host);
        b->setObjectName(QLatin1String(name));
        new QGridLayout(b);
        return b;
    };
    auto line = [](QGroupBox* b, const char* name, int row) {
        auto* l = new QLabel(b);
        l->setObjectName(QLatin1String(name));
        static_cast<QGridLayout*>(b->layout())->addWidget(l, row, 0, 1, 2);
        return l;
    };
    GroupBox2 = box("GroupBox2", "Ship From ");
    LFromName = line(GroupBox2, "LFromName", 0);
    LFromAddress = line(GroupBox2, "LFromAddress", 1);
    LFromCity = line(GroupBox2, "LFromCity", 2);
    GWarehouseTransTo = box("GWarehouseTransTo", "Transfer To Warehouse ");
    BtTransToWarehouse = button(GWarehouseTransTo, "BtTransToWarehouse", "Warehouse");
    BtTransToMudCos = button(GWarehouseTransTo, "BtTransToMudCos", "Mud Company");
    static_cast<QGridLayout*>(GWarehouseTransTo->layout())->addWidget(BtTransToWarehouse, 0, 0);
    static_cast<QGridLayout*>(GWarehouseTransTo->layout())->addWidget(BtTransToMudCos, 0, 1);
    LDestAddress = line(GWarehouseTransTo, "LDestAddress", 1);
    LDestCity = line(GWarehouseTransTo, "LDestCity", 2);
    GCustTransTo = box("GCustTransTo", "Transfer To Customer ");
    BtTransToCustomer = button(GCustTransTo, "BtTransToCustomer", "Customer");
    static_cast<QGridLayout*>(GCustTransTo->layout())->addWidget(BtTransToCustomer, 0, 0);
    LCustAddress = line(GCustTransTo, "LCustAddress", 1);
    LCustCity = line(GCustTransTo, "LCustCity", 2);
    grid->addWidget(GroupBox2, 0, 2, 3, 2);
    // The warehouse box and the customer box are given the same cells on purpose.
    // DBComboTransTypeCloseUp shows one and hides the other; with both visible they would lie on
    // top of each other.
    grid->addWidget(GWarehouseTransTo, 3, 2, 3, 2);
    grid->addWidget(GCustTransTo, 3, 2, 3, 2);
    GCustTransTo->hide();
    BtComments = button(host, "BtComments", "Comments");
    BtCarrier = button(host, "BtCarrier", "Carrier");
    HoldNameOnTwoLines(BtCarrier, CarrierNameWidth);
    BTTTYes = button(host, "BTTTYes", "TT No");
    grid->addWidget(BtCarrier, 6, 2);
    // The constructor hid this panel until it had a place. Being placed does not decide that it
    // shows: EditTabShown does that from the session's UseUSACounties.
    grid->addWidget(PCounty, 6, 3);
    PCounty->setParent(host);
    grid->addWidget(BtComments, 7, 2);
    grid->addWidget(BTTTYes, 7, 3);
    grid->addWidget(AddTruckPanel(host), 8, 2, 1, 2);
    grid->setRowStretch(r, 1);

    connect(BtComments, &TColorSpeedButton::clicked, this, [this] { BtCommentsClick(); });
    connect(BtCarrier, &TColorSpeedButton::clicked, this, [this] { BtCarrierClick(); });
    connect(BTTTYes, &TColorSpeedButton::clicked, this, [this] { BtTTYesClick(); });
    connect(BtTransToWarehouse, &TColorSpeedButton::clicked, this, [this] { BtTransToWarehouseClick(); });
    connect(BtTransToCustomer, &TColorSpeedButton::clicked, this, [this] { BtTransToCustomerClick(); });
    connect(BtTransToMudCos, &TColorSpeedButton::clicked, this, [this] { BtTransToMudCosClick(); });
}

// Splits the desk into two ways of working. When true, ticket lines keep the dataset's sort order
// and BeforeWeightPass looks for a duplicate last line. When false, lines stay in entry order,
// ProductPicked remembers the last line for the next one, and the pallet button can appear.
bool TFTransferDesk::SortsProducts() const { return QVN_Login().WarehouseOptionFlags.SortTicketProducts; }

// The extra hiding follows the frame's own page change so that it has the last word on these
// buttons. It applies on the pick list page alone.
void TFTransferDesk::PageControlChange()
{
    TFStockDeskFrame::PageControlChange();
    if (PageControl->ActivePage() == Tab_DT && QVN_Login().RightsBlock.CanPreviewTickets()) {
        // A preview-only user looks at pick lists and changes none.
        for (TColorSpeedButton* b : {BtCancel, BtDelete, BtPost}) b->hide();
        Tab_Reprint->SetTabVisible(false);
    }
}

void TFTransferDesk::FormShow()
{
    TFStockDeskFrame::FormShow();
    FShown = true;
    if (EditTabsBuilt()) ShowTransferChoices();
}

// Can be called again without harm: once the list is cut from three entries to two, the size test
// no longer holds. The pallet button starts hidden, and AfterWeightPass decides when it appears.
void TFTransferDesk::ShowTransferChoices()
{
    // This desk moves stock to a warehouse or a customer only.
    if (DBComboTransType->Items().size() == 3) DBComboTransType->SetItems(DBComboTransType->Items().mid(0, 2));
    BtTransToCustomer->SetCaption("Customer");
    BtTransToWarehouse->SetCaption("Warehouse");
    BTAddPallets->setVisible(false);
}

void TFTransferDesk::FormClose()
{
    ppDTReport_FreeObjects();
    TFStockDeskFrame::FormClose();
}

// ---------------------------------------------------------------------------------------
// Tabs

void TFTransferDesk::EditTabShown(TTabSheet* tab)
{
    TQVN_Session& s = QVN_Login();
    // Tabs other than the ticket tab are the frame's business, with additions for the product and
    // check tabs. The ticket tab is handled wholly below, without calling the frame.
    if (tab != Tab_Ticket) {
        TFStockDeskFrame::EditTabShown(tab);
        if (tab == Tab_Products || tab == Tab_DTCheck) {
            // Filling the menu sets the button's caption back to "Others", so it has to come
            // before the caption is worked out on the next line.
            if (tab == Tab_DTCheck) PopUpOthersFill();
            // The caption names what a click leads to. With a home key of 12 and
            // InventoryOwnerText "57", another owner's stock is listed and the button says "Home";
            // with "12" it says "Others".
            BtOthers->SetCaption(InventoryOwnerText != QString::number(s.MudBuySellUniqueNum) ? "Home" : "Others");
            if (SortsProducts()) BTAddPallets->hide();
        }
        return;
    }
    SetToolbar(true, true, false, false, true);
    const bool listed = s.DeskModeCode == FVariant.List;
    // A ticket from the pick list goes with the check tab, where sent quantities are entered;
    // otherwise the ticket tab goes with the products tab, where lines are added.
    ShowOnlyTabs(listed ? std::vector<TTabSheet*>{Tab_Ticket, Tab_DTCheck}
                        : std::vector<TTabSheet*>{Tab_Ticket, Tab_Products});
    ShowPlantRows();
    PCounty->setVisible(s.UseUSACounties);
    BTTTYes->setVisible(s.DeskModeCode == FVariant.Prepared && s.WarehouseOptionFlags.TtRequired);
    ShowTT(BTTTYes, FieldText(DM->ThinTickets, "TT") == QLatin1String("T"));
    // Called directly to bring the destination boxes and captions in line with the opened ticket,
    // as if the user had just closed the type list.
    DBComboTransTypeCloseUp();
    GetTotalWeight();
    PopUpOthersFill();
}

void TFTransferDesk::BtRefreshTransferPrepClick() { BtRefreshDeliveryPrepClick(); }

void TFTransferDesk::BtRefreshTransferListClick() { BtRefreshDeliveryListClick(); }

// Applies the same rule as the field handler set in the constructor, but to the current order row,
// and gives an empty text when there is no row. The cast is for the dataset helpers; nothing is
// written to the dataset here.
QString TFTransferDesk::ThinOrdersDEST_HOUSE_NAMEGetText() const
{
    auto& orders = const_cast<TThinClientDataSet&>(ThinOrders);
    if (!HasRow(&orders)) return QString();
    return FieldText(orders, FieldText(orders, "SALES_TYPE") == QLatin1String("C") ? "DEST_MUD_NAME" : "DEST_HOUSE_NAME");
}

// ---------------------------------------------------------------------------------------
// Opening a row

void TFTransferDesk::OpenLinesInOrder()
{
    // Lines come in the order they were entered unless the warehouse sorts them.
    TThinClientDataSet& items = DM->ThinTicketItems;
    // ThinTicketItems belongs to the shared data module, so its order is borrowed and given back.
    // It is restored on the normal path and also before an exception is passed on; otherwise a
    // failed opening would leave later openings unsorted.
    const QString order = items.OrderBy();
    if (!SortsProducts()) items.SetOrderBy(QString());
    try {
        OpenTicketLines();
    } catch (...) {
        items.SetOrderBy(order);
        throw;
    }
    items.SetOrderBy(order);
}

// Opens the chosen order from either the preparation list or the pick list. A row that already has
// a mud company goes straight to LoadTicket. One without is a new ticket and first needs a mud
// company, a wholesaler and a transfer type, and has to be stored; giving up at any of these steps
// ends the method before LoadTicket.
void TFTransferDesk::DBGridOrdersDblClick()
{
    EnsureEditTabs();
    TQVN_Session& s = QVN_Login();
    if (!HasRow(&ThinOrders)) return;
    const int key = FieldInt(ThinOrders, "TICKET_UNIQUENUM");
    ReselectTicketUniqueNum = key;
    TGridsOff off({DBGridOrders, DBGridOrdersRO, DBGridRets});
    const bool fromList = PageControl->ActivePage() == Tab_DT;
    auto refresh = [this, fromList] { fromList ? BtRefreshTransferListClick() : BtRefreshTransferPrepClick(); };
    // Handed to BeginOpeningRow as a callback. It gives false, having changed nothing, unless the
    // row comes from the pick list and the user has the preview right. Otherwise it sets the
    // session keys, which are filled from the row before printing, and gives true.
    auto previewOnly = [this, &s, fromList, key] {
        if (!fromList || !s.RightsBlock.CanPreviewTickets()) return false;
        // A preview-only user sees the pick list's ticket, nothing more.
        s.CurrentHouseUniqueNum = FieldInt(ThinOrders, "HOUSE_UNIQUENUM");
        s.CurrentMudUniqueNum = FieldInt(ThinOrders, "MUD_UNIQUENUM");
        s.CurrentTicketUniqueNum = key;
        s.PreviewOnly = true;
        struct TClear {
            // The destructor clears the flag when the block is left, even if printing throws, so
            // the session cannot stay in preview mode. A local struct cannot use the method's
            // variable s, hence the fresh call to QVN_Login.
            ~TClear() { QVN_Login().PreviewOnly = false; }
        } clear;
        BtPrintClick();
        return true;
    };
    QString orderId;
    if (!BeginOpeningRow(key, fromList ? FVariant.List : FVariant.Prepared, refresh, orderId, previewOnly)) return;
    if (orderId.trimmed().isEmpty() || key == 0) return;
    TWaitScope wait;
    NewTicketPending = false;
    // A mud company key of 0 marks a row that has not been made into a ticket yet.
    if (FieldInt(ThinOrders, "MUD_UNIQUENUM") == 0) {
        if (!PickTicketMudCompany(wait)) return;
        const QString mudName = FieldText(DM->ThinMudCompanies, "MUD_NAME");
        ThinOpen(&DM->ThinMudCompany_Wholesalers, {s.CurrentMudUniqueNum});
        if (FieldText(DM->ThinMudCompany_Wholesalers, "WHOLE_NAME").isEmpty()) {
            // The company list is opened on the picked company while the message is shown and
            // opened again with "%%" in its place afterwards. The wait state ends before the
            // message so that the user can answer it. Nothing has been stored at this point.
            ThinOpen(&DM->ThinMudCompanies, {s.CurrentHouseUniqueNum, QString::number(s.CurrentMudUniqueNum), "%%"});
            wait.End();
            ShowMessageBox("No Wholesalers assigned to " + mudName, mtError, mbRetry);
            ThinOpen(&DM->ThinMudCompanies, {s.CurrentHouseUniqueNum, "%%", "%%"});
            return;
        }
        // A negative result means no type was chosen, and the desk is closed as with the Close
        // button. Otherwise the result is the index in the type list: 0 for a warehouse, 1 for a
        // customer.
        const int salesType = PickSalesType(mudName, wait);
        if (salesType < 0) {
            BtCloseClick();
            return;
        }
        DBComboTransType->setCurrentIndex(salesType);
        auto openRows = [this, key] {
            ThinOpen(&DM->ThinTickets, {key});
            OpenLinesInOrder();
        };
        // A new ticket starts with destination key 0, which DBComboTransTypeCloseUp reads as no
        // warehouse chosen yet.
        auto fill = [](TThinClientDataSet& t) { SetField(t, "DEST_HOUSE_UNIQUENUM", 0); };
        if (!StoreNewTicket(key, orderId, openRows, fill, &NewTicketPending)) return;
        BtTransToWarehouse->SetCaption("Warehouse");
        BtTransToCustomer->SetCaption("Customer");
        Tab_Ticket->SetTabVisible(true);
        PageControl->SetActivePage(Tab_Ticket);
    }
    // LoadTicket opens a wait scope of its own, so this one is ended first.
    wait.End();
    LoadTicket();
}

// Fills the editor from the held ticket, then opens its lines and goes to the tab that suits the
// mode. It gives false, with the editor untouched, when OpenHeldTicket does not succeed. Header
// captions are set before the lines are opened.
bool TFTransferDesk::LoadTicket()
{
    TQVN_Session& s = QVN_Login();
    TWaitScope wait;
    if (!OpenHeldTicket(wait)) return false;
    TThinClientDataSet& t = DM->ThinTickets;
    SetMudName();
    SetLookupTextQuiet(QString());
    ThinOpen(&DM->ThinMudCompany_Wholesalers, {s.CurrentMudUniqueNum});
    BTCounty->SetCaption(FieldInt(t, "COUNTY_UNIQUENUM") > 0 ? "County: " + FieldText(t, "COUNTY_NAME")
                                                            : QStringLiteral("County"));
    // The shipping warehouse as destination stands for no warehouse destination. A customer
    // transfer is stored exactly so by BtTransToCustomerClick, so on reopening it the button reads
    // "Warehouse" and leftover warehouse names are blanked. The key itself is left as it is.
    if (FieldInt(t, "DEST_HOUSE_UNIQUENUM") == s.CurrentHouseUniqueNum) {
        BtTransToWarehouse->SetCaption("Warehouse");
        EditRow(t);
        for (const char* f : {"HOUSE_DEST_NAME", "HOUSE_DEST_ADDRESS", "HOUSE_DEST_CITY", "HOUSE_DEST_PROVINCE"})
            SetField(t, f, QString());
        PostIfEditing(t);
    } else {
        const QString name = FieldText(t, "HOUSE_DEST_NAME");
        BtTransToWarehouse->SetCaption(name.trimmed().isEmpty() ? QStringLiteral("Warehouse") : name);
    }
    // Both the key and the name are required, because DEST_MUD_NAME alone may name a mud company
    // rather than a customer.
    BtTransToCustomer->SetCaption(FieldInt(t, "CUST_UNIQUENUM") > 0 && !FieldText(t, "DEST_MUD_NAME").isEmpty()
                                      ? FieldText(t, "DEST_MUD_NAME")
                                      : QStringLiteral("Customer"));
    BtCarrier->SetCaption(FieldText(t, "CARRIER_NAME").trimmed().isEmpty() ? QStringLiteral("Carrier")
                                                                          : FieldText(t, "CARRIER_NAME"));
    // The truck list has to be filled before the ticket's truck is shown: GetVehicles empties the
    // list and ends on its blank first entry, which would undo an earlier choice.
    GetVehicles();
    ShowTicketTruck();
    // Just "C" selects the customer entry; any other SALES_TYPE, an empty one included, falls back
    // to the warehouse entry.
    DBComboTransType->setCurrentIndex(FieldText(t, "SALES_TYPE") == QLatin1String("C") ? 1 : 0);
    ShowDestination();
    {
        TGridsOff off({DBGridTicket, DBGridDTCheck, DBGridDTCheckRO});
        OpenLinesInOrder();
    }
    const bool fromList = PageControl->ActivePage() == Tab_DT;
    if (fromList && DM->ThinTicketItems.Active()) {
        TThinClientDataSet& items = DM->ThinTicketItems;
        // Stops at the first line with nothing sent yet, so work resumes where it was left. With
        // sent quantities 5, 0 and 3 the cursor rests on the second line; when no line is at 0 the
        // loop runs to the end.
        for (items.First(); !items.Eof(); items.Next())
            if (items.FieldByName("CREDITQUANTITY")->AsFloat() == 0) break;
    }
    wait.End();
    if (s.DeskModeCode != FVariant.Prepared) {
        Tab_DTCheck->SetTabVisible(true);
        PageControl->SetActivePage(Tab_DTCheck);
        PageControlChange();
    } else {
        GoToTab(Tab_Ticket);
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Header

void TFTransferDesk::ShowDestination()
{
    EnsureEditTabs();
    if (!DM || !HasRow(&DM->ThinTickets)) return;
    TThinClientDataSet& t = DM->ThinTickets;
    LFromName->setText(FieldText(t, "MUD_NAME") + "  " + FieldText(t, "HOUSE_FROM_NAME"));
    LFromAddress->setText(FieldText(t, "HOUSE_FROM_ADDRESS"));
    LFromCity->setText(FieldText(t, "HOUSE_FROM_CITY"));
    LDestAddress->setText(FieldText(t, "HOUSE_DEST_ADDRESS"));
    LDestCity->setText(FieldText(t, "HOUSE_DEST_CITY"));
    LCustAddress->setText(FieldText(t, "DEST_MUD_ADDRESS"));
    LCustCity->setText(FieldText(t, "DEST_MUD_CITY"));
    const QString mud = FieldText(t, "DEST_MUD_NAME");
    // DEST_MUD_NAME serves two purposes. In a customer transfer it holds the customer's name,
    // which must not appear on the mud company button, so the plain caption is used for type "C"
    // as well as for a blank name.
    BtTransToMudCos->SetCaption(mud.trimmed().isEmpty() || FieldText(t, "SALES_TYPE") == QLatin1String("C")
                                    ? QStringLiteral("Mud Company")
                                    : mud);
}

// Index 1 is the customer transfer, and anything else, even no selection, counts as a warehouse
// transfer. A caption is reset only for the chosen side and only while its key is 0, so a
// destination already picked keeps its name when the user switches back and forth.
void TFTransferDesk::DBComboTransTypeCloseUp()
{
    EnsureEditTabs();
    const bool customer = DBComboTransType->currentIndex() == 1;
    GWarehouseTransTo->setVisible(!customer);
    GCustTransTo->setVisible(customer);
    if (DM && HasRow(&DM->ThinTickets)) {
        TThinClientDataSet& t = DM->ThinTickets;
        if (!customer && FieldInt(t, "DEST_HOUSE_UNIQUENUM") == 0) BtTransToWarehouse->SetCaption("Warehouse");
        if (customer && FieldInt(t, "CUST_UNIQUENUM") == 0) BtTransToCustomer->SetCaption("Customer");
    }
    ShowDestination();
}

// Exchanges data with the picker through the session: the filter and present name go in, and the
// Picked fields come out. Pending edits are applied first. The ticket is put in edit state only
// after the choice has passed its checks, so the early returns leave the row as it was.
void TFTransferDesk::BtTransToWarehouseClick()
{
    EnsureEditTabs();
    TQVN_Session& s = QVN_Login();
    DoApplyUpdates();
    if (!HasRow(&DM->ThinTickets)) return;
    if (BtTransToWarehouse->Caption().isEmpty()) BtTransToWarehouse->SetCaption("Warehouse");
    s.ShipToMudFilter = QString::number(s.CurrentMudUniqueNum);
    s.PickedHouseName = BtTransToWarehouse->Caption();
    KeepDeskPlace();
    {
        TFWarehouses picker(this);
        picker.Execute(this);
    }
    if (WaitStateOn()) EndWait();
    TThinClientDataSet& t = DM->ThinTickets;
    // An empty name or the warehouse already on the ticket means there is nothing to change.
    if (s.PickedHouseName.isEmpty() || s.PickedHouseUniqueNum == FieldInt(t, "DEST_HOUSE_UNIQUENUM")) return;
    DM->ThinQuery.Close();
    DM->ThinQuery.SetSQLText(StatementText(QStringLiteral("Select_MUDCOMPANY_WAREHOUSES")));
    // The statement looks for the picked warehouse among those of the current mud company. When it
    // cannot be opened with a result, the choice is refused before the ticket is touched.
    if (!ThinOpen(&DM->ThinQuery, {s.CurrentMudUniqueNum, s.PickedHouseUniqueNum})) {
        ShowMessageBox("Destination Warehouse not assigned to " + s.CurrentMudName, mtError, mbRetry);
        return;
    }
    EditRow(t);
    SetField(t, "DEST_MUD_UNIQUENUM", s.CurrentMudUniqueNum);
    if (s.PickedHouseUniqueNum == s.CurrentHouseUniqueNum) {
        // The shipping warehouse is no destination: the key goes with the names, and the
        // print asks for a destination again.
        BtTransToWarehouse->SetCaption("Warehouse");
        SetField(t, "DEST_HOUSE_UNIQUENUM", 0);
        for (const char* f : {"HOUSE_DEST_NAME", "HOUSE_DEST_ADDRESS", "HOUSE_DEST_CITY", "HOUSE_DEST_PROVINCE"})
            SetField(t, f, QString());
    } else {
        BtTransToWarehouse->SetCaption(s.PickedHouseName);
        SetField(t, "DEST_HOUSE_UNIQUENUM", s.PickedHouseUniqueNum);
        SetField(t, "HOUSE_DEST_NAME", s.PickedHouseName);
        SetField(t, "HOUSE_DEST_ADDRESS", s.PickedHouseAddress);
        SetField(t, "HOUSE_DEST_CITY", s.PickedHouseCity);
        SetField(t, "HOUSE_DEST_PROVINCE", s.PickedHouseProvince);
    }
    t.Post();
    GoToTab(Tab_Ticket);
}

// Lets the user pick a customer and copies the name, address and city onto the ticket, so these
// can be shown without looking the customer up again. Unlike the warehouse button, it always
// rewrites the ticket after the picker closes, even when the same customer was chosen.
void TFTransferDesk::BtTransToCustomerClick()
{
    EnsureEditTabs();
    TQVN_Session& s = QVN_Login();
    DoApplyUpdates();
    if (!HasRow(&DM->ThinTickets)) return;
    s.PickedCustomerName = BtTransToCustomer->Caption();
    KeepDeskPlace();
    {
        TFCustomers picker(this);
        // Clearing the name just before the picker opens makes it the sign of a choice: a name
        // found afterwards was set by the picker. If it is still empty, the code below takes the
        // customer off the ticket.
        s.PickedCustomerName.clear();
        picker.Execute(this);
    }
    if (WaitStateOn()) EndWait();
    TThinClientDataSet& t = DM->ThinTickets;
    EditRow(t);
    if (!s.PickedCustomerName.isEmpty()) {
        BtTransToCustomer->SetCaption(s.PickedCustomerName);
        SetField(t, "CUST_UNIQUENUM", s.PickedCustomerUniqueNum);
        // The shipping warehouse is stored as the destination house, which LoadTicket recognises
        // as no warehouse destination. Storing another house here would bring its name back on the
        // warehouse button.
        SetField(t, "DEST_HOUSE_UNIQUENUM", s.CurrentHouseUniqueNum);
        SetField(t, "DEST_MUD_UNIQUENUM", s.PickedCustomerUniqueNum);
        SetField(t, "DEST_MUD_NAME", s.PickedCustomerName);
        SetField(t, "DEST_MUD_ADDRESS", s.PickedCustomerAddress);
        SetField(t, "DEST_MUD_CITY", s.PickedCustomerCityProvince);
    } else {
        BtTransToCustomer->SetCaption("Customer");
        SetField(t, "CUST_UNIQUENUM", 0);
        for (const char* f : {"DEST_MUD_NAME", "DEST_MUD_ADDRESS", "DEST_MUD_CITY"}) SetField(t, f, QString());
    }
    t.Post();
    ShowDestination();
}

void TFTransferDesk::BtCarrierClick()
{
    EnsureEditTabs();
    PickCarrier(BtCarrier);
}

void TFTransferDesk::BtTTYesClick()
{
    EnsureEditTabs();
    ToggleTT(BTTTYes);
}

void TFTransferDesk::GetVehicles()
{
    EnsureEditTabs();
    TQVN_Session& s = QVN_Login();
    DBLookupTruck->clear();
    // The blank entry with key 0 stands for no truck. It is added before the query, so the list
    // has a valid first entry even when the trucks cannot be opened.
    DBLookupTruck->addItem(QString(), 0);
    if (ThinOpen(&DM->ThinTrucks, {s.CurrentHouseUniqueNum}))
        for (DM->ThinTrucks.First(); !DM->ThinTrucks.Eof(); DM->ThinTrucks.Next())
            DBLookupTruck->addItem(FieldText(DM->ThinTrucks, "VEH_ID"), FieldInt(DM->ThinTrucks, "TRUCK_UNIQUENUM"));
    if (PageControl->ActivePage() == Tab_Ticket) PTruck->show();
    DBLookupTruck->setCurrentIndex(0);
}

// ---------------------------------------------------------------------------------------
// Lines and owners

QString TFTransferDesk::QuantityField() const
{
    // The ticket's own type decides, not the session's mode. A prepared ticket is edited by
    // allocated quantity, others by sent quantity; with no data module or no open ticket the
    // answer is also CREDITQUANTITY.
    const bool prepared = DM && DM->ThinTickets.Active() && FieldText(DM->ThinTickets, "TICKET_TYPE") == FVariant.Prepared;
    return prepared ? QStringLiteral("CREDITALLOCATED") : QStringLiteral("CREDITQUANTITY");
}

// Writes the figure to both the allocated and the sent column. Stock leaves through the credit
// columns on this desk, so the debit columns are not touched. An existing line stops there; a line
// being inserted also takes its origin from the current inventory row, which must therefore still
// be the picked product.
void TFTransferDesk::WriteLineQuantity(TDataSet& items, double qty)
{
    SetField(items, "CREDITALLOCATED", qty);
    SetField(items, "CREDITALLOCATEDFLAG", 1);
    SetField(items, "CREDITQUANTITY", qty);
    SetField(items, "CREDITQUANTITYFLAG", 0);
    if (items.State() != dsInsert) return;
    // A new line: the stock row it comes from and the owner of that stock.
    TThinClientDataSet& inv = DM->ThinInventory;
    if (!HasRow(&inv)) return;
    SetField(items, "PRODBUY_UNIQUENUM", FieldInt(inv, "PROD_UNIQUENUM"));
    // The column is looked for first because the inventory rows need not carry it; the line then
    // goes without that key.
    if (inv.FindField("MUDSTOCK_UNIQUENUM")) SetField(items, "MUDSTOCK_UNIQUENUM", inv.FieldByName("MUDSTOCK_UNIQUENUM")->Value());
    // The dangerous-goods mark of a new line can depend on the line before it, which ProductPicked
    // remembered. The last argument is true just when lines stay in entry order, where a preceding
    // line has a meaning.
    SetField(items, "DANGEROUSGOODS", NewLineDangerousGoods(FieldText(inv, "PROD_NAME"), FieldText(inv, "DANGEROUSGOODS"),
                                                        LastLineDangerousGoods, !SortsProducts()));
}

// While a ticket is prepared, the sent quantity follows the allocated one: changing 10 to 12 makes
// both 12. On other tickets the sent quantity is the user's own entry and is left alone.
void TFTransferDesk::RecomputeLineColumns(TDataSet& items)
{
    if (QuantityField() == QLatin1String("CREDITALLOCATED"))
        SetField(items, "CREDITQUANTITY", items.FieldByName("CREDITALLOCATED")->AsFloat());
}

// On the products tab, inserting means taking the current inventory row, just as a double click
// does.
void TFTransferDesk::BtInsertClick()
{
    if (PageControl->ActivePage() == Tab_Products) {
        DBGridInventoryDblClick();
        return;
    }
    TFStockDeskFrame::BtInsertClick();
}

// Remembers the last ticket line before a new one is added and proposes a pallet count. It does so
// only when lines stay in entry order, as the last line is then the one entered last. The values
// are cleared first, so an empty ticket carries nothing over from an earlier pick.
void TFTransferDesk::ProductPicked()
{
    TThinClientDataSet& inv = DM->ThinInventory;
    TThinClientDataSet& items = DM->ThinTicketItems;
    if (SortsProducts()) return;
    LastLineDangerousGoods.clear();
    LastLineQtyPallet = LastLineQuantity = 0;
    if (HasRow(&items)) {
        items.Last();
        LastLineDangerousGoods = FieldText(items, "DANGEROUSGOODS");
        LastLineQtyPallet = FieldInt(items, "QTYPALLET");
        LastLineQuantity = int(std::nearbyint(items.FieldByName("CREDITQUANTITY")->AsFloat()));
    }
    // Rounds up to whole pallets: 25 units at 10 per pallet give (25 + 9) / 10 = 3 in whole
    // numbers. The test for a pallet quantity above 0 prevents a division by zero, and the test on
    // Eqty keeps a quantity the user has already typed.
    if (HasRow(&inv) && IsPalletProduct(FieldText(inv, "PROD_NAME")) && LastLineQtyPallet > 0 && Eqty->FloatValue() == 0)
        Eqty->SetFloatValue(double((LastLineQuantity + LastLineQtyPallet - 1) / LastLineQtyPallet));
}

// Gives true when the line may be added from the current inventory row. The search for the mud
// company's own stock goes upward from that row and stops at another product name, so it finds
// just the rows of the product that stand together above it.
bool TFTransferDesk::BeforeAddLine()
{
    TQVN_Session& s = QVN_Login();
    TThinClientDataSet& inv = DM->ThinInventory;
    if (FieldText(inv, "WHOLE_NAME") == s.CurrentMudName) return true;
    // Another owner's stock while the mud company's own would do: ask first.
    const TBookmark here = inv.Bookmark();
    const QString name = FieldText(inv, "PROD_NAME");
    const QString owner = FieldText(inv, "WHOLE_NAME");
    const double qty = Eqty->FloatValue();
    for (;;) {
        if (FieldText(inv, "PROD_NAME") != name) break;
        // The company's own stock counts only if it covers the whole quantity. For 20 wanted, an
        // own row with 35 on hand raises the question; one with 15 is passed over.
        if (FieldText(inv, "WHOLE_NAME") == s.CurrentMudName && inv.FieldByName("QTY_ONHAND")->AsFloat() >= qty) {
            const TBookmark own = inv.Bookmark();
            if (ShowMessageBox("Do you want to use product from\r" + owner + "\r" + "while " + s.CurrentMudName + "\r" +
                                   "appears to have sufficient in product?",
                               mtConfirmation, mbYes | mbNo) == mrYes) {
                inv.GotoBookmark(here);
                return true;
            }
            // On No the cursor is left on the company's own row and the add is called off, so the
            // user can add from there. On Yes the cursor goes back to the row first picked.
            inv.GotoBookmark(own);
            return false;
        }
        if (inv.Bof()) break;
        inv.Prior();
        // On the first row Prior cannot move, so the bookmark is still the starting one and the
        // search is over. If the top is reached from a lower row, that row gets one more turn of
        // the loop before the test above ends it.
        if (inv.Bof() && inv.Bookmark() == here) break;
    }
    inv.GotoBookmark(here);
    return true;
}

// Looks for a duplicate only when the desk sorts its products and there are lines. The result is
// turned round: true from RemoveDuplicateLastLine becomes false here. The grid passed along is the
// one in use on the active tab.
bool TFTransferDesk::BeforeWeightPass()
{
    TThinClientDataSet& items = DM->ThinTicketItems;
    if (items.IsEmpty() || !SortsProducts()) return true;
    return !RemoveDuplicateLastLine(items, true, [this] { ApplyLines(); },
                                    PageControl->ActivePage() == Tab_DTCheck ? DBGridDTCheck : DBGridTicket);
}

// Decides whether the pallet button is offered. The scan moves the cursor through the lines, so
// the place is kept first and restored at the end.
void TFTransferDesk::AfterWeightPass()
{
    if (SortsProducts()) return;
    TThinClientDataSet& items = DM->ThinTicketItems;
    if (!items.Active() || items.IsEmpty()) {
        BTAddPallets->hide();
        return;
    }
    const TBookmark here = items.Bookmark();
    PalletProductKey = 0;
    for (items.First(); !items.Eof(); items.Next())
        if (IsPalletProduct(FieldText(items, "PROD_NAME"))) PalletProductKey = FieldInt(items, "PROD_UNIQUENUM");
    items.Last();
    // Three things are needed: a pallet product somewhere on the ticket, a last line that is not
    // itself a pallet, and a pallet quantity on that last line to count from. PalletProductKey
    // holds the last pallet product met in the scan, and BTAddPalletsClick uses it.
    BTAddPallets->setVisible(PalletProductKey != 0 && !IsPalletProduct(FieldText(items, "PROD_NAME")) &&
                             FieldInt(items, "QTYPALLET") != 0);
    // A bookmark that no longer fits is ignored, because losing the place matters less than
    // failing the pass; the cursor then stays on the last line.
    try {
        if (!here.isEmpty()) items.GotoBookmark(here);
    } catch (const std::exception&) {
    }
}

// Adds the pallet line by the same path as a pick by hand: find the product in the inventory,
// double click it, then enter the quantity. The current product's name is kept beforehand, as the
// lookup and the search move the inventory, and the cursor is put back on it at the end.
void TFTransferDesk::BTAddPalletsClick()
{
    EnsureEditTabs();
    TThinClientDataSet& inv = DM->ThinInventory;
    const QString current = FieldText(inv, "PROD_NAME");
    ELookUpInventory->SetLookupText(QStringLiteral("*"));
    if (PalletProductKey && inv.Locate(QStringLiteral("PROD_UNIQUENUM"), PalletProductKey, {})) {
        DBGridInventoryDblClick();
        EqtyKeyPress();
    }
    if (!current.isEmpty() && inv.Active()) inv.Locate(QStringLiteral("PROD_NAME"), current, {});
}

// Rebuilds the owner menu for the current warehouse and mud company. Clearing it first keeps
// repeated calls from doubling the entries. If the query does not open, the menu stays empty and
// the button is hidden.
void TFTransferDesk::PopUpOthersFill()
{
    EnsureEditTabs();
    TQVN_Session& s = QVN_Login();
    BtOthers->SetCaption("Others");
    PopupOthers->Clear();
    // As many owners as the warehouse keeps stock for: the menu has no fixed size.
    if (ThinOpen(&ThinOtherWholeSalers, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum})) {
        // The owner last chosen is remembered per mud company under "ST " and the company's name.
        // PopUpWholeSalersClick writes the same key, so the two have to change together.
        const QString chosen = ReadRegistryString("ST " + s.CurrentMudName);
        for (ThinOtherWholeSalers.First(); !ThinOtherWholeSalers.Eof(); ThinOtherWholeSalers.Next()) {
            const QString name = FieldText(ThinOtherWholeSalers, "WHOLE_NAME");
            TMenuItem* item = PopupOthers->AddItem(name, FieldInt(ThinOtherWholeSalers, "WHOLE_UNIQUENUM"), name == chosen);
            item->OnClick = [this](TMenuItem* it) { PopUpWholeSalersClick(it); };
        }
    }
    BtOthers->setVisible(PopupOthers->Count() > 0);
}

void TFTransferDesk::PopUpWholeSalersClick(TMenuItem* it)
{
    EnsureEditTabs();
    TQVN_Session& s = QVN_Login();
    // The menu entry's Tag carries the owner's key. It is set before the lookup text is changed,
    // as in BtOthersClick, so that a listing started by the new text works with the new owner.
    InventoryOwnerText = QString::number(it->Tag);
    ELookUpInventory->SetLookupText(QStringLiteral("#"));
    BtOthers->SetCaption("Home");
    // An entry already checked is also the one remembered, so there is nothing to store. Otherwise
    // the choice is saved and the check moves to this entry alone.
    if (!it->Checked()) {
        WriteRegistryString("ST " + s.CurrentMudName, it->Caption());
        for (int i = 0; i < PopupOthers->Count(); ++i) PopupOthers->Items(i)->SetChecked(PopupOthers->Items(i) == it);
    }
}

// Opens the menu near the window's upper right corner: a window at x 100, y 50 and 1200 wide puts
// it at 1292, 74.
void TFTransferDesk::PopUpOwnersAtEdge() { PopupOthers->Popup(x() + width() - 8, y() + 24); }

void TFTransferDesk::BtOthersClick()
{
    EnsureEditTabs();
    TQVN_Session& s = QVN_Login();
    const QString home = QString::number(s.MudBuySellUniqueNum);
    // With the popup in use and several owners, the button goes home when another owner is listed
    // and opens the menu when already home. Choosing an owner is then left to
    // PopUpWholeSalersClick.
    if (WholesalerPopup::Enabled() && PopupOthers->Count() > 1) {
        if (InventoryOwnerText != home) {
            InventoryOwnerText = home;
            BtOthers->SetCaption("Others");
            ELookUpInventory->SetLookupText(QStringLiteral("#"));
        } else {
            PopUpOwnersAtEdge();
        }
        return;
    }
    // Without the popup the button is a plain switch between the home owner and "%%", which stands
    // for all owners. From "12" it goes to "%%", and the next click returns to the home key. The
    // colour and caption below follow the new state.
    InventoryOwnerText = InventoryOwnerText == QLatin1String("%%") ? home : QStringLiteral("%%");
    const bool all = InventoryOwnerText == QLatin1String("%%");
    BtOthers->SetColor(all ? TColor(0xFF0000) : clBtnFace);
    BtOthers->SetColorEnd(all ? TColor(0xFF0000) : clBtnFace);
    BtOthers->SetCaption(all ? "Home" : "Others");
    ELookUpInventory->SetLookupText(QStringLiteral("#"));
}

void TFTransferDesk::DBGridDTCheckDblClick()
{
    // Notes the current ticket as the one to select again before the quantity is taken over.
    ReselectTicketUniqueNum = QVN_Login().CurrentTicketUniqueNum;
    TakeAllocatedQuantity("CREDITQUANTITY", "CREDITALLOCATED");
}

void TFTransferDesk::DBGridTicketCalcCellColors(TGridCell& cell, TCellColors& colors)
{
    // The allocated quantity takes the sign colour on the line editor only.
    static const QStringList editor{QStringLiteral("CREDITQUANTITY"), QStringLiteral("CREDITALLOCATED")},
        check{QStringLiteral("CREDITQUANTITY")};
    StockLineCellColors(cell, colors, cell.Grid == DBGridTicket ? editor : check, QStringLiteral("CREDITQUANTITY"), true);
}
