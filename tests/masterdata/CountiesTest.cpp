// The county picker and register: the heading, the caller's county, remove and close,
// the superuser's buttons, and the import of a county file (duplicates against the whole
// table, bad lines and files refused with nothing sent before Post).

#include "MasterDataFixture.h"
#include "app/FBase.h"
#include "masterdata/Counties.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Exercises the county form, which takes its starting county from two Session fields and gives the
// answer back through the same two. Open fills them before it builds the form, and a pick, a
// removal or a close then changes them in different ways. For imports, File writes a text file
// into a temporary folder and Stored reads the whole table, so a test can show that nothing
// reaches the server until Post.
class CountiesTest : public MasterDataTest {
protected:
    void LogOff() override
    {
        // The form goes while the login it works with still stands.
        form.reset();
        MasterDataTest::LogOff();
    }
    TFCounties& Open(int county, const QString& header = {})
    {
        Session->SessionCountyUniqueNum = county;
        // A recognisable filler name: it lets a test tell a name that was emptied from one that
        // was left alone.
        Session->SessionCountyName = QStringLiteral("County");
        // The new form is built before the assignment destroys the old one, so references from an
        // earlier Open are dead after this line.
        form = std::make_unique<TFCounties>();
        if (!header.isEmpty()) form->setWindowTitle(header);  // as the ticket correction does
        form->show();
        return *form;
    }
    QString File(const QByteArray& bytes, const QString& name = QStringLiteral("counties.txt"))
    {
        const QString path = dir.filePath(name);
        // The file is closed when f goes out of scope, which puts the bytes on disk before the
        // caller opens the path.
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QStringList Stored()
    {
        return Rows("SELECT COUNTY_STATE, COUNTY_NAME, COUNTY_STATE_FULL, COUNTY_STATUS FROM USA_COUNTIES "
                    "ORDER BY COUNTY_STATE, COUNTY_NAME, COUNTY_STATE_FULL");
    }
    std::unique_ptr<TFCounties> form;
    QTemporaryDir dir;
};

TEST_F(CountiesTest, PicksRemovesOrLeavesTheCallersCounty)
{
    TFCounties& f = Open(302, "Change County Info on Ticket: Ticket: TK5 County: WILLIAMS");
    // The title is split where "County:" begins, and the first half keeps its trailing blank.
    EXPECT_EQ(f.LHeader1->text(), "Change County Info on Ticket: Ticket: TK5 ");
    EXPECT_EQ(f.LHeader2->text(), "County: WILLIAMS");
    EXPECT_EQ(FieldInt(f.ThinUSA_Counties, "COUNTY_UNIQUENUM"), 302);  // on the caller's county
    ASSERT_TRUE(f.ThinUSA_Counties.Locate("COUNTY_UNIQUENUM", 304, {}));
    f.DBGridDblClick();
    EXPECT_EQ(Session->SessionCountyUniqueNum, 304);
    EXPECT_EQ(Session->SessionCountyName, "RICHLAND, MT");

    // Removing the county returns 0 and an empty name. The close box further down keeps the
    // number, 303, and empties just the name, so the number is what tells the two apart.
    Open(304).BtRemoveCountyInfoClick();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(Session->SessionCountyUniqueNum, 0);
    EXPECT_EQ(Session->SessionCountyName, "");

    // The close box: the caller's county stays, so the caller sees no change.
    Open(303).close();
    EXPECT_EQ(Session->SessionCountyUniqueNum, 303);
    EXPECT_EQ(Session->SessionCountyName, "");
}

TEST_F(CountiesTest, OnlyTheSuperuserEditsAndImports)
{
    REQUIRE_KIND(TRoadKind::Superuser, "only the superuser edits and imports counties; its CLERK half is logged in by name");
    TFCounties& admin = Open(0);
    EXPECT_TRUE(admin.BtImportCounties->isVisible());
    EXPECT_TRUE(admin.BtInsert->isVisible());
    // Destroyed before the login changes; the admin reference must not be used from here on.
    form.reset();
    ASSERT_NO_FATAL_FAILURE(Login("CLERK"));
    AtWarehouse(1, "NISKU WAREHOUSE");
    TFCounties& clerk = Open(0);
    EXPECT_FALSE(clerk.BtImportCounties->isVisible());
    for (TColorSpeedButton* b : {clerk.BtInsert, clerk.BtDelete, clerk.BtPost, clerk.BtCancel})
        EXPECT_FALSE(b->isVisible()) << b->objectName().toStdString();
}

TEST_F(CountiesTest, ImportAddsEachCountyOnceAgainstTheWholeTable)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\"Import Counties\" is shown to the superuser only");
    TFCounties& f = Open(0);
    // A filtered list: the demo's WILLIAMS is not among the rows shown.
    Session->LookupRequested = true;
    f.ELookUp->SetLookupText("RICH");
    const QStringList before = Stored();
    // A line without a comma sets the state name for the counties after it, and a line with one
    // gives a county and its state code. WILLIAMS and the second BURKE are skipped, while ADAMS
    // counts twice because its state name is empty the first time and MONTANA the second. With
    // BURKE and CAFÉ O'BRIEN that makes 4 added.
    const QString file = File("north dakota\n"
                              "  williams , nd\n"        // in the table already
                              "Burke, nd\r\n"
                              "BURKE,ND\n"               // twice in the file
                              "\n"                       // clears the state name
                              "Adams, nd\n"
                              "Montana\n"
                              "Adams, nd\n"              // the same county under another state name
                              "Caf\xc3\xa9 O'Brien -- ;, tx\n");
    EXPECT_EQ(f.ImportCounties(file), 4);
    // The caption counts lines read, not counties added: the file has 9 lines, the empty one
    // included.
    EXPECT_EQ(f.BtImportCounties->Caption(), "9");
    EXPECT_TRUE(f.NeedToPost());
    EXPECT_EQ(Stored(), before);  // nothing sent before Post
    f.BtPostClick();
    ASSERT_FALSE(SQLErrorRaised);
    QStringList expected = before;
    expected << "ND|ADAMS||T" << "ND|ADAMS|MONTANA|T" << "ND|BURKE|NORTH DAKOTA|T"
             << QString::fromUtf8("TX|CAFÉ O'BRIEN -- ;|MONTANA|T");
    // Both lists are sorted here by the same string order, since the database may place the
    // accented name differently.
    expected.sort();
    QStringList stored = Stored();
    stored.sort();
    EXPECT_EQ(stored, expected);
}

TEST_F(CountiesTest, BadFilesStopAtTheirLineWithEarlierLinesPending)
{
    struct Case {
        QByteArray bytes;
        bool exists;
        int added;
        QString message;
    } cases[] = {
        {"TEXAS\nHARRIS, TX\n" + QByteArray(31, 'X') + ", TX\nBEXAR, TX\n", true, 1, "Line 3: a county name is at most 30"},
        {"TEXAS\nHARRIS, TX\nBEXAR, TEXAS\n", true, 1, "Line 3: a county name is at most 30 characters, a state code 4"},
        {"HARRIS, TX\nA STATE NAME OF MORE THAN TWENTY\n", true, 1, "Line 2: the state name is longer than 20"},
        {"HARRIS, TX\n\xff\xfe\x00Z, TX\n", true, 1, "Line 2 of"},
        {"", false, 0, "counties.txt"},
    };
    const QStringList before = Stored();
    for (const Case& c : cases) {
        TFCounties& f = Open(0);
        // The folder "missing" does not exist, so the last case cannot open its file and adds
        // nothing.
        const QString path = c.exists ? File(c.bytes) : dir.filePath("missing/counties.txt");
        TMessageBoxRecorder boxes;
        EXPECT_EQ(f.ImportCounties(path), c.added) << c.message.toStdString();
        ASSERT_EQ(boxes.Calls().size(), 1u) << c.message.toStdString();
        EXPECT_TRUE(boxes.Calls()[0].Text.contains(c.message)) << boxes.Calls()[0].Text.toStdString();
        EXPECT_EQ(f.NeedToPost(), c.added > 0);
        EXPECT_EQ(Stored(), before);
        // Drops the earlier lines that are still pending before the next case replaces the form.
        f.DoCancelUpdates();
    }
}

}  // namespace
