/*
 * Turns layout fonts into Qt fonts, measures text with them in inches, and breaks text into lines
 * by those measures. A font goes through MapFontFace and ToQFont into a cached metrics object
 * bound to a tiny 1200 dpi image; TextWidth, LineHeight and Ascent divide its pixel values by
 * 1200. WrapText takes its decisions from TextWidth, so a line it accepts has the width a later
 * call for that text returns. The caches are static and last until the program ends.
 */
#include "platform/report/ReportFonts.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>

namespace qvn::report {
namespace {

// Layout resolution of all metrics; devices only scale the result.
constexpr int kLayoutDpi = 1200;

struct FaceMap {
    const char* layout;
    const char* face;
};
// Layout names stand in lower case, because MapFontFace lowers the name it looks up before
// comparing.
const FaceMap kFaces[] = {
    {"arial", "Liberation Sans"},         {"helvetica", "Liberation Sans"},
    {"ms sans serif", "Liberation Sans"}, {"tahoma", "Liberation Sans"},
    {"verdana", "Liberation Sans"},       {"courier new", "Liberation Mono"},
    {"courier", "Liberation Mono"},       {"calibri", "Carlito"},
    {"times new roman", "Liberation Serif"},
};

const QImage& RefDevice() {
    static QImage img = [] {
        QImage i(4, 4, QImage::Format_ARGB32);
        // 1200 / 0.0254 gives 47244 dots per metre; against this image a 10 point font has an em
        // of about 167 pixels.
        const int dpm = qRound(kLayoutDpi / 0.0254);
        i.setDotsPerMeterX(dpm);
        i.setDotsPerMeterY(dpm);
        return i;
    }();
    return img;
}

struct Key {
    TppFont f;
    bool operator==(const Key& o) const { return f == o.f; }
};
// Underline and Color are left out: fonts that differ just there collide and are told apart by ==,
// while equal keys still hash alike.
size_t qHash(const Key& k, size_t seed = 0) {
    return ::qHash(k.f.Name, seed) ^ ::qHash(k.f.Size, seed) ^ (k.f.Bold ? 1 : 0) ^ (k.f.Italic ? 2 : 0);
}

// Metrics are asked for per item per row; one cached QFontMetricsF per font. Its line
// height and ascent are kept too: the font engine works them out again at each call.
struct FontMetrics {
    QFontMetricsF Metrics;
    double Height, Ascent;
    // Widths already measured: a page measures its aligned texts again when drawn, each
    // device draws the same pages, and wrapping tries the same words row after row.
    QHash<QString, double> Widths;
    explicit FontMetrics(const QFont& font)
        : Metrics(font, &RefDevice()), Height(Metrics.height()), Ascent(Metrics.ascent()) {}
};
constexpr qsizetype kMaxWidthsKept = 8192;

FontMetrics& CachedMetrics(const TppFont& f) {
    static QHash<Key, FontMetrics*> cache;
    TppFont k = f;
    // Color takes part in TppFont's comparison but not in measuring; fixed to black, the same font
    // in red and in blue shares one entry.
    k.Color = Qt::black;
    auto it = cache.find(Key{k});
    if (it != cache.end()) return **it;
    // Held by pointer, so that references handed out stay valid when the hash grows and moves its
    // entries.
    auto* m = new FontMetrics(ToQFont(k));
    cache.insert(Key{k}, m);
    return *m;
}

}  // namespace

QString FallbackFace() { return "Liberation Sans"; }

QString MapFontFace(const QString& layoutName) {
    const QString l = layoutName.trimmed().toLower();
    for (const auto& m : kFaces)
        if (l == m.layout) return m.face;
    // Names already mapped pass through, so mapping a name twice gives the same face.
    if (l == "liberation sans" || l == "liberation mono" || l == "liberation serif" || l == "carlito")
        return layoutName.trimmed();
    return FallbackFace();
}

QFont ToQFont(const TppFont& f) {
    QFont q(MapFontFace(f.Name));
    // A size of zero or less counts as 10 points, in measuring as well, since the metrics are
    // built from this font.
    q.setPointSizeF(f.Size > 0 ? f.Size : 10);
    q.setBold(f.Bold);
    q.setItalic(f.Italic);
    q.setUnderline(f.Underline);
    q.setHintingPreference(QFont::PreferNoHinting);
    q.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::ForceOutline));
    return q;
}

double TextWidth(const TppFont& f, const QString& text) {
    FontMetrics& m = CachedMetrics(f);
    auto it = m.Widths.constFind(text);
    if (it != m.Widths.constEnd()) return *it;
    // A full table is emptied outright and fills again with the texts now in use; other fonts keep
    // theirs.
    if (m.Widths.size() >= kMaxWidthsKept) m.Widths.clear();
    // An advance of 600 pixels becomes 0.5 inch.
    const double w = m.Metrics.horizontalAdvance(text) / kLayoutDpi;
    m.Widths.insert(text, w);
    return w;
}

double LineHeight(const TppFont& f) { return CachedMetrics(f).Height / kLayoutDpi; }

double Ascent(const TppFont& f) { return CachedMetrics(f).Ascent / kLayoutDpi; }

QStringList WrapText(const TppFont& f, const QString& text, double width) {
    QStringList out;
    QString norm = text;
    // CR LF must go first: replacing the lone CR before it would make two line breaks of one.
    norm.replace("\r\n", "\n").replace('\r', '\n');
    const QStringList paras = norm.split('\n');
    for (const QString& para : paras) {
        // Empty text also ends here and gives one empty line, not an empty list.
        if (para.isEmpty()) { out << QString(); continue; }
        QString line;
        const QStringList words = para.split(' ');
        for (int wi = 0; wi < words.size(); ++wi) {
            QString word = words[wi];
            // The joined text is measured as a whole. Two blanks in a row yield an empty word,
            // which keeps the extra blank inside a line; leading blanks vanish, as line is still
            // empty then.
            const QString cand = line.isEmpty() ? word : line + ' ' + word;
            if (TextWidth(f, cand) <= width) {
                line = cand;
                continue;
            }
            if (!line.isEmpty()) out << line;
            // a word wider than the line is cut by characters
            line.clear();
            while (TextWidth(f, word) > width && word.size() > 1) {
                // At least one character goes out per turn, so the loop ends even at width zero.
                // If four characters fit, "abcdefghij" gives "abcd" and "efgh" and leaves "ij",
                // which the next word may join.
                int k = 1;
                while (k < word.size() && TextWidth(f, word.left(k + 1)) <= width) ++k;
                out << word.left(k);
                word = word.mid(k);
            }
            line = word;
        }
        out << line;
    }
    return out;
}

}  // namespace qvn::report
