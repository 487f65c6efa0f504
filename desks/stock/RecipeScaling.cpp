/*
 * Turns a typed quantity into a factor, the factor into line quantities, and produced units into
 * whole pallets plus an optional extra one. The functions keep no state; ScaledQuantity takes the
 * factor that Factor returns.
 */
#include "desks/stock/RecipeScaling.h"

#include <cmath>

namespace recipes {

double RoundHundredths(double x)
{
    // Scaled in decimal first: 0.125 × 100 must be 12.5 exactly for the tie to go even.
    const double scaled = std::round(x * 100 * 1e6) / 1e6;
    return std::nearbyint(scaled) / 100;
}

double Factor(double typed, double firstItemQty, bool byPallets, int noPallets)
{
    // A zero divisor gives factor 0 instead of a division by zero; 3 typed over a NOPALLETS of -2
    // gives 1.5.
    if (byPallets) return noPallets == 0 ? 0 : -typed / noPallets;
    return firstItemQty == 0 ? 0 : typed / firstItemQty;
}

double ScaledQuantity(double itemQty, double factor)
{
    const double q = RoundHundredths(itemQty * factor);
    // -1 × 0.004 rounds to 0 and becomes -1.
    if (q == 0 && itemQty < 0) return -1;
    return q == 0 ? 0 : q;  // no negative zero
}

TPalletRule PalletRule(double palletUnits, int unitsPerPallet)
{
    TPalletRule r;
    if (unitsPerPallet < 1) return r;
    // 100 units at 40 a pallet give 2 whole and 20 left, so the question is asked.
    r.Whole = int(std::trunc(palletUnits)) / unitsPerPallet;
    r.Remainder = palletUnits - double(r.Whole) * unitsPerPallet;
    r.Ask = r.Remainder > 0.01;
    if (!r.Ask) return r;
    const QString unit = r.Remainder >= 2 ? QStringLiteral("Units") : QStringLiteral("Unit");
    const QString rest = QString::number(r.Remainder, 'f', 2);
    if (r.Whole > 0)
        r.Question = QString::asprintf("%d Pallets filled up with %d Units", r.Whole, r.Whole * unitsPerPallet) + "\r\r" +
                     "Do you want to use an extra Pallet" + "\r" + "for the remaining " + rest + " " + unit;
    else
        r.Question = "Do you want to use a Pallet\rfor the " + rest + " " + unit;
    return r;
}

}  // namespace recipes
