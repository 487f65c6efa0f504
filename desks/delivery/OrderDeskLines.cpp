// The order desk's lines: the product lookup, adding a line by quantity (tanks, pallets,
// another wholesaler's stock), the line grids and the weight totals.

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
#include <vector>

using namespace OrderDeskShared;

void TFOrderDesk::BuildLines()
{
    auto button = [](QWidget* parent, const char* name, const QString& caption) {
        return MakeDeskButton(parent, name, caption, 80);
    };
    PLookup = new QWidget(Tab_Products);
    PLookup->setObjectName("PLookup");
    auto* pl = new QHBoxLayout(PLookup);
    pl->setContentsMargins(0, 0, 0, 0);
    ELookUpInventory = new TLookupEdit(PLookup);
    ELookUpInventory->setObjectName("ELookUpInventory");
    Eqty = new TAdvEdit(PLookup);
    Eqty->setObjectName("Eqty");
    Eqty->SetSigned(false);
    Eqty->SetPrecision(3);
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
    ELookUpInventory->OnChange = [this](TLookupEdit*) {
        if (FLookupAttached) ELookUpInventoryChange();
    };
    Eqty->OnKeyPress = [this](TAdvEdit*, QChar& key) {
        if (key == QChar(u'\r') || key == QChar(u'\t')) {
            EqtyKeyPress();
            key = QChar();
        }
    };
    Eqty->OnEnter = [this](TAdvEdit*) {
        // A quantity only follows a chosen product.
        if (FLookupAttached) SafeSetFocus(PageControl->ActivePage() == Tab_DTCheck ? DBGridInventoryCheck : DBGridInventory);
    };
    connect(BtOthers, &TColorSpeedButton::clicked, this, [this] { BtOthersClick(); });
    connect(BTZero, &TColorSpeedButton::clicked, this, [this] { BTZeroClick(); });
    connect(BTAddPallets, &TColorSpeedButton::clicked, this, [this] { BTAddPalletsClick(); });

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
    DBGridTicket = new TwwDBGrid(Tab_Products);
    DBGridTicket->setObjectName("DBGridTicket");
    DBGridTicket->SetDataSource(&DSRxTicketItems);
    DBGridTicket->SetSelected({"CREDITALLOCATED\t8\tQty", "PROD_NAME\t40\tSold As", "PROD_CODE\t10\tCode",
                               "TANK_NAME\t10\tTank", "INVERT_O\t4\tO", "INVERT_W\t4\tW", "WEIGHT\t10\tWeight",
                               "QTYPALLET\t6\tQty~Pal", "MUD_NAME\t20\tWholesaler"});
    DBGridTicket->OnCalcCellColors = [this](TGridCell& c, TCellColors& colors) { DBGridTicketCalcCellColors(c, colors); };
    DBGridTicket->OnDblClick = [this](TwwDBGrid* g) { DBGridTicketDblClick(g); };
    DBGridTicket->OnTitleButtonClick = [this](TwwDBGrid*, const QString& f) { DBGridTicketTitleButtonClick(f); };
    DBGridInventory->OnTitleButtonClick = [this](TwwDBGrid*, const QString& f) { DBGridInventoryTitleButtonClick(f); };
    products->addWidget(DBGridTicket, 1);
    PLots = DeskMemos::MakeLotsPanel(Tab_Products, "PLots", &DSRxTicketItems, DBItemLots, DBItemNote, [this] { PLotsExit(); });
    products->addWidget(PLots);
    TPTotalWeight = new QLabel(Tab_Products);
    TPTotalWeight->setObjectName("TPTotalWeight");
    products->addWidget(TPTotalWeight, 0, Qt::AlignRight);

    auto* check = new QVBoxLayout(Tab_DTCheck);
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
    PLots2 = DeskMemos::MakeLotsPanel(Tab_DTCheck, "PLots2", &DSRxTicketItems, DBItemLots2, DBItemNote2, [this] { PLotsExit(); });
    check->addWidget(PLots2);
    TDTotalWeight = new QLabel(Tab_DTCheck);
    TDTotalWeight->setObjectName("TDTotalWeight");
    check->addWidget(TDTotalWeight, 0, Qt::AlignRight);
    DSRxTicketItems.OnUpdateData = [this](TDataSource*) { GetTotalWeight(); };
    for (TDBMemo* m : {DBItemLots, DBItemLots2}) m->OnClick = [this](TDBMemo*) { DBItemLotsClick(); };
    for (TDBMemo* m : {DBItemNote, DBItemNote2}) m->OnClick = [this](TDBMemo*) { DBItemNoteClick(); };
}

void TFOrderDesk::SetLookupTextQuiet(const QString& text)
{
    if (!EditTabsBuilt()) return;
    const bool attached = FLookupAttached;
    FLookupAttached = false;
    ELookUpInventory->SetLookupText(text);
    FLookupAttached = attached;
}

void TFOrderDesk::ApplyLines()
{
    TThinClientDataSet& items = DM->ThinTicketItems;
    if (!items.Active()) return;
    SQLErrorRaised = false;
    // The product columns are kept from typing, not from storing: a new line's name, code
    // and unit weight go to the server with it.
    struct TProductColumnsStored {
        std::vector<TField*> Fields;
        explicit TProductColumnsStored(TDataSet& ds)
        {
            for (const char* name : {"PROD_NAME", "PROD_CODE", "UNITWEIGHT", "TANK_NAME", "BULKPRODUCT"})
                if (TField* f = ds.FindField(QLatin1String(name)); f && f->ReadOnly) {
                    f->ReadOnly = false;
                    Fields.push_back(f);
                }
        }
        ~TProductColumnsStored()
        {
            for (TField* f : Fields) f->ReadOnly = true;
        }
    };
    {
        // Ends before the reopen below: a reopen frees these fields.
        TProductColumnsStored stored(items);
        try {
            if (items.State() == dsEdit || items.State() == dsInsert) items.Post();
            items.ApplyCachedUpdates(2);
        } catch (const std::exception& e) {
            // A refusal the server gave as an error: the user sees why, and nothing stays cached.
            SQLErrorRaised = true;
            ShowMessageBox(QString::fromUtf8(e.what()), mtError, mbOK);
        }
    }
    if (SQLErrorRaised) {
        // The server refused: show what it holds, nothing half.
        try {
            items.CancelPendingChanges();
        } catch (const std::exception&) {
        }
        OpenTicketLines();
    }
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
    const QString lines = LinesBoughtAs ? "PROD_NAME_PURCHASED\t40\tBought as" : "PROD_NAME\t40\tSold As";
    for (TwwDBGrid* g : {DBGridTicket, DBGridDTCheckRO}) {
        QStringList c = g->Selected();
        if (c.size() > 1) {
            c[1] = lines;
            g->SetSelected(c);
        }
    }
}

void TFOrderDesk::ELookUpInventoryChange()
{
    TQVN_Session& s = QVN_Login();
    if (!ELookUpInventory->isEnabled()) return;
    BtOthers->SetCaption(OwnerText != QString::number(s.MudBuySellUniqueNum) ? "Home" : "Others");
    ApplyLines();
    TWaitScope wait;
    QString text = FLastInventoryText;
    const bool search = PrepareLookupText(ELookUpInventory, text);
    FLastInventoryText = text;
    if (!search) return;
    ELookUpInventory->SetBusy(true);
    TThinClientDataSet& inv = DM->ThinInventory;
    const int rows = inv.RowsToReturn;
    if (rows < 1) inv.RowsToReturn = -1;
    inv.SetOrderBy(ProductsBoughtAs ? "PROD_NAME_PURCHASED,WHOLE_ORDER,UNITWEIGHT" : "PROD_NAME,WHOLE_ORDER,UNITWEIGHT");
    const QString pattern = (text == QLatin1String("*") ? QString() : text) + "%";
    try {
        ThinOpen(&inv, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, s.CurrentProductType.isEmpty() ? "I" : s.CurrentProductType,
                        ProductsBoughtAs ? 0 : 1, pattern, ZeroThreshold, OwnerText.isEmpty() ? "%%" : OwnerText});
        if (inv.Active()) inv.First();
    } catch (...) {
        inv.RowsToReturn = rows;
        ELookUpInventory->SetBusy(false);
        throw;
    }
    inv.RowsToReturn = rows;
    ELookUpInventory->SetBusy(false);
}

void TFOrderDesk::DBGridInventoryDblClick()
{
    TThinClientDataSet& inv = DM->ThinInventory;
    TThinClientDataSet& items = DM->ThinTicketItems;
    if (HasRow(&inv)) {
        FLookupAttached = false;
        ELookUpInventory->SetLookupText(FieldText(inv, "PROD_NAME"));
    }
    if (!QVN_Login().WarehouseOptionFlags.SortTicketProducts && HasRow(&items)) {
        items.Last();
        const double qtyPallet = items.FieldByName("QTYPALLET")->AsFloat();
        const qint64 lastQty = std::llround(items.FieldByName("CREDITQUANTITY")->AsFloat());
        if (IsPalletProduct(FieldText(inv, "PROD_NAME")) && qtyPallet > 0 && Eqty->FloatValue() == 0) {
            const qint64 per = qint64(qtyPallet);
            if (per > 0) Eqty->SetFloatValue(double((lastQty + per - 1) / per));
        }
    }
    FocusQuantityBox(Eqty);
}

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
        const TBookmark here = inv.Bookmark();
        const QString name = FieldText(inv, "PROD_NAME");
        const QString other = FieldText(inv, "WHOLE_NAME");
        bool ownSuffices = false;
        for (inv.First(); !inv.Eof(); inv.Next()) {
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
    int tank = 0, invertO = 0, invertW = 0;
    QString tankName;
    if (s.WarehouseOptionFlags.TankFarm && FieldText(inv, "BULKPRODUCT") == QLatin1String("T") && FTanks) {
        DoApplyUpdates();
        FTanks->SelectTank(FieldInt(inv, "WHOLE_UNIQUENUM"), FieldText(inv, "WHOLE_NAME"), FieldText(inv, "PROD_NAME"), 0,
                           QString(), 0, 0, FixedPoint4::FromValue(qty).Count());
        if (FTanks->TankAccepted && FTanks->SelectedTankUniqueNum > 0) {
            qty = double(FTanks->SelectedQuantity) / 10000.0;
            tank = FTanks->SelectedTankUniqueNum;
            tankName = FTanks->SelectedTankName;
            invertO = FTanks->SelectedInvertO;
            invertW = FTanks->SelectedInvertW;
        }
    }
    QString previousDanger;
    if (!s.WarehouseOptionFlags.SortTicketProducts && HasRow(&items)) {
        items.Last();
        previousDanger = FieldText(items, "DANGEROUSGOODS");
    }
    try {
        items.Append();
        for (const char* f : {"BULKPRODUCT", "PROD_NAME", "PROD_NAME_PURCHASED", "VENDOR_UNIQUENUM", "PROD_CODE", "UNITWEIGHT",
                              "DANGEROUSGOODS", "PRIMARYCLASS", "QTYPALLET", "MUDSTOCK_UNIQUENUM", "PROD_UNIQUENUM"})
            if (TField* src = inv.FindField(QLatin1String(f))) SetField(items, f, src->Value());
        SetField(items, "PRODBUY_UNIQUENUM", FieldInt(inv, "PROD_UNIQUENUM"));
        SetField(items, "MUD_NAME", FieldText(inv, "WHOLE_NAME"));
        SetField(items, "MUD_UNIQUENUM", FieldInt(inv, "WHOLE_UNIQUENUM"));
        SetField(items, "HOUSE_UNIQUENUM", s.CurrentHouseUniqueNum);
        SetField(items, "CREDITQUANTITY", qty);
        SetField(items, "CREDITQUANTITYFLAG", 0);
        SetField(items, "CREDITALLOCATED", qty);
        SetField(items, "CREDITALLOCATEDFLAG", 1);
        SetField(items, "WEIGHT", FixedPoint4::FromProduct(inv.FieldByName("UNITWEIGHT")->AsFloat(), qty).Value());
        if (tank > 0) {
            SetField(items, "TANK_UNIQUENUM", tank);
            SetField(items, "TANK_NAME", tankName);
            SetField(items, "INVERT_O", invertO);
            SetField(items, "INVERT_W", invertW);
        }
        SetField(items, "DANGEROUSGOODS",
                 NewLineDangerousGoods(FieldText(inv, "PROD_NAME"), FieldText(inv, "DANGEROUSGOODS"), previousDanger,
                                       !s.WarehouseOptionFlags.SortTicketProducts));
        items.Post();
    } catch (const std::exception& e) {
        if (items.State() == dsInsert) items.Cancel();
        ShowMessageBox(QString::fromUtf8(e.what()), mtError, mbOK);
        return;
    }
    ApplyLines();
    Eqty->SetFloatValue(0);
    SetLookupTextQuiet(QString());
    GetTotalWeight();
    SafeSetFocus(ELookUpInventory);
}

void TFOrderDesk::GetTotalWeight()
{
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
    if (sorted && RemoveDuplicateLastLine(items, true, [this] { ApplyLines(); },
                                          PageControl->ActivePage() == Tab_DTCheck ? DBGridDTCheck : DBGridTicket))
        return;
    FixedPoint4 total;
    const bool order = FieldText(DM->ThinTickets, "TICKET_TYPE") == FVariant.Prepared;
    PalletProductUniqueNum = 0;
    try {
        items.First();
        while (!items.Eof()) {
            if (FieldInt(items, "PROD_UNIQUENUM") < 1) {
                items.Delete();
                continue;
            }
            double allocated = items.FieldByName("CREDITALLOCATED")->AsFloat();
            double shipped = items.FieldByName("CREDITQUANTITY")->AsFloat();
            const double before = shipped;
            const double allocatedBefore = allocated;
            if (order) {
                if (allocated < 0) allocated = 0;
                shipped = allocated;
            } else if (shipped < 0) {
                shipped = 0;
            }
            const FixedPoint4 w = FixedPoint4::FromProduct(items.FieldByName("UNITWEIGHT")->AsFloat(), shipped);
            if (allocated != allocatedBefore || shipped != before ||
                FixedPoint4::FromValue(items.FieldByName("WEIGHT")->AsFloat()) != w) {
                items.Edit();
                items.FieldByName("CREDITALLOCATED")->SetAsFloat(allocated);
                items.FieldByName("CREDITQUANTITY")->SetAsFloat(shipped);
                items.FieldByName("WEIGHT")->SetAsFloat(w.Value());
                items.Post();
            }
            total += w;
            if (!sorted && IsPalletProduct(FieldText(items, "PROD_NAME"))) PalletProductUniqueNum = FieldInt(items, "PROD_UNIQUENUM");
            items.Next();
        }
    } catch (const std::exception& e) {
        ShowMessageBox(QString::fromUtf8(e.what()), mtError, mbOK);
        try {
            items.CancelPendingChanges();
        } catch (const std::exception&) {
        }
        OpenTicketLines();
        return;
    }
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
    if (items.Active() && !here.isEmpty()) {
        try {
            items.GotoBookmark(here);
        } catch (const std::exception&) {
        }
    }
}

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

void TFOrderDesk::BTZeroClick()
{
    ZeroThreshold = ZeroThreshold == 0 ? -0.00005 : 0;
    BTZero->SetDown(ZeroThreshold != 0);
    ELookUpInventory->SetLookupText(QStringLiteral("#"));
}

void TFOrderDesk::PopUpOthersFill()
{
    TQVN_Session& s = QVN_Login();
    BtOthers->SetCaption("Others");
    PopupOthers->Clear();
    if (ThinOpen(&DM->ThinOtherWholeSalers, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum})) {
        const QString chosen = ReadRegistryString("DT " + s.CurrentMudName);
        for (DM->ThinOtherWholeSalers.First(); !DM->ThinOtherWholeSalers.Eof(); DM->ThinOtherWholeSalers.Next()) {
            const QString name = FieldText(DM->ThinOtherWholeSalers, "WHOLE_NAME");
            TMenuItem* item = PopupOthers->AddItem(name, FieldInt(DM->ThinOtherWholeSalers, "WHOLE_UNIQUENUM"), name == chosen);
            item->OnClick = [this](TMenuItem* it) {
                TQVN_Session& ss = QVN_Login();
                OwnerText = QString::number(it->Tag);
                ELookUpInventory->SetLookupText(QStringLiteral("#"));
                if (!it->Checked()) {
                    WriteRegistryString("DT " + ss.CurrentMudName, it->Caption());
                    for (int i = 0; i < PopupOthers->Count(); ++i) PopupOthers->Items(i)->SetChecked(PopupOthers->Items(i) == it);
                }
            };
        }
    }
    BtOthers->setVisible(PopupOthers->Count() > 0);
}

void TFOrderDesk::BtOthersClick()
{
    TQVN_Session& s = QVN_Login();
    const QString home = QString::number(s.MudBuySellUniqueNum);
    if (WholesalerPopup::Enabled() && PopupOthers->Count() > 1) {
        if (OwnerText != home) {
            OwnerText = home;
            ELookUpInventory->SetLookupText(QStringLiteral("#"));
        } else {
            PopupOthers->Popup(x() + width() - 8, y() + 24);
        }
        return;
    }
    OwnerText = OwnerText == QLatin1String("%%") ? home : QStringLiteral("%%");
    BtOthers->SetDown(OwnerText == QLatin1String("%%"));
    ELookUpInventory->SetLookupText(QStringLiteral("#"));
}

void TFOrderDesk::DBGridDTCheckDblClick()
{
    TThinClientDataSet& items = DM->ThinTicketItems;
    if (!HasRow(&items) || items.FieldByName("CREDITQUANTITY")->AsFloat() != 0) return;
    items.Edit();
    items.FieldByName("CREDITQUANTITY")->SetAsFloat(items.FieldByName("CREDITALLOCATED")->AsFloat());
    items.Post();
    ApplyLines();
    GetTotalWeight();
}

// ---- Lots, notes and tanks of a line ----

void TFOrderDesk::DBGridTicketDblClick(TwwDBGrid* grid)
{
    TThinClientDataSet& items = DM->ThinTicketItems;
    if (!HasRow(&items)) return;
    try {
        const TField* f = grid->GridModel()->FieldOf(grid->currentIndex().column());
        const QString field = f ? f->FieldName.toUpper() : QString();
        const bool check = grid == DBGridDTCheckRO;
        if (field == QLatin1String("PROD_NAME") || field == QLatin1String("PROD_NAME_PURCHASED")) {
            (check ? PLots2 : PLots)->show();
            SafeSetFocus(check ? DBItemLots2 : DBItemLots);
            ApplyLines();
            return;
        }
        if (!field.startsWith(QLatin1String("TANK_")) && !field.startsWith(QLatin1String("INVER"))) return;
        if (!QVN_Login().WarehouseOptionFlags.TankFarm || FieldText(items, "BULKPRODUCT") != QLatin1String("T") || !FTanks)
            return;
        // "Edit Products" changes the allocated quantity, "D/T Check" the shipped one.
        const char* quantity = check ? "CREDITQUANTITY" : "CREDITALLOCATED";
        FTanks->SelectTank(FieldInt(items, "MUD_UNIQUENUM"), FieldText(items, "MUD_NAME"), FieldText(items, "PROD_NAME"),
                           FieldInt(items, "TANK_UNIQUENUM"), FieldText(items, "TANK_NAME"), FieldInt(items, "INVERT_O"),
                           FieldInt(items, "INVERT_W"),
                           FixedPoint4::FromValue(items.FieldByName(QLatin1String(quantity))->AsFloat()).Count());
        if (FTanks->TankAccepted) Set_Tank_Info(true);
    } catch (const std::exception&) {
    }
}

void TFOrderDesk::Set_Tank_Info(bool edit)
{
    if (!FTanks) return;
    TThinClientDataSet& items = DM->ThinTicketItems;
    if (edit) {
        if (!HasRow(&items)) return;
        items.Edit();
    }
    if (FTanks->SelectedTankUniqueNum < 1) {
        SetField(items, "TANK_UNIQUENUM", QVariant());
        SetField(items, "INVERT_O", QVariant());
        SetField(items, "INVERT_W", QVariant());
        SetField(items, "TANK_NAME", QString());
    } else {
        SetField(items, "TANK_UNIQUENUM", FTanks->SelectedTankUniqueNum);
        SetField(items, "INVERT_O", FTanks->SelectedInvertO);
        SetField(items, "INVERT_W", FTanks->SelectedInvertW);
        SetField(items, "TANK_NAME", FTanks->SelectedTankName);
    }
    if (!edit) return;
    const double qty = double(FTanks->SelectedQuantity) / 10000.0;
    SetField(items, "CREDITALLOCATED", qty);
    SetField(items, "CREDITQUANTITY", qty);
    SetField(items, "CREDITALLOCATEDFLAG", 1);
    SetField(items, "CREDITQUANTITYFLAG", 0);
    items.Post();
    ApplyLines();
    GetTotalWeight();
}

void TFOrderDesk::PLotsExit()
{
    PLots->hide();
    PLots2->hide();
    ApplyLines();
}

void TFOrderDesk::DBItemLotsClick()
{
    if (!HasRow(&DM->ThinTicketItems)) return;
    DeskMemos::EditLineMemo(this, &DSRxTicketItems, QStringLiteral("LOTS"),
                            "Product Batches / Lots for " + FieldText(DM->ThinTicketItems, "PROD_NAME"));
}

void TFOrderDesk::DBItemNoteClick()
{
    if (!HasRow(&DM->ThinTicketItems)) return;
    DeskMemos::EditLineMemo(this, &DSRxTicketItems, QStringLiteral("NOTE"),
                            "Product Note for " + FieldText(DM->ThinTicketItems, "PROD_NAME"));
}

// ---- Column titles and cell colours ----

void TFOrderDesk::DBGridInventoryTitleButtonClick(const QString& fieldName)
{
    if (fieldName.compare(QLatin1String("WHOLE_NAME"), Qt::CaseInsensitive) == 0) {
        PopupOthers->Popup(x() + width() - 8, y() + 24);
        return;
    }
    ProductsBoughtAs = !ProductsBoughtAs;
    const QString previous = ELookUpInventory->text();
    FLastInventoryText.clear();
    ELookUpInventory->SetLookupText(QStringLiteral("*"));
    ELookUpInventory->SetLookupText(previous);
    SetGridTitles();
}

void TFOrderDesk::DBGridTicketTitleButtonClick(const QString& fieldName)
{
    if (!WholesalerPopup::Enabled() || PopupOthers->Count() < 2) return;
    if (fieldName.compare(QLatin1String("MUD_NAME"), Qt::CaseInsensitive) == 0) {
        PopupOthers->Popup(x() + width() - 8, y() + 24);
        return;
    }
    LinesBoughtAs = !LinesBoughtAs;
    SetGridTitles();
}

void TFOrderDesk::DBGridTicketCalcCellColors(TGridCell& c, TCellColors& colors)
{
    TLineColours rule;
    rule.Note = DBItemNote->palette().color(QPalette::Base);
    rule.Total = TPTotalWeight->palette().color(QPalette::Window);
    rule.ScrollBar = palette().color(QPalette::Button);
    rule.Quantities = c.Grid == DBGridTicket ? QStringList{"CREDITALLOCATED", "CREDITQUANTITY"} : QStringList{"CREDITQUANTITY"};
    rule.SignField = QStringLiteral("CREDITQUANTITY");
    rule.HidePrimaryClass = true;
    LineCellColors(c, colors, rule);
}
