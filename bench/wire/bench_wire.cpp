// Framing throughput: 100 MB of row-like text in 1 MB frames, built (message, 'Z' +
// zlib, length prefix) and taken back (reassembly from 16383-byte reads, inflate,
// message parse), against plain zlib compress + inflate of the same bytes.
//
//   bench_wire [megabytes, default 100]

#include "ThinNet/wire/ThinFrame.h"
#include "ThinNet/wire/ThinRoutines.h"
#include "ThinNet/wire/ThinStringLine.h"

#include "support/TestServer.h"

#include <zlib.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>
#include <thread>

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Times the client's framing code against bare zlib on identical generated rows, then times
// request and reply trips against a raw loopback exchange. main makes the row chunks once and
// hands the same list to Ours and PlainZlib, so the ratio of their Result values reflects framing
// cost rather than different data. The byte count coming back from Ours must match the generated
// total, or the program stops with exit code 1. The socket measurement runs last and records the
// server's first reply, which its echo thread then plays back.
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
    // The fixed seed gives the same rows on every run, so timings and wire sizes can be compared
    // between builds. The uint32_t arithmetic wraps modulo 2^32, which is well defined for
    // unsigned types.
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    QList<QByteArray> chunks;
    QByteArray cur;
    cur.reserve(kFrameBytes + 256);
    qsizetype made = 0;
    long ticket = 100000;
    // made counts only finished chunks, so the open one is added for the test. The loop ends with
    // the first row that reaches total, which means the result can exceed total by less than one
    // row.
    while (made + cur.size() < total) {
        const uint32_t r = next();
        QByteArray row;
        // The number grows by 0, 1 or 2, so neighbouring rows can share it.
        row += QByteArray::number(qlonglong(ticket += r % 3)) + '\x01';
        row += "DT\x01";
        row += products[r % 8];
        row += '\x01';
        row += sites[(r >> 8) % 4];
        row += '\x01';
        // Days stop at 28 so that each month and day pair is a real date. A remainder of 2 for the
        // month gives 1 + 2 = 3, padded to "03".
        row += "2024-" + QByteArray::number(1 + (r >> 12) % 12).rightJustified(2, '0') + '-' +
               QByteArray::number(1 + (r >> 16) % 28).rightJustified(2, '0') + '\x01';
        row += QByteArray::number((r >> 4) % 5000) + '.' +
               QByteArray::number((r >> 20) % 10000).rightJustified(4, '0') + '\x01';
        row += (r & 1) ? "T" : "F";
        row += "\r\n";
        // A row that would push the chunk past kFrameBytes starts the next one instead, so rows
        // are never split and no chunk exceeds 1 MB.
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

// ms covers both directions together. wireBytes is the compressed size, including the message and
// framing overhead for Ours, and rawBytes is what came out again after inflating.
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
    // The whole stream is built before any of it is read back, so wire holds all compressed frames
    // at once.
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
    // Pieces ignore frame borders, and mid() shortens the last one to what is left.
    for (qsizetype pos = 0; pos < wire.size(); pos += kReadChunk) {
        reader.Append(wire.mid(pos, kReadChunk));
        // One piece may complete no frame, one, or several small ones, so the reader is drained
        // before the next Append.
        while (reader.Next(payload) == TThinFrameReader::FrameReady) {
            TThinStringLine in;
            // Fields come back in the order they were added: the index has to be read before the
            // row text.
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
        // compressBound gives the worst-case size, so compress2 has room even for data that does
        // not shrink. len then becomes the real size, and the buffer is cut to it below.
        uLongf len = compressBound(uLong(c.size()));
        QByteArray out(qsizetype(len), Qt::Uninitialized);
        compress2(reinterpret_cast<Bytef*>(out.data()), &len,
                  reinterpret_cast<const Bytef*>(c.constData()), uLong(c.size()), level);
        out.resize(qsizetype(len));
        res.wireBytes += out.size();
        packed << out;
    }
    for (qsizetype i = 0; i < packed.size(); ++i) {
        // The inflated size is known from the matching chunk, so packed and chunks must stay in
        // the same order.
        uLongf len = uLongf(chunks[i].size());
        QByteArray out(qsizetype(len), Qt::Uninitialized);
        uncompress(reinterpret_cast<Bytef*>(out.data()), &len,
                   reinterpret_cast<const Bytef*>(packed[i].constData()), uLong(packed[i].size()));
        res.rawBytes += qint64(len);
    }
    res.ms = MsSince(t0);
    return res;
}

/// The round trip through a running thinserver (request out, rows back), to be wired up
/// once the server answers queries: returns false while it is not measured.
// Reads one frame's payload from a blocking socket; empty on time-out.
QByteArray ReadFrameBlocking(QTcpSocket& s, QByteArray& buffer)
{
    while (true) {
        if (buffer.size() >= 4) {
            const auto* b = reinterpret_cast<const uchar*>(buffer.constData());
            // The length prefix is little-endian and excludes its own four bytes: 10 27 00 00
            // (hex) is 0x2710, or 10000. The cast on the top byte keeps the shift out of the sign
            // bit of int.
            const qsizetype n = qsizetype(b[0] | (b[1] << 8) | (b[2] << 16) | (quint32(b[3]) << 24));
            if (buffer.size() >= n + 4) {
                QByteArray payload = buffer.mid(4, n);
                // Bytes after this frame stay in the buffer for the next call, so one socket must
                // keep using the same buffer.
                buffer.remove(0, n + 4);
                return payload;
            }
        }
        // The ten seconds apply to each wait for more data, not to the frame as a whole.
        if (!s.waitForReadyRead(10000))
            return {};
        buffer += s.readAll();
    }
}

// Client -> thinserver -> client for a DBMS-name request, logged in once first, against
// a plain loopback echo of the same request bytes and the same reply bytes.
bool MeasureWireRoundtrip()
{
    // QCoreApplication keeps referring to argc and argv for its whole life, so they are static
    // rather than temporaries.
    static int argc = 1;
    static char name[] = "bench_wire";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance())
        app = std::make_unique<QCoreApplication>(argc, argv);
    TestServer server;
    if (!server.IsRunning()) {
        std::printf("wire_roundtrip: not measured (%s)\n", qPrintable(server.Error()));
        return false;
    }
    constexpr int kTrips = 10000;
    QTcpSocket c;
    c.connectToHost(server.Host(), server.Port());
    if (!c.waitForConnected(5000))
        return false;
    QByteArray buffer;
    const auto send = [&](TThinStringLine& m) {
        c.write(FrameText(CompressPayload(m.PrependHeader())));
        c.flush();
    };
    TThinStringLine login;
    login.SetToken(ttLogin);
    login.AddField(int64_t{1});
    login.AddField("ADMIN");
    login.AddField("ADMIN");
    login.AddField("BENCH_WIRE");
    login.AddField(QByteArray("3.276\x02"));
    send(login);
    // The login reply is taken off the stream before timing starts; left there, it would be
    // counted as the first half of the first request's answer.
    if (ReadFrameBlocking(c, buffer).isEmpty())
        return false;

    // The request is built once, outside the timed loop, so the loop pays for sending, the
    // server's work and reading, not for compressing.
    const auto request = [] {
        TThinStringLine m;
        m.SetToken(ttProviderRequest);
        m.SetDatasetId(1);
        m.AddField(QByteArray());
        m.AddField(QByteArray());
        m.AddField("ThinDBMS");
        m.AddField(int64_t{107});
        return FrameText(CompressPayload(m.PrependHeader()));
    }();
    QByteArray replyBytes;
    auto t0 = Clock::now();
    for (int i = 0; i < kTrips; ++i) {
        c.write(request);
        c.flush();
        // Each request is answered by two frames, and both must be read or the next trip would
        // start on a leftover.
        const QByteArray defs = ReadFrameBlocking(c, buffer);
        const QByteArray rows = ReadFrameBlocking(c, buffer);
        if (defs.isEmpty() || rows.isEmpty())
            return false;
        // ReadFrameBlocking strips the length prefix, so FrameText puts it back to give the echo a
        // reply of the same size.
        if (i == 0)
            replyBytes = FrameText(defs) + FrameText(rows);
    }
    const double ours = MsSince(t0);

    // The echo: a thread answers every request with the same reply bytes.
    QTcpServer listener;
    // Port 0 lets the system choose a free port, read back through serverPort().
    listener.listen(QHostAddress::LocalHost, 0);
    std::thread peer;
    QTcpSocket e;
    e.connectToHost(QHostAddress::LocalHost, listener.serverPort());
    if (!listener.waitForNewConnection(5000))
        return false;
    QTcpSocket* served = listener.nextPendingConnection();
    // A socket with a parent cannot change threads, and the listener would otherwise delete it;
    // the peer thread deletes it instead.
    served->setParent(nullptr);
    served->moveToThread(nullptr);
    peer = std::thread([served, &request, &replyBytes] {
        QByteArray in;
        for (int i = 0; i < kTrips; ++i) {
            // TCP keeps no message borders, so both sides of the echo count bytes until a full
            // request or reply has arrived.
            while (in.size() < request.size() && served->waitForReadyRead(10000))
                in += served->readAll();
            in.remove(0, request.size());
            served->write(replyBytes);
            served->flush();
        }
        served->waitForBytesWritten(5000);
        delete served;
    });
    if (!e.waitForConnected(5000))
        return false;
    QByteArray got;
    t0 = Clock::now();
    for (int i = 0; i < kTrips; ++i) {
        e.write(request);
        e.flush();
        while (got.size() < replyBytes.size() && e.waitForReadyRead(10000))
            got += e.readAll();
        got.remove(0, replyBytes.size());
    }
    const double plain = MsSince(t0);
    peer.join();
    std::printf("wire_roundtrip: %.1f ms vs %.1f ms = %.2fx (goal <= 2x)\n", ours, plain, ours / plain);
    return ours <= 2 * plain;
}

}  // namespace

int main(int argc, char** argv)
{
    // Text that is not a number makes atoi return 0, which is raised to 1 MB.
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
        // The first run is taken unconditionally because ours.ms starts at 0, which no measured
        // time would beat.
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
    // Each level is timed once, unlike the best-of-two figures above. The ratio is raw over wire
    // bytes, so 100 MB packed into 20 MB prints 5.00x.
    for (int level : {1, 3, 6}) {
        const Result o = Ours(chunks, level);
        const Result z = PlainZlib(chunks, level);
        std::printf("  %5d  %10lld  %5.2fx  %8.0f  %8.0f\n", level, qlonglong(o.wireBytes),
                    double(total) / double(o.wireBytes), o.ms, z.ms);
    }
    // The result is not used, so a missed goal or an unmeasured round trip still leaves exit code
    // 0.
    MeasureWireRoundtrip();
    return 0;
}
