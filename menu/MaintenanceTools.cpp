// The maintenance tools of the Warehouse Rep's tab: rebalancing the stock from the tickets,
// the product sales mismatches, the ticket lines that move no stock, undeleting and
// deleting tickets; and the ticket finders: a lot search, the audit trail and the tickets
// made since the warehouse report end date.

#include "app/AppError.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/TicketTools.h"
#include "app/UsFormats.h"
#include "app/Utils.h"
#include "menu/LookupKeystroke.h"
#include "menu/ReportGuard.h"
#include "menu/StockReportKit.h"
#include "menu/WarehousesMenu.h"
#include "menu/WarehousesMenuRows.h"
#include "platform/data/Field.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/Colors.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/InputBox.h"
#include "statements/StatementRegistry.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QScopeGuard>
#include <QTime>

using namespace StockReportKit;
using namespace WarehousesMenuRows;

namespace {

// Sets up the datasets, grids, lookup edits and ticket report of the maintenance tools, and holds
// the handlers that run them. BuildMaintenanceData gives the datasets their statements and
// BuildMaintenanceTools puts the widgets on them and enters the button handlers in FReportHandlers
// by button name. A button handler first takes a TReportGuard and leaves if that refuses, then
// arranges the page, opens its dataset and shows or prints the result. Double clicks and lookups
// go on from there with the current row or the typed text. The code takes a false ThinOpen to mean
// that there is nothing to show.
constexpr TColor BusyFace = 0x00FFFF;

/// " mm:ss.zzz " of the time since the start.
QString Elapsed(const QElapsedTimer& timer)
{
    // The time since the start is added to midnight and printed without hours, so 65250 ms gives "
    // 01:05.250 " and the minutes begin at 00 again after an hour. The blanks at both ends part it
    // from the count and the name that callers put around it.
    return QTime(0, 0).addMSecs(int(timer.elapsed())).toString(QStringLiteral(" mm:ss.zzz "));
}

// Making the new line the current one scrolls the list to it, so a long run keeps its latest line
// in view. Rows count from 0, hence count() - 1.
void AddLine(QListWidget* list, const QString& line)
{
    list->addItem(line);
    list->setCurrentRow(list->count() - 1);
}

/// Calls back when the watched widget loses the focus.
class TFocusOut : public QObject {
public:
    // The filter is a child of the widget it watches and is deleted with it, so callers can create
    // it with new and keep no pointer.
    TFocusOut(QWidget* w, std::function<void()> handler) : QObject(w), FHandler(std::move(handler))
    {
        w->installEventFilter(this);
    }
    // The handler runs before the widget itself gets the event. Returning false lets the event go
    // on; true would keep the widget from learning that it lost the focus.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::FocusOut) FHandler();
        return false;
    }

private:
    std::function<void()> FHandler;
};

}  // namespace

// The flag multiplies the quantity: 12.5 with flag 1 reads "12.5", with flag 0 "0" and with flag
// -1 "-12.5". The C locale writes a decimal point whatever the user's region, and the shortest
// form adds no trailing zeros.
QString TFWarehousesMenu::OrphanQuantityText(double quantity, int flag)
{
    return QLocale::c().toString(quantity * flag, 'f', QLocale::FloatingPointShortest);
}

void TFWarehousesMenu::BuildMaintenanceData()
{
    TThinClientSocket* socket = Socket();
    // Shared set-up of a dataset. Without a socket the dataset's own is left as it is, so the
    // method can also run when Socket() gives null.
    auto setup = [socket](TThinClientDataSet& ds, const char* name, const QString& sql) {
        ds.Name = QLatin1String(name);
        ds.SetSQLText(sql);
        ds.RowsToReturn = -1;
        if (socket) ds.SetThinClientSocket(socket);
    };
    setup(ThinProd, "ThinProd",
          StatementText(QStringLiteral("ThinProd")));
    setup(ThinCorrectTicketItems, "ThinCorrectTicketItems",
          StatementText(QStringLiteral("ThinCorrectTicketItems")));
    // ThinCleanUp does not go through setup, so this method leaves its name and socket alone. Its
    // one parameter is a product name; the full rebalance and the single-product one both open it.
    ThinCleanUp.SetSQLText(StatementText(QStringLiteral("ThinCleanUp"), QStringLiteral("PROD_NAME_UNITWEIGHT")));
    ThinCleanUp.RowsToReturn = -1;
    // The statement is put in by BtImBalanceClick at each click, just before the open.
    setup(ThinImBalance, "ThinImBalance", QString());
    ThinImBalance.ReadOnly = true;
    setup(ThinOrphan, "ThinOrphan",
          StatementText(QStringLiteral("ThinOrphan")));
    ThinOrphan.SetUpdateMethod(umCached);
    ThinOrphan.UpdateTableName = QStringLiteral("TICKETITEMS");
    // A ticket has several lines, so an edited row is identified by the ticket's number together
    // with its entry number.
    ThinOrphan.PrimeFields = {QStringLiteral("TICKET_UNIQUENUM"), QStringLiteral("TICKET_ENTRYNO")};
    ThinOrphan.BeforePost = [this](TDataSet*) { ThinOrphanBeforePost(); };
    // The text handlers are attached after each open, when the fields of the result can be looked
    // up. A field that the result lacks is skipped.
    ThinOrphan.AfterOpen = [this](TDataSet*) {
        for (const char* name : {"CREDITQUANTITY", "DEBITQUANTITY"}) {
            // The flag field is named after its quantity: CREDITQUANTITY goes with
            // CREDITQUANTITYFLAG. The handler below must capture this name by value, because it
            // runs long after the loop has ended.
            const QString flag = QLatin1String(name) + QStringLiteral("FLAG");
            if (TField* f = ThinOrphan.FindField(QLatin1String(name)))
                f->OnGetText = [this, flag](TField* sender, QString& text, bool) {
                    // A null quantity stays blank, so it can be told from a quantity whose flag
                    // turns it into 0.
                    text = sender->IsNull() ? QString() : OrphanQuantityText(sender->AsFloat(), Num(&ThinOrphan, flag.toLatin1().constData()));
                };
        }
    };
    // The only dataset here that joins ClientDataSets, and also the only one given cached updates.
    ClientDataSets.Add(&ThinOrphan);
    setup(ThinUndelete, "ThinUndelete",
          StatementText(QStringLiteral("ThinUndelete")));
    ThinUndelete.ReadOnly = true;
    // Not to be confused with ThinUndelete: that one lists the deleted tickets, this one undeletes
    // the ticket of a single audit entry and answers with a STATUS.
    setup(ThinUndel, "ThinUndel", StatementText(QStringLiteral("ThinUndel"), QStringLiteral("AUDIT_UNIQUENUM")));
    setup(ThinSearchLots, "ThinSearchLots",
          StatementText(QStringLiteral("ThinSearchLots"), QStringLiteral("HOUSE_NAME_TICKET_ID")));
    ThinSearchLots.ReadOnly = true;
    setup(ThinAuditTickets, "ThinAuditTickets",
          StatementText(QStringLiteral("ThinAuditTickets")));
    ThinAuditTickets.ReadOnly = true;
    setup(ThinTicketCheck, "ThinTicketCheck",
          StatementText(QStringLiteral("ThinTicketCheck"), QStringLiteral("HOUSE_UNIQUENUM_HOUSE_NAME")));
    // Only the datasets shown in a grid need a data source. ThinTicketCheck feeds its report
    // directly, and the others are opened from code.
    DSImBalance.SetDataSet(&ThinImBalance);
    DSOrphan.SetDataSet(&ThinOrphan);
    DSUndelete.SetDataSet(&ThinUndelete);
    DSSearchLots.SetDataSet(&ThinSearchLots);
    DSAuditTickets.SetDataSet(&ThinAuditTickets);
}

void TFWarehousesMenu::BuildMaintenanceTools()
{
    // Null if the panel has no box layout; the widgets are then still created as its children but
    // not placed by a layout.
    auto* reps = qobject_cast<QBoxLayout*>(PHouseReps->layout());
    // Makes one tool grid, hidden until its handler shows it. Each column text holds the field,
    // the width and the heading, parted by tabs; an F at the end closes the column to editing in a
    // grid that is otherwise editable.
    auto grid = [this, reps](const char* name, TDataSource* source, const QStringList& columns, bool readOnly) {
        auto* g = new TwwDBGrid(PHouseReps);
        g->setObjectName(QLatin1String(name));
        g->SetReadOnly(readOnly);
        g->SetSelected(columns);
        g->SetDataSource(source);
        if (reps) reps->addWidget(g);
        g->hide();
        ToolGrids.push_back(g);
        return g;
    };
    DBGridIMBalance = grid("DBGridIMBalance", &DSImBalance,
                           {QStringLiteral("TICKET_ID\t12\tTicket"), QStringLiteral("TICKET_UNIQUENUM\t8\tUniq"),
                            QStringLiteral("HOUSE_UNIQUENUM\t6\tHouse~Uniq"),
                            QStringLiteral("MUDSTOCK_UNIQUENUM\t8\tMud Product~Uniq"),
                            QStringLiteral("PROD_UNIQUENUM\t8\tProd~Uniq"), QStringLiteral("PROD_NAME\t25\tProd~Name"),
                            QStringLiteral("INV_HOUSE_UNIQUENUM\t6\tInv House~Uniq"),
                            QStringLiteral("INV_MUD_UNIQUENUM\t6\tInv Mud~Uniq"),
                            QStringLiteral("INV_PROD_UNIQUENUM\t8\tInv Prod~Uniq"),
                            QStringLiteral("INV_PROD_NAME\t25\tInv Prod~Name"), QStringLiteral("HOUSE_NAME\t20\tWarehouse")},
                           true);
    // This grid has no lookup edit beside it, so it goes away whenever it loses the focus, with no
    // exception as for the two lists below.
    new TFocusOut(DBGridIMBalance, [this] { DBGridIMBalance->hide(); });
    DBGridOrphan = grid("DBGridOrphan", &DSOrphan,
                        // Only the quantities are the user's to edit.
                        {QStringLiteral("TICKET_ID\t12\tTicket\tF"), QStringLiteral("TICKET_UNIQUENUM\t8\tUniq\tF"),
                         QStringLiteral("TICKET_ENTRYNO\t4\tE~No\tF"), QStringLiteral("CREDITQUANTITY\t8\tCredit"),
                         QStringLiteral("CREDITALLOCATED\t8\tCredit~Aloc\tF"), QStringLiteral("DEBITQUANTITY\t8\tDebit"),
                         QStringLiteral("DEBITALLOCATED\t8\tDebit~Alloc\tF"), QStringLiteral("PROD_UNIQUENUM\t8\tProd~Uniq\tF"),
                         QStringLiteral("PROD_NAME\t30\tProd\tF"), QStringLiteral("HOUSE_NAME\t20\tWarehouse\tF")},
                        false);
    DBGridOrphan->OnCalcCellColors = [this](TGridCell& c, TCellColors& colors) { DBGridOrphanCalcCellColors(c, colors); };
    DBGridUndelete = grid("DBGridUndelete", &DSUndelete,
                          {QStringLiteral("TICKET_ID\t12\tTicket"), QStringLiteral("TICKET_UNIQUENUM\t8\tUniq"),
                           QStringLiteral("ISSUEDATE\t10\tDate"), QStringLiteral("MUD_NAME\t30\tMudCo"),
                           QStringLiteral("HOUSE_NAME\t25\tWarehouse")},
                          true);
    DBGridUndelete->OnDblClick = [this](TwwDBGrid*) { DBGridUndeleteDblClick(); };
    new TFocusOut(DBGridUndelete, [this] {
        // The lookup edit beside it keeps the list: typing there reopens it.
        if (!ELookUpHouseProductAll->hasFocus()) DBGridUndelete->hide();
    });
    ListCleanUp = new QListWidget(PHouseReps);
    ListCleanUp->setObjectName(QStringLiteral("ListCleanUp"));
    if (reps) reps->addWidget(ListCleanUp);
    ListCleanUp->hide();
    ToolGrids.push_back(ListCleanUp);

    // ---- Lot search and audit trail ----
    SSearchLots = new QLabel(QStringLiteral("Enter Batch Search Criteria in LookUp then Double click on a found Batch / Lot "
                                            "entry to View Ticket"),
                             PHouseReps);
    SSearchLots->setObjectName(QStringLiteral("SSearchLots"));
    SSearchLots->setStyleSheet(QStringLiteral("color: blue; font-weight: bold"));
    // Wrapped: on one line the hint is wider than the space beside the button panel, and
    // the page's layout would push the lot grid and its lookup under that panel.
    SSearchLots->setWordWrap(true);
    if (reps) reps->addWidget(SSearchLots);
    SSearchLots->hide();
    ToolGrids.push_back(SSearchLots);
    DBGridSearchLots = grid("DBGridSearchLots", &DSSearchLots,
                            {QStringLiteral("TICKET_ID\t12\tTicket"), QStringLiteral("ISSUEDATE\t10\tDate"),
                             QStringLiteral("MUD_WARE_ID\t4\tWH"), QStringLiteral("PROD_NAME\t30\tProduct"),
                             QStringLiteral("LOTINFO\t40\tBatch / Lot Info")},
                            true);
    DBGridSearchLots->OnDblClick = [this](TwwDBGrid*) { DBGridSearchLotsDblClick(); };
    // Qt records the new focus widget before it sends the focus-out event, so hasFocus() already
    // tells where the focus went. Moving to the lookup edit keeps the list; moving elsewhere
    // closes the search through DBGridSearchLotsExit.
    new TFocusOut(DBGridSearchLots, [this] {
        if (!ELookUpLotSearch->hasFocus()) DBGridSearchLotsExit();
    });
    DBGridAuditTickets = grid("DBGridAuditTickets", &DSAuditTickets,
                              {QStringLiteral("AUDIT_DATETIME\t18\tAudit~Date"), QStringLiteral("TICKET_ID\t12\tTicket ID"),
                               QStringLiteral("AUDIT_ACTION\t8\tLogged~Action"),
                               QStringLiteral("USER_FULLNAME\t30\tUser Name")},
                              true);
    DBGridAuditTickets->OnCalcCellColors = [this](TGridCell& c, TCellColors& colors) {
        if (c.Highlight) GridCellHighlight(colors);
        AutoFitGridWidth(DBGridAuditTickets, c.Field);
    };
    auto* bottom = qobject_cast<QBoxLayout*>(PHouseRepBottom->layout());
    // Makes a label and its lookup edit and hands both back through the reference parameters. The
    // change handler is copied into OnChange, as the parameter is gone by the time the user types.
    auto lookup = [this, bottom](const char* labelName, QLabel*& label, const char* editName, QLineEdit*& edit,
                                 std::function<void()> change) {
        label = new QLabel(QStringLiteral("LookUp"), PHouseRepBottom);
        label->setObjectName(QLatin1String(labelName));
        auto* e = new TLookupEdit(PHouseRepBottom);
        e->setObjectName(QLatin1String(editName));
        e->OnChange = [change](TLookupEdit*) { change(); };
        edit = e;
        if (bottom) {
            // Both go in at position 0, the edit first, so the label ends up ahead of its edit.
            // The second call puts its pair ahead of the first: audit label, audit edit, lot
            // label, lot edit.
            bottom->insertWidget(0, edit, 1);
            bottom->insertWidget(0, label);
        }
        // The same colour TLookupKeystroke restores after a lookup, so the edit looks alike before
        // and after its first search.
        TLookupKeystroke::Colour(edit, TLookupKeystroke::Idle);
        label->hide();
        edit->hide();
    };
    lookup("LLookUpLotSearch", LLookUpLotSearch, "ELookUpLotSearch", ELookUpLotSearch, [this] { ELookUpLotSearchChange(); });
    lookup("LLookUpAuditInfo", LLookUpAuditInfo, "ELookUpAuditInfo", ELookUpAuditInfo, [this] { ELookUpAuditInfoChange(); });
    // The audit list follows every keystroke, not only Enter.
    connect(ELookUpAuditInfo, &QLineEdit::textEdited, this, [this] { ELookUpAuditInfoChange(); });
    ToolGrids.push_back(ELookUpLotSearch);
    ToolGrids.push_back(LLookUpLotSearch);
    ToolGrids.push_back(ELookUpAuditInfo);
    ToolGrids.push_back(LLookUpAuditInfo);

    // ---- The single-product rebalance of the MudCo Rep's bottom bar (never shown) ----
    BtRebalance = MakeButton(PBottumPanel, QStringLiteral("BtRebalance"), QStringLiteral("Rebalance"));
    BtRebalance->setFixedSize(80, 23);
    if (auto* lay = qobject_cast<QBoxLayout*>(PBottumPanel->layout())) lay->addWidget(BtRebalance);
    BtRebalance->hide();
    connect(BtRebalance, &TColorSpeedButton::clicked, this, [this] { BTRebalanceClick(); });

    // ---- ppReportThinTicketCheck ----
    ppReportThinTicketCheck = NewReport("ppReportThinTicketCheck", FStockPipelines, &ThinTicketCheck);
    TppReport& r = *ppReportThinTicketCheck;
    TppBand* h = r.HeaderBand();
    h->Height = 0.75;
    Label(h, QStringLiteral("ppTicketCheckTitle"), QStringLiteral("Ticket Check"), 0, 0, 4, Font(14, true));
    // The text is made when the report asks for it, by which time ThinTicketCheck is open and its
    // rows can be counted.
    Label(h, QStringLiteral("ppLabel174"), QString(), 0, 0.3, 5.5, Font(9, true))->OnGetText =
        [this](TppComponent* s, QString& t) { ppLabel174GetText(s, t); };
    PrintedUserPage(this, r, h);
    // The left edges repeat those of the detail fields below, for example 0.6 for the ticket ID
    // and 3.85 for the reference. Moving a column means changing both places.
    Captions(h, 0.55, {{"ppTicketCheckType", "Type", 0.2, 0.4}, {"ppTicketCheckId", "Ticket ID", 0.6, 1.5},
                       {"ppTicketCheckIssued", "Issued", 2.15, 0.8}, {"ppTicketCheckUniq", "Uniq", 3.0, 0.7, true},
                       {"ppTicketCheckRef", "Ref Ticket", 3.85, 1.0}, {"ppTicketCheckEntered", "Entered", 4.9, 1.4},
                       {"ppTicketCheckCountCaption", "Count", 6.5, 0.5, true}});
    // Warehouse is the outer group and MUD_NAME the inner one. A group starts anew when its value
    // changes from one row to the next, so the statement has to return the rows sorted by
    // HOUSE_NAME and then MUD_NAME, or headers would repeat.
    TppGroup* house = r.AddGroup(QStringLiteral("ppGroupTicketCheckHouse"), QStringLiteral("HOUSE_NAME"), true, false);
    house->HeaderBand->Height = 0.22;
    Field(house->HeaderBand, QStringLiteral("ppTicketCheckHouseName"), QStringLiteral("HOUSE_NAME"), 0, 0.02, 3.5, {},
          TppAlignment::Left, Font(10, true));
    Field(house->HeaderBand, QStringLiteral("ppTicketCheckHouseUniq"), QStringLiteral("HOUSE_UNIQUENUM"), 3.6, 0.02, 0.8);
    TppGroup* mud = r.AddGroup(QStringLiteral("ppGroupTicketCheckMud"), QStringLiteral("MUD_NAME"), true, false);
    mud->HeaderBand->Height = 0.2;
    Field(mud->HeaderBand, QStringLiteral("ppTicketCheckMudName"), QStringLiteral("MUD_NAME"), 0.1, 0.01, 3.4, {},
          TppAlignment::Left, Font(9, true));
    Field(mud->HeaderBand, QStringLiteral("ppTicketCheckMudUniq"), QStringLiteral("MUD_UNIQUENUM"), 3.6, 0.01, 0.8);
    TppBand* d = r.DetailBand();
    d->Height = 0.18;
    Field(d, QStringLiteral("ppTicketCheckTicketType"), QStringLiteral("TICKET_TYPE"), 0.2, 0, 0.4);
    TppDBText* id = Field(d, QStringLiteral("ppDBText182"), QStringLiteral("TICKET_ID"), 0.6, 0, 1.5);
    // The ticket ID is the one detail field with handlers of its own: for its text, for the
    // creation of its draw command and for a click on it.
    id->OnGetText = [this](TppComponent* s, QString& t) { ppDBText182GetText(s, t); };
    id->OnDrawCommandCreate = [this](TppComponent* s, TppDrawCommand& c) { ppReprintTicketDrawCommandCreate(s, c); };
    id->OnDrawCommandClick = [this](TppComponent* s, TppDrawCommand& c) { ppReprintTicketDrawCommandClick(s, c); };
    Field(d, QStringLiteral("ppTicketCheckIssueDate"), QStringLiteral("ISSUEDATE"), 2.15, 0, 0.8, QStringLiteral("dd-mmm-yy"));
    Field(d, QStringLiteral("ppTicketCheckTicketUniq"), QStringLiteral("TICKET_UNIQUENUM"), 3.0, 0, 0.7, {}, TppAlignment::Right);
    Field(d, QStringLiteral("ppTicketCheckRefId"), QStringLiteral("REF_TICKET_ID"), 3.85, 0, 1.0);
    Field(d, QStringLiteral("ppTicketCheckDateEntered"), QStringLiteral("DATE_ENTERED"), 4.9, 0, 1.5,
          QStringLiteral("dd mmm yyyy  hh:mm"));
    // Standing in the detail band, the count is printed on each ticket's line; the total is in the
    // header, from ppLabel174GetText.
    auto* count = d->Add<TppDBCalc>(QStringLiteral("ppTicketCheckCount"), 6.5, 0, 0.5, 0.18);
    count->DataField = QStringLiteral("TICKET_ID");
    count->DBCalcType = TppDBCalcType::Count;
    count->TextAlignment = TppAlignment::Right;
    count->Font = Font();
    VersionFooter(this, r);

    // Enters a handler under its button's name. The name is plain text that the compiler cannot
    // check, so renaming a button means changing it here as well. Binding the same name twice
    // would leave only the later handler.
    auto bind = [this](const char* button, void (TFWarehousesMenu::*handler)(QObject*)) {
        FReportHandlers[QLatin1String(button)] = [this, handler](QObject* sender) { (this->*handler)(sender); };
    };
    bind("BtCleanUp", &TFWarehousesMenu::BtCleanUpClick);
    bind("BtImBalance", &TFWarehousesMenu::BtImBalanceClick);
    bind("BtOrphan", &TFWarehousesMenu::BtOrphanClick);
    bind("BtUndelete", &TFWarehousesMenu::BtUndeleteClick);
    bind("BtDeleteTickets", &TFWarehousesMenu::BtDeleteTicketsClick);
    bind("BTSearchTicketsForaLot", &TFWarehousesMenu::BTSearchTicketsForaLotClick);
    bind("BTDisplayTicketAuditTrail", &TFWarehousesMenu::BTDisplayTicketAuditTrailClick);
    bind("BtTicketCheck", &TFWarehousesMenu::BtTicketCheckClick);
}

// ---------------------------------------------------------------------------------------
// Rebalance

void TFWarehousesMenu::BtCleanUpClick(QObject* sender)
{
    // The guard must be a named variable: it lives until the method returns, where a temporary
    // would be gone before the work began.
    const TReportGuard guard(this, sender);
    if (!guard) return;
    HideGrids();
    // Reset before each run, or an abort left from an earlier run would end the loop before its
    // first product.
    RebalanceAbort = false;
    if (ShowMessageBox(QStringLiteral("Rebalance Inventory ?"), mtConfirmation, mbYes | mbNo) != mrYes) return;
    TColorSpeedButton* button = Button(QStringLiteral("BtCleanUp"));
    const TColor face = button ? button->Color() : 0;
    if (button) button->SetColor(BusyFace);
    // Gives the button its own colour back on every way out, an exception included. The colour was
    // read before the busy one was set.
    const auto restore = qScopeGuard([button, face] {
        if (button) button->SetColor(face);
    });
    ThinOpen(&ThinProd, {});
    ListCleanUp->clear();
    ListCleanUp->show();
    ListCleanUp->raise();
    // Opened once, ahead of the first product. None of its rows is read here.
    ThinOpen(&ThinCorrectTicketItems, {});
    QElapsedTimer timer;
    timer.start();
    int n = 0;
    if (ThinProd.Active()) ThinProd.First();
    // Active() is tested on every pass because processEvents below lets other handlers run, and
    // these may close ThinProd or set RebalanceAbort.
    while (ThinProd.Active() && !ThinProd.Eof() && !RebalanceAbort) {
        // One wait per product: the scope guard ends it at the foot of each pass, after Next, so
        // begin and end stay paired even when a statement throws.
        BeginWait();
        const auto done = qScopeGuard([] { EndWait(); });
        ++n;
        const QString name = Txt(&ThinProd, "PROD_NAME");
        AddLine(ListCleanUp, QString::number(n) + Elapsed(timer) + name);
        // Opening ThinCleanUp with the product's name is what rebalances it; the rows it returns
        // hold the quantities before and after. If the open gives false, only the lines below are
        // skipped, and the loop still commits and moves on.
        if (ThinOpen(&ThinCleanUp, {name})) {
            for (ThinCleanUp.First(); !ThinCleanUp.Eof(); ThinCleanUp.Next()) {
                const double was = Dbl(&ThinCleanUp, "QTY_ONHAND_OLD"), now = Dbl(&ThinCleanUp, "QTY_ONHAND");
                if (was != now)
                    AddLine(ListCleanUp, QString::asprintf("%d %d %d %f *** %f", Num(&ThinCleanUp, "HOUSE_UNIQUENUM"),
                                                           Num(&ThinCleanUp, "MUD_UNIQUENUM"),
                                                           Num(&ThinCleanUp, "PROD_UNIQUENUM"), now, was));
            }
        }
        // Committing after each product keeps the finished ones when the run is stopped or fails
        // later, and no transaction has to span the whole product list.
        CommitRetain();
        // The menu's Close may be pressed between two products.
        QCoreApplication::processEvents();
        ThinProd.Next();
    }
    ThinProd.Close();
    AddLine(ListCleanUp, QString::number(n) + Elapsed(timer) + QStringLiteral(" *** ALL DONE ***"));
}

void TFWarehousesMenu::BTRebalanceClick()
{
    // The product's name comes from the current row of the inventory, so a closed or empty list
    // leaves nothing to rebalance.
    if (!ThinRepInventory.Active() || ThinRepInventory.IsEmpty()) return;
    const TColor face = BtRebalance->Color();
    BtRebalance->SetColor(BusyFace);
    BeginWait();
    const auto done = qScopeGuard([this, face] {
        EndWait();
        BtRebalance->SetColor(face);
    });
    ThinOpen(&ThinCleanUp, {Txt(&ThinRepInventory, "PROD_NAME")});
    // Committed before the inventory is read again. The reopen fetches the new quantities and
    // keeps the user on the same row.
    CommitRetain();
    ThinRepInventory.ReopenKeepPosition();
}

// ---------------------------------------------------------------------------------------
// Mismatches and orphan lines

void TFWarehousesMenu::BtImBalanceClick(QObject* sender)
{
    const TReportGuard guard(this, sender);
    if (!guard) return;
    HideGrids();
    DBGridIMBalance->show();
    DBGridIMBalance->raise();
    ThinImBalance.SetSQLText(StatementText(QStringLiteral("ThinImBalance")));
    // The grid is already up at this point, so when nothing is found the user sees it empty behind
    // the message.
    if (!ThinOpen(&ThinImBalance, {}))
        ShowMessageBox(QStringLiteral("No Product Sales Mismatches Found"), mtInformation, mbOK);
}

void TFWarehousesMenu::BtOrphanClick(QObject* sender)
{
    const TReportGuard guard(this, sender);
    if (!guard) return;
    HideGrids();
    if (ThinOpen(&ThinOrphan, {})) {
        // Cancel, post and delete appear only when there are lines to work on. The toolbar is
        // adjusted after they are shown, so that it reckons with them.
        BtCancel->show();
        BtPost->show();
        BtDelete->show();
        AdJustToolBar();
    }
    DBGridOrphan->raise();
    DBGridOrphan->show();
}

void TFWarehousesMenu::DBGridOrphanCalcCellColors(const TGridCell& cell, TCellColors& colors)
{
    // The highlight goes before the column colours. Of the other cells the two editable quantities
    // are white and the rest have the info colour, which matches the F marks in the grid's column
    // list; a cell without a field keeps the colours it came with.
    if (cell.Highlight) {
        GridCellHighlight(colors);
    } else if (cell.Field) {
        const QString f = cell.Field->FieldName.toUpper();
        colors.Brush = f == QLatin1String("CREDITQUANTITY") || f == QLatin1String("DEBITQUANTITY") ? ToQColor(clWhite)
                                                                                                   : ToQColor(clInfoBk);
    }
    AutoFitGridWidth(DBGridOrphan, cell.Field);
}

// Makes an edited line count. A debit goes before a credit when both are filled: with unit weight
// 50 and debit 3 the debit flag becomes 1, its allocated flag 0 and the weight 150. The flag also
// makes the grid show 3, where flag 0 would show 0. With both quantities 0, flags and weight stay
// as they were.
void TFWarehousesMenu::ThinOrphanBeforePost()
{
    auto field = [this](const char* name) { return ThinOrphan.FieldByName(QLatin1String(name)); };
    const double debit = field("DEBITQUANTITY")->AsFloat(), credit = field("CREDITQUANTITY")->AsFloat();
    const double unit = field("UNITWEIGHT")->AsFloat();
    if (debit != 0) {
        field("DEBITQUANTITYFLAG")->SetAsInteger(1);
        field("DEBITALLOCATEDFLAG")->SetAsInteger(0);
        field("WEIGHT")->SetAsFloat(unit * debit);
    } else if (credit != 0) {
        field("CREDITQUANTITYFLAG")->SetAsInteger(1);
        field("CREDITALLOCATEDFLAG")->SetAsInteger(0);
        field("WEIGHT")->SetAsFloat(unit * credit);
    }
}

// ---------------------------------------------------------------------------------------
// Undelete and delete

bool TFWarehousesMenu::ReopenUndeleteList()
{
    // False tells the caller that the undelete list is not up and the shared lookup text is not
    // meant for it. True means that the list was asked for again, even if nothing matched. The
    // null test covers a call made before the grid exists.
    if (!DBGridUndelete || !DBGridUndelete->isVisibleTo(this)) return false;
    ThinOpen(&ThinUndelete, {ELookUpHouseProductAll->text()});
    return true;
}

void TFWarehousesMenu::BtUndeleteClick(QObject* sender)
{
    const TReportGuard guard(this, sender);
    if (!guard) return;
    HideGrids();
    // The undelete list borrows the lookup edit of the all-products grid, so that grid is hidden
    // and the text already in the edit filters the first open.
    LLookUpHouseProductAll->show();
    ELookUpHouseProductAll->show();
    BtHouseShowAll->show();
    DBGridHouseProductAll->hide();
    if (ThinOpen(&ThinUndelete, {ELookUpHouseProductAll->text()})) {
        BtCancel->show();
        BtPost->show();
        BtDelete->show();
        AdJustToolBar();
    }
    DBGridUndelete->raise();
    DBGridUndelete->show();
}

void TFWarehousesMenu::DBGridUndeleteDblClick()
{
    if (!ThinUndelete.Active() || ThinUndelete.IsEmpty()) return;
    if (ShowMessageBox(QStringLiteral("Undelete Ticket ") + Txt(&ThinUndelete, "TICKET_ID"), mtConfirmation, mbYes | mbNo) !=
        mrYes)
        return;
    // A refused undelete says why; the list stays as it was.
    try {
        // Only STATUS 1 counts as undeleted. The order matters: STATUS is not read when the open
        // gave no row.
        if (!ThinOpen(&ThinUndel, {Num(&ThinUndelete, "AUDIT_UNIQUENUM")}) || Num(&ThinUndel, "STATUS") != 1) {
            ShowMessageBox(QStringLiteral("Ticket ") + Txt(&ThinUndelete, "TICKET_ID") +
                               QStringLiteral(" could not be undeleted: its key is in use again or it was undeleted before"),
                           mtError, mbOK);
            return;
        }
        // Reached only after a success. The commit goes before the reopen, so the fresh list is
        // read with the ticket already restored.
        CommitRetain();
        ThinUndelete.ReopenKeepPosition();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowMessageBox(QString::fromUtf8(e.what()), mtError, mbOK);
    }
}

void TFWarehousesMenu::BtDeleteTicketsClick(QObject* sender)
{
    const TReportGuard guard(this, sender);
    if (!guard) return;
    HideGrids();
    bool ok = false;
    // Read as 64 bits so that a number too large for int is still taken as a number: 3000000000
    // gets the answer that the ticket does not exist, while blank text, letters or 0 end the
    // method quietly.
    const qint64 key = InputBox(QStringLiteral("Enter Ticket UniqueNum"), QStringLiteral("Ticket UniqueNum"), QString())
                           .trimmed()
                           .toLongLong(&ok);
    if (!ok || key == 0) return;
    if (!DM) return;
    TThinClientDataSet& tickets = DM->ThinTickets;
    // The range test stands before the cast, so int(key) is made only from a key that fits. The
    // open replaces whatever the shared ThinTickets of DM held before.
    if (key < INT_MIN || key > INT_MAX || !ThinOpen(&tickets, {int(key)})) {
        ShowMessageBox(QStringLiteral("Ticket does not exist"), mtError, mbOK);
        return;
    }
    const QString text = QStringLiteral("DELETE TICKET: ") + Txt(&tickets, "TICKET_ID") + QStringLiteral("\rWAREHOUSE: ") +
                         Txt(&tickets, "HOUSE_FROM_NAME") + QStringLiteral("\rMUDCOMPANY: ") + Txt(&tickets, "MUD_NAME") +
                         QStringLiteral("\rDATE: ") +
                         QLocale::c().toString(tickets.FieldByName(QStringLiteral("ISSUEDATE"))->AsDateTime().date(),
                                               QStringLiteral("dd MMM yyyy"));
    // The same question is asked twice, and both answers must be Yes before the ticket is deleted.
    for (int i = 0; i < 2; ++i)
        if (ShowMessageBox(text, mtConfirmation, mbYes | mbNo) != mrYes) return;
    // By now the key has passed the range test and belongs to the ticket the user was shown. The
    // deletion and its commit are one call.
    ExecSQLAndCommit(StatementText(QStringLiteral("Delete_TICKETS"), {}, {{QStringLiteral("VALUE"), key}}));
}

// ---------------------------------------------------------------------------------------
// Lot search, audit trail, ticket check

void TFWarehousesMenu::BTSearchTicketsForaLotClick(QObject* sender)
{
    const TReportGuard guard(this, sender);
    if (!guard) return;
    // Closed first, so the grid comes up empty rather than with the lots of the search before.
    ThinSearchLots.Close();
    DBGridHouseLinks->hide();
    SSearchLots->raise();
    SSearchLots->show();
    DBGridSearchLots->show();
    LLookUpLotSearch->show();
    ELookUpLotSearch->show();
    // TLookupKeystroke hands LotLookupText to PrepareLookupText as the last text, so it is cleared
    // along with the edit and a new search does not start from the old one.
    LotLookupText.clear();
    ELookUpLotSearch->clear();
    SafeSetFocus(ELookUpLotSearch);
}

void TFWarehousesMenu::ELookUpLotSearchChange()
{
    // Must live until the method ends: it colours the edit and begins the wait now, and undoes
    // both in its destructor, also on the early return below.
    const TLookupKeystroke key(ELookUpLotSearch, LotLookupText);
    if (!key.Due()) return;
    // The parameters go by position: the current warehouse, 1 or 0 for searching all warehouses,
    // and the text without blanks at its ends.
    ThinOpen(&ThinSearchLots,
             {QVN_Login().CurrentHouseUniqueNum, CheckHouseAll->isChecked() ? 1 : 0, ELookUpLotSearch->text().trimmed()});
    if (ThinSearchLots.Active()) ThinSearchLots.First();
    // Leaving the lot grid may have hidden the hint and the grid since the last lookup, so a new
    // search puts them back.
    DBGridHouseLinks->hide();
    SSearchLots->show();
    DBGridSearchLots->show();
}

void TFWarehousesMenu::DBGridSearchLotsDblClick()
{
    try {
        if (!ThinSearchLots.Active() || ThinSearchLots.IsEmpty()) return;
        const int ticket = Num(&ThinSearchLots, "TICKET_UNIQUENUM");
        // A row with ticket number 0 has no ticket that could be reprinted.
        if (ticket == 0) return;
        ReprintTicketByUniqueNum(ticket);
    } catch (...) {
    }
}

// Puts the page back to the warehouse links. The lookup edit and its label stay, so another search
// typed there brings the lot list back through ELookUpLotSearchChange.
void TFWarehousesMenu::DBGridSearchLotsExit()
{
    SSearchLots->hide();
    DBGridSearchLots->hide();
    ThinSearchLots.Close();
    DBGridHouseLinks->show();
}

void TFWarehousesMenu::BTDisplayTicketAuditTrailClick(QObject* sender)
{
    const TReportGuard guard(this, sender);
    if (!guard) return;
    // The page is arranged only when the audit grid is not up yet. Pressing the button again just
    // empties the lookup and loads the list afresh.
    if (!DBGridAuditTickets->isVisibleTo(this)) {
        HideGrids();
        DBGridHouseProductAll->hide();
        DBGridAuditTickets->raise();
        DBGridAuditTickets->show();
        LLookUpAuditInfo->show();
        ELookUpAuditInfo->show();
    }
    ELookUpAuditInfo->clear();
    // Qt sends textEdited only for the user's own typing, not for clear(), so the list is asked
    // for here.
    ELookUpAuditInfoChange();
}

// Without a TLookupKeystroke, every call goes to the server, even if the text is unchanged, and
// the text is passed as typed, blanks included.
void TFWarehousesMenu::ELookUpAuditInfoChange()
{
    if (!ThinOpen(&ThinAuditTickets, {QVN_Login().CurrentHouseUniqueNum, ELookUpAuditInfo->text()}))
        ShowMessageBox(QStringLiteral("No Audit Information found"), mtInformation, mbOK);
}

void TFWarehousesMenu::BtTicketCheckClick(QObject* sender)
{
    const TReportGuard guard(this, sender);
    if (!guard) return;
    HideGrids();
    // 30 December 1899 is day zero of Delphi's TDateTime, so it stands for a date that was never
    // set, and without an end date there is nothing to check.
    if (!ReportWHEndDate.isValid() || ReportWHEndDate <= QDate(1899, 12, 30)) return;
    // The date is passed as US-style text, the same form the report's header prints. Without
    // tickets since then, no report is opened.
    if (ThinOpen(&ThinTicketCheck, {UsDateText(ReportWHEndDate)}))
        PrintStockReport(*ppReportThinTicketCheck, QStringLiteral("TicketCheckReport"));
}

void TFWarehousesMenu::ppLabel174GetText(TppComponent*, QString& text)
{
    // Counts the rows of the open dataset, and gives 0 if the report asks while it is closed.
    text = QStringLiteral("In total ") + QString::number(ThinTicketCheck.Active() ? ThinTicketCheck.RecordCount() : 0) +
           QStringLiteral(" Tickets were made in QVN since ") + UsDateText(ReportWHEndDate);
}
