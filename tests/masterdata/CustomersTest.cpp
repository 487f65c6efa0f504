// The customer directory against the demo server: its kind by the tab caption, the block
// flags by desk code, statuses per warehouse, the account ids, and the names it refuses.

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "masterdata/CustAccountIDs.h"
#include "masterdata/Customers.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "support/LoggedIn.h"
#include "TextsFit.h"
#include "support/WidgetInput.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Tests the customer directory window in its two roles, as a register that edits and as a picker
// that returns a name through Session->PickedCustomerName. The tab caption given before the window
// is shown decides which kind of company it handles and which right editing needs. The windows
// work on the shared list DM->ThinCustomers, so the order in which a test looks up, edits and
// reopens that list matters. SetUp logs in and sets the warehouse and mud company; Open, LookUp
// and Create then do the steps that most tests begin with. Message boxes are answered by a
// recorder, which also keeps their texts for checking.
const QString CR = QStringLiteral("\r");

class CustomersTest : public LoggedInTest {
protected:
    void SetUp() override
    {
        LoggedInTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Login("ADMIN"));
        Session->CurrentHouseUniqueNum = 1;
        Session->CurrentHouseName = QStringLiteral("NISKU WAREHOUSE");
        Session->CurrentMudUniqueNum = 10;
        Session->CurrentMudName = QStringLiteral("NORTHERN MUD LTD");
        // The Session fields above have to be filled first, because UpdateSessionVars passes them
        // on. Forgetting comes in between, so that values remembered from the previous connection
        // are not taken for already sent.
        ForgetSessionVars();  // a new connection, perhaps at the old one's address
        UpdateSessionVars();
        ChooseWarehouseRights();
        // Open passes this plain widget as the owner in register mode, under the menu window's
        // object name.
        Menu.setObjectName(QStringLiteral("FWarehousesMenu"));
    }
    void LogOff() override
    {
        // Both windows go before the connection does. The account id check is reached through a
        // function and outlives the windows, so it is cleared by hand to keep an unanswered change
        // out of the next test.
        Window.reset();
        Accounts.reset();
        AccountIdCheck().Clear();
        LoggedInTest::LogOff();
    }
    /// The register as the menu opens it, or (register false) the picker of a desk.
    TFCustomers& Open(const QString& caption = QStringLiteral("Customers"), bool registerMode = true)
    {
        // The old window is destroyed before the new one is built. A plain assignment would build
        // the new one first, and for a moment two windows would share DM->ThinCustomers.
        Window.reset();
        Window = std::make_unique<TFCustomers>(registerMode ? &Menu : nullptr);
        // Set before show, since the kind, the rights and the column title are taken from this
        // caption.
        Window->TabPick->SetCaption(caption);
        Window->show();
        return *Window;
    }
    /// Lists the rows whose name starts with text; false when none.
    bool LookUp(const QString& text)
    {
        // The lookup may leave an empty list or a neighbouring name, so the row is checked before
        // its name is read. The comparison respects case, so callers pass names as stored.
        Window->ForceLookup(text);
        return HasRow(&DM->ThinCustomers) && FieldText(DM->ThinCustomers, "MUD_NAME").startsWith(text);
    }
    /// A new customer made in the register, listed afterwards.
    void Create(const QString& name)
    {
        // The answer serves the "Create a New ..." question; any further box gets it too, and its
        // text is collected for the failure message below.
        TMessageBoxRecorder boxes(QStringLiteral("&Yes"));
        Window->BtInsertClick();
        DM->ThinCustomers.FieldByName(QStringLiteral("MUD_NAME"))->SetAsString(name);
        Window->BtPostClick();
        QString said;
        for (const auto& c : boxes.Calls()) said += c.Text + " | ";
        // A failed ASSERT leaves just this helper, not the test, which is why callers wrap Create
        // in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(LookUp(name)) << name.toStdString() << " " << said.toStdString();
    }
    // Declared before the two windows and so destroyed after them, as they are given it as owner.
    QWidget Menu;
    std::unique_ptr<TFCustomers> Window;
    std::unique_ptr<TFCustAccountIDs> Accounts;
};

// Several captions lead to one kind: "Customer" and "Customers" agree, and "Transfer" opens the
// suppliers. "Sold To" belongs to no kind, which leaves the kind name empty, asks for the
// superuser right and ends the question with two question marks.
TEST_F(CustomersTest, KindFollowsTheTabCaption)
{
    const struct {
        const char* caption;
        const char* kind;
        int right, code;
        const char* question;
        bool rows;  // Insert and Delete offered
    } cases[] = {
        {"Customers", "Customers", urCanEditCustomers, 1, "Create a New Customer ?", true},
        {"Customer", "Customers", urCanEditCustomers, 1, "Create a New Customer ?", true},
        {"MudCo", "Mud Companies", urCanEditMudCompanies, 0, "Create a New Mud Company ?", false},
        {"Suppliers", "Suppliers", urCanEditSuppliers, 2, "Create a New Supplier ?", true},
        {"Transfer", "Suppliers", urCanEditSuppliers, 2, "Create a New Supplier ?", true},
        {"Wholesalers", "Wholesalers", urCanEditWholesalers, 3, "Create a New Wholesaler ?", true},
        {"Sold To", "", urSuperUser, 0, "Create a New Customer ??", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        TFCustomers& w = Open(QLatin1String(c.caption));
        EXPECT_EQ(w.DirectoryKind, QLatin1String(c.kind));
        EXPECT_EQ(w.EditRight, c.right);
        EXPECT_EQ(w.RequiredRightsCode, c.code);
        EXPECT_EQ(w.windowTitle(), "Customers in Warehouse: NISKU WAREHOUSE");
        EXPECT_EQ(w.BtCreateRecipes->Caption(), "Add / Edit or Delete " + QLatin1String(c.kind));
        // An empty kind gives an empty label here, while the button caption above merely loses its
        // last word and keeps the blank before it.
        EXPECT_EQ(w.LCustomerTypeShown->text(), *c.kind ? "Currently Used " + QLatin1String(c.kind) : QString());
        // offered only with the kind's edit right (the demo clerk has no wholesalers' right)
        EXPECT_EQ(w.BtInsert->isVisible(), c.rows && HasRight(c.right));
        EXPECT_EQ(w.DBGrid->Columns().at(0).Title, QLatin1String(c.caption));
        TMessageBoxRecorder boxes(QStringLiteral("&No"));
        // Called directly, so the question is checked even for kinds whose Insert button is
        // hidden, such as the mud companies. Answering No must leave the list browsing with no new
        // row.
        w.BtInsertClick();
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].Text, QLatin1String(c.question));
        EXPECT_EQ(DM->ThinCustomers.State(), dsBrowse);
        // every kind lists its rows of the directory
        EXPECT_TRUE(DM->ThinCustomers.Active() && !DM->ThinCustomers.IsEmpty());
    }
    // The supplier directory holds the mud company's suppliers, which may not be deleted.
    Open(QStringLiteral("Suppliers"));
    // BAROID is refused outright with a Retry box, whereas BOREAL, a plain customer, gets as far
    // as the delete question. Both are found in the supplier directory, so it is the row and not
    // the caption that decides.
    ASSERT_TRUE(LookUp("BAROID"));
    TMessageBoxRecorder boxes(QStringLiteral("&Retry"));
    Window->BtDeleteClick();
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].Text, "Can't delete a Mud Company or Supplier");
    EXPECT_EQ(boxes.Calls()[0].DialogType, mtError);
    EXPECT_EQ(boxes.Calls()[0].Buttons, mbRetry);
    ASSERT_TRUE(LookUp("BOREAL"));
    boxes.SetAnswer(QStringLiteral("&No"));
    Window->BtDeleteClick();
    // The recorder goes on collecting, so the newest box is the last one, after the refusal for
    // BAROID.
    EXPECT_EQ(boxes.Calls().back().Text, "Delete Customer BOREAL OIL CORP ?");
    EXPECT_FALSE(DM->ThinCustomers.HasPendingChanges());
}

TEST_F(CustomersTest, BlockFlagsByDeskCode)
{
    REQUIRE_KIND(TRoadKind::Superuser, "the block boxes are editable for the superuser or a partner-company user only");
    const struct {
        const char* code;
        const char* field;
    } table[] = {{"DP", "BLOCK_DT"}, {"DL", "BLOCK_DT"}, {"CP", "BLOCK_CT"}, {"CL", "BLOCK_CT"}, {"SP", "BLOCK_ST"},
                 {"SL", "BLOCK_ST"}, {"MP", "BLOCK_MR"}, {"ML", "BLOCK_MR"}, {"AP", "BLOCK_AT"}, {"FP", "BLOCK_FT"},
                 {"FL", "BLOCK_FT"}, {"PP", "BLOCK_PR"}, {"TP", "BLOCK_TT"}, {"TL", "BLOCK_TT"}, {"VP", "BLOCK_VT"},
                 {"VL", "BLOCK_VT"}, {"AT", ""},         {"MR", ""},         {"PR", ""},         {"", ""}};
    // The codes are desk modes, not ticket kinds, which explains why AP leads to BLOCK_AT while AT
    // leads nowhere. Unlisted and empty codes give an empty field name, meaning that no block
    // applies.
    for (const auto& t : table) EXPECT_EQ(CustomerBlockField(QLatin1String(t.code)), QLatin1String(t.field)) << t.code;

    // The register blocks DT, TT and VT tickets for a new customer (no warehouse row yet):
    // the boxes are stored by Post.
    TFCustomers& reg = Open();
    ASSERT_NO_FATAL_FAILURE(Create(QStringLiteral("ZZ BLOCKED FOR DT")));
    // The three boxes are clicked as a user would, and nothing is stored until the Post below.
    for (int i : {0, 7, 8}) reg.CkBlock[i]->click();
    reg.BtPostClick();
    EXPECT_FALSE(reg.NeedToPost());

    // Follows from the table above: DP, TL and VL lead to the three flags just set and are
    // refused. CP and SP lead to flags left clear, and AT has no flag at all, so those picks go
    // through.
    const struct {
        const char* mode;
        bool refused;
    } desks[] = {{"DP", true}, {"CP", false}, {"TL", true}, {"VL", true}, {"SP", false}, {"AT", false}};
    for (const auto& d : desks) {
        SCOPED_TRACE(d.mode);
        // Desk mode and name have to stand before Open, because the picker starts on the named
        // customer and judges the pick by the mode.
        Session->DeskModeCode = QLatin1String(d.mode);
        Session->PickedCustomerName = QStringLiteral("ZZ BLOCKED FOR DT");
        TFCustomers& picker = Open(QStringLiteral("Customer"), false);
        ASSERT_EQ(FieldText(DM->ThinCustomers, "MUD_NAME"), "ZZ BLOCKED FOR DT");
        // the picker shows the flags but cannot change them
        picker.CkBlock[1]->click();
        EXPECT_FALSE(picker.ThinCustomer_Warehouses.HasPendingChanges());
        TMessageBoxRecorder boxes(QStringLiteral("&Press Enter to continue"));
        // The double click closes the picker either way; a refusal shows in Picked() being false
        // and in the emptied name, so callers cannot go by the window having closed.
        picker.DBGridDblClick();
        EXPECT_FALSE(picker.isVisible());
        EXPECT_EQ(picker.Picked(), !d.refused);
        if (d.refused) {
            ASSERT_EQ(boxes.Calls().size(), 1u);
            EXPECT_EQ(boxes.Calls()[0].Text, "Customer ZZ BLOCKED FOR DT" + CR + "has been blocked from making " +
                                                 QLatin1String(d.mode) + "-Tickets !");
            EXPECT_EQ(boxes.Calls()[0].DialogType, mtError);
            EXPECT_EQ(Session->PickedCustomerName, "");
        } else {
            EXPECT_TRUE(boxes.Calls().empty());
            EXPECT_EQ(Session->PickedCustomerName, "ZZ BLOCKED FOR DT");
        }
    }
    // Register mode makes no block check; every close that is not a pick leaves no name.
    Session->DeskModeCode = QStringLiteral("DP");
    // Both ways out are tried, the Close button and the window's own close, and a customer was
    // named beforehand so that the emptying can be seen.
    for (bool viaButton : {true, false}) {
        Session->PickedCustomerName = QStringLiteral("ZZ BLOCKED FOR DT");
        TFCustomers& picker = Open(QStringLiteral("Customer"), false);
        if (viaButton) picker.BtCloseClick();
        else picker.close();
        EXPECT_FALSE(picker.Picked());
        EXPECT_EQ(Session->PickedCustomerName, "");
    }
}

TEST_F(CustomersTest, ActivateAndDeactivatePerWarehouse)
{
    REQUIRE_KIND(TRoadKind::Superuser, "the activate and deactivate buttons need warehouse staff with Sub Admin");
    TFCustomers& w = Open();
    ASSERT_NO_FATAL_FAILURE(Create(QStringLiteral("ZZ STATUS TEST")));
    TMessageBoxRecorder boxes(QStringLiteral("&Press Enter to continue"));
    // Creating the customer may have left a row selected, and this check needs none.
    w.DBGrid->UnselectAll();
    w.BtDeactivateClick();
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].Text, "No Names were selected");

    // Reads the status as another warehouse sees it: the session is switched, the change is sent
    // with UpdateSessionVars, and the list is reopened for that house. The session goes back to
    // warehouse 1 afterwards, but DM->ThinCustomers keeps the rows of the house asked for, so a
    // new lookup is needed before working on the list again.
    const auto status = [&](int house) {
        Session->CurrentHouseUniqueNum = house;
        UpdateSessionVars();
        ThinOpen(&DM->ThinCustomers, {house, 10, QStringLiteral("%%"), QStringLiteral("ZZ STATUS TEST%"),
                                      QStringLiteral("%%")});
        const QString s = FieldText(DM->ThinCustomers, "MUD_STATUS");
        Session->CurrentHouseUniqueNum = 1;
        UpdateSessionVars();
        return s;
    };
    // Made at warehouse 1, the customer follows the company's status elsewhere.
    const struct {
        TColorSpeedButton* button;
        const char* answer;
        const char* here;
        const char* elsewhere;
    } steps[] = {{w.BtDeactivate, "&Yes", "F", "T"},
                 {w.BTActivate, "Yes to &All", "T", "T"},
                 {w.BtDeactivate, "&Yes", "F", "T"},
                 {w.BtDeactivate, "Yes to &All", "F", "F"},
                 {w.BTActivate, "&Yes", "T", "F"}};
    w.BTShowAllOnFileClick();  // inactive rows stay listed
    for (const auto& s : steps) {
        SCOPED_TRACE(s.button->Caption().toStdString() + " " + s.answer);
        ASSERT_TRUE(LookUp(QStringLiteral("ZZ STATUS TEST")));
        // The lookup just made the customer the current row, but the status buttons act on
        // selected rows, so it has to be selected as well.
        w.DBGrid->SelectRecord();
        boxes.SetAnswer(QLatin1String(s.answer));
        w.BTActivateOrDeactivate(s.button);
        EXPECT_EQ(boxes.Calls().back().Text,
                  "Apply " + s.button->Caption() + " to this warehouse only or all warehouses?");
        // Marks that Post has to reload the list; it stays set until Post has done so, which the
        // check after Post confirms.
        EXPECT_TRUE(w.ReopenAfterPost);
        EXPECT_TRUE(w.DBGrid->SelectedList().isEmpty());
        w.BtPostClick();
        EXPECT_FALSE(w.ReopenAfterPost);
        // Read before status() is called, because that reopens the same list and would hide
        // whether Post had reloaded it.
        EXPECT_EQ(FieldText(DM->ThinCustomers, "MUD_STATUS"), QLatin1String(s.here));  // reopened by Post
        EXPECT_EQ(status(1), QLatin1String(s.here));
        EXPECT_EQ(status(2), QLatin1String(s.elsewhere));
    }
    // Deactivated here, it leaves this warehouse's "currently used" list, not the directory.
    ASSERT_TRUE(LookUp(QStringLiteral("ZZ STATUS TEST")));
    w.DBGrid->SelectRecord();
    boxes.SetAnswer(QStringLiteral("&Yes"));
    w.BtDeactivateClick();
    w.BtPostClick();
    w.BtShowAllActiveClick();
    EXPECT_EQ(w.LCustomerTypeShown->text(), "All Customers currently used");
    EXPECT_TRUE(w.BtDeactivate->isVisible());
    EXPECT_FALSE(LookUp(QStringLiteral("ZZ STATUS TEST")));
    w.BTShowAllOnFileClick();
    EXPECT_EQ(w.LCustomerTypeShown->text(), "All Customers on file");
    // The wildcard lets rows of either status through, which is why the deactivated customer turns
    // up again.
    EXPECT_EQ(w.CustomerStatusFilter, "%%");
    EXPECT_FALSE(w.BtDeactivate->isVisible());
    EXPECT_TRUE(LookUp(QStringLiteral("ZZ STATUS TEST")));
    EXPECT_EQ(FieldText(DM->ThinCustomers, "MUD_STATUS"), "F");
}

TEST_F(CustomersTest, AccountIdAskedOnLeavingTheRow)
{
    REQUIRE_KIND(TRoadKind::Customer, "account ids are kept by warehouse or mud-company users with Sub Admin; the demo mud company user has none");
    TFCustomers& w = Open(QStringLiteral("Customer"));
    ASSERT_TRUE(w.EAccountID->isVisible());
    // The grid moves to another row: a click, no lookup (which pending changes refuse).
    const auto go = [](const char* name) {
        return DM->ThinCustomers.Locate(QStringLiteral("MUD_NAME"), QLatin1String(name), {});
    };
    // Lists both companies used below, so that going from one to the other needs no further lookup
    // while a change is pending.
    w.ForceLookup(QStringLiteral("#"));
    // No has to come first: it must leave C1022 in place, and the second round then starts from
    // that same id. After a Yes the stored id would already be K-77.
    for (const char* answer : {"&No", "&Yes"}) {
        SCOPED_TRACE(answer);
        ASSERT_TRUE(go("KIT CREEK RESOURCES"));
        // Taken before the edit, because the question quotes the old id next to the new one.
        const QString before = w.EAccountID->text();
        w.ThinMudcompany_Customers.Edit();
        w.ThinMudcompany_Customers.FieldByName(QStringLiteral("CUST_ID"))->SetAsString(QStringLiteral("K-77"));
        TMessageBoxRecorder boxes{QString::fromLatin1(answer)};
        ASSERT_TRUE(go("PEMBINA PETROLEUM"));
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].Text, "Do you want to to apply the Customer Account ID change for Customer " + CR +
                                             "KIT CREEK RESOURCES" + CR + " from Account ID " + before + CR +
                                             " to Account ID K-77 ? ");
        EXPECT_EQ(boxes.Calls()[0].ButtonCaptions, (QStringList{"&No", "&Yes"}));
        // Neither answer leaves anything pending: Yes has stored the change and No has dropped it.
        EXPECT_FALSE(w.NeedToPost());
        ASSERT_TRUE(go("KIT CREEK RESOURCES"));
        EXPECT_EQ(w.EAccountID->text(), QLatin1String(QByteArray(answer) == "&Yes" ? "K-77" : "C1022"));
    }

    // A customer without an account id gets its row from the edit.
    ASSERT_NO_FATAL_FAILURE(Create(QStringLiteral("ZZ NEW ACCOUNT")));
    DM->ThinCustomers.Locate(QStringLiteral("MUD_NAME"), QStringLiteral("ZZ NEW ACCOUNT"), {});
    // Called by hand so that the account id is read again even when the Locate above stayed on the
    // row it was on.
    w.DBGridCustomersRowChanged();
    EXPECT_EQ(w.EAccountID->text(), "");
    // There is no account row for this customer yet, so Edit has to start one; Post then stores it
    // without the row being left and without the question.
    w.ThinMudcompany_Customers.Edit();
    w.ThinMudcompany_Customers.FieldByName(QStringLiteral("CUST_ID"))->SetAsString(QStringLiteral("N-1"));
    w.BtPostClick();
    EXPECT_FALSE(w.NeedToPost());

    // The account id window lists it and picks it without a county.
    Session->SessionCountyUniqueNum = 77;
    Session->PickedCustomerName = QStringLiteral("ZZ NEW ACCOUNT");
    Accounts = std::make_unique<TFCustAccountIDs>(&Menu);
    Accounts->show();
    ASSERT_EQ(FieldText(Accounts->ThinCustAccountIDs, "ACCOUNT_NAME"), "ZZ NEW ACCOUNT");
    EXPECT_EQ(FieldText(Accounts->ThinCustAccountIDs, "ACCOUNTID"), "N-1");
    EXPECT_EQ(Accounts->EAccountID->text(), "N-1");
    Accounts->DBGridDblClick();
    EXPECT_TRUE(Accounts->Picked());
    EXPECT_EQ(Session->PickedCustomerName, "ZZ NEW ACCOUNT");
    EXPECT_EQ(Session->SessionCountyUniqueNum, 77);
}

// The two long names mark the limit: 41 letters are refused, while "ZZ " plus 37 letters makes
// exactly 40 and is stored. A bar becomes a dash, and quotes, double dashes, semicolons and
// accents pass through unchanged.
TEST_F(CustomersTest, NamesRefusedOrKeptAsTyped)
{
    REQUIRE_KIND(TRoadKind::Customer, "editing customers needs Can Edit Customers, which the demo mud company user lacks");
    TFCustomers& w = Open();
    const struct {
        QString typed;
        QString message;  // empty: stored
        QString stored;
    } cases[] = {
        {"   ", "Customer Name Missing", ""},
        {QString(41, 'W'), "Customer Name " + QString(41, 'W') + "\ris longer than 40 characters", ""},
        {"ZZ PIPE|NAME", "", "ZZ PIPE-NAME"},
        {"ZZ O'HARA -- \"X\"; LTD", "", "ZZ O'HARA -- \"X\"; LTD"},
        {QStringLiteral("ZZ ÉNERGIE DU NORD ÇA"), "", QStringLiteral("ZZ ÉNERGIE DU NORD ÇA")},
        {QString("ZZ ") + QString(37, 'W'), "", QString("ZZ ") + QString(37, 'W')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        TMessageBoxRecorder boxes(QStringLiteral("&Yes"));
        w.BtInsertClick();
        DM->ThinCustomers.FieldByName(QStringLiteral("MUD_NAME"))->SetAsString(c.typed);
        // Changed once the create question has been answered Yes, so that a refusal at Post gets
        // Retry.
        boxes.SetAnswer(QStringLiteral("&Retry"));
        w.BtPostClick();
        if (!c.message.isEmpty()) {
            // The first box is the create question and the second the refusal.
            ASSERT_EQ(boxes.Calls().size(), 2u);
            EXPECT_EQ(boxes.Calls()[1].Text, c.message);
            // Retry keeps the row as typed; the clerk cancels it here.
            EXPECT_EQ(DM->ThinCustomers.State(), dsInsert);
            // Compared with the trimmed text, so the name of three blanks is expected to read back
            // as empty.
            EXPECT_EQ(FieldText(DM->ThinCustomers, "MUD_NAME"), c.typed.trimmed());
            // The open insert is cancelled first and the window's pending updates after it, which
            // leaves the list ready for the next case.
            DM->ThinCustomers.Cancel();
            w.DoCancelUpdates();
            EXPECT_FALSE(w.NeedToPost());
        } else {
            EXPECT_FALSE(w.NeedToPost());
            EXPECT_TRUE(LookUp(c.stored));
            EXPECT_EQ(FieldText(DM->ThinCustomers, "MUD_NAME"), c.stored);
        }
    }
}

// Without the kind's right the register is read-only and its no-right button names who may.
TEST_F(CustomersTest, WithoutTheRightTheWhoMayEditBoxAnswers)
{
    // Replaces the ADMIN login of SetUp, so the warehouse is set again for the new user.
    ASSERT_NO_FATAL_FAILURE(Login("CLERK"));
    Session->CurrentHouseUniqueNum = 1;
    Session->CurrentHouseName = QStringLiteral("NISKU WAREHOUSE");
    if (HasRight(urCanEditSuppliers) || HasRight(urSuperUser)) GTEST_SKIP() << "CLERK may edit suppliers";
    TFCustomers& w = Open(QStringLiteral("Suppliers"));
    EXPECT_FALSE(w.BtPost->isVisible());
    EXPECT_FALSE(w.BtInsert->isVisible());
    ASSERT_TRUE(w.BtCreateRecipes->isVisible());
    // The flag is set on the shared list and not on the window, so it would also bind other users
    // of the list if it outlived the window. The end of the test checks that it does not.
    EXPECT_TRUE(DM->ThinCustomers.ReadOnly);
    TMessageBoxRecorder boxes(QStringLiteral("&Press Enter to continue"));
    w.BtCreateRecipesClick();
    // Gives the box up to 20 rounds of events to appear, so a box that never comes fails the next
    // check and does not hang the test.
    for (int i = 0; i < 20 && boxes.Calls().empty(); ++i) QCoreApplication::processEvents();
    ASSERT_EQ(boxes.Calls().size(), 1u);
    // The user's name may stand between the two parts, so just the beginning and the ending are
    // compared.
    EXPECT_TRUE(boxes.Calls()[0].Text.startsWith(" Sorry ")) << boxes.Calls()[0].Text.toStdString();
    EXPECT_TRUE(boxes.Calls()[0].Text.contains(", you cannot Add / Edit or Delete Suppliers!"));
    Window.reset();
    EXPECT_FALSE(DM->ThinCustomers.ReadOnly);  // the data module's list is given back
}

// The panel beside the grid shows the grid's current row after every way the list is
// reopened: a typed lookup, a click on a row first, the show buttons.  No other row
// stays marked as selected from the list before.
TEST_F(CustomersTest, PanelFollowsTheGridAfterALookup)
{
    TFCustomers& reg = Open(QStringLiteral("Customers"));
    // The simulated clicks go to real positions in the grid, so the rows they aim at have to lie
    // inside the visible area.
    reg.resize(900, 600);
    QCoreApplication::processEvents();
    TwwDBGrid* grid = reg.DBGrid;
    const auto click = [&](int row) {
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QCoreApplication::processEvents();
    };
    // Goes through the keyboard and not ForceLookup, so that the whole path from typing to the
    // reopened list is tested. The old text is selected first and is thus replaced by the new.
    const auto type = [&](const QString& text) {
        reg.ELookUp->setFocus();
        reg.ELookUp->selectAll();
        QTest::keyClicks(reg.ELookUp, text);
        QTest::keyClick(reg.ELookUp, Qt::Key_Return);
        QCoreApplication::processEvents();
    };
    // Three things have to agree: the row the grid shows as current, the record the dataset stands
    // on, and the fields in the panel. The grid is taken as the reference, and its cells are read
    // by row number and not through the dataset's position.
    const auto expectPanelOnCurrentRow = [&](const char* step) {
        SCOPED_TRACE(step);
        const int row = grid->currentIndex().row();
        ASSERT_GE(row, 0);
        TDataSet* list = grid->DataSet();
        const QString name = grid->GridModel()->CellText(row, 0).trimmed();
        EXPECT_EQ(FieldText(*list, "MUD_NAME").trimmed(), name);
        EXPECT_EQ(reg.DBAddress->text(),
                  grid->GridModel()->CellValue(row, list->FieldByName(QStringLiteral("ADDRESS"))).toString());
        EXPECT_EQ(reg.DBCity->text(),
                  grid->GridModel()->CellValue(row, list->FieldByName(QStringLiteral("CITY"))).toString());
        // A mark kept by row number from the previous list would land on an unrelated customer,
        // and the status buttons act on marked rows.
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (r != row) EXPECT_FALSE(grid->IsSelectedRow(r)) << "row " << r << " still marked";
        // The block flags are this customer's.
        if (reg.ThinCustomer_Warehouses.Active() && !reg.ThinCustomer_Warehouses.IsEmpty())
            EXPECT_EQ(FieldInt(reg.ThinCustomer_Warehouses, "CUST_UNIQUENUM"), FieldInt(*list, "MUD_UNIQUENUM"));
    };
    ASSERT_GT(grid->model()->rowCount(), 6);
    click(5);
    expectPanelOnCurrentRow("a click on the sixth row");
    type(QStringLiteral("PR"));
    // The next click goes to the second row, so the lookup has to return at least two.
    ASSERT_GE(grid->model()->rowCount(), 2);
    expectPanelOnCurrentRow("lookup PR after the click");
    click(1);
    expectPanelOnCurrentRow("the second PR row clicked");
    reg.BTShowAllOnFileClick();
    expectPanelOnCurrentRow("the entire directory");
    type(QStringLiteral("B"));
    expectPanelOnCurrentRow("lookup B");
    // Starts from the last row of a short list before it grows to everything, where a remembered
    // row number would point at a different customer.
    click(grid->model()->rowCount() - 1);
    type(QStringLiteral("*"));
    expectPanelOnCurrentRow("everything again");
}

// The list and status buttons below the grid read in full and stand apart, at the
// window's own size, at 100 % and at 150 %.
TEST_F(CustomersTest, ListButtonsReadInFullAtEachZoom)
{
    REQUIRE_KIND(TRoadKind::Superuser, "the maintenance buttons measured here are shown to staff with Sub Admin only");
    // The zoom is shared by the whole program, so the value found here is put back at the end for
    // the tests that follow.
    const int was = ScreenZoom;
    for (const int zoom : {100, 150}) {
        SCOPED_TRACE(zoom);
        // Set before the window is built, so that its layout is made at this zoom.
        ScreenZoom = zoom;
        TFCustomers& reg = Open(QStringLiteral("Customers"));
        reg.FormActivate();  // the screen fonts, as when the window comes to the front
        // Several rounds, because laying out in the new fonts can queue further events.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        const QList<TColorSpeedButton*> buttons = {reg.BtShowAll, reg.BTActivate, reg.BtDeactivate,
                                                   reg.BtShowAllActive, reg.BTShowAllOnFile, reg.BTShowAlllUsed};
        const QRect page = reg.TabPick->rect();
        for (TColorSpeedButton* b : buttons) {
            SCOPED_TRACE(b->Caption().toStdString());
            ASSERT_TRUE(b->isVisible());
            // the caption on one line inside the button's frame
            EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->Caption()) + 6);
            EXPECT_TRUE(page.contains(b->geometry())) << b->x() << "," << b->y() << " " << b->width();
            // Buttons whose edges merely touch do not count as overlapping; a shared pixel does.
            for (TColorSpeedButton* other : buttons)
                if (other != b)
                    EXPECT_FALSE(b->geometry().intersects(other->geometry())) << other->Caption().toStdString();
        }
        Window.reset();
    }
    ScreenZoom = was;
}

// Grabs the register, a supplier picker and the account id window for a look
// (QVN_SHOT_DIR names the folder; skipped without it).
TEST_F(CustomersTest, ScreensForReview)
{
    const QString dir = qEnvironmentVariable("QVN_SHOT_DIR");
    // Without a folder there is nowhere to write the pictures, and the test makes no checks of its
    // own beyond the lookup.
    if (dir.isEmpty()) GTEST_SKIP() << "QVN_SHOT_DIR not set";
    QDir().mkpath(dir);
    const auto shot = [&](QWidget* w, const char* what) {
        w->resize(900, 560);
        for (int i = 0; i < 30; ++i) QCoreApplication::processEvents();
        w->grab().save(dir + QStringLiteral("/customers-") + QLatin1String(what) + QStringLiteral(".png"));
    };
    Session->WarehouseOptionFlags.TtRequired = true;
    Session->UseUSACounties = true;
    TFCustomers& reg = Open(QStringLiteral("Customer"));
    ASSERT_TRUE(LookUp(QStringLiteral("BOREAL")));
    reg.DBGrid->SelectRecord();
    shot(&reg, "1-register");
    reg.BTShowAllOnFileClick();
    shot(&reg, "2-register-on-file");
    Session->PickedCustomerName = QStringLiteral("BAROID");
    shot(&Open(QStringLiteral("Suppliers"), false), "3-supplier-picker");
    Window.reset();
    // Cleared so that the account id window does not start from the supplier named for the picker
    // before it.
    Session->PickedCustomerName.clear();
    Accounts = std::make_unique<TFCustAccountIDs>(&Menu);
    Accounts->show();
    shot(Accounts.get(), "4-account-ids");
}

}  // namespace

// "Create a New Customer ?" answered Yes: the name is typed into the new row, even where
// it begins like a customer already listed, and the new row stays until Post stores it.
TEST_F(CustomersTest, ANewCustomersNameIsTypedIntoTheNewRow)
{
    REQUIRE_KIND(TRoadKind::Customer, "editing customers needs Can Edit Customers, which the demo mud company user lacks");
    TFCustomers& w = Open();
    // LookUp also wants a name that begins with the text typed, which need not hold for "#", so
    // any listed row is enough here.
    ASSERT_TRUE(LookUp("#") || HasRow(&DM->ThinCustomers));
    w.activateWindow();
    const QString existing = FieldText(DM->ThinCustomers, "MUD_NAME");
    ASSERT_FALSE(existing.isEmpty());
    {
        TMessageBoxRecorder boxes(QStringLiteral("&Yes"));
        w.BtInsertClick();
    }
    QCoreApplication::processEvents();
    // The grid must hold the focus after the answer, since the keys typed next go to whatever has
    // it.
    ASSERT_EQ(QApplication::focusWidget(), w.DBGrid);
    // The first letters of a listed customer, then more.
    const QString typed = existing.left(3) + QStringLiteral(" NEWCO");
    // Typed in small letters; the editor is expected to show capitals.
    WidgetInput::TypeIntoFocus(typed.toLower());
    // The first key opens the cell editor, which takes the focus over from the grid, so the focus
    // widget is now a line edit.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor) << "no editor opened on the new row";
    EXPECT_EQ(editor->text(), typed);
    // Still inserting, so the keystrokes have not moved the list to the customer with the same
    // beginning.
    EXPECT_EQ(DM->ThinCustomers.State(), dsInsert);
    // Leaving the cell writes the text into the field, but the row itself waits for Post.
    QTest::keyClick(editor, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(FieldText(DM->ThinCustomers, "MUD_NAME"), typed);
    {
        TMessageBoxRecorder boxes(QStringLiteral("&Yes"));
        w.BtPostClick();
        QStringList said;
        for (const auto& c : boxes.Calls()) said << c.Text;
        EXPECT_TRUE(said.isEmpty()) << said.join(" | ").toStdString();
    }
    EXPECT_TRUE(LookUp(typed));
    // A listed customer's name is not retyped in the grid.
    ASSERT_TRUE(LookUp(existing));
    // The name cell can be edited while a row is being inserted; for a stored customer the model
    // withholds the editable flag.
    EXPECT_FALSE(w.DBGrid->GridModel()->flags(w.DBGrid->GridModel()->index(w.DBGrid->CurrentRow(), 0)) &
                 Qt::ItemIsEditable);
}

TEST_F(CustomersTest, TitlesAndButtonsAreNotCut)
{
    TFCustomers& w = Open();
    // Lets the window finish its layout before texts are measured against the space they have.
    QCoreApplication::processEvents();
    const QStringList cut = CutTexts(&w) + CutCellTexts(&w);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(" | ").toStdString();
}
