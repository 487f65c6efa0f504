/*
 * Shows the directory of customers, mud companies, wholesalers or suppliers, returns the picked
 * entry to the session and lets entitled users edit it. The list itself is the data module's
 * ThinCustomers, which outlives the window; the window owns two detail datasets, the block flags
 * at the current warehouse and the account ID at the current mud company. FormShow derives the
 * kind of directory from the tab's caption, and rights, buttons and labels follow from it. When
 * the list moves, DBGridCustomersRowChanged settles the details of the row being left before it
 * opens those of the new one.
 */
#include "masterdata/Customers.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FDBMemo.h"
#include "app/FormRegistry.h"
#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "masterdata/MudCo_TryToEdit.h"
#include "platform/data/DataError.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "statements/StatementRegistry.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>
#include <initializer_list>

namespace {

const QString CR = QStringLiteral("\r");

// Ties a flag column of CUSTOMER_WAREHOUSES to the caption of its check box. The constructor
// builds the boxes from this table and new rows get their starting flags from it.
struct TBlockBox {
    const char* Field;
    const char* Caption;
};
// The boxes under "Block Tickets", in the order they stand.
const TBlockBox BlockBoxes[9] = {{"BLOCK_DT", "DT"}, {"BLOCK_ST", "ST"}, {"BLOCK_CT", "CT"},
                                 {"BLOCK_MR", "MR"}, {"BLOCK_AT", "AT"}, {"BLOCK_FT", "FT"},
                                 {"BLOCK_PR", "PR"}, {"BLOCK_TT", "TT"}, {"BLOCK_VT", "VT"}};

TColorSpeedButton* MakeButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new TColorSpeedButton(parent);
    b->setObjectName(QLatin1String(name));
    b->SetCaption(caption);
    return b;
}

// Puts the label in column 0 and the edit in column 1 of the given row. The object name is "DB"
// plus the field name, so field CITY gives "DBCITY".
TDBEdit* MakeEdit(QWidget* parent, QGridLayout* grid, int row, const QString& label, TDataSource* source,
                  const char* field, int width, TEditCharCase charCase = ecUpperCase)
{
    grid->addWidget(new QLabel(label, parent), row, 0);
    auto* e = new TDBEdit(parent);
    e->setObjectName(QStringLiteral("DB") + QLatin1String(field));
    e->SetDataSource(source);
    e->SetDataField(QLatin1String(field));
    e->SetCharCase(charCase);
    e->setMaxLength(width);
    grid->addWidget(e, row, 1);
    return e;
}

// Changes are cached and written to the given table by its key columns. Without a data module the
// dataset is left without a socket.
void SetupDataSet(TThinClientDataSet& ds, const char* name, const QString& sql, const QString& table,
                  const QStringList& keys)
{
    ds.Name = QLatin1String(name);
    ds.SetSQLText(sql);
    ds.SetUpdateMethod(umCached);
    ds.UpdateTableName = table;
    ds.PrimeFields = keys;
    if (DM) ds.SetThinClientSocket(DM->ThinQuery.ThinClientSocket());
}

// Posts a dataset's open edit into its cache.
void PostEdit(TDataSet& ds)
{
    if (ds.Active() && (ds.State() == dsEdit || ds.State() == dsInsert)) ds.Post();
}

}  // namespace

// Gives the block flag that applies to a desk mode, regardless of case and outer blanks: " dp "
// and "DL" both give BLOCK_DT. An unlisted code gives an empty string, which PickRow takes as
// nothing to check.
QString CustomerBlockField(const QString& deskModeCode)
{
    static const QHash<QString, QString> table = {
        {"DP", "BLOCK_DT"}, {"DL", "BLOCK_DT"}, {"CP", "BLOCK_CT"}, {"CL", "BLOCK_CT"}, {"SP", "BLOCK_ST"},
        {"SL", "BLOCK_ST"}, {"MP", "BLOCK_MR"}, {"ML", "BLOCK_MR"}, {"AP", "BLOCK_AT"}, {"FP", "BLOCK_FT"},
        {"FL", "BLOCK_FT"}, {"PP", "BLOCK_PR"}, {"TP", "BLOCK_TT"}, {"TL", "BLOCK_TT"}, {"VP", "BLOCK_VT"},
        {"VL", "BLOCK_VT"}};
    return table.value(deskModeCode.trimmed().toUpper());
}

// ---------------------------------------------------------------- account id check

TAccountIdCheck& AccountIdCheck()
{
    // One object for the whole program, created on the first call. What one window remembers is
    // still there for the next, so each row change has to refresh it.
    static TAccountIdCheck check;
    return check;
}

// Settles a changed account ID before the list moves on: the user confirms it and it is stored, or
// it is dropped. False means only that storing failed; a refusal returns true. It must run while
// the dataset still holds the row of the customer being left.
bool TAccountIdCheck::RowLeft(TThinClientDataSet& accountIds, const QString& editText)
{
    // Without a mud company, a remembered customer or an open dataset there is no ID to ask about.
    if (QVN_Login().CurrentMudUniqueNum <= 0 || Name.isEmpty() || !accountIds.Active()) return true;
    // Brings an open edit into the cache, so that HasPendingChanges below sees it. BeforePost
    // fills in the remembered keys on the way.
    PostEdit(accountIds);
    if (AccountId == editText || !accountIds.HasPendingChanges()) return true;
    QString text = QStringLiteral("Do you want to to apply the Customer Account ID change for Customer ") + CR +
                   Name + CR;
    // A customer who had no ID so far gets the question without the "from" part.
    if (!AccountId.isEmpty()) text += QStringLiteral(" from Account ID ") + AccountId + CR;
    text += QStringLiteral(" to Account ID ") + editText + QStringLiteral(" ? ");
    // Any answer other than OK counts as a refusal and drops the change.
    if (ShowMessageBox(text, mtConfirmation, mbNo | mbOK) != mrOk) {
        accountIds.CancelPendingChanges();
        return true;
    }
    // Declared outside the try block, so the handler can show the text ApplyCachedUpdates left in
    // it.
    QString error;
    try {
        accountIds.ApplyCachedUpdates(2, &error);
    } catch (const std::exception&) {
        ShowMessageBox(error.isEmpty() ? QStringLiteral("The Account ID was not stored") : error, mtError, mbOK);
        // Dropped as well, so that the failed change is not carried over to the next customer.
        accountIds.CancelPendingChanges();
        return false;
    }
    return true;
}

// Call it after the new row's detail is open, since the ID passed here is what RowLeft later
// compares the edit with.
void TAccountIdCheck::Remember(int uniqueNum, const QString& name, const QString& accountId)
{
    UniqueNum = uniqueNum;
    Name = name;
    AccountId = accountId;
}

// With an empty name RowLeft returns at once, so nothing is asked until the next Remember.
void TAccountIdCheck::Clear() { Remember(0, QString(), QString()); }

// Takes the customer from the remembered values, not from the list: when the row is posted, the
// list may already stand on the next customer, and the ID would be stored for the wrong one.
void TAccountIdCheck::FillKeys(TDataSet* ds) const
{
    const int mud = QVN_Login().CurrentMudUniqueNum;
    if (mud <= 0) return;
    ds->FieldByName(QStringLiteral("MUD_UNIQUENUM"))->SetAsInteger(mud);
    ds->FieldByName(QStringLiteral("CUST_UNIQUENUM"))->SetAsInteger(UniqueNum);
    ds->FieldByName(QStringLiteral("CUST_NAME"))->SetAsString(Name);
}

// ---------------------------------------------------------------- TFCustomers

TFCustomers::TFCustomers(QWidget* owner)
    : TFPickerBase(QStringLiteral("FCustomers"), QStringLiteral("Customers"), QStringLiteral("Tab_Customers"),
                   QStringLiteral("DBGridCustomers"), QStringLiteral("ELookUpCustomers"), owner)
{
    setWindowTitle(QStringLiteral("Customers"));
    // Opened from the warehouses menu the window is a register; with another owner, or none, it is
    // a picker. A picker locks the block boxes and PickRow refuses blocked customers.
    PickerMode = !owner || owner->objectName() != QLatin1String("FWarehousesMenu");

    SetupDataSet(ThinCustomer_Warehouses, "ThinCustomer_Warehouses",
                 StatementText(QStringLiteral("ThinCustomer_Warehouses")),
                 QStringLiteral("CUSTOMER_WAREHOUSES"), {"CUST_UNIQUENUM", "HOUSE_UNIQUENUM"});
    SetupDataSet(ThinMudcompany_Customers, "ThinMudcompany_Customers",
                 StatementText(QStringLiteral("ThinMudcompany_Customers"), QStringLiteral("CUST_UNIQUENUM")),
                 QStringLiteral("MUDCOMPANY_CUSTOMERS"), {"MUD_UNIQUENUM", "CUST_UNIQUENUM"});
    ClientDataSets.Add(&ThinCustomer_Warehouses);
    ClientDataSets.Add(&ThinMudcompany_Customers);
    DSThinCustomer_Warehouses.SetDataSet(&ThinCustomer_Warehouses);
    DSThinMudcompany_Customers.SetDataSet(&ThinMudcompany_Customers);
    ThinMudcompany_Customers.BeforePost = [](TDataSet* d) { AccountIdCheck().FillKeys(d); };
    // A box ticked for a customer without a row at this warehouse starts the row.
    ThinCustomer_Warehouses.OnNewRecord = [](TDataSet* d) {
        const TQVN_Session& s = QVN_Login();
        d->FieldByName(QStringLiteral("HOUSE_UNIQUENUM"))->SetAsInteger(s.CurrentHouseUniqueNum);
        // The list keeps its key in MUD_UNIQUENUM whatever the entry is; in this table the same
        // number is the customer's.
        d->FieldByName(QStringLiteral("CUST_UNIQUENUM"))->SetAsInteger(FieldInt(DM->ThinCustomers, "MUD_UNIQUENUM"));
        d->FieldByName(QStringLiteral("CUST_NAME"))->SetAsString(FieldText(DM->ThinCustomers, "MUD_NAME"));
        d->FieldByName(QStringLiteral("HOUSE_NAME"))->SetAsString(s.CurrentHouseName);
        // Each flag starts as "F", so a new row has no undefined ones.
        for (const TBlockBox& b : BlockBoxes) d->FieldByName(QLatin1String(b.Field))->SetAsString(QStringLiteral("F"));
    };

    DSPick.SetDataSet(&DM->ThinCustomers);
    // A second data source on the same list: DSPick feeds the edits, this one reports moves and
    // state changes.
    DSFCust.SetDataSet(&DM->ThinCustomers);
    DSFCust.OnDataChange = [this](TDataSource*, TField* field) {
        if (!field) DSFCustThinCustomersDataChange();
    };
    // The name can be typed only while a new row is being inserted. Once the list leaves that
    // state the column is locked again; the test of the first column avoids setting up the grid
    // when it is locked already.
    DSFCust.OnStateChange = [this](TDataSource*) {
        if (DM->ThinCustomers.State() != dsInsert && !DBGrid->Columns().empty() && !DBGrid->Columns().front().ReadOnly)
            SetNameColumn(false);
    };
    // Activate and Deactivate work on several marked rows at once.
    DBGrid->SetMultiSelect(true);
    DBGrid->OnRowChanged = [this](TwwDBGrid*) { DBGridCustomersRowChanged(); };
    connect(DBGrid, &QAbstractItemView::clicked, this, [this] { DBGridCustomersMouseUp(); });
    DBGrid->OnCalcCellColors = [](TGridCell& cell, TCellColors& colors) {
        if (cell.Highlight) {
            GridCellHighlight(colors);
            return;
        }
        const QString status = cell.AsString(QStringLiteral("MUD_STATUS"));
        // 1 and 3 are the active statuses BTActivateOrDeactivate writes, 2 and 4 the inactive
        // ones. A row with "2" is therefore drawn in the inactive colour, one with "3" or "T" is
        // not.
        if (!(status.startsWith('1') || status.startsWith('3') || status.startsWith('T')))
            colors.FontColor = BgrColor(InactiveTextColor);
        // Whatever value HAS_STOCK holds marks the row; only null leaves the background as it is.
        if (!cell.Value(QStringLiteral("HAS_STOCK")).isNull()) colors.Brush = BgrColor(MarkedRowColor);
    };

    LCustomerTypeShown = new QLabel(TabPick);
    LCustomerTypeShown->setObjectName("LCustomerTypeShown");
    TabLayout->insertWidget(0, LCustomerTypeShown);
    BCustomer_LSD = new QLabel(TabPick);
    BCustomer_LSD->setObjectName("BCustomer_LSD");
    BCustomer_LSD->hide();
    // Inserted at position 0 after the label above, so it stands over it.
    TabLayout->insertWidget(0, BCustomer_LSD);

    // The grid on the left, the customer's details on the right.
    QVBoxLayout* side = SideColumn;

    PAddress = new QWidget(TabPick);
    PAddress->setObjectName("PAddress");
    auto* ag = new QGridLayout(PAddress);
    ag->setContentsMargins(0, 0, 0, 0);
    DBAddress = MakeEdit(PAddress, ag, 0, QStringLiteral("Address"), &DSPick, "ADDRESS", CustomerNameWidth);
    DBCity = MakeEdit(PAddress, ag, 1, QStringLiteral("City"), &DSPick, "CITY", 20);
    DBProvince = MakeEdit(PAddress, ag, 2, QStringLiteral("Province"), &DSPick, "PROVINCE", 20);
    DBCountry = MakeEdit(PAddress, ag, 3, QStringLiteral("Country"), &DSPick, "COUNTRY", 20);
    DBPostalCode = MakeEdit(PAddress, ag, 4, QStringLiteral("Postal Code"), &DSPick, "POSTALCODE", 12);
    // Fetches the label MakeEdit put in row 4, column 0, because its text changes with the
    // country. If the postal code moves to another row, this position must move with it.
    LPostalCode = qobject_cast<QLabel*>(ag->itemAtPosition(4, 0)->widget());
    LPostalCode->setObjectName("LPostalCode");
    DBTel = MakeEdit(PAddress, ag, 5, QStringLiteral("Tel"), &DSPick, "TEL", 14);
    DBCel = MakeEdit(PAddress, ag, 6, QStringLiteral("Cel"), &DSPick, "CEL", 14);
    DBFax = MakeEdit(PAddress, ag, 7, QStringLiteral("Fax"), &DSPick, "FAX", 14);
    DBEmail = MakeEdit(PAddress, ag, 8, QStringLiteral("Email"), &DSPick, "EMAIL", 60, ecLowerCase);
    side->addWidget(PAddress);

    PCounty = new QWidget(TabPick);
    PCounty->setObjectName("PCounty");
    auto* cl = new QGridLayout(PCounty);
    cl->setContentsMargins(0, 0, 0, 0);
    DBCountyName = MakeEdit(PCounty, cl, 0, QStringLiteral("County"), &DSPick, "COUNTY_NAME", 34);
    // The name belongs to COUNTY_UNIQUENUM, so it is changed only through the County and Clear
    // buttons, which set both fields together.
    DBCountyName->setReadOnly(true);
    BtCounty = MakeButton(PCounty, "BtCounty", QStringLiteral("County"));
    BtCountyClear = MakeButton(PCounty, "BtCountyClear", QStringLiteral("Clear"));
    for (TColorSpeedButton* b : {BtCounty, BtCountyClear}) {
        b->setMinimumWidth(60);
        b->setFixedHeight(23);
    }
    cl->addWidget(BtCounty, 0, 2);
    cl->addWidget(BtCountyClear, 0, 3);
    side->addWidget(PCounty);

    LDirections = new QLabel(QStringLiteral("Directions for a Customer or Mudcompany Trucking Ticket"), TabPick);
    LDirections->setObjectName("LDirections");
    DBDirections = new TDBMemo(TabPick);
    DBDirections->setObjectName("DBDirections");
    DBDirections->SetDataSource(&DSPick);
    DBDirections->SetDataField(QStringLiteral("DIRECTIONS"));
    DBDirections->setReadOnly(true);  // edited in the memo dialog
    DBDirections->setMaximumHeight(60);
    // Mouse events of a scrolling memo arrive at its viewport, so the filter has to sit there to
    // see the click.
    DBDirections->viewport()->installEventFilter(this);
    side->addWidget(LDirections);
    side->addWidget(DBDirections);

    PAccountID = new QWidget(TabPick);
    PAccountID->setObjectName("PAccountID");
    auto* al = new QHBoxLayout(PAccountID);
    al->setContentsMargins(0, 0, 0, 0);
    LAccountID = new QLabel(QStringLiteral("Account ID:"), PAccountID);
    LAccountID->setObjectName("LAccountID");
    // Left without a data source here; FormShow binds it when account IDs apply.
    EAccountID = new TDBEdit(PAccountID);
    EAccountID->setObjectName("EAccountID");
    EAccountID->SetCharCase(ecUpperCase);
    EAccountID->setMaxLength(12);
    al->addWidget(LAccountID);
    al->addWidget(EAccountID, 1);
    side->addWidget(PAccountID);

    GBlockTickets = new QGroupBox(QStringLiteral("Block Tickets"), TabPick);
    GBlockTickets->setObjectName("GBlockTickets");
    auto* bl = new QGridLayout(GBlockTickets);
    for (int i = 0; i < 9; ++i) {
        CkBlock[i] = new TwwCheckBox(GBlockTickets);
        CkBlock[i]->setObjectName(QStringLiteral("Ck") + QLatin1String(BlockBoxes[i].Field));
        CkBlock[i]->setText(QLatin1String(BlockBoxes[i].Caption));
        CkBlock[i]->SetDataSource(&DSThinCustomer_Warehouses);
        CkBlock[i]->SetDataField(QLatin1String(BlockBoxes[i].Field));
        // Five boxes to a row: boxes 0 to 4 fill row 0, and box 7 lands in row 1, column 2.
        bl->addWidget(CkBlock[i], i / 5, i % 5);
    }
    side->addWidget(GBlockTickets);

    BTActivate = MakeButton(TabPick, "BTActivate", QStringLiteral(" Activate  Selected"));
    BtDeactivate = MakeButton(TabPick, "BtDeactivate", QStringLiteral("Deactivate Selected"));
    BtShowAllActive = MakeButton(TabPick, "BtShowAllActive", QStringLiteral("Show All active"));
    BTShowAllOnFile = MakeButton(TabPick, "BTShowAllOnFile", QStringLiteral("Show the Entire Directory"));
    BTShowAlllUsed = MakeButton(TabPick, "BTShowAlllUsed", QStringLiteral("Show All ever used"));
    BtShowAll = MakeButton(TabPick, "BtShowAll", QStringLiteral("Show All"));
    side->addStretch(1);
    // Six captions side by side need more than the window's width: the lists shown on
    // one row, the status changes below it, each button as wide as its caption.
    for (const auto& row : {std::initializer_list<TColorSpeedButton*>{BtShowAll, BtShowAllActive, BTShowAllOnFile,
                                                                        BTShowAlllUsed},
                            std::initializer_list<TColorSpeedButton*>{BTActivate, BtDeactivate}}) {
        auto* buttons = new QHBoxLayout;
        for (TColorSpeedButton* b : row) {
            FitToCaption(b);
            b->installEventFilter(this);
            b->setFixedHeight(23);
            buttons->addWidget(b);
        }
        buttons->addStretch(1);
        TabLayout->addLayout(buttons);
    }

    connect(BtShowAll, &TColorSpeedButton::clicked, this, [this] { BtShowAllClick(); });
    connect(BTActivate, &TColorSpeedButton::clicked, this, [this] { BTActivateClick(); });
    connect(BtDeactivate, &TColorSpeedButton::clicked, this, [this] { BtDeactivateClick(); });
    connect(BtShowAllActive, &TColorSpeedButton::clicked, this, [this] { BtShowAllActiveClick(); });
    connect(BTShowAllOnFile, &TColorSpeedButton::clicked, this, [this] { BTShowAllOnFileClick(); });
    connect(BTShowAlllUsed, &TColorSpeedButton::clicked, this, [this] { BTShowAlllUsedClick(); });
    connect(BtCounty, &TColorSpeedButton::clicked, this, [this] { BtCountyClick(); });
    connect(BtCountyClear, &TColorSpeedButton::clicked, this, [this] { BtCountyClearClick(); });

    // FormCreate: the directions only where trucking tickets are made.
    const bool tt = QVN_Login().WarehouseOptionFlags.TtRequired;
    LDirections->setVisible(tt);
    DBDirections->setVisible(tt);
    FormCreate();
}

TFCustomers::~TFCustomers()
{
    // The data module's list outlives the window: give it back as the window found it.
    DM->ThinCustomers.ReadOnly = false;
    // Once detached, a change in the shared list can no longer call the handlers bound to this
    // window.
    DSPick.SetDataSet(nullptr);
    DSFCust.SetDataSet(nullptr);
}

QString TFCustomers::GridTitle() const { return TabPick->Caption(); }

void TFCustomers::SetNameColumn(bool editable)
{
    // The parts of a column text are separated by tabs: field, width, heading, then "F" for a
    // locked column or nothing for an editable one.
    DBGrid->SetSelected({QStringLiteral("MUD_NAME\t40\t") + GridTitle() + (editable ? QStringLiteral("\t\t") : QStringLiteral("\tF\t"))});
}

// The boxes are locked in a picker whatever the user's rights; in the register a superuser or a
// partner company user may change them.
bool TFCustomers::BlockBoxesEditable() const
{
    return !PickerMode && (HasRight(urSuperUser) || QVN_Login().RightsBlock.PartnerCompanyUser());
}

bool TFCustomers::AccountIdBound() const { return FAccountIdBound; }

void TFCustomers::FormShow()
{
    const QString title = GridTitle();
    SetNameColumn(false);
    TFPickerBase::FormShow();
    CommitRetain();

    const TQVN_Session& s = QVN_Login();
    PCounty->setVisible(s.UseUSACounties);

    // The first match decides, and a caption with "Transfer" counts as suppliers. The rights table
    // in PageControlChange compares these texts exactly, so both places must agree.
    if (title.contains(QLatin1String("Customer"))) DirectoryKind = QStringLiteral("Customers");
    else if (title.contains(QLatin1String("MudCo"))) DirectoryKind = QStringLiteral("Mud Companies");
    else if (title.contains(QLatin1String("Whole"))) DirectoryKind = QStringLiteral("Wholesalers");
    else if (title.contains(QLatin1String("Supp")) || title.contains(QLatin1String("Transfer")))
        DirectoryKind = QStringLiteral("Suppliers");
    else DirectoryKind.clear();
    LCustomerTypeShown->setText(DirectoryKind.isEmpty() ? QString() : QStringLiteral("Currently Used ") + DirectoryKind);
    BtCreateRecipes->SetCaption(QStringLiteral("Add / Edit or Delete ") + DirectoryKind);

    PAccountID->setVisible(s.CurrentMudUniqueNum > 0);
    // An account ID exists between a customer and a mud company, so it is bound only when a mud
    // company is current and the caption is exactly "Customer".
    FAccountIdBound = s.CurrentMudUniqueNum > 0 && title == QLatin1String("Customer");
    LAccountID->setVisible(FAccountIdBound);
    EAccountID->setVisible(FAccountIdBound);
    EAccountID->SetDataSource(FAccountIdBound ? &DSThinMudcompany_Customers : nullptr);
    EAccountID->SetDataField(FAccountIdBound ? QStringLiteral("CUST_ID") : QString());

    // Set before PageControlChange, which starts the lookup that opens the list and its details.
    ThinCustomer_Warehouses.ReadOnly = !BlockBoxesEditable();
    PageControlChange();
}

// Sets rights, buttons and read-only states for the kind of directory and only then starts the
// lookup, so the list opens with them in force. The filter goes back to the entries currently
// used.
void TFCustomers::PageControlChange()
{
    const TQVN_Session& s = QVN_Login();
    setWindowTitle(QStringLiteral("Customers in Warehouse: ") + s.CurrentHouseName);
    LComment1->setText(s.CurrentHouseName);
    LComment2->clear();
    CustomerStatusFilter = QStringLiteral("T");
    struct TKindRight {
        const char* Kind;
        int Right, Code;
    };
    static const TKindRight rights[] = {{"Mud Companies", urCanEditMudCompanies, 0},
                                        {"Customers", urCanEditCustomers, 1},
                                        {"Suppliers", urCanEditSuppliers, 2},
                                        {"Wholesalers", urCanEditWholesalers, 3}};
    EditRight = urSuperUser;  // without a kind only the superuser edits
    RequiredRightsCode = 0;
    // An empty or unknown kind matches no entry and keeps the superuser default. For "Suppliers"
    // the right becomes urCanEditSuppliers and the code 2, which BtCreateRecipesClick passes on.
    for (const TKindRight& r : rights)
        if (DirectoryKind == QLatin1String(r.Kind)) {
            EditRight = r.Right;
            RequiredRightsCode = r.Code;
        }
    const bool mayEdit = HasRight(EditRight) || HasRight(urSuperUser);
    // Insert and Delete stand only where they can work: with the right, never for mud companies.
    const bool rows = mayEdit && DirectoryKind != QLatin1String("Mud Companies");
    BtInsert->setVisible(rows);
    BtDelete->setVisible(rows);
    BtCancel->setVisible(mayEdit);
    BtPost->setVisible(mayEdit);
    // Stands in for the editing buttons: it shows only to users who may not edit.
    BtCreateRecipes->setVisible(!mayEdit);
    BtPrint->hide();
    // This changes the shared list, which is why the destructor sets it back.
    DM->ThinCustomers.ReadOnly = !mayEdit;
    ThinMudcompany_Customers.ReadOnly = !mayEdit;
    AdJustToolBar();
    ForceLookup(s.PickedCustomerName.trimmed().toUpper(), {QStringLiteral("CUSTOMER")});
    // Comes after FormShow has written LCustomerTypeShown, whose text decides whether Deactivate
    // is offered.
    ShowButtons();
}

void TFCustomers::OpenPickList()
{
    const TQVN_Session& s = QVN_Login();
    // The order is house, mud company, a pattern that matches everything, the typed beginning of
    // the name and the status filter.
    ThinOpen(&DM->ThinCustomers, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, QStringLiteral("%%"),
                                  LastLookup + QStringLiteral("%"), CustomerStatusFilter});
    // Called directly, because the data change handler ignores moves while an open is running.
    DBGridCustomersRowChanged();
}

void TFCustomers::DSFCustThinCustomersDataChange()
{
    TDataSet& list = DM->ThinCustomers;
    // While a row of the list is edited or inserted the account ID is locked; a new customer is
    // not yet the one AccountIdCheck remembers.
    PAccountID->setEnabled(list.State() == dsBrowse);
    LPostalCode->setText(PostalCodeLabel(FieldText(list, "COUNTRY")));
    // The list moved: its detail follows, unless the move is part of an open still running.
    if (!QVN_Login().ThinOpenBusy && list.State() == dsBrowse &&
        FieldInt(list, "MUD_UNIQUENUM") != AccountIdCheck().UniqueNum)
        DBGridCustomersRowChanged();
}

// Writes the block flags of the row being left, opens the flags of the new row, then does the same
// for the account ID where one is bound. A number of 0 means there is no customer, and the details
// are closed.
void TFCustomers::DBGridCustomersRowChanged()
{
    const TQVN_Session& s = QVN_Login();
    const int cust = FieldInt(DM->ThinCustomers, "MUD_UNIQUENUM");

    // Block flags of the row being left reach the server now: the detail is re-read below.
    try {
        PostEdit(ThinCustomer_Warehouses);
        if (ThinCustomer_Warehouses.Active() && ThinCustomer_Warehouses.HasPendingChanges()) {
            QString error;
            ThinCustomer_Warehouses.ApplyCachedUpdates(2, &error);
        }
    } catch (const std::exception&) {
        // What could not be written is dropped, so the dataset is opened for the next customer
        // without the old changes.
        ThinCustomer_Warehouses.CancelPendingChanges();
    }
    if (cust > 0) ThinOpen(&ThinCustomer_Warehouses, {s.CurrentHouseUniqueNum, cust});
    else ThinCustomer_Warehouses.Close();

    if (!FAccountIdBound) return;
    // Edit and dataset still hold the customer being left, so this must come before the ThinOpen
    // below. The result is not needed: unlike in TFCustAccountIDs, the list is not read again
    // after an ID is stored.
    AccountIdCheck().RowLeft(ThinMudcompany_Customers, EAccountID->text().trimmed());
    if (cust > 0) ThinOpen(&ThinMudcompany_Customers, {s.CurrentMudUniqueNum, cust});
    else ThinMudcompany_Customers.Close();
    // Runs last, once the new customer's ID can be read from the opened detail.
    AccountIdCheck().Remember(cust, FieldText(DM->ThinCustomers, "MUD_NAME"),
                              FieldText(ThinMudcompany_Customers, "CUST_ID").trimmed());
}

// A click on a name makes that row the only selected one. A click in another column leaves the
// selection as it is.
void TFCustomers::DBGridCustomersMouseUp()
{
    const QModelIndex at = DBGrid->currentIndex();
    if (!at.isValid() || DBGrid->ColumnIndex(QStringLiteral("MUD_NAME")) != at.column()) return;
    DBGrid->UnselectAll();
    DBGrid->SelectRecord();
}

// Hands the current entry to the session. A picker first checks whether the customer is blocked
// for the current kind of ticket and, if so, ends without a pick.
void TFCustomers::PickRow()
{
    TDataSet& list = DM->ThinCustomers;
    TQVN_Session& s = QVN_Login();
    if (PickerMode) {
        const QString field = CustomerBlockField(s.DeskModeCode);
        const int cust = FieldInt(list, "MUD_UNIQUENUM");
        if (!field.isEmpty() && cust > 0) {
            // The flags may still be those of another customer, so they are opened for this one
            // before they are read.
            if (FieldInt(ThinCustomer_Warehouses, "CUST_UNIQUENUM") != cust)
                ThinOpen(&ThinCustomer_Warehouses, {s.CurrentHouseUniqueNum, cust});
            // In desk mode "DP" the flag is BLOCK_DT; with "T" in it the message refuses
            // DP-Tickets. A customer without a row at this warehouse has no flag and passes.
            if (FieldText(ThinCustomer_Warehouses, field).trimmed() == QLatin1String("T")) {
                QString name = FieldText(ThinCustomer_Warehouses, "CUST_NAME").trimmed();
                if (name.isEmpty()) name = FieldText(list, "MUD_NAME").trimmed();
                ShowMessageBox(QStringLiteral("Customer ") + name + CR + QStringLiteral("has been blocked from making ") +
                                   s.DeskModeCode + QStringLiteral("-Tickets") + QStringLiteral(" !"),
                               mtError, mbOK);
                // The empty name tells the caller that nothing was picked. Abort then leaves the
                // method, so the assignments below do not run.
                s.PickedCustomerName.clear();
                close();
                Abort();
            }
        }
    }
    s.PickedCustomerUniqueNum = FieldInt(list, "MUD_UNIQUENUM");
    s.PickedCustomerName = FieldText(list, "MUD_NAME");
    s.PickedCustomerAddress = FieldText(list, "ADDRESS");
    s.PickedCustomerCityProvince = (FieldText(list, "CITY") + ' ' + FieldText(list, "PROVINCE")).trimmed();
    s.PickedCustomerPostalCode = FieldText(list, "POSTALCODE");
    // The customer's county goes along and replaces the session's county; TFCustAccountIDs leaves
    // that one alone.
    s.SessionCountyUniqueNum = FieldInt(list, "COUNTY_UNIQUENUM");
    s.SessionCountyName = FieldText(list, "COUNTY_NAME");
}

void TFCustomers::NoPick() { QVN_Login().PickedCustomerName.clear(); }

void TFCustomers::DBDirectionsClick()
{
    if (!HasRow(&DM->ThinCustomers)) return;
    auto* memo = new TFDBMemo(this);
    memo->setWindowTitle(QStringLiteral("Directions"));
    // The dialog works on the same data source and field, so its text lands directly in the list's
    // current row.
    memo->DBMemo->SetDataSource(&DSPick);
    memo->DBMemo->SetDataField(QStringLiteral("DIRECTIONS"));
    memo->exec();
}

void TFCustomers::FitToCaption(TColorSpeedButton* button)
{
    // The caption's width in the current font plus 16 pixels: a caption 100 pixels wide needs a
    // button of at least 116.
    button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->Caption()) + 16);
}

bool TFCustomers::eventFilter(QObject* watched, QEvent* e)
{
    // The screen fonts and the zoom come after creation: the width follows the font.
    if (e->type() == QEvent::FontChange)
        for (TColorSpeedButton* b : {BtShowAll, BTActivate, BtDeactivate, BtShowAllActive, BTShowAllOnFile, BTShowAlllUsed})
            if (watched == b) FitToCaption(b);
    // The event is not held back; the base class filter still receives it below.
    if (watched == DBDirections->viewport() && e->type() == QEvent::MouseButtonRelease) DBDirectionsClick();
    return TFPickerBase::eventFilter(watched, e);
}

void TFCustomers::BtShowAllClick()
{
    if (MsgNeedToPost()) return;
    TQVN_Session& s = QVN_Login();
    // Noted before the lookup refills the list, so the cursor can return to the same entry. The
    // number is used because a name need not be unique.
    const int key = FieldInt(DM->ThinCustomers, "MUD_UNIQUENUM");
    s.PickedCustomerUniqueNum = key;
    s.PickedCustomerName = FieldText(DM->ThinCustomers, "MUD_NAME");
    ELookUp->SetLookupText(QStringLiteral("#"));
    if (key > 0) DM->ThinCustomers.Locate(QStringLiteral("Mud_UniqueNum"), key, {});
    SafeSetFocus(DBGrid);
}

// Shows the list under another status filter and tries to stay on the entry in the lookup field.
// Nothing changes while MsgNeedToPost holds the user back.
void TFCustomers::ShowStatusList(const QString& filter, const QString& label)
{
    if (MsgNeedToPost()) return;
    LCustomerTypeShown->setText(label);
    // Must be set before the lookup, because OpenPickList passes it on as a parameter.
    CustomerStatusFilter = filter;
    // Saved first, since the next line overwrites the lookup field.
    const QString text = ELookUp->text();
    ELookUp->SetLookupText(QStringLiteral("#"));
    ForceLookup(text);
    DM->ThinCustomers.Locate(QStringLiteral("MUD_NAME"), text, {});
    ShowButtons();
}

void TFCustomers::BTShowAllOnFileClick()
{
    // The pattern lets every status through. The words "on file" also matter to ShowButtons, which
    // searches the label for them.
    ShowStatusList(QStringLiteral("%%"), QStringLiteral("All ") + DirectoryKind + QStringLiteral(" on file"));
}

void TFCustomers::BtShowAllActiveClick()
{
    ShowStatusList(QStringLiteral("T"), QStringLiteral("All ") + DirectoryKind + QStringLiteral(" currently used"));
}

void TFCustomers::BTShowAlllUsedClick()
{
    ShowStatusList(QStringLiteral("U"), QStringLiteral("All ") + DirectoryKind + QStringLiteral(" ever used"));
}

void TFCustomers::ShowButtons()
{
    // Changing statuses and switching lists takes both rights and a window that is not read only
    // for the archive.
    const bool may = !ArchiveReadOnly && HasRight(urWarehouseStaff) && HasRight(urSubAdmin);
    const QString shown = LCustomerTypeShown->text();
    BTActivate->setVisible(may);
    // Recognises the two wider lists by their label and offers no Deactivate there. Rewording the
    // labels in BTShowAllOnFileClick or BTShowAlllUsedClick would bring the button back.
    BtDeactivate->setVisible(may && !shown.contains(QLatin1String("on file")) &&
                             !shown.contains(QLatin1String("ever used")));
    for (TColorSpeedButton* b : {BtShowAllActive, BTShowAllOnFile, BTShowAlllUsed}) b->setVisible(may);
}

void TFCustomers::BtInsertClick()
{
    const QString title = GridTitle();
    QString question = QStringLiteral("Create a New Customer ??");
    // The same caption tests in the same order as in FormShow; a new kind of directory has to be
    // added in both places.
    if (title.contains(QLatin1String("Customer"))) question = QStringLiteral("Create a New Customer ?");
    else if (title.contains(QLatin1String("MudCo"))) question = QStringLiteral("Create a New Mud Company ?");
    else if (title.contains(QLatin1String("Whole"))) question = QStringLiteral("Create a New Wholesaler ?");
    else if (title.contains(QLatin1String("Supp")) || title.contains(QLatin1String("Transfer")))
        question = QStringLiteral("Create a New Supplier ?");
    if (ShowMessageBox(question, mtConfirmation, mbYes | mbNo) != mrYes) return;
    DBGrid->SetReadOnly(false);
    // Without an editable name the typed letters searched the list and left the new row.
    SetNameColumn(true);
    DM->ThinCustomers.Insert();
    SafeSetFocus(DBGrid);
}

void TFCustomers::BtDeleteClick()
{
    TDataSet& list = DM->ThinCustomers;
    if (HasRow(&list) && !list.IsEmpty()) {
        // Entries that are also a mud company or a supplier are refused before the user is asked.
        if (FieldText(list, "IS_MUDCOMPANY") == QLatin1String("T") || FieldText(list, "IS_SUPPLIER") == QLatin1String("T")) {
            ShowMessageBox(QStringLiteral("Can't delete a Mud Company or Supplier"), mtError, mbRetry);
        } else if (ShowMessageBox(QStringLiteral("Delete Customer ") + FieldText(list, "MUD_NAME") + QStringLiteral(" ?"),
                                  mtConfirmation, mbYes | mbNo) == mrYes) {
            TFPickerBase::BtDeleteClick();
            list.Delete();
        }
    }
    SafeSetFocus(DBGrid);
}

void TFCustomers::BtPostClick()
{
    try {
        // Open edits go into their datasets before the base class posts. If a validator aborts one
        // of them, the method returns and the rest is not reached.
        PostEdit(DM->ThinCustomers);
        PostEdit(ThinCustomer_Warehouses);
        PostEdit(ThinMudcompany_Customers);
    } catch (const EAbort&) {
        return;  // the validator has said why
    }
    TFPickerBase::BtPostClick();
    // The ID just posted counts as known, so leaving the row does not ask about it again.
    AccountIdCheck().AccountId = FieldText(ThinMudcompany_Customers, "CUST_ID").trimmed();
    DBGrid->UnselectAll();
    // Read again after an error, to show what is stored, and after Activate or Deactivate, whose
    // new statuses may no longer fit the current filter.
    if ((SQLErrorRaised || ReopenAfterPost) && DM->ThinCustomers.Active()) {
        DM->ThinCustomers.ReopenKeepPosition();
        DBGridCustomersRowChanged();
    }
    ReopenAfterPost = false;
}

void TFCustomers::BtCountyClick()
{
    TDataSet& list = DM->ThinCustomers;
    if (!HasRow(&list)) return;
    TQVN_Session& s = QVN_Login();
    // Passes the entry's county in, so that the county window can open with its cursor on it.
    s.SessionCountyUniqueNum = FieldInt(list, "COUNTY_UNIQUENUM");
    s.SessionCountyName = FieldText(list, "COUNTY_NAME");
    auto* counties = qobject_cast<TFPickerBase*>(CreateNamedWindow(QStringLiteral("TFCounties"), this));
    if (!counties) return;
    const bool picked = counties->Execute(this);
    // The window can go before its result is used, because the chosen county is in the session.
    delete counties;
    if (picked) {
        list.Edit();
        // A county number of 0 stands for no county and is stored as null, not as 0.
        if (s.SessionCountyUniqueNum > 0)
            list.FieldByName(QStringLiteral("COUNTY_UNIQUENUM"))->SetAsInteger(s.SessionCountyUniqueNum);
        else list.FieldByName(QStringLiteral("COUNTY_UNIQUENUM"))->Clear();
        list.FieldByName(QStringLiteral("COUNTY_NAME"))->SetAsString(s.SessionCountyName);
    }
    SafeSetFocus(DBGrid);
}

void TFCustomers::BtCountyClearClick()
{
    TDataSet& list = DM->ThinCustomers;
    if (!HasRow(&list)) return;
    // The list must be in edit state before fields are set. Number and name are emptied together,
    // so no name is left without its county.
    list.Edit();
    list.FieldByName(QStringLiteral("COUNTY_UNIQUENUM"))->Clear();
    list.FieldByName(QStringLiteral("COUNTY_NAME"))->SetAsString(QString());
    SafeSetFocus(DBGrid);
}

void TFCustomers::BTActivateClick() { BTActivateOrDeactivate(BTActivate); }

void TFCustomers::BtDeactivateClick() { BTActivateOrDeactivate(BtDeactivate); }

void TFCustomers::BTActivateOrDeactivate(TColorSpeedButton* sender)
{
    try {
        // A copy of the selection, so unselecting rows inside the loop does not disturb the
        // iteration.
        const QList<TBookmark> rows = DBGrid->SelectedList();
        if (rows.isEmpty()) {
            ShowMessageBox(QStringLiteral("No Names were selected"), mtInformation, mbOK);
            return;
        }
        const int answer = ShowMessageBox(QStringLiteral("Apply ") + sender->Caption() +
                                              QStringLiteral(" to this warehouse only or all warehouses?"),
                                          mtConfirmation, mbYes | mbCancel | mbYesToAll);
        if (answer != mrYes && answer != mrYesToAll) return;
        const bool activate = sender == BTActivate;
        // Yes means this warehouse, Yes to All means all of them. This gives "1" and "2" for
        // activating and deactivating here, "3" and "4" for doing so everywhere.
        const QString status = answer == mrYes ? (activate ? QStringLiteral("1") : QStringLiteral("2"))
                                               : (activate ? QStringLiteral("3") : QStringLiteral("4"));
        TDataSet& list = DM->ThinCustomers;
        for (const TBookmark& b : rows) {
            // Set before the first row is changed, so the next Post reads the list again even if
            // the loop ends early.
            ReopenAfterPost = true;
            list.GotoBookmark(b);
            list.Edit();
            list.FieldByName(QStringLiteral("MUD_STATUS"))->SetAsString(status);
            list.Post();
            // Finished rows lose their mark, so after a failure the rows still selected are those
            // not yet changed.
            DBGrid->UnselectRecord();
        }
    } catch (...) {
        // a row that cannot be changed keeps its status; the rest stand
    }
}

// Opens the box for users without the editing right, giving it the right's code and this button's
// caption, for example "Add / Edit or Delete Customers". show() returns at once, so the directory
// stays usable.
void TFCustomers::BtCreateRecipesClick()
{
    auto* box = new TFMudCo_TryToEdit(this);
    box->RequiredRightsCode = RequiredRightsCode;
    box->BlockedAction = BtCreateRecipes->Caption();
    box->show();
}
