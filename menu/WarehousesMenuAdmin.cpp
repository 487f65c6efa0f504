// TFWarehousesMenu: the administration entries, the Prod Groups tab (product groups a mud
// company gives its customer users), the list of all mud companies and the inventory
// e-mail notices of the Mud Co's tab.

#include "menu/WarehousesMenu.h"
#include "menu/ReportGuard.h"
#include "menu/WarehousesMenuRows.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FDBMemo.h"
#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "masterdata/WarehousesOptions.h"
#include "platform/report/DBPipeline.h"
#include "platform/report/Report.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "statements/StatementRegistry.h"

#include <QCheckBox>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

using namespace WarehousesMenuRows;
using namespace qvn::report;

namespace {

/// Runs a handler when the mouse is pressed on a control.
class TPressFilter : public QObject {
public:
    // The parent owns the filter, so nobody has to delete it. The handler is called without a
    // test, so it must not be empty.
    TPressFilter(QObject* parent, std::function<void()> onPress) : QObject(parent), FOnPress(std::move(onPress)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // A filter sees the press before the watched control does, so the handler has run by the
        // time the control reacts. Whichever mouse button was pressed counts. The result of the
        // base class lets the press go on to the control, which still selects its row or places
        // its cursor.
        if (e->type() == QEvent::MouseButtonPress) FOnPress();
        return QObject::eventFilter(watched, e);
    }

private:
    std::function<void()> FOnPress;
};

/// Draws a notice line's tabs as short gaps, so that the notice stays in view.
class TNoticeLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Changes the text for drawing and measuring; the item itself keeps its tabs. A line built as
    // "1", tab, two blanks, tab and the notice appears with six blanks between the number and the
    // notice.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text.replace(u'\t', QStringLiteral("  "));
    }
};

// The flag letters as the EMAIL_ENABLED column holds them; Fill_CheckListBox_Notice_Types compares
// with the same "T" when it reads them back.
QString TF(bool v) { return v ? QStringLiteral("T") : QStringLiteral("F"); }

/// The stored address list's room when the server does not say (EMAIL_ADDRESS).
constexpr int NoticeAddressRoom = 255;

}  // namespace

// ---------------------------------------------------------------------------------------
// Registers

void TFWarehousesMenu::BtMaintainWareHousesClick()
{
    // The session carries the data between this menu and the form: the warehouse to maintain goes
    // in through it, and the wish for another turn comes back through MaintainWarehousesLoop.
    TQVN_Session& s = QVN_Login();
    for (;;) {
        BeginWait();
        // The position is written anew on every turn, before the form is created.
        const QPoint at = FormPosition(this);
        WriteRegistryString(PositionLeftName, QString::number(at.x()));
        WriteRegistryString(PositionTopName, QString::number(at.y()));
        // Set inside the loop because the current warehouse may be another one after
        // WarehouseInitialize at the end of the previous turn.
        s.MaintainWarehouseUniqueNum = s.CurrentHouseUniqueNum;
        // The form frees itself on close: every turn is a new instance.
        QPointer<TFWarehousesOptions> form;
        try {
            // If the constructor throws, the wait state started above is ended before the error
            // travels on.
            form = new TFWarehousesOptions(this);
        } catch (...) {
            EndWait();
            throw;
        }
        EndWait();
        form->exec();
        // The pointer turns null when the form has already freed itself, and deleting null does
        // nothing. A form that is still there is freed here, so no instance is left over for the
        // next turn.
        delete form.data();
        EndWait();
        if (!s.MaintainWarehousesLoop) break;
        // A linked warehouse was chosen in the form: it becomes current, the form shows again.
        WarehouseInitialize();
    }
}

// Moves the one administration panel between the administration tab and the tickets page, so its
// buttons and their connections exist once. It may be called repeatedly with the same argument.
void TFWarehousesMenu::PlaceAdministrationPanel(bool onAdminTab)
{
    // The panel is found as the parent of this button, so the button has to stay a direct child of
    // the panel.
    QWidget* panel = BtMaintainUsers->parentWidget();
    auto* home = qobject_cast<QVBoxLayout*>(PAllTickets->layout());
    // The layout is made on the first call. Its stretch stays behind the panel, which is inserted
    // at index 0, and so keeps the panel at the top of the tab.
    if (!Tab_Admin->layout()) {
        auto* lay = new QVBoxLayout(Tab_Admin);
        lay->addStretch(1);
    }
    auto* admin = static_cast<QVBoxLayout*>(Tab_Admin->layout());
    // Nothing to do when the panel is already where it is wanted: with onAdminTab true and
    // Tab_Admin as the parent both sides are true, and with onAdminTab false and another parent
    // both are false. Without a vertical layout on the tickets page there is no place to move it
    // from or back to.
    if (onAdminTab == (panel->parentWidget() == Tab_Admin) || !home) return;
    if (onAdminTab) {
        // Inserting into the other layout also gives the panel a new parent widget, and that
        // parent is what the test above reads on the next call.
        home->removeWidget(panel);
        admin->insertWidget(0, panel);
    } else {
        admin->removeWidget(panel);
        // The panel goes directly above CheckFixedExport. Should that control not be in the
        // layout, the index is -1 and Qt appends the panel at the end.
        home->insertWidget(home->indexOf(CheckFixedExport), panel);
    }
    // Qt hides a widget when its parent changes, so it has to be shown again after the move.
    panel->show();
}

// ---------------------------------------------------------------------------------------
// Product groups

void TFWarehousesMenu::BuildProdGroupsTab()
{
    // Prepares the data side of the tab without opening anything; the reading happens in
    // ShowProdGroupsTab. The socket may be null here, and then the data sets stay without one and
    // the later opens are skipped.
    TThinClientSocket* socket = Socket();
    ThinMudCoProdGroups.SetOrderBy(QStringLiteral("Prod_Group_name"));
    ClientDataSets.Add(&ThinMudCoProdGroups);
    ThinMudCompany_Users.Name = QStringLiteral("ThinMudCompany_Users");
    ThinMudCompany_Users.SetSQLText(StatementText(QStringLiteral("ThinMudCompany_Users")));
    ThinMudCompany_Users.ReadOnly = true;
    ThinUserProdGroups.Name = QStringLiteral("ThinUserProdGroups");
    ThinUserProdGroups.SetSQLText(StatementText(QStringLiteral("ThinUserProdGroups")));
    ThinUserProdGroups.SetOrderBy(QStringLiteral("PROD_GROUP_NAME"));
    // Assignments are edited in cached mode, which needs the table to write to and the fields that
    // identify a row: mud company, user and product group together. The group's name is not part
    // of that key.
    ThinUserProdGroups.SetUpdateMethod(umCached);
    ThinUserProdGroups.UpdateTableName = QStringLiteral("USER_PROD_GROUPS");
    ThinUserProdGroups.PrimeFields = {QStringLiteral("MUD_UNIQUENUM"), QStringLiteral("USER_UNIQUENUM"),
                                      QStringLiteral("PROD_GROUP_UNIQUENUM")};
    ClientDataSets.Add(&ThinUserProdGroups);
    for (TThinClientDataSet* ds : {&ThinMudCompany_Users, &ThinUserProdGroups})
        if (socket) ds->SetThinClientSocket(socket);
    DSThinMudCoProdGroups.SetDataSet(&ThinMudCoProdGroups);
    DSThinMudCompany_Users.SetDataSet(&ThinMudCompany_Users);
    DSThinUserProdGroups.SetDataSet(&ThinUserProdGroups);
    // A notice without a field means that the current record as a whole changed, such as a move to
    // another customer. Changes to a single field do not call for the assigned groups to be read
    // again.
    DSThinMudCompany_Users.OnDataChange = [this](TDataSource*, TField* f) {
        if (!f) DSThinMudCompany_UsersDataChange();
    };
    // Registers the builder of the controls. The grid pointers are set there and not here, so code
    // that touches the grids has to have the tab built first.
    FDeferredTabs[Tab_ProdGroups] = &TFWarehousesMenu::BuildProdGroupsControls;
}

// Lays out three grids from left to right: the groups available at the company, its customers, and
// the groups assigned to the selected customer.
void TFWarehousesMenu::BuildProdGroupsControls()
{
    auto* lay = new QVBoxLayout(Tab_ProdGroups);
    LDoubleClickOnProductGroup = new QLabel(
        QStringLiteral("Double Click on an available Product Group to assign it to a Selected Customer"), Tab_ProdGroups);
    LDoubleClickOnProductGroup->setObjectName("LDoubleClickOnProductGroup");
    lay->addWidget(LDoubleClickOnProductGroup);
    auto* row = new QHBoxLayout;
    // The column text holds the field name, the width in characters and the title, separated by
    // tabs: "USER_FULLNAME\t30\tCustomers" shows that field 30 characters wide under the title
    // Customers.
    auto grid = [this](const char* name, TDataSource* source, const QString& column) {
        auto* g = new TwwDBGrid(Tab_ProdGroups);
        g->setObjectName(QLatin1String(name));
        g->SetSelected({column});
        g->SetDataSource(source);
        g->OnCalcCellColors = [](TGridCell& cell, TCellColors& colors) {
            if (cell.Highlight) GridCellHighlight(colors);
        };
        return g;
    };
    DBGRidMudCoProdGroups = grid("DBGRidMudCoProdGroups", &DSThinMudCoProdGroups,
                                 QStringLiteral("PROD_GROUP_NAME\t20\tAvailable~Product Groups"));
    DBGridThinMudCompany_Users = grid("DBGridThinMudCompany_Users", &DSThinMudCompany_Users,
                                      QStringLiteral("USER_FULLNAME\t30\tCustomers"));
    DBGridThinMudCompany_Users->SetReadOnly(true);
    DBGridMudCompanies = grid("DBGridMudCompanies", &DSThinUserProdGroups,
                              QStringLiteral("PROD_GROUP_NAME\t20\tAssigned~Product Groups"));
    DBGridMudCompanies->SetReadOnly(true);
    // Room for 34 characters around a column of 30. The width is fixed, and ShowProdGroupsTab
    // subtracts it when it sizes the grid of available groups.
    DBGridThinMudCompany_Users->setFixedWidth(DBGridThinMudCompany_Users->CharsToPixels(34));
    DBGRidMudCoProdGroups->OnDblClick = [this](TwwDBGrid*) { DBGRidMudCoProdGroupsDblClick(); };
    // Mouse presses in a scrolling control arrive at its viewport, so the filters sit there and
    // not on the grid. They note which of the two grids was pressed last, for BtDeleteClick.
    DBGRidMudCoProdGroups->viewport()->installEventFilter(
        new TPressFilter(this, [this] { DBGRidMudCoProdGroupsMouseDown(); }));
    DBGridMudCompanies->viewport()->installEventFilter(new TPressFilter(this, [this] { DBGridMudCompaniesMouseDown(); }));
    row->addWidget(DBGRidMudCoProdGroups);
    row->addWidget(DBGridThinMudCompany_Users);
    row->addWidget(DBGridMudCompanies);
    row->addStretch(1);
    lay->addLayout(row, 1);
}

void TFWarehousesMenu::ShowProdGroupsTab()
{
    // Has to come first, because it creates the grids used below. The width set next has a floor:
    // a page of 900 with a users' grid of 300 gives (900 - 300) / 2 = 300, while a page of 500
    // would give 100 and gets 120.
    EnsureTabBuilt(Tab_ProdGroups);
    const TQVN_Session& s = QVN_Login();
    // Half of what the users' grid leaves of the page.
    DBGRidMudCoProdGroups->setFixedWidth(std::max(120, (Tab_ProdGroups->width() - DBGridThinMudCompany_Users->width()) / 2));
    // The company's groups stay open from one visit to the next and are read only when closed. The
    // customers below are read again on every visit. A failed open leaves the data set closed and
    // the tab still appears.
    if (!ThinMudCoProdGroups.Active() && ThinMudCoProdGroups.ThinClientSocket()) {
        try {
            ThinOpen(&ThinMudCoProdGroups, {s.CurrentMudUniqueNum});
        } catch (...) {
            ThinMudCoProdGroups.Close();
        }
    }
    if (ThinMudCompany_Users.ThinClientSocket()) {
        try {
            ThinOpen(&ThinMudCompany_Users, {s.CurrentMudUniqueNum});
        } catch (...) {
            ThinMudCompany_Users.Close();
        }
    }
    // Called explicitly because DSThinMudCompany_UsersDataChange ignores changes while a data set
    // is being opened, so opening the customers above does not load the groups of the first one.
    ReopenUserProdGroups();
    // In archive mode none of the three grids can be edited; otherwise the grid of available
    // groups is the one that can.
    for (TwwDBGrid* g : {DBGRidMudCoProdGroups, DBGridThinMudCompany_Users, DBGridMudCompanies})
        g->SetReadOnly(ArchiveReadOnly || g != DBGRidMudCoProdGroups);
    // Assigning needs both rights. Without either of them the customers, the assigned groups and
    // the hint disappear, and the company's own groups remain.
    const bool assigning = HasRight(urMudCompanyUser) && HasRight(urSubAdmin);
    for (QWidget* w : std::initializer_list<QWidget*>{DBGridThinMudCompany_Users, DBGridMudCompanies, LDoubleClickOnProductGroup})
        w->setVisible(assigning);
    // Forgets a press from an earlier visit, so Delete removes no product group until one of the
    // two grids has been pressed again.
    ProdGroupGridPressed = 0;
}

// Reads the groups assigned to the customer under the cursor, within the current mud company. When
// the read fails the data set is closed, so that the grid does not go on showing another
// customer's groups.
void TFWarehousesMenu::ReopenUserProdGroups()
{
    if (!ThinUserProdGroups.ThinClientSocket()) return;
    try {
        ThinOpen(&ThinUserProdGroups, {QVN_Login().CurrentMudUniqueNum, Num(&ThinMudCompany_Users, "USER_UNIQUENUM")});
    } catch (...) {
        ThinUserProdGroups.Close();
    }
}

void TFWarehousesMenu::DSThinMudCompany_UsersDataChange()
{
    // The users' list itself opening: the tab reads the groups once it is open.
    if (QVN_Login().ThinOpenBusy || !Tab_ProdGroups->isVisible()) return;
    ReopenUserProdGroups();
}

// Assigns the current available group to the current customer by appending a row to the cached
// data set. The new row carries the three key numbers and the name.
void TFWarehousesMenu::DBGRidMudCoProdGroupsDblClick()
{
    if (ArchiveReadOnly) return;
    try {
        // The data sets must be open, and there must be a group and a customer to take the numbers
        // from. The assigned groups may be empty, because that is the state before a customer's
        // first assignment.
        if (!ThinMudCoProdGroups.Active() || ThinMudCoProdGroups.IsEmpty() || !ThinUserProdGroups.Active() ||
            !ThinMudCompany_Users.Active() || ThinMudCompany_Users.IsEmpty())
            return;
        const QString group = Txt(&ThinMudCoProdGroups, "PROD_GROUP_NAME");
        // A group that the customer already has is not added twice. The comparison goes by name,
        // within the rows loaded for this customer.
        if (ThinUserProdGroups.Locate(QStringLiteral("Prod_Group_Name"), group, {})) return;
        ThinUserProdGroups.Append();
        ThinUserProdGroups.FieldByName(QStringLiteral("MUD_UNIQUENUM"))->SetAsInteger(QVN_Login().CurrentMudUniqueNum);
        ThinUserProdGroups.FieldByName(QStringLiteral("USER_UNIQUENUM"))
            ->SetAsInteger(Num(&ThinMudCompany_Users, "USER_UNIQUENUM"));
        ThinUserProdGroups.FieldByName(QStringLiteral("PROD_GROUP_UNIQUENUM"))
            ->SetAsInteger(Num(&ThinMudCoProdGroups, "PROD_GROUP_UNIQUENUM"));
        // The name is filled in by hand because the rows are not read again here: the grid shows
        // this field, and Locate above searches it on the next double click.
        ThinUserProdGroups.FieldByName(QStringLiteral("PROD_GROUP_NAME"))->SetAsString(group);
        ThinUserProdGroups.Post();
    } catch (...) {
        // Withdraws the half-filled row if something failed between Append and the end of Post, so
        // the data set does not stay in insert state.
        if (ThinUserProdGroups.State() == dsInsert) ThinUserProdGroups.Cancel();
    }
}

// ProdGroupGridPressed is 1 for the available groups, 2 for the assigned ones and 0 when neither
// has been pressed since the last reset.
void TFWarehousesMenu::DBGRidMudCoProdGroupsMouseDown() { ProdGroupGridPressed = 1; }
void TFWarehousesMenu::DBGridMudCompaniesMouseDown() { ProdGroupGridPressed = 2; }

void TFWarehousesMenu::BtInsertClick()
{
    TFBase::BtInsertClick();
    // A new row always goes to the company's available groups; assignments are made by double
    // click instead.
    if (PageControl->ActivePage() == Tab_ProdGroups && ThinMudCoProdGroups.Active()) ThinMudCoProdGroups.Append();
}

void TFWarehousesMenu::BtDeleteClick()
{
    TFBase::BtDeleteClick();
    // A visible grid of orphans with a row in it takes precedence over the page below. This path
    // returns early and leaves ProdGroupGridPressed as it was.
    if (DBGridOrphan && DBGridOrphan->isVisibleTo(this) && ThinOrphan.Active() && !ThinOrphan.IsEmpty()) {
        ThinOrphan.Delete();
        return;
    }
    if (PageControl->ActivePage() == Tab_ProdGroups) {
        // The grid pressed last decides whether an assignment or a product group of the company is
        // deleted. Without a press nothing is deleted, because the two cannot be told apart.
        if (ProdGroupGridPressed == 2 && ThinUserProdGroups.Active() && !ThinUserProdGroups.IsEmpty())
            ThinUserProdGroups.Delete();
        else if (ProdGroupGridPressed == 1 && ThinMudCoProdGroups.Active() && !ThinMudCoProdGroups.IsEmpty())
            ThinMudCoProdGroups.Delete();
    }
    // One press allows one deletion: the next Delete needs a new press on a grid.
    ProdGroupGridPressed = 0;
}

// ---------------------------------------------------------------------------------------
// All mud companies

void TFWarehousesMenu::BuildAllMudCosReport()
{
    // Sets up the list once: data set, pipeline, bands and the handler for its button. The rows
    // are read later, on each click.
    ThinAllMudCos.Name = QStringLiteral("ThinAllMudCos");
    ThinAllMudCos.SetSQLText(StatementText(QStringLiteral("ThinAllMudCos")));
    ThinAllMudCos.ReadOnly = true;
    if (TThinClientSocket* socket = Socket()) ThinAllMudCos.SetThinClientSocket(socket);

    // The other two fonts are derived from this one, so a new typeface here changes the whole
    // report.
    const TppFont plain{QStringLiteral("Arial"), 9, false, false, false, Qt::black};
    TppFont bold = plain;
    bold.Bold = true;
    TppFont title = bold;
    title.Size = 12;
    auto label = [](TppBand* band, const char* name, const QString& caption, double l, double t, double w,
                    const TppFont& font) {
        auto* c = band->Add<TppLabel>(QLatin1String(name), l, t, w, 0.22);
        c->Caption = caption;
        c->Font = font;
        return c;
    };
    ppReportAllMudCos = std::make_unique<TppReport>(QStringLiteral("ppReportAllMudCos"));
    TppReport& r = *ppReportAllMudCos;
    // The report receives a bare pointer to the pipeline, so the pipeline is kept in a member that
    // lives on after this method.
    FAllMudCosPipeline = std::make_unique<TppDBPipeline>(QStringLiteral("ppDBAllMudCos"), &ThinAllMudCos);
    r.DataPipeline = FAllMudCosPipeline.get();
    TppBand* h = r.HeaderBand();
    h->Height = 0.85;
    label(h, "ppLabelAllMudCos", QStringLiteral("All Mudcompanies / Customers"), 0, 0, 5, title);
    TppLabel* user = label(h, "ppLabelAllMudCosUser", QString(), 0, 0.3, 3, plain);
    // The text is fetched when the report is produced, so it names the user logged in then and not
    // the one at build time.
    user->OnGetText = [](TppComponent*, QString& t) { t = QStringLiteral("User: ") + QVN_Login().UserName; };
    auto* printed = h->Add<TppSystemVariable>(QStringLiteral("ppAllMudCosPrinted"), 3.2, 0.3, 2.5, 0.2);
    printed->VarType = TppVarType::PrintDateTime;
    printed->Font = plain;
    // Starting 2.0 before the printable width and being 2.0 wide, the page number ends exactly at
    // the right edge.
    auto* page = h->Add<TppSystemVariable>(QStringLiteral("ppAllMudCosPage"), r.PrintableWidth() - 2.0, 0.3, 2.0, 0.2);
    page->VarType = TppVarType::PageNoDesc;
    page->TextAlignment = TppAlignment::Right;
    page->Font = plain;
    label(h, "ppLabelMudCoCustomer", QStringLiteral("Mud Co / Customer"), 0, 0.6, 4, bold);
    label(h, "ppLabelOldCode", QStringLiteral("OLD CODE"), 4.2, 0.6, 1.5, bold);
    label(h, "ppLabelIsMud", QStringLiteral("Is Mud"), 5.9, 0.6, 0.8, bold);
    TppBand* d = r.DetailBand();
    d->Height = 0.2;
    auto field = [&](const char* name, const char* dataField, double l, double w) {
        auto* t = d->Add<TppDBText>(QLatin1String(name), l, 0, w, 0.2);
        t->DataField = QLatin1String(dataField);
        t->Font = plain;
    };
    // The fields start where their headings start, at 0 and 4.2. The check box at 6.1 lies under
    // its heading, which spans 5.9 to 6.7. When a heading moves, its field has to move with it.
    field("ppDBMudName", "MUD_NAME", 0, 4);
    field("ppDBCompCode", "COMPCODE", 4.2, 1.5);
    auto* isMud = d->Add<TppCheckBox>(QStringLiteral("IsMudCoCheckBox"), 6.1, 0.02, 0.16, 0.16);
    // The box has no data field; the handler sets its state while the report is printing.
    isMud->OnPrint = [this](TppComponent* s) { IsMudCoCheckBoxPrint(s); };

    // Filed under the button's name; the handler passes the sender on to the report guard.
    FReportHandlers[QStringLiteral("BtAllMudCos")] = [this](QObject* sender) { BtAllMudCosClick(sender); };
}

void TFWarehousesMenu::BtAllMudCosClick(QObject* sender)
{
    // The guard lives until the method returns and so covers the reading and the printing. When it
    // tests false, the click is dropped.
    const TReportGuard guard(this, sender);
    if (!guard) return;
    HideGrids();
    // The statement takes no parameters, so the list is not limited to the current company. A
    // false result ends in the message instead of an empty report.
    if (!ThinOpen(&ThinAllMudCos, {})) {
        ShowMessageBox(QStringLiteral("Nothing to Print"), mtInformation, mbOK);
        return;
    }
    // Printing starts from the first record, wherever the open left the cursor.
    ThinAllMudCos.First();
    ppReportAllMudCos->DeviceType = QStringLiteral("Screen");
    PrintReport(QStringLiteral("AllMudCompanies") + ReportStamp(QDateTime::currentDateTime()), *ppReportAllMudCos,
                QStringLiteral("Tk_UserPrinter"), QStringLiteral("Tk_UserTray"), QStringLiteral("Tk_UserCopies"));
}

// ---------------------------------------------------------------------------------------
// Inventory e-mail notices

void TFWarehousesMenu::BuildNoticesPanel()
{
    // Builds the panel and leaves its controls hidden; LoadNoticeTypes shows them once there are
    // types to offer.
    TThinClientSocket* socket = Socket();
    ThinRepInventory_Notice_Types.Name = QStringLiteral("ThinRepInventory_Notice_Types");
    ThinRepInventory_Notice_Types.SetSQLText(
        StatementText(QStringLiteral("ThinRepInventory_Notice_Types")));
    ThinRepInventory_Notices_Users.Name = QStringLiteral("ThinRepInventory_Notices_Users");
    ThinRepInventory_Notices_Users.SetSQLText(StatementText(QStringLiteral("ThinRepInventory_Notices_Users")));
    // Both data sets serve for reading. Changes are written by separate SQL statements in the
    // handlers below.
    for (TThinClientDataSet* ds : {&ThinRepInventory_Notice_Types, &ThinRepInventory_Notices_Users}) {
        ds->ReadOnly = true;
        if (socket) ds->SetThinClientSocket(socket);
    }

    auto* panel = new QWidget(Tab_MudCompanies);
    panel->setObjectName("PNotices");
    panel->setFixedWidth(Zoomed(280));
    auto* lay = new QVBoxLayout(panel);
    lay->setContentsMargins(0, 0, 0, 0);
    CheckBox_Email_Enabled = new QCheckBox(QStringLiteral("Send Email Notices to:"), panel);
    CheckBox_Email_Enabled->setObjectName("CheckBox_Email_Enabled");
    Edit_Inventory_Notice_Email = new QPlainTextEdit(panel);
    Edit_Inventory_Notice_Email->setObjectName("Edit_Inventory_Notice_Email");
    // The field displays the stored addresses; a press on it opens the dialog in which they are
    // edited, checked and saved.
    Edit_Inventory_Notice_Email->setReadOnly(true);
    Edit_Inventory_Notice_Email->setFixedHeight(Zoomed(60));
    LSelectAnyFromTheFollowingNotices = new QLabel(QStringLiteral("Select any from the following Email Notices"), panel);
    LSelectAnyFromTheFollowingNotices->setObjectName("LSelectAnyFromTheFollowingNotices");
    LSelectAnyFromTheFollowingNotices->setWordWrap(true);
    CheckListBox_Notice_Types = new QListWidget(panel);
    CheckListBox_Notice_Types->setObjectName("CheckListBox_Notice_Types");
    CheckListBox_Notice_Types->setItemDelegate(new TNoticeLineDelegate(CheckListBox_Notice_Types));
    // No scroll bars are needed because LoadNoticeTypes makes the list high enough for all its
    // lines.
    CheckListBox_Notice_Types->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    CheckListBox_Notice_Types->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (QWidget* w : std::initializer_list<QWidget*>{CheckBox_Email_Enabled, Edit_Inventory_Notice_Email,
                                                      LSelectAnyFromTheFollowingNotices, CheckListBox_Notice_Types}) {
        lay->addWidget(w);
        w->hide();
    }
    // The clicked signal comes from the user and not from setChecked, so filling the panel does
    // not write the flag back.
    connect(CheckBox_Email_Enabled, &QCheckBox::clicked, this, [this] { CheckBox_Email_EnabledClick(); });
    // The call is queued so that the press is fully handled before the dialog opens. A direct call
    // would run the modal dialog from inside the event filter.
    Edit_Inventory_Notice_Email->viewport()->installEventFilter(
        new TPressFilter(this, [this] { QMetaObject::invokeMethod(this, [this] { Edit_Inventory_Notice_EmailClick(); }, Qt::QueuedConnection); }));
    // Unlike clicked, this signal also comes when code changes an item, so code that fills the
    // list sets NoticeUpdating to keep the handler from writing.
    connect(CheckListBox_Notice_Types, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        CheckListBox_Notice_TypesClickCheck(CheckListBox_Notice_Types->row(item));
    });

    // Above the logo panel, beside the mud company list.
    for (QVBoxLayout* column : Tab_MudCompanies->findChildren<QVBoxLayout*>())
        if (column->indexOf(PanelMudCoImage) >= 0) {
            column->insertWidget(0, panel);
            return;
        }
    // Reached when no column of the tab contains the logo panel; the notices then go at the end of
    // the tab's own layout.
    Tab_MudCompanies->layout()->addWidget(panel);
}

// Rebuilds the list of notice types with every box unticked. The ticks of the current user come
// afterwards from Fill_CheckListBox_Notice_Types.
void TFWarehousesMenu::LoadNoticeTypes()
{
    // An item belongs to the list as soon as it is constructed, so the settings below raise
    // itemChanged. The flag keeps them from being stored, and it gets its old value back on every
    // way out.
    const QScopedValueRollback<bool> updating(NoticeUpdating, true);
    CheckListBox_Notice_Types->clear();
    if (ThinRepInventory_Notice_Types.ThinClientSocket()) {
        try {
            if (ThinOpen(&ThinRepInventory_Notice_Types, {})) {
                for (ThinRepInventory_Notice_Types.First(); !ThinRepInventory_Notice_Types.Eof();
                     ThinRepInventory_Notice_Types.Next()) {
                    const int type = Num(&ThinRepInventory_Notice_Types, "NOTICE_TYPE");
                    // The number shown is one higher than the stored type, so type 0 appears as 1.
                    auto* item = new QListWidgetItem(QString::number(type + 1) + QStringLiteral("\t  \t") +
                                                         Txt(&ThinRepInventory_Notice_Types, "NOTICE"),
                                                     CheckListBox_Notice_Types);
                    // Each line keeps its own type: the types need not run without gaps.
                    item->setData(Qt::UserRole, type);
                    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
                    item->setCheckState(Qt::Unchecked);
                }
            }
        } catch (...) {
            // Without the types the notices are simply not offered.
        }
        // The items carry what is needed, so the data set is closed after a successful read as
        // well as after a failed one.
        ThinRepInventory_Notice_Types.Close();
    }
    const int count = CheckListBox_Notice_Types->count();
    for (QWidget* w : std::initializer_list<QWidget*>{CheckBox_Email_Enabled, Edit_Inventory_Notice_Email,
                                                      LSelectAnyFromTheFollowingNotices, CheckListBox_Notice_Types})
        w->setVisible(count > 0);
    if (count > 0) {
        // The row height has a floor for styles that report too little. With a hint of 18, a font
        // height of 14 and a frame of 1, five notices give max(18, 20) = 20 and a list height of 4
        // + 20 * 5 + 2 = 106.
        const int item = std::max(CheckListBox_Notice_Types->sizeHintForRow(0),
                                  CheckListBox_Notice_Types->fontMetrics().height() + 6);
        CheckListBox_Notice_Types->setFixedHeight(4 + item * count + 2 * CheckListBox_Notice_Types->frameWidth());
    }
}

// The mud company under the cursor of the company list, or 0 when the list is closed or empty. The
// callers take 0 as no company and store nothing for it.
int TFWarehousesMenu::NoticeMudUniqueNum() const
{
    return ThinMudCompanies.Active() && !ThinMudCompanies.IsEmpty() ? Num(&ThinMudCompanies, "MUD_UNIQUENUM") : 0;
}

// Shows what is stored for the logged-in user, the current warehouse and the selected mud company.
void TFWarehousesMenu::Fill_CheckListBox_Notice_Types()
{
    if (NoticeUpdating) return;
    const QScopedValueRollback<bool> updating(NoticeUpdating, true);
    // Everything is cleared before the checks, so an early return or a failed read leaves an empty
    // panel and not the settings of the company shown before.
    CheckBox_Email_Enabled->setChecked(false);
    Edit_Inventory_Notice_Email->clear();
    for (int i = 0; i < CheckListBox_Notice_Types->count(); ++i)
        CheckListBox_Notice_Types->item(i)->setCheckState(Qt::Unchecked);
    const int mud = NoticeMudUniqueNum();
    if (CheckListBox_Notice_Types->count() == 0 || mud == 0 || !ThinRepInventory_Notices_Users.ThinClientSocket()) return;
    const TQVN_Session& s = QVN_Login();
    try {
        if (ThinOpen(&ThinRepInventory_Notices_Users, {s.UserUniqueNum, s.CurrentHouseUniqueNum, mud})) {
            TThinClientDataSet& rows = ThinRepInventory_Notices_Users;
            rows.First();
            // The flag and the addresses are taken from the first row, although the result has a
            // row for each ticked type. The update statements below are given no notice type, so
            // they are not aimed at a single one.
            CheckBox_Email_Enabled->setChecked(Txt(&rows, "EMAIL_ENABLED") == QLatin1String("T"));
            Edit_Inventory_Notice_Email->setPlainText(Txt(&rows, "EMAIL_ADDRESS").toLower());
            for (; !rows.Eof(); rows.Next()) {
                const int type = Num(&rows, "NOTICE_TYPE");
                // Lines are matched by the type they carry and not by position. A stored type
                // without a line in the list is passed over.
                for (int i = 0; i < CheckListBox_Notice_Types->count(); ++i)
                    if (CheckListBox_Notice_Types->item(i)->data(Qt::UserRole).toInt() == type)
                        CheckListBox_Notice_Types->item(i)->setCheckState(Qt::Checked);
            }
        }
    } catch (...) {
        // The panel stays cleared; the server said why.
    }
    CheckListBox_Notice_Types->setCurrentRow(0);
}

// Stores the flag at once, without a save button. The keys are user, warehouse and mud company.
void TFWarehousesMenu::CheckBox_Email_EnabledClick()
{
    if (NoticeUpdating) return;
    const int mud = NoticeMudUniqueNum();
    if (mud == 0) return;
    const TQVN_Session& s = QVN_Login();
    ExecSQLAndCommit(StatementText(QStringLiteral("Update_INVENTORY_NOTICES_USERS"), {},
                                   {{QStringLiteral("EMAIL_ENABLED"), TF(CheckBox_Email_Enabled->isChecked())},
                                    {QStringLiteral("USER_UNIQUENUM"), s.UserUniqueNum},
                                    {QStringLiteral("HOUSE_UNIQUENUM"), s.CurrentHouseUniqueNum},
                                    {QStringLiteral("MUD_UNIQUENUM"), mud}}));
}

// A ticked notice exists as a row: ticking writes the row and unticking deletes it.
void TFWarehousesMenu::CheckListBox_Notice_TypesClickCheck(int row)
{
    if (NoticeUpdating || row < 0 || row >= CheckListBox_Notice_Types->count()) return;
    const int mud = NoticeMudUniqueNum();
    if (mud == 0) return;
    const TQVN_Session& s = QVN_Login();
    QListWidgetItem* item = CheckListBox_Notice_Types->item(row);
    // These four values identify one row. The type comes from the item's data, because the number
    // in its text is one higher.
    const QVariantMap keys{{QStringLiteral("USER_UNIQUENUM"), s.UserUniqueNum},
                           {QStringLiteral("NOTICE_TYPE"), item->data(Qt::UserRole).toInt()},
                           {QStringLiteral("HOUSE_UNIQUENUM"), s.CurrentHouseUniqueNum},
                           {QStringLiteral("MUD_UNIQUENUM"), mud}};
    if (item->checkState() == Qt::Checked) {
        QVariantMap values = keys;
        // A new row also takes the addresses and the flag now shown in the panel, so that it
        // agrees with the rows of the other ticked types.
        values.insert(QStringLiteral("EMAIL_ADDRESS"), Edit_Inventory_Notice_Email->toPlainText());
        values.insert(QStringLiteral("EMAIL_ENABLED"), TF(CheckBox_Email_Enabled->isChecked()));
        ExecSQLAndCommit(
            StatementText(QStringLiteral("Update_OR"), QStringLiteral("INVENTORY_NOTICES_USERS_USER_UNIQUENUM"), values));
    } else {
        ExecSQLAndCommit(StatementText(QStringLiteral("Delete_INVENTORY_NOTICES_USERS"), {}, keys));
    }
}

// Turns typed text into the stored form: lower case, a semicolon after each address, no
// duplicates. Typing the addresses A, B and A again yields "B;A;".
QString TFWarehousesMenu::CleanNoticeAddresses(const QString& typed)
{
    QString text = typed.toLower();
    // Blanks, tabs and line breaks become separators, so addresses may be typed one to a line or
    // side by side. Runs of separators give empty pieces, which the test below drops.
    for (QChar& c : text)
        if (c.isSpace()) c = u';';
    QStringList lines;
    for (const QString& piece : text.split(u';')) {
        const QString line = piece.trimmed();
        const qsizetype at = line.indexOf(u'@');
        // A piece is kept when it has an @, the character after it is not a dot, and a dot follows
        // later. A piece without a dot after the @ is left out without a message.
        if (at < 0 || line.mid(at + 1, 1) == QLatin1String(".") || line.indexOf(u'.', at + 1) < 0) continue;
        // A repeated address keeps its last place.
        lines.removeAll(line);
        lines << line;
    }
    QString out;
    // The last address gets a semicolon too, and it counts towards the stored length. With no
    // address left the result is an empty string, which the caller tests for.
    for (const QString& line : lines) out += line + u';';
    return out;
}

// Writes addresses and flag together, so that emptying the list can switch the notices off in the
// same statement.
void TFWarehousesMenu::StoreNoticeAddresses(const QString& addresses, const QString& enabled)
{
    const TQVN_Session& s = QVN_Login();
    ExecSQLAndCommit(StatementText(QStringLiteral("Update_INVENTORY_NOTICES_USERS"), QStringLiteral("EMAIL_ADDRESS"),
                                   {{QStringLiteral("EMAIL_ADDRESS"), addresses},
                                    {QStringLiteral("EMAIL_ENABLED"), enabled},
                                    {QStringLiteral("USER_UNIQUENUM"), s.UserUniqueNum},
                                    {QStringLiteral("HOUSE_UNIQUENUM"), s.CurrentHouseUniqueNum},
                                    {QStringLiteral("MUD_UNIQUENUM"), NoticeMudUniqueNum()}}));
}

// Lets the user edit the addresses in a dialog, then cleans, checks and stores them. The panel's
// text changes only after the length check has passed.
void TFWarehousesMenu::Edit_Inventory_Notice_EmailClick()
{
    if (NoticeUpdating || NoticeMudUniqueNum() == 0) return;
    const QString before = Edit_Inventory_Notice_Email->toPlainText();
    QString enabled = CheckBox_Email_Enabled->isChecked() ? QStringLiteral("T") : QStringLiteral("F");
    // One address per line for the dialog. Empty pieces are dropped, so the semicolon at the end
    // of the stored text does not become a blank line.
    QStringList shown;
    for (const QString& a : before.toLower().split(u';'))
        if (!a.trimmed().isEmpty()) shown << a.trimmed();
    auto* dialog = new TFDBMemo(this);  // frees itself when it closes
    dialog->setWindowTitle(QStringLiteral("Send Product Email Notices to:"));
    dialog->Memo->MaxLength = 255;
    dialog->Memo->setPlainText(shown.join(u'\n'));
    QString typed;
    bool saved = false;
    // The text is copied at the moment of acceptance, because the dialog may be gone once exec
    // returns. Capturing locals by reference works because exec does not return before the dialog
    // has closed.
    connect(dialog, &QDialog::accepted, this, [&] {
        saved = true;
        typed = dialog->Memo->toPlainText();
    });
    dialog->exec();
    // A cancelled dialog leaves both the panel and the stored row as they were.
    if (!saved) return;
    const QString after = CleanNoticeAddresses(typed);
    bool force = false;
    // Notices without an address are switched off. If the flag was on, force makes sure this is
    // stored even when the text was empty before and is empty now; the comparison below would
    // otherwise skip it.
    if (after.isEmpty()) {
        force = enabled == QLatin1String("T");
        enabled = QStringLiteral("F");
    }
    if (after == before && !force) return;
    // The column's room, as the server last described it.
    int room = NoticeAddressRoom;
    // The default stands in when the field is unknown or reports no size, for instance because the
    // data set has not been opened yet.
    if (TField* f = ThinRepInventory_Notices_Users.FindField(QStringLiteral("EMAIL_ADDRESS")); f && f->Size > 0)
        room = f->Size;
    // Measured in UTF-8 bytes, so an accented letter counts as two. The dialog's limit does not
    // replace this check: 255 typed characters ending without a separator gain a semicolon and
    // make 256.
    const int length = int(after.toUtf8().size());
    if (length > room) {
        ShowMessageBox(QStringLiteral("The e-mail addresses take %1 characters, more than the %2 that can be stored.\r"
                                      "The addresses stored before are kept.")
                           .arg(length)
                           .arg(room),
                       mtError, mbOK);
        return;
    }
    {
        // The inner block ends the flag before the reload below, which would return at once while
        // it is still set.
        const QScopedValueRollback<bool> updating(NoticeUpdating, true);
        Edit_Inventory_Notice_Email->setPlainText(after);
    }
    StoreNoticeAddresses(after, enabled);
    if (SQLErrorRaised) Fill_CheckListBox_Notice_Types();  // show what the server kept
}
