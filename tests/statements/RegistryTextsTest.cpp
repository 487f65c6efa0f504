// The tests' look-up of a dataset's text in the registry: a hole stands for itself or a
// literal, everything else must be the registry's text, blanks aside.

#include "support/RegistryTexts.h"

#include <gtest/gtest.h>

TEST(RegistryTexts, AHoleTakesALiteralAndNothingElseMoves)
{
    // Two holes, :K and :N, and between them the fixed literal 'X', which must not be treated as a
    // hole.
    const QString registry = QStringLiteral("SELECT A FROM T WHERE T.K = :K AND T.S = 'X' AND T.N = :N");
    // A hole takes a quoted text, even with a doubled apostrophe, a signed decimal or NULL. It
    // takes neither another parameter's name nor an expression: with 1 OR 1 = 1 the 1 could fill
    // :K, but the rest is not in the registry's text.
    const struct {
        const char* text;
        bool found;
    } cases[] = {
        {"SELECT A FROM T WHERE T.K = :K AND T.S = 'X' AND T.N = :N", true},
        {"SELECT  A FROM T\r\n WHERE T.K = :K AND T.S = 'X' AND T.N = :N", true},
        {"SELECT A FROM T WHERE T.K = 'DELETED' AND T.S = 'X' AND T.N = -12.5", true},
        {"SELECT A FROM T WHERE T.K = 'it''s' AND T.S = 'X' AND T.N = NULL", true},
        {"SELECT A FROM T WHERE T.K = :K AND T.S = 'Y' AND T.N = :N", false},
        {"SELECT A FROM T WHERE T.K = :OTHER AND T.S = 'X' AND T.N = :N", false},
        {"SELECT A FROM T WHERE T.K = 1 OR 1 = 1 AND T.S = 'X' AND T.N = :N", false},
        {"SELECT A FROM T WHERE T.K = :K AND T.S = 'X' AND T.N = :N ORDER BY A", false},
        {"SELECT A, B FROM T WHERE T.K = :K AND T.S = 'X' AND T.N = :N", false},
    };
    // hasMatch() is content with a match anywhere, so the pattern itself has to span the whole
    // text; the case with ORDER BY A at the end depends on it.
    const QRegularExpression pattern = qvn::test::RegistryTextPattern(registry);
    for (const auto& c : cases)
        EXPECT_EQ(pattern.match(QString::fromUtf8(c.text).simplified()).hasMatch(), c.found) << c.text;
}

TEST(RegistryTexts, TheProgramsRegistryHoldsItsOwnTexts)
{
    // Needs at least one statement with one variant, as front() on an empty list is undefined.
    const TStatementVariant& v = TStatementRegistry::Program().Statements().front().Variants.front();
    EXPECT_TRUE(qvn::test::InRegistry(v.Text));
    EXPECT_FALSE(qvn::test::InRegistry(v.Text + QStringLiteral(" UNION SELECT 1 FROM RDB$DATABASE")));
}
