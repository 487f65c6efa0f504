// Gradients, gradient titles and tabs, and the owner-drawn menu look, painted into images.
#include "app/FormStyling.h"
#include "app/MenuDrawing.h"
#include "app/Session.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/PopupMenu.h"

#include <QActionGroup>
#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// No expected colour in these tests equals this near-black value except where a pixel must stay
// unpainted, so finding it means the painting code never touched that pixel.
const QRgb Sentinel = qRgb(1, 2, 3);

// Format_RGB32 has no transparency, so pixel() returns opaque values that compare exactly with
// those made by qRgb.
QImage Canvas(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Sentinel);
    return img;
}

// Expected colours pass through ToQColor, so the TColor numbers can be written here just as they
// are handed to the painting calls.
QRgb Rgb(TColor c) { return ToQColor(c).rgb(); }

}  // namespace

TEST(FillGradient, StripesRunBetweenTheColoursInsideTheRectOnly)
{
    struct Case {
        const char* name;
        QRect rect;
        // Kinds 0 and 1 run down the rows, 2 and 3 across the columns, and the odd kinds swap
        // start and end. When bands exceeds the pixels available, as 255 does for 20 rows, there
        // is one stripe per pixel.
        int kind, bands;
        // pixel (relative to rect) -> expected colour
        std::vector<std::pair<QPoint, QRgb>> expect;
    };
    const TColor white = 0xFFFFFF, green = 0xA4FFA4;
    // Stripe 10 of 20: 0xFF + MulDiv(10, 0xA4 - 0xFF, 19) = 255 - 48 for red and blue.
    const QRgb mid = qRgb(207, 255, 207);
    // The halfway value 209 in the last case is 255 + MulDiv(1, 0xA4 - 0xFF, 2): -91 / 2 = -45.5
    // rounds away from zero to -46. Green is 0xFF in both colours, so it does not move.
    const Case cases[] = {
        // A 20-pixel title: 20 one-pixel stripes, white first, the end colour last.
        {"title 20 high", {5, 5, 30, 20}, 0, 255,
         {{{0, 0}, Rgb(white)}, {{29, 19}, Rgb(green)}, {{10, 10}, mid}}},
        {"kind 1 reversed", {5, 5, 30, 20}, 1, 255, {{{0, 0}, Rgb(green)}, {{0, 19}, Rgb(white)}}},
        {"kind 2 vertical", {5, 5, 20, 10}, 2, 255, {{{0, 9}, Rgb(white)}, {{19, 0}, Rgb(green)}}},
        {"kind 3 vertical reversed", {5, 5, 20, 10}, 3, 255, {{{0, 0}, Rgb(green)}, {{19, 9}, Rgb(white)}}},
        {"one band fills the start colour", {5, 5, 20, 10}, 0, 1, {{{0, 0}, Rgb(white)}, {{19, 9}, Rgb(white)}}},
        // 10 rows in 3 bands of 3: rows 0-2 white, 3-5 halfway, 6-8 and the leftover row 9 green.
        {"leftover rows take the last colour", {5, 5, 10, 10}, 0, 3,
         {{{0, 2}, Rgb(white)}, {{0, 3}, qRgb(209, 255, 209)},
          {{0, 6}, Rgb(green)}, {{0, 9}, Rgb(green)}}},
    };
    for (const Case& c : cases) {
        QImage img = Canvas(40, 40);
        {
            // The inner scope ends the painter, so the drawing is finished before the pixels are
            // read.
            QPainter p(&img);
            FillGradient(p, c.rect, white, green, c.kind, c.bands);
        }
        for (const auto& [pt, rgb] : c.expect)
            EXPECT_EQ(QColor(img.pixel(c.rect.topLeft() + pt)), QColor(rgb)) << c.name << " at " << pt.x() << "," << pt.y();
        // Nothing outside the rectangle.
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (!c.rect.contains(x, y))
                    ASSERT_EQ(img.pixel(x, y), Sentinel) << c.name << " painted outside at " << x << "," << y;
    }
}

// The channel that moves most falls from 0xFF to 0xC4, 59 steps over 19 gaps or about 3 per
// stripe. Rounding can therefore not make two neighbouring rows equal.
TEST(FillGradient, TwentyRowTitleHasTwentyDistinctStripes)
{
    QImage img = Canvas(10, 20);
    {
        QPainter p(&img);
        FillGradient(p, QRect(0, 0, 10, 20), 0xFFFFFF, 0xFFE1C4, 0, 255);
    }
    for (int y = 1; y < 20; ++y)
        EXPECT_NE(img.pixel(0, y), img.pixel(0, y - 1)) << "row " << y;
}

// Zero width and zero height are tried apart, one with 255 bands and the other with a single band.
// The whole image must still equal a fresh canvas.
TEST(FillGradient, EmptyRectPaintsNothing)
{
    QImage img = Canvas(10, 10);
    {
        QPainter p(&img);
        FillGradient(p, QRect(2, 2, 0, 5), 0xFFFFFF, 0, 0, 255);
        FillGradient(p, QRect(2, 2, 5, 0), 0xFFFFFF, 0, 0, 1);
    }
    EXPECT_EQ(img, Canvas(10, 10));
}

TEST(PageControlDrawTab, ActiveGreenInactiveBlueWithCaption)
{
    // The colour set is assigned before drawing, so the result does not depend on what another
    // test left behind.
    AssignColourSet();
    TPageControl pc;
    pc.AddPage(QStringLiteral("ORDERS"));
    pc.AddPage(QStringLiteral("HISTORY"));
    for (bool active : {true, false}) {
        QImage img = Canvas(100, 24);
        {
            QPainter p(&img);
            // Page index and active flag change together: page 0 is drawn active and page 1
            // inactive.
            PageControlDrawTab(&pc, p, active ? 0 : 1, QRect(0, 0, 100, 24), active);
        }
        // The first and last rows hold the two ends of the gradient. Both tabs start white, and
        // just the end colour tells them apart.
        EXPECT_EQ(img.pixel(0, 0), Rgb(0xFFFFFF)) << active;
        EXPECT_EQ(img.pixel(0, 23), Rgb(active ? 0xA4FFA4 : 0xFFE1C4)) << active;
        // The caption: dark pixels in the middle of the tab, none at its left edge.
        int dark = 0;
        // The limits 100 and 150 keep caption and background apart. The green end colour has a
        // grey value of (164 * 16 + 255 * 16) / 32 = 209, so no background pixel can count as
        // dark.
        for (int y = 2; y < 24; ++y)
            for (int x = 20; x < 80; ++x)
                dark += qGray(img.pixel(x, y)) < 100;
        EXPECT_GT(dark, 10) << active;
        for (int y = 0; y < 24; ++y)
            EXPECT_GT(qGray(img.pixel(1, y)), 150) << active;
    }
}

TEST(MenuDrawing, MeasureSeparatorsPicturesAndHeight)
{
    TPopupMenu menu;
    TMenuItem* plain = menu.AddItem(QStringLiteral("Open"));
    TMenuItem* sep = menu.AddItem(QStringLiteral("-"));
    TMenuItem* pic = menu.AddItem(QStringLiteral("Print"));
    QPixmap icon(16, 16);
    icon.fill(Qt::red);
    pic->setIcon(QIcon(icon));

    const int fontSize = QFontInfo(QApplication::font("QMenu")).pointSize();
    // The width is passed in and added to, so it is set back to 100 before each later call. The
    // height starts at 0 to show that the call fills it in.
    int w = 100, h = 0;
    MyPopUpMeasureItem(plain, w, h);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 2 * fontSize);
    w = 100;
    MyPopUpMeasureItem(pic, w, h);
    EXPECT_EQ(w, 100 + 12 + CheckMarkImage().width());
    w = 100;
    MyPopUpMeasureItem(sep, w, h);
    EXPECT_EQ(h, 1);
}

TEST(MenuDrawing, BackgroundsFramesAndCaptions)
{
    TPopupMenu menu;
    // The group is declared after its parent menu and so is destroyed first. In the opposite order
    // the menu would delete an object that lives on the stack.
    QActionGroup group(&menu);
    TMenuItem* checked = menu.AddItem(QStringLiteral("Checked"), 0, true);
    TMenuItem* plain = menu.AddItem(QStringLiteral("Plain"));
    TMenuItem* radio = menu.AddItem(QStringLiteral("Radio"));
    radio->setCheckable(true);
    group.addAction(radio);
    TMenuItem* special = menu.AddItem(QStringLiteral("Special"), -1);
    const QRect r(0, 0, 120, 20);
    // Every call starts from a fresh canvas, so a background the item does not paint still shows
    // Sentinel. The painter is given the menu's font because a painter on an image knows nothing
    // of the menu.
    auto draw = [&](TMenuItem* item, bool selected) {
        QImage img = Canvas(r.width(), r.height());
        QPainter p(&img);
        p.setFont(menu.font());
        MyPopUpDrawItem(item, p, r, selected);
        return img;
    };
    // Text pixels are smoothed: count those clearly bluer than they are red.
    auto bluish = [](const QImage& img, const QRect& in) {
        // The margin of 60 keeps backgrounds out of the count: 0xF4FFFF has channels just 11
        // apart, and Sentinel differs by 2.
        int n = 0;
        for (int y = in.top(); y <= in.bottom(); ++y)
            for (int x = in.left(); x <= in.right(); ++x)
                n += qBlue(img.pixel(x, y)) > qRed(img.pixel(x, y)) + 60;
        return n;
    };

    // The bottom right corner is sampled for the background because neither the check mark nor
    // these short captions reach it.
    const QImage c = draw(checked, false);
    EXPECT_EQ(c.pixel(r.right(), r.bottom()), Rgb(0x00FFFF));
    EXPECT_LT(qGray(c.pixel(1 + 7, 1 + 7)), 200) << "check mark at the top left";
    EXPECT_EQ(draw(plain, false).pixel(r.right(), r.bottom()), Rgb(0xF4FFFF));
    EXPECT_EQ(draw(radio, false).pixel(r.right(), r.bottom()), Sentinel) << "radio items keep the menu's own background";

    const QImage s = draw(plain, true);
    EXPECT_EQ(s.pixel(0, 0), Rgb(clBlue));
    EXPECT_EQ(s.pixel(r.right(), r.bottom()), Rgb(clBlue));
    EXPECT_EQ(s.pixel(r.right() - 3, r.bottom() - 3), Rgb(clBtnFace));
    // Taking one pixel off each side leaves the blue frame out, so the count comes from the
    // caption.
    EXPECT_GT(bluish(s, r.adjusted(1, 1, -1, -1)), 5) << "blue caption inside the frame";

    // Negative tags write in blue; the others in black.
    EXPECT_GT(bluish(draw(special, false), r), 5);
    EXPECT_EQ(bluish(draw(plain, false), r), 0);

    // A leading '&' is not drawn; an inner one is text.
    TMenuItem* amp = menu.AddItem(QStringLiteral("&Plain"));
    // Both items were added with default arguments, so the caption is their sole difference and
    // whole images can be compared. Equality also rules out an underline for the access key.
    EXPECT_EQ(draw(amp, false), draw(plain, false));
    plain->SetCaption(QStringLiteral("P&lain"));
    amp->SetCaption(QStringLiteral("Plain"));
    EXPECT_NE(draw(amp, false), draw(plain, false));

    // A separator: a grey line along the top of the item.
    TMenuItem* sep = menu.AddItem(QStringLiteral("-"));
    const QImage line = draw(sep, false);
    EXPECT_EQ(line.pixel(60, 0), Rgb(clGray));
    EXPECT_NE(line.pixel(60, 5), Rgb(clGray));
}

TEST(MenuDrawing, AttachedMenuPaintsOwnerDrawn)
{
    TPopupMenu menu;
    menu.AddItem(QStringLiteral("Plain"));
    AttachMenuDrawing(&menu);
    EXPECT_TRUE(menu.OwnerDraw);
    // grab() renders the menu without showing it. Where the items land depends on the style's
    // margins, so the item background is searched for instead of read at a fixed point.
    const QImage img = menu.grab().toImage();
    bool pale = false;
    for (int y = 0; y < img.height() && !pale; ++y)
        for (int x = 0; x < img.width() && !pale; ++x)
            pale = img.pixel(x, y) == Rgb(0xF4FFFF);
    EXPECT_TRUE(pale);
}
