// What the credit desk's lines add to TDeliveryDeskFrame's: the lookup over the warehouse
// inventory or over what the credited well site received, the site import, the clearing of
// zero lines, and the returned quantities on the debit side.

#include "desks/common/WholesalerPopup.h"
#include "desks//delivery/CreditDesk.h"

#include "desks/common/DeskLines.h"
#include "desks/common/DeskMemos.h"
#include "desks/common/DeskWidgets.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "desks/delivery/OrderDeskShared.h"
#include "masterdata/Tanks.h"
#include "platform/data/Field.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/PopupMenu.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>
#include <exception>
#include <optional>
#include <vector>

using namespace OrderDeskShared;

namespace {

// This caption doubles as the lookup's mode flag: SiteMode compares the site button's text with
// it, so while the button shows anything else the lookup lists site products. Reword it here
// alone, and change the button's text through SetSiteCaption.
const QString UseSiteCaption = QStringLiteral("Use Products from Site / LSD");

// An empty owner becomes the match-all pattern "%%"; a named owner passes through unchanged.
QString OwnerOrAll(const QString& owner) { return owner.isEmpty() ? QStringLiteral("%%") : owner; }

}  // namespace

void TFCreditDesk::BuildLines()
{
    auto button = [](QWidget* parent, const char* name, const QString& caption) {
        return MakeDeskButton(parent, name, caption, 80);
    };
    PLookUp = MakeLookupBar("PLookUp");
    auto* pl = static_cast<QHBoxLayout*>(PLookUp->layout());
    BtSite = button(PLookUp, "BtSite", UseSiteCaption);
    SetSiteCaption(UseSiteCaption);
    BtOthers = button(PLookUp, "BtOthers", "Others");
    BTZero = button(PLookUp, "BTZero", "Zero Inv");
    BTClearZeroProds = MakeOneLineDeskButton(PLookUp, "BTClearZeroProds", "Clear Zero Products", 80);
    BTImportSiteProds = MakeOneLineDeskButton(PLookUp, "BTImportSiteProds", "Import Site Products", 80);
    // Stays hidden until ShowImportButton finds that an import is possible.
    BTImportSiteProds->hide();
    pl->addWidget(new QLabel("LookUp", PLookUp));
    // Room to type a product name, whichever buttons the bar shows.
    ELookUpInventory->setMinimumWidth(ELookUpInventory->fontMetrics().averageCharWidth() * 16);
    Eqty->setMaximumWidth(Eqty->fontMetrics().averageCharWidth() * 14);
    pl->addWidget(ELookUpInventory, 2);
    pl->addWidget(new QLabel("Qty", PLookUp));
    pl->addWidget(Eqty);
    for (QWidget* w : {BtSite, BtOthers, BTZero, BTClearZeroProds, BTImportSiteProds}) pl->addWidget(w);
    // FLookupAttached is true while no product has been picked, and entering the box then sends
    // the focus to the inventory grid. DBGridInventoryDblClick clears it before moving here, which
    // is what lets the focus stay.
    Eqty->OnEnter = [this](TAdvEdit*) {
        // A quantity only follows a chosen product.
        if (FLookupAttached) SafeSetFocus(DBGridInventory);
    };
    connect(BtSite, &TColorSpeedButton::clicked, this, [this] { BtSiteClick(); });
    connect(BtOthers, &TColorSpeedButton::clicked, this, [this] { BtOthersClick(); });
    connect(BTZero, &TColorSpeedButton::clicked, this, [this] { BTZeroClick(); });
    connect(BTClearZeroProds, &TColorSpeedButton::clicked, this, [this] { BTClearZeroProdsClick(); });
    connect(BTImportSiteProds, &TColorSpeedButton::clicked, this, [this] { BTImportSiteProdsClick(); });

    auto* products = new QVBoxLayout(Tab_Products);
    products->addWidget(PLookUp);
    DBGridInventory = new TwwDBGrid(Tab_Products);
    DBGridInventory->setObjectName("DBGridInventory");
    DBGridInventory->SetDataSource(&DSThinInventory);
    // SetGridTitles replaces the first and third of these columns by position, so the product name
    // has to stay first and QTY_ALLOCATED third.
    DBGridInventory->SetSelected({"PROD_NAME\t40\tSold As", "QTY_ONHAND\t8\tOn~Hand", "QTY_ALLOCATED\t7\tQty~Alloc",
                                  "UNITWEIGHT\t8\tWeight", "QTYPALLET\t6\tQty~Pal", "BULKPRODUCT\t4\tFluid",
                                  "WHOLE_NAME\t20\tWholesaler"});
    DBGridInventory->SetReadOnly(true);
    DBGridInventory->OnDblClick = [this](TwwDBGrid*) { DBGridInventoryDblClick(); };
    products->addWidget(DBGridInventory, 1);
    DBGridInventory->OnTitleButtonClick = [this](TwwDBGrid*, const QString& f) { DBGridInventoryTitleButtonClick(f); };
    MakeLinesGrid(products, {"DEBITALLOCATED\t8\tQty", "PROD_NAME\t40\tSold As", "PROD_CODE\t10\tCode", "TANK_NAME\t10\tTank",
                             "INVERT_O\t4\tO", "INVERT_W\t4\tW", "WEIGHT\t10\tWeight", "QTYPALLET\t6\tQty~Pal",
                             "MUD_NAME\t20\tWholesaler"});
    DBGridTicket->OnCalcCellColors = [this](TGridCell& c, TCellColors& colors) { DBGridTicketCalcCellColors(c, colors); };

    auto* check = new QVBoxLayout(Tab_DTCheck);
    DBGridInventoryCheck = new TwwDBGrid(Tab_DTCheck);
    DBGridInventoryCheck->setObjectName("DBGridInventoryCheck");
    DBGridInventoryCheck->SetDataSource(&DSThinInventory);
    // Columns and title handler are copied from the products grid, which therefore has to be set
    // up before this one.
    DBGridInventoryCheck->SetSelected(DBGridInventory->Selected());
    DBGridInventoryCheck->SetReadOnly(true);
    DBGridInventoryCheck->OnDblClick = [this](TwwDBGrid*) { DBGridInventoryDblClick(); };
    DBGridInventoryCheck->OnTitleButtonClick = DBGridInventory->OnTitleButtonClick;
    check->addWidget(DBGridInventoryCheck, 1);
    auto* lines = new QHBoxLayout;
    // The returned quantity has a grid of its own beside the read-only columns. Both grids use the
    // same data source, so they stand on the same line of the credit.
    DBGridDTCheck = new TwwDBGrid(Tab_DTCheck);
    DBGridDTCheck->setObjectName("DBGridDTCheck");
    DBGridDTCheck->SetDataSource(&DSRxTicketItems);
    DBGridDTCheck->SetSelected({"DEBITQUANTITY\t10\tQty~Returned"});
    DBGridDTCheck->OnDblClick = [this](TwwDBGrid*) { DBGridDTCheckDblClick(); };
    // Copied from DBGridTicket, so this has to follow the assignment of that grid's colour handler
    // above.
    DBGridDTCheck->OnCalcCellColors = DBGridTicket->OnCalcCellColors;
    DBGridDTCheckRO = new TwwDBGrid(Tab_DTCheck);
    DBGridDTCheckRO->setObjectName("DBGridDTCheckRO");
    DBGridDTCheckRO->SetDataSource(&DSRxTicketItems);
    DBGridDTCheckRO->SetSelected({"DEBITALLOCATED\t8\tQty~Alloc", "PROD_NAME\t40\tSold As", "PROD_CODE\t10\tCode",
                                  "TANK_NAME\t10\tTank", "INVERT_O\t4\tO", "INVERT_W\t4\tW", "WEIGHT\t10\tWeight",
                                  "QTYPALLET\t6\tQty~Pal", "MUD_NAME\t20\tWholesaler"});
    DBGridDTCheckRO->SetReadOnly(true);
    DBGridDTCheckRO->OnCalcCellColors = DBGridTicket->OnCalcCellColors;
    DBGridDTCheckRO->OnDblClick = [this](TwwDBGrid* g) { DBGridTicketDblClick(g); };
    DBGridDTCheckRO->OnTitleButtonClick = DBGridTicket->OnTitleButtonClick;
    lines->addWidget(DBGridDTCheck, 1);
    lines->addWidget(DBGridDTCheckRO, 4);
    check->addLayout(lines, 2);
    FinishCheckTab(check);
}

// Site mode has no field of its own; it is read from the button. "No Products at Site" therefore
// still counts as site mode, and so does a site's LSD.
bool TFCreditDesk::SiteMode() const { return BtSite->Caption() != UseSiteCaption; }

// A site's LSD is far shorter than the inventory caption: the bar gives the room back to
// the lookup and the import button.
void TFCreditDesk::SetSiteCaption(const QString& caption) { SetOneLineCaption(BtSite, caption, 80); }

// The import button needs four things at once: site mode, a desk that is not in the final mode, a
// credit without lines, and a site list that is open and has rows.
void TFCreditDesk::ShowImportButton()
{
    // Closed lines count as no lines. The import appends the whole site list without looking for
    // lines already there, so it is offered for an empty credit.
    const bool noLines = !DM->ThinTicketItems.Active() || DM->ThinTicketItems.IsEmpty();
    BTImportSiteProds->setVisible(SiteMode() && QVN_Login().DeskModeCode != FVariant.Final && noLines &&
                                  DM->ThinSiteProducts.Active() && !DM->ThinSiteProducts.IsEmpty());
}

// Call this after the site caption or ProductsBoughtAs changes, since both titles are worked out
// from them. The allocated column keeps its field in site mode and changes its title to "Qty~At
// Site".
void TFCreditDesk::SetGridTitles()
{
    const QString products = ProductsBoughtAs ? "PROD_NAME_PURCHASED\t40\tBought as" : "PROD_NAME\t40\tSold As";
    for (TwwDBGrid* g : {DBGridInventory, DBGridInventoryCheck}) {
        QStringList cols = g->Selected();
        // Index 2 is written below, so a grid with fewer than three columns is left as it is.
        if (cols.size() > 2) {
            cols[0] = products;
            cols[2] = SiteMode() ? "QTY_ALLOCATED\t7\tQty~At Site" : "QTY_ALLOCATED\t7\tQty~Alloc";
            g->SetSelected(cols);
        }
    }
    TitleLineGrids();
}

// Runs the lookup for the typed text against the site's products or the warehouse inventory, as
// SiteMode says, and points the shared data source at the list it used. Both inventory grids
// follow, because they read that one source.
void TFCreditDesk::ELookUpInventoryChange()
{
    TQVN_Session& s = QVN_Login();
    if (!ELookUpInventory->isEnabled()) return;
    std::optional<TWaitScope> wait;
    QString text;
    if (!StartLookup(wait, text)) return;
    // The text is matched as a prefix: "bar" becomes "bar%", while a lone "*" becomes "%" and
    // lists everything.
    const QString pattern = (text == QLatin1String("*") ? QString() : text) + "%";
    ELookUpInventory->SetBusy(true);
    // Takes the busy mark off on whichever return is taken, and also when a query throws.
    struct TNotBusy {
        TLookupEdit* E;
        ~TNotBusy() { E->SetBusy(false); }
    } notBusy{ELookUpInventory};
    if (SiteMode()) {
        const int site = FieldInt(DM->ThinTickets, "SOLDTOSITE_UNIQUENUM");
        if (site < 1) {
            BtSite->SetDown(false);
            return;
        }
        DSThinInventory.SetDataSet(&DM->ThinSiteProducts);
        ThinOpen(&DM->ThinSiteProducts, {site, s.CurrentMudUniqueNum, pattern, "%%"});
        if (DM->ThinSiteProducts.IsEmpty()) {
            // The caption still differs from the inventory one, so the desk remains in site mode
            // with an empty list.
            SetSiteCaption("No Products at Site");
            BTImportSiteProds->hide();
        } else {
            DM->ThinSiteProducts.First();
            // The caption goes in before SetGridTitles and ShowImportButton, as both ask SiteMode,
            // which reads it.
            SetSiteCaption(FieldText(DM->ThinTickets, "SOLDTOLSD"));
            BtSite->SetDown(true);
            SetGridTitles();
            ShowImportButton();
        }
        return;
    }
    DSThinInventory.SetDataSet(&DM->ThinInventory);
    LookUpInventory(pattern);
}

// Picks the current product: its name goes into the lookup box and the focus moves on to the
// quantity, where EqtyKeyPress completes the line.
void TFCreditDesk::DBGridInventoryDblClick()
{
    TDataSet* list = DSThinInventory.DataSet();
    if (!list || !HasRow(list)) return;
    // Has to come before the focus moves, or the quantity box's OnEnter would send it straight
    // back to the grid.
    FLookupAttached = false;
    ELookUpInventory->SetLookupText(FieldText(*list, "PROD_NAME"));
    FocusQuantityBox(Eqty);
}

void TFCreditDesk::EqtyKeyPress()
{
    TQVN_Session& s = QVN_Login();
    FLookupAttached = true;
    if (ELookUpInventory->text().trimmed().isEmpty()) return;
    double qty = Eqty->FloatValue();
    // A negative entry is set back to zero and makes no line; zero itself is accepted.
    if (qty < 0) {
        Eqty->SetFloatValue(0);
        return;
    }
    const bool site = SiteMode();
    // The line is taken from the current row of the list on show, so the dataset chosen here has
    // to agree with the one ELookUpInventoryChange attached.
    TDataSet* list = site ? static_cast<TDataSet*>(&DM->ThinSiteProducts) : static_cast<TDataSet*>(&DM->ThinInventory);
    TThinClientDataSet& items = DM->ThinTicketItems;
    if (!HasRow(list) || !items.Active()) return;
    // A quantity whose figures a line cannot hold makes no line; the box keeps it.
    if (const QString refusal = LineQuantityRefusal(Eqty->text(), qty, list->FieldByName("UNITWEIGHT")->AsFloat());
        !refusal.isEmpty()) {
        RefuseTypedQuantity(Eqty, FLookupAttached, refusal);
        return;
    }
    const TLineTank tank = ChooseLineTank(*list, qty);
    const QString bulk = FieldText(*list, "BULKPRODUCT");
    const bool added = EditLines(items, [&] {
        items.Append();
        PutLineTank(tank);
        SetField(items, "BULKPRODUCT", bulk);
        SetField(items, "HOUSE_UNIQUENUM", s.CurrentHouseUniqueNum);
        // The typed figure fills both quantities: 5 gives DEBITQUANTITY 5 with flag 0 and
        // DEBITALLOCATED 5 with flag 1. The returned figure can then be changed on the check tab
        // while the allocated one keeps what was entered.
        SetField(items, "DEBITQUANTITY", qty);
        SetField(items, "DEBITQUANTITYFLAG", 0);
        SetField(items, "DEBITALLOCATED", qty);
        SetField(items, "DEBITALLOCATEDFLAG", 1);
        if (site) Place_A_Site_Product(qty, OwnerOrAll(OwnerText));
        else FillLineFrom(DM->ThinInventory, qty);
        items.Post();
    });
    // When no line was added, the product and quantity stay in their boxes.
    if (!added) return;
    ApplyLines();
    Eqty->SetFloatValue(0);
    SetLookupTextQuiet(QString());
    BTImportSiteProds->hide();
    // Besides the weight, this runs the duplicate check, which takes the last line to be the one
    // just added. It therefore has to follow the append directly.
    GetTotalWeight();
    SafeSetFocus(ELookUpInventory);
}

// Appends one line per site product with zero quantities, to be filled in afterwards. Lines left
// at zero can be removed with BTClearZeroProdsClick.
void TFCreditDesk::BTImportSiteProdsClick()
{
    TQVN_Session& s = QVN_Login();
    TThinClientDataSet& site = DM->ThinSiteProducts;
    TThinClientDataSet& items = DM->ThinTicketItems;
    if (!site.Active() || site.IsEmpty()) {
        ShowMessageBox(QStringLiteral("No products present at select Site"), mtError, mbOK);
        return;
    }
    if (!items.Active()) return;
    TGridsDisabled off({DBGridInventory, DBGridTicket});
    const TBookmark here = site.Bookmark();
    // The site list is walked by position: filling a line reads the warehouse inventory,
    // never the site list.
    std::vector<TBookmark> rows;
    for (site.First(); !site.Eof(); site.Next()) rows.push_back(site.Bookmark());
    EditLines(items, [&] {
        for (const TBookmark& b : rows) {
            site.GotoBookmark(b);
            items.Append();
            SetField(items, "HOUSE_UNIQUENUM", s.CurrentHouseUniqueNum);
            SetField(items, "BULKPRODUCT", FieldText(site, "BULKPRODUCT"));
            // Allocated and returned both start at zero, with the same flags, 1 and 0, that a
            // typed line gets.
            SetField(items, "DEBITALLOCATED", 0);
            SetField(items, "DEBITALLOCATEDFLAG", 1);
            SetField(items, "DEBITQUANTITY", 0);
            SetField(items, "DEBITQUANTITYFLAG", 0);
            Place_A_Site_Product(0, OwnerOrAll(OwnerText));
            items.Post();
        }
    });
    ApplyLines();
    // Returning to the earlier site row is a convenience; if the bookmark no longer holds, the
    // import stands and the cursor stays where it is.
    try {
        site.GotoBookmark(here);
    } catch (const std::exception&) {
    }
    if (items.Active()) items.First();
    // The credit now has lines, so this normally takes the import button away again.
    ShowImportButton();
}

void TFCreditDesk::BTClearZeroProdsClick()
{
    TThinClientDataSet& items = DM->ThinTicketItems;
    if (!items.Active()) return;
    items.First();
    while (!items.Eof()) {
        // Both figures must be zero for a line to go: one with 4 allocated and 0 returned stays,
        // since it records that nothing of the 4 came back.
        if (items.FieldByName("DEBITQUANTITY")->AsFloat() == 0 && items.FieldByName("DEBITALLOCATED")->AsFloat() == 0)
            items.Delete();
        else
            items.Next();
    }
    ApplyLines();
    if (items.Active()) items.First();
    // If the last line went, the credit is empty and the site import can be offered again.
    ShowImportButton();
    GetTotalWeight();
}

// Switches the lookup between site and warehouse. Entering site mode needs a credit-to site on the
// ticket; without one the click ends in warehouse mode.
void TFCreditDesk::BtSiteClick()
{
    if (!SiteMode() && FieldInt(DM->ThinTickets, "SOLDTOSITE_UNIQUENUM") > 0) {
        SetSiteCaption(FieldText(DM->ThinTickets, "SOLDTOLSD"));
        BtSite->SetDown(true);
        // The site list starts with the sold-as names, so this is reset before SetGridTitles picks
        // the name column.
        ProductsBoughtAs = false;
    } else {
        SetSiteCaption(UseSiteCaption);
        BtSite->SetDown(false);
        DSThinInventory.SetDataSet(&DM->ThinInventory);
    }
    SetGridTitles();
    FLastInventoryText.clear();
    ELookUpInventory->SetLookupText(QStringLiteral("#"));
    ShowImportButton();
}

void TFCreditDesk::BTZeroClick()
{
    if (SiteMode()) {
        SetSiteCaption(UseSiteCaption);
        BtSite->SetDown(false);
    }
    // Each click flips the threshold: 0 becomes -0.00005 and the next click makes it 0 again. The
    // button shows as down while it is not zero.
    ZeroThreshold = ZeroThreshold == 0 ? -0.00005 : 0;
    BTZero->SetDown(ZeroThreshold != 0);
    SetGridTitles();
    ELookUpInventory->SetLookupText(QStringLiteral("#"));
}

// Reads the site's full list with open patterns and marks the site button down if that succeeds.
// The caption is not touched, so this alone does not enter site mode.
void TFCreditDesk::PopUpOthersFill()
{
    const int site = FieldInt(DM->ThinTickets, "SOLDTOSITE_UNIQUENUM");
    if (site > 0 && ThinOpen(&DM->ThinSiteProducts, {site, QVN_Login().CurrentMudUniqueNum, "%%", "%%"})) BtSite->SetDown(true);
    TDeliveryDeskFrame::PopUpOthersFill();
}

void TFCreditDesk::BtOthersClick()
{
    // Site mode ends before SwitchOthers, so that the wholesaler lookup works on the warehouse
    // inventory.
    if (SiteMode()) {
        SetSiteCaption(UseSiteCaption);
        BtSite->SetDown(false);
        BTImportSiteProds->hide();
    }
    FLastInventoryText.clear();
    SwitchOthers(true);
}

void TFCreditDesk::GetTotalWeight()
{
    // Applying or moving lines can lead back here while a count is running; the flag turns such a
    // nested call away, and the guard below clears it on every exit.
    if (FInTotal || !DM) return;
    FInTotal = true;
    struct TReset {
        bool& F;
        ~TReset() { F = false; }
    } reset{FInTotal};
    TThinClientDataSet& items = DM->ThinTicketItems;
    if (!items.Active() || items.IsEmpty()) {
        TotalWeight = FixedPoint4();
        TPTotalWeight->setText("Total Weight 0");
        TDTotalWeight->setText("Total Shipped Weight  0");
        return;
    }
    const TBookmark here = items.Bookmark();
    TGridsDisabled off({DBGridTicket, DBGridDTCheck, DBGridDTCheckRO});
    // The duplicate guard: the last line (the one just added) against every other line.
    if (RemoveDuplicateLastLine(items, true, [this] { ApplyLines(); },
                                PageControl->ActivePage() == Tab_DTCheck ? DBGridDTCheck : DBGridTicket))
        return;
    FixedPoint4 total;
    // If the weighing fails, the previous total and both labels stay as they were.
    if (!WeighLines(total)) return;
    TotalWeight = total;
    // Four decimals are always shown, so 12.5 reads "12.5000".
    const QString shown = QString::number(total.Value(), 'f', 4);
    TPTotalWeight->setText("Total Weight " + shown);
    TDTotalWeight->setText("Total Shipped Weight  " + shown);
    ApplyLines();
    // Returns to the line that was current at the start. With closed lines or no bookmark this is
    // skipped, and a line that has since gone leaves the cursor where it is.
    if (items.Active() && !here.isEmpty()) {
        try {
            items.GotoBookmark(here);
        } catch (const std::exception&) {
        }
    }
}

// ---- Lots, notes and tanks of a line ----

// ---- Column titles and cell colours ----

void TFCreditDesk::DBGridTicketCalcCellColors(TGridCell& c, TCellColors& colors)
{
    TLineColours rule;
    // Colours are read from the live controls at each call, so they follow the form's current
    // styling.
    rule.Note = DBItemNote->palette().color(QPalette::Base);
    rule.Total = TPTotalWeight->palette().color(QPalette::Window);
    rule.ScrollBar = palette().color(QPalette::Button);
    // One handler serves the ticket grid and both check grids; the quantity columns are named for
    // the ticket grid alone.
    if (c.Grid == DBGridTicket) rule.Quantities = QStringList{"DEBITALLOCATED", "DEBITQUANTITY"};
    rule.SignField = QStringLiteral("DEBITQUANTITY");
    LineCellColors(c, colors, rule);
}
