/*
 * Lists mud products, shows and edits the current one, and hands the chosen one to the session for
 * the calling window. The constructor builds the controls over the shared DM->ThinProducts;
 * FormShow then fits them to the user's rights, warehouse and mud company, and PageControlChange
 * settles whether the list may be edited. OpenPickList fills the list from the lookup text, the
 * sort flags and the status filter. Row moves reach DBGridProductsRowChanged for rights and
 * display, and DSThinMudProductshadowDataChange for the costlier checks, which FLastKey holds to
 * one run per product.
 */
#include "masterdata/MudProducts.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/FormRegistry.h"
#include "app/Utils.h"
#include "masterdata/MudCo_TryToEdit.h"
#include "platform/data/DataSet.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/PopupMenu.h"
#include "statements/StatementRegistry.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// The destructor resets this pointer when it refers to the window being destroyed, so it does not
// dangle.
TFMudProducts* FMudProducts = nullptr;

namespace {

const QString CR = QStringLiteral("\r");
/// The user the history label leaves out: the program's own upkeep runs under this key.
constexpr int MaintenanceUserKey = 7341;

// The data set belongs to the data module and not to the window: the read-only flag, sort order
// and current row set through here are seen by whatever else uses DM->ThinProducts. DM must exist
// when this is called.
TThinClientDataSet& Products() { return DM->ThinProducts; }
QString Text(const char* field) { return FieldText(Products(), QLatin1String(field)); }
// Gives 0 when there is no current row, so an empty list looks like a product without stock.
// Callers of RowsAllZero therefore check HasRow first.
double Number(const char* field)
{
    TField* f = HasRow(&Products()) ? Products().FieldByName(QLatin1String(field)) : nullptr;
    return f ? f->AsFloat() : 0.0;
}

/// Holds the layouts of a window for the length of a scope: the events that its code lets
/// through (waits, requests) would lay the window out again after each change of a
/// control.  At the end each is laid out once, on the next layout pass.
class TLayoutsHeld {
public:
    // Only layouts enabled at this moment are taken, so one that was already disabled is not
    // switched on by the destructor.
    explicit TLayoutsHeld(QWidget* window)
    {
        for (QLayout* l : window->findChildren<QLayout*>())
            if (l->isEnabled()) {
                l->setEnabled(false);
                FHeld.append(l);
            }
    }
    ~TLayoutsHeld()
    {
        // A layout changed while held has been marked and asks for no pass of its own.
        for (QLayout* l : FHeld)
            if (l) {
                l->setEnabled(true);
                // A nested layout has a layout as parent and gets no event; it is laid out through
                // the widget that owns the outermost one. Qt takes ownership of the posted event.
                if (auto* owner = qobject_cast<QWidget*>(l->parent()))
                    QCoreApplication::postEvent(owner, new QEvent(QEvent::LayoutRequest));
            }
    }
    TLayoutsHeld(const TLayoutsHeld&) = delete;
    TLayoutsHeld& operator=(const TLayoutsHeld&) = delete;

private:
    // QPointer turns null when a layout is deleted during the scope, which the destructor tests
    // before touching it.
    QList<QPointer<QLayout>> FHeld;
};

// The statement is looked up under the data set's own name unless another is given, as for
// ThinCleanUp. The connection is the one DM->ThinQuery uses; without DM the data set gets its text
// but no socket.
void SetupDataSet(TThinClientDataSet& ds, const char* name, const char* statement = nullptr)
{
    ds.Name = QLatin1String(name);
    ds.SetSQLText(StatementText(QLatin1String(statement ? statement : name)));
    ds.ReadOnly = true;
    if (DM) ds.SetThinClientSocket(DM->ThinQuery.ThinClientSocket());
}

}  // namespace

// The base class receives the names of the form, tab, grid and search box, and supplier mode
// changes only the form's name. Order matters in the body: controls come first, then the handlers
// that use them, then FormCreate, and last the measuring, which needs the final fonts.
TFMudProducts::TFMudProducts(QWidget* owner)
    : TFPickerBase(QVN_Login().SupplierMode ? QStringLiteral("FSupplierMudProducts") : QStringLiteral("FMudProducts"),
                   QStringLiteral("Products"), QStringLiteral("Tab_Products"), QStringLiteral("DBGridProducts"),
                   QStringLiteral("ELookUpProducts"), owner, /*screenFontsAtCreation=*/true)
{
    setWindowTitle(QStringLiteral("Mud Products"));
    BtName->SetCaption(QStringLiteral("Mud Products"));
    BtCreateRecipes->SetCaption(QStringLiteral("Insert, Create or Edit Mud Products"));
    SetupDataSet(ThinMudCoProdGroups, "ThinMudCoProdGroups");
    ThinMudCoProdGroups.SetOrderBy(QStringLiteral("Prod_Group_name"));
    SetupDataSet(ThinMudCo_Cant_Alter_Inventory, "ThinMudCo_Cant_Alter_Inventory");
    SetupDataSet(ThinProductNotOnAnytickets, "ThinProductNotOnAnytickets");
    SetupDataSet(ThinNextMudWarehouses, "ThinNextMudWarehouses");
    SetupDataSet(ThinCleanUp, "ThinCleanUp", "Select_W_CLEANUP_INVENTORY");

    if (DM) DSPick.SetDataSet(&DM->ThinProducts);
    DBGrid->SetSelected({QStringLiteral("PROD_NAME\t40\tProducts Sold as")});
    DBGrid->IndicatorButton()->setText(QStringLiteral("S"));

    DBProdName = AddDetailEdit("DBProdName", QStringLiteral("Products Sold as"), "PROD_NAME", 40);
    DBProdBoughtName = AddDetailEdit("DBProdBoughtName", QStringLiteral("Bought as"), "PROD_NAME_PURCHASED", 40);
    DBVendorName = AddDetailEdit("DBVendorName", QStringLiteral("from Supplier"), "VENDOR_NAME", 40);
    DBVendorName->SetReadOnlyData(true);
    DBProdCode = AddDetailEdit("DBProdCode", QStringLiteral("Product Code"), "PROD_CODE", 12);
    DBUnitWeight = AddDetailEdit("DBUnitWeight", QStringLiteral("Unit Weight"), "UNITWEIGHT");
    DBQtyPallet = AddDetailEdit("DBQtyPallet", QStringLiteral("Qty / Pallet"), "QTYPALLET");
    wwDBLookupProductGroup = new TwwDBLookupCombo(PDetails);
    wwDBLookupProductGroup->setObjectName("wwDBLookupProductGroup");
    wwDBLookupProductGroup->SetDataSource(&DSPick);
    wwDBLookupProductGroup->SetDataField(QStringLiteral("PROD_GROUP"));
    wwDBLookupProductGroup->LookupField = QStringLiteral("PROD_GROUP_NAME");
    // The combo shows names from ThinMudCoProdGroups, which is only set up here. FormShow opens it
    // for the current mud company and then refreshes the list.
    wwDBLookupProductGroup->SetLookupTable(&ThinMudCoProdGroups);
    DetailsLayout->addRow(QStringLiteral("Product Group"), wwDBLookupProductGroup);
    // Built by hand and not by AddDetailEdit, because the label is needed later: FormShow writes
    // the archive start date into it and shows it to superusers only.
    LQtyInitial = new QLabel(QStringLiteral("Qty on"), PDetails);
    LQtyInitial->setObjectName("LQtyInitial");
    DBQtyInitial = new TDBEdit(PDetails);
    DBQtyInitial->setObjectName("DBQtyInitial");
    DBQtyInitial->SetDataSource(&DSPick);
    DBQtyInitial->SetDataField(QStringLiteral("QTY_INITIAL"));
    DetailsLayout->addRow(LQtyInitial, DBQtyInitial);
    DBProdValue = AddDetailEdit("DBProdValue", QStringLiteral("Value"), "PROD_VALUE");
    DBProdValue->hide();
    DetailsLayout->labelForField(DBProdValue)->hide();
    // These five quantities are for display only. Their object names are put together from the
    // field, for example DBText_QTY_ONHAND.
    for (const auto& [field, caption] : {std::pair{"QTY_ONHAND", "Qty Onhand"}, {"QTY_ALLOCATED", "Allocated"},
                                         {"QTY_ONRETURN", "In Trans"}, {"QTY_SOLD", "Sold"}, {"QTY_RETURNED", "Recv'd"}})
        AddDetailEdit(QStringLiteral("DBText_") + QLatin1String(field), QLatin1String(caption), QLatin1String(field))
            ->SetReadOnlyData(true);
    DBQtyMinimum = AddDetailEdit("DBQtyMinimum", QStringLiteral("Re-Order Point ( Inv Units )"), "QTY_MINIMUM");
    DBLocation = AddDetailEdit("DBLocation", QStringLiteral("Warehouse Product Location"), "LOCATION", 40);
    DBLeadTime = AddDetailEdit("DBLeadTime", QStringLiteral("Vendor Info (Lead Time)"), "LEADTIME", 80);
    DBMSDSName = AddDetailEdit("DBMSDSName", QStringLiteral("MSDS"), "MSDS_PROD_NAME");
    DBMSDSName->SetReadOnlyData(true);
    // The caption is kept so that it can be hidden together with the field when a product has no
    // sheet. It stays null if the layout has no such label, hence the test where it is used.
    LMSDS = DetailsLayout->labelForField(DBMSDSName) ? qobject_cast<QLabel*>(DetailsLayout->labelForField(DBMSDSName)) : nullptr;

    auto* statusRow = new QHBoxLayout;
    LProdStatus = new QLabel(QStringLiteral("Active"), PDetails);
    LProdStatus->setObjectName("LProdStatus");
    ImageProd_Status = new QToolButton(PDetails);
    ImageProd_Status->setObjectName("ImageProd_Status");
    ImageProd_Status->setCheckable(true);
    ImageProd_Status->setAutoRaise(true);
    statusRow->addWidget(ImageProd_Status);
    statusRow->addWidget(LProdStatus);
    statusRow->addStretch(1);
    DetailsLayout->addRow(QString(), statusRow);
    // Qt emits clicked for the user's press but not for setChecked, so showing another row's
    // status does not ask to change it.
    connect(ImageProd_Status, &QToolButton::clicked, this, [this] { ImageProd_StatusClick(); });
    // The style reads an icon's pictures anew (three sizes) at every call: the active one,
    // which nearly every row shows, is made with the register rather than at its first
    // showing; the other when a row first needs it.
    FActiveIcon = style()->standardIcon(QStyle::SP_DialogApplyButton);

    PDangerousGoods = new QFrame(PDetails);
    PDangerousGoods->setObjectName("PDangerousGoods");
    PDangerousGoods->setAutoFillBackground(true);
    auto* dg = new QFormLayout(PDangerousGoods);
    DBCProd_BoxDangerousgoods = new TwwCheckBox(PDangerousGoods);
    DBCProd_BoxDangerousgoods->setObjectName("DBCProd_BoxDangerousgoods");
    DBCProd_BoxDangerousgoods->setText(QStringLiteral("Dangerous Goods"));
    DBCProd_BoxDangerousgoods->SetDataSource(&DSPick);
    DBCProd_BoxDangerousgoods->SetDataField(QStringLiteral("DANGEROUSGOODS"));
    dg->addRow(DBCProd_BoxDangerousgoods);
    // A max of 0 leaves the length unlimited by this helper; UN is held to 4 characters and the
    // description to 128.
    auto dgEdit = [&](const char* name, const char* caption, const char* field, int max) {
        auto* e = new TDBEdit(PDangerousGoods);
        e->setObjectName(QLatin1String(name));
        e->SetDataSource(&DSPick);
        e->SetDataField(QLatin1String(field));
        if (max) e->SetMaxChars(max);
        dg->addRow(QLatin1String(caption), e);
        return e;
    };
    DBPrimaryClass = dgEdit("DBPrimaryClass", "Class", "PRIMARYCLASS", 0);
    DBSubClass1 = dgEdit("DBSubClass1", "Sub Class", "SUBCLASS1", 0);
    DBSubClass2 = dgEdit("DBSubClass2", "Sub Class 2", "SUBCLASS2", 0);
    DBUN = dgEdit("DBUN", "UN", "UN", 4);
    DBPackageGroup = new TwwDBComboBox(PDangerousGoods);
    DBPackageGroup->setObjectName("DBPackageGroup");
    DBPackageGroup->SetItems({QStringLiteral("I"), QStringLiteral("II"), QStringLiteral("III")});
    DBPackageGroup->SetDataSource(&DSPick);
    DBPackageGroup->SetDataField(QStringLiteral("PACKAGEGROUP"));
    dg->addRow(QStringLiteral("Package Group"), DBPackageGroup);
    DBDangerousDesc = dgEdit("DBDangerousDesc", "Description", "DANGEROUSDESC", 128);
    DBCBulkProduct = new TwwCheckBox(PDangerousGoods);
    DBCBulkProduct->setObjectName("DBCBulkProduct");
    DBCBulkProduct->setText(QStringLiteral("Bulk Fluid"));
    DBCBulkProduct->SetDataSource(&DSPick);
    DBCBulkProduct->SetDataField(QStringLiteral("BULKPRODUCT"));
    dg->addRow(DBCBulkProduct);
    DBCShowOnEmptyCT = new TwwCheckBox(PDangerousGoods);
    DBCShowOnEmptyCT->setObjectName("DBCShowOnEmptyCT");
    DBCShowOnEmptyCT->setText(QStringLiteral("Show on Empty Dangerous Goods CT"));
    DBCShowOnEmptyCT->SetDataSource(&DSPick);
    DBCShowOnEmptyCT->SetDataField(QStringLiteral("SHOW_ON_DANGEROUS_GOODS_CT"));
    dg->addRow(DBCShowOnEmptyCT);
    DetailsLayout->addRow(PDangerousGoods);
    // As with the status button, clicked ignores changes made by code, so moving to a product that
    // is not dangerous does not run the clearing of its fields.
    connect(DBCProd_BoxDangerousgoods, &QCheckBox::clicked, this, [this] { DBCProd_BoxDangerousgoodsClick(); });

    LHistory = new QLabel(PDetails);
    LHistory->setObjectName("LHistory");
    LHistory->setWordWrap(true);
    DetailsLayout->addRow(LHistory);

    auto button = [this](const char* name, const char* caption) {
        auto* b = new TColorSpeedButton(TabPick);
        b->setObjectName(QLatin1String(name));
        b->SetCaption(QLatin1String(caption));
        return b;
    };
    BtShowAll = button("BtShowAll", "Show All");
    BTShowDeactivatedProds = button("BTShowDeactivatedProds", "Show Deactivated Products");
    BtSetSupplier = button("BtSetSupplier", "Set Supplier and Bought as Product Name to");
    BTDeleteZeroProduct = button("BTDeleteZeroProduct", "Delete this Zero Qty Product");
    BtRebalance = button("BtRebalance", "Rebalance Product");
    BTNextWarehouse = button("BTNextWarehouse", "Next Warehouse");
    BtUpdateAllListPrices = button("BtUpdateAllListPrices", "Update All List Prices");
    BTAllocatedTanks = button("BTAllocatedTanks", "Allocated Tanks");
    BTEditMSDS = button("BTEditMSDS", "MSDS Sheet");
    auto* buttons = new QGridLayout;
    buttons->setSpacing(4);
    // This array alone fixes the places of the buttons, whatever the order they were created in.
    // The loop below counts to 9, so a button added here needs that bound raised too.
    const TColorSpeedButton* order[] = {BtShowAll,           BTShowDeactivatedProds, BTNextWarehouse,
                                        BtSetSupplier,       BTDeleteZeroProduct,    BtRebalance,
                                        BtUpdateAllListPrices, BTAllocatedTanks,     BTEditMSDS};
    for (int i = 0; i < 9; ++i) {
        auto* b = const_cast<TColorSpeedButton*>(order[i]);
        b->setFixedHeight(b == BtSetSupplier ? 34 : 24);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Three buttons to a row: BtRebalance has index 5 and lands in row 1, column 2, both
        // counted from 0.
        buttons->addWidget(b, i / 3, i % 3);
    }
    TabLayout->addLayout(buttons);
    connect(BtShowAll, &TColorSpeedButton::clicked, this, [this] { BtShowAllClick(); });
    connect(BTShowDeactivatedProds, &TColorSpeedButton::clicked, this, [this] { BTShowDeactivatedProdsClick(); });
    connect(BtSetSupplier, &TColorSpeedButton::clicked, this, [this] { BtSetSupplierClick(); });
    connect(BTDeleteZeroProduct, &TColorSpeedButton::clicked, this, [this] { BTDeleteZeroProductClick(); });
    connect(BtRebalance, &TColorSpeedButton::clicked, this, [this] { BtRebalanceClick(); });
    connect(BTNextWarehouse, &TColorSpeedButton::clicked, this, [this] { BTNextWarehouseClick(); });
    connect(BtUpdateAllListPrices, &TColorSpeedButton::clicked, this, [this] { BtUpdateAllListPricesClick(); });
    connect(BTAllocatedTanks, &TColorSpeedButton::clicked, this, [this] { BTAllocatedTanksClick(); });
    connect(BTEditMSDS, &TColorSpeedButton::clicked, this, [this] { BTEditMSDSClick(); });

    PopupProducts = new TPopupMenu(this);
    Menu_Duplicate_Product = PopupProducts->AddItem(QStringLiteral("Duplicate Product"));
    Menu_Assign_a_Bought_as_Product_Name_from_a_Supplier =
        PopupProducts->AddItem(QStringLiteral("Assign a Bought as Product Name from a Supplier"));
    Menu_Reset_Bought_as_Product_Name = PopupProducts->AddItem(QStringLiteral("Reset Bought as Product Name"));
    Menu_Duplicate_Product->OnClick = [this](TMenuItem*) { Menu_Duplicate_ProductClick(); };
    Menu_Assign_a_Bought_as_Product_Name_from_a_Supplier->OnClick = [this](TMenuItem*) {
        Menu_Assign_a_Bought_as_Product_Name_from_a_SupplierClick();
    };
    Menu_Reset_Bought_as_Product_Name->OnClick = [this](TMenuItem*) { Menu_Reset_Bought_as_Product_NameClick(); };
    PopUpWholeSalersMenu = new TPopupMenu(this);
    PopUpWholeSalersMenu->setObjectName("PopUpWholeSalersMenu");

    Tab_ProdRecipes = PageControl->AddPage(QStringLiteral("Product Recipes"));
    Tab_ProdRecipes->setObjectName("Tab_ProdRecipes");
    // The page stays hidden until FormShow has checked the desk, the supplier mode and the
    // warehouse options.
    Tab_ProdRecipes->SetTabVisible(false);
    // Setting this handler takes the place of any earlier one, so the base class is called by
    // hand. The page being left is noted while it is still active, for ProdRecipesTabShown.
    // Unposted changes block the move, and a refusal by the base class is not overturned.
    PageControl->OnChanging = [this](TPageControl*, bool& allow) {
        TFPickerBase::PageControlChanging(allow);
        FChangingPage = PageControl->ActivePageIndex();
        if (MsgNeedToPost()) allow = false;
    };
    PageControl->OnChange = [this](TPageControl*) {
        if (PageControl->ActivePage() == Tab_ProdRecipes) ProdRecipesTabShown();
        else PageControlChange();
    };

    DBGrid->OnIndicatorButtonClick = [this](TwwDBGrid*) { DBGridThinProductsIButtonClick(); };
    DBGrid->OnTitleButtonClick = [this](TwwDBGrid*, const QString&) { DBGridProductsTitleButtonClick(); };
    DBGrid->OnRowChanged = [this](TwwDBGrid*) { DBGridProductsRowChanged(); };
    // Connected only now, when the buttons, menu items and status icon that the handler changes
    // exist.
    DSPick.OnDataChange = [this](TDataSource*, TField*) { DSThinMudProductshadowDataChange(); };
    // These tests are not exclusive, and a later one overrides an earlier colour. A highlighted
    // row that is inactive still gets the inactive text colour, and a renamed product gets its own
    // background over the highlight.
    DBGrid->OnCalcCellColors = [](TGridCell& cell, TCellColors& colors) {
        if (cell.Highlight) GridCellHighlight(colors);
        if (cell.Value(QStringLiteral("PROD_STATUS")).toString() != QLatin1String("T"))
            colors.FontColor = BgrColor(InactiveTextColor);
        if (cell.Value(QStringLiteral("DANGEROUSGOODS")).toString() == QLatin1String("T"))
            colors.FontColor = BgrColor(InactiveTextColor);
        if (!cell.Value(QStringLiteral("OLD_PROD_NAME")).toString().isEmpty()) colors.Brush = BgrColor(0xFFEEDD);
    };
    DBProdBoughtName->installEventFilter(this);
    // The product's fields scroll beside the list, so the button rows stay in the window.
    auto* scroll = new QScrollArea(TabPick);
    scroll->setObjectName("SBDetails");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The panel's fields in full beside the scroll bar: cut at the right, a value could
    // not be read or scrolled to.
    scroll->setMinimumWidth(PDetails->minimumWidth() + scroll->verticalScrollBar()->sizeHint().width());
    // The scroll area must take the panel's place in the layout first. Once setWidget has moved
    // the panel into it, the layout would no longer hold the panel to replace.
    TabLayout->replaceWidget(PDetails, scroll);
    scroll->setWidget(PDetails);
    FormCreate();
    FontsBeforeFirstShow = true;
    LProdStatus->hide();
    // The superuser's "Qty on" label, red in plain weight: a style sheet keeps the font of
    // the first polish, which is bold here.  Set once, with the window's fonts and zoom in
    // place and before the label is first polished (set again, it polished the label anew
    // in the application's default font; set at the showing, it polished it twice).
    LQtyInitial->setStyleSheet(QStringLiteral("color: red; font-weight: normal"));
    // The supplier's box is read-only: nobody can scroll its name into view, so it holds a
    // name of two dozen capitals whole in the window's font, and the panel beside the list
    // grows to hold the box.
    {
        const QFontMetrics fm(DBVendorName->font());
        // The average width of the alphabet's capitals is scaled to 24 letters: an alphabet of 260
        // pixels gives 240. Multiplying before dividing keeps the integer rounding small.
        const int name = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ")) * 24 / 26;
        const QMargins margins = DBVendorName->textMargins();
        QStyleOptionFrame frame;
        frame.initFrom(DBVendorName);
        frame.lineWidth = DBVendorName->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, DBVendorName);
        const QSize text(name + 4 + margins.left() + margins.right(), fm.height());
        // The style adds the frame and padding around the text size, so the minimum fits the box
        // as it is really drawn.
        DBVendorName->setMinimumWidth(
            DBVendorName->style()->sizeFromContents(QStyle::CT_LineEdit, &frame, text, DBVendorName).width());
        // The panel only grows here; a minimum that is already wider is kept. The scroll area's
        // own minimum is then worked out again, as it was set from the earlier width.
        PDetails->setMinimumWidth(std::max(PDetails->minimumWidth(), DetailsLayout->minimumSize().width()));
        scroll->setMinimumWidth(PDetails->minimumWidth() + scroll->verticalScrollBar()->sizeHint().width());
    }
    // Measured, laid out and given its window when made, in the fonts and size it keeps:
    // the first showing then measures again only the controls its handler changes (the
    // whole window's measures were most of its layout); the supplier button has the height
    // the showing gives it, and a row that is not dangerous finds the panel's look set.
    BtSetSupplier->setFixedHeight(SupplierButtonHeight());
    // Starts the panel in its plain look, so the first row that is not dangerous finds the palette
    // unchanged.
    SetDangerousLook(false);
    if (layout()) layout()->activate();
    create();
}

TFMudProducts::~TFMudProducts()
{
    // Another instance may own the global pointer, so it is cleared only when it points here.
    if (FMudProducts == this) FMudProducts = nullptr;
}

bool TFMudProducts::eventFilter(QObject* watched, QEvent* e)
{
    // The event is only observed: entering the bought-as box runs its handler, and the event then
    // goes on to the base class as usual.
    if (watched == DBProdBoughtName && e->type() == QEvent::FocusIn) DBProdBoughtNameEnter();
    return TFPickerBase::eventFilter(watched, e);
}

// ---- Rights ----

bool TFMudProducts::Get_ThinMudCo_Cant_Alter_Inventory_Status()
{
    // Row changes ask this through CanEditProducts, so the answer is kept with the warehouse and
    // mud company it was read for. The query runs again only when either key differs or the data
    // set is closed.
    const TQVN_Session& s = QVN_Login();
    if (!ThinMudCo_Cant_Alter_Inventory.Active() || FCantAlterHouse != s.CurrentHouseUniqueNum ||
        FCantAlterMud != s.CurrentMudUniqueNum) {
        ThinOpen(&ThinMudCo_Cant_Alter_Inventory, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum});
        FCantAlterHouse = s.CurrentHouseUniqueNum;
        FCantAlterMud = s.CurrentMudUniqueNum;
        FCantAlter = FieldText(ThinMudCo_Cant_Alter_Inventory, "CANT_ALTER_INVENTORY") == QLatin1String("T");
    }
    return FCantAlter;
}

bool TFMudProducts::CanEditProducts()
{
    // The method does more than answer: it also shows or hides the staff controls. Those need
    // urSubAdmin plus one of the two other rights, whereas editing needs urSubAdmin,
    // urCanEditProducts and a mud company that is not barred from altering inventory.
    const bool staff = HasRight(urSubAdmin) && (HasRight(urWarehouseStaff) || HasRight(urMudCompanyUser));
    for (QWidget* w : {static_cast<QWidget*>(BTShowDeactivatedProds), static_cast<QWidget*>(ImageProd_Status),
                       static_cast<QWidget*>(DBQtyMinimum), static_cast<QWidget*>(DBLocation)}) {
        w->setVisible(staff);
        // A control that is not a field row of the form layout has no label there, so the result
        // may be null.
        if (QWidget* label = DetailsLayout->labelForField(w)) label->setVisible(staff);
    }
    FStatusFilter = QStringLiteral("T");
    const bool can = HasRight(urSubAdmin) && HasRight(urCanEditProducts) && !Get_ThinMudCo_Cant_Alter_Inventory_Status();
    DBCShowOnEmptyCT->setEnabled(can);
    return can;
}

// CanEditProducts comes first on purpose of its side effects: were ArchiveReadOnly tested before
// it, an archive would skip the update of the staff controls.
bool TFMudProducts::ListReadOnly() { return !CanEditProducts() || ArchiveReadOnly; }

// Only the data set follows the argument. The grid stays read-only either way, so edits are typed
// in the detail fields.
void TFMudProducts::SetListReadOnly(bool readOnly)
{
    Products().ReadOnly = readOnly;
    DBGrid->SetReadOnly(true);
}

// ---- Life ----

void TFMudProducts::FormShow()
{
    // Declared first, so it is destroyed last and releases the layouts on the early return as
    // well.
    const TLayoutsHeld held(this);
    TFPickerBase::FormShow();
    TQVN_Session& s = QVN_Login();
    // A value of 0 or more is set by ProdRecipesTabShown while the recipe editor runs. In that
    // case only the page is restored, and the sort, the rights and the list stay as they were.
    if (FReturnPage >= 0) {
        // Back from the recipe editor: only the page it was opened from.
        PageControl->SetActivePageIndex(FReturnPage);
        FReturnPage = -1;
        return;
    }
    FActivated = false;
    FCodeSort = 0;
    FBoughtSort = 0;
    // No product has the key -1, so the next data change does its full work even for the product
    // shown last time.
    FLastKey = -1;
    Products().SetOrderBy(QStringLiteral("PROD_NAME,UNITWEIGHT"));
    DBGrid->SetSelected({QStringLiteral("PROD_NAME\t40\tProducts Sold as")});
    DBGrid->SetTitleColor(clBlack);
    BTEditMSDS->setVisible(HasRight(urSubAdmin));
    // The recipes page needs a warehouse flagged as a manufacturing plant, and is withheld in
    // supplier mode and in the desk modes MP and OP.
    Tab_ProdRecipes->SetTabVisible(s.DeskModeCode != QLatin1String("MP") && s.DeskModeCode != QLatin1String("OP") &&
                                   !s.SupplierMode && s.WarehouseOptionFlags.ManufacturePlant);
    s.KeepProductNamesPlain = false;
    const QDate start = ArchiveStartDate;
    // With no valid archive start date the label ends after "Qty on ".
    LQtyInitial->setText(QStringLiteral("Qty on ") + (start.isValid() ? start.toString(QStringLiteral("MMM dd, yyyy")) : QString()));
    const bool super = HasRight(urSuperUser);
    LQtyInitial->setVisible(super);
    DBQtyInitial->setVisible(super);
    DBQtyInitial->SetReadOnlyData(!super);
    BtRebalance->setVisible(HasRight(urSubAdmin));
    BTDeleteZeroProduct->hide();
    BTAllocatedTanks->setVisible(s.WarehouseOptionFlags.TankFarm);
    Get_ThinMudCo_Cant_Alter_Inventory_Status();
    // For product types other than I, the dangerous goods panel, product group, pallet quantity
    // and bought-as field are hidden, and so is the button that sorts by code.
    const bool inventory = s.CurrentProductType == QLatin1String("I");
    PDangerousGoods->setVisible(inventory);
    wwDBLookupProductGroup->setVisible(inventory);
    DBQtyPallet->setVisible(inventory);
    DBProdBoughtName->setVisible(inventory);
    DBGrid->IndicatorButton()->setVisible(inventory && !s.SupplierMode);
    BtUpdateAllListPrices->setVisible(super);
    // The groups depend on the mud company, which may differ from the last showing, so they are
    // reopened and the combo's list is rebuilt from them.
    ThinOpen(&ThinMudCoProdGroups, {s.CurrentMudUniqueNum});
    wwDBLookupProductGroup->RefreshList();
    BtSetSupplier->SetCaption(QStringLiteral("Set Supplier and Bought as Product Name to\n") + s.CurrentMudName);
    // Three lines where the first wraps: the button grows to them rather than cut the name.
    BtSetSupplier->setFixedHeight(SupplierButtonHeight());
    // The caller is hidden only when it is another window; otherwise this one would hide itself
    // while showing.
    if (s.CallingForm && s.CallingForm != this) s.CallingForm->hide();
    DBProdValue->SetReadOnlyData(s.UseProductValues && !HasRight(urCanEditProductValues));
    PageControlChange();
    // Shown again on the row it was left on, no row change follows to bring back what the
    // show hid: the row's buttons are worked out here.
    DSThinMudProductshadowDataChange();
}

int TFMudProducts::SupplierButtonHeight()
{
    // Measured once per font: laying the lines out cost as much as the rest of the show
    // handler's own work.
    const QFont font = BtSetSupplier->font();
    // A negative height means nothing has been measured yet. After that, only a changed font leads
    // to a new measurement.
    if (FSupplierCaptionFont != font || FSupplierCaptionHeight < 0) {
        FSupplierCaptionFont = font;
        FSupplierCaptionHeight =
            QFontMetrics(font).boundingRect(QRect(0, 0, 1000, 1000), 0, QStringLiteral("A\nA\nA")).height();
    }
    // The 8 pixels leave room around three lines of text, and 34 is the least height: lines of 45
    // give 53, while lines of 20 give 34 and not 28.
    return std::max(34, FSupplierCaptionHeight + 8);
}

void TFMudProducts::FormActivate()
{
    TFPickerBase::FormActivate();
    // The show handler's changes leave the window's layouts and the grid's rows to be laid
    // out after the window's first paint, and each asks for another paint of the whole
    // window.  Laid out here, before the window is drawn, one paint shows the list.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The index is thrown away; the call matters because it makes the grid lay out its pending
    // rows. That can post further layout requests, which the second sendPostedEvents delivers.
    DBGrid->indexAt(QPoint());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The layout work above runs at each activation, but the session variable is set once per
    // showing. FormShow and FormClose clear the flag, and FormClose also sets the variable back to
    // null.
    if (FActivated) return;
    FActivated = true;
    ExecSQLAndCommit(StatementText(QStringLiteral("Update_SESSION_VARS"), QStringLiteral("DUP_PRODUCT_EXCEPTION_T")));
}

// Brings buttons, title, list and rights in line with the session. It runs at showing, on a change
// to a page other than the recipes, and after the recipe editor closes.
void TFMudProducts::PageControlChange()
{
    TQVN_Session& s = QVN_Login();
    bool readOnly = !CanEditProducts();
    ELookUp->setEnabled(true);
    // An archive is read-only whatever the user's rights, so the buttons that change data are
    // hidden and not merely left without effect.
    if (ArchiveReadOnly) {
        for (QWidget* w : {BtInsert, BtDelete, BtCancel, BtPost, BtRebalance, BTDeleteZeroProduct}) w->hide();
        readOnly = true;
    } else {
        for (QWidget* w : {BtInsert, BtCancel, BtPost}) w->show();
        // Deleting is offered to a superuser, or to someone who holds the other three rights
        // together.
        BtDelete->setVisible(HasRight(urSuperUser) ||
                             (HasRight(urMudCompanyUser) && HasRight(urSubAdmin) && HasRight(urCanEditProducts)));
    }
    if (s.SupplierMode) readOnly = true;
    FSavedReadOnly = readOnly;
    SetListReadOnly(readOnly);
    // An editable list gives "Can Mod" in the title, an archive gives "Read Only", and a list
    // locked by rights alone gives neither.
    if (!CurrentDatabaseName.isEmpty() && !s.SupplierMode)
        setWindowTitle(QStringLiteral("Mud Products     Database: ") + CurrentDatabaseName +
                       (ArchiveReadOnly ? QStringLiteral(" Read Only") : !readOnly ? QStringLiteral(" Can Mod") : QString()) +
                       QStringLiteral("     User: ") + s.UserFullName);
    AdJustToolBar();
    LComment1->setText(s.CurrentHouseName);
    LComment2->setText(s.CurrentMudName);
    // The list is loaded again only if it is closed, empty or belongs to another mud company.
    // Otherwise the rows and the current position are kept.
    if (!Products().Active() || FieldInt(Products(), "MUD_UNIQUENUM") != s.CurrentMudUniqueNum ||
        Products().IsEmpty())
        ForceLookup(QStringLiteral("#"));
    // This is a request for one showing: the name is cleared once used, so a later page change
    // does not jump back to that product.
    if (!s.ShowProductName.isEmpty()) {
        LocateProduct(Products(), s.ShowProductName, s.ShowProductWeight);
        DBGrid->setFocus();
        s.ShowProductName.clear();
    }
    // Hidden first and shown again only when the warehouse list opens and holds more than one row,
    // so leaving any of the tests below keeps it hidden.
    BTNextWarehouse->hide();
    if (s.OpenedFromWarehouseMenu && HasRight(urSubAdmin) && !s.SupplierMode) {
        // A list that did not open offers no next warehouse.
        if (ThinOpen(&ThinNextMudWarehouses, {s.CurrentMudUniqueNum, s.CurrentHouseUniqueNum})) {
            // Leaves the cursor on the current warehouse, so the list's position matches the
            // session.
            ThinNextMudWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), s.CurrentHouseUniqueNum, {});
            BTNextWarehouse->setVisible(ThinNextMudWarehouses.RecordCount() > 1);
        }
    }
    DBGridProductsRowChanged();
}

// Runs the recipe editor in place of showing a page of its own, then returns to the product list
// and refreshes it.
void TFMudProducts::ProdRecipesTabShown()
{
    TQVN_Session& s = QVN_Login();
    // Set before the editor opens, so a FormShow that comes while it runs takes the short way
    // back. If no page was noted, the product list is used.
    FReturnPage = FChangingPage >= 0 ? FChangingPage : TabPick->PageIndex();
    s.RecipeCaller = this;
    // The editor lives in the desks' layer: the long-lived instance comes through the registry.
    if (auto* editor = qobject_cast<QDialog*>(CreateNamedWindow(QStringLiteral("TFProdMakeARecipe"), this));
        editor && !editor->isVisible())
        editor->exec();
    // FormShow normally uses this value up. It is cleared here too, so that the next ordinary
    // showing is not taken for a return from the editor.
    FReturnPage = -1;
    // Ends a wait state that is still on when the editor closes, so the list does not come back
    // under it.
    if (WaitStateOn()) EndWait();
    PageControl->SetActivePage(TabPick);
    PageControlChange();
}

void TFMudProducts::FormClose()
{
    TFPickerBase::FormClose();
    // Every way out ends the same-product exception, not only the Close button.
    ExecSQLAndCommit(StatementText(QStringLiteral("Update_SESSION_VARS"), QStringLiteral("DUP_PRODUCT_EXCEPTION_NULL")));
    FActivated = false;
}

void TFMudProducts::BtCloseClick()
{
    // An empty picked name is how closing without a choice appears in the session, so a product
    // picked earlier must not remain there.
    QVN_Login().PickedProductName.clear();
    TFPickerBase::BtCloseClick();
}

void TFMudProducts::NoPick() { QVN_Login().PickedProductName.clear(); }

// The choice is passed on through session fields and not by a return value. They are copied from
// the current row, so the cursor must be on the chosen product.
void TFMudProducts::PickRow()
{
    TQVN_Session& s = QVN_Login();
    s.PickedProductUniqueNum = FieldInt(Products(), "PROD_UNIQUENUM");
    s.PickedProductName = Text("PROD_NAME");
    s.PickedProductQtyOnHand = Number("QTY_ONHAND");
    s.PickedVendorUniqueNum = FieldInt(Products(), "VENDOR_UNIQUENUM");
    s.PickedVendorName = Text("VENDOR_NAME");
}

// ---- Lookup and sorting ----

void TFMudProducts::OpenPickList()
{
    const bool activeOnly = FStatusFilter == QLatin1String("T");
    BTShowDeactivatedProds->SetCaption(activeOnly ? QStringLiteral("Show Deactivated Products")
                                                  : QStringLiteral("Hide Deactivated Products"));
    if (activeOnly) {
        QPalette p = BTShowDeactivatedProds->palette();
        p.setColor(QPalette::WindowText, Qt::black);
        BTShowDeactivatedProds->setPalette(p);
    } else {
        ApplyThemeTextColor(BTShowDeactivatedProds);
    }
    if (FStatusFilter.isEmpty()) FStatusFilter = QStringLiteral("T");
    const TQVN_Session& s = QVN_Login();
    const QString looked = LastLookup + QStringLiteral("%");
    const QString all = QStringLiteral("%%");
    QString name = all, code = all, bought = all;
    // Only the column being sorted by is searched; the other two get %%, which lets anything
    // through. Searching for BAR while sorted by code gives %%, BAR% and %% for name, code and
    // bought-as name.
    if (FBoughtSort == 1) bought = looked;
    else if (FCodeSort == 1) code = looked;
    else name = looked;
    // The parameters are matched by position, so this order must follow the statement's. They are
    // stored before the row handler runs, because that handler calls CanEditProducts, which sets
    // FStatusFilter to T.
    FLastValues = {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, s.CurrentProductType, name, code, bought, FStatusFilter};
    ThinOpen(&Products(), FLastValues);
    DBGridProductsRowChanged();
    if (!ArchiveReadOnly) {
        // The reopened list may stand on the same product with new quantities, so the key is
        // forgotten to have the row worked out afresh.
        FLastKey = -1;
        DSThinMudProductshadowDataChange();
    }
}

// Reloads the list after a change of sort and returns to the product that was current.
void TFMudProducts::KeepProduct(int key)
{
    ELookUp->SetLookupText(QStringLiteral("#"));
    if (ELookUp->text() == QLatin1String("*")) LookupAgain();
    // A key of 0 or less means there was no product to return to, so the cursor stays where the
    // reload put it.
    if (key > 0) Products().Locate(QStringLiteral("PROD_UNIQUENUM"), key, {});
}

// Switches between sorting by name and by code. The key is read before anything is reordered,
// since the reload in KeepProduct loses the current row.
void TFMudProducts::DBGridThinProductsIButtonClick()
{
    TQVN_Session& s = QVN_Login();
    if (s.SupplierMode || MsgNeedToPost()) return;
    const int key = FieldInt(Products(), "PROD_UNIQUENUM");
    // The two special sorts exclude each other, and OpenPickList tests the bought-as flag first,
    // so it has to be off for the code search to work.
    FBoughtSort = 0;
    FCodeSort = FCodeSort == 0 ? 1 : 0;
    DBGrid->SetTitleColor(clBlack);
    if (FCodeSort == 0) {
        Products().SetOrderBy(QStringLiteral("PROD_NAME,UNITWEIGHT"));
        DBGrid->IndicatorButton()->setToolTip(QStringLiteral("Sort by Product Code"));
        DBGrid->SetSelected({QStringLiteral("PROD_NAME\t40\tProducts Sold as")});
    } else {
        // ThinQuery is shared through the data module, so it is closed before its text is replaced
        // and again when the length has been read.
        TThinClientDataSet& q = DM->ThinQuery;
        q.Close();
        q.SetSQLText(StatementText(QStringLiteral("Select_INVENTORY"), {},
                                   {{QStringLiteral("HOUSE"), s.CurrentHouseUniqueNum},
                                    {QStringLiteral("MUD"), s.CurrentMudUniqueNum}}));
        int width = 0;
        try {
            q.Open();
            width = FieldInt(q, "CODE_LENGTH");
        } catch (...) {
            // No code yet: the column is as wide as its margin.
        }
        q.Close();
        Products().SetOrderBy(QStringLiteral("PROD_CODE,PROD_NAME,UNITWEIGHT"));
        DBGrid->IndicatorButton()->setToolTip(QStringLiteral("Sort by Product Name"));
        // The column is two characters wider than the longest code: a CODE_LENGTH of 8 gives a
        // width of 10, and a failed query gives 2.
        DBGrid->SetSelected({QStringLiteral("PROD_CODE\t%1\tCode\tF").arg(width + 2),
                             QStringLiteral("PROD_NAME\t40\tProducts by Code")});
    }
    KeepProduct(key);
}

// Switches between the sold-as and the bought-as name. The wait state begins after the refusals
// above it, so the early return leaves none open.
void TFMudProducts::DBGridProductsTitleButtonClick()
{
    if (QVN_Login().SupplierMode || MsgNeedToPost()) return;
    BeginWait();
    const int key = FieldInt(Products(), "PROD_UNIQUENUM");
    FCodeSort = 0;
    FBoughtSort = FBoughtSort == 0 ? 1 : 0;
    if (FBoughtSort == 0) {
        Products().SetOrderBy(QStringLiteral("PROD_NAME,UNITWEIGHT"));
        DBGrid->setToolTip(QStringLiteral("Sort by Product Bought as"));
        DBGrid->SetSelected({QStringLiteral("PROD_NAME\t40\tProducts Sold as")});
        DBGrid->SetTitleColor(clBlack);
    } else {
        Products().SetOrderBy(QStringLiteral("PROD_NAME_PURCHASED,UNITWEIGHT,PROD_NAME"));
        DBGrid->setToolTip(QStringLiteral("Sort by Product Name"));
        DBGrid->SetSelected({QStringLiteral("PROD_NAME_PURCHASED\t30\tProduct Bought As"),
                             QStringLiteral("PROD_NAME\t10\tSold As")});
        // The coloured title marks the bought-as sort; the other sort handlers and FormShow set it
        // back to black.
        DBGrid->SetTitleColor(0xFF0000);
    }
    DBGrid->setFocus();
    KeepProduct(key);
    EndWait();
}

void TFMudProducts::BtShowAllClick() { ELookUp->SetLookupText(QStringLiteral("#")); }

void TFMudProducts::BTShowDeactivatedProdsClick()
{
    FStatusFilter = FStatusFilter == QLatin1String("T") ? QStringLiteral("%%") : QStringLiteral("T");
    LookupAgain();
}

// ---- Row display ----

void TFMudProducts::DBGridProductsRowChanged()
{
    const bool readOnly = ListReadOnly() || QVN_Login().SupplierMode;
    SetListReadOnly(readOnly);
    BTEditMSDS->setVisible(HasRight(urSubAdmin) && !ArchiveReadOnly && !QVN_Login().SupplierMode);
    if (QVN_Login().OpenedFromWarehouseMenu && readOnly) BTNextWarehouse->hide();
    // A sheet key of 0 means that none is assigned: the name is hidden and the button offers to
    // assign one, in the plain button colour taken from BtShowAll.
    const bool hasSheet = FieldInt(Products(), "MSDS_UNIQUENUM") != 0;
    if (LMSDS) LMSDS->setVisible(hasSheet);
    DBMSDSName->setVisible(hasSheet);
    BTEditMSDS->SetCaption(hasSheet ? QStringLiteral("MSDS Sheet") : QStringLiteral("Assign a MSDS"));
    {
        QPalette p = BTEditMSDS->palette();
        p.setColor(QPalette::Button, hasSheet ? palette().color(QPalette::Highlight) : BtShowAll->palette().color(QPalette::Button));
        BTEditMSDS->setPalette(p);
    }
    if (HasRight(urSubAdmin)) {
        DBGrid->SetPopupMenu(PopupProducts);
        QString history;
        const QString by = Text("USER_FULLNAME").trimmed();
        // The name is left out when it is blank or when the row was last changed under the
        // maintenance key.
        const bool named = !by.isEmpty() && FieldInt(Products(), "USER_UNIQUENUM") != MaintenanceUserKey;
        auto when = [](const char* field) {
            TField* f = HasRow(&DM->ThinProducts) ? DM->ThinProducts.FieldByName(QLatin1String(field)) : nullptr;
            return f && !f->IsNull() ? f->AsDateTime().toString(QStringLiteral("MMM dd, yyyy")) : QString();
        };
        // With no row the branch is empty on purpose, so the history label is cleared.
        if (!HasRow(&Products())) {
        } else if (Text("OLD_PROD_NAME").isEmpty() && Text("OLD_PROD_CODE").isEmpty()) {
            history = QStringLiteral("Added ") + (named ? QStringLiteral(" by ") + by : QString()) + QStringLiteral(" on ") +
                      when("DATE_ENTERED");
        } else {
            const QString code = Text("PROD_CODE");
            // For a product renamed from Gel that has no code and was changed by the upkeep user,
            // the text starts "Renamed from Gel Code: N/A on" and ends with the date of the
            // change.
            history = QStringLiteral("Renamed from ") + Text("OLD_PROD_NAME") +
                      (code.isEmpty() ? QStringLiteral(" Code: N/A") : QStringLiteral(" Code: ") + code) +
                      (named ? QStringLiteral(" by ") + by : QString()) + QStringLiteral(" on ") + when("OLD_DATE_MODIFIED");
        }
        LHistory->setText(history);
    } else {
        DBGrid->SetPopupMenu(nullptr);
        LHistory->clear();
    }
    const bool dangerous = Text("DANGEROUSGOODS") == QLatin1String("T");
    SetDangerousLook(dangerous);
}

void TFMudProducts::DSThinMudProductshadowDataChange()
{
    // A data source reports field edits as well as row moves, so this is entered often. An empty
    // name covers a new row that has not been filled in yet.
    if (!HasRow(&Products()) || Text("PROD_NAME").isEmpty() || ArchiveReadOnly) return;
    const TQVN_Session& s = QVN_Login();
    // Stands before the key test because the supplier can change while the product stays the same.
    BtSetSupplier->setVisible(HasRight(urSubAdmin) && HasRight(urMudCompanyUser) && Text("VENDOR_NAME") != s.CurrentMudName);
    const int key = FieldInt(Products(), "PROD_UNIQUENUM");
    // The rest includes a query, so it is done once per product. Code that changes the current
    // product sets FLastKey to -1 to have it done again.
    if (key == FLastKey) return;
    // A row still being inserted (a duplicate holds its source's stock until posted) is not
    // yet handled: the posted row is worked out again, wherever the list puts it.
    FLastKey = Products().State() == dsBrowse ? key : -1;
    // The cheap tests come first, and the ticket query below runs only for a product whose
    // quantities are all zero.
    bool zero = HasRight(urSubAdmin) && HasRight(urCanDeleteProducts) && CanEditProducts() && RowsAllZero();
    // While the row is being edited or inserted the query is not made, and the answer rests on the
    // quantities and rights alone.
    if (zero && Products().State() == dsBrowse) {
        ThinOpen(&ThinProductNotOnAnytickets, {key});
        // Any row returned means the product is on a ticket, so it no longer counts as a zero
        // product.
        zero = ThinProductNotOnAnytickets.IsEmpty();
    }
    BTDeleteZeroProduct->setVisible(zero);
    Menu_Assign_a_Bought_as_Product_Name_from_a_Supplier->setVisible(zero);
    Menu_Reset_Bought_as_Product_Name->setVisible(FieldInt(Products(), "MUD_UNIQUENUM") !=
                                                  FieldInt(Products(), "VENDOR_UNIQUENUM"));
    const bool active = Text("PROD_STATUS") == QLatin1String("T");
    ImageProd_Status->setChecked(active);
    // The style builds its icons anew on every call: each is made once.
    QIcon& icon = active ? FActiveIcon : FInactiveIcon;
    if (icon.isNull()) icon = style()->standardIcon(active ? QStyle::SP_DialogApplyButton : QStyle::SP_DialogCancelButton);
    ImageProd_Status->setIcon(icon);
    ImageProd_Status->setToolTip(active ? QStringLiteral("Active") : QStringLiteral("Deactivated"));
}

bool TFMudProducts::RowsAllZero()
{
    // The quantities are tested one by one and not added up, so 5 and -5 do not pass as zero.
    for (const char* f : {"QTY_INITIAL", "QTY_ALLOCATED", "QTY_SOLD", "QTY_ONRETURN", "QTY_RETURNED", "QTY_ONHAND"})
        if (Number(f) != 0) return false;
    return true;
}

// ---- Editing ----

void TFMudProducts::BtInsertClick()
{
    // Without the right, a window is shown that receives the name of the blocked action. It is
    // opened with show and so does not hold up this one.
    if (!HasRight(urCanEditProducts)) {
        auto* who = new TFMudCo_TryToEdit(this);
        who->RequiredRightsCode = 4;
        who->BlockedAction = BtCreateRecipes->Caption();
        who->show();
    } else if (ShowMessageBox(QStringLiteral("Create a New Product ?"), mtConfirmation, mbYes | mbNo) == mrYes) {
        ELookUp->SetLookupText(QStringLiteral("*"));
        // Append needs an open data set, so the list is opened here if the lookup text has not
        // already done it.
        if (!Products().Active()) LookupAgain();
        // The row handler may have locked the data set for the previous row, and a locked one
        // would refuse the Append.
        Products().ReadOnly = false;
        Products().Append();
        Products().FieldByName(QStringLiteral("PROD_STATUS"))->SetAsString(QStringLiteral("T"));
        // The three flags start as F, so the check boxes of a new product have a definite value
        // and not null.
        for (const char* f : {"DANGEROUSGOODS", "BULKPRODUCT", "SHOW_ON_DANGEROUS_GOODS_CT"})
            Products().FieldByName(QLatin1String(f))->SetAsString(QStringLiteral("F"));
    }
    DBGrid->setFocus();
}

void TFMudProducts::BtDeleteClick()
{
    if (!CanEditProducts() || !HasRow(&Products())) return;
    const QString name = Text("PROD_NAME");
    // A product with a quantity other than zero in any of the six counts is refused before the
    // question is asked.
    if (!RowsAllZero()) {
        ShowMessageBox(QStringLiteral("Can't Delete ") + name + CR + QStringLiteral("It has active Qty counts"), mtError, mbOK);
        return;
    }
    const QString code = Text("PROD_CODE");
    if (ShowMessageBox(QStringLiteral("Delete Mud Product ") + name + CR + QStringLiteral("Code: ") +
                           (code.isEmpty() ? QStringLiteral("N/A") : code) + QStringLiteral(" ?"),
                       mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    // Unlocked only after the user has agreed, so answering No leaves the flag as it was.
    Products().ReadOnly = false;
    Products().Delete();
}

void TFMudProducts::BtPostClick()
{
    TFPickerBase::BtPostClick();
    // BtInsertClick may have unlocked the data set for the new row, so the lock is worked out from
    // the rights again once the base class has posted.
    SetListReadOnly(!CanEditProducts() || ArchiveReadOnly);
    ELookUp->setEnabled(true);
    QVN_Login().ProductValuesChanged = true;
    // After a refused post the rows are read again, so the list shows what the database holds and
    // not the rejected values.
    if (SQLErrorRaised) Products().ReopenKeepPosition();
}

void TFMudProducts::ImageProd_StatusClick()
{
    // The button is checkable and has already flipped when this runs. The data change handler
    // returns early for a product it has handled, so the check mark is put back from the data by
    // hand.
    if (Products().ReadOnly || !HasRow(&Products())) {
        DSThinMudProductshadowDataChange();
        ImageProd_Status->setChecked(Text("PROD_STATUS") == QLatin1String("T"));
        return;
    }
    const bool active = Text("PROD_STATUS") == QLatin1String("T");
    const QString name = Text("PROD_NAME");
    if (ShowMessageBox((active ? QStringLiteral("Deactivate ") : QStringLiteral("Activate ")) + name + QStringLiteral(" ?"),
                       mtConfirmation, mbYes | mbNo) == mrYes) {
        Products().Edit();
        Products().FieldByName(QStringLiteral("PROD_STATUS"))->SetAsString(active ? QStringLiteral("F") : QStringLiteral("T"));
        Products().Post();
    }
    // Done for No as well as Yes: clearing the key makes the handler set the check mark, icon and
    // hint from the stored status, which undoes the button's own flip.
    FLastKey = -1;
    DSThinMudProductshadowDataChange();
}

void TFMudProducts::SetDangerousLook(bool on)
{
    QPalette p = PDangerousGoods->palette();
    // The plain look takes its colour from the window's palette, so it follows the theme.
    p.setColor(QPalette::Window, on ? BgrColor(0x0000DD) : palette().color(QPalette::Button));
    p.setColor(QPalette::WindowText, on ? QColor(Qt::white) : QColor(Qt::darkBlue));
    // Every row change comes here; a palette set again walks and repaints the whole panel.
    if (!(PDangerousGoods->palette() == p && PDangerousGoods->palette().isBrushSet(QPalette::Active, QPalette::Window))) {
        PDangerousGoods->setPalette(p);
        DBCProd_BoxDangerousgoods->setPalette(p);
    }
    // The class, UN, package and description boxes can be filled in only for dangerous goods;
    // switching the look off disables them but does not touch their values.
    for (QWidget* w : std::initializer_list<QWidget*>{DBPrimaryClass, DBSubClass1, DBSubClass2, DBUN, DBPackageGroup,
                                                      DBDangerousDesc})
        w->setEnabled(on);
    DBCShowOnEmptyCT->setVisible(on);
}

// Unticking a product that still shows dangerous goods details clears them and posts at once.
// Ticking it only changes the look here and leaves the fields to be filled in.
void TFMudProducts::DBCProd_BoxDangerousgoodsClick()
{
    const bool on = DBCProd_BoxDangerousgoods->isChecked();
    if (!on && HasRow(&Products()) && !Products().ReadOnly) {
        bool shows = false;
        // The cast holds only for line edits, which is why the package group, a combo box, is
        // tested separately below.
        for (QWidget* w : std::initializer_list<QWidget*>{DBPrimaryClass, DBSubClass1, DBUN, DBDangerousDesc})
            shows = shows || !static_cast<QLineEdit*>(w)->text().trimmed().isEmpty();
        shows = shows || !DBPackageGroup->currentText().trimmed().isEmpty();
        if (shows) {
            // The check box is bound to the same data and may already have put the row in edit
            // mode, so Edit is called only from browse.
            if (Products().State() == dsBrowse) Products().Edit();
            Products().FieldByName(QStringLiteral("DANGEROUSGOODS"))->SetAsString(QStringLiteral("F"));
            // These four fields become null, while the package group and description below become
            // empty text.
            for (const char* f : {"PRIMARYCLASS", "SUBCLASS1", "SUBCLASS2", "UN"}) Products().FieldByName(QLatin1String(f))->Clear();
            Products().FieldByName(QStringLiteral("PACKAGEGROUP"))->SetAsString(QString());
            Products().FieldByName(QStringLiteral("DANGEROUSDESC"))->SetAsString(QString());
            Products().FieldByName(QStringLiteral("BULKPRODUCT"))->SetAsString(QStringLiteral("F"));
            Products().Post();
        }
    }
    SetDangerousLook(on);
}
