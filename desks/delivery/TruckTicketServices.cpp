// The truck desk's "Edit Services": the warehouse's services and taxes, the ticket's
// lines, their pricing and the totals.

#include "desks/delivery/TruckTicket.h"

#include "app/AppError.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "desks/delivery/OrderDeskShared.h"
#include "platform/data/DataError.h"
#include "platform/data/Field.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

using namespace OrderDeskShared;

namespace {

QString Money(double v) { return QLocale(QLocale::English, QLocale::UnitedStates).toString(v, 'f', 2); }

}  // namespace

// Lays out Tab_Products and wires its controls: lookup, quantity and buttons on top, the service
// list below them, then the ticket's own lines and the total. The two grids read different data,
// DBServices from ThinServices and DBGridTicket from the ticket's items. The handlers mostly
// forward to methods that call EnsureEditTabs first, because they use the widgets created here.
void TFTruckTicket::BuildServices()
{
    QWidget* host = Tab_Products;
    auto* l = new QVBoxLayout(host);
    auto button = [host](const char* name, const QString& caption) {
        auto* b = new TColorSpeedButton(host);
        b->setObjectName(QLatin1String(name));
        b->SetCaption(caption);
        b->setMinimumWidth(110);
        return b;
    };
    auto* top = new QHBoxLayout;
    ELookUpServices = new TLookupEdit(host);
    ELookUpServices->setObjectName("ELookUpServices");
    Eqty = new TAdvEdit(host);
    Eqty->setObjectName("Eqty");
    // Negative quantities are accepted; the ticket grid paints them white on red.
    Eqty->SetSigned(true);
    BtAddService = button("BtAddService", "Add Service");
    BtTaxes = button("BtTaxes", Fam.ShowTaxes);
    BtShowAll = button("BtShowAll", "Show All");
    top->addWidget(new QLabel("LookUp", host));
    top->addWidget(ELookUpServices, 1);
    top->addWidget(new QLabel("Qty", host));
    top->addWidget(Eqty);
    top->addWidget(BtAddService);
    top->addWidget(BtTaxes);
    top->addWidget(BtShowAll);
    l->addLayout(top);
    DBServices = new TwwDBGrid(host);
    DBServices->setObjectName("DBServices");
    DBServices->SetDataSource(&DSThinServices);
    DBServices->SetSelected({"SERV_NAME\t40\tWarehouse Services\tF", "SERV_PRICE\t10\t" + Fam.PriceTitle,
                             "BILLING_METHOD\t20\tBilling Method"});
    DBServices->setToolTip("Sort");
    l->addWidget(DBServices, 1);
    LTicketRef = new QLabel("Ticket Refernce", host);
    LTicketRef->setObjectName("LTicketRef");
    l->addWidget(LTicketRef);
    DBGridTicket = new TwwDBGrid(host);
    DBGridTicket->setObjectName("DBGridTicket");
    DBGridTicket->SetDataSource(&Ticket.DSRxTicketItems);
    DBGridTicket->SetSelected({"Serv_Qty\t8\tQty", "Serv_Name\t40\tWarehouse Services", "Billing_Method\t16\tBilling Method",
                               "Serv_Price\t10\tPrice", "Serv_Total\t12\tTotal"});
    l->addWidget(DBGridTicket, 1);
    auto* bottom = new QHBoxLayout;
    LTotal = new QLabel("Total ", host);
    LTotal->setObjectName("LTotal");
    TPTotalPrice = new QLabel(host);
    TPTotalPrice->setObjectName("TPTotalPrice");
    bottom->addStretch(1);
    bottom->addWidget(LTotal);
    bottom->addWidget(TPTotalPrice);
    l->addLayout(bottom);

    // FLookupAttached is the switch between typing and code: while it is false, a change of the
    // lookup's text starts no search.
    ELookUpServices->OnChange = [this](TLookupEdit*) {
        if (FLookupAttached) ELookUpServicesChange();
    };
    // Enter (13) and Tab (9) both commit the quantity. The key is replaced with a null character
    // before the line is added, since EqtyKeyPress moves the focus itself.
    Eqty->OnKeyPress = [this](TAdvEdit*, QChar& key) {
        if (key == QChar(13) || key == QChar(9)) {
            key = QChar();
            EqtyKeyPress();
        }
    };
    DBServices->OnDblClick = [this](TwwDBGrid*) { DBServicesDblClick(); };
    connect(BtTaxes, &TColorSpeedButton::clicked, this, [this] { BtTaxesClick(); });
    connect(BtShowAll, &TColorSpeedButton::clicked, this, [this] { BtShowAllClick(); });
    connect(BtAddService, &TColorSpeedButton::clicked, this, [this] { BtAddServiceClick(); });
    // These four widgets report their focus changes to eventFilter, which tracks the active grid
    // and saves the service list when it loses focus.
    for (QWidget* w : {static_cast<QWidget*>(ELookUpServices), static_cast<QWidget*>(DBGridTicket),
                       static_cast<QWidget*>(DBServices), static_cast<QWidget*>(Eqty)})
        w->installEventFilter(this);

    // Lines are named, billed and totalled from the list; quantity and price are typed.
    const bool zeroQty = Fam.ShowZeroQty;
    // The field handlers are attached each time the dataset opens. They change only the text
    // shown, so pricing still reads the stored numbers. A field that is not found is skipped.
    RxTicketItems.AfterOpen = [zeroQty](TDataSet* d) {
        for (const char* f : {"Serv_Name", "Billing_Method", "Serv_Total", "Serv_Type"})
            if (TField* x = d->FindField(QLatin1String(f))) x->ReadOnly = true;
        auto tax = [d] { return ServiceTicket::IsTax(FieldText(*d, "Billing_Method")); };
        // Quantity is blank on an empty dataset and on tax lines. A zero shows as "0" only when
        // ShowZeroQty is set, otherwise as blank; 2.5 shows as "2.5" either way.
        if (TField* q = d->FindField("Serv_Qty"))
            q->OnGetText = [tax, zeroQty](TField* f, QString& text, bool) {
                text = (f->DataSet()->IsEmpty() || tax() || (!zeroQty && f->AsFloat() == 0)) ? QString()
                                                                                              : QString::number(f->AsFloat());
            };
        // For a tax line Serv_Price goes into the label built by TaxLabel, which is why the price
        // column below stays blank on those lines.
        if (TField* n = d->FindField("Serv_Name"))
            n->OnGetText = [tax, d](TField* f, QString& text, bool) {
                text = f->AsString();
                if (tax()) text = ServiceTicket::TaxLabel(text, d->FieldByName("Serv_Price")->AsFloat());
            };
        if (TField* p = d->FindField("Serv_Price"))
            p->OnGetText = [tax](TField* f, QString& text, bool) { text = tax() ? QString() : Money(f->AsFloat()); };
    };
    // Each posted line reprices the whole ticket. GetTotalPrice holds a re-entry guard, so posts
    // made while it stores the lines do not start it again.
    RxTicketItems.AfterPost = [this](TDataSet*) { GetTotalPrice(); };
    DBGridTicket->OnCalcCellColors = [this](TGridCell& c, TCellColors& colors) {
        if (!c.Field) return;
        const QString f = c.Field->FieldName.toUpper();
        const bool tax = ServiceTicket::IsTax(c.AsString("Billing_Method"));
        // The selection colours win over the others, so a selected cell shows neither the negative
        // nor the override marking.
        if (c.Highlight) {
            GridCellHighlight(colors);
        } else if (f == QLatin1String("SERV_QTY") && !tax) {
            const bool negative = c.AsString("Serv_Qty").toDouble() < 0;
            colors.Brush = negative ? QColor(0xDD, 0, 0) : QColor(0, 0xFF, 0xFF);
            colors.FontColor = negative ? Qt::white : Qt::black;
        } else if (f == QLatin1String("SERV_PRICE") || f == QLatin1String("SERV_TOTAL")) {
            // The upper-cased column name doubles as the field to read, so price and total share
            // this test. Text that is not a number converts to 0 and stays black.
            colors.FontColor = c.AsString(f.toLatin1().constData()).toDouble() < 0 ? QColor(0xDD, 0, 0) : Qt::black;
            if (!Fam.ShowZeroQty && f == QLatin1String("SERV_PRICE") &&
                ServiceTicket::IsPriceOverride(c.AsString("Billing_Method")))
                colors.Brush = QColor(0, 0xFF, 0xFF);
        }
        AutoFitGridWidth(c.Grid, c.Field);
    };
    // The override test looks at the ticket's current line, not at the service row being painted,
    // so the price cells of all unselected rows change together.
    DBServices->OnCalcCellColors = [this](TGridCell& c, TCellColors& colors) {
        if (c.Highlight) GridCellHighlight(colors);
        else if (c.Field && c.Field->FieldName.toUpper() == QLatin1String("SERV_PRICE")) {
            colors.FontColor = c.AsString("SERV_PRICE").toDouble() < 0 ? QColor(0xDD, 0, 0) : Qt::black;
            // The van desk marks the current line's price override on the service list.
            if (Fam.ShowZeroQty && Is_Price_Override()) colors.Brush = QColor(0, 0xFF, 0xFF);
        }
        AutoFitGridWidth(c.Grid, c.Field);
    };
}

// Keeps LineGridActive in step with the focus and triggers the save of the service list. Events
// are passed on to the base class, except a double click on DBRefTicket, which is consumed here.
bool TFTruckTicket::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == ELookUpServices || watched == DBGridTicket) LineGridActive = true;
        else if (watched == DBServices) LineGridActive = false;
        else if (watched == Eqty && FLookupAttached) SafeSetFocus(DBServices);
    } else if (event->type() == QEvent::FocusOut && watched == DBServices) {
        DBServicesExit();
    } else if (event->type() == QEvent::MouseButtonDblClick && watched == DBRefTicket) {
        DBRefTicketDblClick();
        return true;
    }
    return TDeskFrame::eventFilter(watched, event);
}

// Sets the lookup's text without starting a search. The earlier switch value is restored rather
// than forced to true, so a caller that had detached the lookup stays detached.
void TFTruckTicket::SetServiceLookupQuiet(const QString& text)
{
    EnsureEditTabs();
    const bool attached = FLookupAttached;
    FLookupAttached = false;
    ELookUpServices->SetLookupText(text);
    FLookupAttached = attached;
}

// Searches the service list as the user types. PrepareLookupText receives the previous text, may
// change it, and decides whether a query is due; the result is remembered even when no query
// follows.
void TFTruckTicket::ELookUpServicesChange()
{
    EnsureEditTabs();
    if (!ELookUpServices->isEnabled() || MsgNeedToPost()) return;
    QString text = FLastServicesText;
    const bool search = PrepareLookupText(ELookUpServices, text);
    FLastServicesText = text;
    if (!search) return;
    // A lone "*" becomes an empty pattern, so the query gets "%" and matches every name; "FUEL"
    // gives "FUEL%". The pattern is kept because the tax toggle and Add Service reuse it.
    ServiceLookupPattern = text == QLatin1String("*") ? QString() : text;
    try {
        ThinOpen(&ThinServices, {QVN_Login().CurrentHouseUniqueNum, ServiceLookupPattern + "%", TaxFilter});
        if (ThinServices.Active()) ThinServices.First();
    } catch (const std::exception&) {
    }
}

// Works through the lookup's change handler instead of opening the query here. The remembered text
// is cleared first so that the new entry is not compared with the last search.
void TFTruckTicket::BtShowAllClick()
{
    EnsureEditTabs();
    FLastServicesText.clear();
    ELookUpServices->SetLookupText(QStringLiteral("#"));
}

// Switches the list between services and taxes. The button's caption is the state: it names the
// list the next click will show, so ShowTaxes must contain "Tax" and ShowServices must not.
void TFTruckTicket::BtTaxesClick()
{
    EnsureEditTabs();
    const bool toTaxes = BtTaxes->Caption().contains("Tax");
    BtTaxes->SetCaption(toTaxes ? Fam.ShowServices : Fam.ShowTaxes);
    TaxFilter = toTaxes ? "T" : "F";
    if (!Fam.QuietTaxToggle)
        DBServices->SetSelected({toTaxes ? "SERV_NAME\t40\tWarehouse Taxes\tF" : "SERV_NAME\t40\tWarehouse Services\tF",
                                 "SERV_PRICE\t10\t" + Fam.PriceTitle, "BILLING_METHOD\t20\tBilling Method"});
    const bool found = ThinOpen(&ThinServices, {QVN_Login().CurrentHouseUniqueNum, ServiceLookupPattern + "%", TaxFilter});
    // With no taxes to show, the second call flips the list back to services. It cannot recurse
    // further, because toTaxes is false by then.
    if (!found && toTaxes && !Fam.QuietTaxToggle) {
        ShowMessageBox(QStringLiteral("No Taxes are set up in your warehouse administration"), mtInformation, mbOK);
        BtTaxesClick();
    }
}

// Picks the current service for the ticket. A tax needs no quantity and is added at once; for a
// service the focus goes to Eqty, and the line is added when the quantity is committed.
void TFTruckTicket::DBServicesDblClick()
{
    EnsureEditTabs();
    try {
        if (!HasRow(&ThinServices)) return;
        // Must come before the text is set and the focus moved: it keeps the name from starting a
        // search that would replace the picked row, and lets Eqty keep the focus.
        FLookupAttached = false;
        ELookUpServices->setText(FieldText(ThinServices, "SERV_NAME"));
        if (ServiceTicket::IsTax(FieldText(ThinServices, "BILLING_METHOD"))) EqtyKeyPress();
        else SafeSetFocus(Eqty);
    } catch (const std::exception&) {
    }
}

// Adds the picked service or tax to the ticket as a new line, with name, method and price taken
// from the current row of ThinServices.
void TFTruckTicket::EqtyKeyPress()
{
    EnsureEditTabs();
    TQVN_Session& s = QVN_Login();
    FLookupAttached = true;
    // The destructor runs on every way out, refusals included, so quantity and lookup are reset
    // and the focus returns to the lookup for the next pick.
    struct TAtEnd {
        TFTruckTicket* D;
        ~TAtEnd()
        {
            D->Eqty->SetFloatValue(0);
            // An empty lookup is the whole list again, for the next pick and the tax toggle.
            D->ServiceLookupPattern.clear();
            D->FLastServicesText.clear();
            D->SetServiceLookupQuiet(QString());
            SafeSetFocus(D->ELookUpServices);
        }
    } atEnd{this};
    if (ELookUpServices->text().trimmed().isEmpty() || !HasRow(&ThinServices)) return;
    if (!RxTickets.Active() || RxTickets.IsEmpty()) return;
    const QString name = FieldText(ThinServices, "SERV_NAME");
    const QString method = FieldText(ThinServices, "BILLING_METHOD");
    const bool tax = ServiceTicket::IsTax(method);
    // Only taxes are refused as duplicates; the same service may stand on several lines.
    if (tax && Ticket.HasLineNamed(name)) {
        ShowMessageBox(name + " already present.", mtError, mbOK);
        return;
    }
    // Tested before adding, so the count can reach MaxTaxes but not pass it.
    if (tax && Ticket.TaxLineCount() >= ServiceTicket::MaxTaxes) {
        ShowMessageBox("No more than " + QString::number(ServiceTicket::MaxTaxes) + " Taxes allowed.", mtError, mbOK);
        return;
    }
    Ticket.AddLine(s.CurrentHouseUniqueNum, FieldInt(ThinServices, "SERV_UNIQUENUM"), name,
                   FieldText(ThinServices, "SERV_TYPE"), method, Eqty->FloatValue(),
                   ThinServices.FieldByName("SERV_PRICE")->AsFloat());
    Ticket.ServicesChanged = true;
}

bool TFTruckTicket::Is_Price_Override()
{
    return HasRow(&RxTicketItems) && ServiceTicket::IsPriceOverride(FieldText(RxTicketItems, "Billing_Method"));
}

// Reprices the ticket and refreshes the displayed totals. Lines are read into a local list, priced
// there and written back only on the Products and Reprint tabs; on other tabs the stored lines
// stay as they are.
void TFTruckTicket::GetTotalPrice()
{
    EnsureEditTabs();
    TReentryGuard guard(FInPricing);
    if (!guard.Entered()) return;
    if (!RxTicketItems.Active()) RxTicketItems.Open();
    TTabSheet* tab = PageControl->ActivePage();
    const bool reprice = tab == Tab_Products || tab == Tab_Reprint;
    std::vector<TServiceLine> lines = Ticket.Lines();
    // Pricing finishes before anything is stored, so a failure leaves no partly repriced lines in
    // the dataset.
    try {
        Totals = ServiceTicket::Price(lines, reprice, Fam.CompoundTaxes);
    } catch (const std::exception& e) {
        // A total beyond what the sums hold: the ticket keeps its lines, the user fixes them.
        Totals = TServiceTotals{};
        ShowMessageBox(QStringLiteral("The ticket's total is too large: ") + QString::fromUtf8(e.what()), mtError, mbOK);
        return;
    }
    {
        // The grid is disabled only within this block, while the lines are rewritten, and is live
        // again before the footer is set.
        TGridsDisabled off({DBGridTicket});
        if (reprice) Ticket.StoreLines(lines);
    }
    // The total is counted in ten-thousandths: 12345678 is 1234.5678 and shows as "1,234.57".
    const QString total = Money(double(Totals.GrandTotal.Count()) / 10000.0);
    // The total appears in one place at a time: in the grid's footer on the Products tab, in the
    // labels on other tabs.
    const bool onServices = tab == Tab_Products;
    LTotal->setVisible(!onServices);
    TPTotalPrice->setVisible(!onServices);
    TPTotalPrice->setText(total);
    DBGridTicket->SetShowFooter(onServices);
    DBGridTicket->SetColumnFooter("Serv_Price", "Total");
    DBGridTicket->SetColumnFooter("Serv_Total", total);
    // The handler captures the flag by value, so it is replaced on each pass. While pricing is
    // incomplete, tax amounts show blank and other lines keep theirs.
    if (TField* t = RxTicketItems.FindField("Serv_Total")) {
        const bool incomplete = Totals.IncompletePricing;
        t->OnGetText = [incomplete](TField* f, QString& text, bool) {
            const bool taxLine = ServiceTicket::IsTax(FieldText(*f->DataSet(), "Billing_Method"));
            text = f->DataSet()->IsEmpty() || (taxLine && incomplete) ? QString() : Money(f->AsFloat());
        };
    }
    DBGridTicket->viewport()->update();
}

// Starts a new row in the warehouse's service list, not on the ticket. The focus goes to
// DBServices, and leaving that grid saves the row.
void TFTruckTicket::BtAddServiceClick()
{
    EnsureEditTabs();
    if (!HasRight(urCanAddTruckingServices)) {
        ShowMessageBox(QStringLiteral("Sorry, you have no access rights to add new Services."), mtError, mbOK);
        return;
    }
    // New rows are entered as services, so a list showing taxes is switched back first.
    if (TaxFilter == QLatin1String("T")) BtTaxesClick();
    if (!ThinServices.Active())
        ThinOpen(&ThinServices, {QVN_Login().CurrentHouseUniqueNum, ServiceLookupPattern + "%", TaxFilter});
    // Has to precede the insert, which needs a writable dataset.
    ThinServices.ReadOnly = false;
    if (ThinServices.Active()) {
        ThinServices.First();
        ThinServices.Insert();
    }
    SafeSetFocus(DBServices);
}

// Completes and checks a service row before it is posted. The name is upper-cased and cleaned
// before the empty test, so the test sees exactly what would be stored.
void TFTruckTicket::ThinServicesBeforePost()
{
    TDataSet& d = ThinServices;
    SetField(d, "SERV_NAME", CleanFieldText(FieldText(d, "SERV_NAME").toUpper()));
    if (FieldText(d, "SERV_NAME").isEmpty()) {
        RefuseAndRetry(QStringLiteral("Service Description Missing"));
    }
    if (FieldText(d, "BILLING_METHOD").trimmed().isEmpty()) {
        ShowMessageBox(QStringLiteral("Billing Method Missing"), mtError, mbRetry);
        Abort();
    }
    // Only a row without a key gets a new one; an edited service keeps the number that ticket
    // lines were given.
    if (FieldInt(d, "SERV_UNIQUENUM") == 0) SetField(d, "SERV_UNIQUENUM", DM ? DM->UniqueNum() : 0);
    SetField(d, "VEH_UNIQUENUM", 0);
    SetField(d, "SERV_TYPE", "W");
}

// Saves the service list when the focus leaves it. With nothing pending and no row being edited or
// inserted, it returns without touching the database.
void TFTruckTicket::DBServicesExit()
{
    if (!ThinServices.HasPendingChanges() && ThinServices.State() != dsInsert && ThinServices.State() != dsEdit) return;
    try {
        SQLErrorRaised = false;
        ThinServices.ApplyCachedUpdates(2);
    } catch (const std::exception&) {
        SQLErrorRaised = true;
    }
    // Tested after the try block, so a flag set without an exception leads to the same recovery:
    // the pending changes are dropped and the list is read again at its position.
    if (SQLErrorRaised) {
        try {
            ThinServices.CancelPendingChanges();
            ThinServices.ReopenKeepPosition();
        } catch (const std::exception&) {
        }
    }
}
