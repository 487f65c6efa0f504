// A call site that names its statement and variant in the source names ones the registry
// holds: a misspelt name throws only when its window takes that road, often an error
// path no window test walks.

#include "statements/StatementRegistry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace {

// One call as read from the source text; nothing is compiled or run to get it.
struct TCall {
    QString Name, Variant;
    // True with an empty Variant means the call leaves the variant out or passes {}. False means
    // the variant is an expression, so only the name can be checked.
    bool VariantGiven = false;  // a literal variant (or {} for the first)
};

/// StatementText(...) calls whose name, and variant if any, are string literals.
QList<TCall> Calls(const QString& src)
{
    // Each spelling of a literal has its own capture group and the group not taken is empty, so
    // captured(1) + captured(2) gives the text for both.
    static const QRegularExpression lit(QStringLiteral(R"re((?:QStringLiteral\(\s*"([^"]*)"\s*\)|u"([^"]*)"_s))re"));
    // The word boundary keeps out longer names that end in StatementText. The match takes in the
    // blanks after the bracket, so its end is where the first argument starts.
    static const QRegularExpression call(QStringLiteral(R"(\bStatementText\(\s*)"));
    QList<TCall> out;
    for (auto it = call.globalMatch(src); it.hasNext();) {
        qsizetype at = it.next().capturedEnd();
        // Anchored at the offset: without that, a call with a computed name would pick up the next
        // literal further down the file.
        const auto name = lit.match(src, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (!name.hasMatch()) continue;
        TCall c{name.captured(1) + name.captured(2), {}, false};
        at = name.capturedEnd();
        while (at < src.size() && src[at].isSpace()) ++at;
        // A closing bracket right after the name: the call relies on the default variant, which is
        // recorded as an empty one.
        if (at < src.size() && src[at] == u')') {
            c.VariantGiven = true;
        } else if (at < src.size() && src[at] == u',') {
            ++at;
            while (at < src.size() && src[at].isSpace()) ++at;
            // Only the start of the argument is looked at. In the sample f.Letter + u"T" begins
            // with f, so the u"T" behind it is not taken for the variant.
            const auto variant = lit.match(src, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            if (variant.hasMatch()) {
                c.Variant = variant.captured(1) + variant.captured(2);
                c.VariantGiven = true;
            } else if (src.mid(at, 2) == u"{}") {
                c.VariantGiven = true;
            }
        }
        // Also reached with a computed variant, so that the name is still checked.
        out.append(c);
    }
    return out;
}

TEST(StatementCallSites, CallsAreReadAsWritten)
{
    const QList<TCall> calls = Calls(QStringLiteral(
        R"x(a(StatementText(QStringLiteral("A"))); b(StatementText(u"B"_s, u"V"_s, {}));
            c(StatementText(QStringLiteral("C"), {}, {{QStringLiteral("K"), 1}}));
            d(StatementText(QStringLiteral("D"), f.Letter + u"T")); e(StatementText(name));)x"));
    // Five calls are written and four come back: StatementText(name) has no literal name and is
    // left out.
    ASSERT_EQ(calls.size(), 4);
    EXPECT_EQ(calls[0].Name, u"A");
    EXPECT_TRUE(calls[0].VariantGiven);
    EXPECT_EQ(calls[1].Variant, u"V");
    EXPECT_TRUE(calls[2].VariantGiven);
    EXPECT_TRUE(calls[2].Variant.isEmpty());
    EXPECT_EQ(calls[3].Name, u"D");
    EXPECT_FALSE(calls[3].VariantGiven);
}

TEST(StatementCallSites, EveryNamedStatementAndVariantIsInTheRegistry)
{
    const TStatementRegistry& reg = TStatementRegistry::Program();
    const QString root = QStringLiteral(QVN_SOURCE_DIR);
    int seen = 0;
    for (const char* folder : {"app", "masterdata", "menu", "desks", "exports", "ThinNet"}) {
        QDirIterator it(root + u'/' + QLatin1String(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            const std::string rel = QDir(root).relativeFilePath(path).toStdString();
            for (const TCall& c : Calls(QString::fromUtf8(file.readAll()))) {
                ++seen;
                const TStatementDef* st = reg.Find(c.Name);
                if (!st) {
                    ADD_FAILURE() << rel << ": no statement " << c.Name.toStdString();
                    // ADD_FAILURE lets the test go on, so one run reports every bad call; the
                    // continue keeps the null st from being used below.
                    continue;
                }
                if (c.VariantGiven && !st->Variant(c.Variant))
                    ADD_FAILURE() << rel << ": " << c.Name.toStdString() << " has no variant " << c.Variant.toStdString();
            }
        }
    }
    // A wrong root gives iterators without files and the loops would pass having checked nothing.
    EXPECT_GT(seen, 0);
}

}  // namespace
