#pragma once

#include "platform/ui/ColorSpeedButton.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLatin1String>
#include <QString>

#include <algorithm>

/// A desk's caption button, named for the tests and the settings, at least `minWidth` wide.
inline TColorSpeedButton* MakeDeskButton(QWidget* parent, const char* name, const QString& caption, int minWidth)
{
    auto* b = new TColorSpeedButton(parent);
    b->setObjectName(QLatin1String(name));
    b->SetCaption(caption);
    b->setMinimumWidth(minWidth);
    return b;
}

/// Gives the button `caption` and a minimum width of at least `minWidth` that holds it on
/// one line: a bar one button high cuts a wrapped caption.
inline void SetOneLineCaption(TColorSpeedButton* b, const QString& caption, int minWidth)
{
    b->SetCaption(caption);
    b->setMinimumWidth(std::max(minWidth, b->fontMetrics().horizontalAdvance(caption) + 24));
}

/// As MakeDeskButton, and never narrower than its caption on one line.
inline TColorSpeedButton* MakeOneLineDeskButton(QWidget* parent, const char* name, const QString& caption, int minWidth)
{
    TColorSpeedButton* b = MakeDeskButton(parent, name, caption, minWidth);
    SetOneLineCaption(b, caption, minWidth);
    return b;
}

namespace DeskWidgetsDetail {

/// Keeps a button's room for a name on two lines in whatever font it is drawn in: the house
/// style and the zoom change the font after the desk has laid the button out.
class TTwoLineNameRoom : public QObject {
public:
    TTwoLineNameRoom(TColorSpeedButton* button, int chars)
        : QObject(button), FChars(chars), FLeast(button->minimumWidth())
    {
        button->installEventFilter(this);
        Fit(button);
    }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::FontChange) Fit(static_cast<TColorSpeedButton*>(watched));
        return false;
    }

private:
    void Fit(TColorSpeedButton* b) const
    {
        // Half the name in wide capitals, one more for a break that cannot fall midway.
        const QFontMetrics fm(b->font());
        const int wide = fm.horizontalAdvance(QString(FChars / 2 + 1, QLatin1Char('N'))) + 8;
        b->setMinimumSize(std::max(FLeast, wide), 2 * fm.lineSpacing() + 10);
    }
    int FChars;
    int FLeast;
};

}  // namespace DeskWidgetsDetail

/// Keeps room on `button` for a name of up to `chars` characters (a carrier's, as the
/// register takes it) whole on two lines, so a long name picked is never cut.
inline void HoldNameOnTwoLines(TColorSpeedButton* button, int chars)
{
    new DeskWidgetsDetail::TTwoLineNameRoom(button, chars);
}
