// Where the field-transfer desk's lines differ from TDeliveryDeskFrame's: lines only from
// what the ship-from site holds, placed as the warehouse knows the product, no tanks and no
// check tab, the site import, and a weight pass that moves the allocated quantity.

#include "desks/delivery/FieldTransferDesk.h"

#include "desks/common/DeskLines.h"
#include "desks/common/DeskMemos.h"
#include "desks/common/DeskWidgets.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FDBMemo.h"
#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "desks/delivery/OrderDeskShared.h"
#include "platform/data/Field.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>
#include <exception>

using namespace OrderDeskShared;

// Builds the products page and turns what is typed or picked there into ticket lines. A lookup
// fills the site product set, a double click carries a found product to the quantity box, and the
// quantity key or the import appends lines through EditLines. GetTotalWeight then tidies the
// lines, copies the allocated quantity into the moved one and works out the weights. The steps
// share the cursors of the two data module sets, so a product is added from the row the site set
// stands on. Nothing is added without the data module and an open item set.
void TFFieldTransferDesk::BuildLines()
{
    auto button = [](QWidget* parent, const char* name, const QString& caption) {
        return MakeDeskButton(parent, name, caption, 80);
    };
    PLookUp = MakeLookupBar("PLookUp");
    auto* pl = static_cast<QHBoxLayout*>(PLookUp->layout());
    BTImportSiteProds = button(PLookUp, "BTImportSiteProds", "Import Site Products");
    BTClearZeroProds = MakeOneLineDeskButton(PLookUp, "BTClearZeroProds", "Clear Zero Products", 80);
    // One line high in the lookup row: as wide as its longer caption (a usual LSD is shorter),
    // so neither caption wraps past the button or runs out at the page's edge.
    BtSite = MakeOneLineDeskButton(PLookUp, "BtSite", "Use Products from Site / LSD", 80);
    pl->addWidget(new QLabel("LookUp", PLookUp));
    pl->addWidget(ELookUpInventory, 2);
    pl->addWidget(Eqty);
    pl->addWidget(BTImportSiteProds);
    pl->addWidget(BTClearZeroProds);
    pl->addWidget(BtSite);
    // While FLookupAttached is set, entering the quantity box sends the focus on to the inventory
    // grid, so a product has to be picked first.
    Eqty->OnEnter = [this](TAdvEdit*) {
        if (FLookupAttached && PageControl->ActivePage() == Tab_Products) SafeSetFocus(DBGridInventory);
    };
    connect(BTImportSiteProds, &TColorSpeedButton::clicked, this, [this] { BTImportSiteProdsClick(); });
    connect(BTClearZeroProds, &TColorSpeedButton::clicked, this, [this] { BTClearZeroProdsClick(); });
    connect(BtSite, &TColorSpeedButton::clicked, this, [this] { BtSiteClick(); });

    auto* products = new QVBoxLayout(Tab_Products);
    products->addWidget(PLookUp);
    DBGridInventory = new TwwDBGrid(Tab_Products);
    DBGridInventory->setObjectName("DBGridInventory");
    DBGridInventory->setToolTip(QStringLiteral("Sort"));
    DBGridInventory->SetDataSource(&DSThinInventory);
    // An entry is field name, width and caption, parted by tabs. SetGridTitles rewrites the
    // product name entry by position, first here and second in the ticket grid, so reordering
    // either list means changing that method too.
    DBGridInventory->SetSelected({"PROD_NAME\t40\tSold As", "QTY_ALLOCATED\t8\tQty~at Site", "UNITWEIGHT\t8\tWeight",
                                  "QTYPALLET\t6\tQty~Pal", "WHOLE_NAME\t20\tWholesaler"});
    DBGridInventory->SetReadOnly(true);
    DBGridInventory->OnDblClick = [this](TwwDBGrid*) { DBGridInventoryDblClick(); };
    products->addWidget(DBGridInventory, 1);
    DBGridTicket = new TwwDBGrid(Tab_Products);
    DBGridTicket->setObjectName("DBGridTicket");
    DBGridTicket->SetDataSource(&DSRxTicketItems);
    DBGridTicket->SetSelected({"DEBITALLOCATED\t8\tQty", "PROD_NAME\t40\tSold As", "PROD_CODE\t10\tCode", "WEIGHT\t10\tWeight",
                               "QTYPALLET\t6\tQty~Pal", "MUD_NAME\t20\tWholesaler"});
    DBGridTicket->OnCalcCellColors = [this](TGridCell& cell, TCellColors& colors) {
        const QString field = cell.Field ? cell.Field->FieldName.toUpper() : QString();
        if (cell.Highlight) {
            GridCellHighlight(colors);
        } else {
            if (field == "PRIMARYCLASS" && cell.AsString("DANGEROUSGOODS") != "T") colors.FontColor = Qt::white;
            if ((field == "PROD_NAME" || field == "PROD_NAME_PURCHASED") &&
                (!cell.AsString("NOTE").trimmed().isEmpty() || !cell.AsString("LOTS").trimmed().isEmpty()))
                colors.Brush = QColor(0xFF, 0xFF, 0xC0);
            // The colour follows DEBITQUANTITY, which GetTotalWeight keeps equal to the shown
            // DEBITALLOCATED: 0 or 5 is cyan and -2 is red.
            if (field == "DEBITALLOCATED")
                colors.Brush = cell.Value("DEBITQUANTITY").toDouble() >= 0 ? QColor(Qt::cyan) : QColor(Qt::red);
            if (field == "WEIGHT" && cell.AsString("DANGEROUSGOODS") == "T") colors.FontColor = Qt::red;
            if (field == "MUD_NAME") {
                if (cell.AsString("MUD_NAME").trimmed() != QVN_Login().CurrentMudName.trimmed()) colors.FontColor = Qt::blue;
                else colors.Font.setBold(true);
            }
            if (field == "QTYPALLET" && cell.Value("QTYPALLET").toDouble() == 0) colors.FontColor = Qt::white;
        }
        AutoFitGridWidth(cell.Grid, cell.Field);
    };
    DBGridTicket->OnDblClick = [this](TwwDBGrid* g) {
        if (!DM || !HasRow(&DM->ThinTicketItems)) return;
        TField* f = g->GridModel()->FieldOf(g->currentIndex().column());
        if (f && f->FieldName.toUpper().startsWith("PROD_NAME")) {
            PLots->show();
            SafeSetFocus(DBItemLots);
        }
    };
    products->addWidget(DBGridTicket, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(new QLabel("Total Weight", Tab_Products));
    TPTotalWeight = new QLabel(Tab_Products);
    TPTotalWeight->setObjectName("TPTotalWeight");
    TPTotalWeight->setMinimumWidth(90);
    bottom->addWidget(TPTotalWeight);
    products->addLayout(bottom);
    PLots = new QWidget(Tab_Products);
    PLots->setObjectName("PLots");
    auto* lots = new QHBoxLayout(PLots);
    DBItemLots = new TDBMemo(PLots);
    DBItemLots->setObjectName("DBItemLots");
    DBItemLots->SetDataSource(&DSRxTicketItems);
    DBItemLots->SetDataField("LOTS");
    DBItemNote = new TDBMemo(PLots);
    DBItemNote->setObjectName("DBItemNote");
    DBItemNote->SetDataSource(&DSRxTicketItems);
    DBItemNote->SetDataField("NOTE");
    lots->addWidget(new QLabel("Product Lot #'s", PLots));
    lots->addWidget(DBItemLots);
    lots->addWidget(new QLabel("Product Note", PLots));
    lots->addWidget(DBItemNote);
    PLots->setMaximumHeight(80);
    PLots->hide();
    products->addWidget(PLots);
    // GetTotalWeight posts lines itself and could come back here, where its FInTotal flag ends the
    // second call. It also writes to TPTotalWeight, so this hook is set after that label exists.
    DSRxTicketItems.OnUpdateData = [this](TDataSource*) { GetTotalWeight(); };
    DBItemLots->OnClick = [this](TDBMemo*) { DBItemLotsClick(); };
    DBItemNote->OnClick = [this](TDBMemo*) { DBItemNoteClick(); };
}

void TFFieldTransferDesk::SetGridTitles()
{
    QStringList cols = DBGridInventory->Selected();
    if (!cols.isEmpty()) {
        cols[0] = "PROD_NAME\t40\tSold As";
        DBGridInventory->SetSelected(cols);
    }
    QStringList lines = DBGridTicket->Selected();
    if (lines.size() > 1) {
        lines[1] = "PROD_NAME\t40\tSold As";
        DBGridTicket->SetSelected(lines);
    }
}

// The import is offered for a ticket that is not final and has no lines. EqtyKeyPress, the import
// and the zero clearing call this last or nearly so, which hides the button after the first line
// and brings it back once the lines are gone.
void TFFieldTransferDesk::ShowImportButton()
{
    const bool lines = DM && HasRow(&DM->ThinTicketItems);
    BTImportSiteProds->setVisible(QVN_Login().DeskModeCode != FVariant.Final && !lines);
}

void TFFieldTransferDesk::ELookUpInventoryChange()
{
    TQVN_Session& s = QVN_Login();
    if (!ELookUpInventory->isEnabled() || !DM) return;
    ApplyLines();
    TWaitScope wait;
    QString text = FLastInventoryText;
    const bool search = PrepareLookupText(ELookUpInventory, text);
    FLastInventoryText = text;
    if (!search) return;
    ELookUpInventory->SetBusy(true);
    // Clears the busy mark on whichever return is taken below, including the two that show a
    // message.
    struct TNotBusy {
        TLookupEdit* E;
        ~TNotBusy() { E->SetBusy(false); }
    } notBusy{ELookUpInventory};
    TThinClientDataSet& t = DM->ThinTickets;
    if (FieldInt(t, "SOLDTOSITE_UNIQUENUM") < 1) {
        wait.End();
        ShowMessageBox(QStringLiteral("No Site Selected"), mtError, mbOK);
        return;
    }
    DSThinInventory.SetDataSet(&DM->ThinSiteProducts);
    BtSite->SetCaption(FieldText(t, "SOLDTOLSD"));
    ShowImportButton();
    TThinClientDataSet& site = DM->ThinSiteProducts;
    site.SetOrderBy(QStringLiteral("PROD_NAME,WHOLE_ORDER,UNITWEIGHT"));
    // A lone * becomes % and lists the whole site, while BAR becomes BAR% and finds what starts
    // with it.
    const QString pattern = (text == QLatin1String("*") ? QString() : text) + "%";
    if (!ThinOpen(&site, {FieldInt(t, "SOLDTOSITE_UNIQUENUM"), s.CurrentMudUniqueNum, pattern, "%%"})) {
        wait.End();
        ShowMessageBox("No Products at Site \r" + FieldText(t, "SOLDTOLSD") + "\r" + FieldText(t, "CUST_NAME"), mtError, mbOK);
        return;
    }
    site.First();
}

void TFFieldTransferDesk::DBGridInventoryDblClick()
{
    if (!DM) return;
    TThinClientDataSet& site = DM->ThinSiteProducts;
    if (!HasRow(&site)) return;
    // The flag must be down before the quantity box gets the focus, or its OnEnter would send the
    // focus straight back to this grid. EqtyKeyPress raises it again.
    FLookupAttached = false;
    ELookUpInventory->SetLookupText(FieldText(site, "PROD_NAME"));
    FocusQuantityBox(Eqty);
}

// Makes one ticket line from the typed quantity and the current site product. A negative quantity
// is set back to 0 and adds nothing. If EditLines reports failure, the quantity and the lookup
// text stay for another try; after a success both are emptied and the focus returns to the lookup
// for the next product.
void TFFieldTransferDesk::EqtyKeyPress()
{
    TQVN_Session& s = QVN_Login();
    FLookupAttached = true;
    if (ELookUpInventory->text().trimmed().isEmpty() || !DM) return;
    const double qty = Eqty->FloatValue();
    if (qty < 0) {
        Eqty->SetFloatValue(0);
        return;
    }
    TThinClientDataSet& items = DM->ThinTicketItems;
    if (!HasRow(&DM->ThinSiteProducts) || !items.Active()) return;
    // A quantity whose figures a line cannot hold makes no line; the box keeps it.
    const double unit = DM->ThinSiteProducts.FieldByName("UNITWEIGHT")->AsFloat();
    if (const QString refusal = LineQuantityRefusal(Eqty->text(), qty, unit); !refusal.isEmpty()) {
        RefuseTypedQuantity(Eqty, FLookupAttached, refusal);
        return;
    }
    const bool added = EditLines(items, [&] {
        items.Append();
        SetField(items, "HOUSE_UNIQUENUM", s.CurrentHouseUniqueNum);
        SetField(items, "DEBITALLOCATED", qty);
        SetField(items, "DEBITALLOCATEDFLAG", 1);
        // The call gets a quantity but no product, so the site cursor must still be on the picked
        // row, and it has to stand between Append and Post to fill the new line.
        Place_A_Site_Product(qty, QString::number(s.MudBuySellUniqueNum));
        items.Post();
    });
    if (!added) return;
    ApplyLines();
    GetTotalWeight();
    ShowImportButton();
    Eqty->SetFloatValue(0);
    SetLookupTextQuiet(QString());
    SafeSetFocus(ELookUpInventory);
}

// Adds a line of quantity 0 for each row the site set holds, which is what the last lookup found:
// after BAR just those products, after * the whole site. Lines still at 0 later can be dropped
// with BTClearZeroProdsClick.
void TFFieldTransferDesk::BTImportSiteProdsClick()
{
    if (!DM) return;
    TQVN_Session& s = QVN_Login();
    TThinClientDataSet& site = DM->ThinSiteProducts;
    TThinClientDataSet& items = DM->ThinTicketItems;
    if (!HasRow(&site)) {
        ShowMessageBox(QStringLiteral("No products present at selected Site"), mtError, mbOK);
        return;
    }
    if (!items.Active()) return;
    const TBookmark here = site.Bookmark();
    EditLines(items, [&] {
        TControlsDisabled off(&site);
        for (site.First(); !site.Eof(); site.Next()) {
            items.Append();
            SetField(items, "HOUSE_UNIQUENUM", s.CurrentHouseUniqueNum);
            SetField(items, "DEBITALLOCATED", 0);
            SetField(items, "DEBITALLOCATEDFLAG", 1);
            Place_A_Site_Product(0, QString::number(s.MudBuySellUniqueNum));
            items.Post();
        }
    });
    ApplyLines();
    if (site.Active() && site.BookmarkValid(here)) site.GotoBookmark(here);
    if (items.Active()) items.First();
    ShowImportButton();
}

void TFFieldTransferDesk::BTClearZeroProdsClick()
{
    if (!DM) return;
    TThinClientDataSet& items = DM->ThinTicketItems;
    if (!items.Active()) return;
    items.First();
    while (!items.Eof()) {
        // Both quantities must be 0, so a line with 0 allocated and 5 moved stays. Delete leaves
        // the cursor on the following row; calling Next after it as well would skip that row.
        if (items.FieldByName("DEBITQUANTITY")->AsFloat() == 0 && items.FieldByName("DEBITALLOCATED")->AsFloat() == 0)
            items.Delete();
        else
            items.Next();
    }
    items.First();
    ShowImportButton();
}

void TFFieldTransferDesk::BtSiteClick()
{
    if (!DM) return;
    // The caption is the state of this switch. The text must match the one given in BuildLines and
    // in the else branch, or the button could no longer be switched on. Without a ship-from site
    // the else branch is taken and it stays off.
    const bool choose = BtSite->Caption() == QLatin1String("Use Products from Site / LSD") &&
                        FieldInt(DM->ThinTickets, "SOLDTOSITE_UNIQUENUM") > 0;
    if (choose) {
        BtSite->SetCaption(FieldText(DM->ThinTickets, "SOLDTOLSD"));
        BtSite->SetDown(true);
        ShowImportButton();
    } else {
        BtSite->SetCaption(QStringLiteral("Use Products from Site / LSD"));
        BtSite->SetDown(false);
        BTImportSiteProds->hide();
    }
    SetGridTitles();
    ELookUpInventory->SetLookupText(QStringLiteral("#"));
}

// Brings the lines in step and sums their weight in one pass. With a unit weight of 25 and 4
// allocated, DEBITQUANTITY becomes 4, WEIGHT becomes 100 and the total grows by 100. Outside a
// prepared transfer, -3 allocated is stored as 0 in both quantities and the weight.
void TFFieldTransferDesk::GetTotalWeight()
{
    if (FInTotal || !DM) return;
    TThinClientDataSet& items = DM->ThinTicketItems;
    if (!items.Active() || items.IsEmpty()) {
        TotalWeight = FixedPoint4();
        if (PageControl->ActivePage() == Tab_Products) TPTotalWeight->setText(QStringLiteral("0.0"));
        return;
    }
    FInTotal = true;
    struct TReset {
        bool& F;
        ~TReset() { F = false; }
    } reset{FInTotal};
    const TBookmark here = items.Bookmark();
    // The newest line against the others: the same wholesaler, bought-as name and unit
    // weight in whole hundredths (truncated) is the same product.
    if (RemoveDuplicateLastLine(items, false, [this] { ApplyLines(); },
                                PageControl->ActivePage() == Tab_Products ? DBGridTicket : nullptr))
        return;
    const bool prepared = FieldText(DM->ThinTickets, "TICKET_TYPE") == FVariant.Prepared;
    FixedPoint4 total;
    try {
        items.First();
        while (!items.Eof()) {
            if (FieldInt(items, "PROD_UNIQUENUM") < 1) {
                items.Delete();
                continue;
            }
            double allocated = items.FieldByName("DEBITALLOCATED")->AsFloat();
            // A prepared transfer keeps a negative quantity; any later stage moves none.
            if (!prepared && allocated < 0) allocated = 0;
            const FixedPoint4 w = FixedPoint4::FromProduct(items.FieldByName("UNITWEIGHT")->AsFloat(), allocated);
            // A line that already agrees is not edited, so repeated passes add no needless changes
            // to store. The weights are compared as FixedPoint4, because raw doubles can differ in
            // their last digits and would cause a write on each pass.
            if (allocated != items.FieldByName("DEBITALLOCATED")->AsFloat() ||
                allocated != items.FieldByName("DEBITQUANTITY")->AsFloat() ||
                FixedPoint4::FromValue(items.FieldByName("WEIGHT")->AsFloat()) != w) {
                items.Edit();
                items.FieldByName("DEBITALLOCATED")->SetAsFloat(allocated);
                items.FieldByName("DEBITQUANTITY")->SetAsFloat(allocated);
                items.FieldByName("WEIGHT")->SetAsFloat(w.Value());
                items.Post();
            }
            total += w;
            items.Next();
        }
    } catch (const std::exception& e) {
        ShowMessageBox(QString::fromUtf8(e.what()), mtError, mbOK);
        // A failed cancel is swallowed so that the lines are still reopened. TotalWeight keeps its
        // former value, as it is assigned only after a full pass.
        try {
            items.CancelPendingChanges();
        } catch (const std::exception&) {
        }
        OpenTicketLines();
        return;
    }
    TotalWeight = total;
    if (PageControl->ActivePage() == Tab_Products) TPTotalWeight->setText(QString::number(total.Value(), 'f', 1));
    ApplyLines();
    // The bookmarked line may have been deleted during the pass, hence the validity test.
    if (items.Active() && !here.isEmpty() && items.BookmarkValid(here)) items.GotoBookmark(here);
}
