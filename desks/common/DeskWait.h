#pragma once

#include "app/Utils.h"

/// The wait state from construction until End() or the end of the scope, on every way out.
class TWaitScope {
public:
    TWaitScope() { BeginWait(); }
    ~TWaitScope() { End(); }
    TWaitScope(const TWaitScope&) = delete;
    TWaitScope& operator=(const TWaitScope&) = delete;
    /// Ends the wait early, before a message box; the scope's end then does nothing.
    void End()
    {
        if (FOn) EndWait();
        FOn = false;
    }

private:
    bool FOn = true;
};
