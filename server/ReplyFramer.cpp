/*
 * Packs reply messages into one output buffer, each behind a 4-byte length with the lowest byte
 * first, and deflates those that PayloadWorthDeflating picks. One zlib stream lives as long as the
 * object and is reset for each compressed message, so each can be inflated by itself. Add appends
 * a frame; Clear empties the buffer between batches.
 */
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

TReplyFramer::~TReplyFramer() { deflateEnd(&FStream); }

void TReplyFramer::Add(const QByteArray& message)
{
    if (!PayloadWorthDeflating(message)) {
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
    // Room for 4 length bytes, the Z marker and zlib's worst case, so one deflate call can finish.
    FOut.resize(start + 5 + bound);
    char* base = FOut.data() + start;
    base[4] = 'Z';
    FStream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(message.constData()));
    FStream.avail_in = static_cast<uInt>(message.size());
    FStream.next_out = reinterpret_cast<Bytef*>(base + 5);
    FStream.avail_out = static_cast<uInt>(bound);
    const int rc = deflate(&FStream, Z_FINISH);
    if (rc != Z_STREAM_END) {
        // Cuts off the partial frame; messages added earlier stay whole.
        FOut.resize(start);
        throw EThinFrameError("compression failed (zlib error " + std::to_string(rc) + ")");
    }
    // The length counts the marker but not itself: 100 compressed bytes give n = 101 and a frame
    // of 105.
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
