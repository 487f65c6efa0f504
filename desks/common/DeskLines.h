#pragma once
// What every desk's new ticket line takes from its product and from the quantity box,
// whichever desk adds it.

#include <QString>

#include <functional>

class TAdvEdit;

/// Whether a product of this name is a pallet: a pallet carries the goods of the line
/// before it and has no goods class of its own.
inline bool IsPalletProduct(const QString& name)
{
    return name.trimmed().toUpper().startsWith(QLatin1String("PALLET"));
}

/// The DANGEROUSGOODS a new line stores: its own product's flag, so that a plain product
/// added after a dangerous one (or the other way round) is stored as what it is. Only a
/// pallet line, with no flag of its own, may follow the line it carries when the desk
/// keeps its lines in entry order (`followPrevious`).
inline QString NewLineDangerousGoods(const QString& productName, const QString& productFlag,
                                     const QString& previousLineFlag, bool followPrevious)
{
    if (followPrevious && IsPalletProduct(productName) && !previousLineFlag.isEmpty()) return previousLineFlag;
    return productFlag;
}

/// Why a line cannot take the quantity typed, or empty when it can: a text that is no
/// figure (a sign or a point alone) is named as typed; the quantity and its
/// weight (quantity x unit weight) in ten-thousandths must stay within 2^53, where a
/// stored double still holds them exactly and a total of many lines stays in the fixed
/// point.  The reason names the quantity as it was typed.
QString LineQuantityRefusal(const QString& typed, double quantity, double unitWeight);

/// Gives the quantity box the focus once a product is chosen, its figure selected as an
/// edit entered from the keyboard has it, so that the first key typed replaces the 0 (or
/// the proposed pallet count): a minus typed after the 0 was refused by a signed box and
/// "-1" went in as 01.
void FocusQuantityBox(TAdvEdit* box);

/// Sets a quantity box to run `entered` on Enter or Tab, the key going no further.
void OnQuantityEntered(TAdvEdit* box, std::function<void()> entered);

/// Refuses what the clerk typed in a desk's quantity box, saying why: the product stays
/// chosen (`lookupAttached` is cleared before the box shows, so the focus coming back
/// is not sent on to the product grid) and the box keeps the text, selected, with the
/// focus, so the right figure is typed over it.
void RefuseTypedQuantity(TAdvEdit* box, bool& lookupAttached, const QString& reason);

class TDataSet;
class QWidget;

/// The desks' duplicate-line guard: the newest (last) line against the others, by owner,
/// bought-as name, unit weight in whole hundredths (truncated) and, with `byTank`, tank.
/// A duplicate is said, the newest line goes (deleted, then `apply`), `grid` takes the
/// focus and the cursor stands on the earlier line of that product, whose quantity the
/// clerk is told to modify.  False, and nothing changed but the position, otherwise.
bool RemoveDuplicateLastLine(TDataSet& items, bool byTank, const std::function<void()>& apply, QWidget* grid);

/// Runs `edit`, which appends and posts lines of `items`; a failure cancels the line being
/// added and is shown.  False after a failure.
bool EditLines(TDataSet& items, const std::function<void()>& edit);
