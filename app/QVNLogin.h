#pragma once
// TQVN_Login: the login window, the program's main window.  It owns the session object and
// the one client socket, connects to the server, logs the user in, shows the warehouse
// menu modally for the length of the session, logs off and shows itself again.  The
// server's pushed messages, restarts, update and rollback of the executable, the tray icon
// and its menu, and the power events are in QVNLoginMessages.cpp: while a user is logged
// in the program holds logind's sleep lock, so the system does not suspend under an open
// session, and logs the sleep and wake signals in the hidden PowerBroadCastMemo.

#include "app/FBase.h"
#include "app/Session.h"

#include <QDate>
#include <QPointer>
#include <QString>
#include <array>
#include <memory>

class QLabel;
class QLineEdit;
class QAction;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QStackedLayout;
class QPushButton;
class QTimer;
class QSystemTrayIcon;
class TThinClientDataSet;
class TAppSessionUi;
namespace qvn::os {
class TSleepInhibitor;
}

// ---- Rules kept apart from the window so that they can be checked on their own ----

/// Easter Sunday of a year (Gregorian integer method).
QDate EasterSunday(int year);
/// Whether the date is one of the program's holidays; the name (empty when none) in `name`.
bool IsCanHoliday(const QDate& date, QString& name);
/// The greeting of LHappy for a date: "Happy " + holiday, the bare name for "Remem...",
/// empty on other days.
QString HolidayGreeting(const QDate& date);

/// Where TryToConnect goes: the server text and the port, from "Server" and "ServerPort".
/// Applies the port rule (a port that is not a number, 0 or 9000 becomes "80" in the
/// store; the server "127.0.0.1", also reached as the default "localhost", gets 9000).
/// Then the command-line switches hold over the store for this run: "IPAddress=" the
/// server, "Port=" the port, "HTTP" the HTTP transport (the run command hands over its
/// server this way).  What a switch chose is never stored.
struct TConnectTarget {
    QString Server;
    int Port = 80;
    bool Http = false;          // HTTP transport: port 80 or the "HTTP" switch
    bool FromSwitches = false;  // a switch chose the server or the port
};
TConnectTarget ResolveConnectTarget(const QStringList& switches = {});
/// The settings "UseTLS" (T, Y, 1 or their words), "TLSCAFile" and "TLSFingerprint"
/// onto the socket, read at every connect.
void ApplyTlsSettings(TThinClientSocket& socket);
/// The name of a power broadcast's event number as PowerBroadCastMemo logs it, with a
/// short explanation; "Unknown Message" and the number in double quotes for others.
QString PowerEventName(int event);
/// The answer that refuses a suspend or stand-by request.
constexpr long BROADCAST_QUERY_DENY = 0x424D5144;

/// Test seam: when above 0, the port used in place of 9000 for the loopback server.
extern int LoopbackPortOverride;

/// The one place that decides urWarehouseStaff.  At login (warehouseRow empty) the rights
/// of the USERS row are loaded already; a superuser has it from the superuser rule.  When a
/// warehouse becomes current (the menu passes its ThinWarehouses row), a warehouse user -
/// a superuser included - is staff only when HOUSE_STATUS is "T" and W_IS_WAREHOUSE or
/// TRAINING is "T"; a user who is not a warehouse user is never staff there.
/// urNeitherSubAdminNorStaff follows.
void ApplyWarehouseStaffRight(TQVN_Session& session, const QVariantMap& warehouseRow = {});

/// The login's write tests (FolderWritable), in order: the program's own folder (outside a
/// remote session; a program update writes there), the logo folder and the printed
/// tickets and reports folders, each distinct output folder once.  Returns the message of each
/// folder that cannot be written; the login goes on after showing them.
QStringList LoginWriteTestMessages(const QString& programPath, const QString& logoFolder, bool remoteSession);

/// The texts an SQL error from the server is shown with: empty when nothing is shown.
/// Updates LastServerError, LastShownServerError and SQLErrorRaised as the handler does.
/// `boxType` receives the message type (0 warning, 1 error).  A text is held back as
/// shown already only within the request (`request`, the socket's count of requests sent)
/// it was shown for.
QString SqlErrorDisplayText(const QString& text, bool remoteSession, int* boxType = nullptr, quint64 request = 0);


// ---- Program file update and rollback ----

/// The file names beside the program: ".NEW", ".OLD" and ".old" copies (one file on a
/// case-blind file system).
struct TProgramFiles {
    QString Program;   // the real path of the executable
    QString New() const { return Program + QStringLiteral(".NEW"); }
    QString Old() const { return Program + QStringLiteral(".OLD"); }
    QString OldLower() const { return Program + QStringLiteral(".old"); }
    /// The previous copy, ".OLD" or ".old", whichever exists; empty when none.
    QString ExistingOld() const;
};
/// Puts the previous copy in place of the program: the program becomes ".NEW" (a stale
/// ".NEW" removed first), the previous copy becomes the program.  Every step is checked; on
/// a failure the program file is put back, so the program is never left without its file.
/// Returns an empty text on success, else the reason.
QString RollbackProgramFile(const TProgramFiles& files);

class TQVN_Login : public TFBase {
    Q_OBJECT
public:
    explicit TQVN_Login(QWidget* parent = nullptr);
    ~TQVN_Login() override;

    // ---- Controls ----
    QLineEdit* EUserName;
    QLineEdit* EPassword;
    QPushButton* BTLogin;
    QPushButton* BTLoginClose;
    QLabel* LHappy;
    QLabel* LHappyB;
    QLabel* LProgramName1;
    QLabel* LProgramName2;
    /// The splash pictures ImageZandor1 .. ImageZandor19 (index 0 is ImageZandor1), one
    /// shown over the window; ImageZandor1 also shows the chosen logo file.
    static constexpr int SplashPictureCount = 19;
    std::array<QLabel*, SplashPictureCount> ImageZandor{};
    /// The picture shown (ImageZandor1 .. 19).
    QLabel* ShownSplashPicture() const;
    QLabel* PUpdateProgram;
    QLabel* PRollbackProgram;
    QProgressBar* ProgressBar;
    QTimer* TimerConnect;
    QTimer* TimerPolling;
    QSystemTrayIcon* TrayIcon = nullptr;
    QMenu* TrayIconPopupMenu = nullptr;
    QAction* TrayIconPopupMenuContinue = nullptr;
    QAction* TrayIconPopupMenuTerminate = nullptr;
    QPlainTextEdit* PowerBroadCastMemo;
    QPushButton* BtPowerRestart;
    qvn::os::TSleepInhibitor* SleepInhibitor = nullptr;

    TThinClientSocket* ThinClientSocket;
    std::unique_ptr<TThinClientDataSet> ThinUsers, ThinUniqueNum, ThinTicketUniqueNum, Thinlocaltimestamp;

    /// The session object this window owns.
    TQVN_Session Session;

    // ---- Life ----
    void FormCreate() override;
    void FormShow() override;
    void FormClose() override;
    void SetMenu();
    QString BuildWindowCaption() const;
    QString ProducedByText() const;

    void BtNameClick();
    void EPasswordEnter();
    /// Resolves the server and opens the socket (two attempts for ports 80 and 81).
    void TryToConnect();
    /// The whole session: connect, verify, rights, the warehouse menu, log-off.
    void User_Login();
    /// Discards pending changes and closes every client dataset (data module and this
    /// window's), clears ArchiveReadOnly and ends the wait state.
    void CloseAllFiles();
    int UniqueNum();
    int GetTicket_UniqueNum();
    QDateTime Getlocaltimestamp();
    void TerminateApplication();
    void TerminateApplicationAndResetDefaultServer();

    /// The warehouse menu while a user is logged in.
    QPointer<TFBase> FWarehousesMenu;
    bool ConnectFailed() const { return Session.ConnectFailed; }
    /// The most recent login got as far as the menu (tests).
    int SessionsShown = 0;

    // ---- Server messages (QVNLoginMessages.cpp) ----
    void ThinClientSocketCodedMessage(int number, const QString& text);
    void ThinClientSocketSQLError(const QString& text);
    void ThinClientSocketChatMessage(const QString& text);
    void ThinClientSocketDisconnect();
    void TimerPollingTimer();
    void PUpdateProgramClick();
    void PRollbackProgramClick();
    /// Offers the rollback when a previous copy of the program exists.
    void OfferRollback();
    void TrayIconPopupMenuTerminateClick();
    void TrayIconPopupMenuContinueClick();
    /// A click on the tray icon, left or right: the window forward and the menu at the cursor.
    void TrayIconPopupMenuPopup();
    /// Takes logind's sleep lock for the session (PowerNotifyHandle not 0 while asked).
    void RegisterPowerNotifications();
    void UnregisterPowerNotifications();
    /// A power event (the numbers of the power broadcast) logged in PowerBroadCastMemo;
    /// returns the answer: BROADCAST_QUERY_DENY to a suspend or stand-by, else 1.
    long PowerBroadcast(int event);
    /// The program's parameters: the switches TryToConnect reads and the restart marker
    /// (tests set them).
    QStringList CommandLine;

    /// The executable's files; the socket's ProgramFilePath unless a test sets ProgramFile.
    TProgramFiles ProgramFiles() const;
    QString ProgramFile;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void BuildLoginControls();
    void ShowSplashPicture();
    QStackedLayout* FSplashStack = nullptr;
    void CreateTrayIcon();
    bool FUpdateRequested = false;
    bool FInWalkBack = false;
    bool FConnectedThroughSwitches = false;
    bool FTlsRefused = false;
    bool FPowerEventsMissingTold = false;  // this connect met a server its TLS settings do not trust
};

/// The program's login window (null before start-up creates it).
extern TQVN_Login* QVN_LoginForm;
