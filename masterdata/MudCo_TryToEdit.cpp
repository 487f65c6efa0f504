/*
 * Tells a user who was refused an action whom to ask. Showing the window queues FormShow on the
 * event loop; FormShow gets its text from MessageText, shows it in a message box and closes the
 * window, which then deletes itself. RequiredRightsCode and BlockedAction must therefore be set
 * before control returns to the event loop.
 */
#include "masterdata/MudCo_TryToEdit.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "statements/StatementRegistry.h"

#include <QShowEvent>
#include <QTimer>

namespace {

// "AREA-NUMBER", or the number alone when there is no area code.
QString Phone(const QString& area, const QString& number)
{
    // Trimmed first, so blank-padded columns count as empty. When both are empty the result is
    // empty and MessageText leaves out the label. "403" and "5550100" give "403-5550100".
    const QString a = area.trimmed(), n = number.trimmed();
    if (n.isEmpty() && a.isEmpty()) return {};
    return a.isEmpty() ? n : a + QLatin1Char('-') + n;
}

}  // namespace

TFMudCo_TryToEdit::TFMudCo_TryToEdit(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FMudCo_TryToEdit"));
    // Closing deletes the window, so it must be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    ThinUserRights.Name = QStringLiteral("ThinUserRights");
    ThinUserRights.SetSQLText(StatementText(QStringLiteral("ThinUserRights")));
    ThinUserRights.ReadOnly = true;
    if (DM) ThinUserRights.SetThinClientSocket(DM->ThinQuery.ThinClientSocket());
}

QString TFMudCo_TryToEdit::MessageText()
{
    const TQVN_Session& s = QVN_Login();
    QString text = QStringLiteral(" Sorry ") + s.UserName + QStringLiteral(", you cannot ") + BlockedAction +
                   QStringLiteral("!\r\r");
    // A training warehouse gets the bare refusal and the query is not opened; a failed open below
    // ends the same way.
    if (s.WarehouseOptionFlags.TrainingWarehouse) return text;
    if (!ThinOpen(&ThinUserRights, {s.CurrentHouseUniqueNum, RequiredRightsCode})) return text;
    text += QStringLiteral("Contact any of the following persons to make the updates:\r\r");
    for (ThinUserRights.First(); !ThinUserRights.Eof(); ThinUserRights.Next()) {
        // simplified folds runs of blanks, so the split yields no empty words between names. Only
        // the first two words are shown: "One  Two Three" becomes "One Two".
        const QStringList words = FieldText(ThinUserRights, "USER_FULLNAME").simplified().split(QLatin1Char(' '));
        QString line = words.mid(0, 2).join(QLatin1Char(' '));
        const QString tel = Phone(FieldText(ThinUserRights, "AREATEL"), FieldText(ThinUserRights, "TEL"));
        const QString cel = Phone(FieldText(ThinUserRights, "AREACEL"), FieldText(ThinUserRights, "CEL"));
        const QString email = FieldText(ThinUserRights, "EMAIL").trimmed();
        if (!tel.isEmpty()) line += QStringLiteral("  Ph: ") + tel;
        if (!cel.isEmpty()) line += QStringLiteral("  Cel: ") + cel;
        if (!email.isEmpty()) line += QStringLiteral("  Email: ") + email.toLower();
        text += line + QLatin1Char('\r');
    }
    return text;
}

void TFMudCo_TryToEdit::FormShow()
{
    QString text;
    try {
        text = MessageText();
    } catch (...) {
        // The refusal is built again without the contacts, so a failing query still leaves the
        // user with an answer.
        text = QStringLiteral(" Sorry ") + QVN_Login().UserName + QStringLiteral(", you cannot ") + BlockedAction +
               QStringLiteral("!");
    }
    ShowMessageBox(text, mtInformation, mbOK);
    // Stays last, because it schedules the deletion of this object.
    close();
}

void TFMudCo_TryToEdit::showEvent(QShowEvent* e)
{
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window, and must not bring up the box again. With this as its context the timer is dropped
    // if the window is destroyed first.
    QDialog::showEvent(e);
    // The box comes after the show returned to the caller, who does not wait.
    if (!e->spontaneous()) QTimer::singleShot(0, this, [this] { FormShow(); });
}
