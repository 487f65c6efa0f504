// The customer and supplier product reports on the demo database: printed to PDF and read
// back, the nothing-found text, the option rules and a clicked ticket number reprinting.

#include "ExportsFixture.h"

#include "app/DataRoutines.h"
#include "app/FormRegistry.h"
#include "app/MyMessages.h"
#include "app/Preview.h"
#include "app/PrintPreview.h"
#include "app/PrintingWiring.h"
#include "app/Session.h"
#include "app/TicketPrintRegistry.h"
#include "app/Utils.h"
#include "desks/Registration.h"
#include "desks/stock/ProductionDesk.h"
#include "exports/ProductReports.h"
#include "platform/data/Field.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/report/Page.h"
#include "platform/report/Viewer.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "support/PdfLayout.h"
#include "support/WidgetInput.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>

// Each preview request becomes a PDF file whose text is kept, so a test judges a report by
// counting and reading entries instead of watching a window. One preview adds exactly one entry to
// PdfNames and one to PdfTexts. A print that ends in a message box adds neither, which is how the
// tests tell the two outcomes apart.
class ProductReportsTest : public ExportsFixture {
protected:
    void SetUp() override
    {
        ExportsFixture::SetUp();
        InstallPrintingHooks();
        WriteRegistryString(QStringLiteral("ZandorReportsPath"), Dir.path());
        // The file name takes the count before the new text is appended, so the first report of a
        // test is 0.pdf and the second 1.pdf; a test that needs pages or word positions reopens
        // the file by that name. The lambda holds this, so it must not stay installed after the
        // fixture is gone.
        qvn::report::TppReport::PreviewFactory() = [this](qvn::report::TppReport* r) {
            const QString path = Dir.filePath(QStringLiteral("%1.pdf").arg(PdfTexts.size()));
            r->PrintToPdf(path);
            PdfNames << r->PrinterSetup.DocumentName;
            PdfTexts << qvn::pdf::PdfPageTexts(path).join(u'\n');
            Shown = r;
            // The count has grown by now, so 0.pdf is copied as product_report_1.pdf. QFile::copy
            // does not overwrite, so a file left there by an earlier test or run stays as it is.
            if (!qEnvironmentVariable("QVN_SHOT_DIR").isEmpty())
                QFile::copy(path, qEnvironmentVariable("QVN_SHOT_DIR") + QStringLiteral("/product_report_%1.pdf").arg(PdfTexts.size()));
        };
        PrintMode = 0;
    }
    void TearDown() override
    {
        // Cleared before the base class logs off, so that nothing can call into this fixture while
        // the session and the menu are being taken down.
        qvn::report::TppReport::PreviewFactory() = nullptr;
        ExportsFixture::TearDown();
    }
    /// The form with its options as given, the dates over all the demo's tickets.
    std::unique_ptr<TFCustomer_Products> Open(bool supplier, bool summary)
    {
        // The form takes its options from these registry values, so they are written before it is
        // made. The summary switch and the two dates have separate names for customers and
        // suppliers; the three include switches below use the Cust names for both. DT's and CT's
        // are on and PRS off, because the form does not let PRS stand together with them.
        WriteRegistryString(supplier ? QStringLiteral("SuppReportSummaryOnly") : QStringLiteral("CustReportSummaryOnly"),
                            summary ? QStringLiteral("T") : QStringLiteral("F"));
        WriteRegistryString(supplier ? QStringLiteral("SuppReportStartDate") : QStringLiteral("CustReportStartDate"), QStringLiteral("01/01/2000"));
        WriteRegistryString(supplier ? QStringLiteral("SuppReportEndDate") : QStringLiteral("CustReportEndDate"), QStringLiteral("12/31/2030"));
        WriteRegistryString(QStringLiteral("CustIncludeDTS"), QStringLiteral("T"));
        WriteRegistryString(QStringLiteral("CustIncludeCTS"), QStringLiteral("T"));
        WriteRegistryString(QStringLiteral("CustIncludePRS"), QStringLiteral("F"));
        // The caller owns the form and drops it at the end of the test body. The menu handed to
        // the constructor is freed later, in LogOff, so it outlives the form.
        std::unique_ptr<TFCustomer_Products> f(supplier ? new TFSupplier_Products(&Menu()) : new TFCustomer_Products(&Menu()));
        // Called directly instead of through show(): the customer list is opened and the options
        // are loaded, but no modal window holds up the test.
        f->FormShow();
        return f;
    }
    QStringList PdfNames, PdfTexts;
    qvn::report::TppReport* Shown = nullptr;
};

TEST_F(ProductReportsTest, CustomerReportsPrintEachCustomersQuantities)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    for (const bool summary : {false, true}) {
        auto f = Open(false, summary);
        ASSERT_TRUE(f->ThinWarehouse_Cust_Mudcos.Active());
        ASSERT_FALSE(f->ThinWarehouse_Cust_Mudcos.IsEmpty());
        // The first customer with lines in the range.
        bool printed = false;
        // The first customers may have no lines in the range, so the loop goes on until one
        // prints. Next() still runs once after the printing round, so the list then stands one row
        // past the printed customer; everything about that customer is checked inside the body.
        for (f->ThinWarehouse_Cust_Mudcos.First(); !f->ThinWarehouse_Cust_Mudcos.Eof() && !printed; f->ThinWarehouse_Cust_Mudcos.Next()) {
            // A new recorder for each customer, so the first recorded box belongs to this double
            // click and not to an earlier one.
            TMessageBoxRecorder boxes;
            const int before = PdfTexts.size();
            f->DBGridCustMudcosDblClick();
            // No new PDF means the report found nothing, and then a box must say so, naming the
            // date range and the chosen ticket types. Silence fails the test.
            if (PdfTexts.size() == before) {
                ASSERT_FALSE(boxes.Calls().empty());
                EXPECT_TRUE(boxes.Calls().front().Text.startsWith(QStringLiteral("No Information found\rFrom Jan 01, 2000 to Dec 31, 2030\r\rFor selected DT's, CT's")))
                    << boxes.Calls().front().Text.toStdString();
                continue;
            }
            printed = true;
            const QString text = PdfTexts.last();
            // The form's own data set is still open after printing, so the expected values come
            // from the same rows the report was made of.
            TThinClientDataSet& d = f->ThinProduct_By_Cust_Site_MudCo;
            EXPECT_TRUE(text.contains(summary ? QStringLiteral("Customer Product Summary Information")
                                              : QStringLiteral("Customer Product Information")));
            EXPECT_TRUE(text.contains(d.FieldByName(QStringLiteral("CUST_NAME"))->AsString())) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("From Jan 01, 2000 to Dec 31, 2030")));
            EXPECT_TRUE(PdfNames.last().startsWith(summary ? QStringLiteral("CustomerProductSummaryReport.")
                                                           : QStringLiteral("CustomerProductReport.")))
                << PdfNames.last().toStdString();
            // Every product's sold quantity summed over its lines is on the pages.
            QMap<QString, double> sold;
            // Lines of one product are added up under its name: 10 and 2.5 of the same product
            // give 12.5. The summary must then show 12.50. The US locale also groups thousands, so
            // 1234.5 is looked for as 1,234.50. In the detailed report only the names are checked.
            for (d.First(); !d.Eof(); d.Next())
                sold[d.FieldByName(QStringLiteral("PROD_NAME"))->AsString()] += d.FieldByName(QStringLiteral("QTY_SOLD"))->AsFloat();
            for (auto it = sold.begin(); it != sold.end(); ++it) {
                EXPECT_TRUE(text.contains(it.key())) << it.key().toStdString();
                if (summary)
                    EXPECT_TRUE(text.contains(QLocale(QLocale::English, QLocale::UnitedStates).toString(it.value(), 'f', 2)))
                        << it.key().toStdString() << " " << it.value() << "\n" << text.toStdString();
            }
        }
        EXPECT_TRUE(printed);
    }
}

TEST_F(ProductReportsTest, TheSupplierSummaryKeepsItsWarehousesTogetherOnOnePage)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    // Two receipts from one supplier, one at each of the two linked warehouses.
    AsOwner(QStringLiteral("UPDATE TICKETS SET TICKET_TYPE = 'MR', POSTED = 'T', SUP_UNIQUENUM = 30, MUD_UNIQUENUM = 10, "
                           "DATETIMECOMPLETED = '2026-11-01 10:00:00' WHERE TICKET_UNIQUENUM IN (1009, 1010)"));
    // Written before Open for the same reason as the other options. Without it the second
    // warehouse's receipt would not be asked for, and the test is about both standing on one page.
    WriteRegistryString(QStringLiteral("SuppAllLinkedWareHouses"), QStringLiteral("T"));
    auto f = Open(true, true);
    // Supplier 30 is the one the two receipts were just given, and their completion date in 2026
    // lies inside the range that Open sets, so both belong in this report.
    ASSERT_TRUE(f->ThinWarehouse_Cust_Mudcos.Locate(QStringLiteral("MUD_UNIQUENUM"), 30, {}));
    TMessageBoxRecorder boxes;
    f->DBGridCustMudcosDblClick();
    // If nothing was printed, the failure message carries the text of the box that came up
    // instead.
    ASSERT_EQ(1, PdfTexts.size()) << (boxes.Calls().empty() ? std::string() : boxes.Calls().front().Text.toStdString());
    const QStringList pages = qvn::pdf::PdfPageTexts(Dir.filePath(QStringLiteral("0.pdf")));
    ASSERT_EQ(1, pages.size()) << pages.join(QStringLiteral("\n----\n")).toStdString();
    EXPECT_TRUE(pages[0].contains(QStringLiteral("GRANDE PRAIRIE TANK FARM"))) << pages[0].toStdString();
    EXPECT_TRUE(pages[0].contains(QStringLiteral("NISKU WAREHOUSE"))) << pages[0].toStdString();
    // What was received stands under "Received" (the demo's receipt brought 200 of BARITE).
    const QList<PdfWord> words = PdfWords(Dir.filePath(QStringLiteral("0.pdf")));
    // Plain page text cannot tell which column a number stands in, so the check uses the positions
    // of the words on the page.
    const QList<PdfWord> received = PdfFind(words, QStringLiteral("Received"));
    const QList<PdfWord> barite = PdfFind(words, QStringLiteral("BARITE"));
    ASSERT_FALSE(received.isEmpty());
    ASSERT_FALSE(barite.isEmpty());
    QString under;
    // A word counts as under the heading when it lies on BARITE's line, its middle less than 2
    // units off, and its width overlaps that of the heading. With a heading from 300 to 345, a
    // number from 310 to 340 is taken and one from 350 to 380 is not. If several words match, the
    // last one is kept.
    for (const PdfWord& w : words)
        if (qAbs(w.Box.center().y() - barite[0].Box.center().y()) < 2 && w.Box.left() < received[0].Box.right() &&
            w.Box.right() > received[0].Box.left())
            under = w.Text;
    EXPECT_EQ(QStringLiteral("200.00"), under);
}

TEST_F(ProductReportsTest, SupplierReportAndTheDesksDirectPrint)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    // The demo's received tickets name their supplier.
    AsOwner(QStringLiteral("UPDATE TICKETS SET SUP_UNIQUENUM = (SELECT FIRST 1 MUD_UNIQUENUM FROM MUDCOMPANIES WHERE "
                           "IS_SUPPLIER = 'T' ORDER BY MUD_UNIQUENUM) WHERE TICKET_TYPE = 'MR' AND POSTED = 'T' AND "
                           "HOUSE_UNIQUENUM = 1 AND MUD_UNIQUENUM = 10"));
    {
        auto f = Open(true, false);
        ASSERT_FALSE(f->ThinWarehouse_Cust_Mudcos.IsEmpty());
        EXPECT_EQ(QStringLiteral("Supplier Received Products Report"), f->windowTitle());
        bool printed = false;
        // The supplier list may begin with companies that received nothing, so each is tried until
        // a PDF appears. If none prints, printed stays false and the assertion after the loop
        // stops the test.
        for (f->ThinWarehouse_Cust_Mudcos.First(); !f->ThinWarehouse_Cust_Mudcos.Eof() && !printed; f->ThinWarehouse_Cust_Mudcos.Next()) {
            TMessageBoxRecorder boxes;
            const int before = PdfTexts.size();
            f->DBGridCustMudcosDblClick();
            printed = PdfTexts.size() > before;
        }
        ASSERT_TRUE(printed);
        EXPECT_TRUE(PdfTexts.last().contains(QStringLiteral("Supplier Product Information")));
        EXPECT_TRUE(PdfTexts.last().contains(QStringLiteral("Supplier:")));
    }
    // The desk's path: by name, without the window; no customer is refused.
    QWidget* w = CreateNamedWindow(QStringLiteral("TFCustomer_Products"), &Menu());
    ASSERT_NE(nullptr, w);
    {
        TMessageBoxRecorder boxes;
        // The method is called by its name through Qt's meta-object, so the caller needs only a
        // QWidget. No customer key has been set on the window yet, so exactly one box must refuse
        // the print.
        QMetaObject::invokeMethod(w, "CustomerProductsPrint");
        ASSERT_EQ(1u, boxes.Calls().size());
        EXPECT_EQ(QStringLiteral("No Customer assigned yet"), boxes.Calls()[0].Text);
    }
    auto* f = qobject_cast<TFCustomer_Products*>(w);
    ASSERT_NE(nullptr, f);
    f->ELookUpCustomersChange();
    // This window never goes through FormShow, so its customer list is opened by hand for the
    // warehouse and company of the session.
    ThinOpen(&f->ThinWarehouse_Cust_Mudcos, {QVN_Login().CurrentHouseUniqueNum, QVN_Login().CurrentMudUniqueNum, QStringLiteral("%")});
    // A customer and product that have lines: from the customer report's own query.
    TThinClientDataSet any;
    any.SetThinClientSocket(OwnerSocket());
    // Without an ORDER BY the server decides which line comes first. The checks below therefore
    // compare with the fields of this row and not with fixed numbers.
    any.SetSQLText(QStringLiteral("SELECT FIRST 1 T.CUST_UNIQUENUM, I.PROD_UNIQUENUM, T.TICKET_ID FROM TICKETS T JOIN TICKETITEMS I ON "
                                  "I.TICKET_UNIQUENUM = T.TICKET_UNIQUENUM WHERE T.TICKET_TYPE = 'DT' AND T.POSTED = 'T' AND "
                                  "T.HOUSE_UNIQUENUM = 1 AND T.MUD_UNIQUENUM = 10 AND T.CUST_UNIQUENUM > 0"));
    ASSERT_TRUE(ThinOpen(&any, {}));
    // These three properties are how a caller hands over the ticket, the customer and the product.
    // They must be set before the print is invoked, because the method itself is given no
    // arguments.
    w->setProperty("LinkedTicketId", any.FieldByName(QStringLiteral("TICKET_ID"))->AsString());
    w->setProperty("ReportCustomerKey", any.FieldByName(QStringLiteral("CUST_UNIQUENUM"))->AsInteger());
    w->setProperty("ReportProductKey", any.FieldByName(QStringLiteral("PROD_UNIQUENUM"))->AsInteger());
    const int before = PdfTexts.size();
    QMetaObject::invokeMethod(w, "CustomerProductsPrint");
    ASSERT_EQ(before + 1, PdfTexts.size());
    EXPECT_TRUE(PdfTexts.last().contains(QStringLiteral("Linked from Ticket")));
    EXPECT_TRUE(PdfTexts.last().contains(any.FieldByName(QStringLiteral("TICKET_ID"))->AsString()));
    // A report linked from a ticket names that ticket in place of the date range.
    EXPECT_FALSE(PdfTexts.last().contains(QStringLiteral("From Jan")));

    // A clicked ticket number reprints through the ticket type's handler.
    QList<int> reprinted;
    // The handler writes to the local list by reference, so it has to be unregistered before that
    // list goes out of scope.
    RegisterTicketPrintHandler(QStringLiteral("DT"), [&](const TReprintRow& row) { reprinted << row.TicketUniqueNum; });
    qvn::report::TppComponent* number = nullptr;
    for (auto* c : f->ppReportDetail->AllComponents())
        if (c->Name == QLatin1String("ppReprintTicket")) number = c;
    ASSERT_NE(nullptr, number);
    qvn::report::TppDrawCommand cmd;
    // The create handler puts the ticket key of the current row into the command's Tag, so the
    // data set must stand on a row first. The click handler then works from that Tag, as it would
    // for a number on a previewed page.
    f->ThinProduct_By_Cust_Site_MudCo.First();
    number->OnDrawCommandCreate(number, cmd);
    const int key = cmd.Tag.toInt();
    ASSERT_GT(key, 0);
    number->OnDrawCommandClick(number, cmd);
    EXPECT_EQ(QList<int>{key}, reprinted);
    RegisterTicketPrintHandler(QStringLiteral("DT"), nullptr);
    // Nothing else in the test owns this window. The pointer f is the same object under its real
    // type, so neither may be used from here on.
    delete w;
}

TEST_F(ProductReportsTest, BothWindowsShowTheBaseToolbarAndKeepTheSetUpMenusHidden)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    for (const bool supplier : {false, true}) {
        // Set again in each round, before the form is made, so the second form does not depend on
        // what closing the first one did to the session.
        QVN_Login().HideSetupMenus = true;  // as while the warehouse menu is open
        std::unique_ptr<TFCustomer_Products> f(supplier ? new TFSupplier_Products(&Menu()) : new TFCustomer_Products(&Menu()));
        f->show();
        // Lets Qt lay out the toolbar; until then the positions compared below are not the final
        // ones. A title at 100 with a width of 150 requires Close to begin at 250 or further
        // right.
        QCoreApplication::processEvents();
        EXPECT_GE(f->BtClose->x(), f->BtName->x() + f->BtName->width()) << "Close lies over the title, supplier " << supplier;
        EXPECT_FALSE(f->MenuConnection->menuAction()->isVisible()) << "supplier " << supplier;
        EXPECT_EQ(f->LComment1->text(), QVN_Login().CurrentHouseName);
        EXPECT_EQ(f->LComment2->text(), QVN_Login().CurrentMudName);
        f->close();
    }
}

TEST_F(ProductReportsTest, OptionRulesAndReportNames)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    auto f = Open(false, false);
    EXPECT_TRUE(f->CkIncludeDTS->isChecked());
    EXPECT_FALSE(f->CKIncludePRS->isChecked());
    // PRS and the ticket types DT and CT exclude each other: ticking PRS clears both others, and
    // ticking DT clears PRS. Each change reaches the registry at once, also for a box that was
    // cleared by the rule and not by the user.
    f->CKIncludePRS->setChecked(true);
    EXPECT_FALSE(f->CkIncludeDTS->isChecked());
    EXPECT_FALSE(f->CKIncludeCTS->isChecked());
    EXPECT_EQ(QStringLiteral("F"), ReadRegistryString(QStringLiteral("CustIncludeDTS")));
    f->CkIncludeDTS->setChecked(true);
    EXPECT_FALSE(f->CKIncludePRS->isChecked());
    EXPECT_EQ(QStringLiteral("F"), ReadRegistryString(QStringLiteral("CustIncludePRS")));
    // Summary only overrides the choice just made: DT was ticked and PRS stored as F, yet PRS is
    // now stored as T and its box is taken away.
    f->CKCustReportSummaryOnly->setChecked(true);
    EXPECT_EQ(QStringLiteral("T"), ReadRegistryString(QStringLiteral("CustIncludePRS")));
    // isHidden tells a box that was hidden on purpose from one whose window was never shown;
    // isVisible would be false for both.
    EXPECT_TRUE(f->CKIncludePRS->isHidden());
    // Two reports in one second get different names.
    const QDateTime at(QDate(2026, 5, 4), QTime(3, 2, 1));
    const QString first = TFCustomer_Products::StampedReportName(QStringLiteral("CustomerProductReport."), at);
    EXPECT_EQ(QStringLiteral("CustomerProductReport.20260504030201"), first);
    // The same prefix and time are passed twice, and the second call adds -2. The function
    // therefore remembers the names it has given, and calling it is not free of side effects.
    EXPECT_EQ(QStringLiteral("CustomerProductReport.20260504030201-2"),
              TFCustomer_Products::StampedReportName(QStringLiteral("CustomerProductReport."), at));
    // The comment line: control characters become blanks.
    f->CKIncludeTicketComments->setChecked(true);
    // Blanks at both ends are dropped, while the carriage return and the line feed each become one
    // blank, which is why two stand between the words. With the option off the result is empty,
    // without even the label.
    EXPECT_EQ(QStringLiteral("Comment: two  lines"), f->CommentText(QStringLiteral("  two\r\nlines ")));
    f->CKIncludeTicketComments->setChecked(false);
    EXPECT_EQ(QString(), f->CommentText(QStringLiteral("two")));
}

TEST_F(ProductReportsTest, TotalsRunPerStockRowAndBreakOnItsFirstLine)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    // A customer with lines of several products: a credit of part of a delivery added.
    TThinClientDataSet customers;
    customers.SetThinClientSocket(OwnerSocket());
    customers.SetSQLText(QStringLiteral("SELECT DISTINCT CUST_UNIQUENUM FROM TICKETS WHERE HOUSE_UNIQUENUM = 1 AND MUD_UNIQUENUM = 10 "
                                        "AND TICKET_TYPE IN ('DT', 'CT') AND POSTED = 'T' AND CUST_UNIQUENUM > 0"));
    ASSERT_TRUE(ThinOpen(&customers, {}));
    // Counts the rows checked over all customers, so the test cannot pass by skipping every one of
    // them.
    int lines = 0;
    for (customers.First(); !customers.Eof(); customers.Next()) {
        TThinClientDataSet d;
        d.SetThinClientSocket(OwnerSocket());
        d.SetSQLText(QStringLiteral(
            "SELECT * FROM  PRODUCT_BY_CUST_SITE_MUDCO (:HOUSE_UNIQUENUM, :MUD_UNIQUENUM, :STARTDATE, :ENDDATE, :CUST_UNIQUENUM, "
            ":SITE_UNIQUENUM, :ALL_LINKED_WAREHOUSES, :ANY_MUDCOMPANY, :PROD_UNIQUENUM, :INCLUDE_DTS, :INCLUDE_CTS, :INCLUDE_PRS)"));
        // The procedure is read directly, without the form, with all three kinds of ticket
        // switched on together, a mix the form's boxes do not allow. A customer whose query does
        // not open is passed over.
        if (!ThinOpen(&d, {1, 10, QStringLiteral("01/01/2000"), QStringLiteral("12/31/2030"),
                           customers.Fields()[0]->AsInteger(), 0, QStringLiteral("T"), QStringLiteral("F"), 0, QStringLiteral("T"),
                           QStringLiteral("T"), QStringLiteral("T")}))
            continue;
        QSet<int> seen;
        // A start value that no row is expected to carry, so the first row counts as the start of
        // a group and must have its break flag set.
        int group = -1;
        double running = 0;
        for (d.First(); !d.Eof(); d.Next(), ++lines) {
            const int g = d.FieldByName(QStringLiteral("TOTAL_GROUP"))->AsInteger();
            const bool first = g != group;
            EXPECT_EQ(first ? QStringLiteral("T") : QStringLiteral("F"), d.FieldByName(QStringLiteral("TOTAL_BREAK"))->AsString());
            if (first) {
                // A group must come in one unbroken run. With groups 5, 5, 7, 5 the fourth row
                // would start 5 a second time and fail here; a total restarted in the middle would
                // otherwise go unnoticed.
                EXPECT_FALSE(seen.contains(g)) << "group " << g << " split";
                seen.insert(g);
                running = 0;
                group = g;
            }
            // The total is what was sold less what was returned, up to and including this row. A
            // delivery of 10 followed by a return of 4 in the same group must show 10 and then 6,
            // and the next group starts from zero.
            running += d.FieldByName(QStringLiteral("QTY_SOLD"))->AsFloat() - d.FieldByName(QStringLiteral("QTY_RETURNED"))->AsFloat();
            EXPECT_NEAR(running, d.FieldByName(QStringLiteral("TOTAL"))->AsFloat(), 1e-9);
        }
    }
    EXPECT_GT(lines, 0);
}

TEST_F(ProductReportsTest, TheMenusWindowsShowOnceAndLeaveProductNamesClickableWhenClosed)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    // The demo's received tickets name their supplier: the supplier window lists one.
    AsOwner(QStringLiteral("UPDATE TICKETS SET SUP_UNIQUENUM = (SELECT FIRST 1 MUD_UNIQUENUM FROM MUDCOMPANIES WHERE "
                           "IS_SUPPLIER = 'T' ORDER BY MUD_UNIQUENUM) WHERE TICKET_TYPE = 'MR' AND POSTED = 'T' AND "
                           "HOUSE_UNIQUENUM = 1 AND MUD_UNIQUENUM = 10"));
    TFWarehousesMenu& m = Menu();
    const TQVN_Session& s = QVN_Login();
    for (const char* button : {"BtCustomerProductReport", "BtSupplierProductReport"}) {
        SCOPED_TRACE(button);
        bool seen = false, openWhileShown = false;
        int customerLists = 0;
        QColor inactive, active;
        QTimer poll;
        poll.setInterval(10);
        // RunReportButton does not return while its modal window is open, so the checks run from
        // this timer inside the window's own event loop. The timer is started before the button is
        // run, and its handler has to close the window or the call would never come back.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* f = qobject_cast<TFCustomer_Products*>(QApplication::activeModalWidget());
            if (!f || !f->isVisible()) return;
            // Stopped first, because the typing and clicking below may process events and let the
            // timer fire again in the middle of this handler.
            poll.stop();
            seen = true;
            openWhileShown = s.ShowingCustomerProducts;
            if (!qEnvironmentVariable("QVN_SHOT_DIR").isEmpty())
                f->grab().save(qEnvironmentVariable("QVN_SHOT_DIR") + QStringLiteral("/%1.png").arg(button));
            // Each show fills the list once: a second show lists it again.
            customerLists = f->ThinWarehouse_Cust_Mudcos.Active() ? 1 : 0;
            // Counting starts at 1 for the list that is already open, and each later opening adds
            // one. The typed lookup below makes it 2; a window that filled its list twice on
            // showing would be seen by a higher number.
            f->ThinWarehouse_Cust_Mudcos.AfterOpen = [&customerLists](TDataSet*) { ++customerLists; };
            // The first customer set inactive, shown again: maroon, the others not.
            if (!f->ThinWarehouse_Cust_Mudcos.IsEmpty()) {
                f->ThinWarehouse_Cust_Mudcos.First();
                AsOwner(QStringLiteral("UPDATE MUDCOMPANIES SET MUD_STATUS = 'F' WHERE MUD_UNIQUENUM = %1")
                            .arg(f->ThinWarehouse_Cust_Mudcos.FieldByName("MUD_UNIQUENUM")->AsInteger()));
                // The status was changed in the database behind the form's back, so the list must
                // be queried again before the grid can know of it.
                f->ELookUpCustomers->clear();
                WidgetInput::Type(f->ELookUpCustomers, QStringLiteral("#"));
                // Asks the grid's colour handler for one row's font colour, as painting would, so
                // no pixels need to be compared.
                auto fontColor = [f](int row) {
                    TGridCell cell;
                    cell.Grid = f->DBGridCustMudcos;
                    cell.Field = f->DBGridCustMudcos->GridModel()->FieldOf(0);
                    cell.Row = row;
                    TCellColors colors;
                    f->DBGridCustMudcos->OnCalcCellColors(cell, colors);
                    return colors.FontColor;
                };
                // The handler has to judge the row it is given and not the current record. With
                // the cursor left on the first row, a mix-up of the two would give the right
                // colour by chance.
                f->ThinWarehouse_Cust_Mudcos.Last();  // the cursor off the painted row
                inactive = fontColor(0);
                // With a single customer in the list, active stays an invalid colour, which also
                // differs from maroon, so the check below still holds.
                if (f->ThinWarehouse_Cust_Mudcos.RecordCount() > 1) active = fontColor(1);
            }
            WidgetInput::Click(f->BtClose);
        });
        poll.start();
        m.RunReportButton(QLatin1String(button), nullptr);
        ASSERT_TRUE(seen);
        EXPECT_EQ(customerLists, 2) << "one fill at the show, one after the planted status";
        EXPECT_TRUE(openWhileShown);
        EXPECT_EQ(inactive, QColor(0x80, 0, 0));
        EXPECT_NE(active, QColor(0x80, 0, 0));
        // These flags belong to the session and outlive the window. One left set would keep
        // product names elsewhere from answering clicks.
        EXPECT_FALSE(s.ShowingCustomerProducts) << "the desks' product names would stay plain";
        EXPECT_FALSE(s.KeepProductNamesPlain) << "the menu's LSD cells would stay plain";
        EXPECT_FALSE(s.ProductReportFromDesk);
        // Makes every company active again, so the supplier round starts with only its own first
        // row inactive.
        AsOwner(QStringLiteral("UPDATE MUDCOMPANIES SET MUD_STATUS = 'T'"));
    }
}

// The customer product window opened from the menu and closed again leaves the production
// desk's product names answering a click: the click prints the customer's history of the
// product, as it does before the window was ever opened.
TEST_F(ProductReportsTest, TheProductionDesksProductNamesAnswerAClickAfterTheMenusWindowClosed)
{
    REQUIRE_KIND(TRoadKind::Superuser, "the production desk works at the tank farm, which no lower demo user is linked to");
    ASSERT_NO_FATAL_FAILURE(MudCoReps("ADMIN"));
    // The demo's posted production report made for a customer: its lines are that customer's.
    AsOwner(QStringLiteral("UPDATE TICKETS SET CUST_UNIQUENUM = (SELECT CUST_UNIQUENUM FROM TICKETS WHERE TICKET_UNIQUENUM = "
                           "1001) WHERE TICKET_UNIQUENUM = 1014"));
    RegisterDeskLayer();
    InstallReportWindows();
    // Clears the print dialog factory however the test ends. The preview factory is cleared in
    // TearDown.
    const auto restore = qScopeGuard([] { qvn::report::TppReport::PrintDialogFactory() = nullptr; });
    TFWarehousesMenu& m = Menu();
    TQVN_Session& s = QVN_Login();
    // Closes one page at a time, at most three, until the warehouse list is in front. The
    // assertion returns only from this lambda, so each call is wrapped to stop the test as well.
    auto toWarehouses = [&m] {
        for (int i = 0; i < 3 && m.PageControl->ActivePage() != m.Tab_Warehouses; ++i) m.BtCloseClick();
        ASSERT_EQ(m.PageControl->ActivePage(), m.Tab_Warehouses);
    };
    ASSERT_NO_FATAL_FAILURE(toWarehouses());
    ASSERT_TRUE(Dm->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), 2, {}));
    m.GridWarehousesRowChanged();
    m.GridWarehousesDblClick();
    ASSERT_TRUE(m.ThinMudCompanies.Locate(QStringLiteral("MUD_UNIQUENUM"), 10, {}));
    m.GridMudCompaniesDblClick();
    ASSERT_EQ(m.PageControl->ActivePage(), m.Tab_MudCompanyReports);

    bool reportWindowSeen = false;
    {
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* f = qobject_cast<TFCustomer_Products*>(QApplication::activeModalWidget());
            if (!f || !f->isVisible()) return;
            poll.stop();
            reportWindowSeen = true;
            WidgetInput::Click(f->BtClose);
        });
        poll.start();
        m.RunReportButton(QStringLiteral("BtCustomerProductReport"), nullptr);
    }
    ASSERT_TRUE(reportWindowSeen);
    ASSERT_NO_FATAL_FAILURE(toWarehouses());

    // The production report from the menu's reprint button; its first product name clicked.
    int namesWithProduct = 0, productPreviews = 0;
    bool deskSeen = false, clicked = false;
    QStringList productReportTexts;
    TMessageBoxRecorder boxes;
    QTimer deskPoll;
    deskPoll.setInterval(10);
    // The steps are nested. The button opens the desk as a modal window, this handler runs inside
    // it and reprints ticket 1014, ticketPoll finds the ticket's preview and clicks a product
    // name, and products finds the report which that click brings up. The timers are locals of
    // this handler, so it must not return before both have finished.
    QObject::connect(&deskPoll, &QTimer::timeout, [&] {
        auto* desk = qobject_cast<TFProductionRepDesk*>(QApplication::activeModalWidget());
        if (!desk || !desk->isVisible()) return;
        deskPoll.stop();
        deskSeen = true;
        // Closes the desk on every way out, the early return below included. While the desk stays
        // open, the Click that opened it does not return.
        const auto closeDesk = qScopeGuard([desk] { desk->close(); });
        s.LookupRequested = true;
        desk->ELookUpReprint()->SetLookupText(QStringLiteral("#"));
        if (!desk->ThinOrders.Locate(QStringLiteral("TICKET_UNIQUENUM"), 1014, {})) return;
        qvn::report::TppReport* ticket = &desk->ppDTReport;
        // The customer product report's own preview: seen with its pages, then closed.
        QTimer products;
        products.setInterval(10);
        QObject::connect(&products, &QTimer::timeout, [&] {
            // The test has no pointer to the product report, so it searches all windows for a
            // preview whose report is not the ticket. Only a viewer that is idle and has a page is
            // read, since the pages are filled while it is busy.
            for (QWidget* w : QApplication::topLevelWidgets())
                for (TppPreview* p : w->findChildren<TppPreview*>())
                    if (p->Report() && p->Report() != ticket && !p->Viewer()->Busy() && p->Viewer()->PageCount() > 0) {
                        products.stop();
                        ++productPreviews;
                        QStringList texts;
                        for (const auto& cmd : p->Viewer()->Pages()->Pages[0].Commands) texts << cmd.Lines;
                        productReportTexts = texts;
                        p->Form()->close();
                        return;
                    }
        });
        QTimer ticketPoll;
        ticketPoll.setInterval(10);
        QObject::connect(&ticketPoll, &QTimer::timeout, [&] {
            TppPreview* p = TppPreview::ForReport(ticket);
            if (!p || p->Viewer()->Busy() || p->Viewer()->PageCount() < 1) return;
            ticketPoll.stop();
            for (const auto& cmd : p->Viewer()->Pages()->Pages[0].Commands) {
                // A name can be clicked only if its command carries a product key in Tag; text
                // with a key of zero is passed over. All such names on the first page are counted,
                // but only the first is clicked.
                if (!cmd.Component || !cmd.Component->Name.endsWith(QLatin1String("Prod_Name")) || cmd.Tag.toInt() <= 0) continue;
                ++namesWithProduct;
                if (!clicked) {
                    // Started before the click, so the product preview is still found and closed
                    // if the click does not return until then.
                    products.start();
                    clicked = p->Viewer()->ClickAt(cmd.Rect.center());
                }
            }
            p->Form()->close();
        });
        ticketPoll.start();
        desk->DBGridReprintDblClick();
        QElapsedTimer waited;
        waited.start();
        // Waits for the ticket preview and, if a name was clicked, for the product preview too.
        // Without a click products is never started and the wait ends with the ticket. After 30
        // seconds it gives up and the checks at the end report what did not happen.
        while ((ticketPoll.isActive() || products.isActive()) && waited.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    });
    deskPoll.start();
    m.BtPRREP->Click();
    // Windows given up with deleteLater are destroyed here, while the locals of this test are
    // still alive; processEvents alone may leave such deletions waiting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(deskSeen);
    EXPECT_GT(namesWithProduct, 0) << "the names carry no product to click";
    EXPECT_TRUE(clicked);
    EXPECT_EQ(productPreviews, 1);
    QStringList boxTexts;
    for (const auto& b : boxes.Calls()) boxTexts << b.Text;
    EXPECT_TRUE(boxTexts.isEmpty()) << boxTexts.join(u'|').toStdString();
    EXPECT_TRUE(productReportTexts.join(u' ').contains(QLatin1String("Customer Product Information")))
        << productReportTexts.join(u'|').toStdString();
    EXPECT_FALSE(s.ProductReportFromDesk);
}

TEST_F(ProductReportsTest, TheMenusWindowsOpenWhereTheMenuIs)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    TFWarehousesMenu& m = Menu();
    m.move(40, 30);
    QCoreApplication::processEvents();
    for (const char* button : {"BtCustomerProductReport", "BtSupplierProductReport"}) {
        SCOPED_TRACE(button);
        // A place another window left.
        WriteRegistryString(PositionLeftName, QStringLiteral("300"));
        WriteRegistryString(PositionTopName, QStringLiteral("200"));
        bool seen = false;
        // The place the form reads when it is made (kept on the desktop from there).
        QStringList place;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* f = qobject_cast<TFCustomer_Products*>(QApplication::activeModalWidget());
            if (!f || !f->isVisible()) return;
            poll.stop();
            seen = true;
            // Read while the window is still open, because closing it may store a place of its
            // own.
            place = {ReadRegistryString(PositionLeftName), ReadRegistryString(PositionTopName)};
            WidgetInput::Click(f->BtClose);
        });
        poll.start();
        m.RunReportButton(QLatin1String(button), nullptr);
        ASSERT_TRUE(seen);
        // Compared with where the menu really is and not with 40 and 30, since the window system
        // may have put it elsewhere.
        EXPECT_EQ(place, (QStringList{QString::number(m.x()), QString::number(m.y())}));
        EXPECT_TRUE(m.isVisible());
    }
}

TEST_F(ProductReportsTest, ASupplierDoubleClickPrintsTheOpenProductListsCurrentProductOnly)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    AsOwner(QStringLiteral("UPDATE TICKETS SET SUP_UNIQUENUM = (SELECT FIRST 1 MUD_UNIQUENUM FROM MUDCOMPANIES WHERE "
                           "IS_SUPPLIER = 'T' ORDER BY MUD_UNIQUENUM) WHERE TICKET_TYPE = 'MR' AND POSTED = 'T' AND "
                           "HOUSE_UNIQUENUM = 1 AND MUD_UNIQUENUM = 10"));
    auto f = Open(true, false);
    ASSERT_FALSE(f->ThinWarehouse_Cust_Mudcos.IsEmpty());
    TMessageBoxRecorder boxes;
    f->BTSelectedCustomerClick();
    TThinClientDataSet& products = f->ThinWarehouse_Cust_Products;
    ASSERT_TRUE(products.Active());
    ASSERT_GE(products.RecordCount(), 2) << "two supplied products to tell apart";
    // The last product is the one to print and the first serves as the contrast. Reading the first
    // one's name moves the cursor, so it is put back on the last row before the double click,
    // which prints the current row.
    products.Last();
    const QString chosen = products.FieldByName("PROD_NAME")->AsString();
    products.First();
    const QString other = products.FieldByName("PROD_NAME")->AsString();
    products.Last();
    f->DBGridCustMudcosDblClick();
    ASSERT_EQ(PdfTexts.size(), 1) << boxes.Calls().size();
    EXPECT_TRUE(PdfTexts[0].contains(chosen)) << PdfTexts[0].toStdString();
    EXPECT_FALSE(PdfTexts[0].contains(other)) << PdfTexts[0].toStdString();
    // With the list closed the supplier's every product prints.
    f->BTClear_Cust_ProductsClick();
    f->DBGridCustMudcosDblClick();
    ASSERT_EQ(PdfTexts.size(), 2);
    EXPECT_TRUE(PdfTexts[1].contains(chosen) && PdfTexts[1].contains(other)) << PdfTexts[1].toStdString();
}
