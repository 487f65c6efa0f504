// Product lists of the mud company reports tab (the warehouse's active and deactivated
// products, the dangerous goods list), the blank dangerous-goods credit ticket, the
// products at zero or less that may be deactivated, product group rows, and the ticket
// cells of the menu's reports that reprint their ticket when clicked in the preview.

#include "app/AppError.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/ExportRegistry.h"
#include "app/FormRegistry.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/TicketTools.h"
#include "app/UsFormats.h"
#include "app/Utils.h"
#include "menu/ReportGuard.h"
#include "menu/WarehousesMenu.h"
#include "menu/WarehousesMenuRows.h"
#include "platform/report/DBPipeline.h"
#include "platform/report/Report.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "statements/StatementRegistry.h"

#include <QListWidget>
#include <QCheckBox>
#include <QDateTime>
#include <QLineEdit>
#include <QProgressBar>
#include <QScopeGuard>

using namespace WarehousesMenuRows;
using namespace qvn::report;

namespace {

const TppFont Plain{QStringLiteral("Arial"), 9, false, false, false, Qt::black};
// Sets only size and weight; the other properties keep the defaults of TppFont.
TppFont Bold(double size = 9)
{
    TppFont f;
    f.Size = size;
    f.Bold = true;
    return f;
}

// Mind the order of the numbers: left, top, width. The height is fixed at 0.2. The label is
// returned so that callers can add an alignment or a text handler in the same statement.
TppLabel* AddLabel(TppBand* band, const char* name, const QString& caption, double l, double t, double w,
                   const TppFont& font = Plain)
{
    auto* label = band->Add<TppLabel>(QLatin1String(name), l, t, w, 0.2);
    label->Caption = caption;
    label->Font = font;
    return label;
}

// Takes the same positions as AddLabel, but binds the text to a column of the report's pipeline
// instead of giving it a caption.
TppDBText* AddField(TppBand* band, const char* name, const char* field, double l, double t, double w,
                    const QString& format = {})
{
    auto* text = band->Add<TppDBText>(QLatin1String(name), l, t, w, 0.2);
    text->DataField = QLatin1String(field);
    text->DisplayFormat = format;
    text->Font = Plain;
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Layouts

void TFWarehousesMenu::BuildProductListReports()
{
    // Prepares four datasets and lays out two reports. Nothing is opened or printed here: the
    // click handlers choose the SQL, open the data and print. Text handlers capture this and read
    // session, settings and datasets when a page is made, not while the layout is built.
    TThinClientSocket* socket = Socket();
    auto setup = [socket](TThinClientDataSet& ds, const char* name, const QString& sql) {
        ds.Name = QLatin1String(name);
        ds.SetSQLText(sql);
        if (socket) ds.SetThinClientSocket(socket);
    };
    // BY_NAME is only the starting order; BtHouseProductListClick sets the SQL again before it
    // prints.
    setup(ThinHouseProductList, "ThinHouseProductList",
          StatementText(QStringLiteral("ThinHouseProductList"), QStringLiteral("BY_NAME")));
    setup(ThinMudCoProductDanger, "ThinMudCoProductDanger", StatementText(QStringLiteral("ThinMudCoProductDanger")));
    setup(ThinProductAllToTempFile, "ThinProductAllToTempFile",
          StatementText(QStringLiteral("ThinProductAllToTempFile")));
    setup(ThinWareHoUseMudStockTemp, "ThinWareHoUseMudStockTemp",
          StatementText(QStringLiteral("ThinWareHoUseMudStockTemp")));

    // Shared by both reports. Positions come from PrintableWidth() at the moment of the call, so
    // the page orientation must be set before it. With a printable width of 8, the version label
    // runs from 2.6 to 5.8 and the page number from 6.0 to 8.0.
    auto footer = [this](TppReport& r) {
        TppBand* f = r.FooterBand();
        f->Height = 0.3;
        TppLabel* user = AddLabel(f, "ppLabel23", QStringLiteral("User"), 0, 0.05, 2.5);
        user->OnGetText = [this](TppComponent* s, QString& t) { ppLabel23GetText(s, t); };
        TppLabel* version = AddLabel(f, "ppVersionLabel", QString(), 2.6, 0.05, r.PrintableWidth() - 4.8);
        version->TextAlignment = TppAlignment::Center;
        version->OnGetText = [this](TppComponent* s, QString& t) { SetVersionYear(s, t); };
        auto* page = f->Add<TppSystemVariable>(QStringLiteral("ppPageNo"), r.PrintableWidth() - 2.0, 0.05, 2.0, 0.2);
        page->VarType = TppVarType::PageNoDesc;
        page->TextAlignment = TppAlignment::Right;
        page->Font = Plain;
    };
    // Returns a handler that reads the column from the warehouse row current at print time, or
    // gives an empty text without DM. Only the pointer to the column name is kept, so callers must
    // pass a string that outlives the report, such as a literal.
    auto currentHouse = [](const char* column) {
        return [column](TppComponent*, QString& text) { text = DM ? Txt(&DM->ThinWarehouses, column) : QString(); };
    };

    // ---- The warehouse product list ----
    ppHouseProductList = std::make_unique<TppReport>(QStringLiteral("ppHouseProductList"));
    TppReport& list = *ppHouseProductList;
    // The report gets only a raw pointer to the pipeline, so the member has to keep it alive as
    // long as the report uses it.
    FHouseProductListPipeline = std::make_unique<TppDBPipeline>(QStringLiteral("ppDBHouseProductList"), &ThinHouseProductList);
    list.DataPipeline = FHouseProductListPipeline.get();
    list.PrintWhenEmpty = false;
    TppBand* h = list.HeaderBand();
    h->Height = 1.55;
    AddLabel(h, "ppMudName", QString(), 0, 0, 5, Bold(12))->OnGetText = [](TppComponent*, QString& t) {
        t = QVN_Login().CurrentMudName;
    };
    const char* houseFields[][2] = {{"ppHouseName", "HOUSE_NAME"}, {"ppHouseAddress", "ADDRESS"},
                                    {"ppHouseCity", "CITY"}, {"ppHousePostalCode", "POSTALCODE"}};
    double top = 0.25;
    // The four lines stand at 0.25, 0.43, 0.61 and 0.79, clear of the column captions at 1.3.
    // Another line or a wider step must still fit above those.
    for (const auto& hf : houseFields) {
        TppLabel* l = AddLabel(h, hf[0], QString(), 0, top, 4);
        const auto read = currentHouse(hf[1]);
        l->OnGetText = [this, read](TppComponent* s, QString& t) {
            // Read at print time, so the click handler has to set the flag before the run. A list
            // of all warehouses belongs to no single address, hence the four lines go blank.
            if (FHouseListAllWarehouses)
                t.clear();
            else
                read(s, t);
        };
        top += 0.18;
    }
    // Left empty because each run writes its own title: BtHouseProductListClick finds this label
    // by its object name, so the two names must stay the same.
    AddLabel(h, "ppHouseProductListLabel", QString(), 4.2, 0.25, 3.8, Bold(12))->TextAlignment = TppAlignment::Right;
    AddLabel(h, "ppLabelDescription", QStringLiteral("DESCRIPTION"), 0, 1.3, 3.5, Bold());
    AddLabel(h, "ppLabelCode", QStringLiteral("CODE"), 3.6, 1.3, 1.3, Bold());
    TppLabel* unit = AddLabel(h, "ppLabel216", QStringLiteral("UNIT WEIGHT (KG)"), 5.0, 1.3, 1.5, Bold());
    unit->TextAlignment = TppAlignment::Right;
    unit->OnGetText = [this](TppComponent* s, QString& t) { ppImperialUnitText(s, t); };
    AddLabel(h, "ppLabelPerCount", QStringLiteral("PER / COUNT"), 6.7, 1.3, 1.3, Bold());
    TppGroup* groups = list.AddGroup(QStringLiteral("ppGroupProdGroup"), QStringLiteral("PROD_GROUP"), true, false);
    groups->HeaderBand->Height = 0.3;
    AddLabel(groups->HeaderBand, "ppLabelProductGroup", QStringLiteral("Product Group :"), 0, 0.08, 1.2, Bold());
    TppDBText* group = AddField(groups->HeaderBand, "ppDBProdGroup", "PROD_GROUP", 1.25, 0.08, 3);
    group->Font = Bold();
    // Changes only the printed text: a blank group, or one of spaces, reads GENERAL, while the
    // grouping still goes by the column's own value.
    group->OnGetText = [](TppComponent*, QString& t) {
        if (t.trimmed().isEmpty()) t = QStringLiteral("GENERAL");
    };
    list.AddGroup(QStringLiteral("ppGroupProdName"), QStringLiteral("PROD_NAME"), false, false);
    list.AddGroup(QStringLiteral("ppGroupProdCode"), QStringLiteral("PROD_CODE"), false, false);
    TppBand* d = list.DetailBand();
    d->Height = 0.2;
    AddField(d, "ppDBProdName", "PROD_NAME", 0.1, 0, 3.4);
    AddField(d, "ppDBProdCode", "PROD_CODE", 3.6, 0, 1.3);
    AddField(d, "ppDBUnitWeight", "UNITWEIGHT", 5.0, 0, 1.5, QStringLiteral("#0.00"))->TextAlignment = TppAlignment::Right;
    TppDBText* status = AddField(d, "ppDBProdStatus", "PROD_STATUS", 6.7, 0, 1.3);
    // Only exactly "T" leaves the cell empty. "F", but also an empty or unexpected status, prints
    // DEACTIVATED.
    status->OnGetText = [](TppComponent*, QString& t) {
        t = t == QLatin1String("T") ? QString() : QStringLiteral("DEACTIVATED");
    };
    footer(list);

    // ---- The mud company's dangerous goods ----
    ppMudCoDangerousGoodsReport = std::make_unique<TppReport>(QStringLiteral("ppMudCoDangerousGoodsReport"));
    TppReport& danger = *ppMudCoDangerousGoodsReport;
    FMudCoDangerPipeline = std::make_unique<TppDBPipeline>(QStringLiteral("ppDBMudCoProductDanger"), &ThinMudCoProductDanger);
    danger.DataPipeline = FMudCoDangerPipeline.get();
    danger.PrintWhenEmpty = false;
    // Has to come before footer(danger) below, which places its labels by the printable width.
    danger.Orientation = TppOrientation::Landscape;
    TppBand* dh = danger.HeaderBand();
    dh->Height = 1.5;
    AddLabel(dh, "ppLabelMudCoDangerous", QStringLiteral("Mud Company Dangerous Goods"), 0, 0, 5, Bold(14));
    TppLabel* type = AddLabel(dh, "ppReportType", QString(), 6.0, 0, 4.4, Bold(10));
    type->TextAlignment = TppAlignment::Right;
    type->OnGetText = [this](TppComponent* s, QString& t) { ppReportTypeGetText(s, t); };
    const char* mudFields[][2] = {{"ppMudCoName", "MUD_NAME"}, {"ppMudCoAddress", "ADDRESS"}, {"ppMudCoCity", "CITY"},
                                  {"ppMudCoPostalCode", "POSTALCODE"}};
    // Starts again for this header: the lines stand at 0.3, 0.48, 0.66 and 0.84, above the
    // DANGEROUS GOODS caption at 1.05.
    top = 0.3;
    for (const auto& mf : mudFields) {
        // The pointer is copied because the handler outlives both the loop variable and the
        // mudFields array; the literal it points to remains.
        const char* column = mf[1];
        AddLabel(dh, mf[0], QString(), 0, top, 5)->OnGetText = [this, column](TppComponent*, QString& t) {
            // The heading comes from the current row of ThinMudCompanies, not from the report's
            // own data. If that gives no name, the session's company name stands in; an empty
            // address, city or postal code stays blank.
            t = Txt(&ThinMudCompanies, column);
            if (t.isEmpty() && QLatin1String(column) == QLatin1String("MUD_NAME")) t = QVN_Login().CurrentMudName;
        };
        top += 0.18;
    }
    AddLabel(dh, "ppLabelDangerousGoods", QStringLiteral("DANGEROUS GOODS"), 0, 1.05, 3, Bold());
    // The left edges must be kept in step with the detail fields further down: the code, for
    // instance, stands at 3.7 in both, and the primary class at 6.2.
    const struct {
        const char* name;
        const char* caption;
        double left, width;
    } captions[] = {{"ppLabelDescription", "Description", 0, 3.6},   {"ppLabelCode", "CODE", 3.7, 1.1},
                    {"ppLabel247", "UNIT WEIGHT (KG)", 4.85, 1.3}, {"ppLabelPrimClass", "PRIM CLASS", 6.2, 0.9},
                    {"ppLabelSubClass", "SUB CLASS", 7.15, 1.1},   {"ppLabelUN", "UN", 8.3, 0.6},
                    {"ppLabelPG", "P.G.", 8.95, 0.5},              {"ppLabelOnCT", " On C/T", 9.5, 0.9}};
    for (const auto& c : captions) {
        TppLabel* l = AddLabel(dh, c.name, QLatin1String(c.caption), c.left, 1.28, c.width, Bold());
        // The wrapper makes this a comparison of text; two bare char pointers would be compared by
        // address. The fixed caption is only the starting text, as the handler supplies the unit
        // heading at print time.
        if (QLatin1String(c.name) == QLatin1String("ppLabel247"))
            l->OnGetText = [this](TppComponent* s, QString& t) { ppImperialUnitText(s, t); };
    }
    TppBand* dd = danger.DetailBand();
    dd->Height = 0.42;
    // Works together with Stretch on the memo: the memo grows with its lines and the band with the
    // memo, so a long description pushes the next product down.
    dd->Dynamic = true;
    auto* name = dd->Add<TppDBMemo>(QStringLiteral("ppDBMemoProdName"), 0, 0.02, 3.6, 0.38);
    name->Font = Plain;
    name->Stretch = true;
    // Reads the dataset's current row directly. The description is added only when there is one,
    // so a product without it takes no empty second line.
    name->OnGetMemo = [this](TppComponent*, QStringList& lines) {
        lines << Txt(&ThinMudCoProductDanger, "PROD_NAME");
        const QString desc = Txt(&ThinMudCoProductDanger, "DANGEROUSDESC");
        if (!desc.isEmpty()) lines << desc;
    };
    AddField(dd, "ppDBProdCode", "PROD_CODE", 3.7, 0.02, 1.1);
    AddField(dd, "ppDBUnitWeight", "UNITWEIGHT", 4.85, 0.02, 1.1, QStringLiteral("#0.00"))->TextAlignment =
        TppAlignment::Right;
    AddField(dd, "ppDBPrimaryClass", "PRIMARYCLASS", 6.2, 0.02, 0.8, QStringLiteral("0.0"))->TextAlignment =
        TppAlignment::Center;
    // Two half-width fields, at 7.15 and 7.65, share the one SUB CLASS heading. The format adds
    // the brackets, so 6.1 prints as (6.1).
    for (auto* sub : {AddField(dd, "ppDBSubClass1", "SUBCLASS1", 7.15, 0.02, 0.5, QStringLiteral("(0.0)")),
                      AddField(dd, "ppDBSubClass2", "SUBCLASS2", 7.65, 0.02, 0.5, QStringLiteral("(0.0)"))})
        // A product without a subsidiary class shows none, not "(0.0)".
        sub->OnGetText = [](TppComponent* s, QString& t) {
            // Asks the field's value because the text passed in is already formatted and no longer
            // tells null from zero. The static cast holds because the handler is given only to the
            // two TppDBText fields above.
            if (static_cast<TppDBText*>(s)->FieldValue().isNull()) t.clear();
        };
    AddField(dd, "ppDBUN", "UN", 8.3, 0.02, 0.6);
    AddField(dd, "ppDBPackageGroup", "PACKAGEGROUP", 8.95, 0.02, 0.5);
    auto* onCT = dd->Add<TppDBCheckBox>(QStringLiteral("ppDBCheckOnCT"), 9.8, 0.03, 0.16, 0.16);
    onCT->DataField = QStringLiteral("SHOW_ON_DANGEROUS_GOODS_CT");
    footer(danger);
}

// ---------------------------------------------------------------------------------------
// Reports

void TFWarehousesMenu::BtHouseProductListClick(QObject* sender)
{
    // Held until the method returns, so it spans both runs. A guard that tests false ends the
    // click before anything is read or changed.
    const TReportGuard guard(this, sender);
    if (!guard) return;
    const TQVN_Session& s = QVN_Login();
    // Passed as it is when all warehouses are listed, otherwise replaced by the current number as
    // text, 12 becoming "12". The query thus gets a string for this parameter either way.
    QString house = QStringLiteral("%%");
    bool byCode = false;
    {
        // Read once for both runs and every page header, not for each.
        const TSettingsBatch batch;
        // Only the stored text "T" switches the option on; a missing or different value means the
        // current warehouse alone. The header handlers look at this member while the pages are
        // made.
        FHouseListAllWarehouses = ReadRegistryString(QStringLiteral("ReportMudAllWarehouses")) == QLatin1String("T");
        byCode = ReadRegistryString(QStringLiteral("ReportsOrderByCode")) == QLatin1String("T");
    }
    // The message only informs. Once it is closed, the method goes on and prints the lists for the
    // current warehouse.
    if (!FHouseListAllWarehouses) {
        ShowMessageBox(QStringLiteral("Select All Warehouses to suppress Warehouse Information"), mtError, mbOK);
        house = QString::number(s.CurrentHouseUniqueNum);
    }
    // Set at every click, since the order setting may have changed since the last one, and before
    // the runs, which open the dataset with this text.
    ThinHouseProductList.SetSQLText(StatementText(QStringLiteral("ThinHouseProductList"),
                                                  byCode ? QStringLiteral("BY_CODE") : QStringLiteral("BY_NAME")));
    auto* label = ppHouseProductList->Find<TppLabel>(QStringLiteral("ppHouseProductListLabel"));
    // The two runs are independent: one may print while the other finds nothing.
    const struct {
        const char* status;
        const char* caption;
        const char* stem;
    } runs[] = {{"T", "Warehouse Active Product List", "WarehouseActiveProductReport"},
                {"F", "Warehouse Deactivated Product List", "WareHouseDeActivedProductReport"}};
    for (const auto& run : runs) {
        // Both runs use the same report object, so the title must be changed before OpenAndPrint
        // makes the pages.
        label->Caption = QLatin1String(run.caption);
        // The status goes in as the last query parameter. When a run finds no rows the message
        // names its list, for example "Nothing to Print for Warehouse Active Product List".
        OpenAndPrint(ThinHouseProductList, {house, s.CurrentMudUniqueNum, QLatin1String(run.status)}, *ppHouseProductList,
                     QLatin1String(run.stem), QStringLiteral("Nothing to Print for ") + QLatin1String(run.caption));
    }
}

void TFWarehousesMenu::BTMudCoDangerousGoodsClick(QObject* sender)
{
    const TReportGuard guard(this, sender);
    if (!guard) return;
    const TQVN_Session& s = QVN_Login();
    const bool byCode = ReadRegistryString(QStringLiteral("ReportsOrderByCode")) == QLatin1String("T");
    // The order setting picks the statement variant, and the text must be in place before the
    // dataset is opened in the condition below.
    ThinMudCoProductDanger.SetSQLText(
        StatementText(QStringLiteral("ThinMudCoProductDanger"), byCode ? QStringLiteral("PROD_CODE_PROD_NAME") : QString()));
    // Only the company that owns its stock has dangerous goods of its own.
    if (s.CurrentMudUniqueNum == s.MudBuySellUniqueNum &&
        ThinOpen(&ThinMudCoProductDanger, {s.CurrentMudUniqueNum, ZeroParameter(CheckMudZero),
                                           BalanceSign(CheckMudPositive, CheckMudNegative)})) {
        // The time stamp in the name keeps reports made at different moments apart.
        PrintReport(QStringLiteral("DangerousGoodsReport") + ReportStamp(QDateTime::currentDateTime()),
                    *ppMudCoDangerousGoodsReport, QStringLiteral("Tk_UserPrinter"), QStringLiteral("Tk_UserTray"),
                    QStringLiteral("Tk_UserCopies"));
        return;
    }
    // Reached in two cases: the current company is not the buy/sell company, and then the query is
    // not even sent, or the query was sent but ThinOpen returned false.
    ShowMessageBox(QStringLiteral("Nothing to Report"), mtInformation, mbOK);
}

void TFWarehousesMenu::BTEmptyDangerousGoodsCTClick(QObject* sender)
{
    // Tested before the guard is taken and the request raised, so a missing CT desk ends in a
    // plain notice with nothing to undo.
    if (RegisteredDeskCodes().contains(QStringLiteral("CT")) == false) {
        NotYet(QStringLiteral("Empty Dangerous Goods Credit Ticket"));
        return;
    }
    const TReportGuard guard(this, sender);
    if (!guard) return;
    TQVN_Session& s = QVN_Login();
    // Raised before the desk is created, so the request can be seen during its construction as
    // well as during the print.
    s.EmptyDangerousGoodsCTRequest = true;
    // Created without a parent, so this method owns the desk and has to delete it.
    TFBase* desk = CreateDesk(QStringLiteral("CT"), nullptr);
    // Freed, and the request forgotten, also when the print fails.
    const auto free = qScopeGuard([&] {
        // Deleting a null pointer does nothing, so this also holds when no desk could be made. The
        // scope guard is declared after the report guard and therefore runs first: the desk is
        // gone before the report guard is released.
        delete desk;
        s.EmptyDangerousGoodsCTRequest = false;
    });
    // Stands after the scope guard on purpose: leaving here must still take back the request.
    if (!desk) return;
    // Must be set before the desk could be shown: Qt then treats the window as shown without
    // putting it on the screen, and the print runs unseen.
    desk->setAttribute(Qt::WA_DontShowOnScreen, true);
    desk->BtPrintClick();
}

void TFWarehousesMenu::BtShowProductsAtZeroOrLessQtysClick(QObject* sender)
{
    const TReportGuard guard(this, sender);
    if (!guard) return;
    // The other grids are hidden before this one is shown, and the toolbar is adjusted once the
    // two buttons are visible. BtPostClick later looks at whether this grid is hidden to decide if
    // it has to refresh it.
    HideGrids();
    BtPost->show();
    BtCancel->show();
    AdJustToolBar();
    DBGridSite_LE_Zero->show();
    // The selected warehouse row decides; the session's warehouse is used only without DM.
    // BtPostClick picks the number the same way, so a refresh shows the same warehouse.
    const int house = DM ? Num(&DM->ThinWarehouses, "HOUSE_UNIQUENUM") : QVN_Login().CurrentHouseUniqueNum;
    ThinOpen(&ThinDBGridSite_LE_Zero, {house});
    // compare() returns 0 on a match, so PROD_STATUS alone stays editable, in whatever case the
    // server spells it; PROD_NAME, for one, becomes read-only. The flags are set after the open,
    // and BtPostClick sets them again after its own.
    for (TField* f : ThinDBGridSite_LE_Zero.Fields())
        f->ReadOnly = f->FieldName.compare(QLatin1String("PROD_STATUS"), Qt::CaseInsensitive) != 0;
}

// Opens two datasets in turn and hands over to the registered export only if both opens succeed.
// The user's choices, such as company, dates and balance signs, go into the first query; the
// second takes no parameters. Either one failing ends the method with its own message.
void TFWarehousesMenu::BtInventoryReconciliationAllWarehousestoExcelFileShortClick(QObject* sender)
{
    // The rows are gathered here; the workbook is the exports layer's.
    if (!HasMenuExport(QStringLiteral("TFExcel_StockLevels.ExportToFile"))) {
        NotYet(QStringLiteral("Short All Products Inv in All Whouses to Excel"));
        return;
    }
    const TReportGuard guard(this, sender);
    if (!guard) return;
    const TQVN_Session& s = QVN_Login();
    // Run and committed before the collecting query starts, so it is not left pending during the
    // long part.
    ExecSQLAndCommit(StatementText(QStringLiteral("Delete_PROCESS_LOCKED_TICKETS")));
    // The stock reports' caption reads it: the workbook is of all products.
    StockReportVariant = QStringLiteral("%");
    ExportListBox->clear();
    // The bar is made by the exports layer with its first run; a former run's end must not show.
    if (auto* bar = findChild<QProgressBar*>(QStringLiteral("ExportListBar"))) bar->setValue(0);
    if (BtRebalance) BtRebalance->hide();
    ExportListBox->show();
    ExportListBox->addItem(QStringLiteral("Collecting Product Level Data"));
    ExportListBox->setCurrentRow(0);
    // The checkbox travels as the sign of the company number: company 7 goes in as -7 when the box
    // is checked and as 7 when it is not. The statement therefore has to read both the sign and
    // the number.
    const int mud = CheckMudCoRepProductOrder->isChecked() ? -s.CurrentMudUniqueNum : s.CurrentMudUniqueNum;
    if (!ThinOpen(&ThinProductAllToTempFile, {mud, 1, ZeroParameter(CheckMudZero),
                                              BalanceSign(CheckMudPositive, CheckMudNegative), UsDateText(ReportStartDate),
                                              UsDateText(ReportEndDate), StockReportVariant})) {
        ShowMessageBox(QStringLiteral("Nothing to Print"), mtInformation, mbOK);
        return;
    }
    if (!ThinOpen(&ThinWareHoUseMudStockTemp, {})) {
        ShowMessageBox(QStringLiteral("WareHouseMudStock_Temp is Empty"), mtInformation, mbOK);
        return;
    }
    RunMenuExport(QStringLiteral("TFExcel_StockLevels.ExportToFile"), this, sender);
}

// The base class posts first, then the active tab is brought up to date. The print queue and the
// zero-quantity list are reloaded only if no SQL error was raised, so after a failed post the user
// still sees the rows as they were.
void TFWarehousesMenu::BtPostClick()
{
    TFBase::BtPostClick();
    TTabSheet* tab = PageControl->ActivePage();
    // The numbering is data of a dataset, but the printer rows are plain controls and have to be
    // stored separately.
    if (tab == Tab_Prefixes) return StorePrinterValues();
    if (tab == Tab_ProdGroups) return ReopenUserProdGroups();
    if (tab == Tab_ToPrint) {
        if (!SQLErrorRaised && ThinPrintQueue.Active()) ThinPrintQueue.ReopenKeepPosition();
        return;
    }
    // The pointer is tested before isHidden() is called on it. The list is reloaded only if it is
    // on show and open, so a post made for something else doesn't run its query.
    if (SQLErrorRaised || !DBGridSite_LE_Zero || DBGridSite_LE_Zero->isHidden() || !ThinDBGridSite_LE_Zero.Active()) return;
    // A deactivated product leaves the list; the row under the cursor stays where it was.
    const int row = ThinDBGridSite_LE_Zero.RecNo();
    const int house = DM ? Num(&DM->ThinWarehouses, "HOUSE_UNIQUENUM") : QVN_Login().CurrentHouseUniqueNum;
    ThinOpen(&ThinDBGridSite_LE_Zero, {house});
    // Reopening may bring fresh field objects, so the read-only flags are set once more; otherwise
    // other columns could become editable after the first post.
    for (TField* f : ThinDBGridSite_LE_Zero.Fields())
        f->ReadOnly = f->FieldName.compare(QLatin1String("PROD_STATUS"), Qt::CaseInsensitive) != 0;
    // Limits the old position to the new row count. With the cursor on row 5 of 5 and that product
    // gone, min(5, 4) puts it on row 4; on row 2 it stays at 2, where the next product now stands.
    // An empty list has no row to go to.
    if (ThinDBGridSite_LE_Zero.Active() && !ThinDBGridSite_LE_Zero.IsEmpty())
        ThinDBGridSite_LE_Zero.SetRecNo(std::min(row, ThinDBGridSite_LE_Zero.RecordCount()));
}

// Completes a product group row before it is written: the name is brought to one form and checked,
// the owner is taken from the session, and a new row gets its key.
void TFWarehousesMenu::ThinMudCoProdGroupsBeforePost()
{
    TField* name = ThinMudCoProdGroups.FieldByName(QStringLiteral("PROD_GROUP_NAME"));
    // The name is cleaned before the test for empty, so one that has nothing left after cleaning
    // is refused just like one left blank.
    name->SetAsString(CleanFieldText(name->AsString().toUpper()));
    if (name->AsString().isEmpty()) {
        // A group row holds only its name: with none there is nothing to keep.
        ShowMessageBox(QStringLiteral("Product Group Name Missing"), mtError, mbRetry);
        CancelAndAbort(&ThinMudCoProdGroups);
    }
    const TQVN_Session& s = QVN_Login();
    // Number and name of the company are overwritten at each post, whatever the row held, so that
    // the pair always matches the session.
    ThinMudCoProdGroups.FieldByName(QStringLiteral("MUD_UNIQUENUM"))->SetAsInteger(s.CurrentMudUniqueNum);
    ThinMudCoProdGroups.FieldByName(QStringLiteral("MUD_NAME"))->SetAsString(s.CurrentMudName);
    TField* key = ThinMudCoProdGroups.FieldByName(QStringLiteral("PROD_GROUP_UNIQUENUM"));
    // Only a row whose key reads as 0, which includes a null key, draws a new number. An edited
    // group keeps its key.
    if (key->AsInteger() == 0 && DM) key->SetAsInteger(DM->UniqueNum());
}

// ---------------------------------------------------------------------------------------
// Clickable ticket cells

namespace {

/// The three families differ in the key they read and the words of their complaint.
struct TTicketCellFamily {
    // The column looked up in the pipeline of the clicked cell's report.
    const char* keyField;
    // Both complaints end in a blank because the sender's name is put straight after them.
    const char* createError;
    const char* clickError;
};
const TTicketCellFamily TicketFamily{"Ticket_UniqueNum",
                                     "ppReprintTicketDrawCommandCreate must be called from a TppDBText object ",
                                     "ppReprintTicketDrawCommandClick must be called from a TppDBText object "};
const TTicketCellFamily RefTicketFamily{"Ref_Ticket_UniqueNum",
                                        "ppReprintRef_TicketDrawCommandCreate issued from incorrect object ",
                                        "ppReprintRef_TicketDrawCommandClick issued from incorrect object "};
const TTicketCellFamily TTTicketFamily{"TT_Ticket_UniqueNum",
                                       "ppReprintTT_TicketDrawCommandCreate issued from incorrect object ",
                                       "ppReprintTT_TicketDrawCommandClick issued from incorrect object "};

// Create and click work as a pair. While the page is made the pipeline stands on the row being
// printed, so the ticket key is read now and left in the command's Tag. By the time the user
// clicks, the pipeline has moved on, and only the Tag still tells which ticket the cell belongs
// to.
void TicketCellCreate(const TTicketCellFamily& family, TppComponent* sender, TppDrawCommand& cmd)
{
    // The cast gives null for a null sender as well as for another type, which is why the message
    // tests sender again before taking its name.
    auto* text = dynamic_cast<TppDBText*>(sender);
    if (!text) {
        ShowMessageBox(QLatin1String(family.createError) + (sender ? sender->Name : QString()), mtError, mbOK);
        return;
    }
    TppDataPipeline* pipe = text->Pipeline();
    const QVariant key = pipe ? pipe->GetFieldValue(QLatin1String(family.keyField)) : QVariant();
    // No pipeline, a null column or a value that is no number all give 0, which TicketCellClick
    // takes as no ticket.
    cmd.Tag = key.isNull() ? 0 : key.toInt();
}

void TicketCellClick(const TTicketCellFamily& family, TppComponent* sender, TppDrawCommand& cmd)
{
    // Checks only the type of the sender. The key is not read from it, as its pipeline may be on a
    // different row by now.
    if (!dynamic_cast<TppDBText*>(sender)) {
        ShowMessageBox(QLatin1String(family.clickError) + (sender ? sender->Name : QString()), mtError, mbOK);
        return;
    }
    const int key = cmd.Tag.toInt();
    // A click on a cell without a ticket, whose Tag is 0, does nothing and shows no message.
    if (key > 0) ReprintTicketByUniqueNum(key);
}

}  // namespace

// This and the five handlers after it only choose the family. Create and click of one pair must
// name the same family, or an error would be reported in another pair's words.
void TFWarehousesMenu::ppReprintTicketDrawCommandCreate(TppComponent* sender, TppDrawCommand& cmd)
{
    TicketCellCreate(TicketFamily, sender, cmd);
}
void TFWarehousesMenu::ppReprintTicketDrawCommandClick(TppComponent* sender, TppDrawCommand& cmd)
{
    TicketCellClick(TicketFamily, sender, cmd);
}
// Follows the referenced ticket: the click reprints the one named in Ref_Ticket_UniqueNum, not the
// row's Ticket_UniqueNum.
void TFWarehousesMenu::ppReprintRef_TicketDrawCommandCreate(TppComponent* sender, TppDrawCommand& cmd)
{
    TicketCellCreate(RefTicketFamily, sender, cmd);
}
void TFWarehousesMenu::ppReprintRef_TicketDrawCommandClick(TppComponent* sender, TppDrawCommand& cmd)
{
    TicketCellClick(RefTicketFamily, sender, cmd);
}
void TFWarehousesMenu::ppReprintTT_TicketDrawCommandCreate(TppComponent* sender, TppDrawCommand& cmd)
{
    TicketCellCreate(TTTicketFamily, sender, cmd);
}
void TFWarehousesMenu::ppReprintTT_TicketDrawCommandClick(TppComponent* sender, TppDrawCommand& cmd)
{
    TicketCellClick(TTTicketFamily, sender, cmd);
}

void TFWarehousesMenu::ppReprintTicketClickableShapePrint(TppComponent* sender)
{
    auto* shape = dynamic_cast<TppShape*>(sender);
    if (!shape) {
        ShowMessageBox(QStringLiteral("ppReprintTicketClickableShapePrint issued from incorrect object ") +
                           (sender ? sender->Name : QString()),
                       mtError, mbOK);
        return;
    }
    // The height is set at every print, so it overrides whatever the layout gave the shape.
    shape->Height = 0.12;
    // A shape may sit in a subreport, so the output device is asked of the main report, which
    // stands for the whole run.
    TppReport* report = shape->Report() ? shape->Report()->MainReport() : nullptr;
    // The shape shows only in the preview, where it can be clicked; on any other device it is left
    // out. Without a report the first test already gives false, and the device is not asked.
    shape->Visible = report && report->DeviceType == QLatin1String("Screen");
}
