// Pictures of the queue, the printer page, the notices and the administration tab for a
// person to look at (QVN_SHOT_DIR), with the PDFs the queue and " All Mud Co's" wrote.

#include "MenuHubFixture.h"

#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"

#include <QDir>
#include <QFile>
#include <QListWidget>

// Walks one menu through its pages in the order a user would and saves a numbered picture at each
// stop, with the PDFs written on the way. It checks nothing itself: without QVN_SHOT_DIR it skips,
// and the files are the result. The steps build on each other, since each picture shows the state
// the earlier clicks left, and the last part needs a new log-in as ADMIN.
TEST_F(MenuHubTest, ScreensForReview)
{
    const QString dir = qEnvironmentVariable("QVN_SHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "QVN_SHOT_DIR not set";
    QDir().mkpath(dir);
    auto shot = [&](QWidget* w, const char* name) {
        // Several passes are made because handling one event may post others, such as layouts and
        // repaints, that belong in the picture.
        for (int i = 0; i < 30; ++i) QCoreApplication::processEvents();
        w->grab().save(dir + QStringLiteral("/hub-") + QLatin1String(name) + QStringLiteral(".png"));
    };
    TFWarehousesMenu& m = Menu("CLERK");
    shot(&m, "1-warehouses");
    m.BtPrintQueueClick();
    m.ThinPrintQueue.First();
    // Two neighbouring records are selected, so the picture and the printing that follows deal
    // with more than one ticket.
    m.DBGridToPrintRO->SelectRecord();
    m.ThinPrintQueue.Next();
    m.DBGridToPrintRO->SelectRecord();
    m.DBGridToPrintROMouseUp();
    shot(&m, "2-queue");
    AnswerYes();
    m.MenuPrintSelectedTicketsClick();
    shot(&m, "3-queue-printed");
    // The files in Pdfs are numbered from 0 like the entries of PdfTexts, so entry 1 is 1.pdf.
    for (int i = 0; i < PdfTexts.size(); ++i)
        QFile::copy(Pdfs.filePath(QStringLiteral("%1.pdf").arg(i)), dir + QStringLiteral("/hub-ticket-%1.pdf").arg(i));
    m.BtCloseClick();
    m.PageControl->SetActivePage(m.Tab_Admin);
    m.PageControlChange();
    shot(&m, "4-admin");
    m.Tab_Prefixes->SetTabVisible(true);
    m.PageControl->SetActivePage(m.Tab_Prefixes);
    m.PageControlChange();
    shot(&m, "5-printers");
    m.BtCloseClick();
    m.Tab_ProdGroups->SetTabVisible(true);
    m.PageControl->SetActivePage(m.Tab_ProdGroups);
    m.PageControlChange();
    shot(&m, "5-product-groups");
    m.PageControl->SetActivePage(m.Tab_Warehouses);
    m.PageControlChange();
    m.GridWarehousesDblClick();
    m.ThinMudCompanies.Locate(QStringLiteral("MUD_NAME"), QStringLiteral("NORTHERN MUD LTD"), {});
    m.Fill_CheckListBox_Notice_Types();
    m.CheckListBox_Notice_Types->item(0)->setCheckState(Qt::Checked);
    m.CheckListBox_Notice_Types->item(2)->setCheckState(Qt::Checked);
    shot(&m, "6-notices");

    if (RoadKind() != TRoadKind::Superuser) return;  // " All Mud Co's" is the superuser's
    TFWarehousesMenu& admin = Menu("ADMIN");
    admin.PageControl->SetActivePage(admin.Tab_WarehouseReports);
    admin.PageControlChange();
    // The count before the click is also the number of the next file: with 2 PDFs written, the new
    // one is 2.pdf.
    const int before = PdfTexts.size();
    admin.BtAllMudCosClick(nullptr);
    if (PdfTexts.size() > before)
        QFile::copy(Pdfs.filePath(QStringLiteral("%1.pdf").arg(before)), dir + QStringLiteral("/hub-allmudcos.pdf"));
}
