// The side windows: placement, what each is handed, one open at a time, the closing
// order, re-entry from a closing window, the reprint exception, base forms closing them,
// and the parent that lets them take input beside a modal window.

#include "Fixture.h"

#include "app/FBase.h"
#include "app/RePrint.h"
#include "app/SideWindows.h"
#include "app/TicketTools.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Side windows are opened and closed through the program's own functions, while the windows
// themselves are test widgets that log calls, closes and deletions to one shared list. Tests read
// that list to check order, such as a caption set before showing. Closing hides a window and
// clears its global pointer, but deletion waits for the event loop, so FreeClosed has to run
// before a window can be expected gone. SetUp and TearDown do the same clearing, which keeps one
// test's late deletions out of the next test's log.
std::vector<std::string>& Events()
{
    static std::vector<std::string> events;
    return events;
}

/// A side window as a register would build it; it writes what happens to it into Events().
class TTestSideWindow : public QWidget, public TSideWindow {
public:
    TTestSideWindow(const QString& name, QWidget* owner) : QWidget(owner), Name(name.toStdString())
    {
        Panel = new QWidget(this);
        Panel->setFocusPolicy(Qt::StrongFocus);
        // Differs from all widths the tests expect, so a correct width must have been set by the
        // code that opens the window.
        resize(300, 200);
    }
    // Logged on actual deletion, which comes later than the close entry.
    ~TTestSideWindow() override { Events().push_back("free " + Name); }
    QWidget* PanelFocus() override { return Panel; }
    // The visibility at the time of the call is logged with it, which lets a test tell whether the
    // window was handed its caller before or after it was shown.
    void SetCaller(QObject* caller) override
    {
        Caller = caller;
        Events().push_back("caller " + Name + (isVisible() ? " shown" : " hidden"));
    }
    void SetTickets(TThinClientDataSet* tickets) override { Tickets = tickets; }
    void SetTicket(int id, const QString& ticketId) override
    {
        TicketUniqueNum = id;
        TicketId = ticketId;
    }
    void SetUndeleteCaption(const QString& caption) override
    {
        Undelete = caption;
        Events().push_back("undelete " + Name + (isVisible() ? " shown" : " hidden"));
    }
    /// Runs on close, as a base form's close runs CloseSideWindows.
    bool CloseOthersOnClose = false;

    std::string Name;
    QWidget* Panel;
    QObject* Caller = nullptr;
    TThinClientDataSet* Tickets = nullptr;
    int TicketUniqueNum = 0;
    QString TicketId, Undelete;

protected:
    // The entry is written before the nested call, so the log keeps the order in which closing
    // began, and a second close of the same window would show up as a second entry.
    void closeEvent(QCloseEvent* e) override
    {
        Events().push_back("close " + Name);
        if (CloseOthersOnClose)
            CloseSideWindows();
        QWidget::closeEvent(e);
    }
};

class SideWindows : public ToolsServer {
protected:
    void SetUp() override
    {
        ToolsServer::SetUp();
        // Deletions left from earlier come before the clearing, because the destructors write to
        // the log too.
        FreeClosed();
        Events().clear();
        for (const char* name : {ShowTransClass, ShowDeletedClass, ShowWarehouseTransClass, ShowCorrectLSDClass})
            RegisterNamedWindow(QLatin1String(name), [name](QWidget* owner) -> QWidget* {
                return new TTestSideWindow(QLatin1String(name), owner);
            });
    }
    void TearDown() override
    {
        // Has to come first: while this flag is set, CloseSideWindows closes nothing and the
        // windows would outlive the test.
        QVN_Login().ReprintFromTransactions = false;
        CloseSideWindows();
        FreeClosed();
        ScreenZoom = 100;
        ToolsServer::TearDown();
    }
    /// What the event loop does with the windows closed meanwhile.
    static void FreeClosed() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // Gives null both for an empty pointer and for a widget of another class, so one check on the
    // result covers both.
    static TTestSideWindow* Side(const QPointer<QWidget>& w) { return dynamic_cast<TTestSideWindow*>(w.data()); }
};

TEST_F(SideWindows, EachOpensAtTheTopRightWithWhatItIsHanded)
{
    const int ticket = MakeTicket(Posted);
    OpenList(ticket);
    QObject caller;
    struct Case {
        const char* name;
        std::function<void()> open;
        QPointer<QWidget>* instance;
        int width;
        bool handed;
    };
    // Each case points to the global pointer of its window and reads it after opening. The
    // warehouse window takes no arguments, so its caller and tickets must stay null.
    const Case cases[] = {
        {"LSD", [&] { ShowCorrectLSDWindow(&caller, &List); }, &FShowCorrectLSD, 445, true},
        {"transactions", [&] { ShowTransactionTicketsWindow(&caller, &List); }, &FShowTrans, 520, true},
        {"warehouse", [] { ShowWarehouseTransactionTicketsWindow(); }, &FShowWarehouseTrans, 526, false},
        {"deleted", [&] { ShowDeletedTicketsWindow(&caller, &List, QStringLiteral("DT")); }, &FShowDeleted, 420, true},
    };
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    for (int zoom : {100, 125}) {
        ScreenZoom = zoom;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(zoom));
            c.open();
            TTestSideWindow* w = Side(*c.instance);
            ASSERT_TRUE(w);
            EXPECT_TRUE(w->isVisible());
            EXPECT_TRUE(w->isWindow());
            EXPECT_EQ(w->windowModality(), Qt::NonModal);
            // Adding 50 rounds to the nearest pixel: 526 at 125 percent is 657.5 and becomes 658,
            // while 445 gives 556.25 and becomes 556.
            EXPECT_EQ(w->width(), (c.width * zoom + 50) / 100);
            // Uses x plus width because QRect::right() is one less than the true edge.
            EXPECT_EQ(w->x() + w->width(), screen.x() + screen.width());
            EXPECT_EQ(w->y(), screen.y());
            EXPECT_EQ(w->focusWidget(), w->Panel);
            EXPECT_EQ(w->Caller, c.handed ? &caller : nullptr);
            EXPECT_EQ(w->Tickets, c.handed ? &List : nullptr);
        }
    }
    TTestSideWindow* lsd = nullptr;
    ShowCorrectLSDWindow(&caller, &List);
    lsd = Side(FShowCorrectLSD);
    ASSERT_TRUE(lsd);
    EXPECT_EQ(lsd->TicketUniqueNum, ticket);
    EXPECT_EQ(lsd->TicketId, QStringLiteral("TK%1").arg(ticket));

    // The undelete caption is set before the window shows, the list handed after.
    Events().clear();
    ShowDeletedTicketsWindow(&caller, &List, QStringLiteral("TT's"));
    EXPECT_EQ(Side(FShowDeleted)->Undelete, "Undelete TT's Ticket");
    const auto& e = Events();
    const auto undelete = std::find(e.begin(), e.end(), "undelete TFShowDeleted hidden");
    EXPECT_NE(undelete, e.end());
    // The search starts at the caption entry, so the caller entry counts only if it comes later.
    EXPECT_NE(std::find(undelete, e.end(), "caller TFShowDeleted shown"), e.end());
}

TEST_F(SideWindows, OpeningOneClosesTheOthers)
{
    ShowTransactionTicketsWindow(nullptr, &List);
    // A copy that still follows the window after FShowTrans itself has been cleared.
    QPointer<QWidget> first = FShowTrans;
    ShowWarehouseTransactionTicketsWindow();
    EXPECT_FALSE(FShowTrans);
    EXPECT_TRUE(FShowWarehouseTrans);
    // No free entry yet, as the window is closed and hidden but not deleted. The warehouse window
    // adds nothing because it is handed no caller.
    EXPECT_EQ(Events(), (std::vector<std::string>{"caller TFShowTrans shown", "close TFShowTrans"}));
    EXPECT_TRUE(first && first->isHidden());
    FreeClosed();
    EXPECT_FALSE(first) << "freed";
    EXPECT_TRUE(FShowWarehouseTrans);
}

TEST_F(SideWindows, AFailingWindowIsSwallowed)
{
    // Throws while the window is being built, before there is anything to show.
    RegisterNamedWindow(QLatin1String(ShowTransClass), [](QWidget*) -> QWidget* {
        throw std::runtime_error("no such window");
    });
    // Opened first so the test can see that the others are closed even when the new window then
    // fails.
    ShowDeletedTicketsWindow(nullptr, &List, QStringLiteral("DT"));
    ASSERT_TRUE(FShowDeleted);
    EXPECT_NO_THROW(ShowTransactionTicketsWindow(nullptr, &List));
    EXPECT_FALSE(FShowTrans);
    EXPECT_FALSE(FShowDeleted) << "the others were closed first";
}

TEST_F(SideWindows, CloseSideWindowsInOrderOnceEvenWhenAClosingWindowCallsItAgain)
{
    QPointer<QWidget>* instances[] = {&FShowCorrectLSD, &FShowWarehouseTrans, &FShowDeleted, &FShowTrans};
    const char* names[] = {ShowCorrectLSDClass, ShowWarehouseTransClass, ShowDeletedClass, ShowTransClass};
    for (int i = 0; i < 4; ++i) {
        // Built directly, since the opening functions close the other windows and four could not
        // be open together. They are created in the reverse of the expected closing order, so
        // closing by age would fail.
        auto* w = new TTestSideWindow(QLatin1String(names[i]), nullptr);
        w->CloseOthersOnClose = true;
        w->show();
        *instances[i] = w;
    }
    // While a side window reprints a ticket, nothing closes.
    QVN_Login().ReprintFromTransactions = true;
    CloseSideWindows();
    EXPECT_TRUE(Events().empty());
    QVN_Login().ReprintFromTransactions = false;

    // The global pointers are cleared on closing, so copies are needed to see whether the windows
    // are deleted.
    QList<QPointer<QWidget>> windows;
    for (auto* instance : instances)
        windows << *instance;
    CloseSideWindows();
    for (auto* instance : instances)
        EXPECT_FALSE(*instance);
    FreeClosed();
    for (const auto& w : windows)
        EXPECT_FALSE(w) << "not freed";
    std::vector<std::string> closes, frees;
    // A match at position 0 means the entry begins with "close "; the rest are free entries, since
    // no window here is handed a caller or caption.
    for (const std::string& e : Events())
        (e.rfind("close ", 0) == 0 ? closes : frees).push_back(e);
    // Four entries and no repeats, although each closing window calls CloseSideWindows again from
    // its closeEvent.
    EXPECT_EQ(closes, (std::vector<std::string>{"close TFShowTrans", "close TFShowDeleted", "close TFShowWarehouseTrans",
                                                "close TFShowCorrectLSD"}));
    EXPECT_EQ(frees.size(), 4u);
}

TEST_F(SideWindows, ClosingABaseFormClosesThem)
{
    TFBase form(QStringLiteral("FTestDesk"));
    form.show();
    ShowTransactionTicketsWindow(&form, &List);
    ASSERT_TRUE(FShowTrans);
    form.close();
    EXPECT_FALSE(FShowTrans);
}

TEST_F(SideWindows, ParentedToTheActiveModalWindowSoTheyTakeInput)
{
    QDialog modal;
    QPointer<QWidget> parentOfSide, parentOfList;
    bool sideIsWindow = false;
    // Fires once the dialog's event loop is running, when it is the active modal window. Without
    // the accept at the end, exec would not return.
    QTimer::singleShot(0, &modal, [&] {
        ShowTransactionTicketsWindow(nullptr, &List);
        PrepareReprintList();
        if (FShowTrans) {
            parentOfSide = FShowTrans->parentWidget();
            sideIsWindow = FShowTrans->isWindow();
        }
        parentOfList = FRePrint ? FRePrint->parentWidget() : nullptr;
        modal.accept();
    });
    modal.exec();
    EXPECT_EQ(parentOfSide.data(), &modal);
    // It has a parent and is still a window of its own. Qt blocks input to other windows during a
    // modal dialog but not to that dialog's children.
    EXPECT_TRUE(sideIsWindow);
    EXPECT_EQ(parentOfList.data(), &modal);
    // Done while the dialog still exists, because its destructor deletes its remaining children.
    CloseSideWindows();
    // The next list is made afresh when the modal window that owned it is gone.
}

}  // namespace
