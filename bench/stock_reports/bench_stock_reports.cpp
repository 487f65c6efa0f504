// Bench of the stock and well-site reports on the volume database (thinserver --volume
// 20000:100000, made once and kept in the temporary folder, or given as the first argument),
// at warehouse 1 and mud company 10, for the busiest well site and product; the tank report
// on the tank with the most lines, under its own warehouse and mud company.  Periods are the
// last twelve months (the monthly report, for one product and for all, twenty-four).
//
//   each report:   the menu's button (or the grid's double click that prints) up to its first
//                  preview page drawn (rows fetched over the wire), vs the statements it sent,
//                  prepared and fetched whole in-process through libfbclient on a copy of the
//                  file; goal <= 1.5x, and a line when the server's time is over 1 s
//   lookup:        one keystroke in the product stock tab's lookup up to the grid's first paint,
//                  against the same in-process fetch
//   server only:   each report's catalogued statement fetched in-process, the slowest first,
//                  against 1 s; each line carries a hash of the rows in their order (floats to
//                  six decimals), so that a rewritten procedure can be shown to return the same
//                  rows on the same data.  With QVN_BENCH_ROWS set to a folder, each report's
//                  rows are written there as text.
//
// Each client time is the median of several rounds; beneath a report line, the drawing it
// includes (the first page, or the rows and the lookup edit, drawn once more on their own).  Runs offscreen unless a display is asked for.
//
//   bench_stock_reports [db] [only]   with only, just the lines whose measure contains it
//                                     (for a profiler's run)

#include "app/LogoCache.h"
#include "app/MyMessages.h"
#include "app/UsFormats.h"
#include "app/Utils.h"
#include "bench/BenchCommon.h"
#include "bench/FirstPagePreview.h"
#include "bench/Profiled.h"
#include "menu/WarehousesMenu.h"
#include "platform/data/Field.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <map>

using namespace qvn::report;

namespace {

/// The menu's statements of the registry, by name (variants by "Name/variant").
std::map<QString, bench::TCatalogueLine> Catalogue()
{
    std::map<QString, bench::TCatalogueLine> out;
    for (const bench::TCatalogueLine& s : bench::CatalogueLines(QStringLiteral("menu")))
        out.emplace(s.Name, s);
    return out;
}

/// The statement with every :NAME replaced by its value as a literal.
std::string Literal(const bench::TCatalogueLine& s, const QMap<QString, QString>& over)
{
    return bench::LiteralSql(s.Sql, [&](const QString& key) {
               return over.value(key, s.Params.value(key, QStringLiteral("str:")));
           }).toStdString();
}

QString First(FbAttachment& att, const std::string& sql)
{
    FbTransaction tr(att);
    tr.Start();
    FbStatement st(att, tr);
    st.Prepare(sql);
    st.Execute();
    if (!st.Fetch()) return {};
    const auto row = st.Row();
    return row.empty() || row.front().IsNull() ? QString() : QString::fromUtf8(row.front().AsText()).trimmed();
}

/// One row as text, floats to six decimals (summing in another order moves the last bits).
QByteArray RowText(const std::vector<FbValue>& row)
{
    QByteArray out;
    for (const FbValue& v : row) {
        if (v.kind() == FbValue::Kind::Float) {
            QByteArray t = QByteArray::number(v.AsDouble(), 'f', 6);
            if (t == "-0.000000") t = "0.000000";
            out += t;
        } else if (v.IsNull()) {
            out += "<null>";
        } else {
            out += v.AsText().trimmed();
        }
        out += '|';
    }
    return out;
}

/// The rows' count and hash; the rows themselves into dumpFile when one is named.
int FetchHashed(FbAttachment& att, const std::string& sql, QByteArray* hash, const QString& dumpFile)
{
    FbTransaction tr(att);
    tr.Start();
    FbStatement st(att, tr);
    st.Prepare(sql);
    st.Execute();
    QCryptographicHash h(QCryptographicHash::Sha1);
    QFile dump(dumpFile);
    if (!dumpFile.isEmpty()) dump.open(QIODevice::WriteOnly | QIODevice::Truncate);
    int n = 0;
    while (st.Fetch()) {
        const QByteArray line = RowText(st.Row()) + '\n';
        h.addData(line);
        if (dump.isOpen()) dump.write(line);
        ++n;
    }
    *hash = h.result().toHex().left(12);
    return n;
}

/// One measured press: how its grid and row are made ready (untimed), how it is pressed, and
/// the datasets whose statements it sends.
struct TCase {
    const char* measure;
    TTabSheet* TFWarehousesMenu::*tab;
    int months;
    std::function<void()> prepare, run;
    std::vector<TThinClientDataSet*> sets;
    std::vector<std::string> sql;  // the statements as last sent
    double client = 0;
    double drawn = 0;  // a round's first page drawing, of client
};

/// The first column of the first row of a select sent over the wire, as text.
QString Pick(TThinClientSocket* socket, const QString& sql)
{
    TThinClientDataSet q;
    q.SetThinClientSocket(socket);
    q.SetSQLText(sql);
    q.Open();
    return q.IsEmpty() ? QString() : q.Fields().front()->AsString().trimmed();
}

/// The reports pressed in the menu as a user would, against thinserver on the given file;
/// the cases come back with their client times and the statements they sent.
std::vector<TCase> ClientCases(const QString& file, const std::function<bool(const char*)>& wanted, int rounds, int* userNum)
{
    auto volume = std::make_unique<TestServer>(TestServer::Options{{}, false, file});
    if (!volume->IsRunning()) {
        std::fprintf(stderr, "thinserver did not start: %s\n", qPrintable(volume->Error()));
        return {};
    }
    QTemporaryDir settings;
    SetSettingsFile(settings.filePath(QStringLiteral("qvn.ini")));
    bench::TAdminSession admin(*volume);
    if (!admin.Ok) return {};
    LogoCache().UseServer(admin.Socket.get());
    TThinClientSocket* socket = admin.Socket.get();
    // The all-warehouses detail lists only the warehouses of its user: ADMIN works at each.
    const std::string user = std::to_string(admin.Session.UserUniqueNum);
    const std::string atEvery = "INSERT INTO WAREHOUSE_USERS (USER_UNIQUENUM, HOUSE_UNIQUENUM, USER_NAME, HOUSE_NAME) SELECT " +
                                user + ", W.HOUSE_UNIQUENUM, 'ADMIN', W.HOUSE_NAME FROM WAREHOUSES W WHERE NOT EXISTS (SELECT 1 "
                                "FROM WAREHOUSE_USERS U WHERE U.USER_UNIQUENUM = " + user + " AND U.HOUSE_UNIQUENUM = W.HOUSE_UNIQUENUM)";
    admin.Execute({atEvery.c_str()});
    *userNum = admin.Session.UserUniqueNum;

    // The busiest product and well site of warehouse 1 and mud company 10; the tank with the
    // most lines, its warehouse and mud company.
    const QString product = Pick(socket, QStringLiteral("SELECT FIRST 1 PROD_NAME FROM INVENTORY WHERE HOUSE_UNIQUENUM = 1 AND "
                                                        "MUD_UNIQUENUM = 10 ORDER BY QTY_SOLD DESC"));
    const int site = Pick(socket, QStringLiteral("SELECT FIRST 1 SHIPTOSITE_UNIQUENUM FROM TICKETS WHERE HOUSE_UNIQUENUM = 1 AND "
                                                 "MUD_UNIQUENUM = 10 AND SHIPTOSITE_UNIQUENUM IS NOT NULL "
                                                 "GROUP BY SHIPTOSITE_UNIQUENUM ORDER BY COUNT(*) DESC")).toInt();
    const int tank = Pick(socket, QStringLiteral("SELECT FIRST 1 TANK_UNIQUENUM FROM TICKETITEMS WHERE TANK_UNIQUENUM IS NOT NULL "
                                                 "GROUP BY TANK_UNIQUENUM ORDER BY COUNT(*) DESC")).toInt();
    const int tankHouse =
        Pick(socket, QStringLiteral("SELECT HOUSE_UNIQUENUM FROM TANKS WHERE TANK_UNIQUENUM = %1").arg(tank)).toInt();
    const int tankMud = Pick(socket, QStringLiteral("SELECT MUD_UNIQUENUM FROM TANKS WHERE TANK_UNIQUENUM = %1").arg(tank)).toInt();

    auto menu = std::make_unique<TFWarehousesMenu>();
    TFWarehousesMenu& m = *menu;
    m.resize(1100, 700);
    m.show();
    QApplication::processEvents();
    auto at = [&m, &admin](int house, int mud) {
        if (admin.Dm->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), house, {})) m.GridWarehousesRowChanged();
        m.GridWarehousesDblClick();
        // The list of the warehouse's companies, as its lookup reads it (a chosen name keeps the old).
        m.ThinMudCompanies.Close();
        m.ELookUpMudCompanyOnChange();
        m.ThinMudCompanies.Locate(QStringLiteral("MUD_UNIQUENUM"), mud, {});
        m.GridMudCompaniesDblClick();
        QApplication::processEvents();
    };
    at(1, 10);
    admin.AtFirstWarehouse();
    admin.Session.ForceLookup = true;
    const QDate end = QDate::currentDate();

    // The preview: the report's first page generated and drawn, as the viewer shows it.
    int previews = 0;
    bench::PreviewFirstPageOnly(previews);
    TMessageBoxRecorder boxes;

    auto press = [&m](const char* button) { return [&m, button] { m.RunReportButton(QLatin1String(button), nullptr); }; };
    // A one-product report: the product list shown by the first press, the product picked.
    auto pickProduct = [&m, product](const char* button) {
        return [&m, product, button] {
            m.HideGrids();
            m.RunReportButton(QLatin1String(button), nullptr);
            m.ThinRepInventory.Locate(QStringLiteral("PROD_NAME"), product, {});
            m.DBGridInventory->UnselectAll();
            m.DBGridInventory->SelectRecord();
        };
    };
    // A warehouse one-product report: the list shown by the first press; its double click prints.
    auto pickHouseProduct = [&m, product](const char* button) {
        return [&m, product, button] {
            m.RunReportButton(QStringLiteral("BtSiteReportOfAllProducts"), nullptr);
            m.RunReportButton(QLatin1String(button), nullptr);
            m.ThinHouseProductAll.Locate(QStringLiteral("PROD_NAME"), product, {});
        };
    };
    // A well-site report: the site list shown by the first press, the busiest site current.
    auto pickSite = [&m, site](const char* button) {
        return [&m, site, button] {
            m.HideGrids();
            m.RunReportButton(QLatin1String(button), nullptr);
            if (!m.ThinWellsites.Locate(QStringLiteral("SITE_UNIQUENUM"), site, {})) m.ThinWellsites.First();
        };
    };
    const auto house = &TFWarehousesMenu::Tab_WarehouseReports, mudCo = &TFWarehousesMenu::Tab_MudCompanyReports;
    std::vector<TCase> cases = {
        {"warehouse report of all products", house, 12, {}, press("BtSiteReportOfAllProducts"), {&m.ThinHouseProductAllRep}},
        {"warehouse report of one product", house, 12, pickHouseProduct("BtSiteReportOfAllProductsOfSelectedProduct"),
         [&m] { m.DBGridHouseProductAllDblClick(); }, {&m.ThinHouseProductAllRep, &m.ThinHouseProductAll}},
        {"history of one product", house, 12, pickHouseProduct("BtHistoryOfSelectedProduct"),
         [&m] { m.DBGridHouseProductAllDblClick(); }, {&m.ThinHouseProductAllRep, &m.ThinHouseProductHist}},
        {"warehouse dangerous goods", house, 12, {}, press("BtPrintDangerousGoodsReport"), {&m.ThinHouseProductDanger}},
        {"active sites", house, 12, {}, press("BTPrintActiveSitesReport"), {&m.ThinActiveSites}},
        {"monthly, one product, 24 months", mudCo, 24, pickProduct("BtMonthlyReportOfSelectedProduct"),
         press("BtMonthlyReportOfSelectedProduct"), {&m.ThinMonthlyRep}},
        {"monthly, all products, 24 months", mudCo, 24, {}, press("BtMonthlyProductReportOfAllProducts"), {&m.ThinMonthlyRep}},
        {"in transit", mudCo, 12, {}, press("BTInTransitProductReport"), {&m.ThinInTransitProduct}},
        {"moved products summary", mudCo, 12, {}, press("BtMoved"), {&m.ThinMonthlyRepSum}},
        {"track a product", mudCo, 12, pickProduct("BtTrackAProductReport"), press("BtTrackAProductReport"),
         {&m.ThinTrackAProduct}},
        {"moved a product in all warehouses", mudCo, 12, pickProduct("BtMovedProductAllProductWarehouses"),
         press("BtMovedProductAllProductWarehouses"), {&m.ThinMovedAProductSum}},
        {"non-moving", mudCo, 12, {}, press("BtNonMoving"), {&m.ThinNonMoving}},
        {"all warehouses products detail", mudCo, 12, {}, press("BtProductAllDetail"), {&m.ThinProductAll}},
        {"all warehouses products short", mudCo, 12, {}, press("BtProductAllShort"), {&m.ThinProductAllNew}},
        {"all warehouses dangerous goods short", mudCo, 12, {}, press("BtProductDangerShort"), {&m.ThinProductAllNew}},
        {"inventory reconciliation", mudCo, 12, {}, press("BtInventoryReconciliation"), {&m.ThinProduct}},
        {"inventory / location reconciliation", mudCo, 12, {}, press("BtInventoryReconciliationLocation"),
         {&m.ThinProductLocation}},
        {"warehouse to warehouse transfers", mudCo, 12, {}, press("BtWarehouseToWarehouseReport"),
         {&m.ThinWhousetoWhouseProductTransfer}},
        {"site short product summary", mudCo, 12, pickSite("BtShortWellsitesProductSummary"),
         press("BtShortWellsitesProductSummary"), {&m.ThinSiteShortMud}},
        {"well-site product summary", mudCo, 12, pickSite("BtWellsitesProductSummary"), press("BtWellsitesProductSummary"),
         {&m.ThinWellsites, &m.ThinWellsiteReport_Vendor_Period, &m.ThinOrigSites}},
        {"well-site ticket summary", mudCo, 12, pickSite("BtWellsiteTicketSummary"), press("BtWellsiteTicketSummary"),
         {&m.ThinOrigSites, &m.ThinWellTicketReport}},
        {"well-site DT/CT/FT summary", mudCo, 12, pickSite("BTWellsite_DT_CT_FT_Summary"), press("BTWellsite_DT_CT_FT_Summary"),
         {&m.ThinOrigSites, &m.ThinWellTicketReport}},
        {"well-site end delivery", mudCo, 12, pickSite("BTWellsiteEndDelivery"), press("BTWellsiteEndDelivery"),
         {&m.ThinWellsiteEndDeliveryReport}},
        {"product delivered to well sites", mudCo, 12, pickProduct("BtProdQtyDeliveredToWellsites"),
         press("BtProdQtyDeliveredToWellsites"), {&m.ThinProdDeliveredToWellsitesRep}},
    };
    // The product stock tab: one keystroke in its lookup, the grid painted.
    auto texts = std::make_shared<int>(0);
    const QStringList keys = {product.left(1), product.left(3), QStringLiteral("*"), product.left(2)};
    cases.push_back({"product stock tab lookup keystroke", &TFWarehousesMenu::Tab_MudProduct, 12, {},
                     [&m, texts, keys] {
                         // Up to the grid's first paint after the keystroke: the wait's end
                         // paints it, so a further repaint would draw the rows twice.
                         bench::TPaintWatch watch;
                         m.DBGridMudProduct->viewport()->installEventFilter(&watch);
                         m.ELookUpMudProduct->setText(keys[(*texts)++ % keys.size()]);
                         for (int i = 0; i < 5000 && !watch.Painted; ++i) QApplication::processEvents();
                         m.DBGridMudProduct->viewport()->removeEventFilter(&watch);
                     },
                     {&m.ThinMudCompany_Wholesalers, &m.ThinMudProduct}});
    // Last: it leaves the menu at the tank's warehouse and mud company.
    cases.push_back({"tank report", mudCo, 12,
                     [&m, &at, tank, tankHouse, tankMud] {
                         at(tankHouse, tankMud);
                         m.PageControl->SetActivePage(m.Tab_MudCompanyReports);
                         m.PageControlChange();
                         m.RunReportButton(QStringLiteral("BTTankProductSummary"), nullptr);
                         m.ThinTanks.Locate(QStringLiteral("TANK_UNIQUENUM"), tank, {});
                     },
                     [&m] { m.DBGridTanksDblClick(); }, {&m.ThinTankReport}});
    std::erase_if(cases, [&wanted](const TCase& c) { return !wanted(c.measure); });

    for (TCase& c : cases) {
        if (m.PageControl->ActivePage() != m.*c.tab) {
            m.PageControl->SetActivePage(m.*c.tab);
            m.PageControlChange();
        }
        const QDate start = end.addMonths(-c.months).addDays(1);
        m.ReportStartDate = m.ReportWHStartDate = start;
        m.ReportEndDate = m.ReportWHEndDate = end;
        if (c.prepare) c.prepare();
        QApplication::processEvents();
        const int before = previews;
        const size_t said = boxes.Calls().size();
        const double drawnBefore = bench::FirstPagesDrawnMs();
        c.client = bench::Median(rounds, [&c] {
            bench::TProfiledStep profiled;
            c.run();
        });
        c.drawn = (bench::FirstPagesDrawnMs() - drawnBefore) / rounds;
        // A keystroke draws the rows it found, and the edit in its busy colour and back.
        if (c.tab == &TFWarehousesMenu::Tab_MudProduct)
            c.drawn = bench::Median(rounds, [&m] {
                m.DBGridMudProduct->viewport()->repaint();
                for (int i = 0; i < 2; ++i) m.ELookUpMudProduct->repaint();
            });
        for (TThinClientDataSet* ds : c.sets) c.sql.push_back(ds->LastSQL().toStdString());
        if (previews == before && c.tab != &TFWarehousesMenu::Tab_MudProduct) std::printf("(%s printed nothing)\n", c.measure);
        if (boxes.Calls().size() > said) std::printf("(%s said: %s)\n", c.measure, qPrintable(boxes.Calls()[said].Text));
    }
    std::printf("client: product %s, site %d, tank %d at warehouse %d under mud company %d\n", qPrintable(product), site, tank,
                tankHouse, tankMud);

    TppReport::PreviewFactory() = nullptr;
    menu.reset();
    LogoCache().UseServer(nullptr);
    admin.End();
    return cases;
}

}  // namespace

int main(int argc, char** argv)
{
    bench::StartLikeTheClient();
    QApplication app(argc, argv);
    const int rounds = 3;
    const QString given = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QString filter = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const auto wanted = [&filter](const char* measure) {
        return filter.isEmpty() || QLatin1String(measure).contains(filter, Qt::CaseInsensitive);
    };
    const QString volumeFile = given.isEmpty() ? bench::KeptVolumeDatabase("20000:100000") : given;
    if (volumeFile.isEmpty()) return 1;
    QTemporaryDir work;
    const QString copy = work.filePath(QStringLiteral("volume.fdb"));
    QFile::copy(volumeFile, copy);
    QFile(copy).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    int user = 0;
    std::vector<TCase> cases = ClientCases(copy, wanted, rounds, &user);

    // ---- in-process, on the stopped server's file ----
    FbPrepareEnvironment();
    auto att = FbAttachment::Open({copy.toStdString(), {}, {}, {}});
    {
        // The connection's user, as the client's session wrote it: the detail reads it.
        FbTransaction tr(*att);
        tr.Start();
        FbStatement st(*att, tr);
        st.Prepare("INSERT INTO SESSION_VARS (HOUSE_UNIQUENUM, MUD_UNIQUENUM, USER_UNIQUENUM, TICKET_UNIQUENUM) VALUES (1, 10, " +
                   std::to_string(user) + ", 0)");
        st.Execute();
        tr.Commit();
    }
    std::printf("volume data: %s, %d rounds\n", qPrintable(volumeFile), rounds);
    for (TCase& c : cases) {
        int fetched = 0;
        const double server = bench::Median(rounds, [&] {
            fetched = 0;
            for (const std::string& sql : c.sql)
                if (!sql.empty()) fetched += bench::Fetch(*att, sql);
        });
        char measure[200];
        std::snprintf(measure, sizeof measure, "%s (%d rows)", c.measure, fetched);
        bench::Line(measure, c.client, server, 1.5);
        bench::DrawingFloor(c.drawn, server,
                           c.tab == &TFWarehousesMenu::Tab_MudProduct ? "the rows and the edit twice" : "the first page");
        if (server >= 1000) std::printf("  server time %.0f ms is over 1 s\n", server);
    }
    std::fflush(stdout);
    att.reset();

    // The server-only lines read a fresh copy: the presses above leave their marks in the file.
    const QString fresh = work.filePath(QStringLiteral("fresh.fdb"));
    QFile::copy(volumeFile, fresh);
    QFile(fresh).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    att = FbAttachment::Open({fresh.toStdString(), {}, {}, {}});
    const auto cat = Catalogue();
    const QDate end = QDate::currentDate(), start = end.addYears(-1).addDays(1), start24 = end.addYears(-2).addDays(1);
    const QString d0 = QStringLiteral("date:") + start.toString(Qt::ISODate), d1 = QStringLiteral("date:") + end.toString(Qt::ISODate);
    const QString d24 = QStringLiteral("date:") + start24.toString(Qt::ISODate);
    // The busiest well site and product of warehouse 1 and mud company 10, and the tank
    // with the most lines (the tank farm's, another mud company's).
    const QString site = First(*att, "SELECT FIRST 1 SHIPTOSITE_UNIQUENUM FROM TICKETS WHERE HOUSE_UNIQUENUM = 1 AND "
                                     "MUD_UNIQUENUM = 10 AND SHIPTOSITE_UNIQUENUM IS NOT NULL "
                                     "GROUP BY SHIPTOSITE_UNIQUENUM ORDER BY COUNT(*) DESC");
    QString tank = First(*att, "SELECT FIRST 1 TANK_UNIQUENUM FROM TICKETITEMS WHERE TANK_UNIQUENUM IS NOT NULL "
                               "GROUP BY TANK_UNIQUENUM ORDER BY COUNT(*) DESC");
    if (tank.isEmpty()) tank = First(*att, "SELECT FIRST 1 TANK_UNIQUENUM FROM TANKS ORDER BY TANK_UNIQUENUM");
    if (tank.isEmpty()) tank = QStringLiteral("0");  // no tank at all: the report still reads its period
    QString tankMud = First(*att, ("SELECT MUD_UNIQUENUM FROM TANKS WHERE TANK_UNIQUENUM = " + tank.toStdString()).c_str());
    if (tankMud.isEmpty()) tankMud = QStringLiteral("10");
    const QString product = First(*att, "SELECT FIRST 1 PROD_NAME FROM INVENTORY WHERE HOUSE_UNIQUENUM = 1 AND "
                                        "MUD_UNIQUENUM = 10 ORDER BY QTY_SOLD DESC");
    const QString weight = First(*att, ("SELECT FIRST 1 UNITWEIGHT FROM INVENTORY WHERE HOUSE_UNIQUENUM = 1 AND MUD_UNIQUENUM = 10 "
                                        "AND PROD_NAME = '" + product.toStdString() + "' ORDER BY QTY_SOLD DESC").c_str());
    const QString code = First(*att, ("SELECT FIRST 1 PROD_CODE FROM INVENTORY WHERE HOUSE_UNIQUENUM = 1 AND MUD_UNIQUENUM = 10 "
                                      "AND PROD_NAME = '" + product.toStdString() + "' ORDER BY QTY_SOLD DESC").c_str());
    std::printf("volume data: site %s, tank %s (mud company %s), product %s (%s, %s kg), %s to %s\n", qPrintable(site),
                qPrintable(tank), qPrintable(tankMud),
                qPrintable(product), qPrintable(code), qPrintable(weight), qPrintable(start.toString(Qt::ISODate)),
                qPrintable(end.toString(Qt::ISODate)));
    std::fflush(stdout);

    QMap<QString, QString> period{{"STARTDATE", d0}, {"ENDDATE", d1}, {"START", d0}, {"END", d1}};
    QMap<QString, QString> one = period;
    one.insert({{"PRODNAME", "str:" + product}, {"PROD_NAME", "str:" + product}, {"UNITWEIGHT", "float:" + weight},
                {"PROD_CODE", "str:" + code}, {"SITE", "int:" + site}});
    struct TRun {
        const char* label;
        const char* statement;
        QMap<QString, QString> over;
    };
    QMap<QString, QString> monthlyAll{{"STARTDATE", d24}, {"ENDDATE", d1}};
    QMap<QString, QString> monthlyOne = monthlyAll;
    monthlyOne.insert({{"PRODNAME", "str:" + product}, {"UNITWEIGHT", "str:" + weight}});
    QMap<QString, QString> tankRun = period;
    tankRun.insert("SITE", "int:" + tank);
    tankRun.insert("MUD", "int:" + tankMud);
    const TRun runs[] = {
        {"house products", "ThinHouseProductAll", {}},
        {"house product history", "ThinHouseProductHist", one},
        {"house dangerous goods", "ThinHouseProductDanger", {}},
        {"active sites", "ThinActiveSites", {}},
        {"monthly, one product, 24 months", "ThinMonthlyRep", monthlyOne},
        {"monthly, all products, 24 months", "ThinMonthlyRep", monthlyAll},
        {"in transit", "ThinInTransitProduct", period},
        {"monthly summary", "ThinMonthlyRepSum", period},
        {"track a product", "ThinTrackAProduct", one},
        {"moved a product", "ThinMovedAProductSum", one},
        {"non-moving", "ThinNonMoving", period},
        {"all warehouses products", "ThinProductAll", {}},
        {"all warehouses products new", "ThinProductAllNew", period},
        {"site short product", "ThinSiteShortMud", one},
        {"product stock", "ThinProduct", period},
        {"product location", "ThinProductLocation", period},
        {"warehouse transfers", "ThinWhousetoWhouseProductTransfer", period},
        {"tank report", "ThinTankReport", tankRun},
        {"product stock tab lookup", "ThinMudProduct", {}},
        {"well-site tickets", "ThinWellTicketReport", one},
        {"well-site product summary", "ThinWellsiteReport_Vendor_Period", one},
        {"well-site end delivery", "ThinWellsiteEndDeliveryReport", one},
        {"product delivered to well sites", "ThinProdDeliveredToWellsitesRep", one},
    };
    struct TResult {
        QString label;
        double ms;
        int rows;
        QByteArray hash;
    };
    const QString dumpDir = qEnvironmentVariable("QVN_BENCH_ROWS");
    std::vector<TResult> results;
    for (const TRun& r : runs) {
        if (!wanted(r.label)) continue;
        const auto found = cat.find(QLatin1String(r.statement));
        if (found == cat.end()) {
            std::fprintf(stderr, "%s: no statement %s in the catalogue\n", r.label, r.statement);
            continue;
        }
        const std::string sql = Literal(found->second, r.over);
        int rows = 0;
        double ms = 0;
        try {
            // Once for a slow one; the median of three otherwise.
            QElapsedTimer t;
            t.start();
            rows = bench::Fetch(*att, sql);
            ms = double(t.nsecsElapsed()) / 1e6;
            if (ms < 2000) ms = bench::Median(3, [&] { rows = bench::Fetch(*att, sql); });
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n%s\n", r.label, e.what(), sql.c_str());
            continue;
        }
        QByteArray hash;
        const QString dumpFile = dumpDir.isEmpty() ? QString()
                                                   : dumpDir + u'/' + QString::fromLatin1(r.label).replace(u' ', u'_')
                                                         .remove(u',') + QStringLiteral(".txt");
        try {
            FetchHashed(*att, sql, &hash, dumpFile);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", r.label, e.what());
        }
        results.push_back({QString::fromLatin1(r.label), ms, rows, hash});
    }
    std::sort(results.begin(), results.end(), [](const TResult& a, const TResult& b) { return a.ms > b.ms; });
    for (const TResult& r : results) {
        const QByteArray measure =
            (r.label + QStringLiteral(" (%1 rows, hash %2): server vs 1 s").arg(r.rows).arg(QString::fromLatin1(r.hash)))
                .toUtf8();
        bench::Line(measure.constData(), r.ms, 1000, 1.0);
    }
    return 0;
}
