#pragma once
// The look of the program's popup menus: any form attaches these to its owner-drawn menus.
// Checked items on yellow with the check mark, plain items on pale yellow, the item under
// the mouse framed in blue, items with a negative tag bold and blue.

#include <QPixmap>

class QPainter;
class QRect;
class TMenuItem;
class TPopupMenu;

/// The check-mark picture of checked items (the login window's CheckMarkImage).
const QPixmap& CheckMarkImage();

/// An item's size: the width grows by 12 plus the check mark's width when the item has a
/// picture; the height is twice the menu font's size, 1 for a separator.
void MyPopGetItemMeasures(const TMenuItem* item, int& width, int& height);
/// The measure handler of owner-drawn menus.
void MyPopUpMeasureItem(TMenuItem* item, int& width, int& height);
/// The draw handler of owner-drawn menus.
void MyPopUpDrawItem(TMenuItem* item, QPainter& canvas, const QRect& rect, bool selected);

/// Turns owner drawing on for a menu with the two handlers above.
void AttachMenuDrawing(TPopupMenu* menu);
