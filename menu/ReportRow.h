#pragma once
// The row of a report tab: its button panel and, in front of it, its report grids.

class QWidget;

/// The report grids of the row that holds a button panel's host step back beside the panel,
/// so that its sub buttons can be pressed, until a report shows a grid again.
void ReportGridsStandBack(QWidget* buttonsHost);
