#pragma once
// TFUsers: the register of the people who may log in.  The warehouse menu creates it and
// shows it modally; it hides the menu while shown and frees itself on close.  The users
// page holds the list, the record and the rights box; the two access pages hold the mud
// companies and warehouses a user works with.  The superuser sees and edits everybody; a
// user manager only the users he created, and only rights he holds himself.

#include "ThinNet/ThinClientDataSet.h"
#include "app/FBase.h"
#include "platform/data/DataSource.h"

#include <QPoint>
#include <QString>
#include <vector>

class QGroupBox;
class QLabel;
class TColorSpeedButton;
class TDBEdit;
class TLookupEdit;
class TMenuItem;
class TPopupMenu;
class TTabSheet;
class TwwCheckBox;
class TwwDBDateTimePicker;
class TwwDBGrid;
struct TCellColors;
struct TGridCell;

class TFUsers : public TFBase {
    Q_OBJECT
public:
    explicit TFUsers(QWidget* owner = nullptr);
    ~TFUsers() override;

    // ---- Datasets ----
    TThinClientDataSet ThinUsers;
    TThinClientDataSet ThinUsersPassword;
    TThinClientDataSet ThinSystemUser;
    TThinClientDataSet ThinManagers;
    TThinClientDataSet ThinMudCompanies;
    TThinClientDataSet ThinWarehouses;
    TThinClientDataSet ThinMudCompany_Users;
    TThinClientDataSet ThinMudCompany_Users_RO;
    TThinClientDataSet ThinWarehouse_Users;
    TThinClientDataSet ThinSystemWarehouse_Users;
    TThinClientDataSet ThinSystemMudCompany_Users;
    TThinClientDataSet ThinSystemMudCompany_Users_RO;
    TThinClientDataSet ThinRemove;
    TDataSource DSUsers, DSManagers, DSMudCompanies, DSWarehouses, DSMudCompany_Users,
        DSMudCompany_Users_RO, DSWarehouse_Users;

    // ---- Pages and controls ----
    TTabSheet* Tab_Users;
    TTabSheet* Tab_MudCompanies;
    TTabSheet* Tab_Warehouses;
    TTabSheet* Tab_AssignedMudCos;  // never shown
    TLookupEdit* ELookUpUsers;
    TwwDBGrid* GridUsers;
    TwwDBGrid* GridManagers;
    TColorSpeedButton* BtShowActiveUsers;
    TColorSpeedButton* BTShowUserManagers;
    TColorSpeedButton* BTShowRevokedUsers;
    TColorSpeedButton* BTShowAllUsers;
    TColorSpeedButton* BtShowRecentlyAdded;
    TColorSpeedButton* BtCapture;
    TColorSpeedButton* BtResetLastLogin;
    TColorSpeedButton* BtClearSuspended;
    TColorSpeedButton* BtRemoveFromEmail;
    TColorSpeedButton* BtMarkUserForTesting;
    QLabel* LCopy_User_FullName;
    QLabel* LB_Users_Are;
    QLabel* StaticUser_PW;
    TDBEdit* DBEUser_Name;
    TDBEdit* DBEUser_FullName;
    TDBEdit* DBEUser_Password;
    TDBEdit* DBECompanies;
    TwwCheckBox* DBCUser_Status;
    TwwDBDateTimePicker* DBSuspended;
    QGroupBox* GroupBoxClassification;
    /// The rights boxes in tab order, with their USERS column and Tag (box column).
    std::vector<TwwCheckBox*> RightsBoxes;
    TwwCheckBox* DBCAdministration = nullptr;
    TwwCheckBox* DBCUserManager = nullptr;

    TLookupEdit* ELookUpMudCompanies;
    TwwDBGrid* DBGridMudCompanies;
    TwwDBGrid* DBGridMudCompany_Users;
    TwwDBGrid* DBGridMudCompany_Users_RO;
    TColorSpeedButton* BtCopytoReadOnlyMudcos;
    QLabel* LGridMudCompany_Users_RO;
    TLookupEdit* ELookUpWarehouses;
    TwwDBGrid* DBGridWareHouses;
    TwwDBGrid* DBGridWarehouse_Users;
    TwwDBGrid* DBGridWarehouse_Users_RO;
    QLabel* Label9;

    // ---- State ----
    int UsersListMode = 0;
    QString StatusParam = QStringLiteral("T");
    QString ManagerFlagParam = QStringLiteral("%");
    QString ManagerFilter = QStringLiteral("%");
    QString LookupText = QStringLiteral("%");
    QString MudLookupText = QStringLiteral("%");
    QString HouseLookupText = QStringLiteral("%");
    int LastClickedUser = 0;
    int LastRevokedUser = 0;
    int CapturedUser = 0;
    QString CapturedName, CapturedFullName, CapturedCompany;
    bool ManagesOthers = false;
    bool ManagerOrSuper = false;
    bool FirstShow = false;

    // ---- Handlers ----
    void FormShow() override;
    bool FormCloseQuery() override;
    void FormClose() override;
    void BtInsertClick() override;
    void BtDeleteClick() override;
    void BtPostClick() override;
    void BtCancelClick() override;
    void PageControlChanging(bool& allowChange);
    void PageControlChange();
    void ELookUpUsersChange();
    void GridUsersMouseDown();
    void BtShowActiveUsersClick();
    void BTShowUserManagersClick();
    void BTShowRevokedUsersClick();
    void BTShowAllUsersClick();
    void BtShowRecentlyAddedClick();
    void BtCaptureClick();
    void BtResetLastLoginClick();
    void BtClearSuspendedClick();
    void BtRemoveFromEmailClick();
    /// The part of BtRemoveFromEmailClick after the input box: the answer given.
    void RemoveFromEmailNotices(const QString& address);
    void DBEUser_PasswordMouseDown();
    void HidePasswordReveal();
    void ThinUsersBeforePost();
    void ProtectUser();
    /// "Print": the access rights of the current warehouse.
    void BtPrintClick() override;
    TThinClientDataSet ThinUserAccessRights;

    // ---- Rights box and access (UsersAccess.cpp) ----
    /// Lays the rights box out by Tag and the screen zoom, hiding what a manager lacks.
    void LayoutRights();
    /// Each shown box as wide as its caption needs in its font of now; the box grows to hold them.
    void FitRightsBoxes();
    /// Where a visible box of a given column goes (the n-th of its column, 0-based).
    static QPoint RightsBoxPosition(int group, int index);
    void ELookUpMudCompaniesChange();
    void ELookUpWarehousesChange();
    void UpdateMudCompanies();
    void UpdateWarehouses();
    void DBGridMudCompaniesDblClick();
    void DBGridWareHousesDblClick();
    void BtCopytoReadOnlyMudcosClick();
    void ThinWarehouse_UsersBeforePost();
    /// Inactive warehouses of the user's read-only view on the "Mud Companies" page.
    static void DBGridWarehouse_Users_ROCalcCellColors(TGridCell& cell, TCellColors& colors);
    /// Superuser: the manager menu (users of the list who are managers) and the company
    /// menu (every company); run when shown and after each Post on the users page.  The
    /// company menu is read from the server when it is next offered, not here.
    void Reload_Popups();
    void GridUsers_ManagersPopupMenuItemClick(TMenuItem* item);
    void GridUsers_CompaniesPopupMenuItemClick(TMenuItem* item);
    /// Right button on a manager: remove him from the selected user.
    void GridManagersMouseDown();
    /// Whether the company edit offers the company menu for the selected user; when it
    /// does, the menu holds the companies.
    bool DBECompaniesMouseDown();
    TThinClientDataSet ThinQVNCompanies;
    TPopupMenu* GridUsers_ManagersPopupMenu = nullptr;
    TPopupMenu* GridUsers_CompaniesPopupMenu = nullptr;
    bool FCompaniesMenuStale = true;
    void LoadCompaniesMenu();
    void ThinMudCompany_Users_ROBeforePost();

    /// Opens the user list with the form's parameters (the given ORDER BY tail, when set).
    void OpenUsers(const QString& lookup);
    int SelectedUser() const;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool FRightsFitDue = false;
    void BuildUsersPage();
    void BuildRightsBox(QWidget* parent);
    void BuildAccessPages();
    void ApplyListButton(int mode, const QString& status, const QString& managerFlag);
    void SetAccessReadOnly(bool readOnly);
    /// A manager's limit refused by his own rows: the register closes, nothing applied.
    void LimitProblem(const QString& text);
    bool FLookupBusy = false;
    bool FLimitBusy = false;
};

/// The open register (nullptr when none).
extern TFUsers* FUsers;
