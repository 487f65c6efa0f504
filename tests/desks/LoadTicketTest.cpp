// A ticket opened on its desk takes the ship-to address and the ship-to site's rig, well
// name and completed mark as the registers hold them now, and stores them with the next
// save: a customer or site changed since it was picked is not shipped to with old data.

#include "DeskFixture.h"

#include "desks/common/DeskFrame.h"
#include "desks/delivery/CreditDesk.h"
#include "platform/ui/PageControl.h"

#include <gtest/gtest.h>

namespace {

class LoadTicket : public DeskTest {
protected:
    void Exec(const QString& sql)
    {
        auto other = SecondClient("ADMIN");
        ASSERT_EQ(ExecOn(other.get(), sql), "") << sql.toStdString();
    }
};

TEST_F(LoadTicket, AReopenedTicketShowsAndStoresTheRegistersShipToData)
{
    struct TCase {
        const char* Code;
        int Ticket;
        int ShipTo;  // the destination company: the customer itself, or another (the alternate)
        const char* Address;
        const char* City;
    };
    // Company 20 is the tickets' customer; 21 serves as the alternate address.
    const TCase cases[] = {
        {"DP", 1004, 20, "12 NEW ROAD", "NEWTOWN AB"},
        {"DL", 1003, 21, "9 OTHER WAY", "ELSEWHERE AB"},
        {"CP", 1007, 20, "12 NEW ROAD", "NEWTOWN AB"},
    };
    Exec("UPDATE MUDCOMPANIES SET ADDRESS = '12 NEW ROAD', CITY = 'NEWTOWN AB' WHERE MUD_UNIQUENUM = 20");
    Exec("UPDATE MUDCOMPANIES SET ADDRESS = '9 OTHER WAY', CITY = 'ELSEWHERE AB' WHERE MUD_UNIQUENUM = 21");
    Exec("UPDATE SITES SET RIG = 'NEW RIG 7', WELLNAME = 'NEW WELL 1-1', WELLCOMPLETED = 'T' WHERE SITE_UNIQUENUM = 201");
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Code) + " " + std::to_string(c.Ticket));
        // Picked before the registers changed: the old data stands in the ticket's row.
        Exec(QString("UPDATE TICKETS SET SALES_TYPE = 'C', CUST_UNIQUENUM = 20, DEST_HOUSE_UNIQUENUM = NULL, "
                     "DEST_MUD_UNIQUENUM = %1, CUST_ADDRESS = 'OLD ADDRESS', CUST_CITY = 'OLD CITY', "
                     "DEST_MUD_ADDRESS = 'OLD ADDRESS', DEST_MUD_CITY = 'OLD CITY', DEST_HOUSE_ADDRESS = 'OLD ADDRESS', "
                     "DEST_HOUSE_CITY = 'OLD CITY', SHIPTOSITE_UNIQUENUM = 201, SHIPRIG = 'OLD RIG', "
                     "SHIPWELLNAME = 'OLD WELL', SHIPWELLCOMPLETED = 'F', RIG = 'OLD RIG', WELLNAME = 'OLD WELL', "
                     "WELLCOMPLETED = 'F' WHERE TICKET_UNIQUENUM = %2")
                 .arg(c.ShipTo)
                 .arg(c.Ticket));
        Session->DeskModeCode = c.Code;
        std::unique_ptr<TFBase> made(CreateDesk(c.Code, nullptr));
        auto* desk = dynamic_cast<TDeskFrame*>(made.get());
        ASSERT_TRUE(desk);
        desk->show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", c.Ticket, {}));
        if (auto* order = dynamic_cast<TFOrderDesk*>(desk)) order->DBGridOrdersDblClick();
        else if (auto* credit = dynamic_cast<TFCreditDesk*>(desk)) credit->DBGridOrdersDblClick();
        ASSERT_TRUE(desk->PageControl->ActivePage() == desk->Tab_Ticket || desk->PageControl->ActivePage() == desk->Tab_DTCheck)
            << BoxTexts().join(" / ").toStdString();
        TThinClientDataSet& t = Dm->ThinTickets;
        const QString shown = QStringList{FieldText(t, "DEST_HOUSE_ADDRESS"), FieldText(t, "DEST_HOUSE_CITY"),
                                          FieldText(t, "RIG"), FieldText(t, "WELLNAME"), FieldText(t, "WELLCOMPLETED")}
                                  .join('|');
        const QString want = QString("%1|%2|NEW RIG 7|NEW WELL 1-1|T").arg(c.Address, c.City);
        EXPECT_EQ(shown, want);
        desk->BtPostClick();
        EXPECT_EQ(Scalar(QString("SELECT DEST_HOUSE_ADDRESS, DEST_HOUSE_CITY, RIG, WELLNAME, WELLCOMPLETED FROM TICKETS "
                                 "WHERE TICKET_UNIQUENUM = %1")
                             .arg(c.Ticket)),
                  want)
            << BoxTexts().join(" / ").toStdString();
        desk->close();
        made.reset();
        QCoreApplication::processEvents();
    }
}

}  // namespace
