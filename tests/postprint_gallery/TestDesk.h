#pragma once
// The window the login opens in place of the warehouse menu: the demo's listed delivery
// ticket at Nisku (Prairie Fluids), what the server holds for it (the ticket row and the
// stock of its products), and the three ways it leaves the desk: printed (posting it the
// first time), mailed as a PDF, and printed again.

#include <QJsonObject>
#include <QString>
#include <memory>

#include "app/FBase.h"

class QLabel;
class QPushButton;
class QTableWidget;
class TPostPrintDesk;
class TThinClientSocket;

class TTestDesk : public TFBase {
    Q_OBJECT
public:
    /// stateFile: a JSON line is appended to it after every action (empty: none).
    TTestDesk(QWidget* owner, TThinClientSocket* socket, QString stateFile);
    ~TTestDesk() override;

    QPushButton* BtPrintTicket;
    QPushButton* BtEmailTicket;
    QPushButton* BtReprint;

    /// The order desk's Print: the delivery ticket, posted on the preview's Print when it
    /// is not posted and numbered yet.
    void PrintTicketClick();
    /// The mail road: the ticket written as a PDF and sent by SMTP (PrintMode 2).
    void EmailTicketClick();
    /// The ticket once more; a posted and numbered ticket carries no posting routine.
    void ReprintClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    /// The session's warehouse, mud company and ticket, as the warehouse menu would set them.
    void EnterWarehouse();
    /// Prints a PREVIEW line on stdout when the next preview of the ticket has its pages.
    void WatchPreview();
    /// Reads the ticket and its stock from the server, shows them and records them.
    void Refresh(const QString& after);
    QJsonObject ReadState();

    TThinClientSocket* FSocket;
    QString FStateFile;
    std::unique_ptr<TPostPrintDesk> FDesk;
    QLabel* FTitle;
    QLabel* FOutcome;
    QTableWidget* FTicket;
    QTableWidget* FStock;
    bool FEntered = false;
};
