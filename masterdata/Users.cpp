/*
 * Runs the users register: a searchable user list, an editable record beside it, and further pages
 * for a user's mud companies and warehouses. The list buttons and the lookup set the parameters
 * that OpenUsers passes to ThinUsers, and ProtectUser then decides whether the rows may be
 * changed. Edits pass through the checks in ThinUsersBeforePost, and BtPostClick reloads the list
 * and returns to the posted user. UsersListMode ties the parts together: it records which list is
 * shown, and both ProtectUser and BtDeleteClick act on it. SelectedUser gives the key that the
 * other steps work with, or 0 without a row.
 */
#include "masterdata/Users.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/QVNLogin.h"
#include "app/Session.h"
#include "app/ReportPrinting.h"
#include "app/Utils.h"
#include "masterdata/UserAccessRightsReport.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/InputBox.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/StatusBar.h"
#include "statements/StatementRegistry.h"

#include <QFontMetrics>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

TFUsers* FUsers = nullptr;

namespace {

// The register's list as it opens; the newest first is its other variant.
const char* const UsersByName = "USER_NAME";

// AfterOpen makes these fields read-only each time the list is opened, since the register writes
// to USERS alone. A name the query does not return is skipped.
const char* const JoinedUserFields[] = {"MANAGER_NAME", "USER_IP", "MANAGER_FULLNAME", "COMPANY_NAME"};

// Data edits and date pickers offer no context menu here.
class TNoContextMenu : public QObject {
public:
    using QObject::QObject;
    // Returning true stops the event before the widget sees it, so no menu opens; other events
    // pass on untouched.
    bool eventFilter(QObject*, QEvent* e) override { return e->type() == QEvent::ContextMenu; }
};

TColorSpeedButton* Button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new TColorSpeedButton(parent);
    b->setObjectName(name);
    b->SetCaption(caption);
    // the layout would squeeze the list buttons below their bold captions
    QFont bold = b->font();
    bold.setBold(true);
    b->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(caption) + 12);
    return b;
}

TDBEdit* Edit(QWidget* parent, TDataSource* ds, const char* name, const char* field, int maxChars)
{
    auto* e = new TDBEdit(parent);
    e->setObjectName(name);
    e->SetDataSource(ds);
    e->SetDataField(QLatin1String(field));
    e->SetMaxChars(maxChars);
    return e;
}

}  // namespace

// Wires the data sets first, then builds the pages whose controls bind to them. Without DM there
// is no socket, and the data sets are set up with their statements but not connected.
TFUsers::TFUsers(QWidget* owner) : TFBase(QStringLiteral("FUsers"), owner)
{
    FUsers = this;
    setWindowTitle(QStringLiteral("Users"));
    BtName->SetCaption(QStringLiteral("Users  Maintenance"));
    TThinClientSocket* socket = DM ? DM->ThinQuery.ThinClientSocket() : nullptr;
    auto setUp = [socket](TThinClientDataSet& ds, const char* name, const char* variant = "") {
        ds.Name = QLatin1String(name);
        ds.SetSQLText(StatementText(QLatin1String(name), QLatin1String(variant)));
        if (socket) ds.SetThinClientSocket(socket);
    };
    // USERS_SHOWN is USERS with the password the superuser alone is shown; the register
    // writes to USERS.
    setUp(ThinUsers, "ThinUsers", UsersByName);
    setUp(ThinUsersPassword, "ThinUsersPassword");
    setUp(ThinSystemUser, "ThinSystemUser");
    setUp(ThinManagers, "ThinManagers");
    setUp(ThinRemove, "ThinRemove");
    setUp(ThinUserAccessRights, "ThinUserAccessRights");
    // The access rights report groups neighbouring rows, so this order must go with its groups.
    // Unsorted rows would start a new heading each time a user came up again.
    ThinUserAccessRights.SetOrderBy(QStringLiteral("HOUSE_NAME,CREATE_TICKETS DESC,USER_NAME,USER_FULLNAME,MUD_NAME"));
    ThinUserAccessRights.ReadOnly = true;
    setUp(ThinQVNCompanies, "ThinQVNCompanies");
    ThinQVNCompanies.ReadOnly = true;
    ThinUsersPassword.ReadOnly = ThinSystemUser.ReadOnly = ThinManagers.ReadOnly = ThinRemove.ReadOnly = true;
    ThinUsers.SetUpdateMethod(umCached);
    ThinUsers.UpdateTableName = QStringLiteral("USERS");
    ThinUsers.PrimeFields = {QStringLiteral("USER_UNIQUENUM")};
    ThinUsers.BeforePost = [this](TDataSet*) { ThinUsersBeforePost(); };
    ThinUsers.AfterOpen = [](TDataSet* ds) {
        for (const char* name : JoinedUserFields)
            if (TField* f = ds->FindField(QLatin1String(name))) f->ReadOnly = true;
    };
    // The key 0 marks a row that has not been posted yet; ThinUsersBeforePost replaces it with a
    // real number. A new user starts as active, status "T".
    ThinUsers.OnNewRecord = [this](TDataSet* ds) {
        ds->FieldByName(QStringLiteral("USER_UNIQUENUM"))->SetAsInteger(0);
        ds->FieldByName(QStringLiteral("USER_STATUS"))->SetAsString(QStringLiteral("T"));
        // An unticked box stores "F": left empty, a ticket or edit right the box shows as
        // withheld would be granted at login.
        for (TwwCheckBox* box : RightsBoxes)
            if (TField* f = ds->FindField(box->DataField())) f->SetAsString(box->ValueUnchecked);
    };
    // The managers list follows the current row of the users list through its key, so moving in
    // GridUsers changes what GridManagers shows.
    ThinManagers.SetMasterSource(&DSUsers);
    ThinManagers.SetMasterFields(QStringLiteral("USER_UNIQUENUM"));
    DSUsers.SetDataSet(&ThinUsers);
    DSManagers.SetDataSet(&ThinManagers);
    ClientDataSets.Add(&ThinUsers);

    Tab_Users = PageControl->AddPage(QStringLiteral("System Users"));
    Tab_Users->setObjectName("Tab_Users");
    BuildUsersPage();
    BuildAccessPages();
    PageControl->OnChanging = [this](TPageControl*, bool& allow) { PageControlChanging(allow); };
    PageControl->OnChange = [this](TPageControl*) { PageControlChange(); };
    setProperty("GridsFitTheirTexts", true);
    FormCreate();
    // This comes after the pages are built, because findChildren returns just the widgets that
    // exist by now. DBECompanies is left out: the form's own filter answers its context menu, and
    // Qt runs the filter installed last first, so this one would swallow the event before the form
    // saw it.
    auto* noMenu = new TNoContextMenu(this);
    for (QWidget* w : findChildren<QWidget*>())
        if ((qobject_cast<TDBEdit*>(w) && w != DBECompanies) || qobject_cast<TwwDBDateTimePicker*>(w))
            w->installEventFilter(noMenu);
}

TFUsers::~TFUsers()
{
    // The global is cleared only while it still points at this form, so a form created later keeps
    // its own entry.
    if (FUsers == this) FUsers = nullptr;
}

// Lays out the list, its buttons and the managers on the left, and the record with its rights box
// on the right. The grid takes the stretch, so a wider window gives its extra room to the list.
void TFUsers::BuildUsersPage()
{
    auto* page = new QHBoxLayout(Tab_Users);
    auto* left = new QVBoxLayout;
    auto* lookupRow = new QHBoxLayout;
    lookupRow->addWidget(new QLabel(QStringLiteral("LookUp"), Tab_Users));
    ELookUpUsers = new TLookupEdit(Tab_Users);
    ELookUpUsers->setObjectName("ELookUpUsers");
    ELookUpUsers->OnChange = [this](TLookupEdit*) { ELookUpUsersChange(); };
    lookupRow->addWidget(ELookUpUsers, 1);
    left->addLayout(lookupRow);
    GridUsers = new TwwDBGrid(Tab_Users);
    GridUsers->setObjectName("GridUsers");
    GridUsers->SetDataSource(&DSUsers);
    GridUsers->SetReadOnly(true);
    GridUsers->SetSelected({QStringLiteral("USER_NAME\t12\tUser Name"), QStringLiteral("USER_FULLNAME\t24\tFull Name"),
                            QStringLiteral("COMPANY_NAME\t16\tCompany")});
    // The first matching rule that returns wins, so the order matters. The selected row comes
    // first, then any status other than "T", then a missing logon or one older than 270 days, and
    // last a suspension. A user suspended after 300 days without a logon therefore shows the
    // inactive colour, not the suspended one. The web colour is only a start value that the later
    // rules may replace.
    GridUsers->OnCalcCellColors = [](TGridCell& cell, TCellColors& colors) {
        if (cell.Highlight) {
            GridCellHighlight(colors);
            return;
        }
        if (cell.AsString(QStringLiteral("USER_STATUS")) != QLatin1String("T")) {
            colors.Brush = BgrColor(0xC0C0C0);
            return;
        }
        if (cell.AsString(QStringLiteral("IS_WEB")) == QLatin1String("T")) colors.FontColor = BgrColor(0x808080);
        const QDateTime last = cell.Value(QStringLiteral("LASTDATETIMEON")).toDateTime();
        if (!last.isValid() || last < QDateTime::currentDateTime().addDays(-270)) {
            colors.FontColor = BgrColor(InactiveTextColor);
            return;
        }
        if (!cell.Value(QStringLiteral("SUSPEND_DATE")).isNull()) {
            // A suspended user keeps this colour when marked as mud company or warehouse; with
            // neither flag the next lines choose another.
            colors.FontColor = BgrColor(0x0000DD);
            if (cell.AsString(QStringLiteral("IS_MUDCOMPANY")) != QLatin1String("T") &&
                cell.AsString(QStringLiteral("IS_WAREHOUSE")) != QLatin1String("T"))
                colors.FontColor = BgrColor(0xFF80FF);
        }
    };
    GridUsers->setMinimumWidth(Zoomed(330));
    // With the Ignored policy the grid's own width hint does not widen the window. It takes the
    // room that is left, but not less than the minimum set above.
    GridUsers->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    GridUsers->installEventFilter(this);
    // Mouse presses on the rows arrive at the viewport, not at the grid widget, so the viewport
    // needs the filter as well.
    GridUsers->viewport()->installEventFilter(this);
    left->addWidget(GridUsers, 1);
    auto* lists = new QGridLayout;
    BtShowActiveUsers = Button(Tab_Users, "BtShowActiveUsers", QStringLiteral("Show All Active Users"));
    BTShowUserManagers = Button(Tab_Users, "BTShowUserManagers", QStringLiteral("Show User Managers"));
    BTShowRevokedUsers = Button(Tab_Users, "BTShowRevokedUsers", QStringLiteral("Show Revoked Users"));
    BTShowAllUsers = Button(Tab_Users, "BTShowAllUsers", QStringLiteral("Show All Users"));
    BtShowRecentlyAdded = Button(Tab_Users, "BtShowRecentlyAdded", QStringLiteral("Show Latest Added"));
    BtCapture = Button(Tab_Users, "BtCapture", QStringLiteral("Capture User Settings"));
    lists->addWidget(BtShowActiveUsers, 0, 0);
    lists->addWidget(BTShowRevokedUsers, 0, 1);
    lists->addWidget(BTShowAllUsers, 0, 2);
    lists->addWidget(BTShowUserManagers, 1, 0);
    lists->addWidget(BtShowRecentlyAdded, 1, 1);
    lists->addWidget(BtCapture, 1, 2);
    left->addLayout(lists);
    LCopy_User_FullName = new QLabel(Tab_Users);
    LCopy_User_FullName->setObjectName("LCopy_User_FullName");
    left->addWidget(LCopy_User_FullName);
    GridManagers = new TwwDBGrid(Tab_Users);
    GridManagers->setObjectName("GridManagers");
    GridManagers->SetDataSource(&DSManagers);
    GridManagers->SetReadOnly(true);
    GridManagers->SetSelected({QStringLiteral("MANAGER_FULLNAME\t30\tManager\tF")});
    GridManagers->setMaximumHeight(90);
    GridManagers->viewport()->installEventFilter(this);
    left->addWidget(GridManagers);
    page->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    auto* record = new QFormLayout;
    DBEUser_Name = Edit(Tab_Users, &DSUsers, "DBEUser_Name", "USER_NAME", 12);
    DBEUser_Name->SetCharCase(ecUpperCase);
    DBEUser_FullName = Edit(Tab_Users, &DSUsers, "DBEUser_FullName", "USER_FULLNAME", 80);
    DBEUser_Password = Edit(Tab_Users, &DSUsers, "DBEUser_Password", "USER_PASSWORD", 16);
    DBEUser_Password->SetCharCase(ecUpperCase);
    DBEUser_Password->installEventFilter(this);
    // textEdited fires for typing but not when the program sets the text. As soon as the password
    // is edited the revealed text would no longer match, so it is hidden.
    connect(DBEUser_Password, &QLineEdit::textEdited, this, [this] { HidePasswordReveal(); });
    record->addRow(QStringLiteral("User Name"), DBEUser_Name);
    record->addRow(QStringLiteral("Full Name"), DBEUser_FullName);
    record->addRow(QStringLiteral("Password"), DBEUser_Password);
    // The revealed password covers the note in the same place; the cell follows the font,
    // which the zoom enlarges after the page is built.
    auto* note = new QWidget(Tab_Users);
    auto* noteCell = new QGridLayout(note);
    noteCell->setContentsMargins(0, 0, 0, 0);
    LB_Users_Are = new QLabel(QStringLiteral("Users are uniquely identified by their password only"), note);
    LB_Users_Are->setObjectName("LB_Users_Are");
    StaticUser_PW = new QLabel(note);
    StaticUser_PW->setObjectName("StaticUser_PW");
    StaticUser_PW->setAutoFillBackground(true);
    StaticUser_PW->hide();
    noteCell->addWidget(LB_Users_Are, 0, 0);
    noteCell->addWidget(StaticUser_PW, 0, 0);
    record->addRow(QString(), note);
    // One entry makes one labelled edit; size is the most characters it accepts. The postal code
    // is also turned to upper case.
    struct TContact { const char* name; const char* field; const char* caption; int size; };
    for (const TContact& c : {TContact{"DBEAddress", "ADDRESS", "Address", 80}, TContact{"DBECity", "CITY", "City", 20},
                              TContact{"DBEProvince", "PROVINCE", "Province / State", 20},
                              TContact{"DBECountry", "COUNTRY", "Country", 20},
                              TContact{"DBEPostalCode", "POSTALCODE", "Postal Code", 12},
                              TContact{"DBETel", "TEL", "Telephone", 8}, TContact{"DBEFax", "FAX", "Fax", 8},
                              TContact{"DBECel", "CEL", "Cellular", 8}, TContact{"DBEEmail", "EMAIL", "Email / www", 80}}) {
        TDBEdit* e = Edit(Tab_Users, &DSUsers, c.name, c.field, c.size);
        if (QLatin1String(c.field) == QLatin1String("POSTALCODE")) e->SetCharCase(ecUpperCase);
        record->addRow(QLatin1String(c.caption), e);
    }
    DBECompanies = Edit(Tab_Users, &DSUsers, "DBECompanies", "COMPANY_NAME", 50);
    DBECompanies->SetReadOnlyData(true);
    DBECompanies->installEventFilter(this);
    record->addRow(QStringLiteral("Company"), DBECompanies);
    // The box is bound to the status but hidden here and disabled in FormShow. The status is
    // changed through BtDeleteClick, which revokes or restores the user.
    DBCUser_Status = new TwwCheckBox(Tab_Users);
    DBCUser_Status->setObjectName("DBCUser_Status");
    DBCUser_Status->setText(QStringLiteral("Active"));
    DBCUser_Status->SetDataSource(&DSUsers);
    DBCUser_Status->SetDataField(QStringLiteral("USER_STATUS"));
    DBCUser_Status->SetTag(0);
    DBCUser_Status->hide();
    DBSuspended = new TwwDBDateTimePicker(Tab_Users);
    DBSuspended->setObjectName("DBSuspended");
    DBSuspended->SetDataSource(&DSUsers);
    DBSuspended->SetDataField(QStringLiteral("SUSPEND_DATE"));
    record->addRow(QStringLiteral("Suspended"), DBSuspended);
    right->addLayout(record);
    BuildRightsBox(Tab_Users);
    right->addWidget(GroupBoxClassification);
    auto* cmds = new QHBoxLayout;
    BtResetLastLogin = Button(Tab_Users, "BtResetLastLogin", QStringLiteral("Reset Last Login"));
    BtClearSuspended = Button(Tab_Users, "BtClearSuspended", QStringLiteral("Clear Suspend"));
    BtRemoveFromEmail = Button(Tab_Users, "BtRemoveFromEmail", QStringLiteral("Remove from Inventory Email Notices"));
    BtMarkUserForTesting = Button(Tab_Users, "BtMarkUserForTesting", QStringLiteral("Mark User for Testing"));
    BtMarkUserForTesting->hide();
    for (TColorSpeedButton* b : {BtResetLastLogin, BtClearSuspended, BtRemoveFromEmail}) cmds->addWidget(b);
    cmds->addStretch(1);
    left->addLayout(cmds);
    right->addStretch(1);
    page->addLayout(right);

    connect(BtShowActiveUsers, &TColorSpeedButton::clicked, this, [this] { BtShowActiveUsersClick(); });
    connect(BTShowUserManagers, &TColorSpeedButton::clicked, this, [this] { BTShowUserManagersClick(); });
    connect(BTShowRevokedUsers, &TColorSpeedButton::clicked, this, [this] { BTShowRevokedUsersClick(); });
    connect(BTShowAllUsers, &TColorSpeedButton::clicked, this, [this] { BTShowAllUsersClick(); });
    connect(BtShowRecentlyAdded, &TColorSpeedButton::clicked, this, [this] { BtShowRecentlyAddedClick(); });
    connect(BtCapture, &TColorSpeedButton::clicked, this, [this] { BtCaptureClick(); });
    connect(BtResetLastLogin, &TColorSpeedButton::clicked, this, [this] { BtResetLastLoginClick(); });
    connect(BtClearSuspended, &TColorSpeedButton::clicked, this, [this] { BtClearSuspendedClick(); });
    connect(BtRemoveFromEmail, &TColorSpeedButton::clicked, this, [this] { BtRemoveFromEmailClick(); });
}

// Gathers the mouse, menu, focus and font events of the watched controls. Returning true ends the
// event here, as for a right click on the managers list; the others go on to the base class and
// then to the control.
bool TFUsers::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonPress) {
        // The filter sees the press before the grid does, when the old row is still current. The
        // queued call runs once the grid has handled the press, so GridUsersMouseDown reads the
        // clicked row.
        if (watched == GridUsers->viewport()) QMetaObject::invokeMethod(this, [this] { GridUsersMouseDown(); }, Qt::QueuedConnection);
        else if (watched == DBEUser_Password && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) DBEUser_PasswordMouseDown();
        else if (watched == GridManagers->viewport() && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
            GridManagersMouseDown();
            return true;
        }
    } else if (e->type() == QEvent::ContextMenu && watched == DBECompanies) {
        // The event is consumed whether or not a menu opens, so the edit's standard menu does not
        // appear. FormShow creates the popup for the superuser, hence the test of the pointer.
        if (DBECompaniesMouseDown() && GridUsers_CompaniesPopupMenu)
            GridUsers_CompaniesPopupMenu->Popup(static_cast<QContextMenuEvent*>(e)->globalPos());
        return true;
    } else if (e->type() == QEvent::FocusOut && watched == DBEUser_Password) {
        HidePasswordReveal();
    } else if (e->type() == QEvent::FontChange && watched->parent() == GroupBoxClassification && !FRightsFitDue) {
        // The box forgets its old measure only after the filters: it is measured once all
        // boxes have their new font.
        FRightsFitDue = true;
        // FRightsFitDue ignores further font changes until this queued call has run. If ten boxes
        // change font in one zoom, the first queues the measuring and the other nine add nothing.
        QMetaObject::invokeMethod(this, [this] {
            FRightsFitDue = false;
            FitRightsBoxes();
        }, Qt::QueuedConnection);
    }
    return TFBase::eventFilter(watched, e);
}

// Gives 0 when the list has no row, and also for a new row whose key has not been assigned.
// Callers take 0 as no user.
int TFUsers::SelectedUser() const { return HasRow(&ThinUsers) ? FieldInt(ThinUsers, "USER_UNIQUENUM") : 0; }

void TFUsers::OpenUsers(const QString& lookup)
{
    // The values go by position: lookup text, status, manager flag, then the manager whose users
    // are listed. The members must be set before the call; "%" is passed where a list sets no
    // limit.
    ThinOpen(&ThinUsers, {lookup, StatusParam, ManagerFlagParam, ManagerFilter});
}

// Prepares the form for the rights of the user logged in. The filter and the list parameters are
// set before OpenUsers reads them, and ProtectUser runs after the open because it looks at the
// current row.
void TFUsers::FormShow()
{
    TFBase::FormShow();
    UsersListMode = 0;
    LGridMudCompany_Users_RO->setText(QStringLiteral("The available MudCo' s for Read / Only Warehouses"));
    Label9->setText(QStringLiteral("Assigned Warehouses\nTo allow Ticket creation, tick off the R/W checkbox."));
    // While this is set, PageControlChange does not move the focus to the grid. Going to the mud
    // companies or warehouses page clears it.
    FirstShow = true;
    const bool super = HasRight(urSuperUser);
    // The superuser sees the users of all managers; anyone else is limited to the own user number.
    ManagerFilter = super ? QStringLiteral("%") : QString::number(QVN_Login().UserUniqueNum);
    // Other users get the two access grids without certain columns. The remaining ones are written
    // back in the tab-separated form SetSelected takes: field, width, title and an "F" for
    // read-only, as in MANAGER_FULLNAME, 30, Manager, F.
    if (!super) {
        QStringList whCols, roCols;
        for (const TColumnDef& c : DBGridWarehouse_Users->Columns())
            if (c.FieldName.compare(QLatin1String("ATS"), Qt::CaseInsensitive) != 0 &&
                c.FieldName.compare(QLatin1String("Can_Preview_Tickets"), Qt::CaseInsensitive) != 0)
                whCols << c.FieldName + '\t' + QString::number(c.Width) + '\t' + c.Title + (c.ReadOnly ? "\tF" : "");
        for (const TColumnDef& c : DBGridMudCompany_Users_RO->Columns())
            if (c.FieldName.compare(QLatin1String("CAN_MAKE_ADJUSTMENT_TICKETS"), Qt::CaseInsensitive) != 0)
                roCols << c.FieldName + '\t' + QString::number(c.Width) + '\t' + c.Title + (c.ReadOnly ? "\tF" : "");
        DBGridWarehouse_Users->SetSelected(whCols);
        DBGridMudCompany_Users_RO->SetSelected(roCols);
    }
    LCopy_User_FullName->clear();
    BtCapture->SetCaption(QStringLiteral("Capture User Settings"));
    // ManagesOthers leaves the superuser out, whereas ManagerOrSuper is true for either right and
    // decides on the tabs and the Revoke button.
    ManagesOthers = !super && HasRight(urManager);
    ManagerOrSuper = super || HasRight(urManager);
    DBCUser_Status->setEnabled(false);
    PageControl->SetActivePage(Tab_Users);
    // The access pages stay hidden until a user is clicked in the list; GridUsersMouseDown shows
    // them to managers and the superuser.
    for (TTabSheet* t : {Tab_MudCompanies, Tab_Warehouses, Tab_AssignedMudCos}) t->SetTabVisible(false);
    // The warehouses menu is hidden while the register is open, and FormClose shows it again.
    if (QVN_LoginForm && QVN_LoginForm->FWarehousesMenu) QVN_LoginForm->FWarehousesMenu->hide();
    StatusParam = QStringLiteral("T");
    ManagerFlagParam = QStringLiteral("%");
    LookupText = QStringLiteral("%");
    OpenUsers(LookupText);
    if (!ThinManagers.Active()) ThinManagers.Open();
    LayoutRights();
    // Captions on one line in the zoomed font.
    for (TColorSpeedButton* b : {BtResetLastLogin, BtClearSuspended, BtRemoveFromEmail})
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->Caption()) + Zoomed(16));
    // The window grows to fit the laid-out rights box and the record beside the list.
    if (QLayout* l = layout()) l->setSizeConstraint(QLayout::SetMinimumSize);
    adjustSize();
    for (QWidget* w : {static_cast<QWidget*>(BTShowUserManagers), static_cast<QWidget*>(DBSuspended),
                       static_cast<QWidget*>(BtClearSuspended), static_cast<QWidget*>(BtShowRecentlyAdded)})
        w->setVisible(super);
    GridManagers->setVisible(super);
    if (super) {
        GridUsers_ManagersPopupMenu = new TPopupMenu(this);
        GridUsers_CompaniesPopupMenu = new TPopupMenu(this);
        GridUsers->SetPopupMenu(GridUsers_ManagersPopupMenu);
        Reload_Popups();
    }
    ProtectUser();
    PageControlChange();
    UsersListMode = 0;
}

// Sets the read-only state for the current row and list. It has to run again after the list is
// reopened or another user is clicked, because the answer depends on both.
void TFUsers::ProtectUser()
{
    const bool own = HasRow(&ThinUsers) && SelectedUser() == QVN_Login().UserUniqueNum;
    // Managers may not change their own record, but the superuser may. An archived database is
    // read-only for everyone. The message below appears when the current row is the own one, so
    // browsing other users in an archive does not repeat it.
    const bool readOnly = (!HasRight(urSuperUser) && own) || ArchiveReadOnly;
    ThinUsers.ReadOnly = readOnly;
    SetAccessReadOnly(readOnly);
    if (readOnly && own)
        ShowMessageBox(QStringLiteral("You can not modify an User Manager's settings\nor modify users in an Archived Database "),
                       mtError, mbOK);
    // The revoked list (3) and the list of all users (4) are for viewing unless the superuser is
    // at work. This affects the user record alone; the access data sets keep the state set above.
    if (!HasRight(urSuperUser) && (UsersListMode == 3 || UsersListMode == 4)) ThinUsers.ReadOnly = true;
}

// The three access lists change together, so a user's companies and warehouses cannot be edited
// while the record itself is protected.
void TFUsers::SetAccessReadOnly(bool readOnly)
{
    for (TThinClientDataSet* ds : {&ThinMudCompany_Users, &ThinMudCompany_Users_RO, &ThinWarehouse_Users})
        ds->ReadOnly = readOnly;
}

// Shared end of the list buttons. The mode and parameters are set before the reload, and
// ProtectUser comes last since it reads both the mode and the row found by Locate.
void TFUsers::ApplyListButton(int mode, const QString& status, const QString& managerFlag)
{
    if (MsgNeedToPost()) return;
    AdJustToolBar();
    UsersListMode = mode;
    StatusParam = status;
    ManagerFlagParam = managerFlag;
    OpenUsers(LookupText);
    // The revoked list returns to the user last revoked or restored, the others to the user last
    // clicked. A remembered key of 0 means none, and the list then stays where the open left it.
    const int at = mode == 3 ? LastRevokedUser : LastClickedUser;
    if (at != 0 && HasRow(&ThinUsers)) ThinUsers.Locate(QStringLiteral("User_Uniquenum"), at, {});
    SafeSetFocus(GridUsers);
    ProtectUser();
}

void TFUsers::BtShowActiveUsersClick()
{
    // Tested here as well as in ApplyListButton, so that when the switch is refused the toolbar
    // still matches the list on screen. The other list buttons do the same.
    if (MsgNeedToPost()) return;
    BtCapture->show();
    LCopy_User_FullName->show();
    BtDelete->setVisible(ManagerOrSuper);
    BtDelete->SetCaption(QStringLiteral("Revoke"));
    BtInsert->show();
    ApplyListButton(1, QStringLiteral("T"), QStringLiteral("%"));
    // Mode 1 lasts only for the reload. The list of active users then counts as the ordinary mode
    // 0, in which BtDeleteClick revokes.
    UsersListMode = 0;
}

// Lists active users whose manager flag is "T". The delete button is hidden, so nobody can be
// revoked from this list.
void TFUsers::BTShowUserManagersClick()
{
    if (MsgNeedToPost()) return;
    BtCapture->show();
    LCopy_User_FullName->show();
    BtDelete->hide();
    ApplyListButton(0, QStringLiteral("T"), QStringLiteral("T"));
}

// In this list the delete button restores: BtDeleteClick turns the status "F" back into "T".
// Inserting is hidden, as a new user starts as active.
void TFUsers::BTShowRevokedUsersClick()
{
    if (MsgNeedToPost()) return;
    BtCapture->show();
    LCopy_User_FullName->show();
    BtDelete->setVisible(ManagerOrSuper);
    BtDelete->SetCaption(QStringLiteral("Restore"));
    BtInsert->hide();
    ApplyListButton(3, QStringLiteral("F"), QStringLiteral("%"));
}

void TFUsers::BTShowAllUsersClick()
{
    if (MsgNeedToPost()) return;
    BtCapture->hide();
    LCopy_User_FullName->hide();
    // In mode 4 BtDeleteClick removes the row itself instead of changing its status, so the button
    // is shown to the superuser alone.
    BtDelete->setVisible(HasRight(urSuperUser));
    BtDelete->SetCaption(QStringLiteral("Delete"));
    BtInsert->hide();
    ApplyListButton(4, QStringLiteral("%"), QStringLiteral("%"));
}

// Opens the list once with the other statement and then puts the usual one back, also when the
// open fails. Without that, later list buttons and lookups would go on using this order. The
// current status and manager limits still apply; only the lookup text is widened.
void TFUsers::BtShowRecentlyAddedClick()
{
    const QString byName = StatementText(QStringLiteral("ThinUsers"), QLatin1String(UsersByName));
    ThinUsers.SetSQLText(StatementText(QStringLiteral("ThinUsers"), QStringLiteral("USER_NAME_2")));
    try {
        OpenUsers(QStringLiteral("%"));
    } catch (...) {
        ThinUsers.SetSQLText(byName);
        throw;
    }
    ThinUsers.SetSQLText(byName);
}

void TFUsers::ELookUpUsersChange()
{
    // The change handler must not start while the field is hidden or disabled, or while a lookup
    // is still running. FLookupBusy stops a change made during the lookup from starting a second
    // one.
    if (!ELookUpUsers->isVisible() || !ELookUpUsers->isEnabled() || !Tab_Users->isEnabled() || FLookupBusy) return;
    FLookupBusy = true;
    BeginWait();
    const QString kept = ELookUpUsers->text();
    try {
        // When no usable lookup text comes out, the list stays as it is. The found colour shows
        // while the query runs and gives way to the edit colour below.
        if (PrepareLookupText(ELookUpUsers, LookupText)) {
            ELookUpUsers->setStyleSheet(QStringLiteral("background:%1").arg(BgrColor(LookupFoundColor).name()));
            OpenUsers(LookupText);
        }
    } catch (...) {
        FLookupBusy = false;
        EndWait();
        throw;
    }
    ELookUpUsers->setStyleSheet(QStringLiteral("background:%1").arg(BgrColor(LookupEditColor).name()));
    EndWait();
    ProtectUser();
    {
        // What the user typed is put back once the lookup is done. The blocker keeps the edit from
        // signalling this as a new change.
        const QSignalBlocker quiet(ELookUpUsers);
        ELookUpUsers->setText(kept);
    }
    FLookupBusy = false;
}

// Runs after the grid has moved to the clicked row. The tabs stay hidden while ProtectUser works,
// since it may stop on a message, and then return for managers and the superuser.
void TFUsers::GridUsersMouseDown()
{
    Tab_MudCompanies->SetTabVisible(false);
    Tab_Warehouses->SetTabVisible(false);
    // ApplyListButton uses this key to find the same user again in another list.
    LastClickedUser = SelectedUser();
    ProtectUser();
    Tab_MudCompanies->SetTabVisible(ManagerOrSuper);
    Tab_Warehouses->SetTabVisible(ManagerOrSuper);
}

// Acts on the active page: a new user on the first, and on the other two the same step as a double
// click in the list of available companies or warehouses.
void TFUsers::BtInsertClick()
{
    TFBase::BtInsertClick();
    if (PageControl->ActivePage() == Tab_Users) {
        if (!ThinUsers.Active()) return;
        if (ThinUsers.RecordCount() == 1) ThinUsers.ReadOnly = false;
        if (ThinUsers.ReadOnly) return;
        ThinUsers.First();
        ThinUsers.Insert();
        SafeSetFocus(GridUsers);
    } else if (PageControl->ActivePage() == Tab_MudCompanies) {
        DBGridMudCompaniesDblClick();
    } else if (PageControl->ActivePage() == Tab_Warehouses) {
        DBGridWareHousesDblClick();
    }
}

// What the button does depends on the page and, for users, on UsersListMode. The captions Revoke,
// Restore and Delete are set by the list buttons and PageControlChange to go with this.
void TFUsers::BtDeleteClick()
{
    TFBase::BtDeleteClick();
    TTabSheet* page = PageControl->ActivePage();
    if (page == Tab_Users) {
        // ProtectUser holds the revoked list read-only for managers, so restoring has to lift that
        // before the test below.
        if (UsersListMode == 3) ThinUsers.ReadOnly = false;
        if (ThinUsers.ReadOnly || !HasRow(&ThinUsers)) return;
        LastRevokedUser = SelectedUser();
        if (HasRight(urSuperUser) && UsersListMode == 4) {
            ThinUsers.Delete();
            return;
        }
        const QString status = FieldText(ThinUsers, "USER_STATUS");
        // Only the two known states are switched: "T" becomes "F" and "F" becomes "T". A row with
        // any other status is left alone.
        if (status != QLatin1String("T") && status != QLatin1String("F")) return;
        ThinUsers.Edit();
        ThinUsers.FieldByName(QStringLiteral("USER_STATUS"))->SetAsString(status == QLatin1String("T") ? "F" : "T");
        ThinUsers.Post();
    } else if (page == Tab_MudCompanies) {
        // The page holds two assignment grids, and the focus tells which one is meant. Without
        // focus on the read-only grid, the row goes from the ordinary one.
        TThinClientDataSet* ds = DBGridMudCompany_Users_RO->hasFocus() ? &ThinMudCompany_Users_RO : &ThinMudCompany_Users;
        if (HasRow(ds) && !ds->ReadOnly) ds->Delete();
    } else if (page == Tab_Warehouses) {
        if (HasRow(&ThinWarehouse_Users) && !ThinWarehouse_Users.ReadOnly) ThinWarehouse_Users.Delete();
    }
}

void TFUsers::BtCancelClick()
{
    TFBase::BtCancelClick();
    if (ThinUsers.Active()) ThinUsers.ReopenKeepPosition();
}

// Posts the record, lets the base class carry on, then handles a captured user, the access pages
// and the reload. Each early return leaves the list as it stands.
void TFUsers::BtPostClick()
{
    try {
        if (ThinUsers.Active() && ThinUsers.State() != dsBrowse) ThinUsers.Post();
    } catch (const EAbort&) {
        return;
    }
    TFBase::BtPostClick();
    ProtectUser();
    // Read after the post, because a new row carries 0 until ThinUsersBeforePost gives it a
    // number. The key later brings the reloaded list back to this user.
    int key = SelectedUser();
    if (ThinUsers.ReadOnly) return;
    // A refused apply keeps the row pending, on screen, for correction.
    if (SQLErrorRaised) return;
    TTabSheet* page = PageControl->ActivePage();
    // Settings pass from the captured user to the one just posted. The posted user must be another
    // one, not revoked, and without a last logon, so the settings of someone already working are
    // not replaced.
    if (page == Tab_Users && CapturedUser != 0 && HasRow(&ThinUsers) && FieldText(ThinUsers, "USER_STATUS") != QLatin1String("F") &&
        key != CapturedUser) {
        if (!ThinUsers.FieldByName(QStringLiteral("LASTDATETIMEON"))->IsNull()) {
            ShowMessageBox(QStringLiteral("Only users with no Last Login information can Inherit User settings"), mtInformation, mbOK);
        } else if (ShowMessageBox(QStringLiteral("Inherit User settings from\n\n") + CapturedName + '\n' + CapturedFullName + '\n' +
                                      CapturedCompany,
                                  mtConfirmation, mbNo | mbOK) == mrOk) {
            // ARG1 is the user who receives the settings and ARG2 the one they come from. If user
            // 1050 was captured and 1200 is posted, the statement gets 1200 and 1050.
            ExecSQLAndCommit(StatementText(QStringLiteral("ThinUsersPosted"), QStringLiteral("ARG1_ARG2"),
                                           {{QStringLiteral("ARG1"), key}, {QStringLiteral("ARG2"), CapturedUser}}));
            CommitRetain();
            // Reads the posted user back after the commit. If no row comes, the form reports it
            // and closes instead of going on with a user it cannot find.
            TThinClientDataSet posted;
            posted.Name = QStringLiteral("ThinUsersPosted");
            posted.ReadOnly = true;
            posted.SetThinClientSocket(ThinUsers.ThinClientSocket());
            posted.SetSQLText(StatementText(QStringLiteral("ThinUsersPosted"), QStringLiteral("FIRST_1")));
            if (!ThinOpen(&posted, {key})) {
                ShowMessageBox(QStringLiteral("Form_Users .. UsersPosted problem"), mtInformation, mbOK);
                close();
                return;
            }
        }
        CapturedUser = 1;  // cleared by the capture toggle below
        BtCaptureClick();
        {
            const QSignalBlocker quiet(ELookUpUsers);
            ELookUpUsers->setText(FieldText(ThinUsers, "USER_NAME"));
        }
    }
    if (page == Tab_MudCompanies) UpdateMudCompanies();
    else if (page == Tab_Warehouses) UpdateWarehouses();
    // After a post the register returns to the full list of active users, whatever list or lookup
    // was in use, so that the posted user can be found in it.
    StatusParam = QStringLiteral("T");
    ManagerFlagParam = QStringLiteral("%");
    LookupText = QStringLiteral("%");
    OpenUsers(LookupText);
    if (key != 0 && HasRow(&ThinUsers)) ThinUsers.Locate(QStringLiteral("User_Uniquenum"), key, {});
    if (page == Tab_Users) Reload_Popups();
}

// Checks and tidies the record before it is posted. Refusals by EAbort stop the post, and
// BtPostClick catches them. Posts made from the other pages skip these checks.
void TFUsers::ThinUsersBeforePost()
{
    if (PageControl->ActivePage() != Tab_Users) return;
    TField* name = ThinUsers.FieldByName(QStringLiteral("USER_NAME"));
    TField* pw = ThinUsers.FieldByName(QStringLiteral("USER_PASSWORD"));
    // Upper case and the limit of 12 match the edit on the page, but hold for values that came in
    // another way too. The field is set again only if the tidied name differs.
    const QString user = CleanFieldText(name->AsString().toUpper()).left(12);
    if (name->AsString() != user) name->SetAsString(user);
    if (user.isEmpty()) {
        RefuseAndRetry(QStringLiteral("User Name Missing"));
    }
    const QString password = CleanFieldText(pw->AsString().toUpper()).left(16);
    if (pw->AsString() != password) pw->SetAsString(password);
    // This must come before the comparison below: in Qt any string contains the empty one, so an
    // empty password would be reported as a part of the name.
    if (password.isEmpty()) {
        ShowMessageBox(QStringLiteral("Password Missing"), mtError, mbRetry);
        throw EAbort();
    }
    // Tested in both directions. For the user SMITH, the password SMI is refused as part of the
    // name, and SMITH1 because it contains the name.
    if (user.contains(password) || password.contains(user)) {
        ShowMessageBox(QStringLiteral("Password can't be a subset of Username"), mtError, mbRetry);
        throw EAbort();
    }
    // Users are told apart by their password, so one already in use is refused. A new row passes 0
    // as its key.
    const int key = FieldInt(ThinUsers, "USER_UNIQUENUM");
    if (ThinOpen(&ThinUsersPassword, {password, key}) && FieldText(ThinUsersPassword, "USED") == QLatin1String("T")) {
        ShowMessageBox(QStringLiteral("Password ") + password + QStringLiteral(" Already Used "), mtError, mbRetry);
        throw EAbort();
    }
    // The number is drawn last, so a post refused by one of the checks above does not use one up.
    if (key == 0) ThinUsers.FieldByName(QStringLiteral("USER_UNIQUENUM"))->SetAsInteger(DM->UniqueNum());
}

// Works as a switch: the first click remembers the selected user for BtPostClick to copy settings
// from, the next one forgets that user. The own record and a row being edited are not accepted.
void TFUsers::BtCaptureClick()
{
    UsersListMode = 2;
    if (!HasRow(&ThinUsers)) return;
    if (SelectedUser() == QVN_Login().UserUniqueNum || ThinUsers.State() == dsEdit) return;
    if (CapturedUser != 0) {
        CapturedUser = 0;
        BtCapture->setStyleSheet(QString());
        LCopy_User_FullName->clear();
        BtCapture->SetCaption(QStringLiteral("Capture User Settings"));
        return;
    }
    const QString name = FieldText(ThinUsers, "USER_NAME");
    if (name.trimmed().isEmpty()) return;
    const QString full = FieldText(ThinUsers, "USER_FULLNAME"), company = FieldText(ThinUsers, "COMPANY");
    if (ShowMessageBox(QStringLiteral("Capture User settings from\n\n") + name + '\n' + full + '\n' + company, mtConfirmation,
                       mbNo | mbOK) != mrOk)
        return;
    // Copies are kept because the list will move on to another user before the question in
    // BtPostClick names this one.
    CapturedUser = SelectedUser();
    CapturedName = name;
    CapturedFullName = full;
    CapturedCompany = company;
    LCopy_User_FullName->setText(name + ' ' + FieldText(ThinUsers, "USER_PASSWORD") + " (" + full + ')');
    BtCapture->setStyleSheet(QStringLiteral("color:%1").arg(BgrColor(0x800000).name()));
    BtCapture->SetCaption(QStringLiteral("Clear Captured User"));
}

// Clears the last logon. Besides resetting the date, this lets the user inherit captured settings,
// which BtPostClick allows only without a last logon. The post runs through ThinUsersBeforePost,
// so name and password are checked again.
void TFUsers::BtResetLastLoginClick()
{
    if (ThinUsers.ReadOnly || !HasRow(&ThinUsers)) return;
    ThinUsers.Edit();
    ThinUsers.FieldByName(QStringLiteral("LASTDATETIMEON"))->Clear();
    ThinUsers.Post();
}

void TFUsers::BtClearSuspendedClick()
{
    // The right is tested here too, although FormShow hides the button from everyone but the
    // superuser.
    if (!HasRight(urSuperUser) || ThinUsers.ReadOnly || !HasRow(&ThinUsers)) return;
    ThinUsers.Edit();
    ThinUsers.FieldByName(QStringLiteral("SUSPEND_DATE"))->Clear();
    ThinUsers.Post();
}

// The address of the selected user is only a suggestion. Another one can be typed, and the button
// works without a selected user.
void TFUsers::BtRemoveFromEmailClick()
{
    QString address = HasRow(&ThinUsers) ? FieldText(ThinUsers, "EMAIL") : QString();
    const QString prompt = QStringLiteral("Enter the E-Mail Address to remove");
    if (InputQuery(prompt, prompt, address)) RemoveFromEmailNotices(address);
}

void TFUsers::RemoveFromEmailNotices(const QString& address)
{
    // The @ needs at least one character before it: "a@b" has it at 1 and passes, while "@b" gives
    // 0 and a text without it gives -1. Both of those end without a message.
    if (address.indexOf(u'@') < 1) return;
    if (ShowMessageBox(QStringLiteral("Remove ") + address + QStringLiteral(" from Inventory Email Notices?"), mtConfirmation,
                       mbNo | mbOK) != mrOk)
        return;
    // Opening this query does the removing and returns the number removed in STATUS, so the commit
    // has to follow although no data set was posted. No row counts as none found.
    ThinOpen(&ThinRemove, {address});
    CommitRetain();
    const int status = HasRow(&ThinRemove) ? FieldInt(ThinRemove, "STATUS") : 0;
    if (status < 1)
        ShowMessageBox(QString::asprintf("Found no occurances of %s", address.toUtf8().constData()), mtCustom, mbOK);
    else
        ShowMessageBox(QStringLiteral("Found and removed %1 occurance%2 of %3")
                           .arg(status)
                           .arg(status != 1 ? QStringLiteral("s") : QString())
                           .arg(address),
                       mtCustom, mbOK);
}

// Shows the readable password over the note beside the field, for the superuser and for user
// numbers from 1000 up; for 999 nothing happens. Typing in the field or leaving it hides the text
// again.
void TFUsers::DBEUser_PasswordMouseDown()
{
    if (!HasRight(urSuperUser) || !HasRow(&ThinUsers) || SelectedUser() < 1000) return;
    StaticUser_PW->setText(UnscrambleText(DBEUser_Password->text()));
    StaticUser_PW->show();
    StaticUser_PW->raise();
}

void TFUsers::HidePasswordReveal() { StaticUser_PW->hide(); }

// At this point the active page is still the one being left. Unposted changes keep the user on it;
// leaving one of the access pages resets the list mode to 0.
void TFUsers::PageControlChanging(bool& allowChange)
{
    TFBase::PageControlChanging(allowChange);
    if (MsgNeedToPost()) {
        allowChange = false;
        return;
    }
    if (PageControl->ActivePage() != Tab_Users) UsersListMode = 0;
}

// Sets the toolbar for the page now shown. FormShow and FormCloseQuery also call it directly, so
// it must not rely on a tab having been clicked.
void TFUsers::PageControlChange()
{
    TTabSheet* page = PageControl->ActivePage();
    if (page == Tab_Users) {
        Tab_AssignedMudCos->SetTabVisible(false);
        BtDelete->SetCaption(QStringLiteral("Revoke"));
        BtPrint->show();
        AdJustToolBar();
        if (!FirstShow) SafeSetFocus(GridUsers);
    } else if (page == Tab_MudCompanies) {
        FirstShow = false;
        AdJustToolBar();
        ELookUpMudCompanies->SetLookupText(QStringLiteral("*"));
        BtDelete->SetCaption(QStringLiteral("Delete"));
    } else if (page == Tab_Warehouses) {
        FirstShow = false;
        AdJustToolBar();
        ELookUpWarehouses->SetLookupText(QStringLiteral("*"));
        BtDelete->SetCaption(QStringLiteral("Delete"));
    }
}

// Closing takes two steps from another page: the first attempt just goes back to the users list.
// From there the selected user must have at least one mud company and one warehouse.
bool TFUsers::FormCloseQuery()
{
    if (!TFBase::FormCloseQuery()) return false;
    if (PageControl->ActivePage() != Tab_Users) {
        PageControl->SetActivePage(Tab_Users);
        PageControlChange();
        return false;
    }
    // Only a selected user is checked: an empty list (a manager without users, a lookup
    // matching none) must not keep the register open for ever.
    const int key = SelectedUser();
    if (key == 0) return true;
    // An open without rows means nothing is assigned. The tab is made visible first, since it may
    // still be hidden if no user was clicked, and the form then stays on the page where the gap
    // can be filled.
    if (!ThinOpen(&ThinMudCompany_Users, {key})) {
        Tab_MudCompanies->SetTabVisible(true);
        PageControl->SetActivePage(Tab_MudCompanies);
        ShowMessageBox(QStringLiteral("First assign a Mud Company"), mtError, mbOK);
        return false;
    }
    if (!ThinOpen(&ThinWarehouse_Users, {key})) {
        Tab_Warehouses->SetTabVisible(true);
        PageControl->SetActivePage(Tab_Warehouses);
        ShowMessageBox(QStringLiteral("First assign a Warehouse"), mtError, mbOK);
        return false;
    }
    return true;
}

void TFUsers::FormClose()
{
    TFBase::FormClose();
    if (QVN_LoginForm && QVN_LoginForm->FWarehousesMenu) QVN_LoginForm->FWarehousesMenu->show();
    // Cleared on closing already, so that other code does not reach a closed form through the
    // global before the destructor runs.
    if (FUsers == this) FUsers = nullptr;
}

// Prints the access rights for the current warehouse and stops quietly if there are none. The
// title date comes from the login form's timestamp, or from this machine's clock without that
// form.
void TFUsers::BtPrintClick()
{
    TFBase::BtPrintClick();
    if (!ThinOpen(&ThinUserAccessRights, {QVN_Login().CurrentHouseUniqueNum, QStringLiteral("%")})) return;
    const QDateTime asOf = QVN_LoginForm ? QVN_LoginForm->Getlocaltimestamp() : QDateTime::currentDateTime();
    // The report must live until PrintReport returns, because its band handlers point back into it
    // and into ThinUserAccessRights.
    TUserAccessRightsReport report(&ThinUserAccessRights, asOf);
    PrintReport(FieldText(ThinUserAccessRights, "HOUSE_NAME") + QStringLiteral("-UserAccessRights"), report.Report,
                PrinterValues[pkReports]);
}
