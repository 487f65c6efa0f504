// The products register against the demo database: who may edit, the lookup in each sort
// state, the delete guard, the pick and every way of closing, and the bought-as actions.

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "masterdata/MudProducts.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PopupMenu.h"
#include "support/LoggedIn.h"
#include "support/SentFrames.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <gtest/gtest.h>

namespace {

// Drives the mud products form through its own handlers and checks what it leaves in the shared
// product list, in the session and on the connection. The fixture logs in as ADMIN and points the
// session at one warehouse and one mud company, which must happen before the form is opened. The
// list lives in DM->ThinProducts rather than in the form, so tests read the current row there
// after each step. Questions raised by the form are answered by a message box recorder for as long
// as its scope lasts. Changes made to the demo data itself are undone at the end of the test that
// makes them.
class MudProductsTest : public LoggedInTest {
protected:
    void SetUp() override
    {
        LoggedInTest::SetUp();
        // A fatal assertion inside Login returns only from Login; the wrapper ends SetUp too, so
        // no session is built on a failed login.
        ASSERT_NO_FATAL_FAILURE(Login("ADMIN"));
        Session->CurrentHouseUniqueNum = 1;
        Session->CurrentHouseName = "NISKU WAREHOUSE";
        Session->CurrentMudUniqueNum = 10;
        Session->MudBuySellUniqueNum = 10;
        Session->CurrentMudName = "NORTHERN MUD LTD";
        Session->CurrentProductType = "I";
        ForgetSessionVars();
        UpdateSessionVars();  // the connection's SESSION_VARS row, as the menu writes it
        ChooseWarehouseRights();
    }
    void LogOff() override
    {
        // The form is destroyed while the connection is still up, so anything it does on the way
        // out can still reach the server.
        form.reset();
        LoggedInTest::LogOff();
    }
    void Open()
    {
        // The new form is constructed before the assignment destroys the old one, so in tests that
        // call Open in a loop two forms exist for a moment. FormActivate is called by hand so that
        // the opening steps do not wait for the window system to activate the window.
        form = std::make_unique<TFMudProducts>();
        form->show();
        form->FormActivate();
    }
    // DupException casts the socket to this type without a check, so the two must change together.
    std::unique_ptr<TThinClientSocket> MakeSocket() override { return std::make_unique<TSentFramesSocket>(); }
    /// The duplicate-product exception of the road's connection. SESSION_VARS rows are the
    /// connection's own: the superuser reads its row; a lower user's connection sends only the
    /// program's statements, so below it the last value the register set on it stands in.
    QString DupException()
    {
        // The same socket means that the test's own connection is the superuser's. Only then does
        // CURRENT_CONNECTION select the register's row; asked over another socket, the query would
        // read that connection's row instead.
        if (OwnerSocket() == Socket.get()) {
            TThinClientDataSet q;
            q.SetThinClientSocket(Socket.get());
            q.SetSQLText("SELECT DUP_PRODUCT_EXCEPTION FROM SESSION_VARS WHERE USER_CONNECTION = CURRENT_CONNECTION");
            q.Open();
            return FieldText(q, "DUP_PRODUCT_EXCEPTION");
        }
        // The result is taken as the place in this list of the statement sent last: 0 is the one
        // that sets 'T'. Any other result gives an empty string, which compares equal to "" in the
        // close tests.
        const int last = static_cast<TSentFramesSocket&>(*Socket).LastOf(
            {"SET DUP_PRODUCT_EXCEPTION = 'T'", "SET DUP_PRODUCT_EXCEPTION = NULL"});
        return last == 0 ? QStringLiteral("T") : QString();
    }
    void SetCantAlter(const char* value)
    {
        // Written over the owner's connection, not the register's. The value is pasted into the
        // statement as it stands, so pass plain letters such as T or F.
        AsOwner(QStringLiteral("UPDATE MUDCOMPANY_WAREHOUSES SET CANT_ALTER_INVENTORY = '%1' "
                                        "WHERE HOUSE_UNIQUENUM = 1 AND MUD_UNIQUENUM = 10").arg(value));
    }
    // Empty until Open. LogOff releases it, before the base class ends the login.
    std::unique_ptr<TFMudProducts> form;
};

TEST_F(MudProductsTest, WhoMayEditProducts)
{
    // The first case meets all three conditions and each later one breaks exactly one of them, so
    // a failing line points to the condition that was ignored.
    struct Case {
        bool subAdmin, canEdit;
        const char* cantAlter;
        bool expected;
    } cases[] = {
        {true, true, "F", true},
        {true, false, "F", false},   // no right 24
        {false, true, "F", false},   // no right 4
        {true, true, "T", false},    // the mud company may not alter this warehouse's stock
    };
    for (const Case& c : cases) {
        // The flag and both rights are in place before Open, so the form starts under them and
        // every case gets a new form.
        SetCantAlter(c.cantAlter);
        Session->RightsBlock.Set(urSubAdmin, c.subAdmin);
        Session->RightsBlock.Set(urCanEditProducts, c.canEdit);
        Open();
        EXPECT_EQ(form->CanEditProducts(), c.expected) << c.subAdmin << c.canEdit << c.cantAlter;
        // The list follows the rights after a row change too, not only when the tab opens.
        DM->ThinProducts.Next();
        form->DBGridProductsRowChanged();
        EXPECT_EQ(DM->ThinProducts.ReadOnly, !c.expected) << c.subAdmin << c.canEdit << c.cantAlter;
        // Entering the bought-as field must not loosen or tighten the list, so ReadOnly is checked
        // a second time.
        form->DBProdBoughtNameEnter();
        EXPECT_EQ(DM->ThinProducts.ReadOnly, !c.expected);
        form->close();
    }
    // The last case leaves 'T' in the database, where it would outlive this test and take the
    // editing right from the next one.
    SetCantAlter("F");
}

TEST_F(MudProductsTest, TheSupplierButtonShowsItsWholeCaption)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\"Set Supplier and Bought as Product Name to\" is shown to Sub Admin mud-company users only");
    Open();
    // Lets the pending show and layout events run, so that the button has its final width and
    // height before it is measured.
    QCoreApplication::processEvents();
    TColorSpeedButton* b = form->BtSetSupplier;
    ASSERT_TRUE(b->isVisible());
    // The caption is wrapped to the button's width less 6 pixels, and the height of 100000 sets no
    // real limit, so the rectangle tells how tall the wrapped text needs to be. The same 6 pixels
    // are added back below: a button 40 high passes with text up to 34 high.
    const QRect text = b->fontMetrics().boundingRect(QRect(0, 0, b->width() - 6, 100000), Qt::TextWordWrap, b->Caption());
    EXPECT_LE(text.height() + 6, b->height()) << b->Caption().toStdString() << " is cut off";
}

TEST_F(MudProductsTest, LookupInEachSortState)
{
    Open();
    const QString h = "#";
    // The values run: warehouse, mud company, product type, then the patterns for name, code and
    // bought-as name, and last the status. A pattern not searched by stays "%%". The later checks
    // use mid(3) to skip the first three, which come from the session.
    EXPECT_EQ(form->LastLookupValues(), (QVariantList{1, 10, "I", "%%", "%%", "%%", "T"}));
    form->ForceLookup("BAR");
    EXPECT_EQ(form->LastLookupValues().mid(3), (QVariantList{"BAR%", "%%", "%%", "T"}));

    form->DBGridThinProductsIButtonClick();  // by code
    EXPECT_EQ(form->CodeSort(), 1);
    TThinClientDataSet q;
    q.SetThinClientSocket(OwnerSocket());
    // The Code column is as wide as the longest active code in this list plus 2: if that were
    // BAR40, five characters, the width would be 7. The query repeats the list's own warehouse,
    // company, type and status, since a longer code elsewhere must not count.
    q.SetSQLText("SELECT MAX(CHAR_LENGTH(PROD_CODE)) L FROM INVENTORY WHERE HOUSE_UNIQUENUM = 1 AND "
                 "MUD_UNIQUENUM = 10 AND PROD_TYPE = 'I' AND PROD_STATUS = 'T'");
    q.Open();
    EXPECT_EQ(form->DBGrid->Selected().value(0), QString("PROD_CODE\t%1\tCode\tF").arg(FieldInt(q, "L") + 2));
    form->ForceLookup("GEL");
    EXPECT_EQ(form->LastLookupValues().mid(3), (QVariantList{"%%", "GEL%", "%%", "T"}));
    // The name does not begin with GEL, so finding this product shows that the code was searched
    // and not the name.
    EXPECT_EQ(FieldText(DM->ThinProducts, "PROD_NAME"), "BENTONITE GEL");

    form->DBGridProductsTitleButtonClick();  // by bought-as name
    // The sort states exclude each other: choosing the bought-as name has to switch the code sort
    // off.
    EXPECT_EQ(form->CodeSort(), 0);
    EXPECT_EQ(form->BoughtSort(), 1);
    EXPECT_EQ(form->DBGrid->Selected().value(0), "PROD_NAME_PURCHASED\t30\tProduct Bought As");
    form->ForceLookup("CAU");
    EXPECT_EQ(form->LastLookupValues().mid(3), (QVariantList{"%%", "%%", "CAU%", "T"}));

    form->BTShowDeactivatedProdsClick();
    // With deactivated products shown, the status goes from "T" to "%%" and so no longer narrows
    // the list.
    EXPECT_EQ(form->LastLookupValues().value(6), "%%");
    EXPECT_EQ(form->BTShowDeactivatedProds->Caption(), "Hide Deactivated Products");
}

TEST_F(MudProductsTest, DeleteOnlyWithoutStock)
{
    REQUIRE_KIND(TRoadKind::Superuser, "Delete needs CanEditProducts: Sub Admin and Can Edit Mud Products");
    Open();
    form->ForceLookup("BARITE");
    ASSERT_EQ(FieldText(DM->ThinProducts, "PROD_NAME"), "BARITE");
    {
        // The recorder would say Yes to a delete question, so a guard that let the product through
        // would really delete it. Exactly one box shows that the refusal came alone.
        TMessageBoxRecorder boxes("Yes");
        form->BtDeleteClick();
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].Text, "Can't Delete BARITE\rIt has active Qty counts");
    }
    EXPECT_EQ(FieldText(DM->ThinProducts, "PROD_NAME"), "BARITE");
    // A refused delete must not leave a change waiting, or the next post would carry it out.
    EXPECT_FALSE(DM->ThinProducts.HasPendingChanges());

    // A duplicate has no stock: it can go, and the question names its code.
    {
        TMessageBoxRecorder boxes("Yes");
        form->Menu_Duplicate_ProductClick();
        EXPECT_EQ(boxes.Calls().at(0).Text, "Duplicate Product:\rBARITE?");
    }
    EXPECT_EQ(DupException(), "T");  // back on after the duplicate
    // The copy shares its name with the source, so only its number can tell later whether the
    // right row went.
    const int copy = FieldInt(DM->ThinProducts, "PROD_UNIQUENUM");
    EXPECT_NE(copy, 100);
    EXPECT_EQ(DM->ThinProducts.FieldByName("QTY_ONHAND")->AsFloat(), 0.0);
    EXPECT_EQ(FieldText(DM->ThinProducts, "PROD_NAME_PURCHASED"), "BARITE");
    {
        TMessageBoxRecorder boxes("Yes");
        form->BtDeleteClick();
        EXPECT_EQ(boxes.Calls().at(0).Text, "Delete Mud Product BARITE\rCode: BAR40 ?");
    }
    // The delete is posted before the copy is looked for, so the check covers the finished delete
    // and not just the click.
    form->BtPostClick();
    EXPECT_FALSE(DM->ThinProducts.Locate("PROD_UNIQUENUM", copy, {}));
}

TEST_F(MudProductsTest, EveryCloseEndsTheSameProductException)
{
    Session->CallingForm = nullptr;
    // The three ways out without a pick: the Close button, the window's own close and the Escape
    // key. The counter n, printed on failure, is the place in this list.
    const std::function<void(TFMudProducts&)> closes[] = {
        [](TFMudProducts& f) { f.BtCloseClick(); },
        [](TFMudProducts& f) { f.close(); },
        [](TFMudProducts& f) {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
            f.PToolBar->setFocus();
            QWidget* focus = QApplication::focusWidget();
            // The key goes to the focused widget, as a typed one would. If nothing in this form
            // has the focus, for example because the platform did not activate the window, the
            // form gets it directly.
            QApplication::sendEvent(focus && focus->window() == &f ? focus : static_cast<QWidget*>(&f), &esc);
        },
    };
    int n = 0;
    for (const auto& close : closes) {
        Open();
        // Opening must have switched the exception on; without this check the empty value after
        // closing would prove nothing.
        EXPECT_EQ(DupException(), "T");
        // A name left from before: closing without a pick has to clear it, or the caller would
        // take it for the user's choice.
        Session->PickedProductName = "CALLER'S";
        close(*form);
        EXPECT_FALSE(form->isVisible()) << n;
        EXPECT_EQ(DupException(), "") << n;
        EXPECT_EQ(Session->PickedProductName, "") << n;
        ++n;
    }
    // A pick keeps the product.
    Open();
    form->ForceLookup("CAUSTIC");
    form->DBGridDblClick();
    EXPECT_EQ(Session->PickedProductName, "CAUSTIC SODA");
    EXPECT_EQ(Session->PickedProductUniqueNum, 102);
    EXPECT_EQ(Session->PickedVendorUniqueNum, 30);
}

TEST_F(MudProductsTest, BoughtAsNameFromASupplier)
{
    REQUIRE_KIND(TRoadKind::Superuser, "the products popup menu (bought-as names) is a Sub Admin's only");
    // A second supplier, so that the choice pops up.
    AsOwner("INSERT INTO MUDCOMPANY_WHOLESALERS (MUD_UNIQUENUM, WHOLE_UNIQUENUM, WHOLE_NAME, WHOLE_ORDER) "
                     "VALUES (10, 11, 'PRAIRIE FLUIDS INC', '2')");
    Open();
    form->ForceLookup("BENTONITE");
    ASSERT_EQ(FieldInt(DM->ThinProducts, "PROD_UNIQUENUM"), 101);
    const int vendorBefore = FieldInt(DM->ThinProducts, "VENDOR_UNIQUENUM");
    int suppliers = 0;
    // Stands in for the popup, which would otherwise wait for a click. It notes how many suppliers
    // are offered and chooses the last; an empty menu gives no choice.
    TFMudProducts::PopupSuppliers = [&](TPopupMenu& menu, const QPoint&) -> TMenuItem* {
        suppliers = menu.Count();
        return menu.Count() ? menu.Items(menu.Count() - 1) : nullptr;
    };
    QString supplierCaption;
    bool supplierMode = false;
    // Stands in for the user in the second register, the one opened on the supplier's products.
    // Title and mode are noted here because the session is switched back by the time the menu
    // handler returns. The list is left either by a pick or, when it has no row, by closing, so
    // the handler can go on.
    TFMudProducts::ShowSupplierList = [&](TFMudProducts& list) {
        supplierCaption = list.windowTitle();
        supplierMode = QVN_Login().SupplierMode;
        list.show();
        list.ELookUp->SetLookupText("#");
        if (HasRow(&DM->ThinProducts)) list.DBGridDblClick();
        else list.close();
    };
    TMessageBoxRecorder boxes("Yes");
    form->Menu_Assign_a_Bought_as_Product_Name_from_a_SupplierClick();
    // Both hooks belong to the class and refer to this test's local variables, so left set they
    // would be called by a later test's form after those variables are gone.
    TFMudProducts::PopupSuppliers = nullptr;
    TFMudProducts::ShowSupplierList = nullptr;
    // The session is the register's own again.
    EXPECT_FALSE(Session->SupplierMode);
    EXPECT_EQ(Session->CurrentMudUniqueNum, 10);
    EXPECT_FALSE(ArchiveReadOnly);
    EXPECT_EQ(suppliers, 2);
    EXPECT_EQ(supplierCaption, "Select a Mud Product for a Bought as Product Name");
    EXPECT_TRUE(supplierMode);
    ASSERT_GE(boxes.Calls().size(), 2u);
    EXPECT_EQ(boxes.Calls()[0].Text, "Change Bought as Name for:\rBENTONITE GEL\rWeight: 40 ?");
    // The supplier's list used the same DM->ThinProducts, so the register has to load its own
    // products again and return to the row it started from.
    EXPECT_EQ(FieldInt(DM->ThinProducts, "PROD_UNIQUENUM"), 101);
    EXPECT_NE(FieldInt(DM->ThinProducts, "VENDOR_UNIQUENUM"), vendorBefore);

    // The reset puts the mud company back as its own supplier.
    form->Menu_Reset_Bought_as_Product_NameClick();
    EXPECT_EQ(FieldInt(DM->ThinProducts, "VENDOR_UNIQUENUM"), 10);
    EXPECT_EQ(FieldText(DM->ThinProducts, "PROD_NAME_PURCHASED"), "BENTONITE GEL");
    EXPECT_EQ(DupException(), "T");
    // Takes the added supplier out again, so that other tests find the demo company's suppliers as
    // they were.
    AsOwner("DELETE FROM MUDCOMPANY_WHOLESALERS WHERE MUD_UNIQUENUM = 10 AND WHOLE_UNIQUENUM = 11");
}

}  // namespace

// Shown again on the row it was left on, the register offers "Delete this Zero Qty Product"
// again for a product without stock or tickets: the show hides it, the row brings it back.
TEST_F(MudProductsTest, TheZeroProductButtonComesBackWhenShownAgainOnTheSameRow)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\"Delete this Zero Qty Product\" needs Sub Admin and Can Delete Products");
    Open();
    form->ForceLookup("BARITE");
    {
        TMessageBoxRecorder boxes("Yes");
        form->Menu_Duplicate_ProductClick();
    }
    // The copy is stored before the form is hidden, so the row is there to return to on the second
    // show.
    form->BtPostClick();
    const int copy = FieldInt(DM->ThinProducts, "PROD_UNIQUENUM");
    // On BARITE itself, which has stock, the button would rightly stay hidden, so the test stops
    // unless the copy is the current row.
    ASSERT_NE(copy, 100);
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->BTDeleteZeroProduct->isVisibleTo(form.get()));
    form->hide();
    form->show();
    form->FormActivate();
    QCoreApplication::processEvents();
    // The row must not have moved: a row change could bring the button back by itself and hide
    // what is tested here.
    ASSERT_EQ(FieldInt(DM->ThinProducts, "PROD_UNIQUENUM"), copy);
    EXPECT_TRUE(form->BTDeleteZeroProduct->isVisibleTo(form.get()));
}

TEST_F(MudProductsTest, ADuplicateOffersTheZeroProductButtonWhicheverPlaceItTakesBesideItsSource)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\"Delete this Zero Qty Product\" needs Sub Admin and Can Delete Products");
    Open();
    // The copy has its source's name and weight: which of the two the server lists first is
    // its plan's choice, so each is made to come first in turn.
    const struct {
        const char* what;
        bool ascending;
    } cases[] = {{"the copy listed after its source", true}, {"the copy listed before its source", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Name and weight are equal for both, so the product number decides. Ascending puts source
        // 100 before its later-numbered copy, descending puts the copy first.
        DM->ThinProducts.SetOrderBy(QStringLiteral("PROD_NAME,UNITWEIGHT,PROD_UNIQUENUM"));
        DM->ThinProducts.Ascending = c.ascending;
        form->ForceLookup("BARITE");
        // In the second round the first round's copy is also a BARITE, so the lookup alone might
        // stop on it; going to number 100 makes sure that the product with stock is the one
        // duplicated.
        ASSERT_TRUE(DM->ThinProducts.Locate("PROD_UNIQUENUM", 100, {}));
        QCoreApplication::processEvents();
        // Hidden on the source first, so that the button seen afterwards is due to the move to the
        // copy.
        ASSERT_FALSE(form->BTDeleteZeroProduct->isVisibleTo(form.get()));
        {
            TMessageBoxRecorder boxes("Yes");
            form->Menu_Duplicate_ProductClick();
        }
        QCoreApplication::processEvents();
        ASSERT_NE(FieldInt(DM->ThinProducts, "PROD_UNIQUENUM"), 100);
        EXPECT_TRUE(form->BTDeleteZeroProduct->isVisibleTo(form.get()));
    }
}

/// Each control's font, or each shown control's geometry, by its place in the window (its
/// menus are windows of their own).
static std::map<std::string, std::string> ByPlace(QWidget* window, bool geometry = false)
{
    std::map<std::string, std::string> byPlace;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // For geometry, controls not shown are left out, so the window must be on screen when this
        // is called, or the map comes back empty.
        if (w->window() != window || (geometry && !w->isVisible())) continue;
        const QRect r = w->geometry();
        // The key is parent name, class, own name and index among the parent's children: a QLabel
        // named L, fourth child of P, gives "P/QLabel/L/3". The index keeps unnamed siblings of
        // one class apart, but it also means that reordering children changes their keys.
        byPlace[(w->parentWidget()->objectName() + '/' + w->metaObject()->className() + '/' + w->objectName() + '/' +
                 QString::number(w->parentWidget()->children().indexOf(w)))
                    .toStdString()] =
            geometry ? QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString()
                     : w->font().toString().toStdString();
    }
    return byPlace;
}

/// Both by place, each difference named.
static void ExpectSamePlaces(const std::map<std::string, std::string>& actual,
                             const std::map<std::string, std::string>& expected)
{
    // The loop walks the expected places only, so a control that is new in the actual map shows up
    // in the count alone.
    EXPECT_EQ(actual.size(), expected.size());
    for (const auto& [place, value] : expected) {
        const auto it = actual.find(place);
        EXPECT_TRUE(it != actual.end() && it->second == value)
            << place << ": " << (it == actual.end() ? std::string("gone") : it->second) << " instead of " << value;
    }
}

TEST_F(MudProductsTest, EveryShowingHasTheFontsOfTheFirst)
{
    REQUIRE_KIND(TRoadKind::Superuser, "the superuser's own \"Qty on\" label is what this test measures");
    auto fonts = [this] { return ByPlace(form.get()); };
    // Made with its screen fonts, the register changes no font when it first shows but the
    // superuser's plain "Qty on" label's, which takes its own there.
    auto madeFonts = [&] {
        auto byPlace = fonts();
        // The slashes on both sides match the whole object name, so a control whose name merely
        // contains LQtyInitial keeps its place in the comparison.
        std::erase_if(byPlace, [](const auto& place) { return place.first.find("/LQtyInitial/") != std::string::npos; });
        return byPlace;
    };
    // Open is not used here because the fonts have to be read between construction and the first
    // show.
    form = std::make_unique<TFMudProducts>();
    const auto made = madeFonts();
    form->show();
    form->FormActivate();
    ExpectSamePlaces(madeFonts(), made);
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->LQtyInitial->isVisible());  // a superuser's "Qty on" label
    const auto first = fonts();
    // The same form is closed and shown again, not rebuilt, so a font changed anew at each showing
    // would differ from the first.
    form->close();
    form->show();
    form->FormActivate();
    QCoreApplication::processEvents();
    EXPECT_EQ(fonts(), first);
    EXPECT_FALSE(form->LQtyInitial->font().bold());
    EXPECT_EQ(form->LQtyInitial->font().family(), form->DBProdName->font().family());
}

TEST_F(MudProductsTest, TheFirstShowingIsLaidOutAsAnyLaterPassWouldLayItOut)
{
    Open();
    QCoreApplication::processEvents();
    const auto shown = ByPlace(form.get(), true);
    for (QLayout* l : form->findChildren<QLayout*>()) {
        // A disabled layout ignores activate, and its unchanged geometry would then pass without
        // having been worked out again.
        EXPECT_TRUE(l->isEnabled()) << l->objectName().toStdString();
        // A layout that is already active does nothing when activated, so each is invalidated
        // first to force a real second pass.
        l->invalidate();
    }
    for (QWidget* w : form->findChildren<QWidget*>())
        if (w->layout()) w->layout()->activate();
    QCoreApplication::processEvents();
    ExpectSamePlaces(ByPlace(form.get(), true), shown);
}

// The same name and unit weight typed again with no code and no "Bought as": the register
// asks before storing it beside the first, and the product stored shows in the list.
TEST_F(MudProductsTest, ASecondProductOfTheSameNameAndWeightIsAskedForAndListed)
{
    REQUIRE_KIND(TRoadKind::Superuser, "inserting products needs CanEditProducts: Sub Admin and Can Edit Mud Products");
    Open();
    form->ForceLookup("BARITE");
    ASSERT_EQ(FieldText(DM->ThinProducts, "PROD_NAME"), "BARITE");
    const double weight = DM->ThinProducts.FieldByName("UNITWEIGHT")->AsFloat();
    const int first = FieldInt(DM->ThinProducts, "PROD_UNIQUENUM");
    // Fills in name and weight only and does not post. The number is read from the new row while
    // it is still unposted, so the product can be looked for whichever answer follows.
    auto typeAgain = [&] {
        TMessageBoxRecorder boxes("Yes");
        form->BtInsertClick();
        DM->ThinProducts.FieldByName("PROD_NAME")->SetAsString("BARITE");
        DM->ThinProducts.FieldByName("UNITWEIGHT")->SetAsFloat(weight);
        return FieldInt(DM->ThinProducts, "PROD_UNIQUENUM");
    };
    // "No" comes first, while the list still holds just the one BARITE; after "Yes" there are two.
    const struct {
        const char* answer;
        bool stored;
    } cases[] = {{"No", false}, {"Yes", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const int added = typeAgain();
        ASSERT_NE(added, first);
        {
            // The recorder in typeAgain is gone by now, so this one alone answers the question
            // raised by the post.
            TMessageBoxRecorder boxes(c.answer);
            form->BtPostClick();
            ASSERT_FALSE(boxes.Calls().empty());
            // The question contains line breaks; simplified turns each run of white space into one
            // space, so the wording is compared and not its layout.
            const QString asked = boxes.Calls()[0].Text.simplified();
            EXPECT_TRUE(asked.startsWith("New Product: BARITE UnitWeight: 40 already present under Product Code:BAR40"))
                << asked.toStdString();
        }
        // The lookup is run again before the search, so the answer comes from the list as it loads
        // after the post, not from the row just typed.
        form->ForceLookup("#");
        EXPECT_EQ(DM->ThinProducts.Locate("PROD_UNIQUENUM", added, {}), c.stored);
        // The first product must survive both answers: refusing the second or storing it may not
        // replace the one already there.
        EXPECT_TRUE(DM->ThinProducts.Locate("PROD_UNIQUENUM", first, {}));
    }
}
