#pragma once
// The posting routine a ticket desk attaches to its ticket or list report before
// printing it: no arguments, true when the ticket is numbered, posted and committed
// on the server (or was posted already).  The report holds it in the engine's
// pre-print hook; an empty hook is "no posting" (a plain print or a reprint).

#include <functional>
#include <utility>

#include "platform/report/Report.h"

using TPostingRoutine = std::function<bool()>;

/// Attaches the routine; the preview's Print runs it once, before anything prints.
inline void SetPostingRoutine(qvn::report::TppReport& report, TPostingRoutine routine)
{
    if (!routine) {
        report.PrePrintHook = nullptr;
        return;
    }
    report.PrePrintHook = [routine = std::move(routine)](qvn::report::TppReport*) { return routine(); };
}

/// Removes the routine, so that printing never posts (reprints).
inline void ClearPostingRoutine(qvn::report::TppReport& report) { report.PrePrintHook = nullptr; }

inline bool HasPostingRoutine(const qvn::report::TppReport& report) { return bool(report.PrePrintHook); }
