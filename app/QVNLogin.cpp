/*
 * Runs the login window: it picks a server and port, connects the shared socket, loads the user's
 * identity and rights, and holds the session open until the warehouse menu closes. The constructor
 * installs the session, socket and service callbacks that other windows use, and the destructor
 * withdraws them. A login goes from the Login button or the Enter key to User_Login, which calls
 * TryToConnect when the socket is not active. Socket callbacks leave results in Session, where the
 * waiting loop and the login steps pick them up. Log-off closes the datasets before the socket and
 * keeps the window for the next user.
 */
#include "app/QVNLogin.h"
#include "app/ReportPrinting.h"
#include "app/StaffRight.h"

#include "ThinNet/ThinClientDataSet.h"
#include "ThinNet/ThinClientSocket.h"
#include "ThinNet/wire/ThinRoutines.h"
#include "app/DM.h"
#include "app/LogoCache.h"
#include "app/DataRoutines.h"
#include "app/FormRegistry.h"
#include "app/MyMessages.h"
#include "app/SessionUi.h"
#include "app/Utils.h"
#include "platform/data/Variants.h"
#include "platform/ui/StatusBar.h"
#include "statements/StatementRegistry.h"

#include <QApplication>
#include <QEventLoop>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QStackedLayout>
#include <QStyle>
#include "app/ClientUpdateForm.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/PageControl.h"
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QKeyEvent>

namespace {
// Enter in the password box logs in and is used up there: left to the dialog, it would
// also press the default Login button once the menu's modal loop returns at log-off,
// logging the same user in again.
class TEnterKeyFilter : public QObject {
public:
    TEnterKeyFilter(QObject* parent, std::function<void()> onEnter) : QObject(parent), onEnter_(std::move(onEnter)) {}
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            // Qt reports the main Enter key as Key_Return and the keypad one as Key_Enter, so both
            // have to be tested.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                onEnter_();
                return true;
            }
        }
        return QObject::eventFilter(watched, e);
    }
private:
    std::function<void()> onEnter_;
};
}  // namespace
#include <QPushButton>
#include <QScopeGuard>
#include <QSystemTrayIcon>
#include <QTcpSocket>
#include <QTimer>
#include <QVBoxLayout>

// Set by the constructor and cleared by the destructor; code outside the window has to test it for
// null.
TQVN_Login* QVN_LoginForm = nullptr;
// Zero means no override. A positive value replaces 9000 as the port for this machine, and
// User_Login does not store a connection made on it.
int LoopbackPortOverride = 0;

namespace {

const QString kLoopback = QStringLiteral("127.0.0.1");

/// The server text as the port rule and the socket see it: the default public name is
/// this machine.
QString LoopbackIfDefault(const QString& server)
{
    const QString s = server.trimmed();
    // A blank setting is treated like the default name, whatever the case of its letters, so a
    // fresh installation connects to this machine.
    if (s.isEmpty() || s.compare(QLatin1String(DefaultWanServer1Host), Qt::CaseInsensitive) == 0) return kLoopback;
    return s;
}

/// Dotted text of a name, empty when it does not resolve (or resolves to 0.0.0.0).
QString ResolveName(const QString& name)
{
    if (name.trimmed().isEmpty()) return {};
    QHostAddress direct;
    // An address already in numeric form is returned without a look-up, and this path accepts IPv6
    // as well; the look-up below takes IPv4 results only.
    if (direct.setAddress(name.trimmed())) return direct.toString() == "0.0.0.0" ? QString() : direct.toString();
    // The look-up blocks the calling thread until the resolver answers, so the window does not
    // repaint meanwhile.
    const QHostInfo info = QHostInfo::fromName(name.trimmed());
    for (const QHostAddress& a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && a.toString() != "0.0.0.0") return a.toString();
    return {};
}

// Copies the current record into a map, so the values outlive a later move or close of the
// dataset. Keys are upper-cased because callers look columns up by upper-case name; of two columns
// with the same name the later one wins.
QVariantMap RowOf(TDataSet& ds)
{
    QVariantMap row;
    for (TField* f : ds.Fields()) row.insert(f->FieldName.toUpper(), f->Value());
    return row;
}

}  // namespace

// ---- Holidays ----

QDate EasterSunday(int y)
{
    // Integer arithmetic in the Gregorian calendar; the truncating divisions are part of the
    // method, so terms must not be regrouped. For 2024, g is 10, c is 20, h is 4 and i stays 4.
    const int g = y % 19, c = y / 100;
    const int h = (c - c / 4 - (8 * c + 13) / 25 + 19 * g + 15) % 30;
    const int i = h - (h / 28) * (1 - (h / 28) * (29 / (h + 1)) * ((21 - g) / 11));
    // The remainder gives the weekday of the full moon, and subtracting it from i leads to the
    // Sunday. For 2024, j is 2521 % 7 = 1, so l is 3.
    const int j = (y + y / 4 + i + 2 - c + c / 4) % 7;
    const int l = i - j;
    // The sum reaches 44 from l = 4 on, which moves the month from March to April. For 2024, l = 3
    // gives month 3 and day 31; for 2025, l = 23 gives month 4 and day 23 + 28 - 31 = 20.
    const int month = 3 + (l + 40) / 44;
    const int day = l + 28 - 31 * (month / 4);
    return QDate(y, month, day);
}

bool IsCanHoliday(const QDate& date, QString& name)
{
    // Cleared first because the return value is simply whether a case below filled it; a caller's
    // old text would otherwise count as a holiday.
    name.clear();
    const int m = date.month(), d = date.day(), dow = date.dayOfWeek();  // 1 Monday .. 7 Sunday
    const bool monday = dow == 1;
    switch (m) {
    case 1: if (d == 1) name = "New Year"; break;
    // A day range of seven picks one particular Monday of the month: 15 to 21 is always the third,
    // as on 19 February 2024. The September and October cases work the same way for the first and
    // second Monday.
    case 2: if (monday && d >= 15 && d <= 21) name = "Family Day"; break;
    case 3:
    // March and April share the test because Good Friday can fall in either. For 2024, Easter on
    // 31 March gives 29 March; for 2025, 20 April gives 18 April.
    case 4: if (date == EasterSunday(date.year()).addDays(-2)) name = "Good Friday"; break;
    // The range 18 to 24 finds the last Monday before 25 May, which is not always the third one of
    // the month: in 2024 it is the 20th.
    case 5: if (monday && d >= 18 && d <= 24) name = "Victoria Day"; break;
    case 7:
        // Day 1 from Sunday to Thursday; a 3rd that is a Friday or a 2nd that is a Saturday.
        if ((d == 1 && dow != 5 && dow != 6) || (d == 3 && dow == 5) || (d == 2 && dow == 6))
            name = QString::asprintf("%dth Canada Day", date.year() - 1867);
        break;
    case 9: if (monday && d <= 7) name = "Labour Day"; break;
    case 10: if (monday && d >= 8 && d <= 14) name = "Thanksgiving Day"; break;
    case 11: if (d == 11) name = "Remembrance Day"; break;
    case 12: if (d == 25) name = "Christmas"; break;
    default: break;
    }
    return !name.isEmpty();
}

QString HolidayGreeting(const QDate& date)
{
    QString name;
    if (!IsCanHoliday(date, name)) return {};
    // Remembrance Day is shown without the word Happy. The test relies on the exact name set in
    // IsCanHoliday, so changing that name means changing this prefix.
    return name.startsWith("Remem") ? name : "Happy " + name;
}

// ---- Port rule ----

TConnectTarget ResolveConnectTarget(const QStringList& switches)
{
    TConnectTarget t;
    bool ok = false;
    // Text that is not a number is handled like 0 and replaced by 80 in the settings as well. A
    // stored 9000 is replaced too, because that port is chosen below from the server and not from
    // the setting.
    int port = ReadRegistryString("ServerPort").trimmed().toInt(&ok);
    if (!ok) port = 0;
    if (port == 0 || port == 9000) {
        WriteRegistryString("ServerPort", "80");
        port = 80;
    }
    t.Server = LoopbackIfDefault(ReadRegistryString("Server"));
    if (t.Server == kLoopback) port = LoopbackPortOverride > 0 ? LoopbackPortOverride : 9000;
    t.Port = port;
    // Switches are read last so that they win over the settings. The address switch changes only
    // the server; the port worked out above stays unless the Port switch replaces it.
    if (HasSwitch(QStringLiteral("IPAddress"), switches)) {
        const QString address = SwitchValue(QStringLiteral("IPAddress"), switches).trimmed();
        t.Server = address.contains(QLatin1String("LOCAL"), Qt::CaseInsensitive) ? kLoopback : address;
        t.FromSwitches = true;
    }
    // FromSwitches tells User_Login not to store this target, so a one-off start leaves the saved
    // server and port as they were.
    if (const int switchPort = SwitchInt(QStringLiteral("Port"), switches); switchPort > 0) {
        t.Port = switchPort;
        t.FromSwitches = true;
    }
    // Worked out from the final port, so it has to stay after the switches. Port 80 implies HTTP;
    // on other ports the HTTP switch asks for it.
    t.Http = t.Port == 80 || HasSwitch(QStringLiteral("HTTP"), switches);
    return t;
}

// ---- TLS ----

void ApplyTlsSettings(TThinClientSocket& socket)
{
    // Only these five spellings, in any case, turn TLS on; an empty or other value turns it off.
    // TryToConnect calls this before each Open, so a changed setting takes effect at the next
    // attempt.
    const QString use = ReadRegistryString("UseTLS").trimmed().toUpper();
    socket.UseTLS = use == "T" || use == "TRUE" || use == "Y" || use == "YES" || use == "1";
    socket.TLSCAFile = ReadRegistryString("TLSCAFile").trimmed();
    socket.TLSFingerprint = ReadRegistryString("TLSFingerprint").trimmed();
}

// ---- Write tests ----

QStringList LoginWriteTestMessages(const QString& programPath, const QString& logoFolder, bool remoteSession)
{
    // Collects messages and shows none, so the caller decides how to present them; an empty list
    // means that the folders tested could be written to.
    QStringList messages;
    const QFileInfo program(programPath);
    // In a remote session the program folder is not tested, and the logo folder's message below
    // sends the user to the administrator.
    if (!remoteSession && !FolderWritable(program.absolutePath())) {
        const QString name = program.fileName();
        messages << "This application '" + name + "'" + "\r" + " has been incorrectly placed in a Read Only system folder " +
                        "\r" + "'" + program.absolutePath() + "'" + "\r\r" + "To prevent crash when this application " +
                        "'" + name + "'" + " auto-updates" + "\r" + "move this application " + "'" +
                        program.absoluteFilePath() + "'" + "\r" + "to a folder with Read/Write access." + "\r" +
                        "If required, ask for assistance from your IT department.";
    }
    QStringList tested;
    // An output folder shared by several kinds is tested, and reported, once.
    auto fails = [&tested](const QString& folder) {
        // Cleaning the path makes spellings such as C:/QVN/ and C:/QVN/. count as one folder in
        // the list of those tested.
        const QString clean = QDir::cleanPath(folder);
        // False here means already dealt with, not writable. When the logo folder has failed and a
        // kind below resolves to the same folder, no second message is added.
        if (tested.contains(clean)) return false;
        tested << clean;
        return !FolderWritable(clean);
    };
    if (fails(logoFolder))
        messages << (remoteSession ? "Can't print any tickets\rMissing Write access to folder '" + logoFolder + "'" +
                                         "\r\r" + "Contact your IT administrator to correct this problem"
                                   : "Cant print any tickets\rMissing Write access to folder '" + logoFolder + "'" +
                                         "\r\r" + "Enter a folder name with Write access in Logon screen" + "\r" +
                                         "under 'Connection' in 'QVN Logo Folder' entry");
    // The printed tickets and reports folders have no menu entry: only an administrator can
    // mend them.
    for (int kind : {2, 3}) {
        const QString folder = ResolveOutputFolder(QString(), kind);
        if (fails(folder))
            messages << "Can't print any tickets\rMissing Write access to folder '" + folder + "'" + "\r\r" +
                            "Contact your IT administrator to correct this problem";
    }
    return messages;
}

// ---- Rights ----

void ApplyWarehouseStaffRight(TQVN_Session& s, const QVariantMap& warehouseRow)
{
    // One function serves two moments: with an empty row it settles the rights at login, and with
    // a warehouse row it recomputes them for that warehouse.
    TRightsBlock& r = s.RightsBlock;
    if (warehouseRow.isEmpty()) {
        // At login: LoadUserRights cleared the right and gave it to the superuser.
        if (r.Has(urSuperUser))
            r.Set(urWarehouseStaff, true);
        // This right is derived from the other two, so it has to be set after urWarehouseStaff is
        // final: a superuser ends up without it, and a user with neither of the two gets it.
        r.Set(urNeitherSubAdminNorStaff, !r.Has(urSubAdmin) && !r.Has(urWarehouseStaff));
        return;
    }
    auto text = [&](const char* col) { return VarToStr(warehouseRow.value(col)).trimmed(); };
    RecomputeWarehouseStaffRight(s, text("HOUSE_STATUS"), text("W_IS_WAREHOUSE"), text("TRAINING"));
}

// ---- The window ----

TQVN_Login::TQVN_Login(QWidget* parent) : TFBase(QStringLiteral("QVN_Login"), parent)
{
    // The globals are set before anything else is built, because the steps that follow, and the
    // other windows, reach this window and its session through them.
    QVN_LoginForm = this;
    InstallSession(&Session);
    LoginBaseForm = this;
    // Other windows, the printing and the logos read this window's menu entries.
    EnsureMainMenuItems();
    setWindowTitle("Login");
    ThinClientSocket = new TThinClientSocket(this);
    BaseFormSocket = ThinClientSocket;
    // The window owns this object, not the socket: the destructor deletes it and clears the
    // socket's pointer before the socket goes.
    auto* ui = new TAppSessionUi();
    ThinClientSocket->Ui = ui;
    ThinClientSocket->Address = kLoopback;
    ThinClientSocket->Port = 9000;
    ThinClientSocket->AutoLoginDlg = ltLoginNoDlg;
    ThinClientSocket->SQLErrorHandling = seToStatusBar | seAsExceptions;
    ThinClientSocket->ApplicationVersion = "3.276";
    ThinClientSocket->UserName = "xxx";
    ThinClientSocket->Password = "kzk";
    ThinClientSocket->SetSQLDialect(sqlInterbase);
    CommandLine = ProgramParameters();
    // ConnectStartTick is set once in TryToConnect, before its loop, so the seconds shown include
    // a failed first attempt.
    ThinClientSocket->OnConnect = [this](TThinClientSocket&) {
        Session.ConnectSeconds = (QDateTime::currentMSecsSinceEpoch() - ConnectStartTick) / 1000.0;
    };
    ThinClientSocket->OnError = [this](TThinClientSocket&, int code, const QString& text) {
        // This flag is what ends the waiting loop in TryToConnect; without it an error could hold
        // the user until the time limit.
        Session.ConnectFailed = true;
        // A server the settings do not trust is no connectivity problem: say what it is.
        if (code == kTlsRefused) {
            // TryToConnect reads this flag after its loop and then ends the program without
            // altering the stored server or port.
            FTlsRefused = true;
            ShowMessageBox(text, mtError, mbOK);
        }
    };
    ThinClientSocket->OnLoginAttempt = [this](TThinClientSocket&, bool verified, const QString& info) {
        // User_Login hands this text to ApplyLoginInfo to get the user number. An attempt that is
        // not verified clears it, so the details of an earlier user cannot be taken up.
        Session.LoginInfoText = verified ? info : QString();
    };
    ThinClientSocket->OnCodedMessage = [this](TThinClientSocket&, int n, const QString& t) {
        ThinClientSocketCodedMessage(n, t);
    };
    ThinClientSocket->OnSQLError = [this](TThinClientSocket&, const QString& t) { ThinClientSocketSQLError(t); };
    ThinClientSocket->OnChatMessage = [this](TThinClientSocket&, const QString& t) { ThinClientSocketChatMessage(t); };
    ThinClientSocket->OnDisconnect = [this](TThinClientSocket&) { ThinClientSocketDisconnect(); };
    ThinClientSocket->StatusBar = [this](int panel, const QString& text) {
        // Callers may name a panel this window does not have; such texts are dropped.
        if (StatusBar && panel >= 0 && panel < StatusBar->PanelCount()) StatusBar->SetPanelText(panel, text);
    };
    if (DM) DM->SetThinClientSocket(ThinClientSocket);
    LogoCache().UseServer(ThinClientSocket);
    LogoCache().BannerOwner = this;

    // Each dataset is bound to the one socket and takes its SQL from the statement registry. The
    // optional variant picks another text under the same statement name, as the time stamp query
    // below does.
    auto make = [this](const char* name, const QString& statement, const QString& variant = {}) {
        auto ds = std::make_unique<TThinClientDataSet>();
        ds->Name = name;
        ds->SetThinClientSocket(ThinClientSocket);
        ds->SetSQLText(StatementText(statement, variant));
        return ds;
    };
    ThinUsers = make("ThinUsers", QStringLiteral("ThinUsers"), QStringLiteral("Login"));
    ThinUniqueNum = make("ThinUniqueNum", QStringLiteral("ThinUniqueNum"));
    ThinTicketUniqueNum = make("ThinTicketUniqueNum", QStringLiteral("ThinTicketUniqueNum"));
    Thinlocaltimestamp =
        make("Thinlocaltimestamp", QStringLiteral("ThinUsers"), QStringLiteral("LOCALTIMESTAMP_RDBDATABASE"));

    auto& services = BaseFormServices();
    // These callbacks capture this window, so each one set here has to be cleared in the
    // destructor; one left behind would be called on a deleted window.
    services.LoginCredentials = [this] { return std::make_pair(EUserName->text(), EPassword->text()); };
    services.TerminateApplication = [this] { TerminateApplication(); };
    services.SetMenu = [this] { SetMenu(); };
    if (DM) DM->UniqueNumSource = [this] { return UniqueNum(); };

    // The controls have to exist before FormCreate, which may fill the user name and password
    // boxes.
    BuildLoginControls();
    FormCreate();
}

TQVN_Login::~TQVN_Login()
{
    if (TrayIcon) TrayIcon->hide();
    // The data module is tested again here, since the window does not own it and it may be gone by
    // now.
    if (DM) {
        DM->UniqueNumSource = nullptr;
        DM->SetThinClientSocket(nullptr);
    }
    LogoCache().UseServer(nullptr);
    LogoCache().BannerOwner = nullptr;
    BaseFormServices().LoginCredentials = nullptr;
    BaseFormServices().TerminateApplication = nullptr;
    BaseFormServices().SetMenu = nullptr;
    if (BaseFormSocket == ThinClientSocket) BaseFormSocket = nullptr;
    delete ThinClientSocket->Ui;
    ThinClientSocket->Ui = nullptr;
    // The datasets hold a pointer to the socket, so they are released before it is deleted.
    ThinUsers.reset();
    ThinUniqueNum.reset();
    ThinTicketUniqueNum.reset();
    Thinlocaltimestamp.reset();
    delete ThinClientSocket;
    InstallSession(nullptr);
    if (QVN_LoginForm == this) QVN_LoginForm = nullptr;
}

void TQVN_Login::BuildLoginControls()
{
    // The splash picture stretches over the whole window between the menu and the status
    // bar: the toolbar and the page control are hidden on this window.
    QWidget* page = new QWidget(this);
    page->setObjectName("PLogin");
    page->setGeometry(0, 0, 832, 480);
    // The cast assumes that the base window lays itself out with a box layout; changing that
    // layout type would make this line undefined behaviour.
    auto* base = static_cast<QBoxLayout*>(layout());
    // Placed right after the page control with stretch 1, so the page takes the free height once
    // FormShow has hidden the page control and the toolbar.
    base->insertWidget(base->indexOf(PageControl) + 1, page, 1);
    FSplashStack = new QStackedLayout(page);
    FSplashStack->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < SplashPictureCount; ++i) {
        ImageZandor[size_t(i)] = new QLabel(page);
        ImageZandor[size_t(i)]->setObjectName("ImageZandor" + QString::number(i + 1));
        ImageZandor[size_t(i)]->setScaledContents(true);  // stretched over the window
        ImageZandor[size_t(i)]->setStyleSheet("background: #1d3f6e;");
        FSplashStack->addWidget(ImageZandor[size_t(i)]);
    }
    // The black label is made first because later siblings are drawn on top. It sits 2 pixels
    // right and down, at 42, 32 against 40, 30, and serves as the shadow of the gold one; the
    // greeting labels below repeat this.
    LProgramName2 = new QLabel(page);
    LProgramName1 = new QLabel(page);
    for (auto [l, c, dx] : {std::tuple{LProgramName2, "#000000", 2}, std::tuple{LProgramName1, "#ffd700", 0}}) {
        l->setGeometry(40 + dx, 30 + dx, 600, 50);
        l->setStyleSheet(QString("color: %1; font: bold 28pt 'Arial'; background: transparent;").arg(c));
    }
    LHappyB = new QLabel(page);
    LHappy = new QLabel(page);
    for (auto [l, c, dx] : {std::tuple{LHappyB, "#000000", 2}, std::tuple{LHappy, "#ff4040", 0}}) {
        l->setGeometry(40 + dx, 90 + dx, 600, 40);
        l->setStyleSheet(QString("color: %1; font: bold 20pt 'Arial'; background: transparent;").arg(c));
    }
    // The box is a plain child of the page and no member of the stacked layout, so it keeps its
    // place while the pictures change behind it.
    auto* box = new QWidget(page);
    box->setObjectName("PLoginBox");
    box->setGeometry(40, 170, 330, 190);
    box->setStyleSheet("#PLoginBox { background: rgba(0,0,0,150); border: 1px solid #888; }"
                       "QLabel { color: white; font: bold 11pt 'Arial'; }");
    auto* lu = new QLabel("User Name", box);
    lu->setGeometry(16, 14, 120, 24);
    EUserName = new QLineEdit(box);
    EUserName->setObjectName("EUserName");
    EUserName->setGeometry(140, 12, 170, 28);
    auto* lp = new QLabel("Password", box);
    lp->setGeometry(16, 56, 120, 24);
    EPassword = new QLineEdit(box);
    EPassword->setObjectName("EPassword");
    EPassword->setEchoMode(QLineEdit::Password);
    EPassword->setGeometry(140, 54, 170, 28);
    BTLogin = new QPushButton("Login", box);
    BTLogin->setObjectName("BTLogin");
    BTLogin->setGeometry(140, 100, 80, 32);
    BTLoginClose = new QPushButton("Close", box);
    BTLoginClose->setObjectName("BTLoginClose");
    BTLoginClose->setGeometry(230, 100, 80, 32);
    PRollbackProgram = new QLabel(box);
    PRollbackProgram->setObjectName("PRollbackProgram");
    PRollbackProgram->setGeometry(16, 146, 300, 30);
    PRollbackProgram->hide();
    PUpdateProgram = new QLabel(page);
    PUpdateProgram->setGeometry(40, 430, 600, 24);
    PUpdateProgram->setStyleSheet("color: white; background: transparent;");
    ProgressBar = new QProgressBar(page);
    ProgressBar->setGeometry(40, 400, 330, 16);
    ProgressBar->setMaximum(100);
    ProgressBar->hide();
    PowerBroadCastMemo = new QPlainTextEdit(page);
    PowerBroadCastMemo->setObjectName("PowerBroadCastMemo");
    PowerBroadCastMemo->setReadOnly(true);
    PowerBroadCastMemo->hide();
    BtPowerRestart = new QPushButton(page);
    BtPowerRestart->setObjectName("BtPowerRestart");
    BtPowerRestart->hide();
    for (QLineEdit* e : {EUserName, EPassword})
        connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
            // setText moves the cursor to the end, which would disturb typing in the middle of a
            // name, so the position is put back. textEdited fires for user input only, so setText
            // does not call this lambda again.
            const int pos = e->cursorPosition();
            e->setText(t.toUpper());
            e->setCursorPosition(pos);
        });
    connect(BTLogin, &QPushButton::clicked, this, [this] { BtNameClick(); });
    // The filter is a child of the password box and goes away with it.
    EPassword->installEventFilter(new TEnterKeyFilter(EPassword, [this] { EPasswordEnter(); }));
    connect(BTLoginClose, &QPushButton::clicked, this, [this] { TerminateApplication(); });
    connect(PUpdateProgram, &QLabel::linkActivated, this, [this](const QString&) { PUpdateProgramClick(); });
    connect(PRollbackProgram, &QLabel::linkActivated, this, [this](const QString&) { PRollbackProgramClick(); });

    TimerConnect = new QTimer(this);
    TimerConnect->setInterval(500);
    connect(TimerConnect, &QTimer::timeout, this, [this] {
        ProgressBar->setValue(ProgressBar->value() + 1);
        // The bar doubles as a time limit: from an empty bar, about 100 ticks of 500 ms fail the
        // attempt after some 50 seconds, a little before the 55-second guard in TryToConnect.
        if (ProgressBar->value() >= ProgressBar->maximum()) {
            Session.ConnectFailed = true;
            TimerConnect->stop();
            ProgressBar->hide();
        }
    });
    // Only prepared here: User_Login starts it once the session is up and stops it at log-off.
    TimerPolling = new QTimer(this);
    TimerPolling->setInterval(30000);
    connect(TimerPolling, &QTimer::timeout, this, [this] { TimerPollingTimer(); });
}

void TQVN_Login::FormCreate()
{
    HttpPort = 80;
    RawPort = 81;
    LanPort = 9000;
    ScreenZoom = ReadScreenZoomSetting();
    MenuZoomPercentage->setTitle("Zoom " + QString::number(ScreenZoom) + "%");
    Session.PickListReportName = QStringLiteral("PPPLREPORT");
    // Replaces the value set in the constructor by the application's own version when there is
    // one. BuildWindowCaption later stores it, and TryToConnect reads it back from the settings.
    ThinClientSocket->ApplicationVersion = QCoreApplication::applicationVersion().isEmpty()
                                               ? QStringLiteral("3.276")
                                               : QCoreApplication::applicationVersion();
    InstanceNumber = 0;
    PositionLeftName = "FLeft";
    PositionTopName = "FTop";
    QRect desk;
    // The union of the screens can start at negative coordinates when a screen lies left of or
    // above the main one, so left and top are not assumed to be 0.
    for (const QScreen* screen : QGuiApplication::screens()) desk |= screen->geometry();
    DesktopLeft = desk.left();
    // Left plus width is one past the last pixel, unlike QRect::right(): two screens of 1920 side
    // by side from 0 give 3840, not 3839.
    DesktopRight = desk.left() + desk.width();
    DesktopTop = desk.top();
    DesktopBottom = desk.top() + desk.height();
    TFBase::FormCreate();
    OfferRollback();
    CreateTrayIcon();
    // Auto-login after a restart: the credentials handed over through the store.
    const TRestartCredentials c = TakeRestartCredentials();
    // The hand-over only fills the two boxes here. The password is cut to 16 characters, and the
    // window starts minimised for rkMinimised alone.
    if (c.Kind != rkNone) {
        EUserName->setText(c.UserName);
        EPassword->setText(c.Password.left(16));
        if (c.Kind == rkMinimised) setWindowState(windowState() | Qt::WindowMinimized);
    }
}

void TQVN_Login::CreateTrayIcon()
{
    TrayIcon = new QSystemTrayIcon(this);
    // A tray icon needs a picture, so a standard one from the style stands in when the window has
    // none.
    TrayIcon->setIcon(windowIcon().isNull() ? QApplication::style()->standardIcon(QStyle::SP_ComputerIcon)
                                            : windowIcon());
    TrayIcon->setToolTip("QVN " + Session.ProductYearText + " - " + QString::number(InstanceNumber));
    TrayIconPopupMenu = new QMenu(this);
    TrayIconPopupMenu->setObjectName("TrayIconPopupMenu");
    TrayIconPopupMenuContinue = TrayIconPopupMenu->addAction("Restore QVN (Zandor)");
    TrayIconPopupMenuContinue->setObjectName("TrayIconPopupMenuContinue");
    TrayIconPopupMenuTerminate = TrayIconPopupMenu->addAction("Terminate QVN (Zandor)");
    TrayIconPopupMenuTerminate->setObjectName("TrayIconPopupMenuTerminate");
    connect(TrayIconPopupMenuContinue, &QAction::triggered, this, [this] { TrayIconPopupMenuContinueClick(); });
    connect(TrayIconPopupMenuTerminate, &QAction::triggered, this, [this] { TrayIconPopupMenuTerminateClick(); });
    // Not the icon's context menu: a left click opens it as well, after the window came forward.
    connect(TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Trigger is a single click and Context a right click; a double click or a middle click is
        // not answered here.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context) TrayIconPopupMenuPopup();
    });
    Session.NotifyIconData.Tray = TrayIcon;
    Session.NotifyIconData.Tip = TrayIcon->toolTip().left(TNotifyIconData::TipLength - 1);
    // The icon and its menu are created in any case, and only showing depends on the desktop
    // having a tray, so code that uses TrayIcon still finds it.
    if (QSystemTrayIcon::isSystemTrayAvailable()) TrayIcon->show();
}

void TQVN_Login::FormShow()
{
    PUpdateProgram->setText("<a style='color:white' href='u'>Click here for a QVN update @ qvn.local/download</a>");
    FUpdateRequested = false;
    // An invalid time stamp makes the next Getlocaltimestamp call ask the server again instead of
    // using an offset measured earlier.
    Session.ServerTimeStamp = QDateTime();
    Session.ServerTimeOffset = 0;
    const QString greeting = HolidayGreeting(QDate::currentDate());
    // The session keeps the bare holiday name, while the labels carry the greeting; on an ordinary
    // day both are empty.
    IsCanHoliday(QDate::currentDate(), Session.HolidayName);
    LHappy->setText(greeting);
    LHappyB->setText(greeting);
    TFBase::FormShow();
    // The base styling treats labels as plain text; these two are links.
    PUpdateProgram->setTextFormat(Qt::RichText);
    PRollbackProgram->setTextFormat(Qt::RichText);
    BtPost->hide();
    ShowSplashPicture();
    // Hidden after the base FormShow, so that whatever it does to these parts cannot undo it.
    PToolBar->hide();
    PageControl->hide();
    setWindowTitle(BuildWindowCaption());
    Session.ThinOpenBusy = false;
    if (EUserName->isEnabled()) EUserName->setFocus();
    if (IsRestartStart(CommandLine)) {
        StatusBar->SetPanelText(0, "Login. Out of hibernation");
        StatusBar->SetPanelText(1, "Disconnected from server");
    }
}

void TQVN_Login::ShowSplashPicture()
{
    // The user's own logo when chosen and readable; else the next of the pictures, one
    // step each start.
    const QString logo = ReadRegistryString("QVNLogo").trimmed();
    // An unreadable or missing picture falls through to the built-in ones. When the user's own
    // logo is shown, the stored counter does not advance.
    if (ReadRegistryString("QVNLogoChecked") == "T" && !logo.isEmpty() && QFileInfo(logo).isFile()) {
        const QPixmap picture(logo);
        if (!picture.isNull()) {
            ImageZandor[0]->setPixmap(picture);
            FSplashStack->setCurrentIndex(0);
            ImageZandor[0]->lower();  // the stack raises its page over the login box
            return;
        }
    }
    bool ok = false;
    int n = ReadRegistryString("Logo").trimmed().toInt(&ok);
    if (!ok)
        n = 0;
    // A stored value outside the pictures (edited by hand) starts the round again.
    n = ((n + 1) % SplashPictureCount + SplashPictureCount) % SplashPictureCount;
    WriteRegistryString("Logo", QString::number(n));
    QLabel* shown = ImageZandor[size_t(n)];
    shown->setPixmap(QPixmap(QString(":/splash/splash%1.png").arg(n + 1, 2, 10, QLatin1Char('0'))));
    FSplashStack->setCurrentIndex(n);
    shown->lower();  // the stack raises its page over the login box
    Session.SplashImageNumber = n + 1;
}

QLabel* TQVN_Login::ShownSplashPicture() const
{
    return qobject_cast<QLabel*>(FSplashStack->currentWidget());
}

void TQVN_Login::SetMenu() { LoadSettingsMenus(); }

// Although const, this also updates the two title labels and the settings, so calling it has
// effects beyond the returned text.
QString TQVN_Login::BuildWindowCaption() const
{
    const QString version = ThinClientSocket->ApplicationVersion;
    // TryToConnect reads this value back and sends it to the server as the program's version.
    WriteRegistryString("ApplicationVersion", version);
    LProgramName1->setText("Tallyvane " + Session.ProductYearText);
    LProgramName2->setText(LProgramName1->text());
    QString caption = "Tallyvane " + Session.ProductYearText + " V" + version + " - " +
                      QString::number(InstanceNumber) + "      (" + ThinClientSocket->ProgramFilePath() + ")";
    if (IsRemoteSession()) caption += " RDP";
    return caption;
}

QString TQVN_Login::ProducedByText() const
{
    return "Produced by Tallyvane " + Session.ProductYearText + " V" + ThinClientSocket->ApplicationVersion +
           " available for download at qvn.local/download";
}

void TQVN_Login::BtNameClick()
{
    if (EUserName->text().trimmed().isEmpty() || EPassword->text().trimmed().isEmpty()) {
        ShowMessageBox("UserName and Password required", mtInformation, mbOK);
        return;
    }
    if (!ReadRegistryString("News").isEmpty()) WriteRegistryString("News", QString());
    // Asked only while the setting is empty. Either answer stores T or F, so the question does not
    // come back at the next login.
    if (ReadRegistryString("PrintInColor").isEmpty()) {
        const bool yes = ShowMessageBox("Do you want to print tickets and reports in color?", mtConfirmation,
                                        mbYes | mbNo) == mrYes;
        WriteRegistryString("PrintInColor", yes ? "T" : "F");
        ShowMessageBox("You can change the color or B/W printing mode anytime on this Logon Screen under "
                       "'Printer Setup' ",
                       mtInformation, mbOK);
    }
    User_Login();
}

// Enter goes straight to User_Login; the checks for empty boxes and the colour question belong to
// the Login button alone.
void TQVN_Login::EPasswordEnter() { User_Login(); }

// Makes at most two attempts and returns with the socket connected, or deals with the failure
// itself. User_Login therefore only needs to look at Active() afterwards.
void TQVN_Login::TryToConnect()
{
    TimerConnect->stop();
    ProgressBar->hide();
    const TConnectTarget target = ResolveConnectTarget(CommandLine);
    FConnectedThroughSwitches = target.FromSwitches;
    if (HasSwitch(QStringLiteral("Login"), CommandLine)) ThinClientSocket->AutoLoginDlg = ltLoginDlg;
    // Resolved here so that the connected address can be compared with both WAN servers, in the
    // status text below and again in User_Login.
    WanServer1Address = ResolveName(LoopbackIfDefault(ReadRegistryString("Server 1")));
    WanServer2Address = ResolveName(ReadRegistryString("Server 2"));
    const QString resolved = ResolveName(target.Server);
    const QString label = target.Server + ":" + QString::number(target.Port);
    // A name that cannot be resolved stops before the socket is touched and does not end the
    // program, so the user can correct the setting and try again.
    if (resolved.isEmpty()) {
        ShowMessageBox("Invalid Server Name or IP for\rRequested Server @ " + label, mtError, mbOK);
        Session.ConnectFailed = true;
        return;
    }
    ConnectStartTick = QDateTime::currentMSecsSinceEpoch();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor on every way out, the early return after a successful
    // connection included.
    auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    int port = target.Port;
    FTlsRefused = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        Session.ConnectFailed = false;
        // Closed first so that the port, address and mode set below apply to a fresh connection
        // and not to one left half open.
        ThinClientSocket->Close();
        ThinClientSocket->Port = port;
        const bool http = port == 80 || target.Http;
        ThinClientSocket->HTTPMode = http ? 1 : 0;
        TransportLabel = http ? " HTTP" : " TCPIP";
        ThinClientSocket->Address = resolved;
        StatusBar->SetPanelText(0, "Securing Connection to " + resolved + ":" + QString::number(port));
        // Server 1 may resolve to this machine, which is why loopback is excluded and shown as
        // LAN. An empty Server 2 cannot match, because resolved is known to hold text here.
        const QString kind = resolved == WanServer1Address && resolved != kLoopback ? "WAN Server 1 "
                             : resolved == WanServer2Address                      ? "WAN Server 2 "
                                                                                  : "LAN Server ";
        StatusBar->SetPanelText(1, kind + resolved + ": " + QString::number(port) + TransportLabel);
        ThinClientSocket->UserName = EUserName->text();
        ThinClientSocket->Password = EPassword->text();
        // Stored signs are stripped before new ones are added, so they do not pile up: a plain
        // 3.276 is sent as it is, as -3.276 when an update was requested, and as R3.276 in a
        // remote session.
        QString version = ReadRegistryString("ApplicationVersion");
        if (version.isEmpty()) version = ThinClientSocket->ApplicationVersion;
        while (version.startsWith('-')) version = version.mid(1);
        if (FUpdateRequested) {
            version = "-" + version;
            FUpdateRequested = false;
        }
        if (IsRemoteSession()) {
            while (version.startsWith('-') || version.startsWith('R')) version = version.mid(1);
            version = "R" + version;
        }
        ThinClientSocket->ApplicationVersion = version;
        ThinClientSocket->Compression = acThinCompress;
        ApplyTlsSettings(*ThinClientSocket);
        TimerConnect->start();
        ThinClientSocket->Open();
        QElapsedTimer guard;
        guard.start();
        // Active() already holds while the connection is being made: wait for the real thing.
        auto connected = [this] { return ThinClientSocket->Connected(); };
        auto closed = [this] { return ThinClientSocket->Socket()->state() == QAbstractSocket::UnconnectedState; };
        while (!connected() && !closed() && !Session.ConnectFailed) {
            // Events have to be processed here, because the socket's callbacks and TimerConnect
            // run from them and set the conditions that end the loop.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            if (guard.elapsed() > 55000) Session.ConnectFailed = true;
        }
        TimerConnect->stop();
        ProgressBar->hide();
        if (connected()) {
            // The leading minus is meant for the server during the connection, so it is taken off
            // before the version is shown or stored again.
            ThinClientSocket->ApplicationVersion = version.startsWith('-') ? version.mid(1) : version;
            return;
        }
        StatusBar->SetPanelText(1, " Connection Failed");
        // Ports 80 and 81 stand in for each other once: a failure on 80 is followed by a try on 81
        // and the other way round. A target on another port, such as 9000, gets a single attempt.
        if (port == 80 || port == 81) {
            port = port == 80 ? 81 : 80;
            if (attempt == 0) continue;
        }
        break;
    }
    if (FTlsRefused) {
        TerminateApplication();  // its own message said why
        return;
    }
    if (Session.ConnectFailed || !ThinClientSocket->Active()) {
        // Changes the stored port for the next start: 81 becomes 80 and other values become 81. A
        // stored 9000 is left alone.
        const QString stored = ReadRegistryString("ServerPort");
        if (stored != "9000") WriteRegistryString("ServerPort", stored == "81" ? "80" : "81");
        RunSetMenu();
        TerminateApplicationAndResetDefaultServer();
    }
}

// Carries one session from connecting to log-off and returns only when it is over or has been
// refused. It runs nested event loops, so other events of this window are handled while it is
// active.
void TQVN_Login::User_Login()
{
    TQVN_Session& s = Session;
    if (!ThinClientSocket->Active()) {
        TryToConnect();
        // Stores the resolved address and the port that worked, including one reached by the
        // change between 80 and 81. Targets on port 9000, from switches or on the override port
        // are not remembered.
        if (ThinClientSocket->Active() && ThinClientSocket->Port != 9000 && !FConnectedThroughSwitches &&
            ThinClientSocket->Port != LoopbackPortOverride) {
            WriteRegistryString("Server", ThinClientSocket->Address);
            WriteRegistryString("ServerPort", QString::number(ThinClientSocket->Port));
        }
        if (!ThinClientSocket->Active()) return;
    }
    // The login reply arrives through the socket's own wait.
    for (int i = 0; i < 200 && ThinClientSocket->IsWaitingForReply(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // A menu left over from a login that stopped at the user look-up below is used again instead
    // of making a second one.
    if (!FWarehousesMenu) {
        FWarehousesMenu = CreateWarehouseMenu(this);
        if (FWarehousesMenu) FWarehousesMenu->setObjectName("FWarehousesMenu");
    }
    StatusBar->SetPanelText(0, "Verifying User Name");
    // The value 10 stays in force when the query gives no row or no number, or when there is no
    // data module.
    ServerId = 10;
    if (DM) {
        DM->ThinQuery.Close();
        DM->ThinQuery.SetSQLText(StatementText(QStringLiteral("Select_RDB$DATABASE")));
        DM->ThinQuery.Open();
        if (DM->ThinQuery.Active() && !DM->ThinQuery.IsEmpty()) {
            bool ok = false;
            const int id = VarToStr(DM->ThinQuery.Fields()[0]->Value()).trimmed().toInt(&ok);
            if (ok) ServerId = id;
        }
        DM->ThinQuery.Close();
    }
    ServerIdText = QString::number(ServerId);

    ThinUsers->Close();
    const int userNum = s.ApplyLoginInfo(s.LoginInfoText.trimmed());
    // A failed look-up returns without closing the socket, so the next try skips TryToConnect.
    if (!ThinOpen(ThinUsers.get(), {userNum}) || ThinUsers->IsEmpty()) {
        EndWait();
        return;
    }
    // Copied once so that the identity and the rights are loaded from the same record.
    const QVariantMap row = RowOf(*ThinUsers);
    s.LoadUserIdentity(row);
    s.LoadUserRights(row);
    ApplyWarehouseStaffRight(s);
    // One of the three rights is enough to go on; a user with none of them is told so and the
    // program ends.
    if (!HasRight(urWarehouseStaff) && !HasRight(urWarehouseUser) && !HasRight(urMudCompanyUser)) {
        ShowMessageBox("Hi " + EUserName->text() + "\r\r" + "You have insufficient access rights to QVN" + "\r\r" +
                           "Connection to QVNServer dropped.",
                       mtError, mbOK);
        TerminateApplication();
        return;
    }
    if (ThinClientSocket->Active())
        ExecSQLAndCommit(
            StatementText(QStringLiteral("Update_USERS"), {}, {{QStringLiteral("VALUE"), s.UserUniqueNum}}));

    const int savedLeft = x();
    {
        // Runs when the inner block ends, before the log-off steps, and also if something in the
        // block throws. The loop and the flag further down are gone by then, so deleting the menu
        // no longer reaches the lambda that refers to them.
        auto cleanup = qScopeGuard([&] {
            UnregisterPowerNotifications();
            EndWait();
            move(savedLeft, y());
            TimerPolling->stop();
            delete FWarehousesMenu.data();
            FWarehousesMenu = nullptr;
        });
        // Each write rewrites and syncs the whole settings file: the usual unmoved window
        // writes nothing.
        for (const auto& [name, value] : {std::pair{PositionLeftName, x()}, std::pair{PositionTopName, y()}})
            if (ReadRegistryString(name) != QString::number(value)) WriteRegistryString(name, QString::number(value));
        StatusBar->SetPanelText(0, "Connected .. Initializing");
        const QString addr = ThinClientSocket->Address;
        const bool local = addr != WanServer1Address && addr != WanServer2Address;
        const QString p0 = "Connected to Server " + ServerIdText + (local ? " Local " : "") + " (" + addr + ": " +
                           QString::number(ThinClientSocket->Port) + TransportLabel + ")";
        StatusBar->SetPanelText(0, p0);
        StatusBar->SetPanelText(1, QString::asprintf("%s Port %d in %6.3f Secs", qPrintable(p0),
                                                     ThinClientSocket->Port, s.ConnectSeconds));
        // Called early to measure the offset between this machine's clock and the server's, which
        // later calls reuse.
        Getlocaltimestamp();
        if (DM) {
            TThinClientDataSet& q = DM->ThinQuery;
            q.Close();
            q.SetSQLText(StatementText(QStringLiteral("Select_EMERGENCY_24_HR")));
            q.Open();
            if (q.Active())
                for (q.First(); !q.Eof(); q.Next()) {
                    const QString cap = q.FieldByName("CAPTION")->AsString();
                    const QString s1 = q.FieldByName("STATEMENT1")->AsString();
                    const QString s2 = q.FieldByName("STATEMENT2")->AsString();
                    // Rows are matched by caption in any case and others are ignored, so their
                    // order does not matter. Texts without a matching row keep the value they had.
                    if (cap.compare("Canutec", Qt::CaseInsensitive) == 0) {
                        CanutecCaption = cap, CanutecStatement1 = s1, CanutecStatement2 = s2;
                    } else if (cap.compare("Chemtrec", Qt::CaseInsensitive) == 0) {
                        ChemtrecCaption = cap, ChemtrecStatement1 = s1, ChemtrecStatement2 = s2;
                    } else if (cap.compare("USA_DOT", Qt::CaseInsensitive) == 0) {
                        UsaDotStatement1 = s1;
                    }
                }
            q.Close();
        }
        // These are warnings only: the user closes each message and the session goes on.
        for (const QString& message :
             LoginWriteTestMessages(ProgramFiles().Program, MenuLogoDir->text(), IsRemoteSession()))
            ShowMessageBox(message, mtError, mbOK);
        TimerPolling->setInterval(30000);
        TimerPolling->start();
        RegisterPowerNotifications();
        ++SessionsShown;
        if (FWarehousesMenu) {
            FWarehousesMenu->setWindowTitle(FWarehousesMenu->windowTitle() + " - " + StatusBar->PanelText(1));
            // The menu hides while a desk or a register stands in its place and shows again
            // when that closes; only its own close ends the session.  exec() would end at
            // the first hide and log the clerk off behind the desk.
            QEventLoop session;
            // The menu could finish during show(), before the loop runs, and a quit() sent then
            // would have no effect. The flag catches that case and keeps exec() from waiting for a
            // signal that has already come.
            bool ended = false;
            const auto end = [&session, &ended] {
                ended = true;
                session.quit();
            };
            connect(FWarehousesMenu.data(), &QDialog::finished, &session, end);
            connect(FWarehousesMenu.data(), &QObject::destroyed, &session, end);
            FWarehousesMenu->setWindowModality(Qt::ApplicationModal);
            FWarehousesMenu->show();
            if (!ended) session.exec(QEventLoop::DialogExec);
        }
    }
    // Log off.
    StatusBar->SetPanelText(0, "Disconnecting");
    StatusBar->SetPanelText(1, QString());
    EndWait();
    // Cleared because the window and its session object stay alive for the next user, who must not
    // start in the previous user's warehouse.
    s.CurrentHouseUniqueNum = 0;
    s.CurrentMudUniqueNum = 0;
    s.CurrentHouseName.clear();
    s.CurrentMudName.clear();
    for (QMenu* m : {MenuConnection, MenuZoomPercentage, MenuReports, MenuPrinter, MenuHelp})
        m->menuAction()->setVisible(true);
    // The datasets work through the socket, so they are closed while it is still open.
    CloseAllFiles();
    // The next person at a shared counter types a password of their own.
    EPassword->clear();
    // Set before Close, so that a path through TerminateApplicationAndResetDefaultServer does not
    // report a connectivity problem during a wanted log-off.
    s.LoggingOff = true;
    ThinClientSocket->Close();
}

// Returns the shared state to what a new login expects. The datasets are closed but not destroyed,
// because the next session opens the same objects again.
void TQVN_Login::CloseAllFiles()
{
    if (DM) DM->CloseAll();
    for (TThinClientDataSet* d : {ThinUsers.get(), ThinUniqueNum.get(), ThinTicketUniqueNum.get(),
                                  Thinlocaltimestamp.get()})
        d->Close();
    ForgetSessionVars();
    ArchiveReadOnly = false;
    // What the last print of the session set is not the next session's.
    ClearReprintMode();
    PdfDocumentTitle.clear();
    Session.LastReportFileName.clear();
    EndWait();
}

// Closing and reopening runs the query anew, so each call asks the server for a number. A result
// of 0 means that none was obtained, and callers must not use it as a key.
int TQVN_Login::UniqueNum()
{
    ThinUniqueNum->Close();
    ThinUniqueNum->Open();
    const int n = ThinUniqueNum->Active() && !ThinUniqueNum->IsEmpty()
                      ? ThinUniqueNum->FieldByName("UNIQUENUM")->AsInteger()
                      : 0;
    ThinUniqueNum->Close();
    return n;
}

int TQVN_Login::GetTicket_UniqueNum()
{
    ThinTicketUniqueNum->Close();
    ThinTicketUniqueNum->Open();
    const int n = ThinTicketUniqueNum->Active() && !ThinTicketUniqueNum->IsEmpty()
                      ? ThinTicketUniqueNum->FieldByName("UNIQUENUM")->AsInteger()
                      : 0;
    ThinTicketUniqueNum->Close();
    // The number is also left in the session as the current ticket; after a failure that is 0,
    // which replaces the former value.
    Session.CurrentTicketUniqueNum = n;
    return n;
}

QDateTime TQVN_Login::Getlocaltimestamp()
{
    const QDateTime now = QDateTime::currentDateTime();
    // Once the offset is known no query is made. The offset is kept in days: a server 90 seconds
    // ahead gives 90000 / 86400000, about 0.00104, and the multiplication turns it back into 90000
    // ms.
    if (Session.ServerTimeStamp.isValid() && now != Session.ServerTimeStamp)
        return now.addMSecs(qint64(Session.ServerTimeOffset * 86400000.0));
    Thinlocaltimestamp->Close();
    Thinlocaltimestamp->Open();
    // Starting from the local time means that a failed query gives an offset of about zero. That
    // result is kept as well, so the server is not asked again until FormShow clears the stamp.
    QDateTime server = now;
    if (Thinlocaltimestamp->Active() && !Thinlocaltimestamp->IsEmpty())
        server = Thinlocaltimestamp->Fields()[0]->Value().toDateTime();
    Thinlocaltimestamp->Close();
    // Despite its name this holds the local clock at the moment of the answer; the difference to
    // the server's time is in ServerTimeOffset alone.
    Session.ServerTimeStamp = QDateTime::currentDateTime();
    Session.ServerTimeOffset = Session.ServerTimeStamp.msecsTo(server) / 86400000.0;
    return server;
}

void TQVN_Login::TerminateApplication()
{
    UnregisterPowerNotifications();
    // Hidden before the process ends, since a desktop can keep showing the icon of a program that
    // is gone.
    if (TrayIcon) TrayIcon->hide();
    TerminateProcess(0);
}

void TQVN_Login::TerminateApplicationAndResetDefaultServer()
{
    if (!Session.LoggingOff)
        ShowMessageBox("Internet connectivity problems\r\rTry again or try again after switching PORT from HTTP 80 "
                       "to RAW 81 or visa versa by clicking on\rCONNECTION -> TCPIP Setup -> Port\rat the top left of "
                       "QVN's Login Screen with the Rig picture.",
                       mtError, mbOK);
    WriteRegistryString("Server", QString());
    WriteRegistryString("Server 1", QLatin1String(DefaultWanServer1Host));
    TerminateApplication();
}

void TQVN_Login::FormClose() { TFBase::FormClose(); }

void TQVN_Login::closeEvent(QCloseEvent* e)
{
    TFBase::closeEvent(e);
    // The base class decides first whether the window may close; a refused close leaves the
    // program running.
    if (e->isAccepted()) TerminateApplication();
}
