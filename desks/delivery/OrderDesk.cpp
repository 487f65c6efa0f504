/*
 * Runs the editor of a delivery desk: builds the ticket header page, loads a held ticket into it
 * and writes header choices back to DM->ThinTickets. Header handlers and picker windows talk
 * through the session record from QVN_Login(): a handler presets fields there, shows the picker,
 * reads the fields back, then goes through Edit, SetField and Post before AfterSiteChange. The
 * session's DeskModeCode, compared with FVariant, decides which tabs a ticket gets. Button
 * captions and the ship-to box title are also state: later clicks test their exact text, so
 * placeholders such as "LSD #" must stay the same throughout.
 */
#include "desks/delivery/OrderDesk.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FDBMemo.h"
#include "app/FormRegistry.h"
#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/TicketTools.h"
#include "app/Utils.h"
#include "desks/common/DeskMemos.h"
#include "desks/common/DeskWidgets.h"
#include "desks/delivery/OrderDeskShared.h"
#include "masterdata/Carriers.h"
#include "masterdata/Counties.h"
#include "masterdata/Customers.h"
#include "masterdata/MudCompanies.h"
#include "masterdata/MudProducts.h"
#include "masterdata/Comments.h"
#include "masterdata/Rentals.h"
#include "masterdata/TicketDialogs.h"
#include "platform/ui/CheckListBox.h"
#include "masterdata/PickerBase.h"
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

// Set for the length of a scope: a handler that shows a modal window is not entered again
// from that window's tab changes.
class TEntryFlag {
public:
    explicit TEntryFlag(bool& flag) : FFlag(flag) { FFlag = true; }
    // Clears the flag on every way out of the scope, early returns and exceptions included. It
    // sets false rather than the earlier value, so two guards nested on one flag would release it
    // too soon.
    ~TEntryFlag() { FFlag = false; }

private:
    // Held by reference, so the flag has to outlive the guard.
    bool& FFlag;
};

}  // namespace

TFBase* CreateOrderDesk(QWidget* owner) { return new TFOrderDesk(owner); }

TFOrderDesk::TFOrderDesk(QWidget* owner) : TDeliveryDeskFrame(DeskVariant("TFOrderDesk"), owner)
{
    // DM may be missing when the frame is built; the sources then start with no dataset instead of
    // dereferencing a null pointer.
    DSRxTicketItems.SetDataSet(DM ? &DM->ThinTicketItems : nullptr);
    DSThinInventory.SetDataSet(DM ? &DM->ThinInventory : nullptr);
    BuildReports();
    FormCreate();
}

void TFOrderDesk::ListedTabMade()
{
    // connect needs a live sender, so the Revert button must have been created by the time this
    // runs.
    connect(BtRevert(), &TColorSpeedButton::clicked, this, [this] { BtRevertClick(); });
}

TFOrderDesk::~TFOrderDesk() = default;

void TFOrderDesk::BuildEditTabs()
{
    BuildEditor();
    BuildLines();
}

// Lays the header out on one grid. Columns 0 and 1 take the ticket fields with r as a running row,
// while columns 2 and 3 use fixed row numbers. Adding a field on the left therefore moves the
// memos down but nothing on the right, and the two halves have to be kept in step by hand.
void TFOrderDesk::BuildEditor()
{
    auto* host = Tab_Ticket;
    auto* grid = new QGridLayout(host);
    auto button = [](QWidget* parent, const char* name, const QString& caption, int tag = 0) {
        auto* b = new TColorSpeedButton(parent);
        b->setObjectName(QLatin1String(name));
        b->SetCaption(caption);
        b->setMinimumWidth(110);
        // The tags follow the numbering of BtShipToWarehouseClick (0 main button, 1 warehouse, 2
        // customer, 3 alternate address), but the connections below pass literal numbers or call a
        // handler directly, so changing a tag here does not change what a click does.
        SetControlTag(b, tag);
        return b;
    };
    auto edit = [this, host](const char* name, const char* field) {
        auto* e = new TDBEdit(host);
        e->setObjectName(QLatin1String(name));
        e->SetDataSource(&DSThinTickets);
        e->SetDataField(QLatin1String(field));
        return e;
    };
    auto label = [host](const QString& text) { return new QLabel(text, host); };

    DBComboSalesType = new TwwDBComboBox(host);
    DBComboSalesType->setObjectName("DBComboSalesType");
    // Each item is the shown text, a tab, then the stored letter. DBComboSalesTypeCloseUp works
    // from the position (1 is C, 2 is M, anything else W), so the order here and in
    // DBGridOrdersDblClick must match it.
    DBComboSalesType->SetItems({"Wellsite\tW", "Customer\tC", "MudCo\tM"});
    DBComboSalesType->SetDataSource(&DSThinTickets);
    DBComboSalesType->SetDataField("SALES_TYPE");
    DBComboSalesType->OnCloseUp = [this](TwwDBComboBox*) { DBComboSalesTypeCloseUp(); };
    DBIssueDate = new TwwDBDateTimePicker(host);
    DBIssueDate->setObjectName("DBIssueDate");
    DBIssueDate->SetDataSource(&DSThinTickets);
    DBIssueDate->SetDataField("ISSUEDATE");
    DBPurchaseOrder = edit("DBPurchaseOrder", "PURCHASEORDER");
    DBAfeNumber = edit("DBAfeNumber", "AFENUMBER");
    DBWorkOrder = edit("DBWorkOrder", "WORKORDERNUMBER");
    DBWellNo = edit("DBWellNo", "WELLNO");
    DBWellNo->SetReadOnlyData(true);
    DBOrderBy = edit("DBOrderBy", "ORDERBY");
    DBBol = edit("DBBol", "BOL");
    DBCAdjustment = new TwwCheckBox(host);
    DBCAdjustment->setObjectName("DBCAdjustment");
    DBCAdjustment->setText("Adjustment");
    DBCAdjustment->SetDataSource(&DSThinTickets);
    DBCAdjustment->SetDataField("ADJUSTMENT");
    int r = 0;
    grid->addWidget(label("Sales Type"), r, 0);
    grid->addWidget(DBComboSalesType, r++, 1);
    grid->addWidget(label("Date"), r, 0);
    grid->addWidget(DBIssueDate, r++, 1);
    grid->addWidget(label("Purchase Order No"), r, 0);
    grid->addWidget(DBPurchaseOrder, r++, 1);
    grid->addWidget(label("AFE"), r, 0);
    grid->addWidget(DBAfeNumber, r++, 1);
    grid->addWidget(label("Work Order"), r, 0);
    grid->addWidget(DBWorkOrder, r++, 1);
    grid->addWidget(label("Well No"), r, 0);
    grid->addWidget(DBWellNo, r++, 1);
    grid->addWidget(label("Ordered By"), r, 0);
    grid->addWidget(DBOrderBy, r++, 1);
    grid->addWidget(DBCAdjustment, r++, 1);
    grid->addWidget(label("BOL"), r, 0);
    grid->addWidget(DBBol, r++, 1);

    // Sold to / ship to: the LSD boxes of a well-site sale, the customer boxes otherwise,
    // laid over each other.
    GLsdSoldTo = new QGroupBox("Sold to", host);
    GLsdSoldTo->setObjectName("GLsdSoldTo");
    GLsdShipTo = new QGroupBox("Ship to", host);
    GLsdShipTo->setObjectName("GLsdShipTo");
    GCustSoldTo = new QGroupBox("Sold to Customer", host);
    GCustSoldTo->setObjectName("GCustSoldTo");
    GCustShipTo = new QGroupBox("Ship to Customer", host);
    GCustShipTo->setObjectName("GCustShipTo");
    BtSoldToLsd = button(GLsdSoldTo, "BtSoldToLsd", "LSD #");
    POrigLSD = new QWidget(GLsdSoldTo);
    POrigLSD->setObjectName("POrigLSD");
    BTOrigLSD = button(POrigLSD, "BTOrigLSD", QString());
    BTClearLSDLink = button(POrigLSD, "BTClearLSDLink", "X");
    // Overrides the 110 pixel minimum set by the button helper, so the small X leaves the row to
    // the LSD button beside it.
    BTClearLSDLink->setMinimumWidth(20);
    auto* ol = new QHBoxLayout(POrigLSD);
    ol->setContentsMargins(0, 0, 0, 0);
    ol->addWidget(BTOrigLSD, 1);
    ol->addWidget(BTClearLSDLink);
    (new QVBoxLayout(GLsdSoldTo))->addWidget(BtSoldToLsd);
    GLsdSoldTo->layout()->addWidget(POrigLSD);
    BtShipToLsd = button(GLsdShipTo, "BtShipToLsd", "LSD #");
    (new QVBoxLayout(GLsdShipTo))->addWidget(BtShipToLsd);
    BtSoldToCustomer = button(GCustSoldTo, "BtSoldToCustomer", "Customer", 2);
    (new QVBoxLayout(GCustSoldTo))->addWidget(BtSoldToCustomer);
    BtShipToWarehouse = button(GCustShipTo, "BtShipToWarehouse", "Customer", 0);
    BtBackToWarehouse = button(GCustShipTo, "BtBackToWarehouse", "Ship to Warehouse", 1);
    BTAltCustomer = button(GCustShipTo, "BTAltCustomer", "Ship to Alternate Customer Address", 3);
    BtBackCustomer = button(GCustShipTo, "BtBackCustomer", "Sold to Customer Address", 2);
    auto* sl = new QVBoxLayout(GCustShipTo);
    for (QWidget* w : {BtShipToWarehouse, BtBackToWarehouse, BTAltCustomer, BtBackCustomer}) sl->addWidget(w);
    // Takes rows 0 to 3 of columns 2 and 3, which is why the carrier and county start at row 4.
    grid->addLayout(LayParties(GLsdSoldTo, GCustSoldTo, GLsdShipTo, GCustShipTo), 0, 2, 4, 2);

    BtCarrier = button(host, "BtCarrier", "Carrier");
    HoldNameOnTwoLines(BtCarrier, CarrierNameWidth);
    MakeCountyPanel(host);
    grid->addWidget(BtCarrier, 4, 2);
    grid->addWidget(PCounty, 4, 3);

    // Truck, van and driver are plain combo boxes without a data source, so they do not follow the
    // ticket by themselves; LoadTicket has to select the ticket's van in code.
    DBLookupTruck = new QComboBox(host);
    DBLookupTruck->setObjectName("DBLookupTruck");
    DBLookupVan = new QComboBox(host);
    DBLookupVan->setObjectName("DBLookupVan");
    DBLookupDriver = new QComboBox(host);
    DBLookupDriver->setObjectName("DBLookupDriver");
    LDriver = label("Driver");
    LDriver->setObjectName("LDriver");
    grid->addWidget(label("Truck"), 5, 2);
    grid->addWidget(DBLookupTruck, 5, 3);
    grid->addWidget(label("Van / Hi-Boy"), 6, 2);
    grid->addWidget(DBLookupVan, 6, 3);
    grid->addWidget(LDriver, 7, 2);
    grid->addWidget(DBLookupDriver, 7, 3);
    BtTTYes = button(host, "BtTTYes", "TT No");
    BtVTYes = button(host, "BtVTYes", "VT No");
    BTRentals = button(host, "BTRentals", "Rentals");
    BtComments = button(host, "BtComments", "Comments");
    grid->addWidget(BtTTYes, 8, 2);
    grid->addWidget(BtVTYes, 8, 3);
    grid->addWidget(BTRentals, 9, 2);
    grid->addWidget(BtComments, 9, 3);
    MakeRentalsGrid(host, {"UNIT_NAME\t15\tUnit", "SERIAL_NO\t10\tSerial", "DESCRIPTION\t25\tDescription"});
    // Row 10 is also where the comments memo lands: nine rows of fields use 0 to 8, the "Comments"
    // label takes 9 and the memo 10, so grid and memo stand side by side.
    grid->addWidget(DBGridRentals, 10, 2, 1, 2);
    DBComments = MakeCommentsMemo(host);
    DBComments->SetMaxLength(4000);
    DBPickList = new TDBMemo(host);
    DBPickList->setObjectName("DBPickList");
    DBPickList->SetDataSource(&DSThinTickets);
    DBPickList->SetDataField("PICKCOMMENT");
    DBPickList->SetMaxLength(1023);
    grid->addWidget(label("Comments"), r++, 0);
    grid->addWidget(DBComments, r++, 0, 1, 2);
    grid->addWidget(label("Picklist Comment"), r++, 0);
    grid->addWidget(DBPickList, r++, 0, 1, 2);

    connect(BtSoldToLsd, &TColorSpeedButton::clicked, this, [this] { BtSoldToLsdClick(); });
    connect(BtShipToLsd, &TColorSpeedButton::clicked, this, [this] { BtShipToLsdClick(); });
    connect(BTOrigLSD, &TColorSpeedButton::clicked, this, [this] { BTOrigLSDClick(); });
    connect(BTClearLSDLink, &TColorSpeedButton::clicked, this, [this] { BTClearLSDLinkClick(); });
    connect(BtSoldToCustomer, &TColorSpeedButton::clicked, this, [this] { BtSoldToCustomerClick(); });
    connect(BTAltCustomer, &TColorSpeedButton::clicked, this, [this] { BTAltCustomerClick(); });
    // Passing 0 means "whatever destination the box title shows now", while the 1 on the next
    // button goes to the warehouse picker whatever the title says.
    connect(BtShipToWarehouse, &TColorSpeedButton::clicked, this, [this] { BtShipToWarehouseClick(0); });
    connect(BtBackToWarehouse, &TColorSpeedButton::clicked, this, [this] { BtShipToWarehouseClick(1); });
    connect(BtBackCustomer, &TColorSpeedButton::clicked, this, [this] { BtBackCustomerClick(); });
    connect(BtCarrier, &TColorSpeedButton::clicked, this, [this] { BtCarrierClick(); });
    connect(BTCounty, &TColorSpeedButton::clicked, this, [this] { BTCountyClick(); });
    connect(BtCountyClear, &TColorSpeedButton::clicked, this, [this] { BtCountyClearClick(); });
    connect(BtTTYes, &TColorSpeedButton::clicked, this, [this] { BtTTYesClick(); });
    connect(BtVTYes, &TColorSpeedButton::clicked, this, [this] { BtVTYesClick(); });
    connect(BTRentals, &TColorSpeedButton::clicked, this, [this] { BTRentalsClick(); });
    connect(BtComments, &TColorSpeedButton::clicked, this, [this] { BtCommentsClick(); });
    DBComments->OnClick = [this](TDBMemo*) { DBCommentsClick(); };
    DBPickList->OnClick = [this](TDBMemo*) { DBPickListClick(); };
    // activated fires only when the user picks an entry, not when code sets the index, so loading
    // a ticket does not run the truck handler.
    connect(DBLookupTruck, QOverload<int>::of(&QComboBox::activated), this, [this](int) { DBLookupTruckCloseUp(); });
}

// ---------------------------------------------------------------------------------------
// Tabs of the editor

QString TFOrderDesk::ExpectedListType() const
{
    // The expected type follows the page that is open: Prepared on Tab_Orders, List on any other
    // page.
    return PageControl->ActivePage() == Tab_Orders ? FVariant.Prepared : FVariant.List;
}

// Prepares the page just opened: toolbar, neighbouring tabs, then its contents. Tab_MudProducts is
// offered only from the two line pages, because the round trip through it has to come back to one
// of them.
void TFOrderDesk::EditTabShown(TTabSheet* tab)
{
    TQVN_Session& s = QVN_Login();
    const bool listMode = s.DeskModeCode == FVariant.List;
    if (tab == Tab_Ticket) {
        SetToolbar(true, true, false, true, true);
        std::vector<TTabSheet*> tabs{Tab_Ticket};
        // List mode pairs the ticket with Tab_DTCheck, the other modes with Tab_Products;
        // LoadTicket opens its first page by a matching test on DeskModeCode.
        if (!listMode) tabs.push_back(Tab_Products);
        else tabs.push_back(Tab_DTCheck);
        ShowOnlyTabs(tabs);
        // Hidden first so that a mode other than Prepared leaves both buttons out of sight, even
        // if an earlier ticket showed them.
        BtTTYes->hide();
        BtVTYes->hide();
        if (s.DeskModeCode == FVariant.Prepared) {
            // Only the letter T counts as yes; an empty field or any other text reads as "TT No"
            // or "VT No".
            const bool tt = FieldText(DM->ThinTickets, "TT") == QLatin1String("T");
            const bool vt = FieldText(DM->ThinTickets, "VT") == QLatin1String("T");
            BtTTYes->setVisible(s.WarehouseOptionFlags.TtRequired);
            BtVTYes->setVisible(s.WarehouseOptionFlags.VtRequired);
            BtTTYes->SetCaption(tt ? "TT Yes" : "TT No");
            BtVTYes->SetCaption(vt ? "VT Yes" : "VT No");
        }
        PCounty->setVisible(s.UseUSACounties);
        BTRentals->setVisible(s.WarehouseOptionFlags.Rentals);
        // Called as if the user had just closed the list, so that the sold-to and ship-to boxes
        // fit the loaded ticket's sales type.
        DBComboSalesTypeCloseUp();
        GetTotalWeight();
        PopUpOthersFill();
        UpdateRentalGrid();
    } else if (tab == Tab_Products || tab == Tab_DTCheck) {
        const bool products = tab == Tab_Products;
        SetToolbar(products ? false : true, true, products, true, true);
        ShowOnlyTabs(products ? std::vector<TTabSheet*>{Tab_Ticket, Tab_Products, Tab_MudProducts}
                              : std::vector<TTabSheet*>{Tab_Ticket, Tab_DTCheck, Tab_MudProducts});
        // There is one lookup panel for both line pages, and it moves to the top of the page being
        // shown. Qt hides a widget when its parent changes, so without show() the panel would
        // vanish after the move. If it already sits on this page, nothing is touched.
        auto* lay = qobject_cast<QVBoxLayout*>(tab->layout());
        if (lay && PLookup->parentWidget() != tab) {
            PLookup->setParent(tab);
            lay->insertWidget(0, PLookup);
            PLookup->show();
        }
        // Remembered for MudProductsRoundTrip, which uses it to choose the page to return to.
        FEditFromProducts = products;
        UpdateSessionVars();
        OwnerText = products ? QString::number(s.MudBuySellUniqueNum) : QString::number(s.CurrentMudUniqueNum);
        // Text already in the box survives a change of page; only an empty box gets the star.
        if (ELookUpInventory->text().isEmpty()) ELookUpInventory->SetLookupText(QStringLiteral("*"));
        if (!products && DM->ThinTicketItems.Active()) DM->ThinTicketItems.First();
        GetTotalWeight();
        if (!products) PopUpOthersFill();
        SafeSetFocus(ELookUpInventory);
    }
}

void TFOrderDesk::PageControlChange()
{
    // Tab_MudProducts works as a button rather than a page: selecting it opens the register and
    // the base class never handles the change. The second test matters while the tab is not yet
    // built, since a null active page would otherwise equal the null tab pointer. FInMudProducts
    // swallows changes that arrive while the register is already open.
    if (PageControl->ActivePage() == Tab_MudProducts && Tab_MudProducts) {
        if (!FInMudProducts) MudProductsRoundTrip();
        return;
    }
    TDeskFrame::PageControlChange();
}

// Opens the mud products register and returns to the line page the user came from, looking up the
// product that came back. The entry flag stays set until the method returns, so it also covers the
// GoToTab call.
void TFOrderDesk::MudProductsRoundTrip()
{
    TEntryFlag busy(FInMudProducts);
    TQVN_Session& s = QVN_Login();
    TTabSheet* back = FEditFromProducts ? Tab_Products : Tab_DTCheck;
    // PickedProductName carries the name both ways. It goes in as the product under the cursor, or
    // empty without a row; if the register leaves it unchanged, that same name is looked up on
    // return.
    s.PickedProductName = HasRow(&DM->ThinInventory) ? FieldText(DM->ThinInventory, "PROD_NAME") : QString();
    RunMudProductsRegister();
    EndWaitIfWaiting();
    const QString name = s.PickedProductName.trimmed();
    // With no name coming back, the threshold, the two toggles and the owner stay as the user left
    // them, and only the page changes.
    if (!name.isEmpty()) {
        ZeroThreshold = -0.00005;
        BTZero->SetDown(false);
        BtOthers->SetDown(false);
        OwnerText = QString::number(s.CurrentMudUniqueNum);
    }
    GoToTab(back);
    if (name.isEmpty()) return;
    SetGridTitles();
    LookUpGrowingPrefixes(ELookUpInventory, name);
}

// Delete depends on the page. On the ticket page it concerns the rental unit under the cursor,
// never the ticket: after a yes it updates that unit's status by UNIT_UNIQUENUM, and the grid is
// refreshed after either answer. On a line page it deletes the current ticket line without asking
// here and then recomputes the weight. With no current row it does nothing.
void TFOrderDesk::EditTabDelete(TTabSheet* tab)
{
    if (tab == Tab_Ticket && DM && HasRow(&DM->ThinRentalUnits)) {
        if (ShowMessageBox("Delete Rental Unit " + FieldText(DM->ThinRentalUnits, "UNIT_NAME") + "\r" + " Serial " +
                               FieldText(DM->ThinRentalUnits, "SERIAL_NO") + " ?",
                           mtConfirmation, mbYes | mbNo) == mrYes)
            ExecSQLAndCommit(StatementText(QStringLiteral("Update_RENTALUNITS"), QStringLiteral("RENTAL_STATUS_UNIT_UNIQUENUM"),
                                           {{QStringLiteral("RENTAL_STATUS"), QString()},
                                            {QStringLiteral("UNIT_UNIQUENUM"), FieldInt(DM->ThinRentalUnits, "UNIT_UNIQUENUM")}}));
        UpdateRentalGrid();
        return;
    }
    if ((tab == Tab_Products || tab == Tab_DTCheck) && DM && HasRow(&DM->ThinTicketItems)) {
        DM->ThinTicketItems.Delete();
        GetTotalWeight();
    }
}

// ---------------------------------------------------------------------------------------
// Opening a ticket

void TFOrderDesk::DBGridOrdersDblClick()
{
    OpenOrderFromList({"Wellsite\tW", "Customer\tC", "MudCo\tM"}, true, [this] {
        // Captions left from the previous ticket must go before the new one loads. "LSD #" is more
        // than a prompt: BtShipToLsdClick and BTOrigLSDClick read it as "no site chosen".
        BtSoldToLsd->SetCaption("LSD #");
        BtShipToLsd->SetCaption("LSD #");
        BTOrigLSD->SetCaption(QString());
        BtSoldToCustomer->SetCaption("Customer");
        Tab_Ticket->SetTabVisible(true);
        PageControl->SetActivePage(Tab_Ticket);
    });
}

// Fills the header from the held ticket, opens its lines and moves to the first page. It returns
// false, before any control is changed, when OpenHeldTicket fails. GetVehicles has to run before
// the van is selected, because the selection searches the list it fills.
bool TFOrderDesk::LoadTicket()
{
    TQVN_Session& s = QVN_Login();
    TWaitScope wait;
    if (!OpenHeldTicket(wait)) return false;
    SetMudName();
    SetLookupTextQuiet(QString());
    ThinOpen(&DM->ThinMudCompany_Wholesalers, {s.CurrentMudUniqueNum});
    GetVehicles();
    TThinClientDataSet& t = DM->ThinTickets;
    RefreshShipToData(t);
    // A vehicle list with a single entry offers no choice and is hidden. For vans the first entry
    // is the blank one: no vans gives a count of 1 and a hidden box, one van gives 2 and a visible
    // box.
    DBLookupTruck->setVisible(DBLookupTruck->count() > 1);
    DBLookupVan->setVisible(DBLookupVan->count() > 1);
    // findData gives -1 when the ticket's van is not in this warehouse's list; max turns that into
    // 0, the blank entry, instead of leaving the box with no selection.
    DBLookupVan->setCurrentIndex(std::max(0, DBLookupVan->findData(FieldInt(t, "VAN_UNIQUENUM"))));
    ShowTicketTruck(t);
    ShowShipToKind();
    if (FieldInt(t, "SOLDTOSITE_UNIQUENUM") > 0) {
        BtSoldToLsd->SetCaption(FieldText(t, "SOLDTOLSD"));
        // The ship-to button first takes the sold-to LSD as a default. The SHIPTOSITE_UNIQUENUM
        // test further down replaces it when the ticket has a ship-to site of its own, so that
        // test must stay after this block.
        BtShipToLsd->SetCaption(FieldText(t, "SOLDTOLSD"));
        const QString orig = FieldText(t, "ORIGLSD");
        // The original LSD appears only when it differs from the sold-to LSD. An empty caption
        // means there is no link to show, and BTClearLSDLinkClick relies on that.
        BTOrigLSD->SetCaption(orig != FieldText(t, "SOLDTOLSD") ? orig : QString());
    } else {
        BtSoldToLsd->SetCaption("LSD #");
        BtShipToLsd->SetCaption("LSD #");
        BTOrigLSD->SetCaption(QString());
    }
    if (FieldInt(t, "SHIPTOSITE_UNIQUENUM") > 0) BtShipToLsd->SetCaption(FieldText(t, "SHIPTOLSD"));
    // Trimming is only for the test: a name of blanks counts as missing and gets the placeholder,
    // while a real name is shown as stored.
    BtCarrier->SetCaption(FieldText(t, "CARRIER_NAME").trimmed().isEmpty() ? QStringLiteral("Carrier")
                                                                          : FieldText(t, "CARRIER_NAME"));
    BTCounty->SetCaption(FieldText(t, "COUNTY_NAME").trimmed().isEmpty() ? QStringLiteral("County")
                                                                        : FieldText(t, "COUNTY_NAME"));
    OpenTicketLines();
    if (PageControl->ActivePage() == Tab_DT && DM->ThinTicketItems.Active())
        DM->ThinTicketItems.Locate(QStringLiteral("CREDITQUANTITY"), 0, {});
    // Ended by hand instead of at the end of the scope, so that the page's own handlers run after
    // the wait is over.
    wait.End();
    GoToTab(s.DeskModeCode == FVariant.Prepared ? Tab_Ticket : Tab_DTCheck);
    return true;
}

// Sets title and buttons together. "Ship to Warehouse" leaves only the way back to the customer,
// "Ship to Customer" offers warehouse and alternate address, and the alternate title offers
// warehouse and customer. BtShipToWarehouseClick compares the title text to decide which picker to
// open, so the wording must match in both places.
void TFOrderDesk::ShowShipTo(const QString& title)
{
    // Each destination offers the buttons that lead to the others.
    GCustShipTo->setTitle(title);
    BtBackToWarehouse->setVisible(title != QLatin1String("Ship to Warehouse"));
    BTAltCustomer->setVisible(title == QLatin1String("Ship to Customer"));
    BtBackCustomer->setVisible(title != QLatin1String("Ship to Customer"));
}

// Works out the destination from three keys, with the warehouse taking precedence. With no
// warehouse and customer 12, a DEST_MUD_UNIQUENUM of 12 is "Ship to Customer" and 30 is the
// alternate address. If none of the cases fits, title and buttons stay as they were, and
// DBComboSalesTypeCloseUp sets the defaults for a customer sale without a destination.
void TFOrderDesk::ShowShipToKind()
{
    TThinClientDataSet& t = DM->ThinTickets;
    const int customer = FieldInt(t, "CUST_UNIQUENUM");
    const int destHouse = FieldInt(t, "DEST_HOUSE_UNIQUENUM");
    const int destMud = FieldInt(t, "DEST_MUD_UNIQUENUM");
    if (customer > 0) BtSoldToCustomer->SetCaption(FieldText(t, "CUST_NAME"));
    if (destHouse > 0) {
        ShowShipTo("Ship to Warehouse");
        BtShipToWarehouse->SetCaption(FieldText(t, "DEST_HOUSE_NAME"));
    } else if (customer > 0 && destMud == customer) {
        ShowShipTo("Ship to Customer");
        BtShipToWarehouse->SetCaption(FieldText(t, "CUST_NAME"));
    } else if (customer > 0 && destMud > 0) {
        ShowShipTo("Ship to Alternate Cust Address");
        BtShipToWarehouse->SetCaption(FieldText(t, "DEST_MUD_NAME"));
    }
}

// ---------------------------------------------------------------------------------------
// Header pickers

void TFOrderDesk::PostTicketEdit()
{
    TThinClientDataSet& t = DM->ThinTickets;
    // Posts only a record that is being edited or inserted; in any other state there is nothing
    // pending and the call does nothing.
    if (t.State() == dsEdit || t.State() == dsInsert) t.Post();
}

// The handlers that change a site, customer or destination call this after their Post, so the
// county is applied to a ticket that already holds the new values.
void TFOrderDesk::AfterSiteChange() { ApplySessionCounty(&DM->ThinTickets); }

// Chooses the party boxes for the sales type: W shows the LSD boxes on both sides, C the customer
// boxes on both sides, and M a customer as sold-to with an LSD as ship-to. It runs on the user's
// choice and also each time the ticket page is shown.
void TFOrderDesk::DBComboSalesTypeCloseUp()
{
    if (!DM || !HasRow(&DM->ThinTickets)) return;
    TThinClientDataSet& t = DM->ThinTickets;
    const int index = DBComboSalesType->currentIndex();
    // No selection gives index -1, which falls through to W just as index 0 does.
    const QString letter = index == 1 ? "C" : index == 2 ? "M" : "W";
    GLsdSoldTo->setVisible(letter == "W");
    GLsdShipTo->setVisible(letter != "C");
    GCustSoldTo->setVisible(letter != "W");
    GCustShipTo->setVisible(letter == "C");
    if (letter == "C" && FieldInt(t, "CUST_UNIQUENUM") == 0) BtSoldToCustomer->SetCaption("Customer");
    if (letter == "M" && FieldInt(t, "CUST_UNIQUENUM") == 0) BtSoldToCustomer->SetCaption("Mud Company");
    // A customer sale with no destination yet hides the three side buttons. The title set here
    // also matters: it makes a click on the main button open the customer picker through
    // BtSoldToCustomerClick.
    if (letter == "C" && FieldInt(t, "DEST_HOUSE_UNIQUENUM") == 0 && FieldInt(t, "DEST_MUD_UNIQUENUM") == 0) {
        GCustShipTo->setTitle("Ship to Customer");
        BtShipToWarehouse->SetCaption("Customer");
        BtBackToWarehouse->hide();
        BTAltCustomer->hide();
        BtBackCustomer->hide();
    }
    // The reset is handed over as a callback and not run here directly. Since this method also
    // runs whenever the ticket page opens, an unconditional reset would wipe the LSD captions and
    // county that LoadTicket has just set.
    StoreChangedSalesType(letter, [this] {
        BtSoldToLsd->SetCaption("LSD #");
        BtShipToLsd->SetCaption("LSD #");
        BTOrigLSD->SetCaption(QString());
        BtCountyClearClick();
    });
}

// Picks the well site of a sale. One pick sets customer, sold-to and ship-to together, so a
// different ship-to has to be chosen afterwards; picking the sold-to again overwrites it.
void TFOrderDesk::BtSoldToLsdClick()
{
    if (!BeforePicker()) return;
    TQVN_Session& s = QVN_Login();
    s.PickedCustUniqueNum = 0;  // "%": every customer's sites
    s.SiteLookupLSD = BtSoldToLsd->Caption();
    const QString before = s.SiteLookupLSD;
    s.SiteLookupLSD.clear();
    s.SiteLookupLSD = before;
    // A closed picker, an empty LSD or a site number of 0 or less all end here, before the ticket
    // is put into edit.
    if (!ShowNamedPicker(QStringLiteral("TFSites")) || s.SiteLookupLSD.isEmpty() || s.PickedSiteUniqueNum <= 0) return;
    TThinClientDataSet& t = DM->ThinTickets;
    t.Edit();
    // The site's owner is stored twice, under OIL_ and CUST_, because here the owner of the well
    // is also the customer.
    SetField(t, "OIL_UNIQUENUM", s.PickedCustUniqueNum);
    SetField(t, "CUST_UNIQUENUM", s.PickedCustUniqueNum);
    SetField(t, "OIL_NAME", s.PickedCustName);
    SetField(t, "CUST_NAME", s.PickedCustName);
    PutPickedSite(t, true, true);
    t.Post();
    BtSoldToLsd->SetCaption(s.SiteLookupLSD);
    BtShipToLsd->SetCaption(s.SiteLookupLSD);
    BTOrigLSD->SetCaption(s.PickedOrigSiteUniqueNum == s.PickedSiteUniqueNum ? QString() : s.PickedOrigLSD);
    AfterSiteChange();
}

void TFOrderDesk::BtShipToLsdClick()
{
    TThinClientDataSet& t = DM->ThinTickets;
    // A well-site sale needs its sold-to site first. A mud company sale may go on without one, as
    // its sold-to is a customer and not an LSD.
    if (FieldText(t, "SALES_TYPE") == "W" && BtSoldToLsd->Caption() == "LSD #") return;
    if (!BeforePicker()) return;
    TQVN_Session& s = QVN_Login();
    s.PickedCustUniqueNum = FieldInt(t, "CUST_UNIQUENUM");
    s.SiteLookupLSD = BtShipToLsd->Caption();
    s.PickedSiteUniqueNum = FieldInt(t, "SHIPTOSITE_UNIQUENUM");
    if (!ShowNamedPicker(QStringLiteral("TFSites")) || s.SiteLookupLSD.isEmpty() || s.PickedSiteUniqueNum <= 0) return;
    t.Edit();
    // Only the OIL_ fields follow the picked site. The CUST_ fields stay, so shipping to another
    // owner's well does not change who is being sold to.
    SetField(t, "OIL_UNIQUENUM", s.PickedCustUniqueNum);
    SetField(t, "OIL_NAME", s.PickedCustName);
    SetField(t, "SHIPTOSITE_UNIQUENUM", s.PickedSiteUniqueNum);
    SetField(t, "SHIPTOLSD", s.SiteLookupLSD);
    SetField(t, "WELLNAME", s.PickedWellName);
    SetField(t, "RIG", s.PickedRig);
    BtShipToLsd->SetCaption(s.SiteLookupLSD);
    t.Post();
    AfterSiteChange();
}

void TFOrderDesk::BTOrigLSDClick()
{
    // At least one LSD must be chosen before an original can be linked to it.
    if (BtSoldToLsd->Caption() == "LSD #" && BtShipToLsd->Caption() == "LSD #") return;
    TQVN_Session& s = QVN_Login();
    TThinClientDataSet& t = DM->ThinTickets;
    const QString previous = BTOrigLSD->Caption();
    const int picked = StorePickedOriginalSite(previous);
    if (!picked) return;
    BTOrigLSD->SetCaption(s.SiteLookupLSD == FieldText(t, "SOLDTOLSD") ? QString() : s.SiteLookupLSD);
    ExecSQLAndCommit("update sites set OrigSite_UniqueNum = " + QString::number(picked) + " where site_uniquenum = " +
                     QString::number(FieldInt(t, "SOLDTOSITE_UNIQUENUM")) + " and OrigSite_UniqueNum <> " +
                     QString::number(picked));
    // The caption was changed before the update ran, so after an SQL error the earlier text is put
    // back and the ticket lines are opened again.
    if (SQLErrorRaised) {
        OpenTicketLines();
        BTOrigLSD->SetCaption(previous);
    }
}

// Removes the link from the row in sites, so it is gone for that site and not just for this
// ticket. An empty caption means nothing is linked and no question is asked.
void TFOrderDesk::BTClearLSDLinkClick()
{
    if (BTOrigLSD->Caption().isEmpty() || !HasRow(&DM->ThinTickets)) return;
    if (ShowMessageBox("Clear Link to " + BTOrigLSD->Caption() + " ?", mtConfirmation, mbYes | mbNo) != mrYes) return;
    ExecSQLAndCommit("update sites set OrigSite_UniqueNum = Null where site_uniquenum = " +
                     QString::number(FieldInt(DM->ThinTickets, "SOLDTOSITE_UNIQUENUM")));
    CommitRetain();
    BTOrigLSD->SetCaption(QString());
}

void TFOrderDesk::BtSoldToCustomerClick()
{
    if (!BeforePicker()) return;
    TQVN_Session& s = QVN_Login();
    TThinClientDataSet& t = DM->ThinTickets;
    // The sales type's shown text, such as "Customer" or "MudCo", serves as window title, tab
    // caption and column heading, so one picker fits both kinds of sale.
    const QString kind = DBComboSalesType->currentText();
    s.PickedCustomerName = BtSoldToCustomer->Caption();
    {
        TFCustomers picker(this);
        picker.setWindowTitle(kind);
        picker.TabPick->SetCaption(kind);
        picker.DBGrid->SetSelected({"MUD_NAME\t40\t" + kind});
        // Emptied right before Execute, because an empty name afterwards is how this method
        // recognises that nothing was picked.
        s.PickedCustomerName.clear();
        picker.Execute(this);
    }
    // Picking the customer already on the ticket counts as no change; otherwise the sites and
    // destination below would be reset for nothing.
    if (s.PickedCustomerName.isEmpty() || s.PickedCustomerUniqueNum == FieldInt(t, "CUST_UNIQUENUM")) return;
    ShowShipTo("Ship to Customer");
    BtSoldToCustomer->SetCaption(s.PickedCustomerName);
    t.Edit();
    SetField(t, "CUST_UNIQUENUM", s.PickedCustomerUniqueNum);
    SetField(t, "CUST_NAME", s.PickedCustomerName);
    SetField(t, "CUST_ADDRESS", s.PickedCustomerAddress);
    SetField(t, "CUST_CITY", s.PickedCustomerCityProvince);
    // Sites belong to the former customer, so both site keys and the original link are dropped
    // along with the captions that showed them.
    SetField(t, "SHIPTOSITE_UNIQUENUM", 0);
    SetField(t, "SOLDTOSITE_UNIQUENUM", 0);
    t.FieldByName("ORIGSITE_UNIQUENUM")->Clear();
    BtSoldToLsd->SetCaption("LSD #");
    BtShipToLsd->SetCaption("LSD #");
    BTOrigLSD->SetCaption(QString());
    const QString type = FieldText(t, "SALES_TYPE");
    // The destination follows the new customer: a customer sale ships to that customer with no
    // warehouse, while a mud company sale gets the current warehouse as its destination.
    if (type == "C") {
        BtShipToWarehouse->SetCaption(s.PickedCustomerName);
        SetField(t, "DEST_HOUSE_UNIQUENUM", 0);
        SetField(t, "DEST_MUD_UNIQUENUM", s.PickedCustomerUniqueNum);
        SetField(t, "DEST_HOUSE_NAME", s.PickedCustomerName);
        SetField(t, "DEST_HOUSE_ADDRESS", s.PickedCustomerAddress);
        SetField(t, "DEST_HOUSE_CITY", s.PickedCustomerCityProvince);
    } else if (type == "M") {
        BtShipToWarehouse->SetCaption(s.PickedCustomerName);
        SetField(t, "DEST_HOUSE_UNIQUENUM", s.CurrentHouseUniqueNum);
        SetField(t, "DEST_HOUSE_NAME", s.CurrentHouseName);
    }
    t.Post();
    AfterSiteChange();
}

void TFOrderDesk::BTAltCustomerClick()
{
    if (!BeforePicker()) return;
    TQVN_Session& s = QVN_Login();
    TThinClientDataSet& t = DM->ThinTickets;
    {
        TFCustomers picker(this);
        picker.setWindowTitle("Alternate Customer Address");
        s.PickedCustomerName.clear();
        picker.Execute(this);
    }
    if (s.PickedCustomerName.isEmpty() || s.PickedCustomerUniqueNum == FieldInt(t, "MUD_UNIQUENUM")) return;
    ShowShipTo("Ship to Alternate Cust Address");
    BtShipToWarehouse->SetCaption(s.PickedCustomerName);
    t.Edit();
    // The warehouse key has to be zero, since ShowShipToKind tests it first and would otherwise
    // show this ticket as "Ship to Warehouse" when it is next loaded. The DEST_HOUSE_ address
    // fields hold the address of whichever destination is in force, here the alternate customer's.
    SetField(t, "DEST_HOUSE_UNIQUENUM", 0);
    SetField(t, "DEST_MUD_UNIQUENUM", s.PickedCustomerUniqueNum);
    SetField(t, "DEST_HOUSE_ADDRESS", s.PickedCustomerAddress);
    SetField(t, "DEST_HOUSE_CITY", s.PickedCustomerCityProvince);
    t.Post();
    AfterSiteChange();
}

// Routes a ship-to click. Tag 0, the main button, repeats the kind of destination in the title:
// with "Ship to Customer" it opens the customer picker, with the alternate title the alternate
// picker, and otherwise the warehouse picker below. Tag 1 skips both tests and goes straight to
// the warehouses.
void TFOrderDesk::BtShipToWarehouseClick(int tag)
{
    const QString title = GCustShipTo->title();
    if (tag == 2 || (tag == 0 && title == "Ship to Customer")) {
        BtSoldToCustomerClick();
        return;
    }
    if (tag == 3 || (tag == 0 && title == "Ship to Alternate Cust Address")) {
        BTAltCustomerClick();
        return;
    }
    if (!BeforePicker()) return;
    TQVN_Session& s = QVN_Login();
    TThinClientDataSet& t = DM->ThinTickets;
    if (BtShipToWarehouse->Caption().isEmpty()) BtShipToWarehouse->SetCaption("Warehouse");
    s.ShipToMudFilter = "%";
    s.PickedHouseName = BtShipToWarehouse->Caption();
    // Zeroed so that a number left from an earlier pick is not mistaken for a new one; the test
    // below accepts only a positive number that differs from the ticket's present warehouse.
    s.PickedHouseUniqueNum = 0;
    if (!ShowNamedPicker(QStringLiteral("TFWarehouses")) || s.PickedHouseName.isEmpty() ||
        s.PickedHouseUniqueNum <= 0 || s.PickedHouseUniqueNum == FieldInt(t, "DEST_HOUSE_UNIQUENUM"))
        return;
    ShowShipTo("Ship to Warehouse");
    BtShipToWarehouse->SetCaption(s.PickedHouseName);
    t.Edit();
    SetField(t, "DEST_HOUSE_UNIQUENUM", s.PickedHouseUniqueNum);
    SetField(t, "DEST_HOUSE_NAME", s.PickedHouseName);
    SetField(t, "DEST_HOUSE_ADDRESS", s.PickedHouseAddress);
    SetField(t, "DEST_HOUSE_CITY", s.PickedHouseCity);
    // Warehouse and customer destinations exclude each other, so setting one key clears the other.
    SetField(t, "DEST_MUD_UNIQUENUM", 0);
    t.Post();
    AfterSiteChange();
}

// Returns the destination to the sold-to customer without a picker, copying key, name and address
// from the ticket's own CUST_ fields. It stops if the ticket has neither a warehouse nor a
// customer destination to replace. The title and three button changes add up to the same state as
// ShowShipTo("Ship to Customer").
void TFOrderDesk::BtBackCustomerClick()
{
    if (!BeforePicker()) return;
    TThinClientDataSet& t = DM->ThinTickets;
    if (FieldInt(t, "DEST_HOUSE_UNIQUENUM") <= 0 && FieldInt(t, "DEST_MUD_UNIQUENUM") <= 0) return;
    GCustShipTo->setTitle("Ship to Customer");
    BtBackToWarehouse->show();
    t.Edit();
    SetField(t, "DEST_HOUSE_UNIQUENUM", 0);
    SetField(t, "DEST_MUD_UNIQUENUM", FieldInt(t, "CUST_UNIQUENUM"));
    BtShipToWarehouse->SetCaption(FieldText(t, "CUST_NAME"));
    SetField(t, "DEST_HOUSE_ADDRESS", FieldText(t, "CUST_ADDRESS"));
    SetField(t, "DEST_HOUSE_CITY", FieldText(t, "CUST_CITY"));
    t.Post();
    BtBackCustomer->hide();
    BTAltCustomer->show();
    AfterSiteChange();
}

void TFOrderDesk::BtCarrierClick()
{
    if (BeforePicker()) PickTicketCarrier(this, BtCarrier);
}

void TFOrderDesk::GetVehicles()
{
    FillTrucks();
    DBLookupVan->clear();
    // The blank entry with key 0 stands for "no van". LoadTicket falls back to index 0, so this
    // entry must stay first. If the vans cannot be opened it is the only one, and LoadTicket then
    // hides the box.
    DBLookupVan->addItem(QString(), 0);
    if (ThinOpen(&DM->ThinVans, {QVN_Login().CurrentHouseUniqueNum}))
        for (DM->ThinVans.First(); !DM->ThinVans.Eof(); DM->ThinVans.Next())
            DBLookupVan->addItem(FieldText(DM->ThinVans, "VEH_ID"), FieldInt(DM->ThinVans, "VAN_UNIQUENUM"));
}

void TFOrderDesk::BTRentalsClick()
{
    if (!BeforePicker()) return;
    // Declared outside the dialog call so that a dialog held here lives until the method ends,
    // past exec() and the refresh.
    std::unique_ptr<TFRentals> own;
    TFRentals* dialog = LongLived(FRentals, own, this);
    // The units are opened before the window is shown, so a failed open ends in a message instead
    // of an empty dialog.
    if (!ThinOpen(&dialog->ThinRentals, {QVN_Login().CurrentHouseUniqueNum, "T", QString(), "%", "%"})) {
        ShowMessageBox(
            QStringLiteral("No Rental Units available\rEdit Rental Units via Administration -> Warehouse Maintenance"),
            mtInformation, mbOK);
        return;
    }
    dialog->RentalAction = QStringLiteral("D");
    dialog->exec();
    // Runs however the dialog was closed, so the grid is refreshed even when the user backs out.
    UpdateRentalGrid();
}

void TFOrderDesk::DBPickListClick()
{
    // Without a ticket row there is no PICKCOMMENT to edit, so a click in the empty memo does
    // nothing.
    if (!HasRow(&DM->ThinTickets)) return;
    DeskMemos::EditMemo(this, &DSThinTickets, QStringLiteral("PICKCOMMENT"), QStringLiteral("Pick List"));
}

