#pragma once
// Ticket hand-overs (coded message 202) between thinservers that serve one database on a
// Firebird server.  Connection numbers (CURRENT_CONNECTION) are the database's, so the
// holder's connection is known to every server; a server that does not serve it leaves
// the note in HANDOVER_NOTES and posts the event QVN_HANDOVER, and the server that does
// hears the event and pushes the note.

#include "FbApi.h"

#include <QByteArray>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class TServerSession;

/// Listens for QVN_HANDOVER on an attachment of its own, from construction until
/// destruction, and pushes the notes left for this server's connections.  Made only
/// for a database on a Firebird server: an embedded database has one server.
class THandOverRelay {
public:
    explicit THandOverRelay(FbConnectParams database);
    ~THandOverRelay();
    THandOverRelay(const THandOverRelay&) = delete;
    THandOverRelay& operator=(const THandOverRelay&) = delete;

private:
    void Run();
    void Deliver(FbAttachment& att);
    static void Heard(void* self, unsigned short length, const unsigned char* updated);

    FbConnectParams FDatabase;
    std::mutex FMutex;
    std::condition_variable FWake;
    bool FStop = false;
    bool FHeard = false;
    std::vector<unsigned char> FUpdated;
    std::thread FThread;
};

/// Leaves the hand-over `note` for connections of the holder that this server does not
/// serve, through the taker's attachment in a transaction of its own, and posts the
/// event on its commit.  Throws on failure.
void LeaveHandOverNotes(TServerSession& taker, const std::vector<int64_t>& connections, int holder,
                        const QByteArray& note);
