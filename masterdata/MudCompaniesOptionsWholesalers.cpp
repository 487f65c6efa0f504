// The "Wholesalers" and "Customers" tabs of TFMudCompaniesOptions: the assigned rows
// beside their candidates; a company is its own first wholesaler and customer.

#include "masterdata/MudCompaniesOptions.h"
#include "masterdata/GridClick.h"

#include "app/DataRoutines.h"
#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "platform/data/DataError.h"
#include "platform/data/Field.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/StatusBar.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>

namespace {

// Each line of the columns text describes one column, with field, width and title parted by tabs.
// The status bar pointer is captured by value in the click handler, so the bar must exist before
// the grid is built. Cells are read-only, since rows are added and removed by code and not by
// typing.
TwwDBGrid* MakeGrid(QWidget* parent, const char* name, TDataSource* ds, const QString& columns, TStatusBar* bar,
                    const QString& nameField)
{
    auto* g = new TwwDBGrid(parent);
    g->setObjectName(QLatin1String(name));
    g->SetDataSource(ds);
    g->SetSelected(columns.split(u'\n'));
    g->SetReadOnly(true);
    // The name is read from the grid's data set at the moment of the click, so reopening the list
    // needs no new handler.
    OnGridClick(g, [g, bar, nameField] {
        bar->SetPanelText(1, FieldText(g->DataSet(), nameField));
    });
    return g;
}

TLookupEdit* MakeLookup(QWidget* parent, const char* name)
{
    auto* e = new TLookupEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

/// Removes the current candidate from what its list shows (no SQL: the list has no update table).
void RemoveCandidate(TThinClientDataSet& candidates)
{
    // With no current row there is nothing to delete. Callers must have the cursor on the right
    // candidate first, by Locate or by the double-click itself.
    if (HasRow(&candidates)) candidates.Delete();
}
}  // namespace

// Both tabs are built alike: a candidate grid stands under its search box, and a double-click in
// it assigns the row. The data sources are only attached here; OpenWholesalers and OpenCustomers
// fill them.
void TFMudCompaniesOptions::BuildWholesalersTabs()
{
    auto* w = new QGridLayout(Tab_Wholesalers);
    ELookUpWholesalers = MakeLookup(Tab_Wholesalers, "ELookUpWholesalers");
    ELookUpWholesalers->OnChange = [this](TLookupEdit*) { ELookUpWholesalersChange(); };
    // Split at the newline, this text gives two columns: WHOLE_NAME 30 wide and WHOLE_ORDER 5
    // wide.
    DBGridMudCompany_Wholesalers =
        MakeGrid(Tab_Wholesalers, "DBGridMudCompany_Wholesalers", &DSThinMudCompany_Wholesalers,
                 QStringLiteral("WHOLE_NAME\t30\tMud Comapny~Assigned Wholesalers\nWHOLE_ORDER\t5\tOrder"), StatusBar,
                 QStringLiteral("WHOLE_NAME"));
    DBGridWholesalers = MakeGrid(Tab_Wholesalers, "DBGridWholesalers", &DSThinWholesalers,
                                 QStringLiteral("MUD_NAME\t30\tAvailable~Wholesalers"), StatusBar, QStringLiteral("MUD_NAME"));
    DBGridWholesalers->OnDblClick = [this](TwwDBGrid*) { DBGridWholesalersDblClick(); };
    // The highlight is tested first, so a selected candidate keeps it even with stock. HAS_STOCK
    // counts by being non-null; its value is not read, so a 0 would colour the row too.
    DBGridWholesalers->OnCalcCellColors = [](TGridCell& c, TCellColors& colors) {
        if (c.Highlight) GridCellHighlight(colors);
        else if (!c.Value(QStringLiteral("HAS_STOCK")).isNull()) colors.Brush = BgrColor(HighlightRowColor);
    };
    w->addWidget(DBGridMudCompany_Wholesalers, 1, 0);
    w->addWidget(ELookUpWholesalers, 0, 1);
    w->addWidget(DBGridWholesalers, 1, 1);

    auto* c = new QGridLayout(Tab_Customers);
    ELookUpCustomers = MakeLookup(Tab_Customers, "ELookUpCustomers");
    ELookUpCustomers->OnChange = [this](TLookupEdit*) { ELookUpCustomersChange(); };
    DBGridMudCompany_Customers = MakeGrid(Tab_Customers, "DBGridMudCompany_Customers", &DSThinMudcompany_Customers,
                                          QStringLiteral("CUST_NAME\t30\tAssigned Customers"), StatusBar,
                                          QStringLiteral("CUST_NAME"));
    // This grid shares its data source with the assigned customers grid, so the two stay on the
    // same current row and the key shown belongs to the name beside it.
    wwDBGrid2 = MakeGrid(Tab_Customers, "wwDBGrid2", &DSThinMudcompany_Customers,
                         QStringLiteral("CUST_UNIQUENUM\t8\tKey"), StatusBar, QStringLiteral("CUST_NAME"));
    DBGridCustomers = MakeGrid(Tab_Customers, "DBGridCustomers", &DSThinCustomers,
                               QStringLiteral("MUD_NAME\t30\tAvailable Customers"), StatusBar, QStringLiteral("MUD_NAME"));
    DBGridCustomers->OnDblClick = [this](TwwDBGrid*) { DBGridCustomersDblClick(); };
    // The first matching test wins: highlight, inactive, stock, then used. A candidate whose
    // status is not T gets only the inactive text colour, even when it also has stock.
    DBGridCustomers->OnCalcCellColors = [](TGridCell& cell, TCellColors& colors) {
        if (cell.Highlight) GridCellHighlight(colors);
        else if (cell.AsString(QStringLiteral("MUD_STATUS")) != QLatin1String("T")) colors.FontColor = BgrColor(InactiveTextColor);
        else if (!cell.Value(QStringLiteral("HAS_STOCK")).isNull()) colors.Brush = BgrColor(HighlightRowColor);
        else if (!cell.Value(QStringLiteral("IS_USED")).isNull()) colors.Brush = BgrColor(clInfoBk);
    };
    c->addWidget(DBGridMudCompany_Customers, 1, 0);
    c->addWidget(wwDBGrid2, 1, 1);
    c->addWidget(ELookUpCustomers, 0, 2);
    c->addWidget(DBGridCustomers, 1, 2);
    c->setColumnStretch(0, 3);
    c->setColumnStretch(1, 1);
    c->setColumnStretch(2, 3);
}

// Loads the assigned wholesalers and their candidates for the current company. When none is
// assigned, the company is entered as its own first wholesaler, which needs the company itself to
// be among the candidates.
void TFMudCompaniesOptions::OpenWholesalers()
{
    const int company = CompanyKey();
    const QString name = CompanyName();
    BeginWait();
    try {
        ThinOpen(&ThinMudCompany_Wholesalers, {company});
        // The lone % is the widest pattern, so the candidates are not narrowed by name. The search
        // handler passes the same two parameters in the same order.
        ThinOpen(&ThinWholesalers, {company, QStringLiteral("%")});
        if (ThinMudCompany_Wholesalers.IsEmpty()) {
            // The flag is written before the company is looked for, but the candidates were opened
            // earlier and are not reread here. A company absent from them stays unassigned in this
            // pass, which leads to the message below.
            if (FieldText(ThinMudCompanies, QStringLiteral("IS_MUDCOMPANY")) != QLatin1String("T")) {
                ThinMudCompanies.Edit();
                ThinMudCompanies.FieldByName(QStringLiteral("IS_MUDCOMPANY"))->SetAsString(QStringLiteral("T"));
                ThinMudCompanies.Post();
                ThinMudCompanies.ApplyCachedUpdates(2);
            }
            // Locate does two jobs: it proves the company is a candidate and puts the cursor on
            // it, so that RemoveCandidate below takes out that very row.
            if (ThinWholesalers.Locate(QStringLiteral("Mud_Uniquenum"), company, {})) {
                ThinMudCompany_Wholesalers.Append();
                ThinMudCompany_Wholesalers.FieldByName(QStringLiteral("MUD_UNIQUENUM"))->SetAsInteger(company);
                ThinMudCompany_Wholesalers.FieldByName(QStringLiteral("WHOLE_UNIQUENUM"))->SetAsInteger(company);
                ThinMudCompany_Wholesalers.FieldByName(QStringLiteral("WHOLE_NAME"))->SetAsString(name);
                ThinMudCompany_Wholesalers.FieldByName(QStringLiteral("WHOLE_ORDER"))->SetAsInteger(1);
                ThinMudCompany_Wholesalers.Post();
                ThinMudCompany_Wholesalers.ApplyCachedUpdates(2);
                RemoveCandidate(ThinWholesalers);
            }
        }
    } catch (const std::exception&) {
        EndWait();
        return;
    }
    EndWait();
    // Still empty after the attempt means the company was not found among the candidates. The box
    // is shown after EndWait, so the wait state is not on while the user reads it.
    if (ThinMudCompany_Wholesalers.IsEmpty())
        ShowMessageBox(QStringLiteral("Missing ") + QString::number(company) + QLatin1Char(' ') + name +
                           QStringLiteral("\r\rSetting Is_Mudcompany Flag\rTry Again"),
                       mtError, mbOK);
    // The star stands for no filter, as ELookUpWholesalersChange reads it, which agrees with the
    // unfiltered open above.
    ELookUpWholesalers->SetLookupText(QStringLiteral("*"));
}

// Works as OpenWholesalers does, but with no company flag to set, no order number and no message
// when the company is not a candidate.
void TFMudCompaniesOptions::OpenCustomers()
{
    const int company = CompanyKey();
    BeginWait();
    try {
        ThinOpen(&ThinMudcompany_Customers, {company});
        ThinOpen(&ThinCustomers, {company, QStringLiteral("%")});
        // Locate runs only when no customer is assigned; if it succeeds, its cursor position is
        // what RemoveCandidate relies on.
        if (ThinMudcompany_Customers.IsEmpty() && ThinCustomers.Locate(QStringLiteral("Mud_UniqueNum"), company, {})) {
            ThinMudcompany_Customers.Append();
            ThinMudcompany_Customers.FieldByName(QStringLiteral("MUD_UNIQUENUM"))->SetAsInteger(company);
            ThinMudcompany_Customers.FieldByName(QStringLiteral("CUST_UNIQUENUM"))->SetAsInteger(company);
            ThinMudcompany_Customers.FieldByName(QStringLiteral("CUST_NAME"))->SetAsString(CompanyName());
            ThinMudcompany_Customers.Post();
            RemoveCandidate(ThinCustomers);
        }
    } catch (const std::exception&) {
        EndWait();
        return;
    }
    EndWait();
    ELookUpCustomers->SetLookupText(QStringLiteral("*"));
}

// Numbers the assigned wholesalers 1, 2, 3 in the order the data set gives them. Controls are
// disabled so the grid does not follow the cursor through the loop.
void TFMudCompaniesOptions::RenumberWholesalers()
{
    TThinClientDataSet& rows = ThinMudCompany_Wholesalers;
    rows.DisableControls();
    int order = 0;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        ++order;
        // A row with the right number is not edited, so it produces no update. Orders 1, 3, 4
        // become 1, 2, 3 with two rows posted.
        if (FieldInt(rows, QStringLiteral("WHOLE_ORDER")) == order) continue;
        rows.Edit();
        rows.FieldByName(QStringLiteral("WHOLE_ORDER"))->SetAsInteger(order);
        rows.Post();
    }
    rows.EnableControls();
}

// Turns the current candidate into an assigned wholesaler. WHOLE_ORDER is not set here;
// RenumberWholesalers gives it once the row is posted.
void TFMudCompaniesOptions::DBGridWholesalersDblClick()
{
    if (!HasRow(&ThinWholesalers) || !ThinMudCompany_Wholesalers.Active()) return;
    try {
        ThinMudCompany_Wholesalers.Append();
        ThinMudCompany_Wholesalers.FieldByName(QStringLiteral("MUD_UNIQUENUM"))->SetAsInteger(CompanyKey());
        ThinMudCompany_Wholesalers.FieldByName(QStringLiteral("WHOLE_UNIQUENUM"))
            ->SetAsInteger(FieldInt(ThinWholesalers, QStringLiteral("MUD_UNIQUENUM")));
        ThinMudCompany_Wholesalers.FieldByName(QStringLiteral("WHOLE_NAME"))
            ->SetAsString(FieldText(ThinWholesalers, QStringLiteral("MUD_NAME")));
        ThinMudCompany_Wholesalers.Post();
        // The candidate goes only after the post, because its key and name are read for the new
        // row and a failed post must leave it on offer.
        RemoveCandidate(ThinWholesalers);
        RenumberWholesalers();
    } catch (const std::exception&) {
        // Only a row still being inserted is cancelled. If a later step fails, the assignment
        // already posted stays.
        if (ThinMudCompany_Wholesalers.State() == dsInsert) ThinMudCompany_Wholesalers.Cancel();
    }
}

// Same steps as for a wholesaler, without the renumbering, since customers carry no order here.
void TFMudCompaniesOptions::DBGridCustomersDblClick()
{
    if (!HasRow(&ThinCustomers) || !ThinMudcompany_Customers.Active()) return;
    try {
        ThinMudcompany_Customers.Append();
        ThinMudcompany_Customers.FieldByName(QStringLiteral("MUD_UNIQUENUM"))->SetAsInteger(CompanyKey());
        ThinMudcompany_Customers.FieldByName(QStringLiteral("CUST_UNIQUENUM"))
            ->SetAsInteger(FieldInt(ThinCustomers, QStringLiteral("MUD_UNIQUENUM")));
        ThinMudcompany_Customers.FieldByName(QStringLiteral("CUST_NAME"))
            ->SetAsString(FieldText(ThinCustomers, QStringLiteral("MUD_NAME")));
        ThinMudcompany_Customers.Post();
        RemoveCandidate(ThinCustomers);
        ThinCustomers.ReopenKeepPosition();
    } catch (const std::exception&) {
        if (ThinMudcompany_Customers.State() == dsInsert) ThinMudcompany_Customers.Cancel();
    }
}

// Searches the candidates by the typed start of a name. Changes to a hidden or disabled box are
// ignored, so code may set its text without starting a search from here.
void TFMudCompaniesOptions::ELookUpWholesalersChange()
{
    if (!ELookUpWholesalers->isVisible() || !ELookUpWholesalers->isEnabled()) return;
    BeginWait();
    if (PrepareLookupText(ELookUpWholesalers, FLastWholesalerLookup)) {
        ELookUpWholesalers->SetBusy(true);
        // A star becomes an empty pattern and so a bare %, which matches any name; mi becomes MI%.
        const QString pattern = FLastWholesalerLookup == QLatin1String("*") ? QString() : FLastWholesalerLookup;
        try {
            // Assigned rows are reread only when nothing waits to be posted, so that pending
            // assignments are not replaced by what the database holds.
            if (!NeedToPost()) ThinOpen(&ThinMudCompany_Wholesalers, {CompanyKey()});
            ThinOpen(&ThinWholesalers, {CompanyKey(), pattern.toUpper() + QStringLiteral("%")});
        } catch (const std::exception&) {
        }
        ELookUpWholesalers->SetBusy(false);
    }
    EndWait();
}

// The customers' search keeps its own last text in FLastCustomerLookup, apart from the
// wholesalers' one, so that the two tabs do not disturb each other.
void TFMudCompaniesOptions::ELookUpCustomersChange()
{
    if (!ELookUpCustomers->isVisible() || !ELookUpCustomers->isEnabled()) return;
    BeginWait();
    if (PrepareLookupText(ELookUpCustomers, FLastCustomerLookup)) {
        ELookUpCustomers->SetBusy(true);
        const QString pattern = FLastCustomerLookup == QLatin1String("*") ? QString() : FLastCustomerLookup;
        try {
            ThinOpen(&ThinMudcompany_Customers, {CompanyKey()});
            ThinOpen(&ThinCustomers, {CompanyKey(), pattern.toUpper() + QStringLiteral("%")});
        } catch (const std::exception&) {
        }
        ELookUpCustomers->SetBusy(false);
    }
    EndWait();
}
