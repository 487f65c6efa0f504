#pragma once
// From a received payload to the reply messages: inflate, take the message apart,
// check it, and hand it to the handler registered for its token.

#include "ServerSession.h"

#include "ThinNet/wire/ThinStringLine.h"

#include <QByteArray>
#include <array>
#include <functional>
#include <string>
#include <vector>

/// Sends messages of a request before it is done; false when the connection is gone.
using TReplySink = std::function<bool(const std::vector<QByteArray>&)>;

/// One request being handled: the message, the connection's session, and the replies
/// collected for it (sent together when the handler returns).
class TRequestContext {
public:
    TRequestContext(TThinStringLine& request, TServerSession& session)
        : FRequest(request), FSession(session) {}

    TThinStringLine& Request() { return FRequest; }
    TServerSession& Session() { return FSession; }
    int Token() const { return FToken; }
    int32_t DatasetId() const { return FRequest.DatasetId(); }

    /// Queues a reply; a message without a DatasetId gets the request's one.
    void Reply(TThinStringLine& message);
    /// Queues a message already in wire form (header and data).
    void ReplyText(QByteArray&& text) { FReplies.push_back(std::move(text)); }
    /// Queues ttSQLError with the text as it stands.
    void ReplySQLError(const QByteArray& text);
    /// The messages queued so far, each header plus data.
    const std::vector<QByteArray>& Replies() const { return FReplies; }
    /// Sends the messages queued so far now, where the transport lets a reply go out in
    /// parts (bare TCP; an HTTP response goes whole at the end).  Throws when the
    /// connection is gone.
    void SendQueued();

private:
    friend class TRequestDispatcher;
    TThinStringLine& FRequest;
    TServerSession& FSession;
    int FToken = 0;
    std::vector<QByteArray> FReplies;
    const TReplySink* FSink = nullptr;
};

/// Handles one request.  Throwing EFbError or std::exception answers the client with
/// ttSQLError "Server Error: " + the text when the client waits for a reply.
using TRequestHandler = std::function<void(TRequestContext&)>;

/// "Server Error: " + text, the way every server-side failure reaches the client.
QByteArray ServerErrorText(const std::string& text);

class TRequestDispatcher {
public:
    /// With every handler the server has (RegisterStandardHandlers).
    TRequestDispatcher();

    /// Replaces the handler of a token (0..53).
    void Register(int token, TRequestHandler handler);

    /// Takes one received payload (possibly 'Z'-compressed) through the checks and its
    /// handler and returns the reply messages.  Never throws for bad input: what cannot
    /// be taken is answered with ttSQLError and logged.
    /// With a `sink`, a handler may send replies before it returns (SendQueued).
    std::vector<QByteArray> HandlePayload(TServerSession& session, const QByteArray& payload,
                                          const TReplySink* sink = nullptr) const;

private:
    void Dispatch(TRequestContext& ctx) const;
    std::array<TRequestHandler, TThinStringLine::TokenMax + 1> FHandlers;
};

/// Installs the handlers of every request kind the server answers.  A new kind of
/// request gets its Register...Handlers function here.
void RegisterStandardHandlers(TRequestDispatcher& dispatcher);
void RegisterProviderHandlers(TRequestDispatcher& dispatcher);
void RegisterOpenHandlers(TRequestDispatcher& dispatcher);
void RegisterExecHandlers(TRequestDispatcher& dispatcher);
