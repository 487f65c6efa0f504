#pragma once
// The master-data layer's part of the program's start-up.

/// Puts the master-data windows (pickers, registers, the who-may-edit box) into the
/// application's registries.  Called by main() beside RegisterMenuLayer(), before the
/// long-lived forms are created.
void RegisterMasterDataLayer();
