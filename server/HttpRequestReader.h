#pragma once
// Cuts HTTP/1.0 POST requests carrying one wire frame each out of a byte stream.
// Request lines taken: "POST http://host:port/ HTTP/1.0" (any address a proxy was
// given) and "POST THINHTTP / HTTP/1.0" followed by a blank line before the headers.

#include <QByteArray>
#include <cstdint>
#include <string>
#include <vector>

class THttpRequestReader {
public:
    enum Result { NeedMore, Ready, Bad };

    /// Bodies longer than bodyCap bytes are refused before they are read.
    explicit THttpRequestReader(int64_t bodyCap) : FBodyCap(bodyCap) {}

    void Append(const QByteArray& bytes) { FBuffer.append(bytes); }
    void SetBodyCap(int64_t bodyCap) { FBodyCap = bodyCap; }
    /// Ready: the body is in `body` and the request is gone from the buffer.  Bad: the
    /// stream is no request of ours (`error` says why); the connection should close.
    Result Next(QByteArray& body, std::string& error);

private:
    /// Reads the header lines that arrived since the last call; true at the blank line
    /// that ends them.  Each byte is looked at once however the request is cut into
    /// reads: a header sent a byte at a time must not cost its length squared.
    bool ReadHeaderLines(std::string& error, bool& bad);
    void Reset();

    QByteArray FBuffer;
    int64_t FBodyCap;
    std::vector<QByteArray> FLines;  // the request line and the headers read so far
    qsizetype FLineStart = 0;        // where the next header line starts
    qsizetype FScanned = 0;          // no line break between FLineStart and here
    bool FThinHttp = false;          // a blank line right after the request line is still due
    bool FHeadersDone = false;
    int64_t FLength = -1;            // the body's length, once the headers are read
};

/// "HTTP/1.0 200 OK" with Content-Length, Content-Type and Keep-Alive, then the body.
QByteArray HttpResponse(const QByteArray& body);
