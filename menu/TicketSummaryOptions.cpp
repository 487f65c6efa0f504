/*
 * Builds a small options dialog and keeps its choices in the settings store instead of handing
 * them back to the caller. The constructor makes the check boxes and puts the two date boxes into
 * one exclusive group. Showing the dialog runs FormShow, which fills the boxes from the store. The
 * Continue button and Escape both end in done, which has FormClose write the boxes back before the
 * dialog closes. TypeBoxes is the one table that loading and saving share, so the two cannot
 * disagree about a key.
 */
#include "menu/TicketSummaryOptions.h"

#include "app/FormStyling.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

TFTicket_Summary_Options::TFTicket_Summary_Options(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FTicket_Summary_Options"));
    setWindowTitle(QStringLiteral("Options"));
    QFont navy(QStringLiteral("Arial"));
    navy.setBold(true);
    auto box = [this, &navy](QWidget* parent, const char* name, const char* caption) {
        auto* b = new TwwCheckBox(parent);
        b->setObjectName(QLatin1String(name));
        b->setText(QLatin1String(caption));
        b->setFont(navy);
        QPalette p = b->palette();
        p.setColor(QPalette::WindowText, Qt::darkBlue);
        b->setPalette(p);
        return b;
    };
    auto group = [this, &navy](const char* name, const char* caption) {
        auto* g = new QGroupBox(QLatin1String(caption), this);
        g->setObjectName(QLatin1String(name));
        g->setFont(navy);
        QPalette p = g->palette();
        p.setColor(QPalette::WindowText, Qt::darkBlue);
        g->setPalette(p);
        return g;
    };

    GroupBoxOrder = group("GroupBoxOrder", "Order By Date");
    Ticket_Summary_Issued = box(GroupBoxOrder, "Ticket_Summary_Issued", "Issued");
    Ticket_Summary_Posted = box(GroupBoxOrder, "Ticket_Summary_Posted", "Posted");
    Ticket_Summary_Voided = box(GroupBoxOrder, "Ticket_Summary_Voided", "Voids");
    auto* order = new QGridLayout(GroupBoxOrder);
    order->addWidget(Ticket_Summary_Issued, 0, 0);
    order->addWidget(Ticket_Summary_Posted, 1, 0);
    order->addWidget(Ticket_Summary_Voided, 1, 1);

    GroupBoxTicketTypes = group("GroupBoxTicketTypes", "Include Ticket Types");
    Ticket_Summary_DT = box(GroupBoxTicketTypes, "Ticket_Summary_DT", "DT");
    Ticket_Summary_ST = box(GroupBoxTicketTypes, "Ticket_Summary_ST", "ST");
    Ticket_Summary_CT = box(GroupBoxTicketTypes, "Ticket_Summary_CT", "CT");
    Ticket_Summary_MR = box(GroupBoxTicketTypes, "Ticket_Summary_MR", "MR");
    Ticket_Summary_AT = box(GroupBoxTicketTypes, "Ticket_Summary_AT", "AT");
    Ticket_Summary_FT = box(GroupBoxTicketTypes, "Ticket_Summary_FT", "FT");
    Ticket_Summary_PR = box(GroupBoxTicketTypes, "Ticket_Summary_PR", "PR");
    Ticket_Summary_TT = box(GroupBoxTicketTypes, "Ticket_Summary_TT", "TT");
    BtContinue = new TColorSpeedButton(GroupBoxTicketTypes);
    BtContinue->setObjectName(QStringLiteral("BtContinue"));
    BtContinue->SetCaption(QStringLiteral("Continue"));
    // The zoom resizes the dialog to its layout's minimum, where a button without one
    // would get no height at all.
    BtContinue->setMinimumHeight(25);
    auto* types = new QGridLayout(GroupBoxTicketTypes);
    int row = 0;
    // The first loop fills column 0 with four boxes in rows 0 to 3, the second does the same in
    // column 1. Both leave row at 4, which puts the Continue button under them across both
    // columns. A fifth box in the second list would move the button down with it.
    for (TwwCheckBox* b : {Ticket_Summary_DT, Ticket_Summary_ST, Ticket_Summary_CT, Ticket_Summary_MR})
        types->addWidget(b, row++, 0);
    row = 0;
    for (TwwCheckBox* b : {Ticket_Summary_AT, Ticket_Summary_FT, Ticket_Summary_PR, Ticket_Summary_TT})
        types->addWidget(b, row++, 1);
    types->addWidget(BtContinue, row, 0, 1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBoxOrder);
    layout->addWidget(GroupBoxTicketTypes, 1);

    connect(BtContinue, &TColorSpeedButton::clicked, this, &TFTicket_Summary_Options::BtContinueClick);
    // The list is ordered by one date: the issue date or the posting date, never both or
    // neither, whichever way a box is ticked.
    auto* dates = new QButtonGroup(this);
    dates->setExclusive(true);
    dates->addButton(Ticket_Summary_Issued);
    dates->addButton(Ticket_Summary_Posted);
    // Connected to clicked and not to toggled, so the setChecked calls in FormShow do not run
    // these handlers.
    connect(Ticket_Summary_Issued, &QCheckBox::clicked, this, &TFTicket_Summary_Options::Ticket_Summary_IssuedMouseUp);
    connect(Ticket_Summary_Posted, &QCheckBox::clicked, this, &TFTicket_Summary_Options::Ticket_Summary_PostedMouseUp);

    // Styling and zoom come last, when the controls and their layouts exist.
    ApplyButtonStyle(BtContinue);
    ScaleFormByZoom(this, ScreenZoom);
}

std::vector<std::pair<TwwCheckBox*, QString>> TFTicket_Summary_Options::TypeBoxes() const
{
    // A code serves as the tail of the settings key and as the value stored when the box is
    // ticked. For the first box that is key "Ticket_Summary_DT" with value "DT".
    return {{Ticket_Summary_DT, QStringLiteral("DT")}, {Ticket_Summary_ST, QStringLiteral("ST")},
            {Ticket_Summary_CT, QStringLiteral("CT")}, {Ticket_Summary_MR, QStringLiteral("MR")},
            {Ticket_Summary_AT, QStringLiteral("AT")}, {Ticket_Summary_FT, QStringLiteral("FT")},
            {Ticket_Summary_PR, QStringLiteral("PR")}, {Ticket_Summary_TT, QStringLiteral("TT")}};
}

void TFTicket_Summary_Options::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TFTicket_Summary_Options::FormShow()
{
    const TSettingsBatch batch;
    // A missing or non-numeric setting converts to 0, so the issue date is the default order.
    const bool posted = ReadRegistryString(QStringLiteral("Ticket_Summary_OrderBy")).trimmed().toInt() != 0;
    // The exclusive group refuses to untick its checked box and clears the other one when a box is
    // ticked. So for posted = false the first call may do nothing, and ticking Issued in the next
    // line is what clears Posted. Both calls are needed to cover both cases.
    Ticket_Summary_Posted->setChecked(posted);
    Ticket_Summary_Issued->setChecked(!posted);
    Ticket_Summary_Voided->setChecked(ReadRegistryString(QStringLiteral("Ticket_Summary_Voided")) == QLatin1String("T"));
    // A type box is ticked when the stored text equals its own code exactly; an absent or
    // different value leaves it unticked.
    for (const auto& [box, code] : TypeBoxes())
        box->setChecked(ReadRegistryString(QStringLiteral("Ticket_Summary_") + code) == code);
}

// The box released stays ticked (the group keeps one of the two), the other is cleared.
void TFTicket_Summary_Options::Ticket_Summary_IssuedMouseUp() { Ticket_Summary_Issued->setChecked(true); }
void TFTicket_Summary_Options::Ticket_Summary_PostedMouseUp() { Ticket_Summary_Posted->setChecked(true); }

// For a visible dialog close leads through QDialog's reject to done, so saving needs no call of
// its own here.
void TFTicket_Summary_Options::BtContinueClick() { close(); }

void TFTicket_Summary_Options::done(int result)
{
    // Saved before the base class ends the dialog, so the stored choices are up to date when a
    // modal exec returns. The result code plays no part: a cancelled dialog saves too.
    FormClose();
    QDialog::done(result);
}

void TFTicket_Summary_Options::FormClose()
{
    // A settings store that cannot be written costs the choices of this run only.
    try {
        const TSettingsBatch batch;
        WriteRegistryString(QStringLiteral("Ticket_Summary_OrderBy"),
                            Ticket_Summary_Issued->isChecked() ? QStringLiteral("0") : QStringLiteral("1"));
        // Unticked is stored as "%", not as an empty text; FormShow takes everything but "T" as
        // unticked.
        WriteRegistryString(QStringLiteral("Ticket_Summary_Voided"),
                            Ticket_Summary_Voided->isChecked() ? QStringLiteral("T") : QStringLiteral("%"));
        for (const auto& [box, code] : TypeBoxes())
            WriteRegistryString(QStringLiteral("Ticket_Summary_") + code, box->isChecked() ? code : QString());
    } catch (const std::exception&) {
    }
}
