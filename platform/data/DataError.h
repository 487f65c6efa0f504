#pragma once
// Exceptions of the dataset layer.

#include <QString>
#include <stdexcept>

/// A database error: bad field name, wrong state, failed constraint.  Message() keeps the
/// program's own text; what() gives the same text in UTF-8.
class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const QString& msg)
        : std::runtime_error(msg.toStdString()), FMessage(msg) {}
    const QString& Message() const { return FMessage; }

private:
    QString FMessage;
};

/// The silent exception.  Validators raise it with Abort() after their own message; it
/// passes through every dataset operation unchanged, and the top-level event dispatch
/// (button clicks, key handlers) swallows it without showing anything.
class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

/// Text that cannot be turned into a number or date ("'x' is not a valid integer value").
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString& msg)
        : std::runtime_error(msg.toStdString()), FMessage(msg) {}
    const QString& Message() const { return FMessage; }

private:
    QString FMessage;
};

[[noreturn]] inline void Abort() { throw EAbort(); }
[[noreturn]] inline void DatabaseError(const QString& msg) { throw EDatabaseError(msg); }
