// Two sessions of one program run at a shared counter, through the real login window:
// a clerk logs in, works and logs off, and the next user logs in on the same window.
// Nothing of the first session may show in the second: not its ticket copies, not its
// user's name in a window's caption, not its password.

#include "../e2e/ClientRoad.h"

#include "app/Preview.h"
#include "app/PrintDialog.h"
#include "app/PrintPreview.h"
#include "app/PrintingWiring.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "desks/Registration.h"
#include "desks/common/DeskFrame.h"
#include "desks/stock/RecipeEditor.h"
#include "masterdata/MudCompanies.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"

#include <QPointer>

namespace {

class SessionRoad : public ClientRoad {
protected:
    void SetUp() override
    {
        ClientRoad::SetUp();
        // No box ever waits for a user: each is answered with its default button and kept.
        Boxes = std::make_unique<TMessageBoxRecorder>();
        RegisterDeskLayer();
        InstallReportWindows();
        InstallPrintingHooks();
        TppPrintDialog::InstalledPrinters() = [] { return QStringList(); };
        WriteRegistryString("ZandorTicketsPath", Out.path());
        PrintMode = 0;
    }
    void TearDown() override
    {
        Poll.stop();
        TppPrintDialog::SetExecuteHook(nullptr);
        Boxes.reset();
        ClientRoad::TearDown();
    }

    /// The warehouse of the demo's posted tickets, as the menu sets it when picked.
    static void AtNisku()
    {
        TQVN_Session& s = QVN_Login();
        s.CurrentHouseUniqueNum = 1;
        s.CurrentHouseName = "NISKU WAREHOUSE";
        s.CurrentHouseCountry = "CANADA";
        s.ReprintMudFilter = "%%";
        s.ReprintPostedFilter = "%%";
    }

    /// Prints a posted ticket again from the reprint tab of its desk to `pdf`, as a clerk
    /// double clicks it and prints from the preview to a file; Written is the file's name
    /// afterwards (a desk may name it after the ticket).
    void Reprint(TFBase& menu, const QString& code, int ticket, const QString& pdf)
    {
        Written.clear();
        QVN_Login().DeskModeCode = code;
        std::unique_ptr<TFBase> made(CreateDesk(code, &menu));
        auto* desk = dynamic_cast<TDeskFrame*>(made.get());
        ASSERT_TRUE(desk) << code.toStdString();
        desk->show();
        QCoreApplication::processEvents();
        desk->GoToTab(desk->Tab_Reprint);
        QVN_Login().LookupRequested = true;
        desk->ELookUpReprint()->SetLookupText("#");
        ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", ticket, {})) << code.toStdString() << ' ' << ticket;
        TppPrintDialog::SetExecuteHook([pdf](TppPrintDialog& d) {
            d.cbxPrintToFile->setChecked(true);
            d.cbxPrintToFileClick();
            d.edtPrintToFileName->setText(pdf);
            d.btnOKClick();
        });
        Poll.disconnect();
        Poll.setInterval(10);
        QObject::connect(&Poll, &QTimer::timeout, [this] {
            for (QWidget* top : QApplication::topLevelWidgets())
                for (TppPreview* preview : top->findChildren<TppPreview*>()) {
                    QPointer<QWidget> form(preview->Form());
                    if (!form || !form->isVisible() || preview->Viewer()->Busy() || preview->Viewer()->PageCount() < 1)
                        continue;
                    Poll.stop();
                    preview->FBtnPrint->Click();
                    if (form && form->isVisible()) form->close();
                    return;
                }
        });
        Poll.start();
        desk->DBGridReprintDblClick();
        QCoreApplication::processEvents();
        Poll.stop();
        Written = QVN_Login().LastReportFileName;
        desk->close();
    }

    QStringList BoxTexts() const
    {
        QStringList t;
        for (const auto& c : Boxes->Calls()) t << c.Text;
        return t;
    }

    QTemporaryDir Out;
    QTimer Poll;
    QString Written;
    std::unique_ptr<TMessageBoxRecorder> Boxes;
};

struct TPrinted {
    QString Title;
    QStringList Pages;
};

}  // namespace

// A clerk prints a stock transfer and logs off; the next user's first receipt and
// adjustment carry their own title once, with their lines once, as they do in a
// session of their own.
TEST_F(SessionRoad, AReportOfTheLastSessionNeverPrintsInTheNext)
{
    TQVN_Login login;
    QString transfer;
    ASSERT_TRUE(InMenu(login, "CLERK", [&](TFBase& menu) {
        AtNisku();
        Reprint(menu, "ST", 1011, Out.filePath("transfer.pdf"));
        transfer = Written;
    }));
    ASSERT_TRUE(QFile::exists(transfer)) << BoxTexts().join(" / ").toStdString();
    ASSERT_TRUE(qvn::pdf::PdfPageTexts(transfer).join("\n").contains("STOCK TRANSFER"));

    const struct {
        const char* Code;
        int Ticket;
        const char* Title;
        const char* File;
    } prints[] = {{"MR", 1009, "MATERIAL RECEIVED", "receipt.pdf"}, {"AT", 1012, "ADJUSTMENT TICKET", "adjustment.pdf"}};
    QStringList written;
    ASSERT_TRUE(InMenu(login, "ADMIN", [&](TFBase& menu) {
        AtNisku();
        for (const auto& p : prints) {
            Reprint(menu, p.Code, p.Ticket, Out.filePath(p.File));
            written << Written;
        }
    }));
    ASSERT_EQ(written.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const auto& p = prints[i];
        const QStringList pages = qvn::pdf::PdfPageTexts(written[i]);
        ASSERT_FALSE(pages.isEmpty()) << p.File << ": " << BoxTexts().join(" / ").toStdString();
        EXPECT_EQ(pages.size(), 1) << p.File << ": one copy, one page\n" << pages.join("\n----\n").toStdString();
        const QString all = pages.join("\n");
        EXPECT_EQ(all.count(p.Title), 1) << p.File << "\n" << all.toStdString();
        EXPECT_FALSE(all.contains("STOCK TRANSFER")) << p.File << "\n" << all.toStdString();
    }
}

// The windows made once for the whole run name the user of the session they show in.
TEST_F(SessionRoad, AWindowMadeForTheWholeRunNamesTheUserOfTheSessionItShowsIn)
{
    TQVN_Login login;
    std::unique_ptr<TFMudCompanies> picker(new TFMudCompanies());
    std::unique_ptr<TFProdMakeARecipe> recipe(new TFProdMakeARecipe(nullptr));
    const QList<QWidget*> windows = {picker.get(), recipe.get()};
    for (const char* user : {"CLERK", "ADMIN"}) {
        QStringList titles;
        ASSERT_TRUE(InMenu(login, user, [&](TFBase&) {
            AtNisku();
            for (QWidget* w : windows) {
                w->show();
                QCoreApplication::processEvents();
                titles << w->windowTitle();
                w->hide();
            }
        }));
        ASSERT_EQ(titles.size(), windows.size());
        for (const QString& title : titles)
            EXPECT_TRUE(title.endsWith(QStringLiteral("User: ") + RoadLoginName(user))) << user << ": " << title.toStdString();
    }
}

// Log off leaves the login window with the user's name, never the password: the next
// person at the counter cannot log in as the last one with a click.
TEST_F(SessionRoad, LogOffClearsThePassword)
{
    TQVN_Login login;
    ASSERT_TRUE(InMenu(login, "ADMIN", [](TFBase&) {}));
    EXPECT_EQ(login.EPassword->text(), QString());
    EXPECT_EQ(login.EUserName->text(), RoadLoginName("ADMIN"));

    // A click on Login now asks for the password instead of opening the last session.
    TMessageBoxRecorder boxes;
    bool menuShown = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (TFBase* menu = login.FWarehousesMenu.data(); menu && menu->isVisible()) {
            menuShown = true;
            menu->done(QDialog::Rejected);
        }
    });
    poll.start();
    login.BtNameClick();
    poll.stop();
    EXPECT_FALSE(menuShown);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls().front().Text, "UserName and Password required");
}
