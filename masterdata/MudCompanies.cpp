/*
 * Lets the user pick a mud company from the data module's list and records the choice in the
 * session. The picker base supplies the window and its flow, while the overrides here open the
 * list, store or clear the pick and set the form up at each show. The detail fields are for
 * viewing only. Grid, lookup and pick share DM->ThinMudCompanies, so whatever moves or reopens
 * that dataset affects them all.
 */
#include "masterdata/MudCompanies.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/Session.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"

#include <QFormLayout>
#include <QLabel>

TFMudCompanies* FMudCompanies = nullptr;

TFMudCompanies::TFMudCompanies(QWidget* owner)
    : TFPickerBase(QStringLiteral("FMudCompanies"), QStringLiteral("Mud Companies"), QStringLiteral("Tab_MudCompanies"),
                   QStringLiteral("DBGridMudCompanies"), QStringLiteral("ELookUpMudCompanies"), owner)
{
    FMudCompanies = this;
    setWindowTitle(QStringLiteral("Mudcompanies"));
    BtName->SetCaption(QStringLiteral("Select MudCo"));
    // The grid shows the data module's own dataset, so the current row in the grid is the row
    // PickRow reads.
    if (DM) DSPick.SetDataSet(&DM->ThinMudCompanies);
    DBGrid->SetSelected({QStringLiteral("MUD_NAME\t40\tMudCompanies")});
    AddDetailEdit("DBEditAddress", QStringLiteral("Address"), QStringLiteral("ADDRESS"));
    AddDetailEdit("DBEditCity", QStringLiteral("City"), QStringLiteral("CITY"));
    AddDetailEdit("DBEditProvince", QStringLiteral("Province"), QStringLiteral("PROVINCE"));
    AddDetailEdit("DBEditCountry", QStringLiteral("Country"), QStringLiteral("COUNTRY"));
    AddDetailEdit("DBEditPostalCode", QStringLiteral("Postal Code"), QStringLiteral("POSTALCODE"));
    // The label is fetched from the form layout, since its caption is changed at run time through
    // the callback set below. The cast may give null, so each use checks it.
    LPostalCode = qobject_cast<QLabel*>(DetailsLayout->labelForField(findChild<TDBEdit*>("DBEditPostalCode")));
    if (LPostalCode) LPostalCode->setObjectName("LPostalCode");
    AddDetailEdit("DBEditTel", QStringLiteral("Tel"), QStringLiteral("TEL"));
    AddDetailEdit("DBEditFax", QStringLiteral("Fax"), QStringLiteral("FAX"));
    AddDetailEdit("DBEditCel", QStringLiteral("Cel"), QStringLiteral("CEL"));
    AddDetailEdit("DBEditEmail", QStringLiteral("Email Notification Address"), QStringLiteral("EMAIL"));
    AddDetailCheck("DBCheckActive", QStringLiteral("Active"), QStringLiteral("MUD_STATUS"));
    AddDetailCheck("DBCheckSeqTickets", QStringLiteral("Seq Tickets"), QStringLiteral("SEQUENTIAL_TICKETS"));
    AddDetailCheck("DBCheckPrivateInventory", QStringLiteral("Private Inventory"), QStringLiteral("PRIVATE_INVENTORY"));
    AddDetailEdit("DBEditDateEntered", QStringLiteral("Entered"), QStringLiteral("DATE_ENTERED"));
    AddDetailEdit("DBEditDateModified", QStringLiteral("Modified"), QStringLiteral("DATE_MODIFIED"));
    // Locks whatever detail fields exist at this moment; a field added after these two loops would
    // stay editable.
    for (TDBEdit* e : PDetails->findChildren<TDBEdit*>()) e->SetReadOnlyData(true);
    for (TwwCheckBox* c : PDetails->findChildren<TwwCheckBox*>()) c->setEnabled(false);

    // Only MUD_STATUS "T" counts as active for the row colours; an empty status is treated like an
    // inactive one.
    DBGrid->OnCalcCellColors = [](TGridCell& cell, TCellColors& colors) {
        RowColors(cell, colors, cell.AsString(QStringLiteral("MUD_STATUS")) == QLatin1String("T"));
    };
    // The data module changes the postal code caption through this callback. It captures this, so
    // it must not outlive the form, and the destructor takes it back.
    if (DM)
        DM->MudCompanyPostalCodeLabel = [this](const QString& caption) {
            if (LPostalCode) LPostalCode->setText(caption);
        };
    // Created at start-up before anyone logged in: the base set-up runs at the first show.
}

TFMudCompanies::~TFMudCompanies()
{
    if (DM) DM->MudCompanyPostalCodeLabel = nullptr;
    // Cleared only while it still points here, so destroying an older instance leaves a newer one
    // registered.
    if (FMudCompanies == this) FMudCompanies = nullptr;
}

void TFMudCompanies::FormShow()
{
    // The base goes first, because its one-time set-up happens at the first show and the settings
    // below have to come after it.
    TFPickerBase::FormShow();
    TabPick->SetTabVisible(true);
    QVN_Login().InventoryNameView = true;
    LComment1->setText(QVN_Login().CurrentHouseName);
    LComment2->clear();
    TabEntry();
}

void TFMudCompanies::TabEntry()
{
    // Companies are only picked here, so the editing buttons are hidden before the toolbar is
    // adjusted.
    for (TColorSpeedButton* b : {BtInsert, BtDelete, BtCancel, BtPost}) b->hide();
    AdJustToolBar();
    ELookUp->SetLookupText(QStringLiteral("#"));
}

// The lookup text goes in with a trailing percent sign: "NOR" is passed as "NOR%", and an empty
// lookup as "%".
void TFMudCompanies::OpenPickList()
{
    // The fourth parameter keeps what the data module gave it.
    ThinOpen(&DM->ThinMudCompanies,
             {QVN_Login().CurrentHouseUniqueNum, QStringLiteral("%%"), LastLookup + QStringLiteral("%")});
}

void TFMudCompanies::PickRow()
{
    // Key and name are stored together from the same current row, so the caller can read both from
    // the session after the form closes.
    TQVN_Session& s = QVN_Login();
    s.PickedMudUniqueNum = FieldInt(DM->ThinMudCompanies, "MUD_UNIQUENUM");
    s.PickedMudName = FieldText(DM->ThinMudCompanies, "MUD_NAME");
}

// Only the name is cleared. PickedMudUniqueNum keeps its earlier value, so the empty name is the
// sign that nothing was picked.
void TFMudCompanies::NoPick() { QVN_Login().PickedMudName.clear(); }

void TFMudCompanies::BtPostClick()
{
    TFPickerBase::BtPostClick();
    // The flag is read after the base has posted. On an SQL error the list is reopened at the same
    // position, so the grid shows stored rows again without losing the user's place.
    if (SQLErrorRaised) DM->ThinMudCompanies.ReopenKeepPosition();
}
