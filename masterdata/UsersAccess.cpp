// TFUsers: the rights box, and the access pages with a manager's limits.

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "masterdata/Users.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/StatusBar.h"
#include "statements/StatementRegistry.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Indexed by the size of a box's Group. LayoutRights goes the other way and searches this array
// for the box's Tag to get the column back: group 3 is stored as 33333 and found again as 3. Tags
// and groups must therefore stay one to one.
constexpr int GroupTag[] = {0, 11111, 22222, 33333, 44444};
// Left edge of each column before zooming. The entry for group 0 keeps the index equal to the
// group; no box of that group is ever placed.
constexpr int GroupLeft[] = {0, 4, 126, 234, 420};

// One row per check box, read by BuildRightsBox. The sign of Group carries a second fact: -4
// belongs to column 4 but stays hidden there, while its box is still created and bound to its
// column in the user record.
struct TRightBox {
    const char* Name;
    const char* Caption;
    const char* Column;  // nullptr: the partner-company column
    int Group;           // 0: never shown; negative: always hidden in that column
};

// In tab order, which is the order the box lays them out in.
const TRightBox RightBoxes[] = {
    {"DBCMudCompany", "Mud Company", "IS_MUDCOMPANY", 1},
    {"DBCWareHouse", "WareHouse", "IS_WAREHOUSE", 1},
    {"DBCCanVoidTickets", "Can Void Tickets", "IS_CANVOIDTICKETS", 1},
    {"DBCCanSetAlterDatePosted", "Can Edit Date upon Posting", "IS_CANSETDATEPOSTED", 1},
    {"DBCCanMakeQTsQuotes", "Can Make QT's Quotes", "IS_CAN_MAKE_QUOTES", -1},
    {"DBCanFreezeTickets", "Lock/Unlock Processed Tickets", "IS_CANFREEZETICKETS", 1},
    {"DBCCanEditMudcompanies", "Can Edit Mudcompanies", "IS_CANEDITMUDCOMPANIES", 1},
    {"DBCCanEditCustomers", "Can Edit Customers", "IS_CANEDITCUSTOMERS", 1},
    {"DBCCanEditWholesalers", "Can Edit Wholesalers", "IS_CANEDITWHOLESALERS", 1},
    {"DBCCanEditSuppleirs", "Can Edit Suppliers", "IS_CANEDITSUPPLIERS", 1},
    {"DBCCanEditWellsites", "Can Edit Well Sites", "IS_CANEDITWELLSITES", 1},
    {"DBCManagePOs", "Can Manage PO's", "IS_MANAGEPURCHASEORDERS", -1},
    {"DBCAdministration", "Administration", "IS_ADMIN", 2},
    {"DBCUserManager", "User Manager", "IS_MANAGER", 3},
    {"DBCSubAdmin", "Sub Admin", "IS_SUBADMIN", 3},
    {"DBCanDeleteProducts", "Can Delete Products", "IS_CANDELETEPRODUCTS", 3},
    {"DBCCanUpdateDatePosted", "Correct Posted Ticket Dates", "IS_CANUPDATEDATEPOSTED", 3},
    {"DBCCanAddSerices", "Can Add TT Services", "IS_CANADDTRUCKINGSERVICES", 3},
    {"DBCCanCorrectLSDs", "Correct Posted Ticket LSD's", "IS_CANCORRECTLSDS", 3},
    {"DBCMudCoCustomer", "MudCo Customer", "IS_CUSTOMER", 0},
    {"DBCWEBAccess", "WEB Access", "IS_WEB", 0},
    {"DBCCanCorrectPostedTickets", "Can Correct Posted Tickets", "IS_CANCORRECTTICKETS", 3},
    {"DBCanEditProducts", "Can Edit Mud Products", "IS_CANEDITPRODUCTS", 3},
    {"DBCCanEditProductValues", "Edit Product Prices", "IS_CANEDITPRODUCTVALUES", 3},
    {"DBCCanMakeDT", "Can Create DT's", "IS_CANMAKEDT", 4},
    {"DBCCanMakeST", "Can Create ST's", "IS_CANMAKEST", 4},
    {"DBCCanMakeCT", "Can Create CT's", "IS_CANMAKECT", 4},
    {"DBCCanMakeMR", "Can Create MR's", "IS_CANMAKEMR", 4},
    {"DBCCanMakeAT", "Can Create AT's", "IS_CANMAKEAT", 4},
    {"DBCCanMakeFT", "Can Create FT's", "IS_CANMAKEFT", 4},
    {"DBCCanMakePR", "Can Create PR's", "IS_CANMAKEPR", 4},
    {"DBCCanMakeTT", "Can Create TT's", "IS_CANMAKETT", 4},
    {"DBCCanMakeVT", "Can Create VT's", "IS_CANMAKEVT", 4},
    {"DBCCanMakePO", "Can Create PO's", "IS_CANMAKEPO", -4},
    {"DBCCanBlockCustomersTickets", "Block Customer Tickets", nullptr, 1},
};

// The parent widget owns the grid, so nothing here deletes it, while the data source stays with
// the form. Each column string is split by tabs: field name, width, title and, for some, a fourth
// part.
TwwDBGrid* Grid(QWidget* parent, const char* name, TDataSource* ds, const QStringList& columns, bool readOnly)
{
    auto* g = new TwwDBGrid(parent);
    g->setObjectName(name);
    g->SetDataSource(ds);
    g->SetSelected(columns);
    g->SetReadOnly(readOnly);
    return g;
}

// The background has one winner, the highlight before the stock mark, but the text colour is
// decided separately, so a highlighted row of an inactive company still gets the inactive text
// colour. HAS_STOCK is tested for null only; its value makes no difference.
void MudColors(TGridCell& cell, TCellColors& colors)
{
    if (cell.Highlight) GridCellHighlight(colors);
    else if (!cell.Value(QStringLiteral("HAS_STOCK")).isNull()) colors.Brush = BgrColor(MarkedRowColor);
    // This has to follow the highlight, so that the inactive colour has the last word on the text.
    if (cell.AsString(QStringLiteral("MUD_STATUS")) != QLatin1String("T")) colors.FontColor = BgrColor(InactiveTextColor);
}

}  // namespace

// Every status other than "T" counts as inactive here, an empty one included, whereas HouseColors
// greys the text only for "F".
void TFUsers::DBGridWarehouse_Users_ROCalcCellColors(TGridCell& cell, TCellColors& colors)
{
    if (cell.Highlight) GridCellHighlight(colors);
    if (cell.AsString(QStringLiteral("HOUSE_STATUS")) != QLatin1String("T"))
        colors.FontColor = BgrColor(InactiveTextColor);
}

namespace {

// Serves both grids of the "Warehouses" page. A warehouse with no status keeps the normal text
// colour, because only an explicit "F" is greyed.
void HouseColors(TGridCell& cell, TCellColors& colors)
{
    if (cell.Highlight) GridCellHighlight(colors);
    if (cell.AsString(QStringLiteral("HOUSE_STATUS")) == QLatin1String("F")) colors.FontColor = BgrColor(InactiveTextColor);
}

}  // namespace

// Creates a bound box for every table row, including those that will not be seen; LayoutRights
// decides later what shows and where. It must run first, since LayoutRights walks RightsBoxes and
// uses the two pointers set at the end here.
void TFUsers::BuildRightsBox(QWidget* parent)
{
    GroupBoxClassification = new QGroupBox(QStringLiteral("User Classification and Rights"), parent);
    GroupBoxClassification->setObjectName("GroupBoxClassification");
    for (const TRightBox& r : RightBoxes) {
        auto* box = new TwwCheckBox(GroupBoxClassification);
        box->setObjectName(QLatin1String(r.Name));
        box->setText(QLatin1String(r.Caption));
        // The sign is dropped for the Tag, so -1 and 1 both give 11111. The hidden mark is kept
        // apart in the "alwaysHidden" property, which LayoutRights reads.
        box->SetTag(GroupTag[std::abs(r.Group)]);
        box->SetDataSource(&DSUsers);
        box->SetDataField(QLatin1String(r.Column ? r.Column : PartnerCompanyColumn));
        if (r.Group < 0) box->setProperty("alwaysHidden", true);
        RightsBoxes.push_back(box);
        // The screen font turns the captions bold when the window is first activated, after
        // the layout: the boxes are measured again then.
        box->installEventFilter(this);
    }
    // Found by object name, so these strings must match the names in the table: LayoutRights uses
    // both pointers without a null test.
    DBCAdministration = GroupBoxClassification->findChild<TwwCheckBox*>("DBCAdministration");
    DBCUserManager = GroupBoxClassification->findChild<TwwCheckBox*>("DBCUserManager");
}

// The row step is zoomed before it is multiplied, which keeps the spacing of all rows equal at any
// zoom. With no zoom, group 3 and index 2 give x = 234 and y = 12 + 2 * 14 = 40.
QPoint TFUsers::RightsBoxPosition(int group, int index)
{
    return {Zoomed(GroupLeft[group]), Zoomed(12) + index * Zoomed(14)};
}

// Each box passes up to three tests: its column and hidden mark, the special rule for the
// Administration and User Manager boxes, and, for someone who manages others, his own rights.
// Those that pass are stacked in their column in table order, and FitRightsBoxes then sizes them
// and the group box.
void TFUsers::LayoutRights()
{
    const bool super = HasRight(urSuperUser);
    DBCAdministration->setVisible(super);
    // Administration is display only, even for the superuser.
    DBCAdministration->setEnabled(false);
    DBCUserManager->setVisible(super || HasRight(urManager));
    // A manager can see who is a user manager, but only the superuser can change it.
    DBCUserManager->setEnabled(super);
    // Opens the record of the person logged in, against which the boxes are compared below. If
    // this returns false, someone who manages others sees no rights boxes at all.
    const bool ownRow = ThinOpen(&ThinSystemUser, {QVN_Login().UserUniqueNum});
    // Next free row per column, indexed by group; slot 0 only keeps the numbering straight.
    int placed[5] = {0, 0, 0, 0, 0};
    int right = 0, bottom = 0;
    for (TwwCheckBox* box : RightsBoxes) {
        // A Tag that matches none of the four columns leaves the group at 0, which hides the box.
        int group = 0;
        for (int g = 1; g <= 4; ++g)
            if (box->Tag() == GroupTag[g]) group = g;
        bool visible = group != 0 && !box->property("alwaysHidden").toBool();
        // For this box the superuser test replaces the table's rule instead of adding to it. The
        // manager test below still applies afterwards.
        if (box == DBCAdministration) visible = super;
        else if (box == DBCUserManager) visible = visible && (super || HasRight(urManager));
        // The right is looked up in the manager's own record under the same column name the box is
        // bound to, so ThinSystemUser has to deliver every column named in the table. Anything but
        // "T" there hides the box, and he can neither see nor grant that right.
        if (visible && ManagesOthers)
            visible = ownRow && FieldText(ThinSystemUser, box->DataField().toUtf8().constData()) == QLatin1String("T");
        box->setVisible(visible);
        if (!visible) continue;
        // The counter advances for visible boxes only, so hidden ones leave no gap. With the first
        // four boxes of column 1 showing and the quotes box always hidden, "Lock/Unlock Processed
        // Tickets" gets index 4, not 5. The extra half line of font height shifts all boxes down
        // equally, below the group title.
        box->move(RightsBoxPosition(group, placed[group]++) + QPoint(0, GroupBoxClassification->fontMetrics().height() / 2));
    }
    FitRightsBoxes();
}

// Changes sizes only and relies on the positions LayoutRights has set, so it can be run again
// whenever the caption font changes.
void TFUsers::FitRightsBoxes()
{
    int right = 0, bottom = 0;
    for (TwwCheckBox* box : RightsBoxes) {
        // isHidden tells whether the box itself was hidden. isVisible would also be false while
        // the form or its page is not on screen, and every box would then be skipped.
        if (box->isHidden()) continue;
        box->adjustSize();
        right = std::max(right, box->x() + box->width());
        bottom = std::max(bottom, box->y() + box->height());
    }
    // This is a minimum, so the layout may still make the group box larger. With no box showing,
    // just the two margins remain.
    GroupBoxClassification->setMinimumSize(right + Zoomed(4), bottom + Zoomed(6));
}

// Prepares the data sets and their hooks first, then builds the pages around them. The grids are
// bound to data sources that are members of the form, so refilling a data set is enough to refresh
// its grids.
void TFUsers::BuildAccessPages()
{
    // Without a data module the sets get no connection here, but the pages are still built.
    TThinClientSocket* socket = DM ? DM->ThinQuery.ThinClientSocket() : nullptr;
    // The table argument decides the kind of set: with a table name the set is editable and caches
    // its changes, with nullptr it is a read-only look-up. The statement is fetched by the set's
    // own name plus a variant, so the names passed below are keys and not mere labels.
    auto setUp = [socket](TThinClientDataSet& ds, const char* name, const char* variant, const char* table) {
        ds.Name = QLatin1String(name);
        ds.SetSQLText(StatementText(QLatin1String(name), QLatin1String(variant)));
        if (socket) ds.SetThinClientSocket(socket);
        if (table) {
            ds.SetUpdateMethod(umCached);
            ds.UpdateTableName = QLatin1String(table);
            // An assignment is identified by the user together with the company or warehouse.
            // Every table other than WAREHOUSE_USERS gets MUD_UNIQUENUM as its second key, so a
            // new kind of table needs its own case here.
            ds.PrimeFields = {QStringLiteral("USER_UNIQUENUM"),
                              QLatin1String(QLatin1String(table) == QLatin1String("WAREHOUSE_USERS") ? "HOUSE_UNIQUENUM"
                                                                                                     : "MUD_UNIQUENUM")};
        } else {
            ds.ReadOnly = true;
        }
    };
    setUp(ThinMudCompanies, "ThinMudCompanies", "MUD_UNIQUENUM_MUD_NAME_2", nullptr);
    setUp(ThinWarehouses, "ThinWarehouses", "HOUSE_UNIQUENUM_HOUSE_NAME_2", nullptr);
    ThinMudCompanies.RowsToReturn = ThinWarehouses.RowsToReturn = 18;
    setUp(ThinMudCompany_Users, "ThinMudCompany_Users", "USER_NAME_MUD_UNIQUENUM", "MUDCOMPANY_USERS");
    setUp(ThinMudCompany_Users_RO, "ThinMudCompany_Users_RO", "", "MUDCOMPANY_USERS_READONLY");
    setUp(ThinWarehouse_Users, "ThinWarehouse_Users", "USER_UNIQUENUM_USER_NAME", "WAREHOUSE_USERS");
    setUp(ThinSystemWarehouse_Users, "ThinSystemWarehouse_Users", "", nullptr);
    setUp(ThinSystemMudCompany_Users, "ThinSystemMudCompany_Users", "", nullptr);
    setUp(ThinSystemMudCompany_Users_RO, "ThinSystemMudCompany_Users_RO", "", nullptr);
    // The joined columns are read, never written.
    for (TThinClientDataSet* ds : {&ThinMudCompany_Users, &ThinMudCompany_Users_RO, &ThinWarehouse_Users})
        ds->AfterOpen = [](TDataSet* d) {
            // One list of names serves three data sets with different columns; a name that a set
            // lacks is simply skipped.
            for (const char* name : {"ADDRESS", "MUD_STATUS", "HAS_STOCK", "HOUSE_STATUS", "ATS"})
                if (TField* f = d->FindField(QLatin1String(name))) f->ReadOnly = true;
        };
    // The hook runs for rows added by double click as well as for check boxes changed in the grid,
    // so a manager's limit holds on both ways in.
    ThinWarehouse_Users.BeforePost = [this](TDataSet*) { ThinWarehouse_UsersBeforePost(); };
    ThinMudCompany_Users_RO.BeforePost = [this](TDataSet*) { ThinMudCompany_Users_ROBeforePost(); };
    ThinMudCompany_Users.AfterPost = [this](TDataSet*) { LastClickedUser = SelectedUser(); };
    // Only the three editable sets join the form's list; the look-up sets have no changes to apply
    // or cancel.
    for (TThinClientDataSet* ds : {&ThinMudCompany_Users, &ThinMudCompany_Users_RO, &ThinWarehouse_Users})
        ClientDataSets.Add(ds);
    DSMudCompanies.SetDataSet(&ThinMudCompanies);
    DSWarehouses.SetDataSet(&ThinWarehouses);
    DSMudCompany_Users.SetDataSet(&ThinMudCompany_Users);
    DSMudCompany_Users_RO.SetDataSet(&ThinMudCompany_Users_RO);
    DSWarehouse_Users.SetDataSet(&ThinWarehouse_Users);

    Tab_MudCompanies = PageControl->AddPage(QStringLiteral("Mud Companies"));
    Tab_MudCompanies->setObjectName("Tab_MudCompanies");
    auto* mud = new QHBoxLayout(Tab_MudCompanies);
    auto* avail = new QVBoxLayout;
    auto* lookRow = new QHBoxLayout;
    lookRow->addWidget(new QLabel(QStringLiteral("LookUp"), Tab_MudCompanies));
    ELookUpMudCompanies = new TLookupEdit(Tab_MudCompanies);
    ELookUpMudCompanies->setObjectName("ELookUpMudCompanies");
    ELookUpMudCompanies->OnChange = [this](TLookupEdit*) { ELookUpMudCompaniesChange(); };
    lookRow->addWidget(ELookUpMudCompanies, 1);
    avail->addLayout(lookRow);
    DBGridMudCompanies = Grid(Tab_MudCompanies, "DBGridMudCompanies", &DSMudCompanies,
                              {QStringLiteral("MUD_NAME\t30\tAvailable Mud Companies")}, true);
    avail->addWidget(DBGridMudCompanies, 1);
    // The warehouses the user is assigned to, seen while choosing his mud companies.
    DBGridWarehouse_Users_RO = Grid(Tab_MudCompanies, "DBGridWarehouse_Users_RO", &DSWarehouse_Users,
                                    {QStringLiteral("HOUSE_NAME\t30\tAssigned Warehouses\tF"),
                                     QStringLiteral("W_IS_WAREHOUSE\t6\tR/W\tF")},
                                    true);
    DBGridWarehouse_Users_RO->SetCheckBoxColumn(QStringLiteral("W_IS_WAREHOUSE"));
    avail->addWidget(DBGridWarehouse_Users_RO, 1);
    mud->addLayout(avail, 1);
    auto* assigned = new QVBoxLayout;
    DBGridMudCompany_Users = Grid(Tab_MudCompanies, "DBGridMudCompany_Users", &DSMudCompany_Users,
                                  {QStringLiteral("MUD_NAME\t30\tAssigned Mud Companies\tF")}, false);
    assigned->addWidget(DBGridMudCompany_Users, 1);
    BtCopytoReadOnlyMudcos = new TColorSpeedButton(Tab_MudCompanies);
    BtCopytoReadOnlyMudcos->setObjectName("BtCopytoReadOnlyMudcos");
    BtCopytoReadOnlyMudcos->SetCaption(QStringLiteral("Copy to Read Only Mudco's"));
    assigned->addWidget(BtCopytoReadOnlyMudcos);
    LGridMudCompany_Users_RO = new QLabel(Tab_MudCompanies);
    LGridMudCompany_Users_RO->setObjectName("LGridMudCompany_Users_RO");
    assigned->addWidget(LGridMudCompany_Users_RO);
    DBGridMudCompany_Users_RO = Grid(Tab_MudCompanies, "DBGridMudCompany_Users_RO", &DSMudCompany_Users_RO,
                                     {QStringLiteral("MUD_NAME\t30\tRead Only Mud Companies\tF"),
                                      QStringLiteral("CAN_MAKE_ADJUSTMENT_TICKETS\t5\tAT's")},
                                     false);
    DBGridMudCompany_Users_RO->SetCheckBoxColumn(QStringLiteral("CAN_MAKE_ADJUSTMENT_TICKETS"));
    assigned->addWidget(DBGridMudCompany_Users_RO, 1);
    mud->addLayout(assigned, 1);

    Tab_Warehouses = PageControl->AddPage(QStringLiteral("Warehouses"));
    Tab_Warehouses->setObjectName("Tab_Warehouses");
    auto* wh = new QHBoxLayout(Tab_Warehouses);
    auto* whAvail = new QVBoxLayout;
    auto* whLook = new QHBoxLayout;
    whLook->addWidget(new QLabel(QStringLiteral("LookUp"), Tab_Warehouses));
    ELookUpWarehouses = new TLookupEdit(Tab_Warehouses);
    ELookUpWarehouses->setObjectName("ELookUpWarehouses");
    ELookUpWarehouses->OnChange = [this](TLookupEdit*) { ELookUpWarehousesChange(); };
    whLook->addWidget(ELookUpWarehouses, 1);
    whAvail->addLayout(whLook);
    DBGridWareHouses = Grid(Tab_Warehouses, "DBGridWareHouses", &DSWarehouses,
                            {QStringLiteral("HOUSE_NAME\t30\tAvailable Warehouses")}, true);
    whAvail->addWidget(DBGridWareHouses, 1);
    wh->addLayout(whAvail, 1);
    auto* whAssigned = new QVBoxLayout;
    Label9 = new QLabel(Tab_Warehouses);
    Label9->setObjectName("Label9");
    whAssigned->addWidget(Label9);
    DBGridWarehouse_Users = Grid(Tab_Warehouses, "DBGridWarehouse_Users", &DSWarehouse_Users,
                                 {QStringLiteral("HOUSE_NAME\t34\tAssigned Warehouses\tF"),
                                  QStringLiteral("W_IS_WAREHOUSE\t6\tR/W"), QStringLiteral("ATS\t6\tAT's\tF"),
                                  QStringLiteral("Can_Preview_Tickets\t12\tPreview DT")},
                                 false);
    for (const char* f : {"W_IS_WAREHOUSE", "ATS", "Can_Preview_Tickets"})
        DBGridWarehouse_Users->SetCheckBoxColumn(QLatin1String(f));
    whAssigned->addWidget(DBGridWarehouse_Users, 1);
    wh->addLayout(whAssigned, 1);

    Tab_AssignedMudCos = PageControl->AddPage(QStringLiteral("Assigned MudCos"));
    Tab_AssignedMudCos->setObjectName("Tab_AssignedMudCos");
    Tab_AssignedMudCos->SetTabVisible(false);

    // MudColors reads HAS_STOCK and MUD_STATUS, so all three company statements have to return
    // both columns.
    for (TwwDBGrid* g : {DBGridMudCompanies, DBGridMudCompany_Users, DBGridMudCompany_Users_RO})
        g->OnCalcCellColors = MudColors;
    for (TwwDBGrid* g : {DBGridWareHouses, DBGridWarehouse_Users}) g->OnCalcCellColors = HouseColors;
    DBGridWarehouse_Users_RO->OnCalcCellColors = [](TGridCell& cell, TCellColors& colors) {
        DBGridWarehouse_Users_ROCalcCellColors(cell, colors);
    };
    DBGridMudCompanies->OnDblClick = [this](TwwDBGrid*) { DBGridMudCompaniesDblClick(); };
    DBGridWareHouses->OnDblClick = [this](TwwDBGrid*) { DBGridWareHousesDblClick(); };
    // Pressing a row of an available list shows its address as the grid's tooltip and in the
    // status bar, for example "12 Main St (Calgary)". Both available lists must therefore return
    // ADDRESS and CITY.
    auto hint = [this](TwwDBGrid* g, TDataSet* ds) {
        connect(g, &QAbstractItemView::pressed, this, [this, g, ds] {
            if (!HasRow(ds)) return;
            g->setToolTip(FieldText(ds, "ADDRESS") + " (" + FieldText(ds, "CITY") + ')');
            StatusBar->SetPanelText(1, g->toolTip());
        });
    };
    hint(DBGridMudCompanies, &ThinMudCompanies);
    hint(DBGridWareHouses, &ThinWarehouses);
    connect(BtCopytoReadOnlyMudcos, &TColorSpeedButton::clicked, this, [this] { BtCopytoReadOnlyMudcosClick(); });
}

// PrepareLookupText works on MudLookupText, which UpdateMudCompanies then uses as its search text.
// The edit has the "found" colour while the lists are being read and gets its normal colour back
// whether or not a search took place.
void TFUsers::ELookUpMudCompaniesChange()
{
    // A change made while the page is not showing or the edit is disabled starts no search. The
    // test stands before BeginWait, so that leaving here does not leave a wait without its
    // EndWait.
    if (!ELookUpMudCompanies->isVisible() || !ELookUpMudCompanies->isEnabled()) return;
    BeginWait();
    if (PrepareLookupText(ELookUpMudCompanies, MudLookupText)) {
        ELookUpMudCompanies->setStyleSheet(QStringLiteral("background:%1").arg(BgrColor(LookupFoundColor).name()));
        UpdateMudCompanies();
    }
    ELookUpMudCompanies->setStyleSheet(QStringLiteral("background:%1").arg(BgrColor(LookupEditColor).name()));
    EndWait();
}

// Works like ELookUpMudCompaniesChange, but with its own search text, so a search on one page
// leaves the list on the other page alone.
void TFUsers::ELookUpWarehousesChange()
{
    if (!ELookUpWarehouses->isVisible() || !ELookUpWarehouses->isEnabled()) return;
    BeginWait();
    if (PrepareLookupText(ELookUpWarehouses, HouseLookupText)) {
        ELookUpWarehouses->setStyleSheet(QStringLiteral("background:%1").arg(BgrColor(LookupFoundColor).name()));
        UpdateWarehouses();
    }
    ELookUpWarehouses->setStyleSheet(QStringLiteral("background:%1").arg(BgrColor(LookupEditColor).name()));
    EndWait();
}

// Reads everything the "Mud Companies" page shows for the selected user, including his warehouses.
// The available list takes the user as well as the search text. A text of "AB" is sent as "AB%",
// and the initial "%" as "%%", which as a LIKE pattern still matches everything.
void TFUsers::UpdateMudCompanies()
{
    const int key = SelectedUser();
    ThinOpen(&ThinMudCompany_Users, {key});
    ThinOpen(&ThinMudCompany_Users_RO, {key});
    ThinOpen(&ThinWarehouse_Users, {key});
    ThinOpen(&ThinMudCompanies, {key, MudLookupText + '%'});
}

// Refreshes the assigned and the available warehouses for the selected user, with the search text
// extended by "%" as in UpdateMudCompanies.
void TFUsers::UpdateWarehouses()
{
    const int key = SelectedUser();
    ThinOpen(&ThinWarehouse_Users, {key});
    ThinOpen(&ThinWarehouses, {key, HouseLookupText + '%'});
}

// Moves the chosen company from the available list to the assigned one. The assignment is posted
// first, because its values come from the current available row and because a failed Post must
// leave that row in the list.
void TFUsers::DBGridMudCompaniesDblClick()
{
    // A read-only assigned list means the rights may not be changed now, so the double click does
    // nothing.
    if (!HasRow(&ThinMudCompanies) || !HasRow(&ThinUsers) || ThinMudCompany_Users.ReadOnly) return;
    try {
        ThinMudCompany_Users.Append();
        ThinMudCompany_Users.FieldByName(QStringLiteral("USER_UNIQUENUM"))->SetAsInteger(SelectedUser());
        ThinMudCompany_Users.FieldByName(QStringLiteral("USER_NAME"))->SetAsString(FieldText(ThinUsers, "USER_NAME"));
        ThinMudCompany_Users.FieldByName(QStringLiteral("MUD_UNIQUENUM"))->SetAsInteger(FieldInt(ThinMudCompanies, "MUD_UNIQUENUM"));
        ThinMudCompany_Users.FieldByName(QStringLiteral("MUD_NAME"))->SetAsString(FieldText(ThinMudCompanies, "MUD_NAME"));
        ThinMudCompany_Users.Post();
        // Holds back the grid's updates while the row is taken out; they resume when this object
        // goes out of scope.
        const TControlsDisabled quiet(&ThinMudCompanies);
        // The available list is read-only and was given no table to update, so the lock is lifted
        // just long enough to drop the row from the list on screen.
        ThinMudCompanies.ReadOnly = false;
        ThinMudCompanies.Delete();
        ThinMudCompanies.ReadOnly = true;
    } catch (...) {
        // The failure may have come while the lock was lifted, so it is set again here. A row
        // still being inserted is then cancelled, or it would stay open in the assigned list.
        ThinMudCompanies.ReadOnly = true;
        if (ThinMudCompany_Users.State() != dsBrowse) ThinMudCompany_Users.Cancel();
    }
}

// Same steps as DBGridMudCompaniesDblClick, except that Post first runs
// ThinWarehouse_UsersBeforePost, which can lower the read/write flag or abort the whole action
// through LimitProblem.
void TFUsers::DBGridWareHousesDblClick()
{
    if (!HasRow(&ThinWarehouses) || !HasRow(&ThinUsers) || ThinWarehouse_Users.ReadOnly) return;
    try {
        ThinWarehouse_Users.Append();
        ThinWarehouse_Users.FieldByName(QStringLiteral("USER_UNIQUENUM"))->SetAsInteger(SelectedUser());
        ThinWarehouse_Users.FieldByName(QStringLiteral("USER_NAME"))->SetAsString(FieldText(ThinUsers, "USER_NAME"));
        ThinWarehouse_Users.FieldByName(QStringLiteral("HOUSE_UNIQUENUM"))->SetAsInteger(FieldInt(ThinWarehouses, "HOUSE_UNIQUENUM"));
        ThinWarehouse_Users.FieldByName(QStringLiteral("HOUSE_NAME"))->SetAsString(FieldText(ThinWarehouses, "HOUSE_NAME"));
        ThinWarehouse_Users.Post();
        ThinWarehouses.ReadOnly = false;
        ThinWarehouses.Delete();
        ThinWarehouses.ReadOnly = true;
    } catch (...) {
        ThinWarehouses.ReadOnly = true;
        // An abort from LimitProblem also ends up here, after the pending changes have been
        // cancelled, so the state is checked before cancelling again.
        if (ThinWarehouse_Users.State() != dsBrowse) ThinWarehouse_Users.Cancel();
    }
}

// Adds the current assigned company to the user's read-only list as well; unlike the double click,
// it takes nothing away from the list it copies from.
void TFUsers::BtCopytoReadOnlyMudcosClick()
{
    if (!HasRow(&ThinMudCompany_Users)) {
        ShowMessageBox(QStringLiteral("empty"), mtCustom, mbOK);
        return;
    }
    const int mud = FieldInt(ThinMudCompany_Users, "MUD_UNIQUENUM");
    try {
        // A company already on the read-only list is not added twice. Locate leaves that list on
        // the row it found, so the user sees the existing entry.
        if (HasRow(&ThinMudCompany_Users_RO) && ThinMudCompany_Users_RO.Locate(QStringLiteral("Mud_UniqueNum"), mud, {})) return;
        ThinMudCompany_Users_RO.Append();
        ThinMudCompany_Users_RO.FieldByName(QStringLiteral("USER_UNIQUENUM"))->SetAsInteger(SelectedUser());
        ThinMudCompany_Users_RO.FieldByName(QStringLiteral("USER_NAME"))->SetAsString(FieldText(ThinUsers, "USER_NAME"));
        ThinMudCompany_Users_RO.FieldByName(QStringLiteral("MUD_UNIQUENUM"))->SetAsInteger(mud);
        ThinMudCompany_Users_RO.FieldByName(QStringLiteral("MUD_NAME"))->SetAsString(FieldText(ThinMudCompany_Users, "MUD_NAME"));
        // Post runs ThinMudCompany_Users_ROBeforePost, so a manager must hold this company himself
        // for the copy to go through.
        ThinMudCompany_Users_RO.Post();
    } catch (...) {
        if (ThinMudCompany_Users_RO.State() != dsBrowse) ThinMudCompany_Users_RO.Cancel();
    }
}

// Does not return: the exception at the end is what stops the Post that called it, and the callers
// go on without a return of their own because of that.
void TFUsers::LimitProblem(const QString& text)
{
    ShowMessageBox(text, mtCustom, mbOK);
    DoCancelUpdates();
    // The close is queued because this runs inside a data set's Post. The form frees itself on
    // closing, so closing at once could destroy that data set while it is still working.
    QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
    throw EAbort();
}

// Keeps a manager from granting read/write access to a warehouse where he lacks it himself. The
// superuser has no such limit.
void TFUsers::ThinWarehouse_UsersBeforePost()
{
    if (HasRight(urSuperUser) || FLimitBusy) return;
    const int me = QVN_Login().UserUniqueNum;
    // Looks for the manager's own assignment to the warehouse in the row being posted. Without one
    // he may not assign it at all, and the register closes.
    if (!ThinOpen(&ThinSystemWarehouse_Users, {me, FieldInt(ThinWarehouse_Users, "HOUSE_UNIQUENUM")}))
        LimitProblem(QStringLiteral("Form_Users .. SystemWarehouse_Users problem"));
    const QString mine = FieldText(ThinSystemWarehouse_Users, "W_IS_WAREHOUSE");
    TField* rw = ThinWarehouse_Users.FieldByName(QStringLiteral("W_IS_WAREHOUSE"));
    // Only a "T" is ever lowered. If the manager has "F", a posted "T" is stored as "F"; a posted
    // "F" stays as it is, since giving less than he holds is allowed.
    if (rw->AsString() == QLatin1String("T") && rw->AsString() != mine) rw->SetAsString(mine);
}

// Two checks with different outcomes: the manager must have the company among his own assigned
// ones, or the register closes, while his read-only entry for it merely decides whether he may
// pass on the adjustment right.
void TFUsers::ThinMudCompany_Users_ROBeforePost()
{
    if (HasRight(urSuperUser) || FLimitBusy) return;
    const int me = QVN_Login().UserUniqueNum;
    // Both look-ups use the posted row's company: the assigned list's current row may be
    // another company altogether.
    const int mud = FieldInt(ThinMudCompany_Users_RO, "MUD_UNIQUENUM");
    // Stands when the manager has no read-only entry for this company; a "T" in the posted row
    // then becomes "F".
    QString mine = QStringLiteral("F");
    if (!ThinOpen(&ThinSystemMudCompany_Users, {me, mud}))
        LimitProblem(QStringLiteral("Form_Users .. SystemMudCompany_Users_RO problem"));
    if (ThinOpen(&ThinSystemMudCompany_Users_RO, {me, mud}))
        mine = FieldText(ThinSystemMudCompany_Users_RO, "CAN_MAKE_ADJUSTMENT_TICKETS");
    TField* at = ThinMudCompany_Users_RO.FieldByName(QStringLiteral("CAN_MAKE_ADJUSTMENT_TICKETS"));
    if (at->AsString() == QLatin1String("T") && at->AsString() != mine) at->SetAsString(mine);
}

void TFUsers::Reload_Popups()
{
    // Testing one menu stands for both, so the two have to be created together.
    if (!GridUsers_ManagersPopupMenu) return;
    GridUsers_ManagersPopupMenu->Clear();
    GridUsers_CompaniesPopupMenu->Clear();
    if (HasRow(&ThinUsers)) {
        // The loop walks the same data set the user grid shows. Holding back the controls keeps
        // the grid from scrolling along, and the bookmark brings the selected user back
        // afterwards.
        const TControlsDisabled quiet(&ThinUsers);
        const TBookmark at = ThinUsers.GetBookmark();
        for (ThinUsers.First(); !ThinUsers.Eof(); ThinUsers.Next()) {
            if (FieldText(ThinUsers, "IS_MANAGER") != QLatin1String("T")) continue;
            const QString full = FieldText(ThinUsers, "USER_FULLNAME").trimmed();
            // The user number travels in the item's Tag, where the click handler picks it up. A
            // blank full name falls back to the login name, so no item is left without text.
            TMenuItem* item = GridUsers_ManagersPopupMenu->AddItem(full.isEmpty() ? FieldText(ThinUsers, "USER_NAME") : full,
                                                                   FieldInt(ThinUsers, "USER_UNIQUENUM"));
            item->OnClick = [this](TMenuItem* i) { GridUsers_ManagersPopupMenuItemClick(i); };
        }
        if (!at.isEmpty()) ThinUsers.GotoBookmark(at);
    }
    // Offered only for managers and users without a company: read when first offered.
    FCompaniesMenuStale = true;
}

// Does its work once per Reload_Popups. The mark is cleared before the query, so an empty answer
// is not asked for again until the next reload.
void TFUsers::LoadCompaniesMenu()
{
    if (!GridUsers_CompaniesPopupMenu || !FCompaniesMenuStale) return;
    FCompaniesMenuStale = false;
    GridUsers_CompaniesPopupMenu->Clear();
    if (ThinOpen(&ThinQVNCompanies, {}))
        for (ThinQVNCompanies.First(); !ThinQVNCompanies.Eof(); ThinQVNCompanies.Next()) {
            TMenuItem* item = GridUsers_CompaniesPopupMenu->AddItem(FieldText(ThinQVNCompanies, "COMP_NAME"),
                                                                    FieldInt(ThinQVNCompanies, "COMP_UNIQUENUM"));
            item->OnClick = [this](TMenuItem* i) { GridUsers_CompaniesPopupMenuItemClick(i); };
        }
}

// Makes the chosen manager responsible for the selected user. The change goes straight to the
// server and is committed, outside the cached edits of the form, so cancelling those does not undo
// it.
void TFUsers::GridUsers_ManagersPopupMenuItemClick(TMenuItem* item)
{
    if (!HasRow(&ThinUsers)) return;
    // The ampersand marks a shortcut letter in menu captions and is taken out for the message. Any
    // answer but OK leaves everything unchanged.
    if (ShowMessageBox(QStringLiteral("Assign Manager: ") + item->Caption().remove(u'&') + QStringLiteral("\n to User : ") +
                           FieldText(ThinUsers, "USER_FULLNAME"),
                       mtConfirmation, mbNo | mbOK) != mrOk)
        return;
    ExecSQLAndCommit(StatementText(QStringLiteral("ThinManagers"), QStringLiteral("EXECUTE_PROCEDURE_3"),
                                   {{QStringLiteral("ARG1"), SelectedUser()}, {QStringLiteral("ARG2"), item->Tag}}));
    CommitRetain();
    // The procedure changed the rows behind the data set's back, so the list is read again to show
    // the result.
    ThinManagers.ReopenKeepPosition();
}

// Acts on the manager row that is current at that moment, and needs a row in both lists because
// the link is identified by user and manager together.
void TFUsers::GridManagersMouseDown()
{
    if (!HasRight(urSuperUser) || !HasRow(&ThinManagers) || !HasRow(&ThinUsers)) return;
    const QString full = FieldText(ThinManagers, "MANAGER_FULLNAME").trimmed();
    if (ShowMessageBox(QStringLiteral("Remove Manager: ") + (full.isEmpty() ? FieldText(ThinManagers, "MANAGER_NAME") : full) +
                           QStringLiteral("\n from User : ") + FieldText(ThinUsers, "USER_NAME"),
                       mtConfirmation, mbNo | mbOK) != mrOk)
        return;
    // Takes the arguments in the same order as the assignment, user first and manager second; only
    // the statement variant differs.
    ExecSQLAndCommit(StatementText(QStringLiteral("ThinManagers"), QStringLiteral("EXECUTE_PROCEDURE_4"),
                                   {{QStringLiteral("ARG1"), SelectedUser()},
                                    {QStringLiteral("ARG2"), FieldInt(ThinManagers, "MANAGER_UNIQUENUM")}}));
    CommitRetain();
    ThinManagers.ReopenKeepPosition();
}

// A manager is always offered the menu, anyone else only while he has no company: a plain user
// with company number 0 gets it, one with number 12 does not. The menu is filled before returning,
// so the caller can show it at once.
bool TFUsers::DBECompaniesMouseDown()
{
    if (!HasRight(urSuperUser) || !HasRow(&ThinUsers)) return false;
    const bool offered =
        FieldText(ThinUsers, "IS_MANAGER") == QLatin1String("T") || FieldInt(ThinUsers, "COMPANY_UNIQUENUM") == 0;
    if (offered) LoadCompaniesMenu();
    return offered;
}

// Despite the wording of the question, the selected user need not be a manager, as the menu is
// also offered for users without a company.
void TFUsers::GridUsers_CompaniesPopupMenuItemClick(TMenuItem* item)
{
    if (!HasRow(&ThinUsers)) return;
    if (ShowMessageBox(QStringLiteral("Assign Company: ") + item->Caption().remove(u'&') +
                           QStringLiteral("\n to User Manager : ") + FieldText(ThinUsers, "USER_FULLNAME"),
                       mtConfirmation, mbNo | mbOK) != mrOk)
        return;
    // The company number comes from the Tag that LoadCompaniesMenu set. As with the managers, the
    // update is committed at once, and the user list is then reopened at the same place to show
    // it.
    ExecSQLAndCommit(StatementText(QStringLiteral("ThinUsers"), QStringLiteral("UPDATE_USERS"),
                                   {{QStringLiteral("VALUE"), item->Tag}, {QStringLiteral("USER_UNIQUENUM"), SelectedUser()}}));
    CommitRetain();
    ThinUsers.ReopenKeepPosition();
}
