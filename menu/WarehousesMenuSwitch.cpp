// TFWarehousesMenu: the linked and reporting warehouse switches, the Product tab's frame,
// the report periods the report tabs restore, the logos and the pages still to come.

#include "menu/WarehousesMenu.h"
#include "menu/WarehousesMenuRows.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormStyling.h"
#include "app/LogoCache.h"
#include "app/MenuDrawing.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/StaffRight.h"
#include "app/UsFormats.h"
#include "app/Utils.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/PopupMenu.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

using namespace WarehousesMenuRows;

namespace {

/// A warehouse list whose rows switch on a mouse press as on a double click.
class TSwitchGrid : public TwwDBGrid {
public:
    using TwwDBGrid::TwwDBGrid;
    // May be empty, in which case a press only moves the row.
    std::function<void()> OnMouseDown;

protected:
    // Lets the base class select the row first and asks for the switch through a zero timer, so
    // the switch runs from the event loop and not inside the grid's own mouse handling. With the
    // grid as context, the call is dropped if the grid is destroyed before it is due.
    void mousePressEvent(QMouseEvent* e) override
    {
        // Worked out before the base class handles the press, because that may scroll the list and
        // put another row under the same point. A press on the empty area below the rows gives an
        // invalid index and switches nothing.
        const bool onRow = indexAt(e->position().toPoint()).isValid();
        TwwDBGrid::mousePressEvent(e);
        // After the press has moved the list: the switch reopens the grid's own dataset.
        if (onRow && OnMouseDown) QTimer::singleShot(0, this, [this] {
            if (OnMouseDown) OnMouseDown();
        });
    }
};

constexpr TColor ZeroOnColor = 0x0000FF;
// The value MudProductZero takes while BTZero is on. PaintZeroButton tests only for a difference
// from 0, and the value itself goes to the product query as a parameter.
const double ZeroOn = -0.00005;


// Fixes the grid to the size of its header and a whole number of rows, so that no row is cut. With
// a header of 20, 5 rows of 18 and a frame of 1 on both sides the height is 20 + 90 + 2 = 112.
void SizeToRows(TwwDBGrid* grid, int rows)
{
    const int frame = 2 * grid->frameWidth();
    grid->setFixedHeight(grid->horizontalHeader()->sizeHint().height() + rows * grid->verticalHeader()->defaultSectionSize() +
                         frame);
    // Room for the scroll bar is reserved even when it is off, so the column keeps its width when
    // TitleByCount switches the bar on.
    grid->setFixedWidth(grid->CharsToPixels(40) + grid->verticalScrollBar()->sizeHint().width() + frame +
                        (grid->verticalHeader()->isVisible() ? grid->verticalHeader()->width() : 0));
}

/// The warehouse grids' one column, titled with the row count.
void TitleByCount(TwwDBGrid* grid, int visibleRows, const QString& title)
{
    const TDataSet* ds = grid->DataSet();
    // A grid without a dataset, or with a closed one, is titled with 0 instead of failing.
    const int rows = ds && ds->Active() ? ds->RecordCount() : 0;
    // With 5 visible rows, 5 records need no bar and the sixth brings it. The bar is switched
    // explicitly to match the width kept free in SizeToRows.
    grid->setVerticalScrollBarPolicy(rows > visibleRows ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // One column as field name, width in characters and title, separated by tabs. The count
    // replaces %1 in the title.
    const QStringList lines{QStringLiteral("HOUSE_NAME\t40\t") + title.arg(rows)};
    // A move to another row is a data change too: the columns stay as long as the count does.
    if (grid->Selected() != lines) grid->SetSelected(lines);
}

// Qt's isVisible also needs all parents to be shown, so this is false for a control on a tab that
// is not in front. The data change handlers use it as a test for that.
bool CanFocus(const QWidget* w) { return w && w->isVisible() && w->isEnabled(); }

}  // namespace

// ---------------------------------------------------------------------------------------
// Building

TwwDBGrid* TFWarehousesMenu::MakeSwitchGrid(QWidget* parent, const char* name, TDataSource* source, int rows,
                                            std::function<void()> onSwitch)
{
    auto* grid = new TSwitchGrid(parent);
    grid->setObjectName(QLatin1String(name));
    grid->SetReadOnly(true);
    // A plain title to start with; TitleByCount replaces it with the counted one on a data change.
    grid->SetSelected({QStringLiteral("HOUSE_NAME\t40\tWarehouses")});
    grid->SetDataSource(source);
    grid->OnDblClick = [onSwitch](TwwDBGrid*) { onSwitch(); };
    grid->OnMouseDown = onSwitch;
    // The highlight is set first, so that the colour for inactive warehouses wins for the text
    // even on the selected row.
    grid->OnCalcCellColors = [](TGridCell& cell, TCellColors& colors) {
        if (cell.Highlight) GridCellHighlight(colors);
        // Only the linked warehouses carry a status.
        const TDataSet* ds = cell.Grid->DataSet();
        // The field is looked up first because the reporting warehouses share this code and their
        // list need not have the column. Where it exists, anything but "T" counts as inactive, an
        // empty value included.
        if (ds && ds->FindField(QStringLiteral("HOUSE_STATUS")) &&
            cell.AsString(QStringLiteral("HOUSE_STATUS")) != QLatin1String("T"))
            colors.FontColor = BgrColor(InactiveRowColor);
    };
    SizeToRows(grid, rows);
    return grid;
}

QLabel* TFWarehousesMenu::NotYetLabel(QWidget* parent, const char* name, const QString& what)
{
    auto* label = new QLabel(NotYetText(what), parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFrameShape(QFrame::StyledPanel);
    label->setMinimumHeight(Zoomed(60));
    return label;
}

void TFWarehousesMenu::BuildProductTab()
{
    auto* lay = new QVBoxLayout(Tab_MudProduct);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("LookUp"), Tab_MudProduct));
    ELookUpMudProduct = new QLineEdit(Tab_MudProduct);
    ELookUpMudProduct->setObjectName("ELookUpMudProduct");
    row->addWidget(ELookUpMudProduct, 1);
    BTZero = MakeButton(Tab_MudProduct, QStringLiteral("BTZero"), QStringLiteral("Zero Inv"));
    BTNextWarehouse = MakeButton(Tab_MudProduct, QStringLiteral("BTNextWarehouse"), QStringLiteral("Next Warehouse"));
    for (TColorSpeedButton* b : {BTZero, BTNextWarehouse}) {
        b->setFixedSize(Zoomed(110), 23);
        row->addWidget(b);
    }
    // Stays hidden until ShowMudProductTab finds a mud company user with at least two warehouses
    // to go round.
    BTNextWarehouse->hide();
    lay->addLayout(row);
    // Where the stock list will stand.
    LMudProductNotYet = NotYetLabel(Tab_MudProduct, "LMudProductNotYet", QStringLiteral("Product stock list"));
    lay->addWidget(LMudProductNotYet, 1);
    connect(BTZero, &TColorSpeedButton::clicked, this, [this] { BTZeroClick(); });
    connect(BTNextWarehouse, &TColorSpeedButton::clicked, this, [this] { BTNextWarehouseClick(); });

    // Created empty. PopUpOthersFill fills it before each popup, so it follows the current list of
    // warehouses.
    PopupNextWarehouses = new TPopupMenu(this);
    PopupNextWarehouses->setObjectName("PopupNextWarehouses");
    AttachMenuDrawing(PopupNextWarehouses);
    // Comes last, when the search field, the buttons and the placeholder already exist.
    BuildProductStockList();

}

// ---------------------------------------------------------------------------------------
// Report periods

void TFWarehousesMenu::RestoreReportPeriod(const char* startName, const char* endName, QDate& start, QDate& end,
                                           bool mudTab)
{
    // In the read-only archive both the dates passed in and the stored ones stay as they are.
    if (ArchiveReadOnly) return;
    const QDate today = QDate::currentDate();
    const QString startText = ReadRegistryString(QLatin1String(startName)).trimmed();
    if (!startText.isEmpty()) {
        // Receives both dates in turn. Its value is used only where the parse succeeds; an empty
        // or unreadable text gives today instead.
        QDate read;
        start = UsParseDate(startText, read) ? read : today;
        end = UsParseDate(ReadRegistryString(QLatin1String(endName)).trimmed(), read) ? read : today;
        // The period reaches at least to today: on 10 March a stored end of 3 March becomes 10
        // March, while 31 March stays. The start is not moved.
        if (end < today) end = today;
        WriteRegistryString(QLatin1String(endName), UsDateText(end));
        return;
    }
    // With no stored start the period runs from the first of the month to today. Only the start is
    // stored now; the next call finds it, reads the empty end as today and stores that too.
    end = today;
    start = QDate(today.year(), today.month(), 1);
    WriteRegistryString(QLatin1String(startName), UsDateText(start));
    // On MudCo Rep's both periods start afresh.
    if (mudTab) ReportWHStartDate = start;
}

// ---------------------------------------------------------------------------------------
// Linked and reporting warehouses

bool TFWarehousesMenu::LocateWarehouse(int key)
{
    // Num gives 0 for an empty list or a NULL column, so the test of the key also stops a switch
    // from a list that has no current row.
    if (!DM || !DM->ThinWarehouses.Active() || key <= 0) return false;
    TDataSet& houses = DM->ThinWarehouses;
    houses.DisableControls();
    // Runs after the search on every way out. Enabling the controls can set off the data change
    // handlers, and FInitializing is true for just that moment, so that the move of the row is not
    // taken for a switch of its own.
    const auto enable = qScopeGuard([&] {
        // Each switch initialises what it needs itself.
        const QScopedValueRollback<bool> settling(FInitializing, true);
        houses.EnableControls();
    });
    // False means the user's own list does not hold the warehouse. The callers then leave the
    // session as it was.
    return houses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), key, {});
}

void TFWarehousesMenu::DSThinWareHouseLinksDataChange()
{
    // Data changes can arrive before the grid has been built, hence the test; the same holds for
    // the reporting warehouses below.
    if (DBGridHouseLinks) TitleByCount(DBGridHouseLinks, LinkRowsShown, QStringLiteral("  %1 Linked Warehouses"));
}

void TFWarehousesMenu::DSThinNextMudWarehousesDataChange()
{
    if (DBGridMudWarehouses) TitleByCount(DBGridMudWarehouses, ReportingRowsShown, QStringLiteral("   %1 Reporting Warehouses"));
}

// Opens the reporting warehouses for the session's mud company and warehouse. A failed open ends
// with a closed dataset and no exception, and the callers test Active to find out.
void TFWarehousesMenu::OpenNextMudWarehouses()
{
    if (!ThinNextMudWarehouses.ThinClientSocket()) return;
    try {
        ThinOpen(&ThinNextMudWarehouses, {QVN_Login().CurrentMudUniqueNum, QVN_Login().CurrentHouseUniqueNum});
    } catch (...) {
        ThinNextMudWarehouses.Close();
    }
}

void TFWarehousesMenu::DBGridHouseLinksDblClick()
{
    // The switch below initialises the warehouse and changes the tab, which may set new report
    // dates. The guard puts the user's period back on every way out, also after an exception.
    const QDate start = ReportWHStartDate, end = ReportWHEndDate;
    const auto restore = qScopeGuard([&] {
        ReportWHStartDate = start;
        ReportWHEndDate = end;
        EndWait();
    });
    if (!LocateWarehouse(Num(&ThinWarehouseLinks, "HOUSE_LINK_UNIQUENUM"))) return;
    BeginWait();
    TQVN_Session& s = QVN_Login();
    // Read from the warehouse list, which LocateWarehouse has just moved to the linked warehouse.
    // The session must name the new warehouse before WarehouseInitialize works with it.
    s.CurrentHouseUniqueNum = Num(&DM->ThinWarehouses, "HOUSE_UNIQUENUM");
    s.CurrentHouseName = Txt(&DM->ThinWarehouses, "HOUSE_NAME");
    WarehouseInitialize();
    LComment2->clear();
    PageControl->SetActivePage(Tab_WarehouseReports);
    PageControlChange();
}

void TFWarehousesMenu::DBGridMudWarehousesDblClick()
{
    // The counterpart for MudCo Rep's: here it is the other pair of report dates that must outlast
    // the switch.
    const QDate start = ReportStartDate, end = ReportEndDate;
    const auto restore = qScopeGuard([&] {
        ReportStartDate = start;
        ReportEndDate = end;
        EndWait();
    });
    if (!LocateWarehouse(Num(&ThinNextMudWarehouses, "HOUSE_UNIQUENUM"))) return;
    BeginWait();
    TQVN_Session& s = QVN_Login();
    s.CurrentHouseUniqueNum = Num(&ThinNextMudWarehouses, "HOUSE_UNIQUENUM");
    s.CurrentHouseName = Txt(&ThinNextMudWarehouses, "HOUSE_NAME");
    // With the session on the new warehouse, the rest is the same as choosing the mud company in
    // its grid.
    GridMudCompaniesDblClick();
}

void TFWarehousesMenu::PopUpOthersFill()
{
    // Cleared before the test, so that a closed list gives an empty menu and not the entries of
    // the last fill.
    PopupNextWarehouses->Clear();
    if (!ThinNextMudWarehouses.Active()) return;
    const TBookmark here = ThinNextMudWarehouses.GetBookmark();
    ThinNextMudWarehouses.DisableControls();
    // The row is put back before the controls are enabled, so the grid and its title do not follow
    // the walk through the list.
    const auto back = qScopeGuard([&] {
        ThinNextMudWarehouses.GotoBookmark(here);
        ThinNextMudWarehouses.EnableControls();
    });
    const QString current = QVN_Login().CurrentHouseName;
    for (ThinNextMudWarehouses.First(); !ThinNextMudWarehouses.Eof(); ThinNextMudWarehouses.Next()) {
        const QString name = Txt(&ThinNextMudWarehouses, "HOUSE_NAME");
        TMenuItem* item = PopupNextWarehouses->AddItem(name, Num(&ThinNextMudWarehouses, "HOUSE_UNIQUENUM"),
                                                        name == current);
        // The row may have moved since the menu was filled, so the chosen warehouse is found again
        // by the number in its Tag. If it is gone from the list, the click does nothing.
        item->OnClick = [this](TMenuItem* chosen) {
            if (ThinNextMudWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), chosen->Tag, {}))
                DBGridMudWarehousesDblClick();
        };
    }
}

void TFWarehousesMenu::BTNextWarehouseRepClick()
{
    // The warehouse must not change under a report that is still running.
    if (ReportInProgress) return;
    PopUpOthersFill();
    PopupNextWarehouses->Popup(x() + width() - 8, y() + 24);
}

void TFWarehousesMenu::BTNextWarehouseClick()
{
    if (!ThinNextMudWarehouses.Active() || ThinNextMudWarehouses.IsEmpty()) return;
    TQVN_Session& s = QVN_Login();
    // The next warehouse the user's own list holds, other than the current one: a press
    // never stays put, and one warehouse the user may not open does not stop the round.
    bool found = false;
    // Tries each row at most once, so the search ends even if no other warehouse can be opened.
    // With 5, 7 and 9 in the list and 5 current, the first press passes 5 and takes 7, the second
    // takes 9, and the third starts again at the top and takes 5.
    for (int tries = ThinNextMudWarehouses.RecordCount(); tries > 0 && !found; --tries) {
        if (ThinNextMudWarehouses.Eof()) ThinNextMudWarehouses.First();
        const int key = Num(&ThinNextMudWarehouses, "HOUSE_UNIQUENUM");
        // The current warehouse is ruled out first, so LocateWarehouse does not move the warehouse
        // list for it.
        found = key != s.CurrentHouseUniqueNum && LocateWarehouse(key);
        if (!found) ThinNextMudWarehouses.Next();
    }
    if (!found) return;
    s.CurrentHouseUniqueNum = Num(&ThinNextMudWarehouses, "HOUSE_UNIQUENUM");
    s.CurrentHouseName = Txt(&ThinNextMudWarehouses, "HOUSE_NAME");
    s.CurrentMudName = Txt(&ThinNextMudWarehouses, "MUD_NAME");
    UpdateSessionVars();
    LComment1->setText(s.CurrentHouseName);
    LComment2->setText(s.CurrentMudName);
    MudProductMudText = QString::number(s.CurrentMudUniqueNum);
    QString term = ELookUpMudProduct->text().trimmed().toUpper();
    // Both signs stand for the whole list, so they are turned into an empty term before the
    // pattern is made.
    if (term == QLatin1String("#") || term == QLatin1String("*")) term.clear();
    const QString pattern = term + QStringLiteral("%"), all = QStringLiteral("%%");
    if (ThinMudProduct.ThinClientSocket()) {
        try {
            // The typed term goes to one of two patterns and the other matches everything. For
            // "GEL" the pair is "GEL%" and "%%" when searching by name, and "%%" and "GEL%"
            // otherwise.
            ThinOpen(&ThinMudProduct, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, ProductsByName ? pattern : all,
                                       ProductsByName ? all : pattern, MudProductZero, MudProductMudText});
            if (ThinMudProduct.Active()) ThinMudProduct.First();
        } catch (...) {
            // The switch of warehouse stands even if the products can't be read; the product list
            // is then closed.
            ThinMudProduct.Close();
        }
    }
    // Steps past the warehouse just taken, so that the next press starts its search behind it.
    ThinNextMudWarehouses.Next();
}

// ---------------------------------------------------------------------------------------
// Product tab

void TFWarehousesMenu::ShowMudProductTab()
{
    // Has to run first, because the button and the search field used below are created with the
    // tab.
    EnsureTabBuilt(Tab_MudProduct);
    TQVN_Session& s = QVN_Login();
    MudProductZero = 0;
    PaintZeroButton();
    MudProductMudText = QString::number(s.CurrentMudUniqueNum);
    if (CanFocus(ELookUpMudProduct)) {
        ELookUpMudProduct->setFocus();
        // Called directly, since taking the focus does not change the text and so would not reload
        // the list.
        ELookUpMudProductChange();
        // Back from a product list elsewhere: the same product is the current row here.
        if (!s.LastProductName.isEmpty()) {
            // LastProductName only signals that there is a product to return to; the search uses
            // the name and weight kept beside it. It is cleared afterwards, so a later visit does
            // not jump to the same product.
            if (ThinMudProduct.Active()) LocateProduct(ThinMudProduct, s.ShowProductName, s.ShowProductWeight);
            s.LastProductName.clear();
        }
    }
    const bool mudUser = HasRight(urMudCompanyUser);
    BTNextWarehouse->setVisible(mudUser);
    if (!mudUser) return;
    OpenNextMudWarehouses();
    // With fewer than two warehouses there is nowhere to go on to. A failed open counts the same,
    // as it leaves the list closed.
    if (!ThinNextMudWarehouses.Active() || ThinNextMudWarehouses.RecordCount() < 2) BTNextWarehouse->hide();
}

void TFWarehousesMenu::PaintZeroButton()
{
    const bool on = MudProductZero != 0;
    BTZero->SetColor(on ? ZeroOnColor : NormalFace());
    BTZero->SetColorEnd(on ? ZeroOnColor : NormalFaceEnd);
    SetFontColor(BTZero, on ? Qt::white : Qt::black);
}

void TFWarehousesMenu::BTZeroClick()
{
    // Switched before the search text is set, so that a reload set off by the new text already
    // uses the new value.
    MudProductZero = MudProductZero == 0 ? ZeroOn : 0;
    PaintZeroButton();
    ELookUpMudProduct->setText(QStringLiteral("#"));
}

// ---------------------------------------------------------------------------------------
// Logos

void TFWarehousesMenu::LoadLogoLater(bool mud)
{
    // Data changes come while the list opens, when no second request may start: the
    // logo is asked for once the open is over.
    bool& due = mud ? FMudLogoDue : FHouseLogoDue;
    // Several row moves before the timer fires lead to one request, and it loads the logo of the
    // row that is current by then.
    if (due) return;
    due = true;
    QTimer::singleShot(0, this, [this, mud] {
        (mud ? FMudLogoDue : FHouseLogoDue) = false;
        try {
            if (mud && PanelMudCoImage->isVisible() && ThinMudCompanies.Active() && !ThinMudCompanies.IsEmpty())
                LogoCache().LoadMudLogo(Num(&ThinMudCompanies, "MUD_UNIQUENUM"), true);
            else if (!mud && DBWareHouseImage->isVisible())
                LogoCache().LoadWarehouseLogo(QVN_Login().CurrentHouseUniqueNum, true);
        } catch (...) {
            // A logo that cannot be read leaves the picture empty; the list works on.
        }
    });
}

void TFWarehousesMenu::DSThinWarehousesDataChange()
{
    // Nothing is laid out while the tab is out of sight, where the positions read below need not
    // be settled.
    if (!CanFocus(CheckWarehouseShowLogos)) return;
    bool shown = CheckWarehouseShowLogos->isChecked();
    // Under the desk groups, above the database buttons: twice as wide as high.
    int top = 0;
    for (const QGroupBox* g : PanelTickets->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
        if (!g->isHidden()) top = std::max(top, g->geometry().bottom() + 10);
    // With a top of 200 and the archive label at 280, the height is 280 - 4 - 200 = 76 and the
    // picture 152 by 76. Zoomed(100) is the upper limit.
    const int bottom = (LBArchive->isHidden() ? PanelTickets->height() : LBArchive->y()) - 4;
    const int height = std::min(Zoomed(100), bottom - top);
    // With too little room, or a negative height, the picture is hidden even though the box is
    // checked, and no logo is requested.
    if (height < Zoomed(24)) shown = false;
    else DBWareHouseImage->setGeometry(Zoomed(12), top, 2 * height, height);
    DBWareHouseImage->setVisible(shown);
    if (shown) LoadLogoLater(false);
}

void TFWarehousesMenu::DSThinMudCompaniesDataChange()
{
    if (CanFocus(CheckMudCoShowLogos)) {
        const bool shown = CheckMudCoShowLogos->isChecked();
        PanelMudCoImage->setVisible(shown);
        if (shown) LoadLogoLater(true);
    }
    // As the logo: the row may move while the list opens, when no request may start.
    if (FNoticeFillDue) return;
    // Kept apart from the logo's flag, because the notice types must follow the row even when
    // logos are switched off. Several moves in a row lead to one fill.
    FNoticeFillDue = true;
    QTimer::singleShot(0, this, [this] {
        FNoticeFillDue = false;
        Fill_CheckListBox_Notice_Types();
    });
}
