// The adjustment desk beyond the stock frame: signed lines, the issued ticket it corrects,
// the stock owner switch, and a county kept as it stands.
#include "desks/stock/AdjustmentDesk.h"
#include "desks/stock/StockRows.h"

#include "desks/common/DeskWidgets.h"

#include "desks/common/DeskWait.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FDBMemo.h"
#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/TicketTools.h"
#include "app/Utils.h"
#include "masterdata/MudCompanies.h"
#include "platform/data/DataError.h"
#include "platform/data/Field.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/Colors.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "statements/StatementRegistry.h"

#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <exception>
#include <memory>
#include <utility>

using namespace StockRows;

namespace {

// Builds the settings record once, on the first call, and hands out the same object afterwards, so
// the frame can be given a reference to it from the constructor's initializer list. The Prepared
// code AP selects the rows the desk lists and opens for editing; the Final code AT is the one the
// lookup on "Tickets Created" asks for.
const TStockDeskVariant& AdjustmentVariant()
{
    static const TStockDeskVariant v = [] {
        TStockDeskVariant r;
        r.ClassName = "TFAdjustmentDesk";
        r.FormName = "FAdjustmentDesk";
        r.Caption = "Adjustment Desk";
        r.Prepared = "AP";
        r.Final = "AT";
        r.ListProcedure = "DAT_ORDERS";
        // The check tab is the frame's and never shown here.
        r.TabCaptions = {"Adjustment List", "Edit A/T", "Edit Products", "A/T Check", "", "Reprint A/T's", "Mud Products"};
        r.Duplicates = {{"Dup Ticket as a New Ticket", "as a New Adjustment Ticket?", "F"}};
        r.PurchaseOrder = r.County = r.PostedDate = r.DeliveryDate = true;
        r.ReprintCaption = "Re-Print A/T";
        r.CounterpartField = "SUP_NAME";
        r.IssueDateCaption = "Update Adjust Date";
        r.HeaderSQL = StatementText(QStringLiteral("ThinTicketHeader"), QStringLiteral("AT_TICKET_HEADER_TICKET_UNIQUENUM"));
        r.InactiveMudButtons = mbOK;
        r.NewTicketDateOnly = true;
        r.NewTicketMudAddress = true;
        return r;
    }();
    return v;
}

// The lines' sort order cleared for a read of the lines (unless the warehouse sorts
// them), restored at the end of the scope.
class TLinesUnsorted {
public:
    // The old order is saved in the initializer list, before the body clears it. When the
    // warehouse sorts the lines nothing is cleared, and the destructor then merely writes back the
    // order that was already set.
    TLinesUnsorted() : FOrder(DM->ThinTicketItems.OrderBy())
    {
        if (!QVN_Login().WarehouseOptionFlags.SortTicketProducts) DM->ThinTicketItems.SetOrderBy(QString());
    }
    ~TLinesUnsorted() { DM->ThinTicketItems.SetOrderBy(FOrder); }

private:
    QString FOrder;
};

// RowsToReturn for the length of one open.
class TRowsToReturn {
public:
    // FOld has to be read before the body writes the new limit, which the initializer list
    // ensures. With a stored limit of -1 and rows = 100, the data set runs at 100 inside the scope
    // and is back at -1 after it, also when the open throws.
    TRowsToReturn(TThinClientDataSet& ds, int rows) : FDs(ds), FOld(ds.RowsToReturn) { ds.RowsToReturn = rows; }
    ~TRowsToReturn() { FDs.RowsToReturn = FOld; }

private:
    // Held by reference: the data set must outlive this guard, since the destructor still writes
    // to it.
    TThinClientDataSet& FDs;
    int FOld;
};

}  // namespace

TFBase* CreateAdjustmentDesk(QWidget* owner) { return new TFAdjustmentDesk(owner); }

// Takes over the frame's controls, then sets the columns, handlers and statements, and calls
// FormCreate only after all of that. The alignment of the refresh button follows FormCreate and is
// skipped if the orders tab has no layout.
TFAdjustmentDesk::TFAdjustmentDesk(QWidget* owner) : TFStockDeskFrame(AdjustmentVariant(), owner, true)
{
    setWindowTitle(QStringLiteral("Adjustment Desk"));
    BtName->SetCaption(QStringLiteral("Adjustment Ticket"));
    PCounty->hide();  // until the editor takes it
    ThinOrders.BeforeInsert = [this](TDataSet*) { ThinOrdersBeforeInsert(); };
    // One button with two names: the frame's refresh button serves this desk too, so both pointers
    // lead to the same widget and neither may be deleted on its own.
    BtRefreshAdjustmentPrep = BtRefreshDeliveryPrep;
    BtRefreshAdjustmentPrep->setObjectName(QStringLiteral("BtRefreshAdjustmentPrep"));
    BtRefreshAdjustmentPrep->SetCaption(QStringLiteral("Refresh"));
    // Removes every connection from the button to this desk before the desk's own is made.
    // Otherwise a single click would run the frame's refresh as well as this one.
    disconnect(BtRefreshAdjustmentPrep, nullptr, this, nullptr);
    connect(BtRefreshAdjustmentPrep, &TColorSpeedButton::clicked, this, [this] { BtRefreshAdjustmentPrepClick(); });
    // Each entry gives field name, width and heading, separated by tabs. The field name has to
    // match a column of the list's query.
    DBGridOrders->SetSelected({"TICKET_ID\t12\tOrder~Identification", "ISSUEDATE\t10\tDelivery~Date"});
    DBGridOrdersRO->SetSelected({"SUP_NAME\t30\tFor~Mud Company", "PURCHASEORDER\t10\tPO:", "TDATE\t8\tDate", "TTIME\t8\tTime",
                                 "USER_NAME\t12\tPrepared~By", "LOCK_USER_NAME\t12\tIn Use~by"});
    ReprintColumns = {"TICKET_ID\t14\tA/T Tickets", "PRINTED\t1\tP", "REF_TICKET_ID\t14\tReference~Ticket",
                      "ISSUEDATE\t8\tAdjust~Date", "SUP_NAME\t24\tFor~Mud Company", "PURCHASEORDER\t10\tPO:",
                      "TDATE\t8\tDate", "TTIME\t8\tTime", "DATETIMECOMPLETED\t8\tDate~Posted",
                      "LASTUSER_NAME\t20\tCreated~by"};
    for (TwwDBGrid* g : {DBGridOrders, DBGridOrdersRO}) g->OnDblClick = [this](TwwDBGrid*) { DBGridOrdersDblClick(); };
    DBGridOrders->OnCalcCellColors = [this](TGridCell& c, TCellColors& colors) {
        if (c.Highlight) GridCellHighlight(colors);
        AutoFitGridWidth(c.Grid, c.Field);
    };
    DBGridOrdersRO->OnCalcCellColors = [this](TGridCell& c, TCellColors& colors) { Lock_User_CalcCellColors(c, colors); };

    // DM can be missing when the desk is constructed. The three data sets then keep their names
    // and statements but are given no socket.
    TThinClientSocket* socket = DM ? DM->ThinQuery.ThinClientSocket() : nullptr;
    ThinIssued.Name = QStringLiteral("ThinIssued");
    ThinIssued.SetSQLText(StatementText(QStringLiteral("Select_DAT_ISSUED")));
    // A value below 1 is what EditTabShown looks for to put its own limit of 100 rows on the first
    // listing.
    ThinIssued.RowsToReturn = -1;
    ThinMudProduct.Name = QStringLiteral("ThinMudProduct");
    ThinMudProduct.SetSQLText(StatementText(QStringLiteral("ThinMudProduct"), QStringLiteral("MUD_UNIQUENUM")));
    ThinAT_Final_Post.Name = QStringLiteral("ThinAT_Final_Post");
    ThinAT_Final_Post.SetSQLText(StatementText(QStringLiteral("Select_W_AT_FINAL_POST")));
    if (socket)
        for (TThinClientDataSet* ds : {&ThinIssued, &ThinMudProduct, &ThinAT_Final_Post})
            ds->SetThinClientSocket(socket);
    DSThinIssued.SetDataSet(&ThinIssued);

    FormCreate();
    if (QLayout* ol = Tab_Orders->layout()) ol->setAlignment(BtRefreshAdjustmentPrep, Qt::AlignRight);
}

TFAdjustmentDesk::~TFAdjustmentDesk() = default;

// The frame must build first, because this method changes controls the frame creates: the quantity
// entry, the lookup panel, the products tab and its two grids. The editor and the issued tab
// follow, and only then can the issued tab be hidden and the county buttons be cut off.
void TFAdjustmentDesk::BuildEditTabs()
{
    TFStockDeskFrame::BuildEditTabs();
    // An adjustment can take stock off as well as add it, so the entry has to accept a minus sign.
    // The sign is carried through to DEBITALLOCATED, where the ticket grid colours lines below
    // zero differently.
    Eqty->SetSigned(true);
    BTSwitch = new TColorSpeedButton(PLookup);
    BTSwitch->setObjectName(QStringLiteral("BTSwitch"));
    BTSwitch->SetCaption(QStringLiteral("Switch Inv"));
    BTSwitch->setMinimumWidth(80);
    BTSwitch->hide();
    // Placed directly before BTZero by taking over its index. If BTZero were not in this layout
    // the index would be -1, and Qt would add the button at the end instead.
    if (auto* lay = qobject_cast<QHBoxLayout*>(PLookup->layout())) lay->insertWidget(lay->indexOf(BTZero), BTSwitch);
    connect(BTSwitch, &TColorSpeedButton::clicked, this, [this] { BTSwitchClick(); });
    LProductsAdjustment = new QLabel(Tab_Products);
    LProductsAdjustment->setObjectName(QStringLiteral("LProductsAdjustment"));
    if (auto* lay = qobject_cast<QVBoxLayout*>(Tab_Products->layout())) lay->insertWidget(0, LProductsAdjustment);
    DBGridInventory->SetSelected({"PROD_NAME\t40\tSold As", "QTY_ONHAND\t7\tOn~Hand", "QTY_ALLOCATED\t7\tQty~ToRec",
                                  "UNITWEIGHT\t10\tWeight", "QTYPALLET\t3\tQty~Pal", "BULKPRODUCT\t1\tFluid",
                                  "WHOLE_NAME\t40\tWholesaler"});
    DBGridTicket->SetSelected({"DEBITALLOCATED\t10\tQty", "PROD_NAME\t40\tSold As", "PROD_CODE\t12\tCode",
                               "TANK_NAME\t8\tTank", "INVERT_O\t3\tO", "INVERT_W\t2\tW", "WEIGHT\t10\tWeight",
                               "QTYPALLET\t3\tQty~Pal"});
    DBGridTicket->OnCalcCellColors = [this](TGridCell& c, TCellColors& colors) { DBGridTicketCalcCellColors(c, colors); };
    BuildEditor();
    BuildIssued();
    // Hidden until it is wanted: BtAdjustClick goes to this tab, and EditTabShown then shows it
    // alone.
    Tab_Issued->SetTabVisible(false);
    // The county of an adjustment is kept as it stands: its buttons do nothing here.
    for (TColorSpeedButton* b : {BTCounty, BtCountyClear}) disconnect(b, nullptr, this, nullptr);
}

// ---------------------------------------------------------------------------------------
// Building

void TFAdjustmentDesk::BuildEditor()
{
    QWidget* host = Tab_Ticket;
    auto* grid = new QGridLayout(host);
    // Controls go on the tab itself unless a parent is named; the two group boxes pass themselves
    // so that their fields are laid out inside them.
    auto edit = [this, host](const char* name, const char* field, QWidget* parent = nullptr) {
        return TicketEdit(parent ? parent : host, name, field);
    };
    auto label = [host](const QString& text, const char* name = nullptr) {
        auto* l = new QLabel(text, host);
        if (name) l->setObjectName(QLatin1String(name));
        return l;
    };
    LAdjustment = label(QString(), "LAdjustment");
    LAdjustmentKey = label(QString(), "LAdjustmentKey");
    DBIssueDate = IssueDatePicker(host, "DBIssueDate");
    DBPurchaseOrder = edit("DBPurchaseOrder", "PURCHASEORDER");
    DBAfeNumber = edit("DBAfeNumber", "AFENUMBER");
    DBWellNo = edit("DBWellNo", "WELLNO");
    DBWorkOrder = edit("DBWorkOrder", "WORKORDERNUMBER");
    DBOrderBy = edit("DBOrderBy", "ORDERBY");
    DBBol = edit("DBBol", "BOL");
    DBRefTicket = edit("DBRefTicket", "REF_TICKET_ID");
    DBRefTicket->SetReadOnlyData(true);
    // These four captions are kept as members, unlike the plain ones below, because
    // ShowReferenceControls hides and shows them together with their fields.
    LAfeNumber = label("AFE #", "LAfeNumber");
    LWellNo = label("Well No", "LWellNo");
    LWorkOrder = label("Work Order No", "LWorkOrder");
    LRefTicket = label("Reference Ticket", "LRefTicket");
    int r = 0;
    const std::initializer_list<std::pair<QLabel*, QWidget*>> rows{
        {label("Adjustment"), LAdjustment},       {label("Date"), DBIssueDate},
        {label("Purchase Order No"), DBPurchaseOrder}, {LAfeNumber, DBAfeNumber},
        {LWellNo, DBWellNo},                      {LWorkOrder, DBWorkOrder},
        {label("Adjusted By"), DBOrderBy},        {label("BOL"), DBBol},
        {LRefTicket, DBRefTicket}};
    for (auto [l, w] : rows) {
        grid->addWidget(l, r, 0);
        // The row number moves on only after the second widget, so that caption and field share a
        // row.
        grid->addWidget(w, r++, 1);
    }
    grid->addWidget(LAdjustmentKey, r++, 1);
    AddPlantRows(grid, r);
    AddCommentsMemo(grid, r);
    grid->setRowStretch(r, 1);

    GroupMud = new QGroupBox("Mud Company", host);
    GroupMud->setObjectName("GroupMud");
    auto* mg = new QGridLayout(GroupMud);
    DBMudName = edit("DBMudName", "MUD_NAME", GroupMud);
    DBMudAddress = edit("DBMudAddress", "MUD_ADDRESS", GroupMud);
    DBMudCity = edit("DBMudCity", "MUD_CITY", GroupMud);
    DBMudPostal = edit("DBMudPostal", "MUD_POSTAL", GroupMud);
    int mr = 0;
    for (auto [caption, e] : std::initializer_list<std::pair<const char*, TDBEdit*>>{
             {"Name", DBMudName}, {"Address", DBMudAddress}, {"City /Prov", DBMudCity}, {"Postal", DBMudPostal}}) {
        e->SetReadOnlyData(true);
        mg->addWidget(new QLabel(QLatin1String(caption), GroupMud), mr, 0);
        mg->addWidget(e, mr++, 1);
    }
    // Starts at row 0, column 2 and spans 4 rows and 2 columns, so it covers rows 0 to 3. The Sold
    // To box below takes rows 4 to 7 in the same way, which makes row 8 the first one free for the
    // buttons. A change to one span has to be carried through to the others.
    grid->addWidget(GroupMud, 0, 2, 4, 2);

    GLSDSoldTo = new QGroupBox("Sold To", host);
    GLSDSoldTo->setObjectName("GLSDSoldTo");
    auto* sg = new QGridLayout(GLSDSoldTo);
    DBCustName = edit("DBCustName", "CUST_NAME", GLSDSoldTo);
    DBRig = edit("DBRig", "RIG", GLSDSoldTo);
    DBWellName = edit("DBWellName", "WELLNAME", GLSDSoldTo);
    DBWellCompleted = edit("DBWellCompleted", "WELLCOMPLETED", GLSDSoldTo);
    BtSoldToLsd = MakeDeskButton(GLSDSoldTo, "BtSoldToLsd", QString(), 150);
    // The group is short: without a floor the layout squeezes the LSD out of sight.
    BtSoldToLsd->setMinimumHeight(25);
    int sr = 0;
    sg->addWidget(BtSoldToLsd, sr++, 0, 1, 2);
    for (auto [caption, e] : std::initializer_list<std::pair<const char*, TDBEdit*>>{
             {"Customer", DBCustName}, {"Rig", DBRig}, {"Well Name", DBWellName}, {"Well Completed", DBWellCompleted}}) {
        e->SetReadOnlyData(true);
        sg->addWidget(new QLabel(QLatin1String(caption), GLSDSoldTo), sr, 0);
        sg->addWidget(e, sr++, 1);
    }
    grid->addWidget(GLSDSoldTo, 4, 2, 4, 2);
    // Stays hidden until ShowReferenceControls finds a referenced ticket with a sold-to site.
    GLSDSoldTo->hide();

    BtAdjust = new TColorSpeedButton(host);
    BtAdjust->setObjectName("BtAdjust");
    BtAdjust->SetCaption(QStringLiteral("Select ticket to adjust"));
    BtAdjust->setMinimumWidth(180);
    grid->addWidget(BtAdjust, 8, 2);
    grid->addWidget(PCounty, 8, 3);
    PCounty->setParent(host);
    // The constructor hid this panel, and Qt also hides a widget that is given a new parent, so
    // the call to show has to come after setParent.
    PCounty->show();
    connect(BtAdjust, &TColorSpeedButton::clicked, this, [this] { BtAdjustClick(); });
}

// Builds the tab on which an issued ticket is picked as the reference. The lookup text and the two
// dates feed ELookUpIssuedChange, which fills ThinIssued; a double click in the grid copies the
// chosen row into the ticket being edited.
void TFAdjustmentDesk::BuildIssued()
{
    Tab_Issued = PageControl->AddPage(QStringLiteral("Tickets Created"));
    Tab_Issued->setObjectName(QStringLiteral("Tab_Issued"));
    auto* lay = new QVBoxLayout(Tab_Issued);
    auto* top = new QHBoxLayout;
    ELookUpIssued = new TLookupEdit(Tab_Issued);
    ELookUpIssued->setObjectName(QStringLiteral("ELookUpIssued"));
    IssuedStartDate = new QDateEdit(Tab_Issued);
    IssuedStartDate->setObjectName(QStringLiteral("IssuedStartDate"));
    IssuedEndDate = new QDateEdit(Tab_Issued);
    IssuedEndDate->setObjectName(QStringLiteral("IssuedEndDate"));
    for (QDateEdit* d : {IssuedStartDate, IssuedEndDate}) {
        // A QDateEdit cannot be empty, so its minimum date stands for "no date" and is displayed
        // as a blank. The minimum has to be set before setDate uses it, and ELookUpIssuedChange
        // and IssuedEndDateCloseUp compare with it to tell whether a date was entered.
        d->setMinimumDate(QDate(1899, 12, 30));
        d->setSpecialValueText(QStringLiteral(" "));
        d->setDate(d->minimumDate());
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    }
    top->addWidget(new QLabel(QStringLiteral("LookUp"), Tab_Issued));
    top->addWidget(ELookUpIssued, 2);
    top->addWidget(new QLabel(QStringLiteral("From"), Tab_Issued));
    top->addWidget(IssuedStartDate);
    top->addWidget(new QLabel(QStringLiteral("To"), Tab_Issued));
    top->addWidget(IssuedEndDate);
    lay->addLayout(top);
    DBGridIssued = MakeGrid(Tab_Issued, "DBGridIssued",
                            {"TICKET_ID\t14\tIssued~Tickets", "PRINTED\t1\tP", "REF_TICKET_ID\t14\tReference~Ticket",
                             "ISSUEDATE\t8\tIssued~Date", "SUP_NAME\t24\tFor~Mud Company", "TDATE\t8\tDate",
                             "TTIME\t8\tTime", "USER_NAME\t12\tPrepared~By"});
    DBGridIssued->SetDataSource(&DSThinIssued);
    DBGridIssued->SetReadOnly(true);
    DBGridIssued->OnDblClick = [this](TwwDBGrid*) { DBGridIssuedDblClick(); };
    lay->addWidget(DBGridIssued, 1);
    ELookUpIssued->OnChange = [this](TLookupEdit*) { ELookUpIssuedChange(); };
    connect(IssuedEndDate, &QDateEdit::editingFinished, this, [this] { IssuedEndDateCloseUp(); });
}

// ---------------------------------------------------------------------------------------
// Tabs

void TFAdjustmentDesk::PageControlChange()
{
    TFStockDeskFrame::PageControlChange();
    // Written after the frame has handled the change, so that the mud company's name is the text
    // left standing on the orders tab.
    if (PageControl->ActivePage() == Tab_Orders) LComment2->setText(QVN_Login().CurrentMudName);
}

// The issued and ticket tabs are handled completely here and return before the frame's version is
// reached. Any other tab goes to the frame first, and the products tab then gets its heading on
// top of that.
void TFAdjustmentDesk::EditTabShown(TTabSheet* tab)
{
    TQVN_Session& s = QVN_Login();
    if (tab == Tab_Issued) {
        SetToolbar(false, false, false, false, false);
        ShowOnlyTabs({Tab_Issued});
        // The guard caps the listing at 100 rows while the lookup text is being set and puts the
        // old limit back when the block ends. A limit of 1 or more that is already in force is
        // left alone.
        if (ThinIssued.RowsToReturn < 1) {
            TRowsToReturn first(ThinIssued, 100);
            ELookUpIssued->SetLookupText(QStringLiteral("#"));
        } else {
            ELookUpIssued->SetLookupText(QStringLiteral("#"));
        }
        return;
    }
    if (tab == Tab_Ticket) {
        SetToolbar(true, true, false, false, true);
        ShowOnlyTabs({Tab_Ticket, Tab_Products});
        ShowPlantRows();
        ShowReferenceControls();
        LAdjustment->setText(FieldText(DM->ThinTickets, "TICKET_ID"));
        LAdjustmentKey->setText(FieldText(DM->ThinTickets, "TICKET_UNIQUENUM"));
        const QString county = FieldText(DM->ThinTickets, "COUNTY_NAME").trimmed();
        BTCounty->SetCaption(county.isEmpty() ? QStringLiteral("County") : "County: " + county);
        // Called here because the ticket tab returns without passing through the frame.
        GetTotalWeight();
        return;
    }
    TFStockDeskFrame::EditTabShown(tab);
    if (tab == Tab_Products) {
        LProductsAdjustment->setText("Adjustment  " + FieldText(DM->ThinTickets, "TICKET_ID") + "    " +
                                     FieldText(DM->ThinTickets, "TICKET_UNIQUENUM"));
        // With no lines there is nothing to add up, so a zero is shown in place of the total of a
        // ticket opened earlier.
        if (!DM->ThinTicketItems.Active() || DM->ThinTicketItems.IsEmpty()) ShowTotalWeight(FixedPoint4());
    }
}

// Makes the editor follow the ticket's reference. It reads the current row of ThinTickets, so it
// has to run after that row was opened or read again; showing the ticket tab does this through
// EditTabShown.
void TFAdjustmentDesk::ShowReferenceControls()
{
    EnsureEditTabs();
    TThinClientDataSet& t = DM->ThinTickets;
    const bool referenced = HasRow(&t) && FieldInt(t, "REF_TICKET_UNIQUENUM") > 0;
    // BtAdjustClick decides by this tag, not by the caption: 0 goes to the list of issued tickets,
    // 1 clears the reference.
    BtAdjustTag = referenced ? 1 : 0;
    BtAdjust->SetCaption(referenced ? "Clear " + FieldText(t, "REF_TICKET_ID") + " Reference"
                                    : QStringLiteral("Select ticket to adjust"));
    for (QWidget* w : std::initializer_list<QWidget*>{DBAfeNumber, LAfeNumber, DBWellNo, LWellNo, DBWorkOrder, LWorkOrder,
                                                      DBRefTicket, LRefTicket})
        w->setVisible(referenced);
    if (!referenced) {
        GLSDSoldTo->hide();
    } else if (FieldInt(t, "SOLDTOSITE_UNIQUENUM") > 0) {
        BtSoldToLsd->SetCaption(FieldText(t, "SOLDTOLSD"));
        GLSDSoldTo->show();
    }
}

// Gives the stock owner's key as text, the same form BTSwitchClick puts into InventoryOwnerText.
// The open mud company row comes first; the session's value is used only when DM or that row is
// missing.
QString TFAdjustmentDesk::OwnerTextFor(bool editor) const
{
    if (!editor) return TFStockDeskFrame::OwnerTextFor(editor);
    // A fresh visit lists the mud company's buy-sell owner's stock.
    if (DM && HasRow(&DM->ThinMudCompanies))
        return QString::number(FieldInt(DM->ThinMudCompanies, "MUDBUYSELL_UNIQUENUM"));
    return QString::number(QVN_Login().MudBuySellUniqueNum);
}

// Goes back one level at a time: from the issued tickets to the ticket, and from the ticket or its
// products to the list. DBGridIssuedDblClick relies on the first step to return to the editor
// after a pick.
void TFAdjustmentDesk::BtCloseClick()
{
    TTabSheet* tab = PageControl->ActivePage();
    if (tab == Tab_Issued) {
        GoToTab(Tab_Ticket);
        return;
    }
    if (tab == Tab_Ticket || tab == Tab_Products) {
        GoToTab(Tab_Orders);
        return;
    }
    TFStockDeskFrame::BtCloseClick();
}

void TFAdjustmentDesk::BtCancelClick()
{
    TFStockDeskFrame::BtCancelClick();
    // The captions, the reference controls and the weight are set by code and not bound to fields,
    // so the tab is shown again to bring them in line with the row after the cancel.
    if (PageControl->ActivePage() == Tab_Ticket) PageControlChange();
}

void TFAdjustmentDesk::BtInsertClick()
{
    // On the products tab an insert means taking the selected stock row onto the ticket, exactly
    // as a double click in the stock grid does.
    if (PageControl->ActivePage() == Tab_Products) {
        DBGridInventoryDblClick();
        return;
    }
    TFStockDeskFrame::BtInsertClick();
}

// Runs before a new row is added to the list. The unique numbers are required first; a user with
// the adjustment right then passes without a question, while others must answer Yes, and any other
// answer aborts the insert.
void TFAdjustmentDesk::ThinOrdersBeforeInsert()
{
    RequireTicketUniqueNums(&ThinOrders);
    if (HasRight(urCanMakeAdjustmentTickets)) return;
    if (ShowMessageBox(QStringLiteral("To adjust Delivery or Credit tickets\rthe use of specially marked DT/CT's is "
                                      "preferred.\r\rContinue ?"),
                       mtInformation, mbYes | mbNo) != mrYes)
        Abort();
}

void TFAdjustmentDesk::BtRefreshAdjustmentPrepClick()
{
    // Closed first so that OpenList reads the rows afresh. OrdersDataChange is then called by
    // hand, with no particular field, so that whatever depends on the current row follows the new
    // list.
    ThinOrders.Close();
    OpenList(FVariant.Prepared);
    OrdersDataChange(&DSThinOrders, nullptr);
}

// ---------------------------------------------------------------------------------------
// Opening a row

void TFAdjustmentDesk::DBGridOrdersDblClick()
{
    EnsureEditTabs();
    TQVN_Session& s = QVN_Login();
    if (!HasRow(&ThinOrders)) return;
    const int key = FieldInt(ThinOrders, "TICKET_UNIQUENUM");
    // Noted before BeginOpeningRow, which is handed the refresh and may therefore rebuild the list
    // this key came from.
    ReselectTicketUniqueNum = key;
    TGridsOff off({DBGridOrders, DBGridOrdersRO});
    QString orderId;
    if (!BeginOpeningRow(key, FVariant.Prepared, [this] { BtRefreshAdjustmentPrepClick(); }, orderId)) return;
    // Holds for a ticket that was stored before. For a new one the fill step below replaces it
    // with the session's buy-sell owner.
    StockOwnerKey = FieldInt(ThinOrders, "MUDSTOCK_UNIQUENUM");
    BTSwitch->hide();
    // A row without an identification (or not saved yet) is no adjustment: nothing opens.
    if (orderId.trimmed().isEmpty() || key == 0) return;
    TWaitScope wait;
    // No mud company on the row means the ticket has not been set up yet.
    if (FieldInt(ThinOrders, "MUD_UNIQUENUM") == 0) {
        if (!PickTicketMudCompany(wait)) return;
        auto openRows = [this, key] {
            // Lives until the lambda returns, so the lines are read with their order cleared and
            // the order is back before StoreNewTicket goes on.
            TLinesUnsorted unsorted;
            ThinOpen(&DM->ThinTickets, {key});
            OpenTicketLines();
        };
        auto fill = [this, &s](TThinClientDataSet&) {
            StockOwnerKey = s.MudBuySellUniqueNum;
            // The switch is offered only if the mud company's own record could be read and names a
            // different buy-sell owner than the session's. Otherwise the button stays hidden, as
            // set above.
            if (ThinOpen(&ThinMudProduct, {s.CurrentMudUniqueNum}) &&
                FieldInt(ThinMudProduct, "MUDBUYSELL_UNIQUENUM") != StockOwnerKey) {
                BTSwitch->SetColor(clSilver);
                BTSwitch->SetColorEnd(clSilver);
                BTSwitch->show();
            }
        };
        if (!StoreNewTicket(key, orderId, openRows, fill)) return;
    }
    // LoadTicket opens a wait scope of its own, so this one is ended first.
    wait.End();
    LoadTicket();
}

// Returns false, with nothing else changed here, when the held ticket cannot be opened. The ticket
// and its lines must both be open before the tab changes, because showing the ticket tab reads
// captions from the row and works out the weight.
bool TFAdjustmentDesk::LoadTicket()
{
    TQVN_Session& s = QVN_Login();
    TWaitScope wait;
    if (!OpenHeldTicket(wait)) return false;
    SetMudName();
    SetLookupTextQuiet(QString());
    {
        // The guards end in reverse order: the sort order is restored first, then the grid comes
        // back on. Both are done before the ticket tab is shown.
        TGridsOff off({DBGridTicket});
        TLinesUnsorted unsorted;
        OpenTicketLines();
    }
    wait.End();
    GoToTab(Tab_Ticket);
    return true;
}

// ---------------------------------------------------------------------------------------
// Header and reference

void TFAdjustmentDesk::BtAdjustClick()
{
    EnsureEditTabs();
    if (BtAdjustTag == 0) {
        GoToTab(Tab_Issued);
        return;
    }
    TThinClientDataSet& t = DM->ThinTickets;
    if (!HasRow(&t)) return;
    t.Edit();
    for (const char* f : {"REF_TICKET_UNIQUENUM", "CUST_UNIQUENUM", "SOLDTOSITE_UNIQUENUM", "SHIPTOSITE_UNIQUENUM",
                          "ORIGSITE_UNIQUENUM"})
        SetField(t, f, QVariant());
    for (const char* f : {"PURCHASEORDER", "WORKORDERNUMBER", "AFENUMBER", "WELLNO"}) SetField(t, f, QString());
    SetField(t, "SALES_TYPE", QStringLiteral("W"));
    t.Post();
    t.ApplyCachedUpdates(2);
    // Read again by its key because columns such as REF_TICKET_ID and CUST_NAME are not written
    // above, yet the editor shows them. Only then does the ticket tab display the cleared state.
    ThinOpen(&t, {QVN_Login().CurrentTicketUniqueNum});
    GoToTab(Tab_Ticket);
}

// Fills the list of issued tickets from the lookup text and the two dates. With a usable date
// range it asks for that range; without one it asks for at most 100 rows.
void TFAdjustmentDesk::ELookUpIssuedChange()
{
    EnsureEditTabs();
    // A hidden lookup is ignored while the desk itself is on screen. If the whole desk is not
    // visible, the lookup counts as hidden too, and the search is let through.
    if (!ELookUpIssued->isEnabled() || (!ELookUpIssued->isVisible() && isVisible())) return;
    if (MsgNeedToPost()) return;
    TQVN_Session& s = QVN_Login();
    TWaitScope wait;
    // Starts from the last pattern and is stored back even when no search follows, so the next
    // change continues from what PrepareLookupText left.
    QString text = IssuedPattern;
    const bool search = PrepareLookupText(ELookUpIssued, text);
    IssuedPattern = text;
    if (!search) return;
    ELookUpIssued->SetBusy(true);
    struct TIdle {
        TLookupEdit* E;
        // The destructor clears the busy mark on every way out, including an exception thrown
        // while the list is opened.
        ~TIdle() { E->SetBusy(false); }
    } idle{ELookUpIssued};
    // A specific text searches without dates, so both are put back to blank. Only the two
    // match-all texts keep the range the user entered.
    if (text != QLatin1String("%") && text != QLatin1String("*")) {
        IssuedStartDate->setDate(IssuedStartDate->minimumDate());
        IssuedEndDate->setDate(IssuedEndDate->minimumDate());
    }
    // The text 12 becomes %12% and matches anywhere; * becomes %% and % becomes %%%, which both
    // match everything.
    const QString pattern = "%" + (text == QLatin1String("*") ? QString() : text) + "%";
    const QDate start = IssuedStartDate->date() == IssuedStartDate->minimumDate() ? QDate() : IssuedStartDate->date();
    const QDate end = IssuedEndDate->date() == IssuedEndDate->minimumDate() ? QDate() : IssuedEndDate->date();
    // Both dates are needed and must be in order. A start of 05/10 with an end of 05/01 is treated
    // as no range at all and goes to the branch below.
    if (start.isValid() && end.isValid() && start <= end) {
        ThinOpen(&ThinIssued, {s.CurrentHouseUniqueNum, FVariant.Final, "%%", s.CurrentMudName, "T", pattern,
                               start.toString("MM/dd/yy"), end.toString("MM/dd/yy")});
    } else {
        {
            TRowsToReturn some(ThinIssued, 100);
            ThinOpen(&ThinIssued, {s.CurrentHouseUniqueNum, FVariant.Final, "%%", s.CurrentMudName, "T", pattern,
                                   "01/01/00", "01/01/00"});
        }
        // Has to stay outside the inner block: the guard's destructor would otherwise write the
        // previous limit over it.
        ThinIssued.RowsToReturn = -1;
    }
}

// Lists again only for a complete range. With From set and To still blank, To equals the minimum
// date, the start is later than it, and nothing is read until the second date is entered.
void TFAdjustmentDesk::IssuedEndDateCloseUp()
{
    EnsureEditTabs();
    const QDate start = IssuedStartDate->date();
    if (start != IssuedStartDate->minimumDate() && start <= IssuedEndDate->date())
        ELookUpIssued->SetLookupText(QStringLiteral("#"));
}

// Copies the chosen issued ticket's key, customer and order numbers into the open ticket, saves it
// at once and returns to the editor. Nothing happens unless both data sets have a current row.
void TFAdjustmentDesk::DBGridIssuedDblClick()
{
    EnsureEditTabs();
    try {
        if (!HasRow(&ThinIssued) || !HasRow(&DM->ThinTickets)) return;
        TThinClientDataSet& t = DM->ThinTickets;
        t.Edit();
        SetField(t, "REF_TICKET_UNIQUENUM", FieldInt(ThinIssued, "TICKET_UNIQUENUM"));
        SetField(t, "CUST_UNIQUENUM", ThinIssued.FieldByName("CUST_UNIQUENUM")->Value());
        for (const char* f : {"PURCHASEORDER", "WORKORDERNUMBER", "AFENUMBER"}) SetField(t, f, FieldText(ThinIssued, f));
        // The question comes up only if the issued ticket has a sold-to site. Without a Yes, the
        // three sites and the well number of the adjustment stay as they were.
        if (FieldInt(ThinIssued, "SOLDTOSITE_UNIQUENUM") > 0 &&
            ShowMessageBox(QStringLiteral("Also adjust the product counts\rat the referenced ticket dedicated Wellsite ?"),
                           mtConfirmation, mbYes | mbNo) == mrYes) {
            for (const char* f : {"SOLDTOSITE_UNIQUENUM", "SHIPTOSITE_UNIQUENUM", "ORIGSITE_UNIQUENUM"})
                SetField(t, f, ThinIssued.FieldByName(QLatin1String(f))->Value());
            SetField(t, "WELLNO", FieldText(ThinIssued, "WELLNO"));
        }
        t.Post();
        // Cleared right before the apply, so that a mark left by an earlier statement is not taken
        // for a failure of this one. After an error the pending changes are dropped, and the read
        // below shows what is actually stored.
        SQLErrorRaised = false;
        t.ApplyCachedUpdates(2);
        if (SQLErrorRaised) t.CancelPendingChanges();
        ThinOpen(&t, {QVN_Login().CurrentTicketUniqueNum});
        BtCloseClick();
    } catch (const std::exception&) {
    }
}

// ---------------------------------------------------------------------------------------
// Lines

void TFAdjustmentDesk::WriteLineQuantity(TDataSet& items, double qty)
{
    SetField(items, "DEBITALLOCATED", qty);
    SetField(items, "DEBITALLOCATEDFLAG", 1);
}

// DEBITQUANTITY is derived, never entered: it takes the value of DEBITALLOCATED, sign included, so
// -5 allocated gives a quantity of -5. Call it after the allocated amount has been written, or the
// old amount is copied.
void TFAdjustmentDesk::RecomputeLineColumns(TDataSet& items)
{
    SetField(items, "DEBITQUANTITY", items.FieldByName("DEBITALLOCATED")->AsFloat());
    SetField(items, "DEBITALLOCATEDFLAG", 1);
    SetField(items, "DEBITQUANTITYFLAG", 0);
}

// Returns true when the newest line repeated an earlier one and was removed, false when the lines
// may stand. A ticket with a single line gives false, since a line is not compared with itself.
bool TFAdjustmentDesk::WeightPassRefused()
{
    // The newest line (the last one) may repeat an earlier one: same owner, bought-as
    // name, unit weight to the hundredth and tank.  It goes, the earlier one stays.
    TThinClientDataSet& items = DM->ThinTicketItems;
    // Weights are compared as whole hundredths, which keeps tiny floating point differences from
    // hiding a repeat: 25.004 and 25.00 both give 2500, while 25.006 gives 2501 and counts as a
    // different product.
    auto same = [&items] {
        return std::tuple{FieldInt(items, "MUD_UNIQUENUM"), FieldText(items, "PROD_NAME_PURCHASED"),
                          qRound64(items.FieldByName("UNITWEIGHT")->AsFloat() * 100), FieldInt(items, "TANK_UNIQUENUM")};
    };
    QString name, tank;
    double unit = 0;
    // Zero means that no earlier line was found; the test after the scan depends on it.
    int earlier = 0, earlierEntry = 0;
    {
        // The scan moves the grid's row once, at its end, not row by row.
        TControlsDisabled quiet(&items);
        items.Last();
        // A copy of the values, not a view of the row, so it still describes the newest line while
        // the scan moves through the others.
        const auto last = same();
        const int lastNo = items.RecNo();
        name = FieldText(items, "PROD_NAME_PURCHASED");
        unit = items.FieldByName("UNITWEIGHT")->AsFloat();
        tank = FieldText(items, "TANK_NAME").trimmed();
        for (items.First(); !items.Eof(); items.Next())
            if (items.RecNo() != lastNo && same() == last) {
                earlier = items.RecNo();
                earlierEntry = FieldInt(items, "TICKET_ENTRYNO");
                break;
            }
        if (!earlier) return false;
    }
    // The scan stopped on the earlier line. Without this move the delete below would remove that
    // one and keep the repeat.
    items.Last();
    ShowMessageBox(tank.isEmpty() ? QString::asprintf("Product: %s Weight: %f already present,\rModify the selected QTY.",
                                                      name.toUtf8().constData(), unit)
                                  : QString::asprintf("Product: %s Weight: %f Tank: %s already present,\rModify the "
                                                      "selected QTY.",
                                                      name.toUtf8().constData(), unit, tank.toUtf8().constData()),
                   mtError, mbOK);
    items.Delete();
    ApplyLines();
    SafeSetFocus(DBGridTicket);
    // The apply reads the lines again: the entry number finds the earlier line then.
    if (items.Active() &&
        !(earlierEntry > 0 && items.Locate(QStringLiteral("TICKET_ENTRYNO"), earlierEntry, {})))
        items.SetRecNo(earlier);
    // Left for AfterWeightPass, which goes to the line once more when the pass is over.
    FStayOnEntry = earlierEntry;
    return true;
}

// Reads the remembered entry number and clears it in one step, so a refusal moves the grid once
// and later passes leave the user's row alone. Zero means there is nothing to go back to.
void TFAdjustmentDesk::AfterWeightPass()
{
    const int entry = std::exchange(FStayOnEntry, 0);
    TThinClientDataSet& items = DM->ThinTicketItems;
    if (entry > 0 && items.Active()) items.Locate(QStringLiteral("TICKET_ENTRYNO"), entry, {});
}

// The total is a difference and can be negative. It is shown with two decimals, so 12.3456 reads
// 12.35; without the label nothing is done.
void TFAdjustmentDesk::ShowTotalWeight(const FixedPoint4& total)
{
    if (!TPTotalWeight) return;
    TPTotalWeight->setText("Weight Difference  " + QString::number(total.Value(), 'f', 2));
}

// Switches the stock list between the current mud company's own stock and that of its buy-sell
// owner. If the company's record cannot be read, the key stays on the current company.
void TFAdjustmentDesk::BTSwitchClick()
{
    EnsureEditTabs();
    TQVN_Session& s = QVN_Login();
    if (StockOwnerKey == s.CurrentMudUniqueNum) {
        if (ThinOpen(&ThinMudProduct, {s.CurrentMudUniqueNum})) StockOwnerKey = FieldInt(ThinMudProduct, "MUDBUYSELL_UNIQUENUM");
        BTSwitch->SetColorEnd(clLime);
    } else {
        StockOwnerKey = s.CurrentMudUniqueNum;
        BTSwitch->SetColorEnd(clSilver);
    }
    // Must be set before the lookup text, because the change of text is what lists the stock again
    // and the list should be the new owner's.
    InventoryOwnerText = QString::number(StockOwnerKey);
    ELookUpInventory->SetLookupText(QStringLiteral("#"));
}

void TFAdjustmentDesk::DBItemNoteClick()
{
    if (!HasRow(&DM->ThinTicketItems)) return;
    EditMemo(&DSRxTicketItems, QStringLiteral("NOTE"), QStringLiteral("Product Note"));
    // Saves the line right after the note editor is done, so the note does not wait for the next
    // change of the lines.
    ApplyLines();
}

// Colours one cell of the ticket's lines. A highlighted cell gets the highlight colours and
// nothing else; for the others the rules run from top to bottom, and a later one overrides an
// earlier one where both set the same property.
void TFAdjustmentDesk::DBGridTicketCalcCellColors(TGridCell& cell, TCellColors& colors)
{
    TQVN_Session& s = QVN_Login();
    if (cell.Highlight) {
        GridCellHighlight(colors);
        AutoFitGridWidth(cell.Grid, cell.Field);
        return;
    }
    const QString field = cell.Field ? cell.Field->FieldName.toUpper() : QString();
    if (cell.Field && cell.Field->DataType() != ftString && cell.Field->DataType() != ftWideString) colors.Font.setBold(true);
    // Applies to fluid lines in a tank farm warehouse only, and there to the tank and invert
    // columns.
    if (s.WarehouseOptionFlags.TankFarm && cell.AsString("BULKPRODUCT") == QLatin1String("T") &&
        (field.startsWith(QLatin1String("TANK_")) || field.startsWith(QLatin1String("INVER")))) {
        colors.Brush = ToQColor(clScrollBar);
        const bool noOil = cell.AsString("INVERT_O").toDouble() == 0;
        // A zero is hidden by drawing it in the background colour. With INVERT_O at 0 both invert
        // columns go blank, whatever INVERT_W holds; with INVERT_O at 70 and INVERT_W at 0 only
        // the second does. Empty text converts to 0 and is hidden as well.
        if ((field.startsWith(QLatin1String("INVER")) && noOil) ||
            (field == QLatin1String("INVERT_W") && cell.AsString("INVERT_W").toDouble() == 0))
            colors.FontColor = ToQColor(clScrollBar);
    }
    if (field == QLatin1String("PROD_NAME") || field == QLatin1String("PROD_NAME_PURCHASED")) {
        // Marks the product name when the line carries a note or lots, which have no column of
        // their own in this grid.
        if (!cell.AsString("NOTE").trimmed().isEmpty() || !cell.AsString("LOTS").trimmed().isEmpty())
            colors.Brush = ToQColor(0xFFFFD2);
    }
    // Zero and an empty quantity count as not negative and take the first colour; only a line that
    // lowers the stock gets the second.
    if (field == QLatin1String("DEBITALLOCATED"))
        colors.Brush = cell.AsString("DEBITALLOCATED").toDouble() >= 0 ? ToQColor(clAqua) : ToQColor(0x0000DD);
    if (field == QLatin1String("WEIGHT")) {
        colors.Brush = ToQColor(clInfoBk);
        if (cell.AsString("DANGEROUSGOODS") == QLatin1String("T")) colors.FontColor = ToQColor(0x0000DD);
    }
    AutoFitGridWidth(cell.Grid, cell.Field);
}
