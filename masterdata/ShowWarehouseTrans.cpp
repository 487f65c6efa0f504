/*
 * Lists warehouse transaction tickets with a quantity total in the footer and reprints the one
 * picked. Two dataset events drive the window: an open computes the footer and then the title, and
 * each scroll refreshes the title with the destination of the row now current. Nothing here opens
 * ThinWarehouseTrans; the constructor only gives it its statement and socket. Both the button and
 * a double click end in BtRePrintClick.
 */
#include "masterdata/ShowWarehouseTrans.h"

#include "app/DataRoutines.h"
#include "app/DM.h"
#include "app/FormStyling.h"
#include "app/GridFit.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/TicketTools.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBGrid.h"
#include "statements/StatementRegistry.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

TFShowWarehouseTrans::TFShowWarehouseTrans(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FShowWarehouseTrans"));
    setWindowTitle(QStringLiteral("Warehouse Transaction Tickets"));
    ThinWarehouseTrans.Name = QStringLiteral("ThinWarehouseTrans");
    ThinWarehouseTrans.SetSQLText(
        StatementText(QStringLiteral("ThinWarehouseTrans")));
    ThinWarehouseTrans.ReadOnly = true;
    if (DM) ThinWarehouseTrans.SetThinClientSocket(DM->ThinQuery.ThinClientSocket());
    // The footer comes first because UpdateFooter moves to the last row and back; the title is
    // then set for the row the user is left on.
    ThinWarehouseTrans.AfterOpen = [this](TDataSet*) {
        UpdateFooter();
        RowChanged();
    };
    ThinWarehouseTrans.AfterScroll = [this](TDataSet*) { RowChanged(); };
    DSWarehouseTrans.SetDataSet(&ThinWarehouseTrans);

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(2, 2, 2, 2);
    DBGridWarehouseTrans = new TwwDBGrid(this);
    DBGridWarehouseTrans->setObjectName(QStringLiteral("DBGridWarehouseTrans"));
    DBGridWarehouseTrans->SetReadOnly(true);
    DBGridWarehouseTrans->SetDataSource(&DSWarehouseTrans);
    DBGridWarehouseTrans->SetSelected(
        {QStringLiteral("TICKET_ID\t12\tS/T Tickets"), QStringLiteral("ORIG_REF_ID\t12\tOrig Ref~Ticket"),
         QStringLiteral("DATETIMECOMPLETED\t16\tPosted"), QStringLiteral("QTY\t8\tQty\tF\tProduct"),
         QStringLiteral("P_UNITWEIGHT\t8\tWeight\tF\tProduct"), QStringLiteral("P_PROD_NAME\t30\tName\tF\tProduct")});
    DBGridWarehouseTrans->SetShowFooter(true);
    // A posting time reads whole, not cut to its date.
    FitGridColumnsToTexts(DBGridWarehouseTrans);
    // The highlight wins, so the QTY cell of a highlighted row does not get its own background
    // colour.
    DBGridWarehouseTrans->OnCalcCellColors = [](TGridCell& cell, TCellColors& colors) {
        if (cell.Highlight) GridCellHighlight(colors);
        else if (cell.Field && cell.Field->FieldName.compare(QLatin1String("QTY"), Qt::CaseInsensitive) == 0)
            colors.Brush = BgrColor(0x00FFFF);
    };
    DBGridWarehouseTrans->OnDblClick = [this](TwwDBGrid*) { BtRePrintClick(); };
    top->addWidget(DBGridWarehouseTrans, 1);
    auto* buttons = new QHBoxLayout;
    BtRePrint = new TColorSpeedButton(this);
    BtRePrint->setObjectName(QStringLiteral("BtRePrint"));
    BtRePrint->SetCaption(QStringLiteral(" Re-Print"));
    BtClose = new TColorSpeedButton(this);
    BtClose->setObjectName(QStringLiteral("BtClose"));
    BtClose->SetCaption(QStringLiteral(" Close"));
    for (TColorSpeedButton* b : {BtRePrint, BtClose}) {
        b->setFixedSize(90, 26);
        ApplyButtonStyle(b);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    top->addLayout(buttons);
    connect(BtRePrint, &TColorSpeedButton::clicked, this, [this] { BtRePrintClick(); });
    connect(BtClose, &TColorSpeedButton::clicked, this, [this] { BtCloseClick(); });
    SetupDBGrid(DBGridWarehouseTrans);
    resize(526, 300);
    ScaleFormByZoom(this, ScreenZoom);
}

// The members DSWarehouseTrans and ThinWarehouseTrans end before the QDialog base deletes its
// children, so the grid would otherwise outlive them.
TFShowWarehouseTrans::~TFShowWarehouseTrans()
{
    // The grid goes before the dataset it shows.
    delete DBGridWarehouseTrans;
    DBGridWarehouseTrans = nullptr;
}

QWidget* TFShowWarehouseTrans::PanelFocus() { return DBGridWarehouseTrans; }

void TFShowWarehouseTrans::RowChanged()
{
    if (!HasRow(&ThinWarehouseTrans)) return;
    setWindowTitle(QStringLiteral("Warehouse Transaction Tickets to ") +
                   FieldText(ThinWarehouseTrans, QStringLiteral("DEST_HOUSE_NAME")).trimmed());
}

// Takes the total from QTY_TOTAL of the last row instead of adding up QTY, so the figure depends
// on the statement delivering the full sum in that row. If the field reads 10, 25.5 and 40 down
// three rows, the footer shows 40.00; an empty list shows 0.00.
void TFShowWarehouseTrans::UpdateFooter()
{
    double total = 0;
    if (HasRow(&ThinWarehouseTrans)) {
        // The bookmark is taken before Last, or the user's row would be lost.
        const TBookmark at = ThinWarehouseTrans.GetBookmark();
        ThinWarehouseTrans.Last();
        total = ThinWarehouseTrans.FieldByName(QStringLiteral("QTY_TOTAL"))->AsFloat();
        ThinWarehouseTrans.GotoBookmark(at);
    }
    DBGridWarehouseTrans->SetColumnFooter(QStringLiteral("DATETIMECOMPLETED"), QStringLiteral("Total"));
    DBGridWarehouseTrans->SetColumnFooter(QStringLiteral("QTY"), QString::number(total, 'f', 2));
}

// A ticket not yet printed is refused with a message naming the session's current warehouse, not
// the destination in the title. Exceptions end here, so a failed reprint does not reach the click
// handlers.
void TFShowWarehouseTrans::BtRePrintClick()
{
    try {
        if (!HasRow(&ThinWarehouseTrans)) return;
        if (FieldText(ThinWarehouseTrans, QStringLiteral("PRINTED")) != QLatin1String("T")) {
            ShowMessageBox(QStringLiteral("Request Warehouse ") + QVN_Login().CurrentHouseName +
                               QStringLiteral(" to Print and Finalize this ticket first"),
                           mtError, mbOK);
            return;
        }
        ReprintTicketByUniqueNum(FieldInt(ThinWarehouseTrans, QStringLiteral("TICKET_UNIQUENUM")));
    } catch (...) {
    }
}

void TFShowWarehouseTrans::BtCloseClick() { close(); }
