/*
 * Turns SQL with named parameters into text that can run as it stands. Substitute parses a list of
 * values and writes them into the SQL as literals. Catalogue walks statements, variants and sample
 * sets in registry order and takes its filled text from SampleFilled, not from Substitute. Both
 * strip closing semicolons and spaces, and neither keeps results between calls.
 */
#include "Catalogue.h"

#include "statements/StatementRegistry.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <map>

std::string Substitute(const QString& sql, const QString& params)
{
    std::map<QString, QString> values;
    // An entry reads NAME=type:value, so ID=int:5;WHO=text:O'Neil gives 5 and 'O''Neil'. Names
    // match without regard to case.
    for (const QString& p : params.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype eq = p.indexOf(u'='), colon = p.indexOf(u':', eq);
        const QString type = p.mid(eq + 1, colon - eq - 1), value = p.mid(colon + 1);
        values[p.left(eq).toUpper()] = (type == u"int" || type == u"float")
            ? value : u'\'' + QString(value).replace(QStringLiteral("'"), QStringLiteral("''")) + u'\'';
    }
    static const QRegularExpression param(QStringLiteral("(?<![\\w:]):([A-Za-z_]\\w*)"));
    QString out;
    // Parts at even positions lie outside quotes. A doubled quote, as in 'it''s', leaves an empty
    // even part between two quoted ones, so the count stays right.
    const QStringList parts = sql.split(u'\'');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QString part = parts[i];
        if (i % 2 == 0) {
            QString replaced;
            qsizetype last = 0;
            for (auto it = param.globalMatch(part); it.hasNext();) {
                const auto m = it.next();
                replaced += part.mid(last, m.capturedStart() - last);
                const auto found = values.find(m.captured(1).toUpper());
                replaced += found == values.end() ? QStringLiteral("NULL") : found->second;
                last = m.capturedEnd();
            }
            part = replaced + part.mid(last);
        }
        out += (i ? QStringLiteral("'") : QString()) + part;
    }
    while (out.endsWith(u';') || out.endsWith(u' '))
        out.chop(1);
    return out.toStdString();
}

std::vector<CatalogueEntry> Catalogue()
{
    std::vector<CatalogueEntry> out;
    for (const TStatementDef& st : TStatementRegistry::Program().Statements())
        for (const TStatementVariant& v : st.Variants)
            for (int i = 0; i < std::max<int>(1, int(v.Samples.size())); ++i) {
                // A variant without samples still passes here once, with i = 0.
                QString sql = v.SampleFilled(i);
                while (sql.endsWith(u';') || sql.endsWith(u' '))
                    sql.chop(1);
                out.push_back({v.Where.value(0).toStdString(), sql.toStdString(), st.Name.toStdString(),
                               v.Name.toStdString(), st.Kinds});
            }
    return out;
}
