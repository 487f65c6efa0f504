/*
 * Takes requests apart from a buffer that grows with each Append. Next first has ReadHeaderLines
 * collect complete lines, then finds the body's length among them, and hands out the body once all
 * of it has arrived. Progress is kept in members between calls, so after NeedMore the caller
 * appends more bytes and calls Next again. Reset clears that progress but not the buffer, which
 * may already hold the next request.
 */
#include "HttpRequestReader.h"

#include "ServerTuning.h"

#include <QList>
#include <algorithm>
#include <charconv>
#include <vector>

void THttpRequestReader::Reset()
{
    FLines.clear();
    FLineStart = FScanned = 0;
    FThinHttp = FHeadersDone = false;
    FLength = -1;
}

bool THttpRequestReader::ReadHeaderLines(std::string& error, bool& bad)
{
    // Lines up to the blank line that ends the headers; a THINHTTP request has one
    // more blank line right after its request line.
    while (true) {
        // FScanned lies behind FLineStart once a line has been cut, so the larger of the two is
        // where unseen bytes begin.
        const qsizetype nl = FBuffer.indexOf('\n', std::max(FLineStart, FScanned));
        if (nl < 0) {
            FScanned = FBuffer.size();
            // No line break is left here, so the whole buffer is header; this bounds a line that
            // never ends.
            if (FBuffer.size() > kMaxHttpHeaderBytes) {
                error = "HTTP header too long";
                bad = true;
            }
            return false;
        }
        QByteArray line = FBuffer.mid(FLineStart, nl - FLineStart);
        if (line.endsWith('\r'))
            line.chop(1);
        FLineStart = nl + 1;
        // Checked again for finished lines, since one large Append can bring many of them at once.
        if (FLineStart > kMaxHttpHeaderBytes) {
            error = "HTTP header too long";
            bad = true;
            return false;
        }
        if (FLines.empty()) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() < 3 || parts[0] != "POST" || !parts.last().startsWith("HTTP/1.")) {
                error = "not a request of ours: \"" + line.left(80).toStdString() + "\"";
                bad = true;
                return false;
            }
            FThinHttp = parts[1] == "THINHTTP";
            if (!FThinHttp && !parts[1].startsWith("http://") && !parts[1].startsWith("/")) {
                error = "bad request target \"" + parts[1].left(80).toStdString() + "\"";
                bad = true;
                return false;
            }
            FLines.push_back(line);
            continue;
        }
        if (line.isEmpty()) {
            if (FThinHttp && FLines.size() == 1) {
                FThinHttp = false;  // the blank line before the headers
                continue;
            }
            return true;
        }
        FLines.push_back(line);
    }
}

THttpRequestReader::Result THttpRequestReader::Next(QByteArray& body, std::string& error)
{
    body.clear();
    if (!FHeadersDone) {
        bool bad = false;
        if (!ReadHeaderLines(error, bad)) {
            if (!bad)
                return NeedMore;
            Reset();
            return Bad;
        }
        FHeadersDone = true;
        for (size_t i = 1; i < FLines.size(); ++i) {
            const qsizetype colon = FLines[i].indexOf(':');
            if (colon < 0 || FLines[i].left(colon).trimmed().toLower() != "content-length")
                continue;
            const QByteArray v = FLines[i].mid(colon + 1).trimmed();
            int64_t n = -1;
            auto [p, ec] = std::from_chars(v.constData(), v.constData() + v.size(), n);
            // The whole value must be a number: "12x" stops before the end, an empty value or one
            // too big for 64 bits sets ec, and "-5" parses but is negative.
            if (ec != std::errc() || p != v.constData() + v.size() || n < 0) {
                error = "bad Content-Length \"" + v.left(40).toStdString() + "\"";
                Reset();
                return Bad;
            }
            FLength = n;
        }
        // Still -1 when no header gave a length; 0 is accepted and yields an empty body.
        if (FLength < 0) {
            error = "HTTP request without Content-Length";
            Reset();
            return Bad;
        }
        if (FLength > FBodyCap) {
            error = "HTTP body of " + std::to_string(FLength) + " bytes exceeds the frame cap";
            Reset();
            return Bad;
        }
    }
    const qsizetype bodyStart = FLineStart;
    // With the body starting at 60 and a length of 100, 150 buffered bytes give 90 < 100, so more
    // are needed; the parsed headers are kept for the next call.
    if (FBuffer.size() - bodyStart < FLength)
        return NeedMore;
    body = FBuffer.mid(bodyStart, static_cast<qsizetype>(FLength));
    // Bytes after the body move to the front, where Reset makes the next request start.
    FBuffer.remove(0, bodyStart + static_cast<qsizetype>(FLength));
    Reset();
    return Ready;
}

QByteArray HttpResponse(const QByteArray& body)
{
    // HTTP/1.0 closes after a reply by default, hence Keep-Alive; Content-Length then marks where
    // the body ends.
    return "HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nContent-Type: application/octet-stream\r\nConnection: Keep-Alive\r\n\r\n" + body;
}
