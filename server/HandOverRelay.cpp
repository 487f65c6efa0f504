/*
 * Passes notes between servers through the table HANDOVER_NOTES and a database event.
 * LeaveHandOverNotes inserts rows and posts the event in one transaction. On the other side a
 * thread in Run queues for the event, sleeps on FWake until Heard or the destructor wakes it, and
 * calls Deliver, which pushes what it can and deletes those rows. FMutex guards FStop, FHeard and
 * FUpdated, the state shared by the relay's thread, the client library's callback and the
 * destroying thread.
 */
#include "HandOverRelay.h"

#include "CodedMessages.h"
#include "FbStatement.h"
#include "FbValue.h"
#include "ServerLog.h"
#include "ServerSession.h"

#include <chrono>
#include <cstring>

namespace {
constexpr char kEvent[] = "QVN_HANDOVER";
// A note nobody took (its server went away) is dropped after this long.
constexpr int kNoteLifeSeconds = 120;
// Reconnects after a lost attachment wait this long.
constexpr auto kRetryWait = std::chrono::seconds(2);
}  // namespace

THandOverRelay::THandOverRelay(FbConnectParams database) : FDatabase(std::move(database))
{
    // Started in the body, when the mutex and flags that Run uses at once are already constructed.
    FThread = std::thread([this] { Run(); });
}

THandOverRelay::~THandOverRelay()
{
    {
        std::lock_guard<std::mutex> lock(FMutex);
        // Set under the mutex, so the relay cannot test the flag, miss the notify and then sleep
        // on.
        FStop = true;
    }
    FWake.notify_all();
    // Run uses members of this object, so destruction waits until it has returned; a delivery
    // under way finishes first.
    FThread.join();
}

void THandOverRelay::Heard(void* self, unsigned short length, const unsigned char* updated)
{
    // Runs on the client library's thread: copy the counts and wake the relay.
    auto* relay = static_cast<THandOverRelay*>(self);
    {
        std::lock_guard<std::mutex> lock(relay->FMutex);
        if (updated && length > 0)
            relay->FUpdated.assign(updated, updated + length);
        relay->FHeard = true;
    }
    relay->FWake.notify_all();
}

void THandOverRelay::Run()
{
    while (true) {
        {
            std::lock_guard<std::mutex> lock(FMutex);
            if (FStop)
                return;
        }
        // Declared outside the try so that the buffers are freed below however the attempt ends;
        // they stay null when the attachment cannot be opened.
        ISC_UCHAR* events = nullptr;
        ISC_UCHAR* result = nullptr;
        try {
            auto att = FbAttachment::Open(FDatabase);
            const ISC_LONG length = isc_event_block(&events, &result, 1, kEvent);
            ISC_LONG id = 0;
            ISC_STATUS_ARRAY status{};
            bool first = true;
            while (true) {
                {
                    std::lock_guard<std::mutex> lock(FMutex);
                    // Cleared before queueing: an event heard during Deliver leaves the flag set,
                    // and the wait below returns at once.
                    FHeard = false;
                }
                // A queued request fires only once, so each pass queues again. Queueing comes
                // before the first Deliver, so a note committed between the two still raises the
                // event.
                isc_que_events(status, att->Handle(), &id, static_cast<ISC_USHORT>(length), events, Heard, this);
                FbCheck(status, "listening for hand-overs");
                // Notes left while no one listened are delivered at the start.
                if (first)
                    Deliver(*att);
                first = false;
                std::unique_lock<std::mutex> lock(FMutex);
                FWake.wait(lock, [this] { return FHeard || FStop; });
                if (FStop) {
                    lock.unlock();
                    isc_cancel_events(status, att->Handle(), &id);
                    break;
                }
                if (!FUpdated.empty())
                    std::memcpy(result, FUpdated.data(), std::min<size_t>(FUpdated.size(), size_t(length)));
                // Released before the database work, so that Heard can take the mutex meanwhile.
                lock.unlock();
                ISC_ULONG counts[20] = {};
                // The counts themselves are not used; the call also brings the events buffer up to
                // date, so that the next queueing waits for events newer than these.
                isc_event_counts(counts, static_cast<short>(length), events, result);
                Deliver(*att);
            }
        } catch (const std::exception& e) {
            ServerLog(std::string("hand-over relay: ") + e.what());
            std::unique_lock<std::mutex> lock(FMutex);
            // A stop request ends this wait early; otherwise the outer loop starts over with a new
            // attachment and new buffers.
            FWake.wait_for(lock, kRetryWait, [this] { return FStop; });
        }
        if (events)
            isc_free(reinterpret_cast<ISC_SCHAR*>(events));
        if (result)
            isc_free(reinterpret_cast<ISC_SCHAR*>(result));
    }
}

void THandOverRelay::Deliver(FbAttachment& att)
{
    FbTransaction tr(att, 5);
    tr.Start();
    std::vector<int64_t> delivered;
    {
        FbStatement st(att, tr);
        st.Prepare("SELECT NOTE_ID, TARGET_CONNECTION, HOLDER_UNIQUENUM, NOTE FROM HANDOVER_NOTES ORDER BY NOTE_ID");
        st.Execute();
        while (st.Fetch()) {
            const int64_t note = st.Value(0).AsInt64();
            // A result of 0 means the note reached no connection here; its row stays for another
            // server or until it expires.
            if (PushHandOverNote(st.Value(1).AsInt64(), static_cast<int>(st.Value(2).AsInt64()),
                                 st.Value(3).RawBytes()) > 0)
                delivered.push_back(note);
        }
        st.CloseCursor();
    }
    // Rows are deleted only after the push and after the cursor is closed, so a failure before the
    // commit leaves the notes in the table.
    FbStatement del(att, tr);
    del.Prepare("DELETE FROM HANDOVER_NOTES WHERE NOTE_ID = ?");
    for (int64_t note : delivered) {
        del.Bind(0, FbValue::Integer(note));
        del.Execute();
    }
    att.ExecuteImmediate(tr, "DELETE FROM HANDOVER_NOTES WHERE LEFT_AT < DATEADD(-" +
                                 std::to_string(kNoteLifeSeconds) + " SECOND TO CURRENT_TIMESTAMP)");
    tr.Commit();
    if (!delivered.empty())
        ServerLog("hand-over relay: " + std::to_string(delivered.size()) + " note(s) from another server delivered");
}

void LeaveHandOverNotes(TServerSession& taker, const std::vector<int64_t>& connections, int holder,
                        const QByteArray& note)
{
    if (connections.empty())
        return;
    FbAttachment& att = taker.Attachment();
    FbTransaction tr(att, taker.Config().lockTimeout);
    tr.Start();
    FbStatement st(att, tr);
    // One block inserts the row and posts the event; Firebird delivers posted events only on
    // commit, when listeners can already see the rows.
    st.Prepare("EXECUTE BLOCK (C BIGINT = ?, H INTEGER = ?, N VARCHAR(2000) = ?) AS BEGIN "
               "INSERT INTO HANDOVER_NOTES (TARGET_CONNECTION, HOLDER_UNIQUENUM, NOTE) VALUES (:C, :H, :N); "
               "POST_EVENT 'QVN_HANDOVER'; END");
    for (int64_t c : connections) {
        st.Bind(0, FbValue::Integer(c));
        st.Bind(1, FbValue::Integer(holder));
        st.Bind(2, FbValue::Text(note));
        st.Execute();
    }
    tr.Commit();
}
