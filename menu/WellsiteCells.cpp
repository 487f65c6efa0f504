// The LSD cells of the product-at-well-sites report: each drawn cell carries its well
// site's keys, and a click in the preview prints that site's summary of the product.

#include "app/AppError.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/UsFormats.h"
#include "menu/WarehousesMenu.h"
#include "menu/WarehousesMenuRows.h"
#include "menu/WellsiteCells.h"
#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"
#include "statements/StatementRegistry.h"

#include <QDateTime>
#include <QScopeGuard>

using namespace WarehousesMenuRows;
using namespace qvn::report;

void TFWarehousesMenu::BuildWellsiteCells()
{
    TThinClientSocket* socket = Socket();
    auto setup = [socket](TThinClientDataSet& ds, const char* name, const QString& sql) {
        ds.Name = QLatin1String(name);
        ds.SetSQLText(sql);
        if (socket) ds.SetThinClientSocket(socket);
    };
    setup(ThinProdDeliveredToWellsitesRep, "ThinProdDeliveredToWellsitesRep",
          StatementText(QStringLiteral("ThinProdDeliveredToWellsitesRep")));
    setup(ThinWellsiteReport_Vendor_Period, "ThinWellsiteReport_Vendor_Period",
          StatementText(QStringLiteral("ThinWellsiteReport_Vendor_Period"), QStringLiteral("V")));
}

namespace {

void WrongSender(const char* what, TppComponent* sender)
{
    ShowMessageBox(QStringLiteral("ppProdDeliveredToWellsitesRep\n") + QLatin1String(what) +
                       (sender ? sender->Name : QString()),
                   mtError, mbOK);
}

}  // namespace

void TFWarehousesMenu::ppLSDDrawCommandCreate(TppComponent* sender, TppDrawCommand& cmd)
{
    // While a customer or supplier product report shows, its cells carry nothing.
    if (QVN_Login().ShowingCustomerProducts) return;
    auto* text = dynamic_cast<TppDBText*>(sender);
    if (!text) {
        WrongSender("ppLSDDrawCommandCreate issued from incorrect object ", sender);
        return;
    }
    TppDataPipeline* pipe = text->Pipeline();
    if (!pipe) return;
    const int house = pipe->GetFieldValue(QStringLiteral("House_UniqueNum")).toInt();
    const int site = pipe->GetFieldValue(QStringLiteral("Site_Uniquenum")).toInt();
    // The preview's pages own the keys: they go with the pages, not with the menu.
    cmd.TagObject = std::make_shared<TmyWellsiteInfo>(nullptr, site, house);
}

void TFWarehousesMenu::ppLSDDrawCommandClick(TppComponent* sender, TppDrawCommand& cmd)
{
    const TQVN_Session& s = QVN_Login();
    // One product report at a time: no nested report from a click.
    if (s.ShowingCustomerProducts || s.ReprintFromTransactions || s.KeepProductNamesPlain) return;
    if (!dynamic_cast<TppDBText*>(sender)) {
        WrongSender("ppLSDClick issued from incorrect object ", sender);
        return;
    }
    const auto* info = qobject_cast<const TmyWellsiteInfo*>(cmd.TagObject.get());
    if (!info) return;
    if (!ppWellsiteReport) {
        NotYet(QStringLiteral("Well Site Product Summary"));
        return;
    }
    const QString product = Txt(&ThinProdDeliveredToWellsitesRep, "PROD_NAME");
    const QDate start = ReportStartDate, end = ReportEndDate;

    const QStringList saved = ThinWellsiteReport_Vendor_Period.SQL();
    // The rows of this open stay for the preview; the next open sends the plain text.
    const auto restore = qScopeGuard([this, saved] { ThinWellsiteReport_Vendor_Period.PutBackSQL(saved); });
    // The product goes as one more parameter: the list is made again from the text.
    ThinWellsiteReport_Vendor_Period.Params().Clear();
    ThinWellsiteReport_Vendor_Period.SetSQLText(StatementText(QStringLiteral("ThinWellsiteReport_Vendor_Period")));
    if (!ThinOpen(&ThinWellsiteReport_Vendor_Period,
                  {info->SiteUniqueNum, info->HouseUniqueNum, s.CurrentMudUniqueNum, QStringLiteral("P"), UsDateText(start),
                   UsDateText(end), product})) {
        ShowMessageBox(QStringLiteral("Found nothing to Print between ") + UsDateText(start) + QStringLiteral(" and ") +
                           UsDateText(end),
                       mtInformation, mbOK);
        return;
    }

    TppMemo* memos[4] = {ppWellsiteReport->Find<TppMemo>(QStringLiteral("ppWellLSD")),
                         ppWellsiteReport->Find<TppMemo>(QStringLiteral("ppWellName")),
                         ppWellsiteReport->Find<TppMemo>(QStringLiteral("ppWellRig")),
                         ppWellsiteReport->Find<TppMemo>(QStringLiteral("ppWellCompleted"))};
    for (TppMemo* m : memos)
        if (m) m->Lines.clear();
    QString lsd;
    if (DM) {
        TThinClientDataSet& q = DM->ThinQuery;
        q.Close();
        q.SetSQLText(StatementText(QStringLiteral("Select_SITES"), {}, {{QStringLiteral("VALUE"), info->SiteUniqueNum}}));
        q.Open();
        if (q.Active() && !q.IsEmpty()) {
            lsd = Txt(&q, "LSD");
            const QString lines[4] = {lsd, Txt(&q, "WELLNAME"), Txt(&q, "RIG"),
                                      Txt(&q, "WELLCOMPLETED") == QLatin1String("T") ? QStringLiteral("Y")
                                                                                     : QStringLiteral("N")};
            for (int i = 0; i < 4; ++i)
                if (memos[i]) memos[i]->Lines << lines[i];
        }
    }
    PrintReport(lsd + QStringLiteral("-WellsitesProductSummaryReport") + ReportStamp(QDateTime::currentDateTime()),
                *ppWellsiteReport, QStringLiteral("Tk_UserPrinter"), QStringLiteral("Tk_UserTray"),
                QStringLiteral("Tk_UserCopies"));
}
