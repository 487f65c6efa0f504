// The well-site register and LSD picker: the start text, the scope of the list, the pick
// in each mode (reopen, ship-to, ship-from, a linked warehouse's site), what a close that
// is not a pick leaves, the original-LSD picker, texts at their limits, the rig sheet and
// map reports and their file names, and the pasted map.

#include "MasterDataFixture.h"
#include "app/DM.h"
#include "app/LogoCache.h"
#include "app/ReportPrinting.h"
#include "app/Utils.h"
#include "masterdata/Sites.h"
#include "menu/WarehousesMenu.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/report/Report.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace qvn::report;

namespace {

// A PNG that announces its size in its header and holds no pixels: enough to be judged.
QByteArray PngHeaderOnly(quint32 width, quint32 height)
{
    // PNG stores its numbers with the highest byte first, so the shift starts at 24. A width of
    // 20000 is 0x4E20 and comes out as 00 00 4E 20.
    auto be32 = [](QByteArray& out, quint32 v) {
        for (int s = 24; s >= 0; s -= 8) out.append(char((v >> s) & 0xFF));
    };
    // The CRC-32 that PNG uses, worked out bit by bit: it starts with all ones and is inverted at
    // the end. A reader that checks it would otherwise reject the header as damaged before looking
    // at the size.
    auto crc = [](const QByteArray& bytes) {
        quint32 c = 0xFFFFFFFFu;
        for (unsigned char b : bytes) {
            c ^= b;
            // 0u - (c & 1u) is all ones when the low bit is set and zero when it is not, so the
            // polynomial is applied only for a set bit, without a branch.
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return c ^ 0xFFFFFFFFu;
    };
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // The chunk name sits in the same buffer as the data because the checksum covers both, but not
    // the length.
    QByteArray ihdr("IHDR");
    be32(ihdr, width);
    be32(ihdr, height);
    // The explicit length is needed: these bytes contain zeros, and a plain C string would end at
    // the first. With the two 4-byte sizes they make the 13 bytes announced as the chunk length.
    ihdr.append("\x08\x02\x00\x00\x00", 5);
    be32(png, 13);
    png.append(ihdr);
    be32(png, crc(ihdr));
    return png;
}

// Opens one register form at a time and compares what it lists, asks and writes. The Session
// carries both the input of a pick (start text, mode, customer) and its result, and the rows come
// from a list in Dm that is shared with the forms, so the position of its cursor decides what a
// double-click acts on.
class SitesTest : public MasterDataTest {
protected:
    // These fields change how the form opens and which customer's sites it lists. They are cleared
    // so that a mode left by an earlier test can't reach the next.
    void SetUp() override
    {
        MasterDataTest::SetUp();
        Session->ShowOrigLSDLink = false;
        Session->ShipToSiteMode = false;
        Session->CorrectingLSD = false;
        Session->PickedCustUniqueNum = 0;
    }
    // A factory set by a test holds references to that test's locals and must not stay behind.
    void TearDown() override
    {
        TppReport::PreviewFactory() = nullptr;
        MasterDataTest::TearDown();
    }
    // The form works on datasets of the session, so it is destroyed while the log on still stands.
    void LogOff() override
    {
        form.reset();
        MasterDataTest::LogOff();
    }
    // The start text is set before the form is constructed. The hook runs between construction and
    // show, which is the place to choose a mode, since later the list is already open. A form from
    // an earlier call is destroyed here, so references to it end.
    TFSites& Open(const QString& start, std::function<void(TFSites&)> before = {})
    {
        Session->SiteLookupLSD = start;
        form = std::make_unique<TFSites>();
        if (before) before(*form);
        form->show();
        QCoreApplication::processEvents();
        return *form;
    }
    // This dataset belongs to Dm and not to the form, so it keeps its state when a form is
    // destroyed.
    TDataSet& List() { return Dm->ThinSitesAll; }
    // Walks the list and leaves the cursor on the first row. A test that needs a certain row
    // therefore calls At after this and not before.
    QStringList ListedLsds()
    {
        QStringList out;
        for (List().First(); !List().Eof(); List().Next()) out << FieldText(List(), "LSD").trimmed();
        List().First();
        return out;
    }
    // Moves the cursor as well as answering, so it also selects the row for the next double-click.
    bool At(const QString& lsd) { return List().Locate("LSD", lsd, {}); }
    // Runs as the database owner, so preparing rows does not depend on the rights of the user
    // logged in. The return value is a constant 0 and says nothing about rows changed.
    int Exec(const QString& sql)
    {
        AsOwner(sql);
        return 0;
    }
    /// A site of the test's own (key from 9000 up), so tests never share rows.
    void AddSite(int key, int house, const QString& lsd, int cust, const char* status = "T", const char* completed = "F")
    {
        // Clears the key and also the same LSD in warehouses 1 and 2, so that neither a leftover
        // row nor an earlier copy can be found by At in place of the new one.
        Exec(QStringLiteral("DELETE FROM SITES WHERE SITE_UNIQUENUM = %1 OR (HOUSE_UNIQUENUM IN (1, 2) AND LSD = '%2')")
                 .arg(key).arg(lsd));
        // arg replaces each occurrence of %1, so the key also goes into the names: key 9051 gives
        // 'WELL 9051' and 'RIG 9051', which the ship-to test reads back.
        Exec(QStringLiteral("INSERT INTO SITES (SITE_UNIQUENUM, HOUSE_UNIQUENUM, LSD, WELLNAME, RIG, CUST_UNIQUENUM, "
                            "SITE_STATUS, WELLCOMPLETED) VALUES (%1, %2, '%3', 'WELL %1', 'RIG %1', %4, '%5', '%6')")
                 .arg(key).arg(house).arg(lsd).arg(cust).arg(QLatin1String(status)).arg(QLatin1String(completed)));
    }
    std::unique_ptr<TFSites> form;
};

TEST_F(SitesTest, StartTextAndScopeOfTheList)
{
    struct Case {
        const char* start;
        const char* lookup;
    };
    // "#" (everything) shows as "*".
    const Case cases[] = {{"LSD #", "*"}, {"", "*"}, {"  04-12-051 ", "04-12-051"}, {"NO-SUCH-LSD", "*"}};
    for (const Case& c : cases) {
        TFSites& f = Open(QLatin1String(c.start));
        EXPECT_EQ(f.ELookUp->text(), QLatin1String(c.lookup)) << c.start;
        EXPECT_FALSE(ListedLsds().isEmpty()) << c.start;
        EXPECT_EQ(f.LComment2->text(), "Current Warehouse, All Active LSD's") << c.start;
        EXPECT_FALSE(ListedLsds().contains("02-15-071-06W6")) << "another warehouse's site";
        form.reset();
    }
    TFSites& f = Open("LSD #");
    EXPECT_EQ(f.ELookUp->maxLength(), 28);
    // The caption names what the next press will do, while the label tells what is listed now, so
    // the two read as opposites.
    f.BtShowAllWarehousesClick();
    EXPECT_EQ(f.BtShowAllWarehouses->Caption(), "Show Current Warehouse");
    EXPECT_EQ(f.LComment2->text(), "All Warehouses, All Active LSD's");
    EXPECT_TRUE(ListedLsds().contains("02-15-071-06W6"));
    f.BtShowAllLSDClick();
    EXPECT_EQ(f.BtShowAllLSD->Caption(), "Show Active LSD's");
    EXPECT_EQ(f.LComment2->text(), "All Warehouses, Active and Completed");
    // The second press goes back to the current warehouse and leaves the other switch alone, so
    // completed sites are still included here.
    f.BtShowAllWarehousesClick();
    EXPECT_FALSE(ListedLsds().contains("02-15-071-06W6"));
}

TEST_F(SitesTest, PickWritesTheSessionAndEveryOtherCloseLeavesNoPick)
{
    TFSites& f = Open("16-33-049");
    ASSERT_TRUE(At("16-33-049-26W4"));
    f.DBGridWellsitesDblClick();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(Session->SiteLookupLSD, "16-33-049-26W4");
    EXPECT_EQ(Session->PickedSiteUniqueNum, 202);
    EXPECT_EQ(Session->PickedCustUniqueNum, 21);
    EXPECT_EQ(Session->PickedRig, "PRECISION 151");
    EXPECT_EQ(Session->PickedWellName, "ASPEN LEDUC 16-33");
    // Read from the table and not written out, so the check follows the row of the site's own
    // customer, 21.
    const QStringList address = Rows("SELECT ADDRESS FROM MUDCOMPANIES WHERE MUD_UNIQUENUM = 21");
    ASSERT_EQ(address.size(), 1);
    EXPECT_EQ(Session->PickedCustAddress, address[0]);  // the site's customer, not the directory's first
    form.reset();

    // The close box (Escape closes the same way) and Close: the caller's start text is no pick.
    const std::function<void(TFSites&)> closes[] = {[](TFSites& s) { s.close(); }, [](TFSites& s) { s.BtCloseClick(); }};
    for (const auto& close : closes) {
        // The start text is a complete, existing LSD. If a close left it in place, the caller
        // could not tell it from a pick, so it has to come back empty.
        TFSites& g = Open("16-33-049-26W4");
        close(g);
        EXPECT_FALSE(g.isVisible());
        EXPECT_EQ(Session->SiteLookupLSD, "");
        form.reset();
    }

    // Register mode: a pick stays open.
    TFSites& r = Open("#", [](TFSites& s) { s.RegisterMode = true; });
    ASSERT_TRUE(At("04-12-051-25W4"));
    r.DBGridWellsitesDblClick();
    EXPECT_TRUE(r.isVisible());
    EXPECT_EQ(Session->SiteLookupLSD, "04-12-051-25W4");
}

TEST_F(SitesTest, ReopenAskedUnlessShipFromAndPendingUntilPost)
{
    REQUIRE_KIND(TRoadKind::Customer, "editing well sites needs Can Edit Wellsites, which the demo mud company user lacks");
    // Both active and completed: such a site is left out of the default list, and picking it
    // raises the question about reopening.
    AddSite(9001, 1, "09-01-001-01W4", 20, "T", "T");
    {
        TFSites& f = Open("09-01-001");
        f.BtShowAllLSDClick();  // completed sites too
        ASSERT_TRUE(At("09-01-001-01W4"));
        TMessageBoxRecorder boxes("No");
        // A marker written over the start text. Finding it unchanged proves that answering No
        // wrote nothing, where an empty or equal text would prove less.
        Session->SiteLookupLSD = "CALLER";
        f.DBGridWellsitesDblClick();
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].Text, "Reopen 09-01-001-01W4 for same project ?");
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(Session->SiteLookupLSD, "CALLER");  // nothing written
        f.close();
        EXPECT_EQ(Session->SiteLookupLSD, "");
        form.reset();
    }
    {
        // Ship-from: the completed (still active) site is returned as it is, no question.
        TFSites& f = Open("09-01-001", [](TFSites& s) { s.ShipFromMode = true; });
        ASSERT_TRUE(At("09-01-001-01W4"));
        TMessageBoxRecorder boxes("No");
        f.DBGridWellsitesDblClick();
        EXPECT_TRUE(boxes.Calls().empty());
        EXPECT_EQ(Session->SiteLookupLSD, "09-01-001-01W4");
        EXPECT_EQ(Session->PickedWellCompleted, "T");
        EXPECT_EQ(f.SiteStatusFilter, "%");
        form.reset();
    }
    TFSites& f = Open("09-01-001");
    f.BtShowAllLSDClick();
    ASSERT_TRUE(At("09-01-001-01W4"));
    TMessageBoxRecorder boxes("Yes");
    f.DBGridWellsitesDblClick();
    EXPECT_EQ(Session->SiteLookupLSD, "09-01-001-01W4");
    EXPECT_TRUE(f.isVisible());  // the reopened row is pending: no close until Post
    // Read from the table and not from the form: the reopening is still an unposted edit, so the
    // stored flag remains T.
    EXPECT_EQ(Rows("SELECT WELLCOMPLETED FROM SITES WHERE SITE_UNIQUENUM = 9001"), QStringList{"T"});
    f.BtPostClick();
    // The columns of a row come joined by a bar, so "T|F" is active and no longer completed.
    EXPECT_EQ(Rows("SELECT SITE_STATUS, WELLCOMPLETED FROM SITES WHERE SITE_UNIQUENUM = 9001"), QStringList{"T|F"});
    // The site is no longer completed, so the second pick asks nothing and closes the form like
    // any other.
    f.DBGridWellsitesDblClick();
    EXPECT_FALSE(f.isVisible());
}

TEST_F(SitesTest, ShipToModeListsTheCustomersSitesAndRefusesTheShipFromSite)
{
    // Returns a pointer because the test points f at one form after another, which a reference
    // can't do. The shared list is closed first: it could still be open from an earlier form, and
    // the check that nothing was opened would then mean nothing.
    auto shipTo = [this](int customer) {
        Session->ShipToLSD = "04-12-051-25W4";
        Session->PickedCustUniqueNum = customer;
        List().Close();
        return &Open("LSD #", [](TFSites&) { QVN_Login().ShipToSiteMode = true; });
    };
    // A second site of customer 20, so that there is something to pick besides the ship-from site.
    AddSite(9051, 1, "09-51-051-25W4", 20);
    TFSites* f = shipTo(0);
    EXPECT_FALSE(List().Active());  // no customer: nothing opened
    EXPECT_FALSE(f->BtShowAllSites->isVisible());
    EXPECT_FALSE(f->BtSameCust->isVisible());
    form.reset();

    f = shipTo(20);
    for (List().First(); !List().Eof(); List().Next()) EXPECT_EQ(FieldInt(List(), "CUST_UNIQUENUM"), 20);
    // This is the LSD that shipTo put into the session as the ship-from site, so picking it has to
    // be refused and the form stays open.
    ASSERT_TRUE(At("04-12-051-25W4"));
    {
        TMessageBoxRecorder boxes;
        f->DBGridWellsitesDblClick();
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].Text, "Ship to Site can not be the same as Ship from Site");
        EXPECT_TRUE(f->isVisible());
    }
    // A marker in the field that an ordinary pick writes. Ship-to results go into fields of their
    // own, and this one must survive.
    Session->SiteLookupLSD = "SOLD TO";
    ASSERT_TRUE(At("09-51-051-25W4"));
    f->DBGridWellsitesDblClick();
    EXPECT_EQ(Session->ShipToLSD, "09-51-051-25W4");
    EXPECT_EQ(Session->ShipToRig, "RIG 9051");
    EXPECT_EQ(Session->PickedSiteUniqueNum, 9051);
    EXPECT_EQ(Session->SiteLookupLSD, "SOLD TO");  // the sold-to pick is untouched
    form.reset();
    // Opening puts the ship-from LSD into ShipToLSD again, so the empty text after the close shows
    // that it was cleared.
    f = shipTo(20);
    f->close();
    EXPECT_EQ(Session->ShipToLSD, "");
    Session->ShipToSiteMode = false;
}

TEST_F(SitesTest, LinkedWarehousesSiteIsCopiedOnYesOnly)
{
    AddSite(9011, 2, "09-11-002-02W5", 22);
    Exec("DELETE FROM SITES WHERE HOUSE_UNIQUENUM = 1 AND LSD = '09-11-002-02W5'");
    // Located by key and not by LSD, because once the copy exists both warehouses have a site with
    // this LSD.
    auto openLinked = [this] {
        TFSites& f = Open("09-11-002");
        f.BtShowAllWarehousesClick();
        EXPECT_TRUE(List().Locate("SITE_UNIQUENUM", 9011, {}));
        return &f;
    };
    TFSites* f = openLinked();
    {
        TMessageBoxRecorder boxes("No");
        Session->SiteLookupLSD = "CALLER";
        f->DBGridWellsitesDblClick();
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].Text, "Copy LSD 09-11-002-02W5\rto Warehouse:  NISKU WAREHOUSE ?");
        EXPECT_EQ(Session->SiteLookupLSD, "CALLER");
        EXPECT_TRUE(Rows("SELECT LSD FROM SITES WHERE HOUSE_UNIQUENUM = 1 AND LSD = '09-11-002-02W5'").isEmpty());
    }
    {
        TMessageBoxRecorder boxes("Yes");
        f->DBGridWellsitesDblClick();
    }
    const QStringList copy = Rows("SELECT SITE_UNIQUENUM, ORIGSITE_UNIQUENUM, CUST_UNIQUENUM FROM SITES WHERE "
                                  "HOUSE_UNIQUENUM = 1 AND LSD = '09-11-002-02W5'");
    ASSERT_EQ(copy.size(), 1);
    // The copy remembers its source, 9011, as its original site and keeps the customer, 22.
    EXPECT_EQ(copy[0].section('|', 1), "9011|22");
    EXPECT_EQ(Session->SiteLookupLSD, "09-11-002-02W5");
    // The session gets the key of the new copy, not 9011, so what follows refers to a site of the
    // current warehouse.
    EXPECT_EQ(QString::number(Session->PickedSiteUniqueNum), copy[0].section('|', 0, 0));
    EXPECT_EQ(f->IncludeLinks, "F");
    form.reset();

    // A second try with the copy in place. The recorder would say Yes, but the form just reports
    // that the LSD exists, and the count below stays at 1.
    f = openLinked();
    TMessageBoxRecorder boxes("Yes");
    Session->SiteLookupLSD = "CALLER";
    f->DBGridWellsitesDblClick();
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].Text, "LSD 09-11-002-02W5\ralready exists in Warehouse:  NISKU WAREHOUSE");
    EXPECT_EQ(Session->SiteLookupLSD, "CALLER");
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM SITES WHERE HOUSE_UNIQUENUM = 1 AND LSD = '09-11-002-02W5'"), QStringList{"1"});
}

TEST_F(SitesTest, OriginalLsdPickerOffersLinksRemovesOrLeavesThemAlone)
{
    REQUIRE_KIND(TRoadKind::Customer, "editing well sites needs Can Edit Wellsites, which the demo mud company user lacks");
    // One candidate and two decoys for site 9021: 9022 qualifies, 9023 has the same customer but
    // is completed, and 9024 is open but belongs to another customer.
    AddSite(9021, 1, "09-21-003-03W4", 23);
    AddSite(9022, 1, "09-22-003-03W4", 23);
    AddSite(9023, 1, "09-23-003-03W4", 23, "T", "T");
    AddSite(9024, 1, "09-24-003-03W4", 24);
    // 9023 gets the same link as 9021 and serves as a control: it must keep 9022 through each
    // step.
    Exec("UPDATE SITES SET ORIGSITE_UNIQUENUM = 9022 WHERE SITE_UNIQUENUM IN (9021, 9023)");
    Session->ShowOrigLSDLink = true;
    TFSites& f = Open("09-2", [](TFSites& s) { s.RegisterMode = true; });
    ASSERT_TRUE(At("09-21-003-03W4"));
    EXPECT_EQ(f.BTOrigLSD->Caption(), "09-22-003-03W4");

    // act runs while the picker is open, and stored is what the table must hold after it has
    // closed, with an empty text for no link.
    struct Step {
        std::function<void(TFOrigSites&)> act;
        const char* stored;  // ORIGSITE_UNIQUENUM of 9021 afterwards
    };
    QStringList offered;
    // The steps build on each other: the first leaves the link at 9022, the second removes it, the
    // third finds it gone and sets it again. The first also collects the offered sites, which are
    // checked after the loop.
    const Step steps[] = {
        {[&](TFOrigSites& o) {
             for (Dm->ThinSites.First(); !Dm->ThinSites.Eof(); Dm->ThinSites.Next())
                 offered << FieldText(Dm->ThinSites, "LSD").trimmed();
             o.close();  // no choice: the link stays
         },
         "9022"},
        {[](TFOrigSites& o) {
             ASSERT_TRUE(QVN_Login().PickedOrigSiteUniqueNum >= 0);
             o.BtDeleteClick();  // remove: only this site's link goes
         },
         ""},
        {[](TFOrigSites& o) {
             // "#" asks for the whole list, so that 9022 can be located whatever text the picker
             // opened with.
             o.ELookUp->SetLookupText("#");
             ASSERT_TRUE(QVN_Login().PickedOrigSiteUniqueNum >= 0);
             ASSERT_TRUE(o.DSPick.DataSet()->Locate("SITE_UNIQUENUM", 9022, {}));
             o.DBGridDblClick();
         },
         "9022"},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(At("09-21-003-03W4"));
        bool seen = false;
        QTimer poll;
        poll.setInterval(5);
        // The click below blocks while the picker is open, so the step is carried out from this
        // timer inside the picker's event loop. seen keeps it to one run, even if the step itself
        // handles events.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* orig = qobject_cast<TFOrigSites*>(QApplication::activeModalWidget());
            if (seen || !orig || !orig->isVisible()) return;
            seen = true;
            step.act(*orig);
            // An ASSERT inside a step leaves just its lambda, and a picker left open would keep
            // the click from ever returning.
            if (orig->isVisible()) orig->close();
        });
        poll.start();
        TMessageBoxRecorder boxes("Yes");
        f.BTOrigLSDClick();
        // Without this a picker that never appeared would pass the first step unnoticed, since
        // that one expects no change.
        EXPECT_TRUE(seen);
        EXPECT_EQ(Rows("SELECT COALESCE(ORIGSITE_UNIQUENUM, '') FROM SITES WHERE SITE_UNIQUENUM = 9021"),
                  QStringList{QLatin1String(step.stored)});
        // The row highlighted in the picker is never changed.
        EXPECT_EQ(Rows("SELECT ORIGSITE_UNIQUENUM FROM SITES WHERE SITE_UNIQUENUM = 9023"), QStringList{"9022"});
    }
    // Same customer, active and not completed, never the site itself.
    EXPECT_TRUE(offered.contains("09-22-003-03W4"));
    EXPECT_FALSE(offered.contains("09-21-003-03W4"));
    EXPECT_FALSE(offered.contains("09-23-003-03W4"));
    EXPECT_FALSE(offered.contains("09-24-003-03W4"));
    EXPECT_FALSE(Dm->ThinSites.Filtered());  // the shared list is left unfiltered
}

TEST_F(SitesTest, TextsWithQuotesBreaksAndLettersAtTheirLimitsComeBackUnchanged)
{
    REQUIRE_KIND(TRoadKind::Customer, "editing well sites needs Can Edit Wellsites, which the demo mud company user lacks");
    // Sizes count bytes (UTF-8): each text fills its column exactly.
    auto filled = [](QString text, int bytes) {
        while (text.toUtf8().size() < bytes) text += u'X';
        return text;
    };
    // An umlaut takes two bytes, so this text is 14 bytes long and gets 11 X to reach 25, though
    // it has only 23 characters. A limit counted in characters would behave differently.
    const QString lsd = filled(QStringLiteral("O'NEIL--;ÄÖ "), 25);
    const QString well = filled(QStringLiteral("WELL \"X\" -- ; ÉCOLE "), 35);
    const QString directions = filled(QStringLiteral("TURN 'LEFT' -- ; ÆØÅ\r\nTHEN NORTH\n"), 1023);
    // The loop stops at or past the wanted size. A text that was already too long would come back
    // oversized, so the exact size is checked first.
    ASSERT_EQ(directions.toUtf8().size(), 1023);
    Exec(QStringLiteral("DELETE FROM SITES WHERE LSD STARTING WITH 'O''NEIL'"));
    TFSites& f = Open("#", [](TFSites& s) { s.RegisterMode = true; });
    {
        TMessageBoxRecorder boxes("Yes");
        f.BtInsertClick();
    }
    // The fields are written straight into the list below, which needs the new row to be open for
    // input.
    ASSERT_EQ(List().State(), dsInsert);
    List().FieldByName("LSD")->SetAsString(lsd);
    List().FieldByName("WELLNAME")->SetAsString(well);
    List().FieldByName("RIG")->SetAsString(QStringLiteral("RIG; DROP TABLE SITES --"));
    List().FieldByName("DIRECTIONS")->SetAsString(directions);
    List().FieldByName("SAFETY_HAZARD")->SetAsString(QStringLiteral("H2S \"SOUR\"\nÜBER"));
    List().FieldByName("CUST_UNIQUENUM")->SetAsInteger(20);
    f.BtPostClick();
    TThinClientDataSet q;
    // Read over the owner's connection in a fresh dataset, so the comparison sees the stored row
    // and not what the form still holds. The LSD is bound as a parameter, so its quote needs no
    // doubling.
    q.SetThinClientSocket(OwnerSocket());
    q.SetSQLText("SELECT LSD, WELLNAME, RIG, DIRECTIONS, SAFETY_HAZARD FROM SITES WHERE LSD = :LSD");
    ASSERT_TRUE(ThinOpen(&q, {lsd}));
    EXPECT_EQ(FieldText(q, "LSD"), lsd);
    EXPECT_EQ(FieldText(q, "WELLNAME"), well);
    EXPECT_EQ(FieldText(q, "RIG"), "RIG; DROP TABLE SITES --");
    EXPECT_EQ(FieldText(q, "DIRECTIONS"), directions);
    EXPECT_EQ(FieldText(q, "SAFETY_HAZARD"), QStringLiteral("H2S \"SOUR\"\nÜBER"));
}

TEST_F(SitesTest, ReportsNeedAPrimaryTicketAndGetSafeFileNamesInTheReportsFolder)
{
    QTemporaryDir dir;
    WriteRegistryString("ZandorReportsPath", dir.path());
    QStringList names, texts;
    // Notes the file name the report would use but prints to a file of the test's own. The name is
    // added first, so the first capture is number 1.
    TppReport::PreviewFactory() = [&](TppReport* r) {
        names << r->PrinterSetup.FileName;
        const QString pdf = dir.filePath(QStringLiteral("capture%1.pdf").arg(names.size()));
        r->PrintToPdf(pdf);
        texts << qvn::pdf::PdfPageTexts(pdf).join('\n');
    };
    // The doubled backslash is a single one in the text, so this LSD holds a slash, a backslash
    // and a colon, which can't all stand in a file name. The rig sheet's name must drop the three
    // and start with 07-12-045-23W400A.
    AddSite(9031, 1, "07-12-045-23W4/00\\:A", 20);
    AddSite(9032, 1, "09-32-045-23W4", 20);
    Exec("DELETE FROM TICKETS WHERE TICKET_UNIQUENUM = 99031");
    Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, HOUSE_UNIQUENUM, MUD_UNIQUENUM, CUST_UNIQUENUM, "
         "SOLDTOSITE_UNIQUENUM, SHIPTOSITE_UNIQUENUM, REF_TICKET_UNIQUENUM, TICKET_ID) VALUES (99031, 'DP', 'F', 1, 10, "
         "20, 9031, 9031, 0, 'DT99031')");
    // A road ban of 0 must leave its line out of the report, and the dolly pads must print as YES.
    // The link to 9032 supplies the original LSD.
    Exec("UPDATE SITES SET ROADBAN = 0, DOLLYPADS = 'T', FORKLIFT = 'F', GELTYPE = 'GOLD SEAL', ORIGSITE_UNIQUENUM = 9032 "
         "WHERE SITE_UNIQUENUM = 9031");

    // Site 9032 has no ticket, so the print ends with a message and the factory is not reached.
    TFSites& f = Open("09-32-045");
    f.PageControl->SetActivePage(f.TabRigSheet);
    f.PageControlChange();
    {
        TMessageBoxRecorder boxes;
        f.BtPrintClick();
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].Text, "No tickets found to produce a RigSheet for\rLSD: 09-32-045-23W4\rRig: RIG 9032");
    }
    EXPECT_TRUE(names.isEmpty());
    form.reset();

    TFSites& g = Open("07-12-045");
    ASSERT_TRUE(At("07-12-045-23W4/00\\:A"));
    g.PageControl->SetActivePage(g.TabRigSheet);
    g.PageControlChange();
    g.BtPrintClick();
    ASSERT_EQ(names.size(), 1);
    const QFileInfo file(names[0]);
    // Both sides are made absolute, so a different spelling of the same folder does not matter.
    EXPECT_EQ(file.absolutePath(), QDir(dir.path()).absolutePath());
    EXPECT_TRUE(file.fileName().startsWith("07-12-045-23W400A-RigSheetReport")) << names[0].toStdString();
    EXPECT_TRUE(texts[0].contains("RIG SHEET"));
    EXPECT_TRUE(texts[0].contains("GOLD SEAL"));
    EXPECT_TRUE(texts[0].contains("YES"));  // dolly pads
    EXPECT_FALSE(texts[0].contains("ROAD BAN:"));
    // The names the statement joins, not the site's own columns of the same names.
    const QStringList names20 = Rows("SELECT MUD_NAME FROM MUDCOMPANIES WHERE MUD_UNIQUENUM IN (10, 20) ORDER BY MUD_UNIQUENUM");
    ASSERT_EQ(names20.size(), 2);
    EXPECT_TRUE(texts[0].contains(names20[0])) << "mud company";
    EXPECT_TRUE(texts[0].contains(names20[1])) << "oil company";
    EXPECT_TRUE(texts[0].contains("ORIGINAL LSD:"));
    EXPECT_TRUE(texts[0].contains("09-32-045-23W4"));
    // The name keeps its slash here, so cleaning it is a separate step from building it. The stamp
    // is year to second with leading zeros: 3:04:05 on 2 January 2026 becomes 20260102030405.
    EXPECT_EQ(SiteReportName("A/B", "-RigSheetMap", QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))),
              "A/B-RigSheetMap20260102030405");
}

TEST_F(SitesTest, PastedMapIsCheckedStoredAsJpegAndPrinted)
{
    REQUIRE_KIND(TRoadKind::Customer, "editing well sites needs Can Edit Wellsites, which the demo mud company user lacks");
    AddSite(9041, 1, "09-41-046-23W4", 20);
    Exec("DELETE FROM TICKETS WHERE TICKET_UNIQUENUM = 99041");
    Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, HOUSE_UNIQUENUM, MUD_UNIQUENUM, CUST_UNIQUENUM, "
         "SOLDTOSITE_UNIQUENUM, SHIPTOSITE_UNIQUENUM, TICKET_ID) VALUES (99041, 'DP', 'F', 1, 10, 20, 9041, 9041, "
         "'DT99041')");
    QTemporaryDir dir;
    WriteRegistryString("ZandorLogosPath", dir.path());
    TFSites& f = Open("09-41-046");
    f.PageControl->SetActivePage(f.TabMap);
    f.PageControlChange();
    EXPECT_FALSE(f.BtLogoLoad->isVisible());  // no stored map yet

    struct Refused {
        const char* what;
        std::function<void(QMimeData&)> fill;
    };
    // Three ways to fail: no picture at all, a PNG start followed by rubbish, and a header that
    // announces 400 million pixels. At 4 bytes each the last would need 1.6 GB, so it has to be
    // turned down by its size.
    const Refused refused[] = {
        {"text", [](QMimeData& m) { m.setText("not a picture"); }},
        {"broken png", [](QMimeData& m) { m.setData("image/png", "\x89PNG garbage"); }},
        {"20000 x 20000", [](QMimeData& m) { m.setData("image/png", PngHeaderOnly(20000, 20000)); }},
    };
    for (const Refused& r : refused) {
        QMimeData data;
        r.fill(data);
        TMessageBoxRecorder boxes;
        EXPECT_FALSE(f.PasteMap(&data)) << r.what;
        ASSERT_EQ(boxes.Calls().size(), 1u) << r.what;
        EXPECT_TRUE(boxes.Calls()[0].Text.endsWith("the map is unchanged")) << r.what;
    }
    // The stored size is still 0, so none of the refusals reached the table.
    EXPECT_EQ(Rows("SELECT COALESCE(LOGOSIZE, 0) FROM SITES WHERE SITE_UNIQUENUM = 9041"), QStringList{"0"});

    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QMimeData data;
    data.setImageData(picture);
    ASSERT_TRUE(f.PasteMap(&data));
    {
        TMessageBoxRecorder boxes("Yes");
        f.BtLogoSaveClick();
        ASSERT_FALSE(boxes.Calls().empty());
        EXPECT_EQ(boxes.Calls()[0].Text, "Update Map?");
    }
    TThinClientDataSet q;
    q.SetThinClientSocket(OwnerSocket());
    // The picture's bytes are compared below, so the option to fetch blobs is set before the
    // dataset is opened.
    q.SQLOptions = SelectOptionBit(soFetchBlobs);
    q.SetSQLText("SELECT LOGO, LOGOSIZE, LOGODATE FROM SITES WHERE SITE_UNIQUENUM = 9041");
    ASSERT_TRUE(ThinOpen(&q, {}));
    const QByteArray stored = q.GetBlobData(q.FieldByName("LOGO"));
    // FF D8 opens a JPEG. The paste was a raw image, so it was converted before it was stored, and
    // LOGOSIZE has to be the length of the converted bytes.
    EXPECT_TRUE(stored.startsWith("\xFF\xD8")) << "stored as JPEG";
    EXPECT_EQ(FieldInt(q, "LOGOSIZE"), stored.size());
    EXPECT_FALSE(q.FieldByName("LOGODATE")->IsNull());

    QStringList texts;
    TppReport::PreviewFactory() = [&](TppReport* r) {
        const QString pdf = dir.filePath("map.pdf");
        r->PrintToPdf(pdf);
        texts << qvn::pdf::PdfPageTexts(pdf).join('\n');
    };
    f.BtPrintClick();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains("SITE MAP"));

    f.BtLogoClearClick();
    // Clearing takes effect in the table at once, with no separate save.
    EXPECT_EQ(Rows("SELECT COALESCE(LOGOSIZE, 0) FROM SITES WHERE SITE_UNIQUENUM = 9041"), QStringList{"0"});
}

TEST_F(SitesTest, WithoutTheRightTheListIsReadOnlyAndTheButtonSaysWhoMay)
{
    // Changes to a user without the right to edit sites. A fatal failure inside Login would only
    // leave Login itself, so it is passed on here to stop the test.
    ASSERT_NO_FATAL_FAILURE(Login("MUDCO"));
    // The warehouse is chosen again for the new log on, before the form reads it.
    AtWarehouse(1, "NISKU WAREHOUSE");
    TFSites& f = Open("#");
    EXPECT_TRUE(f.BtCreateRecipes->isVisible());
    EXPECT_EQ(f.BtCreateRecipes->Caption(), "Add / Edit or Delete Well Sites");
    EXPECT_FALSE(f.BtInsert->isVisible());
    EXPECT_FALSE(f.BtPost->isVisible());
    // The dataset itself refuses edits, so hiding the buttons is not the only barrier.
    EXPECT_TRUE(Dm->ThinSitesAll.ReadOnly);
    EXPECT_FALSE(f.DBWellCheckCompleted->isEnabled());
}

TEST_F(SitesTest, TabInTheListGoesOnToTheWellName)
{
    TFSites& f = Open("#");
    // Qt reports a focus widget only for the active window, so the form is activated before focus
    // goes to the grid.
    f.activateWindow();
    f.DBGrid->setFocus();
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    // Sent straight to the grid, so the grid's own handling of Tab is what gets tested.
    QApplication::sendEvent(f.DBGrid, &tab);
    EXPECT_EQ(QApplication::focusWidget(), f.DBWellName);
}

TEST_F(SitesTest, MenuTabOpensTheRegisterOverTheHiddenMenu)
{
    auto menu = std::make_unique<TFWarehousesMenu>();
    menu->show();
    QCoreApplication::processEvents();
    // Leftovers of an earlier pick. Unless the menu clears them, the register would open on this
    // text and with customer 21 as its limit.
    Session->SiteLookupLSD = "EARLIER PICK";
    Session->PickedCustUniqueNum = 21;
    bool seen = false;
    QTimer poll;
    poll.setInterval(5);
    // The tab change below opens the register as a modal window and returns when it closes, so the
    // checks run from this timer while it is open.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* sites = qobject_cast<TFSites*>(QApplication::activeModalWidget());
        if (seen || !sites || !sites->isVisible()) return;
        seen = true;
        EXPECT_FALSE(menu->isVisible());
        EXPECT_TRUE(sites->RegisterMode);
        EXPECT_TRUE(Session->ShowOrigLSDLink);
        EXPECT_TRUE(sites->PLink->isVisible());
        EXPECT_EQ(sites->ELookUp->text(), "*");
        EXPECT_EQ(Session->PickedCustUniqueNum, 0);  // every customer's sites
        ASSERT_TRUE(HasRow(&Dm->ThinSitesAll));
        sites->DBGridWellsitesDblClick();  // a pick leaves the register open
        EXPECT_TRUE(sites->isVisible());
        // Ends the modal window and lets PageControlChange return to the test.
        sites->BtCloseClick();
    });
    poll.start();
    TMessageBoxRecorder boxes;
    menu->PageControl->SetActivePage(menu->Tab_LSD);
    menu->PageControlChange();
    EXPECT_TRUE(seen);
    for (const auto& c : boxes.Calls()) EXPECT_FALSE(c.Text.contains("not yet available"));
    EXPECT_TRUE(menu->isVisible());
    // Once the register is closed, the link option is off again and the menu stands on its first
    // tab, so the next form does not inherit register settings.
    EXPECT_FALSE(Session->ShowOrigLSDLink);
    EXPECT_EQ(menu->PageControl->ActivePage(), menu->Tab_Warehouses);
    // Destroyed before the fixture logs off, like the forms it opens.
    menu.reset();
}

}  // namespace
