// The printed tickets of the order, credit and field-transfer desks as a clerk prints them
// on the demo database, with the warehouse's and ticket's options switched on and off: the
// text read back, the logo found among the file's pictures, and the layout checked (every
// word inside the page and its text margin, none over another or painted over).

#include "DeskFixture.h"

#include "app/LogoCache.h"
#include "desks/common/DeskFrame.h"
#include "exports/ProductReports.h"
#include "desks/delivery/CreditDesk.h"
#include "desks/delivery/FieldTransferDesk.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/ui/DBControls.h"
#include "platform/report/Viewer.h"
#include "platform/ui/PageControl.h"
#include "support/PdfLayout.h"
#include "support/WidgetInput.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStyleOptionButton>
#include <gtest/gtest.h>

namespace {

using qvn::report::TppReport;

// The items of a ticket stand from 0.3 inch into the printable width, which starts 0.25
// inch in: 0.5 inch of the page's left edge stays free of text.
const QMarginsF TextMargins(36, 18, 18, 18);

/// What a case switches on and what the printed ticket must then show and not show.
struct TCase {
    const char* Name;
    QStringList Sql;
    std::function<void(TQVN_Session&)> Options;
    QStringList Shown, Hidden;
    /// The word whose box must print red (the dangerous-goods heading), or none.
    QString Red = {};
    /// Where the UN number prints against the class caption: left of it where the UN
    /// column took the unit weight's place (outside the USA), right of it as designed.
    enum { Any, UnBeforeClass, UnAfterClass } UnColumn = Any;
};

/// The left edge of the first word starting with prefix, -1 when it is not there.
double LeftOf(const QList<PdfWord>& words, const QString& prefix)
{
    const QList<PdfWord> found = PdfFind(words, prefix);
    return found.isEmpty() ? -1 : found.first().Box.left();
}

class TicketPrint : public DeskTest {
protected:
    void SetUp() override
    {
        DeskTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        WriteRegistryString("ZandorLogosPath", Logos.path());
        LogoCache().UseServer(Socket.get());
        // The warehouses as the menu opens them, the current one among them.
        ASSERT_TRUE(ThinOpen(&Dm->ThinWarehouses, {Session->UserUniqueNum, "%"}));
        ASSERT_TRUE(Dm->ThinWarehouses.Locate("HOUSE_UNIQUENUM", 1, {}));
        Plain = {Session->WarehouseOptionFlags, Session->CurrentHouseCountry, Session->PrintInColor, Session->WarehouseInUSA,
                 Session->UseProductValues, Session->PrintProductValues};
    }

    void LogOff() override
    {
        LogoCache().UseServer(nullptr);
        DeskTest::LogOff();
    }

    /// The session as the fixture left it, then the case's options.
    void Apply(const TCase& c)
    {
        Session->WarehouseOptionFlags = Plain.Options;
        Session->CurrentHouseCountry = Plain.Country;
        Session->PrintInColor = Plain.InColor;
        Session->WarehouseInUSA = Plain.InUSA;
        Session->UseProductValues = Plain.Values;
        Session->PrintProductValues = Plain.PrintValues;
        Session->WarehouseOptionFlags.NotInUSA = true;
        if (c.Options) c.Options(*Session);
        for (const QString& sql : c.Sql) AsOwner(sql);
    }

    /// A desk of a mode code, made through the registry as the menu makes it, shown.
    template <class T>
    T* Open(const QString& code)
    {
        Made.reset();
        Desk.reset();
        Session->DeskModeCode = code;
        Made.reset(CreateDesk(code, nullptr));
        auto* desk = dynamic_cast<T*>(Made.get());
        if (desk) desk->show();
        QCoreApplication::processEvents();
        return desk;
    }

    /// Presses Print in the next preview of any of the reports once its pages show.
    void PressPrint(std::vector<TppReport*> reports)
    {
        Presser = std::make_unique<QTimer>();
        QTimer* t = Presser.get();
        t->setInterval(10);
        QObject::connect(t, &QTimer::timeout, [t, reports] {
            for (TppReport* report : reports) {
                TppPreview* p = TppPreview::ForReport(report);
                if (!p || p->Viewer()->Busy() || p->Viewer()->PageCount() < 1) continue;
                t->stop();
                QPointer<QWidget> form(p->Form());
                p->FBtnPrint->Click();
                if (form && form->isVisible()) form->close();
                return;
            }
        });
        t->start();
    }

    /// Lets the preview come up and its Print run.
    void WaitForPrint()
    {
        QElapsedTimer waited;
        waited.start();
        while (Presser && Presser->isActive() && waited.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents();
    }

    /// Checks the printed file against the case: texts, the logo, the layout, the red
    /// heading.  A copy goes to $QVN_SHOT_DIR when set, for looking at.
    void Check(const TCase& c, const QString& pdf)
    {
        ASSERT_TRUE(QFile::exists(pdf)) << BoxTexts().join(" / ").toStdString();
        const QString dir = qEnvironmentVariable("QVN_SHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            QFile::remove(dir + "/" + QFileInfo(pdf).fileName());
            QFile::copy(pdf, dir + "/" + QFileInfo(pdf).fileName());
        }
        const QString text = qvn::pdf::PdfPageTexts(pdf).join("\n").simplified();
        for (const QString& t : c.Shown) EXPECT_TRUE(text.contains(t)) << "missing: " << t.toStdString() << "\n" << text.toStdString();
        for (const QString& t : c.Hidden) EXPECT_FALSE(text.contains(t)) << "there: " << t.toStdString() << "\n" << text.toStdString();
        EXPECT_FALSE(PdfImages(pdf).isEmpty()) << "no logo";
        const QStringList faults = PdfLayoutFaults(pdf, TextMargins);
        EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
        if (!c.Red.isEmpty()) EXPECT_EQ(PdfBackground(pdf, c.Red), QColor(0xFF, 0, 0)) << c.Red.toStdString();
        if (c.UnColumn != TCase::Any) {
            const QList<PdfWord> words = PdfWords(pdf);
            const double un = LeftOf(words, "1823"), cls = LeftOf(words, "PRIM");
            ASSERT_GT(un, 0);
            ASSERT_GT(cls, 0);
            EXPECT_EQ(un < cls, c.UnColumn == TCase::UnBeforeClass) << "UN at " << un << ", class at " << cls;
        }
        EXPECT_FALSE(BoxTexts().join("\n").contains("Missing Object")) << BoxTexts().join("\n").toStdString();
    }

    /// "name-of-case.pdf" in the test's folder.
    QString PdfFor(const QString& kind, const TCase& c)
    {
        return Dir.filePath(kind + "-" + QString(c.Name).replace(' ', '-').remove(',').remove('/') + ".pdf");
    }

    struct {
        TWarehouseOptions Options;
        QString Country;
        bool InColor, InUSA, Values, PrintValues;
    } Plain;
    std::unique_ptr<TFBase> Made;  // the desk of Open
    std::unique_ptr<QTimer> Presser;
    QTemporaryDir Logos;
};

const QString Ticket1001 = " WHERE TICKET_UNIQUENUM = 1001";
const QString Nisku = " WHERE HOUSE_UNIQUENUM = 1";

// The delivery ticket, the valued delivery ticket and the pick list of the order desk.
TEST_F(TicketPrint, OrderDeskTicketsShowEachItemByItsOption)
{
    const QString house = Scalar("SELECT TRIM(HOUSE_NAME) FROM WAREHOUSES" + Nisku);
    ASSERT_FALSE(house.isEmpty());
    // A pick list of two lines, one of them dangerous.
    ExecSQLAndCommit(
        "INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, PROD_UNIQUENUM, PRODBUY_UNIQUENUM, "
        "MUD_UNIQUENUM, MUD_NAME, MUDSTOCK_UNIQUENUM, PROD_NAME, PROD_NAME_PURCHASED, PROD_CODE, UNITWEIGHT, WEIGHT, "
        "DEBITQUANTITY, DEBITALLOCATED, CREDITQUANTITY, CREDITALLOCATED) VALUES (1004, 3, 1, 102, 102, 10, 'NORTHERN MUD LTD', "
        "10, 'CAUSTIC SODA', 'CAUSTIC SODA', 'CAU25', 25, 50, 0, 0, 2, 2)");
    struct TOrderCase {
        TCase Case;
        const char* Desk;  // "DT": the delivery ticket from the reprint list; "DP": the pick list
    };
    const TOrderCase cases[] = {
        {{"ticket plain", {}, {},
          {"DELIVERY TICKET", "Page 1", "NORTHERN MUD LTD", "WAREHOUSE", "C/O : " + house, "DANGEROUS GOODS", "PRIM",
           "SUB", "P.G", "SODIUM HYDROXIDE"},
          {"BOL :", "VOID", "LOADED", "PREVIEW"}, {}, TCase::UnBeforeClass},
         "DT"},
        {{"ticket without C/O", {}, [](TQVN_Session& s) { s.WarehouseOptionFlags.NoCompanyOnTickets = true; }, {"WAREHOUSE"}, {"C/O :"}},
         "DT"},
        {{"ticket headed by the warehouse", {}, [](TQVN_Session& s) { s.WarehouseOptionFlags.UseWarehouseLogoForAllTickets = true; },
          {house, "CANADA"}, {"C/O :"}},
         "DT"},
        {{"void ticket with its BOL",
          {"UPDATE TICKETS SET VOID = 'T', DATETIMEVOIDED = '2026-11-05 09:15:00', BOL = 'BOL-7781'" + Ticket1001},
          {},
          {"VOID VOID", "NOV 05, 2026 09:15", "BOL : BOL-7781"},
          {}},
         "DT"},
        {{"dangerous heading in red", {}, [](TQVN_Session& s) {
              s.WarehouseOptionFlags.DangerousInRed = true;
              WriteRegistryString("PrintInColor", "T");
          },
          {"DANGEROUS GOODS"}, {}, "DANGEROUS"},
         "DT"},
        {{"valued ticket",
          {"UPDATE MUDCOMPANIES SET USE_PRODUCT_VALUES = 'T' WHERE MUD_UNIQUENUM = 10",
           "UPDATE WAREHOUSES SET PRINT_PRODUCT_VALUES = 'T'" + Nisku},
          {},
          {"COST", "EACH", "TOTAL", "UN"}, {}},
         "DT"},
        {{"ticket in the USA", {}, [](TQVN_Session& s) {
              s.CurrentHouseCountry = "USA";
              s.WarehouseInUSA = true;
              s.WarehouseOptionFlags.NotInUSA = false;
          },
          {"SODIUM HYDROXIDE"}, {"I hereby declare"}, {}, TCase::UnAfterClass},
         "DT"},
        {{"ticket without a customer", {"UPDATE TICKETS SET CUST_NAME = NULL, CUST_UNIQUENUM = NULL" + Ticket1001}, {}, {"SOLD TO:"}, {"Cust:"}},
         "DT"},
        {{"pick list plain", {}, {}, {"PICK LIST", "Page 1", "QUANTITY", "SUBJECT TO WAREHOUSE COUNT", "CAUSTIC SODA"},
          {"LOADED DATE", "BOL :"}},
         "DP"},
        {{"pick list loaded stamp, lines and BOL",
          {"UPDATE WAREHOUSES SET LOADED_STAMP = 'T'" + Nisku, "UPDATE TICKETS SET BOL = 'BOL-12'  WHERE TICKET_UNIQUENUM = 1004"},
          [](TQVN_Session& s) { s.WarehouseOptionFlags.ShowLinesPickListProducts = true; },
          {"LOADED DATE", "BOL : BOL-12"}, {}},
         "DP"},
    };
    for (const TOrderCase& oc : cases) {
        const TCase& c = oc.Case;
        SCOPED_TRACE(c.Name);
        Apply(c);
        // Printed as a list each time: the order stays an order.
        if (QString(oc.Desk) == "DP")
            AsOwner("UPDATE TICKETS SET TICKET_TYPE = 'DP', POSTED = 'F', TICKET_ID = 'ORDER 1004' WHERE TICKET_UNIQUENUM = 1004");
        // The last case's desk lives on until this one is made: a new desk in its place
        // would be taken for it by its preview, which closes later.
        std::unique_ptr<TFOrderDesk> last(Desk.release());
        TFOrderDesk* desk = OpenDesk(oc.Desk);
        ASSERT_TRUE(desk);
        const QString pdf = PdfFor("order", c);
        Dialog(pdf);
        if (QString(oc.Desk) == "DT") {
            Session->LookupRequested = true;
            desk->ELookUpReprint()->SetLookupText("#");
            ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1001, {}));
            PressPrint({&desk->ppDTVReport, &desk->ppDTReport});
            desk->DBGridReprintDblClick();
        } else {
            ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1004, {}));
            desk->DBGridOrdersDblClick();
            PressPrint({&desk->ppPLReport});
            desk->BtPrintClick();
        }
        WaitForPrint();
        // A pick list's file takes the list's number for its name.
        Check(c, QString(oc.Desk) == "DP" ? Session->LastReportFileName : pdf);
        WriteRegistryString("PrintInColor", "F");
        for (const QString& sql :
             QStringList{"UPDATE TICKETS SET VOID = 'F', DATETIMEVOIDED = NULL, BOL = NULL WHERE TICKET_UNIQUENUM IN (1001, 1004)",
                         "UPDATE TICKETS SET CUST_NAME = 'BOREAL OIL CORP', CUST_UNIQUENUM = 20" + Ticket1001,
                         "UPDATE WAREHOUSES SET LOADED_STAMP = 'F', PRINT_PRODUCT_VALUES = 'F'" + Nisku,
                         "UPDATE MUDCOMPANIES SET USE_PRODUCT_VALUES = 'F' WHERE MUD_UNIQUENUM = 10"})
            AsOwner(sql);
    }
}

// A dangerous line of caustic soda on a ticket, returned.
QString CausticReturned(int ticket, int entry)
{
    return QString("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, PROD_UNIQUENUM, PRODBUY_UNIQUENUM, "
                   "MUD_UNIQUENUM, MUD_NAME, MUDSTOCK_UNIQUENUM, PROD_NAME, PROD_NAME_PURCHASED, PROD_CODE, UNITWEIGHT, WEIGHT, "
                   "DEBITQUANTITY, DEBITALLOCATED, CREDITQUANTITY, CREDITALLOCATED) VALUES (%1, %2, 1, 102, 102, 10, "
                   "'NORTHERN MUD LTD', 10, 'CAUSTIC SODA', 'CAUSTIC SODA', 'CAU25', 25, 75, 3, 3, 0, 0)")
        .arg(ticket)
        .arg(entry);
}

// The credit ticket (reprinted) and the credit list of the credit desk.
TEST_F(TicketPrint, CreditDeskTicketsShowEachItemByItsOption)
{
    const QString house = Scalar("SELECT TRIM(HOUSE_NAME) FROM WAREHOUSES" + Nisku);
    ExecSQLAndCommit(CausticReturned(1006, 9));
    ExecSQLAndCommit(CausticReturned(1007, 9));
    const QString credit = " WHERE TICKET_UNIQUENUM = 1006";
    struct TCreditCase {
        TCase Case;
        bool List;
    };
    const TCreditCase cases[] = {
        {{"ticket plain", {}, {},
          {"CREDIT TICKET", "Page 1", "C/O : " + house, "DANGEROUS GOODS", "PRIM", "SUB", "UN", "P.G.", "QUANTITY",
           "RETURNED", "DESCRIPTION", "SODIUM HYDROXIDE", "BARITE", "Completed MST", "ORDERED BY"},
          {"BOL :", "VOID", "LOADED DATE", "PREVIEW"}, {}, TCase::UnBeforeClass},
         false},
        {{"ticket headed by the warehouse", {}, [](TQVN_Session& s) { s.WarehouseOptionFlags.UseWarehouseLogoForAllTickets = true; },
          {house, "CANADA"}, {"C/O :"}},
         false},
        {{"ticket without C/O", {}, [](TQVN_Session& s) { s.WarehouseOptionFlags.NoCompanyOnTickets = true; }, {"WAREHOUSE"}, {"C/O :"}},
         false},
        {{"void ticket with its BOL",
          {"UPDATE TICKETS SET VOID = 'T', DATETIMEVOIDED = '2026-11-26 16:40:00', BOL = 'BOL-55'" + credit},
          {},
          {"VOID VOID", "NOV 26, 2026 16:40", "BOL : BOL-55"},
          {}},
         false},
        {{"dangerous heading in red", {}, [](TQVN_Session& s) {
              s.WarehouseOptionFlags.DangerousInRed = true;
              WriteRegistryString("PrintInColor", "T");
          },
          {"DANGEROUS GOODS"}, {}, "DANGEROUS"},
         false},
        {{"ticket in the USA", {}, [](TQVN_Session& s) {
              s.CurrentHouseCountry = "USA";
              s.WarehouseInUSA = true;
              s.WarehouseOptionFlags.NotInUSA = false;
          },
          {"SODIUM HYDROXIDE"}, {"I hereby declare"}, {}, TCase::UnAfterClass},
         false},
        {{"list plain", {}, {},
          {"CREDIT LIST", "Page 1", "QUANTITY", "RETURNED", "OTHER", "WHOLESALER", "SUBJECT TO WAREHOUSE COUNT", "PRIM", "P.G",
           "RETURNED BY", "DATE RETURNED"},
          {"LOADED DATE", "BOL :"}},
         true},
        {{"list loaded stamp and BOL",
          {"UPDATE WAREHOUSES SET LOADED_STAMP = 'T'" + Nisku, "UPDATE TICKETS SET BOL = 'BOL-9' WHERE TICKET_UNIQUENUM = 1007"},
          {},
          {"LOADED DATE", "BOL : BOL-9"},
          {}},
         true},
    };
    for (const TCreditCase& cc : cases) {
        const TCase& c = cc.Case;
        SCOPED_TRACE(c.Name);
        Apply(c);
        if (cc.List)
            AsOwner("UPDATE TICKETS SET TICKET_TYPE = 'CP', POSTED = 'F', TICKET_ID = 'ORDER 1007' WHERE TICKET_UNIQUENUM = 1007");
        std::unique_ptr<TFBase> last(Made.release());
        auto* desk = Open<TFCreditDesk>(cc.List ? "CP" : "CT");
        ASSERT_TRUE(desk);
        const QString pdf = PdfFor("credit", c);
        Dialog(pdf);
        if (!cc.List) {
            Session->LookupRequested = true;
            desk->ELookUpReprint()->SetLookupText("#");
            ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1006, {}));
            PressPrint({&desk->ppCTReport});
            desk->DBGridReprintDblClick();
        } else {
            ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1007, {}));
            desk->DBGridOrdersDblClick();
            PressPrint({&desk->ppPLReport});
            desk->BtPrintClick();
        }
        WaitForPrint();
        Check(c, cc.List ? Session->LastReportFileName : pdf);
        WriteRegistryString("PrintInColor", "F");
        for (const QString& sql :
             QStringList{"UPDATE TICKETS SET VOID = 'F', DATETIMEVOIDED = NULL, BOL = NULL WHERE TICKET_UNIQUENUM IN (1006, 1007)",
                         "UPDATE WAREHOUSES SET LOADED_STAMP = 'F'" + Nisku})
            AsOwner(sql);
    }
}

// The field transfer ticket, reprinted.
TEST_F(TicketPrint, FieldTransferTicketShowsEachItemByItsOption)
{
    const QString house = Scalar("SELECT TRIM(HOUSE_NAME) FROM WAREHOUSES" + Nisku);
    ExecSQLAndCommit(CausticReturned(1008, 9));
    // The transfer goes to a well site of its own.
    ExecSQLAndCommit("UPDATE TICKETS SET SHIPTOSITE_UNIQUENUM = 202 WHERE TICKET_UNIQUENUM = 1008");
    const QString transfer = " WHERE TICKET_UNIQUENUM = 1008";
    const TCase cases[] = {
        {"plain", {}, {},
         {"FIELD TRANSFER", "Page 1", "C/O : " + house, "DANGEROUS GOODS", "PRIM", "SUB", "UN", "P.G", "TRANSF'D",
          "SODIUM HYDROXIDE", "BARITE", "TOTAL D/G WEIGHT (KG) 75.00"},
         {"BOL :", "VOID"}, {}, TCase::UnBeforeClass},
        {"headed by the warehouse", {}, [](TQVN_Session& s) { s.WarehouseOptionFlags.UseWarehouseLogoForAllTickets = true; },
         {house, "CANADA"}, {"C/O :"}},
        {"without C/O", {}, [](TQVN_Session& s) { s.WarehouseOptionFlags.NoCompanyOnTickets = true; }, {"WAREHOUSE"}, {"C/O :"}},
        {"void with its BOL",
         {"UPDATE TICKETS SET VOID = 'T', DATETIMEVOIDED = '2026-12-01 07:05:00', BOL = 'BOL-31'" + transfer},
         {},
         {"VOID VOID", "DEC 01, 2026 07:05", "BOL : BOL-31"},
         {}},
        {"dangerous heading in red", {}, [](TQVN_Session& s) {
             s.WarehouseOptionFlags.DangerousInRed = true;
             WriteRegistryString("PrintInColor", "T");
         },
         {"DANGEROUS GOODS"}, {}, "DANGEROUS"},
        {"in the USA", {}, [](TQVN_Session& s) {
             s.CurrentHouseCountry = "USA";
             s.WarehouseInUSA = true;
             s.WarehouseOptionFlags.NotInUSA = false;
         },
         {"SODIUM HYDROXIDE"}, {"I hereby declare"}, {}, TCase::UnAfterClass},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Apply(c);
        std::unique_ptr<TFBase> last(Made.release());
        auto* desk = Open<TFFieldTransferDesk>("FT");
        ASSERT_TRUE(desk);
        const QString pdf = PdfFor("transfer", c);
        Dialog(pdf);
        Session->LookupRequested = true;
        desk->ELookUpReprint()->SetLookupText("#");
        ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1008, {}));
        PressPrint({&desk->ppFTReport});
        desk->DBGridReprintDblClick();
        WaitForPrint();
        Check(c, pdf);
        WriteRegistryString("PrintInColor", "F");
        ExecSQLAndCommit("UPDATE TICKETS SET VOID = 'F', DATETIMEVOIDED = NULL, BOL = NULL" + transfer);
    }
}

// The editor's "Adjustment" box, ticked by a click and saved, marks the ticket an adjustment:
// the stored column says so and the printed list carries "Adjustment Ticket"; a second
// click takes the mark off again.
TEST_F(TicketPrint, TheAdjustmentBoxOfTheEditorMarksTheTicketAndItsPrint)
{
    struct TAdjustCase {
        const char* Code;
        int Ticket;
    };
    // A credit list of the owner's making, as on the credit road.
    AsOwner("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, MUD_UNIQUENUM, "
            "MUD_NAME, CUST_UNIQUENUM, CUST_NAME, SALES_TYPE, TICKET_ID, ISSUEDATE) VALUES (88111, 'CP', 'F', 'F', 'F', 1, 10, "
            "'NORTHERN MUD LTD', 20, 'BOREAL OIL CORP', 'C', 'CREDIT 88111', '2026-12-11')");
    AsOwner("UPDATE TICKETS SET TICKET_TYPE = 'DP', POSTED = 'F', TICKET_ID = 'ORDER 1004' WHERE TICKET_UNIQUENUM = 1004");
    for (const TAdjustCase& ac : {TAdjustCase{"DP", 1004}, TAdjustCase{"CP", 88111}}) {
        SCOPED_TRACE(ac.Code);
        const QString where = QString(" WHERE TICKET_UNIQUENUM = %1").arg(ac.Ticket);
        std::unique_ptr<TFBase> last(Made.release());
        // As the menu leaves the session after a desk closed.
        Session->CurrentMudUniqueNum = 0;
        auto* desk = Open<TDeskFrame>(ac.Code);
        ASSERT_TRUE(desk);
        auto* order = dynamic_cast<TFOrderDesk*>(desk);
        auto* credit = dynamic_cast<TFCreditDesk*>(desk);
        ASSERT_TRUE(order || credit);
        const auto openEditor = [&] {
            ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", ac.Ticket, {}));
            if (order) order->DBGridOrdersDblClick();
            else credit->DBGridOrdersDblClick();
        };
        openEditor();
        ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Ticket) << BoxTexts().join(" / ").toStdString();
        auto* box = desk->findChild<TwwCheckBox*>("DBCAdjustment");
        ASSERT_TRUE(box);
        ASSERT_TRUE(box->isVisible());
        EXPECT_EQ(box->text(), "Adjustment");
        EXPECT_FALSE(box->isChecked());

        QStyleOptionButton option;
        option.initFrom(box);
        const QPoint indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).center();
        WidgetInput::Click(box, indicator);
        EXPECT_TRUE(box->isChecked());
        desk->BtPost->Click();
        EXPECT_EQ(Scalar("SELECT ADJUSTMENT FROM TICKETS" + where), "T");

        const QString pdf = Dir.filePath(QString("adjustment-%1.pdf").arg(ac.Code));
        Dialog(pdf);
        PressPrint({order ? &order->ppPLReport : &credit->ppPLReport});
        desk->BtPrintClick();
        WaitForPrint();
        const QString printed = Session->LastReportFileName;
        ASSERT_TRUE(QFile::exists(printed)) << BoxTexts().join(" / ").toStdString();
        EXPECT_TRUE(qvn::pdf::PdfPageTexts(printed).join("\n").simplified().contains("Adjustment Ticket"));

        if (desk->PageControl->ActivePage() != desk->Tab_Ticket) openEditor();
        ASSERT_TRUE(box->isChecked());
        WidgetInput::Click(box, indicator);
        desk->BtPost->Click();
        EXPECT_EQ(Scalar("SELECT ADJUSTMENT FROM TICKETS" + where), "F");
    }
}

// A click on a product name in a ticket's preview prints the customer's history of that
// product, linked to the ticket, without the report's window; the name's mark shows on the
// screen only.
TEST_F(TicketPrint, AProductNameClickedInAPreviewPrintsTheCustomersProductReport)
{
    ExecSQLAndCommit(CausticReturned(1006, 9));
    // The report the desks reach by name, as the program registers it at start-up.
    RegisterProductReports();
    struct TClickCase {
        const char* Name;
        const char* Code;
        int Ticket;
        const char* Memo;
        bool Marked;  // the credit returns what a delivery ticket took: it refers to one
    };
    const TClickCase cases[] = {{"delivery ticket", "DT", 1001, "ppDBMemoDangerProd_Name", true},
                                {"credit ticket", "CT", 1006, "ppDBDangerProd_Name", false}};
    for (const TClickCase& k : cases) {
        SCOPED_TRACE(k.Name);
        std::unique_ptr<TFBase> last(Made.release());
        auto* desk = Open<TDeskFrame>(k.Code);
        ASSERT_TRUE(desk);
        TppReport* ticket = nullptr;
        if (auto* order = dynamic_cast<TFOrderDesk*>(desk)) ticket = &order->ppDTReport;
        if (auto* credit = dynamic_cast<TFCreditDesk*>(desk)) ticket = &credit->ppCTReport;
        ASSERT_TRUE(ticket);
        const QString product = Dir.filePath(QString("product-%1.pdf").arg(k.Code));
        Dialog(product);
        bool clicked = false, marked = false;
        QTimer products;
        products.setInterval(10);
        // The customer product report's own preview, printed to the file.
        QObject::connect(&products, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                for (TppPreview* p : w->findChildren<TppPreview*>())
                    if (p->Report() && p->Report() != ticket && !p->Viewer()->Busy() && p->Viewer()->PageCount() > 0) {
                        products.stop();
                        QPointer<QWidget> form(p->Form());
                        p->FBtnPrint->Click();
                        if (form && form->isVisible()) form->close();
                        return;
                    }
        });
        WhenPreviewShows(*ticket, [&](TppPreview* p) {
            for (const auto& cmd : p->Viewer()->Pages()->Pages[0].Commands) {
                if (cmd.Component && cmd.Component->Name == "ppShape1") marked = true;
                if (!clicked && cmd.Component && cmd.Component->Name == QLatin1String(k.Memo) && cmd.Tag.toInt() == 102) {
                    products.start();
                    clicked = p->Viewer()->ClickAt(cmd.Rect.center());
                }
            }
            p->Form()->close();
        });
        Session->LookupRequested = true;
        desk->ELookUpReprint()->SetLookupText("#");
        ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", k.Ticket, {}));
        const QString id = FieldText(desk->ThinOrders, "TICKET_ID").trimmed();
        desk->DBGridReprintDblClick();
        QElapsedTimer waited;
        waited.start();
        while (Poll.isActive() && waited.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(clicked);
        EXPECT_EQ(marked, k.Marked) << "the clickable mark on the screen";
        EXPECT_FALSE(Session->ProductReportFromDesk);
        ASSERT_TRUE(QFile::exists(Session->LastReportFileName)) << BoxTexts().join(" / ").toStdString();
        const QString text = qvn::pdf::PdfPageTexts(Session->LastReportFileName).join("\n").simplified();
        for (const QString& t : {QString("Customer Product Information"), QString("Linked from Ticket"), id,
                                 QString("Product: CAUSTIC SODA")})
            EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
        EXPECT_FALSE(text.contains("BARITE")) << "only the clicked product: " << text.toStdString();
        for (QWidget* w : QApplication::allWidgets()) EXPECT_FALSE(w->inherits("TFCustomer_Products")) << "a window left";
        EXPECT_TRUE(QApplication::activeModalWidget() == nullptr);
    }
}

}  // namespace
