// Pictures of the preview and the print dialog for a person to look at; runs only when
// QVN_SHOT_DIR names a folder.

#include <QApplication>
#include <QDir>
#include <QPixmap>

#include "TinyReport.h"
#include "platform/ui/ColorSpeedButton.h"

// Saves three PNG pictures: a three-page report previewed at page 2, a print dialog offering two
// printers with three copies requested, and a print dialog with an empty printer list. The rights,
// the ticket hook and the printer list are set before the window that shows them is built. The
// checks only prove that the preview takes the report and that each file is written; how the
// windows look is for the person opening them.
TEST_F(PreviewFixture, ScreensForReview)
{
    const QString dir = qEnvironmentVariable("QVN_SHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "QVN_SHOT_DIR not set";
    QDir().mkpath(dir);
    QVN_Login().RightsBlock.Set(urWarehouseUser, true);
    QVN_Login().PostingDateAllowed = true;
    PreviewHooks().CurrentTicket = []() -> std::optional<TPreviewTicket> {
        TPreviewTicket t;
        t.TicketUniqueNum = 1;
        t.TicketId = "DT00000001";
        t.TicketType = "DT";
        t.Void = "F";
        t.DateTimeCompleted = QDateTime::currentDateTime();
        return t;
    };
    PreviewHooks().TicketHasMsdsSheets = [](int) { return true; };
    TinyReport t("ppDTReport", 3, true);
    SetPostingRoutine(t.Report, [] { return true; });
    TppPrintPreview w;
    ASSERT_TRUE(w.BeforePreview(&t.Report));
    w.show();
    w.Preview()->Viewer()->Generate();
    w.Preview()->Viewer()->GotoPage(2);
    // Lets the pending show and layout events run, so the grab takes the settled window.
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(dir + "/preview.png"));

    TppPrintDialog::InstalledPrinters() = [] { return QStringList{"QVN_PDF", "Office"}; };
    TppPrintDialog d;
    d.Request.PrinterName = "QVN_PDF";
    d.Request.Copies = 3;
    d.Activate();
    d.show();
    QApplication::processEvents();
    EXPECT_TRUE(d.grab().save(dir + "/print-dialog.png"));

    TppPrintDialog::InstalledPrinters() = [] { return QStringList(); };
    TppPrintDialog none;
    none.Request.PrinterName = "Default";
    none.Activate();
    none.show();
    QApplication::processEvents();
    EXPECT_TRUE(none.grab().save(dir + "/print-dialog-no-printers.png"));
}
