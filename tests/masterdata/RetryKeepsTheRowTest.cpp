// "Retry" on a register's refusal, through the real windows and real keys: the refused row
// stays in edit with everything typed into it, the clerk puts right what was refused, and
// the row is stored with the rest of what was typed.

#include "MasterDataFixture.h"
#include "app/DM.h"
#include "masterdata/MudCompaniesOptions.h"
#include "masterdata/MudProducts.h"
#include "masterdata/WarehousesOptions.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "support/WidgetInput.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace WidgetInput;

/// The visible edit of a window bound to a field.
TDBEdit* EditOf(QWidget* form, const QString& field)
{
    for (TDBEdit* e : form->findChildren<TDBEdit*>())
        if (e->DataField() == field && e->isVisible()) return e;
    return nullptr;
}

/// Clicks a grid's cell of the current row and types into it, as a clerk does.
void TypeInCell(TwwDBGrid* grid, const QString& field, const QString& text)
{
    const int column = grid->ColumnIndex(field);
    ASSERT_GE(column, 0) << field.toStdString();
    const QModelIndex at = grid->model()->index(grid->currentIndex().row(), column);
    Focus(grid);
    grid->setCurrentIndex(at);
    TypeIntoFocus(text);
    Focus(grid);  // leaving the cell writes it into the row
}

class RetryKeepsTheRowTest : public MasterDataTest {
protected:
    void LogOff() override
    {
        if (window) {
            if (auto* b = qobject_cast<TFBase*>(window.data())) b->DoCancelUpdates();
            QVN_Login().MaintainWarehousesLoop = true;  // the warehouse options close from any page
            delete window.data();
            QVN_Login().MaintainWarehousesLoop = false;
        }
        MasterDataTest::LogOff();
    }
    QPointer<QWidget> window;
};

TEST_F(RetryKeepsTheRowTest, RetryKeepsWhatWasTypedAndThePutRightRowIsStored)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\"Maintain Mud Companies\" is the superuser's, and new products need Sub Admin");
    Session->CurrentMudUniqueNum = 10;
    Session->MudBuySellUniqueNum = 10;
    Session->CurrentMudName = "NORTHERN MUD LTD";
    Session->CurrentProductType = "I";
    Session->RightsBlock.Set(urSubAdmin, true);
    Session->RightsBlock.Set(urCanEditProducts, true);
    ForgetSessionVars();
    UpdateSessionVars();

    struct Case {
        const char* what;
        QString refusal;
        std::function<TFBase*()> open;            // the window, shown
        std::function<TDataSet*(TFBase*)> row;     // its dataset
        std::function<void(TFBase*)> typeRefused;  // a new row with a fault and a kept value
        std::function<QString(TFBase*)> kept;      // the kept value as the window shows it
        QString keptValue;
        std::function<void(TFBase*)> putRight;     // typed after Retry (empty: cancel instead)
        QString stored;                            // SELECT of the stored row ("" when none)
        QString storedValue;
    } cases[] = {
        {"a product without a name", "Product Name Missing",
         [] {
             auto* f = new TFMudProducts();
             f->show();
             f->FormActivate();
             return static_cast<TFBase*>(f);
         },
         [](TFBase*) -> TDataSet* { return &DM->ThinProducts; },
         [](TFBase* f) {
             TModalAnswerer yes;  // "Create a New Product ?": Enter is Yes
             Click(f->BtInsert);
             Type(EditOf(f, "UNITWEIGHT"), "30");
         },
         [](TFBase* f) { return EditOf(f, "UNITWEIGHT")->text(); }, "30",
         [](TFBase* f) { Type(EditOf(f, "PROD_NAME"), "ZZ RETRY POWDER"); },
         "SELECT UNITWEIGHT FROM INVENTORY WHERE PROD_NAME = 'ZZ RETRY POWDER' AND HOUSE_UNIQUENUM = 1", "30"},
        {"a duplicate mud company", "MudCompany NORTHERN MUD LTD with the same Name is already present",
         [] {
             auto* f = new TFMudCompaniesOptions(nullptr);
             f->show();
             return static_cast<TFBase*>(f);
         },
         [](TFBase* f) -> TDataSet* { return &static_cast<TFMudCompaniesOptions*>(f)->ThinMudCompanies; },
         [](TFBase* f) {
             Click(f->BtInsert);
             Type(EditOf(f, "MUD_NAME"), "northern mud ltd");
             Type(EditOf(f, "ADDRESS"), "1 RETRY ROAD");
         },
         [](TFBase* f) { return EditOf(f, "ADDRESS")->text(); }, "1 RETRY ROAD",
         [](TFBase* f) {
             TDBEdit* name = EditOf(f, "MUD_NAME");
             Focus(name);
             name->selectAll();
             Type(name, "ZZ RETRY MUD");
         },
         "SELECT ADDRESS FROM MUDCOMPANIES WHERE MUD_NAME = 'ZZ RETRY MUD'", "1 RETRY ROAD"},
        {"a vehicle without a name", "Vehicle Identification Missing",
         [] {
             auto* f = new TFWarehousesOptions();
             f->show();
             EXPECT_TRUE(f->ThinWareHouses.Locate("HOUSE_UNIQUENUM", 1, {}));
             f->GridWarehousesDblClick();
             EXPECT_EQ(f->PageControl->ActivePage(), f->Tab_Vehicles);
             return static_cast<TFBase*>(f);
         },
         [](TFBase* f) -> TDataSet* { return &static_cast<TFWarehousesOptions*>(f)->ThinVehicles; },
         [](TFBase* f) {
             Click(f->BtInsert);
             TypeInCell(static_cast<TFWarehousesOptions*>(f)->DBGridVehicles, "VEH_DESCRIPTION", "flat deck");
         },
         [](TFBase* f) { return FieldText(static_cast<TFWarehousesOptions*>(f)->ThinVehicles, "VEH_DESCRIPTION"); },
         "FLAT DECK", nullptr, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TFBase* f = c.open();
        window = f;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
        c.typeRefused(f);
        if (HasFatalFailure()) return;
        TDataSet* ds = c.row(f);
        ASSERT_EQ(ds->State(), dsInsert);

        TModalAnswerer retry;  // Enter presses Retry, the box's only button
        Click(f->BtPost);
        ASSERT_EQ(retry.Texts(), QStringList{c.refusal});
        EXPECT_EQ(ds->State(), dsInsert) << "the refused row is still being edited";
        EXPECT_EQ(c.kept(f).trimmed(), c.keptValue) << "with what was typed";

        if (c.putRight) {
            c.putRight(f);
            TModalAnswerer none;
            Click(f->BtPost);
            EXPECT_EQ(none.Texts(), QStringList{});
            EXPECT_EQ(ds->State(), dsBrowse);
            const QStringList stored = Rows(c.stored);
            ASSERT_EQ(stored.size(), 1);
            EXPECT_EQ(stored[0].toDouble() != 0 ? QString::number(stored[0].toDouble()) : stored[0], c.storedValue);
        }
        f->DoCancelUpdates();
        if (ds->State() != dsBrowse) ds->Cancel();
        QVN_Login().MaintainWarehousesLoop = true;
        delete f;
        QVN_Login().MaintainWarehousesLoop = false;
    }
}

}  // namespace
