#include "platform/ui/Colors.h"

#include <QGuiApplication>
#include <QPalette>


namespace {

QColor systemColor(unsigned index) {
    const QPalette pal = QGuiApplication::instance() ? QGuiApplication::palette() : QPalette();
    switch (index) {
    case 0: return QColor(0xC8, 0xC8, 0xC8);  // scroll bar
    case 1: return QColor(0, 0, 0);
    case 2: return pal.color(QPalette::Highlight);
    case 5: return pal.color(QPalette::Base);
    case 8: return pal.color(QPalette::Text);
    case 13: return pal.color(QPalette::Highlight);
    case 14: return pal.color(QPalette::HighlightedText);
    case 15: return QColor(0xF0, 0xF0, 0xF0);  // button face, fixed so faces look alike everywhere
    case 16: return QColor(0xA0, 0xA0, 0xA0);
    case 17: return QColor(0x6D, 0x6D, 0x6D);
    case 18: return pal.color(QPalette::ButtonText);
    case 20: return QColor(0xFF, 0xFF, 0xFF);
    case 23: return QColor(0, 0, 0);
    case 24: return QColor(0xFF, 0xFF, 0xE1);  // info background
    default: return pal.color(QPalette::Window);
    }
}

}  // namespace

QColor ToQColor(TColor c) {
    if ((c & 0xFF000000u) == clSystemColor) return systemColor(c & 0xFFu);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

TColor FromQColor(const QColor& c) {
    return TColor(c.red()) | (TColor(c.green()) << 8) | (TColor(c.blue()) << 16);
}

TColor ColorToRGB(TColor c) {
    if ((c & 0xFF000000u) == clSystemColor) return FromQColor(ToQColor(c));
    return c & 0x00FFFFFFu;
}

