// Framing throughput: 100 MB of row-like text in 1 MB frames, built (message, 'Z' +
// zlib, length prefix) and taken back (reassembly from 16383-byte reads, inflate,
// message parse), against plain zlib compress + inflate of the same bytes.
// wire_roundtrip: 10 000 DBMS-name requests through the client socket and a real
// thinserver, against a loopback echo of the same byte counts.
//
//   bench_wire [megabytes, default 100]
//   bench_wire --roundtrip [count]   (the round trips alone)

#include "ThinNet/ThinClientSocket.h"
#include "ThinNet/wire/ThinFrame.h"
#include "ThinNet/wire/ThinRoutines.h"
#include "ThinNet/wire/ThinStringLine.h"

#include "support/TestServer.h"

#include <zlib.h>

#include <QCoreApplication>
#include <QThread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr qsizetype kFrameBytes = 1 << 20;
constexpr qsizetype kReadChunk = 16383;  // what the client reads per turn

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

/// Rows as the server sends them: fields separated by 0x01, rows ended by CR LF, with
/// numbers, dates and repeated names in a realistic mix.
QList<QByteArray> RowChunks(qsizetype total)
{
    static const char* const products[] = {"BENTONITE 50LB", "BARITE 100LB", "CAUSTIC SODA 25KG",
                                           "XANTHAN GUM", "PAC-LV 50LB", "LIME 50LB",
                                           "SODA ASH 50KG", "DEFOAMER 5GAL"};
    static const char* const sites[] = {"01-02-045-12W5", "14-33-051-09W5", "07-18-062-23W5",
                                        "11-05-039-04W4"};
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    QList<QByteArray> chunks;
    QByteArray cur;
    cur.reserve(kFrameBytes + 256);
    qsizetype made = 0;
    long ticket = 100000;
    while (made + cur.size() < total) {
        const uint32_t r = next();
        QByteArray row;
        row += QByteArray::number(qlonglong(ticket += r % 3)) + '\x01';
        row += "DT\x01";
        row += products[r % 8];
        row += '\x01';
        row += sites[(r >> 8) % 4];
        row += '\x01';
        row += "2024-" + QByteArray::number(1 + (r >> 12) % 12).rightJustified(2, '0') + '-' +
               QByteArray::number(1 + (r >> 16) % 28).rightJustified(2, '0') + '\x01';
        row += QByteArray::number((r >> 4) % 5000) + '.' +
               QByteArray::number((r >> 20) % 10000).rightJustified(4, '0') + '\x01';
        row += (r & 1) ? "T" : "F";
        row += "\r\n";
        if (cur.size() + row.size() > kFrameBytes) {
            made += cur.size();
            chunks << cur;
            cur.clear();
        }
        cur += row;
    }
    if (!cur.isEmpty())
        chunks << cur;
    return chunks;
}

struct Result {
    double ms = 0;
    qint64 wireBytes = 0;
    qint64 rawBytes = 0;
};

Result Ours(const QList<QByteArray>& chunks, int level)
{
    Result res;
    const auto t0 = Clock::now();
    QByteArray wire;
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        TThinStringLine m;
        m.SetToken(ttPacketRows);
        m.SetDatasetId(1);
        m.AddField(int64_t(i));
        m.AddField(chunks[i]);
        wire += FrameText(CompressPayload(m.PrependHeader(), level));
    }
    res.wireBytes = wire.size();

    TThinFrameReader reader(DefaultFrameCap);
    QByteArray payload;
    for (qsizetype pos = 0; pos < wire.size(); pos += kReadChunk) {
        reader.Append(wire.mid(pos, kReadChunk));
        while (reader.Next(payload) == TThinFrameReader::FrameReady) {
            TThinStringLine in;
            in.SetText(DecompressPayload(payload));
            (void)in.Token();
            (void)in.ReadFieldInteger();
            res.rawBytes += in.ReadFieldText().size();
        }
    }
    res.ms = MsSince(t0);
    return res;
}

Result PlainZlib(const QList<QByteArray>& chunks, int level)
{
    Result res;
    const auto t0 = Clock::now();
    QList<QByteArray> packed;
    for (const auto& c : chunks) {
        uLongf len = compressBound(uLong(c.size()));
        QByteArray out(qsizetype(len), Qt::Uninitialized);
        compress2(reinterpret_cast<Bytef*>(out.data()), &len,
                  reinterpret_cast<const Bytef*>(c.constData()), uLong(c.size()), level);
        out.resize(qsizetype(len));
        res.wireBytes += out.size();
        packed << out;
    }
    for (qsizetype i = 0; i < packed.size(); ++i) {
        uLongf len = uLongf(chunks[i].size());
        QByteArray out(qsizetype(len), Qt::Uninitialized);
        uncompress(reinterpret_cast<Bytef*>(out.data()), &len,
                   reinterpret_cast<const Bytef*>(packed[i].constData()), uLong(packed[i].size()));
        res.rawBytes += qint64(len);
    }
    res.ms = MsSince(t0);
    return res;
}

// ---- wire_roundtrip ----

int kRoundTrips = 10000;

/// Counts the bytes the client reads off the connection.
class CountingSocket : public TThinClientSocket {
public:
    qint64 BytesIn = 0;

protected:
    qint64 ReceiveText(QByteArray& text) override
    {
        const qint64 n = TThinClientSocket::ReceiveText(text);
        if (n > 0)
            BytesIn += n;
        return n;
    }
};

bool ConnectAndLogIn(TThinClientSocket& s, quint16 port)
{
    s.Address = QStringLiteral("127.0.0.1");
    s.Port = port;
    s.AutoLoginDlg = ltLoginNoDlg;
    s.UserName = QStringLiteral("ADMIN");
    s.Password = QStringLiteral("ADMIN");
    s.Open();
    if (!s.WaitForConnected(10000))
        return false;
    for (int i = 0; i < 400 && s.IsWaitingForReply(); ++i)
        QThread::msleep(5);
    return true;
}

TThinStringLine DbmsNameRequest()
{
    TThinStringLine m;
    m.SetToken(ttProviderRequest);
    m.AddField(QByteArray());
    m.AddField(QByteArray());
    m.AddField("ThinDBMS");
    m.AddField(int64_t{107});
    return m;
}

bool ReadExactly(int fd, char* buf, size_t n)
{
    while (n > 0) {
        const ssize_t got = ::recv(fd, buf, n, 0);
        if (got <= 0)
            return false;
        buf += got;
        n -= size_t(got);
    }
    return true;
}

bool WriteAll(int fd, const char* buf, size_t n)
{
    while (n > 0) {
        const ssize_t put = ::send(fd, buf, n, MSG_NOSIGNAL);
        if (put <= 0)
            return false;
        buf += put;
        n -= size_t(put);
    }
    return true;
}

void NoDelay(int fd)
{
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

/// A plain loopback exchange of the same sizes: `requestBytes` out, `replyBytes` back,
/// the peer answering from its own thread.
double EchoMs(size_t requestBytes, size_t replyBytes)
{
    const int lfd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(lfd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(lfd, 1);
    ::getsockname(lfd, reinterpret_cast<sockaddr*>(&addr), &len);
    std::thread peer([&] {
        const int fd = ::accept(lfd, nullptr, nullptr);
        NoDelay(fd);
        std::vector<char> in(requestBytes), out(replyBytes, 'r');
        while (ReadExactly(fd, in.data(), in.size()) && WriteAll(fd, out.data(), out.size())) {
        }
        ::close(fd);
    });
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    NoDelay(fd);
    std::vector<char> out(requestBytes, 'q'), in(replyBytes);
    const auto t0 = Clock::now();
    for (int i = 0; i < kRoundTrips; ++i) {
        if (!WriteAll(fd, out.data(), out.size()) || !ReadExactly(fd, in.data(), in.size()))
            break;
    }
    const double ms = MsSince(t0);
    ::close(fd);
    peer.join();
    ::close(lfd);
    return ms;
}

/// Round trips of a DBMS-name request (answered from a text the server holds) through
/// the client socket and a real thinserver, against a loopback echo of the same bytes.
bool MeasureWireRoundtrip()
{
    TestServer server;
    if (!server.IsRunning()) {
        std::printf("wire_roundtrip: thinserver did not start: %s\n", qPrintable(server.Error()));
        return false;
    }
    CountingSocket socket;
    if (!ConnectAndLogIn(socket, server.Port())) {
        std::printf("wire_roundtrip: no connection\n");
        return false;
    }
    size_t replyBytes = 0;
    int replies = 0;
    socket.OnDispatchReply = [&](TThinClientSocket& s, TThinStringLine& m) {
        ++replies;
        if (m.Token() == ttPacketRows || m.Token() == ttSQLError)
            s.StopWaiting();
    };
    // the sizes of one exchange, for the echo
    TThinStringLine probe = DbmsNameRequest();
    const size_t requestBytes = size_t(FrameText(CompressPayload(probe.PrependHeader())).size());
    for (int i = 0; i < 100; ++i) {  // warm-up
        TThinStringLine m = DbmsNameRequest();
        socket.SendMessageLine(m, true);
    }
    replies = 0;
    socket.BytesIn = 0;
    const auto t0 = Clock::now();
    for (int i = 0; i < kRoundTrips; ++i) {
        TThinStringLine m = DbmsNameRequest();
        socket.SendMessageLine(m, true);
    }
    const double ours = MsSince(t0);
    if (replies != 2 * kRoundTrips) {
        std::printf("wire_roundtrip: %d replies to %d requests\n", replies, kRoundTrips);
        return false;
    }
    // one answer (field definitions and the packet) as it weighs on the wire
    replyBytes = size_t(socket.BytesIn / kRoundTrips);
    const double echo = EchoMs(requestBytes, replyBytes);
    std::printf("wire_roundtrip: %.0f ms vs %.0f ms = %.2fx (goal <= 2x)\n", ours, echo, ours / echo);
    std::printf("  %d round trips; %.1f us each vs %.1f us; %zu bytes out, %zu back\n", kRoundTrips,
                ours * 1000 / kRoundTrips, echo * 1000 / kRoundTrips, requestBytes, replyBytes);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--roundtrip") {
        if (argc > 2)
            kRoundTrips = std::max(1, std::atoi(argv[2]));
        return MeasureWireRoundtrip() ? 0 : 1;
    }
    const qsizetype megabytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const QList<QByteArray> chunks = RowChunks(megabytes << 20);
    qint64 total = 0;
    for (const auto& c : chunks)
        total += c.size();

    // The client's level (zlib's default); best of two runs each, interleaved.
    Result ours, zlib;
    for (int run = 0; run < 2; ++run) {
        const Result o = Ours(chunks, Z_DEFAULT_COMPRESSION);
        const Result z = PlainZlib(chunks, Z_DEFAULT_COMPRESSION);
        if (o.rawBytes != total) {
            std::fprintf(stderr, "bench_wire: round trip lost bytes (%lld of %lld)\n",
                         qlonglong(o.rawBytes), qlonglong(total));
            return 1;
        }
        if (run == 0 || o.ms < ours.ms)
            ours = o;
        if (run == 0 || z.ms < zlib.ms)
            zlib = z;
    }
    std::printf("framing throughput: %.0f ms vs %.0f ms = %.2fx (goal <= 1.2x)\n", ours.ms, zlib.ms,
                ours.ms / zlib.ms);
    std::printf("  %lld bytes of rows in %lld frames of 1 MB; wire %lld bytes\n", qlonglong(total),
                qlonglong(chunks.size()), qlonglong(ours.wireBytes));

    std::printf("server compression levels (framed, build + take back):\n");
    std::printf("  level  wire bytes   ratio   ours ms   zlib ms\n");
    for (int level : {1, 3, 6}) {
        const Result o = Ours(chunks, level);
        const Result z = PlainZlib(chunks, level);
        std::printf("  %5d  %10lld  %5.2fx  %8.0f  %8.0f\n", level, qlonglong(o.wireBytes),
                    double(total) / double(o.wireBytes), o.ms, z.ms);
    }
    MeasureWireRoundtrip();
    return 0;
}
