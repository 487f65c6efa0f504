// TFWarehousesMenu: the desk buttons of the Warehouses tab and the nine family launchers.

#include "menu/WarehousesMenu.h"
#include "menu/WarehousesMenuRows.h"

#include "app/FormRegistry.h"
#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/SideWindows.h"
#include "app/Utils.h"
#include "masterdata/MudCo_TryToEdit.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/PageControl.h"

#include <QGroupBox>
#include <QPointer>

namespace {
// Red sits in the low byte, so 0x00FFFF reads as red 255, green 255, blue 0.
constexpr TColor GroupYellow = 0x00FFFF;

// Gives null when the button's direct parent is not a group box, so callers must test the result
// before using it.
QGroupBox* GroupOf(const TColorSpeedButton* b) { return qobject_cast<QGroupBox*>(b->parentWidget()); }

// The palette is copied, changed and set back, because palette() gives read-only access. The group
// must not be null; PaintLaunchedGroup checks that before calling.
void PaintGroup(QGroupBox* g, TColor c)
{
    QPalette p = g->palette();
    p.setColor(QPalette::Window, BgrColor(c));
    g->setPalette(p);
}

/// The mode code and filters every plain desk button writes before its launcher.
void PrepareLaunch(const char* modeCode)
{
    TQVN_Session& s = QVN_Login();
    s.ReprintMudFilter = QStringLiteral("%%");
    s.ReprintPostedFilter = QStringLiteral("%%");
    // LaunchDesk compares the first letter of this code with the family. "DL" starts with D like
    // family "DT", so the desk is created under "DL" itself.
    s.DeskModeCode = QLatin1String(modeCode);
}
}  // namespace
using namespace WarehousesMenuRows;

// Binds each button to its handler through one table. Call it once per menu: a second call would
// connect the lambdas again, and one click would then run its handler twice.
void TFWarehousesMenu::ConnectDeskButtons()
{
    const std::pair<TColorSpeedButton*, void (TFWarehousesMenu::*)()> handlers[] = {
        {BtDTPL, &TFWarehousesMenu::BtDTPLClick},     {BtDTDT, &TFWarehousesMenu::BtDTDTClick},
        {BtDTREP, &TFWarehousesMenu::BtDTREPClick},   {BtSTPL, &TFWarehousesMenu::BtSTPLClick},
        {BtSTDT, &TFWarehousesMenu::BtSTDTClick},     {BtSTREP, &TFWarehousesMenu::BtSTREPClick},
        {BtCTPL, &TFWarehousesMenu::BtCTPLClick},     {BtCTDT, &TFWarehousesMenu::BtCTDTClick},
        {BtCTREP, &TFWarehousesMenu::BtCTREPClick},   {BtMRPL, &TFWarehousesMenu::BtMRPLClick},
        {BtMRDT, &TFWarehousesMenu::BtMRDTClick},     {BtMRREP, &TFWarehousesMenu::BtMRREPClick},
        {BtATPL, &TFWarehousesMenu::BtATPLClick},     {BtATREP, &TFWarehousesMenu::BtATREPClick},
        {BTFTPL, &TFWarehousesMenu::BTFTPLClick},     {BtFTREP, &TFWarehousesMenu::BtFTREPClick},
        {BtPRPL, &TFWarehousesMenu::BtPRPLClick},     {BtPRREP, &TFWarehousesMenu::BtPRREPClick},
        {BtTTPL, &TFWarehousesMenu::BtTTPLClick},     {BtTTNewPL, &TFWarehousesMenu::BtTTNewPLClick},
        {BtTTREP, &TFWarehousesMenu::BtTTREPClick},   {BtVTPL, &TFWarehousesMenu::BtVTPLClick},
        {BtVTNewPL, &TFWarehousesMenu::BtVTNewPLClick}, {BtVTREP, &TFWarehousesMenu::BtVTREPClick},
        {BtPrintQueue, &TFWarehousesMenu::BtPrintQueueClick},
    };
    // The handler is captured by copy because the table is a local that is gone by the time a
    // button is clicked.
    for (const auto& [button, handler] : handlers)
        connect(button, &TColorSpeedButton::clicked, this, [this, handler = handler] { (this->*handler)(); });
}

// ---- Button handlers ----

void TFWarehousesMenu::BtDTPLClick() { PrepareLaunch("DP"); BtDT(BtDTPL); }
void TFWarehousesMenu::BtDTDTClick() { PrepareLaunch("DL"); BtDT(BtDTDT); }
// BtDT returns after the modal desk has closed, so the side windows stay open while the user works
// and are closed afterwards. The ST, CT and MR versions follow the same order. If the launcher
// throws, the closing step is skipped.
void TFWarehousesMenu::BtDTREPClick()
{
    PrepareLaunch("DT");
    BtDT(BtDTREP);
    CloseSideWindows();
}
void TFWarehousesMenu::BtSTPLClick() { PrepareLaunch("SP"); BtST(BtSTPL); }
void TFWarehousesMenu::BtSTDTClick() { PrepareLaunch("SL"); BtST(BtSTDT); }
void TFWarehousesMenu::BtSTREPClick()
{
    PrepareLaunch("ST");
    BtST(BtSTREP);
    CloseSideWindows();
}
void TFWarehousesMenu::BtCTPLClick() { PrepareLaunch("CP"); BtCT(BtCTPL); }
void TFWarehousesMenu::BtCTDTClick() { PrepareLaunch("CL"); BtCT(BtCTDT); }
void TFWarehousesMenu::BtCTREPClick()
{
    PrepareLaunch("CT");
    BtCT(BtCTREP);
    CloseSideWindows();
}
void TFWarehousesMenu::BtMRPLClick() { PrepareLaunch("MP"); BtMR(BtMRPL); }
void TFWarehousesMenu::BtMRDTClick() { PrepareLaunch("ML"); BtMR(BtMRDT); }
void TFWarehousesMenu::BtMRREPClick()
{
    PrepareLaunch("MR");
    BtMR(BtMRREP);
    CloseSideWindows();
}
void TFWarehousesMenu::BtATPLClick() { PrepareLaunch("AP"); BtAT(BtATPL); }
void TFWarehousesMenu::BtATREPClick() { PrepareLaunch("AT"); BtAT(BtATREP); }
void TFWarehousesMenu::BTFTPLClick() { PrepareLaunch("FP"); BtFT(BTFTPL); }
void TFWarehousesMenu::BtFTREPClick() { PrepareLaunch("FT"); BtFT(BtFTREP); }
void TFWarehousesMenu::BtPRPLClick() { PrepareLaunch("PP"); BtPR(BtPRPL); }
void TFWarehousesMenu::BtPRREPClick() { PrepareLaunch("PR"); BtPR(BtPRREP); }
void TFWarehousesMenu::BtTTREPClick() { PrepareLaunch("TT"); BtTT(BtTTREP); }
void TFWarehousesMenu::BtVTREPClick() { PrepareLaunch("VT"); BtVT(BtVTREP); }

// Runs for a click on the button and also from GridMudCompaniesDblClick while a new TT waits for
// its company. The flag picks the code, "TL" after such a wait and "TP" otherwise, so it has to be
// read before it is cleared. Clearing it before the launch ends the wait even if the desk throws.
void TFWarehousesMenu::BtTTPLClick()
{
    PrepareLaunch(WaitingForTruckMudCompany ? "TL" : "TP");
    WaitingForTruckMudCompany = false;
    BtTT(BtTTPL);
}

void TFWarehousesMenu::BtVTPLClick()
{
    PrepareLaunch(WaitingForVanMudCompany ? "VL" : "VP");
    WaitingForVanMudCompany = false;
    BtVT(BtVTPL);
    // A launch that came from the mud company grid started on Tab_MudCompanies, so the page is
    // moved back to the warehouses once the desk has closed.
    PageControl->SetActivePage(Tab_Warehouses);
    PageControlChange();
}

// Starts a new TT in one of two ways. Yes opens the desk at once with TtForExistingTicket set. Any
// other answer leaves WaitingForTruckMudCompany set and shows the mud companies, where the next
// double click continues in BtTTPLClick. PrepareLaunch is not called here, so after a "DL" launch
// the code does not fit family "TT" and LaunchDesk falls back to "TT", while an earlier "TP" is
// used again.
void TFWarehousesMenu::BtTTNewPLClick()
{
    TQVN_Session& s = QVN_Login();
    WaitingForTruckMudCompany = true;
    if (ShowMessageBox(QStringLiteral("Create TT for an existing Ticket?"), mtConfirmation, mbYes | mbNo) == mrYes) {
        WaitingForTruckMudCompany = false;
        // The flag covers just the run of this desk. BtTT blocks until the desk closes, and both
        // the normal and the exception path reset it, so a later launch does not inherit it.
        s.TtForExistingTicket = true;
        try {
            BtTT(BtTTNewPL);
        } catch (...) {
            s.TtForExistingTicket = false;
            throw;
        }
        s.TtForExistingTicket = false;
        return;
    }
    // The mud company first: its double click runs the truck "Orders" button.
    Tab_MudCompanies->SetTabVisible(true);
    PageControl->SetActivePage(Tab_MudCompanies);
    PageControlChange();
}

// Van counterpart of BtTTNewPLClick, with its own waiting flag and VtForExistingTicket. Here the
// double click on a mud company continues in BtVTPLClick.
void TFWarehousesMenu::BtVTNewPLClick()
{
    TQVN_Session& s = QVN_Login();
    WaitingForVanMudCompany = true;
    if (ShowMessageBox(QStringLiteral("Create VT for an existing Ticket?"), mtConfirmation, mbYes | mbNo) == mrYes) {
        WaitingForVanMudCompany = false;
        s.VtForExistingTicket = true;
        try {
            BtVT(BtVTNewPL);
        } catch (...) {
            s.VtForExistingTicket = false;
            throw;
        }
        s.VtForExistingTicket = false;
        return;
    }
    Tab_MudCompanies->SetTabVisible(true);
    PageControl->SetActivePage(Tab_MudCompanies);
    PageControlChange();
}

// ---- Launchers ----

void TFWarehousesMenu::PaintLaunchedGroup()
{
    // The pointer is null after GridWarehousesRowChanged has dropped the group of the previous
    // warehouse.
    if (FLaunchedGroup) PaintGroup(FLaunchedGroup, GroupYellow);
}

// The family code selects the rights code shown for a blocked button, and serves as the desk code
// when the session's mode code belongs to another family.
void TFWarehousesMenu::BtDT(TColorSpeedButton* sender) { LaunchDesk(sender, QStringLiteral("DT")); }
void TFWarehousesMenu::BtST(TColorSpeedButton* sender) { LaunchDesk(sender, QStringLiteral("ST")); }
void TFWarehousesMenu::BtCT(TColorSpeedButton* sender) { LaunchDesk(sender, QStringLiteral("CT")); }
void TFWarehousesMenu::BtMR(TColorSpeedButton* sender) { LaunchDesk(sender, QStringLiteral("MR")); }
void TFWarehousesMenu::BtAT(TColorSpeedButton* sender) { LaunchDesk(sender, QStringLiteral("AT")); }
void TFWarehousesMenu::BtFT(TColorSpeedButton* sender) { LaunchDesk(sender, QStringLiteral("FT")); }
void TFWarehousesMenu::BtPR(TColorSpeedButton* sender) { LaunchDesk(sender, QStringLiteral("PR")); }
void TFWarehousesMenu::BtTT(TColorSpeedButton* sender) { LaunchDesk(sender, QStringLiteral("TT")); }
void TFWarehousesMenu::BtVT(TColorSpeedButton* sender) { LaunchDesk(sender, QStringLiteral("VT")); }

// Common end of the desk buttons: marks the group, then either shows who may edit or runs the desk
// modally. Each way out, exceptions included, passes through afterDesk, so the session's mud
// company is cleared and the button released whatever happened.
void TFWarehousesMenu::LaunchDesk(TColorSpeedButton* button, const QString& familyCode)
{
    TQVN_Session& s = QVN_Login();
    QGroupBox* group = GroupOf(button);
    // The reset comes before the new marking; otherwise the group of the previous launch would
    // stay yellow beside the new one.
    GPanelResetColor();
    FLaunchedGroup = group;
    PaintLaunchedGroup();
    // A desk may free itself when it closes.
    QPointer<QDialog> desk;
    auto afterDesk = [&] {
        // The QPointer becomes null if the desk has already deleted itself, and deleting null does
        // nothing, so the desk is not freed twice.
        delete desk.data();
        desk = nullptr;
        // With the key back at 0, choosing the same company again counts as a change in
        // GridMudCompaniesDblClick.
        s.CurrentMudUniqueNum = 0;
        s.CurrentMudName.clear();
        EndWait();
        button->SetDown(false);
    };
    // White text is the marker SetButtonAvail puts on a button that is usable at this warehouse
    // but whose ticket type the user may not make. The button stays enabled so that this click can
    // arrive.
    if (FontColor(button) == QColor(Qt::white)) {
        // A " Disabled" button: who at this warehouse may make these tickets instead.
        auto* whoMay = new TFMudCo_TryToEdit(this);
        whoMay->RequiredRightsCode = WhoMayEditCode(familyCode);
        whoMay->BlockedAction = QStringLiteral("Create or Edit") + (group ? group->title() : QString());
        whoMay->show();
        afterDesk();
        Unlock_GridWarehouses();
        return;
    }
    WriteRegistryString(PositionLeftName, QString::number(x()));
    WriteRegistryString(PositionTopName, QString::number(y()));
    if (familyCode == QLatin1String("CT")) s.EmptyDangerousGoodsCTRequest = false;
    // Desks are registered under each of their mode codes; "New TT" answered Yes keeps the
    // code of the last launch, which may be another family's.
    const QString code = s.DeskModeCode.startsWith(familyCode.at(0), Qt::CaseInsensitive) ? s.DeskModeCode : familyCode;
    try {
        // A creator supplied through WarehousesMenuDeskCreator takes the place of CreateDesk.
        // Either may return null, and NotYet is then shown instead of a desk.
        const TDeskCreator create = WarehousesMenuDeskCreator();
        desk = create ? create(code, this) : CreateDesk(code, this);
        EndWait();
        if (desk)
            desk->exec();
        else
            NotYet(group ? group->title().trimmed() : familyCode);
    } catch (...) {
        afterDesk();
        throw;
    }
    afterDesk();
    Unlock_GridWarehouses();
}
