#include "ThinNet/wire/ThinRoutines.h"

#include <QBuffer>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace {

QByteArray B(const char* s) { return QByteArray(s); }

TEST(Routines, FindNthChar)
{
    struct Case { const char* text; char c; int n; int expected; };
    const Case cases[] = {
        {"", 'a', 1, 0},       {"abcabc", 'a', 0, 0}, {"abcabc", 'a', -1, 0},
        {"abcabc", 'a', 1, 1}, {"abcabc", 'a', 2, 4}, {"abcabc", 'a', 3, 0},
        {"abcabc", 'c', 2, 6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindNthChar(B(c.text), c.c, c.n), c.expected) << c.text << " " << c.c << " " << c.n;
}

TEST(Routines, FindPattern)
{
    struct Case { const char* text; const char* pattern; int start; int expected; };
    const Case cases[] = {
        {"abc", "a?c", 1, 1},
        {"xxaxc", "a?c", 1, 3},
        {"AXC", "a?c", 1, 0},       // case-sensitive by default
        {"AXC", "a?c", -1, 1},      // a negative start is case-blind
        {"zzAXC", "a?c", -2, 3},
        {"abcabc", "abc", 2, 4},    // at or after the start
        {"abcabc", "abc", 4, 4},
        {"abcabc", "abc", 5, 0},    // pattern longer than the rest
        {"abc", "abc", 0, 0},       // start 0
        {"abc", "c", 4, 0},         // start beyond the text
        {"abc", "c", 3, 3},
        {"", "a", 1, 0},
        {"abc", "", 1, 0},
        {"ab", "abc", 1, 0},
        {"a?c", "a?c", 1, 1},
        {"`", "@", -1, 1},          // the bit-0x20 rule covers 65..122, not only letters
        {"@", "`", -1, 0},          // a text character below 65 never folds
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindPattern(B(c.text), B(c.pattern), c.start), c.expected)
            << '"' << c.text << "\" / \"" << c.pattern << "\" from " << c.start;
}

TEST(Routines, ReplaceAll)
{
    struct Case { const char* text; const char* pattern; const char* replacement; const char* expected; };
    const Case cases[] = {
        // No word boundary: :ID2 loses its first three characters too.
        {":ID = :ID2", ":ID", " 5 ", " 5  =  5 2"},
        {"aaa", "a", "aa", "aaaaaa"},   // goes on after the inserted text, never loops
        {"abc", "", "x", "abc"},
        {"abc", "x", "y", "abc"},
        {"abab", "ab", "", ""},
        {"a?c abc", "a?c", "X", "X X"},  // the wildcard applies here too
    };
    for (const auto& c : cases) {
        QByteArray text = B(c.text);
        ReplaceAll(text, B(c.pattern), B(c.replacement));
        EXPECT_EQ(text, B(c.expected)) << c.text << " / " << c.pattern;
    }
}

TEST(Routines, FieldsAndSeparators)
{
    EXPECT_EQ(ExtractField(B("a\x02" "b\x02"), 1, '\x02'), B("b"));
    EXPECT_EQ(ExtractField(B("a\x02" "b"), 1, '\x02'), B(""));
    EXPECT_EQ(ExtractField(B("a\x02" "b"), 0, '\x02'), B("a"));
    EXPECT_EQ(ExtractField(B("ab"), 0, '\x02'), B(""));
    EXPECT_EQ(ExtractField(B("a,b,c,"), 2, ','), B("c"));
    EXPECT_EQ(ExtractField(B("a,,c,"), 1, ','), B(""));
    EXPECT_EQ(TextAfter(B("Port=80"), B("=")), B("80"));
    EXPECT_EQ(TextAfter(B("HTTP"), B("=")), B("HTTP"));
    EXPECT_EQ(TextAfter(B("a=b=c"), B("=")), B("b=c"));
    EXPECT_EQ(TextBefore(B("host:81"), B(":")), B("host"));
    EXPECT_EQ(TextBefore(B("host"), B(":")), B(""));
    EXPECT_TRUE(ContainsText(B("port"), B("ServerProxiedPORT=1")));
    EXPECT_FALSE(ContainsText(B("x"), B("abc")));
    EXPECT_FALSE(ContainsText(B(""), B("abc")));
}

TEST(Routines, Numbers)
{
    struct Case { const char* text; int expected; };
    const Case cases[] = {
        {"80", 80}, {"-5", -5}, {"+7", 7}, {"", 0}, {"-", 0}, {"12a", 0}, {" 1", 0},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}, {"2147483648", 0},
        {"99999999999999999999", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IntFromText(B(c.text)), c.expected) << '"' << c.text << '"';
    EXPECT_EQ(Int64FromText(B("9223372036854775807")), INT64_MAX);
    EXPECT_EQ(Int64FromText(B("-9223372036854775808")), INT64_MIN);
    EXPECT_EQ(Int64FromText(B("9223372036854775808")), 0);
    EXPECT_EQ(IntFromSubstring(B("Port=8081"), 6, 5), 8081);
    EXPECT_EQ(IntFromSubstring(B("Port=8081"), 20, 5), 0);
    EXPECT_EQ(IntFromSubstring(B("Port=8081"), 0, 5), 0);
    EXPECT_DOUBLE_EQ(FloatFromText(B("")), 0.0);
    EXPECT_DOUBLE_EQ(FloatFromText(B("1.25")), 1.25);
    EXPECT_DOUBLE_EQ(FloatFromText(B("-3e2")), -300.0);
    EXPECT_THROW(FloatFromText(B("1,5")), std::invalid_argument);
    EXPECT_THROW(FloatFromText(B("abc")), std::invalid_argument);
}

TEST(Routines, Switches)
{
    const QStringList params = {QStringLiteral("ServerProxiedPort=81"), QStringLiteral("Port=80"),
                                QStringLiteral("http"), QStringLiteral("IPAddress=10.0.0.5")};
    // The first parameter containing "Port=" is the proxied one; its characters after
    // the first five are no number.
    EXPECT_EQ(SwitchInt(QStringLiteral("Port"), params), 0);
    EXPECT_EQ(SwitchInt(QStringLiteral("Port"), {QStringLiteral("Port=80")}), 80);
    EXPECT_EQ(SwitchInt(QStringLiteral("Port"), {QStringLiteral("Port=123456")}), 12345);
    EXPECT_EQ(SwitchInt(QStringLiteral("Port"), {QStringLiteral("HTTP")}), 0);
    EXPECT_EQ(FindSwitch(QStringLiteral("HTTP"), params), 3);
    EXPECT_EQ(FindSwitch(QStringLiteral("Login"), params), 0);
    EXPECT_TRUE(HasSwitch(QStringLiteral("ipaddress"), params));
    EXPECT_FALSE(HasSwitch(QStringLiteral("Login"), params));
    EXPECT_EQ(SwitchValue(QStringLiteral("IPAddress"), params), QStringLiteral("10.0.0.5"));
    EXPECT_EQ(SwitchValue(QStringLiteral("HTTP"), params), QStringLiteral("http"));
    EXPECT_EQ(SwitchValue(QStringLiteral("Login"), params), QString());
    EXPECT_EQ(FindSwitch(QString(), params), 0);
}

TEST(Routines, StreamsAndPacking)
{
    const QByteArray bytes("a\0b\xff", 4);
    auto stream = StreamFromText(bytes);
    EXPECT_EQ(stream->pos(), 0);
    EXPECT_EQ(stream->readAll(), bytes);
    EXPECT_EQ(StreamToText(*stream), bytes);
    QBuffer other;
    TextToStream(bytes, other);
    EXPECT_EQ(other.pos(), 0);
    EXPECT_EQ(other.readAll(), bytes);

    const QByteArray packed = PackDouble(1.5);
    ASSERT_EQ(packed.size(), 9);
    EXPECT_EQ(packed, QByteArray::fromHex("05000000000000f83f"));
    EXPECT_DOUBLE_EQ(UnpackDouble(packed), 1.5);
    EXPECT_DOUBLE_EQ(UnpackDouble(packed.mid(1)), 1.5);           // the raw 8-byte form
    EXPECT_DOUBLE_EQ(UnpackDouble(QByteArray()), 0.0);
    EXPECT_DOUBLE_EQ(UnpackDouble(packed.left(8)), 0.0);          // 8 bytes starting 0x05
    EXPECT_DOUBLE_EQ(UnpackDouble(packed + 'x'), 0.0);
    EXPECT_EQ(UnpackInteger(QByteArray::fromHex("06feffffff")), -2);
    EXPECT_EQ(UnpackInteger(QByteArray::fromHex("05feffffff")), 0);
    EXPECT_EQ(UnpackInteger(QByteArray::fromHex("06feff")), 0);
}

TEST(Routines, FrameAndScramble)
{
    EXPECT_EQ(FrameText(B("abc")), QByteArray::fromHex("03000000") + "abc");
    EXPECT_EQ(FrameText(QByteArray()), QByteArray::fromHex("00000000"));
    const QByteArray s = ScrambleBytes(QByteArray::fromHex("00d5ff"));
    EXPECT_EQ(uint8_t(s[0]), ThinScrambleAmount);
    EXPECT_EQ(uint8_t(s[1]), uint8_t(0xd5 + ThinScrambleAmount));  // wraps modulo 256
    EXPECT_EQ(uint8_t(s[2]), uint8_t(0xff + ThinScrambleAmount));
}

TEST(Routines, HttpPost)
{
    struct Case { const char* address; const char* proxied; const char* port; const char* expected; };
    const Case cases[] = {
        {"127.0.0.1", "gate.example", "81",
         "POST http://gate.example:81/ HTTP/1.0\r\n"
         "Accept: */*\r\nAccept-Language: en-us\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\nUser-Agent: Mozilla/4.0 \r\n"
         "HOST: gate.example:81\r\nConnection: Keep-Alive\r\nContent-Length: 12\r\n\r\n"},
        {"127.0.0.1", "gate.example", "",
         "POST http://gate.example:/ HTTP/1.0\r\n"
         "Accept: */*\r\nAccept-Language: en-us\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\nUser-Agent: Mozilla/4.0 \r\n"
         "HOST: gate.example\r\nConnection: Keep-Alive\r\nContent-Length: 12\r\n\r\n"},
        {"", "", "",
         "POST THINHTTP / HTTP/1.0\r\n\r\n"
         "Accept: */*\r\nAccept-Language: en-us\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\nUser-Agent: Mozilla/4.0 \r\n"
         "Host: localhost\r\nConnection: Keep-Alive\r\nContent-Length: 12\r\n\r\n"},
    };
    for (const auto& c : cases) {
        const QByteArray h = BuildHttpPost(12, QString::fromUtf8(c.address),
                                           QString::fromUtf8(c.proxied), QString::fromUtf8(c.port));
        EXPECT_EQ(h, B(c.expected)) << c.address << "|" << c.proxied << "|" << c.port;
        EXPECT_EQ(BuildHttpRequest(B("0123456789ab"), QString::fromUtf8(c.address),
                                   QString::fromUtf8(c.proxied), QString::fromUtf8(c.port)),
                  h + "0123456789ab");
    }
}

TEST(Routines, Bits)
{
    uint32_t v = 0;
    for (int bit : {0, 5, 31}) {
        SetBit(v, bit);
        EXPECT_TRUE(TestBit(v, bit)) << bit;
    }
    EXPECT_EQ(v, 0x80000021u);
    ClearBit(v, 5);
    EXPECT_EQ(v, 0x80000001u);
    for (int bad : {-1, 32, 100}) {  // out of range: ignored, never undefined shifts
        SetBit(v, bad);
        ClearBit(v, bad);
        EXPECT_FALSE(TestBit(0xffffffffu, bad)) << bad;
    }
    EXPECT_EQ(v, 0x80000001u);
}

TEST(Routines, ReadServerAddress)
{
    QTemporaryDir dir;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    EXPECT_EQ(ReadServerAddress(), QString());
    {
        auto s = ThinServerSettings();
        s->setValue(QStringLiteral("Misc/IPForTesting"), QStringLiteral("10.1.2.3"));
    }
    EXPECT_EQ(ReadServerAddress(), QStringLiteral("10.1.2.3"));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Brevlin/ThinServer.ini"))));
}

}  // namespace
