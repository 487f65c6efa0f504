#pragma once
// Modal boxes that keep the key that closed them.

class QDialog;

/// Runs a modal box (exec) and returns its result.  What is left of a key that was pressed
/// in the box when it closed (its auto-repeats, its release) would reach the window beneath,
/// which never saw the key start (Enter would post or pick there, Space press its button):
/// it is the box's, swallowed until the key is up or a new stroke or click begins.
int ExecBox(QDialog& box);
