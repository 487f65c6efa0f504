// The production desk beyond the stock frame: no pick list or check tab, the customer sold
// to, recipes scaled into lines, and signed lines (product in, ingredients out).
#include "desks/stock/ProductionDesk.h"
#include "desks/stock/StockRows.h"

#include "desks/common/DeskLines.h"
#include "desks/common/DeskWait.h"
#include "desks/common/DeskWidgets.h"
#include "desks/common/WholesalerPopup.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/TicketTools.h"
#include "app/Utils.h"
#include "desks/stock/RecipeEditor.h"
#include "desks/stock/RecipeScaling.h"
#include "masterdata/Comments.h"
#include "masterdata/Customers.h"
#include "masterdata/MudCompanies.h"
#include "platform/data/Field.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/Colors.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/PopupMenu.h"
#include "statements/StatementRegistry.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <memory>

using namespace StockRows;

namespace {

// Runs the production desk on top of the shared stock frame, from the order list through the
// header editor to the product lines. Opening an order loads the ticket into the data module's
// shared datasets, which the editor, the line grid and the recipe code all work on. A typed
// quantity either adds one line or, in recipe mode, scales a whole recipe into lines that share a
// mark, by which they are later deleted together. PalletUnits and UnitsPerPallet carry the last
// produced quantity over to the pallet line that follows it. The edit tabs are built on demand, so
// code that touches their controls must run after them.
const TStockDeskVariant& ProductionVariant()
{
    // Built at the first call and then shared by all desks of this kind, so the statement registry
    // is asked for the header SQL when a desk is made, not while the program's statics are still
    // being set up.
    static const TStockDeskVariant v = [] {
        TStockDeskVariant r;
        r.ClassName = "TFProductionRepDesk";
        r.FormName = "FProductionRepDesk";
        r.Caption = "Product Report Desk";
        r.Prepared = "PP";
        r.Final = "PR";
        r.ListProcedure = "DPR_ORDERS";
        r.MudKeyList = true;
        // The captions go by position. The two empty ones hold the places of tabs this desk does
        // without, so they must stay in the list.
        r.TabCaptions = {"Orders", "Edit P/R", "Edit Products", "", "", "Reprint P/R's", "Mud Products"};
        r.Duplicates = {{"Dup Ticket as a New Ticket", "as a New Production Ticket?", "F"}};
        r.PurchaseOrder = r.County = r.PostedDate = r.DeliveryDate = true;
        r.ReprintCaption = "Re-Print P/R";
        r.CounterpartField = "CUST_NAME";
        r.IssueDateCaption = "Update Production Date";
        r.HeaderSQL = StatementText(QStringLiteral("Select_PR_TICKET_HEADER"));
        r.CommentType = "PR";
        r.NewTicketMudAddress = true;
        return r;
    }();
    return v;
}

}  // namespace

TFBase* CreateProductionDesk(QWidget* owner) { return new TFProductionRepDesk(owner); }

TFProductionRepDesk::TFProductionRepDesk(QWidget* owner) : TFStockDeskFrame(ProductionVariant(), owner, true)
{
    BtName->SetCaption(QStringLiteral(" Production Report"));
    PCounty->hide();  // until the editor takes it
    Tab_ProdRecipes = PageControl->AddPage(QStringLiteral("Product Recipes"));
    Tab_ProdRecipes->setObjectName(QStringLiteral("Tab_ProdRecipes"));
    // Warehouses that number batches see the batch number where others see the purchase order. The
    // lists fix this choice here, while the editor asks again through ShowBatchNumbers whenever
    // its tab is shown.
    const bool batch = QVN_Login().WarehouseOptionFlags.UsePrBatchNo;
    const QString poColumn = batch ? QStringLiteral("BATCH_NO\t10\tBatch\tF") : QStringLiteral("PURCHASEORDER\t10\tPO:\tF");
    DBGridOrders->SetSelected({"TICKET_ID\t12\tOrder~Identification", "ISSUEDATE\t10\tDelivery~Date"});
    DBGridOrdersRO->SetSelected({"CUST_NAME\t30\tFor~Mud Company / Customer", poColumn, "TDATE\t8\tDate\tF\tEntered",
                                 "TTIME\t8\tTime\tF\tEntered", "USER_NAME\t12\tPrepared~By", "LOCK_USER_NAME\t12\tIn Use~by"});
    // Each list column at least as wide as its title: narrower, the title was cut.
    ReprintColumns = {"TICKET_ID\t14\tP/R Tickets", "PRINTED\t1\tP", "REF_TICKET_ID\t14\tReference~Ticket",
                      "ISSUEDATE\t11\tProduction~Date", "CUST_NAME\t27\tFor~Mud Company / Customer", poColumn,
                      "TDATE\t8\tDate\tF\tEntered", "TTIME\t8\tTime\tF\tEntered", "DATETIMECOMPLETED\t8\tDate~Posted",
                      "LASTUSER_NAME\t14\tCreated~by"};
    // Without a data module the datasets still get their names and statements, just no connection,
    // so the desk can be constructed.
    TThinClientSocket* socket = DM ? DM->ThinQuery.ThinClientSocket() : nullptr;
    auto setup = [socket](TThinClientDataSet& ds, const char* name, const QString& sql) {
        ds.Name = QLatin1String(name);
        ds.SetSQLText(sql);
        if (socket) ds.SetThinClientSocket(socket);
    };
    setup(ThinPR_Final_Post, "ThinPR_Final_Post", StatementText(QStringLiteral("Select_W_PR_FINAL_POST")));
    setup(ThinGetRecipeName, "ThinGetRecipeName", StatementText(QStringLiteral("ThinGetRecipeName"), QStringLiteral("RECIPE_UNIQUENUM")));
    // The report reads its lines in recipe groups, in the order the server gives.
    ThinTicketItemsDanger.SetOrderBy(QString());
    ThinTicketItemsNoDanger.SetOrderBy(QString());
    DSThinRecipes.SetDataSet(DM ? &DM->ThinRecipes : nullptr);
    BuildBlendSheetData();
    // Comes after the columns, statements and sockets above are in place. The two page numbers are
    // set after it, so they start at -1 whatever it did to them.
    FormCreate();
    PageToRestore = SavedPageIndex = -1;
}

void TFProductionRepDesk::BuildEditTabs()
{
    // The frame goes first: it makes the grids, the quantity box and the lookup that the rest of
    // this method changes.
    TFStockDeskFrame::BuildEditTabs();
    // This desk has no check tab: its hidden check grids need not follow every reopening of
    // the lines.
    DBGridDTCheck->SetDataSource(nullptr);
    DBGridDTCheckRO->SetDataSource(nullptr);
    DBGridTicket->SetSelected({"DEBITALLOCATED\t10\tQty", "PROD_NAME\t32\tProducts", "PROD_CODE\t12\tCode",
                               "TANK_NAME\t8\tTank", "INVERT_O\t3\tO", "INVERT_W\t2\tW", "WEIGHT\t10\tWeight",
                               "QTYPALLET\t3\tQty~Pal", "MUD_NAME\t30\tWholesaler"});
    DBGridInventory->SetSelected({"PROD_NAME\t40\tProduced Products", "QTY_ONHAND\t7\tOn~Hand",
                                  "QTY_ALLOCATED\t7\tQty~To Use", "UNITWEIGHT\t10\tWeight", "QTYPALLET\t3\tQty~Pal",
                                  "BULKPRODUCT\t5\tFluid", "WHOLE_NAME\t40\tWholesaler"});
    // A consumed product is typed negative on this desk.
    Eqty->SetSigned(true);
    OnQuantityEntered(Eqty, [this] { ProductionEqtyKeyPress(); });
    // While FLookupAttached is off, a text put into the box starts no search; the double click on
    // a recipe relies on that. Otherwise the change goes to the recipe list or to the stock list,
    // depending on the mode.
    ELookUpInventory->OnChange = [this](TLookupEdit*) {
        if (!FLookupAttached) return;
        BtOthers->SetCaption(InventoryOwnerText != QString::number(QVN_Login().MudBuySellUniqueNum)
                                 ? QStringLiteral("Home")
                                 : QStringLiteral("Others"));
        if (RecipeMode) RecipeLookup();
        else ELookUpInventoryChange();
    };
    DBGridTicket->OnCalcCellColors = [](TGridCell& cell, TCellColors& colors) {
        StockLineCellColors(cell, colors, {QStringLiteral("DEBITALLOCATED")}, QStringLiteral("DEBITALLOCATED"), false);
    };

    // The footer names the recipe the current line was scaled from, and its typed quantity.
    DBGridTicket->SetShowFooter(true);
    // Each move in the line grid refreshes the footer, so it describes the current line and not
    // the ticket as a whole.
    DBGridTicket->OnRowChanged = [this](TwwDBGrid*) { ShowRecipeFooter(); };
    BuildEditor();
    BuildRecipes();
}

void TFProductionRepDesk::EditTabsStyled()
{
    ShowPlantRows();
}

TFProductionRepDesk::~TFProductionRepDesk()
{
    if (DM) {
        // The recipe lists are the editor's too: closed with the desk, errors swallowed.
        try {
            // An exception that leaves a destructor ends the program, hence the catch around both
            // calls. If the first close throws, the second is not tried.
            DM->ThinRecipes.Close();
            DM->ThinRecipeItems.Close();
        } catch (const std::exception&) {
        }
    }
}

void TFProductionRepDesk::BuildEditor()
{
    QWidget* host = Tab_Ticket;
    auto* grid = new QGridLayout(host);
    // Makes a field of the ticket header that turns what is typed into capitals.
    auto edit = [this](QWidget* parent, const char* name, const char* field) {
        auto* e = TicketEdit(parent, name, field);
        e->SetCharCase(ecUpperCase);
        return e;
    };
    auto button = [](QWidget* parent, const char* name, const QString& caption) {
        return MakeDeskButton(parent, name, caption, 110);
    };
    DBIssueDate = IssueDatePicker(host, "DBIssueDate");
    DBPurchaseOrder = edit(host, "DBPurchaseOrder", "PURCHASEORDER");
    DBBatchNo = edit(host, "DBBatchNo", "BATCH_NO");
    DBAfe = edit(host, "DBAfe", "T_AFENUMBER");
    DBWorkOrder = edit(host, "DBWorkOrder", "T_WORKORDERNUMBER");
    DBOrderBy = edit(host, "DBOrderBy", "ORDERBY");
    DBBol = edit(host, "DBBol", "BOL");
    EditRelease_No = edit(host, "EditRelease_No", "MANUFACTURE_RELEASENO");
    DBRefTicket = edit(host, "DBRefTicket", "REF_TICKET_ID");
    DBRefTicket->SetReadOnlyData(true);
    LProdOrder = new QLabel(host);
    LProdOrder->setObjectName("LProdOrder");
    LPurchaseOrder = new QLabel(QStringLiteral("Purchase Order No"), host);
    LPurchaseOrder->setObjectName("LPurchaseOrder");
    LRelease_No = new QLabel(QStringLiteral(" Release No"), host);
    LRelease_No->setObjectName("LRelease_No");
    LAfe = new QLabel(QStringLiteral("AFE #"), host);
    LAfe->setObjectName("LAfe");
    LWorkOrder = new QLabel(QStringLiteral("Work Order No"), host);
    LWorkOrder->setObjectName("LWorkOrder");
    LRefTicket = new QLabel(QStringLiteral("Amended Ticket"), host);
    LRefTicket->setObjectName("LRefTicket");
    DBCPrepaid = new TwwCheckBox(host);
    DBCPrepaid->setObjectName("DBCPrepaid");
    DBCPrepaid->setText("Prepaid");
    DBCPrepaid->SetDataSource(&DSThinTickets);
    DBCPrepaid->SetDataField("MANUFACTURE_PREPAID");
    // Purchase order and batch number share one cell of the grid; ShowBatchNumbers shows one of
    // them and hides the other.
    auto* po = new QWidget(host);
    auto* pol = new QHBoxLayout(po);
    pol->setContentsMargins(0, 0, 0, 0);
    pol->addWidget(DBPurchaseOrder);
    pol->addWidget(DBBatchNo);
    int r = 0;
    // The order of this list is the order on the screen. The nine pairs take rows 0 to 8, the
    // prepaid box row 9, and r goes on counting for the memos below. The blocks in column 2 use
    // fixed row numbers instead, so a pair inserted here shifts the rows beside them.
    for (auto [caption, w] : std::initializer_list<std::pair<QWidget*, QWidget*>>{
             {new QLabel("Prod Order", host), LProdOrder}, {new QLabel("Date", host), DBIssueDate}, {LPurchaseOrder, po},
             {LAfe, DBAfe}, {LWorkOrder, DBWorkOrder},
             {new QLabel("Ordered By", host), DBOrderBy}, {new QLabel("BOL", host), DBBol}, {LRelease_No, EditRelease_No},
             {LRefTicket, DBRefTicket}}) {
        grid->addWidget(caption, r, 0);
        grid->addWidget(w, r++, 1);
    }
    grid->addWidget(DBCPrepaid, r++, 1);
    GroupFor = new QGroupBox(QStringLiteral("For"), host);
    GroupFor->setObjectName("GroupFor");
    auto* gl = new QVBoxLayout(GroupFor);
    BtSoldToCustomer = button(GroupFor, "BtSoldToCustomer", "Customer");
    DBCustAddress = edit(GroupFor, "DBCustAddress", "CUST_ADDRESS");
    DBCustCity = edit(GroupFor, "DBCustCity", "CUST_CITY");
    DBCustAddress->SetReadOnlyData(true);
    DBCustCity->SetReadOnlyData(true);
    gl->addWidget(BtSoldToCustomer);
    gl->addWidget(DBCustAddress);
    gl->addWidget(DBCustCity);
    grid->addWidget(GroupFor, 0, 2, 4, 2);
    // Qt hides a widget when its parent changes, so the county panel stays out of sight until
    // EditTabShown shows it for a session that uses US counties.
    PCounty->setParent(host);
    grid->addWidget(PCounty, 4, 2);
    BtComments = button(host, "BtComments", "Comments");
    BtAdjust = button(host, "BtAdjust", "Select PR ticket to Amend");
    // Their captions (a customer's name, the amend text) take two lines in this column; the
    // layout would otherwise squeeze the customer button out of "For".
    const int twoLines = BtAdjust->fontMetrics().lineSpacing() * 2 + 8;
    for (TColorSpeedButton* b : {BtSoldToCustomer, BtAdjust}) b->setMinimumHeight(twoLines);
    grid->addWidget(BtComments, 5, 2);
    grid->addWidget(BtAdjust, 6, 2, 1, 2);
    AddCommentsMemo(grid, r);
    grid->addWidget(new QLabel("Batches / Lots", host), r++, 0);
    DBBatches = new TDBMemo(host);
    DBBatches->setObjectName("DBBatches");
    DBBatches->SetDataSource(&DSThinTickets);
    DBBatches->SetDataField("WORKPERFORMED");
    // Not typed into directly: a double click opens the text in the memo editor. The filter below
    // sits on the viewport because that is the widget inside a memo that receives the mouse
    // events.
    DBBatches->setReadOnly(true);
    grid->addWidget(DBBatches, r++, 0, 1, 2);
    grid->setRowStretch(r, 1);
    connect(BtSoldToCustomer, &TColorSpeedButton::clicked, this, [this] { BtSoldToCustomerClick(); });
    connect(BtAdjust, &TColorSpeedButton::clicked, this, [this] { BtAdjustClick(); });
    connect(BtComments, &TColorSpeedButton::clicked, this, [this] { BtCommentsClick(); });
    DBBatches->viewport()->installEventFilter(this);
    ShowBatchNumbers();
}

// Called when the editor is built and again at each showing of the ticket tab, so a changed option
// takes effect without rebuilding the desk.
void TFProductionRepDesk::ShowBatchNumbers()
{
    const bool batch = QVN_Login().WarehouseOptionFlags.UsePrBatchNo;
    DBPurchaseOrder->setVisible(!batch);
    DBBatchNo->setVisible(batch);
    LPurchaseOrder->setText(batch ? QStringLiteral("Batch No") : QStringLiteral("Purchase Order No"));
}

void TFProductionRepDesk::BuildRecipes()
{
    // The frame's own layout of the products tab; the button bar goes on top of it and the recipe
    // panel further down.
    auto* lay = qobject_cast<QVBoxLayout*>(Tab_Products->layout());
    auto* bar = new QWidget(Tab_Products);
    auto* bl = new QHBoxLayout(bar);
    bl->setContentsMargins(0, 0, 0, 0);
    auto button = [bar](const char* name, const QString& caption) {
        return MakeOneLineDeskButton(bar, name, caption, 150);
    };
    BtProductRecipes = button("BtProductRecipes", "Select from Product Recipes");
    BTShowDeactivatedRecipes = button("BTShowDeactivatedRecipes", "Show Deactivated Recipes");
    BTShowDeactivatedRecipes->hide();
    BtOthers = button("BtOthers", "Others");
    CheckNoPallets = new QCheckBox(QStringLiteral("# Pallets"), bar);
    CheckNoPallets->setObjectName("CheckNoPallets");
    CheckNoPallets->hide();
    bl->addWidget(BtProductRecipes);
    bl->addWidget(BTShowDeactivatedRecipes);
    bl->addWidget(CheckNoPallets);
    bl->addStretch(1);
    bl->addWidget(BtOthers);
    lay->insertWidget(0, bar);

    PRecipes = new QWidget(Tab_Products);
    PRecipes->setObjectName("PRecipes");
    auto* pl = new QHBoxLayout(PRecipes);
    pl->setContentsMargins(0, 0, 0, 0);
    DBGridRecipes = new TwwDBGrid(PRecipes);
    DBGridRecipes->setObjectName("DBGridRecipes");
    DBGridRecipes->SetDataSource(&DSThinRecipes);
    DBGridRecipes->SetSelected({"RECIPE_NAME\t40\tRecipe Name"});
    DBGridRecipes->SetReadOnly(true);
    ScrollBoxRecipeImage = new QScrollArea(PRecipes);
    ScrollBoxRecipeImage->setObjectName("ScrollBoxRecipeImage");
    ScrollBoxRecipeImage->setStyleSheet(QStringLiteral("background: white"));
    // Made without a parent because setWidget hands the label to the scroll area, which then
    // deletes it.
    TicketRecipeImage = new QLabel;
    TicketRecipeImage->setObjectName("TicketRecipeImage");
    ScrollBoxRecipeImage->setWidget(TicketRecipeImage);
    pl->addWidget(DBGridRecipes, 1);
    pl->addWidget(ScrollBoxRecipeImage, 2);
    PRecipes->hide();
    // Index 3 already counts the bar inserted at 0, so the panel lands behind the frame's first
    // two items. It has to be kept in step if the frame's layout changes.
    lay->insertWidget(3, PRecipes, 1);

    DBGridRecipes->OnRowChanged = [this](TwwDBGrid*) { DisplayRecipe(); };
    DBGridRecipes->OnDblClick = [this](TwwDBGrid*) {
        if (!HasRow(&DM->ThinRecipes)) return;
        // The search is switched off first, since writing the recipe's name into the box would
        // otherwise reopen the list just clicked. It stays off until a quantity is entered:
        // ProductionEqtyKeyPress turns it on again.
        FLookupAttached = false;
        ELookUpInventory->SetLookupText(FieldText(DM->ThinRecipes, "RECIPE_NAME"));
        FocusQuantityBox(Eqty);
    };
    DBGridRecipes->OnCalcCellColors = [this](TGridCell& cell, TCellColors& colors) {
        // The highlighted row keeps its highlight colours; other recipes whose status is not "T"
        // are drawn grey.
        if (cell.Highlight) GridCellHighlight(colors);
        else if (cell.AsString("RECIPE_STATUS") != QLatin1String("T")) colors.FontColor = ToQColor(clGrayText);
        ShowPalletsCheck();
    };
    connect(BtProductRecipes, &TColorSpeedButton::clicked, this, [this] { BtProductRecipesClick(); });
    connect(BTShowDeactivatedRecipes, &TColorSpeedButton::clicked, this, [this] { BTShowDeactivatedRecipesClick(); });
    connect(BtOthers, &TColorSpeedButton::clicked, this, [this] { BtOthersClick(); });
}

bool TFProductionRepDesk::eventFilter(QObject* watched, QEvent* event)
{
    // DBBatches is tested because events can come through here before the editor is built.
    // Returning true ends the double click here, so the memo does not also select a word.
    if (event->type() == QEvent::MouseButtonDblClick && DBBatches && watched == DBBatches->viewport()) {
        DBBatchesClick();
        return true;
    }
    return TFStockDeskFrame::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// Tabs

QString TFProductionRepDesk::OwnerTextFor(bool editor) const
{
    (void)editor;
    // The same owner for the editor and the list. The lookup compares InventoryOwnerText with this
    // number to decide whether the button reads "Home" or "Others".
    return QString::number(QVN_Login().MudBuySellUniqueNum);
}

// The recipes tab is more of a command than a page: showing it runs the recipe editor and ends on
// the products tab. For the other two tabs the visible tabs and the toolbar are set anew on each
// showing.
void TFProductionRepDesk::EditTabShown(TTabSheet* tab)
{
    TQVN_Session& s = QVN_Login();
    if (tab == Tab_ProdRecipes) {
        ProductRecipesTabShown();
        return;
    }
    // Chooses which of two tabs is offered, product recipes or mud products, so they do not appear
    // together. Recipes need both the recipe mode and a mud company on the ticket.
    const bool recipesTab = s.CurrentMudUniqueNum > 0 && RecipeMode;
    if (tab == Tab_Products) {
        // The frame's handling comes first, so the toolbar and tab choice made below are the ones
        // that stay.
        TFStockDeskFrame::EditTabShown(tab);
        SetToolbar(false, true, true, true, true);
        ShowOnlyTabs({Tab_Ticket, Tab_Products, recipesTab ? Tab_ProdRecipes : Tab_MudProducts});
        // A ticket without lines gets its zero weight written here, so the total of the ticket
        // shown before does not linger.
        if (!DM->ThinTicketItems.Active() || DM->ThinTicketItems.IsEmpty()) TPTotalWeight->setText(TotalWeightText("0.0"));
        return;
    }
    if (tab != Tab_Ticket) return;
    SetToolbar(true, true, false, false, true);
    ShowOnlyTabs({Tab_Ticket, Tab_Products, recipesTab ? Tab_ProdRecipes : Tab_MudProducts});
    LProdOrder->setText(FieldText(DM->ThinTickets, "TICKET_ID"));
    PCounty->setVisible(s.UseUSACounties);
    const bool amended = FieldInt(DM->ThinTickets, "REF_TICKET_UNIQUENUM") > 0;
    BtAdjust->SetCaption(amended ? "Clear " + FieldText(DM->ThinTickets, "REF_TICKET_ID") + " Amendment"
                                 : QStringLiteral("Select PR ticket to Amend"));
    // BtAdjustClick reads this property to tell whether a click clears an amendment, so it has to
    // be set together with the caption.
    BtAdjust->setProperty("Tag", amended ? 1 : 0);
    // The captions go with their fields: alone they named fields that were not there.
    for (QWidget* w : std::initializer_list<QWidget*>{DBWorkOrder, DBAfe, DBRefTicket, LWorkOrder, LAfe, LRefTicket})
        w->setVisible(amended);
    ShowBatchNumbers();
    GetTotalWeight();
    PopUpOthersFill();
}

void TFProductionRepDesk::PopUpOthersFill()
{
    // The chosen wholesaler is stored before the lookup text changes, because the change starts
    // the search that uses it.
    WholesalerPopup::Fill(PopupOthers, BtOthers, QStringLiteral("PR "), [this](int wholesaler) {
        InventoryOwnerText = QString::number(wholesaler);
        ELookUpInventory->SetLookupText(QStringLiteral("#"));
    });
    // There is nothing to choose in recipe mode or when the menu has no other wholesaler, so the
    // button goes.
    BtOthers->setVisible(!RecipeMode && PopupOthers->Count() > 0);
}

void TFProductionRepDesk::ReprintTabMade()
{
    auto* rl = qobject_cast<QVBoxLayout*>(Tab_Reprint->layout());
    // Without the expected vertical layout nothing is added and DBReprintBatches stays null, which
    // is why ReprintTabStyled tests it.
    if (!rl) return;
    auto* row = new QHBoxLayout;
    LReprintBatches = new QLabel(QStringLiteral("Batches / Lots:"), Tab_Reprint);
    LReprintBatches->setObjectName("LReprintBatches");
    DBReprintBatches = new TDBEdit(Tab_Reprint);
    DBReprintBatches->setObjectName("DBReprintBatches");
    DBReprintBatches->SetDataSource(&DSThinOrders);
    // Follows the batch option like the list columns. WORKPERFORMED is the field that the Batches
    // / Lots memo of the editor writes.
    DBReprintBatches->SetDataField(QVN_Login().WarehouseOptionFlags.UsePrBatchNo ? QStringLiteral("BATCH_NO")
                                                                                 : QStringLiteral("WORKPERFORMED"));
    DBReprintBatches->SetReadOnlyData(true);
    DBReprintBatches->setFrame(false);
    row->addWidget(LReprintBatches);
    row->addWidget(DBReprintBatches, 1);
    rl->addLayout(row);
}

void TFProductionRepDesk::ReprintTabStyled()
{
    if (DBReprintBatches) ApplyThemeTextColor(DBReprintBatches);
}

void TFProductionRepDesk::EditTabDelete(TTabSheet* tab)
{
    // On the products tab the delete command can take more than the current line: a line from a
    // recipe goes with all the lines of its application.
    if (tab == Tab_Products) DeleteLineOrGroup();
}

void TFProductionRepDesk::ProductRecipesTabShown()
{
    TQVN_Session& s = QVN_Login();
    s.RecipeCaller = this;
    PageToRestore = SavedPageIndex;
    // Uses the open recipe editor if there is one, otherwise a temporary one that own deletes on
    // the way out. The raw pointer is valid only as long as own is, so it must not be kept.
    std::unique_ptr<TFProdMakeARecipe> own;
    TFProdMakeARecipe* editor = FProdMakeARecipe;
    if (!editor) {
        own = std::make_unique<TFProdMakeARecipe>(this);
        editor = own.get();
    }
    editor->Execute(this);
    CheckNoPallets->setChecked(false);
    if (WaitStateOn()) EndWait();
    // Leaves the recipes tab as soon as the editor closes, so the user comes back to the lines.
    // The recipe list is then reread, since recipes may have been changed; if that fails, the desk
    // simply carries on.
    GoToTab(Tab_Products);
    if (DM->ThinRecipes.Active()) {
        try {
            DM->ThinRecipes.ReopenKeepPosition();
        } catch (const std::exception&) {
        }
    }
}

// ---------------------------------------------------------------------------------------
// Opening a row

void TFProductionRepDesk::DBGridOrdersDblClick()
{
    TQVN_Session& s = QVN_Login();
    if (!HasRow(&ThinOrders)) return;
    // The edit tabs must exist before anything below, because the customer button is given its
    // caption even before the ticket is loaded.
    EnsureEditTabs();
    const int key = FieldInt(ThinOrders, "TICKET_UNIQUENUM");
    ReselectTicketUniqueNum = key;
    if (DeleteMode && MsgNeedToPost()) return;
    // The list may be out of date. If the ticket is no longer of the prepared type on the server,
    // the list is refreshed and nothing is opened.
    if (key && FieldText(ThinOrders, "TICKET_TYPE") == FVariant.Prepared && !TicketStillOfType(key, FVariant.Prepared)) {
        BtRefreshDeliveryPrepClick();
        return;
    }
    const QString orderId = FieldText(ThinOrders, "TICKET_ID");
    if (orderId.trimmed().isEmpty() || key == 0) return;
    // The session's current ticket and mud company are set before the steps that follow, since the
    // desk's later queries take their keys from there.
    s.CurrentTicketUniqueNum = key;
    s.CurrentMudUniqueNum = FieldInt(ThinOrders, "MUD_UNIQUENUM");
    TWaitScope wait;
    const QString customer = FieldText(ThinOrders, "CUST_NAME");
    BtSoldToCustomer->SetCaption(customer.isEmpty() ? QStringLiteral("Customer") : customer);
    // An order without a mud company has to get one first. Giving up the choice, or a failure to
    // store the ticket, ends the opening here with no editor shown.
    if (FieldInt(ThinOrders, "MUD_UNIQUENUM") == 0) {
        if (!PickTicketMudCompany(wait)) return;
        // Handed to StoreNewTicket, which decides when to run it; the key is captured by value so
        // that it does not depend on the list's cursor.
        auto openRows = [this, key] {
            ThinOpen(&DM->ThinTickets, {key});
            OpenTicketLines();
        };
        if (!StoreNewTicket(key, orderId, openRows, {})) return;
    }
    // Ended by hand because LoadTicket begins a wait of its own.
    wait.End();
    LoadTicket();
}

bool TFProductionRepDesk::LoadTicket()
{
    TQVN_Session& s = QVN_Login();
    TWaitScope wait;
    // Nothing on the screen changes before this succeeds, so a ticket that cannot be opened leaves
    // the desk as it was.
    if (!OpenHeldTicket(wait)) return false;
    SetMudName();
    // Cleared quietly: an ordinary change of the text would start a stock search for a ticket that
    // is still loading.
    SetLookupTextQuiet(QString());
    TThinClientDataSet& t = DM->ThinTickets;
    BTCounty->SetCaption(FieldInt(t, "COUNTY_UNIQUENUM") > 0 ? "County: " + FieldText(t, "COUNTY_NAME")
                                                            : QStringLiteral("County"));
    const QString customer = FieldText(t, "CUST_NAME");
    BtSoldToCustomer->SetCaption(customer.isEmpty() ? QStringLiteral("Customer") : customer);
    {
        // The grid is disabled while the lines are replaced and enabled once they are there, so no
        // input reaches rows on their way out.
        DBGridTicket->setEnabled(false);
        OpenTicketLines();
        DBGridTicket->setEnabled(true);
    }
    wait.End();
    GoToTab(Tab_Ticket);
    return true;
}

// ---------------------------------------------------------------------------------------
// Header

void TFProductionRepDesk::BtSoldToCustomerClick()
{
    TQVN_Session& s = QVN_Login();
    // Pending edits are stored before the customer window opens.
    DoApplyUpdates();
    if (!HasRow(&DM->ThinTickets)) return;
    s.PickedCustomerName = BtSoldToCustomer->Caption();
    KeepDeskPlace();
    bool picked = false;
    {
        // The picker lives only in this block and leaves its result in the session. The name is
        // emptied beforehand, so a name found afterwards means that a customer was chosen and not
        // that an old one was left over.
        TFCustomers picker(this);
        s.PickedCustomerName.clear();
        picker.Execute(this);
        picked = !s.PickedCustomerName.isEmpty();
    }
    if (WaitStateOn()) EndWait();
    TThinClientDataSet& t = DM->ThinTickets;
    if (picked) {
        BtSoldToCustomer->SetCaption(s.PickedCustomerName);
        t.Edit();
        // Selling to a customer replaces any site: the ship-to and sold-to sites go to 0 and the
        // original site to null, so the header does not name a customer and a site at once. The
        // post stays in the dataset's cache; this method does not apply it.
        SetField(t, "SALES_TYPE", "C");
        SetField(t, "CUST_UNIQUENUM", s.PickedCustomerUniqueNum);
        SetField(t, "CUST_NAME", s.PickedCustomerName);
        SetField(t, "CUST_ADDRESS", s.PickedCustomerAddress);
        SetField(t, "CUST_CITY", s.PickedCustomerCityProvince);
        SetField(t, "SHIPTOSITE_UNIQUENUM", 0);
        SetField(t, "SOLDTOSITE_UNIQUENUM", 0);
        SetField(t, "ORIGSITE_UNIQUENUM", QVariant());
        t.Post();
    }
    // Runs whether or not a customer was picked.
    ApplySessionCounty(&t);
}

void TFProductionRepDesk::BtAdjustClick()
{
    // Tag 1 was set by EditTabShown for a ticket that names a reference. Clearing it also empties
    // the customer and site keys, the purchase order, the work order, the AFE number and the well
    // number, and stores the header at once.
    if (BtAdjust->property("Tag").toInt() == 1 && HasRow(&DM->ThinTickets)) {
        TThinClientDataSet& t = DM->ThinTickets;
        t.Edit();
        SetField(t, "REF_TICKET_UNIQUENUM", QVariant());
        SetField(t, "SALES_TYPE", "C");
        for (const char* f : {"CUST_UNIQUENUM", "SOLDTOSITE_UNIQUENUM", "SHIPTOSITE_UNIQUENUM"}) SetField(t, f, QVariant());
        for (const char* f : {"PURCHASEORDER", "T_WORKORDERNUMBER", "T_AFENUMBER", "WELLNO"}) SetField(t, f, QString());
        t.Post();
        t.ApplyCachedUpdates(2);
        PageControl->SetActivePage(Tab_Ticket);
    }
    // Called directly, because the tab may be active already and would then not be shown anew. It
    // works out the caption, the tag and the visible fields from the header as it stands now.
    EditTabShown(Tab_Ticket);
}

void TFProductionRepDesk::DBBatchesClick()
{
    if (!HasRow(&DM->ThinTickets)) return;
    EditMemo(&DSThinTickets, QStringLiteral("WORKPERFORMED"), QStringLiteral("Batches / Lots"));
    // The memo editor may leave the header in edit state; the post puts the new text into the
    // dataset.
    PostIfEditing(DM->ThinTickets);
}

// ---------------------------------------------------------------------------------------
// Recipes

void TFProductionRepDesk::BtProductRecipesClick()
{
    CheckNoPallets->hide();
    // Flipped before anything else reads it: the visibility of the grids, buttons and tabs and the
    // search started below all go by the new mode.
    RecipeMode = !RecipeMode;
    BTShowDeactivatedRecipes->setVisible(RecipeMode);
    BtProductRecipes->SetCaption(RecipeMode ? QStringLiteral("Select from Mud Products")
                                            : QStringLiteral("Select from Product Recipes"));
    DBGridInventory->setVisible(!RecipeMode);
    PRecipes->setVisible(RecipeMode);
    BtOthers->setVisible(!RecipeMode && PopupOthers->Count() > 0);
    const bool recipesTab = QVN_Login().CurrentMudUniqueNum > 0 && RecipeMode;
    Tab_MudProducts->SetTabVisible(!recipesTab);
    Tab_ProdRecipes->SetTabVisible(recipesTab);
    FLastInventoryText.clear();
    // The change of text runs the lookup's handler, which fills the recipe list or the stock list
    // according to the new mode.
    ELookUpInventory->SetLookupText(QStringLiteral("*"));
    if (RecipeMode) DisplayRecipe();
}

void TFProductionRepDesk::RecipeLookup()
{
    TQVN_Session& s = QVN_Login();
    if (!ELookUpInventory->isEnabled() || !DM) return;
    BtOthers->SetCaption(InventoryOwnerText != QString::number(s.MudBuySellUniqueNum) ? QStringLiteral("Home")
                                                                                     : QStringLiteral("Others"));
    // Line edits still pending are stored before the search begins.
    ApplyLines();
    TWaitScope wait;
    // Works on a copy, so the remembered text changes only when the new one is accepted.
    QString text = FLastInventoryText;
    if (!PrepareLookupText(ELookUpInventory, text)) return;
    FLastInventoryText = text;
    // A lone star means everything: it becomes an empty pattern, and with the "%" added at the
    // query the filter is "%". The text "BAR" becomes "BAR%", names that begin with BAR.
    RecipePattern = text == QLatin1String("*") ? QString() : text;
    ELookUpInventory->SetBusy(true);
    TThinClientDataSet& r = DM->ThinRecipes;
    // A dataset without a positive row limit gets 100 for this one query; the old setting is put
    // back right after it.
    const int rows = r.RowsToReturn;
    if (rows < 1) r.RowsToReturn = 100;
    ThinOpen(&r, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, RecipePattern + "%", RecipeStatusFilter});
    r.RowsToReturn = rows;
    ELookUpInventory->SetBusy(false);
    wait.End();
    DisplayRecipe();
}

void TFProductionRepDesk::BTShowDeactivatedRecipesClick()
{
    TQVN_Session& s = QVN_Login();
    // Holds the state before the click: true means that only active recipes were listed, so the
    // filter now opens to "%%" and the caption offers the way back. The list is reopened with "%",
    // without regard to the typed text.
    const bool all = RecipeStatusFilter == QLatin1String("T");
    RecipeStatusFilter = all ? QStringLiteral("%%") : QStringLiteral("T");
    BTShowDeactivatedRecipes->SetCaption(all ? QStringLiteral("Show Activate Recipes")
                                             : QStringLiteral("Show Deactivated Recipes"));
    ThinOpen(&DM->ThinRecipes, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, "%", RecipeStatusFilter});
    DisplayRecipe();
}

void TFProductionRepDesk::ShowPalletsCheck()
{
    // The box is offered for recipes whose NOPALLETS is below zero, and in recipe mode only. Just
    // the visibility changes here, not the tick, so ApplyRecipe tests both.
    CheckNoPallets->setVisible(RecipeMode && HasRow(&DM->ThinRecipes) && FieldInt(DM->ThinRecipes, "NOPALLETS") < 0);
}

void TFProductionRepDesk::DisplayRecipe()
{
    // Runs waiting events, which can move the recipe row or hide the panel. The row and the panel
    // are therefore tested after this line and not before it.
    QCoreApplication::processEvents();
    // The row moved: the check follows the recipe now, not at the grid's next paint.
    ShowPalletsCheck();
    if (!PRecipes->isVisible() || !HasRow(&DM->ThinRecipes)) return;
    std::unique_ptr<TFProdMakeARecipe> own;
    TFProdMakeARecipe* editor = FProdMakeARecipe;
    if (!editor) {
        own = std::make_unique<TFProdMakeARecipe>(this);
        editor = own.get();
    }
    editor->DrawRecipeImage(FieldInt(DM->ThinRecipes, "RECIPE_UNIQUENUM"), ScrollBoxRecipeImage, TicketRecipeImage);
}

void TFProductionRepDesk::ShowProductReturned() { BtOthers->SetColorEnd(clBlue); }

void TFProductionRepDesk::BtOthersClick()
{
    WholesalerPopup::OthersClick(this, PopupOthers, BtOthers, InventoryOwnerText,
                                 [this] { ELookUpInventory->SetLookupText(QStringLiteral("#")); });
}

bool TFProductionRepDesk::AskPallet(const QString& question)
{
    // If PalletAnswer is set, it answers in place of the message box and no window opens.
    if (PalletAnswer) return PalletAnswer(question);
    return ShowMessageBox(question, mtInformation, mbYes | mbNo) == mrYes;
}

double TFProductionRepDesk::PalletQuantity(double fallback, bool fromRecipe)
{
    // Three outcomes. With the box unticked, the rule for the remembered units decides, and the
    // user is asked only if the rule wants it. With the box ticked, a recipe's pallet line gives
    // 0, which ApplyRecipe skips, and a typed line keeps what was typed: 3 stays 3.
    double qty = fallback;
    if (!CheckNoPallets->isChecked()) {
        const recipes::TPalletRule rule = recipes::PalletRule(PalletUnits, UnitsPerPallet);
        qty = rule.Quantity(rule.Ask && AskPallet(rule.Question));
    } else if (fromRecipe) {
        qty = 0;  // by pallets the recipe's pallet line is the typed count's business
    }
    // The memory serves one pallet line and is then emptied, so the next produced line starts
    // afresh.
    PalletUnits = 0;
    UnitsPerPallet = 0;
    return qty;
}

void TFProductionRepDesk::ProductionEqtyKeyPress()
{
    if (!RecipeMode) {
        // A typed line: the frame's entry, then the pallet memory of a produced line and the
        // pallet rule of a pallet line.
        TThinClientDataSet& inv = DM->ThinInventory;
        const double typed = Eqty->FloatValue();
        // Worked out before the memory is filled below, so that a line is judged by the product
        // entered before it and not by itself.
        const bool pallet = HasRow(&inv) && IsPalletProduct(FieldText(inv, "PROD_NAME")) && UnitsPerPallet > 0;
        // The first positive quantity is remembered and later ones leave it alone until a pallet
        // line uses it up. Typing 120 of a product with QTYPALLET 40 leaves 120 units at 40 a
        // pallet for the pallet line to come.
        if (typed > 0 && PalletUnits == 0 && HasRow(&inv)) {
            UnitsPerPallet = FieldInt(inv, "QTYPALLET");
            PalletUnits = recipes::RoundHundredths(typed);
        }
        if (pallet && !ELookUpInventory->text().trimmed().isEmpty()) {
            const double qty = PalletQuantity(typed, false);
            Eqty->SetFloatValue(qty);
        }
        // The frame's entry reads the box, so a pallet line's worked-out quantity has to be in it
        // by now.
        EqtyKeyPress();
        return;
    }
    // Turns the search back on after a recipe was taken by double click.
    FLookupAttached = true;
    if (ELookUpInventory->text().trimmed().isEmpty()) return;
    // The boxes are emptied only if the recipe went in. After a refusal the name and quantity
    // stay, ready to be corrected. The quiet clearing keeps the recipe list from being searched
    // again.
    if (ApplyRecipe(Eqty->FloatValue())) {
        Eqty->SetFloatValue(0);
        SetLookupTextQuiet(QString());
        SafeSetFocus(ELookUpInventory);
    }
}

bool TFProductionRepDesk::ApplyRecipe(double typed)
{
    TQVN_Session& s = QVN_Login();
    TThinClientDataSet& recipe = DM->ThinRecipes;
    TThinClientDataSet& items = DM->ThinTicketItems;
    if (!HasRow(&recipe) || !items.Active()) return false;
    // Earlier line edits are stored first, so that the cancelling further down can drop this
    // application's lines and nothing else.
    ApplyLines();
    const int recipeKey = FieldInt(recipe, "RECIPE_UNIQUENUM");
    TThinClientDataSet& parts = DM->ThinRecipeItems;
    if (!ThinOpen(&parts, {recipeKey}) || parts.IsEmpty()) return false;
    parts.First();
    // The typed quantity is scaled against the first item, so its quantity has to be above zero;
    // with 0 or less the recipe is refused before any line is made.
    if (parts.FieldByName("QTY")->AsFloat() <= 0) {
        ShowMessageBox("First RecipeItem " + FieldText(parts, "PROD_NAME") + " must have a positive Qty value", mtError,
                       mbAbort);
        return false;
    }
    // A tick left over from another recipe does not count while the box is hidden.
    const bool byPallets = CheckNoPallets->isVisible() && CheckNoPallets->isChecked();
    const double factor =
        recipes::Factor(typed, parts.FieldByName("QTY")->AsFloat(), byPallets, FieldInt(recipe, "NOPALLETS"));
    // The stock row of every item first: an item without stock leaves the ticket as it was.
    struct TLine {
        // A copy of the stock row, keyed by field name in capitals. A copy is needed because the
        // inventory dataset is reopened for the next item.
        QVariantMap Stock;
        double ItemQty;
    };
    std::vector<TLine> lines;
    TThinClientDataSet& inv = DM->ThinInventory;
    const int rows = inv.RowsToReturn;
    for (parts.First(); !parts.Eof(); parts.Next()) {
        // Searches the item's own mud company by product name. An empty product type falls back to
        // "I" and an empty owner to "%%". The name can bring several rows, so the loop below looks
        // for the right one.
        ThinOpen(&inv, {s.CurrentHouseUniqueNum, FieldInt(parts, "MUD_UNIQUENUM"),
                        s.CurrentProductType.isEmpty() ? QStringLiteral("I") : s.CurrentProductType, 0,
                        FieldText(parts, "PROD_NAME"), ZeroStockThreshold,
                        InventoryOwnerText.isEmpty() ? QStringLiteral("%%") : InventoryOwnerText});
        bool found = false;
        // The break leaves the cursor on the match, and the copying of the fields below relies on
        // that position. Either the product key or the exact name is enough.
        for (inv.First(); inv.Active() && !inv.Eof(); inv.Next())
            if (FieldInt(inv, "PROD_UNIQUENUM") == FieldInt(parts, "PROD_UNIQUENUM") ||
                FieldText(inv, "PROD_NAME") == FieldText(parts, "PROD_NAME")) {
                found = true;
                break;
            }
        // No line has been added yet, so one missing item refuses the whole recipe and the
        // ticket's lines stay as they were.
        if (!found) {
            inv.RowsToReturn = rows;
            ShowMessageBox("RecipeItem " + FieldText(parts, "PROD_NAME") + " (" + FieldText(parts, "PROD_UNIQUENUM") + ")" +
                               " NotFound",
                           mtError, mbAbort);
            return false;
        }
        TLine l;
        for (TField* f : inv.Fields()) l.Stock.insert(f->FieldName.toUpper(), f->Value());
        l.ItemQty = parts.FieldByName("QTY")->AsFloat();
        lines.push_back(std::move(l));
    }
    inv.RowsToReturn = rows;

    // The recipe's comment fills an empty one; a comment already on the ticket is kept.
    if (FieldText(DM->ThinTickets, "PICKCOMMENT").isEmpty() && !FieldText(recipe, "PICKCOMMENT").isEmpty()) {
        TThinClientDataSet& t = DM->ThinTickets;
        t.Edit();
        SetField(t, "PICKCOMMENT", FieldText(recipe, "PICKCOMMENT"));
        t.Post();
        t.ApplyCachedUpdates(2);
    }
    // Emptied so that a quantity typed earlier cannot decide the pallets of this recipe.
    PalletUnits = 0;
    UnitsPerPallet = 0;
    // Two applications in one millisecond still get marks of their own.
    const double mark = std::max(double(QDateTime::currentMSecsSinceEpoch()), FLastGroupMark + 1);
    FLastGroupMark = mark;
    try {
        for (const TLine& l : lines) {
            const QString name = l.Stock.value("PROD_NAME").toString();
            // The first item with a positive quantity starts the pallet memory with the typed
            // quantity, so in the recipe it has to come before its pallet line.
            if (l.ItemQty > 0 && PalletUnits == 0) {
                UnitsPerPallet = l.Stock.value("QTYPALLET").toInt();
                PalletUnits = recipes::RoundHundredths(typed);
            }
            double qty = 0;
            // A pallet product is scaled like any other item unless a units-per-pallet figure is
            // known; with one, the pallet rule sets its quantity.
            if (!IsPalletProduct(name) || UnitsPerPallet < 1) qty = recipes::ScaledQuantity(l.ItemQty, factor);
            else qty = PalletQuantity(0, true);
            // A quantity of zero makes no line.
            if (qty == 0) continue;
            items.Append();
            for (const char* f : {"PROD_NAME", "PROD_NAME_PURCHASED", "VENDOR_UNIQUENUM", "PROD_CODE", "UNITWEIGHT",
                                  "PROD_UNIQUENUM", "DANGEROUSGOODS", "PRIMARYCLASS", "QTYPALLET", "MUDSTOCK_UNIQUENUM"})
                if (l.Stock.contains(QLatin1String(f))) SetField(items, f, l.Stock.value(QLatin1String(f)));
            SetField(items, "MUD_NAME", l.Stock.value("WHOLE_NAME"));
            SetField(items, "MUD_UNIQUENUM", l.Stock.value("WHOLE_UNIQUENUM"));
            SetField(items, "HOUSE_UNIQUENUM", s.CurrentHouseUniqueNum);
            // On recipe lines TOTAL_VALUE carries the mark of the application, not an amount. With
            // the recipe key it tells DeleteLineOrGroup which lines belong together.
            SetField(items, "TOTAL_VALUE", mark);
            SetField(items, "RECIPE_UNIQUENUM", recipeKey);
            SetField(items, "RECIPE_QTY", typed);
            WriteLineQuantity(items, qty);
            // The weight takes the sign of the quantity: an ingredient of -4 at unit weight 25
            // weighs -100.
            SetField(items, "WEIGHT", l.Stock.value("UNITWEIGHT").toDouble() * qty);
            items.Post();
        }
    } catch (const std::exception& e) {
        // Half a recipe is no recipe: the application's lines go.
        if (items.State() == dsInsert || items.State() == dsEdit) items.Cancel();
        // Lines posted before the failure are still in the cache and go with this call; the line
        // being edited was cancelled just above.
        items.CancelPendingChanges();
        ShowMessageBox(QString::fromUtf8(e.what()), mtError, mbOK);
        return false;
    }
    ApplyLines();
    GetTotalWeight();
    return true;
}

void TFProductionRepDesk::DeleteLineOrGroup()
{
    TThinClientDataSet& items = DM->ThinTicketItems;
    if (!HasRow(&items)) return;
    const int recipe = FieldInt(items, "RECIPE_UNIQUENUM");
    // A line without a recipe stands alone and goes alone.
    if (recipe == 0) {
        items.Delete();
    } else {
        // Every line of the application, wherever the grid's order puts it.
        const double mark = items.FieldByName("TOTAL_VALUE")->AsFloat();
        // Starts from the top because lines of the application can stand above the current one.
        // After a delete the cursor is already on the following row, so Next is called only for a
        // row that stays; calling it both times would skip rows.
        items.First();
        while (!items.Eof()) {
            // Both values must match. The same recipe applied twice has two marks, so deleting one
            // application leaves the other in place.
            if (FieldInt(items, "RECIPE_UNIQUENUM") == recipe && items.FieldByName("TOTAL_VALUE")->AsFloat() == mark)
                items.Delete();
            else
                items.Next();
        }
    }
    ApplyLines();
    GetTotalWeight();
    if (items.Active() && items.IsEmpty()) TPTotalWeight->setText(TotalWeightText("0.0"));
}

// The flags tell which column counts. With -3 the allocated side gives -3 * 1 = -3 and the
// quantity side -3 * 0 = 0, so a prepared line is allocated but not yet moved.
void TFProductionRepDesk::WriteLineQuantity(TDataSet& items, double qty)
{
    SetField(items, "DEBITALLOCATED", qty);
    SetField(items, "DEBITALLOCATEDFLAG", 1);
    SetField(items, "DEBITQUANTITY", qty);
    SetField(items, "DEBITQUANTITYFLAG", 0);
}

// Brings the dependent columns into line after the allocated quantity was changed, with the same
// flags as WriteLineQuantity.
void TFProductionRepDesk::RecomputeLineColumns(TDataSet& items)
{
    const double qty = items.FieldByName("DEBITALLOCATED")->AsFloat();
    SetField(items, "DEBITQUANTITY", qty);
    SetField(items, "DEBITALLOCATEDFLAG", 1);
    SetField(items, "DEBITQUANTITYFLAG", 0);
    if (items.FieldByName("QTYPALLET")->AsFloat() != 0) {
        // A produced line refreshes the pallet memory: 80 with QTYPALLET 40 leaves 80 units at 40
        // a pallet, replacing what was remembered. A line of zero or less loses its pallet figure.
        if (qty > 0) {
            PalletUnits = recipes::RoundHundredths(qty);
            UnitsPerPallet = int(items.FieldByName("QTYPALLET")->AsFloat());
        } else {
            SetField(items, "QTYPALLET", 0);
        }
    }
}

void TFProductionRepDesk::ShowRecipeFooter()
{
    QString name, qty;
    TThinClientDataSet& items = DM->ThinTicketItems;
    const int recipe = HasRow(&items) ? FieldInt(items, "RECIPE_UNIQUENUM") : 0;
    if (recipe != 0) {
        TQVN_Session& s = QVN_Login();
        TThinClientDataSet& recipes = DM->ThinRecipes;
        // The name comes from the shared recipe list, which is opened here if no search has done
        // so yet, with the current pattern and filter.
        if (!recipes.Active())
            ThinOpen(&recipes, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, RecipePattern + "%", RecipeStatusFilter});
        if (recipes.Active() && !recipes.IsEmpty()) {
            // The search moves the cursor of the list that the recipe grid shows. The bookmark
            // brings it back, and the grid is disabled meanwhile.
            const TBookmark here = recipes.Bookmark();
            DBGridRecipes->setEnabled(false);
            // A recipe outside the listed rows is not found, and then both name and quantity stay
            // blank. The quantity shown is the one typed for the recipe, not that of the line.
            if (recipes.Locate(QStringLiteral("RECIPE_UNIQUENUM"), recipe, {})) {
                name = FieldText(recipes, "RECIPE_NAME");
                qty = QString::asprintf("%.2f", items.FieldByName("RECIPE_QTY")->AsFloat());
            }
            try {
                recipes.GotoBookmark(here);
            } catch (const std::exception&) {
            }
            DBGridRecipes->setEnabled(true);
        }
    }
    // Written in every case, so moving to a line without a recipe clears the footer of the line
    // before.
    DBGridTicket->SetColumnFooter(QStringLiteral("PROD_NAME"), name);
    DBGridTicket->SetColumnFooter(QStringLiteral("DEBITALLOCATED"), qty);
}
