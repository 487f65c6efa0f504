/*
 * Checks colour conversion, gradient building, layout and caption rules as plain functions, and
 * the button itself through simulated input and the pixels it paints. BuildGradientRamp yields the
 * colours that BuildGradientPattern lays out as an image, so the pattern checks compare pixels
 * with ramp entries. Where a button is shown it belongs to a parent widget on the stack, which
 * deletes it, and the parent is shown before input is sent. Expected face colours pass through
 * ToQColor, because a TColor keeps red in its lowest byte.
 */
#include "platform/ui/ColorSpeedButton.h"

#include <QAction>
#include <QPainter>
#include <QTest>
#include <QTextLayout>
#include <gtest/gtest.h>

#include "Print.h"

namespace {

// A TColor and the red, green and blue it must give: 0xFFE1C4 reads from the right as red C4,
// green E1, blue FF.
struct ColorCase {
    TColor value;
    int r, g, b;
};

TEST(Colors, StatedColoursAreBlueGreenRed) {
    const ColorCase cases[] = {
        {0xFF0000, 0, 0, 255}, {0x0000FF, 255, 0, 0}, {0xA4FFA4, 0xA4, 0xFF, 0xA4},
        {0xFFE1C4, 0xC4, 0xE1, 0xFF}, {0x0000DD, 0xDD, 0, 0}, {clSilver, 192, 192, 192},
    };
    for (const auto& c : cases) {
        const QColor q = ToQColor(c.value);
        EXPECT_EQ(QColor(c.r, c.g, c.b), q) << std::hex << c.value;
        EXPECT_EQ(c.value, FromQColor(q)) << std::hex << c.value;
    }
    // clInfoBk is a system colour rather than a plain colour value, so the round trip returns its
    // resolved form and is compared with that.
    EXPECT_EQ(ColorToRGB(clInfoBk), FromQColor(ToQColor(clInfoBk)));
}

TEST(GradientRamp, ShiftAndRotationEndsNeverDivideByZero) {
    // Goes to both ends of the 100 range and far past them, where a divisor worked out from shift
    // or rotation could become zero. Building the ramp must not fail, and its first entry must be
    // opaque.
    for (int shift : {-1000, -100, -37, 0, 50, 100, 1000})
        for (int rot : {-1000, -100, -1, 0, 1, 99, 100, 1000}) {
            const auto ramp = BuildGradientRamp(clBlack, clWhite, shift, rot, false);
            SCOPED_TRACE(testing::Message() << "shift " << shift << " rotation " << rot);
            EXPECT_EQ(qAlpha(ramp[0]), 255);
        }
    // Rotation 100 and -100 both run from the end colour at 0 to the begin colour at 255.
    for (int rot : {100, -100}) {
        const auto ramp = BuildGradientRamp(0x000000, 0xFFFFFF, 0, rot, false);
        EXPECT_EQ(qRgb(255, 255, 255), ramp[0]) << rot;
        EXPECT_EQ(qRgb(0, 0, 0), ramp[255]) << rot;
    }
    // Plain ramp and its reverse.
    auto plain = BuildGradientRamp(0x000000, 0x0000FF, 0, 0, false);
    EXPECT_EQ(qRgb(0, 0, 0), plain[0]);
    EXPECT_EQ(qRgb(255, 0, 0), plain[255]);
    // From 0 to 255 over 256 entries the red value equals the index, so entry 128 holds 128.
    EXPECT_EQ(qRgb(128, 0, 0), plain[128]);
    auto rev = BuildGradientRamp(0x000000, 0x0000FF, 0, 0, true);
    EXPECT_EQ(qRgb(255, 0, 0), rev[0]);
    // Shift 50 moves the begin colour half-way toward the end.
    auto shifted = BuildGradientRamp(0x000000, 0x0000C8, 50, 0, false);
    // 0x0000C8 is red 200, and half of the way from 0 is 100; the far end keeps its 200.
    EXPECT_EQ(qRgb(100, 0, 0), shifted[0]);
    EXPECT_EQ(qRgb(200, 0, 0), shifted[255]);
    auto shiftedBack = BuildGradientRamp(0x000000, 0x0000C8, -50, 0, false);
    // A negative shift works on the other end: the last entry stops at 100 instead of 200.
    EXPECT_EQ(qRgb(100, 0, 0), shiftedBack[255]);
}

TEST(GradientPattern, EveryStyleHasItsSizeAndStaysInTheRamp) {
    struct S { TGradientStyle s; int w, h; };
    // One-sided radial styles halve one side of the 362 square to 181, and the corner ones halve
    // both. Linear patterns are one pixel wide and 256 long, one pixel for each ramp entry;
    // reflected ones take 512 to run through the ramp twice.
    const S sizes[] = {{gsCustom, 2, 2}, {gsRadialC, 362, 362}, {gsRadialT, 362, 181},
                       {gsRadialB, 362, 181}, {gsRadialL, 181, 362}, {gsRadialR, 181, 362},
                       {gsRadialTL, 181, 181}, {gsRadialTR, 181, 181}, {gsRadialBL, 181, 181},
                       {gsRadialBR, 181, 181}, {gsLinearH, 1, 256}, {gsLinearV, 256, 1},
                       {gsReflectedH, 1, 512}, {gsReflectedV, 512, 1}, {gsDiagonalLF, 128, 129},
                       {gsDiagonalLB, 128, 129}, {gsDiagonalRF, 256, 256}, {gsDiagonalRB, 256, 256},
                       {gsArrowL, 129, 256}, {gsArrowR, 129, 256}, {gsArrowU, 256, 129},
                       {gsArrowD, 256, 129}, {gsDiamond, 256, 256}, {gsButterfly, 256, 256}};
    const auto ramp = BuildGradientRamp(0x000000, 0x0000FF, 0, 0, false);
    for (const auto& c : sizes) {
        const QImage img = BuildGradientPattern(c.s, ramp, ramp[0], ramp[255]);
        EXPECT_EQ(QSize(c.w, c.h), img.size()) << "style " << c.s;
        // Only red varies in this ramp.
        for (int y = 0; y < img.height(); y += 7)
            for (int x = 0; x < img.width(); x += 7)
                ASSERT_EQ(0, qGreen(img.pixel(x, y)) + qBlue(img.pixel(x, y))) << "style " << c.s;
    }
    // No style means no picture, so a caller has to expect a null image.
    EXPECT_TRUE(BuildGradientPattern(gsNone, ramp, 0, 0).isNull());
    const QImage refl = BuildGradientPattern(gsReflectedH, ramp, 0, 0);
    // Rows 10 and 501 add up to 511, the last row, so they mirror each other; the outer edge
    // carries the end of the ramp.
    EXPECT_EQ(refl.pixel(0, 10), refl.pixel(0, 501));
    EXPECT_EQ(ramp[255], refl.pixel(0, 0));
    const QImage lin = BuildGradientPattern(gsLinearH, ramp, 0, 0);
    EXPECT_EQ(ramp[77], lin.pixel(0, 77));
}

TEST(ColorSpeedButton, ConstructionValuesAndBadInput) {
    TColorSpeedButton b;
    EXPECT_EQ(QSize(25, 25), b.size());
    EXPECT_EQ(clSilver, b.Color());
    EXPECT_EQ(clBtnFace, b.ColorEnd());
    EXPECT_EQ(clSilver, b.DownColor());
    EXPECT_EQ(taLeftJustify, b.Alignment());
    EXPECT_EQ(-1, b.Margin());
    EXPECT_EQ(4, b.Spacing());
    EXPECT_EQ(8, b.CornerWidth());
    // Shift and rotation are clamped to the range -100 to 100 rather than refused.
    b.SetShift(150);
    EXPECT_EQ(100, b.Shift());
    b.SetRotation(-101);
    EXPECT_EQ(-100, b.Rotation());
    b.SetMargin(5);
    // Margin behaves differently: a value below -1 is ignored and the old 5 stays, while -1 itself
    // is a valid setting.
    b.SetMargin(-2);
    EXPECT_EQ(5, b.Margin());
    b.SetMargin(-1);
    EXPECT_EQ(-1, b.Margin());
    b.SetNumGlyphs(6);
    EXPECT_EQ(4, b.NumGlyphs());
    // The count is taken from the shape of the picture, width over height: 64 / 16 gives 4 and 32
    // / 16 gives 2. 96 / 16 would give 6, above the limit of 4, so the strip counts as a single
    // glyph.
    b.SetGlyph(QImage(64, 16, QImage::Format_RGB32));
    EXPECT_EQ(4, b.NumGlyphs());
    b.SetGlyph(QImage(96, 16, QImage::Format_RGB32));
    EXPECT_EQ(1, b.NumGlyphs());
    b.SetGlyph(QImage(32, 16, QImage::Format_RGB32));
    EXPECT_EQ(2, b.NumGlyphs());
    b.SetDown(true);  // no group: stays up
    EXPECT_FALSE(b.Down());
}

// Reads the middle pixel of a fresh picture of the button. It gives the face colour only while no
// glyph or caption covers that spot, so the callers set neither.
QColor centre(TColorSpeedButton& b) {
    const QImage img = b.grab().toImage();
    return QColor(img.pixel(img.width() / 2, img.height() / 2));
}

// Face colour per state, read back from the painted button.
TEST(ColorSpeedButton, FaceColourPerState) {
    QWidget parent;
    auto* b = new TColorSpeedButton(&parent);
    b->resize(40, 30);
    b->SetColor(0xA4FFA4);
    b->SetDownColor(0xFFFFFF);
    b->SetDisabledColor(0x808080);
    parent.show();
    EXPECT_EQ(ToQColor(0xA4FFA4), centre(*b));

    // Press and release are sent apart so that the face can be read while the button is held.
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(bsDown, b->State());
    EXPECT_EQ(ToQColor(0xFFFFFF), centre(*b));
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(bsUp, b->State());
    // The pressed paint did not turn the face silver.
    EXPECT_EQ(0xA4FFA4u, b->Color());
    EXPECT_EQ(ToQColor(0xA4FFA4), centre(*b));

    b->setEnabled(false);
    EXPECT_EQ(ToQColor(0x808080), centre(*b));
    EXPECT_EQ(bsDisabled, b->State());
    b->setEnabled(true);
    EXPECT_EQ(ToQColor(0xA4FFA4), centre(*b));

    // A gradient shows only in the up state; pressed is the flat down colour.
    b->SetGradientStyle(gsLinearH);
    b->SetColorEnd(0x0000FF);
    const QImage up = b->grab().toImage();
    // This style varies from top to bottom, so two heights in one column are compared; two points
    // in one row would be equal.
    EXPECT_NE(up.pixel(20, 4), up.pixel(20, 25));
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
    const QImage down = b->grab().toImage();
    // The same column at two heights gives white twice, which shows that no gradient is left while
    // pressed.
    EXPECT_EQ(ToQColor(0xFFFFFF), QColor(down.pixel(20, 6)));
    EXPECT_EQ(ToQColor(0xFFFFFF), QColor(down.pixel(20, 24)));
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));
}

TEST(ColorSpeedButton, ClicksDragOutAndDoubleClick) {
    QWidget parent;
    auto* b = new TColorSpeedButton(&parent);
    b->resize(40, 30);
    parent.show();
    int clicks = 0;
    QObject::connect(b, &TColorSpeedButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(1, clicks);
    // Pressed, dragged out and released outside: no click, face back up.
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(10, 10));
    // Built by hand to say that the left button is still held during the move. The point (100,
    // 100) lies outside the 40 by 30 button, and sendEvent delivers at once, so the state can be
    // checked on the next line.
    QMouseEvent move(QEvent::MouseMove, QPointF(100, 100), b->mapToGlobal(QPointF(100, 100)),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(b, &move);
    EXPECT_EQ(bsUp, b->State());
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(1, clicks);
    // Disabled: nothing.
    b->setEnabled(false);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(1, clicks);
    b->setEnabled(true);
    // Double click: the second press is ignored.
    QTest::mouseDClick(b, Qt::LeftButton, {}, QPoint(10, 10));
    // The count stood at 1, so a double click may add one click at most.
    EXPECT_LE(clicks, 2);
}

TEST(ColorSpeedButton, GroupsAreExclusive) {
    QWidget parent;
    TColorSpeedButton* b[3];
    for (int i = 0; i < 3; ++i) {
        b[i] = new TColorSpeedButton(&parent);
        // The default width is 25, so steps of 30 keep the buttons from overlapping and each click
        // lands on the one meant.
        b[i]->move(i * 30, 0);
        b[i]->SetGroupIndex(1);
        b[i]->SetDownColor(0xFFFFFF);
        b[i]->SetColor(0x00FF00);
    }
    parent.show();
    QTest::mouseClick(b[0], Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(b[0]->Down());
    // A latched group button reports bsExclusive after the release, unlike the bsDown of a button
    // that is merely held.
    EXPECT_EQ(bsExclusive, b[0]->State());
    EXPECT_EQ(ToQColor(0xFFFFFF), centre(*b[0]));
    QTest::mouseClick(b[1], Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(b[0]->Down());
    EXPECT_TRUE(b[1]->Down());
    EXPECT_EQ(ToQColor(0x00FF00), centre(*b[0]));
    // Without AllowAllUp a down button cannot be raised, neither by click nor by setter.
    QTest::mouseClick(b[1], Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(b[1]->Down());
    b[1]->SetDown(false);
    EXPECT_TRUE(b[1]->Down());
    // AllowAllUp spreads through the group; then the last down button may rise.
    b[2]->SetAllowAllUp(true);
    EXPECT_TRUE(b[1]->AllowAllUp());
    QTest::mouseClick(b[1], Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(b[1]->Down());
    // Lowering a button by setter obeys the group as a click does.
    b[2]->SetDown(true);
    EXPECT_TRUE(b[2]->Down());
    EXPECT_FALSE(b[0]->Down());
    // Another group is left alone.
    auto* other = new TColorSpeedButton(&parent);
    other->SetGroupIndex(2);
    other->SetDown(true);
    EXPECT_TRUE(b[2]->Down());
    EXPECT_TRUE(other->Down());
}

TEST(ColorSpeedButton, LayoutOfGlyphAndCaption) {
    const QRect content(3, 3, 94, 24);
    struct L { TButtonLayout layout; TAlignment align; int margin, spacing; QPoint glyph; QPoint text; };
    // Glyph 16x16, caption 30x12.
    const L cases[] = {
        {blGlyphLeft, taCenter, -1, 4, {3, 7}, {3 + 20, 9}},
        {blGlyphRight, taCenter, -1, 4, {3 + 94 - 22 - 16, 7}, {3 + 94 - 22 - 16 - 4 - 30, 9}},
        {blGlyphLeft, taLeftJustify, 2, -1, {3, 7}, {3 + 16, 9}},
        {blGlyphLeft, taRightJustify, -1, -1, {3, 7}, {3 + 94 - 3 - 30, 9}},
    };
    for (const auto& c : cases) {
        const auto r = CalcButtonLayout(content, {16, 16}, {30, 12}, c.layout, c.margin, c.spacing,
                                        c.align, {0, 0});
        EXPECT_EQ(c.glyph, r.glyphPos) << c.layout << "/" << c.align;
        EXPECT_EQ(c.text, r.textRect.topLeft()) << c.layout << "/" << c.align;
    }
    // No glyph: the caption is centred along the button, and the offset shifts it.
    const auto r = CalcButtonLayout(content, {0, 0}, {30, 12}, blGlyphLeft, -1, 4, taCenter, {1, 1});
    // Half of the free space is (94 - 30) / 2 = 32 across and (24 - 12) / 2 = 6 down; with the
    // offset the caption starts at (36, 10).
    EXPECT_EQ(QPoint(3 + 32 + 1, 3 + 6 + 1), r.textRect.topLeft());
}

TEST(ColorSpeedButton, DataCaptionRules) {
    // If either flag is set, the fourth argument stands alone, even when a prefix is given.
    // Otherwise prefix and value are joined by a blank, an empty prefix leaves no blank in front,
    // and a value of 0 is shown like other values.
    EXPECT_EQ("none", ButtonDataCaption(false, true, "", "none", "Qty"));
    EXPECT_EQ("none", ButtonDataCaption(true, false, "", "none", ""));
    EXPECT_EQ("Qty 0", ButtonDataCaption(false, false, "0", "none", "Qty"));
    EXPECT_EQ("0", ButtonDataCaption(false, false, "0", "none", ""));
}

TEST(ColorSpeedButton, GlyphStatesAndMnemonic) {
    QWidget parent;
    auto* b = new TColorSpeedButton(&parent);
    b->resize(80, 30);
    QImage strip(16, 16, QImage::Format_RGB32);
    strip.fill(Qt::black);
    strip.setPixel(0, 15, qRgb(128, 128, 0));  // bottom-left: the transparent colour
    b->SetGlyph(strip);
    EXPECT_EQ(1, b->NumGlyphs());
    b->SetCaption("&Print");
    parent.show();
    const QImage up = b->grab().toImage();
    b->setEnabled(false);
    const QImage dis = b->grab().toImage();
    EXPECT_NE(up, dis);
    b->setEnabled(true);
    int clicks = 0;
    QObject::connect(b, &TColorSpeedButton::clicked, [&] { ++clicks; });
    parent.activateWindow();
    // Shortcuts fire only in the active window, so the key must wait for activation; without it
    // the click count would say nothing about the mnemonic.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&parent));
    // The key goes to the parent, not to the button, so the click can only come through the Alt+P
    // taken from the caption.
    QTest::keyClick(&parent, Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(1, clicks);
}

TEST(ColorSpeedButton, ActionDrivesCaptionAndClick) {
    QWidget parent;
    auto* b = new TColorSpeedButton(&parent);
    // Declared after parent and so destroyed before it: the button briefly outlives its action
    // when the test ends.
    QAction act("Post");
    int triggered = 0;
    QObject::connect(&act, &QAction::triggered, [&] { ++triggered; });
    b->SetAction(&act);
    EXPECT_EQ("Post", b->Caption());
    act.setEnabled(false);
    EXPECT_FALSE(b->isEnabled());
    // Needed before the click below, since a disabled action also disables the button.
    act.setEnabled(true);
    parent.show();
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(1, triggered);
}

}  // namespace

// The rim and face are drawn from a kept picture: pixel for pixel what stroking the two
// rounded rectangles puts down, for each size, corner and colour, and after a colour
// or size change the new one.
TEST(ColorSpeedButton, FramePixelsEqualTheRoundedRectangles) {
    struct Case { int w, h, cw, ch; TColor border, face; };
    // Includes square corners, unequal corner sizes, and a 3 by 3 button smaller than its own
    // corners.
    const Case cases[] = {
        {40, 30, 6, 6, 0x000000, 0xA4FFA4}, {75, 18, 10, 10, 0x404040, 0xFFD0D0}, {12, 9, 0, 0, 0x0000FF, 0x00FF00},
        {200, 25, 16, 8, 0x808080, 0xFFFFFF}, {3, 3, 6, 6, 0x000000, 0x123456},
    };
    QWidget parent;
    auto* b = new TColorSpeedButton(&parent);
    parent.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1x%2 corners %3/%4").arg(c.w).arg(c.h).arg(c.cw).arg(c.ch).toStdString());
        b->resize(c.w, c.h);
        b->SetCornerWidth(c.cw);
        b->SetCornerHeight(c.ch);
        b->SetBorderColor(c.border);
        b->SetColor(c.face);
        QImage got(c.w, c.h, QImage::Format_ARGB32_Premultiplied);
        got.fill(Qt::magenta);
        // Leaves out the window background flag, so pixels the button does not paint stay magenta
        // and stray paint in the corners shows as a difference.
        b->render(&got, QPoint(), QRegion(), QWidget::DrawChildren);
        QImage want(c.w, c.h, QImage::Format_ARGB32_Premultiplied);
        want.fill(Qt::magenta);
        {
            // The block ends the painter before the image is compared.
            QPainter p(&want);
            p.setPen(ToQColor(c.border));
            p.setBrush(Qt::white);
            // An outline with a one pixel pen reaches one pixel past the rectangle's size, so w -
            // 1 covers exactly w pixels. The corner values are full widths, hence halved into
            // radii.
            p.drawRoundedRect(QRect(0, 0, c.w - 1, c.h - 1), c.cw / 2.0, c.ch / 2.0, Qt::AbsoluteSize);
            p.setPen(ToQColor(c.face));
            p.setBrush(ToQColor(c.face));
            // The face covers w - 3 by h - 3 pixels, 37 by 27 for a 40 by 30 button. At 3 by 3
            // nothing is left of it, and only the rim is drawn.
            if (c.w - 3 >= 1 && c.h - 3 >= 1)
                p.drawRoundedRect(QRect(2, 2, c.w - 4, c.h - 4), c.cw / 2.0, c.ch / 2.0, Qt::AbsoluteSize);
        }
        EXPECT_EQ(got, want);
    }
}

// A caption wraps at its blanks only: "Print SL S/L000101" broke after the slash.
TEST(ColorSpeedButton, CaptionWrapsAtBlanksOnly) {
    const QFont font;
    const QFontMetrics fm(font);
    struct C { const char* caption; const char* keptWhole; };
    const C cases[] = {{"Print SL S/L000101", "S/L000101"}, {"Print DP P-1000234", "P-1000234"}, {"Print ORDER 1004", "1004"}};
    for (const C& c : cases) {
        const QString caption = QString::fromLatin1(c.caption), whole = QString::fromLatin1(c.keptWhole);
        // A width that holds the last word but not the whole caption.
        const int width = fm.horizontalAdvance(whole) + 4;
        QTextLayout layout(CaptionBreakingAtBlanks(caption), font);
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(wrap);
        layout.beginLayout();
        QStringList lines;
        // An invalid line means the text is used up; the width has to be set on a line before the
        // next one is created.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // Takes out the word joiners (U+2060) that hold the words together and the blank at
            // the line end, to get back plain words.
            lines << layout.text().mid(line.textStart(), line.textLength()).remove(QChar(0x2060)).trimmed();
        }
        layout.endLayout();
        EXPECT_EQ(lines.last(), whole) << c.caption;
        // Joining with blanks restores the caption only if the breaks fell on blanks; a break
        // inside a word would add one.
        EXPECT_EQ(lines.join(' '), caption) << c.caption;
    }
    // A joiner goes in after the hyphen, where C follows directly, but not after the slash, where
    // a blank follows anyway.
    EXPECT_EQ(CaptionBreakingAtBlanks("A/ B -C"), "A/ B -\u2060C");
}
