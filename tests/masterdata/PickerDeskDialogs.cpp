// The test desk's ship-to warehouse and ticket option dialogs, opened the way the ticket
// desks open them.

#include "PickerDesk.h"

#include "app/DataRoutines.h"
#include "app/Session.h"
#include "masterdata/Comments.h"
#include "masterdata/Rentals.h"
#include "masterdata/TicketDialogs.h"
#include "masterdata/Warehouses.h"
#include "platform/ui/CheckListBox.h"
#include "platform/ui/ColorSpeedButton.h"

#include <QLabel>
#include <QLayout>
#include <memory>

// Called from the constructor, before FormCreate(). The captions set here are also the
// placeholders; "Warehouse" is handed to the picker as the starting lookup until a pick replaces
// it.
void TFPickerDesk::AddTicketDialogButtons(QLayout* row)
{
    BtWarehouse = new TColorSpeedButton(this);
    BtWarehouse->SetCaption(QStringLiteral("Warehouse"));
    BtSalesType = new TColorSpeedButton(this);
    BtSalesType->SetCaption(QStringLiteral("Sales Type"));
    BtComments = new TColorSpeedButton(this);
    BtComments->SetCaption(QStringLiteral("Comments"));
    BtRentals = new TColorSpeedButton(this);
    BtRentals->SetCaption(QStringLiteral("Rentals"));
    for (TColorSpeedButton* b : {BtWarehouse, BtSalesType, BtComments, BtRentals}) row->addWidget(b);
    connect(BtWarehouse, &TColorSpeedButton::clicked, this, [this] { BtWarehouseClick(); });
    connect(BtSalesType, &TColorSpeedButton::clicked, this, [this] { BtSalesTypeClick(); });
    connect(BtComments, &TColorSpeedButton::clicked, this, [this] { BtCommentsClick(); });
    connect(BtRentals, &TColorSpeedButton::clicked, this, [this] { BtRentalsClick(); });
    // The order matters: SalesTypeIndex and the session's SalesTypeChoice are positions in this
    // list, so "Third Party" is 2.
    SalesTypes = {QStringLiteral("Mud Company\tM"), QStringLiteral("Customer\tC"), QStringLiteral("Third Party\tT")};
}

void TFPickerDesk::BtWarehouseClick()
{
    TQVN_Session& s = QVN_Login();
    // Without a mud company the filter is "%", which lets all warehouses through; with number 12
    // it is "12" and only that company's warehouses are listed.
    s.ShipToMudFilter = MudUniqueNum ? QString::number(MudUniqueNum) : QStringLiteral("%");
    s.PickedHouseName = BtWarehouse->Caption();
    std::make_unique<TFWarehouses>(this)->Execute(this);
    if (s.PickedHouseName.isEmpty()) return;
    ShipToHouseUniqueNum = s.PickedHouseUniqueNum;
    BtWarehouse->SetCaption(s.PickedHouseName);
}

void TFPickerDesk::BtSalesTypeClick()
{
    if (!FSalesType) return;
    FSalesType->MudCompany->setText(QVN_Login().CurrentMudName);
    // The dialog is reused between clicks, so the items of the last opening have to go or the list
    // would double.
    FSalesType->CheckListBox->Clear();
    for (const QString& item : SalesTypes) FSalesType->CheckListBox->AddItem(item);
    if (SalesTypeIndex >= 0) FSalesType->CheckListBox->SetChecked(SalesTypeIndex, true);
    FSalesType->exec();
    const int choice = QVN_Login().SalesTypeChoice;
    // A cancelled dialog leaves -1, which keeps the old sales type. The upper bound protects the
    // list access below.
    if (choice < 0 || choice >= SalesTypes.size()) return;
    SalesTypeIndex = choice;
    // Keeps the text before the tab: "Customer\tC" gives the caption "Customer".
    BtSalesType->SetCaption(SalesTypes[choice].section(u'\t', 0, 0));
}

void TFPickerDesk::BtCommentsClick()
{
    if (!FComments) return;
    // The list is opened by the caller before exec(), for the current house.
    ThinOpen(&FComments->ThinTicketComments, {QVN_Login().CurrentHouseUniqueNum, QStringLiteral("DT")});
    FComments->exec();
    // Appends, so comments accepted in several openings add up; closing without Accept adds
    // nothing.
    Comments += FComments->SelectedComments;
}

void TFPickerDesk::BtRentalsClick()
{
    if (!FRentals) return;
    // As with the comments, the caller fills the list before the dialog runs. Nothing is read back
    // afterwards, because an accepted rental goes to the database and not to the desk.
    ThinOpen(&FRentals->ThinRentals, {QVN_Login().CurrentHouseUniqueNum, QStringLiteral("%"), QString(),
                                      QStringLiteral("%"), QStringLiteral("%")});
    FRentals->RentalAction = QStringLiteral("D");
    FRentals->exec();
}
