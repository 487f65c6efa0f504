// The inventory reconciliation forms of the MudCo Rep's tab: the mud company's stock at
// the warehouse as of the end date, product by product (or per storage location), with
// an empty column for the count.

#include "app/AppError.h"
#include "app/DM.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/UsFormats.h"
#include "app/Utils.h"
#include "menu/ReportGuard.h"
#include "menu/StockReportKit.h"
#include "menu/WarehousesMenu.h"
#include "menu/WarehousesMenuRows.h"
#include "statements/StatementRegistry.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLocale>

using namespace StockReportKit;
using namespace WarehousesMenuRows;

namespace {

/// A header text of the data module's current warehouse.
void HouseText(TppBand* band, const QString& name, const char* column, double l, double t, double w, const TppFont& font)
{
    // The lambda runs when the label is printed, so it reads the warehouse that is current then,
    // and gives an empty text when there is no data module. It keeps the column pointer itself,
    // not a copy of the characters, so callers must pass a string that outlives the report, such
    // as a literal.
    Label(band, name, QString(), l, t, w, font)->OnGetText = [column](TppComponent*, QString& text) {
        text = DM ? Txt(&DM->ThinWarehouses, column) : QString();
    };
}

}  // namespace

// Prepares the two datasets, builds both forms through one shared lambda and registers their
// buttons. No query is opened here; that waits for RunReconciliationForm.
void TFWarehousesMenu::BuildReconciliationReports()
{
    TThinClientSocket* socket = Socket();
    ThinProduct.Name = QStringLiteral("ThinProduct");
    // The sort order is left open here, since RunReconciliationForm sets it before each run from
    // the user's setting.
    ThinProduct.SetSQLText(StatementText(QStringLiteral("ThinProduct"), QStringLiteral("UNORDERED")));
    ThinProductLocation.Name = QStringLiteral("ThinProductLocation");
    ThinProductLocation.SetSQLText(StatementText(QStringLiteral("ThinProductLocation"), QStringLiteral("UNORDERED")));
    if (socket) {
        ThinProduct.SetThinClientSocket(socket);
        ThinProductLocation.SetThinClientSocket(socket);
    }

    // Lays out one form. The plain one has allocated and in transit columns; the location one
    // leaves these out and ends with a location column. The stem keeps component names apart, and
    // handlers that outlive this call capture the location flag by value.
    auto form = [this](TppReport& r, bool location) {
        const QString stem = location ? QStringLiteral("ppLocation") : QStringLiteral("ppRecon");
        TppBand* h = r.HeaderBand();
        h->Height = 1.75;
        // Fetched at print time because the reports are built once, while the current mud company
        // is read from the session for each print.
        Label(h, stem + QStringLiteral("MudName"), QString(), 0, 0, 4, Font(12, true))->OnGetText = [](TppComponent*, QString& t) {
            t = QVN_Login().CurrentMudName;
        };
        HouseText(h, stem + QStringLiteral("HouseName"), "HOUSE_NAME", 0, 0.22, 3.2, Font(9, true));
        HouseText(h, stem + QStringLiteral("Address"), "ADDRESS", 0, 0.39, 3.2, Font(9));
        HouseText(h, stem + QStringLiteral("City"), "CITY", 0, 0.56, 3.2, Font(9));
        HouseText(h, stem + QStringLiteral("PostalCode"), "POSTALCODE", 0, 0.73, 3.2, Font(9));
        Label(h, stem + QStringLiteral("Title"),
              location ? QStringLiteral("Warehouse Inventory / Location Reconciliation Form")
                       : QStringLiteral("Warehouse Inventory Reconciliation Form"),
              1.6, 0.95, 4.4, Font(11, true), TppAlignment::Center);
        TppLabel* balance = Label(h, location ? QStringLiteral("ppLocationReportType") : QStringLiteral("ppLabel25"),
                                  QString(), 1.6, 1.14, 4.4, Font(9), TppAlignment::Center);
        if (location)
            balance->OnGetText = [this](TppComponent* s, QString& t) { ppReportTypeGetText(s, t); };
        else
            balance->OnGetText = [this](TppComponent* s, QString& t) { ppLabel25GetText(s, t); };
        Label(h, location ? QStringLiteral("ppLocationAsOf") : QStringLiteral("ppLabel175"), QString(), 1.6, 1.3, 4.4, Font(9),
              TppAlignment::Center)
            ->OnGetText = [this](TppComponent* s, QString& t) { ppLabel175GetText(s, t); };
        PrintedUserPage(this, r, h);

        // Groups are added from the outside in: product group, name, code, unit weight. The
        // product group must also lead the sort order, or its header would appear again each time
        // the value came back.
        TppGroup* groups = r.AddGroup(stem + QStringLiteral("GroupProdGroup"), QStringLiteral("PROD_GROUP"), true, false);
        TppBand* gb = groups->HeaderBand;
        gb->Name = location ? QStringLiteral("ppGroupHeaderBandThinProductLocation") : QStringLiteral("ppGroupHeaderBandThinProduct");
        gb->Height = 0.25;
        if (location)
            gb->BeforePrint = [this](TppBand* b) { ppGroupHeaderBandThinProductLocationBeforePrint(b); };
        else
            gb->BeforePrint = [this](TppBand* b) { ppGroupHeaderBandThinProductBeforePrint(b); };
        Label(gb, stem + QStringLiteral("GroupCaption"), QStringLiteral("Product Group :"), 0, 0.04, 1.1, Font(9, true));
        TppDBText* groupText = Field(gb, location ? QStringLiteral("DBThinProductProductGroupLocation")
                                                  : QStringLiteral("DBThinProductProductGroup"),
                                     QStringLiteral("PROD_GROUP"), 1.15, 0.04, 3.0, {}, TppAlignment::Left, Font(9, true));
        if (location)
            groupText->OnGetText = [this](TppComponent* s, QString& t) { DBThinProductProductGroupLocationGetText(s, t); };
        else
            groupText->OnGetText = [this](TppComponent* s, QString& t) { DBThinProductProductGroupGetText(s, t); };
        r.AddGroup(stem + QStringLiteral("GroupProdName"), QStringLiteral("PROD_NAME"), false, false)->KeepTogether = true;
        r.AddGroup(stem + QStringLiteral("GroupProdCode"), QStringLiteral("PROD_CODE"), false, false);
        // The innermost group carries the only footer in use, and the sums below are tied to it,
        // so they start again for each product and weight.
        TppGroup* weight = r.AddGroup(stem + QStringLiteral("GroupUnitWeight"), QStringLiteral("UNITWEIGHT"), false, true);
        // Rows are not printed one by one; they only feed the sums. Two rows of the same product
        // and weight with 10 and 5 on hand give one line with 15.
        r.DetailBand()->Visible = false;

        // The count line: one per product and unit weight.
        TppBand* f = weight->FooterBand;
        f->Height = 0.24;
        // The product name is a memo 2.0 wide and may wrap, so the band's height is dynamic and
        // not held at 0.24.
        f->Dynamic = true;
        Memo(f, stem + QStringLiteral("ProdNameMemo"), 0, 0.03, 2.0)->OnGetMemo = [this, location](TppComponent*, QStringList& l) {
            l << Txt(location ? &ThinProductLocation : &ThinProduct, "PROD_NAME");
        };
        // Holds only this, so each sum can store its own copy and go on using it after the
        // lambda's scope has ended.
        auto strip = [this](TppComponent* s, QString& t) { StripDecimal(s, t); };
        // Left edge of the next column. The plain form steps past two quantities and puts the on
        // hand sum at 2.05 + 1.8 = 3.85; the location form keeps it at 2.05. The columns after it
        // are offsets from there, so they move along.
        double left = 2.05;
        if (!location) {
            Sum(f, stem + QStringLiteral("SumAllocated"), QStringLiteral("QTY_ALLOCATED"), left, 0.03, 0.85, weight,
                QStringLiteral("#,0.000"), Font())
                ->OnGetText = strip;
            Sum(f, stem + QStringLiteral("SumOnReturn"), QStringLiteral("QTY_ONRETURN"), left + 0.9, 0.03, 0.85, weight,
                QStringLiteral("#,0.000"), Font())
                ->OnGetText = strip;
            left += 1.8;
        }
        TppDBCalc* onHand = Sum(f, location ? QStringLiteral("ppLocationSumOnHand") : QStringLiteral("ppDBCalc14"),
                                QStringLiteral("QTY_ONHAND"), left, 0.03, 0.85, weight, QStringLiteral("#,0.000"), Font());
        onHand->OnGetText = strip;
        if (!location) onHand->OnPrint = [this](TppComponent* s) { ppDBCalc14Print(s); };
        Field(f, stem + QStringLiteral("ProdCode"), QStringLiteral("PROD_CODE"), left + 0.95, 0.03, 0.75);
        Field(f, stem + QStringLiteral("UnitWeight"), QStringLiteral("UNITWEIGHT"), left + 1.7, 0.03, 0.6, QStringLiteral("#0.00"),
              TppAlignment::Right);
        TppLabel* inactive = Label(f, location ? QStringLiteral("ppLabel502") : QStringLiteral("ppLabel204"),
                                   QStringLiteral("DEACTIVATED"), left + 2.35, 0.03, 0.9, Font(7, true));
        if (location)
            inactive->OnPrint = [this](TppComponent* s) { ppLabel502Print(s); };
        else
            inactive->OnPrint = [this](TppComponent* s) { ppLabel204Print(s); };
        // The blank rule on which the count is written, under the PER / COUNT caption at the same
        // offset. In the location form it runs from 5.35 to 6.10 and so ends just before the
        // location text at 6.15.
        auto* line = f->Add<TppLine>(stem + QStringLiteral("CountLine"), left + 3.3, 0.2, 0.75, 0.01);
        line->Weight = 0.5;
        if (location)
            Memo(f, QStringLiteral("ppLocationMemo"), left + 4.1, 0.03, 1.6)->OnGetMemo = [this](TppComponent*, QStringList& l) {
                l << Txt(&ThinProductLocation, "LOCATION");
            };

        // Column captions under the header.
        left = 2.05;
        Label(h, stem + QStringLiteral("Description"), QStringLiteral("DESCRIPTION"), 0, 1.5, 2.0, Font(7, true));
        if (!location) {
            Label(h, stem + QStringLiteral("QtyAllocated"), QStringLiteral("QUANTITY ALLOCATED"), left, 1.45, 0.85, Font(6, true),
                  TppAlignment::Right)
                ->WordWrap = true;
            Label(h, stem + QStringLiteral("QtyInTransit"), QStringLiteral("QUANTITY IN TRANSIT"), left + 0.9, 1.45, 0.85,
                  Font(6, true), TppAlignment::Right)
                ->WordWrap = true;
            left += 1.8;
        }
        TppLabel* onHandCaption = Label(h, location ? QStringLiteral("ppLocationQtyOnHand") : QStringLiteral("ppLabel79"),
                                        QStringLiteral("QUANTITY ONHAND"), left, 1.45, 0.85, Font(6, true), TppAlignment::Right);
        onHandCaption->WordWrap = true;
        if (!location) onHandCaption->OnPrint = [this](TppComponent* s) { ppLabel79Print(s); };
        // In the plain form this lands at 3.85 + 0.95 = 4.80 and in the location form at 3.00, the
        // same place as the code in the count line.
        Label(h, stem + QStringLiteral("Code"), QStringLiteral("CODE"), left + 0.95, 1.5, 0.75, Font(7, true));
        Label(h, stem + QStringLiteral("UnitWeightCaption"), QStringLiteral("UNIT WEIGHT (KG)"), left + 1.5, 1.5, 0.85,
              Font(6, true), TppAlignment::Right)
            ->OnGetText = [this](TppComponent* s, QString& t) { ppImperialUnitText(s, t); };
        Label(h, stem + QStringLiteral("PerCount"), QStringLiteral("PER / COUNT"), left + 3.3, 1.5, 0.8, Font(7, true));
        if (location)
            Label(h, QStringLiteral("ppLocationCaption"), QStringLiteral("LOCATION"), left + 4.1, 1.5, 1.0, Font(7, true));
        VersionFooter(this, r);
    };
    // The report must exist before the lambda can fill it. Each one is tied to its own dataset
    // here, and RunReconciliationForm relies on being given the same pair.
    ppProductReport = NewReport("ppProductReport", FStockPipelines, &ThinProduct);
    form(*ppProductReport, false);
    ppProductLocationReport = NewReport("ppProductLocationReport", FStockPipelines, &ThinProductLocation);
    form(*ppProductLocationReport, true);

    // Stores a member function under a button's name. The wrapper passes the sender on, because
    // RunReconciliationForm hands it to its guard.
    auto bind = [this](const char* button, void (TFWarehousesMenu::*handler)(QObject*)) {
        FReportHandlers[QLatin1String(button)] = [this, handler](QObject* sender) { (this->*handler)(sender); };
    };
    bind("BtInventoryReconciliation", &TFWarehousesMenu::BtInventoryReconciliationClick);
    bind("BtInventoryReconciliationLocation", &TFWarehousesMenu::BtInventoryReconciliationLocationClick);
}

// Shared run of both forms: sets the order, opens the dataset with the current warehouse, mud
// company and end date, then prints. The dataset must be the one the report was built on, or the
// report would print from a dataset this call did not open. CheckGroups is sent as 0 when ticked
// and 1 when not.
void TFWarehousesMenu::RunReconciliationForm(QObject* sender, TThinClientDataSet& data, qvn::report::TppReport& report,
                                             int sign, const QString& stem)
{
    // Stays in scope until the method returns, so it spans the query and the printing. When it
    // tests false nothing is changed or opened.
    const TReportGuard guard(this, sender);
    if (!guard) return;
    // Set before the open, as the order is part of the query. The setting is read on each run, so
    // a change counts from the next print; any value other than T sorts by name. Both orders start
    // with PROD_GROUP to suit the report's outermost group.
    data.SetOrderBy(ReadRegistryString(QStringLiteral("ReportsOrderByCode")) == QLatin1String("T")
                        ? QStringLiteral("PROD_GROUP,PROD_CODE,PROD_NAME")
                        : QStringLiteral("PROD_GROUP,PROD_NAME,PROD_CODE"));
    const TQVN_Session& s = QVN_Login();
    // The picker's date as the server reads dates: the text the user sees is no date text.
    if (ThinOpen(&data, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, CheckGroups->isChecked() ? 0 : 1,
                         ZeroParameter(CheckMudZero), sign, UsDateText(ReportEndDate), s.UserUniqueNum}))
        PrintStockReport(report, stem);
    else
        ShowMessageBox(QStringLiteral("Nothing to Print"), mtInformation, mbOK);
}

void TFWarehousesMenu::BtInventoryReconciliationClick(QObject* sender)
{
    // The sign is fixed at 0 here, as this form does not read the positive and negative check
    // boxes.
    RunReconciliationForm(sender, ThinProduct, *ppProductReport, 0, QStringLiteral("WarehouseInventoryReconciliationForm"));
}

void TFWarehousesMenu::BtInventoryReconciliationLocationClick(QObject* sender)
{
    // Unlike the plain form, this one derives the sign from the two check boxes at the moment of
    // the click.
    RunReconciliationForm(sender, ThinProductLocation, *ppProductLocationReport,
                          BalanceSign(CheckMudPositive, CheckMudNegative),
                          QStringLiteral("WarehouseInventoryLocationReconciliationForm"));
}

// Serves the date line of both forms and reads the same ReportEndDate that the query receives, so
// heading and figures agree.
void TFWarehousesMenu::ppLabel175GetText(TppComponent*, QString& text)
{
    // The C locale keeps the month in English whatever the user's system language is: 5 March 2024
    // gives As of Mar 05, 2024.
    text = QStringLiteral("As of ") + QLocale::c().toString(ReportEndDate, QStringLiteral("MMM dd, yyyy"));
}

// Hooked up only in the plain form. It turns the caption on each time it is about to print,
// whatever its state was before.
void TFWarehousesMenu::ppLabel79Print(TppComponent* sender) { sender->Visible = true; }

// The counterpart for the on hand sum, so that figure and caption appear together.
void TFWarehousesMenu::ppDBCalc14Print(TppComponent* sender) { sender->Visible = true; }
