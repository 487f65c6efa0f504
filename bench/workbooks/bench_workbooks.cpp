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
//
// Each time is the median of several rounds.  Runs offscreen unless a display is asked for.

#include "app/DataRoutines.h"
#include "app/LogoCache.h"
#include "app/MyMessages.h"
#include "app/ReportPrinting.h"
#include "app/UsFormats.h"
#include "app/Utils.h"
#include "bench/BenchCommon.h"
#include "exports/ExcelExport.h"
#include "exports/ExcelStockLevels.h"
#include "exports/ExcelTicketSummary.h"
#include "exports/Registration.h"
#include "menu/TicketSummaryOptions.h"
#include "menu/WarehousesMenu.h"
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
    bench::OffscreenByDefault();
    QApplication app(argc, argv);
    // "--memory N": only the build's own peak on N made-up rows, for the parent run.
    const int memoryRows = argc > 2 && QByteArray(argv[1]) == "--memory" ? std::atoi(argv[2]) : 0;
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

    const double build = Median(rounds, [&] {
        TFExcel_Ticket_Summary form(&m, &rows);
        form.FileName = file;
        form.ReadDates(end);
        form.BuildWorkbook(file);
    });
    const double button = Median(rounds, [&] { m.RunReportButton(QStringLiteral("BtTicketSummaryExcel"), nullptr); });
    const double raw = Median(rounds, [&] { WriteRaw(rows, work.filePath(QStringLiteral("raw.xlsx"))); });
    const qint64 size = QFileInfo(file).size();

    // Stock levels: every product of the mud company in every warehouse, as of today.
    const double stockButton = Median(rounds, [&] {
        m.RunReportButton(QStringLiteral("BtInventoryReconciliationAllWarehousestoExcelFileShort"), nullptr);
    });
    // The export leaves the work table's dataset closed; the table itself stays filled.
    const bool stockOpen = m.ThinWareHoUseMudStockTemp.Active() || ThinOpen(&m.ThinWareHoUseMudStockTemp, {});
    const int stockRows = stockOpen ? m.ThinWareHoUseMudStockTemp.RecordCount() : 0;
    if (!stockOpen)
        for (const auto& call : boxes.Calls())
            if (!call.Text.contains(QLatin1String("Ticket Summary"))) std::fprintf(stderr, "stock levels: %s\n", qPrintable(call.Text));
    const double stockBuild = !stockOpen ? 0 : Median(rounds, [&] {
        if (!m.ThinWareHoUseMudStockTemp.Active()) ThinOpen(&m.ThinWareHoUseMudStockTemp, {});
        m.ThinWareHoUseMudStockTemp.First();
        TFExcel_StockLevels form(&m);
        form.ExportToFile();
    });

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
    if (memoryRows == 0) {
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
    const double serverMs = Median(rounds, [&] { fetched = Fetch(*att, sql); });
    const std::string fill = "SELECT * FROM WAREMUDSTOCK_IFGROUPS_TO_TEMP(10, 1, 0, 0, '" +
                             start.toString(Qt::ISODate).toStdString() + "', '" + end.toString(Qt::ISODate).toStdString() +
                             "', '%')";
    const std::string table = "SELECT * FROM WAREHOUSEMUDSTOCK_TEMP ORDER BY CITY, HOUSE_NAME, PROD_GROUP, PROD_NAME, "
                              "PROD_CODE, UNITWEIGHT, DANGEROUSGOODS";
    int stockFetched = 0, stockKept = 0;
    // The fill and the read in one transaction, as the work table's rows live in it.
    const double stockServer = Median(rounds, [&] {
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

    std::printf("ticket summary: %d rows (%d in-process), %lld bytes\n", count, fetched, static_cast<long long>(size));
    Line("ticket summary build (rows to saved file)", build, serverMs, 1.5);
    Line("ticket summary button (click to saved file)", button, serverMs, 1.5);
    Line("ticket summary build vs straight libxlsxwriter", build, raw, 1.5);
    std::printf("stock levels: %d work table rows (%d in-process, %d products kept)\n", stockRows, stockFetched,
                stockKept);
    if (stockOpen) {
        Line("stock levels build (rows to saved file)", stockBuild, stockServer, 1.5);
        Line("stock levels button (click to saved file)", stockButton, stockServer, 1.5);
    }
    std::printf("ticket summary memory: %ldkB with 100000 rows vs %ldkB with 1000 = %.2fx (goal <= 1.2x)\n", own[1],
                own[0], double(own[1]) / double(own[0]));
    return 0;
}
