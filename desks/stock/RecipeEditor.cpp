/*
 * Lets the user find, draw, create, copy, delete and edit recipes on a tabbed form. The lookup
 * text opens the recipe list, each row change draws that recipe as a picture, and a double click
 * sets EditedRecipeKey and opens the edit tab. There a stock row and a quantity become a recipe
 * line, after which the weight balance is summed again. The picture and the edit grid share one
 * dataset of lines, so whichever opens it last decides whose lines it holds. Recipe rows wait in a
 * cache until applied, while lines are written as they are posted.
 */
#include "desks/stock/RecipeEditor.h"
#include "desks/stock/StockRows.h"

#include "desks/common/DeskLines.h"

#include "desks/common/DeskWait.h"
#include "desks/common/DeskWidgets.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FDBMemo.h"
#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/QVNLogin.h"
#include "app/Session.h"
#include "masterdata/MudCo_TryToEdit.h"
#include "masterdata/MudProducts.h"
#include "platform/data/Field.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/Colors.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/PopupMenu.h"
#include "desks/common/WholesalerPopup.h"
#include "statements/StatementRegistry.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>
#include <exception>

// Points to the first living instance: the constructor fills it only when it is empty, and the
// destructor clears it only when it points to the form being destroyed, so a second form never
// disturbs it.
TFProdMakeARecipe* FProdMakeARecipe = nullptr;

using namespace StockRows;

namespace {

// "%.2n": two decimals with thousands separators, the sign kept.
QString N2(double v) { return QLocale(QLocale::English).toString(v, 'f', 2); }


}  // namespace

// Datasets are set up first, then the widgets bound to them, then the handlers, and FormCreate
// runs once all of these exist. Handlers capture this and reach the widgets through members, so a
// new handler belongs after the widgets it uses.
TFProdMakeARecipe::TFProdMakeARecipe(QWidget* owner) : TFBase(QStringLiteral("FProdMakeARecipe"), owner)
{
    if (!FProdMakeARecipe) FProdMakeARecipe = this;
    setWindowTitle(QStringLiteral("Production Make a Recipe "));
    BtName->SetCaption(QStringLiteral("Make a Recipe"));
    // DM can be null here; the datasets then stay without a socket and the stock grid starts
    // without a dataset, which ELookUpInventoryChange sets later.
    TThinClientSocket* socket = DM ? DM->ThinQuery.ThinClientSocket() : nullptr;
    ThinMakeRecipes.Name = QStringLiteral("ThinMakeRecipes");
    ThinMakeRecipes.SetSQLText(StatementText(QStringLiteral("ThinMakeRecipes")));
    // Cached: a Post only changes the local row, and ApplyCachedUpdates sends it. The lines below
    // use umAfterPost instead, so they need no separate save step.
    ThinMakeRecipes.SetUpdateMethod(umCached);
    ThinMakeRecipes.UpdateTableName = QStringLiteral("RECIPES");
    ThinMakeRecipes.PrimeFields = {QStringLiteral("RECIPE_UNIQUENUM")};
    ThinMakeRecipes.RowsToReturn = -1;
    ThinMakeRecipeItems.Name = QStringLiteral("ThinMakeRecipeItems");
    ThinMakeRecipeItems.SetSQLText(StatementText(QStringLiteral("ThinRecipeItems")));
    ThinMakeRecipeItems.SetUpdateMethod(umAfterPost);
    ThinMakeRecipeItems.UpdateTableName = QStringLiteral("RECIPEITEMS");
    // A line is identified by recipe and entry number together, so both columns must be in the key
    // for an update to hit one row.
    ThinMakeRecipeItems.PrimeFields = {QStringLiteral("RECIPE_UNIQUENUM"), QStringLiteral("RECIPE_ENTRYNO")};
    ThinMakeRecipeItems.RowsToReturn = -1;
    ThinCopyAsNewRecipes.Name = QStringLiteral("ThinCopyAsNewRecipes");
    ThinCopyAsNewRecipes.SetSQLText(StatementText(QStringLiteral("ThinCopyAsNewRecipes")));
    for (TThinClientDataSet* ds : {&ThinMakeRecipes, &ThinMakeRecipeItems, &ThinCopyAsNewRecipes})
        if (socket) ds->SetThinClientSocket(socket);
    DSThinMakeRecipes.SetDataSet(&ThinMakeRecipes);
    DSThinMakeRecipeItems.SetDataSet(&ThinMakeRecipeItems);
    DSThinInventory.SetDataSet(DM ? &DM->ThinInventory : nullptr);

    Tab_Recipes = PageControl->AddPage(QStringLiteral("Recipes"));
    Tab_EditRecipes = PageControl->AddPage(QStringLiteral("Edit Recipes"));
    Tab_MudProducts = PageControl->AddPage(QStringLiteral("Mud Products"));
    auto button = [](QWidget* parent, const char* name, const QString& caption) {
        return MakeDeskButton(parent, name, caption, 140);
    };

    // Recipes: the list on the left, the picture on the right.
    auto* rl = new QVBoxLayout(Tab_Recipes);
    auto* top = new QHBoxLayout;
    DBGridOrders = new TwwDBGrid(Tab_Recipes);
    DBGridOrders->setObjectName("DBGridOrders");
    DBGridOrders->SetDataSource(&DSThinMakeRecipes);
    DBGridOrders->SetSelected({"RECIPE_NAME\t30\tRecipe Name", "USER_NAME\t12\tCreated  by~ Update by\tT"});
    auto* right = new QVBoxLayout;
    auto* activeRow = new QHBoxLayout;
    CheckActive = new QCheckBox(QStringLiteral("Active"), Tab_Recipes);
    CheckActive->setObjectName("CheckActive");
    activeRow->addWidget(CheckActive);
    activeRow->addStretch(1);
    ScrollBoxRecipeImage = new QScrollArea(Tab_Recipes);
    ScrollBoxRecipeImage->setObjectName("ScrollBoxRecipeImage");
    ScrollBoxRecipeImage->setStyleSheet(QStringLiteral("background: white"));
    ScrollBoxRecipeImage->setMinimumWidth(480);
    MakeARecipeImage = new QLabel;
    MakeARecipeImage->setObjectName("MakeARecipeImage");
    ScrollBoxRecipeImage->setWidget(MakeARecipeImage);
    BTShowDeactivatedRecipes = button(Tab_Recipes, "BTShowDeactivatedRecipes", "Show Deactivated Recipes");
    right->addLayout(activeRow);
    right->addWidget(ScrollBoxRecipeImage, 1);
    right->addWidget(BTShowDeactivatedRecipes);
    top->addWidget(DBGridOrders, 1);
    top->addLayout(right, 1);
    rl->addLayout(top, 1);
    auto* strip = new QHBoxLayout;
    ELookUpRecipes = new TLookupEdit(Tab_Recipes);
    ELookUpRecipes->setObjectName("ELookUpRecipes");
    ELookUpRecipes->setStyleSheet(QStringLiteral("background: yellow"));
    BtShowAll = button(Tab_Recipes, "BtShowAll", "Show All");
    LDateEntered = new QLabel(Tab_Recipes);
    LDateModified = new QLabel(Tab_Recipes);
    strip->addWidget(new QLabel("LookUp", Tab_Recipes));
    strip->addWidget(ELookUpRecipes, 1);
    strip->addWidget(BtShowAll);
    strip->addWidget(new QLabel("Date Entered", Tab_Recipes));
    strip->addWidget(LDateEntered);
    strip->addWidget(new QLabel("Date Modified", Tab_Recipes));
    strip->addWidget(LDateModified);
    rl->addLayout(strip);
    auto* popup = new TPopupMenu(DBGridOrders);
    TMenuItem* copy = popup->AddItem(QStringLiteral("Copy this Recipe as a New Recipe"));
    copy->OnClick = [this](TMenuItem*) { CopySelectedRecipeClick(); };
    DBGridOrders->SetPopupMenu(popup);

    // Edit Recipes: lines, instructions and the stock to pick from.
    auto* el = new QVBoxLayout(Tab_EditRecipes);
    LRecipeName = new QLabel(Tab_EditRecipes);
    LRecipeName->setObjectName("LRecipeName");
    QFont big = LRecipeName->font();
    big.setPointSize(14);
    big.setBold(true);
    LRecipeName->setFont(big);
    el->addWidget(LRecipeName);
    auto* lines = new QHBoxLayout;
    DBGridRecipe = new TwwDBGrid(Tab_EditRecipes);
    DBGridRecipe->setObjectName("DBGridRecipe");
    DBGridRecipe->SetDataSource(&DSThinMakeRecipeItems);
    DBGridRecipe->SetSelected({"QTY\t10\tQty", "PROD_NAME\t32\tProduct Name\tT", "UNITWEIGHT\t8\tUnit Weight\tT",
                               "WEIGHT\t10\tWeight\tT", "QTYPALLET\t4\tQty Pal\tT", "MUD_NAME\t24\tWholesaler\tT"});
    DBMemoDescription = new TDBMemo(Tab_EditRecipes);
    DBMemoDescription->setObjectName("DBMemoDescription");
    DBMemoDescription->SetDataSource(&DSThinMakeRecipes);
    DBMemoDescription->SetDataField("PICKCOMMENT");
    DBMemoDescription->setReadOnly(true);
    lines->addWidget(DBGridRecipe, 3);
    auto* memo = new QVBoxLayout;
    memo->addWidget(new QLabel("Instructions", Tab_EditRecipes));
    memo->addWidget(DBMemoDescription, 1);
    lines->addLayout(memo, 1);
    el->addLayout(lines, 1);
    TPTotalWeight = new QLabel(Tab_EditRecipes);
    TPTotalWeight->setObjectName("TPTotalWeight");
    el->addWidget(TPTotalWeight, 0, Qt::AlignRight);
    DBGridInventory = new TwwDBGrid(Tab_EditRecipes);
    DBGridInventory->setObjectName("DBGridInventory");
    DBGridInventory->SetDataSource(&DSThinInventory);
    DBGridInventory->SetSelected({"PROD_NAME\t40\tProduced Products", "QTY_ONHAND\t7\tOn~Hand",
                                  "QTY_ALLOCATED\t7\tQty~To Use", "UNITWEIGHT\t10\tWeight", "QTYPALLET\t3\tQty~Pal",
                                  "BULKPRODUCT\t1\tFluid", "WHOLE_NAME\t40\tWholesaler"});
    DBGridInventory->SetReadOnly(true);
    el->addWidget(DBGridInventory, 1);
    auto* bottom = new QHBoxLayout;
    ELookUpInventory = new TLookupEdit(Tab_EditRecipes);
    ELookUpInventory->setObjectName("ELookUpInventory");
    Eqty = new TAdvEdit(Tab_EditRecipes);
    Eqty->setObjectName("Eqty");
    // Signed because the sign carries the meaning: a quantity above zero is a product made, zero
    // or below is an ingredient used. The picture, the grid colours and the weight balance all
    // rely on it.
    Eqty->SetSigned(true);
    Eqty->SetPrecision(3);
    BtOthers = button(Tab_EditRecipes, "BtOthers", "Others");
    bottom->addWidget(new QLabel("LookUp", Tab_EditRecipes));
    bottom->addWidget(ELookUpInventory, 2);
    bottom->addWidget(new QLabel("Qty", Tab_EditRecipes));
    bottom->addWidget(Eqty);
    bottom->addWidget(BtOthers);
    el->addLayout(bottom);
    PopupOthers = new TPopupMenu(this);

    DBGridOrders->OnDblClick = [this](TwwDBGrid*) { DBGridOrdersDblClick(); };
    DBGridOrders->OnRowChanged = [this](TwwDBGrid*) { DisplayRecipe(); };
    // The highlight is tested first, so a selected row looks the same whether or not its recipe is
    // active.
    DBGridOrders->OnCalcCellColors = [](TGridCell& cell, TCellColors& colors) {
        if (cell.Highlight) GridCellHighlight(colors);
        else if (cell.AsString("RECIPE_STATUS") != QLatin1String("T")) colors.FontColor = ToQColor(0x000080);
    };
    DBGridRecipe->OnCalcCellColors = [](TGridCell& cell, TCellColors& colors) {
        if (cell.Highlight) {
            GridCellHighlight(colors);
            return;
        }
        const QString field = cell.Field ? cell.Field->FieldName.toUpper() : QString();
        if (cell.Field && cell.Field->DataType() != ftString && cell.Field->DataType() != ftWideString)
            colors.Font.setBold(true);
        if (field == QLatin1String("QTY"))
            colors.Brush = cell.AsString("QTY").toDouble() > 0 ? ToQColor(clAqua) : ToQColor(0x0000DD);
        if (field == QLatin1String("WEIGHT")) colors.Brush = ToQColor(clInfoBk);
        if (field == QLatin1String("MUD_NAME")) {
            if (cell.AsString("MUD_NAME") == QVN_Login().CurrentMudName) colors.Font.setBold(true);
            else colors.FontColor = Qt::blue;
        }
        // A pallet quantity of zero is written in white so that it disappears on a white cell
        // instead of showing a meaningless 0.
        if (field == QLatin1String("QTYPALLET") && cell.AsString("QTYPALLET").toDouble() == 0) colors.FontColor = Qt::white;
    };
    DBGridInventory->OnDblClick = [this](TwwDBGrid*) { DBGridInventoryDblClick(); };
    ELookUpRecipes->OnChange = [this](TLookupEdit*) { ELookUpRecipesChange(); };
    // FLookupAttached is the switch that lets code put text in this box without querying the stock
    // again. DBGridInventoryDblClick turns it off to show the picked name, and EqtyKeyPress turns
    // it back on.
    ELookUpInventory->OnChange = [this](TLookupEdit*) {
        if (FLookupAttached) ELookUpInventoryChange();
    };
    OnQuantityEntered(Eqty, [this] { EqtyKeyPress(); });
    // If the lookup is still attached, no product has been picked by double click yet, so the
    // focus is sent to the stock grid instead of letting a quantity be typed for nothing.
    Eqty->OnEnter = [this](TAdvEdit*) {
        if (FLookupAttached) SafeSetFocus(DBGridInventory);
    };
    connect(BtShowAll, &TColorSpeedButton::clicked, this, [this] { ELookUpRecipes->SetLookupText(QStringLiteral("#")); });
    connect(BTShowDeactivatedRecipes, &TColorSpeedButton::clicked, this, [this] { BTShowDeactivatedRecipesClick(); });
    connect(BtOthers, &TColorSpeedButton::clicked, this, [this] { BtOthersClick(); });
    // Uses clicked, not toggled: DisplayRecipe calls setChecked for each row it shows, and that
    // emits toggled but not clicked. With toggled, merely moving through the list would edit
    // recipes.
    connect(CheckActive, &QCheckBox::clicked, this, [this](bool on) {
        if (!HasRow(&ThinMakeRecipes)) return;
        ThinMakeRecipes.Edit();
        SetField(ThinMakeRecipes, "RECIPE_STATUS", on ? "T" : "F");
        ThinMakeRecipes.Post();
    });
    // Every change of the grid's line is saved at once, and its weight follows the
    // quantity typed there.
    ThinMakeRecipeItems.BeforePost = [this](TDataSet* ds) {
        // Inserted lines are left alone because EqtyKeyPress has already set their weight. For an
        // edited line, a QTY of -3 with a UNITWEIGHT of 50 stores a WEIGHT of -150, keeping the
        // sign that the balance needs.
        if (ds->State() != dsEdit) return;
        SetField(*ds, "WEIGHT", ds->FieldByName("QTY")->AsFloat() * ds->FieldByName("UNITWEIGHT")->AsFloat());
    };
    DSThinMakeRecipeItems.OnUpdateData = [this](TDataSource*) { GetTotalWeight(); };
    // A scroll-area widget receives its mouse events on the viewport, so a filter on the memo
    // itself would not see the clicks.
    DBMemoDescription->viewport()->installEventFilter(this);
    // Waiting changes are applied before a tab is left. Whatever is still pending afterwards could
    // not be saved, and the change of tab is then refused so that the user stays with those rows.
    PageControl->OnChanging = [this](TPageControl*, bool& allow) {
        DoApplyUpdates();
        allow = !ThinMakeRecipes.HasPendingChanges() && !ThinMakeRecipeItems.HasPendingChanges();
    };
    // The Mud Products tab has no content of its own: choosing it opens the products form and then
    // returns to the edit tab. It is caught here because PageControlChange handles only the other
    // two tabs.
    PageControl->OnChange = [this](TPageControl*) {
        if (PageControl->ActivePage() == Tab_MudProducts) {
            MudProductsTabShown();
            return;
        }
        PageControlChange();
    };
    FormCreate();
    BtCreateRecipes->hide();
    PageControl->SetActivePage(Tab_Recipes);
}

TFProdMakeARecipe::~TFProdMakeARecipe()
{
    if (FProdMakeARecipe == this) FProdMakeARecipe = nullptr;
}

// Runs modally and does not use its argument; the window that FormClose brings back is the
// session's RecipeCaller.
void TFProdMakeARecipe::Execute(QWidget* caller)
{
    (void)caller;
    exec();
}

void TFProdMakeARecipe::FormShow()
{
    TFBase::FormShow();
    // Forgets the recipe of the last visit, so that RecipesTabShown does not jump to it when the
    // form is opened again.
    RecipeToLocate = 0;
    // Slightly below zero; ELookUpInventoryChange passes it to the stock query as a parameter.
    ZeroThreshold = -0.00005;
    // The filter and the button caption must be reset together: BTShowDeactivatedRecipesClick
    // works out its next state from the filter alone, and the caption names what that click will
    // do.
    StatusFilter = QStringLiteral("T");
    BTShowDeactivatedRecipes->SetCaption(QStringLiteral("Show Deactivated Recipes"));
    Tab_Recipes->SetTabVisible(true);
    PageControl->SetActivePage(Tab_Recipes);
    PageControlChange();
}

void TFProdMakeARecipe::FormClose()
{
    TFBase::FormClose();
    // An exception while showing the caller again is swallowed so that it cannot interrupt the
    // closing of this form.
    try {
        if (QWidget* caller = QVN_Login().RecipeCaller) caller->show();
    } catch (const std::exception&) {
    }
}

// Runs from the page control's OnChange and also directly after SetActivePage in several methods.
// The flag makes a nested call return at once, so setting up a tab cannot start another set-up
// inside itself.
void TFProdMakeARecipe::PageControlChange()
{
    if (FInPageChange) return;
    FInPageChange = true;
    TTabSheet* tab = PageControl->ActivePage();
    if (tab == Tab_Recipes) RecipesTabShown();
    else if (tab == Tab_EditRecipes) EditTabShown();
    FInPageChange = false;
}

void TFProdMakeARecipe::RecipesTabShown()
{
    TQVN_Session& s = QVN_Login();
    // Editing needs both the user's right and a products dataset that is not read-only. Without
    // them the editing buttons give way to BtCreateRecipes, which leads to the request for rights.
    const bool mayEdit = HasRight(urCanEditProducts) && !(DM && DM->ThinProducts.ReadOnly);
    for (TColorSpeedButton* b : {BtCancel, BtInsert, BtDelete, BtPost}) b->setVisible(mayEdit);
    BtPrint->hide();
    BtPost->SetCaption(QStringLiteral("Post"));
    BtCreateRecipes->setVisible(!mayEdit);
    if (!mayEdit) {
        BtCreateRecipes->SetCaption(QStringLiteral("Add / Edit or Delete Recipes"));
        // This flag sits on the shared dataset and is read again a few lines up, so mayEdit stays
        // false on later visits for as long as the flag is set.
        if (DM) DM->ThinProducts.ReadOnly = true;
    }
    AdJustToolBar();
    LComment1->setText(s.CurrentHouseName);
    LComment2->setText(s.CurrentMudName);
    // Both other tabs stay hidden until EditTabShown shows them, so the way into a recipe is the
    // double click, which sets EditedRecipeKey first.
    Tab_EditRecipes->SetTabVisible(false);
    Tab_MudProducts->SetTabVisible(false);
    FRecipeLookupText.clear();
    ELookUpRecipes->SetLookupText(QStringLiteral("#"));
    // EditTabShown stored the key of the recipe being edited; coming back selects that row again.
    // This has to follow the lookup above, which reopens the list, and the key is cleared so that
    // it works only once.
    if (RecipeToLocate > 0) ThinMakeRecipes.Locate(QStringLiteral("RECIPE_UNIQUENUM"), RecipeToLocate, {});
    RecipeToLocate = 0;
    PopUpOthersFill();
}

void TFProdMakeARecipe::EditTabShown()
{
    TQVN_Session& s = QVN_Login();
    BtCancel->hide();
    BtPrint->hide();
    BtInsert->show();
    BtDelete->show();
    BtPost->show();
    BtPost->SetCaption(QStringLiteral("Save"));
    AdJustToolBar();
    Tab_EditRecipes->SetTabVisible(true);
    Tab_MudProducts->SetTabVisible(true);
    LComment1->setText(s.CurrentHouseName);
    LComment2->setText(s.CurrentMudName);
    // The session is refreshed before its wholesaler number is read on the next line, since s is a
    // reference and shows the current values.
    UpdateSessionVars();
    // Each entry to this tab starts with the user's own stock. BtOthers compares OwnerFilter with
    // this same number to choose its caption.
    OwnerFilter = QString::number(s.MudBuySellUniqueNum);
    RecipeToLocate = HasRow(&ThinMakeRecipes) ? FieldInt(ThinMakeRecipes, "RECIPE_UNIQUENUM") : 0;
    LRecipeName->setText(HasRow(&ThinMakeRecipes) ? FieldText(ThinMakeRecipes, "RECIPE_NAME") : QString());
    // A "*" becomes an empty pattern and so lists all names. Text from an earlier visit is kept,
    // and its rows with it.
    if (ELookUpInventory->text().isEmpty()) ELookUpInventory->SetLookupText(QStringLiteral("*"));
    GetTotalWeight();
    SafeSetFocus(ELookUpInventory);
}

// Opens the products form over this one, then returns to the edit tab and tries to select the
// product named in the session. DM must exist, as it is used without a test.
void TFProdMakeARecipe::MudProductsTabShown()
{
    TQVN_Session& s = QVN_Login();
    // Seeds the session with the current stock product; the same field is read again after the
    // products form closes, so it may hold another name by then.
    s.PickedProductName = HasRow(&DM->ThinInventory) ? FieldText(DM->ThinInventory, "PROD_NAME") : QString();
    // Opened from the register, the editor finds it showing under itself: no second one.
    if (!(FMudProducts && FMudProducts->isVisible())) {
        s.CallingForm = this;
        // Owns the products form only when none existed before; it is destroyed at the end of this
        // block, after Execute has returned. An existing form is borrowed and left alive.
        std::unique_ptr<TFMudProducts> own;
        TFMudProducts* products = FMudProducts;
        if (!products) {
            own = std::make_unique<TFMudProducts>(this);
            products = own.get();
        }
        products->Execute(this);
        show();
        s.CallingForm = nullptr;
    }
    // The stock is read again so that products changed in the other form show here. A failure is
    // ignored, as the search below queries the stock anyway.
    if (DM->ThinInventory.Active()) {
        try {
            DM->ThinInventory.ReopenKeepPosition();
        } catch (const std::exception&) {
        }
    }
    if (WaitStateOn()) EndWait();
    PageControl->SetActivePage(Tab_EditRecipes);
    const QString name = s.PickedProductName.trimmed();
    if (!name.isEmpty()) BtOthers->SetColorEnd(clBtnFace);
    // Resets OwnerFilter to the user's own stock, so the search that follows looks there and not
    // at another wholesaler.
    EditTabShown();
    if (name.isEmpty()) return;
    // The picked product is searched by its first letters, a few rows at a time.
    TThinClientDataSet& inv = DM->ThinInventory;
    const int rows = inv.RowsToReturn;
    inv.RowsToReturn = 24;
    // Each pass first looks for the full name in the rows at hand and only then widens the prefix.
    // For "BARITE" it tries the present rows, then B, BA, BAR and so on, stopping at the first set
    // that holds the name. At most 20 letters are tried, with 24 rows asked for each time.
    for (int n = 1; n <= std::min<int>(20, int(name.size())); ++n) {
        if (inv.Active() && inv.Locate(QStringLiteral("PROD_NAME"), name, {})) break;
        s.LookupRequested = true;
        ELookUpInventory->SetLookupText(name.left(n));
    }
    // The limit belongs to the shared stock dataset, so the earlier value must come back or later
    // lookups would be cut to 24 rows.
    inv.RowsToReturn = rows;
    s.LookupRequested = false;
}

void TFProdMakeARecipe::ELookUpRecipesChange()
{
    TQVN_Session& s = QVN_Login();
    // Reopening the list would replace rows that still have unsaved changes, so the lookup stops
    // when MsgNeedToPost reports some.
    if (!ELookUpRecipes->isEnabled() || MsgNeedToPost()) return;
    TWaitScope wait;
    QString text = FRecipeLookupText;
    if (!PrepareLookupText(ELookUpRecipes, text)) return;
    FRecipeLookupText = text;
    // The text is a prefix: "MUD" is sent as "MUD%", while "*" is emptied and sent as "%", which
    // matches all names.
    const QString pattern = text == QLatin1String("*") ? QString() : text;
    ELookUpRecipes->SetBusy(true);
    ThinOpen(&ThinMakeRecipes, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, pattern + "%", StatusFilter});
    if (ThinMakeRecipes.Active() && !ThinMakeRecipes.IsEmpty()) ThinMakeRecipes.First();
    ELookUpRecipes->SetBusy(false);
    // Called even when nothing was found, because it also clears the dates and hides the picture
    // of the recipe shown before.
    DisplayRecipe();
}

void TFProdMakeARecipe::BTShowDeactivatedRecipesClick()
{
    // Here all means that the list is about to show every status: "T" is exchanged for "%%", a
    // pattern that matches any text, and the next click goes back to "T".
    const bool all = StatusFilter == QLatin1String("T");
    StatusFilter = all ? QStringLiteral("%%") : QStringLiteral("T");
    BTShowDeactivatedRecipes->SetCaption(all ? QStringLiteral("Show Activate Recipes")
                                             : QStringLiteral("Show Deactivated Recipes"));
    FRecipeLookupText.clear();
    ELookUpRecipes->SetLookupText(QStringLiteral("#"));
}

void TFProdMakeARecipe::DisplayRecipe()
{
    // Pending events run first and can move the current row, so the row is read only after this
    // call.
    QCoreApplication::processEvents();
    const bool row = HasRow(&ThinMakeRecipes);
    CheckActive->setChecked(row && FieldText(ThinMakeRecipes, "RECIPE_STATUS") == QLatin1String("T"));
    auto date = [this](const char* f) {
        TField* field = ThinMakeRecipes.FindField(QLatin1String(f));
        return field && !field->IsNull() ? field->AsDateTime().toString("MMM dd, yyyy") : QString();
    };
    LDateEntered->setText(row ? date("DATE_ENTERED") : QString());
    LDateModified->setText(row ? date("DATE_MODIFIED") : QString());
    // A row just inserted still has key 0 and no stored lines, so there is nothing to draw.
    if (!row || FieldInt(ThinMakeRecipes, "RECIPE_UNIQUENUM") <= 0) {
        MakeARecipeImage->hide();
        return;
    }
    DrawRecipeImage(FieldInt(ThinMakeRecipes, "RECIPE_UNIQUENUM"), ScrollBoxRecipeImage, MakeARecipeImage);
}

// ---------------------------------------------------------------------------------------
// The picture

void TFProdMakeARecipe::DrawRecipeImage(int key, QScrollArea* box, QLabel* image)
{
    TQVN_Session& s = QVN_Login();
    // Events are processed both below and in DisplayRecipe, so a further row change can arrive
    // while a query or a resize is going on; such a call is dropped.
    if (s.ThinOpenBusy || PictureResizing || !image) return;
    const int zoom = ReadScreenZoomSetting();
    // Scales a length by the zoom in percent and rounds it: at 150, S(450) gives 675 and S(62)
    // gives 93.
    auto S = [zoom](int n) { return int(std::lround(double(n) * zoom / 100.0)); };
    // Column positions on the sheet. Names start at Q and quantities end 8 pixels before it, unit
    // weights end at UW, and weights end at R, which is also the sheet's width. C is a width, not
    // a position: the band in which headings are centred, 450 - 4 = 446 at a zoom of 100.
    const int L = S(4), Q = S(62), UW = S(381), R = S(450), C = S(446);
    QCoreApplication::processEvents();
    image->hide();
    // Loads the lines into the dataset that the edit grid also shows. The picture was hidden just
    // before, so a recipe without lines, or a failed query, leaves no picture of another recipe
    // behind.
    if (!ThinOpen(&ThinMakeRecipeItems, {key}) || ThinMakeRecipeItems.IsEmpty()) return;
    // The recipe's own columns: the list's row when it is this recipe, else the server's.
    QString name, directions, user;
    QDateTime modified;
    if (HasRow(&ThinMakeRecipes) && FieldInt(ThinMakeRecipes, "RECIPE_UNIQUENUM") == key) {
        name = FieldText(ThinMakeRecipes, "RECIPE_NAME");
        directions = FieldText(ThinMakeRecipes, "PICKCOMMENT");
        user = FieldText(ThinMakeRecipes, "USER_NAME");
        if (!ThinMakeRecipes.FieldByName("DATE_MODIFIED")->IsNull())
            modified = ThinMakeRecipes.FieldByName("DATE_MODIFIED")->AsDateTime();
    } else {
        // A dataset of its own, so that drawing a recipe that is not the current row does not move
        // or reopen the list.
        TThinClientDataSet one;
        one.Name = QStringLiteral("ThinRecipeHead");
        one.SetThinClientSocket(ThinMakeRecipes.ThinClientSocket());
        one.SetSQLText(StatementText(QStringLiteral("Select_RECIPES")));
        if (ThinOpen(&one, {key})) {
            name = FieldText(one, "RECIPE_NAME");
            directions = FieldText(one, "PICKCOMMENT");
            user = FieldText(one, "USER_NAME");
            if (!one.FieldByName("DATE_MODIFIED")->IsNull()) modified = one.FieldByName("DATE_MODIFIED")->AsDateTime();
        }
    }
    const int boxHeight = box ? box->height() : 500;
    // As tall as this recipe needs: its lines, at most three headings, the sums and the
    // wrapped directions, with room to spare; the drawn height crops it.
    // Measured as the texts below are measured.
    auto metrics = [S](int size, bool bold) {
        // Takes the unscaled size and scales it itself, whereas the font helper further down
        // expects a size already scaled. Mixing the two would make the measured height differ from
        // the drawn one.
        QFont f(QStringLiteral("Arial"));
        f.setPointSize(S(size));
        f.setBold(bold);
        return QFontMetrics(f);
    };
    auto step = [&metrics](int size, bool bold) {
        const QFontMetrics m = metrics(size, bold);
        return std::max({m.height(), m.lineSpacing(), m.size(Qt::TextSingleLine, QStringLiteral("Xg")).height()}) + 1;
    };
    const int smallH = step(7, true), largeH = step(8, true);
    // Wraps at UW - Q, the same width in which the directions are drawn later, so both give the
    // same number of lines. The height of 1 << 20 only serves as no limit.
    const int wrapped =
        directions.isEmpty()
            ? 0
            : metrics(7, false).boundingRect(QRect(0, 0, std::max(1, UW - Q), 1 << 20), Qt::TextWordWrap, directions).height();
    // With 5 lines, smallH 12, largeH 14 and no directions: 10 + 28 + 84 + 132 + 28 + 0 + 56 = 338
    // pixels. A new block in the drawing below needs its height added here, or it may be cut off.
    const int needed = 10 + 2 * largeH + 3 * (2 * largeH) + (ThinMakeRecipeItems.RecordCount() + 6) * smallH + 2 * largeH +
                       wrapped + 4 * largeH;
    QPixmap sheet(R, std::max(needed, boxHeight));
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(Qt::white);
    p.setPen(Qt::black);
    p.drawRect(0, 0, width(), height());
    auto font = [&p](int size, bool bold, QColor colour) {
        QFont f(QStringLiteral("Arial"));
        f.setPointSize(size);
        f.setBold(bold);
        p.setFont(f);
        p.setPen(colour);
    };
    // Measures in the painter's current font, so font must be called before extent, centred or
    // rightAt. Each of the writing helpers returns the text's height, which the code below uses to
    // move y down.
    auto extent = [&p](const QString& t) { return QFontMetrics(p.font()).size(Qt::TextSingleLine, t); };
    // Text at its top-left corner, as the canvas writes it.
    auto text = [&p, &extent](int x, int y, const QString& t) {
        const QSize e = extent(t);
        p.drawText(QRect(x, y, e.width(), e.height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, t);
        return e.height();
    };
    // At a zoom of 100, a title 100 pixels wide in the band of 446 from 4 starts at 4 + 173 = 177.
    auto centred = [&](int from, int band, int y, const QString& t) {
        return text(from + (band - extent(t).width()) / 2, y, t);
    };
    auto rightAt = [&](int end, int y, const QString& t) { return text(end - extent(t).width(), y, t); };
    const QColor blue(0, 0, 255), navy(0, 0, 128), grey(128, 128, 128), red(255, 0, 0), darkRed(0xDD, 0, 0);
    int y = 10;
    font(S(8), true, blue);
    y += centred(L, R - L, y, QStringLiteral("RECIPE NAME"));
    font(S(8), true, Qt::black);
    int last = centred(L, R - L, y, name);
    y += last;
    font(S(7), true, blue);
    rightAt(UW, y, QStringLiteral("Unit Weight"));
    ThinMakeRecipeItems.First();
    // The pallet quantity of the first line stands for the whole recipe, and its fraction is
    // dropped.
    const int qp = int(ThinMakeRecipeItems.FieldByName("QTYPALLET")->AsFloat());
    const QString qpText = qp == 0 ? QStringLiteral("Q/P: N/A") : "Q/P: " + QString::number(qp);
    font(S(7), true, qp == 0 ? red : QColor(Qt::black));
    const int qpLeft = R - extent(qpText).width();
    text(qpLeft, y, qpText);
    font(S(7), true, blue);
    // Writes the label in blue over the black or red text at the same place. This fits because
    // both use the same bold font and size, and the opaque background covers what was there.
    text(qpLeft, y, QStringLiteral("Q/P:"));
    // Sums of products and ingredients in ten-thousandths, kept as whole numbers so that adding
    // many weights gathers no binary rounding error: 12.5 is added as 125000.
    qint64 P = 0, I = 0;
    bool productHead = false, ingredientsHead = false;
    for (ThinMakeRecipeItems.First(); !ThinMakeRecipeItems.Eof(); ThinMakeRecipeItems.Next()) {
        const double qty = ThinMakeRecipeItems.FieldByName("QTY")->AsFloat();
        if (qty > 0 && !productHead) {
            productHead = true;
            y += last;
            font(S(8), true, blue);
            last = centred(L, C, y, QStringLiteral("PRODUCT"));
            y += last;
        } else if (qty <= 0 && !ingredientsHead) {
            productHead = false;
            ingredientsHead = true;
            y += last;
            font(S(8), true, blue);
            last = centred(L, C, y, QStringLiteral("INGREDIENTS"));
            y += last;
        }
        font(S(7), true, Qt::black);
        rightAt(Q - 8, y, N2(qty));
        font(S(7), false, Qt::black);
        text(Q, y, FieldText(ThinMakeRecipeItems, "PROD_NAME"));
        rightAt(UW, y, N2(ThinMakeRecipeItems.FieldByName("UNITWEIGHT")->AsFloat()));
        // Ingredient weights are stored negative; the picture prints and sums them as positive
        // amounts and shows the balance separately as a difference.
        const double weight = std::fabs(ThinMakeRecipeItems.FieldByName("WEIGHT")->AsFloat());
        if (productHead) P = qint64(std::nearbyint(weight * 10000 + double(P)));
        if (ingredientsHead) I = qint64(std::nearbyint(weight * 10000 + double(I)));
        font(S(7), true, Qt::black);
        last = rightAt(R, y, N2(weight));
        y += last;
    }
    font(S(7), true, Qt::black);
    last = rightAt(R, y, QStringLiteral("------------"));
    y += last;
    last = rightAt(R, y, N2(double(I) / 10000));
    y += 2 * last;
    font(S(7), false, Qt::black);
    rightAt(UW, y, QStringLiteral("Difference"));
    font(S(7), true, P - I < 0 ? darkRed : QColor(Qt::black));
    last = rightAt(R, y, N2(double(P - I) / 10000));
    y += 2 * last;
    if (!directions.isEmpty()) {
        font(S(8), true, blue);
        const int h = centred(4, C, y, QStringLiteral("DIRECTIONS"));
        y += h;
        font(S(7), false, navy);
        const QRect area(Q, y, UW - Q, sheet.height() - y);
        const QRect used = p.boundingRect(area, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, directions);
        p.drawText(area, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, directions);
        y += h + used.height();
        last = h;
    }
    // Fills short recipes down to the box. With a box of 500, last 12 and y 300, y becomes 484;
    // adding a date height of 14 gives 498, which is still below 500, so the picture ends at 496.
    if (y < boxHeight - last) y = boxHeight - last - 4;
    font(S(8), false, Qt::black);
    const QString when = modified.isValid() ? QLocale(QLocale::English).toString(modified, "MMM dd, yyyy") : QString();
    const int dateH = extent(when.isEmpty() ? QStringLiteral("X") : when).height();
    if (!when.isEmpty()) text(L, 10, when);
    p.setPen(grey);
    if (!user.isEmpty()) text(L, 10 + dateH, "Prepared by " + user);
    y += dateH;
    if (y < boxHeight) y = boxHeight - 4;
    // Painting must end before the sheet is copied.
    p.end();
    image->setPixmap(sheet.copy(0, 0, R, std::min(y, sheet.height())));
    // The scroll area is not set to resize its widget, so the label must take the picture's size
    // itself for the scroll bars to fit.
    image->resize(R, std::min(y, sheet.height()));
    image->show();
}

// ---------------------------------------------------------------------------------------
// Recipes tab

void TFProdMakeARecipe::BtInsertClick()
{
    if (PageControl->ActivePage() == Tab_Recipes) {
        if (!ThinMakeRecipes.Active()) return;
        // Moving to the first row makes the new one appear at the top of the list. Its key stays 0
        // until DBGridOrdersDblClick or BtPostClick assigns one.
        ThinMakeRecipes.First();
        ThinMakeRecipes.Insert();
        SafeSetFocus(DBGridOrders);
        return;
    }
    // On the edit tab Insert does the same as a double click on the stock row: it picks the
    // product and goes to the quantity.
    DBGridInventoryDblClick();
}

void TFProdMakeARecipe::DBGridOrdersDblClick()
{
    TQVN_Session& s = QVN_Login();
    DBGridOrders->setEnabled(false);
    // Enables the grid again on every way out, including the early returns and exceptions. It is
    // disabled meanwhile so that another double click cannot start this method a second time while
    // a question or query is open.
    struct TOn {
        TwwDBGrid* G;
        ~TOn() { G->setEnabled(true); }
    } on{DBGridOrders};
    if (!ThinMakeRecipes.Active()) return;
    if (DeleteMode && ThinMakeRecipes.HasPendingChanges()) {
        MsgNeedToPost();
        return;
    }
    // An open edit is posted before the key and name are read, so that they come from the finished
    // row.
    if (ThinMakeRecipes.State() == dsInsert || ThinMakeRecipes.State() == dsEdit) ThinMakeRecipes.Post();
    EditedRecipeKey = FieldInt(ThinMakeRecipes, "RECIPE_UNIQUENUM");
    const bool entered = !ThinMakeRecipes.FieldByName("DATE_ENTERED")->IsNull();
    const QString prefix = entered ? QStringLiteral("Modified by ") : QStringLiteral("Created by: ");
    TField* modified = ThinMakeRecipes.FieldByName("DATE_MODIFIED");
    if (!modified->IsNull()) {
        const QDateTime now = QVN_LoginForm ? QVN_LoginForm->Getlocaltimestamp() : QDateTime::currentDateTime();
        const double minutes = modified->AsDateTime().secsTo(now) / 60.0;
        // Asks only when the last change is more than five minutes old. A recipe modified at 10:00
        // opens directly at 10:04 and asks at 10:06; a new row has no date and skips the question.
        if (minutes > 5 &&
            ShowMessageBox("Do you want to Edit the Recipe: \r\r" + FieldText(ThinMakeRecipes, "RECIPE_NAME") + "\r\r" +
                               prefix + FieldText(ThinMakeRecipes, "USER_NAME") + " on " +
                               ThinMakeRecipes.FieldByName("DATE_ENTERED")->AsString(),
                           mtConfirmation, mbYes | mbNo) != mrYes)
            return;
    }
    const QString name = FieldText(ThinMakeRecipes, "RECIPE_NAME").trimmed();
    // A recipe cannot be opened without a name. If the row is new, it is also dropped from the
    // cache, and the list is read again without it.
    if (name.isEmpty()) {
        if (EditedRecipeKey == 0) {
            ThinMakeRecipes.CancelPendingChanges();
            ThinMakeRecipes.ReopenKeepPosition();
        }
        return;
    }
    try {
        TWaitScope wait;
        if (EditedRecipeKey > 0) {
            // The shared lines dataset may still hold what the picture loaded last, so the lines
            // are opened explicitly for this key.
            ThinOpen(&ThinMakeRecipeItems, {EditedRecipeKey});
            ExecSQLAndCommit(StatementText(QStringLiteral("Update_RECIPES"), {},
                                           {{QStringLiteral("RECIPE_UNIQUENUM"), EditedRecipeKey}}));
            CommitRetain();
        } else {
            ELookUpInventory->SetLookupText(QString());
            // The typed row served only to collect the name, which was copied above. It is thrown
            // away, the list is reopened with all names under the current status filter, and a
            // complete row with a real key is added instead.
            EditedRecipeKey = DM->UniqueNum();
            ThinMakeRecipes.CancelPendingChanges();
            ThinOpen(&ThinMakeRecipes, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, "%", StatusFilter});
            ThinOpen(&ThinMakeRecipeItems, {EditedRecipeKey});
            ThinMakeRecipes.Append();
            SetField(ThinMakeRecipes, "RECIPE_UNIQUENUM", EditedRecipeKey);
            SetField(ThinMakeRecipes, "HOUSE_UNIQUENUM", s.CurrentHouseUniqueNum);
            SetField(ThinMakeRecipes, "MUD_UNIQUENUM", s.CurrentMudUniqueNum);
            SetField(ThinMakeRecipes, "RECIPE_NAME", name.left(40));
            SetField(ThinMakeRecipes, "RECIPE_STATUS", "T");
            SetField(ThinMakeRecipes, "RECIPE_TYPE", QString());
            ThinMakeRecipes.Post();
            // A refused write is reported through this flag, so it is cleared just before applying
            // and tested just after. The throw leads to the catch below, which returns before the
            // edit tab can be shown for a recipe that was not stored.
            SQLErrorRaised = false;
            ThinMakeRecipes.ApplyCachedUpdates(2);
            if (SQLErrorRaised) throw std::runtime_error("refused");
            ThinMakeRecipeItems.CancelPendingChanges();
            // The row as the server stamped it: who made it and when.
            ThinMakeRecipes.ReopenKeepPosition();
            ThinMakeRecipes.Locate(QStringLiteral("RECIPE_UNIQUENUM"), EditedRecipeKey, {});
        }
    } catch (const std::exception&) {
        return;
    }
    PageControl->SetActivePage(Tab_EditRecipes);
    PageControlChange();
}

void TFProdMakeARecipe::BtDeleteClick()
{
    TFBase::BtDeleteClick();
    if (PageControl->ActivePage() == Tab_Recipes) {
        if (!HasRow(&ThinMakeRecipes)) return;
        // Deleting a whole recipe asks first and then waits in the cache until it is applied.
        // Deleting a line on the edit tab asks nothing and takes effect on the server directly.
        if (ShowMessageBox("Delete Recipe " + FieldText(ThinMakeRecipes, "RECIPE_NAME") + " ?", mtConfirmation,
                           mbYes | mbNo) == mrYes)
            ThinMakeRecipes.Delete();
        return;
    }
    if (!HasRow(&ThinMakeRecipeItems)) return;
    ThinMakeRecipeItems.Delete();
    GetTotalWeight();
}

void TFProdMakeARecipe::BtPostClick()
{
    if (PageControl->ActivePage() == Tab_Recipes && HasRow(&ThinMakeRecipes) &&
        FieldInt(ThinMakeRecipes, "RECIPE_UNIQUENUM") == 0) {
        // A new row takes two presses. The first only posts the open insert in the grid and
        // returns with the key still 0; the second finds the row in browse state, gives it a key
        // and goes on to the base class.
        if (ThinMakeRecipes.State() != dsBrowse) {
            ThinMakeRecipes.Post();
            return;
        }
        // A row without a name gets no key and is not passed on for saving.
        if (FieldText(ThinMakeRecipes, "RECIPE_NAME").trimmed().isEmpty()) return;
        ThinMakeRecipes.Edit();
        SetField(ThinMakeRecipes, "RECIPE_UNIQUENUM", DM->UniqueNum());
        ThinMakeRecipes.Post();
    }
    TFBase::BtPostClick();
    // After a refused save the list is read again, so that it shows what the server really holds.
    if (PageControl->ActivePage() == Tab_Recipes && SQLErrorRaised && ThinMakeRecipes.Active())
        ThinMakeRecipes.ReopenKeepPosition();
}

// On the edit tab Close means back to the list; the form itself closes only from another tab.
// Either way, unsaved changes stop it.
void TFProdMakeARecipe::BtCloseClick()
{
    if (PageControl->ActivePage() == Tab_EditRecipes) {
        if (MsgNeedToPost()) return;
        PageControl->SetActivePage(Tab_Recipes);
        PageControlChange();
        return;
    }
    if (MsgNeedToPost()) return;
    TFBase::BtCloseClick();
}

void TFProdMakeARecipe::BtCreateRecipesClick()
{
    auto* who = new TFMudCo_TryToEdit(this);
    // The required right and the blocked action are set before FormShow so that the form can use
    // them when it appears.
    who->RequiredRightsCode = RequiredRightCode;
    who->BlockedAction = BtCreateRecipes->Caption();
    who->FormShow();
}

void TFProdMakeARecipe::CopySelectedRecipeClick()
{
    TQVN_Session& s = QVN_Login();
    if (ArchiveReadOnly || !HasRow(&ThinMakeRecipes)) return;
    const QString name = FieldText(ThinMakeRecipes, "RECIPE_NAME");
    const QString caption = "Copy " + name + " to";
    const QString prompt = "Enter a New Recipe Name to Copy " + name + " to";
    // AskCopyName, when set, answers in place of the dialog. A cancelled dialog returns an empty
    // string, which ends the copy just like a blank name.
    const QString answer =
        (AskCopyName ? AskCopyName(caption, prompt) : QInputDialog::getText(this, caption, prompt)).trimmed();
    if (answer.isEmpty()) return;
    if (!ThinOpen(&ThinCopyAsNewRecipes, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum,
                                          FieldInt(ThinMakeRecipes, "RECIPE_UNIQUENUM"), answer.left(40)}))
        return;
    // The statement makes the copy and returns the key of the new recipe. Only a key above zero is
    // committed; the list is then reopened, because the new row must be in it before Locate can
    // select it.
    const int key = FieldInt(ThinCopyAsNewRecipes, "NEW_RECIPE_UNIQUENUM");
    if (key <= 0) return;
    CommitRetain();
    ThinMakeRecipes.ReopenKeepPosition();
    ThinMakeRecipes.Locate(QStringLiteral("RECIPE_UNIQUENUM"), key, {});
    SafeSetFocus(DBGridOrders);
}

// ---------------------------------------------------------------------------------------
// Edit Recipes tab

void TFProdMakeARecipe::ELookUpInventoryChange()
{
    TQVN_Session& s = QVN_Login();
    if (!ELookUpInventory->isEnabled() || !DM) return;
    // The caption names where a click leads: "Others" while the user's own stock is shown, "Home"
    // while another wholesaler's is.
    BtOthers->SetCaption(OwnerFilter == QString::number(s.MudBuySellUniqueNum) ? QStringLiteral("Others")
                                                                               : QStringLiteral("Home"));
    TWaitScope wait;
    QString text = FProductLookupText;
    if (!PrepareLookupText(ELookUpInventory, text)) return;
    FProductLookupText = text;
    ELookUpInventory->SetBusy(true);
    TThinClientDataSet& inv = DM->ThinInventory;
    // Set on each lookup, as the constructor leaves the source empty when DM did not exist yet.
    DSThinInventory.SetDataSet(&inv);
    const int rows = inv.RowsToReturn;
    // Any limit below 1 is turned into -1 for this query, while a real limit such as the 24 set by
    // MudProductsTabShown is kept. The caller's value is restored after opening.
    if (rows < 1) inv.RowsToReturn = -1;
    inv.SetOrderBy(QStringLiteral("PROD_NAME,WHOLE_ORDER,UNITWEIGHT"));
    const QString pattern = text == QLatin1String("*") ? QString() : text;
    // The values must follow the order of the statement's parameters. A session without a product
    // type falls back to "I", and an empty owner becomes "%%", which matches any owner.
    ThinOpen(&inv, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum,
                    s.CurrentProductType.isEmpty() ? QStringLiteral("I") : s.CurrentProductType, 1, pattern + "%",
                    ZeroThreshold, OwnerFilter.isEmpty() ? QStringLiteral("%%") : OwnerFilter});
    if (inv.Active() && !inv.IsEmpty()) inv.First();
    inv.RowsToReturn = rows;
    ELookUpInventory->SetBusy(false);
}

void TFProdMakeARecipe::DBGridInventoryDblClick()
{
    if (!DM || !HasRow(&DM->ThinInventory)) return;
    // Must come before the text is set. Otherwise the name would start a new lookup and the picked
    // row, which EqtyKeyPress reads, could be lost. The switch stays off until a quantity is
    // entered.
    FLookupAttached = false;
    ELookUpInventory->SetLookupText(FieldText(DM->ThinInventory, "PROD_NAME"));
    FocusQuantityBox(Eqty);
}

void TFProdMakeARecipe::EqtyKeyPress()
{
    // Done before the tests below, so that the lookup works again even if no line can be added.
    FLookupAttached = true;
    // A line needs a picked product, a current stock row and a recipe that already has its key; if
    // one is missing, the entry is ignored.
    if (ELookUpInventory->text().trimmed().isEmpty() || !HasRow(&DM->ThinInventory) || EditedRecipeKey <= 0) return;
    TThinClientDataSet& inv = DM->ThinInventory;
    const double qty = Eqty->FloatValue();
    try {
        if (!ThinMakeRecipeItems.Active()) ThinOpen(&ThinMakeRecipeItems, {EditedRecipeKey});
        ThinMakeRecipeItems.Append();
        SetField(ThinMakeRecipeItems, "RECIPE_UNIQUENUM", EditedRecipeKey);
        SetField(ThinMakeRecipeItems, "RECIPE_ENTRYNO", 9999);
        SetField(ThinMakeRecipeItems, "PROD_UNIQUENUM", FieldInt(inv, "PROD_UNIQUENUM"));
        SetField(ThinMakeRecipeItems, "QTY", qty);
        // Set here because the BeforePost handler skips inserted lines. A quantity of -2.5 at a
        // unit weight of 40 gives -100.
        SetField(ThinMakeRecipeItems, "WEIGHT", qty * inv.FieldByName("UNITWEIGHT")->AsFloat());
        ThinMakeRecipeItems.Post();
        // Product name and unit weight are not set on the new line, so it is read back from the
        // server. GetTotalWeight needs the name for its test for duplicates.
        ThinMakeRecipeItems.ReopenKeepPosition();
    } catch (const std::exception& e) {
        // Drops the half-made line, which would otherwise stay open in the grid after the message.
        if (ThinMakeRecipeItems.State() == dsInsert) ThinMakeRecipeItems.Cancel();
        ShowMessageBox(QString::fromUtf8(e.what()), mtError, mbOK);
        return;
    }
    // Makes the last line current, so that GetTotalWeight, which returns to where it started,
    // leaves the user there.
    ThinMakeRecipeItems.Last();
    GetTotalWeight();
    Eqty->SetFloatValue(0);
    // The lookup is emptied with the switch off, so clearing the box does not reload the stock;
    // the next typed letter does.
    FLookupAttached = false;
    ELookUpInventory->SetLookupText(QString());
    FLookupAttached = true;
    SafeSetFocus(ELookUpInventory);
}

void TFProdMakeARecipe::GetTotalWeight()
{
    // Walking through the lines, or deleting one, can call this method again through the data
    // source. The flag stops that, and the small struct clears it on every return.
    if (FWeightTotalBusy || !ThinMakeRecipeItems.Active()) return;
    FWeightTotalBusy = true;
    struct TFree {
        bool& F;
        ~TFree() { F = false; }
    } release{FWeightTotalBusy};
    TThinClientDataSet& items = ThinMakeRecipeItems;
    if (items.IsEmpty()) {
        ItemWeightTotal = FixedPoint4();
        TPTotalWeight->setText("Weight Difference  0.0");
        return;
    }
    const TBookmark here = items.Bookmark();
    // The last line is the one just added, so it alone is compared with the others. Two lines
    // count as the same when the name matches and the weights agree to the hundredth: -12.5 is
    // compared as -1250.
    items.Last();
    const QString lastName = FieldText(items, "PROD_NAME");
    const double lastWeight = std::nearbyint(items.FieldByName("WEIGHT")->AsFloat() * 100);
    const double lastUnit = items.FieldByName("UNITWEIGHT")->AsFloat();
    const int lastRow = items.RecNo();
    for (items.First(); !items.Eof(); items.Next()) {
        // Stops before the last line is compared with itself, which would always match.
        if (items.RecNo() == lastRow) break;
        if (FieldText(items, "PROD_NAME") == lastName &&
            std::nearbyint(items.FieldByName("WEIGHT")->AsFloat() * 100) == lastWeight) {
            // Remembers the earlier line before moving to the last one to delete it. The user ends
            // up on the line that remains and can change its quantity instead.
            const TBookmark earlier = items.Bookmark();
            items.Last();
            ShowMessageBox(QString::asprintf("Product: %s Weight: %f already present,", qPrintable(lastName), lastUnit) +
                               "\rModify the selected QTY.",
                           mtError, mbOK);
            items.Delete();
            SafeSetFocus(DBGridRecipe);
            items.GotoBookmark(earlier);
            return;
        }
    }
    // The weights keep their signs, so the sum is the difference between products and ingredients:
    // 100 - 60.5 - 39 shows 0.5, and a balanced recipe shows 0.0.
    FixedPoint4 total;
    for (items.First(); !items.Eof(); items.Next()) total += FixedPoint4::FromValue(items.FieldByName("WEIGHT")->AsFloat());
    ItemWeightTotal = total;
    TPTotalWeight->setText("Weight Difference  " + QString::number(total.Value(), 'f', 1));
    // Failing to return to the old row is ignored, as the total is already shown.
    try {
        items.GotoBookmark(here);
    } catch (const std::exception&) {
    }
}

void TFProdMakeARecipe::BtOthersClick()
{
    WholesalerPopup::OthersClick(this, PopupOthers, BtOthers, OwnerFilter, [this] {
        // A product picked but not yet entered leaves the switch off, and the lookup below would
        // then be ignored.
        FLookupAttached = true;
        ELookUpInventory->SetLookupText(QStringLiteral("#"));
    });
}

void TFProdMakeARecipe::PopUpOthersFill()
{
    WholesalerPopup::Fill(PopupOthers, BtOthers, QStringLiteral("PD "), [this](int wholesaler) {
        // The owner must be set before the lookup text changes, since the query started by that
        // change reads OwnerFilter.
        OwnerFilter = QString::number(wholesaler);
        FLookupAttached = true;
        ELookUpInventory->SetLookupText(QStringLiteral("#"));
    });
}
