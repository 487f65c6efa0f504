#include "app/Session.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <set>

namespace {

// Right -> byte of the rights block, for the rights that have a byte of their own.
const std::pair<int, int> RightBytes[] = {
    {urSuperUser, 0}, {urWarehouseUser, 2}, {urWarehouseStaff, 1}, {urMudCompanyUser, 3},
    {urSubAdmin, 4}, {urCanAddTruckingServices, 6}, {urCanEditProductValues, 9},
    {urCanCorrectLSDs, 10}, {urWebUser, 13}, {urNeitherSubAdminNorStaff, 14},
    {urCanSetDatePosted, 11}, {urCanUpdateDatePosted, 12}, {urCanVoidTickets, 7},
    {urCanDeleteProducts, 15}, {urManager, 16}, {urCanCorrectTickets, 17},
    {urCanFreezeTickets, 18}, {urCanEditMudCompanies, 21}, {urCanEditCustomers, 22},
    {urCanEditSuppliers, 23}, {urCanEditWholesalers, 24}, {urCanEditProducts, 25},
    {urCanEditWellsites, 26}, {urCanMakeDT, 28}, {urCanMakeST, 29}, {urCanMakeCT, 30},
    {urCanMakeMR, 31}, {urCanMakeAT, 32}, {urCanMakeFT, 33}, {urCanMakePR, 34},
    {urCanMakePO, 35}, {urCanMakeTT, 36}, {urCanMakeVT, 37},
};

TRightsBlock AllBytesBut(int byte)
{
    TRightsBlock b;
    for (int i = 0; i < TRightsBlock::Size; ++i)
        b.SetByte(i, i != byte);
    return b;
}

}  // namespace

TEST(Rights, EachRightReadsItsOwnByte)
{
    for (auto [right, byte] : RightBytes) {
        TRightsBlock only;
        only.SetByte(byte, true);
        EXPECT_TRUE(only.Has(right)) << "right " << right << " byte " << byte;
        EXPECT_FALSE(AllBytesBut(byte).Has(right)) << "right " << right << " byte " << byte;
        // No other right with a byte of its own answers to this byte.
        for (auto [other, otherByte] : RightBytes)
            if (other != right)
                EXPECT_FALSE(only.Has(other)) << "byte " << byte << " grants right " << other;
    }
}

TEST(Rights, DerivedRightsAndBadNumbers)
{
    TRightsBlock all = AllBytesBut(-1);
    for (int bad : {-1, 36, 99, -1000})
        EXPECT_FALSE(all.Has(bad)) << bad;
    EXPECT_FALSE(all.Has(urNever));

    // 8 is the negation of 21 (byte 22).
    EXPECT_FALSE(all.Has(urCannotEditCustomers));
    EXPECT_TRUE(AllBytesBut(22).Has(urCannotEditCustomers));

    // 16 needs byte 2 and byte 19.
    TRightsBlock adj;
    adj.SetByte(19, true);
    EXPECT_FALSE(adj.Has(urCanMakeAdjustmentTickets)) << "byte 19 set, byte 2 clear";
    adj.SetByte(2, true);
    EXPECT_TRUE(adj.Has(urCanMakeAdjustmentTickets));
    EXPECT_FALSE(AllBytesBut(19).Has(urCanMakeAdjustmentTickets));

    // Bytes that hold session flags grant nothing.
    for (int byte : {5, 8, 20, 27})
        for (int right = 0; right <= 35; ++right)
            if (right != urCannotEditCustomers) {
                TRightsBlock b;
                b.SetByte(byte, true);
                EXPECT_FALSE(b.Has(right)) << "byte " << byte << " right " << right;
            }

    // Derived rights cannot be set directly.
    TRightsBlock b;
    EXPECT_FALSE(b.Set(urCannotEditCustomers, true));
    EXPECT_FALSE(b.Set(urNever, true));
    EXPECT_FALSE(b.Set(urCanMakeAdjustmentTickets, true));
    EXPECT_FALSE(b.Set(36, true));
}

TEST(Rights, HasRightReadsTheSession)
{
    TQVN_Session own;
    InstallSession(&own);
    own.RightsBlock.Set(urManager, true);
    EXPECT_TRUE(HasRight(urManager));
    EXPECT_FALSE(HasRight(urSubAdmin));
    InstallSession(nullptr);
    EXPECT_NE(&QVN_Login(), &own);
}

TEST(Rights, LoginReplyMarksTheSuperUser)
{
    struct Case { const char* reply; int user; bool super; };
    const Case cases[] = {
        {"1234", 1234, false}, {" 1234 S ", 1234, true}, {"1234 s", 1234, true},
        {"1234 X", 1234, false}, {"abc", 0, false}, {"77 ", 77, false},
    };
    for (const Case& c : cases) {
        TQVN_Session s;
        s.RightsBlock.Set(urSuperUser, true);  // left from an earlier login
        EXPECT_EQ(s.ApplyLoginInfo(QString::fromLatin1(c.reply)), c.user) << c.reply;
        EXPECT_EQ(s.RightsBlock.Has(urSuperUser), c.super) << c.reply;
    }
}

namespace {

QVariantMap UserRow(std::initializer_list<std::pair<const char*, const char*>> columns)
{
    QVariantMap row{{"USER_UNIQUENUM", 7}, {"USER_NAME", "CLERK"}, {"USER_FULLNAME", "A Clerk"}};
    for (auto [k, v] : columns)
        row.insert(QString::fromLatin1(k), QString::fromLatin1(v));
    return row;
}

struct UserCase {
    const char* name;
    bool superMarker;
    QVariantMap row;
    std::set<int> granted;  // every other right 0..35 must be refused
    bool customer;
};

}  // namespace

TEST(Rights, UsersRowsFillTheBlock)
{
    const std::set<int> families{26, 27, 28, 29, 30, 31, 32, 33, 34, 35};
    auto with = [&](std::set<int> s, std::initializer_list<int> more) {
        s.insert(more);
        return s;
    };
    std::set<int> superRights = with(families, {0, 2, 3, 4, 5, 6, 7, 9, 11, 12, 13, 15,
                                                 17, 20, 21, 22, 23, 24, 25});
    const UserCase cases[] = {
        {"superuser", true, UserRow({{"IS_MANAGER", "T"}}), superRights, false},
        {"superuser who is also marked customer", true,
         UserRow({{"IS_MANAGER", "T"}, {"IS_CUSTOMER", "T"}}), superRights, false},
        {"warehouse user", false,
         UserRow({{"IS_WAREHOUSE", "T"}, {"IS_CANVOIDTICKETS", "T"}, {"is_canmakeDT", "F"}}),
         [&] { auto s = with(families, {1, 8, 10, 13}); s.erase(26); return s; }(), false},
        {"mud-company user, lower-case columns", false,
         UserRow({{"is_mudcompany", "T"}, {"is_web", "T"}, {"IS_SUBADMIN", "t"}}),
         with(families, {3, 8, 9, 10}), false},
        {"customer user", false,
         UserRow({{"IS_CUSTOMER", "T"}, {"IS_SUBADMIN", "T"}, {"IS_MUDCOMPANY", "T"},
                  {"IS_CANFREEZETICKETS", "T"}}),
         with(families, {1, 8, 16, 19}), true},
    };
    for (const UserCase& c : cases) {
        TQVN_Session s;
        s.RightsBlock.Set(urWarehouseStaff, true);  // left from an earlier session
        s.RightsBlock.SetCanPreviewTickets(true);
        s.RightsBlock.Set(urSuperUser, c.superMarker);
        s.LoadUserIdentity(c.row);
        s.LoadUserRights(c.row);
        for (int right = 0; right <= 35; ++right)
            EXPECT_EQ(s.RightsBlock.Has(right), c.granted.count(right) == 1)
                << c.name << ": right " << right;
        EXPECT_EQ(s.RightsBlock.CustomerUser(), c.customer) << c.name;
        EXPECT_FALSE(s.RightsBlock.CanPreviewTickets()) << c.name;
        EXPECT_EQ(s.UserUniqueNum, 7) << c.name;
        EXPECT_EQ(s.WarehouseStatusFilter, QStringLiteral("%")) << c.name;
    }
}

TEST(Session, ColourSetIsBgr)
{
    EXPECT_EQ(BgrColor(AlertButtonRed), QColor(255, 0, 0));
    EXPECT_EQ(BgrColor(AlertButtonBlue), QColor(0, 0, 255));
    EXPECT_EQ(BgrColor(InactiveTextColor), QColor(0x80, 0, 0));
    EXPECT_EQ(BgrColor(LookupEditColor), QColor(0xFF, 0xFF, 0x9D));
    ButtonFaceColor = 0;
    AssignColourSet();
    EXPECT_EQ(ButtonFaceColor, 0xDADADAu);
}

// The alias table of app/Session.h: every name on its left is a field of the session, of
// the warehouse options or a program-wide variable beside them, and no source file uses a
// name from its right.
TEST(Session, AliasTableNamesFieldsAndTheAliasesStayOutOfTheCode)
{
    const QString root = QStringLiteral(QVN_SOURCE_DIR);
    auto read = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    const QString header = read(root + "/app/Session.h");
    const int tableAt = header.indexOf(QStringLiteral("//   field "));
    ASSERT_GE(tableAt, 0);
    const QString table = header.mid(tableAt, header.indexOf(QStringLiteral("#include"), tableAt) - tableAt);
    auto body = [&header](const QString& opening) {
        const int at = header.indexOf(opening);
        return at < 0 ? QString() : header.mid(at, header.indexOf(QStringLiteral("\n};"), at) - at);
    };
    const QString session = body(QStringLiteral("class TQVN_Session {"));
    const QString options = body(QStringLiteral("struct TWarehouseOptions {"));
    auto declares = [](const QString& text, const QString& name) {
        return text.contains(QRegularExpression("\\b" + name + "( = [^;]+)?;"));
    };

    QStringList aliases;
    int rows = 0;
    const QRegularExpression row(QStringLiteral("^//   (\\S+)\\s{2,}(.+)$"), QRegularExpression::MultilineOption);
    for (auto m = row.globalMatch(table); m.hasNext();) {
        const auto r = m.next();
        const QString left = r.captured(1);
        if (left == QLatin1String("field") || left.startsWith(QLatin1String("--")) || left.contains(QLatin1String("::")))
            continue;
        ++rows;
        if (left.startsWith(QLatin1String("WarehouseOptionFlags.")))
            EXPECT_TRUE(declares(options, left.section(u'.', 1))) << left.toStdString();
        else
            EXPECT_TRUE(declares(session, left) || header.contains(QRegularExpression("\\bextern \\w+ " + left + ";")))
                << left.toStdString() << " is no session field";
        QString right = r.captured(2);
        right.remove(QRegularExpression(QStringLiteral("\\(.*\\)")));
        for (const QString& alias : right.split(u',', Qt::SkipEmptyParts))
            aliases << alias.trimmed();
    }
    EXPECT_GT(rows, 60);

    QStringList uses;
    for (const char* folder : {"app", "menu", "desks", "masterdata", "exports", "platform", "ThinNet", "server", "tests"}) {
        QDirIterator it(root + "/" + folder, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.endsWith(QLatin1String("/app/Session.h")))
                continue;
            const QString text = read(path);
            for (const QString& alias : aliases)
                if (text.contains(QRegularExpression("\\b" + alias + "\\b")))
                    uses << alias + " in " + path.mid(root.size() + 1);
        }
    }
    EXPECT_TRUE(uses.isEmpty()) << uses.join(u'\n').toStdString();
}
