// The truck desk's "Edit Ticket": destination, invoice-to, ship-to pickers, carrier,
// truck, trailer and driver, comments and work performed of the ticket in memory.

#include "desks/delivery/TruckTicket.h"

#include "desks/common/DeskWidgets.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FDBMemo.h"
#include "app/FormRegistry.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "desks/delivery/OrderDeskShared.h"
#include "masterdata/Carriers.h"
#include "masterdata/Comments.h"
#include "masterdata/Customers.h"
#include "masterdata/PickerBase.h"
#include "masterdata/TicketDialogs.h"
#include "platform/data/Field.h"
#include "platform/ui/CheckListBox.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/PageControl.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <memory>

using namespace OrderDeskShared;

namespace {
// These numbers are stored as the item data of the destination combo, so DestinationEntry and
// SetDestinationEntry work by value and not by list position. PrintDestination uses the same four
// numbers, so a change here must be carried there too.
enum { dWellsite = 0, dWarehouse = 1, dCustomer = 2, dMudCompany = 3 };
}

// Builds the Edit Ticket page on Tab_Ticket and wires its handlers. The controls bound to
// Ticket.DSRxTickets follow the header row by themselves; the plain labels, button captions and
// vehicle combos do not, and are filled by ShowHeaderTexts, ShowDestinationGroup and GetVehicles.
void TFTruckTicket::BuildEditor()
{
    QWidget* host = Tab_Ticket;
    auto* grid = new QGridLayout(host);
    auto button = [](QWidget* parent, const char* name, const QString& caption) {
        return MakeDeskButton(parent, name, caption, 110);
    };
    // Makes an edit bound to one header field. With readOnly true the user can't type in it, and
    // its value arrives through SetHeader, for example from the site picker.
    auto edit = [this](QWidget* parent, const char* name, const char* field, bool readOnly) {
        auto* e = new TDBEdit(parent);
        e->setObjectName(QLatin1String(name));
        e->SetDataSource(&Ticket.DSRxTickets);
        e->SetDataField(QLatin1String(field));
        e->SetReadOnlyData(readOnly);
        return e;
    };
    auto label = [](QWidget* parent, const QString& text) { return new QLabel(text, parent); };

    wwdbdatetimepicker1 = new TwwDBDateTimePicker(host);
    wwdbdatetimepicker1->setObjectName("wwdbdatetimepicker1");
    wwdbdatetimepicker1->SetDataSource(&Ticket.DSRxTickets);
    wwdbdatetimepicker1->SetDataField("ISSUEDATE");
    DBComboSalesType = new TwwDBComboBox(host);
    DBComboSalesType->setObjectName("DBComboSalesType");
    // The text before the tab is shown and the letter after it is the Sales_Type value.
    // DBComboSalesTypeCloseUp goes by position, 0 for Customer and 1 for Mud Company, so the order
    // of the entries must stay.
    DBComboSalesType->SetItems({"Customer\tC", "Mud Company\tM"});
    DBComboSalesType->SetDataSource(&Ticket.DSRxTickets);
    DBComboSalesType->SetDataField("Sales_Type");
    DBComboSalesType->OnCloseUp = [this](TwwDBComboBox*) { DBComboSalesTypeCloseUp(); };
    ComboDestination = new QComboBox(host);
    ComboDestination->setObjectName("ComboDestination");
    ComboDestination->addItem("Wellsite", dWellsite);
    ComboDestination->addItem("Warehouse", dWarehouse);
    ComboDestination->addItem("Customer", dCustomer);
    ComboDestination->addItem("MudCompany", dMudCompany);
    // The activated signal comes from the user's choice and not from setCurrentIndex.
    // SetDestinationEntry can therefore show a destination without running ComboDestinationChange,
    // which would rewrite the header.
    connect(ComboDestination, QOverload<int>::of(&QComboBox::activated), this, [this](int) { ComboDestinationChange(); });
    EditPurchOrder = edit(host, "EditPurchOrder", "PURCHASEORDER", true);
    EditAFE = edit(host, "EditAFE", "AFENUMBER", true);
    EditWorkOrder = edit(host, "EditWorkOrder", "WORKORDERNUMBER", true);
    EditCompTicket = edit(host, "EditCompTicket", "WELLNO", true);
    EditOrderBy = edit(host, "EditOrderBy", "ORDERBY", false);
    DBRefTicket = new QLabel(host);
    DBRefTicket->setObjectName("DBRefTicket");
    DBRefTicket->setFrameShape(QFrame::Box);
    // A QLabel has no double-click signal, so the desk watches the label's events through its own
    // eventFilter.
    DBRefTicket->installEventFilter(this);
    BtClearRef = button(host, "BtClearRef", "Clear");
    BtClearRef->setMinimumWidth(50);
    DBSHOW_UniqueNum1 = new QLabel(host);
    DBSHOW_UniqueNum1->setObjectName("DBSHOW_UniqueNum1");
    wwDBEdit31 = edit(host, "wwDBEdit31", "MudMan", true);
    wwDBEdit34 = edit(host, "wwDBEdit34", "MudManPhone", true);
    wwDBEdit35 = edit(host, "wwDBEdit35", "Engineer", true);
    wwDBEdit36 = edit(host, "wwDBEdit36", "EngineerPhone", true);
    BtComments = button(host, "BtComments", "Comments");
    BtCarrier = button(host, "BtCarrier", "Carrier");
    HoldNameOnTwoLines(BtCarrier, CarrierNameWidth);
    // Counts the grid rows of the left-hand columns, and the row lambda below reads it by
    // reference. The boxes on the right use fixed row numbers instead, so a row added on the left
    // does not move them.
    int r = 0;
    auto row = [&](const QString& caption, QWidget* w, int col = 0) {
        grid->addWidget(label(host, caption), r, col);
        grid->addWidget(w, r, col + 1);
    };
    row("Date", wwdbdatetimepicker1);
    ++r;
    row("Invoice To", DBComboSalesType);
    ++r;
    row("Destination", ComboDestination);
    ++r;
    row("Purchase Order No", EditPurchOrder);
    ++r;
    row("AFE #", EditAFE);
    ++r;
    row("Work Order No", EditWorkOrder);
    ++r;
    row("Well No", EditCompTicket);
    ++r;
    row("Ordered By", EditOrderBy);
    ++r;
    auto* refRow = new QHBoxLayout;
    refRow->addWidget(DBRefTicket, 1);
    refRow->addWidget(BtClearRef);
    grid->addWidget(label(host, "Ticket Reference"), r, 0);
    // The eight captioned rows took 0 to 7, so the reference goes in row 8, its number in 9 and
    // the people block in 10. The memos further down continue from 11.
    grid->addLayout(refRow, r++, 1);
    grid->addWidget(DBSHOW_UniqueNum1, r++, 1);
    auto* people = new QGridLayout;
    people->addWidget(label(host, "MudMan"), 0, 0);
    people->addWidget(wwDBEdit31, 0, 1);
    people->addWidget(label(host, "Ph"), 0, 2);
    people->addWidget(wwDBEdit34, 0, 3);
    people->addWidget(label(host, "Engineer"), 1, 0);
    people->addWidget(wwDBEdit35, 1, 1);
    people->addWidget(label(host, "Ph"), 1, 2);
    people->addWidget(wwDBEdit36, 1, 3);
    grid->addLayout(people, r++, 0, 1, 2);

    GSoldTo = new QGroupBox("Invoice To ", host);
    GSoldTo->setObjectName("GSoldTo");
    auto* sl = new QGridLayout(GSoldTo);
    LChargeName = new QLabel(GSoldTo);
    LChargeAddress = new QLabel(GSoldTo);
    LChargeCity = new QLabel(GSoldTo);
    LChargePostal = new QLabel(GSoldTo);
    sl->addWidget(LChargeName, 0, 0, 1, 2);
    sl->addWidget(new QLabel("Address", GSoldTo), 1, 0);
    sl->addWidget(LChargeAddress, 1, 1);
    sl->addWidget(new QLabel("City", GSoldTo), 2, 0);
    sl->addWidget(LChargeCity, 2, 1);
    sl->addWidget(new QLabel("Postal", GSoldTo), 3, 0);
    sl->addWidget(LChargePostal, 3, 1);
    grid->addWidget(GSoldTo, 0, 2, 4, 2);

    // A ship-to box: its picker button over two captioned rows.
    auto shipBox = [host](const char* title, const char* name) {
        auto* g = new QGroupBox(title, host);
        g->setObjectName(name);
        return g;
    };
    auto layShipBox = [](QGroupBox* g, QWidget* pick, const char* first, QWidget* a, const char* second, QWidget* b) {
        auto* l = new QGridLayout(g);
        l->addWidget(pick, 0, 0, 1, 2);
        l->addWidget(new QLabel(first, g), 1, 0);
        l->addWidget(a, 1, 1);
        l->addWidget(new QLabel(second, g), 2, 0);
        l->addWidget(b, 2, 1);
    };
    GShipToSite = shipBox("Ship To Wellsite ", "GShipToSite");
    BtShipToLsd = button(GShipToSite, "BtShipToLsd", "LSD #");
    DBRig = edit(GShipToSite, "DBRig", "RIG", true);
    DBWellName = edit(GShipToSite, "DBWellName", "WELLNAME", true);
    layShipBox(GShipToSite, BtShipToLsd, "Rig", DBRig, "Well Name", DBWellName);
    GShipToWareHouse = shipBox("Ship To Warehouse ", "GShipToWareHouse");
    BtShipToWareHouse = button(GShipToWareHouse, "BtShipToWareHouse", "Warehouse");
    LWareHouseCity = new QLabel(GShipToWareHouse);
    LWareHouseAddress = new QLabel(GShipToWareHouse);
    layShipBox(GShipToWareHouse, BtShipToWareHouse, "City", LWareHouseCity, "Address", LWareHouseAddress);
    GShipToCustomer = shipBox("Ship To Customer ", "GShipToCustomer");
    BtShipToCustomer = button(GShipToCustomer, "BtShipToCustomer", "Customer");
    LCustomerCity = new QLabel(GShipToCustomer);
    LCustomerAddress = new QLabel(GShipToCustomer);
    layShipBox(GShipToCustomer, BtShipToCustomer, "City", LCustomerCity, "Address", LCustomerAddress);
    // All three ship-to boxes sit in the same grid cell. ShowDestinationGroup must keep just one
    // of them visible, or they would be drawn over each other.
    auto* ship = new QGridLayout;
    ship->addWidget(GShipToSite, 0, 0, Qt::AlignTop);
    ship->addWidget(GShipToWareHouse, 0, 0, Qt::AlignTop);
    ship->addWidget(GShipToCustomer, 0, 0, Qt::AlignTop);
    grid->addLayout(ship, 4, 2, 4, 2);

    PTruck = new QWidget(host);
    PTruck->setObjectName("PTruck");
    DBLookupTruck = new QComboBox(PTruck);
    DBLookupTruck->setObjectName("DBLookupTruck");
    DBLookupDriver = new QComboBox(PTruck);
    DBLookupDriver->setObjectName("DBLookupDriver");
    LDriver = new QLabel("Driver", PTruck);
    LDriver->setObjectName("LDriver");
    auto* tl = new QGridLayout(PTruck);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->addWidget(new QLabel("Truck", PTruck), 0, 0);
    tl->addWidget(DBLookupTruck, 0, 1);
    tl->addWidget(LDriver, 1, 0);
    tl->addWidget(DBLookupDriver, 1, 1);
    PVan = new QWidget(host);
    PVan->setObjectName("PVan");
    DBLookupVan = new QComboBox(PVan);
    DBLookupVan->setObjectName("DBLookupVan");
    auto* vl = new QHBoxLayout(PVan);
    vl->setContentsMargins(0, 0, 0, 0);
    auto* vanLabel = new QLabel("Trailer/Van/Hi-Boy", PVan);
    vanLabel->setObjectName("LVan");
    vl->addWidget(vanLabel);
    vl->addWidget(DBLookupVan, 1);
    // The layout squeezes a button to nothing where its row is short: the LSD button of the
    // ship-to box showed as a sliver.
    const int oneLine = BtCarrier->fontMetrics().lineSpacing() + 10;
    // The LSD button is given room for two lines of caption. With a line spacing of 15 pixels the
    // one-line buttons are at least 25 high and this one at least 40.
    const int twoLines = BtCarrier->fontMetrics().lineSpacing() * 2 + 10;
    for (TColorSpeedButton* b : {BtClearRef, BtComments, BtShipToWareHouse, BtShipToCustomer}) b->setMinimumHeight(oneLine);
    BtShipToLsd->setMinimumHeight(twoLines);
    grid->addWidget(BtCarrier, 8, 2);
    grid->addWidget(BtComments, 8, 3);
    grid->addWidget(PTruck, 9, 2, 1, 2);
    grid->addWidget(PVan, 10, 2, 1, 2);

    DBWorkPerformed = new TDBMemo(host);
    DBWorkPerformed->setObjectName("DBWorkPerformed");
    DBWorkPerformed->SetDataSource(&Ticket.DSRxTickets);
    DBWorkPerformed->SetDataField("WorkPerformed");
    DBWorkPerformed->SetMaxLength(255);
    DBComments = new TDBMemo(host);
    DBComments->setObjectName("DBComments");
    DBComments->SetDataSource(&Ticket.DSRxTickets);
    DBComments->SetDataField("Description");
    DBComments->SetMaxLength(4000);
    auto named = [&](const char* name, const QString& text) {
        QLabel* l = label(host, text);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    grid->addWidget(named("LWorkPerformed", "Work Performed"), r++, 0);
    grid->addWidget(DBWorkPerformed, r++, 0, 1, 2);
    grid->addWidget(named("LComments", "Comments"), r++, 0);
    grid->addWidget(DBComments, r++, 0, 1, 4);

    connect(BtClearRef, &TColorSpeedButton::clicked, this, [this] { BtClearRefClick(); });
    connect(BtComments, &TColorSpeedButton::clicked, this, [this] { BtCommentsClick(); });
    connect(BtCarrier, &TColorSpeedButton::clicked, this, [this] { BtCarrierClick(); });
    connect(BtShipToLsd, &TColorSpeedButton::clicked, this, [this] { BtShipToLsdClick(); });
    connect(BtShipToWareHouse, &TColorSpeedButton::clicked, this, [this] { BtShipToWareHouseClick(); });
    connect(BtShipToCustomer, &TColorSpeedButton::clicked, this, [this] { BtShipToCustomerClick(); });
    connect(DBLookupTruck, QOverload<int>::of(&QComboBox::activated), this, [this](int) { DBLookupTruckCloseUp(); });
    // Writes the van's key without posting, so the header row stays in edit state until a later
    // PostHeader or other post. The blank entry carries 0, which clears the van.
    connect(DBLookupVan, QOverload<int>::of(&QComboBox::activated), this,
            [this](int) { SetHeader("Van_UniqueNum", DBLookupVan->currentData().toInt()); });
    // Also leaves the row in edit state. The key is taken from the entry's data, because the text
    // is just the driver's name.
    connect(DBLookupDriver, QOverload<int>::of(&QComboBox::activated), this,
            [this](int) { SetHeader("Driver_UniqueNum", DBLookupDriver->currentData().toInt()); });
    // Unlike activated, textChanged also fires when the program sets the text, so the handler runs
    // when the bound value is refreshed as well as when the user types.
    connect(EditPurchOrder, &QLineEdit::textChanged, this, [this] { EditPurchOrderChange(); });
}

// ---------------------------------------------------------------------------------------

void TFTruckTicket::SetHeader(const char* field, const QVariant& value)
{
    // With no ticket in memory the write is silently dropped, so the handlers can call this
    // without a check of their own.
    if (!RxTickets.Active() || RxTickets.IsEmpty()) return;
    // The row is put in edit state by the first write, and later writes join the same edit. A run
    // of SetHeader calls therefore needs one PostHeader at its end.
    if (RxTickets.State() != dsEdit && RxTickets.State() != dsInsert) RxTickets.Edit();
    SetField(RxTickets, field, value);
}

// Closes the edit that SetHeader opened, if there is one, and then redraws the labels. The redraw
// also happens when nothing was pending, so the call doubles as a refresh.
void TFTruckTicket::PostHeader()
{
    if (RxTickets.State() == dsEdit || RxTickets.State() == dsInsert) RxTickets.Post();
    ShowHeaderTexts();
}

// Copies the invoice-to fields and the ticket reference into labels that are not bound to data. A
// change to Charge_Name or its neighbours stays off the screen until this runs, which is why
// PostHeader ends with it.
void TFTruckTicket::ShowHeaderTexts()
{
    // The controls of the edit tabs are null until the tabs are built, so the methods that touch
    // them call this first.
    EnsureEditTabs();
    LChargeName->setText(FieldText(RxTickets, "Charge_Name"));
    LChargeAddress->setText(FieldText(RxTickets, "Charge_Address"));
    LChargeCity->setText(FieldText(RxTickets, "Charge_City"));
    LChargePostal->setText(FieldText(RxTickets, "Charge_Postal"));
    // The reference and the ticket number come from the row of the orders list, not from the
    // ticket in memory. Without a row both labels are emptied, so the previous ticket's reference
    // does not linger.
    DBRefTicket->setText(HasRow(&ThinOrders) ? FieldText(ThinOrders, "REF_TICKET_ID") : QString());
    DBSHOW_UniqueNum1->setText(HasRow(&ThinOrders) ? FieldText(ThinOrders, "TICKET_UNIQUENUM") : QString());
    // Takes the text from DBRefTicket, so that label has to be set first.
    LTicketRef->setText("Ticket Refernce " + DBRefTicket->text());
}

// Derives the destination from the keys of the header, and the order of the tests decides. Sold-to
// 5 with ship-to 5 gives Wellsite; sold-to 0 with ship-to 5 falls through to MudCompany. With
// ship-to 0 the warehouses are compared: destination 7 against house 3 gives Warehouse, while
// destination 3 against house 3, or no destination at all, gives Customer.
int TFTruckTicket::DestinationRule(int soldTo, int shipTo, int destHouse, int house) const
{
    // Must stay first: when this flag is set the destination is Warehouse whatever site keys the
    // header holds.
    if (RefIsMR) return dWarehouse;
    if (soldTo > 0 && shipTo > 0) return dWellsite;
    if (shipTo < 1) return destHouse < 1 || destHouse == house ? dCustomer : dWarehouse;
    return dMudCompany;
}

// Shows the box of the given destination and, for a customer or a warehouse, reads the party's row
// by the key in the header. Callers that change such a key must write it before calling, as
// ComboDestinationChange does.
void TFTruckTicket::ShowDestinationGroup(int index)
{
    EnsureEditTabs();
    // Wellsite and MudCompany share the site box, since both ship to a site and differ in whether
    // a sold-to site is set.
    GShipToSite->setVisible(index == dWellsite || index == dMudCompany);
    GShipToWareHouse->setVisible(index == dWarehouse);
    GShipToCustomer->setVisible(index == dCustomer);
    if (index == dCustomer) {
        const bool found = ThinOpen(&ThinShipToCustomers, {FieldInt(RxTickets, "CUST_UNIQUENUM")});
        // When no row is found the button returns to its plain caption and the labels are emptied,
        // so the details of an earlier customer don't stay beside it.
        BtShipToCustomer->SetCaption(found ? FieldText(ThinShipToCustomers, "MUD_NAME") : QStringLiteral("Customer"));
        LCustomerCity->setText(found ? FieldText(ThinShipToCustomers, "CITY") : QString());
        LCustomerAddress->setText(found ? FieldText(ThinShipToCustomers, "ADDRESS") : QString());
    } else if (index == dWarehouse) {
        const bool found =
            ThinOpen(&ThinTruckToWarehouses, {QString::number(FieldInt(RxTickets, "DEST_HOUSE_UNIQUENUM"))});
        BtShipToWareHouse->SetCaption(found ? FieldText(ThinTruckToWarehouses, "HOUSE_NAME") : QStringLiteral("Warehouse"));
        LWareHouseCity->setText(found ? FieldText(ThinTruckToWarehouses, "CITY") : QString());
        LWareHouseAddress->setText(found ? FieldText(ThinTruckToWarehouses, "ADDRESS") : QString());
    }
}

int TFTruckTicket::DestinationEntry() const
{
    // Gives -1 both before the edit tabs exist and when nothing is selected. It does not build the
    // tabs, so asking for the destination has no side effect.
    return !ComboDestination || ComboDestination->currentIndex() < 0 ? -1 : ComboDestination->currentData().toInt();
}

void TFTruckTicket::SetDestinationEntry(int index)
{
    EnsureEditTabs();
    // For an index the combo does not hold, findData returns -1, and setting that leaves the combo
    // with no selection.
    ComboDestination->setCurrentIndex(ComboDestination->findData(index));
}

// Prepares the page for the ticket just loaded: locks or frees the destination, shows the one
// derived from the header, and asks for a sales type if the ticket has none. The header and the
// row of ThinOrders must both be in place before it is called.
void TFTruckTicket::SetFormOptions()
{
    EnsureEditTabs();
    TQVN_Session& s = QVN_Login();
    // A ticket that refers to another one has its destination fixed, so the combo and the
    // warehouse and customer pickers are disabled. BtShipToLsd stays enabled, and its handler
    // checks the combo before it writes anything.
    const bool free = FieldText(ThinOrders, "REF_TICKET_ID").trimmed().isEmpty();
    ComboDestination->setEnabled(free);
    BtShipToWareHouse->setEnabled(free);
    BtShipToCustomer->setEnabled(free);
    DBComboSalesType->setEnabled(true);
    const int index = DestinationRule(FieldInt(RxTickets, "SoldToSite_UniqueNum"), FieldInt(RxTickets, "ShipToSite_UniqueNum"),
                                      FieldInt(RxTickets, "DEST_HOUSE_UNIQUENUM"), FieldInt(RxTickets, "HOUSE_UNIQUENUM"));
    SetDestinationEntry(index);
    ShowDestinationGroup(index);
    // A ticket that already has a sales type is complete here. The question below is put just for
    // a blank one.
    if (!FieldText(RxTickets, "Sales_Type").trimmed().isEmpty()) return;
    const QStringList items{"Customer\tC", "Mud Company\tM"};
    // Set to -1 beforehand so that a dialog closed without a choice can be told from a choice of
    // entry 0.
    s.SalesTypeChoice = -1;
    {
        TFSalesType dialog(this);
        dialog.MudCompany->setText(LComment2->text());
        dialog.CheckListBox->Clear();
        for (const QString& item : items) dialog.CheckListBox->AddItem(item);
        dialog.exec();
    }
    // Cleared before DBComboSalesTypeCloseUp runs below, so that a choice of Customer opens the
    // customer picker instead of taking the customer of the ticket.
    ForExistingTicket() = false;
    if (s.SalesTypeChoice < 0 || s.SalesTypeChoice >= items.size()) {
        // Without a sales type the desk is closed. The qualified name calls the base class
        // directly and so bypasses this desk's own BtCloseClick.
        TFBase::BtCloseClick();
        return;
    }
    // Takes the part after the tab: "Mud Company\tM" gives "M".
    SalesTypeLetter = items[s.SalesTypeChoice].section(u'\t', 1, 1);
    SetHeader("Sales_Type", SalesTypeLetter);
    PostHeader();
    // This handler reads the combo's position and not SalesTypeLetter, so the letter has to be in
    // the bound field and posted before the call.
    DBComboSalesTypeCloseUp();
}

// Rewrites the header's keys to suit the chosen destination, then makes the mud company the
// invoiced party, posts once and shows the matching box. An earlier choice of Customer under
// Invoice To is replaced by this.
void TFTruckTicket::ComboDestinationChange()
{
    EnsureEditTabs();
    TQVN_Session& s = QVN_Login();
    if (!RxTickets.Active() || RxTickets.IsEmpty()) return;
    const int index = DestinationEntry();
    DBComboSalesType->setEnabled(true);
    if (index == dCustomer) {
        SetHeader("DEST_HOUSE_UNIQUENUM", s.CurrentHouseUniqueNum);
    } else if (index == dWellsite) {
        // The same site goes in both keys, which DestinationRule reads back as Wellsite when the
        // key is above 0.
        SetHeader("SoldToSite_UniqueNum", s.PickedSiteUniqueNum);
        SetHeader("ShipToSite_UniqueNum", s.PickedSiteUniqueNum);
    } else if (index == dMudCompany) {
        // An empty sold-to beside a ship-to site is the combination that DestinationRule reads as
        // MudCompany.
        SetHeader("SoldToSite_UniqueNum", 0);
        SetHeader("ShipToSite_UniqueNum", s.PickedSiteUniqueNum);
    } else {
        // These four copies must come before the Charge fields are overwritten further down. They
        // keep the party invoiced until now as the ticket's customer; done later, they would copy
        // the mud company.
        SetHeader("CUST_NAME", FieldText(RxTickets, "Charge_Name"));
        SetHeader("Address", FieldText(RxTickets, "Charge_Address"));
        SetHeader("City", FieldText(RxTickets, "Charge_City"));
        SetHeader("PostalCode", FieldText(RxTickets, "Charge_Postal"));
        // Both site keys are cleared, because DestinationRule compares warehouses only when there
        // is no ship-to site.
        SetHeader("SoldToSite_UniqueNum", 0);
        SetHeader("ShipToSite_UniqueNum", 0);
        BtShipToLsd->SetCaption("LSD #");
    }
    // Whatever the destination, the mud company is invoiced.
    SetHeader("MudStock_UniqueNum", FieldInt(RxTickets, "MUD_UNIQUENUM"));
    SetHeader("Charge_Name", FieldText(RxTickets, "MCharge_Name"));
    SetHeader("Charge_Address", FieldText(RxTickets, "MCharge_Address"));
    SetHeader("Charge_City", FieldText(RxTickets, "MCharge_City"));
    SetHeader("Charge_Postal", FieldText(RxTickets, "MCharge_Postal"));
    SetHeader("Sales_Type", "M");
    PostHeader();
    ShowDestinationGroup(index);
}

// Fills the invoice-to fields for the entry selected in the combo. Customer uses the ticket's own
// customer or a picked one, depending on ForExistingTicket; Mud Company uses the ticket's mud
// company or, without one, the session's. With no entry selected nothing is changed. It is also
// called after a site pick, so that the invoice party follows the new customer.
void TFTruckTicket::DBComboSalesTypeCloseUp()
{
    EnsureEditTabs();
    TQVN_Session& s = QVN_Login();
    if (!RxTickets.Active() || RxTickets.IsEmpty()) return;
    const int index = DBComboSalesType->currentIndex();
    if (index == 0) {
        if (ForExistingTicket()) {
            // The ticket's customer is already the invoiced party, so the header is left as it is
            // and no edit is opened.
            if (FieldInt(RxTickets, "MudStock_UniqueNum") == FieldInt(RxTickets, "CUST_UNIQUENUM")) return;
            ThinOpen(&ThinShipToCustomers, {FieldInt(RxTickets, "CUST_UNIQUENUM")});
            SetHeader("MudStock_UniqueNum", FieldInt(ThinShipToCustomers, "MUD_UNIQUENUM"));
            SetHeader("Charge_Name", FieldText(ThinShipToCustomers, "MUD_NAME"));
            SetHeader("Charge_Address", FieldText(ThinShipToCustomers, "ADDRESS"));
            SetHeader("Charge_City", FieldText(ThinShipToCustomers, "CITY"));
            SetHeader("Charge_Postal", FieldText(ThinShipToCustomers, "POSTALCODE"));
            SetHeader("Sales_Type", "C");
            PostHeader();
            return;
        }
        // Emptied before the picker opens, so that a name from an earlier pick can't be mistaken
        // for a new one. If the picker is left without a choice, the invoice fields keep their
        // values.
        s.PickedCustomerName.clear();
        if (!ShowNamedPicker(QStringLiteral("TFCustomers")) || s.PickedCustomerName.isEmpty()) return;
        ThinOpen(&ThinShipToCustomers, {FieldInt(RxTickets, "CUST_UNIQUENUM")});
        SetHeader("MudStock_UniqueNum", s.PickedCustomerUniqueNum);
        SetHeader("Charge_Name", s.PickedCustomerName);
        SetHeader("Charge_Address", s.PickedCustomerAddress);
        SetHeader("Charge_City", s.PickedCustomerCityProvince);
        SetHeader("Charge_Postal", s.PickedCustomerPostalCode);
        SetHeader("Sales_Type", "C");
        PostHeader();
    } else if (index == 1) {
        // The second test matters: with both keys at 0 they are equal, yet no mud company is set,
        // and the code has to go on to the session's company below.
        if (FieldInt(RxTickets, "MudStock_UniqueNum") == FieldInt(RxTickets, "MUD_UNIQUENUM") &&
            FieldInt(RxTickets, "MUD_UNIQUENUM") > 0)
            return;
        if (FieldInt(RxTickets, "MUD_UNIQUENUM") > 0) {
            SetHeader("MudStock_UniqueNum", FieldInt(RxTickets, "MUD_UNIQUENUM"));
            SetHeader("Charge_Name", FieldText(RxTickets, "MCharge_Name"));
            SetHeader("Charge_Address", FieldText(RxTickets, "MCharge_Address"));
            SetHeader("Charge_City", FieldText(RxTickets, "MCharge_City"));
            SetHeader("Charge_Postal", FieldText(RxTickets, "MCharge_Postal"));
        } else {
            SetHeader("MudStock_UniqueNum", s.CurrentMudUniqueNum);
            SetHeader("Charge_Name", s.CurrentMudName);
        }
        SetHeader("Sales_Type", "M");
        PostHeader();
    }
}

// Opens the site picker and copies the chosen site's data into the header. Besides the site keys,
// it takes over the customer, rig, well and order numbers, so values of the earlier site are
// replaced together.
void TFTruckTicket::BtShipToLsdClick()
{
    EnsureEditTabs();
    TQVN_Session& s = QVN_Login();
    s.PickedCustUniqueNum = 0;
    // This session field works both ways: it hands the current caption to the picker and is read
    // again afterwards as the chosen LSD.
    s.SiteLookupLSD = BtShipToLsd->Caption();
    ShowNamedPicker(QStringLiteral("TFSites"));
    // The combo is disabled for a ticket with a reference, so for such a ticket the picker can be
    // opened but its choice is not written.
    if (!ComboDestination->isEnabled() || s.SiteLookupLSD.isEmpty() || s.PickedSiteUniqueNum <= 0) return;
    SetHeader("SoldToSite_UniqueNum", s.PickedSiteUniqueNum);
    SetHeader("ShipToSite_UniqueNum", s.PickedSiteUniqueNum);
    SetHeader("SoldToLSD", s.SiteLookupLSD);
    SetHeader("ShipToLSD", s.SiteLookupLSD);
    SetHeader("CUST_UNIQUENUM", s.PickedCustUniqueNum);
    SetHeader("CUST_NAME", s.PickedCustName);
    SetHeader("RIG", s.PickedRig);
    SetHeader("WELLNAME", s.PickedWellName);
    SetHeader("PURCHASEORDER", s.PickedPurchaseOrder);
    SetHeader("WORKORDERNUMBER", s.PickedWorkOrderNumber);
    SetHeader("AFENUMBER", s.PickedAFENumber);
    SetHeader("WELLNO", s.PickedWellNo);
    BtShipToLsd->SetCaption(s.SiteLookupLSD);
    PostHeader();
    // The customer may have changed with the site. If the ticket is invoiced to its customer, this
    // brings the Charge fields into line; it needs the new CUST_UNIQUENUM posted above.
    DBComboSalesTypeCloseUp();
}

void TFTruckTicket::BtShipToCustomerClick()
{
    EnsureEditTabs();
    TQVN_Session& s = QVN_Login();
    s.PickedCustomerName.clear();
    if (!ShowNamedPicker(QStringLiteral("TFCustomers")) || s.PickedCustomerName.isEmpty()) return;
    // Opened with the picked key, because the header still holds the previous customer at this
    // point.
    ThinOpen(&ThinShipToCustomers, {s.PickedCustomerUniqueNum});
    BtShipToCustomer->SetCaption(FieldText(ThinShipToCustomers, "MUD_NAME"));
    // The city and address beside it are the picked customer's, not the one before.
    LCustomerCity->setText(FieldText(ThinShipToCustomers, "CITY"));
    LCustomerAddress->setText(FieldText(ThinShipToCustomers, "ADDRESS"));
    SetHeader("CUST_UNIQUENUM", s.PickedCustomerUniqueNum);
    SetHeader("CUST_NAME", s.PickedCustomerName);
    PostHeader();
}

void TFTruckTicket::BtShipToWareHouseClick()
{
    EnsureEditTabs();
    TQVN_Session& s = QVN_Login();
    if (BtShipToWareHouse->Caption().isEmpty()) BtShipToWareHouse->SetCaption("Warehouse");
    s.PickedHouseName = BtShipToWareHouse->Caption();
    s.ShipToMudFilter = QStringLiteral("%");
    // Set to 0 so that the test after the picker can tell whether a warehouse was chosen.
    s.PickedHouseUniqueNum = 0;
    ShowNamedPicker(QStringLiteral("TFWarehouses"));
    // Picking the warehouse the ticket already has changes nothing, and so does not reset the
    // invoice party through ComboDestinationChange.
    if (s.PickedHouseUniqueNum > 0 && s.PickedHouseUniqueNum != FieldInt(RxTickets, "DEST_HOUSE_UNIQUENUM")) {
        SetHeader("DEST_HOUSE_UNIQUENUM", s.PickedHouseUniqueNum);
        PostHeader();
        // Run after the new key is posted: it sets the customer and invoice fields for the
        // destination, and its last step reads the warehouse's name and address by that key.
        ComboDestinationChange();
    }
    // Reached after a cancelled pick too, so the user always returns to the ticket page.
    GoToTab(Tab_Ticket);
}

void TFTruckTicket::BtCarrierClick()
{
    EnsureEditTabs();
    TQVN_Session& s = QVN_Login();
    s.PickedCarrierName = BtCarrier->Caption();
    KeepDeskPlace();
    {
        TFCarriers picker(this);
        // Emptied once the picker is constructed and before it runs, so an empty name afterwards
        // means that no carrier was chosen and the ticket keeps the one it had.
        s.PickedCarrierName.clear();
        picker.Execute(this);
    }
    EndWaitIfWaiting();
    if (s.PickedCarrierName.isEmpty()) return;
    BtCarrier->SetCaption(s.PickedCarrierName);
    SetHeader("CARRIER_UNIQUENUM", s.PickedCarrierUniqueNum);
    SetHeader("CARRIER_NAME", s.PickedCarrierName);
    PostHeader();
}

// Refills the truck, van and driver lists and selects what the header holds. It writes nothing to
// the ticket: the combos save on activated, which selecting an entry from code does not raise.
void TFTruckTicket::GetVehicles()
{
    EnsureEditTabs();
    TQVN_Session& s = QVN_Login();
    // Filled for the warehouse of the ticket in hand, never another's.
    DBLookupTruck->clear();
    // A blank entry with key 0 comes first, so the user can take the truck off the ticket again.
    DBLookupTruck->addItem(QString(), 0);
    if (ThinOpen(&DM->ThinTrucks, {s.CurrentHouseUniqueNum}))
        for (DM->ThinTrucks.First(); !DM->ThinTrucks.Eof(); DM->ThinTrucks.Next())
            DBLookupTruck->addItem(FieldText(DM->ThinTrucks, "VEH_ID"), FieldInt(DM->ThinTrucks, "TRUCK_UNIQUENUM"));
    DBLookupVan->clear();
    DBLookupVan->addItem(QString(), 0);
    if (ThinOpen(&DM->ThinVans, {s.CurrentHouseUniqueNum}))
        for (DM->ThinVans.First(); !DM->ThinVans.Eof(); DM->ThinVans.Next())
            DBLookupVan->addItem(FieldText(DM->ThinVans, "VEH_ID"), FieldInt(DM->ThinVans, "VAN_UNIQUENUM"));
    // The blank entry is always counted, so more than one entry means that the warehouse has at
    // least one truck; otherwise the whole panel is hidden.
    PTruck->setVisible(DBLookupTruck->count() > 1);
    PVan->setVisible(DBLookupVan->count() > 1);
    // A truck missing from the list gives -1 from findData, which max turns into 0, the blank
    // entry. If the header holds 42 and the list has no 42, the combo looks empty but the header
    // still holds 42.
    DBLookupTruck->setCurrentIndex(std::max(0, DBLookupTruck->findData(FieldInt(RxTickets, "Truck_UniqueNum"))));
    DBLookupVan->setCurrentIndex(std::max(0, DBLookupVan->findData(FieldInt(RxTickets, "Van_UniqueNum"))));
    const int driver = FieldInt(RxTickets, "Driver_UniqueNum");
    DBLookupDriver->clear();
    // The driver is shown only for a ticket that has one. A driver for a ticket without one comes
    // from choosing a truck, in DBLookupTruckCloseUp.
    LDriver->setVisible(driver >= 1);
    DBLookupDriver->setVisible(driver >= 1);
    if (driver >= 1 &&
        ThinOpen(&DM->ThinDrivers, {FieldInt(RxTickets, "HOUSE_UNIQUENUM"), FieldInt(RxTickets, "Truck_UniqueNum")}))
        for (DM->ThinDrivers.First(); !DM->ThinDrivers.Eof(); DM->ThinDrivers.Next())
            DBLookupDriver->addItem(FieldText(DM->ThinDrivers, "DRIVER_NAME"), FieldInt(DM->ThinDrivers, "DRIVER_UNIQUENUM"));
    DBLookupDriver->setCurrentIndex(std::max(0, DBLookupDriver->findData(driver)));
}

// Saves the chosen truck and then offers its drivers, taking the first as the default. The driver
// list is read again on each choice, because it depends on both the warehouse and the truck.
void TFTruckTicket::DBLookupTruckCloseUp()
{
    EnsureEditTabs();
    const int truck = DBLookupTruck->currentData().toInt();
    SetHeader("Truck_UniqueNum", truck);
    PostHeader();
    DBLookupDriver->clear();
    const bool drivers = ThinOpen(&DM->ThinDrivers, {QVN_Login().CurrentHouseUniqueNum, truck});
    LDriver->setVisible(drivers);
    DBLookupDriver->setVisible(drivers);
    if (!drivers) return;  // the ticket keeps its driver
    for (DM->ThinDrivers.First(); !DM->ThinDrivers.Eof(); DM->ThinDrivers.Next())
        DBLookupDriver->addItem(FieldText(DM->ThinDrivers, "DRIVER_NAME"), FieldInt(DM->ThinDrivers, "DRIVER_UNIQUENUM"));
    // Selecting from code does not raise activated, so the driver's key has to be written to the
    // header by the next statement.
    DBLookupDriver->setCurrentIndex(0);
    SetHeader("Driver_UniqueNum", DBLookupDriver->currentData().toInt());
    PostHeader();
}

void TFTruckTicket::BtCommentsClick()
{
    EnsureEditTabs();
    DoApplyUpdates();
    TFComments dialog(this);
    // The prepared comments are read for the current warehouse under the code TT, also when the
    // ticket being edited is still a TP.
    if (!ThinOpen(&dialog.ThinTicketComments, {QVN_Login().CurrentHouseUniqueNum, "TT"})) {
        ShowMessageBox(QStringLiteral("No pre-prepared Comments available\rEdit Comments via Administration -> "
                                      "Warehouse Ticket Comments"),
                       mtInformation, mbOK);
        return;
    }
    dialog.SelectedComments.clear();
    dialog.exec();
    const QString chosen = dialog.SelectedComments.trimmed();
    if (chosen.isEmpty()) return;
    QString text = FieldText(RxTickets, "Description");
    // New text goes on a line of its own below what is there: "Call first" and "Gate 4" become
    // "Call first", a line break, "Gate 4". An empty description takes the chosen text alone.
    text = text.isEmpty() ? chosen : text + "\r\n" + chosen;
    // The ends of the whole text are trimmed and one space is put after it, so repeated additions
    // do not pile up blanks at the end.
    SetHeader("Description", text.trimmed() + " ");
    PostHeader();
}

void TFTruckTicket::EditPurchOrderChange()
{
    // The print data of the ticket in the editor, not of the one printed last.
    if (!HasRow(&ThinOrders) || !RxTickets.Active() || RxTickets.IsEmpty()) return;
    const int key = FieldInt(RxTickets, "TICKET_UNIQUENUM");
    // The print rows are read again only if they are closed or belong to another ticket. This
    // handler runs on each change of the text, and would otherwise query the server every time.
    if (!ThinTicketPrintItems.Active() || FieldInt(ThinTicketPrintItems, "TICKET_UNIQUENUM") != key) {
        if (!ThinOpen(&ThinTicketPrintItems, {key})) return;
    }
    // The ticket's own purchase order, as it prints: the one held in memory is the site's.
    const QString po = FieldText(ThinTicketPrintItems, "PURCHASEORDER");
    if (EditPurchOrder->text() != po) {
        // Setting the text would raise textChanged and enter this handler again, so the edit's
        // signals are held back until the block ends.
        const QSignalBlocker quiet(EditPurchOrder);
        EditPurchOrder->setText(po);
    }
}
