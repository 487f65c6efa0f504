// The mud company register against a real thinserver on the demo data: the company's
// validators and defaults, warehouse ids, copies between warehouses, ticket start
// numbers, wholesaler order and customers, and the register's own lists in the catalogue.

#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "masterdata/MudCompaniesOptions.h"
#include "platform/data/Field.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "statements/StatementRegistry.h"
#include "support/LoggedIn.h"
#include "support/RegistryTexts.h"
#include "TextsFit.h"

#include <QCoreApplication>
#include <QImage>
#include <QGroupBox>
#include <QLabel>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <ostream>
#include <set>

// Exercises the mud company register by calling its handlers directly and then reading the
// database to see what was stored. The main fixture logs in as ADMIN at warehouse 1, opens the
// form and catches message boxes that a test did not expect. Edits usually pass through three
// stages: a dataset row is posted locally, BtPostClick validates and sends it, and Scalar reads
// the result on the owner's connection. Helpers build on one another: NewCompany makes the current
// company, AssignWarehouses gives it warehouses, and many tests need both before their own steps.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Holds one open register per test. A test's own TMessageBoxRecorder takes the boxes while it
// lives; those raised outside one land in Unexpected and fail the test in LogOff.
class MudCompaniesOptionsTest : public LoggedInTest {
protected:
    void SetUp() override
    {
        LoggedInTest::SetUp();
        REQUIRE_KIND(TRoadKind::Superuser, "\"Maintain Mud Companies\" opens the register for the superuser only");
        ASSERT_NO_FATAL_FAILURE(Login("ADMIN"));
        // The warehouse is set and written to the connection before the form is built, so the
        // form's first queries already run with it.
        Session->CurrentHouseUniqueNum = 1;
        UpdateSessionVars();
        // A box no test expects is answered and reported, never left waiting for a user.
        Unexpected = std::make_unique<TMessageBoxRecorder>();
        form = new TFMudCompaniesOptions(nullptr);
        form->show();
    }
    void LogOff() override
    {
        // The QPointer is null if the form was never made or is already gone, and deleting null
        // does nothing. SetUp can end early on a failed login, hence also the test of Unexpected
        // below.
        delete form.data();
        if (Unexpected)
            for (const auto& box : Unexpected->Calls()) ADD_FAILURE() << "a box no test answered: " << box.Text.toStdString();
        Unexpected.reset();
        LoggedInTest::LogOff();
    }
    // Created before the form, so boxes raised while the form is built or shown are caught too.
    std::unique_ptr<TMessageBoxRecorder> Unexpected;

    /// One value of a statement the test sends itself (never a window's).
    QString Scalar(const QString& sql)
    {
        // Gives the first column of the first row. A statement that does not open gives an empty
        // string, which toInt() turns into 0, so a count of 0 is worth pairing with a check that
        // rows existed.
        TThinClientDataSet q;
        q.Name = QStringLiteral("TestScalar");
        q.SetSQLText(sql);
        q.SetThinClientSocket(OwnerSocket());
        if (!ThinOpen(&q, {})) return QString();
        return q.Fields()[0]->AsString();
    }

    /// A new company made through the register; the company list stays on it.
    int NewCompany(const QString& stem)
    {
        // The counter runs for the whole process and makes each name distinct, since the register
        // refuses a name already present. The first call with "RETURN TEST" in a fresh process
        // gives "RETURN TEST 1".
        static std::atomic<int> n{0};
        const QString name = stem + QStringLiteral(" %1").arg(++n);
        form->BtInsertClick();
        form->ThinMudCompanies.FieldByName(QStringLiteral("MUD_NAME"))->SetAsString(name);
        form->BtPostClick();
        // Read from the current row after the post, so it relies on the list still standing on the
        // new company.
        return FieldInt(form->ThinMudCompanies, QStringLiteral("MUD_UNIQUENUM"));
    }

    /// Opens "Warehouses" for the current company and assigns the given warehouses.
    void AssignWarehouses(std::initializer_list<std::pair<int, const char*>> houses)
    {
        // Needs a posted current company. The asserts only leave this helper, so callers wrap it
        // in ASSERT_NO_FATAL_FAILURE to stop as well.
        form->DBGridMudCompaniesDblClick();
        ASSERT_EQ(form->PageControl->ActivePage(), form->Tab_Warehouses);
        for (const auto& [house, id] : houses) {
            ASSERT_TRUE(form->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), house, {}));
            // The double click moves the located candidate into the company's own list, where
            // SetWareId then finds it by the same house number. The rows stay pending until the
            // caller runs BtPostClick.
            form->DBGridWarehousesDblClick();
            SetWareId(house, id);
        }
    }
    void SetWareId(int house, const QString& id)
    {
        TThinClientDataSet& rows = form->ThinMudCompany_Warehouses;
        ASSERT_TRUE(rows.Locate(QStringLiteral("HOUSE_UNIQUENUM"), house, {}));
        // This Post ends the row's edit in the client dataset only; the database keeps the old id
        // until BtPostClick accepts it.
        rows.Edit();
        rows.FieldByName(QStringLiteral("MUD_WARE_ID"))->SetAsString(id);
        rows.Post();
    }
    QString StoredWareId(int company, int house)
    {
        // Reads the database and not the form, so a pending or refused id never shows up here.
        return Scalar(QStringLiteral("SELECT MUD_WARE_ID FROM MUDCOMPANY_WAREHOUSES WHERE MUD_UNIQUENUM = %1 AND "
                                     "HOUSE_UNIQUENUM = %2")
                          .arg(company)
                          .arg(house));
    }

    QPointer<TFMudCompaniesOptions> form;
};

TEST_F(MudCompaniesOptionsTest, EveryListOfTheRegisterIsCataloguedAndOpens)
{
    // A dataset added to the register has to be added here too, otherwise its statement is not
    // checked against the registry.
    for (TThinClientDataSet* ds :
         {&form->ThinMudCompanies, &form->ThinMudCompaniesName, &form->ThinMudBuySells, &form->ThinMudLogosLoad,
          &form->ThinMudCompany_Warehouses, &form->ThinWarehouses, &form->ThinMud_Ware_ID, &form->ThinWareHousesPrefix,
          &form->ThinMudcoWhouseAltAddr, &form->ThinMudCos, &form->ThinMudCompany_Wholesalers, &form->ThinWholesalers,
          &form->ThinMudcompany_Customers, &form->ThinCustomers}) {
        SCOPED_TRACE(ds->Name.toStdString());
        const QString text = ds->SQL().join(u' ').simplified();
        EXPECT_TRUE(qvn::test::InRegistry(text)) << "not in the registry: " << text.toStdString();
        QVariantList values;
        for (int i = 0; i < ds->Params().Count(); ++i)
            values << (ds->Params()[i].Name().contains(QLatin1String("UNIQUENUM")) ? QVariant(10) : QVariant("%"));
        ThinOpen(ds, values);
        EXPECT_TRUE(ds->Active());
        EXPECT_TRUE(ds->LastSQLError().isEmpty()) << ds->LastSQLError().toStdString();
    }
}

TEST_F(MudCompaniesOptionsTest, NewCompanyGetsItsDefaultsAndStaysVisibleToItsCreator)
{
    // The quote, double dash, semicolon and accented letters have to arrive as plain text.
    // NewCompany appends a number, so the stored name is compared by its beginning.
    const int key = NewCompany(QStringLiteral("O'HARA -- MUD; ÉTÉ"));
    ASSERT_GT(key, 0);
    EXPECT_FALSE(form->NeedToPost());
    const QString where = QStringLiteral(" FROM MUDCOMPANIES WHERE MUD_UNIQUENUM = %1").arg(key);
    EXPECT_TRUE(Scalar("SELECT MUD_NAME" + where).startsWith(QStringLiteral("O'HARA -- MUD; ÉTÉ")));
    for (const char* flag : {"MUD_STATUS", "IS_MUDCOMPANY"}) EXPECT_EQ(Scalar(QStringLiteral("SELECT ") + flag + where), "T") << flag;
    for (const char* flag : {"CANUTEC", "MRPRINT_REQUIRED", "SEQUENTIAL_TICKETS", "USEMUDSTOCKASSUPONSECTICKETS",
                             "CREATE_SEC_DT_AS_CUST", "HAS_PURCHASE_ORDERS", "USE_PRODUCT_VALUES", "TEL_FOR_EMERGENCY",
                             "PRINT_ORIG_REF_ID", "NAVISION_TYPE", "AX_TYPE"})
        EXPECT_EQ(Scalar(QStringLiteral("SELECT ") + flag + where), "F") << flag;
    EXPECT_EQ(Scalar("SELECT UPDATED_BY" + where), "A");

    // an option box stores T and F
    form->CBPrivateInventory->click();
    // Each click flips the box and each post stores it, so the value goes to T and then back to F
    // rather than to empty.
    form->BtPostClick();
    EXPECT_EQ(Scalar("SELECT PRIVATE_INVENTORY" + where), "T");
    form->CBPrivateInventory->click();
    form->BtPostClick();
    EXPECT_EQ(Scalar("SELECT PRIVATE_INVENTORY" + where), "F");

    // reopened as a new lookup, the company is among the creator's
    form->ThinMudCompanies.Close();
    // With the dataset closed, the "*" lookup has to fetch the list anew, so the row found next
    // comes from the server and not from memory.
    form->ELookUpMudCompany->SetLookupText(QStringLiteral("*"));
    EXPECT_TRUE(form->ThinMudCompanies.Locate(QStringLiteral("MUD_UNIQUENUM"), key, {}));
}

TEST_F(MudCompaniesOptionsTest, BadCompanyNamesAreRefusedAndNothingIsKept)
{
    // An empty message means the name is accepted. "  pipe|and   blanks " loses its outer blanks,
    // has the inner run cut to one, the bar turned into a dash and the letters raised: "PIPE-AND
    // BLANKS". The 41 letters are one over the limit, and "northern mud ltd" clashes with the
    // demo's company despite its case.
    struct Case {
        QString name;
        QString message;  // empty: stored
        QString stored;
    } cases[] = {
        {"   ", "Mud Company Name Missing", ""},
        {"northern mud ltd", "MudCompany NORTHERN MUD LTD with the same Name is already present", ""},
        {QString(41, u'X'), "Mud Company Name longer than 40 characters", ""},
        {"  pipe|and   blanks ", "", "PIPE-AND BLANKS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        TMessageBoxRecorder rec;
        // Taken before the insert, so a refused name can be shown to have added no row.
        const int before = Scalar("SELECT COUNT(*) FROM MUDCOMPANIES").toInt();
        form->BtInsertClick();
        form->ThinMudCompanies.FieldByName(QStringLiteral("MUD_NAME"))->SetAsString(c.name);
        form->BtPostClick();
        if (c.message.isEmpty()) {
            EXPECT_FALSE(form->NeedToPost());
            EXPECT_TRUE(rec.Calls().empty());
            EXPECT_EQ(Scalar("SELECT COUNT(*) FROM MUDCOMPANIES WHERE MUD_NAME = '" + c.stored + "'"), "1");
        } else {
            ASSERT_EQ(rec.Calls().size(), 1u);
            EXPECT_EQ(rec.Calls()[0].Text, c.message);
            EXPECT_EQ(Scalar("SELECT COUNT(*) FROM MUDCOMPANIES").toInt(), before);
            // Retry keeps the row as typed until the clerk cancels it.
            EXPECT_EQ(form->ThinMudCompanies.State(), dsInsert);
            // Two steps are needed: Cancel drops the row still being typed, DoCancelUpdates drops
            // what is pending. Without them the next case would start on an unfinished insert.
            form->ThinMudCompanies.Cancel();
            form->DoCancelUpdates();
            EXPECT_FALSE(form->NeedToPost());
        }
    }
}

TEST_F(MudCompaniesOptionsTest, EmergencyCaptionAndPostalLabelFollowTheCountry)
{
    NewCompany(QStringLiteral("COUNTRY TEST"));
    // USA comes first and CANADA second on the same company, so the caption and label have to
    // change on an existing row and not only when it is created.
    for (const auto& [country, service, label] :
         {std::tuple{"USA", ChemtrecCaption, "Zip Code"}, std::tuple{"CANADA", CanutecCaption, "Postal Code"}}) {
        form->ThinMudCompanies.Edit();
        form->ThinMudCompanies.FieldByName(QStringLiteral("COUNTRY"))->SetAsString(QLatin1String(country));
        form->BtPostClick();
        // Called by hand so that the caption and label are refreshed from the posted row before
        // they are read.
        form->DSThinMudCompaniesDataChange();
        EXPECT_EQ(form->CBCanutec->text(), service + " only, no House 24 Hours Emergency Number") << country;
        EXPECT_EQ(form->LPostalCode->text(), QLatin1String(label)) << country;
    }
}

TEST_F(MudCompaniesOptionsTest, WarehouseIdsAreCleanedAndUniquePerCompany)
{
    const int company = NewCompany(QStringLiteral("WARE ID TEST"));
    // Both ids are typed in lower case and one holds a bar; they are stored as "A-B" and "GP",
    // which is the state every case below starts from.
    ASSERT_NO_FATAL_FAILURE(AssignWarehouses({{1, "a|b"}, {2, "gp"}}));
    TMessageBoxRecorder rec;
    form->BtPostClick();
    EXPECT_TRUE(rec.Calls().empty());
    EXPECT_EQ(StoredWareId(company, 1), "A-B");
    EXPECT_EQ(StoredWareId(company, 2), "GP");

    // id1 goes to warehouse 1 and id2 to warehouse 2. In the first two cases both ids are equal
    // once capitalised; "TOOLONG" has 7 characters against a limit of 4; three blanks count as
    // missing.
    struct Case {
        QString id1, id2;
        QString message;
    } cases[] = {
        {"A-B", "a-b", "Warehouse ID A-B\rAlready assigned to NISKU WAREHOUSE"},  // against the stored row
        {"ZZ", "zz", "Warehouse ID ZZ\rAlready assigned to NISKU WAREHOUSE"},     // two pending rows
        {"A-B", "   ", "Warehouse ID Missing"},
        {"A-B", "TOOLONG", "Warehouse ID TOOLONG\rlonger than 4 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id2.toStdString());
        TMessageBoxRecorder refused;
        // Row 1 is touched only when its id differs from the stored one. With "A-B" it stays
        // unedited and the clash is with a stored row; with "ZZ" both rows are pending and the
        // clash is between two edits.
        if (c.id1 != StoredWareId(company, 1)) SetWareId(1, c.id1);
        SetWareId(2, c.id2);
        form->BtPostClick();
        ASSERT_EQ(refused.Calls().size(), 1u);
        EXPECT_EQ(refused.Calls()[0].Text, c.message);
        // A refusal stores none of the batch: in the "ZZ" case warehouse 1 keeps "A-B" although
        // the message complains about the second row.
        EXPECT_EQ(StoredWareId(company, 1), "A-B");
        EXPECT_EQ(StoredWareId(company, 2), "GP");
        // A refused edit of an existing row stays pending, so it is dropped here to bring both
        // rows back to "A-B" and "GP".
        form->DoCancelUpdates();
    }
    // swapping two ids in one Post is no clash
    SetWareId(1, "GP");
    // Until this line both rows hold "GP". The clash check therefore has to compare the final
    // pending ids with each other, not each one with what is stored.
    SetWareId(2, "A-B");
    form->BtPostClick();
    EXPECT_EQ(StoredWareId(company, 1), "GP");
    EXPECT_EQ(StoredWareId(company, 2), "A-B");
}

TEST_F(MudCompaniesOptionsTest, ARefusedNewAssignmentReturnsToTheAvailableWarehouses)
{
    NewCompany(QStringLiteral("RETURN TEST"));
    ASSERT_NO_FATAL_FAILURE(AssignWarehouses({{1, "RT"}}));
    // "RT" is stored first, so the later "rt" clashes with an accepted assignment.
    form->BtPostClick();
    ASSERT_TRUE(form->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), 2, {}));
    form->DBGridWarehousesDblClick();
    SetWareId(2, "rt");
    // An assigned warehouse leaves the available list at once, before anything is posted.
    EXPECT_FALSE(form->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), 2, {}));
    TMessageBoxRecorder rec;
    form->BtPostClick();
    ASSERT_EQ(rec.Calls().size(), 1u);
    // Unlike a refused edit of an existing row, a refused new assignment is undone by the refusal
    // itself: nothing is pending and no DoCancelUpdates is needed.
    EXPECT_FALSE(form->NeedToPost());
    EXPECT_FALSE(form->ThinMudCompany_Warehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), 2, {}));
    EXPECT_TRUE(form->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), 2, {}));
}

TEST_F(MudCompaniesOptionsTest, CopiesNeedTwoDifferentWarehouses)
{
    NewCompany(QStringLiteral("COPY ENDS TEST"));
    ASSERT_NO_FATAL_FAILURE(AssignWarehouses({{1, "CE"}, {2, "CF"}}));
    form->BtPostClick();
    const int carriersBefore = Scalar("SELECT COUNT(*) FROM WAREHOUSE_CAR_LINK").toInt();
    // The handler acts on the dataset's current row, so the row is located first. Successive
    // clicks choose the source and then the target.
    auto click = [&](int house) {
        ASSERT_TRUE(form->ThinMudCompany_Warehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), house, {}));
        form->DBGridMudCompany_WarehousesMouseDown();
    };
    struct Case {
        const char* what;
        std::vector<int> clicks;
    } cases[] = {{"no source", {}}, {"same warehouse twice", {1, 1}}};
    for (const Case& c : cases) {
        // Zero stands for no source chosen, so each case begins its clicks afresh.
        form->FromHouseUniqueNum = 0;
        for (int h : c.clicks) click(h);
        // The three copies that need both ends are run through member pointers; each has to stop
        // with a single error box before it asks anything.
        for (void (TFMudCompaniesOptions::*copy)() : {&TFMudCompaniesOptions::BTCopySubClick,
                                                      &TFMudCompaniesOptions::BTCopyCustClick,
                                                      &TFMudCompaniesOptions::BtCopyCarrierClick}) {
            TMessageBoxRecorder rec;
            (form->*copy)();
            ASSERT_EQ(rec.Calls().size(), 1u) << c.what;
            EXPECT_EQ(rec.Calls()[0].DialogType, mtError) << c.what;
            EXPECT_TRUE(rec.Calls()[0].Text.contains(QLatin1String("click the source warehouse, then the target")));
        }
    }
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM WAREHOUSE_CAR_LINK").toInt(), carriersBefore);
}

TEST_F(MudCompaniesOptionsTest, EachCopyRunsAfterItsThreeQuestions)
{
    // Northern Mud: stock, customers and carriers at Nisku, copied to Grande Prairie.
    form->ThinMudCompanies.Locate(QStringLiteral("MUD_UNIQUENUM"), 10, {});
    // Opens the warehouses of company 10, whose rows the clicks below choose from.
    form->DBGridMudCompaniesDblClick();
    auto click = [&](int house) {
        ASSERT_TRUE(form->ThinMudCompany_Warehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), house, {}));
        form->DBGridMudCompany_WarehousesMouseDown();
    };
    click(1);
    click(2);
    EXPECT_EQ(form->FromHouseUniqueNum, 1);
    EXPECT_EQ(form->ToHouseUniqueNum, 2);
    EXPECT_EQ(form->LToWH->text(), "To WH GRANDE PRAIRIE TANK FARM");

    // "No" at the third question copies nothing
    {
        int asked = 0;
        // A hook rather than a recorder, because the answer depends on the question: Yes to the
        // first two and No to the last.
        TMessageBoxHook previous = SetMessageBoxHook([&](TMessageDialog& d) {
            ++asked;
            return d.Text() == QLatin1String("Are you really sure?") ? mrNo : mrYes;
        });
        const QString before = Scalar("SELECT COUNT(*) FROM WAREHOUSE_CAR_LINK WHERE HOUSE_UNIQUENUM = 2");
        form->BtCopyCarrierClick();
        // The hook holds a reference to the local counter, so the previous one goes back before
        // the block ends.
        SetMessageBoxHook(previous);
        EXPECT_EQ(asked, 3);
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM WAREHOUSE_CAR_LINK WHERE HOUSE_UNIQUENUM = 2"), before);
    }
    // Statement is the beginning of the second question, which shows the SQL about to run. Check
    // counts the source rows that have no counterpart at warehouse 2, so 0 means everything was
    // copied.
    struct Case {
        void (TFMudCompaniesOptions::*copy)();
        QString firstQuestion, statement, completion, check;
    } cases[] = {
        {&TFMudCompaniesOptions::BTCopySubClick,
         "Populate Inventory from warehouse \rNISKU WAREHOUSE\rto warehouse \rGRANDE PRAIRIE TANK FARM\r at Zero balance?",
         "SELECT * FROM POPULATE_DUP_INVENTORY (1,10,2,10)",
         "Population Completed",
         "SELECT COUNT(*) FROM INVENTORY I WHERE I.HOUSE_UNIQUENUM = 1 AND I.MUD_UNIQUENUM = 10 AND NOT EXISTS (SELECT 1 "
         "FROM INVENTORY J WHERE J.HOUSE_UNIQUENUM = 2 AND J.MUD_UNIQUENUM = 10 AND J.PROD_NAME = I.PROD_NAME)"},
        {&TFMudCompaniesOptions::BTCopyCustClick,
         "Copy Customers from warehouse \rNISKU WAREHOUSE\rto warehouse \rGRANDE PRAIRIE TANK FARM\r ?",
         "Insert into Mudcompanies_Active  select distinct ma.mud_uniquenum, 2 from mudcompanies_active ma  where "
         "ma.house_uniquenum = 1 and not exists",
         "Customer Copying Completed",
         "SELECT COUNT(*) FROM MUDCOMPANIES_ACTIVE A WHERE A.HOUSE_UNIQUENUM = 1 AND NOT EXISTS (SELECT 1 FROM "
         "MUDCOMPANIES_ACTIVE B WHERE B.HOUSE_UNIQUENUM = 2 AND B.MUD_UNIQUENUM = A.MUD_UNIQUENUM)"},
        {&TFMudCompaniesOptions::BtCopyCarrierClick,
         "Copy Carriers from warehouse \rNISKU WAREHOUSE\rto warehouse \rGRANDE PRAIRIE TANK FARM\r ?",
         "Insert into Warehouse_Car_Link  select distinct 2, ma.house_name,",
         "Carrier Copying Completed",
         "SELECT COUNT(*) FROM WAREHOUSE_CAR_LINK A WHERE A.HOUSE_UNIQUENUM = 1 AND NOT EXISTS (SELECT 1 FROM "
         "WAREHOUSE_CAR_LINK B WHERE B.HOUSE_UNIQUENUM = 2 AND B.CARRIER_UNIQUENUM = A.CARRIER_UNIQUENUM)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.completion.toStdString());
        TMessageBoxRecorder rec;
        (form->*c.copy)();
        // Three questions and the completion make four boxes; an error box in between would change
        // the count or the last text.
        ASSERT_EQ(rec.Calls().size(), 4u);
        EXPECT_EQ(rec.Calls()[0].Text, c.firstQuestion);
        EXPECT_TRUE(rec.Calls()[1].Text.startsWith(c.statement)) << rec.Calls()[1].Text.toStdString();
        EXPECT_EQ(rec.Calls()[2].Text, "Are you really sure?");
        EXPECT_EQ(rec.Calls()[3].Text, c.completion);
        EXPECT_EQ(Scalar(c.check), "0");
    }
    // the copied carrier links name their own warehouse
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM WAREHOUSE_CAR_LINK WHERE HOUSE_UNIQUENUM = 2 AND HOUSE_NAME IS DISTINCT FROM "
                     "'GRANDE PRAIRIE TANK FARM'"),
              "0");
    // Shows that links were really copied; the count of wrongly named links above would also be 0
    // for a warehouse without links.
    EXPECT_GT(Scalar("SELECT COUNT(*) FROM WAREHOUSE_CAR_LINK WHERE HOUSE_UNIQUENUM = 2").toInt(), 0);

    // the logo copy needs no source
    form->FromHouseUniqueNum = 0;
    TMessageBoxRecorder rec;
    form->BtCopyLogoClick();
    ASSERT_EQ(rec.Calls().size(), 4u);
    // Only the source was cleared. The target is still warehouse 2 from the earlier clicks, and
    // the picture comes from the current company.
    EXPECT_EQ(rec.Calls()[0].Text,
              "Copy Logo from MudCompany \rNORTHERN MUD LTD\ras Warehouse Logo \rGRANDE PRAIRIE TANK FARM\r ?");
    EXPECT_EQ(rec.Calls()[3].Text, "Logo Copying Completed");
    // COALESCE turns a missing logo into -1 on both sides, so the comparison also holds when the
    // company has none.
    EXPECT_EQ(Scalar("SELECT COALESCE(W.LOGOSIZE, -1) FROM WAREHOUSES W WHERE W.HOUSE_UNIQUENUM = 2"),
              Scalar("SELECT COALESCE(M.LOGOSIZE, -1) FROM MUDCOMPANIES M WHERE M.MUD_UNIQUENUM = 10"));
}

TEST_F(MudCompaniesOptionsTest, ARefusedCopyShowsTheRefusalAndNoCompletion)
{
    form->ThinMudCompanies.Locate(QStringLiteral("MUD_UNIQUENUM"), 10, {});
    form->DBGridMudCompaniesDblClick();
    // The first pass picks warehouse 1 as source, the second picks warehouse 2 as target.
    for (int house : {1, 2}) {
        ASSERT_TRUE(form->ThinMudCompany_Warehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), house, {}));
        form->DBGridMudCompany_WarehousesMouseDown();
    }
    // Customers and carriers of Nisku that Grande Prairie lacks.
    AsOwner("DELETE FROM MUDCOMPANIES_ACTIVE WHERE HOUSE_UNIQUENUM = 2 AND MUD_UNIQUENUM = 10");
    // RDB$DATABASE is Firebird's one-row system table, so this inserts one row at most and none
    // when the link is already there.
    AsOwner("INSERT INTO MUDCOMPANIES_ACTIVE (MUD_UNIQUENUM, HOUSE_UNIQUENUM) SELECT 10, 1 FROM RDB$DATABASE WHERE "
            "NOT EXISTS (SELECT 1 FROM MUDCOMPANIES_ACTIVE WHERE MUD_UNIQUENUM = 10 AND HOUSE_UNIQUENUM = 1)");
    // With the target emptied, the carrier copy has rows to insert and so reaches the trigger.
    AsOwner("DELETE FROM WAREHOUSE_CAR_LINK WHERE HOUSE_UNIQUENUM = 2");
    // The server fails whatever a copy writes at Grande Prairie.
    const struct {
        // Each copy writes to a different table: three insert rows, while the logo copy updates
        // the warehouse's own row.
        const char* table;
        const char* event;
    } refusing[] = {{"INVENTORY", "INSERT"},
                    {"MUDCOMPANIES_ACTIVE", "INSERT"},
                    {"WAREHOUSE_CAR_LINK", "INSERT"},
                    {"WAREHOUSES", "UPDATE"}};
    // Switched on, a write for warehouse 2 divides by zero and the server raises an error;
    // switched off, the condition 1 = 0 never holds and the write passes. CREATE OR ALTER lets the
    // second call replace the triggers under the same names. The first arg call fills %1 to %3
    // together, the next one the number in %4.
    auto refuse = [&](bool on) {
        int n = 0;
        for (const auto& r : refusing)
            AsOwner(QStringLiteral("CREATE OR ALTER TRIGGER TEST_COPY_REFUSED_%4 FOR %1 ACTIVE BEFORE %2 POSITION 90 "
                                   "AS DECLARE X INTEGER; BEGIN IF (NEW.HOUSE_UNIQUENUM = 2 AND %3) THEN X = 1 / 0; END")
                        .arg(QLatin1String(r.table), QLatin1String(r.event), on ? "1 = 1" : "1 = 0")
                        .arg(++n));
    };
    refuse(true);
    // Runs on a failed assert as well, so no failing trigger outlives the test. The names run from
    // 1 to 4 as refuse numbers them; refuse(false) alters the triggers but leaves them in place,
    // so all four are still there to drop.
    const auto drop = qScopeGuard([&] {
        for (int n = 1; n <= int(std::size(refusing)); ++n) AsOwner(QStringLiteral("DROP TRIGGER TEST_COPY_REFUSED_%1").arg(n));
    });
    struct Case {
        void (TFMudCompaniesOptions::*copy)();
        const char* completion;
        const char* pending;  // rows a copy would add; empty for the logo
    } cases[] = {
        {&TFMudCompaniesOptions::BTCopySubClick, "Population Completed",
         "SELECT COUNT(*) FROM INVENTORY I WHERE I.HOUSE_UNIQUENUM = 1 AND I.MUD_UNIQUENUM = 10 AND NOT EXISTS (SELECT 1 "
         "FROM INVENTORY J WHERE J.HOUSE_UNIQUENUM = 2 AND J.MUD_UNIQUENUM = 10 AND J.PROD_NAME = I.PROD_NAME)"},
        {&TFMudCompaniesOptions::BTCopyCustClick, "Customer Copying Completed",
         "SELECT COUNT(*) FROM MUDCOMPANIES_ACTIVE A WHERE A.HOUSE_UNIQUENUM = 1 AND NOT EXISTS (SELECT 1 FROM "
         "MUDCOMPANIES_ACTIVE B WHERE B.HOUSE_UNIQUENUM = 2 AND B.MUD_UNIQUENUM = A.MUD_UNIQUENUM)"},
        {&TFMudCompaniesOptions::BtCopyCarrierClick, "Carrier Copying Completed",
         "SELECT COUNT(*) FROM WAREHOUSE_CAR_LINK A WHERE A.HOUSE_UNIQUENUM = 1 AND NOT EXISTS (SELECT 1 FROM "
         "WAREHOUSE_CAR_LINK B WHERE B.HOUSE_UNIQUENUM = 2 AND B.CARRIER_UNIQUENUM = A.CARRIER_UNIQUENUM)"},
        {&TFMudCompaniesOptions::BtCopyLogoClick, "Logo Copying Completed", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.completion);
        const QString before = *c.pending ? Scalar(QLatin1String(c.pending)) : QString();
        // Without rows to copy no insert would happen, the trigger would not fire and the copy
        // would rightly report completion.
        if (*c.pending) ASSERT_NE(before.toInt(), 0);
        TMessageBoxRecorder rec;
        (form->*c.copy)();
        QStringList texts;
        for (const auto& call : rec.Calls()) texts << call.Text;
        // Three questions, then the refusal and never the completion.
        ASSERT_EQ(texts.size(), 4) << texts.join(" | ").toStdString();
        EXPECT_EQ(rec.Calls()[3].DialogType, mtError) << texts[3].toStdString();
        EXPECT_NE(texts[3], QLatin1String(c.completion));
        // The same number of rows is still waiting, so the failed copy left no part of its work
        // behind.
        if (*c.pending) EXPECT_EQ(Scalar(QLatin1String(c.pending)), before);
    }
    // Once the server takes them, the same copies say they are done.
    refuse(false);
    // The counterpart of the loop above: same selection and same copies with only the triggers
    // disarmed, which ties the earlier refusals to the server's error.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.completion);
        TMessageBoxRecorder rec;
        (form->*c.copy)();
        ASSERT_EQ(rec.Calls().size(), 4u);
        EXPECT_EQ(rec.Calls()[3].Text, QLatin1String(c.completion));
        if (*c.pending) EXPECT_EQ(Scalar(QLatin1String(c.pending)), "0");
    }
}

TEST_F(MudCompaniesOptionsTest, StartNumbersMustBeWholeNumbers)
{
    const int company = NewCompany(QStringLiteral("START NO TEST"));
    ASSERT_NO_FATAL_FAILURE(AssignWarehouses({{1, "SN"}}));
    form->BtPostClick();
    // Ticket numbers belong to one warehouse of one company, so the row is chosen before the
    // double click that opens their page.
    ASSERT_TRUE(form->ThinMudCompany_Warehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), 1, {}));
    form->DBGridMudCompany_WarehousesDblClick();
    ASSERT_EQ(form->PageControl->ActivePage(), form->Tab_TicketNo);
    EXPECT_EQ(form->GBTicketNumbers->title(), "Ticket Numbering Setup for " + FieldText(form->ThinMudCompanies, "MUD_NAME"));
    const QString stored = QStringLiteral("SELECT CTSTARTNO FROM MUDCOMPANY_WAREHOUSES WHERE MUD_UNIQUENUM = %1 AND "
                                          "HOUSE_UNIQUENUM = 1").arg(company);
    // "99999999999" is made of digits only but exceeds a 32-bit integer, whose maximum is
    // 2147483647, and is refused as no whole number. "-5" does parse and gets the range message
    // instead.
    const struct {
        const char* typed;
        const char* why;
    } bad[] = {{"abc", "is not a whole number"},        {"-", "is not a whole number"},
               {"+", "is not a whole number"},          {"12x", "is not a whole number"},
               {"99999999999", "is not a whole number"}, {"-5", "cannot be below 0"}};
    for (const auto& b : bad) {
        TMessageBoxRecorder rec;
        // Index 1 is the C/T field, the one stored in CTSTARTNO.
        form->EStartNo[1]->setText(QLatin1String(b.typed));
        form->BtPostClick();
        ASSERT_EQ(rec.Calls().size(), 1u) << b.typed;
        EXPECT_EQ(rec.Calls()[0].Text, QStringLiteral("C/T Ticket Start No %1\r%2").arg(b.typed, b.why));
        EXPECT_EQ(Scalar(stored), "");
        // A refused number leaves nothing pending, so the next bad text can be typed without a
        // cancel in between.
        EXPECT_FALSE(form->NeedToPost());
    }
    form->EStartNo[1]->setText(QStringLiteral("4500"));
    form->BtPostClick();
    EXPECT_EQ(Scalar(stored), "4500");
}

TEST_F(MudCompaniesOptionsTest, TicketNumbersWaitForPendingWarehousesAndSaySo)
{
    NewCompany(QStringLiteral("PENDING NO TEST"));
    ASSERT_NO_FATAL_FAILURE(AssignWarehouses({{1, "PN"}}));
    // AssignWarehouses does not post, which is exactly the state this test needs.
    ASSERT_TRUE(form->NeedToPost());
    {
        TMessageBoxRecorder rec;
        form->DBGridMudCompany_WarehousesDblClick();
        EXPECT_EQ(form->PageControl->ActivePage(), form->Tab_Warehouses);
        ASSERT_EQ(rec.Calls().size(), 1u);
        EXPECT_TRUE(rec.Calls()[0].Text.startsWith(QLatin1String("Changes pending."))) << rec.Calls()[0].Text.toStdString();
    }
    form->BtPostClick();
    TMessageBoxRecorder rec;
    // The same double click as before; only the post in between makes it open the page.
    form->DBGridMudCompany_WarehousesDblClick();
    EXPECT_EQ(form->PageControl->ActivePage(), form->Tab_TicketNo);
    EXPECT_TRUE(rec.Calls().empty());
}

TEST_F(MudCompaniesOptionsTest, WholesalersStartWithTheCompanyAndAreNumberedInOrder)
{
    const int company = NewCompany(QStringLiteral("WHOLESALE TEST"));
    // a company not flagged as mud company: the flag is stored and the user tries again
    form->ThinMudCompanies.Edit();
    // New companies get T by default, so the flag has to be taken away and posted to reach the
    // warning below.
    form->ThinMudCompanies.FieldByName(QStringLiteral("IS_MUDCOMPANY"))->SetAsString(QStringLiteral("F"));
    form->BtPostClick();
    {
        TMessageBoxRecorder rec;
        // This first attempt only repairs the flag and reports it; the page is usable from the
        // second ShowTab on.
        form->ShowTab(form->Tab_Wholesalers);
        ASSERT_EQ(rec.Calls().size(), 1u);
        EXPECT_EQ(rec.Calls()[0].Text, QStringLiteral("Missing %1 %2\r\rSetting Is_Mudcompany Flag\rTry Again")
                                           .arg(company)
                                           .arg(FieldText(form->ThinMudCompanies, "MUD_NAME")));
        EXPECT_EQ(Scalar(QStringLiteral("SELECT IS_MUDCOMPANY FROM MUDCOMPANIES WHERE MUD_UNIQUENUM = %1").arg(company)), "T");
    }
    form->ShowTab(form->Tab_Wholesalers);
    TThinClientDataSet& rows = form->ThinMudCompany_Wholesalers;
    // Opening the page gives the company itself as its first wholesaler, at order 1.
    ASSERT_EQ(rows.RecordCount(), 1);
    EXPECT_EQ(FieldInt(rows, "WHOLE_UNIQUENUM"), company);
    EXPECT_EQ(FieldInt(rows, "WHOLE_ORDER"), 1);

    // The keys are deliberately not ascending, so the stored order shows the sequence of insertion
    // and not a sort by key.
    for (int candidate : {40, 11, 12}) {
        ASSERT_TRUE(form->ThinWholesalers.Locate(QStringLiteral("MUD_UNIQUENUM"), candidate, {}));
        // On this page the insert button takes the current candidate, so the row located above
        // decides who is added.
        form->BtInsertClick();
        EXPECT_FALSE(form->ThinWholesalers.Locate(QStringLiteral("MUD_UNIQUENUM"), candidate, {}));
    }
    form->BtPostClick();
    EXPECT_FALSE(form->NeedToPost());
    // Joins key and order of each row into one text, cast because LIST returns a blob. For a
    // company with key 57 the result is "57:1 40:2 11:3 12:4".
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CAST(LIST(WHOLE_UNIQUENUM || ':' || WHOLE_ORDER, ' ') AS VARCHAR(200)) FROM (SELECT * FROM "
                                    "MUDCOMPANY_WHOLESALERS WHERE MUD_UNIQUENUM = %1 ORDER BY WHOLE_ORDER)")
                     .arg(company)),
              QStringLiteral("%1:1 40:2 11:3 12:4").arg(company));
    // A fresh lookup of everything must still leave out those already assigned, not just the copy
    // of the list held in memory.
    form->ELookUpWholesalers->SetLookupText(QStringLiteral("*"));
    EXPECT_FALSE(form->ThinWholesalers.Locate(QStringLiteral("MUD_UNIQUENUM"), 40, {}));
}

TEST_F(MudCompaniesOptionsTest, CustomersStartWithTheCompanyAndAreAppliedAtOnce)
{
    const int company = NewCompany(QStringLiteral("CUSTOMER TEST"));
    form->ShowTab(form->Tab_Customers);
    const QString list = QStringLiteral("SELECT CAST(LIST(CUST_UNIQUENUM, ' ') AS VARCHAR(200)) FROM (SELECT * FROM MUDCOMPANY_CUSTOMERS WHERE "
                                        "MUD_UNIQUENUM = %1 ORDER BY CUST_UNIQUENUM)").arg(company);
    // Showing the page has already stored the company as its own customer; no post button was
    // pressed.
    EXPECT_EQ(Scalar(list), QString::number(company));
    ASSERT_TRUE(form->ThinCustomers.Locate(QStringLiteral("MUD_UNIQUENUM"), 20, {}));
    // Goes straight to the database, unlike the warehouse and wholesaler rows, which wait for
    // BtPostClick.
    form->DBGridCustomersDblClick();
    EXPECT_FALSE(form->NeedToPost());
    // The statement sorts by key, and 20 comes first because a new company's key is higher than
    // the demo's.
    EXPECT_EQ(Scalar(list), QStringLiteral("20 %1").arg(company));
    EXPECT_FALSE(form->ThinCustomers.Locate(QStringLiteral("MUD_UNIQUENUM"), 20, {}));

    // a candidate taken off its list reaches no apply
    ASSERT_TRUE(form->ThinCustomers.Locate(QStringLiteral("MUD_UNIQUENUM"), 21, {}));
    form->DBGridCustomers->setFocus();
    // The candidates are themselves company rows, so an applied delete would remove company 21
    // itself. The row may vanish from the list, but the post that follows must not send that.
    form->ThinCustomers.Delete();
    form->BtPostClick();
    EXPECT_FALSE(SQLErrorRaised);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM MUDCOMPANIES WHERE MUD_UNIQUENUM = 21"), "1");
}

TEST_F(MudCompaniesOptionsTest, ClosingFromAnotherTabReturnsToTheCompanies)
{
    form->ThinMudCompanies.Locate(QStringLiteral("MUD_UNIQUENUM"), 10, {});
    form->DBGridMudCompaniesDblClick();
    ASSERT_EQ(form->PageControl->ActivePage(), form->Tab_Warehouses);
    EXPECT_FALSE(form->Tab_MudCompanies->TabVisible());
    // From another page the first close is refused and only leads back to the companies; the
    // second one, further down, really closes the form.
    EXPECT_FALSE(form->close());
    EXPECT_EQ(form->PageControl->ActivePage(), form->Tab_MudCompanies);
    EXPECT_FALSE(form->Tab_Warehouses->TabVisible());
    EXPECT_TRUE(form->close());
}

}  // namespace

namespace {
/// Each tab drawn as the user sees it; saved as PNG files when QVN_SCREENSHOT_DIR is set.
TEST_F(MudCompaniesOptionsTest, EachTabDraws)
{
    // Empty when the variable is not set; the pages are then still drawn and checked, but no file
    // is written.
    const QString dir = qEnvironmentVariable("QVN_SCREENSHOT_DIR");
    form->resize(1100, 700);
    form->ThinMudCompanies.Locate(QStringLiteral("MUD_UNIQUENUM"), 10, {});
    auto shot = [&](const char* name) {
        QCoreApplication::processEvents();
        const QImage image = form->grab().toImage();
        EXPECT_FALSE(image.isNull()) << name;
        if (!dir.isEmpty()) image.save(dir + QStringLiteral("/mudco_") + QLatin1String(name) + ".png");
    };
    shot("mudcos");
    form->BtAssignSubClick();
    shot("invlocation");
    // The button above left the form on the inventory location page, so it goes back to the
    // companies before the double click.
    form->ShowTab(form->Tab_MudCompanies);
    form->DBGridMudCompaniesDblClick();
    // Choosing warehouse 1 and then 2 fills in the source and target, so the page is drawn with a
    // copy selected.
    form->ThinMudCompany_Warehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), 1, {});
    form->DBGridMudCompany_WarehousesMouseDown();
    form->ThinMudCompany_Warehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), 2, {});
    form->DBGridMudCompany_WarehousesMouseDown();
    shot("warehouses");
    form->DBGridMudCompany_WarehousesDblClick();
    shot("ticketno");
    form->ShowTab(form->Tab_Wholesalers);
    shot("wholesalers");
    form->ShowTab(form->Tab_Customers);
    shot("customers");
}
}  // namespace

namespace {
TEST_F(MudCompaniesOptionsTest, InventoryLocationIsAssignedAndResetAndShownInRedForAnother)
{
    const int company = NewCompany(QStringLiteral("LOCATION TEST"));
    // The colour is read from the edit's palette at each call, so it follows changes made after
    // this line.
    auto nameColor = [&] { return form->EMudBuySellName->palette().color(QPalette::Text); };
    form->DSThinMudCompaniesDataChange();
    EXPECT_EQ(nameColor(), QColor(Qt::black));  // a new company is its own location

    form->BtAssignSubClick();
    ASSERT_EQ(form->PageControl->ActivePage(), form->Tab_Inv_Location);
    // Another company than the new one, so the name has to turn red; 40 is the key expected in the
    // database below.
    ASSERT_TRUE(form->ThinMudBuySells.Locate(QStringLiteral("MUD_UNIQUENUM"), 40, {}));
    form->DBGridMudBuySellsDblClick();
    EXPECT_EQ(form->PageControl->ActivePage(), form->Tab_MudCompanies);
    EXPECT_EQ(FieldText(form->ThinMudCompanies, "MUDBUYSELL_NAME"), "WESTERN BARITE SUPPLY");
    // The value is in blue-green-red order with red in the lowest byte: 0xDD is a red of 221 with
    // no green or blue.
    EXPECT_EQ(nameColor(), BgrColor(0x0000DD));
    form->BtPostClick();
    const QString stored = QStringLiteral("SELECT MUDBUYSELL_UNIQUENUM FROM MUDCOMPANIES WHERE MUD_UNIQUENUM = %1").arg(company);
    EXPECT_EQ(Scalar(stored), "40");

    {
        // The recorder is given the caption of the button it answers with; here it agrees to the
        // reset.
        TMessageBoxRecorder rec(QStringLiteral("&Yes"));
        form->BtResetSubClick();
        ASSERT_EQ(rec.Calls().size(), 1u);
        EXPECT_EQ(rec.Calls()[0].Text, "Reset Inventory Location?");
    }
    EXPECT_EQ(nameColor(), QColor(Qt::black));
    form->BtPostClick();
    // Reset stores the company's own key rather than an empty value, matching the black name of a
    // new company.
    EXPECT_EQ(Scalar(stored), QString::number(company));
}

TEST_F(MudCompaniesOptionsTest, AliasesAreAddedAtAnActiveWarehouseAndDeletedAfterTheQuestion)
{
    const int company = NewCompany(QStringLiteral("ALIAS TEST"));
    ASSERT_NO_FATAL_FAILURE(AssignWarehouses({{1, "AL"}}));
    form->BtPostClick();
    ASSERT_TRUE(form->ThinMudCompany_Warehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), 1, {}));
    // Called by hand so that the buttons follow the warehouse row just located.
    form->DSThinMudCompany_WarehousesDataChange();
    EXPECT_TRUE(form->BtGridAlternateAddress->isVisibleTo(form.data()));
    {
        TMessageBoxRecorder rec(QStringLiteral("&Yes"));
        form->BtGridAlternateAddressClick();
        ASSERT_EQ(rec.Calls().size(), 1u);
        EXPECT_EQ(rec.Calls()[0].Text, "Add or Alter an alias in NISKU WAREHOUSE\rfor \r" +
                                           FieldText(form->ThinMudCompanies, "MUD_NAME"));
    }
    ASSERT_TRUE(form->ThinMudCos.Active());
    ASSERT_FALSE(form->ThinMudCos.IsEmpty());
    // Whichever company the list stands on serves as the alias; the key is kept because the
    // statements below look for it.
    const int alias = FieldInt(form->ThinMudCos, "MUD_UNIQUENUM");
    form->DBGridMudCosDblClick();
    EXPECT_TRUE(form->AliasPending);
    form->BtPostClick();  // right after an alias: posts and applies it only
    EXPECT_FALSE(form->AliasPending);
    EXPECT_FALSE(form->NeedToPost());
    const QString count = QStringLiteral("SELECT COUNT(*) FROM MUDCOMPANY_WAREHOUSE_ALT_ADDR WHERE MUD_UNIQUENUM = %1 AND "
                                         "HOUSE_UNIQUENUM = 1 AND ALT_MUD_UNIQUENUM = %2").arg(company).arg(alias);
    // The count covers company, warehouse and alias together, so 1 means stored once and for the
    // right warehouse.
    EXPECT_EQ(Scalar(count), "1");

    // Brings the alias list up to date for the current warehouse before the new row is looked for
    // in it.
    form->DSThinMudCompany_WarehousesDataChange();
    ASSERT_TRUE(form->ThinMudcoWhouseAltAddr.Locate(QStringLiteral("ALT_MUD_UNIQUENUM"), alias, {}));
    {
        TMessageBoxRecorder rec(QStringLiteral("&No"));
        // Declining leaves the stored row alone; the same call answered with Yes below removes it
        // from the database without a further post.
        form->DeleteAlias();
        ASSERT_EQ(rec.Calls().size(), 1u);
        EXPECT_TRUE(rec.Calls()[0].Text.startsWith(QStringLiteral("Delete the alias ")));
        EXPECT_EQ(Scalar(count), "1");
    }
    TMessageBoxRecorder rec(QStringLiteral("&Yes"));
    form->DeleteAlias();
    EXPECT_EQ(Scalar(count), "0");
}

TEST_F(MudCompaniesOptionsTest, LogoIsSavedAsJpegAndCleared)
{
    const int company = NewCompany(QStringLiteral("LOGO TEST"));
    QTemporaryDir dir;
    // The source is a PNG on purpose, so a JPEG signature in the database can only come from a
    // conversion.
    const QString file = dir.filePath(QStringLiteral("logo.png"));
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(file));
    ASSERT_TRUE(form->LoadLogoFile(file));
    const QString where = QStringLiteral(" FROM MUDCOMPANIES WHERE MUD_UNIQUENUM = %1").arg(company);
    {
        TMessageBoxRecorder rec(QStringLiteral("&Yes"));
        form->BtLogoSaveClick();
        // At least one box: only the question is fixed here, and further messages are allowed.
        ASSERT_GE(rec.Calls().size(), 1u);
        EXPECT_EQ(rec.Calls()[0].Text, "Update Logo?");
    }
    EXPECT_GT(Scalar("SELECT LOGOSIZE" + where).toInt(), 0);
    // JPEG data begins with the bytes FF D8. They are compared as raw octets, and the boolean
    // comes back as text whose case is levelled before the comparison.
    EXPECT_EQ(Scalar("SELECT CAST(SUBSTRING(LOGO FROM 1 FOR 2) AS VARCHAR(2) CHARACTER SET OCTETS) = x'FFD8'" + where)
                  .toLower(),
              "true");
    form->BtLogoClearClick();
    // COALESCE makes an empty size visible as -1, so clearing has to remove the value and not set
    // it to 0.
    EXPECT_EQ(Scalar("SELECT COALESCE(LOGOSIZE, -1)" + where), "-1");
}
}  // namespace

namespace {
TEST_F(MudCompaniesOptionsTest, TheSuperuserSeesHisCompaniesWhateverTheFlagAndReturnsToTheLastOne)
{
    const int company = NewCompany(QStringLiteral("NOT A MUDCO"));
    form->ThinMudCompanies.Edit();
    form->ThinMudCompanies.FieldByName(QStringLiteral("IS_MUDCOMPANY"))->SetAsString(QStringLiteral("F"));
    form->BtPostClick();
    // Stores the company as the last one used; the list opened below should then stand on it.
    WriteRegistryString(QStringLiteral("Prev_Mud_UniqueNum"), QString::number(company));
    form->ThinMudCompanies.Close();
    form->ELookUpMudCompany->SetLookupText(QStringLiteral("*"));
    // No Locate comes before this, so the key shows where the list placed itself.
    EXPECT_EQ(FieldInt(form->ThinMudCompanies, "MUD_UNIQUENUM"), company);
    // only companies linked to the user: Boreal Oil is none of ADMIN's
    EXPECT_FALSE(form->ThinMudCompanies.Locate(QStringLiteral("MUD_UNIQUENUM"), 20, {}));
    // "%" lets any flag value through, which is why the company set to F is still listed; the
    // clerk's list asks for "T" instead.
    EXPECT_EQ(form->ThinMudCompanies.ParamByName(QStringLiteral("IS_MUD")).AsString(), "%");
}
}  // namespace

namespace {
// Built on LoggedInTest directly, because the main fixture is limited to the superuser road and
// has already logged in as ADMIN.
class MudCompaniesOptionsClerkTest : public LoggedInTest {};

TEST_F(MudCompaniesOptionsClerkTest, AnotherUserSeesOnlyTheMudCompaniesLinkedToHim)
{
    ASSERT_NO_FATAL_FAILURE(Login("CLERK"));
    {
        // The form lives in an inner block and is destroyed before the test's login is taken down.
        TFMudCompaniesOptions form;
        form.show();
        EXPECT_EQ(form.ThinMudCompanies.ParamByName(QStringLiteral("IS_MUD")).AsString(), "T");
        QStringList keys;
        for (form.ThinMudCompanies.First(); !form.ThinMudCompanies.Eof(); form.ThinMudCompanies.Next())
            keys << FieldText(form.ThinMudCompanies, "MUD_UNIQUENUM");
        // This sorts as text, which equals number order here because the expected keys all have
        // two digits.
        keys.sort();
        EXPECT_EQ(keys.join(u' '), "10 11 40");
        // the superuser's buttons are not his
        EXPECT_FALSE(form.BtAssignSub->isVisibleTo(&form));
        EXPECT_FALSE(form.BtLogoSave->isVisibleTo(&form));
    }
}
}  // namespace

// Every page's grid titles, values and buttons read in full at 100 %.
TEST_F(MudCompaniesOptionsTest, TitlesAndButtonsAreNotCutOnAnyPage)
{
    form->ThinMudCompanies.Locate(QStringLiteral("MUD_UNIQUENUM"), 10, {});
    // The companies page is measured first, since the double click below leaves it.
    QStringList cut = CutTexts(form) + CutCellTexts(form);
    form->DBGridMudCompaniesDblClick();
    ASSERT_EQ(form->PageControl->ActivePage(), form->Tab_Warehouses);
    // Pending layout and paint events run first, so the widths measured belong to the page now
    // showing.
    QCoreApplication::processEvents();
    cut << CutTexts(form) << CutCellTexts(form);
    ASSERT_TRUE(form->ThinMudCompany_Warehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), 1, {}));
    form->DBGridMudCompany_WarehousesDblClick();
    QCoreApplication::processEvents();
    cut << CutTexts(form) << CutCellTexts(form);
    // Texts on parts shared by several pages would otherwise be reported once per page.
    cut.removeDuplicates();
    EXPECT_TRUE(cut.isEmpty()) << cut.join(" | ").toStdString();
}
