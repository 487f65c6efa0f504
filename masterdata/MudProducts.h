#pragma once
// TFMudProducts: the products register over the data module's ThinProducts: the products of
// the session's warehouse and mud company, their bought-as names and suppliers, and the
// upkeep actions.  One instance, FMudProducts, lives for the run and is shown modally by the
// menu and the desks after they stored themselves as CallingForm; a pick leaves the product
// in the session's PickedProduct... fields, every other way out leaves PickedProductName
// empty.  A second, temporary instance ("FSupplierMudProducts") browses a supplier's
// products read-only while a bought-as name is being chosen.

#include "ThinNet/ThinClientDataSet.h"
#include "masterdata/PickerBase.h"

#include <QFont>
#include <QIcon>

class QLabel;
class QFrame;
class QToolButton;
class TColorSpeedButton;
class TPopupMenu;
class TMenuItem;
class TDBEdit;
class TwwCheckBox;
class TwwDBComboBox;
class TwwDBLookupCombo;

class TFMudProducts : public TFPickerBase {
    Q_OBJECT
public:
    explicit TFMudProducts(QWidget* owner = nullptr);
    ~TFMudProducts() override;

    TThinClientDataSet ThinMudCoProdGroups;
    TThinClientDataSet ThinMudCo_Cant_Alter_Inventory;
    TThinClientDataSet ThinProductNotOnAnytickets;
    TThinClientDataSet ThinNextMudWarehouses;
    TThinClientDataSet ThinCleanUp;

    TDBEdit* DBProdName;
    TDBEdit* DBProdBoughtName;
    TDBEdit* DBVendorName;
    TDBEdit* DBProdCode;
    TDBEdit* DBUnitWeight;
    TDBEdit* DBQtyPallet;
    TwwDBLookupCombo* wwDBLookupProductGroup;
    QLabel* LQtyInitial;
    TDBEdit* DBQtyInitial;
    TDBEdit* DBProdValue;
    TDBEdit* DBQtyMinimum;
    TDBEdit* DBLocation;
    TDBEdit* DBLeadTime;
    TDBEdit* DBMSDSName;
    QLabel* LMSDS;
    QFrame* PDangerousGoods;
    TwwCheckBox* DBCProd_BoxDangerousgoods;
    TDBEdit* DBPrimaryClass;
    TDBEdit* DBSubClass1;
    TDBEdit* DBSubClass2;
    TDBEdit* DBUN;
    TwwDBComboBox* DBPackageGroup;
    TDBEdit* DBDangerousDesc;
    TwwCheckBox* DBCBulkProduct;
    TwwCheckBox* DBCShowOnEmptyCT;
    QLabel* LProdStatus;
    QToolButton* ImageProd_Status;
    QLabel* LHistory;

    TColorSpeedButton* BtShowAll;
    TColorSpeedButton* BTShowDeactivatedProds;
    TColorSpeedButton* BtSetSupplier;
    TColorSpeedButton* BTDeleteZeroProduct;
    TColorSpeedButton* BtRebalance;
    TColorSpeedButton* BTNextWarehouse;
    TColorSpeedButton* BtUpdateAllListPrices;
    TColorSpeedButton* BTAllocatedTanks;
    TColorSpeedButton* BTEditMSDS;

    TPopupMenu* PopupProducts;
    TMenuItem* Menu_Duplicate_Product;
    TMenuItem* Menu_Assign_a_Bought_as_Product_Name_from_a_Supplier;
    TMenuItem* Menu_Reset_Bought_as_Product_Name;
    /// The supplier choice, rebuilt from ThinSuppliers at each assignment.
    TPopupMenu* PopUpWholeSalersMenu;

    /// Rights 4 and 24 and the mud company may alter this warehouse's inventory.  Also
    /// shows the staff-only editors, resets the status filter and locks the CT box.
    bool CanEditProducts();
    /// The cannot-alter-inventory flag, read again only when the pair changed.
    bool Get_ThinMudCo_Cant_Alter_Inventory_Status();
    /// The one read-only rule of the list: no edit right, or a read-only archive.
    bool ListReadOnly();

    void FormShow() override;
    void FormActivate() override;
    void FormClose() override;
    void BtCloseClick() override;
    void PageControlChange();
    /// The "Product Recipes" tab: the recipe editor shown modally over the register (this
    /// form its caller), then back on the products tab.
    void ProdRecipesTabShown();
    /// The recipes tab's door: at a manufacturing plant, outside the receive and order
    /// product desks and the supplier list.
    TTabSheet* Tab_ProdRecipes;

    void DBGridThinProductsIButtonClick();
    void DBGridProductsTitleButtonClick();
    void BtShowAllClick();
    void BTShowDeactivatedProdsClick();
    void DBGridProductsRowChanged();
    void DSThinMudProductshadowDataChange();
    void BtInsertClick() override;
    void BtDeleteClick() override;
    void BtPostClick() override;
    void ImageProd_StatusClick();
    void DBCProd_BoxDangerousgoodsClick();

    // Bought-as names, duplicates and upkeep.
    void DBProdBoughtNameEnter();
    void Menu_Reset_Bought_as_Product_NameClick();
    void BtSetSupplierClick() { Menu_Reset_Bought_as_Product_NameClick(); }
    void Menu_Assign_a_Bought_as_Product_Name_from_a_SupplierClick();
    void GetPossibleSuppliers(int vendorKey);
    void Menu_Duplicate_ProductClick();
    void BTDeleteZeroProductClick();
    void BtRebalanceClick();
    void BTNextWarehouseClick();
    void BtUpdateAllListPricesClick();
    /// The tanks holding the product, view-only.
    void BTAllocatedTanksClick();
    /// The safety data sheets, run modally; the product list comes back on its product.
    void BTEditMSDSClick();
    /// Runs the MSDS register modally; tests replace it to work it as a user would.
    static inline std::function<void(class TFMSDS& register_)> ShowMSDS;

    /// Lookup states, for the callers' and the tests' reading.
    int CodeSort() const { return FCodeSort; }
    int BoughtSort() const { return FBoughtSort; }
    QString StatusFilter() const { return FStatusFilter; }
    /// The seven values of the last lookup.
    QVariantList LastLookupValues() const { return FLastValues; }
    /// Opens the supplier instance modally; tests replace it to pick as a user would.
    static inline std::function<void(TFMudProducts& supplierList)> ShowSupplierList;
    /// Pops the supplier menu; tests replace it to choose an item.
    static inline std::function<TMenuItem*(TPopupMenu& menu, const QPoint& at)> PopupSuppliers;

protected:
    void OpenPickList() override;
    void PickRow() override;
    void NoPick() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void SetListReadOnly(bool readOnly);
    void KeepProduct(int key);
    bool RowsAllZero();
    void ApplyProducts();
    bool MayRunAction();
    void SetDangerousLook(bool on);
    /// The supplier button's height: three caption lines in its font, at least 34.
    int SupplierButtonHeight();

    QString FStatusFilter = QStringLiteral("T");
    int FCodeSort = 0;
    int FBoughtSort = 0;
    int FLastKey = -1;
    bool FCantAlter = false;
    int FCantAlterHouse = -1;
    int FCantAlterMud = -1;
    bool FSavedReadOnly = false;
    bool FActivated = false;
    QVariantList FLastValues;
    QIcon FActiveIcon, FInactiveIcon;
    QFont FSupplierCaptionFont;
    int FSupplierCaptionHeight = -1;
    // The page left when a tab change began, and the page to come back to after the recipe
    // editor (-1: none).
    int FChangingPage = -1;
    int FReturnPage = -1;
};

/// The start-up instance (nullptr before it is created).
extern TFMudProducts* FMudProducts;
