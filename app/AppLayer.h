#pragma once
// The application frame's own start-up forms.

/// Registers the data module, the login window and the utilities form in the start-up
/// registry; called once before CreateStartupForms, beside the other layers' registrations.
void RegisterAppLayer();
