// The archive switch as a user makes it: log in through the login window, press the
// archive's button in the warehouse menu, answer Yes, look at the warehouse list, and
// back to the live database, twice, for every demo user.

#include "ClientRoad.h"

#include "ThinNet/ThinClientDataSet.h"
#include "menu/WarehousesMenu.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBGrid.h"

#include <QFile>

namespace {

/// The database the server last switched a connection to, as its log names it (the
/// engine's own names of it are the superuser's to read).
QString SwitchedTo(TestServer& server)
{
    const QByteArray log = server.Log();
    const qsizetype at = log.lastIndexOf("switched to database ");
    const qsizetype open = at < 0 ? -1 : log.indexOf(" (", at);
    const qsizetype close = open < 0 ? -1 : log.indexOf(")\n", open);
    return close < 0 ? QString() : QString::fromUtf8(log.mid(open + 2, close - open - 2));
}

class ArchiveRoad : public ClientRoad, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        ClientRoad::SetUp();
        // The demo's archive database is a copy of the live one beside it.
        Server.Stop();
        ASSERT_TRUE(QFile::copy(Server.DatabaseFile(), Server.Folder() + "/archive2023.fdb"));
        ASSERT_TRUE(Server.Start()) << Server.Error().toStdString();
        LoopbackPortOverride = Server.Port();
    }
};

}  // namespace

TEST_P(ArchiveRoad, SwitchToTheArchiveAndBackTwice)
{
    const QString user = RoadLoginName(QString::fromLatin1(GetParam()));
    QStringList boxes;
    TQVN_Login login;
    const bool ran = InMenu(login, user, [&](TFBase& form) {
        auto& menu = static_cast<TFWarehousesMenu&>(form);
        ASSERT_EQ(menu.ArchiveButtons.size(), 2u);
        TColorSpeedButton* live = menu.ArchiveButtons[0];
        TColorSpeedButton* archive = menu.ArchiveButtons[1];
        ASSERT_EQ(archive->Caption(), "ARCHIVE 2023");
        const QString liveFile = Server.DatabaseName();
        // Every box is modal: while it is up the menu behind it paints.
        SetMessageBoxHook([&](TMessageDialog& d) {
            boxes << d.Text();
            menu.grab();
            return d.Text().startsWith("Switch Database to") ? d.ResultOf("&Yes") : d.DefaultResult();
        });
        TwwDBGrid* grid = menu.GridWarehouses;
        const auto listShown = [&](const char* when) {
            menu.grab();
            TThinClientDataSet& houses = DM->ThinWarehouses;
            ASSERT_TRUE(houses.Active()) << when;
            ASSERT_GT(houses.RecordCount(), 0) << when;
            EXPECT_EQ(grid->GridModel()->rowCount(), houses.RecordCount()) << when;
            const int col = grid->ColumnIndex("HOUSE_NAME");
            ASSERT_GE(col, 0) << when;
            EXPECT_EQ(grid->GridModel()->FieldOf(col), houses.FindField("HOUSE_NAME")) << when;
            EXPECT_EQ(grid->GridModel()->CellText(houses.RecNo() - 1, col),
                      houses.FieldByName("HOUSE_NAME")->AsString()) << when;
        };
        for (int round = 0; round < 2; ++round) {
            boxes.clear();
            menu.BtArchiveClick(archive);
            ASSERT_EQ(boxes.size(), 1) << boxes.join(" | ").toStdString();
            EXPECT_TRUE(SwitchedTo(Server).endsWith("archive2023.fdb")) << SwitchedTo(Server).toStdString();
            EXPECT_TRUE(menu.windowTitle().startsWith("Warehouse Menu     Database: ARCHIVE 2023"))
                << menu.windowTitle().toStdString();
            EXPECT_EQ(menu.windowTitle().contains(" Read Only"), user != "ADMIN") << menu.windowTitle().toStdString();
            listShown("in the archive");

            boxes.clear();
            menu.BtArchiveClick(live);
            ASSERT_EQ(boxes.size(), 1) << boxes.join(" | ").toStdString();
            EXPECT_EQ(SwitchedTo(Server), liveFile);
            EXPECT_TRUE(menu.windowTitle().startsWith("Warehouse Menu     Database: LIVE     User: " + user))
                << menu.windowTitle().toStdString();
            listShown("back on the live database");
        }
    });
    EXPECT_TRUE(ran) << "the menu never showed for " << user.toStdString();
    EXPECT_TRUE(Terminated.isEmpty()) << boxes.join(" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(DemoUsers, ArchiveRoad, ::testing::Values("ADMIN", "CLERK", "MUDCO", "CUSTOMER"),
                         [](const auto& info) { return std::string(info.param); });
