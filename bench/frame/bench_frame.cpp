// bench_frame: from pressing Login in the login window until the warehouse menu has painted,
// against its floor: the same server requests sent through a bare client socket and client
// datasets with no window at all, plus a plain Qt window of the menu's pages and size shown
// and painted.  Runs offscreen against its own thinserver on a fresh database.
//
// The baseline is not written by hand: the windowed road runs once through a recording
// proxy, and the requests it sent are replayed.  A checking round records what the
// replay itself sends and stops the bench when the two sequences differ, so the baseline
// follows the road whenever the road changes.
//
//   bench_frame [--rounds N] [--list] [--grab DIR]
//     --list prints the recorded requests; --grab saves the login window and the shown
//     menu as PNG files into DIR (to compare the windows' looks before and after a change).
// Under valgrind --tool=callgrind --collect-atstart=no only the first measured windowed
// round is counted, from the Login click to the menu's painted pass.

#include "ThinNet/ThinClientDataSet.h"
#include "ThinNet/ThinClientSocket.h"
#include "ThinNet/wire/ThinFrame.h"
#include "ThinNet/wire/ThinStringLine.h"
#include "app/DM.h"
#include "app/FormRegistry.h"
#include "app/MyMessages.h"
#include "app/QVNLogin.h"
#include "app/UsFormats.h"
#include "app/Utils.h"
#include "bench/Profiled.h"
#include "bench/WindowFloor.h"
#include "menu/Registration.h"
#include "menu/WarehousesMenu.h"
#include "platform/os/HeapTuning.h"
#include "support/TestServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QPaintEvent>
#include <QShowEvent>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// ---- Requests as the server receives them ----

struct TRequest {
    int Token = 0;
    int32_t DatasetId = 0;
    QByteArray Payload;  // inflated, header included
    std::vector<std::pair<int, QByteArray>> Fields;

    /// The payload without its dataset number: numbers are handed out per socket, so two
    /// roads sending the same request may number it differently.
    QByteArray Key() const
    {
        QByteArray k = Payload;
        for (int i = 1; i <= 4 && i < k.size(); ++i) k[i] = 0;
        return k;
    }
    QString Describe() const
    {
        QString first = Fields.empty() ? QString() : QString::fromUtf8(Fields.front().second).simplified();
        if (first.size() > 110) first = first.left(107) + "...";
        return QStringLiteral("token %1 ds %2: %3").arg(Token).arg(DatasetId).arg(first);
    }
};

TRequest Decode(const QByteArray& payload)
{
    TRequest r;
    r.Payload = payload;
    TThinStringLine line;
    line.SetText(payload);
    r.Token = line.Token();
    r.DatasetId = line.DatasetId();
    const int n = line.FieldCount();
    for (int i = 0; i < n; ++i) {
        const int type = static_cast<unsigned char>(payload[5 + i * 9]);
        r.Fields.emplace_back(type, line.ReadFieldText());
    }
    return r;
}

/// Cuts the client's frames out of a byte stream and keeps their inflated payloads.
class TRequestTap {
public:
    void Take(const QByteArray& bytes)
    {
        FReader.Append(bytes);
        QByteArray payload;
        while (FReader.Next(payload, false) == TThinFrameReader::FrameReady)
            FPayloads.push_back(DecompressPayload(payload));
    }
    std::vector<QByteArray> FPayloads;

private:
    TThinFrameReader FReader;
};

/// A loopback proxy on its own thread (the client's wait reads only its own socket, so
/// the proxy cannot share the client's thread) that forwards every connection to the
/// server and records what the clients send.
class TRecordingProxy {
public:
    explicit TRecordingProxy(quint16 target) : FTarget(target)
    {
        FListen = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        ::bind(FListen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(FListen, 4);
        socklen_t len = sizeof a;
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&a), &len);
        FPort = ntohs(a.sin_port);
        FThread = std::thread([this] { Run(); });
    }
    ~TRecordingProxy()
    {
        FStop = true;
        FThread.join();
        for (auto& p : FPairs) {
            ::close(p.client);
            ::close(p.server);
        }
        ::close(FListen);
    }
    quint16 Port() const { return FPort; }
    /// The requests recorded since the last Clear, in the order they were sent.
    std::vector<QByteArray> Requests()
    {
        std::lock_guard<std::mutex> lock(FMutex);
        return FTap.FPayloads;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FTap.FPayloads.clear();
    }

private:
    struct TPair {
        int client = -1, server = -1;
    };
    static bool SendAll(int fd, const char* p, ssize_t n)
    {
        while (n > 0) {
            const ssize_t w = ::send(fd, p, size_t(n), MSG_NOSIGNAL);
            if (w <= 0) return false;
            p += w;
            n -= w;
        }
        return true;
    }
    int ConnectToServer() const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(FTarget);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    void Run()
    {
        std::vector<char> buf(1 << 16);
        while (!FStop) {
            std::vector<pollfd> fds{{FListen, POLLIN, 0}};
            for (const TPair& p : FPairs) {
                fds.push_back({p.client, POLLIN, 0});
                fds.push_back({p.server, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
            if (fds[0].revents & POLLIN) {
                const int c = ::accept(FListen, nullptr, nullptr);
                const int s = c >= 0 ? ConnectToServer() : -1;
                if (s >= 0) FPairs.push_back({c, s});
                else if (c >= 0) ::close(c);
            }
            std::vector<size_t> dead;
            for (size_t i = 0; i + 1 < fds.size(); i += 2) {
                const size_t pi = i / 2;
                if (pi >= FPairs.size()) break;
                TPair& p = FPairs[pi];
                bool ok = true;
                if (fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) {
                    const ssize_t n = ::recv(p.client, buf.data(), buf.size(), 0);
                    if (n <= 0) ok = false;
                    else {
                        {
                            std::lock_guard<std::mutex> lock(FMutex);
                            FTap.Take(QByteArray(buf.data(), n));
                        }
                        ok = SendAll(p.server, buf.data(), n);
                    }
                }
                if (ok && (fds[i + 2].revents & (POLLIN | POLLHUP | POLLERR))) {
                    const ssize_t n = ::recv(p.server, buf.data(), buf.size(), 0);
                    ok = n > 0 && SendAll(p.client, buf.data(), n);
                }
                if (!ok) dead.push_back(pi);
            }
            for (auto it = dead.rbegin(); it != dead.rend(); ++it) {
                ::close(FPairs[*it].client);
                ::close(FPairs[*it].server);
                FPairs.erase(FPairs.begin() + long(*it));
            }
        }
    }

    quint16 FTarget;
    quint16 FPort = 0;
    int FListen = -1;
    std::atomic<bool> FStop{false};
    std::thread FThread;
    std::mutex FMutex;
    TRequestTap FTap;
    std::vector<TPair> FPairs;
};

/// The baseline's socket: records what it sends while Recording is set.
class TRecordingSocket : public TThinClientSocket {
public:
    bool Recording = false;
    TRequestTap Tap;

protected:
    void SendRaw(const QByteArray& bytes) override
    {
        if (Recording) Tap.Take(bytes);
        TThinClientSocket::SendRaw(bytes);
    }
};

// ---- The windowed road ----

QElapsedTimer Clock;
qint64 ShownAt = 0;
int MenusShown = 0;
/// The pages and size of the menu last shown: its floor's window.
int MenuPages = 0;
QSize MenuSize;
/// Set for the recording rounds: the proxy gets time to pass the last bytes on.
bool SettleBeforeClose = false;
/// Where --grab saves the pictures of the windows; empty for no pictures.
QString GrabFolder;
/// Held from the Login click of the counted round until its menu has painted.
std::optional<bench::TProfiledStep> Profiled;

/// The real warehouse menu; its first paint stops the clock (a user sees nothing before
/// it) and a timer closes it again so that the modal loop ends and the login window
/// logs off.
class TTimedMenu : public TFWarehousesMenu {
public:
    using TFWarehousesMenu::TFWarehousesMenu;

protected:
    void showEvent(QShowEvent* e) override
    {
        TFWarehousesMenu::showEvent(e);
        if (e->spontaneous()) return;
        FAwaitingPaint = true;
        // a menu that never paints still ends its round, uncounted
        QTimer::singleShot(10000, this, [this] {
            if (FAwaitingPaint) reject();
        });
    }
    void paintEvent(QPaintEvent* e) override
    {
        TFWarehousesMenu::paintEvent(e);
        if (!FAwaitingPaint) return;
        FAwaitingPaint = false;
        // The children paint after this window in the same pass; the clock stops once
        // the pass is over and the picture is in the backing store.
        QTimer::singleShot(0, this, [this] {
            ShownAt = Clock.nsecsElapsed();
            Profiled.reset();
            ++MenusShown;
            MenuPages = bench::WindowPages(this);
            MenuSize = size();
            if (SettleBeforeClose) QThread::msleep(100);
            if (!GrabFolder.isEmpty()) grab().save(GrabFolder + QStringLiteral("/menu.png"));
            accept();
        });
    }

private:
    bool FAwaitingPaint = false;
};

void Pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
}

/// One login through the window's Login button; milliseconds until the menu showed,
/// or -1 when it did not.
double WindowedRound(TQVN_Login& login, bool profile = false)
{
    login.EUserName->setText(QStringLiteral("CLERK"));
    login.EPassword->setText(QStringLiteral("CLERK"));
    const int before = MenusShown;
    if (profile) Profiled.emplace();
    Clock.start();
    login.BTLogin->click();  // returns after the session: shown, closed, logged off
    return MenusShown == before + 1 ? ShownAt / 1e6 : -1;
}

// ---- The baseline: the recorded requests, no window ----

void ConfigureLike(TThinClientSocket& socket, const TThinClientSocket& window, quint16 port)
{
    socket.Address = QStringLiteral("127.0.0.1");
    socket.Port = port;
    socket.AutoLoginDlg = window.AutoLoginDlg;
    socket.UserName = window.UserName;
    socket.Password = window.Password;
    socket.ApplicationVersion = window.ApplicationVersion;
    socket.Compression = window.Compression;
    socket.Encryption = window.Encryption;
    socket.SQLErrorHandling = seAsExceptions;
    socket.SetSQLDialect(window.SQLDialect());
    socket.HTTPMode = 0;
}

/// Connects and logs in as the window does: the login runs from the connect, which the
/// event loop delivers.
bool Connect(TThinClientSocket& socket)
{
    socket.Open();
    auto state = [&] { return socket.Socket()->state(); };
    QElapsedTimer guard;
    guard.start();
    while (state() != QAbstractSocket::ConnectedState && state() != QAbstractSocket::UnconnectedState &&
           guard.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    for (int i = 0; i < 200 && socket.IsWaitingForReply(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return state() == QAbstractSocket::ConnectedState;
}

/// Sends the requests after the connect: opens through client datasets (the rows are
/// taken into fields as the forms' datasets take them), everything else as it was sent.
using TDataSets = std::map<int32_t, std::unique_ptr<TThinClientDataSet>>;
void Replay(TThinClientSocket& socket, const std::vector<TRequest>& requests, TDataSets& sets)
{
    auto dataset = [&](int32_t id) -> TThinClientDataSet& {
        auto& ds = sets[id];
        if (!ds) {
            ds = std::make_unique<TThinClientDataSet>();
            ds->SetThinClientSocket(&socket);
        }
        return *ds;
    };
    for (const TRequest& r : requests) {
        if (r.Token == ttOpenQuery && r.Fields.size() == 4) {
            TThinClientDataSet& ds = dataset(r.DatasetId);
            ds.Close();
            ds.Name = QString::fromUtf8(r.Fields[3].second);
            QString sql = QString::fromUtf8(r.Fields[0].second);
            ds.Params().Clear();
            if (sql.endsWith(QStringLiteral("\r\n"))) {
                // sent without parameters: every line followed by a line break
                sql.chop(2);
                ds.SetSQL(sql.split(QStringLiteral("\r\n")));
            } else {
                // sent with its parameters put in: one line followed by a blank, which the
                // same substitution gives for a parameter the text does not name
                if (sql.endsWith(u' ')) sql.chop(1);
                ds.Params().Add();
                ds.SetSQL({sql});
            }
            ds.RowsToReturn = r.Fields[1].second.toInt();
            ds.SQLOptions = TThinSelectSQLOptionSet(r.Fields[2].second.toLongLong());
            ds.Open();
            continue;
        }
        TThinStringLine line;
        line.SetToken(r.Token);
        line.SetDatasetId(r.DatasetId > 0 ? socket.DataSetNumber(&dataset(r.DatasetId)) : r.DatasetId);
        for (const auto& [type, value] : r.Fields) line.AddField(value, type);
        socket.SendMessageLine(line, TokenWaitsForReply(r.Token));
    }
}

double BaselineRound(TRecordingSocket& socket, const std::vector<TRequest>& requests)
{
    TDataSets sets;  // closed and freed after the clock, as the window's are at log-off
    Clock.start();
    if (!Connect(socket)) return -1;
    Replay(socket, requests, sets);
    const double ms = Clock.nsecsElapsed() / 1e6;
    sets.clear();
    socket.Close();
    return ms;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::vector<TRequest> DecodeAll(const std::vector<QByteArray>& payloads)
{
    std::vector<TRequest> out;
    for (const QByteArray& p : payloads) out.push_back(Decode(p));
    return out;
}

bool SameSequence(const std::vector<TRequest>& a, const std::vector<TRequest>& b, const char* what)
{
    bool same = a.size() == b.size();
    for (size_t i = 0; same && i < a.size(); ++i) same = a[i].Key() == b[i].Key();
    if (!same) {
        std::fprintf(stderr, "%s differ:\n", what);
        for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
            const bool eq = i < a.size() && i < b.size() && a[i].Key() == b[i].Key();
            std::fprintf(stderr, "  %s %-3zu %s\n      %s\n", eq ? " " : "!", i,
                         i < a.size() ? qPrintable(a[i].Describe()) : "-",
                         i < b.size() ? qPrintable(b[i].Describe()) : "-");
            if (!eq && i < a.size() && i < b.size())
                for (size_t f = 0; f < std::max(a[i].Fields.size(), b[i].Fields.size()); ++f)
                    std::fprintf(stderr, "      field %zu: %s\n               %s\n", f,
                                 f < a[i].Fields.size() ? a[i].Fields[f].second.toPercentEncoding(" ,*()'=").constData() : "-",
                                 f < b[i].Fields.size() ? b[i].Fields[f].second.toPercentEncoding(" ,*()'=").constData() : "-");
        }
    }
    return same;
}

}  // namespace

int main(int argc, char** argv)
{
    TuneProcessHeap();  // as the client program's main() does
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    SetUsFormats();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    int rounds = 21;
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        if (a == "--rounds" && i + 1 < argc) rounds = std::max(1, atoi(argv[++i]));
        else if (a == "--list") list = true;
        else if (a == "--grab" && i + 1 < argc) GrabFolder = QString::fromLocal8Bit(argv[++i]);
    }

    QTemporaryDir settings;
    SetSettingsFile(settings.filePath(QStringLiteral("qvn.ini")));
    WriteRegistryString(QStringLiteral("Server"), QStringLiteral("127.0.0.1"));
    WriteRegistryString(QStringLiteral("PrintInColor"), QStringLiteral("T"));
    QStringList boxes;
    SetMessageBoxHook([&boxes](TMessageDialog& d) {
        boxes << d.Text();
        return d.DefaultResult();
    });
    int terminated = 0;
    SetTerminateProcessHook([&terminated](int) { ++terminated; });

    TestServer server;
    if (!server.IsRunning()) {
        std::fprintf(stderr, "thinserver did not start: %s\n", qPrintable(server.Error()));
        return 1;
    }
    auto failed = [&](const char* what) {
        std::fprintf(stderr, "%s\nmessages: %s\nserver: %s\n", what, qPrintable(boxes.join(" | ")),
                     server.Log().constData());
        return 1;
    };

    TDM dm;
    RegisterMenuLayer();
    RegisterWarehouseMenu([](QWidget* owner) -> TFBase* {
        if (!FWarehousesMenu) new TTimedMenu(owner);
        return FWarehousesMenu;
    });
    TQVN_Login login;
    login.show();
    Pump(50);
    if (!GrabFolder.isEmpty()) login.grab().save(GrabFolder + QStringLiteral("/login.png"));

    // Record the road twice through the proxy: the first login fills what a program
    // keeps for the rest of its life (the server's clock offset), the second is the road
    // every later login takes.
    std::vector<TRequest> road;
    {
        TRecordingProxy proxy(server.Port());
        LoopbackPortOverride = proxy.Port();
        SettleBeforeClose = true;
        for (int i = 0; i < 2; ++i) {
            proxy.Clear();
            if (WindowedRound(login) < 0) return failed("the warehouse menu was not shown");
            road = DecodeAll(proxy.Requests());
            Pump(30);
        }
        SettleBeforeClose = false;
    }
    LoopbackPortOverride = server.Port();
    // What the bare socket sends by itself on connecting (the login) is not replayed.
    TRecordingSocket bare;
    ConfigureLike(bare, *login.ThinClientSocket, server.Port());
    bare.Recording = true;
    if (!Connect(bare)) return failed("the bare socket did not connect");
    const size_t connectCount = bare.Tap.FPayloads.size();
    bare.Close();
    if (road.size() < connectCount) return failed("the road sent less than a connect");
    const std::vector<TRequest> replay(road.begin() + long(connectCount), road.end());
    if (list)
        for (const TRequest& r : road) std::fprintf(stderr, "%s\n", qPrintable(r.Describe()));

    // The checking round: the replay must send what the window sent, byte for byte.
    bare.Tap.FPayloads.clear();
    if (BaselineRound(bare, replay) < 0) return failed("the baseline did not connect");
    bare.Recording = false;
    if (!SameSequence(road, DecodeAll(bare.Tap.FPayloads), "the window's requests and the replay's"))
        return 1;
    Pump(30);

    // Warm both, then alternate the measured rounds.
    const int warm = 3;
    std::vector<double> ours, base, window;
    for (int i = 0; i < warm + rounds; ++i) {
        const double w = WindowedRound(login, i == warm);
        Profiled.reset();
        Pump(30);
        const double b = BaselineRound(bare, replay);
        Pump(30);
        const double e = bench::EmptyWindowMs(MenuPages, MenuSize, 1);
        Pump(30);
        if (w < 0) return failed("the warehouse menu was not shown");
        if (b < 0) return failed("the baseline did not connect");
        if (i >= warm) {
            ours.push_back(w);
            base.push_back(b);
            window.push_back(e);
        }
    }
    if (!boxes.isEmpty() || terminated) return failed("a message box or a termination during the rounds");

    std::printf("requests replayed: %zu after the login (%zu in all)\n", replay.size(), road.size());
    const std::string framework = "empty " + std::to_string(MenuPages) + "-page window";
    bench::FloorLine("login to warehouse menu painted", Median(ours), Median(base), Median(window), 1.5,
                     framework.c_str());
    return 0;
}
