#pragma once
// TFTanks: which storage tank a bulk product's ticket line fills or empties, with its
// oil/water split; also starts, closes and disables tanks.  One instance, FTanks, is
// created at start-up; the desks call SelectTank and read TankAccepted and the Selected...
// fields afterwards.  A negative tank id opens it view-only (the products register's
// "Allocated Tanks").

#include "ThinNet/ThinClientDataSet.h"
#include "platform/data/DataSource.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;
class TAdvEdit;
class TEdit;
class TPageControl;
class TTabSheet;
class TwwDBGrid;
struct TCellColors;
struct TGridCell;

class TFTanks : public QDialog {
    Q_OBJECT
public:
    explicit TFTanks(QWidget* owner = nullptr);
    ~TFTanks() override;

    TThinClientDataSet ThinTanks;
    TThinClientDataSet ThinStartATank;
    TDataSource DSThinTanks;
    TDataSource DSThinStartATank;

    TPageControl* PageControl;
    TTabSheet* Tab_Tanks;
    TTabSheet* Tab_StartATank;
    QLabel* PMudCo;
    QLabel* LTanks;
    TwwDBGrid* DBGridTanks;
    QWidget* POilWater;
    TAdvEdit* Eqty;
    TEdit* E_Tank;
    TEdit* E_Invert_O;
    TEdit* E_Invert_W;
    QPushButton* BTAccept;
    QPushButton* BTExit;
    QPushButton* BtRemoveTankInfo;
    QPushButton* BTCloseTank;
    QLabel* LStartATank;
    TwwDBGrid* DBGridStartATank;
    TEdit* E_StartATank;
    QPushButton* BTAcceptStartATank;
    QPushButton* BtExitStartATank;
    QPushButton* BTRemovePrevMudCo;
    QPushButton* BTRemovePrevFluid;
    QPushButton* BTDisableATank;

    // The last call's inputs and the result the desks read.
    int TankMudUniqueNum = 0;
    QString TankMudName;
    QString TankProdName;
    int SelectedTankUniqueNum = 0;
    QString SelectedTankName;
    int SelectedInvertO = 0;
    int SelectedInvertW = 0;
    qint64 SelectedQuantity = 0;  // ten-thousandths
    int PickedTankUniqueNum = 0;
    bool TankAccepted = false;

    /// Shows the dialog modally for one ticket line; see the fields above for the result.
    void SelectTank(int mudUniqueNum, const QString& mudName, const QString& prodName, int tankUniqueNum,
                    const QString& tankName, int invertO, int invertW, qint64 quantity);

    /// Opens a page and runs what its selection does (the "Tanks" page reopens the list).
    void ShowPage(TTabSheet* page);
    void DBGridTanksDblClick();
    /// Accept; fromTag1 for the controls that keep PickedTankUniqueNum (Remove Tank Info).
    /// False when the quantity does not fit (the line keeps its values).
    bool BTAcceptClick(bool fromTag1 = false);
    void BtRemoveTankInfoClick();
    void BTCloseTankClick();
    void DBGridStartATankDblClick();
    void BTAcceptStartATankClick();
    void BTRemovePrevMudCoClick();
    void BTRemovePrevFluidClick();
    void BTDisableATankClick();
    void E_Invert_OExit();

    /// Eqty's quantity in ten-thousandths (round half even); throws EQvnError when it
    /// leaves 64 bits.
    qint64 EqtyCount() const;

    /// The colour rule of the two grids: whether a cell of fieldName shows in red, from
    /// the tank list's current row values and the typed quantity.
    static bool RedCell(const QString& fieldName, double contains, double onReturn, double allocated, double qtyMax,
                        qint64 typedCount, const QString& deskModeCode);

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void CellColors(TGridCell& cell, TCellColors& colors);
    bool ListHasRows(const TThinClientDataSet& ds) const { return ds.Active() && !ds.IsEmpty(); }
};

/// The start-up instance (nullptr before it is created).
extern TFTanks* FTanks;

/// The free function the desks and the products register call.
void SelectTank(int mudUniqueNum, const QString& mudName, const QString& prodName, int tankUniqueNum,
                const QString& tankName, int invertO, int invertW, qint64 quantity);
