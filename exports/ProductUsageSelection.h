#pragma once
// The warehouse menu's product usage selection: the button that first shows the product grid
// and then runs the workbook for the selected products, the selection saved per mud company
// in the settings store (restore, clear), the usage options panel and the abort button.

#include <QString>

class QObject;
class TFWarehousesMenu;
class TwwDBGrid;

/// Runs the product usage workbook for the grid's selected products, or first shows the grid.
void BtProductUsageClick(TFWarehousesMenu* menu, QObject* sender);
/// Saves the grid's selected rows under name ("%-40s%40s" of the first and fourth fields,
/// sorted) and returns their count; 0 saves nothing.
int GetGridSelectedItems(TFWarehousesMenu* menu, TwwDBGrid* grid, const QString& name);
/// Selects the saved entries again (passing over those the list no longer shows).
void BtRestoreSelectedClick(TFWarehousesMenu* menu);
/// Removes the saved selection and clears the grid's.
void BtClearSelectedClick(TFWarehousesMenu* menu);
/// "Create Report of " + count + " Selected Products".
void SetProductUsageSelectedCount(TFWarehousesMenu* menu);
/// One of the four usage types chosen by its box (0 DT-CT, 1 AT, 2 MR, 3 PR); unticking moves
/// the choice on (DT-CT to MR, MR to AT, AT to PR, PR to DT-CT).
void UsageTypeClick(TFWarehousesMenu* menu, int type, bool ticked);
/// Builds the buttons and options of the menu's usage panel once.
void BuildUsagePanel(TFWarehousesMenu* menu);
/// The usage options from the settings: the boxes, the usage button's caption and, while
/// the panel shows, the product groups (the chosen one filters the list while ticked).
void UsageOptionsSetTitle(TFWarehousesMenu* menu);
