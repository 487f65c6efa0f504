#pragma once

/// Set for the length of a scope; a second entry while it is set does nothing (a call
/// made while the handler runs, as a repaint during a wait or a modal window's tab change).
class TReentryGuard {
public:
    explicit TReentryGuard(bool& flag) : FFlag(flag), FEntered(!flag) { FFlag = true; }
    ~TReentryGuard()
    {
        if (FEntered) FFlag = false;
    }
    TReentryGuard(const TReentryGuard&) = delete;
    TReentryGuard& operator=(const TReentryGuard&) = delete;
    bool Entered() const { return FEntered; }

private:
    bool& FFlag;
    bool FEntered;
};
