#include "platform/zlib/ZlibStream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace qvn::zlib {

namespace {

/// One deflate state per thread, reset for each stream: making a state allocates and
/// clears a few hundred kilobytes, more than a short message costs to compress.  A reset
/// state writes the same bytes a new one would.
class TDeflater {
public:
    ~TDeflater()
    {
        if (FReady) deflateEnd(&FStream);
    }
    z_stream* At(int level)
    {
        if (FReady && FLevel == level && deflateReset(&FStream) == Z_OK) return &FStream;
        if (FReady) deflateEnd(&FStream);
        FReady = false;
        FStream = z_stream{};
        const int rc = deflateInit(&FStream, level);
        if (rc != Z_OK)
            throw EZlibError(TZlibFault::Deflate, "compression failed (zlib error " + std::to_string(rc) + ")");
        FReady = true;
        FLevel = level;
        return &FStream;
    }

private:
    z_stream FStream{};
    bool FReady = false;
    int FLevel = 0;
};

}  // namespace

QByteArray Deflate(const QByteArray& data, int level, const QByteArray& prefix)
{
    thread_local TDeflater deflater;
    z_stream* zs = deflater.At(level);
    const uLong bound = deflateBound(zs, static_cast<uLong>(data.size()));
    QByteArray out(prefix.size() + static_cast<qsizetype>(bound), Qt::Uninitialized);
    std::memcpy(out.data(), prefix.constData(), static_cast<size_t>(prefix.size()));
    zs->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs->avail_in = static_cast<uInt>(data.size());
    zs->next_out = reinterpret_cast<Bytef*>(out.data() + prefix.size());
    zs->avail_out = static_cast<uInt>(bound);
    const int rc = deflate(zs, Z_FINISH);
    if (rc != Z_STREAM_END)
        throw EZlibError(TZlibFault::Deflate, "compression failed (zlib error " + std::to_string(rc) + ")");
    out.resize(prefix.size() + static_cast<qsizetype>(zs->total_out));
    return out;
}

namespace {

/// One inflate state per thread, reset for each stream (see TDeflater).
struct TInflater {
    z_stream zs{};
    bool ready = false;
    ~TInflater()
    {
        if (ready) inflateEnd(&zs);
    }
    void Start()
    {
        if (ready) {
            if (inflateReset(&zs) == Z_OK) return;
            inflateEnd(&zs);
            ready = false;
        }
        zs = z_stream{};
        if (inflateInit(&zs) != Z_OK) throw EZlibError(TZlibFault::Start, "inflate could not start");
        ready = true;
    }
};

}  // namespace

QByteArray Inflate(const char* data, qsizetype size, qint64 cap, const std::function<bool(qint64)>& grow)
{
    thread_local TInflater z;
    z.Start();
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
