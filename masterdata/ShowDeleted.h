#pragma once
// TFShowDeleted ("Deleted Tickets"): the side window with the deleted tickets of the
// current warehouse, from the audit table.  The desk opens it through
// ShowDeletedTicketsWindow, then opens ThinDeleted with [warehouse, prefix 1, prefix 2];
// an entitled user restores one ticket at a time.

#include "ThinNet/ThinClientDataSet.h"
#include "app/SideWindows.h"
#include "platform/data/DataSource.h"

#include <QDialog>

class QLabel;
class TColorSpeedButton;
class TwwDBGrid;

class TFShowDeleted : public QDialog, public TSideWindow {
    Q_OBJECT
public:
    explicit TFShowDeleted(QWidget* owner = nullptr);
    ~TFShowDeleted() override;

    /// Deleted tickets of :HOUSE_UNIQUENUM whose id starts with :TT1 or :TT2.
    TThinClientDataSet ThinDeleted;
    /// UNDELETE of one audit row: STATUS 1 when the ticket came back.
    TThinClientDataSet ThinUndel;
    TDataSource DSDeleted;
    TwwDBGrid* DBGridDeleted;
    TColorSpeedButton* BtUndelete;
    TColorSpeedButton* BtClose;
    /// The last restore.
    QLabel* LUndeleted;

    QWidget* PanelFocus() override;
    void SetUndeleteCaption(const QString& caption) override;

    /// "Undelete" only for staff sub-administrators outside an archive.
    void FormShow();
    /// Asks "Undelete Ticket <id> ?", restores the current audit row and reads the list
    /// again; "Restored <id>" only when the server restored it.
    void BtUndeleteClick();
    void BtCloseClick();

protected:
    void showEvent(QShowEvent* e) override;
};
