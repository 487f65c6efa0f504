// The receive desk beyond the stock frame: the supplier picker tab, the sales type's
// transfer marker in the comments, the van choice, and lines that take stock in (debit).
#include "desks/stock/ReceiveDesk.h"
#include "desks/stock/StockRows.h"

#include "desks/common/DeskWait.h"
#include "desks/common/DeskWidgets.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FDBMemo.h"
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
#include "platform/data/Field.h"
#include "platform/ui/CheckListBox.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/Colors.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "statements/StatementRegistry.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <exception>
#include <memory>

using namespace StockRows;

namespace {

// AddProductTransferToDescription and DBCommentsClick look for this text at the very start of
// DESCRIPTION and cut it off by its length, trailing space included. If the wording changes,
// comments stored with the old prefix are no longer recognised, and a transfer would get the new
// prefix in front of the old one.
const QString TransferMarker = QStringLiteral("STOCK TRANSFER - ");

const TStockDeskVariant& ReceiveVariant()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid. Building it here also keeps the StatementText lookup out of static initialisation.
    static const TStockDeskVariant v = [] {
        TStockDeskVariant r;
        r.ClassName = "TFReceiveDesk";
        r.FormName = "FReceiveDesk";
        r.Caption = "Receive Desk";
        // These codes are compared as well as stored: EditTabShown checks the session's desk mode
        // against List and the ticket's TICKET_TYPE against Prepared, and ExpectedListType hands
        // one of the two to the code that opens a row.
        r.Prepared = "MP";
        r.List = "ML";
        r.Final = "MR";
        r.ListProcedure = "DMR_ORDERS";
        r.TabCaptions = {"Receive List", "Edit M/R", "Edit Products", "Received Check", "Transfer Recvd", "Reprint M/R's",
                         "Mud Products"};
        r.Duplicates = {{"Dup Ticket as a New Ticket", "as a New Material Received Ticket?", "F"}};
        r.PurchaseOrder = r.Carrier = r.County = r.PostedDate = r.DeliveryDate = true;
        r.ReprintCaption = "Re-Print M/R";
        r.CounterpartField = "SUP_NAME";
        r.IssueDateCaption = "Update Receive Date";
        r.HeaderSQL = StatementText(QStringLiteral("Select_MR_TICKET_HEADER"));
        r.RevertTo = " to a Material Received Order?";
        r.CommentType = "MR";
        // Each entry is a caption, a tab and the code for SALES_TYPE. The order matters, because
        // LoadTicket and AddProductTransferToDescription work with positions: 0 is W, 1 is S and 2
        // is T. BuildEditor repeats the same list for its combo, so change both together.
        r.SalesTypes = {"Wholesaler\tW", "Supplier\tS", "Stock Transfer\tT"};
        r.NewTicketTT = true;
        return r;
    }();
    return v;
}

}  // namespace

TFBase* CreateReceiveDesk(QWidget* owner) { return new TFReceiveDesk(owner); }

namespace {

// Shared by the constructor's first SetSelected and the later KeepInUseColumn call, so the
// restored columns are the same as the ones first set.
QStringList PreparedListColumns()
{
    return {"SUP_NAME\t30\tReceived from", "PURCHASEORDER\t10\tPO:", "TDATE\t8\tDate\tF\tEntered",
            "TTIME\t8\tTime\tF\tEntered", "USER_NAME\t12\tPrepared~By", "LOCK_USER_NAME\t12\tIn Use~by"};
}

// The grid styling takes the holder's column out of every list; the receive lists name the
// holder of each row, so theirs comes back.
void KeepInUseColumn(TwwDBGrid* grid, const QStringList& columns)
{
    // The columns are set again only when the holder's field is missing from the grid's current
    // selection, so repeated calls change nothing. A null grid is ignored.
    if (grid && !grid->Selected().join(u'\n').contains(QLatin1String("LOCK_USER_NAME"))) grid->SetSelected(columns);
}

}  // namespace

TFReceiveDesk::TFReceiveDesk(QWidget* owner) : TFStockDeskFrame(ReceiveVariant(), owner, true)
{
    Tab_Suppliers = PageControl->AddPage(QStringLiteral("Suppliers"));
    Tab_Suppliers->setObjectName(QStringLiteral("Tab_Suppliers"));
    BtName->SetCaption(QStringLiteral(" Receive Ticket"));
    PCounty->hide();  // until the editor takes it
    DBGridOrders->SetSelected({"TICKET_ID\t12\tOrder~Identification", "ISSUEDATE\t10\tReceived~Date"});
    DBGridOrdersRO->SetSelected(PreparedListColumns());
    // Kept as a member because PageControlChange needs the list again whenever the Tab_DT page is
    // shown, to put the holder's column back.
    ListedColumns = {"TICKET_ID\t14\tTransfer", "REF_TICKET_ID\t14\tReference~Ticket", "ISSUEDATE\t8\tRecvd~Date",
                     "SUP_NAME\t24\tReceived from", "PURCHASEORDER\t20\tPO:", "TDATE\t8\tDate\tF\tEntered",
                     "TTIME\t8\tTime\tF\tEntered", "LASTUSER_NAME\t12\tCreated~by", "LOCK_USER_NAME\t12\tIn Use~by",
                     "WHOLE_ADDRESS\t24\tFrom Warehouse"};
    ReprintColumns = {"TICKET_ID\t14\tM/R Tickets", "PRINTED\t1\tP", "REF_TICKET_ID\t14\tReference~Ticket",
                      "ISSUEDATE\t8\tRecvd~Date", "SUP_NAME\t24\tReceived from", "PURCHASEORDER\t10\tPO:",
                      "TDATE\t8\tDate", "TTIME\t8\tTime", "DATETIMECOMPLETED\t8\tDate~Posted",
                      "CARRIER_NAME\t24\tCarrier", "WHOLE_ADDRESS\t24\tFrom Warehouse",
                      "LASTUSER_NAME\t20\tCreated~by"};
    ThinMR_Final_Post.Name = QStringLiteral("ThinMR_Final_Post");
    ThinMR_Final_Post.SetSQLText(StatementText(QStringLiteral("Select_W_MR_FINAL_POST")));
    // Without a data module the dataset is left with no socket of its own; otherwise it shares the
    // connection that ThinQuery uses.
    if (DM) ThinMR_Final_Post.SetThinClientSocket(DM->ThinQuery.ThinClientSocket());
    FormCreate();
    // Has to come after FormCreate: the columns were set earlier in this constructor, and this
    // check restores them if the holder's field has been dropped since.
    KeepInUseColumn(DBGridOrdersRO, PreparedListColumns());
}

void TFReceiveDesk::PageControlChange()
{
    // The frame's handler goes first, so that the column check sees the grid as the frame leaves
    // it.
    TFStockDeskFrame::PageControlChange();
    if (PageControl->ActivePage() == Tab_DT) KeepInUseColumn(DBGridRets, ListedColumns);
}

TFReceiveDesk::~TFReceiveDesk() = default;

void TFReceiveDesk::BuildEditTabs()
{
    // The frame's version must run first, since everything below works on grids, tabs and the
    // weight field that are used here without a null check.
    TFStockDeskFrame::BuildEditTabs();
    SetLineColumns();
    // One handler serves all three line grids and tells them apart by cell.Grid.
    for (TwwDBGrid* g : {DBGridTicket, DBGridDTCheck, DBGridDTCheckRO})
        g->OnCalcCellColors = [this](TGridCell& c, TCellColors& colors) { DBGridDDBGridTicketCalcCellColors(c, colors); };
    DBGridDTCheck->OnDblClick = [this](TwwDBGrid*) { DBGridDTCheckDblClick(); };
    // Under the lines: the receipt, its total weight and its key.
    if (auto* lay = qobject_cast<QVBoxLayout*>(Tab_Products->layout())) {
        auto* row = new QHBoxLayout;
        LProductsReceipt = new QLabel(Tab_Products);
        LProductsReceipt->setObjectName("LProductsReceipt");
        LProductsReceiptKey = new QLabel(Tab_Products);
        LProductsReceiptKey->setObjectName("LProductsReceiptKey");
        // The total weight leaves the tab's vertical layout before it joins the new row, so that
        // only one layout manages it.
        lay->removeWidget(TPTotalWeight);
        row->addWidget(new QLabel(QStringLiteral("Receipt"), Tab_Products));
        row->addWidget(LProductsReceipt);
        row->addStretch(1);
        row->addWidget(TPTotalWeight);
        row->addSpacing(12);
        row->addWidget(LProductsReceiptKey);
        lay->addLayout(row);
    }
    BuildEditor();
}

void TFReceiveDesk::SetLineColumns()
{
    // The received check splits a line over two grids: DBGridDTCheck has just DEBITQUANTITY, while
    // DBGridDTCheckRO shows the quantity in transit and the product's details. DBGridTicket shows
    // the whole line in one grid.
    DBGridTicket->SetSelected({"DEBITQUANTITY\t10\tQty", "PROD_NAME\t32\tProducts", "PROD_CODE\t12\tCode",
                               "TANK_NAME\t8\tTank", "INVERT_O\t3\tO", "INVERT_W\t2\tW", "WEIGHT\t10\tWeight",
                               "QTYPALLET\t3\tQty~Pal", "MUD_NAME\t30\tWholesaler"});
    DBGridDTCheck->SetSelected({"DEBITQUANTITY\t10\tTrans Qty~Recvd"});
    DBGridDTCheckRO->SetSelected({"DEBITALLOCATED\t10\tQty~In Transit", "PROD_NAME\t32\tProducts", "PROD_CODE\t12\tCode",
                                  "TANK_NAME\t8\tTanks", "INVERT_O\t3\tO", "INVERT_W\t2\tW", "WEIGHT\t10\tWeight",
                                  "QTYPALLET\t3\tQty~Pal", "MUD_NAME\t18\tWholesaler"});
    DBGridInventory->SetSelected({"PROD_NAME\t40\tProduced Products", "QTY_ONHAND\t7\tOn~Hand",
                                  "QTY_ONRETURN\t7\tQty~In Transit", "UNITWEIGHT\t10\tWeight", "QTYPALLET\t3\tQty~Pal",
                                  "BULKPRODUCT\t1\tFluid", "WHOLE_NAME\t40\tWholesaler"});
}

void TFReceiveDesk::BuildEditor()
{
    // The editor is one grid in two halves. Columns 0 and 1 hold captions and fields, with rows
    // counted by r; columns 2 and 3 hold the supplier box, buttons and vehicle panels at fixed
    // rows 0 to 7. A new field on the left only needs a list entry, but one on the right needs a
    // free row number.
    QWidget* host = Tab_Ticket;
    auto* grid = new QGridLayout(host);
    auto edit = [this, host](const char* name, const char* field, QWidget* parent = nullptr) {
        // Fields go on the ticket tab unless a parent is given; the supplier fields pass GroupBox2
        // so that they sit inside the box.
        return TicketEdit(parent ? parent : host, name, field);
    };
    auto button = [](QWidget* parent, const char* name, const QString& caption) {
        return MakeDeskButton(parent, name, caption, 110);
    };
    auto label = [host](const QString& text) { return new QLabel(text, host); };

    DBComboSalesType = new TwwDBComboBox(host);
    DBComboSalesType->setObjectName("DBComboSalesType");
    // Must keep the order W, S, T, because other methods read and set this combo by index.
    DBComboSalesType->SetItems({"Wholesaler\tW", "Supplier\tS", "Stock Transfer\tT"});
    DBComboSalesType->SetDataSource(&DSThinTickets);
    DBComboSalesType->SetDataField("SALES_TYPE");
    DBComboSalesType->OnCloseUp = [this](TwwDBComboBox*) { DBComboSalesTypeCloseUp(); };
    DBIssueDate = IssueDatePicker(host, "DBIssueDate");
    DBPurchaseOrder = edit("DBPurchaseOrder", "PURCHASEORDER");
    DBPlacards = edit("DBPlacards", "PLACARDS");
    DBOrderBy = edit("DBOrderBy", "ORDERBY");
    DBBol = edit("DBBol", "BOL");
    LReceipt = label(QString());
    LReceipt->setObjectName("LReceipt");
    LReceiptKey = label(QString());
    LReceiptKey->setObjectName("LReceiptKey");
    int r = 0;
    for (auto [caption, w] : std::initializer_list<std::pair<const char*, QWidget*>>{
             {"Receipt", LReceipt}, {"Date", DBIssueDate}, {"Sales Type", DBComboSalesType},
             {"Purchase Order No", DBPurchaseOrder}, {"Order No", DBPlacards}, {"Ordered By", DBOrderBy}, {"BOL", DBBol}}) {
        // The seven pairs fill rows 0 to 6, the receipt key takes row 7, and the plant rows are
        // handed 8 as their starting row.
        grid->addWidget(label(QLatin1String(caption)), r, 0);
        grid->addWidget(w, r++, 1);
    }
    grid->addWidget(LReceiptKey, r++, 1);
    AddPlantRows(grid, r);
    AddCommentsMemo(grid, r);

    GroupBox2 = new QGroupBox("Supplier", host);
    GroupBox2->setObjectName("GroupBox2");
    auto* sg = new QGridLayout(GroupBox2);
    DbSupplierEdit = edit("DbSupplierEdit", "SUP_NAME", GroupBox2);
    DBSupAddress = edit("DBSupAddress", "SUP_ADDRESS", GroupBox2);
    DBSupCity = edit("DBSupCity", "SUP_CITY", GroupBox2);
    DBSupPostal = edit("DBSupPostal", "SUP_POSTAL", GroupBox2);
    int sr = 0;
    for (auto [caption, e] : std::initializer_list<std::pair<const char*, TDBEdit*>>{
             {"Name", DbSupplierEdit}, {"Address", DBSupAddress}, {"City /Prov", DBSupCity}, {"Postal", DBSupPostal}}) {
        // The supplier's details are written together with SUP_UNIQUENUM in SuppliersTabShown.
        // Typing over them here would leave the name and address out of step with that key.
        e->SetReadOnlyData(true);
        sg->addWidget(new QLabel(QLatin1String(caption), GroupBox2), sr, 0);
        sg->addWidget(e, sr++, 1);
    }
    grid->addWidget(GroupBox2, 0, 2, 4, 2);
    BtComments = button(host, "BtComments", "Comments");
    BtCarrier = button(host, "BtCarrier", "Carrier");
    HoldNameOnTwoLines(BtCarrier, CarrierNameWidth);
    BtTTYes = button(host, "BtTTYes", "TT No");
    grid->addWidget(BtCarrier, 4, 2);
    grid->addWidget(PCounty, 4, 3);
    PCounty->setParent(host);
    grid->addWidget(BtComments, 5, 2);
    grid->addWidget(BtTTYes, 5, 3);

    AddTruckPanel(host);
    PVan = new QWidget(host);
    PVan->setObjectName("PVan");
    auto* vl = new QHBoxLayout(PVan);
    vl->setContentsMargins(0, 0, 0, 0);
    DBLookupVan = new QComboBox(PVan);
    DBLookupVan->setObjectName("DBLookupVan");
    vl->addWidget(new QLabel("Van / Hi-Boy", PVan));
    vl->addWidget(DBLookupVan, 1);
    grid->addWidget(PTruck, 6, 2, 1, 2);
    grid->addWidget(PVan, 7, 2, 1, 2);
    grid->setRowStretch(r, 1);

    connect(BtComments, &TColorSpeedButton::clicked, this, [this] { BtCommentsClick(); });
    connect(BtCarrier, &TColorSpeedButton::clicked, this, [this] { BtCarrierClick(); });
    connect(BtTTYes, &TColorSpeedButton::clicked, this, [this] { BtTTYesClick(); });
    // Qt sends activated only when the user picks an item, not on setCurrentIndex. That lets
    // GetVehicles and LoadTicket fill and position the combo without writing to the ticket. A pick
    // is posted at once, and the blank first item stores 0.
    connect(DBLookupVan, QOverload<int>::of(&QComboBox::activated), this, [this](int) {
        if (!HasRow(&DM->ThinTickets)) return;
        DM->ThinTickets.Edit();
        SetField(DM->ThinTickets, "VAN_UNIQUENUM", DBLookupVan->currentData().toInt());
        DM->ThinTickets.Post();
    });

    // Received Check: the receipt's identification above the lines.
    LCheckHeader = new QLabel(Tab_DTCheck);
    LCheckHeader->setObjectName("LCheckHeader");
    if (auto* lay = qobject_cast<QVBoxLayout*>(Tab_DTCheck->layout())) lay->insertWidget(0, LCheckHeader);
}

// ---------------------------------------------------------------------------------------
// Tabs

QString TFReceiveDesk::ExpectedListType() const
{
    // The answer depends on the page that is active now, so it has to be asked for before the desk
    // moves to an editing tab. Tab_DT gives ML, and every other page gives MP.
    return PageControl->ActivePage() == Tab_DT ? FVariant.List : FVariant.Prepared;
}

void TFReceiveDesk::EditTabShown(TTabSheet* tab)
{
    TQVN_Session& s = QVN_Login();
    // The supplier tab has no content of its own to refresh: showing it runs the picker, which
    // ends by returning to the ticket tab.
    if (tab == Tab_Suppliers) {
        SuppliersTabShown();
        return;
    }
    // The ticket tab is set up entirely below. The other tabs are passed on to the frame, with the
    // receipt's identification added here.
    if (tab != Tab_Ticket) {
        // The receipt labels exist only if BuildEditTabs found a vertical layout on the products
        // tab, hence the null check.
        if (tab == Tab_Products && LProductsReceipt) {
            LProductsReceipt->setText(FieldText(DM->ThinTickets, "TICKET_ID"));
            LProductsReceiptKey->setText(FieldText(DM->ThinTickets, "TICKET_UNIQUENUM"));
        }
        TFStockDeskFrame::EditTabShown(tab);
        // The order numbers are cut to 15 characters each to limit the length of this single
        // header line.
        if (tab == Tab_DTCheck)
            LCheckHeader->setText("Receive " + FieldText(DM->ThinTickets, "TICKET_ID") + "    Purchase Order No " +
                                  FieldText(DM->ThinTickets, "PURCHASEORDER").left(15) + "    Order No " +
                                  FieldText(DM->ThinTickets, "PLACARDS").left(15));
        return;
    }
    SetToolbar(true, true, false, false, true);
    // In list mode only the ticket and the received check are offered, so neither products nor
    // supplier can be changed from there. Otherwise the products and supplier tabs are shown and
    // the check is not.
    const bool listed = s.DeskModeCode == FVariant.List;
    ShowOnlyTabs(listed ? std::vector<TTabSheet*>{Tab_Ticket, Tab_DTCheck}
                        : std::vector<TTabSheet*>{Tab_Ticket, Tab_Products, Tab_Suppliers});
    ShowPlantRows();
    // The constructor hides the county panel, and from here on the session's setting decides
    // whether it is seen.
    PCounty->setVisible(s.UseUSACounties);
    const bool prepared = FieldText(DM->ThinTickets, "TICKET_TYPE") == FVariant.Prepared;
    // Two conditions must hold: the ticket itself is still of the prepared type, and the
    // warehouse's options require TT. This looks at the stored ticket, not at the desk mode tested
    // above.
    BtTTYes->setVisible(prepared && s.WarehouseOptionFlags.TtRequired);
    ShowTT(BtTTYes, FieldText(DM->ThinTickets, "TT") == QLatin1String("T"));
    LReceipt->setText(FieldText(DM->ThinTickets, "TICKET_ID"));
    LReceiptKey->setText(FieldText(DM->ThinTickets, "TICKET_UNIQUENUM"));
    GetTotalWeight();
}

void TFReceiveDesk::SuppliersTabShown()
{
    EnsureEditTabs();
    TQVN_Session& s = QVN_Login();
    Tab_MudProducts->SetTabVisible(false);
    DoApplyUpdates();
    s.PickedCustomerName = FieldText(DM->ThinTickets, "SUP_NAME");
    KeepDeskPlace();
    // An item's text may hold caption and code, so only the part before the tab is kept:
    // \"Wholesaler\tW\" becomes \"Wholesaler\". An empty choice or a stock transfer falls back to
    // \"Suppliers\" as the picker's heading.
    QString kind = DBComboSalesType->currentText().section(u'\t', 0, 0);
    if (kind.isEmpty() || kind.contains(QLatin1String("Transfer"))) kind = QStringLiteral("Suppliers");
    bool picked = false;
    {
        // The inner block destroys the dialog before the ticket is written and the tab changes.
        // The result survives it in the session's PickedCustomer fields.
        TFCustomers picker(this);
        picker.setWindowTitle(windowTitle());
        picker.BtName->SetCaption(BtName->Caption());
        picker.TabPick->SetCaption(kind);
        picker.DBGrid->SetSelected({"MUD_NAME\t40\t" + kind});
        // Cleared right before the dialog runs, because a name found afterwards is the only sign
        // of a pick. A name left here would make a cancelled dialog look like a choice.
        s.PickedCustomerName.clear();
        picker.Execute(this);
        picked = !s.PickedCustomerName.isEmpty();
    }
    if (WaitStateOn()) EndWait();
    if (picked && HasRow(&DM->ThinTickets)) {
        TThinClientDataSet& t = DM->ThinTickets;
        t.Edit();
        // Key, name and address are copied in one edit so that they describe the same supplier. If
        // nothing was picked, the ticket keeps the supplier it had.
        SetField(t, "SUP_UNIQUENUM", s.PickedCustomerUniqueNum);
        SetField(t, "SUP_NAME", s.PickedCustomerName);
        SetField(t, "SUP_ADDRESS", s.PickedCustomerAddress);
        SetField(t, "SUP_CITY", s.PickedCustomerCityProvince);
        SetField(t, "SUP_POSTAL", s.PickedCustomerPostalCode);
        t.Post();
    }
    // Runs whether or not a supplier was picked, so the user is not left on an empty tab.
    GoToTab(Tab_Ticket);
}

// ---------------------------------------------------------------------------------------
// Opening a row

void TFReceiveDesk::DBGridOrdersDblClick()
{
    EnsureEditTabs();
    TQVN_Session& s = QVN_Login();
    if (!HasRow(&ThinOrders)) return;
    // Copied out of the row now, since the refresh handed to BeginOpeningRow may reload the list.
    // The same key is kept in ReselectTicketUniqueNum.
    const int key = FieldInt(ThinOrders, "TICKET_UNIQUENUM");
    ReselectTicketUniqueNum = key;
    TGridsOff off({DBGridOrders, DBGridOrdersRO, DBGridRets});
    // Read once at the start, because the active page can change further down. It picks the
    // refresh that belongs to the list the row was opened from.
    const bool fromList = PageControl->ActivePage() == Tab_DT;
    QString orderId;
    auto refresh = [this, fromList] { fromList ? BtRefreshDeliveryListClick() : BtRefreshDeliveryPrepClick(); };
    if (!BeginOpeningRow(key, ExpectedListType(), refresh, orderId)) return;
    // A row without an identification is no receipt yet: nothing opens, nothing is stored.
    if (orderId.trimmed().isEmpty() || key == 0) return;
    TWaitScope wait;
    // Reset for each opening, so that the flag StoreNewTicket is given does not carry over from an
    // earlier ticket.
    TicketRowCreated = false;
    // A row with no mud company has not been set up as a ticket yet. It first needs a company and
    // a sales type and is then stored; a row that has a company goes straight to LoadTicket.
    if (FieldInt(ThinOrders, "MUD_UNIQUENUM") == 0) {
        if (!PickTicketMudCompany(wait)) return;
        const int salesType = PickSalesType(FieldText(DM->ThinMudCompanies, "MUD_NAME"), wait);
        // A negative result means no sales type was chosen. The desk is then closed through
        // BtCloseClick before anything is stored.
        if (salesType < 0) {
            BtCloseClick();
            return;
        }
        DBComboSalesType->setCurrentIndex(salesType);
        auto openRows = [this, key] {
            ThinOpen(&DM->ThinTickets, {key});
            OpenTicketLines();
        };
        // The goods come in to the current warehouse, so it is entered as the ticket's
        // destination.
        auto fill = [&s](TThinClientDataSet& t) { SetField(t, "DEST_HOUSE_UNIQUENUM", s.CurrentHouseUniqueNum); };
        if (!StoreNewTicket(key, orderId, openRows, fill, &TicketRowCreated)) return;
        Tab_Ticket->SetTabVisible(true);
        // Switching here also steers LoadTicket, which checks the active page: a ticket just
        // stored opens in the editor even if its row was opened from Tab_DT.
        PageControl->SetActivePage(Tab_Ticket);
    }
    wait.End();
    LoadTicket();
}

bool TFReceiveDesk::LoadTicket()
{
    TQVN_Session& s = QVN_Login();
    TWaitScope wait;
    // If the ticket cannot be opened, the method stops before touching any captions, combos or
    // tabs.
    if (!OpenHeldTicket(wait)) return false;
    TThinClientDataSet& t = DM->ThinTickets;
    SetMudName();
    BTCounty->SetCaption(FieldInt(t, "COUNTY_UNIQUENUM") > 0 ? "County: " + FieldText(t, "COUNTY_NAME")
                                                            : QStringLiteral("County"));
    SetLookupTextQuiet(QString());
    GetVehicles();
    // Needs the list that GetVehicles has just filled. findData gives -1 for a van that is not in
    // it, and max turns that into 0, the blank item.
    DBLookupVan->setCurrentIndex(std::max(0, DBLookupVan->findData(FieldInt(t, "VAN_UNIQUENUM"))));
    ShowTicketTruck();
    const QString sales = FieldText(t, "SALES_TYPE");
    const QString caption = sales == QLatin1String("W") ? QStringLiteral("Wholesaler") : QStringLiteral("Supplier");
    GroupBox2->setTitle(caption);
    Tab_Suppliers->SetCaption(caption);
    // Must be set before AddProductTransferToDescription below, which reads this index and not the
    // SALES_TYPE field.
    DBComboSalesType->setCurrentIndex(sales == "S" ? 1 : sales == "T" ? 2 : 0);
    t.Edit();
    // Brings the stored comment into line with the sales type on every load: for a transfer,
    // \"Gate 4\" becomes \"STOCK TRANSFER - Gate 4\", and for other types a leftover prefix is
    // removed.
    AddProductTransferToDescription();
    PostIfEditing(t);
    BtCarrier->SetCaption(FieldText(t, "CARRIER_NAME").trimmed().isEmpty() ? QStringLiteral("Carrier")
                                                                          : FieldText(t, "CARRIER_NAME"));
    {
        // The three line grids are off only within this block, so they are back before the search
        // below moves the cursor.
        TGridsOff off({DBGridTicket, DBGridDTCheck, DBGridDTCheckRO});
        OpenTicketLines();
    }
    const bool fromList = PageControl->ActivePage() == Tab_DT;
    if (fromList && DM->ThinTicketItems.Active()) {
        TThinClientDataSet& items = DM->ThinTicketItems;
        // Leaves the cursor on the first line with no received quantity, where the user goes on
        // checking. With quantities 5, 0, 3 it stops on the second line; if none is zero, it runs
        // to the end.
        for (items.First(); !items.Eof(); items.Next())
            if (items.FieldByName("DEBITQUANTITY")->AsFloat() == 0) break;
    }
    wait.End();
    if (fromList) {
        Tab_DTCheck->SetTabVisible(true);
        PageControl->SetActivePage(Tab_DTCheck);
        // Called directly so that the check tab's set-up does not depend on SetActivePage raising
        // a change event.
        PageControlChange();
    } else {
        GoToTab(Tab_Ticket);
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Header

void TFReceiveDesk::DBComboSalesTypeCloseUp()
{
    EnsureEditTabs();
    // Only the wholesaler entry has its own caption; supplier and stock transfer both show
    // \"Supplier\".
    const QString caption = DBComboSalesType->currentIndex() == 0 ? QStringLiteral("Wholesaler") : QStringLiteral("Supplier");
    GroupBox2->setTitle(caption);
    Tab_Suppliers->SetCaption(caption);
    // May leave the ticket in edit state with the new comment, as nothing is posted here.
    AddProductTransferToDescription();
}

void TFReceiveDesk::AddProductTransferToDescription()
{
    EnsureEditTabs();
    if (!DM || !HasRow(&DM->ThinTickets)) return;
    TThinClientDataSet& t = DM->ThinTickets;
    QString text = FieldText(t, "DESCRIPTION");
    const QString before = text;
    // The prefix is taken off first and added back only for a transfer, so calling this repeatedly
    // never stacks it up. Switching from transfer to supplier turns \"STOCK TRANSFER - Gate 4\"
    // back into \"Gate 4\".
    if (text.startsWith(TransferMarker)) text = text.mid(TransferMarker.size());
    if (DBComboSalesType->currentIndex() == 2) text = TransferMarker + text;
    // An unchanged comment returns before Edit, so a mere check does not open the row for editing.
    if (text == before) return;
    // A row already being edited or inserted stays in that state. Posting is left to the caller,
    // as LoadTicket and DBCommentsClick do.
    if (t.State() != dsEdit && t.State() != dsInsert) t.Edit();
    SetField(t, "DESCRIPTION", text);
}

void TFReceiveDesk::DBCommentsClick()
{
    EnsureEditTabs();
    if (!HasRow(&DM->ThinTickets)) return;
    TThinClientDataSet& t = DM->ThinTickets;
    QString text = FieldText(t, "DESCRIPTION");
    // The prefix is removed and posted before the memo opens, so that the user edits just their
    // own words and cannot damage the prefix. It is put back afterwards if the combo still says
    // transfer.
    if (text.startsWith(TransferMarker)) {
        if (t.State() != dsEdit) t.Edit();
        SetField(t, "DESCRIPTION", text.mid(TransferMarker.size()));
        t.Post();
    }
    EditMemo(&DSThinTickets, QStringLiteral("DESCRIPTION"), QStringLiteral("Comments"));
    AddProductTransferToDescription();
    PostIfEditing(t);
}

void TFReceiveDesk::BtCarrierClick()
{
    EnsureEditTabs();
    PickCarrier(BtCarrier);
}

void TFReceiveDesk::BtTTYesClick()
{
    EnsureEditTabs();
    ToggleTT(BtTTYes);
}

void TFReceiveDesk::GetVehicles()
{
    EnsureEditTabs();
    TQVN_Session& s = QVN_Login();
    // Tab_Orders counts too, because LoadTicket calls this before it moves on to the ticket tab.
    // Coming from Tab_DT, the truck panel stays hidden.
    const bool editor = PageControl->ActivePage() == Tab_Ticket || PageControl->ActivePage() == Tab_Orders;
    DBLookupTruck->clear();
    // Both combos start with a blank item of key 0, which stands for no vehicle and remains the
    // only entry when the list cannot be opened.
    DBLookupTruck->addItem(QString(), 0);
    const bool trucks = ThinOpen(&DM->ThinTrucks, {s.CurrentHouseUniqueNum});
    if (trucks)
        for (DM->ThinTrucks.First(); !DM->ThinTrucks.Eof(); DM->ThinTrucks.Next())
            DBLookupTruck->addItem(FieldText(DM->ThinTrucks, "VEH_ID"), FieldInt(DM->ThinTrucks, "TRUCK_UNIQUENUM"));
    PTruck->setVisible(editor && trucks);
    DBLookupVan->clear();
    DBLookupVan->addItem(QString(), 0);
    const bool vans = ThinOpen(&DM->ThinVans, {s.CurrentHouseUniqueNum});
    if (vans)
        for (DM->ThinVans.First(); !DM->ThinVans.Eof(); DM->ThinVans.Next())
            DBLookupVan->addItem(FieldText(DM->ThinVans, "VEH_ID"), FieldInt(DM->ThinVans, "VAN_UNIQUENUM"));
    // Unlike the truck panel, this depends only on the van list having opened, not on the active
    // page.
    PVan->setVisible(vans);
    // Both combos end on the blank item, so the caller must select the ticket's own vehicles
    // afterwards, as LoadTicket does.
    DBLookupTruck->setCurrentIndex(0);
    DBLookupVan->setCurrentIndex(0);
}

// ---------------------------------------------------------------------------------------
// Lines

void TFReceiveDesk::WriteLineQuantity(TDataSet& items, double qty)
{
    // A line's received and allocated quantities are written as the same amount: entering 12
    // stores 12 in both. Only their flags differ, 0 for the first and 1 for the second.
    SetField(items, "DEBITQUANTITY", qty);
    SetField(items, "DEBITQUANTITYFLAG", 0);
    SetField(items, "DEBITALLOCATED", qty);
    SetField(items, "DEBITALLOCATEDFLAG", 1);
}

void TFReceiveDesk::RecomputeLineColumns(TDataSet& items)
{
    // Keeps the allocated amount equal to the received one after a line changes. Unlike
    // WriteLineQuantity, it leaves both flags alone.
    SetField(items, "DEBITALLOCATED", items.FieldByName("DEBITQUANTITY")->AsFloat());
}

// Both arguments are plain field names, so the compiler would not notice if they were swapped; the
// received quantity comes first.
void TFReceiveDesk::DBGridDTCheckDblClick() { TakeAllocatedQuantity("DEBITQUANTITY", "DEBITALLOCATED"); }

void TFReceiveDesk::DBGridDDBGridTicketCalcCellColors(TGridCell& cell, TCellColors& colors)
{
    // The allocated quantity takes the sign colour except on the read-only check grid.
    static const QStringList editable{QStringLiteral("DEBITQUANTITY"), QStringLiteral("DEBITALLOCATED")},
        readOnly{QStringLiteral("DEBITQUANTITY")};
    // The two field lists are static because this handler runs for each cell that is drawn, and
    // rebuilding them every time would be wasted work.
    StockLineCellColors(cell, colors, cell.Grid == DBGridDTCheckRO ? readOnly : editable, QStringLiteral("DEBITQUANTITY"),
                        true, true);
}
