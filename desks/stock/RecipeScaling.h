#pragma once
// The arithmetic of applying a recipe to a production ticket: the factor a typed
// quantity gives, each item's scaled quantity, and the pallet question of a pallet line.
// No datasets and no windows, so the production desk and its tests share one rule.

#include <QString>

namespace recipes {

/// The factor of an application: by "# Pallets" the typed number of pallets over the
/// recipe's (negative) NOPALLETS, else the typed quantity over the first item's QTY.
double Factor(double typed, double firstItemQty, bool byPallets, int noPallets);

/// An item's line quantity: QTY × factor rounded to hundredths, an exact half to the even
/// neighbour; a consumed item that rounds to 0 is entered as −1.
double ScaledQuantity(double itemQty, double factor);

/// What a pallet line asks and gets: n whole pallets for the produced units, r units
/// left over; Ask when r is above 0.01.
struct TPalletRule {
    int Whole = 0;
    double Remainder = 0;
    bool Ask = false;
    /// The question's text (empty when nothing is asked).
    QString Question;
    /// The line's quantity for the user's answer: pallets are consumed, so negative.
    double Quantity(bool yes) const { return -(Whole + (Ask && yes ? 1 : 0)); }
};

/// The pallet rule for palletUnits produced units at unitsPerPallet a pallet (≥ 1).
TPalletRule PalletRule(double palletUnits, int unitsPerPallet);

/// round(x × 100) ÷ 100, ties to even.
double RoundHundredths(double x);

}  // namespace recipes
