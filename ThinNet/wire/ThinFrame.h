#pragma once
// Framing of wire messages: 'Z' + zlib compression, the 32-bit length prefix, the
// HTTP/1.0 POST wrapping, and the reassembly of frames from a byte stream.

#include <QByteArray>
#include <functional>
#include <stdexcept>
#include <string>

/// A frame or payload that cannot be taken (too large, not inflatable).
class EThinFrameError : public std::runtime_error {
public:
    explicit EThinFrameError(const std::string& msg) : std::runtime_error(msg) {}
};

constexpr qint64 DefaultFrameCap = 64LL * 1024 * 1024;

/// Payloads from this size on are sampled before they are deflated (four samples of
/// kPayloadProbeBytes at level 1, well under a millisecond) and go out plain when the
/// samples keep more than kPayloadProbeMaxPercent of their size: deflating a stored
/// sheet's megabytes again costs some 20 ms a megabyte on each side and saves nothing.
constexpr qsizetype kPayloadProbeFromBytes = 256 * 1024;
constexpr qsizetype kPayloadProbeBytes = 16 * 1024;
constexpr int kPayloadProbeMaxPercent = 90;

/// Payloads shorter than this go out as they are, requests and replies alike (a message
/// starts with its token, 0..53, never 'Z', so the peer tells them apart): resetting the
/// deflate stream costs more than the few bytes it would save on a one-row message.
constexpr qsizetype kPayloadDeflateFromBytes = 512;

/// Whether a payload goes out deflated: long enough to gain, and shrinking.
bool PayloadWorthDeflating(const QByteArray& text);

/// 'Z' followed by the zlib stream of the text at the given level.
QByteArray CompressPayload(const QByteArray& text, int level = -1 /* Z_DEFAULT_COMPRESSION */);
/// A payload starting with 'Z' is inflated (never beyond cap bytes, else EThinFrameError);
/// any other payload is returned unchanged.  `grow`, when given, is asked before the
/// output buffer grows by that many bytes; false stops with EThinFrameError.
QByteArray DecompressPayload(const QByteArray& payload, qint64 cap = DefaultFrameCap,
                             const std::function<bool(qint64 bytes)>& grow = {});

/// Cuts frames out of a growing receive buffer.  Each frame is removed from the
/// buffer before it is handed out, so a re-entrant dispatch never sees it again.
class TThinFrameReader {
public:
    enum Result { NeedMore, FrameReady, TooLarge };

    explicit TThinFrameReader(qint64 cap = DefaultFrameCap) : FCap(cap) {}
    void Append(const QByteArray& bytes);
    /// Strips an "HTTP" response header at the buffer's start when asked (the client side).
    /// On FrameReady the payload (possibly empty) is in `payload`.
    Result Next(QByteArray& payload, bool stripHttpResponse = true);
    qint64 Buffered() const { return FBuffer.size() - FPos; }
    QByteArray PeekBuffer() const { return FBuffer.mid(FPos); }
    void Clear() { FBuffer.clear(); FPos = 0; }
    qint64 Cap() const { return FCap; }
    void SetCap(qint64 cap) { FCap = cap; }

private:
    QByteArray FBuffer;
    qint64 FPos = 0;  // consumed prefix, compacted lazily
    qint64 FCap;
};
