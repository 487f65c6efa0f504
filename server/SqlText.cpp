#include "SqlText.h"

#include "StatementShape.h"

#include <QRegularExpression>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }
bool IsNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// Length of the quoted part, comment or single character starting at i.
qsizetype SkipUnit(const QByteArray& s, qsizetype i)
{
    const qsizetype n = s.size();
    const char c = s[i];
    if (c == '\'' || c == '"') {
        qsizetype j = i + 1;
        while (j < n) {
            if (s[j] == c) {
                if (j + 1 < n && s[j + 1] == c) {
                    j += 2;
                    continue;
                }
                return j + 1 - i;
            }
            ++j;
        }
        return n - i;
    }
    if (c == '-' && i + 1 < n && s[i + 1] == '-') {
        const qsizetype nl = s.indexOf('\n', i);
        return (nl < 0 ? n : nl) - i;  // the line break itself stays ordinary
    }
    if (c == '/' && i + 1 < n && s[i + 1] == '*') {
        const qsizetype end = s.indexOf("*/", i + 2);
        return (end < 0 ? n : end + 2) - i;
    }
    return 1;
}

bool IsPlain(const QByteArray& s, qsizetype i) { return SkipUnit(s, i) == 1; }

// The words at position i (after blanks and comments), upper case.
QByteArray WordsAt(const QByteArray& s, qsizetype i, int count)
{
    QByteArray out;
    const qsizetype n = s.size();
    while (i < n && count > 0) {
        while (i < n && (IsSpace(s[i]) || !IsPlain(s, i))) {
            if (IsSpace(s[i]))
                ++i;
            else if (s[i] == '\'' || s[i] == '"')
                return out;
            else
                i += SkipUnit(s, i);
        }
        const qsizetype start = i;
        while (i < n && IsNameChar(s[i]))
            ++i;
        if (i == start)
            break;
        if (!out.isEmpty())
            out += ' ';
        out += s.mid(start, i - start).toUpper();
        --count;
    }
    return out;
}

bool StartsStatement(const QByteArray& s, qsizetype i)
{
    static const char* const kStarts[] = {"INSERT", "UPDATE", "DELETE", "EXECUTE", "MERGE", "COMMIT",
                                          "ROLLBACK", "BEGIN", "CREATE", "ALTER", "DROP", "RECREATE",
                                          "GRANT", "REVOKE", "COMMENT", "START"};
    const QByteArray w = WordsAt(s, i, 1);
    for (const char* k : kStarts)
        if (w == k)
            return true;
    return false;
}

bool IsPsqlBlock(const QByteArray& s)
{
    const QByteArray w = WordsAt(s, 0, 4);
    static const QRegularExpression re(QStringLiteral(
        "^(EXECUTE BLOCK|(CREATE|ALTER|RECREATE|CREATE OR ALTER) (PROCEDURE|TRIGGER|FUNCTION|PACKAGE))"));
    return re.match(QString::fromLatin1(w)).hasMatch();
}

}  // namespace

QByteArray TrimStatement(const QByteArray& sql)
{
    qsizetype end = sql.size();
    while (end > 0 && (IsSpace(sql[end - 1]) || sql[end - 1] == ';'))
        --end;
    qsizetype start = 0;
    while (start < end && IsSpace(sql[start]))
        ++start;
    return sql.mid(start, end - start);
}

std::vector<QByteArray> SplitStatements(const QByteArray& text)
{
    std::vector<QByteArray> out;
    const auto push = [&out](const QByteArray& piece) {
        const QByteArray t = TrimStatement(piece);
        if (!t.isEmpty())
            out.push_back(t);
    };
    if (IsPsqlBlock(text)) {
        push(text);
        return out;
    }
    qsizetype start = 0;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype unit = SkipUnit(text, i);
        if (unit > 1) {
            i += unit;
            continue;
        }
        const char c = text[i];
        if (c == ';') {
            push(text.mid(start, i - start));
            start = ++i;
            continue;
        }
        if (c == '\n' || c == '\r') {
            qsizetype j = i + 1;
            if (c == '\r' && j < n && text[j] == '\n')
                ++j;
            if (StartsStatement(text, j)) {
                push(text.mid(start, i - start));
                start = j;
            }
            i = j;
            continue;
        }
        ++i;
    }
    push(text.mid(start));
    return out;
}

TServerCommand ServerCommandOf(const QByteArray& statement)
{
    const QByteArray t = TrimStatement(statement);
    if (t.size() > 40)
        return TServerCommand::None;
    const QByteArray w = WordsAt(t, 0, 3);
    // Whatever follows the words must be nothing but blanks.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z ]*$"));
    if (!re.match(QString::fromLatin1(t.simplified())).hasMatch())
        return TServerCommand::None;
    if (w == "COMMIT" || w == "COMMIT WORK" || w == "COMMIT RETAIN" || w == "COMMIT RETAINING" ||
        w == "COMMIT WORK RETAIN")
        return TServerCommand::Commit;
    if (w == "ROLLBACK" || w == "ROLLBACK WORK" || w == "ROLLBACK RETAIN" || w == "ROLLBACK RETAINING")
        return TServerCommand::Rollback;
    if (w == "BEGIN TRANSACTION" || w == "BEGIN" || w == "START TRANSACTION" || w == "BEGIN WORK")
        return TServerCommand::Begin;
    return TServerCommand::None;
}

QByteArray BindNamedParams(const QByteArray& sql, const TThinParamList& params, std::vector<FbValue>& values)
{
    if (params.IsEmpty() || !sql.contains(':'))
        return sql;
    QByteArray out;
    out.reserve(sql.size());
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        const qsizetype unit = SkipUnit(sql, i);
        if (unit > 1) {
            out += sql.mid(i, unit);
            i += unit;
            continue;
        }
        if (sql[i] == ':' && i + 1 < n && IsNameChar(sql[i + 1])) {
            qsizetype j = i + 1;
            while (j < n && IsNameChar(sql[j]))
                ++j;
            const QString name = QString::fromUtf8(sql.mid(i + 1, j - i - 1));
            if (const TThinParamItem* item = params.FindParam(name)) {
                out += '?';
                values.push_back(ParamValue(*item));
                i = j;
                continue;
            }
            out += sql.mid(i, j - i);
            i = j;
            continue;
        }
        out += sql[i++];
    }
    return out;
}

FbValue ParamValue(const TThinParamItem& item)
{
    if (item.IsNull())
        return FbValue::Null();
    using T = TThinFieldType;
    switch (item.DataType()) {
    case T::ftSmallint:
    case T::ftInteger:
    case T::ftWord:
    case T::ftAutoInc:
    case T::ftLargeint:
        return FbValue::Integer(item.AsLargeInt());
    case T::ftBoolean:
        return FbValue::Boolean(item.AsBoolean());
    case T::ftFloat:
    case T::ftCurrency:
    case T::ftBCD:
    case T::ftFMTBcd:
        return FbValue::Float(item.AsFloat());
    case T::ftDate:
        return FbValue::Date(DaysToDateTime(item.AsDateTimeValue()).date());
    case T::ftTime:
        return FbValue::Time(DaysToDateTime(item.AsDateTimeValue()).time());
    case T::ftDateTime:
    case T::ftTimeStamp:
        return FbValue::Timestamp(DaysToDateTime(item.AsDateTimeValue()));
    case T::ftBytes:
    case T::ftVarBytes:
    case T::ftBlob:
    case T::ftGraphic:
    case T::ftTypedBinary:
    case T::ftOraBlob:
        return FbValue::Bytes(item.RawValue());
    default:
        return FbValue::Text(item.RawValue());
    }
}

bool MayWrite(const QByteArray& sql) { return ShapeOf(sql).mayWrite; }
