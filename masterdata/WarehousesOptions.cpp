/*
 * Maintains warehouses and what belongs to each of them: option flags, links, vehicles, drivers,
 * ticket comments, a disclaimer and a logo. The form has two modes: the warehouse list, or the
 * detail pages of one warehouse. A double click stores that warehouse's key in FDetailHouse and
 * switches to the details, and closing from there returns to the list first. Entering a page opens
 * its data in PageControlChange, and new rows get their keys and defaults in the dataset events.
 * Moving in the warehouse list runs DThinWareHousesDataChange, which sets editability, links and
 * dependent captions.
 */
#include "masterdata/WarehousesOptions.h"
#include "masterdata/WarehousesOptionsShared.h"
#include "masterdata/AcceptedStatement.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FDBMemo.h"
#include "app/FormStyling.h"
#include "app/LogoCache.h"
#include "app/WaitBanner.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "statements/StatementRegistry.h"

#include <QDateTime>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

// Points at the most recently constructed form. The constructor sets it and FormClose clears it,
// so it must be tested for null before use.
TFWarehousesOptions* FWarehousesOptions = nullptr;

using namespace warehouse_options;

namespace {

// Who sees an option box.
enum TShownTo { stAll, stSuper, stStaffSub, stSub, stNever };

// One row describes one check box on the record panel. Column is the bound field and also the
// suffix of the object name, and Check finds the box by it, so a changed column name must be
// changed in the callers of Check too.
struct TOptionBox {
    const char* Column;
    const char* Caption;
    TShownTo ShownTo;
};

// In the order the record panel lays them out.
const TOptionBox OptionBoxes[] = {
    {"HOUSE_STATUS", "Active", stAll},
    {"TRAINING", "Training Warehouse", stAll},
    {"TT_REQUIRED", "Truck Tickets Required", stAll},
    {"TT_DEFAULT", "Truck Ticket Default", stAll},
    {"VT_REQUIRED", "Van     Tickets Required", stSuper},
    {"VT_DEFAULT", "Van    Ticket Default", stSuper},
    {"TRUCK_REQUIRED", "Truck  # Mandatory", stAll},
    {"VAN_REQUIRED", "Trailer # Mandatory", stAll},
    {"OILCO_STAMP", "Oil Co Stamp Required", stAll},
    {"LOADED_STAMP", "Loaded Stamp Required", stAll},
    {"IMPERIAL", "Imperial System", stAll},
    {"ADD_USA_DOT_STATEMENT", "Add USA D.O.T. Statement", stSub},
    {"ADD_USA_COUNTY", "Mandatory USA Ticket County Info", stSub},
    {"DANGEROUSINRED", "Print Dangerous in Red", stAll},
    {"NEGTTVTQTYINRED", "Neg TT qty's in Red", stAll},
    {"DUP_LSD_PERMITTED", "Allow Dup LSD's", stSuper},
    {"CT_RET_DATE_IS_COMPLETION_DATE", "CT Posted Date = Return Date", stSuper},
    {"CANUTEC", "", stAll},
    {"USETELFOREMERG", "Use for Tel Emergy Phone", stAll},
    {"USEFAXFORTICKET", "Use for Fax for Ticket", stAll},
    {"USE_WHOUSE_LOGO_FOR_ALL_TICKETS", "Use Warehouse Info && Logo for all Tickets", stSuper},
    {"NO_CO_ON_TICKETS", "No C/O on Tickets", stSuper},
    {"MANUFACTURE_PLANT", "Manufacture Plant", stSuper},
    {"DO_NOT_ALLOW_PROD_DIST_FROM", "Dont Allow Dist From", stSuper},
    {"DO_NOT_ALLOW_PROD_DIST_TO", "Dont Allow Dist To", stSuper},
    {"TANKFARM", "Has Tank Farm", stSuper},
    {"USE_PR_BATCH_NO", "Use PR Batch No", stAll},
    {"RENTALS", "Equipment Rentals", stStaffSub},
    {"AUTO_POST_PRINT_SECONDARIES", "Auto Post  Secondary Tickets", stSuper},
    {"PRINT_ALL_SECONDARIES", "Auto Print All Secondary Tickets", stSuper},
    {"PRINT_QTYPALLET", "Print Qty/Pallet on Tickets", stStaffSub},
    {"SHOWFLATBEDSTARPED", "Show Flatbed Loads must be tarped", stStaffSub},
    {"TICKETLOCKINGAFTEREXPORTENABLED", "Enable Lock Tickets after Export", stStaffSub},
    {"CARRIER_REQUIRED", "Carrier required on DT and CT's", stStaffSub},
    {"SORTTICKETPRODUCTS", "Sort Ticket Product on print", stSub},
    {"SHOWLINESPICKLISTPRODUCTS", "Lines between Piclist Products", stSub},
    {"SETMRRECEIVEDTOPOSTEDDATE", "Set MR Received to Posted Date", stAll},
    {"PRINT_LSD_PREFIX", "Print Operator,LSD,Well,Rig Prefix", stAll},
    {"TDG_OF_JULY_1_2015", "TDG as of July 2015", stNever},
};

// The flags a new warehouse starts with "F" in.
const char* const NewWarehouseFlags[] = {
    "TT_REQUIRED", "VT_REQUIRED", "LOADED_STAMP", "OILCO_STAMP", "IMPERIAL", "DANGEROUSINRED", "TRUCK_REQUIRED",
    "VAN_REQUIRED", "NEGTTVTQTYINRED", "TT_DEFAULT", "VT_DEFAULT", "NO_CO_ON_TICKETS", "CREATE_QUOTES", "TANKFARM",
    "DUP_LSD_PERMITTED", "CT_RET_DATE_IS_COMPLETION_DATE", "PRINT_QTYPALLET", "AUTO_POST_PRINT_SECONDARIES",
    "PRINT_ALL_SECONDARIES", "ADD_USA_DOT_STATEMENT", "ADD_USA_COUNTY", "DO_NOT_ALLOW_PROD_DIST_FROM",
    "DO_NOT_ALLOW_PROD_DIST_TO", "PRINT_PRODUCT_VALUES", "MANUFACTURE_PLANT", "USE_WHOUSE_LOGO_FOR_ALL_TICKETS",
};

// The super user is tested first, so stNever is the one value that hides a box from him. For
// others stSuper falls to the default branch and gives false, while stStaffSub accepts either of
// its two rights.
bool ShownTo(TShownTo who)
{
    if (HasRight(urSuperUser)) return who != stNever;
    switch (who) {
    case stAll: return true;
    case stStaffSub: return HasRight(urWarehouseStaff) || HasRight(urSubAdmin);
    case stSub: return HasRight(urSubAdmin);
    default: return false;
    }
}



void SetText(TDataSet& ds, const char* field, const QString& value)
{
    ds.FieldByName(QLatin1String(field))->SetAsString(value);
}


// The highlight is applied first and the font colour last, so an inactive row keeps its inactive
// text colour even while it is the highlighted one.
void InactiveRow(const TGridCell& cell, TCellColors& colors, const char* statusField)
{
    if (cell.Highlight) GridCellHighlight(colors);
    if (cell.AsString(QLatin1String(statusField)) != QLatin1String("T")) colors.FontColor = BgrColor(InactiveTextColor);
}

}  // namespace

// The owner is also kept as FMenu, which FormShow hides and FormClose shows again. The constructor
// connects datasets and events first, then builds the pages on top of them, and calls FormCreate
// when all controls exist.
TFWarehousesOptions::TFWarehousesOptions(QWidget* owner) : TFBase(QStringLiteral("FWarehousesOptions"), owner), FMenu(owner)
{
    FWarehousesOptions = this;
    // Qt deletes the form once a close is accepted, so it has to be created with new and must not
    // be used by its creator after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Warehouses"));
    BtName->SetCaption(QStringLiteral("Warehouses Maintenance"));

    Prepare(ThinWareHouses, "ThinWareHouses", "", {QStringLiteral("HOUSE_UNIQUENUM")}, QStringLiteral("WAREHOUSES"));
    // The link list has neither key fields nor an update table, as it is only shown. Changes to
    // links go through SQL statements in BtInsertClick and BtDeleteClick instead.
    Prepare(ThinWareHouseLinks, "ThinWareHouseLinks", "", {}, QString());
    Prepare(ThinVehicles, "ThinVehicles", "WarehousesOptions", {QStringLiteral("HOUSE_UNIQUENUM"), QStringLiteral("VEH_UNIQUENUM")},
            QStringLiteral("VEHICLES"));
    Prepare(ThinDrivers, "ThinDrivers", "WarehousesOptions", {QStringLiteral("DRIVER_UNIQUENUM"), QStringLiteral("HOUSE_UNIQUENUM")},
            QStringLiteral("DRIVERS"));
    Prepare(ThinAssignedVehicles, "ThinAssignedVehicles", "WarehousesOptions",
            {QStringLiteral("HOUSE_UNIQUENUM"), QStringLiteral("VEH_UNIQUENUM"), QStringLiteral("DRIVER_UNIQUENUM")},
            QStringLiteral("WAREHOUSE_DRIVERS"));
    Prepare(ThinAvailVehicles, "ThinAvailVehicles", "", {}, QString());
    Prepare(ThinTicketComments, "ThinTicketComments", "WarehousesOptions",
            {QStringLiteral("COMMENT_UNIQUENUM"), QStringLiteral("HOUSE_UNIQUENUM")}, QStringLiteral("TICKETCOMMENTS"));
    // Only the datasets prepared with key fields and an update table are registered here. The
    // linked warehouses and the available vehicles are display lists and stay out.
    for (TThinClientDataSet* ds : {&ThinWareHouses, &ThinVehicles, &ThinDrivers, &ThinAssignedVehicles, &ThinTicketComments})
        ClientDataSets.Add(ds);
    DSThinWareHouses.SetDataSet(&ThinWareHouses);
    DSThinWareHouseLinks.SetDataSet(&ThinWareHouseLinks);
    DSThinVehicles.SetDataSet(&ThinVehicles);
    DSThinDrivers.SetDataSet(&ThinDrivers);
    DSThinAssignedVehicles.SetDataSet(&ThinAssignedVehicles);
    DSThinAvailVehicles.SetDataSet(&ThinAvailVehicles);
    DSThinTicketComments.SetDataSet(&ThinTicketComments);

    // The user's own WAREHOUSE_USERS flag rides along in the list but is no WAREHOUSES column.
    ThinWareHouses.AfterOpen = [](TDataSet* ds) {
        if (TField* f = ds->FindField(QStringLiteral("W_IS_WAREHOUSE"))) f->ReadOnly = true;
    };
    ThinWareHouses.BeforePost = [this](TDataSet*) { ThinWareHousesBeforePost(); };
    ThinVehicles.BeforePost = [this](TDataSet*) { ThinVehiclesBeforePost(); };
    ThinDrivers.BeforePost = [this](TDataSet*) { ThinDriversBeforePost(); };
    // Comments get their key and warehouse as soon as the row is inserted, whereas vehicles and
    // drivers get theirs just before posting. FDetailHouse must therefore already be set when a
    // comment is inserted.
    ThinTicketComments.OnNewRecord = [this](TDataSet* ds) {
        ds->FieldByName(QStringLiteral("COMMENT_UNIQUENUM"))->SetAsInteger(DM->UniqueNum());
        ds->FieldByName(QStringLiteral("HOUSE_UNIQUENUM"))->SetAsInteger(FDetailHouse);
    };
    DSThinWareHouses.OnDataChange = [this](TDataSource*, TField* field) {
        // Only notifications without a field are handled, so a change reported for one single
        // field does not run the row logic.
        if (!field) DThinWareHousesDataChange();
    };
    DSThinDrivers.OnDataChange = [this](TDataSource*, TField* field) {
        // The vehicle lists follow the driver row only while browsing on the Drivers page. Without
        // the state test, a driver being inserted or edited would start two queries for a row that
        // may have no key yet.
        if (!field && ThinDrivers.State() == dsBrowse && PageControl->ActivePage() == Tab_Drivers) UpdateDrivers();
    };

    // ---- Warehouses ----
    Tab_Warehouses = PageControl->AddPage(QStringLiteral("Warehouses"));
    Tab_Warehouses->setObjectName("Tab_Warehouses");
    auto* wlay = new QHBoxLayout(Tab_Warehouses);
    auto* left = new QVBoxLayout;
    auto* lookupRow = new QHBoxLayout;
    lookupRow->addWidget(new QLabel(QStringLiteral("LookUp"), Tab_Warehouses));
    ELookUpWarehouse = new TLookupEdit(Tab_Warehouses);
    ELookUpWarehouse->setObjectName("ELookUpWarehouse");
    ELookUpWarehouse->BusyColor = LookupFoundColor;
    ELookUpWarehouse->IdleColor = LookupEditColor;
    ELookUpWarehouse->OnChange = [this](TLookupEdit*) { ELookUpWarehouseChange(); };
    lookupRow->addWidget(ELookUpWarehouse, 1);
    left->addLayout(lookupRow);
    GridWarehouses = new TwwDBGrid(Tab_Warehouses);
    GridWarehouses->setObjectName("GridWarehouses");
    GridWarehouses->SetDataSource(&DSThinWareHouses);
    GridWarehouses->SetSelected({QStringLiteral("HOUSE_NAME\t30\tWarehouses")});
    GridWarehouses->OnDblClick = [this](TwwDBGrid*) { GridWarehousesDblClick(); };
    GridWarehouses->installEventFilter(this);
    GridWarehouses->OnCalcCellColors = [](TGridCell& cell, TCellColors& colors) {
        if (cell.Highlight) GridCellHighlight(colors);
        // Inactive is tested before ownership, so a warehouse that is both inactive and not the
        // user's own gets the inactive colour. Grey is left for active warehouses the user is not
        // assigned to.
        if (cell.AsString(QStringLiteral("HOUSE_STATUS")) != QLatin1String("T"))
            colors.FontColor = BgrColor(InactiveTextColor);
        else if (cell.AsString(QStringLiteral("W_IS_WAREHOUSE")) != QLatin1String("T"))
            colors.FontColor = BgrColor(0x808080);
    };
    left->addWidget(GridWarehouses, 1);
    LLinkWarehouse = new QLabel(Tab_Warehouses);
    LLinkWarehouse->setObjectName("LLinkWarehouse");
    left->addWidget(LLinkWarehouse);
    DBGridHouseLinks = new TwwDBGrid(Tab_Warehouses);
    DBGridHouseLinks->setObjectName("DBGridHouseLinks");
    DBGridHouseLinks->SetDataSource(&DSThinWareHouseLinks);
    DBGridHouseLinks->SetReadOnly(true);
    DBGridHouseLinks->OnCalcCellColors = [](TGridCell& cell, TCellColors& colors) {
        InactiveRow(cell, colors, "HOUSE_STATUS");
    };
    DBGridHouseLinks->setMaximumHeight(Zoomed(120));
    left->addWidget(DBGridHouseLinks);
    wlay->addLayout(left, 1);
    auto* scroll = new QScrollArea(Tab_Warehouses);
    scroll->setWidgetResizable(true);
    scroll->setWidget(BuildRecordPanel(scroll));
    wlay->addWidget(scroll, 3);

    // ---- Detail pages ----
    Tab_Vehicles = AddListPage(QStringLiteral("Vehicles"), "Tab_Vehicles", DBGridVehicles, &DSThinVehicles,
                               {QStringLiteral("VEH_ID\t16\tVehicle~Identification"),
                                QStringLiteral("VEH_DESCRIPTION\t42\tDescription"),
                                QStringLiteral("VEH_TYPE\t13\tVehicle Type"), QStringLiteral("VEH_STATUS\t7\tActive"),
                                QStringLiteral("VEH_UNIQUENUM\t8\tKey"), QStringLiteral("DATE_ENTERED\t18\tDate Entered"),
                                QStringLiteral("DATE_MODIFIED\t18\tDate Modified")},
                               "DBGridVehicles");
    DBGridVehicles->SetPickListColumn(QStringLiteral("VEH_TYPE"),
                                      {QStringLiteral("TRUCK\tT"), QStringLiteral("VAN\tV"), QStringLiteral("HI-BOY\tH")});
    DBGridVehicles->SetCheckBoxColumn(QStringLiteral("VEH_STATUS"));
    DBGridVehicles->OnCalcCellColors = [](TGridCell& cell, TCellColors& colors) { InactiveRow(cell, colors, "VEH_STATUS"); };
    {
        auto* logoRow = new QHBoxLayout;
        DBImage = new TDBImage(Tab_Vehicles);
        DBImage->setObjectName("DBImage");
        // The picture is bound to the shared logo cache, not to a dataset of this form. What it
        // shows therefore depends on which warehouse the cache was last positioned on, which
        // SetUpLogoControls and BtLogoLoadClick take care of.
        DBImage->SetDataSource(&LogoCache().DSThinWarehouseLogos);
        DBImage->SetDataField(QStringLiteral("LOGO"));
        DBImage->setFixedSize(Zoomed(200), Zoomed(90));
        DBImage->setFrameShape(QFrame::Box);
        auto* logoButtons = new QVBoxLayout;
        BtLogoLoad = new TColorSpeedButton(Tab_Vehicles);
        BtLogoSave = new TColorSpeedButton(Tab_Vehicles);
        BtLogoClear = new TColorSpeedButton(Tab_Vehicles);
        for (auto [b, name, caption] : {std::tuple{BtLogoLoad, "BtLogoLoad", "Show Logo"}, std::tuple{BtLogoSave, "BtLogoSave", "Save Logo"},
                                        std::tuple{BtLogoClear, "BtLogoClear", "Clear Logo"}}) {
            b->setObjectName(name);
            b->SetCaption(QLatin1String(caption));
            // The minimum width is measured from the caption in the current font plus a zoomed
            // margin, so the text is not cut off at larger zoom levels.
            b->setMinimumSize(b->fontMetrics().horizontalAdvance(QLatin1String(caption)) + Zoomed(24), Zoomed(23));
            logoButtons->addWidget(b);
        }
        connect(BtLogoLoad, &TColorSpeedButton::clicked, this, [this] { BtLogoLoadClick(); });
        connect(BtLogoSave, &TColorSpeedButton::clicked, this, [this] { BtLogoSaveClick(); });
        connect(BtLogoClear, &TColorSpeedButton::clicked, this, [this] { BtLogoClearClick(); });
        logoRow->addWidget(DBImage);
        logoRow->addLayout(logoButtons);
        logoRow->addStretch(1);
        // The cast relies on AddListPage giving its page a QVBoxLayout. If that layout type
        // changes, this line has to change with it.
        static_cast<QVBoxLayout*>(Tab_Vehicles->layout())->addLayout(logoRow);
    }

    Tab_Drivers = PageControl->AddPage(QStringLiteral("Drivers"));
    Tab_Drivers->setObjectName("Tab_Drivers");
    {
        auto* dlay = new QHBoxLayout(Tab_Drivers);
        DBGridDrivers = new TwwDBGrid(Tab_Drivers);
        DBGridDrivers->setObjectName("DBGridDrivers");
        DBGridDrivers->SetDataSource(&DSThinDrivers);
        DBGridDrivers->SetSelected({QStringLiteral("DRIVER_NAME\t12\tName"), QStringLiteral("DRIVER_FULLNAME\t30\tFull Name"),
                                    QStringLiteral("DRIVER_STATUS\t7\tActive"), QStringLiteral("ADDRESS\t30\tAddress"),
                                    QStringLiteral("CEL\t10\tCellular")});
        DBGridDrivers->SetCheckBoxColumn(QStringLiteral("DRIVER_STATUS"));
        DBGridDrivers->OnCalcCellColors = [](TGridCell& cell, TCellColors& colors) {
            InactiveRow(cell, colors, "DRIVER_STATUS");
        };
        DBGridDrivers->installEventFilter(this);
        DBGridAssignedVehicles = new TwwDBGrid(Tab_Drivers);
        DBGridAssignedVehicles->setObjectName("DBGridAssignedVehicles");
        DBGridAssignedVehicles->SetDataSource(&DSThinAssignedVehicles);
        DBGridAssignedVehicles->SetSelected({QStringLiteral("VEH_ID\t12\tVehicle")});
        // Assignments are made and removed by double clicks, not by typing, so both vehicle grids
        // are read-only and their handlers work on the datasets directly.
        DBGridAssignedVehicles->SetReadOnly(true);
        DBGridAssignedVehicles->setToolTip(QStringLiteral("Double Click on a Vehicle to Remove it from the Driver"));
        DBGridAssignedVehicles->OnDblClick = [this](TwwDBGrid*) { DBGridAssignedVehiclesDblClick(); };
        DBGridAssignedVehicles->installEventFilter(this);
        DBGridAvailableVehicles = new TwwDBGrid(Tab_Drivers);
        DBGridAvailableVehicles->setObjectName("DBGridAvailableVehicles");
        DBGridAvailableVehicles->SetDataSource(&DSThinAvailVehicles);
        DBGridAvailableVehicles->SetSelected({QStringLiteral("VEH_ID\t12\tAvailable Vehicles")});
        DBGridAvailableVehicles->SetReadOnly(true);
        DBGridAvailableVehicles->setToolTip(QStringLiteral("Double Click on a Vehicle to Assign it to the Driver"));
        DBGridAvailableVehicles->OnDblClick = [this](TwwDBGrid*) { DBGridAvailableVehiclesDblClick(); };
        auto* trucks = new QVBoxLayout;
        trucks->addWidget(new QLabel(QStringLiteral("Assigned Vehicles"), Tab_Drivers));
        trucks->addWidget(DBGridAssignedVehicles, 1);
        trucks->addWidget(new QLabel(QStringLiteral("Available Vehicles"), Tab_Drivers));
        trucks->addWidget(DBGridAvailableVehicles, 1);
        dlay->addWidget(DBGridDrivers, 3);
        dlay->addLayout(trucks, 1);
    }

    BuildServicesPage();
    BuildRentalsPage();
    BuildTanksPage();

    Tab_TicketComments = AddListPage(QStringLiteral("Ticket Comments"), "Tab_TicketComments", DBGridTicketComments,
                                     &DSThinTicketComments,
                                     {QStringLiteral("TICKET_TYPE\t6\tTicket~Type"), QStringLiteral("COMMENT\t80\tComment")},
                                     "DBGridTicketComments");
    DBGridTicketComments->SetPickListColumn(
        QStringLiteral("TICKET_TYPE"), {QStringLiteral("DT"), QStringLiteral("CT"), QStringLiteral("ST"), QStringLiteral("MR"),
                                        QStringLiteral("FT"), QStringLiteral("PR"), QStringLiteral("TT"), QString(),
                                        QStringLiteral("  ")});
    DBGridTicketComments->OnDblClick = [this](TwwDBGrid*) { DBGridTicketCommentsDblClick(); };

    Tab_Disclaimer = PageControl->AddPage(QStringLiteral("Disclaimer"));
    Tab_Disclaimer->setObjectName("Tab_Disclaimer");
    {
        auto* lay = new QGridLayout(Tab_Disclaimer);
        DBEditVanRentalTitle = new TDBEdit(Tab_Disclaimer);
        DBEditVanRentalTitle->setObjectName("DBEditVanRentalTitle");
        // The disclaimer fields belong to the warehouse row itself, so this page has no dataset to
        // open. Its edits are posted and reloaded together with the warehouse list.
        DBEditVanRentalTitle->SetDataSource(&DSThinWareHouses);
        DBEditVanRentalTitle->SetDataField(QStringLiteral("VTTITLE"));
        DBEditVanRentalTitle->SetMaxChars(255);
        DBMemoVanRentalDisclaimer = new TDBMemo(Tab_Disclaimer);
        DBMemoVanRentalDisclaimer->setObjectName("DBMemoVanRentalDisclaimer");
        DBMemoVanRentalDisclaimer->SetDataSource(&DSThinWareHouses);
        DBMemoVanRentalDisclaimer->SetDataField(QStringLiteral("VTDISCLAIMER"));
        DBMemoVanRentalDisclaimer->SetMaxLength(1023);
        DBMemoVanRentalDisclaimer->OnClick = [this](TDBMemo*) { DBMemoVanRentalDisclaimerClick(); };
        lay->addWidget(new QLabel(QStringLiteral("Van Rental Title"), Tab_Disclaimer), 0, 0);
        lay->addWidget(DBEditVanRentalTitle, 0, 1);
        auto* l = new QLabel(QStringLiteral("Van Rental Disclaimer"), Tab_Disclaimer);
        l->setObjectName("LVanRentalDisclaimer");
        lay->addWidget(l, 1, 0, Qt::AlignTop);
        lay->addWidget(DBMemoVanRentalDisclaimer, 1, 1);
        lay->setRowStretch(1, 1);
    }

    // Connected after the pages are built, because the handler reaches for tabs, check boxes and
    // grids that the code above creates.
    PageControl->OnChange = [this](TPageControl*) { PageControlChange(); };
    setProperty("GridsFitTheirTexts", true);
    FormCreate();
}

// Builds a page that holds one grid and returns the tab. The grid comes back through the pointer
// reference, so the member passed in is assigned here and can be configured by the caller straight
// afterwards.
TTabSheet* TFWarehousesOptions::AddListPage(const QString& caption, const char* name, TwwDBGrid*& grid, TDataSource* source,
                                            const QStringList& columns, const char* gridName)
{
    TTabSheet* tab = PageControl->AddPage(caption);
    tab->setObjectName(name);
    auto* lay = new QVBoxLayout(tab);
    grid = new TwwDBGrid(tab);
    grid->setObjectName(gridName);
    grid->SetDataSource(source);
    grid->SetSelected(columns);
    // The filter is how eventFilter learns of clicks and focus. BtDeleteClick depends on it for
    // vehicles, since it refuses to delete until that grid has received the focus.
    grid->installEventFilter(this);
    lay->addWidget(grid, 1);
    return tab;
}

// Lays out the record fields in a grid of four columns: a label in the first and its editor across
// the other three. One running row number is shared by all blocks, so a block added in between
// must advance it.
QWidget* TFWarehousesOptions::BuildRecordPanel(QWidget* parent)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName("PWarehouse");
    auto* grid = new QGridLayout(panel);
    int row = 0;
    // Adds one labelled editor and moves on to the next row. A width of zero or less leaves the
    // length unlimited by this code, and the label is handed out only when a pointer is given, as
    // for the postal code, whose caption changes with the country.
    auto edit = [&](const char* name, const QString& caption, const char* field, int width, QLabel** label = nullptr) {
        auto* l = new QLabel(caption, panel);
        auto* e = new TDBEdit(panel);
        e->setObjectName(name);
        e->SetDataSource(&DSThinWareHouses);
        e->SetDataField(QLatin1String(field));
        if (width > 0) e->SetMaxChars(width);
        grid->addWidget(l, row, 0);
        grid->addWidget(e, row, 1, 1, 3);
        ++row;
        if (label) *label = l;
        return e;
    };
    PUniqueInfo = new QWidget(panel);
    PUniqueInfo->setObjectName("PUniqueInfo");
    {
        auto* k = new QHBoxLayout(PUniqueInfo);
        k->setContentsMargins(0, 0, 0, 0);
        auto* key = new TDBText(PUniqueInfo);
        key->SetDataSource(&DSThinWareHouses);
        key->SetDataField(QStringLiteral("HOUSE_UNIQUENUM"));
        k->addWidget(new QLabel(QStringLiteral("Key"), PUniqueInfo));
        k->addWidget(key, 1);
    }
    grid->addWidget(PUniqueInfo, row++, 0, 1, 4);
    edit("DBEditHouseName", QStringLiteral("Warehouse"), "HOUSE_NAME", 40);
    edit("DBEditAddress", QStringLiteral("Address"), "ADDRESS", 40);
    edit("DBEditCity", QStringLiteral("City"), "CITY", 20);
    edit("DBEditProvince", QStringLiteral("Province / State"), "PROVINCE", 20);
    edit("DBEditCountry", QStringLiteral("Country"), "COUNTRY", 20);
    edit("DBEditPostalCode", QStringLiteral("Postal Code"), "POSTALCODE", 12, &LPostalCode);
    LPostalCode->setObjectName("LPostalCode");
    edit("DBEditTel", QStringLiteral("Telephone"), "TEL", 14);
    edit("DBEditFax", QStringLiteral("Fax"), "FAX", 14);
    edit("DBEditCel", QStringLiteral("Cellular"), "CEL", 14);
    edit("DBEditEmail", QStringLiteral("Email or Web Address"), "EMAIL", 60);
    for (const auto& [name, caption, field] : {std::tuple{"DBTextDateEntered", "Date Entered", "DATE_ENTERED"},
                                               std::tuple{"DBTextDateModified", "Date Modified", "DATE_MODIFIED"}}) {
        auto* t = new TDBText(panel);
        t->setObjectName(name);
        t->SetDataSource(&DSThinWareHouses);
        t->SetDataField(QLatin1String(field));
        grid->addWidget(new QLabel(QLatin1String(caption), panel), row, 0);
        grid->addWidget(t, row++, 1, 1, 3);
    }
    LPicklist = new QLabel(QStringLiteral("Print Picklists ="), panel);
    DBComboPicklist = new TwwDBComboBox(panel);
    DBComboPicklist->setObjectName("DBComboPicklist");
    DBComboPicklist->SetItems({QStringLiteral("Mandatory \t0"), QStringLiteral("Optional \t1"), QStringLiteral("None\t2")});
    DBComboPicklist->SetDataSource(&DSThinWareHouses);
    DBComboPicklist->SetDataField(QStringLiteral("PICKLIST_PRINT_OPTION"));
    grid->addWidget(LPicklist, row, 0);
    grid->addWidget(DBComboPicklist, row++, 1);

    // Remembered because the boxes compute their rows from their own counter and not from the
    // running row number.
    const int firstBoxRow = row;
    int n = 0;
    for (const TOptionBox& box : OptionBoxes) {
        auto* check = new TwwCheckBox(panel);
        check->setObjectName(QStringLiteral("DBCheck_") + QLatin1String(box.Column));
        check->setText(QString::fromLatin1(box.Caption));
        check->SetDataSource(&DSThinWareHouses);
        check->SetDataField(QLatin1String(box.Column));
        // The audience is stored on the widget as a number, so FormShow can work out the
        // visibility again at each showing without going back to the table.
        check->setProperty("shownTo", int(box.ShownTo));
        // Check searches this list, so a box that is not added here cannot be found by its column.
        FChecks.append(check);
        QWidget* cell = check;
        // This box has an empty caption because its text sits in a separate label beside it.
        // DThinWareHousesDataChange sets that label according to the country of the row, and the
        // pair is wrapped in one cell to keep the two together.
        if (QLatin1String(box.Column) == QLatin1String("CANUTEC")) {
            cell = new QWidget(panel);
            auto* h = new QHBoxLayout(cell);
            h->setContentsMargins(0, 0, 0, 0);
            LCanutec = new QLabel(cell);
            LCanutec->setObjectName("LCanutec");
            check->setParent(cell);
            h->addWidget(check);
            h->addWidget(LCanutec, 1);
        }
        // Two boxes share a row, each spanning two columns. Box 5, counted from 0, goes to row
        // firstBoxRow + 2 and column 2, while box 4 goes to the same row in column 0. Hidden boxes
        // keep their place, so they leave a gap instead of shifting the others.
        grid->addWidget(cell, firstBoxRow + n / 2, 2 * (n % 2), 1, 2);
        ++n;
        const QString column = QLatin1String(box.Column);
        // The clicked signal comes from the user and not from setChecked, so loading another row
        // into the boxes does not change the session flags or the captions set here.
        connect(check, &QCheckBox::clicked, this, [this, column, check] {
            TQVN_Session& s = QVN_Login();
            // The session flag is what ShowDetailPages reads, so a change of this box or of the
            // rentals box decides whether the matching page appears the next time the details are
            // opened.
            if (column == QLatin1String("TANKFARM")) s.WarehouseOptionFlags.TankFarm = check->isChecked();
            else if (column == QLatin1String("RENTALS")) s.WarehouseOptionFlags.Rentals = check->isChecked();
            else if (column == QLatin1String("TT_DEFAULT"))
                check->setText(check->isChecked() ? QStringLiteral("TT Default = YES") : QStringLiteral("TT Default = NO"));
            else if (column == QLatin1String("VT_DEFAULT"))
                check->setText(check->isChecked() ? QStringLiteral("VT Default = YES") : QStringLiteral("VT Default = NO"));
            // Run after every box, because showing the dependent boxes and the note depends on the
            // checked state of others.
            ApplyOptionRules();
        });
    }
    // Rounds up so that an odd last box still takes a whole row: 39 boxes use 20 rows, and the
    // note starts below them.
    row = firstBoxRow + (n + 1) / 2;
    LTTNote = new QLabel(QStringLiteral("Truck Ticket (TT) Note"), panel);
    LTTNote->setObjectName("LTTNote");
    DBMemoTTNote = new TDBMemo(panel);
    DBMemoTTNote->setObjectName("DBMemoTTNote");
    DBMemoTTNote->SetDataSource(&DSThinWareHouses);
    DBMemoTTNote->SetDataField(QStringLiteral("TTNOTE"));
    DBMemoTTNote->SetMaxLength(255);
    DBMemoTTNote->setMaximumHeight(Zoomed(60));
    grid->addWidget(LTTNote, row++, 0, 1, 4);
    grid->addWidget(DBMemoTTNote, row++, 0, 1, 4);

    BTUnAssignhUsers = new TColorSpeedButton(panel);
    BTUnAssignhUsers->setObjectName("BTUnAssignhUsers");
    BTUnAssignhUsers->SetCaption(QStringLiteral("Un-Assign Users"));
    connect(BTUnAssignhUsers, &TColorSpeedButton::clicked, this, [this] { BTUnAssignhUsersClick(); });
    BtDeleteProductWarehouses = new TColorSpeedButton(panel);
    BtDeleteProductWarehouses->setObjectName("BtDeleteProductWarehouses");
    BtDeleteProductWarehouses->SetCaption(QStringLiteral("Delete All None Used Ticket Products"));
    connect(BtDeleteProductWarehouses, &TColorSpeedButton::clicked, this, [this] { BtDeleteProductWarehousesClick(); });
    grid->addWidget(BTUnAssignhUsers, row, 0, 1, 2);
    grid->addWidget(BtDeleteProductWarehouses, row++, 2, 1, 2);
    // The stretch goes to the empty row after the buttons, so spare height collects at the bottom
    // instead of spreading the fields apart.
    grid->setRowStretch(row, 1);
    return panel;
}

// Finds a box by its bound column and returns null when there is none. PageControlChange and
// ApplyOptionRules use the result without a test, so the columns they name must remain in
// OptionBoxes.
TwwCheckBox* TFWarehousesOptions::Check(const QString& column) const
{
    for (TwwCheckBox* c : FChecks)
        if (c->DataField() == column) return c;
    return nullptr;
}

// Watches the grids for clicks and focus and records which list the user is working in. It
// consumes nothing itself: every event goes on to the base class, so the grids still behave
// normally.
bool TFWarehousesOptions::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == GridWarehouses) GridWarehousesMouseDown();
        else if (watched == DBGridDrivers) {
            // A click on the drivers counts as a choice only when nothing waits to be posted,
            // unless the drivers were already chosen. With unposted changes and DriversFocus at 2,
            // it stays 2, so Delete keeps acting on the assigned vehicles.
            if (DriversFocus == 1 || !NeedToPost()) DriversFocus = 1;
        } else if (watched == DBGridAssignedVehicles) DriversFocus = 2;
    } else if (event->type() == QEvent::FocusIn) {
        if (watched == DBGridVehicles) FVehiclesEntered = true;
        // Both flags are worked out anew at each focus change seen here, so at most one of them is
        // true. DeleteSelectedServices reads them to decide which of the two service lists is
        // meant.
        FServicesFocused = watched == DBServices;
        FLinkedServicesFocused = watched == DBLinkedServices;
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (watched == DBServices && mouse->button() == Qt::RightButton) DBServices->UnselectAll();
        if (watched == DBLinkedWarehouses) {
            if (mouse->button() == Qt::RightButton) DBLinkedWarehouses->UnselectAll();
            else if (HasRow(&ThinLinkedWarehouses)) {
                // Clearing before selecting leaves exactly the current row selected, so releasing
                // the left button here gives a single choice. The right button leaves none.
                DBLinkedWarehouses->UnselectAll();
                DBLinkedWarehouses->SelectRecord();
            }
        }
        // Comes after the selection changes above, so that the caption is computed from the new
        // selection.
        if (watched == DBServices || watched == DBLinkedWarehouses) BtExportServicesSetCaption();
    }
    return TFBase::eventFilter(watched, event);
}

// Prepares the form for the current user: rights decide what is visible, then the list is opened
// and the warehouse page or one requested warehouse is entered. The rights come before the final
// PageControlChange, because ApplyOptionRules then hides further boxes depending on the row.
void TFWarehousesOptions::FormShow()
{
    TFBase::FormShow();
    TQVN_Session& s = QVN_Login();
    // Zero means that no warehouse has been clicked yet. BtInsertClick refuses to create a link in
    // that state, and the name is just a placeholder for the label.
    FCandidateKey = FLastClickedKey = 0;
    FCandidateName = FLastClickedName = QStringLiteral("Some Warehouse");
    LLinkWarehouse->setText(FCandidateName);
    const bool super = HasRight(urSuperUser);
    // This sets visibility by rights alone. Boxes that also depend on other boxes, such as the
    // ticket defaults, are corrected afterwards by ApplyOptionRules.
    for (TwwCheckBox* c : FChecks) c->setVisible(ShownTo(TShownTo(c->property("shownTo").toInt())));
    LCanutec->setVisible(true);
    const bool pickShown = ShownTo(stStaffSub);
    DBComboPicklist->setVisible(pickShown);
    LPicklist->setVisible(pickShown);
    for (QWidget* w : {static_cast<QWidget*>(BtDeleteProductWarehouses), static_cast<QWidget*>(PUniqueInfo),
                       static_cast<QWidget*>(DBGridHouseLinks), static_cast<QWidget*>(LLinkWarehouse)})
        w->setVisible(super);
    GridWarehouses->SetReadOnly(!super);
    FTankStatus = FRentalStatus = FServiceStatus = QStringLiteral("T");
    BtPrint->hide();
    // Must be set before PageControlChange runs, which uses it to move once to the user's current
    // warehouse.
    FFirstShow = true;
    ThinOpen(&ThinWareHouses, {s.UserUniqueNum});
    PageControl->SetActivePage(Tab_Warehouses);
    ShowDetailPages(false);
    if (s.MaintainWarehousesLoop) {
        // Cleared before anything else so that the request is served once. If it stayed set,
        // FormCloseQuery would let the form close from a detail page without going back to the
        // list.
        s.MaintainWarehousesLoop = false;
        ThinWareHouses.Locate(QStringLiteral("House_UniqueNum"), s.MaintainWarehouseUniqueNum, {});
        // The row has just been located, so the first-show positioning is switched off. Otherwise
        // PageControlChange could move to the current warehouse of the session when the details do
        // not open.
        FFirstShow = false;
        // Reuses the double click with its checks, so a warehouse the user is not assigned to
        // stays on the list page even when it was requested.
        GridWarehousesDblClick();
        if (Tab_Services->TabVisible()) PageControl->SetActivePage(Tab_Services);
    }
    if (FMenu) FMenu->hide();
    PageControlChange();
    LComment1->setText(FieldText(ThinWareHouses, "HOUSE_NAME"));
}

// Switches between the two modes: either the warehouse list is visible or the detail pages are,
// not both. Some detail pages need more than the mode. Rentals, for example, needs the trucking
// service right and the rentals flag, so a user with the right but without the flag sees Services
// and not Rentals.
void TFWarehousesOptions::ShowDetailPages(bool show)
{
    Tab_Warehouses->SetTabVisible(!show);
    for (TTabSheet* tab : {Tab_Vehicles, Tab_Drivers, Tab_TicketComments}) tab->SetTabVisible(show);
    const TWarehouseOptions& o = QVN_Login().WarehouseOptionFlags;
    Tab_Services->SetTabVisible(show && HasRight(urCanAddTruckingServices));
    Tab_Rentals->SetTabVisible(show && HasRight(urCanAddTruckingServices) && o.Rentals);
    Tab_Tanks->SetTabVisible(show && o.TankFarm);
    Tab_Disclaimer->SetTabVisible(show && QVN_Login().WarehouseOptionFlags.VtRequired);
}

// Sets the toolbar for the active page and opens that page's data. It is also called directly
// after the code selects a page, and the detail lists are queried again with FDetailHouse at each
// entry, so that key must be set first.
void TFWarehousesOptions::PageControlChange()
{
    TTabSheet* page = PageControl->ActivePage();
    for (TColorSpeedButton* b : {BtCancel, BtPost}) b->show();
    const bool super = HasRight(urSuperUser);
    if (page == Tab_Warehouses) {
        BtInsert->setVisible(super);
        BtDelete->setVisible(super);
        // These three options are locked for everyone but the super user. For other users the row
        // itself may still be editable, so the boxes are disabled separately.
        Check(QStringLiteral("IMPERIAL"))->setEnabled(super);
        Check(QStringLiteral("HOUSE_STATUS"))->setEnabled(super);
        Check(QStringLiteral("TRAINING"))->setEnabled(super);
        AdJustToolBar();
        // Done once after showing, so that coming back from the detail pages does not throw the
        // user onto another row.
        if (FFirstShow) {
            ThinWareHouses.Locate(QStringLiteral("House_UniqueNum"), QVN_Login().CurrentHouseUniqueNum, {});
            FFirstShow = false;
        }
        DThinWareHousesDataChange();
        return;
    }
    for (TColorSpeedButton* b : {BtInsert, BtDelete}) b->show();
    AdJustToolBar();
    if (page == Tab_Vehicles) {
        // The billing methods are shared through the data module and are opened only if no one has
        // done so yet.
        if (DM && !DM->ThinBillingMethod.Active()) ThinOpen(&DM->ThinBillingMethod, {});
        ThinOpen(&ThinVehicles, {FDetailHouse});
        SetUpLogoControls();
    } else if (page == Tab_Drivers) {
        LComment1->setText(FieldText(ThinWareHouses, "HOUSE_NAME"));
        DriversFocus = 0;
        ThinOpen(&ThinDrivers, {FDetailHouse});
        UpdateDrivers();
    } else if (page == Tab_TicketComments) {
        ThinOpen(&ThinTicketComments, {FDetailHouse});
    } else if (page == Tab_Tanks) {
        EnterTanks();
    } else if (page == Tab_Rentals) {
        ThinOpen(&ThinRentals, {FDetailHouse, FRentalStatus, QString()});
    } else if (page == Tab_Services) {
        EnterServices();
    }
}

// Opens the detail pages for the current row, but only for a warehouse the user is assigned to and
// only with nothing left unposted. This holds for the super user too, who can edit other
// warehouses in the list but not enter their details here.
void TFWarehousesOptions::GridWarehousesDblClick()
{
    if (!HasRow(&ThinWareHouses) || FieldText(ThinWareHouses, "W_IS_WAREHOUSE") != QLatin1String("T")) return;
    if (MsgNeedToPost()) return;
    // The key is copied because the detail pages keep using it in their queries and new rows,
    // without asking the warehouse list again.
    FDetailHouse = FieldInt(ThinWareHouses, "HOUSE_UNIQUENUM");
    // The tabs are made visible before one of them is activated, since the details are hidden
    // while the list is shown.
    ShowDetailPages(true);
    LComment1->setText(FieldText(ThinWareHouses, "HOUSE_NAME"));
    PageControl->SetActivePage(Tab_Vehicles);
    PageControlChange();
}

// Remembers the last two warehouses read at mouse presses, which is how a link partner is chosen.
// If one press reads A and the next reads B, the candidate becomes A and the last one B, and
// inserting a link then offers A. Rows the user is not assigned to are skipped and leave the pair
// as it was.
void TFWarehousesOptions::GridWarehousesMouseDown()
{
    if (!HasRow(&ThinWareHouses) || FieldText(ThinWareHouses, "W_IS_WAREHOUSE") != QLatin1String("T")) return;
    FCandidateKey = FLastClickedKey;
    FCandidateName = FLastClickedName;
    FLastClickedKey = FieldInt(ThinWareHouses, "HOUSE_UNIQUENUM");
    FLastClickedName = FieldText(ThinWareHouses, "HOUSE_NAME");
    LLinkWarehouse->setText(FCandidateName);
}

// Adapts the form to the current warehouse row. The option rules run at each call, while the rest
// is skipped as long as the key stays the same and the links are open.
void TFWarehousesOptions::DThinWareHousesDataChange()
{
    const int key = HasRow(&ThinWareHouses) ? FieldInt(ThinWareHouses, "HOUSE_UNIQUENUM") : 0;
    ApplyOptionRules();
    // Several notifications can arrive for one row, and without this test each of them would query
    // the links again. OpenHouseLinks gets past it by changing FLastRowKey.
    if (key == FLastRowKey && ThinWareHouseLinks.Active()) return;
    FLastRowKey = key;
    const bool super = HasRight(urSuperUser);
    const bool editable = super || FieldText(ThinWareHouses, "W_IS_WAREHOUSE") == QLatin1String("T");
    // Editability is a property of the whole dataset, so it has to be set again for each row.
    // Moving from an own warehouse to a foreign one locks the fields for anyone but the super
    // user.
    ThinWareHouses.ReadOnly = !editable;
    // No links are queried while another open is running, nor for a row without a key, such as a
    // new warehouse that has not been posted.
    if (!QVN_Login().ThinOpenBusy && key != 0) {
        if (ThinOpen(&ThinWareHouseLinks, {key}))
            ThinWareHouseLinks.Locate(QStringLiteral("HOUSE_NAME"), FieldText(ThinWareHouses, "HOUSE_NAME"), {});
        // The number of links is shown in the column title, so the title has to be rebuilt after
        // each query. Four rows give "4 Linked Warehouses".
        DBGridHouseLinks->SetSelected({QStringLiteral("HOUSE_NAME\t40\t   ") + QString::number(ThinWareHouseLinks.RecordCount()) +
                                       QStringLiteral(" Linked Warehouses")});
    }
    if (TwwCheckBox* training = Check(QStringLiteral("TRAINING"))) {
        QPalette p = training->palette();
        // The numbers are in blue-green-red order: 0x0000FF is red, for a training warehouse, and
        // 0x800000 is a dark blue for the others.
        p.setColor(QPalette::WindowText, BgrColor(FieldText(ThinWareHouses, "TRAINING") == QLatin1String("T") ? 0x0000FF : 0x800000));
        training->setPalette(p);
    }
    // Un-assigning is offered only to the super user and only for a saved warehouse that is not
    // active. The click handler tests the status again.
    BTUnAssignhUsers->setVisible(super && editable && key != 0 && FieldText(ThinWareHouses, "HOUSE_STATUS") != QLatin1String("T"));
    const QString country = FieldText(ThinWareHouses, "COUNTRY");
    // The country is searched for "USA" anywhere in the text and in capitals, so "USA" and "TEXAS
    // USA" switch the caption while "Usa" does not.
    LCanutec->setText(country.contains(QLatin1String("USA")) ? ChemtrecCaption : CanutecCaption);
    try {
        LPostalCode->setText(PostalCodeLabel(country));
    } catch (...) {
    }
}

// Shows or hides the controls that depend on other boxes. It reads the boxes and not the dataset,
// so it reflects a click at once, before the change is posted.
void TFWarehousesOptions::ApplyOptionRules()
{
    const bool named = !FieldText(ThinWareHouses, "HOUSE_NAME").trimmed().isEmpty();
    const bool tt = Check(QStringLiteral("TT_REQUIRED"))->isChecked();
    // Without a warehouse name, as on an empty list or a fresh row, the truck ticket controls are
    // left as they are.
    if (named) {
        LTTNote->setVisible(tt);
        DBMemoTTNote->setVisible(tt);
        Check(QStringLiteral("TT_DEFAULT"))->setVisible(tt);
    }
    // Both conditions are needed, because FormShow's decision by rights would otherwise be
    // overruled for a user who may not see the box at all.
    Check(QStringLiteral("VT_DEFAULT"))->setVisible(ShownTo(stSuper) && Check(QStringLiteral("VT_REQUIRED"))->isChecked());
    const bool usa = HasRight(urSubAdmin) && Check(QStringLiteral("IMPERIAL"))->isChecked();
    Check(QStringLiteral("ADD_USA_DOT_STATEMENT"))->setVisible(usa);
    Check(QStringLiteral("ADD_USA_COUNTY"))->setVisible(usa);
}

// Checks the name and completes a new warehouse. A zero key marks a row that has not been saved
// before, so later edits return early and their flags are not reset.
void TFWarehousesOptions::ThinWareHousesBeforePost()
{
    if (CleanUpper(ThinWareHouses, "HOUSE_NAME").isEmpty()) {
        RefuseAndRetry(QStringLiteral("Warehouse Name Missing"));
    }
    if (FieldInt(ThinWareHouses, "HOUSE_UNIQUENUM") != 0) return;
    // The key is drawn only after the name has been checked, and it has to be in place before the
    // row is sent, since it is the key field of the update.
    ThinWareHouses.FieldByName(QStringLiteral("HOUSE_UNIQUENUM"))->SetAsInteger(DM->UniqueNum());
    SetText(ThinWareHouses, "HOUSE_STATUS", QStringLiteral("T"));
    ThinWareHouses.FieldByName(QStringLiteral("USER_UNIQUENUM"))->SetAsInteger(QVN_Login().UserUniqueNum);
    for (const char* flag : NewWarehouseFlags) {
        // The server keeps PRINT_QTYPALLET as a number: it takes no "F".
        TField* f = ThinWareHouses.FindField(QLatin1String(flag));
        // A listed column that the query does not deliver is skipped instead of raising an error,
        // so the list may name more flags than the dataset holds.
        if (f && f->DataType() != ftFloat) f->SetAsString(QStringLiteral("F"));
    }
}

void TFWarehousesOptions::ELookUpWarehouseChange()
{
    // The edit can change while the page is not in use, for instance when code sets the text. Such
    // changes must not move the warehouse row.
    if (!ELookUpWarehouse->isVisible() || !ELookUpWarehouse->isEnabled() || !Tab_Warehouses->isEnabled()) return;
    // The search moves through the rows, which would leave a record that is still being edited, so
    // it does not start with unposted changes.
    if (NeedToPost()) return;
    BeginWait();
    QString text;
    if (PrepareLookupText(ELookUpWarehouse, text) && text != QLatin1String("*") && HasRow(&ThinWareHouses)) {
        ELookUpWarehouse->SetBusy(true);
        {
            // Keeps the bound controls still while the search steps through the list. It acts
            // until the end of this block, so the grid shows only the row where the search stops.
            const TControlsDisabled quiet(&ThinWareHouses);
            const QString wanted = text.toUpper().remove(u'%');
            const QString start = FieldText(ThinWareHouses, "HOUSE_NAME");
            // Looks from the current row to the end for a name containing the text and stops on
            // the hit. It tells whether it found one, and after a failure the dataset stands at
            // the end.
            auto walk = [this](const QString& part) {
                for (; !ThinWareHouses.Eof(); ThinWareHouses.Next())
                    if (FieldText(ThinWareHouses, "HOUSE_NAME").contains(part)) return true;
                return false;
            };
            // The search starts behind the current row, so repeating it goes on to the next match.
            // With NORTH YARD, MILL and SOUTH YARD, "yard" goes from the first to the third row,
            // and the next search finds nothing behind it, wraps around and returns to the first.
            ThinWareHouses.Next();
            if (!walk(wanted)) {
                ThinWareHouses.First();
                if (!walk(wanted)) {
                    ThinWareHouses.First();
                    // Neither pass found anything and the dataset is at its end, so the remembered
                    // name is used to go back from there.
                    walk(start);
                }
            }
        }
        ELookUpWarehouse->SetBusy(false);
    }
    EndWait();
}

// On the warehouse page the insert and delete buttons serve two lists. This tells them whether the
// links or the warehouses are meant.
bool TFWarehousesOptions::LinksHaveFocus() const { return DBGridHouseLinks->hasFocus(); }

void TFWarehousesOptions::OpenHouseLinks()
{
    // No row has the key -1, as an empty list counts as 0. The next call therefore cannot take the
    // shortcut for an unchanged row and reads the links again.
    FLastRowKey = -1;
    DThinWareHousesDataChange();
}

// Inserts into whatever the active page shows. On the warehouse page this is a new warehouse or a
// link, depending on the focus. Services have a procedure of their own, and the other pages just
// start a new row whose key and defaults are filled in by the dataset events.
void TFWarehousesOptions::BtInsertClick()
{
    TTabSheet* page = PageControl->ActivePage();
    if (page == Tab_Warehouses) {
        if (!LinksHaveFocus()) {
            if (!HasRight(urSuperUser)) return;
            // The row the user stands on may have locked the dataset, and a new warehouse has to
            // be insertable from there.
            ThinWareHouses.ReadOnly = false;
            ThinWareHouses.Insert();
            SafeSetFocus(GridWarehouses);
            return;
        }
        const int current = FieldInt(ThinWareHouses, "HOUSE_UNIQUENUM");
        // Zero means no candidate has been clicked, and the second test keeps a warehouse from
        // being linked to itself.
        if (FCandidateKey == 0 || FCandidateKey == current) return;
        if (AskYes(QStringLiteral("Insert into Link \r") + FCandidateName))
            ExecSQLAndCommit(StatementText(QStringLiteral("Insert_WAREHOUSE_LINKS"), QStringLiteral("V"),
                                           {{QStringLiteral("HOUSE_UNIQUENUM"), current},
                                            {QStringLiteral("HOUSE_LINK_UNIQUENUM"), FCandidateKey}}));
        OpenHouseLinks();
        return;
    }
    TwwDBGrid* grid = nullptr;
    TThinClientDataSet* ds = nullptr;
    if (page == Tab_Vehicles) grid = DBGridVehicles, ds = &ThinVehicles;
    else if (page == Tab_Drivers) grid = DBGridDrivers, ds = &ThinDrivers;
    else if (page == Tab_TicketComments) grid = DBGridTicketComments, ds = &ThinTicketComments;
    else if (page == Tab_Tanks) grid = DBTanksGrid, ds = &ThinTanks;
    else if (page == Tab_Rentals) grid = DBRentalsGrid, ds = &ThinRentals;
    else if (page == Tab_Services) {
        BtAddServiceClick();
        return;
    }
    // A list that failed to open cannot take a row, and pages without a list of their own, such as
    // Disclaimer, end here too.
    if (!ds || !ds->Active()) return;
    ds->Insert();
    SafeSetFocus(grid);
}

// Deletes from the list the user is working in. The warehouse page only breaks links and never
// deletes a warehouse, and on pages with several lists the focus recorded by eventFilter decides.
// Without such a choice nothing is deleted.
void TFWarehousesOptions::BtDeleteClick()
{
    TTabSheet* page = PageControl->ActivePage();
    if (page == Tab_Warehouses) {
        if (!LinksHaveFocus() || !HasRow(&ThinWareHouses)) return;
        const int k = FieldInt(ThinWareHouses, "HOUSE_UNIQUENUM");
        if (AskYes(QStringLiteral("Breaking Link with \r") + FieldText(ThinWareHouses, "HOUSE_NAME")))
            ExecSQLAndCommit(StatementText(QStringLiteral("Delete_WAREHOUSE_LINKS"), {}, {{QStringLiteral("VALUE"), k}}));
        OpenHouseLinks();
        return;
    }
    if (page == Tab_Vehicles) {
        // The page opens with a current row already in place, so the grid must have had the focus
        // once before a vehicle can be deleted.
        if (!FVehiclesEntered || !HasRow(&ThinVehicles)) return;
        TFBase::BtDeleteClick();
        ThinVehicles.Delete();
    } else if (page == Tab_Drivers) {
        if (DriversFocus == 1 && HasRow(&ThinDrivers)) {
            TFBase::BtDeleteClick();
            ThinDrivers.Delete();
            // The deletion is sent right away. The driver's vehicle lists are queried by key, so
            // they should not be read while the deletion is still waiting.
            ThinDrivers.ApplyCachedUpdates(2);
        } else if (DriversFocus == 2 && HasRow(&ThinAssignedVehicles)) {
            TFBase::BtDeleteClick();
            ThinAssignedVehicles.Delete();
            ThinAssignedVehicles.ApplyCachedUpdates(2);
            // The vehicle just taken from the driver can be assigned again, and this list only
            // learns of it from a new query, which must follow the update.
            ThinOpen(&ThinAvailVehicles, {FDetailHouse, FieldInt(ThinDrivers, "DRIVER_UNIQUENUM")});
        }
    } else if (page == Tab_TicketComments || page == Tab_Tanks || page == Tab_Rentals) {
        TThinClientDataSet* ds = page == Tab_Tanks ? &ThinTanks : page == Tab_Rentals ? &ThinRentals : &ThinTicketComments;
        if (!HasRow(ds)) return;
        TFBase::BtDeleteClick();
        ds->Delete();
    } else if (page == Tab_Services) {
        DeleteSelectedServices();
    }
}

void TFWarehousesOptions::DeleteSelectedServices()
{
    // The linked list has precedence, and every later choice of grid, dataset and warehouse name
    // follows from this one flag, so the question names the warehouse whose services are deleted.
    const bool linked = FLinkedServicesFocused;
    TwwDBGrid* grid = linked ? DBLinkedServices : DBServices;
    TThinClientDataSet& ds = linked ? ThinLinkedWarehouseServices : ThinServices;
    if ((!linked && !FServicesFocused) || !HasRow(&ds)) return;
    const QString house = linked ? FieldText(ThinLinkedWarehouses, "HOUSE_NAME") : FieldText(ThinWareHouses, "HOUSE_NAME");
    if (!AskYes(QStringLiteral("Do you want to delete the selected services from warehouse \r") + house + QStringLiteral(" ?\r"))) {
        // A refusal also drops the selection, so an old choice cannot be deleted by a later click.
        grid->UnselectAll();
        return;
    }
    TFBase::BtDeleteClick();
    // This is a copy of the selection, so the loop does not depend on what the grid does to its
    // own list while rows disappear.
    const QList<TBookmark> chosen = grid->SelectedList();
    const bool wasReadOnly = ds.ReadOnly;
    // The list may be locked against typing, which would also stop the deletion. The former state
    // is put back after the loop.
    ds.ReadOnly = false;
    // Delete from the last selected row backwards so the earlier bookmarks stay valid.
    for (auto it = chosen.crbegin(); it != chosen.crend(); ++it) {
        ds.GotoBookmark(*it);
        // Only active services are deleted. Selected rows with another status are passed over
        // without a message.
        if (FieldText(ds, "SERV_STATUS") == QLatin1String("T")) ds.Delete();
    }
    ds.ReadOnly = wasReadOnly;
    grid->UnselectAll();
}

// Replaces the rows of the active page with those on the server. Drivers are opened anew by key,
// while the other lists keep their position. The disclaimer shares the branch of the warehouse
// list because its fields are part of that row.
void TFWarehousesOptions::ReopenActivePageList()
{
    TTabSheet* page = PageControl->ActivePage();
    if (page == Tab_Warehouses || page == Tab_Disclaimer) ThinWareHouses.ReopenKeepPosition();
    else if (page == Tab_Vehicles) ThinVehicles.ReopenKeepPosition();
    else if (page == Tab_Drivers) ThinOpen(&ThinDrivers, {FDetailHouse});
    else if (page == Tab_TicketComments) ThinTicketComments.ReopenKeepPosition();
    else if (page == Tab_Tanks) ThinTanks.ReopenKeepPosition();
    else if (page == Tab_Rentals) ThinRentals.ReopenKeepPosition();
    else if (page == Tab_Services) ReopenServiceLists();
}

void TFWarehousesOptions::ReopenServiceLists()
{
    ThinServices.ReopenKeepPosition();
    ThinLinkedWarehouseServices.ReopenKeepPosition();
    // Multiple selection is needed for deleting several services at once, so it is switched on
    // again if it was off, starting with nothing selected.
    if (!DBServices->MultiSelect()) {
        DBServices->SetMultiSelect(true);
        DBServices->UnselectAll();
    }
    ThinServices.ReadOnly = false;
}

void TFWarehousesOptions::BtPostClick()
{
    TFBase::BtPostClick();
    // A refused update is reported through this flag. The list is then read again, so it shows
    // what the server holds and not the values it rejected.
    if (SQLErrorRaised) ReopenActivePageList();
}

// Cancel works on every page: otherwise changes outside the services could be neither
// discarded nor left, and the form could not be closed.
void TFWarehousesOptions::BtCancelClick()
{
    TFBase::BtCancelClick();
    if (PageControl->ActivePage() == Tab_Services) ReopenServiceLists();
}

void TFWarehousesOptions::BTUnAssignhUsersClick()
{
    if (!HasRow(&ThinWareHouses)) return;
    const QString name = FieldText(ThinWareHouses, "HOUSE_NAME");
    // Exactly "F" is required here, so a warehouse with an empty or unknown status is refused as
    // well.
    if (FieldText(ThinWareHouses, "HOUSE_STATUS") != QLatin1String("F")) {
        ShowMessageBox(QStringLiteral("Can't un-assign all users from an active warehouse\r") + name, mtError, mbOK);
        return;
    }
    const QVariantMap key{{QStringLiteral("VALUE"), FieldInt(ThinWareHouses, "HOUSE_UNIQUENUM")}};
    // The data module's query is shared, so each result is copied into a local variable and the
    // query closed before the next statement is set.
    TThinClientDataSet& q = DM->ThinQuery;
    q.Close();
    q.SetSQLText(StatementText(QStringLiteral("Select_WAREHOUSE_USERS"), {}, key));
    q.Open();
    const int n = FieldInt(q, "USER_COUNT");
    q.Close();
    q.SetSQLText(StatementText(QStringLiteral("Select_TICKETS"), {}, key));
    q.Open();
    TField* lastField = q.FindField(QStringLiteral("DATETIMECOMPLETED"));
    // Without a completed ticket the date stays invalid, which leaves the last-use sentence out of
    // the question below.
    const QDateTime last = lastField && !lastField->IsNull() ? lastField->AsDateTime() : QDateTime();
    q.Close();
    if (n == 0) {
        ShowMessageBox(QStringLiteral("There are no users attached to the de-activated warehouse\r") + name, mtConfirmation, mbOK);
    } else {
        QString question = QStringLiteral("Detach all (%1) users from the de-activated warehouse ?\r").arg(n) + name;
        // A warehouse that never completed a ticket has no date to tell.
        if (last.isValid())
            question += QStringLiteral("\rLast time accessed to create tickets was on ") +
                        QLocale(QLocale::English).toString(last, QStringLiteral("MMM dd, yyyy"));
        if (AskYes(question)) {
            // The success message must not appear after a refused statement, so a failure leaves
            // at once.
            if (!ExecSQLAndCommitAccepted(StatementText(QStringLiteral("Delete_WAREHOUSE_USERS"), {}, key)))
                return;
            ShowMessageBox(QStringLiteral("All (%1) users detached from the de-activated warehouse\r").arg(n) + name,
                           mtConfirmation, mbOK);
        }
    }
    SafeSetFocus(GridWarehouses);
}

void TFWarehousesOptions::BtDeleteProductWarehousesClick()
{
    // Pending changes are settled first, because the statement works on the server and would not
    // see them.
    if (!HasRow(&ThinWareHouses) || MsgNeedToPost()) return;
    if (!AskYes(QStringLiteral("Do you want to delete All None Used Ticket Products in Warehouse \r") +
                FieldText(ThinWareHouses, "HOUSE_NAME") + QStringLiteral(" ?\r")))
        return;
    if (!ExecSQLAndCommitAccepted(StatementText(QStringLiteral("Execute_DELETE_UNUSED_INVENTORY"), {},
                                                {{QStringLiteral("VALUE"), FieldInt(ThinWareHouses, "HOUSE_UNIQUENUM")}})))
        return;
    ShowMessageBox(QStringLiteral("Done"), mtInformation, mbOK);
}

// Refuses a vehicle without identification, description or type, and completes a new one. Throwing
// EAbort inside this event is what stops the post, so the row is not saved with a field missing.
void TFWarehousesOptions::ThinVehiclesBeforePost()
{
    const QString id = CleanUpper(ThinVehicles, "VEH_ID");
    const QString description = CleanUpper(ThinVehicles, "VEH_DESCRIPTION");
    if (id.isEmpty()) {
        RefuseAndRetry(QStringLiteral("Vehicle Identification Missing"));
    }
    if (description.isEmpty()) {
        Refuse(QStringLiteral("Vehicle Description Missing"));
        throw EAbort();
    }
    if (FieldText(ThinVehicles, "VEH_TYPE").trimmed().isEmpty()) {
        Refuse(QStringLiteral("Vehicle Type Missing"));
        throw EAbort();
    }
    // A zero key means a new vehicle. The warehouse comes from FDetailHouse, which the user cannot
    // change on this page, and an existing vehicle keeps its key, warehouse and status.
    if (FieldInt(ThinVehicles, "VEH_UNIQUENUM") == 0) {
        ThinVehicles.FieldByName(QStringLiteral("VEH_UNIQUENUM"))->SetAsInteger(DM->UniqueNum());
        ThinVehicles.FieldByName(QStringLiteral("HOUSE_UNIQUENUM"))->SetAsInteger(FDetailHouse);
        SetText(ThinVehicles, "VEH_STATUS", QStringLiteral("T"));
    }
}

void TFWarehousesOptions::ThinDriversBeforePost()
{
    if (CleanUpper(ThinDrivers, "DRIVER_NAME").isEmpty()) {
        RefuseAndRetry(QStringLiteral("Driver Name Missing"));
    }
    // The same pattern as for vehicles: a driver is tied to the warehouse and made active on the
    // first post only, so one that is switched off later stays off.
    if (FieldInt(ThinDrivers, "DRIVER_UNIQUENUM") == 0) {
        ThinDrivers.FieldByName(QStringLiteral("DRIVER_UNIQUENUM"))->SetAsInteger(DM->UniqueNum());
        ThinDrivers.FieldByName(QStringLiteral("HOUSE_UNIQUENUM"))->SetAsInteger(FDetailHouse);
        SetText(ThinDrivers, "DRIVER_STATUS", QStringLiteral("T"));
    }
}

// Loads both vehicle lists for the current driver. With no driver the key 0 is used, so the lists
// are still queried again and do not keep showing the vehicles of the driver before.
void TFWarehousesOptions::UpdateDrivers()
{
    // A new driver row voids the earlier choice of list, so Delete does nothing until one of the
    // grids is clicked again.
    DriversFocus = 0;
    const int driver = HasRow(&ThinDrivers) ? FieldInt(ThinDrivers, "DRIVER_UNIQUENUM") : 0;
    ThinOpen(&ThinAvailVehicles, {FDetailHouse, driver});
    ThinOpen(&ThinAssignedVehicles, {FDetailHouse, driver});
}

// Assigns the vehicle under the cursor to the current driver by adding a row to the assignment
// list. Without a driver there is nothing to assign to, so it returns before touching the data.
void TFWarehousesOptions::DBGridAvailableVehiclesDblClick()
{
    if (!HasRow(&ThinAvailVehicles) || !HasRow(&ThinDrivers)) return;
    const int driver = FieldInt(ThinDrivers, "DRIVER_UNIQUENUM");
    ThinAssignedVehicles.Append();
    ThinAssignedVehicles.FieldByName(QStringLiteral("VEH_UNIQUENUM"))->SetAsInteger(FieldInt(ThinAvailVehicles, "VEH_UNIQUENUM"));
    // The identification is copied beside the keys because the assigned grid shows this column and
    // is not queried again here.
    SetText(ThinAssignedVehicles, "VEH_ID", FieldText(ThinAvailVehicles, "VEH_ID"));
    ThinAssignedVehicles.FieldByName(QStringLiteral("HOUSE_UNIQUENUM"))->SetAsInteger(FDetailHouse);
    ThinAssignedVehicles.FieldByName(QStringLiteral("DRIVER_UNIQUENUM"))->SetAsInteger(driver);
    ThinAssignedVehicles.Post();
    ThinAssignedVehicles.ApplyCachedUpdates(2);
    // Runs after the update has been sent, so that the server can leave out the vehicle that has
    // just been assigned.
    ThinOpen(&ThinAvailVehicles, {FDetailHouse, driver});
}

void TFWarehousesOptions::DBGridAssignedVehiclesDblClick()
{
    if (!HasRow(&ThinAssignedVehicles)) return;
    ThinAssignedVehicles.Delete();
    ThinOpen(&ThinAvailVehicles, {FDetailHouse, FieldInt(ThinDrivers, "DRIVER_UNIQUENUM")});
}

void TFWarehousesOptions::DBGridTicketCommentsDblClick()
{
    if (!HasRow(&ThinTicketComments)) return;
    auto* memo = new TFDBMemo(this);
    memo->setWindowTitle(QStringLiteral("Ticket Comment"));
    // The dialog edits the same row through the same data source, so there is no text to copy back
    // afterwards.
    memo->DBMemo->SetDataSource(&DSThinTicketComments);
    memo->DBMemo->SetDataField(QStringLiteral("COMMENT"));
    memo->DBMemo->SetMaxLength(255);
    memo->exec();
    // Posted as soon as the dialog closes, however it was closed. A refused update is handled by
    // BtPostClick, which reads the list again.
    BtPostClick();
    DBGridTicketComments->viewport()->update();
}

void TFWarehousesOptions::DBMemoVanRentalDisclaimerClick()
{
    auto* memo = new TFDBMemo(this);
    memo->setWindowTitle(QStringLiteral("Van Rental Disclaimer"));
    memo->DBMemo->SetDataSource(&DSThinWareHouses);
    memo->DBMemo->SetDataField(QStringLiteral("VTDISCLAIMER"));
    // The same limit as in the memo on the page, so a text entered in the dialog also fits there.
    // Nothing is posted here: the change waits in the warehouse row for the post button.
    memo->DBMemo->SetMaxLength(1023);
    memo->exec();
}

// Closing from a detail page means going back to the list, so the page is switched and the close
// refused. A second close from the list is then accepted. When the session asks for the
// maintenance loop, the form closes from any page once the base class agrees.
bool TFWarehousesOptions::FormCloseQuery()
{
    if (!TFBase::FormCloseQuery()) return false;
    if (QVN_Login().MaintainWarehousesLoop || PageControl->ActivePage() == Tab_Warehouses) return true;
    ShowDetailPages(false);
    PageControl->SetActivePage(Tab_Warehouses);
    PageControlChange();
    // Puts the cursor back on the warehouse whose details were open, after the list page has been
    // set up.
    ThinWareHouses.Locate(QStringLiteral("House_UniqueNum"), FDetailHouse, {});
    return false;
}

void TFWarehousesOptions::FormClose()
{
    TFBase::FormClose();
    if (FMenu) FMenu->show();
    // Cleared only if it still points here. If another instance has been created meanwhile, the
    // pointer belongs to that one and must survive.
    if (FWarehousesOptions == this) FWarehousesOptions = nullptr;
}

// ---- Logo ----

void TFWarehousesOptions::SetUpLogoControls()
{
    const bool super = HasRight(urSuperUser);
    try {
        LogoCache().LoadWarehouseLogo(FDetailHouse, false);
    } catch (...) {
        // Only positions the cache: nothing is read here.
    }
    // The size comes with the warehouse list, so the button can be offered for an existing logo
    // without reading the picture itself.
    BtLogoLoad->setVisible(FieldInt(ThinWareHouses, "LOGOSIZE") != 0);
    BtLogoSave->setVisible(super);
    BtLogoClear->setVisible(super);
}

// The data module holds warehouse lists of its own that would keep the old logo data. Only those
// already open are read again, so none is opened as a side effect.
void TFWarehousesOptions::ReopenDataModuleWarehouses()
{
    if (!DM) return;
    for (TThinClientDataSet* ds : {&DM->ThinWarehouses, &DM->ThinWarehousesPost})
        if (ds->Active()) ds->ReopenKeepPosition();
}

void TFWarehousesOptions::BtLogoLoadClick()
{
    // Here the second argument is true, unlike in SetUpLogoControls, so the picture is fetched
    // only when the user asks for it.
    LogoCache().LoadWarehouseLogo(FDetailHouse, true);
    for (TColorSpeedButton* b : {BtLogoLoad, BtLogoSave, BtLogoClear}) b->setEnabled(true);
}

// Writes the picture in the cache to the warehouse row on the server. Answering no skips the
// update but still refreshes the lists and enables the buttons, whereas an error leaves the method
// early.
void TFWarehousesOptions::BtLogoSaveClick()
{
    if (ShowMessageBox(QStringLiteral("Update Logo?"), mtConfirmation, mbYes | mbNo) == mrYes) {
        TThinDataSet& cache = LogoCache().ThinWarehouseLogos;
        TQVN_Session& s = QVN_Login();
        try {
            // A picture still being edited is posted first, so that the bytes read further down
            // are the new ones.
            if (cache.State() == dsEdit || cache.State() == dsInsert) cache.Post();
            s.CurrentHouseUniqueNum = FDetailHouse;
            if (DM) DM->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), FDetailHouse, {});
            // The dataset is created at the first save and reused later. It selects only the key
            // and the logo columns, so updating a logo does not carry the large picture field into
            // the warehouse list.
            if (!FLogoLoad) {
                FLogoLoad = std::make_unique<TThinClientDataSet>();
                FLogoLoad->Name = QStringLiteral("ThinWarehouseLogosLoad");
                FLogoLoad->SetSQLText(QStringLiteral(
                    "SELECT\nHOUSE_UNIQUENUM,\nLOGOSIZE,\nLOGODATE,\nLOGO\nFROM WAREHOUSES\nWHERE HOUSE_UNIQUENUM = :HOUSE_UNIQUENUM"));
                FLogoLoad->SetThinClientSocket(DM->ThinQuery.ThinClientSocket());
                FLogoLoad->SetUpdateMethod(umCached);
                FLogoLoad->UpdateTableName = QStringLiteral("WAREHOUSES");
                FLogoLoad->PrimeFields = {QStringLiteral("HOUSE_UNIQUENUM")};
            }
            ThinOpen(FLogoLoad.get(), {FDetailHouse});
            ShowUpdatingLogo(QStringLiteral("Updating Server Copy of Warehouse for ") + s.CurrentHouseName, this);
            // A closed cache counts as having no picture, which leads to the branch that clears
            // the logo.
            const QByteArray picture = cache.Active() ? cache.FieldByName(QStringLiteral("LOGO"))->AsBytes() : QByteArray();
            FLogoLoad->Edit();
            // Picture and size are written together, because the size alone decides whether the
            // logo can be shown. No picture gives size 0, and one of 2000 bytes gives 2000.
            if (picture.isEmpty()) {
                FLogoLoad->FieldByName(QStringLiteral("LOGO"))->Clear();
                FLogoLoad->FieldByName(QStringLiteral("LOGOSIZE"))->SetAsInteger(0);
            } else {
                FLogoLoad->FieldByName(QStringLiteral("LOGO"))->SetAsBytes(picture);
                FLogoLoad->FieldByName(QStringLiteral("LOGOSIZE"))->SetAsInteger(int(picture.size()));
            }
            FLogoLoad->Post();
            FLogoLoad->ApplyCachedUpdates(2);
            FreeUpdatingLogo();
        } catch (...) {
            // The banner has to be taken down on failure as well, or it would stay over the form.
            // The lists are not read again, as nothing is known to have changed.
            FreeUpdatingLogo();
            EndWait();
            return;
        }
    }
    ReopenDataModuleWarehouses();
    for (TColorSpeedButton* b : {BtLogoLoad, BtLogoSave, BtLogoClear}) b->setEnabled(true);
}

// Removes the logo in three places: the cache, so the picture vanishes from the page, the server
// row, and for the super user the picture file.
void TFWarehousesOptions::BtLogoClearClick()
{
    TThinDataSet& cache = LogoCache().ThinWarehouseLogos;
    // With an empty or closed cache there is no row to edit, but the server copy is still cleared
    // below.
    if (cache.Active() && !cache.IsEmpty()) {
        cache.Edit();
        cache.FieldByName(QStringLiteral("LOGO"))->Clear();
        cache.Post();
    }
    ExecSQLAndCommit(StatementText(QStringLiteral("Update_WAREHOUSES"), {}, {{QStringLiteral("VALUE"), FDetailHouse}}));
    if (HasRight(urSuperUser))
        QFile::remove(ReadRegistryString(QStringLiteral("ZandorLogosPath")) + QLatin1Char('/') + QString::number(FDetailHouse) +
                      QStringLiteral(".jpg"));
    ReopenDataModuleWarehouses();
}
