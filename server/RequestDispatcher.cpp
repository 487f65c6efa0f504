/*
 * Carries one request from received bytes to reply messages. HandlePayload inflates the payload
 * under a memory lease, parses it and reads the token, and answers a failure at any of these steps
 * with a single ttSQLError message. Dispatch then checks the login, looks up the handler by token
 * and turns what the handler throws into a log line and, for a client that waits, an error reply.
 * Replies collect in the TRequestContext; what SendQueued has not already sent is what
 * HandlePayload returns. The handler table is filled by the constructor and Register, and the
 * const request path only reads it.
 */
#include "RequestDispatcher.h"

#include "CodedMessages.h"

#include "DataSession.h"
#include "FbApi.h"
#include "Login.h"
#include "ServerLog.h"
#include "ServerSession.h"

#include "ThinNet/wire/ThinFrame.h"

namespace {

// A statement the engine refused for want of a right: a missing grant, or a rights check
// of a procedure or trigger (QVN_RIGHTS).
bool IsRightsRefusal(const EFbError& e)
{
    if (e.GdsCode() == isc_no_priv)
        return true;
    // The mark counts only when it is a whole line by itself; a longer line that merely contains
    // the word does not make the error a refusal.
    for (const QByteArray& line : QByteArray(e.what()).split('\n'))
        if (line.trimmed() == "QVN_RIGHTS")
            return true;
    return false;
}

// The engine's message without the exception's number and name and the routines it
// passed through, on one line.
std::string RefusalReason(const EFbError& e)
{
    QByteArrayList kept;
    for (const QByteArray& raw : QByteArray(e.what()).split('\n')) {
        const QByteArray line = raw.trimmed();
        // For example, the lines "exception 2", "QVN_RIGHTS", "Not allowed" and "At procedure X"
        // leave "Not allowed".
        if (line.isEmpty() || line == "QVN_RIGHTS" || line.startsWith("exception ") || line.startsWith("At ") ||
            line.startsWith("-At ") || line.startsWith("-Effective user"))
            continue;
        kept << line;
    }
    return kept.join("; ").toStdString();
}

QByteArray SQLErrorMessage(const QByteArray& text, int32_t datasetId)
{
    // Needs no TRequestContext, so it also serves failures that come before one exists. The caller
    // passes 0 while the request's dataset id is not known yet.
    TThinStringLine m;
    m.SetToken(ttSQLError);
    m.SetDatasetId(datasetId);
    m.AddField(text);
    return m.PrependHeader();
}

std::string ConnTag(const TServerSession& s) { return "connection " + std::to_string(s.Id()) + ": "; }

}  // namespace

QByteArray ServerErrorText(const std::string& text)
{
    return QByteArray("Server Error: ") + QByteArray::fromStdString(text);
}

void TRequestContext::Reply(TThinStringLine& message)
{
    // An id of 0 counts as not set. The request's id is stored in the caller's own message, not in
    // a copy.
    if (message.DatasetId() == 0)
        message.SetDatasetId(FRequest.DatasetId());
    FReplies.push_back(message.PrependHeader());
}

void TRequestContext::ReplySQLError(const QByteArray& text)
{
    FReplies.push_back(SQLErrorMessage(text, FRequest.DatasetId()));
}

TRequestDispatcher::TRequestDispatcher() { RegisterStandardHandlers(*this); }

void TRequestDispatcher::Register(int token, TRequestHandler handler)
{
    // The table has TokenMax + 1 entries, so this check keeps the index below inside it.
    if (token < 0 || token > TThinStringLine::TokenMax)
        throw std::out_of_range("token " + std::to_string(token) + " out of range");
    FHandlers[static_cast<size_t>(token)] = std::move(handler);
}

void TRequestContext::SendQueued()
{
    // Without a sink the messages stay queued and go out with HandlePayload's return value, so a
    // handler may call this on either transport.
    if (!FSink || FReplies.empty())
        return;
    if (!(*FSink)(FReplies))
        throw std::runtime_error("the connection was lost while the reply was sent");
    // What was sent must leave the queue, or HandlePayload would return it and the client would
    // get it twice.
    FReplies.clear();
}

std::vector<QByteArray> TRequestDispatcher::HandlePayload(TServerSession& session, const QByteArray& payload,
                                                           const TReplySink* sink) const
{
    QByteArray text;
    // Taken back when the request is done with the text.
    TInflateLease lease(session.Config().inflateBudget.get());
    try {
        text = DecompressPayload(payload, session.FrameCap(),
                                 [&lease](qint64 bytes) { return lease.Grow(bytes); });
    } catch (const EThinFrameError& e) {
        ServerLog(ConnTag(session) + "refused a payload: " + e.what());
        return {SQLErrorMessage(ServerErrorText(e.what()), 0)};
    }
    // A second demand on the lease, made once the full inflated size is known and before parsing
    // or a handler starts using the text.
    if (!lease.Handle(text.size())) {
        const std::string why = "no memory is free for handling the payload now; try again";
        ServerLog(ConnTag(session) + "refused a payload of " + std::to_string(text.size()) + " bytes: " + why);
        return {SQLErrorMessage(ServerErrorText(why), 0)};
    }
    if (text.isEmpty())
        return {};  // an empty frame carries nothing to answer

    TThinStringLine request;
    try {
        request.SetText(text);
    } catch (const EStringLineException& e) {
        ServerLog(ConnTag(session) + "refused a message: " + e.what());
        return {SQLErrorMessage(ServerErrorText(std::string("bad message: ") + e.what()), 0)};
    }
    TRequestContext ctx(request, session);
    ctx.FSink = sink;
    try {
        ctx.FToken = request.Token();
    } catch (const EStringLineException& e) {
        // The text has a first byte because an empty one returned above. The cast logs byte 200 as
        // 200, where a signed char would give -56.
        ServerLog(ConnTag(session) + "refused token " +
                  std::to_string(static_cast<unsigned char>(text[0])) + ": " + e.what());
        return {SQLErrorMessage(ServerErrorText(e.what()), request.DatasetId())};
    }
    Dispatch(ctx);
    // FReplies is a member, so without the move the whole list would be copied.
    return std::move(ctx.FReplies);
}

void TRequestDispatcher::Dispatch(TRequestContext& ctx) const
{
    const int token = ctx.Token();
    TServerSession& session = ctx.Session();
    const bool waits = TokenWaitsForReply(token);
    // Nothing touches the database for a connection that has not logged in.
    if (!session.loggedIn && !AllowedBeforeLogin(token)) {
        // -1 is no token, so this notice does not share a key with the notices for single tokens
        // below.
        if (session.FirstNotice(-1))
            ServerLog(ConnTag(session) + "request " + std::to_string(token) + " before login refused");
        if (waits)
            ctx.ReplySQLError(ServerErrorText("not logged in"));
        return;
    }
    const TRequestHandler& handler = FHandlers[static_cast<size_t>(token)];
    // A token nobody registered holds an empty std::function, which would throw
    // std::bad_function_call if called.
    if (!handler) {
        if (waits) {
            if (session.FirstNotice(token))
                ServerLog(ConnTag(session) + "unsupported request " + std::to_string(token));
            ctx.ReplySQLError(ServerErrorText("unsupported request " + std::to_string(token)));
        } else if (session.FirstNotice(token)) {
            ServerLog(ConnTag(session) + "token " + std::to_string(token) + " is not handled (no reply)");
        }
        return;
    }
    try {
        // Replies queued before a throw are kept; the error message is added after them.
        handler(ctx);
        return;
    } catch (const EFbError& e) {
        ServerLog(ConnTag(session) + "request " + std::to_string(token) + " failed: " + e.what());
        const bool refusal = IsRightsRefusal(e);
        // DataIfMade is used so that reporting a refusal does not itself ask for a data session to
        // be made.
        if (TDataSession* data = session.DataIfMade(); data && refusal)
            data->ReportEngineRefusal(RefusalReason(e));
        // A rights check's reason is what the user needs; the engine's first line of a
        // raised exception ("exception 2") says nothing.
        std::string text = refusal ? RefusalReason(e) : e.what();
        // The three lock conflict codes get a plain first line, with the engine's text kept below
        // it. With a lockTimeout of 10 it says "waited 10 s".
        if (e.GdsCode() == isc_deadlock || e.GdsCode() == isc_lock_timeout || e.GdsCode() == isc_update_conflict)
            text = "the data is in use by another user (waited " + std::to_string(session.Config().lockTimeout) +
                   " s); try again\n" + text;
        if (waits)
            ctx.ReplySQLError(ServerErrorText(text));
    } catch (const std::exception& e) {
        ServerLog(ConnTag(session) + "request " + std::to_string(token) + " failed: " + e.what());
        if (waits)
            ctx.ReplySQLError(ServerErrorText(e.what()));
    }
}

void RegisterStandardHandlers(TRequestDispatcher& dispatcher)
{
    // Called from the dispatcher's constructor body, when the table already exists. Where two of
    // these functions register the same token, the later one wins.
    RegisterProviderHandlers(dispatcher);
    RegisterOpenHandlers(dispatcher);
    RegisterExecHandlers(dispatcher);
    RegisterLoginHandlers(dispatcher);
    RegisterCodedMessageHandlers(dispatcher);
}
