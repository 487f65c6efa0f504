// The "Warehouses" and "Ticket No's" tabs of TFMudCompaniesOptions: assigned and
// available warehouses, the company's id at each, aliases, the bulk copies between
// warehouses and the start numbers of the ticket families.

#include "masterdata/MudCompaniesOptions.h"
#include "masterdata/AcceptedStatement.h"
#include "masterdata/GridClick.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "platform/data/DataError.h"
#include "platform/data/Field.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/StatusBar.h"
#include "statements/StatementRegistry.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <limits>
#include <optional>

// Fills and edits the assigned warehouses of one company, with two tabs working on the same row of
// ThinMudCompany_Warehouses. OpenWarehouseLists must run first: it loads the lists and sets the
// target warehouse that clicks on the assigned grid later shift into the source. Double clicks
// assign a warehouse, add an alias or lead on to the ticket numbers, and assignments and aliases
// are first posted into the datasets. The two Check methods normalise and test what was typed
// before Post goes on. The copies and the deletion of an alias do not wait for Post: they send
// their own statement to the database once confirmed.
const TTicketFamily TicketFamilies[7] = {{"DT", "D/T Ticket"}, {"CT", "C/T Ticket"}, {"ST", "S/T Ticket"},
                                         {"MR", "M/R Ticket"}, {"AT", "A/T Ticket"}, {"FT", "F/T Ticket"},
                                         {"PR", "P/R Ticket"}};

// The text is parsed as 64 bits and then held against the 32-bit range, so 2147483647 passes while
// 2147483648 parses but is refused. Empty text and text such as "12a" fail in the parse. Negative
// numbers pass here; CheckStartNumbers turns them away with a message of its own.
bool StartNumberValid(const QString& text)
{
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    return ok && n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max();
}

namespace {
// Longest MUD_WARE_ID that CheckWarehouseIds accepts. The ID column of the assigned grid is
// declared with the same width of 4, so change both together.
constexpr int WareIdWidth = 4;

void ErrorBox(const QString& text) { ShowMessageBox(text, mtError, mbRetry); }
bool AskYes(const QString& text) { return ShowMessageBox(text, mtConfirmation, mbYes | mbNo) == mrYes; }

// Both warehouse grids use this. The highlight wins over the status, so a selected inactive
// warehouse looks like any other selected row. Every status other than "T", an empty one included,
// counts as inactive.
void InactiveHouseColors(TGridCell& c, TCellColors& colors)
{
    if (c.Highlight) GridCellHighlight(colors);
    else if (c.AsString(QStringLiteral("HOUSE_STATUS")) != QLatin1String("T")) colors.FontColor = BgrColor(InactiveTextColor);
}

// Each column is one tab-separated string that starts with field name, width and title, as in
// "HOUSE_STATUS", 3, "Act". The field name has to match the dataset behind the data source.
TwwDBGrid* MakeGrid(QWidget* parent, const char* name, TDataSource* ds, const QStringList& columns)
{
    auto* g = new TwwDBGrid(parent);
    g->setObjectName(QLatin1String(name));
    g->SetDataSource(ds);
    g->SetSelected(columns);
    return g;
}
}  // namespace

// Of the four grids only the assigned one is not set read-only, because the warehouse IDs are
// typed into it. The alias candidates, DBGridMudCos and its lookup, are built here but stay hidden
// until "Edit Alias" is confirmed.
void TFMudCompaniesOptions::BuildWarehousesTab()
{
    auto* lay = new QGridLayout(Tab_Warehouses);
    DBGridMudCompany_Warehouses =
        MakeGrid(Tab_Warehouses, "DBGridMudCompany_Warehouses", &DSThinMudCompany_Warehouses,
                 {QStringLiteral("HOUSE_NAME\t22\tMud Company~Assigned Warehouses\tF"), QStringLiteral("MUD_WARE_ID\t4\tID")});
    DBGridMudCompany_Warehouses->OnCalcCellColors = InactiveHouseColors;
    DBGridMudCompany_Warehouses->OnDblClick = [this](TwwDBGrid*) { DBGridMudCompany_WarehousesDblClick(); };
    OnGridClick(DBGridMudCompany_Warehouses, [this] { DBGridMudCompany_WarehousesMouseDown(); });
    DBGridWarehouses = MakeGrid(Tab_Warehouses, "DBGridWarehouses", &DSThinWarehouses,
                                {QStringLiteral("HOUSE_NAME\t20\tAvailable Warehouses"), QStringLiteral("HOUSE_STATUS\t3\tAct")});
    DBGridWarehouses->SetReadOnly(true);
    DBGridWarehouses->OnCalcCellColors = InactiveHouseColors;
    DBGridWarehouses->OnDblClick = [this](TwwDBGrid*) { DBGridWarehousesDblClick(); };
    OnGridClick(DBGridWarehouses, [this] { DBGridWarehousesMouseDown(); });
    DBGridAlternateAddress =
        MakeGrid(Tab_Warehouses, "DBGridAlternateAddress", &DSThinMudcoWhouseAltAddr,
                 {QStringLiteral("HOUSE_NAME\t12\tIn Warehouses"), QStringLiteral("ALT_MUD_NAME\t18\tAlternate Address~or Alias MudCo")});
    DBGridAlternateAddress->SetReadOnly(true);
    DBGridMudCos = MakeGrid(Tab_Warehouses, "DBGridMudCos", &DSThinMudCos,
                            {QStringLiteral("MUD_NAME\t22\tAvailable Mud Companies")});
    DBGridMudCos->SetReadOnly(true);
    DBGridMudCos->OnDblClick = [this](TwwDBGrid*) { DBGridMudCosDblClick(); };
    ELookUpMudCos = new TLookupEdit(Tab_Warehouses);
    ELookUpMudCos->setObjectName(QStringLiteral("ELookUpMudCos"));
    ELookUpMudCos->OnChange = [this](TLookupEdit*) { ELookUpMudCosChange(); };

    auto button = [&](const char* name, const QString& caption, void (TFMudCompaniesOptions::*handler)()) {
        auto* b = new TColorSpeedButton(Tab_Warehouses);
        b->setObjectName(QLatin1String(name));
        b->SetCaption(caption);
        // The handler pointer is captured by value because the helper's parameter is gone by the
        // time of a click. Passing the form as context ends the connection together with the form.
        connect(b, &TColorSpeedButton::clicked, this, [this, handler] { (this->*handler)(); });
        return b;
    };
    BtGridAlternateAddress = button("BtGridAlternateAddress", QStringLiteral("Edit Alias"),
                                    &TFMudCompaniesOptions::BtGridAlternateAddressClick);
    BTCopySub = button("BTCopySub", QStringLiteral("Copy Invent"), &TFMudCompaniesOptions::BTCopySubClick);
    BTCopyCust = button("BTCopyCust", QStringLiteral("Copy Customers"), &TFMudCompaniesOptions::BTCopyCustClick);
    BtCopyCarrier = button("BtCopyCarrier", QStringLiteral("Copy Carriers"), &TFMudCompaniesOptions::BtCopyCarrierClick);
    BtCopyLogo = button("BtCopyLogo", QStringLiteral("Copy Logo to WHouse"), &TFMudCompaniesOptions::BtCopyLogoClick);
    LFromWH = new QLabel(QStringLiteral("Fr WH"), Tab_Warehouses);
    LFromWH->setObjectName(QStringLiteral("LFromWH"));
    LToWH = new QLabel(QStringLiteral("To WH"), Tab_Warehouses);
    LToWH->setObjectName(QStringLiteral("LToWH"));
    for (QLabel* l : {LFromWH, LToWH}) {
        l->setWordWrap(true);
        l->setMaximumWidth(160);
    }
    LDoubleClick = new QLabel(QStringLiteral("Double Click on Entry to Assign Ticket Numbers"), Tab_Warehouses);
    LDoubleClick->setObjectName(QStringLiteral("LDoubleClick"));

    for (TColorSpeedButton* b : {BtGridAlternateAddress, BTCopySub, BTCopyCust, BtCopyCarrier, BtCopyLogo})
        b->setMinimumWidth(130);
    auto* copies = new QVBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{LFromWH, LToWH, BTCopySub, BTCopyCust, BtCopyCarrier, BtCopyLogo,
                                                      BtGridAlternateAddress})
        copies->addWidget(w);
    copies->addStretch(1);
    lay->addWidget(LDoubleClick, 0, 0);
    lay->addWidget(DBGridMudCompany_Warehouses, 1, 0);
    lay->addLayout(copies, 1, 1);
    lay->addWidget(DBGridWarehouses, 1, 2);
    lay->addWidget(DBGridAlternateAddress, 2, 0);
    auto* aliasCandidates = new QVBoxLayout;
    aliasCandidates->addWidget(ELookUpMudCos);
    aliasCandidates->addWidget(DBGridMudCos, 1);
    lay->addLayout(aliasCandidates, 2, 2);
    lay->setColumnStretch(0, 1);
    lay->setColumnStretch(2, 1);
    lay->setRowStretch(1, 2);
    lay->setRowStretch(2, 1);
    DBGridMudCos->hide();
    ELookUpMudCos->hide();
}

// Grid row i + 1 belongs to TicketFamilies[i], and the field and object names are built from its
// code: for "DT" the edits are EDTSTARTNO and EDTCURNO, and the last number comes from DTCURNO. A
// new family therefore needs its two columns as well as larger arrays and loops.
void TFMudCompaniesOptions::BuildTicketNoTab()
{
    auto* lay = new QVBoxLayout(Tab_TicketNo);
    GBTicketNumbers = new QGroupBox(Tab_TicketNo);
    GBTicketNumbers->setObjectName(QStringLiteral("GBTicketNumbers"));
    auto* g = new QGridLayout(GBTicketNumbers);
    g->addWidget(new QLabel(QStringLiteral("Start No"), GBTicketNumbers), 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Last No"), GBTicketNumbers), 0, 2);
    for (int i = 0; i < 7; ++i) {
        const QString code = QLatin1String(TicketFamilies[i].Code);
        LFamily[i] = new QLabel(QLatin1String(TicketFamilies[i].Caption), GBTicketNumbers);
        // The start number is typed as text and checked at Post, so that a bad entry is
        // named with its family instead of failing inside the field.
        EStartNo[i] = new TDBEdit(GBTicketNumbers);
        EStartNo[i]->setObjectName(QStringLiteral("E") + code + QStringLiteral("STARTNO"));
        ECurNo[i] = new TDBEdit(GBTicketNumbers);
        ECurNo[i]->setObjectName(QStringLiteral("E") + code + QStringLiteral("CURNO"));
        // Only the last number is bound to the dataset, so it follows the current row by itself
        // and cannot be typed over. The start number has no data source and is carried by hand in
        // both directions.
        ECurNo[i]->SetDataSource(&DSThinMudCompany_Warehouses);
        ECurNo[i]->SetDataField(code + QStringLiteral("CURNO"));
        ECurNo[i]->SetReadOnlyData(true);
        g->addWidget(LFamily[i], i + 1, 0);
        g->addWidget(EStartNo[i], i + 1, 1);
        g->addWidget(ECurNo[i], i + 1, 2);
    }
    // The heading takes row 0 and the seven families rows 1 to 7, so row 8 is the first free one
    // and takes up the spare height.
    g->setRowStretch(8, 1);
    lay->addWidget(GBTicketNumbers);
    lay->addStretch(1);
    // Loads the unbound start numbers from the current assigned row each time the tab is shown,
    // replacing whatever was typed before. CheckStartNumbers writes them to the row that is
    // current at that time, so the row must not change in between.
    connect(Tab_TicketNo, &TTabSheet::shown, this, [this] {
        for (int i = 0; i < 7; ++i)
            EStartNo[i]->setText(FieldText(ThinMudCompany_Warehouses,
                                           QLatin1String(TicketFamilies[i].Code) + QStringLiteral("STARTNO")));
    });
}

// ---------------------------------------------------------------- warehouses

void TFMudCompaniesOptions::OpenWarehouseLists()
{
    const int company = CompanyKey();
    DBGridMudCos->hide();
    ELookUpMudCos->hide();
    ThinOpen(&ThinWarehouses, {company});
    ThinOpen(&ThinMudCompany_Warehouses, {company});
    // The source starts empty while the target starts at the current row of the fresh list. If the
    // list opens on warehouse 7, one click on warehouse 9 already gives source 7 and target 9.
    FromHouseUniqueNum = 0;
    FromHouseName.clear();
    ToHouseUniqueNum = FieldInt(ThinMudCompany_Warehouses, QStringLiteral("HOUSE_UNIQUENUM"));
    ToHouseName = FieldText(ThinMudCompany_Warehouses, QStringLiteral("HOUSE_NAME"));
    LFromWH->setText(QStringLiteral("Fr WH"));
    LToWH->setText(QStringLiteral("To WH ") + ToHouseName);
    LDoubleClick->setVisible(HasRow(&ThinMudCompany_Warehouses));
    // The alias list is keyed by company and warehouse, so it can only be opened once the assigned
    // list stands on its row.
    DSThinMudCompany_WarehousesDataChange();
}

void TFMudCompaniesOptions::DSThinMudCompany_WarehousesDataChange()
{
    // Row changes also arrive while another tab is in front, where the alias list is not needed,
    // so no query is spent on them.
    if (PageControl->ActivePage() != Tab_Warehouses) return;
    const int house = FieldInt(ThinMudCompany_Warehouses, QStringLiteral("HOUSE_UNIQUENUM"));
    // Aliases that were added but not yet stored must not be lost to a reload. While there are
    // any, the alias list stays as it is, even when the user moves to another warehouse.
    if (ThinMudcoWhouseAltAddr.State() != dsInactive && ThinMudcoWhouseAltAddr.HasPendingChanges()) return;
    try {
        ThinOpen(&ThinMudcoWhouseAltAddr, {CompanyKey(), house});
    } catch (const std::exception&) {
    }
    ShowAliasGrid();
}

void TFMudCompaniesOptions::ShowAliasGrid()
{
    // The status belongs to the assigned row, so aliases can be seen and edited only at an active
    // warehouse. With any status but "T" both the grid and its button disappear.
    const bool active = FieldText(ThinMudCompany_Warehouses, QStringLiteral("HOUSE_STATUS")) == QLatin1String("T");
    DBGridAlternateAddress->setVisible(active);
    BtGridAlternateAddress->setVisible(active);
}

// Moves a warehouse from the available to the assigned list. The new row gets keys and names but
// no MUD_WARE_ID, so CheckWarehouseIds refuses the Post until one is typed.
void TFMudCompaniesOptions::DBGridWarehousesDblClick()
{
    if (!HasRow(&ThinWarehouses) || CompanyKey() <= 0) return;
    try {
        // FindField is used because the status may be absent from the dataset, and the assignment
        // works without it. The other fields are required and go through FieldByName.
        TField* status = ThinMudCompany_Warehouses.FindField(QStringLiteral("HOUSE_STATUS"));
        const QString houseStatus = FieldText(ThinWarehouses, QStringLiteral("HOUSE_STATUS"));
        ThinMudCompany_Warehouses.Append();
        ThinMudCompany_Warehouses.FieldByName(QStringLiteral("MUD_UNIQUENUM"))->SetAsInteger(CompanyKey());
        ThinMudCompany_Warehouses.FieldByName(QStringLiteral("MUD_NAME"))->SetAsString(CompanyName());
        ThinMudCompany_Warehouses.FieldByName(QStringLiteral("HOUSE_UNIQUENUM"))
            ->SetAsInteger(FieldInt(ThinWarehouses, QStringLiteral("HOUSE_UNIQUENUM")));
        ThinMudCompany_Warehouses.FieldByName(QStringLiteral("HOUSE_NAME"))
            ->SetAsString(FieldText(ThinWarehouses, QStringLiteral("HOUSE_NAME")));
        if (status) {
            // shown in the grid's colours; never written (a column of WAREHOUSES)
            status->ReadOnly = false;
            status->SetAsString(houseStatus);
            status->ReadOnly = true;
        }
        // The assigned row is posted before the available one is removed. If filling or posting
        // fails, the handler below cancels the insert and the warehouse is still on offer; the
        // other order could drop it from both lists.
        ThinMudCompany_Warehouses.Post();
        ThinWarehouses.Delete();
    } catch (const std::exception&) {
        if (ThinMudCompany_Warehouses.State() == dsInsert) ThinMudCompany_Warehouses.Cancel();
    }
    LDoubleClick->setVisible(HasRow(&ThinMudCompany_Warehouses));
}

void TFMudCompaniesOptions::DBGridMudCompany_WarehousesDblClick()
{
    if (!HasRow(&ThinMudCompany_Warehouses)) return;
    // the numbers are set on a stored assignment: say why the double click does nothing yet
    if (MsgNeedToPost() || ThinMudCompany_Warehouses.State() != dsBrowse) return;
    // Leaves only "Warehouses" and "Ticket No's" visible. The ticket tab has to be made visible
    // before it is shown, and showing it loads the start numbers of the row that was double
    // clicked.
    SetTabsVisible(false, true, false, false, true, false);
    ShowTab(Tab_TicketNo);
}

// Each click pushes the previous target into the source, so the last two clicks form the copy
// pair: clicking 3 and then 8 gives source 3 and target 8. Clicking 8 once more makes both ends 8,
// which CopyEndsValid refuses. Key and name must move together, since the questions show the name
// while the statement uses the key.
void TFMudCompaniesOptions::DBGridMudCompany_WarehousesMouseDown()
{
    if (!HasRow(&ThinMudCompany_Warehouses)) return;
    FromHouseUniqueNum = ToHouseUniqueNum;
    FromHouseName = ToHouseName;
    ToHouseUniqueNum = FieldInt(ThinMudCompany_Warehouses, QStringLiteral("HOUSE_UNIQUENUM"));
    ToHouseName = FieldText(ThinMudCompany_Warehouses, QStringLiteral("HOUSE_NAME"));
    LFromWH->setText(QStringLiteral("Fr WH ") + FromHouseName);
    LToWH->setText(QStringLiteral("To WH ") + ToHouseName);
}

void TFMudCompaniesOptions::DBGridWarehousesMouseDown()
{
    StatusBar->SetPanelText(1, FieldText(ThinWarehouses, QStringLiteral("ADDRESS")));
}

// Works in two passes: the first normalises and collects the IDs of all rows, the second tests
// each for being missing, too long or already taken. A missing or long ID keeps the pending
// changes and puts the cursor on its row for correction. A taken ID discards the pending changes
// of the whole list. A list that was never opened passes.
bool TFMudCompaniesOptions::CheckWarehouseIds()
{
    TThinClientDataSet& rows = ThinMudCompany_Warehouses;
    if (!rows.Active()) return true;
    // A row still being typed or inserted is posted first, so that the walk below sees its ID and
    // can leave the row.
    if (rows.State() != dsBrowse) rows.Post();
    const int company = CompanyKey();
    const TBookmark here = rows.GetBookmark();
    const int rememberedHouse = FieldInt(rows, QStringLiteral("HOUSE_UNIQUENUM"));
    // The ids as this Post would store them, in row order: a stored row whose warehouse
    // gets another id here no longer holds its old one.
    struct TRowId {
        int House;
        QString Id, HouseName;
    };
    QList<TRowId> ids;
    rows.DisableControls();
    try {
        for (rows.First(); !rows.Eof(); rows.Next()) {
            const QString id = CleanFieldText(FieldText(rows, QStringLiteral("MUD_WARE_ID")).toUpper());
            // Written back only when cleaning changed it, so rows that were already in order do
            // not become pending changes. Typing "ab1" stores "AB1", and the comparisons further
            // down rely on this one spelling.
            if (id != FieldText(rows, QStringLiteral("MUD_WARE_ID"))) {
                rows.Edit();
                rows.FieldByName(QStringLiteral("MUD_WARE_ID"))->SetAsString(id);
                rows.Post();
            }
            ids.append({FieldInt(rows, QStringLiteral("HOUSE_UNIQUENUM")), id,
                        FieldText(rows, QStringLiteral("HOUSE_NAME"))});
        }
    } catch (...) {
        // The grid is frozen during the walk and must be released on this path too, or it would
        // stay dead after an error.
        rows.EnableControls();
        throw;
    }
    rows.EnableControls();
    // No value means that the warehouse is not in this list at all, which differs from a warehouse
    // whose ID is empty.
    auto pendingIdOf = [&](int house) -> std::optional<QString> {
        for (const TRowId& r : ids)
            if (r.House == house) return r.Id;
        return std::nullopt;
    };
    QString refusal;
    for (const TRowId& row : ids) {
        QString stop;
        if (row.Id.isEmpty()) stop = QStringLiteral("Warehouse ID Missing");
        else if (row.Id.size() > WareIdWidth)
            stop = QStringLiteral("Warehouse ID %1\rlonger than %2 characters").arg(row.Id).arg(WareIdWidth);
        if (!stop.isEmpty()) {
            ErrorBox(stop);
            // Puts the cursor on the offending row, so the user can correct the ID right away;
            // nothing is cancelled.
            rows.Locate(QStringLiteral("HOUSE_UNIQUENUM"), row.House, {});
            return false;
        }
        if (ThinOpen(&ThinMud_Ware_ID, {company, row.Id})) {
            for (ThinMud_Ware_ID.First(); !ThinMud_Ware_ID.Eof() && refusal.isEmpty(); ThinMud_Ware_ID.Next()) {
                const int holder = FieldInt(ThinMud_Ware_ID, QStringLiteral("HOUSE_UNIQUENUM"));
                const std::optional<QString> holderNow = pendingIdOf(holder);
                // A stored holder counts only if it keeps the ID in this Post. Say warehouse 5 is
                // stored with "A1": if it becomes "B2" here, warehouse 6 may take "A1"; if it
                // stays at "A1", warehouse 6 is refused. A holder that is missing from the list
                // blocks the ID as well.
                if (holder == row.House || (holderNow && *holderNow != row.Id)) continue;
                refusal = FieldText(ThinMud_Ware_ID, QStringLiteral("HOUSE_NAME"));
            }
        }
        // rows of this Post that are not stored yet, or stored under another id
        for (const TRowId& other : ids)
            if (refusal.isEmpty() && other.House != row.House && other.Id == row.Id) refusal = other.HouseName;
        // The first clash ends the search, because the whole set of changes is about to be dropped
        // anyway.
        if (!refusal.isEmpty()) {
            refusal = QStringLiteral("Warehouse ID ") + row.Id + QStringLiteral("\rAlready assigned to ") + refusal;
            break;
        }
    }
    if (refusal.isEmpty()) {
        // The walk left the cursor at the end, so the user's row is restored, provided the
        // bookmark survived the posts.
        if (rows.BookmarkValid(here)) rows.GotoBookmark(here);
        return true;
    }
    ErrorBox(refusal);
    // All pending changes go, not just the clashing one. Newly assigned warehouses leave the list
    // with them, so the available list, from which a double click had removed them, has to be read
    // again. The cursor then looks for the warehouse that was current before the check.
    rows.CancelPendingChanges();
    ThinWarehouses.ReopenKeepPosition();
    ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), rememberedHouse, {});
    return false;
}

// Checks every entry before writing any, so a bad sixth number cannot leave the first five
// changed. The edits must have been loaded by showing the tab beforehand, because a blank edit is
// taken as an order to clear the column.
bool TFMudCompaniesOptions::CheckStartNumbers()
{
    TThinClientDataSet& rows = ThinMudCompany_Warehouses;
    if (!HasRow(&rows)) return true;
    for (int i = 0; i < 7; ++i) {
        // Index 6 is the P/R family, which is hidden outside a manufacturing plant; a refusal
        // there would point at an edit nobody can reach. isHidden reports only a hidden edit
        // itself, whereas isVisible would also be false whenever the tab is in the background.
        if (EStartNo[i]->isHidden() && i == 6) continue;
        const QString text = EStartNo[i]->text().trimmed();
        if (text.isEmpty()) continue;
        QString refusal;
        if (!StartNumberValid(text)) refusal = QStringLiteral("\ris not a whole number");
        else if (text.toInt() < 0) refusal = QStringLiteral("\rcannot be below 0");
        if (!refusal.isEmpty()) {
            ErrorBox(QLatin1String(TicketFamilies[i].Caption) + QStringLiteral(" Start No ") + text + refusal);
            SafeSetFocus(EStartNo[i]);
            return false;
        }
    }
    bool changed = false;
    for (int i = 0; i < 7; ++i) {
        TField* f = rows.FieldByName(QLatin1String(TicketFamilies[i].Code) + QStringLiteral("STARTNO"));
        const QString text = EStartNo[i]->text().trimmed();
        if (text == f->AsString()) continue;
        // The row enters edit mode at the first real difference, so Post with untouched numbers
        // leaves it without a pending change. The comparison is between texts: "007" against a
        // stored 7 counts as different and stores 7 again.
        if (!changed) rows.Edit();
        changed = true;
        // A blank start number is stored as no value, not as 0, which is itself a valid start
        // number.
        if (text.isEmpty()) f->Clear();
        else f->SetAsInteger(text.toInt());
    }
    if (changed) rows.Post();
    return true;
}

// ---------------------------------------------------------------- aliases

void TFMudCompaniesOptions::BtGridAlternateAddressClick()
{
    if (!HasRow(&ThinMudCompany_Warehouses)) return;
    if (!AskYes(QStringLiteral("Add or Alter an alias in ") +
                FieldText(ThinMudCompany_Warehouses, QStringLiteral("HOUSE_NAME")) + QStringLiteral("\rfor \r") +
                CompanyName()))
        return;
    // The candidates appear only after the confirmation and start with the bare "%" pattern, the
    // same one the lookup sends for "*". OpenWarehouseLists hides them again.
    DBGridMudCos->show();
    ELookUpMudCos->show();
    ThinOpen(&ThinMudCos, {QStringLiteral("%")});
}

void TFMudCompaniesOptions::ELookUpMudCosChange()
{
    // Text set while the lookup is hidden or disabled must not start a search, and neither may
    // typing while changes wait for Post.
    if (!ELookUpMudCos->isVisible() || !ELookUpMudCos->isEnabled() || NeedToPost()) return;
    BeginWait();
    if (PrepareLookupText(ELookUpMudCos, FLastMudCosLookup)) {
        // The typed text becomes the beginning of a name in capitals: "ab" searches with "AB%",
        // and "*" with "%". A failing search is swallowed, so the wait state is still ended below.
        const QString pattern = FLastMudCosLookup == QLatin1String("*") ? QString() : FLastMudCosLookup;
        try {
            ThinOpen(&ThinMudCos, {pattern.toUpper() + QStringLiteral("%")});
        } catch (const std::exception&) {
        }
    }
    EndWait();
}

// Adds the chosen company as an alias for the current company at the current assigned warehouse.
// It needs a row in both lists and an open alias list. The alias is only posted into the dataset
// here.
void TFMudCompaniesOptions::DBGridMudCosDblClick()
{
    if (!HasRow(&ThinMudCos) || !HasRow(&ThinMudCompany_Warehouses) || !ThinMudcoWhouseAltAddr.Active()) return;
    try {
        ThinMudcoWhouseAltAddr.Append();
        auto set = [&](const char* f, const QVariant& v) { ThinMudcoWhouseAltAddr.FieldByName(QLatin1String(f))->SetValue(v); };
        set("MUD_UNIQUENUM", FieldInt(ThinMudCompany_Warehouses, QStringLiteral("MUD_UNIQUENUM")));
        set("HOUSE_UNIQUENUM", FieldInt(ThinMudCompany_Warehouses, QStringLiteral("HOUSE_UNIQUENUM")));
        set("MUD_NAME", CompanyName());
        set("HOUSE_NAME", FieldText(ThinMudCompany_Warehouses, QStringLiteral("HOUSE_NAME")));
        set("ALT_MUD_UNIQUENUM", FieldInt(ThinMudCos, QStringLiteral("MUD_UNIQUENUM")));
        set("ALT_MUD_NAME", FieldText(ThinMudCos, QStringLiteral("MUD_NAME")));
        ThinMudcoWhouseAltAddr.Post();
        // Set only once the row has been posted; when an append or a field fails, the flag keeps
        // its value and the half-filled row is cancelled.
        AliasPending = true;
    } catch (const std::exception&) {
        if (ThinMudcoWhouseAltAddr.State() == dsInsert) ThinMudcoWhouseAltAddr.Cancel();
    }
}

// Unlike adding, deleting acts on the database at once. Warehouse, company and alias company
// together identify the row, so the same alias at another warehouse is untouched. The list is
// reopened after the commit to show the result.
void TFMudCompaniesOptions::DeleteAlias()
{
    if (!HasRow(&ThinMudcoWhouseAltAddr)) return;
    const QString alias = FieldText(ThinMudcoWhouseAltAddr, QStringLiteral("ALT_MUD_NAME"));
    if (!AskYes(QStringLiteral("Delete the alias ") + alias + QStringLiteral("\rfor ") + CompanyName())) return;
    ExecSQLAndCommit(StatementText(
        QStringLiteral("Delete_MUDCOMPANY_WAREHOUSE_ALT_ADDR"), {},
        {{QStringLiteral("HOUSE"), FieldInt(ThinMudcoWhouseAltAddr, QStringLiteral("HOUSE_UNIQUENUM"))},
         {QStringLiteral("MUD_COMPANY"), FieldInt(ThinMudcoWhouseAltAddr, QStringLiteral("MUD_UNIQUENUM"))},
         {QStringLiteral("ALIAS_COMPANY"), FieldInt(ThinMudcoWhouseAltAddr, QStringLiteral("ALT_MUD_UNIQUENUM"))}}));
    CommitRetain();
    ThinMudcoWhouseAltAddr.ReopenKeepPosition();
}

// ---------------------------------------------------------------- copies

bool TFMudCompaniesOptions::CopyEndsValid(bool needsFrom)
{
    QString refusal;
    if (ToHouseUniqueNum <= 0)
        refusal = QStringLiteral("No target warehouse chosen:\rclick the source warehouse, then the target warehouse");
    else if (needsFrom && FromHouseUniqueNum <= 0)
        refusal = QStringLiteral("No source warehouse chosen:\rclick the source warehouse, then the target warehouse");
    else if (needsFrom && FromHouseUniqueNum == ToHouseUniqueNum)
        refusal = QStringLiteral("Source and target warehouse are both ") + ToHouseName +
                  QStringLiteral(":\rclick the source warehouse, then the target warehouse");
    if (refusal.isEmpty()) return true;
    ShowMessageBox(refusal, mtError, mbOK);
    return false;
}

void TFMudCompaniesOptions::RunCopy(const QString& question, const QString& statement, const QString& completion)
{
    // The questions stop at the first No, and the second one shows the statement itself. The
    // caller has built that text before asking, so the pair shown is the pair that is copied.
    if (!AskYes(question) || !AskYes(statement) || !AskYes(QStringLiteral("Are you really sure?"))) return;
    BeginWait();
    const bool accepted = ExecSQLAndCommitAccepted(statement);
    EndWait();
    // Without acceptance there is no completion message, so the user is not told of a copy that
    // did not happen.
    if (!accepted) return;
    ShowMessageBox(completion, mtInformation, mbOK);
}

// The only copy between warehouses that also passes the company key. The customer and carrier
// copies hand over nothing but the two warehouses, so they do not depend on the selected company.
void TFMudCompaniesOptions::BTCopySubClick()
{
    if (!CopyEndsValid(true)) return;
    RunCopy(QStringLiteral("Populate Inventory from warehouse \r") + FromHouseName + QStringLiteral("\rto warehouse \r") +
                ToHouseName + QStringLiteral("\r at Zero balance?"),
            StatementText(QStringLiteral("Select_POPULATE_DUP_INVENTORY"), {},
                          {{QStringLiteral("FROM_KEY"), FromHouseUniqueNum},
                           {QStringLiteral("COMPANY_KEY"), CompanyKey()},
                           {QStringLiteral("TO_KEY"), ToHouseUniqueNum}}),
            QStringLiteral("Population Completed"));
}

void TFMudCompaniesOptions::BTCopyCustClick()
{
    if (!CopyEndsValid(true)) return;
    RunCopy(QStringLiteral("Copy Customers from warehouse \r") + FromHouseName + QStringLiteral("\rto warehouse \r") +
                ToHouseName + QStringLiteral("\r ?"),
            StatementText(QStringLiteral("Insert_MUDCOMPANIES_ACTIVE"), {},
                          {{QStringLiteral("TO_KEY"), ToHouseUniqueNum}, {QStringLiteral("FROM_KEY"), FromHouseUniqueNum}}),
            QStringLiteral("Customer Copying Completed"));
}

void TFMudCompaniesOptions::BtCopyCarrierClick()
{
    if (!CopyEndsValid(true)) return;
    RunCopy(QStringLiteral("Copy Carriers from warehouse \r") + FromHouseName + QStringLiteral("\rto warehouse \r") +
                ToHouseName + QStringLiteral("\r ?"),
            StatementText(QStringLiteral("Insert_WAREHOUSE_CAR_LINK"), {},
                          {{QStringLiteral("TO_KEY"), ToHouseUniqueNum}, {QStringLiteral("FROM_KEY"), FromHouseUniqueNum}}),
            QStringLiteral("Carrier Copying Completed"));
}

// Repeats the questions of RunCopy instead of calling it, because the shared warehouse data must
// be refreshed between the accepted statement and the completion message.
void TFMudCompaniesOptions::BtCopyLogoClick()
{
    if (!CopyEndsValid(false)) return;
    const QString question = QStringLiteral("Copy Logo from MudCompany \r") + CompanyName() +
                             QStringLiteral("\ras Warehouse Logo \r") + ToHouseName + QStringLiteral("\r ?");
    const QString statement =
        StatementText(QStringLiteral("ThinWarehouses"), QStringLiteral("UPDATE_WAREHOUSES"),
                      {{QStringLiteral("COMPANY_KEY"), CompanyKey()}, {QStringLiteral("TO_KEY"), ToHouseUniqueNum}});
    if (!AskYes(question) || !AskYes(statement) || !AskYes(QStringLiteral("Are you really sure?"))) return;
    BeginWait();
    const bool accepted = ExecSQLAndCommitAccepted(statement);
    EndWait();
    if (!accepted) return;
    // These are the data module's own warehouse datasets, not the list of this form. Open ones are
    // read again so that they pick up the new logo; closed ones stay closed.
    for (TThinClientDataSet* d : {&DM->ThinWarehouses, &DM->ThinWarehousesPost})
        if (d->Active()) d->ReopenKeepPosition();
    ShowMessageBox(QStringLiteral("Logo Copying Completed"), mtInformation, mbOK);
}
