#pragma once
// A grid's plain click, after the grid has moved to the clicked row.

#include <functional>

class TwwDBGrid;

/// Runs `work` on every mouse release over the grid's rows; the filter lives as long as
/// the grid.
void OnGridClick(TwwDBGrid* grid, std::function<void()> work);
