// The carriers register and picker: the warehouse links the server keeps for it, the
// starting carrier, the deactivated ones, every close that is not a pick, bad names.

#include "MasterDataFixture.h"
#include "TextsFit.h"
#include "app/DM.h"
#include "app/Utils.h"
#include "masterdata/Carriers.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

class CarriersTest : public MasterDataTest {
protected:
    void LogOff() override
    {
        form.reset();
        MasterDataTest::LogOff();
    }
    TFCarriers& Open(const QString& start)
    {
        Session->PickedCarrierName = start;
        form = std::make_unique<TFCarriers>();
        form->show();
        return *form;
    }
    QStringList Links(int carrier)
    {
        return Rows(QStringLiteral("SELECT HOUSE_UNIQUENUM, HOUSE_NAME, CARRIER_NAME, CARRIER_STATUS FROM "
                                   "WAREHOUSE_CAR_LINK WHERE CARRIER_UNIQUENUM = %1 ORDER BY HOUSE_UNIQUENUM")
                        .arg(carrier));
    }
    QStringList Names()
    {
        QStringList names;
        TDataSet& list = DM->ThinCarrier;
        for (list.First(); !list.Eof(); list.Next()) names << FieldText(list, "CARRIER_NAME");
        return names;
    }
    void Edit(int carrier, const char* field, const QString& value)
    {
        ASSERT_TRUE(DM->ThinCarrier.Locate(QStringLiteral("CARRIER_UNIQUENUM"), carrier, {}));
        DM->ThinCarrier.Edit();
        DM->ThinCarrier.FieldByName(QLatin1String(field))->SetAsString(value);
        DM->ThinCarrier.Post();
        form->BtPostClick();
    }
    std::unique_ptr<TFCarriers> form;
};

TEST_F(CarriersTest, NewCarriersStatusAndNamesReachTheRightLinks)
{
    TFCarriers& f = Open("Carrier");
    {
        TMessageBoxRecorder boxes("Yes");
        f.BtInsertClick();
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].Text, "Create a New Carrier ?");
    }
    const QString odd = QString::fromUtf8("O'HARA -- ; HAULÉ \"NORD\"");
    DM->ThinCarrier.FieldByName("CARRIER_NAME")->SetAsString(odd);
    DM->ThinCarrier.Post();
    {
        TMessageBoxRecorder refused;  // a refusal fails the test with its text, never waits
        f.BtPostClick();
        for (const auto& box : refused.Calls()) ADD_FAILURE() << box.Text.toStdString();
    }
    ASSERT_FALSE(SQLErrorRaised);
    const QStringList created = Rows(QStringLiteral("SELECT CARRIER_UNIQUENUM FROM CARRIER WHERE CARRIER_NAME = '") +
                                     QString(odd).replace("'", "''") + "'");
    ASSERT_EQ(created.size(), 1);
    // "Date Entered" is the server's stamp of the new carrier.
    EXPECT_EQ(Rows("SELECT DATE_ENTERED FROM CARRIER WHERE DATE_ENTERED IS NOT NULL AND CARRIER_UNIQUENUM = " + created[0]).size(), 1);
    // Linked to this warehouse only, active, and read back as written.
    EXPECT_EQ(Links(created[0].toInt()), QStringList{"1|NISKU WAREHOUSE|" + odd + "|T"});
    Session->LookupRequested = true;  // typed, then Enter
    f.ELookUp->SetLookupText("O'HARA");
    EXPECT_EQ(Names(), QStringList{odd});

    // The status belongs to this warehouse's link; a name to every link.
    f.ELookUp->SetLookupText("#");
    Edit(401, "CARRIER_STATUS", "F");
    EXPECT_EQ(Links(401), (QStringList{"1|NISKU WAREHOUSE|ROADRUNNER TRANSPORT|F",
                                       "2|GRANDE PRAIRIE TANK FARM|ROADRUNNER TRANSPORT|T"}));
    // The other warehouse deactivates too: its link follows although the carrier row
    // was last written "F" by the first one.
    AtWarehouse(2, "GRANDE PRAIRIE TANK FARM");
    f.BTShowDeactivatedCarriersClick();
    Edit(401, "CARRIER_STATUS", "F");
    Edit(401, "CARRIER_NAME", "ROADRUNNER EXPRESS");
    EXPECT_EQ(Links(401), (QStringList{"1|NISKU WAREHOUSE|ROADRUNNER EXPRESS|F",
                                       "2|GRANDE PRAIRIE TANK FARM|ROADRUNNER EXPRESS|F"}));
}

// Insert answered Yes leaves the grid ready for the new carrier's name: what the clerk
// types goes into the new row's name cell.
TEST_F(CarriersTest, ANameTypedAfterInsertGoesIntoTheNewRow)
{
    TFCarriers& f = Open("Carrier");
    f.activateWindow();
    {
        TMessageBoxRecorder boxes("Yes");
        f.BtInsertClick();
    }
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), f.DBGrid);
    for (const char c : QByteArray("acme")) QTest::keyClick(QApplication::focusWidget(), c);  // as typed: to the focus
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor) << "no editor opened on the new row";
    EXPECT_EQ(editor->text(), "ACME");
    QTest::keyClick(editor, Qt::Key_Tab);  // leaves the cell, as clicking elsewhere does
    QApplication::processEvents();
    EXPECT_EQ(FieldText(DM->ThinCarrier, "CARRIER_NAME"), "ACME");
}

TEST_F(CarriersTest, StartsAtTheLastPickAndOnlyAPickLeavesAName)
{
    // First use at the warehouse: the whole active list.
    TFCarriers& f = Open("Carrier");
    EXPECT_EQ(f.ELookUp->text(), "*");
    EXPECT_EQ(Names(), (QStringList{"NORTHERN HAULING LTD", "PEACE COUNTRY TRUCKING", "ROADRUNNER TRANSPORT"}));
    ASSERT_TRUE(DM->ThinCarrier.Locate("CARRIER_UNIQUENUM", 402, {}));
    f.DBGridDblClick();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(Session->PickedCarrierName, "NORTHERN HAULING LTD");
    EXPECT_EQ(Session->PickedCarrierUniqueNum, 402);
    EXPECT_EQ(ReadRegistryString("NISKU WAREHOUSE_Carrier"), "NORTHERN HAULING LTD");

    // Next time, with no carrier given, it starts there.
    Open("");
    EXPECT_EQ(form->ELookUp->text(), "NORTHERN HAULING LTD");
    EXPECT_EQ(Names(), QStringList{"NORTHERN HAULING LTD"});
    // The close box leaves no name, so the caller keeps its carrier.
    form->close();
    EXPECT_EQ(Session->PickedCarrierName, "");

    Open("ROADRUNNER TRANSPORT");
    form->BtCloseClick();
    EXPECT_EQ(Session->PickedCarrierName, "");
}

TEST_F(CarriersTest, DeactivatedCarriersOnlyAfterTheToggle)
{
    AsOwner("UPDATE WAREHOUSE_CAR_LINK SET CARRIER_STATUS = 'F' WHERE HOUSE_UNIQUENUM = 1 AND "
                     "CARRIER_UNIQUENUM = 403");
    TFCarriers& f = Open("Carrier");
    EXPECT_FALSE(Names().contains("PEACE COUNTRY TRUCKING"));
    f.BTShowDeactivatedCarriersClick();
    EXPECT_TRUE(Names().contains("PEACE COUNTRY TRUCKING"));
    EXPECT_EQ(f.BTShowDeactivatedCarriers->Caption(), "Hide Deactivated Carriers");
    f.BTShowDeactivatedCarriersClick();
    EXPECT_FALSE(Names().contains("PEACE COUNTRY TRUCKING"));
    EXPECT_EQ(f.BTShowDeactivatedCarriers->Caption(), "Show Deactivated Carriers");
}

TEST_F(CarriersTest, BadNamesAreRefusedOrCleanedBeforeTheServer)
{
    struct Case {
        QString typed;
        QString refusal;  // empty: stored as `stored`
        QString stored;
    } cases[] = {
        {"    ", "Carrier Name Missing", ""},
        {"A|B  HAULING", "", "A-B HAULING"},
        {QString(41, u'X'), "is longer than 40 characters", ""},
    };
    TFCarriers& f = Open("Carrier");
    for (const Case& c : cases) {
        const QStringList before = Rows("SELECT CARRIER_NAME FROM CARRIER ORDER BY CARRIER_UNIQUENUM");
        TMessageBoxRecorder boxes("Yes");
        f.BtInsertClick();
        DM->ThinCarrier.FieldByName("CARRIER_NAME")->SetAsString(c.typed);
        try {
            DM->ThinCarrier.Post();
        } catch (...) {
            // The validator's silent abort.
        }
        f.BtPostClick();
        const QStringList after = Rows("SELECT CARRIER_NAME FROM CARRIER ORDER BY CARRIER_UNIQUENUM");
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(after, before + QStringList{c.stored}) << c.typed.toStdString();
        } else {
            EXPECT_EQ(after, before) << c.typed.toStdString();
            // Refused at the row's post and again at the Post button: Retry keeps the row
            // as typed until the clerk puts it right or cancels it.
            ASSERT_EQ(boxes.Calls().size(), 3u) << c.typed.toStdString();
            for (int i : {1, 2})
                EXPECT_TRUE(boxes.Calls()[i].Text.contains(c.refusal)) << boxes.Calls()[i].Text.toStdString();
            EXPECT_EQ(DM->ThinCarrier.State(), dsInsert);
            DM->ThinCarrier.Cancel();
            f.DoCancelUpdates();
        }
        EXPECT_FALSE(f.NeedToPost());
    }
}

}  // namespace

TEST_F(CarriersTest, TitlesAndButtonsAreNotCut)
{
    TFCarriers& f = Open("Carrier");
    QCoreApplication::processEvents();
    const QStringList cut = CutTexts(&f) + CutCellTexts(&f);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(" | ").toStdString();
}
