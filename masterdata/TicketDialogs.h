#pragma once
// The one-of-n choosers the desks open while they make a ticket: the sales type of a new
// ticket (TFSalesType, long-lived as FSalesType) and which of two documents to create or
// print for a receiving or production ticket (TFReceivePrintType, TFProductionPrintType,
// created by the desk for each use).
//
// The caller fills the label MudCompany (and the items, or replaces their texts), shows
// the dialog modally and reads the result: -1 when cancelled (Cancel, Escape or the close
// box), else the index of the one checked item (99 when code checked several).

#include <QDialog>
#include <QPointer>
#include <QString>

class QLabel;
class TCheckListBox;
class TColorSpeedButton;

class TFOneOfN : public QDialog {
    Q_OBJECT
public:
    TFOneOfN(const QString& formName, const QString& caption, const QString& prompt, QWidget* owner);

    QLabel* MudCompany;
    QLabel* LSelect;
    TCheckListBox* CheckListBox;
    TColorSpeedButton* BtAccept;
    TColorSpeedButton* BtCancel;
    /// -1 cancelled, else the checked item's index (99: several checked).
    int Result = -1;

    /// A click on an item leaves it the only one checked.
    void CheckListBoxClickCheck(int index);
    /// Closes with the checked item; with none checked it beeps and stays open.
    void BtAcceptClick();
    void BtCancelClick();
    virtual void FormShow();

protected:
    /// Hands the result to where the caller reads it.
    virtual void StoreResult() {}
    void showEvent(QShowEvent* e) override;
    /// Escape and the close box: a cancel.
    void reject() override;
};

/// The sales type (invoice-to) of a new ticket.  The caller's items are "text\tcode";
/// the result goes to the session's SalesTypeChoice as the index in the caller's list.
class TFSalesType : public TFOneOfN {
    Q_OBJECT
public:
    explicit TFSalesType(QWidget* owner = nullptr);
    /// Cuts every item at its tab (an item without one becomes empty).
    void FormShow() override;

protected:
    void StoreResult() override;
};

/// "Material Print Type": which receiving document to create.
class TFReceivePrintType : public TFOneOfN {
    Q_OBJECT
public:
    explicit TFReceivePrintType(QWidget* owner = nullptr);
    int ChoiceIndex = -1;
    /// Starts with the first item checked.
    void FormShow() override;

protected:
    void StoreResult() override { ChoiceIndex = Result; }
};

/// "Production Print Type": which production document to print.
class TFProductionPrintType : public TFOneOfN {
    Q_OBJECT
public:
    explicit TFProductionPrintType(QWidget* owner = nullptr);
    int ChoiceIndex = -1;
    void FormShow() override;

protected:
    void StoreResult() override { ChoiceIndex = Result; }
};

/// The program's sales type dialog, made at start-up.
extern QPointer<TFSalesType> FSalesType;
