#include "CounterWrites.h"

#include <QRegularExpression>
#include <QStringList>

namespace {
struct TCounter {
    const char* table;
    const char* column;
};
constexpr TCounter kCounters[] = {
    {"WAREHOUSES", "JOBNO"},           {"WAREHOUSES", "TICKET_NO"},           {"WAREHOUSES", "TTCURNO"},
    {"WAREHOUSES", "VTCURNO"},         {"WAREHOUSES", "RTCURNO"},             {"MUDCOMPANIES", "JOBNO"},
    {"MUDCOMPANIES", "TICKET_NO"},     {"MUDCOMPANY_SUPPLIERS", "JOBNO"},     {"MUDCOMPANY_SUPPLIERS", "TICKET_NO"},
    {"BILLING_METHOD", "JOBNO"},       {"BILLING_METHOD", "TICKET_NO"},       {"MUDCOMPANY_WAREHOUSES", "DTCURNO"},
    {"MUDCOMPANY_WAREHOUSES", "CTCURNO"}, {"MUDCOMPANY_WAREHOUSES", "ATCURNO"}, {"MUDCOMPANY_WAREHOUSES", "FTCURNO"},
    {"MUDCOMPANY_WAREHOUSES", "STCURNO"}, {"MUDCOMPANY_WAREHOUSES", "MRCURNO"}, {"MUDCOMPANY_WAREHOUSES", "PRCURNO"},
};
}  // namespace

std::optional<QByteArray> GuardCounterWrite(const QByteArray& statement)
{
    // Quoted texts could hold anything: a counter write the client generates holds
    // integers only, so a text with quotes is left as it is unless its WHERE is plain.
    static const QRegularExpression update(
        QStringLiteral("^\\s*UPDATE\\s+\"?(\\w+)\"?\\s+SET\\s+(.*?)\\s+WHERE\\s+([^';]*?)\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QString text = QString::fromUtf8(statement);
    const auto m = update.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QString table = m.captured(1).toUpper();
    const QString set = m.captured(2);
    const QString where = m.captured(3);
    QStringList guards;
    for (const TCounter& c : kCounters) {
        if (table != QLatin1String(c.table))
            continue;
        const QRegularExpression assign(QStringLiteral("(?:^|,)\\s*\"?%1\"?\\s*=\\s*(-?\\d{1,18})\\s*(?=,|$)")
                                            .arg(QLatin1String(c.column)),
                                        QRegularExpression::CaseInsensitiveOption);
        const auto a = assign.match(set);
        const QRegularExpression named(QStringLiteral("\\b%1\\b").arg(QLatin1String(c.column)),
                                       QRegularExpression::CaseInsensitiveOption);
        if (a.hasMatch() && !named.match(where).hasMatch())
            // A counter never used yet (NULL) takes any first number.
            guards << QStringLiteral("(%1 IS NULL OR %1 < %2)").arg(QLatin1String(c.column), a.captured(1));
    }
    if (guards.isEmpty())
        return std::nullopt;
    return (text.left(m.capturedEnd(3)) + QStringLiteral(" AND ") + guards.join(QStringLiteral(" AND "))).toUtf8();
}
