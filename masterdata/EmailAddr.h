#pragma once
// TFEmailAddr: the recipient and comment lines of an e-mail about to be sent, with the
// warehouse's address book of mud engineers.  The caller creates it with itself as owner
// and runs exec(): Accepted means send, to EmailName / EMailAddress; the comment lines go
// to the session's EmailComments on every close.  The window frees itself on close.

#include "ThinNet/ThinClientDataSet.h"
#include "platform/data/DataSource.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TEdit;
class TwwDBGrid;

class TFEmailAddr : public QDialog {
    Q_OBJECT
public:
    explicit TFEmailAddr(QWidget* owner);

    TThinUpdateClientDataSet ThinMudEngineers;
    TDataSource DSThinMudEngineers;

    TEdit* EmailName;
    TEdit* EMailAddress;
    QLabel* LEmailComments;
    QPlainTextEdit* EmailComments;
    TwwDBGrid* DBGridMudEngineers;
    QPushButton* BTEmail;
    QPushButton* BTOk;
    QPushButton* BTCancel;
    QPushButton* BTInsertNew;
    QPushButton* BTDelete;

    /// Whether the address book is shown in the memo's place.
    bool AddressMode() const;
    void BTEmailClick();
    /// The current address row becomes the recipient (and the remembered one).
    void PickAddress();
    void BTOkClick();
    void BTCancelClick();
    void BTInsertNewClick();
    void BTDeleteClick();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int result) override;
};

/// Sets the printing hook that hands the comment lines to the mail bodies.
void InstallEmailCommentsHook();
