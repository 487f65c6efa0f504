#pragma once
// The error the shared routines raise to their callers.  It carries the program's own
// text, shown as it stands by whoever catches it.

#include <QString>
#include <stdexcept>

class EQvnError : public std::runtime_error {
public:
    explicit EQvnError(const QString& message)
        : std::runtime_error(message.toStdString()), FMessage(message) {}
    const QString& Message() const { return FMessage; }

private:
    QString FMessage;
};
