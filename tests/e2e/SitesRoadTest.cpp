// The well-site register as ADMIN reaches it in the real client: at a warehouse in the
// USA that keeps counties, "Edit LSD #'s" in the warehouse menu, add a site with a
// customer, a county and directions, fill its rig sheet, paste its map, Post, close, open
// again: all there.  Both of its reports go through the preview and the print dialog to
// the CUPS queue QVN_PDF (or a PDF file where no scheduler runs) and are read back.
// Then CLERK, whose demo rights let him edit well sites, opens the same register.

#include "ClientRoad.h"

#include "app/DataRoutines.h"
#include "app/FDBMemo.h"
#include "app/Preview.h"
#include "app/PrintDialog.h"
#include "app/PrintPreview.h"
#include "app/Session.h"
#include "masterdata/Counties.h"
#include "masterdata/Customers.h"
#include "masterdata/Sites.h"
#include "menu/WarehousesMenu.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/report/Viewer.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/PageControl.h"
#include "support/PrivateCups.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>

namespace {

// The key of the site this file adds. It is typed in lower case, looked up in this upper-case
// form, used in SQL and printed. W is its only letter, so lower-casing changes just that
// character. The slash matters where a print file is named after it.
const QString RoadLsd = QStringLiteral("07-12-045-23W4/00");

// Fixture for the register's tests. Each test logs in with InMenu and drives the modal forms from
// callbacks; the fixture adds direct SQL and a printing path that ends either in the CUPS queue or
// in a PDF file.
class SitesRoad : public ClientRoad {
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
        // The hook and both factories are static and would outlive the test, so they are cleared
        // before the base fixture is torn down. The hook also holds references to locals of
        // PrintThroughTheQueue, which makes a leftover one dangling.
        TppPrintDialog::SetExecuteHook(nullptr);
        qvn::report::TppReport::PreviewFactory() = nullptr;
        qvn::report::TppReport::PrintDialogFactory() = nullptr;
        ClientRoad::TearDown();
    }
    // Runs one statement over BaseFormSocket, the client's own connection, and commits it at once.
    // The data set needs its socket before the statement is run.
    static void Exec(const QString& sql)
    {
        TThinClientDataSet q;
        q.Name = QStringLiteral("ThinScratch");
        q.SetThinClientSocket(BaseFormSocket);
        q.ExecuteSQLText(sql);
        CommitRetain();
    }
    /// Prints the register's current tab's report through the preview and the print
    /// dialog; the text of what was printed, empty when nothing was.
    QString PrintThroughTheQueue(TFSites& f, const QString& kind)
    {
        // The temporary folder goes when this method returns. The fallback PDF lies in it, so its
        // text is read in the return statement, while the folder still exists.
        QTemporaryDir out;
        const QString fallback = out.filePath("site.pdf");
        // The hook stands in for the user at the print dialog. It has to be in place before
        // BtPrintClick, because the dialog comes up inside RunPreviewAction further down. An empty
        // Socket selects the PDF file instead of the queue.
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
        // cups-pdf names the file after the job's title, the LSD's slash made "_".
        const QString title = QString(RoadLsd).replace('/', '_') + kind;
        // Files left under the same title are removed before the folder is listed, so a file from
        // an earlier print cannot pass for this one. Both the file list and the job list must be
        // taken before printing starts, since the new file and job are told apart by comparing
        // with them.
        for (const QString& old : JobFiles())
            if (old.startsWith(title)) QFile::remove(CupsPdfFolder() + '/' + old);
        const QStringList before = JobFiles();
        const auto jobsBefore = Cups->Jobs();
        bool printed = false;
        // The first callable opens the preview, the second acts on it, and the last says when it
        // is ready: the viewer is idle and has at least one page. ReportPrinted is read straight
        // after the print action, while the preview is still at hand.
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
            // Job state 9 is "completed" in IPP; a cancelled or aborted job has a different number
            // and fails here.
            EXPECT_EQ(job.value("job-state"), "9") << "the job did not complete";
            sent = Cups->DocumentFile(job);
            const QString written = WrittenFile(before, title, job);
            EXPECT_FALSE(written.isEmpty()) << "no file from cups-pdf in " << CupsPdfFolder().toStdString();
            if (!written.isEmpty()) {
                // The file can appear in the folder before it is completely written, so the test
                // waits up to 60 seconds until it reads as a PDF with pages. Only then is its page
                // count compared with that of the document sent to the queue.
                WaitUntil([&] { return qvn::pdf::PdfPageCount(written) > 0; }, 60000);
                EXPECT_EQ(qvn::pdf::PdfPageCount(written), qvn::pdf::PdfPageCount(sent));
                QFile::remove(written);
            }
        }
        TppPrintDialog::SetExecuteHook(nullptr);
        // The text comes from the document handed to the scheduler, or from the fallback file. The
        // copy written by cups-pdf is checked by page count only and is already deleted.
        return qvn::pdf::PdfPageTexts(sent).join('\n');
    }
    // Borrowed from PrivateCups::Get() and not deleted here; null until SetUp has run.
    const PrivateCups* Cups = nullptr;
};

// Switches the register to a tab. The change handler is called after the page is set, so it runs
// with the new tab already active.
void ShowTab(TFSites& f, TTabSheet* tab)
{
    f.PageControl->SetActivePage(tab);
    f.PageControlChange();
}

QImage RoadMap()
{
    QImage map(320, 200, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so the background is filled before anything is drawn.
    map.fill(QColor(230, 226, 200));
    QPainter p(&map);
    p.setPen(QPen(Qt::darkGray, 5));
    p.drawLine(0, 100, 320, 100);
    p.setPen(QPen(Qt::red, 3));
    p.drawRect(200, 30, 60, 40);
    return map;
}

}  // namespace

// The register is visited twice. The first visit enters everything and closes; the second changes
// nothing, but looks the site up, compares its fields and prints both reports. The printed texts
// are kept outside the callbacks and checked after the menu has ended.
TEST_F(SitesRoad, ASiteAddedWithItsRigSheetAndMapStaysAndPrints)
{
    REQUIRE_KIND(TRoadKind::Staff, "the menu's sites tab shows only for staff at a current warehouse");
    QStringList boxes;
    QString rigText, mapText;
    TQVN_Login login;
    const bool ran = InMenu(login, "ADMIN", [&](TFBase& form) {
        auto& menu = static_cast<TFWarehousesMenu&>(form);
        // Questions with a Yes button are answered with yes and other boxes with their default, so
        // no box stops the run. The texts are collected to explain a failed assertion and to be
        // checked at the end.
        SetMessageBoxHook([&](TMessageDialog& d) {
            boxes << d.Text();
            const int yes = d.ResultOf("&Yes");
            return yes != mrNone ? yes : d.DefaultResult();
        });
        // The warehouse keeps USA counties; chosen again, the menu takes that over.
        const int house = QVN_Login().CurrentHouseUniqueNum;
        // A fatal assertion in a called function returns from that function only; this wrapper
        // makes such a failure stop the present callback too.
        ASSERT_NO_FATAL_FAILURE(
            AsOwner(QStringLiteral("UPDATE WAREHOUSES SET COUNTRY = 'USA', ADD_USA_COUNTY = 'T' WHERE HOUSE_UNIQUENUM = %1")
                        .arg(house)));
        // The update did not go through this data set, so it is reopened to fetch the changed row
        // before the warehouse is chosen again.
        DM->ThinWarehouses.ReopenKeepPosition();
        ASSERT_TRUE(DM->ThinWarehouses.Locate("HOUSE_UNIQUENUM", house, {}));
        menu.GridWarehousesRowChanged();
        menu.GridWarehousesDblClick();
        ASSERT_TRUE(QVN_Login().UseUSACounties);
        // Going to the LSD tab is what opens the register. When the register closes, the menu is
        // back on the warehouses tab, as checked below, so the same steps can open it a second
        // time.
        const auto editSites = [&] {
            menu.PageControl->SetActivePage(menu.Tab_LSD);
            menu.PageControlChange();
        };

        EXPECT_TRUE(WhileModal<TFSites>(editSites, [&](TFSites& f) {
            EXPECT_FALSE(menu.isVisible());
            EXPECT_TRUE(f.RegisterMode);
            EXPECT_TRUE(f.PCounty->isVisible());
            EXPECT_EQ(f.LTitle->text(), "Legal Site Detail");
            f.BtInsertClick();
            TDataSet& list = DM->ThinSitesAll;
            ASSERT_EQ(list.State(), dsInsert) << boxes.join(" | ").toStdString();
            // The site is typed as "07-12-045-23w4/00", and the field takes whatever the edit then
            // holds. After the post it is looked up as "07-12-045-23W4/00".
            f.DBLSD->setText(RoadLsd.toLower());
            list.FieldByName("LSD")->SetAsString(f.DBLSD->text());
            list.FieldByName("WELLNAME")->SetAsString("ROAD LEDUC 7-12");
            list.FieldByName("RIG")->SetAsString("ENSIGN 412");
            f.BtPostClick();
            ASSERT_TRUE(list.Locate("LSD", RoadLsd, {})) << boxes.join(" | ").toStdString();

            // The pickers open as modal forms on top of the register, hence the nested calls. In
            // each, Locate puts the cursor on the wanted row and the double click takes that row.
            EXPECT_TRUE(WhileModal<TFCustomers>([&] { f.BtCustomerClick(); }, [](TFCustomers& c) {
                EXPECT_EQ(c.BCustomer_LSD->text(), "LSD: " + RoadLsd);
                c.ELookUp->SetLookupText("#");
                ASSERT_TRUE(c.DSPick.DataSet()->Locate("MUD_NAME", "BOREAL OIL CORP", {}));
                c.DBGridDblClick();
            }));
            EXPECT_TRUE(WhileModal<TFCounties>([&] { f.BTCountyClick(); }, [](TFCounties& c) {
                c.ELookUp->SetLookupText("#");
                ASSERT_TRUE(c.DSPick.DataSet()->Locate("COUNTY_NAME", "WILLIAMS", {}));
                c.DBGridDblClick();
            }));
            f.BtPostClick();
            // The site is located again after each change that may have moved the cursor, so that
            // the next edit lands on this site and not on a neighbour.
            ASSERT_TRUE(list.Locate("LSD", RoadLsd, {}));
            EXPECT_TRUE(WhileModal<TFDBMemo>([&] { f.DBDirectionsClick(); }, [](TFDBMemo& m) {
                EXPECT_EQ(m.windowTitle(), "Directions");
                m.Memo->setPlainText("HWY 16 WEST 12 KM; NORTH ON RR 233 -- \"GATE 4\"");
                m.BtSaveClick();
            }));
            ASSERT_TRUE(list.Locate("LSD", RoadLsd, {}));

            ShowTab(f, f.TabRigSheet);
            // Fields can be assigned only while the data set is editing or inserting.
            // BtInsertClick saw to that for the new site; here the posted record has to be put
            // into edit mode first.
            list.Edit();
            list.FieldByName("VAN_ID1")->SetAsString("VAN 17");
            list.FieldByName("GELTYPE")->SetAsString("GOLD SEAL");
            list.FieldByName("DOLLYPADS")->SetAsString("T");
            list.FieldByName("INVOICETO")->SetAsString("BOREAL OIL CORP");
            list.Post();
            f.BtPostClick();

            ShowTab(f, f.TabMap);
            // The map takes the user's route through the clipboard. It is saved with its own
            // button and the record is then posted, after which NeedToPost must be false, so
            // closing leaves nothing pending.
            QGuiApplication::clipboard()->setImage(RoadMap());
            EXPECT_TRUE(f.PasteMap(QGuiApplication::clipboard()->mimeData()));
            f.BtLogoSaveClick();
            f.BtPostClick();
            EXPECT_FALSE(f.NeedToPost());
            f.BtCloseClick();  // back to the LSD tab first
            EXPECT_EQ(f.PageControl->ActivePage(), f.TabPick);
            f.BtCloseClick();
        }));
        EXPECT_TRUE(menu.isVisible());
        EXPECT_EQ(menu.PageControl->ActivePage(), menu.Tab_Warehouses);

        // A delivery to the site, as a desk posts it: the rig sheet needs one.
        const QStringList site = Column("SELECT SITE_UNIQUENUM FROM SITES WHERE LSD = '" + RoadLsd + "'");
        ASSERT_EQ(site.size(), 1);
        // arg() replaces every occurrence of a marker, so %2 makes the site both the sold-to and
        // the ship-to site of the ticket, while %1 is the current warehouse.
        Exec(QStringLiteral("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, TICKET_ID, POSTED, HOUSE_UNIQUENUM, "
                            "MUD_UNIQUENUM, CUST_UNIQUENUM, SOLDTOSITE_UNIQUENUM, SHIPTOSITE_UNIQUENUM, "
                            "REF_TICKET_UNIQUENUM) VALUES (99771, 'DP', 'DT99771', 'F', %1, 10, 20, %2, %2, 0)")
                 .arg(house)
                 .arg(site[0]));

        EXPECT_TRUE(WhileModal<TFSites>(editSites, [&](TFSites& f) {
            f.ELookUp->SetLookupText("07-12-045");
            TDataSet& list = DM->ThinSitesAll;
            ASSERT_TRUE(list.Locate("LSD", RoadLsd, {}));
            EXPECT_EQ(FieldText(list, "WELLNAME"), "ROAD LEDUC 7-12");
            EXPECT_EQ(FieldText(list, "CUST_NAME"), "BOREAL OIL CORP");
            EXPECT_EQ(f.BtCustomer->Caption(), "BOREAL OIL CORP");
            EXPECT_TRUE(f.BTCounty->Caption().startsWith("County: WILLIAMS")) << f.BTCounty->Caption().toStdString();
            // The semicolon and the double quotes are there on purpose of the comparison: the text
            // must come back character for character.
            EXPECT_EQ(FieldText(list, "DIRECTIONS"), "HWY 16 WEST 12 KM; NORTH ON RR 233 -- \"GATE 4\"");
            EXPECT_EQ(FieldText(list, "VAN_ID1"), "VAN 17");
            EXPECT_FALSE(list.FieldByName("LOGODATE")->IsNull());
            ShowTab(f, f.TabRigSheet);
            // The open tab decides which report the print button runs, and the suffix must match
            // that report's title, or the file from cups-pdf is not found.
            rigText = PrintThroughTheQueue(f, "-RigSheetReport");
            ShowTab(f, f.TabMap);
            EXPECT_TRUE(f.BtLogoLoad->isVisible());
            mapText = PrintThroughTheQueue(f, "-RigSheetMap");
        }));
        // Asked of the database, not of the register's data set. A missing row gives an empty
        // string, which converts to 0 and fails as well.
        EXPECT_GT(Column("SELECT LOGOSIZE FROM SITES WHERE LSD = '" + RoadLsd + "'").value(0).toInt(), 0);
    });
    ASSERT_TRUE(ran);
    for (const QString& b : boxes) EXPECT_FALSE(b.contains("not yet available")) << b.toStdString();
    EXPECT_TRUE(rigText.contains("RIG SHEET")) << rigText.toStdString();
    EXPECT_TRUE(rigText.contains(RoadLsd)) << rigText.toStdString();
    EXPECT_TRUE(rigText.contains("GOLD SEAL")) << rigText.toStdString();
    EXPECT_TRUE(rigText.contains("VAN 17")) << rigText.toStdString();
    EXPECT_TRUE(mapText.contains("SITE MAP")) << mapText.toStdString();
    EXPECT_TRUE(mapText.contains("GATE 4")) << mapText.toStdString();
}

TEST_F(SitesRoad, ClerkEditsWellSitesAsHisDemoRightsAllow)
{
    TQVN_Login login;
    // Stays false if the callback stops early at the tab check or the register never opens, so the
    // last expectation catches both.
    bool opened = false;
    const bool ran = InMenu(login, "CLERK", [&](TFBase& form) {
        auto& menu = static_cast<TFWarehousesMenu&>(form);
        SetMessageBoxHook([](TMessageDialog& d) { return d.DefaultResult(); });
        // CLERK reaches the register through this tab, so it has to be visible before the test
        // switches to it. Nothing is entered or posted in this test.
        ASSERT_TRUE(menu.Tab_LSD->TabVisible());
        opened = WhileModal<TFSites>(
            [&] {
                menu.PageControl->SetActivePage(menu.Tab_LSD);
                menu.PageControlChange();
            },
            [](TFSites& f) {
                // The demo clerk may edit well sites: the register, not the who-may button.
                EXPECT_TRUE(f.BtInsert->isVisible());
                EXPECT_FALSE(f.BtCreateRecipes->isVisible());
                EXPECT_FALSE(DM->ThinSitesAll.ReadOnly);
                EXPECT_TRUE(f.DBWellCheckCompleted->isEnabled());  // warehouse staff
            });
    });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(opened);
}
