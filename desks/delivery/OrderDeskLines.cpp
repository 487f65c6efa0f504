// What the order desk's lines add to TDeliveryDeskFrame's: another wholesaler's stock
// asked about, pallets added by quantity, a new line's dangerous-goods mark, and the
// duplicate guard only at a warehouse that sorts its ticket products.

#include "desks/common/WholesalerPopup.h"
#include "desks//delivery/OrderDesk.h"

#include "desks/common/DeskLines.h"
#include "desks/common/DeskWidgets.h"
#include "app/AppError.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "desks/common/DeskMemos.h"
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
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cmath>
#include <exception>
#include <optional>
#include <vector>

using namespace OrderDeskShared;

// Builds the lines and check tabs and turns a product picked from the inventory into a ticket
// line. Typing in the lookup box opens matching stock, a double-click on a stock row names the
// product and moves to the quantity box, and EqtyKeyPress checks the quantity, appends the line
// and has GetTotalWeight add up the ticket again. FLookupAttached ties the steps: cleared when a
// product is chosen, set again when a quantity is entered. With the warehouse's SortTicketProducts
// flag a duplicate last line is removed; without it pallets are offered.
void TFOrderDesk::BuildLines()
{
    auto button = [](QWidget* parent, const char* name, const QString& caption) {
        return MakeDeskButton(parent, name, caption, 80);
    };
    PLookup = MakeLookupBar("PLookup");
    auto* pl = static_cast<QHBoxLayout*>(PLookup->layout());
    BtOthers = button(PLookup, "BtOthers", "Others");
    BTZero = button(PLookup, "BTZero", "Zero Inv");
    BTAddPallets = button(PLookup, "BTAddPallets", "Add Pallets");
    pl->addWidget(new QLabel("Product", PLookup));
    pl->addWidget(ELookUpInventory, 2);
    pl->addWidget(new QLabel("Qty", PLookup));
    pl->addWidget(Eqty);
    pl->addWidget(BtOthers);
    pl->addWidget(BTZero);
    pl->addWidget(BTAddPallets);
    // DBGridInventoryDblClick clears FLookupAttached, which lets this box keep the focus; while
    // the flag is set, entering the box sends the user to the stock grid of the tab in view.
    Eqty->OnEnter = [this](TAdvEdit*) {
        // A quantity only follows a chosen product.
        if (FLookupAttached) SafeSetFocus(PageControl->ActivePage() == Tab_DTCheck ? DBGridInventoryCheck : DBGridInventory);
    };
    connect(BtOthers, &TColorSpeedButton::clicked, this, [this] { BtOthersClick(); });
    connect(BTZero, &TColorSpeedButton::clicked, this, [this] { BTZeroClick(); });
    connect(BTAddPallets, &TColorSpeedButton::clicked, this, [this] { BTAddPalletsClick(); });

    // Field, width and title, parted by tabs. The product name must stay first, because
    // SetGridTitles overwrites entry 0 in both stock grids.
    const QStringList inventoryColumns{"PROD_NAME\t40\tSold As", "QTY_ONHAND\t8\tOn~Hand", "QTY_ALLOCATED\t8\tQty~Alloc",
                                       "UNITWEIGHT\t8\tWeight", "QTYPALLET\t6\tQty~Pal", "WHOLE_NAME\t20\tWholesaler"};
    auto* products = new QVBoxLayout(Tab_Products);
    products->addWidget(PLookup);
    DBGridInventory = new TwwDBGrid(Tab_Products);
    DBGridInventory->setObjectName("DBGridInventory");
    DBGridInventory->SetDataSource(&DSThinInventory);
    DBGridInventory->SetSelected(inventoryColumns);
    DBGridInventory->SetReadOnly(true);
    DBGridInventory->OnDblClick = [this](TwwDBGrid*) { DBGridInventoryDblClick(); };
    DBGridInventory->OnCalcCellColors = [](TGridCell& c, TCellColors& colors) { DBGridInventoryCellColors(c, colors); };
    products->addWidget(DBGridInventory, 1);
    DBGridInventory->OnTitleButtonClick = [this](TwwDBGrid*, const QString& f) { DBGridInventoryTitleButtonClick(f); };
    MakeLinesGrid(products, {"CREDITALLOCATED\t8\tQty", "PROD_NAME\t40\tSold As", "PROD_CODE\t10\tCode", "TANK_NAME\t10\tTank",
                             "INVERT_O\t4\tO", "INVERT_W\t4\tW", "WEIGHT\t10\tWeight", "QTYPALLET\t6\tQty~Pal",
                             "MUD_NAME\t20\tWholesaler"});
    DBGridTicket->OnCalcCellColors = [this](TGridCell& c, TCellColors& colors) { DBGridTicketCalcCellColors(c, colors); };

    auto* check = new QVBoxLayout(Tab_DTCheck);
    // A second view of DSThinInventory, so both tabs work on the same current row. The handlers
    // are copied from DBGridInventory, which must have them assigned by now.
    DBGridInventoryCheck = new TwwDBGrid(Tab_DTCheck);
    DBGridInventoryCheck->setObjectName("DBGridInventoryCheck");
    DBGridInventoryCheck->SetDataSource(&DSThinInventory);
    DBGridInventoryCheck->SetSelected(inventoryColumns);
    DBGridInventoryCheck->SetReadOnly(true);
    DBGridInventoryCheck->OnDblClick = DBGridInventory->OnDblClick;
    DBGridInventoryCheck->OnCalcCellColors = DBGridInventory->OnCalcCellColors;
    DBGridInventoryCheck->OnTitleButtonClick = DBGridInventory->OnTitleButtonClick;
    check->addWidget(DBGridInventoryCheck, 1);
    auto* lines = new QHBoxLayout;
    DBGridDTCheckRO = new TwwDBGrid(Tab_DTCheck);
    DBGridDTCheckRO->setObjectName("DBGridDTCheckRO");
    DBGridDTCheckRO->SetDataSource(&DSRxTicketItems);
    DBGridDTCheckRO->SetSelected({"CREDITALLOCATED\t8\tQty~Alloc", "PROD_NAME\t40\tSold As", "PROD_CODE\t10\tCode",
                                  "TANK_NAME\t10\tTank", "WEIGHT\t10\tWeight", "MUD_NAME\t20\tWholesaler"});
    DBGridDTCheckRO->SetReadOnly(true);
    // The shipped quantity gets a grid of its own that is not set read-only. It shares
    // DSRxTicketItems with the wide grid beside it, so both show the same lines.
    DBGridDTCheck = new TwwDBGrid(Tab_DTCheck);
    DBGridDTCheck->setObjectName("DBGridDTCheck");
    DBGridDTCheck->SetDataSource(&DSRxTicketItems);
    DBGridDTCheck->SetSelected({"CREDITQUANTITY\t10\tQty~Shipped"});
    DBGridDTCheck->OnDblClick = [this](TwwDBGrid*) { DBGridDTCheckDblClick(); };
    DBGridDTCheck->OnCalcCellColors = DBGridTicket->OnCalcCellColors;
    DBGridDTCheckRO->OnCalcCellColors = DBGridTicket->OnCalcCellColors;
    DBGridDTCheckRO->OnDblClick = DBGridTicket->OnDblClick;
    DBGridDTCheckRO->OnTitleButtonClick = DBGridTicket->OnTitleButtonClick;
    lines->addWidget(DBGridDTCheckRO, 4);
    lines->addWidget(DBGridDTCheck, 1);
    check->addLayout(lines, 1);
    FinishCheckTab(check);
}

void TFOrderDesk::SetGridTitles()
{
    const QString products = ProductsBoughtAs ? "PROD_NAME_PURCHASED\t40\tBought as" : "PROD_NAME\t40\tSold As";
    for (TwwDBGrid* g : {DBGridInventory, DBGridInventoryCheck}) {
        QStringList cols = g->Selected();
        if (!cols.isEmpty()) {
            cols[0] = products;
            g->SetSelected(cols);
        }
    }
    TitleLineGrids();
}

void TFOrderDesk::ELookUpInventoryChange()
{
    if (!ELookUpInventory->isEnabled()) return;
    std::optional<TWaitScope> wait;
    QString text;
    if (!StartLookup(wait, text)) return;
    ELookUpInventory->SetBusy(true);
    struct TNotBusy {
        TLookupEdit* E;
        ~TNotBusy() { E->SetBusy(false); }
    } notBusy{ELookUpInventory};
    // The trailing % makes this a starts-with search: ABC becomes ABC%, while * becomes a bare %
    // that asks for every product.
    LookUpInventory((text == QLatin1String("*") ? QString() : text) + "%");
}

void TFOrderDesk::DBGridInventoryDblClick()
{
    TThinClientDataSet& inv = DM->ThinInventory;
    TThinClientDataSet& items = DM->ThinTicketItems;
    if (HasRow(&inv)) {
        FLookupAttached = false;
        ELookUpInventory->SetLookupText(FieldText(inv, "PROD_NAME"));
    }
    // Without product sorting the last line is taken as the goods just loaded, and a pallet
    // product chosen next gets its count from it. A quantity already typed is kept.
    if (!QVN_Login().WarehouseOptionFlags.SortTicketProducts && HasRow(&items)) {
        items.Last();
        const double qtyPallet = items.FieldByName("QTYPALLET")->AsFloat();
        const qint64 lastQty = std::llround(items.FieldByName("CREDITQUANTITY")->AsFloat());
        if (IsPalletProduct(FieldText(inv, "PROD_NAME")) && qtyPallet > 0 && Eqty->FloatValue() == 0) {
            // Division rounded up: 130 pieces at 40 a pallet give (130 + 39) / 40 = 4, and 120
            // give 159 / 40 = 3. A QTYPALLET below 1 truncates to 0 and must not reach the
            // division.
            const qint64 per = qint64(qtyPallet);
            if (per > 0) Eqty->SetFloatValue(double((lastQty + per - 1) / per));
        }
    }
    FocusQuantityBox(Eqty);
}

// The line is filled from the current inventory row; the lookup text only has to be non-blank. A
// negative quantity is reset to 0 and adds nothing.
void TFOrderDesk::EqtyKeyPress()
{
    TQVN_Session& s = QVN_Login();
    FLookupAttached = true;
    if (ELookUpInventory->text().trimmed().isEmpty()) return;
    double qty = Eqty->FloatValue();
    if (qty < 0) {
        Eqty->SetFloatValue(0);
        return;
    }
    TThinClientDataSet& inv = DM->ThinInventory;
    TThinClientDataSet& items = DM->ThinTicketItems;
    if (!HasRow(&inv) || !items.Active()) return;
    // A quantity whose figures a line cannot hold makes no line; the box keeps it.
    if (const QString refusal = LineQuantityRefusal(Eqty->text(), qty, inv.FieldByName("UNITWEIGHT")->AsFloat());
        !refusal.isEmpty()) {
        RefuseTypedQuantity(Eqty, FLookupAttached, refusal);
        return;
    }
    // Another wholesaler's stock while the company's own would do: ask first.
    if (FieldText(inv, "WHOLE_NAME") != s.CurrentMudName) {
        // The scan below moves the inventory's cursor, while the tank and the new line are taken
        // from the current row, so the chosen row must be put back afterwards.
        const TBookmark here = inv.Bookmark();
        const QString name = FieldText(inv, "PROD_NAME");
        const QString other = FieldText(inv, "WHOLE_NAME");
        bool ownSuffices = false;
        for (inv.First(); !inv.Eof(); inv.Next()) {
            // One row of the company's own must cover the whole quantity: for 50 wanted, own rows
            // of 30 and 40 are not added together, and no question is asked.
            if (FieldText(inv, "PROD_NAME") == name && FieldText(inv, "WHOLE_NAME") == s.CurrentMudName &&
                inv.FieldByName("QTY_ONHAND")->AsFloat() >= qty)
                ownSuffices = true;
        }
        inv.GotoBookmark(here);
        if (ownSuffices &&
            ShowMessageBox("Do you want to use product from\r" + other + "\r" + "while " + s.CurrentMudName + "\r" +
                               "appears to have sufficient in product?",
                           mtConfirmation, mbNo | mbYes) != mrYes)
            return;
    }
    const TLineTank tank = ChooseLineTank(inv, qty);
    QString previousDanger;
    // Read before Append, after which the current line would be the new one. With sorting on, or
    // on an empty ticket, previousDanger stays blank.
    if (!s.WarehouseOptionFlags.SortTicketProducts && HasRow(&items)) {
        items.Last();
        previousDanger = FieldText(items, "DANGEROUSGOODS");
    }
    const bool added = EditLines(items, [&] {
        items.Append();
        if (TField* bulk = inv.FindField(QStringLiteral("BULKPRODUCT"))) SetField(items, "BULKPRODUCT", bulk->Value());
        FillLineFrom(inv, qty);
        SetField(items, "HOUSE_UNIQUENUM", s.CurrentHouseUniqueNum);
        // A new line starts as shipped in full, with one quantity in both columns. Set after
        // FillLineFrom, these values stand over any it wrote.
        SetField(items, "CREDITQUANTITY", qty);
        SetField(items, "CREDITQUANTITYFLAG", 0);
        SetField(items, "CREDITALLOCATED", qty);
        SetField(items, "CREDITALLOCATEDFLAG", 1);
        PutLineTank(tank);
        SetField(items, "DANGEROUSGOODS",
                 NewLineDangerousGoods(FieldText(inv, "PROD_NAME"), FieldText(inv, "DANGEROUSGOODS"), previousDanger,
                                       !s.WarehouseOptionFlags.SortTicketProducts));
        items.Post();
    });
    if (!added) return;
    ApplyLines();
    // DBGridInventoryDblClick proposes a pallet count only while the box holds 0, so the reset
    // also prepares the next choice.
    Eqty->SetFloatValue(0);
    SetLookupTextQuiet(QString());
    GetTotalWeight();
    SafeSetFocus(ELookUpInventory);
}

void TFOrderDesk::GetTotalWeight()
{
    // Should moving through the lines or applying them call back here, FInTotal makes the nested
    // call do nothing; TReset lowers it on every way out.
    if (FInTotal || !DM) return;
    FInTotal = true;
    struct TReset {
        bool& F;
        ~TReset() { F = false; }
    } reset{FInTotal};
    TQVN_Session& s = QVN_Login();
    TThinClientDataSet& items = DM->ThinTicketItems;
    const bool sorted = s.WarehouseOptionFlags.SortTicketProducts;
    if (!items.Active() || items.IsEmpty()) {
        if (!sorted) BTAddPallets->hide();
        TotalWeight = FixedPoint4();
        TPTotalWeight->setText("Total Weight 0");
        TDTotalWeight->setText("Total Shipped Weight 0");
        return;
    }
    const TBookmark here = items.Bookmark();
    // Duplicates are dealt with before weighing, so a removed line never enters the total; this
    // pass then stops.
    if (sorted && RemoveDuplicateLastLine(items, true, [this] { ApplyLines(); },
                                          PageControl->ActivePage() == Tab_DTCheck ? DBGridDTCheck : DBGridTicket))
        return;
    FixedPoint4 total;
    // Found afresh by each weighing, so a pallet line since deleted no longer counts. With several
    // pallet products the last one met wins.
    PalletProductUniqueNum = 0;
    if (!WeighLines(total, [&](TDataSet& line) {
            if (!sorted && IsPalletProduct(FieldText(line, "PROD_NAME"))) PalletProductUniqueNum = FieldInt(line, "PROD_UNIQUENUM");
        }))
        return;
    // The offer needs a pallet line on the ticket and a last line that is no pallet but has a
    // pallet size. Product A, pallets, then product B at 40 a pallet shows the button; adding B's
    // pallets hides it again.
    if (!sorted) {
        bool show = false;
        if (PalletProductUniqueNum && HasRow(&items)) {
            items.Last();
            show = !IsPalletProduct(FieldText(items, "PROD_NAME")) && items.FieldByName("QTYPALLET")->AsFloat() != 0;
        }
        BTAddPallets->setVisible(show);
    }
    TotalWeight = total;
    const QString shown = QString::number(total.Value(), 'f', 4);
    TPTotalWeight->setText("Total Weight " + shown);
    TDTotalWeight->setText("Total Shipped Weight " + shown);
    ApplyLines();
    // Weighing and the look at the last line moved the cursor, so the user is taken back. If the
    // bookmark no longer works, the cursor stays where it ended.
    if (items.Active() && !here.isEmpty()) {
        try {
            items.GotoBookmark(here);
        } catch (const std::exception&) {
        }
    }
}

// Replays the two steps done by hand: choosing the pallet product, which works out the count, then
// entering it. After a last line of 130 at 40 a pallet, 4 pallets are added; a quantity already in
// the box is used instead.
void TFOrderDesk::BTAddPalletsClick()
{
    TThinClientDataSet& inv = DM->ThinInventory;
    const QString current = FieldText(inv, "PROD_NAME");
    ELookUpInventory->SetLookupText(QStringLiteral("*"));
    if (PalletProductUniqueNum && inv.Locate(QStringLiteral("PROD_UNIQUENUM"), PalletProductUniqueNum, {})) {
        DBGridInventoryDblClick();
        EqtyKeyPress();
    }
    if (!current.isEmpty()) inv.Locate(QStringLiteral("PROD_NAME"), current, {});
}

// A switch: one click sets ZeroThreshold to -0.00005 and holds the button down, the next restores
// 0 and releases it. The threshold changes first, so a lookup started by the new text sees it.
void TFOrderDesk::BTZeroClick()
{
    ZeroThreshold = ZeroThreshold == 0 ? -0.00005 : 0;
    BTZero->SetDown(ZeroThreshold != 0);
    ELookUpInventory->SetLookupText(QStringLiteral("#"));
}


// ---- Lots, notes and tanks of a line ----

// ---- Column titles and cell colours ----

void TFOrderDesk::DBGridTicketCalcCellColors(TGridCell& c, TCellColors& colors)
{
    TLineColours rule;
    rule.Note = DBItemNote->palette().color(QPalette::Base);
    rule.Total = TPTotalWeight->palette().color(QPalette::Window);
    rule.ScrollBar = palette().color(QPalette::Button);
    // The lines grid and both check grids share this handler; only the lines grid has its
    // allocated quantity under the rule as well.
    rule.Quantities = c.Grid == DBGridTicket ? QStringList{"CREDITALLOCATED", "CREDITQUANTITY"} : QStringList{"CREDITQUANTITY"};
    rule.SignField = QStringLiteral("CREDITQUANTITY");
    rule.HidePrimaryClass = true;
    LineCellColors(c, colors, rule);
}
