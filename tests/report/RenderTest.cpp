// Pages drawn on screen-like devices and PDF: the same pixels, and the same document, as
// Qt's own text drawing gives.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <functional>
#include <vector>

#include "platform/report/Render.h"

using namespace qvn::report;

namespace {

struct TTextCase {
    const char* name;
    TppFont font;
    QString text;
    TppAlignment alignment;
    double left, top;  // inches
};

TppFont Face(const char* name, double size, bool bold = false, bool italic = false, bool underline = false)
{
    TppFont f;
    f.Name = QLatin1String(name);
    f.Size = size;
    f.Bold = bold;
    f.Italic = italic;
    f.Underline = underline;
    return f;
}

/// The command's lines drawn as drawText draws them: the reference.
void DrawWithQt(QPainter& p, const TppDrawCommand& c, double dpi, QPointF o)
{
    QFont q = ToQFont(c.Font);
    q.setPointSizeF(q.pointSizeF() * dpi / p.device()->logicalDpiY());
    p.setFont(q);
    p.setPen(c.Font.Color);
    for (int i = 0; i < c.Lines.size(); ++i) {
        const QString& line = c.Lines[i];
        double x = c.Rect.left();
        if (c.Alignment != TppAlignment::Left) {
            const double w = TextWidth(c.Font, line);
            x = c.Alignment == TppAlignment::Right ? c.Rect.right() - w : c.Rect.left() + (c.Rect.width() - w) / 2;
        }
        p.drawText(QPointF(o.x() + x * dpi, o.y() + (c.Rect.top() + i * LineHeight(c.Font) + Ascent(c.Font)) * dpi), line);
    }
}

std::vector<TTextCase> TextCases()
{
    return {
        {"plain", Face("Arial", 8), QStringLiteral("NORTHERN MUD LTD  12,345.00"), TppAlignment::Left, 0.1, 0.1},
        {"bold right", Face("Arial", 10, true), QStringLiteral("Page 1 of 3"), TppAlignment::Right, 0.2, 0.3},
        {"italic centred", Face("Times New Roman", 9, false, true), QStringLiteral("Warehouse Dangerous Goods"),
         TppAlignment::Center, 0.05, 0.47},
        {"mono, fraction of a pixel", Face("Courier New", 7.5), QStringLiteral("AB-12 / x(0.0) 'q'"), TppAlignment::Left,
         0.1237, 0.3311},
        {"accents", Face("Calibri", 11), QStringLiteral("Crème brûlée – Ärger"), TppAlignment::Left, 0.3, 0.2},
        {"tab and right-to-left go through drawText", Face("Arial", 8), QStringLiteral("A\tB \u05D0\u05D1"),
         TppAlignment::Left, 0.1, 0.6},
        {"underlined", Face("Arial", 9, false, false, true), QStringLiteral("Total"), TppAlignment::Left, 0.5, 0.9},
        // 1.15 inches at 100 dpi is a hair under 115 pixels: Qt cuts it to the 1/64 below.
        {"a start just under a whole pixel", Face("Arial", 7), QStringLiteral("ND1002"), TppAlignment::Left, 1.15, 0.2},
    };
}

/// A page of the case's text, twice: the second line comes from what the first one kept.
TppPageList PageOf(const TTextCase& t)
{
    TppDrawCommand c;
    c.Rect = QRectF(t.left, t.top, 3.0, 0.5);
    c.Font = t.font;
    c.Alignment = t.alignment;
    c.Lines = {t.text, t.text};
    TppPage page;
    page.PageNo = 1;
    page.Commands.push_back(c);
    TppPageList pages;
    pages.Pages.push_back(page);
    return pages;
}

QImage Blank(QImage::Format format)
{
    QImage image(420, 160, format);
    image.fill(Qt::white);
    return image;
}

}  // namespace

TEST(RenderPageOnScreen, TextsAreTheSamePixelsAsQtDrawsThem)
{
    const std::vector<TTextCase> cases = TextCases();
    struct TDevice {
        QImage::Format format;
        QPointF origin;   // the page's origin on the device, pixels
        QPoint shift;     // the painter's translation, as the viewer's page picture has it
        double dpi;
    };
    const TDevice devices[] = {{QImage::Format_RGB32, {0, 0}, {0, 0}, 100},
                               {QImage::Format_ARGB32_Premultiplied, {12.5, 7.25}, {-3, -5}, 96 * 1.33},
                               {QImage::Format_ARGB32_Premultiplied, {31.7, 12}, {0, 0}, 57.3}};
    for (const TTextCase& t : cases)
        for (const TDevice& d : devices) {
            const TppPageList pages = PageOf(t);
            const TppDrawCommand& c = pages.Pages[0].Commands[0];
            for (int round = 0; round < 2; ++round) {
                QImage ours = Blank(d.format), qt = Blank(d.format);
                {
                    QPainter p(&ours);
                    p.setRenderHint(QPainter::Antialiasing, true);
                    p.setRenderHint(QPainter::TextAntialiasing, true);
                    p.translate(d.shift);
                    RenderPage(p, pages, 0, d.dpi, d.origin);
                }
                {
                    QPainter p(&qt);
                    p.setRenderHint(QPainter::Antialiasing, true);
                    p.setRenderHint(QPainter::TextAntialiasing, true);
                    p.translate(d.shift);
                    DrawWithQt(p, c, d.dpi, d.origin);
                }
                EXPECT_TRUE(ours == qt) << t.name << " at " << d.dpi << " dpi, round " << round;
                EXPECT_FALSE(ours == Blank(d.format)) << t.name << ": nothing drawn";
            }
        }
}

// The same texts written to a PDF: the very document Qt's own text drawing writes, searched
// and copied alike, also when the lines come from shapes kept by an earlier document.
TEST(RenderPageToPdf, TextsAreTheSameDocumentAsQtWritesThem)
{
    const auto written = [](const std::function<void(QPainter&, double)>& draw) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        {
            QPdfWriter w(&buffer);
            w.setResolution(1200);
            w.setDocumentXmpMetadata("<x:xmpmeta xmlns:x='adobe:ns:meta/'/>");  // no dates of its own
            QPainter p(&w);
            draw(p, w.resolution());
        }
        QByteArray pdf = buffer.data();
        const qsizetype at = pdf.indexOf("/CreationDate (");
        if (at >= 0) pdf.remove(at, pdf.indexOf(')', at) + 1 - at);
        return pdf;
    };
    for (const TTextCase& t : TextCases()) {
        const TppPageList pages = PageOf(t);
        const TppDrawCommand& c = pages.Pages[0].Commands[0];
        const QByteArray qt = written([&](QPainter& p, double dpi) { DrawWithQt(p, c, dpi, {}); });
        for (int round = 0; round < 2; ++round) {
            const QByteArray ours = written([&](QPainter& p, double dpi) { RenderPage(p, pages, 0, dpi); });
            EXPECT_EQ(ours, qt) << t.name << ", round " << round;
        }
    }
}

// A page draws each command as it would alone: texts keep their own colours however the
// commands before them (texts of other colours, shapes and lines with their pens) left the
// painter, and commands out of the device's rows leave the rows it has as they were.
TEST(RenderPageOnScreen, EachCommandDrawsAsItWouldAlone)
{
    auto text = [](QColor colour, double top, const char* line) {
        TppDrawCommand c;
        c.Rect = QRectF(0.1, top, 3.0, 0.2);
        c.Font = Face("Arial", 9);
        c.Font.Color = colour;
        c.Lines = {QString::fromLatin1(line)};
        return c;
    };
    auto shape = [](TppDrawKind kind, QColor pen, double top) {
        TppDrawCommand c;
        c.Kind = kind;
        c.Rect = QRectF(0.05, top, 3.5, kind == TppDrawKind::Line ? 0 : 0.25);
        c.PenColor = pen;
        c.PenWidth = 2;
        c.BrushClear = true;
        return c;
    };
    TppPage page;
    page.PageNo = 1;
    page.Commands = {text(Qt::red, 0.1, "RED ONE"),       shape(TppDrawKind::Shape, Qt::blue, 0.05),
                     text(Qt::red, 0.4, "RED AFTER A BOX"), shape(TppDrawKind::Line, Qt::green, 0.7),
                     text(Qt::red, 0.8, "RED AFTER A LINE"), text(Qt::black, 1.1, "BLACK"),
                     text(Qt::red, 1.4, "RED AGAIN"),       text(Qt::darkGreen, 2.5, "BELOW THE PICTURE"),
                     shape(TppDrawKind::Shape, Qt::blue, 2.4)};
    TppPageList pages;
    pages.Pages.push_back(page);
    for (const QPoint shift : {QPoint(0, 0), QPoint(0, -40)}) {
        QImage ours = Blank(QImage::Format_RGB32), alone = Blank(QImage::Format_RGB32);
        {
            QPainter p(&ours);
            p.translate(shift);
            RenderPage(p, pages, 0, 100);
        }
        {
            QPainter p(&alone);
            p.translate(shift);
            for (const TppDrawCommand& c : page.Commands) {
                TppPageList one;
                one.Pages.push_back(TppPage{});
                one.Pages[0].PageNo = 1;
                one.Pages[0].Commands = {c};
                RenderPage(p, one, 0, 100);
            }
        }
        EXPECT_TRUE(ours == alone) << "shifted by " << shift.y();
        EXPECT_FALSE(ours == Blank(QImage::Format_RGB32));
    }
}
