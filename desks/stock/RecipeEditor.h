#pragma once
// TFProdMakeARecipe: the recipe editor.  Recipes of the current warehouse and mud company
// are listed, created, copied, (de)activated and deleted on "Recipes"; a recipe's lines
// are edited on "Edit Recipes" from the warehouse stock.  DrawRecipeImage draws a recipe
// as a sheet for this editor and for the production desk.

#include "app/FBase.h"
#include "ThinNet/ThinClientDataSet.h"
#include "app/Utils.h"
#include "platform/data/DataSource.h"

class QLabel;
class QScrollArea;
class QCheckBox;
class TAdvEdit;
class TColorSpeedButton;
class TDBMemo;
class TLookupEdit;
class TTabSheet;
class TwwDBGrid;
class TPopupMenu;
class TMenuItem;

class TFProdMakeARecipe : public TFBase {
    Q_OBJECT
public:
    explicit TFProdMakeARecipe(QWidget* owner = nullptr);
    ~TFProdMakeARecipe() override;

    TThinClientDataSet ThinMakeRecipes, ThinMakeRecipeItems, ThinCopyAsNewRecipes;
    TDataSource DSThinMakeRecipes, DSThinMakeRecipeItems, DSThinInventory;

    TTabSheet *Tab_Recipes = nullptr, *Tab_EditRecipes = nullptr, *Tab_MudProducts = nullptr;
    TwwDBGrid *DBGridOrders = nullptr, *DBGridRecipe = nullptr, *DBGridInventory = nullptr;
    QScrollArea* ScrollBoxRecipeImage = nullptr;
    QLabel* MakeARecipeImage = nullptr;
    QCheckBox* CheckActive = nullptr;
    TLookupEdit *ELookUpRecipes = nullptr, *ELookUpInventory = nullptr;
    TAdvEdit* Eqty = nullptr;
    TColorSpeedButton *BtOthers = nullptr, *BtShowAll = nullptr, *BTShowDeactivatedRecipes = nullptr;
    TDBMemo* DBMemoDescription = nullptr;
    QLabel *LRecipeName = nullptr, *TPTotalWeight = nullptr, *LDateEntered = nullptr, *LDateModified = nullptr;
    TPopupMenu* PopupOthers = nullptr;

    QString StatusFilter = QStringLiteral("T");
    QString OwnerFilter;
    double ZeroThreshold = -0.00005;
    FixedPoint4 ItemWeightTotal;
    int EditedRecipeKey = 0;
    int RecipeToLocate = 0;
    bool PictureResizing = false;
    static constexpr int RequiredRightCode = 4;
    /// The name the copy asks for (tests answer in place of the input box).
    std::function<QString(const QString& caption, const QString& prompt)> AskCopyName;

    /// Shown modally over the caller, which is shown again when the editor closes.
    void Execute(QWidget* caller);
    /// Draws the recipe `key` as a sheet into `image` inside `box` (only its height is read).
    void DrawRecipeImage(int key, QScrollArea* box, QLabel* image);
    void DisplayRecipe();

    void FormShow() override;
    void FormClose() override;
    void PageControlChange();
    void BtInsertClick() override;
    void BtDeleteClick() override;
    void BtPostClick() override;
    void BtCloseClick() override;
    void BtCreateRecipesClick() override;
    void DBGridOrdersDblClick();
    void ELookUpRecipesChange();
    void BTShowDeactivatedRecipesClick();
    void CopySelectedRecipeClick();
    void ELookUpInventoryChange();
    void DBGridInventoryDblClick();
    void EqtyKeyPress();
    /// Sums the line weights and removes a just-added duplicate line.
    void GetTotalWeight();
    void BtOthersClick();
    void PopUpOthersFill();
    /// The "Mud Products" tab: the products register over the editor; a product picked
    /// there is looked up in the stock list of "Edit Recipes".
    void MudProductsTabShown();

private:
    void RecipesTabShown();
    void EditTabShown();
    bool FWeightTotalBusy = false;
    bool FLookupAttached = true;
    bool FInPageChange = false;
    QString FRecipeLookupText, FProductLookupText;
};

/// The editor's one instance, made at start-up (null before).
extern TFProdMakeARecipe* FProdMakeARecipe;
