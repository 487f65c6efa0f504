#include "desks/common/DeskLines.h"

#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/Utils.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Formats.h"
#include "platform/ui/DBControls.h"

#include <cmath>
#include <exception>
#include <tuple>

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

void OnQuantityEntered(TAdvEdit* box, std::function<void()> entered)
{
    box->OnKeyPress = [entered = std::move(entered)](TAdvEdit*, QChar& key) {
        if (key == QChar(u'\r') || key == QChar(u'\t')) {
            entered();
            key = QChar();
        }
    };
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

bool RemoveDuplicateLastLine(TDataSet& items, bool byTank, const std::function<void()>& apply, QWidget* grid)
{
    if (!items.Active() || items.IsEmpty()) return false;
    const auto same = [&items, byTank] {
        return std::make_tuple(FieldInt(items, "MUD_UNIQUENUM"), FieldText(items, "PROD_NAME_PURCHASED"),
                               qint64(std::trunc(items.FieldByName("UNITWEIGHT")->AsFloat() * 100)),
                               byTank ? FieldInt(items, "TANK_UNIQUENUM") : 0);
    };
    items.Last();
    const TBookmark last = items.Bookmark();
    const auto newest = same();
    const QString name = FieldText(items, "PROD_NAME_PURCHASED");
    const double unit = items.FieldByName("UNITWEIGHT")->AsFloat();
    const QString tankName = byTank ? FieldText(items, "TANK_NAME").trimmed() : QString();
    TBookmark earlier;
    int earlierEntry = 0;
    for (items.First(); !items.Eof(); items.Next()) {
        if (items.Bookmark() == last || same() != newest) continue;
        earlier = items.Bookmark();
        earlierEntry = FieldInt(items, "TICKET_ENTRYNO");
        break;
    }
    if (earlier.isEmpty()) return false;
    items.GotoBookmark(last);
    ShowMessageBox(!tankName.isEmpty()
                       ? QString::asprintf("Product: %s Weight: %f Tank: %s already present,\rModify the selected QTY.",
                                           name.toUtf8().constData(), unit, tankName.toUtf8().constData())
                       : QString::asprintf("Product: %s Weight: %f already present,\rModify the selected QTY.",
                                           name.toUtf8().constData(), unit),
                   mtError, mbOK);
    items.GotoBookmark(last);
    items.Delete();
    if (apply) apply();
    SafeSetFocus(grid);
    if (!items.Active()) return true;
    // An apply that failed reads the lines again: the entry number finds the line then.
    if (earlierEntry > 0 && items.FindField(QStringLiteral("TICKET_ENTRYNO")) &&
        items.Locate(QStringLiteral("TICKET_ENTRYNO"), earlierEntry, {}))
        return true;
    try {
        items.GotoBookmark(earlier);
    } catch (const std::exception&) {
    }
    return true;
}

bool EditLines(TDataSet& items, const std::function<void()>& edit)
{
    try {
        edit();
        return true;
    } catch (const std::exception& e) {
        if (items.State() == dsInsert) items.Cancel();
        ShowMessageBox(QString::fromUtf8(e.what()), mtError, mbOK);
        return false;
    }
}
