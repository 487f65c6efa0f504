/*
 * Puts the session's prompts and update notices on screen as Qt windows. The dialog calls block
 * and hand back the user's answer, while the update window is modeless: it is created on first
 * use, then kept and reused through a guarded pointer. Progress reports that arrive before it
 * exists are dropped.
 */
#include "SessionUi.h"

#include "ClientUpdateForm.h"
#include "MyMessages.h"
#include "PasswordDlg.h"
#include "ThinIPForm.h"
#include "Utils.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QTimer>

// The guarded pointer is null if the form was already destroyed elsewhere, and deleting null does
// nothing.
TAppSessionUi::~TAppSessionUi() { delete FUpdateForm.data(); }

QString TAppSessionUi::ChooseServerAddress() { return TThinIPForm::Choose(); }

QString TAppSessionUi::AskServerAddress(const QString& proposal)
{
    bool ok = false;
    const QString text = QInputDialog::getText(nullptr, QStringLiteral("Server Address"),
                                               QStringLiteral("Please specify the IP address of the server"),
                                               QLineEdit::Normal, proposal, &ok);
    // Cancel yields a null string, which isEmpty() cannot tell from a confirmed blank entry.
    return ok ? text : QString();
}

QStringList TAppSessionUi::ShowLoginDialog() { return TPasswordDlg::Ask(); }

int TAppSessionUi::MessageBox(const QString& text, int dlgType, int buttons)
{
    return ShowMessageBox(text, dlgType, buttons, 0);
}

void TAppSessionUi::PlainMessage(const QString& text) { QMessageBox::information(nullptr, QString(), text); }

void TAppSessionUi::ResetDefaultServer()
{
    WriteRegistryString(QStringLiteral("Server"), QString::fromLatin1(DefaultServerHost));
}

void TAppSessionUi::ShowUpdateForm(qint64 size)
{
    if (!FUpdateForm)
        FUpdateForm = new TClientUpdateForm;  // owned by the application, like the Part's
    FUpdateForm->SetSize(size);
    FUpdateForm->show();
}

void TAppSessionUi::UpdateProgress(const QString& caption, const QString& label, qint64 position, bool failed)
{
    if (!FUpdateForm)
        return;
    FUpdateForm->ShowProgress(caption, label, position, failed);
    if (failed) {
        // The program goes on without the update: leave the notice up for a moment.
        QPointer<TClientUpdateForm> form = FUpdateForm;
        // The lambda holds its own guarded pointer instead of `this`, so it may fire after either
        // object is gone.
        QTimer::singleShot(8000, [form] {
            if (form)
                form->hide();
        });
    }
}

void TAppSessionUi::CloseUpdateForm()
{
    if (FUpdateForm)
        FUpdateForm->hide();
}
