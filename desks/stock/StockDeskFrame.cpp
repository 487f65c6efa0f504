/*
 * Runs the part of a stock desk that edits a ticket's product lines and header and prepares its
 * print data. A text in the lookup box queries the stock list, a double click there picks a
 * product, and a quantity then appends a line, which is sent to the server and followed by a new
 * weight pass. The ticket, line and stock datasets belong to DM and the current keys to the
 * session, so dialogs, tabs and printing work on the same rows. The line controls may be built
 * late, so handlers that need them call EnsureEditTabs first. FLookupAttached tells whether the
 * lookup is searching or holds a picked product.
 */
#include "desks/stock/StockDeskFrame.h"
#include "desks/common/ReentryGuard.h"
#include "desks/stock/StockRows.h"

#include "desks/common/DeskLines.h"
#include "desks/common/DeskWait.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FDBMemo.h"
#include "app/FormStyling.h"
#include "app/LogoCache.h"
#include "app/QVNLogin.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/TicketTools.h"
#include "app/Utils.h"
#include "masterdata/Carriers.h"
#include "masterdata/Comments.h"
#include "masterdata/Counties.h"
#include "masterdata/MudCompanies.h"
#include "masterdata/MudProducts.h"
#include "masterdata/Tanks.h"
#include "masterdata/TicketDialogs.h"
#include "platform/data/Field.h"
#include "platform/ui/CheckListBox.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/Colors.h"
#include "platform/ui/StatusBar.h"
#include "statements/StatementRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <memory>

using namespace StockRows;

namespace {

}  // namespace

TFStockDeskFrame::TFStockDeskFrame(const TStockDeskVariant& variant, QWidget* owner, bool linesOnFirstUse)
    : TDeskFrame(variant, owner), FStock(variant)
{
    // DM may be null here: the sources then stay without a dataset, and the sets prepared below
    // get no socket.
    DSThinTickets.SetDataSet(DM ? &DM->ThinTickets : nullptr);
    DSRxTicketItems.SetDataSet(DM ? &DM->ThinTicketItems : nullptr);
    DSThinInventory.SetDataSet(DM ? &DM->ThinInventory : nullptr);
    PCounty = new QWidget(this);
    PCounty->setObjectName(QStringLiteral("PCounty"));
    BTCounty = new TColorSpeedButton(PCounty);
    BTCounty->setObjectName(QStringLiteral("BTCounty"));
    BTCounty->SetCaption(QStringLiteral("County"));
    BtCountyClear = new TColorSpeedButton(PCounty);
    BtCountyClear->setObjectName(QStringLiteral("BtCountyClear"));
    BtCountyClear->SetCaption(QStringLiteral("X"));
    BtCountyClear->setMaximumWidth(22);
    auto* cl = new QHBoxLayout(PCounty);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(0);
    cl->addWidget(BTCounty, 1);
    cl->addWidget(BtCountyClear);
    connect(BTCounty, &TColorSpeedButton::clicked, this, [this] { BTCountyClick(); });
    connect(BtCountyClear, &TColorSpeedButton::clicked, this, [this] { BtCountyClearClick(); });

    // These flags live in the session, not in the frame, so making a frame switches both name
    // views back to the sold-as names for other readers too.
    QVN_Login().InventoryNameView = QVN_Login().LineNameView = false;
    TThinClientSocket* socket = DM ? DM->ThinQuery.ThinClientSocket() : nullptr;
    auto setup = [socket](TThinClientDataSet& ds, const char* name, const QString& sql) {
        ds.Name = QLatin1String(name);
        ds.SetSQLText(sql);
        if (socket) ds.SetThinClientSocket(socket);
    };
    setup(ThinTicketItemsDanger, "ThinTicketItemsDanger",
          StatementText(QStringLiteral("ThinTicketItemsDanger"), QStringLiteral("T_TICKET_UNIQUENUM")));
    setup(ThinTicketItemsNoDanger, "ThinTicketItemsNoDanger",
          StatementText(QStringLiteral("ThinTicketItemsNoDanger"), QStringLiteral("F_TICKET_UNIQUENUM")));
    ThinTicketItemsDanger.SetOrderBy(QStringLiteral("PROD_NAME,PROD_CODE,UNITWEIGHT"));
    ThinTicketItemsNoDanger.SetOrderBy(QStringLiteral("PROD_NAME,PROD_CODE,UNITWEIGHT"));
    setup(ThinTicketItemsWT, "ThinTicketItemsWT",
          StatementText(QStringLiteral("ThinTicketItemsWT")));
    setup(ThinTicketHeader, "ThinTicketHeader", variant.HeaderSQL);
    // Adds the memo bit to the options already set instead of replacing them.
    ThinTicketHeader.SQLOptions |= SelectOptionBit(soFetchMemos);
    // When the lines are put off, PLookup stays null, and BuildEditTabs takes that as the sign to
    // build them later.
    if (!linesOnFirstUse) BuildLines();
}

TFStockDeskFrame::~TFStockDeskFrame() = default;

// Revert is wired only for a desk variant that names a ticket type to revert to; elsewhere the
// button gets no handler here.
void TFStockDeskFrame::ListedTabMade()
{
    DBGridRets = ListedGridIfBuilt();
    if (!FStock.RevertTo.isEmpty()) connect(BtRevert(), &TColorSpeedButton::clicked, this, [this] { BtRevertClick(); });
}

// PLookup doubles as the "already built" mark, so a second call does not make a second set of
// controls.
void TFStockDeskFrame::BuildEditTabs()
{
    if (!PLookup) BuildLines();
}

// Builds the controls of the product tab first and those of the check tab after them, because the
// check grids copy columns, tooltip and handlers from the product tab's grids. Changing that order
// would copy from grids not yet made.
void TFStockDeskFrame::BuildLines()
{
    PLookup = new QWidget(Tab_Products);
    PLookup->setObjectName(QStringLiteral("PLookup"));
    auto* pl = new QHBoxLayout(PLookup);
    pl->setContentsMargins(0, 0, 0, 0);
    ELookUpInventory = new TLookupEdit(PLookup);
    ELookUpInventory->setObjectName(QStringLiteral("ELookUpInventory"));
    Eqty = new TAdvEdit(PLookup);
    Eqty->setObjectName(QStringLiteral("Eqty"));
    Eqty->SetSigned(false);
    Eqty->SetPrecision(3);
    BTZero = new TColorSpeedButton(PLookup);
    BTZero->setObjectName(QStringLiteral("BTZero"));
    BTZero->SetCaption(QStringLiteral("Zero Inv"));
    BTZero->setMinimumWidth(80);
    pl->addWidget(new QLabel(QStringLiteral("LookUp"), PLookup));
    pl->addWidget(ELookUpInventory, 2);
    pl->addWidget(new QLabel(QStringLiteral("Qty"), PLookup));
    pl->addWidget(Eqty);
    pl->addWidget(BTZero);
    // Text set by code while FLookupAttached is off starts no search. That is how a picked
    // product's name gets into the box without reloading the list it was picked from.
    ELookUpInventory->OnChange = [this](TLookupEdit*) {
        if (FLookupAttached) ELookUpInventoryChange();
    };
    OnQuantityEntered(Eqty, [this] { EqtyKeyPress(); });
    Eqty->OnEnter = [this](TAdvEdit*) { EqtyEnter(); };
    connect(BTZero, &TColorSpeedButton::clicked, this, [this] { BTZeroClick(); });

    auto grid = [](QWidget* parent, const char* name, TDataSource* source, const QStringList& columns) {
        auto* g = new TwwDBGrid(parent);
        g->setObjectName(QLatin1String(name));
        g->SetDataSource(source);
        g->SetSelected(columns);
        return g;
    };
    // Takes the memo pointers by reference so that one helper can fill the members of either tab.
    // The panel starts hidden; DBGridTicketDblClick shows it and its Close button goes through
    // PLotsExit.
    auto memoPanel = [this](QWidget* parent, const char* name, TDBMemo*& lots, TDBMemo*& note) {
        auto* p = new QWidget(parent);
        p->setObjectName(QLatin1String(name));
        auto* l = new QHBoxLayout(p);
        l->setContentsMargins(0, 0, 0, 0);
        for (auto [memo, field, title] : {std::tuple{&lots, "LOTS", "Product Lot #'s"}, std::tuple{&note, "NOTE", "Product Note"}}) {
            auto* box = new QVBoxLayout;
            box->addWidget(new QLabel(QLatin1String(title), p));
            *memo = new TDBMemo(p);
            (*memo)->SetDataSource(&DSRxTicketItems);
            (*memo)->SetDataField(QLatin1String(field));
            (*memo)->setMaximumHeight(70);
            box->addWidget(*memo);
            l->addLayout(box, 1);
        }
        auto* close = new TColorSpeedButton(p);
        close->SetCaption(QStringLiteral("Close"));
        connect(close, &TColorSpeedButton::clicked, this, [this] { PLotsExit(); });
        l->addWidget(close, 0, Qt::AlignBottom);
        p->hide();
        return p;
    };

    auto* products = new QVBoxLayout(Tab_Products);
    products->addWidget(PLookup);
    DBGridInventory = grid(Tab_Products, "DBGridInventory", &DSThinInventory,
                           {"PROD_NAME\t40\tSold As", "QTY_ONHAND\t7\tOn~Hand", "QTY_ONRETURN\t7\tQty~In Transit",
                            "UNITWEIGHT\t10\tWeight", "QTYPALLET\t3\tQty~Pal", "BULKPRODUCT\t1\tFluid",
                            "WHOLE_NAME\t40\tWholesaler"});
    DBGridInventory->SetReadOnly(true);
    DBGridInventory->setToolTip(QStringLiteral("Sort"));
    DBGridInventory->OnDblClick = [this](TwwDBGrid*) { DBGridInventoryDblClick(); };
    // Flips the name view and repeats the search in the new order. With "mud" in the box the text
    // goes quietly to "*" and then back to "mud", so an attached lookup sees a change; an empty
    // box ends up as "*".
    DBGridInventory->OnTitleButtonClick = [this](TwwDBGrid*, const QString&) {
        QVN_Login().InventoryNameView = !QVN_Login().InventoryNameView;
        const QString old = ELookUpInventory->text();
        SetLookupTextQuiet(QStringLiteral("*"));
        ELookUpInventory->SetLookupText(old.isEmpty() ? QStringLiteral("*") : old);
        SetGridTitles();
    };
    products->addWidget(DBGridInventory, 1);
    DBGridTicket = grid(Tab_Products, "DBGridTicket", &DSRxTicketItems, {});
    DBGridTicket->OnDblClick = [this](TwwDBGrid* g) { DBGridTicketDblClick(g); };
    DBGridTicket->OnTitleButtonClick = [this](TwwDBGrid*, const QString&) {
        QVN_Login().LineNameView = !QVN_Login().LineNameView;
        SetGridTitles();
    };
    products->addWidget(DBGridTicket, 1);
    PLots = memoPanel(Tab_Products, "PLots", DBItemLots, DBItemNote);
    products->addWidget(PLots);
    TPTotalWeight = new QLabel(Tab_Products);
    TPTotalWeight->setObjectName(QStringLiteral("TPTotalWeight"));
    products->addWidget(TPTotalWeight, 0, Qt::AlignRight);

    // A desk without a check tab keeps its check controls in a hidden holder it owns.
    QWidget* checkHost = Tab_DTCheck;
    if (!checkHost) {
        checkHost = new QWidget(this);
        checkHost->hide();
    }
    auto* check = new QVBoxLayout(checkHost);
    DBGridInventoryCheck = grid(checkHost, "DBGridInventoryCheck", &DSThinInventory, DBGridInventory->Selected());
    DBGridInventoryCheck->SetReadOnly(true);
    DBGridInventoryCheck->setToolTip(DBGridInventory->toolTip());
    DBGridInventoryCheck->OnDblClick = DBGridInventory->OnDblClick;
    // Calls through at click time, unlike the copied double-click handler above, so a title
    // handler put on DBGridInventory later serves this grid as well.
    DBGridInventoryCheck->OnTitleButtonClick = [this](TwwDBGrid* g, const QString& field) {
        if (DBGridInventory->OnTitleButtonClick) DBGridInventory->OnTitleButtonClick(g, field);
    };
    DBGridInventoryCheck->setVisible(CheckTabTakesProducts());
    check->addWidget(DBGridInventoryCheck, 1);
    auto* lines = new QHBoxLayout;
    DBGridDTCheck = grid(checkHost, "DBGridDTCheck", &DSRxTicketItems, {});
    DBGridDTCheckRO = grid(checkHost, "DBGridDTCheckRO", &DSRxTicketItems, {});
    DBGridDTCheckRO->SetReadOnly(true);
    DBGridDTCheckRO->OnDblClick = [this](TwwDBGrid* g) { DBGridTicketDblClick(g); };
    DBGridDTCheckRO->OnTitleButtonClick = DBGridTicket->OnTitleButtonClick;
    lines->addWidget(DBGridDTCheck, 1);
    lines->addWidget(DBGridDTCheckRO, 5);
    check->addLayout(lines, 1);
    PLots2 = memoPanel(checkHost, "PLots2", DBItemLots2, DBItemNote2);
    check->addWidget(PLots2);
    TDTotalWeight = new QLabel(checkHost);
    TDTotalWeight->setObjectName(QStringLiteral("TDTotalWeight"));
    check->addWidget(TDTotalWeight, 0, Qt::AlignRight);
    // GetTotalWeight edits and posts lines itself; its reentry guard makes a nested call return at
    // once.
    DSRxTicketItems.OnUpdateData = [this](TDataSource*) { GetTotalWeight(); };
    // Mouse events of a scrolling text widget arrive at its viewport, so the filter has to sit
    // there and not on the memo.
    for (TDBMemo* m : {DBItemLots, DBItemNote, DBItemLots2, DBItemNote2}) m->viewport()->installEventFilter(this);
}

// Turns a double click on a memo into its editor dialog. Returning true consumes the event, so the
// memo does not handle the same click as well.
bool TFStockDeskFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick && DBComments && watched == DBComments->viewport()) {
        DBCommentsClick();
        return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        // The four item memos are made together in BuildLines, so testing one of them tells
        // whether the others exist.
        if (!DBItemLots) return TDeskFrame::eventFilter(watched, event);
        if (watched == DBItemLots->viewport() || watched == DBItemLots2->viewport()) {
            DBItemLotsClick();
            return true;
        }
        if (watched == DBItemNote->viewport() || watched == DBItemNote2->viewport()) {
            DBItemNoteClick();
            return true;
        }
    }
    return TDeskFrame::eventFilter(watched, event);
}

QString TFStockDeskFrame::OwnerTextFor(bool editor) const
{
    // The product tab and the check tab list stock for different owners. The key goes out as text
    // because the stock query takes an owner pattern, with "%%" used when it is empty.
    const TQVN_Session& s = QVN_Login();
    return QString::number(editor ? s.MudBuySellUniqueNum : s.CurrentMudUniqueNum);
}

// ---------------------------------------------------------------------------------------
// Tabs

void TFStockDeskFrame::PageControlChange()
{
    TTabSheet* tab = PageControl->ActivePage();
    // This tab is only a doorway to the products register, so the base class never sees the
    // change. While a round trip is running, another change to the tab starts no second one.
    if (tab && tab == Tab_MudProducts) {
        EnsureEditTabs();
        if (!FInMudProducts) MudProductsRoundTrip();
        return;
    }
    // The base class goes first; the lines after it adjust captions, buttons and tabs that it may
    // just have set.
    TDeskFrame::PageControlChange();
    if (tab == Tab_Reprint) {
        BtShowLSDInfo()->hide();
        BtPrint->SetCaption(FVariant.ReprintCaption);
    }
    if (tab == Tab_Orders || tab == Tab_DT) {
        // The stock lists keep Cancel, Delete and Save whatever the preview right says (the
        // frame's prepared list already has them: its toolbar is not laid out again).
        if (tab == Tab_DT) {
            SetToolbar(true, false, false, true, true);
            ShowOnlyTabs({Tab_DT, Tab_Reprint});
        }
        if (DBGridRets) DBGridRets->SetPopupMenu(nullptr);
    }
}

// Prepares either line tab: toolbar and visible tabs, then the lookup strip, the owner of the
// stock list, the first search and the weights. Other tabs are left alone.
void TFStockDeskFrame::EditTabShown(TTabSheet* tab)
{
    TQVN_Session& s = QVN_Login();
    if (tab != Tab_Products && tab != Tab_DTCheck) return;
    const bool editor = tab == Tab_Products;
    // Remembered so that MudProductsRoundTrip knows which of the two tabs to come back to.
    LinesFromEditor = editor;
    SetToolbar(!editor, true, editor, true, true);
    ShowOnlyTabs(editor ? std::vector<TTabSheet*>{Tab_Ticket, Tab_Products, Tab_MudProducts}
                        : std::vector<TTabSheet*>{Tab_Ticket, Tab_DTCheck, Tab_MudProducts});
    // Both tabs share one lookup strip, which moves to the tab being shown unless that is a check
    // tab that takes no products. Qt hides a widget when its parent changes, hence the show()
    // afterwards.
    if (auto* lay = qobject_cast<QVBoxLayout*>(tab->layout());
        lay && (editor || CheckTabTakesProducts()) && PLookup->parentWidget() != tab) {
        PLookup->setParent(tab);
        lay->insertWidget(0, PLookup);
        PLookup->show();
    }
    // Must be set before the "*" below, since the search that text starts passes this owner to the
    // query.
    InventoryOwnerText = OwnerTextFor(editor);
    // A picker shown since may have switched the names the session shows.
    SetGridTitles();
    // "*" typed into an empty lookup lists the stock at once, as typing it would.
    if (ELookUpInventory->text().isEmpty()) ELookUpInventory->SetLookupText(QStringLiteral("*"));
    GetTotalWeight();
    // Comes after the weight pass, which puts the cursor back where it found it; the check starts
    // at the first line.
    if (!editor && DM->ThinTicketItems.Active()) DM->ThinTicketItems.First();
    if (editor || CheckTabTakesProducts()) {
        SafeSetFocus(ELookUpInventory);
        UpdateSessionVars();
    }
    (void)s;
}

void TFStockDeskFrame::EditTabsStyled()
{
    // An empty box is given 0 so that it holds a number from the start.
    Eqty->FixedDecimals = true;
    if (Eqty->text().isEmpty()) Eqty->SetFloatValue(0);
}

void TFStockDeskFrame::ReprintTabMade()
{
    TDeskFrame::ReprintTabMade();
    TwwDBGrid* grid = DBGridReprint();
    // The colour handler already on the grid is captured and run first, so this one adds the
    // status text without replacing its colours.
    grid->OnCalcCellColors = [this, colours = grid->OnCalcCellColors](TGridCell& cell, TCellColors& c) {
        if (colours) colours(cell, c);
        TField* first = cell.Grid->GridModel()->FieldOf(0);
        const QString shown = StatusBar->PanelText(1);
        // A batch's progress or result keeps the panel.
        if (!first || !(shown.isEmpty() || shown.startsWith(cell.Grid->objectName()))) return;
        // "Visible" and "Not Visible" report whether the first column can be edited, not whether
        // it is on the screen.
        const bool canModify = !first->ReadOnly && cell.Grid->DataSet() && cell.Grid->DataSet()->CanModify();
        StatusBar->SetPanelText(1, cell.Grid->objectName() + " " + first->FieldName +
                                       (canModify ? QStringLiteral(" = Visible ") : QStringLiteral(" = Not Visible ")));
    };
}

// Deletes the current line, sends the deletion with ApplyLines and only then totals, so the pass
// runs over the lines that remain.
void TFStockDeskFrame::EditTabDelete(TTabSheet* tab)
{
    if ((tab == Tab_Products || tab == Tab_DTCheck) && DM && HasRow(&DM->ThinTicketItems)) {
        DM->ThinTicketItems.Delete();
        ApplyLines();
        GetTotalWeight();
    }
}

void TFStockDeskFrame::BtCloseClick()
{
    // On the suppliers tab Close means "back to the ticket"; elsewhere it is left to the base
    // class.
    if (Tab_Suppliers && PageControl->ActivePage() == Tab_Suppliers) {
        GoToTab(Tab_Ticket);
        return;
    }
    TDeskFrame::BtCloseClick();
}

void TFStockDeskFrame::MudProductsRoundTrip()
{
    // The guard holds FInMudProducts for the whole trip, which is also the flag PageControlChange
    // tests.
    TReentryGuard busy(FInMudProducts);
    if (!busy.Entered()) return;
    TQVN_Session& s = QVN_Login();
    TTabSheet* back = LinesFromEditor ? Tab_Products : Tab_DTCheck;
    // PickedProductName works both ways: the current stock row's name goes in, and what it holds
    // after the register closes is taken as the pick. Blank means return to the tab without a
    // search.
    s.PickedProductName = HasRow(&DM->ThinInventory) ? FieldText(DM->ThinInventory, "PROD_NAME") : QString();
    s.CallingForm = this;
    RunMudProductsRegister();
    if (WaitStateOn()) EndWait();
    const QString name = s.PickedProductName.trimmed();
    if (!name.isEmpty()) {
        // The same state BTZeroClick reaches with the button down, set here directly so that the
        // threshold and the button agree.
        ZeroStockThreshold = -0.00005;
        BTZero->SetDown(true);
    }
    GoToTab(back);
    if (name.isEmpty()) return;
    // EditTabShown also sets InventoryOwnerText, so this has to follow the return to the tab; set
    // earlier, it could be overwritten before the search below uses it.
    InventoryOwnerText = OwnerTextAfterPicking();
    ShowProductReturned();
    LookUpGrowingPrefixes(ELookUpInventory, name);
}

// ---------------------------------------------------------------------------------------
// Lines

void TFStockDeskFrame::SetLookupTextQuiet(const QString& text)
{
    if (!ELookUpInventory) return;  // lines not built yet
    // The earlier state is put back rather than plain true, so a lookup detached by a picked
    // product stays detached.
    const bool attached = FLookupAttached;
    FLookupAttached = false;
    ELookUpInventory->SetLookupText(text);
    FLookupAttached = attached;
}

// Loads the lines of the session's current ticket again, with the sort order cleared first.
// ApplyLines and GetTotalWeight use it to get back to the stored lines after a failure.
void TFStockDeskFrame::OpenTicketLines()
{
    TThinClientDataSet& items = DM->ThinTicketItems;
    items.SetOrderBy(QString());
    ThinOpen(&items, {QVN_Login().CurrentTicketUniqueNum});
}

// Posts a line still being edited and sends the cached changes. It does not throw when the server
// refuses: the error is shown, the pending changes are dropped and the lines are read again, so
// the cursor and typed values may be gone when it returns.
void TFStockDeskFrame::ApplyLines()
{
    TThinClientDataSet& items = DM->ThinTicketItems;
    if (!items.Active()) return;
    // Cleared first so that an earlier failure is not taken for one of this call. A failure may
    // come as an exception or as this flag alone; with the flag alone refusal stays empty and no
    // box is shown here.
    SQLErrorRaised = false;
    // The product columns are kept from typing, not from storing.
    std::vector<TField*> opened;
    // Only the fields found read-only are opened and remembered, so the loop after the apply locks
    // exactly those and leaves a field that was already open as it was.
    for (const char* name : {"PROD_NAME", "PROD_CODE", "UNITWEIGHT", "TANK_NAME", "BULKPRODUCT"})
        if (TField* f = items.FindField(QLatin1String(name)); f && f->ReadOnly) {
            f->ReadOnly = false;
            opened.push_back(f);
        }
    QString refusal;
    try {
        if (items.State() == dsEdit || items.State() == dsInsert) items.Post();
        items.ApplyCachedUpdates(2);
    } catch (const std::exception& e) {
        SQLErrorRaised = true;
        refusal = QString::fromUtf8(e.what());
    }
    // The catch above swallows the refusal, so the columns are locked again after a failed apply
    // too.
    for (TField* f : opened) f->ReadOnly = true;
    if (!SQLErrorRaised) return;
    // Shown once, then the lines as the server holds them.
    if (!refusal.isEmpty()) ShowMessageBox(refusal, mtError, mbOK);
    // A failure to cancel is passed over because the lines are reloaded next in either case.
    try {
        items.CancelPendingChanges();
    } catch (const std::exception&) {
    }
    OpenTicketLines();
}

void TFStockDeskFrame::SetGridTitles()
{
    // Swaps one column between the bought-as and sold-as name and tints the grid while bought-as
    // names show. A grid that has no column at that index yet is left alone.
    auto column = [](TwwDBGrid* g, int index, bool bought) {
        QStringList c = g->Selected();
        if (c.size() <= index) return;
        c[index] = bought ? QStringLiteral("PROD_NAME_PURCHASED\t40\tBought as") : QStringLiteral("PROD_NAME\t40\tSold As");
        g->SetSelected(c);
        QPalette p = g->palette();
        p.setColor(QPalette::Base, bought ? ToQColor(clInfoBk) : QApplication::palette().color(QPalette::Base));
        g->setPalette(p);
    };
    if (!DBGridInventory) return;
    const TQVN_Session& s = QVN_Login();
    // The name is the first column in the stock grids and the second in the line grids, hence
    // index 0 here and 1 below.
    column(DBGridInventory, 0, s.InventoryNameView);
    column(DBGridInventoryCheck, 0, s.InventoryNameView);
    column(DBGridTicket, 1, s.LineNameView);
    column(DBGridDTCheckRO, 1, s.LineNameView);
}

void TFStockDeskFrame::NameViewsOff()
{
    // Clears the flags before the titles are set, as SetGridTitles reads them.
    QVN_Login().InventoryNameView = QVN_Login().LineNameView = false;
    SetGridTitles();
}

// Turns the lookup text into a stock query. Wait state, busy mark and row limit are changed for
// the length of the query and put back on each way out that follows the change.
void TFStockDeskFrame::ELookUpInventoryChange()
{
    EnsureEditTabs();
    TQVN_Session& s = QVN_Login();
    if (!ELookUpInventory->isEnabled() || !DM) return;
    // Line changes still pending are sent before the stock list is read.
    ApplyLines();
    BeginWait();
    // PrepareLookupText gets the last text and may change it; the result is kept even when it
    // decides against a search, so the next call compares with the newest text.
    QString text = FLastInventoryText;
    const bool search = PrepareLookupText(ELookUpInventory, text);
    FLastInventoryText = text;
    if (!search) {
        EndWait();
        return;
    }
    ELookUpInventory->SetBusy(true);
    TThinClientDataSet& inv = DM->ThinInventory;
    DM->DSThinInventory.SetDataSet(&inv);
    // A limit below 1 is replaced by -1 for this query only: 0 becomes -1, while 50 stays 50. The
    // old value is restored after success and after failure.
    const int rows = inv.RowsToReturn;
    if (rows < 1) inv.RowsToReturn = -1;
    inv.SetOrderBy(s.InventoryNameView ? "PROD_NAME_PURCHASED,WHOLE_ORDER,UNITWEIGHT" : "PROD_NAME,WHOLE_ORDER,UNITWEIGHT");
    // "*" becomes an empty pattern, so the query gets just "%", the SQL wildcard, while "mud" is
    // sent as "mud%".
    LookupPattern = text == QLatin1String("*") ? QString() : text;
    try {
        // The values are matched by position. An empty product type goes as "I", an empty owner as
        // "%%", and the fourth value is 0 when the names shown are the bought-as ones, 1
        // otherwise.
        ThinOpen(&inv, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum,
                        s.CurrentProductType.isEmpty() ? QStringLiteral("I") : s.CurrentProductType,
                        s.InventoryNameView ? 0 : 1, LookupPattern + "%", ZeroStockThreshold,
                        InventoryOwnerText.isEmpty() ? QStringLiteral("%%") : InventoryOwnerText});
        if (inv.Active()) inv.First();
    } catch (...) {
        // Undone here before rethrowing, or a failed query would leave the box busy, the wait
        // state on and the row limit altered.
        inv.RowsToReturn = rows;
        ELookUpInventory->SetBusy(false);
        EndWait();
        throw;
    }
    inv.RowsToReturn = rows;
    ELookUpInventory->SetBusy(false);
    EndWait();
}

// Toggles the threshold between 0 and -0.00005, with the button down for the latter. The query
// takes the threshold as a parameter, so the list changes only with the next search.
void TFStockDeskFrame::BTZeroClick()
{
    EnsureEditTabs();
    ZeroStockThreshold = ZeroStockThreshold == 0 ? -0.00005 : 0;
    BTZero->SetDown(ZeroStockThreshold != 0);
    // Set through the normal setter, not the quiet one, so that an attached lookup reacts and
    // searches with the new threshold.
    ELookUpInventory->SetLookupText(QStringLiteral("#"));
}

void TFStockDeskFrame::DBGridInventoryDblClick()
{
    EnsureEditTabs();
    try {
        TThinClientDataSet& inv = DM->ThinInventory;
        if (!HasRow(&inv)) return;
        // Detached before the name is written, and left so: until EqtyKeyPress attaches it again,
        // the flag says that a product has been picked and a quantity may follow.
        FLookupAttached = false;
        ELookUpInventory->SetLookupText(FieldText(inv, "PROD_NAME"));
        ProductPicked();
        FocusQuantityBox(Eqty);
    } catch (const std::exception&) {
    }
}

// With the lookup still attached nothing has been picked, so focus goes to the stock list of the
// tab shown. On a check tab that takes no products it stays where it is.
void TFStockDeskFrame::EqtyEnter()
{
    EnsureEditTabs();
    // A quantity only follows a chosen product.
    if (!FLookupAttached) return;
    if (PageControl->ActivePage() == Tab_Products) SafeSetFocus(DBGridInventory);
    else if (PageControl->ActivePage() == Tab_DTCheck && CheckTabTakesProducts()) SafeSetFocus(DBGridInventoryCheck);
}

// Makes a ticket line from the picked stock row and the typed quantity. The checks come first,
// then the tank choice for bulk goods, then the append, and only after a successful append are the
// boxes cleared for the next product.
void TFStockDeskFrame::EqtyKeyPress()
{
    EnsureEditTabs();
    TQVN_Session& s = QVN_Login();
    // Attached again before the checks, so the early returns just below leave the lookup able to
    // search.
    FLookupAttached = true;
    if (ELookUpInventory->text().trimmed().isEmpty()) return;
    double qty = Eqty->FloatValue();
    // Zero passes this test; a negative quantity is wiped unless the desk works with signed
    // quantities.
    if (qty < 0 && !SignedQuantities()) {
        Eqty->SetFloatValue(0);
        return;
    }
    TThinClientDataSet& inv = DM->ThinInventory;
    TThinClientDataSet& items = DM->ThinTicketItems;
    if (!HasRow(&inv) || !items.Active()) return;
    if (!BeforeAddLine()) return;
    // A quantity whose figures a line cannot hold makes no line; the box keeps it.
    if (const QString refusal = LineQuantityRefusal(Eqty->text(), qty, inv.FieldByName("UNITWEIGHT")->AsFloat());
        !refusal.isEmpty()) {
        RefuseTypedQuantity(Eqty, FLookupAttached, refusal);
        return;
    }
    bool tank = false;
    // Cleared so that a tank accepted for an earlier line does not count for this one.
    if (FTanks) FTanks->TankAccepted = false;
    // A tank is asked for only when the warehouse has the tank option, the product is marked bulk
    // and the tank form exists. If the choice is not accepted, the line is still added, without
    // tank data.
    if (s.WarehouseOptionFlags.TankFarm && FieldText(inv, "BULKPRODUCT") == QLatin1String("T") && FTanks) {
        DoApplyUpdates();
        FTanks->SelectTank(FieldInt(inv, "WHOLE_UNIQUENUM"), FieldText(inv, "WHOLE_NAME"), FieldText(inv, "PROD_NAME"), 0,
                           QString(), 0, 0, FixedPoint4::FromValue(qty).Count());
        tank = FTanks->TankAccepted;
    }
    const bool added = EditLines(items, [&] {
        items.Append();
        if (tank) {
            // The tank form counts in ten-thousandths, so 125000 comes back as 12.5. It replaces
            // the typed quantity before the quantity and weight are written below.
            qty = double(FTanks->SelectedQuantity) / 10000.0;
            Eqty->SetFloatValue(qty);
            // Mode 0, because the appended row is already open for editing and is posted at the
            // end of this block.
            Set_Tank_Info(0);
        }
        // Copied by the same name on both sides; a field the stock set does not have is skipped
        // and stays unset on the line.
        for (const char* f : {"BULKPRODUCT", "PROD_NAME", "PROD_NAME_PURCHASED", "VENDOR_UNIQUENUM", "PROD_CODE", "UNITWEIGHT",
                              "PROD_UNIQUENUM", "DANGEROUSGOODS", "PRIMARYCLASS", "QTYPALLET"})
            if (TField* src = inv.FindField(QLatin1String(f))) SetField(items, f, src->Value());
        // The owner of the stock row becomes the line's mud company, so the names differ between
        // the two sets.
        SetField(items, "MUD_NAME", FieldText(inv, "WHOLE_NAME"));
        SetField(items, "MUD_UNIQUENUM", FieldInt(inv, "WHOLE_UNIQUENUM"));
        SetField(items, "HOUSE_UNIQUENUM", s.CurrentHouseUniqueNum);
        WriteLineQuantity(items, qty);
        // 4 units at 25.5 give 102; the weight pass that follows works it out again from the
        // stored line.
        SetField(items, "WEIGHT", qty * inv.FieldByName("UNITWEIGHT")->AsFloat());
        items.Post();
    });
    // When the append fails, the quantity and the picked name stay in their boxes.
    if (!added) return;
    ApplyLines();
    Eqty->SetFloatValue(0);
    // Cleared quietly, as an ordinary change would start a search between two lines.
    SetLookupTextQuiet(QString());
    GetTotalWeight();
    SafeSetFocus(ELookUpInventory);
}

// Copies the allocated quantity into the given quantity field of the current line, but only while
// that field is 0, so a figure already entered is not overwritten. Both arguments are field names.
void TFStockDeskFrame::TakeAllocatedQuantity(const char* quantity, const char* allocated)
{
    EnsureEditTabs();
    try {
        TThinClientDataSet& items = DM->ThinTicketItems;
        if (!HasRow(&items) || items.FieldByName(quantity)->AsFloat() != 0) return;
        items.Edit();
        items.FieldByName(quantity)->SetAsFloat(items.FieldByName(allocated)->AsFloat());
        items.Post();
        ApplyLines();
    } catch (const std::exception&) {
    }
}

// Writes the chosen tank into the current line. Mode 1 is for a stored line: it opens the row,
// takes over the tank's quantity, posts and sends. In another mode the caller must have the row
// open already and post it itself.
void TFStockDeskFrame::Set_Tank_Info(int mode)
{
    EnsureEditTabs();
    if (!FTanks) return;
    TThinClientDataSet& items = DM->ThinTicketItems;
    if (mode == 1) {
        if (!HasRow(&items)) return;
        items.Edit();
    }
    PutChosenTank(items);
    if (mode == 1) {
        WriteLineQuantity(items, double(FTanks->SelectedQuantity) / 10000.0);
        items.Post();
        ApplyLines();
    }
}

// Walks the ticket's lines once, drops those without a product, corrects quantities, recalculates
// weights and shows the total. It writes to the lines as it goes, so it is more than a display
// update and ends by sending the changes.
void TFStockDeskFrame::GetTotalWeight()
{
    TReentryGuard guard(FInTotal);
    if (!guard.Entered() || !DM) return;
    EnsureEditTabs();
    TThinClientDataSet& items = DM->ThinTicketItems;
    // The hooks can stop the pass: nothing has been read or changed when BeforeWeightPass or
    // WeightPassRefused ends it here.
    if (!items.Active() || !BeforeWeightPass()) return;
    if (items.IsEmpty()) {
        AfterWeightPass();
        return;  // the total shown stays
    }
    if (WeightPassRefused()) return;
    const TBookmark here = items.Bookmark();
    const QString qtyField = QuantityField();
    // Summed in fixed point, so the total is the sum of the line weights as they are held, without
    // binary drift over many lines.
    FixedPoint4 total;
    QString failure;
    bool failed = false;
    {
        // The line grid follows the pass once, at its end.  Not the window's repaints: one
        // falling due while they are held (the apply waits on the server) is lost, and the
        // desk would never paint again.
        TControlsDisabled still(&items);
        try {
            items.First();
            while (!items.Eof()) {
                // There is no Next after the deletion: the loop relies on the cursor then standing
                // on the following row, and a Next here would skip one.
                if (FieldInt(items, "PROD_UNIQUENUM") <= 0) {
                    items.Delete();
                    continue;
                }
                items.Edit();
                double qty = items.FieldByName(qtyField)->AsFloat();
                // Written as "not at least 0" so that a value that is not a number also becomes 0.
                // Negative values survive only on a desk with signed quantities.
                if (!(qty >= 0) && !(SignedQuantities() && qty < 0)) {
                    qty = 0;
                    items.FieldByName(qtyField)->SetAsFloat(0);
                }
                // Runs after the quantity is corrected, so desk-specific columns start from the
                // figure that will be stored.
                RecomputeLineColumns(items);
                const FixedPoint4 w = FixedPoint4::FromProduct(items.FieldByName("UNITWEIGHT")->AsFloat(), qty);
                // A desk may keep the weight already stored on a line, yet the total still adds
                // the calculated one.
                if (!KeepsLineWeight(items)) items.FieldByName("WEIGHT")->SetAsFloat(w.Value());
                items.Post();
                total += w;
                items.Next();
            }
        } catch (const std::exception& e) {
            // The row left open by the error is closed first, before the pending changes are
            // cancelled below.
            if (items.State() == dsEdit) items.Cancel();
            failure = QString::fromUtf8(e.what());
            failed = true;
        }
    }
    // Handled outside the block above, so the grids are live again before the message box opens.
    if (failed) {
        ShowMessageBox(failure, mtError, mbOK);
        try {
            items.CancelPendingChanges();
        } catch (const std::exception&) {
        }
        OpenTicketLines();
        return;
    }
    DeskTotalWeight = total;
    ShowTotalWeight(total);
    // The total is already on the screen; this sends the corrected lines and may reload them if
    // the server refuses.
    ApplyLines();
    // The bookmarked line may have been deleted in the pass or lost in a reload, so failing to
    // find it is accepted and the cursor stays where it is.
    if (items.Active() && !here.isEmpty()) {
        try {
            items.GotoBookmark(here);
        } catch (const std::exception&) {
        }
    }
    AfterWeightPass();
}

void TFStockDeskFrame::ShowTotalWeight(const FixedPoint4& total)
{
    // Null until BuildLines has run; the check tab's label is made in the same call, so one test
    // covers both.
    if (!TPTotalWeight) return;
    // One decimal is for display only: 1234.56 shows as 1234.6 while DeskTotalWeight keeps the
    // full figure.
    const QString shown = QString::number(total.Value(), 'f', 1);
    if (PageControl->ActivePage() == Tab_DTCheck) TDTotalWeight->setText("Total Shipped Weight  " + shown);
    else TPTotalWeight->setText(TotalWeightText(shown));
}

// The column under the cursor decides what opens: a product name shows the lots and note panel, a
// tank or invert column the tank choice, and other columns do nothing.
void TFStockDeskFrame::DBGridTicketDblClick(TwwDBGrid* grid)
{
    try {
        TThinClientDataSet& items = DM->ThinTicketItems;
        if (!HasRow(&items)) return;
        TField* f = grid->GridModel()->FieldOf(grid->currentIndex().column());
        const QString field = f ? f->FieldName.toUpper() : QString();
        if (field == QLatin1String("PROD_NAME") || field == QLatin1String("PROD_NAME_PURCHASED")) {
            // Each tab has its own panel over the same two fields, so the one on the tab being
            // shown is opened.
            QWidget* panel = PageControl->ActivePage() == Tab_DTCheck ? PLots2 : PLots;
            panel->show();
            SafeSetFocus(panel == PLots2 ? DBItemLots2 : DBItemLots);
            return;
        }
        if (field != QLatin1String("TANK_NAME") && field != QLatin1String("INVERT_O") && field != QLatin1String("INVERT_W"))
            return;
        if (!QVN_Login().WarehouseOptionFlags.TankFarm || FieldText(items, "BULKPRODUCT") != QLatin1String("T") || !FTanks)
            return;
        // The line's present tank, inverts and quantity are handed over, and mode 1 below writes
        // the accepted choice back into this stored line.
        FTanks->SelectTank(FieldInt(items, "MUD_UNIQUENUM"), FieldText(items, "MUD_NAME"), FieldText(items, "PROD_NAME"),
                           FieldInt(items, "TANK_UNIQUENUM"), FieldText(items, "TANK_NAME"), FieldInt(items, "INVERT_O"),
                           FieldInt(items, "INVERT_W"),
                           FixedPoint4::FromValue(items.FieldByName(QuantityField())->AsFloat()).Count());
        if (FTanks->TankAccepted) Set_Tank_Info(1);
    } catch (const std::exception&) {
    }
}

// Serves the Close button of both panels, so it hides both without asking which was open, then
// sends what was typed.
void TFStockDeskFrame::PLotsExit()
{
    EnsureEditTabs();
    PLots->hide();
    PLots2->hide();
    ApplyLines();
}

// Edits a field of the source's current row in a dialog. The result tells whether it was accepted;
// posting and sending are left to the caller.
bool TFStockDeskFrame::EditMemo(TDataSource* source, const QString& field, const QString& caption)
{
    DoApplyUpdates();
    // The memo frees itself when it closes: it lives on the heap, never on this stack.
    auto* memo = new TFDBMemo(this);
    memo->setWindowTitle(caption);
    memo->DBMemo->SetDataSource(source);
    memo->DBMemo->SetDataField(field);
    return memo->exec() == QDialog::Accepted;
}

void TFStockDeskFrame::DBItemLotsClick()
{
    if (!HasRow(&DM->ThinTicketItems)) return;
    EditMemo(&DSRxTicketItems, QStringLiteral("LOTS"), "Product Batches / Lots for " + FieldText(DM->ThinTicketItems, "PROD_NAME"));
    ApplyLines();
}

void TFStockDeskFrame::DBItemNoteClick()
{
    if (!HasRow(&DM->ThinTicketItems)) return;
    EditMemo(&DSRxTicketItems, QStringLiteral("NOTE"), "Product Note for " + FieldText(DM->ThinTicketItems, "PROD_NAME"));
    ApplyLines();
}

// ---------------------------------------------------------------------------------------
// County

void TFStockDeskFrame::BTCountyClick()
{
    EnsureEditTabs();
    DoApplyUpdates();
    if (!HasRow(&DM->ThinTickets)) return;
    TQVN_Session& s = QVN_Login();
    TThinClientDataSet& t = DM->ThinTickets;
    s.SessionCountyName = BTCounty->Caption();
    // The session carries the ticket's county to the picker and brings the choice back in the same
    // fields.
    s.SessionCountyUniqueNum = FieldInt(t, "COUNTY_UNIQUENUM");
    KeepDeskPlace();
    {
        TFCounties picker(this);
        picker.Execute(this);
    }
    if (WaitStateOn()) EndWait();
    // An unchanged key means nothing new was picked, so the ticket is not opened for editing.
    if (s.SessionCountyUniqueNum == FieldInt(t, "COUNTY_UNIQUENUM")) return;
    t.Edit();
    SetField(t, "COUNTY_UNIQUENUM", s.SessionCountyUniqueNum);
    SetField(t, "COUNTY_NAME", s.SessionCountyName);
    t.Post();
    BTCounty->SetCaption(s.SessionCountyName.isEmpty() ? QStringLiteral("County") : "County: " + s.SessionCountyName);
}

void TFStockDeskFrame::BtCountyClearClick()
{
    EnsureEditTabs();
    DoApplyUpdates();
    TQVN_Session& s = QVN_Login();
    // The session's county is cleared even when there is no ticket row to change; key 0 stands for
    // no county.
    s.SessionCountyUniqueNum = 0;
    s.SessionCountyName.clear();
    if (!DM || !HasRow(&DM->ThinTickets)) return;
    TThinClientDataSet& t = DM->ThinTickets;
    t.Edit();
    SetField(t, "COUNTY_UNIQUENUM", 0);
    SetField(t, "COUNTY_NAME", QString());
    t.Post();
    BTCounty->SetCaption(QStringLiteral("County"));
}

// ---------------------------------------------------------------------------------------
// Header editor

void TFStockDeskFrame::PickCarrier(TColorSpeedButton* button)
{
    TQVN_Session& s = QVN_Login();
    DoApplyUpdates();
    if (!HasRow(&DM->ThinTickets)) return;
    s.PickedCarrierName = button->Caption();
    KeepDeskPlace();
    {
        TFCarriers picker(this);
        // Cleared after the picker is made and before it runs, so a blank name afterwards means
        // that no carrier was chosen.
        s.PickedCarrierName.clear();
        picker.Execute(this);
    }
    if (WaitStateOn()) EndWait();
    if (s.PickedCarrierName.isEmpty()) return;
    TThinClientDataSet& t = DM->ThinTickets;
    t.Edit();
    SetField(t, "CARRIER_UNIQUENUM", s.PickedCarrierUniqueNum);
    SetField(t, "CARRIER_NAME", s.PickedCarrierName);
    t.Post();
    button->SetCaption(s.PickedCarrierName);
}

// The caption is also the state: ToggleTT compares it with "TT No", so the text here and the test
// there must change together.
void TFStockDeskFrame::ShowTT(TColorSpeedButton* button, bool tt)
{
    button->SetCaption(tt ? "TT Yes" : "TT No");
    button->SetColor(tt ? 0x00C000 : clBtnFace);
    button->SetColorEnd(tt ? 0x80FF80 : clBtnFace);
}

void TFStockDeskFrame::ToggleTT(TColorSpeedButton* button)
{
    if (!HasRow(&DM->ThinTickets)) return;
    const bool yes = button->Caption() == QLatin1String("TT No");
    ShowTT(button, yes);
    const QString flag = yes ? "T" : "F";
    // The button may have been out of step with the ticket; if the flag is already right, the
    // ticket is not edited.
    if (FieldText(DM->ThinTickets, "TT") == flag) return;
    DM->ThinTickets.Edit();
    SetField(DM->ThinTickets, "TT", flag);
    DM->ThinTickets.Post();
}

void TFStockDeskFrame::BtCommentsClick()
{
    EnsureEditTabs();
    TQVN_Session& s = QVN_Login();
    DoApplyUpdates();
    if (!HasRow(&DM->ThinTickets)) return;
    // The shared comments dialog is used when it exists; otherwise a temporary one is made and
    // freed on leaving.
    std::unique_ptr<TFComments> own;
    TFComments* dialog = FComments;
    if (!dialog) {
        own = std::make_unique<TFComments>(this);
        dialog = own.get();
    }
    if (!ThinOpen(&dialog->ThinTicketComments, {s.CurrentHouseUniqueNum, FStock.CommentType})) {
        ShowMessageBox(QStringLiteral("No pre-prepared Comments available\rEdit Comments via Administration -> "
                                      "Warehouse Ticket Comments"),
                       mtInformation, mbOK);
        return;
    }
    // Emptied before the dialog opens, so a choice left from an earlier use is not added again.
    dialog->SelectedComments.clear();
    dialog->exec();
    const QString chosen = dialog->SelectedComments;
    if (chosen.trimmed().isEmpty()) return;
    TThinClientDataSet& t = DM->ThinTickets;
    const QString old = FieldText(t, "DESCRIPTION");
    t.Edit();
    // New comments go on a line of their own below the old text: "Call first" and "Gate 4" become
    // two lines. The whole is trimmed and ends in exactly one blank.
    SetField(t, "DESCRIPTION", (old.isEmpty() ? chosen : old + "\r\n" + chosen).trimmed() + " ");
    t.Post();
}

// Makes an edit bound to a field of the current ticket; the parent owns it, so callers need not
// delete it.
TDBEdit* TFStockDeskFrame::TicketEdit(QWidget* parent, const char* name, const char* field)
{
    auto* e = new TDBEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->SetDataSource(&DSThinTickets);
    e->SetDataField(QLatin1String(field));
    return e;
}

TwwDBDateTimePicker* TFStockDeskFrame::IssueDatePicker(QWidget* parent, const char* name)
{
    auto* d = new TwwDBDateTimePicker(parent);
    d->setObjectName(QLatin1String(name));
    d->SetDataSource(&DSThinTickets);
    d->SetDataField("ISSUEDATE");
    return d;
}

// Adds two rows at r and moves r past them: from 4 it fills rows 4 and 5 and leaves 6. The grid
// must already belong to a widget, which becomes the parent of the new controls.
void TFStockDeskFrame::AddPlantRows(QGridLayout* grid, int& r, const char* releaseLabel)
{
    QWidget* host = grid->parentWidget();
    DBCPrepaid = new TwwCheckBox(host);
    DBCPrepaid->setObjectName("DBCPrepaid");
    DBCPrepaid->setText("Prepaid");
    DBCPrepaid->SetDataSource(&DSThinTickets);
    DBCPrepaid->SetDataField("MANUFACTURE_PREPAID");
    LRelease_No = new QLabel(QStringLiteral(" Release No"), host);
    LRelease_No->setObjectName(QLatin1String(releaseLabel));
    EditRelease_No = TicketEdit(host, "EditRelease_No", "MANUFACTURE_RELEASENO");
    grid->addWidget(DBCPrepaid, r, 0);
    grid->addWidget(LRelease_No, r + 1, 0);
    grid->addWidget(EditRelease_No, r + 1, 1);
    r += 2;
}

// The plant fields show only for a warehouse with the manufacturing option. AddPlantRows must have
// run, since the three controls are used without a test.
void TFStockDeskFrame::ShowPlantRows()
{
    const bool plant = QVN_Login().WarehouseOptionFlags.ManufacturePlant;
    for (QWidget* w : std::initializer_list<QWidget*>{DBCPrepaid, EditRelease_No, LRelease_No}) w->setVisible(plant);
}

void TFStockDeskFrame::AddCommentsMemo(QGridLayout* grid, int& r)
{
    QWidget* host = grid->parentWidget();
    grid->addWidget(new QLabel(QStringLiteral("Comments"), host), r++, 0);
    DBComments = new TDBMemo(host);
    DBComments->setObjectName("DBComments");
    DBComments->SetDataSource(&DSThinTickets);
    DBComments->SetDataField("DESCRIPTION");
    // Not typed into directly: a double click, caught by eventFilter on the viewport, opens the
    // larger editor instead.
    DBComments->setReadOnly(true);
    grid->addWidget(DBComments, r++, 0, 1, 2);
    DBComments->viewport()->installEventFilter(this);
}

void TFStockDeskFrame::DBCommentsClick()
{
    EnsureEditTabs();
    if (!HasRow(&DM->ThinTickets)) return;
    EditMemo(&DSThinTickets, QStringLiteral("DESCRIPTION"), QStringLiteral("Comments"));
    // The dialog writes into the row without posting it, so a row left open is posted here.
    PostIfEditing(DM->ThinTickets);
}

QWidget* TFStockDeskFrame::AddTruckPanel(QWidget* host)
{
    const TTruckPanel p = MakeTruckPanel(host);
    PTruck = p.Panel;
    DBLookupTruck = p.Truck;
    DBLookupDriver = p.Driver;
    LDriver = p.DriverLabel;
    // The activated signal comes from the user's choice and not from setCurrentIndex, so
    // ShowTicketTruck can fill both boxes without writing back to the ticket.
    connect(DBLookupTruck, QOverload<int>::of(&QComboBox::activated), this, [this](int) { DBLookupTruckCloseUp(); });
    connect(DBLookupDriver, QOverload<int>::of(&QComboBox::activated), this, [this](int) {
        if (!HasRow(&DM->ThinTickets)) return;
        EditRow(DM->ThinTickets);
        SetField(DM->ThinTickets, "DRIVER_UNIQUENUM", DBLookupDriver->currentData().toInt());
        DM->ThinTickets.Post();
    });
    return PTruck;
}

void TFStockDeskFrame::DBLookupTruckCloseUp()
{
    EnsureEditTabs();
    TruckChosen(DBLookupTruck, DBLookupDriver, LDriver);
}

void TFStockDeskFrame::ShowTicketTruck()
{
    TThinClientDataSet& t = DM->ThinTickets;
    const int truck = FieldInt(t, "TRUCK_UNIQUENUM");
    // A truck that is not in the list gives -1, which is raised to 0, so the first entry shows.
    DBLookupTruck->setCurrentIndex(std::max(0, DBLookupTruck->findData(truck)));
    // Drivers are read only when the ticket has one; otherwise the list stays empty and the box
    // and its label are hidden.
    const bool driver = FieldInt(t, "DRIVER_UNIQUENUM") >= 1;
    DBLookupDriver->clear();
    if (driver && ThinOpen(&DM->ThinDrivers, {FieldInt(t, "HOUSE_UNIQUENUM"), truck}))
        for (DM->ThinDrivers.First(); !DM->ThinDrivers.Eof(); DM->ThinDrivers.Next())
            DBLookupDriver->addItem(FieldText(DM->ThinDrivers, "DRIVER_NAME"), FieldInt(DM->ThinDrivers, "DRIVER_UNIQUENUM"));
    DBLookupDriver->setCurrentIndex(std::max(0, DBLookupDriver->findData(FieldInt(t, "DRIVER_UNIQUENUM"))));
    LDriver->setVisible(driver);
    DBLookupDriver->setVisible(driver);
}

void TFStockDeskFrame::BtRevertClick() { RevertListedTicket(FStock.RevertTo); }

// ---------------------------------------------------------------------------------------
// Opening a list row

bool TFStockDeskFrame::BeginOpeningRow(int key, const QString& expected, const std::function<void()>& refresh,
                                       QString& orderId, const std::function<bool()>& handled)
{
    TQVN_Session& s = QVN_Login();
    // False means the caller must not open the row. In delete mode an outstanding post can stop it
    // here, before the session is touched.
    if (DeleteMode && MsgNeedToPost()) return false;
    // The list may be older than the server. A row it shows with the expected type is checked
    // again, and if the type has changed the list is refreshed instead of opening the ticket.
    if (key && FieldText(ThinOrders, "TICKET_TYPE") == expected && !TicketStillOfType(key, expected)) {
        refresh();
        return false;
    }
    // Lets a desk deal with the row in its own way; returning true ends the opening here.
    if (handled && handled()) return false;
    OrdersDataChange(&DSThinOrders, nullptr);
    s.CurrentTicketUniqueNum = key;
    s.CurrentMudUniqueNum = FieldInt(ThinOrders, "MUD_UNIQUENUM");
    NameViewsOff();
    orderId = FieldText(ThinOrders, "TICKET_ID");
    return true;
}

bool TFStockDeskFrame::PickTicketMudCompany(TWaitScope& wait)
{
    if (!PickActiveMudCompany(wait, FStock.InactiveMudButtons)) return false;
    // Emptied quietly, so choosing a company does not start a stock search by itself.
    SetLookupTextQuiet(QString());
    return true;
}

int TFStockDeskFrame::PickSalesType(const QString& mudName, TWaitScope& wait)
{
    TQVN_Session& s = QVN_Login();
    // Set to -1 first, so closing the dialog without a choice reads as none and the function
    // returns -1.
    s.SalesTypeChoice = -1;
    {
        std::unique_ptr<TFSalesType> own;
        TFSalesType* dialog = FSalesType;
        if (!dialog) {
            own = std::make_unique<TFSalesType>(this);
            dialog = own.get();
        }
        dialog->MudCompany->setText(mudName);
        dialog->CheckListBox->Clear();
        for (const QString& item : FStock.SalesTypes) dialog->CheckListBox->AddItem(item);
        // The wait state ends before the dialog opens, as the user has to work in it.
        wait.End();
        dialog->exec();
    }
    if (s.SalesTypeChoice < 0 || s.SalesTypeChoice >= FStock.SalesTypes.size()) return -1;
    // The letter is the part after the first tab: an entry "Rental\tR" would give "R".
    // StoreNewTicket writes it to SALES_TYPE later, so the choice has to come first.
    SalesTypeLetter = FStock.SalesTypes[s.SalesTypeChoice].section(u'\t', 1, 1);
    return s.SalesTypeChoice;
}

bool TFStockDeskFrame::StoreNewTicket(int key, const QString& orderId, const std::function<void()>& openRows,
                                      const std::function<void(TThinClientDataSet&)>& fill, bool* created)
{
    TQVN_Session& s = QVN_Login();
    try {
        TThinClientDataSet& t = DM->ThinTickets;
        // The caller's openRows decides which rows are loaded; an empty result leads to an insert
        // and an existing row to an edit, so storing the same ticket again adds no second row.
        openRows();
        if (t.IsEmpty()) {
            t.Insert();
            // Set only for an insert and never set to false here, so the caller must initialise
            // it.
            if (created) *created = true;
        } else {
            t.Edit();
        }
        SetField(t, "TICKET_ID", CleanFieldText(orderId.toUpper()));
        SetField(t, "USER_UNIQUENUM", s.UserUniqueNum);
        SetField(t, "TICKET_TYPE", FVariant.Prepared);
        SetField(t, "TICKET_UNIQUENUM", key);
        // An issue date on the listed row is kept. Without one the ticket gets the present moment,
        // or today at midnight when the variant wants dates only.
        const QVariant issue = ThinOrders.FieldByName("ISSUEDATE")->Value();
        const QDateTime now = FStock.NewTicketDateOnly ? QDateTime(QDate::currentDate(), QTime()) : QDateTime::currentDateTime();
        SetField(t, "ISSUEDATE", issue.isNull() ? QVariant(now) : issue);
        SetField(t, "HOUSE_UNIQUENUM", s.CurrentHouseUniqueNum);
        SetField(t, "MUD_UNIQUENUM", s.CurrentMudUniqueNum);
        if (FStock.NewTicketMudAddress) {
            TThinClientDataSet& mud = DM->ThinMudCompanies;
            SetField(t, "MUD_NAME", FieldText(mud, "MUD_NAME"));
            SetField(t, "MUD_ADDRESS", FieldText(mud, "ADDRESS"));
            SetField(t, "MUD_CITY", FieldText(mud, "CITY"));
            SetField(t, "MUD_POSTAL", FieldText(mud, "POSTALCODE"));
        }
        if (!FStock.SalesTypes.isEmpty()) SetField(t, "SALES_TYPE", SalesTypeLetter);
        if (FStock.NewTicketTT && s.WarehouseOptionFlags.TtRequired)
            SetField(t, "TT", s.TtDefaultText.isEmpty() ? "F" : s.TtDefaultText);
        // Runs after the common fields, so a desk can add to them or replace them before the post.
        if (fill) fill(t);
        t.Post();
        // Cleared before the apply, since a refusal may show only in this flag and not as an
        // exception.
        SQLErrorRaised = false;
        t.ApplyCachedUpdates(2);
        if (SQLErrorRaised) {
            t.CancelPendingChanges();
            return false;
        }
        // Edits still pending in the list are dropped once the ticket itself is stored.
        ThinOrders.CancelPendingChanges();
    } catch (const std::exception&) {
        // The cancel can fail as well, for instance on a broken connection; the caller gets false
        // in either case.
        try {
            DM->ThinTickets.CancelPendingChanges();
        } catch (const std::exception&) {
        }
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Printing

bool TFStockDeskFrame::PrintPrologue(bool onReprint, const QString& wholeName)
{
    TQVN_Session& s = QVN_Login();
    TFBase::BtPrintClick();
    s.CompletedDateTime = QDateTime();
    DoApplyUpdates();
    CommitRetain();
    if (onReprint) {
        // On a reprint the listed row supplies the ticket, so an empty list stops here unless the
        // print queue is running or the print mode is 3.
        if (!s.PrintQueueRunning && PrintMode != 3 && !HasRow(&ThinOrders)) return false;
        // A ticket not yet printed may be printed from here only by warehouse staff with a
        // warehouse selected; others are told to ask the warehouse.
        if (FieldText(ThinOrders, "PRINTED") != QLatin1String("T") &&
            !(HasRight(urWarehouseStaff) && s.CurrentHouseUniqueNum != 0)) {
            ShowMessageBox("Request Warehouse " + s.CurrentHouseName + " to Print and Finalize this ticket first", mtError,
                           mbOK);
            return false;
        }
        // These overwrite the session's keys, so they come after the test above, which still needs
        // the user's own warehouse.
        s.CurrentHouseUniqueNum = FieldInt(ThinOrders, "HOUSE_UNIQUENUM");
        s.CurrentMudUniqueNum = FieldInt(ThinOrders, "MUD_UNIQUENUM");
        s.CurrentTicketUniqueNum = FieldInt(ThinOrders, "TICKET_UNIQUENUM");
    }
    if (!ThinOpen(&DM->ThinMudCompanies, {s.CurrentHouseUniqueNum, QString::number(s.CurrentMudUniqueNum), "%%"})) {
        ShowMessageBox(QStringLiteral("System MudCompany Error"), mtError, mbOK);
        return false;
    }
    const int ticket = s.CurrentTicketUniqueNum;
    // Opened before the item sets because their second parameter depends on its ticket type.
    ThinOpen(&ThinTicketHeader, {ticket});
    SetMudName();
    SetLookupTextQuiet(QString());
    // A value given by the caller wins. Otherwise tickets of the final or list type give "T" and
    // other types "F", and both item queries below get the same value.
    const QString whole = wholeName.isEmpty()
                              ? (FieldText(ThinTicketHeader, "TICKET_TYPE") == FVariant.Final ||
                                         FieldText(ThinTicketHeader, "TICKET_TYPE") == FVariant.List
                                     ? QStringLiteral("T")
                                     : QStringLiteral("F"))
                              : wholeName;
    ThinOpen(&ThinTicketItemsDanger, {ticket, whole});
    ThinOpen(&ThinTicketItemsNoDanger, {ticket, whole});
    ThinOpen(&ThinTicketItemsWT, {ticket});
    return true;
}

// The logo is read once and put on both pictures of each report; a report without one of them is
// skipped.
void TFStockDeskFrame::LoadTicketWholesaler(std::initializer_list<qvn::report::TppCustomReport*> reports)
{
    const QImage logo = TicketWholesalerLogo();
    for (qvn::report::TppCustomReport* r : reports)
        for (const char* name : {"DTLogo", "PLLogo"})
            if (auto* img = r->Find<qvn::report::TppImage>(QLatin1String(name))) img->Picture = logo;
}

QImage TFStockDeskFrame::TicketWholesalerLogo()
{
    TQVN_Session& s = QVN_Login();
    // The second query takes its key from the row the first one finds, so the order matters.
    ThinOpen(&DM->ThinAltWholeSalers, {s.CurrentMudUniqueNum, s.CurrentHouseUniqueNum});
    ThinOpen(&DM->ThinWholeSalers, {FieldInt(DM->ThinAltWholeSalers, "MUD_UNIQUENUM")});
    QImage logo;
    try {
        // One choice steers both the load and the cache read below, so the picture comes from the
        // cache that was just filled.
        const bool house = s.WarehouseOptionFlags.UseWarehouseLogoForAllTickets;
        if (house) LogoCache().LoadWarehouseLogo(s.CurrentHouseUniqueNum, true);
        else LogoCache().LoadMudLogo(FieldInt(DM->ThinAltWholeSalers, "MUD_UNIQUENUM"), true);
        if (TField* f = LogoCache().Cache(house ? lkWarehouse : lkMud).FindField(QStringLiteral("LOGO")))
            logo.loadFromData(f->AsBytes());
    } catch (const std::exception&) {
        // A ticket prints without its logo rather than not at all.
    }
    return logo;
}

// Puts the number a ticket is about to get into the opened header row, for the print to show. It
// posts only to the local set and makes no apply here.
void TFStockDeskFrame::ShowComingTicketId(const QString& id)
{
    if (id.isEmpty() || !ThinTicketHeader.Active()) return;
    ThinTicketHeader.Edit();
    TField* f = ThinTicketHeader.FieldByName(QStringLiteral("TICKET_ID"));
    const bool ro = f->ReadOnly;
    // The field is opened just for this write and then put back as it was, whichever state that
    // was.
    f->ReadOnly = false;
    f->SetAsString(id);
    f->ReadOnly = ro;
    ThinTicketHeader.Post();
}
