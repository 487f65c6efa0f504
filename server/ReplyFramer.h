#pragma once
// Turns reply messages into wire bytes ('Z' + zlib payloads, each behind its 4-byte
// length) with one deflate stream and one output buffer kept for the connection's
// life: a fresh deflate state per message costs more than a small reply itself
// (hundreds of KiB allocated, zeroed and given back to the kernel each time).  A long
// message that samples show will not shrink (a stored safety sheet is deflated already)
// goes out plain, as a short one does: the client takes a payload without the 'Z' as it is.

#include <QByteArray>

#include <zlib.h>

class TReplyFramer {
public:
    explicit TReplyFramer(int level);
    ~TReplyFramer();
    TReplyFramer(const TReplyFramer&) = delete;
    TReplyFramer& operator=(const TReplyFramer&) = delete;

    /// Starts a new batch of frames; the bytes of the last batch are dropped.
    void Clear();
    /// Appends `message` compressed and framed.
    void Add(const QByteArray& message);
    /// The frames added since Clear, ready to send in one go.
    const QByteArray& Bytes() const { return FOut; }

private:
    z_stream FStream{};
    QByteArray FOut;
};
