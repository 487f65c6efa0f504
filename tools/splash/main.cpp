// Paints the login window's nineteen splash pictures: yards and rigs under the sky at
// different hours, drawn from shapes only, so the program carries pictures of its own.
// Usage: qvn_splash OUTDIR  (writes splash01.png .. splash19.png)

#include <QColor>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <cmath>
#include <cstdio>

namespace {

// Changing this size moves the scene but doesn't scale it: positions are mostly fractions of W and
// H, while rigs, tanks, sacks and the sun have fixed pixel sizes.
constexpr int W = 832, H = 480;

// Paint takes the palette at index % 7, so the night one, sixth in the table, serves indexes 5 and
// 12: splash06.png and splash13.png.
struct Sky {
    QColor Top, Horizon, Ground, Sun;
    double SunHeight;  // 0 at the horizon, 1 high up; below 0 a night sky with stars
};

// The hours of a day in the yard, dawn to night.
const Sky kSkies[] = {
    {{24, 38, 82}, {238, 150, 92}, {70, 52, 38}, {255, 214, 140}, 0.05},
    {{52, 98, 168}, {250, 196, 128}, {92, 70, 46}, {255, 230, 170}, 0.25},
    {{40, 120, 200}, {176, 214, 240}, {104, 86, 56}, {255, 250, 220}, 0.7},
    {{30, 96, 180}, {150, 196, 232}, {96, 92, 60}, {255, 255, 235}, 0.9},
    {{70, 70, 120}, {236, 120, 70}, {66, 44, 34}, {255, 160, 90}, 0.1},
    {{16, 20, 48}, {60, 52, 96}, {30, 26, 30}, {240, 240, 255}, -1},
    {{90, 110, 130}, {190, 196, 200}, {84, 80, 70}, {235, 235, 230}, 0.5},  // overcast
};

// Here x is the centre line and base the y of the feet; y grows downwards, so heights are
// subtracted. The legs stand 0.28 h apart at the base and lean in to 0.16 of that at the top.
void Derrick(QPainter& p, double x, double base, double h, const QColor& c)
{
    const double w = h * 0.28;
    QPen pen(c, std::max(1.5, h / 90));
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QPointF bl(x - w / 2, base), br(x + w / 2, base), top(x, base - h);
    const QPointF tl(x - w * 0.08, base - h), tr(x + w * 0.08, base - h);
    p.drawLine(bl, tl);
    p.drawLine(br, tr);
    // the lattice between the legs
    const int bays = 7;
    // Each bay draws its lower rung and two crossing diagonals, with t running from 0 at the foot
    // to 1 at the top. The upper rung of the last bay is left to the line drawn after the loop.
    for (int i = 0; i < bays; ++i) {
        const double t0 = double(i) / bays, t1 = double(i + 1) / bays;
        auto left = [&](double t) { return bl + (tl - bl) * t; };
        auto right = [&](double t) { return br + (tr - br) * t; };
        p.drawLine(left(t0), right(t0));
        p.drawLine(left(t0), right(t1));
        p.drawLine(right(t0), left(t1));
    }
    p.drawLine(tl, tr);
    p.setBrush(c);
    p.drawRect(QRectF(top.x() - w * 0.12, top.y() - h * 0.04, w * 0.24, h * 0.04));
    // the rig floor and its house
    p.drawRect(QRectF(x - w * 0.9, base - h * 0.12, w * 1.8, h * 0.03));
    p.drawRect(QRectF(x + w * 0.6, base - h * 0.22, w * 1.1, h * 0.22));
}

// The gradient uses canvas coordinates, not ones relative to the tank, so it has to be built anew
// from x for each tank. The ellipse is centred on the top edge, half of it showing above the body
// as the lid.
void Tank(QPainter& p, double x, double base, double w, double h, const QColor& body, const QColor& shade)
{
    QLinearGradient g(x, 0, x + w, 0);
    g.setColorAt(0, shade);
    g.setColorAt(0.35, body);
    g.setColorAt(1, shade);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRect(QRectF(x, base - h, w, h));
    p.drawEllipse(QRectF(x, base - h - w * 0.08, w, w * 0.16));
    p.setPen(QPen(shade.darker(130), 1));
    for (int i = 1; i < 4; ++i) p.drawLine(QPointF(x, base - h * i / 4), QPointF(x + w, base - h * i / 4));
}

// Columns are 62 pixels apart: two sacks of 26 and a gap of 10.
void Pallets(QPainter& p, double x, double base, int columns, int rows, const QColor& sack)
{
    const double sw = 26, sh = 11;
    p.setPen(QPen(sack.darker(150), 1));
    for (int c = 0; c < columns; ++c) {
        const double px = x + c * (sw * 2 + 10);
        p.setBrush(QColor(120, 84, 48));
        p.drawRect(QRectF(px, base - 5, sw * 2, 5));  // the pallet
        for (int r = 0; r < rows; ++r)
            for (int k = 0; k < 2; ++k) {
                // Brightness steps through 100, 108 and 116 percent; sacks side by side or on top
                // of each other differ by one in the sum, so they never share a shade.
                p.setBrush(sack.lighter(100 + ((r + k + c) % 3) * 8));
                p.drawRoundedRect(QRectF(px + k * sw + (r % 2) * 3, base - 5 - (r + 1) * sh, sw - 3, sh - 1), 3, 3);
            }
    }
}

// The roof overhangs the walls by 6 pixels on both sides and peaks at 0.35 h above them. The bay
// door comes last so that it covers the wall's ribs.
void Warehouse(QPainter& p, double x, double base, double w, double h, const QColor& wall)
{
    QPainterPath roof;
    roof.moveTo(x - 6, base - h);
    roof.lineTo(x + w / 2, base - h * 1.35);
    roof.lineTo(x + w + 6, base - h);
    roof.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(wall.darker(140));
    p.drawPath(roof);
    p.setBrush(wall);
    p.drawRect(QRectF(x, base - h, w, h));
    p.setPen(QPen(wall.darker(120), 1));
    for (double rx = x + 6; rx < x + w; rx += 8) p.drawLine(QPointF(rx, base - h + 2), QPointF(rx, base));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 44));
    p.drawRect(QRectF(x + w * 0.3, base - h * 0.62, w * 0.4, h * 0.62));  // the bay door
}

// Layers are painted back to front, each over the one before, so the order of the blocks is part
// of the picture.
QImage Paint(int index)
{
    // The seed depends on the index alone, so a rerun repeats the same picture. An added or
    // removed draw from rnd shifts the values of all draws after it.
    QRandomGenerator rnd(quint32(2024 + index * 7919));
    const Sky& sky = kSkies[index % std::size(kSkies)];
    QImage img(W, H, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The horizon takes one of four heights between 0.56 and 0.64 of H; index 1 gives 5 % 4 = 1
    // and so about y = 282.
    const double horizon = H * (0.56 + 0.08 * ((index * 5) % 4) / 3.0);

    QLinearGradient g(0, 0, 0, horizon);
    g.setColorAt(0, sky.Top);
    g.setColorAt(1, sky.Horizon);
    p.fillRect(QRectF(0, 0, W, horizon), g);
    if (sky.SunHeight < 0) {
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 160; ++i) {
            p.setBrush(QColor(255, 255, 255, 90 + rnd.bounded(160)));
            const double r = 0.6 + rnd.bounded(1.2);
            p.drawEllipse(QPointF(rnd.bounded(W), rnd.bounded(int(horizon))), r, r);
        }
    }
    // the sun (or the moon) wanders along the sky from picture to picture
    const double sx = W * (0.12 + 0.76 * ((index * 7) % 19) / 18.0);
    // The absolute value lets the night palette's -1 place the moon as high as a sun at 1, at y =
    // 40. Across, 7 and 19 share no factor, so the nineteen pictures use nineteen different
    // places.
    const double sy = horizon - (horizon - 40) * std::abs(sky.SunHeight);
    QRadialGradient sun(sx, sy, 70);
    QColor glow = sky.Sun;
    // The rim is the sun's own colour at zero alpha, so the disc, solid up to 21 pixels, fades
    // into whatever sky is behind it.
    glow.setAlpha(0);
    sun.setColorAt(0, sky.Sun);
    sun.setColorAt(0.3, sky.Sun);
    sun.setColorAt(1, glow);
    p.setPen(Qt::NoPen);
    p.setBrush(sun);
    p.drawEllipse(QPointF(sx, sy), 70, 70);

    // far hills in two layers
    for (int layer = 0; layer < 2; ++layer) {
        // The outline advances in steps of 8, which divide W evenly, so its last point meets the
        // right edge. The nearer layer sits 10 pixels lower and may dip below the horizon, where
        // the ground painted later hides it.
        QPainterPath hills;
        hills.moveTo(0, horizon);
        const double amp = 18 + layer * 10 + rnd.bounded(14);
        const double phase = rnd.bounded(628) / 100.0;
        for (int x = 0; x <= W; x += 8)
            hills.lineTo(x, horizon - amp * (0.6 + 0.4 * std::sin(x / (90.0 + layer * 50) + phase)) + layer * 10);
        hills.lineTo(W, horizon);
        hills.closeSubpath();
        QColor c = sky.Horizon.darker(150 + layer * 40);
        p.setBrush(c);
        p.drawPath(hills);
    }
    // the ground
    QLinearGradient ground(0, horizon, 0, H);
    ground.setColorAt(0, sky.Ground.lighter(120));
    ground.setColorAt(1, sky.Ground.darker(160));
    p.fillRect(QRectF(0, horizon, W, H - horizon), ground);
    // a gravel road into the yard
    QPainterPath road;
    const double roadX = W * (0.35 + 0.3 * ((index * 3) % 5) / 4.0);
    road.moveTo(roadX - 8, horizon);
    road.lineTo(roadX + 8, horizon);
    road.lineTo(roadX + 150, H);
    road.lineTo(roadX - 150, H);
    road.closeSubpath();
    p.setBrush(sky.Ground.lighter(160));
    p.drawPath(road);

    const QColor silhouette = sky.SunHeight < 0 ? QColor(12, 12, 20) : sky.Horizon.darker(300);
    // rigs on the horizon
    const int rigs = 1 + index % 3;
    // Rigs further right tend to be smaller: the first is 120 to 209 pixels high, the third 70 to
    // 159.
    for (int r = 0; r < rigs; ++r)
        Derrick(p, W * (0.55 + 0.13 * r + 0.05 * ((index + r) % 3)), horizon + 4, 120 + rnd.bounded(90) - r * 25,
                silhouette);
    // the yard in front: a warehouse, tanks and pallets of sacks
    const QColor wall = QColor::fromHsv((index * 37) % 360, 60, sky.SunHeight < 0 ? 70 : 170);
    Warehouse(p, W * 0.06, horizon + 40, 200, 90, wall);
    const int tanks = 2 + index % 4;
    const QColor tankBody = sky.SunHeight < 0 ? QColor(90, 90, 100) : QColor(214, 214, 206);
    for (int t = 0; t < tanks; ++t)
        Tank(p, W * 0.34 + t * 46, horizon + 70, 40, 80 + (t % 2) * 16, tankBody, tankBody.darker(160));
    const QColor sack = QColor::fromHsv((30 + index * 53) % 360, 90, sky.SunHeight < 0 ? 90 : 210);
    // The widest case, five columns, spans 300 pixels from x = 516 and so still ends inside the
    // 832 of the canvas.
    Pallets(p, W * 0.62, H - 40, 3 + index % 3, 2 + index % 4, sack);
    // a touch of haze over everything at dawn and dusk
    if (sky.SunHeight >= 0 && sky.SunHeight < 0.3) {
        QColor haze = sky.Horizon;
        haze.setAlpha(40);
        p.fillRect(QRectF(0, 0, W, H), haze);
    }
    return img;
}

}  // namespace

// Exit codes are 2 for wrong usage, 1 for a picture that can't be written and 0 when all are
// saved. The first failure ends the run and leaves the earlier pictures in place.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: qvn_splash OUTDIR\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    for (int i = 0; i < 19; ++i) {
        // The number is padded to two digits, so i = 0 gives splash01.png.
        const QString file = QDir(dir).filePath(QString("splash%1.png").arg(i + 1, 2, 10, QLatin1Char('0')));
        if (!Paint(i).save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
