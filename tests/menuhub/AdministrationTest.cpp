// The Mud Co's tab's e-mail notices, the Prod Groups tab and " All Mud Co's".

#include "MenuHubFixture.h"

#include "app/FDBMemo.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>

namespace {

// The SQL texts further down write this same company as a literal 10, so the constant and those
// texts have to change together.
constexpr int Northern = 10;

}  // namespace

// Drives the notices through the menu but checks them through Stored, which reads the database
// over the owner's connection. A test thus compares what reached the server, not what the screen
// claims.
class AdministrationTest : public MenuHubTest {
protected:
    /// The Mud Co's tab with NORTHERN MUD LTD's row chosen.
    TFWarehousesMenu& Notices(const std::function<void()>& beforeMenu = {}, const char* user = "CLERK")
    {
        // beforeMenu runs after the login and before the form is built, so rows it inserts are
        // there when the menu reads its tables.
        TFWarehousesMenu& m = Menu(user, beforeMenu);
        m.GridWarehousesDblClick();
        m.ThinMudCompanies.Locate(QStringLiteral("MUD_NAME"), QStringLiteral("NORTHERN MUD LTD"), {});
        // Called by hand so that the list, the box and the memo belong to the company just
        // located, whatever the grid's own events did.
        m.Fill_CheckListBox_Notice_Types();
        return m;
    }
    /// The address dialog answered with text (Save) when the memo is clicked.
    void TypeAddresses(TFWarehousesMenu& m, const QString& text)
    {
        // The answer is queued before the click because the dialog runs its own event loop inside
        // the click. Queued afterwards, it would come too late and the click would wait for a
        // user.
        QTimer::singleShot(0, [text] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* memo = qobject_cast<TFDBMemo*>(w); memo && memo->isVisible()) {
                    // Replaces the whole text of the dialog, so each call gives the complete new
                    // list and not an addition to the stored one.
                    memo->Memo->setPlainText(text);
                    memo->BtSaveClick();
                }
        });
        m.Edit_Inventory_Notice_EmailClick();
    }
    /// The stored rows of the user at the warehouse for the mud company, by type.
    QMap<int, QString> Stored()
    {
        QMap<int, QString> out;
        for (const QVariantList& r :
             Rows(QStringLiteral("SELECT NOTICE_TYPE, EMAIL_ADDRESS, EMAIL_ENABLED FROM INVENTORY_NOTICES_USERS WHERE "
                                 "USER_UNIQUENUM = %1 AND HOUSE_UNIQUENUM = 1 AND MUD_UNIQUENUM = %2")
                      .arg(QVN_Login().UserUniqueNum)
                      .arg(Northern)))
            out[r[0].toInt()] = r[1].toString() + u'|' + r[2].toString();
        return out;
    }
    void Tick(TFWarehousesMenu& m, int row, bool on)
    {
        // Setting the state from code makes the list report the change as a click would, so no
        // handler is called here. The row is the position in the list and not the notice type.
        m.CheckListBox_Notice_Types->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
};

// CleanNoticeAddresses is static and works on text alone, so this test needs no login and no menu.
TEST(NoticeAddresses, CleanedAsStored)
{
    struct Case {
        const char* typed;
        const char* stored;
    };
    const Case cases[] = {
        {"O'Brien@X.com", "o'brien@x.com;"},
        {"a@b.com\tc@d.com e@f.org\nG@H.ca", "a@b.com;c@d.com;e@f.org;g@h.ca;"},
        {"a@.b;ab;x@y;  ;good@site.net", "good@site.net;"},
        {"a@b.com;c@d.com;A@B.COM", "c@d.com;a@b.com;"},
        {"ab\nx@y", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TFWarehousesMenu::CleanNoticeAddresses(QString::fromUtf8(c.typed)), QString::fromUtf8(c.stored))
            << c.typed;
}

TEST_F(AdministrationTest, NoticeTypesKeepTheirOwnNumbersAndTheirRowsFollowTheClicks)
{
    // A gap in the types: the line of type 5 stores type 5.
    TFWarehousesMenu& m = Notices([this] {
        // The demo has types 0, 1 and 2. With 5 added, the list has four lines and the last one
        // sits at row 3, so row and type differ there.
        Exec(QStringLiteral("INSERT INTO INVENTORY_NOTICE_TYPES (NOTICE_TYPE, NOTICE) VALUES (5, 'Tank below minimum')"));
    });
    // Stops the test when lines are missing, since item(3) below would then be a null pointer.
    ASSERT_EQ(m.CheckListBox_Notice_Types->count(), 4);
    EXPECT_FALSE(m.CheckListBox_Notice_Types->isHidden());
    // The number shown is the type plus one: type 0 shows as 1.
    EXPECT_EQ(m.CheckListBox_Notice_Types->item(0)->text(), QStringLiteral("1\t  \tProduct below its minimum quantity"));
    // Type 5 shows as 6. A number taken from the row would read 4 here.
    EXPECT_TRUE(m.CheckListBox_Notice_Types->item(3)->text().startsWith(QStringLiteral("6\t")));

    // A type ticked before any address: its row, address empty.
    Tick(m, 3, true);
    // Row 3 was ticked and type 5 is stored. The flag is 'F' because the e-mail box is still
    // unchecked.
    EXPECT_EQ(Stored(), (QMap<int, QString>{{5, QStringLiteral("|F")}}));
    Tick(m, 0, true);
    m.CheckBox_Email_Enabled->click();
    // Type 5 was stored with 'F' before the click, so the box has to rewrite the rows that exist
    // already and not just set the flag for later ticks.
    EXPECT_EQ(Stored(), (QMap<int, QString>{{0, QStringLiteral("|T")}, {5, QStringLiteral("|T")}}));

    // The addresses typed later go on every row, cleaned; a quote is stored as typed.
    TypeAddresses(m, QStringLiteral("O'Brien@X.com  ops@north.ca\nops@north.ca; bad@.x"));
    const QString list = QStringLiteral("o'brien@x.com;ops@north.ca;");
    EXPECT_EQ(m.Edit_Inventory_Notice_Email->toPlainText(), list);
    EXPECT_EQ(Stored(), (QMap<int, QString>{{0, list + QStringLiteral("|T")}, {5, list + QStringLiteral("|T")}}));

    // Filled again from the server: the box, the memo and the two lines.
    m.Fill_CheckListBox_Notice_Types();
    EXPECT_TRUE(m.CheckBox_Email_Enabled->isChecked());
    EXPECT_EQ(m.Edit_Inventory_Notice_Email->toPlainText(), list);
    QList<int> checked;
    for (int i = 0; i < m.CheckListBox_Notice_Types->count(); ++i)
        if (m.CheckListBox_Notice_Types->item(i)->checkState() == Qt::Checked) checked << i;
    EXPECT_EQ(checked, (QList<int>{0, 3}));

    // Unticked: its row goes; the box unchecked: 'F' on the rest.
    Tick(m, 3, false);
    m.CheckBox_Email_Enabled->click();
    // Type 5 has lost its row altogether, while type 0 keeps its addresses although its notices
    // are switched off.
    EXPECT_EQ(Stored(), (QMap<int, QString>{{0, list + QStringLiteral("|F")}}));
}

TEST_F(AdministrationTest, AddressesThatAreNoneOrTooManyAreHandledWithoutLoss)
{
    TFWarehousesMenu& m = Notices();
    Tick(m, 1, true);
    m.CheckBox_Email_Enabled->click();
    TypeAddresses(m, QStringLiteral("ops@north.ca"));
    ASSERT_EQ(Stored(), (QMap<int, QString>{{1, QStringLiteral("ops@north.ca;|T")}}));

    // Too long for the column: said so, the stored list stays.
    QString many;
    for (int i = 0; i < 30; ++i) many += QStringLiteral("user%1@north.ca ").arg(i);
    // Guards the premise of the case. Ten addresses of 15 characters with their blank and twenty
    // of 16 make 470, and as a semicolon takes the place of each blank, the cleaned list is just
    // as long.
    ASSERT_GT(many.size(), 300);
    // Empties Boxes and lets the coming box take its default button, so the size check below
    // counts this refusal alone.
    Answer(nullptr);
    TypeAddresses(m, many);
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_TRUE(Boxes[0].contains(QStringLiteral("more than the 255"))) << Boxes[0].toStdString();
    EXPECT_EQ(Stored(), (QMap<int, QString>{{1, QStringLiteral("ops@north.ca;|T")}}));
    // The memo shows the stored list again and not the refused text, so screen and database agree.
    EXPECT_EQ(m.Edit_Inventory_Notice_Email->toPlainText(), QStringLiteral("ops@north.ca;"));

    // None left: an empty list and 'F' stored, the box on screen as it was.
    TypeAddresses(m, QStringLiteral("not-an-address"));
    // The text cleans to an empty list, and a row without an address may not stay enabled. The
    // stored flag therefore turns to 'F' although the box on screen remains checked; the one
    // cannot be read off the other after this step.
    EXPECT_EQ(Stored(), (QMap<int, QString>{{1, QStringLiteral("|F")}}));
    EXPECT_TRUE(m.CheckBox_Email_Enabled->isChecked());
    EXPECT_TRUE(m.Edit_Inventory_Notice_Email->toPlainText().isEmpty());
}

TEST_F(AdministrationTest, AMudCompanyUserStoresTheirOwnNotices)
{
    TFWarehousesMenu& m = Notices({}, "MUDCO");
    ASSERT_TRUE(QVN_Login().RightsBlock.Has(urMudCompanyUser));
    // Stored asks for this company's number, so the login's current row has to be Northern or the
    // checks below would look at the wrong rows.
    ASSERT_EQ(FieldInt(m.ThinMudCompanies, "MUD_UNIQUENUM"), Northern);
    // Records any refusal, so that the check on Boxes further down can print its text when it
    // fails.
    Answer(nullptr);
    Tick(m, 0, true);
    Tick(m, 2, true);
    m.CheckBox_Email_Enabled->click();
    TypeAddresses(m, QStringLiteral("Engineer@North.ca"));
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join(u'|').toStdString();
    const QString row = QStringLiteral("engineer@north.ca;|T");
    // Types 0 and 2 were ticked first and got the flag and the addresses afterwards, so both rows
    // must end up alike.
    EXPECT_EQ(Stored(), (QMap<int, QString>{{0, row}, {2, row}}));
    Tick(m, 0, false);
    EXPECT_EQ(Stored(), (QMap<int, QString>{{2, row}}));
}

TEST_F(AdministrationTest, AGroupAssignedTwiceIsStoredOnceAndDeleteNeedsAPressedGrid)
{
    REQUIRE_KIND(TRoadKind::Customer, "the Prod Groups tab is shown to warehouse or mud-company users with Sub Admin; the demo mud company user has none");
    // A customer user of the mud company to assign groups to.
    TFWarehousesMenu& m = Menu("ADMIN", [this] {
        // Gives the company a group of its own with a number the test knows. It goes in before the
        // menu is built, and the counts below look for this number.
        Exec(QStringLiteral("INSERT INTO MUDCOMPANY_PROD_GROUPS (MUD_UNIQUENUM, PROD_GROUP_UNIQUENUM, MUD_NAME, "
                            "PROD_GROUP_NAME) VALUES (10, 880001, 'NORTHERN MUD LTD', 'FLOC AIDS')"));
    });
    // The ADMIN login is turned into a mud company user with Sub Admin in the session, since no
    // demo user of a mud company has that right.
    QVN_Login().RightsBlock.Set(urMudCompanyUser, true);
    QVN_Login().RightsBlock.Set(urSubAdmin, true);
    QVN_Login().CurrentMudUniqueNum = Northern;
    QVN_Login().CurrentMudName = QStringLiteral("NORTHERN MUD LTD");
    // A group is assigned to a customer user of the company who is no administrator. Without one
    // there is no target, so the test is skipped and not failed.
    const int users = Scalar(QStringLiteral("SELECT COUNT(*) FROM MUDCOMPANY_USERS U JOIN USERS M ON M.USER_UNIQUENUM = "
                                            "U.USER_UNIQUENUM WHERE U.MUD_UNIQUENUM = 10 AND M.IS_CUSTOMER = 'T' AND "
                                            "M.IS_ADMIN <> 'T'"))
                          .toInt();
    if (users == 0) GTEST_SKIP() << "no customer user of the demo's mud company";
    // Closed so that the page change below opens it afresh for the company just put into the
    // session.
    m.ThinMudCoProdGroups.Close();
    m.Tab_ProdGroups->SetTabVisible(true);
    m.PageControl->SetActivePage(m.Tab_ProdGroups);
    m.PageControlChange();
    EXPECT_FALSE(m.LDoubleClickOnProductGroup->isHidden());
    ASSERT_TRUE(m.ThinMudCoProdGroups.Locate(QStringLiteral("PROD_GROUP_NAME"), QStringLiteral("FLOC AIDS"), {}));
    // The assignment goes to the current row of this dataset, so its user is read before the
    // double clicks and used in the count.
    const int user = FieldInt(m.ThinMudCompany_Users, "USER_UNIQUENUM");
    Answer(nullptr);  // a refusal fails the test with its text, never waits
    m.DBGRidMudCoProdGroupsDblClick();
    // The second double click comes before any Post, when the first assignment is not yet in the
    // database. The repeat has to be noticed among the pending rows.
    m.DBGRidMudCoProdGroupsDblClick();
    m.BtPostClick();
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join(u'|').toStdString();
    const QString count = QStringLiteral("SELECT COUNT(*) FROM USER_PROD_GROUPS WHERE MUD_UNIQUENUM = 10 AND USER_UNIQUENUM = %1 "
                                         "AND PROD_GROUP_UNIQUENUM = 880001")
                              .arg(user);
    EXPECT_EQ(Scalar(count).toInt(), 1);

    // Delete without a grid pressed: nothing; with the assigned grid pressed: the assignment.
    ASSERT_TRUE(m.ThinUserProdGroups.Locate(QStringLiteral("PROD_GROUP_NAME"), QStringLiteral("FLOC AIDS"), {}));
    // ProdGroupGridPressed tells Delete which grid is meant. The Post that follows would carry a
    // deletion to the server, so a count still at 1 shows that none was made.
    m.BtDeleteClick();
    AnswerYes();
    m.BtPostClick();
    EXPECT_EQ(Scalar(count).toInt(), 1);
    // Located again because the Post in between may have left another row current.
    ASSERT_TRUE(m.ThinUserProdGroups.Locate(QStringLiteral("PROD_GROUP_NAME"), QStringLiteral("FLOC AIDS"), {}));
    m.DBGridMudCompaniesMouseDown();
    m.BtDeleteClick();
    m.BtPostClick();
    EXPECT_EQ(Scalar(count).toInt(), 0);
    // The mark is used up by one deletion, so the next Delete needs a new press.
    EXPECT_EQ(m.ProdGroupGridPressed, 0);

    // A read-only archive assigns nothing.
    ArchiveReadOnly = true;
    m.DBGRidMudCoProdGroupsDblClick();
    // Looks at the dataset and not at the server, because no Post follows: even a pending
    // assignment would count as a failure. IsEmpty goes first, so Locate runs on a filled dataset
    // only.
    EXPECT_TRUE(m.ThinUserProdGroups.IsEmpty() || !m.ThinUserProdGroups.Locate(QStringLiteral("PROD_GROUP_NAME"),
                                                                                   QStringLiteral("FLOC AIDS"), {}));
}

TEST_F(AdministrationTest, TheProdGroupsTabIsMadeAtItsFirstOpeningStyledAsTheRest)
{
    REQUIRE_KIND(TRoadKind::Customer, "the Prod Groups tab is shown to warehouse or mud-company users with Sub Admin");
    TFWarehousesMenu& m = Menu("ADMIN");
    m.GridWarehousesDblClick();
    // Searched by object name among the menu's children, which shows whether the grid exists yet
    // at all.
    EXPECT_FALSE(m.findChild<TwwDBGrid*>(QStringLiteral("DBGRidMudCoProdGroups"))) << "made with the menu";
    m.Tab_ProdGroups->SetTabVisible(true);
    QTabBar* tabs = m.PageControl->tabBar();
    // A real click on the tab, unlike SetActivePage with a handler called by hand, checks that the
    // page change itself leads to the making of the grid.
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(m.Tab_ProdGroups->PageIndex()).center());
    QCoreApplication::processEvents();
    ASSERT_EQ(m.PageControl->ActivePage(), m.Tab_ProdGroups);
    auto* groups = m.findChild<TwwDBGrid*>(QStringLiteral("DBGRidMudCoProdGroups"));
    ASSERT_TRUE(groups);
    EXPECT_TRUE(groups->isVisible());
    // This grid comes into being after the others got their font, so it has to be given the same
    // one separately.
    EXPECT_EQ(groups->font(), m.GridWarehouses->font());
    EXPECT_TRUE(m.ThinMudCoProdGroups.Active());
}

TEST_F(AdministrationTest, AllMudCompaniesListsEveryCompanyOnce)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\" All Mud Co's\" is shown to the superuser only");
    TFWarehousesMenu& m = Menu("ADMIN");
    m.PageControl->SetActivePage(m.Tab_WarehouseReports);
    m.PageControlChange();
    m.RunReportButton(QStringLiteral("BtAllMudCos"), m.Button(QStringLiteral("BtAllMudCos")));
    EXPECT_FALSE(ReportInProgress);
    // The fixture's preview factory adds one text for each report previewed, so the size is the
    // number of reports run.
    ASSERT_EQ(PdfTexts.size(), 1);
    EXPECT_TRUE(PdfNames[0].startsWith(QStringLiteral("AllMudCompanies")));
    const QString text = PdfTexts[0];
    EXPECT_TRUE(text.contains(QStringLiteral("All Mudcompanies / Customers")));
    EXPECT_TRUE(text.contains(QStringLiteral("Mud Co / Customer")));
    const QList<QVariantList> companies = Rows(QStringLiteral("SELECT MUD_NAME FROM MUDCOMPANIES"));
    // Keeps the loop below from passing on an empty or nearly empty table.
    ASSERT_GT(companies.size(), 3);
    for (const QVariantList& c : companies) EXPECT_TRUE(text.contains(c[0].toString())) << c[0].toString().toStdString();
    // Finding each name in the text does not rule out a company listed twice; the equal number of
    // records does.
    EXPECT_EQ(m.ThinAllMudCos.RecordCount(), companies.size());

    // Refused while another report runs.
    ReportInProgress = true;
    m.BtAllMudCosClick(nullptr);
    // Still the one report from before: the click returned without a preview.
    EXPECT_EQ(PdfTexts.size(), 1);
    ReportInProgress = false;
}

TEST_F(AdministrationTest, TheAdministrationTabCarriesTheRegisterButtons)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\"Maintain Warehouses\" is shown to the superuser and to sub-admin staff only");
    TFWarehousesMenu& m = Menu("ADMIN");
    // Kept as a pointer because the panel moves between two parents, and both checks must speak of
    // the same widget.
    QWidget* panel = m.BtMaintainWareHouses->parentWidget();
    ASSERT_TRUE(m.Tab_Admin->TabVisible());
    m.PageControl->SetActivePage(m.Tab_Admin);
    m.PageControlChange();
    EXPECT_EQ(panel->parentWidget(), m.Tab_Admin);
    // Qt hides a widget when its parent changes, so the panel has to be shown again after each
    // move. The same check follows the way back.
    EXPECT_TRUE(m.BtMaintainWareHouses->isVisible());
    EXPECT_TRUE(m.Tab_Prefixes->TabVisible());
    m.BtCloseClick();
    EXPECT_EQ(m.PageControl->ActivePage(), m.Tab_Warehouses);
    EXPECT_EQ(panel->parentWidget(), m.PAllTickets);
    EXPECT_TRUE(m.BtMaintainWareHouses->isVisible());
}
