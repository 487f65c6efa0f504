/*
 * Builds the ticket editor of the field transfer desk and handles opening a transfer and choosing
 * its sites, carrier, county, truck and rentals. A double click on a listed order puts its keys
 * into the session, stores a first-time order as a ticket row, and hands over to LoadTicket, which
 * opens DM->ThinTickets and fills the captions from it. Pickers and desk talk through the session:
 * a handler seeds or clears the Picked fields, shows the dialog, then copies the result into the
 * ticket row. The editor's widgets exist once BuildEditTabs has run, so EnsureEditTabs must come
 * before code that touches them.
 */
#include "desks/delivery/FieldTransferDesk.h"

#include "desks/common/DeskMemos.h"
#include "desks/common/DeskWidgets.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FDBMemo.h"
#include "app/FormRegistry.h"
#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/TicketTools.h"
#include "app/Utils.h"
#include "desks/delivery/OrderDeskShared.h"
#include "masterdata/Carriers.h"
#include "masterdata/Comments.h"
#include "masterdata/Counties.h"
#include "masterdata/MudCompanies.h"
#include "masterdata/PickerBase.h"
#include "masterdata/Rentals.h"
#include "masterdata/Sites.h"
#include "platform/data/Field.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "statements/StatementRegistry.h"

#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <exception>
#include <memory>

using namespace OrderDeskShared;

namespace {

}  // namespace

TFBase* CreateFieldTransferDesk(QWidget* owner) { return new TFFieldTransferDesk(owner); }

TFFieldTransferDesk::TFFieldTransferDesk(QWidget* owner) : TDeliveryDeskFrame(DeskVariant("TFFieldTransferDesk"), owner)
{
    setWindowTitle(QStringLiteral("Field Transfer"));
    // Both sources are bound to nothing when DM does not exist, so the desk can still be
    // constructed; handlers that need data test DM themselves.
    DSRxTicketItems.SetDataSet(DM ? &DM->ThinTicketItems : nullptr);
    DSThinInventory.SetDataSet(DM ? &DM->ThinSiteProducts : nullptr);

    // The frame's lists under this desk's titles.
    DBGridOrders->SetSelected({"TICKET_ID\t20\tReturn~Identification", "ISSUEDATE\t12\tReturn~Date"});
    // Each entry is a field name, a width and a title, parted by tabs: "TDATE\t10\tDate" shows
    // TDATE at width 10 under the title Date. The first part must match a column of the dataset.
    DBGridOrdersRO->SetSelected({"MUD_NAME\t25\tField Transfer Customer", "PURCHASEORDER\t14\tPO:", "TDATE\t10\tDate",
                                 "TTIME\t8\tTime", "USER_NAME\t12\tPrepared~By", "LOCK_USER_NAME\t12\tIn Use~by"});
    // The listed and reprint columns are only stored here, while the two order grids above get
    // theirs at once. ListedTabMade is the hook for what must wait until the listed tab exists.
    ListedGridName = QStringLiteral("DBGridRets");
    ListedColumns = {"TICKET_ID\t12\tRet", "REF_TICKET_ID\t12\tReference~Ticket", "ISSUEDATE\t10\tReturn~Date",
                     "MUD_NAME\t25\tCredit~Customer", "PURCHASEORDER\t14\tPO:", "TDATE\t10\tDate",
                     "TTIME\t8\tTime", "USER_NAME\t12\tPrepared~By", "LOCK_USER_NAME\t12\tIn Use~by"};
    ReprintColumns = {"TICKET_ID\t12\tF/T Tickets", "PRINTED\t2\tP", "MUD_NAME\t25\tField Transfer~Customer",
                      "ISSUEDATE\t10\tDelivery~Date", "S_SHIPFROMLSD\t16\tTrans~from LSD", "S_RIG\t14\tRIG",
                      "SHIPFROMLSD\t16\tTrans~to LSD", "RIG\t14\tRIG", "PURCHASEORDER\t14\tPO:",
                      "DATETIMECOMPLETED\t10\tDate~Posted", "USER_NAME\t12\tCreated~by"};
    // A second name for the frame's button, not a new widget. The disconnect below drops the
    // connections that have this desk as receiver; without it one click could run the frame's
    // handler as well as this desk's.
    BtRefreshFieldTransferPrep = BtRefreshDeliveryPrep;
    BtRefreshFieldTransferPrep->setObjectName(QStringLiteral("BtRefreshFieldTransferPrep"));
    // The frame's refresh buttons open the same lists; these names are the desk's.
    BtRefreshFieldTransferPrep->disconnect(this);
    connect(BtRefreshFieldTransferPrep, &TColorSpeedButton::clicked, this, [this] { BtRefreshFieldTransferPrepClick(); });

    BuildReport();
    FormCreate();
}

// The editor comes before the product lines. The header gives most of these widget pointers no
// starting value, so they must not be read until this has run.
void TFFieldTransferDesk::BuildEditTabs()
{
    BuildEditor();
    BuildLines();
}

void TFFieldTransferDesk::EditTabsStyled()
{
    BtSite->SetCaption(QStringLiteral("Use Products from Site / LSD"));
    // Quantities are entered without a sign.
    Eqty->SetSigned(false);
    DBComments->SetMaxLength(4000);
}

TFFieldTransferDesk::~TFFieldTransferDesk() = default;

void TFFieldTransferDesk::FormCreate()
{
    TDeskFrame::FormCreate();
    // Lets the first showing of Tab_Products align the total weight panel; EditTabShown then sets
    // the flag so that it is done once.
    FRightAligned = false;
}

void TFFieldTransferDesk::ListedTabMade()
{
    // The button belongs to the listed tab, so it can be fetched only now; until then
    // BtRefreshScreen is null. It is renamed and rewired in the same way as the prepared list's
    // button in the constructor.
    BtRefreshScreen = BtRefreshDeliveryList();
    BtRefreshScreen->setObjectName(QStringLiteral("BtRefreshScreen"));
    BtRefreshScreen->disconnect(this);
    connect(BtRefreshScreen, &TColorSpeedButton::clicked, this, [this] { BtRefreshScreenClick(); });
    // A listed transfer is never reverted to an order in this desk.
    BtRevert()->hide();
}

void TFFieldTransferDesk::BuildEditor()
{
    QWidget* host = Tab_Ticket;
    auto* grid = new QGridLayout(host);
    auto button = [](QWidget* parent, const char* name, const QString& caption) {
        return MakeDeskButton(parent, name, caption, 110);
    };
    // Makes an edit bound to one column of the current ticket. The read-only ones show values that
    // the pickers write into the row, so the user changes them by choosing a site and not by
    // typing.
    auto edit = [this](QWidget* parent, const char* name, const char* field, bool readOnly = false) {
        auto* e = new TDBEdit(parent);
        e->setObjectName(QLatin1String(name));
        e->SetDataSource(&DSThinTickets);
        e->SetDataField(QLatin1String(field));
        if (readOnly) e->SetReadOnlyData(true);
        return e;
    };
    auto label = [host](const QString& text) { return new QLabel(text, host); };

    DBIssueDate = new TwwDBDateTimePicker(host);
    DBIssueDate->setObjectName("DBIssueDate");
    DBIssueDate->SetDataSource(&DSThinTickets);
    DBIssueDate->SetDataField("ISSUEDATE");
    DBPurchaseOrder = edit(host, "DBPurchaseOrder", "PURCHASEORDER");
    DBWorkOrder = edit(host, "DBWorkOrder", "WORKORDERNUMBER", true);
    DBOrderBy = edit(host, "DBOrderBy", "ORDERBY");
    DBWellNo = edit(host, "DBWellNo", "WELLNO", true);
    DBAfeNumber = edit(host, "DBAfeNumber", "AFENUMBER", true);
    DBBol = edit(host, "DBBol", "BOL");
    LTransfer = label(QString());
    LTransfer->setObjectName("LTransfer");
    // The left column counts its rows with r, raised after each field: Date is row 0 and Transfer
    // row 7, so r ends at 8. The comments label then takes row 8 and the memo row 9, level with
    // the rentals buttons and grid, whose rows are fixed numbers. A field added on the left shifts
    // the comments but not the right side.
    int r = 0;
    grid->addWidget(label("Date"), r, 0);
    grid->addWidget(DBIssueDate, r++, 1);
    grid->addWidget(label("Purchase Order No"), r, 0);
    grid->addWidget(DBPurchaseOrder, r++, 1);
    grid->addWidget(label("Work Order No"), r, 0);
    grid->addWidget(DBWorkOrder, r++, 1);
    grid->addWidget(label("Ordered By"), r, 0);
    grid->addWidget(DBOrderBy, r++, 1);
    grid->addWidget(label("Well No:"), r, 0);
    grid->addWidget(DBWellNo, r++, 1);
    grid->addWidget(label("AFE #"), r, 0);
    grid->addWidget(DBAfeNumber, r++, 1);
    grid->addWidget(label("BOL"), r, 0);
    grid->addWidget(DBBol, r++, 1);
    grid->addWidget(label("Transfer"), r, 0);
    grid->addWidget(LTransfer, r++, 1);

    GShipFrom = new QGroupBox("Ship From", host);
    GShipFrom->setObjectName("GShipFrom");
    GShipTo = new QGroupBox("Ship To", host);
    GShipTo->setObjectName("GShipTo");
    BtShipFromLsd = button(GShipFrom, "BtShipFromLsd", "LSD #");
    // The ship-from box reads CUST_NAME, RIG and WELLNAME, the ship-to box OIL_NAME, SHIPRIG and
    // SHIPWELLNAME. Both sites live in the same ticket row, so the two sets must not be mixed up.
    DBShipFromCust = edit(GShipFrom, "DBShipFromCust", "CUST_NAME", true);
    DBShipFromRig = edit(GShipFrom, "DBShipFromRig", "RIG", true);
    DBShipFromWell = edit(GShipFrom, "DBShipFromWell", "WELLNAME", true);
    auto* fl = new QVBoxLayout(GShipFrom);
    for (QWidget* w : std::initializer_list<QWidget*>{BtShipFromLsd, DBShipFromCust, DBShipFromRig, DBShipFromWell}) fl->addWidget(w);
    BtShipToLsd = button(GShipTo, "BtShipToLsd", "LSD #");
    DBShipToCust = edit(GShipTo, "DBShipToCust", "OIL_NAME", true);
    DBShipToRig = edit(GShipTo, "DBShipToRig", "SHIPRIG", true);
    DBShipToWell = edit(GShipTo, "DBShipToWell", "SHIPWELLNAME", true);
    auto* tl = new QVBoxLayout(GShipTo);
    for (QWidget* w : std::initializer_list<QWidget*>{BtShipToLsd, DBShipToCust, DBShipToRig, DBShipToWell}) tl->addWidget(w);
    for (TColorSpeedButton* b : {BtShipFromLsd, BtShipToLsd}) b->setMinimumHeight(26);
    // Both boxes span rows 0 to 4, which is why the carrier row below starts at 5.
    grid->addWidget(GShipFrom, 0, 2, 5, 1);
    grid->addWidget(GShipTo, 0, 3, 5, 1);

    BtCarrier = button(host, "BtCarrier", "Carrier");
    HoldNameOnTwoLines(BtCarrier, CarrierNameWidth);
    BtTTYes = button(host, "BtTTYes", "TT No");
    MakeCountyPanel(host);
    grid->addWidget(BtCarrier, 5, 2);
    grid->addWidget(BtTTYes, 5, 3);
    grid->addWidget(PCounty, 6, 2);

    // The helper returns the panel with its parts; the members keep them because GetVehicles and
    // LoadTicket refill the truck list and show or hide the panel later.
    const TTruckPanel truck = MakeTruckPanel(host);
    PTruck = truck.Panel;
    DBLookupTruck = truck.Truck;
    DBLookupDriver = truck.Driver;
    LDriver = truck.DriverLabel;
    grid->addWidget(PTruck, 7, 2, 1, 2);

    BTRentals = button(host, "BTRentals", "Rentals");
    BtComments = button(host, "BtComments", "Comments");
    grid->addWidget(BTRentals, 8, 2);
    grid->addWidget(BtComments, 8, 3);
    MakeRentalsGrid(host, {"UNIT_NAME\t15\tUnit", "SERIAL_NO\t10\tSerial", "DESCRIPTION\t25\tDescription",
                           "DEL_ISSUEDATE\t10\tRental Date", "NO_DAYS\t6\tNo Days", "DEL_TICKET_ID\t12\tRental Ticket"});
    // Its height is counted in rows: no scroll bar may cover the last one.
    DBGridRentals->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->addWidget(DBGridRentals, 9, 2, 1, 2);
    DBComments = MakeCommentsMemo(host);
    grid->addWidget(label("Comments"), r++, 0);
    grid->addWidget(DBComments, r++, 0, 1, 2);

    connect(BtShipFromLsd, &TColorSpeedButton::clicked, this, [this] { BtShipFromLsdClick(); });
    connect(BtShipToLsd, &TColorSpeedButton::clicked, this, [this] { BtShipToLsdClick(); });
    connect(BtCarrier, &TColorSpeedButton::clicked, this, [this] { BtCarrierClick(); });
    connect(BTCounty, &TColorSpeedButton::clicked, this, [this] { BTCountyClick(); });
    connect(BtCountyClear, &TColorSpeedButton::clicked, this, [this] { BtCountyClearClick(); });
    connect(BtTTYes, &TColorSpeedButton::clicked, this, [this] { BtTTYesClick(); });
    connect(BTRentals, &TColorSpeedButton::clicked, this, [this] { BTRentalsClick(); });
    connect(BtComments, &TColorSpeedButton::clicked, this, [this] { BtCommentsClick(); });
    // The memo reports its click through a callback member instead of a Qt signal, hence an
    // assignment where the others use connect.
    DBComments->OnClick = [this](TDBMemo*) { DBCommentsClick(); };
    // Qt emits activated only when the user chooses an entry. The setCurrentIndex in GetVehicles
    // therefore does not run DBLookupTruckCloseUp while a ticket is loading.
    connect(DBLookupTruck, QOverload<int>::of(&QComboBox::activated), this, [this](int) { DBLookupTruckCloseUp(); });
}

// ---------------------------------------------------------------------------------------
// Tabs

void TFFieldTransferDesk::PageControlChange()
{
    // Handles the listed tab completely and returns before the frame's version runs; other tabs go
    // through the frame first. The null test matters because Tab_DT may not be built yet, and two
    // null pointers would compare equal.
    TTabSheet* tab = PageControl->ActivePage();
    if (tab && tab == Tab_DT) {
        // The listed transfers: nothing is hidden for users who only preview tickets.
        TQVN_Session& s = QVN_Login();
        // Mode code and ticket number together: code FT with ticket 1042 gives "Print FT 1042".
        if (DM) BtPrint->SetCaption("Print " + s.DeskModeCode + " " + FieldText(DM->ThinTickets, "TICKET_ID"));
        LComment1->setText(s.CurrentHouseName);
        LComment2->setText(s.CurrentMudName);
        SetToolbar(true, false, false, true, true);
        ShowOnlyTabs({Tab_DT});
        OpenList(FVariant.List);
        return;
    }
    TDeskFrame::PageControlChange();
    if (tab && tab == Tab_Reprint) BtPrint->SetCaption(QStringLiteral("Re-Print F/T"));
}

// Sets the toolbar, the visible tabs and the optional controls for the editor tab just shown.
// Totals and rentals are worked out again on every showing, as the lines may have changed on the
// other tab.
void TFFieldTransferDesk::EditTabShown(TTabSheet* tab)
{
    TQVN_Session& s = QVN_Login();
    if (tab == Tab_Ticket) {
        SetToolbar(true, true, false, true, true);
        std::vector<TTabSheet*> tabs{Tab_Ticket};
        // In the listed mode the products tab stays away and the ticket is shown alone.
        if (s.DeskModeCode != FVariant.List) tabs.push_back(Tab_Products);
        ShowOnlyTabs(tabs);
        BtTTYes->hide();
        // The button was hidden just above and comes back only for a prepared transfer in a
        // warehouse that requires TT. Column TT equal to "T" reads as Yes; an empty or other value
        // reads as No.
        if (s.DeskModeCode == FVariant.Prepared && s.WarehouseOptionFlags.TtRequired) {
            const bool yes = DM && FieldText(DM->ThinTickets, "TT") == QLatin1String("T");
            BtTTYes->SetCaption(yes ? "TT Yes" : "TT No");
            BtTTYes->show();
        }
        PCounty->setVisible(s.UseUSACounties);
        BTRentals->setVisible(s.WarehouseOptionFlags.Rentals);
        GetTotalWeight();
        UpdateRentalGrid();
    } else if (tab == Tab_Products) {
        SetToolbar(false, true, true, true, true);
        ShowOnlyTabs({Tab_Ticket, Tab_Products});
        UpdateSessionVars();
        if (!FRightAligned) {
            FRightAligned = true;
            TPTotalWeight->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        // LoadTicket empties the lookup, so the first visit after a load puts "*" here. Text that
        // is already there is kept.
        if (ELookUpInventory->text().isEmpty()) ELookUpInventory->SetLookupText(QStringLiteral("*"));
        GetTotalWeight();
        ShowImportButton();
        SafeSetFocus(ELookUpInventory);
    }
}

void TFFieldTransferDesk::BtInsertClick()
{
    // On the products tab, inserting means taking the selected inventory row, the same as a double
    // click on it.
    if (PageControl->ActivePage() == Tab_Products) {
        DBGridInventoryDblClick();
        return;
    }
    TDeskFrame::BtInsertClick();
}

// What is deleted depends on the tab. On the ticket tab it is the current rental unit, after a
// question; with no rental row nothing happens. On the products tab it is the current ticket line,
// without a question.
void TFFieldTransferDesk::EditTabDelete(TTabSheet* tab)
{
    if (!DM) return;
    if (tab == Tab_Ticket && HasRow(&DM->ThinRentalUnits)) {
        if (ShowMessageBox("Delete Rental Transfer " + FieldText(DM->ThinRentalUnits, "UNIT_NAME") + "\r" + " Serial " +
                               FieldText(DM->ThinRentalUnits, "SERIAL_NO") + " ?",
                           mtConfirmation, mbYes | mbNo) == mrYes)
            ExecSQLAndCommit(StatementText(QStringLiteral("Update_RENTALUNITS"), QStringLiteral("UNIT_UNIQUENUM"),
                                           {{QStringLiteral("UNIT_UNIQUENUM"), FieldInt(DM->ThinRentalUnits, "UNIT_UNIQUENUM")}}));
        // Runs after a No as well; only a Yes executes the statement for the unit's key.
        UpdateRentalGrid();
        return;
    }
    if (tab == Tab_Products && HasRow(&DM->ThinTicketItems)) {
        DM->ThinTicketItems.Delete();
        GetTotalWeight();
    }
    // Outside the row test, so the button's state is settled even when there was no line to
    // delete.
    if (tab == Tab_Products) ShowImportButton();
}

void TFFieldTransferDesk::BtRefreshFieldTransferPrepClick()
{
    ThinOrders.Close();
    OpenList(FVariant.Prepared);
}

void TFFieldTransferDesk::BtRefreshScreenClick()
{
    ThinOrders.Close();
    OpenList(FVariant.List);
}

// ---------------------------------------------------------------------------------------
// Opening a transfer

void TFFieldTransferDesk::DBGridOrdersDblClick()
{
    // Must come first: the code below and LoadTicket set captions on buttons that BuildEditor
    // makes.
    EnsureEditTabs();
    TQVN_Session& s = QVN_Login();
    if (!HasRow(&ThinOrders) || !DM) return;
    const int key = FieldInt(ThinOrders, "TICKET_UNIQUENUM");
    // Remembers the chosen row, so this is set even when one of the tests below stops the opening.
    ReselectTicketUniqueNum = key;
    TGridsDisabled off({DBGridOrders});
    if (DeleteMode && MsgNeedToPost()) return;
    // The list may be older than the server's data. An order listed as prepared is checked again
    // by key, and if it has changed type since, the list is refreshed instead of opening it.
    if (FieldText(ThinOrders, "TICKET_TYPE") == FVariant.Prepared && !TicketStillOfType(key, FVariant.Prepared)) {
        BtRefreshFieldTransferPrepClick();
        return;
    }
    s.CurrentTicketUniqueNum = key;
    s.CurrentMudUniqueNum = FieldInt(ThinOrders, "MUD_UNIQUENUM");
    SetGridTitles();
    const QString transferId = FieldText(ThinOrders, "TICKET_ID");
    if (transferId.trimmed().isEmpty()) return;
    TWaitScope wait;
    // An order without a ticket key gets a new one here. This has to precede StoreOrderRow and
    // LoadTicket, since LoadTicket reads the ticket by the session's key.
    if (s.CurrentTicketUniqueNum == 0) s.CurrentTicketUniqueNum = DM->UniqueNum();

    if (FieldInt(ThinOrders, "MUD_UNIQUENUM") == 0) {
        // First opening: the mud company, then the ticket row stored at once as a
        // well-site transfer.
        if (!PickOrderMudCompany(wait, mbOK)) return;
        // Reached only when the order has no mud company yet, that is MUD_UNIQUENUM is 0. Leaving
        // the mud company question or failing to store the row ends the method before LoadTicket.
        SalesType = QStringLiteral("W");
        if (!StoreOrderRow(transferId, SalesType)) return;
        BtShipFromLsd->SetCaption("LSD #");
        BtShipToLsd->SetCaption("LSD #");
        Tab_Ticket->SetTabVisible(true);
        PageControl->SetActivePage(Tab_Ticket);
    }
    // Closes this wait before LoadTicket starts its own.
    wait.End();
    LoadTicket();
}

// Opens the session's current ticket and brings the editor in line with it. Returns false, without
// changing tab, when the ticket cannot be opened or read again; DM is used untested, so callers
// must have made sure of it.
bool TFFieldTransferDesk::LoadTicket()
{
    TQVN_Session& s = QVN_Login();
    TWaitScope wait;
    if (!OpenHeldTicket(wait)) return false;
    TThinClientDataSet& t = DM->ThinTickets;
    // The ticket read shows the customer's address and the ship-to site as the registers
    // hold them now; a transfer not yet posted keeps what it shows, so its posted print
    // names the site as the clerk saw it.  RIG and WELLNAME are the ship-from site's.
    if (FieldText(t, "POSTED") != QLatin1String("T")) {
        ExecSQLAndCommit(StatementText(QStringLiteral("Update_TICKETS"), QStringLiteral("T_CUST_ADDRESS"),
                                       {{QStringLiteral("TICKET_UNIQUENUM"), s.CurrentTicketUniqueNum}}));
        // Read again: the row's old values are then what the server holds.
        if (!ThinOpen(&t, {s.CurrentTicketUniqueNum})) {
            wait.End();
            ShowMessageBox(QStringLiteral("ThinTickets RC <=0 Error"), mtError, mbOK);
            return false;
        }
    }
    SetMudName();
    BTCounty->SetCaption(FieldInt(t, "COUNTY_UNIQUENUM") > 0 ? "County: " + FieldText(t, "COUNTY_NAME") : QStringLiteral("County"));
    SetLookupTextQuiet(QString());
    ThinOpen(&DM->ThinMudCompany_Wholesalers, {s.CurrentMudUniqueNum});
    // GetVehicles refills the list and selects its first entry, so ShowTicketTruck has to follow
    // to show the ticket's own truck.
    GetVehicles();
    ShowTicketTruck(t);
    if (FieldInt(t, "SOLDTOSITE_UNIQUENUM") > 0) {
        BtShipFromLsd->SetCaption(FieldText(t, "SOLDTOLSD"));
        BtShipToLsd->SetCaption(FieldText(t, "SOLDTOLSD"));
    } else {
        BtShipFromLsd->SetCaption("LSD #");
        BtShipToLsd->SetCaption("LSD #");
    }
    if (FieldInt(t, "SHIPTOSITE_UNIQUENUM") > 0) {
        BtShipToLsd->SetCaption(FieldText(t, "SHIPTOLSD"));
        if (PCounty->isVisible() && !FieldText(t, "COUNTY_NAME").isEmpty()) BTCounty->SetCaption(FieldText(t, "COUNTY_NAME"));
    }
    BtCarrier->SetCaption(FieldText(t, "CARRIER_NAME").trimmed().isEmpty() ? QStringLiteral("Carrier")
                                                                          : FieldText(t, "CARRIER_NAME"));
    // The number comes from the list row and the key from the session, as in "1042   5521", so
    // ThinOrders must still stand on the order that was opened.
    LTransfer->setText(FieldText(ThinOrders, "TICKET_ID") + "   " + QString::number(s.CurrentTicketUniqueNum));
    OpenTicketLines();
    // Asks which tab the ticket was opened from, so it must stay ahead of GoToTab, which changes
    // the active page. From the listed tab the cursor goes to a line with DEBITQUANTITY 0.
    if (PageControl->ActivePage() == Tab_DT && DM->ThinTicketItems.Active())
        DM->ThinTicketItems.Locate(QStringLiteral("DEBITQUANTITY"), 0, {});
    wait.End();
    GoToTab(Tab_Ticket);
    PTruck->setVisible(DBLookupTruck->count() > 1);
    return true;
}

// ---------------------------------------------------------------------------------------
// Header pickers

void TFFieldTransferDesk::BtShipFromLsdClick()
{
    if (!BeforePicker()) return;
    TQVN_Session& s = QVN_Login();
    s.PickedCustUniqueNum = 0;  // every customer's sites
    s.SiteLookupLSD = BtShipFromLsd->Caption();
    // Cleared so that a site left from an earlier pick cannot pass the test below; closing the
    // picker without a choice then leaves the ticket as it was.
    s.PickedSiteUniqueNum = 0;
    if (!ShowNamedPicker(QStringLiteral("TFSites")) || s.SiteLookupLSD.isEmpty() || s.PickedSiteUniqueNum <= 0) return;
    TThinClientDataSet& t = DM->ThinTickets;
    t.Edit();
    SetField(t, "CUST_UNIQUENUM", s.PickedCustUniqueNum);
    SetField(t, "CUST_NAME", s.PickedCustName);
    SetField(t, "SOLDTOSITE_UNIQUENUM", s.PickedSiteUniqueNum);
    SetField(t, "SOLDTOLSD", s.SiteLookupLSD);
    BtShipFromLsd->SetCaption(s.SiteLookupLSD);
    SetField(t, "ORIGSITE_UNIQUENUM", s.PickedOrigSiteUniqueNum);
    SetField(t, "ORIGLSD", s.PickedOrigLSD);
    SetField(t, "RIG", s.PickedRig);
    SetField(t, "WELLNAME", s.PickedWellName);
    // A ship-to site of another customer cannot stay: the transfer is within one customer.
    if (FieldText(t, "CUST_NAME") != FieldText(t, "OIL_NAME")) {
        SetField(t, "OIL_UNIQUENUM", 0);
        SetField(t, "OIL_NAME", QString());
        SetField(t, "SHIPTOSITE_UNIQUENUM", 0);
        SetField(t, "SHIPTOLSD", QString());
        SetField(t, "SHIPRIG", QString());
        SetField(t, "SHIPWELLNAME", QString());
        BtShipToLsd->SetCaption("LSD #");
        t.Post();
    }
}

void TFFieldTransferDesk::BtShipToLsdClick()
{
    if (!DM) return;
    // Pending edits are applied before the row is read, so the ship-from test and the values given
    // to the picker match what the user sees.
    DoApplyUpdates();
    if (!HasRow(&DM->ThinTickets)) return;
    TThinClientDataSet& t = DM->ThinTickets;
    if (FieldText(t, "SOLDTOLSD").trimmed().isEmpty()) {
        ShowMessageBox(QStringLiteral("Select Ship from Site first"), mtError, mbOK);
        return;
    }
    if (!BeforePicker()) return;
    TQVN_Session& s = QVN_Login();
    // These are copied before the picker opens, because the ticket row and session fields can
    // change afterwards. The ship-from LSD is also the yardstick for the result.
    const QString shipFrom = FieldText(t, "SOLDTOLSD");
    const int customer = FieldInt(t, "CUST_UNIQUENUM");
    const int current = FieldInt(t, "SHIPTOSITE_UNIQUENUM");
    s.PickedSiteUniqueNum = 0;
    const bool shown = ShowNamedPicker(QStringLiteral("TFSites"), [&](QWidget*) {
        // The picker starts in its plain mode; the ship-to mode is set once it exists.
        s.ShipToSiteMode = true;
        // The picker starts with the ship-from LSD as its value. If "04-12" goes in and "04-12"
        // comes back, the test after the dialog takes it as no choice, which also stops a transfer
        // from a site to itself.
        s.ShipToLSD = shipFrom;
        s.PickedCustUniqueNum = customer;
        s.PickedSiteUniqueNum = current;
    });
    // Reset before any return, or the next ship-from pick would open in ship-to mode.
    s.ShipToSiteMode = false;
    if (!shown || s.ShipToLSD.isEmpty() || s.ShipToLSD == shipFrom || s.PickedSiteUniqueNum <= 0) return;
    t.Edit();
    SetField(t, "OIL_UNIQUENUM", s.PickedCustUniqueNum);
    SetField(t, "OIL_NAME", s.PickedCustName);
    SetField(t, "SHIPTOSITE_UNIQUENUM", s.PickedSiteUniqueNum);
    SetField(t, "SHIPTOLSD", s.ShipToLSD);
    BtShipToLsd->SetCaption(s.ShipToLSD);
    SetField(t, "SHIPRIG", s.ShipToRig);
    SetField(t, "SHIPWELLNAME", s.ShipToWellName);
    // Order numbers and the well number follow the ship-to site and replace what the ticket held,
    // including a purchase order typed by hand.
    SetField(t, "PURCHASEORDER", s.PickedPurchaseOrder);
    SetField(t, "WORKORDERNUMBER", s.PickedWorkOrderNumber);
    SetField(t, "AFENUMBER", s.PickedAFENumber);
    SetField(t, "WELLNO", s.PickedWellNo);
    SetField(t, "CUST_UNIQUENUM", s.PickedCustUniqueNum);
    SetField(t, "CUST_ADDRESS", s.PickedCustAddress);
    // City and province share one column: "Midland" and "TX" give "Midland TX", and trimming
    // removes the stray blank when either is empty.
    SetField(t, "CUST_CITY", (s.PickedCustCity + " " + s.PickedCustProvince).trimmed());
    t.Post();
    ApplySessionCounty(&t);
}

void TFFieldTransferDesk::BtCarrierClick()
{
    if (!BeforePicker()) return;
    TQVN_Session& s = QVN_Login();
    {
        TFCarriers picker(this);
        // An empty name after the dialog means nothing was chosen, so the old name must go first.
        // The inner block destroys the picker before the ticket is edited.
        s.PickedCarrierName.clear();
        picker.Execute(this);
    }
    EndWaitIfWaiting();
    if (s.PickedCarrierName.isEmpty()) return;
    TThinClientDataSet& t = DM->ThinTickets;
    t.Edit();
    SetField(t, "CARRIER_UNIQUENUM", s.PickedCarrierUniqueNum);
    SetField(t, "CARRIER_NAME", s.PickedCarrierName);
    t.Post();
    BtCarrier->SetCaption(s.PickedCarrierName);
}

void TFFieldTransferDesk::BTCountyClick()
{
    if (!BeforePicker()) return;
    TQVN_Session& s = QVN_Login();
    TThinClientDataSet& t = DM->ThinTickets;
    s.SessionCountyName = BTCounty->Caption();
    // The session starts with the ticket's county, so an equal key after the dialog means no
    // change: with 12 before and 12 after, the row is not touched, while 15 is written and posted.
    s.SessionCountyUniqueNum = FieldInt(t, "COUNTY_UNIQUENUM");
    {
        TFCounties picker(this);
        picker.Execute(this);
    }
    EndWaitIfWaiting();
    if (s.SessionCountyUniqueNum == FieldInt(t, "COUNTY_UNIQUENUM")) return;
    t.Edit();
    SetField(t, "COUNTY_UNIQUENUM", s.SessionCountyUniqueNum);
    SetField(t, "COUNTY_NAME", s.SessionCountyName);
    t.Post();
    BTCounty->SetCaption(s.SessionCountyName.isEmpty() ? QStringLiteral("County") : "County: " + s.SessionCountyName);
}

// Clears the session's county even when no ticket row is open, so a later step cannot carry the
// old one over; the row itself is changed only if there is one.
void TFFieldTransferDesk::BtCountyClearClick()
{
    if (!DM) return;
    DoApplyUpdates();
    TQVN_Session& s = QVN_Login();
    s.SessionCountyUniqueNum = 0;
    s.SessionCountyName.clear();
    BTCounty->SetCaption(QString());
    if (!HasRow(&DM->ThinTickets)) return;
    TThinClientDataSet& t = DM->ThinTickets;
    t.Edit();
    SetField(t, "COUNTY_UNIQUENUM", 0);
    SetField(t, "COUNTY_NAME", QString());
    t.Post();
}

void TFFieldTransferDesk::GetVehicles()
{
    FillTrucks();
    // Visibility is changed only while the ticket tab is active; LoadTicket settles it again after
    // moving there.
    if (PageControl->ActivePage() == Tab_Ticket) PTruck->setVisible(DBLookupTruck->count() > 0);
    DBLookupTruck->setCurrentIndex(0);
}

void TFFieldTransferDesk::BTRentalsClick()
{
    if (!BeforePicker()) return;
    TQVN_Session& s = QVN_Login();
    // Declared for the whole method so that a dialog handed to it stays alive through exec and the
    // refresh after it.
    std::unique_ptr<TFRentals> own;
    TFRentals* dialog = LongLived(FRentals, own, this);
    // Units delivered on a posted ticket to the ship-from customer can move on with the transfer.
    if (!ThinOpen(&dialog->ThinRentals,
                  {s.CurrentHouseUniqueNum, "%", "D", QString::number(FieldInt(DM->ThinTickets, "CUST_UNIQUENUM")), "T"})) {
        // Without units to move the dialog is not shown at all.
        ShowMessageBox(QStringLiteral("No Field Transferable Rental Units available\r"), mtInformation, mbOK);
        return;
    }
    // Tells the shared rentals dialog that it works for a transfer, so it must be set before exec.
    // The grid is read again afterwards whatever the dialog's result.
    dialog->RentalAction = QStringLiteral("T");
    dialog->exec();
    UpdateRentalGrid();
}

