#pragma once
// What the socket's session side needs of the user interface, and the two process
// actions (end, start again) that tests replace.  ThinNet has no windows: the
// application installs its dialogs through TThinSessionUi; without one the socket
// answers as a user who cancels, and reports on stderr.

#include <QString>
#include <QStringList>
#include <functional>

/// The dialogs of the connection side.  Message types, button sets and results use the
/// numbers of the program's message box (0 warning .. 3 confirmation; OK 4, Yes 1,
/// No 2; results OK 1, Yes 6, No 7).
class TThinSessionUi {
public:
    virtual ~TThinSessionUi() = default;

    /// The address chooser, modal; OK gives its text, Cancel an empty text.
    virtual QString ChooseServerAddress() = 0;
    /// Asks for the server address, proposing `proposal`; a null text on Cancel.
    virtual QString AskServerAddress(const QString& proposal) = 0;
    /// The login dialog: {user name, password}, or {"Terminate", ""} when cancelled.
    virtual QStringList ShowLoginDialog() = 0;
    /// The program's message box; returns the modal result.
    virtual int MessageBox(const QString& text, int dlgType, int buttons) = 0;
    /// The platform's plain message box.
    virtual void PlainMessage(const QString& text) = 0;
    /// After a refused login: the program's default server goes back into its settings.
    virtual void ResetDefaultServer() = 0;

    /// The update window: shown at the start, then caption, status label and progress
    /// as bytes arrive; `failed` turns the label red.  Closed when the update ends.
    virtual void ShowUpdateForm(qint64 size) = 0;
    virtual void UpdateProgress(const QString& caption, const QString& label, qint64 position,
                                bool failed) = 0;
    virtual void CloseUpdateForm() = 0;
};

/// The message-box numbers the socket uses.
namespace ThinMsg {
inline constexpr int Warning = 0, Error = 1, Information = 2, Confirmation = 3;
inline constexpr int Yes = 1, No = 2, OK = 4;
inline constexpr int ResultOk = 1, ResultYes = 6, ResultNo = 7;
}

/// Ends the process with the exit code.  Every road that ends the program goes here;
/// tests install a hook that records the call and returns, so callers must cope with
/// a return.  An empty hook restores the default (flush, then _Exit).
using TTerminateProcessHook = std::function<void(int exitCode)>;
TTerminateProcessHook SetTerminateProcessHook(TTerminateProcessHook hook);
void TerminateProcess(int exitCode);

/// Starts the program file with the arguments, detached, in the current folder.
/// Returns false when it could not be started.  Default: QProcess::startDetached.
using TRestartProcessHook = std::function<bool(const QString& program, const QStringList& arguments)>;
TRestartProcessHook SetRestartProcessHook(TRestartProcessHook hook);
bool RestartProcess(const QString& program, const QStringList& arguments);
