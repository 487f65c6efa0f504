// The warehouse menu's report buttons: the two designed page controls of report buttons,
// which buttons the user's rights show, and the two-level button panels that stand in the
// page controls' place on the report tabs.

#include "app/AppError.h"
#include "app/ExportRegistry.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "menu/ReportGuard.h"
#include "menu/WarehousesMenu.h"
#include "menu/ReportRow.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/Colors.h"
#include "platform/ui/PageControl.h"

#include <QCoreApplication>
#include <QLabel>
#include <QSet>
#include <QVBoxLayout>
#include <exception>
#include <utility>

namespace {

/// Which page control, page and handler a report button belongs to.
struct TReportButtonSpec {
    // Tells the two page controls apart by one letter. MakeReportButtons places a button by its
    // page alone, and the page's own entry in ReportPages decides which control holds it.
    char tab;  // 'H' Warehouse Rep's, 'M' MudCo Rep's
    // Must equal the name of an entry in ReportPages. MakeReportButtons finds the page with
    // pages.at, which throws std::out_of_range for a name that is not there.
    const char* page;
    // Key of the button in the caption and handler tables and in the stored visibility. Those
    // lookups need the exact case, as in "BTOpenJobs" against "BtOrphan", while IsReportButtonName
    // works on case-folded names.
    const char* name;
    // The leading space belongs to the caption on the button. It is trimmed where the caption goes
    // into a message, so " Undelete Tickets" is passed to NotYet as "Undelete Tickets".
    const char* caption;
    /// The export's handler name when the exports layer runs the button.
    const char* exportName = nullptr;
};

// One page of a report page control. Its name is the object name that button rows refer to, and
// its caption becomes the text of the main button in the two-level panel.
struct TReportPageSpec {
    char tab;
    const char* name;
    const char* caption;
};

// MakeReportButtons adds the pages in this order, and BuildEnhancedButtonPanels stacks its main
// buttons by page index, so moving a row here moves a main button. Names must be unique across
// both controls, because one map holds the pages of both while the buttons are made.
const TReportPageSpec ReportPages[] = {
    {'H', "Tab_House_Product", "Warehouse Products"},
    {'H', "Tab_Rep_Warehouse", "Warehouse Sites"},
    {'H', "Tab_House_Ticket_rep", "Ticket Reports"},
    {'H', "Tab_House_TicketCheck", "Ticket Check"},
    {'H', "Tab_LocateTicketInAudit", "Audit Trail"},
    {'H', "Tab_Truck_Ticket_Rep", "Truck Ticket Reports"},
    {'H', "Tab_Van_Ticket_Rep", "Van Ticket Reports"},
    {'H', "Tab_House_Maintenance", "Maintenance"},
    {'M', "Tab_Rep_Summary", "Monthly / Summary"},
    {'M', "Tab_Rep_Product_Detail", "Product Detail"},
    {'M', "Tab_Rep_Wellsites", "Inventory Lists"},
    {'M', "Tab_Rep_MudCo", "Wellsites"},
    {'M', "Tab_Rep_Tickets", "Tickets"},
    {'M', "Tab_Rep_Rigs", "Rigs / Jobs"},
    {'M', "Tab_Tanks", "Tanks"},
};

// Within a page, buttons are created and laid out in the order of these rows, and the sub buttons
// of the panels follow it. A row with an export name gets a handler that runs the export. A row
// without one needs a handler registered under its name, as bind does in BuildReportButtons, or a
// press ends in NotYet.
const TReportButtonSpec ReportButtons[] = {
    {'H', "Tab_House_Product", "BtSiteReportOfAllProducts", " Site Report of All Products"},
    {'H', "Tab_House_Product", "BtSiteReportOfAllProductsOfSelectedProduct", " Site Report of Selected Product"},
    {'H', "Tab_House_Product", "BtHistoryOfSelectedProduct", " History of Selected Product"},
    {'H', "Tab_House_Product", "BtPrintDangerousGoodsReport", " Print Dangerous Goods Report"},
    {'H', "Tab_House_Product", "BtShowProductsAtZeroOrLessQtys", " Show Products at zero or less Qty's"},
    {'H', "Tab_Rep_Warehouse", "BTPrintActiveSitesReport", " Print Active Sites Report"},
    {'H', "Tab_Rep_Warehouse", "BtPrintActiveSitesReportwithEngineerInfo", " Print Active Sites Report with Engineer Info"},
    {'H', "Tab_Rep_Warehouse", "BTWhouseOpenJobs", " Print Open Jobs"},
    {'H', "Tab_House_Ticket_rep", "BTSearchTicketsForaLot", " Search Tickets for a Batch / Lot"},
    {'H', "Tab_House_Ticket_rep", "BtMovedWeightsReport", " Moved Product Weights Report"},
    {'H', "Tab_House_TicketCheck", "BtTicketCheck", " Tickets made since Report End Date"},
    {'H', "Tab_LocateTicketInAudit", "BTDisplayTicketAuditTrail", " Display Ticket Audit Trail"},
    {'H', "Tab_Truck_Ticket_Rep", "BTTTTicketServices", " TT Ticket Services Report"},
    {'H', "Tab_Truck_Ticket_Rep", "BTTTServiceSummary", " TT Service Summary Report"},
    {'H', "Tab_Truck_Ticket_Rep", "BTTTTicketSummaryPerCust", " TT Ticket Summary Report per Cust", "BTTTTicketSummaryPerCustClick"},
    {'H', "Tab_Truck_Ticket_Rep", "BTTTServiceSummaryPerCust", " TT Service Summary Report per Cust", "BTTTServiceSummaryPerCustClick"},
    {'H', "Tab_Truck_Ticket_Rep", "BtMonthlyReportOfTTsToFile", " Monthly Report of TT Tickets to File", "BtMonthlyReportOfTTsToFileClick"},
    {'H', "Tab_Truck_Ticket_Rep", "BTTTDrivertServices", " TT Driver Services Report"},
    {'H', "Tab_Truck_Ticket_Rep", "BTTTDriverServiceSummary", " TT Driver Service Summary Report"},
    {'H', "Tab_Van_Ticket_Rep", "BTVTTicketServices", " VT Ticket Services Report"},
    {'H', "Tab_Van_Ticket_Rep", "BTVTServiceSummary", " VT Service Summary Report"},
    {'H', "Tab_Van_Ticket_Rep", "BTVTTicketSummaryPerCust", " VT Ticket Summary Report per Cust", "BTVTTicketSummaryPerCustClick"},
    {'H', "Tab_Van_Ticket_Rep", "BTVTServiceSummaryPerCust", " VT Service Summary Report per Cust", "BTVTServiceSummaryPerCustClick"},
    {'H', "Tab_Van_Ticket_Rep", "BtMonthlyReportOfVTsToFile", " Monthly Report of VT Tickets to File", "BtMonthlyReportOfVTsToFileClick"},
    {'H', "Tab_House_Maintenance", "BtAllMudCos", " All Mud Co's"},
    {'H', "Tab_House_Maintenance", "BtCleanUp", " Rebalance Entire Inventory"},
    {'H', "Tab_House_Maintenance", "BtImBalance", " Product Sales Mismatches"},
    {'H', "Tab_House_Maintenance", "BtOrphan", " Edit Orphan Ticket Items + Deadwood cleanup"},
    {'H', "Tab_House_Maintenance", "BtUndelete", " Undelete Tickets"},
    {'H', "Tab_House_Maintenance", "BtDeleteTickets", " Delete Tickets"},
    {'H', "Tab_House_Maintenance", "BTOilCoSitesReport", " OIl Co's Active Sites Report"},

    {'M', "Tab_Rep_Summary", "BtMonthlyReportOfSelectedProduct", " (Monthly) Report of Selected Product"},
    {'M', "Tab_Rep_Summary", "BtMonthlyProductReportOfAllProducts", " (Monthly) Report of All Products"},
    {'M', "Tab_Rep_Summary", "BtMonthlyProductReportOfAllProductsToExcel", " (Monthly) Report of All Products Excel friendly"},
    {'M', "Tab_Rep_Summary", "BtTrackAProductReport", " Track a Product Report"},
    {'M', "Tab_Rep_Summary", "BtTicketsStartedBeforeAndPostedPastEndDate", " Tickets started before and posted past End Date"},
    {'M', "Tab_Rep_Summary", "BtTicketsStartedBeforeAndPostedPastEndDateForSelectedProduct",
     " Tickets started before and posted past End Date for Selected Stock"},
    {'M', "Tab_Rep_Summary", "BtUnpostedTicketsbetweenStartandEnddate", " Unposted Tickets between Start and End date"},
    {'M', "Tab_Rep_Summary", "BtTicketsUsedInMonthlyReport", " Tickets Used in Monthly Report"},
    {'M', "Tab_Rep_Summary", "BtMonthlyProductReportOfAllProductsToFile", " (Monthly) Report of All Products to File",
     "BtMonthlyProductReportOfAllProductsToFileClick"},
    {'M', "Tab_Rep_Summary", "BTAxExport", " Daily AX Export", "BTAxExportClick"},
    {'M', "Tab_Rep_Summary", "BTNavisionExport", " Daily Navision Export", "BTNavisionExportClick"},
    {'M', "Tab_Rep_Summary", "BtAllTicketsExport", " All Tickets Export", "BtAllTicketsExportClick"},
    {'M', "Tab_Rep_Product_Detail", "BtMoved", " Moved Products Summary Report"},
    {'M', "Tab_Rep_Product_Detail", "BtMovedProductAllProductWarehouses", " Moved Products in All Linked Warehouses"},
    {'M', "Tab_Rep_Product_Detail", "BtNonMoving", " Non Moving Products Report"},
    {'M', "Tab_Rep_Product_Detail", "BtProductAllDetail", " Detail Product Inv in All Whouses Report"},
    {'M', "Tab_Rep_Product_Detail", "BtInventoryReconciliation", " Warehouse Inventory Reconciliation Form"},
    {'M', "Tab_Rep_Product_Detail", "BtInventoryReconciliationLocation", " Warehouse Invent / Location Reconciliation"},
    {'M', "Tab_Rep_Product_Detail", "BtInventoryReconciliationExcel", " Warehouse Inventory Reconciliation to Excel",
     "BtInventoryReconciliationExcelClick"},
    {'M', "Tab_Rep_Product_Detail", "BtInventoryReconciliationAllWarehousestoFileDetail",
     " Detail Product Inv in All Whouses to File", "BtInventoryReconciliationAllWarehousestoFileDetailClick"},
    {'M', "Tab_Rep_Product_Detail", "BtProductUsage", " Product Usage ", "BtProductUsageClick"},
    {'M', "Tab_Rep_Product_Detail", "BtInventoryReconciliationToFile", " Warehouse Inventory Count to File",
     "BtInventoryReconciliationToFileClick"},
    {'M', "Tab_Rep_Product_Detail", "BtInventoryReconciliationLocationToFile", " Warehouse Inventory / Location Count to File",
     "BtInventoryReconciliationLocationToFileClick"},
    {'M', "Tab_Rep_Product_Detail", "BtInventoryReconciliationByProdNoToFile", " Warehouse Inventory by ProdNo Count to File",
     "BtInventoryReconciliationByProdNoToFileClick"},
    {'M', "Tab_Rep_Wellsites", "BTInTransitProductReport", " In Transit Product Report"},
    {'M', "Tab_Rep_Wellsites", "BtProductAllShort", " Short All Products Inv in All Whouses Report"},
    {'M', "Tab_Rep_Wellsites", "BtProductDangerShort", " Dangerous Inv in All Whouses Report"},
    {'M', "Tab_Rep_Wellsites", "BtWarehouseToWarehouseReport", " Whouse to Whouse Product Transfer Report"},
    {'M', "Tab_Rep_Wellsites", "BtHouseProductList", " House Product List (Active / Deactivated)"},
    {'M', "Tab_Rep_Wellsites", "BTMudCoDangerousGoods", " Dangerous Goods List"},
    {'M', "Tab_Rep_Wellsites", "BTEmptyDangerousGoodsCT", " Empty Dangerous Goods Credit Ticket"},
    {'M', "Tab_Rep_Wellsites", "BtCustomerProductReport", " Customer Product Report (Summary/Detail)",
     "BtCustomerProductReportClick"},
    {'M', "Tab_Rep_Wellsites", "BtSupplierProductReport", " Supplier Product Report (Summary/Detail)",
     "BtSupplierProductReportClick"},
    {'M', "Tab_Rep_Wellsites", "BtInventoryReconciliationAllWarehousestoExcelFileShort",
     " Short All Products Inv in All Whouses to Excel"},
    {'M', "Tab_Rep_Wellsites", "BtInventoryReconciliationAllWarehousestoFileShort",
     " Short All Products Inv in All Whouses to File", "BtInventoryReconciliationAllWarehousestoFileShortClick"},
    {'M', "Tab_Rep_MudCo", "BtShortWellsitesProductSummary", " Short Wellsite Product Summary"},
    {'M', "Tab_Rep_MudCo", "BtWellsitesProductSummary", " Wellsite Product Summary"},
    {'M', "Tab_Rep_MudCo", "BtWellsiteTicketSummary", " Wellsite Ticket Summary (Print / Email)"},
    {'M', "Tab_Rep_MudCo", "BTWellsiteEndDelivery", " Wellsite End Delivery "},
    {'M', "Tab_Rep_MudCo", "BTWellsite_DT_CT_FT_Summary", " Wellsite Credit DT/CT/FT Summary "},
    {'M', "Tab_Rep_MudCo", "BtProdQtyDeliveredToWellsites", " Product Qty delivered to Wellsites"},
    {'M', "Tab_Rep_MudCo", "BTWellsitesProductSummaryExcel", " Wellsites Product Summary (Multi Sites)",
     "BTWellsitesProductSummaryExcelClick"},
    {'M', "Tab_Rep_MudCo", "BTWellsitesProductSummaryToCSVFileExport", " Wellsites Product Summary .CSV File Export",
     "BTWellsitesProductSummaryToCSVFileExportClick"},
    {'M', "Tab_Rep_Tickets", "BtTicketSummary", " Ticket Summary Report"},
    {'M', "Tab_Rep_Tickets", "BtTicketSummaryExcel", " Ticket Summary to Excel", "BtTicketSummaryExcelClick"},
    {'M', "Tab_Rep_Tickets", "BtMRSummary", " MR Summary"},
    {'M', "Tab_Rep_Tickets", "BtVoidReport", " Void Tickets Report"},
    {'M', "Tab_Rep_Tickets", "BtAdjustReport", " Adjustment Tickets Report"},
    {'M', "Tab_Rep_Tickets", "BTVoidReportToFile", " Void Ticket Report to File", "BTVoidReportToFileClick"},
    {'M', "Tab_Rep_Rigs", "BtRigReport", " Rig Report by WC / LSD"},
    {'M', "Tab_Rep_Rigs", "BtRigReport2", " Rig Report by Rig / Spud"},
    {'M', "Tab_Rep_Rigs", "BtRigReport21", " Rig Report by Rig / Cust / Wh / Spud"},
    {'M', "Tab_Rep_Rigs", "BTOpenJobs", " Open Jobs"},
    {'M', "Tab_Rep_Rigs", "BTRigExport", " Rig Report to File", "BTRigExportClick"},
    {'M', "Tab_Tanks", "BTTankProductSummary", " Tank Products"},
};

/// The warehouse report set of the superuser and warehouse staff.
const char* const WarehouseReportSetNames[] = {
    "BtHistoryOfSelectedProduct", "BtSiteReportOfAllProductsOfSelectedProduct", "BtSiteReportOfAllProducts",
    "BtPrintDangerousGoodsReport", "BTWhouseOpenJobs", "BtShowProductsAtZeroOrLessQtys", "BtMovedWeightsReport",
    "BTSearchTicketsForaLot", "BTPrintActiveSitesReport", "BtPrintActiveSitesReportwithEngineerInfo"};

// ChosenEnd equals MainDown, so the gradient of the chosen main button ends in the same colour as
// its pressed face.
constexpr TColor MainFace = 0xFFFFFF, MainEnd = 0xFFE1C4, MainDown = 0xA4FFA4, ChosenEnd = 0xA4FFA4,
                 HoverColor = 0xF0CAA6;

}  // namespace

// Prepares what the report buttons need before they exist: the two page controls, still without
// pages, and the caption and handler tables filled from ReportButtons. The buttons themselves wait
// for MakeReportButtons, so ReportButtonAvailable can already answer from the tables without the
// cost of creating them.
void TFWarehousesMenu::BuildReportButtons()
{
    // The parent matters beyond ownership: BuildEnhancedButtonPanels takes the page control's
    // parent as the host of the button panel and sets its width.
    HouseButtonsPageControl = new TPageControl(Tab_WarehouseReports);
    HouseButtonsPageControl->setObjectName(QStringLiteral("HouseButtonsPageControl"));
    MudCoButtonsPageControl = new TPageControl(Tab_MudCompanyReports);
    MudCoButtonsPageControl->setObjectName(QStringLiteral("MudCoButtonsPageControl"));
    for (const TReportButtonSpec& spec : ReportButtons) {
        const QString name = QLatin1String(spec.name);
        const QString caption = QLatin1String(spec.caption);
        FReportCaptions[name] = caption;
        if (spec.exportName) {
            const QString exportName = QLatin1String(spec.exportName);
            // The name and caption are captured by value because both locals end with this turn of
            // the loop, while the handler stays in the table and runs at a later click.
            FReportHandlers[name] = [this, exportName, caption](QObject* sender) { RunExport(exportName, caption, sender); };
        }
    }

    // The reports of this frame; the others come with their own windows.
    auto bind = [this](const char* name, void (TFWarehousesMenu::*handler)(QObject*)) {
        // Assigning through the index replaces an earlier handler of the same name. None of the
        // five names bound below has an export name in ReportButtons, so no export handler is lost
        // here.
        FReportHandlers[QLatin1String(name)] = [this, handler](QObject* sender) { (this->*handler)(sender); };
    };
    bind("BtHouseProductList", &TFWarehousesMenu::BtHouseProductListClick);
    bind("BTMudCoDangerousGoods", &TFWarehousesMenu::BTMudCoDangerousGoodsClick);
    bind("BTEmptyDangerousGoodsCT", &TFWarehousesMenu::BTEmptyDangerousGoodsCTClick);
    bind("BtShowProductsAtZeroOrLessQtys", &TFWarehousesMenu::BtShowProductsAtZeroOrLessQtysClick);
    bind("BtInventoryReconciliationAllWarehousestoExcelFileShort",
         &TFWarehousesMenu::BtInventoryReconciliationAllWarehousestoExcelFileShortClick);

    // The page controls serve as holders of the buttons and their visibility. What the user
    // presses are the copies that ShowEnhancedSubButtons makes of them.
    HouseButtonsPageControl->hide();
    MudCoButtonsPageControl->hide();
}

// Expects a name that is already case-folded: "btopenjobs" is found, "BTOpenJobs" is not. It
// answers from the table, so it works before the buttons are made.
bool TFWarehousesMenu::IsReportButtonName(const QString& foldedName)
{
    // Filled once, on the first call, and kept for later calls. The table is constant, so the set
    // can't go stale.
    static const QSet<QString> names = [] {
        QSet<QString> n;
        for (const TReportButtonSpec& spec : ReportButtons) n.insert(QString::fromLatin1(spec.name).toCaseFolded());
        return n;
    }();
    return names.contains(foldedName);
}

// Creates pages and buttons on first need and does nothing on later calls. Before the menu's
// creation has finished, a plain build is enough; afterwards the new controls are built under the
// creation font and then styled here. The last step replays the visibility that was decided while
// the buttons did not exist.
void TFWarehousesMenu::MakeReportButtons()
{
    // The flag is set before any work starts, so a call that arrives while the buttons are being
    // made returns at once instead of adding every page twice.
    if (std::exchange(FReportButtonsMade, true)) return;
    const auto make = [this] {
        // Leads from a page's object name to its sheet for the button loop below. It is needed
        // only while the buttons are made.
        std::map<QString, TTabSheet*> pages;
        for (const TReportPageSpec& p : ReportPages) {
            TPageControl* control = p.tab == 'H' ? HouseButtonsPageControl : MudCoButtonsPageControl;
            TTabSheet* page = control->AddPage(QLatin1String(p.caption));
            page->setObjectName(QLatin1String(p.name));
            new QVBoxLayout(page);
            pages[QLatin1String(p.name)] = page;
        }
        for (const TReportButtonSpec& spec : ReportButtons) {
            TTabSheet* page = pages.at(QLatin1String(spec.page));
            const QString name = QLatin1String(spec.name);
            TColorSpeedButton* b = MakeButton(page, name, QLatin1String(spec.caption));
            // This height carries over to the panels: ShowEnhancedSubButtons uses the height of
            // the report button as the least height of its copy.
            b->setFixedHeight(23);
            page->layout()->addWidget(b);
            // The name is captured by value and leads to the handler when pressed; the button goes
            // along as the sender. With this menu as the context object, Qt drops the connection
            // when either side is destroyed.
            connect(b, &TColorSpeedButton::clicked, this, [this, name, b] { RunReportButton(name, b); });
        }
        // The stretch has to come after the last button of a page. It takes up the spare height,
        // so that the buttons stay together at the top.
        for (auto* control : {HouseButtonsPageControl, MudCoButtonsPageControl})
            for (int i = 0; i < control->PageCount(); ++i)
                static_cast<QVBoxLayout*>(control->Pages(i)->layout())->addStretch(1);
    };
    if (!FMenuCreated) {
        make();
    } else {
        // Taken before make runs and holding both controls with all their descendants, so that
        // StyleLateControls can tell the new widgets from those already there. A list taken
        // afterwards would contain the new buttons too.
        QList<QWidget*> before;
        for (TPageControl* control : {HouseButtonsPageControl, MudCoButtonsPageControl})
            before << control << control->findChildren<QWidget*>();
        BuildUnderCreationFont({HouseButtonsPageControl, MudCoButtonsPageControl}, make);
        // Styled and zoomed as the menu's creation did the rest.
        for (TPageControl* control : {HouseButtonsPageControl, MudCoButtonsPageControl})
            StyleLateControls(control, before);
    }
    // The lookup has to wait until make has run, since the button does not exist before.
    BTOpenJobs = Button(QStringLiteral("BTOpenJobs"));
    // What the rights and the warehouses shown since the login said of them.
    for (auto it = FReportButtonsShown.cbegin(); it != FReportButtonsShown.cend(); ++it)
        if (TColorSpeedButton* b = FButtonsByName.value(it.key(), nullptr)) b->setVisible(it.value());
    // The stored choices have now been applied. A stored name that has no button was skipped above
    // and is dropped here with the rest.
    FReportButtonsShown.clear();
}

// Looks the ten buttons up by name at the time of the call and returns them in the order of
// WarehouseReportSetNames. The buttons are created by MakeReportButtons, so the result is of use
// once that has run. The caller gets plain pointers and no ownership.
std::vector<TColorSpeedButton*> TFWarehousesMenu::WarehouseReportSet() const
{
    std::vector<TColorSpeedButton*> set;
    for (const char* name : WarehouseReportSetNames) set.push_back(Button(QLatin1String(name)));
    return set;
}

// Tells whether a handler is registered, not whether a press will succeed. An export button counts
// as available from BuildReportButtons on, although RunExport may still find no such export and
// answer with NotYet.
bool TFWarehousesMenu::ReportButtonAvailable(const QString& name) const
{
    const auto it = FReportHandlers.find(name);
    return it != FReportHandlers.end();
}

// The one path by which a press on a report button or on its copy in the panel reaches the report.
// The handler is looked up after EnsureReportTools, so handlers registered by that call are found
// as well. A name without a handler ends in a message and no error.
void TFWarehousesMenu::RunReportButton(const QString& name, QObject* sender)
{
    EnsureReportTools();
    const auto it = FReportHandlers.find(name);
    if (it == FReportHandlers.end()) {
        NotYet(FReportCaptions[name].trimmed());
        return;
    }
    // The handler runs inside a Qt signal, and Qt does not support exceptions passing through its
    // event loop, so errors derived from std::exception end here. EAbort is caught first and ends
    // the report without a message.
    try {
        it->second(sender);
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        // The report is over (its guard ended it); the user learns why.
        ShowMessageBox(QString::fromUtf8(e.what()), mtError, mbOK);
    }
}

// Asks the export registry at the moment of the press, so an export registered after
// BuildReportButtons is found without touching the handler table. The caption serves only the
// message shown when there is no such export.
void TFWarehousesMenu::RunExport(const QString& handlerName, const QString& caption, QObject* sender)
{
    if (!HasMenuExport(handlerName)) {
        NotYet(caption.trimmed());
        return;
    }
    RunMenuExport(handlerName, this, sender);
}

// Goes by button name through SetButtonVisible, so it can run before the buttons exist;
// MakeReportButtons applies the stored choices later. Buttons that are not named here, such as
// "BtTicketSummary", keep the state they have. The result also shapes the panels, because hidden
// buttons get no copy there.
void TFWarehousesMenu::ShowReportButtonsByRights()
{
    const TQVN_Session& s = QVN_Login();
    const bool super = HasRight(urSuperUser);
    const bool mudUser = HasRight(urMudCompanyUser);
    const bool subAdmin = HasRight(urSubAdmin);
    auto show = [this](std::initializer_list<const char*> names, bool visible) {
        for (const char* n : names) SetButtonVisible(QLatin1String(n), visible);
    };
    // These change or check data across the whole stock, such as deleting tickets and rebalancing
    // the inventory, and depend on the superuser right alone.
    show({"BtAllMudCos", "BtTicketCheck", "BtImBalance", "BtCleanUp", "BtOrphan", "BtUndelete", "BtDeleteTickets",
          "BTOilCoSitesReport"},
         super);
    show({"BtProductAllDetail", "BtProductAllShort", "BtInventoryReconciliationAllWarehousestoFileDetail",
          "BtInventoryReconciliationAllWarehousestoFileShort"},
         mudUser);
    // Needs both rights: a mud company user who is not a sub admin does not see the three rig
    // reports, and neither does a sub admin who is not a mud company user.
    show({"BtRigReport", "BtRigReport2", "BtRigReport21"}, mudUser && subAdmin);
    // A warehouse user needs no further right, while a mud company user must also be a sub admin.
    // With urMudCompanyUser alone the expression is false || (true && false), and the seven
    // buttons are hidden.
    show({"BtMonthlyReportOfSelectedProduct", "BtMonthlyProductReportOfAllProducts",
          "BtMonthlyProductReportOfAllProductsToFile", "BtMoved", "BtNonMoving", "BtWellsitesProductSummary",
          "BTRigExport"},
         HasRight(urWarehouseUser) || (mudUser && subAdmin));
    // The one condition here that is turned round: the button goes away while the archive is open
    // read-only.
    show({"BTOpenJobs"}, !ArchiveReadOnly);
    // From here on the session's options decide and not the user's rights. The result holds for
    // the option flags loaded at this moment, so the method has to run again once they change.
    const bool tt = s.WarehouseOptionFlags.TtRequired;
    show({"BTTTTicketServices", "BTTTServiceSummary", "BtMonthlyReportOfTTsToFile", "BTTTTicketSummaryPerCust",
          "BTTTServiceSummaryPerCust", "BTTTDrivertServices", "BTTTDriverServiceSummary"},
         tt);
    show({"BTVTTicketServices", "BTVTServiceSummary", "BTVTTicketSummaryPerCust", "BTVTServiceSummaryPerCust",
          "BtMonthlyReportOfVTsToFile"},
         s.WarehouseOptionFlags.VtRequired);
    // This is the one button of its page. Without the tank farm flag the page has nothing to show,
    // and BuildEnhancedButtonPanels leaves out its main button.
    show({"BTTankProductSummary"}, s.WarehouseOptionFlags.TankFarm);
    show({"BTAxExport"}, s.AxExport);
    show({"BTNavisionExport"}, s.NavisionExport);
    show({"BTDisplayTicketAuditTrail"}, super || HasRight(urWarehouseStaff));
    // Uses the same name table as WarehouseReportSet, so a report added there is covered by both.
    for (const char* n : WarehouseReportSetNames) SetButtonVisible(QLatin1String(n), super || HasRight(urWarehouseStaff));
}

// ---------------------------------------------------------------------------------------
// Two-level button panels

void TFWarehousesMenu::BuildEnhancedButtonPanels(TPageControl* pageControl)
{
    // Must come first: the loop below reads the pages, the buttons and their visibility, and
    // before this call there may be none. On later calls it returns at once.
    MakeReportButtons();
    // The total width is this value plus Zoomed(262). Where Zoomed leaves sizes as they are, that
    // is 128 + 262 = 390 pixels, of which the main buttons take 128 and the report buttons 262.
    MainButtonWidth = Zoomed(128);
    MainButtonHeight = Zoomed(18);
    pageControl->hide();
    // ShowEnhancedSubButtons reads its reports from this page control, so it has to match the
    // panel being built.
    EnhancedPageControl = pageControl;
    // Qt deletes both inner panels and all their buttons along with it, so one set of panels
    // exists at a time: building for one page control removes the panels of the other. On the
    // first call the pointer is null and nothing happens. The chosen main button is forgotten
    // next, since it went with the panel.
    delete EnhancedPanel;
    EnhancedMainButton = nullptr;

    // Goes in front of the object names below, which also serve as registry keys. It keeps the
    // choices remembered for the two page controls apart.
    const QString p = pageControl->objectName();
    // The page control's host heads the tab's row, before the options and the grids.
    QWidget* parent = pageControl->parentWidget();
    parent->setFixedWidth(MainButtonWidth + Zoomed(262));
    EnhancedPanel = new QWidget(parent);
    EnhancedPanel->setObjectName(p + QStringLiteral("EnhancedButtons"));
    EnhancedPanel->setFixedWidth(MainButtonWidth + Zoomed(262));
    // The panel is not put into a layout of its parent, so it gets its place and height here from
    // the parent's size at this moment.
    EnhancedPanel->setGeometry(parent->rect());
    // Shown, and so painted, once it is built, instead of once per main button, per sub
    // button and per change of the chosen button's state; messages are still processed as
    // it is built.
    auto* row = new QHBoxLayout(EnhancedPanel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto makePanel = [&](const QString& name) {
        auto* w = new QWidget(EnhancedPanel);
        w->setObjectName(p + name);
        // Without this Qt would not paint the Window colour set below for a child widget, and the
        // parent's background would show through.
        w->setAutoFillBackground(true);
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, ToQColor(clInfoBk));
        w->setPalette(pal);
        return w;
    };
    EnhancedMainPanel = makePanel(QStringLiteral("MainButtons"));
    EnhancedMainPanel->setFixedWidth(MainButtonWidth);
    EnhancedSubPanel = makePanel(QStringLiteral("SubButtons"));
    row->addWidget(EnhancedMainPanel);
    // The stretch factor gives the sub panel all the width that the fixed main panel leaves.
    row->addWidget(EnhancedSubPanel, 1);

    // The object name of the main button chosen last, written by ShowEnhancedSubButtons under the
    // main panel's name. It selects the button to reopen at the end of this method.
    const QString remembered = ReadRegistryString(EnhancedMainPanel->objectName());
    TColorSpeedButton* found = nullptr;
    // Moves on only when a main button is made, so a page that is left out leaves no gap in the
    // column.
    int top = 0;
    for (int i = 0; i < pageControl->PageCount(); ++i) {
        TTabSheet* page = pageControl->Pages(i);
        if (!page->TabVisible()) continue;
        // The test below uses isHidden, which tells whether the button itself was hidden. The page
        // control is hidden as a whole, so isVisible would be false for all buttons and no page
        // would get a main button.
        bool anyVisible = false;
        for (auto* b : page->findChildren<TColorSpeedButton*>(Qt::FindDirectChildrenOnly))
            anyVisible = anyVisible || !b->isHidden();
        if (!anyVisible) continue;
        auto* main = new TColorSpeedButton(EnhancedMainPanel);
        // For the first warehouse page this gives
        // "HouseButtonsPageControlMainButtonsTab_House_Product". The name is stored in the
        // registry, so renaming a page makes the remembered choice fail to match.
        main->setObjectName(EnhancedMainPanel->objectName() + page->objectName());
        // Keeps the page's index and not the position in the column. If page 1 is left out, the
        // button for page 2 stands second but carries 2, and ShowEnhancedSubButtons still opens
        // the right page.
        main->SetTag(i);
        // The sub buttons use a different group number, so that choosing a report does not release
        // the chosen main button.
        main->SetGroupIndex(11111);
        main->SetAllowAllUp(false);
        main->SetDown(false);
        main->setGeometry(0, top, MainButtonWidth - 4, MainButtonHeight);
        top += MainButtonHeight;
        main->SetColor(MainFace);
        main->SetColorEnd(MainEnd);
        main->SetGradientStyle(gsLinearH);
        main->SetDownColor(MainDown);
        main->SetOverColor(HoverColor);
        QFont f = main->font();
        f.setBold(true);
        f.setPointSize(Zoomed(7));
        main->setFont(f);
        main->SetCaption(page->Caption());
        connect(main, &TColorSpeedButton::clicked, this, [this, main] { ShowEnhancedSubButtons(main); });
        main->show();
        // Compared by name because the buttons are new on every build. If the remembered page is
        // left out this time, nothing matches and the panel opens with no page chosen.
        if (main->objectName() == remembered) found = main;
    }
    // With nothing to reopen, the panel is complete and can be shown now. Otherwise it stays
    // hidden until the sub buttons are in place.
    if (!found) EnhancedPanel->show();
    QCoreApplication::processEvents();
    if (found) {
        found->SetDown(true);
        // The same path as a press, so the reopened page also resets the view and stores the
        // choice again.
        ShowEnhancedSubButtons(found);
        EnhancedPanel->show();
        QCoreApplication::processEvents();
    }
}

// Fills the sub panel with copies of the visible report buttons of the main button's page. The
// copies are made anew each time and run their reports through RunReportButton under the original
// names, so handlers and visibility are kept in one place.
void TFWarehousesMenu::ShowEnhancedSubButtons(TColorSpeedButton* mainButton)
{
    // This and the next three steps clear what the previous report left in view. They come before
    // the test of the panel pointers, so the view is cleared even when there is no panel to fill.
    ResetView();
    if (EnhancedPanel) ReportGridsStandBack(EnhancedPanel->parentWidget());
    PUsageButtons->hide();
    PWellsiteButtons->hide();
    if (!EnhancedPageControl || !EnhancedSubPanel) return;
    EnhancedMainButton = mainButton;
    // A press has already done this, but the call from another method may not have, and the button
    // must look chosen either way.
    mainButton->SetDown(true);
    {
        // Covers the write and the read below with one settings batch, which ends with this block,
        // before the slower work of rebuilding the panel.
        const TSettingsBatch batch;
        WriteRegistryString(EnhancedMainPanel->objectName(), mainButton->objectName());
        // Each main button has its own remembered report, under a key such as
        // "HouseButtonsPageControlMainButtonsTab_House_Product.HouseButtonsPageControlSubButtons".
        // The value is a report button's name without the "Sub" prefix.
        EnhancedSubButtonName =
            ReadRegistryString(mainButton->objectName() + QLatin1Char('.') + EnhancedSubPanel->objectName());
    }
    mainButton->SetColor(MainFace);
    mainButton->SetColorEnd(ChosenEnd);
    mainButton->SetDisabledColor(MainFace);

    // Removes the old title and sub buttons at once, so they do not lie under the new ones. Only
    // direct children may be in the list: deeper ones are deleted by their parents, and qDeleteAll
    // would then delete them a second time.
    qDeleteAll(EnhancedSubPanel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    const int width = EnhancedPanel->width() - MainButtonWidth;
    auto* title = new QLabel(mainButton->Caption(), EnhancedSubPanel);
    title->setObjectName(QStringLiteral("EnhancedReportSubTitle"));
    title->setGeometry(2, 0, width - 2, MainButtonHeight - 4);
    title->setAlignment(Qt::AlignCenter);
    QFont tf = title->font();
    tf.setBold(true);
    tf.setPointSize(Zoomed(10));
    title->setFont(tf);
    QPalette tp = title->palette();
    tp.setColor(QPalette::WindowText, Qt::blue);
    title->setPalette(tp);
    title->show();

    TTabSheet* page = EnhancedPageControl->Pages(mainButton->Tag());
    // Equal to the height of a main button, so the first report starts 4 pixels below the title,
    // whose height is 4 less.
    int top = Zoomed(18);
    for (auto* report : page->findChildren<TColorSpeedButton*>(Qt::FindDirectChildrenOnly)) {
        // Visibility is read at each press, so a change of rights made after the panel was built
        // shows the next time a main button is chosen.
        if (report->isHidden()) continue;
        auto* sub = new TColorSpeedButton(EnhancedSubPanel);
        const QString name = report->objectName();
        sub->setObjectName(QStringLiteral("Sub") + name);
        sub->SetGroupIndex(111112);
        sub->SetAllowAllUp(false);
        // A caption too long for one line gets the height of the lines it wraps to, so
        // that none of it is cut off.
        const QRect text = sub->fontMetrics().boundingRect(QRect(0, 0, std::max(1, width - 2 - 6), 100000),
                                                           Qt::TextWordWrap, report->Caption());
        // With a report button 23 high and text lines of 14, one line needs 14 + 8 = 22 and the
        // copy keeps 23, while two lines need 28 + 8 = 36 and the copy grows. The top of the next
        // copy moves by the same height, so they do not overlap.
        const int height = std::max(report->height(), text.height() + 8);
        sub->setGeometry(2, top, width - 2, height);
        top += height;
        sub->SetColor(SubButtonColor);
        sub->SetColorEnd(SubButtonColor);
        sub->SetDisabledColor(SubButtonColor);
        sub->SetDownColor(clWhite);
        sub->SetOverColor(HoverColor);
        sub->SetCaption(report->Caption());
        // Marks the remembered report without running it. The comparison uses the report's own
        // name, since the copy's name has the prefix.
        sub->SetDown(name == EnhancedSubButtonName);
        connect(sub, &TColorSpeedButton::clicked, this, [this, name, sub] { RunReportButton(name, sub); });
        // Moving the mouse over a copy is enough to record it as the last focused control; no
        // click or keyboard focus is needed.
        connect(sub, &TColorSpeedButton::mouseEntered, this, [this, sub] { SetLastFocusedControl(sub); });
        sub->show();
        QCoreApplication::processEvents();
    }
}

void TFWarehousesMenu::SetLastFocusedControl(QWidget* control) { LastFocusedControl = control; }
