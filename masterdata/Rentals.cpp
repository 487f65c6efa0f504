/*
 * Lists the rental units of ThinRentals with check boxes and books the checked ones on the current
 * ticket. Nothing here opens the dataset or sets RentalAction, so both must be ready before the
 * dialog is shown. Each show rebuilds the list from the dataset; Accept finds every checked row
 * again through a hidden key column and posts it. The result is Accepted after a run without a
 * database error, and Rejected on Cancel.
 */
#include "masterdata/Rentals.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "platform/data/DataError.h"
#include "platform/ui/ColorSpeedButton.h"
#include "statements/StatementRegistry.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

// Turns null by itself when the dialog is destroyed.
QPointer<TFRentals> FRentals;

namespace {

// The order must match the header labels set in the constructor, since texts and headings are
// paired by position.
const char* const RentalColumns[] = {"UNIT_NAME", "SERIAL_NO", "DESCRIPTION", "DEL_ISSUEDATE",
                                     "NO_DAYS",   "DEL_TICKET_ID", "LOCATION"};
// The unit's key sits behind the seven shown columns (0 to 6). It also serves as their count in
// the loops, so a new column has to change both.
constexpr int KeyColumn = 7;

}  // namespace

TFRentals::TFRentals(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FRentals"));
    setWindowTitle(QStringLiteral("Rentals"));
    ThinRentals.Name = QStringLiteral("ThinRentals");
    ThinRentals.SetSQLText(StatementText(QStringLiteral("ThinRentals"), QStringLiteral("POSTED_T")));
    ThinRentals.SQLOptions |= SelectOptionBit(soFetchMemos);  // DESCRIPTION is a memo
    // Each Post writes its row on its own, so BtAcceptClick learns of a refusal at the unit that
    // caused it.
    ThinRentals.SetUpdateMethod(umAfterPost);
    ThinRentals.UpdateTableName = QStringLiteral("RENTALUNITS");
    // The two fields together identify the row to update in RENTALUNITS.
    ThinRentals.PrimeFields = {QStringLiteral("HOUSE_UNIQUENUM"), QStringLiteral("UNIT_UNIQUENUM")};
    // Without DM the dialog can still be built; its dataset then has no connection.
    if (DM) ThinRentals.SetThinClientSocket(DM->ThinQuery.ThinClientSocket());

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(4, 4, 4, 4);
    ListView = new QTreeWidget(this);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setRootIsDecorated(false);
    ListView->setHeaderLabels({QStringLiteral("Unit"), QStringLiteral("Serial No"), QStringLiteral("Description"),
                               QStringLiteral("Rented"), QStringLiteral("No Days"), QStringLiteral("Ticket ID"),
                               QStringLiteral("Location"), QString()});
    ListView->header()->setStretchLastSection(false);
    // The default minimum would keep the key column from shrinking to the width of 0 that FormShow
    // gives it.
    ListView->header()->setMinimumSectionSize(0);
    top->addWidget(ListView, 1);
    auto* buttons = new QHBoxLayout;
    BtAccept = new TColorSpeedButton(this);
    BtAccept->setObjectName(QStringLiteral("BtAccept"));
    BtAccept->SetCaption(QStringLiteral("Accept"));
    BtCancel = new TColorSpeedButton(this);
    BtCancel->setObjectName(QStringLiteral("BtCancel"));
    BtCancel->SetCaption(QStringLiteral("Cancel"));
    for (TColorSpeedButton* b : {BtAccept, BtCancel}) {
        b->setFixedSize(90, 26);
        ApplyButtonStyle(b);
        buttons->addWidget(b);
    }
    top->addLayout(buttons);
    connect(BtAccept, &TColorSpeedButton::clicked, this, [this] { BtAcceptClick(); });
    connect(BtCancel, &TColorSpeedButton::clicked, this, [this] { BtCancelClick(); });
    ScaleFormByZoom(this, ScreenZoom);
}

void TFRentals::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

// Starts from an empty list at every show, so checks of an earlier ticket are gone. A closed
// dataset gives a list with headings and no rows.
void TFRentals::FormShow()
{
    ListView->clear();
    const QFontMetrics metrics(ListView->font());
    int widths[KeyColumn];
    // Each column starts at the width of its heading and grows to its longest text.
    for (int c = 0; c < KeyColumn; ++c) widths[c] = metrics.horizontalAdvance(ListView->headerItem()->text(c));
    int units = 0;
    if (ThinRentals.Active())
        for (ThinRentals.First(); !ThinRentals.Eof(); ThinRentals.Next()) {
            QStringList texts;
            for (const char* name : RentalColumns) texts << FieldText(ThinRentals, QLatin1String(name)).trimmed();
            // Goes into the hidden last column, from which BtAcceptClick reads it back as a
            // number.
            texts << QString::number(FieldInt(ThinRentals, QStringLiteral("UNIT_UNIQUENUM")));
            auto* item = new QTreeWidgetItem(ListView, texts);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
            for (int c = 0; c < KeyColumn; ++c) {
                item->setTextAlignment(c, Qt::AlignCenter);
                widths[c] = std::max(widths[c], metrics.horizontalAdvance(texts[c]));
            }
            ++units;
        }
    int total = 0;
    for (int c = 0; c < KeyColumn; ++c) {
        // The first column gets 16 pixels more than the others for its check box. Where zoom
        // changes nothing, a 50 pixel text gives 82 in column 0 and 66 elsewhere.
        const int w = Zoomed(widths[c]) + (c == 0 ? 32 : 16);
        ListView->setColumnWidth(c, w);
        total += w;
    }
    ListView->setColumnWidth(KeyColumn, 0);
    ListView->setColumnHidden(KeyColumn, true);
    // The window grows by 36 pixels a unit up to ten: 3 units add 108, 25 units add 360 and the
    // rest is reached by scrolling.
    resize(total + 24, Zoomed(166) + 36 * std::min(units, 10));
}

void TFRentals::BtAcceptClick()
{
    // An unknown action has to stop here, because the choice of ticket field below would treat
    // anything but "D" as a return.
    if (RentalAction != QLatin1String("D") && RentalAction != QLatin1String("R") && RentalAction != QLatin1String("T")) {
        ShowMessageBox(QStringLiteral("Rental_Status missing "), mtError, mbCancel);
        return;
    }
    const int ticket = QVN_Login().CurrentTicketUniqueNum;
    // "D" fills the DEL_ ticket field; "R" and "T" both fill the RET_ one.
    const QString ticketField =
        RentalAction == QLatin1String("D") ? QStringLiteral("DEL_TICKET_UNIQUENUM") : QStringLiteral("RET_TICKET_UNIQUENUM");
    try {
        for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = ListView->topLevelItem(i);
            if (item->checkState(0) != Qt::Checked) continue;
            // A unit that is no longer in the dataset is passed over, and the remaining ones are
            // still booked.
            if (!ThinRentals.Locate(QStringLiteral("Unit_UniqueNum"), item->text(KeyColumn).toInt(), {})) continue;
            ThinRentals.Edit();
            ThinRentals.FieldByName(QStringLiteral("RENTAL_STATUS"))->SetAsString(RentalAction);
            ThinRentals.FieldByName(ticketField)->SetAsInteger(ticket);
            ThinRentals.Post();
        }
    } catch (const EDatabaseError& e) {
        // The unit that failed keeps its row on the server; the message says why, and the
        // dialog stays open: the caller must not take the units as booked.
        if (ThinRentals.Active()) ThinRentals.CancelPendingChanges();
        ShowMessageBox(QString::fromUtf8(e.what()), mtError, mbOK);
        return;
    }
    // Also reached when no unit was checked, so Accepted does not prove that something was booked.
    done(Accepted);
}

void TFRentals::BtCancelClick()
{
    setWindowTitle(QString());
    done(Rejected);
}

// QDialog sends Escape and the close box here, so they end the dialog just as the Cancel button
// does.
void TFRentals::reject() { BtCancelClick(); }
