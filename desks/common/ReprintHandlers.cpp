// The print handler of each ticket type a desk prints: the reprint list, the secondary
// tickets of a posting and the batch re-prints hand their rows to it.

#include "desks/common/DeskFrame.h"
#include "app/DataRoutines.h"
#include "app/FormRegistry.h"
#include "app/Session.h"
#include "app/TicketPrintRegistry.h"
#include "app/TicketTools.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"

#include <memory>

void RegisterDeskPrintHandlers(const QStringList& ticketTypes, const QString& deskCode)
{
    for (const QString& type : ticketTypes) {
        RegisterTicketPrintHandler(type, [deskCode](const TReprintRow& row) {
            // In a batch the desk of the ticket before serves again, and is kept for the
            // next; else it is made for this ticket and freed after it.
            TBatchDesks* batch = TBatchDesks::Active();
            std::unique_ptr<TFBase> made(batch ? qobject_cast<TFBase*>(batch->Take(deskCode)) : nullptr);
            if (!made) made.reset(CreateDesk(deskCode, nullptr));
            auto* desk = dynamic_cast<TDeskFrame*>(made.get());
            if (!desk) return;
            desk->PrintingOnly = true;
            TQVN_Session& s = QVN_Login();
            const QString mode = s.DeskModeCode;
            s.DeskModeCode = deskCode;
            try {
                if (desk->Tab_Reprint) desk->PageControl->SetActivePage(desk->Tab_Reprint);
                const int house = row.HouseUniqueNum ? row.HouseUniqueNum : s.CurrentHouseUniqueNum;
                if (ThinOpen(&desk->ThinOrders,
                             desk->ListArgs(house, row.TicketType.isEmpty() ? desk->Variant().Final : row.TicketType,
                                            QString::number(row.TicketUniqueNum), "%%", "%%", "%%", NoListDate(),
                                            NoListDate()))) {
                    // Only this ticket selected, as on a desk made for it.
                    desk->DBGridReprint()->UnselectAll();
                    desk->DBGridReprint()->SelectRecord();
                    if (PrintMode != 0) {
                        desk->DBGridReprintDblClick();
                    } else {
                        s.CurrentHouseUniqueNum = house;
                        s.CurrentTicketUniqueNum = row.TicketUniqueNum;
                        s.CurrentMudUniqueNum = FieldInt(desk->ThinOrders, "MUD_UNIQUENUM");
                        desk->BtPrintClick();
                    }
                }
            } catch (...) {
                // A desk whose print failed midway is not trusted with the next ticket.
                s.DeskModeCode = mode;
                throw;
            }
            s.DeskModeCode = mode;
            if (batch && TBatchDesks::Active() == batch) batch->Keep(deskCode, made.release());
        });
    }
}
