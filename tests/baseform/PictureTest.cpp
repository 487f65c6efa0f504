// A small sample desk on the base form.  With QVN_SHOT_DIR set, its picture and the
// picture of its "Connection" menu are written there for a person to look at.

#include "Support.h"

#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/StatusBar.h"

#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QVBoxLayout>

namespace {

class TSampleDesk : public TFBase {
public:
    TSampleDesk() : TFBase("FOrderDesk")
    {
        BtName->SetCaption(" Order Desk");
        auto* page = PageControl->AddPage("Orders");
        PageControl->AddPage("Ticket");
        auto* lay = new QVBoxLayout(page);
        Orders.FastFields << "TICKET_ID,1,12" << "CUSTOMER,1,30" << "LSD,1,16";
        Orders.Open();
        Orders.AppendRecord({"DO-000123", "NORTHERN DRILLING", "04-12-045-07W5"});
        Orders.AppendRecord({"DO-000124", "PRAIRIE OIL", "11-30-052-21W4"});
        Source.SetDataSet(&Orders);
        auto* grid = new TwwDBGrid(page);
        grid->setObjectName("DBGridOrders");
        grid->SetDataSource(&Source);
        lay->addWidget(grid);
        FormCreate();
    }
    TThinDataSet Orders;
    TDataSource Source;
};

}  // namespace

class Picture : public BaseFormTest {};

TEST_F(Picture, SampleDeskWithToolbarAndMenus)
{
    QVN_Login().UserName = "CLERK";
    TSampleDesk desk;
    desk.BtCreateRecipes->show();
    desk.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&desk));
    desk.LComment1->setText("NORTH YARD");
    desk.LComment2->setText("ACME MUD");
    desk.StatusBar->SetPanelText(0, "Ready");
    const QImage shot = desk.grab().toImage();
    EXPECT_EQ(shot.size(), desk.size());
    // The toolbar is black where no button is.
    EXPECT_EQ(shot.pixelColor(desk.BtClose->x() - 2, desk.PToolBar->y() + 2), QColor(Qt::black));

    const QString dir = qEnvironmentVariable("QVN_SHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    shot.save(dir + "/baseform-desk.png");
    desk.MenuConnection->popup(desk.mapToGlobal(QPoint(0, desk.MainMenu->height())));
    QTest::qWait(100);
    desk.MenuConnection->grab().save(dir + "/baseform-menu-connection.png");
    desk.MenuZoomPercentage->popup(desk.mapToGlobal(QPoint(80, desk.MainMenu->height())));
    QTest::qWait(100);
    desk.MenuZoomPercentage->grab().save(dir + "/baseform-menu-zoom.png");
}

TEST_F(Picture, TitleBoxOnlyWithATitleAndCommentsStopBeforeClose)
{
    for (const QString title : {QString(), QStringLiteral(" Order Desk")}) {
        SCOPED_TRACE(title.toStdString());
        TSampleDesk desk;
        desk.BtName->SetCaption(title);
        desk.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&desk));
        desk.LComment2->setText("Good Afternoon CLERK    Wed 12/30/2026 12:59 PM    Last Login: Wed 12/30/2026 "
                                "12:58 PM    " + QString(40, u'W'));
        desk.AdJustToolBar();
        QCoreApplication::processEvents();
        EXPECT_EQ(desk.BtName->isVisible(), !title.isEmpty());
        const QImage shot = desk.grab().toImage();
        const QPoint inBox = desk.PToolBar->mapTo(&desk, desk.BtName->geometry().center());
        // No empty white box: without a title the toolbar's own black stays there.
        EXPECT_EQ(shot.pixelColor(inBox) == QColor(Qt::black), title.isEmpty());
        // A comment too long for its panel neither widens it nor reaches the Close button.
        EXPECT_LT(desk.BtComment->geometry().right(), desk.BtClose->x());
        EXPECT_LE(desk.LComment2->geometry().right(), desk.BtComment->contentsRect().right());
        // What is cut from the panel shows in full over it; a text that fits needs no tip.
        EXPECT_EQ(desk.LComment2->toolTip(), desk.LComment2->text());
        desk.LComment2->setText(QStringLiteral("ACME MUD"));
        desk.grab();
        EXPECT_TRUE(desk.LComment2->toolTip().isEmpty());
    }
}
