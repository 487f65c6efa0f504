// A ticket opened on its desk takes the ship-to address and the ship-to site's rig, well
// name and completed mark as the registers hold them now, and stores them with the next
// save: a customer or site changed since it was picked is not shipped to with old data.

#include "DeskFixture.h"

#include "desks/common/DeskFrame.h"
#include "desks/delivery/CreditDesk.h"
#include "desks/delivery/FieldTransferDesk.h"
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
    // Orders and credits ship to the address in DEST_HOUSE_* and the site in RIG/WELLNAME;
    // a field transfer keeps the ship-to site in SHIP* and its ship-from site in RIG/WELLNAME,
    // which the ship-to site must not overwrite.
    const QString shipTo = "DEST_HOUSE_ADDRESS, DEST_HOUSE_CITY, RIG, WELLNAME, WELLCOMPLETED";
    const QString transfer = "CUST_ADDRESS, CUST_CITY, SHIPRIG, SHIPWELLNAME, SHIPWELLCOMPLETED, RIG, WELLNAME";
    struct TCase {
        const char* Code;
        int Ticket;
        int ShipTo;  // the destination company: the customer itself, or another (the alternate)
        int ShipToSite;
        QString Columns;
        const char* Want;
    };
    // Company 20 is the tickets' customer; 21 serves as the alternate address.
    const TCase cases[] = {
        {"DP", 1004, 20, 201, shipTo, "12 NEW ROAD|NEWTOWN AB|NEW RIG 7|NEW WELL 1-1|T"},
        {"DL", 1003, 21, 201, shipTo, "9 OTHER WAY|ELSEWHERE AB|NEW RIG 7|NEW WELL 1-1|T"},
        {"CP", 1007, 20, 201, shipTo, "12 NEW ROAD|NEWTOWN AB|NEW RIG 7|NEW WELL 1-1|T"},
        {"FP", 990001, 20, 204, transfer, "12 NEW ROAD|NEWTOWN AB|NEW RIG 9|NEW WELL 9-9|T|OLD RIG|OLD WELL"},
    };
    Exec("UPDATE MUDCOMPANIES SET ADDRESS = '12 NEW ROAD', CITY = 'NEWTOWN AB' WHERE MUD_UNIQUENUM = 20");
    Exec("UPDATE MUDCOMPANIES SET ADDRESS = '9 OTHER WAY', CITY = 'ELSEWHERE AB' WHERE MUD_UNIQUENUM = 21");
    Exec("UPDATE SITES SET RIG = 'NEW RIG 7', WELLNAME = 'NEW WELL 1-1', WELLCOMPLETED = 'T' WHERE SITE_UNIQUENUM = 201");
    Exec("UPDATE SITES SET RIG = 'NEW RIG 9', WELLNAME = 'NEW WELL 9-9', WELLCOMPLETED = 'T' WHERE SITE_UNIQUENUM = 204");
    // A transfer prepared from site 201, not yet posted.
    Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, MUD_UNIQUENUM, "
         "MUD_NAME, CUST_NAME, ISSUEDATE, USER_UNIQUENUM, USER_NAME, TICKET_ID, PURCHASEORDER, DATE_ENTERED, "
         "MUDSTOCK_UNIQUENUM) VALUES (990001, 'FP', 'F', 'F', 'F', 1, 10, 'NORTHERN MUD LTD', 'BOREAL OIL CORP', "
         "'2026-12-01', 1001, 'CLERK', 'MOVE 990001', 'PO990001', '2026-12-01 08:30:00', 10)");
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Code) + " " + std::to_string(c.Ticket));
        // Picked before the registers changed: the old data stands in the ticket's row.
        Exec(QString("UPDATE TICKETS SET SALES_TYPE = 'C', CUST_UNIQUENUM = 20, DEST_HOUSE_UNIQUENUM = NULL, "
                     "DEST_MUD_UNIQUENUM = %1, CUST_ADDRESS = 'OLD ADDRESS', CUST_CITY = 'OLD CITY', "
                     "DEST_MUD_ADDRESS = 'OLD ADDRESS', DEST_MUD_CITY = 'OLD CITY', DEST_HOUSE_ADDRESS = 'OLD ADDRESS', "
                     "DEST_HOUSE_CITY = 'OLD CITY', SHIPTOSITE_UNIQUENUM = %3, SHIPRIG = 'OLD RIG', "
                     "SHIPWELLNAME = 'OLD WELL', SHIPWELLCOMPLETED = 'F', RIG = 'OLD RIG', WELLNAME = 'OLD WELL', "
                     "WELLCOMPLETED = 'F' WHERE TICKET_UNIQUENUM = %2")
                 .arg(c.ShipTo)
                 .arg(c.Ticket)
                 .arg(c.ShipToSite));
        if (QLatin1String(c.Code) == QLatin1String("FP"))
            Exec(QString("UPDATE TICKETS SET SALES_TYPE = 'W', SOLDTOSITE_UNIQUENUM = 201 WHERE TICKET_UNIQUENUM = %1")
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
        else if (auto* ft = dynamic_cast<TFFieldTransferDesk*>(desk)) ft->DBGridOrdersDblClick();
        ASSERT_TRUE(desk->PageControl->ActivePage() == desk->Tab_Ticket || desk->PageControl->ActivePage() == desk->Tab_DTCheck)
            << BoxTexts().join(" / ").toStdString();
        TThinClientDataSet& t = Dm->ThinTickets;
        QStringList shown;
        for (const QString& column : c.Columns.split(", ")) shown << FieldText(t, column);
        EXPECT_EQ(shown.join('|'), c.Want);
        desk->BtPostClick();
        EXPECT_EQ(Scalar(QString("SELECT %1 FROM TICKETS WHERE TICKET_UNIQUENUM = %2").arg(c.Columns).arg(c.Ticket)), c.Want)
            << BoxTexts().join(" / ").toStdString();
        desk->close();
        made.reset();
        QCoreApplication::processEvents();
    }
}

}  // namespace
