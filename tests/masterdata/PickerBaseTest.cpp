// The picker pattern every master-data picker shares: the forced first lookup with its
// placeholders, the pick, and every close that is not a pick.

#include "app/DataRoutines.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "masterdata/PickerBase.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/FormHooks.h"
#include "support/LoggedIn.h"

#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

/// A picker over the data module's carriers, recording what the base asks of it.
class TTestPicker : public TFPickerBase {
public:
    // DSPick and the grid column are set before FormCreate() runs, so the base sets itself up over
    // a list that is already connected.
    TTestPicker()
        : TFPickerBase("FTestPicker", "Pick", "Tab_Pick", "DBGridPick", "ELookUpPick", nullptr)
    {
        DSPick.SetDataSet(&DM->ThinCarrier);
        DBGrid->SetSelected({QStringLiteral("CARRIER_NAME\t40\tCarrier Name")});
        FormCreate();
    }
    // Starts non-empty so that a cleared value proves NoPick() ran, not merely that nothing was
    // chosen.
    QString Chosen = "caller's value";
    int Opens = 0;

protected:
    void OpenPickList() override
    {
        ++Opens;
        // The trailing % makes the lookup a prefix match, which is how "ROADRUNNER" reaches
        // "ROADRUNNER TRANSPORT".
        ThinOpen(&DM->ThinCarrier, {QVN_Login().CurrentHouseUniqueNum, LastLookup + "%", QStringLiteral("%%")});
    }
    // Reads the dataset's current row, so the choice is whatever row the cursor stands on at the
    // pick.
    void PickRow() override { Chosen = FieldText(DM->ThinCarrier, "CARRIER_NAME"); }
    void NoPick() override { Chosen.clear(); }
};

class PickerBaseTest : public LoggedInTest {
protected:
    void SetUp() override
    {
        // Login and house number come before the picker, whose constructor uses DM and whose
        // lookup passes the house to the query.
        LoggedInTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Login("ADMIN"));
        Session->CurrentHouseUniqueNum = 1;
        picker = std::make_unique<TTestPicker>();
        picker->show();
    }
    void LogOff() override
    {
        // The picker goes before the base logs off, because its DSPick points at DM's ThinCarrier.
        picker.reset();
        LoggedInTest::LogOff();
    }
    std::unique_ptr<TTestPicker> picker;
};

TEST_F(PickerBaseTest, ForcedLookupFallsBackToEverything)
{
    struct Case {
        QString start;
        QString shown;
        bool all;
    } cases[] = {
        {"", "*", true},                       // nothing given
        {"Carrier", "*", true},                // the caller's button caption
        {"NORTHERN", "NORTHERN", false},       // a name that finds rows
        {"NO SUCH CARRIER", "*", true},        // finds nothing: everything instead
    };
    // One picker runs the cases in turn, so each also starts from what the last one left behind.
    // More than one row counts as the whole list, which means "NORTHERN" may match only a single
    // carrier.
    for (const Case& c : cases) {
        picker->ForceLookup(c.start, {QStringLiteral("Carrier")});
        EXPECT_EQ(picker->ELookUp->text(), c.shown) << c.start.toStdString();
        ASSERT_TRUE(DM->ThinCarrier.Active());
        EXPECT_EQ(DM->ThinCarrier.RecordCount() > 1, c.all) << c.start.toStdString();
    }
    EXPECT_FALSE(QVN_Login().ForceLookup);
}

TEST_F(PickerBaseTest, OnlyAPickLeavesAChoice)
{
    picker->ForceLookup("ROADRUNNER");
    picker->DBGridDblClick();
    EXPECT_TRUE(picker->Picked());
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(picker->Chosen, "ROADRUNNER TRANSPORT");

    // Close button, close box and Escape each end without a choice.
    const std::function<void(TTestPicker&)> closes[] = {
        [](TTestPicker& p) { p.BtCloseClick(); },
        [](TTestPicker& p) { p.close(); },
        [](TTestPicker& p) {
            // The key goes to the focused widget only if that widget is in this picker; with no
            // focus, or focus elsewhere, the picker gets it directly. sendEvent() delivers at
            // once, so the checks after close() see the result.
            p.PToolBar->setFocus();
            QWidget* focus = QApplication::focusWidget();
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
            QApplication::sendEvent(focus && focus->window() == &p ? focus : &p, &esc);
        },
    };
    for (const auto& close : closes) {
        picker->show();
        // Put back before each close, otherwise the empty string from the previous round would
        // satisfy the check. Picked() is true from the double click when the loop begins, so the
        // first round also shows that it is reset.
        picker->Chosen = "caller's value";
        close(*picker);
        EXPECT_FALSE(picker->isVisible());
        EXPECT_FALSE(picker->Picked());
        EXPECT_EQ(picker->Chosen, "");
    }
}

TEST_F(PickerBaseTest, ShowsAtTheCallersPlace)
{
    // SetUp() has already shown the picker, so it is closed first: the stored position has to be
    // in place before the next show().
    picker->close();
    WriteRegistryString(PositionLeftName, "40");
    WriteRegistryString(PositionTopName, "30");
    picker->show();
    EXPECT_EQ(FormPosition(picker.get()), QPoint(40, 30));
}

}  // namespace
