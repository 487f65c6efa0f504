// bench_workbooks: the ticket summary workbook on a volume database (thinserver --volume
// 20000:100000, made once and kept in the temporary folder), ADMIN at NISKU WAREHOUSE with
// NORTHERN MUD LTD, every ticket kind over the 24 months the volume data spans.
//
//   ticket summary build:  the open summary's rows to the saved file (TFExcel_Ticket_Summary)
//       vs TICKET_SUMMARY fetched whole in-process through libfbclient (on a copy of the file)
//   ticket summary button: the menu's button up to the saved file (options and save dialog
//       answered), the rows fetched over the wire, vs the same in-process fetch
//   ticket summary writer: the same build vs the same cells written straight through
//       libxlsxwriter in constant memory
//   ticket summary memory: the build's own peak memory on 100 000 made-up rows vs on 1 000
//   stock levels build:    the menu's stock work table to the saved file (TFExcel_StockLevels)
//       vs the work table filled and read whole in-process
//   stock levels button:   the menu's button up to the saved file vs the same in-process run
//   reconciliation button: every warehouse of the mud company in one file, from the menu's
//       button (options, question and save dialog answered) vs the warehouse list and each
//       warehouse's products fetched in-process
//   per-customer summaries (TT and VT tickets, TT and VT services): the busiest customer's
//       rows fetched over the wire and saved, vs the same procedure fetched in-process
//   product usage button:  every product the menu's grid lists (delivery usage, charts), the
//       second press up to the saved file, vs each product's usage fetched in-process with the
//       arguments the export sends: over every warehouse (the menu's default), and once more
//       with the option off, at the current warehouse alone
//   well-site summary button: every site the menu's grid lists, the second press up to the
//       saved file, vs the work table emptied, filled site by site and read in-process
//
// Each time is the median of several rounds.  Runs offscreen unless a display is asked for.
// "--only ticket|stock|recon|customer|usage|sites" times one export alone (for a profiler).

#include "app/DataRoutines.h"
#include "app/LogoCache.h"
#include "app/MyMessages.h"
#include "app/ReportPrinting.h"
#include "app/UsFormats.h"
#include "app/Utils.h"
#include "bench/BenchCommon.h"
#include "exports/ExcelCustomerSummary.h"
#include "exports/ExcelExport.h"
#include "exports/ExcelInventoryReconciliation.h"
#include "exports/ExcelStockLevels.h"
#include "exports/ExcelTicketSummary.h"
#include "exports/Registration.h"
#include "menu/TicketSummaryOptions.h"
#include "menu/WarehousesMenu.h"
#include "platform/ui/DBGrid.h"
#include "ThinNet/ThinCustomDataset.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <xlsxwriter.h>

namespace {

using bench::Fetch;
using bench::Line;
using bench::Median;

/// A figure of /proc/self/status in kB ("VmRSS", "VmHWM").
long StatusKb(const char* name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(name)) return line.mid(int(qstrlen(name)) + 1).trimmed().split(' ').value(0).toLong();
    return 0;
}

/// Starts a new peak: the kernel's high-water mark of resident memory is set to what is
/// resident now.
void ResetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

/// n made-up summary rows: ten tickets a day, one in seven posted a day late, one in fifty void.
void FillRows(TThinDataSet& ds, int n)
{
    ds.Close();
    ds.FastFields = {"CUST_NAME,1,100", "HOUSE_NAME,1,100", "CITY,1,100", "PROVINCE,1,30", "ISSUEDATE,11,0",
                     "TICKET_ID,1,12", "LSD,1,35", "PRINTED,1,1", "TICKET_UNIQUENUM,3,0", "DATETIMECOMPLETED,11,0",
                     "VOID,1,1", "BREAKDATE,11,0", "ORIG_DATETIMECOMPLETED,11,0"};
    ds.Open();
    const QDate start(2024, 1, 1);
    for (int i = 0; i < n; ++i) {
        const QDate issued = start.addDays(i / 10);
        const QDateTime done(issued.addDays(i % 7 == 0 ? 1 : 0), QTime(10, 30));
        ds.AppendRecord({QStringLiteral("CUSTOMER %1 OIL CORP").arg(i % 97), QStringLiteral("NISKU WAREHOUSE"),
                         QStringLiteral("NISKU"), QStringLiteral("AB"), QDateTime(issued, QTime()),
                         QStringLiteral("ND%1").arg(100000 + i), QStringLiteral("%1-12-051-25W4").arg(i % 16, 2, 10, QLatin1Char('0')),
                         i % 3 ? QStringLiteral("T") : QStringLiteral("F"), i, done,
                         i % 50 ? QStringLiteral("F") : QStringLiteral("T"), QDateTime(issued, QTime()), done});
    }
    ds.First();
}

/// The summary's cells straight through libxlsxwriter: the same values and the same formats,
/// chosen per cell as the row is written.
void WriteRaw(TDataSet& rows, const QString& file)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    const QByteArray path = file.toLocal8Bit();
    lxw_workbook* book = workbook_new_opt(path.constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "QVN Data");
    auto format = [book](lxw_format_alignments align, bool boldNavy, int fill, bool date, bool open) {
        lxw_format* f = workbook_add_format(book);
        format_set_border(f, LXW_BORDER_THIN);
        if (open) format_set_right(f, LXW_BORDER_NONE);
        format_set_align(f, align);
        if (boldNavy) {
            format_set_bold(f);
            format_set_font_color(f, 0x000080);
        }
        if (fill) format_set_bg_color(f, lxw_color_t(fill));
        if (date) format_set_num_format_index(f, 14);
        return f;
    };
    lxw_format* left = format(LXW_ALIGN_LEFT, false, 0, false, false);
    lxw_format* leftDate = format(LXW_ALIGN_LEFT, false, 0, true, false);
    lxw_format* yellowDate = format(LXW_ALIGN_LEFT, false, 0xFFFF00, true, false);
    lxw_format* id = format(LXW_ALIGN_LEFT, true, 0, false, false);
    lxw_format* voidId = format(LXW_ALIGN_LEFT, true, 0xC0C0C0, false, false);
    lxw_format* mark = format(LXW_ALIGN_CENTER, true, 0, false, false);
    lxw_format* right = format(LXW_ALIGN_RIGHT, false, 0, false, false);
    lxw_format* centre = format(LXW_ALIGN_CENTER, false, 0, false, false);
    lxw_format* centreDate = format(LXW_ALIGN_CENTER, false, 0, true, false);
    lxw_format* open = format(LXW_ALIGN_LEFT, false, 0, false, true);
    const char* headers[] = {"Issued", "Posted", "Ticket ID", "", "Customer", "Purchase Order", "Warehouse", "Print",
                             "Org Post"};
    for (int c = 0; c < 9; ++c) worksheet_write_string(sheet, 4, lxw_col_t(c), headers[c], nullptr);
    auto serial = [](const QDate& d) { return double(QDate(1899, 12, 30).daysTo(d)); };
    auto text = [&rows](const char* f) { return rows.FieldByName(QLatin1String(f))->AsString().toUtf8(); };
    auto day = [&rows](const char* f) {
        TField* field = rows.FieldByName(QLatin1String(f));
        return field->IsNull() ? QDate() : field->AsDateTime().date();
    };
    int row = 5;
    QString previous;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const QString breakDate = day("BREAKDATE").toString(Qt::ISODate);
        if (!previous.isEmpty() && previous != breakDate) {
            for (int c = 0; c < 9; ++c) worksheet_write_blank(sheet, lxw_row_t(row), lxw_col_t(c), open);
            ++row;
        }
        previous = breakDate;
        const QDate issued = day("ISSUEDATE"), posted = day("DATETIMECOMPLETED"), orig = day("ORIG_DATETIMECOMPLETED");
        const bool voided = text("VOID") == "T";
        worksheet_write_number(sheet, lxw_row_t(row), 0, serial(issued), leftDate);
        worksheet_write_number(sheet, lxw_row_t(row), 1, serial(posted), posted != issued ? yellowDate : leftDate);
        worksheet_write_string(sheet, lxw_row_t(row), 2, text("TICKET_ID").constData(), voided ? voidId : id);
        worksheet_write_string(sheet, lxw_row_t(row), 3, voided ? " V" : "", mark);
        worksheet_write_string(sheet, lxw_row_t(row), 4, text("CUST_NAME").constData(), left);
        worksheet_write_string(sheet, lxw_row_t(row), 5, text("LSD").constData(), right);
        const QByteArray house = text("HOUSE_NAME").split(' ').value(0) + ' ' + text("CITY") + ' ' + text("PROVINCE");
        worksheet_write_string(sheet, lxw_row_t(row), 6, house.constData(), left);
        worksheet_write_string(sheet, lxw_row_t(row), 7, text("PRINTED") == "T" ? "Yes" : "No", centre);
        if (orig != posted)
            worksheet_write_number(sheet, lxw_row_t(row), 8, serial(orig), centreDate);
        else
            worksheet_write_blank(sheet, lxw_row_t(row), 8, centre);
        ++row;
    }
    workbook_close(book);
}

}  // namespace

int main(int argc, char** argv)
{
    bench::StartLikeTheClient();
    QApplication app(argc, argv);
    // "--memory N": only the build's own peak on N made-up rows, for the parent run.
    const int memoryRows = argc > 2 && QByteArray(argv[1]) == "--memory" ? std::atoi(argv[2]) : 0;
    const QByteArray only = argc > 2 && QByteArray(argv[1]) == "--only" ? QByteArray(argv[2]) : QByteArray();
    auto want = [&only](const char* part) { return only.isEmpty() || only == part; };
    const int rounds = 5;

    const QString volumeFile = bench::KeptVolumeDatabase("20000:100000");
    if (volumeFile.isEmpty()) return 1;
    QTemporaryDir work;
    const QString copy = work.filePath(QStringLiteral("volume.fdb"));
    QFile::copy(volumeFile, copy);
    QFile(copy).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    auto volume = std::make_unique<TestServer>(TestServer::Options{{}, false, copy});
    if (!volume->IsRunning()) {
        std::fprintf(stderr, "thinserver did not start: %s\n", qPrintable(volume->Error()));
        return 1;
    }
    TestServer& server = *volume;
    QTemporaryDir settings;
    SetSettingsFile(settings.filePath(QStringLiteral("qvn.ini")));
    bench::TAdminSession admin(server);
    if (!admin.Ok) return 1;
    LogoCache().UseServer(admin.Socket.get());
    RegisterExportsLayer();

    auto menu = std::make_unique<TFWarehousesMenu>();
    TFWarehousesMenu& m = *menu;
    m.resize(1100, 700);
    m.show();
    QApplication::processEvents();
    if (admin.Dm->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), 1, {})) m.GridWarehousesRowChanged();
    m.GridWarehousesDblClick();
    m.ThinMudCompanies.Locate(QStringLiteral("MUD_UNIQUENUM"), 10, {});
    m.GridMudCompaniesDblClick();
    QApplication::processEvents();
    UpdateSessionVars();
    admin.AtFirstWarehouse();
    admin.Session.CurrentMudName = QStringLiteral("NORTHERN MUD LTD");

    const QDate end = QDate::currentDate(), start = end.addMonths(-24);
    m.ReportStartDate = start;
    m.ReportEndDate = end;
    m.CheckMudAllWarehouses->setChecked(true);
    WriteRegistryString(QStringLiteral("Ticket_Summary_OrderBy"), QStringLiteral("0"));
    WriteRegistryString(QStringLiteral("Ticket_Summary_Voided"), QStringLiteral("%"));
    for (const char* k : {"DT", "ST", "CT", "MR", "AT", "FT", "PR", "TT"})
        WriteRegistryString(QStringLiteral("Ticket_Summary_") + QLatin1String(k), QLatin1String(k));
    const QString file = work.filePath(QStringLiteral("summary.xlsx"));
    ExcelSaveDialog() = [&file](const TExcelSaveRequest&) { return file; };
    OpenSavedWorkbook() = [](const QString&) {};
    TicketSummaryOptionsShow() = [](TFTicket_Summary_Options& d) { d.close(); };
    TMessageBoxRecorder boxes;

    if (memoryRows > 0) {
        TThinDataSet made;
        FillRows(made, memoryRows);
        ResetPeak();
        const long before = StatusKb("VmRSS:");
        TFExcel_Ticket_Summary form(&m, &made);
        form.ReadDates(end);
        form.BuildWorkbook(work.filePath(QStringLiteral("made.xlsx")));
        std::printf("own peak kB %ld\n", std::max(1L, StatusKb("VmHWM:") - before));
        menu.reset();
        LogoCache().UseServer(nullptr);
        return 0;
    }

    // The rows over the wire, once, for the builds.
    TThinClientDataSet rows;
    rows.SetThinClientSocket(admin.Socket.get());
    rows.SetSQLText(QStringLiteral("SELECT * FROM TICKET_SUMMARY (:HOUSE_UNIQUENUM, :MUD_UNIQUENUM, :START_DATE, "
                                   ":END_DATE, :SELECT_ON, :TT1, :TT2, :TT3, :TT4, :TT5, :TT6, :TT7, :TT8, :TT9, "
                                   ":TTVOIDED )"));
    QVariantList values{QStringLiteral("%"), QStringLiteral("10"), UsDateText(start), UsDateText(end), 0};
    for (const char* k : {"DT", "ST", "CT", "MR", "AT", "FT", "PR", "TT"}) values << QLatin1String(k);
    values << QString() << QStringLiteral("%");
    if (!ThinOpen(&rows, values)) {
        std::fprintf(stderr, "no ticket summary rows on the volume data\n");
        return 1;
    }
    const int count = rows.RecordCount();

    const double build = !want("ticket") ? 0 : Median(rounds, [&] {
        TFExcel_Ticket_Summary form(&m, &rows);
        form.FileName = file;
        form.ReadDates(end);
        form.BuildWorkbook(file);
    });
    const double button = !want("ticket") ? 0 : Median(rounds, [&] {
        m.RunReportButton(QStringLiteral("BtTicketSummaryExcel"), nullptr);
    });
    const double raw = !want("ticket") ? 0 : Median(rounds, [&] {
        WriteRaw(rows, work.filePath(QStringLiteral("raw.xlsx")));
    });
    const qint64 size = QFileInfo(file).size();

    // Stock levels: every product of the mud company in every warehouse, as of today.
    const double stockButton = !want("stock") ? 0 : Median(rounds, [&] {
        m.RunReportButton(QStringLiteral("BtInventoryReconciliationAllWarehousestoExcelFileShort"), nullptr);
    });
    // The export leaves the work table's dataset closed; the table itself stays filled.
    const bool stockOpen = m.ThinWareHoUseMudStockTemp.Active() || ThinOpen(&m.ThinWareHoUseMudStockTemp, {});
    const int stockRows = stockOpen ? m.ThinWareHoUseMudStockTemp.RecordCount() : 0;
    if (!stockOpen)
        for (const auto& call : boxes.Calls())
            if (!call.Text.contains(QLatin1String("Ticket Summary"))) std::fprintf(stderr, "stock levels: %s\n", qPrintable(call.Text));
    const double stockBuild = !stockOpen || !want("stock") ? 0 : Median(rounds, [&] {
        if (!m.ThinWareHoUseMudStockTemp.Active()) ThinOpen(&m.ThinWareHoUseMudStockTemp, {});
        m.ThinWareHoUseMudStockTemp.First();
        TFExcel_StockLevels form(&m);
        form.ExportToFile();
    });

    // Reconciliation of every warehouse in one file, quantities per pallet and on hand shown.
    TFExcel_InventoryRecon_Options::ShowHook() = [](TFExcel_InventoryRecon_Options& d) {
        d.ChkIncludeQtyPallet->setChecked(true);
        d.ChkIncludeQtyOnhand->setChecked(true);
        d.BtOKClick();
    };
    const int userNum = QVN_Login().UserUniqueNum, mudNum = QVN_Login().CurrentMudUniqueNum;
    const QString endText = UsDateText(end);
    WriteRegistryString(QStringLiteral("ReportEndDate"), endText);
    double reconButton = 0;
    if (want("recon")) {
        TMessageBoxRecorder yes(QStringLiteral("&Yes"));
        reconButton = Median(rounds, [&] {
            m.RunReportButton(QStringLiteral("BtInventoryReconciliationExcel"), nullptr);
        });
    }
    const qint64 reconSize = QFileInfo(file).size();

    // The per-customer summaries of the customer with the most rows, over every warehouse.
    struct TPerCustomer {
        const char *label, *customersProc, *rowsProc;
        const TCustomerSummaryKind* kind;
        QString customer;
        int rows = 0, fetched = 0;
        double client = 0, server = 0;
    } perCustomer[] = {{"TT ticket summary", "GET_CUSTOMERS_TT", "GET_CUSTOMERS_TT", &TTTicketSummaryKind},
                       {"VT ticket summary", "GET_CUSTOMERS_VT", "GET_CUSTOMERS_VT", &VTTicketSummaryKind},
                       {"TT service summary", "GET_CUSTOMERS_TT", "GET_CUSTOMERS_SERVICES_TT", &TTServiceSummaryKind},
                       {"VT service summary", "GET_CUSTOMERS_VT", "GET_CUSTOMERS_SERVICES_VT", &VTServiceSummaryKind}};
    m.ReportWHStartDate = start;
    m.ReportWHEndDate = end;
    m.CheckHouseAll->setChecked(true);
    const QVariantList range{admin.Session.CurrentHouseUniqueNum, 1, UsDateText(start), UsDateText(end)};
    for (TPerCustomer& pc : perCustomer) {
        if (!want("customer")) break;
        TThinClientDataSet customers, rows;
        for (TThinClientDataSet* ds : {&customers, &rows}) ds->SetThinClientSocket(admin.Socket.get());
        // The named customer with the most posted tickets of the kind at the warehouse.
        customers.SetSQLText(QStringLiteral("SELECT FIRST 1 COALESCE(C.MUD_NAME, T.CUST_NAME) CUST_NAME, MAX(W.HOUSE_NAME) "
                                            "HOUSE_NAME, MAX(W.TTPREFIX) TTPREFIX FROM TICKETS T JOIN WAREHOUSES W ON "
                                            "W.HOUSE_UNIQUENUM = T.HOUSE_UNIQUENUM LEFT JOIN MUDCOMPANIES C ON "
                                            "C.MUD_UNIQUENUM = T.CUST_UNIQUENUM WHERE T.TICKET_TYPE = :KIND AND T.POSTED = "
                                            "'T' AND T.HOUSE_UNIQUENUM = :HOUSE AND COALESCE(C.MUD_NAME, T.CUST_NAME) IS NOT "
                                            "NULL GROUP BY 1 ORDER BY COUNT(*) DESC"));
        const QString kind = QLatin1String(pc.customersProc).endsWith(QLatin1String("VT")) ? QStringLiteral("VT")
                                                                                            : QStringLiteral("TT");
        if (!ThinOpen(&customers, {kind, range[0]}) || customers.IsEmpty()) {
            std::fprintf(stderr, "%s: no customer\n", pc.label);
            continue;
        }
        pc.customer = customers.FieldByName("CUST_NAME")->AsString();
        rows.SetSQLText(QStringLiteral("SELECT * FROM %1 (:House_UniqueNum, :all, :StartDate,:EndDate, :Cust_Name)")
                            .arg(QLatin1String(pc.rowsProc)));
        pc.client = Median(rounds, [&] {
            rows.Close();
            if (!ThinOpen(&rows, range + QVariantList{pc.customer})) return;
            TFExcel_Customer_Summary form(&m, *pc.kind, &customers, &rows);
            form.ExportToFile();
        });
        pc.rows = rows.Active() ? rows.RecordCount() : 0;
    }

    // Product usage: the first press lists the products, the second writes every listed one,
    // over every warehouse and then at the current one alone.
    WriteRegistryString(QStringLiteral("ProductUsage_CreateCharts"), QStringLiteral("T"));
    WriteRegistryString(QStringLiteral("ProductUsage_DT_CT"), QStringLiteral("T"));
    m.ReportStartDate = start;
    m.ReportEndDate = end;
    QStringList usageEntries;
    struct TUsageRun {
        const char* label;
        bool allHouses;
        double client = 0, server = 0;
        qint64 size = 0;
        int fetched = 0;
    } usageRuns[] = {{"product usage button", true}, {"product usage button at one warehouse", false}};
    if (want("usage")) {
        m.RunReportButton(QStringLiteral("BtProductUsage"), nullptr);
        TThinClientDataSet& products = m.ThinRepInventory;
        for (TUsageRun& run : usageRuns) {
            WriteRegistryString(QStringLiteral("ProductUsage_All_Warehouses"),
                                run.allHouses ? QStringLiteral("T") : QStringLiteral("F"));
            run.client = Median(3, [&] {
                if (m.DBGridInventory->SelectedList().isEmpty())
                    for (products.First(); products.Active() && !products.Eof(); products.Next())
                        m.DBGridInventory->SelectRecord();
                m.RunReportButton(QStringLiteral("BtProductUsage"), nullptr);
            });
            run.size = QFileInfo(file).size();
        }
        WriteRegistryString(QStringLiteral("ProductUsage_All_Warehouses"), QStringLiteral("T"));
        const int n = ReadRegistryString(m.SelectionKey).toInt();
        for (int i = 0; i < n; ++i) usageEntries << ReadRegistryString(m.SelectionKey + QStringLiteral("Value") + QString::number(i));
    }

    // Well-site summary: the first press lists the sites, the second collects every listed one.
    QStringList siteKeys;
    double siteButton = 0;
    const QString sortCode = m.ReportSortCode;
    if (want("sites")) {
        m.RunReportButton(QStringLiteral("BTWellsitesProductSummaryExcel"), nullptr);
        TThinClientDataSet& sites = m.ThinWellsites;
        for (sites.First(); sites.Active() && !sites.Eof(); sites.Next())
            siteKeys << sites.FieldByName(QStringLiteral("SITE_UNIQUENUM"))->AsString();
        siteButton = Median(3, [&] {
            for (sites.First(); sites.Active() && !sites.Eof(); sites.Next()) m.DBGridWellsites->SelectRecord();
            m.RunReportButton(QStringLiteral("BTWellsitesProductSummaryExcel"), nullptr);
        });
    }
    const qint64 siteSize = QFileInfo(file).size();
    for (const auto& call : boxes.Calls())
        if (call.Text.contains(QLatin1String("First select")) || call.Text.contains(QLatin1String("Found no")))
            std::fprintf(stderr, "usage or sites: %s\n", qPrintable(call.Text));

    // The build's own peak memory, each size in a process of its own: the rows are made
    // first, then the peak is reset and the build's rise above what was resident is read.
    auto ownPeak = [&](int n) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--memory"), QString::number(n)});
        child.waitForFinished(-1);
        return QString::fromLatin1(child.readAllStandardOutput()).trimmed().section(QLatin1Char(' '), -1).toLong();
    };
    long own[2] = {0, 0};
    if (memoryRows == 0 && only.isEmpty()) {
        own[0] = ownPeak(1000);
        own[1] = ownPeak(100000);
    }

    menu.reset();
    LogoCache().UseServer(nullptr);
    admin.End();
    volume.reset();

    auto att = bench::AttachCopy(server, work.path());
    const std::string sql = "SELECT * FROM TICKET_SUMMARY('%', '10', '" + start.toString(Qt::ISODate).toStdString() +
                            "', '" + end.toString(Qt::ISODate).toStdString() +
                            "', 0, 'DT', 'ST', 'CT', 'MR', 'AT', 'FT', 'PR', 'TT', '', '%')";
    int fetched = 0;
    const double serverMs = !want("ticket") ? 0 : Median(rounds, [&] { fetched = Fetch(*att, sql); });
    const std::string fill = "SELECT * FROM WAREMUDSTOCK_IFGROUPS_TO_TEMP(10, 1, 0, 0, '" +
                             start.toString(Qt::ISODate).toStdString() + "', '" + end.toString(Qt::ISODate).toStdString() +
                             "', '%')";
    const std::string table = "SELECT * FROM WAREHOUSEMUDSTOCK_TEMP ORDER BY CITY, HOUSE_NAME, PROD_GROUP, PROD_NAME, "
                              "PROD_CODE, UNITWEIGHT, DANGEROUSGOODS";
    int stockFetched = 0, stockKept = 0;
    // The fill and the read in one transaction, as the work table's rows live in it.
    const double stockServer = !want("stock") ? 0 : Median(rounds, [&] {
        FbTransaction tr(*att);
        tr.Start();
        for (const std::string* sql : {&fill, &table}) {
            FbStatement st(*att, tr);
            st.Prepare(*sql);
            st.Execute();
            int n = 0;
            while (st.Fetch()) ++n;
            (sql == &fill ? stockKept : stockFetched) = n;
        }
        tr.Commit();
    });

    // Reconciliation: the warehouse list, then each warehouse's products, as the export asks.
    const std::string sqlText = "'" + end.toString(Qt::ISODate).toStdString() + "'";
    const std::string warehouses =
        "SELECT W.HOUSE_UNIQUENUM FROM WAREHOUSES W JOIN WAREHOUSE_USERS U ON U.HOUSE_UNIQUENUM = W.HOUSE_UNIQUENUM "
        "AND U.USER_UNIQUENUM = " + std::to_string(userNum) +
        " WHERE W.HOUSE_STATUS = 'T' AND EXISTS (SELECT 1 FROM MUDCOMPANY_WAREHOUSES M WHERE M.HOUSE_UNIQUENUM = "
        "W.HOUSE_UNIQUENUM AND M.MUD_UNIQUENUM = " + std::to_string(mudNum) + ") AND W.TRAINING <> 'T' ORDER BY W.HOUSE_NAME";
    int reconHouses = 0, reconProducts = 0;
    const double reconServer = !want("recon") ? 0 : Median(rounds, [&] {
        std::vector<int> houses;
        {
            FbTransaction tr(*att);
            tr.Start();
            FbStatement st(*att, tr);
            st.Prepare(warehouses);
            st.Execute();
            while (st.Fetch()) houses.push_back(int(st.Row().front().AsDouble()));
        }
        reconHouses = int(houses.size());
        reconProducts = 0;
        for (int h : houses) {
            const std::string house = std::to_string(h), mud = std::to_string(mudNum);
            reconProducts += Fetch(*att,
                "SELECT PROD_CODE, PROD_NAME, UNITWEIGHT, SUM(QTY_ALLOCATED) QTY_ALLOCATED, SUM(QTY_ONRETURN) "
                "QTY_ONRETURN, SUM(QTY_ONHAND) QTY_ONHAND, PROD_GROUP, PROD_STATUS, QTYPALLET, DANGEROUSGOODS, (SELECT "
                "HOUSE_NAME FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = " + house + ") HOUSE_NAME, (SELECT MUD_NAME FROM "
                "MUDCOMPANIES WHERE MUD_UNIQUENUM = " + mud + ") MUD_NAME FROM GETMUDSTOCK_IFGROUPS (" + house + ", " +
                mud + ", 1, 0, 0, " + sqlText + ", " + std::to_string(userNum) + ") GROUP BY PROD_GROUP, PROD_NAME, "
                "PROD_CODE, UNITWEIGHT, PROD_STATUS, QTYPALLET, DANGEROUSGOODS ORDER BY PROD_GROUP,PROD_NAME,PROD_CODE");
        }
    });
    auto quoted = [](const QString& text) {
        QString q = text;
        q.replace(QLatin1Char('\''), QStringLiteral("''"));
        return "'" + q.toStdString() + "'";
    };
    for (TPerCustomer& pc : perCustomer) {
        if (pc.customer.isEmpty()) continue;
        const std::string sql = std::string("SELECT * FROM ") + pc.rowsProc + "(" +
                                std::to_string(range[0].toInt()) + ", 1, '" + start.toString(Qt::ISODate).toStdString() +
                                "', '" + end.toString(Qt::ISODate).toStdString() + "', " + quoted(pc.customer) + ")";
        pc.server = Median(rounds, [&] { pc.fetched = Fetch(*att, sql); });
    }

    // Product usage: each selected product's usage, over every warehouse (-1) or at the
    // current one, as the export asks.
    const std::string dates = "'" + start.toString(Qt::ISODate).toStdString() + "', '" +
                              end.toString(Qt::ISODate).toStdString() + "'";
    for (TUsageRun& run : usageRuns) {
        if (!want("usage")) break;
        const std::string house = run.allHouses ? std::string("-1") : std::to_string(range[0].toInt());
        run.server = Median(3, [&] {
            run.fetched = 0;
            for (const QString& entry : usageEntries)
                run.fetched += Fetch(*att, "SELECT * FROM MONTHLYREP_PRODUCT_USAGE_type (1, " + quoted(entry.left(40).trimmed()) +
                                               ", " + entry.mid(40, 40).trimmed().toStdString() + ", " +
                                               std::to_string(userNum) + ", " + house + ", " + std::to_string(mudNum) +
                                               ", " + dates + ")");
        });
    }
    // Well-site summary: the work table emptied, filled site by site and read, in one transaction.
    int siteRows = 0;
    const double siteServer = !want("sites") ? 0 : Median(3, [&] {
        FbTransaction tr(*att);
        tr.Start();
        auto run = [&](const std::string& sql) {
            FbStatement st(*att, tr);
            st.Prepare(sql);
            st.Execute();
            int n = 0;
            while (st.Fetch()) ++n;
            return n;
        };
        {
            FbStatement del(*att, tr);
            del.Prepare("DELETE FROM WELLSITE_PRODUCTS_TO_FILE_TEMP");
            del.Execute();
        }
        for (const QString& site : siteKeys)
            run("SELECT * FROM WELLSITE_PRODUCTS_TO_FILE(" + site.toStdString() + ", " + std::to_string(range[0].toInt()) +
                ", " + std::to_string(mudNum) + ", " + quoted(sortCode) + ", " + dates + ")");
        siteRows = run("SELECT * FROM WELLSITE_PRODUCTS_TO_FILE_TEMP ORDER BY PRODUCT_NAME, PRODUCT_CODE, UNIT_WEIGHT, "
                       "DANGEROUSGOODS, LSD, WELLNAME, CUST_NAME");
        tr.Commit();
    });

    if (want("ticket")) {
        std::printf("ticket summary: %d rows (%d in-process), %lld bytes\n", count, fetched, static_cast<long long>(size));
        Line("ticket summary build (rows to saved file)", build, serverMs, 1.5);
        Line("ticket summary button (click to saved file)", button, serverMs, 1.5);
        Line("ticket summary build vs straight libxlsxwriter", build, raw, 1.5);
    }
    if (want("stock"))
        std::printf("stock levels: %d work table rows (%d in-process, %d products kept)\n", stockRows, stockFetched,
                    stockKept);
    if (stockOpen && want("stock")) {
        Line("stock levels build (rows to saved file)", stockBuild, stockServer, 1.5);
        Line("stock levels button (click to saved file)", stockButton, stockServer, 1.5);
    }
    if (want("recon")) {
        std::printf("reconciliation: %d warehouses, %d product rows in-process, %lld bytes\n", reconHouses, reconProducts,
                    static_cast<long long>(reconSize));
        Line("reconciliation button (click to saved file)", reconButton, reconServer, 1.5);
    }
    for (const TPerCustomer& pc : perCustomer) {
        if (!want("customer")) break;
        if (pc.customer.isEmpty()) {
            std::printf("%s: no customer on the volume data\n", pc.label);
            continue;
        }
        std::printf("%s: %s, %d rows (%d in-process)\n", pc.label, qPrintable(pc.customer), pc.rows, pc.fetched);
        Line((std::string(pc.label) + " (query to saved file)").c_str(), pc.client, pc.server, 1.5);
    }
    for (const TUsageRun& run : usageRuns) {
        if (!want("usage")) break;
        std::printf("%s: %d products, %d usage rows in-process, %lld bytes\n", run.label, int(usageEntries.size()),
                    run.fetched, static_cast<long long>(run.size));
        Line((std::string(run.label) + " (click to saved file)").c_str(), run.client, run.server, 1.5);
    }
    if (want("sites")) {
        std::printf("well-site summary: %d sites, %d work table rows in-process, %lld bytes\n", int(siteKeys.size()),
                    siteRows, static_cast<long long>(siteSize));
        Line("well-site summary button (click to saved file)", siteButton, siteServer, 1.5);
    }
    if (only.isEmpty())
        std::printf("ticket summary memory: %ldkB with 100000 rows vs %ldkB with 1000 = %.2fx (goal <= 1.2x)\n", own[1],
                    own[0], double(own[1]) / double(own[0]));
    return 0;
}
