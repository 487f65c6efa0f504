#include "ThinFrame.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {
// An HTTP response header never comes near this; more without its blank line is garbage.
constexpr qint64 kMaxHttpHeader = 64 * 1024;
}  // namespace

QByteArray CompressPayload(const QByteArray& text, int level)
{
    uLongf bound = compressBound(static_cast<uLong>(text.size()));
    QByteArray out(static_cast<qsizetype>(bound) + 1, Qt::Uninitialized);
    out[0] = 'Z';
    const int rc = compress2(reinterpret_cast<Bytef*>(out.data() + 1), &bound,
                             reinterpret_cast<const Bytef*>(text.constData()),
                             static_cast<uLong>(text.size()), level);
    if (rc != Z_OK)
        throw EThinFrameError("compression failed (zlib error " + std::to_string(rc) + ")");
    out.resize(static_cast<qsizetype>(bound) + 1);
    return out;
}

QByteArray DecompressPayload(const QByteArray& payload, qint64 cap, const std::function<bool(qint64)>& grow)
{
    if (payload.isEmpty() || payload[0] != 'Z')
        return payload;
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (inflateInit(&zs) != Z_OK)
        throw EThinFrameError("inflate could not start");
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(payload.constData() + 1));
    zs.avail_in = static_cast<uInt>(payload.size() - 1);
    QByteArray out;
    // Compressed text rows shrink about 4 to 10 times; start there and grow.
    // One byte beyond the cap is room to notice an overflow, so that a payload of
    // exactly cap bytes is still taken.
    const qint64 limit = std::max<qint64>(cap, 0) + 1;
    qint64 capacity = std::min<qint64>(limit, std::max<qint64>(4096, (payload.size() - 1) * 4));
    const auto refused = [&] {
        inflateEnd(&zs);
        return EThinFrameError("no memory is free for inflating the payload now; try again");
    };
    if (grow && !grow(capacity))
        throw refused();
    out.resize(capacity);
    int rc = Z_OK;
    const auto tooLarge = [&] {
        inflateEnd(&zs);
        return EThinFrameError("inflated payload exceeds the frame cap of " +
                               std::to_string(cap) + " bytes");
    };
    while (true) {
        if (zs.total_out >= static_cast<uLong>(out.size())) {
            if (out.size() >= limit)
                throw tooLarge();
            const qint64 next = std::min<qint64>(limit, out.size() * 2);
            if (grow && !grow(next - out.size()))
                throw refused();
            out.resize(next);
        }
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + zs.total_out);
        zs.avail_out = static_cast<uInt>(out.size() - zs.total_out);
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc == Z_STREAM_END)
            break;
        if (rc == Z_BUF_ERROR && zs.avail_in == 0) {
            inflateEnd(&zs);
            throw EThinFrameError("payload does not inflate: compressed stream is truncated");
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            const std::string msg = zs.msg ? zs.msg : ("zlib error " + std::to_string(rc));
            inflateEnd(&zs);
            throw EThinFrameError("payload does not inflate: " + msg);
        }
    }
    if (static_cast<qint64>(zs.total_out) >= limit)
        throw tooLarge();
    out.resize(static_cast<qsizetype>(zs.total_out));
    inflateEnd(&zs);
    return out;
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
