// TFWarehousesMenu: the current warehouse and mud company, the desk button layout and the
// desk launch.

#include "menu/WarehousesMenu.h"
#include "menu/WarehousesMenuRows.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormStyling.h"
#include "app/LogoCache.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/StaffRight.h"
#include "app/Utils.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

using namespace WarehousesMenuRows;

namespace {
// With red in the low byte this is red 255, green 255, blue 225, a pale yellow.
constexpr TColor InfoBackground = 0xE1FFFF;
// The button's default border: none drawn.
constexpr TColor NoBorder = 0;

// Null when the button's direct parent is not a group box; SetButtonAvail and SetButtonColor both
// allow for that.
QGroupBox* GroupOf(const TColorSpeedButton* b) { return qobject_cast<QGroupBox*>(b->parentWidget()); }
void SetGroupColor(QGroupBox* g, TColor c)
{
    QPalette p = g->palette();
    p.setColor(QPalette::Window, BgrColor(c));
    g->setPalette(p);
}
// Packs the colour with red in the low byte, the order of the TColor constants. Red 255, green 255
// and blue 225 give 0xE1FFFF, so a group painted with InfoBackground reads back as the same value.
TColor GroupColor(const QGroupBox* g)
{
    const QColor c = g->palette().color(QPalette::Window);
    return TColor(c.red() | (c.green() << 8) | (c.blue() << 16));
}

/// Re-entry guard of the warehouse initialisation, released on every exit.
class TReentryGuard {
public:
    // FOwns takes the flag's old value before the body sets it. A nested guard finds the flag
    // already true, gets FOwns false, and its destructor leaves the release to the outer guard.
    explicit TReentryGuard(bool& flag) : FFlag(flag), FOwns(!flag) { FFlag = true; }
    ~TReentryGuard()
    {
        if (FOwns) FFlag = false;
    }
    bool Entered() const { return FOwns; }

private:
    // Held by reference, so the flag must outlive the guard.
    bool& FFlag;
    bool FOwns;
};
}  // namespace

// Trimmed so that a column holding just spaces counts as an empty stage in LayOutDeskGroups.
QString TFWarehousesMenu::StatusText(const char* column) const { return Txt(&ThinTicketStatus, column).trimmed(); }

void TFWarehousesMenu::OpenWarehouses(int locateKey)
{
    if (!DM) return;
    QString filter = QVN_Login().WarehouseStatusFilter;
    // Filters starting with a capital T or F pass unchanged; an empty text, or one such as "A",
    // becomes "%".
    if (filter.isEmpty() || (filter[0] != u'T' && filter[0] != u'F')) filter = QStringLiteral("%");
    ThinOpen(&DM->ThinWarehouses, {QVN_Login().UserUniqueNum, filter});
    if (!DM->ThinWarehouses.Active()) return;
    // Key 0 means nothing is remembered and skips the search. That case and a key missing from the
    // list both land on the first row.
    if (locateKey == 0 || !DM->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), locateKey, {}))
        DM->ThinWarehouses.First();
}

void TFWarehousesMenu::GridWarehousesRowChanged()
{
    // Row changes raised while the initialisation is opening or moving the dataset are ignored,
    // since that run already reads the row it ends on.
    if (FInitializing) return;
    GridWarehouses->SetReadOnly(true);
    FLaunchedGroup = nullptr;
    // This has to precede WarehouseInitialize: SetButtonAvail takes a group's current colour as
    // the disabled colour of its buttons, and a group still yellow from a launch would pass that
    // yellow on.
    GPanelResetColor();
    WarehouseInitialize();
    GridWarehouses->SetReadOnly(false);
}

// Rebuilds everything that depends on the current warehouse, in a fixed order: row, session
// fields, rights, option flags, tabs, ticket status, desk layout. Later steps read what earlier
// ones stored; LayOutDeskGroups, for example, uses the rights, the option flags and the status
// row. A nested call returns at once.
void TFWarehousesMenu::WarehouseInitialize()
{
    TReentryGuard guard(FInitializing);
    if (!guard.Entered() || !DM) return;
    TQVN_Session& s = QVN_Login();
    // Changing tab visibility below can move the active page, so the page is noted here and put
    // back near the end.
    TTabSheet* remembered = PageControl->ActivePage();

    // 2-4: the remembered warehouse, unless the user moved to another row.
    const QString filter = s.WarehouseStatusFilter;
    // The filter is part of the value's name, so each status filter remembers its own warehouse.
    const QString prevName = QStringLiteral("Prev_House_UniqueNum") + filter;
    bool ok = false;
    int prev = ReadRegistryString(prevName).toInt(&ok);
    if (!ok) prev = 0;
    TThinClientDataSet& houses = DM->ThinWarehouses;
    // The list is opened here just when it is not yet active; an active list keeps its row. With
    // 12 remembered and the cursor on 15, nothing is reopened, the key becomes 15, and 15 is
    // written as the new remembered value.
    if (!(prev != 0 && prev == Num(&houses, "HOUSE_UNIQUENUM")) && !houses.Active()) OpenWarehouses(prev);
    const int key = Num(&houses, "HOUSE_UNIQUENUM");
    if (key != prev) WriteRegistryString(prevName, QString::number(key));

    // 5: the warehouse's record and the user's rights at it.
    s.CurrentHouseUniqueNum = key;
    s.CurrentHouseName = Txt(&houses, "HOUSE_NAME");
    s.CurrentHouseAddress = Txt(&houses, "ADDRESS");
    s.CurrentHouseCity = Txt(&houses, "CITY");
    s.CurrentHouseCountry = Txt(&houses, "COUNTRY");

    TRightsBlock& r = s.RightsBlock;
    const bool warehouseUser = r.Has(urWarehouseUser);
    // Computed before the rights below because preview, edit rights and the staff tabs all depend
    // on it.
    const bool staff = RecomputeWarehouseStaffRight(s, Txt(&houses, "HOUSE_STATUS"), Txt(&houses, "W_IS_WAREHOUSE"),
                                                    Txt(&houses, "TRAINING"));
    r.SetAdjustmentTicketsAllowed(warehouseUser && IsT(&houses, "ATS"));
    // Previewing is granted to a warehouse user who is not staff at this warehouse. For a user
    // without the warehouse right the stored value is left as it was.
    if (warehouseUser) r.SetCanPreviewTickets(!staff && IsT(&houses, "CAN_PREVIEW_TICKETS"));
    // Opened on the first warehouse where the user counts as staff and then kept, since the query
    // depends on the user and not on the warehouse.
    if (staff && !ThinUserEditRights.Active() && ThinUserEditRights.ThinClientSocket())
        ThinOpen(&ThinUserEditRights, {s.UserUniqueNum});
    ApplyWarehouseEditRights(s, staff, IsT(&houses, "HOUSE_STATUS"),
                             [this](const char* c) { return Txt(&ThinUserEditRights, c); });

    TWarehouseOptions& o = s.WarehouseOptionFlags;
    o.Imperial = IsT(&houses, "IMPERIAL");
    o.ManufacturePlant = IsT(&houses, "MANUFACTURE_PLANT");
    o.TrainingWarehouse = IsT(&houses, "TRAINING");
    o.CarrierRequired = IsT(&houses, "CARRIER_REQUIRED");
    o.UseWarehouseLogoForAllTickets = IsT(&houses, "USE_WHOUSE_LOGO_FOR_ALL_TICKETS");
    o.NoCompanyOnTickets = IsT(&houses, "NO_CO_ON_TICKETS");
    o.CreateQuotes = IsT(&houses, "CREATE_QUOTES");
    o.TankFarm = IsT(&houses, "TANKFARM");
    o.Rentals = IsT(&houses, "RENTALS");
    o.PrintQtyPallet = IsT(&houses, "PRINT_QTYPALLET");
    o.TtRequired = IsT(&houses, "TT_REQUIRED");
    o.VtRequired = IsT(&houses, "VT_REQUIRED");
    o.PrintAllSecondaries = IsT(&houses, "PRINT_ALL_SECONDARIES");
    o.SortTicketProducts = IsT(&houses, "SORTTICKETPRODUCTS");
    o.ShowLinesPickListProducts = IsT(&houses, "SHOWLINESPICKLISTPRODUCTS");
    o.ShowFlatbedStrapped = IsT(&houses, "SHOWFLATBEDSTARPED");
    o.UsePrBatchNo = IsT(&houses, "USE_PR_BATCH_NO");
    o.PrintLsdPrefix = IsT(&houses, "PRINT_LSD_PREFIX");
    // Needs both the session's colour printing and the warehouse's own setting.
    o.DangerousInRed = s.PrintInColor && IsT(&houses, "DANGEROUSINRED");
    // A case-sensitive search anywhere in the country text; an empty country therefore counts as
    // outside the USA.
    s.WarehouseInUSA = s.CurrentHouseCountry.contains(QStringLiteral("USA"));
    o.NotInUSA = !s.WarehouseInUSA;
    o.CanLockProcessedTickets =
        IsT(&houses, "TICKETLOCKINGAFTEREXPORTENABLED") && (r.Has(urSuperUser) || r.Has(urCanFreezeTickets));
    s.UseUSACounties = s.WarehouseInUSA && IsT(&houses, "ADD_USA_COUNTY");
    s.TicketRequirementFlag = QStringLiteral("F");
    UpdateSessionVars();
    s.TtRequiredText = Txt(&houses, "TT_REQUIRED");
    s.VtRequiredText = Txt(&houses, "VT_REQUIRED");
    s.TtDefaultText = Txt(&houses, "TT_DEFAULT");
    s.VtDefaultText = Txt(&houses, "VT_DEFAULT");

    // 6-7.
    Greetings();
    Tab_WarehouseReports->SetTabVisible(true);
    Tab_MudCompanies->SetTabVisible(true);
    const bool current = s.CurrentHouseUniqueNum > 0;
    const bool staffHere = staff && current;
    // Two separate ways in: a sub-administrator who is staff here, or a warehouse user. Both need
    // a current warehouse, while the maintain button on the next line is also shown to a super
    // user without one.
    Tab_Admin->SetTabVisible((staffHere && r.Has(urSubAdmin)) || (warehouseUser && current));
    BtMaintainWareHouses->setVisible((staffHere && r.Has(urSubAdmin)) || r.Has(urSuperUser));
    Tab_LSD->SetTabVisible(staffHere);
    Tab_Carrier->SetTabVisible(staffHere);
    Tab_Customers->SetTabVisible(staffHere);

    // 8-9.
    if (ThinTicketStatus.ThinClientSocket()) {
        // A failed status query closes the dataset instead of ending the initialisation, so the
        // tabs and desk groups are still laid out.
        try {
            ThinOpen(&ThinTicketStatus, {QString::number(s.CurrentHouseUniqueNum), s.UserUniqueNum});
        } catch (...) {
            ThinTicketStatus.Close();
        }
    }
    // SetButtonColor can highlight this button during the layout but does not switch it back.
    // Without the reset here, the highlight of the previous warehouse would remain and keep the
    // queue group visible.
    BtPrintQueue->SetColor(NormalFace());
    BtPrintQueue->SetColorEnd(NormalFaceEnd);
    LayOutDeskGroups();

    // 10.
    ReportStartDate = ArchiveStartDate;
    ReportEndDate = ArchiveEndDate;
    if (remembered && remembered != PageControl->ActivePage()) PageControl->SetActivePage(remembered);
    DSThinWarehousesDataChange();
    if (property("WarehouseDblClickWaits").toBool()) {
        setProperty("WarehouseDblClickWaits", false);
        // Queued because the guard still holds FInitializing at this point. A direct call would
        // see the flag, set the property again and switch nothing; the queued one runs after the
        // guard has been released.
        QMetaObject::invokeMethod(this, [this] { GridWarehousesDblClick(); }, Qt::QueuedConnection);
    }
}

// Stacks the ticket groups from top to bottom and sets each button's availability and colour. The
// print queue group comes last because its visibility depends on the colours set for the others.
void TFWarehousesMenu::LayOutDeskGroups()
{
    const TQVN_Session& s = QVN_Login();
    const TWarehouseOptions& o = s.WarehouseOptionFlags;
    const bool available = HasRight(urWarehouseStaff) && s.CurrentHouseUniqueNum > 0;
    const bool warehouseOrMudUser = HasRight(urWarehouseUser) || HasRight(urMudCompanyUser);
    int top = 0;
    auto place = [&](QGroupBox* g, bool shown, int height) {
        g->setVisible(shown);
        // A hidden group does not advance top, so the next one takes its place and no gap is left.
        // The false result also lets callers skip that group's buttons.
        if (!shown) return false;
        g->setGeometry(Zoomed(DeskLeft), top, Zoomed(DeskWidth + 2), Zoomed(height));
        // The step is the same for each shown group and 3 units less than the desk height, so a
        // full-height group slightly overlaps the next.
        top += Zoomed(DeskHeight - 3);
        return true;
    };
    auto empty = [this](const char* c) { return StatusText(c).isEmpty(); };
    // The list button of a preview user: shown when lists wait, so listed tickets can be opened.
    auto previewList = [this](TColorSpeedButton* list) {
        // The list button's colours tell whether lists are waiting, so this must run after
        // SetButtonColor for the same button. isHidden looks at the button's own state and gives
        // the right answer even while the menu window is not on screen.
        if (list->isHidden() && QVN_Login().RightsBlock.CanPreviewTickets() &&
            list->Color() == HighlightFace() && list->ColorEnd() == HighlightFaceEnd)
            SetButtonAvail(list, true, true);
    };

    struct Family {
        QGroupBox* group;
        TColorSpeedButton *prep, *list, *rep;
        int right;
        const char *prepCol, *listCol, *tickCol;
    };
    const Family three[] = {
        {GDeliveryTickets, BtDTPL, BtDTDT, BtDTREP, urCanMakeDT, "DTPREP", "DTLIST", "DTTICK"},
        {GProductTransfer, BtSTPL, BtSTDT, BtSTREP, urCanMakeST, "STPREP", "STLIST", "STTICK"},
        {GCreditTickets, BtCTPL, BtCTDT, BtCTREP, urCanMakeCT, "CTPREP", "CTLIST", "CTTICK"},
        {GMaterialReceived, BtMRPL, BtMRDT, BtMRREP, urCanMakeMR, "MRPREP", "MRLIST", "MRTICK"},
    };
    for (const Family& f : three) {
        place(f.group, true, DeskHeight);
        SetButtonAvail(f.prep, available, HasRight(f.right));
        SetButtonAvail(f.list, available, HasRight(f.right));
        // Colours follow availability on purpose: SetButtonAvail gives a button normal colours
        // when it marks it " Disabled", and in the reverse order that would wipe the highlight of
        // a waiting stage.
        SetButtonColor(f.prep, empty(f.prepCol), false);
        SetButtonColor(f.list, empty(f.listCol), false);
        SetButtonColor(f.rep, empty(f.tickCol), true);
        if (f.group != GMaterialReceived) previewList(f.list);
    }

    place(GAdjustmentTickets, true, DeskHeight);
    // Unlike the other preparation buttons, this one does not depend on a current warehouse; one
    // of the three rights is enough to show it.
    SetButtonAvail(BtATPL, HasRight(urWarehouseStaff) || HasRight(urCanMakeAdjustmentTickets) || HasRight(urSuperUser),
                   HasRight(urCanMakeAT));
    SetButtonColor(BtATPL, empty("ATPREP"), false);
    SetButtonColor(BtATREP, empty("ATTICK"), true);

    place(GFieldTransferTickets, true, DeskHeight);
    SetButtonAvail(BTFTPL, available, HasRight(urCanMakeFT));
    SetButtonColor(BTFTPL, empty("FTPREP"), false);
    SetButtonColor(BtFTREP, empty("FTTICK"), true);

    if (place(GProdReportTickets, o.ManufacturePlant, DeskHeight)) {
        SetButtonAvail(BtPRPL, available, HasRight(urCanMakePR));
        SetButtonColor(BtPRPL, empty("PRPREP"), false);
        SetButtonColor(BtPRREP, empty("PRTICK"), true);
    }
    // Needs a warehouse or mud company user as well as the warehouse's TT option; the van group
    // below works the same way with its VT option.
    if (place(GTruckTickets, warehouseOrMudUser && o.TtRequired, DeskHeight)) {
        SetButtonAvail(BtTTNewPL, available, HasRight(urCanMakeTT));
        SetButtonAvail(BtTTPL, available, HasRight(urCanMakeTT));
        SetButtonColor(BtTTPL, empty("TTPREP"), false);
        // False keeps truck tickets from raising the print queue, and the van group does likewise.
        // The other families pass true for their REP button.
        SetButtonColor(BtTTREP, empty("TTTICK"), false);
    }
    if (place(GVanTickets, warehouseOrMudUser && o.VtRequired, DeskHeight)) {
        SetButtonAvail(BtVTNewPL, available, HasRight(urCanMakeVT));
        SetButtonAvail(BtVTPL, available, HasRight(urCanMakeVT));
        SetButtonColor(BtVTPL, empty("VTPREP"), false);
        SetButtonColor(BtVTREP, empty("VTTICK"), false);
    }
    GPurchaseOrderTickets->hide();
    GQuoteTickets->hide();
    // Read after the layout above. One non-empty column such as DTTICK is enough to have turned
    // the button to the highlight colours, and so to show the group.
    const bool queue = BtPrintQueue->Color() == HighlightFace() && BtPrintQueue->ColorEnd() == HighlightFaceEnd;
    place(GPrintQueue, queue, DeskHeight - 3);
    PlaceArchiveButtons();
}

// Puts a button into one of three states: hidden when not usable, plain when the user may make the
// ticket, or white with " Disabled" when usable without that right. LaunchDesk recognises the last
// state by the white text.
void TFWarehousesMenu::SetButtonAvail(TColorSpeedButton* button, bool available, bool mayMake)
{
    // A read-only archive makes the button unusable whatever the rights say.
    const bool usable = available && !ArchiveReadOnly;
    QGroupBox* group = GroupOf(button);
    const TColor disabled = group ? GroupColor(group) : InfoBackground;
    button->SetDisabledColor(disabled);
    // The border colour records the state set last, so the colours change just on a switch between
    // usable and unusable. Coming back to usable turns the text black, which lets the check for
    // white text below apply the " Disabled" look afresh.
    if (!usable && button->BorderColor() != disabled) {
        button->SetBorderColor(disabled);
        SetFontColor(button, BgrColor(disabled));
    } else if (usable && button->BorderColor() != NoBorder) {
        button->SetBorderColor(NoBorder);
        SetFontColor(button, Qt::black);
    }
    button->setEnabled(usable);
    button->setVisible(usable);
    if (!usable) return;
    QString caption = button->Caption();
    const int at = caption.indexOf(QStringLiteral(" Disabled"));
    if (at >= 0) caption.truncate(at);
    button->SetCaption(caption);
    if (!mayMake && FontColor(button) != QColor(Qt::white)) {
        button->SetColor(NormalFace());
        button->SetColorEnd(NormalFaceEnd);
        SetFontColor(button, Qt::white);
        button->SetBorderColor(NormalFace());
        button->SetOverColor(NormalFace());
        button->SetCaption(caption + QStringLiteral(" Disabled"));
        QFont f = button->font();
        f.setPointSize(8);
        button->setFont(f);
    } else if (mayMake && FontColor(button) == QColor(Qt::white)) {
        SetFontColor(button, Qt::black);
    }
}

void TFWarehousesMenu::SetButtonColor(TColorSpeedButton* button, bool stageEmpty, bool alsoQueueButton)
{
    QGroupBox* group = GroupOf(button);
    // A family whose group is hidden keeps its colours and cannot raise the print queue either.
    // isHidden is true for a group hidden explicitly, not for one whose window is merely not shown
    // yet.
    if (group && group->isHidden()) return;
    const TColor face = stageEmpty ? NormalFace() : HighlightFace();
    const TColor end = stageEmpty ? NormalFaceEnd : HighlightFaceEnd;
    if (button->Color() != face) button->SetColor(face);
    if (button->ColorEnd() != end) button->SetColorEnd(end);
    // The queue button is shared by several families, so an empty stage leaves it alone; otherwise
    // a later empty family would cancel the highlight of an earlier one.
    if (!stageEmpty && alsoQueueButton) {
        if (BtPrintQueue->Color() != face) BtPrintQueue->SetColor(face);
        if (BtPrintQueue->ColorEnd() != end) BtPrintQueue->SetColorEnd(end);
    }
}

void TFWarehousesMenu::GPanelResetColor()
{
    // Direct children only, so a group box nested inside another keeps its own colour.
    for (QGroupBox* g : PanelTickets->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly)) SetGroupColor(g, InfoBackground);
}

// Leaves the active page for Tab_Dummy and comes back, which makes PageControlChange run for the
// same page as if it had just been chosen.
void TFWarehousesMenu::Unlock_GridWarehouses()
{
    TTabSheet* previous = PageControl->ActivePage();
    PageControl->SetActivePage(Tab_Dummy);
    PageControlChange();
    PageControl->SetActivePage(previous);
    PageControlChange();
}

// A key of 0 or below means no warehouse is chosen; the user is told so and the caller gets false.
bool TFWarehousesMenu::GetWarehouse()
{
    if (QVN_Login().CurrentHouseUniqueNum > 0) return true;
    ShowMessageBox(QStringLiteral("First Select a Warehouse"), mtInformation, mbRetry);
    return false;
}

void TFWarehousesMenu::ELookUpWarehouseChange()
{
    if (!ELookUpWarehouse->isVisible() || !ELookUpWarehouse->isEnabled() || MsgNeedToPost() || !DM) return;
    BeginWait();
    const bool due = PrepareLookupText(ELookUpWarehouse, FLastWarehouseLookup);
    QString term = ELookUpWarehouse->text();
    if (due && term != QLatin1String("*") && DM->ThinWarehouses.Active()) {
        ELookUpWarehouse->setStyleSheet(QStringLiteral("background: #A4FFA4"));
        TThinClientDataSet& houses = DM->ThinWarehouses;
        term = term.toUpper();
        auto matches = [&] { return Txt(&houses, "HOUSE_NAME").contains(term); };
        houses.DisableControls();
        try {
            bool found = false;
            // Stepping off a row that already matches makes a repeated search go on to the next
            // hit. For names NORTH, SOUTH, NORTH YARD and the term NOR, a search from the first
            // row stops at the third, and the next one reaches the end and wraps round to the
            // first.
            if (matches()) houses.Next();
            for (; !houses.Eof(); houses.Next())
                if (matches()) {
                    found = true;
                    break;
                }
            if (!found)
                for (houses.First(); !houses.Eof(); houses.Next())
                    if (matches()) break;
        } catch (...) {
        }
        // Placed after the catch so that the controls are enabled again even when moving through
        // the rows fails.
        houses.EnableControls();
    }
    ELookUpWarehouse->setStyleSheet(QString());
    EndWait();
}

void TFWarehousesMenu::ELookUpMudCompanyOnChange()
{
    if (MsgNeedToPost()) return;
    BeginWait();
    const bool due = PrepareLookupText(ELookUpMudCompany, FLastMudLookup);
    if (due || !ThinMudCompanies.Active()) {
        QString pattern = FLastMudLookup;
        // Both signs ask for the full list: the pattern becomes empty and the query gets "%". A
        // text such as "abc" is sent as "ABC%", which matches names by their beginning.
        if (pattern == QLatin1String("#") || pattern == QLatin1String("*")) pattern.clear();
        if (ThinMudCompanies.ThinClientSocket()) {
            try {
                ThinOpen(&ThinMudCompanies, {QVN_Login().UserUniqueNum, QVN_Login().CurrentHouseUniqueNum,
                                             pattern.toUpper() + QStringLiteral("%")});
            } catch (...) {
            }
        }
        Fill_CheckListBox_Notice_Types();
    }
    EndWait();
}

void TFWarehousesMenu::GridWarehousesDblClick()
{
    // The second press of a double click on another row can come while that row's
    // initialisation waits for the server; the initialisation ends by putting its tab back,
    // which would leave the switch half done. The switch waits for it instead.
    if (FInitializing) {
        // WarehouseInitialize tests this property as its last step, clears it and queues the
        // double click again.
        setProperty("WarehouseDblClickWaits", true);
        return;
    }
    try {
        PageControl->SetActivePage(Tab_MudCompanies);
        Tab_MudCompanies->SetTabVisible(true);
        PageControl->SetActivePage(Tab_MudCompanies);
        PageControlChange();
    } catch (...) {
    }
}

// Makes the selected row the current mud company and moves on. The company must also be found in
// DM->ThinMudCompanies for this warehouse before any session value changes. A waiting new TT or VT
// then continues with its desk; otherwise the reports page opens.
void TFWarehousesMenu::GridMudCompaniesDblClick()
{
    TQVN_Session& s = QVN_Login();
    try {
        if (!DM || !ThinMudCompanies.Active() || ThinMudCompanies.IsEmpty()) return;
        const int key = Num(&ThinMudCompanies, "MUD_UNIQUENUM");
        ThinOpen(&DM->ThinMudCompanies, {s.CurrentHouseUniqueNum, QString::number(key), QStringLiteral("%")});
        if (!DM->ThinMudCompanies.Active() || !DM->ThinMudCompanies.Locate(QStringLiteral("MUD_UNIQUENUM"), key, {})) {
            ShowMessageBox(QStringLiteral("MudCo not present in warehouse ") + s.CurrentHouseName, mtError, mbOK);
            return;
        }
        // Products and product groups belong to the former company, so they are closed when the
        // key differs. LaunchDesk resets the current key to 0, so the first choice after a desk
        // always passes here.
        if (key != s.CurrentMudUniqueNum) {
            ThinMudProduct.Close();
            ThinMudCoProdGroups.Close();
            WriteRegistryString(QStringLiteral("Prev_Mud_UniqueNum"), QString::number(key));
        }
        SetMudName(&DM->ThinMudCompanies, &DM->ThinWarehouses);
        UpdateSessionVars();
        Tab_ProdGroups->SetTabVisible(false);
        // Stays false when the dataset has no connection, which leaves PostingDateBlocked at "F".
        bool reprintOnly = false;
        if (ThinProdReportTickets.ThinClientSocket())
            reprintOnly = ThinOpen(&ThinProdReportTickets, {s.CurrentMudUniqueNum});
        s.PostingDateBlocked = reprintOnly ? QStringLiteral("T") : QStringLiteral("F");
        if (CheckMudCoShowLogos->isChecked()) LogoCache().LoadMudLogo(s.CurrentMudUniqueNum, true);
        // The called handler clears its own flag, so one double click serves one waiting request.
        // If both flags are set, the truck goes first and the van waits for the next double click.
        if (WaitingForTruckMudCompany) {
            BtTTPLClick();
        } else if (WaitingForVanMudCompany) {
            BtVTPLClick();
        } else {
            Tab_MudCompanyReports->SetTabVisible(true);
            PageControl->SetActivePage(Tab_MudCompanyReports);
            PageControlChange();
        }
    } catch (...) {
        // Errors of the mud company choice are not shown; the session keeps what was set.
    }
}

// Turns the first letter of a mode code, in either case, into 10 plus its position in the list:
// "DT" gives 10, "CL" gives 12 and "VT" gives 18. An empty code or an unlisted letter gives 0. The
// order of the letters therefore fixes the codes, and inserting one in the middle would shift
// those after it.
int WhoMayEditCode(const QString& modeCode)
{
    static const QString families = QStringLiteral("DSCMAFPTV");
    const qsizetype at = modeCode.isEmpty() ? -1 : families.indexOf(modeCode.at(0).toUpper());
    return at < 0 ? 0 : int(10 + at);
}
