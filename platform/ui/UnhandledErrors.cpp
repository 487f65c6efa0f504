#include "platform/ui/UnhandledErrors.h"

#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QMetaEnum>
#include <QStandardPaths>

#include <cxxabi.h>
#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

#include "platform/data/DataError.h"
#include "platform/ui/ControlErrors.h"

namespace {

QString ClassName(const std::type_info& type)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return QString::fromUtf8(status == 0 && name ? name.get() : type.name());
}

QString Describe(const QObject* receiver, const QEvent* event)
{
    QString text = receiver ? QString::fromUtf8(receiver->metaObject()->className()) : QStringLiteral("(none)");
    if (receiver && !receiver->objectName().isEmpty()) text += QStringLiteral(" \"%1\"").arg(receiver->objectName());
    if (event) {
        const char* kind = QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type());
        text += QStringLiteral(", event ") + (kind ? QString::fromLatin1(kind) : QString::number(event->type()));
    }
    return text;
}

// Appends; a report that cannot be written must not hide the message itself.
void WriteReport(const QString& className, const QString& message, const QString& where)
{
    const QString path = CrashReportFileName();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::Append | QIODevice::Text)) return;
    const QString entry = QStringLiteral("date/time          : %1\nexception class    : %2\nexception message  : %3\n"
                                         "raised in          : %4\n\n")
                              .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                                   className, message, where);
    file.write(entry.toUtf8());
}

void Report(const QString& className, const QString& message, const QObject* receiver, const QEvent* event)
{
    WriteReport(className, message, Describe(receiver, event));
    ShowControlError(message);
}

}  // namespace

QString CrashReportFileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/ZandorExceptionReport.txt");
}

bool NotifyGuarded(QObject* receiver, QEvent* event, const std::function<bool()>& dispatch)
{
    try {
        return dispatch();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {  // the program's own errors carry their text in what()
        Report(ClassName(typeid(e)), QString::fromUtf8(e.what()), receiver, event);
    } catch (...) {
        Report(QStringLiteral("(unknown)"), QStringLiteral("Unknown error"), receiver, event);
    }
    return false;
}

bool TGuardedApplication::notify(QObject* receiver, QEvent* event)
{
    return NotifyGuarded(receiver, event, [&] { return QApplication::notify(receiver, event); });
}
