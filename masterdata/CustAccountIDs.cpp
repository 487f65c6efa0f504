/*
 * Lists the customers for the current house and mud company and edits the account ID that mud
 * company uses for each of them. The list is read only; the ID sits in a second dataset holding
 * the row of the customer the list stands on. Each move in the list ends in DBGridRowChanged,
 * which first settles the ID of the customer being left and then opens and remembers the new one.
 * AccountIdCheck(), shared with TFCustomers, carries the remembered customer between these steps.
 */
#include "masterdata/CustAccountIDs.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "masterdata/Customers.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "statements/StatementRegistry.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

TFCustAccountIDs::TFCustAccountIDs(QWidget* owner)
    : TFPickerBase(QStringLiteral("FCustAccountIDs"), QStringLiteral("Customers"), QStringLiteral("Tab_Customers"),
                   QStringLiteral("DBGridCustomers"), QStringLiteral("ELookUpCustomers"), owner)
{
    setWindowTitle(QStringLiteral("Customer Account ID's"));
    TThinClientSocket* socket = DM ? DM->ThinQuery.ThinClientSocket() : nullptr;
    ThinCustAccountIDs.Name = QStringLiteral("ThinCustAccountIDs");
    ThinCustAccountIDs.SetSQLText(
        StatementText(QStringLiteral("ThinCustAccountIDs")));
    ThinCustAccountIDs.ReadOnly = true;
    ThinMudcompany_Customers.Name = QStringLiteral("ThinMudcompany_Customers");
    ThinMudcompany_Customers.SetSQLText(
        StatementText(QStringLiteral("ThinMudcompany_Customers"), QStringLiteral("CUST_UNIQUENUM")));
    // Cached, so a typed ID waits for the question in RowLeft or for the Post button.
    ThinMudcompany_Customers.SetUpdateMethod(umCached);
    ThinMudcompany_Customers.UpdateTableName = QStringLiteral("MUDCOMPANY_CUSTOMERS");
    ThinMudcompany_Customers.PrimeFields = {"MUD_UNIQUENUM", "CUST_UNIQUENUM"};
    if (socket) {
        ThinCustAccountIDs.SetThinClientSocket(socket);
        ThinMudcompany_Customers.SetThinClientSocket(socket);
    }
    // A row started for a customer without an ID has no keys yet; they are filled from the
    // remembered customer just before it is posted.
    ThinMudcompany_Customers.BeforePost = [](TDataSet* d) { AccountIdCheck().FillKeys(d); };
    ClientDataSets.Add(&ThinMudcompany_Customers);
    DSThinMudcompany_Customers.SetDataSet(&ThinMudcompany_Customers);
    DSPick.SetDataSet(&ThinCustAccountIDs);
    FWatch.SetDataSet(&ThinCustAccountIDs);
    // A null field means that the record changed, not a single field. Moves inside a running open
    // are skipped, since OpenPickList calls DBGridRowChanged itself, and a row already remembered
    // needs no second pass.
    FWatch.OnDataChange = [this](TDataSource*, TField* field) {
        if (!field && !QVN_Login().ThinOpenBusy &&
            FieldInt(ThinCustAccountIDs, "ACCOUNT_UNIQUENUM") != AccountIdCheck().UniqueNum)
            DBGridRowChanged();
    };

    DBGrid->SetSelected({QStringLiteral("ACCOUNTID\t12\tAccount ID"), QStringLiteral("ACCOUNT_NAME\t40\tCustomer")});
    DBGrid->OnCalcCellColors = [](TGridCell& cell, TCellColors& colors) {
        if (cell.Highlight) GridCellHighlight(colors);
        else if (cell.AsString(QStringLiteral("MUD_STATUS")) != QLatin1String("T"))
            colors.FontColor = BgrColor(InactiveTextColor);
    };

    QVBoxLayout* side = SideColumn;
    PAccountID = new QWidget(TabPick);
    PAccountID->setObjectName("PAccountID");
    auto* form = new QFormLayout(PAccountID);
    auto edit = [this, form](const char* name, TDataSource* source, const char* field, const QString& label,
                             int width) {
        auto* e = new TDBEdit(PAccountID);
        e->setObjectName(QLatin1String(name));
        e->SetDataSource(source);
        e->SetDataField(QLatin1String(field));
        e->SetCharCase(ecUpperCase);
        e->setMaxLength(width);
        form->addRow(label, e);
        return e;
    };
    EAccountID = edit("EAccountID", &DSThinMudcompany_Customers, "CUST_ID", QStringLiteral("Account ID:"), 12);
    // This edit and the three below are bound to the read-only list, so they only show the
    // address; the account ID is the one value that can be typed.
    DBAddress = edit("DBAddress", &DSPick, "ADDRESS", QStringLiteral("Address"), 40);
    DBCity = edit("DBCity", &DSPick, "CITY", QStringLiteral("City"), 20);
    DBProvince = edit("DBProvince", &DSPick, "PROVINCE", QStringLiteral("Province"), 20);
    DBPostalCode = edit("DBPostalCode", &DSPick, "POSTALCODE", QStringLiteral("Postal Code"), 12);
    side->addWidget(PAccountID);
    BtShowAll = new TColorSpeedButton(TabPick);
    BtShowAll->setObjectName("BtShowAll");
    BtShowAll->SetCaption(QStringLiteral("Show All"));
    BtShowAll->setFixedHeight(23);
    side->addWidget(BtShowAll);
    side->addStretch(1);
    connect(BtShowAll, &TColorSpeedButton::clicked, this, [this] { BtShowAllClick(); });
    FormCreate();
}

TFCustAccountIDs::~TFCustAccountIDs()
{
    // DSPick is inherited and therefore outlives this class's datasets, so it must let go of the
    // list before the list is destroyed.
    FWatch.SetDataSet(nullptr);
    DSPick.SetDataSet(nullptr);
}

void TFCustAccountIDs::FormShow()
{
    TFPickerBase::FormShow();
    const TQVN_Session& s = QVN_Login();
    LComment1->setText(s.CurrentHouseName);
    LComment2->setText(s.CurrentMudName);
    CommitRetain();
    PageControlChange();
}

void TFCustAccountIDs::PageControlChange()
{
    // The user changes IDs here, not the list of customers, so Insert and Delete have no place.
    BtInsert->hide();
    BtDelete->hide();
    BtCancel->show();
    BtPost->show();
    BtPost->SetCaption(QStringLiteral("Post"));
    BtPrint->hide();
    AdJustToolBar();
    ForceLookup(QVN_Login().PickedCustomerName.trimmed().toUpper(), {QStringLiteral("CUSTOMER")});
    if (ThinCustAccountIDs.Active()) ThinCustAccountIDs.ReopenKeepPosition();
}

void TFCustAccountIDs::OpenPickList()
{
    const TQVN_Session& s = QVN_Login();
    // Only a trailing percent sign: "AB" becomes "AB%" and finds what begins with AB.
    ThinOpen(&ThinCustAccountIDs, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, LastLookup + QStringLiteral("%")});
    DBGridRowChanged();
}

void TFCustAccountIDs::DBGridRowChanged()
{
    // The detail has not been reopened yet, so dataset and edit still belong to the customer being
    // left. RowLeft returns false only when storing the ID failed.
    const bool applied = AccountIdCheck().RowLeft(ThinMudcompany_Customers, EAccountID->text().trimmed());
    if (applied && ThinMudcompany_Customers.Active() && !ThinMudcompany_Customers.HasPendingChanges() &&
        AccountIdCheck().AccountId != EAccountID->text().trimmed()) {
        // the list shows the stored ids: read it again where it stands
        const int key = FieldInt(ThinCustAccountIDs, "ACCOUNT_UNIQUENUM");
        // Set before reopening: FWatch then sees the remembered number and does not call this
        // method again from within.
        AccountIdCheck().UniqueNum = key;
        ThinCustAccountIDs.ReopenKeepPosition();
    }
    // Read anew, because the reopen above may have left the list on another row.
    const int key = FieldInt(ThinCustAccountIDs, "ACCOUNT_UNIQUENUM");
    const QString name = FieldText(ThinCustAccountIDs, "ACCOUNT_NAME");
    if (key > 0) ThinOpen(&ThinMudcompany_Customers, {QVN_Login().CurrentMudUniqueNum, key});
    else ThinMudcompany_Customers.Close();
    // Has to come last: the ID is taken from the detail just opened, and RowLeft compares against
    // it on the next move. A customer without a stored ID is remembered with an empty one.
    AccountIdCheck().Remember(key, name, FieldText(ThinMudcompany_Customers, "CUST_ID").trimmed());
}

void TFCustAccountIDs::PickRow()
{
    TQVN_Session& s = QVN_Login();
    s.PickedCustomerUniqueNum = FieldInt(ThinCustAccountIDs, "ACCOUNT_UNIQUENUM");
    s.PickedCustomerName = FieldText(ThinCustAccountIDs, "ACCOUNT_NAME");
    s.PickedCustomerAddress = FieldText(ThinCustAccountIDs, "ADDRESS");
    // Trimming removes the joining blank when city or province is empty.
    s.PickedCustomerCityProvince =
        (FieldText(ThinCustAccountIDs, "CITY") + ' ' + FieldText(ThinCustAccountIDs, "PROVINCE")).trimmed();
    s.PickedCustomerPostalCode = FieldText(ThinCustAccountIDs, "POSTALCODE");
}

void TFCustAccountIDs::NoPick() { QVN_Login().PickedCustomerName.clear(); }

void TFCustAccountIDs::BtShowAllClick()
{
    if (MsgNeedToPost()) return;
    // Taken before the lookup below refills the list and moves its cursor.
    const QString name = FieldText(ThinCustAccountIDs, "ACCOUNT_NAME");
    QVN_Login().PickedCustomerName = name;
    ELookUp->SetLookupText(QStringLiteral("#"));
    // the list names its customers ACCOUNT_NAME
    if (!name.isEmpty()) ThinCustAccountIDs.Locate(QStringLiteral("ACCOUNT_NAME"), name, {});
    SafeSetFocus(DBGrid);
}

void TFCustAccountIDs::BtPostClick()
{
    // An edit still open in the field is not yet in the cache, so it is posted there before the
    // base class handles the pending changes.
    if (ThinMudcompany_Customers.Active() &&
        (ThinMudcompany_Customers.State() == dsEdit || ThinMudcompany_Customers.State() == dsInsert))
        ThinMudcompany_Customers.Post();
    TFPickerBase::BtPostClick();
    if (ThinCustAccountIDs.Active()) ThinCustAccountIDs.ReopenKeepPosition();
    // The posted ID becomes the remembered one; otherwise leaving the row would compare with the
    // old ID.
    AccountIdCheck().AccountId = FieldText(ThinMudcompany_Customers, "CUST_ID").trimmed();
}
