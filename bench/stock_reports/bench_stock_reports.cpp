// Bench of the stock and well-site reports on the volume database (thinserver --volume
// 20000:100000): each report's statement, as the warehouse menu sends it, prepared and
// fetched in-process on a copy of the database, over the last twelve months (the monthly
// report over twenty-four, for one product and for all), at warehouse 1 and mud company 10,
// for the busiest well site, tank and product.  The slowest come first.
//
// Each line also carries a hash of the rows in their order (floats to six decimals), so
// that a rewritten procedure can be shown to return the same rows on the same data.
// With QVN_BENCH_ROWS set to a folder, each report's rows are written there as text.
//
// Usage: bench_stock_reports [volume.fdb] [report-name-filter]

#include "bench/BenchCommon.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <map>

namespace {

struct TStatement {
    QString Name, Sql;
    QMap<QString, QString> Params;  // NAME -> "type:value"
};

/// The statements of the menu's catalogue, by name (the first of each name).
std::map<QString, TStatement> Catalogue()
{
    std::map<QString, TStatement> out;
    QFile f(QString::fromUtf8(QVN_SOURCE_DIR "/tests/schema/sql_texts_menu.tsv"));
    if (!f.open(QIODevice::ReadOnly)) return out;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith(u'#') || line.trimmed().isEmpty()) continue;
        const QStringList cols = line.split(u'\t');
        if (cols.size() < 2 || out.count(cols[0])) continue;
        TStatement s{cols[0], cols[1], {}};
        if (cols.size() > 2)
            for (const QString& p : cols[2].split(u';', Qt::SkipEmptyParts)) {
                const qsizetype eq = p.indexOf(u'=');
                if (eq > 0) s.Params.insert(p.left(eq).toUpper(), p.mid(eq + 1));
            }
        out[cols[0]] = s;
    }
    return out;
}

/// The statement with every :NAME replaced by its value as a literal.
std::string Literal(const TStatement& s, const QMap<QString, QString>& over)
{
    QString sql = s.Sql;
    static const QRegularExpression name(QStringLiteral(":([A-Za-z_][A-Za-z_0-9]*)"));
    QString out;
    qsizetype at = 0;
    auto it = name.globalMatch(sql);
    while (it.hasNext()) {
        const auto m = it.next();
        out += sql.mid(at, m.capturedStart() - at);
        const QString key = m.captured(1).toUpper();
        const QString typed = over.value(key, s.Params.value(key, QStringLiteral("str:")));
        const qsizetype colon = typed.indexOf(u':');
        const QString type = typed.left(colon), value = typed.mid(colon + 1);
        if (type == QLatin1String("int") || type == QLatin1String("float"))
            out += value;
        else
            out += u'\'' + QString(value).replace(u'\'', QLatin1String("''")) + u'\'';
        at = m.capturedEnd();
    }
    out += sql.mid(at);
    return out.toStdString();
}

QString First(FbAttachment& att, const std::string& sql)
{
    FbTransaction tr(att);
    tr.Start();
    FbStatement st(att, tr);
    st.Prepare(sql);
    st.Execute();
    if (!st.Fetch()) return {};
    const auto row = st.Row();
    return row.empty() || row.front().IsNull() ? QString() : QString::fromUtf8(row.front().AsText()).trimmed();
}

/// One row as text, floats to six decimals (summing in another order moves the last bits).
QByteArray RowText(const std::vector<FbValue>& row)
{
    QByteArray out;
    for (const FbValue& v : row) {
        if (v.kind() == FbValue::Kind::Float) {
            QByteArray t = QByteArray::number(v.AsDouble(), 'f', 6);
            if (t == "-0.000000") t = "0.000000";
            out += t;
        } else if (v.IsNull()) {
            out += "<null>";
        } else {
            out += v.AsText().trimmed();
        }
        out += '|';
    }
    return out;
}

/// The rows' count and hash; the rows themselves into dumpFile when one is named.
int FetchHashed(FbAttachment& att, const std::string& sql, QByteArray* hash, const QString& dumpFile)
{
    FbTransaction tr(att);
    tr.Start();
    FbStatement st(att, tr);
    st.Prepare(sql);
    st.Execute();
    QCryptographicHash h(QCryptographicHash::Sha1);
    QFile dump(dumpFile);
    if (!dumpFile.isEmpty()) dump.open(QIODevice::WriteOnly | QIODevice::Truncate);
    int n = 0;
    while (st.Fetch()) {
        const QByteArray line = RowText(st.Row()) + '\n';
        h.addData(line);
        if (dump.isOpen()) dump.write(line);
        ++n;
    }
    *hash = h.result().toHex().left(12);
    return n;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString given = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QString filter = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const QString volumeFile = given.isEmpty() ? bench::KeptVolumeDatabase("20000:100000") : given;
    if (volumeFile.isEmpty()) return 1;
    QTemporaryDir work;
    const QString copy = work.filePath(QStringLiteral("volume.fdb"));
    QFile::copy(volumeFile, copy);
    QFile(copy).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    FbPrepareEnvironment();
    auto att = FbAttachment::Open({copy.toStdString(), {}, {}, {}});

    const auto cat = Catalogue();
    const QDate end = QDate::currentDate(), start = end.addYears(-1).addDays(1), start24 = end.addYears(-2).addDays(1);
    const QString d0 = QStringLiteral("date:") + start.toString(Qt::ISODate), d1 = QStringLiteral("date:") + end.toString(Qt::ISODate);
    const QString d24 = QStringLiteral("date:") + start24.toString(Qt::ISODate);
    // The busiest well site and product of warehouse 1 and mud company 10, and the tank
    // with the most lines (the tank farm's, another mud company's).
    const QString site = First(*att, "SELECT FIRST 1 SHIPTOSITE_UNIQUENUM FROM TICKETS WHERE HOUSE_UNIQUENUM = 1 AND "
                                     "MUD_UNIQUENUM = 10 AND SHIPTOSITE_UNIQUENUM IS NOT NULL "
                                     "GROUP BY SHIPTOSITE_UNIQUENUM ORDER BY COUNT(*) DESC");
    QString tank = First(*att, "SELECT FIRST 1 TANK_UNIQUENUM FROM TICKETITEMS WHERE TANK_UNIQUENUM IS NOT NULL "
                               "GROUP BY TANK_UNIQUENUM ORDER BY COUNT(*) DESC");
    if (tank.isEmpty()) tank = First(*att, "SELECT FIRST 1 TANK_UNIQUENUM FROM TANKS ORDER BY TANK_UNIQUENUM");
    if (tank.isEmpty()) tank = QStringLiteral("0");  // no tank at all: the report still reads its period
    QString tankMud = First(*att, ("SELECT MUD_UNIQUENUM FROM TANKS WHERE TANK_UNIQUENUM = " + tank.toStdString()).c_str());
    if (tankMud.isEmpty()) tankMud = QStringLiteral("10");
    const QString product = First(*att, "SELECT FIRST 1 PROD_NAME FROM INVENTORY WHERE HOUSE_UNIQUENUM = 1 AND "
                                        "MUD_UNIQUENUM = 10 ORDER BY QTY_SOLD DESC");
    const QString weight = First(*att, ("SELECT FIRST 1 UNITWEIGHT FROM INVENTORY WHERE HOUSE_UNIQUENUM = 1 AND MUD_UNIQUENUM = 10 "
                                        "AND PROD_NAME = '" + product.toStdString() + "' ORDER BY QTY_SOLD DESC").c_str());
    const QString code = First(*att, ("SELECT FIRST 1 PROD_CODE FROM INVENTORY WHERE HOUSE_UNIQUENUM = 1 AND MUD_UNIQUENUM = 10 "
                                      "AND PROD_NAME = '" + product.toStdString() + "' ORDER BY QTY_SOLD DESC").c_str());
    std::printf("volume data: site %s, tank %s (mud company %s), product %s (%s, %s kg), %s to %s\n", qPrintable(site),
                qPrintable(tank), qPrintable(tankMud),
                qPrintable(product), qPrintable(code), qPrintable(weight), qPrintable(start.toString(Qt::ISODate)),
                qPrintable(end.toString(Qt::ISODate)));
    std::fflush(stdout);

    QMap<QString, QString> period{{"STARTDATE", d0}, {"ENDDATE", d1}, {"START", d0}, {"END", d1}};
    QMap<QString, QString> one = period;
    one.insert({{"PRODNAME", "str:" + product}, {"PROD_NAME", "str:" + product}, {"UNITWEIGHT", "float:" + weight},
                {"PROD_CODE", "str:" + code}, {"SITE", "int:" + site}});
    struct TRun {
        const char* label;
        const char* statement;
        QMap<QString, QString> over;
    };
    QMap<QString, QString> monthlyAll{{"STARTDATE", d24}, {"ENDDATE", d1}};
    QMap<QString, QString> monthlyOne = monthlyAll;
    monthlyOne.insert({{"PRODNAME", "str:" + product}, {"UNITWEIGHT", "str:" + weight}});
    QMap<QString, QString> tankRun = period;
    tankRun.insert("SITE", "int:" + tank);
    tankRun.insert("MUD", "int:" + tankMud);
    const TRun runs[] = {
        {"house products", "ThinHouseProductAll", {}},
        {"house product history", "ThinHouseProductHist", one},
        {"house dangerous goods", "ThinHouseProductDanger", {}},
        {"active sites", "ThinActiveSites", {}},
        {"monthly, one product, 24 months", "ThinMonthlyRep", monthlyOne},
        {"monthly, all products, 24 months", "ThinMonthlyRep", monthlyAll},
        {"in transit", "ThinInTransitProduct", period},
        {"monthly summary", "ThinMonthlyRepSum", period},
        {"track a product", "ThinTrackAProduct", one},
        {"moved a product", "ThinMovedAProductSum", one},
        {"non-moving", "ThinNonMoving", period},
        {"all warehouses products", "ThinProductAll", {}},
        {"all warehouses products new", "ThinProductAllNew", period},
        {"site short product", "ThinSiteShortMud", one},
        {"product stock", "ThinProduct", period},
        {"product location", "ThinProductLocation", period},
        {"warehouse transfers", "ThinWhousetoWhouseProductTransfer", period},
        {"tank report", "ThinTankReport", tankRun},
        {"product stock tab lookup", "ThinMudProduct", {}},
        {"well-site tickets", "ThinWellTicketReport", one},
        {"well-site product summary", "ThinWellsiteReport_Vendor_Period", one},
        {"well-site end delivery", "ThinWellsiteEndDeliveryReport", one},
        {"product delivered to well sites", "ThinProdDeliveredToWellsitesRep", one},
    };
    struct TResult {
        QString label;
        double ms;
        int rows;
        QByteArray hash;
    };
    const QString dumpDir = qEnvironmentVariable("QVN_BENCH_ROWS");
    std::vector<TResult> results;
    for (const TRun& r : runs) {
        if (!filter.isEmpty() && !QString::fromLatin1(r.label).contains(filter, Qt::CaseInsensitive)) continue;
        const auto found = cat.find(QLatin1String(r.statement));
        if (found == cat.end()) {
            std::fprintf(stderr, "%s: no statement %s in the catalogue\n", r.label, r.statement);
            continue;
        }
        const std::string sql = Literal(found->second, r.over);
        int rows = 0;
        double ms = 0;
        try {
            // Once for a slow one; the median of three otherwise.
            QElapsedTimer t;
            t.start();
            rows = bench::Fetch(*att, sql);
            ms = double(t.nsecsElapsed()) / 1e6;
            if (ms < 2000) ms = bench::Median(3, [&] { rows = bench::Fetch(*att, sql); });
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n%s\n", r.label, e.what(), sql.c_str());
            continue;
        }
        QByteArray hash;
        const QString dumpFile = dumpDir.isEmpty() ? QString()
                                                   : dumpDir + u'/' + QString::fromLatin1(r.label).replace(u' ', u'_')
                                                         .remove(u',') + QStringLiteral(".txt");
        try {
            FetchHashed(*att, sql, &hash, dumpFile);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", r.label, e.what());
        }
        results.push_back({QString::fromLatin1(r.label), ms, rows, hash});
    }
    std::sort(results.begin(), results.end(), [](const TResult& a, const TResult& b) { return a.ms > b.ms; });
    for (const TResult& r : results) {
        const QByteArray measure =
            (r.label + QStringLiteral(" (%1 rows, hash %2): server vs 1 s").arg(r.rows).arg(QString::fromLatin1(r.hash)))
                .toUtf8();
        bench::Line(measure.constData(), r.ms, 1000, 1.0);
    }
    return 0;
}
