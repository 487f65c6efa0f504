// Every desk under each of its list codes (a truck or van desk's "L" opens a new ticket),
// opened as the menu opens it, then each of its
// list tabs in turn: the start tab is the code's list, each list tab fills when it is first
// shown and its grids follow the list; the desk is laid out before it first paints.  With
// QVN_SHOT_DIR set, a picture of every step is kept there (code-step.png), for comparing
// the desks' faces between two builds.

#include "DeskFixture.h"
#include "desks/common/DeskFrame.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"

#include <QApplication>
#include <QDir>
#include <QSet>
#include <QElapsedTimer>
#include <QThread>

namespace {

// Lets the window system's events (showing, activation, layout) run out.
void Settle()
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
}

void Shot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("QVN_SHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    w->grab().save(dir + "/" + name + ".png");
}

// The grids of a window that changed size after they first painted: each such grid was
// painted twice as the desk opened, once at a size it did not keep.
struct TGridsResizedAfterPaint : QObject {
    QWidget* Window = nullptr;
    QSet<QObject*> Painted;
    QStringList Resized;
    explicit TGridsResizedAfterPaint(QWidget* window) : Window(window) { qApp->installEventFilter(this); }
    ~TGridsResizedAfterPaint() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        auto* grid = qobject_cast<TwwDBGrid*>(o);
        if (!grid || grid->window() != Window) return false;
        if (e->type() == QEvent::Paint) Painted.insert(o);
        else if (e->type() == QEvent::Resize && Painted.contains(o)) Resized << o->objectName();
        return false;
    }
};

}  // namespace

TEST_F(DeskTest, EveryDeskOpensOnTheListOfItsCodeAndFillsEachListTabWhenShown)
{
    struct Case {
        const char* Code;
        const char* StartTab;  // the object name of the tab the code opens on
    };
    const Case cases[] = {
        {"DP", "Tab_Orders"}, {"DL", "Tab_DT"}, {"DT", "Tab_Reprint"},  //
        {"CP", "Tab_Orders"}, {"CL", "Tab_DT"}, {"CT", "Tab_Reprint"},  //
        {"FP", "Tab_Orders"}, {"FL", "Tab_DT"}, {"FT", "Tab_Reprint"},  //
        {"TP", "Tab_Orders"}, {"TT", "Tab_Reprint"},                    //
        {"VP", "Tab_Orders"}, {"VT", "Tab_Reprint"},                    //
        {"MP", "Tab_Orders"}, {"ML", "Tab_DT"}, {"MR", "Tab_Reprint"},  //
        {"AP", "Tab_Orders"}, {"AT", "Tab_Reprint"},                    //
        {"SP", "Tab_Orders"}, {"SL", "Tab_DT"}, {"ST", "Tab_Reprint"},  //
        {"PP", "Tab_Orders"}, {"PR", "Tab_Reprint"},
    };
    // The menu the desks are opened over: a desk hides it while it shows.
    TFBase menu(QStringLiteral("FWarehousesMenu"));
    menu.show();
    Settle();
    for (const Case& c : cases) {
        const QString code = QLatin1String(c.Code);
        SCOPED_TRACE(c.Code);
        Session->DeskModeCode = code;
        std::unique_ptr<TFBase> made(CreateDesk(code, &menu));
        auto* desk = dynamic_cast<TDeskFrame*>(made.get());
        ASSERT_NE(desk, nullptr);
        {
            // The desk is laid out once, with its list in place, before it first paints.
            TGridsResizedAfterPaint watch(desk);
            desk->show();
            Settle();
            EXPECT_TRUE(watch.Resized.isEmpty()) << qPrintable(watch.Resized.join(' '));
        }
        ASSERT_NE(desk->PageControl->ActivePage(), nullptr);
        EXPECT_EQ(desk->PageControl->ActivePage()->objectName(), QLatin1String(c.StartTab));
        EXPECT_TRUE(desk->ThinOrders.Active());
        EXPECT_FALSE(menu.isVisible());
        Shot(desk, code + "-start");
        struct ListTab {
            TTabSheet* Tab;
            std::function<TwwDBGrid*()> Grid;  // asked once the tab shows
            const char* Name;
        };
        const ListTab tabs[] = {{desk->Tab_Orders, [desk] { return desk->DBGridOrdersRO; }, "orders"},
                                {desk->Tab_DT, [desk] { return desk->DBGridJobs(); }, "listed"},
                                {desk->Tab_Reprint, [desk] { return desk->DBGridReprint(); }, "reprint"}};
        for (const ListTab& t : tabs) {
            if (!t.Tab) continue;
            SCOPED_TRACE(t.Name);
            desk->GoToTab(t.Tab);
            Settle();
            EXPECT_EQ(desk->PageControl->ActivePage(), t.Tab);
            EXPECT_TRUE(t.Tab->isVisible());
            EXPECT_TRUE(desk->ThinOrders.Active());
            // The tab's grid shows the list it opened.
            TwwDBGrid* grid = t.Grid();
            ASSERT_NE(grid, nullptr);
            EXPECT_TRUE(grid->isVisible());
            EXPECT_EQ(grid->DataSet(), &desk->ThinOrders);
            EXPECT_EQ(grid->model()->rowCount(), desk->ThinOrders.RecordCount());
            Shot(desk, code + "-" + t.Name);
        }
        desk->close();
        Settle();
        EXPECT_TRUE(menu.isVisible());
    }
}
