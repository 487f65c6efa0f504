#pragma once
// The menu layer's part of the program's start-up.

/// Puts the warehouse menu into the application's registry, and lets its desk buttons
/// open the desks through the registry of desks by mode code.
void RegisterMenuLayer();
