/*
 * Maintains mud companies together with the warehouses, wholesalers, customers, ticket numbers and
 * inventory location that belong to them. The constructor sets up the datasets and their data
 * sources first, then builds the tabs whose controls bind to them. The current row of
 * ThinMudCompanies is the shared state: the other tabs read their company from it through
 * CompanyKey and CompanyName. PageControlChange is the hub for moving between tabs, as it sets the
 * toolbar, the visible tabs and the comment lines and opens the lists the tab needs. Company edits
 * run through ThinMudCompaniesBeforePost and wait as cached updates for the toolbar's Post, while
 * logos go through the shared logo cache and are written to the server on their own.
 */
#include "masterdata/MudCompaniesOptions.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormStyling.h"
#include "app/LogoCache.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "app/WaitBanner.h"
#include "platform/data/DataError.h"
#include "platform/data/Field.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/StatusBar.h"
#include "statements/StatementRegistry.h"

#include <QBuffer>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>
#include <tuple>

// Set by the constructor and cleared by FormClose, or by the destructor if the form goes without
// closing. Both clear it only while it still points at the form concerned, so a later instance is
// not lost.
TFMudCompaniesOptions* FMudCompaniesOptions = nullptr;

namespace {
// Used twice: as the typing limit of the name edit and as the check in ThinMudCompaniesBeforePost.
// The two must stay equal, or a name the edit accepts could be refused on posting.
constexpr int MudNameWidth = 40;

// Only an explicit Yes counts as consent; whatever else the box returns is taken as No.
bool AskYes(const QString& text) { return ShowMessageBox(text, mtConfirmation, mbYes | mbNo) == mrYes; }

TColorSpeedButton* MakeButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new TColorSpeedButton(parent);
    b->setObjectName(QLatin1String(name));
    b->SetCaption(caption);
    b->setMinimumWidth(100);
    return b;
}

/// A record edit: the width the register allows, upper case where the register keeps it.
TDBEdit* MakeEdit(QWidget* parent, TDataSource* ds, const char* field, int width = 0)
{
    auto* e = new TDBEdit(parent);
    e->setObjectName(QStringLiteral("E_") + QLatin1String(field));
    e->SetDataSource(ds);
    e->SetDataField(QLatin1String(field));
    // A width of 0 leaves the edit without a typing limit, as for the key and the inventory
    // location name, which are read-only anyway.
    if (width > 0)
        QObject::connect(e, &QLineEdit::textEdited, e, [e, width](const QString& t) {
            // Qt emits textEdited for the user's edits but not for setText, so cutting the text
            // here does not call this handler again. With a width of 40, pasting 45 characters
            // leaves the first 40.
            if (t.size() > width) e->setText(t.left(width));
        });
    return e;
}
}  // namespace

TFMudCompaniesOptions::TFMudCompaniesOptions(QWidget* owner)
    : TFBase(QStringLiteral("FMudCompaniesOptions"), owner)
{
    setWindowTitle(QStringLiteral("Mud Companies"));
    BtName->SetCaption(QStringLiteral("Mud Companies  Maintenance"));
    {
        // the base's title width cuts this caption
        QFont bold = BtName->font();
        bold.setBold(true);
        // Measures the caption in bold and leaves 12 pixels to spare. Taking the larger of the two
        // widths means the title can grow here but never shrink.
        BtName->resize(std::max(BtName->width(), QFontMetrics(bold).horizontalAdvance(BtName->Caption()) + 12),
                       BtName->height());
    }
    FMudCompaniesOptions = this;
    FOwnerToHide = owner;
    // Comes before the tabs are built, so that the controls attach to data sources that already
    // have their dataset.
    SetupDataSets();

    Tab_MudCompanies = PageControl->AddPage(QStringLiteral("Mud Co's"));
    Tab_Warehouses = PageControl->AddPage(QStringLiteral("Warehouses"));
    Tab_Wholesalers = PageControl->AddPage(QStringLiteral("Wholesalers"));
    Tab_Customers = PageControl->AddPage(QStringLiteral("Customers"));
    Tab_TicketNo = PageControl->AddPage(QStringLiteral("Ticket No's"));
    Tab_Inv_Location = PageControl->AddPage(QStringLiteral("Inv Location"));
    // Same order as the AddPage calls above. The loop below indexes this array by page number, so
    // a new page needs its name added at the same position, otherwise the loop reads past the end.
    const char* names[] = {"Tab_MudCompanies", "Tab_Warehouses", "Tab_Wholesalers",
                           "Tab_Customers",    "Tab_TicketNo",   "Tab_Inv_Location"};
    for (int i = 0; i < PageControl->PageCount(); ++i) PageControl->Pages(i)->setObjectName(QLatin1String(names[i]));

    // Has to be the first builder: BuildInvLocationTab copies the cell colour handler from the
    // company grid, which is created here.
    BuildMudCompaniesTab();
    BuildInvLocationTab();
    BuildWarehousesTab();
    BuildTicketNoTab();
    BuildWholesalersTabs();

    // PageControlChanging has the first say through allow. If it agrees, the change is still
    // refused while MsgNeedToPost reports unsaved work, so edits are not left behind on a tab the
    // user can no longer see.
    PageControl->OnChanging = [this](TPageControl*, bool& allow) {
        PageControlChanging(allow);
        if (allow && MsgNeedToPost()) allow = false;
    };
    PageControl->OnChange = [this](TPageControl*) { PageControlChange(); };
    setProperty("GridsFitTheirTexts", true);
    FormCreate();
}

TFMudCompaniesOptions::~TFMudCompaniesOptions()
{
    // The handler of ThinMudCompanies captures this form. Dropping the BeforePost hooks first
    // means a post during teardown cannot call into a form that is half destroyed.
    for (TThinClientDataSet* d : {&ThinMudCompanies, &ThinMudCompany_Warehouses, &ThinMudcoWhouseAltAddr,
                                  &ThinMudCompany_Wholesalers, &ThinMudcompany_Customers, &ThinMudLogosLoad})
        d->BeforePost = nullptr;
    if (FMudCompaniesOptions == this) FMudCompaniesOptions = nullptr;
}

void TFMudCompaniesOptions::SetupDataSets()
{
    // The form's own socket is preferred, then the one of the data module's query. With neither,
    // the datasets are configured but get no connection.
    TThinClientSocket* socket = BaseFormSocket ? BaseFormSocket : (DM ? DM->ThinQuery.ThinClientSocket() : nullptr);
    // Lists the base form posts and applies are cached with their table and key; the
    // candidate lists have no update table and change nothing on the server.
    auto setup = [&](TThinClientDataSet& ds, const char* name, const QString& sql, const QString& table = {},
                     const QStringList& keys = {}, const QString& order = {}, bool listed = true) {
        // A dataset given no table gets no update method, update table or key fields, which makes
        // it a plain lookup list. With a table it is cached, and listed decides whether it also
        // joins ClientDataSets.
        ds.Name = QLatin1String(name);
        ds.SetSQLText(sql);
        if (!order.isEmpty()) ds.SetOrderBy(order);
        if (!table.isEmpty()) {
            ds.SetUpdateMethod(umCached);
            ds.UpdateTableName = table;
            ds.PrimeFields = keys;
            if (listed) ClientDataSets.Add(&ds);
        }
        if (socket) ds.SetThinClientSocket(socket);
    };
    setup(ThinMudCompanies, "ThinMudCompanies",
          StatementText(QStringLiteral("ThinMudCompanies"), QStringLiteral("FIRST_1")),
          QStringLiteral("MUDCOMPANIES"), {QStringLiteral("MUD_UNIQUENUM")}, QStringLiteral("M.MUD_NAME"));
    setup(ThinMudCompaniesName, "ThinMudCompaniesName",
          StatementText(QStringLiteral("ThinCustomersName")));
    setup(ThinMudBuySells, "ThinMudBuySells",
          StatementText(QStringLiteral("ThinMudCompaniesName")),
          {}, {}, QStringLiteral("MUD_NAME"));
    ThinMudBuySells.RowsToReturn = 16;
    // Applied on its own (named transaction) by "Save Logo", never by the toolbar.
    setup(ThinMudLogosLoad, "ThinMudLogosLoad",
          StatementText(QStringLiteral("ThinMudLogosLoad")),
          QStringLiteral("MUDCOMPANIES"), {QStringLiteral("MUD_UNIQUENUM")}, {}, false);
    // Assigns the whole option set, leaving blob fetching as the only option turned on. This
    // dataset exists to carry the LOGO blob.
    ThinMudLogosLoad.SQLOptions = SelectOptionBit(soFetchBlobs);

    // The key has two parts because a row links one company to one warehouse: the company alone
    // would match its other warehouses too.
    setup(ThinMudCompany_Warehouses, "ThinMudCompany_Warehouses",
          StatementText(QStringLiteral("ThinMudCompany_Warehouses")),
          QStringLiteral("MUDCOMPANY_WAREHOUSES"), {QStringLiteral("MUD_UNIQUENUM"), QStringLiteral("HOUSE_UNIQUENUM")},
          QStringLiteral("W.HOUSE_NAME"));
    // HOUSE_NAME, HOUSE_STATUS and ADDRESS come from WAREHOUSES: the row's own columns only.
    ThinMudCompany_Warehouses.AfterOpen = [](TDataSet* d) {
        // Runs on each open, since the fields are looked up again by name. A column that FindField
        // does not return is skipped.
        for (const char* f : {"HOUSE_STATUS", "ADDRESS"})
            if (TField* field = d->FindField(QLatin1String(f))) field->ReadOnly = true;
    };
    setup(ThinWarehouses, "ThinWarehouses",
          StatementText(QStringLiteral("ThinWarehouses"), QStringLiteral("HOUSE_UNIQUENUM_HOUSE_NAME")),
          {}, {}, QStringLiteral("HOUSE_NAME"));
    setup(ThinMud_Ware_ID, "ThinMud_Ware_ID",
          StatementText(QStringLiteral("ThinMud_Ware_ID")));
    setup(ThinWareHousesPrefix, "ThinWareHousesPrefix",
          StatementText(QStringLiteral("ThinWareHousesPrefix")));
    // An alias row needs three keys: the company, the warehouse, and the other company under which
    // the address is kept.
    setup(ThinMudcoWhouseAltAddr, "ThinMudcoWhouseAltAddr",
          StatementText(QStringLiteral("ThinMudcoWhouseAltAddr")),
          QStringLiteral("MUDCOMPANY_WAREHOUSE_ALT_ADDR"),
          {QStringLiteral("MUD_UNIQUENUM"), QStringLiteral("HOUSE_UNIQUENUM"), QStringLiteral("ALT_MUD_UNIQUENUM")},
          QStringLiteral("House_Name"));
    setup(ThinMudCos, "ThinMudCos",
          StatementText(QStringLiteral("ThinMudCos")));

    setup(ThinMudCompany_Wholesalers, "ThinMudCompany_Wholesalers",
          StatementText(QStringLiteral("ThinMudCompany_Wholesalers"), QStringLiteral("MUDCOMPANY_WHOLESALERS_C")),
          QStringLiteral("MUDCOMPANY_WHOLESALERS"), {QStringLiteral("MUD_UNIQUENUM"), QStringLiteral("WHOLE_UNIQUENUM")},
          QStringLiteral("WHOLE_ORDER"));
    setup(ThinWholesalers, "ThinWholesalers",
          StatementText(QStringLiteral("ThinWholesalers")),
          {}, {}, QStringLiteral("MUD_NAME"));
    ThinWholesalers.RowsToReturn = 16;
    setup(ThinMudcompany_Customers, "ThinMudcompany_Customers",
          StatementText(QStringLiteral("ThinMudcompany_Customers")),
          QStringLiteral("MUDCOMPANY_CUSTOMERS"), {QStringLiteral("MUD_UNIQUENUM"), QStringLiteral("CUST_UNIQUENUM")},
          QStringLiteral("Cust_Name"));
    // Must follow the setup call, which has just set umCached because a table was given. The
    // dataset stays in ClientDataSets, but its changes do not wait as cached updates like those of
    // the other lists.
    ThinMudcompany_Customers.SetUpdateMethod(umAfterPost);
    setup(ThinCustomers, "ThinCustomers",
          StatementText(QStringLiteral("ThinCustomers"), QStringLiteral("MUD_UNIQUENUM_MUD_NAME")),
          {}, {}, QStringLiteral("MUD_NAME"));
    ThinCustomers.RowsToReturn = 16;

    ThinMudCompanies.BeforePost = [this](TDataSet* d) { ThinMudCompaniesBeforePost(d); };
    ThinMudCompanies.AfterInsert = [this](TDataSet* d) { ThinMudCompaniesAfterInsert(d); };

    const std::pair<TDataSource*, TDataSet*> sources[] = {
        {&DSThinMudCompanies, &ThinMudCompanies},
        {&DSThinMudBuySells, &ThinMudBuySells},
        {&DSThinMudCompany_Warehouses, &ThinMudCompany_Warehouses},
        {&DSThinWarehouses, &ThinWarehouses},
        {&DSThinWareHousesPrefix, &ThinWareHousesPrefix},
        {&DSThinMudcoWhouseAltAddr, &ThinMudcoWhouseAltAddr},
        {&DSThinMudCos, &ThinMudCos},
        {&DSThinMudCompany_Wholesalers, &ThinMudCompany_Wholesalers},
        {&DSThinWholesalers, &ThinWholesalers},
        {&DSThinMudcompany_Customers, &ThinMudcompany_Customers},
        {&DSThinCustomers, &ThinCustomers}};
    for (const auto& [src, ds] : sources) src->SetDataSet(ds);
    // An edit to one field arrives with that field and is ignored. Only a change without a field
    // refreshes the logo, captions and colours, so they are not redone for single field edits.
    DSThinMudCompanies.OnDataChange = [this](TDataSource*, TField* f) {
        if (!f) DSThinMudCompaniesDataChange();
    };
    DSThinMudCompany_Warehouses.OnDataChange = [this](TDataSource*, TField* f) {
        if (!f) DSThinMudCompany_WarehousesDataChange();
    };
}

// ---------------------------------------------------------------- building

void TFMudCompaniesOptions::BuildMudCompaniesTab()
{
    auto* outer = new QVBoxLayout(Tab_MudCompanies);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->setSpacing(3);
    auto* lay = new QHBoxLayout;
    outer->addLayout(lay, 1);
    auto* left = new QVBoxLayout;
    ELookUpMudCompany = new TLookupEdit(Tab_MudCompanies);
    ELookUpMudCompany->setObjectName(QStringLiteral("ELookUpMudCompany"));
    ELookUpMudCompany->OnChange = [this](TLookupEdit*) { ELookUpMudCompanyChange(); };
    left->addWidget(ELookUpMudCompany);
    DBGridMudCompanies = new TwwDBGrid(Tab_MudCompanies);
    DBGridMudCompanies->setObjectName(QStringLiteral("DBGridMudCompanies"));
    DBGridMudCompanies->SetDataSource(&DSThinMudCompanies);
    DBGridMudCompanies->SetSelected({QStringLiteral("MUD_NAME\t24\tMudCompanies")});
    DBGridMudCompanies->SetReadOnly(true);
    DBGridMudCompanies->setFixedWidth(200);
    DBGridMudCompanies->OnDblClick = [this](TwwDBGrid*) { DBGridMudCompaniesDblClick(); };
    // The order of the tests decides the look. The highlighted row wins, then any status other
    // than T, an empty one included, gets the inactive text colour. Only an active company can get
    // the background that marks tickets, so an inactive one with tickets shows just as inactive.
    DBGridMudCompanies->OnCalcCellColors = [](TGridCell& c, TCellColors& colors) {
        if (c.Highlight) GridCellHighlight(colors);
        else if (c.AsString(QStringLiteral("MUD_STATUS")) != QLatin1String("T")) colors.FontColor = BgrColor(InactiveTextColor);
        else if (!c.Value(QStringLiteral("HAS_TICKETS")).isNull()) colors.Brush = BgrColor(MarkedRowColor);
    };
    left->addWidget(DBGridMudCompanies, 1);
    lay->addLayout(left);

    // The record: label and edit pairs, two to a line where they are short.
    auto* rec = new QGridLayout;
    rec->setVerticalSpacing(2);
    int row = 0, col = 0;
    // Places a label and its edit in a grid of four columns and keeps row and col for the next
    // call. Key, Name and Address are wide and fill rows 0 to 2; City then lands in row 3 at
    // column 0, Province in row 3 at column 2, and Country starts row 4.
    auto addEdit = [&](const QString& caption, const char* field, int width, bool wide) {
        auto* l = new QLabel(caption, Tab_MudCompanies);
        TDBEdit* e = MakeEdit(Tab_MudCompanies, &DSThinMudCompanies, field, width);
        // A wide edit needs a whole line, so if only the left half of the current one is used, the
        // right half stays empty and the edit starts on the next line.
        if (wide && col != 0) {
            ++row;
            col = 0;
        }
        rec->addWidget(l, row, col);
        rec->addWidget(e, row, col + 1, 1, wide ? 3 : 1);
        if (wide || col == 2) {
            ++row;
            col = 0;
        } else {
            col = 2;
        }
        return std::pair{l, e};
    };
    EMudUniqueNum = addEdit(QStringLiteral("Key"), "MUD_UNIQUENUM", 0, true).second;
    // The user never types a key; ThinMudCompaniesBeforePost assigns it when a new company is
    // posted.
    EMudUniqueNum->SetReadOnlyData(true);
    EMudName = addEdit(QStringLiteral("Name"), "MUD_NAME", MudNameWidth, true).second;
    EMudName->SetCharCase(ecUpperCase);
    EAddress = addEdit(QStringLiteral("Address"), "ADDRESS", 40, true).second;
    EAddress->SetCharCase(ecUpperCase);
    ECity = addEdit(QStringLiteral("City"), "CITY", 20, false).second;
    EProvince = addEdit(QStringLiteral("Province / State"), "PROVINCE", 20, false).second;
    ECountry = addEdit(QStringLiteral("Country"), "COUNTRY", 20, false).second;
    // This is the one place that keeps the label as well as the edit, because
    // DSThinMudCompaniesDataChange rewrites the caption to suit the company's country.
    std::tie(LPostalCode, EPostalCode) = addEdit(QStringLiteral("Postal Code"), "POSTALCODE", 12, false);
    LPostalCode->setObjectName(QStringLiteral("LPostalCode"));
    ETel = addEdit(QStringLiteral("Telephone"), "TEL", 14, false).second;
    EFax = addEdit(QStringLiteral("Fax"), "FAX", 14, false).second;
    ECel = addEdit(QStringLiteral("Cellular"), "CEL", 14, false).second;
    EErapNumber = addEdit(QStringLiteral("Erap No"), "ERAP_NUMBER", 80, false).second;
    EEmail = addEdit(QStringLiteral("Email Notification Address"), "EMAIL", 60, true).second;
    EMudBuySellName = addEdit(QStringLiteral("Inventory Location"), "MUDBUYSELL_NAME", 0, true).second;
    // Name and key of the inventory location must change together, so typing is barred and the
    // pair is written by Assign, by Reset or by the posting of a new company.
    EMudBuySellName->SetReadOnlyData(true);
    BtAssignSub = MakeButton(Tab_MudCompanies, "BtAssignSub", QStringLiteral("Assign"));
    BtResetSub = MakeButton(Tab_MudCompanies, "BtResetSub", QStringLiteral("Reset"));
    connect(BtAssignSub, &TColorSpeedButton::clicked, this, [this] { BtAssignSubClick(); });
    connect(BtResetSub, &TColorSpeedButton::clicked, this, [this] { BtResetSubClick(); });

    DBImage = new TDBImage(Tab_MudCompanies);
    DBImage->setObjectName(QStringLiteral("DBImage"));
    DBImage->setFixedSize(160, 80);
    DBImage->setFrameShape(QFrame::Box);
    // Bound to the logo cache and not to ThinMudCompanies. Moving to another company therefore
    // changes the picture only through the LoadMudLogo call in DSThinMudCompaniesDataChange.
    DBImage->SetDataSource(&LogoCache().DSThinMudLogos);
    DBImage->SetDataField(QStringLiteral("LOGO"));
    DBImage->setToolTip(QStringLiteral("Double click to choose a logo picture"));
    // Routes the picture's double clicks to eventFilter, which lets a super user choose a file.
    DBImage->installEventFilter(this);
    BtLogoLoad = MakeButton(Tab_MudCompanies, "BtLogoLoad", QStringLiteral("Show Logo"));
    BtLogoSave = MakeButton(Tab_MudCompanies, "BtLogoSave", QStringLiteral("Save Logo"));
    BtLogoClear = MakeButton(Tab_MudCompanies, "BtLogoClear", QStringLiteral("Clear Logo"));
    connect(BtLogoLoad, &TColorSpeedButton::clicked, this, [this] { BtLogoLoadClick(); });
    connect(BtLogoSave, &TColorSpeedButton::clicked, this, [this] { BtLogoSaveClick(); });
    connect(BtLogoClear, &TColorSpeedButton::clicked, this, [this] { BtLogoClearClick(); });
    auto* logoRow = new QHBoxLayout;
    auto* logoButtons = new QVBoxLayout;
    for (TColorSpeedButton* b : {BtLogoLoad, BtLogoSave, BtLogoClear}) logoButtons->addWidget(b);
    auto* locButtons = new QVBoxLayout;
    for (TColorSpeedButton* b : {BtAssignSub, BtResetSub}) locButtons->addWidget(b);
    locButtons->addStretch(1);
    logoRow->addWidget(DBImage);
    logoRow->addLayout(logoButtons);
    logoRow->addStretch(1);
    logoRow->addLayout(locButtons);
    // After the ten edits the buttons take row 9 and row becomes 10. That empty row gets the
    // stretch, which pushes the dates in row 11 to the bottom.
    rec->addLayout(logoRow, row++, 0, 1, 4);
    rec->setRowStretch(row, 1);
    LDates = new QLabel(Tab_MudCompanies);
    LDates->setObjectName(QStringLiteral("LDates"));
    rec->addWidget(LDates, row + 1, 0, 1, 4);
    lay->addLayout(rec, 1);

    auto* opts = new QGroupBox(QStringLiteral("Options"), Tab_MudCompanies);
    opts->setObjectName(QStringLiteral("GBOptions"));
    auto* ol = new QGridLayout(opts);
    ol->setVerticalSpacing(0);
    int box_n = 0;
    auto box = [&](const char* field, const QString& caption) {
        auto* c = new TwwCheckBox(opts);
        c->setObjectName(QStringLiteral("CB_") + QLatin1String(field));
        c->setText(caption);
        c->SetDataSource(&DSThinMudCompanies);
        c->SetDataField(QLatin1String(field));
        // Fills downwards, ten boxes to a column. Box 9 ends the first column at row 9, box 10
        // starts the second at row 0, and the last one, number 18, sits in row 8 of the second
        // column.
        ol->addWidget(c, box_n % 10, box_n / 10);
        ++box_n;
        return c;
    };
    CBMudStatus = box("MUD_STATUS", QStringLiteral("Active"));
    CBIsMudCompany = box("IS_MUDCOMPANY", QStringLiteral("MudCo"));
    CBPrivateInventory = box("PRIVATE_INVENTORY", QStringLiteral("Private Inventory"));
    CBSequentialTickets = box("SEQUENTIAL_TICKETS", QStringLiteral("Seq Tickets"));
    CBMRPrintRequired = box("MRPRINT_REQUIRED", QStringLiteral("MR / CST Tickets Print Required"));
    CBHasPurchaseOrders = box("HAS_PURCHASE_ORDERS", QStringLiteral("Uses Purchase Orders"));
    CBUseProductValues = box("USE_PRODUCT_VALUES", QStringLiteral("Uses Product Values"));
    CBNavisionType = box("NAVISION_TYPE", QStringLiteral("Navision Type Export"));
    CBAXType = box("AX_TYPE", QStringLiteral("AX Type Export"));
    CBTelForEmergency = box("TEL_FOR_EMERGENCY", QStringLiteral("Use Tel for Emergency"));
    // This caption is only the starting text. DSThinMudCompaniesDataChange rebuilds it for the
    // country of the current company, so a change of wording has to be made in both places.
    CBCanutec = box("CANUTEC", CanutecCaption + QStringLiteral(" only, no House 24 Hours Emergency Number"));
    CBPrintOrigRefID = box("PRINT_ORIG_REF_ID", QStringLiteral("Print Orig Ref ID"));
    CBUseMudStockAsSup = box("USEMUDSTOCKASSUPONSECTICKETS", QStringLiteral("Use MudProduct as Supplier on Secondary Tickets"));
    CBCreateSecDTAsCust = box("CREATE_SEC_DT_AS_CUST", QStringLiteral("Create Secondary DT with Customer address only"));
    CBNoHouseNamePrinted = box("NO_HOUSE_NAME_PRINTED", QStringLiteral("Print no House Name in C/O"));
    CBNoCOLinePrinted = box("NO_CO_LINE_PRINTED", QStringLiteral("Don't Print C/O line"));
    CBPreventDupPOOnMRs = box("PREVENT_DUP_PO_ON_MRS", QStringLiteral("Prevent Dup P.O.'s on MR's"));
    CBPreventDupPOOnDTs = box("PREVENT_DUP_PO_ON_DTS", QStringLiteral("Prevent Dup P.O.'s on DT's"));
    CBSortTicketProducts = box("SORTTICKETPRODUCTS", QStringLiteral("Sort Ticket Product on print"));
    outer->addWidget(opts);
}

void TFMudCompaniesOptions::BuildInvLocationTab()
{
    auto* lay = new QVBoxLayout(Tab_Inv_Location);
    ELookUpMUDBUYSELLs = new TLookupEdit(Tab_Inv_Location);
    ELookUpMUDBUYSELLs->setObjectName(QStringLiteral("ELookUpMUDBUYSELLs"));
    ELookUpMUDBUYSELLs->OnChange = [this](TLookupEdit*) { ELookUpMUDBUYSELLsChange(); };
    lay->addWidget(ELookUpMUDBUYSELLs);
    DBGridMudBuySells = new TwwDBGrid(Tab_Inv_Location);
    DBGridMudBuySells->setObjectName(QStringLiteral("DBGridMudBuySells"));
    DBGridMudBuySells->SetDataSource(&DSThinMudBuySells);
    DBGridMudBuySells->SetSelected({QStringLiteral("MUD_NAME\t40\tInventory Location")});
    DBGridMudBuySells->SetReadOnly(true);
    DBGridMudBuySells->OnDblClick = [this](TwwDBGrid*) { DBGridMudBuySellsDblClick(); };
    // Takes over the handler the company grid has at this moment; a handler assigned to that grid
    // later would not reach this one.
    DBGridMudBuySells->OnCalcCellColors = DBGridMudCompanies->OnCalcCellColors;
    lay->addWidget(DBGridMudBuySells, 1);
}

// ---------------------------------------------------------------- form life

void TFMudCompaniesOptions::FormShow()
{
    TFBase::FormShow();
    const bool super = HasRight(urSuperUser);
    // Without the super user right the inventory location cannot be reassigned and the logo cannot
    // be saved or cleared. Show Logo is left out because DSThinMudCompaniesDataChange decides its
    // visibility for each company. The casts give the mixed widgets one common type for the list.
    for (QWidget* w : {static_cast<QWidget*>(BtAssignSub), static_cast<QWidget*>(BtResetSub),
                       static_cast<QWidget*>(CBIsMudCompany), static_cast<QWidget*>(BtLogoSave),
                       static_cast<QWidget*>(BtLogoClear)})
        w->setVisible(super);
    SetComment(QString());
    SetTabsVisible(true, false, false, false, false, false);
    PageControl->SetActivePage(Tab_MudCompanies);
    // ELookUpMudCompanyChange takes a lone star as an empty pattern, so the list starts without a
    // restriction on the name.
    ELookUpMudCompany->SetLookupText(QStringLiteral("*"));
    // QWidget's own hide: a dialog's would end the opener's modal run, logging off.
    if (FOwnerToHide) FOwnerToHide->QWidget::setVisible(false);
    // Called directly so that the toolbar and tabs are set even when Mud Co's was already the
    // active page.
    PageControlChange();
    FormShown = true;
}

void TFMudCompaniesOptions::FormClose()
{
    TFBase::FormClose();
    FormShown = false;
    // Brings the opener back after FormShow hid it. Without this the user would be left with no
    // window to return to.
    if (FOwnerToHide) FOwnerToHide->show();
    // the opener frees the form once its modal show has returned
    if (FMudCompaniesOptions == this) FMudCompaniesOptions = nullptr;
}

bool TFMudCompaniesOptions::FormCloseQuery()
{
    // The base form may refuse first. After that, closing from any tab other than Mud Co's only
    // leads back to Mud Co's and returns false, so the user has to close once more to leave the
    // form.
    if (!TFBase::FormCloseQuery()) return false;
    if (PageControl->ActivePage() == Tab_MudCompanies) return true;
    SetTabsVisible(true, false, false, false, false, false);
    PageControl->SetActivePage(Tab_MudCompanies);
    PageControlChange();
    return false;
}

void TFMudCompaniesOptions::SetToolbar(bool insert, bool del, bool cancel, bool post)
{
    BtPrint->hide();
    BtInsert->setVisible(insert);
    BtDelete->setVisible(del);
    BtCancel->setVisible(cancel);
    BtPost->setVisible(post);
    // Comes after the visibility changes, because the layout depends on which buttons are now
    // shown.
    AdJustToolBar();
}

void TFMudCompaniesOptions::SetTabsVisible(bool mudCos, bool warehouses, bool wholesalers, bool customers,
                                           bool ticketNo, bool invLocation)
{
    // The tab to be shown first, so that hiding the current one never shows another.
    const std::pair<TTabSheet*, bool> tabs[] = {{Tab_MudCompanies, mudCos}, {Tab_Warehouses, warehouses},
                                                {Tab_Wholesalers, wholesalers}, {Tab_Customers, customers},
                                                {Tab_TicketNo, ticketNo}, {Tab_Inv_Location, invLocation}};
    for (const auto& [tab, visible] : tabs)
        if (visible) tab->SetTabVisible(true);
    for (const auto& [tab, visible] : tabs)
        if (!visible) tab->SetTabVisible(false);
}

void TFMudCompaniesOptions::SetComment(const QString& line1, const QString& line2)
{
    LComment1->setText(line1);
    LComment2->setText(line2);
}

// Zero or less means there is no saved company to work on: a new record has key 0 until
// ThinMudCompaniesBeforePost gives it one. Callers that load logos or open the detail tabs test
// for this.
int TFMudCompaniesOptions::CompanyKey() const { return FieldInt(ThinMudCompanies, QStringLiteral("MUD_UNIQUENUM")); }
QString TFMudCompaniesOptions::CompanyName() const { return FieldText(ThinMudCompanies, QStringLiteral("MUD_NAME")); }

void TFMudCompaniesOptions::ShowTab(TTabSheet* tab)
{
    // The tab is made visible before it is activated. PageControlChange then applies the tab's own
    // rules, which also settle which other tabs stay visible.
    tab->SetTabVisible(true);
    PageControl->SetActivePage(tab);
    PageControlChange();
}

void TFMudCompaniesOptions::PageControlChange()
{
    TTabSheet* tab = PageControl->ActivePage();
    const bool super = HasRight(urSuperUser);
    if (tab == Tab_MudCompanies) {
        SetComment(QString());
        SetTabsVisible(true, false, false, false, false, false);
        SetToolbar(true, true, true, true);
    } else if (tab == Tab_Inv_Location) {
        // The choice is made by double clicking the grid, so none of the toolbar's buttons apply
        // here.
        SetToolbar(false, false, false, false);
        SetTabsVisible(true, false, false, false, false, true);
        SetComment(CompanyName());
        // The star is removed from a copy, so the edit keeps its text until the next line resets
        // it. A lone star gives the pattern %, which matches any name.
        ThinOpen(&ThinMudBuySells, {ELookUpMUDBUYSELLs->text().remove(u'*') + QStringLiteral("%")});
        ELookUpMUDBUYSELLs->SetLookupText(QStringLiteral("*"));
    } else if (tab == Tab_Warehouses) {
        SetToolbar(true, true, true, true);
        // The Mud Co's tab is hidden while the company's details are open, so the way back to the
        // list is to close, which FormCloseQuery turns into a return. Warehouses and Wholesalers
        // need the super user right, Customers the sub-admin right.
        SetTabsVisible(false, super, super, HasRight(urSubAdmin), false, false);
        SetComment(CompanyName());
        OpenWarehouseLists();
    } else if (tab == Tab_TicketNo) {
        SetToolbar(false, false, true, true);
        SetTabsVisible(false, super, false, false, super, false);
        GBTicketNumbers->setTitle(QStringLiteral("Ticket Numbering Setup for ") + CompanyName());
        SetComment(CompanyName(), FieldText(ThinMudCompany_Warehouses, QStringLiteral("HOUSE_NAME")));
        // The numbers belong to the warehouse that is current in ThinMudCompany_Warehouses, so
        // that list has to be open on the wanted row before this tab is entered.
        ThinOpen(&ThinWareHousesPrefix, {FieldInt(ThinMudCompany_Warehouses, QStringLiteral("HOUSE_UNIQUENUM"))});
        // The label and the two edits at index 6 form one line of the numbering setup, shown only
        // where the login's warehouse is flagged as a manufacturing plant. The three must be shown
        // or hidden together.
        const bool plant = QVN_Login().WarehouseOptionFlags.ManufacturePlant;
        LFamily[6]->setVisible(plant);
        EStartNo[6]->setVisible(plant);
        ECurNo[6]->setVisible(plant);
    } else if (tab == Tab_Wholesalers) {
        SetToolbar(true, true, true, true);
        SetTabsVisible(false, super, super, HasRight(urSubAdmin), false, false);
        SetComment(CompanyName());
        OpenWholesalers();
    } else if (tab == Tab_Customers) {
        SetToolbar(true, true, true, true);
        SetTabsVisible(false, super, super, HasRight(urSubAdmin), false, false);
        SetComment(CompanyName());
        OpenCustomers();
    }
}

// ---------------------------------------------------------------- company list

void TFMudCompaniesOptions::ELookUpMudCompanyChange()
{
    // Swallows exactly one change. BtAssignSubClick sets the flag so that the next lookup event
    // does not reopen the list and lose the company being assigned.
    if (SkipNextLookup) {
        SkipNextLookup = false;
        return;
    }
    // Reopening the list would replace the rows being edited, so nothing is looked up while there
    // is unsaved work. A hidden or disabled edit is ignored as well.
    if (!ELookUpMudCompany->isVisible() || !ELookUpMudCompany->isEnabled() || NeedToPost()) return;
    BeginWait();
    const bool super = HasRight(urSuperUser);
    // The query runs when PrepareLookupText asks for it, or when the list has not been opened yet,
    // whatever the text is.
    if (PrepareLookupText(ELookUpMudCompany, FLastMudLookup) || !ThinMudCompanies.Active()) {
        ELookUpMudCompany->SetBusy(true);
        QString pattern = FLastMudLookup == QLatin1String("*") ? QString() : FLastMudLookup;
        try {
            // Passes the name pattern, the user and the status pattern. Typing bar becomes BAR%. A
            // super user passes % as status and also gets inactive companies, while others pass T,
            // the value the grid treats as active.
            ThinOpen(&ThinMudCompanies, {pattern.toUpper() + QStringLiteral("%"), QVN_Login().UserUniqueNum,
                                         super ? QStringLiteral("%") : QStringLiteral("T")});
            // Puts a super user back on the company remembered in the registry. Missing or
            // non-numeric text converts to 0, which the test below skips, and if Locate finds
            // nothing the list stays where it is.
            const int prev = ReadRegistryString(QStringLiteral("Prev_Mud_UniqueNum")).toInt();
            if (super && prev > 0)
                ThinMudCompanies.Locate(QStringLiteral("MUD_UNIQUENUM"), prev, {});
        } catch (const std::exception&) {
            // the socket's handler has shown a server error
        }
        ELookUpMudCompany->SetBusy(false);
    }
    EndWait();
}

void TFMudCompaniesOptions::DSThinMudCompaniesDataChange()
{
    if (!HasRow(&ThinMudCompanies)) return;
    const int own = CompanyKey();
    // The location name is black when the company is its own inventory location and coloured when
    // it points to another one. The two keys are compared, not the names.
    QPalette p = EMudBuySellName->palette();
    p.setColor(QPalette::Text, FieldInt(ThinMudCompanies, QStringLiteral("MUDBUYSELL_UNIQUENUM")) == own
                                   ? QColor(Qt::black)
                                   : BgrColor(0x0000DD));
    EMudBuySellName->setPalette(p);
    LDates->setText(QStringLiteral("Entered: ") + FieldText(ThinMudCompanies, QStringLiteral("DATE_ENTERED")) +
                    QStringLiteral("   Modified: ") + FieldText(ThinMudCompanies, QStringLiteral("DATE_MODIFIED")));
    // What follows serves only the Mud Co's tab. Leaving here keeps logos from being loaded while
    // the user works on another tab.
    if (PageControl->ActivePage() != Tab_MudCompanies) return;
    BtLogoLoad->setVisible(FieldInt(ThinMudCompanies, QStringLiteral("LOGOSIZE")) != 0);
    // A company being inserted has no key yet, so no logo can be looked up for it. A failed load
    // is ignored, because otherwise merely moving through the list would raise messages.
    if (own > 0) {
        try {
            LogoCache().LoadMudLogo(own, false);
        } catch (const std::exception&) {
        }
    }
    const QString country = FieldText(ThinMudCompanies, QStringLiteral("COUNTRY"));
    // Any country containing USA in upper or lower case gets the Chemtrec caption; anything else,
    // an empty country included, gets the Canutec one. Only the caption changes, the field behind
    // the box is still CANUTEC.
    CBCanutec->setText((country.toUpper().contains(QLatin1String("USA")) ? ChemtrecCaption : CanutecCaption) +
                       QStringLiteral(" only, no House 24 Hours Emergency Number"));
    LPostalCode->setText(PostalCodeLabel(country.trimmed().toUpper()));
}

void TFMudCompaniesOptions::ThinMudCompaniesAfterInsert(TDataSet* ds)
{
    // The defaults are meant for blank records, so a row that already carries a key is left as it
    // is.
    if (FieldInt(ds, QStringLiteral("MUD_UNIQUENUM")) != 0) return;
    ds->FieldByName(QStringLiteral("MUD_STATUS"))->SetAsString(QStringLiteral("T"));
    ds->FieldByName(QStringLiteral("IS_MUDCOMPANY"))->SetAsString(QStringLiteral("T"));
    // Writes an explicit F, so that these flags are stored as a clear no and not as null.
    for (const char* f : {"CANUTEC", "MRPRINT_REQUIRED", "SEQUENTIAL_TICKETS", "USEMUDSTOCKASSUPONSECTICKETS",
                          "CREATE_SEC_DT_AS_CUST", "HAS_PURCHASE_ORDERS", "USE_PRODUCT_VALUES", "TEL_FOR_EMERGENCY",
                          "PRINT_ORIG_REF_ID", "NAVISION_TYPE", "AX_TYPE"})
        ds->FieldByName(QLatin1String(f))->SetAsString(QStringLiteral("F"));
}

void TFMudCompaniesOptions::ThinMudCompaniesBeforePost(TDataSet* ds)
{
    // The cleaned, upper case name is written back before the checks, so the name that is tested
    // is the one that will be stored.
    const QString name = CleanFieldText(FieldText(ds, QStringLiteral("MUD_NAME")).toUpper());
    ds->FieldByName(QStringLiteral("MUD_NAME"))->SetAsString(name);
    ds->FieldByName(QStringLiteral("ADDRESS"))->SetAsString(CleanFieldText(FieldText(ds, QStringLiteral("ADDRESS")).toUpper()));
    // There is no return after RefuseAndRetry here or below: the code counts on that call not
    // coming back, so that a refused record never reaches the key assignment.
    if (name.isEmpty()) {
        RefuseAndRetry(QStringLiteral("Mud Company Name Missing"));
    }
    // Needed besides the limit in the edit, which sees only the user's typing and not values set
    // by code. A name of 40 characters passes, one of 41 is refused.
    if (name.size() > MudNameWidth) {
        RefuseAndRetry(QStringLiteral("Mud Company Name longer than %1 characters").arg(MudNameWidth));
    }
    // A company saved under its old name finds itself, so a match counts only if its key differs.
    // Company 12 finding row 12 passes, while a new record with key 0 finding row 12 under the
    // same name is refused.
    if (ThinOpen(&ThinMudCompaniesName, {name, QString(), QString()}) &&
        FieldInt(ThinMudCompaniesName, QStringLiteral("MUD_UNIQUENUM")) != FieldInt(ds, QStringLiteral("MUD_UNIQUENUM")) &&
        FieldText(ThinMudCompaniesName, QStringLiteral("MUD_NAME")) == name) {
        RefuseAndRetry(QStringLiteral("MudCompany ") + name + QStringLiteral(" with the same Name is already present"));
    }
    // Key 0 marks a new company. The number is drawn after the checks, so a refused record does
    // not use one up.
    if (FieldInt(ds, QStringLiteral("MUD_UNIQUENUM")) == 0) {
        const int key = DM->UniqueNum();
        ds->FieldByName(QStringLiteral("MUD_UNIQUENUM"))->SetAsInteger(key);
        // A new company is its own inventory location.
        if (FieldInt(ds, QStringLiteral("MUDBUYSELL_UNIQUENUM")) == 0) {
            // Key and name are set as a pair, and only when no location has been chosen. One
            // assigned before the first post is kept.
            ds->FieldByName(QStringLiteral("MUDBUYSELL_UNIQUENUM"))->SetAsInteger(key);
            ds->FieldByName(QStringLiteral("MUDBUYSELL_NAME"))->SetAsString(name);
        }
    }
    // Anything but an explicit F becomes T, so an empty value counts as a mud company.
    if (FieldText(ds, QStringLiteral("IS_MUDCOMPANY")) != QLatin1String("F"))
        ds->FieldByName(QStringLiteral("IS_MUDCOMPANY"))->SetAsString(QStringLiteral("T"));
    ds->FieldByName(QStringLiteral("UPDATED_BY"))->SetAsString(QStringLiteral("A"));
}

void TFMudCompaniesOptions::BtInsertClick()
{
    TTabSheet* tab = PageControl->ActivePage();
    // On the link tabs, inserting means taking over the selected candidate, so the button runs the
    // same code as a double click in the candidate grid.
    if (tab == Tab_Warehouses) return DBGridWarehousesDblClick();
    if (tab == Tab_Wholesalers) return DBGridWholesalersDblClick();
    if (tab == Tab_Customers) return DBGridCustomersDblClick();
    if (tab != Tab_MudCompanies || !ThinMudCompanies.Active()) return;
    TFBase::BtInsertClick();
    // Moving to the first row makes Insert place the blank record at the top of the list.
    ThinMudCompanies.First();
    ThinMudCompanies.Insert();
    SafeSetFocus(EMudName);
}

void TFMudCompaniesOptions::BtDeleteClick()
{
    TTabSheet* tab = PageControl->ActivePage();
    // The Warehouses tab has two lists that can lose a row, and the focus decides which one is
    // meant. This is tested before the base call, so deleting an alias does not go through the
    // base form's delete handling.
    if (tab == Tab_Warehouses && DBGridAlternateAddress->hasFocus()) return DeleteAlias();
    TFBase::BtDeleteClick();
    TDataSet* target = nullptr;
    // On the Customers tab the focus chooses again: the candidate list if its grid has the focus,
    // otherwise the customers linked to the company.
    if (tab == Tab_MudCompanies) target = &ThinMudCompanies;
    else if (tab == Tab_Warehouses) target = &ThinMudCompany_Warehouses;
    else if (tab == Tab_Wholesalers) target = &ThinMudCompany_Wholesalers;
    else if (tab == Tab_Customers) target = DBGridCustomers->hasFocus() ? &ThinCustomers : &ThinMudcompany_Customers;
    if (!HasRow(target)) return;
    try {
        // EAbort means the delete was refused or called off, so it ends here without a message.
        // Other errors go on to the caller.
        target->Delete();
    } catch (const EAbort&) {
    }
    // The customer links are not kept as cached updates, so DeleteMode is dropped at once and not
    // left on until a Post.
    if (target == &ThinMudcompany_Customers || target == &ThinCustomers) DeleteMode = false;
}

void TFMudCompaniesOptions::BtCancelClick()
{
    // Closes the alias picker before the base form cancels, so that no company can be picked for
    // an alias that is being given up.
    if (PageControl->ActivePage() == Tab_Warehouses) {
        DBGridMudCos->hide();
        ELookUpMudCos->hide();
    }
    TFBase::BtCancelClick();
    AliasPending = false;
}

void TFMudCompaniesOptions::BtPostClick()
{
    TTabSheet* tab = PageControl->ActivePage();
    // Hold the warehouse row's two keys from before the post, because the reopening below loses
    // the position.
    int house = 0, company = 0;
    try {
        if (tab == Tab_Warehouses) {
            DBGridMudCos->hide();
            ELookUpMudCos->hide();
            // A pending alias is posted on its own, without the warehouse checks or the reopening
            // below. The flag is cleared before the post, so it does not stay set if the post
            // throws.
            if (AliasPending) {
                AliasPending = false;
                TFBase::BtPostClick();
                return;
            }
            house = FieldInt(ThinMudCompany_Warehouses, QStringLiteral("HOUSE_UNIQUENUM"));
            company = CompanyKey();
            if (!CheckWarehouseIds()) return;
        }
        if (tab == Tab_TicketNo && !CheckStartNumbers()) return;
        // A refused post ends in the EAbort handler, which returns before any list is reopened, so
        // the user's entries remain for correction.
        TFBase::BtPostClick();
    } catch (const EAbort&) {
        return;
    }
    ShowAliasGrid();
    // After a server error the lists may show changes the server did not take, so they are read
    // again.
    if (SQLErrorRaised) ReopenTabLists();
    if (tab == Tab_Warehouses) {
        ThinWarehouses.ReopenKeepPosition();
        ThinMudCompany_Warehouses.Reopen();
        // Warehouse and company are both needed to find the link row, and the values must follow
        // the order of the field names. House is still 0 if there was no warehouse row, and then
        // nothing is located.
        if (house > 0)
            ThinMudCompany_Warehouses.Locate(QStringLiteral("House_Uniquenum;Mud_Uniquenum"),
                                             QVariantList{house, company}, {});
    } else if (tab == Tab_Wholesalers) {
        ThinWholesalers.ReopenKeepPosition();
    } else if (tab == Tab_Customers) {
        ThinCustomers.ReopenKeepPosition();
    }
}

void TFMudCompaniesOptions::ReopenTabLists()
{
    TTabSheet* tab = PageControl->ActivePage();
    auto reopen = [](TThinClientDataSet& ds) {
        // A list that was never opened is left closed, so recovering from an error does not start
        // queries the user has not asked for.
        if (ds.Active()) ds.ReopenKeepPosition();
    };
    if (tab == Tab_MudCompanies) reopen(ThinMudCompanies);
    else if (tab == Tab_Warehouses || tab == Tab_TicketNo) {
        reopen(ThinMudCompany_Warehouses);
        reopen(ThinWarehouses);
    } else if (tab == Tab_Wholesalers) {
        reopen(ThinMudCompany_Wholesalers);
        reopen(ThinWholesalers);
    } else if (tab == Tab_Customers) {
        reopen(ThinMudcompany_Customers);
        reopen(ThinCustomers);
    }
    // Outside the tab tests because the location list can be open from an earlier visit, whichever
    // tab is active now.
    reopen(ThinMudBuySells);
}

// ---------------------------------------------------------------- logo

void TFMudCompaniesOptions::BtLogoLoadClick()
{
    if (CompanyKey() <= 0) return;
    try {
        // Unlike the quiet load when the row changes, this one was asked for by the user, so a
        // failure is shown.
        LogoCache().LoadMudLogo(CompanyKey(), true);
    } catch (const std::exception& e) {
        ShowMessageBox(QString::fromUtf8(e.what()), mtError, mbOK);
    }
}

bool TFMudCompaniesOptions::LoadLogoFile(const QString& fileName)
{
    // QImage judges the file by whether it can be decoded; one it cannot read gives a null image.
    // The same refusal covers a company that has no key yet.
    const QImage image(fileName);
    if (image.isNull() || CompanyKey() <= 0) {
        ShowMessageBox(QStringLiteral("Not a picture: ") + fileName, mtError, mbOK);
        return false;
    }
    QByteArray bmp;
    QBuffer buf(&bmp);
    buf.open(QIODevice::WriteOnly);
    image.save(&buf, "BMP");
    // Brings this company's row into the cache before editing. Otherwise the picture could be
    // written to the row of the company loaded before.
    LogoCache().LoadMudLogo(CompanyKey(), false);
    TThinDataSet& cache = LogoCache().ThinMudLogos;
    cache.Edit();
    cache.SetBlobData(cache.FieldByName(QStringLiteral("LOGO")), bmp);
    // Changes only the cached copy, which DBImage shows at once. The server gets the picture when
    // BtLogoSaveClick runs.
    cache.Post();
    return true;
}

void TFMudCompaniesOptions::BtLogoSaveClick()
{
    const int key = CompanyKey();
    if (key <= 0 || !AskYes(QStringLiteral("Update Logo?"))) return;
    TThinDataSet& cache = LogoCache().ThinMudLogos;
    try {
        LogoCache().LoadMudLogo(key, false);
        // The picture is read from the cache below, so an edit still open there is posted first.
        if (cache.State() != dsBrowse) cache.Post();
        // Leaves before the banner is shown if the server row cannot be opened, so there is no
        // banner to take down on this path.
        if (!ThinOpen(&ThinMudLogosLoad, {key})) return;
        ShowUpdatingLogo(QStringLiteral("Updating Server Copy of Logo for ") + CompanyName(), this);
        // The server keeps logos as JPEG; the cache holds the picture as a bitmap.
        const QByteArray cached = cache.GetBlobData(cache.FieldByName(QStringLiteral("LOGO")));
        QByteArray jpeg;
        // With no picture in the cache jpeg stays empty, and the branch below then clears the
        // server's logo and sets the size to 0.
        if (!cached.isEmpty()) {
            QBuffer buf(&jpeg);
            buf.open(QIODevice::WriteOnly);
            QImage::fromData(cached).save(&buf, "JPG", 90);
        }
        ThinMudLogosLoad.Edit();
        TField* logo = ThinMudLogosLoad.FieldByName(QStringLiteral("LOGO"));
        if (jpeg.isEmpty()) {
            logo->Clear();
            ThinMudLogosLoad.FieldByName(QStringLiteral("LOGOSIZE"))->SetAsInteger(0);
        } else {
            ThinMudLogosLoad.SetBlobData(logo, jpeg);
            // The size is that of the JPEG as stored, not of the cached bitmap. A LOGOSIZE other
            // than 0 is what makes DSThinMudCompaniesDataChange offer Show Logo, so blob and size
            // must be written together.
            ThinMudLogosLoad.FieldByName(QStringLiteral("LOGOSIZE"))->SetAsInteger(int(jpeg.size()));
        }
        ThinMudLogosLoad.FieldByName(QStringLiteral("LOGODATE"))->SetAsDateTime(QDateTime::currentDateTime());
        ThinMudLogosLoad.Post();
        // The dataset is cached, so Post alone keeps the change local; this call sends it to the
        // server. It is made here because the dataset is not in ClientDataSets and the toolbar's
        // Post does not reach it.
        ThinMudLogosLoad.ApplyCachedUpdates(2);
        FreeUpdatingLogo();
    } catch (const std::exception& e) {
        // The banner is taken down on the error path too, before the message box opens.
        FreeUpdatingLogo();
        EndWait();
        ShowMessageBox(QString::fromUtf8(e.what()), mtError, mbOK);
    }
}

void TFMudCompaniesOptions::BtLogoClearClick()
{
    const int key = CompanyKey();
    if (key <= 0) return;
    TThinDataSet& cache = LogoCache().ThinMudLogos;
    LogoCache().LoadMudLogo(key, false);
    cache.Edit();
    cache.FieldByName(QStringLiteral("LOGO"))->Clear();
    cache.Post();
    // Takes effect on the server at once, so the toolbar's Cancel cannot bring the logo back.
    ExecSQLAndCommit(StatementText(QStringLiteral("Update_MUDCOMPANIES"), {}, {{QStringLiteral("KEY"), key}}));
    // The local copy is named after the key, for example 12.jpg for company 12. If there is no
    // such file, remove just returns false.
    if (HasRight(urSuperUser)) QFile::remove(GetLogoFileDir() + QLatin1Char('/') + QString::number(key) + ".jpg");
}

bool TFMudCompaniesOptions::eventFilter(QObject* watched, QEvent* e)
{
    // For a super user the double click is consumed even if the file dialog is cancelled. Other
    // users' clicks go on to the base form's filter.
    if (watched == DBImage && e->type() == QEvent::MouseButtonDblClick && HasRight(urSuperUser)) {
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Select a Logo"), QString(),
                                                          QStringLiteral("Pictures (*.jpg *.jpeg *.png *.bmp *.JPG *.JPEG *.PNG *.BMP)"));
        if (!file.isEmpty()) LoadLogoFile(file);
        return true;
    }
    return TFBase::eventFilter(watched, e);
}

// ---------------------------------------------------------------- inventory location

void TFMudCompaniesOptions::BtAssignSubClick()
{
    if (!HasRow(&ThinMudCompanies)) return;
    SafeSetFocus(EMudBuySellName);
    // Set before the tab changes, so that a lookup event caused by the switch is already covered.
    SkipNextLookup = true;
    SetTabsVisible(true, false, false, false, false, true);
    ShowTab(Tab_Inv_Location);
}

void TFMudCompaniesOptions::ELookUpMUDBUYSELLsChange()
{
    if (!ELookUpMUDBUYSELLs->isVisible() || !ELookUpMUDBUYSELLs->isEnabled()) return;
    BeginWait();
    if (PrepareLookupText(ELookUpMUDBUYSELLs, FLastBuySellLookup)) {
        // Works as in the company lookup: a lone star becomes %, and bar becomes BAR%. There is no
        // status or user to pass here.
        const QString pattern = FLastBuySellLookup == QLatin1String("*") ? QString() : FLastBuySellLookup;
        try {
            ThinOpen(&ThinMudBuySells, {pattern.toUpper() + QStringLiteral("%")});
        } catch (const std::exception&) {
        }
    }
    EndWait();
}

void TFMudCompaniesOptions::DBGridMudBuySellsDblClick()
{
    if (!HasRow(&ThinMudBuySells) || !HasRow(&ThinMudCompanies)) return;
    try {
        // Copies the location's key and name into the current company in one edit. The Post runs
        // ThinMudCompaniesBeforePost and stays a cached change, so the toolbar's Post is still
        // needed to save it.
        ThinMudCompanies.Edit();
        ThinMudCompanies.FieldByName(QStringLiteral("MUDBUYSELL_UNIQUENUM"))
            ->SetAsInteger(FieldInt(ThinMudBuySells, QStringLiteral("MUD_UNIQUENUM")));
        ThinMudCompanies.FieldByName(QStringLiteral("MUDBUYSELL_NAME"))
            ->SetAsString(FieldText(ThinMudBuySells, QStringLiteral("MUD_NAME")));
        ThinMudCompanies.Post();
    } catch (const std::exception&) {
    }
    // Goes back to the company list whether or not the assignment succeeded.
    ShowTab(Tab_MudCompanies);
    // Called directly so that the location's colour follows the new assignment, since changes to
    // single fields are ignored by the data source handler.
    DSThinMudCompaniesDataChange();
}

void TFMudCompaniesOptions::BtResetSubClick()
{
    if (!HasRow(&ThinMudCompanies)) return;
    SafeSetFocus(EMudBuySellName);
    if (!AskYes(QStringLiteral("Reset Inventory Location?"))) return;
    try {
        ThinMudCompanies.Edit();
        // Pointing the location at the company's own key is what reset means;
        // DSThinMudCompaniesDataChange then shows the name in black.
        ThinMudCompanies.FieldByName(QStringLiteral("MUDBUYSELL_UNIQUENUM"))->SetAsInteger(CompanyKey());
        ThinMudCompanies.FieldByName(QStringLiteral("MUDBUYSELL_NAME"))->SetAsString(CompanyName());
        ThinMudCompanies.Post();
    } catch (const EAbort&) {
    }
    DSThinMudCompaniesDataChange();
}

void TFMudCompaniesOptions::DBGridMudCompaniesDblClick()
{
    // The detail lists are opened by the company's key, so a new record must be saved first, and
    // unsaved edits keep the user on this tab.
    if (!HasRow(&ThinMudCompanies) || CompanyKey() <= 0 || NeedToPost()) return;
    try {
        // Entering the tab runs PageControlChange, which opens the warehouse lists. An error from
        // there is not passed on to the grid's double click.
        ShowTab(Tab_Warehouses);
    } catch (const std::exception&) {
    }
}
