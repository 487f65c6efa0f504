#pragma once
// The ticket summary's options: which ticket kinds, ordered by the date issued or posted,
// voided tickets only.  The choices live in the settings store, where the summary's query
// and caption read them; closing the dialog in any way keeps them.

#include <QDialog>

class QGroupBox;
class TColorSpeedButton;
class TwwCheckBox;

class TFTicket_Summary_Options : public QDialog {
    Q_OBJECT
public:
    explicit TFTicket_Summary_Options(QWidget* owner = nullptr);

    QGroupBox *GroupBoxOrder, *GroupBoxTicketTypes;
    TwwCheckBox *Ticket_Summary_Issued, *Ticket_Summary_Posted, *Ticket_Summary_Voided;
    TwwCheckBox *Ticket_Summary_DT, *Ticket_Summary_ST, *Ticket_Summary_CT, *Ticket_Summary_MR, *Ticket_Summary_AT,
        *Ticket_Summary_FT, *Ticket_Summary_PR, *Ticket_Summary_TT;
    TColorSpeedButton* BtContinue;

    void FormShow();
    void FormClose();
    void BtContinueClick();
    void Ticket_Summary_IssuedMouseUp();
    void Ticket_Summary_PostedMouseUp();

    /// The kind boxes with their codes, in the order of the query's type parameters.
    std::vector<std::pair<TwwCheckBox*, QString>> TypeBoxes() const;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* e) override;
};

/// How the ticket summary report shows its options dialog (modal by default); tests
/// answer the dialog through it.
#include <functional>
std::function<void(TFTicket_Summary_Options&)>& TicketSummaryDialogShow();
