// The login window against a real thinserver with the demo database: a whole session
// through a stand-in warehouse menu, the mistyped password, and the server's coded
// messages between two clients holding and taking a ticket lock.

#include "ThinNet/ThinClientDataSet.h"
#include "ThinNet/ThinClientSocket.h"
#include "ThinNet/ThinSessionUi.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormRegistry.h"
#include "app/MyMessages.h"
#include "app/QVNLogin.h"
#include "app/Utils.h"
#include "statements/StatementRegistry.h"
#include "support/LogInSocket.h"
#include "platform/ui/StatusBar.h"
#include "support/TestServer.h"
#include "LogindStandIn.h"
#include "platform/os/SleepInhibitor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

TestServer& Server()
{
    // Built on the first call and kept until the process ends, so the tests share one server and
    // whatever they leave on it. A test that takes a lock has to give it back.
    static TestServer server;
    return server;
}

// Gives the first column of the first row. A query that did not open or found no row gives an
// invalid QVariant, which toDateTime() turns into an invalid date.
QVariant Scalar(TThinClientSocket* socket, const QString& sql)
{
    TThinClientDataSet q;
    q.Name = QStringLiteral("ThinScratch");
    q.SetThinClientSocket(socket);
    q.SetSQLText(sql);
    q.Open();
    return q.Active() && !q.IsEmpty() ? q.Fields()[0]->Value() : QVariant();
}

/// A raw client logged in as a user, recording the coded messages it gets.
struct TRawClient {
    TThinClientSocket socket;
    QList<std::pair<int, QString>> coded;
    QStringList errors;
    TRawClient(const QString& user)
    {
        // Both handlers are set before the login so that anything reported during it is recorded
        // too. They capture this, so a TRawClient must stay where it was built and not be copied.
        socket.OnCodedMessage = [this](TThinClientSocket&, int n, const QString& t) { coded << std::make_pair(n, t); };
        socket.OnSQLError = [this](TThinClientSocket&, const QString& t) { errors << t; };
        LogInSocket(socket, Server(), user);
    }
    // A refused statement can show up through OnSQLError or as an exception. Both end in errors,
    // so callers look there and need no try block of their own.
    void Exec(const QString& sql)
    {
        TThinClientDataSet q;
        q.Name = QStringLiteral("ThinExec");
        q.SetThinClientSocket(&socket);
        try {
            q.ExecuteSQLText(sql);
        } catch (const std::exception& e) {
            errors << QString::fromUtf8(e.what());
        }
    }
};

// Runs the event loop for at least ms milliseconds, whatever happens meanwhile. Use it to give
// something unwanted time to appear; the short sleep keeps the loop from taking a whole processor.
void Pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

// Googletest builds a new fixture for each test, so the settings folder, Boxes and Terminated
// start out empty each time. The hooks, the port override and the settings file are global and
// have to be put back in TearDown.
class FrameServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test body, so no test goes on to dial
        // a server that did not start.
        ASSERT_TRUE(Server().IsRunning()) << Server().Error().toStdString();
        // Has to come before the WriteRegistryString calls, which would otherwise write to
        // whatever settings file was in force.
        SetSettingsFile(FSettings.filePath("settings.ini"));
        WriteRegistryString("Server", "127.0.0.1");
        WriteRegistryString("PrintInColor", "T");
        // The stored server is only a loopback address, while the test server's port is known at
        // run time. The override joins the two.
        LoopbackPortOverride = Server().Port();
        // The code is recorded and the process lives on, so the code under test carries on past
        // the point where the program would have ended.
        FOldTerminate = SetTerminateProcessHook([this](int code) { Terminated << code; });
        // Answers at once with the dialog's default result, so that no test waits for a click.
        // Tests that need another answer set their own hook over this one.
        FOldBox = SetMessageBoxHook([this](TMessageDialog& d) {
            Boxes << d.Text();
            return d.DefaultResult();
        });
        ClearFormRegistries();
        FDM = std::make_unique<TDM>();
    }
    // Undoes SetUp in exactly the reverse order: the data module goes while the hooks and the
    // temporary settings are still in place.
    void TearDown() override
    {
        FDM.reset();
        ClearFormRegistries();
        SetMessageBoxHook(FOldBox);
        SetTerminateProcessHook(FOldTerminate);
        LoopbackPortOverride = 0;
        SetSettingsFile(QString());
    }
    /// A stand-in warehouse menu: once shown it runs `inSession` and closes.
    class TStandInMenu : public TFBase {
    public:
        TStandInMenu(QWidget* owner, std::function<void(TQVN_Login&)> f)
            : TFBase(QStringLiteral("FWarehousesMenu"), owner), FInSession(std::move(f))
        {
            setWindowTitle("Warehouse Menu");
        }

    protected:
        void showEvent(QShowEvent* e) override
        {
            TFBase::showEvent(e);
            // The zero timer puts the session off until the event loop runs again, after the show
            // has finished, so accept() does not close the menu in the middle of its own
            // showEvent. With this as context, a menu destroyed first drops the call.
            QTimer::singleShot(0, this, [this] {
                // The cast is unchecked: the owner handed to the menu factory has to be the login
                // window.
                FInSession(*static_cast<TQVN_Login*>(parentWidget()));
                accept();
            });
        }

    private:
        std::function<void(TQVN_Login&)> FInSession;
    };
    // inSession is copied into the factory and from there into each menu. Whatever it captures by
    // reference must outlive the last login of the test.
    void RegisterStandInMenu(std::function<void(TQVN_Login&)> inSession)
    {
        RegisterWarehouseMenu([inSession](QWidget* owner) { return new TStandInMenu(owner, inSession); });
    }

    QTemporaryDir FSettings;
    std::unique_ptr<TDM> FDM;
    // The text of each box in the order shown; a test that sets its own box hook has to append
    // here itself.
    QStringList Boxes;
    // The exit codes asked for. Empty after a login means that the program would still be running.
    QList<int> Terminated;
    TTerminateProcessHook FOldTerminate;
    TMessageBoxHook FOldBox;
};

}  // namespace

TEST_F(FrameServer, LoginEndToEndThroughTheMenuAndLogOff)
{
    TRawClient admin("ADMIN");
    // Read over a connection of its own, which stays open across the window's log-off and can read
    // the row again afterwards.
    const QDateTime before = Scalar(&admin.socket, "SELECT LASTDATETIMEON FROM USERS WHERE USER_UNIQUENUM = 1001").toDateTime();
    int first = 0, second = 0;
    bool menuSawRights = false;
    QString menuCaption;
    RegisterStandInMenu([&](TQVN_Login& login) {
        // Two calls in a row must give two growing numbers; the checks after the session want 0 <
        // first < second.
        first = login.UniqueNum();
        second = login.UniqueNum();
        menuSawRights = HasRight(urWarehouseUser) && !HasRight(urSuperUser) && HasRight(urCanVoidTickets);
        // The caption is copied here because the menu no longer exists once the login call
        // returns.
        menuCaption = login.FWarehousesMenu->windowTitle();
        // Left open on purpose: the loop over ClientDataSets after log-off then has an open
        // dataset that must have been closed.
        ThinOpen(&DM->ThinWarehouses, {1001});
        EXPECT_TRUE(DM->ThinWarehouses.Active());
    });
    TQVN_Login login;
    WriteRegistryString(PositionLeftName, "5");  // an older place is replaced
    login.move(37, 41);
    login.EUserName->setText("CLERK");
    login.EPassword->setText("CLERK");
    // Comes back only when the session is over, so the lines below can check both the login and
    // the log-off without waiting.
    login.BtNameClick();
    EXPECT_TRUE(Terminated.isEmpty()) << Boxes.join(" | ").toStdString() << Server().Log().toStdString();
    EXPECT_EQ(login.SessionsShown, 1);
    // The window's place at login is kept for the next start.
    EXPECT_EQ(ReadRegistryString(PositionLeftName), "37");
    EXPECT_EQ(ReadRegistryString(PositionTopName), "41");
    EXPECT_TRUE(menuSawRights);
    EXPECT_GT(second, first);
    EXPECT_GT(first, 0);
    EXPECT_TRUE(menuCaption.startsWith("Warehouse Menu - Connected to Server 10")) << menuCaption.toStdString();
    EXPECT_EQ(ServerId, 10);
    EXPECT_EQ(login.Session.UserName, "CLERK");
    EXPECT_EQ(login.Session.UserUniqueNum, 1001);
    // Log-off: every dataset closed, the socket closed, the menu gone.
    EXPECT_FALSE(login.ThinClientSocket->Active());
    EXPECT_TRUE(login.FWarehousesMenu.isNull());
    for (TThinClientDataSet* d : DM->ClientDataSets()) EXPECT_FALSE(d->Active()) << d->Name.toStdString();
    EXPECT_FALSE(login.ThinUsers->Active());
    const QDateTime after = Scalar(&admin.socket, "SELECT LASTDATETIMEON FROM USERS WHERE USER_UNIQUENUM = 1001").toDateTime();
    EXPECT_TRUE(after.isValid());
    // A user without an earlier login has no valid time in before, and then a valid new time is
    // enough.
    EXPECT_TRUE(!before.isValid() || after > before);

    // The window is ready for the next login, whose user types the password again.
    EXPECT_EQ(login.EPassword->text(), QString());
    // Only the password was cleared, so the name CLERK still stands in its box. The same window
    // counts on, from one session to two.
    login.EPassword->setText("CLERK");
    login.User_Login();
    EXPECT_EQ(login.SessionsShown, 2);
}

// Enter in the password box logs in once: the key must not reach the dialog's default
// Login button after log-off, which would log the same user in again.
TEST_F(FrameServer, EnterInThePasswordLogsInOnce)
{
    RegisterStandInMenu([](TQVN_Login&) {});
    TQVN_Login login;
    login.show();
    login.EUserName->setText("CLERK");
    login.EPassword->setText("CLERK");
    login.EPassword->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Goes through QApplication so that the key travels as a real one does: a key press that the
    // edit leaves unaccepted is passed to its parent, and a dialog answers Return by clicking its
    // default button.
    QApplication::sendEvent(login.EPassword, &enter);
    // A second login started late would show up within this time and bring SessionsShown to 2.
    Pump(200);
    EXPECT_TRUE(Terminated.isEmpty()) << Boxes.join(" | ").toStdString();
    EXPECT_EQ(login.SessionsShown, 1);
    EXPECT_FALSE(Boxes.join("|").contains("in color")) << Boxes.join(" | ").toStdString();
}

TEST_F(FrameServer, MistypedPasswordThenAGoodLogin)
{
    RegisterStandInMenu([](TQVN_Login&) {});
    {
        TQVN_Login login;
        login.EUserName->setText("CLERK");
        login.EPassword->setText("WRONG");
        login.BtNameClick();
        Pump(300);
        EXPECT_FALSE(Terminated.isEmpty());
        EXPECT_EQ(login.SessionsShown, 0);
        EXPECT_TRUE(Boxes.join("|").contains("-99999 Bad Login Attempt")) << Boxes.join(" | ").toStdString();
        EXPECT_EQ(ReadRegistryString("Server"), QString());
        EXPECT_EQ(ReadRegistryString("Server 1"), "localhost");
    }
    // The next start reaches the same server: the empty server is this machine.
    Terminated.clear();
    TQVN_Login login;
    login.EUserName->setText("CLERK");
    login.EPassword->setText("CLERK");
    login.BtNameClick();
    EXPECT_TRUE(Terminated.isEmpty());
    EXPECT_EQ(login.SessionsShown, 1);
}

// In Firebird a USER_SESSION variable belongs to one connection, so a value set on one socket does
// not show on another. Two users on two sockets show that each got its own.
TEST_F(FrameServer, ServerIdOnEveryConnection)
{
    TRawClient a("ADMIN"), b("CLERK");
    for (TRawClient* c : {&a, &b})
        EXPECT_EQ(Scalar(&c->socket, "Select RDB$GET_CONTEXT('USER_SESSION', 'SERVER_ID') SERVER_ID from RDB$Database")
                      .toString().trimmed(),
                  "10");
}

TEST_F(FrameServer, TicketLockRefusalAndHandOverToTheHoldingCopyOnly)
{
    // Two clients share the user CLERK, but only holder gets a session row and the lock. That
    // tells a message sent to the holding connection from one sent to every copy of the user.
    TRawClient holder("CLERK"), idleCopy("CLERK"), taker("ADMIN");
    // The desks' own statements: the session row, the lock, letting go.
    const QString lockTicket = StatementText("Execute_LOCK_TICKET", "ARG1", {{"ARG1", 777001}});
    holder.Exec(StatementText("Insert_SESSION_VARS", {},
                              {{"HOUSE_UNIQUENUM", 1}, {"MUD_UNIQUENUM", 10}, {"USER_UNIQUENUM", 1001}, {"TICKET_UNIQUENUM", 0}}));
    holder.Exec(lockTicket);
    ASSERT_TRUE(holder.errors.isEmpty()) << holder.errors.join("|").toStdString();
    taker.Exec(lockTicket);
    ASSERT_FALSE(taker.errors.isEmpty());
    // The refusal arrives as error text; the parser takes out who holds the lock and which ticket,
    // here CLERK and 777001.
    const auto parsed = ParseTicketLockRefusal(taker.errors.first());
    EXPECT_EQ(parsed.first, "CLERK");
    EXPECT_EQ(parsed.second, "777001");
    EXPECT_TRUE(taker.errors.first().contains("Ticket locked on connection"));

    // The sender names the holder by number, 1001, followed by a tab. The holder receives the same
    // code 202 with the sender's name in that place, "ADMIN" and a tab.
    taker.socket.SendCodedMessage(202, "1001\t");
    QElapsedTimer t;
    t.start();
    while (holder.coded.isEmpty() && t.elapsed() < 5000) Pump(20);
    // The loop above stops at the first message. This extra time would let a repeated one, or one
    // sent to idleCopy, arrive before the counts are checked.
    Pump(200);
    ASSERT_EQ(holder.coded.size(), 1);
    EXPECT_EQ(holder.coded.first().first, 202);
    EXPECT_EQ(holder.coded.first().second, "ADMIN\t");
    EXPECT_TRUE(idleCopy.coded.isEmpty());  // holds nothing: keeps its work

    // The holder walks back and lets go; the taker can then lock the ticket.
    holder.Exec(StatementText("Delete_TICKETLOCKS"));
    // The earlier refusal is still in the list and would hide whether the second try succeeded.
    taker.errors.clear();
    taker.Exec(lockTicket);
    EXPECT_TRUE(taker.errors.isEmpty()) << taker.errors.join("|").toStdString();
    // The server outlives the test, so the lock is given back here.
    taker.Exec(StatementText("Delete_TICKETLOCKS"));
}

TEST_F(FrameServer, WalkBackShowsTheTextOnceAndIgnoresASecond202)
{
    TFBase desk(QStringLiteral("FOrderDesk"));
    desk.FormCreate();
    ActiveBaseForm = &desk;
    int nested = 0;
    SetMessageBoxHook([&](TMessageDialog& d) {
        Boxes << d.Text();
        // Only the first box calls back in, which also keeps a failing guard from recursing
        // without end. If the second message were not ignored, Boxes would hold two texts instead
        // of one.
        if (nested++ == 0) desk.Walk_Back_User_OnLocked("OTHER\treason two");  // arrives during the walk-back
        return d.DefaultResult();
    });
    desk.Walk_Back_User_OnLocked("ADMIN\t");
    ASSERT_EQ(Boxes.size(), 1);
    // The part before the tab is the name and the part after it the reason. The reason is empty
    // here, so the text ends after the first sentence.
    EXPECT_EQ(Boxes.first(), " Hi " + QVN_Login().UserName + "\rQVN User: ADMIN cancelled your ticket editing.");
    EXPECT_EQ(ActiveBaseForm, nullptr);
}

// The run command hands its server over as switches: the stored loopback server would be
// dialled on 9000, the switches reach the real port, and nothing of them is stored.
TEST_F(FrameServer, LoginThroughTheSwitchesReachesTheirPortAndStoresNothing)
{
    // Takes away the help from SetUp, so that only the Port switch can lead to the test server.
    LoopbackPortOverride = 0;
    RegisterStandInMenu([](TQVN_Login&) {});
    TQVN_Login login;
    login.CommandLine = {"IPAddress=127.0.0.1", "Port=" + QString::number(Server().Port())};
    login.EUserName->setText("CLERK");
    login.EPassword->setText("CLERK");
    login.BtNameClick();
    EXPECT_TRUE(Terminated.isEmpty()) << Boxes.join(" | ").toStdString();
    EXPECT_EQ(login.SessionsShown, 1);
    EXPECT_EQ(ReadRegistryString("Server"), "127.0.0.1");
    EXPECT_EQ(ReadRegistryString("ServerPort"), "80");  // the stored rule's own rewrite only
}

TEST_F(FrameServer, RestartStartShowsOutOfHibernation)
{
    // Both rows carry server switches, but only the first was built by RestartArguments. The
    // second shows that the switches and an unrelated word alone do not bring up the hibernation
    // text.
    const struct { QStringList args; const char* panel0; const char* panel1; } cases[] = {
        {RestartArguments(rkZoom, {"IPAddress=127.0.0.1", "Port=9001"}), "Login. Out of hibernation",
         "Disconnected from server"},
        {{"IPAddress=127.0.0.1", "Port=9001", "Extra"}, "", ""},
    };
    for (const auto& c : cases) {
        TQVN_Login login;
        login.CommandLine = c.args;
        login.show();
        EXPECT_EQ(login.StatusBar->PanelText(0), c.panel0) << c.args.join(' ').toStdString();
        EXPECT_EQ(login.StatusBar->PanelText(1), c.panel1) << c.args.join(' ').toStdString();
    }
}

// The rollback names the previous copy by its own version and starts it with this run's
// command line, so a client started with the run command's switches comes back to its server.
TEST_F(FrameServer, RollbackOffersThePreviousCopysVersionAndStartsItWithTheSameSwitches)
{
    QTemporaryDir dir;
    const QString program = dir.filePath("qvn");
    // The stamp put together here, so that this program's own file holds only its real one.
    const QByteArray stamp = QByteArray("\x01QVN") + " program version 0.9.4\x01";
    // Only the .OLD file carries a stamp, so the version offered can come from nowhere else. Its
    // 0.9.4 is shown as V0.9.
    for (const auto& [name, bytes] : {std::pair<QString, QByteArray>{program, "current program"},
                                      {program + ".OLD", "previous program " + stamp + " end"}}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QList<QStringList> restarts;
    // Returning true reports a successful start without starting a process. The program path is
    // recorded first, with its arguments after it.
    const TRestartProcessHook oldRestart = SetRestartProcessHook([&](const QString& p, const QStringList& a) {
        restarts << (QStringList{p} + a);
        return true;
    });
    // Answers OK outright instead of the dialog's default, so the rollback goes ahead whatever the
    // default button is.
    SetMessageBoxHook([this](TMessageDialog& d) {
        Boxes << d.Text();
        return mrOk;
    });
    const QString port = "Port=" + QString::number(Server().Port());
    {
        TQVN_Login login;
        // The program file and the command line have to be set before the offer and the click that
        // use them.
        login.ProgramFile = program;
        login.CommandLine = {"IPAddress=127.0.0.1", port, "Login"};
        login.OfferRollback();
        // The window itself is never shown here, so isVisible() would be false. isVisibleTo() asks
        // whether the label would appear along with the window.
        EXPECT_TRUE(login.PRollbackProgram->isVisibleTo(&login));
        EXPECT_TRUE(login.PRollbackProgram->text().contains(">Rollback to qvn V0.9<")) << login.PRollbackProgram->text().toStdString();
        login.PRollbackProgramClick();
    }
    SetRestartProcessHook(oldRestart);
    EXPECT_EQ(Boxes, QStringList{"Do you want to rollback this program to qvn V0.9 ?"});
    ASSERT_EQ(restarts.size(), 1);
    EXPECT_EQ(restarts[0], QStringList({program, "IPAddress=127.0.0.1", port, "Login"}));
    EXPECT_EQ(Terminated, QList<int>{0});
    // The program's own path must now hold the earlier content, so the restart recorded above
    // would start the previous copy.
    QFile now(program);
    ASSERT_TRUE(now.open(QIODevice::ReadOnly));
    EXPECT_TRUE(now.readAll().startsWith("previous program"));
}

// A connection lost while minimised starts a minimised copy with this run's command line and
// the typed credentials handed over; not minimised, the program ends with the message.
TEST_F(FrameServer, LostConnectionRestartsAMinimisedProgramWithTheSameSwitches)
{
    const QStringList run{"IPAddress=127.0.0.1", "Port=" + QString::number(Server().Port())};
    for (const bool minimised : {true, false}) {
        Boxes.clear();
        Terminated.clear();
        QList<QStringList> restarts;
        const TRestartProcessHook oldRestart = SetRestartProcessHook([&](const QString& p, const QStringList& a) {
            restarts << (QStringList{p} + a);
            return true;
        });
        {
            TQVN_Login login;
            login.CommandLine = run;
            login.EUserName->setText("CLERK");
            login.EPassword->setText("CLERK");
            ApplicationMinimized = minimised;
            // Called directly, as the socket would on a lost connection, so no login is needed;
            // the typed name and password are all there is to hand over.
            login.ThinClientSocketDisconnect();
            // The flag is global and would make later tests look minimised.
            ApplicationMinimized = false;
        }
        SetRestartProcessHook(oldRestart);
        // Taken in both rounds. The second round expects rkNone, so what the minimised round
        // handed over must be gone by then.
        const TRestartCredentials handed = TakeRestartCredentials();
        EXPECT_EQ(Terminated, QList<int>{0}) << minimised;
        if (minimised) {
            ASSERT_EQ(restarts.size(), 1);
            // The first two entries, the program path and its first argument, are skipped. RESTART
            // and MIN follow, and then this run's own switches unchanged.
            EXPECT_EQ(restarts[0].mid(2), QStringList({"RESTART", "MIN"}) + run);
            EXPECT_EQ(handed.Kind, rkMinimised);
            EXPECT_EQ(handed.UserName, "CLERK");
            EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join(" | ").toStdString();
        } else {
            EXPECT_TRUE(restarts.isEmpty());
            EXPECT_EQ(handed.Kind, rkNone);
            ASSERT_EQ(Boxes.size(), 1);
            EXPECT_TRUE(Boxes[0].startsWith("Internet connectivity problems")) << Boxes[0].toStdString();
        }
    }
}

// A logo folder that cannot be written is said at login, and the session goes on.
TEST_F(FrameServer, WriteTestsAtLoginWarnAndTheSessionGoesOn)
{
    // A plain file stands where the folder's parent should be. No folder can be made below it,
    // even by an account that file permissions do not hold back.
    QFile plain(FSettings.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString blocked = FSettings.filePath("plain/logos");
    WriteRegistryString("ZandorLogosPath", blocked);
    RegisterStandInMenu([](TQVN_Login&) {});
    TQVN_Login login;
    login.show();
    login.EUserName->setText("CLERK");
    login.EPassword->setText("CLERK");
    login.BtNameClick();
    EXPECT_EQ(login.SessionsShown, 1);
    EXPECT_TRUE(Terminated.isEmpty());
    EXPECT_EQ(Boxes.filter("Missing Write access").size(), 1) << Boxes.join(" | ").toStdString();
    EXPECT_TRUE(Boxes.join("|").contains("Cant print any tickets\rMissing Write access to folder '" + blocked + "'"))
        << Boxes.join(" | ").toStdString();
}

namespace {

// Returns as soon as done() holds, unlike Pump, and gives up after ms milliseconds. The condition
// is tried once more at the end, so one met during the last round still counts.
bool WaitUntil(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return done();
}

/// The memo's lines without their times.
QStringList MemoLines(const TQVN_Login& login)
{
    QStringList lines;
    for (const QString& l : login.PowerBroadCastMemo->toPlainText().split('\n'))
        lines << (l.size() > 9 && l[2] == ':' && l[5] == ':' ? l.mid(9) : l);
    return lines;
}

// Points the system bus variable at another address for as long as the object lives. It has to be
// created before the login that connects to the bus.
struct TSystemBusAddress {
    explicit TSystemBusAddress(const QString& address) : FOld(qgetenv("DBUS_SYSTEM_BUS_ADDRESS"))
    {
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.toUtf8());
    }
    ~TSystemBusAddress()
    {
        // qgetenv gives an empty array for an unset variable, so an empty old value is put back by
        // unsetting.
        if (FOld.isEmpty()) qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        else qputenv("DBUS_SYSTEM_BUS_ADDRESS", FOld);
    }
    QByteArray FOld;
};

}  // namespace

TEST_F(FrameServer, ASessionHoldsTheSleepLockAndLogsTheSleepAndTheWake)
{
    TPrivateBus bus;
    // A machine that cannot start a private bus skips the test instead of failing it.
    if (!bus.Start()) GTEST_SKIP() << bus.Error.toStdString();
    TSystemBusAddress system(bus.Address);
    TLogindStandIn logind;
    ASSERT_TRUE(logind.Register(bus.Address));

    int restarts = 0;
    bool heldInSession = false;
    QStringList memoInSession;
    RegisterStandInMenu([&](TQVN_Login& login) {
        // Counts clicks on the restart button, which is how the wake-up is expected to act. The
        // connection lasts as long as the button, so later sessions of this window are counted
        // too.
        QObject::connect(login.BtPowerRestart, &QPushButton::clicked, [&restarts] { ++restarts; });
        heldInSession = WaitUntil([&] { return logind.Locks.size() == 1 && login.SleepInhibitor->Held(); }) &&
                        logind.Held(0);
        EXPECT_NE(login.Session.PowerNotifyHandle, 0u);
        // logind sends this signal with true before a sleep and with false after waking.
        emit logind.PrepareForSleep(true);
        EXPECT_TRUE(WaitUntil([&] { return login.PowerBroadCastMemo->toPlainText().contains("PBT_APMSUSPEND"); }));
        emit logind.PrepareForSleep(false);
        EXPECT_TRUE(WaitUntil([&] { return restarts == 1; })) << "waking runs the restart action";
        memoInSession = MemoLines(login);
    });
    TQVN_Login login;
    login.EUserName->setText("CLERK");
    login.EPassword->setText("CLERK");
    login.BtNameClick();
    ASSERT_EQ(login.SessionsShown, 1) << Boxes.join(" | ").toStdString();
    EXPECT_TRUE(heldInSession) << "the lock is taken at login";
    ASSERT_EQ(logind.Locks.size(), 1);
    EXPECT_EQ(logind.Locks[0].What, "sleep");
    EXPECT_EQ(logind.Locks[0].Who, "QVN");
    EXPECT_EQ(logind.Locks[0].Mode, "block");
    EXPECT_FALSE(logind.Locks[0].Why.isEmpty());
    EXPECT_FALSE(logind.Held(0)) << "log-off gives the lock back";
    EXPECT_EQ(login.Session.PowerNotifyHandle, 0u);
    // Four lines for each signal, the last one empty. The suspend is answered with
    // BROADCAST_QUERY_DENY and the wake with 1.
    const QStringList expected = {"Msg: WM_POWERBROADCAST",
                                  "WParam: PBT_APMSUSPEND (the system is suspending)",
                                  "Result: " + QString::number(BROADCAST_QUERY_DENY),
                                  "",
                                  "Msg: WM_POWERBROADCAST",
                                  "WParam: PBT_APMRESUMESUSPEND (resumed after a suspend)",
                                  "Result: 1",
                                  ""};
    // Only the first eight lines are compared, so anything the memo holds after them does not
    // matter.
    EXPECT_EQ(memoInSession.mid(0, expected.size()), expected) << memoInSession.join("\n").toStdString();
    EXPECT_EQ(restarts, 1);

    // A second session takes a lock of its own; a sleep signal after log-off is not heard.
    login.EPassword->setText("CLERK");
    RegisterStandInMenu([&](TQVN_Login& l) {
        EXPECT_TRUE(WaitUntil([&] { return logind.Locks.size() == 2 && l.SleepInhibitor->Held(); }));
    });
    login.User_Login();
    // Released locks stay in the list, so the second session's lock is number 1 and the count is 2
    // even though the first was given back.
    ASSERT_EQ(logind.Locks.size(), 2);
    EXPECT_FALSE(logind.Held(1));
    const QString before = login.PowerBroadCastMemo->toPlainText();
    emit logind.PrepareForSleep(true);
    WaitUntil([] { return false; }, 300);  // room for a signal that must not come
    EXPECT_EQ(login.PowerBroadCastMemo->toPlainText(), before);
}

TEST_F(FrameServer, WithoutLogindTheSessionGoesOnAndSaysSoOnce)
{
    TPrivateBus bus;
    if (!bus.Start()) GTEST_SKIP() << bus.Error.toStdString();
    const struct {
        const char* name;
        QString address;
    } cases[] = {
        {"no system bus", "unix:path=/nonexistent/qvn-system-bus"},
        {"a bus without logind", bus.Address},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSystemBusAddress system(c.address);
        // Keeps the session open until the notice has reached the memo. In the second session the
        // text is already there, so the wait ends at once.
        RegisterStandInMenu([](TQVN_Login& l) {
            WaitUntil([&] { return l.PowerBroadCastMemo->toPlainText().contains("Power events"); });
        });
        TQVN_Login login;
        for (int session = 1; session <= 2; ++session) {
            login.EUserName->setText("CLERK");
            login.EPassword->setText("CLERK");
            login.User_Login();
            EXPECT_EQ(login.SessionsShown, session);
        }
        EXPECT_TRUE(Terminated.isEmpty());
        const QString memo = login.PowerBroadCastMemo->toPlainText();
        // Two sessions ran on this window, so a notice written at each login would be counted
        // twice.
        EXPECT_EQ(memo.count("Power events"), 1) << memo.toStdString();
        EXPECT_TRUE(memo.contains("suspend is not refused")) << memo.toStdString();
    }
}
