#include "platform/report/Render.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QFile>
#include <QHash>
#include <QPaintEngine>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTextLayout>
#include <QUrl>
#include <cmath>
#include <memory>
#include <optional>

#include "platform/report/Report.h"
#include "platform/xlsx/Workbook.h"

#include <algorithm>

namespace qvn::report {
namespace {

QFont DeviceFont(const TppFont& f, double dpi, const QPaintDevice* dev) {
    QFont q = ToQFont(f);
    const double devDpi = dev ? dev->logicalDpiY() : 72.0;
    q.setPointSizeF(q.pointSizeF() * dpi / devDpi);
    return q;
}

// A report font at one scale of the device: the fields the device font is made from.
struct DeviceFontKey {
    QString Name;
    double Size;
    bool Bold, Italic, Underline;
    double Scale;
    bool operator==(const DeviceFontKey&) const = default;
};
size_t qHash(const DeviceFontKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.Name, k.Size, k.Bold, k.Italic, k.Underline, k.Scale);
}

// A line of text laid out once in the painter's font on its device, its shaped glyphs kept.
// Screens redraw the same texts page after page and preview after preview; shaping them is a
// third of drawing them.
struct ShapedKey {
    QFont Font;
    int DpiX, DpiY;
    QString Text;
    bool operator==(const ShapedKey&) const = default;
};
size_t qHash(const ShapedKey& k, size_t seed = 0) { return qHashMulti(seed, k.Font, k.DpiX, k.DpiY, k.Text); }
constexpr qsizetype kMaxShapedKept = 4096;

/// A screen or a PDF (a CUPS printer's too) draws the kept lines: a kept line hands the PDF
/// writer the glyphs, places and characters drawText would, so the document reads, searches
/// and copies as before, and each ticket printed reuses the shapes of the one before.
/// Left-to-right text without control characters only, and no decoration: the rest goes
/// through drawText as it always did.
bool ShapesKept(const QPainter& p, const TppFont& f) {
    const QPaintEngine* engine = p.paintEngine();
    const bool kept = engine && (engine->type() == QPaintEngine::Raster || engine->type() == QPaintEngine::Pdf);
    if (!kept || f.Underline || !p.device()) return false;
    // Moved by whole pixels at most, as the viewer's page picture is: glyphs then land on
    // the same fractions of a pixel both ways.
    const QTransform& t = p.transform();
    return t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy());
}
bool PlainLine(const QString& line) {
    for (QChar ch : line)
        if (ch.unicode() < 0x20 || ch.unicode() >= 0x0590) return false;
    return true;
}

/// A coordinate cut to Qt's 1/64 pixel, as its text drawing cuts it.
double Cut(double v) { return double(int(v * 64.0)) / 64.0; }

/// Draws the line with its baseline starting at `at`, as drawText(at, line) draws it.
void DrawKeptLine(QPainter& p, const QString& line, QPointF at) {
    static thread_local QHash<ShapedKey, std::shared_ptr<QTextLayout>> kept;
    // The painter's own font: the one drawText would shape with, resolved for its device.
    const ShapedKey key{p.font(), p.device()->logicalDpiX(), p.device()->logicalDpiY(), line};
    auto it = kept.constFind(key);
    if (it == kept.constEnd()) {
        if (kept.size() >= kMaxShapedKept) kept.clear();
        auto layout = std::make_shared<QTextLayout>(line, key.Font, p.device());
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setTextDirection(Qt::LeftToRight);
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        layout->beginLayout();
        layout->createLine();
        layout->endLayout();
        it = kept.insert(key, layout);
    }
    const QTextLayout& layout = **it;
    if (layout.lineCount() != 1) {
        p.drawText(at, line);
        return;
    }
    // drawText puts the baseline at y as the device sees it, cut to the 1/64 pixel; the
    // layout cuts its own top and adds the line's ascent (a whole 1/64 pixel count).
    const double dy = p.transform().dy();
    const double baseline = Cut(dy + at.y()) - dy;
    layout.draw(&p, QPointF(at.x(), baseline - layout.lineAt(0).ascent()));
}

// The report font this page's drawing last gave the painter, with its line metrics: rows
// of one column repeat their font, and building the cache key, setting the font and
// looking its metrics up again for each of them cost as much as the drawing.
// The text colour as well: a pen set for each text cost more than the line it drew.
struct TextFontState {
    const TppFont* Font = nullptr;
    double LineHeight = 0;
    double Ascent = 0;
    std::optional<QColor> Pen;  // unknown after a shape or line set its own
};

/// The rows of the painter's coordinates that reach its device, or nothing when every row
/// may: a screen's page picture holds only the part of the page the window shows.
std::optional<std::pair<double, double>> SeenRows(const QPainter& p) {
    const QPaintEngine* engine = p.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !p.device()) return std::nullopt;
    const QTransform& t = p.transform();
    if (t.type() > QTransform::TxTranslate) return std::nullopt;
    QRectF seen(0, 0, p.device()->width(), p.device()->height());
    seen.translate(-t.dx(), -t.dy());
    if (p.hasClipping()) seen &= p.clipBoundingRect();
    return std::make_pair(seen.top(), seen.bottom());
}

void DrawText(QPainter& p, const TppDrawCommand& c, const QString* pageNo, const QString* pageCount, double dpi,
              QPointF o, TextFontState& fontSet, const std::optional<std::pair<double, double>>& rows) {
    auto X = [&](double in) { return o.x() + in * dpi; };
    auto Y = [&](double in) { return o.y() + in * dpi; };
    if (!c.Transparent) p.fillRect(QRectF(X(c.Rect.left()), Y(c.Rect.top()), c.Rect.width() * dpi, c.Rect.height() * dpi), c.BackColor);
    if (!fontSet.Font || !(*fontSet.Font == c.Font)) {
        static thread_local QHash<DeviceFontKey, QFont> fonts;
        const DeviceFontKey key{c.Font.Name, c.Font.Size, c.Font.Bold, c.Font.Italic, c.Font.Underline,
                                dpi / (p.device() ? p.device()->logicalDpiY() : 72)};
        auto it = fonts.constFind(key);
        if (it == fonts.constEnd()) it = fonts.insert(key, DeviceFont(c.Font, dpi, p.device()));
        p.setFont(*it);
        fontSet = {&c.Font, LineHeight(c.Font), Ascent(c.Font)};
    }
    if (fontSet.Pen != c.Font.Color) {
        p.setPen(c.Font.Color);
        fontSet.Pen = c.Font.Color;
    }
    const bool keepShapes = ShapesKept(p, c.Font);
    const double lh = fontSet.LineHeight, asc = fontSet.Ascent;
    for (int i = 0; i < c.Lines.size(); ++i) {
        // A line out of sight draws nothing: a line height of room either way leaves
        // accents and descenders their pixels.
        const double baseline = Y(c.Rect.top() + i * lh + asc);
        if (rows && (baseline + 2 * lh * dpi + 2 < rows->first || baseline - 2 * lh * dpi - 2 > rows->second)) continue;
        QString line = c.Lines[i];
        if (c.PageCountText && pageNo && pageCount) line.replace("%2", *pageCount);
        double x = c.Rect.left();
        if (c.Alignment != TppAlignment::Left) {
            const double w = TextWidth(c.Font, line);
            x = c.Alignment == TppAlignment::Right ? c.Rect.right() - w : c.Rect.left() + (c.Rect.width() - w) / 2;
        }
        const QPointF at(X(x), baseline);
        if (keepShapes && !line.isEmpty() && PlainLine(line))
            DrawKeptLine(p, line, at);
        else
            p.drawText(at, line);
    }
}

}  // namespace

void RenderPage(QPainter& p, const TppPageList& pages, int index, double dpi, QPointF o) {
    if (index < 0 || index >= static_cast<int>(pages.Pages.size())) return;
    const TppPage& page = pages.Pages[index];
    const QString pageNo = QString::number(page.PageNo);
    const QString pageCount = QString::number(pages.Pages.size());
    auto R = [&](const QRectF& r) { return QRectF(o.x() + r.left() * dpi, o.y() + r.top() * dpi, r.width() * dpi, r.height() * dpi); };
    TextFontState fontSet;
    const std::optional<std::pair<double, double>> rows = SeenRows(p);
    for (const TppDrawCommand& c : page.Commands) {
        if (c.Kind != TppDrawKind::Text) {
            fontSet.Pen.reset();
            // Pens at most a few points wide, and antialiased edges, stay within a few pixels.
            const QRectF r = R(c.Rect).normalized();
            const double room = std::max(4.0, c.PenWidth / 72.0 * dpi + 2);
            if (rows && (r.bottom() + room < rows->first || r.top() - room > rows->second)) continue;
        }
        switch (c.Kind) {
        case TppDrawKind::Text:
            DrawText(p, c, &pageNo, &pageCount, dpi, o, fontSet, rows);
            break;
        case TppDrawKind::Shape: {
            QPen pen(c.PenColor);
            pen.setWidthF(c.PenWidth / 72.0 * dpi);
            p.setPen(c.PenClear ? QPen(Qt::NoPen) : pen);
            p.setBrush(c.BrushClear ? QBrush(Qt::NoBrush) : QBrush(c.BrushColor));
            const QRectF r = R(c.Rect);
            switch (c.ShapeType) {
            case TppShapeType::Ellipse: case TppShapeType::Circle: p.drawEllipse(r); break;
            case TppShapeType::RoundRect: p.drawRoundedRect(r, 0.08 * dpi, 0.08 * dpi); break;
            default: p.drawRect(r); break;
            }
            p.setBrush(Qt::NoBrush);
            break;
        }
        case TppDrawKind::Line: {
            QPen pen(c.PenColor);
            pen.setWidthF(std::max(0.1, c.PenWidth) / 72.0 * dpi);
            p.setPen(pen);
            const QRectF r = R(c.Rect);
            p.drawLine(r.topLeft(), r.bottomRight());
            break;
        }
        case TppDrawKind::Image:
            p.drawImage(R(c.Rect), c.Image);
            break;
        case TppDrawKind::CheckBox: {
            const double s = std::min(c.Rect.width(), c.Rect.height());
            const QRectF r = R(QRectF(c.Rect.left(), c.Rect.top(), s, s));
            QPen pen(c.PenColor);
            pen.setWidthF(1.0 / 72 * dpi);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawRect(r);
            if (c.Checked) {
                p.drawLine(r.topLeft(), r.bottomRight());
                p.drawLine(r.topRight(), r.bottomLeft());
            }
            break;
        }
        }
    }
}

QList<int> SelectPages(const TppPageList& pages, const TppPrintRequest& req) {
    QList<int> out;
    const int n = static_cast<int>(pages.Pages.size());
    QList<int> wanted;
    if (req.PageList.isEmpty()) for (int i = 1; i <= n; ++i) wanted << i;
    else wanted = req.PageList;
    for (int no : wanted) {
        if (no < 1 || no > n) continue;
        if (req.Pages == TppPrintRequest::OddPages && no % 2 == 0) continue;
        if (req.Pages == TppPrintRequest::EvenPages && no % 2 == 1) continue;
        out << no - 1;
    }
    return out;
}

namespace {
// Qt's CUPS print engine (PPK_CupsOptions of QCUPSSupport) passes the name/value pairs
// under this key to cupsPrintFile as the job's options; other engines ignore it.
constexpr auto kCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

void SetCupsJobOption(QPrinter& printer, const QString& name, const QString& value)
{
    QStringList opts = printer.printEngine()->property(kCupsOptions).toStringList();
    qsizetype i = 0;
    while (i + 1 < opts.size() && opts[i] != name)
        i += 2;
    if (i + 1 < opts.size())
        opts[i + 1] = value;
    else
        opts << name << value;
    printer.printEngine()->setProperty(kCupsOptions, opts);
}

QPageLayout LayoutFor(const TppPageList& pages) {
    const bool landscape = pages.PaperWidth > pages.PaperHeight;
    const QSizeF portrait = landscape ? QSizeF(pages.PaperHeight, pages.PaperWidth)
                                      : QSizeF(pages.PaperWidth, pages.PaperHeight);
    return QPageLayout(QPageSize(portrait, QPageSize::Inch, QString(), QPageSize::ExactMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}
}  // namespace

bool WritePdf(const TppPageList& pages, const TppPrintRequest& req) {
    QFile probe(req.FileName);
    if (req.FileName.isEmpty() || !probe.open(QIODevice::WriteOnly)) return false;
    probe.close();
    // A document still to be finished is kept in memory: the file is written once.
    QBuffer written;
    written.open(QIODevice::WriteOnly);
    std::unique_ptr<QPdfWriter> writer =
        req.FinishPdf ? std::make_unique<QPdfWriter>(&written) : std::make_unique<QPdfWriter>(req.FileName);
    QPdfWriter& w = *writer;
    w.setResolution(1200);
    w.setPageLayout(LayoutFor(pages));
    w.setTitle(req.PdfTitle.isEmpty() ? req.DocumentName : req.PdfTitle);
    w.setCreator(req.PdfCreator);
    QPainter p;
    if (!p.begin(&w)) return false;
    p.setRenderHint(QPainter::Antialiasing, false);
    bool first = true;
    for (int idx : SelectPages(pages, req)) {
        if (!first) w.newPage();
        first = false;
        RenderPage(p, pages, idx, w.resolution());
    }
    if (!p.end()) return false;
    if (!req.FinishPdf) return true;
    QByteArray pdf = written.buffer();
    req.FinishPdf(pdf);
    return probe.open(QIODevice::WriteOnly) && probe.write(pdf) == pdf.size() && probe.flush();
}

bool PrintPages(const TppPageList& pages, const TppPrintRequest& req) {
    QPrinter printer(QPrinter::HighResolution);
    if (!req.PrinterName.isEmpty() && req.PrinterName != "Default") printer.setPrinterName(req.PrinterName);
    if (!printer.isValid()) return false;
    printer.setFullPage(true);
    // The report places every item itself, so a chosen paper keeps no margins.
    printer.setPageLayout(req.PageLayout ? QPageLayout(req.PageLayout->pageSize(), req.PageLayout->orientation(),
                                                       QMarginsF(0, 0, 0, 0))
                                         : LayoutFor(pages));
    printer.setDocName(req.DocumentName);
    printer.setCopyCount(std::max(1, req.Copies));
    printer.setCollateCopies(req.Collate);
    // The tray is the PPD's InputSlot choice; a queue whose PPD has no such tray
    // prints from its default one.
    if (!req.BinName.trimmed().isEmpty())
        SetCupsJobOption(printer, QStringLiteral("InputSlot"), req.BinName.trimmed());
    QPainter p;
    if (!p.begin(&printer)) return false;
    bool first = true;
    const double dpi = printer.resolution();
    for (int idx : SelectPages(pages, req)) {
        if (!first && !printer.newPage()) return false;
        first = false;
        RenderPage(p, pages, idx, dpi);
    }
    return p.end();
}

// ---- file devices ---------------------------------------------------------------

const QList<TppFileDevice>& FileDevices() {
    static const QList<TppFileDevice> devices = {
        {"PDFFile", "PDF File", "pdf", "PDF files (*.pdf)"},
        {"XLSReport", "XLS File", "xlsx", "Excel workbooks (*.xlsx)"},
        {"PNGFile", "PNG Picture", "png", "PNG pictures (*.png)"},
        {"JPEGFile", "JPEG Picture", "jpg", "JPEG pictures (*.jpg *.jpeg)"},
        {"BMPFile", "BMP Picture", "bmp", "Bitmap pictures (*.bmp)"},
    };
    return devices;
}

const TppFileDevice* FileDeviceNamed(const QString& name) {
    for (const TppFileDevice& d : FileDevices())
        if (d.Name == name) return &d;
    return nullptr;
}

QString PictureFileName(const QString& fileName, int pageNo) {
    const QFileInfo fi(fileName);
    const QString suffix = fi.suffix().isEmpty() ? QString() : "." + fi.suffix();
    return QDir(fi.path()).filePath(fi.completeBaseName() + "_" + QString::number(pageNo) + suffix);
}

bool WritePictures(const TppPageList& pages, const TppPrintRequest& req, QStringList* written) {
    const TppFileDevice* device = FileDeviceNamed(req.DeviceType);
    if (req.FileName.isEmpty() || !device) return false;
    const char* format = req.DeviceType == "JPEGFile" ? "JPEG" : req.DeviceType == "BMPFile" ? "BMP" : "PNG";
    // Sharp enough to read the smallest print on screen, small enough for a mail.
    constexpr double dpi = 150;
    for (int idx : SelectPages(pages, req)) {
        QImage image(int(std::lround(pages.PaperWidth * dpi)), int(std::lround(pages.PaperHeight * dpi)),
                     QImage::Format_RGB32);
        image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
        image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
        image.fill(Qt::white);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setRenderHint(QPainter::TextAntialiasing, true);
            RenderPage(p, pages, idx, dpi);
        }
        const QString file = PictureFileName(req.FileName, pages.Pages[size_t(idx)].PageNo);
        if (!image.save(file, format)) return false;
        if (written) *written << file;
    }
    return true;
}

namespace {

// A printed number as a sheet keeps it: digits with thousands separators and a point,
// a leading minus.  Codes with leading zeros stay texts, as their zeros are meant.
std::optional<double> PrintedNumber(const QString& text) {
    static const QRegularExpression number(QStringLiteral("^-?(\\d{1,3}(,\\d{3})+|\\d+)?(\\.\\d+)?$"));
    const QString t = text.trimmed();
    if (t.isEmpty() || t == "-" || t == "." || !number.match(t).hasMatch()) return std::nullopt;
    const QString digits = t.startsWith('-') ? t.mid(1) : t;
    if (digits.size() > 1 && digits.startsWith('0') && digits[1] != '.') return std::nullopt;
    bool ok = false;
    const double v = QString(t).remove(',').toDouble(&ok);
    if (!ok) return std::nullopt;
    return v;
}

}  // namespace

bool WriteXls(const TppPageList& pages, const TppPrintRequest& req, const QString& sheetName) {
    if (req.FileName.isEmpty()) return false;
    struct Item {
        double Top, Left;
        QString Text;
    };
    // Items this close share a printed line or a column: a band's items are placed by hand.
    constexpr double tolerance = 0.05;  // inches
    const QList<int> selected = SelectPages(pages, req);
    const QString pageCount = QString::number(pages.Pages.size());
    std::vector<std::vector<Item>> perPage;
    std::vector<double> lefts;
    for (int idx : selected) {
        std::vector<Item> items;
        for (const TppDrawCommand& c : pages.Pages[size_t(idx)].Commands) {
            if (c.Kind != TppDrawKind::Text) continue;
            QStringList lines = c.Lines;
            if (c.PageCountText)
                for (QString& l : lines) l.replace("%2", pageCount);
            while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
            const QString text = lines.join('\n');
            if (text.trimmed().isEmpty()) continue;
            items.push_back({c.Rect.top(), c.Rect.left(), text});
            lefts.push_back(c.Rect.left());
        }
        std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.Top < b.Top; });
        perPage.push_back(std::move(items));
    }
    std::sort(lefts.begin(), lefts.end());
    std::vector<double> columns;  // the left edge of each column
    for (double l : lefts)
        if (columns.empty() || l > columns.back() + tolerance) columns.push_back(l);
    auto columnOf = [&](double left) {
        const auto it = std::upper_bound(columns.begin(), columns.end(), left + tolerance);
        return int(it - columns.begin());  // counted from 1
    };

    qvn::xlsx::TXlsxWorkbook book;
    qvn::xlsx::TXlsxSheet& sheet = book.AddSheet(sheetName.trimmed().isEmpty() ? QStringLiteral("Report") : sheetName);
    int row = 0;
    for (const std::vector<Item>& items : perPage) {
        size_t i = 0;
        while (i < items.size()) {
            ++row;
            const double lineTop = items[i].Top;
            std::vector<Item> line;
            while (i < items.size() && items[i].Top <= lineTop + tolerance) line.push_back(items[i++]);
            std::stable_sort(line.begin(), line.end(), [](const Item& a, const Item& b) { return a.Left < b.Left; });
            std::map<int, QString> cells;
            for (const Item& it : line) {
                QString& cell = cells[columnOf(it.Left)];
                cell = cell.isEmpty() ? it.Text : cell + " " + it.Text;
            }
            for (const auto& [col, text] : cells) {
                if (const std::optional<double> v = PrintedNumber(text))
                    sheet.SetNumber(row, col, *v);
                else
                    sheet.SetText(row, col, text);
            }
        }
    }
    for (size_t c = 0; c < columns.size(); ++c) {
        const double room = c + 1 < columns.size() ? columns[c + 1] - columns[c] : 1.5;
        sheet.SetColumnWidth(int(c) + 1, std::max(2.0, qvn::xlsx::TXlsxSheet::WidthCharacters(room * 72)));
    }
    return book.SaveAs(req.FileName);
}

// ---- printing a report ----------------------------------------------------------

std::function<bool(TppReport*, TppPrintRequest&)>& TppReport::PrintDialogFactory() {
    static std::function<bool(TppReport*, TppPrintRequest&)> f;
    return f;
}

std::function<void(TppReport*)>& TppReport::PreviewFactory() {
    static std::function<void(TppReport*)> f;
    return f;
}

TppPrintResult TppReport::Print() {
    TppPrintRequest req = PrinterSetup;
    if (ShowPrintDialog && PrintDialogFactory() && !PrintDialogFactory()(this, req)) return TppPrintResult::Cancelled;
    return Print(req);
}

TppPrintResult TppReport::Print(const TppPrintRequest& request) {
    if (Generating) return TppPrintResult::Failed;
    if (PrePrintHook && !PrePrintHook(this)) return TppPrintResult::Cancelled;
    const QString device = request.DeviceType.isEmpty() ? QString("Printer") : request.DeviceType;
    TppGenerateOptions opt;
    opt.DeviceType = device;
    opt.Yield = BackgroundPrintingActive;
    WrittenFiles.clear();
    std::shared_ptr<TppPageList> pages;
    const QString before = DeviceType;
    pages = Generate(opt);
    DeviceType = before;
    if (!pages->Complete) return TppPrintResult::Cancelled;
    bool ok = false;
    QStringList written;
    if (device == "PDFFile") {
        ok = WritePdf(*pages, request);
        written << request.FileName;
    } else if (device == "XLSReport") {
        ok = WriteXls(*pages, request, request.DocumentName.isEmpty() ? Name : request.DocumentName);
        written << request.FileName;
    } else if (FileDeviceNamed(device)) {
        ok = WritePictures(*pages, request, &written);
    } else {
        ok = PrintPages(*pages, request);
    }
    if (!ok) return TppPrintResult::Failed;
    if (FileDeviceNamed(device)) WrittenFiles = written;
    if (OnPrintingComplete) OnPrintingComplete(this);
    return TppPrintResult::Completed;
}

TppPrintResult TppReport::PrintToPdf(const QString& fileName) {
    TppPrintRequest req = PrinterSetup;
    req.DeviceType = "PDFFile";
    req.FileName = fileName;
    return Print(req);
}

}  // namespace qvn::report

namespace qvn::report {

namespace {

/// The PPD of a CUPS queue as its scheduler serves it (GET /printers/NAME.ppd), over the
/// scheduler's local socket or TCP, as CUPS_SERVER says; empty when it cannot be had.
QByteArray FetchPpd(const QString& printer)
{
    QString server = qEnvironmentVariable("CUPS_SERVER").trimmed();
    if (server.isEmpty()) server = QFile::exists(QStringLiteral("/run/cups/cups.sock")) ? QStringLiteral("/run/cups/cups.sock")
                                                                                      : QStringLiteral("localhost");
    std::unique_ptr<QIODevice> link;
    if (server.startsWith(u'/')) {
        auto* local = new QLocalSocket;
        link.reset(local);
        local->connectToServer(server);
        if (!local->waitForConnected(3000)) return {};
    } else {
        auto* tcp = new QTcpSocket;
        link.reset(tcp);
        const qsizetype colon = server.lastIndexOf(u':');
        const int port = colon > 0 ? server.mid(colon + 1).toInt() : 631;
        tcp->connectToHost(colon > 0 ? server.left(colon) : server, quint16(port > 0 ? port : 631));
        if (!tcp->waitForConnected(3000)) return {};
    }
    link->write("GET /printers/" + QUrl::toPercentEncoding(printer) + " HTTP/1.0\r\nHost: localhost\r\n\r\n");
    QByteArray reply;
    QElapsedTimer clock;
    clock.start();
    auto* local = qobject_cast<QLocalSocket*>(link.get());
    auto* tcp = qobject_cast<QTcpSocket*>(link.get());
    while (clock.elapsed() < 5000) {
        const bool more = local ? local->waitForReadyRead(500) : tcp->waitForReadyRead(500);
        reply += link->readAll();
        const bool open = local ? local->state() == QLocalSocket::ConnectedState
                                : tcp->state() == QAbstractSocket::ConnectedState;
        if (!more && !open) break;
    }
    reply += link->readAll();
    const qsizetype body = reply.indexOf("\r\n\r\n");
    if (!reply.startsWith("HTTP/") || !reply.left(body).split(' ').value(1).startsWith("200") || body < 0) return {};
    return reply.mid(body + 4);
}

}  // namespace

QStringList PrinterBinNames(const QString& printerName)
{
    // Qt keeps a printer's input slots to itself: they are the choices of the queue's
    // InputSlot option in the PPD its scheduler serves ("*InputSlot Tray1/Tray 1: ...").
    QString name = printerName.trimmed();
    if (name.isEmpty() || name.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0)
        name = QPrinterInfo::defaultPrinterName();
    if (name.isEmpty()) return {};
    QStringList names;
    static const QRegularExpression choice(QStringLiteral("^\\*InputSlot\\s+([^/:\\s]+)"));
    for (const QByteArray& line : FetchPpd(name + QStringLiteral(".ppd")).split('\n')) {
        const QRegularExpressionMatch m = choice.match(QString::fromLatin1(line));
        if (m.hasMatch() && !names.contains(m.captured(1))) names << m.captured(1);
    }
    return names;
}

}  // namespace qvn::report
