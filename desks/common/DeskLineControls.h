#pragma once
// The line editor's controls, alike on the delivery and the stock desks.

#include "platform/data/DataSource.h"

class QLabel;
class QWidget;
class TAdvEdit;
class TColorSpeedButton;
class TDBMemo;
class TLookupEdit;
class TwwDBGrid;

/// The controls of a desk's line editor: the product lookup and the quantity box, the
/// inventory and lines grids of the products tab and of the check tab, the lots panels and
/// the weight totals, over the lines and the inventory.  A desk without a check tab leaves
/// the check tab's controls null.
struct TDeskLineControls {
    TLookupEdit* ELookUpInventory = nullptr;
    TAdvEdit* Eqty = nullptr;
    TColorSpeedButton* BTZero = nullptr;
    TwwDBGrid* DBGridInventory = nullptr;
    TwwDBGrid* DBGridInventoryCheck = nullptr;
    TwwDBGrid* DBGridTicket = nullptr;
    QLabel* TPTotalWeight = nullptr;
    TwwDBGrid* DBGridDTCheckRO = nullptr;
    TwwDBGrid* DBGridDTCheck = nullptr;
    QLabel* TDTotalWeight = nullptr;
    QWidget *PLots = nullptr, *PLots2 = nullptr;
    TDBMemo *DBItemLots = nullptr, *DBItemNote = nullptr, *DBItemLots2 = nullptr, *DBItemNote2 = nullptr;

    TDataSource DSRxTicketItems;
    TDataSource DSThinInventory;
};
