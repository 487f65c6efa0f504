#pragma once
// TFCarriers: the register of the carriers linked to the current warehouse, and the
// carrier picker of the desks and of the posted-carrier correction.  In: PickedCarrierName
// (the name to start with; "Carrier" or empty: the carrier last picked at this
// warehouse).  Out: PickedCarrierName (empty without a pick) and PickedCarrierUniqueNum.

#include "masterdata/PickerBase.h"

class TColorSpeedButton;
class QKeyEvent;

/// The register's width of a carrier name (the column is wider).
inline constexpr int CarrierNameWidth = 40;

class TFCarriers : public TFPickerBase {
    Q_OBJECT
public:
    explicit TFCarriers(QWidget* owner = nullptr);

    TColorSpeedButton* BTShowDeactivatedCarriers;
    TColorSpeedButton* BtShowAll;
    /// LSTATUS of the list: "T" active only (at every show) or "%%" with deactivated ones.
    QString CarrierStatusFilter = QStringLiteral("T");

    /// The settings value of the carrier last picked at the current warehouse.
    static QString LastCarrierSetting();

    void FormShow() override;
    void TabEntry();
    void BTShowDeactivatedCarriersClick();
    void BtShowAllClick();
    void BtInsertClick() override;
    void BtDeleteClick() override;
    void BtPostClick() override;
    void BtCancelClick() override;

protected:
    void OpenPickList() override;
    void PickRow() override;
    void NoPick() override;
    bool eventFilter(QObject* watched, QEvent* e) override;
};
