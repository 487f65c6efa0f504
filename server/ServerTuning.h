#pragma once

#include <cstdint>
// Knobs that the bench programs measure; change them here.

/// zlib level of every reply ('Z' + zlib).  1 is fastest, 9 smallest.  Level 1 packs
/// row texts about 4 to 5 times at a third of level 6's time, which is most of what a
/// large open costs the server; level 6 saves a few more percent of bytes.
constexpr int kReplyCompressionLevel = 1;

/// Blocks below this come from malloc's arenas and freed memory stays there up to the
/// trim threshold: reply buffers of megabytes are then reused, not mapped and unmapped
/// (with a TLB flush on every core) for each large result.  Each connection thread has
/// an arena of its own whose free top is given back only above the trim threshold
/// (malloc_trim leaves it alone), so the threshold is what each of them may keep of a
/// large payload it handled: at 128 MiB thirty connections kept 400 MB after a burst.
constexpr int kMallocMmapThreshold = 32 << 20;
constexpr int kMallocTrimThreshold = 8 << 20;

/// A writing transaction started ahead after a commit is ended when no request comes
/// for this long: the posting road's requests follow each other within milliseconds.
constexpr int kAheadIdleMs = 1000;

/// A TLS client has this long (at most its login time-out) to finish its handshake.
constexpr int kTlsHandshakeSeconds = 10;

/// A send that makes no progress for this long gives the client up.
constexpr int kSendStallSeconds = 60;

/// HTTP request line plus headers beyond this is not a client of ours.
constexpr int kMaxHttpHeaderBytes = 64 * 1024;

/// Prepared statements a connection keeps by their exact text (least recently used go
/// first).  A prepare of a one-row statement costs several times its execution; the
/// client repeats many texts exactly (reopened datasets, posting calls, lookups).
constexpr int kStatementCacheSize = 96;
/// Of those, at most this many texts that ran only once: a ticket's key in a text
/// (its header, its lines, its posting data) comes back a few requests later.
constexpr int kStatementCacheProbation = 8;
/// ... and at most about this much memory in them (TStatementCache::Cost): a SELECT *
/// over wide tables holds a quarter of a megabyte in the engine, a one-row lookup on a
/// narrow table some 25 KiB.
constexpr int kStatementCacheBytes = 4 << 20;
/// Longer texts are not kept: they carry values and hardly repeat.
constexpr int kStatementCacheMaxText = 16 * 1024;

/// A whole result (RowsToReturn below 0) goes out in parts of about this many bytes of
/// row text as it is fetched: the client stores one part while the next is fetched and
/// compressed, and neither side ever holds the whole text.
constexpr int kStreamPartBytes = 64 * 1024;

/// The embedded page cache: the engine's default of 2048 pages (32 MiB of 16 KiB pages) is
/// a few percent of a site's database after some years, and reports over its lines then
/// read most pages from the file again.  By default a sixteenth of the machine's memory
/// goes to it, never less than the engine's default, and at most 32768 pages: from
/// 65536 (FileSystemCacheThreshold) the engine stops using the system's file cache.
constexpr int64_t kPageCacheMemoryShare = 16;
constexpr int64_t kPageCacheBytesPerPage = 16384;
constexpr int64_t kPageCacheFewestPages = 2048;
constexpr int64_t kPageCacheDefaultMostPages = 32768;
/// What --page-buffers accepts at most.
constexpr int64_t kPageCacheMostPages = 1 << 20;
