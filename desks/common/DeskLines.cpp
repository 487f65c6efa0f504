#include "desks/common/DeskLines.h"

#include "app/MyMessages.h"
#include "app/Utils.h"
#include "platform/data/Formats.h"
#include "platform/ui/DBControls.h"

#include <cmath>

QString LineQuantityRefusal(const QString& typed, double quantity, double unitWeight)
{
    // A sign or a point alone is no figure: said, rather than taken as nothing.
    double figure = 0;
    if (const QString text = typed.trimmed(); !text.isEmpty() && !TryStrToFloat(text, figure))
        return QStringLiteral("'%1' is not a valid floating point value").arg(text);
    constexpr long double limit = 9007199254740992.0L;  // 2^53
    const long double count = std::fabs(static_cast<long double>(quantity)) * 10000.0L;
    const long double weight = count * std::fabs(static_cast<long double>(unitWeight));
    if (std::isfinite(count) && std::isfinite(weight) && count <= limit && weight <= limit) return QString();
    return typed.trimmed() + QStringLiteral(" is out of range for a fixed-point quantity");
}

void RefuseTypedQuantity(TAdvEdit* box, bool& lookupAttached, const QString& reason)
{
    lookupAttached = false;
    ShowMessageBox(reason, mtError, mbOK);
    FocusQuantityBox(box);
}

void FocusQuantityBox(TAdvEdit* box)
{
    SafeSetFocus(box);
    box->selectAll();
}
