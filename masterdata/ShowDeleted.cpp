/*
 * Builds and runs the window that lists deleted tickets and puts one of them back. The constructor
 * binds two read-only datasets to their statements and to the data module's socket but opens
 * neither: the desk fills ThinDeleted, and BtUndeleteClick opens ThinUndel with the audit number
 * of the current row. That open is what performs the restore, and its answer row tells whether it
 * worked. The list is then read again and the outcome shown in LUndeleted or in a message.
 */
#include "masterdata/ShowDeleted.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBGrid.h"
#include "statements/StatementRegistry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TFShowDeleted::TFShowDeleted(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FShowDeleted"));
    setWindowTitle(QStringLiteral("Deleted Tickets"));
    ThinDeleted.Name = QStringLiteral("ThinDeleted");
    ThinDeleted.SetSQLText(StatementText(QStringLiteral("ThinDeleted")));
    ThinDeleted.ReadOnly = true;
    ThinUndel.Name = QStringLiteral("ThinUndel");
    // Both datasets take their text from the same ThinDeleted entry, this one with a second
    // argument, so renaming that entry affects the list and the restore alike.
    ThinUndel.SetSQLText(StatementText(QStringLiteral("ThinDeleted"), QStringLiteral("UNDELETE_TICKET_UNIQUENUM")));
    ThinUndel.ReadOnly = true;
    if (DM)
        for (TThinClientDataSet* ds : {&ThinDeleted, &ThinUndel}) ds->SetThinClientSocket(DM->ThinQuery.ThinClientSocket());
    DSDeleted.SetDataSet(&ThinDeleted);

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(2, 2, 2, 2);
    DBGridDeleted = new TwwDBGrid(this);
    DBGridDeleted->setObjectName(QStringLiteral("DBGridDeleted"));
    DBGridDeleted->SetReadOnly(true);
    DBGridDeleted->SetDataSource(&DSDeleted);
    DBGridDeleted->SetSelected({QStringLiteral("TICKET_ID\t12\tTickets"), QStringLiteral("REF_TICKET_ID\t12\tReference~Ticket"),
                                QStringLiteral("ISSUEDATE\t10\tDelivery~Date"),
                                QStringLiteral("MUD_NAME\t30\tFor~Customer / MudCo")});
    DBGridDeleted->OnCalcCellColors = [](TGridCell& cell, TCellColors& colors) {
        if (cell.Highlight) GridCellHighlight(colors);
    };
    top->addWidget(DBGridDeleted, 1);
    auto* buttons = new QHBoxLayout;
    BtUndelete = new TColorSpeedButton(this);
    BtUndelete->setObjectName(QStringLiteral("BtUndelete"));
    BtUndelete->SetCaption(QStringLiteral("Undelete Tickets"));
    BtUndelete->setFixedSize(150, 26);
    BtClose = new TColorSpeedButton(this);
    BtClose->setObjectName(QStringLiteral("BtClose"));
    BtClose->SetCaption(QStringLiteral("Close"));
    BtClose->setFixedSize(90, 26);
    LUndeleted = new QLabel(this);
    LUndeleted->setObjectName(QStringLiteral("LUndeleted"));
    QFont small = LUndeleted->font();
    small.setPointSize(8);
    LUndeleted->setFont(small);
    for (TColorSpeedButton* b : {BtUndelete, BtClose}) ApplyButtonStyle(b);
    buttons->addWidget(BtUndelete);
    buttons->addWidget(LUndeleted, 1);
    buttons->addWidget(BtClose);
    top->addLayout(buttons);
    connect(BtUndelete, &TColorSpeedButton::clicked, this, [this] { BtUndeleteClick(); });
    connect(BtClose, &TColorSpeedButton::clicked, this, [this] { BtCloseClick(); });
    SetupDBGrid(DBGridDeleted);
    resize(420, 260);
    ScaleFormByZoom(this, ScreenZoom);
}

// ThinDeleted and DSDeleted are members and go before the QDialog base deletes its child widgets,
// so the grid would outlive them if it were left to Qt.
TFShowDeleted::~TFShowDeleted()
{
    // The grid goes before the dataset it shows.
    delete DBGridDeleted;
    DBGridDeleted = nullptr;
}

QWidget* TFShowDeleted::PanelFocus() { return DBGridDeleted; }

void TFShowDeleted::SetUndeleteCaption(const QString& caption) { BtUndelete->SetCaption(caption); }

void TFShowDeleted::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

// Runs on every show, so the button follows the rights held at that moment and an old result text
// does not linger. Both rights are needed: staff without urSubAdmin see the list but no button.
void TFShowDeleted::FormShow()
{
    BtUndelete->setVisible(!ArchiveReadOnly && HasRight(urWarehouseStaff) && HasRight(urSubAdmin));
    LUndeleted->clear();
}

void TFShowDeleted::BtUndeleteClick()
{
    if (!HasRow(&ThinDeleted)) return;
    // Read before the restore, because the reopened list may no longer stand on this row; the
    // later texts use this copy.
    const QString ticketId = FieldText(ThinDeleted, QStringLiteral("TICKET_ID")).trimmed();
    if (ShowMessageBox(QStringLiteral("Undelete Ticket ") + ticketId + QStringLiteral(" ?"), mtConfirmation,
                       mbNo | mbOK) != mrOk)
        return;
    BeginWait();
    bool restored = false;
    bool raised = false;
    try {
        SQLErrorRaised = false;
        ThinOpen(&ThinUndel, {FieldInt(ThinDeleted, QStringLiteral("AUDIT_UNIQUENUM"))});
        raised = ServerErrorRaised(&ThinUndel) || !ThinUndel.LastSQLError().isEmpty();
        // Success needs all three: no error, an answer row and STATUS 1. With STATUS 0 and no
        // error, restored and raised both stay false, so the label is emptied and the message
        // below says the ticket was not restored.
        restored = !raised && HasRow(&ThinUndel) && FieldInt(ThinUndel, QStringLiteral("STATUS")) == 1;
        CommitRetain();
    } catch (const std::exception&) {
        raised = true;
    }
    ThinDeleted.ReopenKeepPosition();
    LUndeleted->setText(restored ? QStringLiteral("Restored ") + ticketId : QString());
    EndWait();
    // A server error has been shown already; a refusal without one is told here.
    if (!restored && !raised)
        ShowMessageBox(QStringLiteral("Ticket ") + ticketId + QStringLiteral(" was not restored"), mtError, mbOK);
}

void TFShowDeleted::BtCloseClick() { close(); }
