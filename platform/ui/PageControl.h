#pragma once
// A page control whose tabs are shown and hidden at run time and whose change a handler may
// refuse.  Changes made by code (SetActivePage...) raise neither OnChanging nor OnChange;
// a page's shown() fires whenever it becomes the current page.
#include <QPointer>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <QTabWidget>
#include <functional>

class TPageControl;

class TTabSheet : public QWidget {
    Q_OBJECT
public:
    explicit TTabSheet(TPageControl* owner, const QString& caption);
    TPageControl* PageControl() const { return owner_; }
    QString Caption() const;
    void SetCaption(const QString& caption);
    bool TabVisible() const;
    void SetTabVisible(bool visible);
    int PageIndex() const;

signals:
    void shown();

private:
    TPageControl* owner_;
};

class TPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TPageControl(QWidget* parent = nullptr);

    // Adds a page at the end; the control owns it.
    TTabSheet* AddPage(const QString& caption);
    int PageCount() const { return count(); }
    TTabSheet* Pages(int index) const;
    TTabSheet* ActivePage() const;
    void SetActivePage(TTabSheet* page);
    int ActivePageIndex() const { return currentIndex(); }
    void SetActivePageIndex(int index);

    // Asked before the user's change; set AllowChange false to keep the current page.
    std::function<void(TPageControl* Sender, bool& AllowChange)> OnChanging;
    // After the user's change.
    std::function<void(TPageControl* Sender)> OnChange;
    // Paints one tab instead of the style (owner-drawn tabs); Rect in tab-bar coordinates.
    std::function<void(TPageControl* Control, QPainter& Canvas, int TabIndex, const QRect& Rect,
                       bool Active)>
        OnDrawTab;

    // Fixed tab size in pixels (0 = from the caption), scaled with the form.
    int TabWidth() const { return tabWidth_; }
    void SetTabWidth(int w);
    int TabHeight() const { return tabHeight_; }
    void SetTabHeight(int h);

    // With held set, the pages not current keep their updates off (a hidden page's widgets
    // then read updatesEnabled() false).  The tab widget turns updates off and on again over
    // all its pages around every change of page, and each turn walks every widget of every
    // page it reaches: a held page is passed over, so a change walks the two pages it swaps.
    void SetHiddenPagesHeld(bool held);
    bool HiddenPagesHeld() const { return pagesHeld_; }

    // The user's change to a page: OnChanging, then the change and OnChange.  Returns
    // whether the page changed.  Tab clicks and keys end here.
    bool UserSelect(int index);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    friend class TTabSheet;
    class TabBar;
    int nextVisible(int from, int step) const;
    void tabSizeSet(bool changed);
    // The tab widget's layout pass reads the frame option: while it is as at the last pass
    // and the bar and pages sit where the style puts them, a pass would move nothing.
    QList<QRect> paneFrame(QStyleOptionTabWidgetFrame& option) const;
    bool layoutWouldStay() const;
    void holdPagesBut(QWidget* current);
    QList<QRect> frame_;  // the pane's frame at the last layout pass
    bool pagesHeld_ = false;
    QPointer<QWidget> shownPage_;  // the page left with updates on, while held
    int tabWidth_ = 0;
    int tabHeight_ = 0;
};
