// The ticket option dialogs: one checked item at a time and what Accept, Cancel and
// Escape hand back; the comments picker's text and size; the rentals dialog's writes.

#include "MasterDataFixture.h"

#include "masterdata/Comments.h"
#include "masterdata/Rentals.h"
#include "masterdata/TicketDialogs.h"
#include "platform/ui/CheckListBox.h"
#include "platform/ui/ColorSpeedButton.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QLabel>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Drives the option dialogs by calling their handlers directly and compares what each leaves
// behind: a choice index, a comment text or changed rental units. The one-of-N dialogs share a
// single table-driven test, since they differ only in their items and in where the result is kept.
// The comments tests look at text, order and window height. RentalsTest builds on the same
// helpers, adds a reset of the demo units after each test, and compares the unit table before and
// after Accept.
class TicketDialogsTest : public MasterDataTest {
protected:
    // The key event goes straight to the widget and is handled before sendEvent returns, so the
    // caller can check the result at once and the window needs no keyboard focus.
    static void Escape(QWidget* w)
    {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(w, &esc);
    }
    // Gives the state of the whole list as "x" and "-", so one comparison covers every item, and
    // indexOf or count on "x" finds the checked ones.
    static QStringList Checked(const TCheckListBox* list)
    {
        QStringList out;
        for (int i = 0; i < list->Count(); ++i) out << (list->Checked(i) ? "x" : "-");
        return out;
    }
    static void Check(QTreeWidget* list, int row) { list->topLevelItem(row)->setCheckState(0, Qt::Checked); }
};

// Runs one script over three dialogs: accept with nothing checked, with one item, with two, then
// leave in three ways. The result is read through a function per case, because the sales type is
// kept in the login object and the other two in the dialog's ChoiceIndex.
TEST_F(TicketDialogsTest, OneOfNKeepsOneCheckedAndReturnsItsIndex)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<TFOneOfN>()> make;
        QString caption;
        QStringList items;   // as shown
        QStringList atShow;  // checked at show
        std::function<int(TFOneOfN&)> result;
    };
    // Only the part before the tab is shown: "Company\tC" appears as "Company", and an entry
    // without a tab appears as an empty line.
    const QStringList sales = {"Company\tC", "Customer\tU", "Third Party\tT", "no tab"};
    const Case cases[] = {
        {"sales type",
         [&] {
             auto d = std::make_unique<TFSalesType>();
             for (const QString& s : sales) d->CheckListBox->AddItem(s);
             return d;
         },
         "Sales Type", {"Company", "Customer", "Third Party", ""}, {"-", "-", "-", "-"},
         [](TFOneOfN&) { return QVN_Login().SalesTypeChoice; }},
        {"receive", [] { return std::make_unique<TFReceivePrintType>(); }, "Material Print Type",
         {"Material Received Ticket", "Material In Transit Ticket"}, {"x", "-"},
         [](TFOneOfN& d) { return static_cast<TFReceivePrintType&>(d).ChoiceIndex; }},
        {"production", [] { return std::make_unique<TFProductionPrintType>(); }, "Production Print Type",
         {"Production Report Ticket", "Production Mixing Order"}, {"x", "-"},
         [](TFOneOfN& d) { return static_cast<TFProductionPrintType&>(d).ChoiceIndex; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TFOneOfN> d = c.make();
        d->MudCompany->setText(QStringLiteral("NORTHERN MUD LTD"));
        d->show();
        EXPECT_EQ(d->windowTitle(), c.caption);
        QStringList shown;
        for (int i = 0; i < d->CheckListBox->Count(); ++i) shown << d->CheckListBox->Items(i);
        EXPECT_EQ(shown, c.items);
        EXPECT_EQ(Checked(d->CheckListBox), c.atShow);

        // Nothing checked: Accept beeps and stays.
        for (int i = 0; i < d->CheckListBox->Count(); ++i) d->CheckListBox->SetChecked(i, false);
        d->BtAcceptClick();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(c.result(*d), -1);

        // A click leaves only the clicked item checked, also a click on the checked one.
        d->CheckListBox->SetChecked(0, true);
        // Item 0 is checked by code first, so the first click has something to clear. The second
        // click hits the item already checked and must leave it checked instead of toggling it
        // off.
        d->CheckListBoxClickCheck(1);
        d->CheckListBoxClickCheck(1);
        EXPECT_EQ(Checked(d->CheckListBox).indexOf("x"), 1);
        EXPECT_EQ(Checked(d->CheckListBox).count("x"), 1);
        d->BtAcceptClick();
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(c.result(*d), 1);

        // Several checked by code: 99.
        d->show();
        // Setting the checks by code goes round the click handler that keeps a single one, which
        // is how two can be checked at Accept.
        d->CheckListBox->SetChecked(0, true);
        d->CheckListBox->SetChecked(1, true);
        d->BtAcceptClick();
        EXPECT_EQ(c.result(*d), 99);

        // Cancel, Escape and the close box all give -1.
        for (const std::function<void(TFOneOfN&)>& leave :
             {std::function<void(TFOneOfN&)>([](TFOneOfN& x) { x.BtCancelClick(); }),
              std::function<void(TFOneOfN&)>([](TFOneOfN& x) { Escape(&x); }),
              std::function<void(TFOneOfN&)>([](TFOneOfN& x) { x.close(); })}) {
            d->show();
            // An item is checked before leaving, so the -1 must come from the way out and not from
            // an empty choice.
            d->CheckListBoxClickCheck(0);
            leave(*d);
            EXPECT_FALSE(d->isVisible());
            EXPECT_EQ(c.result(*d), -1);
        }
    }
}

TEST_F(TicketDialogsTest, CommentsAreTheCheckedLinesInListOrder)
{
    TFComments d;
    ASSERT_TRUE(ThinOpen(&d.ThinTicketComments, {1, QStringLiteral("DT")}));
    d.show();
    ASSERT_EQ(d.ListView->topLevelItemCount(), 2);
    EXPECT_EQ(d.ListView->headerItem()->text(0), "Comment");
    // The column must hold the text of the second comment plus 32 pixels, measured in the list's
    // own font.
    EXPECT_GE(d.ListView->columnWidth(0),
              d.ListView->fontMetrics().horizontalAdvance(d.ListView->topLevelItem(1)->text(0)) + 32);
    // Checked from the bottom up, yet the text is expected in list order, so the order of clicking
    // must not count. Each comment ends with CR LF, the last one included.
    Check(d.ListView, 1);
    Check(d.ListView, 0);
    d.BtAcceptClick();
    EXPECT_EQ(d.SelectedComments,
              "CALL THE RIG 1 HOUR BEFORE ARRIVAL\r\nEMPTY PALLETS TO BE RETURNED TO THE WAREHOUSE\r\n");
    // Shown again, nothing is checked; Cancel and Escape give nothing.
    d.show();
    Check(d.ListView, 0);
    d.BtCancelClick();
    EXPECT_EQ(d.SelectedComments, "");
    d.show();
    EXPECT_EQ(d.ListView->topLevelItem(0)->checkState(0), Qt::Unchecked);
    Check(d.ListView, 0);
    Escape(&d);
    EXPECT_EQ(d.SelectedComments, "");
}

TEST_F(TicketDialogsTest, CommentsWindowGrowsForTenCommentsAtMost)
{
    // Ticket families "Z2", "Z3", "ZA" and "ZC" with 2, 3, 10 and 12 comments.
    int key = 7730000;
    // Keys run on from 7730001 across the four families, 27 rows in all, so no two rows share a
    // key. The doubled quotes are SQL escapes for a single quote in the stored text.
    for (const auto& [family, count] : {std::pair{"Z2", 2}, std::pair{"Z3", 3}, std::pair{"ZA", 10}, std::pair{"ZC", 12}})
        for (int i = 1; i <= count; ++i)
            AsOwner(QStringLiteral("INSERT INTO TICKETCOMMENTS (COMMENT_UNIQUENUM, HOUSE_UNIQUENUM, TICKET_TYPE, "
                                            "COMMENT) VALUES (%1, 1, '%2', 'COMMENT %3 ''QUOTED'' -- ; \u00c9T\u00c9')")
                                 .arg(++key)
                                 .arg(QLatin1String(family))
                                 .arg(i, 2, 10, QLatin1Char('0')));
    // A new dialog for every family, so no height carries over from the one before.
    auto heightWith = [](const char* family, int comments) {
        TFComments d;
        ThinOpen(&d.ThinTicketComments, {1, QLatin1String(family)});
        d.show();
        EXPECT_EQ(d.ListView->topLevelItemCount(), comments);
        return d.height();
    };
    const int h2 = heightWith("Z2", 2), h3 = heightWith("Z3", 3), h10 = heightWith("ZA", 10), h12 = heightWith("ZC", 12);
    // One more comment adds one row of 18 pixels that grows at half the rate of the zoom, rounded
    // to the nearest pixel. At 100 % that is (18 * 100 + 50) / 100 = 18; at 150 % it is (18 * 125
    // + 50) / 100 = 23.
    EXPECT_EQ(h3 - h2, (18 * (ScreenZoom / 2 + 50) + 50) / 100);
    EXPECT_GT(h10, h3);
    // Past ten comments the height stays as it is, so 12 rows give the same window as 10.
    EXPECT_EQ(h12, h10);

    // Quotes, "--", ";" and accented letters come back as stored.
    TFComments d;
    ThinOpen(&d.ThinTicketComments, {1, QStringLiteral("Z2")});
    d.show();
    Check(d.ListView, 0);
    d.BtAcceptClick();
    EXPECT_TRUE(d.SelectedComments.endsWith(QStringLiteral(" 'QUOTED' -- ; \u00c9T\u00c9\r\n")))
        << d.SelectedComments.toStdString();
}

class RentalsTest : public TicketDialogsTest {
protected:
    // GoogleTest calls this also after a failed ASSERT, so a unit marked by one test does not
    // change the warehouse list of the next.
    void TearDown() override
    {
        // The demo's units as they were: in the warehouse, or out on ticket 1001.
        AsOwner(QStringLiteral("UPDATE RENTALUNITS SET RENTAL_STATUS = '', DEL_TICKET_UNIQUENUM = NULL, "
                                        "RET_TICKET_UNIQUENUM = NULL WHERE UNIT_UNIQUENUM IN (2431, 2433, 2434)"));
        TicketDialogsTest::TearDown();
    }
    QStringList Units()
    {
        // COALESCE turns a missing ticket into 0 and ORDER BY fixes the sequence, so two snapshots
        // can be compared as plain lists. A row reads like "2431|D|1001|0": unit, status, delivery
        // ticket, return ticket.
        return Rows("SELECT UNIT_UNIQUENUM, RENTAL_STATUS, COALESCE(DEL_TICKET_UNIQUENUM, 0), "
                    "COALESCE(RET_TICKET_UNIQUENUM, 0) FROM RENTALUNITS WHERE HOUSE_UNIQUENUM = 1 ORDER BY 1");
    }
    /// The list row of a unit (its hidden last column).
    static int RowOf(const TFRentals& d, int unit)
    {
        for (int i = 0; i < d.ListView->topLevelItemCount(); ++i)
            if (d.ListView->topLevelItem(i)->text(7).toInt() == unit) return i;
        // Callers assert that the row is not negative before they use it, as Check would otherwise
        // work on an item that does not exist.
        return -1;
    }
    /// The units in the warehouse at Nisku, any unit status.
    static void OpenInWarehouse(TFRentals& d)
    {
        ThinOpen(&d.ThinRentals, {1, QStringLiteral("%"), QString(), QStringLiteral("%"), QStringLiteral("%")});
    }
};

// D must store the current ticket as the delivery ticket, while R and T store it as the return
// ticket; the other ticket column stays empty.
TEST_F(RentalsTest, AcceptMarksTheCheckedUnitsWithTheAction)
{
    const QStringList before = Units();
    Session->CurrentTicketUniqueNum = 1001;
    struct Case {
        const char* action;
        int unit;
        const char* stored;  // the unit's row afterwards
    };
    for (const Case& c : {Case{"D", 2431, "2431|D|1001|0"}, Case{"R", 2431, "2431|R|0|1001"},
                          Case{"T", 2434, "2434|T|0|1001"}}) {
        SCOPED_TRACE(c.action);
        // Reset in every round: unit 2431 is used twice, and once marked D it would no longer be
        // among the three units in the warehouse.
        AsOwner(QStringLiteral("UPDATE RENTALUNITS SET RENTAL_STATUS = '', DEL_TICKET_UNIQUENUM = NULL, "
                                        "RET_TICKET_UNIQUENUM = NULL WHERE UNIT_UNIQUENUM IN (2431, 2433, 2434)"));
        TFRentals d;
        OpenInWarehouse(d);
        d.RentalAction = QLatin1String(c.action);
        d.show();
        ASSERT_EQ(d.ListView->topLevelItemCount(), 3);
        EXPECT_TRUE(d.ListView->isColumnHidden(7));
        const int row = RowOf(d, c.unit);
        ASSERT_GE(row, 0);
        Check(d.ListView, row);
        {
            // A refused write must fail here with its text, not wait on its box.
            TMessageBoxRecorder boxes;
            d.BtAcceptClick();
            for (const auto& box : boxes.Calls()) ADD_FAILURE() << box.Text.toStdString();
        }
        EXPECT_FALSE(d.isVisible());
        // The expected table is the earlier snapshot with only the checked unit's line replaced,
        // so a write to any other unit also fails the test.
        QStringList expected = before;
        for (QString& u : expected)
            if (u.startsWith(QString::number(c.unit))) u = QLatin1String(c.stored);
        EXPECT_EQ(Units(), expected);
    }
}

TEST_F(RentalsTest, ARefusedPostLeavesTheDialogOpenAndNotAccepted)
{
    const QStringList before = Units();
    // The server refuses to book the unit.
    AsOwner(QStringLiteral("CREATE OR ALTER TRIGGER TEST_RENTAL_REFUSED FOR RENTALUNITS ACTIVE BEFORE UPDATE POSITION 90 "
                           "AS BEGIN IF (NEW.UNIT_UNIQUENUM = 2431) THEN EXCEPTION QVN_RIGHTS 'not this unit'; END"));
    // Without its own use of the exception the trigger fails for a user below the owner
    // on the missing grant instead of refusing.
    AsOwner(QStringLiteral("GRANT USAGE ON EXCEPTION QVN_RIGHTS TO TRIGGER TEST_RENTAL_REFUSED"));
    // The trigger must be gone before TearDown, whose own update touches unit 2431 and would be
    // refused too. The guard also runs when an ASSERT leaves the test early, and since d is
    // declared later, the dialog is destroyed before the DROP.
    const auto drop = qScopeGuard([this] { AsOwner(QStringLiteral("DROP TRIGGER TEST_RENTAL_REFUSED")); });
    Session->CurrentTicketUniqueNum = 1001;
    TFRentals d;
    OpenInWarehouse(d);
    d.RentalAction = QStringLiteral("D");
    d.show();
    const int row = RowOf(d, 2431);
    ASSERT_GE(row, 0);
    Check(d.ListView, row);
    TMessageBoxRecorder boxes;
    d.BtAcceptClick();
    ASSERT_FALSE(boxes.Calls().empty());
    EXPECT_EQ(boxes.Calls().back().DialogType, mtError);
    EXPECT_TRUE(boxes.Calls().back().Text.contains(QLatin1String("not this unit"))) << boxes.Calls().back().Text.toStdString();
    EXPECT_TRUE(d.isVisible());
    EXPECT_NE(d.result(), int(QDialog::Accepted));
    EXPECT_EQ(Units(), before);
}

TEST_F(RentalsTest, NothingWrittenWithoutACheckAnInvalidActionOrACancel)
{
    const QStringList before = Units();
    TMessageBoxRecorder boxes;
    Session->CurrentTicketUniqueNum = 1001;
    {
        TFRentals d;
        OpenInWarehouse(d);
        d.RentalAction = QStringLiteral("D");
        d.show();
        d.BtAcceptClick();  // nothing checked
    }
    EXPECT_EQ(Units(), before);
    // The small "d" belongs to the refused values: the action is compared with regard to case. Two
    // units are checked each time, so there would be something to write.
    for (const char* action : {"", "X", "d"}) {
        SCOPED_TRACE(action);
        TFRentals d;
        OpenInWarehouse(d);
        d.RentalAction = QLatin1String(action);
        d.show();
        Check(d.ListView, 0);
        Check(d.ListView, 1);
        d.BtAcceptClick();
        ASSERT_FALSE(boxes.Calls().empty());
        EXPECT_EQ(boxes.Calls().back().Text, "Rental_Status missing ");
        EXPECT_EQ(boxes.Calls().back().DialogType, mtError);
        EXPECT_EQ(Units(), before);
    }
    TFRentals d;
    // A title is set first so that its clearing by Cancel can be seen.
    d.setWindowTitle(QStringLiteral("Rentals"));
    OpenInWarehouse(d);
    d.RentalAction = QStringLiteral("D");
    d.show();
    Check(d.ListView, 0);
    d.BtCancelClick();
    EXPECT_EQ(d.windowTitle(), "");
    EXPECT_EQ(Units(), before);
}

}  // namespace
