// The truck desk: its tabs, the two lists and their lookups, the stand-alone ticket,
// deleting and closing, opening a ticket into memory and its reference.

#include "desks/delivery/TruckTicket.h"
#include "desks/common/ReentryGuard.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormRegistry.h"
#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/SideWindows.h"
#include "app/TicketTools.h"
#include "app/Utils.h"
#include "desks/delivery/OrderDeskShared.h"
#include "masterdata/ShowDeleted.h"
#include "masterdata/TicketDialogs.h"
#include "platform/data/DataError.h"
#include "platform/data/Field.h"
#include "platform/ui/CheckListBox.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/PopupMenu.h"
#include "statements/StatementRegistry.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <exception>

using namespace OrderDeskShared;

namespace {

QString Upper(const TDataSet& ds, const char* field) { return FieldText(const_cast<TDataSet&>(ds), field).trimmed().toUpper(); }

}  // namespace

TFBase* CreateTruckTicket(QWidget* owner) { return new TFTruckTicket(owner); }

// Hands out a reference into the session, so the call can stand on the left of an assignment;
// OpenRow clears the flag that way. The letter "V" picks the van flag, and any other letter picks
// the truck one.
bool& TFTruckTicket::ForExistingTicket()
{
    TQVN_Session& s = QVN_Login();
    return Fam.Letter == QLatin1String("V") ? s.VtForExistingTicket : s.TtForExistingTicket;
}

// The truck family is known by address, not by content: the test holds only while Fam refers to
// the very object Truck() returns. The text made here is the resting text of ThinNewTTPost, which
// DBGridOrdersRODblClick swaps for another and then puts back.
QString TFTruckTicket::DesignedNewPost() const
{
    return &Fam == &TServiceFamily::Truck() ? StatementText(QStringLiteral("Select_W_DTT_POST"), QStringLiteral("1"))
                                             : ServiceTicket::MakeStatementFor(Fam.Letter, QStringLiteral("DT"));
}

namespace {

// A list tab's button, as wide as its caption.
TColorSpeedButton* ListButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new TColorSpeedButton(parent);
    b->setObjectName(QLatin1String(name));
    b->SetCaption(caption);
    // Measured in the regular weight, as a page's font is until its form is first shown,
    // so the button is as wide whenever its tab is built.
    QFont regular = b->font();
    regular.setWeight(QFont::Normal);
    b->setMinimumWidth(QFontMetrics(regular).horizontalAdvance(caption) + 24);
    return b;
}

}  // namespace

TFTruckTicket::TFTruckTicket(QWidget* owner) : TFTruckTicket(TServiceFamily::Truck(), "TFTruckTicket", owner) {}

// Both desks run this constructor, and what differs between them comes from the family. The
// datasets get their names and statements first, then the lists are built; the reprint columns are
// only stored and the editing tabs are left to EnsureEditTabs. A desk that opens on one list
// therefore does not pay for the other tabs.
TFTruckTicket::TFTruckTicket(const TServiceFamily& family, const char* variant, QWidget* owner)
    : TDeskFrame(DeskVariant(QLatin1String(variant)), owner), Fam(family)
{
    setWindowTitle(Fam.Caption);
    setProperty("HelpContext", 60);
    TThinClientSocket* socket = DM ? DM->ThinQuery.ThinClientSocket() : nullptr;
    // Gives a dataset its name, its designed statement and the connection of the shared query.
    // Without a data module the dataset still gets its text but no socket.
    auto setup = [socket](TThinClientDataSet& ds, const char* name, const QString& sql) {
        ds.Name = QLatin1String(name);
        ds.SetSQLText(sql);
        if (socket) ds.SetThinClientSocket(socket);
    };
    setup(ThinServices, "ThinServices",
          StatementText(QStringLiteral("Select_SERVICES")));
    // Edits of the service list are held back as cached updates, written to SERVICES by the two
    // key fields named below. The list starts read-only, and BtCancelClick puts it back to that
    // state.
    ThinServices.SetUpdateMethod(umCached);
    ThinServices.UpdateTableName = QStringLiteral("SERVICES");
    ThinServices.PrimeFields = {QStringLiteral("HOUSE_UNIQUENUM"), QStringLiteral("SERV_UNIQUENUM")};
    ThinServices.ReadOnly = true;
    ThinServices.BeforePost = [this](TDataSet*) { ThinServicesBeforePost(); };
    // A service added here belongs to the current warehouse from the start, so neither its house
    // nor its status has to be typed.
    ThinServices.AfterInsert = [](TDataSet* d) {
        SetField(*d, "HOUSE_UNIQUENUM", QVN_Login().CurrentHouseUniqueNum);
        SetField(*d, "SERV_STATUS", "T");
    };
    DSThinServices.SetDataSet(&ThinServices);
    setup(ThinShipToCustomers, "ThinShipToCustomers",
          StatementText(QStringLiteral("Select_MUDCOMPANIES")));
    ThinShipToCustomers.RowsToReturn = 18;
    setup(ThinTruckToWarehouses, "ThinTruckToWarehouses",
          StatementText(QStringLiteral("Select_WAREHOUSES")));
    setup(ThinTicketPrintItems, "ThinTicketPrintItems",
          &Fam == &TServiceFamily::Truck() ? StatementText(QStringLiteral("Select_TTTICKETPRINTITEMS"))
                                            : StatementText(QStringLiteral("Select_VTTICKETPRINTITEMS"),
                                                            QStringLiteral("TICKET_ENTRYNO")));
    ThinTicketPrintItems.SQLOptions |= SelectOptionBit(soFetchMemos);
    setup(ThinRestoreTicket, "ThinRestoreTicket", StatementText(QStringLiteral("Select_TICKETS"), QStringLiteral("TICKET_NO_TICKET_ID")));
    ThinRestoreTicket.SQLOptions |= SelectOptionBit(soFetchMemos);
    setup(ThinRestoreTicketItems, "ThinRestoreTicketItems", StatementText(QStringLiteral("Select_TICKETSERVICES")));
    ThinRestoreTicketItems.SetOrderBy(QStringLiteral("TICKET_ENTRYNO"));
    setup(ThinNewTTPost, Fam.Letter == QLatin1String("T") ? "ThinNewTTPost" : "ThinNewVTPost", DesignedNewPost());
    ThinOrders.BeforePost = [this](TDataSet*) { ThinOrdersBeforePost(); };
    PrintLines.FreeRecordsOnClose = true;
    // Keeps the list's statement as designed, before any lookup touches it. The reprint lookup
    // appends a where clause to this copy, and PageControlChange restores the list from it, so it
    // must be taken while the text is still unfiltered.
    FDesignedListSQL = ThinOrders.SQL().join(QLatin1Char('\n'));

    BuildLists();
    if (&Fam == &TServiceFamily::Truck()) BuildReport();
    // The Print button is a button as sender; the lists and the menu call BtPrintClick.
    disconnect(BtPrint, nullptr, this, nullptr);
    connect(BtPrint, &TColorSpeedButton::clicked, this, [this] { PrintTicketFrom(true); });
    FormCreate();
    ListTicketKey = 0;
    TruckTicketNo = 0;
    Ticket.SortCounter = 0;
    // BuildLists creates the button under its truck name; another family renames it from its own
    // word, so "Van" gives "BtRefreshVanPrep".
    if (&Fam != &TServiceFamily::Truck())
        BtRefreshTruckPrep->setObjectName("BtRefresh" + QString(Fam.DeletedKind) + "Prep");
    PageControl->SetActivePageIndex(0);
}

TFTruckTicket::~TFTruckTicket()
{
    if (CallerReportPrintingComplete) CallerReportPrintingComplete = nullptr;
    // The edits outlive the datasets they show: a text they change on the way out must not
    // reach a handler that reads those datasets.
    if (EditPurchOrder) disconnect(EditPurchOrder, nullptr, this, nullptr);
}

void TFTruckTicket::BuildLists()
{
    BtRefreshDeliveryPrep->hide();
    // Each entry is a field name, a width and a title, parted by tabs. The completed column takes
    // its field name from the family, as the two desks keep the mark in different fields.
    DBGridOrdersRO->SetSelected({"TICKET_ID\t12\tTicket~Identification", Fam.CompletedField + "\t2\tC",
                                 "REF_TICKET_ID\t12\tReference~Ticket", "ISSUEDATE\t10\tDelivery~Date",
                                 "MUD_NAME\t20\tMudCo", "CUST_NAME\t20\tCustomer", "LSD\t16\tLSD",
                                 "PURCHASEORDER\t12\tPO:", "TDATE\t10\tDate\tF\tEntered", "TTIME\t8\tTime\tF\tEntered",
                                 "USER_NAME\t12\tPrepared~By", "LOCK_USER_NAME\t12\tIn Use~by"});
    auto* ol = qobject_cast<QVBoxLayout*>(Tab_Orders->layout());
    auto* top = new QHBoxLayout;
    ELookUpOrders = new TLookupEdit(Tab_Orders);
    ELookUpOrders->setObjectName("ELookUpOrders");
    BtRefreshTruckPrep = ListButton(Tab_Orders, "BtRefreshTruckPrep", "Refresh");
    top->addWidget(new QLabel("LookUp", Tab_Orders));
    top->addWidget(ELookUpOrders, 1);
    top->addWidget(BtRefreshTruckPrep);
    ol->insertLayout(0, top);
    // Typing in the edit and the Refresh button end in the same lookup: the button only resets the
    // edit's text, and this handler reads the list.
    ELookUpOrders->OnChange = [this](TLookupEdit*) { ELookUpOrdersChange(); };
    connect(BtRefreshTruckPrep, &TColorSpeedButton::clicked, this, [this] { BtRefreshTruckPrepClick(); });

    // The reprint columns are only stored here. Nothing in this method touches a control of the
    // reprint tab, which may not be built yet; what needs those controls is done in
    // ReprintTabMade.
    ReprintColumns = {"TICKET_ID\t12\t" + Fam.ReprintTab + " Tickets", "PRINTED\t2\tP", Fam.CompletedField + "\t2\tC",
                      "REF_TICKET_ID\t12\tReference~Ticket", "ISSUEDATE\t10\tDelivery~Date",
                      "MUD_NAME\t20\tMudCo", "CUST_NAME\t20\tCustomer", "LSD\t16\tLSD",
                      "PURCHASEORDER\t12\tPO:", "DATETIMECOMPLETED\t10\tDate~Posted",
                      "DRIVER_NAME\t12\tDriver", "LASTUSER_NAME\t12\tCreated~by",
                      "LOCK_USER_NAME\t12\tIn Use~by"};
}

// Finishes the reprint tab once it exists: adds the desk's two buttons and points the lookup and
// the grid's double click at the desk's own handlers. It needs the tab's controls, so it can't run
// as part of BuildLists.
void TFTruckTicket::ReprintTabMade()
{
    DBGridReprint()->setToolTip("Right Mouse click for more options");
    auto* rl = qobject_cast<QVBoxLayout*>(Tab_Reprint->layout());
    // The buttons go into the first row of the tab's layout. If that row isn't found they are
    // still created and connected, only not placed by a layout.
    auto* row = rl ? qobject_cast<QHBoxLayout*>(rl->itemAt(0)->layout()) : nullptr;
    BTUndeleteTTs = ListButton(Tab_Reprint, "BTUndeleteTTs", "Undelete TT's");
    BtRefreshTruckReprint = ListButton(Tab_Reprint, "BtRefreshTruckReprint", "R");
    if (row) {
        // Inserting at count - 1 puts the undelete button before the row's last item, and the
        // refresh button is then added at the very end. With five items, undelete goes in at index
        // 4, the former last item moves to 5 and refresh gets 6.
        row->insertWidget(row->count() - 1, BTUndeleteTTs);
        row->addWidget(BtRefreshTruckReprint);
    }
    ELookUpReprint()->OnChange = [this](TLookupEdit*) { ELookUpReprintChangeTruck(); };
    DBGridReprint()->OnDblClick = [this](TwwDBGrid*) { DBGridReprintDblClickTruck(); };
    connect(BTUndeleteTTs, &TColorSpeedButton::clicked, this, [this] { BTUndeleteTTsClick(); });
    connect(BtRefreshTruckReprint, &TColorSpeedButton::clicked, this, [this] { BtRefreshTruckReprintClick(); });
    BTUndeleteTTs->setVisible(HasRight(urSubAdmin));
    // The truck names given above are the default; another family replaces them. With a Final of
    // "VT" the button becomes "BTUndeleteVTs" with the caption "Undelete VT's".
    if (&Fam != &TServiceFamily::Truck()) {
        BtRefreshTruckReprint->setObjectName("BtRefresh" + QString(Fam.DeletedKind) + "Reprint");
        BTUndeleteTTs->setObjectName("BTUndelete" + Fam.Final + "s");
        BTUndeleteTTs->SetCaption("Undelete " + Fam.Final + "'s");
    }
}

// ---------------------------------------------------------------------------------------
// Showing and tabs

void TFTruckTicket::BuildEditTabs()
{
    BuildEditor();
    BuildServices();
}

void TFTruckTicket::EditTabsStyled()
{
    // What showing the desk gives these controls, for tabs built after it was shown.
    BtCarrier->SetCaption("Carrier");
    BtShipToLsd->SetCaption("LSD #");
    SetServiceLookupQuiet("*");
    // Only the editing tabs use the billing methods.
    if (DM) ThinOpen(&DM->ThinBillingMethod, {});
}

// There are two ways in. A ticket filter set before showing opens that ticket at once and lands on
// its tab; without one, the session's mode picks the starting tab. Both ways end in an explicit
// PageControlChange, which sets up the toolbar, the visible tabs and the lookups for that tab.
void TFTruckTicket::FormShow()
{
    TFBase::FormShow();
    TQVN_Session& s = QVN_Login();
    if (BtRefreshTruckReprint) BtRefreshTruckReprint->show();
    HideAllTabs();
    // These captions belong to editing controls that may not exist yet; tabs built later get the
    // same treatment from EditTabsStyled.
    if (EditTabsBuilt()) {
        BtCarrier->SetCaption("Carrier");
        BtShipToLsd->SetCaption("LSD #");
    }
    TTabSheet* start = nullptr;
    if (!ListTicketIdFilter.isEmpty()) {
        EnsureEditTabs();
        SetServiceLookupQuiet("*");
        {
            // The row count is -1 for this one open and gets its former value back afterwards, so
            // the later lookups are not affected by it.
            const int rows = ThinOrders.RowsToReturn;
            ThinOrders.RowsToReturn = -1;
            ThinOpen(&ThinOrders, ListArgs(s.CurrentHouseUniqueNum, Fam.Prepared, ListTicketIdFilter, "%%", "%%", "%%",
                                           NoListDate(), NoListDate()));
            ThinOrders.RowsToReturn = rows;
        }
        // A wanted key moves the list to its row before the ticket is opened. It is good for one
        // use: cleared here, it can't pull a later list to an old row.
        if (ListTicketKey > 0) ThinOrders.Locate(QStringLiteral("TICKET_UNIQUENUM"), ListTicketKey, {});
        ListTicketKey = 0;
        UnLockTickets();
        // Opens the row by the same path as a double click by the user, so the checks, the lock
        // and the loading are not repeated here.
        DBGridOrdersRODblClick();
        start = Tab_Ticket;
    } else {
        // "%%" matches every ticket id, so from here on the filter can be passed to ListArgs as it
        // is.
        ListTicketIdFilter = QStringLiteral("%%");
        if (EditTabsBuilt()) SetServiceLookupQuiet("*");
        LComment1->setText(s.CurrentHouseName);
        LComment2->setText(QString());
        // Choosing a stock ticket, or prepared mode, starts on the orders list, and final mode
        // starts on the reprint list. Whatever is left, such as the stand-alone mode, starts on
        // the ticket tab, where PageControlChange goes on to make the new ticket.
        if (ForExistingTicket() || s.DeskModeCode == Fam.Prepared) start = Tab_Orders;
        else if (s.DeskModeCode == Fam.Final) start = Tab_Reprint;
        else start = Tab_Ticket;
        if (DM && EditTabsBuilt()) ThinOpen(&DM->ThinBillingMethod, {});
    }
    start->SetTabVisible(true);
    PageControl->SetActivePage(start);
    BindTabGrids(start);
    PageControlChange();
    if (parentWidget() && parentWidget()->isWindow()) parentWidget()->hide();
}

// Each tab's state is set up here in full: its toolbar, which tabs can be seen, and its list or
// totals. The two list tabs also release the ticket lock, since going back to a list means no
// ticket is being edited.
void TFTruckTicket::PageControlChange()
{
    TQVN_Session& s = QVN_Login();
    BtPrint->SetCaption("Print " + s.DeskModeCode + " " + FieldText(RxTickets, "TICKET_ID"));
    LComment1->setText(s.CurrentHouseName);
    TTabSheet* tab = PageControl->ActivePage();
    // A mud company's filter belongs to the reprint list only. It is taken off before the branches
    // below, because the orders tab reads its list through the same dataset and would otherwise
    // inherit the where clause.
    if (FListFiltered && tab != Tab_Reprint) {
        ThinOrders.SetSQLText(FDesignedListSQL);
        FListFiltered = false;
    }
    // The branches for these two tabs use controls that only exist once the editing tabs are
    // built, so this has to come first.
    if (tab == Tab_Ticket || tab == Tab_Products) EnsureEditTabs();
    if (tab == Tab_Products) {
        SetToolbar(true, true, true, true, true);
        ShowOnlyTabs({Tab_Ticket, Tab_Products});
        FLastServicesText.clear();
        ELookUpServicesChange();
        CommitRetain();
        GetTotalPrice();
        SafeSetFocus(ELookUpServices);
    } else if (tab == Tab_Orders) {
        // While a ticket is being picked, for a new service ticket or as a reference, the list
        // serves only for choosing, and three of the toolbar's switches go off.
        const bool choosing = RefChangeActive || ForExistingTicket();
        SetToolbar(!choosing, false, false, !choosing, !choosing);
        ShowOnlyTabs({Tab_Orders});
        UnLockTickets();
        LComment2->setText(QString());
        ListTicketIdFilter = QStringLiteral("%%");
        // The remembered text is forgotten and the edit reset, which makes the lookup read the
        // list afresh. The Locate below has to follow it, as a row found before the reread would
        // be lost.
        FLastOrdersText.clear();
        ELookUpOrders->SetLookupText(QStringLiteral("#"));
        if (ListTicketKey > 0 && ThinOrders.Active()) ThinOrders.Locate(QStringLiteral("TICKET_UNIQUENUM"), ListTicketKey, {});
        ListTicketKey = 0;
    } else if (tab == Tab_Ticket) {
        SetToolbar(true, true, false, false, true);
        ShowOnlyTabs({Tab_Ticket, Tab_Products});
        QCoreApplication::processEvents();
        // StandAloneTicket ends by opening its ticket, which leads back to this tab. Two things
        // keep it from starting again: the mode is already the prepared one by then, and
        // FInStandAlone is set while it runs.
        if (s.DeskModeCode == Fam.StandAlone && !FInStandAlone) StandAloneTicket();
        GetTotalPrice();
    } else if (tab == Tab_Reprint) {
        SetToolbar(false, true, false, false, false);
        BtPrint->SetCaption("Re-Print " + Fam.ReprintTab);
        ShowOnlyTabs({Tab_Reprint});
        UnLockTickets();
        // A double click on the reprint list sets this flag again; BtCloseClick reads it to decide
        // which list to return to.
        OpenedFromReprint = false;
        BtShowLSDInfo()->setVisible(HasRight(urSubAdmin));
        BtShowLSDInfo()->SetDown(false);
        LComment2->setText(QString());
        FLastReprintText.clear();
        // The orders lookup leaves the row count at -1, and an undated reprint lookup runs with
        // whatever count it finds. Setting 100 here makes the first such lookup after the tab is
        // shown ask for 100 rows.
        if (ThinOrders.RowsToReturn < 1) ThinOrders.RowsToReturn = 100;
        ELookUpReprint()->SetLookupText(QStringLiteral("#"));
    }
    // The reprint grid is only seen on its tab, which sets its menu when shown: a desk that
    // opens on another list does not build that tab for it.
    if (ReprintTabBuilt())
        DBGridReprint()->SetPopupMenu(ThinOrders.Active() && !ThinOrders.IsEmpty() ? ReprintPopupMenu : nullptr);
    FLastTab = tab;
}

void TFTruckTicket::EditTabShown(TTabSheet* tab) { (void)tab; }

// ---------------------------------------------------------------------------------------
// Lists

void TFTruckTicket::ThinOrdersBeforePost()
{
    TQVN_Session& s = QVN_Login();
    TDataSet& d = ThinOrders;
    const QString id = CleanFieldText(FieldText(d, "TICKET_ID").toUpper());
    // A row without a ticket id is not posted. The check comes before the key is drawn, so a
    // refused row uses up no number.
    if (id.isEmpty()) Abort();
    SetField(d, "TICKET_ID", id);
    // Only a key of 0 counts as new; a row that has its key keeps it. The new key also becomes the
    // session's current ticket.
    if (FieldInt(d, "TICKET_UNIQUENUM") == 0) {
        s.CurrentTicketUniqueNum = DM ? DM->UniqueNum() : 0;
        SetField(d, "TICKET_UNIQUENUM", s.CurrentTicketUniqueNum);
    }
    SetField(d, "USER_UNIQUENUM", s.UserUniqueNum);
    // A final ticket stays final. Any other type, an empty one included, is written as the
    // family's prepared type: on the truck desk "TT" stays "TT" and all else becomes "TP".
    if (FieldText(d, "TICKET_TYPE") != Fam.Final) SetField(d, "TICKET_TYPE", Fam.Prepared);
}

// Reads the orders list for the typed text. It does nothing while the edit is disabled, while
// MsgNeedToPost holds it back, or when PrepareLookupText finds nothing to search for.
void TFTruckTicket::ELookUpOrdersChange()
{
    if (!ELookUpOrders->isEnabled() || MsgNeedToPost()) return;
    TQVN_Session& s = QVN_Login();
    TWaitScope wait;
    QString text = FLastOrdersText;
    const bool search = PrepareLookupText(ELookUpOrders, text);
    FLastOrdersText = text;
    if (!search) return;
    // "*" becomes an empty pattern, so the "%" signs put around it later give "%%", which matches
    // everything; a typed "123" gives "%123%".
    OrdersLookupPattern = text == QLatin1String("*") ? QString() : text;
    ELookUpOrders->SetBusy(true);
    ThinOrders.RowsToReturn = 100;
    // Making a service ticket and changing a reference both need other tickets to choose from, so
    // both ask for "EXISTS" in place of the prepared type.
    const bool existing = ForExistingTicket() || RefChangeActive;
    // A failed read is swallowed here so that the row count and the busy mark below are reset
    // whether or not the list could be opened.
    try {
        ThinOpen(&ThinOrders, ListArgs(s.CurrentHouseUniqueNum, existing ? QStringLiteral("EXISTS") : Fam.Prepared, "%%", "%%", "%%",
                                       "%" + OrdersLookupPattern + "%", "01/01/00", "01/01/00"));
    } catch (const std::exception&) {
    }
    ThinOrders.RowsToReturn = -1;
    ELookUpOrders->SetBusy(false);
}

// The reprint lookup adds two things to the orders one: a list narrowed for users of a mud
// company, and an optional date range. It leaves at once while PrintMode is not 0.
void TFTruckTicket::ELookUpReprintChangeTruck()
{
    if (PrintMode != 0) return;
    if (!ELookUpReprint()->isEnabled() || MsgNeedToPost()) return;
    TQVN_Session& s = QVN_Login();
    TWaitScope wait;
    QString text = FLastReprintText;
    const bool search = PrepareLookupText(ELookUpReprint(), text);
    FLastReprintText = text;
    if (!search) return;
    // A mud company's user sees only the tickets invoiced to his company.
    const bool mudUser = !HasRight(urSuperUser) && !HasRight(urWarehouseStaff) && !HasRight(urWarehouseUser);
    // The filtered text stays while the list shows: putting the designed text back closes
    // the list.  Leaving the tab (or the next lookup of another user) puts it back.
    const QString filtered = FDesignedListSQL + " where Invoice_to = " + QString::number(s.CurrentMudUniqueNum);
    const QString wanted = mudUser ? filtered : FDesignedListSQL;
    // The text is set only when it differs, since setting it closes the list. A user without the
    // filter thus keeps the designed text from one lookup to the next.
    if (ThinOrders.SQL().join(QLatin1Char('\n')) != wanted) ThinOrders.SetSQLText(wanted);
    FListFiltered = mudUser;
    ReprintLookupPattern = text == QLatin1String("*") ? QString() : text;
    ELookUpReprint()->SetBusy(true);
    // A typed search runs over all dates: both date edits go back to their minimum, which counts
    // as no date below. Only "%" and "*" leave a chosen range standing.
    if (text != QLatin1String("%") && text != QLatin1String("*")) {
        ReprintStartDate()->setDate(ReprintStartDate()->minimumDate());
        ReprintEndDate()->setDate(ReprintEndDate()->minimumDate());
    }
    // The edit can't be empty, so its minimum date stands for "none" and is turned into an invalid
    // QDate, which the range test then rejects.
    const QDate start = ReprintStartDate()->date() == ReprintStartDate()->minimumDate() ? QDate() : ReprintStartDate()->date();
    const QDate end = ReprintEndDate()->date() == ReprintEndDate()->minimumDate() ? QDate() : ReprintEndDate()->date();
    const QString pattern = "%" + ReprintLookupPattern + "%";
    try {
        // The range counts only when both ends are set and in order. March 1 to March 31 is used;
        // a start without an end, or March 31 to March 1, falls to the undated branch, which
        // passes "01/01/00" twice.
        if (start.isValid() && end.isValid() && start <= end) {
            ThinOrders.RowsToReturn = -1;
            ThinOpen(&ThinOrders, ListArgs(s.CurrentHouseUniqueNum, Fam.Final, "%%", "%%", "%%", pattern,
                                           start.toString("MM/dd/yy"), end.toString("MM/dd/yy")));
        } else {
            ThinOpen(&ThinOrders, ListArgs(s.CurrentHouseUniqueNum, Fam.Final, "%%", "%%", "%%", pattern, "01/01/00",
                                           "01/01/00"));
            ThinOrders.RowsToReturn = -1;
        }
    } catch (const std::exception&) {
    }
    ELookUpReprint()->SetBusy(false);
    DBGridReprint()->SetPopupMenu(ThinOrders.Active() && !ThinOrders.IsEmpty() ? ReprintPopupMenu : nullptr);
}

void TFTruckTicket::BtRefreshTruckPrepClick()
{
    FLastOrdersText.clear();
    ELookUpOrders->SetLookupText(QStringLiteral("#"));
    UnLockTickets();
}

void TFTruckTicket::BtRefreshTruckReprintClick()
{
    FLastReprintText.clear();
    ELookUpReprint()->SetLookupText(QStringLiteral("#"));
    UnLockTickets();
}

void TFTruckTicket::DBGridReprintDblClickTruck()
{
    TQVN_Session& s = QVN_Login();
    // With the grid disabled, a further double click can't start a second opening while this one
    // runs. As every exception is caught below, the grid is always enabled again.
    DBGridReprint()->setEnabled(false);
    try {
        OrdersDataChange(&DSThinOrders, nullptr);
        // In an archive, or when the reprint list was opened for printing, the double click
        // prints. Otherwise the ticket is opened for editing, and the flag set first brings the
        // user back to this list on closing.
        if (ArchiveReadOnly || s.ReprintListOpen) {
            PrintTicketFrom(false);
        } else if (HasRow(&ThinOrders)) {
            OpenedFromReprint = true;
            DBGridOrdersRODblClick();
        }
    } catch (...) {
    }
    DBGridReprint()->setEnabled(true);
    QCoreApplication::processEvents();
}

void TFTruckTicket::BTUndeleteTTsClick()
{
    // The window must be there first, because the dataset opened below belongs to it. It lists
    // deleted tickets of both the final and the prepared type; when none come back, the user is
    // told and the window closes again.
    ShowDeletedTicketsWindow(BTUndeleteTTs, &ThinOrders, Fam.DeletedKind);
    auto* window = qobject_cast<TFShowDeleted*>(FShowDeleted.data());
    TThinClientDataSet* list = window ? &window->ThinDeleted : nullptr;
    if (!list || !ThinOpen(list, {QVN_Login().CurrentHouseUniqueNum, Fam.Final, Fam.Prepared})) {
        ShowMessageBox("No deleted " + Fam.Final + "'s found", mtInformation, mbOK);
        if (FShowDeleted) FShowDeleted->close();
    }
}

// ---------------------------------------------------------------------------------------
// Stand-alone ticket

void TFTruckTicket::StandAloneTicket()
{
    EnsureEditTabs();
    TReentryGuard guard(FInStandAlone);
    if (!guard.Entered()) return;
    TQVN_Session& s = QVN_Login();
    // The mode leaves stand-alone before the dialog runs, so a tab change in the meantime doesn't
    // ask for another new ticket.
    s.DeskModeCode = Fam.Prepared;
    const QStringList items{"Customer\tC", "Mud Company\tM"};
    // -1 means no choice was made. If it is still there after the dialog, the user has backed out
    // and the desk closes the tab instead of making a ticket.
    s.SalesTypeChoice = -1;
    {
        TFSalesType dialog(this);
        dialog.MudCompany->setText(s.CurrentMudName);
        dialog.CheckListBox->Clear();
        for (const QString& item : items) dialog.CheckListBox->AddItem(item);
        dialog.exec();
    }
    if (s.SalesTypeChoice < 0 || s.SalesTypeChoice >= items.size()) {
        BtCloseClick();
        return;
    }
    DBComboSalesType->setCurrentIndex(s.SalesTypeChoice);
    // Each item holds its caption and its letter, parted by a tab. Choice 0 takes "C" from
    // "Customer\tC", and choice 1 takes "M".
    SalesTypeLetter = items[s.SalesTypeChoice].section(u'\t', 1, 1);
    QString newId;
    try {
        TWaitScope wait;
        // A row can only be appended to an open list, and on this way in no lookup may have opened
        // it yet.
        if (!ThinOrders.Active())
            ThinOpen(&ThinOrders, ListArgs(s.CurrentHouseUniqueNum, Fam.Prepared, "%%", "%%", "%%", "%%", NoListDate(), NoListDate()));
        // The number and id are fetched before the row is appended, so a failure here leaves
        // nothing to undo.
        if (!ThinOpen(&DM->W_GetTicketNo, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, Fam.Prepared})) return;
        ThinOrders.Append();
        SetField(ThinOrders, "HOUSE_UNIQUENUM", s.CurrentHouseUniqueNum);
        SetField(ThinOrders, "MUD_UNIQUENUM", s.CurrentMudUniqueNum);
        SetField(ThinOrders, "CUST_UNIQUENUM", s.CurrentMudUniqueNum);
        LComment2->setText(s.CurrentMudName);
        SetField(ThinOrders, "TICKET_TYPE", Fam.Prepared);
        SetField(ThinOrders, "SALES_TYPE", SalesTypeLetter);
        SetField(ThinOrders, "TICKET_NO", FieldInt(DM->W_GetTicketNo, "TICKET_NO"));
        SetField(ThinOrders, "TICKET_ID", FieldText(DM->W_GetTicketNo, "TICKET_ID"));
        SetField(ThinOrders, "ISSUEDATE", QDate::currentDate());
        newId = FieldText(ThinOrders, "TICKET_ID");
        // Posting runs ThinOrdersBeforePost, which fills in the key and the user. The row is then
        // still only a cached change; ApplyCachedUpdates is what sends it.
        ThinOrders.Post();
        // Cleared right before the update so that the test after it sees only this update's error.
        // A failure can show in the flag or as an exception, and both are handled.
        SQLErrorRaised = false;
        ThinOrders.ApplyCachedUpdates(2);
        if (SQLErrorRaised) return;
    } catch (const std::exception&) {
        EndWaitIfWaiting();
        try {
            // Drops the appended row, which would otherwise stay pending in the list. It has its
            // own try so that a second failure doesn't leave the method as an exception.
            ThinOrders.CancelPendingChanges();
        } catch (const std::exception&) {
        }
        return;
    }
    // The list is read again for the new id alone, so the double click that follows acts on the
    // ticket just made, with the values the server holds.
    ThinOpen(&ThinOrders, ListArgs(s.CurrentHouseUniqueNum, Fam.Prepared, "%%", "%%", "%%", newId, NoListDate(), NoListDate()));
    DBGridOrdersRODblClick();
}

// ---------------------------------------------------------------------------------------
// Toolbar

void TFTruckTicket::BtDeleteClick()
{
    TTabSheet* tab = PageControl->ActivePage();
    TFBase::BtDeleteClick();
    if (tab == Tab_Orders && HasRow(&ThinOrders)) {
        const int key = FieldInt(ThinOrders, "TICKET_UNIQUENUM");
        const QString type = FieldText(ThinOrders, "TICKET_TYPE");
        if (ShowMessageBox("Delete Ticket " + FieldText(ThinOrders, "TICKET_ID") + "\r" + "for " +
                               FieldText(ThinOrders, "MUD_NAME") + " ?",
                           mtConfirmation, mbYes | mbNo) != mrYes)
            return;
        // A ticket another connection has open is not taken from under it.
        if (key && LockTicket(key)) {
            ExecSQLAndCommit(StatementText(QStringLiteral("DeleteTicketOfType"), {},
                                           {{QStringLiteral("TICKET_UNIQUENUM"), key}, {QStringLiteral("TICKET_TYPE"), type}}));
            CommitRetain();
        }
        // The lock is released and the list read again even when the lock was refused, so the user
        // then sees the ticket's present state.
        UnLockTickets();
        try {
            ThinOrders.CancelPendingChanges();
            ThinOrders.ReopenKeepPosition();
        } catch (const std::exception&) {
        }
        return;
    }
    if (tab == Tab_Products) {
        if (LineGridActive) {
            if (HasRow(&RxTicketItems)) {
                RxTicketItems.Delete();
                // Marks the ticket as edited, so BtCloseClick asks before the removed line is
                // given up. The totals are worked out again in any case.
                Ticket.ServicesChanged = true;
            }
            GetTotalPrice();
        } else if (HasRow(&ThinServices)) {
            ShowMessageBox("Service " + FieldText(ThinServices, "SERV_NAME") + " can't be deleted here.", mtError, mbOK);
        }
    }
}

// Stores whether the ticket's pricing is complete. It reads Totals, so GetTotalPrice has to run
// first, as it does in BtCloseClick. The list must still stand on the open ticket, or the mark
// would go to another one.
void TFTruckTicket::WriteCompleted()
{
    if (!HasRow(&ThinOrders) || FieldInt(ThinOrders, "TICKET_UNIQUENUM") != QVN_Login().CurrentTicketUniqueNum) return;
    const QString completed = Totals.IncompletePricing ? "F" : "T";
    // An unchanged mark is not written again. Otherwise the statement variant is put together from
    // field and value, such as "TT_COMPLETED_T" for a fully priced truck ticket.
    if (FieldText(ThinOrders, Fam.CompletedField) == completed) return;
    ExecSQLAndCommit(StatementText(QStringLiteral("Update_TICKETS"), Fam.CompletedField + u'_' + completed,
                                   {{QStringLiteral("TICKET_UNIQUENUM"), FieldInt(ThinOrders, "TICKET_UNIQUENUM")}}));
}

// On a list tab this closes the desk; on the ticket and products tabs it only leaves the ticket
// and goes back to the list it came from.
void TFTruckTicket::BtCloseClick()
{
    TTabSheet* tab = PageControl->ActivePage();
    if (tab == Tab_Orders) {
        if (MsgNeedToPost()) return;
        // FormShow takes any filter that isn't empty as a ticket to open, and the orders tab has
        // set it to "%%". Emptied here, it lets the next showing choose its tab by the mode.
        ListTicketIdFilter.clear();
    }
    if (tab != Tab_Ticket && tab != Tab_Products) {
        RefChangeActive = false;
        TFBase::BtCloseClick();
        return;
    }
    // On Yes, BtPostClick takes over and this method ends. On No, the edits are given up, and the
    // flag is cleared further down so that they are not asked about again.
    if (Ticket.ServicesChanged &&
        ShowMessageBox(BtPost->Caption() + " Updates?", mtConfirmation, mbYes | mbNo) == mrYes) {
        BtPostClick();
        return;
    }
    GetTotalPrice();
    WriteCompleted();
    Ticket.ServicesChanged = false;
    GoToTab(OpenedFromReprint ? Tab_Reprint : Tab_Orders);
}

// Acts on the products tab only. With the line grid active it does what a double click on the
// services does; on the services side it adds a service, but only for a family that allows it.
void TFTruckTicket::BtInsertClick()
{
    if (PageControl->ActivePage() != Tab_Products) return;
    if (LineGridActive) DBServicesDblClick();
    else if (Fam.InsertAddsService) BtAddServiceClick();
}

void TFTruckTicket::BtCancelClick()
{
    TFBase::BtCancelClick();
    ThinServices.ReadOnly = true;
}

// ---------------------------------------------------------------------------------------
// Opening a ticket

bool TFTruckTicket::LockTicket(int key)
{
    if (!DM) return false;
    QString refusal;
    try {
        DM->ThinQuery.ExecuteSQLText(StatementText(QStringLiteral("Execute_LOCK_TICKET"), {}, {{QStringLiteral("VALUE"), key}}),
                                     &refusal);
    } catch (const std::exception& e) {
        if (refusal.isEmpty()) refusal = QString::fromUtf8(e.what());
    }
    if (refusal.isEmpty()) return true;
    LastServerError = refusal;
    SQLErrorRaised = true;
    ThinDBRaisedAnAnotherUserException();
    return false;
}

// A double click does one of three things. When choosing a stock ticket, it makes a service ticket
// for it and opens that; during a reference change, it sets the chosen ticket as the reference and
// returns; otherwise it opens the row.
void TFTruckTicket::DBGridOrdersRODblClick()
{
    EnsureEditTabs();
    TQVN_Session& s = QVN_Login();
    if (!HasRow(&ThinOrders)) return;
    TGridsDisabled off({DBGridOrdersRO});
    const int key = FieldInt(ThinOrders, "TICKET_UNIQUENUM");
    // Remembers the row so that the orders tab can find it again after its list has been reread.
    ListTicketKey = key;
    if (DeleteMode && MsgNeedToPost()) return;
    try {
        // The list may be older than the ticket's state. A ticket listed as prepared that no
        // longer has that type is not opened; the list is refreshed instead.
        if (PageControl->ActivePage() == Tab_Orders && FieldText(ThinOrders, "TICKET_TYPE") == Fam.Prepared &&
            !ForExistingTicket() && !RefChangeActive && !TicketStillOfType(key, Fam.Prepared)) {
            BtRefreshTruckPrepClick();
            return;
        }
        OrdersDataChange(&DSThinOrders, nullptr);
        if (ForExistingTicket()) {
            // The stock ticket's type picks the statement. For an unlisted type the result is
            // empty: a family with UnknownTypeRunsDesigned then uses its designed statement, and
            // any other family refuses with a message.
            QString statement = ServiceTicket::MakeStatementFor(Fam.Letter, FieldText(ThinOrders, "TICKET_TYPE"));
            if (statement.isEmpty() && Fam.UnknownTypeRunsDesigned) statement = DesignedNewPost();
            if (statement.isEmpty()) {
                ShowMessageBox("No truck ticket can be made for a ticket of type " + FieldText(ThinOrders, "TICKET_TYPE"),
                               mtError, mbOK);
                return;
            }
            s.CurrentMudName = FieldText(ThinOrders, "MUD_NAME");
            // The mark and the truck ticket it asks for are one unit: a failure leaves neither.
            ThinNewTTPost.SetSQLText(statement);
            QString error;
            int made = 0;
            const QString stockId = FieldText(ThinOrders, "TICKET_ID").trimmed();
            try {
                DM->ThinQuery.TransactionStep(tsBegin, &error);
                DM->ThinQuery.ExecuteSQLText(StatementText(QStringLiteral("Update_TICKETS"), Fam.Letter + QStringLiteral("T_T"),
                                                           {{QStringLiteral("VALUE"), key}}),
                                             &error);
                SQLErrorRaised = false;
                // The new key stays 0 unless the statement returns a row and raises no error. That
                // one number then decides everything that follows: commit or rollback, the
                // message, and whether there is a ticket to open.
                if (ThinOpen(&ThinNewTTPost, {key}) && !SQLErrorRaised) made = FieldInt(ThinNewTTPost, Fam.NewKeyField);
                DM->ThinQuery.TransactionStep(made > 0 ? tsCommit : tsRollback, &error);
            } catch (const std::exception&) {
                // The rollback has its own try, since a broken connection can make it fail too;
                // the clean-up below must run all the same.
                try {
                    DM->ThinQuery.TransactionStep(tsRollback, &error);
                } catch (const std::exception&) {
                }
                made = 0;
            }
            // Puts the designed text back, as the statement for this one stock type must not stay
            // in the dataset. The session variable is then reset after success and failure alike.
            ThinNewTTPost.SetSQLText(DesignedNewPost());
            ExecSQLAndCommit(StatementText(QStringLiteral("Update_SESSION_VARS"), QStringLiteral("APPLY_LOCKUNLOCK_NULL")));
            CommitRetain();
            // Nothing was kept of the attempt (the server's own words, if any, showed already).
            if (made <= 0)
                ShowMessageBox("No " + Fam.DeletedKind.toLower() + " ticket was made for " + stockId, mtError, mbOK);
            // Until now the list held the tickets to choose from. It is read again for prepared
            // tickets and moved to the new one, because OpenRow takes the ticket from the current
            // row.
            ThinOpen(&ThinOrders, ListArgs(s.CurrentHouseUniqueNum, Fam.Prepared, ListTicketIdFilter.isEmpty() ? "%%" : ListTicketIdFilter,
                                           "%%", "%%", "%%", NoListDate(), NoListDate()));
            if (made <= 0 || !ThinOrders.Locate(QStringLiteral("TICKET_UNIQUENUM"), made, {})) {
                BtCloseClick();
                return;
            }
            ListTicketKey = made;
        } else if (RefChangeActive) {
            const QString newId = FieldText(ThinOrders, "TICKET_ID");
            const int newRef = key;
            // An old reference greater than 0 means a change, so the question names both tickets;
            // otherwise there is nothing to replace and it only names the new one.
            const QString question =
                RefChange.OldRef > 0 ? "Alter Ticket Reference of " + RefChange.Id + "\r" + "from " + RefChange.OldRefId +
                                           " to " + newId + " ?"
                                     : "Set Ticket Reference of " + RefChange.Id + "\r" + "to " + newId + " ?";
            if (ShowMessageBox(question, mtConfirmation, mbYes | mbNo) == mrYes) {
                const QStringList statements = ServiceTicket::ReferenceChange(Fam.Letter, s.CurrentHouseUniqueNum, RefChange.Mud,
                                                                              RefChange.OldRef, newRef, RefChange.Key);
                QString error;
                try {
                    // The statements are joined into one text and sent in a single call, so the
                    // unit isn't split over several calls.
                    DM->ThinQuery.ExecuteSQLText(statements.join(QStringLiteral(";\n")), &error);
                } catch (const std::exception&) {
                }
                // The bypass is off again whatever happened to the unit.
                ExecSQLAndCommit(StatementText(QStringLiteral("Update_SESSION_VARS"), QStringLiteral("APPLY_LOCKUNLOCK_NULL")));
                CommitRetain();
            }
            // The choosing ends whether the answer was Yes or No. The list then goes back to the
            // one ticket whose reference was in question, found by the type and key saved in
            // RefChange.
            RefChangeActive = false;
            ThinOpen(&ThinOrders, ListArgs(s.CurrentHouseUniqueNum, RefChange.Type, QString::number(RefChange.Key), "%%",
                                           "%%", "%%", NoListDate(), NoListDate()));
            GoToTab(Tab_Ticket);
            return;
        }
        OpenRow();
    } catch (const std::exception&) {
        EndWaitIfWaiting();
    }
}

// Loads the list's current row into memory: lock, header, lines, then the controls. It returns
// false as soon as a step fails, and only a full success clears the flag for choosing a stock
// ticket and moves to the ticket tab.
bool TFTruckTicket::OpenRow()
{
    EnsureEditTabs();
    TQVN_Session& s = QVN_Login();
    try {
        // Changes still waiting in the list are sent first. If that fails, no ticket is opened and
        // the current lock stays as it is.
        ThinOrders.ApplyCachedUpdates(2);
    } catch (const std::exception&) {
        EndWaitIfWaiting();
        return false;
    }
    const int key = FieldInt(ThinOrders, "TICKET_UNIQUENUM");
    const QString type = FieldText(ThinOrders, "TICKET_TYPE");
    UnLockTickets();
    LockedTicketKeyText = QString::number(key);
    SQLErrorRaised = false;
    // The lock comes before the tables are emptied, so a refused lock leaves the ticket already in
    // memory untouched.
    if (!LockTicket(key)) return false;
    Ticket.Reset();
    if (FieldText(ThinOrders, "TICKET_ID").trimmed().isEmpty()) return false;
    TWaitScope wait;
    // SQLErrorRaised was cleared before the lock, so here it tells a server error from a ticket
    // that simply returned no row. The wait cursor is ended before either message is shown.
    if (!ThinOpen(&ThinRestoreTicket, {key})) {
        wait.End();
        if (SQLErrorRaised) ThinDBRaisedAnAnotherUserException();
        else ShowMessageBox(QStringLiteral("ThinRestore RC <=0 Error"), mtError, mbOK);
        return false;
    }
    if (type != Fam.Final) LockTicket(key);
    s.CurrentTicketUniqueNum = key;
    s.CurrentMudUniqueNum = FieldInt(ThinOrders, "MUD_UNIQUENUM");
    LComment2->setText(FieldText(ThinOrders, "MUD_NAME"));

    TThinClientDataSet& r = ThinRestoreTicket;
    // While this is set, filling the tables doesn't count as an edit. It must be cleared again
    // after the post, or the user's own edits would go unmarked.
    Ticket.Loading = true;
    RxTickets.Append();
    auto copy = [&](const char* to, const char* from) { SetField(RxTickets, to, r.FieldByName(QLatin1String(from))->Value()); };
    SetField(RxTickets, "TICKET_UNIQUENUM", key);
    // These fields have the same name on both sides. The ones copied after the loop differ in
    // spelling or in source, so each names its pair.
    for (const char* f : {"TICKET_NO", "TICKET_ID", "TICKET_TYPE", "TICKET_STATUS", "HOUSE_UNIQUENUM",
                          "DEST_HOUSE_UNIQUENUM", "CUST_UNIQUENUM", "MUD_UNIQUENUM", "USER_UNIQUENUM", "ISSUEDATE",
                          "ORDERBY", "CARRIER_UNIQUENUM", "PURCHASEORDER", "AFENUMBER", "WORKORDERNUMBER", "RIG",
                          "WELLNAME", "WELLNO"})
        copy(f, f);
    copy("Sales_Type", "SALES_TYPE");
    copy("Charge_Name", "CHARGE_NAME");
    copy("Charge_Address", "CHARGE_ADDRESS");
    copy("Charge_City", "CHARGE_CITY");
    copy("Charge_Postal", "CHARGE_POSTALCODE");
    copy("MCharge_Name", "MCHARGE_NAME");
    copy("MCharge_Address", "MCHARGE_ADDRESS");
    copy("MCharge_City", "MCHARGE_CITY");
    copy("MCharge_Postal", "MCHARGE_POSTALCODE");
    copy("MudStock_UniqueNum", "MUDSTOCK_UNIQUENUM");
    copy("Description", "DESCRIPTION");
    copy("WorkPerformed", "WORKPERFORMED");
    copy("Truck_UniqueNum", "TRUCK_UNIQUENUM");
    copy("Driver_UniqueNum", "DRIVER_UNIQUENUM");
    copy("Van_UniqueNum", "VAN_UNIQUENUM");
    // The charge address fills two sets of header fields, the Charge_ ones above and the plain
    // ones here. In the same way CUST_NAME is filled with the mud company's name.
    copy("Address", "CHARGE_ADDRESS");
    copy("City", "CHARGE_CITY");
    copy("PostalCode", "CHARGE_POSTALCODE");
    copy("CUST_NAME", "MUD_NAME");
    copy("WellCompleted", "WELLCOMPLETED");
    copy("MudMan", "MUDMAN");
    copy("MudManPhone", "MUDMANPHONE");
    copy("Engineer", "ENGINEER");
    copy("EngineerPhone", "ENGINEERPHONE");
    copy("SoldToSite_UniqueNum", "SOLDTOSITE_UNIQUENUM");
    copy("SoldToLSD", "SOLDTOLSD");
    // Without a ship-to site of its own, the ticket ships to the sold-to site. With a ship-to key
    // of 0 and a sold-to key of 57, the header gets 57 and the sold-to LSD, while the button keeps
    // its neutral caption "LSD #".
    const bool shipSite = FieldInt(r, "SHIPTOSITE_UNIQUENUM") > 0;
    copy("ShipToSite_UniqueNum", shipSite ? "SHIPTOSITE_UNIQUENUM" : "SOLDTOSITE_UNIQUENUM");
    copy("ShipToLSD", shipSite ? "SHIPTOLSD" : "SOLDTOLSD");
    // From here the session's mode follows the ticket itself, so a final ticket opened from the
    // reprint list puts the desk in final mode.
    s.DeskModeCode = FieldText(r, "TICKET_TYPE");
    GShipToSite->setTitle(FieldText(r, "REF_TICKET_ID").startsWith('C') ? "Ship From" : "Ship To");
    BtShipToLsd->SetCaption(shipSite ? FieldText(r, "SHIPTOLSD") : QStringLiteral("LSD #"));
    BtCarrier->SetCaption(FieldInt(r, "CARRIER_UNIQUENUM") > 0 ? FieldText(r, "CARRIER_NAME") : QStringLiteral("Carrier"));
    RxTickets.Post();
    Ticket.Loading = false;

    GetVehicles();
    // Needs the header row posted above, as the lines take both of their warehouse numbers from
    // it.
    RestoreLines(key);
    RefIsMR = FieldText(ThinOrders, "REF_TICKET_ID").startsWith(QLatin1String("MR"));
    ShowHeaderTexts();
    // Closed so that the print items of the ticket shown before don't stay open under this one.
    ThinTicketPrintItems.Close();
    // Showing a ticket changes the purchase order edit's text even when it reads the same.
    EditPurchOrderChange();
    wait.End();
    SetFormOptions();
    // Cleared after all the loading and showing, because filling the controls can run the same
    // handlers as the user's typing.
    Ticket.ServicesChanged = false;
    ForExistingTicket() = false;
    GoToTab(Tab_Ticket);
    return true;
}

// Copies the stored lines into the memory table, skipping rows without a service key. Loading is
// set during the copy and the change flag cleared after it, so a ticket just opened counts as
// unchanged.
void TFTruckTicket::RestoreLines(int key)
{
    EnsureEditTabs();
    TGridsDisabled off({DBGridTicket});
    Ticket.Loading = true;
    ThinOpen(&ThinRestoreTicketItems, {key});
    const int house = FieldInt(RxTickets, "HOUSE_UNIQUENUM");
    const int dest = FieldInt(RxTickets, "DEST_HOUSE_UNIQUENUM");
    if (ThinRestoreTicketItems.Active())
        for (ThinRestoreTicketItems.First(); !ThinRestoreTicketItems.Eof(); ThinRestoreTicketItems.Next()) {
            TThinClientDataSet& i = ThinRestoreTicketItems;
            if (FieldInt(i, "SERV_UNIQUENUM") <= 0) continue;
            const QString method = FieldText(i, "BILLING_METHOD");
            const double price = ServiceTicket::IsPriceOverride(method) || i.FieldByName("SERV_PRICE")->IsNull()
                                     ? i.FieldByName("SERV_PRICE_PREVIOUS")->AsFloat()
                                     : i.FieldByName("SERV_PRICE")->AsFloat();
            RxTicketItems.Append();
            SetField(RxTicketItems, "House_UniqueNum", house);
            SetField(RxTicketItems, "Dest_House_UniqueNum", dest);
            SetField(RxTicketItems, "Serv_UniqueNum", FieldInt(i, "SERV_UNIQUENUM"));
            SetField(RxTicketItems, "Serv_Qty", i.FieldByName("SERV_QTY")->AsFloat());
            SetField(RxTicketItems, "Billing_Method", method);
            SetField(RxTicketItems, "Serv_Total", i.FieldByName("SERV_TOTAL")->AsFloat());
            SetField(RxTicketItems, "Serv_Type", FieldText(i, "SERV_TYPE"));
            SetField(RxTicketItems, "Serv_Name", FieldText(i, "SERV_NAME"));
            SetField(RxTicketItems, "Serv_Price", price);
            SetField(RxTicketItems, "Serv_Price_Previous", price);
            ++Ticket.SortCounter;
            // The 1000 added to a tax sorts it behind the services. If the third of four lines is
            // a tax, the numbers are 1, 2, 1003 and 4. This holds as long as fewer than 1000 lines
            // follow the tax.
            SetField(RxTicketItems, "Sort_Order", Ticket.SortCounter + (ServiceTicket::IsTax(method) ? 1000 : 0));
            RxTicketItems.Post();
        }
    Ticket.Loading = false;
    Ticket.ServicesChanged = false;
}

// Starts a reference change: saves the open ticket's details in RefChange and shows the orders
// list to pick from. The change itself is made in DBGridOrdersRODblClick. A final ticket needs the
// sub-admin right.
void TFTruckTicket::DBRefTicketDblClick()
{
    if (!HasRow(&ThinOrders)) return;
    if (FieldText(ThinOrders, "TICKET_TYPE") == Fam.Final && !HasRight(urSubAdmin)) return;
    // Must be set before the tab changes: PageControlChange reads it for the toolbar, and the
    // lookup reads it to list tickets to refer to instead of prepared ones.
    RefChangeActive = true;
    RefChange.Key = FieldInt(ThinOrders, "TICKET_UNIQUENUM");
    RefChange.Type = FieldText(ThinOrders, "TICKET_TYPE");
    RefChange.Id = FieldText(ThinOrders, "TICKET_ID");
    RefChange.OldRef = FieldInt(ThinOrders, "REF_TICKET_UNIQUENUM");
    RefChange.OldRefId = FieldText(ThinOrders, "REF_TICKET_ID");
    RefChange.Mud = FieldInt(ThinOrders, "MUD_UNIQUENUM");
    Ticket.ServicesChanged = false;
    PageControl->Pages(0)->SetTabVisible(true);
    Tab_Orders->SetTabVisible(true);
    PageControl->SetActivePage(Tab_Orders);
    PageControlChange();
}

void TFTruckTicket::BtClearRefClick()
{
    if (!HasRow(&ThinOrders) || FieldInt(ThinOrders, "REF_TICKET_UNIQUENUM") == 0) return;
    if (FieldText(ThinOrders, "TICKET_TYPE") == Fam.Final && !HasRight(urSubAdmin)) return;
    if (ShowMessageBox("Clear Ticket Reference of " + FieldText(ThinOrders, "TICKET_ID") + " ?", mtConfirmation,
                       mbYes | mbNo) != mrYes)
        return;
    try {
        // The statement goes to the session's current ticket, which OpenRow set from the list's
        // row. The list is then reread before the header texts are shown, so that they no longer
        // show the old reference.
        ExecSQLAndCommit(StatementText(QStringLiteral("Update_TICKETS"), QStringLiteral("REF_TICKET_UNIQUENUM_NULL"),
                                       {{QStringLiteral("VALUE"), QVN_Login().CurrentTicketUniqueNum}}));
        CommitRetain();
        ThinOrders.ReopenKeepPosition();
        ShowHeaderTexts();
    } catch (const std::exception&) {
    }
}

// Prints one queued ticket by narrowing the reprint list to its key and using the normal print
// path. It returns false when the ticket can't be read.
bool TFTruckTicket::PrintQueue(QWidget* menu)
{
    (void)menu;
    TQVN_Session& s = QVN_Login();
    s.PrintQueueRunning = true;
    bool printed = false;
    PageControl->SetActivePage(Tab_Reprint);
    try {
        if (ThinOpen(&ThinOrders, ListArgs(s.CurrentHouseUniqueNum, Fam.Final, QString::number(s.PrintQueueTicketUniqueNum),
                                           "%%", "%%", "%%", NoListDate(), NoListDate()))) {
            PrintTicketFrom(false);
            printed = true;
        }
    } catch (...) {
        // The flag must not outlive the call, so it is reset on this way out too, and the
        // exception then goes on to the caller.
        s.PrintQueueRunning = false;
        throw;
    }
    s.PrintQueueRunning = false;
    return printed;
}
