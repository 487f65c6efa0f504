#pragma once
// The program's own printing and preview hooks: the printing routines and the preview
// reach the data module, the utilities' look-ups and the login window through them.

/// Fills PrintingHooks() and PreviewHooks() from the program's objects; called once at
/// start-up, before the forms exist (the hooks look them up when they run).  The warehouse
/// menu's open-jobs hooks are its own.
void InstallPrintingHooks();
