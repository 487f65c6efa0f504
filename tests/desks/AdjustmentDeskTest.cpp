// The adjustment desk against a real thinserver on the demo database: an adjustment typed
// on the list, its mud company picked, a posted delivery ticket referenced with its well
// site, signed lines of two owners, printed through the preview (stock moves once by the
// signed quantities, one AT number); and what a clerk may do wrong on the way.

#include "DeskFixture.h"

#include "app/FDBMemo.h"
#include "desks/stock/AdjustmentDesk.h"
#include "desks/stock/StockTicketReport.h"
#include "masterdata/MudCompanies.h"
#include "masterdata/Registration.h"
#include "menu/Registration.h"
#include "menu/WarehousesMenu.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <algorithm>
#include <map>
#include <gtest/gtest.h>

namespace {

// Runs act on the next visible modal window of type T. The call that opens such a window blocks in
// its own event loop, so the timer has to be started before that call; it then ticks inside the
// loop every 10 ms until the active modal widget casts to T. The caller must hold the returned
// pointer until the window has been handled, because destroying the timer disarms it.
template <class T>
std::unique_ptr<QTimer> WhenModal(std::function<void(T&)> act)
{
    auto timer = std::make_unique<QTimer>();
    // The handler keeps a raw pointer to the timer. That holds because the connection belongs to
    // the timer and ends with it, even after the unique_ptr has moved to the caller.
    QTimer* t = timer.get();
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, [t, act] {
        auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!w || !w->isVisible()) return;
        // Stopped before act runs: act may click something that spins the event loop again, and a
        // timer still running would then call act a second time on the same window.
        t->stop();
        act(*w);
    });
    t->start();
    return timer;
}

// The stock the adjustments move: the mud company's caustic soda and the wholesaler's barite.
constexpr int OwnCaustic = 102;
constexpr int WholesalerBarite = 128;

// Fixture that holds one adjustment desk at a time and drives it as a clerk would, through its
// tabs, lookups, buttons and preview. A usual test calls Open, MakeAdjustment, Describe,
// TwoOwnerLines and Print in that order, since each works on what the one before left open.
// Results are read back from the server with Stock, TicketRow and Numbered and compared with
// values taken at the start of the test, not with fixed amounts.
class AdjustmentDeskTest : public DeskTest {
protected:
    // A read-only user makes adjustment tickets of the mud companies he may adjust.
    std::pair<TRoadKind, const char*> LeastKind() const override
    {
        return {TRoadKind::Customer, "the adjustment list opens for staff, the superuser and warehouse users who may "
                                     "make adjustment tickets; a mud company user is none of them"};
    }
    void SetUp() override
    {
        DeskTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so it is asked for here;
        // otherwise the update below would run for a test that is not going to run.
        if (IsSkipped()) return;
        // Northern Mud buys and sells through Western Barite: the line tab starts on the
        // wholesaler's stock and "Switch Inv" turns to the mud company's own.
        AsOwner("UPDATE MUDCOMPANIES SET MUDBUYSELL_UNIQUENUM = 40 WHERE MUD_UNIQUENUM = 10");
    }
    // Undoes SetUp's change before the base logs off. The desk goes first, while its connection is
    // still up. Mud company 10 is then pointed back to itself, which needs both the socket and the
    // data module. An exception from that update is swallowed so that the base log off still runs.
    void LogOff() override
    {
        Adjust.reset();
        if (Socket && Dm) {
            try {
                AsOwner("UPDATE MUDCOMPANIES SET MUDBUYSELL_UNIQUENUM = 10 WHERE MUD_UNIQUENUM = 10");
            } catch (...) {
            }
        }
        DeskTest::LogOff();
    }

    // Replaces the desk by a new one for the given code; the tests expect "AP" to start on the
    // adjustment list and "AT" on the reprint tab. The old desk is destroyed first, so pointers
    // from an earlier Open are dead after this call. The code must be in the session before
    // CreateDesk. The result is null when what was created is not an adjustment desk.
    TFAdjustmentDesk* Open(const QString& code)
    {
        Adjust.reset();
        Session->DeskModeCode = code;
        TFBase* made = CreateDesk(code, nullptr);
        Adjust.reset(dynamic_cast<TFAdjustmentDesk*>(made));
        if (!Adjust) {
            delete made;
            return nullptr;
        }
        Adjust->show();
        QCoreApplication::processEvents();
        return Adjust.get();
    }

    // Saves a picture of the widget as name.png when QVN_SHOT_DIR is set and does nothing
    // otherwise, so no check may depend on it. Pending events are processed first to let the
    // widget finish its layout and painting.
    static void Shot(QWidget* w, const QString& name)
    {
        const QString dir = qEnvironmentVariable("QVN_SHOT_DIR");
        if (dir.isEmpty() || !w) return;
        QDir().mkpath(dir);
        QCoreApplication::processEvents();
        w->grab().save(dir + "/" + name + ".png");
    }
    // Returns the text of all pages joined by line breaks, and leaves a copy of the PDF beside the
    // screenshots when their directory is set.
    static QString PdfText(const QString& path)
    {
        const QString dir = qEnvironmentVariable("QVN_SHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            // QFile::copy refuses to overwrite, so a copy left by an earlier run has to go first
            // or the old file would stay.
            QFile::remove(dir + "/" + QFileInfo(path).fileName());
            QFile::copy(path, dir + "/" + QFileInfo(path).fileName());
        }
        return qvn::pdf::PdfPageTexts(path).join("\n");
    }
    // Arms a timer that waits for the report's preview, presses its Print button the given number
    // of times and closes it. It has to be called before the action that opens the preview. The
    // timer lives in Previews, so it outlasts this call, and the next call replaces one that never
    // saw a preview, as happens after a refused print.
    void PressPrint(qvn::report::TppReport& report, int presses = 1)
    {
        Previews = std::make_unique<QTimer>();
        QTimer* t = Previews.get();
        t->setInterval(10);
        QObject::connect(t, &QTimer::timeout, [t, &report, presses] {
            TppPreview* p = TppPreview::ForReport(&report);
            // The preview can exist before its pages do. Waiting until the viewer is idle and
            // holds at least one page keeps the click from landing on an unfinished report.
            if (!p || p->Viewer()->Busy() || p->Viewer()->PageCount() < 1) return;
            t->stop();
            Shot(p->Form(), "adjustment-preview");
            // A press of Print may close and delete the preview, so both objects are watched by
            // QPointer. With two presses the second is made if the preview outlived the first, and
            // the form is closed here if it is still showing.
            QPointer<TppPreview> alive(p);
            QPointer<QWidget> form(p->Form());
            for (int i = 0; i < presses && alive; ++i) alive->FBtnPrint->Click();
            if (form && form->isVisible()) form->close();
        });
        t->start();
    }
    // Adds one line the way a clerk does: look the product up, double-click it in the stock list,
    // type the signed quantity and press the key. The product must be in the stock of the owner
    // shown at that moment. A failed assertion returns from this helper alone, so callers run on
    // and find out from their own checks.
    void AddLine(TFAdjustmentDesk* desk, const QString& product, const QString& qty)
    {
        // Raised before each lookup text these tests set from code, to have the text treated as a
        // request to search.
        Session->LookupRequested = true;
        desk->ELookUpInventory->SetLookupText(product);
        ASSERT_TRUE(Dm->ThinInventory.Locate("PROD_NAME", product, {})) << product.toStdString();
        desk->DBGridInventoryDblClick();
        desk->Eqty->setText(qty);
        desk->EqtyKeyPress();
    }

    /// A new adjustment typed on the list and opened for NORTHERN MUD LTD; its key.
    int MakeAdjustment(TFAdjustmentDesk* desk, const QString& id)
    {
        // Returns to the list first, so that the insert works there whatever tab the desk was on.
        desk->GoToTab(desk->Tab_Orders);
        // Answers the question that users without the adjustment right get before a new row. The
        // answer is cleared right after the click so that it can't reply to a later question
        // unnoticed.
        Boxes->SetAnswer("Yes");
        desk->BtInsertClick();
        Boxes->SetAnswer(QString());
        desk->ThinOrders.FieldByName("TICKET_ID")->SetAsString(id);
        desk->BtPostClick();
        // Finds the row again after the post to read its stored key. EXPECT is used here because
        // the ASSERT macros can't stand in a function that returns a value; the callers that
        // depend on the key assert on it themselves.
        EXPECT_TRUE(desk->ThinOrders.Locate("TICKET_ID", id, {})) << BoxTexts().join(" / ").toStdString();
        const int key = FieldInt(desk->ThinOrders, "TICKET_UNIQUENUM");
        EXPECT_GT(key, 0);
        // Armed before the double-click, which opens the mud company picker and blocks in it. If
        // the company is missing, the picker is closed, so the test fails on the tab check below
        // instead of hanging.
        auto mud = WhenModal<TFMudCompanies>([](TFMudCompanies& p) {
            if (DM->ThinMudCompanies.Locate("MUD_NAME", "NORTHERN MUD LTD", {})) p.DBGridDblClick();
            else p.close();
        });
        desk->DBGridOrdersDblClick();
        EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_Ticket) << BoxTexts().join(" / ").toStdString();
        return key;
    }
    // Writes the description directly into the header record and then posts through the desk. The
    // adjustment must be the open ticket, as it is after MakeAdjustment. A blank description would
    // later be refused at posting.
    void Describe(TFAdjustmentDesk* desk, const QString& text)
    {
        Dm->ThinTickets.Edit();
        Dm->ThinTickets.FieldByName("DESCRIPTION")->SetAsString(text);
        Dm->ThinTickets.Post();
        desk->BtPostClick();
    }
    /// The -3 of the wholesaler's barite, then "Switch Inv" and +12.5 of the own caustic soda.
    void TwoOwnerLines(TFAdjustmentDesk* desk)
    {
        desk->GoToTab(desk->Tab_Products);
        // SetUp made company 40 the one that mud company 10 buys and sells through, so the tab
        // starts on 40. The barite has to be added before the switch and the caustic soda after
        // it, since the lookup searches the shown owner's stock.
        EXPECT_EQ(desk->InventoryOwnerText, "40");
        AddLine(desk, "BARITE", "-3");
        desk->BTSwitchClick();
        EXPECT_EQ(desk->InventoryOwnerText, "10");
        AddLine(desk, "CAUSTIC SODA", "12.5");
    }
    // Prepares the target file and the preview timer before pressing Print, because that click
    // runs through posting, preview and file dialog before it returns. A refused posting shows no
    // preview, and the waiting timer then does nothing.
    void Print(TFAdjustmentDesk* desk, const QString& pdf, int presses = 1)
    {
        Dialog(pdf);
        PressPrint(desk->ppDTReport, presses);
        desk->BtPrintClick();
        QCoreApplication::processEvents();
    }

    // On-hand quantities of the two watched products by product key, to four decimals. Whole maps
    // are compared to prove that nothing moved, and single entries to prove by how much it did.
    std::map<int, double> Stock()
    {
        std::map<int, double> out;
        for (const QString& r : Rows(QString("SELECT PROD_UNIQUENUM, CAST(QTY_ONHAND AS NUMERIC(18,4)) FROM INVENTORY WHERE "
                                             "PROD_UNIQUENUM IN (%1, %2)")
                                         .arg(OwnCaustic)
                                         .arg(WholesalerBarite))) {
            const QStringList c = r.split('|');
            out[c[0].toInt()] = c[1].toDouble();
        }
        return out;
    }
    // Type, posted flag, number and id in one text, such as "AP F 0 ADJ ROAD 1" for a new
    // adjustment. Nulls are replaced because one null would make the whole concatenation null. The
    // id may hold blanks, so it is read with section(' ', 3), which runs to the end; left(4) gives
    // type and posted flag.
    QString TicketRow(int ticket)
    {
        return Scalar(QString("SELECT TICKET_TYPE || ' ' || COALESCE(POSTED, 'F') || ' ' || COALESCE(TICKET_NO, 0) || ' ' || "
                              "COALESCE(TICKET_ID, '') FROM TICKETS WHERE TICKET_UNIQUENUM = %1")
                          .arg(ticket));
    }
    // Counts numbered adjustments both prepared and posted, so a number stored on a ticket whose
    // final post failed counts as well. A rise of one over a test shows that repeated prints took
    // a single number.
    int Numbered() { return Scalar("SELECT COUNT(*) FROM TICKETS WHERE TICKET_TYPE IN ('AP', 'AT') AND TICKET_NO > 0").toInt(); }
    /// A posted delivery of Northern Mud to a well site, the one the road references.
    int SiteDelivery()
    {
        // House 1 and mud company 10 match the session's warehouse and the company MakeAdjustment
        // picks, so the delivery appears in the desk's issued list. The ordering makes FIRST 1
        // give the same delivery each time. The caller checks for a key above 0.
        return Scalar("SELECT FIRST 1 TICKET_UNIQUENUM FROM TICKETS WHERE TICKET_TYPE = 'DT' AND POSTED = 'T' AND "
                      "COALESCE(VOID, 'F') <> 'T' AND HOUSE_UNIQUENUM = 1 AND MUD_UNIQUENUM = 10 AND SOLDTOSITE_UNIQUENUM > 0 "
                      "ORDER BY TICKET_UNIQUENUM")
            .toInt();
    }

    /// Logs user in as the fixture logs ADMIN in, at Nisku.
    void AsUser(const QString& user)
    {
        // A fatal failure inside Login returns from Login alone; the wrapper ends this function
        // too, so nothing below runs without a session.
        ASSERT_NO_FATAL_FAILURE(Login(user));
        // A fresh recorder keeps the questions put to the previous user out of the checks for this
        // one.
        Boxes = std::make_unique<TMessageBoxRecorder>();
        // Cleared before the three layers register again, so that a second login in the same test
        // starts from empty registries.
        ClearFormRegistries();
        RegisterMasterDataLayer();
        RegisterMenuLayer();
        RegisterDeskLayer();
        InstallReportWindows();
        InstallPrintingHooks();
        PrintMode = 0;
        Session->CurrentHouseUniqueNum = 1;
        Session->CurrentHouseName = "NISKU WAREHOUSE";
        Session->ReprintMudFilter = "%%";
        Session->ReprintPostedFilter = "%%";
        // Comes last, when the session already names the warehouse this user works in.
        UpdateSessionVars();
    }

    // The open desk. Open and LogOff reset it, and the raw pointers the tests hold are valid until
    // then.
    std::unique_ptr<TFAdjustmentDesk> Adjust;
    // The timer of the latest PressPrint; replacing it disarms the one before.
    std::unique_ptr<QTimer> Previews;
};

}  // namespace

// The road: a referenced adjustment with its well site, -3 of the wholesaler's barite and
// +12.5 of the own caustic soda, printed with Print pressed twice: posted once as AT with
// one number, each owner's stock moved by exactly its signed quantity; the PDF reads back
// the signed quantities and the A/T id.  Printed again from the reprint tab and from the
// print queue, nothing moves.
TEST_F(AdjustmentDeskTest, AReferencedAdjustmentPostsOnceAndMovesStockBySignedQuantities)
{
    const int delivery = SiteDelivery();
    ASSERT_GT(delivery, 0) << "the demo holds a posted delivery to a well site";
    TFAdjustmentDesk* desk = Open("AP");
    ASSERT_TRUE(desk);
    EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_Orders);
    // Both baselines are read before the adjustment exists, so every later comparison covers the
    // whole road from the list to the last reprint.
    const auto before = Stock();
    const int numbered = Numbered();
    const int key = MakeAdjustment(desk, "ADJ ROAD 1");
    ASSERT_GT(key, 0);
    EXPECT_EQ(TicketRow(key), "AP F 0 ADJ ROAD 1");
    EXPECT_EQ(desk->BtAdjust->Caption(), "Select ticket to adjust");
    // isVisibleTo asks whether the control is hidden within its tab and does not depend on the
    // windows above being on screen, so the check concerns the control's own state.
    EXPECT_FALSE(desk->DBAfeNumber->isVisibleTo(desk->Tab_Ticket)) << "reference controls hidden without a reference";

    // The reference: the issued tickets, the delivery chosen with its well site.
    desk->BtAdjustClick();
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Issued);
    ASSERT_TRUE(desk->ThinIssued.Locate("TICKET_UNIQUENUM", delivery, {})) << desk->ThinIssued.RecordCount();
    Shot(desk, "adjustment-issued");
    // Accepts the question about the referenced ticket's well site, which the double-click brings
    // up. With "No" the reference is taken without its site, as a later test shows.
    Boxes->SetAnswer("Yes");
    desk->DBGridIssuedDblClick();
    Boxes->SetAnswer(QString());
    EXPECT_TRUE(BoxTexts().contains("Also adjust the product counts\rat the referenced ticket dedicated Wellsite ?"));
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Ticket);
    const QString refId = Scalar(QString("SELECT TICKET_ID FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(delivery));
    EXPECT_EQ(desk->BtAdjust->Caption(), "Clear " + refId + " Reference");
    // The one button has two jobs: with tag 1 its next click clears the reference instead of
    // opening the issued list.
    EXPECT_EQ(desk->BtAdjustTag, 1);
    EXPECT_TRUE(desk->DBAfeNumber->isVisibleTo(desk->Tab_Ticket));
    EXPECT_TRUE(desk->GLSDSoldTo->isVisibleTo(desk->Tab_Ticket));
    const QString soldToLsd = Scalar(QString("SELECT S.LSD FROM TICKETS D JOIN SITES S ON S.SITE_UNIQUENUM = "
                                             "D.SOLDTOSITE_UNIQUENUM WHERE D.TICKET_UNIQUENUM = %1")
                                         .arg(delivery))
                                  .trimmed();
    ASSERT_FALSE(soldToLsd.isEmpty());
    EXPECT_EQ(desk->BtSoldToLsd->Caption(), soldToLsd) << "the well site's LSD names the Sold To group";
    EXPECT_TRUE(desk->BtSoldToLsd->isVisibleTo(desk->Tab_Ticket));
    // A button can count as visible and still be squeezed to nothing by the layout, so its size is
    // checked as well.
    EXPECT_GT(desk->BtSoldToLsd->height(), 10);
    EXPECT_GT(desk->BtSoldToLsd->width(), 100);
    // Reads the reference key and compares sites and customer of the two tickets on the server.
    // The ship-to site is compared with IS NOT DISTINCT FROM because it may be null on both; a
    // plain = would then give null and the case would fall to NONE.
    EXPECT_EQ(Scalar(QString("SELECT A.REF_TICKET_UNIQUENUM || ' ' || (CASE WHEN A.SOLDTOSITE_UNIQUENUM = D.SOLDTOSITE_UNIQUENUM "
                             "AND A.SHIPTOSITE_UNIQUENUM IS NOT DISTINCT FROM D.SHIPTOSITE_UNIQUENUM AND A.CUST_UNIQUENUM = "
                             "D.CUST_UNIQUENUM THEN 'SITE' ELSE 'NONE' END) FROM TICKETS A, TICKETS D WHERE "
                             "A.TICKET_UNIQUENUM = %1 AND D.TICKET_UNIQUENUM = %2")
                         .arg(key)
                         .arg(delivery)),
              QString("%1 SITE").arg(delivery));
    Describe(desk, "COUNT CORRECTION AFTER RIG RETURN");
    Shot(desk, "adjustment-edit-reference");

    TwoOwnerLines(desk);
    // Each row is joined by bars and the rows by a blank, so "102|12.5|12.5|1|0|10" is caustic
    // soda of owner 10 with +12.5 in both quantity fields. The allocated flag is 1 and the
    // quantity flag 0 while the adjustment is just prepared, which goes with the unchanged stock
    // checked below.
    EXPECT_EQ(Rows(QString("SELECT PROD_UNIQUENUM, CAST(DEBITALLOCATED AS NUMERIC(18,1)), CAST(DEBITQUANTITY AS "
                           "NUMERIC(18,1)), DEBITALLOCATEDFLAG, DEBITQUANTITYFLAG, MUD_UNIQUENUM FROM TICKETITEMS WHERE "
                           "TICKET_UNIQUENUM = %1 ORDER BY PROD_UNIQUENUM")
                       .arg(key))
                  .join(' '),
              "102|12.5|12.5|1|0|10 128|-3|-3|1|0|40");
    // 12.5 x 25 kg - 3 x 40 kg
    EXPECT_EQ(desk->DeskTotalWeight.Count(), 1925000);
    // 312.5 kg less 120 kg leaves 192.5 kg. The count above holds that in ten-thousandths,
    // 1925000, and the label shows two decimals.
    EXPECT_EQ(desk->TPTotalWeight->text(), "Weight Difference  192.50");
    Shot(desk, "adjustment-edit-products");
    EXPECT_EQ(Stock(), before) << "a prepared adjustment moves nothing";

    // The site's product counts before the adjustment posts.
    const int site = Scalar(QString("SELECT COALESCE(SHIPTOSITE_UNIQUENUM, SOLDTOSITE_UNIQUENUM) FROM TICKETS WHERE "
                                    "TICKET_UNIQUENUM = %1").arg(delivery)).toInt();
    // Per product, the adjusted quantity and the total that the server reports for this site and
    // mud company 10. The sums fold several report rows of one product into one entry.
    const auto siteCounts = [&] {
        std::map<QString, std::pair<double, double>> out;  // product: adjusted, site total
        for (const QString& r : Rows(QString("SELECT PROD_NAME, CAST(SUM(AT_TOTAL) AS NUMERIC(18,4)), CAST(SUM(SITE_TOTAL) AS "
                                             "NUMERIC(18,4)) FROM WELLSITEPRODUCTSREPORT(%1, 10) GROUP BY PROD_NAME")
                                         .arg(site))) {
            const QStringList c = r.split('|');
            out[c[0]] = {c[1].toDouble(), c[2].toDouble()};
        }
        return out;
    };
    const auto siteBefore = siteCounts();

    const QString pdf = Dir.filePath("road.pdf");
    // Two presses of Print in one preview: the second must not post again, take another number or
    // move the stock a second time.
    Print(desk, pdf, 2);
    ASSERT_EQ(TicketRow(key).left(6), "AT T 1") << TicketRow(key).toStdString() << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(TicketRow(key).section(' ', 3), desk->ComingTicketId) << "the id the preview showed";
    EXPECT_EQ(Numbered(), numbered + 1) << "one number";
    const auto after = Stock();
    EXPECT_DOUBLE_EQ(after.at(OwnCaustic), before.at(OwnCaustic) + 12.5);
    EXPECT_DOUBLE_EQ(after.at(WholesalerBarite), before.at(WholesalerBarite) - 3);
    // At the site taken from the delivery: the 3 barite the warehouse lost went there, the
    // 12.5 caustic soda it found came back from there.
    auto siteAfter = siteCounts();
    // Copied because operator[] needs a map that can change. It also gives 0 and 0 for a product
    // the site had no row for, so the differences below hold in that case too.
    auto siteWas = siteBefore;
    EXPECT_DOUBLE_EQ(siteAfter["BARITE"].first, siteWas["BARITE"].first + 3);
    EXPECT_DOUBLE_EQ(siteAfter["BARITE"].second, siteWas["BARITE"].second + 3);
    EXPECT_DOUBLE_EQ(siteAfter["CAUSTIC SODA"].first, siteWas["CAUSTIC SODA"].first - 12.5);
    EXPECT_DOUBLE_EQ(siteAfter["CAUSTIC SODA"].second, siteWas["CAUSTIC SODA"].second - 12.5);
    EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_Orders) << "the header read AP when it was loaded";
    // The adjustment carries a reference, so the question that guards postings without one must
    // not have come up.
    EXPECT_FALSE(BoxTexts().contains("Are You Sure that you want to Post\ran Adjustment Ticket without a Reference?"));

    ASSERT_TRUE(QFileInfo::exists(Session->LastReportFileName)) << Session->LastReportFileName.toStdString();
    // Whitespace is collapsed in the page text and in the wanted texts alike, so line breaks and
    // column gaps in the PDF don't decide whether a text is found.
    const QString text = PdfText(Session->LastReportFileName).simplified();
    for (const QString& want : {QString("ADJUSTMENT TICKET"), QString("ADJUSTED TO:"), QString("ADJUST FROM:"), QString("+12.5"),
                                QString("-3 "), QString("A/T " + FormatTicketIdLabel(TicketRow(key).section(' ', 3))),
                                QString("REF: " + refId), QString("COUNT CORRECTION AFTER RIG RETURN"),
                                QString("SODIUM HYDROXIDE")})
        EXPECT_TRUE(text.contains(want.simplified())) << want.toStdString() << "\n" << text.toStdString();

    // Printed again from the reprint tab and through the print queue: nothing more.
    desk = Open("AT");
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Reprint);
    Session->LookupRequested = true;
    desk->ELookUpReprint()->SetLookupText("#");
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
    // "Date Posted" is eight characters wide: a posting time would be cut off in it.
    EXPECT_EQ(desk->ThinOrders.FieldByName("DATETIMECOMPLETED")->DisplayText(),
              QDate::fromString(Scalar(QString("SELECT CAST(CAST(DATETIMECOMPLETED AS DATE) AS VARCHAR(10)) FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(key)),
                                Qt::ISODate).toString("MM/dd/yy"));
    Dialog(Dir.filePath("again.pdf"));
    PressPrint(desk->ppDTReport);
    desk->DBGridReprintDblClick();
    QCoreApplication::processEvents();
    // The queue takes its ticket from this session field and not from a selected row, so the key
    // is set before PrintQueue is called.
    Session->PrintQueueTicketUniqueNum = key;
    Dialog(Dir.filePath("queue.pdf"));
    PressPrint(desk->ppDTReport);
    EXPECT_TRUE(desk->PrintQueue(nullptr));
    QCoreApplication::processEvents();
    EXPECT_TRUE(QFileInfo::exists(Dir.filePath("queue.pdf"))) << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(TicketRow(key).left(6), "AT T 1");
    EXPECT_EQ(Numbered(), numbered + 1);
    // Compared with the stock after the first posting, not with the start: the reprint and the
    // queue print must add nothing to the one movement.
    EXPECT_EQ(Stock(), after);
}

// The signed quantity of a product group, with 0 and 1 ticket decimals.
TEST_F(AdjustmentDeskTest, TheGroupQuantityPrintsSigned)
{
    // The ticket decimals are a minimum and do not round: 12.5 with 0 decimals stays "+12.5",
    // while -3 with 1 decimal becomes "-3.0". The value is debit less credit, so 5 and 5 give an
    // empty text, and 1e9 is written in full digits without an exponent.
    const struct {
        double debit, credit;
        int decimals;
        const char* text;
    } cases[] = {{12.5, 0, 0, "+12.5"}, {-3, 0, 0, "-3"}, {-3, 0, 1, "-3.0"}, {3, 0, 1, "+3.0"},
                 {-12.5, 0, 0, "-12.5"}, {5, 5, 0, ""},   {1e9, 0, 0, "+1000000000"}, {0.4, 0, 0, "+0.4"}};
    for (const auto& c : cases) {
        Session->TicketDecimals = c.decimals;
        EXPECT_EQ(StockReport::SignedQuantityText(c.debit, c.credit), c.text) << c.debit << " " << c.decimals;
    }
    // The session outlives the loop, so the setting is put back to 0 for whatever runs next.
    Session->TicketDecimals = 0;
}

// Refusals leave the adjustment as it was: a zero line, an empty description, No to the
// no-reference question and a number the server refuses to store print nothing, post
// nothing and leave no number (the server's words shown once).  A final
// post that fails keeps the number taken, and the next print posts without another.
TEST_F(AdjustmentDeskTest, RefusedAdjustmentsStayUnpostedAndUnnumbered)
{
    TFAdjustmentDesk* desk = Open("AP");
    ASSERT_TRUE(desk);
    const int key = MakeAdjustment(desk, "ADJ REFUSE 1");
    ASSERT_GT(key, 0);
    TwoOwnerLines(desk);
    // Added after the switch, so it comes from the mud company's own stock. The line is accepted
    // here and is refused at posting, which the first case below relies on.
    AddLine(desk, "SODA ASH", "0");
    EXPECT_EQ(Scalar(QString("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = %1").arg(key)), "3")
        << "a zero line is accepted as a line";
    const auto before = Stock();
    const int numbered = Numbered();
    // The cases build on each other and must keep their order: each arrange clears the obstacle of
    // the case before and sets the next one. The zero line is deleted before the description is
    // blanked, and the description is filled before the missing reference is asked about. The last
    // case answers "Yes" to get past that question and reach the server's refusal.
    const struct {
        const char* name;
        std::function<void()> arrange;
        const char* answer;
        const char* message;
    } cases[] = {
        {"zero line", [] {}, "", "Cannot post Zero Qty Products\rlike: SODA ASH\r\rEither Correct the Product Qty or Delete the Product"},
        {"blank description",
         [&] {
             AsOwner(QString("DELETE FROM TICKETITEMS WHERE TICKET_UNIQUENUM = %1 AND PROD_NAME = 'SODA ASH'").arg(key));
             AsOwner(QString("UPDATE TICKETS SET DESCRIPTION = '   ' WHERE TICKET_UNIQUENUM = %1").arg(key));
         },
         "", "Cannot post an Adjustment Ticket without a purposeful description"},
        {"no reference, No",
         [&] { AsOwner(QString("UPDATE TICKETS SET DESCRIPTION = 'SHRINKAGE' WHERE TICKET_UNIQUENUM = %1").arg(key)); },
         "No", "Are You Sure that you want to Post\ran Adjustment Ticket without a Reference?"},
        {"number refused",
         [&] {
             // The trigger divides by zero when a ticket's number goes from 0 to a positive one,
             // but just while the marker row 990096 exists. Deleting that row is therefore enough
             // to disarm it. The marker has type XX and no number, so Numbered does not count it.
             AsOwner("CREATE OR ALTER TRIGGER TEST_REFUSE_AT_NUMBER FOR TICKETS ACTIVE BEFORE UPDATE POSITION 91 AS "
                              "DECLARE X INTEGER; BEGIN IF (COALESCE(OLD.TICKET_NO, 0) = 0 AND NEW.TICKET_NO > 0 AND EXISTS "
                              "(SELECT 1 FROM TICKETS WHERE TICKET_UNIQUENUM = 990096)) THEN X = 1 / 0; END");
             AsOwner("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, HOUSE_UNIQUENUM, TICKET_ID) VALUES "
                              "(990096, 'XX', 9, 'REFUSE MARK')");
         },
         "Yes", "Transaction Failed! \r\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // The arrange step wrote to the database behind the desk, so the adjustment is opened
        // again from the list to load the changed header and lines.
        desk->GoToTab(desk->Tab_Orders);
        ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
        desk->DBGridOrdersDblClick();
        ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Ticket) << BoxTexts().join(" / ").toStdString();
        const QString pdf = Dir.filePath(QString("refused-%1.pdf").arg(c.name).replace(' ', '-'));
        // Remembers how many messages there were, so that the checks below see the ones of this
        // case and not those of earlier cases.
        const qsizetype at = BoxTexts().size();
        Boxes->SetAnswer(c.answer);
        Print(desk, pdf);
        Boxes->SetAnswer(QString());
        const QStringList said = BoxTexts().mid(at);
        // Compared by their beginning because the server's own words follow "Transaction Failed!".
        // Exactly one match is wanted, so a message shown twice fails as well as one not shown.
        EXPECT_EQ(std::count_if(said.begin(), said.end(), [&c](const QString& t) { return t.startsWith(c.message); }), 1)
            << said.join(" / ").toStdString();
        EXPECT_TRUE(BoxTexts().mid(at).contains("Failed to Post and Print\r\rCorrect and try again"));
        EXPECT_FALSE(QFile::exists(pdf)) << "nothing printed";
        EXPECT_EQ(TicketRow(key).left(6), "AP F 0");
        EXPECT_EQ(Numbered(), numbered);
        EXPECT_EQ(Stock(), before);
        EXPECT_FALSE(WaitStateOn()) << "the routine's wait ended";
    }

    AsOwner("DELETE FROM TICKETS WHERE TICKET_UNIQUENUM = 990096");
    AsOwner("DROP TRIGGER TEST_REFUSE_AT_NUMBER");
    // The final post fails on the server after the number was stored: the number stays,
    // and the next print posts with it.
    AsOwner("CREATE OR ALTER TRIGGER TEST_REFUSE_AT_POST FOR TICKETS ACTIVE BEFORE UPDATE POSITION 90 AS "
                     "DECLARE X INTEGER; BEGIN IF (NEW.TICKET_TYPE = 'AT' AND OLD.TICKET_TYPE = 'AP' AND EXISTS (SELECT 1 "
                     "FROM TICKETS WHERE TICKET_UNIQUENUM = 990097)) THEN X = 1 / 0; END");
    // This marker arms a trigger that looks at the change from AP to AT. Storing the number leaves
    // the type alone and passes, so the failure falls on the final post.
    AsOwner("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, HOUSE_UNIQUENUM, TICKET_ID) VALUES "
                     "(990097, 'XX', 9, 'REFUSE MARK')");
    desk->GoToTab(desk->Tab_Orders);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
    desk->DBGridOrdersDblClick();
    // The answer stays set through both prints below, since the adjustment has no reference and
    // each attempt asks about that.
    Boxes->SetAnswer("Yes");
    Print(desk, Dir.filePath("refused-final.pdf"));
    const QString numberedRow = TicketRow(key);
    EXPECT_EQ(numberedRow.left(4), "AP F") << numberedRow.toStdString();
    EXPECT_GT(numberedRow.section(' ', 2, 2).toInt(), 0) << "the number stays";
    // The count has already risen although the ticket is still AP, because Numbered includes
    // prepared adjustments. It must stay at this value after the successful print.
    EXPECT_EQ(Numbered(), numbered + 1);
    EXPECT_EQ(Stock(), before);
    EXPECT_FALSE(WaitStateOn());
    AsOwner("DELETE FROM TICKETS WHERE TICKET_UNIQUENUM = 990097");
    desk->GoToTab(desk->Tab_Orders);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
    desk->DBGridOrdersDblClick();
    Print(desk, Dir.filePath("refused-final-again.pdf"));
    Boxes->SetAnswer(QString());
    // section(' ', 2) is the number and the id together, so the comparison shows that the second
    // print changed neither.
    EXPECT_EQ(TicketRow(key), "AT T " + numberedRow.section(' ', 2)) << "posted with the number it had";
    EXPECT_EQ(Numbered(), numbered + 1);
    const auto after = Stock();
    EXPECT_DOUBLE_EQ(after.at(OwnCaustic), before.at(OwnCaustic) + 12.5);
    EXPECT_DOUBLE_EQ(after.at(WholesalerBarite), before.at(WholesalerBarite) - 3);
    AsOwner("DROP TRIGGER TEST_REFUSE_AT_POST");
}

// What a clerk may type that must make no line, or no second line: each case leaves the
// lines as the server holds them.
TEST_F(AdjustmentDeskTest, BadQuantitiesAndDuplicateLines)
{
    TFAdjustmentDesk* desk = Open("AP");
    ASSERT_TRUE(desk);
    const int key = MakeAdjustment(desk, "ADJ BAD 1");
    ASSERT_GT(key, 0);
    // The line editor lists the stock at once ("*" typed into its empty lookup).
    Dm->ThinInventory.Close();
    desk->GoToTab(desk->Tab_Products);
    EXPECT_EQ(desk->ELookUpInventory->text(), "*");
    ASSERT_TRUE(Dm->ThinInventory.Active());
    EXPECT_TRUE(Dm->ThinInventory.Locate("PROD_NAME", "BARITE", {}));
    // The stored lines in entry order, each as product:quantity:weight, read from the server and
    // not from the grid. A line that exists on screen alone would not appear here.
    const auto lines = [&] {
        return Rows(QString("SELECT PROD_NAME, CAST(DEBITALLOCATED AS NUMERIC(18,4)), CAST(WEIGHT AS NUMERIC(18,4)) FROM "
                            "TICKETITEMS WHERE TICKET_UNIQUENUM = %1 ORDER BY TICKET_ENTRYNO")
                        .arg(key))
            .join(' ')
            .replace('|', ':');
    };
    // The entries accumulate, so each expected text contains the lines of the rows before. Weights
    // are quantity times 40: -0.0005 gives -0.02 and 1e9 gives 40000000000, which shows that
    // neither a tiny nor a huge quantity is cut. The second BARITE is refused despite its
    // different quantity, and the entry without a product makes no line and no message.
    const struct {
        const char* product;
        const char* qty;
        const char* lines;  // the lines after the entry
        const char* message;
        const char* current;  // the line the cursor is on afterwards, when it matters
    } cases[] = {
        {"BARITE", "-0.0005", "BARITE:-0.0005:-0.02", "", ""},
        {"BENTONITE GEL", "1e9", "BARITE:-0.0005:-0.02 BENTONITE GEL:1000000000:40000000000", "", ""},
        // The clerk is told to modify the line already there, not the one beside the new line.
        {"BARITE", "7", "BARITE:-0.0005:-0.02 BENTONITE GEL:1000000000:40000000000",
         "Product: BARITE Weight: 40.000000 already present,\rModify the selected QTY.", "BARITE"},
        {"", "5", "BARITE:-0.0005:-0.02 BENTONITE GEL:1000000000:40000000000", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.product) + " " + c.qty);
        const qsizetype at = BoxTexts().size();
        if (*c.product) {
            Session->LookupRequested = true;
            desk->ELookUpInventory->SetLookupText(c.product);
            ASSERT_TRUE(Dm->ThinInventory.Locate("PROD_NAME", c.product, {}));
            desk->DBGridInventoryDblClick();
        } else {
            desk->SetLookupTextQuiet(QString());
        }
        desk->Eqty->setText(c.qty);
        desk->EqtyKeyPress();
        EXPECT_EQ(lines(), c.lines);
        EXPECT_EQ(BoxTexts().mid(at).join(" / "), c.message);
        // An empty current means that the cursor's place doesn't matter for that case. For the
        // duplicate it must be on the stored BARITE line, as the message tells the clerk to modify
        // the selected quantity.
        if (*c.current) EXPECT_EQ(FieldText(Dm->ThinTicketItems, "PROD_NAME_PURCHASED").trimmed(), c.current);
    }
    Shot(desk, "adjustment-bad-lines");
    // The lot and note editors of a line, each on its own field under its own caption.
    ASSERT_TRUE(Dm->ThinTicketItems.Locate("PROD_NAME", "BARITE", {}));
    // Both editors are opened through member pointers in one loop. Each call blocks until the
    // timer has read the window's title and rejected it, so the title is there to compare when the
    // call returns, and the line is left without an edit.
    for (const auto& [open, caption] : {std::pair<void (TFAdjustmentDesk::*)(), QString>{&TFAdjustmentDesk::DBItemLotsClick,
                                                                                      "Product Batches / Lots for BARITE"},
                                        {&TFAdjustmentDesk::DBItemNoteClick, "Product Note"}}) {
        QString shown;
        auto memo = WhenModal<TFDBMemo>([&shown](TFDBMemo& d) {
            shown = d.windowTitle();
            d.reject();
        });
        (desk->*open)();
        EXPECT_EQ(shown, caption);
    }
    // A line without a product key goes silently at the next weight pass.
    AsOwner(QString("UPDATE TICKETITEMS SET PROD_UNIQUENUM = 0 WHERE TICKET_UNIQUENUM = %1 AND PROD_NAME = 'BENTONITE "
                             "GEL'")
                         .arg(key));
    // The product key was cleared by direct SQL, so the lines are read again before the weight
    // pass can meet the changed row.
    desk->OpenTicketLines();
    const qsizetype at = BoxTexts().size();
    desk->GetTotalWeight();
    // The lines come from the server, so this shows that the row was deleted there and not merely
    // left out of the total.
    EXPECT_EQ(lines(), "BARITE:-0.0005:-0.02");
    EXPECT_EQ(BoxTexts().size(), at);
}

// The issued-ticket lookup takes quotes and wildcards as text; a list row without an
// identification opens nothing; a closed mud company picker makes nothing and says nothing.
TEST_F(AdjustmentDeskTest, LookupsRowsAndPickerOddities)
{
    TFAdjustmentDesk* desk = Open("AP");
    ASSERT_TRUE(desk);
    const int odd = MakeAdjustment(desk, "ADJ ODD 1");
    // Without lines there is nothing to print or post.
    qsizetype before = BoxTexts().size();
    desk->BtPrintClick();
    // The whole list of new messages is compared, so any second message would fail too. The desk
    // also turns to the product tab, where the clerk can add a line.
    EXPECT_EQ(BoxTexts().mid(before), QStringList{"Nothing to Print/Post"});
    EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_Products);
    EXPECT_EQ(TicketRow(odd), "AP F 0 ADJ ODD 1");
    desk->GoToTab(desk->Tab_Ticket);
    desk->BtAdjustClick();
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Issued);
    const int all = desk->ThinIssued.RecordCount();
    EXPECT_GT(all, 0);
    // Counts the same tickets on the server by the conditions the list should follow. This makes
    // the full count a checked figure before the lookups below are measured against it.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TICKETS WHERE HOUSE_UNIQUENUM = 1 AND MUD_UNIQUENUM = 10 AND POSTED = 'T' AND "
                     "COALESCE(VOID, 'F') <> 'T' AND PRINTED = 'T' AND TICKET_TYPE IN ('DT', 'CT', 'FT')")
                  .toInt(),
              all)
        << "every posted delivery, credit and field transfer of the mud company";
    // A lone quote finds nothing and must not raise an SQL error. The percent sign and the
    // underscore each list as many tickets as the full list, and an unknown text lists none.
    const struct {
        const char* text;
        int rows;  // -1: as many as all
    } cases[] = {{"'", 0}, {"%", -1}, {"_", -1}, {"NO SUCH", 0}};
    for (const auto& c : cases) {
        Session->LookupRequested = true;
        desk->ELookUpIssued->SetLookupText(c.text);
        EXPECT_FALSE(SQLErrorRaised) << c.text;
        EXPECT_EQ(desk->ThinIssued.RecordCount(), c.rows < 0 ? all : c.rows) << c.text;
    }
    // A valid date range lists every issued ticket in it, without the first-open limit.
    desk->IssuedStartDate->setDate(QDate(2026, 11, 1));
    // Both end dates belong to the range, as BETWEEN in the comparing query includes them.
    desk->IssuedEndDate->setDate(QDate(2026, 11, 5));
    Session->LookupRequested = true;
    desk->ELookUpIssued->SetLookupText("%");
    EXPECT_EQ(desk->ThinIssued.RecordCount(),
              Scalar("SELECT COUNT(*) FROM TICKETS WHERE HOUSE_UNIQUENUM = 1 AND MUD_UNIQUENUM = 10 AND POSTED = 'T' AND "
                     "COALESCE(VOID, 'F') <> 'T' AND PRINTED = 'T' AND TICKET_TYPE IN ('DT', 'CT', 'FT') AND ISSUEDATE "
                     "BETWEEN '2026-11-01' AND '2026-11-05'")
                  .toInt());
    desk->BtCloseClick();
    EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_Ticket) << "closing the issued list returns to the header";

    // A reference taken without its site (No to the question), then cleared.
    const auto header = [&] {
        // Reference, sold-to site, sales type and purchase order of the adjustment in one text.
        // Missing values become 0, a dash or an empty text, since a null would blank the whole
        // result.
        return Scalar(QString("SELECT COALESCE(REF_TICKET_UNIQUENUM, 0) || ' ' || COALESCE(SOLDTOSITE_UNIQUENUM, 0) || ' ' || "
                              "COALESCE(SALES_TYPE, '-') || ' ' || COALESCE(PURCHASEORDER, '') FROM TICKETS WHERE "
                              "TICKET_UNIQUENUM = %1")
                          .arg(odd));
    };
    const int delivery = SiteDelivery();
    desk->BtAdjustClick();
    ASSERT_TRUE(desk->ThinIssued.Locate("TICKET_UNIQUENUM", delivery, {}));
    Boxes->SetAnswer("No");
    desk->DBGridIssuedDblClick();
    Boxes->SetAnswer(QString());
    const QString po = Scalar(QString("SELECT PURCHASEORDER FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(delivery));
    // The key followed by 0 shows that the reference was taken without its site. The purchase
    // order at the end shows that the other header data still came over from the delivery.
    EXPECT_TRUE(header().startsWith(QString("%1 0 ").arg(delivery))) << header().toStdString();
    EXPECT_TRUE(header().endsWith(" " + po)) << header().toStdString();
    EXPECT_FALSE(desk->GLSDSoldTo->isVisibleTo(desk->Tab_Ticket)) << "no site taken";
    EXPECT_EQ(desk->BtAdjustTag, 1);
    // The tag is 1, so this click clears the reference. What remains is "0 0 W" with an empty
    // purchase order, whose leading blank is trimmed off in the comparison.
    desk->BtAdjustClick();
    EXPECT_EQ(header().trimmed(), "0 0 W");
    EXPECT_EQ(desk->BtAdjust->Caption(), "Select ticket to adjust");
    EXPECT_FALSE(desk->DBRefTicket->isVisibleTo(desk->Tab_Ticket));

    desk->GoToTab(desk->Tab_Orders);
    // Back on the list, the desk's own hold on the adjustment names no other user.
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", odd, {}));
    EXPECT_EQ(FieldText(desk->ThinOrders, "LOCK_USER_NAME"), "");
    EXPECT_FALSE(desk->StaticInUseByUser->isVisible()) << desk->StaticInUseByUser->text().toStdString();
    // Taken before the insert. The blank id is tried both ways, by opening the row and by posting
    // it, and the unchanged count proves that neither stored a ticket.
    const int tickets = Scalar("SELECT COUNT(*) FROM TICKETS").toInt();
    Boxes->SetAnswer("Yes");
    desk->BtInsertClick();
    Boxes->SetAnswer(QString());
    desk->ThinOrders.FieldByName("TICKET_ID")->SetAsString("   ");
    desk->DBGridOrdersDblClick();
    EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_Orders);
    desk->BtPostClick();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TICKETS").toInt(), tickets);

    Boxes->SetAnswer("Yes");
    desk->BtInsertClick();
    Boxes->SetAnswer(QString());
    desk->ThinOrders.FieldByName("TICKET_ID")->SetAsString("ADJ ODD 2");
    desk->BtPostClick();
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_ID", "ADJ ODD 2", {}));
    // The key is read while the session still holds the key of the adjustment opened earlier, so
    // the check below would notice a new row that had taken over the old key.
    const int second = FieldInt(desk->ThinOrders, "TICKET_UNIQUENUM");
    EXPECT_GT(second, 0);
    EXPECT_NE(second, Session->CurrentTicketUniqueNum) << "a fresh key, not the adjustment opened before";
    const qsizetype at = BoxTexts().size();
    // Closes the picker without a choice. The desk must then stay on the list, add no message and
    // leave the stored ticket without a mud company.
    auto mud = WhenModal<TFMudCompanies>([](TFMudCompanies& p) { p.close(); });
    desk->DBGridOrdersDblClick();
    EXPECT_EQ(BoxTexts().size(), at) << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_Orders);
    EXPECT_EQ(Scalar(QString("SELECT COUNT(*) FROM TICKETS WHERE TICKET_UNIQUENUM = %1 AND MUD_UNIQUENUM > 0").arg(second)), "0");

    // An adjustment another client holds shows the holder and opens no editor.
    desk->BtRefreshAdjustmentPrepClick();
    auto other = SecondClient("ADMIN");
    // The second client logs in as ADMIN but registers here as user 1001, before it takes the
    // lock. The desk is expected to show CLERK, so the holder's name follows this row and not the
    // login.
    ASSERT_EQ(ExecOn(other.get(), "INSERT INTO SESSION_VARS (USER_UNIQUENUM, HOUSE_UNIQUENUM) VALUES (1001, 1)"), "");
    ASSERT_EQ(ExecOn(other.get(), QString("EXECUTE PROCEDURE TICKET_LOCK(%1)").arg(odd)), "");
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", odd, {}));
    desk->DBGridOrdersDblClick();
    EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_Orders) << "no editor";
    EXPECT_TRUE(desk->StaticInUseByUser->text().contains("CLERK")) << desk->StaticInUseByUser->text().toStdString();
}

// The menu's adjustment buttons open the desk; a clerk (staff without the adjustment
// right) is asked before a new row, a field user who may make adjustments is not.
TEST_F(AdjustmentDeskTest, TheMenuOpensTheDeskAndAsksOnlyUsersWithoutTheRight)
{
    const struct {
        const char* user;
        bool asked;
    } cases[] = {{"CLERK", true}, {"ADJUSTER", false}};
    // The demo's adjuster, written again in case the database was made before it was.
    QFile demo(QStringLiteral(QVN_SOURCE_DIR "/server/demo/100_demo_adjuster.sql"));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    // Each statement is run from its UPDATE OR INSERT on, which drops whatever text stands before
    // it, and statements without those words are passed over. Such a statement updates a row that
    // is already there, so running it on a database that has the adjuster does no harm.
    for (const QString& statement : QString::fromUtf8(demo.readAll()).split(";\n", Qt::SkipEmptyParts))
        if (statement.contains("UPDATE OR INSERT")) AsOwner(statement.mid(statement.indexOf("UPDATE OR INSERT")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        ASSERT_NO_FATAL_FAILURE(AsUser(c.user));
        auto menu = std::make_unique<TFWarehousesMenu>();
        menu->show();
        QCoreApplication::processEvents();
        // The warehouse is chosen first, as a user would, and the adjustment button is then
        // checked to be enabled before it is pressed.
        ASSERT_TRUE(Dm->ThinWarehouses.Locate("HOUSE_UNIQUENUM", 1, {}));
        menu->GridWarehousesRowChanged();
        menu->GridWarehousesDblClick();
        QCoreApplication::processEvents();
        ASSERT_TRUE(menu->BtATPL->isEnabled());
        QString tab;
        // Stays -1 if the desk never opened, which matches neither expected value, so a menu
        // button that does nothing fails the test.
        int rows = -1;
        // The menu opens the desk modally, so BtATPLClick returns after this has run and closed
        // it. The captured tab and rows are therefore filled when they are checked.
        auto act = WhenModal<TFAdjustmentDesk>([&](TFAdjustmentDesk& desk) {
            tab = desk.PageControl->ActivePage()->objectName();
            Boxes->SetAnswer("No");
            desk.BtInsertClick();
            Boxes->SetAnswer(QString());
            // A dataset in insert state means that a new row was begun. The row is cancelled at
            // once so that closing the desk leaves no ticket behind.
            rows = desk.ThinOrders.State() == dsInsert ? 1 : 0;
            if (desk.ThinOrders.State() == dsInsert) desk.ThinOrders.Cancel();
            Shot(&desk, QString("adjustment-from-menu-%1").arg(c.user));
            desk.close();
        });
        menu->BtATPLClick();
        EXPECT_EQ(tab, "Tab_Orders");
        const bool asked =
            BoxTexts().contains("To adjust Delivery or Credit tickets\rthe use of specially marked DT/CT's is preferred.\r\rContinue ?");
        EXPECT_EQ(asked, c.asked) << BoxTexts().join(" / ").toStdString();
        // Both users get the answer "No". The clerk is asked and so gets no row (0); the adjuster
        // is not asked, the answer goes unused and the row is begun (1).
        EXPECT_EQ(rows, c.asked ? 0 : 1) << "No to the question makes no row";
        EXPECT_FALSE(BoxTexts().join("\n").contains("not yet available"));
        menu.reset();
        SetWarehousesMenuDeskCreator(nullptr);
    }
}

// The server killed at each step of the posting routine, started again and the adjustment
// printed again: posted once, with one number, the stock moved once.
TEST_F(AdjustmentDeskTest, AServerKilledAtAnyPostingStepLeavesOnePostingAfterThePrintAgain)
{
    // Gives each round its own ticket id and PDF name, so a file from an earlier step can't pass
    // for the output of this one.
    int n = 0;
    for (const char* step : {"numbered", "number stored", "final post"}) {
        SCOPED_TRACE(step);
        TFAdjustmentDesk* desk = Open("AP");
        ASSERT_TRUE(desk);
        const int key = MakeAdjustment(desk, QString("ADJ KILL %1").arg(++n));
        ASSERT_GT(key, 0);
        Describe(desk, "CYCLE COUNT");
        TwoOwnerLines(desk);
        desk->GoToTab(desk->Tab_Ticket);
        const auto before = Stock();
        const int numbered = Numbered();
        bool killed = false;
        // The desk calls this with the name of each posting step. The server is killed inside the
        // call, so whatever the routine does next meets a dead connection. The flag limits it to
        // one kill and later proves that the step was reached at all.
        desk->OnStep = [&killed, at = QString::fromLatin1(step)](const QString& s) {
            if (s == at && !killed) {
                killed = true;
                Server().Kill();
            }
        };
        const QString pdf = Dir.filePath(QString("kill-%1.pdf").arg(n));
        Boxes->SetAnswer("Yes");
        Print(desk, pdf);
        // The hook refers to a local variable of this round, so it is taken off as soon as the
        // print has returned.
        desk->OnStep = nullptr;
        ASSERT_TRUE(killed) << BoxTexts().join(" / ").toStdString();
        EXPECT_FALSE(QFile::exists(pdf)) << "nothing printed";
        EXPECT_FALSE(WaitStateOn());
        ASSERT_TRUE(Server().Start()) << Server().Error().toStdString();
        // The old connection died with the server, so it is closed and logged in anew before
        // anything is read. The session variables are set again afterwards because this is a new
        // connection.
        Socket->Close();
        bool verified = false;
        LogInSocket(*Socket, Server(), RoadLoginName("ADMIN"), &verified);
        ASSERT_TRUE(verified);
        UpdateSessionVars();
        // The killed session had the adjustment open and could not release it. A lock left behind
        // would make the adjustment look held by another user, and then the double-click below
        // would open no editor.
        AsOwner(QString("DELETE FROM TICKETLOCKS WHERE TICKET_UNIQUENUM = %1").arg(key));
        // Just type and posted flag are compared, because the number may or may not have been
        // stored, depending on the step at which the server died.
        EXPECT_EQ(TicketRow(key).left(4), "AP F") << "not posted";
        EXPECT_EQ(Stock(), before);

        desk = Open("AP");
        ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
        desk->DBGridOrdersDblClick();
        ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Ticket) << BoxTexts().join(" / ").toStdString();
        Print(desk, pdf);
        Boxes->SetAnswer(QString());
        EXPECT_TRUE(QFile::exists(pdf)) << BoxTexts().join(" / ").toStdString();
        EXPECT_EQ(TicketRow(key).left(4), "AT T");
        // Measured from before the first attempt, so it covers both prints: a number stored before
        // the kill must be used again and not followed by a second one.
        EXPECT_EQ(Numbered(), numbered + 1) << "one number";
        const auto after = Stock();
        EXPECT_DOUBLE_EQ(after.at(OwnCaustic), before.at(OwnCaustic) + 12.5);
        EXPECT_DOUBLE_EQ(after.at(WholesalerBarite), before.at(WholesalerBarite) - 3);
    }
}

// The reprint tab's menu has the adjustment's entries; a posted adjustment queued while
// still unprinted is refused to a user who is no warehouse staff.
TEST_F(AdjustmentDeskTest, ReprintMenuAndAQueuedUnprintedAdjustment)
{
    REQUIRE_KIND(TRoadKind::Superuser, "the menu's duplicate entry is for staff, the posted purchase order for sub-admins "
                                       "and the date updates for users who may update posted dates");
    TFAdjustmentDesk* desk = Open("AP");
    ASSERT_TRUE(desk);
    const int key = MakeAdjustment(desk, "ADJ QUEUE 1");
    Describe(desk, "QUEUED");
    TwoOwnerLines(desk);
    Boxes->SetAnswer("Yes");
    Print(desk, Dir.filePath("queue-first.pdf"));
    Boxes->SetAnswer(QString());
    ASSERT_EQ(TicketRow(key).left(4), "AT T") << BoxTexts().join(" / ").toStdString();
    const QString id = TicketRow(key).section(' ', 3);
    const int numbered = Numbered();

    desk = Open("AT");
    QStringList entries;
    for (QAction* a : desk->ReprintPopupMenu->actions()) entries << a->text();
    for (const char* want : {"Re-Print Selected Tickets", "Email Selected Tickets", "Dup Ticket as a New Ticket"})
        EXPECT_TRUE(entries.contains(want)) << want << ": " << entries.join(" / ").toStdString();
    // the updates need Sub Admin or Correct Posted Ticket Dates, which the demo's lower kinds lack
    const bool updates = RoadKind() == TRoadKind::Superuser;
    // Compared with the flag in both directions: the entries must be there for a superuser and
    // must be missing for the others.
    for (const char* want : {"Update Posted Purchase Order", "Update Posted Date", "Update Adjust Date"})
        EXPECT_EQ(entries.contains(want), updates) << want << ": " << entries.join(" / ").toStdString();
    EXPECT_FALSE(entries.contains("Update Posted Carrier"));
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
    // The question is declined, so the test sees its wording with the ticket's id and goes on
    // without a duplicate.
    Boxes->SetAnswer("No");
    desk->DuplicateTicketClick(desk->Variant().Duplicates.front());
    Boxes->SetAnswer(QString());
    EXPECT_TRUE(BoxTexts().contains("Duplicate Ticket " + id + "\ras a New Adjustment Ticket?")) << BoxTexts().join(" / ").toStdString();

    // Makes a state in which the ticket is posted but counts as unprinted, by changing that one
    // flag behind the desk.
    AsOwner(QString("UPDATE TICKETS SET PRINTED = 'F' WHERE TICKET_UNIQUENUM = %1").arg(key));
    // The desk belongs to the login that is about to end, so it is destroyed before the next user
    // logs in.
    Adjust.reset();
    // A field user who may make adjustments but is no staff here (staff print it: the road).
    ASSERT_NO_FATAL_FAILURE(AsUser("ADJUSTER"));
    desk = Open("AT");
    ASSERT_TRUE(desk);
    Session->PrintQueueTicketUniqueNum = key;
    const QString pdf = Dir.filePath("queued.pdf");
    // The file name and the preview timer are set up although no print is expected. If the refusal
    // did not come, the print would run through and leave a PDF for the check below to find,
    // instead of the test waiting at a window.
    Dialog(pdf);
    PressPrint(desk->ppDTReport);
    desk->PrintQueue(nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(BoxTexts().contains("Request Warehouse NISKU WAREHOUSE to Print and Finalize this ticket first"))
        << BoxTexts().join(" / ").toStdString();
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(TicketRow(key).left(4), "AT T");
    EXPECT_EQ(Numbered(), numbered);
}
