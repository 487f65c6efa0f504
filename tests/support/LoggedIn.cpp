#include "support/LoggedIn.h"

#include "ThinNet/ThinClientDataSet.h"
#include "app/DataRoutines.h"
#include "app/FBase.h"
#include "app/StaffRight.h"
#include "app/Utils.h"
#include "support/RoadKind.h"
#include "statements/StatementRegistry.h"

#include <QTemporaryDir>

namespace {
TestServer* sharedServer = nullptr;
QTemporaryDir* settingsDir = nullptr;
}  // namespace

TestServer& LoggedInTest::Server()
{
    if (!sharedServer) {
        sharedServer = new TestServer();
        AtTestProgramEnd([] {
            delete sharedServer;
            sharedServer = nullptr;
        });
    }
    return *sharedServer;
}

void LoggedInTest::SetUpTestSuite()
{
    if (!settingsDir) {
        settingsDir = new QTemporaryDir();
        SetSettingsFile(settingsDir->filePath(QStringLiteral("qvn.ini")));
        AtTestProgramEnd([] {
            SetSettingsFile(QString());
            delete settingsDir;
            settingsDir = nullptr;
        });
    }
    Server();
}

void LoggedInTest::SetUp()
{
    // ctest runs each test in a process of its own; a whole program run by hand gives
    // each test after the first a fresh demo database and settings file too, so that no
    // test reads what an earlier one wrote.
    static int testsStarted = 0;
    if (testsStarted++ > 0) {
        delete sharedServer;
        sharedServer = nullptr;
        if (settingsDir) {
            delete settingsDir;
            settingsDir = new QTemporaryDir();
            SetSettingsFile(settingsDir->filePath(QStringLiteral("qvn.ini")));
        }
    }
    ASSERT_TRUE(Server().IsRunning()) << Server().Error().toStdString();
}

std::unique_ptr<TThinClientSocket> LoggedInTest::MakeSocket()
{
    return std::make_unique<TThinClientSocket>();
}

void LoggedInTest::Login(const QString& asked, const QString& askedPassword)
{
    const QString user = RoadLoginName(asked);
    const QString password = user == asked ? askedPassword : QString();
    LogOff();
    Session = std::make_unique<TQVN_Session>();
    InstallSession(Session.get());
    Socket = MakeSocket();
    bool verified = false;
    const QString info = LogInSocket(*Socket, Server(), user, &verified, password);
    ASSERT_TRUE(verified) << "login refused for " << user.toStdString() << ": " << info.toStdString();
    BaseFormSocket = Socket.get();
    Dm = std::make_unique<TDM>();
    Dm->SetThinClientSocket(Socket.get());
    const int userNum = Session->ApplyLoginInfo(info);
    TThinClientDataSet users;
    users.Name = QStringLiteral("ThinUsers");
    users.SetThinClientSocket(Socket.get());
    users.SetSQLText(StatementText(QStringLiteral("ThinUsers"), QStringLiteral("Login")));
    ThinOpen(&users, {userNum});
    ASSERT_TRUE(users.Active() && !users.IsEmpty()) << "no USERS row for " << userNum;
    QVariantMap row;
    for (TField* f : users.Fields())
        row.insert(f->FieldName, f->Value());
    Session->LoadUserIdentity(row);
    Session->LoadUserRights(row);
}

TThinClientSocket* LoggedInTest::OwnerSocket()
{
    // The road's own connection only when it is the owner's: a test may log in as
    // another user whatever the run's kind.
    if (RoadKind() == TRoadKind::Superuser && Socket && Session &&
        Session->UserName.compare(QLatin1String("ADMIN"), Qt::CaseInsensitive) == 0)
        return Socket.get();
    // a server killed and started again by the test leaves the old connection dead
    if (FOwnerSocket && !FOwnerSocket->Connected())
        FOwnerSocket.reset();
    if (!FOwnerSocket) {
        auto owner = std::make_unique<TThinClientSocket>();
        bool verified = false;
        LogInSocket(*owner, Server(), QStringLiteral("ADMIN"), &verified);
        EXPECT_TRUE(verified) << "the owner's set-up connection was refused";
        if (!verified)
            return nullptr;
        FOwnerSocket = std::move(owner);
    }
    return FOwnerSocket.get();
}

void LoggedInTest::AsOwner(const QString& sql)
{
    TThinClientSocket* socket = OwnerSocket();
    ASSERT_TRUE(socket);
    TThinClientDataSet exec;
    exec.Name = QStringLiteral("ThinOwnerSetUp");
    exec.SetThinClientSocket(socket);
    QString error;
    try {
        exec.ExecuteSQLText(sql, &error);
        if (error.isEmpty())
            exec.ExecuteSQLText(QStringLiteral("COMMIT RETAIN"), &error);
    } catch (const std::exception& e) {
        if (error.isEmpty())
            error = QString::fromUtf8(e.what());
    }
    EXPECT_TRUE(error.isEmpty()) << "set-up refused: " << error.toStdString() << "\n  " << sql.toStdString();
}

void LoggedInTest::ChooseWarehouseRights()
{
    TThinClientDataSet row;
    row.Name = QStringLiteral("ThinChosenWarehouse");
    // the fixture's own reading of what the menu reads, so it is no request of the road's user
    TThinClientSocket* owner = OwnerSocket();
    ASSERT_TRUE(owner);
    row.SetThinClientSocket(owner);
    row.SetSQLText(QStringLiteral(
        "SELECT W.HOUSE_STATUS, WU.W_IS_WAREHOUSE, W.TRAINING, U.IS_CANEDITMUDCOMPANIES, U.IS_CANEDITCUSTOMERS, "
        "U.IS_CANEDITSUPPLIERS, U.IS_CANEDITWHOLESALERS, U.IS_CANEDITPRODUCTS, U.IS_CANEDITWELLSITES FROM USERS U "
        "LEFT JOIN WAREHOUSES W ON W.HOUSE_UNIQUENUM = :H LEFT JOIN WAREHOUSE_USERS WU ON "
        "WU.HOUSE_UNIQUENUM = W.HOUSE_UNIQUENUM AND WU.USER_UNIQUENUM = U.USER_UNIQUENUM WHERE U.USER_UNIQUENUM = :U"));
    ASSERT_TRUE(ThinOpen(&row, {Session->CurrentHouseUniqueNum, Session->UserUniqueNum}) && !row.IsEmpty())
        << "no USERS row for " << Session->UserUniqueNum;
    auto text = [&row](const char* c) { return row.FieldByName(QLatin1String(c))->AsString().trimmed(); };
    const bool staff = RecomputeWarehouseStaffRight(*Session, text("HOUSE_STATUS"), text("W_IS_WAREHOUSE"), text("TRAINING"));
    ApplyWarehouseEditRights(*Session, staff, text("HOUSE_STATUS") == QLatin1String("T"), text);
}

void LoggedInTest::LogOff()
{
    FOwnerSocket.reset();
    if (Dm)
        Dm->CloseAll();
    Dm.reset();
    BaseFormSocket = nullptr;
    Socket.reset();
    // the next test's socket may get this one's address: its SESSION_VARS row is not there
    ForgetSessionVars();
    InstallSession(nullptr);
    Session.reset();
    ArchiveReadOnly = false;
}
