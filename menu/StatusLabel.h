#pragma once
// The menu's status label gets a new text at each lookup keystroke, and its row asks it
// for its size each time.  QLabel measures a one-line text three times over for that
// (its size, its height for one line, its least width); for a plain one-line label all
// three are the one text box, so this label measures it once.  Anything else (rich text,
// wrapping, a frame, an indent, a buddy, a picture) is measured by QLabel as ever.

#include <QLabel>
#include <QTextDocument>

class TStatusLabel : public QLabel {
public:
    using QLabel::QLabel;

    QSize sizeHint() const override { return Plain() ? Measured() : QLabel::sizeHint(); }
    QSize minimumSizeHint() const override { return Plain() ? Measured() : QLabel::minimumSizeHint(); }

private:
    bool Plain() const
    {
        if (wordWrap() || buddy() || frameWidth() != 0 || indent() >= 0 || !pixmap().isNull() || !picture().isNull() ||
            movie() || text().isEmpty())
            return false;
        return textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(text()));
    }

    /// QLabel's size for a plain one-line label: its text box, twice its margin, its
    /// contents margins, at least its minimum size.
    QSize Measured() const
    {
        ensurePolished();
        const TKey key{text(), font(), contentsMargins(), margin(), alignment(), minimumSize()};
        if (FValid && key == FKey) return FSize;
        const QMargins m = key.Margins;
        const int extra = 2 * key.Margin;
        const int flags = int(key.Align & ~(Qt::AlignVCenter | Qt::AlignHCenter)) | Qt::TextExpandTabs;
        const QRect box = fontMetrics().boundingRect(0, 0, 2000 - extra - m.left() - m.right(), 2000, flags, key.Text);
        FSize = QSize(box.width() + extra + m.left() + m.right(), box.height() + extra + m.top() + m.bottom())
                    .expandedTo(key.Minimum);
        FKey = key;
        FValid = true;
        return FSize;
    }

    struct TKey {
        QString Text;
        QFont Font;
        QMargins Margins;
        int Margin = 0;
        Qt::Alignment Align;
        QSize Minimum;
        bool operator==(const TKey&) const = default;
    };
    mutable TKey FKey;
    mutable QSize FSize;
    mutable bool FValid = false;
};
