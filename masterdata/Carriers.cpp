/*
 * Fits the picker base with a carrier grid, its detail edits and two more tab buttons. A show
 * resets the filter to active carriers, settles a starting name and hands it to ForceLookup;
 * OpenPickList then reads the list from LastLookup and CarrierStatusFilter, and PickRow puts the
 * choice into the session and the settings. The list, the pick and the row commands share
 * DM->ThinCarrier, so moving or reopening it in one of them changes the current row for the
 * others.
 */
#include "masterdata/Carriers.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"

#include <QKeyEvent>
#include <QHBoxLayout>

TFCarriers::TFCarriers(QWidget* owner)
    : TFPickerBase(QStringLiteral("FCarriers"), QStringLiteral("Carriers"), QStringLiteral("Tab_Carriers"),
                   QStringLiteral("DBGridCarriers"), QStringLiteral("ELookUpCarrier"), owner)
{
    setWindowTitle(QStringLiteral("Carriers"));
    BtName->SetCaption(QStringLiteral("Select Carrier"));
    // Without a data module the source stays unbound; OpenPickList, PickRow and the row commands
    // need one.
    if (DM) DSPick.SetDataSet(&DM->ThinCarrier);
    DBGrid->SetSelected({QStringLiteral("CARRIER_NAME\t40\tCarrier Name")});
    TColumnControlDef name;
    name.MaxChars = CarrierNameWidth;
    DBGrid->SetColumnControl(QStringLiteral("CARRIER_NAME"), name);
    TDBEdit* address = AddDetailEdit("DBEditAddress", QStringLiteral("Address"), QStringLiteral("ADDRESS"), 40);
    AddDetailEdit("DBEditCity", QStringLiteral("City"), QStringLiteral("CITY"), 20);
    AddDetailEdit("DBEditProvince", QStringLiteral("Province"), QStringLiteral("PROVINCE"), 20);
    AddDetailEdit("DBEditCountry", QStringLiteral("Country"), QStringLiteral("COUNTRY"), 20);
    AddDetailEdit("DBEditPostalCode", QStringLiteral("Postal Code"), QStringLiteral("POSTALCODE"), 12);
    AddDetailEdit("DBEditTel", QStringLiteral("Tel"), QStringLiteral("TEL"), 14);
    AddDetailEdit("DBEditCel", QStringLiteral("Cel"), QStringLiteral("CEL"), 14);
    AddDetailEdit("DBEditFax", QStringLiteral("Fax"), QStringLiteral("FAX"), 14);
    AddDetailEdit("DBEditEmail", QStringLiteral("Email"), QStringLiteral("EMAIL"), 60)->SetCharCase(ecLowerCase);
    AddDetailCheck("DBCheckActive", QStringLiteral("Active"), QStringLiteral("CARRIER_STATUS"));
    AddDetailEdit("DBEditDateEntered", QStringLiteral("Entered"), QStringLiteral("DATE_ENTERED"))->SetReadOnlyData(true);
    AddDetailEdit("DBEditDateModified", QStringLiteral("Modified"), QStringLiteral("DATE_MODIFIED"))->SetReadOnlyData(true);

    BTShowDeactivatedCarriers = AddTabButton("BTShowDeactivatedCarriers", QStringLiteral("Show Deactivated Carriers"),
                                             190, [this] { BTShowDeactivatedCarriersClick(); });
    BtShowAll = AddTabButton("BtShowAll", QStringLiteral("Show All"), 90, [this] { BtShowAllClick(); });

    DBGrid->OnCalcCellColors = [](TGridCell& cell, TCellColors& colors) {
        // Just the status T passes true; other text, an empty one included, is coloured as not
        // active.
        RowColors(cell, colors, cell.AsString(QStringLiteral("CARRIER_STATUS")) == QLatin1String("T"));
    };
    // Tab in the grid goes on to the address.
    DBGrid->installEventFilter(this);
    // The target travels as a property of the grid, so eventFilter needs no member for it. If it
    // were missing, the cast there would give null and Tab would keep its usual meaning.
    DBGrid->setProperty("TabTarget", QVariant::fromValue<QObject*>(address));
    FormCreate();
}

// One value for each warehouse name: at a house called North the key is North_Carrier, so a pick
// there leaves the start of the other houses alone.
QString TFCarriers::LastCarrierSetting() { return QVN_Login().CurrentHouseName + QStringLiteral("_Carrier"); }

bool TFCarriers::eventFilter(QObject* watched, QEvent* e)
{
    // Returning true keeps the key from the grid, which would otherwise handle Tab itself.
    // Shift+Tab arrives as Key_Backtab and so passes on to the base.
    if (watched == DBGrid && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Tab) {
        if (auto* target = qobject_cast<QWidget*>(DBGrid->property("TabTarget").value<QObject*>())) {
            target->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return TFPickerBase::eventFilter(watched, e);
}

void TFCarriers::FormShow()
{
    TFPickerBase::FormShow();
    const TQVN_Session& s = QVN_Login();
    // Set before TabEntry starts its lookup, so that a "%%" left from the previous show does not
    // bring deactivated carriers back.
    CarrierStatusFilter = QStringLiteral("T");
    LComment1->setText(s.CurrentHouseName);
    LComment2->setText(s.CurrentMudName);
    CommitRetain();
    PageControl->SetActivePage(TabPick);
    TabEntry();
}

void TFCarriers::TabEntry()
{
    for (TColorSpeedButton* b : {BtInsert, BtDelete, BtCancel, BtPost}) b->show();
    BtPost->SetCaption(QStringLiteral("Post"));
    AdJustToolBar();
    TQVN_Session& s = QVN_Login();
    // A real name from the caller wins over the stored one.
    if (s.PickedCarrierName.isEmpty() || s.PickedCarrierName == QLatin1String("Carrier"))
        s.PickedCarrierName = ReadRegistryString(LastCarrierSetting());
    ForceLookup(s.PickedCarrierName);
}

void TFCarriers::OpenPickList()
{
    const bool activeOnly = CarrierStatusFilter == QLatin1String("T");
    BTShowDeactivatedCarriers->SetCaption(activeOnly ? QStringLiteral("Show Deactivated Carriers")
                                                     : QStringLiteral("Hide Deactivated Carriers"));
    if (activeOnly) {
        QPalette p = BTShowDeactivatedCarriers->palette();
        p.setColor(QPalette::WindowText, Qt::black);
        BTShowDeactivatedCarriers->setPalette(p);
    } else {
        ApplyThemeTextColor(BTShowDeactivatedCarriers);
    }
    // The values go by position: house, name pattern, status. A lookup of AB is sent as AB%, an
    // empty one as % alone.
    ThinOpen(&DM->ThinCarrier,
             {QVN_Login().CurrentHouseUniqueNum, LastLookup + QStringLiteral("%"), CarrierStatusFilter});
}

void TFCarriers::PickRow()
{
    TQVN_Session& s = QVN_Login();
    s.PickedCarrierUniqueNum = FieldInt(DM->ThinCarrier, "CARRIER_UNIQUENUM");
    s.PickedCarrierName = FieldText(DM->ThinCarrier, "CARRIER_NAME");
    WriteRegistryString(LastCarrierSetting(), s.PickedCarrierName);
}

// The number of an earlier pick stays in the session, so callers must test the name to learn
// whether there was a pick.
void TFCarriers::NoPick() { QVN_Login().PickedCarrierName.clear(); }

void TFCarriers::BTShowDeactivatedCarriersClick()
{
    // Anything but T turns back to T, so the filter moves between these two values.
    CarrierStatusFilter = CarrierStatusFilter == QLatin1String("T") ? QStringLiteral("%%") : QStringLiteral("T");
    LookupAgain();
}

void TFCarriers::BtShowAllClick()
{
    if (MsgNeedToPost()) return;
    TQVN_Session& s = QVN_Login();
    // The name is taken before the lookup text changes, because the new lookup can move the
    // dataset off this row; Locate then returns to it. With no row, the name already in the
    // session is looked for.
    if (HasRow(&DM->ThinCarrier)) s.PickedCarrierName = FieldText(DM->ThinCarrier, "CARRIER_NAME");
    ELookUp->SetLookupText(QStringLiteral("#"));
    if (HasRow(&DM->ThinCarrier)) DM->ThinCarrier.Locate(QStringLiteral("Carrier_Name"), s.PickedCarrierName, {});
}

void TFCarriers::BtInsertClick()
{
    if (ShowMessageBox(QStringLiteral("Create a New Carrier ?"), mtConfirmation, mbYes | mbNo) != mrYes) return;
    // Insert needs an open dataset, and the list may not have been read yet.
    if (!DM->ThinCarrier.Active()) LookupAgain();
    DBGrid->SetReadOnly(false);
    DM->ThinCarrier.Insert();
    DBGrid->setFocus();
}

void TFCarriers::BtDeleteClick()
{
    TFPickerBase::BtDeleteClick();
    // Tested after the base's part, and needed because an empty list has no row to delete.
    if (HasRow(&DM->ThinCarrier)) DM->ThinCarrier.Delete();
}

void TFCarriers::BtPostClick()
{
    TFPickerBase::BtPostClick();
    // After a refusal the list is read again at the same position, so the grid shows what the
    // server holds and not the refused values.
    if (SQLErrorRaised) DM->ThinCarrier.ReopenKeepPosition();
}

void TFCarriers::BtCancelClick()
{
    TFPickerBase::BtCancelClick();
    if (SQLErrorRaised) DM->ThinCarrier.ReopenKeepPosition();
}
