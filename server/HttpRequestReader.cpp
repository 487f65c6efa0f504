#include "HttpRequestReader.h"

#include "ServerTuning.h"

#include <QList>
#include <charconv>
#include <vector>

THttpRequestReader::Result THttpRequestReader::Next(QByteArray& body, std::string& error)
{
    body.clear();
    // Lines up to the blank line that ends the headers; a THINHTTP request has one
    // more blank line right after its request line.
    std::vector<QByteArray> lines;
    qsizetype pos = 0;
    bool thinHttp = false;
    while (true) {
        const qsizetype nl = FBuffer.indexOf('\n', pos);
        if (nl < 0) {
            if (FBuffer.size() > kMaxHttpHeaderBytes) {
                error = "HTTP header too long";
                return Bad;
            }
            return NeedMore;
        }
        QByteArray line = FBuffer.mid(pos, nl - pos);
        if (line.endsWith('\r'))
            line.chop(1);
        pos = nl + 1;
        if (pos > kMaxHttpHeaderBytes) {
            error = "HTTP header too long";
            return Bad;
        }
        if (lines.empty()) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() < 3 || parts[0] != "POST" || !parts.last().startsWith("HTTP/1.")) {
                error = "not a request of ours: \"" + line.left(80).toStdString() + "\"";
                return Bad;
            }
            thinHttp = parts[1] == "THINHTTP";
            if (!thinHttp && !parts[1].startsWith("http://") && !parts[1].startsWith("/")) {
                error = "bad request target \"" + parts[1].left(80).toStdString() + "\"";
                return Bad;
            }
            lines.push_back(line);
            continue;
        }
        if (line.isEmpty()) {
            if (thinHttp && lines.size() == 1) {
                thinHttp = false;  // the blank line before the headers
                continue;
            }
            break;
        }
        lines.push_back(line);
    }

    int64_t length = -1;
    for (size_t i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon < 0 || lines[i].left(colon).trimmed().toLower() != "content-length")
            continue;
        const QByteArray v = lines[i].mid(colon + 1).trimmed();
        int64_t n = -1;
        auto [p, ec] = std::from_chars(v.constData(), v.constData() + v.size(), n);
        if (ec != std::errc() || p != v.constData() + v.size() || n < 0) {
            error = "bad Content-Length \"" + v.left(40).toStdString() + "\"";
            return Bad;
        }
        length = n;
    }
    if (length < 0) {
        error = "HTTP request without Content-Length";
        return Bad;
    }
    if (length > FBodyCap) {
        error = "HTTP body of " + std::to_string(length) + " bytes exceeds the frame cap";
        return Bad;
    }
    if (FBuffer.size() - pos < length)
        return NeedMore;
    body = FBuffer.mid(pos, static_cast<qsizetype>(length));
    FBuffer.remove(0, pos + static_cast<qsizetype>(length));
    return Ready;
}

QByteArray HttpResponse(const QByteArray& body)
{
    return "HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nContent-Type: application/octet-stream\r\nConnection: Keep-Alive\r\n\r\n" + body;
}
