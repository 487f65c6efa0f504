#include "support/XlsxReader.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <zlib.h>

namespace {

quint32 U32(const QByteArray& b, qsizetype at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}
quint16 U16(const QByteArray& b, qsizetype at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return quint16(p[0] | p[1] << 8);
}

bool Inflate(const QByteArray& in, qsizetype size, QByteArray& out)
{
    out.resize(size);
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(size);
    const int rc = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

struct TXf {
    int NumFmt = 0, Font = 0, Fill = 0, Border = 0;
    QString H, V;
    bool Locked = true;
};
struct TFont {
    QString Name;
    double Size = 11;
    bool Bold = false;
    QString Color;
};
struct TBorder {
    QString Style[4], Color[4];
};

QString Rgb(const QXmlStreamAttributes& a)
{
    const QString rgb = a.value(QLatin1String("rgb")).toString();
    return rgb.size() == 8 ? rgb.mid(2).toUpper() : rgb.toUpper();
}

QString BuiltInFormat(int id)
{
    switch (id) {
    case 0: return QStringLiteral("General");
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 14: return QStringLiteral("m/d/yyyy");
    default: return QStringLiteral("builtin:%1").arg(id);
    }
}

}  // namespace

TXlsxReader::TXlsxReader(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        FError = QStringLiteral("cannot open ") + path;
        return;
    }
    const QByteArray zip = file.readAll();
    qsizetype eocd = -1;
    for (qsizetype i = zip.size() - 22; i >= 0 && i >= zip.size() - 65557; --i)
        if (U32(zip, i) == 0x06054b50) {
            eocd = i;
            break;
        }
    if (eocd < 0) {
        FError = QStringLiteral("not a zip file");
        return;
    }
    const int entries = U16(zip, eocd + 10);
    qsizetype at = U32(zip, eocd + 16);
    for (int e = 0; e < entries; ++e) {
        if (U32(zip, at) != 0x02014b50) {
            FError = QStringLiteral("broken central directory");
            return;
        }
        const int method = U16(zip, at + 10);
        const qsizetype csize = U32(zip, at + 20), usize = U32(zip, at + 24);
        const int nlen = U16(zip, at + 28), xlen = U16(zip, at + 30), clen = U16(zip, at + 32);
        const qsizetype local = U32(zip, at + 42);
        const QString name = QString::fromUtf8(zip.mid(at + 46, nlen));
        at += 46 + nlen + xlen + clen;
        const qsizetype data = local + 30 + U16(zip, local + 26) + U16(zip, local + 28);
        const QByteArray raw = zip.mid(data, csize);
        QByteArray content;
        if (method == 0)
            content = raw;
        else if (method != 8 || !Inflate(raw, usize, content)) {
            FError = QStringLiteral("cannot inflate ") + name;
            return;
        }
        FParts.insert(name, content);
    }

    // Shared strings
    QStringList shared;
    {
        QXmlStreamReader x(FParts.value(QStringLiteral("xl/sharedStrings.xml")));
        QString current;
        bool inSi = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("si")) {
                inSi = true;
                current.clear();
            } else if (x.isStartElement() && x.name() == QLatin1String("t") && inSi)
                current += x.readElementText();
            else if (x.isEndElement() && x.name() == QLatin1String("si")) {
                shared << current;
                inSi = false;
            }
        }
    }

    // Styles
    QMap<int, QString> numFmts;
    QList<TFont> fonts;
    QList<QString> fills;
    QList<TBorder> borders;
    QList<TXf> xfs;
    {
        QXmlStreamReader x(FParts.value(QStringLiteral("xl/styles.xml")));
        QString section;
        int edge = -1;
        while (!x.atEnd()) {
            x.readNext();
            const auto n = x.name();
            const auto a = x.attributes();
            if (x.isStartElement()) {
                if (n == QLatin1String("fonts") || n == QLatin1String("fills") || n == QLatin1String("borders") ||
                    n == QLatin1String("cellXfs") || n == QLatin1String("cellStyleXfs"))
                    section = n.toString();
                else if (n == QLatin1String("numFmt"))
                    numFmts.insert(a.value(QLatin1String("numFmtId")).toInt(), a.value(QLatin1String("formatCode")).toString());
                else if (section == QLatin1String("fonts")) {
                    if (n == QLatin1String("font")) fonts << TFont{};
                    else if (n == QLatin1String("b")) fonts.last().Bold = true;
                    else if (n == QLatin1String("sz")) fonts.last().Size = a.value(QLatin1String("val")).toDouble();
                    else if (n == QLatin1String("color")) fonts.last().Color = Rgb(a);
                    else if (n == QLatin1String("name")) fonts.last().Name = a.value(QLatin1String("val")).toString();
                } else if (section == QLatin1String("fills")) {
                    if (n == QLatin1String("fill")) fills << QString();
                    else if (n == QLatin1String("fgColor")) fills.last() = Rgb(a);
                } else if (section == QLatin1String("borders")) {
                    static const QStringList edges{"left", "top", "bottom", "right"};
                    if (n == QLatin1String("border")) borders << TBorder{};
                    else if (edges.contains(n.toString())) {
                        edge = int(edges.indexOf(n.toString()));
                        borders.last().Style[edge] = a.value(QLatin1String("style")).toString();
                    }
                    else if (n == QLatin1String("color") && edge >= 0)
                        borders.last().Color[edge] = Rgb(a);
                } else if (section == QLatin1String("cellXfs")) {
                    if (n == QLatin1String("xf")) {
                        TXf f;
                        f.NumFmt = a.value(QLatin1String("numFmtId")).toInt();
                        f.Font = a.value(QLatin1String("fontId")).toInt();
                        f.Fill = a.value(QLatin1String("fillId")).toInt();
                        f.Border = a.value(QLatin1String("borderId")).toInt();
                        xfs << f;
                    } else if (n == QLatin1String("alignment")) {
                        xfs.last().H = a.value(QLatin1String("horizontal")).toString();
                        xfs.last().V = a.value(QLatin1String("vertical")).toString();
                    } else if (n == QLatin1String("protection"))
                        xfs.last().Locked = a.value(QLatin1String("locked")) != QLatin1String("0");
                }
            } else if (x.isEndElement()) {
                if (n == section) section.clear();
                static const QStringList edges{"left", "top", "bottom", "right"};
                if (edges.contains(n.toString())) edge = -1;
            }
        }
    }

    // Workbook, its relations and print titles
    QMap<QString, QString> rels;
    {
        QXmlStreamReader x(FParts.value(QStringLiteral("xl/_rels/workbook.xml.rels")));
        while (!x.atEnd())
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("Relationship"))
                rels.insert(x.attributes().value(QLatin1String("Id")).toString(),
                            x.attributes().value(QLatin1String("Target")).toString());
    }
    int activeTab = 0;
    QMap<int, QString> titles;
    {
        QXmlStreamReader x(FParts.value(QStringLiteral("xl/workbook.xml")));
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement()) continue;
            const auto a = x.attributes();
            if (x.name() == QLatin1String("workbookView")) activeTab = a.value(QLatin1String("activeTab")).toInt();
            if (x.name() == QLatin1String("sheet")) {
                TReadSheet s;
                s.Name = a.value(QLatin1String("name")).toString();
                const QString target = rels.value(a.value(QLatin1String("r:id")).toString());
                s.Chart = target.startsWith(QLatin1String("chartsheets"));
                s.OddFooter = target;  // the part, replaced below
                FSheets << s;
            }
            if (x.name() == QLatin1String("definedName") &&
                a.value(QLatin1String("name")) == QLatin1String("_xlnm.Print_Titles")) {
                const int sheet = a.value(QLatin1String("localSheetId")).toInt();
                titles.insert(sheet, x.readElementText());
            }
        }
    }
    int chartNo = 0;
    for (int i = 0; i < FSheets.size(); ++i) {
        TReadSheet& s = FSheets[i];
        const QString part = QStringLiteral("xl/") + s.OddFooter;
        s.OddFooter.clear();
        s.PrintTitles = titles.value(i);
        if (i == activeTab) FActiveSheet = s.Name;
        if (s.Chart) {
            s.ChartXml = QString::fromUtf8(FParts.value(QStringLiteral("xl/charts/chart%1.xml").arg(++chartNo)));
            continue;
        }
        QXmlStreamReader x(FParts.value(part));
        TReadCell* cell = nullptr;
        while (!x.atEnd()) {
            x.readNext();
            const auto n = x.name();
            const auto a = x.attributes();
            if (!x.isStartElement()) continue;
            if (n == QLatin1String("selection")) s.ActiveCell = a.value(QLatin1String("activeCell")).toString();
            else if (n == QLatin1String("col")) {
                for (int c = a.value(QLatin1String("min")).toInt(); c <= a.value(QLatin1String("max")).toInt(); ++c)
                    s.ColumnWidths.insert(c, a.value(QLatin1String("width")).toDouble());
            } else if (n == QLatin1String("row") && a.hasAttribute(QLatin1String("ht")))
                s.RowHeights.insert(a.value(QLatin1String("r")).toInt(), a.value(QLatin1String("ht")).toDouble());
            else if (n == QLatin1String("c")) {
                cell = &s.Cells[a.value(QLatin1String("r")).toString()];
                cell->Type = a.value(QLatin1String("t")).toString();
                const TXf xf = xfs.value(a.value(QLatin1String("s")).toInt());
                cell->NumberFormat = numFmts.contains(xf.NumFmt) ? numFmts.value(xf.NumFmt) : BuiltInFormat(xf.NumFmt);
                const TFont font = fonts.value(xf.Font);
                cell->FontName = font.Name;
                cell->FontSize = font.Size;
                cell->Bold = font.Bold;
                cell->FontColor = font.Color;
                cell->Fill = fills.value(xf.Fill);
                const TBorder b = borders.value(xf.Border);
                for (int e = 0; e < 4; ++e) {
                    cell->Border[e] = b.Style[e];
                    cell->BorderColor[e] = b.Color[e];
                }
                cell->HAlign = xf.H;
                cell->VAlign = xf.V;
                cell->Locked = xf.Locked;
            } else if (n == QLatin1String("f") && cell)
                cell->Formula = x.readElementText();
            else if (n == QLatin1String("v") && cell) {
                const QString v = x.readElementText();
                cell->Value = cell->Type == QLatin1String("s") ? shared.value(v.toInt()) : v;
            } else if (n == QLatin1String("t") && cell && cell->Type == QLatin1String("inlineStr")) {
                cell->Value = x.readElementText();
                cell->Type = QStringLiteral("s");
            } else if (n == QLatin1String("pageMargins")) {
                s.TopMargin = a.value(QLatin1String("top")).toDouble();
                s.BottomMargin = a.value(QLatin1String("bottom")).toDouble();
            } else if (n == QLatin1String("pageSetup")) {
                s.Orientation = a.value(QLatin1String("orientation")).toString();
                // Both default to 1 when absent.
                s.FitToWidth = a.hasAttribute(QLatin1String("fitToWidth")) ? a.value(QLatin1String("fitToWidth")).toInt() : 1;
                s.FitToHeight =
                    a.hasAttribute(QLatin1String("fitToHeight")) ? a.value(QLatin1String("fitToHeight")).toInt() : 1;
            } else if (n == QLatin1String("pageSetUpPr")) {
                s.FitToPage = a.value(QLatin1String("fitToPage")) == QLatin1String("1");
            } else if (n == QLatin1String("oddFooter"))
                s.OddFooter = x.readElementText();
            else if (n == QLatin1String("sheetProtection")) {
                s.Protected = true;
                s.Password = a.value(QLatin1String("password")).toString();
            } else if (n == QLatin1String("drawing"))
                s.HasDrawing = true;
        }
    }
    // The first picture's size.
    for (auto it = FParts.cbegin(); it != FParts.cend(); ++it)
        if (it.key().startsWith(QLatin1String("xl/drawings/drawing")) && it.key().endsWith(QLatin1String(".xml"))) {
            static const QRegularExpression ext(QStringLiteral("<a:ext cx=\"(\\d+)\" cy=\"(\\d+)\""));
            const auto m = ext.match(QString::fromUtf8(it.value()));
            if (m.hasMatch())
                for (TReadSheet& s : FSheets)
                    if (s.HasDrawing && s.PictureExtent.isEmpty()) {
                        s.PictureExtent = m.captured(1) + QLatin1Char(',') + m.captured(2);
                        break;
                    }
        }
}

QStringList TXlsxReader::SheetNames() const
{
    QStringList names;
    for (const TReadSheet& s : FSheets) names << s.Name;
    return names;
}

const TReadSheet* TXlsxReader::Sheet(const QString& name) const
{
    for (const TReadSheet& s : FSheets)
        if (s.Name == name) return &s;
    return nullptr;
}
