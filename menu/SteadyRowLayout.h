#pragma once
// A row of controls whose items mostly change their text, not their size: the lookup row
// under the menu's selection grids, whose status label gets a new count at each keystroke.
// Qt takes any such change as a size change: the row is laid out again, and then every
// layout above it up to the window (Qt asks each parent to lay out again), though no item
// of the row answers differently.  This row asks its items first and lets the change
// through only when one of them, or the row itself, answers differently.

#include <QBoxLayout>
#include <QList>
#include <QWidget>

class TSteadyRowLayout : public QHBoxLayout {
public:
    using QHBoxLayout::QHBoxLayout;

    void setGeometry(const QRect& r) override
    {
        QHBoxLayout::setGeometry(r);
        FLaidOut = Answers();
        FKnown = true;
    }

    void invalidate() override
    {
        if (FKnown && Answers() == FLaidOut) return;
        FKnown = false;
        QHBoxLayout::invalidate();
    }

private:
    /// Everything a box layout reads to place its items and to size itself.
    struct TAnswer {
        const QLayoutItem* Item;
        bool Empty, HeightForWidth;
        QSize Hint, Min, Max;
        Qt::Orientations Expanding;
        Qt::Alignment Align;
        int Stretch;
        QSizePolicy Policy;
        bool operator==(const TAnswer&) const = default;
    };
    struct TAnswers {
        QList<TAnswer> Items;
        QMargins Margins;
        int Spacing = 0;
        QBoxLayout::Direction Dir = QBoxLayout::LeftToRight;
        Qt::LayoutDirection WidgetDir = Qt::LeftToRight;
        bool operator==(const TAnswers&) const = default;
    };

    TAnswers Answers() const
    {
        TAnswers a;
        a.Margins = contentsMargins();
        a.Spacing = spacing();
        a.Dir = direction();
        if (const QWidget* w = parentWidget()) a.WidgetDir = w->layoutDirection();
        a.Items.reserve(count());
        for (int i = 0; i < count(); ++i) {
            QLayoutItem* item = itemAt(i);
            const QWidget* w = item->widget();
            a.Items.push_back({item, item->isEmpty(), item->hasHeightForWidth(), item->sizeHint(), item->minimumSize(),
                               item->maximumSize(), item->expandingDirections(), item->alignment(), stretch(i),
                               w ? w->sizePolicy() : QSizePolicy()});
        }
        return a;
    }

    TAnswers FLaidOut;
    bool FKnown = false;
};
