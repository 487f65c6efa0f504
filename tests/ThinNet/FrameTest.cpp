#include "ThinNet/wire/ThinFrame.h"
#include "ThinNet/wire/ThinRoutines.h"
#include "ThinNet/wire/ThinStringLine.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

QList<QByteArray> Drain(TThinFrameReader& r)
{
    QList<QByteArray> out;
    QByteArray p;
    while (r.Next(p) == TThinFrameReader::FrameReady)
        out << p;
    return out;
}

TEST(Frame, SplitFrameIsHandedOutOnceWhenComplete)
{
    const QByteArray stream = FrameText("first") + FrameText("second");
    TThinFrameReader r;
    for (int i = 0; i < stream.size(); ++i) {
        r.Append(stream.mid(i, 1));
        const auto now = Drain(r);
        if (i == 8)
            EXPECT_EQ(now, QList<QByteArray>{"first"});
        else if (i == stream.size() - 1)
            EXPECT_EQ(now, QList<QByteArray>{"second"});
        else
            EXPECT_TRUE(now.isEmpty()) << "after byte " << i;
    }
    EXPECT_EQ(r.Buffered(), 0);
}

TEST(Frame, SeveralFramesInOneRead)
{
    TThinFrameReader r;
    r.Append(FrameText("a") + FrameText(QByteArray()) + FrameText("bc") + FrameText("d").left(3));
    // The empty payload comes out empty; the caller skips it.
    EXPECT_EQ(Drain(r), (QList<QByteArray>{"a", "", "bc"}));
    EXPECT_EQ(r.Buffered(), 3);
    r.Append(FrameText("d").mid(3));
    EXPECT_EQ(Drain(r), QList<QByteArray>{"d"});
}

TEST(Frame, HttpResponseHeaderInPieces)
{
    const QByteArray header = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n"
                              "Content-Length: 9\r\n\r\n";
    const QByteArray all = header + FrameText("hello") + header + FrameText("x");
    for (int cut : {1, 3, 4, 10, int(header.size()) - 2, int(header.size()) - 1}) {
        TThinFrameReader r;
        r.Append(all.left(cut));
        EXPECT_TRUE(Drain(r).isEmpty()) << "cut at " << cut;
        r.Append(all.mid(cut));
        EXPECT_EQ(Drain(r), (QList<QByteArray>{"hello", "x"})) << "cut at " << cut;
    }
    // The server side does not strip.
    TThinFrameReader server;
    server.Append(all);
    QByteArray p;
    EXPECT_EQ(server.Next(p, false), TThinFrameReader::TooLarge);
}

TEST(Frame, Caps)
{
    TThinFrameReader r(16);
    r.Append(FrameText(QByteArray(16, 'x')));
    QByteArray p;
    EXPECT_EQ(r.Next(p), TThinFrameReader::FrameReady);
    r.Append(FrameText(QByteArray(17, 'x')).left(4));  // known too large from the prefix alone
    EXPECT_EQ(r.Next(p), TThinFrameReader::TooLarge);

    TThinFrameReader garbage;
    garbage.Append("this is no frame at all");
    EXPECT_EQ(garbage.Next(p), TThinFrameReader::TooLarge);

    TThinFrameReader endless;
    endless.Append("HTTP/1.0 200 OK\r\n" + QByteArray(70000, 'h'));
    EXPECT_EQ(endless.Next(p), TThinFrameReader::TooLarge);
}

TEST(Frame, Payloads)
{
    const QByteArray text = QByteArray("row;").repeated(1000);
    const QByteArray z = CompressPayload(text);
    EXPECT_EQ(z[0], 'Z');
    EXPECT_LT(z.size(), text.size());
    EXPECT_EQ(DecompressPayload(z), text);
    // zlib format at the default level, byte for byte.
    QByteArray ref(int(compressBound(text.size())), '\0');
    uLongf len = ref.size();
    compress2(reinterpret_cast<Bytef*>(ref.data()), &len,
              reinterpret_cast<const Bytef*>(text.constData()), text.size(), Z_DEFAULT_COMPRESSION);
    EXPECT_EQ(z.mid(1), ref.left(int(len)));

    const QByteArray plain = QByteArray(1, char(ttRows)) + "abc";
    EXPECT_EQ(DecompressPayload(plain), plain);
    EXPECT_EQ(DecompressPayload(QByteArray()), QByteArray());
    EXPECT_EQ(DecompressPayload(CompressPayload(QByteArray())), QByteArray());

    // Exactly the cap is taken, one byte more is refused.
    EXPECT_EQ(DecompressPayload(CompressPayload(QByteArray(5000, 'a')), 5000).size(), 5000);
    EXPECT_THROW(DecompressPayload(CompressPayload(QByteArray(5001, 'a')), 5000), EThinFrameError);
    // A bomb is stopped at the cap, not inflated in full.
    EXPECT_THROW(DecompressPayload(CompressPayload(QByteArray(50'000'000, '\0')), 1 << 20),
                 EThinFrameError);

    struct Bad { const char* name; QByteArray payload; };
    const Bad bad[] = {
        {"not zlib", QByteArray("Znot a zlib stream")},
        {"truncated", z.left(z.size() / 2)},
        {"marker only", QByteArray("Z")},
        {"bad checksum", z.left(z.size() - 1) + char(z.back() ^ 1)},
    };
    for (const auto& b : bad)
        EXPECT_THROW(DecompressPayload(b.payload), EThinFrameError) << b.name;
}

// One compressor and one decompressor serve every message of a thread: each stream must
// be byte for byte what a fresh zlib stream at that level writes, whatever came before
// (a larger message, another level, a stream that failed to inflate).
TEST(Frame, ReusedStreamsWriteAndReadAsFreshOnes)
{
    const auto fresh = [](const QByteArray& text, int level) {
        QByteArray out(int(compressBound(uLong(text.size()))), '\0');
        uLongf len = uLongf(out.size());
        compress2(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(text.constData()),
                  uLong(text.size()), level);
        return out.left(int(len));
    };
    QByteArray noise(3000, Qt::Uninitialized);
    quint32 x = 7;
    for (char& c : noise) c = char((x = x * 1103515245u + 12345u) >> 24);
    const QByteArray rows = QByteArray("1234\x02" "BARITE 100 LB\x02" "25.5\x02\x04").repeated(2000);
    struct Message { QByteArray text; int level; };
    const Message messages[] = {
        {rows, Z_DEFAULT_COMPRESSION}, {rows.left(600), Z_DEFAULT_COMPRESSION}, {noise, Z_DEFAULT_COMPRESSION},
        {QByteArray(), Z_DEFAULT_COMPRESSION}, {rows.left(700), 9}, {rows.left(700), 1},
        {rows.left(5000) + noise, Z_DEFAULT_COMPRESSION}, {rows, Z_DEFAULT_COMPRESSION},
    };
    int n = 0;
    for (const Message& m : messages) {
        const QByteArray z = CompressPayload(m.text, m.level);
        EXPECT_EQ(z.mid(1), fresh(m.text, m.level)) << "message " << n;
        EXPECT_THROW(DecompressPayload(z.left(z.size() / 2)), EThinFrameError) << "message " << n;
        EXPECT_EQ(DecompressPayload(z), m.text) << "message " << n;
        ++n;
    }
}

}  // namespace
