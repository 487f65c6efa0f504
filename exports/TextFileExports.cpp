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

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <memory>

namespace {

const char* const MonthlyParams = " (:PRODNAME, :USER_UNIQUENUM, :HOUSE_UNIQUENUM, :MUD_UNIQUENUM, :STARTDATE, :ENDDATE, :SORTORDER";

QString StockSQL(const QString& head, const QString& groupBy, const QString& orderBy)
{
    return QStringLiteral("SELECT ") + head +
           QStringLiteral("(SELECT HOUSE_NAME FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = :HOUSE_UNIQUENUM) HOUSE_NAME, "
                          "(SELECT MUD_NAME FROM MUDCOMPANIES WHERE MUD_UNIQUENUM = :MUD_UNIQUENUM) MUD_NAME FROM "
                          "GETMUDSTOCK_IFGROUPS (:HOUSE_UNIQUENUM, :MUD_UNIQUENUM, :IFGROUPS, :V, :C, :ENDDATE, "
                          ":USER_UNIQUENUM) GROUP BY ") +
           groupBy + QStringLiteral(" ORDER BY ") + orderBy;
}

const QString StockSums = QStringLiteral(
    "PROD_CODE, PROD_NAME, UNITWEIGHT, SUM(QTY_ALLOCATED) QTY_ALLOCATED, SUM(QTY_ONRETURN) QTY_ONRETURN, "
    "SUM(QTY_ONHAND) QTY_ONHAND, PROD_GROUP, PROD_STATUS, ");

/// A client dataset of the run, named as the menu's component so the column settings match.
/// The engine keeps the dataset; the run's rows go with the handle.
class TRunData {
public:
    explicit TRunData(TThinClientDataSet& data) : FData(&data) {}
    ~TRunData()
    {
        if (FData->Active()) FData->Close();
    }
    TRunData(const TRunData&) = delete;
    TRunData& operator=(const TRunData&) = delete;
    TThinClientDataSet* get() const { return FData; }
    TThinClientDataSet* operator->() const { return FData; }
    TThinClientDataSet& operator*() const { return *FData; }

private:
    TThinClientDataSet* FData;
};

TRunData MakeDataSet(TFWarehousesMenu* m, const QString& name, const QString& sql)
{
    return TRunData(TTextFileExport::Of(m).RunDataSet(name, sql));
}

QString Ymd(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

QDate Today() { return TextExportClock()().date(); }

/// The save dialog over the menu; the chosen folder is remembered.  Empty when cancelled.
QString AskTextFile(const QString& name, const QString& title, const QString& folderSetting)
{
    TTextSaveRequest request;
    // A "/" in a warehouse or mud company name must not propose a sub-folder.
    request.FileName = CleanFileNamePart(name);
    request.Title = title;
    request.Folder = ReadRegistryString(folderSetting);
    QString chosen = TextSaveDialog() ? TextSaveDialog()(request) : QString();
    if (chosen.isEmpty()) return {};
    // A dot inside the proposed name ("MudInventory.NM.NOR ...") would pass for an extension.
    if (!chosen.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive)) chosen += QLatin1String(".txt");
    WriteRegistryString(folderSetting, QFileInfo(chosen).absolutePath());
    return chosen;
}

/// Opens the output file and writes the dataset into it; false when no file was written
/// (then the dataset's tickets are taken off the processed list).
bool WriteDataSet(TTextFileExport& e, TThinClientDataSet& data, const QString& path)
{
    if (path.isEmpty() || !e.OpenOutput(path)) {
        e.ForgetTickets(data);
        return false;
    }
    e.ExportDataSet = &data;
    e.ExportDataSetName = data.Name;
    e.DoExportColumns();
    if (!e.LastFileWritten) e.ForgetTickets(data);
    return e.LastFileWritten;
}

// ---------------------------------------------------------------------------------------
// Monthly, all tickets and the accounting files

struct TAccountingKind {
    const char* Kind;
    bool MR;
    const char* Number;
};
const TAccountingKind NavisionKinds[] = {{"DT", false, "1"}, {"CT", false, "2"}, {"MR", true, "3"}, {"SR", false, "4"}};
const TAccountingKind AxKinds[] = {{"DT", false, "1"}, {"CT", false, "2"}, {"MR", true, "3"}, {"SR", false, "4"}, {"ST", false, "5"}};

void BtMonthlyProductReportOfAllProductsToFileClick(TFWarehousesMenu* m, QObject* sender, bool delimitedOnly, bool allTickets)
{
    if (ReportInProgress) return;
    const TReportGuard guard(m, sender);
    if (!guard) return;
    TTextFileExport& e = TTextFileExport::Of(m);
    e.DelimitedOnly = delimitedOnly;
    e.AllTicketsRun = allTickets;
    struct TClear {
        TTextFileExport& e;
        ~TClear() { e.DelimitedOnly = e.AllTicketsRun = e.NavisionExportRun = e.AxExportRun = false; }
    } clear{e};
    const TQVN_Session& s = QVN_Login();
    e.BeginRun(!e.AllTicketsRun);
    e.NavisionExportRun = s.NavisionExport;
    e.AxExportRun = s.AxExport;
    if (e.AxExportRun && sender && !sender->objectName().toUpper().contains(QLatin1String("BTAXEXPORT")))
        e.AxExportRun = false;
    m->CheckMonthlyOrderBy->setChecked(false);
    m->SetSortOrder();
    const int house = m->ReportHouseParameter();
    e.ReportStartDate = m->ReportStartDate;
    e.ReportEndDate = m->ReportEndDate;
    const QString start = UsDateText(e.ReportStartDate), end = UsDateText(e.ReportEndDate);
    const QString mudName = s.CurrentMudName;
    const QVariantList params = {QStringLiteral("%%"), s.UserUniqueNum, house, s.CurrentMudUniqueNum, start, end};

    if (!e.NavisionExportRun && !e.AxExportRun) {
        const QString name = e.AllTicketsRun ? QStringLiteral("ThinMonthlyAllTickets") : QStringLiteral("ThinMonthly");
        const QString proc = e.AllTicketsRun ? QStringLiteral("MONTHLYREPORT_WITH_FTS") : QStringLiteral("MONTHLYREPORT_A");
        auto data = MakeDataSet(m, name, QStringLiteral("SELECT * FROM ") + proc + QLatin1String(MonthlyParams) + QLatin1Char(')'));
        bool rows = false;
        if (s.CurrentMudUniqueNum == s.MudBuySellUniqueNum) rows = ThinOpen(data.get(), params + QVariantList{m->ReportSortCode});
        if (!rows) {
            ShowMessageBox(QStringLiteral("Nothing to File"), mtInformation, mbOK);
            return;
        }
        e.ExportTimeStamp = TextExportClock()();
        const QString path = e.AllTicketsRun
                                 ? AskTextFile(QStringLiteral("AllTickets") + Ymd(e.ReportEndDate),
                                               mudName + QStringLiteral(" All Tickets Report from ") + start +
                                                   QStringLiteral(" to ") + end,
                                               QStringLiteral("AllTicketsReport"))
                                 : AskTextFile(QStringLiteral("Monthly") + Ymd(e.ReportEndDate),
                                               mudName + QStringLiteral(" Report from ") + start + QStringLiteral(" to ") + end,
                                               QStringLiteral("MonthlyReport"));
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

    e.ExportTimeStamp = TextExportClock()();
    const bool navision = e.NavisionExportRun;
    QString folder;
    bool saved = false, exported = false;
    const auto& kinds = navision ? std::vector<TAccountingKind>(std::begin(NavisionKinds), std::end(NavisionKinds))
                                 : std::vector<TAccountingKind>(std::begin(AxKinds), std::end(AxKinds));
    const QString imperial = s.WarehouseOptionFlags.Imperial ? QStringLiteral("T") : QStringLiteral("F");
    for (const TAccountingKind& k : kinds) {
        const QString kind = QLatin1String(k.Kind);
        QString name, proc;
        if (navision) {
            name = k.MR ? QStringLiteral("ThinMonthlyNAV_MR") : QStringLiteral("ThinMonthlyNAV");
            proc = k.MR ? QStringLiteral("NAVISION_EXPORT_MR") : QStringLiteral("NAVISION_EXPORT");
        } else {
            name = k.MR ? QStringLiteral("ThinMonthlyAX_MR") : QStringLiteral("ThinMonthlyAX");
            proc = k.MR ? QStringLiteral("AX_EXPORT_MR") : QStringLiteral("AX_EXPORT");
        }
        auto data = MakeDataSet(m, name,
                                QStringLiteral("SELECT * FROM ") + proc + QLatin1String(MonthlyParams) +
                                    (navision ? QStringLiteral(")") : QStringLiteral(", :IMPERIAL)")));
        QVariantList values = params + QVariantList{QLatin1String(k.Number)};
        if (!navision) values << imperial;
        if (navision)
            e.NavisionTicketKind = kind;
        else
            e.AxTicketKind = kind;
        if (!ThinOpen(data.get(), values)) continue;
        const QString fileName =
            navision ? QStringLiteral("Nav") + e.ReportEndDate.toString(QStringLiteral("yyyyMMdd")) +
                           e.ExportTimeStamp.time().toString(QStringLiteral("hhmmss")) + kind + QStringLiteral(".txt")
                     : kind + QStringLiteral("S.") + Ymd(e.ReportStartDate) + QLatin1Char('.') + Ymd(e.ReportEndDate) +
                           QStringLiteral(".txt");
        const QString setting = navision ? QStringLiteral("Nav_DailyReport") : QStringLiteral("AX_DailyReport");
        QString path;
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
        saved = true;
        if (WriteDataSet(e, *data, path)) exported = true;
    }
    e.ShowExportCompleted(navision ? QStringLiteral("Navision Export complete.") : QStringLiteral("Ax Export complete."),
                          exported);
    if (exported) e.Apply_Processed_Locked_Tickets();
}

// ---------------------------------------------------------------------------------------
// Inventory and report files

enum TStockKind { skCount, skLocation, skProdNo };

void StockCountToFile(TFWarehousesMenu* m, QObject* sender, TStockKind kind)
{
    if (ReportInProgress) return;
    const TReportGuard guard(m, sender);
    if (!guard) return;
    TTextFileExport& e = TTextFileExport::Of(m);
    e.BeginRun(true);
    const TQVN_Session& s = QVN_Login();
    QString name, sql, stem, setting;
    switch (kind) {
    case skCount:
        name = QStringLiteral("ThinProduct");
        sql = StockSQL(StockSums + QStringLiteral("CAST(QTYPALLET AS INTEGER) QTYPALLET, DANGEROUSGOODS, "),
                       QStringLiteral("PROD_GROUP, PROD_NAME, PROD_CODE, UNITWEIGHT, PROD_STATUS, QTYPALLET, DANGEROUSGOODS"),
                       QStringLiteral("PROD_GROUP,PROD_NAME,PROD_CODE"));
        stem = QStringLiteral("MudInventory.");
        setting = QStringLiteral("InventoryReport");
        break;
    case skLocation:
        name = QStringLiteral("ThinProductLocation");
        sql = StockSQL(StockSums + QStringLiteral("LOCATION, "),
                       QStringLiteral("PROD_GROUP, PROD_NAME, PROD_CODE, UNITWEIGHT, PROD_STATUS, LOCATION"),
                       QStringLiteral("PROD_GROUP,PROD_NAME,PROD_CODE"));
        stem = QStringLiteral("MudInventoryLocation.");
        setting = QStringLiteral("InventoryLocationReport");
        break;
    case skProdNo:
        name = QStringLiteral("ThinProductProd_UniqueNum");
        sql = StockSQL(QStringLiteral("PROD_UNIQUENUM, ") + StockSums,
                       QStringLiteral("PROD_UNIQUENUM, PROD_GROUP, PROD_NAME, PROD_CODE, UNITWEIGHT, PROD_STATUS"),
                       QStringLiteral("PROD_GROUP,PROD_NAME,PROD_CODE,PROD_UNIQUENUM"));
        stem = QStringLiteral("MudInventoryByProdNo.");
        setting = QStringLiteral("InventoryReport");
        break;
    }
    auto data = MakeDataSet(m, name, sql);
    auto houses = MakeDataSet(m, QStringLiteral("ThinWarehouse_Users"),
                              QStringLiteral("SELECT W.HOUSE_UNIQUENUM, W.HOUSE_NAME FROM WAREHOUSE_USERS WU JOIN WAREHOUSES W ON "
                                             "W.HOUSE_UNIQUENUM = WU.HOUSE_UNIQUENUM WHERE WU.USER_UNIQUENUM = :USER_UNIQUENUM "
                                             "AND W.HOUSE_STATUS = 'T' AND W.TRAINING <> 'T' ORDER BY W.HOUSE_NAME"));
    auto wareId = MakeDataSet(m, QStringLiteral("ThinMudCompany_Warehouses"),
                              QStringLiteral("SELECT MUD_WARE_ID FROM MUDCOMPANY_WAREHOUSES WHERE MUD_UNIQUENUM = "
                                             ":MUD_UNIQUENUM AND HOUSE_UNIQUENUM = :HOUSE_UNIQUENUM"));
    const bool all = m->ReportsAllWarehouses();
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
            if (!all) {
                ShowMessageBox(QStringLiteral("No products found"), mtInformation, mbOK);
                return;
            }
            continue;
        }
        found = true;
        QString id;
        if (ThinOpen(wareId.get(), {s.CurrentMudUniqueNum, house}))
            id = wareId->FieldByName(QStringLiteral("MUD_WARE_ID"))->AsString().trimmed();
        const QString path = AskTextFile(stem + id + QLatin1Char('.') + s.CurrentMudName.left(3) + QLatin1Char(' ') + Ymd(Today()),
                                         houseName + QLatin1Char(' ') + s.CurrentMudName + QStringLiteral("Inventory Report"),
                                         setting);
        if (WriteDataSet(e, *data, path)) written = true;
    }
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
    bool MudToZero = false;
};

void ReportToFile(TFWarehousesMenu* m, QObject* sender, const std::function<TReportFile()>& make)
{
    if (ReportInProgress) return;
    const TReportGuard guard(m, sender);
    if (!guard) return;
    TTextFileExport& e = TTextFileExport::Of(m);
    e.BeginRun(true);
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
    if (!e.OpenOutput(path)) {
        e.ForgetTickets(*data);
        return;
    }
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
    auto menuOf = [](QWidget* w) { return qobject_cast<TFWarehousesMenu*>(w); };
    RegisterMenuExport(QStringLiteral("BtMonthlyProductReportOfAllProductsToFileClick"), [menuOf](QWidget* w, QObject* s) {
        if (auto* m = menuOf(w)) BtMonthlyProductReportOfAllProductsToFileClick(m, s, false, false);
    });
    RegisterMenuExport(QStringLiteral("BTNavisionExportClick"), [menuOf](QWidget* w, QObject* s) {
        if (auto* m = menuOf(w)) BtMonthlyProductReportOfAllProductsToFileClick(m, s, false, false);
    });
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
        const TStockKind kind = c.kind;
        RegisterMenuExport(QLatin1String(c.handler), [menuOf, kind](QWidget* w, QObject* s) {
            if (auto* m = menuOf(w)) StockCountToFile(m, s, kind);
        });
    }
    auto reg = [menuOf](const char* handler, std::function<TReportFile(TFWarehousesMenu*)> make) {
        RegisterMenuExport(QLatin1String(handler), [menuOf, make](QWidget* w, QObject* s) {
            if (auto* m = menuOf(w)) ReportToFile(m, s, [m, make] { return make(m); });
        });
    };
    reg("BtInventoryReconciliationAllWarehousestoFileDetailClick", [](TFWarehousesMenu* m) {
        const TQVN_Session& s = QVN_Login();
        TReportFile f;
        f.DataSetName = QStringLiteral("ThinProductAll");
        f.SQL = QStringLiteral(
            "SELECT CASE WHEN :IFGROUPS = 0 THEN I.PROD_GROUP ELSE '' END PROD_GROUP, I.PROD_NAME, I.PROD_CODE, "
            "I.DANGEROUSDESC, I.PACKAGEGROUP, I.PRIMARYCLASS, I.SUBCLASS1, I.SUBCLASS2, I.UN, I.UNITWEIGHT, "
            "I.QTY_ALLOCATED, I.QTY_ONRETURN, I.QTY_ONHAND, W.HOUSE_NAME, Y.MUD_WARE_ID FROM INVENTORY I JOIN WAREHOUSES "
            "W ON W.HOUSE_UNIQUENUM = I.HOUSE_UNIQUENUM AND W.TRAINING <> 'T' JOIN MUDCOMPANY_WAREHOUSES Y ON "
            "Y.HOUSE_UNIQUENUM = I.HOUSE_UNIQUENUM AND Y.MUD_UNIQUENUM = I.MUD_UNIQUENUM JOIN WAREHOUSE_USERS WU ON "
            "WU.HOUSE_UNIQUENUM = I.HOUSE_UNIQUENUM AND WU.USER_UNIQUENUM = COALESCE((SELECT FIRST 1 USER_UNIQUENUM FROM "
            "SESSION_VARS WHERE USER_CONNECTION = CURRENT_CONNECTION), 0) WHERE I.MUD_UNIQUENUM = :MUD_UNIQUENUM AND "
            "I.PROD_STATUS = 'T' AND (I.QTY_ALLOCATED <> :V OR I.QTY_ONRETURN <> :V OR I.QTY_ONHAND <> :V) AND ( :PAL = "
            "0 OR ( :PAL > 0 AND I.QTY_ONHAND > 0 ) OR ( :PAL < 0 AND I.QTY_ONHAND < 0 ) ) ORDER BY "
            "1,i.PROD_NAME,i.PROD_CODE,i.unitweight,Y.MUD_WARE_ID");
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
        QString sql = QStringLiteral("SELECT PROD_GROUP, PROD_NAME, PROD_CODE, UNITWEIGHT, DANGEROUSGOODS, TOTAL, "
                                     "TOTAL_ALLOCATED, TOTAL_ONRETURN");
        for (int n = 1; n <= 30; ++n)
            sql += QStringLiteral(", WAREID%1, STATUS%1, HOUSE_NAME%1, CITY%1, PROVINCE%1, INVENTA%1, INVENTB%1, INVENTC%1").arg(n);
        f.SQL = sql + QStringLiteral(" FROM WAREMUDSTOCK_IFGROUPS_NEW (:MUD_UNIQUENUM, :GROUPS, :CZ, :CP, :STARTDATE, "
                                     ":ENDDATE, :DANGEROUSGOODSREPORT)");
        f.Values = {s.CurrentMudUniqueNum, 0, 0, 0, UsDateText(m->ReportStartDate), UsDateText(m->ReportEndDate), QStringLiteral("%")};
        f.FileName = QStringLiteral("AllWarehousesShort") + Ymd(Today());
        f.Title = s.CurrentMudName + QStringLiteral(" Product Inventory All Warehouses");
        f.FolderSetting = QStringLiteral("AllWareHouseReportShort");
        f.EmptyText = QStringLiteral("Nothing to File");
        return f;
    });
    for (const bool van : {false, true}) {
        reg(van ? "BtMonthlyReportOfVTsToFileClick" : "BtMonthlyReportOfTTsToFileClick", [van](TFWarehousesMenu* m) {
            const TQVN_Session& s = QVN_Login();
            TReportFile f;
            f.DataSetName = van ? QStringLiteral("ThinVTTicketPrintItemsToFile") : QStringLiteral("ThinTTTicketPrintItemsToFile");
            f.SQL = QStringLiteral("SELECT TICKET_ID, TICKET_TYPE, ISSUEDATE, DATETIMECOMPLETED, REF_TICKET_ID, CUST_NAME, LSD, "
                                   "WELLNAME, RIG, VEH_ID, DRIVER_NAME, CARRIER_NAME, PURCHASEORDER, AFENUMBER, "
                                   "WORKORDERNUMBER, TICKET_ENTRYNO, SERV_TYPE, SERV_NAME, SERV_QTY, SERV_PRICE, SERV_TOTAL, "
                                   "TOTALPRICE FROM ") +
                    (van ? QStringLiteral("VT") : QStringLiteral("TT")) +
                    QStringLiteral("TICKETPRINTITEMSTOFILE(:P_HOUSE_UNIQUENUM, :P_START_DATE, :P_END_DATE)");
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
        f.SQL = QStringLiteral("SELECT DATA FROM RIG_EXPORT(:P_MUD_UNIQUENUM, :P_START_DATE, :P_END_DATE)");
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
        f.SQL = QStringLiteral("SELECT TICKET_UNIQUENUM, TICKET_TYPE, TICKET_ID, ISSUEDATE, DESCRIPTION, REF_TICKET_UNIQUENUM, "
                               "REF_TICKET_ID, WAREHOUSE_UNIQUENUM, WAREHOUSE_NAME, WAREHOUSE_ADDRESS, WAREHOUSE_CITY, "
                               "WAREHOUSE_PROVINCE, WAREHOUSE_COUNTRY, MUD_UNIQUENUM, MUD_NAME, DATETIMECOMPLETED, ADJUSTMENT, "
                               "VOID_STATUS, DATETIMEVOIDED, USER_NAME FROM VOIDREPORT_CES (:USER_UNIQUENUM, :HOUSE_UNIQUENUM, "
                               ":MUD_UNIQUENUM, :STARTDATE, :ENDDATE)");
        f.Values = {s.UserUniqueNum, m->ReportHouseParameter(), s.CurrentMudUniqueNum, UsDateText(m->ReportStartDate),
                    UsDateText(m->ReportEndDate)};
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
    RegisterAbortExportingFiles([] {
        if (!FWarehousesMenu) return false;
        auto* e = FWarehousesMenu->findChild<TTextFileExport*>(QStringLiteral("TextFileExport"), Qt::FindDirectChildrenOnly);
        return e && e->AbortExportingFiles(true);
    });
}
