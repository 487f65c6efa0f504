/*
 * Turns the rows of an already open query into check boxes, and the checked ones back into a
 * single text. The constructor prepares the query and the widgets but opens nothing. Each show
 * rebuilds the list from the dataset, and both ways out reset SelectedComments before the dialog
 * ends, so neither checks nor text carry over from the use before.
 */
#include "masterdata/Comments.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormStyling.h"
#include "app/Session.h"
#include "platform/ui/ColorSpeedButton.h"
#include "statements/StatementRegistry.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

QPointer<TFComments> FComments;

namespace {

/// The comments window is zoomed by half the screen zoom plus 50.
int CommentsZoom() { return ScreenZoom / 2 + 50; }
// Adding 50 before the division rounds to the nearest pixel. At a screen zoom of 120 the window's
// zoom is 110, and 76 becomes (8360 + 50) / 100 = 84.
int CommentsScaled(int n) { return (n * CommentsZoom() + 50) / 100; }

}  // namespace

TFComments::TFComments(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FComments"));
    setWindowTitle(QStringLiteral("Comments"));
    ThinTicketComments.Name = QStringLiteral("ThinTicketComments");
    ThinTicketComments.SetSQLText(
        StatementText(QStringLiteral("ThinTicketComments")));
    ThinTicketComments.ReadOnly = true;
    ThinTicketComments.SQLOptions |= SelectOptionBit(soFetchMemos);  // COMMENT is a memo
    if (DM) ThinTicketComments.SetThinClientSocket(DM->ThinQuery.ThinClientSocket());

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(4, 4, 4, 4);
    ListView = new QTreeWidget(this);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setRootIsDecorated(false);
    ListView->setHeaderLabels({QStringLiteral("Comment")});
    ListView->header()->setStretchLastSection(false);
    top->addWidget(ListView, 1);
    auto* buttons = new QHBoxLayout;
    BtAccept = new TColorSpeedButton(this);
    BtAccept->setObjectName(QStringLiteral("BtAccept"));
    BtAccept->SetCaption(QStringLiteral("Accept"));
    BtCancel = new TColorSpeedButton(this);
    BtCancel->setObjectName(QStringLiteral("BtCancel"));
    BtCancel->SetCaption(QStringLiteral("Cancel"));
    for (TColorSpeedButton* b : {BtAccept, BtCancel}) {
        b->setFixedSize(90, 24);
        ApplyButtonStyle(b);
        buttons->addWidget(b);
    }
    top->addLayout(buttons);
    connect(BtAccept, &TColorSpeedButton::clicked, this, [this] { BtAcceptClick(); });
    connect(BtCancel, &TColorSpeedButton::clicked, this, [this] { BtCancelClick(); });
    ScaleFormByZoom(this, CommentsZoom());
}

void TFComments::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TFComments::FormShow()
{
    ListView->clear();
    const QFontMetrics metrics(ListView->font());
    // Starting from the heading's width keeps the column readable when the comments are short or
    // there are none.
    int widest = metrics.horizontalAdvance(QStringLiteral("Comment"));
    int rows = 0;
    // A dataset that is not open gives an empty list, not an error.
    if (ThinTicketComments.Active())
        for (ThinTicketComments.First(); !ThinTicketComments.Eof(); ThinTicketComments.Next()) {
            const QString comment = FieldText(ThinTicketComments, QStringLiteral("COMMENT"));
            auto* item = new QTreeWidgetItem(ListView, {comment});
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
            widest = std::max(widest, metrics.horizontalAdvance(comment));
            ++rows;
        }
    ListView->setColumnWidth(0, widest + 32);
    // Height follows the rows up to ten, after which the list scrolls: three rows give 76 + 54 =
    // 130 before zooming, ten or more give 256.
    const int height = CommentsScaled(76 + 18 * std::min(rows, 10)) + ListView->header()->sizeHint().height();
    resize(std::max(widest + 32 + 24, CommentsScaled(260)), height);
}

void TFComments::BtAcceptClick()
{
    // The loop appends, so the text of an earlier use must go first. Accepting with nothing
    // checked gives the same empty text as Cancel; only the dialog's result differs.
    SelectedComments.clear();
    for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ListView->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked) SelectedComments += item->text(0) + QStringLiteral("\r\n");
    }
    done(Accepted);
}

void TFComments::BtCancelClick()
{
    SelectedComments.clear();
    done(Rejected);
}

// Escape reaches the dialog as reject, which by itself would leave the old SelectedComments in
// place. BtCancelClick ends through done, which does not call reject, so there is no loop.
void TFComments::reject() { BtCancelClick(); }
