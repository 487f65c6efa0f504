/*
 * Decides how one cell of a stock line grid is painted, from the values of its own row and the
 * session's options. The checks run one after another on the same colours, so a later match
 * overrides the brush or font colour an earlier one set.
 */
#include "desks/stock/StockDeskFrame.h"

#include "app/FormStyling.h"
#include "app/Session.h"
#include "platform/data/Field.h"
#include "platform/ui/Colors.h"
#include "platform/ui/DBGrid.h"

// `quantities` must hold upper-case names, because the cell's field name is raised to upper case
// and the list lookup is case-sensitive.
void TFStockDeskFrame::StockLineCellColors(TGridCell& cell, TCellColors& colors, const QStringList& quantities,
                                           const QString& signField, bool hidePrimaryClass, bool ownerByKey)
{
    TQVN_Session& s = QVN_Login();
    // A highlighted cell keeps the plain highlight: returning here skips the row colours, so the
    // width has to be fitted before leaving.
    if (cell.Highlight) {
        GridCellHighlight(colors);
        AutoFitGridWidth(cell.Grid, cell.Field);
        return;
    }
    const QString field = cell.Field ? cell.Field->FieldName.toUpper() : QString();
    if (cell.Field && cell.Field->DataType() != ftString && cell.Field->DataType() != ftWideString) colors.Font.setBold(true);
    const bool danger = cell.AsString("DANGEROUSGOODS") == QLatin1String("T");
    if (hidePrimaryClass && field == QLatin1String("PRIMARYCLASS") && !danger) colors.FontColor = Qt::white;
    if (s.WarehouseOptionFlags.TankFarm && cell.AsString("BULKPRODUCT") == QLatin1String("T") &&
        (field.startsWith(QLatin1String("TANK_")) || field.startsWith(QLatin1String("INVER")))) {
        colors.Brush = ToQColor(clScrollBar);
        // A split that means nothing for the tank is written in its background colour.
        const bool noOil = cell.AsString("INVERT_O").toDouble() == 0;
        // With INVERT_O at 0 both figures vanish, even if INVERT_W is 5; with INVERT_O 12 and
        // INVERT_W 0 only INVERT_W does.
        if ((field.startsWith(QLatin1String("INVER")) && noOil) ||
            (field == QLatin1String("INVERT_W") && cell.AsString("INVERT_W").toDouble() == 0))
            colors.FontColor = ToQColor(clScrollBar);
    }
    if ((field == QLatin1String("PROD_NAME") || field == QLatin1String("PROD_NAME_PURCHASED")) &&
        (!cell.AsString("NOTE").trimmed().isEmpty() || !cell.AsString("LOTS").trimmed().isEmpty()))
        colors.Brush = ToQColor(0xFFFFD2);
    // Zero counts as not negative, so it is aqua, as is a sign value that does not parse as a
    // number.
    if (quantities.contains(field))
        colors.Brush = cell.AsString(signField).toDouble() >= 0 ? ToQColor(clAqua) : ToQColor(0x0000DD);
    if (field == QLatin1String("WEIGHT")) {
        colors.Brush = ToQColor(clInfoBk);
        if (danger) colors.FontColor = ToQColor(0x0000DD);
    }
    if (field == QLatin1String("MUD_NAME")) {
        const bool other = ownerByKey ? cell.AsString("MUD_UNIQUENUM").toInt() != s.CurrentMudUniqueNum
                                      : cell.AsString("MUD_NAME").trimmed() != s.CurrentMudName.trimmed();
        if (other) colors.FontColor = Qt::blue;
        else colors.Font.setBold(true);
    }
    // A zero pallet quantity is written in white instead of being shown as 0.
    if (field == QLatin1String("QTYPALLET") && cell.AsString("QTYPALLET").toDouble() == 0) colors.FontColor = Qt::white;
    AutoFitGridWidth(cell.Grid, cell.Field);
}
