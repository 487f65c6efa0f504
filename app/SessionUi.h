#pragma once
// The program's windows for the socket's connection side (address chooser, login
// dialog, message box, update window), installed on the login window's socket.

#include "ThinNet/ThinSessionUi.h"

#include <QPointer>

class TClientUpdateForm;

/// The server name written back to the settings after a refused login.
inline constexpr const char* DefaultServerHost = "127.0.0.1";

class TAppSessionUi : public TThinSessionUi {
public:
    ~TAppSessionUi() override;
    QString ChooseServerAddress() override;
    QString AskServerAddress(const QString& proposal) override;
    QStringList ShowLoginDialog() override;
    int MessageBox(const QString& text, int dlgType, int buttons) override;
    void PlainMessage(const QString& text) override;
    void ResetDefaultServer() override;
    void ShowUpdateForm(qint64 size) override;
    void UpdateProgress(const QString& caption, const QString& label, qint64 position, bool failed) override;
    void CloseUpdateForm() override;

    TClientUpdateForm* UpdateForm() const { return FUpdateForm; }

private:
    QPointer<TClientUpdateForm> FUpdateForm;
};
