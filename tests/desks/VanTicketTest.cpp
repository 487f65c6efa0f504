// The van desk: compounding taxes and the printed texts as tables, and the desk through
// the real client on the demo database (a van ticket for a posted delivery with a van,
// damages, GST and PST; save, print, Yes, reprint as a copy; stand-alone ticket and
// references; refused saves and numbers; another user's ticket; the menu's buttons).

#include "DeskFixture.h"
#include "support/PrivateCups.h"
#include "../mailpdf/SmtpSink.h"
#include "app/FDBMemo.h"
#include "app/RePrint.h"
#include "app/SideWindows.h"
#include "app/TicketPrintRegistry.h"
#include "app/TicketTools.h"
#include "desks/delivery/ServiceTicket.h"
#include "desks/delivery/VanTicket.h"
#include "masterdata/Registration.h"
#include "masterdata/ShowTrans.h"
#include "masterdata/TicketDialogs.h"
#include "menu/Registration.h"
#include "menu/WarehousesMenu.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/report/ReportFonts.h"
#include "platform/ui/CheckListBox.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/PopupMenu.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Tests the van rental desk at two levels. The first tests call pricing, the disclaimer text and
// the numbering functions directly on service lines built in memory. The rest run through
// VanDeskTest, which plants known rows, opens one desk at a time and looks at its screen state,
// the stored rows or the PDF it wrote. Dialogs and previews hold the caller in their own event
// loop, so a test first sets the answer in Boxes or arms a polling timer and only then starts the
// action. PrintMode, the session's rights and that answer are shared state, so a changed value
// stays in force until something sets it again.
TServiceLine Line(int key, const QString& name, const QString& method, double qty, double price, int sort)
{
    TServiceLine l;
    l.ServUniqueNum = key;
    l.ServName = name;
    l.BillingMethod = method;
    l.Qty = qty;
    l.Price = l.PricePrevious = price;
    // The total is worked out here from quantity and price, so a test that changes either
    // afterwards has to set Total again, as the typed-price check below does. For a TAX line the
    // price is the percentage.
    l.Total = qty * price;
    l.SortOrder = sort;
    return l;
}

// The fixed point counts ten-thousandths, so a count of 1123500 comes back as 112.35. It is meant
// for comparing with literals in the checks, not for further sums.
double Money(FixedPoint4 v) { return double(v.Count()) / 10000.0; }

}  // namespace

// ---------------------------------------------------------------------------------------
// Pricing and the printed texts

TEST(VanPricing, TheSecondTaxIsChargedOnTheServicesAndTheFirstTax)
{
    // One pricing example: the lines as the editor would hold them, the tax amounts in the order
    // the taxes stand, the grand total, and whether the pricing counts as incomplete.
    struct Case {
        const char* what;
        std::vector<TServiceLine> lines;
        std::vector<double> taxes;
        double grand;
        bool incomplete;
    };
    // With 100.00 of service, GST is 5 % of 100.00 = 5.00 and PST is 7 % of 105.00 = 7.35, which
    // gives 112.35. In the zero-quantity case the mileage line makes the pricing incomplete: both
    // taxes drop to 0 and only the 100.00 of the daily rate is left.
    const std::vector<Case> cases = {
        {"5 % and 7 % on 100.00",
         {Line(704, "VAN RENTAL DAILY", "DAILY", 1, 100, 1), Line(790, "GST ", "TAX", 1, 5, 1002),
          Line(791, "PST ", "TAX", 1, 7, 1003)},
         {5.00, 7.35}, 112.35, false},
        {"a zero line zeroes both taxes",
         {Line(704, "VAN RENTAL DAILY", "DAILY", 1, 100, 1), Line(705, "VAN MILEAGE PER KM", "PER KM", 0, 1.15, 2),
          Line(790, "GST ", "TAX", 1, 5, 1003), Line(791, "PST ", "TAX", 1, 7, 1004)},
         {0, 0}, 100, true},
        // Past 1000 lines the sort numbers of a late service and an early tax cross; the
        // service still belongs to the base of both taxes.
        {"a service numbered after a tax",
         {Line(790, "GST ", "TAX", 1, 5, 1001), Line(704, "VAN RENTAL DAILY", "DAILY", 1, 100, 1500),
          Line(791, "PST ", "TAX", 1, 7, 1002)},
         {5.00, 7.35}, 112.35, false},
        {"negative quantities compound too",
         {Line(704, "VAN RENTAL DAILY", "DAILY", -1, 100, 1), Line(790, "GST ", "TAX", 1, 5, 1002),
          Line(791, "PST ", "TAX", 1, 7, 1003)},
         {-5.00, -7.35}, -112.35, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The table is const and Price is given a modifiable vector, so it works on a copy and the
        // expected data stays as written; the truck check further down reads the first case's
        // lines again.
        std::vector<TServiceLine> lines = c.lines;
        const TServiceTotals t = ServiceTicket::Price(lines, true, true);
        // This has to be an ASSERT: the loop after it reads TaxAmount by the expected count, and a
        // smaller real count would make it compare amounts that were never filled in.
        ASSERT_EQ(t.TaxCount, int(c.taxes.size()));
        for (size_t i = 0; i < c.taxes.size(); ++i) EXPECT_DOUBLE_EQ(t.TaxAmount[i], c.taxes[i]);
        EXPECT_DOUBLE_EQ(Money(t.GrandTotal), c.grand);
        EXPECT_EQ(t.IncompletePricing, c.incomplete);
    }
    // A total beyond the fixed point is refused, compounding or not.
    std::vector<TServiceLine> huge = {Line(704, "VAN RENTAL DAILY", "DAILY", 1e12, 1e4, 1)};
    // The line comes to 1e12 * 1e4 = 1e16. Counted in ten-thousandths that is 1e20, far past the
    // 9.2e18 a signed 64-bit integer can hold, so the call has to throw instead of returning a
    // wrapped total.
    EXPECT_THROW(ServiceTicket::Price(huge, true, true), std::exception);
    // Pricing on "Edit Ticket" only sums: a typed price stays on every line.
    std::vector<TServiceLine> typed = {Line(704, "VAN RENTAL DAILY", "DAILY", 2, 95, 1),
                                       Line(706, "CLEANING", "EXTRA", 1, 40, 2)};
    // Only Price and Total change here. PricePrevious keeps 95 and 40, which lets the two calls
    // below show which lines go back to their earlier price.
    for (TServiceLine& l : typed) {
        l.Price = 50;
        l.Total = l.Qty * l.Price;
    }
    // With the second argument false the typed prices are summed as they stand: 2 * 50 + 1 * 50 =
    // 150. With it true the DAILY line returns to its rate of 95 while the EXTRA line keeps the
    // typed 50, so the sum is 190 + 50 = 240.
    EXPECT_DOUBLE_EQ(Money(ServiceTicket::Price(typed, false, true).GrandTotal), 150);
    EXPECT_DOUBLE_EQ(Money(ServiceTicket::Price(typed, true, true).GrandTotal), 2 * 95 + 50) << "EXTRA kept, the rate back";
    // The truck desk's taxes stay side by side on the same lines.
    std::vector<TServiceLine> truck = cases[0].lines;
    // Without the third argument both percentages work on the bare 100.00, so the total is 100 + 5
    // + 7 = 112.00, where compounding gives 112.35 on the same lines.
    EXPECT_DOUBLE_EQ(Money(ServiceTicket::Price(truck, true).GrandTotal), 112.00);
}

TEST(VanReport, DisclaimerIsOneParagraphAndTaxLinesGoByName)
{
    // A line feed becomes one space, while the carriage return, the tab and the other control
    // character vanish. That is why a CR LF pair leaves a single space and why the words on both
    // sides of the tab run together as DAMAGESAND. The printed ticket further down expects the
    // same joining.
    EXPECT_EQ(TFVanTicket::DisclaimerText("RENTER PAYS\r\nFOR DAMAGES\tAND\nFUEL\x01."), "RENTER PAYS FOR DAMAGESAND FUEL.");
    EXPECT_EQ(TFVanTicket::DisclaimerText(QString()), QString());
    // The tax's three letters must be followed by more text: "GST 5%" counts as a tax line, the
    // bare "GST" does not. The test goes by the name alone; no billing method is passed in.
    for (const auto& [name, tax] : {std::pair{"GST 5%", true}, std::pair{"PST ON RENTAL", true},
                                    std::pair{"GST", false}, std::pair{"VAN RENTAL DAILY", false}})
        EXPECT_EQ(TFVanTicket::IsPrintedTaxLine(name), tax) << name;
    // The final id is the ticket type, the warehouse's prefix and the number padded with zeros to
    // six digits, so 42 becomes 000042.
    EXPECT_EQ(ServiceTicket::FinalTicketId("VT", "VB", 42), "VTVB000042");
    for (const char* type : {"DT", "CT", "ST", "FT"})
        EXPECT_TRUE(ServiceTicket::MakeStatementFor("V", type).contains("T_POST")) << type;
    EXPECT_TRUE(ServiceTicket::MakeStatementFor("V", "MR").isEmpty()) << "the desk runs its designed statement";
}

// ---------------------------------------------------------------------------------------
// The desk on the demo database

// Why a road through the prepared and listed tickets skips the kinds below staff.
constexpr const char* OrdersForStaffOnly = "the van tickets' \"Orders\" and \"New VT\" buttons show only for warehouse staff";

// Fixture for the tests on the demo database. It plants taxes, rates and warehouse numbering, owns
// the one open desk, and holds the timers that answer dialogs and press buttons while a call of
// the desk is blocked in a modal loop. Expected amounts and numbers in the tests rest on the
// values planted in SetUp.
class VanDeskTest : public DeskTest {
protected:
    // A mud company's user reaches the van tickets through " Print / Edit"; the staff
    // roads say so each.
    std::pair<TRoadKind, const char*> LeastKind() const override { return {TRoadKind::MudCo, ""}; }
    void SetUp() override
    {
        DeskTest::SetUp();
        // A skip in the base set-up only returns from that function, so it must be asked for here;
        // otherwise the statements below would run although the base had given up on this test.
        if (IsSkipped()) return;
        RegisterMasterDataLayer();
        // Three taxes are planted although a ticket takes two, so that a third can be offered and
        // refused. GST at 5 and PST at 7 are the pair used in the worked totals.
        Exec("INSERT INTO SERVICES (SERV_UNIQUENUM, HOUSE_UNIQUENUM, SERV_NAME, SERV_TYPE, SERV_STATUS, SERV_PRICE, "
             "BILLING_METHOD) VALUES (790, 1, 'GST TAX', 'V', 'T', 5, 'TAX')");
        Exec("INSERT INTO SERVICES (SERV_UNIQUENUM, HOUSE_UNIQUENUM, SERV_NAME, SERV_TYPE, SERV_STATUS, SERV_PRICE, "
             "BILLING_METHOD) VALUES (791, 1, 'PST TAX', 'V', 'T', 7, 'TAX')");
        Exec("INSERT INTO SERVICES (SERV_UNIQUENUM, HOUSE_UNIQUENUM, SERV_NAME, SERV_TYPE, SERV_STATUS, SERV_PRICE, "
             "BILLING_METHOD) VALUES (792, 1, 'HST TAX', 'V', 'T', 13, 'TAX')");
        Exec("UPDATE SERVICES SET BILLING_METHOD = 'DAILY' WHERE SERV_UNIQUENUM = 704");
        Exec("UPDATE SERVICES SET BILLING_METHOD = 'PER KM' WHERE SERV_UNIQUENUM = 705");
        // The current number 141 makes 142 the next one, so the first ticket printed and confirmed
        // gets the id VTVB000142. The disclaimer carries a CR LF, a tab and a lone LF on purpose,
        // to take the stored text through the same conversion as the unit test.
        Exec("UPDATE WAREHOUSES SET VTPREFIX = 'VB', VTSTARTNO = 100, VTCURNO = 141, VTTITLE = 'VAN AND HI-BOY RENTALS', "
             "VTDISCLAIMER = 'RENTER IS RESPONSIBLE' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'FOR ALL' || ASCII_CHAR(9) || "
             "'DAMAGES' || ASCII_CHAR(10) || 'WHILE RENTED.', TEL = '403-555-0100' WHERE HOUSE_UNIQUENUM = 1");
        // The demo's second delivery is free for a van ticket.
        Exec("DELETE FROM TICKETS WHERE REF_TICKET_UNIQUENUM = 1002 AND TICKET_TYPE IN ('VP', 'VT')");
        // The flag on the delivery goes back together with the van tickets deleted above. Making a
        // van ticket sets it to T, which the tests check, so it has to start as F.
        Exec("UPDATE TICKETS SET VT = 'F' WHERE TICKET_UNIQUENUM = 1002");
        Session->CurrentMudUniqueNum = 10;
        Session->CurrentMudName = "NORTHERN MUD LTD";
    }
    // The order matters. The preview timer's callback reads Van, so the timers go first; the desk
    // goes next, while its session is still there, and the base class logs off last.
    void LogOff() override
    {
        SalesTypeTimer.reset();
        Previews.reset();
        Van.reset();
        DeskTest::LogOff();
    }
    // A planted fault is the set-up's, not the road user's.
    void Exec(const QString& sql)
    {
        if (RoadKind() != TRoadKind::Superuser) return AsOwner(sql);
        // A failed ASSERT in a helper leaves the helper only, not the test that called it. The
        // test is marked as failed but carries on, so later messages may merely follow from the
        // statement reported here.
        ASSERT_EQ(ExecOn(Socket.get(), sql), QString()) << sql.toStdString();
    }

    // Opens the desk for a mode code and gives back a pointer that Van owns; it holds until the
    // next OpenVan or LogOff. The old desk is destroyed before the session fields change, and
    // those are set before CreateDesk so that the new desk finds them while it is being built.
    TFVanTicket* OpenVan(const QString& code, bool forExisting = false)
    {
        Van.reset();
        Session->DeskModeCode = code;
        Session->VtForExistingTicket = forExisting;
        TFBase* made = CreateDesk(code, nullptr);
        Van.reset(dynamic_cast<TFVanTicket*>(made));
        // Either CreateDesk returned nothing or the form is of another class. Deleting a null
        // pointer does nothing, so one branch serves both cases, and the caller has to check for
        // null.
        if (!Van) {
            delete made;
            return nullptr;
        }
        Van->show();
        QCoreApplication::processEvents();
        return Van.get();
    }
    // Must be called before the action that opens the sales type dialog, because that action does
    // not return until the dialog closes. A negative index cancels; another index ticks that entry
    // and accepts, and entry 1 is the one stored as M. The timer keeps polling after it has
    // answered, so callers reset it once their dialog is done.
    void AnswerSalesType(int index)
    {
        SalesTypeTimer = std::make_unique<QTimer>();
        QTimer* t = SalesTypeTimer.get();
        t->setInterval(10);
        QObject::connect(t, &QTimer::timeout, [index] {
            auto* d = qobject_cast<TFSalesType*>(QApplication::activeModalWidget());
            // Most ticks find no dialog, or a different one, and simply wait for the next.
            if (!d) return;
            if (index < 0) d->BtCancelClick();
            else {
                d->CheckListBoxClickCheck(index);
                d->BtAcceptClick();
            }
        });
        t->start();
    }
    // Arms the answer to the print preview and returns at once; the print itself is started by the
    // caller afterwards. The callback looks for the preview of the current desk's report and waits
    // until the viewer is idle and has at least one page, since an earlier press would meet an
    // unfinished report.
    void PressPrint(int presses = 1, const QString& shot = "van-preview")
    {
        Previews = std::make_unique<QTimer>();
        QTimer* t = Previews.get();
        t->setInterval(10);
        QObject::connect(t, &QTimer::timeout, [this, t, presses, shot] {
            TppPreview* p = TppPreview::ForReport(&Van->ppPLReport);
            if (!p || p->Viewer()->Busy() || p->Viewer()->PageCount() < 1) return;
            // Stopped before anything else, because pressing print can open question boxes that
            // run an event loop, and a live timer would then enter this callback a second time.
            t->stop();
            Shot(p->Form(), shot);
            // A press may close and destroy the preview. The guarded pointers turn null in that
            // case, so the loop ends early and the form is not touched after its end.
            QPointer<TppPreview> alive(p);
            QPointer<QWidget> form(p->Form());
            for (int i = 0; i < presses && alive; ++i) alive->FBtnPrint->Click();
            // A preview that stays open after the presses is closed here; otherwise the print call
            // that shows it would go on waiting.
            if (form && form->isVisible()) form->close();
        });
        t->start();
    }
    // Saves a picture of the widget when QVN_SHOT_DIR is set and does nothing in an ordinary run.
    // Because it handles pending events before grabbing, a timer callback that uses it should stop
    // its timer first.
    static void Shot(QWidget* w, const QString& name)
    {
        const QString dir = qEnvironmentVariable("QVN_SHOT_DIR");
        if (dir.isEmpty() || !w) return;
        QDir().mkpath(dir);
        QCoreApplication::processEvents();
        w->grab().save(dir + "/" + name + ".png");
    }
    static QString PdfText(const QString& path)
    {
        const QString dir = qEnvironmentVariable("QVN_SHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            // QFile::copy refuses to overwrite, so the copy of an earlier run is removed first;
            // without that the folder would go on showing the old PDF.
            QFile::remove(dir + "/" + QFileInfo(path).fileName());
            QFile::copy(path, dir + "/" + QFileInfo(path).fileName());
        }
        return qvn::pdf::PdfPageTexts(path).join("\n");
    }
    void Lookup(TLookupEdit* edit, const QString& text)
    {
        Session->LookupRequested = true;
        edit->SetLookupText(text);
    }
    // Goes the user's way: filter the service list by name, stand on the row, double-click it,
    // then type the quantity. The service must be in the list currently shown, so taxes need the
    // switch made by AddTax.
    void AddService(const QString& name, double qty)
    {
        TFVanTicket* d = Van.get();
        Lookup(d->ELookUpServices, name);
        ASSERT_TRUE(d->ThinServices.Locate("SERV_NAME", name, {})) << name.toStdString();
        d->DBServicesDblClick();
        // A tax line gets no typed quantity. The qty argument is ignored for it, which is why
        // AddTax can pass any value.
        if (!ServiceTicket::IsTax(FieldText(d->ThinServices, "BILLING_METHOD"))) {
            d->Eqty->SetFloatValue(qty);
            d->EqtyKeyPress();
        }
    }
    // Switches the list to the taxes unless it shows them already, adds the tax and switches back.
    // Leaving the list on ordinary services matters to the next AddService, which would not find
    // its service among the taxes.
    void AddTax(const QString& name)
    {
        TFVanTicket* d = Van.get();
        if (d->TaxFilter != "T") d->BtTaxesClick();
        AddService(name, 1);
        d->BtTaxesClick();
    }
    // Makes a prepared van ticket for a stock ticket from the Orders tab and returns its key,
    // leaving the desk on the Edit Ticket tab. It returns 0 when the desk did not open, so callers
    // assert a key above 0 before they use Van.
    int MakeFor(int stockTicket)
    {
        TFVanTicket* d = OpenVan("VP", true);
        // ASSERT cannot be used in a function that returns a value, hence the EXPECT followed by a
        // return of its own.
        EXPECT_TRUE(d);
        if (!d) return 0;
        EXPECT_EQ(d->PageControl->ActivePage(), d->Tab_Orders);
        EXPECT_TRUE(d->ThinOrders.Locate("TICKET_UNIQUENUM", stockTicket, {})) << "offered";
        AnswerSalesType(1);
        d->DBGridOrdersRODblClick();
        SalesTypeTimer.reset();
        EXPECT_EQ(d->PageControl->ActivePage(), d->Tab_Ticket) << BoxTexts().join(" / ").toStdString();
        return FieldInt(d->RxTickets, "TICKET_UNIQUENUM");
    }
    QString Stock() { return Rows("SELECT PROD_UNIQUENUM, QTY_ONHAND, QTY_ALLOCATED FROM INVENTORY ORDER BY 1").join(";"); }
    // The columns text goes into the statement as it is, so it can be a whole expression. In SQL,
    // joining with a NULL gives NULL for the entire text, so tests wrap a column that may be empty
    // in COALESCE.
    QString Row(int key, const QString& columns)
    {
        return Scalar(QString("SELECT %1 FROM TICKETS WHERE TICKET_UNIQUENUM = %2").arg(columns).arg(key));
    }

    // Declared ahead of the timers and therefore destroyed after them: members go in reverse
    // order, and the preview callback reaches the desk through this pointer.
    std::unique_ptr<TFVanTicket> Van;
    std::unique_ptr<QTimer> SalesTypeTimer;
    std::unique_ptr<QTimer> Previews;
};

TEST_F(VanDeskTest, VanTicketForADeliveryIsPricedSavedPrintedNumberedAndReprinted)
{
    REQUIRE_KIND(TRoadKind::Staff, OrdersForStaffOnly);
    // On-hand and allocated quantities of the whole inventory, taken before the ticket exists and
    // compared again once it has been saved, printed and numbered.
    const QString stock = Stock();
    const int key = MakeFor(1002);
    ASSERT_GT(key, 0);
    TFVanTicket* d = Van.get();
    EXPECT_TRUE(d->windowTitle().startsWith("Van Rental Ticket"));
    EXPECT_EQ(Scalar("SELECT VT FROM TICKETS WHERE TICKET_UNIQUENUM = 1002"), "T");
    // A new van ticket holds number 0, not NULL: an empty column would show as -1 here. A real
    // number first appears when the ticket is printed.
    EXPECT_EQ(Row(key, "TICKET_TYPE || ' ' || REF_TICKET_UNIQUENUM || ' ' || COALESCE(TICKET_NO, -1)"), "VP 1002 0");
    EXPECT_EQ(d->DBRefTicket->text(), Scalar("SELECT TICKET_ID FROM TICKETS WHERE TICKET_UNIQUENUM = 1002"));
    EXPECT_FALSE(d->ComboDestination->isEnabled()) << "the referenced ticket fixes the destination";
    EXPECT_FALSE(d->PTruck->isVisible());

    // The van and the damages.
    d->DBLookupVan->setCurrentIndex(d->DBLookupVan->findData(611));
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
    // signal is sent by hand; the desk would otherwise not hear of the chosen van.
    emit d->DBLookupVan->activated(d->DBLookupVan->currentIndex());
    d->RxTickets.Edit();
    d->RxTickets.FieldByName("Description")->SetAsString("DENT ON LEFT REAR DOOR");
    d->RxTickets.Post();
    Shot(d, "van-edit-ticket");

    d->GoToTab(d->Tab_Products);
    AddService("VAN RENTAL DAILY", 3);
    AddService("VAN MILEAGE PER KM", 100);
    AddTax("GST TAX");
    AddTax("PST TAX");
    // 285.00 + 115.00 = 400.00; GST 20.00; PST 7 % of 420.00 = 29.40.
    EXPECT_DOUBLE_EQ(Money(d->Totals.GrandTotal), 449.40);
    // Both additions must be refused, for different reasons: GST is on the ticket already, and HST
    // would be a third tax. The count stays at two services plus two taxes.
    AddTax("GST TAX");
    AddTax("HST TAX");
    EXPECT_EQ(d->RxTicketItems.RecordCount(), 4);
    EXPECT_TRUE(BoxTexts().contains("GST TAX already present.")) << BoxTexts().join(" / ").toStdString();
    EXPECT_TRUE(BoxTexts().contains("No more than 2 Taxes allowed."));
    EXPECT_EQ(d->BtTaxes->Caption(), "Show Taxes");
    Shot(d, "van-edit-services");

    d->BtPostClick();
    EXPECT_FALSE(d->Ticket.ServicesChanged);
    EXPECT_EQ(Scalar(QString("SELECT COUNT(*), SUM(SERV_TOTAL) FROM TICKETSERVICES WHERE TICKET_UNIQUENUM = %1").arg(key)),
              "4|449.4");
    EXPECT_EQ(Row(key, "TOTALPRICE"), "449.4");
    EXPECT_EQ(Row(key, "VAN_UNIQUENUM || '|' || CAST(DESCRIPTION AS VARCHAR(100))"), "611|DENT ON LEFT REAR DOOR");

    // Printed to a file, pressed twice, Yes to each: one VT with the warehouse's next number.
    Dialog(Dir.filePath("van.pdf"));
    // One answer serves the questions that come up in this print. It is taken back right after, so
    // that a later question is not confirmed by accident.
    Boxes->SetAnswer("Yes");
    // The second press shows that a ticket confirmed once does not draw another number: the ticket
    // stays at 142 and the warehouse's counter stops there too.
    PressPrint(2);
    d->PrintTicketFrom(true);
    Boxes->SetAnswer(QString());
    EXPECT_EQ(Row(key, "TICKET_TYPE || ' ' || TICKET_ID || ' ' || JOBNO || ' ' || PRINTED || ' ' || TICKET_NO"),
              "VT VTVB000142 142 T 142")
        << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(Scalar("SELECT VTCURNO FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 1"), "142");
    bool asked = false;
    // Only the end of the question is compared, since the text before it is not fixed by this
    // test.
    for (const QString& t : BoxTexts()) asked = asked || t.endsWith("for \r Are You sure You want to save it as a RENTAL TICKET ?");
    EXPECT_TRUE(asked) << BoxTexts().join(" / ").toStdString();
    EXPECT_TRUE(BoxTexts().contains("Posted and Saved VAN: VTVB000142 as RENTAL TICKET:142"))
        << BoxTexts().join(" / ").toStdString();
    // The file dialog was given van.pdf, yet the file is looked for under the ticket's final id in
    // the same folder, because the id is settled only when the print is confirmed.
    const QString written = Dir.filePath("VTVB000142.pdf");
    ASSERT_TRUE(QFile::exists(written)) << Session->LastReportFileName.toStdString();
    const QString text = PdfText(written);
    // $20.00 and $29.40 are the two taxes worked out above. The disclaimer is expected with
    // ALLDAMAGES as one word, since the planted tab is dropped and not turned into a space.
    for (const char* part : {"RENTAL TICKET", "VB", "000142", "VAN AND HI-BOY RENTALS", "VAN NO:", "V-151", "DAMAGES:",
                             "DENT ON LEFT REAR DOOR", "RENTER IS RESPONSIBLE FOR ALLDAMAGES WHILE RENTED.",
                             "RENTED EQUIPMENT", "VAN RENTAL DAILY", "GST", "$20.00", "$29.40", "ACCOUNT ID:", "TEL:",
                             "403-555-0100", "ABOVE GOODS RECEIVED IN GOOD ORDER", "FOR OFFICE USE ONLY"})
        EXPECT_TRUE(text.contains(part)) << part << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains("(COPY)"));
    EXPECT_FALSE(text.contains("SUB")) << "no totals region";
    EXPECT_EQ(d->PageControl->ActivePage(), d->Tab_Reprint);
    EXPECT_EQ(Stock(), stock) << "a van ticket moves no stock";

    // Reopened from "Reprint V/T's", edited, saved, closed complete.
    ASSERT_TRUE(d->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
    d->DBGridReprintDblClickTruck();
    ASSERT_EQ(d->PageControl->ActivePage(), d->Tab_Ticket) << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(d->RxTicketItems.RecordCount(), 4);
    d->GoToTab(d->Tab_Products);
    ASSERT_TRUE(d->RxTicketItems.Locate("Serv_Name", "VAN RENTAL DAILY", {}));
    d->RxTicketItems.Edit();
    // Four days at 95.00 make 380.00; with the 115.00 of mileage that is the 495.00 the taxes
    // below start from. Only the quantity is edited, so the line total and both taxes have to
    // follow by themselves.
    d->RxTicketItems.FieldByName("Serv_Qty")->SetAsFloat(4);
    d->RxTicketItems.Post();
    d->BtPostClick();
    // 495.00; GST 24.75; PST 7 % of 519.75 = 36.3825.
    EXPECT_EQ(Row(key, "TOTALPRICE"), "556.1325");
    d->BtCloseClick();
    EXPECT_EQ(d->PageControl->ActivePage(), d->Tab_Reprint);
    EXPECT_EQ(Row(key, "VT_COMPLETED"), "T");

    // A reprint by a user who is not warehouse staff is a copy with the same number.
    ASSERT_TRUE(d->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
    Dialog(Dir.filePath("copy.pdf"));
    PressPrint(1, "van-preview-copy");
    PrintMode = 1;
    d->DBGridReprint()->SelectRecord();
    d->DBGridReprintDblClick();
    ClearReprintMode();
    const QString copyText = PdfText(Session->LastReportFileName);
    EXPECT_TRUE(copyText.contains("RENTAL TICKET (COPY)")) << copyText.toStdString();
    EXPECT_TRUE(copyText.contains(QRegularExpression("VB\\s+000142")));
    // Had the copy been numbered like a first print, there would be a second VT or a changed
    // number; exactly one VT holds 142.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TICKETS WHERE TICKET_TYPE = 'VT' AND JOBNO = 142"), "1") << "one number";
}

TEST_F(VanDeskTest, NoAfterPrintingLeavesAVPWithTheNumberItShowedAndNoFile)
{
    REQUIRE_KIND(TRoadKind::Staff, OrdersForStaffOnly);
    const int key = MakeFor(1002);
    ASSERT_GT(key, 0);
    TFVanTicket* d = Van.get();
    d->GoToTab(d->Tab_Products);
    AddService("VAN RENTAL DAILY", 1);
    d->BtPostClick();
    Dialog(Dir.filePath("no.pdf"));
    Boxes->SetAnswer("No");
    PressPrint();
    d->PrintTicketFrom(true);
    Boxes->SetAnswer(QString());
    // The number shown on the preview stays in TICKET_NO although the ticket is still a VP. It is
    // not used up: the warehouse's counter, checked below, remains at 141.
    EXPECT_EQ(Row(key, "TICKET_TYPE || ' ' || TICKET_NO"), "VP 142");
    EXPECT_FALSE(QFile::exists(Dir.filePath("no.pdf")));
    EXPECT_EQ(Scalar("SELECT VTCURNO FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 1"), "141");

}

TEST_F(VanDeskTest, ANumberAnotherVTTookIsRefusedAndTheTicketStaysPrepared)
{
    REQUIRE_KIND(TRoadKind::Staff, OrdersForStaffOnly);
    const int key = MakeFor(1002);
    ASSERT_GT(key, 0);
    TFVanTicket* d = Van.get();
    d->GoToTab(d->Tab_Products);
    AddService("VAN RENTAL DAILY", 1);
    d->BtPostClick();
    // Another client confirms its own van ticket as 142 while this one's print is on screen.
    Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, HOUSE_UNIQUENUM, MUD_UNIQUENUM, TICKET_ID, TICKET_NO) "
         "VALUES (7028001, 'VP', 1, 10, 'ORDER 7028', 0)");
    Other = SecondClient("ADMIN");
    // The hook runs inside the print, at the step named "number", when this ticket's preview has
    // already been built. The other connection takes 142 at that moment, a collision that could
    // not be timed from outside the call.
    d->OnStep = [this](const QString& step) {
        if (step != "number") return;
        EXPECT_EQ(ExecOn(Other.get(), "UPDATE TICKETS SET TICKET_TYPE = 'VT', JOBNO = 142, TICKET_ID = 'VTVB000142' "
                                      "WHERE TICKET_UNIQUENUM = 7028001"),
                  QString());
    };
    Dialog(Dir.filePath("refused.pdf"));
    Boxes->SetAnswer("Yes");
    PressPrint();
    d->PrintTicketFrom(true);
    Boxes->SetAnswer(QString());
    // Cleared before the second print, which would otherwise run the other client's update again.
    d->OnStep = nullptr;
    // Unlike after a plain No, the ticket goes back to 0: the number it showed now belongs to
    // another ticket, so keeping it would mislead.
    EXPECT_EQ(Row(key, "TICKET_TYPE || ' ' || COALESCE(TICKET_NO, 0)"), "VP 0");
    bool shown = false;
    for (const QString& t : BoxTexts()) shown = shown || t.contains("is already used by another VT ticket");
    EXPECT_TRUE(shown) << BoxTexts().join(" / ").toStdString();
    // The pattern leaves the front of the name open, so a file carrying the refused number under a
    // longer name would be found as well.
    EXPECT_TRUE(QDir(Dir.path()).entryList({"*VB000142*"}).isEmpty()) << "the refused number's file is gone";
    // Printed again, it shows and takes the next number.
    ASSERT_TRUE(d->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
    d->DBGridOrdersRODblClick();
    Dialog(Dir.filePath("again.pdf"));
    Boxes->SetAnswer("Yes");
    PressPrint();
    d->PrintTicketFrom(true);
    Boxes->SetAnswer(QString());
    // The other VT holds 142, so this one moves on to 143, and id and job number agree.
    EXPECT_EQ(Row(key, "TICKET_TYPE || ' ' || TICKET_ID || ' ' || JOBNO"), "VT VTVB000143 143");
}

TEST_F(VanDeskTest, ARefusedSaveKeepsEveryEditAndTheStoredLines)
{
    REQUIRE_KIND(TRoadKind::Staff, OrdersForStaffOnly);
    const int key = MakeFor(1002);
    ASSERT_GT(key, 0);
    TFVanTicket* d = Van.get();
    d->GoToTab(d->Tab_Products);
    AddService("VAN RENTAL DAILY", 2);
    d->BtPostClick();
    // The trigger refuses only a quantity of 13, so the daily line with its quantity of 2 can be
    // stored while the mileage line cannot. That makes the save fail partway, and the stored lines
    // show whether the part already done was undone.
    Exec("CREATE TRIGGER TEST_REFUSE_LINES FOR TICKETSERVICES ACTIVE BEFORE INSERT POSITION 0 AS BEGIN "
         "IF (NEW.SERV_QTY = 13) THEN EXCEPTION QVN_ERROR 'refused for the test'; END");
    // its own use of the exception: without it a user below the owner meets the missing grant
    Exec("GRANT USAGE ON EXCEPTION QVN_ERROR TO TRIGGER TEST_REFUSE_LINES");
    AddService("VAN MILEAGE PER KM", 13);
    d->BtPostClick();
    // The flag must survive the failed save: it marks the edits as still to be stored, and the
    // same button is pressed again below once the trigger is gone.
    EXPECT_TRUE(d->Ticket.ServicesChanged);
    EXPECT_EQ(d->RxTicketItems.RecordCount(), 2);
    EXPECT_EQ(d->PageControl->ActivePage(), d->Tab_Products) << "the editor stays open";
    EXPECT_TRUE(BoxTexts().contains("Server Busy, Posting Failed. Retry"));
    // Still one line with quantity 2, as the first save left it. After the retry there are two
    // lines and the sum is 2 + 13 = 15.
    EXPECT_EQ(Scalar(QString("SELECT COUNT(*), SUM(SERV_QTY) FROM TICKETSERVICES WHERE TICKET_UNIQUENUM = %1").arg(key)),
              "1|2");
    Exec("DROP TRIGGER TEST_REFUSE_LINES");
    d->BtPostClick();
    EXPECT_EQ(Scalar(QString("SELECT COUNT(*), SUM(SERV_QTY) FROM TICKETSERVICES WHERE TICKET_UNIQUENUM = %1").arg(key)),
              "2|15");
    // Closed complete; reopened with a zero quantity: taxes 0, closed as not complete.
    d->BtCloseClick();
    EXPECT_EQ(Row(key, "COALESCE(VT_COMPLETED, 'null')"), "T");
    ASSERT_TRUE(d->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
    d->DBGridOrdersRODblClick();
    d->GoToTab(d->Tab_Products);
    AddTax("GST TAX");
    AddService("VAN RENTAL DAILY", 0);
    // A single zero quantity makes the whole ticket incomplete, and this is what turns the stored
    // completion mark from T to F on closing.
    EXPECT_TRUE(d->Totals.IncompletePricing);
    Boxes->SetAnswer("No");
    d->BtCloseClick();
    Boxes->SetAnswer(QString());
    EXPECT_EQ(Row(key, "COALESCE(VT_COMPLETED, 'null')"), "F") << BoxTexts().join(" / ").toStdString();
}

TEST_F(VanDeskTest, AnotherUsersTicketOpensNothingAndIsNotDeleted)
{
    REQUIRE_KIND(TRoadKind::Staff, OrdersForStaffOnly);
    Other = SecondClient("CLERK");
    // The second connection first describes its own session, naming user 1001 and ticket 1016, and
    // then calls the lock procedure. The list of the desk under test shows the result in
    // LOCK_USER_NAME.
    ASSERT_EQ(ExecOn(Other.get(), "Insert into Session_Vars (HOUSE_UNIQUENUM,MUD_UNIQUENUM,USER_UNIQUENUM,"
                                  "TICKET_UNIQUENUM) Values (1,10,1001,1016)"),
              QString());
    ASSERT_EQ(ExecOn(Other.get(), "Execute Procedure Lock_Ticket( 1016)"), QString());
    TFVanTicket* d = OpenVan("VP");
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->ThinOrders.Locate("TICKET_UNIQUENUM", 1016, {}));
    EXPECT_EQ(FieldText(d->ThinOrders, "LOCK_USER_NAME"), "CLERK");
    d->DBGridOrdersRODblClick();
    EXPECT_NE(d->PageControl->ActivePage(), d->Tab_Ticket) << "nothing opened";
    EXPECT_TRUE(d->RxTickets.IsEmpty());
    ASSERT_TRUE(d->ThinOrders.Locate("TICKET_UNIQUENUM", 1016, {}));
    // Any question is answered with Yes, so a ticket that is still there afterwards was kept by
    // the lock and not by a declined question.
    Boxes->SetAnswer("Yes");
    d->BtDeleteClick();
    Boxes->SetAnswer(QString());
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TICKETS WHERE TICKET_UNIQUENUM = 1016"), "1");
}

TEST_F(VanDeskTest, StandAloneTicketAndReferenceSetChangedAndCleared)
{
    REQUIRE_KIND(TRoadKind::Staff, OrdersForStaffOnly);
    // Cancelling the sales type makes nothing.
    const QString before = Scalar("SELECT COUNT(*) FROM TICKETS WHERE TICKET_TYPE = 'VP'");
    // Set before OpenVan because in mode VL the sales type is asked while the desk is opening. The
    // result of this first opening is not used; only the unchanged number of VP rows counts.
    AnswerSalesType(-1);
    TFVanTicket* d = OpenVan("VL");
    SalesTypeTimer.reset();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TICKETS WHERE TICKET_TYPE = 'VP'"), before);

    AnswerSalesType(1);
    d = OpenVan("VL");
    ASSERT_TRUE(d);
    SalesTypeTimer.reset();
    ASSERT_EQ(d->PageControl->ActivePage(), d->Tab_Ticket) << BoxTexts().join(" / ").toStdString();
    const int key = FieldInt(d->RxTickets, "TICKET_UNIQUENUM");
    ASSERT_GT(key, 0);
    EXPECT_EQ(Row(key, "TICKET_TYPE || ' ' || SALES_TYPE || ' ' || COALESCE(REF_TICKET_UNIQUENUM, 0)"), "VP M 0");
    Shot(d, "van-stand-alone");

    // The truck ticket of the same delivery keeps its own reference through every change.
    Exec("UPDATE TICKETS SET REF_TICKET_UNIQUENUM = 1002 WHERE TICKET_UNIQUENUM = 1015");
    // Double-clicking the reference turns the Orders tab into a picker: the next double-click on a
    // listed ticket sets it as the reference of the van ticket being edited instead of making a
    // new ticket for it.
    d->DBRefTicketDblClick();
    ASSERT_EQ(d->PageControl->ActivePage(), d->Tab_Orders);
    ASSERT_TRUE(d->ThinOrders.Locate("TICKET_UNIQUENUM", 1002, {}));
    Boxes->SetAnswer("Yes");
    d->DBGridOrdersRODblClick();
    EXPECT_EQ(Row(key, "REF_TICKET_UNIQUENUM"), "1002");
    EXPECT_EQ(Scalar("SELECT VT FROM TICKETS WHERE TICKET_UNIQUENUM = 1002"), "T");
    d->DBRefTicketDblClick();
    // A second choice replaces the first, 1002 by 1011. This time a reference exists already, so
    // the desk asks before altering it.
    ASSERT_TRUE(d->ThinOrders.Locate("TICKET_UNIQUENUM", 1011, {}));
    d->DBGridOrdersRODblClick();
    EXPECT_EQ(Row(key, "REF_TICKET_UNIQUENUM"), "1011");
    bool altered = false;
    for (const QString& t : BoxTexts()) altered = altered || t.startsWith("Alter Ticket Reference of ");
    EXPECT_TRUE(altered) << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(Scalar("SELECT REF_TICKET_UNIQUENUM FROM TICKETS WHERE TICKET_UNIQUENUM = 1015"), "1002")
        << "the truck ticket keeps its reference";
    // The list last stood on the delivery just picked, so it is moved to the van ticket itself
    // before its reference is cleared.
    ASSERT_TRUE(d->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
    d->BtClearRefClick();
    Boxes->SetAnswer(QString());
    EXPECT_EQ(Row(key, "COALESCE(REF_TICKET_UNIQUENUM, 0)"), "0");

    // A final ticket's reference stays for a user who is not a sub-administrator.
    Exec("UPDATE TICKETS SET TICKET_TYPE = 'VT', REF_TICKET_UNIQUENUM = 1011 WHERE TICKET_UNIQUENUM = " +
         QString::number(key));
    Session->RightsBlock.Set(urSubAdmin, false);
    // The row was turned into a VT by SQL, outside the desk, so the list is loaded again for this
    // one key and shows the new type.
    ASSERT_TRUE(ThinOpen(&d->ThinOrders, {1, "VT", QString::number(key), "%%", "01/01/00", "01/01/00"}));
    // With Yes given to any question, only the missing right can keep the reference. The flag
    // RefChangeActive also has to stay down, or the next double-click in the list would still be
    // taken as a choice.
    Boxes->SetAnswer("Yes");
    d->BtClearRefClick();
    d->DBRefTicketDblClick();
    Boxes->SetAnswer(QString());
    EXPECT_FALSE(d->RefChangeActive);
    EXPECT_EQ(Row(key, "REF_TICKET_UNIQUENUM"), "1011");
}

// The menu's van group opens the desk on its tabs; none says "not yet available".
TEST_F(VanDeskTest, TheMenusVanButtonsOpenTheDeskOnTheirTabs)
{
    REQUIRE_KIND(TRoadKind::Staff, OrdersForStaffOnly);
    RegisterMenuLayer();
    RegisterDeskLayer();
    auto menu = std::make_unique<TFWarehousesMenu>();
    menu->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(Dm->ThinWarehouses.Locate("HOUSE_UNIQUENUM", 1, {}));
    menu->GridWarehousesRowChanged();
    menu->GridWarehousesDblClick();
    QCoreApplication::processEvents();
    // What to press and what to expect: the button, the object name of the tab the desk should
    // open on, the picture's name, and the answer for a question raised on the way.
    struct Case {
        TColorSpeedButton* Button;
        const char* Tab;
        const char* Shot;
        QString Answer;
    };
    for (const Case& c : {Case{menu->BtVTNewPL, "Tab_Orders", "van-new-vt-stock-tickets", "Yes"},
                          Case{menu->BtVTPL, "Tab_Orders", "van-ticket-lists", QString()},
                          Case{menu->BtVTREP, "Tab_Reprint", "van-reprint", QString()}}) {
        // Filled by the timer while the desk is on screen and compared after it has closed. An
        // empty tab means that no desk appeared, and -1 rows means that its list was not open.
        QString tab;
        int rows = -1;
        QTimer t;
        t.setInterval(10);
        QObject::connect(&t, &QTimer::timeout, [&] {
            auto* desk = qobject_cast<TFVanTicket*>(QApplication::activeModalWidget());
            if (!desk || !desk->isVisible()) return;
            // Stopped before the picture is taken, since Shot handles pending events and could run
            // this callback again inside itself.
            t.stop();
            tab = desk->PageControl->ActivePage()->objectName();
            rows = desk->ThinOrders.Active() ? desk->ThinOrders.RecordCount() : -1;
            Shot(desk, c.Shot);
            // Click returns only when the modal desk has gone, so the callback has to close it.
            desk->close();
        });
        t.start();
        Boxes->SetAnswer(c.Answer);
        c.Button->Click();
        Boxes->SetAnswer(QString());
        EXPECT_EQ(tab, c.Tab) << c.Shot << ": " << BoxTexts().join(" / ").toStdString();
        if (c.Button == menu->BtVTNewPL) EXPECT_GT(rows, 0) << c.Shot << ": the demo has posted stock tickets";
    }
    EXPECT_FALSE(BoxTexts().join("\n").contains("not yet available")) << BoxTexts().join(" / ").toStdString();
    menu.reset();
}

// The reprint list prints a VT through the registry's handler, to a file as a copy.
TEST_F(VanDeskTest, TheRegistryPrintsAVTRow)
{
    // Number 120 lies between the planted start number 100 and the current number 141, so the row
    // looks like a ticket confirmed earlier. Several tests below prepare row 1016 in the same way.
    Exec("UPDATE TICKETS SET TICKET_TYPE = 'VT', TICKET_ID = 'VTVB000120', JOBNO = 120, TICKET_NO = 120, PRINTED = 'T' "
         "WHERE TICKET_UNIQUENUM = 1016");
    Dialog(Dir.filePath("listed.pdf"));
    TReprintRow row;
    row.TicketUniqueNum = 1016;
    row.HouseUniqueNum = 1;
    row.TicketType = "VT";
    PrintMode = 1;
    Session->ReprintListOpen = true;
    Previews = std::make_unique<QTimer>();
    QTimer* t = Previews.get();
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, [t] {
        // The handler makes its own desk, which Van does not hold. PressPrint cannot reach it, so
        // the preview is found by going through the top-level windows.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* desk = qobject_cast<TFVanTicket*>(w);
            TppPreview* p = desk ? TppPreview::ForReport(&desk->ppPLReport) : nullptr;
            if (!p || p->Viewer()->Busy() || p->Viewer()->PageCount() < 1) continue;
            t->stop();
            p->FBtnPrint->Click();
            return;
        }
    });
    t->start();
    EXPECT_TRUE(PrintTicketThroughHandler(row));
    Session->ReprintListOpen = false;
    ClearReprintMode();
    const QString written = Session->LastReportFileName;
    ASSERT_TRUE(QFile::exists(written)) << written.toStdString() << " " << BoxTexts().join(" / ").toStdString();
    const QString text = PdfText(written);
    EXPECT_TRUE(text.contains("RENTAL TICKET (COPY)")) << text.toStdString();
    EXPECT_TRUE(text.contains("VAN RENTAL DAILY"));
    EXPECT_TRUE(text.contains(QRegularExpression("VB\\s+000120")));
}

// E-mailing a selected VT from the reprint tab: one message with the ticket's PDF.
TEST_F(VanDeskTest, EmailingASelectedVTSendsItsPdf)
{
    Exec("UPDATE TICKETS SET TICKET_TYPE = 'VT', TICKET_ID = 'VTVB000120', JOBNO = 120, TICKET_NO = 120, PRINTED = 'T' "
         "WHERE TICKET_UNIQUENUM = 1016");
    mailtest::SmtpSink sink;
    ASSERT_TRUE(sink.Started()) << sink.StartError.toStdString();
    MailThroughSink(sink.Port, "office@site.test");
    TFVanTicket* d = OpenVan("VT");
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->ThinOrders.Locate("TICKET_UNIQUENUM", 1016, {}));
    d->DBGridReprint()->SelectRecord();
    Boxes->SetAnswer("Yes");
    PressPrint();
    // Mode 2 is the mailing mode. PrintMode is a global that nothing in this test clears by
    // itself, so it is set back to 0 straight after the command.
    PrintMode = 2;
    d->RMB_Execute();
    PrintMode = 0;
    Boxes->SetAnswer(QString());
    const QJsonObject msg = sink.Message(1);
    ASSERT_FALSE(msg.isEmpty()) << BoxTexts().join(" / ").toStdString();
    const QJsonArray atts = msg["attachments"].toArray();
    ASSERT_EQ(atts.size(), 1);
    EXPECT_TRUE(atts[0].toObject()["name"].toString().endsWith(".pdf"));
    // Counted after the first message has been read, so a second mail for the same ticket would be
    // noticed.
    EXPECT_EQ(sink.Count(), 1);
}

// A VT without lines is removed by Save after two questions (No / OK) for staff who are
// sub-administrators.
TEST_F(VanDeskTest, AnEmptyVTIsKilledOnSaveAfterTwoQuestions)
{
    REQUIRE_KIND(TRoadKind::Superuser, "an empty VT is offered for killing to staff who are Sub Admins only");
    // The demo ticket comes with service lines. They are deleted here because Save offers the
    // removal only for a VT that has none.
    Exec("DELETE FROM TICKETSERVICES WHERE TICKET_UNIQUENUM = 1016");
    Exec("UPDATE TICKETS SET TICKET_TYPE = 'VT', TICKET_ID = 'VTVB000120', JOBNO = 120, TICKET_NO = 120, SALES_TYPE = 'M' "
         "WHERE TICKET_UNIQUENUM = 1016");
    TFVanTicket* d = OpenVan("VT");
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->ThinOrders.Locate("TICKET_UNIQUENUM", 1016, {}));
    d->DBGridReprintDblClickTruck();
    ASSERT_EQ(d->PageControl->ActivePage(), d->Tab_Ticket) << BoxTexts().join(" / ").toStdString();
    // One standing answer confirms both questions. The two texts are checked separately below, so
    // a single question would not be enough to pass.
    Boxes->SetAnswer("OK");
    d->BtPostClick();
    Boxes->SetAnswer(QString());
    EXPECT_TRUE(BoxTexts().contains("Do you want to kill\rthis Van Rental VTVB000120 ?")) << BoxTexts().join(" / ").toStdString();
    EXPECT_TRUE(BoxTexts().contains("Are you really sure about killing\rthis Van Rental VTVB000120 ?"));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TICKETS WHERE TICKET_UNIQUENUM = 1016"), "0");
    EXPECT_EQ(d->PageControl->ActivePage(), d->Tab_Reprint);
}

// The services side: Insert adds a service to the warehouse's list (refused without the
// right; one without a billing method stays in edit).  A warehouse that needs a van stops
// the print of a ticket without one; a PDF of the final name already in the folder stays.
TEST_F(VanDeskTest, ServicesSideInsertVanMissingAndAnExistingFileKept)
{
    REQUIRE_KIND(TRoadKind::Staff, OrdersForStaffOnly);
    const int key = MakeFor(1002);
    ASSERT_GT(key, 0);
    TFVanTicket* d = Van.get();
    d->GoToTab(d->Tab_Products);
    Lookup(d->ELookUpServices, "VAN");
    d->DBServices->setFocus();
    // With this flag down and the focus on the service list, Insert starts a new service there and
    // leaves the ticket's own lines alone.
    d->LineGridActive = false;
    Session->RightsBlock.Set(urCanAddTruckingServices, false);
    d->BtInsertClick();
    EXPECT_TRUE(BoxTexts().contains("Sorry, you have no access rights to add new Services."));
    Session->RightsBlock.Set(urCanAddTruckingServices, true);
    d->BtInsertClick();
    ASSERT_EQ(d->ThinServices.State(), dsInsert);
    d->ThinServices.FieldByName("SERV_NAME")->SetAsString("hi-boy cleaning");
    d->ThinServices.FieldByName("SERV_PRICE")->SetAsFloat(60);
    // Post throws when the billing method is missing, and the dataset stays in insert state. The
    // name and price already typed are therefore kept, and adding the method is enough for the
    // second Post.
    EXPECT_THROW(d->ThinServices.Post(), std::exception);
    EXPECT_TRUE(BoxTexts().contains("Billing Method Missing"));
    EXPECT_EQ(d->ThinServices.State(), dsInsert) << "the new service stays in edit";
    d->ThinServices.FieldByName("BILLING_METHOD")->SetAsString("EACH");
    d->ThinServices.Post();
    d->DBServicesExit();
    // The name was typed in small letters and is looked up in capitals: the desk stores service
    // names in upper case.
    EXPECT_EQ(Scalar("SELECT CAST(SERV_PRICE AS INTEGER) || ' ' || BILLING_METHOD FROM SERVICES WHERE SERV_NAME = 'HI-BOY CLEANING'"),
              "60 EACH");
    d->BtCancelClick();

    AddService("VAN RENTAL DAILY", 1);
    d->BtPostClick();
    // Switched on while the desk is already open, so the check has to see the current setting when
    // the print starts. No preview timer is armed here, because the print must stop before there
    // is a preview.
    Exec("UPDATE WAREHOUSES SET VAN_REQUIRED = 'T' WHERE HOUSE_UNIQUENUM = 1");
    d->PrintTicketFrom(true);
    EXPECT_TRUE(BoxTexts().contains("Van Missing")) << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(d->PageControl->ActivePage(), d->Tab_Ticket);
    EXPECT_EQ(Row(key, "TICKET_TYPE"), "VP");

    d->DBLookupVan->setCurrentIndex(d->DBLookupVan->findData(611));
    emit d->DBLookupVan->activated(d->DBLookupVan->currentIndex());
    // A file with other content already has the name the ticket is about to get. The ticket must
    // still be numbered 142, and the four bytes in the file must come through unchanged.
    QFile existing(Dir.filePath("VTVB000142.pdf"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("kept");
    existing.close();
    Dialog(Dir.filePath("first.pdf"));
    Boxes->SetAnswer("Yes");
    PressPrint();
    d->PrintTicketFrom(true);
    Boxes->SetAnswer(QString());
    EXPECT_EQ(Row(key, "TICKET_ID"), "VTVB000142") << BoxTexts().join(" / ").toStdString();
    QFile kept(Dir.filePath("VTVB000142.pdf"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("kept")) << "never written over";
}

// A mud company's user sees only the VTs invoiced to his company.
TEST_F(VanDeskTest, AMudCompanyUserSeesOnlyHisInvoicedVTs)
{
    Exec("UPDATE TICKETS SET TICKET_TYPE = 'VT', TICKET_ID = 'VTVB000120', JOBNO = 120, TICKET_NO = 120, "
         "MUDSTOCK_UNIQUENUM = 10, SALES_TYPE = 'M' WHERE TICKET_UNIQUENUM = 1016");
    // This second VT is invoiced to company 11, while row 1016 belongs to company 10, the
    // session's own. Both ids begin with VTVB, so the text typed below fits both and only the
    // company limit can tell them apart.
    Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, HOUSE_UNIQUENUM, MUD_UNIQUENUM, MUDSTOCK_UNIQUENUM, "
         "TICKET_ID, TICKET_NO, JOBNO, ISSUEDATE) VALUES (7028101, 'VT', 1, 11, 11, 'VTVB000121', 121, 121, CURRENT_DATE)");
    TFVanTicket* d = OpenVan("VT");
    ASSERT_TRUE(d);
    // Logged in as a mud company's user the road needs no rights taken away.
    if (RoadKind() != TRoadKind::MudCo) {
        EXPECT_TRUE(d->ThinOrders.Locate("TICKET_UNIQUENUM", 7028101, {})) << "staff see every VT";
        // For the other kinds of user the three staff rights are taken away, which leaves the
        // session with the view of a mud company's user. The list is filtered again below, after
        // this change.
        for (int right : {int(urSuperUser), int(urWarehouseStaff), int(urWarehouseUser)})
            Session->RightsBlock.Set(right, false);
    }
    Lookup(d->ELookUpReprint(), "VTVB");
    ASSERT_TRUE(d->ThinOrders.Active()) << "the filtered list stays open";
    EXPECT_TRUE(d->ThinOrders.Locate("TICKET_UNIQUENUM", 1016, {}));
    EXPECT_FALSE(d->ThinOrders.Locate("TICKET_UNIQUENUM", 7028101, {}));
    // Its own ticket opens from the filtered list.
    ASSERT_TRUE(d->ThinOrders.Locate("TICKET_UNIQUENUM", 1016, {}));
    d->DBGridReprintDblClickTruck();
    EXPECT_EQ(d->PageControl->ActivePage(), d->Tab_Ticket) << BoxTexts().join(" / ").toStdString();
}

// "Dup Ticket as a New Ticket" on the reprint tab asks with the van's words and its No
// and OK buttons: No makes nothing, OK a new prepared van ticket.
TEST_F(VanDeskTest, DuplicatingAVTAsksNoOrOKAndOKMakesANewVanTicket)
{
    REQUIRE_KIND(TRoadKind::Staff, "the reprint menu offers \"Dup Ticket as a New Ticket\" only to warehouse staff");
    Exec("UPDATE TICKETS SET TICKET_TYPE = 'VT', TICKET_ID = 'VTVB000120', JOBNO = 120, TICKET_NO = 120, "
         "SALES_TYPE = 'M' WHERE TICKET_UNIQUENUM = 1016");
    TFVanTicket* d = OpenVan("VT");
    ASSERT_TRUE(d);
    // Counts VP and VT together, so a duplicate is noticed whichever of the two types it is given.
    const QString count = "SELECT COUNT(*) FROM TICKETS WHERE TICKET_TYPE STARTING WITH 'V'";
    const int before = Scalar(count).toInt();
    TMenuItem* entry = nullptr;
    for (int i = 0; i < d->ReprintPopupMenu->Count(); ++i)
        if (d->ReprintPopupMenu->Items(i)->Caption() == "Dup Ticket as a New Ticket") entry = d->ReprintPopupMenu->Items(i);
    ASSERT_TRUE(entry && entry->OnClick) << "the reprint menu offers the duplicate";
    // No comes first and must make nothing, so the count taken before the loop is still the right
    // base for the OK pass, which adds one.
    for (auto [answer, made] : {std::pair{"No", 0}, std::pair{"OK", 1}}) {
        ASSERT_TRUE(d->ThinOrders.Locate("TICKET_UNIQUENUM", 1016, {}));
        // Boxes keeps every question in order. The size before the click is therefore the index of
        // the first question this pass raises, and an answer without a question fails on the
        // ASSERT below.
        const size_t asked = Boxes->Calls().size();
        Boxes->SetAnswer(answer);
        entry->OnClick(entry);
        Boxes->SetAnswer(QString());
        ASSERT_GT(Boxes->Calls().size(), asked) << answer;
        const auto& q = Boxes->Calls()[asked];
        EXPECT_EQ(q.Text, "Duplicate Ticket VTVB000120\ras a New Van Rental Ticket?") << answer;
        EXPECT_EQ(q.Buttons, mbNo | mbOK) << answer;
        EXPECT_EQ(Scalar(count).toInt(), before + made) << answer << ": " << BoxTexts().join(" / ").toStdString();
    }
}

// "Show LSD Info" stands for every listed VT, with a ship-to LSD or without one.
TEST_F(VanDeskTest, ShowLsdInfoOpensForAnyListedRow)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\"Show LSD Info\" is shown to Sub Admins only");
    Exec("UPDATE TICKETS SET TICKET_TYPE = 'VT', TICKET_ID = 'VTVB000120', JOBNO = 120, TICKET_NO = 120, "
         "SHIPTOSITE_UNIQUENUM = NULL WHERE TICKET_UNIQUENUM = 1016");
    TFVanTicket* d = OpenVan("VT");
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->ThinOrders.Locate("TICKET_UNIQUENUM", 1016, {}));
    // Makes sure the row really shows no ship-to LSD; otherwise the visible button below would
    // prove nothing.
    ASSERT_TRUE(FieldText(d->ThinOrders, "SHIPTOLSD").trimmed().isEmpty());
    EXPECT_TRUE(d->BtShowLSDInfo()->isVisible()) << "a row without a ship-to LSD keeps the button";
    d->BtShowLSDInfoClick();
    EXPECT_TRUE(FShowCorrectLSD) << BoxTexts().join(" / ").toStdString();
    // The window stays open beside the desk, so it is closed here and cannot show up in a later
    // test.
    CloseSideWindows();
}

// The ship-to block follows the printed ticket's own destination: a ticket going to
// another warehouse prints that warehouse under "SHIP TO:" with address captions, a well
// site ticket its well captions, whatever the editor held before.
TEST_F(VanDeskTest, TheShipToBlockFollowsEachPrintedTicketsDestination)
{
    // The columns to set on the ticket, a caption its ship-to block must print, and one that must
    // be missing.
    struct Case {
        const char* Columns;
        const char* Expected;
        const char* Absent;
    };
    const Case cases[] = {
        {"SHIPTOSITE_UNIQUENUM = NULL, SOLDTOSITE_UNIQUENUM = NULL, DEST_HOUSE_UNIQUENUM = 2", "ADDRESS:", "WELL NAME:"},
        {"SHIPTOSITE_UNIQUENUM = 202, SOLDTOSITE_UNIQUENUM = 202, DEST_HOUSE_UNIQUENUM = NULL", "WELL NAME:", "ADDRESS:"},
    };
    int n = 0;
    for (const Case& c : cases) {
        Exec(QString("UPDATE TICKETS SET TICKET_TYPE = 'VT', TICKET_ID = 'VTVB000120', JOBNO = 120, TICKET_NO = 120, "
                     "PRINTED = 'T', %1 WHERE TICKET_UNIQUENUM = 1016").arg(c.Columns));
        TFVanTicket* d = OpenVan("VT");
        ASSERT_TRUE(d);
        ASSERT_TRUE(d->ThinOrders.Locate("TICKET_UNIQUENUM", 1016, {}));
        // Each pass gets a file name of its own, so a PDF left by the first pass cannot be
        // mistaken for the second one's.
        const QString pdf = Dir.filePath(QString("shipto%1.pdf").arg(++n));
        Dialog(pdf);
        PressPrint();
        PrintMode = 1;
        d->DBGridReprint()->SelectRecord();
        d->PrintTicketFrom(true);
        ClearReprintMode();
        ASSERT_TRUE(QFile::exists(Session->LastReportFileName)) << c.Expected << BoxTexts().join(" / ").toStdString();
        const QString text = PdfText(Session->LastReportFileName);
        EXPECT_TRUE(text.contains(c.Expected)) << c.Expected << "\n" << text.toStdString();
        EXPECT_FALSE(text.contains(c.Absent)) << c.Expected << "\n" << text.toStdString();
        // Only the first case goes to a warehouse. The name is that of warehouse 2, which shows
        // that the block is filled from the destination and not from the issuing warehouse 1.
        if (n == 1) EXPECT_TRUE(text.contains("GRANDE PRAIRIE TANK FARM")) << text.toStdString();
    }
}

// Void from the transaction window: the VT prints with its void marks; unvoid takes
// them back.
TEST_F(VanDeskTest, VoidFromTheTransactionWindowMarksTheVTAndUnvoidTakesItBack)
{
    REQUIRE_KIND(TRoadKind::Staff, "\"Void Tickets\" and \"Un Void\" show only for warehouse staff who are Sub Admins or may void");
    Exec("UPDATE TICKETS SET TICKET_TYPE = 'VT', TICKET_ID = 'VTVB000120', JOBNO = 120, TICKET_NO = 120, PRINTED = 'T' "
         "WHERE TICKET_UNIQUENUM = 1016");
    TFVanTicket* d = OpenVan("VT");
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->ThinOrders.Locate("TICKET_UNIQUENUM", 1016, {}));
    Boxes->SetAnswer("OK");
    d->BtShowTransClick();
    auto* trans = qobject_cast<TFShowTrans*>(FShowTrans.data());
    ASSERT_TRUE(trans) << BoxTexts().join(" / ").toStdString();
    ASSERT_TRUE(trans->BtVoid->isVisibleTo(trans));
    trans->BtVoidClick();
    Boxes->SetAnswer(QString());
    EXPECT_EQ(Row(1016, "VOID"), "T") << BoxTexts().join(" / ").toStdString();
    // Closed before the reprint. The unvoid below opens the window anew and reads FShowTrans
    // again, because the old pointer belongs to the window closed here.
    CloseSideWindows();
    Lookup(d->ELookUpReprint(), "#");
    ASSERT_TRUE(d->ThinOrders.Locate("TICKET_UNIQUENUM", 1016, {}));
    Dialog(Dir.filePath("void.pdf"));
    PressPrint();
    PrintMode = 1;
    d->DBGridReprint()->SelectRecord();
    d->PrintTicketFrom(true);
    ClearReprintMode();
    EXPECT_TRUE(PdfText(Session->LastReportFileName).contains("VOID")) << BoxTexts().join(" / ").toStdString();
    ASSERT_TRUE(d->ThinOrders.Locate("TICKET_UNIQUENUM", 1016, {}));
    Boxes->SetAnswer("OK");
    d->BtShowTransClick();
    trans = qobject_cast<TFShowTrans*>(FShowTrans.data());
    ASSERT_TRUE(trans);
    trans->BtUnVoidClick();
    Boxes->SetAnswer(QString());
    EXPECT_EQ(Row(1016, "COALESCE(VOID, 'F')"), "F");
    CloseSideWindows();
}

// An e-mail run of the reprint list: the VT goes through its desk's print button in
// mode 3 to its own printer, and the TT after it is mailed in the run's mode.
TEST_F(VanDeskTest, AnEmailRunPrintsTheVTToItsPrinterAndMailsTheRowAfterIt)
{
    const PrivateCups& cups = PrivateCups::Get();
    if (cups.Socket.isEmpty()) GTEST_SKIP() << "CUPS cannot run here: " << cups.Error.toStdString();
    // A fresh tag in the ticket id makes the print job recognisable, because the job is expected
    // to carry the id as its name.
    const QString id = "VTVB" + UniqueTag().toUpper().left(6);
    Exec(QString("UPDATE TICKETS SET TICKET_TYPE = 'VT', TICKET_ID = '%1', JOBNO = 120, TICKET_NO = 120, PRINTED = 'T' "
                 "WHERE TICKET_UNIQUENUM = 1016").arg(id));
    mailtest::SmtpSink sink;
    ASSERT_TRUE(sink.Started()) << sink.StartError.toStdString();
    MailThroughSink(sink.Port, "office@site.test");
    WriteRegistryString("Tk_VTPrinter", "QVN_PDF");
    PrepareReprintList();
    ASSERT_TRUE(FRePrint);
    TThinDataSet& list = FRePrint->ThinOrders;
    // The VT stands before the TT on purpose: the van row prints in a mode of its own, and only a
    // row after it can show that the run's mode was put back.
    for (auto [key, type, ticketId] : {std::tuple{1016, "VT", id}, std::tuple{1015, "TT", QString("NT1000")}}) {
        list.Append();
        list.FieldByName("HOUSE_UNIQUENUM")->SetAsInteger(1);
        list.FieldByName("TICKET_UNIQUENUM")->SetAsInteger(key);
        list.FieldByName("TICKET_TYPE")->SetAsString(type);
        list.FieldByName("TICKET_ID")->SetAsString(ticketId);
        list.Post();
    }
    // Stays -1 if no van preview ever appears, which keeps that case apart from a print in a wrong
    // mode.
    int modeAtVanPrint = -1;
    Previews = std::make_unique<QTimer>();
    QTimer* t = Previews.get();
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, [t, &modeAtVanPrint] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* desk = qobject_cast<TFVanTicket*>(w);
            TppPreview* p = desk ? TppPreview::ForReport(&desk->ppPLReport) : nullptr;
            if (!p || p->Viewer()->Busy() || p->Viewer()->PageCount() < 1) continue;
            t->stop();
            modeAtVanPrint = PrintMode;
            p->FBtnPrint->Click();
            return;
        }
    });
    t->start();
    // The jobs known so far, so that NextJob can tell the one sent by this run from older ones.
    const auto jobsBefore = cups.Jobs();
    Boxes->SetAnswer("OK");
    PrintMode = 2;
    FRePrint->BtPrintClick();
    Boxes->SetAnswer(QString());
    EXPECT_EQ(modeAtVanPrint, 3);
    EXPECT_EQ(PrintMode, 2) << "the caller's mode after the van row";
    PrintMode = 0;
    const TJobAttributes job = cups.NextJob(jobsBefore);
    // In the printing protocol a job state of 9 means completed.
    EXPECT_EQ(job.value("job-state"), "9") << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(QString::fromUtf8(job.value("job-name")), id);
    const QJsonObject msg = sink.Message(1);
    ASSERT_FALSE(msg.isEmpty()) << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(sink.Count(), 1) << "the TT only: the VT went to paper";
    const QJsonArray atts = msg["attachments"].toArray();
    ASSERT_EQ(atts.size(), 1);
    EXPECT_TRUE(atts[0].toObject()["name"].toString().contains("NT1000")) << atts[0].toObject()["name"].toString().toStdString();
}

// Every button of "Edit Ticket" shows its whole caption: the layout squeezed the ship-to
// LSD button to a sliver and cut a carrier's name that takes two lines.
TEST_F(VanDeskTest, TheEditorsButtonsShowTheirWholeCaptions)
{
    REQUIRE_KIND(TRoadKind::Staff, OrdersForStaffOnly);
    ASSERT_GT(MakeFor(1002), 0);
    TFVanTicket* d = Van.get();
    // Captions long enough to need two lines or the full width are set by hand, so the check does
    // not depend on what the demo ticket happens to hold.
    d->BtCarrier->SetCaption("ROADRUNNER TRANSPORT");
    d->BtShipToLsd->SetCaption("16-33-049-26W4");
    QCoreApplication::processEvents();
    Shot(d, "van-edit-ticket-buttons");
    for (TColorSpeedButton* b : {d->BtShipToLsd, d->BtCarrier, d->BtClearRef}) {
        SCOPED_TRACE(b->objectName().toStdString());
        ASSERT_TRUE(b->isVisible());
        // The caption as the button lays it out: within its face, 3 pixels in on each side.
        const QRect face = b->rect().adjusted(3, 3, -3, -3);
        // The caption is wrapped to the width of the face with practically no limit on height,
        // which gives the height it really needs. A button 100 pixels wide, for example, leaves 94
        // for the text.
        const QSize text =
            b->fontMetrics().boundingRect(QRect(0, 0, face.width(), 100000), Qt::TextWordWrap, b->Caption()).size();
        EXPECT_LE(text.height(), face.height()) << b->Caption().toStdString() << " in " << b->width() << "x" << b->height();
    }
}

// A click on the damages opens their editor captioned "Damages"; what is typed there is the
// ticket's damages.
TEST_F(VanDeskTest, AClickOnTheDamagesOpensTheirEditor)
{
    REQUIRE_KIND(TRoadKind::Staff, OrdersForStaffOnly);
    ASSERT_GT(MakeFor(1002), 0);
    TFVanTicket* d = Van.get();
    QString shown;
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(10);
    QTimer* t = timer.get();
    QObject::connect(t, &QTimer::timeout, [t, &shown] {
        auto* m = qobject_cast<TFDBMemo*>(QApplication::activeModalWidget());
        if (!m || !m->isVisible()) return;
        t->stop();
        shown = m->windowTitle();
        m->Memo->setPlainText("CRACKED WINDSHIELD");
        m->BtSaveClick();
    });
    t->start();
    // In Qt a scrolling text widget gets its mouse events on the viewport, so press and release
    // are sent there and not to the memo itself.
    QWidget* port = d->DBDamages->viewport();
    const QPointF at(10, 10);
    QMouseEvent press(QEvent::MouseButtonPress, at, port->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, port->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // The editor is modal, so these calls may not return until the timer above has typed the text
    // and pressed Save. The timer therefore has to be running before the click.
    QApplication::sendEvent(port, &press);
    QApplication::sendEvent(port, &release);
    timer.reset();
    EXPECT_EQ(shown, "Damages");
    EXPECT_EQ(FieldText(d->RxTickets, "Description"), "CRACKED WINDSHIELD");
}

// The footer's produced-by line has room for the whole text within the page and shares
// it with no other item: beside the user's name it ran past the page's right edge.
TEST_F(VanDeskTest, TheProducedByLineFitsWithinThePage)
{
    REQUIRE_KIND(TRoadKind::Staff, OrdersForStaffOnly);
    TFVanTicket* d = OpenVan("VP");
    ASSERT_TRUE(d);
    qvn::report::TppReport& r = d->ppPLReport;
    qvn::report::TppBand* footer = r.FooterBand();
    qvn::report::TppComponent* produced = footer->FindComponent("ppProducedBy");
    ASSERT_TRUE(produced);
    const QString text = "Produced by Tallyvane 2026 V3.276 available for download at qvn.local/download";
    // Measured with the font of the item itself, so a larger font or a longer text shows up here
    // without printing a page.
    EXPECT_LE(qvn::report::TextWidth(produced->Font, text), produced->Width);
    // Positions count from the left margin, so the right end is compared with the paper width less
    // both margins. The tiny allowance covers rounding in the floating-point sum.
    EXPECT_LE(produced->Left + produced->Width, r.PaperWidth - r.MarginLeft - r.MarginRight + 1e-9);
    const QRectF box(produced->Left, produced->Top, produced->Width, produced->Height);
    for (const auto& item : footer->Objects) {
        if (item.get() == produced) continue;
        // Rectangles that only share an edge do not intersect in Qt, so an item may stand directly
        // beside or above the line.
        EXPECT_FALSE(box.intersects(QRectF(item->Left, item->Top, item->Width, item->Height)))
            << item->Name.toStdString() << " stands over the produced-by line";
    }
}
