#pragma once
// The last barrier for an error no handler caught.  An event handler that raises must not end
// the program with a clerk's unsaved work in it: EAbort passes silently, as everywhere; any
// other error is added to the crash report file and shown, and the program goes on.
#include <QApplication>
#include <QString>
#include <functional>

class QEvent;
class QObject;

class TGuardedApplication : public QApplication {
public:
    TGuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};

// Runs one event dispatch behind the barrier: its result, or false after an error.
bool NotifyGuarded(QObject* receiver, QEvent* event, const std::function<bool()>& dispatch);

// "ZandorExceptionReport.txt" in the program's data folder.
QString CrashReportFileName();
