#include "ReplyFramer.h"

#include "ServerTuning.h"
#include "ThinNet/wire/ThinFrame.h"

#include <algorithm>
#include <string>

namespace {
// The buffer is kept between batches so that large results do not map and unmap fresh
// memory each time; one beyond this is handed back so an idle connection does not sit on it.
constexpr qsizetype kKeepBytes = 32 << 20;
}  // namespace

TReplyFramer::TReplyFramer(int level)
{
    if (deflateInit(&FStream, level) != Z_OK)
        throw EThinFrameError("compression could not start");
    FOut.reserve(64 * 1024);
}

TReplyFramer::~TReplyFramer()
{
    if (FProbeReady)
        deflateEnd(&FProbe);
    deflateEnd(&FStream);
}

bool TReplyFramer::Shrinks(const QByteArray& message)
{
    if (message.size() < kReplyProbeFromBytes)
        return true;
    // Made on the first long reply: most connections never send one.
    if (!FProbeReady && deflateInit(&FProbe, 1) != Z_OK)
        return true;
    FProbeReady = true;
    // Samples spread over the message: a stored safety sheet is one long run of deflated
    // bytes and fills nearly every sample; rows of text shrink several times in each.
    constexpr int kSamples = 4;
    const qsizetype step = message.size() / kSamples;
    const qsizetype length = std::min<qsizetype>(kReplyProbeBytes, step);
    QByteArray out(static_cast<qsizetype>(deflateBound(&FProbe, static_cast<uLong>(length))), Qt::Uninitialized);
    qint64 in = 0, packed = 0;
    for (int i = 0; i < kSamples; ++i) {
        deflateReset(&FProbe);
        FProbe.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(message.constData() + i * step + (step - length) / 2));
        FProbe.avail_in = static_cast<uInt>(length);
        FProbe.next_out = reinterpret_cast<Bytef*>(out.data());
        FProbe.avail_out = static_cast<uInt>(out.size());
        if (deflate(&FProbe, Z_FINISH) != Z_STREAM_END)
            return true;  // the real deflate will say what is wrong
        in += length;
        packed += static_cast<qint64>(FProbe.total_out);
    }
    return packed * 100 < in * kReplyProbeMaxPercent;
}

void TReplyFramer::Add(const QByteArray& message)
{
    if (message.size() < kReplyCompressMinBytes || !Shrinks(message)) {
        const auto n = static_cast<quint32>(message.size());
        char length[4];
        for (int i = 0; i < 4; ++i)
            length[i] = static_cast<char>((n >> (8 * i)) & 0xff);
        FOut.append(length, 4);
        FOut.append(message);
        return;
    }
    deflateReset(&FStream);
    const qsizetype start = FOut.size();
    const qsizetype bound = static_cast<qsizetype>(deflateBound(&FStream, static_cast<uLong>(message.size())));
    FOut.resize(start + 5 + bound);
    char* base = FOut.data() + start;
    base[4] = 'Z';
    FStream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(message.constData()));
    FStream.avail_in = static_cast<uInt>(message.size());
    FStream.next_out = reinterpret_cast<Bytef*>(base + 5);
    FStream.avail_out = static_cast<uInt>(bound);
    const int rc = deflate(&FStream, Z_FINISH);
    if (rc != Z_STREAM_END) {
        FOut.resize(start);
        throw EThinFrameError("compression failed (zlib error " + std::to_string(rc) + ")");
    }
    const auto n = static_cast<quint32>(1 + FStream.total_out);
    for (int i = 0; i < 4; ++i)
        base[i] = static_cast<char>((n >> (8 * i)) & 0xff);
    FOut.resize(start + 4 + n);
}

void TReplyFramer::Clear()
{
    if (FOut.capacity() > kKeepBytes)
        FOut = QByteArray();
    else
        FOut.resize(0);
}
