/*
 * Runs a dialog modally and places it over its owner by watching for its first show event.
 */
#include "app/CenteredDialogs.h"

#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QPointer>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

// Centres the dialog once, when it first shows.
class TCentreOnShow : public QObject {
public:
    TCentreOnShow(QDialog* dialog, QWidget* form) : FDialog(dialog), FForm(form) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == FDialog && event->type() == QEvent::Show && !FDone) {
            // Only the first show moves the dialog; one hidden and shown again keeps the place the
            // user gave it.
            FDone = true;
            QRect owner;
            if (FForm)
                owner = FForm->frameGeometry();
            else if (QScreen* s = QGuiApplication::primaryScreen())
                owner = s->geometry();
            const QRect own = FDialog->frameGeometry();
            // An owner at left 100, 800 wide, puts a 300 wide dialog at 100 + 250 = 350.
            FDialog->move(owner.left() + (owner.width() - own.width()) / 2,
                          owner.top() + (owner.height() - own.height()) / 2);
        }
        // False lets the dialog handle the event as usual.
        return false;
    }

private:
    QDialog* FDialog;
    QWidget* FForm;
    bool FDone = false;
};

}  // namespace

bool ExecuteDialogCentered(QDialog* dialog, QWidget* form)
{
    if (!dialog)
        return false;
    if (auto* fd = qobject_cast<QFileDialog*>(dialog))
        fd->setOption(QFileDialog::DontUseNativeDialog, true);
    TCentreOnShow centre(dialog, form);
    // Installed before exec, because the show event arrives inside that call.
    dialog->installEventFilter(&centre);
    // A dialog that frees itself on close (the memo dialog) is gone when exec returns.
    QPointer<QDialog> alive(dialog);
    const bool ok = dialog->exec() == QDialog::Accepted;
    if (alive)
        dialog->removeEventFilter(&centre);
    return ok;
}
