// The truck desk: pricing and numbering rules as tables, and the desk through the real
// client on the demo database (a truck ticket for a posted delivery, services with GST,
// save, print, Yes, reprint; refused saves and numbers; another user's ticket).

#include "DeskFixture.h"
#include "support/LogInSocket.h"
#include "../mailpdf/SmtpSink.h"
#include "desks/delivery/ServiceTicket.h"
#include "desks/delivery/TruckTicket.h"
#include "app/SideWindows.h"
#include "app/TicketPrintRegistry.h"
#include "masterdata/Customers.h"
#include "masterdata/Registration.h"
#include "menu/Registration.h"
#include "menu/WarehousesMenu.h"
#include "platform/ui/ColorSpeedButton.h"
#include "masterdata/ShowDeleted.h"
#include "masterdata/ShowTrans.h"
#include "masterdata/TicketDialogs.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/ui/CheckListBox.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Checks truck ticket rules in two layers: static calls to ServiceTicket with hand-built lines,
// and whole flows on a TFTruckTicket opened by the fixture. A flow plants rows with Exec, opens
// the desk, calls its click handlers as a user would trigger them, and then reads the outcome back
// from the database with Scalar. Modal dialogs and previews hold up the calling handler, so the
// timers and box answers that deal with them are armed before the call that raises them. Session,
// PrintMode and the box answer are shared state that outlives a single step, which is why the
// tests put them back once the step is done.
TServiceLine Line(int key, const QString& name, const QString& method, double qty, double price, int sort)
{
    TServiceLine l;
    l.ServUniqueNum = key;
    l.ServName = name;
    l.BillingMethod = method;
    l.Qty = qty;
    l.Price = l.PricePrevious = price;
    l.Total = qty * price;
    l.SortOrder = sort;
    return l;
}

// Count() is taken as a number of ten-thousandths, so a count of 267500 reads as 26.75. The result
// is a double, meant for comparing in tests and not for further sums.
double Money(FixedPoint4 v) { return double(v.Count()) / 10000.0; }

}  // namespace

// ---------------------------------------------------------------------------------------
// Pricing, taxes and numbers

TEST(TruckPricing, TaxesAreChargedOnTheSumOfEveryServiceAndNeverCompound)
{
    // One row of the table: the lines to price, the three totals expected, whether pricing counts
    // as incomplete, and the tax labels in the order they should come out. The number of labels
    // doubles as the expected TaxCount.
    struct Case {
        const char* what;
        std::vector<TServiceLine> lines;
        double sub, taxes, grand;
        bool incomplete;
        std::vector<QString> labels;
    };
    // The rows trace the tax base. In the first, 3 x 125 + 2 x 80 = 535.00 and 5 % of it is 26.75;
    // adding a 7 % tax gives 12 % of the same 535.00, 64.20, so the second tax does not include
    // the first. With a zero quantity the tax is 0, not 5 % of 375. A tax sorted at 1001 still
    // covers a service sorted at 1500, and the line with key 0 drops out, leaving 125 and not 135.
    const std::vector<Case> cases = {
        {"two services and GST 5",
         {Line(701, "HOURLY TRUCKING", "HOURLY", 3, 125, 1), Line(702, "PICKER", "HOURLY", 2, 80, 2),
          Line(790, "GST", "TAX", 1, 5, 1003)},
         535, 26.75, 561.75, false, {"GST 5%"}},
        {"a second tax at 7 on the same 535.00",
         {Line(701, "HOURLY TRUCKING", "HOURLY", 3, 125, 1), Line(702, "PICKER", "HOURLY", 2, 80, 2),
          Line(790, "GST", "TAX", 1, 5, 1003), Line(791, "PST", "TAX", 1, 7, 1004)},
         535, 64.2, 599.2, false, {"GST 5%", "PST 7%"}},
        {"a zero line zeroes the taxes",
         {Line(701, "HOURLY TRUCKING", "HOURLY", 3, 125, 1), Line(702, "PICKER", "HOURLY", 0, 80, 2),
          Line(790, "GST", "TAX", 1, 5, 1003)},
         375, 0, 375, true, {"GST 5%"}},
        {"taxes only",
         {Line(790, "GST", "TAX", 1, 5, 1001)}, 0, 0, 0, true, {"GST 5%"}},
        {"a service sorted after a tax still counts in its base",
         {Line(790, "GST", "TAX", 1, 5, 1001), Line(701, "HOURLY TRUCKING", "HOURLY", 2, 100, 1500)},
         200, 10, 210, false, {"GST 5%"}},
        {"negative quantities are kept and priced",
         {Line(701, "HOURLY TRUCKING", "HOURLY", -2, 125, 1), Line(790, "GST", "TAX", 1, 5, 1002)},
         -250, -12.5, -262.5, false, {"GST 5%"}},
        {"a line without a service key goes",
         {Line(0, "GONE", "HOURLY", 1, 10, 1), Line(701, "HOURLY TRUCKING", "HOURLY", 1, 125, 2)}, 125, 0, 125, false,
         {}},
        {"no lines", {}, 0, 0, 0, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Price works on the caller's vector and may change it, as the starting prices put back in
        // the next test show. The table is const, so each case is priced on its own copy.
        std::vector<TServiceLine> lines = c.lines;
        const TServiceTotals t = ServiceTicket::Price(lines, true);
        EXPECT_DOUBLE_EQ(Money(t.ServicesSubTotal), c.sub);
        EXPECT_DOUBLE_EQ(Money(t.TaxesTotal), c.taxes);
        EXPECT_DOUBLE_EQ(Money(t.GrandTotal), c.grand);
        EXPECT_EQ(t.IncompletePricing, c.incomplete);
        // This has to be an ASSERT: the loop below indexes TaxLabel by the expected labels, which
        // makes sense only once the counts agree.
        ASSERT_EQ(t.TaxCount, int(c.labels.size()));
        for (size_t i = 0; i < c.labels.size(); ++i) EXPECT_EQ(t.TaxLabel[i], c.labels[i]);
    }
}

// Line() stores the same value in Price and PricePrevious. Overwriting Price alone therefore
// leaves the starting price available, and the billing method decides which of the two wins.
TEST(TruckPricing, TypedPricesStayOnlyOnExtraAndFlatRateLines)
{
    std::vector<TServiceLine> lines = {Line(701, "HOURLY TRUCKING", "HOURLY", 2, 125, 1),
                                       Line(702, "HAUL", "EXTRA", 1, 50, 2), Line(703, "MOVE", "FLAT RATE", 1, 70, 3)};
    for (TServiceLine& l : lines) l.Price = 99;  // typed in the grid
    const TServiceTotals t = ServiceTicket::Price(lines, true);
    EXPECT_EQ(lines[0].Price, 125) << "back at its starting price";
    EXPECT_EQ(lines[1].Price, 99);
    EXPECT_EQ(lines[2].Price, 99);
    // The hourly line goes back to 125, giving 2 x 125 = 250, while the extra and flat rate lines
    // keep the typed 99 each, for 448 in all.
    EXPECT_DOUBLE_EQ(Money(t.GrandTotal), 250 + 99 + 99);
}

TEST(TruckPricing, ATotalBeyondTheFixedPointIsRefused)
{
    // 1e12 x 1e4 is 1e16, which is 1e20 in ten-thousandths. A signed 64-bit integer ends near
    // 9.2e18, so the total must raise an exception and not come back as a wrapped amount.
    std::vector<TServiceLine> lines = {Line(701, "HOURLY TRUCKING", "HOURLY", 1e12, 1e4, 1)};
    EXPECT_THROW(ServiceTicket::Price(lines, true), std::exception);
}

TEST(TruckNumbers, TheNumberAPrintShowsAndTheIdItBecomes)
{
    // The inputs are the ticket's own number (0 when it has none), its id, the warehouse's counter
    // and starting number, and whether the ticket is already final. The last field is the number
    // the print should show.
    struct Case {
        const char* what;
        int ticketNo;
        QString id;
        int cur, start;
        bool final;
        int number;
    };
    // An unnumbered ticket gets the larger of counter + 1 and the starting number: 1049 + 1 = 1050
    // beats 1000, but 10 + 1 = 11 gives way to 1000. A number already held wins over the counter
    // whether the ticket is a TP or a TT, so 1050 and 1051 stay although the counter has reached
    // 1070.
    const std::vector<Case> cases = {
        {"unnumbered TP: the counter + 1", 0, "ORDER 12", 1049, 1000, false, 1050},
        {"counter below the start", 0, "ORDER 12", 10, 1000, false, 1000},
        {"a TT prints its own number", 1050, "TTAB001050", 1070, 1000, true, 1050},
        {"a TP keeps the number it showed", 1051, "ORDER 12", 1070, 1000, false, 1051},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ServiceTicket::TicketNumber(c.ticketNo, c.id, c.cur, c.start, c.final), c.number) << c.what;
    // The id is the type, the warehouse prefix and the number padded with zeros to six digits. The
    // label drops the leading TT and puts two spaces between prefix and number; the printed pages
    // are searched for that form later on.
    EXPECT_EQ(ServiceTicket::FinalTicketId("TT", "AB", 1050), "TTAB001050");
    EXPECT_EQ(FormatTicketIdLabel("TTAB001050"), "AB  001050");
}

TEST(TruckReference, StatementsOfAChangeAndTheTicketMadeForAStockTicket)
{
    // The fourth argument is the old reference and 0 means there is none. The first and last
    // statements form a bracket that sets APPLY_LOCKUNLOCK to 'F' and back to NULL, so anything
    // added to the list belongs between them.
    const QStringList none = ServiceTicket::ReferenceChange("T", 1, 10, 0, 1002, 9000);
    EXPECT_EQ(none.size(), 4) << "no statement for a missing old reference";
    EXPECT_EQ(none.first(), "UPDATE SESSION_VARS SET APPLY_LOCKUNLOCK = 'F'");
    EXPECT_EQ(none.last(), "UPDATE SESSION_VARS SET APPLY_LOCKUNLOCK = NULL");
    const QStringList old = ServiceTicket::ReferenceChange("T", 1, 10, 1001, 1002, 9000);
    // With an old reference one more statement appears, directly after the opening one. The size
    // is asserted first because the next line indexes into the list.
    ASSERT_EQ(old.size(), 5);
    // The type condition at the end matters: tickets of other types may point at the same stock
    // ticket, and they must keep that reference when a truck ticket moves away from it.
    EXPECT_TRUE(old[1].endsWith("REF_TICKET_UNIQUENUM  = 1001 AND TICKET_TYPE IN ('TP', 'TT')")) << old[1].toStdString();
    // These five stock ticket types each have a statement that makes a truck ticket. An empty
    // string is the answer for a type that has none, so a caller has to test for it before sending
    // anything.
    for (const char* type : {"DT", "CT", "ST", "FT", "MR"})
        EXPECT_FALSE(ServiceTicket::MakeStatementFor("T", type).isEmpty()) << type;
    EXPECT_EQ(ServiceTicket::MakeStatementFor("T", "DT"), "SELECT * FROM W_DTT_POST (:TICKET_UNIQUENUM ,'',0)");
    EXPECT_TRUE(ServiceTicket::MakeStatementFor("T", "AT").isEmpty()) << "no truck ticket for an adjustment";
}

// ---------------------------------------------------------------------------------------
// The desk on the demo database

// Why a road through the prepared and listed tickets skips the kinds below staff.
constexpr const char* OrdersForStaffOnly = "the truck tickets' \"Orders\" and \"New TT\" buttons show only for warehouse staff";

// Fixture that owns one truck desk at a time together with the timers that answer its dialogs. Its
// helpers go through the desk's own handlers, so a test exercises the same path as a click; Exec
// is for planting data around the desk and not for doing the desk's work.
class TruckDeskTest : public DeskTest {
protected:
    // A mud company's user reaches the truck tickets through " Print / Edit"; the staff
    // roads say so each.
    std::pair<TRoadKind, const char*> LeastKind() const override { return {TRoadKind::MudCo, ""}; }
    void SetUp() override
    {
        // The base set-up may skip the test. It then returns here normally, so the check after it
        // is needed before anything touches the database or the session.
        DeskTest::SetUp();
        if (IsSkipped()) return;
        RegisterMasterDataLayer();
        // Three taxes are planted because a ticket takes at most two: GST and PST fill the places,
        // and HST exists to be the one turned away.
        Exec("INSERT INTO SERVICES (SERV_UNIQUENUM, HOUSE_UNIQUENUM, SERV_NAME, SERV_TYPE, SERV_STATUS, SERV_PRICE, "
             "BILLING_METHOD) VALUES (790, 1, 'GST', 'T', 'T', 5, 'TAX')");
        Exec("INSERT INTO SERVICES (SERV_UNIQUENUM, HOUSE_UNIQUENUM, SERV_NAME, SERV_TYPE, SERV_STATUS, SERV_PRICE, "
             "BILLING_METHOD) VALUES (791, 1, 'PST', 'T', 'T', 7, 'TAX')");
        Exec("INSERT INTO SERVICES (SERV_UNIQUENUM, HOUSE_UNIQUENUM, SERV_NAME, SERV_TYPE, SERV_STATUS, SERV_PRICE, "
             "BILLING_METHOD) VALUES (792, 1, 'HST', 'T', 'T', 13, 'TAX')");
        // The demo's second delivery is free for a truck ticket.
        Exec("DELETE FROM TICKETS WHERE REF_TICKET_UNIQUENUM = 1002 AND TICKET_TYPE IN ('TP', 'TT')");
        // The mark is a column of the stock ticket itself, so deleting the truck tickets that
        // point at 1002 is followed by resetting it. Tests rely on starting from 'F' and seeing it
        // become 'T' when a truck ticket is made, or stay 'F' when that fails.
        Exec("UPDATE TICKETS SET TT = 'F' WHERE TICKET_UNIQUENUM = 1002");
        // Company 10 is the one the planted tickets use as their MUD_UNIQUENUM, and it is the
        // company the filtered list of a mud company's user is checked against.
        Session->CurrentMudUniqueNum = 10;
        Session->CurrentMudName = "NORTHERN MUD LTD";
    }
    void LogOff() override
    {
        // The answering timer and the desk go first, while the session is still there; only then
        // does the base class log off. Swapping the order would leave an open desk working on a
        // session that has ended.
        SalesTypeTimer.reset();
        Truck.reset();
        DeskTest::LogOff();
    }
    // A planted fault is the set-up's, not the road user's.
    void Exec(const QString& sql)
    {
        // Below the superuser the statement goes through AsOwner, since the road's own login may
        // lack the rights to plant rows or triggers. For the superuser it runs on the client's own
        // socket, and a failure ends this helper with the SQL shown.
        if (RoadKind() != TRoadKind::Superuser) return AsOwner(sql);
        ASSERT_EQ(ExecOn(Socket.get(), sql), QString()) << sql.toStdString();
    }

    // Replaces whatever desk was open. The codes used here are "TP" for the prepared tickets, "TT"
    // for the reprint list and "TL" for a stand-alone ticket; forExisting turns "TP" into the list
    // of stock tickets a truck ticket can be made for. Returns null when no truck desk was made,
    // so callers assert on it.
    TFTruckTicket* OpenTruck(const QString& code, bool forExisting = false)
    {
        Truck.reset();
        // Both session fields are set before CreateDesk so that the desk finds its mode while it
        // is being built and shown.
        Session->DeskModeCode = code;
        Session->TtForExistingTicket = forExisting;
        // No parent is passed, so the unique_ptr is the sole owner. If the desk made for the code
        // is of another class, the cast gives null, and the object is deleted here because nobody
        // else holds it.
        TFBase* made = CreateDesk(code, nullptr);
        Truck.reset(dynamic_cast<TFTruckTicket*>(made));
        if (!Truck) {
            delete made;
            return nullptr;
        }
        Truck->show();
        QCoreApplication::processEvents();
        return Truck.get();
    }
    /// The sales type dialog, whenever it shows, answered with the item.
    void AnswerSalesType(int index)
    {
        SalesTypeTimer = std::make_unique<QTimer>();
        QTimer* t = SalesTypeTimer.get();
        t->setInterval(10);
        // The callback runs inside the dialog's own event loop and does nothing until a
        // TFSalesType is the active modal widget. It keeps running after an answer, so callers
        // reset SalesTypeTimer to keep it from answering a later dialog. Item 1 ends up as sales
        // type M, item 0 as C.
        QObject::connect(t, &QTimer::timeout, [index] {
            auto* d = qobject_cast<TFSalesType*>(QApplication::activeModalWidget());
            if (!d) return;
            d->CheckListBoxClickCheck(index);
            d->BtAcceptClick();
        });
        t->start();
    }
    /// Presses Print in the next preview of the report once its pages show.
    void PressPrint(int presses = 1)
    {
        Previews = std::make_unique<QTimer>();
        QTimer* t = Previews.get();
        t->setInterval(10);
        // Busy previews and previews without pages are left for the next tick, 10 ms later,
        // because Print is to be pressed on finished pages.
        QObject::connect(t, &QTimer::timeout, [this, t, presses] {
            TppPreview* p = TppPreview::ForReport(&Truck->ppPLReport);
            if (!p || p->Viewer()->Busy() || p->Viewer()->PageCount() < 1) return;
            // Stopped before anything else: the screenshot and the print can both run events, and
            // a further tick would then start a second round of presses.
            t->stop();
            Shot(p->Form(), "truck-preview");
            // A press may close and destroy the preview. The guarded pointers turn null in that
            // case, which ends the loop early and avoids closing a form that is gone.
            QPointer<TppPreview> alive(p);
            QPointer<QWidget> form(p->Form());
            for (int i = 0; i < presses && alive; ++i) alive->FBtnPrint->Click();
            // If the preview is still open after the presses, it is closed so that the print call
            // waiting on it can return.
            if (form && form->isVisible()) form->close();
        });
        t->start();
    }
    // Saves a picture of the widget when QVN_SHOT_DIR names a folder, and does nothing otherwise.
    // Pending events are handled first so that the picture shows the widget as finally painted.
    static void Shot(QWidget* w, const QString& name)
    {
        const QString dir = qEnvironmentVariable("QVN_SHOT_DIR");
        if (dir.isEmpty() || !w) return;
        QDir().mkpath(dir);
        QCoreApplication::processEvents();
        w->grab().save(dir + "/" + name + ".png");
    }
    // Returns the text of all pages joined by line breaks. When a screenshot folder is set, the
    // PDF is also kept there; the old copy is removed first because QFile::copy refuses to
    // overwrite an existing file.
    static QString PdfText(const QString& path)
    {
        const QString dir = qEnvironmentVariable("QVN_SHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            QFile::remove(dir + "/" + QFileInfo(path).fileName());
            QFile::copy(path, dir + "/" + QFileInfo(path).fileName());
        }
        return qvn::pdf::PdfPageTexts(path).join("\n");
    }
    void Lookup(TLookupEdit* edit, const QString& text)
    {
        // The flag marks the lookup as asked for and must be set before the text, since setting
        // the text is what sets the lookup off.
        Session->LookupRequested = true;
        edit->SetLookupText(text);
    }
    /// Adds a service line as the user does: lookup, double click, quantity, Enter.
    void AddService(const QString& name, double qty)
    {
        TFTruckTicket* d = Truck.get();
        Lookup(d->ELookUpServices, name);
        ASSERT_TRUE(d->ThinServices.Locate("SERV_NAME", name, {})) << name.toStdString();
        d->DBServicesDblClick();
        // A tax is complete after the double click, as its amount follows from the services. Other
        // lines still wait for a quantity, and the key press handler is what enters it.
        if (!ServiceTicket::IsTax(FieldText(d->ThinServices, "BILLING_METHOD"))) {
            d->Eqty->SetFloatValue(qty);
            d->EqtyKeyPress();
        }
    }
    void AddTax(const QString& name)
    {
        TFTruckTicket* d = Truck.get();
        // BtTaxesClick toggles the grid between services and taxes. It is pressed only if taxes
        // are not showing yet, and again after the tax has been added, so the next AddService
        // finds the services listed.
        if (d->TaxFilter != "T") d->BtTaxesClick();
        AddService(name, 1);
        d->BtTaxesClick();
    }
    /// Makes the truck ticket of a stock ticket through the desk and opens it; its key.
    int MakeFor(int stockTicket)
    {
        TFTruckTicket* d = OpenTruck("TP", true);
        EXPECT_TRUE(d);
        if (!d) return 0;
        EXPECT_EQ(d->PageControl->ActivePage(), d->Tab_Orders);
        EXPECT_TRUE(d->ThinOrders.Locate("TICKET_UNIQUENUM", stockTicket, {})) << "offered";
        // Armed before the double click, because making the ticket raises the sales type dialog
        // and the handler does not return until it is answered. Item 1 is used since it needs no
        // customer picker.
        AnswerSalesType(1);
        d->DBGridOrdersRODblClick();
        SalesTypeTimer.reset();
        EXPECT_EQ(d->PageControl->ActivePage(), d->Tab_Ticket) << BoxTexts().join(" / ").toStdString();
        return FieldInt(d->RxTickets, "TICKET_UNIQUENUM");
    }
    // A single string with every product's on-hand and allocated quantity in a fixed order, so
    // that two snapshots can be compared for equality.
    QString Stock() { return Rows("SELECT PROD_UNIQUENUM, QTY_ONHAND, QTY_ALLOCATED FROM INVENTORY ORDER BY 1").join(";"); }

    std::unique_ptr<TFTruckTicket> Truck;
    std::unique_ptr<QTimer> SalesTypeTimer;
    // Its callback reads Truck, and members are destroyed in reverse order of declaration.
    // Declared after Truck, the timer is gone before the desk is.
    std::unique_ptr<QTimer> Previews;
};

TEST_F(TruckDeskTest, TruckTicketForADeliveryIsPricedSavedPrintedNumberedAndReprinted)
{
    REQUIRE_KIND(TRoadKind::Staff, OrdersForStaffOnly);
    const QString stock = Stock();
    // With the start at 1000 and the counter at 1049, the next number is 1050, and the id built
    // from prefix AB is TTAB001050. The checks below depend on these values.
    Exec("UPDATE WAREHOUSES SET TTPREFIX = 'AB', TTSTARTNO = 1000, TTCURNO = 1049 WHERE HOUSE_UNIQUENUM = 1");
    const int key = MakeFor(1002);
    ASSERT_GT(key, 0);
    TFTruckTicket* d = Truck.get();
    EXPECT_EQ(Scalar("SELECT TT FROM TICKETS WHERE TICKET_UNIQUENUM = 1002"), "T");
    // The new ticket is still a TP, points at the delivery it was made for and carries 0 as its
    // number, meaning that none has been shown or assigned yet.
    EXPECT_EQ(Scalar(QString("SELECT TICKET_TYPE || ' ' || REF_TICKET_UNIQUENUM || ' ' || COALESCE(TICKET_NO, -1) FROM "
                             "TICKETS WHERE TICKET_UNIQUENUM = %1").arg(key)),
              "TP 1002 0");
    EXPECT_EQ(d->DBRefTicket->text(), Scalar("SELECT TICKET_ID FROM TICKETS WHERE TICKET_UNIQUENUM = 1002"));
    EXPECT_EQ(FieldText(d->RxTickets, "Sales_Type"), "M");
    Shot(d, "truck-edit-ticket");

    // Truck, trailer and driver.
    d->DBLookupTruck->setCurrentIndex(d->DBLookupTruck->findData(601));
    d->DBLookupTruckCloseUp();
    d->DBLookupVan->setCurrentIndex(d->DBLookupVan->findData(611));
    emit d->DBLookupVan->activated(d->DBLookupVan->currentIndex());
    EXPECT_EQ(FieldInt(d->RxTickets, "Driver_UniqueNum"), 501);

    d->GoToTab(d->Tab_Products);
    AddService("HOURLY TRUCKING", 3);
    AddService("PICKER TRUCK HOURLY", 1);
    AddService("FUEL SURCHARGE", 1);
    AddTax("GST");
    // Three services and one tax. The services come to 575.00 and 5 % of that is 28.75, together
    // 603.75.
    EXPECT_EQ(d->RxTicketItems.RecordCount(), 4);
    EXPECT_DOUBLE_EQ(Money(d->Totals.GrandTotal), 603.75) << "575.00 and GST 5 %";
    // A third tax and the same tax twice are refused.
    AddTax("GST");
    AddTax("PST");
    AddTax("HST");
    // Of the three attempts only PST is added. The repeated GST is refused as a duplicate and HST
    // as a third tax, which leaves three services and two taxes.
    EXPECT_EQ(d->RxTicketItems.RecordCount(), 5);
    EXPECT_TRUE(BoxTexts().contains("GST already present.")) << BoxTexts().join(" / ").toStdString();
    EXPECT_TRUE(BoxTexts().contains("No more than 2 Taxes allowed."));
    Shot(d, "truck-edit-services");

    d->BtPostClick();
    EXPECT_FALSE(d->Ticket.ServicesChanged);
    // 575.00 + 28.75 GST + 40.25 PST = 644.00. Taxes are stored as service lines too, so both the
    // count of 5 and the sum include them.
    EXPECT_EQ(Scalar(QString("SELECT COUNT(*), SUM(SERV_TOTAL) FROM TICKETSERVICES WHERE TICKET_UNIQUENUM = %1").arg(key)),
              "5|644");
    EXPECT_EQ(Scalar(QString("SELECT TOTALPRICE, TRUCK_UNIQUENUM, VAN_UNIQUENUM, DRIVER_UNIQUENUM FROM TICKETS WHERE "
                             "TICKET_UNIQUENUM = %1").arg(key)),
              "644|601|611|501");

    // Print to a file, pressed twice, Yes to each: one TT with the warehouse's next number.
    const QString pdf = Dir.filePath("truck.pdf");
    // File name, answer and timer all have to be in place before PrintTicketFrom, because the
    // preview and the questions are dealt with while that call is running.
    Dialog(pdf);
    Boxes->SetAnswer("Yes");
    PressPrint(2);
    d->PrintTicketFrom(true);
    Boxes->SetAnswer(QString());
    // After Yes the type, id, job number, printed mark and ticket number change together. Two
    // presses must still give 1050 everywhere and move the counter by one, from 1049 to 1050.
    EXPECT_EQ(Scalar(QString("SELECT TICKET_TYPE || ' ' || TICKET_ID || ' ' || JOBNO || ' ' || PRINTED || ' ' || "
                             "TICKET_NO FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(key)),
              "TT TTAB001050 1050 T 1050")
        << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(Scalar("SELECT TTCURNO FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 1"), "1050");
    EXPECT_TRUE(BoxTexts().contains("Posted and Saved TRK: TTAB001050 as TRUCK TICKET:1050"))
        << BoxTexts().join(" / ").toStdString();
    // The first print's file took the TT's name; the second keeps its own (never replaced).
    const QString written = Dir.filePath("TTAB001050.pdf");
    ASSERT_TRUE(QFile::exists(written)) << Session->LastReportFileName.toStdString();
    const QString text = PdfText(written);
    for (const char* part : {"TRUCK TICKET", "001050", "SUB", "GST 5%", "PST 7%", "TOTAL", "$644.00", "HOURLY TRUCKING"})
        EXPECT_TRUE(text.contains(part)) << part << "\n" << text.toStdString();
    // The first print of a ticket is the original; the copy mark is expected further down, on the
    // reprint.
    EXPECT_FALSE(text.contains("(COPY)"));
    // The second press prints what the first one's numbering stored, not the next number.
    ASSERT_TRUE(QFile::exists(pdf));
    const QString second = PdfText(pdf);
    EXPECT_TRUE(second.contains(QRegularExpression("AB\\s+001050"))) << second.toStdString();
    EXPECT_FALSE(second.contains("001051")) << second.toStdString();
    EXPECT_EQ(d->PageControl->ActivePage(), d->Tab_Reprint);
    // Compared with the snapshot taken before the ticket was made, so it covers making, saving and
    // printing alike.
    EXPECT_EQ(Stock(), stock) << "a truck ticket moves no stock";

    // Reopen from the reprint tab, change a price that stays (none here: the list price
    // comes back), save and reprint as a copy.
    ASSERT_TRUE(d->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
    d->DBGridReprintDblClickTruck();
    ASSERT_EQ(d->PageControl->ActivePage(), d->Tab_Ticket) << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(d->RxTicketItems.RecordCount(), 5);
    // The purchase order shown is the ticket's own, the one it prints, not its site's.
    const QString po = Scalar(QString("SELECT PURCHASEORDER FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(key));
    EXPECT_FALSE(po.isEmpty());
    EXPECT_EQ(d->EditPurchOrder->text(), po);
    d->GoToTab(d->Tab_Products);
    ASSERT_TRUE(d->RxTicketItems.Locate("Serv_Name", "FUEL SURCHARGE", {}));
    // Edits the row through the dataset, as the grid would. Posting the row must itself raise
    // ServicesChanged, because that flag shows that there are lines to save.
    d->RxTicketItems.Edit();
    d->RxTicketItems.FieldByName("Serv_Qty")->SetAsFloat(2);
    d->RxTicketItems.Post();
    EXPECT_TRUE(d->Ticket.ServicesChanged);
    d->BtPostClick();
    // One more fuel surcharge adds 35.00, so the services come to 610.00, and with 12 % taxes the
    // total is 683.20.
    EXPECT_EQ(Scalar(QString("SELECT TOTALPRICE FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(key)), "683.2");
    d->BtCloseClick();
    EXPECT_EQ(d->PageControl->ActivePage(), d->Tab_Reprint) << "back where it was opened from";
    // Closing the editor also leaves its trace on the stored ticket: the completed mark is set
    // once the desk is back on the list.
    EXPECT_EQ(Scalar(QString("SELECT TT_COMPLETED FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(key)), "T");
    ASSERT_TRUE(d->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
    const QString copyPdf = Dir.filePath("copy.pdf");
    Dialog(copyPdf);
    PressPrint();
    // PrintMode 1 together with a selected row makes this a reprint. The mode is global, so
    // ClearReprintMode follows at once to keep it from affecting later prints.
    PrintMode = 1;
    d->DBGridReprint()->SelectRecord();
    d->DBGridReprintDblClick();
    ClearReprintMode();
    const QString copyText = PdfText(Session->LastReportFileName);
    EXPECT_TRUE(copyText.contains("TRUCK TICKET (COPY)")) << copyText.toStdString();
    EXPECT_TRUE(copyText.contains(QRegularExpression("AB\\s+001050")));
    // Counts tickets by job number, so it would catch a second TT made by the double press or by
    // the reprint.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TICKETS WHERE TICKET_TYPE = 'TT' AND JOBNO = 1050"), "1") << "one number";
}

TEST_F(TruckDeskTest, NoAfterPrintingLeavesATPWithTheNumberItShowedAndNoFile)
{
    REQUIRE_KIND(TRoadKind::Staff, OrdersForStaffOnly);
    Exec("UPDATE WAREHOUSES SET TTPREFIX = 'AB', TTSTARTNO = 1000, TTCURNO = 1049 WHERE HOUSE_UNIQUENUM = 1");
    const int key = MakeFor(1002);
    ASSERT_GT(key, 0);
    TFTruckTicket* d = Truck.get();
    d->GoToTab(d->Tab_Products);
    AddService("HOURLY TRUCKING", 1);
    d->BtPostClick();
    Dialog(Dir.filePath("no.pdf"));
    Boxes->SetAnswer("No");
    PressPrint();
    d->PrintTicketFrom(true);
    Boxes->SetAnswer(QString());
    // No keeps the ticket a TP but stores the 1050 its page showed, so a later print shows the
    // same number. The warehouse counter stays at 1049, as it moves only when a TT is confirmed.
    EXPECT_EQ(Scalar(QString("SELECT TICKET_TYPE || ' ' || TICKET_NO FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(key)),
              "TP 1050");
    EXPECT_FALSE(QFile::exists(Dir.filePath("no.pdf")));
    EXPECT_EQ(Scalar("SELECT TTCURNO FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 1"), "1049");
}

TEST_F(TruckDeskTest, ANumberAnotherTTTookIsRefusedAndTheTicketStaysPrepared)
{
    REQUIRE_KIND(TRoadKind::Staff, OrdersForStaffOnly);
    Exec("UPDATE WAREHOUSES SET TTPREFIX = 'AB', TTSTARTNO = 1000, TTCURNO = 1049 WHERE HOUSE_UNIQUENUM = 1");
    const int key = MakeFor(1002);
    ASSERT_GT(key, 0);
    TFTruckTicket* d = Truck.get();
    d->GoToTab(d->Tab_Products);
    AddService("HOURLY TRUCKING", 1);
    d->BtPostClick();
    // Another client confirms its own truck ticket as 1050 while this one's print is on screen.
    Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, HOUSE_UNIQUENUM, MUD_UNIQUENUM, TICKET_ID, TICKET_NO) "
         "VALUES (7027001, 'TP', 1, 10, 'ORDER 7027', 0)");
    // A separate connection is needed: the collision has to come from another client's committed
    // change and not from this desk's own session.
    Other = SecondClient("ADMIN");
    // OnStep is called with the name of the step the desk has reached. Acting on "number" places
    // the rival's update after the page showed 1050 and before this ticket takes it, which is the
    // moment the collision can happen.
    d->OnStep = [this](const QString& step) {
        if (step != "number") return;
        EXPECT_EQ(ExecOn(Other.get(), "UPDATE TICKETS SET TICKET_TYPE = 'TT', JOBNO = 1050, TICKET_ID = 'TTAB001050' "
                                      "WHERE TICKET_UNIQUENUM = 7027001"),
                  QString());
    };
    const QString pdf = Dir.filePath("refused.pdf");
    Dialog(pdf);
    Boxes->SetAnswer("Yes");
    PressPrint();
    d->PrintTicketFrom(true);
    Boxes->SetAnswer(QString());
    // The hook is removed before the second print below; left in place, it would run the rival's
    // update again.
    d->OnStep = nullptr;
    // The number is given back as well: the ticket returns to 0 and not to the 1050 it showed.
    // Otherwise the next print would keep offering a number that belongs to someone else.
    EXPECT_EQ(Scalar(QString("SELECT TICKET_TYPE || ' ' || COALESCE(TICKET_NO, 0) FROM TICKETS WHERE "
                             "TICKET_UNIQUENUM = %1").arg(key)),
              "TP 0");
    bool shown = false;
    for (const QString& t : BoxTexts()) shown = shown || t.contains("is already used by another TT ticket");
    EXPECT_TRUE(shown) << BoxTexts().join(" / ").toStdString();
    EXPECT_TRUE(QDir(Dir.path()).entryList({"*AB001050*"}).isEmpty()) << "the refused number's file is gone";
    // The counter now stands at 1050, so the print that follows shows 1050 + 1 = 1051.
    EXPECT_EQ(Scalar("SELECT TTCURNO FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 1"), "1050");
    // Printed again, it shows and takes the next number.
    ASSERT_TRUE(d->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
    d->DBGridOrdersRODblClick();
    Dialog(Dir.filePath("again.pdf"));
    Boxes->SetAnswer("Yes");
    PressPrint();
    d->PrintTicketFrom(true);
    Boxes->SetAnswer(QString());
    EXPECT_EQ(Scalar(QString("SELECT TICKET_TYPE || ' ' || TICKET_ID || ' ' || JOBNO FROM TICKETS WHERE "
                             "TICKET_UNIQUENUM = %1").arg(key)),
              "TT TTAB001051 1051");
}

TEST_F(TruckDeskTest, ARefusedSaveKeepsEveryEditAndTheStoredLines)
{
    REQUIRE_KIND(TRoadKind::Staff, OrdersForStaffOnly);
    const int key = MakeFor(1002);
    ASSERT_GT(key, 0);
    TFTruckTicket* d = Truck.get();
    d->GoToTab(d->Tab_Products);
    AddService("HOURLY TRUCKING", 2);
    d->BtPostClick();
    ASSERT_EQ(Scalar(QString("SELECT COUNT(*) FROM TICKETSERVICES WHERE TICKET_UNIQUENUM = %1").arg(key)), "1");
    // The server refuses the next lines.
    Exec("CREATE TRIGGER TEST_REFUSE_LINES FOR TICKETSERVICES ACTIVE BEFORE INSERT POSITION 0 AS BEGIN "
         "IF (NEW.SERV_QTY = 13) THEN EXCEPTION QVN_ERROR 'refused for the test'; END");
    // its own use of the exception: without it a user below the owner meets the missing grant
    Exec("GRANT USAGE ON EXCEPTION QVN_ERROR TO TRIGGER TEST_REFUSE_LINES");
    AddService("FUEL SURCHARGE", 13);
    d->BtPostClick();
    EXPECT_TRUE(d->Ticket.ServicesChanged) << "the edits stay to be saved";
    EXPECT_EQ(d->RxTicketItems.RecordCount(), 2);
    EXPECT_EQ(d->PageControl->ActivePage(), d->Tab_Products) << "the editor stays open";
    EXPECT_TRUE(BoxTexts().contains("Server Busy, Posting Failed. Retry"));
    // One line with quantity 2, exactly as before the attempt. If the save removed the old lines
    // without undoing that on failure, the count would be wrong here.
    EXPECT_EQ(Scalar(QString("SELECT COUNT(*), SUM(SERV_QTY) FROM TICKETSERVICES WHERE TICKET_UNIQUENUM = %1").arg(key)),
              "1|2")
        << "the stored lines as they were";
    Exec("DROP TRIGGER TEST_REFUSE_LINES");
    d->BtPostClick();
    EXPECT_FALSE(d->Ticket.ServicesChanged);
    // The retry writes both lines from the edits kept in the editor, 2 + 13 = 15. A higher count
    // would mean that the failed attempt had left something behind.
    EXPECT_EQ(Scalar(QString("SELECT COUNT(*), SUM(SERV_QTY) FROM TICKETSERVICES WHERE TICKET_UNIQUENUM = %1").arg(key)),
              "2|15")
        << "stored once";
}

TEST_F(TruckDeskTest, AnotherUsersTicketOpensNothingAndIsNotDeleted)
{
    REQUIRE_KIND(TRoadKind::Staff, OrdersForStaffOnly);
    Other = SecondClient("CLERK");
    // The other client needs its own session row first, naming its user and the ticket, before it
    // can take the lock. Both statements run on its connection, so the lock belongs to CLERK and
    // not to this desk.
    ASSERT_EQ(ExecOn(Other.get(), "Insert into Session_Vars (HOUSE_UNIQUENUM,MUD_UNIQUENUM,USER_UNIQUENUM,"
                                  "TICKET_UNIQUENUM) Values (1,10,1001,1015)"),
              QString());
    ASSERT_EQ(ExecOn(Other.get(), "Execute Procedure Lock_Ticket( 1015)"), QString());
    TFTruckTicket* d = OpenTruck("TT");
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->ThinOrders.Locate("TICKET_UNIQUENUM", 1015, {}));
    EXPECT_EQ(FieldText(d->ThinOrders, "LOCK_USER_NAME"), "CLERK");
    d->DBGridReprintDblClickTruck();
    EXPECT_NE(d->PageControl->ActivePage(), d->Tab_Ticket) << "nothing opened";
    EXPECT_TRUE(d->RxTickets.IsEmpty());
    // The prepared list's delete leaves a held ticket alone.
    Exec("UPDATE TICKETS SET TICKET_TYPE = 'TP' WHERE TICKET_UNIQUENUM = 1015");
    d->GoToTab(d->Tab_Orders);
    ASSERT_TRUE(d->ThinOrders.Locate("TICKET_UNIQUENUM", 1015, {}));
    Boxes->SetAnswer("Yes");
    d->BtDeleteClick();
    Boxes->SetAnswer(QString());
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TICKETS WHERE TICKET_UNIQUENUM = 1015"), "1");
}

TEST_F(TruckDeskTest, StandAloneTicketAndReferenceSetAndCleared)
{
    REQUIRE_KIND(TRoadKind::Staff, OrdersForStaffOnly);
    // In this mode the desk asks for the sales type while it is opening, so the answer is armed
    // before OpenTruck and not after it.
    AnswerSalesType(1);
    TFTruckTicket* d = OpenTruck("TL");
    ASSERT_TRUE(d);
    SalesTypeTimer.reset();
    ASSERT_EQ(d->PageControl->ActivePage(), d->Tab_Ticket) << BoxTexts().join(" / ").toStdString();
    const int key = FieldInt(d->RxTickets, "TICKET_UNIQUENUM");
    ASSERT_GT(key, 0);
    EXPECT_EQ(Scalar(QString("SELECT TICKET_TYPE || ' ' || SALES_TYPE || ' ' || COALESCE(REF_TICKET_UNIQUENUM, 0) "
                             "FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(key)),
              "TP M 0");
    // Set a reference: the list offers the stock tickets; a double click completes it.
    d->DBRefTicketDblClick();
    ASSERT_EQ(d->PageControl->ActivePage(), d->Tab_Orders);
    ASSERT_TRUE(d->ThinOrders.Locate("TICKET_UNIQUENUM", 1002, {}));
    Boxes->SetAnswer("Yes");
    d->DBGridOrdersRODblClick();
    EXPECT_EQ(Scalar(QString("SELECT REF_TICKET_UNIQUENUM FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(key)), "1002");
    EXPECT_EQ(Scalar("SELECT TT FROM TICKETS WHERE TICKET_UNIQUENUM = 1002"), "T");
    // The session's variables are seen on its own connection only, where a lower kind sends
    // nothing but the program's statements: they are read when the road is the superuser's.
    if (RoadKind() == TRoadKind::Superuser)
        EXPECT_EQ(Scalar("SELECT COALESCE(APPLY_LOCKUNLOCK, 'null') FROM SESSION_VARS", Socket.get()), "null");
    // Re-point it to another stock ticket: only this family's tickets lose the old one.
    Exec("UPDATE TICKETS SET REF_TICKET_UNIQUENUM = 1002 WHERE TICKET_UNIQUENUM = 1016");
    d->DBRefTicketDblClick();
    ASSERT_TRUE(d->ThinOrders.Locate("TICKET_UNIQUENUM", 1011, {}));
    d->DBGridOrdersRODblClick();
    EXPECT_EQ(Scalar(QString("SELECT REF_TICKET_UNIQUENUM FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(key)), "1011");
    EXPECT_EQ(Scalar("SELECT REF_TICKET_UNIQUENUM FROM TICKETS WHERE TICKET_UNIQUENUM = 1016"), "1002")
        << "the van ticket keeps its reference";
    // Clear it.
    ASSERT_TRUE(d->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
    d->BtClearRefClick();
    Boxes->SetAnswer(QString());
    EXPECT_EQ(Scalar(QString("SELECT COALESCE(REF_TICKET_UNIQUENUM, 0) FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(key)),
              "0");
    EXPECT_EQ(Scalar("SELECT TT FROM TICKETS WHERE TICKET_UNIQUENUM = 1011"), "T") << "the stock ticket's mark stays";
}

// A truck ticket invoiced to a customer asks for the customer once; leaving the editor for
// the services and coming back asks nothing (the sales type's close-up ran at every change
// of tab, as the drop-down was hidden with its page).
TEST_F(TruckDeskTest, TheCustomerIsAskedOnceNotAtEveryChangeOfTab)
{
    REQUIRE_KIND(TRoadKind::Staff, OrdersForStaffOnly);
    int asked = 0;
    QTimer picker;
    picker.setInterval(10);
    // Plays the user in the customer picker: it takes the first customer and counts how often the
    // picker showed. The timer runs for the whole test, so an unwanted second question would be
    // answered and counted, not left hanging.
    QObject::connect(&picker, &QTimer::timeout, [&asked] {
        auto* p = qobject_cast<TFCustomers*>(QApplication::activeModalWidget());
        if (!p || !p->isVisible()) return;
        ++asked;
        DM->ThinCustomers.First();
        p->DBGridDblClick();
    });
    picker.start();
    TFTruckTicket* d = OpenTruck("TP", true);
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->ThinOrders.Locate("TICKET_UNIQUENUM", 1002, {}));
    // Item 0 invoices to a customer, which is the choice that raises the customer picker.
    AnswerSalesType(0);
    d->DBGridOrdersRODblClick();
    SalesTypeTimer.reset();
    ASSERT_EQ(d->PageControl->ActivePage(), d->Tab_Ticket) << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(FieldText(d->RxTickets, "Sales_Type"), "C");
    // Two round trips, because a question tied to leaving or showing the page would come up on
    // each of them.
    for (int i = 0; i < 2; ++i) {
        d->GoToTab(d->Tab_Products);
        d->GoToTab(d->Tab_Ticket);
    }
    EXPECT_EQ(asked, 1) << "asked again on a change of tab";
}

// The ship-to customer's city and address are the picked customer's: picking another one
// kept showing the first customer's beside the new name.
TEST_F(TruckDeskTest, AnotherShipToCustomerShowsItsOwnCityAndAddress)
{
    REQUIRE_KIND(TRoadKind::Staff, OrdersForStaffOnly);
    // The picker's callback holds this by reference and reads it at each tick, so changing it
    // redirects the next pick. Customer 20 is the one taken while the desk opens.
    int wanted = 20;
    QTimer picker;
    picker.setInterval(10);
    QObject::connect(&picker, &QTimer::timeout, [&wanted] {
        auto* p = qobject_cast<TFCustomers*>(QApplication::activeModalWidget());
        if (!p || !p->isVisible()) return;
        // If the customer is not in the list, the picker is closed. Otherwise the modal window
        // would stay open and the test would never go on; the checks below then report the
        // mismatch.
        if (DM->ThinCustomers.Locate("MUD_UNIQUENUM", wanted, {})) p->DBGridDblClick();
        else p->close();
    });
    picker.start();
    AnswerSalesType(0);
    TFTruckTicket* d = OpenTruck("TL");
    ASSERT_TRUE(d);
    SalesTypeTimer.reset();
    ASSERT_EQ(d->PageControl->ActivePage(), d->Tab_Ticket) << BoxTexts().join(" / ").toStdString();
    ASSERT_TRUE(d->GShipToCustomer->isVisibleTo(d));
    // The first value differs from the 20 picked on opening, the second goes back to it, and the
    // third is new again. City and address must follow in each case, not only on the first change.
    for (const int customer : {21, 20, 23}) {
        wanted = customer;
        d->BtShipToCustomerClick();
        const QString where =
            Scalar(QString("SELECT MUD_NAME || '|' || CITY || '|' || ADDRESS FROM MUDCOMPANIES WHERE MUD_UNIQUENUM = %1")
                       .arg(customer));
        EXPECT_EQ(d->BtShipToCustomer->Caption() + '|' + d->LCustomerCity->text() + '|' + d->LCustomerAddress->text(), where);
        EXPECT_EQ(FieldInt(d->RxTickets, "CUST_UNIQUENUM"), customer);
    }
}

// The menu's truck group: New TT (for a posted stock ticket), Orders and Print / Edit
// open the desk on their own tab; none says "not yet available".
TEST_F(TruckDeskTest, TheMenusTruckButtonsOpenTheDeskOnTheirTabs)
{
    REQUIRE_KIND(TRoadKind::Staff, OrdersForStaffOnly);
    // The menu reaches its desks through what these two calls register, so they come before the
    // menu is built.
    RegisterMenuLayer();
    RegisterDeskLayer();
    auto menu = std::make_unique<TFWarehousesMenu>();
    menu->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(Dm->ThinWarehouses.Locate("HOUSE_UNIQUENUM", 1, {}));
    // The test moves the dataset itself and then calls the row handler and the double click, so
    // that the menu has warehouse 1 chosen before its buttons are pressed.
    menu->GridWarehousesRowChanged();
    menu->GridWarehousesDblClick();
    QCoreApplication::processEvents();
    // A button, the tab it must open, the name of its screenshot and the answer to give to any
    // question on the way. An empty answer means that none is set.
    struct Case {
        TColorSpeedButton* Button;
        const char* Tab;
        const char* Shot;
        QString Answer;
    };
    for (const Case& c : {Case{menu->BtTTNewPL, "Tab_Orders", "truck-new-tt-stock-tickets", "Yes"},
                          Case{menu->BtTTPL, "Tab_Orders", "truck-ticket-lists", QString()},
                          Case{menu->BtTTREP, "Tab_Reprint", "truck-reprint", QString()}}) {
        // Both start with values no opened desk would give. If the button opens nothing, tab stays
        // empty and the comparison below fails.
        QString tab;
        int rows = -1;
        QTimer t;
        t.setInterval(10);
        // The desk is modal and Click returns only after it closes, so what it shows has to be
        // read from inside this callback. The timer is stopped before the screenshot, which can
        // run events, and before the close that lets Click return.
        QObject::connect(&t, &QTimer::timeout, [&] {
            auto* desk = qobject_cast<TFTruckTicket*>(QApplication::activeModalWidget());
            if (!desk || !desk->isVisible()) return;
            t.stop();
            tab = desk->PageControl->ActivePage()->objectName();
            rows = desk->ThinOrders.Active() ? desk->ThinOrders.RecordCount() : -1;
            Shot(desk, c.Shot);
            desk->close();
        });
        t.start();
        Boxes->SetAnswer(c.Answer);
        c.Button->Click();
        Boxes->SetAnswer(QString());
        EXPECT_EQ(tab, c.Tab) << c.Shot << ": " << BoxTexts().join(" / ").toStdString();
        // The prepared list is left out because it may well be empty: the set-up deletes the truck
        // tickets made for delivery 1002.
        if (c.Button != menu->BtTTPL) EXPECT_GT(rows, 0) << c.Shot << ": the demo has stock tickets and a TT";
    }
    EXPECT_FALSE(BoxTexts().join("\n").contains("not yet available")) << BoxTexts().join(" / ").toStdString();
    // The menu is destroyed here, before the fixture logs off and the session behind it ends.
    menu.reset();
}

// The reprint list and the print queue print a TT through the registry's handler.
TEST_F(TruckDeskTest, TheRegistryPrintsATTRowAsACopy)
{
    const QString pdf = Dir.filePath("listed.pdf");
    Dialog(pdf);
    // Just what the handler needs to find and print the ticket: its key, its warehouse and the
    // type that selects the truck handler.
    TReprintRow row;
    row.TicketUniqueNum = 1015;
    row.HouseUniqueNum = 1;
    row.TicketType = "TT";
    PrintMode = 1;
    Session->ReprintListOpen = true;
    // The hidden desk is made by the registry: its preview is pressed once it shows.
    Previews = std::make_unique<QTimer>();
    QTimer* t = Previews.get();
    t->setInterval(10);
    // Starts as true so that the check after printing fails if no preview ever showed up.
    bool editorBuilt = true;
    QObject::connect(t, &QTimer::timeout, [t, &editorBuilt] {
        // The test holds no pointer to this desk, so it looks through the top-level windows,
        // hidden ones included, for a truck desk whose report has a finished preview.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* desk = qobject_cast<TFTruckTicket*>(w);
            TppPreview* p = desk ? TppPreview::ForReport(&desk->ppPLReport) : nullptr;
            if (!p || p->Viewer()->Busy() || p->Viewer()->PageCount() < 1) continue;
            // Stopped before Print is pressed, as the press can end with the desk destroyed; the
            // value needed from the desk is read before that too.
            t->stop();
            editorBuilt = desk->EditTabsBuilt();
            p->FBtnPrint->Click();
            return;
        }
    });
    t->start();
    EXPECT_TRUE(PrintTicketThroughHandler(row));
    EXPECT_FALSE(editorBuilt) << "a desk made only to print builds no editing tabs";
    // Both the flag and the print mode belong to the running program and not to the desk, so they
    // are put back before the results are checked.
    Session->ReprintListOpen = false;
    ClearReprintMode();
    const QString written = Session->LastReportFileName;
    ASSERT_TRUE(QFile::exists(written)) << written.toStdString() << " " << BoxTexts().join(" / ").toStdString();
    const QString text = PdfText(written);
    EXPECT_TRUE(text.contains("TRUCK TICKET (COPY)")) << text.toStdString();
    EXPECT_TRUE(text.contains("HOURLY TRUCKING"));
    EXPECT_TRUE(text.contains("$410.00")) << "the saved total";
}

// E-mailing a selected TT from the reprint tab: one message with the ticket's PDF.
TEST_F(TruckDeskTest, EmailingASelectedTTSendsItsPdf)
{
    mailtest::SmtpSink sink;
    ASSERT_TRUE(sink.Started()) << sink.StartError.toStdString();
    MailThroughSink(sink.Port, "office@site.test");
    TFTruckTicket* d = OpenTruck("TT");
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->ThinOrders.Locate("TICKET_UNIQUENUM", 1015, {}));
    d->DBGridReprint()->SelectRecord();
    // The answer and the preview timer are armed first because the e-mail road also goes through
    // the print preview; the PDF that is attached comes from there.
    Boxes->SetAnswer("Yes");
    PressPrint();
    PrintMode = 2;  // as the e-mail address dialog's OK leaves it
    d->RMB_Execute();
    // Back to 0 so that a later print is not taken for another e-mail.
    PrintMode = 0;
    Boxes->SetAnswer(QString());
    const QJsonObject msg = sink.Message(1);
    ASSERT_FALSE(msg.isEmpty()) << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(msg["rcpt_tos"].toArray(), QJsonArray{"office@site.test"});
    const QJsonArray atts = msg["attachments"].toArray();
    ASSERT_EQ(atts.size(), 1);
    EXPECT_TRUE(atts[0].toObject()["name"].toString().endsWith(".pdf"));
    EXPECT_EQ(sink.Count(), 1);
    // Mailing leaves the ticket as it was: still a TT with its old id, given no new number.
    EXPECT_EQ(Scalar("SELECT TICKET_TYPE || ' ' || TICKET_ID FROM TICKETS WHERE TICKET_UNIQUENUM = 1015"), "TT NT1000");
}

// A TT left without services, work, directions or comments is offered for deletion on
// Save, twice confirmed, to warehouse staff who are sub-administrators; the deletion is
// audited and the undelete list shows it.
TEST_F(TruckDeskTest, AnEmptyTTIsDeletedOnSaveAfterTwoQuestionsAndAudited)
{
    REQUIRE_KIND(TRoadKind::Superuser, "an empty TT is offered for deletion to staff who are Sub Admins only");
    // The services, the description and the work performed are what would make the ticket count as
    // filled. All are removed, so that Save meets an empty TT and offers to delete it.
    Exec("DELETE FROM TICKETSERVICES WHERE TICKET_UNIQUENUM = 1015");
    Exec("UPDATE TICKETS SET DESCRIPTION = NULL, WORKPERFORMED = NULL WHERE TICKET_UNIQUENUM = 1015");
    TFTruckTicket* d = OpenTruck("TT");
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->ThinOrders.Locate("TICKET_UNIQUENUM", 1015, {}));
    AnswerSalesType(1);  // the demo's TT has no invoice-to yet
    d->DBGridReprintDblClickTruck();
    SalesTypeTimer.reset();
    ASSERT_EQ(d->PageControl->ActivePage(), d->Tab_Ticket) << BoxTexts().join(" / ").toStdString();
    // One answer serves both questions. The two different texts are checked afterwards, which
    // shows that the second question was really asked.
    Boxes->SetAnswer("Yes");
    d->BtPostClick();
    Boxes->SetAnswer(QString());
    EXPECT_TRUE(BoxTexts().contains("Do you want to delete\rthis Truck Ticket NT1000 ?")) << BoxTexts().join(" / ").toStdString();
    EXPECT_TRUE(BoxTexts().contains("Are you really sure about deleting\rthis Truck Ticket NT1000 ?"));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TICKETS WHERE TICKET_UNIQUENUM = 1015"), "0");
    // One audit row is needed besides the missing ticket, because an undelete can only work from
    // what the audit kept.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TICKETSAUDIT WHERE TICKET_UNIQUENUM = 1015"), "1");
    EXPECT_EQ(d->PageControl->ActivePage(), d->Tab_Reprint);
}

// Quotes and wildcards typed into the lookups are data, never statement text.
TEST_F(TruckDeskTest, LookupsTakeQuotesAndWildcardsAsText)
{
    REQUIRE_KIND(TRoadKind::Staff, OrdersForStaffOnly);
    TFTruckTicket* d = OpenTruck("TP", true);
    ASSERT_TRUE(d);
    // An apostrophe would end a quoted SQL string and % is the wildcard of LIKE. None of these may
    // raise an SQL error, whether or not the text finds a ticket.
    for (const char* text : {"O'BRIEN", "%", "N'%'"}) {
        Lookup(d->ELookUpOrders, text);
        EXPECT_FALSE(SQLErrorRaised) << text;
    }
    Lookup(d->ELookUpOrders, "NS1");
    EXPECT_EQ(d->ThinOrders.RecordCount(), 1) << "the stock transfer only";
    d->GoToTab(d->Tab_Reprint);
    for (const char* text : {"'", "NT'1000", "%%"}) {
        Lookup(d->ELookUpReprint(), text);
        EXPECT_FALSE(SQLErrorRaised) << text;
    }
    // No message box appeared during all the lookups, so odd text is neither an error nor a reason
    // to bother the user.
    EXPECT_TRUE(BoxTexts().isEmpty()) << BoxTexts().join(" / ").toStdString();
}

// The server gone while Save sends the ticket: the editor keeps every edit and says so;
// once the server is back, Save again stores the lines once.
TEST_F(TruckDeskTest, AServerGoneMidSaveKeepsEveryEditAndSaveAgainStoresOnce)
{
    REQUIRE_KIND(TRoadKind::Staff, OrdersForStaffOnly);
    const int key = MakeFor(1002);
    ASSERT_GT(key, 0);
    TFTruckTicket* d = Truck.get();
    d->GoToTab(d->Tab_Products);
    AddService("HOURLY TRUCKING", 2);
    d->BtPostClick();
    ASSERT_EQ(Scalar(QString("SELECT COUNT(*) FROM TICKETSERVICES WHERE TICKET_UNIQUENUM = %1").arg(key)), "1");
    AddService("FUEL SURCHARGE", 3);
    // Stops the server when the desk reports the "save" step, so the connection is lost once the
    // save has begun and not before it.
    d->OnStep = [](const QString& step) {
        if (step == "save") Server().Kill();
    };
    d->BtPostClick();
    d->OnStep = nullptr;
    EXPECT_TRUE(d->Ticket.ServicesChanged) << "the edits stay to be saved";
    EXPECT_EQ(d->RxTicketItems.RecordCount(), 2);
    EXPECT_EQ(d->PageControl->ActivePage(), d->Tab_Products) << "the editor stays open";
    EXPECT_TRUE(BoxTexts().contains("Server Busy, Posting Failed. Retry")) << BoxTexts().join(" / ").toStdString();

    ASSERT_TRUE(Server().Start()) << Server().Error().toStdString();
    // The old connection died with the server. The client closes it and logs in again on the same
    // socket object, so the open desk can go on using it.
    Socket->Close();
    bool verified = false;
    LogInSocket(*Socket, Server(), RoadLoginName("ADMIN"), &verified);
    ASSERT_TRUE(verified);
    // The server's session values belong to a connection, so they are written again for the new
    // one before the desk saves anything.
    UpdateSessionVars();
    EXPECT_EQ(Scalar(QString("SELECT COUNT(*), SUM(SERV_QTY) FROM TICKETSERVICES WHERE TICKET_UNIQUENUM = %1").arg(key)),
              "1|2")
        << "the stored lines as they were";
    d->BtPostClick();
    EXPECT_FALSE(d->Ticket.ServicesChanged) << BoxTexts().join(" / ").toStdString();
    // Two lines with 2 + 3 = 5 in quantity. A partly stored first attempt would show up as a third
    // line or a higher sum.
    EXPECT_EQ(Scalar(QString("SELECT COUNT(*), SUM(SERV_QTY) FROM TICKETSERVICES WHERE TICKET_UNIQUENUM = %1").arg(key)),
              "2|5")
        << "stored once";
}

// A truck ticket the server cannot make leaves the stock ticket unmarked and offered,
// and no prepared ticket behind.
TEST_F(TruckDeskTest, ATruckTicketTheServerCannotMakeLeavesTheStockTicketUnmarked)
{
    REQUIRE_KIND(TRoadKind::Staff, OrdersForStaffOnly);
    // Refusing the insert of a TP makes the server's own procedure fail partway. Whatever it had
    // done to the stock ticket must then be undone with it.
    Exec("CREATE TRIGGER TEST_REFUSE_TP FOR TICKETS ACTIVE BEFORE INSERT POSITION 0 AS BEGIN "
         "IF (NEW.TICKET_TYPE = 'TP') THEN EXCEPTION QVN_ERROR 'refused for the test'; END");
    // its own use of the exception: without it a user below the owner meets the missing grant
    Exec("GRANT USAGE ON EXCEPTION QVN_ERROR TO TRIGGER TEST_REFUSE_TP");
    // Counted and compared instead of expected to be 0, because the demo data may hold prepared
    // tickets of its own.
    const QString before = Scalar("SELECT COUNT(*) FROM TICKETS WHERE TICKET_TYPE = 'TP'");
    TFTruckTicket* d = OpenTruck("TP", true);
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->ThinOrders.Locate("TICKET_UNIQUENUM", 1002, {}));
    AnswerSalesType(1);
    d->DBGridOrdersRODblClick();
    SalesTypeTimer.reset();
    EXPECT_NE(d->PageControl->ActivePage(), d->Tab_Ticket) << "no editor opens";
    EXPECT_EQ(Scalar("SELECT COALESCE(TT, 'F') FROM TICKETS WHERE TICKET_UNIQUENUM = 1002"), "F");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TICKETS WHERE TICKET_TYPE = 'TP'"), before);
    EXPECT_TRUE(BoxTexts().contains("No truck ticket was made for " + Scalar("SELECT TICKET_ID FROM TICKETS WHERE "
                                                                              "TICKET_UNIQUENUM = 1002")))
        << BoxTexts().join(" / ").toStdString();
    if (RoadKind() == TRoadKind::Superuser)  // the session's own variables, as above
        EXPECT_EQ(Scalar("SELECT COALESCE(APPLY_LOCKUNLOCK, 'null') FROM SESSION_VARS", Socket.get()), "null");
    Exec("DROP TRIGGER TEST_REFUSE_TP");
}

// A TT never printed goes to paper first: its print dialog offers no file.  Once printed,
// a copy may go to a file.
TEST_F(TruckDeskTest, AFinalTicketsFirstPrintOffersNoFile)
{
    // The same ticket is printed under both states. The first pass covers a TT whose original was
    // never printed, the second one that has been.
    for (auto [printed, fileOffered] : {std::pair{"F", false}, std::pair{"T", true}}) {
        Exec(QString("UPDATE TICKETS SET PRINTED = '%1' WHERE TICKET_UNIQUENUM = 1015").arg(printed));
        TFTruckTicket* d = OpenTruck("TT");
        ASSERT_TRUE(d);
        ASSERT_TRUE(d->ThinOrders.Locate("TICKET_UNIQUENUM", 1015, {}));
        // Starts as the opposite of what is expected, so a hook that never runs fails the
        // comparison as well as the check on asked.
        bool offered = !fileOffered, asked = false;
        QString device;
        // Runs in place of a user at the print dialog. It notes what the dialog offers before
        // changing anything, so the ticks made below do not affect the reading.
        TppPrintDialog::SetExecuteHook([&](TppPrintDialog& dlg) {
            asked = true;
            offered = dlg.AllowPrintToFile && dlg.GrpPrintToFile->isVisibleTo(&dlg);
            device = dlg.DeviceType;
            if (!fileOffered) Shot(&dlg, "truck-first-print-dialog");
            // The user still ticks the file box: the dialog prints to a printer.
            dlg.cbxPrintToFile->setChecked(true);
            dlg.edtPrintToFileName->setText(Dir.filePath("first.pdf"));
        });
        PressPrint();
        d->DBGridReprint()->SelectRecord();
        d->PrintTicketFrom(true);
        // The hook refers to variables of this pass, so it is removed before they go out of scope.
        TppPrintDialog::SetExecuteHook(nullptr);
        EXPECT_TRUE(asked) << printed;
        EXPECT_EQ(offered, fileOffered) << "PRINTED " << printed;
        if (!fileOffered) EXPECT_EQ(device, "Printer");
        EXPECT_FALSE(QFile::exists(Dir.filePath("first.pdf")));
        // The restriction is not left on the report: even after the pass that offered no file, the
        // setting reads true again.
        EXPECT_TRUE(d->ppPLReport.AllowPrintToFile) << "the next print decides afresh";
    }
}

// "Dup Ticket as a New Ticket" asks with the truck's words; No makes nothing, Yes a new
// prepared truck ticket with the same services.
TEST_F(TruckDeskTest, DuplicatingATTAsksAndYesMakesANewTruckTicket)
{
    // A stand-alone TT: one made for a stock ticket is that ticket's secondary.
    Exec("UPDATE TICKETS SET REF_TICKET_UNIQUENUM = NULL WHERE TICKET_UNIQUENUM = 1015");
    TFTruckTicket* d = OpenTruck("TT");
    ASSERT_TRUE(d);
    // Both types are counted, since the duplicate starts as a TP while its source is a TT.
    const QString count = "SELECT COUNT(*) FROM TICKETS WHERE TICKET_TYPE IN ('TP', 'TT')";
    const int before = Scalar(count).toInt();
    // No comes first and must leave the count as it was; Yes then adds one to the same starting
    // count.
    for (auto [answer, made] : {std::pair{"No", 0}, std::pair{"Yes", 1}}) {
        ASSERT_TRUE(d->ThinOrders.Locate("TICKET_UNIQUENUM", 1015, {}));
        Boxes->SetAnswer(answer);
        // The second text becomes the tail of the question: the box reads "Duplicate Ticket
        // NT1000", a line break and then these words.
        d->DuplicateTicketClick({"Dup Ticket as a New Ticket", "as a New Trucking Ticket?", "F"});
        Boxes->SetAnswer(QString());
        EXPECT_TRUE(BoxTexts().contains("Duplicate Ticket NT1000\ras a New Trucking Ticket?"))
            << BoxTexts().join(" / ").toStdString();
        EXPECT_EQ(Scalar(count).toInt(), before + made) << answer << ": " << BoxTexts().join(" / ").toStdString();
    }
    // The new ticket is told apart from the demo's by a key above 1016. Its number of service
    // lines is compared with that of the source ticket.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TICKETSERVICES S JOIN TICKETS T ON T.TICKET_UNIQUENUM = S.TICKET_UNIQUENUM "
                     "WHERE T.TICKET_TYPE = 'TP' AND T.TICKET_UNIQUENUM > 1016"),
              Scalar("SELECT COUNT(*) FROM TICKETSERVICES WHERE TICKET_UNIQUENUM = 1015"))
        << "the new ticket carries the services";
}

// Void from the transaction window: the TT prints with its void marks; unvoid takes
// them back.
TEST_F(TruckDeskTest, VoidFromTheTransactionWindowMarksTheTTAndUnvoidTakesItBack)
{
    REQUIRE_KIND(TRoadKind::Staff, "\"Void Tickets\" and \"Un Void\" show only for warehouse staff who are Sub Admins or may void");
    TFTruckTicket* d = OpenTruck("TT");
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->ThinOrders.Locate("TICKET_UNIQUENUM", 1015, {}));
    Boxes->SetAnswer("OK");
    d->BtShowTransClick();
    // FShowTrans is a shared pointer to the side window and not the desk's own member. The cast
    // gives null if the window did not open or is of another class, hence the assert before using
    // it.
    auto* trans = qobject_cast<TFShowTrans*>(FShowTrans.data());
    ASSERT_TRUE(trans) << BoxTexts().join(" / ").toStdString();
    trans->BtVoidClick();
    Boxes->SetAnswer(QString());
    EXPECT_EQ(Scalar("SELECT VOID FROM TICKETS WHERE TICKET_UNIQUENUM = 1015"), "T") << BoxTexts().join(" / ").toStdString();
    // The transaction window is closed and the list looked up afresh, so that the row used for
    // printing carries the new void mark.
    CloseSideWindows();
    Lookup(d->ELookUpReprint(), "#");
    ASSERT_TRUE(d->ThinOrders.Locate("TICKET_UNIQUENUM", 1015, {}));
    Dialog(Dir.filePath("void.pdf"));
    PressPrint();
    // Printed as a reprint, with the row selected. The mode is cleared straight after, before the
    // unvoid part goes on with the same desk.
    PrintMode = 1;
    d->DBGridReprint()->SelectRecord();
    d->PrintTicketFrom(true);
    ClearReprintMode();
    EXPECT_TRUE(PdfText(Session->LastReportFileName).contains("VOID")) << BoxTexts().join(" / ").toStdString();
    ASSERT_TRUE(d->ThinOrders.Locate("TICKET_UNIQUENUM", 1015, {}));
    Boxes->SetAnswer("OK");
    d->BtShowTransClick();
    trans = qobject_cast<TFShowTrans*>(FShowTrans.data());
    ASSERT_TRUE(trans);
    trans->BtUnVoidClick();
    Boxes->SetAnswer(QString());
    EXPECT_EQ(Scalar("SELECT COALESCE(VOID, 'F') FROM TICKETS WHERE TICKET_UNIQUENUM = 1015"), "F");
    CloseSideWindows();
}

// "Undelete TT's": with nothing deleted it says so and closes; a deleted TT is listed
// and comes back.
TEST_F(TruckDeskTest, UndeleteSaysWhenNothingIsDeletedAndBringsADeletedTTBack)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\"Undelete TT's\" is shown to Sub Admins only");
    TFTruckTicket* d = OpenTruck("TT");
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->BTUndeleteTTs->isVisibleTo(d)) << "ADMIN is a sub-administrator";
    // The first call covers the empty case: a message and no window left open. The same button is
    // used again below once something has been deleted.
    d->BTUndeleteTTsClick();
    EXPECT_TRUE(BoxTexts().contains("No deleted TT's found")) << BoxTexts().join(" / ").toStdString();
    EXPECT_FALSE(FShowDeleted && FShowDeleted->isVisible());

    // The list finds deleted truck tickets by their id: a TT's "TT" and prefix.
    Exec("UPDATE TICKETS SET TICKET_ID = 'TTNT001000' WHERE TICKET_UNIQUENUM = 1015");
    Exec("DELETE FROM TICKETSERVICES WHERE TICKET_UNIQUENUM = 1015");
    Exec("DELETE FROM TICKETS WHERE TICKET_UNIQUENUM = 1015");
    ASSERT_EQ(Scalar("SELECT COUNT(*) FROM TICKETSAUDIT WHERE TICKET_UNIQUENUM = 1015"), "1");
    d->BTUndeleteTTsClick();
    auto* window = qobject_cast<TFShowDeleted*>(FShowDeleted.data());
    ASSERT_TRUE(window) << BoxTexts().join(" / ").toStdString();
    ASSERT_TRUE(window->ThinDeleted.Locate("TICKET_UNIQUENUM", 1015, {}));
    Boxes->SetAnswer("OK");
    window->BtUndeleteClick();
    Boxes->SetAnswer(QString());
    // The ticket must come back under its old key with the type and the id it was deleted with,
    // and not as a new prepared ticket.
    EXPECT_EQ(Scalar("SELECT TICKET_TYPE || ' ' || TICKET_ID FROM TICKETS WHERE TICKET_UNIQUENUM = 1015"), "TT TTNT001000")
        << BoxTexts().join(" / ").toStdString();
    CloseSideWindows();
}

// A mud company's user sees only the TTs invoiced to his company, and the list stays
// open with that filter.
TEST_F(TruckDeskTest, AMudCompanyUserSeesOnlyHisInvoicedTTs)
{
    // Two TTs are set up, one invoiced to company 10, the session's own, and one to company 11.
    // Only the invoice-to column decides which of them the user may see.
    Exec("UPDATE TICKETS SET MUDSTOCK_UNIQUENUM = 10 WHERE TICKET_UNIQUENUM = 1015");
    Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, HOUSE_UNIQUENUM, MUD_UNIQUENUM, MUDSTOCK_UNIQUENUM, "
         "TICKET_ID, TICKET_NO, JOBNO, ISSUEDATE) VALUES (7027101, 'TT', 1, 11, 11, 'TTNT001001', 1001, 1001, CURRENT_DATE)");
    TFTruckTicket* d = OpenTruck("TT");
    ASSERT_TRUE(d);
    // Logged in as a mud company's user the road needs no rights taken away.
    if (RoadKind() != TRoadKind::MudCo) {
        EXPECT_TRUE(d->ThinOrders.Locate("TICKET_UNIQUENUM", 7027101, {})) << "staff see every TT";
        // Other roads are turned into a mud company's user by taking away the three rights that
        // let staff see everything. The list already loaded does not change by itself, so the
        // lookup that follows is what applies the filter.
        for (int right : {int(urSuperUser), int(urWarehouseStaff), int(urWarehouseUser)})
            Session->RightsBlock.Set(right, false);
    }
    // Both ids, NT1000 and TTNT001001, contain a T, so the second ticket is missing because of the
    // company filter and not because of the text.
    Lookup(d->ELookUpReprint(), "T");
    ASSERT_TRUE(d->ThinOrders.Active()) << "the filtered list stays open";
    EXPECT_TRUE(d->ThinOrders.Locate("TICKET_UNIQUENUM", 1015, {}));
    EXPECT_FALSE(d->ThinOrders.Locate("TICKET_UNIQUENUM", 7027101, {}));
    EXPECT_TRUE(BoxTexts().isEmpty()) << BoxTexts().join(" / ").toStdString();
}
