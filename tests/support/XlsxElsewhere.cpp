#include "support/XlsxElsewhere.h"
#include "support/XlsxReader.h"

#include <QDir>
#include <QElapsedTimer>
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
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {

// The system's python: the Debian package of openpyxl installs there.
const QString Python = QStringLiteral("/usr/bin/python3");

// Long enough for a loaded machine running the whole suite, short of the test's own time-out,
// so that a reader that never ends fails the test with its name instead of stalling it.
constexpr int ReaderWaitMs = 120000;

/// Runs the program to its end, at most ReaderWaitMs, its output into `output`; empty when it
/// ended well, else what went wrong.  The program and whatever it started run in a process
/// group of their own that is killed whole on time-out: LibreOffice's launcher leaves its
/// office process behind otherwise.
QString RunBounded(const QString& program, const QStringList& args, QProcess::ProcessChannelMode channels,
                   QByteArray* output)
{
    QProcess p;
    p.setProcessChannelMode(channels);
    p.setChildProcessModifier([] { ::setsid(); });
    QElapsedTimer clock;
    clock.start();
    p.start(program, args);
    if (!p.waitForStarted(30000)) return program + QStringLiteral(" did not start: ") + p.errorString();
    const qint64 group = p.processId();
    // The pipes are read as the program writes, so a full pipe never holds it up.
    while (p.state() != QProcess::NotRunning && clock.elapsed() < ReaderWaitMs) {
        p.waitForFinished(200);
        *output += p.readAllStandardOutput();
    }
    if (p.state() != QProcess::NotRunning) {
        ::kill(pid_t(-group), SIGKILL);
        p.waitForFinished(10000);
        return QStringLiteral("%1 did not finish in %2 s and was killed; it said: %3")
            .arg(QFileInfo(program).fileName())
            .arg(ReaderWaitMs / 1000)
            .arg(QString::fromLocal8Bit((*output + p.readAllStandardError()).right(2000)));
    }
    // Whatever the program left running in its group goes with it.
    ::kill(pid_t(-group), SIGKILL);
    *output += p.readAllStandardOutput();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("%1 ended with %2: %3")
            .arg(QFileInfo(program).fileName())
            .arg(p.exitStatus() == QProcess::NormalExit ? QString::number(p.exitCode()) : QStringLiteral("a crash"))
            .arg(QString::fromLocal8Bit((channels == QProcess::MergedChannels ? *output : p.readAllStandardError()).right(2000)));
    return QString();
}

/// Asked once per test program: the answer does not change while it runs.
bool OpenpyxlInstalled()
{
    static const bool installed = [] {
        QByteArray ignored;
        return RunBounded(Python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")}, QProcess::MergedChannels,
                          &ignored)
            .isEmpty();
    }();
    return installed;
}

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
    if (!OpenpyxlInstalled()) {
        out.Skipped = QStringLiteral("openpyxl read-back skipped: python3-openpyxl is not installed (scripts/setup.sh "
                                     "installs it)");
        return out;
    }
    QByteArray json;
    const QString failed = RunBounded(Python, {QStringLiteral(QVN_XLSX_DUMP), path}, QProcess::SeparateChannels, &json);
    if (!failed.isEmpty()) {
        out.Differences << QStringLiteral("openpyxl could not read %1: %2").arg(path, failed);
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
    // Comma separated, UTF-8, en-US numbers, the values rather than as shown, every sheet.
    QByteArray said;
    const QString failed = RunBounded(
        office,
        {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(), QStringLiteral("--headless"),
         QStringLiteral("--norestore"), QStringLiteral("--nolockcheck"), QStringLiteral("--convert-to"),
         QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,false,false,false,-1"),
         QStringLiteral("--outdir"), csvDir, path},
        QProcess::MergedChannels, &said);
    if (!failed.isEmpty()) {
        out.Differences << QStringLiteral("LibreOffice did not convert %1: %2").arg(path, failed);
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
            out.Differences << QStringLiteral("LibreOffice wrote no CSV of sheet %1 (%2)").arg(name, QString::fromLocal8Bit(said));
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
