// libFuzzer target over what a peer can send: frame reassembly (with and without an HTTP
// response header, in any read sizes), 'Z' inflation under a cap, and the message
// header and field reads.  Any crash, sanitizer report or broken round trip is a finding.

#include "ThinNet/wire/ThinFrame.h"
#include "ThinNet/wire/ThinRoutines.h"
#include "ThinNet/wire/ThinStringLine.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace {

constexpr qint64 kFrameCap = 1 << 20;
constexpr qint64 kInflateCap = 4 << 20;

void ReadMessage(const QByteArray& text)
{
    TThinStringLine m;
    try {
        m.SetText(text);
    } catch (const EStringLineException&) {
        return;
    }
    try {
        (void)m.Token();
    } catch (const EStringLineException&) {
    }
    (void)m.DatasetId();
    (void)m.FieldCount();
    for (int i = 0; i < 7; ++i) {
        if (i % 2) {
            try {
                (void)m.ReadFieldInteger();
            } catch (const std::invalid_argument&) {
            }
        } else {
            (void)m.ReadFieldText();
        }
    }
}

// Returns the payloads taken, inflated; stops at the first refused frame as the
// client does (it drops the connection).
QList<QByteArray> Drain(TThinFrameReader& reader, bool& refused)
{
    QList<QByteArray> out;
    QByteArray payload;
    while (!refused) {
        const auto r = reader.Next(payload, true);
        if (r == TThinFrameReader::NeedMore)
            break;
        if (r == TThinFrameReader::TooLarge) {
            refused = true;
            reader.Clear();
            break;
        }
        if (payload.isEmpty())
            continue;
        try {
            const QByteArray text = DecompressPayload(payload, kInflateCap);
            ReadMessage(text);
            out << text;
        } catch (const EThinFrameError&) {
            refused = true;
            reader.Clear();
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int mode = data[0] % 3;
    const int chunk = (data[1] & 0x3f) + 1;
    const QByteArray input(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));

    QByteArray stream;
    QByteArray expected;  // what a well-formed frame must give back
    switch (mode) {
    case 0:  // raw bytes from the peer
        stream = input;
        break;
    case 1:  // a well-formed compressed frame of fuzzed message text
        expected = input;
        stream = FrameText(CompressPayload(input, 1));
        if (data[1] & 0x40)
            stream.prepend("HTTP/1.0 200 OK\r\nContent-Type: x\r\n\r\n");
        if (data[1] & 0x80)
            stream += stream;
        break;
    default:  // a 'Z' frame with fuzzed compressed bytes
        stream = FrameText("Z" + input);
        break;
    }

    TThinFrameReader reader(kFrameCap);
    bool refused = false;
    QList<QByteArray> got;
    for (qsizetype pos = 0; pos < stream.size() && !refused; pos += chunk) {
        reader.Append(stream.mid(pos, chunk));
        got += Drain(reader, refused);
    }
    if (mode == 1 && input.size() <= kFrameCap / 2) {
        const int copies = (data[1] & 0x80) ? 2 : 1;
        if (refused || got.size() != copies)
            std::abort();
        for (const auto& g : got)
            if (g != expected)
                std::abort();
    }
    return 0;
}
