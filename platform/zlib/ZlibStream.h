#pragma once
// One zlib stream (RFC 1950) each way: the wire frames' payloads and the stored safety
// data sheets both go through here.  The inflate is capped, so a small hostile stream
// cannot claim unbounded memory.

#include <QByteArray>
#include <functional>
#include <stdexcept>
#include <string>

namespace qvn::zlib {

enum class TZlibFault { Deflate, Start, Truncated, Corrupt, TooLarge, NoMemory };

/// What went wrong; what() is a plain sentence naming the zlib reason where there is one.
class EZlibError : public std::runtime_error {
public:
    EZlibError(TZlibFault kind, const std::string& text) : std::runtime_error(text), Kind(kind) {}
    TZlibFault Kind;
};

/// data as one zlib stream at level (0..9), written after prefix.  Throws EZlibError.
QByteArray Deflate(const QByteArray& data, int level = 9, const QByteArray& prefix = {});

/// The bytes of one zlib stream of size bytes at data.  More than cap bytes out throws
/// TooLarge (exactly cap is taken); grow, when set, is asked before each enlargement of
/// the output by that many bytes and a false throws NoMemory.  A stream that ends early
/// throws Truncated, one that is no zlib stream Corrupt.
QByteArray Inflate(const char* data, qsizetype size, qint64 cap, const std::function<bool(qint64)>& grow = {});
inline QByteArray Inflate(const QByteArray& data, qint64 cap) { return Inflate(data.constData(), data.size(), cap); }

}  // namespace qvn::zlib
