#pragma once
// TFShowCorrectLSD: the side window that shows the LSD data of one posted ticket (sold-to
// site, ship-to site, link to an original LSD) and lets an entitled user correct them,
// carrying the correction over to every ticket that refers to it.  Opened only through
// ShowCorrectLSDWindow; it edits the data module's ThinTickets, whose changes it applies
// (with the follow-ups over the referencing tickets) in one transaction on Post and
// discards on any other close.

#include "ThinNet/ThinClientDataSet.h"
#include "app/SideWindows.h"
#include "platform/data/DataSource.h"

#include <QDialog>
#include <QPointer>
#include <QString>

class QGroupBox;
class QLabel;
class TColorSpeedButton;
class TDBEdit;

class TFShowCorrectLSD : public QDialog, public TSideWindow {
    Q_OBJECT
public:
    explicit TFShowCorrectLSD(QWidget* owner = nullptr);
    ~TFShowCorrectLSD() override;

    QWidget* Panel;
    QGroupBox* GSoldTo;
    QGroupBox* GShipTo;
    TColorSpeedButton *BtSoldToLsd, *BtShipToLsd, *BTOrigLSD, *BTClearLSDLink;
    QLabel* LOrigLSD;
    TDBEdit *DBCustName, *DBRig, *DBWellName, *DBWellCompleted;
    TDBEdit *DBShipCustName, *DBShipRig, *DBShipWellName;
    TColorSpeedButton *BtPost, *BtCancel, *BtClose;

    TThinClientDataSet ThinCorrectLSD;
    TDataSource DSThinCorrectLSD, DSThinTickets;

    int TicketUniqueNum = 0;
    QString TicketId;
    TThinClientDataSet* CallerList = nullptr;
    bool RefreshOnClose = false;
    /// Whether the open ticket may be corrected by this user.
    bool Correctable() const { return FCorrectable; }

    // ---- TSideWindow ----
    QWidget* PanelFocus() override { return Panel; }
    void SetTickets(TThinClientDataSet* tickets) override;
    void SetTicket(int ticketUniqueNum, const QString& ticketId) override;

    /// Opens both datasets on the ticket and lays the window out ("Ticket not Found" and
    /// a close when either is empty).
    void FormShow();
    void BtSoldToLsdClick();
    void BtShipToLsdClick();
    void BTOrigLSDClick();
    void BTClearLSDLinkClick();
    /// The ticket's edits and both follow-up UPDATEs in one transaction; a failure leaves
    /// the edits pending and the window open.
    void BtPostClick();
    void BtCancelClick();
    void BtCloseClick();
    /// The texts the follow-ups send for the edited ticket row, in their order.
    static QStringList FollowUpStatements(int soldToSite, int shipToSite, int customer, int ticket);

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    /// Runs the site picker as the correction does; false when it ended without a pick.
    bool PickSite(const QString& start, int locateSite);
    void ShowButtons();
    void Finish();
    bool FCorrectable = false;
    bool FFinished = false;
};
