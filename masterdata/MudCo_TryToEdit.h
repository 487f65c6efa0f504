#pragma once
// TFMudCo_TryToEdit: the answer to a user who lacks the right to change a register or to
// make a kind of ticket: who at this warehouse may, and how to reach them.  The caller
// creates it with itself as owner, sets RequiredRightsCode and BlockedAction and shows
// it without waiting; the window shows its information box and frees itself.

#include "ThinNet/ThinClientDataSet.h"

#include <QDialog>
#include <QString>

class TFMudCo_TryToEdit : public QDialog {
    Q_OBJECT
public:
    explicit TFMudCo_TryToEdit(QWidget* owner);

    /// 0..6 the register rights (the USERS column must be "T"), 10..18 the ticket rights
    /// (the column must not be "F").
    int RequiredRightsCode = 0;
    /// What the user tried, e.g. "Add / Edit or Delete Well Sites".
    QString BlockedAction;

    /// The users who may: HOUSE_UNIQUENUM, USER_REQUIRED_RIGHTS.
    TThinClientDataSet ThinUserRights;

    /// The text of the information box (opens ThinUserRights unless at a training
    /// warehouse).
    QString MessageText();
    /// Shows the box, then closes (and frees) the window.
    void FormShow();

protected:
    void showEvent(QShowEvent* e) override;
};
