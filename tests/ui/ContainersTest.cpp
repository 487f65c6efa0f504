/*
 * Drives container and form-level controls with synthetic clicks and keys, then compares their
 * state with what changes made by code give. Handlers are lambdas that capture the test's counters
 * and flags by reference, so an expectation reads what the control reported. Tab places and cell
 * positions come from live widgets, so sizes are set and windows shown before a click or a pixel
 * is looked up. The menu and the input boxes block their caller, so the actions that end them are
 * queued with a zero timer beforehand. Layout and painting arrive as posted events, so the event
 * loop has to run before such state is read.
 */
#include "platform/ui/CheckListBox.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/FormHooks.h"
#include "platform/ui/InputBox.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/StatusBar.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <functional>
#include <map>

#include "Print.h"

namespace {

// The point is in the tab bar's own coordinates, so clicks at it must be sent to the bar; for the
// page control it first has to be mapped.
QPoint tabCentre(TPageControl& pc, int i) { return pc.tabBar()->tabRect(i).center(); }

// One handler decides both roads a user has to another page, the mouse and Ctrl+Tab. A refusal
// must come before the page's shown signal and before OnChange, otherwise either counter would
// leave zero.
TEST(PageControl, RefusedChangeKeepsThePageAndShowsNothing) {
    TPageControl pc;
    pc.resize(300, 200);
    TTabSheet* a = pc.AddPage("Orders");
    TTabSheet* b = pc.AddPage("Reprint");
    TTabSheet* c = pc.AddPage("Hidden");
    c->SetTabVisible(false);
    pc.show();
    int shownB = 0, changes = 0;
    QObject::connect(b, &TTabSheet::shown, [&] { ++shownB; });
    bool allow = false;
    // The handler reads the flag at each call, so setting it to true further down turns the
    // refusal into consent without a new handler.
    pc.OnChanging = [&](TPageControl*, bool& ok) { ok = allow; };
    pc.OnChange = [&](TPageControl*) { ++changes; };

    QTest::mouseClick(pc.tabBar(), Qt::LeftButton, {}, tabCentre(pc, 1));
    EXPECT_EQ(a, pc.ActivePage());
    EXPECT_EQ(0, shownB);
    EXPECT_EQ(0, changes);
    // The key goes to the page control itself, not to the bar, and must ask the same handler.
    QTest::keyClick(&pc, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(a, pc.ActivePage());

    allow = true;
    QTest::mouseClick(pc.tabBar(), Qt::LeftButton, {}, tabCentre(pc, 1));
    EXPECT_EQ(b, pc.ActivePage());
    EXPECT_EQ(1, shownB);
    EXPECT_EQ(1, changes);
    // The hidden page is skipped by the keyboard; code changes raise no change events.
    QTest::keyClick(&pc, Qt::Key_Tab, Qt::ControlModifier);
    // From tab 1 the next tab would be 2, which is hidden, so the step wraps round to tab 0.
    EXPECT_EQ(a, pc.ActivePage());
    pc.SetActivePage(b);
    // The two changes are the allowed click and the allowed Ctrl+Tab. The SetActivePage call just
    // made adds none, yet it does show the page, so shownB goes from 1 to 2.
    EXPECT_EQ(2, changes);
    EXPECT_EQ(2, shownB);
    c->SetTabVisible(true);
    EXPECT_TRUE(c->TabVisible());
    // Hiding the current tab moves to a visible page.
    b->SetTabVisible(false);
    // With two other visible pages the test leaves open which one follows.
    EXPECT_NE(b, pc.ActivePage());
}

// A redundant call must not move the current page or shift a tab, so the whole state is compared
// after each of the three calls and not just at the end, where one error could undo another.
TEST(PageControl, SettingTheVisibilityATabHasChangesNothing) {
    TPageControl pc;
    pc.resize(300, 200);
    TTabSheet* a = pc.AddPage("Orders");
    TTabSheet* b = pc.AddPage("Reprint");
    TTabSheet* c = pc.AddPage("Hidden");
    c->SetTabVisible(false);
    pc.SetActivePage(b);
    pc.show();
    auto state = [&] {
        // The page goes in as a plain pointer, so two states are equal only if the very same page
        // object is current.
        QList<QVariant> s{QVariant::fromValue<void*>(pc.ActivePage())};
        for (TTabSheet* t : {a, b, c}) s << t->TabVisible() << pc.tabBar()->tabRect(t->PageIndex());
        return s;
    };
    const auto before = state();
    const std::pair<TTabSheet*, bool> cases[] = {{a, true}, {b, true}, {c, false}};
    for (const auto& [tab, visible] : cases) {
        tab->SetTabVisible(visible);
        EXPECT_EQ(before, state()) << tab->Caption().toStdString();
    }
    // Only the last visible tab hidden while current stays current; showing it again works.
    a->SetTabVisible(false);
    // The first and third tabs are hidden by now, so there is no visible page left to move to and
    // the second stays current although hidden.
    b->SetTabVisible(false);
    EXPECT_EQ(b, pc.ActivePage());
    EXPECT_FALSE(b->TabVisible());
    b->SetTabVisible(true);
    EXPECT_TRUE(b->TabVisible());
    EXPECT_EQ(b, pc.ActivePage());
}

TEST(PageControl, TabsFilledBeforeTheFirstShowAreTheTabsFilledWhileShown) {
    // What is done to a control before its first show ends as when done while it is shown:
    // the same tabs, places, bar and page.
    using TSetUp = std::function<void(TPageControl&)>;
    // The count is captured by value because the returned function outlives the call. Captions
    // alternate in length: for n = 5, tabs 0 and 3 get the long text with an ampersand and tabs 1,
    // 2 and 4 the short one.
    const auto add = [](int n) {
        return [n](TPageControl& pc) {
            for (int i = 0; i < n; ++i) pc.AddPage(i % 3 ? QStringLiteral("Tab %1").arg(i) : QStringLiteral("Reports of &all %1").arg(i));
        };
    };
    // Chains two steps, first a, then b. Both are copied into the result, since the parameters are
    // gone by the time it runs.
    const auto then = [](TSetUp a, TSetUp b) { return [a, b](TPageControl& pc) { a(pc); b(pc); }; };
    const std::pair<const char*, TSetUp> cases[] = {
        {"captions", add(5)},
        {"more tabs than fit", add(14)},
        {"a fixed tab size", then(add(5), [](TPageControl& pc) { pc.SetTabWidth(90); pc.SetTabHeight(30); })},
        {"sized, then a fixed tab width", then(add(5), [](TPageControl& pc) { pc.tabBar()->sizeHint(); pc.SetTabWidth(70); })},
        {"a larger font", then(add(5), [](TPageControl& pc) { QFont f = pc.font(); f.setPointSize(f.pointSize() + 4); pc.setFont(f); })},
        {"a caption changed, tabs hidden, the page moved", then(add(6), [](TPageControl& pc) {
             pc.Pages(1)->SetCaption(QStringLiteral("A much longer caption"));
             pc.Pages(0)->SetTabVisible(false);
             pc.Pages(4)->SetTabVisible(false);
             pc.Pages(3)->SetTabVisible(true);
             pc.SetActivePageIndex(2);
         })},
        {"pages added to a control that holds hidden pages", [&](TPageControl& pc) { pc.SetHiddenPagesHeld(true); add(4)(pc); }},
    };
    for (const auto& [what, setUp] : cases) {
        const auto state = [](TPageControl& pc) {
            // Several passes let work that itself posts more events come to rest before the
            // geometry is read.
            for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
            QList<QVariant> s{pc.ActivePageIndex(), pc.tabBar()->geometry(), pc.tabBar()->sizeHint(),
                              pc.tabBar()->minimumSizeHint()};
            for (int i = 0; i < pc.PageCount(); ++i)
                s << pc.tabBar()->tabText(i) << pc.isTabVisible(i) << pc.tabBar()->tabRect(i);
            return s;
        };
        // The same steps run on both controls; only their place relative to show() differs.
        TPageControl before, shown;
        setUp(before);
        // Taken before the show and compared below with the hint of the control filled while
        // shown, so a layout asking early gets the final size.
        const QSize hintBeforeShow = before.tabBar()->sizeHint();  // what a layout asks
        for (TPageControl* pc : {&before, &shown}) {
            pc->resize(420, 160);
            pc->show();
        }
        // This has to stay after the loop that shows both controls, or the two would take the same
        // road and the comparison would prove nothing.
        setUp(shown);
        const auto expected = state(shown);
        EXPECT_EQ(expected, state(before)) << what;
        EXPECT_EQ(shown.tabBar()->sizeHint(), hintBeforeShow) << what;
        // Guards against both controls agreeing on a collapsed tab, which the equality above would
        // accept.
        EXPECT_GT(before.tabBar()->tabRect(before.ActivePageIndex()).width(), 20) << what;
    }
}

// The check box below the label serves as the witness: a layout pass confined to the label's row
// leaves it unpainted, while one that reaches the page control repaints it.
TEST(PageControl, ALabelsNewTextRepaintsNoOtherControlYetALongerCaptionWidensTheBar) {
    TPageControl pc;
    TTabSheet* page = pc.AddPage("Orders");
    TTabSheet* other = pc.AddPage("Reprint");
    auto* rows = new QVBoxLayout(page);
    auto* line = new QHBoxLayout;
    auto* lookup = new QLineEdit(page);
    auto* status = new QLabel("3 found", page);
    // The stretch of 1 gives the line edit the spare width, so a wider label takes its room from
    // it and the row keeps its own size.
    line->addWidget(lookup, 1);
    line->addWidget(status);
    rows->addLayout(line);
    auto* option = new QCheckBox("Show zero", page);
    rows->addWidget(option);
    rows->addStretch();
    pc.resize(400, 200);
    pc.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pc));
    // Lets the first paints pass before the filter is installed, so that they are not counted.
    QTest::qWait(20);
    struct TPaints : QObject {
        int Count = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++Count;
            // Returning false passes the event on, so counting does not suppress the painting.
            return false;
        }
    } paints;
    option->installEventFilter(&paints);
    const auto settle = [] {
        // A size hint change climbs from the page to the page control one level a pass.
        for (int i = 0; i < 8; ++i) QCoreApplication::processEvents();
    };
    for (const char* text : {"12345 found", "7 found"}) {
        status->setText(text);
        settle();
        // The count is not reset between the two texts, so it covers both the growing and the
        // shrinking label.
        EXPECT_EQ(0, paints.Count) << text;
        EXPECT_EQ(status->sizeHint().width(), status->width()) << text << ": the label still takes its new width";
        // QRect::right() is x + width - 1, so adding 1 gives the first pixel past the line edit;
        // the layout's spacing then leads to the label's left edge.
        EXPECT_EQ(status->x(), lookup->geometry().right() + 1 + line->spacing()) << text;
    }
    // A change of the bar still lays the control out again.
    other->SetCaption("Reprint of every posted ticket of the warehouse");
    settle();
    EXPECT_GE(pc.tabBar()->width(), pc.tabBar()->tabRect(1).right() + 1);
    // Also shows that the filter does count, which the zeros above could not.
    EXPECT_GT(paints.Count, 0);
}

// While the hold is on, updates are enabled for the current page and disabled for the others. Each
// way of changing page has to move that state along with the page, or the new page would stay
// blank.
TEST(PageControl, HeldHiddenPagesStayStillAndThePageShownPaints) {
    TPageControl pc;
    pc.resize(300, 200);
    TTabSheet* a = pc.AddPage("Orders");
    TTabSheet* b = pc.AddPage("Reprint");
    // Set between the second and the third page, so that pages that exist already and a page added
    // later are both covered.
    pc.SetHiddenPagesHeld(true);
    TTabSheet* c = pc.AddPage("Columns");  // added while held
    c->SetTabVisible(false);
    struct TPaints : QObject {
        int Count = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++Count;
            return false;
        }
    };
    std::map<TTabSheet*, QCheckBox*> boxes;
    // Map nodes keep their address when more are added, so the filter pointers handed out below
    // stay valid. The counters are QObjects, which cannot be copied, and operator[] builds them in
    // place.
    std::map<TTabSheet*, TPaints> paints;
    for (TTabSheet* t : {a, b, c}) {
        boxes[t] = new QCheckBox(t->Caption(), t);
        boxes[t]->installEventFilter(&paints[t]);
    }
    pc.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pc));
    // A control of a hidden page holding and releasing its own updates leaves the hold.
    boxes[b]->setUpdatesEnabled(false);
    boxes[b]->setUpdatesEnabled(true);
    // Every road to another page: by code, by a click, by hiding the current tab, and by
    // showing a tab while the current one is hidden (it becomes current).
    const std::pair<const char*, std::function<void()>> roads[] = {
        {"code", [&] { pc.SetActivePage(b); }},
        {"click", [&] { QTest::mouseClick(pc.tabBar(), Qt::LeftButton, {}, tabCentre(pc, 0)); }},
        {"hide current", [&] { a->SetTabVisible(false); }},
        {"show a tab", [&] {
             b->SetTabVisible(false);
             c->SetTabVisible(true);
         }},
    };
    // The roads run in order on one control, each starting from the page the last one left. The
    // page shown is therefore read after the step and not written in the table.
    for (const auto& [road, go] : roads) {
        QTest::qWait(20);
        // Reset after the wait, so paints still due from the previous road do not count for this
        // one.
        for (auto& [t, p] : paints) p.Count = 0;
        go();
        TTabSheet* shown = pc.ActivePage();
        for (TTabSheet* t : {a, b, c}) {
            EXPECT_EQ(t == shown, t->updatesEnabled()) << road << " " << t->Caption().toStdString();
            // The child is checked as well as its page, because a hold on the page has to reach
            // the controls on it.
            EXPECT_EQ(t == shown, boxes[t]->updatesEnabled()) << road << " " << t->Caption().toStdString();
        }
        QTest::qWait(20);
        EXPECT_GT(paints[shown].Count, 0) << road;
        // Brings back tabs the road may have hidden, so the next one has somewhere to go.
        a->SetTabVisible(true);
        b->SetTabVisible(true);
    }
    pc.SetHiddenPagesHeld(false);
    // Letting go of the hold must free the hidden pages too, not just the current one.
    for (TTabSheet* t : {a, b, c}) EXPECT_TRUE(boxes[t]->updatesEnabled()) << t->Caption().toStdString();
}

TEST(PageControl, OwnerDrawnTabsUseTheHandler) {
    TPageControl pc;
    pc.AddPage("One");
    pc.AddPage("Two");
    pc.SetTabWidth(90);
    std::vector<std::pair<int, bool>> drawn;
    pc.OnDrawTab = [&](TPageControl*, QPainter& p, int i, const QRect& r, bool active) {
        drawn.emplace_back(i, active);
        p.fillRect(r, Qt::green);
    };
    pc.resize(300, 200);
    pc.show();
    // grab() paints synchronously, so the handler has run by the next line without the event loop.
    const QImage img = pc.grab().toImage();
    ASSERT_GE(drawn.size(), 2u);
    EXPECT_EQ(90, pc.tabBar()->tabRect(0).width());
    // The tab's rectangle is in bar coordinates while the image covers the whole control, hence
    // the mapping.
    const QPoint inTab = pc.tabBar()->mapTo(&pc, pc.tabBar()->tabRect(1).center());
    EXPECT_EQ(QColor(Qt::green), QColor(img.pixel(inTab)));
}

// Ticks set by code stay silent and ticks by the user raise OnClickCheck; a disabled item takes no
// tick from the keyboard.
TEST(CheckListBox, ObjectsEnabledStateAndUserTicks) {
    TCheckListBox box;
    box.AddItem("1\t  \tLow stock", 10);
    box.AddItem("2\t  \tNegative stock", 20);
    box.AddItem("3\t  \tDisabled", 30);
    box.SetItemEnabled(2, false);
    box.SetTabWidth(40);
    std::vector<int> clicked;
    box.OnClickCheck = [&](TCheckListBox*, int i) { clicked.push_back(i); };
    box.SetChecked(0, true);  // by code: no event
    EXPECT_TRUE(box.Checked(0));
    EXPECT_TRUE(clicked.empty());
    EXPECT_EQ(20, box.Objects(1).toInt());
    box.resize(300, 120);
    box.show();
    box.setFocus();
    box.SetItemIndex(1);
    QTest::keyClick(&box, Qt::Key_Space);
    EXPECT_TRUE(box.Checked(1));
    // Exactly one event, for item 1: the earlier SetChecked(0, true) has added nothing. The
    // assertion also protects the indexing that follows.
    ASSERT_EQ(1u, clicked.size());
    EXPECT_EQ(1, clicked[0]);
    EXPECT_FALSE(box.ItemEnabled(2));
    box.SetItemIndex(2);
    QTest::keyClick(&box, Qt::Key_Space);
    EXPECT_FALSE(box.Checked(2));
    EXPECT_FALSE(box.grab().isNull());
}

TEST(PopupMenu, BuiltAtRunTimeWithTagsCheckedAndSeparators) {
    TPopupMenu menu;
    menu.AddItem("Wholesaler A", 7, true);
    menu.AddItem("-");
    // The caption "-" has become a separator that still counts as an item, so this one is at index
    // 2 although it is the second that can be chosen.
    TMenuItem* b = menu.AddItem("Wholesaler B", 8);
    EXPECT_EQ(3, menu.Count());
    EXPECT_TRUE(menu.Items(0)->Checked());
    EXPECT_TRUE(menu.Items(1)->isSeparator());
    EXPECT_EQ(8, menu.Items(2)->Tag);
    int clickedTag = 0;
    b->OnClick = [&](TMenuItem* s) { clickedTag = s->Tag; };
    int drawnItems = 0;
    menu.OwnerDraw = true;
    menu.OnMeasureItem = [](TMenuItem*, int& w, int& h) { w = 200; h = 30; };
    menu.OnDrawItem = [&](TMenuItem*, QPainter& p, const QRect& r, bool) { ++drawnItems; p.fillRect(r, Qt::yellow); };
    TMenuItem* chosen = nullptr;
    // Popup returns once the menu closes, so this must be queued before the call and runs inside
    // it. The captured locals are still alive then.
    QTimer::singleShot(0, [&] {
        // At least 30, since the style may add its own margins to the measured height.
        EXPECT_GE(menu.actionGeometry(b).height(), 30);
        menu.grab();  // paints now, whatever the load of the machine
        EXPECT_GT(drawnItems, 0);
        menu.setActiveAction(b);
        // Return chooses the active item and closes the menu, which lets Popup come back with that
        // item.
        QTest::keyClick(&menu, Qt::Key_Return);
    });
    chosen = menu.Popup(100, 100);
    EXPECT_EQ(b, chosen);
    EXPECT_EQ(8, clickedTag);
    menu.Clear();
    EXPECT_EQ(0, menu.Count());
}

TEST(StatusBar, TwoPanelsAndClick) {
    TStatusBar bar;
    bar.AddPanel(260, Qt::AlignCenter);
    bar.AddPanel(191);
    bar.SetPanelText(0, "Ready");
    bar.SetPanelText(1, "Server 127.0.0.1  12 ms");
    // There are two panels, so index 5 is out of range; the text is dropped and no panel is added,
    // as the count of 2 below shows.
    bar.SetPanelText(5, "ignored");
    EXPECT_EQ("Ready", bar.PanelText(0));
    EXPECT_EQ(2, bar.PanelCount());
    bar.resize(600, 24);
    bar.show();
    EXPECT_EQ(260, bar.Panel(0)->width());
    int clicks = 0;
    QObject::connect(&bar, &TStatusBar::clicked, [&] { ++clicks; });
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(1, clicks);
}

// Both boxes, plain and password, are run with Cancel and with OK. The edit is changed in either
// case, so "start" after Cancel means that typed text was discarded.
TEST(InputBox, CancelReturnsThePrefilledTextOkTheTyped) {
    struct Case { bool password; bool cancel; QString expect; };
    const Case cases[] = {{false, true, "start"}, {false, false, "startX"}, {true, true, "start"},
                          {true, false, "startX"}};
    for (const auto& c : cases) {
        // Queued before the box opens and run by its modal loop. The case is captured by
        // reference, which holds because the box returns only after the dialog has closed.
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<TInputDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(nullptr, dlg);
            EXPECT_EQ(c.password, dlg->Edit()->echoMode() == QLineEdit::Password);
            dlg->Edit()->setText("startX");
            if (c.cancel) dlg->reject(); else dlg->accept();
        });
        const QString got = c.password ? PasswordBox("Login", "Password", "start")
                                       : InputBox("Ticket", "Number", "start");
        EXPECT_EQ(c.expect, got) << "password " << c.password << " cancel " << c.cancel;
    }
}

TEST(FormHooks, KeyFilterSeesKeysFirstAndMaySwallowOrRewrite) {
    QWidget form;
    auto* lay = new QVBoxLayout(&form);
    auto* plain = new QLineEdit(&form);
    plain->setObjectName("EName");
    auto* keep = new QLineEdit(&form);
    keep->setObjectName("EPassword");
    // The tag marks this edit as the exception: the press handler below leaves its letters in the
    // case they were typed.
    SetControlTag(keep, 2220);
    lay->addWidget(plain);
    lay->addWidget(keep);
    std::vector<QString> seen;
    auto* hooks = TFormHooks::Of(&form);
    // Asking again for the same form gives the same object, so handlers set through one pointer
    // are seen through the other.
    EXPECT_EQ(hooks, TFormHooks::Of(&form));
    hooks->OnKeyDown = [&](QWidget*, TKeyInfo& k) {
        seen.push_back(k.Kind + ":" + k.Name);
        if (k.Key == Qt::Key_F1) k.Handled = true;
    };
    // Setting Handled swallows the character and assigning Char replaces it. Typing "ab#c" into
    // the untagged edit gives A, B, nothing, C.
    hooks->OnKeyPress = [&](QWidget*, TKeyInfo& k) {
        if (k.Char == "#") k.Handled = true;
        else if (k.Tag != 2220) k.Char = k.Char.toUpper();
    };
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    plain->setFocus();
    QTest::keyClicks(plain, "ab#c");
    EXPECT_EQ("ABC", plain->text());
    ASSERT_FALSE(seen.empty());
    // Kind is the control name TEdit although the widget is a plain QLineEdit.
    EXPECT_EQ("TEdit:EName", seen.front());
    keep->setFocus();
    QTest::keyClicks(keep, "ab");
    EXPECT_EQ("ab", keep->text());
    // No hooks: Qt's own behaviour.
    hooks->OnKeyDown = nullptr;
    hooks->OnKeyPress = nullptr;
    QTest::keyClicks(keep, "c#");
    EXPECT_EQ("abc#", keep->text());
}

// The position is restored at the first show only and saved on close. Zoom is worked out from the
// place a control was built with, not from its current one, so repeated zooms do not add up or
// drift.
TEST(FormHooks, PositionHooksAndZoomOnce) {
    QWidget form;
    form.resize(400, 300);
    auto* child = new QWidget(&form);
    child->setGeometry(10, 20, 100, 50);
    QFont f = form.font();
    f.setPixelSize(11);
    form.setFont(f);
    int restored = 0, saved = 0;
    auto* hooks = TFormHooks::Of(&form);
    hooks->OnRestorePosition = [&](QWidget* w) { ++restored; SetFormPosition(w, 33, 44); };
    hooks->OnSavePosition = [&](QWidget*) { ++saved; };
    form.show();
    EXPECT_EQ(1, restored);
    form.hide();
    form.show();
    EXPECT_EQ(1, restored);
    form.close();
    EXPECT_EQ(1, saved);

    // The result tells whether anything changed: a second call with 150 returns false and leaves
    // the child where it is.
    EXPECT_TRUE(ScaleForm(&form, 150));
    EXPECT_EQ(QSize(600, 450), form.size());
    EXPECT_EQ(QRect(15, 30, 150, 75), child->geometry());
    // 11 pixels at 150 percent are 16.5, which rounds up to 17.
    EXPECT_EQ(17, form.font().pixelSize());
    EXPECT_FALSE(ScaleForm(&form, 150));
    EXPECT_EQ(QRect(15, 30, 150, 75), child->geometry());
    EXPECT_TRUE(ScaleForm(&form, 100));
    EXPECT_EQ(QRect(10, 20, 100, 50), child->geometry());
    EXPECT_EQ(100, FormZoom(&form));

    // A control made after a zoom starts from its own place, even at a freed control's
    // address; a control moved to another form keeps the place it was built with.
    delete child;
    auto* late = new QWidget(&form);
    late->setGeometry(5, 5, 40, 40);
    QWidget other;
    auto* moved = new QWidget(&form);
    moved->setGeometry(8, 8, 20, 20);
    EXPECT_TRUE(ScaleForm(&form, 200));
    // At 200 percent this control stands at 16,16 with size 40x40. Zooming the new form to 50 must
    // halve the built place 8,8 and 20x20, giving 4,4 and 10x10, not halve the doubled one.
    moved->setParent(&other);
    EXPECT_TRUE(ScaleForm(&other, 50));
    EXPECT_EQ(QRect(4, 4, 10, 10), moved->geometry());
    EXPECT_TRUE(ScaleForm(&form, 100));
    EXPECT_EQ(QRect(5, 5, 40, 40), late->geometry());
}

}  // namespace

namespace {

// Typing runs the lookup once per key with the text already in upper case, and SetLookupText runs
// it at once, even when the text stays the same.
TEST(LookupEdit, UpperCaseColoursAndAnImmediateProgrammaticLookup) {
    QWidget form;
    auto* e = new TLookupEdit(&form);
    e->setObjectName("ELookUpInventory");
    e->setMaxLength(38);
    QStringList runs;
    e->OnChange = [&](TLookupEdit* s) { runs << s->text(); };
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    e->setFocus();
    QTest::keyClicks(e, "ba");
    EXPECT_EQ("BA", e->text());
    EXPECT_EQ(QStringList({"B", "BA"}), runs);
    runs.clear();
    e->SetLookupText("ba");  // same text: the lookup still runs, once
    e->SetLookupText("*");
    EXPECT_EQ(QStringList({"BA", "*"}), runs);
    e->SetBusy(true);
    // The state shows in the palette's base colour, which has to return to the idle colour once
    // the work ends.
    EXPECT_EQ(ToQColor(e->BusyColor), e->palette().color(QPalette::Base));
    e->SetBusy(false);
    EXPECT_EQ(ToQColor(e->IdleColor), e->palette().color(QPalette::Base));
    EXPECT_EQ("TLookupEdit", ControlKind(e));
    // The kind test accepts a more general kind as well, so code asking for TEdit also finds this
    // control.
    EXPECT_TRUE(ControlIs(e, "TEdit"));
}

}  // namespace
