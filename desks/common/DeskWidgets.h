#pragma once

#include "platform/ui/ColorSpeedButton.h"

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
