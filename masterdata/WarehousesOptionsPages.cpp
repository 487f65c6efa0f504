// The warehouse options form's equipment and service pages: tanks, rental units and
// services with their linked warehouses.

#include "masterdata/WarehousesOptions.h"
#include "masterdata/WarehousesOptionsShared.h"

#include "app/AppError.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/TicketTools.h"
#include "app/Utils.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/InputBox.h"
#include "platform/ui/PageControl.h"
#include "statements/StatementRegistry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

using namespace warehouse_options;

namespace {

// Builds three pages of the warehouse form (tanks, rental units and services) and enforces the
// rules under which their rows may be saved. Each Build method prepares its datasets, hooks their
// events and lays out the grids; after that the datasets drive the page, with before-post handlers
// checking and completing a row and data-change handlers loading the lists that depend on it. The
// lists are read for the warehouse in FDetailHouse, and a status field per page, "T" or a
// wildcard, decides whether inactive rows show. A Build method must have run before the other
// methods of its page, since they use the datasets and buttons it sets up.
constexpr quint32 NegativeRed = 0x0000DD;




/// Columns a list reads from other tables or computes: never written back.
void KeepOutOfUpdates(TThinClientDataSet& ds, const QStringList& fields)
{
    // This replaces whatever AfterOpen handler the dataset had, so a caller that needs more work
    // after opening must save this one and call it from its own. A name the result set lacks is
    // skipped. The marks are set again at each open.
    ds.AfterOpen = [fields](TDataSet* d) {
        for (const QString& name : fields)
            if (TField* f = d->FindField(name)) f->ReadOnly = true;
    };
}

// The minimum width is measured once, from the caption given here plus a zoomed margin of 24. The
// later SetCaption calls on the toggle buttons do not measure it again.
TColorSpeedButton* Button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new TColorSpeedButton(parent);
    b->setObjectName(name);
    b->SetCaption(caption);
    b->setMinimumSize(b->fontMetrics().horizontalAdvance(caption) + Zoomed(24), Zoomed(23));
    return b;
}

// Each column string holds the field name, a number and the heading, separated by tabs. The list
// may be empty when the columns are set later, as for DBLinkedServices. The grid belongs to its
// parent widget, so nothing here deletes it.
TwwDBGrid* Grid(QWidget* parent, const char* name, TDataSource* source, const QStringList& columns)
{
    auto* g = new TwwDBGrid(parent);
    g->setObjectName(name);
    g->SetDataSource(source);
    g->SetSelected(columns);
    return g;
}

// Inactive wins over negative: a deactivated service is drawn in the inactive colour in each
// column, and only for an active one does the price cell turn red below zero or black otherwise.
// The grids call this after the highlight step, so these font colours also hold on a highlighted
// row.
void ServiceFont(const TGridCell& cell, TCellColors& colors)
{
    if (cell.AsString(QStringLiteral("SERV_STATUS")) != QLatin1String("T")) colors.FontColor = BgrColor(InactiveTextColor);
    else if (cell.Field && cell.Field->FieldName == QLatin1String("SERV_PRICE"))
        colors.FontColor = BgrColor(cell.Value(QStringLiteral("SERV_PRICE")).toDouble() < 0 ? NegativeRed : 0x000000);
}

// The English locale groups thousands whatever the user's own locale is, so 1300 gives "1,300.00".
// BTChangeServiceRateClick uses this text both as the suggested answer and to detect that nothing
// was changed.
QString PriceText(double price)
{
    return QLocale(QLocale::English).toString(price, 'f', 2);
}

}  // namespace

// ---- Tanks ----

void TFWarehousesOptions::BuildTanksPage()
{
    // ThinTanks is the list the user edits, keyed by TANK_UNIQUENUM. ThinTanksName is given no key
    // and no table, because ThinTanksBeforePost only reads from it when it looks up other tanks by
    // name.
    Prepare(ThinTanks, "ThinTanks", "WarehousesOptions", {QStringLiteral("TANK_UNIQUENUM")}, QStringLiteral("TANKS"));
    // The last used tank of the name first.
    Prepare(ThinTanksName, "ThinTanksName", "", {}, QString());
    KeepOutOfUpdates(ThinTanks, {QStringLiteral("ONRETURN"), QStringLiteral("ALLOCATED"), QStringLiteral("CONTAINS"),
                                 QStringLiteral("AV_INVERT_O"), QStringLiteral("AV_INVERT_W"), QStringLiteral("MUD_NAME"),
                                 QStringLiteral("AV_INVERT"), QStringLiteral("MY_HOUSE_UNIQUENUM"),
                                 QStringLiteral("MY_TANK_STATUS"), QStringLiteral("MY_MUD_NAME")});
    ClientDataSets.Add(&ThinTanks);
    DSThinTanks.SetDataSet(&ThinTanks);
    ThinTanks.BeforePost = [this](TDataSet*) { ThinTanksBeforePost(); };
    // The name is saved before the user can change it, so that ThinTanksBeforePost can tell a
    // rename from an edit of another column. An insert clears it, or the name from an earlier edit
    // would still be there.
    ThinTanks.BeforeEdit = [this](TDataSet* ds) { FTankNameBeforeEdit = FieldText(ds, "TANK_NAME"); };
    ThinTanks.BeforeInsert = [this](TDataSet*) { FTankNameBeforeEdit.clear(); };

    Tab_Tanks = PageControl->AddPage(QStringLiteral("Tanks"));
    Tab_Tanks->setObjectName("Tab_Tanks");
    auto* lay = new QVBoxLayout(Tab_Tanks);
    DBTanksGrid = Grid(Tab_Tanks, "DBTanksGrid", &DSThinTanks,
                       {QStringLiteral("TANK_NAME\t12\tTank~Name"), QStringLiteral("QTY_MAX\t10\tMax~Cap"),
                        QStringLiteral("TANK_STATUS\t5\tAvail"), QStringLiteral("DATE_OPENED\t10\tDate~Started"),
                        QStringLiteral("DATE_CLOSED\t10\tDate~Closed"), QStringLiteral("ONRETURN\t10\tOn Return"),
                        QStringLiteral("ALLOCATED\t10\tAllocated"), QStringLiteral("CONTAINS\t10\tContains"),
                        QStringLiteral("MUD_NAME\t20\tMudCo"), QStringLiteral("PROD_NAME\t24\tProduct")});
    DBTanksGrid->SetCheckBoxColumn(QStringLiteral("TANK_STATUS"));
    DBTanksGrid->SetDateColumn(QStringLiteral("DATE_OPENED"));
    DBTanksGrid->SetDateColumn(QStringLiteral("DATE_CLOSED"));
    DBTanksGrid->OnCalcCellColors = [](TGridCell& cell, TCellColors& colors) { TankCellColors(cell, colors); };
    lay->addWidget(DBTanksGrid, 1);
    auto* buttons = new QHBoxLayout;
    BTShowAllTanks = Button(Tab_Tanks, "BTShowAllTanks", QStringLiteral("Show All Tanks"));
    BtEmptyAndReuseTank = Button(Tab_Tanks, "BtEmptyAndReuseTank", QStringLiteral("Empty and Re-Use Tank"));
    connect(BTShowAllTanks, &TColorSpeedButton::clicked, this, [this] { BTShowAllTanksClick(); });
    connect(BtEmptyAndReuseTank, &TColorSpeedButton::clicked, this, [this] { BtEmptyAndReuseTankClick(); });
    buttons->addWidget(BTShowAllTanks);
    buttons->addWidget(BtEmptyAndReuseTank);
    buttons->addStretch(1);
    lay->addLayout(buttons);
    lay->addWidget(new QLabel(QStringLiteral("On Return and Allocated QTY's not included in Contents"), Tab_Tanks));
    lay->addWidget(new QLabel(QStringLiteral("Note: Only Inventory Products marked as a Fluid can be assigned to a Tank."), Tab_Tanks));
    auto* note = new QLabel(QStringLiteral("Products and Companies will be assigned to Tanks when creating Tickets."), Tab_Tanks);
    // The indent is the width of "Note: ", so this second sentence starts under the text of the
    // line above it rather than under the word "Note".
    note->setIndent(note->fontMetrics().horizontalAdvance(QStringLiteral("Note: ")));
    lay->addWidget(note);
}

void TFWarehousesOptions::TankCellColors(const TGridCell& cell, TCellColors& colors)
{
    if (cell.Highlight) {
        GridCellHighlight(colors);
        return;
    }
    if (!cell.Field) return;
    try {
        LevelColors(cell, colors);
    } catch (const EQvnError&) {
        // A figure beyond the fixed-point range gets no level colour.
    }
}

// The level is contents plus what is on return minus what is allocated. With 90 contained, 20 on
// return and 5 allocated it is 105, so a maximum of 100 turns red. With 10 contained, none on
// return and 15 allocated it is -5, and the contents turn red.
void TFWarehousesOptions::LevelColors(const TGridCell& cell, TCellColors& colors)
{
    const QString name = cell.Field->FieldName;
    const double contains = cell.Value(QStringLiteral("CONTAINS")).toDouble();
    // This is a lambda so that the sum is worked out only for the two columns that need it, and
    // not when negative contents have already settled the colour. The conversion can throw for a
    // very large figure, which TankCellColors catches. Comparing fixed-point values keeps tiny
    // binary rounding differences from colouring a tank that is exactly full.
    const auto level = [&] {
        return FixedPoint4::FromValue((long double)contains + (long double)cell.Value(QStringLiteral("ONRETURN")).toDouble() -
                                      (long double)cell.Value(QStringLiteral("ALLOCATED")).toDouble());
    };
    // A zero is drawn in the cell's own background colour, or white if no brush is set, so it
    // looks blank while the value stays in the field.
    if ((name == QLatin1String("ONRETURN") || name == QLatin1String("ALLOCATED")) && cell.Value(name).toDouble() == 0)
        colors.FontColor = colors.Brush.isValid() ? colors.Brush : QColor(Qt::white);
    else if (name == QLatin1String("QTY_MAX")) {
        if (contains < 0 || level() > FixedPoint4::FromValue(cell.Value(QStringLiteral("QTY_MAX")).toDouble()))
            colors.FontColor = BgrColor(NegativeRed);
    } else if (name == QLatin1String("CONTAINS")) {
        if (contains < 0 || level() < FixedPoint4()) colors.FontColor = BgrColor(NegativeRed);
    }
}

// The list follows FTankStatus as it stands, so a choice to show all tanks survives a reload. This
// differs from EnterServices, which goes back to active rows each time.
void TFWarehousesOptions::EnterTanks() { ThinOpen(&ThinTanks, {FDetailHouse, FTankStatus, QStringLiteral("%")}); }

// Runs before each post of a tank, and an EAbort thrown here stops the post. The checks come
// first, name, then duplicate, then capacity, and the key is drawn only after all of them, so a
// refused row does not use up a number.
void TFWarehousesOptions::ThinTanksBeforePost()
{
    const QString name = CleanUpper(ThinTanks, "TANK_NAME");
    if (name.isEmpty()) {
        RefuseAndRetry(QStringLiteral("Tank Name Missing"));
    }
    // An empty status counts as active for the duplicate check. The field itself is filled in only
    // at the end, once the row has been accepted.
    const QString status = FieldText(ThinTanks, "TANK_STATUS").isEmpty() ? QStringLiteral("T") : FieldText(ThinTanks, "TANK_STATUS");
    // A tank keeping its own name is no duplicate of itself.
    const bool renamed = FieldInt(ThinTanks, "TANK_UNIQUENUM") == 0 || name != FTankNameBeforeEdit.trimmed();
    // The lookup runs only for a tank that will be active and is either new (key 0) or renamed.
    // Changing just the capacity of "T1" leaves renamed false, so the tank does not find itself
    // and get refused. A true result from ThinOpen is taken as a match.
    if (status == QLatin1String("T") && renamed &&
        ThinOpen(&ThinTanksName, {FDetailHouse, name, QStringLiteral("T")})) {
        RefuseAndRetry(QStringLiteral("Tank Name already present"));
    }
    const double max = ThinTanks.FieldByName(QStringLiteral("QTY_MAX"))->AsFloat();
    // Zero passes this first check on purpose, because the next steps may still fill in a
    // capacity. Values below zero or above 1e12 are refused at once; 1e12 itself is accepted.
    if (max < 0 || max > 1e12) {
        Refuse(QStringLiteral("Tank Max Capacity Missing"));
        throw EAbort();
    }
    ThinTanks.FieldByName(QStringLiteral("HOUSE_UNIQUENUM"))->SetAsInteger(FDetailHouse);
    ThinTanks.FieldByName(QStringLiteral("PROD_NAME"))->Clear();
    // With no capacity entered, the capacity of an inactive tank of the same name in this
    // warehouse is taken over. If "T1" was retired with 50, a new "T1" left at 0 gets 50.
    if (max == 0 && ThinOpen(&ThinTanksName, {FDetailHouse, name, QStringLiteral("F")}))
        ThinTanks.FieldByName(QStringLiteral("QTY_MAX"))->SetAsFloat(ThinTanksName.FieldByName(QStringLiteral("QTY_MAX"))->AsFloat());
    ThinTanksName.Close();
    // Zero is final here: either no inactive tank of that name was found or it had no capacity
    // either. This second check must follow the takeover above, or a capacity that could be filled
    // in would be refused.
    if (ThinTanks.FieldByName(QStringLiteral("QTY_MAX"))->AsFloat() == 0) {
        Refuse(QStringLiteral("Tank Max Capacity Missing"));
        throw EAbort();
    }
    if (FieldInt(ThinTanks, "TANK_UNIQUENUM") == 0) ThinTanks.FieldByName(QStringLiteral("TANK_UNIQUENUM"))->SetAsInteger(DM->UniqueNum());
    if (FieldText(ThinTanks, "TANK_STATUS").isEmpty()) ThinTanks.FieldByName(QStringLiteral("TANK_STATUS"))->SetAsString(QStringLiteral("T"));
}

// The caption names what the next click will do, not what is on screen. When the filter goes from
// "T" to "%", the list shows all tanks and the button offers "Show Active Tanks".
void TFWarehousesOptions::BTShowAllTanksClick()
{
    const bool all = FTankStatus == QLatin1String("T");
    FTankStatus = all ? QStringLiteral("%") : QStringLiteral("T");
    BTShowAllTanks->SetCaption(all ? QStringLiteral("Show Active Tanks") : QStringLiteral("Show All Tanks"));
    EnterTanks();
}

void TFWarehousesOptions::BtEmptyAndReuseTankClick()
{
    // A tank with no product has nothing to empty, so the click does nothing and asks nothing.
    if (!HasRow(&ThinTanks) || FieldText(ThinTanks, "PROD_NAME").trimmed().isEmpty()) return;
    if (!AskYes(QStringLiteral("Empty and Re-Use Tank ") + FieldText(ThinTanks, "PROD_NAME") + QStringLiteral("\rfrom Tank ") +
                FieldText(ThinTanks, "TANK_NAME") + QStringLiteral(" ?")))
        return;
    ExecSQLAndCommit(StatementText(QStringLiteral("Update_TANKS"), QStringLiteral("TANK_UNIQUENUM"),
                                   {{QStringLiteral("TANK_UNIQUENUM"), FieldInt(ThinTanks, "TANK_UNIQUENUM")}}));
    CommitRetain();
    // The update ran as a statement of its own, past this dataset, so the rows held here are out
    // of date until they are read again. Reopening this way leaves the user on the same tank.
    ThinTanks.ReopenKeepPosition();
}

// ---- Rentals ----

void TFWarehousesOptions::BuildRentalsPage()
{
    Prepare(ThinRentals, "ThinRentals", "HOUSE_UNIQUENUM_UNIT_UNIQUENUM", {QStringLiteral("HOUSE_UNIQUENUM"), QStringLiteral("UNIT_UNIQUENUM")},
            QStringLiteral("RENTALUNITS"));
    KeepOutOfUpdates(ThinRentals, {QStringLiteral("DEL_TICKET_ID"), QStringLiteral("DEL_TICKET_TYPE"),
                                   QStringLiteral("DEL_ISSUEDATE"), QStringLiteral("RET_TICKET_ID"),
                                   QStringLiteral("RET_TICKET_TYPE"), QStringLiteral("RET_ISSUEDATE"),
                                   QStringLiteral("MUD_NAME"), QStringLiteral("LSD"), QStringLiteral("LOCATION")});
    // The handler set by KeepOutOfUpdates is copied before AfterOpen is replaced and is called
    // first in the new one. Without the copy the joined ticket and customer columns would lose
    // their read-only marks; calling ThinRentals.AfterOpen from inside the new handler would call
    // itself without end.
    const auto keepOut = ThinRentals.AfterOpen;
    ThinRentals.AfterOpen = [keepOut](TDataSet* ds) {
        keepOut(ds);
        // The server keeps the description as a text blob: shown as its text.
        if (TField* f = ds->FindField(QStringLiteral("DESCRIPTION")))
            f->OnGetText = [](TField* field, QString& text, bool) { text = field->AsString(); };
    };
    ClientDataSets.Add(&ThinRentals);
    DSThinRentals.SetDataSet(&ThinRentals);
    // The warehouse is half of this table's key and is not a column in the grid, so it has to be
    // set here. The other half, UNIT_UNIQUENUM, is filled in by ThinRentalsBeforePost.
    ThinRentals.OnNewRecord = [this](TDataSet* ds) {
        ds->FieldByName(QStringLiteral("HOUSE_UNIQUENUM"))->SetAsInteger(FDetailHouse);
        ds->FieldByName(QStringLiteral("UNIT_STATUS"))->SetAsString(QStringLiteral("T"));
    };
    ThinRentals.BeforePost = [this](TDataSet*) { ThinRentalsBeforePost(); };

    Tab_Rentals = PageControl->AddPage(QStringLiteral("Rentals"));
    Tab_Rentals->setObjectName("Tab_Rentals");
    auto* lay = new QVBoxLayout(Tab_Rentals);
    DBRentalsGrid = Grid(Tab_Rentals, "DBRentalsGrid", &DSThinRentals,
                         {QStringLiteral("UNIT_NAME\t12\tRental Unit"), QStringLiteral("SERIAL_NO\t12\tSerial No"),
                          QStringLiteral("DESCRIPTION\t30\tDescription"), QStringLiteral("UNIT_STATUS\t7\tActive"),
                          QStringLiteral("DEL_TICKET_ID\t12\tRental~Ticket"), QStringLiteral("MUD_NAME\t24\tCustomer"),
                          QStringLiteral("LSD\t20\tLSD")});
    DBRentalsGrid->SetCheckBoxColumn(QStringLiteral("UNIT_STATUS"));
    DBRentalsGrid->OnCalcCellColors = [](TGridCell& cell, TCellColors& colors) {
        // There is no return after the highlight, so an inactive unit keeps its inactive font
        // colour even on the highlighted row.
        if (cell.Highlight) GridCellHighlight(colors);
        if (cell.AsString(QStringLiteral("UNIT_STATUS")) != QLatin1String("T")) colors.FontColor = BgrColor(InactiveTextColor);
    };
    DBRentalsGrid->OnDblClick = [this](TwwDBGrid*) { DBRentalsGridDblClick(); };
    lay->addWidget(DBRentalsGrid, 1);
    BtShowAllRentals = Button(Tab_Rentals, "BtShowAllRentals", QStringLiteral("Show All Rentals"));
    connect(BtShowAllRentals, &TColorSpeedButton::clicked, this, [this] { BtShowAllRentalsClick(); });
    auto* row = new QHBoxLayout;
    row->addWidget(BtShowAllRentals);
    row->addStretch(1);
    lay->addLayout(row);
}

// The unit name is checked first, then the description, then the serial number, so with several
// missing the user hears about the name first. A key is drawn only for a row that still has 0,
// which means an edited unit keeps its key.
void TFWarehousesOptions::ThinRentalsBeforePost()
{
    const QString unit = CleanUpper(ThinRentals, "UNIT_NAME");
    const QString serial = CleanUpper(ThinRentals, "SERIAL_NO");
    const QString description = CleanUpper(ThinRentals, "DESCRIPTION");
    if (unit.isEmpty()) {
        RefuseAndRetry(QStringLiteral("Rental Unit Name Missing"));
    }
    if (description.isEmpty()) {
        RefuseAndRetry(QStringLiteral("Rental Description Missing"));
    }
    if (serial.isEmpty()) {
        Refuse(QStringLiteral("Rental Unit Serial No Missing"));
        throw EAbort();
    }
    if (FieldInt(ThinRentals, "UNIT_UNIQUENUM") == 0)
        ThinRentals.FieldByName(QStringLiteral("UNIT_UNIQUENUM"))->SetAsInteger(DM->UniqueNum());
}

// Works like the tank toggle: the new filter is stored first, then the list is read again with it
// for the same warehouse.
void TFWarehousesOptions::BtShowAllRentalsClick()
{
    const bool all = FRentalStatus == QLatin1String("T");
    FRentalStatus = all ? QStringLiteral("%") : QStringLiteral("T");
    BtShowAllRentals->SetCaption(all ? QStringLiteral("Show Active Rentals") : QStringLiteral("Show All Rentals"));
    ThinOpen(&ThinRentals, {FDetailHouse, FRentalStatus, QString()});
}

void TFWarehousesOptions::DBRentalsGridDblClick()
{
    // A unit without a rental ticket has 0 here, and the double click then does nothing.
    if (!HasRow(&ThinRentals) || FieldInt(ThinRentals, "DEL_TICKET_UNIQUENUM") == 0) return;
    const QString type = FieldText(ThinRentals, "DEL_TICKET_TYPE");
    // Only tickets of type DT or FT are opened for viewing. For any other type the user is told
    // the ticket's number and that it is not completed.
    if (type == QLatin1String("DT") || type == QLatin1String("FT"))
        ReprintTicketByUniqueNum(FieldInt(ThinRentals, "DEL_TICKET_UNIQUENUM"));
    else
        ShowMessageBox(FieldText(ThinRentals, "DEL_TICKET_ID") + QStringLiteral(" is not a completed ticket\rand can not be viewed here"),
                       mtInformation, mbOK);
}

// ---- Services ----

void TFWarehousesOptions::BuildServicesPage()
{
    // The default question is set while the page is built, so a replacement has to be assigned
    // after that or it is overwritten here.
    AskPrice = [](const QString& caption, const QString& prompt, const QString& value) {
        return InputBox(caption, prompt, value);
    };
    Prepare(ThinServices, "ThinServices", "", {QStringLiteral("HOUSE_UNIQUENUM"), QStringLiteral("SERV_UNIQUENUM")},
            QStringLiteral("SERVICES"));
    KeepOutOfUpdates(ThinServices, {QStringLiteral("SERVICE_USED")});
    // Both service datasets write to the SERVICES table under the same two-part key. ThinServices
    // holds the services of the warehouse being edited, this one those of the linked warehouse
    // chosen on the right.
    Prepare(ThinLinkedWarehouseServices, "ThinLinkedWarehouseServices", "WarehousesOptions",
            {QStringLiteral("HOUSE_UNIQUENUM"), QStringLiteral("SERV_UNIQUENUM")}, QStringLiteral("SERVICES"));
    // The linked warehouse's services are for viewing. BtExportServicesClick lifts this lock while
    // it adds its copies and sets it again afterwards, also when it fails.
    ThinLinkedWarehouseServices.ReadOnly = true;
    Prepare(ThinLinkedWarehouses, "ThinLinkedWarehouses", "HOUSE_UNIQUENUM_HOUSE_LINK_UNIQUENUM", {}, QString());
    Prepare(ThinServiceOrders, "ThinServiceOrders", "", {}, QString());
    ClientDataSets.Add(&ThinServices);
    ClientDataSets.Add(&ThinLinkedWarehouseServices);
    DSThinServices.SetDataSet(&ThinServices);
    DSThinLinkedWarehouses.SetDataSet(&ThinLinkedWarehouses);
    DSThinLinkedWarehouseServices.SetDataSet(&ThinLinkedWarehouseServices);
    DSThinServiceOrders.SetDataSet(&ThinServiceOrders);
    ThinServices.OnNewRecord = [this](TDataSet* ds) {
        ds->FieldByName(QStringLiteral("HOUSE_UNIQUENUM"))->SetAsInteger(FDetailHouse);
        ds->FieldByName(QStringLiteral("SERV_STATUS"))->SetAsString(QStringLiteral("T"));
    };
    ThinServices.BeforePost = [this](TDataSet*) { ThinServicesBeforePost(); };
    // As with the rentals, the handler that marks SERVICE_USED read-only is kept and run first.
    const auto previous = ThinServices.AfterOpen;
    ThinServices.AfterOpen = [previous](TDataSet* ds) {
        previous(ds);
        // A tax is a percentage: its name carries it and its price shows it.
        auto isTax = [ds] { return FieldText(ds, "BILLING_METHOD") == QLatin1String("TAX"); };
        // Only the shown text gets the percentage; the plain name still comes from AsString. The
        // IsEmpty test comes first because with no row there is no billing method or price to
        // read.
        ds->FieldByName(QStringLiteral("SERV_NAME"))->OnGetText = [ds, isTax](TField* f, QString& text, bool) {
            text = f->AsString();
            if (!ds->IsEmpty() && isTax()) {
                QString percent;
                FormatPercentText(percent, ds->FieldByName(QStringLiteral("SERV_PRICE"))->AsFloat());
                text += percent;
            }
        };
        // A missing price shows as blank, not as zero. A tax shows its percentage, trimmed because
        // it stands alone here, while the name appends the text as it comes. Any other price is
        // money in a fixed format: 1300 shows as "$1,300.00" whatever the user's locale.
        ds->FieldByName(QStringLiteral("SERV_PRICE"))->OnGetText = [ds, isTax](TField* f, QString& text, bool) {
            if (ds->IsEmpty() || f->IsNull()) {
                text.clear();
            } else if (isTax()) {
                FormatPercentText(text, f->AsFloat());
                text = text.trimmed();
            } else {
                text = QLocale(QLocale::English).toCurrencyString(f->AsFloat(), QStringLiteral("$"), 2);
            }
        };
    };
    // A null field means the row as a whole changed, for example by moving to another service,
    // rather than one column. Loading the tickets only in browse state keeps typing in a new or
    // edited service from running the query.
    DSThinServices.OnDataChange = [this](TDataSource*, TField* field) {
        if (!field && ThinServices.State() == dsBrowse) OpenThinServiceOrders();
    };
    // Moving to another linked warehouse loads its active services. The page test keeps changes in
    // this list from starting that query while another page is showing, so EnterServices makes the
    // first load itself.
    DSThinLinkedWarehouses.OnDataChange = [this](TDataSource*, TField* field) {
        if (!field && PageControl->ActivePage() == Tab_Services)
            OpenThinLinkedWarehouses(FieldInt(ThinLinkedWarehouses, "HOUSE_LINK_UNIQUENUM"), QStringLiteral("T"));
    };
    // Throwing here cancels the move before the row changes, so the services shown on the right
    // still belong to the warehouse selected above them.
    ThinLinkedWarehouses.BeforeScroll = [this](TDataSet*) {
        if (MsgNeedToPost()) throw EAbort();
    };

    Tab_Services = PageControl->AddPage(QStringLiteral("Services"));
    Tab_Services->setObjectName("Tab_Services");
    auto* lay = new QHBoxLayout(Tab_Services);
    auto* leftCol = new QVBoxLayout;
    DBServices = Grid(Tab_Services, "DBServices", &DSThinServices,
                      {QStringLiteral("SERV_NAME\t36\tWarehouse Services"), QStringLiteral("SERV_PRICE\t10\tPrice"),
                       QStringLiteral("BILLING_METHOD\t12\tBilling~Method"), QStringLiteral("SERV_STATUS\t7\tActive")});
    // The form can be built without the data module; the billing method column then simply has no
    // lookup list.
    if (DM) DBServices->SetLookupColumn(QStringLiteral("BILLING_METHOD"), &DM->ThinBillingMethod, QStringLiteral("METHOD"),
                                        QStringLiteral("METHOD"));
    DBServices->SetCheckBoxColumn(QStringLiteral("SERV_STATUS"));
    DBServices->OnCalcCellColors = [](TGridCell& cell, TCellColors& colors) {
        // The background for used services is set only when the cell is not highlighted, so it
        // does not paint over the highlight. ServiceFont runs in both cases.
        if (cell.Highlight) GridCellHighlight(colors);
        else colors.Brush = BgrColor(cell.AsString(QStringLiteral("SERVICE_USED")) == QLatin1String("T") ? MarkedRowColor : 0xFFFFFF);
        ServiceFont(cell, colors);
    };
    leftCol->addWidget(DBServices, 2);
    DBGridReprint = Grid(Tab_Services, "DBGridReprint", &DSThinServiceOrders,
                         {QStringLiteral("TICKET_ID\t12\tT/T Tickets"), QStringLiteral("REF_TICKET_ID\t12\tReference~Ticket"),
                          QStringLiteral("DATETIMECOMPLETED\t10\tDate~Posted"), QStringLiteral("SERV_STATUS\t2\tA"),
                          QStringLiteral("CUST_NAME\t30\tCustomer")});
    DBGridReprint->SetReadOnly(true);
    DBGridReprint->OnCalcCellColors = [](TGridCell& cell, TCellColors& colors) {
        if (cell.Highlight) GridCellHighlight(colors);
        if (cell.AsString(QStringLiteral("SERV_STATUS")) != QLatin1String("T")) colors.FontColor = BgrColor(InactiveTextColor);
    };
    leftCol->addWidget(DBGridReprint, 1);
    auto* buttons = new QHBoxLayout;
    BtAddService = Button(Tab_Services, "BtAddService", QStringLiteral("Add Service"));
    BTChangeServiceRate = Button(Tab_Services, "BTChangeServiceRate", QStringLiteral("Change Price of selected Service"));
    BTShowDeactivatedServices = Button(Tab_Services, "BTShowDeactivatedServices", QStringLiteral("Show Deactivated Services"));
    for (TColorSpeedButton* b : {BtAddService, BTChangeServiceRate, BTShowDeactivatedServices}) buttons->addWidget(b);
    buttons->addStretch(1);
    leftCol->addLayout(buttons);
    connect(BtAddService, &TColorSpeedButton::clicked, this, [this] { BtAddServiceClick(); });
    connect(BTChangeServiceRate, &TColorSpeedButton::clicked, this, [this] { BTChangeServiceRateClick(); });
    connect(BTShowDeactivatedServices, &TColorSpeedButton::clicked, this, [this] { BTShowDeactivatedServicesClick(); });
    lay->addLayout(leftCol, 3);

    auto* rightCol = new QVBoxLayout;
    DBLinkedWarehouses = Grid(Tab_Services, "DBLinkedWarehouses", &DSThinLinkedWarehouses,
                              {QStringLiteral("HOUSE_NAME\t30\tLinked Destination Warehouses")});
    DBLinkedWarehouses->SetReadOnly(true);
    DBLinkedWarehouses->OnCalcCellColors = [](TGridCell& cell, TCellColors& colors) {
        if (cell.Highlight) GridCellHighlight(colors);
        if (cell.AsString(QStringLiteral("HOUSE_STATUS")) != QLatin1String("T")) colors.FontColor = BgrColor(InactiveTextColor);
    };
    DBLinkedWarehouses->OnDblClick = [this](TwwDBGrid*) { DBLinkedWarehousesDblClick(); };
    // No columns are given yet because the first heading contains the name of the linked
    // warehouse. OpenThinLinkedWarehouses sets them each time it loads the list.
    DBLinkedServices = Grid(Tab_Services, "DBLinkedServices", &DSThinLinkedWarehouseServices, {});
    DBLinkedServices->SetReadOnly(true);
    DBLinkedServices->OnCalcCellColors = [](TGridCell& cell, TCellColors& colors) {
        if (cell.Highlight) GridCellHighlight(colors);
        ServiceFont(cell, colors);
    };
    BtExportServices = Button(Tab_Services, "BtExportServices", QStringLiteral("Select Service(s) to Export"));
    connect(BtExportServices, &TColorSpeedButton::clicked, this, [this] { BtExportServicesClick(); });
    rightCol->addWidget(DBLinkedWarehouses, 1);
    rightCol->addWidget(DBLinkedServices, 2);
    rightCol->addWidget(BtExportServices);
    lay->addLayout(rightCol, 2);
    for (TwwDBGrid* g : {DBServices, DBLinkedWarehouses, DBLinkedServices}) g->installEventFilter(this);
}

// Loads the page from the start, with deactivated services hidden again. The billing methods are
// opened before the services whose lookup column uses them, and the linked warehouses before the
// search for the last destination.
void TFWarehousesOptions::EnterServices()
{
    BTShowDeactivatedServices->SetCaption(QStringLiteral("Show Deactivated Services"));
    FServiceStatus = QStringLiteral("T");
    ThinOpen(&DM->ThinBillingMethod, {});
    ThinOpen(&ThinServices, {FDetailHouse, FServiceStatus});
    ThinOpen(&ThinLinkedWarehouses, {FDetailHouse});
    // BtExportServicesClick stores the last destination by name. Finding it again puts the user
    // back on that warehouse, and the next call then loads its services.
    const QString destination = ReadRegistryString(QStringLiteral("DestinationServiceWarehouse"));
    if (!destination.isEmpty() && HasRow(&ThinLinkedWarehouses))
        ThinLinkedWarehouses.Locate(QStringLiteral("HOUSE_NAME"), destination, {});
    OpenThinLinkedWarehouses(FieldInt(ThinLinkedWarehouses, "HOUSE_LINK_UNIQUENUM"), QStringLiteral("T"));
    OpenThinServiceOrders();
    // BtAddServiceClick turns multiple selection off for the services grid, so it is turned on
    // again here. The selections are cleared before the caption is set, because the caption counts
    // them.
    for (TwwDBGrid* g : {DBServices, DBLinkedWarehouses, DBLinkedServices}) {
        g->SetMultiSelect(true);
        g->SetMultiSelectOptions(msoShiftSelect | msoAutoUnselect);
        g->UnselectAll();
    }
    BtExportServicesSetCaption();
}

void TFWarehousesOptions::OpenThinLinkedWarehouses(int house, const QString& status)
{
    DBLinkedServices->SetSelected({QStringLiteral("SERV_NAME\t36\tLinked Warehouse Services~") +
                                       FieldText(ThinLinkedWarehouses, "HOUSE_NAME"),
                                   QStringLiteral("SERV_PRICE\t10\tPrice"), QStringLiteral("BILLING_METHOD\t12\tBilling~Method")});
    ThinOpen(&ThinLinkedWarehouseServices, {house, status});
}

// Tickets are queried only for a service marked as used. For any other row the list is closed,
// since otherwise the tickets of the previously selected service would stay on screen.
void TFWarehousesOptions::OpenThinServiceOrders()
{
    if (HasRow(&ThinServices) && FieldText(ThinServices, "SERVICE_USED") == QLatin1String("T"))
        ThinOpen(&ThinServiceOrders, {FDetailHouse, FieldInt(ThinServices, "SERV_UNIQUENUM")});
    else
        ThinServiceOrders.Close();
}

void TFWarehousesOptions::BtAddServiceClick()
{
    if (!HasRight(urCanAddTruckingServices)) {
        ShowMessageBox(QStringLiteral("Sorry, you have no access rights to add new Services."), mtError, mbOK);
        return;
    }
    // Selection is cleared and limited to single rows while a new service is typed into the grid;
    // EnterServices allows several again.
    DBServices->UnselectAll();
    DBServices->SetMultiSelect(false);
    ThinServices.ReadOnly = false;
    // Insert places the new row before the current one, so moving to the first row puts the blank
    // line at the top of the list. Its warehouse and active status come from the OnNewRecord
    // handler.
    ThinServices.First();
    ThinServices.Insert();
    SafeSetFocus(DBServices);
}

// Each service saved here gets type "W" and vehicle 0, whatever the row held before. A new key is
// drawn only for a row with key 0; BTChangeServiceRateClick relies on this for the replacement row
// it inserts.
void TFWarehousesOptions::ThinServicesBeforePost()
{
    if (CleanUpper(ThinServices, "SERV_NAME").isEmpty()) {
        RefuseAndRetry(QStringLiteral("Service Description Missing"));
    }
    if (FieldText(ThinServices, "BILLING_METHOD").trimmed().isEmpty()) {
        Refuse(QStringLiteral("Billing Method Missing"));
        throw EAbort();
    }
    if (FieldInt(ThinServices, "SERV_UNIQUENUM") == 0)
        ThinServices.FieldByName(QStringLiteral("SERV_UNIQUENUM"))->SetAsInteger(DM->UniqueNum());
    ThinServices.FieldByName(QStringLiteral("SERV_TYPE"))->SetAsString(QStringLiteral("W"));
    ThinServices.FieldByName(QStringLiteral("VEH_UNIQUENUM"))->SetAsInteger(0);
}

// A price is not overwritten. The current service is deactivated with its old price and key, and a
// copy with the new price is inserted under a new key. Only an active service can be changed, so a
// row already replaced cannot be replaced again.
void TFWarehousesOptions::BTChangeServiceRateClick()
{
    if (!HasRow(&ThinServices) || FieldText(ThinServices, "SERV_STATUS") != QLatin1String("T")) return;
    const QString old = PriceText(ThinServices.FieldByName(QStringLiteral("SERV_PRICE"))->AsFloat());
    const QString answer = AskPrice(QStringLiteral("In warehouse ") + QVN_Login().CurrentHouseName,
                                    QStringLiteral("Change the Price of ") + FieldText(ThinServices, "SERV_NAME") +
                                        QStringLiteral(" from ") + old + QStringLiteral(" to"),
                                    old);
    // Must come before the number check: for 1300 the suggested text is "1,300.00", and leaving it
    // as it is would otherwise be refused because of the comma.
    if (answer == old) return;
    // A plain number only: "1,300.00" is refused rather than read as 1.3 or 1300.
    bool ok = false;
    // QString reads the number with a decimal point whatever the locale, so "1300.5" gives 1300.5.
    // A negative price is accepted, and the grids then show it in red.
    const double price = answer.trimmed().toDouble(&ok);
    if (!ok || answer.trimmed().isEmpty() || answer.contains(u',')) {
        ShowMessageBox(QStringLiteral("Invalid Price"), mtError, mbOK);
        return;
    }
    // These values are read before the insert, because afterwards the current row is the new blank
    // one and the old values can no longer be reached through the fields.
    const QString name = FieldText(ThinServices, "SERV_NAME"), method = FieldText(ThinServices, "BILLING_METHOD");
    const QString type = FieldText(ThinServices, "SERV_TYPE"), preprintable = FieldText(ThinServices, "PREPRINTABLE");
    ThinServices.ReadOnly = false;
    // ThinServicesBeforePost runs for both posts. The old row has a key and keeps it; the inserted
    // row has none yet and receives a new one, which is why no key is set in this method.
    ThinServices.Edit();
    ThinServices.FieldByName(QStringLiteral("SERV_STATUS"))->SetAsString(QStringLiteral("F"));
    ThinServices.Post();
    ThinServices.Insert();
    ThinServices.FieldByName(QStringLiteral("SERV_NAME"))->SetAsString(name);
    ThinServices.FieldByName(QStringLiteral("BILLING_METHOD"))->SetAsString(method);
    ThinServices.FieldByName(QStringLiteral("PREPRINTABLE"))->SetAsString(preprintable);
    ThinServices.FieldByName(QStringLiteral("SERV_STATUS"))->SetAsString(QStringLiteral("T"));
    ThinServices.FieldByName(QStringLiteral("SERV_PRICE"))->SetAsFloat(price);
    ThinServices.Post();
    if (!type.isEmpty()) Q_UNUSED(type);  // the before-post handler sets "W", as every service kept here has
    BtPostClick();
    ThinServices.Prior();
}

void TFWarehousesOptions::BTShowDeactivatedServicesClick()
{
    const bool all = FServiceStatus == QLatin1String("T");
    FServiceStatus = all ? QStringLiteral("%%") : QStringLiteral("T");
    BTShowDeactivatedServices->SetCaption(all ? QStringLiteral("Hide Deactivated Services") : QStringLiteral("Show Deactivated Services"));
    // The key is remembered before the list is read again, so the user stays on the same service.
    // If that service is deactivated and now hidden, the search does not find it.
    const int current = HasRow(&ThinServices) ? FieldInt(ThinServices, "SERV_UNIQUENUM") : 0;
    ThinOpen(&ThinServices, {FDetailHouse, FServiceStatus});
    if (current) ThinServices.Locate(QStringLiteral("Serv_UniqueNum"), current, {});
}

// Follows the same condition as the export itself: without both a service and a destination
// selected, the button asks for a selection. With three services and a destination it reads
// "Export the 3 selected Services".
void TFWarehousesOptions::BtExportServicesSetCaption()
{
    const int n = DBServices->SelectedList().size();
    if (DBLinkedWarehouses->SelectedList().isEmpty() || n == 0)
        BtExportServices->SetCaption(QStringLiteral("Select Service(s) to Export"));
    else if (n == 1)
        BtExportServices->SetCaption(QStringLiteral("Export the selected Service"));
    else
        BtExportServices->SetCaption(QStringLiteral("Export the %1 selected Services").arg(n));
}

void TFWarehousesOptions::BtExportServicesClick()
{
    const QString house = FieldText(ThinWareHouses, "HOUSE_NAME");
    // The selection is copied, so the loop below has a fixed list even though it moves the cursor
    // from row to row.
    const QList<TBookmark> chosen = DBServices->SelectedList();
    if (chosen.isEmpty()) {
        Refuse(QStringLiteral("First select one or more services from warehouse ") + house + QStringLiteral(" services"));
        return;
    }
    if (DBLinkedWarehouses->SelectedList().isEmpty() || !HasRow(&ThinLinkedWarehouses)) {
        Refuse(QStringLiteral("Destination Warehouse Missing"));
        return;
    }
    // With several linked warehouses selected, the last one in the list is the destination. Moving
    // to it also makes the data-change handler load its services, so the copies are inserted into
    // the list they belong to. Unsaved changes can stop the move in BeforeScroll, and then nothing
    // is exported.
    ThinLinkedWarehouses.GotoBookmark(DBLinkedWarehouses->SelectedList().constLast());
    const QString target = FieldText(ThinLinkedWarehouses, "HOUSE_NAME");
    const int targetKey = FieldInt(ThinLinkedWarehouses, "HOUSE_LINK_UNIQUENUM");
    const int n = chosen.size();
    const QString what = n == 1 ? QStringLiteral("Do you want to export the selected Service from warehouse")
                                : QStringLiteral("Do you want to export the selected %1 Services from warehouse").arg(n);
    if (!AskYes(what + QStringLiteral("\r") + house + QStringLiteral("\rto warehouse\r") + target + QStringLiteral(" ?"))) return;
    // Stored as soon as the user agrees, so the destination is remembered for the next visit even
    // if the export then fails.
    WriteRegistryString(QStringLiteral("DestinationServiceWarehouse"), target);
    ThinLinkedWarehouseServices.ReadOnly = false;
    try {
        for (const TBookmark& mark : chosen) {
            ThinServices.GotoBookmark(mark);
            // Deactivated services in the selection are passed over without stopping the others.
            if (FieldText(ThinServices, "SERV_STATUS") != QLatin1String("T")) continue;
            ThinLinkedWarehouseServices.Insert();
            // The copy belongs to the destination warehouse and has a key of its own, so later
            // price changes on either side do not touch the other.
            ThinLinkedWarehouseServices.FieldByName(QStringLiteral("HOUSE_UNIQUENUM"))->SetAsInteger(targetKey);
            ThinLinkedWarehouseServices.FieldByName(QStringLiteral("SERV_UNIQUENUM"))->SetAsInteger(DM->UniqueNum());
            ThinLinkedWarehouseServices.FieldByName(QStringLiteral("VEH_UNIQUENUM"))->SetAsInteger(FieldInt(ThinServices, "VEH_UNIQUENUM"));
            ThinLinkedWarehouseServices.FieldByName(QStringLiteral("SERV_TYPE"))->SetAsString(QStringLiteral("W"));
            ThinLinkedWarehouseServices.FieldByName(QStringLiteral("SERV_NAME"))->SetAsString(FieldText(ThinServices, "SERV_NAME"));
            ThinLinkedWarehouseServices.FieldByName(QStringLiteral("SERV_STATUS"))->SetAsString(QStringLiteral("T"));
            ThinLinkedWarehouseServices.FieldByName(QStringLiteral("SERV_PRICE"))
                ->SetAsFloat(ThinServices.FieldByName(QStringLiteral("SERV_PRICE"))->AsFloat());
            ThinLinkedWarehouseServices.FieldByName(QStringLiteral("BILLING_METHOD"))
                ->SetAsString(FieldText(ThinServices, "BILLING_METHOD"));
            ThinLinkedWarehouseServices.Post();
        }
    } catch (...) {
        // The same clean-up as after a normal end, then the error goes on to the caller. Without
        // it the linked list would stay open for editing. Copies posted before the error are not
        // taken back here.
        ThinLinkedWarehouseServices.ReadOnly = true;
        DBServices->UnselectAll();
        BtExportServicesSetCaption();
        throw;
    }
    ThinLinkedWarehouseServices.ReadOnly = true;
    DBServices->UnselectAll();
    BtExportServicesSetCaption();
}

void TFWarehousesOptions::DBLinkedWarehousesDblClick()
{
    // An exception raised in this handler ends here and does not reach the grid's double-click
    // code.
    try {
        if (!HasRow(&ThinLinkedWarehouses) || !DM) return;
        TQVN_Session& s = QVN_Login();
        const int linked = FieldInt(ThinLinkedWarehouses, "HOUSE_LINK_UNIQUENUM");
        // Read before the move: the menu follows the data module's row at once.
        const int current = s.CurrentHouseUniqueNum;
        // Remembers where the data module's list stands, because the search below moves it. 0
        // means there was no row to go back to.
        const int before = HasRow(&DM->ThinWarehouses) ? FieldInt(DM->ThinWarehouses, "HOUSE_UNIQUENUM") : 0;
        // If the linked warehouse is not in the data module's list, nothing is changed and the
        // form stays open.
        if (!DM->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), linked, {})) return;
        // Switch only to another warehouse than the current one; else leave the data
        // module's list where it was.
        if (linked != current) {
            // Both values are set before the form closes, so whoever runs the loop finds the
            // request and the warehouse to open next.
            s.MaintainWarehouseUniqueNum = linked;
            s.MaintainWarehousesLoop = true;
        } else {
            s.MaintainWarehousesLoop = false;
            if (before) DM->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), before, {});
        }
        // The form closes in both cases. Double-clicking the current warehouse closes it with the
        // flag off, so no further turn is requested.
        close();
    } catch (...) {
    }
}
