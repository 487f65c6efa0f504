#pragma once
// A client socket that keeps every frame it sends (the test sockets send plain frames), so a
// test can look for the requests a window made: what the server was told on the road's own
// connection, where a connection's private rows cannot be read from another.

#include "ThinNet/ThinClientSocket.h"

#include <QByteArray>
#include <QList>
#include <algorithm>

class TSentFramesSocket : public TThinClientSocket {
public:
    QList<QByteArray> Sent;
    int Count(const QByteArray& text) const
    {
        return int(std::count_if(Sent.begin(), Sent.end(), [&](const QByteArray& b) { return b.contains(text); }));
    }
    /// The last frame sent that holds one of `texts`, and which one it held (-1: none did).
    int LastOf(const QList<QByteArray>& texts) const
    {
        for (auto it = Sent.crbegin(); it != Sent.crend(); ++it)
            for (int i = 0; i < texts.size(); ++i)
                if (it->contains(texts[i])) return i;
        return -1;
    }

protected:
    void SendRaw(const QByteArray& bytes) override
    {
        Sent << bytes;
        TThinClientSocket::SendRaw(bytes);
    }
};
