#include "ThinNet/wire/ThinStringLine.h"

#include <QList>
#include <QtEndian>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

int32_t Int32At(const QByteArray& b, int offset)
{
    return qFromLittleEndian<int32_t>(b.constData() + offset);
}

// A received message as the server would build it.
TThinStringLine Received(const QList<QByteArray>& fields, int token = ttCodedMessage)
{
    TThinStringLine out;
    out.SetToken(token);
    for (const auto& f : fields)
        out.AddField(f);
    TThinStringLine in;
    in.SetText(out.PrependHeader());
    return in;
}

TEST(StringLine, EmptyMessageIsTheHeaderAlone)
{
    TThinStringLine m;
    m.SetToken(ttEndWait);
    m.SetDatasetId(-1);
    const QByteArray text = m.PrependHeader();
    ASSERT_EQ(text.size(), 50);
    EXPECT_EQ(uint8_t(text[0]), 4);
    EXPECT_EQ(Int32At(text, 1), -1);
    EXPECT_EQ(text.mid(5), QByteArray(45, '\0'));
}

TEST(StringLine, DescriptorsAndDataPart)
{
    TThinStringLine m;
    m.SetToken(ttCodedMessage);
    m.SetDatasetId(7);
    m.AddField("AB", lfString);
    m.AddField(12);
    const QByteArray text = m.PrependHeader();
    ASSERT_EQ(text.size(), 54);
    EXPECT_EQ(uint8_t(text[0]), 15);
    EXPECT_EQ(Int32At(text, 1), 7);
    struct D { int type, start, end; };
    const D expected[] = {{0, 1, 3}, {6, 3, 5}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    for (int i = 0; i < 5; ++i) {
        const int at = 5 + 9 * i;
        EXPECT_EQ(uint8_t(text[at]), expected[i].type) << "descriptor " << i + 1;
        EXPECT_EQ(Int32At(text, at + 1), expected[i].start) << "descriptor " << i + 1;
        EXPECT_EQ(Int32At(text, at + 5), expected[i].end) << "descriptor " << i + 1;
    }
    EXPECT_EQ(text.mid(50), QByteArray("AB12"));
    // Sending empties the message: the next send is a bare header.
    EXPECT_EQ(m.PrependHeader().size(), 50);
}

TEST(StringLine, ReadingWrapsToTheFirstField)
{
    TThinStringLine five = Received({"1", "2", "3", "4", "5"});
    for (const char* f : {"1", "2", "3", "4", "5", "1"})
        EXPECT_EQ(five.ReadFieldText(), QByteArray(f));

    TThinStringLine two = Received({"a", "b"});
    for (const char* f : {"a", "b", "a"})
        EXPECT_EQ(two.ReadFieldText(), QByteArray(f));
}

TEST(StringLine, EmptyFieldDoesNotStopReading)
{
    TThinStringLine m = Received({"", "x", ""});
    EXPECT_EQ(m.FieldCount(), 3);
    EXPECT_EQ(m.ReadFieldText(), QByteArray());
    EXPECT_EQ(m.ReadFieldText(), QByteArray("x"));
    EXPECT_EQ(m.ReadFieldText(), QByteArray());
    EXPECT_EQ(m.ReadFieldText(), QByteArray());  // back to the first
}

TEST(StringLine, IntegersAndStreams)
{
    TThinStringLine out;
    out.SetToken(ttCodedStream);
    out.AddField(-5);
    out.AddField(QByteArray("\x00\x01\xff", 3), lfStream);
    out.AddField("no number");
    TThinStringLine in;
    in.SetText(out.PrependHeader());
    EXPECT_EQ(in.Token(), ttCodedStream);
    EXPECT_EQ(in.ReadFieldInteger(), -5);
    EXPECT_EQ(in.ReadFieldStream(), QByteArray("\x00\x01\xff", 3));
    EXPECT_THROW(in.ReadFieldInteger(), std::invalid_argument);
}

TEST(StringLine, FieldErrorsKeepTheFieldsAdded)
{
    TThinStringLine m;
    for (int i = 0; i < 5; ++i)
        m.AddField(QByteArray::number(i));
    try {
        m.AddField("six");
        FAIL() << "a sixth field was taken";
    } catch (const EStringLineException& e) {
        EXPECT_STREQ(e.what(), "ThinSTRINGLINE ERROR: Sending more the MaxFields!  Server & "
                               "client may need to be rebuilt.");
    }
    for (int bad : {4, 5, 7, 255}) {
        TThinStringLine b;
        b.AddField("kept");
        try {
            b.AddField("x", bad);
            FAIL() << "type " << bad << " was taken";
        } catch (const EStringLineException& e) {
            EXPECT_STREQ(e.what(), "ThinSTRINGLINE ERROR: Bad DataType.") << bad;
        }
        EXPECT_EQ(b.PrependHeader().mid(50), QByteArray("kept")) << bad;
    }
    EXPECT_EQ(m.PrependHeader().mid(50), QByteArray("01234"));
}

TEST(StringLine, TokenRange)
{
    TThinStringLine m;
    m.SetToken(53);
    try {
        m.SetToken(54);
        FAIL();
    } catch (const EStringLineException& e) {
        EXPECT_STREQ(e.what(), "BAD TOKEN VALUE");
    }
    EXPECT_THROW(m.SetToken(-1), EStringLineException);
    EXPECT_EQ(m.Token(), 53);

    // A received token is only tested when it is read.
    QByteArray text(50, '\0');
    text[0] = char(54);
    TThinStringLine in;
    ASSERT_NO_THROW(in.SetText(text));
    EXPECT_THROW(in.Token(), EStringLineException);
}

TEST(StringLine, MalformedReceivedTexts)
{
    TThinStringLine good;
    good.SetToken(ttChatMessage);
    good.AddField("hello");
    const QByteArray valid = good.PrependHeader();

    struct Case { const char* name; QByteArray text; };
    auto withDescriptor = [&](int32_t start, int32_t end) {
        QByteArray t = valid;
        qToLittleEndian(start, t.data() + 6);
        qToLittleEndian(end, t.data() + 10);
        return t;
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"49 bytes", valid.left(49)},
        {"end past the data", withDescriptor(1, 7)},
        {"end before start", withDescriptor(3, 2)},
        {"negative start", withDescriptor(-4, 2)},
        {"huge end", withDescriptor(1, 0x7fffffff)},
        {"truncated data", valid.left(52)},
    };
    for (const auto& c : cases) {
        TThinStringLine m;
        EXPECT_THROW(m.SetText(c.text), EStringLineException) << c.name;
    }
    TThinStringLine ok;
    ok.SetText(valid);
    EXPECT_EQ(ok.ReadFieldText(), QByteArray("hello"));
}

}  // namespace
