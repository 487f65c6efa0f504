// The ticket summary's options dialog: what it shows from the settings store, the two
// date boxes of which one stays ticked, and the values it writes however it is closed.

#include "app/Utils.h"
#include "menu/TicketSummaryOptions.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each code is both a setting's name, after the common prefix, and the value stored there when its
// box is ticked; an empty value means unticked.
const char* const Kinds[] = {"DT", "ST", "CT", "MR", "AT", "FT", "PR", "TT"};

// Gives each test its own settings file in a temporary directory, so choices written by one test
// never reach another. Tests put values in with Store, work the dialog, and read back with Value;
// both add the prefix, so Value("CT") reads Ticket_Summary_CT.
class TicketSummaryOptionsTest : public ::testing::Test {
protected:
    void SetUp() override { SetSettingsFile(dir.filePath(QStringLiteral("qvn.ini"))); }
    // Runs before dir is destroyed, so the settings have left the file by the time its directory
    // is removed.
    void TearDown() override { SetSettingsFile(QString()); }
    static QString Value(const QString& name) { return ReadRegistryString(QStringLiteral("Ticket_Summary_") + name); }
    static void Store(const QString& name, const QString& value)
    {
        WriteRegistryString(QStringLiteral("Ticket_Summary_") + name, value);
    }
    QTemporaryDir dir;
};

// Fills the store, opens a new dialog and compares its boxes. In the second case "XX" under CT and
// "dt" under TT leave both unticked: a box is ticked only by its own code in capitals. Of the
// Voided values, "T" ticks the box, while "%", "F" and an empty one do not.
TEST_F(TicketSummaryOptionsTest, ShowsTheStoredChoices)
{
    struct Case {
        const char* orderBy;
        const char* voided;
        std::map<QString, QString> kinds;
        bool issued, posted, voids;
        QStringList checkedKinds;
    };
    const Case cases[] = {
        {"", "", {}, true, false, false, {}},
        {"1", "T", {{"DT", "DT"}, {"FT", "FT"}, {"CT", "XX"}, {"TT", "dt"}}, false, true, true, {"DT", "FT"}},
        {"0", "%", {{"ST", "ST"}, {"MR", "MR"}, {"AT", "AT"}, {"PR", "PR"}}, true, false, false, {"ST", "MR", "AT", "PR"}},
        // Not a number counts as the issue date.
        {"posted", "F", {}, true, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orderBy);
        Store(QStringLiteral("OrderBy"), QLatin1String(c.orderBy));
        Store(QStringLiteral("Voided"), QLatin1String(c.voided));
        for (const char* k : Kinds) {
            const auto it = c.kinds.find(QLatin1String(k));
            // All eight kinds are written for every case, absent ones as empty; otherwise DT from
            // the second case would still be ticked in the third.
            Store(QLatin1String(k), it == c.kinds.end() ? QString() : it->second);
        }
        TFTicket_Summary_Options d;
        d.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Options"));
        EXPECT_EQ(d.Ticket_Summary_Issued->isChecked(), c.issued);
        EXPECT_EQ(d.Ticket_Summary_Posted->isChecked(), c.posted);
        EXPECT_EQ(d.Ticket_Summary_Voided->isChecked(), c.voids);
        for (const auto& [box, code] : d.TypeBoxes()) EXPECT_EQ(box->isChecked(), c.checkedKinds.contains(code)) << code.toStdString();
        d.close();
    }
}

// Makes the same four clicks before each way of closing, and expects the same stored values from
// all three.
TEST_F(TicketSummaryOptionsTest, WritesTheChoicesHoweverItCloses)
{
    struct Case {
        const char* how;
        std::function<void(TFTicket_Summary_Options&)> close;
    };
    const Case cases[] = {
        {"Continue", [](TFTicket_Summary_Options& d) { d.BtContinue->Click(); }},
        {"Escape", [](TFTicket_Summary_Options& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"window closed", [](TFTicket_Summary_Options& d) { d.close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // The previous round stored CT and TT as ticked. Without clearing, this round's clicks
        // would untick them.
        for (const char* k : Kinds) Store(QLatin1String(k), QString());
        Store(QStringLiteral("OrderBy"), QString());
        Store(QStringLiteral("Voided"), QString());
        TFTicket_Summary_Options d;
        d.show();
        QCoreApplication::processEvents();
        QTest::mouseClick(d.Ticket_Summary_Posted, Qt::LeftButton);
        QTest::mouseClick(d.Ticket_Summary_Voided, Qt::LeftButton);
        QTest::mouseClick(d.Ticket_Summary_CT, Qt::LeftButton);
        QTest::mouseClick(d.Ticket_Summary_TT, Qt::LeftButton);
        EXPECT_FALSE(d.Ticket_Summary_Issued->isChecked());
        c.close(d);
        QCoreApplication::processEvents();
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(Value(QStringLiteral("OrderBy")), QStringLiteral("1"));
        EXPECT_EQ(Value(QStringLiteral("Voided")), QStringLiteral("T"));
        for (const char* k : Kinds) {
            const QString code = QLatin1String(k);
            // CT and TT were clicked and hold their own codes; the other six must be empty.
            EXPECT_EQ(Value(code), code == QLatin1String("CT") || code == QLatin1String("TT") ? code : QString()) << k;
        }
    }
}

TEST_F(TicketSummaryOptionsTest, DateBoxesClearEachOtherAndOneStaysTicked)
{
    TFTicket_Summary_Options d;
    d.show();
    QCoreApplication::processEvents();
    // Nothing is stored yet, so the issue date is ticked, and the click below really has a tick to
    // move.
    ASSERT_TRUE(d.Ticket_Summary_Issued->isChecked());
    QTest::mouseClick(d.Ticket_Summary_Posted, Qt::LeftButton);
    EXPECT_TRUE(d.Ticket_Summary_Posted->isChecked());
    EXPECT_FALSE(d.Ticket_Summary_Issued->isChecked());
    // A click on the ticked box keeps it: the list is ordered by one of the two dates.
    QTest::mouseClick(d.Ticket_Summary_Posted, Qt::LeftButton);
    EXPECT_TRUE(d.Ticket_Summary_Posted->isChecked());
    EXPECT_FALSE(d.Ticket_Summary_Issued->isChecked());
    d.BtContinue->Click();
    EXPECT_EQ(Value(QStringLiteral("OrderBy")), QStringLiteral("1"));
    // The voided box was never clicked, and unticked it is written as "%", not as an empty value.
    EXPECT_EQ(Value(QStringLiteral("Voided")), QStringLiteral("%"));
}

}  // namespace
