#pragma once
// TFShowWarehouseTrans: the side window with the stock transfer tickets behind one line of
// the warehouse-to-warehouse transfer report.  The warehouse menu opens it through
// ShowWarehouseTransactionTicketsWindow, then opens ThinWarehouseTrans with the line's
// seven values; a printed ticket of the list can be reprinted from here.

#include "ThinNet/ThinClientDataSet.h"
#include "app/SideWindows.h"
#include "platform/data/DataSource.h"

#include <QDialog>

class TColorSpeedButton;
class TwwDBGrid;

class TFShowWarehouseTrans : public QDialog, public TSideWindow {
    Q_OBJECT
public:
    explicit TFShowWarehouseTrans(QWidget* owner = nullptr);
    ~TFShowWarehouseTrans() override;

    /// GETWAREHOUSESTOCKTRANSFERS of the report line, read-only.
    TThinClientDataSet ThinWarehouseTrans;
    TDataSource DSWarehouseTrans;
    TwwDBGrid* DBGridWarehouseTrans;
    TColorSpeedButton* BtRePrint;
    TColorSpeedButton* BtClose;

    QWidget* PanelFocus() override;

    /// The caption names the current row's destination warehouse.
    void RowChanged();
    /// The footer's total: the last row's running QTY_TOTAL, two decimals.
    void UpdateFooter();
    /// Reprints the current ticket; an unprinted one is refused.  Errors are swallowed.
    void BtRePrintClick();
    void BtCloseClick();
};
