/*
 * Builds gradient bitmaps and glyph images for a speed button, lays out and paints the button, and
 * turns mouse, shortcut, action and field events into its state. Colour and gradient setters go
 * through RebuildPattern, which makes a 256-colour ramp and from it a small bitmap that paintEvent
 * stretches over the face. The glyph object cuts its strip into one picture per state on demand.
 * down_ holds the lasting group choice, while state_ holds the look of the moment and also picks
 * face colour and glyph. Mouse releases and shortcuts both end in Click, and field and action
 * changes both end in SetCaption.
 */
#include "platform/ui/ColorSpeedButton.h"

#include "platform/ui/FieldDataLink.h"

#include <QAction>
#include <QEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QRegularExpression>
#include <QShortcutEvent>
#include <QVariant>
#include <algorithm>
#include <cmath>

namespace {

// Windows' MulDiv: a*b/c computed in 64 bits and rounded half away from zero.
int mulDiv(int a, int b, int c) {
    // The product is widened before multiplying so it cannot overflow int; c must not be 0.
    const long long n = static_cast<long long>(a) * b;
    // Adding half the divisor before dividing rounds halves up on the absolute values, and the
    // sign is put back afterwards. For 255*50/100 this is (25500 + 100) / 200 = 128, where plain
    // division would give 127.
    const long long q = (2 * std::llabs(n) + std::llabs(c)) / (2 * std::llabs(c));
    return static_cast<int>(((n < 0) != (c < 0)) ? -q : q);
}

int clampByte(int v) { return std::clamp(v, 0, 255); }

void drawRoundRect(QPainter& p, int l, int t, int r, int b, int cw, int ch) {
    // GDI's RoundRect covers l..r-1 and t..b-1 and takes the corner ellipse's full size.
    if (r - l < 1 || b - t < 1) return;
    // A one-pixel pen in Qt reaches one pixel past the rectangle's width and height, hence the
    // extra -1. Qt takes radii, so the ellipse's full size is halved.
    p.drawRoundedRect(QRect(l, t, r - l - 1, b - t - 1), cw / 2.0, ch / 2.0, Qt::AbsoluteSize);
}

// The white rim and the face inside it.  Stroking a rounded outline costs tens of
// thousands of instructions and a menu repaints hundreds of buttons, so each size and
// colour pair is drawn once and kept; the painting is aliased, so the kept picture
// puts down the very pixels the strokes would.
QPixmap ButtonFrame(int w, int h, int cw, int ch, const QColor& border, const QColor& face, qreal dpr) {
    // The pixmap cache is shared by the whole application, so the prefix keeps these entries apart
    // from others. Whatever changes the picture has to be part of the key, the pixel ratio
    // included, or a button would get another one's frame.
    const QString key = QStringLiteral("qvn-button-frame:%1:%2:%3:%4:%5:%6:%7")
                            .arg(w).arg(h).arg(cw).arg(ch).arg(border.rgba()).arg(face.rgba()).arg(dpr);
    QPixmap frame;
    if (QPixmapCache::find(key, &frame)) return frame;
    frame = QPixmap(QSize(w, h) * dpr);
    frame.setDevicePixelRatio(dpr);
    frame.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is stored and returned.
        QPainter p(&frame);
        p.setPen(border);
        p.setBrush(Qt::white);
        drawRoundRect(p, 0, 0, w, h, cw, ch);
        p.setPen(face);
        p.setBrush(face);
        // The face starts at 2 but stops one pixel short of the border on the far sides. At a
        // width of 25 the border takes columns 0 and 24, white shows in column 1, and the face
        // fills 2 to 23.
        drawRoundRect(p, 2, 2, w - 1, h - 1, cw, ch);
    }
    QPixmapCache::insert(key, frame);
    return frame;
}

}  // namespace

std::array<QRgb, 256> BuildGradientRamp(TColor begin, TColor end, int shift, int rotation,
                                        bool reverse) {
    shift = std::clamp(shift, -100, 100);
    rotation = std::clamp(rotation, -100, 100);
    QColor qb = ToQColor(begin), qe = ToQColor(end);
    // The swap comes before the shift, so a positive shift acts on whichever colour now comes
    // first.
    if (reverse) std::swap(qb, qe);
    int b[3] = {qb.red(), qb.green(), qb.blue()};
    int e[3] = {qe.red(), qe.green(), qe.blue()};
    for (int k = 0; k < 3; ++k) {
        // A positive shift moves the start colour towards the end, a negative one moves the end
        // towards the start. With channels 0 and 200, shift 50 gives 100..200 and shift -50 gives
        // 0..100; at either limit both ends are equal and the ramp is one flat colour.
        if (shift > 0) b[k] += mulDiv(e[k] - b[k], shift, 100);
        else if (shift < 0) e[k] += mulDiv(e[k] - b[k], shift, 100);
    }
    // Rotation becomes the place of a turning point in the ramp. For 50, c is 128: the colours run
    // from begin to end over indexes 0 to 127 and back to begin at 255. For -50 they run from end
    // to begin at index 128 and back to end.
    const int c = mulDiv(255, rotation, 100);
    std::array<QRgb, 256> ramp{};
    for (int i = 0; i < 256; ++i) {
        int ch[3];
        for (int k = 0; k < 3; ++k) {
            const int d = e[k] - b[k];
            int v;
            if (c == 0) {
                v = b[k] + d * i / 255;
            } else if (c > 0) {
                const int kk = 255 - c;  // i < kk is empty when c is 255
                v = i < kk ? b[k] + d * i / kk : b[k] + d * (255 - i) / c;
            } else {
                const int m = -c;  // i > m is empty when m is 255
                v = i <= m ? e[k] - d * i / m : e[k] - d * (255 - i) / (255 - m);
            }
            ch[k] = clampByte(v);
        }
        ramp[i] = qRgb(ch[0], ch[1], ch[2]);
    }
    return ramp;
}

QImage BuildGradientPattern(TGradientStyle style, const std::array<QRgb, 256>& ramp,
                            QRgb begin, QRgb end) {
    // Indexes are clamped, so a formula below that runs past the ramp repeats its first or last
    // colour instead of reading outside the array.
    auto R = [&](int i) { return ramp[std::clamp(i, 0, 255)]; };
    // The ramp index is the rounded distance from the centre. A quarter of 181 by 181 pixels just
    // uses up the ramp: its far corner is at sqrt(180*180 + 180*180) = 254.6, which gives 255.
    auto radial = [&](int dx, int dy) {
        return R(static_cast<int>(std::lround(std::sqrt(double(dx) * dx + double(dy) * dy))));
    };
    // Mirrors a 362-pixel axis about its middle: 180 and 181 both give 0, and the ends 0 and 361
    // both give 180.
    auto fold = [](int v) { return v <= 180 ? 180 - v : v - 181; };
    auto make = [](int w, int h) { return QImage(w, h, QImage::Format_RGB32); };
    QImage img;
    switch (style) {
    case gsNone:
        return {};
    case gsCustom:
        // A two-by-two checkerboard of the plain end colours; the ramp, and with it shift and
        // rotation, plays no part.
        img = make(2, 2);
        img.setPixel(0, 0, begin);
        img.setPixel(1, 1, begin);
        img.setPixel(1, 0, end);
        img.setPixel(0, 1, end);
        return img;
    case gsRadialC:
        img = make(362, 362);
        for (int y = 0; y < 362; ++y)
            for (int x = 0; x < 362; ++x) img.setPixel(x, y, radial(fold(x), 180 - y));
        return img;
    case gsRadialT:
    case gsRadialB:
        img = make(362, 181);
        // Only the centre's edge differs between the two styles: for gsRadialT the distance is
        // counted from the top row, for gsRadialB from the bottom row.
        for (int y = 0; y < 181; ++y)
            for (int x = 0; x < 362; ++x)
                img.setPixel(x, y, radial(fold(x), style == gsRadialT ? y : 180 - y));
        return img;
    case gsRadialL:
    case gsRadialR:
        img = make(181, 362);
        for (int y = 0; y < 362; ++y)
            for (int x = 0; x < 181; ++x)
                img.setPixel(x, y, radial(style == gsRadialL ? x : 180 - x, fold(y)));
        return img;
    case gsRadialTL:
    case gsRadialTR:
    case gsRadialBL:
    case gsRadialBR:
        img = make(181, 181);
        for (int y = 0; y < 181; ++y)
            for (int x = 0; x < 181; ++x) {
                // The name's corner is where both distances are 0, so the ramp starts there and
                // ends at the opposite corner.
                const int dx = (style == gsRadialTL || style == gsRadialBL) ? x : 180 - x;
                const int dy = (style == gsRadialTL || style == gsRadialTR) ? y : 180 - y;
                img.setPixel(x, y, radial(dx, dy));
            }
        return img;
    case gsLinearH:
        // One pixel across is enough because paintEvent stretches the bitmap over the content
        // area; the colour changes from row to row.
        img = make(1, 256);
        for (int y = 0; y < 256; ++y) img.setPixel(0, y, R(y));
        return img;
    case gsLinearV:
        img = make(256, 1);
        for (int x = 0; x < 256; ++x) img.setPixel(x, 0, R(x));
        return img;
    case gsReflectedH:
        img = make(1, 512);
        // Each step fills two rows, working inwards from both ends. Rows 0 and 511 get index 255,
        // and the middle rows 255 and 256 get index 0.
        for (int y = 0; y < 256; ++y) {
            img.setPixel(0, y, R(255 - y));
            img.setPixel(0, 511 - y, R(255 - y));
        }
        return img;
    case gsReflectedV:
        img = make(512, 1);
        for (int x = 0; x < 256; ++x) {
            img.setPixel(x, 0, R(255 - x));
            img.setPixel(511 - x, 0, R(255 - x));
        }
        return img;
    case gsDiagonalLF:
    case gsDiagonalLB:
        // 128 by 129 pixels make the diagonal sums cover the ramp exactly: x + y runs from 0 to
        // 127 + 128 = 255, and 127 + y - x runs from 0 at the top right to 255 at the bottom left.
        img = make(128, 129);
        for (int y = 0; y < 129; ++y)
            for (int x = 0; x < 128; ++x)
                img.setPixel(x, y, style == gsDiagonalLF ? R(127 + y - x) : R(x + y));
        return img;
    case gsDiagonalRF:
    case gsDiagonalRB:
        img = make(256, 256);
        // The ramp starts along a whole diagonal and ends in the two corners off it. gsDiagonalRF
        // has index 0 where x equals y, gsDiagonalRB where x + y is 255.
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                img.setPixel(x, y, style == gsDiagonalRF ? R(std::abs(x - y))
                                                         : R(std::abs(255 - x - y)));
        return img;
    case gsArrowL:
    case gsArrowR:
        img = make(129, 256);
        // The two halves meet at rows 127 and 128 with the same index. For gsArrowL index 0 lies
        // in the middle of the right edge and 255 in the left corners; gsArrowR is its mirror
        // image, with 0 in the middle of the left edge.
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 129; ++x) {
                if (style == gsArrowL) img.setPixel(x, y, y < 128 ? R(255 - x - y) : R(y - x));
                else img.setPixel(x, y, y < 128 ? R(127 + x - y) : R(x + y - 128));
            }
        return img;
    case gsArrowU:
    case gsArrowD:
        img = make(256, 129);
        // The arrow formulas above with x and y exchanged: gsArrowU has index 0 in the middle of
        // the bottom edge, gsArrowD in the middle of the top edge.
        for (int y = 0; y < 129; ++y)
            for (int x = 0; x < 256; ++x) {
                if (style == gsArrowU) img.setPixel(x, y, x < 128 ? R(255 - x - y) : R(x - y));
                else img.setPixel(x, y, x < 128 ? R(127 + y - x) : R(x + y - 128));
            }
        return img;
    case gsDiamond:
        img = make(256, 256);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                // Each quadrant counts outwards from the centre, where all four have index 1 at
                // their inner pixel, up to 255 in the corners. Points of equal x plus y distance
                // share a colour, which draws the diamond.
                int i;
                if (x < 128 && y < 128) i = 255 - x - y;
                else if (y < 128) i = x - y;
                else if (x < 128) i = y - x;
                else i = x + y - 255;
                img.setPixel(x, y, R(i));
            }
        return img;
    case gsButterfly:
        img = make(256, 256);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                // Low indexes lie at the middle of the left and right edges, high ones at the
                // middle of the top and bottom. At (0,127) the index is 1, at (127,0) it is 255,
                // and the outer corners and the centre are close to 128.
                int i;
                if (x < 128 && y < 128) i = 128 + x - y;
                else if (y < 128) i = 383 - x - y;
                else if (x < 128) i = x + y - 128;
                else i = 128 + y - x;
                img.setPixel(x, y, R(i));
            }
        return img;
    }
    return {};
}

// ---------------------------------------------------------------------------------------------

void TColorButtonGlyph::SetGlyph(const QImage& strip) {
    // Without an alpha channel, transparency rests on the key colour alone.
    source_ = strip.convertToFormat(QImage::Format_RGB32);
    if (!source_.isNull()) {
        // The bitmap's own transparent colour: its bottom-left pixel.
        transparent_ = QColor(source_.pixel(0, source_.height() - 1));
        const int w = source_.width(), h = source_.height();
        // A strip whose width is a multiple of its height is taken as square images: 64 by 16
        // gives 4, while 80 by 16 would give 5 and so counts as 1. Other proportions keep the
        // previous count, so SetNumGlyphs belongs after SetGlyph.
        if (h > 0 && w % h == 0) numGlyphs_ = (w / h < 5) ? w / h : 1;
    }
    Invalidate();
}

void TColorButtonGlyph::SetNumGlyphs(int n) {
    numGlyphs_ = std::clamp(n, 1, 4);
    Invalidate();
}

void TColorButtonGlyph::SetTransparentColor(const QColor& c) {
    // SetGlyph picks its own key colour from the strip, so a colour set here lasts only until the
    // next strip.
    transparent_ = c;
    Invalidate();
}

QSize TColorButtonGlyph::ImageSize() const {
    if (source_.isNull()) return {0, 0};
    // The division drops leftover columns: a strip 50 wide with 4 images gives images 12 wide. The
    // count is kept at 1 or more, so it cannot divide by zero.
    return {source_.width() / numGlyphs_, source_.height()};
}

void TColorButtonGlyph::Invalidate() {
    // Must run after any change to strip, count or key colour, or Image would go on handing out
    // old pictures. It does not repaint; the button's setters call update() themselves.
    built_.fill(false);
    for (auto& p : cache_) p = QPixmap();
}

QPixmap TColorButtonGlyph::makeTransparent(const QImage& img) const {
    QImage out = img.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = transparent_.rgb() & 0xFFFFFF;
    for (int y = 0; y < out.height(); ++y) {
        // The 32-bit format allows whole pixels to be compared and written at once. Alpha is
        // masked out of the comparison, and writing 0 clears colour and alpha together.
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
    }
    return QPixmap::fromImage(out);
}

QPixmap TColorButtonGlyph::makeEngraved(const QImage& img) const {
    // Dark pixels of the up image become an engraved mark: highlight one pixel right and
    // down, shadow on top.
    QImage out(img.width() + 1, img.height() + 1, QImage::Format_ARGB32);
    // The extra row and column give the shifted highlight room, so no bounds check is needed; the
    // final copy cuts them off again.
    out.fill(Qt::transparent);
    const QRgb key = transparent_.rgb() & 0xFFFFFF;
    const QRgb hi = ToQColor(clBtnHighlight).rgb(), sh = ToQColor(clBtnShadow).rgb();
    // Only pixels that are neither the key colour nor light (grey value 192 or more) leave a mark,
    // so the glyph's light areas vanish when disabled.
    auto dark = [&](int x, int y) {
        const QRgb p = img.pixel(x, y);
        return (p & 0xFFFFFF) != key && qGray(p) < 192;
    };
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (dark(x, y)) out.setPixel(x + 1, y + 1, hi);
    // The shadow needs its own pass after all highlights. In a single loop, the highlight of one
    // pixel would overwrite the shadow of its neighbour to the lower right, or the reverse,
    // depending on the order.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (dark(x, y)) out.setPixel(x, y, sh);
    return QPixmap::fromImage(out.copy(0, 0, img.width(), img.height()));
}

const QPixmap& TColorButtonGlyph::Image(TColorButtonState state) {
    const int s = static_cast<int>(state);
    if (built_[s]) return cache_[s];
    // Marked before the strip is checked, so an empty strip is answered with the empty slot from
    // then on; SetGlyph clears the mark. The returned reference points into the cache, and
    // Invalidate empties it.
    built_[s] = true;
    if (source_.isNull()) return cache_[s];
    const QSize sz = ImageSize();
    auto part = [&](int index) { return source_.copy(index * sz.width(), 0, sz.width(), sz.height()); };
    // A state's number is also its place in the strip. With 2 images, bsDown (2) and bsExclusive
    // (3) fall back to the first one; a disabled state without an image of its own gets the
    // engraved first one.
    int index = s;
    if (index >= numGlyphs_) index = -1;
    if (state == bsDisabled && index < 0) cache_[s] = makeEngraved(part(0));
    else cache_[s] = makeTransparent(part(index < 0 ? 0 : index));
    return cache_[s];
}

// ---------------------------------------------------------------------------------------------

TButtonLayoutResult CalcButtonLayout(const QRect& content, const QSize& glyph,
                                     const QSize& caption, TButtonLayout layout, int margin,
                                     int spacing, TAlignment alignment, const QPoint& offset) {
    // Sizes are split into "along" (the axis on which glyph and caption follow each other) and
    // "across", so the same arithmetic serves all four layouts. The results are turned back into x
    // and y further down.
    const bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
    const bool hasGlyph = glyph.width() > 0 && glyph.height() > 0;
    const bool hasCaption = caption.width() > 0 && caption.height() > 0;
    const int contentAlong = horizontal ? content.width() : content.height();
    const int contentAcross = horizontal ? content.height() : content.width();
    const int gAlong = horizontal ? glyph.width() : glyph.height();
    const int gAcross = horizontal ? glyph.height() : glyph.width();
    const int tAlong = horizontal ? caption.width() : caption.height();
    const int tAcross = horizontal ? caption.height() : caption.width();

    const int gCross = (contentAcross - gAcross + 1) / 2;
    const int tCross = (contentAcross - tAcross + 1) / 2;

    // This comes first so that a lone glyph or caption is centred by the single-margin formula
    // instead of being placed at a third.
    if (!hasGlyph || !hasCaption) spacing = 0;
    if (margin == -1) {
        // -1 asks for a computed value. With 100 pixels, a glyph of 16 and a caption of 40, both
        // at -1 give 44 / 3 = 14 for each gap; spacing 4 gives a margin of (100 - 16 - 4 - 40 + 1)
        // / 2 = 20; margin 4 with free spacing gives (100 - 4 - 56) / 2 = 20.
        if (spacing == -1) {
            margin = (contentAlong - gAlong - tAlong) / 3;
            spacing = margin;
        } else {
            margin = (contentAlong - gAlong - spacing - tAlong + 1) / 2;
        }
    } else if (spacing == -1) {
        spacing = (contentAlong - margin - gAlong - tAlong) / 2;
    }

    int gPos = 0, tPos = 0;
    switch (layout) {
    case blGlyphLeft:
        // A left glyph sits at the content's edge whatever the margin; the margin counts here only
        // for a caption without a glyph.
        gPos = hasGlyph ? 0 : margin;
        tPos = gPos + gAlong + spacing;
        break;
    case blGlyphRight:
        gPos = contentAlong - margin - gAlong;
        tPos = gPos - spacing - tAlong;
        break;
    case blGlyphTop:
        gPos = margin;
        tPos = gPos + gAlong + spacing;
        break;
    case blGlyphBottom:
        gPos = contentAlong - margin - gAlong;
        tPos = gPos - spacing - tAlong;
        break;
    }
    const QPoint gLocal = horizontal ? QPoint(gPos, gCross) : QPoint(gCross, gPos);
    const QPoint tLocal = horizontal ? QPoint(tPos, tCross) : QPoint(tCross, tPos);

    TButtonLayoutResult r;
    r.glyphPos = gLocal + content.topLeft() + offset;
    QPoint t;
    switch (alignment) {
    case taCenter:
        t = tLocal + content.topLeft() + offset;
        break;
    case taLeftJustify:
        // The caption starts right at the glyph's edge, without the spacing. With no glyph it
        // starts at the margin, which in a left or right layout with margin -1 is the centring
        // value computed above.
        t = QPoint((hasGlyph ? gLocal.x() + glyph.width() : margin) + content.left() + offset.x(),
                   tLocal.y() + content.top() + offset.y());
        break;
    case taRightJustify:
        t = QPoint(content.left() + content.width() - 3 - caption.width() + offset.x(),
                   tLocal.y() + content.top() + offset.y());
        break;
    }
    r.textRect = QRect(t, caption);
    return r;
}

QString ButtonDataCaption(bool isNull, bool isStringField, const QString& text,
                          const QString& nullCaption, const QString& prefix) {
    // An empty text counts as null only for string fields, and the null caption is shown without
    // the prefix.
    if (isNull || (isStringField && text.isEmpty())) return nullCaption;
    return prefix.isEmpty() ? text : prefix + " " + text;
}

// ---------------------------------------------------------------------------------------------

TColorSpeedButton::TColorSpeedButton(QWidget* parent) : QWidget(parent) {
    // Hover makes Qt repaint on entering and leaving; no focus policy means a click leaves the
    // keyboard focus where it was.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    resize(25, 25);
    RebuildPattern();
}

// Defined here because the header only declares TFieldDataLink, and unique_ptr needs the complete
// type to delete it.
TColorSpeedButton::~TColorSpeedButton() = default;

void TColorSpeedButton::RebuildPattern() {
    if (gradientStyle_ == gsNone) {
        pattern_ = QImage();
    } else {
        buildingPattern_ = true;
        QColor qb = ToQColor(color_), qe = ToQColor(colorEnd_);
        // The swap serves gsCustom, which reads these two colours directly. BuildGradientRamp does
        // its own swap, so it is given the colours in their original order.
        if (reverse_) std::swap(qb, qe);
        pattern_ = BuildGradientPattern(
            gradientStyle_, BuildGradientRamp(color_, colorEnd_, shift_, rotation_, reverse_),
            qb.rgb(), qe.rgb());
        buildingPattern_ = false;
    }
    update();
}

void TColorSpeedButton::SetColor(TColor c) {
    color_ = c;
    RebuildPattern();
}
void TColorSpeedButton::SetColorEnd(TColor c) {
    colorEnd_ = c;
    RebuildPattern();
}
void TColorSpeedButton::SetGradientStyle(TGradientStyle s) {
    gradientStyle_ = s;
    RebuildPattern();
}
void TColorSpeedButton::SetShift(int v) {
    shift_ = std::clamp(v, -100, 100);
    RebuildPattern();
}
void TColorSpeedButton::SetRotation(int v) {
    rotation_ = std::clamp(v, -100, 100);
    RebuildPattern();
}
void TColorSpeedButton::SetReverse(bool v) {
    reverse_ = v;
    RebuildPattern();
}
void TColorSpeedButton::SetDownColor(TColor c) {
    // The down, disabled and border colours and the corner sizes are not part of the pattern, so a
    // repaint is enough.
    downColor_ = c;
    update();
}
void TColorSpeedButton::SetDisabledColor(TColor c) {
    disabledColor_ = c;
    update();
}
void TColorSpeedButton::SetBorderColor(TColor c) {
    borderColor_ = c;
    update();
}
void TColorSpeedButton::SetCornerWidth(int v) {
    cornerWidth_ = v;
    update();
}
void TColorSpeedButton::SetCornerHeight(int v) {
    cornerHeight_ = v;
    update();
}
void TColorSpeedButton::SetAlignment(TAlignment a) {
    // Toolbars set their buttons' alignment at every relayout: the same value draws the same.
    if (alignment_ == a) return;
    alignment_ = a;
    update();
}
void TColorSpeedButton::SetLayout(TButtonLayout l) {
    layout_ = l;
    update();
}
void TColorSpeedButton::SetMargin(int v) {
    if (v < -1) return;
    margin_ = v;
    update();
}
void TColorSpeedButton::SetSpacing(int v) {
    spacing_ = v;
    update();
}
void TColorSpeedButton::SetGlyph(const QImage& strip) {
    glyph_.SetGlyph(strip);
    update();
}
void TColorSpeedButton::SetNumGlyphs(int n) {
    glyph_.SetNumGlyphs(n);
    update();
}

// Kept as a dynamic Qt property, so an unset tag reads as 0.
int TColorSpeedButton::Tag() const { return property("Tag").toInt(); }
void TColorSpeedButton::SetTag(int tag) { setProperty("Tag", tag); }

void TColorSpeedButton::SetCaption(const QString& text) {
    // Data and action changes arrive here often with the same text; returning early spares a new
    // shortcut grab and a new layout.
    if (text == caption_) return;
    caption_ = text;
    updateShortcut();
    // The size hints depend on the caption, so the parent's layout has to ask for them again.
    updateGeometry();
    update();
}

void TColorSpeedButton::updateShortcut() {
    // The old grab is released first, or the button would go on answering to its former letter. An
    // id of 0 means that no shortcut is held.
    if (shortcutId_) releaseShortcut(shortcutId_);
    shortcutId_ = 0;
    const QKeySequence seq = QKeySequence::mnemonic(caption_);
    if (!seq.isEmpty()) shortcutId_ = grabShortcut(seq);
}

void TColorSpeedButton::SetNullCaption(const QString& s) {
    nullCaption_ = s;
    DataChanged();
}
void TColorSpeedButton::SetDSCaptionPrefix(const QString& s) {
    prefix_ = s;
    DataChanged();
}
void TColorSpeedButton::SetDataField(const QString& name) {
    dataField_ = name;
    DataChanged();
}

void TColorSpeedButton::SetGroupIndex(int v) {
    if (groupIndex_ == v) return;
    // Joining a group passes on this button's AllowAllUp and, if it is down, raises the others.
    groupIndex_ = v;
    updateExclusive();
}

void TColorSpeedButton::SetAllowAllUp(bool v) {
    if (allowAllUp_ == v) return;
    allowAllUp_ = v;
    updateExclusive();
}

void TColorSpeedButton::SetDown(bool v) {
    if (groupIndex_ == 0) v = false;
    if (v == down_) return;
    // Without AllowAllUp a group's down button cannot be raised from here; it goes up only when
    // another button goes down, through buttonPressed.
    if (down_ && !allowAllUp_) return;
    down_ = v;
    if (v) {
        state_ = bsExclusive;
        update();
        updateExclusive();
    } else {
        state_ = bsUp;
        update();
    }
    // Done last, with down_ already final: the action's change signal leads back to
    // syncFromAction, which then finds both sides equal and stops.
    if (action_ && action_->isCheckable() && action_->isChecked() != down_)
        action_->setChecked(down_);
}

void TColorSpeedButton::updateExclusive() {
    if (groupIndex_ == 0 || !parentWidget()) return;
    const auto siblings =
        parentWidget()->findChildren<TColorSpeedButton*>(Qt::FindDirectChildrenOnly);
    for (TColorSpeedButton* b : siblings)
        if (b != this) b->buttonPressed(groupIndex_, this);
}

void TColorSpeedButton::buttonPressed(int group, TColorSpeedButton* sender) {
    if (group != groupIndex_) return;
    if (sender->down_ && down_) {
        // Set directly, since SetDown would refuse the raise when AllowAllUp is off. down_ changes
        // before the action does, because the action's signal comes back into this button.
        down_ = false;
        state_ = bsUp;
        if (action_ && action_->isCheckable()) action_->setChecked(false);
        update();
    }
    // The sender's setting is copied even when nothing is raised, which keeps the whole group on
    // one value.
    allowAllUp_ = sender->allowAllUp_;
}

void TColorSpeedButton::Click() {
    // The action's handlers run before the receivers of clicked().
    if (action_) action_->trigger();
    emit clicked();
}

TDataSource* TColorSpeedButton::DataSource() const {
    return dataLink_ ? dataLink_->DataSource() : nullptr;
}

void TColorSpeedButton::SetDataSource(TDataSource* ds) {
    // The link is made once, on first use, and belongs to the button, so its callback cannot
    // outlive the captured pointer. A field name set earlier is handed over before the source.
    if (!dataLink_) {
        dataLink_ = std::make_unique<TFieldDataLink>();
        dataLink_->OnDataChange = [this] { DataChanged(); };
        dataLink_->SetFieldName(dataField_);
    }
    dataLink_->SetDataSource(ds);
    DataChanged();
}

void TColorSpeedButton::DataChanged() {
    if (!dataLink_) return;
    if (dataLink_->FieldName() != dataField_) {
        dataLink_->SetFieldName(dataField_);  // comes back here
        return;
    }
    TField* f = dataLink_->Field();
    // With no field the last caption stays, and no signal is sent.
    if (!f) return;
    SetCaption(ButtonDataCaption(f->IsNull(), IsTextType(f->DataType()), f->DisplayText(),
                                 nullCaption_, prefix_));
    emit afterDataFieldChanged();
}

void TColorSpeedButton::syncEnabledState() {
    if (!isEnabled()) {
        // Dropping the drag means that a release after the button was disabled in mid-press makes
        // no click.
        state_ = bsDisabled;
        dragging_ = false;
    } else if (state_ == bsDisabled) {
        // down_ is left alone while the button is disabled, so a pressed group button comes back
        // pressed.
        state_ = (down_ && groupIndex_ != 0) ? bsExclusive : bsUp;
    }
}

QString CaptionBreakingAtBlanks(const QString& caption) {
    // A word joiner after a slash or hyphen inside a word takes away the break Qt would
    // allow there; it has no width.
    QString out;
    out.reserve(caption.size() + 4);
    // "S/L000101" gets one joiner after the slash; "A - B" gets none, since a blank follows the
    // hyphen. Measuring and drawing must both use this text, or their line breaks would differ.
    for (qsizetype i = 0; i < caption.size(); ++i) {
        out += caption[i];
        if ((caption[i] == u'/' || caption[i] == u'-') && i + 1 < caption.size() && !caption[i + 1].isSpace())
            out += QChar(0x2060);
    }
    return out;
}

QSize TColorSpeedButton::minimumSizeHint() const {
    if (caption_.isEmpty()) return QWidget::minimumSizeHint();
    const QFontMetrics fm(font());
    int word = 0;
    for (const QString& w : caption_.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        word = std::max(word, fm.horizontalAdvance(w));
    const int glyph = layout_ == blGlyphLeft ? glyph_.ImageSize().width() : 0;
    // 6 is the 3-pixel frame on both sides and 2 the slack that paintEvent adds to the measured
    // width. A word of 40 beside a glyph of 16 needs 64. The height covers one line;
    // heightForWidth answers for wrapped text.
    return {word + glyph + 6 + 2, fm.height() + 6};
}

int TColorSpeedButton::heightForWidth(int width) const {
    // -1 tells Qt that the height does not depend on the width, in line with hasHeightForWidth.
    if (caption_.isEmpty()) return -1;
    // As paintEvent lays the caption out: inside the 3-pixel frame, beside a left glyph.
    const int glyph = layout_ == blGlyphLeft ? glyph_.ImageSize().width() : 0;
    // At least 1, so a button narrower than its frame and glyph still gives a valid rectangle; the
    // height of 100000 merely leaves the wrapped text unlimited.
    const int avail = std::max(1, width - 6 - glyph);
    const QRect need =
        QFontMetrics(font()).boundingRect(QRect(0, 0, avail, 100000), Qt::TextWordWrap, CaptionBreakingAtBlanks(caption_));
    return std::max(need.height() + 6, glyph_.ImageSize().height() + 6);
}

void TColorSpeedButton::paintEvent(QPaintEvent*) {
    // Brings state_ in line with the enabled flag before colours, offset and glyph are chosen from
    // it.
    syncEnabledState();
    QPainter p(this);
    p.setFont(font());
    const int w = width(), h = height();
    const bool pressed = state_ == bsDown || state_ == bsExclusive;
    const QPoint offset = pressed ? QPoint(1, 1) : QPoint(0, 0);

    if (state_ == bsExclusive && !pattern_.isNull()) p.fillRect(rect(), QBrush(pattern_));

    // The face keeps the colour it was given in every state (no reset after a press).
    const TColor face = state_ == bsUp ? color_ : state_ == bsDisabled ? disabledColor_ : downColor_;
    if (w > 0 && h > 0)
        p.drawPixmap(0, 0, ButtonFrame(w, h, cornerWidth_, cornerHeight_, ToQColor(borderColor_), ToQColor(face),
                                       devicePixelRatioF()));

    const QRect content = rect().adjusted(3, 3, -3, -3);
    // Only the raised look shows the gradient, stretched over the content area inside the frame;
    // pressed and disabled buttons keep their flat face.
    if (state_ == bsUp && gradientStyle_ != gsNone && !buildingPattern_ && !pattern_.isNull())
        p.drawImage(content, pattern_);

    const QSize gs = glyph_.ImageSize();
    QSize ts(0, 0);
    if (!caption_.isEmpty()) {
        const int avail = std::max(1, content.width() - (layout_ == blGlyphLeft ? gs.width() : 0));
        // The text is measured again only if width, caption or font differ from the last time. A
        // new input to the measurement has to join this test, or an old size would be used.
        if (avail != measuredWidth_ || caption_ != measuredCaption_ || p.font() != measuredFont_) {
            measuredSize_ = p.fontMetrics()
                                .boundingRect(QRect(0, 0, avail, 100000), Qt::TextWordWrap, CaptionBreakingAtBlanks(caption_))
                                .size();
            measuredWidth_ = avail;
            measuredCaption_ = caption_;
            measuredFont_ = p.font();
        }
        // The measured width is rounded: drawn wrapped into exactly that width, a line that
        // fills it breaks once more and the caption runs out of the button.
        ts = QSize(std::min(avail, measuredSize_.width() + 2), measuredSize_.height());
    }
    const TButtonLayoutResult lay =
        CalcButtonLayout(content, gs, ts, layout_, margin_, spacing_, alignment_, offset);
    if (!gs.isEmpty()) p.drawPixmap(lay.glyphPos, glyph_.Image(state_));
    if (!caption_.isEmpty()) {
        p.setPen(palette().color(QPalette::WindowText));
        p.setBrush(Qt::NoBrush);
        p.drawText(lay.textRect, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextDontClip, CaptionBreakingAtBlanks(caption_));
    }
}

void TColorSpeedButton::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !isEnabled()) return;
    // A group button that is already down keeps its look. dragging_ is what arms the move and
    // release handlers.
    if (!down_) {
        state_ = bsDown;
        update();
    }
    dragging_ = true;
}

void TColorSpeedButton::mouseMoveEvent(QMouseEvent* e) {
    if (!dragging_) return;
    const QPoint pos = e->position().toPoint();
    const bool inside = pos.x() >= 0 && pos.x() < width() && pos.y() >= 0 && pos.y() <= height();
    // While the button is held Qt keeps sending moves from outside the widget, so the face rises
    // and sinks as the pointer leaves and returns.
    const TColorButtonState s = down_ ? bsExclusive : (inside ? bsDown : bsUp);
    if (s != state_) {
        state_ = s;
        update();
    }
}

void TColorSpeedButton::mouseReleaseEvent(QMouseEvent* e) {
    if (!dragging_ || e->button() != Qt::LeftButton) return;
    dragging_ = false;
    const QPoint pos = e->position().toPoint();
    const bool inside = pos.x() >= 0 && pos.x() < width() && pos.y() >= 0 && pos.y() <= height();
    // An ungrouped button springs back. If the pointer is outside, the last move has already drawn
    // it raised, so no repaint is asked for.
    if (groupIndex_ == 0) {
        state_ = bsUp;
        if (inside) update();
    } else if (inside) {
        const bool wasDown = down_;
        SetDown(!down_);
        if (down_ == wasDown && down_) state_ = bsExclusive;  // a refused raise stays in
        update();
    } else {
        // Letting go outside cancels the press: down_ is unchanged and no click follows.
        if (down_) state_ = bsExclusive;
        update();
    }
    // Last, so that handlers see the new Down value and this method touches no member after they
    // have run.
    if (inside) Click();
}

// dragging_ stays false here, so the release that follows is ignored as well.
void TColorSpeedButton::mouseDoubleClickEvent(QMouseEvent*) {
    // The second press of a double click does nothing: no click, no double-click event.
}

// Both go through virtual methods, so a subclass can change what entering and leaving do.
void TColorSpeedButton::enterEvent(QEnterEvent*) { FireMouseEnter(); }
void TColorSpeedButton::leaveEvent(QEvent*) { FireMouseLeave(); }

void TColorSpeedButton::changeEvent(QEvent* e) {
    if (e->type() == QEvent::EnabledChange) {
        syncEnabledState();
        // Builds the picture for the new state now, so the coming repaint finds it in the cache.
        glyph_.Image(state_);
        update();
    } else if (e->type() == QEvent::FontChange || e->type() == QEvent::PaletteChange) {
        update();
    }
    QWidget::changeEvent(e);
}

bool TColorSpeedButton::event(QEvent* e) {
    if (e->type() == QEvent::Shortcut) {
        auto* se = static_cast<QShortcutEvent*>(e);
        // The shortcut goes straight to Click, without the pressed look and without SetDown. The
        // event counts as handled even when the id does not match or the button is hidden.
        if (se->shortcutId() == shortcutId_ && isEnabled() && isVisible()) Click();
        return true;
    }
    return QWidget::event(e);
}

void TColorSpeedButton::SetAction(QAction* action) {
    // Cuts every connection from the old action, the destroyed handler included, so it can no
    // longer change this button. The button does not own the action, and passing null leaves
    // caption and icon as they are.
    if (action_) disconnect(action_, nullptr, this, nullptr);
    action_ = action;
    if (!action) return;
    connect(action, &QAction::changed, this, &TColorSpeedButton::syncFromAction);
    connect(action, &QObject::destroyed, this, [this] { action_ = nullptr; });
    syncFromAction();
}

void TColorSpeedButton::syncFromAction() {
    if (!action_) return;
    SetCaption(action_->text());
    setEnabled(action_->isEnabled());
    setVisible(action_->isVisible());
    setToolTip(action_->toolTip());
    // Down follows the action only where AllowAllUp permits both directions; otherwise SetDown
    // would refuse to raise the button.
    if (action_->isCheckable() && groupIndex_ != 0 && allowAllUp_ && down_ != action_->isChecked())
        SetDown(action_->isChecked());
    // An image set by code is kept, and the action's icon is taken over only once, since the glyph
    // is no longer empty afterwards.
    if (glyph_.Glyph().isNull() && !action_->icon().isNull()) {
        // The action's image drawn on fuchsia, which then is its transparent colour.
        const QSize sz(16, 16);
        QImage img(sz, QImage::Format_RGB32);
        img.fill(ToQColor(clFuchsia));
        QPainter p(&img);
        action_->icon().paint(&p, QRect(QPoint(0, 0), sz));
        // Painting has to end before the image is handed on.
        p.end();
        glyph_.SetGlyph(img);
        // Must follow SetGlyph, which takes the bottom-left pixel as the key; the icon may have
        // painted over that pixel.
        glyph_.SetTransparentColor(ToQColor(clFuchsia));
        update();
    }
}
