/*
 * Creates the warehouse menu form, its tabs and the rules for moving between them. The constructor
 * prepares the datasets, adds the pages and builds their controls, leaving some pages to be built
 * at their first show. After that PageControlChange is the hub: it runs after a page switch, hides
 * the tabs that cannot be reached from there and calls the page's own Show method, while
 * BtCloseClick walks the same levels back. The current warehouse, mud company and user live in the
 * session object, and many choices in the settings store. Switching to an archive database sends a
 * request over the shared socket and then refreshes the active page.
 */
#include "menu/WarehousesMenu.h"
#include "menu/WarehousesMenuRows.h"
#include "menu/ReportRow.h"
#include "masterdata/Carriers.h"
#include "masterdata/MudCompaniesOptions.h"
#include "masterdata/MudProducts.h"
#include "masterdata/WarehousesOptions.h"

#include "ThinNet/ThinClientSocket.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/ExportRegistry.h"
#include "app/FormStyling.h"
#include "app/LogoCache.h"
#include "app/MyMessages.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/StaffRight.h"
#include "app/Utils.h"
#include "platform/data/DataError.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/Colors.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/FormHooks.h"
#include "platform/ui/PageControl.h"
#include "statements/StatementRegistry.h"

#include <QListWidget>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QEvent>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSet>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>

// The one current menu: set by the constructor, cleared by the destructor and reused by the maker
// that RegisterWarehousesMenu installs.
TFWarehousesMenu* FWarehousesMenu = nullptr;

namespace {
// A static inside a function is constructed at its first use, so a caller in another source file
// can set it during start-up without depending on the order in which globals are initialised.
TDeskCreator& DeskCreator()
{
    static TDeskCreator creator;
    return creator;
}
TWarehousesMenuMaker& MenuMaker()
{
    static TWarehousesMenuMaker maker;
    return maker;
}

/// Holds a report tab's button panel, which is rebuilt at every opening of the tab. It has no
/// layout and a fixed width, so a rebuilt panel neither lays out nor repaints the rest of the
/// tab; its children fill it.
class TReportButtonsHost : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        // Direct children only: what lies deeper is placed by its own parent. Hidden children are
        // resized too, so they have the right size when they are shown.
        for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->setGeometry(rect());
        QWidget::resizeEvent(e);
    }
};

/// A report tab's row: the button panel, and in front of it the column of report grids.
/// The column stands beside the panel; a grid shown in it whose columns need more room
/// takes that room from the sub buttons' side of the panel, never from the main buttons,
/// and gives it back when it hides.
class TReportRow : public QWidget {
public:
    // Takes the button panel over as a child and makes the empty grid column beside it. The filter
    // is installed before anything is in the column, so the first grid or panel added later is
    // noticed as well.
    TReportRow(QWidget* parent, QWidget* buttons) : QWidget(parent), FButtons(buttons)
    {
        buttons->setParent(this);
        Grids = new QWidget(this);
        Grids->setObjectName(buttons->objectName() + QStringLiteral("Grids"));
        Grids->installEventFilter(this);
    }
    QWidget* Grids;
    // Puts the column back beside the panel, so that the sub buttons are free again even while a
    // wide grid is still showing. This holds until the program next shows a grid.
    void StandBack()
    {
        FBack = true;
        Arrange();
    }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        Arrange();
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::Show:
            // A spontaneous show comes from the window system, for example when the window is
            // restored. Such an event must not cancel StandBack; a grid shown by the program does
            // cancel it.
            if (qobject_cast<TwwDBGrid*>(o) && !e->spontaneous()) FBack = false;
            Later();
            break;
        case QEvent::ChildAdded:
        case QEvent::LayoutRequest:
        case QEvent::Hide:
            // A layout request sent to the column itself is passed over, while one sent to a
            // watched grid or panel inside it asks for a new arrangement.
            if (o != Grids || e->type() != QEvent::LayoutRequest) Later();
            break;
        default:
            break;
        }
        return QWidget::eventFilter(o, e);
    }

private:
    // Joins a burst of events into one Arrange call from the event loop. The flag drops further
    // requests until that call runs, and the queued call also means the grids have finished the
    // change that raised the event. With this as its context the call is dropped if the row is
    // destroyed first.
    void Later()
    {
        if (FPending) return;
        FPending = true;
        QMetaObject::invokeMethod(this, [this] {
            FPending = false;
            Arrange();
        }, Qt::QueuedConnection);
    }
    // What a grid's columns, row marks, frame and scroll bar take across.
    static int Wanted(const TwwDBGrid* g)
    {
        // Both sides of the frame, the width of a scroll bar whether or not one is showing, and
        // two pixels to spare. Counting the scroll bar in advance keeps the columns whole when
        // rows are added.
        int w = 2 * g->frameWidth() + g->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, g) + 2;
        if (g->verticalHeader()->isVisible()) w += g->verticalHeader()->width();
        for (int i = 0; i < g->horizontalHeader()->count(); ++i)
            if (!g->isColumnHidden(i)) w += g->columnWidth(i);
        return std::min(w, g->maximumWidth());
    }
    // Works out where the grid column starts and places both halves of the row. It first hooks up
    // widgets that were added since the last pass, then asks the visible grids for the room they
    // need.
    void Arrange()
    {
        // Grids and panels made later (a report's own list) are watched as they come.
        for (QWidget* w : Grids->findChildren<QWidget*>()) {
            // The mark keeps a widget from being connected again on a later pass, which would
            // raise one more call for each column resize.
            if (w->property("ReportRowWatched").toBool()) continue;
            auto* g = qobject_cast<TwwDBGrid*>(w);
            // A plain widget without a layout is left unmarked on purpose of the check above: if
            // it is given a layout later, a later pass still picks it up.
            if (!g && !w->layout()) continue;
            w->setProperty("ReportRowWatched", true);
            w->installEventFilter(this);
            if (g) connect(g->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { Later(); });
        }
        const int beside = FButtons->width() + 4;
        int want = width() - beside;
        // Lists of one to three columns that share out whatever width they get claim none; one
        // whose columns are as wide as its texts claims what they take.
        for (const TwwDBGrid* g : Grids->findChildren<TwwDBGrid*>())
            if (g->isVisibleTo(Grids) &&
                (g->Columns().size() > 3 || g->horizontalHeader()->length() != g->viewport()->width()))
                want = std::max(want, Wanted(g) + g->mapTo(Grids, QPoint(0, 0)).x());
        // Suppose Zoomed returned its argument unchanged and the panel were 390 wide, so beside is
        // 394. In a row 1000 wide the column normally starts at 394. A grid wanting 800 moves the
        // start to 200, over the sub buttons. One wanting 950 would ask for 50 but is held at 132,
        // which keeps the main buttons free.
        const int left = FBack ? beside : std::max(width() - want, std::min(beside, Zoomed(128) + 4));
        FButtons->setGeometry(0, 0, FButtons->width(), height());
        Grids->setGeometry(left, 0, width() - left, height());
        // In front of the sub buttons it hides them whole; beside them it lets the tab show.
        Grids->setAutoFillBackground(left < beside);
        // Both halves are siblings that may overlap, so the column has to be on top for the grid
        // to cover the sub buttons.
        Grids->raise();
    }
    QWidget* FButtons;
    bool FPending = false;
    bool FBack = false;
};

/// Runs a handler after each event of one type on the object it watches: a page about to
/// show (controls made then are in place when the page switch looks for the control to
/// give the focus to), a panel resized.
class TEventHook : public QObject {
public:
    // The hook is a child of the object it watches and is deleted with it, so callers can create
    // one with new and keep no pointer.
    TEventHook(QObject* watched, QEvent::Type type, std::function<void()> handler)
        : QObject(watched), FType(type), FHandler(std::move(handler))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // As an event filter this runs before the watched object handles the event itself. For a
        // resize the widget already has its new size by then. The event is passed on and not
        // swallowed.
        if (e->type() == FType) FHandler();
        return QObject::eventFilter(watched, e);
    }

private:
    QEvent::Type FType;
    std::function<void()> FHandler;
};

QGroupBox* MakeGroup(QWidget* parent, const char* name, const QString& caption)
{
    auto* g = new QGroupBox(caption, parent);
    g->setObjectName(QLatin1String(name));
    g->setAutoFillBackground(true);
    return g;
}
}  // namespace

void ReportGridsStandBack(QWidget* buttonsHost)
{
    // The buttons host is a direct child of its row, so the parent is the row itself. TReportRow
    // has no Q_OBJECT macro, hence dynamic_cast. A null host or one standing elsewhere is ignored.
    if (auto* row = buttonsHost ? dynamic_cast<TReportRow*>(buttonsHost->parentWidget()) : nullptr) row->StandBack();
}
using namespace WarehousesMenuRows;

void SetWarehousesMenuDeskCreator(TDeskCreator creator) { DeskCreator() = std::move(creator); }
TDeskCreator WarehousesMenuDeskCreator() { return DeskCreator(); }

QString NotYetText(const QString& what) { return what + QStringLiteral(": not yet available in this version"); }

void RegisterWarehousesMenu()
{
    // The maker hands out the existing menu if there is one, and the owner passed then has no
    // effect. A second menu would take the global pointer away from the first.
    MenuMaker() = [](QWidget* owner) -> TFBase* {
        if (!FWarehousesMenu) FWarehousesMenu = new TFWarehousesMenu(owner);
        return FWarehousesMenu;
    };
}
TWarehousesMenuMaker WarehousesMenuMaker() { return MenuMaker(); }

// ---------------------------------------------------------------------------------------
// Creation

TFWarehousesMenu::TFWarehousesMenu(QWidget* owner) : TFBase(QStringLiteral("FWarehousesMenu"), owner)
{
    setWindowTitle(QStringLiteral("Warehouse Menu"));
    FWarehousesMenu = this;
    // Every property of it, not only those the form names: a page lent it must not take the
    // rest (the screen fonts' weight) from the form.
    FCreationFont = font();
    FCreationFont.setResolveMask(QFont::AllPropertiesResolved);

    TThinClientSocket* socket = Socket();
    // Gives a dataset its name, statement and connection; nothing is opened here. Without a socket
    // the dataset stays unconnected, which is why later code asks for ThinClientSocket before
    // opening some of them.
    auto setup = [socket](TThinClientDataSet& ds, const char* name, const QString& sql) {
        ds.Name = QLatin1String(name);
        ds.SetSQLText(sql);
        if (socket) ds.SetThinClientSocket(socket);
    };
    setup(ThinArchiveDatabases, "ThinArchiveDatabases", StatementText(QStringLiteral("Select_DATABASES")));
    setup(ThinCleanUp, "ThinCleanUp", StatementText(QStringLiteral("Select_W_CLEANUP_INVENTORY")));
    setup(ThinOpenJobs, "ThinOpenJobs",
          StatementText(QStringLiteral("Select_OPENJOBS")));
    setup(ThinMudCompanies, "ThinMudCompanies",
          StatementText(QStringLiteral("ThinMudCompanies"), QStringLiteral("GETUSERMUDCOMPANIES_USER_UNIQUENUM")));
    setup(ThinTicketStatus, "ThinTicketStatus", StatementText(QStringLiteral("ThinTicketStatus")));
    setup(ThinProdReportTickets, "ThinProdReportTickets",
          StatementText(QStringLiteral("ThinProdReportTickets")));
    setup(ThinNextMudWarehouses, "ThinNextMudWarehouses",
          StatementText(QStringLiteral("ThinNextMudWarehouses")));
    setup(ThinWarehouseLinks, "ThinWarehouseLinks",
          StatementText(QStringLiteral("ThinWarehouseLinks")));
    setup(ThinMudProduct, "ThinMudProduct",
          StatementText(QStringLiteral("ThinMudProduct"), QStringLiteral("ORDER_BY_PROD_NAME")));
    setup(ThinMudCoProdGroups, "ThinMudCoProdGroups",
          StatementText(QStringLiteral("ThinMudCoProdGroups")));
    // The user's own editing columns, read once: the per-warehouse editing rights come from them.
    setup(ThinUserEditRights, "ThinUserEditRights",
          StatementText(QStringLiteral("ThinUserEditRights")));
    DSThinMudCompanies.SetDataSet(&ThinMudCompanies);
    DSThinWareHouseLinks.SetDataSet(&ThinWarehouseLinks);
    DSThinNextMudWarehouses.SetDataSet(&ThinNextMudWarehouses);
    // Changes of a single field are no new list.
    DSThinMudCompanies.OnDataChange = [this](TDataSource*, TField* f) {
        if (!f) DSThinMudCompaniesDataChange();
    };
    DSThinWareHouseLinks.OnDataChange = [this](TDataSource*, TField* f) {
        if (!f) DSThinWareHouseLinksDataChange();
    };
    DSThinNextMudWarehouses.OnDataChange = [this](TDataSource*, TField* f) {
        if (!f) DSThinNextMudWarehousesDataChange();
    };

    Tab_Warehouses = PageControl->AddPage(QStringLiteral("Warehouses"));
    Tab_MudCompanies = PageControl->AddPage(QStringLiteral("Mud Co's"));
    Tab_WarehouseReports = PageControl->AddPage(QStringLiteral("Warehouse Rep's"));
    Tab_MudCompanyReports = PageControl->AddPage(QStringLiteral("MudCo Rep's"));
    Tab_MudProduct = PageControl->AddPage(QStringLiteral("Product"));
    Tab_MudProducts = PageControl->AddPage(QStringLiteral("Mud Products"));
    Tab_ProdGroups = PageControl->AddPage(QStringLiteral("Prod Groups"));
    Tab_Admin = PageControl->AddPage(QStringLiteral("Administration"));
    Tab_ToPrint = PageControl->AddPage(QStringLiteral("Tickets to Print"));
    Tab_Prefixes = PageControl->AddPage(QStringLiteral("Printers / Prefixes"));
    Tab_Customers = PageControl->AddPage(QStringLiteral("Edit Customers"));
    Tab_LSD = PageControl->AddPage(QStringLiteral("Edit LSD #'s"));
    Tab_Carrier = PageControl->AddPage(QStringLiteral("Edit Carriers"));
    Tab_Columns = PageControl->AddPage(QStringLiteral("Columns"));
    Tab_Dummy = PageControl->AddPage(QStringLiteral("Dummy"));
    const char* tabNames[] = {"Tab_Warehouses", "Tab_MudCompanies", "Tab_WarehouseReports", "Tab_MudCompanyReports",
                              "Tab_MudProduct", "Tab_MudProducts", "Tab_ProdGroups", "Tab_Admin", "Tab_ToPrint",
                              "Tab_Prefixes", "Tab_Customers", "Tab_LSD", "Tab_Carrier", "Tab_Columns", "Tab_Dummy"};
    // The names are matched to the pages by position, so this array must list them in the order of
    // the AddPage calls above and hold as many entries. A page inserted in one list only would
    // shift the names after it or read past the end.
    for (int i = 0; i < PageControl->PageCount(); ++i) PageControl->Pages(i)->setObjectName(QLatin1String(tabNames[i]));
    Tab_Dummy->SetTabVisible(false);  // only a refresh target, never shown
    // Fifteen pages: a change of page walks only the two it swaps.
    PageControl->SetHiddenPagesHeld(true);

    BuildWarehousesTab();
    BuildMudCompaniesTab();
    BuildReportTabs();
    BuildProductTab();
    BuildPrintQueueTab();
    // The data side of this tab is set up at once, while its controls wait in FDeferredTabs until
    // the tab is first needed.
    BuildPrefixesData();
    FDeferredTabs[Tab_Prefixes] = &TFWarehousesMenu::BuildPrefixesTab;
    BuildProdGroupsTab();
    BuildNoticesPanel();
    BuildAllMudCosReport();
    BuildShowTransButton();
    BuildJobAndUserReports();
    BuildServiceReportsData();
    // Comes after the builders because it walks the map they may add to: a tab entered later would
    // get no hook and would be built only by a direct EnsureTabBuilt call. Building on the Show
    // event has the controls in place before the page appears.
    for (const auto& [tab, build] : FDeferredTabs) new TEventHook(tab, QEvent::Show, [this, tab = tab] { EnsureTabBuilt(tab); });
    for (TTabSheet* tab : {Tab_WarehouseReports, Tab_MudCompanyReports})
        new TEventHook(tab, QEvent::Show, [this] { EnsureReportTools(); });

    // Attached after the pages are built, so page changes during construction do not reach
    // PageControlChange while parts of the form are still missing.
    PageControl->OnChanging = [this](TPageControl*, bool& allow) { PageControlChanging(allow); };
    PageControl->OnChange = [this](TPageControl*) { PageControlChange(); };

    FormCreate();
    // Set last, so the flag stands for a constructor that has run through to its end.
    FMenuCreated = true;
}

TFWarehousesMenu::~TFWarehousesMenu()
{
    // Cleared only if it still points here; a newer menu that has taken the pointer over keeps it.
    if (FWarehousesMenu == this) FWarehousesMenu = nullptr;
    // Hidden while its datasets and event filters still exist; the base form must not
    // reach the datasets once they are gone.
    hide();
    ClientDataSets.Clear();
}

// Lists the form's datasets for code that treats them as a set. The pointers lead to members of
// the form, so they must not be kept beyond its life, and a new dataset member has to be entered
// here by hand to be included.
std::vector<TThinClientDataSet*> TFWarehousesMenu::DataSets()
{
    return {&ThinArchiveDatabases, &ThinCleanUp,           &ThinOpenJobs,          &ThinMudCompanies,
            &ThinTicketStatus,     &ThinProdReportTickets, &ThinNextMudWarehouses, &ThinWarehouseLinks,
            &ThinMudProduct,       &ThinMudCoProdGroups,   &ThinUserEditRights,    &ThinPrintQueue,
            &ThinWareHousesPrefix, &ThinMudCompany_Users,  &ThinUserProdGroups,    &ThinRepInventory_Notice_Types,
            &ThinRepInventory_Notices_Users, &ThinAllMudCos,
            // Maintenance tools, ticket finders, ticket, job and user reports.
            &ThinProd, &ThinCorrectTicketItems, &ThinOrphan, &ThinUndelete, &ThinUndel, &ThinSearchLots,
            &ThinAuditTickets, &ThinTicketCheck, &ThinTicketSummaryReport, &ThinMRSummaryReport, &ThinVoidRep,
            &ThinAdjustRep, &ThinMonthlyEndDateRep, &ThinUnpostedTicketsbetweenStartandEnddate,
            &ThinTicketsUsedInMonthlyReport, &ThinMovedWeigths, &ThinRigReport, &ThinRigReport2, &ThinRigReport21,
            &ThinOilCoActiveSites, &ThinAdminUsers, &ThinSystemUsers, &ThinUserAccessRights,
            // Truck and van service reports.
            &ThinSitesTT, &ThinSitesVT, &ThinSitesTTDetail, &ThinSitesVTDetail, &ThinSitesTTSummaryDetail,
            &ThinSitesVTSummaryDetail, &ThinDriversTT, &ThinDriverTTDetail, &ThinDriverTTSummaryDetail};
}

// The form's own socket comes first, then the one the data module's query uses. The result is null
// when neither exists, so callers have to test it.
TThinClientSocket* TFWarehousesMenu::Socket() const
{
    if (BaseFormSocket) return BaseFormSocket;
    return DM ? DM->ThinQuery.ThinClientSocket() : nullptr;
}

// Makes a button and enters it in two places: the list holds each one made here, the map finds one
// by name without regard to case. Buttons made without this method cannot be found by Button or
// SetButtonVisible.
TColorSpeedButton* TFWarehousesMenu::MakeButton(QWidget* parent, const QString& name, const QString& caption)
{
    auto* b = new TColorSpeedButton(parent);
    b->setObjectName(name);
    b->SetCaption(caption);
    FButtons.push_back(b);
    const QString key = name.toCaseFolded();
    if (!FButtonsByName.contains(key)) FButtonsByName.insert(key, b);  // the first made of a name is found
    return b;
}

// Asking for a report button makes the whole set if it does not exist yet, hence the const_cast in
// a method that is otherwise a plain lookup. An unknown name gives null.
TColorSpeedButton* TFWarehousesMenu::Button(const QString& name) const
{
    const QString key = name.toCaseFolded();
    if (!FReportButtonsMade && IsReportButtonName(key)) const_cast<TFWarehousesMenu*>(this)->MakeReportButtons();
    return FButtonsByName.value(key, nullptr);
}

void TFWarehousesMenu::SetButtonVisible(const QString& name, bool visible)
{
    const QString key = name.toCaseFolded();
    if (!FReportButtonsMade && IsReportButtonName(key)) {
        // Hiding or showing a button is no reason to build the report buttons. The wish is kept
        // under the folded name until they are made, whereas Button would create them at once.
        FReportButtonsShown[key] = visible;
        return;
    }
    if (TColorSpeedButton* b = FButtonsByName.value(key, nullptr)) b->setVisible(visible);
}

// Takes a button out of the list and the map without deleting it. It reads the button's name, so
// it has to be called before the delete, as BuildArchiveButtons does.
void TFWarehousesMenu::ForgetButton(TColorSpeedButton* b)
{
    FButtons.erase(std::remove(FButtons.begin(), FButtons.end(), b), FButtons.end());
    const QString key = b->objectName().toCaseFolded();
    // The map may hold another button of the same name, the first one made; that entry then stays
    // as it is.
    if (FButtonsByName.value(key) != b) return;
    FButtonsByName.remove(key);
    // Another of the same name, made later, is found from now on.
    for (TColorSpeedButton* other : FButtons)
        if (other->objectName().toCaseFolded() == key) {
            FButtonsByName.insert(key, other);
            break;
        }
}

// Asks isHidden and not isVisible: a button on a page that is not in front is invisible but not
// hidden, and it still counts as usable.
bool TFWarehousesMenu::Usable(const TColorSpeedButton* button) { return button && !button->isHidden() && button->isEnabled(); }

void TFWarehousesMenu::NotYet(const QString& what) { ShowMessageBox(NotYetText(what), mtInformation, mbOK); }

// Builds the first tab: the warehouse list on the left, and on the right a column of fixed width
// with the ticket groups, the bottom bar and the administration buttons. The groups and the
// archive buttons are children of PanelTickets without a layout, so their positions are set by
// code.
void TFWarehousesMenu::BuildWarehousesTab()
{
    auto* lay = new QHBoxLayout(Tab_Warehouses);
    auto* left = new QVBoxLayout;
    auto* lookRow = new QHBoxLayout;
    auto* lookLabel = new QLabel(QStringLiteral("LookUp"), Tab_Warehouses);
    ELookUpWarehouse = new QLineEdit(Tab_Warehouses);
    ELookUpWarehouse->setObjectName("ELookUpWarehouse");
    lookRow->addWidget(lookLabel);
    lookRow->addWidget(ELookUpWarehouse, 1);
    left->addLayout(lookRow);
    GridWarehouses = new TwwDBGrid(Tab_Warehouses);
    GridWarehouses->setObjectName("GridWarehouses");
    GridWarehouses->SetSelected({QStringLiteral("HOUSE_NAME\t30\tWarehouses")});
    left->addWidget(GridWarehouses, 1);
    CheckWarehouseShowLogos = new QCheckBox(QStringLiteral("Show Logos"), Tab_Warehouses);
    CheckWarehouseShowLogos->setObjectName("CheckWarehouseShowLogos");
    left->addWidget(CheckWarehouseShowLogos);
    lay->addLayout(left, 1);

    PAllTickets = new QWidget(Tab_Warehouses);
    PAllTickets->setObjectName("PAllTickets");
    PAllTickets->setFixedWidth(Zoomed(300));
    auto* right = new QVBoxLayout(PAllTickets);
    right->setContentsMargins(0, 0, 0, 0);
    PanelTickets = new QWidget(PAllTickets);
    PanelTickets->setObjectName("PanelTickets");
    right->addWidget(PanelTickets, 1);
    // PanelTickets has no layout, so the archive buttons at its foot have to be placed again when
    // its height changes.
    new TEventHook(PanelTickets, QEvent::Resize, [this] { PlaceArchiveButtons(); });
    lay->addWidget(PAllTickets);

    GDeliveryTickets = MakeGroup(PanelTickets, "GDeliveryTickets", QStringLiteral(" D/T Delivery Tickets "));
    GProductTransfer = MakeGroup(PanelTickets, "GProductTransfer", QStringLiteral(" S/T Product Transfers "));
    GCreditTickets = MakeGroup(PanelTickets, "GCreditTickets", QStringLiteral(" C/T Credit Tickets "));
    GMaterialReceived = MakeGroup(PanelTickets, "GMaterialReceived", QStringLiteral(" M/R Material Received's "));
    GAdjustmentTickets = MakeGroup(PanelTickets, "GAdjustmentTickets", QStringLiteral(" A/T Adjustment Tickets "));
    GFieldTransferTickets = MakeGroup(PanelTickets, "GFieldTransferTickets", QStringLiteral(" F/T Field Transfers "));
    GProdReportTickets = MakeGroup(PanelTickets, "GProdReportTickets", QStringLiteral(" Production Reports "));
    GTruckTickets = MakeGroup(PanelTickets, "GTruckTickets", QStringLiteral(" T/T Truck Tickets "));
    GVanTickets = MakeGroup(PanelTickets, "GVanTickets", QStringLiteral(" V/T Van Rental Tickets "));
    GPurchaseOrderTickets = MakeGroup(PanelTickets, "GPurchaseOrderTickets", QStringLiteral(" P/O Purchase Orders "));
    GQuoteTickets = MakeGroup(PanelTickets, "GQuoteTickets", QStringLiteral(" Quotes "));
    GPrintQueue = MakeGroup(PanelTickets, "GPrintQueue", QString());

    struct Spec {
        TColorSpeedButton** member;
        QGroupBox* group;
        const char* name;
        const char* caption;
        const char* mode;
    };
    const Spec specs[] = {
        {&BtDTPL, GDeliveryTickets, "BtDTPL", "Orders", "DP"},
        {&BtDTDT, GDeliveryTickets, "BtDTDT", "Ticket", "DL"},
        {&BtDTREP, GDeliveryTickets, "BtDTREP", " Print", "DT"},
        {&BtSTPL, GProductTransfer, "BtSTPL", "Orders", "SP"},
        {&BtSTDT, GProductTransfer, "BtSTDT", "Ticket", "SL"},
        {&BtSTREP, GProductTransfer, "BtSTREP", " Print", "ST"},
        {&BtCTPL, GCreditTickets, "BtCTPL", "Orders", "CP"},
        {&BtCTDT, GCreditTickets, "BtCTDT", "Ticket", "CL"},
        {&BtCTREP, GCreditTickets, "BtCTREP", " Print", "CT"},
        {&BtMRPL, GMaterialReceived, "BtMRPL", "M/R's", "MP"},
        {&BtMRDT, GMaterialReceived, "BtMRDT", "Transfers", "ML"},
        {&BtMRREP, GMaterialReceived, "BtMRREP", " Print", "MR"},
        {&BtATPL, GAdjustmentTickets, "BtATPL", "A/T's", "AP"},
        {&BtATREP, GAdjustmentTickets, "BtATREP", " Print", "AT"},
        {&BTFTPL, GFieldTransferTickets, "BTFTPL", "F/T's", "FP"},
        {&BtFTREP, GFieldTransferTickets, "BtFTREP", " Print", "FT"},
        {&BtPRPL, GProdReportTickets, "BtPRPL", "P/R's", "PP"},
        {&BtPRREP, GProdReportTickets, "BtPRREP", " Print", "PR"},
        {&BtTTNewPL, GTruckTickets, "BtTTNewPL", "New TT", "TL"},
        {&BtTTPL, GTruckTickets, "BtTTPL", "Orders", "TP"},
        {&BtTTREP, GTruckTickets, "BtTTREP", " Print / Edit", "TT"},
        {&BtVTNewPL, GVanTickets, "BtVTNewPL", "New VT", "VL"},
        {&BtVTPL, GVanTickets, "BtVTPL", "Orders", "VP"},
        {&BtVTREP, GVanTickets, "BtVTREP", " Print / Edit", "VT"},
    };
    // Counts the buttons placed so far in each group. The first use of a group starts at 0, so the
    // order in the table above is the order from left to right.
    std::map<QGroupBox*, int> countInGroup;
    for (const Spec& s : specs) {
        TColorSpeedButton* b = MakeButton(s.group, QLatin1String(s.name), QLatin1String(s.caption));
        *s.member = b;
        const int i = countInGroup[s.group]++;
        // Buttons are 86 wide in steps of 90, so three of them start at 8, 98 and 188 and the
        // third ends at 274.
        b->setGeometry(8 + i * 90, 16, 86, 21);
    }
    BtPrintQueue = MakeButton(GPrintQueue, QStringLiteral("BtPrintQueue"), QStringLiteral(" Tickets to be Printed"));
    BtPrintQueue->setGeometry(8, 8, 266, 23);
    ConnectDeskButtons();

    PWarehousesBottom = new QWidget(PAllTickets);
    PWarehousesBottom->setObjectName("PWarehousesBottom");
    auto* bottom = new QHBoxLayout(PWarehousesBottom);
    bottom->setContentsMargins(4, 2, 2, 2);
    bottom->addWidget(new QLabel(QStringLiteral("No of Decimals Printed"), PWarehousesBottom));
    wwDBSpinDecimals = new QSpinBox(PWarehousesBottom);
    wwDBSpinDecimals->setObjectName("wwDBSpinDecimals");
    wwDBSpinDecimals->setRange(0, 3);
    wwDBSpinDecimals->setSingleStep(1);
    // Typing is refused: the value can only be stepped.
    wwDBSpinDecimals->findChild<QLineEdit*>()->setReadOnly(true);
    bottom->addWidget(wwDBSpinDecimals);
    bottom->addStretch(1);
    BtNews = MakeButton(PWarehousesBottom, QStringLiteral("BtNews"), QStringLiteral("News"));
    BtNews->setFixedSize(60, 23);
    bottom->addWidget(BtNews);
    right->addWidget(PWarehousesBottom);
    LBArchive = new QLabel(QStringLiteral("Click to switch Database"), PanelTickets);
    LBArchive->setObjectName("LBArchive");
    LBArchive->hide();
    DBWareHouseImage = new TDBImage(PanelTickets);
    DBWareHouseImage->setObjectName("DBWareHouseImage");
    DBWareHouseImage->SetDataSource(&LogoCache().DSThinWarehouseLogos);
    DBWareHouseImage->SetDataField(QStringLiteral("LOGO"));
    DBWareHouseImage->resize(Zoomed(200), Zoomed(100));
    DBWareHouseImage->hide();

    // Administration entries of the Warehouses tab.
    auto* admin = new QWidget(PAllTickets);
    auto* adminLay = new QGridLayout(admin);
    adminLay->setContentsMargins(0, 0, 0, 0);
    BtMaintainMudCompanies = MakeButton(admin, QStringLiteral("BtMaintainMudCompanies"), QStringLiteral("Maintain Mud Companies"));
    BtMaintainUsers = MakeButton(admin, QStringLiteral("BtMaintainUsers"), QStringLiteral("Maintain Users"));
    BtMaintainWareHouses = MakeButton(admin, QStringLiteral("BtMaintainWareHouses"), QStringLiteral("Maintain Warehouses"));
    BTUserReport = MakeButton(admin, QStringLiteral("BTUserReport"), QStringLiteral("User Report"));
    BTSystemUsers = MakeButton(admin, QStringLiteral("BTSystemUsers"), QStringLiteral("System Users"));
    BTUserAccessRights = MakeButton(admin, QStringLiteral("BTUserAccessRights"), QStringLiteral("User Access Rights"));
    int n = 0;
    for (TColorSpeedButton* b : {BtMaintainMudCompanies, BtMaintainUsers, BtMaintainWareHouses, BTUserReport,
                                 BTSystemUsers, BTUserAccessRights}) {
        b->setFixedHeight(23);
        // Two buttons to a row: numbers 0 and 1 go to row 0, number 2 starts row 1.
        adminLay->addWidget(b, n / 2, n % 2);
        ++n;
        const QString caption = b->Caption();
        if (b == BtMaintainMudCompanies || b == BtMaintainUsers) continue;
        if (b == BtMaintainWareHouses)
            connect(b, &TColorSpeedButton::clicked, this, [this] { BtMaintainWareHousesClick(); });
        else
            connect(b, &TColorSpeedButton::clicked, this, [this, caption] { NotYet(caption); });
    }
    connect(BtMaintainMudCompanies, &TColorSpeedButton::clicked, this, [this] { BtMaintainMudCompaniesClick(); });
    connect(BtMaintainUsers, &TColorSpeedButton::clicked, this, [this] { BtMaintainUsersClick(); });
    right->addWidget(admin);
    CheckFixedExport = new QCheckBox(QStringLiteral("Fixed Len Export"), PAllTickets);
    CheckFixedExport->setObjectName("CheckFixedExport");
    right->addWidget(CheckFixedExport);

    GridWarehouses->OnRowChanged = [this](TwwDBGrid*) { GridWarehousesRowChanged(); };
    GridWarehouses->OnDblClick = [this](TwwDBGrid*) { GridWarehousesDblClick(); };
    // The inactive colour is set after the highlight, so the text of a warehouse whose status is
    // not "T" keeps that colour even on the highlighted row.
    GridWarehouses->OnCalcCellColors = [](TGridCell& cell, TCellColors& colors) {
        if (cell.Highlight) GridCellHighlight(colors);
        if (cell.AsString(QStringLiteral("HOUSE_STATUS")) != QLatin1String("T")) colors.FontColor = BgrColor(InactiveRowColor);
    };
    // textChanged is also raised when code sets the text, so a caller that wants no lookup has to
    // block the signal. The check boxes below use clicked, which setChecked does not raise.
    connect(ELookUpWarehouse, &QLineEdit::textChanged, this, [this] { ELookUpWarehouseChange(); });
    connect(BtNews, &TColorSpeedButton::clicked, this, [this] { BtNewsClick(); });
    connect(wwDBSpinDecimals, qOverload<int>(&QSpinBox::valueChanged), this, [this] { wwDBSpinDecimalsChange(); });
    connect(CheckFixedExport, &QCheckBox::clicked, this, [this] { CheckFixedExportClick(); });
    connect(CheckWarehouseShowLogos, &QCheckBox::clicked, this, [this] { CheckWarehouseShowLogosClick(); });
}

// Builds the tab with the lookup edit, the list of mud companies and a logo panel that starts
// hidden. A stretch under the panel keeps it at the top of its column, since its size is fixed.
void TFWarehousesMenu::BuildMudCompaniesTab()
{
    auto* lay = new QVBoxLayout(Tab_MudCompanies);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("LookUp"), Tab_MudCompanies));
    ELookUpMudCompany = new QLineEdit(Tab_MudCompanies);
    ELookUpMudCompany->setObjectName("ELookUpMudCompany");
    row->addWidget(ELookUpMudCompany, 1);
    CheckMudCoShowLogos = new QCheckBox(QStringLiteral("Show Logos"), Tab_MudCompanies);
    CheckMudCoShowLogos->setObjectName("CheckMudCoShowLogos");
    row->addWidget(CheckMudCoShowLogos);
    lay->addLayout(row);
    GridMudCompanies = new TwwDBGrid(Tab_MudCompanies);
    GridMudCompanies->setObjectName("GridMudCompanies");
    GridMudCompanies->SetSelected({QStringLiteral("MUD_NAME\t40\tMud Companies"), QStringLiteral("CITY\t20\tCity")});
    GridMudCompanies->SetDataSource(&DSThinMudCompanies);
    auto* gridRow = new QHBoxLayout;
    gridRow->addWidget(GridMudCompanies, 1);
    PanelMudCoImage = new QWidget(Tab_MudCompanies);
    PanelMudCoImage->setObjectName("PanelMudCoImage");
    PanelMudCoImage->setFixedSize(Zoomed(240), Zoomed(120));
    auto* imageLay = new QVBoxLayout(PanelMudCoImage);
    imageLay->setContentsMargins(0, 0, 0, 0);
    DBMudCoImage = new TDBImage(PanelMudCoImage);
    DBMudCoImage->setObjectName("DBMudCoImage");
    DBMudCoImage->SetDataSource(&LogoCache().DSThinMudLogos);
    DBMudCoImage->SetDataField(QStringLiteral("LOGO"));
    imageLay->addWidget(DBMudCoImage);
    PanelMudCoImage->hide();
    auto* imageColumn = new QVBoxLayout;
    imageColumn->addWidget(PanelMudCoImage);
    imageColumn->addStretch(1);
    gridRow->addLayout(imageColumn);
    lay->addLayout(gridRow, 1);
    BTMaintainCustAccountIDs = MakeButton(Tab_MudCompanies, QStringLiteral("BTMaintainCustAccountIDs"),
                                          QStringLiteral("Maintain Customer Account ID's"));
    BTMaintainCustAccountIDs->setFixedHeight(23);
    lay->addWidget(BTMaintainCustAccountIDs);
    connect(BTMaintainCustAccountIDs, &TColorSpeedButton::clicked, this, [this] { BTMaintainCustAccountIDsClick(); });

    GridMudCompanies->OnDblClick = [this](TwwDBGrid*) { GridMudCompaniesDblClick(); };
    // The highlight takes precedence over the grey for companies with stock, as both set the
    // background. The inactive font colour is applied after either of them and so can combine with
    // both.
    GridMudCompanies->OnCalcCellColors = [](TGridCell& cell, TCellColors& colors) {
        if (cell.Highlight) {
            GridCellHighlight(colors);
        } else if (cell.AsString(QStringLiteral("HAS_STOCK")) == QLatin1String("T")) {
            colors.Brush = BgrColor(0xDDDDDD);
        }
        if (cell.AsString(QStringLiteral("MUD_STATUS")) != QLatin1String("T")) colors.FontColor = BgrColor(InactiveRowColor);
    };
    // Raised by code as well as by typing; ShowMudCompaniesTab relies on this to load the list by
    // setting the text.
    connect(ELookUpMudCompany, &QLineEdit::textChanged, this, [this] { ELookUpMudCompanyOnChange(); });
    connect(CheckMudCoShowLogos, &QCheckBox::clicked, this, [this] { CheckMudCoShowLogosClick(); });
}

// Assembles the two report tabs in the same way: options bar on top, then a TReportRow with the
// button panel and the grid column, then the lookup bar. The lists of other warehouses get their
// place here, but their grids are added later by BuildSwitchGrids.
void TFWarehousesMenu::BuildReportTabs()
{
    // Options across the top; below them the button panels (put in front when a report tab
    // opens), the grids and the warehouse lists.
    auto* wtab = new QVBoxLayout(Tab_WarehouseReports);
    auto* mtab = new QVBoxLayout(Tab_MudCompanyReports);
    // These two calls come first because the rows below are put together from the page controls
    // and panels they prepare.
    BuildReportButtons();
    BuildReportFrame();
    // The button panels head the rows; each stands where its page control stands.
    TReportRow* rows[2];
    for (int i = 0; i < 2; ++i) {
        TPageControl* control = i == 0 ? HouseButtonsPageControl : MudCoButtonsPageControl;
        // The host is made under the page control's parent for the moment; the TReportRow
        // constructor then makes it a child of the row.
        auto* host = new TReportButtonsHost(control->parentWidget());
        host->setObjectName(control->objectName() + QStringLiteral("Host"));
        // The width is the main buttons' 128 plus 262 for the sub buttons, both zoomed.
        // TReportRow::Arrange uses the same 128 as its limit, so a change to the main part has to
        // be made in both places.
        host->setFixedWidth(Zoomed(128) + Zoomed(262));
        control->setParent(host);
        // The page control moves into the host with its buttons but stays hidden, as the panel
        // built at the opening of the tab is what the user sees.
        control->hide();
        rows[i] = new TReportRow(i == 0 ? Tab_WarehouseReports : Tab_MudCompanyReports, host);
    }
    wtab->addWidget(HouseButtonsPageDateBalanceOpts);
    wtab->addWidget(rows[0], 1);
    mtab->addWidget(MudCoButtonsPageDateBalanceOpts);
    mtab->addWidget(rows[1], 1);
    auto* wlay = new QVBoxLayout(rows[0]->Grids);
    auto* mlay = new QVBoxLayout(rows[1]->Grids);
    wlay->setContentsMargins(0, 0, 0, 0);
    mlay->setContentsMargins(0, 0, 0, 0);
    wlay->addWidget(PHouseReps, 1);
    mlay->addWidget(PMudReps, 1);
    // The lookup bars run under the whole row: beside the button panel a lookup edit had
    // room for a few letters only.
    wtab->addWidget(PHouseRepBottom);
    mtab->addWidget(PBottumPanel);

    // Linked warehouses beside the warehouse reports, reporting warehouses beside the
    // mud company reports: shown only when there is another warehouse to switch to.
    auto* linkCol = new QVBoxLayout;
    LabelHouseAll = new QLabel(QStringLiteral("All Linked Warehouses"), Tab_WarehouseReports);
    LabelHouseAll->setObjectName("LabelHouseAll");
    CheckHouseAll = new QCheckBox(QStringLiteral("Warehouses"), Tab_WarehouseReports);
    CheckHouseAll->setObjectName("CheckHouseAll");
    linkCol->addWidget(LabelHouseAll);
    linkCol->addWidget(CheckHouseAll);
    // Kept so that BuildSwitchGrids can append the grid to this column once it is made.
    FHouseLinksColumn = linkCol;
    // Above the grids: the tab is narrow beside its button panel.
    wlay->insertLayout(0, linkCol);
    connect(CheckHouseAll, &QCheckBox::clicked, this, [this] { HideGridsClick(); });

    auto* repCol = new QVBoxLayout;
    BTNextWarehouseRep = MakeButton(Tab_MudCompanyReports, QStringLiteral("BTNextWarehouseRep"),
                                    QStringLiteral("Warehouse List"));
    BTNextWarehouseRep->setFixedHeight(23);
    repCol->addWidget(BTNextWarehouseRep);
    connect(BTNextWarehouseRep, &TColorSpeedButton::clicked, this, [this] { BTNextWarehouseRepClick(); });
    FMudWarehousesColumn = repCol;
    mlay->insertLayout(0, repCol);
    // Hidden from the start; the Show methods of the two tabs reveal them when the list has more
    // than one row.
    for (QWidget* w : {static_cast<QWidget*>(LabelHouseAll), static_cast<QWidget*>(CheckHouseAll),
                       static_cast<QWidget*>(BTNextWarehouseRep)})
        w->hide();
}

// Makes the two grids for switching to another warehouse. The columns they are added to come from
// BuildReportTabs, so that has to have run. The lists may have been opened before the grids
// existed, and their change events are not repeated, so both handlers are called directly at the
// end.
void TFWarehousesMenu::BuildSwitchGrids()
{
    DBGridHouseLinks = MakeSwitchGrid(Tab_WarehouseReports, "DBGridHouseLinks", &DSThinWareHouseLinks, LinkRowsShown,
                                      [this] { DBGridHouseLinksDblClick(); });
    FHouseLinksColumn->addWidget(DBGridHouseLinks);
    DBGridMudWarehouses = MakeSwitchGrid(Tab_MudCompanyReports, "DBGridMudWarehouses", &DSThinNextMudWarehouses,
                                         ReportingRowsShown, [this] { DBGridMudWarehousesDblClick(); });
    FMudWarehousesColumn->addWidget(DBGridMudWarehouses);
    DBGridHouseLinks->hide();
    DBGridMudWarehouses->hide();
    // Titled by the lists as they stand now.
    DSThinWareHouseLinksDataChange();
    DSThinNextMudWarehousesDataChange();
}

// Builds a deferred tab the first time it is needed and does nothing for a tab that is built or
// was not deferred. Both the Show hook and direct callers such as BtCloseClick come through here,
// whichever is first.
void TFWarehousesMenu::EnsureTabBuilt(TTabSheet* tab)
{
    const auto it = FDeferredTabs.find(tab);
    if (it == FDeferredTabs.end()) return;
    // Copied because erasing the entry invalidates the iterator. The entry goes before the build
    // starts, so a show event raised while building finds no entry and cannot start a second
    // build.
    const TDeferredTab deferred = it->second;
    FDeferredTabs.erase(it);
    // Remembers the controls the tab had before, itself included, so that the new ones can be told
    // apart for styling and for the grid pass below.
    QList<QWidget*> before = tab->findChildren<QWidget*>();
    before.append(tab);
    if (deferred.AsCreated) BuildUnderCreationFont({tab}, [this, deferred] { (this->*deferred.Build)(); });
    else (this->*deferred.Build)();
    // Styled, zoomed and fonted as the form's creation and first activation did the others.
    StyleLateControls(tab, before);
    if (!deferred.AsCreated) return;
    // A grid of a list already open set its columns as it was made; built with the menu it set
    // them when the list opened, under the fonts it has now.
    const QSet<QWidget*> old(before.begin(), before.end());
    for (TwwDBGrid* grid : tab->findChildren<TwwDBGrid*>())
        if (!old.contains(grid) && grid->DataSet() && grid->DataSet()->Active()) grid->SetSelected(grid->Selected());
}

// Runs a build with the parents temporarily wearing the font the form had at creation, so that
// controls made late measure and inherit as the early ones did.
void TFWarehousesMenu::BuildUnderCreationFont(std::initializer_list<QWidget*> parents, const std::function<void()>& build)
{
    std::vector<QWidget*> lent;
    for (QWidget* p : parents)
        if (p && !p->testAttribute(Qt::WA_SetFont) && p->font() != FCreationFont) {
            // Reached only by parents that have no font of their own and differ from the creation
            // font. A parent with its own font must be left out, because giving back means
            // resetting to an empty QFont, which would wipe that font.
            p->setFont(FCreationFont);
            lent.push_back(p);
        }
    // Given back however the build ends: the new controls then inherit the form's font again.
    const auto giveBack = qScopeGuard([&lent] {
        for (QWidget* p : lent) p->setFont(QFont());
    });
    build();
}

void TFWarehousesMenu::FormCreate()
{
    TFBase::FormCreate();
    DeskLeft = 12;
    DeskWidth = 281;
    DeskHeight = 40;
    ArchiveButtonHeight = 25;

    // Held in an optional so that it can be released in the middle of the method, before the first
    // request to the server, without another block of braces.
    std::optional<TSettingsBatch> batch(std::in_place);
    // Written only when it differs: each write rewrites and syncs the settings file.
    if (ReadRegistryString(QStringLiteral("ReportsOrderByCode")) != QLatin1String("F"))
        WriteRegistryString(QStringLiteral("ReportsOrderByCode"), QStringLiteral("F"));
    CkProductUsage_All_Warehouses->setText(QString());
    QVN_Login().HideSetupMenus = true;

    // Writes a default only where nothing is stored, so a choice the user made in an earlier run
    // is kept.
    auto defaultValue = [](const char* name, const char* value) {
        if (ReadRegistryString(QLatin1String(name)).isEmpty()) WriteRegistryString(QLatin1String(name), QLatin1String(value));
    };
    defaultValue("ReportHouseAllWarehouses", "F");
    defaultValue("ReportMudAllWarehouses", "F");
    defaultValue("ProductUsage_All_Warehouses", "T");
    // One key answers for three: if ProductUsage_DT_CT is empty, the other two are set to their
    // defaults along with it, even if they held a value.
    if (ReadRegistryString(QStringLiteral("ProductUsage_DT_CT")).isEmpty()) {
        WriteRegistryString(QStringLiteral("ProductUsage_DT_CT"), QStringLiteral("T"));
        WriteRegistryString(QStringLiteral("ProductUsage_AT"), QStringLiteral("F"));
        WriteRegistryString(QStringLiteral("ProductUsage_MR"), QStringLiteral("F"));
    }
    defaultValue("ProductUsage_CreateCharts", "F");
    defaultValue("ProductUsage_SkipNoInfos", "F");
    defaultValue("ProductUsage_ProductGroup", "F");
    // Stays empty unless the archive list opens below, and SetCaptionFromDatabase then leaves the
    // window title alone.
    ActiveDatabaseName.clear();
    batch.reset();  // not held across the server's reply

    if (DM) GridWarehouses->SetDataSource(&DM->DSThinWarehouses);
    LoadNoticeTypes();
    try {
        if (ThinArchiveDatabases.ThinClientSocket()) {
            ThinArchiveDatabases.Open();
            if (ThinArchiveDatabases.Active() && !ThinArchiveDatabases.IsEmpty()) {
                ThinArchiveDatabases.First();
                // The first row of the list is taken as the database in use at the start.
                ActiveDatabaseName = Txt(&ThinArchiveDatabases, "DB_NAME");
            }
        }
    } catch (...) {
        // The archive list is optional: without it the menu works on the live database only.
    }
}

// ---------------------------------------------------------------------------------------
// Showing

void TFWarehousesMenu::FormShow()
{
    // Runs whenever the base form reports a show, so it has to cope with being repeated. Returning
    // from a customer product form it stops early; in other cases it goes back to the Warehouses
    // tab and sets the screen up again. Just the archive period is reserved for the first time.
    TFBase::FormShow();
    LComment1->clear();
    LComment2->clear();
    QCoreApplication::processEvents();
    DBGridInventory_SetTitle();
    UpdateSessionVars();
    if (QVN_Login().ShowingCustomerProducts) {
        // Shown again under a customer or supplier product report form: nothing is reset.
        QVN_Login().ShowingCustomerProducts = false;
        return;
    }
    // Shown again after a register that hid it, the first-show set-up runs again below.
    const bool firstShow = !FShownOnce;
    // The value from before this line was saved in firstShow, which is used further down to decide
    // on the archive period.
    FShownOnce = true;

    // First-show initialisation.
    PageControl->SetActivePage(Tab_Warehouses);
    PageControlChange();
    if (LoginBaseForm && LoginBaseForm != this) LoginBaseForm->move(DesktopRight + 10, LoginBaseForm->y());
    ProductsByName = true;
    DBWareHouseImage->hide();
    auto hideIf = [](auto* w) {
        if (w) w->hide();
    };
    // Asks Built first, so that a grid that has not been made yet is left alone.
    for (auto* grid : {&DBGridInventory, &DBGridWellsites})
        if (grid->Built()) (*grid)->hide();
    hideIf(DBGridTanks);
    hideIf(BtHouseShowAll);
    hideIf(ExportListBox);
    // Goes through SetButtonVisible, so the choice is just noted if the report buttons do not
    // exist yet.
    SetButtonVisible(QStringLiteral("BTOilCoSitesReport"), false);
    QVN_Login().CurrentProductType = QStringLiteral("I");
    Tab_Columns->SetTabVisible(false);
    bool ok = false;
    QVN_Login().TicketDecimals = ReadRegistryString(QStringLiteral("NoDecimalsPrinted")).toInt(&ok);
    if (!ok) QVN_Login().TicketDecimals = 0;
    {
        // Without the blocker a changed value would run wwDBSpinDecimalsChange and write the
        // setting back while it is being loaded.
        const QSignalBlocker block(wwDBSpinDecimals);
        wwDBSpinDecimals->setValue(qBound(0, QVN_Login().TicketDecimals, 3));
    }

    try {
        // The period is the database's in use: a register that hid the menu while an archive
        // was in use leaves it the archive's, or its reports would cover 1900 to 3000.
        if (firstShow) {
            ArchiveStartDate = QDate(1900, 1, 1);
            ArchiveEndDate = QDate(3000, 12, 31);
        }
        BuildArchiveButtons();
    } catch (...) {
        // Errors while the database buttons are built are not shown.
    }
    SetCaptionFromDatabase();
}

// Makes one button for each database, replacing those of an earlier show. With fewer than two
// databases there is nothing to switch to, and the hidden label then also tells
// PlaceArchiveButtons to do nothing.
void TFWarehousesMenu::BuildArchiveButtons()
{
    if (!ThinArchiveDatabases.Active() || ThinArchiveDatabases.RecordCount() <= 1) {
        LBArchive->hide();
        return;
    }
    for (TColorSpeedButton* b : ArchiveButtons) {
        // First out of the lookup tables, then deleted; the other way round the tables would keep
        // a dangling pointer and the name would be read from a destroyed button.
        ForgetButton(b);
        delete b;
    }
    ArchiveButtons.clear();
    // The loop walks the whole list, but the row the dataset stands on has to survive it, so the
    // place is marked here and restored afterwards. The attached controls are held still
    // meanwhile.
    const TBookmark here = ThinArchiveDatabases.GetBookmark();
    ThinArchiveDatabases.DisableControls();
    int index = 0;
    for (ThinArchiveDatabases.First(); !ThinArchiveDatabases.Eof(); ThinArchiveDatabases.Next()) {
        TColorSpeedButton* b = MakeButton(PanelTickets, QStringLiteral("BTArchive%1").arg(index++),
                                          Txt(&ThinArchiveDatabases, "DB_NAME"));
        ApplyButtonStyle(b);
        QFont f = b->font();
        f.setPointSize(8);
        f.setBold(false);
        b->setFont(f);
        b->SetColorEnd(0xFFFFFF);
        b->SetDownColor(0x00FFFF);
        b->show();
        // The button is captured by value, as its caption tells BtArchiveClick which database was
        // chosen.
        connect(b, &TColorSpeedButton::clicked, this, [this, b] { BtArchiveClick(b); });
        ArchiveButtons.push_back(b);
    }
    ThinArchiveDatabases.GotoBookmark(here);
    ThinArchiveDatabases.EnableControls();
    LBArchive->show();
    PlaceArchiveButtons();
}

// Places the archive buttons at the foot of the panel, three to a line, with the label above them.
// It runs after the buttons are made and at each resize of the panel. Raising the minimum height
// may itself cause a resize, but the second run arrives at the same minimum and so settles.
void TFWarehousesMenu::PlaceArchiveButtons()
{
    if (ArchiveButtons.empty() || LBArchive->isHidden()) return;
    // Rounds up to whole lines of three: 3 buttons give 2 / 3 + 1 = 1 line, 4 give 3 / 3 + 1 = 2.
    const int lines = (int(ArchiveButtons.size()) - 1) / 3 + 1;
    const int width = (PAllTickets->width() - 8) / 3;
    int groupsBottom = 0;
    for (const QGroupBox* g : PanelTickets->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
        if (!g->isHidden()) groupsBottom = std::max(groupsBottom, g->geometry().bottom() + 1);
    // The panel's foot was taken once, before the window had its size, and a warehouse
    // with more desk groups reaches further down: the panel keeps room for both, and the
    // window grows rather than lay the groups and the database buttons over each other.
    const int foot = 16 + lines * ArchiveButtonHeight + 2;
    PanelTickets->setMinimumHeight(groupsBottom + 4 + foot);
    // With 4 buttons of height 25 the foot is 16 + 50 + 2 = 68. If the groups end at 300 and the
    // panel is 500 high, the buttons start at 500 - 50 - 2 = 448 and the label at 432. If the
    // panel is still lower than 372, that value is used, so the groups are not covered.
    const int top0 = std::max(PanelTickets->height(), groupsBottom + 4 + foot) - lines * ArchiveButtonHeight - 2;
    LBArchive->setGeometry(8, top0 - 16, PAllTickets->width() - 8, 16);
    int left = 8, top = top0;
    for (TColorSpeedButton* b : ArchiveButtons) {
        // In a column 300 wide a button is (300 - 8) / 3 = 97 wide. The third one ends at 299 and
        // fits; the fourth would end at 396 and wraps. The extra pixel allows for rounding.
        if (left + width > PanelTickets->width() + 1) {
            left = 8;
            top += ArchiveButtonHeight;
        }
        b->setGeometry(left, top, width, ArchiveButtonHeight);
        left += width;
    }
}

// An empty name means that no archive list was opened, and the title then stays as the constructor
// or a tab has set it.
void TFWarehousesMenu::SetCaptionFromDatabase()
{
    if (ActiveDatabaseName.isEmpty()) return;
    QString caption = QStringLiteral("Warehouse Menu     Database: ") + ActiveDatabaseName;
    if (ArchiveReadOnly) caption += QStringLiteral(" Read Only");
    caption += QStringLiteral("     User: ") + QVN_Login().UserName;
    setWindowTitle(caption);
}

void TFWarehousesMenu::SetTabs(std::initializer_list<TTabSheet*> tabs, bool visible)
{
    for (TTabSheet* t : tabs) t->SetTabVisible(visible);
}

void TFWarehousesMenu::SetToolbar(bool insert, bool del, bool cancel, bool post, bool print)
{
    BtInsert->setVisible(insert);
    BtDelete->setVisible(del);
    BtCancel->setVisible(cancel);
    BtPost->setVisible(post);
    BtPrint->setVisible(print);
}

// ---------------------------------------------------------------------------------------
// Tab switching

void TFWarehousesMenu::LeaveColumnsTab(TTabSheet* page)
{
    // Brings back exactly the tabs that PageControlChange hid on entering the Columns tab. Tabs
    // that were already hidden then are not in the list and remain hidden.
    for (TTabSheet* t : ColumnsHiddenTabs) t->SetTabVisible(true);
    ColumnsHiddenTabs.clear();
    // The new page is made active first, so the tab hidden in the next line is no longer the
    // current one.
    PageControl->SetActivePage(page);
    Tab_Columns->SetTabVisible(false);
}

void TFWarehousesMenu::PageControlChanging(bool& allowChange)
{
    TFBase::PageControlChanging(allowChange);
    // A page change is refused while edits wait to be posted or a report is running. MsgNeedToPost
    // returns true when the user has to stay.
    allowChange = !MsgNeedToPost() && !ReportInProgress;
}

// Adjusts the form to the page that is now active: toolbar, reachable tabs and the page's
// contents. Besides the page control, other methods call it directly after setting a page or to
// refresh the current one, so a branch must tolerate being run again for the same page. The pages
// that stand for a separate form return early instead of reaching the toolbar adjustment at the
// end.
void TFWarehousesMenu::PageControlChange()
{
    TTabSheet* tab = PageControl->ActivePage();
    if (tab == Tab_Customers) return TabCustomersShow();
    // A title left from a connection message is reset once the user leaves the Warehouses tab.
    if (tab != Tab_Warehouses && windowTitle().contains(QStringLiteral("Connected to")))
        setWindowTitle(QStringLiteral("Warehouse Menu"));
    TQVN_Session& s = QVN_Login();
    const bool super = HasRight(urSuperUser);
    if (tab == Tab_Warehouses) {
        PlaceAdministrationPanel(false);
        ShowWarehousesTab();
    } else if (tab == Tab_MudCompanies) {
        // Passing the print button's present state back in leaves that button unchanged while the
        // other four are hidden.
        SetToolbar(false, false, false, false, BtPrint->isVisible());
        SetTabs({Tab_Admin, Tab_Warehouses, Tab_MudCompanyReports, Tab_WarehouseReports, Tab_MudProduct, Tab_MudProducts,
                 Tab_Prefixes, Tab_LSD, Tab_Carrier, Tab_Customers, Tab_ProdGroups},
                false);
        ShowMudCompaniesTab();
    } else if (tab == Tab_WarehouseReports) {
        SetToolbar(false, false, false, false, BtPrint->isVisible());
        SetTabs({Tab_Admin, Tab_Warehouses, Tab_MudCompanies, Tab_MudCompanyReports, Tab_MudProduct, Tab_MudProducts,
                 Tab_Prefixes, Tab_LSD, Tab_Carrier, Tab_Customers},
                false);
        ShowWarehouseReportsTab();
    } else if (tab == Tab_MudCompanyReports) {
        SetToolbar(false, false, false, false, BtPrint->isVisible());
        SetTabs({Tab_Admin, Tab_Warehouses, Tab_MudCompanies, Tab_WarehouseReports, Tab_Prefixes, Tab_LSD, Tab_Carrier,
                 Tab_Customers},
                false);
        ShowMudCompanyReportsTab();
    } else if (tab == Tab_MudProduct) {
        SetToolbar(false, false, false, false, false);
        ShowMudProductTab();
    } else if (tab == Tab_Admin) {
        SetTabs({Tab_WarehouseReports, Tab_MudCompanies, Tab_MudCompanyReports, Tab_MudProduct, Tab_MudProducts, Tab_LSD,
                 Tab_Carrier, Tab_Customers},
                false);
        Tab_Admin->SetTabVisible(true);
        // An archive that may not be edited does not offer the prefixes.
        Tab_Prefixes->SetTabVisible(!ArchiveReadOnly);
        PlaceAdministrationPanel(true);
    } else if (tab == Tab_ToPrint) {
        SetToolbar(false, false, true, true, true);
        SetTabs({Tab_WarehouseReports, Tab_MudCompanies, Tab_MudCompanyReports, Tab_MudProduct, Tab_MudProducts,
                 Tab_Prefixes, Tab_LSD, Tab_Carrier, Tab_Customers, Tab_Admin},
                false);
        for (TColorSpeedButton* b : {BtMaintainUsers, BTUserReport, BTSystemUsers}) b->hide();
        if (SystemUsersDateCheck) SystemUsersDateCheck->hide();
        ShowPrintQueueTab();
    } else if (tab == Tab_ProdGroups) {
        SetToolbar(!ArchiveReadOnly, !ArchiveReadOnly, !ArchiveReadOnly, !ArchiveReadOnly, false);
        ShowProdGroupsTab();
    } else if (tab == Tab_Prefixes) {
        SetToolbar(false, false, true, true, BtPrint->isVisible());
        SetTabs({Tab_WarehouseReports, Tab_MudCompanies, Tab_MudCompanyReports, Tab_MudProduct, Tab_MudProducts, Tab_LSD,
                 Tab_Carrier, Tab_Customers, Tab_ToPrint},
                false);
        ShowPrefixesTab();
    } else if (tab == Tab_Columns) {
        // Records the visible tabs before the next statement hides them. A second run for the same
        // page finds them hidden and adds nothing, so the list for LeaveColumnsTab stays complete.
        for (TTabSheet* t : {Tab_MudProduct, Tab_MudProducts, Tab_ProdGroups, Tab_MudCompanyReports})
            if (t->TabVisible() && !ColumnsHiddenTabs.contains(t)) ColumnsHiddenTabs << t;
        SetTabs({Tab_MudProduct, Tab_MudProducts, Tab_ProdGroups, Tab_MudCompanyReports}, false);
        Tab_Columns->SetTabVisible(true);
    } else if (tab == Tab_Carrier) {
        // EditCarriers goes back to the Warehouses tab and runs PageControlChange itself, so the
        // rest of this method must not follow.
        EditCarriers();
        return;
    } else if (tab == Tab_MudProducts) {
        OpenMudProducts();
        // The tab stands for a form, not for a page, so another page has to be active afterwards.
        // The call below then takes that page's branch, and the nesting ends there.
        PageControl->SetActivePage(Tab_MudProduct->TabVisible() ? Tab_MudProduct : Tab_MudCompanyReports);
        PageControlChange();
        return;
    } else if (tab == Tab_LSD) {
        TabLSDShow();
        return;
    }
    Q_UNUSED(s);
    Q_UNUSED(super);
    AdJustToolBar();
}

// Opens the product form modally. The session tells it who called and from where, and both marks
// are taken back on either way out, so that a later opening from elsewhere is not mistaken for one
// from this menu.
void TFWarehousesMenu::OpenMudProducts()
{
    TQVN_Session& s = QVN_Login();
    if (!FMudProducts) return;
    s.CallingForm = this;
    s.OpenedFromWarehouseMenu = true;
    EndWait();
    try {
        FMudProducts->exec();
    } catch (...) {
        s.OpenedFromWarehouseMenu = false;
        // The menu is brought back before the error is passed on, so a failure does not leave the
        // user without a window.
        show();
        s.CallingForm = nullptr;
        throw;
    }
    s.OpenedFromWarehouseMenu = false;
    EndWait();
    show();
    s.CallingForm = nullptr;
}

// The registers open where the menu stands; the menu comes back whatever happens in them,
// and a failure is shown rather than swallowed.
void TFWarehousesMenu::ShowRegisterInPlace(const std::function<void()>& open)
{
    // The present position is stored so that a form reading these settings can open in the same
    // place.
    WriteRegistryString(PositionLeftName, QString::number(x()));
    WriteRegistryString(PositionTopName, QString::number(y()));
    try {
        // The guard lies inside the try block. On an exception it runs while the block is left,
        // before a catch clause is entered, so the menu is visible again by the time a message box
        // appears.
        const auto back = qScopeGuard([this] { show(); });
        open();
    } catch (const EAbort&) {
        EndWait();  // stopped after its own message
    } catch (const std::exception& e) {
        EndWait();
        ShowMessageBox(QString::fromUtf8(e.what()), mtError, mbOK);
    }
}

// Runs the carrier register in place of the menu and then returns to the Warehouses tab. The
// picked name in the session is cleared before and after, so neither an old choice gets in nor a
// new one stays behind.
void TFWarehousesMenu::EditCarriers()
{
    TQVN_Session& s = QVN_Login();
    // Pending changes are applied before another form takes over.
    DoApplyUpdates();
    s.PickedCarrierName.clear();
    ShowRegisterInPlace([this] {
        // A local object: it is destroyed at the end of this lambda, before the guard in
        // ShowRegisterInPlace shows the menu again.
        TFCarriers carriers(this);
        EndWait();
        hide();
        carriers.exec();
    });
    EndWait();
    s.PickedCarrierName.clear();
    PageControl->SetActivePage(Tab_Warehouses);
    PageControlChange();
}

// Prepares the first tab: hides the pages of the deeper levels, initialises the current warehouse,
// sets the administration buttons by right and loads the check boxes from the settings.
void TFWarehousesMenu::ShowWarehousesTab()
{
    const bool super = HasRight(urSuperUser);
    SetToolbar(false, false, false, false, false);
    SetTabs({Tab_MudCompanyReports, Tab_MudProduct, Tab_MudProducts, Tab_ToPrint, Tab_Prefixes, Tab_ProdGroups}, false);
    Tab_Warehouses->SetTabVisible(true);
    CheckWarehouseShowLogos->setVisible(super);
    DBWareHouseImage->hide();

    if (DM) {
        TDataSet& houses = DM->ThinWarehouses;
        // The grid is kept still while the warehouse is initialised. The guard releases it when
        // this block ends, also after an exception, and marks that moment with FInitializing.
        houses.DisableControls();
        const auto enable = qScopeGuard([&] {
            // The grid catching up with the row just initialised is no move to another
            // warehouse: initialising it again would repeat every request.
            const QScopedValueRollback<bool> settling(FInitializing, true);
            houses.EnableControls();
        });
        // As a move to the row would: the desk groups start from the info colour.
        GPanelResetColor();
        PaintLaunchedGroup();
        WarehouseInitialize();
    }

    for (TColorSpeedButton* b : {BtMaintainMudCompanies, BTUserReport, BTSystemUsers, BTUserAccessRights})
        b->setVisible(super);
    // Managers may maintain users too, but not while a read-only archive is in use; super users
    // may in either case.
    BtMaintainUsers->setVisible(super || (HasRight(urManager) && !ArchiveReadOnly));

    const TSettingsBatch batch;
    // Loads a box from a setting; anything but "T" unticks it. Signals are blocked so that loading
    // does not look like a change by the user.
    auto check = [](QCheckBox* c, const char* value) {
        const QSignalBlocker block(c);
        c->setChecked(ReadRegistryString(QLatin1String(value)) == QLatin1String("T"));
    };
    // The same setting goes into the box of the warehouse reports and that of the mud company
    // reports, so the two tabs start out alike. The pairs below work the same way.
    check(CheckHouseZero, "ReportsShowZero");
    check(CheckMudZero, "ReportsShowZero");
    check(CheckMonthlyOrderBy, "ReportsMonthlyOrder");
    // The box shows the order in force as its caption, so the text has to follow the state just
    // loaded, as no signal was raised.
    CheckMonthlyOrderBy->setText(CheckMonthlyOrderBy->isChecked() ? QStringLiteral("Ticket No") : QStringLiteral("Date"));
    check(CheckHousePositive, "ReportsShowPos");
    check(CheckMudPositive, "ReportsShowPos");
    check(CheckHouseNegative, "ReportsShowNeg");
    check(CheckMudNegative, "ReportsShowNeg");
    check(CheckMudCoRepProductOrder, "ReportsOrderByCode");
    check(CheckHouseRepProductOrder, "ReportsOrderByCode");
    check(CheckFixedExport, "FixedLengthExport");
    check(CheckMudAllWarehouses, "ReportMudAllWarehouses");
    check(CkProductUsage_All_Warehouses, "ProductUsage_All_Warehouses");
    check(CheckGroups, "CheckGroups");
    ShowReportButtonsByRights();
    Greetings();
}

// Opens the list of mud companies in one of two ways. If a name was chosen and the list is open,
// the list is kept and the cursor returns to that company. Otherwise the list is loaded afresh and
// the company used last is looked up.
void TFWarehousesMenu::ShowMudCompaniesTab()
{
    TQVN_Session& s = QVN_Login();
    LComment1->setText(s.CurrentHouseName);
    LComment2->setText(s.CurrentMudName);
    CheckMudCoShowLogos->setVisible(HasRight(urSuperUser));
    BTMaintainCustAccountIDs->setVisible((HasRight(urWarehouseUser) || HasRight(urMudCompanyUser)) && HasRight(urSubAdmin));
    if (!s.MudNameChosen.isEmpty() && ThinMudCompanies.Active()) {
        // The list is kept as it is: the edit shows what a lookup of all rows shows.
        const QSignalBlocker block(ELookUpMudCompany);
        ELookUpMudCompany->setText(QStringLiteral("*"));
        if (ThinMudCompanies.Locate(QStringLiteral("MUD_NAME"), s.MudNameChosen, {})) GridMudCompanies->setFocus();
    } else {
        // Closed, and the remembered lookup text cleared, so that the lookup started below is not
        // taken for a repetition of the last one.
        ThinMudCompanies.Close();
        FLastMudLookup.clear();
        ELookUpMudCompany->setText(QStringLiteral("#"));
        // Setting the text above normally starts the lookup through textChanged. If the edit
        // already held "#", the text does not change and no signal comes, so the list is still
        // closed and the handler has to be called here.
        if (!ThinMudCompanies.Active()) ELookUpMudCompanyOnChange();
        const int prev = ReadRegistryString(QStringLiteral("Prev_Mud_UniqueNum")).toInt();
        // A missing or unreadable setting converts to 0 and leaves the cursor where the list
        // opened.
        if (prev > 0 && ThinMudCompanies.Active()) ThinMudCompanies.Locate(QStringLiteral("MUD_UNIQUENUM"), prev, {});
    }
    SafeSetFocus(ELookUpMudCompany);
}

// Opens the warehouse reports: the linked warehouses, the stored report period and a fresh button
// panel.
void TFWarehousesMenu::ShowWarehouseReportsTab()
{
    // The constructor's Show hook makes the same call; here it also covers a run that is not
    // preceded by a show event.
    EnsureReportTools();
    const bool super = HasRight(urSuperUser);
    const TQVN_Session& s = QVN_Login();
    Tab_WarehouseReports->SetTabVisible(true);
    (void)super;
    ShowReportButtonsByRights();
    try {
        // A failure leaves the list closed, and the code below then treats the warehouse as having
        // no links, so the tab still opens.
        if (ThinWarehouseLinks.ThinClientSocket()) ThinOpen(&ThinWarehouseLinks, {s.CurrentHouseUniqueNum});
    } catch (...) {
        ThinWarehouseLinks.Close();
    }
    const bool active = ThinWarehouseLinks.Active();
    if (active && !ThinWarehouseLinks.IsEmpty())
        ThinWarehouseLinks.Locate(QStringLiteral("HOUSE_NAME"), s.CurrentHouseName, {});
    // One row means there is no other warehouse to switch to, so the label, the box and the list
    // stay hidden.
    const bool others = active && ThinWarehouseLinks.RecordCount() > 1;
    for (QWidget* w : {static_cast<QWidget*>(LabelHouseAll), static_cast<QWidget*>(CheckHouseAll),
                       static_cast<QWidget*>(DBGridHouseLinks)})
        w->setVisible(others);
    {
        const QSignalBlocker block(CheckHouseAll);
        CheckHouseAll->setChecked(ReadRegistryString(QStringLiteral("ReportHouseAllWarehouses")) == QLatin1String("T"));
    }
    RestoreReportPeriod("ReportWHStartDate", "ReportWHEndDate", ReportWHStartDate, ReportWHEndDate, false);
    ReportWHStartDateEdit->setDate(ReportWHStartDate);
    ReportWHEndDateEdit->setDate(ReportWHEndDate);
    // Only warehouse users can change the period; others see the dates but cannot edit them.
    const bool periods = HasRight(urWarehouseUser);
    ReportWHStartDateEdit->setEnabled(periods);
    ReportWHEndDateEdit->setEnabled(periods);
    HideGrids();
    BuildEnhancedButtonPanels(HouseButtonsPageControl);
}

// Opens the reports of the chosen mud company. The rights decide which neighbouring tabs appear,
// then the product groups, the period and the reporting warehouses are loaded, and the grids start
// out hidden.
void TFWarehousesMenu::ShowMudCompanyReportsTab()
{
    EnsureReportTools();
    const TQVN_Session& s = QVN_Login();
    const bool user = HasRight(urWarehouseUser) || HasRight(urMudCompanyUser);
    Tab_MudCompanyReports->SetTabVisible(user);
    Tab_MudProduct->SetTabVisible(user);
    // Both product maintenance tabs need the sub-administrator right on top of one of the two user
    // rights.
    const bool groups = user && HasRight(urSubAdmin);
    Tab_MudProducts->SetTabVisible(groups);
    Tab_ProdGroups->SetTabVisible(groups);
    if (groups && ThinMudCoProdGroups.ThinClientSocket()) {
        try {
            ThinOpen(&ThinMudCoProdGroups, {s.CurrentMudUniqueNum});
        } catch (...) {
            // Failing to load the product groups closes the dataset and does not keep the tab from
            // opening.
            ThinMudCoProdGroups.Close();
        }
    }
    RestoreReportPeriod("ReportStartDate", "ReportEndDate", ReportStartDate, ReportEndDate, true);
    {
        const QSignalBlocker block(CheckMudZero);
        CheckMudZero->setChecked(ReadRegistryString(QStringLiteral("ReportsShowZero")) == QLatin1String("T"));
    }
    LComment1->setText(s.CurrentHouseName);
    LComment2->setText(s.CurrentMudName);
    ELookUpMudProduct->setText(QStringLiteral("*"));
    OpenNextMudWarehouses();
    const bool active = ThinNextMudWarehouses.Active();
    if (active && !ThinNextMudWarehouses.IsEmpty())
        ThinNextMudWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), s.CurrentHouseUniqueNum, {});
    const bool others = active && ThinNextMudWarehouses.RecordCount() > 1;
    BTNextWarehouseRep->setVisible(others);
    DBGridMudWarehouses->setVisible(others);
    ReportStartDateEdit->setDate(ReportStartDate);
    ReportEndDateEdit->setDate(ReportEndDate);
    ShowReportButtonsByRights();
    for (QWidget* w : std::initializer_list<QWidget*>{DBGridInventory, ELookUpInventory, LLookUpMudCoReps, BtMudShowAll,
                                                      DBGridWellsites, ELookUpWellsites})
        w->hide();
    for (QLineEdit* e : {ELookUpInventory, ELookUpWellsites}) {
        // Blocked so that resetting the text raises no textChanged.
        const QSignalBlocker block(e);
        e->setText(QStringLiteral("*"));
    }
    BuildEnhancedButtonPanels(MudCoButtonsPageControl);
}

void TFWarehousesMenu::FormClose()
{
    // A file half written when the menu goes is removed, as Close does.
    AbortExportingFiles();
    TFBase::FormClose();
    // Undoes what FormCreate set for as long as the menu is open.
    QVN_Login().HideSetupMenus = false;
}

// ---------------------------------------------------------------------------------------
// Close steps back one level

// On any tab but the registers' and Prod Groups: pending orphan edits keep the list open,
// and an open allocated list is closed first.  True when Close stops there.
bool TFWarehousesMenu::CloseOpenList()
{
    // MsgNeedToPost is asked only when the orphan list is showing, because the first two
    // conditions stop the evaluation. If the user then has nothing to post, the check of the
    // allocated list follows.
    if (DBGridOrphan && DBGridOrphan->isVisibleTo(this) && MsgNeedToPost()) return true;
    if (DBGridAllocated && DBGridAllocated->isVisibleTo(this)) {
        DBGridAllocated->hide();
        PanelMudProductSearch->show();
        return true;
    }
    return false;
}

// Goes back one level rather than simply closing. It first deals with work in progress, then picks
// a target page from the active one and activates it; the form itself closes only from the
// Warehouses tab. Pending edits stop the step on the tabs that can have them.
void TFWarehousesMenu::BtCloseClick()
{
    // If an export was under way, stopping it is all this click does, apart from returning to the
    // mud company reports.
    if (AbortExportingFiles()) {
        PageControl->SetActivePage(Tab_MudCompanyReports);
        PageControlChange();
        return;
    }
    // A running full rebalance stops after its current product.
    RebalanceAbort = true;
    // The abort flag above has been set by now, so a click during a running process asks it to
    // stop but changes no page.
    if (ReportInProgress) return;
    EndWait();
    TQVN_Session& s = QVN_Login();
    TTabSheet* tab = PageControl->ActivePage();
    // The target unless a branch below picks another one; the customer, LSD and carrier tabs keep
    // it.
    TTabSheet* target = Tab_Warehouses;
    auto clearMud = [&s] {
        s.CurrentMudUniqueNum = 0;
        s.CurrentMudName.clear();
    };
    if (tab == Tab_ToPrint) {
        if (MsgNeedToPost()) return;
        // The selections are cleared in the tab's grids, so its controls have to exist first.
        EnsureTabBuilt(Tab_ToPrint);
        DBGridToPrintRO->UnselectAll();
        DBGridToPrint->UnselectAll();
    }
    if (tab == Tab_Customers || tab == Tab_LSD || tab == Tab_Carrier) {
        if (MsgNeedToPost()) return;
    } else if (tab == Tab_ProdGroups) {
        if (MsgNeedToPost()) return;
        Tab_ProdGroups->SetTabVisible(false);
        target = Tab_MudCompanyReports;
    } else if (CloseOpenList()) {
        return;
    } else if (tab == Tab_Warehouses) {
        if (MsgNeedToPost()) return;
        s.HideSetupMenus = false;
        close();
        return;
    } else if (tab == Tab_MudCompanyReports) {
        clearMud();
        SetTabs({Tab_MudCompanyReports, Tab_MudProduct, Tab_LSD, Tab_Carrier, Tab_Customers}, false);
        target = Tab_MudCompanies;
    } else if (tab == Tab_MudProduct) {
        if (MsgNeedToPost()) return;
        target = Tab_MudCompanies;
    } else if (tab == Tab_Columns) {
        Tab_Columns->SetTabVisible(false);
        // The Columns tab serves both kinds of reports. A mud company number above 0 means the
        // user came from that company's reports, while 0 leads back to the warehouse reports.
        target = s.CurrentMudUniqueNum > 0 ? Tab_MudCompanyReports : Tab_WarehouseReports;
    } else {
        clearMud();
        SetTabs({Tab_MudCompanyReports, Tab_MudCompanies, Tab_WarehouseReports}, false);
    }
    // PageControlChange may have hidden the target earlier, so it is made visible before it is
    // activated.
    target->SetTabVisible(true);
    PageControl->SetActivePage(target);
    PageControlChange();
}

// ---------------------------------------------------------------------------------------
// Archive databases

void TFWarehousesMenu::BtArchiveClick(TColorSpeedButton* sender)
{
    const QString name = sender ? sender->Caption() : QString();
    // The caption is the database name, as set in BuildArchiveButtons. Locate also moves the
    // dataset to the chosen row, and the reads of the list further down rely on that row.
    if (!ThinArchiveDatabases.Active() || !ThinArchiveDatabases.Locate(QStringLiteral("DB_NAME"), name, {})) return;
    if (name == ActiveDatabaseName) return;
    // Anything but "F" counts as read-only, a missing value included, so a database has to be
    // marked explicitly to be editable.
    const bool readOnlyRow = Txt(&ThinArchiveDatabases, "READONLY") != QLatin1String("F");
    QString question = QStringLiteral("Switch Database to ") + name + QStringLiteral("?");
    if (readOnlyRow) question += QStringLiteral("\rArchives cannot not be edited");
    if (ShowMessageBox(question, mtConfirmation, mbYes | mbNo) != mrYes) return;
    try {
        TThinClientSocket* socket = Socket();
        if (!socket) return;
        // The server answers a switch only when it refuses it, with a coded message that
        // arrives ahead of the reply to the next request: the warehouse list reopened on
        // the database the connection is on now.
        bool refused = false;
        // The handler in place is kept and called from the temporary one, so other listeners still
        // receive the messages that arrive during the switch.
        const auto previous = socket->OnCodedMessage;
        socket->OnCodedMessage = [&refused, previous](TThinClientSocket& s, int number, const QString& text) {
            if (number == -100) refused = true;
            if (previous) previous(s, number, text);
        };
        // Puts the old handler back on every way out, the exception included. The temporary one
        // refers to the local variable refused and must not outlive this block.
        const auto restore = qScopeGuard([socket, previous] { socket->OnCodedMessage = previous; });
        socket->SendCodedMessage(200, Txt(&ThinArchiveDatabases, "DB_UNIQUENUM"));
        // Read before the list is closed, so that the same warehouse can be asked for on the new
        // database.
        const int house = QVN_Login().CurrentHouseUniqueNum;
        if (DM) {
            DM->ThinWarehouses.Close();
            OpenWarehouses(house);
        }
        // Known only now, because reopening the list above is what brings the refusal in. The
        // name, the read-only flag and the period then keep their old values, and the page is just
        // refreshed.
        if (refused) {
            PageControlChange();
            return;
        }
        ActiveDatabaseName = Txt(&ThinArchiveDatabases, "DB_NAME");
        CurrentDatabaseName = ActiveDatabaseName;
        // A super user may edit an archive even if its row is marked read-only.
        ArchiveReadOnly = HasRight(urSuperUser) ? false : readOnlyRow;
        const QDate start = QDate::fromString(Txt(&ThinArchiveDatabases, "STARTDATE"), Qt::ISODate);
        const QDate end = QDate::fromString(Txt(&ThinArchiveDatabases, "ENDDATE"), Qt::ISODate);
        // The typed field value is preferred, then its text read as an ISO date. If neither gives
        // a date, the previous start date stays.
        if (TField* f = ThinArchiveDatabases.FindField(QStringLiteral("STARTDATE")); f && !f->IsNull())
            ArchiveStartDate = f->AsDateTime().date();
        else if (start.isValid())
            ArchiveStartDate = start;
        if (TField* f = ThinArchiveDatabases.FindField(QStringLiteral("ENDDATE")); f && !f->IsNull())
            ArchiveEndDate = f->AsDateTime().date();
        else if (end.isValid())
            ArchiveEndDate = end;
        SetCaptionFromDatabase();
        PageControlChange();
    } catch (...) {
        // A failed switch leaves the menu as it was; the server reports its own refusal.
    }
}

// ---------------------------------------------------------------------------------------
// Greeting and small handlers

void TFWarehousesMenu::Greetings()
{
    // Fills both comment lines of the form: the warehouse with its country above, a greeting with
    // the time and the last login below.
    const TQVN_Session& s = QVN_Login();
    QString caption = s.CurrentHouseName;
    if (!s.CurrentHouseCountry.isEmpty()) {
        // The country is cut to three characters, so "Canada" becomes "(Can)". The tag is left out
        // if the name already contains it.
        const QString tag = QStringLiteral("(") + s.CurrentHouseCountry.left(3) + QStringLiteral(")");
        if (!caption.contains(tag)) caption += QStringLiteral("  ") + tag;
    }
    LComment1->setText(caption);
    if (LComment2->text() == s.UserName) return;
    const QDateTime now = QDateTime::currentDateTime();
    const int hour = now.time().hour();
    // Hours 0 to 11 are morning, 12 to 17 afternoon and 18 to 23 evening, so 18:00 sharp is
    // already evening.
    QString text = hour < 12 ? QStringLiteral("Good Morning ") : hour < 18 ? QStringLiteral("Good Afternoon ")
                                                                           : QStringLiteral("Good Evening ");
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    text += s.UserName + QStringLiteral("    ") + us.toString(now, QStringLiteral("ddd MM/dd/yyyy hh:mm AP"));
    text += QStringLiteral("    Last Login: ");
    // Without a valid previous login the label is followed by nothing.
    if (s.PreviousLoginTime.isValid()) text += us.toString(s.PreviousLoginTime, QStringLiteral("ddd MM/dd/yyyy hh:mm AP"));
    LComment2->setText(text);
}

void TFWarehousesMenu::BtNewsClick()
{
    // Sends the request and waits for no reply; without a connection the click does nothing.
    if (TThinClientSocket* socket = Socket()) socket->SendCodedMessage(302, QStringLiteral("News"));
}

void TFWarehousesMenu::wwDBSpinDecimalsChange()
{
    WriteRegistryString(QStringLiteral("NoDecimalsPrinted"), QString::number(wwDBSpinDecimals->value()));
    // Read back from the store, so the session holds the value that a later FormShow will load.
    QVN_Login().TicketDecimals = ReadRegistryString(QStringLiteral("NoDecimalsPrinted")).toInt();
}

void TFWarehousesMenu::CheckFixedExportClick()
{
    WriteRegistryString(QStringLiteral("FixedLengthExport"), CheckFixedExport->isChecked() ? QStringLiteral("T")
                                                                                           : QStringLiteral("F"));
}

void TFWarehousesMenu::BtMaintainMudCompaniesClick()
{
    // The wait state covers the making of the form and has to end on both paths: before the
    // exception is passed on, and before the form is run modally.
    BeginWait();
    try {
        WriteRegistryString(PositionLeftName, QString::number(x()));
        WriteRegistryString(PositionTopName, QString::number(y()));
        // Reached through a global pointer while it is open, so other code can find the form.
        FMudCompaniesOptions = new TFMudCompaniesOptions(this);
    } catch (...) {
        EndWait();
        throw;
    }
    EndWait();
    // From here the unique_ptr owns the form and deletes it at the end of the method, after the
    // global pointer has been cleared.
    std::unique_ptr<TFMudCompaniesOptions> form(FMudCompaniesOptions);
    form->exec();
    FMudCompaniesOptions = nullptr;
}
