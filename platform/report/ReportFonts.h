#pragma once
// Fonts of report items and the one metrics table that pagination and word-wrap
// use, so that screen, printer and PDF break lines and pages alike.

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

namespace qvn::report {

/// A report item's font as a layout names it.
struct TppFont {
    QString Name = QStringLiteral("Arial");  // no allocation for each command made
    double Size = 10;  // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    QColor Color = Qt::black;
    bool operator==(const TppFont&) const = default;
};

/// Maps a layout's font name to the installed face ("Arial" -> "Liberation Sans",
/// "Courier New" -> "Liberation Mono", "Calibri" -> "Carlito", "Times New Roman" ->
/// "Liberation Serif"); any other name falls back to FallbackFace().
QString MapFontFace(const QString& layoutName);
QString FallbackFace();

/// The Qt font for a report font, sized in points (hinting off: metrics scale).
QFont ToQFont(const TppFont& f);

/// Metrics at the fixed layout resolution, in inches, whatever the device.
double TextWidth(const TppFont& f, const QString& text);
double LineHeight(const TppFont& f);
double Ascent(const TppFont& f);

/// Breaks text into lines no wider than width (inches): at blanks, hard line
/// breaks kept, over-long words cut by characters.
QStringList WrapText(const TppFont& f, const QString& text, double width);

}  // namespace qvn::report
