#pragma once
// Popup menus built at run time: items with a caption, a tag and a checked state, "-" for a
// separator, popped at a point the caller computes.  When OwnerDraw is on and OnDrawItem is
// set, the items are painted by that handler (the look itself belongs to the program).
#include <QAction>
#include <QMenu>
#include <functional>

class TMenuItem : public QAction {
    Q_OBJECT
public:
    explicit TMenuItem(const QString& caption, QObject* parent = nullptr);
    QString Caption() const { return text(); }
    void SetCaption(const QString& caption);
    int Tag = 0;
    bool Checked() const { return isChecked(); }
    void SetChecked(bool checked);
    // Runs when the item is chosen.
    std::function<void(TMenuItem* Sender)> OnClick;
};

class TPopupMenu : public QMenu {
    Q_OBJECT
public:
    explicit TPopupMenu(QWidget* parent = nullptr);

    // Adds an item; the caption "-" makes a separator.
    TMenuItem* AddItem(const QString& caption, int tag = 0, bool checked = false);
    int Count() const;
    TMenuItem* Items(int index) const;
    void Clear();
    // Shows the menu at a screen point and waits for the choice; returns the chosen item.
    TMenuItem* Popup(int x, int y);
    TMenuItem* Popup(const QPoint& screenPoint) { return Popup(screenPoint.x(), screenPoint.y()); }

    int Tag = 0;
    bool OwnerDraw = false;
    std::function<void(TMenuItem* Item, QPainter& Canvas, const QRect& Rect, bool Selected)> OnDrawItem;
    std::function<void(TMenuItem* Item, int& Width, int& Height)> OnMeasureItem;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    class MeasureStyle;
};
