#pragma once

#include <malloc.h>

/// Called first thing in main() of the client program (and of the benches that stand
/// for it).  Writing a PDF allocates and frees a deflate state and growing page buffers
/// for every stream; with malloc's defaults each of those is mapped and unmapped, or the
/// heap top is given back and taken again, and the page faults and TLB flushes cost more
/// than the drawing.  Blocks below 32 MiB then come from the heap, and up to 128 MiB
/// freed at its top stays there for the next report.
inline void TuneProcessHeap()
{
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
}
