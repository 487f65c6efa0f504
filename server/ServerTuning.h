#pragma once
// Knobs that the bench programs measure; change them here.

/// zlib level of every reply ('Z' + zlib).  1 is fastest, 9 smallest.
constexpr int kReplyCompressionLevel = 6;

/// A send that makes no progress for this long gives the client up.
constexpr int kSendStallSeconds = 60;

/// HTTP request line plus headers beyond this is not a client of ours.
constexpr int kMaxHttpHeaderBytes = 64 * 1024;
