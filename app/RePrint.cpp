#include "app/RePrint.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/TicketPrintRegistry.h"
#include "app/Utils.h"
#include "platform/data/DataError.h"
#include "platform/ui/DBGrid.h"

QPointer<TFRePrint> FRePrint;

TFRePrint::TFRePrint(QWidget* parent) : QDialog(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FRePrint"));
    setWindowTitle(QStringLiteral("Tickets to Reprint"));
    ThinOrders.Name = QStringLiteral("ThinOrders");
    ThinOrders.FastFields = {QStringLiteral("TICKET_UNIQUENUM,3,0"), QStringLiteral("TICKET_ID,1,12"),
                             QStringLiteral("HOUSE_UNIQUENUM,3,0"), QStringLiteral("TICKET_TYPE,1,2")};
    DSThinOrders.SetDataSet(&ThinOrders);

    GridOrders = new TwwDBGrid(this);
    GridOrders->setObjectName(QStringLiteral("GridOrders"));
    GridOrders->SetReadOnly(true);
    GridOrders->SetDataSource(&DSThinOrders);
    BtPrint = new QPushButton(QStringLiteral("Print"), this);
    BtPrint->setObjectName(QStringLiteral("BtPrint"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GridOrders, 1);
    layout->addWidget(BtPrint);
    connect(BtPrint, &QPushButton::clicked, this, [this] { BtPrintClick(); });
}

TFRePrint::~TFRePrint()
{
    // The grid goes before the dataset it shows.
    delete GridOrders;
    GridOrders = nullptr;
}

void TFRePrint::EmptyList()
{
    if (!ThinOrders.Active())
        ThinOrders.Open();
    ThinOrders.ClearRecords();
}

void TFRePrint::BtPrintClick()
{
    THandlerGuard guard(this, "BtPrintClick");
    if (!guard)
        return;
    QVN_Login().BatchPrintCancelled = false;
    if (!ThinOrders.Active())
        return;
    const QPointer<TFRePrint> self(this);
    while (!ThinOrders.IsEmpty()) {
        ThinOrders.First();
        const TBookmark printed = ThinOrders.GetBookmark();
        TReprintRow row;
        row.TicketUniqueNum = ThinOrders.FieldByName(QStringLiteral("TICKET_UNIQUENUM"))->AsInteger();
        row.HouseUniqueNum = ThinOrders.FieldByName(QStringLiteral("HOUSE_UNIQUENUM"))->AsInteger();
        row.TicketType = ThinOrders.FieldByName(QStringLiteral("TICKET_TYPE"))->AsString().trimmed();
        row.TicketId = ThinOrders.FieldByName(QStringLiteral("TICKET_ID"))->AsString();
        try {
            PrintTicketThroughHandler(row);
        } catch (const EAbort&) {
        } catch (const std::exception& e) {
            ShowMessageBox(QString::fromUtf8(e.what()), mtError, mbOK);
        }
        if (!self || !ThinOrders.Active())
            return;
        // The handler may have moved the list; the row printed is the one that goes.
        if (ThinOrders.BookmarkValid(printed))
            ThinOrders.GotoBookmark(printed);
        else
            ThinOrders.First();
        ThinOrders.Delete();
        if (QVN_Login().BatchPrintCancelled)
            break;
    }
}
