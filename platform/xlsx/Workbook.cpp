#include "platform/xlsx/Workbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QRegularExpression>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <xlsxwriter.h>

namespace qvn::xlsx {

std::uint32_t ExcelColorToRgb(int color)
{
    const std::uint32_t c = std::uint32_t(color) & 0xFFFFFF;
    const std::uint32_t red = c & 0xFF, green = (c >> 8) & 0xFF, blue = (c >> 16) & 0xFF;
    return (red << 16) | (green << 8) | blue;
}

QString ColumnLetters(int column)
{
    QString letters;
    for (int c = column; c > 0; c = (c - 1) / 26) letters.prepend(QChar('A' + (c - 1) % 26));
    return letters;
}

int ColumnNumber(const QString& letters)
{
    if (letters.isEmpty() || letters.size() > 3) return 0;
    int n = 0;
    for (QChar ch : letters) {
        const QChar u = ch.toUpper();
        if (u < QLatin1Char('A') || u > QLatin1Char('Z')) return 0;
        n = n * 26 + (u.unicode() - 'A' + 1);
    }
    return n;
}

namespace {

/// One end of a range: a cell ("B1", "$A$4", letters 1 to 3) or a whole row ("$5"); by hand
/// rather than by pattern, as the row-by-row sheets parse several ranges a row.
bool ParseRangeEnd(QStringView t, int& row, int& col, bool& wholeRow)
{
    qsizetype i = 0;
    const qsizetype n = t.size();
    if (i < n && t[i] == u'$') ++i;
    int c = 0, letters = 0;
    for (; i < n && letters <= 3; ++i, ++letters) {
        const char16_t ch = t[i].unicode();
        if (ch >= u'a' && ch <= u'z') c = c * 26 + (ch - u'a' + 1);
        else if (ch >= u'A' && ch <= u'Z') c = c * 26 + (ch - u'A' + 1);
        else break;
    }
    if (letters > 3) return false;
    if (letters > 0 && i < n && t[i] == u'$') ++i;
    const qsizetype digits = i;
    qint64 r = 0;
    for (; i < n && t[i] >= u'0' && t[i] <= u'9'; ++i) {
        r = r * 10 + (t[i].unicode() - u'0');
        if (r > std::numeric_limits<int>::max()) return false;
    }
    if (i == digits || i != n) return false;
    row = int(r);
    col = c;
    wholeRow = letters == 0;
    return true;
}

}  // namespace

TRange ParseRange(const QString& a1)
{
    const QStringView text = QStringView(a1).trimmed();
    const qsizetype colon = text.indexOf(u':');
    if (colon >= 0 && text.indexOf(u':', colon + 1) >= 0) return {};
    TRange r;
    bool whole1 = false, whole2 = false;
    if (!ParseRangeEnd(colon < 0 ? text : text.left(colon), r.Row1, r.Col1, whole1)) return {};
    if (colon >= 0) {
        if (!ParseRangeEnd(text.mid(colon + 1), r.Row2, r.Col2, whole2) || whole1 != whole2) return {};
    } else {
        if (whole1) return {};
        r.Row2 = r.Row1;
        r.Col2 = r.Col1;
    }
    if (whole1) {
        r.Col1 = 1;
        r.Col2 = 16384;
    }
    if (!r.Valid()) return {};
    return r;
}

TShownNumber FormatPatternNumber(double value, const QString& pattern)
{
    const int point = pattern.indexOf(QLatin1Char('.'));
    const QString intPart = point < 0 ? pattern : pattern.left(point);
    const QString decPart = point < 0 ? QString() : pattern.mid(point + 1);
    const bool thousands = intPart.contains(QLatin1Char(','));
    const int minInt = int(intPart.count(QLatin1Char('0')));
    const int minDec = int(decPart.count(QLatin1Char('0')));
    const int maxDec = int(decPart.size());

    // Round half away from zero at the pattern's decimals, then drop optional zeros.
    const double scale = std::pow(10.0, maxDec);
    const double rounded = std::round(std::abs(value) * scale) / scale;
    QString digits = QString::number(rounded, 'f', maxDec);
    QString whole = digits, frac;
    if (maxDec > 0) {
        whole = digits.section(QLatin1Char('.'), 0, 0);
        frac = digits.section(QLatin1Char('.'), 1, 1);
        while (frac.size() > minDec && frac.endsWith(QLatin1Char('0'))) frac.chop(1);
    }
    if (whole == QLatin1String("0") && minInt == 0) whole.clear();
    while (whole.size() < minInt) whole.prepend(QLatin1Char('0'));
    if (thousands)
        for (int i = int(whole.size()) - 3; i > 0; i -= 3) whole.insert(i, QLatin1Char(','));
    TShownNumber shown;
    shown.Text = whole;
    if (!frac.isEmpty()) shown.Text += QLatin1Char('.') + frac;
    if (!shown.Text.isEmpty() && value < 0 && rounded != 0) shown.Text.prepend(QLatin1Char('-'));

    // The number format: the integer part as the pattern has it, as many decimals as shown.
    QString format = thousands ? (minInt > 0 ? QStringLiteral("#,##0") : QStringLiteral("#,###"))
                               : (minInt > 0 ? QStringLiteral("0") : QStringLiteral("#"));
    if (!frac.isEmpty()) format += QLatin1Char('.') + QString(frac.size(), QLatin1Char('0'));
    shown.NumberFormat = format;
    return shown;
}

// ---------------------------------------------------------------------------------------
// Formats

TXlsxFormat& TXlsxFormat::Borders(int lineStyle)
{
    for (auto& b : Border) b = lineStyle;
    return *this;
}

TXlsxFormat& TXlsxFormat::Edge(int edge, int lineStyle, std::optional<int> color)
{
    const int i = edge == xlEdgeLeft ? 0 : edge == xlEdgeTop ? 1 : edge == xlEdgeBottom ? 2 : 3;
    Border[i] = lineStyle;
    if (color) BorderColor[i] = color;
    return *this;
}

void TXlsxFormat::Merge(const TXlsxFormat& o)
{
    if (o.FontName) FontName = o.FontName;
    if (o.FontSize) FontSize = o.FontSize;
    if (o.Bold) Bold = o.Bold;
    if (o.FontColor) FontColor = o.FontColor;
    if (o.HAlign) HAlign = o.HAlign;
    if (o.VAlign) VAlign = o.VAlign;
    if (o.Fill) Fill = o.Fill;
    if (o.NumberFormat) NumberFormat = o.NumberFormat;
    if (o.Locked) Locked = o.Locked;
    for (int i = 0; i < 4; ++i) {
        if (o.Border[i]) Border[i] = o.Border[i];
        if (o.BorderColor[i]) BorderColor[i] = o.BorderColor[i];
    }
}

bool TXlsxFormat::Empty() const { return *this == TXlsxFormat{}; }

bool operator==(const TXlsxFormat& a, const TXlsxFormat& b)
{
    for (int i = 0; i < 4; ++i)
        if (a.Border[i] != b.Border[i] || a.BorderColor[i] != b.BorderColor[i]) return false;
    return a.FontName == b.FontName && a.FontSize == b.FontSize && a.Bold == b.Bold && a.FontColor == b.FontColor &&
           a.HAlign == b.HAlign && a.VAlign == b.VAlign && a.Fill == b.Fill && a.NumberFormat == b.NumberFormat &&
           a.Locked == b.Locked;
}

size_t TXlsxFormatHash::operator()(const TXlsxFormat& f) const
{
    size_t h = 0;
    auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    auto opt = [&mix](const auto& v) {
        if (!v) return mix(0x51);
        if constexpr (std::is_same_v<std::decay_t<decltype(*v)>, QString>)
            mix(qHash(*v));
        else
            mix(std::hash<std::decay_t<decltype(*v)>>{}(*v));
    };
    opt(f.FontName);
    opt(f.FontSize);
    opt(f.Bold);
    opt(f.FontColor);
    opt(f.HAlign);
    opt(f.VAlign);
    opt(f.Fill);
    opt(f.NumberFormat);
    opt(f.Locked);
    for (int i = 0; i < 4; ++i) {
        opt(f.Border[i]);
        opt(f.BorderColor[i]);
    }
    return h;
}

QString TXlsxFormat::Key() const
{
    QString k;
    auto add = [&k](char tag, const auto& v) {
        if (!v) return;
        k += QLatin1Char(tag);
        if constexpr (std::is_same_v<std::decay_t<decltype(*v)>, QString>)
            k += *v;
        else
            k += QString::number(*v);
        k += QChar(0x1F);
    };
    add('n', FontName);
    add('s', FontSize);
    add('b', Bold);
    add('c', FontColor);
    add('h', HAlign);
    add('v', VAlign);
    add('f', Fill);
    add('#', NumberFormat);
    add('l', Locked);
    for (int i = 0; i < 4; ++i) {
        add(char('0' + i), Border[i]);
        add(char('4' + i), BorderColor[i]);
    }
    return k;
}

// ---------------------------------------------------------------------------------------
// Sheets

TXlsxCell& TXlsxSheet::At(int row, int col)
{
    FMaxRow = std::max(FMaxRow, row);
    return FRows[row][col];
}

void TXlsxSheet::SetText(int row, int col, const QString& text)
{
    TXlsxCell& c = At(row, col);
    c.Type = text.isEmpty() ? TXlsxCell::Blank : TXlsxCell::Text;
    c.Value = text;
}

void TXlsxSheet::SetNumber(int row, int col, double value)
{
    TXlsxCell& c = At(row, col);
    c.Type = TXlsxCell::Number;
    c.NumberValue = value;
    c.Value.clear();
}

void TXlsxSheet::SetPatternNumber(int row, int col, double value, const QString& pattern)
{
    const TShownNumber shown = FormatPatternNumber(value, pattern);
    if (shown.Text.isEmpty()) {
        // An empty text leaves the cell empty, as a written empty text would.
        if (TXlsxCell* c = FRows.count(row) && FRows[row].count(col) ? &FRows[row][col] : nullptr) {
            c->Type = TXlsxCell::Blank;
            c->Value.clear();
        }
        return;
    }
    TXlsxCell& c = At(row, col);
    c.Type = TXlsxCell::Number;
    c.NumberValue = value;
    c.Value = shown.Text;  // kept for measuring
    c.Format.NumberFormat = shown.NumberFormat;
}

void TXlsxSheet::SetDate(int row, int col, const QDate& date)
{
    TXlsxCell& c = At(row, col);
    if (!date.isValid()) {
        c.Type = TXlsxCell::Blank;
        return;
    }
    c.Type = TXlsxCell::Date;
    c.DateValue = date;
    // As "M/d/yyyy" shows it, built by hand: the long sheets write two dates a row.
    c.Value = QString::number(date.month()) + QLatin1Char('/') + QString::number(date.day()) + QLatin1Char('/') +
              QString::number(date.year()).rightJustified(4, QLatin1Char('0'));
    if (!c.Format.NumberFormat) c.Format.NumberFormat = QStringLiteral("m/d/yyyy");
}

void TXlsxSheet::SetFormula(int row, int col, const QString& formula, double result)
{
    TXlsxCell& c = At(row, col);
    c.Type = TXlsxCell::Formula;
    c.Value = formula;
    c.NumberValue = result;
    c.TextResult = false;
    c.Value2.clear();
}

void TXlsxSheet::SetFormulaText(int row, int col, const QString& formula, const QString& result)
{
    TXlsxCell& c = At(row, col);
    c.Type = TXlsxCell::Formula;
    c.Value = formula;
    c.TextResult = true;
    c.Value2 = result;
}

const TXlsxCell* TXlsxSheet::Cell(int row, int col) const
{
    const auto r = FRows.find(row);
    if (r == FRows.end()) return nullptr;
    const auto c = r->second.find(col);
    return c == r->second.end() ? nullptr : &c->second;
}

TXlsxFormat TXlsxSheet::Effective(int, int col, const TXlsxCell& cell) const
{
    TXlsxFormat f;
    if (const auto it = FColumnFormats.find(col); it != FColumnFormats.end()) f = it->second;
    f.Merge(cell.Format);
    return f;
}

QString TXlsxSheet::Shown(int row, int col) const
{
    const TXlsxCell* c = Cell(row, col);
    if (!c) return {};
    return ShownAs(*c, Effective(row, col, *c));
}

QString TXlsxSheet::MeasuredText(const TXlsxCell& cell, const TXlsxFormat& f)
{
    QString text = ShownAs(cell, f);
    // A "?" keeps a digit's room whether or not a digit stands there.
    if (f.NumberFormat && f.NumberFormat->contains(QLatin1Char('?')) &&
        (cell.Type == TXlsxCell::Number || (cell.Type == TXlsxCell::Formula && !cell.TextResult))) {
        QString room = *f.NumberFormat;
        room.remove(QLatin1Char('#')).replace(QLatin1Char('?'), QLatin1Char('0'));
        if (room.size() > text.size()) text = room;
    }
    return text;
}

QString TXlsxSheet::ShownAs(const TXlsxCell& cell, const TXlsxFormat& f)
{
    const TXlsxCell* c = &cell;
    auto number = [&f](double v) {
        if (f.NumberFormat) {
            static const QRegularExpression other(QStringLiteral("[^#0,.]"));
            QString p = *f.NumberFormat;
            p.replace(QLatin1Char('?'), QLatin1Char('#'));
            if (!p.contains(other)) return FormatPatternNumber(v, p).Text;
        }
        return QString::number(v, 'g', 15);
    };
    switch (c->Type) {
    case TXlsxCell::Blank: return {};
    case TXlsxCell::Text: return c->Value;
    case TXlsxCell::Date: return c->Value;
    case TXlsxCell::Number: return c->Value.isEmpty() ? number(c->NumberValue) : c->Value;
    case TXlsxCell::Formula: return c->TextResult ? c->Value2 : number(c->NumberValue);
    }
    return {};
}

int TXlsxSheet::LastRow() const { return FMaxRow; }

void TXlsxSheet::Format(const TRange& range, const TXlsxFormat& format)
{
    if (!range.Valid()) return;
    // Whole rows: only the cells that exist, so that a row format does not fill 16384 cells.
    const bool wholeRows = range.Col1 == 1 && range.Col2 == 16384;
    for (int r = std::max(range.Row1, FFlushedBefore); r <= range.Row2; ++r) {
        if (wholeRows) {
            auto it = FRows.find(r);
            if (it == FRows.end()) continue;
            for (auto& [col, cell] : it->second) cell.Format.Merge(format);
            continue;
        }
        for (int c = range.Col1; c <= range.Col2; ++c) At(r, c).Format.Merge(format);
    }
}

void TXlsxSheet::FormatColumn(int col, const TXlsxFormat& format)
{
    FColumnFormats[col].Merge(format);
    for (auto& [row, cells] : FRows)
        if (auto it = cells.find(col); it != cells.end()) it->second.Format.Merge(format);
}

void TXlsxSheet::SetColumnWidth(int col, double width) { FColumnWidths[col] = width; }

double TXlsxSheet::ColumnWidth(int col) const
{
    const auto it = FColumnWidths.find(col);
    return it == FColumnWidths.end() ? 8.43 : it->second;
}

double TXlsxSheet::WidthPoints(double characters)
{
    if (characters <= 0) return 0;
    const double pixels = characters < 1 ? std::trunc(characters * 12 + 0.5) : std::trunc(characters * 7 + 0.5) + 5;
    return pixels * 0.75;
}

double TXlsxSheet::WidthCharacters(double points)
{
    const double pixels = std::ceil(points / 0.75);
    if (pixels <= 0) return 0;
    return pixels < 12 ? pixels / 12 : (pixels - 5) / 7;
}

void TXlsxSheet::SetRowHeight(int row, double points) { FRowHeights[row] = points; }

double TXlsxSheet::RowHeight(int row) const
{
    const auto it = FRowHeights.find(row);
    return it == FRowHeights.end() ? 15.0 : it->second;
}

void TXlsxSheet::AutoFit(const TRange& range)
{
    if (!range.Valid()) return;
    std::map<int, double> widest;  // points
    if (range.Row1 < FFlushedBefore) {
        // Rows gone to the file: the top rows one by one (a title there widens nothing below
        // it), the body as the widest text of each column.
        for (const auto& [row, cols] : FFlushedTopWidest)
            if (row >= range.Row1 && row <= range.Row2)
                for (const auto& [col, points] : cols)
                    if (col >= range.Col1 && col <= range.Col2) widest[col] = std::max(widest[col], points);
        if (range.Row2 > FlushedTopRows)
            for (const auto& [col, points] : FFlushedWidest)
                if (col >= range.Col1 && col <= range.Col2) widest[col] = std::max(widest[col], points);
    }
    for (auto it = FRows.lower_bound(range.Row1); it != FRows.end() && it->first <= range.Row2; ++it)
        for (auto c = it->second.lower_bound(range.Col1); c != it->second.end() && c->first <= range.Col2; ++c) {
            const TXlsxFormat f = Effective(it->first, c->first, c->second);
            const QString text = MeasuredText(c->second, f);
            if (text.isEmpty()) continue;
            const double w = TXlsxWorkbook::TextWidthPoints(text, f.FontName.value_or(QStringLiteral("Calibri")),
                                                            f.FontSize.value_or(11.0), f.Bold.value_or(false));
            double& best = widest[c->first];
            best = std::max(best, w);
        }
    for (const auto& [col, points] : widest) {
        // Width in characters of the default font: 7 pixels a character, 5 pixels of margin.
        const double pixels = points * 96.0 / 72.0;
        SetColumnWidth(col, std::ceil((pixels + 5.0) / 7.0 * 100.0) / 100.0);
    }
}

void TXlsxSheet::SetPrintTitleRows(const QString& rows)
{
    const TRange r = ParseRange(rows);
    if (!r.Valid()) return;
    PrintTitleFirstRow = r.Row1;
    PrintTitleLastRow = r.Row2;
}

void TXlsxSheet::InsertPicture(int row, int col, const QByteArray& bytes, int pixelWidth, int pixelHeight,
                               double widthPoints, double heightPoints)
{
    if (bytes.isEmpty() || pixelWidth <= 0 || pixelHeight <= 0) return;
    FPicture = bytes;
    FPicRow = row;
    FPicCol = col;
    FPicPixW = pixelWidth;
    FPicPixH = pixelHeight;
    FPicW = widthPoints;
    FPicH = heightPoints;
}

void TXlsxSheet::Protect(const QString& password)
{
    FProtected = true;
    FPassword = password;
}

void TXlsxSheet::SetStackedColumnChart(const QString& title, const QString& categoriesRange,
                                       const std::vector<TChartSeries>& series)
{
    FChartTitle = title;
    FChartCategories = categoriesRange;
    FChartSeries = series;
}

// ---------------------------------------------------------------------------------------
// Writing

struct TXlsxWorkbook::TWriter {
    lxw_workbook* Book = nullptr;
    std::unordered_map<TXlsxFormat, lxw_format*, TXlsxFormatHash> Formats;
    QByteArray Path;
    std::vector<QByteArray> Keep;  // texts libxlsxwriter keeps pointers to until close

    ~TWriter()
    {
        if (Book) workbook_close(Book);
    }

    const char* Hold(const QString& text)
    {
        Keep.push_back(text.toUtf8());
        return Keep.back().constData();
    }

    lxw_format* FormatOf(const TXlsxFormat& f)
    {
        if (const auto found = Formats.find(f); found != Formats.end()) return found->second;
        if (f.Empty()) return nullptr;
        lxw_format* x = workbook_add_format(Book);
        if (f.FontName) format_set_font_name(x, f.FontName->toUtf8().constData());
        if (f.FontSize) format_set_font_size(x, *f.FontSize);
        if (f.Bold.value_or(false)) format_set_bold(x);
        if (f.FontColor) format_set_font_color(x, ExcelColorToRgb(*f.FontColor));
        if (f.HAlign)
            format_set_align(x, *f.HAlign == xlCenter ? LXW_ALIGN_CENTER
                                : *f.HAlign == xlRight ? LXW_ALIGN_RIGHT
                                : *f.HAlign == xlLeft  ? LXW_ALIGN_LEFT
                                                       : LXW_ALIGN_NONE);
        if (f.VAlign)
            format_set_align(x, *f.VAlign == xlTop      ? LXW_ALIGN_VERTICAL_TOP
                                : *f.VAlign == xlCenter ? LXW_ALIGN_VERTICAL_CENTER
                                                        : LXW_ALIGN_VERTICAL_BOTTOM);
        if (f.Fill) {
            format_set_pattern(x, LXW_PATTERN_SOLID);
            format_set_bg_color(x, ExcelColorToRgb(*f.Fill));
        }
        if (f.NumberFormat) format_set_num_format(x, f.NumberFormat->toUtf8().constData());
        if (f.Locked && !*f.Locked) format_set_unlocked(x);
        using Setter = void (*)(lxw_format*, uint8_t);
        using ColorSetter = void (*)(lxw_format*, lxw_color_t);
        const Setter edges[4] = {format_set_left, format_set_top, format_set_bottom, format_set_right};
        const ColorSetter colors[4] = {format_set_left_color, format_set_top_color, format_set_bottom_color,
                                       format_set_right_color};
        for (int i = 0; i < 4; ++i) {
            if (f.Border[i] && *f.Border[i] != xlNone)
                edges[i](x, *f.Border[i] == xlHairline ? LXW_BORDER_HAIR : LXW_BORDER_THIN);
            if (f.BorderColor[i]) colors[i](x, ExcelColorToRgb(*f.BorderColor[i]));
        }
        Formats.emplace(f, x);
        return x;
    }
};

namespace {

double ExcelSerial(const QDate& d) { return double(QDate(1899, 12, 30).daysTo(d)); }

lxw_worksheet* LxwSheet(void* p) { return static_cast<lxw_worksheet*>(p); }

}  // namespace

TXlsxWorkbook::TXlsxWorkbook() = default;
TXlsxWorkbook::~TXlsxWorkbook()
{
    if (FWriter) {
        workbook_close(FWriter->Book);
        FWriter->Book = nullptr;
        QFile::remove(FStreamPath);  // never saved: no half-written file stays behind
    }
}

QString TXlsxWorkbook::CleanSheetName(const QString& name)
{
    QString clean;
    for (QChar ch : name)
        if (!QStringLiteral("[]:*?/\\").contains(ch)) clean += ch;
    clean = clean.trimmed();
    // Names may not start or end with an apostrophe.
    while (clean.startsWith(QLatin1Char('\''))) clean.remove(0, 1);
    while (clean.endsWith(QLatin1Char('\''))) clean.chop(1);
    clean = clean.left(31).trimmed();
    return clean.isEmpty() ? QStringLiteral("Sheet") : clean;
}

TXlsxSheet& TXlsxWorkbook::Add(const QString& name, bool chart)
{
    const QString base = CleanSheetName(name);
    QString candidate = base;
    for (int n = 2; Sheet(candidate); ++n) {
        const QString suffix = QString::number(n);
        candidate = base.left(31 - int(suffix.size())) + suffix;
    }
    FSheets.push_back(std::unique_ptr<TXlsxSheet>(new TXlsxSheet(this, candidate, chart)));
    TXlsxSheet& sheet = *FSheets.back();
    if (FWriter && !chart) sheet.FWritten = workbook_add_worksheet(FWriter->Book, FWriter->Hold(candidate));
    return sheet;
}

TXlsxSheet& TXlsxWorkbook::AddSheet(const QString& name) { return Add(name, false); }
TXlsxSheet& TXlsxWorkbook::AddChartSheet(const QString& name) { return Add(name, true); }

TXlsxSheet* TXlsxWorkbook::Sheet(const QString& name)
{
    for (auto& s : FSheets)
        if (s->Name().compare(name, Qt::CaseInsensitive) == 0) return s.get();
    return nullptr;
}

void TXlsxWorkbook::RemoveSheet(const QString& name)
{
    if (FWriter) return;
    std::erase_if(FSheets, [&name](const auto& s) { return s->Name().compare(name, Qt::CaseInsensitive) == 0; });
}

double TXlsxWorkbook::TextWidthPoints(const QString& text, const QString& fontName, double size, bool bold)
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // A font is looked up once: the streamed sheets measure every cell as it leaves.
        // and a column's texts repeat (names, dates, "Yes"), so their widths are kept too.
        struct TMeasured {
            QFontMetricsF Metrics;
            std::unordered_map<QString, double> Widths;
        };
        static std::unordered_map<QString, TMeasured> known;
        // Cells of one column come in one font: the last font is found without a key.
        static TMeasured* last = nullptr;
        static QString lastName;
        static double lastSize = 0;
        static bool lastBold = false;
        if (!last || lastSize != size || lastBold != bold || lastName != fontName) {
            const QString key =
                fontName + QLatin1Char('/') + QString::number(size) + (bold ? QLatin1Char('b') : QLatin1Char('n'));
            auto it = known.find(key);
            if (it == known.end()) {
                // Carlito stands in for Calibri with the same widths.
                QFont font(fontName == QLatin1String("Calibri") ? QStringLiteral("Carlito") : fontName);
                font.setPointSizeF(size);
                font.setBold(bold);
                it = known.emplace(key, TMeasured{QFontMetricsF(font), {}}).first;
            }
            last = &it->second;
            lastName = fontName;
            lastSize = size;
            lastBold = bold;
        }
        TMeasured& m = *last;
        if (const auto w = m.Widths.find(text); w != m.Widths.end()) return w->second;
        if (m.Widths.size() > 1024) m.Widths.clear();
        // Metrics come in the screen's pixels; bring them back to points.
        const double points = m.Metrics.horizontalAdvance(text) * 72.0 / 96.0 * 96.0 / std::max(1.0, m.Metrics.fontDpi());
        m.Widths.emplace(text, points);
        return points;
    }
    return text.size() * size * (bold ? 0.56 : 0.52);
}

namespace {

void WriteCell(TXlsxWorkbook::TWriter&, lxw_worksheet*, int, int, const TXlsxCell&, lxw_format*);

}  // namespace

bool TXlsxWorkbook::BeginStreaming(const QString& path, QString* error)
{
    const QFileInfo info(path);
    if (!info.absoluteDir().exists() || info.isDir()) {
        if (error) *error = QStringLiteral("The folder does not exist or the name is a folder");
        return false;
    }
    auto writer = std::make_unique<TWriter>();
    writer->Path = QFile::encodeName(path);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    writer->Book = workbook_new_opt(writer->Path.constData(), &options);
    if (!writer->Book) {
        if (error) *error = QStringLiteral("The file cannot be created");
        return false;
    }
    FWriter = std::move(writer);
    FStreamPath = path;
    return true;
}

void TXlsxSheet::FlushBefore(int row)
{
    if (!FBook->FWriter || !FWritten) return;
    // A row's height goes out before its cells: the file is written in row order.
    for (auto h = FRowHeights.lower_bound(FFlushedBefore); h != FRowHeights.end() && h->first < row; ++h)
        if (FRows.find(h->first) == FRows.end())
            worksheet_set_row(LxwSheet(FWritten), lxw_row_t(h->first - 1), h->second, nullptr);
    for (auto it = FRows.begin(); it != FRows.end() && it->first < row;) {
        if (const auto h = FRowHeights.find(it->first); h != FRowHeights.end())
            worksheet_set_row(LxwSheet(FWritten), lxw_row_t(h->first - 1), h->second, nullptr);
        for (const auto& [col, cell] : it->second) {
            const TXlsxFormat f = Effective(it->first, col, cell);
            WriteCell(*FBook->FWriter, LxwSheet(FWritten), it->first, col, cell, FBook->FWriter->FormatOf(f));
            // Measured now: AutoFit cannot see the row once it is gone.
            const QString text = MeasuredText(cell, f);
            if (!text.isEmpty()) {
                double& best = it->first <= FlushedTopRows ? FFlushedTopWidest[it->first][col] : FFlushedWidest[col];
                best = std::max(best, TXlsxWorkbook::TextWidthPoints(text, f.FontName.value_or(QStringLiteral("Calibri")),
                                                                     f.FontSize.value_or(11.0), f.Bold.value_or(false)));
            }
        }
        it = FRows.erase(it);
    }
    FFlushedBefore = std::max(FFlushedBefore, row);
}

namespace {

void WriteCell(TXlsxWorkbook::TWriter& w, lxw_worksheet* ws, int row, int col, const TXlsxCell& c, lxw_format* f)
{
    const lxw_row_t r = lxw_row_t(row - 1);
    const lxw_col_t k = lxw_col_t(col - 1);
    switch (c.Type) {
    case TXlsxCell::Blank:
        if (f) worksheet_write_blank(ws, r, k, f);
        break;
    case TXlsxCell::Text: worksheet_write_string(ws, r, k, c.Value.toUtf8().constData(), f); break;
    case TXlsxCell::Number: worksheet_write_number(ws, r, k, c.NumberValue, f); break;
    case TXlsxCell::Date: worksheet_write_number(ws, r, k, ExcelSerial(c.DateValue), f); break;
    case TXlsxCell::Formula:
        if (c.TextResult)
            worksheet_write_formula_str(ws, r, k, c.Value.toUtf8().constData(), f, c.Value2.toUtf8().constData());
        else
            worksheet_write_formula_num(ws, r, k, c.Value.toUtf8().constData(), f, c.NumberValue);
        break;
    }
    (void)w;
}

QString Absolute(const QString& sheet, const QString& a1)
{
    const TRange r = ParseRange(a1);
    QString quoted = sheet;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("='%1'!$%2$%3:$%4$%5")
        .arg(quoted, ColumnLetters(r.Col1))
        .arg(r.Row1)
        .arg(ColumnLetters(r.Col2))
        .arg(r.Row2);
}

}  // namespace

bool TXlsxWorkbook::SaveAs(const QString& path, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    const QFileInfo info(path);
    if (!info.absoluteDir().exists()) return fail(QStringLiteral("The folder does not exist"));
    if (info.isDir()) return fail(QStringLiteral("The name is a folder"));
    if (FWriter && QFileInfo(FStreamPath).absoluteFilePath() != info.absoluteFilePath())
        return fail(QStringLiteral("The workbook is being written to another file"));

    std::unique_ptr<TWriter> w = std::move(FWriter);
    if (!w) {
        w = std::make_unique<TWriter>();
        w->Path = QFile::encodeName(path);
        w->Book = workbook_new(w->Path.constData());
        if (!w->Book) return fail(QStringLiteral("The file cannot be created"));
    }
    lxw_workbook* book = w->Book;

    std::vector<std::pair<TXlsxSheet*, lxw_chartsheet*>> charts;
    for (auto& s : FSheets) {
        if (s->FChart) {
            charts.emplace_back(s.get(), workbook_add_chartsheet(book, w->Hold(s->Name())));
            continue;
        }
        lxw_worksheet* ws = s->FWritten ? LxwSheet(s->FWritten) : workbook_add_worksheet(book, w->Hold(s->Name()));
        s->FWritten = ws;
        if (s->Landscape)
            worksheet_set_landscape(ws);
        else
            worksheet_set_portrait(ws);
        if (s->FitToPagesWide > 0) worksheet_fit_to_pages(ws, uint16_t(s->FitToPagesWide), 0);
        worksheet_set_margins(ws, -1, -1, s->TopMargin, s->BottomMargin);
        if (s->PrintTitleFirstRow > 0)
            worksheet_repeat_rows(ws, lxw_row_t(s->PrintTitleFirstRow - 1), lxw_row_t(s->PrintTitleLastRow - 1));
        if (!s->CenterFooter.isEmpty())
            worksheet_set_footer(ws, (QStringLiteral("&C") + s->CenterFooter).toUtf8().constData());
        std::map<int, double> widths = s->FColumnWidths;
        for (const auto& [col, fmt] : s->FColumnFormats) widths.emplace(col, LXW_DEF_COL_WIDTH);
        for (const auto& [col, width] : widths) {
            const auto f = s->FColumnFormats.find(col);
            worksheet_set_column(ws, lxw_col_t(col - 1), lxw_col_t(col - 1), width,
                                 f == s->FColumnFormats.end() ? nullptr : w->FormatOf(f->second));
        }
        for (const auto& [row, height] : s->FRowHeights)
            if (row >= s->FFlushedBefore) worksheet_set_row(ws, lxw_row_t(row - 1), height, nullptr);
        for (const auto& [row, cells] : s->FRows)
            for (const auto& [col, cell] : cells)
                WriteCell(*w, ws, row, col, cell, w->FormatOf(s->Effective(row, col, cell)));
        if (s->FSelRow > 0)
            worksheet_set_selection(ws, lxw_row_t(s->FSelRow - 1), lxw_col_t(s->FSelCol - 1),
                                    lxw_row_t(s->FSelRow - 1), lxw_col_t(s->FSelCol - 1));
        if (!s->FPicture.isEmpty()) {
            lxw_image_options options{};
            // Pictures are placed at 96 pixels an inch: points * 4 / 3 pixels.
            options.x_scale = s->FPicW * 4.0 / 3.0 / s->FPicPixW;
            options.y_scale = s->FPicH * 4.0 / 3.0 / s->FPicPixH;
            worksheet_insert_image_buffer_opt(ws, lxw_row_t(s->FPicRow - 1), lxw_col_t(s->FPicCol - 1),
                                              reinterpret_cast<const unsigned char*>(s->FPicture.constData()),
                                              size_t(s->FPicture.size()), &options);
        }
        if (s->FProtected) {
            lxw_protection options{};
            worksheet_protect(ws, s->FPassword.isEmpty() ? nullptr : w->Hold(s->FPassword), &options);
        }
        if (s->Name().compare(FActive, Qt::CaseInsensitive) == 0) worksheet_activate(ws);
    }
    for (auto& [s, cs] : charts) {
        lxw_chart* chart = workbook_add_chart(book, LXW_CHART_COLUMN_STACKED);
        for (const TChartSeries& ser : s->FChartSeries) {
            const QString dataSheet = FSheets.front()->Name();
            lxw_chart_series* series = chart_add_series(chart, w->Hold(Absolute(dataSheet, s->FChartCategories)),
                                                        w->Hold(Absolute(dataSheet, ser.ValuesRange)));
            const TRange n = ParseRange(ser.NameRange);
            chart_series_set_name_range(series, w->Hold(dataSheet), lxw_row_t(n.Row1 - 1), lxw_col_t(n.Col1 - 1));
        }
        if (!s->FChartTitle.isEmpty()) chart_title_set_name(chart, w->Hold(s->FChartTitle));
        chartsheet_set_chart(cs, chart);
        if (s->Name().compare(FActive, Qt::CaseInsensitive) == 0) chartsheet_activate(cs);
    }

    const lxw_error result = workbook_close(book);
    w->Book = nullptr;
    FStreamPath.clear();
    if (result != LXW_NO_ERROR) {
        QFile::remove(path);
        return fail(QString::fromUtf8(lxw_strerror(result)));
    }
    return true;
}

}  // namespace qvn::xlsx
