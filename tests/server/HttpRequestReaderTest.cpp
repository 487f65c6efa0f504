#include "server/HttpRequestReader.h"

#include <gtest/gtest.h>

namespace {

QByteArray Request(const QByteArray& line, const QByteArray& body, bool blankBeforeHeaders)
{
    return line + "\r\n" + (blankBeforeHeaders ? "\r\n" : "") + "Host: localhost\r\ncontent-length: " +
           QByteArray::number(body.size()) + "\r\nConnection: Keep-Alive\r\n\r\n" + body;
}

// Requests split anywhere, or several in one read, come out whole and in order.
TEST(HttpRequestReader, ReassemblesRequests)
{
    const QByteArray a = Request("POST THINHTTP / HTTP/1.0", QByteArray("\x02\0\0\0ab", 6), true);
    const QByteArray b = Request("POST http://10.0.0.1:81/ HTTP/1.0", "", false);
    const QByteArray c = Request("POST http://host/ HTTP/1.1", "xyz", false);
    for (int chunk : {1, 3, 7, 1000}) {
        THttpRequestReader reader(100);
        const QByteArray all = a + b + c;
        std::vector<QByteArray> bodies;
        for (qsizetype i = 0; i < all.size(); i += chunk) {
            reader.Append(all.mid(i, chunk));
            QByteArray body;
            std::string error;
            THttpRequestReader::Result r;
            while ((r = reader.Next(body, error)) == THttpRequestReader::Ready)
                bodies.push_back(body);
            ASSERT_NE(r, THttpRequestReader::Bad) << "chunk " << chunk << ": " << error;
        }
        ASSERT_EQ(bodies.size(), 3u) << "chunk " << chunk;
        EXPECT_EQ(bodies[0], QByteArray("\x02\0\0\0ab", 6));
        EXPECT_EQ(bodies[1], "");
        EXPECT_EQ(bodies[2], "xyz");
    }
}

TEST(HttpRequestReader, RefusesWhatIsNoRequestOfOurs)
{
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"GET", "GET / HTTP/1.0\r\n\r\n"},
        {"no version", "POST http://h/\r\n\r\n"},
        {"no length", "POST http://h/ HTTP/1.0\r\nHost: h\r\n\r\n"},
        {"bad length", "POST http://h/ HTTP/1.0\r\nContent-Length: 1x\r\n\r\n"},
        {"body above the cap", "POST http://h/ HTTP/1.0\r\nContent-Length: 101\r\n\r\n"},
        {"endless header", "POST http://h/ HTTP/1.0\r\nX: " + QByteArray(70000, 'a')},
    };
    for (const auto& [name, bytes] : cases) {
        THttpRequestReader reader(100);
        reader.Append(bytes);
        QByteArray body;
        std::string error;
        EXPECT_EQ(reader.Next(body, error), THttpRequestReader::Bad) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
}

}  // namespace

namespace {

// A header that arrives a byte at a time is read as it comes: it waits for more until it
// passes the header limit, and is refused at that byte.
TEST(HttpRequestReader, HeaderInSingleBytesWaitsUntilTheLimit)
{
    const QByteArray head = "POST http://h/ HTTP/1.0\r\nX: ";
    THttpRequestReader reader(100);
    QByteArray body;
    std::string error;
    qsizetype refusedAt = -1;
    for (qsizetype i = 0; i < 70000 && refusedAt < 0; ++i) {
        reader.Append(i < head.size() ? head.mid(i, 1) : QByteArray("a"));
        const auto r = reader.Next(body, error);
        if (r == THttpRequestReader::Bad)
            refusedAt = i + 1;
        else
            ASSERT_EQ(r, THttpRequestReader::NeedMore) << i;
    }
    EXPECT_EQ(refusedAt, 64 * 1024 + 1);
    EXPECT_EQ(error, "HTTP header too long");
}

}  // namespace
