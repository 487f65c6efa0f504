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

/// As above, and never narrower than its caption on one line: for buttons in a bar one
/// button high, where a wrapped caption is cut.
inline TColorSpeedButton* MakeOneLineDeskButton(QWidget* parent, const char* name, const QString& caption, int minWidth)
{
    TColorSpeedButton* b = MakeDeskButton(parent, name, caption, minWidth);
    b->setMinimumWidth(std::max(minWidth, b->fontMetrics().horizontalAdvance(caption) + 24));
    return b;
}
