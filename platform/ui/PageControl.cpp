#include "platform/ui/PageControl.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QWheelEvent>

class TPageControl::TabBar : public QTabBar {
public:
    explicit TabBar(TPageControl* owner) : QTabBar(owner), owner_(owner) {}

    // Qt lays every tab of the bar out again at each tab added, to find the tab under the
    // mouse: filling a bar costs the square of its tabs.  Into a bar never shown the tabs go
    // unmeasured, and are measured all at once when the bar is first laid out after.
    void BeginAdd() { unmeasured_ = !shown_ && !isVisible(); }
    void EndAdd() {
        unmeasured_ = false;
        if (laidOutUnmeasured_) MeasureAgain();
    }
    void MeasureAgain() {
        // The bar's own way to mark its layout due (it drops its measures of the captions too).
        QEvent fontChange(QEvent::FontChange);
        QTabBar::changeEvent(&fontChange);
    }

protected:
    QSize tabSizeHint(int index) const override {
        if (unmeasured_) return {};
        // A fixed tab size needs no measuring of the caption: every layout of the bar asks
        // each tab, and measuring shapes its text.
        if (owner_->tabWidth_ > 0 && owner_->tabHeight_ > 0) return {owner_->tabWidth_, owner_->tabHeight_};
        QSize s = QTabBar::tabSizeHint(index);
        if (owner_->tabWidth_ > 0) s.setWidth(owner_->tabWidth_);
        if (owner_->tabHeight_ > 0) s.setHeight(owner_->tabHeight_);
        return s;
    }
    QSize minimumTabSizeHint(int index) const override {
        return unmeasured_ ? QSize() : QTabBar::minimumTabSizeHint(index);
    }
    void tabLayoutChange() override {
        laidOutUnmeasured_ = unmeasured_;
        QTabBar::tabLayoutChange();
    }
    void showEvent(QShowEvent* e) override {
        shown_ = true;
        // Setting a tab's visibility as it is marks the layout made: one made without
        // measures is not the one to show.
        if (laidOutUnmeasured_) MeasureAgain();
        QTabBar::showEvent(e);
    }
    void paintEvent(QPaintEvent* e) override {
        if (!owner_->OnDrawTab) return QTabBar::paintEvent(e);
        QPainter p(this);
        for (int i = 0; i < count(); ++i) {
            if (!isTabVisible(i)) continue;
            owner_->OnDrawTab(owner_, p, i, tabRect(i), i == currentIndex());
        }
    }

private:
    TPageControl* owner_;
    bool shown_ = false;
    bool unmeasured_ = false;         // a tab is being added to a bar never shown
    bool laidOutUnmeasured_ = false;  // the last layout was made so
};

TTabSheet::TTabSheet(TPageControl* owner, const QString& caption) : QWidget(owner), owner_(owner) {
    setWindowTitle(caption);
}

QString TTabSheet::Caption() const { return windowTitle(); }

void TTabSheet::SetCaption(const QString& caption) {
    setWindowTitle(caption);
    const int i = owner_->indexOf(this);
    if (i >= 0) owner_->setTabText(i, caption);
}

bool TTabSheet::TabVisible() const {
    const int i = owner_->indexOf(this);
    return i >= 0 && owner_->isTabVisible(i);
}

void TTabSheet::SetTabVisible(bool visible) {
    const int i = owner_->indexOf(this);
    if (i < 0) return;
    // Nothing changes when the tab already is as asked and the current tab is shown; the tab
    // widget would still lay its bar out again, measuring every tab's caption.
    const int current = owner_->currentIndex();
    if (owner_->isTabVisible(i) == visible && owner_->isTabVisible(current) && (visible || i != current)) return;
    // Hiding the current tab moves to a visible neighbour, as a change by code.
    if (!visible && owner_->currentIndex() == i) {
        int next = owner_->nextVisible(i, 1);
        if (next < 0) next = owner_->nextVisible(i, -1);
        owner_->setTabVisible(i, false);
        if (next >= 0) owner_->setCurrentIndex(next);
        return;
    }
    owner_->setTabVisible(i, visible);
}

int TTabSheet::PageIndex() const { return owner_->indexOf(this); }

TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent) {
    auto* bar = new TabBar(this);
    // Ahead of the tab widget's own handler, which changes the page: the page left is held
    // before the change, so the tab widget's turn of updates around it passes over it too.
    connect(bar, &QTabBar::currentChanged, this, [this](int index) {
        if (pagesHeld_ && shownPage_ && shownPage_ != widget(index)) shownPage_->setUpdatesEnabled(false);
    });
    setTabBar(bar);
    tabBar()->installEventFilter(this);
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        if (pagesHeld_) holdPagesBut(currentWidget());
        if (auto* page = Pages(index)) emit page->shown();
    });
}

void TPageControl::SetHiddenPagesHeld(bool held) {
    if (held == pagesHeld_) return;
    pagesHeld_ = held;
    for (int i = 0; i < count(); ++i)
        if (!held || widget(i) != currentWidget()) widget(i)->setUpdatesEnabled(!held);
    shownPage_ = held ? currentWidget() : nullptr;
}

void TPageControl::holdPagesBut(QWidget* current) {
    // Turning the page shown on repaints it, as its showing does.
    if (shownPage_ && shownPage_ != current) shownPage_->setUpdatesEnabled(false);
    if (current) current->setUpdatesEnabled(true);
    shownPage_ = current;
}

TTabSheet* TPageControl::AddPage(const QString& caption) {
    auto* page = new TTabSheet(this, caption);
    const QSignalBlocker block(this);  // the first page becoming current is no change
    auto* bar = static_cast<TabBar*>(tabBar());
    bar->BeginAdd();
    addTab(page, caption);
    bar->EndAdd();
    if (pagesHeld_) {
        if (page == currentWidget())
            shownPage_ = page;
        else
            page->setUpdatesEnabled(false);
    }
    return page;
}

TTabSheet* TPageControl::Pages(int index) const { return qobject_cast<TTabSheet*>(widget(index)); }

TTabSheet* TPageControl::ActivePage() const { return Pages(currentIndex()); }

void TPageControl::SetActivePage(TTabSheet* page) {
    const int i = indexOf(page);
    if (i >= 0) setCurrentIndex(i);
}

void TPageControl::SetActivePageIndex(int index) {
    if (index >= 0 && index < count()) setCurrentIndex(index);
}

void TPageControl::SetTabWidth(int w) {
    const bool changed = w != tabWidth_;
    tabWidth_ = w;
    tabSizeSet(changed);
}

void TPageControl::SetTabHeight(int h) {
    const bool changed = h != tabHeight_;
    tabHeight_ = h;
    tabSizeSet(changed);
}

void TPageControl::tabSizeSet(bool changed) {
    auto* bar = static_cast<TabBar*>(tabBar());
    // The bar keeps its layout until told that its tabs' sizes changed.
    if (changed) bar->MeasureAgain();
    // A bar not shown is laid out again when shown: sizing it now would be thrown away.
    if (!bar->isVisible()) return;
    bar->adjustSize();
    bar->update();
}

bool TPageControl::UserSelect(int index) {
    if (index < 0 || index >= count() || index == currentIndex() || !isTabVisible(index) ||
        !isTabEnabled(index))
        return false;
    bool allow = true;
    if (OnChanging) OnChanging(this, allow);
    if (!allow) return false;
    setCurrentIndex(index);
    if (OnChange) OnChange(this);
    return true;
}

int TPageControl::nextVisible(int from, int step) const {
    for (int i = from + step; i >= 0 && i < count(); i += step)
        if (isTabVisible(i) && isTabEnabled(i)) return i;
    return -1;
}

bool TPageControl::event(QEvent* e) {
    if (e->type() != QEvent::LayoutRequest) return QTabWidget::event(e);
    // QTabWidget answers every layout request by placing its bar and pages again and
    // repainting itself whole, and a page sends one whenever a size hint inside it changes
    // (a label's new text).  Where nothing would move, only the size hint goes on up; the
    // controls that changed repaint themselves.
    if (isVisible() && layoutWouldStay()) {
        updateGeometry();
        return QWidget::event(e);
    }
    const bool done = QTabWidget::event(e);
    QStyleOptionTabWidgetFrame option;
    frame_ = isVisible() ? paneFrame(option) : QList<QRect>();
    return done;
}

QList<QRect> TPageControl::paneFrame(QStyleOptionTabWidgetFrame& option) const {
    initStyleOption(&option);
    return {option.rect,
            option.tabBarRect,
            option.selectedTabRect,
            QRect(QPoint(), option.tabBarSize),
            QRect(QPoint(), option.leftCornerWidgetSize),
            QRect(QPoint(), option.rightCornerWidgetSize),
            QRect(int(option.shape), 0, 0, 0)};
}

bool TPageControl::layoutWouldStay() const {
    QStyleOptionTabWidgetFrame option;
    if (frame_.isEmpty() || paneFrame(option) != frame_) return false;
    const auto placed = [&](const QWidget* w, QStyle::SubElement element) {
        return !w || w->isHidden() || w->geometry() == style()->subElementRect(element, &option, this);
    };
    return placed(tabBar(), QStyle::SE_TabWidgetTabBar) &&
           placed(findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly), QStyle::SE_TabWidgetTabContents) &&
           placed(cornerWidget(Qt::TopLeftCorner), QStyle::SE_TabWidgetLeftCorner) &&
           placed(cornerWidget(Qt::TopRightCorner), QStyle::SE_TabWidgetRightCorner);
}

bool TPageControl::eventFilter(QObject* watched, QEvent* e) {
    if (watched != tabBar()) return QTabWidget::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::LeftButton) {
            const int i = tabBar()->tabAt(me->position().toPoint());
            if (i >= 0) UserSelect(i);
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        return true;  // the tab bar must not change the page on its own
    case QEvent::KeyPress: {
        auto* ke = static_cast<QKeyEvent*>(e);
        if (ke->key() == Qt::Key_Left || ke->key() == Qt::Key_Right) {
            const int n = nextVisible(currentIndex(), ke->key() == Qt::Key_Left ? -1 : 1);
            if (n >= 0) UserSelect(n);
            return true;
        }
        if (ke->key() == Qt::Key_Home || ke->key() == Qt::Key_End) return true;
        return false;
    }
    default:
        return false;
    }
}

void TPageControl::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) {
        if (e->modifiers() & Qt::ControlModifier) {
            const bool back = e->key() == Qt::Key_Backtab || (e->modifiers() & Qt::ShiftModifier);
            int n = nextVisible(currentIndex(), back ? -1 : 1);
            if (n < 0) n = nextVisible(back ? count() : -1, back ? -1 : 1);  // wrap
            if (n >= 0) UserSelect(n);
            e->accept();
            return;
        }
    }
    if ((e->modifiers() & Qt::ControlModifier) &&
        (e->key() == Qt::Key_PageUp || e->key() == Qt::Key_PageDown)) {
        const int n = nextVisible(currentIndex(), e->key() == Qt::Key_PageUp ? -1 : 1);
        if (n >= 0) UserSelect(n);
        e->accept();
        return;
    }
    QTabWidget::keyPressEvent(e);
}
