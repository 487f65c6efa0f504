#pragma once
// The program's own look over the widget layer: styled buttons, grids with gradient titles
// and trimmed columns, gradient page tabs, shared cell colours of inventory grids, one screen
// font sized from the screen resolution and the zoom percent, and whole-form zoom.  The base
// form applies these to every control; the message box, the date dialog and the preview use
// them too.  Colours are 0x00BBGGRR values (platform/ui/Colors.h).

#include "platform/ui/Colors.h"

#include <QString>

class QPainter;
class QRect;
class QWidget;
class TColorSpeedButton;
class TDataSet;
class TField;
class TPageControl;
class TwwDBGrid;
struct TCellColors;
struct TGridCell;

// ---- What the login window's settings menu holds (SetMenu fills these) ----

/// The screen font's name: the caption of the login window's MenuScreenFontNameValue.
extern QString ScreenFontName;
/// The installed face that stands for a font name: an installed family as it is, the
/// names of the layouts' fonts by their metric twins ("Arial" -> "Liberation Sans",
/// "Calibri" -> "Carlito"), anything else by "Liberation Sans".
QString ScreenFontFace(const QString& name);
/// The program's fonts outside the forms' own: dialogs, message and input boxes take the
/// screen font's face as the application font; menus and menu bars take it bold, as the
/// screen's menu font.  Called at start-up and whenever the screen font may have changed;
/// changes nothing when the fonts are already set.
void ApplyProgramFonts();
/// MenuAlternatingRowColoring is checked: grids paint every other data row 0xEFEFEF.
extern bool AlternatingRowColoring;
/// The port the one client socket uses, 0 before it connects; colour checks of record-key
/// edits report only on the local network port (LanPort).
extern int ClientSocketPort;
/// The only user who sees record keys (UNIQUENUM edits).  Built at start-up from a
/// constant the program keeps scrambled.
int SupportUserUniqueNum();

// ---- Colours and marks these routines use ----

inline constexpr TColor AlternateRowColor = 0xEFEFEF;
inline constexpr TColor CellRedColor = 0x0000DD;
inline constexpr TColor CellGreyColor = 0xDBDBDB;
/// A grid's Tag once AutoFitGridWidth has fitted its width.
inline constexpr int GridWidthFittedTag = 12345;

// ---- Server datasets sorted by a new query ----

/// A dataset whose rows come from the server in the order of its ORDER BY: the client
/// dataset over the server implements this, and SortGridByField re-reads it through it.
class TRequerySortable {
public:
    virtual ~TRequerySortable() = default;
    /// The SQL text as written (its own ORDER BY, if any, is part of it).
    virtual QString SortSQLText() const = 0;
    virtual QString OrderBy() const = 0;
    virtual void SetOrderBy(const QString& fields) = 0;
    virtual bool Ascending() const = 0;
    virtual void SetAscending(bool ascending) = 0;
    /// Queries again and puts the cursor back on the record it was on.
    virtual void ReopenKeepPosition() = 0;
};

// ---- Routines ----

/// A styled button: the screen font in bold, centred caption, the button colours of the
/// session's colour set; a button captioned "X" writes in the window colour.
void ApplyButtonStyle(TColorSpeedButton* button);

/// Prepares a grid: title colours, columns trimmed for this warehouse (FLUID without a tank
/// farm, LOCK_USER_NAME always; TICKET_ID at least 16 wide, a last WHOLESALER column 44),
/// grid options, gradient titles and the alternating row colour.  Never raises.
void SetupDBGrid(TwwDBGrid* grid);

/// The grid's title painter: a white-to-light-blue (read-only grid) or white-to-light-green
/// gradient over the title cell.
void GridTitleGradient(TwwDBGrid* grid, QPainter& canvas, const QRect& rect, int column);

/// The page control's tab painter: a gradient (active tab light green, others light blue)
/// and the caption of the visible page with that tab index, centred, 2 pixels below the top.
void PageControlDrawTab(TPageControl* control, QPainter& canvas, int tabIndex,
                        const QRect& rect, bool active);

/// Fills rect with Bands stripes running from StartColor to EndColor.  Kind 0 and 1 stack
/// horizontal stripes top to bottom, 2 and 3 vertical stripes left to right; kinds 1 and 3
/// run from EndColor to StartColor.  Fewer than 2 bands fill with StartColor.
void FillGradient(QPainter& canvas, const QRect& rect, TColor startColor, TColor endColor,
                  int kind, int bands);

/// Orders the grid's dataset by a field: a second sort by the same field reverses the order.
/// A server dataset is re-read with the new OrderBy keeping its row, unless its SQL has its
/// own ORDER BY (then a message says so and nothing is re-read); a local table is sorted in
/// place.  Nothing when the dataset has no such field.
void SortGridByField(TwwDBGrid* grid, const QString& fieldName);

/// Called for every cell drawn: once, when the field is the last column of a grid with 3 or
/// more columns, the grid's maximum width shrinks to its columns.
void AutoFitGridWidth(TwwDBGrid* grid, const TField* field);

/// The cell-colour handler of inventory grids (quantities, weights, bulk, wholesaler), then
/// AutoFitGridWidth.
void DBGridInventoryCellColors(TGridCell& cell, TCellColors& colors);
void GridCellHighlight(TCellColors& colors);    // info background, black bold
void GridCellRedBold(TCellColors& colors);      // red bold text
void GridCellRedBoldText(TCellColors& colors);  // the same
void GridCellGrey(TCellColors& colors);         // grey background, black text
void GridCellInverse(TCellColors& colors);      // black background, white bold
/// A widget's text in the session's InactiveTextColor.
void ApplyThemeTextColor(QWidget* control);

/// Zooms a form (sizes, places, fonts, tab sizes) to Percent of its size as built; once per
/// percent.  Below 100 each grid gets one pixel per column so its columns still fit.
void ScaleFormByZoom(QWidget* form, int percent);

/// The screen font's base size in points at a resolution of dpi pixels per inch:
/// 8 x 96 / dpi up to 96 dpi, 9 x 96 / dpi above.
double ScreenFontBaseSize(double dpi);
/// Rounds a font size the way the screen font rules do: to nearest, halves to even.
int RoundFontSize(double size);

/// ApplyControlScreenFont on a control and every control inside it.
void ApplyScreenFonts(QWidget* control);
/// The screen font rules for one control: grid titles and cells, record-key edits, and the
/// screen font name in bold for every control with a font of its own.
void ApplyControlScreenFont(QWidget* control);
