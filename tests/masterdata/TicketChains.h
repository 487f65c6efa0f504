#pragma once
// Scratch tickets for the ticket side windows: chains of posted tickets at Nisku for
// Northern Mud, each with one line of barite (product 100), so that voiding shows in
// the stock.

#include "MasterDataFixture.h"

#include <atomic>

class TicketChainTest : public MasterDataTest {
protected:
    void Exec(const QString& sql) { AsOwner(sql); }
    /// A posted ticket of the type with one barite line (5 out, or 3 in for an AT),
    /// referring to `ref` (0: none), shipped to `destHouse` (0: none).  Returns its key; its id is "CH" + key.
    int MakeTicket(const QString& type, int ref = 0, bool printed = true, int destHouse = 0)
    {
        static std::atomic<int> next{7720000};
        const int id = next++;
        Exec(QStringLiteral("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, TICKET_ID, POSTED, VOID, PRINTED, "
                            "HOUSE_UNIQUENUM, MUD_UNIQUENUM, ISSUEDATE, DATETIMECOMPLETED, REF_TICKET_ID, "
                            "REF_TICKET_UNIQUENUM, DEST_HOUSE_UNIQUENUM) VALUES (%1, '%2', 'CH%1', 'T', 'F', '%3', 1, "
                            "10, '2026-11-02', '2026-11-03 09:00:00', %4, %5, %6)")
                 .arg(id)
                 .arg(type)
                 .arg(printed ? "T" : "F")
                 .arg(ref ? QStringLiteral("'CH%1'").arg(ref) : QStringLiteral("NULL"))
                 .arg(ref ? QString::number(ref) : QStringLiteral("NULL"))
                 .arg(destHouse ? QString::number(destHouse) : QStringLiteral("NULL")));
        const bool in = type == QLatin1String("AT");
        Exec(QStringLiteral("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, PROD_UNIQUENUM, PROD_NAME, "
                            "UNITWEIGHT, %1) VALUES (%2, 1, 100, 'BARITE', 40, %3)")
                 .arg(in ? "DEBITQUANTITY" : "CREDITQUANTITY")
                 .arg(id)
                 .arg(in ? 3 : 5));
        return id;
    }
    double OnHand() { return Rows("SELECT QTY_ONHAND FROM INVENTORY WHERE PROD_UNIQUENUM = 100").value(0).toDouble(); }
    /// VOID of each ticket, in the order given, joined: "TF".
    QString Voids(std::initializer_list<int> tickets)
    {
        QString out;
        for (int t : tickets)
            out += Rows(QStringLiteral("SELECT VOID FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(t)).value(0);
        return out;
    }
};
