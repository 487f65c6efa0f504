#pragma once
// Small helpers of the order desk's units: writing a field the row may lack, the wait
// state and the disabled grids as scopes, and opening the ticket's lines in their order.

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "desks/common/DeskFields.h"
#include "desks/common/DeskWait.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/ui/DBGrid.h"

#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <initializer_list>
#include <memory>
#include <vector>

class TColorSpeedButton;
class QWidget;

namespace OrderDeskShared {

using DeskFields::SetField;

/// A server step that did not open or was refused.
inline bool Failed(bool opened, TThinBaseClientDataSet& ds) { return !opened || ServerErrorRaised(&ds); }

/// The run's long-lived dialog, or one made for this use when the run has none.
template <class T>
T* LongLived(QPointer<T>& global, std::unique_ptr<T>& own, QWidget* owner)
{
    if (global) return global.data();
    own = std::make_unique<T>(owner);
    return own.get();
}

inline void EndWaitIfWaiting()
{
    if (WaitStateOn()) EndWait();
}

/// The grids disabled for the length of the scope, enabled again on every way out.
class TGridsDisabled {
public:
    explicit TGridsDisabled(std::initializer_list<TwwDBGrid*> grids) : FGrids(grids)
    {
        for (TwwDBGrid* g : FGrids)
            if (g) g->setEnabled(false);
    }
    ~TGridsDisabled()
    {
        for (TwwDBGrid* g : FGrids)
            if (g) g->setEnabled(true);
    }

private:
    std::vector<TwwDBGrid*> FGrids;
};

/// The current ticket's lines: their designed order only at a warehouse that sorts ticket
/// products, else the order they were entered in.
inline void OpenTicketLines()
{
    TThinClientDataSet& items = DM->ThinTicketItems;
    const QString designed = QStringLiteral("DANGEROUSGOODS DESC,PROD_NAME,PROD_CODE,UNITWEIGHT");
    items.SetOrderBy(QVN_Login().WarehouseOptionFlags.SortTicketProducts ? designed : QString());
    ThinOpen(&items, {QVN_Login().CurrentTicketUniqueNum});
    items.SetOrderBy(designed);
}

/// What differs between the desks in colouring a ticket line's cells.
struct TLineColours {
    QColor Note;       // a line with lots or a note: its product name cell
    QColor Total;      // the weight cell, as the total-weight box
    QColor ScrollBar;  // a bulk line's tank cells at a tank farm
    QStringList Quantities;  // cells aqua while SignField is not negative, else red
    QString SignField;
    bool HidePrimaryClass = false;  // the class of a line that is not dangerous is not shown
};

/// A delivery desk's line cell colours (its lines grids' OnCalcCellColors), from the
/// painted row's own values.
void LineCellColors(TGridCell& c, TCellColors& colors, const TLineColours& rule);

/// The carrier and county pickers of a delivery-family editor: the pick goes on the ticket in
/// DM->ThinTickets and on the button's caption; a closed picker changes nothing.
/// An opened ticket takes its ship-to address and ship-to site data as the registers hold
/// them now (the ticket's row reads them from there): a customer or site changed since it
/// was picked is not printed with its old data.  Posted to the cache.
void RefreshShipToData(TDataSet& t);
void PickTicketCarrier(QWidget* owner, TColorSpeedButton* button);
void PickTicketCounty(QWidget* owner, TColorSpeedButton* button);
void ClearTicketCounty(TColorSpeedButton* button);

}  // namespace OrderDeskShared
