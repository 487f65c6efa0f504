// Typing over selected text in the registers' detail edits, with real key strokes: the key
// that puts a row into edit state replaces the selection as in any edit, numbers and texts
// alike, and a text already at its edit's limit takes the typing over its selection.

#include "MasterDataFixture.h"
#include "app/DM.h"
#include "masterdata/Carriers.h"
#include "masterdata/MudProducts.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "support/WidgetInput.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace WidgetInput;

// Sends real key strokes to a database edit whose text is partly or wholly selected, then posts
// the row and reads the column back from the server. Each case names a register, a row, a start
// value, the selected part and the typed text; the loop writes the start value, opens the form,
// types, posts and closes. The products form covers numbers and the carriers form covers texts.
// Only one form is open at a time.
class TypeOverSelectionTest : public MasterDataTest {
protected:
    // Destroys whichever form is still open before the base class logs off, also when a failed
    // ASSERT left a case halfway, so that no form outlives its session.
    void LogOff() override
    {
        products.reset();
        carriers.reset();
        MasterDataTest::LogOff();
    }
    std::unique_ptr<TFMudProducts> products;
    std::unique_ptr<TFCarriers> carriers;
};

// No case calls Edit() first: the opening key stroke itself has to start the edit. If the
// selection were lost at that moment, the typed text would be inserted beside the old text instead
// of replacing it.
TEST_F(TypeOverSelectionTest, TheFirstKeyOfARowNotYetEditedReplacesTheSelection)
{
    REQUIRE_KIND(TRoadKind::Customer, "editing products needs Sub Admin and Can Edit Mud Products; the demo mud company user has neither");
    Session->CurrentMudUniqueNum = 10;
    Session->MudBuySellUniqueNum = 10;
    Session->CurrentMudName = "NORTHERN MUD LTD";
    Session->CurrentProductType = "I";
    Session->RightsBlock.Set(urSubAdmin, true);
    Session->RightsBlock.Set(urCanEditProducts, true);
    ForgetSessionVars();
    UpdateSessionVars();

    // With all 20 places taken, an edit that checks its limit before removing the selection would
    // refuse the key. Replacing the last five letters keeps 15 and adds 5, so the result is again
    // 20 long.
    const QString full20 = "ABCDEFGHIJKLMNOPQRST";  // the carriers' City takes 20
    struct Case {
        const char* what;
        bool product;        // the products register, else the carriers register
        const char* row;     // the row's lookup text
        QString start;       // the field's value before
        QString selected;    // the part of the shown text selected
        QString typed;
        QString stored;      // read back from the database
    } cases[] = {
        {"a whole number", true, "LIME", "25", "25", "30", "30"},
        {"one digit of a number", true, "LIME", "25", "5", "0", "20"},
        {"a whole text", false, "ROADRUNNER", "NISKU", "NISKU", "LEDUC", "LEDUC"},
        {"the end of a text at its limit", false, "ROADRUNNER", full20, "PQRST", "VWXYZ", "ABCDEFGHIJKLMNOVWXYZ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString readBack;
        TDBEdit* edit = nullptr;
        TFBase* form = nullptr;
        if (c.product) {
            // Written before the form is created, so the form loads this value and not one left by
            // the previous case.
            AsOwner("UPDATE INVENTORY SET UNITWEIGHT = " + c.start + " WHERE PROD_UNIQUENUM = 104");
            products = std::make_unique<TFMudProducts>();
            products->show();
            products->FormActivate();
            products->ForceLookup(c.row);
            ASSERT_EQ(FieldText(DM->ThinProducts, "PROD_NAME"), "LIME");
            edit = products->DBUnitWeight;
            form = products.get();
            readBack = "SELECT UNITWEIGHT FROM INVENTORY WHERE PROD_UNIQUENUM = 104";
        } else {
            AsOwner("UPDATE CARRIER SET CITY = '" + c.start + "' WHERE CARRIER_UNIQUENUM = 401");
            Session->PickedCarrierName = "Carrier";
            carriers = std::make_unique<TFCarriers>();
            carriers->show();
            carriers->ForceLookup(c.row);
            ASSERT_EQ(FieldText(DM->ThinCarrier, "CARRIER_NAME"), "ROADRUNNER TRANSPORT");
            edit = carriers->findChild<TDBEdit*>("DBEditCity");
            form = carriers.get();
            readBack = "SELECT CITY FROM CARRIER WHERE CARRIER_UNIQUENUM = 401";
        }
        ASSERT_TRUE(edit);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        ASSERT_EQ(DM->ThinProducts.State(), dsBrowse);
        Focus(edit);
        // The position is searched in the text as shown: "5" in "25" is at 1, and "PQRST" in the
        // full city is at 15.
        const int at = int(edit->text().indexOf(c.selected));
        ASSERT_GE(at, 0) << edit->text().toStdString();
        SelectText(edit, at, int(c.selected.size()));
        ASSERT_EQ(edit->selectedText(), c.selected);

        QTest::keyClicks(edit, c.typed);
        Click(form->BtPost);
        EXPECT_FALSE(SQLErrorRaised);
        const QStringList stored = Rows(readBack);
        ASSERT_EQ(stored.size(), 1);
        // Numbers are compared by value, since the database may return 30 with decimals.
        if (c.product) EXPECT_DOUBLE_EQ(stored[0].toDouble(), c.stored.toDouble()) << stored[0].toStdString();
        else EXPECT_EQ(stored[0], c.stored);
        form->close();
        products.reset();
        carriers.reset();
    }
    AsOwner("UPDATE INVENTORY SET UNITWEIGHT = 25 WHERE PROD_UNIQUENUM = 104");
    AsOwner("UPDATE CARRIER SET CITY = 'NISKU' WHERE CARRIER_UNIQUENUM = 401");
}

}  // namespace
