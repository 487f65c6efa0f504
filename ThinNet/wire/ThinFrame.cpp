#include "ThinFrame.h"

#include "platform/zlib/ZlibStream.h"

#include <algorithm>
#include <cstring>

namespace {
// An HTTP response header never comes near this; more without its blank line is garbage.
constexpr qint64 kMaxHttpHeader = 64 * 1024;

/// Whether deflating the text is worth its time (shorter texts always are).
bool PayloadShrinks(const QByteArray& text)
{
    if (text.size() < kPayloadProbeFromBytes)
        return true;
    // Samples spread over the text: a stored safety sheet is one long run of deflated
    // bytes and fills nearly every sample; rows of text shrink several times in each.
    constexpr int kSamples = 4;
    const qsizetype step = text.size() / kSamples;
    const qsizetype length = std::min(kPayloadProbeBytes, step);
    qint64 in = 0, packed = 0;
    try {
        for (int i = 0; i < kSamples; ++i) {
            const QByteArray sample = QByteArray::fromRawData(text.constData() + i * step + (step - length) / 2, length);
            packed += qvn::zlib::Deflate(sample, 1).size();
            in += length;
        }
    } catch (const qvn::zlib::EZlibError&) {
        return true;  // the real deflate will say what is wrong
    }
    return packed * 100 < in * kPayloadProbeMaxPercent;
}

}  // namespace

bool PayloadWorthDeflating(const QByteArray& text)
{
    return text.size() >= kPayloadDeflateFromBytes && PayloadShrinks(text);
}

QByteArray CompressPayload(const QByteArray& text, int level)
{
    try {
        return qvn::zlib::Deflate(text, level, QByteArrayLiteral("Z"));
    } catch (const qvn::zlib::EZlibError& e) {
        throw EThinFrameError(e.what());
    }
}

QByteArray DecompressPayload(const QByteArray& payload, qint64 cap, const std::function<bool(qint64)>& grow)
{
    if (payload.isEmpty() || payload[0] != 'Z')
        return payload;
    using qvn::zlib::TZlibFault;
    try {
        return qvn::zlib::Inflate(payload.constData() + 1, payload.size() - 1, cap, grow);
    } catch (const qvn::zlib::EZlibError& e) {
        switch (e.Kind) {
        case TZlibFault::TooLarge:
            throw EThinFrameError("inflated payload exceeds the frame cap of " + std::to_string(cap) + " bytes");
        case TZlibFault::NoMemory:
            throw EThinFrameError("no memory is free for inflating the payload now; try again");
        case TZlibFault::Truncated:
        case TZlibFault::Corrupt:
            throw EThinFrameError(std::string("payload does not inflate: ") + e.what());
        default:
            throw EThinFrameError(e.what());
        }
    }
}

void TThinFrameReader::Append(const QByteArray& bytes)
{
    // Drop the consumed prefix before it grows past what is still to be read.
    if (FPos > 0 && FPos >= FBuffer.size() - FPos) {
        FBuffer.remove(0, FPos);
        FPos = 0;
    }
    FBuffer.append(bytes);
}

TThinFrameReader::Result TThinFrameReader::Next(QByteArray& payload, bool stripHttpResponse)
{
    payload.clear();
    while (true) {
        const qint64 avail = FBuffer.size() - FPos;
        if (avail < 4)
            return NeedMore;
        const char* p = FBuffer.constData() + FPos;
        if (stripHttpResponse && std::memcmp(p, "HTTP", 4) == 0) {
            const qsizetype end = FBuffer.indexOf("\r\n\r\n", FPos);
            if (end < 0)
                return avail > kMaxHttpHeader ? TooLarge : NeedMore;
            FPos = end + 4;
            continue;
        }
        const auto* b = reinterpret_cast<const unsigned char*>(p);
        const quint32 n = static_cast<quint32>(b[0]) | (static_cast<quint32>(b[1]) << 8) |
                          (static_cast<quint32>(b[2]) << 16) | (static_cast<quint32>(b[3]) << 24);
        if (static_cast<qint64>(n) > FCap)
            return TooLarge;
        if (avail < static_cast<qint64>(n) + 4)
            return NeedMore;
        payload = FBuffer.mid(FPos + 4, n);
        FPos += static_cast<qint64>(n) + 4;
        if (FPos == FBuffer.size()) {
            FBuffer.clear();
            FPos = 0;
        }
        return FrameReady;
    }
}
