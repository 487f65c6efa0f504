#pragma once
// The styled speed button of every window: a rounded face in flat colours or a gradient,
// an optional glyph strip, radio-like groups and an optional data-aware caption.
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>

#include "platform/ui/Colors.h"
#include "platform/ui/UiTypes.h"

class QAction;
class TDataSource;
class TFieldDataLink;

enum TGradientStyle {
    gsNone, gsCustom, gsRadialC, gsRadialT, gsRadialB, gsRadialL, gsRadialR, gsRadialTL,
    gsRadialTR, gsRadialBL, gsRadialBR, gsLinearH, gsLinearV, gsReflectedH, gsReflectedV,
    gsDiagonalLF, gsDiagonalLB, gsDiagonalRF, gsDiagonalRB, gsArrowL, gsArrowR, gsArrowU,
    gsArrowD, gsDiamond, gsButterfly
};

// Face state of a speed button.
enum TColorButtonState { bsUp = 0, bsDisabled = 1, bsDown = 2, bsExclusive = 3 };

// The 256-colour ramp between Begin and End (0x00BBGGRR), bent by Shift and Rotation
// (each clamped to -100..100) and swapped by Reverse.  Never divides by zero.
std::array<QRgb, 256> BuildGradientRamp(TColor begin, TColor end, int shift, int rotation,
                                        bool reverse);

// The pattern bitmap of a gradient style over a ramp; a null image for gsNone.
// Custom uses the two end colours of the ramp's inputs, given as begin and end.
QImage BuildGradientPattern(TGradientStyle style, const std::array<QRgb, 256>& ramp,
                            QRgb begin, QRgb end);

// The glyph strip of a button: up to four equal images (up, disabled, down, exclusive),
// built on first use and kept until the strip changes.
class TColorButtonGlyph {
public:
    void SetGlyph(const QImage& strip);  // also sets NumGlyphs from the size
    const QImage& Glyph() const { return source_; }
    int NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int n);  // 1..4; larger values become 4, smaller 1
    QColor TransparentColor() const { return transparent_; }
    void SetTransparentColor(const QColor& c);
    QSize ImageSize() const;
    // The image drawn in a state, with the transparent colour made transparent.
    const QPixmap& Image(TColorButtonState state);
    void Invalidate();

private:
    QPixmap makeTransparent(const QImage& img) const;
    QPixmap makeEngraved(const QImage& img) const;

    QImage source_;
    QColor transparent_ = ToQColor(clOlive);
    int numGlyphs_ = 1;
    std::array<QPixmap, 4> cache_;
    std::array<bool, 4> built_{};
};

// Where glyph and caption go inside the content rectangle (see TColorSpeedButton::Paint).
struct TButtonLayoutResult {
    QPoint glyphPos;
    QRect textRect;
};
TButtonLayoutResult CalcButtonLayout(const QRect& content, const QSize& glyph,
                                     const QSize& caption, TButtonLayout layout, int margin,
                                     int spacing, TAlignment alignment, const QPoint& offset);

// A caption as drawn: lines break at blanks only, as the captions were written for, so a
// ticket id such as "S/L000101" or "P-100" stays whole on its line.
QString CaptionBreakingAtBlanks(const QString& caption);

// The text a data-aware button shows for a field value.
QString ButtonDataCaption(bool isNull, bool isStringField, const QString& text,
                          const QString& nullCaption, const QString& prefix);

class TColorSpeedButton : public QWidget {
    Q_OBJECT
public:
    explicit TColorSpeedButton(QWidget* parent = nullptr);
    ~TColorSpeedButton() override;

    TColor Color() const { return color_; }
    void SetColor(TColor c);
    TColor ColorEnd() const { return colorEnd_; }
    void SetColorEnd(TColor c);
    TGradientStyle GradientStyle() const { return gradientStyle_; }
    void SetGradientStyle(TGradientStyle s);
    int Shift() const { return shift_; }
    void SetShift(int v);  // clamped to -100..100
    int Rotation() const { return rotation_; }
    void SetRotation(int v);  // clamped to -100..100
    bool Reverse() const { return reverse_; }
    void SetReverse(bool v);
    TColor DownColor() const { return downColor_; }
    void SetDownColor(TColor c);
    TColor OverColor() const { return overColor_; }
    void SetOverColor(TColor c) { overColor_ = c; }  // kept with the others; not painted
    TColor DisabledColor() const { return disabledColor_; }
    void SetDisabledColor(TColor c);
    TColor BorderColor() const { return borderColor_; }
    void SetBorderColor(TColor c);
    int CornerWidth() const { return cornerWidth_; }
    void SetCornerWidth(int v);
    int CornerHeight() const { return cornerHeight_; }
    void SetCornerHeight(int v);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);
    TButtonLayout Layout() const { return layout_; }
    void SetLayout(TButtonLayout l);
    int Margin() const { return margin_; }
    void SetMargin(int v);  // values below -1 are refused (the old margin stays)
    int Spacing() const { return spacing_; }
    void SetSpacing(int v);
    const QImage& Glyph() const { return glyph_.Glyph(); }
    void SetGlyph(const QImage& strip);
    int NumGlyphs() const { return glyph_.NumGlyphs(); }
    void SetNumGlyphs(int n);
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int v);
    bool Down() const { return down_; }
    void SetDown(bool v);
    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool v);
    QString Caption() const { return caption_; }
    void SetCaption(const QString& text);
    int Tag() const;
    void SetTag(int tag);

    // Data-aware caption: the value of DataField of DataSource's dataset.
    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* ds);
    QString DataField() const { return dataField_; }
    void SetDataField(const QString& name);
    QString NullCaption() const { return nullCaption_; }
    void SetNullCaption(const QString& s);
    QString DSCaptionPrefix() const { return prefix_; }
    void SetDSCaptionPrefix(const QString& s);

    // Caption, enabled state, hint, checked state (as Down, for group buttons that allow all
    // up) and icon come from the action; a click triggers it.
    void SetAction(QAction* action);
    QAction* Action() const { return action_; }

    TColorButtonState State() const { return state_; }
    const QImage& Pattern() const { return pattern_; }

    // A click as the user's: raises clicked().
    void Click();
    // Rebuilds the gradient pattern from the colours and repaints.
    virtual void RebuildPattern();
    // Called by a data link when the field's value or the current record changed.
    void DataChanged();

    QSize sizeHint() const override { return {25, 25}; }
    // Never narrower than the caption's longest word nor lower than its lines at the width
    // given: a layout short of room squeezed captions out of their buttons.
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return !caption_.isEmpty(); }
    int heightForWidth(int width) const override;

signals:
    void clicked();
    void mouseEntered();
    void mouseLeft();
    void afterDataFieldChanged();

protected:
    virtual void FireMouseEnter() { emit mouseEntered(); }
    virtual void FireMouseLeave() { emit mouseLeft(); }

    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void changeEvent(QEvent*) override;
    bool event(QEvent*) override;

private:
    void syncEnabledState();
    void updateExclusive();
    void buttonPressed(int group, TColorSpeedButton* sender);
    void updateShortcut();
    void syncFromAction();

    TColor color_ = clSilver;
    TColor colorEnd_ = clBtnFace;
    TGradientStyle gradientStyle_ = gsNone;
    int shift_ = 0;
    int rotation_ = 0;
    bool reverse_ = false;
    TColor downColor_ = clSilver;
    TColor overColor_ = clSilver;
    TColor disabledColor_ = clSilver;
    TColor borderColor_ = 0;
    int cornerWidth_ = 8;
    int cornerHeight_ = 8;
    TAlignment alignment_ = taLeftJustify;
    TButtonLayout layout_ = blGlyphLeft;
    int margin_ = -1;
    int spacing_ = 4;
    int groupIndex_ = 0;
    bool down_ = false;
    bool allowAllUp_ = false;
    QString caption_;
    // The caption's measured size for the text, font and width it was measured with:
    // measuring lays the text out, and a menu repaints hundreds of captions.
    mutable QString measuredCaption_;
    mutable QFont measuredFont_;
    mutable int measuredWidth_ = -1;
    mutable QSize measuredSize_;
    QString dataField_;
    QString nullCaption_;
    QString prefix_;

    TColorButtonState state_ = bsUp;
    bool dragging_ = false;
    bool buildingPattern_ = false;
    QImage pattern_;
    TColorButtonGlyph glyph_;
    int shortcutId_ = 0;
    QPointer<QAction> action_;
    std::unique_ptr<TFieldDataLink> dataLink_;
};
