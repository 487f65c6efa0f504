#pragma once
// Small readers and colours the warehouse menu's source files share.

#include "app/DataRoutines.h"
#include "app/Session.h"
#include "platform/data/DataSet.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/Colors.h"

#include <QPalette>

namespace WarehousesMenuRows {

/// The current row's value of a column, by the data routines' one rule (closed, empty,
/// missing or NULL read as empty and 0).
inline QString Txt(const TDataSet* ds, const char* column) { return FieldText(ds, QLatin1String(column)); }
inline int Num(const TDataSet* ds, const char* column) { return FieldInt(ds, QLatin1String(column)); }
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
