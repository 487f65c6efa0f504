// "Maintain Users" as ADMIN reaches it in the real client: add a user manager, then a
// user with a password, rights, that manager, two mud companies and the
// current warehouse read/write; Post, close, open again: all there.  The access rights
// report goes through the preview and the print dialog to the CUPS queue QVN_PDF and is
// read back from the PDF cups-pdf wrote.  Then the new user logs in with his password
// and the menu shows what his rights allow, and no more.

#include "ClientRoad.h"

#include "app/DataRoutines.h"
#include "app/Preview.h"
#include "app/PrintDialog.h"
#include "app/PrintPreview.h"
#include "app/Session.h"
#include "masterdata/Users.h"
#include "menu/WarehousesMenu.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/report/Viewer.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/PopupMenu.h"
#include "support/PrivateCups.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>

namespace {

const QString RoadUser = QStringLiteral("ROADIE");
const QString RoadPassword = QStringLiteral("ROAD PASS 7");

class UsersRoad : public ClientRoad {
protected:
    void SetUp() override
    {
        // Before anything asks Qt for printers: libcups reads the scheduler's address once.
        Cups = &PrivateCups::Get();
        ClientRoad::SetUp();
        InstallReportWindows();
    }
    void TearDown() override
    {
        TppPrintDialog::SetExecuteHook(nullptr);
        qvn::report::TppReport::PreviewFactory() = nullptr;
        qvn::report::TppReport::PrintDialogFactory() = nullptr;
        ClientRoad::TearDown();
    }
    const PrivateCups* Cups = nullptr;
};

TwwCheckBox* Right(TFUsers& f, const char* name) { return f.GroupBoxClassification->findChild<TwwCheckBox*>(name); }

void ShowPage(TFUsers& f, TTabSheet* tab)
{
    f.GridUsersMouseDown();
    ASSERT_TRUE(f.PageControl->UserSelect(tab->PageIndex()));
}

/// The user's row of one access list, as "key:flag" lines sorted.
QStringList Rows(TThinClientDataSet& ds, const char* key, const char* flag)
{
    QStringList out;
    for (ds.First(); ds.Active() && !ds.Eof(); ds.Next())
        out << FieldText(ds, key) + ':' + (flag ? FieldText(ds, flag) : QString());
    out.sort();
    return out;
}

}  // namespace

TEST_F(UsersRoad, AUserAddedWithAccessStaysPrintsAndLogsInWithHisRights)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\"Maintain Users\" is shown to the superuser and user managers only");
    QStringList boxes;
    int house = 0;
    QString pdfText;
    TQVN_Login login;
    const bool ran = InMenu(login, "ADMIN", [&](TFBase& form) {
        auto& menu = static_cast<TFWarehousesMenu&>(form);
        SetMessageBoxHook([&](TMessageDialog& d) {
            boxes << d.Text();
            const int yes = d.ResultOf("&Yes");
            return yes != mrNone ? yes : d.DefaultResult();
        });
        house = QVN_Login().CurrentHouseUniqueNum;
        ASSERT_GT(house, 0);
        EXPECT_TRUE(menu.BtMaintainUsers->isVisible());
        const auto maintain = [&] { menu.BtMaintainUsers->Click(); };

        EXPECT_TRUE(WhileModal<TFUsers>(maintain, [&](TFUsers& f) {
            EXPECT_FALSE(menu.isVisible());  // the register hides the menu while shown
            // His manager first: a user manager of his own.
            f.BtInsertClick();
            f.ThinUsers.FieldByName("USER_NAME")->SetAsString("ROADBOSS");
            f.ThinUsers.FieldByName("USER_FULLNAME")->SetAsString("ROAD BOSS");
            f.ThinUsers.FieldByName("USER_PASSWORD")->SetAsString("BOSSPW");
            Right(f, "DBCUserManager")->click();
            f.BtPostClick();
            ASSERT_TRUE(f.ThinUsers.Locate("USER_NAME", "ROADBOSS", {})) << boxes.join(" | ").toStdString();
            ASSERT_EQ(FieldText(f.ThinUsers, "IS_MANAGER"), "T");

            f.BtInsertClick();
            ASSERT_EQ(f.ThinUsers.State(), dsInsert);
            f.ThinUsers.FieldByName("USER_NAME")->SetAsString("roadie");
            f.ThinUsers.FieldByName("USER_FULLNAME")->SetAsString("Road Runner");
            f.ThinUsers.FieldByName("USER_PASSWORD")->SetAsString(RoadPassword.toLower());
            for (const char* r : {"DBCWareHouse", "DBCCanVoidTickets", "DBCCanMakeDT", "DBCCanMakeST"})
                Right(f, r)->click();
            f.BtPostClick();
            ASSERT_TRUE(f.ThinUsers.Locate("USER_NAME", RoadUser, {})) << boxes.join(" | ").toStdString();
            const int key = f.SelectedUser();

            TMenuItem* boss = nullptr;
            for (int i = 0; i < f.GridUsers_ManagersPopupMenu->Count(); ++i)
                if (f.GridUsers_ManagersPopupMenu->Items(i)->Caption() == "ROAD BOSS")
                    boss = f.GridUsers_ManagersPopupMenu->Items(i);
            ASSERT_NE(boss, nullptr) << "the new manager is not in the managers menu";
            f.GridUsers_ManagersPopupMenuItemClick(boss);

            ShowPage(f, f.Tab_MudCompanies);
            // two of the companies that work at the current warehouse
            for (const char* mud : {"NORTHERN MUD LTD", "ROCKY DRILLING FLUIDS"}) {
                ASSERT_TRUE(f.ThinMudCompanies.Locate("MUD_NAME", mud, {})) << mud;
                f.DBGridMudCompaniesDblClick();
            }
            f.BtPostClick();
            ASSERT_TRUE(f.ThinUsers.Locate("USER_UNIQUENUM", key, {}));
            ShowPage(f, f.Tab_Warehouses);
            ASSERT_TRUE(f.ThinWarehouses.Locate("HOUSE_UNIQUENUM", house, {}));
            f.DBGridWareHousesDblClick();
            ASSERT_TRUE(f.ThinWarehouse_Users.Locate("HOUSE_UNIQUENUM", house, {}));
            f.ThinWarehouse_Users.Edit();
            f.ThinWarehouse_Users.FieldByName("W_IS_WAREHOUSE")->SetAsString("T");
            f.BtPostClick();
            EXPECT_FALSE(f.NeedToPost());
            f.close();  // from an access page back to the users first
            EXPECT_EQ(f.PageControl->ActivePage(), f.Tab_Users);
        }));
        EXPECT_EQ(FUsers, nullptr);
        EXPECT_TRUE(menu.isVisible());

        EXPECT_TRUE(WhileModal<TFUsers>(maintain, [&](TFUsers& f) {
            ASSERT_TRUE(f.ThinUsers.Locate("USER_NAME", RoadUser, {}));
            EXPECT_EQ(FieldText(f.ThinUsers, "USER_FULLNAME"), "Road Runner");
            EXPECT_EQ(FieldText(f.ThinUsers, "USER_PASSWORD"), RoadPassword);
            for (const char* r : {"DBCWareHouse", "DBCCanVoidTickets", "DBCCanMakeDT", "DBCCanMakeST"})
                EXPECT_TRUE(Right(f, r)->isChecked()) << r;
            for (const char* r : {"DBCUserManager", "DBCSubAdmin", "DBCCanMakeCT", "DBCMudCompany"})
                EXPECT_FALSE(Right(f, r)->isChecked()) << r;
            ASSERT_TRUE(HasRow(&f.ThinManagers));
            EXPECT_EQ(FieldText(f.ThinManagers, "MANAGER_NAME"), "ROADBOSS");
            ShowPage(f, f.Tab_MudCompanies);
            EXPECT_EQ(Rows(f.ThinMudCompany_Users, "MUD_NAME", nullptr),
                      (QStringList{"NORTHERN MUD LTD:", "ROCKY DRILLING FLUIDS:"}));
            ShowPage(f, f.Tab_Warehouses);
            EXPECT_EQ(Rows(f.ThinWarehouse_Users, "HOUSE_UNIQUENUM", "W_IS_WAREHOUSE"),
                      QStringList{QString::number(house) + ":T"});
            ASSERT_TRUE(f.PageControl->UserSelect(f.Tab_Users->PageIndex()));

            // "Print": the preview, its Print button, the dialog's QVN_PDF (or a file
            // where no scheduler runs).
            QTemporaryDir out;
            const QString fallback = out.filePath("rights.pdf");
            TppPrintDialog::SetExecuteHook([&](TppPrintDialog& d) {
                if (!Cups->Socket.isEmpty()) {
                    d.cbxPrinters->setCurrentIndex(d.cbxPrinters->findText("QVN_PDF"));
                    d.cbxPrintersChange();
                } else {
                    d.cbxPrintToFile->setChecked(true);
                    d.cbxPrintToFileClick();
                    d.edtPrintToFileName->setText(fallback);
                }
                d.btnOKClick();
            });
            // cups-pdf names the file after the job's title and id, and every run's scheduler
            // counts from 1: a file an earlier run left would hide this run's.
            const QString title = QString(QVN_Login().CurrentHouseName).replace(' ', '_') + "-UserAccessRights";
            for (const QString& old : JobFiles())
                if (old.startsWith(title + "-job_")) QFile::remove(CupsPdfFolder() + '/' + old);
            const QStringList before = JobFiles();
            const auto jobsBefore = Cups->Jobs();
            bool printed = false;
            // The preview generates its pages with the event loop running: print once it is done.
            EXPECT_TRUE(WhileModal<TppPrintPreview>(
                [&] { f.BtPrintClick(); },
                [&](TppPrintPreview& p) {
                    p.Preview()->RunPreviewAction(0);
                    printed = QVN_Login().ReportPrinted;
                },
                [](TppPrintPreview& p) { return !p.Preview()->Viewer()->Busy() && p.Preview()->Viewer()->PageCount() > 0; }));
            EXPECT_TRUE(printed);
            QString sent = fallback;
            if (!Cups->Socket.isEmpty()) {
                const TJobAttributes job = Cups->NextJob(jobsBefore);
                ASSERT_EQ(job.value("job-state"), "9") << "the job did not complete";
                EXPECT_TRUE(job.value("printer-uri").endsWith("/QVN_PDF")) << job.value("printer-uri").data();
                // cups-pdf's ghostscript pass may drop the text of subset fonts: the text is
                // read from the document the queue got, the pages from the file it wrote.
                sent = Cups->DocumentFile(job);
                const QString written = WrittenFile(before, title, job);
                ASSERT_FALSE(written.isEmpty()) << "no file from cups-pdf in " << CupsPdfFolder().toStdString();
                WaitUntil([&] { return qvn::pdf::PdfPageCount(written) > 0; }, 60000);
                EXPECT_EQ(qvn::pdf::PdfPageCount(written), qvn::pdf::PdfPageCount(sent));
                QFile::remove(written);
            }
            pdfText = qvn::pdf::PdfPageTexts(sent).join('\n');
        }));
    });
    ASSERT_TRUE(ran);
    for (const QString& b : boxes) EXPECT_FALSE(b.contains("Missing") || b.contains("First assign")) << b.toStdString();
    // The road's new user creates tickets here, with his two companies and no rights marks.
    const qsizetype at = pdfText.indexOf("User " + RoadUser);
    ASSERT_GE(at, 0) << pdfText.toStdString();
    EXPECT_TRUE(pdfText.startsWith("Active Warehouse User Access Rights as of ")) << pdfText.toStdString();
    const qsizetype next = pdfText.indexOf("\nUser ", at + 1);
    const QString mine = pdfText.mid(at, next < 0 ? -1 : next - at);
    EXPECT_TRUE(mine.contains("Can create tickets for")) << mine.toStdString();
    EXPECT_TRUE(mine.contains("NORTHERN MUD LTD") && mine.contains("ROCKY DRILLING FLUIDS")) << mine.toStdString();
    EXPECT_FALSE(mine.contains(" X")) << mine.toStdString();
    EXPECT_FALSE(mine.contains("Last Logon :")) << "he never logged on";

    // Logged off; in again as the new user with his password, typed as he likes it.
    TQVN_Login his;
    bool checked = false;
    const bool in = InMenu(
        his, RoadUser.toLower(),
        [&](TFBase& form) {
            auto& menu = static_cast<TFWarehousesMenu&>(form);
            checked = true;
            EXPECT_EQ(QVN_Login().CurrentHouseUniqueNum, house);
            EXPECT_TRUE(HasRight(urWarehouseStaff));
            EXPECT_FALSE(HasRight(urSuperUser));
            // no managing of users, warehouses or companies for him
            EXPECT_FALSE(menu.BtMaintainUsers->isVisible());
            EXPECT_FALSE(menu.BtMaintainWareHouses->isVisible());
            EXPECT_FALSE(menu.BtMaintainMudCompanies->isVisible());
            // his ticket rights: DT and ST open, CT shown but disabled
            for (TColorSpeedButton* b : {menu.BtDTPL, menu.BtSTPL}) {
                EXPECT_TRUE(b->isVisible() && b->isEnabled()) << b->objectName().toStdString();
                EXPECT_FALSE(b->Caption().endsWith(" Disabled")) << b->Caption().toStdString();
            }
            EXPECT_TRUE(menu.BtCTPL->Caption().endsWith(" Disabled")) << menu.BtCTPL->Caption().toStdString();
        },
        RoadPassword.toLower());
    EXPECT_TRUE(in && checked) << "the new user never reached the menu";
    EXPECT_TRUE(Terminated.isEmpty());
}
