/*
 * Lets the user choose one warehouse from a filtered list and hands the choice back through the
 * session. FormShow resets the comments and calls TabEntry, which turns the name held in the
 * session into the first lookup. A lookup leads to OpenPickList, which queries by company filter
 * and name prefix. PickRow then copies the chosen row into the session, while NoPick empties the
 * name, so callers can test the name to see whether anything was picked.
 */
#include "masterdata/Warehouses.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormStyling.h"
#include "app/Session.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"

#include <QLabel>

TFWarehouses::TFWarehouses(QWidget* owner)
    : TFPickerBase(QStringLiteral("FWarehouses"), QStringLiteral("Warehouses"), QStringLiteral("Tab_Warehouses"),
                   QStringLiteral("DBGridWarehouses"), QStringLiteral("ELookUpWarehouse"), owner)
{
    setWindowTitle(QStringLiteral("Warehouses"));
    BtName->SetCaption(QStringLiteral("Select Warehouse"));
    if (DM) DSPick.SetDataSet(&DM->ThinShipToWarehouses);
    DBGrid->SetSelected({QStringLiteral("HOUSE_NAME\t30\tShip to Warehouse"), QStringLiteral("HOUSE_STATUS\t7\tActive"),
                         QStringLiteral("ADDRESS\t30\tAddress"), QStringLiteral("CITY\t16\tCity"),
                         QStringLiteral("PROVINCE\t8\tProvince"), QStringLiteral("POSTALCODE\t10\tPostal Code"),
                         QStringLiteral("TEL\t14\tTel"), QStringLiteral("FAX\t14\tFax"), QStringLiteral("CEL\t14\tCel"),
                         QStringLiteral("EMAIL\t30\tEmail")});
    BtShowAll = AddTabButton("BtShowAll", QStringLiteral("Show All"), 90, [this] { BtShowAllClick(); });
    // Rows whose status is anything but "T", including an empty one, are coloured as inactive.
    DBGrid->OnCalcCellColors = [](TGridCell& cell, TCellColors& colors) {
        RowColors(cell, colors, cell.AsString(QStringLiteral("HOUSE_STATUS")) == QLatin1String("T"));
    };
    FormCreate();
}

void TFWarehouses::FormShow()
{
    TFPickerBase::FormShow();
    LComment1->clear();
    LComment2->clear();
    PageControl->SetActivePage(TabPick);
    TabEntry();
}

void TFWarehouses::TabEntry()
{
    for (TColorSpeedButton* b : {BtInsert, BtDelete, BtCancel, BtPost}) b->hide();
    AdJustToolBar();
    // The session name doubles as input and output, so it is trimmed and upper-cased before being
    // compared with the placeholder word given here.
    ForceLookup(QVN_Login().PickedHouseName.trimmed().toUpper(), {QStringLiteral("WAREHOUSE")});
}

void TFWarehouses::OpenPickList()
{
    if (!DM) return;
    // The percent sign makes the lookup a prefix match: "MILL" is sent as "MILL%" and an empty
    // lookup as "%" alone.
    ThinOpen(&DM->ThinShipToWarehouses, {QVN_Login().ShipToMudFilter, LastLookup + QStringLiteral("%")});
}

void TFWarehouses::PickRow()
{
    TQVN_Session& s = QVN_Login();
    const TDataSet& list = DM->ThinShipToWarehouses;
    // The key and the texts come from the same current row, so they must be copied together before
    // the list moves or closes.
    s.PickedHouseUniqueNum = FieldInt(list, QStringLiteral("HOUSE_UNIQUENUM"));
    s.PickedHouseName = FieldText(list, QStringLiteral("HOUSE_NAME"));
    s.PickedHouseAddress = FieldText(list, QStringLiteral("ADDRESS"));
    s.PickedHouseProvince = FieldText(list, QStringLiteral("PROVINCE"));
    s.PickedHouseCity = FieldText(list, QStringLiteral("CITY"));
}

void TFWarehouses::NoPick() { QVN_Login().PickedHouseName.clear(); }

void TFWarehouses::BtShowAllClick() { ELookUp->SetLookupText(QStringLiteral("#")); }
