#include "support/XlsxElsewhere.h"
#include "support/XlsxReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <cmath>

namespace {

// The system's python: the Debian package of openpyxl installs there.
const QString Python = QStringLiteral("/usr/bin/python3");

bool SameNumber(double a, double b)
{
    return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::max(std::fabs(a), std::fabs(b)));
}

bool IsNumber(const QString& s, double* d)
{
    bool ok = false;
    *d = s.toDouble(&ok);
    return ok && !s.trimmed().isEmpty();
}

/// The cell's value as our reader has it, against openpyxl's JSON value.
bool SameValue(const TReadCell& c, const QJsonValue& v)
{
    if (v.isNull() || v.isUndefined()) return c.Value.isEmpty();
    if (v.isBool()) return c.Value == (v.toBool() ? QLatin1String("1") : QLatin1String("0"));
    if (v.isDouble()) {
        double d = 0;
        return IsNumber(c.Value, &d) && SameNumber(d, v.toDouble());
    }
    return c.Value == v.toString();
}

QString Show(const QJsonValue& v)
{
    if (v.isDouble()) return QString::number(v.toDouble(), 'g', 17);
    if (v.isNull()) return QStringLiteral("(none)");
    return v.toVariant().toString();
}

/// "AB12" to 0-based row and column.
bool RowCol(const QString& a1, int* row, int* col)
{
    static const QRegularExpression re(QStringLiteral("^([A-Z]+)([0-9]+)$"));
    const auto m = re.match(a1);
    if (!m.hasMatch()) return false;
    int c = 0;
    for (const QChar ch : m.captured(1)) c = c * 26 + (ch.unicode() - 'A' + 1);
    *col = c - 1;
    *row = m.captured(2).toInt() - 1;
    return true;
}

QList<QStringList> ParseCsv(const QString& text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false, any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (quoted) {
            if (ch == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (ch == u'"')
                quoted = false;
            else
                field += ch;
        } else if (ch == u'"')
            quoted = true;
        else if (ch == u',') {
            row << field;
            field.clear();
        } else if (ch == u'\n') {
            row << field;
            rows << row;
            row.clear();
            field.clear();
            any = false;
            continue;
        } else if (ch != u'\r')
            field += ch;
        any = true;
    }
    if (any) rows << (row << field);
    return rows;
}

}  // namespace

TElsewhere CompareWithOpenpyxl(const QString& path)
{
    TElsewhere out;
    QProcess probe;
    probe.start(Python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
        out.Skipped = QStringLiteral("openpyxl read-back skipped: python3-openpyxl is not installed (scripts/setup.sh "
                                     "installs it)");
        return out;
    }
    QProcess dump;
    dump.start(Python, {QStringLiteral(QVN_XLSX_DUMP), path});
    const bool done = dump.waitForFinished(300000);
    const QByteArray json = dump.readAllStandardOutput();
    if (!done || dump.exitCode() != 0) {
        out.Differences << QStringLiteral("openpyxl could not read %1: %2").arg(path, QString::fromUtf8(dump.readAllStandardError()));
        return out;
    }
    const QJsonArray sheets = QJsonDocument::fromJson(json).object().value(QLatin1String("sheets")).toArray();
    const TXlsxReader ours(path);
    if (!ours.Ok()) {
        out.Differences << QStringLiteral("our reader could not read %1: %2").arg(path, ours.Error());
        return out;
    }
    QStringList names;
    for (const QJsonValue& v : sheets) names << v.toObject().value(QLatin1String("name")).toString();
    if (names != ours.SheetNames())
        out.Differences << QStringLiteral("sheet names: openpyxl %1, ours %2").arg(names.join(u'|'), ours.SheetNames().join(u'|'));

    for (const QJsonValue& sv : sheets) {
        const QJsonObject js = sv.toObject();
        const QString name = js.value(QLatin1String("name")).toString();
        const TReadSheet* s = ours.Sheet(name);
        if (!s) continue;
        auto differ = [&out, &name](const QString& what, const QString& theirs, const QString& mine) {
            if (theirs != mine) out.Differences << QStringLiteral("%1 %2: openpyxl '%3', ours '%4'").arg(name, what, theirs, mine);
        };
        differ(QStringLiteral("chart sheet"), js.value(QLatin1String("chart")).toBool() ? "yes" : "no", s->Chart ? "yes" : "no");
        if (s->Chart) {
            if (js.value(QLatin1String("charts")).toInt() != 1) differ(QStringLiteral("charts"), Show(js.value(QLatin1String("charts"))), "1");
            continue;
        }
        differ(QStringLiteral("orientation"), js.value(QLatin1String("orientation")).toString(), s->Orientation);
        if (!js.value(QLatin1String("fitToWidth")).isNull())
            differ(QStringLiteral("fit to width"), Show(js.value(QLatin1String("fitToWidth"))), QString::number(s->FitToWidth));
        if (!js.value(QLatin1String("fitToHeight")).isNull())
            differ(QStringLiteral("fit to height"), Show(js.value(QLatin1String("fitToHeight"))), QString::number(s->FitToHeight));
        if (s->TopMargin >= 0) {
            differ(QStringLiteral("top margin"), Show(js.value(QLatin1String("top"))), QString::number(s->TopMargin, 'g', 17));
            differ(QStringLiteral("bottom margin"), Show(js.value(QLatin1String("bottom"))), QString::number(s->BottomMargin, 'g', 17));
        }
        differ(QStringLiteral("footer"), js.value(QLatin1String("footer")).toString(), s->OddFooter);
        differ(QStringLiteral("print titles"), js.value(QLatin1String("titles")).toString(),
               s->PrintTitles.section(u'!', -1).remove(u'$'));
        differ(QStringLiteral("protected"), js.value(QLatin1String("protected")).toBool() ? "yes" : "no", s->Protected ? "yes" : "no");
        differ(QStringLiteral("password"), js.value(QLatin1String("password")).toString(), s->Password);
        differ(QStringLiteral("picture"), js.value(QLatin1String("images")).toInt() > 0 ? "yes" : "no", s->HasDrawing ? "yes" : "no");

        const QJsonObject cells = js.value(QLatin1String("cells")).toObject();
        for (auto it = cells.begin(); it != cells.end(); ++it) {
            const QString at = name + u' ' + it.key();
            const QJsonObject c = it.value().toObject();
            if (!s->Cells.contains(it.key())) {
                out.Differences << at + QStringLiteral(": only openpyxl has the cell");
                continue;
            }
            const TReadCell& m = s->Cells[it.key()];
            auto cell = [&out, &at](const char* what, const QString& theirs, const QString& mine) {
                if (theirs != mine) out.Differences << QStringLiteral("%1 %2: openpyxl '%3', ours '%4'").arg(at, QLatin1String(what), theirs, mine);
            };
            if (!SameValue(m, c.value(QLatin1String("value"))))
                cell("value", Show(c.value(QLatin1String("value"))), m.Value);
            cell("formula", c.value(QLatin1String("formula")).toString(), m.Formula);
            cell("number format", c.value(QLatin1String("numFmt")).toString(), m.NumberFormat);
            cell("font", c.value(QLatin1String("font")).toString(), m.FontName);
            cell("font size", Show(c.value(QLatin1String("size"))), QString::number(m.FontSize, 'g', 17));
            cell("bold", c.value(QLatin1String("bold")).toBool() ? "yes" : "no", m.Bold ? "yes" : "no");
            cell("font colour", c.value(QLatin1String("color")).toString(), m.FontColor);
            cell("fill", c.value(QLatin1String("fill")).toString(), m.Fill);
            cell("alignment", c.value(QLatin1String("h")).toString(), m.HAlign);
            const QJsonArray border = c.value(QLatin1String("border")).toArray();
            for (int e = 0; e < 4; ++e) cell("border", border.at(e).toString(), m.Border[e]);
            cell("locked", c.value(QLatin1String("locked")).toBool() ? "yes" : "no", m.Locked ? "yes" : "no");
        }
        for (auto it = s->Cells.cbegin(); it != s->Cells.cend(); ++it)
            if (!cells.contains(it.key()) && !it->Value.isEmpty())
                out.Differences << name + u' ' + it.key() + QStringLiteral(": openpyxl lost the value ") + it->Value;
    }
    return out;
}

TElsewhere RecalculatedByLibreOffice(const QString& path, const QString& workDir)
{
    TElsewhere out;
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty()) {
        out.Skipped = QStringLiteral("LibreOffice recalculation skipped: soffice is not installed "
                                     "(scripts/setup.sh installs libreoffice-calc-nogui)");
        return out;
    }
    // A profile of its own, so runs side by side never share a lock, told to recalculate
    // every formula of a loaded .xlsx rather than trust the cached results.
    const QDir dir(workDir);
    const QString profile = dir.filePath(QStringLiteral("lo-profile"));
    const QString csvDir = dir.filePath(QStringLiteral("lo-csv-") + QFileInfo(path).completeBaseName());
    QDir().mkpath(profile + QStringLiteral("/user"));
    QDir(csvDir).removeRecursively();
    QDir().mkpath(csvDir);
    QFile xcu(profile + QStringLiteral("/user/registrymodifications.xcu"));
    if (xcu.open(QIODevice::WriteOnly | QIODevice::Truncate))
        xcu.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
                  "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                  "<item oor:path=\"/org.openoffice.Office.Calc/Formula/Load\"><prop oor:name=\"OOXMLRecalcMode\" "
                  "oor:op=\"fuse\"><value>0</value></prop></item>\n"
                  "</oor:items>\n");
    xcu.close();
    QProcess lo;
    lo.setProcessChannelMode(QProcess::MergedChannels);
    // Comma separated, UTF-8, en-US numbers, the values rather than as shown, every sheet.
    lo.start(office, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
                      QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                      QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,false,false,false,-1"),
                      QStringLiteral("--outdir"), csvDir, path});
    const bool done = lo.waitForFinished(300000);
    const QString said = QString::fromLocal8Bit(lo.readAll());
    if (!done || lo.exitCode() != 0) {
        out.Differences << QStringLiteral("LibreOffice did not convert %1: %2").arg(path, said);
        return out;
    }
    const TXlsxReader ours(path);
    const QString base = QFileInfo(path).completeBaseName();
    for (const QString& name : ours.SheetNames()) {
        const TReadSheet* s = ours.Sheet(name);
        bool formulas = false;
        for (const TReadCell& c : s->Cells) formulas = formulas || !c.Formula.isEmpty();
        if (s->Chart || !formulas) continue;
        QFile csv(csvDir + u'/' + base + u'-' + name + QStringLiteral(".csv"));
        if (!csv.open(QIODevice::ReadOnly)) {
            out.Differences << QStringLiteral("LibreOffice wrote no CSV of sheet %1 (%2)").arg(name, said);
            continue;
        }
        const QList<QStringList> rows = ParseCsv(QString::fromUtf8(csv.readAll()));
        for (auto it = s->Cells.cbegin(); it != s->Cells.cend(); ++it) {
            if (it->Formula.isEmpty()) continue;
            int r = 0, c = 0;
            RowCol(it.key(), &r, &c);
            const QString recalculated = rows.value(r).value(c);
            double a = 0, b = 0;
            const bool same = IsNumber(it->Value, &a) && IsNumber(recalculated, &b) ? SameNumber(a, b)
                                                                                     : recalculated == it->Value;
            if (!same)
                out.Differences << QStringLiteral("%1 %2 =%3: LibreOffice '%4', cached '%5'")
                                       .arg(name, it.key(), it->Formula, recalculated, it->Value);
        }
    }
    return out;
}
