#include "platform/ui/ControlErrors.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/data/DataError.h"
#include "platform/ui/BoxKeys.h"

namespace {
std::function<void(const QString&)>& handler() {
    static std::function<void(const QString&)> h;
    return h;
}
}  // namespace

void SetControlErrorHandler(std::function<void(const QString& message)> h) { handler() = std::move(h); }

void ShowControlError(const QString& message) {
    if (handler()) return handler()(message);
    QMessageBox box(QMessageBox::Warning, QApplication::applicationName(), message, QMessageBox::Ok,
                    QApplication::activeWindow());
    ExecBox(box);
}

bool GuardedDataCall(const std::function<void()>& call) {
    try {
        call();
        return true;
    } catch (const EAbort&) {
    } catch (const EDatabaseError& e) {
        ShowControlError(e.Message());
    } catch (const EConvertError& e) {
        ShowControlError(e.Message());
    } catch (const std::exception& e) {
        ShowControlError(QString::fromUtf8(e.what()));
    }
    return false;
}
