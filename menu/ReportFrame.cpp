// The report frame of the warehouse menu: the one-report-at-a-time pattern, the option
// boxes and report dates, the selection grids with their lookups and double-click
// dispatch, and the text events many reports share.

#include "app/AppError.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/GridFit.h"
#include "app/ExportRegistry.h"
#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/QVNLogin.h"
#include "app/Session.h"
#include "app/UsFormats.h"
#include "app/Utils.h"
#include "menu/LookupKeystroke.h"
#include "menu/ReportGuard.h"
#include "menu/StatusLabel.h"
#include "menu/SteadyRowLayout.h"
#include "menu/WarehousesMenu.h"
#include "menu/WarehousesMenuRows.h"
#include "platform/report/Report.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/Colors.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "statements/StatementRegistry.h"

#include <QCalendarWidget>
#include <QChildEvent>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <functional>

using namespace WarehousesMenuRows;

namespace {

// The settings keep a flag as the text "T" or "F". The code below that reads them back compares
// with "T", so a missing or unknown text counts as off.
QString TF(bool v) { return v ? QStringLiteral("T") : QStringLiteral("F"); }

/// Runs a handler each time a date edit's calendar closes.  The calendar is not made with
/// the menu (the report tabs' four calendars cost its start more than all their other
/// controls): the edit makes it at its first opening, watched from its polish on.
class TCalendarCloseUp : public QObject {
public:
    // The edit becomes the parent and so deletes this object together with itself; that is why
    // dateEdit can create one with new and keep no pointer to it.
    TCalendarCloseUp(QDateEdit* edit, std::function<void()> handler) : QObject(edit), FHandler(std::move(handler))
    {
        edit->installEventFilter(this);
    }

protected:
    // Works in two stages. Until the popup is known it waits for a child of the edit to be
    // polished; from then on it waits for that popup to hide. It ends in the base class's answer,
    // which is false, so the events are observed and still reach their targets.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // The test for an empty FPopup keeps the filter from being installed twice on one
        // calendar. FPopup is a QPointer: should the popup be destroyed, it turns null and the
        // next window polished under the edit is taken up.
        if (e->type() == QEvent::ChildPolished && watched == parent() && !FPopup) {
            QObject* child = static_cast<QChildEvent*>(e)->child();
            // The edit has other child widgets, its line edit among them. The calendar's popup is
            // told from those by being a window of its own.
            if (child->isWidgetType() && static_cast<QWidget*>(child)->isWindow()) {
                FPopup = static_cast<QWidget*>(child);
                FPopup->installEventFilter(this);
            }
        } else if (e->type() == QEvent::Hide && FPopup && watched == FPopup) {
            FHandler();
        }
        return QObject::eventFilter(watched, e);
    }

private:
    std::function<void()> FHandler;
    QPointer<QWidget> FPopup;
};

/// Puts the grid's columns back as the layout gives them.  A grid that already shows them
/// at their set widths is left as it is: rebuilding would reset and measure it again and
/// paint the same picture.
void RestoreColumns(TwwDBGrid* grid, const QStringList& layout)
{
    if (grid->Selected() == layout) {
        const std::vector<TColumnDef>& columns = grid->Columns();
        // An equal layout is not enough, since a column may have been dragged to another width.
        // Each shown width is compared with the set one, and the first difference leads to the
        // rebuild below.
        bool asSet = true;
        for (int i = 0; i < int(columns.size()) && asSet; ++i)
            asSet = grid->columnWidth(i) == grid->ColumnPixels(i);
        if (asSet) return;
    }
    grid->SetSelected(layout);
}

/// An edit that can take the focus: shown, enabled, its parents too.
bool CanFocus(const QWidget* w) { return w && w->isVisibleTo(w->window()) && w->isEnabled(); }

/// The rows a lookup found, all of them: a packeted list holds only what was fetched so
/// far, so the rest is fetched first; the current row stays.
int FoundRows(TThinClientDataSet& ds)
{
    // A list that is not open counts as zero rows, so the status text can be written whether or
    // not the query ran.
    if (!ds.Active()) return 0;
    if (ds.ServerCursor() > 0) {
        const TBookmark here = ds.GetBookmark();
        // Stops when the server cursor is used up or when a fetch adds no row, so a fetch that
        // brings nothing cannot loop for ever. Starting from -1 makes sure of a first fetch: with
        // 18 rows loaded, a fetch to 36 goes on, and a second one that stays at 36 ends the loop.
        for (int before = -1; ds.ServerCursor() > 0 && ds.RecordCount() != before;) {
            before = ds.RecordCount();
            ds.FetchNextPacket();
        }
        // Fetching may move the current row. It is put back only while its bookmark still points
        // at a row.
        if (!here.isEmpty() && ds.BookmarkValid(here)) ds.GotoBookmark(here);
    }
    return ds.RecordCount();
}

}  // namespace

// Builds what the menu needs from the start: the datasets with their statements, then for each of
// the two report tabs its options panel, its list panel and its bottom bar, and last the parts of
// the other report groups. The four selection grids are not made here; BuildMudReportGrids and
// BuildHouseReportGrids add them later to the panels PMudReps and PHouseReps, whose layouts must
// therefore exist by then.
void TFWarehousesMenu::BuildReportFrame()
{
    TThinClientSocket* socket = Socket();
    // Gives a dataset its name, statement, row limit and connection. Without a socket the dataset
    // is still set up, just not connected. The lists set to 16 or 18 rows arrive in pieces, which
    // is why FoundRows has to fetch the rest before it counts.
    auto setup = [socket](TThinClientDataSet& ds, const char* name, const QString& sql, int rows = -1) {
        ds.Name = QLatin1String(name);
        ds.SetSQLText(sql);
        ds.RowsToReturn = rows;
        if (socket) ds.SetThinClientSocket(socket);
    };
    setup(ThinRepInventory, "ThinRepInventory", StatementText(QStringLiteral("ThinRepInventory"), QStringLiteral("BY_NAME")), 16);
    setup(ThinWellsites, "ThinWellsites",
          StatementText(QStringLiteral("ThinWellsites")),
          18);
    setup(ThinHouseProductAll, "ThinHouseProductAll",
          StatementText(QStringLiteral("ThinHouseProductAll")));
    setup(ThinHouseProductAllRep, "ThinHouseProductAllRep",
          StatementText(QStringLiteral("ThinHouseProductAllRep")));
    setup(ThinDBGridSite_LE_Zero, "ThinDBGridSite_LE_Zero",
          StatementText(QStringLiteral("ThinDBGridSite_LE_Zero")),
          18);
    // Rows of this list can be changed, so it names the table to update and the field that
    // identifies a row. ThinMudCoProdGroups below does the same, with a pair of fields as its key.
    ThinDBGridSite_LE_Zero.SetUpdateMethod(umCached);
    ThinDBGridSite_LE_Zero.UpdateTableName = QStringLiteral("INVENTORY");
    ThinDBGridSite_LE_Zero.PrimeFields = {QStringLiteral("PROD_UNIQUENUM")};
    ClientDataSets.Add(&ThinDBGridSite_LE_Zero);
    ThinMudCoProdGroups.SetUpdateMethod(umCached);
    ThinMudCoProdGroups.UpdateTableName = QStringLiteral("MUDCOMPANY_PROD_GROUPS");
    ThinMudCoProdGroups.PrimeFields = {QStringLiteral("MUD_UNIQUENUM"), QStringLiteral("PROD_GROUP_UNIQUENUM")};
    ThinMudCoProdGroups.BeforePost = [this](TDataSet*) { ThinMudCoProdGroupsBeforePost(); };
    DSRepInventory.SetDataSet(&ThinRepInventory);
    DSWellsites.SetDataSet(&ThinWellsites);
    DSHouseProductAll.SetDataSet(&ThinHouseProductAll);
    DSDBGridSite_LE_Zero.SetDataSet(&ThinDBGridSite_LE_Zero);

    // The object names given to these panels and controls matter: parts of this menu are found
    // again by name, and a button's name goes into the settings as the last report used.
    auto panel = [](QWidget* parent, const char* name) {
        auto* w = new QWidget(parent);
        w->setObjectName(QLatin1String(name));
        return w;
    };
    auto check = [this](QWidget* parent, QGridLayout* lay, int row, int col, const char* name, const char* caption,
                        void (TFWarehousesMenu::*handler)()) {
        auto* c = new QCheckBox(QLatin1String(caption), parent);
        c->setObjectName(QLatin1String(name));
        lay->addWidget(c, row, col);
        // Qt sends clicked for the user's click but not for setChecked, so code can set a box from
        // the settings without its handler writing them back. A box given no handler is left
        // unconnected.
        if (handler) connect(c, &QCheckBox::clicked, this, [this, handler] { (this->*handler)(); });
        return c;
    };
    auto dateEdit = [this](QWidget* parent, QGridLayout* lay, int row, const char* name, const char* caption,
                           void (TFWarehousesMenu::*closeUp)()) {
        lay->addWidget(new QLabel(QLatin1String(caption), parent), row, 3);
        auto* d = new QDateEdit(parent);
        d->setObjectName(QLatin1String(name));
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("MMM dd, yyyy"));
        lay->addWidget(d, row, 4);
        // Typing ends here, picking from the calendar ends in the close-up below, and both lead to
        // the same handler. It may therefore run twice for one pick; the second run finds the
        // dates already in order and stores the same values.
        connect(d, &QDateEdit::editingFinished, this, [this, closeUp] { (this->*closeUp)(); });
        // The edit finishes its editing when the calendar opens, before the pick: the pick
        // is taken when the calendar closes, once the edit holds the date it settled on.
        new TCalendarCloseUp(d, [this, closeUp] {
            // Queued, because the Hide event arrives while the calendar is still closing; the
            // handler runs on a later turn of the event loop. With the menu as context object, the
            // call is dropped if the menu is destroyed first.
            QMetaObject::invokeMethod(this, [this, closeUp] { (this->*closeUp)(); }, Qt::QueuedConnection);
        });
        return d;
    };

    // ---- Warehouse Rep's: options, grids, bottom bar ----
    HouseButtonsPageDateBalanceOpts = panel(Tab_WarehouseReports, "HouseButtonsPageDateBalanceOpts");
    auto* hopts = new QGridLayout(HouseButtonsPageDateBalanceOpts);
    CheckHouseZero = check(HouseButtonsPageDateBalanceOpts, hopts, 0, 0, "CheckHouseZero", "Show Zero Bal",
                           &TFWarehousesMenu::CheckHouseZeroClick);
    CheckHousePositive = check(HouseButtonsPageDateBalanceOpts, hopts, 1, 0, "CheckHousePositive", "Postive Bal Only",
                               &TFWarehousesMenu::CheckHousePositiveClick);
    CheckHouseNegative = check(HouseButtonsPageDateBalanceOpts, hopts, 2, 0, "CheckHouseNegative", "Negative Bal Only",
                               &TFWarehousesMenu::CheckHouseNegativeClick);
    CheckHouseRepProductOrder = check(HouseButtonsPageDateBalanceOpts, hopts, 0, 1, "CheckHouseRepProductOrder",
                                      "Order by Code", &TFWarehousesMenu::CheckHouseRepProductOrderClick);
    CkProductUsage_All_Warehouses =
        check(HouseButtonsPageDateBalanceOpts, hopts, 1, 1, "CkProductUsage_All_Warehouses", "", nullptr);
    // Its caption is cleared: it shows only in the product usage panel, which says what it means.
    CkProductUsage_All_Warehouses->hide();
    ReportWHStartDateEdit = dateEdit(HouseButtonsPageDateBalanceOpts, hopts, 0, "ReportWHStartDate",
                                     "Reports Start Date", &TFWarehousesMenu::ReportWHStartDateCloseUp);
    ReportWHEndDateEdit = dateEdit(HouseButtonsPageDateBalanceOpts, hopts, 1, "ReportWHEndDate", "Reports End Date",
                                   &TFWarehousesMenu::ReportWHEndDateCloseUp);
    // Columns 0 and 1 hold the boxes, 3 and 4 the date labels and edits. The empty column 2 takes
    // the spare width and so keeps the two groups apart at the panel's edges.
    hopts->setColumnStretch(2, 1);

    PHouseReps = panel(Tab_WarehouseReports, "PHouseReps");
    auto* hreps = new QVBoxLayout(PHouseReps);
    hreps->setContentsMargins(0, 0, 0, 0);

    PHouseRepBottom = panel(Tab_WarehouseReports, "PHouseRepBottom");
    auto* hbottom = new QHBoxLayout(PHouseRepBottom);
    hbottom->setContentsMargins(0, 0, 0, 0);
    LLookUpHouseProductAll = new QLabel(QStringLiteral("LookUp"), PHouseRepBottom);
    LLookUpHouseProductAll->setObjectName(QStringLiteral("LLookUpHouseProductAll"));
    auto* houseLookup = new TLookupEdit(PHouseRepBottom);
    ELookUpHouseProductAll = houseLookup;
    ELookUpHouseProductAll->setObjectName(QStringLiteral("ELookUpHouseProductAll"));
    BtHouseShowAll = MakeButton(PHouseRepBottom, QStringLiteral("BtHouseShowAll"), QStringLiteral("Show All"));
    BtHouseShowAll->setFixedSize(80, 23);
    hbottom->addWidget(LLookUpHouseProductAll);
    hbottom->addWidget(ELookUpHouseProductAll, 1);
    hbottom->addWidget(BtHouseShowAll);
    // Lookup edits: Enter asks for the lookup, as in every other lookup of the program.
    houseLookup->OnChange = [this](TLookupEdit*) { ELookUpHouseProductAllChange(); };
    connect(BtHouseShowAll, &TColorSpeedButton::clicked, this, [this] { BtHouseShowAllClick(); });

    // ---- MudCo Rep's: options, selection grids, bottom bar ----
    MudCoButtonsPageDateBalanceOpts = panel(Tab_MudCompanyReports, "MudCoButtonsPageDateBalanceOpts");
    auto* mopts = new QGridLayout(MudCoButtonsPageDateBalanceOpts);
    CheckMudZero = check(MudCoButtonsPageDateBalanceOpts, mopts, 0, 0, "CheckMudZero", "Show Zero Bal",
                         &TFWarehousesMenu::CheckMudZeroClick);
    CheckMudPositive = check(MudCoButtonsPageDateBalanceOpts, mopts, 1, 0, "CheckMudPositive", "Postive Bal Only",
                             &TFWarehousesMenu::CheckMudPositiveClick);
    CheckMudNegative = check(MudCoButtonsPageDateBalanceOpts, mopts, 2, 0, "CheckMudNegative", "Negative Bal Only",
                             &TFWarehousesMenu::CheckMudNegativeClick);
    CheckMudCoRepProductOrder = check(MudCoButtonsPageDateBalanceOpts, mopts, 0, 1, "CheckMudCoRepProductOrder",
                                      "Order by Code", &TFWarehousesMenu::CheckMudCoRepProductOrderClick);
    CheckMudAllWarehouses = check(MudCoButtonsPageDateBalanceOpts, mopts, 1, 1, "CheckMudAllWarehouses",
                                  "All Warehouses", &TFWarehousesMenu::CheckMudAllWarehousesClick);
    CheckGroups = check(MudCoButtonsPageDateBalanceOpts, mopts, 2, 1, "CheckGroups", "Show Prod Groups",
                        &TFWarehousesMenu::CheckShowShortProductGroupsClick);
    LCheckMonthlyOrderBy = new QLabel(QStringLiteral("Monthly Rep Order by"), MudCoButtonsPageDateBalanceOpts);
    LCheckMonthlyOrderBy->setObjectName(QStringLiteral("LCheckMonthlyOrderBy"));
    mopts->addWidget(LCheckMonthlyOrderBy, 2, 3);
    CheckMonthlyOrderBy = check(MudCoButtonsPageDateBalanceOpts, mopts, 2, 4, "CheckMonthlyOrderBy", "Date",
                                &TFWarehousesMenu::CheckMonthlyOrderByClick);
    ReportStartDateEdit = dateEdit(MudCoButtonsPageDateBalanceOpts, mopts, 0, "ReportStartDate", "Reports Start Date",
                                   &TFWarehousesMenu::ReportStartDateCloseUp);
    ReportEndDateEdit = dateEdit(MudCoButtonsPageDateBalanceOpts, mopts, 1, "ReportEndDate", "Reports End Date",
                                 &TFWarehousesMenu::ReportEndDateCloseUp);
    // Same arrangement as on the warehouse tab: the spare width goes to the empty column between
    // the boxes and the dates.
    mopts->setColumnStretch(2, 1);

    PMudReps = panel(Tab_MudCompanyReports, "PMudReps");
    auto* mreps = new QVBoxLayout(PMudReps);
    mreps->setContentsMargins(0, 0, 0, 0);
    // The product and well-site lists come first in the panel, made at their first use.
    InventoryGridLayout = {QStringLiteral("PROD_NAME\t40\tProducts by Name"), QStringLiteral("QTY_ONHAND\t10\tOn~Hand"),
                           QStringLiteral("QTY_ALLOCATED\t10\tQty~Alloc"), QStringLiteral("UNITWEIGHT\t8\tWeight"),
                           QStringLiteral("PROD_STATUS\t6\tActive"), QStringLiteral("PROD_GROUP\t12\tProduct~Group"),
                           QStringLiteral("NEVER_USED\t6\tNever~Used")};
    // The multi-selection panels of the exports layer; the frame only hides them.
    PUsageButtons = panel(PMudReps, "PUsageButtons");
    PWellsiteButtons = panel(PMudReps, "PWellsiteButtons");
    mreps->addWidget(PUsageButtons);
    mreps->addWidget(PWellsiteButtons);
    ExportListBox = new QListWidget(PMudReps);
    ExportListBox->setObjectName(QStringLiteral("ExportListBox"));
    ExportListBox->hide();
    mreps->addWidget(ExportListBox);

    PBottumPanel = panel(Tab_MudCompanyReports, "PBottumPanel");
    auto* mbottom = new TSteadyRowLayout(PBottumPanel);
    mbottom->setContentsMargins(0, 0, 0, 0);
    LLookUpMudCoReps = new QLabel(QStringLiteral("LookUp"), PBottumPanel);
    LLookUpMudCoReps->setObjectName(QStringLiteral("LLookUpMudCoReps"));
    auto* productLookup = new TLookupEdit(PBottumPanel);
    ELookUpInventory = productLookup;
    ELookUpInventory->setObjectName(QStringLiteral("ELookUpInventory"));
    auto* siteLookup = new TLookupEdit(PBottumPanel);
    ELookUpWellsites = siteLookup;
    ELookUpWellsites->setObjectName(QStringLiteral("ELookUpWellsites"));
    BtMudShowAll = MakeButton(PBottumPanel, QStringLiteral("BtMudShowAll"), QStringLiteral("Show All"));
    BtMudShowAll->setFixedSize(80, 23);
    LbSelection_Status = new TStatusLabel(PBottumPanel);
    LbSelection_Status->setObjectName(QStringLiteral("LbSelection_Status"));
    mbottom->addWidget(LLookUpMudCoReps);
    mbottom->addWidget(ELookUpInventory, 1);
    mbottom->addWidget(ELookUpWellsites, 1);
    mbottom->addWidget(BtMudShowAll);
    mbottom->addWidget(LbSelection_Status);
    productLookup->OnChange = [this](TLookupEdit*) { ELookUpInventoryChange(); };
    siteLookup->OnChange = [this](TLookupEdit*) { ELookUpWellsitesChange(); };
    connect(BtMudShowAll, &TColorSpeedButton::clicked, this, [this] { BtMudShowAllClick(); });
    for (QLineEdit* e : {ELookUpInventory, ELookUpWellsites, ELookUpHouseProductAll})
        TLookupKeystroke::Colour(e, TLookupKeystroke::Idle);

    // The bottom bars start out hidden. First_Show_DbGridInventory and First_Show_DBGridWellsites
    // later show the parts their list uses, and ResetView and HideGrids take them away again.
    for (QWidget* w : std::initializer_list<QWidget*>{
             ELookUpHouseProductAll, LLookUpHouseProductAll, BtHouseShowAll,
             PUsageButtons, PWellsiteButtons, ELookUpInventory, ELookUpWellsites,
             LLookUpMudCoReps, BtMudShowAll, LbSelection_Status})
        w->hide();
    BuildProductListReports();
    BuildWellsiteCells();
    BuildStockReports();
    BuildMaintenanceData();
    BuildTicketReports();
}

// The mud company reports' two lists, first in their panel.  Made while the menu is built
// (a use by its own set-up), they are styled with the others; made later, they are made
// under the font the others were made under and styled as the tabs built late are.
void TFWarehousesMenu::BuildMudReportGrids()
{
    if (DBGridInventory.Built()) return;
    // Taken before anything is made: StyleLateControls gets this list to tell the controls that
    // were already there from the new ones. Taken after the build it would hold the new grids too.
    QList<QWidget*> before = PMudReps->findChildren<QWidget*>();
    before.append(PMudReps);
    const auto build = [this] {
        auto* mreps = qobject_cast<QBoxLayout*>(PMudReps->layout());
        auto* inventory = new TwwDBGrid(PMudReps);
        // Recorded in its holder first, because the lines that follow reach the grid through that
        // same holder.
        DBGridInventory.Made(inventory);
        DBGridInventory->setObjectName(QStringLiteral("DBGridInventory"));
        DBGridInventory->SetReadOnly(true);
        DBGridInventory->SetSelected(InventoryGridLayout);
        DBGridInventory->SetCheckBoxColumn(QStringLiteral("PROD_STATUS"));
        DBGridInventory->SetCheckBoxColumn(QStringLiteral("NEVER_USED"));
        DBGridInventory->SetMultiSelect(true);
        DBGridInventory->SetMultiSelectOptions(msoAutoUnselect | msoShiftSelect);
        DBGridInventory->SetDataSource(&DSRepInventory);
        DBGridInventory->OnDblClick = [this](TwwDBGrid* g) { DBGridInventoryDblClick(g); };
        // The colouring method serves two grids, so each grid passes itself along as the one to
        // colour and to fit.
        DBGridInventory->OnCalcCellColors = [this](TGridCell& c, TCellColors& colors) {
            DBGridInventoryCalcCellColors(DBGridInventory, c, colors);
        };
        DBGridInventoryIButton = MakeButton(DBGridInventory, QStringLiteral("DBGridInventoryIButton"), QStringLiteral("S"));
        DBGridInventoryIButton->setToolTip(QStringLiteral("Sort"));
        DBGridInventoryIButton->setGeometry(0, 0, 18, 18);
        connect(DBGridInventoryIButton, &TColorSpeedButton::clicked, this, [this] { DBGridInventoryIButtonClick(); });
        // The panel's layout already holds the two button panels and the export list, so the grids
        // go in at places 0 and 1 to stand above them.
        mreps->insertWidget(0, inventory);
        auto* wellsites = new TwwDBGrid(PMudReps);
        DBGridWellsites.Made(wellsites);
        DBGridWellsites->setObjectName(QStringLiteral("DBGridWellsites"));
        DBGridWellsites->SetReadOnly(true);
        DBGridWellsites->SetSelected({QStringLiteral("LSD\t20\tLSD"), QStringLiteral("WELLNAME\t25\tWellname"),
                                      QStringLiteral("RIG\t10\tRIG"), QStringLiteral("WELLCOMPLETED\t3\tWC"),
                                      QStringLiteral("NOLINKS\t3\t#"), QStringLiteral("DATE_STARTED\t10\tSpud"),
                                      QStringLiteral("DATE_COMPLETED\t10\tCompl")});
        DBGridWellsites->SetCheckBoxColumn(QStringLiteral("WELLCOMPLETED"));
        DBGridWellsites->SetMultiSelect(true);
        DBGridWellsites->SetMultiSelectOptions(msoAutoUnselect | msoShiftSelect);
        DBGridWellsites->SetDataSource(&DSWellsites);
        DBGridWellsites->OnDblClick = [this](TwwDBGrid*) { DBGridWellsitesDblClick(); };
        DBGridWellsites->OnTitleButtonClick = [](TwwDBGrid* g, const QString& field) { SortGridByField(g, field); };
        DBGridWellsites->OnCalcCellColors = [this](TGridCell& c, TCellColors& colors) { DBGridWellsitesCalcCellColors(c, colors); };
        DBGridWellsites->SetPopupMenu(PopupSites);
        mreps->insertWidget(1, wellsites);
        // They must start hidden: the First_Show methods return at once when their grid is already
        // visible, and would then neither show the lookup bar nor run the first query.
        inventory->hide();
        wellsites->hide();
        // Beside the button panel: each column as wide as its texts.
        for (TwwDBGrid* g : {inventory, wellsites})
            FitGridColumnsToTexts(g, true);
    };
    if (!FMenuCreated) return build();
    BuildUnderCreationFont({PMudReps}, build);
    // In the focus chain where they stood when made with the menu: after the period, before
    // the panels and the lookup bar.
    QWidget::setTabOrder(ReportEndDateEdit, DBGridInventory);
    QWidget::setTabOrder(DBGridInventory, DBGridWellsites);
    StyleLateControls(PMudReps, before);
    // Setting the same layout once more makes a grid reset and measure its columns, now under the
    // style it has just been given. This concerns a grid whose data was already open when it was
    // made.
    for (TwwDBGrid* grid : {DBGridInventory.Get(), DBGridWellsites.Get()})
        if (grid->DataSet() && grid->DataSet()->Active()) grid->SetSelected(grid->Selected());
}

// The warehouse reports' two lists, first in their panel: built with the report tools, as a
// report tab first opens or a report first runs.
void TFWarehousesMenu::BuildHouseReportGrids()
{
    // There is no guard against a second run here, which would make a second pair of grids.
    // EnsureReportTools, the caller, provides it with FReportToolsBuilt.
    auto* hreps = qobject_cast<QBoxLayout*>(PHouseReps->layout());
    DBGridHouseProductAll = new TwwDBGrid(PHouseReps);
    DBGridHouseProductAll->setObjectName(QStringLiteral("DBGridHouseProductAll"));
    DBGridHouseProductAll->SetReadOnly(true);
    DBGridHouseProductAll->SetSelected({QStringLiteral("PROD_NAME\t40\tSummation of Produced Products~by All Mudco's by Prod Name"),
                                        QStringLiteral("UNITWEIGHT\t8\tWeight"), QStringLiteral("QTY_ONHAND\t10\tOn~Hand"),
                                        QStringLiteral("QTY_ALLOCATED\t10\tQty~Alloc")});
    DBGridHouseProductAll->SetDataSource(&DSHouseProductAll);
    DBGridHouseProductAll->OnDblClick = [this](TwwDBGrid*) { DBGridHouseProductAllDblClick(); };
    // Shares the inventory list's colouring, since the two lists have their product name, weight
    // and quantity fields in common.
    DBGridHouseProductAll->OnCalcCellColors = [this](TGridCell& c, TCellColors& colors) {
        DBGridInventoryCalcCellColors(DBGridHouseProductAll, c, colors);
    };
    hreps->insertWidget(0, DBGridHouseProductAll);
    DBGridSite_LE_Zero = new TwwDBGrid(PHouseReps);
    DBGridSite_LE_Zero->setObjectName(QStringLiteral("DBGridSite_LE_Zero"));
    DBGridSite_LE_Zero->SetSelected({QStringLiteral("PROD_NAME\t40\tProduct Name~Click on Active to De-Activate"),
                                     QStringLiteral("MUD_NAME\t25\tMudcompany"), QStringLiteral("QTY_ONHAND\t10\tQty~OnHand"),
                                     QStringLiteral("PROD_STATUS\t6\tActive")});
    DBGridSite_LE_Zero->SetCheckBoxColumn(QStringLiteral("PROD_STATUS"));
    DBGridSite_LE_Zero->SetTitleColor(clLime);
    DBGridSite_LE_Zero->SetDataSource(&DSDBGridSite_LE_Zero);
    DBGridSite_LE_Zero->OnTitleButtonClick = [](TwwDBGrid* g, const QString& field) { SortGridByField(g, field); };
    DBGridSite_LE_Zero->OnCalcCellColors = [this](TGridCell& c, TCellColors& colors) {
        DBGridSite_LE_ZeroCalcCellColors(c, colors);
    };
    hreps->insertWidget(1, DBGridSite_LE_Zero);
    // Hidden until a report asks for them; HideGrids returns them to this state and, because they
    // are made late, tests them for null.
    DBGridHouseProductAll->hide();
    DBGridSite_LE_Zero->hide();
    FitGridColumnsToTexts(DBGridHouseProductAll, true);
}

// Makes the parts of the report tabs that are too costly to build with the menu. It can be called
// any number of times, and must have run before code uses the warehouse lists it makes without
// testing them for null.
void TFWarehousesMenu::EnsureReportTools()
{
    if (FReportToolsBuilt) return;
    // Set before the building starts, so that a builder that leads back to this method finds the
    // work marked as begun and does not start it a second time.
    FReportToolsBuilt = true;
    // The controls present before the build, the menu itself included, so that the styling at the
    // end can be limited to those added in between.
    QList<QWidget*> before = findChildren<QWidget*>();
    before.append(this);
    BuildUnderCreationFont({Tab_WarehouseReports, Tab_MudCompanyReports}, [this] {
        BuildSwitchGrids();
        BuildHouseReportGrids();
        BuildTankControls();
    });
    BuildMaintenanceTools();
    BuildServiceReports();
    FitGridColumnsToTexts(DBGridSearchLots, true);
    FitGridColumnsToTexts(DBGridIMBalance);
    StyleLateControls(this, before);
}

// ---------------------------------------------------------------------------------------
// The pattern

void TFWarehousesMenu::Set_Generating_a_Report_to_True(QObject* sender)
{
    // Marks the start of a report run. Finished_Generating_a_Report is its other half, ending the
    // wait and clearing the flag; a run that skips it leaves the menu marked as busy.
    ReportInProgress = true;
    // A date typed into a picker and not yet finished is the period the user sees.
    for (auto [edit, closeUp] : {std::pair{ReportStartDateEdit, &TFWarehousesMenu::ReportStartDateCloseUp},
                                 std::pair{ReportEndDateEdit, &TFWarehousesMenu::ReportEndDateCloseUp},
                                 std::pair{ReportWHStartDateEdit, &TFWarehousesMenu::ReportWHStartDateCloseUp},
                                 std::pair{ReportWHEndDateEdit, &TFWarehousesMenu::ReportWHEndDateCloseUp}})
        if (edit->hasFocus()) (this->*closeUp)();
    PUsageButtons->hide();
    PWellsiteButtons->hide();
    if (EnhancedMainButton && EnhancedSubPanel && sender) {
        QString name = sender->objectName();
        // A sub button stands for its report button.
        if (name.startsWith(QLatin1String("Sub")) && sender->parent() == EnhancedSubPanel) name = name.mid(3);
        // Remembers the last report chosen for this main button and sub panel under a key of the
        // form button.panel. A sender named SubBtTrackAProductReport inside the sub panel is
        // stored as BtTrackAProductReport; with another parent its name would be kept whole.
        WriteRegistryString(EnhancedMainButton->objectName() + QLatin1Char('.') + EnhancedSubPanel->objectName(), name);
    }
}

void TFWarehousesMenu::Finished_Generating_a_Report()
{
    EndWait();
    ReportInProgress = false;
}

// Clears the warehouse report tab. The toolbar is adjusted last, because it has to be laid out for
// the buttons that are left after the three above are hidden.
void TFWarehousesMenu::HideGrids()
{
    for (QWidget* w : std::initializer_list<QWidget*>{DBGridHouseProductAll, DBGridSite_LE_Zero, ELookUpHouseProductAll,
                                                      LLookUpHouseProductAll, BtHouseShowAll})
        if (w) w->hide();
    for (QWidget* w : ToolGrids) w->hide();
    BtDelete->hide();
    BtCancel->hide();
    BtPost->hide();
    AdJustToolBar();
}

// Brings the lists back to a neutral state, so that the next report starts without the controls,
// tank filter, sort order or multiple selection of the one before. The null tests are for controls
// that are made late and may not exist yet.
void TFWarehousesMenu::ResetView()
{
    for (QWidget* w : std::initializer_list<QWidget*>{DBGridWellsites, ELookUpWellsites, DBGridInventory, ELookUpInventory,
                                                      LLookUpMudCoReps, BtMudShowAll, LbSelection_Status, DBGridTanks,
                                                      BtTanksShowAll, SSearchLots, DBGridSearchLots, ExportListBox, BtRebalance})
        if (w) w->hide();
    // The filter and the button's caption change together: while "T" is in force the button offers
    // to show all the tanks.
    TankStatusFilter = QStringLiteral("T");
    if (BtTanksShowAll) BtTanksShowAll->SetCaption(QStringLiteral("Show All Tanks"));
    BTNextWarehouseRep->setVisible(PageControl->ActivePage() == Tab_MudCompanyReports && DBGridMudWarehouses &&
                                   DBGridMudWarehouses->isVisibleTo(this));
    ProductsByName = true;
    Remove_MultiSelectOptions();
    // Lets the hiding reach the screen before a long report keeps the program busy. Other waiting
    // events run here as well, so the state above has to be complete first.
    QCoreApplication::processEvents();
}

// Takes both lists back to single selection. The msoAutoUnselect flag serves as the mark of a list
// in multiple selection; a list without it is left alone. The double-click handlers ask
// MultiSelect() afterwards to decide whether they must select the current row themselves.
void TFWarehousesMenu::Remove_MultiSelectOptions()
{
    for (TwwDBGrid* g : {DBGridInventory.Get(), DBGridWellsites.Get()})
        if (g->MultiSelectOptions() & msoAutoUnselect) {
            g->SetMultiSelectOptions(g->MultiSelectOptions() & ~(msoAutoUnselect | msoShiftSelect));
            g->SetMultiSelect(false);
        }
}

// Read from the setting and not from a box, because the order boxes of both report tabs write the
// same setting. Any text other than "T" gives "P".
void TFWarehousesMenu::SetSortOrder()
{
    ReportSortCode = ReadRegistryString(QStringLiteral("ReportsOrderByCode")) == QLatin1String("T") ? QStringLiteral("C")
                                                                                                   : QStringLiteral("P");
}

// Turns the state of a zero balance box into the number the queries take: ShowZeroValue when it is
// ticked, otherwise 0.
double TFWarehousesMenu::ZeroParameter(const QCheckBox* zeroBox) { return zeroBox->isChecked() ? ShowZeroValue : 0.0; }

// The sign filter of the stock queries: -1 for negative balances, 1 for positive ones, 0 when
// neither box is ticked. The negative box is tested first and would win if both were ticked; the
// click handlers prevent that by clearing the other box.
int TFWarehousesMenu::BalanceSign(const QCheckBox* positive, const QCheckBox* negative)
{
    if (negative->isChecked()) return -1;
    return positive->isChecked() ? 1 : 0;
}

// Year, month, day, hour, minute and second, padded with zeros to a fixed width, so names that end
// in the stamp sort by time. Half past seven in the morning and five seconds ends it with 073005.
// Both parts come from the one moment passed in, so they cannot straddle midnight.
QString TFWarehousesMenu::ReportStamp(const QDateTime& at)
{
    const QDate d = at.date();
    const QTime t = at.time();
    return QString::asprintf("%4.4d%2.2d%2.2d%2.2d%2.2d%2.2d", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                             t.second());
}

// The training warehouse overrides the box: while the session is in it, reports keep to that one
// warehouse even with the box ticked.
bool TFWarehousesMenu::ReportsAllWarehouses() const
{
    return CheckMudAllWarehouses->isChecked() && !QVN_Login().WarehouseOptionFlags.TrainingWarehouse;
}

// The warehouse as a number parameter, with -1 for all of them. The product list's own query uses
// 0 for that, so the two values must not be exchanged.
int TFWarehousesMenu::ReportHouseParameter() const
{
    return ReportsAllWarehouses() ? -1 : QVN_Login().CurrentHouseUniqueNum;
}

// The same choice as a text parameter. "%" is the SQL pattern that matches any text, while
// warehouse 12 is passed as "12".
QString TFWarehousesMenu::ReportHouseText() const
{
    return ReportsAllWarehouses() ? QStringLiteral("%") : QString::number(QVN_Login().CurrentHouseUniqueNum);
}

// Opens the data and prints only when ThinOpen succeeds; otherwise the user sees nothingText and
// the result is false. The time stamp gives runs in different seconds different report names.
// Printer, tray and copies are handed over as names, not as values.
bool TFWarehousesMenu::OpenAndPrint(TThinClientDataSet& data, const QVariantList& values, qvn::report::TppReport& report,
                                    const QString& name, const QString& nothingText)
{
    if (!ThinOpen(&data, values)) {
        ShowMessageBox(nothingText, mtInformation, mbOK);
        return false;
    }
    PrintReport(name + ReportStamp(QDateTime::currentDateTime()), report, QStringLiteral("Tk_UserPrinter"),
                QStringLiteral("Tk_UserTray"), QStringLiteral("Tk_UserCopies"));
    return true;
}

// ---------------------------------------------------------------------------------------
// Selection grids

bool TFWarehousesMenu::First_Show_DbGridInventory()
{
    // False means the list was already on view and is left untouched, its selection included. True
    // means it has just been put up with nothing selected, so a caller still has to wait for the
    // user's choice.
    if (DBGridInventory->isVisibleTo(this)) return false;
    if (DBGridTanks) DBGridTanks->hide();
    if (BtTanksShowAll) BtTanksShowAll->hide();
    DBGridWellsites->hide();
    ELookUpWellsites->hide();
    DBGridInventory->UnselectAll();
    DBGridInventory->show();
    // Must come before the lookup at the end: it settles InventoryGridScope, ProductGroupFilter
    // and the column layout, and ELookUpInventoryChange builds its query and columns from these.
    DBGridInventory_SetTitle();
    ELookUpInventory->show();
    LLookUpMudCoReps->show();
    BtMudShowAll->show();
    LbSelection_Status->clear();
    LbSelection_Status->show();
    ProductLookupText.clear();
    ELookUpInventory->setText(QStringLiteral("*"));
    // Called after the grid and its edit are shown, because the lookup returns without a query
    // while either of them is hidden.
    ELookUpInventoryChange();
    return true;
}

bool TFWarehousesMenu::First_Show_DBGridWellsites()
{
    // Works like the product list's method, without a title step, since these columns are fixed.
    // The two lists share the label, the Show All button and the status text, so each one hides
    // the other's grid and edit before it takes them over.
    if (DBGridWellsites->isVisibleTo(this)) return false;
    if (DBGridTanks) DBGridTanks->hide();
    if (BtTanksShowAll) BtTanksShowAll->hide();
    DBGridInventory->hide();
    ELookUpInventory->hide();
    DBGridWellsites->UnselectAll();
    DBGridWellsites->show();
    ELookUpWellsites->show();
    LLookUpMudCoReps->show();
    BtMudShowAll->show();
    LbSelection_Status->clear();
    LbSelection_Status->show();
    WellsiteLookupText.clear();
    ELookUpWellsites->setText(QStringLiteral("*"));
    ELookUpWellsitesChange();
    return true;
}

namespace {

// The loop does not stop at the first setting that is on, so the last one wins: with both
// ProductUsage_DT_CT and ProductUsage_MR at "T" the caption is (MR)'s. With none on it falls back
// to (DT-CT)'s.
QString ChosenUsageTypeCaption()
{
    QString caption;
    for (const auto& [setting, text] : {std::pair{"ProductUsage_DT_CT", "(DT-CT)'s"}, std::pair{"ProductUsage_AT", "(AT)'s"},
                                        std::pair{"ProductUsage_MR", "(MR)'s"}, std::pair{"ProductUsage_PR", "(PR)'s"}})
        if (ReadRegistryString(QLatin1String(setting)) == QLatin1String("T")) caption = QLatin1String(text);
    return caption.isEmpty() ? QStringLiteral("(DT-CT)'s") : caption;
}

}  // namespace

// Works out which warehouses the product list covers and rewrites its first column to say so. The
// result stays in InventoryGridScope and InventoryGridLayout, from which the lookup and a grid
// made later take it. It has to run again whenever ProductsByName or SelectionReportCode changes.
void TFWarehousesMenu::DBGridInventory_SetTitle()
{
    const bool usageAll = ReadRegistryString(QStringLiteral("ProductUsage_All_Warehouses")) == QLatin1String("T");
    {
        // The box only mirrors the setting here, so its signals are held back and the update is
        // not taken for a change by the user.
        const QSignalBlocker block(CkProductUsage_All_Warehouses);
        CkProductUsage_All_Warehouses->setChecked(usageAll);
    }
    // The usage panel's options, product groups and button caption belong to the exports.
    ProductGroupFilter.clear();
    // The group filter is cleared before this call and not after it, so a group chosen while the
    // export runs stays in force for the next lookup.
    RunMenuExport(QStringLiteral("UsageOptionsSetTitle"), this, nullptr);
    // Scope 2 is every warehouse, 1 the assigned ones, 0 the current one. Report 4 with the
    // setting on gives 2 whether or not the All Warehouses box is ticked; another report needs
    // both the box and the setting for 1. With the setting off the scope is 0.
    if (SelectionReportCode == 4 && usageAll)
        InventoryGridScope = 2;
    else if (CheckMudAllWarehouses->isChecked() && usageAll)
        InventoryGridScope = 1;
    else
        InventoryGridScope = 0;
    // Works on a copy in which only entry 0, the product column, is replaced; the quantity, weight
    // and status columns keep their places.
    QStringList columns = InventoryGridLayout;
    // A code is twelve characters: a column as wide as its bold title leaves the quantities
    // in sight.
    const QString field = ProductsByName ? QStringLiteral("PROD_NAME\t40\t") : QStringLiteral("PROD_CODE\t19\t");
    const QString by = ProductsByName ? QStringLiteral("by Name") : QStringLiteral("by Code");
    if (InventoryGridScope == 1)
        columns[0] = field + QStringLiteral("All Assigned Warehouses~Products ") + by;
    else if (InventoryGridScope == 2)
        columns[0] = field + QStringLiteral("All Products ") + by + QStringLiteral("~All Warehouses ") + ChosenUsageTypeCaption();
    else
        columns[0] = field + (DM ? ShortNameFromWords(Txt(&DM->ThinWarehouses, "HOUSE_NAME")) : QString()) +
                     QStringLiteral("~Products ") + by;
    InventoryGridLayout = columns;
    // A list not made yet takes the layout when it is made.
    if (DBGridInventory.Built()) DBGridInventory->SetSelected(columns);
}

// The filter is stored before the text changes, so that a lookup set off by the new text already
// limits its rows to the chosen group.
void TFWarehousesMenu::LookupProductGroupSelect(const QString& group, int index)
{
    ProductGroupFilter = group;
    WriteRegistryString(QStringLiteral("ProductUsage_ProductGroup_Index"), QString::number(index));
    ELookUpInventory->setText(QStringLiteral("#"));
}

// Looks for the product the user stood on, shortening the name from its end until a row starts
// with it. BARITE is tried as BARITE, BARIT and BARI, then given up; a name of four characters or
// fewer is tried once. The loop ends because each round either returns or drops a character.
bool TFWarehousesMenu::RelocatePriorProduct(const QString& name)
{
    QString n = name;
    if (n.trimmed().isEmpty() || !ThinRepInventory.Active()) return false;
    for (;;) {
        if (ThinRepInventory.Locate(QStringLiteral("PROD_NAME"), n, loPartialKey)) return true;
        if (n.size() <= 4) return false;
        n.chop(1);
    }
}

// The product list's lookup: reopens the query when the typed text calls for it, then returns to
// the product that was current and shows the count. The steps depend on each other, as the old
// product name and the plain statement must be taken before the query changes them.
void TFWarehousesMenu::ELookUpInventoryChange()
{
    // Without a visible list and a usable edit nothing is queried. Callers that want the list
    // filled must show both first.
    if (!DBGridInventory->isVisibleTo(this) || !CanFocus(ELookUpInventory)) return;
    const int sign = BalanceSign(CheckMudPositive, CheckMudNegative);
    const TLookupKeystroke key(ELookUpInventory, ProductLookupText);
    const TQVN_Session& s = QVN_Login();
    // 0 in place of a warehouse number keeps the list from being limited to the current warehouse.
    const int house = (CheckMudAllWarehouses->isChecked() || InventoryGridScope == 2) ? 0 : s.CurrentHouseUniqueNum;
    // Read now, because the reopening below replaces the rows and with them the user's place in
    // the list.
    PriorProductName = Txt(&ThinRepInventory, "PROD_NAME");
    // Undoes the shortened set of columns that a lookup for report 14 leaves in the grid.
    RestoreColumns(DBGridInventory, InventoryGridLayout);
    // When the keystroke is not due the open rows stay as they are, and only the position and the
    // count are refreshed below.
    if (key.Due()) {
        const QString inventory = QStringLiteral("ThinRepInventory");
        const QStringList sql{StatementText(inventory, ProductsByName ? QStringLiteral("BY_NAME") : QStringLiteral("BY_CODE"))};
        ThinRepInventory.SetSQL(sql);
        if (SelectionReportCode == 14) {
            // Report 14 goes without the last three columns: of the seven entries mid(0, 4) keeps
            // name, on hand, allocated and weight. The cut relies on the order of
            // InventoryGridLayout, so a column added at its end changes what is dropped.
            DBGridInventory->SetSelected(InventoryGridLayout.mid(0, InventoryGridLayout.size() - 3));
            ThinRepInventory.SetSQLText(
                StatementText(inventory, ProductsByName ? QStringLiteral("SITES_BY_NAME") : QStringLiteral("SITES_BY_CODE")));
        }
        // The text goes back on every path, the rows of this open staying: the next
        // lookup starts from the plain list.
        const auto restore = qScopeGuard([this, sql] { ThinRepInventory.PutBackSQL(sql); });
        // The typed text is matched from its beginning: SAL is sent as SAL%. An empty text or
        // product group becomes a plain %, which limits nothing. The values must stand in the
        // order of the statement's parameters.
        ThinOpen(&ThinRepInventory, {house, s.CurrentMudUniqueNum, s.CurrentProductType, ProductLookupText + QLatin1Char('%'),
                                     QStringLiteral("%%"), ShowZeroValue, sign, ProductGroupFilter + QLatin1Char('%')});
        if (SelectionReportCode == 14) ProductsByName = true;
        ThinRepInventory.Locate(ProductsByName ? QStringLiteral("PROD_NAME") : QStringLiteral("PROD_CODE"),
                                ProductLookupText, loPartialKey);
    }
    // Runs after the search for the typed text and overrides it when it finds something: the
    // earlier product, or one sharing at least its first four letters, becomes current again.
    if (!PriorProductName.trimmed().isEmpty()) RelocatePriorProduct(PriorProductName);
    // Counting through FoundRows fetches the packets still on the server, so the number is that of
    // the whole list and not of the first 16 rows.
    LbSelection_Status->setText(QString::number(FoundRows(ThinRepInventory)) + QStringLiteral(" Products found"));
}

void TFWarehousesMenu::ELookUpWellsitesChange()
{
    if (!DBGridWellsites->isVisibleTo(this) || !CanFocus(ELookUpWellsites)) return;
    const TLookupKeystroke key(ELookUpWellsites, WellsiteLookupText);
    const TQVN_Session& s = QVN_Login();
    if (key.Due()) {
        // Unlike a product, a well site is found by text anywhere within it: 12 is sent as %12%.
        // The list is limited to the session's warehouse and mud company.
        ThinOpen(&ThinWellsites, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum,
                                  QLatin1Char('%') + WellsiteLookupText + QLatin1Char('%')});
    }
    LbSelection_Status->setText(QString::number(FoundRows(ThinWellsites)) + QStringLiteral(" Wellsites found"));
}

void TFWarehousesMenu::ELookUpHouseProductAllChange()
{
    if (!CanFocus(ELookUpHouseProductAll)) return;
    // The edit is shared with another list. When that one takes the text, the product query below
    // must not run.
    if (ReopenUndeleteList()) return;
    const TLookupKeystroke key(ELookUpHouseProductAll, HouseProductLookupText);
    if (key.Due()) {
        // The warehouse comes from the current row of the data module's list where there is a data
        // module, otherwise from the session.
        const int house = DM ? Num(&DM->ThinWarehouses, "HOUSE_UNIQUENUM") : QVN_Login().CurrentHouseUniqueNum;
        ThinOpen(&ThinHouseProductAll, {house, HouseProductLookupText + QLatin1Char('%'), ZeroParameter(CheckMudZero),
                                        BalanceSign(CheckMudPositive, CheckMudNegative)});
        if (ThinHouseProductAll.Active()) ThinHouseProductAll.First();
    }
}

void TFWarehousesMenu::DBGridInventoryDblClick(QObject* sender)
{
    // The sender is handed on to the report or export. DBGridHouseProductAllDblClick passes its
    // own grid; a call without a sender counts as coming from the product list.
    if (!sender) sender = DBGridInventory;
    // In single selection the double-clicked row may not be marked yet, and CheckSelectedProduct
    // refuses an empty selection, so the current row is marked here. In multiple selection an
    // empty choice is left empty.
    if (!DBGridInventory->MultiSelect() && DBGridInventory->SelectedList().isEmpty() && ThinRepInventory.Active() &&
        !ThinRepInventory.IsEmpty())
        DBGridInventory->SelectRecord();
    // Errors of a report run from the grid are dropped: the grid stays usable.
    try {
        // SelectionReportCode says which report the list was put up for. Code 4 goes to the
        // exports layer, the others run as if their button had been pressed. Codes 7 to 13 belong
        // to the well-site list, hence the jump from 6 to 14.
        switch (SelectionReportCode) {
        case 0: RunReportButton(QStringLiteral("BtMonthlyReportOfSelectedProduct"), sender); break;
        case 1: RunReportButton(QStringLiteral("BtTicketsStartedBeforeAndPostedPastEndDateForSelectedProduct"), sender); break;
        case 2: RunReportButton(QStringLiteral("BtTrackAProductReport"), sender); break;
        case 3: RunReportButton(QStringLiteral("BtMovedProductAllProductWarehouses"), sender); break;
        case 4: RunExport(QStringLiteral("BtProductUsageClick"), QStringLiteral("Product Usage"), sender); break;
        case 5: RunReportButton(QStringLiteral("BtSiteReportOfAllProductsOfSelectedProduct"), sender); break;
        case 6: RunReportButton(QStringLiteral("BtHistoryOfSelectedProduct"), sender); break;
        case 14: RunReportButton(QStringLiteral("BtProdQtyDeliveredToWellsites"), sender); break;
        default:
            ShowMessageBox(QStringLiteral("DBGridInventoryDblClick ") + QString::number(SelectionReportCode) +
                               QStringLiteral(" Unknown"),
                           mtCustom, mbOK);
        }
    } catch (...) {
    }
}

// Wants both a selected row and some text in the lookup edit; a blank edit counts as no choice.
// The "*" that First_Show_DbGridInventory puts there is enough.
bool TFWarehousesMenu::CheckSelectedProduct()
{
    if (!ELookUpInventory->text().trimmed().isEmpty() && !DBGridInventory->SelectedList().isEmpty()) return true;
    ShowMessageBox(QStringLiteral("First select a product"), mtInformation, mbOK);
    return false;
}

void TFWarehousesMenu::DBGridWellsitesDblClick()
{
    TQVN_Session& s = QVN_Login();
    // As in the product list: a double click in single selection marks the current row when none
    // is marked.
    if (!DBGridWellsites->MultiSelect() && DBGridWellsites->SelectedList().isEmpty() && ThinWellsites.Active() &&
        !ThinWellsites.IsEmpty())
        DBGridWellsites->SelectRecord();
    try {
        const int house = Num(&ThinWellsites, "HOUSE_UNIQUENUM");
        // The chosen site may belong to another warehouse. The menu then changes to that warehouse
        // first, provided it is in the list of the mud company's warehouses, and shows the site
        // again from there; otherwise the report runs from where the user is.
        if (house > 0 && house != s.CurrentHouseUniqueNum && ThinNextMudWarehouses.Active() &&
            ThinNextMudWarehouses.Locate(QStringLiteral("House_UniqueNum"), house, {})) {
            // Copied before the change of warehouse, which may replace the rows it is read from.
            // It serves below to find the same site again.
            const QString lsd = Txt(&ThinWellsites, "LSD");
            DBGridMudWarehousesDblClick();
            // The grid is kept still while its rows are replaced. The guard switches it on again
            // at the end of this block, before the report starts, and also when ThinOpen throws.
            ThinWellsites.DisableControls();
            const auto enable = qScopeGuard([this] { ThinWellsites.EnableControls(); });
            // The session is held by reference, so the mud company is read as it stands after the
            // change of warehouse, not as it was at the double click.
            ThinOpen(&ThinWellsites, {house, s.CurrentMudUniqueNum, QLatin1Char('%') + lsd + QLatin1Char('%')});
        }
        // The well-site half of the codes: 8 and 9 are exports, and the rest of 7 to 13 are report
        // buttons. An unknown code ends in a message instead of running something else.
        switch (SelectionReportCode) {
        case 7: RunReportButton(QStringLiteral("BtWellsitesProductSummary"), DBGridWellsites); break;
        case 8:
            RunExport(QStringLiteral("BTWellsitesProductSummaryExcelClick"), QStringLiteral("Wellsites Product Summary"),
                      DBGridWellsites);
            break;
        case 9:
            RunExport(QStringLiteral("BTWellsitesProductSummaryToCSVFileExportClick"),
                      QStringLiteral("Wellsites Product Summary .CSV File Export"), DBGridWellsites);
            break;
        case 10: RunReportButton(QStringLiteral("BtShortWellsitesProductSummary"), DBGridWellsites); break;
        case 11: RunReportButton(QStringLiteral("BtWellsiteTicketSummary"), DBGridWellsites); break;
        case 12: RunReportButton(QStringLiteral("BTWellsiteEndDelivery"), DBGridWellsites); break;
        case 13: RunReportButton(QStringLiteral("BTWellsite_DT_CT_FT_Summary"), DBGridWellsites); break;
        default: ShowMessageBox(QStringLiteral("DBGridWellsitesDblClick Unknown"), mtCustom, mbOK);
        }
    } catch (...) {
    }
}

// Puts the product's name into the lookup edit, opens the data of the report and leaves the rest
// to the product list's dispatcher, so SelectionReportCode decides here as well.
void TFWarehousesMenu::DBGridHouseProductAllDblClick()
{
    try {
        ELookUpHouseProductAll->setText(Txt(&ThinHouseProductAll, "PROD_NAME"));
        const int house = DM ? Num(&DM->ThinWarehouses, "HOUSE_UNIQUENUM") : QVN_Login().CurrentHouseUniqueNum;
        ThinOpen(&ThinHouseProductAllRep, {house, HouseProductLookupText + QLatin1Char('%'), ZeroParameter(CheckHouseZero),
                                           BalanceSign(CheckMudPositive, CheckMudNegative)});
        if (ThinHouseProductAllRep.Active()) ThinHouseProductAllRep.First();
        DBGridInventoryDblClick(DBGridHouseProductAll);
    } catch (...) {
    }
}

// Changes between products by name and by code. The flag has to be turned first: the title step
// picks PROD_NAME or PROD_CODE from it, and the lookup picks the matching statement. The typed
// text is dropped, because part of a name is of no use in a search by code.
void TFWarehousesMenu::DBGridInventoryIButtonClick()
{
    ProductsByName = !ProductsByName;
    DBGridInventory_SetTitle();
    ProductLookupText.clear();
    ELookUpInventory->setText(QStringLiteral("*"));
    ELookUpInventoryChange();
}

// Colours the cells of both product lists. The highlighted row takes its own colours and skips the
// rules per field; otherwise the field's name decides, compared in capitals so that its spelling
// in the query does not matter.
void TFWarehousesMenu::DBGridInventoryCalcCellColors(TwwDBGrid* grid, const TGridCell& cell, TCellColors& colors)
{
    if (cell.Field && cell.Field->DataType() != ftString) colors.Font.setBold(true);
    if (cell.Highlight) {
        GridCellHighlight(colors);
    } else if (cell.Field) {
        const QString field = cell.Field->FieldName.toUpper();
        if (field == QLatin1String("PROD_NAME")) {
            if (cell.AsString(QStringLiteral("DANGEROUSGOODS")) == QLatin1String("T")) colors.FontColor = Qt::red;
        } else if (field == QLatin1String("QTY_ALLOCATED")) {
            // A zero is written in white so that it fades into a white cell and only the amounts
            // that matter stand out. The quantity on hand below treats its zero in the same way.
            if (cell.Value().toDouble() == 0) colors.FontColor = Qt::white;
        } else if (field == QLatin1String("QTY_ONHAND")) {
            const double q = cell.Value().toDouble();
            if (q > 0) {
                colors.Brush = ToQColor(0xFFFF00);
            } else if (q < 0) {
                colors.FontColor = Qt::white;
                colors.Font.setBold(true);
                colors.Brush = ToQColor(0x0000DD);
            } else {
                colors.FontColor = Qt::white;
            }
        } else if (field == QLatin1String("UNITWEIGHT")) {
            colors.Brush = ToQColor(clInfoBk);
        }
    }
    // Reached for highlighted cells too, after the colours are set, and given the grid that was
    // passed in, so that each of the two lists is fitted by its own cells.
    AutoFitGridWidth(grid, cell.Field);
}

void TFWarehousesMenu::DBGridWellsitesCalcCellColors(const TGridCell& cell, TCellColors& colors)
{
    // The test reads NOLINKS from the row and not from the cell being painted, so the whole row
    // turns yellow: with 2 it does, with 1 it does not. The highlight comes first and hides the
    // mark on the current row.
    if (cell.Highlight)
        GridCellHighlight(colors);
    else if (cell.Value(QStringLiteral("NOLINKS")).toInt() > 1)
        colors.Brush = ToQColor(clYellow);
}

void TFWarehousesMenu::DBGridSite_LE_ZeroCalcCellColors(const TGridCell& cell, TCellColors& colors)
{
    if (cell.Highlight) GridCellHighlight(colors);
    AutoFitGridWidth(DBGridSite_LE_Zero, cell.Field);
}

// ---------------------------------------------------------------------------------------
// Options

void TFWarehousesMenu::CheckHouseZeroClick()
{
    // CheckMudZero on the other tab writes the same setting, so the last click on either tab
    // decides the heading that ppReportTypeGetText prints.
    WriteRegistryString(QStringLiteral("ReportsShowZero"), TF(CheckHouseZero->isChecked()));
}

// Positive only and negative only exclude each other: a click here stores the other setting as "F"
// and clears its box. Unticking leaves both off, which BalanceSign turns into 0, no limit.
void TFWarehousesMenu::CheckHousePositiveClick()
{
    const TSettingsBatch batch;
    WriteRegistryString(QStringLiteral("ReportsShowPos"), TF(CheckHousePositive->isChecked()));
    WriteRegistryString(QStringLiteral("ReportsShowNeg"), QStringLiteral("F"));
    // The other box is cleared as a consequence and not by the user, so its signals are held back.
    const QSignalBlocker block(CheckHouseNegative);
    CheckHouseNegative->setChecked(false);
}

void TFWarehousesMenu::CheckHouseNegativeClick()
{
    const TSettingsBatch batch;
    WriteRegistryString(QStringLiteral("ReportsShowNeg"), TF(CheckHouseNegative->isChecked()));
    WriteRegistryString(QStringLiteral("ReportsShowPos"), QStringLiteral("F"));
    const QSignalBlocker block(CheckHousePositive);
    CheckHousePositive->setChecked(false);
}

// Runs the lookups again after a balance box has changed, for the edits the user can reach at the
// moment. The typed text is replaced by "*", so the list starts from its full range under the new
// filter.
void TFWarehousesMenu::RefreshProductLookups()
{
    if (CanFocus(ELookUpHouseProductAll)) {
        HouseProductLookupText.clear();
        ELookUpHouseProductAll->setText(QStringLiteral("*"));
        ELookUpHouseProductAllChange();
    }
    if (CanFocus(ELookUpInventory)) {
        ProductLookupText.clear();
        ELookUpInventory->setText(QStringLiteral("*"));
        ELookUpInventoryChange();
    }
}

void TFWarehousesMenu::CheckMudZeroClick()
{
    WriteRegistryString(QStringLiteral("ReportsShowZero"), TF(CheckMudZero->isChecked()));
    RefreshProductLookups();
}

void TFWarehousesMenu::CheckMudPositiveClick()
{
    {
        // The inner blocks end the batch and the signal block before RefreshProductLookups starts
        // its queries. The box must be cleared by then, because the lookup reads the boxes and not
        // the settings.
        const TSettingsBatch batch;
        WriteRegistryString(QStringLiteral("ReportsShowPos"), TF(CheckMudPositive->isChecked()));
        WriteRegistryString(QStringLiteral("ReportsShowNeg"), QStringLiteral("F"));
    }
    {
        const QSignalBlocker block(CheckMudNegative);
        CheckMudNegative->setChecked(false);
    }
    RefreshProductLookups();
}

void TFWarehousesMenu::CheckMudNegativeClick()
{
    {
        // Mirror image of CheckMudPositiveClick, with the same order: settings, then the other
        // box, then the lists.
        const TSettingsBatch batch;
        WriteRegistryString(QStringLiteral("ReportsShowNeg"), TF(CheckMudNegative->isChecked()));
        WriteRegistryString(QStringLiteral("ReportsShowPos"), QStringLiteral("F"));
    }
    {
        const QSignalBlocker block(CheckMudPositive);
        CheckMudPositive->setChecked(false);
    }
    RefreshProductLookups();
}

void TFWarehousesMenu::CheckHouseRepProductOrderClick()
{
    WriteRegistryString(QStringLiteral("ReportsOrderByCode"), TF(CheckHouseRepProductOrder->isChecked()));
}

void TFWarehousesMenu::CheckMudCoRepProductOrderClick()
{
    WriteRegistryString(QStringLiteral("ReportsOrderByCode"), TF(CheckMudCoRepProductOrder->isChecked()));
}

void TFWarehousesMenu::CheckMudAllWarehousesClick()
{
    // Stores the choice without reopening the list; the next product lookup and the next report
    // read the box itself.
    WriteRegistryString(QStringLiteral("ReportMudAllWarehouses"), TF(CheckMudAllWarehouses->isChecked()));
}

void TFWarehousesMenu::BtHouseShowAllClick()
{
    // The customer pickers are the exports layer's; they are known here by name.
    auto shown = [this](const char* name) {
        // A picker the exports layer has not made yet is not found, and that counts as not shown.
        auto* w = findChild<QWidget*>(QLatin1String(name));
        return w && w->isVisibleTo(this);
    };
    auto all = [this](const char* name) {
        if (auto* e = findChild<QLineEdit*>(QLatin1String(name))) e->setText(QStringLiteral("#"));
    };
    // The grid is made late, so it is tested for null before its visibility. Its lookup edit is
    // touched only when the grid is on view.
    if (DBGridTT && DBGridTT->isVisibleTo(this))
        ELookUpWellsitesTT->setText(QStringLiteral("#"));
    else if (shown("DBGridCustomersTT"))
        all("ELookUpCustomersTT");
    else
        ELookUpHouseProductAll->setText(QStringLiteral("#"));
    if (DBGridVT && DBGridVT->isVisibleTo(this))
        ELookUpWellsitesVT->setText(QStringLiteral("#"));
    else if (shown("DBGridCustomersVT"))
        all("ELookUpCustomersVT");
}

void TFWarehousesMenu::BtMudShowAllClick()
{
    // At most one of the two edits is on view, since each list hides the other's edit when it is
    // put up; the text goes to that one.
    if (ELookUpInventory->isVisibleTo(this))
        ELookUpInventory->setText(QStringLiteral("#"));
    else if (ELookUpWellsites->isVisibleTo(this))
        ELookUpWellsites->setText(QStringLiteral("#"));
}

// Takes over a period from its two pickers; the four close-up handlers differ only in what they
// pass. startClosed tells which picker the user has just left, and the dates are returned through
// the references.
void TFWarehousesMenu::DateCloseUp(QDateEdit* start, QDateEdit* end, QDate& startDate, QDate& endDate, bool startClosed,
                                   const char* startName, const char* endName)
{
    if (ArchiveReadOnly) {
        // Nothing moves or is kept: the pickers show the period in use again.
        const QSignalBlocker b1(start), b2(end);
        start->setDate(startDate);
        end->setDate(endDate);
        return;
    }
    startDate = start->date();
    endDate = end->date();
    // The period must not end before it starts, and the picker just used wins. With the 10th to
    // the 20th in force, moving the start to the 25th gives the 25th for both; moving the end to
    // the 5th gives the 5th for both.
    if (endDate < startDate) {
        if (startClosed)
            endDate = startDate;
        else
            startDate = endDate;
    }
    {
        // Either picker may have been corrected, so both are set again, with signals held back so
        // that the correction is not taken for a new choice.
        const QSignalBlocker b1(start), b2(end);
        start->setDate(startDate);
        end->setDate(endDate);
    }
    const TSettingsBatch batch;
    // Both dates are stored even when one was moved, since the rule above may have changed the
    // other. The key names come from the caller, which keeps the periods of the two tabs apart.
    WriteRegistryString(QLatin1String(startName), UsDateText(startDate));
    WriteRegistryString(QLatin1String(endName), UsDateText(endDate));
}

void TFWarehousesMenu::ReportStartDateCloseUp()
{
    DateCloseUp(ReportStartDateEdit, ReportEndDateEdit, ReportStartDate, ReportEndDate, true, "ReportStartDate",
                "ReportEndDate");
}

void TFWarehousesMenu::ReportEndDateCloseUp()
{
    DateCloseUp(ReportStartDateEdit, ReportEndDateEdit, ReportStartDate, ReportEndDate, false, "ReportStartDate",
                "ReportEndDate");
}

void TFWarehousesMenu::ReportWHStartDateCloseUp()
{
    // The warehouse tab has its own period and its own keys, independent of the mud company tab.
    DateCloseUp(ReportWHStartDateEdit, ReportWHEndDateEdit, ReportWHStartDate, ReportWHEndDate, true,
                "ReportWHStartDate", "ReportWHEndDate");
    HideCustomersTT();
}

void TFWarehousesMenu::ReportWHEndDateCloseUp()
{
    DateCloseUp(ReportWHStartDateEdit, ReportWHEndDateEdit, ReportWHStartDate, ReportWHEndDate, false,
                "ReportWHStartDate", "ReportWHEndDate");
    HideCustomersTT();
}

void TFWarehousesMenu::HideCustomersTT()
{
    // Its customers were those of the period before; the next truck button fills it anew.
    for (const char* name : {"DBGridCustomersTT", "ELookUpCustomersTT"})
        if (auto* w = findChild<QWidget*>(QLatin1String(name)); w && w->isVisibleTo(this)) w->hide();
}

void TFWarehousesMenu::HideGridsClick()
{
    // The choice is stored first, then the lists are cleared, so that rows fetched under the
    // former choice do not stay on view.
    WriteRegistryString(QStringLiteral("ReportHouseAllWarehouses"), TF(CheckHouseAll->isChecked()));
    HideGrids();
    update();
}

void TFWarehousesMenu::CheckShowShortProductGroupsClick()
{
    WriteRegistryString(QStringLiteral("CheckGroups"), TF(CheckGroups->isChecked()));
}

void TFWarehousesMenu::LCheckMonthlyOrderByClick()
{
    // A click on the label stands for one on the box. setChecked does not send clicked, so the
    // handler has to be called here; without it the caption and the setting would keep the old
    // order.
    CheckMonthlyOrderBy->setChecked(!CheckMonthlyOrderBy->isChecked());
    CheckMonthlyOrderByClick();
}

void TFWarehousesMenu::CheckMonthlyOrderByClick()
{
    // The caption names the order in force: Ticket No when ticked, Date when not, which is also
    // the text the box is made with.
    CheckMonthlyOrderBy->setText(CheckMonthlyOrderBy->isChecked() ? QStringLiteral("Ticket No") : QStringLiteral("Date"));
    WriteRegistryString(QStringLiteral("ReportsMonthlyOrder"), TF(CheckMonthlyOrderBy->isChecked()));
    // Painted at once instead of at the next turn of the event loop, so the new caption shows even
    // if other work follows.
    CheckMonthlyOrderBy->repaint();
}

// ---------------------------------------------------------------------------------------
// Shared text events

void TFWarehousesMenu::SetVersionYear(qvn::report::TppComponent*, QString& text)
{
    // Without a login form the text is emptied.
    text = QVN_LoginForm ? QVN_LoginForm->ProducedByText() : QString();
}

void TFWarehousesMenu::ppLabel23GetText(qvn::report::TppComponent*, QString& text) { text = QVN_Login().UserName; }

void TFWarehousesMenu::ppLabelStartDateGetText(qvn::report::TppComponent*, QString& text)
{
    // The C locale keeps the month names English whatever language the system is set to.
    text = QLocale::c().toString(ReportStartDate, QStringLiteral("MMM dd, yyyy"));
}

void TFWarehousesMenu::ppLabelEndDateGetText(qvn::report::TppComponent*, QString& text)
{
    text = QLocale::c().toString(ReportEndDate, QStringLiteral("MMM dd, yyyy"));
}

void TFWarehousesMenu::ppReportTypeGetText(qvn::report::TppComponent*, QString& text)
{
    // Reads the settings, which both report tabs write, and takes the first that is on: with
    // ReportsShowPos and ReportsShowZero both at "T" the heading speaks of positive balances. With
    // none on it is the heading for balances other than zero.
    auto isT = [](const char* name) { return ReadRegistryString(QLatin1String(name)) == QLatin1String("T"); };
    if (isT("ReportsShowPos"))
        text = QStringLiteral("Products with Positive Balances");
    else if (isT("ReportsShowNeg"))
        text = QStringLiteral("Products with Negative Balances");
    else if (isT("ReportsShowZero"))
        text = QStringLiteral("All Products");
    else
        text = QStringLiteral("Products with None Zero Balances");
}

void TFWarehousesMenu::StripDecimal(qvn::report::TppComponent*, QString& text) { text = TrimTicketDecimals(text); }

void TFWarehousesMenu::ppImperialUnitText(qvn::report::TppComponent*, QString& text)
{
    // Replaces the text only for warehouses on imperial units; otherwise the label keeps the text
    // it came with. ppImperialWeightText follows the same rule.
    if (QVN_Login().WarehouseOptionFlags.Imperial) text = QStringLiteral("UNIT WEIGHT (LB)");
}

void TFWarehousesMenu::ppImperialWeightText(qvn::report::TppComponent*, QString& text)
{
    if (QVN_Login().WarehouseOptionFlags.Imperial) text = QStringLiteral("WEIGHT (LB)");
}
