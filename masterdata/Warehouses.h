#pragma once
// TFWarehouses: the picker of a ship-to or destination warehouse.  In: ShipToMudFilter
// (a mud company key in decimal, or "%" for every warehouse) and PickedHouseName (the
// caller's button caption; "Warehouse" in any case or empty starts with the whole list).
// Out: PickedHouseName (empty without a pick), PickedHouseUniqueNum, PickedHouseAddress,
// PickedHouseProvince, PickedHouseCity.

#include "masterdata/PickerBase.h"

class TFWarehouses : public TFPickerBase {
    Q_OBJECT
public:
    explicit TFWarehouses(QWidget* owner = nullptr);

    TColorSpeedButton* BtShowAll;

    void FormShow() override;
    void TabEntry();
    void BtShowAllClick();

protected:
    void OpenPickList() override;
    void PickRow() override;
    void NoPick() override;
};
