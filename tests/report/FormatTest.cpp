// Display formats as report items print them: one table over the shared formatter.
#include <gtest/gtest.h>

#include <QDateTime>

#include "platform/data/Formats.h"
#include "platform/report/DisplayFormat.h"
#include "platform/report/Report.h"

using qvn::report::FormatValue;

namespace {
struct Case {
    const char* fmt;
    QVariant value;
    const char* expected;
};
}  // namespace

TEST(DisplayFormat, TableOfCases) {
    const QDateTime dt(QDate(2024, 3, 7), QTime(14, 5, 9));
    const QDateTime morning(QDate(2024, 12, 25), QTime(9, 30, 0));
    const Case cases[] = {
        {"#,0.000", 1234.5, "1,234.500"},
        {"#,0.000", 0.0, "0.000"},
        {"#0.00", 3.14159, "3.14"},
        {"#0.00", -2.5, "-2.50"},
        {"$#,.00", 1234.5, "$1,234.50"},
        {"$#,.00", 0.5, "$.50"},
        {"(0.0)", 5.25, "(5.3)"},
        {"#,##0", 1234567.0, "1,234,567"},
        {"#,0", 999.6, "1,000"},
        {"0.0", 7, "7.0"},
        {"#,0.00", 12, "12.00"},
        {"#,###.###", 1234.5, "1,234.5"},
        {"#,0.00;(#,0.00)", -12.5, "(12.50)"},
        {"000000", 1001, "001001"},
        {"#,0.000", QString("42.5"), "42.500"},
        {"mm/dd/yy", dt, "03/07/24"},
        {"MMM DD, YYYY", dt, "Mar 07, 2024"},
        {"dd-mmm-yy", dt, "07-Mar-24"},
        {"hh:mm AM/PM mm/dd/yy", dt, "02:05 PM 03/07/24"},
        {"hh:mm AM/PM mm/dd/yy", morning, "09:30 AM 12/25/24"},
        {"mmmm dd, yyyy", dt, "March 07, 2024"},
        {"MMM DD, YYYY HH:MM", dt, "Mar 07, 2024 14:05"},
        {"dd mmm yyyy", QDate(2023, 1, 2), "02 Jan 2023"},
        {"", QTime(7, 5), "07:05"},
        {"hh:nn AM/PM", QTime(19, 5), "07:05 PM"},
        // one day at two times of day
        {"hh:mm mm/dd/yy", dt, "14:05 03/07/24"},
        {"hh:mm mm/dd/yy", QDateTime(QDate(2024, 3, 7), QTime(9, 1)), "09:01 03/07/24"},
        // bad input prints empty, never raises
        {"#,0.000", QVariant(), ""},
        {"#,0.000", QVariant(QMetaType(QMetaType::Double)), ""},
        {"#,0.000", QString("N/A"), ""},
        {"mm/dd/yy", QString("not a date"), ""},
        {"mm/dd/yy", QDateTime(), ""},
        {"", QString("as is"), "as is"},
        // one value kept apart per format; zero of either sign
        {"#0.00;(#0.00);-", 0.0, "-"},
        {"#0.00;(#0.00);-", -0.0, "-"},
        {"0.0", -0.0, "0.0"},
        {"mm/dd/yy", 5.0, ""},
    };
    // The second pass prints from the texts the first one kept.
    for (int pass = 0; pass < 2; ++pass)
        for (const Case& c : cases) {
            SCOPED_TRACE(QString("pass %1, format \"%2\" value %3").arg(pass).arg(c.fmt, c.value.toString()).toStdString());
            EXPECT_EQ(FormatValue(c.fmt, c.value).toStdString(), std::string(c.expected));
        }
}

// The clock items print the time of their printing in their own formats, however often
// and in whatever order they are asked.
TEST(DisplayFormat, ClockItemsPrintTheTimeInTheirOwnFormats) {
    using qvn::report::TppSystemVariable;
    using qvn::report::TppVarType;
    struct Clock {
        TppVarType Type;
        const char* Format;
        const char* Default;
    };
    const Clock clocks[] = {{TppVarType::PrintDateTime, "hh:nn:ss mm/dd/yyyy", ""},
                            {TppVarType::Date, "", "mm/dd/yy"},
                            {TppVarType::Time, "hh:nn:ss", ""},
                            {TppVarType::DateTime, "", "mm/dd/yy hh:nn"},
                            {TppVarType::Time, "hh:nn:ss.zzz", ""}};
    for (int pass = 0; pass < 3; ++pass)
        for (const Clock& c : clocks) {
            TppSystemVariable item;
            item.VarType = c.Type;
            item.DisplayFormat = QString::fromLatin1(c.Format);
            const QString fmt = item.DisplayFormat.isEmpty() ? QString::fromLatin1(c.Default) : item.DisplayFormat;
            // Asked again across a second's turn, as the clock may turn between the reads.
            for (int tries = 0; tries < 3; ++tries) {
                const QDateTime before = QDateTime::currentDateTime();
                const QString text = item.RawText();
                const QDateTime after = QDateTime::currentDateTime();
                if (fmt.contains(QLatin1Char('z'))) {
                    EXPECT_TRUE(text >= FormatDateTime(fmt, before) && text <= FormatDateTime(fmt, after)) << text.toStdString();
                    break;
                }
                if (before.toSecsSinceEpoch() != after.toSecsSinceEpoch()) continue;
                EXPECT_EQ(text.toStdString(), FormatDateTime(fmt, before).toStdString()) << fmt.toStdString();
                break;
            }
        }
}
