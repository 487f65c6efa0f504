#pragma once
// Generated pages as display lists: what the preview shows, the printer prints and
// the PDF device writes.  Positions are inches from the paper's top-left corner.

#include <QColor>
#include <QImage>
#include <QObject>
#include <QRectF>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

#include "platform/report/ReportFonts.h"

namespace qvn::report {

class TppComponent;

enum class TppDrawKind { Text, Shape, Line, Image, CheckBox };
enum class TppShapeType { Rectangle, RoundRect, Ellipse, Square, Circle };
enum class TppAlignment { Left, Center, Right };

/// One drawing of one printed item.  Tag carries the value an item's
/// draw-create event attached (an integer key, text lines or an object the
/// pages own); a click in the preview hands it back to the item.
struct TppDrawCommand {
    TppDrawKind Kind = TppDrawKind::Text;
    QRectF Rect;  // inches
    TppComponent* Component = nullptr;
    // text
    QStringList Lines;
    TppFont Font;
    TppAlignment Alignment = TppAlignment::Left;
    bool Transparent = true;
    QColor BackColor = Qt::white;
    /// "Page n of N"-kind texts are finished when the page count is known:
    /// %1 = page number, %2 = page count in Lines[0].
    bool PageCountText = false;
    // shapes and lines
    TppShapeType ShapeType = TppShapeType::Rectangle;
    QColor BrushColor = Qt::white;
    bool BrushClear = false;
    QColor PenColor = Qt::black;
    double PenWidth = 1;  // points
    bool PenClear = false;
    // images
    QImage Image;
    // check boxes
    bool Checked = false;
    // attached by the draw-create event
    QVariant Tag;
    QStringList WrappedText;
    std::shared_ptr<QObject> TagObject;
};

/// One page: its display list and its number.
struct TppPage {
    int PageNo = 0;
    std::vector<TppDrawCommand> Commands;
};

/// The pages of one generation; the preview keeps them alive as long as it shows them.
struct TppPageList {
    double PaperWidth = 8.5, PaperHeight = 11;  // inches
    QString DeviceType;
    std::vector<TppPage> Pages;
    bool Complete = false;  // false while generating or after a cancel
};

}  // namespace qvn::report
