// Eight clients confirming prepared truck or van tickets at once through real thinserver
// connections, each sending what the service desks send on "Yes": the number read from
// the warehouse's counter without reservation, then the ticket made final with it.  The
// server refuses a number another final ticket of the family holds; the refused ticket
// stays prepared and is confirmed again with the next number, as the user prints it again.

#include "server/DataClient.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// One ticket family. Final also begins the names of the warehouse columns, so "TT" works on
// TTPREFIX, TTSTARTNO and TTCURNO; Prefix stands between the final type and the padded number in a
// ticket's id.
struct TFamilyCase {
    const char* Final;     // "TT", "VT"
    const char* Prepared;  // "TP", "VP"
    const char* Prefix;
};

// GoogleTest finds this by argument lookup and shows the family code in messages instead of the
// struct's bytes.
void PrintTo(const TFamilyCase& c, std::ostream* os) { *os << c.Final; }

class ServiceTicketRace : public ::testing::TestWithParam<TFamilyCase> {};

}  // namespace

TEST_P(ServiceTicketRace, EightClientsConfirmingAtOnceTakeDistinctNumbers)
{
    const TFamilyCase& fam = GetParam();
    const QByteArray final = fam.Final, prepared = fam.Prepared, prefix = fam.Prefix;
    auto server = std::make_unique<TestServer>(TestServer::RunningEveryStatement());
    ASSERT_TRUE(server->IsRunning()) << server->Error().toStdString();
    DataClient admin;
    ASSERT_TRUE(admin.Connect(server->Port()));
    ASSERT_FALSE(admin.LogIn("ADMIN", "ADMIN").isEmpty());
    // Tickets 97001 to 97008, one per client, so the clients compete for the number and not for a
    // ticket row. If one client succeeds in each round, the last needs eight tries, well inside
    // kTries.
    constexpr int kClients = 8, kFirst = 97001, kTries = 40;
    ASSERT_EQ(admin.Exec("UPDATE WAREHOUSES SET " + final + "PREFIX = '" + prefix + "', " + final + "STARTNO = 5000, " + final +
                         "CURNO = 5041 WHERE HOUSE_UNIQUENUM = 1"),
              "");
    for (int i = 0; i < kClients; ++i) {
        const QByteArray key = QByteArray::number(kFirst + i);
        ASSERT_EQ(admin.Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, "
                             "MUD_UNIQUENUM, CUST_UNIQUENUM, SALES_TYPE, TICKET_ID, TICKET_NO) VALUES (" + key +
                             ", '" + prepared + "', 'F', 'F', 'F', 1, 10, 20, 'M', 'RACE " + key + "', 0)"),
                  "");
    }
    // The clients read through their own connections, so the prepared rows must be committed
    // before they start.
    ASSERT_EQ(admin.Exec("COMMIT"), "");

    std::barrier sync(kClients);
    // Each thread writes its own element, so the vector needs no lock; the two counters are shared
    // and therefore atomic.
    std::vector<std::string> failures(kClients);
    std::atomic<int> refusedStayedPrepared{0}, refusals{0};
    const auto client = [&](int me) {
        DataClient c;
        const QByteArray user = me % 2 ? "CLERK" : "ADMIN";
        if (!c.Connect(server->Port()) || c.LogIn(user, user).isEmpty()) failures[me] = "no login";
        const QByteArray key = QByteArray::number(kFirst + me);
        // A client whose login failed must arrive here too, or the other seven would wait for
        // ever; its recorded failure then keeps it out of the loop.
        sync.arrive_and_wait();
        bool confirmed = false;
        for (int t = 0; t < kTries && !confirmed && failures[me].empty(); ++t) {
            const auto cur = c.Rows("SELECT COALESCE(" + final + "CURNO, 0) FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 1");
            if (cur.empty() || cur[0].empty()) continue;
            // Nothing is reserved by this read, so several clients can hold the same candidate:
            // from 5041 they all propose 5042, which gives the id TTAB005042 in the first family.
            const QByteArray n = QByteArray::number(cur[0][0].text.toInt() + 1);
            const QByteArray id = final + prefix + n.rightJustified(6, '0');
            // An empty answer means success. COMMIT is sent only after an accepted update, and a
            // refusal at either step counts as one refusal.
            confirmed = c.Exec("UPDATE TICKETS SET TICKET_TYPE = '" + final + "', TICKET_ID = '" + id + "', JOBNO = " + n +
                               ", PRINTED = 'T', TICKET_NO = " + n + " WHERE TICKET_UNIQUENUM = " + key)
                            .isEmpty() &&
                        c.Exec("COMMIT").isEmpty();
            if (!confirmed) {
                // The failed attempt must be undone before the type is read back, and the COMMIT
                // after the check ends that reading before the counter is read again.
                c.Exec("ROLLBACK");
                ++refusals;
                const auto row = c.Rows("SELECT TICKET_TYPE FROM TICKETS WHERE TICKET_UNIQUENUM = " + key);
                if (!row.empty() && !row[0].empty() && row[0][0].text == prepared) ++refusedStayedPrepared;
                c.Exec("COMMIT");
            }
        }
        if (!confirmed && failures[me].empty()) failures[me] = "never confirmed";
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i) threads.emplace_back(client, i);
    for (std::thread& t : threads) t.join();
    // Compared only after all threads are joined, because leaving the test with a joinable thread
    // would terminate the program.
    ASSERT_EQ(failures, std::vector<std::string>(kClients));
    EXPECT_EQ(refusedStayedPrepared.load(), refusals.load()) << "a refused number leaves the ticket prepared";

    std::set<QByteArray> numbers, ids;
    for (int i = 0; i < kClients; ++i) {
        const auto row = admin.Rows("SELECT TICKET_TYPE, JOBNO, TICKET_ID FROM TICKETS WHERE TICKET_UNIQUENUM = " +
                                    QByteArray::number(kFirst + i));
        ASSERT_EQ(row.size(), 1u);
        EXPECT_EQ(row[0][0].text, final);
        numbers.insert(row[0][1].text);
        ids.insert(row[0][2].text);
    }
    EXPECT_EQ(numbers.size(), size_t(kClients)) << "a number given twice";
    EXPECT_EQ(ids.size(), size_t(kClients));
    const auto top = admin.Rows("SELECT " + final + "CURNO FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 1");
    ASSERT_FALSE(top.empty());
    // The clients do not write the counter themselves, so 5041 + 8 = 5049 shows that confirming
    // moves it and that refused tries leave no gap.
    EXPECT_EQ(top[0][0].text, QByteArray::number(5041 + kClients)) << "the counter follows the numbers given";
}

INSTANTIATE_TEST_SUITE_P(Families, ServiceTicketRace,
                         ::testing::Values(TFamilyCase{"TT", "TP", "AB"}, TFamilyCase{"VT", "VP", "VB"}),
                         [](const auto& info) { return std::string(info.param.Final); });
