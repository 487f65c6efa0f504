// TFWarehousesMenu: the "Printers / Prefixes" tab.  Per kind of printed document the copies,
// printer and tray this workstation uses, and the current warehouse's job and truck / van
// ticket numbering.

#include "menu/WarehousesMenu.h"
#include "menu/WarehousesMenuRows.h"

#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/PageControl.h"
#include "statements/StatementRegistry.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QVBoxLayout>

using namespace WarehousesMenuRows;

namespace {

/// The control names of each row, in the order of PrinterValues: copies, printer, tray.
const char* const RowControlNames[pkPrintedKindCount][3] = {
    {"USERCOPIES", "USERPRINTER", "USERTRAY"},
    {"JOBNOCOPIES", "JOBPRINTER", "JOBTRAY"},
    {"RETNOCOPIES", "RETPRINTER", "RETTRAY"},
    {"RECEIVENOCOPIES", "RECEIVEPRINTER", "RECEIVETRAY"},
    {"TRANSNOCOPIES", "TRANSPRINTER", "TRANSTRAY"},
    {"ADJUSTNOCOPIES", "ADJUSTPRINTER", "ADJUSTTRAY"},
    {"TRANSFERNOCOPIES", "TRANSFERPRINTER", "TRANSFERTRAY"},
    {"PRODREPORTNOCOPIES", "PRODREPORTPRINTER", "PRODREPORTTRAY"},
    {"TTCOPIES", "TTPRINTER", "TTTRAY"},
    {"VTCOPIES", "VTPRINTER", "VTTRAY"},
    {"DTCOPIES", "DTPRINTER", "DTTRAY"},
    {"CTCopies", "CTPrinter", "CTTray"},
    {"MRCOPIES", "MRPrinter", "MRTray"},
    {"STCopies", "STPrinter", "STTray"},
    {"ATCopies", "ATPrinter", "ATTray"},
    {"FTCopies", "FTPrinter", "FTTray"},
    {"PRCopies", "PRPrinter", "PRTray"},
};
/// The first kind of the "Final Tickets" group.
constexpr int FirstFinalKind = pkDT;

/// Runs a handler when a list is entered by the user (not when its window comes back to
/// the front after a message).
class TEnterFilter : public QObject {
public:
    // The filter is a child of the object passed as parent. BuildPrefixesTab passes the very list
    // it watches, so Qt destroys the filter together with that list and nobody else has to delete
    // it.
    TEnterFilter(QObject* parent, std::function<void()> onEnter) : QObject(parent), FOnEnter(std::move(onEnter)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // FBusy drops a focus event that arrives while the handler is still running. The printer
        // handler may open a message box that moves the focus about, and without the flag it could
        // be entered again from within itself.
        if (e->type() == QEvent::FocusIn && !FBusy) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
            // Closing the drop-down gives the focus back with PopupFocusReason. Counting that as
            // an entry would refill the list after each pick.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                const QScopedValueRollback<bool> busy(FBusy, true);
                FOnEnter();
            }
        }
        // The filter only observes: the event goes on to the list, which still handles its own
        // focus.
        return QObject::eventFilter(watched, e);
    }

private:
    std::function<void()> FOnEnter;
    // True only while FOnEnter runs; the rollback object puts it back to false even if the handler
    // throws.
    bool FBusy = false;
};

/// Replaces a list's items, keeping the text shown.
void SetItems(QComboBox* box, const QStringList& items)
{
    // The text is taken before clear(), which empties the edit field, and put back last, because
    // adding items to an empty combo box selects the first one. Without this, entering a list
    // would swap a saved printer for the first one found. Signals are blocked so that listeners
    // don't see the states in between.
    const QString text = box->currentText();
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(items);
    box->setEditText(text);
}

}  // namespace

// Prepares the dataset behind the numbering fields but doesn't open it; ShowPrefixesTab opens it
// for the current warehouse. Edits are aimed at the WAREHOUSES table, with HOUSE_UNIQUENUM as the
// key of the row.
void TFWarehousesMenu::BuildPrefixesData()
{
    TThinClientSocket* socket = Socket();
    ThinWareHousesPrefix.Name = QStringLiteral("ThinWareHousesPrefix");
    ThinWareHousesPrefix.SetSQLText(StatementText(QStringLiteral("ThinWareHousesPrefix")));
    ThinWareHousesPrefix.SetUpdateMethod(umAfterPost);
    ThinWareHousesPrefix.UpdateTableName = QStringLiteral("WAREHOUSES");
    ThinWareHousesPrefix.PrimeFields = {QStringLiteral("HOUSE_UNIQUENUM")};
    // With no socket the dataset stays unconnected, and ShowPrefixesTab tests for that before it
    // opens anything.
    if (socket) ThinWareHousesPrefix.SetThinClientSocket(socket);
    ClientDataSets.Add(&ThinWareHousesPrefix);
    DSThinWareHousesPrefix.SetDataSet(&ThinWareHousesPrefix);
}

void TFWarehousesMenu::BuildPrefixesTab()
{
    auto* lay = new QHBoxLayout(Tab_Prefixes);
    auto* groups = new QVBoxLayout;
    // Sized once, before the groups are built, because group() holds references into this vector
    // while it fills a row.
    PrinterRows.resize(pkPrintedKindCount);
    // Builds one box for the kinds first to last, both included. Grid row 0 holds the headings and
    // r is raised before each kind, so the first kind of either box lands in grid row 1.
    auto group = [&](const QString& caption, int first, int last) {
        auto* box = new QGroupBox(caption, Tab_Prefixes);
        auto* grid = new QGridLayout(box);
        grid->setVerticalSpacing(2);
        int r = 0;
        grid->addWidget(new QLabel(QStringLiteral("Copies"), box), r, 1);
        grid->addWidget(new QLabel(QStringLiteral("Printer"), box), r, 2);
        grid->addWidget(new QLabel(QStringLiteral("Tray"), box), r, 3);
        for (int kind = first; kind <= last; ++kind) {
            ++r;
            TPrinterRow& row = PrinterRows[size_t(kind)];
            grid->addWidget(new QLabel(QLatin1String(PrinterValues[kind].Label), box), r, 0);
            row.Copies = new QLineEdit(box);
            row.Copies->setObjectName(QLatin1String(RowControlNames[kind][0]));
            row.Copies->setFixedWidth(Zoomed(40));
            row.Printer = new QComboBox(box);
            row.Printer->setObjectName(QLatin1String(RowControlNames[kind][1]));
            row.Tray = new QComboBox(box);
            row.Tray->setObjectName(QLatin1String(RowControlNames[kind][2]));
            // The menu keeps one fixed size: the lists share what the numbering leaves
            // rather than ask for more and run past the page's edge.
            for (QComboBox* list : {row.Printer, row.Tray}) {
                // Editable, so that a saved name shows even when it is not among the items, which
                // are absent until the list is first entered. NoInsert keeps typed text from
                // becoming an item.
                list->setEditable(true);
                list->setInsertPolicy(QComboBox::NoInsert);
                list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
                list->setMinimumContentsLength(list == row.Printer ? 10 : 6);
                list->setMinimumWidth(Zoomed(list == row.Printer ? 110 : 70));
                list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            }
            // Spare width is shared 3 to 2 between printer and tray: of 50 spare pixels about 30
            // go to the printer list. The label and copies columns have no stretch.
            grid->setColumnStretch(2, 3);
            grid->setColumnStretch(3, 2);
            // Plain pointer copies for the handlers below: these outlive this pass of the loop,
            // while row is only a local reference.
            QComboBox* printer = row.Printer;
            QComboBox* tray = row.Tray;
            printer->installEventFilter(new TEnterFilter(printer, [this, printer] { SelectPrinterEnter(printer); }));
            tray->installEventFilter(new TEnterFilter(tray, [this, tray] { SelectTrayEnter(tray); }));
            grid->addWidget(row.Copies, r, 1);
            grid->addWidget(row.Printer, r, 2);
            grid->addWidget(row.Tray, r, 3);
        }
        groups->addWidget(box);
    };
    // The two ranges must meet and together cover every kind, since loading and storing walk all
    // rows and use their controls without a null test. In RowControlNames DT has index 10 of 17
    // rows, so the first box ends at index 9 and the second runs from 10 to 16.
    group(QStringLiteral("Pick List Tickets"), pkReports, FirstFinalKind - 1);
    group(QStringLiteral("Final Tickets"), FirstFinalKind, pkPrintedKindCount - 1);
    groups->addStretch(1);
    lay->addLayout(groups, 1);

    auto* numbering = new QGroupBox(QStringLiteral("Numbering"), Tab_Prefixes);
    numbering->setObjectName("GNumbering");
    auto* grid = new QGridLayout(numbering);
    // Makes an edit bound to one column of ThinWareHousesPrefix and puts it at grid row r, column
    // c. Rows 2 and 3 share the headings of row 1, so prefix, start and last number must stay in
    // columns 1, 2 and 3.
    auto edit = [&](const char* name, const char* field, int r, int c) {
        auto* e = new TDBEdit(numbering);
        e->setObjectName(QLatin1String(name));
        e->SetDataSource(&DSThinWareHousesPrefix);
        e->SetDataField(QLatin1String(field));
        e->setFixedWidth(Zoomed(64));
        grid->addWidget(e, r, c);
        return e;
    };
    grid->addWidget(new QLabel(QStringLiteral("Last Job No"), numbering), 0, 0);
    DBEditJobNo = edit("DBEditJobNo", "JOBNO", 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Pefix"), numbering), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Start No"), numbering), 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Last No"), numbering), 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("T/T"), numbering), 2, 0);
    DBEditTTPrefix = edit("DBEditTTPrefix", "TTPREFIX", 2, 1);
    DBEditTTStartNo = edit("DBEditTTStartNo", "TTSTARTNO", 2, 2);
    DBEditTTCurNo = edit("DBEditTTCurNo", "TTCURNO", 2, 3);
    grid->addWidget(new QLabel(QStringLiteral("V/T"), numbering), 3, 0);
    DBEditVTPrefix = edit("DBEditVTPrefix", "VTPREFIX", 3, 1);
    DBEditVTStartNo = edit("DBEditVTStartNo", "VTSTARTNO", 3, 2);
    DBEditVTCurNo = edit("DBEditVTCurNo", "VTCURNO", 3, 3);
    auto* right = new QVBoxLayout;
    right->addWidget(numbering);
    right->addStretch(1);
    lay->addLayout(right);
}

void TFWarehousesMenu::ShowPrefixesTab()
{
    // The tab is built on demand; the loop below needs its controls to exist.
    EnsureTabBuilt(Tab_Prefixes);
    if (ThinWareHousesPrefix.ThinClientSocket()) {
        // A failed open leaves the dataset closed and the numbering without data, but the printer
        // rows are still filled, as they come from the settings and not from this dataset.
        try {
            ThinOpen(&ThinWareHousesPrefix, {QVN_Login().CurrentHouseUniqueNum});
        } catch (...) {
            ThinWareHousesPrefix.Close();
        }
    }
    // Lives to the end of the method, so all 51 reads, three for each of 17 rows, fall within one
    // batch.
    const TSettingsBatch batch;
    for (int kind = 0; kind < pkPrintedKindCount; ++kind) {
        const TPrinterRow& row = PrinterRows[size_t(kind)];
        row.Copies->setText(ReadRegistryString(QLatin1String(PrinterValues[kind].Copies)));
        row.Printer->setEditText(ReadRegistryString(QLatin1String(PrinterValues[kind].Printer)));
        row.Tray->setEditText(ReadRegistryString(QLatin1String(PrinterValues[kind].Tray)));
    }
}

// Counterpart of the loop in ShowPrefixesTab, run by BtPostClick when this tab is active. The
// printer controls are not bound to a dataset, so posting alone would not save them.
void TFWarehousesMenu::StorePrinterValues()
{
    EnsureTabBuilt(Tab_Prefixes);
    // Every row, touched or not, in the order of the page; copies go as typed.
    for (int kind = 0; kind < pkPrintedKindCount; ++kind) {
        const TPrinterRow& row = PrinterRows[size_t(kind)];
        WriteRegistryString(QLatin1String(PrinterValues[kind].Copies), row.Copies->text());
        WriteRegistryString(QLatin1String(PrinterValues[kind].Printer), row.Printer->currentText());
        WriteRegistryString(QLatin1String(PrinterValues[kind].Tray), row.Tray->currentText());
    }
}

// The printers are asked for again at every entry, so the list follows changes made while the menu
// is open. With none found the list is emptied, but the text in the field stays.
void TFWarehousesMenu::SelectPrinterEnter(QComboBox* sender)
{
    const QStringList names = AvailablePrinterNames();
    SetItems(sender, names);
    if (names.isEmpty())
        ShowMessageBox(QStringLiteral("Currently there are no printers connected to your computer"), mtWarning, mbOK);
}

// Falls back to "Default" while the product list report has not been built, and when its printer
// name is empty or only blanks.
QString TFWarehousesMenu::ProductReportPrinterName() const
{
    const QString name = ppHouseProductList ? ppHouseProductList->PrinterSetup.PrinterName.trimmed() : QString();
    return name.isEmpty() ? QStringLiteral("Default") : name;
}

// Every row's tray list offers the bins of the one printer named by ProductReportPrinterName; the
// text already in the field is kept.
void TFWarehousesMenu::SelectTrayEnter(QComboBox* sender)
{
    SetItems(sender, qvn::report::PrinterBinNames(ProductReportPrinterName()));
}
