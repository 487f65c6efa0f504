#pragma once
// TFMudCompanies: the mud company picker over the data module's ThinMudCompanies.  One
// instance, FMudCompanies, is created at start-up and shown modally by the desks; a pick
// leaves PickedMudUniqueNum / PickedMudName in the session and the row current.

#include "masterdata/PickerBase.h"

class QLabel;

class TFMudCompanies : public TFPickerBase {
    Q_OBJECT
public:
    explicit TFMudCompanies(QWidget* owner = nullptr);
    ~TFMudCompanies() override;

    /// The postal code caption, which follows the company's country.
    QLabel* LPostalCode = nullptr;

    void FormShow() override;
    /// Insert, Delete, Cancel and Post hidden; everything listed.
    void TabEntry();
    /// Reopens the list at its row after a server error.
    void BtPostClick() override;

protected:
    void OpenPickList() override;
    void PickRow() override;
    void NoPick() override;
};

/// The start-up instance (nullptr before it is created and after it is freed).
extern TFMudCompanies* FMudCompanies;
