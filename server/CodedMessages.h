#pragma once
// Coded messages between clients and the server: database switch (200), polling (201),
// ticket hand-over (202), news (302) and forced log-off (555); the per-connection context
// every attachment gets (SERVER_ID, its CURRENT_CONNECTION), and the list of live
// connections the pushes use.

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class FbAttachment;
class TServerSession;
class TRequestDispatcher;

/// The identity of this server process, read by the client after login through
/// RDB$GET_CONTEXT('USER_SESSION', 'SERVER_ID').
inline constexpr int kServerId = 10;

/// Coded message numbers.
inline constexpr int kCodedSwitchDatabase = 200;
inline constexpr int kCodedPolling = 201;
inline constexpr int kCodedTicketHandOver = 202;
inline constexpr int kCodedNews = 302;
inline constexpr int kCodedForcedLogOff = 555;
/// An error of the user's own request that had no reply to carry it; the client shows
/// it in an error box.
inline constexpr int kCodedUserError = -100;

/// Sets SERVER_ID on the session's attachment and notes its CURRENT_CONNECTION.  Called
/// after every attachment (at connect).  Returns false when the attachment is missing or
/// the statement failed (logged).
bool PrepareAttachmentContext(TServerSession& session);
/// Sets SERVER_ID on an attachment and returns its CURRENT_CONNECTION; throws on failure.
int64_t PrepareContext(FbAttachment& att, int lockTimeout);

/// The live connections that coded messages reach.  A connection enters after its
/// attachment is prepared and leaves before it closes.
void RegisterLiveSession(TServerSession* session);
void UnregisterLiveSession(TServerSession* session);
/// Runs `change` while no push or hand-over looks at the live connections: for changes
/// of what they read of a session (its attachment's connection and database).
void UnderLiveSessionsLock(const std::function<void()>& change);

/// Pushes coded message 555 with the text to every connection logged in as the user
/// (compared without regard to case).  Returns how many connections got it.
int ForceLogOff(const std::string& userName, const std::string& text);
/// Pushes coded message 302 to every logged-in connection; returns the count.
int BroadcastNews(const std::string& text);

/// The holder's connections a hand-over (202) goes to: those of the holding user that hold
/// TICKETLOCKS rows; when the taker's SESSION_VARS row names a ticket, only that ticket's
/// holders.  Read through the taker's attachment.
std::vector<int64_t> HandOverTargets(TServerSession& taker, int holderUniqueNum);

/// Pushes a hand-over note (coded message 202) to this server's connections that are
/// `fbConnection` on the server's own database and logged in as `holder`; returns how
/// many got it.  For notes another server left (HandOverRelay.h).
int PushHandOverNote(int64_t fbConnection, int holder, const QByteArray& note);

void RegisterCodedMessageHandlers(TRequestDispatcher& dispatcher);
