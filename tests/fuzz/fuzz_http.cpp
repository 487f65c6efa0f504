// libFuzzer target over the server's reader of HTTP-wrapped requests: raw bytes in any
// read sizes, and well-formed requests (both request-line forms) around fuzzed bodies,
// which must come back whole and in order whatever the read sizes.

#include "server/HttpRequestReader.h"

#include <QList>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr int64_t kBodyCap = 1 << 20;

QByteArray Request(const QByteArray& body, bool thinHttp)
{
    const QByteArray head = thinHttp ? QByteArray("POST THINHTTP / HTTP/1.0\r\n\r\n")
                                     : QByteArray("POST http://10.0.0.1:9000/ HTTP/1.0\r\n");
    return head + "Content-Type: application/octet-stream\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\n\r\n" + body;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const bool wrapped = data[0] & 1;
    const int chunk = (data[1] & 0x7f) + 1;
    const QByteArray input(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));

    // Wrapped: the input, split at its first 0xff, is two bodies sent back to back.
    QByteArray stream;
    QList<QByteArray> bodies;
    if (wrapped) {
        const qsizetype cut = input.indexOf('\xff');
        bodies << (cut < 0 ? input : input.left(cut));
        if (cut >= 0)
            bodies << input.mid(cut + 1);
        for (qsizetype i = 0; i < bodies.size(); ++i)
            stream += Request(bodies[i], (data[0] >> (1 + i)) & 1);
    } else {
        stream = input;
    }

    THttpRequestReader reader(kBodyCap);
    QList<QByteArray> got;
    bool bad = false;
    for (qsizetype pos = 0; pos < stream.size() && !bad; pos += chunk) {
        reader.Append(stream.mid(pos, chunk));
        while (true) {
            QByteArray body;
            std::string error;
            const auto r = reader.Next(body, error);
            if (r == THttpRequestReader::NeedMore)
                break;
            if (r == THttpRequestReader::Bad) {
                if (error.empty())
                    std::abort();
                bad = true;
                break;
            }
            got << body;
        }
    }
    if (wrapped && (bad || got != bodies))
        std::abort();
    (void)HttpResponse(input);
    return 0;
}
