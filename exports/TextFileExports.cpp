// The menu's text-file exports: the monthly, all-tickets, Navision and AX files of a date
// range, and the stock counts, truck and van ticket lists, rig and void files.  Each opens
// its dataset, asks for the file and hands the rows to the engine of TextFileExport.

#include "exports/TextFileExport.h"

#include "app/DataRoutines.h"
#include "app/ExportRegistry.h"
#include "app/MyMessages.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/UsFormats.h"
#include "app/Utils.h"
#include "exports/ExcelExport.h"
#include "exports/OutputFileWriter.h"
#include "exports/SiteProductSummaryFile.h"
#include "menu/ReportGuard.h"
#include "menu/WarehousesMenu.h"
#include "statements/StatementRegistry.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <memory>

namespace {

/// A client dataset of the run, named as the menu's component so the column settings match.
/// The engine keeps the dataset; the run's rows go with the handle.
class TRunData {
public:
    // Takes the address of a dataset the engine owns, so the handle must never delete it; it only
    // decides when the rows are let go.
    explicit TRunData(TThinClientDataSet& data) : FData(&data) {}
    // Runs on each way out of a run, early returns and loop continues included, so the kept
    // dataset is closed before the next run asks the engine for it by the same name.
    ~TRunData()
    {
        if (FData->Active()) FData->Close();
    }
    // Copying is barred because two handles on one dataset would close it twice, the first time
    // while the other still reads its rows. MakeDataSet can still return one by value, since the
    // handle is built directly in the caller's variable.
    TRunData(const TRunData&) = delete;
    TRunData& operator=(const TRunData&) = delete;
    TThinClientDataSet* get() const { return FData; }
    TThinClientDataSet* operator->() const { return FData; }
    TThinClientDataSet& operator*() const { return *FData; }

private:
    TThinClientDataSet* FData;
};

// The name picks the kept dataset, so two live handles with the same name would share one dataset,
// and the second call would close the rows under the first.
TRunData MakeDataSet(TFWarehousesMenu* m, const QString& name, const QString& sql)
{
    return TRunData(TTextFileExport::Of(m).RunDataSet(name, sql));
}

QString Ymd(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// Goes through the replaceable clock, so the dates in file names follow the same time source as
// the run's time stamp.
QDate Today() { return TextExportClock()().date(); }

/// The save dialog over the menu; the chosen folder is remembered.  Empty when cancelled.
QString AskTextFile(const QString& name, const QString& title, const QString& folderSetting)
{
    TTextSaveRequest request;
    // A "/" in a warehouse or mud company name must not propose a sub-folder.
    request.FileName = CleanFileNamePart(name);
    request.Title = title;
    // The dialog starts in the folder last stored under this setting; exports that pass the same
    // setting name therefore share one remembered folder.
    request.Folder = ReadRegistryString(folderSetting);
    // With no dialog function installed the result is an empty path, which callers handle as a
    // cancel.
    QString chosen = TextSaveDialog() ? TextSaveDialog()(request) : QString();
    if (chosen.isEmpty()) return {};
    // A dot inside the proposed name ("MudInventory.NM.NOR ...") would pass for an extension.
    if (!chosen.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive)) chosen += QLatin1String(".txt");
    // Reached only after a path was chosen, so a cancelled dialog leaves the remembered folder as
    // it was.
    WriteRegistryString(folderSetting, QFileInfo(chosen).absolutePath());
    return chosen;
}

/// Opens the output file and writes the dataset into it; false when no file was written
/// (then the dataset's tickets are taken off the processed list).
bool WriteDataSet(TTextFileExport& e, TThinClientDataSet& data, const QString& path)
{
    // An empty path short-circuits, so OpenOutput is not tried after a cancel. Both cases need the
    // dataset still open, because ForgetTickets takes the tickets from its TICKET_UNIQUENUM
    // column.
    if (path.isEmpty() || !e.OpenOutput(path)) {
        e.ForgetTickets(data);
        return false;
    }
    // DoExportColumns takes no arguments: it works on the engine's run state and expects the
    // output file to be open already. The component name goes along because the column settings
    // are keyed by it.
    e.ExportDataSet = &data;
    e.ExportDataSetName = data.Name;
    e.DoExportColumns();
    // DoExportColumns returns nothing, so the outcome is read from LastFileWritten. It is false
    // for any file not written whole, and those tickets must not stay listed as processed.
    if (!e.LastFileWritten) e.ForgetTickets(data);
    return e.LastFileWritten;
}

// ---------------------------------------------------------------------------------------
// Monthly, all tickets and the accounting files

struct TAccountingKind {
    const char* Kind;
    // Selects the separate "_MR" dataset and statement; the other kinds of a table share one
    // dataset and differ only in Number.
    bool MR;
    // Sent as text right after the six common parameters, so it must keep matching what the
    // statement expects at that place.
    const char* Number;
};
// The order of the entries is the order in which the files are asked for and written. The two
// tables have different lengths: AX has a fifth kind, ST.
const TAccountingKind NavisionKinds[] = {{"DT", false, "1"}, {"CT", false, "2"}, {"MR", true, "3"}, {"SR", false, "4"}};
const TAccountingKind AxKinds[] = {{"DT", false, "1"}, {"CT", false, "2"}, {"MR", true, "3"}, {"SR", false, "4"}, {"ST", false, "5"}};

// Serves four buttons. It first settles the run flags from the arguments and the session, then
// takes one of two paths: a single monthly or all-tickets file, or one file per accounting kind.
// Either path opens the rows before asking for a file name, so an empty result never brings up the
// save dialog.
void BtMonthlyProductReportOfAllProductsToFileClick(TFWarehousesMenu* m, QObject* sender, bool delimitedOnly, bool allTickets)
{
    if (ReportInProgress) return;
    const TReportGuard guard(m, sender);
    if (!guard) return;
    TTextFileExport& e = TTextFileExport::Of(m);
    e.DelimitedOnly = delimitedOnly;
    e.AllTicketsRun = allTickets;
    // The engine outlives the run, so flags left set would change the next export, such as a stock
    // count. The destructor resets them on every return below, including the early ones for no
    // rows or a cancelled dialog.
    struct TClear {
        TTextFileExport& e;
        ~TClear() { e.DelimitedOnly = e.AllTicketsRun = e.NavisionExportRun = e.AxExportRun = false; }
    } clear{e};
    const TQVN_Session& s = QVN_Login();
    // The argument is emptyLocks: an all-tickets run passes false, while the monthly and
    // accounting runs pass true.
    e.BeginRun(!e.AllTicketsRun);
    e.NavisionExportRun = s.NavisionExport;
    e.AxExportRun = s.AxExport;
    // A session with AxExport set still gets the plain file from other buttons: only a sender
    // whose object name contains BTAXEXPORT, in any case, keeps the AX path. A null sender leaves
    // the flag as the session set it. The Navision flag follows the session alone.
    if (e.AxExportRun && sender && !sender->objectName().toUpper().contains(QLatin1String("BTAXEXPORT")))
        e.AxExportRun = false;
    m->CheckMonthlyOrderBy->setChecked(false);
    m->SetSortOrder();
    const int house = m->ReportHouseParameter();
    e.ReportStartDate = m->ReportStartDate;
    e.ReportEndDate = m->ReportEndDate;
    const QString start = UsDateText(e.ReportStartDate), end = UsDateText(e.ReportEndDate);
    const QString mudName = s.CurrentMudName;
    // These six values open every statement below, and their order must match it. The plain files
    // add the sort code as a seventh; the accounting files add the kind's number, and AX one more
    // after that. Adding builds a new list, so params stays the same for each kind.
    const QVariantList params = {QStringLiteral("%%"), s.UserUniqueNum, house, s.CurrentMudUniqueNum, start, end};

    if (!e.NavisionExportRun && !e.AxExportRun) {
        const QString name = e.AllTicketsRun ? QStringLiteral("ThinMonthlyAllTickets") : QStringLiteral("ThinMonthly");
        auto data = MakeDataSet(m, name, StatementText(name));
        bool rows = false;
        // The statement is opened only when the current mud company is the session's
        // MudBuySellUniqueNum. For another company rows stays false and the user gets the same
        // message as for an empty result.
        if (s.CurrentMudUniqueNum == s.MudBuySellUniqueNum) rows = ThinOpen(data.get(), params + QVariantList{m->ReportSortCode});
        if (!rows) {
            ShowMessageBox(QStringLiteral("Nothing to File"), mtInformation, mbOK);
            return;
        }
        e.ExportTimeStamp = TextExportClock()();
        // Only the end date enters the proposed name: a range ending 2024-01-31 proposes
        // "Monthly2024-01-31" or "AllTickets2024-01-31", so two ranges with the same end propose
        // the same name. The start date shows only in the dialog title.
        const QString path = e.AllTicketsRun
                                 ? AskTextFile(QStringLiteral("AllTickets") + Ymd(e.ReportEndDate),
                                               mudName + QStringLiteral(" All Tickets Report from ") + start +
                                                   QStringLiteral(" to ") + end,
                                               QStringLiteral("AllTicketsReport"))
                                 : AskTextFile(QStringLiteral("Monthly") + Ymd(e.ReportEndDate),
                                               mudName + QStringLiteral(" Report from ") + start + QStringLiteral(" to ") + end,
                                               QStringLiteral("MonthlyReport"));
        // The tickets must be taken off here, before the return destroys the handle and closes the
        // rows they are read from.
        if (path.isEmpty()) {
            e.ForgetTickets(*data);
            return;
        }
        if (WriteDataSet(e, *data, path)) {
            e.ShowExportCompleted(QStringLiteral("Export complete."), true);
            e.Apply_Processed_Locked_Tickets();
        }
        return;
    }

    // Taken once before the loop, so all the files of one accounting run carry the same time in
    // their names however long the dialogs and writes take.
    e.ExportTimeStamp = TextExportClock()();
    const bool navision = e.NavisionExportRun;
    QString folder;
    bool saved = false, exported = false;
    // The two arrays have different types because their lengths differ, so each branch is turned
    // into a vector to give the conditional one common type. The const reference keeps the
    // temporary vector alive for the loop.
    const auto& kinds = navision ? std::vector<TAccountingKind>(std::begin(NavisionKinds), std::end(NavisionKinds))
                                 : std::vector<TAccountingKind>(std::begin(AxKinds), std::end(AxKinds));
    const QString imperial = s.WarehouseOptionFlags.Imperial ? QStringLiteral("T") : QStringLiteral("F");
    for (const TAccountingKind& k : kinds) {
        const QString kind = QLatin1String(k.Kind);
        const QString name = navision ? (k.MR ? QStringLiteral("ThinMonthlyNAV_MR") : QStringLiteral("ThinMonthlyNAV"))
                                      : (k.MR ? QStringLiteral("ThinMonthlyAX_MR") : QStringLiteral("ThinMonthlyAX"));
        // The handle is local to the pass, so the dataset is closed before the next kind asks for
        // it. DT, CT and SR use the same name and so also share one set of column settings; MR has
        // its own.
        auto data = MakeDataSet(m, name, StatementText(name));
        // For CT in a Navision run this gives seven values, the last being "2"; in an AX run an
        // eighth follows, "T" or "F" for the imperial option.
        QVariantList values = params + QVariantList{QLatin1String(k.Number)};
        if (!navision) values << imperial;
        if (navision)
            e.NavisionTicketKind = kind;
        else
            e.AxTicketKind = kind;
        // A kind without rows is skipped silently and makes no file, so the save dialog comes up
        // at the first kind that has rows, not necessarily at DT.
        if (!ThinOpen(data.get(), values)) continue;
        // For CT, a range of 2024-01-01 to 2024-01-31 and a run at 14:05:09, Navision gives
        // "Nav20240131140509CT.txt" and AX gives "CTS.2024-01-01.2024-01-31.txt".
        const QString fileName =
            navision ? QStringLiteral("Nav") + e.ReportEndDate.toString(QStringLiteral("yyyyMMdd")) +
                           e.ExportTimeStamp.time().toString(QStringLiteral("hhmmss")) + kind + QStringLiteral(".txt")
                     : kind + QStringLiteral("S.") + Ymd(e.ReportStartDate) + QLatin1Char('.') + Ymd(e.ReportEndDate) +
                           QStringLiteral(".txt");
        const QString setting = navision ? QStringLiteral("Nav_DailyReport") : QStringLiteral("AX_DailyReport");
        QString path;
        // Once one path has been chosen, the later kinds go to the same folder under their
        // generated names without a dialog. A file name the user typed thus applies to the first
        // file only. After a cancel saved is still false, so the next kind with rows asks again.
        if (saved) {
            path = QDir(folder).filePath(fileName);
        } else {
            path = AskTextFile(fileName,
                               mudName + QLatin1Char(' ') + kind + QStringLiteral(" Report from ") + start +
                                   QStringLiteral(" to ") + end,
                               setting);
            if (path.isEmpty()) {
                e.ForgetTickets(*data);
                continue;
            }
            folder = QFileInfo(path).absolutePath();
        }
        WriteRegistryString(setting, folder);
        // Set before the write, so a file that fails does not bring the dialog back: the folder
        // choice holds for the rest of the run.
        saved = true;
        if (WriteDataSet(e, *data, path)) exported = true;
    }
    // Called even when no file was written; exported tells the engine which case it is. It is true
    // as soon as one kind was written whole, even if others failed or were cancelled.
    e.ShowExportCompleted(navision ? QStringLiteral("Navision Export complete.") : QStringLiteral("Ax Export complete."),
                          exported);
    if (exported) e.Apply_Processed_Locked_Tickets();
}

// ---------------------------------------------------------------------------------------
// Inventory and report files

enum TStockKind { skCount, skLocation, skProdNo };

// Writes one file per warehouse: either the current one alone or, when the menu reports on all
// warehouses, each one the user's list returns. Both cases go through the same loop, and the kind
// only changes the dataset, the statement variant, the name stem and the remembered folder.
void StockCountToFile(TFWarehousesMenu* m, QObject* sender, TStockKind kind)
{
    if (ReportInProgress) return;
    const TReportGuard guard(m, sender);
    if (!guard) return;
    TTextFileExport& e = TTextFileExport::Of(m);
    e.BeginRun(true);
    const TQVN_Session& s = QVN_Login();
    QString name, variant, stem, setting;
    switch (kind) {
    case skCount:
        name = QStringLiteral("ThinProduct");
        variant = QStringLiteral("CAST_QTYPALLET");
        stem = QStringLiteral("MudInventory.");
        setting = QStringLiteral("InventoryReport");
        break;
    case skLocation:
        name = QStringLiteral("ThinProductLocation");
        variant = QStringLiteral("PROD_NAME_PROD_CODE");
        stem = QStringLiteral("MudInventoryLocation.");
        setting = QStringLiteral("InventoryLocationReport");
        break;
    case skProdNo:
        name = QStringLiteral("ThinProductProd_UniqueNum");
        stem = QStringLiteral("MudInventoryByProdNo.");
        setting = QStringLiteral("InventoryReport");
        break;
    }
    // Made once and reopened with other parameters for each warehouse, so the column settings stay
    // under one dataset name for the whole run.
    auto data = MakeDataSet(m, name, StatementText(name, variant));
    auto houses =
        MakeDataSet(m, QStringLiteral("ThinWarehouse_Users"), StatementText(QStringLiteral("ThinWarehouse_Users")));
    auto wareId = MakeDataSet(m, QStringLiteral("ThinMudCompany_Warehouses"),
                              StatementText(QStringLiteral("ThinMudCompany_Warehouses"),
                                            QStringLiteral("MUD_WARE_ID_MUDCOMPANY_WAREHOUSES")));
    const bool all = m->ReportsAllWarehouses();
    // The warehouses are copied out first, so the loop below no longer depends on the houses
    // dataset. If that dataset gives no rows the list stays empty, the loop is skipped and the
    // final message is shown.
    QList<QPair<int, QString>> list;
    if (all && ThinOpen(houses.get(), {s.UserUniqueNum}))
        for (houses->First(); !houses->Eof(); houses->Next())
            list << qMakePair(houses->FieldByName(QStringLiteral("HOUSE_UNIQUENUM"))->AsInteger(),
                              houses->FieldByName(QStringLiteral("HOUSE_NAME"))->AsString());
    if (!all) list << qMakePair(s.CurrentHouseUniqueNum, s.CurrentHouseName);
    bool written = false, found = false;
    for (const auto& [house, houseName] : list) {
        // A count lists each product under its group (0: with the groups).
        if (!ThinOpen(data.get(), {house, s.CurrentMudUniqueNum, 0, TFWarehousesMenu::ShowZeroValue, 0, UsDateText(m->ReportEndDate),
                                   s.UserUniqueNum})) {
            // With a single warehouse an empty count ends the run with its own message; among all
            // warehouses it is passed over so the others still get their files.
            if (!all) {
                ShowMessageBox(QStringLiteral("No products found"), mtInformation, mbOK);
                return;
            }
            continue;
        }
        found = true;
        // Stays empty when the company has no entry for this warehouse, and the proposed name then
        // simply lacks that part.
        QString id;
        if (ThinOpen(wareId.get(), {s.CurrentMudUniqueNum, house}))
            id = wareId->FieldByName(QStringLiteral("MUD_WARE_ID"))->AsString().trimmed();
        // Asked anew for each warehouse, unlike the accounting files. With id "NM", a company name
        // starting "NOR" and the day 2024-01-31, the count proposes "MudInventory.NM.NOR
        // 2024-01-31". A cancel skips only this warehouse: WriteDataSet gets an empty path and
        // returns false.
        const QString path = AskTextFile(stem + id + QLatin1Char('.') + s.CurrentMudName.left(3) + QLatin1Char(' ') + Ymd(Today()),
                                         houseName + QLatin1Char(' ') + s.CurrentMudName + QStringLiteral("Inventory Report"),
                                         setting);
        if (WriteDataSet(e, *data, path)) written = true;
    }
    // One written file is enough for the completion step. When rows were found but every file was
    // cancelled or failed, neither branch runs. The last message is reached only in an
    // all-warehouses run, as the single one has already returned.
    if (written) {
        e.ShowExportCompleted(QStringLiteral("Export complete."), true);
        e.Apply_Processed_Locked_Tickets();
    } else if (!found) {
        ShowMessageBox(QStringLiteral("No products found in any of your warehouses"), mtInformation, mbOK);
    }
}

/// One dataset, one file: the shared frame of the remaining members.
struct TReportFile {
    QString DataSetName, SQL;
    QVariantList Values;
    QString FileName, Title, FolderSetting, EmptyText;
    // When set, the session's current mud company is cleared once the output file is open.
    bool MudToZero = false;
};

void ReportToFile(TFWarehousesMenu* m, QObject* sender, const std::function<TReportFile()>& make)
{
    if (ReportInProgress) return;
    const TReportGuard guard(m, sender);
    if (!guard) return;
    TTextFileExport& e = TTextFileExport::Of(m);
    e.BeginRun(true);
    // Built only after the guard has let the run start, so the dates, check boxes and session
    // values are read for this click. It must also come before the mud company is cleared below,
    // since the values and titles use the session.
    const TReportFile f = make();
    auto data = MakeDataSet(m, f.DataSetName, f.SQL);
    if (!ThinOpen(data.get(), f.Values)) {
        ShowMessageBox(f.EmptyText, mtInformation, mbOK);
        return;
    }
    const QString path = AskTextFile(f.FileName, f.Title, f.FolderSetting);
    if (path.isEmpty()) {
        e.ForgetTickets(*data);
        return;
    }
    // The steps of WriteDataSet are spelled out here because the mud company has to be cleared
    // between opening the file and running the chooser.
    if (!e.OpenOutput(path)) {
        e.ForgetTickets(*data);
        return;
    }
    // Placed after both early returns, so a cancelled dialog or a file that cannot be created
    // leaves the current mud company alone. If the export itself fails later, it has already been
    // cleared.
    if (f.MudToZero) {
        // The truck and van lists belong to the warehouse: the run ends on its reports tab.
        QVN_Login().CurrentMudUniqueNum = 0;
    }
    e.ExportDataSet = data.get();
    e.ExportDataSetName = data->Name;
    e.DoExportColumns();
    if (!e.LastFileWritten) {
        e.ForgetTickets(*data);
        return;
    }
    e.ShowExportCompleted(QStringLiteral("Export complete."), true);
    e.Apply_Processed_Locked_Tickets();
}

}  // namespace

void RegisterTextFileExports()
{
    // Gives null for a widget that is not the warehouse menu, and each handler using it then does
    // nothing.
    auto menuOf = [](QWidget* w) { return qobject_cast<TFWarehousesMenu*>(w); };
    RegisterMenuExport(QStringLiteral("BtMonthlyProductReportOfAllProductsToFileClick"), [menuOf](QWidget* w, QObject* s) {
        if (auto* m = menuOf(w)) BtMonthlyProductReportOfAllProductsToFileClick(m, s, false, false);
    });
    // Passes the same arguments as the monthly button; whether Navision files come out is decided
    // by the session's NavisionExport flag inside the function.
    RegisterMenuExport(QStringLiteral("BTNavisionExportClick"), [menuOf](QWidget* w, QObject* s) {
        if (auto* m = menuOf(w)) BtMonthlyProductReportOfAllProductsToFileClick(m, s, false, false);
    });
    // Delimited only, even when the session or the sender's name turns the AX path off and the
    // plain monthly file is written instead.
    RegisterMenuExport(QStringLiteral("BTAxExportClick"), [menuOf](QWidget* w, QObject* s) {
        if (auto* m = menuOf(w)) BtMonthlyProductReportOfAllProductsToFileClick(m, s, true, false);
    });
    RegisterMenuExport(QStringLiteral("BtAllTicketsExportClick"), [menuOf](QWidget* w, QObject* s) {
        if (auto* m = menuOf(w)) BtMonthlyProductReportOfAllProductsToFileClick(m, s, true, true);
    });
    const struct {
        const char* handler;
        TStockKind kind;
    } counts[] = {{"BtInventoryReconciliationToFileClick", skCount},
                  {"BtInventoryReconciliationLocationToFileClick", skLocation},
                  {"BtInventoryReconciliationByProdNoToFileClick", skProdNo}};
    for (const auto& c : counts) {
        // Copied so the handler holds the value itself; the counts table is a local that is gone
        // when a button is pressed.
        const TStockKind kind = c.kind;
        RegisterMenuExport(QLatin1String(c.handler), [menuOf, kind](QWidget* w, QObject* s) {
            if (auto* m = menuOf(w)) StockCountToFile(m, s, kind);
        });
    }
    // Stores the builder, not its result: make runs with the clicked menu at each press, so one
    // registration serves every later run with fresh values.
    auto reg = [menuOf](const char* handler, std::function<TReportFile(TFWarehousesMenu*)> make) {
        RegisterMenuExport(QLatin1String(handler), [menuOf, make](QWidget* w, QObject* s) {
            if (auto* m = menuOf(w)) ReportToFile(m, s, [m, make] { return make(m); });
        });
    };
    reg("BtInventoryReconciliationAllWarehousestoFileDetailClick", [](TFWarehousesMenu* m) {
        const TQVN_Session& s = QVN_Login();
        TReportFile f;
        f.DataSetName = QStringLiteral("ThinProductAll");
        f.SQL = StatementText(f.DataSetName, QStringLiteral("AllWarehousesToFileDetail"));
        f.Values = {m->CheckGroups->isChecked() ? 0 : 1, s.CurrentMudUniqueNum, TFWarehousesMenu::ZeroParameter(m->CheckMudZero),
                    TFWarehousesMenu::BalanceSign(m->CheckMudPositive, m->CheckMudNegative)};
        f.FileName = QStringLiteral("AllWarehouses") + Ymd(Today());
        f.Title = s.CurrentMudName + QStringLiteral(" Product Inventory All Warehouses");
        f.FolderSetting = QStringLiteral("AllWareHouseReport");
        f.EmptyText = QStringLiteral("Nothing to File");
        return f;
    });
    reg("BtInventoryReconciliationAllWarehousestoFileShortClick", [](TFWarehousesMenu* m) {
        const TQVN_Session& s = QVN_Login();
        TReportFile f;
        f.DataSetName = QStringLiteral("ThinProductAllNew");
        f.SQL = StatementText(f.DataSetName);
        f.Values = {s.CurrentMudUniqueNum, 0, 0, 0, UsDateText(m->ReportStartDate), UsDateText(m->ReportEndDate), QStringLiteral("%")};
        f.FileName = QStringLiteral("AllWarehousesShort") + Ymd(Today());
        f.Title = s.CurrentMudName + QStringLiteral(" Product Inventory All Warehouses");
        f.FolderSetting = QStringLiteral("AllWareHouseReportShort");
        f.EmptyText = QStringLiteral("Nothing to File");
        return f;
    });
    // Both lists share one builder; van is captured by value because the loop variable no longer
    // exists when the handler runs.
    for (const bool van : {false, true}) {
        reg(van ? "BtMonthlyReportOfVTsToFileClick" : "BtMonthlyReportOfTTsToFileClick", [van](TFWarehousesMenu* m) {
            const TQVN_Session& s = QVN_Login();
            TReportFile f;
            // The dataset name and the statement name differ here: the first keys the column
            // settings, the second only finds the SQL.
            f.DataSetName = van ? QStringLiteral("ThinVTTicketPrintItemsToFile") : QStringLiteral("ThinTTTicketPrintItemsToFile");
            f.SQL = StatementText(van ? QStringLiteral("Select_VTTICKETPRINTITEMSTOFILE")
                                      : QStringLiteral("Select_TTTICKETPRINTITEMSTOFILE"));
            f.Values = {s.CurrentHouseUniqueNum, UsDateText(m->ReportWHStartDate), UsDateText(m->ReportWHEndDate)};
            f.FileName = s.CurrentHouseName + QLatin1Char(' ') + Ymd(m->ReportWHStartDate) + QStringLiteral(" to ") + Ymd(Today());
            f.Title = s.CurrentHouseName + (van ? QStringLiteral(" VT Truck Tickets") : QStringLiteral(" TT Truck Tickets"));
            f.FolderSetting = QStringLiteral("InventoryReport");
            f.EmptyText = van ? QStringLiteral("No VT Truck Tickets found") : QStringLiteral("No TT Truck Tickets found");
            f.MudToZero = true;
            return f;
        });
    }
    reg("BTRigExportClick", [](TFWarehousesMenu* m) {
        const TQVN_Session& s = QVN_Login();
        TReportFile f;
        f.DataSetName = QStringLiteral("ThinRigExport");
        f.SQL = StatementText(QStringLiteral("Select_RIG_EXPORT"));
        f.Values = {s.CurrentMudUniqueNum, UsDateText(m->ReportStartDate), UsDateText(m->ReportEndDate)};
        f.FileName = QStringLiteral("RigExport") + Ymd(Today());
        f.Title = s.CurrentMudName + QStringLiteral(" Rig OilCo Tickets Export");
        f.FolderSetting = QStringLiteral("RigExport");
        f.EmptyText = QStringLiteral("Nothing to File");
        return f;
    });
    reg("BTVoidReportToFileClick", [](TFWarehousesMenu* m) {
        const TQVN_Session& s = QVN_Login();
        TReportFile f;
        f.DataSetName = QStringLiteral("ThinVoidRep");
        f.SQL = StatementText(f.DataSetName);
        f.Values = {s.UserUniqueNum, m->ReportHouseParameter(), s.CurrentMudUniqueNum, UsDateText(m->ReportStartDate),
                    UsDateText(m->ReportEndDate)};
        // Named after the end of the range, not the day of the run, so repeating the report for
        // the same period proposes the same file name.
        f.FileName = QStringLiteral("Void") + Ymd(m->ReportEndDate);
        f.Title = s.CurrentMudName + QStringLiteral(" Report from ") + UsDateText(m->ReportStartDate) + QStringLiteral(" to ") +
                  UsDateText(m->ReportEndDate);
        f.FolderSetting = QStringLiteral("VoidReport");
        f.EmptyText = QStringLiteral("No Voided Tickets found");
        return f;
    });

    RegisterMenuExport(QStringLiteral("BTWellsitesProductSummaryToCSVFileExportClick"), [menuOf](QWidget* w, QObject* s) {
        if (auto* m = menuOf(w)) BTWellsitesProductSummaryToCSVFileExportClick(m, s);
    });
    // Looks the engine up by object name instead of calling Of, which would make one just to abort
    // nothing. Without a menu or an engine no file can be in progress, so the answer is false. The
    // name must stay equal to the one the engine carries, or a running export would not be found.
    RegisterAbortExportingFiles([] {
        if (!FWarehousesMenu) return false;
        auto* e = FWarehousesMenu->findChild<TTextFileExport*>(QStringLiteral("TextFileExport"), Qt::FindDirectChildrenOnly);
        return e && e->AbortExportingFiles(true);
    });
}
