#pragma once
// TDeliveryDeskFrame: what the order, credit and field-transfer desks do alike beyond the
// frame: the printed ticket's datasets, the pick list's and the ticket's posting from the
// preview, the rentals grid and the comments picker.  Where they differ is the desk's
// TDeskVariant (list id prefix, rental action, returned units) and the hooks below.

#include "desks/common/DeskFrame.h"

#include <functional>

class QComboBox;
class QLabel;
class TwwDBGrid;

class TDeliveryDeskFrame : public TDeskFrame {
    Q_OBJECT
public:
    TDeliveryDeskFrame(const TDeskVariant& variant, QWidget* owner);

    TDataSource DSThinTickets;
    TwwDBGrid* DBGridRentals = nullptr;
    QWidget* PTruck = nullptr;
    QComboBox* DBLookupTruck = nullptr;
    QComboBox* DBLookupDriver = nullptr;
    QLabel* LDriver = nullptr;
    TThinClientDataSet ThinTicketHeader, ThinTicketItemsDanger, ThinTicketItemsNoDanger, ThinTicketItemsWT;

    /// Posting routines of the print: the pick list takes its job number and id, the ticket
    /// is posted, numbered and its procedure run; each false when the server refused.
    bool PostPickListOnPrint();
    bool PostTicketOnPrint();
    /// The final post of the open ticket: its weight from its lines, then the final-post
    /// procedure; false when refused.
    bool PostTicket(bool Final);

    /// The truck chosen: the ticket takes it and the first of its drivers.
    void DBLookupTruckCloseUp() { TruckChosen(DBLookupTruck, DBLookupDriver, LDriver); }
    void UpdateRentalGrid();
    void BtCommentsClick();
    /// The comments in the memo dialog.
    void DBCommentsClick();

    /// Called between the posting routines' server steps with the step's name.
    std::function<void(const QString& step)> OnStep;

protected:
    void Step(const QString& name);
    /// Saves the ticket and the desk's place before a picker opens; false when there is
    /// no ticket or the save was refused.
    bool BeforePicker();
    /// The desk's posting procedure, run once on a ticket not yet final.
    virtual bool RunPostProcedure(int ticket) = 0;
    /// After the ticket is posted and read back final.
    virtual void TicketPostedOnPrint(int) {}
};
