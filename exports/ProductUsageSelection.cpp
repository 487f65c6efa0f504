/*
 * Runs the product usage button in two presses. The first shows the inventory grid in multi-select
 * mode without its never used rows; a later one, told apart by which controls are visible, saves
 * the selected rows in the settings store and starts the workbook with the key of that selection.
 * The options panel is built on demand, and its controls are then found by object name. Option
 * handlers write to the settings store, and ShowOptions reads the boxes and the button's caption
 * back from it.
 */
#include "exports/ProductUsageSelection.h"

#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "exports/ExcelProductUsage.h"
#include "menu/ReportGuard.h"
#include "menu/WarehousesMenu.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBGrid.h"
#include "statements/StatementRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

namespace {

// These three tables share one index, the type number UsageTypeClick receives, so they have to
// keep the same order. Index 2 pairs ProductUsage_MR with CkProductUsage_MR and (MR)'s.
const char* const TypeSettings[4] = {"ProductUsage_DT_CT", "ProductUsage_AT", "ProductUsage_MR", "ProductUsage_PR"};
const char* const TypeBoxes[4] = {"CkProductUsage_DT_CT", "CkProductUsage_AT", "CkProductUsage_MR", "CkProductUsage_PR"};
const char* const TypeCaptions[4] = {"(DT-CT)'s", "(AT)'s", "(MR)'s", "(PR)'s"};

// Null until BuildUsagePanel has made the box, so callers test the result. The search is
// recursive, as the type boxes sit one level deeper, in their row widget.
QCheckBox* Box(TFWarehousesMenu* m, const char* name) { return m->PUsageButtons->findChild<QCheckBox*>(QLatin1String(name)); }
QPushButton* PanelButton(TFWarehousesMenu* m, const char* name)
{
    return m->PUsageButtons->findChild<QPushButton*>(QLatin1String(name));
}
QString TF(bool v) { return v ? QStringLiteral("T") : QStringLiteral("F"); }

/// The mud company's product groups for the usage panel's combo box, read only: the menu's
/// own group list is the editing one of the groups page.
TThinClientDataSet& Groups(TFWarehousesMenu* m)
{
    auto* holder = m->findChild<QObject*>(QStringLiteral("UsageProductGroups"), Qt::FindDirectChildrenOnly);
    if (!holder) {
        holder = new QObject(m);
        holder->setObjectName(QStringLiteral("UsageProductGroups"));
        auto* data = new TThinClientDataSet;
        // The dataset is not a child of the holder, so it is freed by hand when the holder goes,
        // at the latest with the menu.
        QObject::connect(holder, &QObject::destroyed, [data] { delete data; });
        data->Name = QStringLiteral("ThinMudCoProdGroups");
        data->SetSQLText(StatementText(data->Name, QStringLiteral("MUD_UNIQUENUM_PROD_GROUP_UNIQUENUM")));
        data->ReadOnly = true;
        if (TThinClientSocket* socket = m->ThinRepInventory.ThinClientSocket()) data->SetThinClientSocket(socket);
        holder->setProperty("data", QVariant::fromValue(static_cast<void*>(data)));
    }
    return *static_cast<TThinClientDataSet*>(holder->property("data").value<void*>());
}

QComboBox* GroupCombo(TFWarehousesMenu* m)
{
    return m->PUsageButtons->findChild<QComboBox*>(QStringLiteral("LookupProductGroup"));
}

/// Fills the product groups and takes the stored one, which filters the list only while
/// "Prodct Group" is ticked.
void ShowProductGroups(TFWarehousesMenu* m)
{
    QCheckBox* box = Box(m, "CkProductGroup");
    QComboBox* combo = GroupCombo(m);
    if (!box || !combo) return;
    const QSignalBlocker blockCombo(combo);
    combo->clear();
    combo->addItem(QString());
    TThinClientDataSet& groups = Groups(m);
    if (groups.ThinClientSocket() && ThinOpen(&groups, {QVN_Login().CurrentMudUniqueNum}))
        for (groups.First(); !groups.Eof(); groups.Next())
            combo->addItem(groups.FieldByName(QStringLiteral("PROD_GROUP_NAME"))->AsString());
    const bool any = combo->count() > 1;
    const bool ticked = any && ReadRegistryString(QStringLiteral("ProductUsage_ProductGroup")) == QLatin1String("T");
    {
        // Unblocked, the toggled handler would write the setting back, and a list that loaded no
        // groups could turn a stored T into F.
        const QSignalBlocker blockBox(box);
        box->setChecked(ticked);
    }
    combo->setVisible(ticked);
    if (!any) return;
    // A missing index reads as 0, the blank entry that stands for no group. Three groups make four
    // entries, so a stored 3 is accepted and a stored 4 falls back to 0.
    const int index = ReadRegistryString(QStringLiteral("ProductUsage_ProductGroup_Index")).toInt();
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : 0);
    if (ticked) m->ProductGroupFilter = combo->currentText().trimmed();
}

/// Sets the option boxes from the settings and the usage button's caption.
void ShowOptions(TFWarehousesMenu* m)
{
    // The caption follows the last type found on, or type 0 when none is. With both AT and PR
    // stored as T, last goes from 1 to 3 and the caption ends in (PR)'s.
    int last = 0;
    for (int t = 0; t < 4; ++t) {
        const bool on = ReadRegistryString(QLatin1String(TypeSettings[t])) == QLatin1String("T");
        if (QCheckBox* b = Box(m, TypeBoxes[t])) {
            // A toggled signal here would run UsageTypeClick, which rewrites all four settings
            // while this loop is still reading them.
            const QSignalBlocker block(b);
            b->setChecked(on);
        }
        if (on) last = t;
    }
    for (const auto& [box, setting] : {std::pair{"CkCreateCharts", "ProductUsage_CreateCharts"},
                                       std::pair{"CkSkipNoInfos", "ProductUsage_SkipNoInfos"}})
        if (QCheckBox* b = Box(m, box)) {
            const QSignalBlocker block(b);
            b->setChecked(ReadRegistryString(QLatin1String(setting)) == QLatin1String("T"));
        }
    // This box is a member of the menu and not made here, so its parent tells whether
    // BuildUsagePanel has moved it into the panel yet.
    if (QCheckBox* b = m->CkProductUsage_All_Warehouses; b && b->parent() == m->PUsageButtons) {
        const QSignalBlocker block(b);
        b->setChecked(ReadRegistryString(QStringLiteral("ProductUsage_All_Warehouses")) == QLatin1String("T"));
    }
    const QString caption = QStringLiteral(" Product Usage ") + QLatin1String(TypeCaptions[last]);
    if (TColorSpeedButton* usage = m->Button(QStringLiteral("BtProductUsage"))) usage->SetCaption(caption);
}

// Event filter that refreshes the count on the print button. The menu is its parent and so deletes
// it; the event itself goes on to the grid.
class TCountOnKeyRelease : public QObject {
public:
    explicit TCountOnKeyRelease(TFWarehousesMenu* menu) : QObject(menu), FMenu(menu) {}
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::KeyRelease && FMenu->PUsageButtons->isVisibleTo(FMenu)) SetProductUsageSelectedCount(FMenu);
        return QObject::eventFilter(watched, e);
    }

private:
    TFWarehousesMenu* FMenu;
};

/// Positions the grid's dataset on an entry's product, by name and unit weight (one name
/// comes in several weights); false when the list does not show it.
bool LocateEntry(TFWarehousesMenu* m, const QString& entry)
{
    bool number = false;
    // Cuts the entry where GetGridSelectedItems padded it: characters 0 to 39 hold the name, the
    // rest the weight. Barite with 34 blanks after it, then 38 blanks and 40, gives Barite and
    // 40.0. An entry saved without a weight has only blanks there, so nothing is located.
    const double weight = entry.mid(40).trimmed().toDouble(&number);
    return number && m->ThinRepInventory.Active() &&
           m->ThinRepInventory.Locate(QStringLiteral("PROD_NAME;UNITWEIGHT"),
                                      QVariantList{entry.left(40).trimmed(), weight}, {});
}

}  // namespace

void BuildUsagePanel(TFWarehousesMenu* m)
{
    // The print button doubles as the mark that the panel is built; a second pass would add the
    // controls and their handlers again.
    if (PanelButton(m, "BtPrintSelected")) return;
    // Two to a row: in one row the panel is far wider than the report column beside the
    // button panel, and the column's grid and lookup slide under the buttons.
    // Packed tight: the grid above shares the column's height with the panel.
    auto* layout = new QGridLayout(m->PUsageButtons);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setVerticalSpacing(0);
    // Counts half-row slots: the row is cell / 2, the column cell % 2. Restore and clear take 0
    // and 1, print 2 and 3, abort 4 and 5, the type row 6 and 7, the option boxes 8 to 11, and the
    // group combo starts at 12, in row 6.
    int cell = 0;
    auto place = [layout, &cell](QWidget* w, int span = 1) {
        // A two-wide widget has to start in column 0 or it would reach into a third column, so an
        // odd slot is left empty.
        if (span == 2 && cell % 2) ++cell;
        // A box only as wide as its caption: the row's empty rest does not tick it.
        if (qobject_cast<QCheckBox*>(w))
            layout->addWidget(w, cell / 2, cell % 2, 1, span, Qt::AlignLeft);
        else
            layout->addWidget(w, cell / 2, cell % 2, 1, span);
        cell += span;
    };
    auto button = [m, &place](const char* name, const char* caption, std::function<void()> click, int span = 1) {
        auto* b = new QPushButton(QLatin1String(caption), m->PUsageButtons);
        b->setObjectName(QLatin1String(name));
        b->setFixedHeight(23);
        QObject::connect(b, &QPushButton::clicked, m, std::move(click));
        place(b, span);
        return b;
    };
    button("BtRestoreSelected", "Restore Last Selected", [m] { BtRestoreSelectedClick(m); });
    button("BtClearSelected", "Clear Selected", [m] { BtClearSelectedClick(m); });
    // Made with an empty click handler, because the real one passes the button itself as sender
    // and that pointer exists only after button() returns.
    QPushButton* print = button("BtPrintSelected", "Create Report of Selected Products", [] {}, 2);
    QObject::connect(print, &QPushButton::clicked, m, [m, print] { BtProductUsageClick(m, print); });
    // Only raises a flag, which a running report has to look at; BtProductUsageClick lowers it
    // before it starts a workbook.
    button("BtAbortReportCreation", "Abort Report Creation", [m] { m->ReportAborted = true; }, 2);
    // The four short type captions share one row.
    auto* types = new QWidget(m->PUsageButtons);
    auto* typeRow = new QHBoxLayout(types);
    typeRow->setContentsMargins(0, 0, 0, 0);
    for (int t = 0; t < 4; ++t) {
        auto* b = new QCheckBox(QLatin1String(TypeCaptions[t]), m->PUsageButtons);
        b->setObjectName(QLatin1String(TypeBoxes[t]));
        QObject::connect(b, &QCheckBox::toggled, m, [m, t](bool on) { UsageTypeClick(m, t, on); });
        typeRow->addWidget(b);
    }
    typeRow->addStretch(1);
    place(types, 2);
    for (const auto& [name, caption, setting] :
         {std::tuple{"CkCreateCharts", "Create Charts", "ProductUsage_CreateCharts"},
          std::tuple{"CkSkipNoInfos", "Skip No Info's", "ProductUsage_SkipNoInfos"}}) {
        auto* b = new QCheckBox(QLatin1String(caption), m->PUsageButtons);
        b->setObjectName(QLatin1String(name));
        const QString key = QLatin1String(setting);
        QObject::connect(b, &QCheckBox::toggled, m, [key](bool on) { WriteRegistryString(key, TF(on)); });
        place(b);
    }
    QCheckBox* all = m->CkProductUsage_All_Warehouses;
    all->setParent(m->PUsageButtons);
    all->setText(QStringLiteral("All Warehouses"));
    // Changing the parent hides a widget in Qt, so it has to be shown again.
    all->show();
    QObject::connect(all, &QCheckBox::clicked, m, [m](bool on) {
        WriteRegistryString(QStringLiteral("ProductUsage_All_Warehouses"), TF(on));
        m->DBGridInventory_SetTitle();
    });
    place(all);
    auto* group = new QCheckBox(QStringLiteral("Prodct Group"), m->PUsageButtons);
    group->setObjectName(QStringLiteral("CkProductGroup"));
    place(group);
    auto* combo = new QComboBox(m->PUsageButtons);
    combo->setObjectName(QStringLiteral("LookupProductGroup"));
    combo->hide();
    place(combo, 2);
    QObject::connect(group, &QCheckBox::toggled, m, [m, combo](bool on) {
        WriteRegistryString(QStringLiteral("ProductUsage_ProductGroup"), TF(on));
        combo->setVisible(on);
        // The list follows the box: a group the box no longer shows filters nothing.
        const QString chosen = on ? combo->currentText().trimmed() : QString();
        if (chosen != m->ProductGroupFilter) m->LookupProductGroupSelect(chosen, combo->currentIndex());
    });
    QObject::connect(combo, &QComboBox::activated, m,
                     [m, combo](int index) { m->LookupProductGroupSelect(combo->itemText(index).trimmed(), index); });
    m->DBGridInventory->OnMouseUp = [m](TwwDBGrid*) { SetProductUsageSelectedCount(m); };
    // A selection drawn with Shift and the arrow keys is counted too, not only a click's.
    m->DBGridInventory->installEventFilter(new TCountOnKeyRelease(m));
    // Comes last, when the boxes exist. The product groups are not loaded here but by
    // UsageOptionsSetTitle, while the panel shows.
    ShowOptions(m);
}

void UsageOptionsSetTitle(TFWarehousesMenu* m)
{
    ShowOptions(m);
    if (m->PUsageButtons->isVisibleTo(m)) ShowProductGroups(m);
}

// Writes all four settings in either case, so exactly one holds T afterwards. The type is used as
// an index and must lie in 0 to 3. The boxes are not touched here; they follow when ShowOptions
// next reads the settings.
void UsageTypeClick(TFWarehousesMenu* m, int type, bool ticked)
{
    if (ticked) {
        for (int t = 0; t < 4; ++t) WriteRegistryString(QLatin1String(TypeSettings[t]), TF(t == type));
    } else {
        // DT-CT moves to MR, MR to AT, AT to PR, PR back to DT-CT.
        static const int next[4] = {2, 3, 1, 0};
        // Unticking type 2 gives next[2] = 1 and stores F, T, F, F.
        for (int t = 0; t < 4; ++t) WriteRegistryString(QLatin1String(TypeSettings[t]), TF(t == next[type]));
    }
    m->DBGridInventory_SetTitle();
}

void SetProductUsageSelectedCount(TFWarehousesMenu* m)
{
    if (QPushButton* b = PanelButton(m, "BtPrintSelected"))
        b->setText(QStringLiteral("Create Report of %1 Selected Products").arg(m->DBGridInventory->SelectedList().size()));
}

int GetGridSelectedItems(TFWarehousesMenu* m, TwwDBGrid* grid, const QString& name)
{
    const QList<TBookmark> rows = grid->SelectedList();
    TDataSet* data = grid->DataSet();
    // Leaves before the store is touched, so an earlier saved selection survives a call with
    // nothing selected.
    if (rows.isEmpty() || !data) return 0;
    // The old entries are read from one open store; the whole list is then one write.
    const TSettingsBatch batch;
    QStringList stale{name};
    // Entries are numbered without gaps, so the first empty one ends the old list. When two
    // entries follow a save of five, Value2 to Value4 are left over and belong to the stale keys.
    for (int i = 0; !ReadRegistryString(name + QStringLiteral("Value") + QString::number(i)).isEmpty(); ++i)
        stale << name + QStringLiteral("Value") + QString::number(i);
    QStringList entries;
    {
        // The grid stays still while the dataset visits the selected rows, and follows once:
        // following every visit refreshed it once per selected row.
        const TControlsDisabled still(data);
        for (const TBookmark& b : rows) {
            data->GotoBookmark(b);
            // Width -40 pads on the right, 40 on the left, and LocateEntry depends on the border
            // at 40. The fields are taken by position: the first and fourth have to be the name
            // and unit weight it searches for. With fewer than four fields the weight part is
            // blank.
            entries << QStringLiteral("%1%2")
                           .arg(data->Fields()[0]->AsString(), -40)
                           .arg(data->Fields().size() > 3 ? data->Fields()[3]->AsString() : QString(), 40);
        }
    }
    // Sorts by name first. The weights are right-aligned, so for one name a 5 comes before a 40,
    // since a blank sorts before a digit.
    entries.sort();
    QList<QPair<QString, QString>> values;
    for (int i = 0; i < entries.size(); ++i) values.append({name + QStringLiteral("Value") + QString::number(i), entries[i]});
    values.append({name, QString::number(entries.size())});
    WriteRegistryStrings(values, stale);
    // The selection is already stored here. Another code only brings up the message and skips the
    // repositioning; the count is still returned.
    if (m->SelectionReportCode != 4 && m->SelectionReportCode != 8) {
        ShowMessageBox(QStringLiteral("GetGridSelectedItems %1 Unknown").arg(m->SelectionReportCode), mtCustom, mbOK);
        return int(entries.size());
    }
    // The list ends on the last saved entry.
    if (grid == m->DBGridInventory) LocateEntry(m, entries.last());
    return int(entries.size());
}

void BtRestoreSelectedClick(TFWarehousesMenu* m)
{
    if (ReportInProgress) return;
    m->DBGridInventory->UnselectAll();
    const int n = ReadRegistryString(m->SelectionKey).toInt();
    // SelectRecord acts on the row the dataset stands on, so it may run only after LocateEntry has
    // found the entry. A missing count reads as 0 and selects nothing.
    for (int i = 0; i < n; ++i)
        if (LocateEntry(m, ReadRegistryString(m->SelectionKey + QStringLiteral("Value") + QString::number(i))))
            m->DBGridInventory->SelectRecord();
    SetProductUsageSelectedCount(m);
}

void BtClearSelectedClick(TFWarehousesMenu* m)
{
    if (ReportInProgress) return;
    DeleteRegistryValue(m->SelectionKey);
    // The condition does the deleting, and the first failed delete ends the loop, which relies on
    // the numbering without gaps.
    for (int i = 0; DeleteRegistryValue(m->SelectionKey + QStringLiteral("Value") + QString::number(i)); ++i) {
    }
    m->DBGridInventory->UnselectAll();
    if (m->ELookUpInventory->text() != QLatin1String("*")) m->ELookUpInventory->setText(QStringLiteral("*"));
    SetProductUsageSelectedCount(m);
}

void BtProductUsageClick(TFWarehousesMenu* m, QObject* sender)
{
    if (ReportInProgress) return;
    // Restore and clear work with this same key, so it is set before the panel that offers them is
    // built.
    m->SelectionKey =
        QStringLiteral("BtProductUsage%1%2").arg(InstanceNumber).arg(QVN_Login().CurrentMudUniqueNum);
    const TReportGuard guard(m, sender);
    if (!guard) return;
    // Read before it is forced to F for this run. A missing setting is put back as F by the scope
    // guard, which also covers the early returns.
    const QString orderByCode = ReadRegistryString(QStringLiteral("ReportsOrderByCode")) == QLatin1String("T")
                                    ? QStringLiteral("T")
                                    : QStringLiteral("F");
    WriteRegistryString(QStringLiteral("ReportsOrderByCode"), QStringLiteral("F"));
    const auto restore = qScopeGuard(
        [orderByCode] { WriteRegistryString(QStringLiteral("ReportsOrderByCode"), orderByCode); });

    m->SelectionReportCode = 4;
    m->LbSelection_Status->clear();
    m->LbSelection_Status->show();
    m->PUsageButtons->show();
    m->PWellsiteButtons->hide();
    BuildUsagePanel(m);
    SetProductUsageSelectedCount(m);

    const bool tanksShown = m->DBGridTanks && m->DBGridTanks->isVisibleTo(m);
    // No flag marks the second press: it is recognised by a visible, enabled lookup and a visible
    // inventory grid, with the tanks grid not showing.
    if (m->ELookUpInventory->isVisibleTo(m) && m->ELookUpInventory->isEnabled() && m->DBGridInventory->isVisibleTo(m) &&
        !tanksShown) {
        if (m->DBGridInventory->SelectedList().isEmpty() || m->ELookUpInventory->text().isEmpty()) {
            ShowMessageBox(QStringLiteral("1 First select a product"), mtInformation, mbOK);
            return;
        }
        m->SetSortOrder();
        if (GetGridSelectedItems(m, m->DBGridInventory, m->SelectionKey) == 0) {
            ShowMessageBox(QStringLiteral("2 First select a product"), mtInformation, mbOK);
            return;
        }
        m->ReportAborted = false;
        TFExcel_ProductUsage form(m);
        form.SelectionKey = m->SelectionKey;
        form.ExportToFile();
        return;
    }

    // First press: the grid, without the products never used.
    m->DBGridInventory->SetMultiSelectOptions(msoAutoUnselect | msoShiftSelect);
    m->DBGridInventory->SetMultiSelect(true);
    m->First_Show_DbGridInventory();
    m->BTNextWarehouseRep->hide();
    TThinClientDataSet& rows = m->ThinRepInventory;
    if (rows.Active()) {
        const bool readOnly = rows.ReadOnly;
        rows.ReadOnly = false;
        // The loop has no step of its own, because after a delete the dataset already stands on
        // the following row. If A is never used and B follows, deleting A makes B current, and a
        // Next there would pass B unchecked.
        for (rows.First(); !rows.Eof();) {
            if (rows.FieldByName(QStringLiteral("NEVER_USED"))->AsString() == QLatin1String("T"))
                rows.Delete();
            else
                rows.Next();
        }
        rows.ReadOnly = readOnly;
        rows.SetDataModified(false);  // only the list is shorter: nothing to send
        rows.First();
    }
    QCoreApplication::processEvents();
}
