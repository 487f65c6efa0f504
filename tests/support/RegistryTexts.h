#pragma once
// Whether a dataset's text is one of the statement registry's.  A text may hold a
// literal where the registry has a hole (a constant the client writes, such as
// 'DELETED'): each hole matches itself or any literal.

#include "statements/StatementRegistry.h"

#include <QRegularExpression>
#include <QString>
#include <utility>
#include <vector>

namespace qvn::test {

/// The registry variant's text as a pattern over its blank-collapsed form.
inline QRegularExpression RegistryTextPattern(const QString& text)
{
    static const QRegularExpression piece(QStringLiteral("'(?:[^']|'')*'|(?<![\\w:]):[A-Za-z_]\\w*"));
    const QString simple = text.simplified();
    QString pattern = QStringLiteral("^");
    qsizetype last = 0;
    for (auto it = piece.globalMatch(simple); it.hasNext();) {
        const auto m = it.next();
        pattern += QRegularExpression::escape(simple.mid(last, m.capturedStart() - last));
        if (m.captured(0).startsWith(u'\''))
            pattern += QRegularExpression::escape(m.captured(0));
        else
            pattern += QStringLiteral("(?:%1|'(?:[^']|'')*'|-?\\d+(?:\\.\\d+)?|NULL)")
                           .arg(QRegularExpression::escape(m.captured(0)));
        last = m.capturedEnd();
    }
    pattern += QRegularExpression::escape(simple.mid(last)) + u'$';
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
}

/// The first registry statement and variant whose text is `text`, blanks collapsed;
/// nulls when none is.
inline std::pair<const TStatementDef*, const TStatementVariant*> RegistryEntryOf(const QString& text)
{
    struct Entry {
        QRegularExpression Pattern;
        const TStatementDef* Statement;
        const TStatementVariant* Variant;
    };
    static const std::vector<Entry> entries = [] {
        std::vector<Entry> out;
        for (const TStatementDef& st : TStatementRegistry::Program().Statements())
            for (const TStatementVariant& v : st.Variants)
                out.push_back({RegistryTextPattern(v.Text), &st, &v});
        return out;
    }();
    const QString simple = text.simplified();
    for (const Entry& e : entries)
        if (e.Pattern.match(simple).hasMatch())
            return {e.Statement, e.Variant};
    return {nullptr, nullptr};
}

/// The first registry variant whose text is `text`, blanks collapsed; null when none is.
inline const TStatementVariant* RegistryVariantOf(const QString& text) { return RegistryEntryOf(text).second; }

/// True when `text`, blanks collapsed, is a text of the program's registry.
inline bool InRegistry(const QString& text) { return RegistryVariantOf(text) != nullptr; }

}  // namespace qvn::test
