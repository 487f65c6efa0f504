// The customer directory as a warehouse and mud company see it: which rows each status
// filter lists for every kind of company, and the per-warehouse statuses the directory
// writes through MUD_STATUS.

#include "DemoDatabase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

class CustomerDirectory : public DemoCopyTest {
protected:
    void SetUp() override
    {
        DemoCopyTest::SetUp();
        if (HasFatalFailure()) return;
        // a customer nobody uses, one only on a ticket of warehouse 1
        Exec("INSERT INTO MUDCOMPANIES (MUD_UNIQUENUM, MUD_NAME, MUD_STATUS, IS_MUDCOMPANY, IS_SUPPLIER) "
             "VALUES (9101, 'ZZ ON FILE ONLY', 'T', 'F', 'F')");
        Exec("INSERT INTO MUDCOMPANIES (MUD_UNIQUENUM, MUD_NAME, MUD_STATUS, IS_MUDCOMPANY, IS_SUPPLIER) "
             "VALUES (9102, 'ZZ ON A TICKET', 'F', 'F', 'F')");
        Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, HOUSE_UNIQUENUM, MUD_UNIQUENUM, CUST_UNIQUENUM) "
             "VALUES (9901, 'DT', 1, 10, 9102)");
    }
    // Key:status of the listed rows among keys, in name order.
    Texts Listed(const std::string& house, const std::string& mud, const std::string& name, const std::string& filter,
                 const std::string& keys = "10, 20, 30, 40, 9101, 9102")
    {
        return Rows("SELECT MUD_UNIQUENUM || ':' || MUD_STATUS FROM GETCUSTOMERS('" + house + "', '" + mud +
                    "', '%%', '" + name + "', '" + filter + "') WHERE MUD_UNIQUENUM IN (" + keys + ")");
    }
    // As the client says where it works: one more row each time.
    void AtWarehouse(int house)
    {
        Exec("INSERT INTO SESSION_VARS (HOUSE_UNIQUENUM) VALUES (" + std::to_string(house) + ")");
    }
};

// Every kind of company is listed: the warehouse's mud company, its customer, the mud
// company's supplier and wholesaler; "T" only what is used and active there, "U" what was
// ever used (tickets too) whatever its status, "%%" the whole table.
TEST_F(CustomerDirectory, StatusFiltersListEveryKind)
{
    const struct {
        const char* filter;
        Texts rows;
    } cases[] = {
        {"T", {"30:T", "20:T", "10:T", "40:T"}},
        {"U", {"30:T", "20:T", "10:T", "40:T", "9102:F"}},
        {"%%", {"30:T", "20:T", "10:T", "40:T", "9102:F", "9101:T"}},
        {"%", {"30:T", "20:T", "10:T", "40:T", "9102:F", "9101:T"}},
        {"F", {"9102:F"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(Listed("1", "10", "%", c.filter), c.rows);
    }
    // Without the mud company its supplier is not in use at the warehouse (the wholesaler
    // works there itself).
    EXPECT_EQ(Listed("1", "%%", "%", "T"), (Texts{"20:T", "10:T", "40:T"}));
    // The name's start and LIKE's wild cards both hold.
    EXPECT_EQ(Listed("1", "10", "ZZ ON %", "%%"), (Texts{"9102:F", "9101:T"}));
    EXPECT_EQ(Listed("1", "10", "ZZ ON _ TICKET%", "%%"), (Texts{"9102:F"}));
    // A key in the customer place names that row whatever its use.
    EXPECT_EQ(Rows("SELECT MUD_NAME FROM GETCUSTOMERS('1', '10', '9101', '%', 'T')"), Texts{"ZZ ON FILE ONLY"});
}

// "1"/"2" act at the connection's warehouse only, "3"/"4" everywhere; activating a row the
// warehouse does not use puts it in use there.
TEST_F(CustomerDirectory, StatusValuesPerWarehouse)
{
    const std::string stored = "SELECT MUD_STATUS FROM MUDCOMPANIES WHERE MUD_UNIQUENUM = ";
    AtWarehouse(2);  // the newest row counts, not the largest key
    const struct {
        const char* what;
        int key;
        const char* status;
        Texts house1, house2;  // "%%" listing of the key at each warehouse
        const char* stored;
    } steps[] = {
        {"deactivated here only", 20, "2", {"20:F"}, {"20:T"}, "T"},
        {"activated here again", 20, "1", {"20:T"}, {"20:T"}, "T"},
        {"deactivated everywhere", 20, "4", {"20:F"}, {"20:F"}, "F"},
        {"activated everywhere", 20, "3", {"20:T"}, {"20:T"}, "T"},
        {"here only, then everywhere: the warehouse's own setting ends", 20, "2", {"20:F"}, {"20:T"}, "T"},
        {"", 20, "3", {"20:T"}, {"20:T"}, "T"},
        {"a plain status change acts everywhere", 20, "F", {"20:F"}, {"20:F"}, "F"},
        {"", 20, "T", {"20:T"}, {"20:T"}, "T"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.what) + " " + s.status);
        AtWarehouse(1);
        Exec("UPDATE MUDCOMPANIES SET MUD_STATUS = '" + std::string(s.status) +
             "' WHERE MUD_UNIQUENUM = " + std::to_string(s.key));
        EXPECT_EQ(Listed("1", "10", "%", "%%", std::to_string(s.key)), s.house1);
        EXPECT_EQ(Listed("2", "10", "%", "%%", std::to_string(s.key)), s.house2);
        EXPECT_EQ(Rows(stored + std::to_string(s.key)), Texts{s.stored});
    }
    // The "T" list follows: a customer deactivated here leaves it here only.
    AtWarehouse(1);
    Exec("UPDATE MUDCOMPANIES SET MUD_STATUS = '2' WHERE MUD_UNIQUENUM = 20");
    EXPECT_EQ(Listed("1", "10", "%", "T", "20"), Texts{});
    EXPECT_EQ(Listed("2", "10", "%", "T", "20"), Texts{"20:T"});

    // Activating an unused row here puts it on this warehouse's list, not on others.
    Exec("UPDATE MUDCOMPANIES SET MUD_STATUS = '1' WHERE MUD_UNIQUENUM = 9101");
    EXPECT_EQ(Listed("1", "10", "%", "T", "9101"), Texts{"9101:T"});
    EXPECT_EQ(Listed("2", "10", "%", "T", "9101"), Texts{});

    // A company added at a warehouse is in use there; "1".."4" are never stored as such.
    Exec("INSERT INTO MUDCOMPANIES (MUD_UNIQUENUM, MUD_NAME, MUD_STATUS) VALUES (9103, 'ZZ NEW HERE', '3')");
    EXPECT_EQ(Listed("1", "10", "%", "T", "9103"), Texts{"9103:T"});
    EXPECT_EQ(Rows(stored + "9103"), Texts{"T"});
}

}  // namespace
