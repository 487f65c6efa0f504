#pragma once
// Standard dialogs shown centred over the form that asks for them.

class QDialog;
class QWidget;

/// Runs the dialog modally, centred over form (over the screen when form is null), and
/// returns whether the user confirmed it.  File dialogs are switched to Qt's own dialog
/// so that their place can be set.
bool ExecuteDialogCentered(QDialog* dialog, QWidget* form);
