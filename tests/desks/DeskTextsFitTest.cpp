// Every desk's texts fit their widgets at the zooms a clerk uses: each list tab of every
// desk code, each editing tab and the pickers opened from them, at 100 % and 110 %.

#include "DeskFixture.h"
#include "desks/common/DeskFrame.h"
#include "masterdata/MudCompanies.h"
#include "masterdata/PickerBase.h"
#include "masterdata/TicketDialogs.h"
#include "platform/ui/PageControl.h"
#include "support/WidgetInput.h"
#include "support/WidgetTextsFit.h"

#include <QRegularExpression>

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QThread>

namespace {

// Pumps events for a fixed 60 ms rather than waiting on a condition, so 10 ms timers started
// beforehand get several ticks while it runs. Work that needs longer than 60 ms to show is not
// waited for.
void Settle()
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
}

// Holds what the three tests below share. They gather the cut texts in a list and check it at the
// end, so one run names the misfits of many desks instead of stopping at the first.
class DeskTextsFit : public DeskTest {
protected:
    /// With QVN_SHOT_DIR set: the desk as the screen shows it, with `over` (a window shown
    /// over it) painted where it stands.
    static void Shot(QWidget* desk, const QString& name, QWidget* over = nullptr)
    {
        const QString dir = qEnvironmentVariable("QVN_SHOT_DIR");
        if (dir.isEmpty() || !desk) return;
        QDir().mkpath(dir);
        QPixmap screen = desk->grab();
        if (over) {
            QPainter p(&screen);
            // The difference of the two global origins is the window's place in the desk's own
            // picture: a picker at (300, 200) over a desk at (100, 50) is drawn at (200, 150).
            p.drawPixmap(over->mapToGlobal(QPoint()) - desk->mapToGlobal(QPoint()), over->grab());
        }
        screen.save(dir + "/" + name + ".png");
    }
    void TearDown() override
    {
        // The zoom is a global that outlives the test, and the loops below leave it at 110.
        // Resetting it here also covers a test that an ASSERT ended early.
        ScreenZoom = 100;
        DeskTest::TearDown();
    }
    /// The bands of caption pixels a speed button draws inside its frame, top to bottom: the
    /// lines a clerk reads.
    static int PaintedLines(QWidget* button)
    {
        const QImage image = button->grab().toImage();
        int bands = 0;
        // Counts runs of pixel rows that hold at least one dark pixel, a clear row ending a run.
        // Dark rows 8 to 17, clear rows 18 to 21 and dark rows 22 to 31 give 2. The 4 pixels left
        // out on each side keep the frame from joining the lines into one band.
        bool inBand = false;
        for (int y = 4; y < image.height() - 4; ++y) {
            bool ink = false;
            for (int x = 4; x < image.width() - 4 && !ink; ++x) ink = qGray(image.pixel(x, y)) < 100;
            if (ink && !inBand) ++bands;
            inBand = ink;
        }
        return bands;
    }
    /// The cut texts of the desk's tab, each led by where it was seen.
    QStringList CutOn(TDeskFrame* desk, TTabSheet* tab, const QString& where)
    {
        // The tab has to be current and laid out before its texts are measured, hence the switch
        // and the wait first. An entry starts like "110% DP Tab_Orders", the caller supplying the
        // zoom and code.
        desk->GoToTab(tab);
        Settle();
        QStringList cut;
        for (const QString& c : WidgetTextsFit::TextsCutOff(desk)) cut << where + " " + tab->objectName() + " " + c;
        return cut;
    }
    /// The desk of `code` shown with a prepared ticket open in its editor (a truck or van
    /// desk opened to make one has opened it already).  The opening's own questions are
    /// answered as a clerk would (the first mud company, a stock sale) and their cut texts
    /// go into `cut`.
    std::unique_ptr<TFBase> OpenEditor(const QString& code, TFBase* menu, const QString& at, QStringList& cut)
    {
        // The caller owns the returned desk. A null return means that the code made no desk frame
        // or that the ticket added below was not found again; the callers' ASSERT on the cast
        // pointer then fails.
        Session->DeskModeCode = code;
        std::unique_ptr<TFBase> made(CreateDesk(code, menu));
        auto* desk = dynamic_cast<TDeskFrame*>(made.get());
        if (!desk) return nullptr;
        // Started before the desk is shown, because a modal question raised during the opening
        // holds up the code that follows, and the timer has to answer it from inside that wait. A
        // box still up at the next tick is measured again, so `cut` may receive the same text
        // twice.
        QTimer opening;
        opening.setInterval(10);
        QObject::connect(&opening, &QTimer::timeout, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box || !box->isVisible()) return;
            for (const QString& t : WidgetTextsFit::TextsCutOff(box)) cut << at + " " + code + " " + box->objectName() + " " + t;
            if (auto* mud = qobject_cast<TFMudCompanies*>(box)) mud->DBGridDblClick();
            if (auto* type = qobject_cast<TFSalesType*>(box)) {
                type->CheckListBoxClickCheck(1);
                type->BtAcceptClick();
            }
        });
        opening.start();
        desk->show();
        Settle();
        if (!code.endsWith('L')) {
            desk->GoToTab(desk->Tab_Orders);
            Settle();
            bool found = false;
            // Looks for the first row with a positive ticket number; a list that is empty or has
            // no such row leaves `found` false and a ticket is made instead.
            for (desk->ThinOrders.First(); !desk->ThinOrders.Eof() && !found; desk->ThinOrders.Next())
                found = FieldInt(desk->ThinOrders, "TICKET_UNIQUENUM") > 0;
            desk->EnsureEditTabs();
            if (found) {
                // The loop runs Next once more after the row that set `found`, before its test
                // ends it. A match on row 2 of 5 leaves the cursor on row 3, and Prior goes back
                // to row 2.
                desk->ThinOrders.Prior();
            } else {
                desk->BtInsertClick();
                desk->ThinOrders.FieldByName("TICKET_ID")->SetAsString("FIT CHECK");
                desk->BtPostClick();
                // Posting need not leave the cursor on the new row, so it is looked up by its text
                // before the double click, which acts on the current row.
                if (!desk->ThinOrders.Locate("TICKET_ID", "FIT CHECK", {})) return nullptr;
            }
            desk->DBGridOrdersRO->OnDblClick(desk->DBGridOrdersRO);
        }
        Settle();
        return made;
    }
};

TEST_F(DeskTextsFit, EveryDesksTextsFitAtOneHundredAndOneHundredTenPercent)
{
    const char* codes[] = {"DP", "DL", "DT", "CP", "CL", "CT", "FP", "FL", "FT", "TP", "TT",
                           "VP", "VT", "MP", "ML", "MR", "AP", "AT", "SP", "SL", "ST", "PP", "PR"};
    TFBase menu(QStringLiteral("FWarehousesMenu"));
    menu.show();
    Settle();
    QStringList cut;
    for (const int zoom : {100, 110}) {
        // Set before the desks of this pass are created, so that they are built under the zoom
        // being checked.
        ScreenZoom = zoom;
        const QString at = QString::number(zoom) + "%";
        for (const char* c : codes) {
            const QString code = QLatin1String(c);
            Session->DeskModeCode = code;
            std::unique_ptr<TFBase> made(CreateDesk(code, &menu));
            auto* desk = dynamic_cast<TDeskFrame*>(made.get());
            ASSERT_NE(desk, nullptr) << c;
            desk->show();
            Settle();
            // A desk without one of these lists has a null tab here, which is passed over.
            for (TTabSheet* tab : {desk->Tab_Orders, desk->Tab_DT, desk->Tab_Reprint})
                if (tab) cut << CutOn(desk, tab, at + " " + code);
            desk->close();
            Settle();
        }
    }
    // Entries carry their zoom and code, so a text cut at both 100 and 110 % still counts as two.
    cut.removeDuplicates();
    EXPECT_TRUE(cut.isEmpty()) << cut.size() << " cut:\n" << cut.join("\n").toStdString();
}

// Each prepared ticket's editor, lines and check tabs, and each picker its buttons open over
// the desk (answered with Escape as it shows), at both zooms.  A picker shows one "Close".
TEST_F(DeskTextsFit, EveryDesksEditorLinesAndPickersFitAtOneHundredAndOneHundredTenPercent)
{
    const char* codes[] = {"DP", "CP", "FP", "TL", "VL", "MP", "AP", "SP", "PP"};
    // Object names are matched whole and by case, which is why both BtShipToWareHouse and
    // BtShipToWarehouse stand here. A picker button whose name is missing from the list is skipped
    // without a failure.
    static const QRegularExpression pickerButton(
        "^(BtSoldToLsd|BtShipToLsd|BTOrigLSD|BtShipFromLsd|BtSoldToCustomer|BTAltCustomer|BtShipToCustomer|"
        "BtTransToCustomer|BtTransToMudCos|BtShipToWareHouse|BtShipToWarehouse|BtTransToWarehouse|BtCarrier|"
        "BTCounty|BtComments|BTRentals|BtRentals|BtSite)$");
    TFBase menu(QStringLiteral("FWarehousesMenu"));
    menu.show();
    Settle();
    QStringList cut;
    for (const int zoom : {100, 110}) {
        ScreenZoom = zoom;
        const QString at = QString::number(zoom) + "%";
        for (const char* c : codes) {
            const QString code = QLatin1String(c);
            SCOPED_TRACE((at + " " + code).toStdString());
            std::unique_ptr<TFBase> made = OpenEditor(code, &menu, at, cut);
            auto* desk = dynamic_cast<TDeskFrame*>(made.get());
            ASSERT_NE(desk, nullptr) << c;
            ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Ticket) << c << BoxTexts().join(" / ").toStdString();
            for (int i = 0; i < desk->PageControl->PageCount(); ++i) {
                TTabSheet* tab = desk->PageControl->Pages(i);
                if (!tab->TabVisible() || tab == desk->Tab_MudProducts || tab->objectName() == "Tab_ProdRecipes") continue;
                cut << CutOn(desk, tab, at + " " + code);
                for (TColorSpeedButton* b : tab->findChildren<TColorSpeedButton*>()) {
                    // Asked as each button's turn comes, after the earlier pickers have closed, so
                    // a button hidden or disabled by then is not clicked.
                    if (!pickerButton.match(b->objectName()).hasMatch() || !b->isVisibleTo(desk) || !b->isEnabled()) continue;
                    SCOPED_TRACE(b->objectName().toStdString());
                    // Set up before the click so that it is ready when the picker opens. The
                    // measuring is done in BeforeKey, while the picker is still up; after Escape
                    // there would be nothing to measure.
                    WidgetInput::TModalAnswerer answer(Qt::Key_Escape);
                    answer.BeforeKey = [&](QWidget* box) {
                        const QString where = at + " " + code + " " + b->objectName() + " " + box->objectName();
                        for (const QString& t : WidgetTextsFit::TextsCutOff(box)) cut << where + " " + t;
                        // Ordinary buttons and speed buttons keep their caption in different
                        // places, so they are counted in two passes. The ampersand is dropped so
                        // that "&Close" counts as "Close".
                        int closes = 0;
                        for (const QAbstractButton* a : box->findChildren<QAbstractButton*>())
                            if (a->isVisibleTo(box) && a->text().remove('&') == QLatin1String("Close")) ++closes;
                        for (const TColorSpeedButton* a : box->findChildren<TColorSpeedButton*>())
                            if (a->isVisibleTo(box) && a->Caption().remove('&') == QLatin1String("Close")) ++closes;
                        // The clerk also sees the desk's own Close where the picker leaves it uncovered.
                        const QRect deskClose(desk->BtClose->mapToGlobal(QPoint()), desk->BtClose->size());
                        // The picker's frame has to contain the whole button to hide it. With one
                        // Close on the picker and the desk's own half covered, the count is 2 and
                        // is reported.
                        if (desk->BtClose->isVisible() && !box->frameGeometry().contains(deskClose)) ++closes;
                        if (closes > 1) cut << where + QString(": %1 \"Close\" buttons").arg(closes);
                        if (b->objectName() == "BtCarrier") Shot(desk, "picker-over-" + code + "-" + at.chopped(1), box);
                    };
                    WidgetInput::Click(b);
                    Settle();
                    EXPECT_TRUE(desk->BtClose->isVisible()) << "the desk's Close is back once the picker is gone";
                    // The remaining buttons in the loop belong to this tab, so it is made current
                    // again in case the picker's round trip left another one showing.
                    desk->GoToTab(tab);
                }
            }
            desk->close();
            Settle();
        }
    }
    cut.removeDuplicates();
    EXPECT_TRUE(cut.isEmpty()) << cut.size() << " cut:\n" << cut.join("\n").toStdString();
}

// A carrier's name as long as the register takes, picked through the carrier button of every
// desk that has one, shows whole on the button's two lines at both zooms.
TEST_F(DeskTextsFit, ALongCarrierNamePickedShowsWholeOnTheCarrierButton)
{
    const QString name = "NORTHERN ALBERTA HEAVY HAUL TRANSPORT CO";
    ASSERT_EQ(name.size(), 40);
    // The name is pasted into the SQL as it stands, so it must not contain an apostrophe. The
    // second statement links the carrier to house 1, the one SetUp makes current.
    AsOwner("INSERT INTO CARRIER (CARRIER_UNIQUENUM, CARRIER_NAME, CITY, PROVINCE, COUNTRY, DATE_ENTERED) VALUES "
            "(499, '" + name + "', 'NISKU', 'AB', 'CANADA', '2026-01-02 08:00:00')");
    AsOwner("UPDATE OR INSERT INTO WAREHOUSE_CAR_LINK (HOUSE_UNIQUENUM, HOUSE_NAME, CARRIER_UNIQUENUM, CARRIER_NAME, "
            "CARRIER_STATUS, CARRIER_ORDER) VALUES (1, 'NISKU WAREHOUSE', 499, '" + name + "', 'T', 9) "
            "MATCHING (HOUSE_UNIQUENUM, CARRIER_UNIQUENUM)");
    TFBase menu(QStringLiteral("FWarehousesMenu"));
    menu.show();
    Settle();
    // `opening` takes the cut texts of the questions asked on opening and is not checked here; the
    // editor test above covers them for these same codes.
    QStringList cut, opening;
    for (const int zoom : {100, 110}) {
        ScreenZoom = zoom;
        const QString at = QString::number(zoom) + "%";
        for (const char* c : {"DP", "CP", "FP", "TL", "VL", "MP", "SP"}) {
            const QString code = QLatin1String(c);
            SCOPED_TRACE((at + " " + code).toStdString());
            std::unique_ptr<TFBase> made = OpenEditor(code, &menu, at, opening);
            auto* desk = dynamic_cast<TDeskFrame*>(made.get());
            ASSERT_NE(desk, nullptr);
            auto* carrier = desk->findChild<TColorSpeedButton*>("BtCarrier");
            ASSERT_NE(carrier, nullptr);
            // The carrier button is not on the same page of every desk, so the page that contains
            // it is searched for and shown before the click.
            for (int i = 0; i < desk->PageControl->PageCount(); ++i)
                if (desk->PageControl->Pages(i)->isAncestorOf(carrier)) desk->GoToTab(desk->PageControl->Pages(i));
            Settle();
            ASSERT_TRUE(carrier->isVisible());
            bool picked = false;
            QTimer pick;
            pick.setInterval(10);
            QObject::connect(&pick, &QTimer::timeout, [&] {
                auto* p = qobject_cast<TFPickerBase*>(QApplication::activeModalWidget());
                if (!p || !p->isVisible()) return;
                // Stopped before acting, so that another tick cannot pick a second time while the
                // double click is being handled.
                pick.stop();
                if (TDataSet* list = p->DSPick.DataSet(); list && list->Locate("CARRIER_NAME", name, {})) {
                    picked = true;
                    p->DBGridDblClick();
                } else {
                    // Without the carrier in the list the picker is closed anyway; left open, it
                    // would keep the test waiting. `picked` stays false and the ASSERT below
                    // reports it.
                    p->close();
                }
            });
            pick.start();
            WidgetInput::Click(carrier);
            Settle();
            pick.stop();
            ASSERT_TRUE(picked) << BoxTexts().join(" / ").toStdString();
            EXPECT_EQ(carrier->Caption(), name);
            const QFontMetrics fm(carrier->font());
            // Wraps the name in the button's width less 6 pixels, with height to spare, and
            // divides by the line spacing: at 16 pixels a line, a height of 32 gives 2 and 48
            // gives 3.
            const int lines = fm.boundingRect(QRect(0, 0, carrier->width() - 6, 100000), Qt::TextWordWrap, name).height() /
                              fm.lineSpacing();
            EXPECT_LE(lines, 2) << carrier->width() << " wide";
            // The metrics above tell what should fit, this what was drawn. It asks for exactly two
            // bands, so a name painted on one line or with its second line missing fails here
            // though it passes the check before.
            EXPECT_EQ(PaintedLines(carrier), 2) << "as drawn, " << carrier->width() << " wide";
            Shot(desk, "carrier-" + code + "-" + at.chopped(1));
            if (!WidgetTextsFit::SpeedButtonFits(carrier))
                cut << at + " " + code + QString(" %1x%2").arg(carrier->width()).arg(carrier->height());
            desk->close();
            Settle();
        }
    }
    EXPECT_TRUE(cut.isEmpty()) << cut.join("\n").toStdString();
}

}  // namespace
