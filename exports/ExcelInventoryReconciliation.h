#pragma once
// TFExcel_InventoryReconciliation: the count sheets of a stock-take, one per warehouse (the
// current one, or every warehouse of the mud company), in one workbook per warehouse or one
// workbook for all.  Count and comment cells stay editable under the sheet's password; the
// total count and variance are formulas.  TFExcel_InventoryRecon_Options chooses whether the
// quantity-per-pallet and on-hand columns are shown.

#include "ThinNet/ThinClientDataSet.h"
#include "exports/ExcelExport.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

class QCheckBox;
class QPushButton;

class TFExcel_InventoryRecon_Options : public QDialog {
    Q_OBJECT
public:
    explicit TFExcel_InventoryRecon_Options(QWidget* owner);
    QCheckBox *ChkIncludeQtyPallet, *ChkIncludeQtyOnhand;
    QPushButton* BtOK;

    /// Shows the dialog modally and stores the boxes when it closes.
    void Execute();
    void BtOKClick() { accept(); }
    /// Writes the two settings from the boxes.
    void FormClose();
    /// Tests answer the dialog through this instead of showing it.
    static std::function<void(TFExcel_InventoryRecon_Options&)>& ShowHook();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class TFExcel_InventoryReconciliation : public TFExcelExport {
public:
    explicit TFExcel_InventoryReconciliation(TFWarehousesMenu* menu);
    ~TFExcel_InventoryReconciliation() override;

    /// The export: every chosen warehouse's sheet built and saved.  False when the save
    /// dialog was cancelled.
    bool ExportWarehouses();
    /// The sheet name of the current warehouse: its first two words, city and province cut
    /// to 20 characters, a number added while the name is taken in this run.
    QString MakeSheetName();
    /// Builds the current warehouse's sheet into the open workbook (adding one when none is
    /// open); the options dialog is shown for the first.  False when it failed.
    bool BuildWorkbook(bool visible, bool first);

    TThinClientDataSet ThinAllWarehouses, ThinProduct;
    bool IncludeQP = false, IncludeOnHand = false;
    bool SingleFile = false, FolderChosen = false;
    int CreatedSheets = 0;
    QStringList UsedSheetNames;
    int HouseUniqueNum = 0;
    QString HouseName, City, Province, MudWord, SheetName, FirstSheetName;
    int OnHandColumn = 0;
    /// ENDDATE of the product rows: the stored report end date as text.
    QString EndDateText() const;
    /// The sheet-name counter of the whole program run (a clash first appends 2).
    static int& SheetNameCounter();

private:
    std::unique_ptr<qvn::xlsx::TXlsxWorkbook> FBook;
    bool SaveBook(const QString& file);
};
