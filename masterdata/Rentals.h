#pragma once
// TFRentals: the rental units that go out or come back with the current ticket, one
// instance for the run (FRentals).  The desk opens ThinRentals with its filter values,
// sets RentalAction and shows the dialog modally; Accept marks every checked unit with
// the action and the current ticket, each row applied at once.

#include "ThinNet/ThinClientDataSet.h"

#include <QDialog>
#include <QPointer>
#include <QString>

class QTreeWidget;
class TColorSpeedButton;

class TFRentals : public QDialog {
    Q_OBJECT
public:
    explicit TFRentals(QWidget* owner = nullptr);

    /// Rental units of :HOUSE_UNIQUENUM with their last delivery and return ticket.
    TThinClientDataSet ThinRentals;
    QTreeWidget* ListView;
    TColorSpeedButton* BtAccept;
    TColorSpeedButton* BtCancel;
    /// "D" rent out on the current ticket, "R" return, "T" field transfer.
    QString RentalAction;

    /// One check-box row per unit; the last, hidden column holds UNIT_UNIQUENUM.
    void FormShow();
    /// Refuses an action other than "D", "R" or "T" with "Rental_Status missing " and
    /// writes nothing; otherwise marks the checked units and closes.
    void BtAcceptClick();
    /// Empties the caption and closes.
    void BtCancelClick();

protected:
    void showEvent(QShowEvent* e) override;
    void reject() override;
};

extern QPointer<TFRentals> FRentals;
