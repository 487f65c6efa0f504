// No SQL text stands in the client's sources outside the statement registry: a string
// literal that reads like SQL fails here, naming its file and line.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

namespace {

struct TLiteral {
    int Line = 0;
    QString Text;  // adjacent literals joined, as the compiler joins them
};

/// The string literals of a C++ source, comments and character literals skipped.
QList<TLiteral> Literals(const QString& src)
{
    QList<TLiteral> out;
    int line = 1;
    bool joinNext = false;  // only blanks and comments since the last literal
    const qsizetype n = src.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = src[i];
        if (c == u'\n') { ++line; ++i; continue; }
        if (c.isSpace()) { ++i; continue; }
        if (c == u'/' && i + 1 < n && src[i + 1] == u'/') {
            while (i < n && src[i] != u'\n') ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && src[i + 1] == u'*') {
            i += 2;
            while (i + 1 < n && !(src[i] == u'*' && src[i + 1] == u'/')) {
                if (src[i] == u'\n') ++line;
                ++i;
            }
            i += 2;
            continue;
        }
        if (c == u'\'') {  // a character literal, or a digit separator
            ++i;
            while (i < n && src[i] != u'\'' && src[i] != u'\n') i += src[i] == u'\\' ? 2 : 1;
            ++i;
            joinNext = false;
            continue;
        }
        if (c == u'R' && i + 1 < n && src[i + 1] == u'"') {
            const qsizetype open = src.indexOf(u'(', i + 2);
            const QString close = u')' + src.mid(i + 2, open - i - 2) + u'"';
            const qsizetype end = src.indexOf(close, open);
            const QString body = src.mid(open + 1, end - open - 1);
            if (joinNext && !out.isEmpty()) out.last().Text += body;
            else out.append({line, body});
            line += int(body.count(u'\n'));
            i = end + close.size();
            joinNext = true;
            continue;
        }
        if (c == u'"') {
            QString body;
            ++i;
            while (i < n && src[i] != u'"') {
                if (src[i] == u'\\' && i + 1 < n) { body += src[i + 1]; i += 2; continue; }
                body += src[i++];
            }
            ++i;
            if (joinNext && !out.isEmpty()) out.last().Text += body;
            else out.append({line, body});
            joinNext = true;
            continue;
        }
        // u"", L"", u8"" prefixes keep the literal joinable; anything else ends the run
        const bool prefix = (c == u'u' || c == u'U' || c == u'L') && i + 1 < n && (src[i + 1] == u'"' || src[i + 1] == u'8');
        if (!prefix) joinNext = false;
        ++i;
    }
    return out;
}

/// Whether a literal reads like SQL: a statement's head and body, or an upper-case clause
/// piece that is only ever glued onto one.
bool LooksLikeSql(const QString& text)
{
    // Keywords in any case, but the table after them in upper case as this program writes
    // it, and followed by what follows a table, so "Select a ticket from the list" and
    // "Select Ship from Site first" stay messages; a table is never followed by a colon
    // ("Select Products from Ticket: "), and an insert has its values or select ("Insert
    // into Link " asks a question).
    static const QRegularExpression statement(
        QStringLiteral(R"((?i:\bselect\b(?!\s+from\b))[\s\S]*(?i:\bfrom)\s+(?:\(|[A-Z_][A-Za-z0-9_$]*\b)"
                       R"((?!:|\s+(?!(?i:where|order|group|join|left|right|inner|outer|full|union|plan|rows|for|with|as|natural|cross)\b)[a-z]{3,}\b))|)"
                       R"((?i:\binsert\s+into)\s+[A-Z_][\s\S]*(?i:\b(?:values|select)\b)|)"
                       R"((?i:\bupdate)\s+[A-Z_][A-Za-z0-9_$]*\s+(?i:set)\b|(?i:\bdelete\s+from)\s+[A-Z_]|)"
                       R"((?i:\bexecute\s+procedure)\b|^\s*(?i:commit|rollback)(\s+(?i:retain|work))?\s*;?\s*$)"));
    static const QRegularExpression piece(
        QStringLiteral(R"(^\s*(SELECT|UPDATE|DELETE|INSERT)\s(?![A-Z]+:)|\b(WHERE|ORDER BY|GROUP BY|LEFT JOIN|INNER JOIN)\b|)"
                       R"(\b(AND|OR)\s+\(?[A-Z][A-Z0-9_]*(\.[A-Z][A-Z0-9_]*)?\s*(=|<>|<|>|LIKE|IN\b|IS\b|CONTAINING|STARTING))"));
    // A clause word alone, with no blank to glue it by, is a word searched for in a text.
    static const QRegularExpression searched(QStringLiteral(R"(^(WHERE|ORDER BY|GROUP BY)$)"));
    return statement.match(text).hasMatch() || (piece.match(text).hasMatch() && !searched.match(text).hasMatch());
}

TEST(StatementSources, LiteralsLikeSqlAreFound)
{
    struct Case { const char* src; int found; };
    const Case cases[] = {
        {R"x(q.SetSQLText("SELECT A FROM T WHERE K = :K");)x", 1},
        {"q.SetSQLText(\"SELECT A, B \"\n   \"FROM T\");", 1},  // joined like the compiler
        {R"x(ExecSQLAndCommit(QStringLiteral("Insert into Session_Vars Values (%1)").arg(1));)x", 1},
        {R"x(s += " AND T.HOUSE_UNIQUENUM = " + QString::number(h);)x", 1},
        {R"x(s += QLatin1String(" ORDER BY ") + col;)x", 1},
        {R"x(Run(u"COMMIT RETAIN"_s);)x", 1},
        {R"x(Box("Delete this Zero Qty Product");)x", 0},
        {R"x(Box("Select a ticket from the list");)x", 0},
        {R"x(Caption("Select from Product Recipes");)x", 0},  // no select list
        {R"x(Box("Select Ship from Site first");)x", 0},
        {R"x(Label("Select Products from Ticket: ");)x", 0},
        {R"x(q.SetSQLText("Select MudBuySell_UniqueNum from MudCompanies   where Mud_UNiqueNum = :M");)x", 1},
        {R"x(q.SetSQLText("SELECT R.NAME FROM RECIPES R");)x", 1},
        {R"x(q.SetSQLText("select count(*) from Tickets t");)x", 1},
        {R"x(Box(QStringLiteral("DELETE TICKET: ") + id);)x", 0},  // a message's label
        {R"x(s = QStringLiteral("DELETE FROM T");)x", 1},
        {R"x(Label("Select Products from Ticket: " + id);)x", 0},
        {R"x(Ask("Insert into Link \r" + name);)x", 0},
        {R"x(Run("Insert into Mudcompanies_Active  select distinct ma.mud_uniquenum from T ma");)x", 1},
        {R"x(q.SetSQLText("SELECT * FROM MSDS WHERE MSDS_UNIQUENUM = :MSDS_UNIQUENUM");)x", 1},
        {R"x(// SELECT A FROM T in a comment)x", 0},
        {R"x(/* "SELECT A FROM T" */ int x = '"';)x", 0},
        {R"x(Caption("Update Sites"); Hint("Select and Update");)x", 0},
        {R"x(if (sql.toUpper().contains(QLatin1String("ORDER BY"))) return;)x", 0},
        {R"x(s += QLatin1String("ORDER BY ") + col;)x", 1},
    };
    for (const Case& c : cases) {
        int found = 0;
        for (const TLiteral& l : Literals(QString::fromUtf8(c.src)))
            found += LooksLikeSql(l.Text);
        EXPECT_EQ(found, c.found) << c.src;
    }
}

TEST(StatementSources, NoSqlOutsideTheRegistry)
{
    const QString root = QStringLiteral(QVN_SOURCE_DIR);
    int faults = 0;
    for (const char* folder : {"app", "masterdata", "menu", "desks", "exports", "ThinNet", "platform"}) {
        QDirIterator it(root + u'/' + QLatin1String(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString rel = QDir(root).relativeFilePath(path);
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << rel.toStdString();
            // The update generator writes cached updates by the one grammar the server reads them with.
            if (rel == u"ThinNet/ThinApplyUpdates.cpp" || rel == u"ThinNet/ThinUpdateSQL.cpp") continue;
            for (const TLiteral& l : Literals(QString::fromUtf8(file.readAll()))) {
                if (!LooksLikeSql(l.Text)) continue;
                ++faults;
                ADD_FAILURE() << rel.toStdString() << ':' << l.Line << ": SQL outside the registry: "
                              << l.Text.left(120).toStdString();
            }
        }
    }
    EXPECT_EQ(faults, 0);
}

}  // namespace
