#pragma once
// Small readers and colours the warehouse menu's source files share.

#include "app/Session.h"
#include "platform/data/DataSet.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/Colors.h"

#include <QPalette>

namespace WarehousesMenuRows {

/// The current row's text of a column; empty when the dataset is closed, empty or lacks it.
inline QString Txt(const TDataSet* ds, const char* column)
{
    if (!ds || !ds->Active() || ds->IsEmpty()) return {};
    TField* f = ds->FindField(QLatin1String(column));
    return f ? f->AsString() : QString();
}
inline int Num(const TDataSet* ds, const char* column) { return Txt(ds, column).trimmed().toInt(); }
inline bool IsT(const TDataSet* ds, const char* column) { return Txt(ds, column) == QLatin1String("T"); }

/// The normal and highlight button pairs of the colour scheme.
inline TColor NormalFace() { return ButtonFaceColor; }
inline constexpr TColor NormalFaceEnd = 0xFFE1C4;
inline TColor HighlightFace() { return ButtonFaceColor == 0xFFFFFF ? 0xFFFFFF : 0xCAFFCA; }
inline constexpr TColor HighlightFaceEnd = 0xA4FFA4;
inline constexpr TColor InactiveRowColor = 0x000080;

inline QColor FontColor(const TColorSpeedButton* b) { return b->palette().color(QPalette::WindowText); }
inline void SetFontColor(TColorSpeedButton* b, const QColor& c)
{
    QPalette p = b->palette();
    p.setColor(QPalette::WindowText, c);
    b->setPalette(p);
}

}  // namespace WarehousesMenuRows
