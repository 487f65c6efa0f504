// The tanks dialog against the demo tank farm: what Accept reports for a line, the
// quantity in ten-thousandths, the colour rule, starting, closing and disabling tanks.

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "masterdata/Tanks.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "support/LoggedIn.h"

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The customer name handed to every SelectTank call made through the fixture.
const QString Rocky = "ROCKY DRILLING FLUIDS";

// One dialog serves a whole test: SetUp builds it after the login, and repeated Select calls reuse
// it. Its result members can therefore be read after the dialog has closed, and a value left over
// from an earlier call would show up in a later check.
class TanksTest : public LoggedInTest {
protected:
    void SetUp() override
    {
        LoggedInTest::SetUp();
        // A failed login leaves SetUp here, so the dialog is never built and the test body does
        // not run.
        ASSERT_NO_FATAL_FAILURE(Login("ADMIN"));
        // StartCloseAndDisable inserts its tanks for this same house number.
        Session->CurrentHouseUniqueNum = 2;
        Session->DeskModeCode = "DT";
        tanks = std::make_unique<TFTanks>();
    }
    void LogOff() override
    {
        // The dialog goes first, while the session it was built under still exists.
        tanks.reset();
        LoggedInTest::LogOff();
    }
    /// SelectTank with `inside` run while the dialog is up; the dialog is cancelled
    /// afterwards when `inside` left it open.
    void Select(int tank, const QString& product, qint64 quantity, const std::function<void(TFTanks&)>& inside,
                int oil = 80, int water = 20)
    {
        // The list opens before the dialog shows: act once it is up.
        QTimer poll;
        // SelectTank holds the caller until the dialog closes, so the actions have to come from
        // its event loop. If the dialog never shows, `inside` never runs, and expectations placed
        // in it are not checked.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!tanks->isVisible()) return;
            // Stopped before `inside` runs: an event loop started in there would otherwise let the
            // next tick enter `inside` again.
            poll.stop();
            inside(*tanks);
            // Without this a dialog left open would keep SelectTank from returning.
            if (tanks->isVisible()) tanks->reject();
        });
        poll.start(1);
        // Any positive tank goes in under the name "T1", even 2490, whose row is named T9.
        tanks->SelectTank(12, Rocky, product, tank, tank > 0 ? "T1" : "", oil, water, quantity);
    }
    std::unique_ptr<TFTanks> tanks;
};

TEST_F(TanksTest, AcceptReportsOnlyChanges)
{
    // Each case opens tank 2401 with 125000, which is 12.5, and a split of 80 to 20. The last
    // three fields are what the dialog must report after closing; where nothing is accepted, they
    // equal the input.
    struct Case {
        const char* name;
        std::function<void(TFTanks&)> act;
        bool accepted;
        int tank;
        qint64 quantity;
    } cases[] = {
        {"unchanged", [](TFTanks& t) { t.BTAcceptClick(); }, false, 2401, 125000},
        {"new quantity", [](TFTanks& t) { t.Eqty->setText("7.25"); t.BTAcceptClick(); }, true, 2401, 72500},
        {"half of a ten-thousandth, to even", [](TFTanks& t) { t.Eqty->setText("0.00125"); t.BTAcceptClick(); }, true, 2401, 12},
        {"new split", [](TFTanks& t) { t.E_Invert_O->setText("70"); t.E_Invert_OExit(); t.BTAcceptClick(); }, true, 2401, 125000},
        {"remove tank info", [](TFTanks& t) { t.BtRemoveTankInfoClick(); }, true, 0, 125000},
        {"too large for 64 bits", [](TFTanks& t) {
             // The refusal leaves the dialog open with its one message recorded, and Select then
             // cancels it. The typed number, about 1e20, is beyond the 64-bit limit of about
             // 9.2e18 even before scaling by 10000.
             TMessageBoxRecorder boxes;
             t.Eqty->setText("99999999999999999999");
             EXPECT_FALSE(t.BTAcceptClick());
             EXPECT_EQ(boxes.Calls().size(), 1u);
         }, false, 2401, 125000},
        {"escape", [](TFTanks& t) { t.reject(); }, false, 2401, 125000},
    };
    // The order matters: "remove tank info" ends accepted with tank 0, so the refused case after
    // it also proves that SelectTank resets the earlier results.
    for (const Case& c : cases) {
        Select(2401, "INVERT MUD", 125000, c.act);
        EXPECT_EQ(tanks->TankAccepted, c.accepted) << c.name;
        EXPECT_EQ(tanks->SelectedTankUniqueNum, c.tank) << c.name;
        EXPECT_EQ(tanks->SelectedQuantity, c.quantity) << c.name;
    }
    // Leaving the oil edit with 30 makes the water 70; 0 and 100 leave it.
    for (const auto& [oil, water] : {std::pair{"30", "70"}, {"0", "20"}, {"100", "20"}}) {
        // Set back to 20 each time, so that an edit left alone can be told from one that was
        // recalculated.
        tanks->E_Invert_W->setText("20");
        tanks->E_Invert_O->setText(oil);
        tanks->E_Invert_OExit();
        EXPECT_EQ(tanks->E_Invert_W->text(), water) << oil;
    }
}

// The oil and water columns are narrow: their titles fit them, and "Fluid" stands once
// above both.
TEST_F(TanksTest, TankGridTitlesStandWhole)
{
    Select(-1, "INVERT MUD", 0, [](TFTanks& t) {
        const QHeaderView* header = t.DBGridTanks->horizontalHeader();
        const QFontMetrics fm = header->fontMetrics();
        const std::vector<TColumnDef>& columns = t.DBGridTanks->Columns();
        QHash<QString, int> groupWidth;
        for (int i = 0; i < int(columns.size()); ++i) {
            // Only visible columns that belong to a group are measured.
            if (header->isSectionHidden(i) || columns[size_t(i)].Group.isEmpty()) continue;
            // A title with line breaks is drawn as stacked lines, so each line has to fit by
            // itself.
            for (const QString& line : columns[size_t(i)].Title.split('\n'))
                EXPECT_LE(fm.horizontalAdvance(line) + 4, header->sectionSize(i)) << line.toStdString();
            // The group title spans its columns, so their widths are added up: it may be wider
            // than any one of them.
            groupWidth[columns[size_t(i)].Group] += header->sectionSize(i);
        }
        // This also fails when no grouped column is visible, in which case the loops would have
        // checked nothing.
        EXPECT_EQ(groupWidth.keys(), QStringList{"Fluid"});
        for (auto it = groupWidth.cbegin(); it != groupWidth.cend(); ++it)
            EXPECT_LE(fm.horizontalAdvance(it.key()) + 4, it.value());
    });
}

TEST_F(TanksTest, ViewOnlyShowsNoAcceptAndNoStartPage)
{
    // Tank -1 opens the dialog for viewing only; 0 means a choice with no tank selected yet.
    Select(-1, "INVERT MUD", 0, [](TFTanks& t) {
        EXPECT_FALSE(t.BTAccept->isVisible());
        EXPECT_FALSE(t.BTCloseTank->isVisible());
        EXPECT_FALSE(t.POilWater->isVisible());
        EXPECT_TRUE(t.BTExit->isVisible());
        EXPECT_FALSE(t.Tab_StartATank->TabVisible());
        EXPECT_EQ(t.ThinTanks.RecordCount(), 1);
        EXPECT_EQ(t.LTanks->text(), "Contains: INVERT MUD");
    });
    EXPECT_FALSE(tanks->TankAccepted);
}

TEST_F(TanksTest, ColourRule)
{
    // Tank figures are in whole units, while `typed` is in ten-thousandths: 100000 is 10. In the
    // first row 5 - 10 = -5, below zero, hence red.
    struct Case {
        const char* field;
        double contains, onReturn, allocated, max;
        qint64 typed;
        const char* mode;
        bool red;
    } cases[] = {
        {"CONTAINS", 5, 0, 0, 80, 100000, "DT", true},    // a delivery takes 10 out of 5
        {"CONTAINS", 5, 0, 0, 80, 100000, "ST", true},
        {"CONTAINS", 5, 0, 0, 80, 100000, "RT", false},   // a receipt adds
        {"CONTAINS", 5, 0, 0, 80, 100000, "D", false},    // no desk: the typed quantity counts 0
        {"QTY_MAX", 75, 0, 0, 80, 100000, "RT", true},    // 85 > 80
        {"QTY_MAX", 75, 0, 10, 80, 100000, "RT", false},  // 75 + 10 - 10
        {"QTY_MAX", -1, 0, 0, 80, 0, "RT", true},         // a negative tank is always red
        {"TANK_NAME", -1, 0, 0, 80, 0, "RT", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TFTanks::RedCell(c.field, c.contains, c.onReturn, c.allocated, c.max, c.typed, c.mode), c.red)
            << c.field << " " << c.contains << " " << c.mode;
}

TEST_F(TanksTest, StartCloseAndDisable)
{
    REQUIRE_KIND(TRoadKind::Customer, "tanks are started from the tank choice of a stock desk's bulk product line; a mud company user makes truck and van tickets only");
    // T9 is started and later closed; T8 is only disabled.
    AsOwner("INSERT INTO TANKS (TANK_UNIQUENUM, HOUSE_UNIQUENUM, TANK_NAME, TANK_STATUS, MUD_STATUS, QTY_MAX) "
                     "VALUES (2490, 2, 'T9', 'T', 'T', 50)");
    AsOwner("INSERT INTO TANKS (TANK_UNIQUENUM, HOUSE_UNIQUENUM, TANK_NAME, TANK_STATUS, MUD_STATUS, QTY_MAX) "
                     "VALUES (2491, 2, 'T8', 'T', 'T', 50)");
    // The apostrophes would break an SQL literal if the name were pasted in unescaped.
    const QString product = "O'BRIEN'S MUD";
    // A product no tank holds: the hint says so; start T9 for it (quotes as typed).
    Select(0, product, 20000, [&](TFTanks& t) {
        EXPECT_TRUE(t.ThinTanks.IsEmpty());
        EXPECT_FALSE(t.BTAccept->isVisible());
        EXPECT_EQ(t.DBGridTanks->toolTip(), "No Tanks containg this Product\rStart Tank or Re-Start a Tank");
        t.PageControl->SetActivePage(t.Tab_StartATank);
        t.ShowPage(t.Tab_StartATank);
        // A failed ASSERT leaves only this lambda; Select still cancels the dialog and the test
        // goes on.
        ASSERT_TRUE(t.ThinStartATank.Locate("TANK_NAME", "T9", {}));
        // The double click copies the located row's name into the edit, which the start button
        // then works from.
        t.DBGridStartATankDblClick();
        EXPECT_EQ(t.E_StartATank->text(), "T9");
        t.BTAcceptStartATankClick();
        EXPECT_EQ(t.PageControl->ActivePage(), t.Tab_Tanks);
        EXPECT_EQ(FieldText(t.ThinTanks, "TANK_NAME"), "T9");
        EXPECT_EQ(t.E_Tank->text(), "T9");
        // Starting T9 has already selected it, so a plain Accept reports the change from tank 0 to
        // 2490.
        t.BTAcceptClick();
    });
    EXPECT_TRUE(tanks->TankAccepted);
    EXPECT_EQ(tanks->SelectedTankUniqueNum, 2490);

    // Disable T8: it is offered no more.
    Select(0, product, 0, [](TFTanks& t) {
        t.PageControl->SetActivePage(t.Tab_StartATank);
        t.ShowPage(t.Tab_StartATank);
        ASSERT_TRUE(t.ThinStartATank.Locate("TANK_NAME", "T8", {}));
        TMessageBoxRecorder boxes("Yes");
        t.BTDisableATankClick();
        EXPECT_EQ(boxes.Calls().at(0).Text, "Disable Tank T8 ?\r");
        t.ShowPage(t.Tab_StartATank);
        // Active is asked first, so that Locate is not called on a closed dataset.
        EXPECT_FALSE(t.ThinStartATank.Active() && t.ThinStartATank.Locate("TANK_NAME", "T8", {}));
    });

    // Closing: an empty tank with stock allocated is refused; T9 itself closes.
    EXPECT_EQ(tanks->RedCell("CONTAINS", 0, 0, 5, 50, 0, "DT"), true);
    // Depends on the first step having started T9 for this product.
    Select(2490, product, 0, [](TFTanks& t) {
        TMessageBoxRecorder boxes("Yes");
        t.BTCloseTankClick();
        // Must be an ASSERT, because the next line indexes the first call.
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].Text, "Close Tank T9 ?");
        // T9 was the only tank holding this product, so closing it empties the list.
        EXPECT_TRUE(t.ThinTanks.IsEmpty());
    });
}

}  // namespace
