#include "app/TicketPrintRegistry.h"

#include <QHash>
#include <utility>

#include "app/MyMessages.h"

namespace {

QHash<QString, TTicketPrintHandler>& Handlers()
{
    static QHash<QString, TTicketPrintHandler> handlers;
    return handlers;
}

}  // namespace

void RegisterTicketPrintHandler(const QString& ticketType, TTicketPrintHandler handler)
{
    const QString key = ticketType.trimmed().toUpper();
    if (handler)
        Handlers().insert(key, std::move(handler));
    else
        Handlers().remove(key);
}

TTicketPrintHandler TicketPrintHandler(const QString& ticketType)
{
    const QString key = ticketType.trimmed().toUpper();
    if (key.isEmpty())
        return {};
    auto it = Handlers().constFind(key);
    if (it != Handlers().constEnd())
        return *it;
    it = Handlers().constFind(key.left(1));
    return it != Handlers().constEnd() ? *it : TTicketPrintHandler();
}

bool PrintTicketThroughHandler(const TReprintRow& row)
{
    const TTicketPrintHandler handler = TicketPrintHandler(row.TicketType);
    if (!handler) {
        ShowMessageBox("No desk prints tickets of type \"" + row.TicketType + "\" (" + row.TicketId + ")", mtWarning,
                       mbOK);
        return false;
    }
    handler(row);
    return true;
}

namespace {
TBatchDesks* ActiveBatch = nullptr;
}  // namespace

TBatchDesks::TBatchDesks() : FOuter(ActiveBatch) { ActiveBatch = this; }

TBatchDesks::~TBatchDesks()
{
    // Another batch may have begun inside this one and ended: only this one's place goes.
    if (ActiveBatch == this) ActiveBatch = FOuter;
    Clear();
}

TBatchDesks* TBatchDesks::Active() { return ActiveBatch; }

QWidget* TBatchDesks::Take(const QString& deskCode) { return FDesks.take(deskCode).data(); }

void TBatchDesks::Keep(const QString& deskCode, QWidget* desk)
{
    if (!desk) return;
    QPointer<QWidget>& kept = FDesks[deskCode];
    if (kept && kept != desk) {
        delete desk;
        return;
    }
    kept = desk;
}

void TBatchDesks::Clear()
{
    const auto desks = std::exchange(FDesks, {});
    for (const QPointer<QWidget>& desk : desks) delete desk.data();
}
