/*
 * Runs the desk for credits (returns) on top of the shared delivery desk frame: its lists, the
 * ticket editor and the tabs with the lines. LoadTicket fills the captions and labels from
 * DM->ThinTickets, opens the lines and moves to a tab that depends on the desk mode. In the editor
 * the sales type decides which party boxes show. The pickers hand their result back in the
 * session, and the click handlers copy it to the ticket. Bound edits follow the dataset by
 * themselves, while the buttons and labels hold plain text and must be set wherever the ticket
 * changes.
 */
#include "desks/delivery/CreditDesk.h"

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
#include "desks/common/DeskMemos.h"
#include "masterdata/Comments.h"
#include "masterdata/Counties.h"
#include "masterdata/Customers.h"
#include "masterdata/MudCompanies.h"
#include "masterdata/PickerBase.h"
#include "masterdata/Rentals.h"
#include "masterdata/TicketDialogs.h"
#include "platform/data/Field.h"
#include "platform/ui/CheckListBox.h"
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

// Each entry is the shown text, a tab and the stored letter. The order matters:
// DBComboSalesTypeCloseUp reads index 1 as C, index 2 as M and anything else as W, so a new or
// moved entry needs a change there too.
const QStringList SalesTypeItems{"Wellsite\tW", "Customer\tC", "Mud Company\tM"};

}  // namespace

TFBase* CreateCreditDesk(QWidget* owner) { return new TFCreditDesk(owner); }

TFCreditDesk::TFCreditDesk(QWidget* owner) : TDeliveryDeskFrame(DeskVariant("TFCreditDesk"), owner)
{
    // Without DM the two sources simply stay without a dataset, so the desk can still be
    // constructed.
    DSRxTicketItems.SetDataSet(DM ? &DM->ThinTicketItems : nullptr);
    DSThinInventory.SetDataSet(DM ? &DM->ThinInventory : nullptr);
    BuildLists();
    BuildReports();
    FormCreate();
}

void TFCreditDesk::BuildEditTabs()
{
    BuildEditor();
    BuildLines();
}

TFCreditDesk::~TFCreditDesk() = default;

void TFCreditDesk::BuildLists()
{
    // The credit list has no designed row limit.
    ThinOrders.RowsToReturn = -1;
    ThinTicketHints.SetSQLText(StatementText(QStringLiteral("Select_CT_TICKET_HINTS")));
    // An entry is the field name, the column width and the heading, split by tabs; the same form
    // serves the other column lists below.
    DBGridOrders->SetSelected({"TICKET_ID\t20\tReturn~Identification", "ISSUEDATE\t12\tReturn~Date"});
    DBGridOrdersRO->SetSelected({"MUD_NAME\t25\tCredit Customer", "PURCHASEORDER\t14\tPO:", "TDATE\t10\tDate",
                                 "TTIME\t8\tTime", "USER_NAME\t12\tPrepared~By", "LOCK_USER_NAME\t12\tIn Use~by"});
    ListedGridName = QStringLiteral("DBGridRets");
    ListedColumns = {"TICKET_ID\t12\tRet", "REF_TICKET_ID\t12\tReference~Ticket", "MUD_NAME\t25\tCredit~Customer",
                     "ISSUEDATE\t10\tReturn~Date", "PURCHASEORDER\t14\tPO:", "TDATE\t10\tDate", "TTIME\t8\tTime",
                     "USER_NAME\t12\tPrepared~By", "LOCK_USER_NAME\t12\tIn Use~by"};
    ReprintColumns = {"TICKET_ID\t12\tC/T Tickets", "PRINTED\t2\tP", "REF_TICKET_ID\t12\tReference~Ticket",
                      "MUD_NAME\t25\tCredit~Customer", "ISSUEDATE\t10\tDelivery~Date",
                      "SHIPFROMLSD\t16\tShipped~from LSD", "RIG\t14\tRIG", "PURCHASEORDER\t14\tPO:",
                      "DATETIMECOMPLETED\t10\tDate~Posted", "USER_NAME\t12\tCreated~by"};
    // No second button is made: this is the frame's own refresh button under the credit desk's
    // name. The new object name replaces the old one, so a search by the old name no longer finds
    // it.
    BtRefreshCreditPrep = BtRefreshDeliveryPrep;
    BtRefreshCreditPrep->setObjectName("BtRefreshCreditPrep");
    // The reprint tab offers the LSD window for a credit that came from a site.
    auto frameChange = DSThinOrders.OnDataChange;
    // The handler the source already had is copied first and called from the new one, because
    // assigning OnDataChange replaces it and the frame would otherwise stop reacting to row
    // changes.
    DSThinOrders.OnDataChange = [this, frameChange](TDataSource* source, TField* field) {
        if (frameChange) frameChange(source, field);
        if (PageControl->ActivePage() == Tab_Reprint)
            BtShowLSDInfo()->setVisible(HasRow(&ThinOrders) && !FieldText(ThinOrders, "SHIPFROMLSD").trimmed().isEmpty());
    };
}

// Takes over the list tab's widgets for this desk: the grid and the refresh button get their
// credit pointers, and the revert button is connected here rather than in BuildEditor.
void TFCreditDesk::ListedTabMade()
{
    DBGridRets = ListedGridIfBuilt();
    BtRefreshCreditList = BtRefreshDeliveryList();
    BtRefreshCreditList->setObjectName("BtRefreshCreditList");
    connect(BtRevert(), &TColorSpeedButton::clicked, this, [this] { BtRevertClick(); });
}

void TFCreditDesk::BuildEditor()
{
    auto* host = Tab_Ticket;
    auto* grid = new QGridLayout(host);
    auto button = [](QWidget* parent, const char* name, const QString& caption) {
        return MakeDeskButton(parent, name, caption, 110);
    };
    // Makes an edit bound to a field of the ticket. With readOnly the field is only shown, so its
    // value has to come from code such as the pickers and not from typing.
    auto edit = [this, host](const char* name, const char* field, bool readOnly = false) {
        auto* e = new TDBEdit(host);
        e->setObjectName(QLatin1String(name));
        e->SetDataSource(&DSThinTickets);
        e->SetDataField(QLatin1String(field));
        if (readOnly) e->SetReadOnlyData(true);
        return e;
    };
    auto label = [](QWidget* parent, const char* name = nullptr, const QString& text = QString()) {
        auto* l = new QLabel(text, parent);
        if (name) l->setObjectName(QLatin1String(name));
        return l;
    };

    DBComboSalesType = new TwwDBComboBox(host);
    DBComboSalesType->setObjectName("DBComboSalesType");
    DBComboSalesType->SetItems(SalesTypeItems);
    DBComboSalesType->SetDataSource(&DSThinTickets);
    DBComboSalesType->SetDataField("SALES_TYPE");
    // Closing the list runs the same method that EditTabShown calls, so a choice by hand and a
    // ticket just shown arrange the boxes in one place.
    DBComboSalesType->OnCloseUp = [this](TwwDBComboBox*) { DBComboSalesTypeCloseUp(); };
    DBIssueDate = new TwwDBDateTimePicker(host);
    DBIssueDate->setObjectName("DBIssueDate");
    DBIssueDate->SetDataSource(&DSThinTickets);
    DBIssueDate->SetDataField("ISSUEDATE");
    LReturn = label(host, "LReturn");
    DBPurchaseOrder = edit("DBPurchaseOrder", "PURCHASEORDER");
    DBWorkOrder = edit("DBWorkOrder", "WORKORDERNUMBER", true);
    DBOrderBy = edit("DBOrderBy", "ORDERBY");
    DBWellNo = edit("DBWellNo", "WELLNO", true);
    DBAfeNumber = edit("DBAfeNumber", "AFENUMBER", true);
    DBBol = edit("DBBol", "BOL");
    DBCAdjustment = new TwwCheckBox(host);
    DBCAdjustment->setObjectName("DBCAdjustment");
    DBCAdjustment->setText("Adjustment");
    DBCAdjustment->SetDataSource(&DSThinTickets);
    DBCAdjustment->SetDataField("ADJUSTMENT");
    // r counts the rows of the left side. Ten entries take rows 0 to 9, so the Comments label
    // lands on row 10 and the memo on row 11. The right side uses fixed row numbers, so an entry
    // added on the left pushes down what follows it there but leaves the right side where it is.
    int r = 0;
    auto row = [&](const QString& caption, QWidget* w) {
        grid->addWidget(label(host, nullptr, caption), r, 0);
        grid->addWidget(w, r++, 1);
    };
    row("Sales Type", DBComboSalesType);
    row("Date", DBIssueDate);
    row("Return", LReturn);
    row("Purchase Order No", DBPurchaseOrder);
    row("Work Order No", DBWorkOrder);
    row("Ordered By", DBOrderBy);
    row("Well No:", DBWellNo);
    row("AFE #", DBAfeNumber);
    grid->addWidget(DBCAdjustment, r++, 1);
    row("BOL", DBBol);

    // "Credit To": a well site's LSD box or a customer box, laid over each other; beside it
    // the warehouse the product comes back to, or the well site a mud company's product
    // comes from.
    GLSDSoldTo = new QGroupBox("Credit To", host);
    GLSDSoldTo->setObjectName("GLSDSoldTo");
    GCUSTSoldTo = new QGroupBox("Credit To", host);
    GCUSTSoldTo->setObjectName("GCUSTSoldTo");
    GLSDShipTo = new QGroupBox("Ship To", host);
    GLSDShipTo->setObjectName("GLSDShipTo");
    GCustShipTo = new QGroupBox("Ship From", host);
    GCustShipTo->setObjectName("GCustShipTo");

    BtSoldToLsd = button(GLSDSoldTo, "BtSoldToLsd", "LSD #");
    LSoldToCustName = label(GLSDSoldTo, "LSoldToCustName");
    LSoldToRig = label(GLSDSoldTo, "LSoldToRig");
    LSoldToWellName = label(GLSDSoldTo, "LSoldToWellName");
    LSoldToWellCompleted = label(GLSDSoldTo, "LSoldToWellCompleted");
    // The caption, the original LSD and the clear button sit in a widget of their own, so that the
    // vertical layout of the box takes them as one line.
    auto* origRow = new QWidget(GLSDSoldTo);
    BTOrigLSD = button(origRow, "BTOrigLSD", QString());
    BTClearLSDLink = button(origRow, "BTClearLSDLink", "X");
    BTClearLSDLink->setMinimumWidth(20);
    auto* ol = new QHBoxLayout(origRow);
    ol->setContentsMargins(0, 0, 0, 0);
    ol->addWidget(label(origRow, nullptr, "Linked to Original LSD #"));
    ol->addWidget(BTOrigLSD, 1);
    ol->addWidget(BTClearLSDLink);
    auto* sl = new QVBoxLayout(GLSDSoldTo);
    // The casts are needed because the braces hold pointers to different classes, and the loop can
    // only deduce its list from one common type.
    for (QWidget* w : {static_cast<QWidget*>(BtSoldToLsd), static_cast<QWidget*>(LSoldToCustName),
                       static_cast<QWidget*>(LSoldToRig), static_cast<QWidget*>(LSoldToWellName),
                       static_cast<QWidget*>(LSoldToWellCompleted), origRow})
        sl->addWidget(w);

    BtSoldToCustomer = button(GCUSTSoldTo, "BtSoldToCustomer", "Customer");
    LCustAddress = label(GCUSTSoldTo, "LCustAddress");
    LCustCity = label(GCUSTSoldTo, "LCustCity");
    auto* cl = new QVBoxLayout(GCUSTSoldTo);
    cl->addWidget(BtSoldToCustomer);
    cl->addWidget(LCustAddress);
    cl->addWidget(LCustCity);
    cl->addStretch(1);

    LShipToMudName = label(GLSDShipTo, "LShipToMudName");
    LShipToHouseName = label(GLSDShipTo, "LShipToHouseName");
    LShipToAddress = label(GLSDShipTo, "LShipToAddress");
    LShipToCity = label(GLSDShipTo, "LShipToCity");
    auto* tl = new QVBoxLayout(GLSDShipTo);
    tl->addWidget(LShipToMudName);
    auto* co = new QHBoxLayout;
    co->addWidget(label(GLSDShipTo, nullptr, "C/O"));
    co->addWidget(LShipToHouseName, 1);
    tl->addLayout(co);
    tl->addWidget(LShipToAddress);
    tl->addWidget(LShipToCity);
    tl->addStretch(1);

    BtShipToLsd = button(GCustShipTo, "BtShipToLsd", "LSD #");
    LShipFromOilName = label(GCustShipTo, "LShipFromOilName");
    LShipFromRig = label(GCustShipTo, "LShipFromRig");
    LShipFromWellName = label(GCustShipTo, "LShipFromWellName");
    auto* fl = new QVBoxLayout(GCustShipTo);
    for (QWidget* w : {static_cast<QWidget*>(BtShipToLsd), static_cast<QWidget*>(LShipFromOilName),
                       static_cast<QWidget*>(LShipFromRig), static_cast<QWidget*>(LShipFromWellName)})
        fl->addWidget(w);
    fl->addStretch(1);

    // The four boxes take rows 0 to 4 of columns 2 and 3; the carrier and county therefore start
    // on row 5, followed by the truck, the buttons and the rentals grid.
    grid->addLayout(LayParties(GLSDSoldTo, GCUSTSoldTo, GLSDShipTo, GCustShipTo), 0, 2, 5, 2);

    BtCarrier = button(host, "BtCarrier", "Carrier");
    HoldNameOnTwoLines(BtCarrier, CarrierNameWidth);
    MakeCountyPanel(host);
    grid->addWidget(BtCarrier, 5, 2);
    grid->addWidget(PCounty, 5, 3);

    PTruck = new QWidget(host);
    PTruck->setObjectName("PTruck");
    // Truck and driver are plain combo boxes without a data source, so the ticket's truck must be
    // put in by code when a ticket loads and picked up again by DBLookupTruckCloseUp.
    DBLookupTruck = new QComboBox(PTruck);
    DBLookupTruck->setObjectName("DBLookupTruck");
    DBLookupDriver = new QComboBox(PTruck);
    DBLookupDriver->setObjectName("DBLookupDriver");
    LDriver = label(PTruck, "LDriver", "Driver");
    auto* pt = new QHBoxLayout(PTruck);
    pt->setContentsMargins(0, 0, 0, 0);
    pt->addWidget(label(PTruck, nullptr, "Truck"));
    pt->addWidget(DBLookupTruck, 1);
    pt->addWidget(LDriver);
    pt->addWidget(DBLookupDriver, 1);
    grid->addWidget(PTruck, 6, 2, 1, 2);
    BtTTYes = button(host, "BtTTYes", "TT OK");
    BtRentals = button(host, "BtRentals", "Rentals");
    BtComments = button(host, "BtComments", "Comments");
    grid->addWidget(BtTTYes, 7, 2);
    grid->addWidget(BtRentals, 7, 3);
    grid->addWidget(BtComments, 8, 2);
    MakeRentalsGrid(host, {"UNIT_NAME\t15\tUnit", "SERIAL_NO\t10\tSerial", "DESCRIPTION\t25\tDescription",
                           "DEL_ISSUEDATE\t10\tRental Date", "NO_DAYS\t6\tNo Days", "DEL_TICKET_ID\t12\tRental Ticket"});
    grid->addWidget(DBGridRentals, 9, 2, 1, 2);
    DBComments = MakeCommentsMemo(host);
    DBComments->SetMaxLength(4000);
    grid->addWidget(label(host, nullptr, "Comments"), r++, 0);
    grid->addWidget(DBComments, r++, 0, 1, 2);

    connect(BtSoldToLsd, &TColorSpeedButton::clicked, this, [this] { BtSoldToLsdClick(); });
    connect(BtShipToLsd, &TColorSpeedButton::clicked, this, [this] { BtShipToLsdClick(); });
    connect(BTOrigLSD, &TColorSpeedButton::clicked, this, [this] { BTOrigLSDClick(); });
    connect(BTClearLSDLink, &TColorSpeedButton::clicked, this, [this] { BTClearLSDLinkClick(); });
    connect(BtSoldToCustomer, &TColorSpeedButton::clicked, this, [this] { BtSoldToCustomerClick(); });
    connect(BtCarrier, &TColorSpeedButton::clicked, this, [this] { BtCarrierClick(); });
    connect(BTCounty, &TColorSpeedButton::clicked, this, [this] { BTCountyClick(); });
    connect(BtCountyClear, &TColorSpeedButton::clicked, this, [this] { BtCountyClearClick(); });
    connect(BtTTYes, &TColorSpeedButton::clicked, this, [this] { BtTTYesClick(); });
    connect(BtRentals, &TColorSpeedButton::clicked, this, [this] { BTRentalsClick(); });
    connect(BtComments, &TColorSpeedButton::clicked, this, [this] { BtCommentsClick(); });
    DBComments->OnClick = [this](TDBMemo*) { DBCommentsClick(); };
    // activated comes only from a choice by the user. Filling the list or preselecting the
    // ticket's truck from code therefore does not run DBLookupTruckCloseUp.
    connect(DBLookupTruck, QOverload<int>::of(&QComboBox::activated), this, [this](int) { DBLookupTruckCloseUp(); });
}

// ---------------------------------------------------------------------------------------
// Tabs

void TFCreditDesk::PageControlChange()
{
    // The frame's own handling runs first, and the reprint caption is then set over whatever it
    // left on the print button.
    TDeskFrame::PageControlChange();
    if (PageControl->ActivePage() == Tab_Reprint) {
        BtPrint->SetCaption(QStringLiteral("Re-Print C/T"));
        // Repeats the test made in the data change handler, because moving to this tab need not
        // change the row and that handler might not run.
        BtShowLSDInfo()->setVisible(HasRow(&ThinOrders) && !FieldText(ThinOrders, "SHIPFROMLSD").trimmed().isEmpty());
    }
}

void TFCreditDesk::BtRefreshCreditPrepClick() { BtRefreshDeliveryPrepClick(); }
void TFCreditDesk::BtRefreshCreditListClick() { BtRefreshDeliveryListClick(); }

// Prepares an editing tab each time it comes up: toolbar, neighbouring tabs, captions and totals
// are all set again from the session and the datasets, so nothing depends on which tab was open
// before.
void TFCreditDesk::EditTabShown(TTabSheet* tab)
{
    TQVN_Session& s = QVN_Login();
    const bool listMode = s.DeskModeCode == FVariant.List;
    if (tab == Tab_Ticket) {
        SetToolbar(true, true, false, true, true);
        // In list mode the check tab takes the place of the product tab, so only one of the two is
        // offered beside the ticket.
        ShowOnlyTabs({Tab_Ticket, listMode ? Tab_DTCheck : Tab_Products});
        BtTTYes->setVisible(s.DeskModeCode == FVariant.Prepared && s.WarehouseOptionFlags.TtRequired);
        if (BtTTYes->isVisible())
            BtTTYes->SetCaption(FieldText(DM->ThinTickets, "TT") == QLatin1String("T") ? "TT Yes" : "TT No");
        PCounty->setVisible(s.UseUSACounties);
        BtRentals->setVisible(s.WarehouseOptionFlags.Rentals);
        // The number comes from the listed order while that list has a row, and otherwise from the
        // open ticket itself.
        LReturn->setText(HasRow(&ThinOrders) ? FieldText(ThinOrders, "TICKET_ID") : FieldText(DM->ThinTickets, "TICKET_ID"));
        LShipToMudName->setText(FieldText(DM->ThinMudCompanies, "MUD_NAME"));
        // The session's house name is put in first as a fallback; when the warehouse row can be
        // found, its own name, address and city follow.
        LShipToHouseName->setText(s.CurrentHouseName);
        if (DM->ThinWarehouses.Active() && DM->ThinWarehouses.Locate("HOUSE_UNIQUENUM", s.CurrentHouseUniqueNum, {})) {
            LShipToHouseName->setText(FieldText(DM->ThinWarehouses, "HOUSE_NAME"));
            LShipToAddress->setText(FieldText(DM->ThinWarehouses, "ADDRESS"));
            LShipToCity->setText(FieldText(DM->ThinWarehouses, "CITY"));
        }
        // Called without a user's choice, to show the party boxes that match the type the combo
        // box holds for this ticket.
        DBComboSalesTypeCloseUp();
        GetTotalWeight();
        PopUpOthersFill();
        UpdateRentalGrid();
    } else if (tab == Tab_Products || tab == Tab_DTCheck) {
        const bool products = tab == Tab_Products;
        SetToolbar(!products, true, products, true, true);
        ShowOnlyTabs(products ? std::vector<TTabSheet*>{Tab_Ticket, Tab_Products, Tab_MudProducts}
                              : std::vector<TTabSheet*>{Tab_Ticket, Tab_DTCheck, Tab_MudProducts});
        auto* lay = qobject_cast<QVBoxLayout*>(tab->layout());
        // The product tabs share one lookup panel, which moves to whichever of them is shown and
        // goes in at the top of its layout. Qt hides a widget when it gets a new parent, so show()
        // is needed after the move.
        if (lay && PLookUp->parentWidget() != tab) {
            PLookUp->setParent(tab);
            lay->insertWidget(0, PLookUp);
            PLookUp->show();
        }
        BTImportSiteProds->hide();
        UpdateSessionVars();
        // The owner is set afresh on each showing, so one chosen earlier does not carry over: the
        // home buy/sell owner on the product tab, the current mud company on the check tab.
        OwnerText = products ? QString::number(s.MudBuySellUniqueNum) : QString::number(s.CurrentMudUniqueNum);
        // Only an empty box gets the star; a text left from an earlier search stays.
        if (ELookUpInventory->text().isEmpty()) ELookUpInventory->SetLookupText(QStringLiteral("*"));
        if (!products && DM->ThinTicketItems.Active()) DM->ThinTicketItems.First();
        GetTotalWeight();
        if (!products) PopUpOthersFill();
        SafeSetFocus(ELookUpInventory);
    }
}

// What is deleted depends on the tab. On the ticket tab it is the selected rental return, asked
// about first because the statement is committed at once. On the product and check tabs it is the
// current line, deleted from the dataset without a question here. With no row to delete, nothing
// happens.
void TFCreditDesk::EditTabDelete(TTabSheet* tab)
{
    if (tab == Tab_Ticket && DM && HasRow(&DM->ThinRentalUnits)) {
        if (ShowMessageBox("Delete Rental Return " + FieldText(DM->ThinRentalUnits, "UNIT_NAME") + "\r" + " Serial " +
                               FieldText(DM->ThinRentalUnits, "SERIAL_NO") + " ?",
                           mtConfirmation, mbYes | mbNo) == mrYes)
            ExecSQLAndCommit(StatementText(QStringLiteral("Update_RENTALUNITS"), QStringLiteral("UNIT_UNIQUENUM"),
                                           {{QStringLiteral("UNIT_UNIQUENUM"), FieldInt(DM->ThinRentalUnits, "UNIT_UNIQUENUM")}}));
        // The grid is filled again after either answer, and the return keeps the ticket tab away
        // from the line deletion below.
        UpdateRentalGrid();
        return;
    }
    if ((tab == Tab_Products || tab == Tab_DTCheck) && DM && HasRow(&DM->ThinTicketItems)) {
        // The total weight and the import button depend on the lines, so both are brought up to
        // date after the deletion.
        DM->ThinTicketItems.Delete();
        GetTotalWeight();
        ShowImportButton();
    }
}

// ---------------------------------------------------------------------------------------
// Opening a credit

void TFCreditDesk::DBGridOrdersDblClick()
{
    // The callback puts the unbound button captions back to their placeholders, so that the sites
    // and customer of a credit opened earlier do not stay on the new one. The placeholders also
    // carry meaning: BTOrigLSDClick takes "LSD #" to mean that no site is chosen.
    OpenOrderFromList(SalesTypeItems, false, [this] {
        BtSoldToLsd->SetCaption("LSD #");
        BtShipToLsd->SetCaption("LSD #");
        BTOrigLSD->SetCaption(QString());
        BtSoldToCustomer->SetCaption("Customer");
        PCounty->setVisible(QVN_Login().UseUSACounties);
    });
}

// Shows the held ticket in the editor. Captions go back to their placeholders before the ticket's
// values are put in, the lines are opened after the header, and the change of tab comes last,
// because EditTabShown reads the datasets opened here. Returns false, with nothing shown, when the
// ticket cannot be opened.
bool TFCreditDesk::LoadTicket()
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
    SalesTypeLetter = FieldText(t, "SALES_TYPE");
    ShowTicketTruck(t);
    if (FieldInt(t, "CUST_UNIQUENUM") > 0) BtSoldToCustomer->SetCaption(FieldText(t, "CUST_NAME"));
    BtSoldToLsd->SetCaption("LSD #");
    BtShipToLsd->SetCaption("LSD #");
    BTOrigLSD->SetCaption(QString());
    // The credit-to site fills both LSD buttons first, and the ship-to site then replaces the
    // second. With credit-to site A and no ship-to site both read A; with ship-to site B they read
    // A and B.
    if (FieldInt(t, "SOLDTOSITE_UNIQUENUM") > 0) {
        BtSoldToLsd->SetCaption(FieldText(t, "SOLDTOLSD"));
        BtShipToLsd->SetCaption(FieldText(t, "SOLDTOLSD"));
        const QString orig = FieldText(t, "ORIGLSD");
        // The original LSD shows only when it differs from the credit-to LSD. A site that is its
        // own original leaves the caption empty, which BTClearLSDLinkClick takes as no link to
        // clear.
        BTOrigLSD->SetCaption(orig != FieldText(t, "SOLDTOLSD") ? orig : QString());
    }
    if (FieldInt(t, "SHIPTOSITE_UNIQUENUM") > 0) BtShipToLsd->SetCaption(FieldText(t, "SHIPTOLSD"));
    LSoldToCustName->setText(FieldText(t, "CUST_NAME"));
    LSoldToRig->setText(FieldText(t, "RIG"));
    LSoldToWellName->setText(FieldText(t, "WELLNAME"));
    LSoldToWellCompleted->setText(FieldText(t, "WELLCOMPLETED") == "T" ? "Well Completed" : QString());
    LCustAddress->setText(FieldText(t, "CUST_ADDRESS"));
    LCustCity->setText(FieldText(t, "CUST_CITY"));
    // Rig and well name go to this box as well as to the credit-to box above. The sales type shows
    // only one of the two, and filling both means a change of type finds its labels ready.
    LShipFromOilName->setText(FieldText(t, "OIL_NAME"));
    LShipFromRig->setText(FieldText(t, "RIG"));
    LShipFromWellName->setText(FieldText(t, "WELLNAME"));
    BtCarrier->SetCaption(FieldText(t, "CARRIER_NAME").trimmed().isEmpty() ? QStringLiteral("Carrier")
                                                                          : FieldText(t, "CARRIER_NAME"));
    BTCounty->SetCaption(FieldText(t, "COUNTY_NAME").trimmed().isEmpty() ? QStringLiteral("County")
                                                                        : FieldText(t, "COUNTY_NAME"));
    // This desk's lines always come in their designed order.
    {
        TThinClientDataSet& items = DM->ThinTicketItems;
        // The order has to be set before the open, since that is when the lines are fetched for
        // the ticket.
        items.SetOrderBy(QStringLiteral("DANGEROUSGOODS DESC,PROD_NAME,PROD_CODE,UNITWEIGHT"));
        ThinOpen(&items, {s.CurrentTicketUniqueNum});
    }
    // Puts the cursor on a line whose DEBITQUANTITY is 0, if there is one.
    if (PageControl->ActivePage() == Tab_DT && DM->ThinTicketItems.Active())
        DM->ThinTicketItems.Locate(QStringLiteral("DEBITQUANTITY"), 0, {});
    wait.End();
    // A prepared credit opens on its header to be completed; in other modes the lines come up for
    // checking.
    GoToTab(s.DeskModeCode == FVariant.Prepared ? Tab_Ticket : Tab_DTCheck);
    return true;
}

// ---------------------------------------------------------------------------------------
// Header pickers

void TFCreditDesk::DBComboSalesTypeCloseUp()
{
    if (!DM || !HasRow(&DM->ThinTickets)) return;
    TThinClientDataSet& t = DM->ThinTickets;
    // Works from the combo box's index, so no selection (-1) counts as W. W shows the LSD box with
    // the warehouse box, C the customer box with the warehouse box, and M the customer box with
    // the well site the product comes from.
    const int index = DBComboSalesType->currentIndex();
    const QString letter = index == 1 ? "C" : index == 2 ? "M" : "W";
    GLSDSoldTo->setVisible(letter == "W");
    GLSDShipTo->setVisible(letter != "M");
    GCUSTSoldTo->setVisible(letter != "W");
    GCustShipTo->setVisible(letter == "M");
    // Only the placeholder follows the type. Once the ticket has a customer, the button keeps that
    // name.
    if (letter == "C" && FieldInt(t, "CUST_UNIQUENUM") == 0) BtSoldToCustomer->SetCaption("Customer");
    if (letter == "M" && FieldInt(t, "CUST_UNIQUENUM") == 0) BtSoldToCustomer->SetCaption("Mud Company");
    SalesTypeLetter = letter;
    // The letter goes on together with a callback that takes the site captions and the county off
    // the screen, as those were picked for the former type.
    StoreChangedSalesType(letter, [this] {
        BtSoldToLsd->SetCaption("LSD #");
        BtShipToLsd->SetCaption("LSD #");
        BTOrigLSD->SetCaption(QString());
        BtCountyClearClick();
    });
}

void TFCreditDesk::BtSoldToLsdClick()
{
    if (!BeforePicker()) return;
    TQVN_Session& s = QVN_Login();
    s.PickedCustUniqueNum = 0;  // "%": every customer's sites
    // The session carries values both ways: the LSD goes in as the starting text and comes back as
    // the pick. The site key is cleared beforehand so that a key above 0 afterwards can only come
    // from this pick, and the test below leaves the ticket untouched without one.
    s.SiteLookupLSD = BtSoldToLsd->Caption();
    s.PickedSiteUniqueNum = 0;
    if (!ShowNamedPicker(QStringLiteral("TFSites")) || s.SiteLookupLSD.isEmpty() || s.PickedSiteUniqueNum <= 0) return;
    TThinClientDataSet& t = DM->ThinTickets;
    t.Edit();
    // The credited customer is the site's customer (its oil company).
    SetField(t, "CUST_UNIQUENUM", s.PickedCustUniqueNum);
    SetField(t, "CUST_NAME", s.PickedCustName);
    PutPickedSite(t, true, false);
    t.Post();
    BtSoldToLsd->SetCaption(s.SiteLookupLSD);
    // The site goes on both LSD buttons, as LoadTicket does for a ticket that has only a credit-to
    // site.
    BtShipToLsd->SetCaption(s.SiteLookupLSD);
    // A site that is its own original has no link to show, so the caption stays empty.
    BTOrigLSD->SetCaption(s.PickedOrigSiteUniqueNum == s.PickedSiteUniqueNum ? QString() : s.PickedOrigLSD);
    LSoldToCustName->setText(s.PickedCustName);
    LSoldToRig->setText(s.PickedRig);
    LSoldToWellName->setText(s.PickedWellName);
    LSoldToWellCompleted->setText(s.PickedWellCompleted == "T" ? "Well Completed" : QString());
    ApplySessionCounty(&t);
}

void TFCreditDesk::BtShipToLsdClick()
{
    if (!BeforePicker()) return;
    TQVN_Session& s = QVN_Login();
    TThinClientDataSet& t = DM->ThinTickets;
    s.PickedCustUniqueNum = 0;
    s.SiteLookupLSD = BtShipToLsd->Caption();
    // Here the picker starts from the ticket's present site, so a key above 0 does not yet prove a
    // new pick; the former key is kept for the comparison after it.
    s.PickedSiteUniqueNum = FieldInt(t, "SHIPTOSITE_UNIQUENUM");
    const int before = s.PickedSiteUniqueNum;
    // A cancelled pick writes nothing; a pick writes only what the site picker gives.  The
    // credited mud company is the credit's own and is never taken from an earlier pick.
    if (!ShowNamedPicker(QStringLiteral("TFSites")) || s.SiteLookupLSD.isEmpty() || s.PickedSiteUniqueNum <= 0) return;
    // Picking the same site again writes nothing, unless its LSD text now differs from the
    // ticket's. With site 12 before and after and the same LSD the method ends here; with site 12
    // and a changed LSD the ticket is written again.
    if (s.PickedSiteUniqueNum == before && s.SiteLookupLSD == FieldText(t, "SHIPTOLSD") && before > 0) return;
    t.Edit();
    // The site's customer goes to the OIL fields here, whereas BtSoldToLsdClick puts it in the
    // CUST fields, because there the site's customer is the one credited.
    SetField(t, "OIL_UNIQUENUM", s.PickedCustUniqueNum);
    SetField(t, "OIL_NAME", s.PickedCustName);
    PutPickedSite(t, false, true);
    t.Post();
    BtSoldToLsd->SetCaption(s.SiteLookupLSD);
    BtShipToLsd->SetCaption(s.SiteLookupLSD);
    LShipFromOilName->setText(s.PickedCustName);
    LShipFromRig->setText(s.PickedRig);
    LShipFromWellName->setText(s.PickedWellName);
    ApplySessionCounty(&t);
}

void TFCreditDesk::BtSoldToCustomerClick()
{
    if (!BeforePicker()) return;
    TQVN_Session& s = QVN_Login();
    TThinClientDataSet& t = DM->ThinTickets;
    // Takes the text before the tab, so "Mud Company\tM" gives "Mud Company" as the title, tab
    // caption and column heading of the picker. An index outside the list gives an empty text.
    const QString kind = SalesTypeItems.value(DBComboSalesType->currentIndex()).section(u'\t', 0, 0);
    s.PickedCustomerName = BtSoldToCustomer->Caption();
    {
        TFCustomers picker(this);
        picker.setWindowTitle(kind);
        picker.TabPick->SetCaption(kind);
        picker.DBGrid->SetSelected({"MUD_NAME\t40\t" + kind});
        // Emptied right before the dialog runs, so a name found afterwards is one chosen in it;
        // still empty means a cancelled pick, and the ticket stays as it was.
        s.PickedCustomerName.clear();
        picker.Execute(this);
    }
    if (s.PickedCustomerName.isEmpty()) return;
    BtSoldToCustomer->SetCaption(s.PickedCustomerName);
    t.Edit();
    SetField(t, "CUST_UNIQUENUM", s.PickedCustomerUniqueNum);
    SetField(t, "CUST_NAME", s.PickedCustomerName);
    SetField(t, "CUST_ADDRESS", s.PickedCustomerAddress);
    SetField(t, "CUST_CITY", s.PickedCustomerCityProvince.trimmed());
    t.Post();
    LCustAddress->setText(s.PickedCustomerAddress);
    LCustCity->setText(s.PickedCustomerCityProvince.trimmed());
    ApplySessionCounty(&t);
}

void TFCreditDesk::BTOrigLSDClick()
{
    // Only a chosen site is stored and written: without a credit-to site the picker does
    // not open, and a cancelled pick keeps the link the site has.
    if (BtSoldToLsd->Caption() == "LSD #") return;
    TQVN_Session& s = QVN_Login();
    TThinClientDataSet& t = DM->ThinTickets;
    const QString previous = BTOrigLSD->Caption();
    const int picked = StorePickedOriginalSite(previous);
    if (!picked) return;
    // Choosing the credit-to site itself as its original blanks the caption, in line with what
    // LoadTicket shows for such a site.
    BTOrigLSD->SetCaption(s.SiteLookupLSD == BtSoldToLsd->Caption() ? QString() : s.SiteLookupLSD);
    // The link is stored on the site and not on the ticket, so other credits to the same site
    // share it. It is committed at once and does not wait for the ticket to be saved.
    ExecSQLAndCommit("update sites set OrigSite_UniqueNum = " + QString::number(picked) + " where site_uniquenum = " +
                     QString::number(FieldInt(t, "SOLDTOSITE_UNIQUENUM")));
    // The caption was changed before the statement ran, so a failed update has to put the former
    // one back.
    if (SQLErrorRaised) BTOrigLSD->SetCaption(previous);
}

// Removes the link from the credit-to site's own record. The question comes first because the
// change takes effect at once and reaches beyond this ticket; with no link shown or no ticket
// open, nothing is asked.
void TFCreditDesk::BTClearLSDLinkClick()
{
    if (BTOrigLSD->Caption().isEmpty() || !HasRow(&DM->ThinTickets)) return;
    if (ShowMessageBox("Clear Link to " + BTOrigLSD->Caption() + " ?", mtConfirmation, mbYes | mbNo) != mrYes) return;
    ExecSQLAndCommit("update sites set OrigSite_UniqueNum = Null where site_uniquenum = " +
                     QString::number(FieldInt(DM->ThinTickets, "SOLDTOSITE_UNIQUENUM")));
    CommitRetain();
    BTOrigLSD->SetCaption(QString());
}

void TFCreditDesk::BtCarrierClick()
{
    if (BeforePicker()) PickTicketCarrier(this, BtCarrier);
}

void TFCreditDesk::GetVehicles()
{
    FillTrucks();
    // A list with a single entry offers no choice, so the whole panel is hidden, and the driver
    // goes with the truck.
    PTruck->setVisible(DBLookupTruck->count() > 1);
}

void TFCreditDesk::BTRentalsClick()
{
    if (!BeforePicker()) return;
    // Declared outside the call so that a dialog handed to it lives until the handler returns,
    // past exec() and the refresh of the grid.
    std::unique_ptr<TFRentals> own;
    TFRentals* dialog = LongLived(FRentals, own, this);
    // Units out on a posted delivery to the credited customer.
    if (!ThinOpen(&dialog->ThinRentals, {QVN_Login().CurrentHouseUniqueNum, "%", "D",
                                         QString::number(FieldInt(DM->ThinTickets, "CUST_UNIQUENUM")), "T"})) {
        ShowMessageBox(QStringLiteral("At this moment, no Rental Returns available\r\rTo Edit Rental Units\rgo to "
                                      "Administration -> Warehouse Maintenance"),
                       mtInformation, mbOK);
        return;
    }
    // Set before exec(), so that the dialog already knows its action when it opens.
    dialog->RentalAction = QStringLiteral("R");
    dialog->exec();
    // Runs however the dialog was closed, so the ticket's rentals grid shows whatever was changed
    // in it.
    UpdateRentalGrid();
}

