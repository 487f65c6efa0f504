#include "platform/zlib/ZlibStream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace qvn::zlib {

QByteArray Deflate(const QByteArray& data, int level, const QByteArray& prefix)
{
    uLongf bound = compressBound(static_cast<uLong>(data.size()));
    QByteArray out(prefix.size() + static_cast<qsizetype>(bound), Qt::Uninitialized);
    std::memcpy(out.data(), prefix.constData(), static_cast<size_t>(prefix.size()));
    const int rc = compress2(reinterpret_cast<Bytef*>(out.data() + prefix.size()), &bound,
                             reinterpret_cast<const Bytef*>(data.constData()), static_cast<uLong>(data.size()), level);
    if (rc != Z_OK)
        throw EZlibError(TZlibFault::Deflate, "compression failed (zlib error " + std::to_string(rc) + ")");
    out.resize(prefix.size() + static_cast<qsizetype>(bound));
    return out;
}

namespace {

/// inflateEnd on every way out.
struct TInflater {
    z_stream zs{};
    TInflater()
    {
        if (inflateInit(&zs) != Z_OK) throw EZlibError(TZlibFault::Start, "inflate could not start");
    }
    ~TInflater() { inflateEnd(&zs); }
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;
};

}  // namespace

QByteArray Inflate(const char* data, qsizetype size, qint64 cap, const std::function<bool(qint64)>& grow)
{
    TInflater z;
    z.zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.zs.avail_in = static_cast<uInt>(std::max<qsizetype>(size, 0));
    const auto tooLarge = [&] {
        return EZlibError(TZlibFault::TooLarge, "inflated data exceeds the cap of " + std::to_string(cap) + " bytes");
    };
    const auto refused = [] { return EZlibError(TZlibFault::NoMemory, "no memory is free for inflating now"); };
    // Text shrinks about 4 to 10 times; start there and grow.  One byte beyond the cap is
    // room to notice an overflow, so that exactly cap bytes are still taken.
    const qint64 limit = std::max<qint64>(cap, 0) + 1;
    qint64 capacity = std::min<qint64>(limit, std::max<qint64>(4096, qint64(size) * 4));
    if (grow && !grow(capacity)) throw refused();
    QByteArray out;
    out.resize(capacity);
    while (true) {
        if (z.zs.total_out >= static_cast<uLong>(out.size())) {
            if (out.size() >= limit) throw tooLarge();
            const qint64 next = std::min<qint64>(limit, out.size() * 2);
            if (grow && !grow(next - out.size())) throw refused();
            out.resize(next);
        }
        z.zs.next_out = reinterpret_cast<Bytef*>(out.data() + z.zs.total_out);
        z.zs.avail_out = static_cast<uInt>(out.size() - z.zs.total_out);
        const int rc = inflate(&z.zs, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) break;
        if (rc == Z_BUF_ERROR && z.zs.avail_in == 0)
            throw EZlibError(TZlibFault::Truncated, "compressed stream is truncated");
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            throw EZlibError(TZlibFault::Corrupt, z.zs.msg ? z.zs.msg : ("zlib error " + std::to_string(rc)));
    }
    if (static_cast<qint64>(z.zs.total_out) >= limit) throw tooLarge();
    out.resize(static_cast<qsizetype>(z.zs.total_out));
    return out;
}

}  // namespace qvn::zlib
