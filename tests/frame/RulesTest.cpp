// The frame's rules that need no server: holidays, the port rule, SQL error texts, the
// hand-over text, lock refusal texts, the staff right, the rollback of the program file.

#include "app/FBase.h"
#include "app/FormRegistry.h"
#include "app/QVNLogin.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "platform/ui/StatusBar.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

struct TSettingsSandbox {
    QTemporaryDir dir;
    TSettingsSandbox() { SetSettingsFile(dir.filePath("settings.ini")); }
    ~TSettingsSandbox() { SetSettingsFile(QString()); }
};

}  // namespace

TEST(Holidays, TableOfDates)
{
    const struct { QDate date; const char* greeting; } cases[] = {
        {{2023, 1, 1}, "Happy New Year"},
        {{2024, 2, 19}, "Happy Family Day"},
        {{2024, 2, 12}, ""},
        {{2024, 3, 29}, "Happy Good Friday"},
        {{2025, 4, 18}, "Happy Good Friday"},
        {{2025, 4, 20}, ""},
        {{2024, 5, 20}, "Happy Victoria Day"},
        {{2022, 7, 1}, ""},                        // a Friday: the holiday is the 3rd
        {{2022, 7, 2}, "Happy 155th Canada Day"},  // the Part's rule: a Saturday 2nd
        {{2023, 7, 1}, ""},                        // a Saturday
        {{2024, 7, 1}, "Happy 157th Canada Day"},
        {{2024, 9, 2}, "Happy Labour Day"},
        {{2024, 10, 14}, "Happy Thanksgiving Day"},
        {{2024, 11, 11}, "Remembrance Day"},
        {{2024, 12, 25}, "Happy Christmas"},
        {{2024, 12, 26}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HolidayGreeting(c.date), QString::fromUtf8(c.greeting)) << c.date.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(EasterSunday(2024), QDate(2024, 3, 31));
    EXPECT_EQ(EasterSunday(2025), QDate(2025, 4, 20));
}

TEST(PortRule, TableOfSettings)
{
    TSettingsSandbox sandbox;
    LoopbackPortOverride = 0;
    const struct { const char* server; const char* port; const char* host; int expect; const char* stored; } cases[] = {
        {"", "", "127.0.0.1", 9000, "80"},            // the default server is this machine
        {"localhost", "81", "127.0.0.1", 9000, "81"},
        {"127.0.0.1", "9000", "127.0.0.1", 9000, "80"},
        {"10.1.2.3", "9000", "10.1.2.3", 80, "80"},   // 9000 becomes 80 away from loopback
        {"10.1.2.3", "abc", "10.1.2.3", 80, "80"},    // not a number counts as 0
        {"10.1.2.3", "0", "10.1.2.3", 80, "80"},
        {"10.1.2.3", "81", "10.1.2.3", 81, "81"},
    };
    for (const auto& c : cases) {
        WriteRegistryString("Server", c.server);
        WriteRegistryString("ServerPort", c.port);
        const TConnectTarget t = ResolveConnectTarget();
        const std::string name = std::string(c.server) + "/" + c.port;
        EXPECT_EQ(t.Server, QString(c.host)) << name;
        EXPECT_EQ(t.Port, c.expect) << name;
        EXPECT_EQ(ReadRegistryString("ServerPort"), QString(c.stored)) << name;
    }
    WriteRegistryString("Server", "127.0.0.1");
    LoopbackPortOverride = 45678;
    EXPECT_EQ(ResolveConnectTarget().Port, 45678);
    LoopbackPortOverride = 0;
}

TEST(SqlErrorTexts, TableOfTexts)
{
    LastShownServerError.clear();
    const struct { const char* text; bool rdp; const char* shown; int type; quint64 request = 0; } cases[] = {
        {"plain failure", false, "plain failure", 1},
        {"plain failure", false, "", 1},                   // the same error twice: one box
        {"plain failure", false, "plain failure", 1, 1},  // but a later request's is shown
        {"plain failure", false, "", 1, 1},
        {"plain failure", false, "plain failure", 1},
        {"Transaction Failed ", false, "", 1},             // clears the memory
        {"plain failure", false, "plain failure", 1},
        {"<Warning> Stock low  ", false, "Stock low", 0},
        {"<SQL> Alert  key violation", false, "key violation", 1},
        {"<SQL> Alert conversion error from string \"13/25/2024\"", false,
         "Received Invalid formatted date request \"13/25/2024\"\r\rOnly \"MM/dd/yy\" or simular date formats are "
         "accepted, starting with the month\r\rUsually this can be corrected by selecting 'English (United States) ' "
         "in the\r'Change Date, Time, or Number Format' section of Windows", 1},
        {"<SQL> Alert conversion error from string \"ABC\"", false, "conversion error from string \"ABC\"", 1},
        {"remote failure", true, "", 1},                   // no box in a remote session
    };
    for (const auto& c : cases) {
        SQLErrorRaised = false;
        int type = -1;
        EXPECT_EQ(SqlErrorDisplayText(c.text, c.rdp, &type, c.request), QString(c.shown)) << c.text << c.request;
        EXPECT_TRUE(SQLErrorRaised) << c.text;
        EXPECT_EQ(LastServerError, QString(c.text));
        if (*c.shown) EXPECT_EQ(type, c.type) << c.text;
    }
}

TEST(TicketLocks, HandOverTextAndRefusalParsing)
{
    EXPECT_EQ(WalkBackMessageText("CLERK", "ADMIN\t"), " Hi CLERK\rQVN User: ADMIN cancelled your ticket editing.");
    EXPECT_EQ(WalkBackMessageText("CLERK", "1001\t"), " Hi CLERK\rQVN User: 1001 cancelled your ticket editing.");
    EXPECT_EQ(WalkBackMessageText("CLERK", ""), " Hi CLERK\rQVN User:  cancelled your ticket editing.");
    EXPECT_EQ(WalkBackMessageText("CLERK", "ADMIN\tneed it now"),
              " Hi CLERK\rQVN User: ADMIN cancelled your ticket editing.\r\rStated Reason for closing:\rneed it now");

    auto p = ParseTicketLockRefusal("USER: John Smith IS EDITING THIS TICKET DT000123. further words");
    EXPECT_EQ(p.first, "JOHN SMITH");
    EXPECT_EQ(p.second, "DT000123");
    p = ParseTicketLockRefusal("Ticket locked on connection 12 USER: CLERK IS EDITING THIS TICKET 5001.");
    EXPECT_EQ(p.first, "CLERK");
    EXPECT_EQ(p.second, "5001");
    EXPECT_TRUE(ParseTicketLockRefusal("USER: CLERK HOLDS THIS TICKET 5001.").first.isEmpty());
}

TEST(TicketLocks, IndicatorShownOnlyForAnEditingText)
{
    TFBase desk(QStringLiteral("FOrderDesk"));
    desk.FormCreate();
    LastServerError = "Server Error: USER: CLERK IS EDITING THIS TICKET DT000123. try later";
    desk.ThinDBRaisedAnAnotherUserException();
    EXPECT_FALSE(desk.StaticInUseByUser->isHidden());
    EXPECT_EQ(desk.StaticInUseByUser->text(), "  Another User: CLERK is editing this ticket DT000123  ");
    EXPECT_TRUE(desk.TimerCheckIfTicketLocked->isActive());
    desk.StaticInUseByUser->hide();
    desk.TimerCheckIfTicketLocked->stop();
    LastServerError = "Server Error: USER: CLERK HOLDS THIS TICKET DT000123.";
    desk.ThinDBRaisedAnAnotherUserException();
    EXPECT_TRUE(desk.StaticInUseByUser->isHidden());
}

TEST(WarehouseStaff, SuperuserWithAndWithoutWarehouseFlag)
{
    const struct { bool warehouseUser; const char* status; const char* isWarehouse; const char* training; bool staff; } cases[] = {
        {false, "T", "T", "T", false},  // not a warehouse user: the login's superuser right goes
        {true, "T", "T", "F", true},
        {true, "T", "F", "T", true},   // a training warehouse
        {true, "T", "F", "F", false},  // the superuser is recomputed like anyone else
        {true, "F", "T", "T", false},  // a closed warehouse
    };
    for (const auto& c : cases) {
        TQVN_Session s;
        s.RightsBlock.Set(urSuperUser, true);
        s.RightsBlock.Set(urWarehouseUser, c.warehouseUser);
        ApplyWarehouseStaffRight(s);  // login
        EXPECT_TRUE(s.RightsBlock.Has(urWarehouseStaff));
        ApplyWarehouseStaffRight(s, {{"HOUSE_STATUS", c.status}, {"W_IS_WAREHOUSE", c.isWarehouse},
                                     {"TRAINING", c.training}});
        const std::string name = std::string(c.warehouseUser ? "warehouse user " : "") + c.status + c.isWarehouse + c.training;
        EXPECT_EQ(s.RightsBlock.Has(urWarehouseStaff), c.staff) << name;
        EXPECT_EQ(s.RightsBlock.Has(urNeitherSubAdminNorStaff), !c.staff) << name;
    }
}

TEST(Rollback, RenamesInATemporaryFolder)
{
    QTemporaryDir dir;
    auto write = [&](const QString& name, const QByteArray& data) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    };
    auto read = [&](const QString& name) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    TProgramFiles files;
    files.Program = dir.filePath("qvn");
    write("qvn", "current");
    EXPECT_TRUE(files.ExistingOld().isEmpty());
    EXPECT_FALSE(RollbackProgramFile(files).isEmpty());  // nothing to roll back to
    EXPECT_EQ(read("qvn"), "current");

    for (const char* suffix : {".OLD", ".old"}) {
        write("qvn", "current");
        write("qvn.NEW", "stale");
        write(QString("qvn") + suffix, "previous");
        EXPECT_EQ(RollbackProgramFile(files), QString()) << suffix;
        EXPECT_EQ(read("qvn"), "previous") << suffix;
        EXPECT_EQ(read("qvn.NEW"), "current") << suffix;
        EXPECT_FALSE(QFile::exists(dir.filePath(QString("qvn") + suffix))) << suffix;
    }

    // Without the program file nothing is renamed: the previous copy stays where it is.
    QFile::remove(dir.filePath("qvn"));
    write("qvn.OLD", "previous");
    EXPECT_FALSE(RollbackProgramFile(files).isEmpty());
    EXPECT_EQ(read("qvn.OLD"), "previous");
    EXPECT_FALSE(QFile::exists(dir.filePath("qvn")));
}

TEST(FormRegistry, StartupOrderAndMissingFactories)
{
    ClearFormRegistries();
    QStringList made;
    for (const char* n : {"TFMudProducts", "TDM", "TFUtils", "TQVN_Login"})
        RegisterStartupForm(n, [&made, n](QObject*) -> QObject* { made << n; return nullptr; });
    EXPECT_EQ(CreateStartupForms(nullptr), QStringList({"TDM", "TQVN_Login", "TFUtils", "TFMudProducts"}));
    EXPECT_EQ(made, QStringList({"TDM", "TQVN_Login", "TFUtils", "TFMudProducts"}));
    EXPECT_FALSE(HasWarehouseMenu());
    EXPECT_EQ(CreateDesk("DT", nullptr), nullptr);
    ClearFormRegistries();
}

TEST(LoginWindow, PictureFillsTheWindowBetweenTheMenuAndTheStatusBar)
{
    TSettingsSandbox settings;
    WriteRegistryString("PrintInColor", "T");
    for (const int zoom : {100, 110}) {
        SCOPED_TRACE(zoom);
        WriteRegistryString("ScreenZoomFactor", QString::number(zoom));
        TQVN_Login login;
        login.show();
        QCoreApplication::processEvents();
        const QImage shot = login.grab().toImage();
        const int top = login.MainMenu->geometry().bottom() + 1;
        const int bottom = login.StatusBar->geometry().top() - 1;
        ASSERT_LT(top, bottom);
        // No row between them shows the form's black: the picture covers it all.
        for (const int y : {top, top + 30, (top + bottom) / 2, bottom - 30, bottom})
            for (const int x : {0, login.width() / 2, login.width() - 1})
                EXPECT_NE(shot.pixelColor(x, y), QColor(Qt::black)) << x << "," << y;
        EXPECT_EQ(login.ShownSplashPicture()->geometry().size(),
                  QSize(login.width(), bottom - top + 1));
        login.hide();
    }
}

TEST(PortRule, SwitchesHoldOverTheStoreForTheRunOnly)
{
    TSettingsSandbox sandbox;
    LoopbackPortOverride = 0;
    const struct { const char* server; QStringList switches; const char* host; int port; bool http; bool fromSwitches; } cases[] = {
        {"10.1.2.3", {"IPAddress=127.0.0.1", "Port=45678"}, "127.0.0.1", 45678, false, true},  // the run command
        {"127.0.0.1", {"Port=8080", "HTTP"}, "127.0.0.1", 8080, true, true},
        {"10.1.2.3", {"IPAddress=LocalHost"}, "127.0.0.1", 81, false, true},
        {"", {"ServerProxiedPort=81"}, "127.0.0.1", 9000, false, false},  // not a "Port=" switch
        {"10.1.2.3", {"Port=abc"}, "10.1.2.3", 81, false, false},
        {"10.1.2.3", {}, "10.1.2.3", 81, false, false},
    };
    for (const auto& c : cases) {
        WriteRegistryString("Server", c.server);
        WriteRegistryString("ServerPort", "81");
        const TConnectTarget t = ResolveConnectTarget(c.switches);
        const std::string name = std::string(c.server) + " " + c.switches.join(' ').toStdString();
        EXPECT_EQ(t.Server, QString(c.host)) << name;
        EXPECT_EQ(t.Port, c.port) << name;
        EXPECT_EQ(t.Http, c.http) << name;
        EXPECT_EQ(t.FromSwitches, c.fromSwitches) << name;
        EXPECT_EQ(ReadRegistryString("Server"), QString(c.server)) << name;
        EXPECT_EQ(ReadRegistryString("ServerPort"), "81") << name;
    }
}

TEST(Restart, ArgumentsKeepThisProcesssCommandLineAndMarkTheRestart)
{
    InstanceNumber = 3;
    const QStringList run{"IPAddress=127.0.0.1", "Port=45678"};
    const struct {
        TRestartKind kind;
        QStringList own;
        QStringList expected;
    } cases[] = {
        {rkZoom, {"Extra", "IPAddress=127.0.0.1", "Port=45678", "Login"},
         {"3", "RESTART", "ZOOM", "Extra", "IPAddress=127.0.0.1", "Port=45678", "Login"}},
        {rkMinimised, run, QStringList{"3", "RESTART", "MIN"} + run},
        // The instance number given at the start is this restart's to give again.
        {rkZoom, QStringList{"2"} + run, QStringList{"3", "RESTART", "ZOOM"} + run},
        // A restarted process restarts again with the switches of the first start.
        {rkZoom, QStringList{"3", "RESTART", "MIN"} + run, QStringList{"3", "RESTART", "ZOOM"} + run},
        {rkMinimised, {}, {"3", "RESTART", "MIN"}},
        // The rollback starts afresh: the command line without a restart's marker.
        {rkNone, run, run},
        {rkNone, QStringList{"2"} + run, QStringList{"2"} + run},
        {rkNone, QStringList{"2", "RESTART", "ZOOM"} + run, QStringList{"2"} + run},
    };
    for (const auto& c : cases) {
        const QStringList args = RestartArguments(c.kind, c.own);
        EXPECT_EQ(args, c.expected) << c.own.join(' ').toStdString();
        EXPECT_EQ(IsRestartStart(args), c.kind != rkNone) << c.own.join(' ').toStdString();
    }
    // The run command's switches and a user's argument are three arguments, not a restart.
    EXPECT_FALSE(IsRestartStart({"Extra", "IPAddress=127.0.0.1", "Port=45678"}));
    EXPECT_FALSE(IsRestartStart({}));
    InstanceNumber = 0;
}

// Two programs started at once from one folder test it with the same file: the one whose
// file the other already removed has still written its line.
TEST(WriteTests, TwoProgramsTestingOneFolderAtOnceBothFindItWritable)
{
    QTemporaryDir dir;
    std::atomic<int> refused{0};
    const auto start = [&] {
        for (int i = 0; i < 3000; ++i)
            if (!FolderWritable(dir.path())) ++refused;
    };
    std::thread other(start);
    start();
    other.join();
    EXPECT_EQ(refused.load(), 0);
    EXPECT_FALSE(QFile::exists(dir.path() + "/t.bmp"));
}

// Folders that cannot be written, also by root: a path below a plain file.
TEST(WriteTests, TableOfFolders)
{
    TSettingsSandbox sandbox;
    const QString root = sandbox.dir.path();
    for (const char* d : {"bin", "logos", "tickets", "reports"}) QDir(root).mkpath(d);
    QFile plain(root + "/plain");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString blocked = root + "/plain/folder";
    const QString program = root + "/bin/qvn";
    const QString readOnlyProgram = blocked + "/qvn";
    const QString programMessage =
        "This application 'qvn'\r has been incorrectly placed in a Read Only system folder \r'" + blocked +
        "'\r\rTo prevent crash when this application 'qvn' auto-updates\rmove this application '" + readOnlyProgram +
        "'\rto a folder with Read/Write access.\rIf required, ask for assistance from your IT department.";
    const QString logoMessage = "Cant print any tickets\rMissing Write access to folder '" + blocked +
                                "'\r\rEnter a folder name with Write access in Logon screen\r"
                                "under 'Connection' in 'QVN Logo Folder' entry";
    const QString adminMessage = "Can't print any tickets\rMissing Write access to folder '" + blocked +
                                 "'\r\rContact your IT administrator to correct this problem";
    const struct { const char* name; bool programBlocked, logoBlocked, ticketsBlocked, remote; QStringList expect; } cases[] = {
        {"all writable", false, false, false, false, {}},
        {"program folder", true, false, false, false, {programMessage}},
        {"program folder, remote session", true, false, false, true, {}},
        {"logo folder", false, true, false, false, {logoMessage}},
        {"logo folder, remote session", false, true, false, true, {adminMessage}},
        {"tickets folder", false, false, true, false, {adminMessage}},
        {"one folder for logos and tickets", false, true, true, false, {logoMessage}},
        {"all", true, true, true, false, {programMessage, logoMessage}},
    };
    for (const auto& c : cases) {
        WriteRegistryString("ZandorTicketsPath", c.ticketsBlocked ? blocked : root + "/tickets");
        WriteRegistryString("ZandorReportsPath", root + "/reports");
        EXPECT_EQ(LoginWriteTestMessages(c.programBlocked ? readOnlyProgram : program,
                                         c.logoBlocked ? blocked : root + "/logos", c.remote),
                  c.expect)
            << c.name;
        for (const char* d : {"bin", "logos", "tickets", "reports"})
            EXPECT_FALSE(QFile::exists(root + "/" + d + "/t.bmp")) << c.name << " leaves t.bmp in " << d;
    }

    EXPECT_EQ(SettingsWriteTestMessage(), QString());
    SetSettingsFile(blocked + "/qvn.ini");
    EXPECT_EQ(SettingsWriteTestMessage(), "Can't save any settings\rMissing Write access to folder '" + blocked +
                                              "'\r\rContact your IT administrator to correct this problem");
}
