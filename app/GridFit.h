#pragma once
// Grid columns as wide as their titles and values need.

class QWidget;
class TwwDBGrid;

/// No column of the grid narrower than its title and the texts of its rows need, again as
/// its rows change; tight: each column exactly that wide (a selection list beside a panel).
void FitGridColumnsToTexts(TwwDBGrid* grid, bool tight = false);
