#include "masterdata/MudCo_TryToEdit.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/Session.h"

#include <QShowEvent>
#include <QTimer>

namespace {

// One condition per code, joined by OR: the register rights need "T", the ticket rights
// anything but "F" (an empty column allows).
QString RightsCondition()
{
    const std::pair<int, const char*> columns[] = {
        {0, "Is_CANEDITMUDCOMPANIES"}, {1, "Is_CANEDITCUSTOMERS"}, {2, "Is_CANEDITSUPPLIERS"},
        {3, "Is_CANEDITWHOLESALERS"},  {4, "Is_CANEDITPRODUCTS"},  {5, "Is_CANEDITWellsiteS"},
        {6, "Is_CANEDITPRODUCTVALUES"}, {10, "Is_CanMakeDT"},      {11, "Is_CanMakeST"},
        {12, "Is_CanMakeCT"},           {13, "Is_CanMakeMR"},      {14, "Is_CanMakeAT"},
        {15, "Is_CanMakeFT"},           {16, "Is_CanMakePR"},      {17, "Is_CanMakeTT"},
        {18, "Is_CanMakeVT"}};
    QStringList parts;
    for (const auto& [code, column] : columns)
        parts << QStringLiteral("(:USER_REQUIRED_RIGHTS = %1 AND Coalesce(U.%2,'') %3)")
                     .arg(code)
                     .arg(QLatin1String(column), code < 10 ? QStringLiteral("= 'T'") : QStringLiteral("<> 'F'"));
    return parts.join(QStringLiteral(" OR "));
}

// "AREA-NUMBER", or the number alone when there is no area code.
QString Phone(const QString& area, const QString& number)
{
    const QString a = area.trimmed(), n = number.trimmed();
    if (n.isEmpty() && a.isEmpty()) return {};
    return a.isEmpty() ? n : a + QLatin1Char('-') + n;
}

}  // namespace

TFMudCo_TryToEdit::TFMudCo_TryToEdit(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FMudCo_TryToEdit"));
    setAttribute(Qt::WA_DeleteOnClose);
    ThinUserRights.Name = QStringLiteral("ThinUserRights");
    ThinUserRights.SetSQLText(
        QStringLiteral("SELECT U.USER_FULLNAME, U.EMAIL, U.AREATEL, U.TEL, U.AREACEL, U.CEL FROM USERS U JOIN "
                       "WAREHOUSE_USERS W ON W.USER_UNIQUENUM = U.USER_UNIQUENUM AND W.W_IS_WAREHOUSE = 'T' AND "
                       "W.HOUSE_UNIQUENUM = :HOUSE_UNIQUENUM WHERE U.USER_STATUS = 'T' AND U.LASTDATETIMEON IS NOT "
                       "NULL AND (U.LASTDATETIMEON + 30 > localtimestamp OR U.Is_MANAGER = 'T') AND "
                       "U.USER_UNIQUENUM > 1000 AND (") +
        RightsCondition() + QStringLiteral(") ORDER BY U.USER_FULLNAME"));
    ThinUserRights.ReadOnly = true;
    if (DM) ThinUserRights.SetThinClientSocket(DM->ThinQuery.ThinClientSocket());
}

QString TFMudCo_TryToEdit::MessageText()
{
    const TQVN_Session& s = QVN_Login();
    QString text = QStringLiteral(" Sorry ") + s.UserName + QStringLiteral(", you cannot ") + BlockedAction +
                   QStringLiteral("!\r\r");
    if (s.WarehouseOptionFlags.TrainingWarehouse) return text;
    if (!ThinOpen(&ThinUserRights, {s.CurrentHouseUniqueNum, RequiredRightsCode})) return text;
    text += QStringLiteral("Contact any of the following persons to make the updates:\r\r");
    for (ThinUserRights.First(); !ThinUserRights.Eof(); ThinUserRights.Next()) {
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
        text = QStringLiteral(" Sorry ") + QVN_Login().UserName + QStringLiteral(", you cannot ") + BlockedAction +
               QStringLiteral("!");
    }
    ShowMessageBox(text, mtInformation, mbOK);
    close();
}

void TFMudCo_TryToEdit::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The box comes after the show returned to the caller, who does not wait.
    if (!e->spontaneous()) QTimer::singleShot(0, this, [this] { FormShow(); });
}
