// The desk buttons of the Warehouses tab: what each hands its desk, the " Disabled"
// buttons, the stand-alone truck and van tickets and a desk that fails to open.

#include "MenuHubFixture.h"

#include "app/SideWindows.h"
#include "masterdata/MudCo_TryToEdit.h"
#include "menu/WarehousesMenuRows.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/PageControl.h"

#include <QGroupBox>
#include <stdexcept>

using namespace WarehousesMenuRows;

namespace {

// One desk button with its click handler as a member pointer and what its launch must do. The name
// finds the button itself, so name and handler of a row have to belong together.
struct TButtonCase {
    const char* name;
    void (TFWarehousesMenu::*click)();
    const char* modeCode;  // empty: the code of the launch before stays
    bool closesSideWindows;
};

// The order counts for the two rows with an empty code: BtTTNewPL is checked against the TP of the
// row above it and BtVTNewPL against VP. Neither may come first, where no launch precedes it. Just
// the DT, ST, CT and MR reprint buttons close the side windows.
const TButtonCase ButtonCases[] = {
    {"BtDTPL", &TFWarehousesMenu::BtDTPLClick, "DP", false},
    {"BtDTDT", &TFWarehousesMenu::BtDTDTClick, "DL", false},
    {"BtDTREP", &TFWarehousesMenu::BtDTREPClick, "DT", true},
    {"BtSTPL", &TFWarehousesMenu::BtSTPLClick, "SP", false},
    {"BtSTDT", &TFWarehousesMenu::BtSTDTClick, "SL", false},
    {"BtSTREP", &TFWarehousesMenu::BtSTREPClick, "ST", true},
    {"BtCTPL", &TFWarehousesMenu::BtCTPLClick, "CP", false},
    {"BtCTDT", &TFWarehousesMenu::BtCTDTClick, "CL", false},
    {"BtCTREP", &TFWarehousesMenu::BtCTREPClick, "CT", true},
    {"BtMRPL", &TFWarehousesMenu::BtMRPLClick, "MP", false},
    {"BtMRDT", &TFWarehousesMenu::BtMRDTClick, "ML", false},
    {"BtMRREP", &TFWarehousesMenu::BtMRREPClick, "MR", true},
    {"BtATPL", &TFWarehousesMenu::BtATPLClick, "AP", false},
    {"BtATREP", &TFWarehousesMenu::BtATREPClick, "AT", false},
    {"BTFTPL", &TFWarehousesMenu::BTFTPLClick, "FP", false},
    {"BtFTREP", &TFWarehousesMenu::BtFTREPClick, "FT", false},
    {"BtPRPL", &TFWarehousesMenu::BtPRPLClick, "PP", false},
    {"BtPRREP", &TFWarehousesMenu::BtPRREPClick, "PR", false},
    {"BtTTPL", &TFWarehousesMenu::BtTTPLClick, "TP", false},
    {"BtTTNewPL", &TFWarehousesMenu::BtTTNewPLClick, "", false},
    {"BtTTREP", &TFWarehousesMenu::BtTTREPClick, "TT", false},
    {"BtVTPL", &TFWarehousesMenu::BtVTPLClick, "VP", false},
    {"BtVTNewPL", &TFWarehousesMenu::BtVTNewPLClick, "", false},
    {"BtVTREP", &TFWarehousesMenu::BtVTREPClick, "VT", false},
};

}  // namespace

// Each pass first fills the session with values the launch has to replace, such as "X" and "Y" for
// the filters, so a field the menu forgets to set shows up in the desk's record.
TEST_F(MenuHubTest, EveryDeskButtonHandsItsDeskTheModeCodeFiltersAndPlace)
{
    TFWarehousesMenu& m = Menu("CLERK");
    AnswerYes();  // "New TT" and "New VT": for an existing ticket
    QString lastCode;
    for (const TButtonCase& c : ButtonCases) {
        SCOPED_TRACE(c.name);
        TColorSpeedButton* button = m.Button(QLatin1String(c.name));
        ASSERT_TRUE(button);
        // The font colour carries the state of a desk button: black opens the desk, white leads to
        // the refusal tested further down.
        SetFontColor(button, Qt::black);  // usable, whatever the user's rights
        TQVN_Session& s = QVN_Login();
        // A company is made current so that its clearing after the launch can be seen; with 0 here
        // the later check would prove nothing.
        s.CurrentMudUniqueNum = 10;
        s.CurrentMudName = QStringLiteral("NORTHERN MUD LTD");
        s.ReprintMudFilter = QStringLiteral("X");
        s.ReprintPostedFilter = QStringLiteral("Y");
        s.EmptyDangerousGoodsCTRequest = true;
        // A side window open beside the menu.
        QPointer<QWidget> side = new QWidget;
        // The menu reaches the window through this global. The guarded pointer turns null if the
        // launch deletes the window, so deleted and hidden both count as closed below.
        FShowTrans = side;
        side->show();
        // Emptied in each pass, so entry 0 is the desk of this button.
        TTestDesk::Created().clear();

        (m.*c.click)();

        // The desk closes itself from a timer once shown, so the click has returned by now and the
        // record is complete.
        ASSERT_EQ(TTestDesk::Created().size(), 1u);
        const TDeskSeen& seen = TTestDesk::Created()[0];
        const QString code = *c.modeCode ? QLatin1String(c.modeCode) : lastCode;
        EXPECT_EQ(seen.ModeCode, code);
        if (*c.modeCode) {
            EXPECT_EQ(seen.MudFilter, QStringLiteral("%%"));
            EXPECT_EQ(seen.PostedFilter, QStringLiteral("%%"));
        } else {
            EXPECT_EQ(seen.MudFilter, QStringLiteral("X"));  // the new-ticket buttons set no filter
        }
        // The menu hands over its own position as text in the registry, where the desk's
        // constructor reads it.
        EXPECT_EQ(seen.Left, QString::number(m.x()));
        EXPECT_EQ(seen.Top, QString::number(m.y()));
        if (QLatin1String(c.name).startsWith(QLatin1String("BtCT"))) EXPECT_FALSE(seen.EmptyDangerousGoodsCTRequest);
        EXPECT_EQ(TTestDesk::Alive(), 0) << "the desk is freed";
        EXPECT_EQ(s.CurrentMudUniqueNum, 0);
        EXPECT_TRUE(s.CurrentMudName.isEmpty());
        EXPECT_EQ(side.isNull() || side->isHidden(), c.closesSideWindows);
        // Frees the window where the launch left it alive; on a null pointer delete does nothing.
        delete side.data();
        // The family's group box is the yellow one.
        const QColor yellow = BgrColor(0x00FFFF);
        // The cast relies on the button being a direct child of its group box.
        EXPECT_EQ(static_cast<QGroupBox*>(button->parentWidget())->palette().color(QPalette::Window), yellow);
        lastCode = seen.ModeCode;
    }
    EXPECT_TRUE(Boxes.contains(QStringLiteral("Create TT for an existing Ticket?")));
    EXPECT_TRUE(Boxes.contains(QStringLiteral("Create VT for an existing Ticket?")));
    // The flags are raised only while the desk is open, so after the last launch both are down
    // again.
    EXPECT_FALSE(QVN_Login().TtForExistingTicket);
    EXPECT_FALSE(QVN_Login().VtForExistingTicket);
}

// A refused click goes another way than a launch: no desk is created, the current company is
// cleared all the same, and a dialog appears later from the event loop.
TEST_F(MenuHubTest, ADisabledButtonOpensWhoMayEditInsteadOfADesk)
{
    TFWarehousesMenu& m = Menu("CLERK");
    struct Case {
        TColorSpeedButton* TFWarehousesMenu::*button;
        void (TFWarehousesMenu::*click)();
        int code;
        const char* group;
    };
    // The number is the rights code the dialog must ask for and the text is the group's name,
    // blanks included, as it stands in the message.
    const Case cases[] = {
        {&TFWarehousesMenu::BtDTPL, &TFWarehousesMenu::BtDTPLClick, 10, " D/T Delivery Tickets "},
        {&TFWarehousesMenu::BtCTDT, &TFWarehousesMenu::BtCTDTClick, 12, " C/T Credit Tickets "},
        {&TFWarehousesMenu::BtVTPL, &TFWarehousesMenu::BtVTPLClick, 18, " V/T Van Rental Tickets "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        SetFontColor(m.*c.button, Qt::white);
        QVN_Login().CurrentMudUniqueNum = 10;
        TTestDesk::Created().clear();
        // The dialog is shown without waiting: the launcher has returned before it speaks.
        QPointer<TFMudCo_TryToEdit> dialog;
        // Picks up the dialog once events run. Dialogs of earlier passes may still be children of
        // the menu, so the last one is taken, and the guarded pointer turns null if it is freed
        // before its code is read.
        QTimer::singleShot(0, &m, [&] {
            const auto dialogs = m.findChildren<TFMudCo_TryToEdit*>();
            if (!dialogs.isEmpty()) dialog = dialogs.last();
        });
        // Made anew in each pass, so the single call expected below belongs to this click.
        TMessageBoxRecorder boxes;
        (m.*c.click)();
        EXPECT_TRUE(TTestDesk::Created().empty());
        EXPECT_EQ(QVN_Login().CurrentMudUniqueNum, 0);
        // The box comes only when events are processed. The loop ends as soon as one is recorded
        // and gives up after 200 rounds, so a missing box fails the test and does not hang it.
        for (int i = 0; i < 200 && boxes.Calls().empty(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_TRUE(boxes.Calls()[0].Text.startsWith(QStringLiteral(" Sorry CLERK, you cannot Create or Edit") +
                                                     QLatin1String(c.group) + u'!'))
            << boxes.Calls()[0].Text.toStdString();
        if (dialog) EXPECT_EQ(dialog->RequiredRightsCode, c.code);
    }
}

// Follows one flag through its life: "No" raises it, Close keeps it, and the next launch of that
// family uses it up. Created is not emptied in between, so the indexes 0 to 3 are the four
// launches in order.
TEST_F(MenuHubTest, NewTruckTicketWaitsForItsMudCompanyThroughClose)
{
    TFWarehousesMenu& m = Menu("CLERK");
    for (TColorSpeedButton* b : {m.BtTTPL, m.BtTTNewPL, m.BtVTPL, m.BtVTNewPL}) SetFontColor(b, Qt::black);

    // No: the Mud Co's tab, the flag stays through Close.
    Answer([](const QString&) { return QStringLiteral("&No"); });
    m.BtTTNewPLClick();
    EXPECT_TRUE(TTestDesk::Created().empty());
    EXPECT_EQ(m.PageControl->ActivePage(), m.Tab_MudCompanies);
    EXPECT_TRUE(m.WaitingForTruckMudCompany);
    m.BtCloseClick();
    EXPECT_EQ(m.PageControl->ActivePage(), m.Tab_Warehouses);
    m.BtTTPLClick();
    ASSERT_EQ(TTestDesk::Created().size(), 1u);
    // The waiting flag turns this click into TL, the code for a new ticket, where the same button
    // otherwise gives TP.
    EXPECT_EQ(TTestDesk::Created()[0].ModeCode, QStringLiteral("TL"));
    EXPECT_FALSE(m.WaitingForTruckMudCompany);
    m.BtTTPLClick();
    // The flag was used up by the launch before, so the button is back to its usual code.
    EXPECT_EQ(TTestDesk::Created()[1].ModeCode, QStringLiteral("TP"));

    // No, then the mud company chosen: its double click opens the desk for that company.
    m.BtVTNewPLClick();
    ASSERT_TRUE(m.WaitingForVanMudCompany);
    ASSERT_TRUE(m.ThinMudCompanies.Locate(QStringLiteral("MUD_NAME"), QStringLiteral("NORTHERN MUD LTD"), {}));
    m.GridMudCompaniesDblClick();
    ASSERT_EQ(TTestDesk::Created().size(), 3u);
    EXPECT_EQ(TTestDesk::Created()[2].ModeCode, QStringLiteral("VL"));
    // The company is still current while the desk is created and is cleared only afterwards, so
    // the record holds 10 although the session ends at 0.
    EXPECT_EQ(TTestDesk::Created()[2].MudUniqueNum, 10);
    EXPECT_FALSE(m.WaitingForVanMudCompany);
    // Van "Orders" goes back to the Warehouses tab; no mud company is current any more.
    EXPECT_EQ(m.PageControl->ActivePage(), m.Tab_Warehouses);
    EXPECT_EQ(QVN_Login().CurrentMudUniqueNum, 0);

    // Yes: the desk at once, with the code of the launch before and the flag set meanwhile.
    AnswerYes();
    m.BtTTNewPLClick();
    ASSERT_EQ(TTestDesk::Created().size(), 4u);
    // VL is the van's code, left by the launch before: answering "Yes" sets no code of its own,
    // even on the truck button.
    EXPECT_EQ(TTestDesk::Created()[3].ModeCode, QStringLiteral("VL"));
    // Noted when the desk is shown, as the flag is down again once the click has returned.
    EXPECT_TRUE(TTestDesk::Created()[3].TtForExisting);
    EXPECT_FALSE(QVN_Login().TtForExistingTicket);
    EXPECT_FALSE(m.WaitingForTruckMudCompany);
}

TEST_F(MenuHubTest, ADeskThatFailsToOpenLeavesNoMudCompanyCurrent)
{
    TFWarehousesMenu& m = Menu("CLERK");
    SetFontColor(m.BtSTPL, Qt::black);
    // Takes the place of the fixture's desk for SP, so the failure happens while the desk is being
    // made.
    RegisterDesk(QStringLiteral("SP"), [](QWidget*) -> TFBase* { throw std::runtime_error("no transfer desk today"); });
    QVN_Login().CurrentMudUniqueNum = 10;
    QVN_Login().CurrentMudName = QStringLiteral("NORTHERN MUD LTD");
    // The exception passes through the click to the caller, so the clearing of the company must
    // not depend on the launch returning normally.
    EXPECT_THROW(m.BtSTPLClick(), std::runtime_error);
    EXPECT_EQ(QVN_Login().CurrentMudUniqueNum, 0);
    EXPECT_TRUE(QVN_Login().CurrentMudName.isEmpty());

    // A code no desk serves keeps its "not yet available" box.
    ClearFormRegistries();
    TMessageBoxRecorder boxes;
    // The button is still black from above, so the click gets as far as looking for a desk and
    // finds none registered.
    m.BtSTPLClick();
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].Text, NotYetText(QStringLiteral("S/T Product Transfers")));
}
