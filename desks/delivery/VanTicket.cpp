// The van desk: the truck desk's lists, editor, services, saving and printing with the
// van family's rules; its own header (destination, invoice-to, van, damages) and its
// rental ticket report.

#include "desks/delivery/VanTicket.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FDBMemo.h"
#include "app/MyMessages.h"
#include "app/QVNLogin.h"
#include "app/Session.h"
#include "app/SideWindows.h"
#include "app/TicketTools.h"
#include "app/Utils.h"
#include "desks/delivery/OrderDeskShared.h"
#include "platform/data/Field.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/PopupMenu.h"

#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>

using namespace OrderDeskShared;
using namespace qvn::report;

namespace {

// These values are the item data of ComboDestination, the results of DestinationRule and what
// PrintDestination is compared with, so they are codes and not list positions: "Customer" is the
// second entry, at index 1, but its value is 2.
enum { dWellsite = 0, dCustomer = 2 };

// The US English locale is fixed, so the text doesn't follow the machine's regional settings:
// 1234.5 gives "$1,234.50". The sign comes from the number, so -12.5 gives "$-12.50".
QString Money(double v) { return "$" + QLocale(QLocale::English, QLocale::UnitedStates).toString(v, 'f', 2); }
// A null value or one that doesn't convert to a date gives an empty string, so a missing date
// prints as a blank. 5 March 2024 gives "MAR 05, 2024", with English month names on every machine.
QString DateText(const QVariant& v)
{
    const QDate d = v.toDate();
    return d.isValid() ? QLocale(QLocale::English).toString(d, "MMM dd, yyyy").toUpper() : QString();
}

}  // namespace

TFBase* CreateVanTicket(QWidget* owner) { return new TFVanTicket(owner); }

TFVanTicket::TFVanTicket(QWidget* owner) : TFTruckTicket(TServiceFamily::Van(), "TFVanTicket", owner)
{
    setObjectName("FVanTicket");
    // The frame shows "Show LSD Info" only for a row with a ship-to LSD; here any row has it.
    DSThinOrders.OnDataChange = [this, frame = DSThinOrders.OnDataChange](TDataSource* source, TField* field) {
        // The earlier handler was copied into the capture before the assignment replaced it. It
        // runs first so that the visibility set below has the last word over the frame's own
        // choice.
        if (frame) frame(source, field);
        // Notifications that name a single field are skipped, so the button is worked out again
        // only for the others, and only while the reprint tab is showing and the user holds
        // urSubAdmin.
        if (!field && PageControl->ActivePage() == Tab_Reprint && HasRight(urSubAdmin))
            BtShowLSDInfo()->setVisible(HasRow(&ThinOrders));
    };
    // The van lists' own columns, titles as the van desk shows them.
    DBGridOrdersRO->SetSelected({"TICKET_ID\t12\tTicket~Identification", "VT_COMPLETED\t2\tC",
                                 "REF_TICKET_ID\t12\tReference~Ticket", "ISSUEDATE\t10\tDelivery~Date",
                                 "MUD_NAME\t20\tCustomer", "PURCHASEORDER\t12\tPO:", "TDATE\t10\tDate",
                                 "TTIME\t8\tTime", "USER_NAME\t12\tPrepared~By", "LOCK_USER_NAME\t12\tIn Use~by"});
    BuildVanReport();
    // The truck desk built the reprint menu before this desk was one.
    ReprintMenuBuilt();
}

void TFVanTicket::ReprintTabMade()
{
    // The base call has to come first: the disconnects below can only drop connections that
    // already exist. Each one removes everything the button has connected to this desk, so a click
    // runs the van handler alone and not the truck handler as well.
    TFTruckTicket::ReprintTabMade();
    disconnect(BTNote(), nullptr, this, nullptr);
    connect(BTNote(), &TColorSpeedButton::clicked, this, [this] { BTNoteClick(); });
    disconnect(BtShowLSDInfo(), nullptr, this, nullptr);
    connect(BtShowLSDInfo(), &TColorSpeedButton::clicked, this, [this] { BtShowLSDInfoClick(); });
}

void TFVanTicket::ReprintTabStyled()
{
    // The van's own reprint columns, over what the styling made of the truck's.
    DBGridReprint()->SetSelected({"TICKET_ID\t12\tV/T Tickets", "PRINTED\t2\tP", "VT_COMPLETED\t2\tC",
                                  "REF_TICKET_ID\t12\tRefernce~Tickets", "ISSUEDATE\t10\tDelivery~Date",
                                  "CUST_NAME\t20\tCustomer", "PURCHASEORDER\t12\tPO:",
                                  "DATETIMECOMPLETED\t10\tDate|~Posted", "LASTUSER_NAME\t12\tCreated~by",
                                  "LOCK_USER_NAME\t12\tIn Use~by"});
}

void TFVanTicket::EditTabsStyled()
{
    // The truck styling goes first, so that the hiding and retitling below is applied on top of it
    // and isn't undone by it.
    TFTruckTicket::EditTabsStyled();
    // A van ticket has no truck, driver, comments picker, work performed or warehouse
    // destination; its description is the damages text.
    for (QWidget* w : {static_cast<QWidget*>(PTruck), static_cast<QWidget*>(BtComments),
                       static_cast<QWidget*>(DBWorkPerformed), static_cast<QWidget*>(GShipToWareHouse),
                       static_cast<QWidget*>(GShipToCustomer)})
        w->hide();
    if (auto* l = findChild<QLabel*>("LWorkPerformed")) l->hide();
    // The labels are looked up by object name, and findChild returns null when there is none, so
    // each result is tested before use.
    if (auto* l = findChild<QLabel*>("LComments")) l->setText("Damages");
    if (auto* l = findChild<QLabel*>("LVan")) l->setText("Van / Hi-Boy");
    GShipToSite->setTitle("Ship To");
    // DBDamages is a second pointer to the same memo, not a new control: whatever is done through
    // DBComments still shows here. After the rename, a findChild by the memo's earlier object name
    // no longer finds it.
    DBDamages = DBComments;
    DBDamages->setObjectName("DBDamages");
    // A click lands on the memo's viewport, which a filter on the memo never sees.
    DBDamages->OnClick = [this](TDBMemo*) { DBDamagesClick(); };
    // The entries are rebuilt with the codes as item data, because the choice is judged by that
    // value and not by its position in the list.
    ComboDestination->clear();
    ComboDestination->addItem("Wellsite", dWellsite);
    ComboDestination->addItem("Customer", dCustomer);
    // The well site and customer come from the referenced ticket: these buttons do nothing.
    disconnect(BtShipToLsd, nullptr, this, nullptr);
    disconnect(BtShipToCustomer, nullptr, this, nullptr);
}

// ---------------------------------------------------------------------------------------
// Header

int TFVanTicket::DestinationRule(int soldTo, int shipTo, int destHouse, int house) const
{
    // The order of the tests matters, and 0 is a real answer, so "no match" has to be -1. Sold-to
    // 5 with ship-to 7 gives dWellsite. Ship-to 0 with destination house 3, seen from house 1,
    // gives dCustomer; the same destination seen from house 3 gives -1. A ship-to of 7 without a
    // sold-to also gives -1, since the second test wants no ship-to at all.
    if (soldTo > 0 && shipTo > 0) return dWellsite;
    if (shipTo < 1 && destHouse > 0 && destHouse != house) return dCustomer;
    return -1;
}

void TFVanTicket::ShowDestinationGroup(int index)
{
    // The index is ignored because both destinations use the one "Ship To" group. The other two
    // groups are hidden again here in case something has shown them since the tab was styled.
    EnsureEditTabs();
    (void)index;
    GShipToSite->show();
    GShipToCustomer->hide();
    GShipToWareHouse->hide();
    DBComboSalesType->setEnabled(true);
}

void TFVanTicket::ComboDestinationChange()
{
    EnsureEditTabs();
    TQVN_Session& s = QVN_Login();
    if (!RxTickets.Active() || RxTickets.IsEmpty()) return;
    // Loading is raised while the header is written from code. Its earlier value is kept and put
    // back rather than cleared, so a call made in the middle of a load doesn't end that load's
    // protection.
    const bool was = Ticket.Loading;
    const bool changed = Ticket.ServicesChanged;
    Ticket.Loading = true;
    DBComboSalesType->setEnabled(true);
    // Only the well site choice writes the site numbers, and it gives sold-to and ship-to the same
    // picked site. Choosing Customer leaves both numbers as they were.
    if (DestinationEntry() == dWellsite) {
        GShipToSite->show();
        SetHeader("SoldToSite_UniqueNum", s.PickedSiteUniqueNum);
        SetHeader("ShipToSite_UniqueNum", s.PickedSiteUniqueNum);
    }
    // Either way the ticket's mud company is invoiced.
    SetHeader("MudStock_UniqueNum", FieldInt(RxTickets, "MUD_UNIQUENUM"));
    // The charge fields are copied into the header as text beside the company number, so number,
    // name, address and Sales_Type have to be written together or the invoice block would describe
    // two different parties.
    SetHeader("Charge_Name", FieldText(RxTickets, "MCharge_Name"));
    SetHeader("Charge_Address", FieldText(RxTickets, "MCharge_Address"));
    SetHeader("Charge_City", FieldText(RxTickets, "MCharge_City"));
    SetHeader("Charge_Postal", FieldText(RxTickets, "MCharge_Postal"));
    SetHeader("Sales_Type", "M");
    PostHeader();
    Ticket.Loading = was;
    // The header did change: the next close asks to save it.
    Ticket.ServicesChanged = true;
    (void)changed;
}

// Switches the invoiced party: entry 0 bills the customer, entry 1 the mud company. The party's
// number goes to MudStock_UniqueNum and its address to the Charge fields. Any other index, such as
// -1 for no selection, writes nothing.
void TFVanTicket::DBComboSalesTypeCloseUp()
{
    EnsureEditTabs();
    if (!RxTickets.Active() || RxTickets.IsEmpty()) return;
    const bool was = Ticket.Loading;
    const int mudStock = FieldInt(RxTickets, "MudStock_UniqueNum");
    bool wrote = false;
    Ticket.Loading = true;
    if (DBComboSalesType->currentIndex() == 0) {
        const int customer = FieldInt(RxTickets, "CUST_UNIQUENUM");
        // Nothing is rewritten when the customer is already the one invoiced: with MudStock 12 and
        // customer 12 the lookup isn't even opened. With MudStock 40 and customer 12 the row for
        // 12 is opened and copied in. If ThinOpen returns false the header keeps its present party
        // and Sales_Type.
        if (mudStock != customer && ThinOpen(&ThinShipToCustomers, {customer})) {
            SetHeader("MudStock_UniqueNum", FieldInt(ThinShipToCustomers, "MUD_UNIQUENUM"));
            SetHeader("Charge_Name", FieldText(ThinShipToCustomers, "MUD_NAME"));
            SetHeader("Charge_Address", FieldText(ThinShipToCustomers, "ADDRESS"));
            SetHeader("Charge_City", FieldText(ThinShipToCustomers, "CITY"));
            SetHeader("Charge_Postal", FieldText(ThinShipToCustomers, "POSTALCODE"));
            SetHeader("Sales_Type", "C");
            wrote = true;
        }
    } else if (DBComboSalesType->currentIndex() == 1) {
        const int mud = FieldInt(RxTickets, "MUD_UNIQUENUM");
        // The mud company's details are already in the ticket's own MCharge fields, so this way
        // back needs no lookup.
        if (mudStock != mud) {
            SetHeader("MudStock_UniqueNum", mud);
            SetHeader("Charge_Name", FieldText(RxTickets, "MCharge_Name"));
            SetHeader("Charge_Address", FieldText(RxTickets, "MCharge_Address"));
            SetHeader("Charge_City", FieldText(RxTickets, "MCharge_City"));
            SetHeader("Charge_Postal", FieldText(RxTickets, "MCharge_Postal"));
            SetHeader("Sales_Type", "M");
            wrote = true;
        }
    }
    // The post happens while Loading is still raised; the flag goes back to its earlier value only
    // afterwards.
    PostHeader();
    Ticket.Loading = was;
    // Reopening the list and picking the same party leaves wrote false, so that alone doesn't mark
    // the ticket as changed.
    if (wrote) Ticket.ServicesChanged = true;
}

void TFVanTicket::GetVehicles()
{
    EnsureEditTabs();
    // Read again for every ticket: the list follows the current warehouse.
    DBLookupVan->clear();
    // The blank first entry carries 0, the value for "no van", so a ticket without a van has an
    // entry to stand on.
    DBLookupVan->addItem(QString(), 0);
    if (ThinOpen(&DM->ThinVans, {QVN_Login().CurrentHouseUniqueNum}))
        for (DM->ThinVans.First(); !DM->ThinVans.Eof(); DM->ThinVans.Next())
            DBLookupVan->addItem(FieldText(DM->ThinVans, "VEH_ID"), FieldInt(DM->ThinVans, "VAN_UNIQUENUM"));
    PTruck->hide();
    // The blank entry is always counted, so more than one means that at least one van was loaded.
    // A warehouse without vans has a count of 1 and the panel is hidden.
    PVan->setVisible(DBLookupVan->count() > 1);
    // findData gives -1 when the ticket's van isn't in the current warehouse's list; max turns
    // that into 0, which selects the blank entry instead of leaving the box without a selection.
    DBLookupVan->setCurrentIndex(std::max(0, DBLookupVan->findData(FieldInt(RxTickets, "Van_UniqueNum"))));
}

void TFVanTicket::DBDamagesClick()
{
    EnsureEditTabs();
    if (!RxTickets.Active() || RxTickets.IsEmpty()) return;
    auto* memo = new TFDBMemo(this);
    memo->setWindowTitle("Damages");
    // The dialog's memo is bound to the ticket header's own data source, so it works on the same
    // Description field as the box on the tab. exec returns only when the dialog closes, and the
    // header texts are then shown afresh.
    memo->DBMemo->SetDataSource(&Ticket.DSRxTickets);
    memo->DBMemo->SetDataField(QStringLiteral("Description"));
    memo->exec();
    ShowHeaderTexts();
}

void TFVanTicket::BTNoteClick()
{
    // Any row takes a note here, posted or not.
    if (!HasRow(&ThinOrders)) return;
    // Updates are applied before the dialog opens, ahead of any edit to the note. The note itself
    // is bound to the current row of ThinOrders, in PickComment.
    DoApplyUpdates();
    auto* memo = new TFDBMemo(this);
    memo->setWindowTitle(" Sticky Note: " + FieldText(ThinOrders, "TICKET_ID"));
    QPalette pal = memo->Memo->palette();
    pal.setColor(QPalette::Base, Qt::yellow);
    memo->Memo->setPalette(pal);
    memo->DBMemo->SetDataSource(&DSThinOrders);
    memo->DBMemo->SetDataField(QStringLiteral("PickComment"));
    memo->exec();
}

void TFVanTicket::ReprintMenuBuilt()
{
    for (int i = 0; i < ReprintPopupMenu->Count(); ++i) {
        TMenuItem* item = ReprintPopupMenu->Items(i);
        // Items are matched to the family's duplicate entries by exact caption, so a caption
        // changed in one place only would leave the item with its earlier handler. Items that
        // match no entry keep theirs. The entry is captured by copy because the click comes long
        // after this loop has ended.
        for (const TDupEntry& d : Variant().Duplicates)
            if (item && item->Caption() == d.Caption) item->OnClick = [this, d](TMenuItem*) { DuplicateTicketClick(d); };
    }
}

void TFVanTicket::DuplicateTicketClick(const TDupEntry& entry)
{
    if (!HasRow(&ThinOrders)) return;
    // Only OK goes on; closing the box or answering No leaves everything untouched. The entry
    // supplies both the question asked and the Reverse flag passed on, so one handler serves all
    // the duplicate items.
    if (ShowMessageBox("Duplicate Ticket " + FieldText(ThinOrders, "TICKET_ID") + "\r" + entry.Question, mtConfirmation,
                       mbNo | mbOK) == mrOk)
        DuplicateTicket(FieldInt(ThinOrders, "TICKET_UNIQUENUM"), entry.Reverse);
}

void TFVanTicket::BtShowLSDInfoClick()
{
    if (HasRow(&ThinOrders)) ShowCorrectLSDWindow(BtShowLSDInfo(), &ThinOrders);
}

// Returns false when w requires a van and p has none; a van number of 0 counts as none. A
// VAN_REQUIRED other than "T" lets the ticket through without looking at p.
bool TFVanTicket::VehicleChecks(TThinClientDataSet& w, TThinClientDataSet& p)
{
    if (FieldText(w, "VAN_REQUIRED") == QLatin1String("T") && FieldInt(p, "VAN_UNIQUENUM") == 0) {
        ShowMessageBox(QStringLiteral("Van Missing"), mtError, mbRetry);
        // Moving to the ticket tab helps a user who can pick the van there; while the print queue
        // is running the desk stays on its present tab.
        if (!QVN_Login().PrintQueueRunning) GoToTab(Tab_Ticket);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// The rental ticket

QString TFVanTicket::DisclaimerText(const QString& stored)
{
    // Flattens the stored text to one paragraph: a line feed becomes a space and other characters
    // below 32, such as carriage returns and tabs, are dropped. "One\r\nTwo" becomes "One Two",
    // with a single space because only the line feed leaves one. The result is never longer than
    // the input, so one reserve is enough.
    QString out;
    out.reserve(stored.size());
    for (QChar c : stored) {
        if (c == QChar('\n')) out += QChar(' ');
        else if (c.unicode() >= 32) out += c;
    }
    return out;
}

// Tells tax lines by their text alone. The match is case-sensitive, may fall anywhere in the name
// and includes the trailing space: "GST 5%" is a tax line, while a name that ends in "GST" is not.
bool TFVanTicket::IsPrintedTaxLine(const QString& servName)
{
    return servName.contains(QLatin1String("GST ")) || servName.contains(QLatin1String("PST "));
}

// Lays out the report once, from the constructor, when no ticket has to be open yet. Ticket data
// is therefore read only inside the OnPrint and OnGetText handlers, which run at print time; a
// field read directly in this method would be fixed for every later ticket.
void TFVanTicket::BuildVanReport()
{
    PrintLines.Name = QStringLiteral("PrintLines");
    TppReport& r = ppPLReport;
    r.PaperWidth = 8.5;
    r.PaperHeight = 11;
    // With 0.25 on both sides, the 8.5 page leaves 8.0 across, which is the width given to the
    // subreport below.
    r.MarginLeft = r.MarginTop = r.MarginRight = r.MarginBottom = 0.25;
    // Reads a field of the ticket being printed, with outer spaces removed. The handlers capture
    // this helper by value, since the local itself is gone when they run.
    auto head = [this](const char* field) { return FieldText(ThinTicketPrintItems, QLatin1String(field)).trimmed(); };

    TppBand* h = r.HeaderBand();
    h->Height = 2.6;
    auto text = [](TppBand* band, const char* name, double l, double t, double w, const QString& caption, bool b = true) {
        auto* x = band->Add<TppLabel>(name, l, t, w, 0.18);
        x->Caption = caption;
        x->Font.Size = 8;
        x->Font.Bold = b;
        return x;
    };
    // Adds a variable whose text is fetched by get each time it prints. It takes over OnPrint, so
    // a caller that needs more done there must wrap the handler, as the void date does.
    auto value = [](TppBand* band, const char* name, double l, double t, double w, std::function<QString()> get) {
        auto* v = band->Add<TppVariable>(name, l, t, w, 0.18);
        v->Font.Size = 8;
        v->OnPrint = [get](TppComponent* c) { static_cast<TppVariable*>(c)->Value = get(); };
        return v;
    };
    auto* title = h->Add<TppLabel>("ppListTitle", 2.6, 0.05, 3.4, 0.3);
    title->Caption = "RENTAL TICKET";
    title->Font.Bold = true;
    title->Font.Size = 14;
    title->OnGetText = [this](TppComponent*, QString& t) {
        // The copy title needs a ticket already marked as printed. Warehouse staff printing with
        // PrintMode 0 still get the plain title for such a ticket; with any other PrintMode, or
        // for other users, it reads "(COPY)".
        const bool copy = FieldText(ThinTicketPrintItems, "PRINTED") == QLatin1String("T") &&
                          (!HasRight(urWarehouseStaff) || PrintMode != 0);
        t = copy ? QStringLiteral("RENTAL TICKET (COPY)") : QStringLiteral("RENTAL TICKET");
    };
    auto* page = h->Add<TppSystemVariable>("ppPageNo", 6.6, 0.05, 1.3, 0.2);
    page->VarType = TppVarType::PageSetDesc;
    auto* number = h->Add<TppVariable>("ppDBText44", 5.6, 0.35, 2.3, 0.3);
    number->Font.Bold = true;
    number->Font.Size = 12;
    number->OnPrint = [this](TppComponent* c) { static_cast<TppVariable*>(c)->Value = TicketNumberText(); };
    text(h, "ppLabelRef", 5.6, 0.7, 0.9, "REF:");
    value(h, "ppDBRef", 6.5, 0.7, 1.4, [head] { return head("REF_TICKET_ID"); });
    text(h, "ppLabelDate", 5.6, 0.88, 0.9, "DATE:");
    value(h, "ppDBDate", 6.5, 0.88, 1.4, [this] { return DateText(ThinTicketPrintItems.FieldByName("ISSUEDATE")->Value()); });
    text(h, "ppLabelAccount", 5.6, 1.06, 0.9, "ACCOUNT ID:");
    // Going through a number means a blank account prints as 0 and not as an empty space.
    value(h, "ppDBAccount", 6.5, 1.06, 1.4, [head] { return QString::number(head("MUD_UNIQUENUM").toInt()); });
    text(h, "ppLabelVan", 5.6, 1.24, 0.9, "VAN NO:");
    value(h, "ppDBVan", 6.5, 1.24, 1.4, [head] { return head("VAN_ID"); });

    auto* house = value(h, "ppDBHouseName", 0.1, 0.05, 2.4, [head] { return head("HOUSE_NAME"); });
    house->Font.Bold = true;
    house->Font.Size = 10;
    auto* vtTitle = value(h, "ppDBVTTitle", 0.1, 0.27, 5.4, [head] { return head("VTTITLE"); });
    vtTitle->Font.Size = 9;
    value(h, "ppDBHouseAddress", 0.1, 0.45, 2.6, [head] { return head("HOUSE_ADDRESS"); });
    value(h, "ppDBHousePostal", 0.1, 0.63, 2.6, [head] { return head("HOUSE_POSTALCODE"); });
    text(h, "ppLabelTel", 2.8, 0.45, 0.4, "TEL:");
    value(h, "ppDBHouseTel", 3.2, 0.45, 1.4, [head] { return head("HOUSE_TEL"); });
    text(h, "ppLabelFax", 2.8, 0.63, 0.4, "FAX:");
    value(h, "ppDBHouseFax", 3.2, 0.63, 1.4, [head] { return head("HOUSE_FAX"); });

    text(h, "ppLabelInvoice", 0.1, 1.0, 1.2, "INVOICE TO:");
    value(h, "ppDBMudName", 0.1, 1.18, 2.7, [head] { return head("MUD_NAME"); });
    value(h, "ppDBAddress", 0.1, 1.36, 2.7, [head] { return head("ADDRESS"); });
    value(h, "ppDBCity", 0.1, 1.54, 2.7, [head] { return head("CITY"); });

    // The ship-to block follows the printed ticket's own destination.
    text(h, "ppLabelShipTo", 2.9, 1.0, 1.0, "SHIP TO:");
    value(h, "ppDBCustName", 3.9, 1.0, 1.7, [this, head] {
        return PrintDestination == dCustomer ? head("DEST_HOUSE_NAME") : head("CUST_NAME");
    });
    struct TRow {
        const char* Label;
        const char* Caption;
        const char* CustomerCaption;
        const char* Value;
        const char* Field;
        const char* CustomerField;
    };
    // Each row holds a caption and field for the well site and a second pair for the customer
    // destination, chosen at print time. An empty customer field, as for the rig, keeps the
    // caption and prints no value.
    const TRow rows[] = {{"ppLabelWell", "WELL NAME:", "ADDRESS:", "ppDBWellName", "WELLNAME", "DEST_HOUSE_ADDRESS"},
                         {"ppLabelLsd", "LSD:", "CITY:", "ppDBLsd", "LSDSHIPTO", "DEST_HOUSE_CITY"},
                         {"ppLabelRig", "RIG:", "RIG:", "ppDBRig", "RIG", ""},
                         {"ppLabelAfe", "AFE NO:", "AFE NO:", "ppDBAfe", "AFENUMBER", "AFENUMBER"},
                         {"ppLabelPO", "P.O. NO:", "P.O. NO:", "ppDBPO", "PURCHASEORDER", "PURCHASEORDER"},
                         {"ppLabelWO", "WORK ORDER:", "WORK ORDER:", "ppDBWO", "WORKORDERNUMBER", "WORKORDERNUMBER"}};
    // The rows step down by 0.18: the six start at 1.18 and the last at 2.08, ending at 2.26
    // inside the header's 2.6. Another row needs that much room again.
    double top = 1.18;
    for (const TRow& row : rows) {
        auto* l = text(h, row.Label, 2.9, top, 1.0, row.Caption);
        // Captions and field names are copied into strings for the handlers, because row refers to
        // a local array that no longer exists when the report prints.
        const QString designed = row.Caption, customer = row.CustomerCaption;
        l->OnGetText = [this, designed, customer](TppComponent*, QString& t) {
            t = PrintDestination == dCustomer ? customer : designed;
        };
        const QString field = row.Field, cust = row.CustomerField;
        value(h, row.Value, 3.9, top, 1.7, [this, field, cust] {
            const QString f = PrintDestination == dCustomer ? cust : field;
            return f.isEmpty() ? QString() : FieldText(ThinTicketPrintItems, f).trimmed();
        });
        top += 0.18;
    }
    auto* voided = h->Add<TppLabel>("ppVOID", 5.6, 1.5, 2.3, 0.3);
    voided->Caption = "VOID      VOID";
    voided->Font.Bold = true;
    voided->Font.Size = 14;
    voided->OnPrint = [head](TppComponent* c) { c->Visible = head("VOID") == QLatin1String("T"); };
    auto* voidedAt = value(h, "ppDBDateTimeVoided", 5.6, 1.85, 2.3, [this] {
        const QDateTime at = ThinTicketPrintItems.FieldByName("DATETIMEVOIDED")->Value().toDateTime();
        return at.isValid() ? QLocale(QLocale::English).toString(at, "MMM dd, yyyy hh:mm").toUpper() : QString();
    });
    // The handler set by value() fills in the text, so it is kept and called first; replacing it
    // outright would leave the date empty. The wrapper adds the condition that the ticket is void
    // and has a void date.
    auto voidPrint = voidedAt->OnPrint;
    voidedAt->OnPrint = [this, head, voidPrint](TppComponent* c) {
        voidPrint(c);
        c->Visible = head("VOID") == QLatin1String("T") && !ThinTicketPrintItems.FieldByName("DATETIMEVOIDED")->IsNull();
    };

    // The rented equipment, taxes among them.
    auto* sub = r.DetailBand()->Add<TppSubReport>("ppSubReport1", 0, 0, 8.0, 0.2);
    r.DetailBand()->Height = 0.2;
    TppChildReport* c = sub->Report();
    c->DataPipeline = &ppDBTicketPrintItems;
    // The title and summary bands are wanted even for a ticket without lines, since the damages
    // text sits in the summary.
    c->PrintWhenEmpty = true;
    TppBand* ct = c->TitleBand();
    ct->Height = 0.3;
    text(ct, "ppHService", 0.1, 0.05, 3.0, "RENTED EQUIPMENT");
    text(ct, "ppHBilling", 3.2, 0.05, 1.5, "BILLING METHOD");
    text(ct, "ppHQty", 4.8, 0.05, 0.9, "QUANTITY");
    text(ct, "ppHPrice", 5.8, 0.05, 1.0, "PRICE")->TextAlignment = TppAlignment::Right;
    text(ct, "ppHTotal", 6.9, 0.05, 1.0, "TOTAL")->TextAlignment = TppAlignment::Right;
    TppBand* cd = c->DetailBand();
    cd->Height = 0.2;
    // Reads PrintLines directly and not through the pipeline, so the handlers using it depend on
    // PrintLines standing on the line that is being printed.
    auto line = [this](const char* field) { return FieldText(PrintLines, QLatin1String(field)); };
    auto taxLine = [line] { return IsPrintedTaxLine(line("SERV_NAME")); };
    auto* name = cd->Add<TppDBText>("ppDBServName", 0.1, 0.01, 3.0, 0.18);
    name->DataPipeline = &ppDBTicketPrintItems;
    name->DataField = "SERV_NAME";
    name->Font.Size = 9;
    auto* billing = cd->Add<TppMemo>("ppDBBilling", 3.2, 0.01, 1.5, 0.18);
    billing->Font.Size = 9;
    billing->OnPrint = [line, taxLine](TppComponent* x) {
        // A tax line has no billing method or quantity to show, so both columns are left blank for
        // it.
        static_cast<TppMemo*>(x)->Lines = taxLine() ? QStringList() : QStringList{line("BILLING_METHOD")};
    };
    auto* qty = cd->Add<TppDBText>("ppDBServQty", 4.8, 0.01, 0.9, 0.18);
    qty->DataPipeline = &ppDBTicketPrintItems;
    qty->DataField = "SERV_QTY";
    qty->DisplayFormat = "#0.0";
    qty->Font.Size = 9;
    qty->OnGetText = [this, taxLine](TppComponent*, QString& t) {
        // This text replaces what the field would show: a quantity of 3 prints as "3.0".
        t = taxLine() ? QString() : QString::number(PrintLines.FieldByName("SERV_QTY")->AsFloat(), 'f', 1);
    };
    // Price and total share their handlers and differ only in field, name and left edge, so a
    // change to the money rules here reaches both columns.
    for (auto [fieldName, left] : {std::pair{"SERV_PRICE", 5.8}, std::pair{"SERV_TOTAL", 6.9}}) {
        const QString f = fieldName;
        auto* x = cd->Add<TppDBText>(f == "SERV_PRICE" ? "ppDBServPrice" : "ppDBServTotal", left, 0.01, 1.0, 0.18);
        x->DataPipeline = &ppDBTicketPrintItems;
        x->DataField = f;
        x->Font.Size = 9;
        x->TextAlignment = TppAlignment::Right;
        x->OnGetText = [this, f, taxLine](TppComponent*, QString& t) {
            // When the ticket's TOTALPRICE is null, the tax lines lose their amounts while
            // equipment lines keep theirs. A tax of 7.5 then prints blank, but an equipment price
            // of 150 still prints "$150.00"; with a TOTALPRICE present the tax prints "$7.50".
            const bool noTotal = ThinTicketPrintItems.FieldByName("TOTALPRICE")->IsNull();
            t = taxLine() && noTotal ? QString() : Money(PrintLines.FieldByName(f)->AsFloat());
        };
        x->OnPrint = [this, f](TppComponent* comp) {
            const bool red = FieldText(ThinTicketPrintItems, "NEGTTVTQTYINRED") == QLatin1String("T") &&
                             PrintLines.FieldByName(f)->AsFloat() < 0;
            // Black is set explicitly because the same component prints every line: without it,
            // one red amount would colour the lines after it. Zero is not below 0, so it stays
            // black.
            comp->Font.Color = red ? QColor(0xDD, 0, 0) : QColor(Qt::black);
        };
    }
    TppBand* cs = c->SummaryBand();
    cs->Height = 0.6;
    text(cs, "ppLDamages", 0.1, 0.1, 1.0, "DAMAGES:");
    auto* damages = cs->Add<TppMemo>("ppMemoDamages", 1.1, 0.1, 6.8, 0.4);
    damages->Font.Size = 8;
    // Stretch lets a long damages text grow past the 0.4 set here instead of being cut off.
    damages->Stretch = true;
    damages->OnPrint = [head](TppComponent* x) { static_cast<TppMemo*>(x)->Lines = head("DESCRIPTION").split('\n'); };

    // Footer: signatures, the office box and the disclaimer.
    TppBand* f = r.FooterBand();
    // The lowest item, the disclaimer, starts at 1.54 and is 0.8 high, so it ends at 2.34 and the
    // band's 2.5 holds it.
    f->Height = 2.5;
    text(f, "ppLSign1", 0.1, 0.1, 3.4, "X ______________________________", false);
    text(f, "ppLReceived", 0.1, 0.28, 3.4, "ABOVE GOODS RECEIVED IN GOOD ORDER");
    text(f, "ppLDate1", 0.1, 0.46, 1.6, "Date:");
    text(f, "ppLSign2", 4.0, 0.1, 3.4, "X ______________________________", false);
    text(f, "ppLReceived2", 4.0, 0.28, 3.4, "ABOVE GOODS RECEIVED");
    text(f, "ppLDate2", 4.0, 0.46, 1.6, "Date:");
    text(f, "ppLPickup", 0.1, 0.68, 1.6, "Pickup:");
    text(f, "ppLDelivered", 4.0, 0.68, 2.0, "Signed: Delivered:");
    text(f, "ppLOffice", 0.1, 0.92, 2.0, "FOR OFFICE USE ONLY");
    value(f, "ppDBOfficeDate", 2.2, 0.92, 1.6, [this] { return DateText(ThinTicketPrintItems.FieldByName("ISSUEDATE")->Value()); });
    text(f, "ppLPrinted", 0.1, 1.12, 0.6, "Printed", false);
    value(f, "ppDBUniqueNum", 0.7, 1.12, 1.2, [head] { return head("TICKET_UNIQUENUM"); });
    text(f, "ppLUser", 2.2, 1.12, 0.5, "User :", false);
    // This is the user logged in when the report prints, not a name stored on the ticket.
    value(f, "ppDBUser", 2.7, 1.12, 1.6, [] { return QVN_Login().UserName; });
    // A line of its own: beside the user it ran past the page's edge.
    value(f, "ppProducedBy", 0.1, 1.3, 7.8, [] { return QVN_LoginForm ? QVN_LoginForm->ProducedByText() : QString(); });
    auto* disclaimer = f->Add<TppMemo>("ppMemoDisclaimer", 0.1, 1.54, 7.8, 0.8);
    disclaimer->Font.Size = 7;
    disclaimer->OnPrint = [this](TppComponent* x) {
        // The cleaned text goes in as a single entry, so the memo's width decides the line breaks
        // and not those typed into the stored disclaimer.
        static_cast<TppMemo*>(x)->Lines = QStringList{DisclaimerText(FieldText(ThinTicketPrintItems, "VTDISCLAIMER"))};
    };
}
