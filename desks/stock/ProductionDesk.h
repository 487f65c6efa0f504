#pragma once
// TFProductionRepDesk: production reports.  A prepared production order (PP) gets its
// customer and lines, picked from stock or scaled from a recipe, and prints either as a
// mixing order (nothing posted) or as the production report, whose Print numbers and
// posts it (PR): the produced product comes into stock, the ingredients go out.

#include "desks/stock/StockDeskFrame.h"

#include <QDialog>
#include <QHash>
#include <functional>
#include <QPoint>

class QGroupBox;
class QLabel;
class QScrollArea;
class TDBEdit;
class TwwCheckBox;
class TwwDBDateTimePicker;
class TFProdMakeARecipe;
class QCheckBox;

class QFrame;
class QLineEdit;
class QPushButton;
class QTimer;

/// The blend sheet's value box: one line of text asked at the mouse, sized in the desk
/// font's dialog units.  Its timer closes it as cancelled once the mouse rests over
/// another window, but only while the text is as it opened (or on the tick after a key).
class TBlendValueBox : public QDialog {
    Q_OBJECT
public:
    /// unitWidth / unitHeight: the caller's dialog units; at: the top left corner.
    TBlendValueBox(QWidget* owner, const QString& title, const QString& text, int unitWidth, int unitHeight,
                   const QPoint& at);

    QFrame* IQ_Panel;
    QLabel* IQ_Title;
    QLabel* IQ_Label;
    QLineEdit* IQ_Edit;
    QPushButton* BtOK;
    QPushButton* BtCancel;
    QTimer* IQ_Timer;

    void BlendSheet_IQ_FormShow();
    /// Enter and Esc accept; any other key wakes the timer.
    void BlendSheet_IQ_Edit_KeyDown(int key);
    void BlendSheet_IQ_TimerTimer();
    /// Whether the mouse is over a window other than this box (replaceable in tests).
    std::function<bool()> MouseOverOtherForm;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QString FOpenedWith;
    QPoint FAt;
};

class TFProductionRepDesk : public TFStockDeskFrame {
    Q_OBJECT
public:
    explicit TFProductionRepDesk(QWidget* owner = nullptr);
    ~TFProductionRepDesk() override;

    // ---- Tabs beyond the frame's ----
    TTabSheet* Tab_ProdRecipes = nullptr;

    // ---- Edit P/R ----
    TwwDBDateTimePicker* DBIssueDate = nullptr;
    TDBEdit *DBPurchaseOrder = nullptr, *DBBatchNo = nullptr, *DBAfe = nullptr, *DBWorkOrder = nullptr,
            *DBOrderBy = nullptr, *DBBol = nullptr, *DBRefTicket = nullptr;
    QLabel *LPurchaseOrder = nullptr, *LProdOrder = nullptr, *LAfe = nullptr, *LWorkOrder = nullptr, *LRefTicket = nullptr;
    QGroupBox* GroupFor = nullptr;
    TColorSpeedButton *BtSoldToCustomer = nullptr, *BtAdjust = nullptr, *BtComments = nullptr;
    TDBEdit *DBCustAddress = nullptr, *DBCustCity = nullptr;
    TDBMemo* DBBatches = nullptr;

    // ---- Reprint P/R's: the row's batches under the list ----
    QLabel* LReprintBatches = nullptr;
    TDBEdit* DBReprintBatches = nullptr;

    // ---- Edit Products: recipes ----
    QWidget* PRecipes = nullptr;
    TwwDBGrid* DBGridRecipes = nullptr;
    QScrollArea* ScrollBoxRecipeImage = nullptr;
    QLabel* TicketRecipeImage = nullptr;
    TColorSpeedButton *BtProductRecipes = nullptr, *BTShowDeactivatedRecipes = nullptr, *BtOthers = nullptr;
    QCheckBox* CheckNoPallets = nullptr;
    TDataSource DSThinRecipes;

    // ---- Line-entry state ----
    bool RecipeMode = false;
    QString RecipePattern;
    QString RecipeStatusFilter = QStringLiteral("T");
    double PalletUnits = 0;
    int UnitsPerPallet = 0;
    /// The page to restore after the recipe editor closes (-1: none) and the last page left.
    int PageToRestore = -1, SavedPageIndex = -1;

    // ---- Printing ----
    qvn::report::TppReport ppDTReport{"ppDTReport"};
    TThinClientDataSet ThinPR_Final_Post, ThinGetRecipeName;
    QString PrintTitle;
    QString PrintTicketId;
    /// The PR id the report is about to get (W_GET_NEXT_TICKETNO without taking it).
    QString ComingTicketId;
    /// Set while the report prints: a recipe group header has printed.
    bool RecipeGroupSeen = false;
    /// The recipe names read for this print, by key: every group header of both passes
    /// asks, and one read per recipe is enough (empty: no such recipe).
    QHash<int, QString> RecipeNamesRead;
    QString RecipeNameOf(int recipe);
    /// Answers the pallet question in place of the user (tests); unset: the message box.
    std::function<bool(const QString& question)> PalletAnswer;

    // ---- Blend sheet ----
    TThinClientDataSet ThinBlendSheets, ThinBlendSheetItems;
    qvn::report::TppDBPipeline ppDBThinBlendSheets{"ppDBThinBlendSheets", &ThinBlendSheets};
    qvn::report::TppDBPipeline ppDBThinBlendSheetItems{"ppDBThinBlendSheetItems", &ThinBlendSheetItems};
    qvn::report::TppReport ppBlendSheetReport{"ppBlendSheetReport"};
    bool BlendSheetMode = false;
    bool BlendSheetChanged = false;
    /// Answers the value box in place of the user (tests): accepted, and the text.
    std::function<bool(const QString& title, QString& text)> BlendValueAnswer;
    void BtPrintBlendSheetClick();
    void BtCreateRecipesClick() override { BtPrintBlendSheetClick(); }
    /// The value box at the last click: true when accepted, with the text.
    bool AskBlendValue(const QString& title, QString& text);
    /// A clicked cell of the sheet: asks for its value and stores a changed one.
    void BlendCellClick(TDataSet& data, const QString& field, int recNo, const QString& componentName);
    /// Stores a typed value into the current row's field; a value that cannot be converted
    /// is refused with a message naming the field and the expected form.  True: stored.
    bool StoreBlendValue(TDataSet& data, const QString& field, const QString& text);
    static QString TitleCase(const QString& text);

    // ---- Handlers ----
    void DBGridOrdersDblClick();
    void BtSoldToCustomerClick();
    void BtAdjustClick();
    void DBBatchesClick();
    void BtProductRecipesClick();
    void BTShowDeactivatedRecipesClick();
    void RecipeLookup();
    void DisplayRecipe();
    /// "# Pallets" only in recipe mode for a recipe made by the pallet (negative NOPALLETS).
    void ShowPalletsCheck();
    void BtOthersClick();
    /// The wholesalers of the mud company in the "Others" pop-up, the one last chosen checked.
    void PopUpOthersFill();
    /// Enter or Tab in the quantity edit: applies the current recipe (recipe mode) or adds
    /// the chosen product (product mode).
    void ProductionEqtyKeyPress();
    /// Scales the current recipe to the typed quantity into one group of lines: all of
    /// them or, when an item has no stock, none.
    bool ApplyRecipe(double typed);
    /// Deletes the current line, or every line of its recipe application.
    void DeleteLineOrGroup();
    void ProductRecipesTabShown();
    /// The line grid's footer: the current line's recipe and the quantity it was applied at.
    void ShowRecipeFooter();

    void BtPrintClick() override;
    /// The posting routine of the production report: true once it reads back posted.
    bool PostTicketOnPrint();

    // ---- Report events ----
    QString TicketIdText() const;

protected:
    QString QuantityField() const override { return QStringLiteral("DEBITALLOCATED"); }
    void WriteLineQuantity(TDataSet& items, double qty) override;
    void RecomputeLineColumns(TDataSet& items) override;
    bool SignedQuantities() const override { return true; }
    QString TotalWeightText(const QString& shown) const override { return "Weight Difference  " + shown; }
    QString OwnerTextFor(bool editor) const override;
    /// The desk has no name views: "Others" takes its "on" end colour instead.
    void ShowProductReturned() override;
    /// The editor, the line grids and the recipe picker, built on first use.
    void BuildEditTabs() override;
    void EditTabsStyled() override;
    void EditTabShown(TTabSheet* tab) override;
public:
    void PageControlChange() override;
    void BtCloseClick() override;
protected:
    void EditTabDelete(TTabSheet* tab) override;
    void ReprintTabMade() override;
    void ReprintTabStyled() override;
    void OpenTicketFromList() override { DBGridOrdersDblClick(); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildEditor();
    void BuildRecipes();
    void BuildReport();
    void BuildBlendSheet();
    void BuildBlendSheetData();
    /// The two reports are laid out at the first print, not with the desk.
    void LayReportsOut() override;
    void PrintBlendSheet();
    bool LoadTicket();
    /// Whether the pallet question was answered Yes.
    bool AskPallet(const QString& question);
    /// A pallet line's quantity by the pallet memory; the memory is cleared.
    double PalletQuantity(double fallback, bool fromRecipe);
    void ShowBatchNumbers();
    QPoint FLastClick;
    /// The group mark of the last recipe applied here.
    double FLastGroupMark = 0;
    /// The desk font's dialog units (average character width, height), for the value box.
    int FUnitWidth = 0, FUnitHeight = 0;
};

/// The desk of the production mode codes; the registry's factory.
TFBase* CreateProductionDesk(QWidget* owner);
