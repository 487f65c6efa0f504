#pragma once
// What a control does when a dataset refuses a user's change (a validation error, a bad
// value): EAbort stays silent, any other error is shown through the handler, which the
// program may replace (its own message box).  The control then shows the field again.
#include <QString>
#include <functional>

void SetControlErrorHandler(std::function<void(const QString& message)> handler);
void ShowControlError(const QString& message);

// Runs a dataset operation started by the user; false when it raised.
bool GuardedDataCall(const std::function<void()>& call);
