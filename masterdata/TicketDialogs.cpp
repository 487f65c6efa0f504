/*
 * Gives the ticket choosers one shared check list that behaves like radio buttons. Each showing
 * resets Result and calls the virtual FormShow, where a derived dialog prepares its items; Accept
 * and Cancel both set Result, pass it to StoreResult and then close, except that Accept stays open
 * when nothing is checked.
 */
#include "masterdata/TicketDialogs.h"

#include "app/FormStyling.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "platform/ui/CheckListBox.h"
#include "platform/ui/ColorSpeedButton.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// A QPointer turns null by itself when the dialog is deleted.
QPointer<TFSalesType> FSalesType;

TFOneOfN::TFOneOfN(const QString& formName, const QString& caption, const QString& prompt, QWidget* owner)
    : QDialog(owner)
{
    setObjectName(formName);
    setWindowTitle(caption);
    auto* top = new QVBoxLayout(this);
    MudCompany = new QLabel(this);
    MudCompany->setObjectName(QStringLiteral("MudCompany"));
    MudCompany->setAlignment(Qt::AlignCenter);
    top->addWidget(MudCompany);
    LSelect = new QLabel(prompt, this);
    LSelect->setObjectName(QStringLiteral("LSelect"));
    LSelect->setVisible(!prompt.isEmpty());
    top->addWidget(LSelect);
    CheckListBox = new TCheckListBox(this);
    CheckListBox->setObjectName(QStringLiteral("CheckListBox"));
    top->addWidget(CheckListBox, 1);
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
    resize(300, 200);
    CheckListBox->OnClickCheck = [this](TCheckListBox*, int index) { CheckListBoxClickCheck(index); };
    connect(BtAccept, &TColorSpeedButton::clicked, this, [this] { BtAcceptClick(); });
    connect(BtCancel, &TColorSpeedButton::clicked, this, [this] { BtCancelClick(); });
    ScaleFormByZoom(this, ScreenZoom);
}

void TFOneOfN::CheckListBoxClickCheck(int index)
{
    for (int i = 0; i < CheckListBox->Count(); ++i) CheckListBox->SetChecked(i, false);
    // An index outside the list leaves every item unchecked.
    if (index >= 0 && index < CheckListBox->Count()) CheckListBox->SetChecked(index, true);
}

void TFOneOfN::BtAcceptClick()
{
    Result = -1;
    // Starts from -1: one checked item gives its index, and a second or later one gives 99. Items
    // 0 and 2 checked give 0, then 99.
    for (int i = 0; i < CheckListBox->Count(); ++i)
        if (CheckListBox->Checked(i)) Result = Result == -1 ? i : 99;
    // Stored before the check below, so a refused accept also leaves -1 with the caller.
    StoreResult();
    if (Result < 0) {
        QApplication::beep();
        return;
    }
    done(Accepted);
}

void TFOneOfN::BtCancelClick()
{
    Result = -1;
    StoreResult();
    done(Rejected);
}

// QDialog sends Escape and the close box here. BtCancelClick ends with done, not reject, so the
// two do not call each other endlessly.
void TFOneOfN::reject() { BtCancelClick(); }

void TFOneOfN::FormShow() { EndWait(); }

void TFOneOfN::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Reset on each showing, so the last use's choice does not carry over.
    Result = -1;
    FormShow();
}

TFSalesType::TFSalesType(QWidget* owner)
    : TFOneOfN(QStringLiteral("FSalesType"), QStringLiteral("Sales Type"), QString(), owner)
{
}

void TFSalesType::FormShow()
{
    TFOneOfN::FormShow();
    for (int i = 0; i < CheckListBox->Count(); ++i) {
        const QString item = CheckListBox->Items(i);
        const int tab = item.indexOf(u'\t');
        // "Cash\tC" becomes "Cash". The cut text has no tab left, so a second showing would empty
        // it: the caller must fill the items again before each use.
        CheckListBox->SetItems(i, tab < 0 ? QString() : item.left(tab));
    }
}

void TFSalesType::StoreResult() { QVN_Login().SalesTypeChoice = Result; }

namespace {

void CheckFirstOfTwo(TCheckListBox* list)
{
    // Checks the first item and clears the rest, so Accept works at once and an earlier choice is
    // dropped.
    for (int i = 0; i < list->Count(); ++i) list->SetChecked(i, i == 0);
}

}  // namespace

TFReceivePrintType::TFReceivePrintType(QWidget* owner)
    : TFOneOfN(QStringLiteral("FReceivePrintType"), QStringLiteral("Material Print Type"),
               QStringLiteral("Select Ticket Type to Create"), owner)
{
    CheckListBox->AddItem(QStringLiteral("Material Received Ticket"));
    CheckListBox->AddItem(QStringLiteral("Material In Transit Ticket"));
}

void TFReceivePrintType::FormShow()
{
    TFOneOfN::FormShow();
    CheckFirstOfTwo(CheckListBox);
}

TFProductionPrintType::TFProductionPrintType(QWidget* owner)
    : TFOneOfN(QStringLiteral("FProductionPrintType"), QStringLiteral("Production Print Type"),
               QStringLiteral("Select Ticket Type to Print"), owner)
{
    CheckListBox->AddItem(QStringLiteral("Production Report Ticket"));
    CheckListBox->AddItem(QStringLiteral("Production Mixing Order"));
}

void TFProductionPrintType::FormShow()
{
    // The base step runs first, then the default check is set.
    TFOneOfN::FormShow();
    CheckFirstOfTwo(CheckListBox);
}
