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
            std::unique_ptr<TFBase> made(CreateDesk(deskCode, nullptr));
            auto* desk = dynamic_cast<TDeskFrame*>(made.get());
            if (!desk) return;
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
                s.DeskModeCode = mode;
                throw;
            }
            s.DeskModeCode = mode;
        });
    }
}
