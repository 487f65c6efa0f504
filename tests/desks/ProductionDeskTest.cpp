// The production desk against a real thinserver on the demo database: an order typed on
// the list at the tank farm, its mud company and customer chosen, a recipe applied at a
// typed quantity, printed as a mixing order (nothing moves) and as the production report
// (posted once: the blend in, the ingredients out); the recipe arithmetic as one table;
// and the faults applying and deleting recipes must survive.

#include "DeskFixture.h"

#include "app/LogoCache.h"
#include "desks/stock/ProductionDesk.h"
#include "desks/stock/RecipeEditor.h"
#include "desks/stock/RecipeScaling.h"
#include "desks/stock/StockTicketReport.h"
#include "masterdata/Customers.h"
#include "masterdata/Registration.h"
#include "menu/Registration.h"
#include "menu/WarehousesMenu.h"
#include "masterdata/MudCompanies.h"
#include "masterdata/MudProducts.h"
#include "masterdata/TicketDialogs.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/ui/CheckListBox.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/Colors.h"
#include "support/WidgetInput.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QRegularExpression>
#include <QScrollArea>
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <map>
#include <set>
#include <tuple>

namespace {

// Polls every 10 ms until the application's active modal widget is a visible T, then runs `act` on
// it once. A modal dialog blocks the call that opens it, so the timer has to exist before that
// call, and the caller has to keep the returned pointer until the dialog has been answered:
// destroying it cancels the answer. A modal window of another type is left alone and polling goes
// on.
template <class T>
std::unique_ptr<QTimer> WhenModal(std::function<void(T&)> act)
{
    auto timer = std::make_unique<QTimer>();
    QTimer* t = timer.get();
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, [t, act] {
        auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!w || !w->isVisible()) return;
        // Stopped before `act` runs, because `act` may open a nested event loop of its own, and a
        // timer still ticking there would find the same dialog and answer it a second time.
        t->stop();
        act(*w);
    });
    t->start();
    return timer;
}

// ---- The arithmetic of a recipe application ----

struct ScaleCase {
    const char* name;
    // `typed` is the quantity entered for the application and `firstQty` the recipe's own quantity
    // of its first item; outside the pallet mode the factor is their quotient, such as 25 / 10 =
    // 2.5.
    double typed, firstQty;
    bool byPallets;
    int noPallets;
    // `items` are the quantities stored in the recipe, produced ones positive and consumed ones
    // negative; `lines` are the quantities expected on the ticket, in the same order.
    std::vector<double> items, lines;
};

// Runs each case through the two steps of an application: one factor for the whole recipe, then
// each quantity scaled and rounded on its own. Rounding is to hundredths, and a consumed item must
// not vanish by it, while a produced one may become 0.
TEST(RecipeScaling, ItemsScaleByTheFirstItemOrByPallets)
{
    // Worked through: 25 / 10 gives 2.5, so -6.5 becomes -16.25. With a factor of 3, -0.001
    // becomes -0.003, which rounds to zero and is therefore raised to -1. With a factor of 0.001
    // the produced 1 rounds to 0, while the consumed -5 gives -0.005 and ends as -1. By pallets, 4
    // over the 2 of `noPallets` (stored negative) is 2, so 10 and -3 become 20 and -6.
    const ScaleCase cases[] = {
        {"FactorTwoAndAHalf", 25, 10, false, 0, {10, -4, -6.5}, {25, -10, -16.25}},
        {"ConsumedThatRoundsToZeroIsMinusOne", 3, 1, false, 0, {1, -0.001}, {3, -1}},
        {"ProducedThatRoundsToZeroIsDropped", 0.001, 1, false, 0, {1, -5}, {0, -1}},
        {"HalfAHundredthGoesToTheEvenNeighbour", 1, 1, false, 0, {0.125, -0.135}, {0.12, -0.14}},
        {"FourPalletsOfARecipeOfTwo", 4, 10, true, -2, {10, -3}, {20, -6}},
    };
    for (const ScaleCase& c : cases) {
        // The pallet case passes a first quantity of 10 as well, to show that it plays no part
        // there: 4 / 10 would give 4 and -1.2 instead of the expected 20 and -6.
        const double f = recipes::Factor(c.typed, c.firstQty, c.byPallets, c.noPallets);
        std::vector<double> got;
        for (double q : c.items) got.push_back(recipes::ScaledQuantity(q, f));
        // Compares doubles exactly, with no tolerance, so the rounding has to land on the very
        // value that the literal in the table denotes.
        EXPECT_EQ(got, c.lines) << c.name;
    }
}

struct PalletCase {
    const char* name;
    double units;
    // Units that fill one pallet; together with `units` it decides how many pallets are full and
    // how many units are left over.
    int perPallet;
    const char* question;  // empty: nothing asked
    // The pallet quantity for each answer to the question. Pallets are consumed, so the numbers
    // are zero or negative; without a question both hold the same number.
    double yes, no;
};

// Checks the question and both possible results of one rule object. The rule is worked out once
// from units and pallet size, and the answer is applied afterwards through Quantity, so a caller
// can put the question to the user in between.
TEST(RecipeScaling, PalletLinesAskForTheRemainder)
{
    // 25 units at 10 a pallet fill 2 pallets and leave 5, so yes takes 3 pallets and no takes 2. 8
    // units fill none: the wording drops the sentence about filled pallets, and no means 0. 11
    // units leave exactly one, which switches the text to the singular "Unit". 30 units leave
    // nothing, so the question is empty and the answer makes no difference.
    const PalletCase cases[] = {
        {"TwentyFivePerTen", 25, 10,
         "2 Pallets filled up with 20 Units\r\rDo you want to use an extra Pallet\rfor the remaining 5.00 Units", -3, -2},
        {"EightPerTen", 8, 10, "Do you want to use a Pallet\rfor the 8.00 Units", -1, 0},
        {"OneUnitLeftIsAUnit", 11, 10,
         "1 Pallets filled up with 10 Units\r\rDo you want to use an extra Pallet\rfor the remaining 1.00 Unit", -2, -1},
        {"FullPalletsAskNothing", 30, 10, "", -3, -3},
    };
    for (const PalletCase& c : cases) {
        const recipes::TPalletRule r = recipes::PalletRule(c.units, c.perPallet);
        EXPECT_EQ(r.Question, QString::fromUtf8(c.question)) << c.name;
        EXPECT_EQ(r.Quantity(true), c.yes) << c.name;
        EXPECT_EQ(r.Quantity(false), c.no) << c.name;
    }
}

TEST(RecipeScaling, GroupQuantitiesPrintWithTheirSign)
{
    // A produced amount gets an explicit plus and a consumed one keeps its minus, without trailing
    // zeros. Two equal amounts give an empty text rather than "0" or "+0".
    EXPECT_EQ(StockReport::SignedQuantityText(25, 0), "+25");
    EXPECT_EQ(StockReport::SignedQuantityText(-16.25, 0), "-16.25");
    EXPECT_EQ(StockReport::SignedQuantityText(4, 4), "");
}

// ---- The desk ----

// The recipe of the road: water based mud from KCL brine and base oil, at the tank farm.
constexpr int RoadRecipe = 9401;

// Puts the session at warehouse 2 with three recipes of its own and offers helpers that drive the
// desk as a user would. The print helpers only arm timers that answer the dialogs to come, so a
// test calls Dialog, ChooseType and PressPrint first and the blocking BtPrintClick last. Results
// are then read back from the database through Lines, Stock and TicketRow rather than from the
// desk's own datasets.
class ProductionDeskTest : public DeskTest {
protected:
    std::pair<TRoadKind, const char*> LeastKind() const override
    {
        return {TRoadKind::Superuser, "the production desk works at the tank farm, which no lower demo user is linked to"};
    }
    void SetUp() override
    {
        DeskTest::SetUp();
        // A skip raised inside the base SetUp only returns from that function, so without this
        // check the inserts below would run without a usable login.
        if (IsSkipped()) return;
        Session->CurrentHouseUniqueNum = 2;
        Session->CurrentHouseName = "GRANDE PRAIRIE TANK FARM";
        // Called after the Session fields above are set, so that it works from warehouse 2 and not
        // from the one chosen at login.
        UpdateSessionVars();
        // Recipe 9401 is sound: a produced item first, then two consumed ones, each weight being
        // quantity times unit weight (10 x 1.2 = 12, -4 x 1.16 = -4.64, -6.5 x 0.85 = -5.525).
        // Recipe 9402 names product 9999, which is not in stock, as its second item, so its first
        // item can be resolved before the failure. Recipe 9403 begins with a consumed item.
        for (const char* sql :
             {"INSERT INTO RECIPES (RECIPE_UNIQUENUM, HOUSE_UNIQUENUM, MUD_UNIQUENUM, RECIPE_NAME, RECIPE_STATUS, "
              "PICKCOMMENT) VALUES (9401, 2, 12, 'ROAD MUD', 'T', 'MIX 20 MIN')",
              "INSERT INTO RECIPEITEMS (RECIPE_UNIQUENUM, RECIPE_ENTRYNO, PROD_UNIQUENUM, MUD_UNIQUENUM, PROD_NAME, QTY, "
              "WEIGHT) VALUES (9401, 1, 134, 12, 'WATER BASED MUD', 10, 12)",
              "INSERT INTO RECIPEITEMS (RECIPE_UNIQUENUM, RECIPE_ENTRYNO, PROD_UNIQUENUM, MUD_UNIQUENUM, PROD_NAME, QTY, "
              "WEIGHT) VALUES (9401, 2, 133, 12, 'KCL BRINE', -4, -4.64)",
              "INSERT INTO RECIPEITEMS (RECIPE_UNIQUENUM, RECIPE_ENTRYNO, PROD_UNIQUENUM, MUD_UNIQUENUM, PROD_NAME, QTY, "
              "WEIGHT) VALUES (9401, 3, 131, 12, 'BASE OIL', -6.5, -5.525)",
              "INSERT INTO RECIPES (RECIPE_UNIQUENUM, HOUSE_UNIQUENUM, MUD_UNIQUENUM, RECIPE_NAME, RECIPE_STATUS) "
              "VALUES (9402, 2, 12, 'ROAD MISSING', 'T')",
              "INSERT INTO RECIPEITEMS (RECIPE_UNIQUENUM, RECIPE_ENTRYNO, PROD_UNIQUENUM, MUD_UNIQUENUM, PROD_NAME, QTY, "
              "WEIGHT) VALUES (9402, 1, 134, 12, 'WATER BASED MUD', 10, 12)",
              "INSERT INTO RECIPEITEMS (RECIPE_UNIQUENUM, RECIPE_ENTRYNO, PROD_UNIQUENUM, MUD_UNIQUENUM, PROD_NAME, QTY, "
              "WEIGHT) VALUES (9402, 2, 9999, 12, 'NO SUCH THING', -1, -1)",
              "INSERT INTO RECIPES (RECIPE_UNIQUENUM, HOUSE_UNIQUENUM, MUD_UNIQUENUM, RECIPE_NAME, RECIPE_STATUS) "
              "VALUES (9403, 2, 12, 'ROAD BACKWARDS', 'T')",
              "INSERT INTO RECIPEITEMS (RECIPE_UNIQUENUM, RECIPE_ENTRYNO, PROD_UNIQUENUM, MUD_UNIQUENUM, PROD_NAME, QTY, "
              "WEIGHT) VALUES (9403, 1, 133, 12, 'KCL BRINE', -4, -4.64)"})
            AsOwner(sql);
    }
    void LogOff() override
    {
        // The desk is destroyed before the base class logs off, so it does not outlive the session
        // it works in.
        Production.reset();
        DeskTest::LogOff();
    }

    // Replaces the current desk by a new one for the mode `code`: the tests use "PP", which starts
    // on the orders list, and "PR", which starts on the reprint list. Pointers from an earlier
    // call are dead afterwards. Returns null when CreateDesk makes no desk of this class, so
    // callers assert on the result before using it.
    TFProductionRepDesk* Open(const QString& code)
    {
        // The old desk goes first, so that two desks do not exist side by side over the shared
        // data modules while the new one is being made.
        Production.reset();
        // Set before CreateDesk, so that the desk finds its mode in the session while it is
        // constructed and shown.
        Session->DeskModeCode = code;
        TFBase* made = CreateDesk(code, nullptr);
        Production.reset(dynamic_cast<TFProductionRepDesk*>(made));
        if (!Production) {
            // The failed cast left `Production` empty, so the form that was made has no owner yet
            // and is deleted here; deleting a null pointer does nothing.
            delete made;
            return nullptr;
        }
        Production->show();
        QCoreApplication::processEvents();
        return Production.get();
    }

    // Saves a picture of `w` when QVN_SHOT_DIR names a directory; otherwise, or with a null
    // widget, it does nothing, so tests call it freely without depending on its result.
    static void Shot(QWidget* w, const QString& name)
    {
        const QString dir = qEnvironmentVariable("QVN_SHOT_DIR");
        if (dir.isEmpty() || !w) return;
        QDir().mkpath(dir);
        QCoreApplication::processEvents();
        w->grab().save(dir + "/" + name + ".png");
    }
    // Returns the text of all pages joined by line breaks. With QVN_SHOT_DIR set, a copy of the
    // document is also kept there under the name `keep`.
    static QString PdfText(const QString& path, const QString& keep)
    {
        const QString dir = qEnvironmentVariable("QVN_SHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            // QFile::copy does not overwrite an existing file, so the copy of an earlier run has
            // to be removed first or it would stay there.
            QFile::remove(dir + "/" + keep);
            QFile::copy(path, dir + "/" + keep);
        }
        return qvn::pdf::PdfPageTexts(path).join("\n");
    }
    // Arms a timer that waits for the preview of `report`, presses its Print button `presses`
    // times and closes its form. The timer is kept in `Previews`, so a further call replaces a
    // press still waiting, and `report` is held by reference and has to live until the preview was
    // answered.
    void PressPrint(qvn::report::TppReport& report, const QString& shot, int presses = 1)
    {
        Previews = std::make_unique<QTimer>();
        QTimer* t = Previews.get();
        t->setInterval(10);
        QObject::connect(t, &QTimer::timeout, [t, &report, shot, presses] {
            TppPreview* p = TppPreview::ForReport(&report);
            // A preview exists before its pages do. Pressing Print while the viewer is busy or has
            // no page yet would test nothing, so the timer simply tries again at its next tick.
            if (!p || p->Viewer()->Busy() || p->Viewer()->PageCount() < 1) return;
            t->stop();
            Shot(p->Form(), shot);
            // Print may close and delete the preview, so both it and its form are watched through
            // guarded pointers. The second press happens only if the preview survived the first,
            // and the form is closed only if it is still there.
            QPointer<TppPreview> alive(p);
            QPointer<QWidget> form(p->Form());
            for (int i = 0; i < presses && alive; ++i) alive->FBtnPrint->Click();
            if (form && form->isVisible()) form->close();
        });
        t->start();
    }
    // Arms the answer to the dialog that asks what to print: item 0 is the production report,
    // which posts the order, and item 1 the mixing order, which does not. The captions seen are
    // left in `OfferedItems` for the test to check.
    void ChooseType(int choice)
    {
        TypeChooser = WhenModal<TFProductionPrintType>([this, choice](TFProductionPrintType& d) {
            // Cleared inside the callback, so that the list holds the captions of the latest
            // dialog alone and stays untouched when no dialog appeared.
            OfferedItems.clear();
            for (int i = 0; i < d.CheckListBox->count(); ++i) OfferedItems << d.CheckListBox->item(i)->text();
            d.CheckListBoxClickCheck(choice);
            d.BtAcceptClick();
        });
    }

    /// A new order typed on the list and opened for ROCKY DRILLING FLUIDS, with the first
    /// customer; the desk left on "Edit Products".  Its key.
    int MakeOrder(TFProductionRepDesk* desk, const QString& id)
    {
        // Types a ticket on the list, opens it with a double click, picks the customer, saves, and
        // ends on the products tab. The checks in here do not stop the calling test, so callers
        // test the returned key with ASSERT_GT before going on.
        desk->GoToTab(desk->Tab_Orders);
        desk->BtInsertClick();
        desk->ThinOrders.FieldByName("TICKET_ID")->SetAsString(id);
        desk->BtPostClick();
        // The row is found again by its typed id after the post, since the key is read from
        // whatever row is current.
        EXPECT_TRUE(desk->ThinOrders.Locate("TICKET_ID", id, {}));
        const int key = FieldInt(desk->ThinOrders, "TICKET_UNIQUENUM");
        auto mud = WhenModal<TFMudCompanies>([](TFMudCompanies& p) {
            // When the mud company is not found the dialog is closed all the same; left open it
            // would block the double click below and the test would hang.
            if (DM->ThinMudCompanies.Locate("MUD_NAME", "ROCKY DRILLING FLUIDS", {})) p.DBGridDblClick();
            else p.close();
        });
        desk->DBGridOrdersDblClick();
        EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_Ticket) << BoxTexts().join(" / ").toStdString();
        // Armed separately from the mud company's timer, because each one reacts to its own dialog
        // class and the two dialogs come from different clicks.
        auto customer = WhenModal<TFCustomers>([](TFCustomers& p) {
            DM->ThinCustomers.First();
            p.DBGridDblClick();
        });
        desk->BtSoldToCustomerClick();
        // Saves the customer before the tab changes, so that the lines are added to a stored
        // ticket header.
        desk->BtPostClick();
        desk->GoToTab(desk->Tab_Products);
        return key;
    }
    /// Recipe mode, the recipe chosen, the quantity typed and Enter pressed.
    void Apply(TFProductionRepDesk* desk, const QString& recipe, const QString& qty)
    {
        // The button toggles between the stock list and the recipe list, so it is pressed only
        // when the desk is not in recipe mode yet; a second press would switch back.
        if (!desk->RecipeMode) desk->BtProductRecipesClick();
        // These assertions leave only this helper and not the calling test, which is why the tests
        // count the ticket's lines after applying a recipe.
        ASSERT_TRUE(Dm->ThinRecipes.Active());
        ASSERT_TRUE(Dm->ThinRecipes.Locate("RECIPE_NAME", recipe, {})) << recipe.toStdString();
        desk->DBGridRecipes->OnDblClick(desk->DBGridRecipes);
        desk->Eqty->setText(qty);
        desk->ProductionEqtyKeyPress();
    }
    // One text per ticket line in entry order: product, allocated, debited, weight, recipe and the
    // quantity typed for the recipe, joined by bars, as in "133|-10|-10|-11.6|9401|25". Trailing
    // zeros are dropped from the numbers, and a line without a recipe shows 0 in the last two
    // places.
    QStringList Lines(int ticket)
    {
        return Rows(QString("SELECT PROD_UNIQUENUM, CAST(DEBITALLOCATED AS NUMERIC(18,2)), CAST(DEBITQUANTITY AS "
                            "NUMERIC(18,2)), CAST(WEIGHT AS NUMERIC(18,3)), COALESCE(RECIPE_UNIQUENUM, 0), "
                            "CAST(COALESCE(RECIPE_QTY, 0) AS NUMERIC(18,2)) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = %1 "
                            "ORDER BY TICKET_ENTRYNO")
                        .arg(ticket));
    }
    // On-hand quantities of the three products recipe 9401 touches, keyed by product. Tests take
    // one map before an action and another after it, and compare the two whole or product by
    // product.
    std::map<int, double> Stock()
    {
        std::map<int, double> out;
        for (const QString& r : Rows("SELECT PROD_UNIQUENUM, CAST(QTY_ONHAND AS NUMERIC(18,4)) FROM INVENTORY WHERE "
                                     "PROD_UNIQUENUM IN (131, 133, 134)")) {
            const QStringList c = r.split('|');
            out[c[0].toInt()] = c[1].toDouble();
        }
        return out;
    }
    // Type, posted flag, printed flag and number separated by blanks, so an untouched order reads
    // "PP F F 0". The COALESCE calls are needed because joining a NULL would turn the whole SQL
    // text into NULL.
    QString TicketRow(int ticket)
    {
        return Scalar(QString("SELECT TICKET_TYPE || ' ' || COALESCE(POSTED, 'F') || ' ' || COALESCE(PRINTED, 'F') || ' ' "
                              "|| COALESCE(TICKET_NO, 0) FROM TICKETS WHERE TICKET_UNIQUENUM = %1")
                          .arg(ticket));
    }

    /// A bagged product ten to the pallet (9501) and the pallets (9502) at the tank farm.
    void AddPalletStock()
    {
        // The column list is shared by both rows. The bagged product weighs 25 a unit and has a
        // QTYPALLET of 10, which is what brings in the pallet question; the pallets themselves
        // have 0 there, so they are counted as plain units.
        const char* columns = "INSERT INTO INVENTORY (PROD_UNIQUENUM, HOUSE_UNIQUENUM, MUD_UNIQUENUM, MUD_NAME, PROD_TYPE, "
                              "PROD_NAME, PROD_CODE, PROD_NAME_PURCHASED, PROD_STATUS, UNITWEIGHT, QTYPALLET, BULKPRODUCT, "
                              "DANGEROUSGOODS, QTY_INITIAL, QTY_ONHAND, QTY_ALLOCATED, QTY_SOLD, QTY_RETURNED, QTY_ONRETURN, "
                              "QTY_INTRANSIT, VENDOR_UNIQUENUM, USER_UNIQUENUM) VALUES ";
        AsOwner(QString(columns) + "(9501, 2, 12, 'ROCKY DRILLING FLUIDS', 'I', 'BAGGED BLEND', 'BAG25', "
                                            "'BAGGED BLEND', 'T', 25, 10, 'F', 'F', 10, 10, 0, 0, 0, 0, 0, 31, 1)");
        AsOwner(QString(columns) + "(9502, 2, 12, 'ROCKY DRILLING FLUIDS', 'I', 'PALLET WOOD', 'PAL01', "
                                            "'PALLET WOOD', 'T', 15, 0, 'F', 'F', 40, 40, 0, 0, 0, 0, 0, 31, 1)");
    }

    /// Presses Print on every preview that shows while it lives (the tickets a posting made
    /// print through previews of their own desks) and closes it; each report's name kept.
    void PressEveryPreview(QStringList& printed)
    {
        // Unlike the timer of PressPrint this one is not stopped after a press, since several
        // previews may follow one another. The test ends it by resetting `Previews`, and the list
        // passed in has to live until then.
        Previews = std::make_unique<QTimer>();
        QTimer* t = Previews.get();
        t->setInterval(10);
        QObject::connect(t, &QTimer::timeout, [&printed] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!w->isVisible()) continue;
                TppPreview* p = w->findChild<TppPreview*>();
                // A top-level window counts only once it holds a preview with a finished page and
                // a Print button; the others are passed over until a later tick.
                if (!p || !p->Viewer() || p->Viewer()->Busy() || p->Viewer()->PageCount() < 1 || !p->FBtnPrint) continue;
                printed << (p->Report() ? p->Report()->Name : QString());
                QPointer<TppPreview> alive(p);
                QPointer<QWidget> form(p->Form());
                p->FBtnPrint->Click();
                if (form && form->isVisible()) form->close();
                // One preview for each tick: printing and closing may delete other windows of the
                // list being walked, so the next tick starts with a fresh list instead of
                // continuing with this one.
                return;
            }
        });
        t->start();
    }
    /// Chooses the item captioned `caption` of the next pop-up menu that opens.
    std::unique_ptr<QTimer> PickFromPopup(const QString& caption, QStringList* offered = nullptr)
    {
        // Works like WhenModal, but for a pop-up menu, which is not a modal widget and has to be
        // looked up as the active pop-up. The returned timer has to be kept until the menu was
        // answered, and `offered`, when given, must outlive it.
        auto timer = std::make_unique<QTimer>();
        QTimer* t = timer.get();
        t->setInterval(10);
        QObject::connect(t, &QTimer::timeout, [t, caption, offered] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible()) return;
            t->stop();
            QAction* wanted = nullptr;
            for (QAction* a : menu->actions()) {
                // Each caption is recorded, with a star added to a checked one, so that "WESTERN
                // BARITE SUPPLY*" tells the test that an earlier choice was remembered. Texts are
                // appended, so a list used again has to be cleared by the caller.
                if (offered) *offered << a->text() + (a->isChecked() ? "*" : "");
                if (a->text() == caption) wanted = a;
            }
            // A real mouse click at the item's place lets the menu close and report its choice as
            // it does for a user. If the caption is missing the menu is closed, as an open one
            // would hold up the test.
            if (wanted) QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(wanted).center());
            else menu->close();
        });
        t->start();
        return timer;
    }
    /// Two other wholesalers of ROCKY DRILLING FLUIDS with stock at the tank farm.
    void AddWholesalers()
    {
        // Gives mud company 12 the wholesalers 40 and 10, placed second and third, and one stock
        // row for each. Without the stock rows, narrowing the list to a wholesaler would show
        // nothing that could be told apart.
        for (const char* sql :
             {"INSERT INTO MUDCOMPANY_WHOLESALERS (MUD_UNIQUENUM, WHOLE_UNIQUENUM, WHOLE_NAME, WHOLE_ORDER, DATE_START) "
              "VALUES (12, 40, 'WESTERN BARITE SUPPLY', 2, '2024-01-01')",
              "INSERT INTO MUDCOMPANY_WHOLESALERS (MUD_UNIQUENUM, WHOLE_UNIQUENUM, WHOLE_NAME, WHOLE_ORDER, DATE_START) "
              "VALUES (12, 10, 'NORTHERN MUD LTD', 3, '2024-01-01')"})
            AsOwner(sql);
        const char* columns = "INSERT INTO INVENTORY (PROD_UNIQUENUM, HOUSE_UNIQUENUM, MUD_UNIQUENUM, MUD_NAME, PROD_TYPE, "
                              "PROD_NAME, PROD_CODE, PROD_NAME_PURCHASED, PROD_STATUS, UNITWEIGHT, QTYPALLET, BULKPRODUCT, "
                              "DANGEROUSGOODS, QTY_INITIAL, QTY_ONHAND, QTY_ALLOCATED, QTY_SOLD, QTY_RETURNED, QTY_ONRETURN, "
                              "QTY_INTRANSIT, VENDOR_UNIQUENUM, USER_UNIQUENUM) VALUES ";
        AsOwner(QString(columns) + "(9511, 2, 40, 'WESTERN BARITE SUPPLY', 'I', 'WB BARITE', 'WB01', 'WB BARITE', 'T', "
                                   "40, 0, 'F', 'F', 50, 50, 0, 0, 0, 0, 0, 31, 1)");
        AsOwner(QString(columns) + "(9512, 2, 10, 'NORTHERN MUD LTD', 'I', 'NM GEL', 'NM01', 'NM GEL', 'T', "
                                   "25, 0, 'F', 'F', 30, 30, 0, 0, 0, 0, 0, 31, 1)");
    }
    /// The owners of the stock rows listed.
    static std::set<int> ListedOwners()
    {
        std::set<int> owners;
        // Walks the whole dataset and leaves it at its end, so a test that needs a current stock
        // row has to locate it again afterwards. A closed dataset gives an empty set.
        TThinClientDataSet& inv = DM->ThinInventory;
        for (inv.First(); inv.Active() && !inv.Eof(); inv.Next()) owners.insert(FieldInt(inv, "MUD_UNIQUENUM"));
        return owners;
    }

    // Sole owner of the desk under test; the pointers handed out by Open are borrowed from it.
    std::unique_ptr<TFProductionRepDesk> Production;
    // Kept as members because the helpers that arm them return before the dialogs appear; a local
    // timer would be destroyed before it could act.
    std::unique_ptr<QTimer> Previews, TypeChooser;
    QStringList OfferedItems;
};

}  // namespace

// The road of a production order: the recipe applied at 25 gives 25, -10 and -16.25 in
// one group; the mixing order moves nothing and leaves the order unposted; the report's
// Print posts it once, the blend in and the ingredients out, with one number.
TEST_F(ProductionDeskTest, ARecipeAppliedPrintsAsMixingOrderThenPostsOnceAsReport)
{
    TFProductionRepDesk* desk = Open("PP");
    ASSERT_TRUE(desk);
    EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_Orders);
    // Taken before the order exists, so that both "nothing moved" and the later differences are
    // measured against the same start.
    const auto before = Stock();
    const int key = MakeOrder(desk, "BLEND ROAD 1");
    ASSERT_GT(key, 0);
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Products);
    Apply(desk, "ROAD MUD", "25");
    Shot(desk, "production-edit-products");
    const QStringList lines = Lines(key);
    ASSERT_EQ(lines.size(), 3) << BoxTexts().join(" / ").toStdString();
    // 25 typed over the recipe's 10 is a factor of 2.5: the brine goes from -4 to -10 and the oil
    // from -6.5 to -16.25. Weights follow the unit weights: 25 x 1.2 = 30, -10 x 1.16 = -11.6, and
    // -16.25 x 0.85 = -13.8125, shown as -13.813.
    EXPECT_EQ(lines[0], "134|25|25|30|9401|25");
    EXPECT_EQ(lines[1], "133|-10|-10|-11.6|9401|25");
    EXPECT_EQ(lines[2], "131|-16.25|-16.25|-13.813|9401|25");
    // TOTAL_VALUE holds the mark that ties the lines of one application together. One distinct
    // value over three lines means they form a single group.
    EXPECT_EQ(Scalar(QString("SELECT COUNT(DISTINCT TOTAL_VALUE) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = %1").arg(key)), "1");
    EXPECT_EQ(Scalar(QString("SELECT CAST(PICKCOMMENT AS VARCHAR(255)) FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(key)), "MIX 20 MIN")
        << "the recipe's directions go to an empty ticket note";
    EXPECT_TRUE(desk->TPTotalWeight->text().startsWith("Weight Difference")) << desk->TPTotalWeight->text().toStdString();
    // The footer describes the application that the current line belongs to, so the test moves to
    // one of its consumed lines first and still expects the 25 that was typed, not that line's own
    // quantity.
    ASSERT_TRUE(Dm->ThinTicketItems.Locate("PROD_UNIQUENUM", 131, {}));
    desk->ShowRecipeFooter();
    EXPECT_EQ(desk->DBGridTicket->ColumnFooter("PROD_NAME"), "ROAD MUD");
    EXPECT_EQ(desk->DBGridTicket->ColumnFooter("DEBITALLOCATED"), "25.00");
    Shot(desk, "production-recipe-footer");
    EXPECT_EQ(Stock(), before);

    // The mixing order: printed, nothing posted, the order as it was.
    Dialog(Dir.filePath("mixing.pdf"));
    // The choice and the preview's Print are armed here because BtPrintClick below runs both
    // dialogs itself and returns only after they are closed.
    ChooseType(1);
    PressPrint(desk->ppDTReport, "production-mixing-preview");
    desk->GoToTab(desk->Tab_Ticket);
    desk->BtPrintClick();
    QCoreApplication::processEvents();
    ASSERT_EQ(OfferedItems.size(), 2);
    EXPECT_TRUE(OfferedItems[0].startsWith("Production ReportTicket: \t")) << OfferedItems[0].toStdString();
    EXPECT_TRUE(OfferedItems[1].startsWith("Production Mixing Order: \tPMT")) << OfferedItems[1].toStdString();
    // Type, flags and number are still those of a fresh order: the mixing order took its PMT text
    // for the paper without numbering, posting or marking the ticket as printed.
    EXPECT_EQ(TicketRow(key), "PP F F 0") << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(Stock(), before);
    ASSERT_TRUE(QFileInfo::exists(Session->LastReportFileName)) << Session->LastReportFileName.toStdString();
    const QString mixing = PdfText(Session->LastReportFileName, "production-mixing.pdf");
    EXPECT_TRUE(mixing.contains("MIXING ORDER")) << mixing.toStdString();
    EXPECT_TRUE(mixing.contains("PMT")) << mixing.toStdString();
    EXPECT_TRUE(mixing.contains("+25")) << mixing.toStdString();
    EXPECT_TRUE(mixing.contains("-16.25")) << mixing.toStdString();
    EXPECT_TRUE(mixing.contains("Recipe :")) << mixing.toStdString();

    // The production report: posted once through the preview's Print, pressed twice.
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
    desk->DBGridOrdersDblClick();
    Dialog(Dir.filePath("report.pdf"));
    ChooseType(0);
    // Two presses on the same preview: if the first one leaves it open, the second must not post
    // the order again. The stock differences below would then be 50 instead of 25 for the blend.
    PressPrint(desk->ppDTReport, "production-report-preview", 2);
    desk->BtPrintClick();
    QCoreApplication::processEvents();
    const QStringList row = TicketRow(key).split(' ');
    ASSERT_EQ(row.size(), 4) << BoxTexts().join(" / ").toStdString();
    // The two fields joined read "PR" and "T": posting turned the order's type from PP into PR and
    // set its posted flag.
    EXPECT_EQ(row[0] + row[1], "PRT") << BoxTexts().join(" / ").toStdString();
    EXPECT_GT(row[3].toInt(), 0);
    auto after = Stock();
    EXPECT_NEAR(after[134], before.at(134) + 25, 1e-9);
    EXPECT_NEAR(after[133], before.at(133) - 10, 1e-9);
    EXPECT_NEAR(after[131], before.at(131) - 16.25, 1e-9);
    const QString report = PdfText(Session->LastReportFileName, "production-report.pdf");
    EXPECT_TRUE(report.contains("PRODUCTION REPORT") || report.contains("ORIGINAL")) << report.toStdString();
    EXPECT_TRUE(report.contains("-16.25")) << report.toStdString();
    EXPECT_TRUE(report.contains("Recipe :")) << report.toStdString();
    EXPECT_FALSE(report.contains("MIXING ORDER")) << report.toStdString();

    // Reprinted: nothing more moves or is numbered.
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Orders) << "a PP just posted goes back to its list";
    // The reprint tab lists its tickets through the same ThinOrders dataset as the orders tab,
    // which is why the posted ticket can be located there once the tab has changed.
    desk->GoToTab(desk->Tab_Reprint);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
    Dialog(Dir.filePath("again.pdf"));
    PressPrint(desk->ppDTReport, "production-reprint-preview");
    desk->DBGridReprintDblClick();
    QCoreApplication::processEvents();
    // The complete row is compared, number included, so a reprint that took a new number or
    // changed a flag would show up here even if the stock stayed as it was.
    EXPECT_EQ(TicketRow(key), row.join(' '));
    EXPECT_EQ(Stock(), after);
}

// The printed lines: each recipe application under its own header, the produced line
// first, a product's lines summed within an application, a first group without a recipe
// under no header and a later one under "Extra :"; the wholesaler's logo at the top.
TEST_F(ProductionDeskTest, TheReportPrintsEachRecipeApplicationAsItsOwnGroup)
{
    AsOwner("UPDATE MUDCOMPANIES SET LOGO = (SELECT LOGO FROM MUDCOMPANIES WHERE MUD_UNIQUENUM = 10), LOGOSIZE = "
                     "(SELECT LOGOSIZE FROM MUDCOMPANIES WHERE MUD_UNIQUENUM = 10), LOGODATE = CURRENT_TIMESTAMP WHERE "
                     "MUD_UNIQUENUM = 12");
    // The cache outlives the test while the socket belongs to the fixture, so the cache is given
    // the connection for the print and detached from it again afterwards.
    LogoCache().UseServer(Socket.get());
    TFProductionRepDesk* desk = Open("PP");
    ASSERT_TRUE(desk);
    const int key = MakeOrder(desk, "GROUPED 1");
    ASSERT_GT(key, 0);
    for (const char* qty : {"25", "10", "4"}) Apply(desk, "ROAD MUD", qty);
    ASSERT_EQ(Lines(key).size(), 9) << BoxTexts().join(" / ").toStdString();
    // The same recipe is applied three times, so the recipe key alone cannot separate the groups;
    // each application gets a mark of its own.
    EXPECT_EQ(Scalar(QString("SELECT COUNT(DISTINCT TOTAL_VALUE) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = %1").arg(key)), "3");
    // A template that copies one existing line with a quantity of -1: %1 is the ticket, %2 the new
    // entry number, %3 the three group columns, %4 the product and %5 the typed quantity of the
    // application to copy from. Passing the column names for %3 keeps the copy in its group, while
    // passing NULLs takes it out.
    const QString copy = QString("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, PROD_UNIQUENUM, PROD_NAME, "
                                 "PROD_CODE, UNITWEIGHT, MUD_UNIQUENUM, HOUSE_UNIQUENUM, MUDSTOCK_UNIQUENUM, DEBITQUANTITY, "
                                 "DEBITALLOCATED, DEBITALLOCATEDFLAG, WEIGHT, TOTAL_VALUE, RECIPE_UNIQUENUM, RECIPE_QTY) "
                                 "SELECT TICKET_UNIQUENUM, %2, PROD_UNIQUENUM, PROD_NAME, PROD_CODE, UNITWEIGHT, MUD_UNIQUENUM, "
                                 "HOUSE_UNIQUENUM, MUDSTOCK_UNIQUENUM, -1, -1, 1, -UNITWEIGHT, %3 FROM TICKETITEMS WHERE "
                                 "TICKET_UNIQUENUM = %1 AND PROD_UNIQUENUM = %4 AND RECIPE_QTY = %5");
    // One more brine line in the application at 10, and a base oil line typed by hand.
    AsOwner(copy.arg(key).arg(90).arg("TOTAL_VALUE, RECIPE_UNIQUENUM, RECIPE_QTY").arg(133).arg(10));
    // Group mark, recipe and typed quantity are all NULL, as on a line entered without a recipe.
    // It is expected to print as a bare -1 ahead of the first header.
    AsOwner(copy.arg(key).arg(91).arg("NULL, NULL, NULL").arg(131).arg(25));
    // The recipe of the application at 4 is gone.
    AsOwner(QString("UPDATE TICKETITEMS SET RECIPE_UNIQUENUM = 9499 WHERE TICKET_UNIQUENUM = %1 AND RECIPE_QTY = 4").arg(key));

    Dialog(Dir.filePath("groups.pdf"));
    ChooseType(1);
    PressPrint(desk->ppDTReport, "production-groups-preview");
    desk->GoToTab(desk->Tab_Ticket);
    desk->BtPrintClick();
    QCoreApplication::processEvents();
    LogoCache().UseServer(nullptr);
    auto* logo = desk->ppDTReport.Find<qvn::report::TppImage>("DTLogo");
    ASSERT_TRUE(logo);
    EXPECT_FALSE(logo->Picture.isNull()) << "the wholesaler's logo";
    ASSERT_TRUE(QFileInfo::exists(Session->LastReportFileName)) << BoxTexts().join(" / ").toStdString();
    const QString text = PdfText(Session->LastReportFileName, "production-groups.pdf");
    // The headers and the quantities in print order: the dangerous base oil lines first.
    QStringList order;
    // Keeps only signed numbers and the words "Recipe" and "Extra". Since the text is split at
    // white space, "Recipe :" arrives as two words and its colon is dropped.
    static const QRegularExpression wanted("^([+-][0-9].*|Recipe|Extra)$");
    for (const QString& word : text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
        if (wanted.match(word).hasMatch()) order << word;
    // Base oil, as dangerous goods, forms the first section: the hand-typed -1, then -16.25, -6.5
    // and -2.6 from the three applications. In the second section the brine of the application at
    // 10 is its own -4 plus the copied -1, printed as one -5. The application at 4 lost its
    // recipe, so its header is "Extra" in both sections.
    EXPECT_EQ(order.join(' '), "-1 Recipe -16.25 Recipe -6.5 Extra -2.6 "
                               "Recipe +25 -10 Recipe +10 -5 Extra +4 -1.6")
        << text.toStdString();
    // Two applications still have their recipe, and each prints a header with the name in both
    // sections: 2 x 2 = 4.
    EXPECT_EQ(text.count("ROAD MUD"), 4) << text.toStdString();
    EXPECT_EQ(TicketRow(key), "PP F F 0");
}

// Applying a recipe is all or nothing; a group goes whole wherever its lines stand; a
// quantity changed in the grid rewrites the line's stored weight.
TEST_F(ProductionDeskTest, RecipeGroupsApplyWholeAndDeleteWhole)
{
    TFProductionRepDesk* desk = Open("PP");
    ASSERT_TRUE(desk);
    const int key = MakeOrder(desk, "BLEND ROAD 2");
    ASSERT_GT(key, 0);

    // The first item of this recipe does exist, so an application that wrote lines as it went
    // would leave one behind; the empty ticket shows that the items are all checked before
    // anything is kept.
    Apply(desk, "ROAD MISSING", "5");
    EXPECT_TRUE(Lines(key).isEmpty()) << Lines(key).join(" / ").toStdString();
    EXPECT_TRUE(BoxTexts().contains("RecipeItem NO SUCH THING (9999) NotFound")) << BoxTexts().join(" / ").toStdString();
    Apply(desk, "ROAD BACKWARDS", "5");
    EXPECT_TRUE(Lines(key).isEmpty());
    EXPECT_TRUE(BoxTexts().contains("First RecipeItem KCL BRINE must have a positive Qty value"))
        << BoxTexts().join(" / ").toStdString();

    // Two applications with a picked line between them.
    Apply(desk, "ROAD MUD", "10");
    // Applying the recipe left the desk in recipe mode; this press switches back to the stock
    // list, from which a single product can be picked.
    desk->BtProductRecipesClick();
    Session->LookupRequested = true;
    desk->ELookUpInventory->SetLookupText("EMULSIFIER");
    ASSERT_TRUE(Dm->ThinInventory.Locate("PROD_NAME", "EMULSIFIER", {}));
    desk->DBGridInventoryDblClick();
    desk->Eqty->setText("-2");
    desk->ProductionEqtyKeyPress();
    Apply(desk, "ROAD MUD", "20");
    // Three lines from the first application, the picked one, and three from the second.
    ASSERT_EQ(Lines(key).size(), 7) << Lines(key).join(" / ").toStdString();
    EXPECT_EQ(Scalar(QString("SELECT CAST(DEBITALLOCATED AS NUMERIC(9,2)) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = %1 "
                             "AND PROD_UNIQUENUM = 135").arg(key)),
              "-2")
        << "a consumed product is typed negative";

    // The grid's order puts the lines of both applications side by side by product.
    TThinClientDataSet& items = Dm->ThinTicketItems;
    items.SetOrderBy("PROD_NAME");
    ASSERT_TRUE(items.Locate("PROD_NAME", "BASE OIL", {}));
    // Both applications have a base oil line, and Locate may stop at either. The mark is read
    // before the deletion, so that the test can check the group that was really removed.
    const double mark = items.FieldByName("TOTAL_VALUE")->AsFloat();
    desk->DeleteLineOrGroup();
    const QStringList left = Lines(key);
    // Seven lines less one group of three. The order by product name has scattered the group, so
    // deleting neighbouring rows instead of lines with the same mark would take lines of the other
    // application.
    EXPECT_EQ(left.size(), 4) << left.join(" / ").toStdString();
    EXPECT_EQ(Scalar(QString("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = %1 AND TOTAL_VALUE = %2")
                         .arg(key)
                         .arg(mark, 0, 'f', 0)),
              "0");

    // A picked line goes alone.
    ASSERT_TRUE(items.Locate("PROD_UNIQUENUM", 135, {}));
    // The same method as for a group: the picked line belongs to no recipe, so four lines become
    // three and the remaining application stays whole.
    desk->DeleteLineOrGroup();
    EXPECT_EQ(Lines(key).size(), 3);

    // A quantity typed in the grid: the stored weight follows it.
    ASSERT_TRUE(items.Locate("PROD_UNIQUENUM", 134, {}));
    items.Edit();
    // Only the allocated quantity is changed here. The debited quantity has to follow it to 12,
    // and the weight becomes 12 x 1.2 = 14.4.
    items.FieldByName("DEBITALLOCATED")->SetAsFloat(12);
    items.Post();
    desk->GetTotalWeight();
    EXPECT_EQ(Scalar(QString("SELECT CAST(WEIGHT AS NUMERIC(9,3)) || '|' || CAST(DEBITQUANTITY AS NUMERIC(9,2)) FROM "
                             "TICKETITEMS WHERE TICKET_UNIQUENUM = %1 AND PROD_UNIQUENUM = 134").arg(key)),
              "14.400|12.00");
}

// The recipe editor: a new recipe from a typed name, lines from the stock, a quantity
// edited in the grid rewrites the weight, a duplicate line is refused, a blank copy name
// does nothing, and a second user's line on the same recipe is kept.
TEST_F(ProductionDeskTest, TheRecipeEditorKeepsEveryUsersLines)
{
    // The editor takes the mud company from the session; the new recipe is checked further down to
    // belong to warehouse 2 and mud company 12.
    Session->CurrentMudUniqueNum = 12;
    Session->CurrentMudName = "ROCKY DRILLING FLUIDS";
    Session->MudBuySellUniqueNum = 12;
    UpdateSessionVars();
    TFProdMakeARecipe editor;
    editor.show();
    editor.FormShow();
    editor.ThinMakeRecipes.First();
    editor.BtInsertClick();
    editor.ThinMakeRecipes.FieldByName("RECIPE_NAME")->SetAsString("EDITOR MUD");
    // Opening the row also stores the name just typed: the recipe is read back from the database
    // without a separate save.
    editor.DBGridOrdersDblClick();
    ASSERT_EQ(editor.PageControl->ActivePage(), editor.Tab_EditRecipes) << BoxTexts().join(" / ").toStdString();
    const int recipe = editor.EditedRecipeKey;
    ASSERT_GT(recipe, 0);
    EXPECT_EQ(Scalar(QString("SELECT RECIPE_NAME || '|' || HOUSE_UNIQUENUM || '|' || MUD_UNIQUENUM FROM RECIPES WHERE "
                             "RECIPE_UNIQUENUM = %1").arg(recipe)),
              "EDITOR MUD|2|12");
    // Picks a stock product by name and enters its quantity the way a user does. The assertion
    // leaves only this lambda, so the line counts below are what reveals a product that was not
    // added.
    auto add = [&](const QString& product, const QString& qty) {
        Session->LookupRequested = true;
        editor.ELookUpInventory->SetLookupText(product);
        ASSERT_TRUE(Dm->ThinInventory.Locate("PROD_NAME", product, {})) << product.toStdString();
        editor.DBGridInventoryDblClick();
        editor.Eqty->setText(qty);
        editor.EqtyKeyPress();
    };
    add("WATER BASED MUD", "10");
    add("KCL BRINE", "-4");
    Shot(&editor, "recipe-edit");
    // Cancel is hidden on this tab: Save closes up to Delete rather than leaving its place empty.
    EXPECT_LT(editor.BtPost->x() - (editor.BtDelete->x() + editor.BtDelete->width()), editor.BtCancel->width() / 2);
    // A second user adds a line to the same recipe meanwhile.
    Other = SecondClient("ADMIN");
    // Written through a second connection with entry number 9999, far above the editor's own
    // numbers, while the editor still shows the list it read earlier.
    EXPECT_EQ(ExecOn(Other.get(), QString("INSERT INTO RECIPEITEMS (RECIPE_UNIQUENUM, RECIPE_ENTRYNO, PROD_UNIQUENUM, "
                                          "MUD_UNIQUENUM, PROD_NAME, QTY, WEIGHT) VALUES (%1, 9999, 131, 12, 'BASE OIL', "
                                          "-6.5, -5.525)").arg(recipe)),
              "");
    // Until this commit the new line exists only inside the second user's transaction, and the
    // editor's connection could not take it into account.
    ExecOn(Other.get(), "COMMIT");
    add("EMULSIFIER", "-1");
    EXPECT_EQ(Scalar(QString("SELECT COUNT(*) FROM RECIPEITEMS WHERE RECIPE_UNIQUENUM = %1").arg(recipe)), "4");
    // Two lines of the editor's own, the other user's line and the emulsifier make four. Four
    // distinct entry numbers show that the editor numbered its new line from what is stored and
    // not from its own older view.
    EXPECT_EQ(Scalar(QString("SELECT COUNT(DISTINCT RECIPE_ENTRYNO) FROM RECIPEITEMS WHERE RECIPE_UNIQUENUM = %1").arg(recipe)),
              "4");

    // The same product and weight again is refused and removed.
    add("KCL BRINE", "-4");
    EXPECT_TRUE(BoxTexts().join("\n").contains("Product: KCL BRINE Weight: 1.160000 already present,"))
        << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(Scalar(QString("SELECT COUNT(*) FROM RECIPEITEMS WHERE RECIPE_UNIQUENUM = %1").arg(recipe)), "4");

    // A quantity edited in the grid: its weight follows.
    ASSERT_TRUE(editor.ThinMakeRecipeItems.Locate("PROD_NAME", "KCL BRINE", {}));
    editor.ThinMakeRecipeItems.Edit();
    editor.ThinMakeRecipeItems.FieldByName("QTY")->SetAsFloat(-5);
    editor.ThinMakeRecipeItems.Post();
    // Posting the row alone recalculates the weight: -5 x 1.16 = -5.8.
    EXPECT_EQ(Scalar(QString("SELECT CAST(WEIGHT AS NUMERIC(9,2)) FROM RECIPEITEMS WHERE RECIPE_UNIQUENUM = %1 AND "
                             "PROD_UNIQUENUM = 133").arg(recipe)),
              "-5.8");

    // The picture of the recipe.
    editor.DrawRecipeImage(recipe, editor.ScrollBoxRecipeImage, editor.MakeARecipeImage);
    EXPECT_FALSE(editor.MakeARecipeImage->isHidden());
    // The picture is 450 pixels wide at a zoom of 100 and is scaled with the setting, for example
    // to 563 at a zoom of 125, where 562.5 is rounded up.
    EXPECT_EQ(editor.MakeARecipeImage->width(), int(std::lround(450 * ReadScreenZoomSetting() / 100.0)));
    Shot(editor.MakeARecipeImage, "recipe-picture");
    editor.DrawRecipeImage(9999999, editor.ScrollBoxRecipeImage, editor.MakeARecipeImage);
    EXPECT_TRUE(editor.MakeARecipeImage->isHidden()) << "a recipe without lines leaves the picture hidden";

    // Back on the list: a copy under blanks makes nothing, under a name in use it is made.
    editor.BtCloseClick();
    ASSERT_EQ(editor.PageControl->ActivePage(), editor.Tab_Recipes);
    ASSERT_TRUE(editor.ThinMakeRecipes.Locate("RECIPE_UNIQUENUM", recipe, {}));
    const QString count = Scalar("SELECT COUNT(*) FROM RECIPES");
    // Replaces the question for the new name, so that no input box opens. A name of blanks only
    // has to be treated like a cancelled copy.
    editor.AskCopyName = [](const QString&, const QString&) { return QStringLiteral("   "); };
    editor.CopySelectedRecipeClick();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM RECIPES"), count);
    editor.AskCopyName = [](const QString& caption, const QString& prompt) {
        EXPECT_EQ(caption, "Copy EDITOR MUD to");
        EXPECT_EQ(prompt, "Enter a New Recipe Name to Copy EDITOR MUD to");
        return QStringLiteral("ROAD MUD");
    };
    editor.CopySelectedRecipeClick();
    // One is the road recipe from SetUp and the other the copy: recipe names need not be unique,
    // as recipes are told apart by their key.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM RECIPES WHERE RECIPE_NAME = 'ROAD MUD'"), "2");
    editor.close();
}

// The blend sheet of a posted report: clicked cells store their values at once; a litre
// count gives the kilograms at the product's density; values a cell cannot hold are
// refused in words and change nothing; a long text is cut to the column.
TEST_F(ProductionDeskTest, TheBlendSheetStoresClickedValuesAndRefusesBadOnes)
{
    AsOwner("UPDATE OR INSERT INTO BLENDSHEETS (Ticket_UniqueNum)  VALUES ('1014')");
    // A density of 1.2 turns the 100 litres entered below into 120 kilograms.
    AsOwner("UPDATE BLENDSHEETITEMS SET PRODUCT_DENSITY = 1.2 WHERE TICKET_UNIQUENUM = 1014");
    // The wholesaler's logo goes on the sheet.
    AsOwner("UPDATE MUDCOMPANIES SET LOGO = (SELECT LOGO FROM MUDCOMPANIES WHERE MUD_UNIQUENUM = 10), LOGOSIZE = "
                     "(SELECT LOGOSIZE FROM MUDCOMPANIES WHERE MUD_UNIQUENUM = 10), LOGODATE = CURRENT_TIMESTAMP WHERE "
                     "MUD_UNIQUENUM = 12");
    LogoCache().UseServer(Socket.get());
    Session->CurrentMudUniqueNum = 12;
    TFProductionRepDesk* desk = Open("PR");
    ASSERT_TRUE(desk);
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Reprint);
    EXPECT_TRUE(desk->BtCreateRecipes->isVisibleTo(desk));
    EXPECT_EQ(desk->BtCreateRecipes->Caption(), "Blend Sheet");
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1014, {}));
    // Each of these letters takes two bytes in UTF-8, so 255 of them are 510 bytes. A column of 40
    // bytes holds 20 whole letters, and a cut must not fall inside one.
    const QString longText = QString(255, u'Ä');
    // Answers by cell title: a valid number, a date with month 13, a text for a numeric cell, a
    // text that is too long, and a plain one. Together they cover storing, refusing and
    // shortening.
    const std::map<QString, QString> answers{{"Liters Used", "100"},
                                             {"Blend Date", "13/45/24"},
                                             {"Actual Ph", "abc"},
                                             {"Customer", longText},
                                             {"Blend Vessel", "3"}};
    QStringList asked;
    // Takes the place of the value box for each clicked cell. Returning false means cancelled,
    // which is what a title without a prepared answer gets; the titles are collected to explain a
    // failure.
    desk->BlendValueAnswer = [&](const QString& title, QString& text) {
        asked << title;
        auto it = answers.find(title);
        if (it == answers.end()) return false;
        text = it->second;
        return true;
    };
    int clicks = 0;
    WhenPreviewShows(desk->ppBlendSheetReport, [&](TppPreview* p) {
        Shot(p->Form(), "blend-sheet-preview");
        for (const char* name : {"ppDBLITERS_USED", "ppDBBLEND_DATE", "ppDBACTUAL_PH", "ppDBCUSTOMER", "ppDBBLEND_VESSEL"}) {
            // The page's commands are fetched anew for each cell, because storing a value may have
            // the page drawn again and would leave an earlier reference pointing at old commands.
            const auto& cmds = p->Viewer()->Pages()->Pages[0].Commands;
            for (const auto& cmd : cmds)
                if (cmd.Component && cmd.Component->Name == QLatin1String(name) && cmd.Tag.toInt() <= 1) {
                    // The point is copied out before the click, as the click may replace the list
                    // that `cmd` refers to; the break below leaves that list at once for the same
                    // reason.
                    const QPointF at = cmd.Rect.center();
                    clicks += p->Viewer()->ClickAt(at) ? 1 : 0;
                    break;
                }
        }
        QPointer<QWidget> form(p->Form());
        p->FBtnPrint->Click();
        if (form && form->isVisible()) form->close();
    });
    const QString sheet = Dir.filePath("blend.pdf");
    Dialog(sheet);
    desk->BtPrintBlendSheetClick();
    QCoreApplication::processEvents();
    // Counts clicks that hit an editable cell, refused values included, so all five are expected
    // even though two of them store nothing.
    EXPECT_EQ(clicks, 5) << asked.join(" / ").toStdString();
    auto* logo = desk->ppBlendSheetReport.Find<qvn::report::TppImage>("BlendSheetLogo");
    ASSERT_TRUE(logo);
    EXPECT_FALSE(logo->Picture.isNull()) << "the wholesaler's logo";
    LogoCache().UseServer(nullptr);
    ASSERT_TRUE(QFileInfo::exists(sheet)) << BoxTexts().join(" / ").toStdString();
    const QString printed = PdfText(sheet, "blend-sheet.pdf");
    for (const char* want : {"Blend Sheet", "PRODUCT NAME:", "REFERENCE TICKET:", "QUALITY CONTROL TEST", "EMULSIFIER",
                             "100.00", "120.00", "TOTALS", " SHIPPING INSTRUCTIONS:"})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(want).trimmed())) << want << "\n" << printed.toStdString();
    EXPECT_FALSE(desk->BlendSheetMode);
    // Joined inside the SQL statement, the numbers keep their two decimals, unlike the separate
    // columns that Rows returns.
    EXPECT_EQ(Scalar("SELECT CAST(LITERS_USED AS NUMERIC(9,2)) || '|' || CAST(KGS_USED AS NUMERIC(9,2)) FROM BLENDSHEETITEMS "
                     "WHERE TICKET_UNIQUENUM = 1014 AND LITERS_USED IS NOT NULL"),
              "100.00|120.00");
    // NULL is shown as 'none': the refused date and the refused pH left their columns empty. The
    // customer has 20 characters in 40 bytes.
    EXPECT_EQ(Scalar("SELECT COALESCE(CAST(BLEND_DATE AS VARCHAR(30)), 'none') || '|' || COALESCE(CAST(ACTUAL_PH AS "
                     "VARCHAR(30)), 'none') || '|' || CHAR_LENGTH(CUSTOMER) || '|' || OCTET_LENGTH(CUSTOMER) || '|' || BLEND_VESSEL FROM BLENDSHEETS WHERE "
                     "TICKET_UNIQUENUM = 1014"),
              "none|none|20|40|3")
        << "255 two-byte characters cut whole to the column's 40 bytes";
    const QString boxes = BoxTexts().join("\n");
    EXPECT_TRUE(boxes.contains("\"13/45/24\" is not a value for Blend Date")) << boxes.toStdString();
    EXPECT_TRUE(boxes.contains("\"abc\" is not a value for Actual Ph")) << boxes.toStdString();
    EXPECT_EQ(TFProductionRepDesk::TitleCase("LABLE DRUMS"), "Lable Drums");
}

// The server killed at each step of the posting routine, then the report printed again:
// the stock moves once and the ticket has one number.
TEST_F(ProductionDeskTest, AServerKilledWhilePostingMovesStockOnceAfterThePrintAgain)
{
    // Gives each round its own ticket id and file names, since the rounds share one database and
    // one directory.
    int n = 0;
    // Points at which the desk reports its progress while posting. Killing the server at each of
    // them covers a crash before, between and after the changes that posting makes.
    for (const char* step : {"numbered", "number stored", "final post", "dt post"}) {
        SCOPED_TRACE(step);
        TFProductionRepDesk* desk = Open("PP");
        ASSERT_TRUE(desk);
        const auto before = Stock();
        const int key = MakeOrder(desk, QString("BLEND KILL %1").arg(++n));
        ASSERT_GT(key, 0);
        Apply(desk, "ROAD MUD", "10");
        ASSERT_EQ(Lines(key).size(), 3);
        desk->GoToTab(desk->Tab_Ticket);
        bool killed = false;
        // The flag makes the server die only the first time the step is reached, so a desk that
        // tries again after the failure does not have it killed once more. It also proves
        // afterwards that the step was reached at all.
        desk->OnStep = [&killed, at = QString::fromLatin1(step)](const QString& s) {
            if (s == at && !killed) {
                killed = true;
                Server().Kill();
            }
        };
        Dialog(Dir.filePath(QString("kill-%1.pdf").arg(n)));
        ChooseType(0);
        PressPrint(desk->ppDTReport, "production-kill");
        desk->BtPrintClick();
        QCoreApplication::processEvents();
        // The hook refers to a local variable of this round, so it is removed as soon as the print
        // has returned.
        desk->OnStep = nullptr;
        ASSERT_TRUE(killed) << BoxTexts().join(" / ").toStdString();
        ASSERT_TRUE(Server().Start()) << Server().Error().toStdString();
        // The socket still holds the connection to the dead server. It is closed and logged in
        // again on the restarted one, and the session variables are set anew for the new login.
        Socket->Close();
        bool verified = false;
        LogInSocket(*Socket, Server(), RoadLoginName("ADMIN"), &verified);
        ASSERT_TRUE(verified);
        UpdateSessionVars();
        // The lock that the interrupted desk took on the ticket was not released when the server
        // died; left in place it could keep the order from being opened again.
        AsOwner(QString("DELETE FROM TICKETLOCKS WHERE TICKET_UNIQUENUM = %1").arg(key));
        const QString row = TicketRow(key);
        // Only two outcomes are accepted: still an unposted order, or completely posted. A ticket
        // of type PR that is not posted, or a posted PP, would be a half-finished posting.
        EXPECT_TRUE(row.startsWith("PP F") || row.startsWith("PR T")) << row.toStdString();
        if (row.startsWith("PP")) EXPECT_EQ(Stock(), before) << "an unposted order moved nothing";

        // If the server died after the posting was complete there is nothing to repeat, and the
        // checks below apply to the ticket as it stands. Otherwise the order is opened in a new
        // desk and printed again.
        if (row.startsWith("PP")) {
            desk = Open("PP");
            ASSERT_TRUE(desk);
            ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
            desk->DBGridOrdersDblClick();
            ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Ticket) << BoxTexts().join(" / ").toStdString();
            Dialog(Dir.filePath(QString("again-%1.pdf").arg(n)));
            ChooseType(0);
            PressPrint(desk->ppDTReport, "production-kill-again");
            desk->BtPrintClick();
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(TicketRow(key).left(4), "PR T") << BoxTexts().join(" / ").toStdString();
        // Counts the reports that share this ticket's id; a number handed out twice or a second
        // report from the repeated print would make it more than one.
        EXPECT_EQ(Scalar(QString("SELECT COUNT(*) FROM TICKETS WHERE TICKET_TYPE = 'PR' AND TICKET_ID = (SELECT TICKET_ID "
                                 "FROM TICKETS WHERE TICKET_UNIQUENUM = %1)").arg(key)),
                  "1")
            << "one number";
        const auto after = Stock();
        // 10 typed over the recipe's 10 is a factor of 1, so the recipe's own quantities move:
        // +10, -4 and -6.5. `before` is read anew in each round, so the rounds do not add up.
        EXPECT_NEAR(after.at(134), before.at(134) + 10, 1e-9);
        EXPECT_NEAR(after.at(133), before.at(133) - 4, 1e-9);
        EXPECT_NEAR(after.at(131), before.at(131) - 6.5, 1e-9);
    }
}

// At the tank farm, a manufacturing plant, the menu's production buttons open the desk on
// its orders list and on its reprint list.
TEST_F(ProductionDeskTest, TheMenusProductionButtonsOpenTheDeskOnTheirTabs)
{
    // The menu opens desks and dialogs through what these layers register, so all three are
    // registered before the menu is created.
    RegisterMasterDataLayer();
    RegisterMenuLayer();
    RegisterDeskLayer();
    auto menu = std::make_unique<TFWarehousesMenu>();
    menu->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(Dm->ThinWarehouses.Locate("HOUSE_UNIQUENUM", 2, {}));
    // The row change is called by hand before the double click, so that the menu works on
    // warehouse 2 and not on the row that was current when it was shown.
    menu->GridWarehousesRowChanged();
    menu->GridWarehousesDblClick();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Session->WarehouseOptionFlags.ManufacturePlant);
    for (auto [button, tab] : {std::pair{menu->BtPRPL, "Tab_Orders"}, std::pair{menu->BtPRREP, "Tab_Reprint"}}) {
        QString shown;
        // Armed before the click, which returns only after the desk was closed. The tab's name is
        // taken while the desk is still alive.
        auto close = WhenModal<TFProductionRepDesk>([&shown](TFProductionRepDesk& desk) {
            shown = desk.PageControl->ActivePage()->objectName();
            Shot(&desk, "production-from-menu-" + shown);
            desk.close();
        });
        button->Click();
        EXPECT_EQ(shown, tab) << button->objectName().toStdString();
    }
    EXPECT_FALSE(BoxTexts().join("\n").contains("not yet available")) << BoxTexts().join(" / ").toStdString();
    menu.reset();
    // The creator is a global setting; it is cleared after the menu is gone so that it does not
    // carry over into other tests.
    SetWarehousesMenuDeskCreator(nullptr);
}

// A warehouse that works with batch numbers shows them where purchase orders stand: the
// lists' column, the header's edit and its label switch together.
TEST_F(ProductionDeskTest, BatchNumbersReplacePurchaseOrdersTogether)
{
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch);
        // Set before the desk is opened, because the desk chooses its columns and fields from this
        // option while it is being built.
        Session->WarehouseOptionFlags.UsePrBatchNo = batch;
        TFProductionRepDesk* desk = Open("PP");
        ASSERT_TRUE(desk);
        // An entry of a grid's column list holds the field name, width, title and a flag,
        // separated by tabs. The column stands at position 1 on the orders list and 5 on the
        // reprint list, and `value` gives an empty text instead of failing when the list is
        // shorter.
        const QString column = batch ? "BATCH_NO\t10\tBatch\tF" : "PURCHASEORDER\t10\tPO:\tF";
        EXPECT_EQ(desk->DBGridOrdersRO->Selected().value(1), column);
        EXPECT_EQ(desk->DBGridReprint()->Selected().value(5), column);
        desk->EnsureEditTabs();  // the editor, as a user reaches it
        EXPECT_EQ(desk->LPurchaseOrder->text(), batch ? "Batch No" : "Purchase Order No");
        // Visibility is asked relative to the ticket tab, since that tab is not the active one
        // here and a plain isVisible would be false for both fields.
        EXPECT_EQ(desk->DBBatchNo->isVisibleTo(desk->Tab_Ticket), batch);
        EXPECT_EQ(desk->DBPurchaseOrder->isVisibleTo(desk->Tab_Ticket), !batch);
    }
    Session->WarehouseOptionFlags.UsePrBatchNo = false;
}

// The editor's buttons show their whole captions: the customer button of "For" (the only
// way to pick whom the order is for) was squeezed to nothing, the amend button and the
// recipe switch of the lines cut their captions in half.
TEST_F(ProductionDeskTest, TheForCustomerAndAmendButtonsShowTheirWholeCaptions)
{
    TFProductionRepDesk* desk = Open("PP");
    ASSERT_TRUE(desk);
    ASSERT_GT(MakeOrder(desk, "PR BUTTONS"), 0);
    const struct {
        TTabSheet* tab;
        TColorSpeedButton* button;
    } shown[] = {{desk->Tab_Ticket, desk->BtSoldToCustomer}, {desk->Tab_Ticket, desk->BtAdjust},
                 {desk->Tab_Products, desk->BtProductRecipes}};
    for (const auto& [tab, b] : shown) {
        SCOPED_TRACE(b->objectName().toStdString());
        desk->GoToTab(tab);
        ASSERT_EQ(desk->PageControl->ActivePage(), tab);
        QCoreApplication::processEvents();
        ASSERT_TRUE(b->isVisible());
        // Measures the caption wrapped into the button's width less 8 pixels; the button then has
        // to be at least 4 pixels higher than the text. Two lines of 15 pixels, for example, need
        // a button of 34.
        const QRect needed = b->fontMetrics().boundingRect(QRect(0, 0, b->width() - 8, 100000), Qt::TextWordWrap, b->Caption());
        EXPECT_GE(b->height(), needed.height() + 4) << b->width() << "x" << b->height() << " for " << needed.width() << "x"
                                                    << needed.height();
    }
}

// The AFE, work order and amended-ticket fields show with their captions only on an
// amendment: their captions stayed on a new order and named fields that were not there.
TEST_F(ProductionDeskTest, TheAmendmentFieldsShowOnlyWithTheirCaptions)
{
    TFProductionRepDesk* desk = Open("PP");
    ASSERT_TRUE(desk);
    const int key = MakeOrder(desk, "PR AMENDS");
    ASSERT_GT(key, 0);
    const std::pair<const char*, QWidget*> fields[] = {
        {"AFE #", desk->DBAfe}, {"Work Order No", desk->DBWorkOrder}, {"Amended Ticket", desk->DBRefTicket}};
    for (const bool amended : {false, true}) {
        SCOPED_TRACE(amended);
        if (amended) {
            // The reference to ticket 1014 is what makes the order an amendment. It is written
            // past the desk, so the order has to be opened again from the list before the desk can
            // show it.
            ASSERT_EQ(ExecOn(Socket.get(), QString("UPDATE TICKETS SET REF_TICKET_UNIQUENUM = 1014 WHERE TICKET_UNIQUENUM = %1")
                                               .arg(key)),
                      QString());
            desk->GoToTab(desk->Tab_Orders);
            ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
            desk->DBGridOrdersDblClick();
        }
        desk->GoToTab(desk->Tab_Ticket);
        ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Ticket);
        // The amend button carries the state in its "Tag" property: 1 for an amendment, 0 for an
        // ordinary order.
        EXPECT_EQ(desk->BtAdjust->property("Tag").toInt(), amended ? 1 : 0);
        for (const auto& [caption, field] : fields) {
            SCOPED_TRACE(caption);
            EXPECT_EQ(field->isVisibleTo(desk->Tab_Ticket), amended);
            // Counts the visible labels with this caption instead of looking for one, so that a
            // second label left over next to the right one is noticed too.
            int shown = 0;
            for (QLabel* l : desk->Tab_Ticket->findChildren<QLabel*>())
                if (l->text() == QLatin1String(caption) && l->isVisibleTo(desk->Tab_Ticket)) ++shown;
            EXPECT_EQ(shown, amended ? 1 : 0);
        }
    }
    Shot(desk, "production-amended-header");
}

// Every column title of the desk's lists shows whole: the reprint list showed "roductic"
// for "Production" and cut "Mud Company / Customer", the stock list "u" for "Fluid".
TEST_F(ProductionDeskTest, EveryListsColumnTitlesShowWhole)
{
    // Checks the title of each column that is not hidden, line by line, as a title may contain
    // line breaks; each line has to fit the column's width by itself. Widths are measured with the
    // header's own font.
    auto expectWholeTitles = [](TwwDBGrid* grid) {
        SCOPED_TRACE(grid->objectName().toStdString());
        ASSERT_TRUE(grid->isVisible());
        const QFontMetrics fm = grid->horizontalHeader()->fontMetrics();
        const std::vector<TColumnDef>& columns = grid->Columns();
        for (int i = 0; i < int(columns.size()); ++i) {
            if (grid->isColumnHidden(i)) continue;
            for (const QString& line : columns[size_t(i)].Title.split('\n'))
                EXPECT_LE(fm.horizontalAdvance(line), grid->columnWidth(i))
                    << line.toStdString() << " (" << fm.horizontalAdvance(line) << ") in " << grid->columnWidth(i) << " pixels";
        }
    };
    // A tank farm's stock list has the "Fluid" column too.
    Session->WarehouseOptionFlags.TankFarm = true;
    TFProductionRepDesk* desk = Open("PP");
    ASSERT_TRUE(desk);
    ASSERT_GT(MakeOrder(desk, "PR TITLES"), 0);
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Products);
    QCoreApplication::processEvents();
    EXPECT_TRUE(desk->DBGridInventory->Selected().join('|').contains("BULKPRODUCT"));
    expectWholeTitles(desk->DBGridInventory);
    Session->WarehouseOptionFlags.TankFarm = false;
    expectWholeTitles(desk->DBGridTicket);
    desk->GoToTab(desk->Tab_Orders);
    QCoreApplication::processEvents();
    expectWholeTitles(desk->DBGridOrders);
    expectWholeTitles(desk->DBGridOrdersRO);
    // Opening the second desk destroys the first, so grids are taken from the new pointer from
    // here on.
    desk = Open("PR");
    ASSERT_TRUE(desk);
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Reprint);
    QCoreApplication::processEvents();
    Shot(desk, "production-reprint-titles");
    expectWholeTitles(desk->DBGridReprint());
    // The date and time entered stand under one "Entered" on both lists.
    for (TwwDBGrid* grid : {desk->DBGridOrdersRO, desk->DBGridReprint()}) {
        SCOPED_TRACE(grid->objectName().toStdString());
        QStringList entered;
        for (const TColumnDef& c : grid->Columns())
            if (c.Group == "Entered") entered << c.FieldName.toUpper() + ":" + c.Title;
        // Order matters as well: the date stands before the time within the group.
        EXPECT_EQ(entered, QStringList({"TDATE:Date", "TTIME:Time"}));
    }
}

// Closing in blend-sheet mode goes back to the reprint list with nothing selected, and the
// desk stays open.
TEST_F(ProductionDeskTest, ClosingInBlendSheetModeReturnsToTheReprintListUnselected)
{
    TFProductionRepDesk* desk = Open("PR");
    ASSERT_TRUE(desk);
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Reprint);
    ASSERT_TRUE(HasRow(&desk->ThinOrders));
    // Selecting a record first makes the empty selection at the end meaningful, as it could
    // otherwise have been empty all along.
    desk->DBGridReprint()->SelectRecord();
    ASSERT_FALSE(desk->DBGridReprint()->SelectedList().isEmpty());
    // The mode is switched on directly, without opening a blend sheet, so that only the behaviour
    // of the close button is tested.
    desk->BlendSheetMode = true;
    desk->BtCloseClick();
    QCoreApplication::processEvents();
    EXPECT_TRUE(desk->isVisible());
    EXPECT_TRUE(desk->BlendSheetMode) << "the mode stays";
    EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_Reprint);
    EXPECT_TRUE(desk->DBGridReprint()->SelectedList().isEmpty());
    // Closing left the mode on, so the test switches it off itself before the desk is torn down.
    desk->BlendSheetMode = false;
}

// Back from the product register with a product, "Others" ends in its "on" colour; a
// register closed without one leaves the button as it was.
TEST_F(ProductionDeskTest, AProductPickedInTheRegisterColoursOthers)
{
    TFProductionRepDesk* desk = Open("PP");
    ASSERT_TRUE(desk);
    ASSERT_GT(MakeOrder(desk, "BLEND OTHERS"), 0);
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Products);
    const TColor normal = desk->BtOthers->ColorEnd();
    // Guards the test itself: if the button were blue from the start, the check after a pick would
    // prove nothing.
    ASSERT_NE(normal, clBlue);
    // The empty entry stands for closing the register without a pick. It comes first, while the
    // button still has its normal colour; after a pick that could no longer be shown.
    for (const char* pick : {"", "KCL BRINE"}) {
        bool shown = false;
        auto answer = WhenModal<TFMudProducts>([&](TFMudProducts& p) {
            shown = true;
            TDataSet* list = p.DSPick.DataSet();
            if (*pick && list && list->Locate("PROD_NAME", pick, {})) p.DBGridDblClick();
            else p.close();
        });
        ASSERT_TRUE(desk->PageControl->UserSelect(desk->Tab_MudProducts->PageIndex()));
        QCoreApplication::processEvents();
        EXPECT_TRUE(shown) << pick;
        EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_Products) << pick;
        EXPECT_EQ(desk->BtOthers->ColorEnd(), *pick ? clBlue : normal) << pick;
    }
    // The product picked in the register has become the current row of the desk's stock list,
    // ready for a quantity.
    EXPECT_EQ(FieldText(Dm->ThinInventory, "PROD_NAME"), "KCL BRINE");
}

// A recipe last changed long ago asks before it opens, naming who changed it; opening it
// clears its stored picture on the server.  No is no.
TEST_F(ProductionDeskTest, AnOldRecipeAsksBeforeItOpensForEditing)
{
    Session->CurrentMudUniqueNum = 12;
    Session->CurrentMudName = "ROCKY DRILLING FLUIDS";
    Session->MudBuySellUniqueNum = 12;
    UpdateSessionVars();
    // Gives the recipe an old change date, which brings up the question, and a picture that serves
    // as a marker: whether it is still there tells if the recipe was opened.
    AsOwner("UPDATE RECIPES SET DATE_MODIFIED = '2026-01-05 10:00:00', RECIPE_BITMAP = 'X' "
                     "WHERE RECIPE_UNIQUENUM = 2411");
    TFProdMakeARecipe editor;
    editor.show();
    editor.FormShow();
    // "No" has to come first, since opening the recipe clears the marker and leaves the list that
    // the second round starts from.
    for (const char* answer : {"No", "Yes"}) {
        Boxes->SetAnswer(answer);
        const size_t before = Boxes->Calls().size();
        ASSERT_TRUE(editor.ThinMakeRecipes.Locate("RECIPE_UNIQUENUM", 2411, {}));
        editor.DBGridOrdersDblClick();
        // Exactly one new box for each attempt, counted from the number before the double click,
        // so a question that is asked twice would fail.
        ASSERT_EQ(Boxes->Calls().size(), before + 1) << answer;
        EXPECT_TRUE(Boxes->Calls().back().Text.startsWith("Do you want to Edit the Recipe: \r\rINVERT 80/20\r\rModified by "))
            << Boxes->Calls().back().Text.toStdString();
        const bool opened = QString(answer) == "Yes";
        EXPECT_EQ(editor.PageControl->ActivePage() == editor.Tab_EditRecipes, opened) << answer;
        EXPECT_EQ(Scalar("SELECT IIF(RECIPE_BITMAP IS NULL, 'cleared', 'kept') FROM RECIPES WHERE RECIPE_UNIQUENUM = 2411"),
                  opened ? "cleared" : "kept")
            << answer;
    }
    editor.close();
}

// The products register's "Product Recipes" tab: at a manufacturing plant it runs the
// recipe editor over the register and comes back to the products; a recipe made there is
// found again the next time and serves the production desk.
TEST_F(ProductionDeskTest, TheProductsRegisterKeepsRecipesTheDeskApplies)
{
    Session->CurrentMudUniqueNum = 12;
    Session->CurrentMudName = "ROCKY DRILLING FLUIDS";
    Session->MudBuySellUniqueNum = 12;
    Session->DeskModeCode.clear();
    Session->CurrentProductType = "I";
    UpdateSessionVars();
    auto products = std::make_unique<TFMudProducts>();
    products->show();
    QCoreApplication::processEvents();
    const int recipesTab = products->Tab_ProdRecipes->PageIndex();
    EXPECT_FALSE(products->PageControl->isTabVisible(recipesTab)) << "only a manufacturing plant has recipes";
    products->close();

    // Changed while the register is closed, because it decides about the tab when it is shown; the
    // same object is then shown a second time.
    Session->WarehouseOptionFlags.ManufacturePlant = true;
    products->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(products->PageControl->isTabVisible(recipesTab));
    Shot(products.get(), "products-register-recipes-tab");

    auto add = [this](TFProdMakeARecipe& editor, const QString& product, const QString& qty) {
        Session->LookupRequested = true;
        editor.ELookUpInventory->SetLookupText(product);
        ASSERT_TRUE(Dm->ThinInventory.Locate("PROD_NAME", product, {})) << product.toStdString();
        editor.DBGridInventoryDblClick();
        editor.Eqty->setText(qty);
        editor.EqtyKeyPress();
    };
    QWidget* caller = nullptr;
    int recipe = 0;
    auto make = WhenModal<TFProdMakeARecipe>([&](TFProdMakeARecipe& editor) {
        // Records which window the session names as the editor's caller, to be compared with the
        // register once the editor has closed.
        caller = Session->RecipeCaller;
        editor.ThinMakeRecipes.First();
        editor.BtInsertClick();
        editor.ThinMakeRecipes.FieldByName("RECIPE_NAME")->SetAsString("REGISTER MUD");
        editor.DBGridOrdersDblClick();
        recipe = editor.EditedRecipeKey;
        // If the editing tab did not open, the lines are skipped but the editor is still closed
        // below. Giving up here would leave a modal window open and the test waiting.
        if (editor.PageControl->ActivePage() == editor.Tab_EditRecipes) {
            add(editor, "WATER BASED MUD", "4");
            add(editor, "KCL BRINE", "-2");
            editor.BtPostClick();
            editor.BtCloseClick();
        }
        // The first close, inside the block above, only leads from the editing tab back to the
        // list of recipes; this one closes the editor.
        editor.BtCloseClick();
    });
    ASSERT_TRUE(products->PageControl->UserSelect(recipesTab));
    EXPECT_EQ(caller, products.get());
    EXPECT_EQ(products->PageControl->ActivePage(), products->TabPick) << "back on the products after the editor";
    ASSERT_GT(recipe, 0) << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(Scalar(QString("SELECT COUNT(*) FROM RECIPEITEMS WHERE RECIPE_UNIQUENUM = %1").arg(recipe)), "2");
    products->close();

    // Opened again: the recipe is on the list with its two lines.
    products->show();
    QCoreApplication::processEvents();
    QStringList seen;
    auto look = WhenModal<TFProdMakeARecipe>([&](TFProdMakeARecipe& editor) {
        if (editor.ThinMakeRecipes.Locate("RECIPE_UNIQUENUM", recipe, {})) {
            seen << FieldText(editor.ThinMakeRecipes, "RECIPE_NAME");
            editor.DisplayRecipe();
            Shot(&editor, "recipe-editor-from-register");
            editor.DBGridOrdersDblClick();
            for (editor.ThinMakeRecipeItems.First(); !editor.ThinMakeRecipeItems.Eof(); editor.ThinMakeRecipeItems.Next())
                seen << FieldText(editor.ThinMakeRecipeItems, "PROD_NAME");
            // The editor's own door to the products: a product picked there waits in the stock list.
            auto pick = WhenModal<TFMudProducts>([this](TFMudProducts& p) {
                if (Dm->ThinProducts.Locate("PROD_NAME", "EMULSIFIER", {})) p.DBGridDblClick();
                else p.close();
            });
            EXPECT_TRUE(editor.PageControl->UserSelect(editor.Tab_MudProducts->PageIndex()));
            EXPECT_EQ(editor.PageControl->ActivePage(), editor.Tab_EditRecipes);
            seen << (HasRow(&Dm->ThinInventory) ? FieldText(Dm->ThinInventory, "PROD_NAME") : QString());
            editor.BtCloseClick();
        }
        editor.BtCloseClick();
    });
    ASSERT_TRUE(products->PageControl->UserSelect(recipesTab));
    // The name from the list, the two lines in entry order, and the product picked last, which
    // reached the stock list without becoming a recipe line.
    EXPECT_EQ(seen.join("|"), "REGISTER MUD|WATER BASED MUD|KCL BRINE|EMULSIFIER");
    products->close();
    products.reset();

    // The desk applies it: 10 of the blend take 5 of the brine.
    TFProductionRepDesk* desk = Open("PP");
    ASSERT_TRUE(desk);
    const int key = MakeOrder(desk, "REG BLEND");
    ASSERT_GT(key, 0);
    Apply(desk, "REGISTER MUD", "10");
    const QStringList lines = Lines(key);
    ASSERT_EQ(lines.size(), 2) << BoxTexts().join(" / ").toStdString();
    // The recipe makes 4 of the blend from 2 of the brine, so 10 is a factor of 2.5 and takes 5 of
    // the brine. The comparison stops before the weights.
    EXPECT_TRUE(lines[0].startsWith("134|10|10|")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("133|-5|-5|")) << lines[1].toStdString();
    Session->WarehouseOptionFlags.ManufacturePlant = false;
}

// A posted production report left unprinted waits in the menu's "Tickets to Print": the
// menu prints it through the production desk it makes hidden, as the report ticket,
// marks it printed once and moves no stock again.
TEST_F(ProductionDeskTest, TheMenusQueuePrintsAPostedProductionReport)
{
    // A key chosen by the test, so that the ticket can be found again in the queue and its lines,
    // number and posting can be written directly in SQL.
    constexpr int Queued = 97501;
    AsOwner(QString("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, "
                             "MUD_UNIQUENUM, MUD_NAME, TICKET_ID, TICKET_NO, SALES_TYPE, CUST_UNIQUENUM, CUST_NAME) SELECT "
                             "FIRST 1 %1, 'PP', 'F', 'F', 'F', 2, 12, 'ROCKY DRILLING FLUIDS', 'QUEUED PP', 0, 'C', "
                             "CUST_UNIQUENUM, CUST_NAME FROM CUSTOMER_WAREHOUSES WHERE HOUSE_UNIQUENUM = 2")
                         .arg(Queued));
    int entry = 0;
    // The quantities are recipe 9401 at 3, a factor of 0.3: 3 of the blend and -4 x 0.3 = -1.2 of
    // the brine. Both lines share the group mark 7, so they print under one recipe header.
    for (const auto& [prod, qty] : {std::pair{134, "3"}, {133, "-1.2"}})
        AsOwner(QString("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, PROD_UNIQUENUM, "
                                 "MUD_UNIQUENUM, MUD_NAME, PROD_NAME, PROD_CODE, UNITWEIGHT, WEIGHT, DEBITQUANTITY, "
                                 "DEBITQUANTITYFLAG, DEBITALLOCATED, DEBITALLOCATEDFLAG, RECIPE_UNIQUENUM, RECIPE_QTY, "
                                 "TOTAL_VALUE) SELECT %1, %2, 2, PROD_UNIQUENUM, 12, 'ROCKY DRILLING FLUIDS', PROD_NAME, "
                                 "PROD_CODE, UNITWEIGHT, UNITWEIGHT * %3, %3, 0, %3, 1, 9401, 3, 7 FROM INVENTORY WHERE "
                                 "PROD_UNIQUENUM = %4")
                             .arg(Queued)
                             .arg(++entry)
                             .arg(qty)
                             .arg(prod));
    // The posting steps are carried out here in the desk's order but directly on the server: fetch
    // the next number and id, store them, run the final post, then the delivery ticket post.
    const QStringList next = Scalar("SELECT TICKET_NO || '|' || TICKET_ID FROM W_GET_NEXT_TICKETNO (2, 12, 'PR', 'T')").split('|');
    ASSERT_EQ(next.size(), 2);
    AsOwner(QString("UPDATE TICKETS SET TICKET_NO = %1, TICKET_ID = '%2' WHERE TICKET_UNIQUENUM = %3")
                         .arg(next[0], next[1])
                         .arg(Queued));
    ASSERT_EQ(Scalar(QString("SELECT STATUS FROM W_PR_FINAL_POST (%1)").arg(Queued)), "1");
    Scalar(QString("SELECT STATUS FROM W_DT_POST (%1, 'ROCKY DRILLING FLUIDS', 0)").arg(Queued));
    // The ticket is marked unprinted again, whatever the posting did to the flag, as that is what
    // puts it into the menu's queue.
    AsOwner(QString("UPDATE TICKETS SET PRINTED = 'F' WHERE TICKET_UNIQUENUM = %1").arg(Queued));
    const QString posted = TicketRow(Queued);
    ASSERT_EQ(posted.left(6), "PR T F");
    // Read after the posting has moved the stock, so a queued print that posted again would differ
    // from it.
    const auto stock = Stock();

    RegisterMasterDataLayer();
    RegisterMenuLayer();
    RegisterDeskLayer();
    const QString pdf = Dir.filePath("queue.pdf");
    Dialog(pdf);
    int previews = 0;
    QTimer press;
    press.setInterval(10);
    // This timer keeps running and counts each preview it prints, so a ticket that was offered
    // twice would show up as 2. Waiting for an enabled Print button keeps it from counting one
    // preview twice while it is printing.
    QObject::connect(&press, &QTimer::timeout, [&previews] {
        QWidget* w = QApplication::activeModalWidget();
        TppPreview* p = w ? w->findChild<TppPreview*>() : nullptr;
        if (!p || p->Viewer()->Busy() || p->Viewer()->PageCount() < 1 || !p->FBtnPrint->isEnabled()) return;
        ++previews;
        p->FBtnPrint->Click();
    });
    press.start();
    Boxes->SetAnswer("&Yes");
    auto menu = std::make_unique<TFWarehousesMenu>();
    menu->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(Dm->ThinWarehouses.Locate("HOUSE_UNIQUENUM", 2, {}));
    menu->GridWarehousesRowChanged();
    menu->BtPrintQueueClick();
    ASSERT_EQ(menu->PageControl->ActivePage(), menu->Tab_ToPrint);
    ASSERT_TRUE(menu->ThinPrintQueue.Locate("TICKET_UNIQUENUM", Queued, {}));
    menu->BtPrintClick();
    press.stop();

    EXPECT_EQ(previews, 1) << BoxTexts().join(" / ").toStdString();
    ASSERT_TRUE(QFile::exists(pdf)) << BoxTexts().join(" / ").toStdString();
    const QString text = PdfText(pdf, "production-from-queue.pdf");
    EXPECT_TRUE(text.contains("+3")) << text.toStdString();
    EXPECT_TRUE(text.contains("-1.2")) << text.toStdString();
    EXPECT_TRUE(text.contains("Recipe :")) << text.toStdString();
    EXPECT_FALSE(text.contains("MIXING ORDER")) << text.toStdString();
    EXPECT_EQ(Scalar(QString("SELECT PRINTED FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(Queued)), "T");
    EXPECT_FALSE(menu->ThinPrintQueue.Locate("TICKET_UNIQUENUM", Queued, {})) << "the printed report left the queue";
    EXPECT_EQ(TicketRow(Queued).left(4), posted.left(4)) << "a queued print posts nothing";
    // The part from the fourth field on is the ticket number. The printed flag in the third field
    // is left out of both comparisons, because it is meant to change.
    EXPECT_EQ(TicketRow(Queued).section(' ', 3), posted.section(' ', 3)) << "nor takes another number";
    EXPECT_EQ(Stock(), stock);
    menu.reset();
    SetWarehousesMenuDeskCreator(nullptr);
}

// The pallet rule on the desk: a recipe producing bagged product by the pallet asks about
// the remainder, the answer decides the pallet line, and by "# Pallets" the recipe's
// pallet line is left out.
TEST_F(ProductionDeskTest, ARecipesPalletLineFollowsTheAnswerToThePalletQuestion)
{
    AddPalletStock();
    for (const QString& sql :
         {          QString("INSERT INTO RECIPES (RECIPE_UNIQUENUM, HOUSE_UNIQUENUM, MUD_UNIQUENUM, RECIPE_NAME, RECIPE_STATUS, "
                  "NOPALLETS) VALUES (9411, 2, 12, 'PALLET BAGS', 'T', 0)"),
          QString("INSERT INTO RECIPES (RECIPE_UNIQUENUM, HOUSE_UNIQUENUM, MUD_UNIQUENUM, RECIPE_NAME, RECIPE_STATUS, "
                  "NOPALLETS) VALUES (9412, 2, 12, 'PALLET LOADS', 'T', -2)")})
        AsOwner(sql);
    // Both recipes get the same three items, so any difference in the results comes from their
    // NOPALLETS value alone: 0 for the first, -2 for the second.
    for (int recipe : {9411, 9412}) {
        int entry = 0;
        for (const auto& [prod, name, qty] : {std::tuple{9501, "BAGGED BLEND", "10"}, {135, "EMULSIFIER", "-1"},
                                              {9502, "PALLET WOOD", "-1"}})
            AsOwner(QString("INSERT INTO RECIPEITEMS (RECIPE_UNIQUENUM, RECIPE_ENTRYNO, PROD_UNIQUENUM, "
                                     "MUD_UNIQUENUM, PROD_NAME, QTY, WEIGHT) VALUES (%1, %2, %3, 12, '%4', %5, 0)")
                                 .arg(recipe)
                                 .arg(++entry)
                                 .arg(prod)
                                 .arg(name, qty));
    }
    TFProductionRepDesk* desk = Open("PP");
    ASSERT_TRUE(desk);
    const int key = MakeOrder(desk, "PALLET RUN");
    ASSERT_GT(key, 0);
    // Reads the lines with the highest group mark, which are those of the latest application, so
    // each case can be checked while the lines of the earlier ones stay on the ticket.
    auto lastGroup = [&] {
        return Rows(QString("SELECT PROD_UNIQUENUM, CAST(DEBITALLOCATED AS NUMERIC(18,2)) FROM TICKETITEMS WHERE "
                            "TICKET_UNIQUENUM = %1 AND TOTAL_VALUE = (SELECT MAX(TOTAL_VALUE) FROM TICKETITEMS WHERE "
                            "TICKET_UNIQUENUM = %1) ORDER BY TICKET_ENTRYNO")
                        .arg(key))
            .join(" / ");
    };
    struct Case {
        const char* recipe;
        const char* typed;
        const char* answer;
        const char* question;  // empty: no question
        const char* lines;
    };
    // With 25 the factor is 2.5, giving 25 bags and -2.5 emulsifier; the recipe's own -1 pallet is
    // not scaled but replaced by the rule's -3 or -2. With 8, no means 0 pallets and the line is
    // left out altogether. With 20 both pallets are full, so nothing is asked.
    const Case cases[] = {
        {"PALLET BAGS", "25", "&Yes", "2 Pallets filled up with 20 Units\r\rDo you want to use an extra Pallet\rfor the remaining 5",
         "9501|25 / 135|-2.5 / 9502|-3"},
        {"PALLET BAGS", "25", "&No", "2 Pallets filled up with 20 Units", "9501|25 / 135|-2.5 / 9502|-2"},
        {"PALLET BAGS", "8", "&Yes", "Do you want to use a Pallet\rfor the 8", "9501|8 / 135|-0.8 / 9502|-1"},
        {"PALLET BAGS", "8", "&No", "Do you want to use a Pallet\rfor the 8", "9501|8 / 135|-0.8"},
        {"PALLET BAGS", "20", "&Yes", "", "9501|20 / 135|-2 / 9502|-2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " " + c.answer);
        Boxes->SetAnswer(c.answer);
        const size_t before = Boxes->Calls().size();
        Apply(desk, c.recipe, c.typed);
        // Only the boxes that came up since this application began; earlier questions remain in
        // the recorder.
        const QStringList asked = BoxTexts().mid(int(before));
        if (*c.question) {
            ASSERT_EQ(asked.size(), 1) << asked.join(" / ").toStdString();
            EXPECT_TRUE(asked[0].contains(c.question)) << asked[0].toStdString();
        } else {
            EXPECT_TRUE(asked.isEmpty()) << asked.join(" / ").toStdString();
        }
        EXPECT_EQ(lastGroup(), c.lines);
    }

    // By pallets: 4 pallets of a recipe that makes 2 a batch is twice the recipe, and the
    // recipe's own pallet line is left to the count.
    if (!desk->RecipeMode) desk->BtProductRecipesClick();
    ASSERT_TRUE(Dm->ThinRecipes.Locate("RECIPE_NAME", "PALLET LOADS", {}));
    desk->DBGridRecipes->OnDblClick(desk->DBGridRecipes);
    // The row-change handler is called by hand, as it decides whether the "# Pallets" box is
    // offered for the chosen recipe.
    desk->DBGridRecipes->OnRowChanged(desk->DBGridRecipes);
    ASSERT_TRUE(desk->CheckNoPallets->isVisibleTo(desk));
    desk->CheckNoPallets->setChecked(true);
    const size_t before = Boxes->Calls().size();
    desk->Eqty->setText("4");
    desk->ProductionEqtyKeyPress();
    EXPECT_EQ(Boxes->Calls().size(), before) << "no pallet question by pallets";
    // 4 pallets over the recipe's 2 is a factor of 2, so 20 bags and -2 emulsifier. Product 9502
    // does not appear, although the recipe lists it.
    EXPECT_EQ(lastGroup(), "9501|20 / 135|-2");
}

// A pallet typed by hand after eight bags, the pallet refused: the line stays at no
// pallets, and the report's Print refuses to post it, naming it; nothing moves.
TEST_F(ProductionDeskTest, AHandTypedPalletAnsweredNoIsRefusedAtPosting)
{
    AddPalletStock();
    TFProductionRepDesk* desk = Open("PP");
    ASSERT_TRUE(desk);
    const int key = MakeOrder(desk, "PALLET HAND");
    ASSERT_GT(key, 0);
    ASSERT_FALSE(desk->RecipeMode);
    QStringList asked;
    // Answers the pallet question with no and keeps its text, so no message box is involved. It
    // refers to a local list, which has to live as long as the desk can ask.
    desk->PalletAnswer = [&asked](const QString& question) {
        asked << question;
        return false;
    };
    for (const auto& [product, qty] : {std::pair{"BAGGED BLEND", "8"}, {"PALLET WOOD", "-1"}}) {
        Session->LookupRequested = true;
        desk->ELookUpInventory->SetLookupText(product);
        ASSERT_TRUE(Dm->ThinInventory.Locate("PROD_NAME", product, {})) << product;
        desk->DBGridInventoryDblClick();
        desk->Eqty->setText(qty);
        desk->ProductionEqtyKeyPress();
    }
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith("Do you want to use a Pallet\rfor the 8")) << asked[0].toStdString();
    const QStringList lines = Lines(key);
    ASSERT_EQ(lines.size(), 2) << BoxTexts().join(" / ").toStdString();
    EXPECT_TRUE(lines[0].startsWith("9501|8|8|")) << lines[0].toStdString();
    // The typed -1 was replaced by the rule's 0, because 8 bags fill no pallet and the extra one
    // was refused. In a recipe such a line is dropped; typed by hand it stays on the ticket with
    // 0, which is what posting then objects to.
    EXPECT_TRUE(lines[1].startsWith("9502|0|0|")) << lines[1].toStdString();
    auto onHand = [this] {
        return Rows("SELECT PROD_UNIQUENUM, CAST(QTY_ONHAND AS NUMERIC(18,2)) FROM INVENTORY WHERE PROD_UNIQUENUM IN "
                    "(9501, 9502) ORDER BY 1")
            .join(" / ");
    };
    const QString before = onHand();

    Dialog(Dir.filePath("pallet.pdf"));
    ChooseType(0);
    PressPrint(desk->ppDTReport, "production-pallet-refused");
    desk->GoToTab(desk->Tab_Ticket);
    const size_t boxes = Boxes->Calls().size();
    desk->BtPrintClick();
    QCoreApplication::processEvents();
    const QStringList said = BoxTexts().mid(int(boxes));
    EXPECT_TRUE(said.filter("Cannot post Zero Qty Products\rlike: PALLET WOOD").size() == 1) << said.join(" / ").toStdString();
    // The refusal comes before anything was numbered or posted, so the order can still be
    // corrected and printed.
    EXPECT_EQ(TicketRow(key), "PP F F 0");
    EXPECT_EQ(onHand(), before);
}

// The blend sheet's value box: its hint by the cell's title, Enter and Esc keep the text,
// an untouched box closes as cancelled once the mouse rests over another window, and a
// typed one only on the tick after a further key.
TEST_F(ProductionDeskTest, TheBlendValueBoxClosesByItsTimerRules)
{
    TFProductionRepDesk* desk = Open("PR");
    ASSERT_TRUE(desk);
    desk->resize(900, 600);
    QCoreApplication::processEvents();
    const QPoint overDesk = desk->mapToGlobal(desk->rect().center());
    // Sends the key straight to the widget, so the test does not depend on which window has the
    // keyboard focus. The text is what a printable key inserts at the cursor.
    auto key = [](QWidget* w, int k, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
        QCoreApplication::sendEvent(w, &press);
    };
    struct Case {
        const char* name;
        const char* title;
        const char* hint;
        // Plays the user inside the open box. `accepted` and `text` are then what AskBlendValue
        // must return and leave in its text argument; after a cancel that is the old value.
        std::function<void(TBlendValueBox&)> user;
        bool accepted;
        const char* text;
    };
    const Case cases[] = {
        {"untouched, mouse away", "Blend Date", "'mm/dd/yy' or 'mmm dd, yy'",
         [&](TBlendValueBox& b) {
             EXPECT_TRUE(b.IQ_Timer->isActive()) << "the timer runs from the show";
             QCursor::setPos(b.mapToGlobal(b.rect().center()));
             // The timer's handler is called directly instead of waiting for it, so the order of
             // mouse moves, keys and ticks is fixed.
             b.BlendSheet_IQ_TimerTimer();
             EXPECT_TRUE(b.isVisible()) << "the mouse over the box keeps it";
             QCursor::setPos(overDesk);
             b.BlendSheet_IQ_TimerTimer();
         },
         false, "OLD"},
        {"typed, mouse away, Esc", "Start Time", "'hh:mm' or 'hh:mm AM/PM'",
         [&](TBlendValueBox& b) {
             b.IQ_Edit->setText("10:3");
             // Typed after setText, which leaves the cursor at the end, so the text becomes
             // "10:30". The next tick sees the change and stops the timer, and from then on moving
             // the mouse away no longer closes the box.
             key(b.IQ_Edit, Qt::Key_0, "0");
             b.BlendSheet_IQ_TimerTimer();
             EXPECT_FALSE(b.IQ_Timer->isActive()) << "a changed text stops the timer";
             QCursor::setPos(overDesk);
             EXPECT_TRUE(b.isVisible());
             key(b.IQ_Edit, Qt::Key_Escape);
         },
         true, "10:30"},
        {"typed, mouse away, another key", "Mix Time", "'hh:min'",
         [&](TBlendValueBox& b) {
             // The mouse rests over the box during the first tick, so that tick can only notice
             // the changed text and stop the timer. The further key starts it again, and the tick
             // after that finds the mouse over the desk and cancels, typed text and all.
             QCursor::setPos(b.mapToGlobal(b.rect().center()));
             b.IQ_Edit->setText("1:1");
             key(b.IQ_Edit, Qt::Key_5, "5");
             b.BlendSheet_IQ_TimerTimer();
             QCursor::setPos(overDesk);
             key(b.IQ_Edit, Qt::Key_A, "a");
             EXPECT_TRUE(b.IQ_Timer->isActive()) << "a key wakes the timer";
             b.BlendSheet_IQ_TimerTimer();
         },
         false, "OLD"},
        {"typed, Enter", "Customer", "",
         [&](TBlendValueBox& b) {
             b.IQ_Edit->setText("BOREAL");
             key(b.IQ_Edit, Qt::Key_Return);
         },
         true, "BOREAL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString hint;
        int width = 0;
        auto user = WhenModal<TBlendValueBox>([&](TBlendValueBox& b) {
            // A hidden label counts as no hint, which is what the title "Customer" expects.
            hint = b.IQ_Label->isVisibleTo(&b) ? b.IQ_Label->text() : QString();
            width = b.width();
            EXPECT_FALSE(b.IQ_Edit->hasSelectedText()) << "the value is not selected";
            EXPECT_EQ(b.IQ_Edit->cursorPosition(), b.IQ_Edit->text().size());
            if (QString(c.name) == "typed, mouse away, Esc") Shot(&b, "blend-value-box");
            c.user(b);
            // Ends the box if the steps left it open; otherwise AskBlendValue below would not
            // return.
            if (b.isVisible()) b.reject();
        });
        QString text = "OLD";
        EXPECT_EQ(desk->AskBlendValue(c.title, text), c.accepted);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(hint, c.hint);
        EXPECT_GT(width, 100);
    }
}

// A PP posted from the preview: the desk goes back to "Orders", where the order no longer
// waits; the tickets its posting made print after it; stock moves once; and the lines the
// report prints carry the product value the register changed after they were priced, still
// in their recipe group.
TEST_F(ProductionDeskTest, APPPostedFromThePreviewGoesToOrdersAndPrintsTheTicketsItsPostingMade)
{
    // Borrows an existing posted delivery ticket as the one to be printed in addition. Its key,
    // house, id and number are read in one go and split into four parts.
    const QStringList made = Scalar("SELECT FIRST 1 TICKET_UNIQUENUM || '|' || HOUSE_UNIQUENUM || '|' || TRIM(TICKET_ID) || '|' || TICKET_NO "
                                    "FROM TICKETS WHERE TICKET_TYPE = 'DT' AND POSTED = 'T' AND COALESCE(VOID, 'F') <> 'T' "
                                    "AND TICKET_NO > 0 ORDER BY TICKET_UNIQUENUM")
                                 .split('|');
    ASSERT_EQ(made.size(), 4) << "a posted delivery ticket in the demo data";
    TFProductionRepDesk* desk = Open("PP");
    ASSERT_TRUE(desk);
    const auto before = Stock();
    const int key = MakeOrder(desk, "BLEND SEC");
    ASSERT_GT(key, 0);
    Apply(desk, "ROAD MUD", "25");
    ASSERT_EQ(Lines(key).size(), 3) << BoxTexts().join(" / ").toStdString();
    // The register gives the blend a new value after its line was priced.
    AsOwner("UPDATE INVENTORY SET PROD_VALUE = 77.25 WHERE PROD_UNIQUENUM = 134");
    // This text is looked for at the end of the test, under the row on the reprint list.
    AsOwner(QString("UPDATE TICKETS SET WORKPERFORMED = 'LOT 4471-B' WHERE TICKET_UNIQUENUM = %1").arg(key));
    // Tells the desk that prices in the register have changed, so it has to refresh the values of
    // its lines before it prints; it is expected to clear the flag itself.
    Session->ProductValuesChanged = true;
    Session->WarehouseOptionFlags.PrintAllSecondaries = true;
    // This posting makes no ticket of its own on the server: one is recorded for it as a
    // posting that made a truck ticket would, on the desk's own connection.
    desk->OnStep = [&](const QString& step) {
        // Recorded at the step after the report was posted, so that the row exists by the time the
        // desk looks for tickets to print after it.
        if (step != "dt post") return;
        EXPECT_EQ(ExecOn(Socket.get(), QString("INSERT INTO CREATED_SECONDARY_TICKETS (TICKET_UNIQUENUM, PRINTED, "
                                               "HOUSE_UNIQUENUM, TICKET_TYPE, TICKET_ID, ORIG_REF_UNIQUENUM) VALUES "
                                               "(%1, 'T', %2, 'DT', '%3', %4)")
                                           .arg(made[0], made[1], made[2])
                                           .arg(key)),
                  "");
    };
    QStringList files;
    // Answers each print dialog with a file name of its own, printed-0.pdf, printed-1.pdf and so
    // on; the length of the list then tells how many tickets were printed.
    TppPrintDialog::SetExecuteHook([this, &files](TppPrintDialog& d) {
        files << Dir.filePath(QString("printed-%1.pdf").arg(files.size()));
        d.cbxPrintToFile->setChecked(true);
        d.cbxPrintToFileClick();
        d.edtPrintToFileName->setText(files.last());
        d.btnOKClick();
    });
    QStringList previews;
    ChooseType(0);
    PressEveryPreview(previews);
    desk->GoToTab(desk->Tab_Ticket);
    desk->BtPrintClick();
    QCoreApplication::processEvents();
    desk->OnStep = nullptr;
    // Ends the timer that presses Print, which otherwise goes on and would act on previews the
    // test did not mean to answer.
    Previews.reset();

    EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_Orders) << BoxTexts().join(" / ").toStdString();
    EXPECT_FALSE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", key, {})) << "posted: no longer a prepared order";
    const QStringList row = TicketRow(key).split(' ');
    ASSERT_EQ(row.size(), 4);
    EXPECT_EQ(row[0] + row[1], "PRT") << BoxTexts().join(" / ").toStdString();
    auto after = Stock();
    EXPECT_NEAR(after[134], before.at(134) + 25, 1e-9);
    EXPECT_NEAR(after[133], before.at(133) - 10, 1e-9);
    EXPECT_NEAR(after[131], before.at(131) - 16.25, 1e-9);

    ASSERT_EQ(files.size(), 2) << "the report, then the ticket its posting made: " << previews.join(", ").toStdString();
    // The report's file takes the number the posting gave it.
    const QString id = Scalar(QString("SELECT TRIM(TICKET_ID) FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(key));
    // The dialog was given printed-0.pdf before the order had a number; the report is nevertheless
    // looked for under its ticket id, the name it gets once posted.
    const QString report = PdfText(Dir.filePath(id + ".pdf"), "production-posted-report.pdf");
    EXPECT_TRUE(report.contains("-16.25")) << report.toStdString();
    EXPECT_EQ(report.count("Recipe :"), 2) << "one recipe application, one group in each of the dangerous and the other "
                                              "lines: "
                                           << report.toStdString();
    const QString secondary = PdfText(files[1], "production-secondary.pdf");
    EXPECT_TRUE(secondary.contains("DELIVERY TICKET") && secondary.contains(made[3])) << secondary.toStdString();

    // The lines the report printed were read again after the values were refreshed.
    TThinClientDataSet& printed = desk->ThinTicketItemsNoDanger;
    ASSERT_TRUE(printed.Active());
    ASSERT_TRUE(printed.Locate("PROD_UNIQUENUM", 134, {}));
    EXPECT_DOUBLE_EQ(printed.FieldByName("PROD_VALUE")->AsFloat(), 77.25);
    // Refreshing the values reads the lines again, and TOTAL_VALUE must come through that
    // unchanged; a lost mark would break the recipe group apart on paper.
    std::set<double> marks;
    for (printed.First(); !printed.Eof(); printed.Next()) marks.insert(printed.FieldByName("TOTAL_VALUE")->AsFloat());
    EXPECT_EQ(marks.size(), 1u) << "the lines keep their recipe group mark";
    EXPECT_FALSE(Session->ProductValuesChanged);

    EXPECT_EQ(Session->CurrentMudName, "ROCKY DRILLING FLUIDS") << "the desk keeps its mud company after the others print";

    // On the reprint list the row's batches show under it.
    desk->GoToTab(desk->Tab_Reprint);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
    QCoreApplication::processEvents();
    ASSERT_TRUE(desk->DBReprintBatches);
    EXPECT_TRUE(desk->LReprintBatches->isVisible());
    EXPECT_EQ(desk->LReprintBatches->text(), "Batches / Lots:");
    EXPECT_EQ(desk->DBReprintBatches->text(), "LOT 4471-B");
    Shot(desk, "production-reprint");
}

// The wholesaler pop-ups of the production desk ("PR ") and of the recipe editor ("PD "):
// a chosen wholesaler narrows the stock list to its stock and is checked at the next
// opening; the button then goes home.  With the pop-up turned off the button toggles
// between the mud company's own stock and everyone's.
TEST_F(ProductionDeskTest, TheWholesalerPopUpsNarrowTheStockAndRememberTheChoice)
{
    AddWholesalers();
    // The setting decides whether the button opens the menu or toggles. The two entries after it,
    // one per form and mud company, are emptied so that no earlier choice shows up as checked.
    WriteRegistryString("SuppliersPopUp", "T");
    WriteRegistryString("PR ROCKY DRILLING FLUIDS", "");
    WriteRegistryString("PD ROCKY DRILLING FLUIDS", "");
    const std::set<int> home{12}, western{40}, northern{10}, everyone{10, 12, 40};

    TFProductionRepDesk* desk = Open("PP");
    ASSERT_TRUE(desk);
    const int key = MakeOrder(desk, "BLEND OWNER");
    ASSERT_GT(key, 0);
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Products);
    ASSERT_TRUE(desk->BtOthers->isVisible());
    EXPECT_EQ(desk->BtOthers->Caption(), "Others");
    EXPECT_EQ(ListedOwners(), home);
    QStringList offered;
    auto pick = PickFromPopup("WESTERN BARITE SUPPLY", &offered);
    WidgetInput::Click(desk->BtOthers);
    // The wholesalers come in the order stored for them, second before third, and neither is
    // checked, as no choice has been saved yet.
    EXPECT_EQ(offered, QStringList({"WESTERN BARITE SUPPLY", "NORTHERN MUD LTD"}));
    EXPECT_EQ(desk->InventoryOwnerText, "40");
    EXPECT_EQ(ListedOwners(), western);
    EXPECT_EQ(desk->BtOthers->Caption(), "Home");
    EXPECT_EQ(ReadRegistryString("PR ROCKY DRILLING FLUIDS"), "WESTERN BARITE SUPPLY");
    WidgetInput::Click(desk->BtOthers);
    EXPECT_EQ(desk->InventoryOwnerText, "12") << "from another wholesaler the button goes home";
    EXPECT_EQ(ListedOwners(), home);
    EXPECT_EQ(desk->BtOthers->Caption(), "Others");

    // Without the pop-up: everyone's stock and back.
    WriteRegistryString("SuppliersPopUp", "F");
    const QColor normalText = desk->BtOthers->palette().color(QPalette::WindowText);
    WidgetInput::Click(desk->BtOthers);
    // The owner text serves as a search pattern here: "%%" matches any owner, where "12" or "40"
    // names a single one.
    EXPECT_EQ(desk->InventoryOwnerText, "%%");
    EXPECT_EQ(ListedOwners(), everyone);
    // This colour type stores blue in its highest byte, so 0xFF0000 is blue and not red.
    EXPECT_EQ(desk->BtOthers->Color(), TColor(0xFF0000)) << "blue";
    EXPECT_EQ(desk->BtOthers->palette().color(QPalette::WindowText), QColor(Qt::white));
    WidgetInput::Click(desk->BtOthers);
    EXPECT_EQ(ListedOwners(), home);
    EXPECT_EQ(desk->BtOthers->palette().color(QPalette::WindowText), normalText);
    WriteRegistryString("SuppliersPopUp", "T");

    // The next opening of the order offers the choice checked.
    desk = Open("PP");
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
    desk->DBGridOrdersDblClick();
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Ticket);
    desk->GoToTab(desk->Tab_Products);
    // PickFromPopup appends to the list, so the captions of the first menu have to go before the
    // second is recorded.
    offered.clear();
    pick = PickFromPopup("NORTHERN MUD LTD", &offered);
    WidgetInput::Click(desk->BtOthers);
    EXPECT_EQ(offered, QStringList({"WESTERN BARITE SUPPLY*", "NORTHERN MUD LTD"}));
    EXPECT_EQ(ListedOwners(), northern);
    EXPECT_EQ(ReadRegistryString("PR ROCKY DRILLING FLUIDS"), "NORTHERN MUD LTD");
    // The desk is closed before the recipe editor opens, since both show their stock through the
    // same shared dataset, the one ListedOwners reads.
    Production.reset();

    // The recipe editor's own pop-up and setting.
    Session->CurrentMudUniqueNum = 12;
    Session->CurrentMudName = "ROCKY DRILLING FLUIDS";
    Session->MudBuySellUniqueNum = 12;
    UpdateSessionVars();
    for (const char* chosen : {"WESTERN BARITE SUPPLY", "NORTHERN MUD LTD"}) {
        SCOPED_TRACE(chosen);
        // A new editor in each round, so that the checked entry in the second round can only come
        // from the stored setting and not from the form's memory.
        TFProdMakeARecipe editor;
        editor.show();
        editor.FormShow();
        ASSERT_TRUE(editor.ThinMakeRecipes.Locate("RECIPE_UNIQUENUM", RoadRecipe, {}));
        editor.DBGridOrdersDblClick();
        ASSERT_EQ(editor.PageControl->ActivePage(), editor.Tab_EditRecipes) << BoxTexts().join(" / ").toStdString();
        ASSERT_TRUE(editor.BtOthers->isVisible());
        EXPECT_EQ(ListedOwners(), home);
        offered.clear();
        pick = PickFromPopup(chosen, &offered);
        WidgetInput::Click(editor.BtOthers);
        const bool first = QLatin1String(chosen) == "WESTERN BARITE SUPPLY";
        EXPECT_EQ(offered, first ? QStringList({"WESTERN BARITE SUPPLY", "NORTHERN MUD LTD"})
                                 : QStringList({"WESTERN BARITE SUPPLY*", "NORTHERN MUD LTD"}))
            << "the last choice comes back checked";
        EXPECT_EQ(ListedOwners(), first ? western : northern);
        EXPECT_EQ(editor.BtOthers->Caption(), "Home");
        EXPECT_EQ(ReadRegistryString("PD ROCKY DRILLING FLUIDS"), chosen);
        WidgetInput::Click(editor.BtOthers);
        EXPECT_EQ(ListedOwners(), home);
        editor.close();
    }
    EXPECT_EQ(ReadRegistryString("PR ROCKY DRILLING FLUIDS"), "NORTHERN MUD LTD") << "each desk keeps its own choice";
}

// The line grid paints as the other stock desks do: the sign of the quantity, a line with a
// note in the lot panel's colour, a dangerous line's weight in red, a bulk line's tank cells
// at a tank farm, another wholesaler's name in blue.
TEST_F(ProductionDeskTest, TheLineGridPaintsAsTheOtherStockDesks)
{
    Session->WarehouseOptionFlags.TankFarm = true;
    TFProductionRepDesk* desk = Open("PP");
    ASSERT_TRUE(desk);
    const int key = MakeOrder(desk, "BLEND PAINT");
    ASSERT_GT(key, 0);
    Apply(desk, "ROAD MUD", "25");
    ASSERT_EQ(Lines(key).size(), 3);
    AsOwner(QString("UPDATE TICKETITEMS SET NOTE = 'CHECK SEAL' WHERE TICKET_UNIQUENUM = %1 AND PROD_UNIQUENUM = 133").arg(key));
    AsOwner(QString("UPDATE TICKETITEMS SET BULKPRODUCT = 'T', MUD_NAME = 'WESTERN BARITE SUPPLY' WHERE TICKET_UNIQUENUM = %1 "
                    "AND PROD_UNIQUENUM = 131")
                .arg(key));
    // The note, bulk flag and owner were written on the server, so the lines are read again before
    // their colours are asked for.
    Dm->ThinTicketItems.ReopenKeepPosition();
    TwwDBGrid* grid = desk->DBGridTicket;
    // Asks the grid's own colouring handler about one cell without painting anything: the column
    // is found by its field name, the row by its product, and the handler fills in the colours. If
    // the field is not in the grid, the untouched default colours come back.
    auto colours = [grid](int product, const char* field) {
        TGridCell cell;
        cell.Grid = grid;
        TDBGridModel* m = grid->GridModel();
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->FieldOf(c) && m->FieldOf(c)->FieldName.compare(QLatin1String(field), Qt::CaseInsensitive) == 0) {
                cell.Column = c;
                cell.Field = m->FieldOf(c);
            }
        for (int r = 0; r < m->rowCount(); ++r) {
            cell.Row = r;
            if (cell.Value("PROD_UNIQUENUM").toInt() == product) break;
        }
        TCellColors colors;
        if (cell.Field) grid->OnCalcCellColors(cell, colors);
        return colors;
    };
    struct Case {
        int product;
        const char* field;
        QColor brush, font;  // invalid: not asked
        const char* why;
    };
    const QColor aqua(0, 255, 255), red(0xDD, 0, 0), lots(0xD2, 0xFF, 0xFF);
    // The allocated quantity is judged by its sign, 25 for the blend and -10 for the brine. The
    // colours for the note, the danger and the owner come from the line itself, so each of them is
    // paired with a product that has the property, and the first two also with one that lacks it.
    const Case cases[] = {
        {134, "DEBITALLOCATED", aqua, {}, "produced"},
        {133, "DEBITALLOCATED", red, {}, "consumed"},
        {133, "PROD_NAME", lots, {}, "a line with a note"},
        {134, "PROD_NAME", {}, {}, "a line without one"},
        {131, "WEIGHT", ToQColor(clInfoBk), red, "dangerous goods"},
        {134, "WEIGHT", ToQColor(clInfoBk), {}, "not dangerous"},
        {131, "TANK_NAME", ToQColor(clScrollBar), {}, "a bulk line at a tank farm"},
        {131, "MUD_NAME", {}, QColor(Qt::blue), "another wholesaler's stock"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + ": " + c.why);
        const TCellColors got = colours(c.product, c.field);
        // An invalid colour in the table normally means that it is not checked. The line without a
        // note is the exception: there the handler must have left the brush unset, so the invalid
        // colour is compared as well.
        if (c.brush.isValid() || std::string(c.why) == "a line without one")
            EXPECT_EQ(got.Brush, c.brush) << got.Brush.name().toStdString();
        if (c.font.isValid()) EXPECT_EQ(got.FontColor, c.font) << got.FontColor.name().toStdString();
    }
    EXPECT_TRUE(colours(134, "MUD_NAME").Font.bold()) << "the mud company's own stock";
    Session->WarehouseOptionFlags.TankFarm = false;
}

// A recipe of 150 lines with directions: the picture is as tall as all of it, the
// last line and the directions included, however short the box it shows in.
TEST_F(ProductionDeskTest, ALongRecipesPictureHoldsEveryLine)
{
    AsOwner("INSERT INTO RECIPES (RECIPE_UNIQUENUM, HOUSE_UNIQUENUM, MUD_UNIQUENUM, RECIPE_NAME, RECIPE_STATUS, PICKCOMMENT) "
            "VALUES (9404, 2, 12, 'ROAD LONG', 'T', '" +
            QString("STIR WELL AND CHECK THE DENSITY BEFORE EACH ADDITION. ").repeated(4).trimmed() + "')");
    // The first line produces 150 at a weight of 180, and the 149 lines after it consume 1 each at
    // -1.16, all of them the same product, so the picture has to keep repeated products as
    // separate lines.
    for (int i = 1; i <= 150; ++i)
        AsOwner(QString("INSERT INTO RECIPEITEMS (RECIPE_UNIQUENUM, RECIPE_ENTRYNO, PROD_UNIQUENUM, MUD_UNIQUENUM, PROD_NAME, "
                        "QTY, WEIGHT) VALUES (9404, %1, %2, 12, '%3', %4, %5)")
                    .arg(i)
                    .arg(i == 1 ? 134 : 133)
                    .arg(i == 1 ? "WATER BASED MUD" : "KCL BRINE")
                    .arg(i == 1 ? 150 : -1)
                    .arg(i == 1 ? 180 : -1.16));
    Session->CurrentMudUniqueNum = 12;
    Session->CurrentMudName = "ROCKY DRILLING FLUIDS";
    UpdateSessionVars();
    TFProdMakeARecipe editor;
    QScrollArea box;
    // Far lower than the picture has to be, so a picture cut to the visible area would fail the
    // height check.
    box.resize(500, 300);
    auto* image = new QLabel;
    // The scroll area takes ownership of the label, so it is not deleted separately.
    box.setWidget(image);
    editor.DrawRecipeImage(9404, &box, image);
    ASSERT_FALSE(image->isHidden());
    // The line height is measured with a bold 7 point font scaled by the zoom setting, so the
    // limits below move with the setting instead of being fixed pixel counts.
    QFont small(QStringLiteral("Arial"));
    small.setPointSize(int(std::lround(7 * ReadScreenZoomSetting() / 100.0)));
    small.setBold(true);
    const int lineH = QFontMetrics(small).height();
    // Heading, 150 lines, the sums and the directions.
    EXPECT_GT(image->height(), 10 + 150 * lineH + 8 * lineH) << "a line is " << lineH << " pixels";
    const QImage sheet = image->pixmap().toImage();
    ASSERT_EQ(sheet.height(), image->height());
    // The directions end near the bottom, clear of its edge: not cut, not padded.
    int lastInk = -1;
    // Goes through the rows from top to bottom and notes each one that has a pixel other than
    // white, so the last note is the lowest row with ink. The leftmost pixel column is left out,
    // and -1 would mean a blank sheet.
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 1; x < sheet.width(); ++x)
            if (sheet.pixelColor(x, y) != QColor(Qt::white)) {
                lastInk = y;
                break;
            }
    // The two limits work together: with lines of 12 pixels, the last ink has to end more than 6
    // pixels and less than 72 pixels above the lower edge.
    EXPECT_LT(lastInk, sheet.height() - lineH / 2) << "the last text runs into the sheet's edge";
    EXPECT_GT(lastInk, sheet.height() - 6 * lineH) << "blank below the last text";
    Shot(image, "recipe-long-picture");
}
