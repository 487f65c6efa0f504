#pragma once
// TFComments: the ticket comments picker, one instance for the run (FComments).  The desk
// opens ThinTicketComments for its warehouse and ticket family, shows the dialog modally
// and reads SelectedComments: the checked comments, each ended by CR LF, in list order;
// empty after Cancel, Escape or the close box.

#include "ThinNet/ThinClientDataSet.h"

#include <QDialog>
#include <QPointer>
#include <QString>

class QTreeWidget;
class TColorSpeedButton;

class TFComments : public QDialog {
    Q_OBJECT
public:
    explicit TFComments(QWidget* owner = nullptr);

    /// TICKETCOMMENTS of :HOUSE_UNIQUENUM and :TICKET_TYPE.
    TThinClientDataSet ThinTicketComments;
    QTreeWidget* ListView;
    TColorSpeedButton* BtAccept;
    TColorSpeedButton* BtCancel;
    QString SelectedComments;

    /// The list from ThinTicketComments, sized to its rows (at most ten rows high).
    void FormShow();
    void BtAcceptClick();
    void BtCancelClick();

protected:
    void showEvent(QShowEvent* e) override;
    void reject() override;
};

extern QPointer<TFComments> FComments;
