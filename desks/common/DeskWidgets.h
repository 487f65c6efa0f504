#pragma once

#include "platform/ui/ColorSpeedButton.h"

#include <QLatin1String>
#include <QString>

/// A desk's caption button, named for the tests and the settings, at least `minWidth` wide.
inline TColorSpeedButton* MakeDeskButton(QWidget* parent, const char* name, const QString& caption, int minWidth)
{
    auto* b = new TColorSpeedButton(parent);
    b->setObjectName(QLatin1String(name));
    b->SetCaption(caption);
    b->setMinimumWidth(minWidth);
    return b;
}
