// The rights each demo user leaves the login with: a socket logs in as the user, the login
// reply and the user's USERS row fill a fresh session, and HasRight answers for every
// right number.  The expected sets follow the demo rows, not the code.

#include "Support.h"

#include <set>

namespace {

struct DemoUser {
    const char* name;  // also the password
    int number;
    bool superUser;
    bool customerUser;
    std::set<int> granted;  // every other number of 0..35 is refused
};

std::set<int> Range(int from, int to)
{
    std::set<int> r;
    for (int i = from; i <= to; ++i) r.insert(i);
    return r;
}

std::set<int> Join(std::initializer_list<std::set<int>> parts)
{
    std::set<int> r;
    for (const auto& p : parts) r.insert(p.begin(), p.end());
    return r;
}

const DemoUser DemoUsers[] = {
    // Superuser: the marker grants the staff rights, the edit rights and every ticket
    // family; manager, correct and freeze keep their columns (T, F, F).  Adjustment
    // tickets wait for a warehouse; "cannot edit customers" is the negation of 21.
    {"ADMIN", 1, true, false,
     Join({{urSuperUser, urWarehouseUser, urWarehouseStaff, urMudCompanyUser, urSubAdmin,
            urCanAddTruckingServices, urCanEditProductValues, urCanCorrectLSDs, urWebUser,
            urCanSetDatePosted, urCanUpdateDatePosted, urCanVoidTickets, urCanDeleteProducts,
            urManager},
           Range(urCanEditMudCompanies, urCanEditWellsites), Range(urCanMakeDT, urCanMakeVT)})},
    // Warehouse staff: staff itself and the edit rights come with the warehouse, so
    // the login leaves them clear whatever IS_CANEDIT* say; is_CanMakePO is empty (granted).
    {"CLERK", 1001, false, false,
     Join({{urWarehouseUser, urCanAddTruckingServices, urCanCorrectLSDs, urCannotEditCustomers,
            urNeitherSubAdminNorStaff, urCanSetDatePosted, urCanVoidTickets},
           Range(urCanMakeDT, urCanMakeVT)})},
    // Mud-company user: adjustment tickets only, plus the empty PO column.
    {"MUDCO", 1002, false, false,
     {urMudCompanyUser, urCannotEditCustomers, urNeitherSubAdminNorStaff, urCanMakeAT, urCanMakePO}},
    // Customer user: IS_WEB is taken away, warehouse user and adjustment tickets are given
    // though IS_WAREHOUSE is F.
    {"CUSTOMER", 1003, false, true,
     {urWarehouseUser, urCannotEditCustomers, urNeitherSubAdminNorStaff,
      urCanMakeAdjustmentTickets, urCanMakeAT, urCanMakePO}},
};

class DemoUserRights : public TdmServer, public ::testing::WithParamInterface<DemoUser> {
protected:
    void TearDown() override {
        InstallSession(nullptr);
        TdmServer::TearDown();
    }

    /// Logs a socket of its own in as the user; returns the login reply text.
    QString LogIn(TThinClientSocket& s, const QString& name) {
        bool verified = false;
        const QString reply = LogInSocket(s, *server, name, &verified);
        EXPECT_FALSE(reply.isEmpty()) << "no login reply";
        EXPECT_TRUE(verified) << reply.toStdString();
        return reply;
    }

    /// The user's USERS row as the login window reads it.
    static QVariantMap UsersRow(TThinClientSocket& s, int user) {
        TThinClientDataSet q;
        q.Name = QStringLiteral("ThinUsers");
        q.SetThinClientSocket(&s);
        q.SetSQLText(QStringLiteral("SELECT * FROM USERS WHERE USER_UNIQUENUM = %1").arg(user));
        q.Open();
        QVariantMap row;
        if (!q.Active() || q.IsEmpty()) return row;
        for (TField* f : q.Fields()) row.insert(f->FieldName, f->Value());
        return row;
    }
};

TEST_P(DemoUserRights, LoginLeavesTheRightsOfTheDemoRow) {
    const DemoUser& u = GetParam();
    TThinClientSocket s;
    const QString reply = LogIn(s, QString::fromLatin1(u.name));

    TQVN_Session session;
    InstallSession(&session);
    const int number = session.ApplyLoginInfo(reply);
    ASSERT_EQ(number, u.number) << reply.toStdString();
    const QVariantMap row = UsersRow(s, number);
    ASSERT_FALSE(row.isEmpty()) << "no USERS row for " << number;
    session.LoadUserIdentity(row);
    session.LoadUserRights(row);

    EXPECT_EQ(session.UserUniqueNum, u.number);
    EXPECT_EQ(session.UserName, QString::fromLatin1(u.name));
    EXPECT_EQ(session.WarehouseStatusFilter, "%");
    EXPECT_EQ(session.RightsBlock.CustomerUser(), u.customerUser);
    EXPECT_EQ(HasRight(urSuperUser), u.superUser) << reply.toStdString();
    EXPECT_TRUE(HasRight(urWarehouseStaff) || HasRight(urWarehouseUser) || HasRight(urMudCompanyUser))
        << "the login would refuse this user";

    for (int right = 0; right <= 35; ++right)
        EXPECT_EQ(HasRight(right), u.granted.count(right) == 1) << u.name << " right " << right;
    for (int bad : {-1, 36, 99})
        EXPECT_FALSE(HasRight(bad)) << u.name << " right " << bad;
}

INSTANTIATE_TEST_SUITE_P(Demo, DemoUserRights, ::testing::ValuesIn(DemoUsers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HasRightNumbers, AdjustmentTicketsNeedTheWarehouseUserRight) {
    TQVN_Session session;
    InstallSession(&session);
    session.RightsBlock.SetAdjustmentTicketsAllowed(true);  // byte 19
    EXPECT_FALSE(HasRight(urCanMakeAdjustmentTickets)) << "byte 2 clear";
    session.RightsBlock.Set(urWarehouseUser, true);
    EXPECT_TRUE(HasRight(urCanMakeAdjustmentTickets));
    for (int right = 0; right <= 35; ++right) session.RightsBlock.Set(right, true);
    for (int bad : {-1, 36, 99}) EXPECT_FALSE(HasRight(bad)) << bad;
    InstallSession(nullptr);
}

}  // namespace
