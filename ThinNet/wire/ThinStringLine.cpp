/*
 * Builds and takes apart one wire message in a single object, with the same descriptors, data
 * buffer and field counter serving both directions. A sender sets the token, adds fields and calls
 * PrependHeader, which turns them into header plus data. A receiver hands a payload to SetText,
 * which checks the descriptors, and then reads the fields in order. FFresh marks where one message
 * ends: the next AddField drops the held data and starts a new data part.
 */
#include "ThinStringLine.h"

#include <cstring>

namespace {

const char* const kBadToken = "BAD TOKEN VALUE";
const char* const kTooManyFields =
    "ThinSTRINGLINE ERROR: Sending more the MaxFields!  Server & client may need to be rebuilt.";
const char* const kBadDataType = "ThinSTRINGLINE ERROR: Bad DataType.";

// Written byte by byte, so the layout is little-endian on every host: 300 becomes 2C 01 00 00.
void PutInt32(char* p, int32_t v)
{
    const uint32_t u = static_cast<uint32_t>(v);
    p[0] = static_cast<char>(u & 0xFF);
    p[1] = static_cast<char>((u >> 8) & 0xFF);
    p[2] = static_cast<char>((u >> 16) & 0xFF);
    p[3] = static_cast<char>((u >> 24) & 0xFF);
}

int32_t GetInt32(const char* p)
{
    // Read as unsigned bytes, since a signed char of 0x80 or above would be sign-extended and
    // spill into the higher bytes of the OR.
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                                (static_cast<uint32_t>(b[2]) << 16) |
                                (static_cast<uint32_t>(b[3]) << 24));
}

bool ValidFieldType(int type)
{
    return type == lfString || type == lfStrings || type == lfStrings2 || type == lfStream ||
           type == lfInteger;
}

}  // namespace

bool TokenWaitsForReply(int token)
{
    switch (token) {
    case ttOpenQuery:
    case ttLogin:
    case ttProviderRequest:
    case ttOpenStoredProc:
    case ttExecSQL:
    case ttApplyTransaction:
    case ttFetchPacket:
    case ttServerApplyUpdates:
    case ttOpenQueryPassThrough:
        return true;
    default:
        return false;
    }
}

TThinStringLine::TThinStringLine() { Clear(); }

int TThinStringLine::Token() const
{
    if (FToken < TokenMin || FToken > TokenMax)
        throw EStringLineException(kBadToken);
    return FToken;
}

void TThinStringLine::SetToken(int token)
{
    if (token < TokenMin || token > TokenMax)
        throw EStringLineException(kBadToken);
    FToken = token;
}

void TThinStringLine::AddField(const QByteArray& value, int type)
{
    // Packing, receiving and Clear all leave FFresh set, so old descriptors must go before the
    // first new field is placed.
    if (FFresh) {
        FData.clear();
        FBase = 0;
        for (auto& d : FDesc)
            d = Descriptor{};
        FFieldCounter = 0;
        FFresh = false;
    }
    if (FFieldCounter >= MaxFields)
        throw EStringLineException(kTooManyFields);
    if (!ValidFieldType(type))
        throw EStringLineException(kBadDataType);
    Descriptor& d = FDesc[FFieldCounter];
    d.type = static_cast<uint8_t>(type);
    // Positions are 1-based and end is exclusive: "abc" then "42" give 1 to 4 and 4 to 6. An empty
    // field has start equal to end, but its non-zero start still tells it from an unused
    // descriptor.
    d.start = static_cast<int32_t>(FData.size()) + 1;
    FData.append(value);
    d.end = static_cast<int32_t>(FData.size()) + 1;
    ++FFieldCounter;
}

void TThinStringLine::AddField(int64_t value)
{
    // Integers travel as decimal text, which ReadFieldInteger parses back.
    AddField(QByteArray::number(static_cast<qlonglong>(value)), lfInteger);
}

QByteArray TThinStringLine::PrependHeader()
{
    if (FFresh) {  // a message with no fields: all descriptors zero
        FData.clear();
        FBase = 0;
        for (auto& d : FDesc)
            d = Descriptor{};
    }
    QByteArray out(HeaderSize, '\0');
    char* h = out.data();
    h[0] = static_cast<char>(FToken);
    PutInt32(h + 1, FDatasetId);
    for (int i = 0; i < MaxFields; ++i) {
        // One token byte and four dataset bytes come first, then 9 bytes per field, so the third
        // descriptor stands at offset 23.
        char* p = h + 5 + i * 9;
        p[0] = static_cast<char>(FDesc[i].type);
        PutInt32(p + 1, FDesc[i].start);
        PutInt32(p + 5, FDesc[i].end);
    }
    out.append(FData);
    // Token and dataset number stay, so the next message inherits them unless they are set again.
    FData.clear();
    FFieldCounter = 0;
    FFresh = true;
    return out;
}

void TThinStringLine::SetText(QByteArray text)
{
    if (text.size() < HeaderSize)
        throw EStringLineException("message shorter than its header (" +
                                   std::to_string(text.size()) + " bytes)");
    const char* h = text.constData();
    // Parsed into a local array first, so a refused text leaves the message as it was.
    Descriptor desc[MaxFields];
    const int64_t dataLen = text.size() - HeaderSize;
    for (int i = 0; i < MaxFields; ++i) {
        const char* p = h + 5 + i * 9;
        desc[i].type = static_cast<uint8_t>(p[0]);
        desc[i].start = GetInt32(p + 1);
        desc[i].end = GetInt32(p + 5);
        if (desc[i].start == 0)
            continue;
        // With 10 data bytes, end may be at most 11, one past the last byte.
        if (desc[i].start < 1 || desc[i].end < desc[i].start ||
            static_cast<int64_t>(desc[i].end) - 1 > dataLen)
            throw EStringLineException("field " + std::to_string(i + 1) +
                                       " lies outside the message");
    }
    // The token is not range-checked here: a received 200 is kept and raises only when Token() is
    // called.
    FToken = static_cast<unsigned char>(h[0]);
    FDatasetId = GetInt32(h + 1);
    std::memcpy(FDesc, desc, sizeof desc);
    FData = std::move(text);
    FBase = HeaderSize;
    FFieldCounter = 0;
    FFresh = true;
}

QByteArray TThinStringLine::ReadFieldText() { return ReadFieldView().toByteArray(); }

QByteArrayView TThinStringLine::ReadFieldView()
{
    if (FFieldCounter < 0 || FFieldCounter >= MaxFields)
        FFieldCounter = 0;
    const Descriptor& d = FDesc[FFieldCounter];
    QByteArrayView result;
    // Bounds are tested again because PrependHeader empties FData but leaves the descriptors
    // standing; such a read gives an empty view.
    if (d.start > 0 && d.end >= d.start && d.end - 1 <= FData.size() - FBase)
        result = QByteArrayView(FData.constData() + FBase + d.start - 1, d.end - d.start);
    ++FFieldCounter;
    // After the last used field the counter wraps to the first, so further reads start over
    // instead of failing.
    if (FFieldCounter >= MaxFields || FDesc[FFieldCounter].start == 0)
        FFieldCounter = 0;
    return result;
}

int64_t TThinStringLine::ReadFieldInteger()
{
    // The field counts as read even when the parse below raises.
    const QByteArray text = ReadFieldText();
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw std::invalid_argument("'" + text.toStdString() + "' is not a valid integer value");
    return v;
}

int TThinStringLine::FieldCount() const
{
    int n = 0;
    while (n < MaxFields && FDesc[n].start != 0)
        ++n;
    return n;
}

void TThinStringLine::Clear()
{
    FToken = 0;
    FDatasetId = 0;
    FData.clear();
    FBase = 0;
    for (auto& d : FDesc)
        d = Descriptor{};
    FFieldCounter = 0;
    FFresh = true;
}
