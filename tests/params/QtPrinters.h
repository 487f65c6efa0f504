/*
 * Prints strings in quotes and special bytes percent-encoded; GoogleTest finds these overloads
 * through argument-dependent lookup in Qt's namespace.
 */
#pragma once
// Readable GoogleTest output for Qt strings.

#include <QByteArray>
#include <QString>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray& b, std::ostream* os)
{
    *os << '"' << b.toPercentEncoding(" '\"():;,=*+-_.{}#/\\").toStdString() << '"';
}
QT_END_NAMESPACE
