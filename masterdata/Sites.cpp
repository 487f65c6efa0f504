/*
 * Runs the well site register and the site pick that ticketing code reads back from the session,
 * along with the dialog that links a site to its original LSD. TFSites works on the data module's
 * shared ThinSitesAll: the details, the rig sheet page and the memos all edit its current row
 * through DSPick, while maps live in LogoCache and reach the server separately. A double-click may
 * reopen a completed site or copy a linked warehouse's site before PickRow writes the session
 * fields; leaving without a pick clears the lookup LSD instead. The caller sets the session's mode
 * and lookup LSD between construction and showing, because FormShow reads them. TFOrigSites
 * reports back through Result plus two session fields, and TFSites performs the actual link
 * update. Rig sheet and map prints share one report builder and one freshly opened read-only
 * dataset.
 */
#include "masterdata/Sites.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FDBMemo.h"
#include "app/FormStyling.h"
#include "app/LogoCache.h"
#include "app/MyMessages.h"
#include "app/QVNLogin.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "app/WaitBanner.h"
#include "masterdata/Counties.h"
#include "masterdata/Customers.h"
#include "masterdata/MudCo_TryToEdit.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/report/DBPipeline.h"
#include "platform/report/Report.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "statements/StatementRegistry.h"

#include <QBuffer>
#include <QClipboard>
#include <QDateTime>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

using namespace qvn::report;

namespace {

// Both row colours pass through BgrColor before the grid gets them, so a new value must use that
// function's byte order and not be handed to Qt as an RGB number.
constexpr quint32 LinkedRowBrush = 0x00FFFFDF;
constexpr quint32 ShipFromRowBrush = 0x00008000;

TField* F(const TDataSet& ds, const char* name) { return ds.FindField(QLatin1String(name)); }

// Trimming matters to the callers: they compare the result with "T", "F" or another LSD, and
// padding in a fixed-width column would make equal values look different.
QString Text(const TDataSet& ds, const char* name) { return FieldText(ds, QLatin1String(name)).trimmed(); }

/// The rig sheet's statement lists S.* first, and SITES keeps MUD_NAME, OIL_NAME and
/// THEORIG_LSD columns of its own: the joined names the reports print are the last
/// columns of those names.
QString JoinedText(const TDataSet& ds, const char* name)
{
    // The loop runs to the end without a break so that a later match replaces an earlier one. With
    // two columns called MUD_NAME, the first is the site's own and the second, the joined one, is
    // what remains in last.
    const TField* last = nullptr;
    for (TField* f : ds.Fields())
        if (f->FieldName.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) last = f;
    // A closed or empty dataset gives an empty string, so the report callbacks can call this
    // without checking the dataset first.
    return last && ds.Active() && !ds.IsEmpty() ? last->AsString().trimmed() : QString();
}

bool Ask(const QString& text) { return ShowMessageBox(text, mtConfirmation, mbYes | mbNo) == mrYes; }
// Only OK counts as consent; No, or any other way of leaving the box, returns false.
bool AskOk(const QString& text) { return ShowMessageBox(text, mtConfirmation, mbNo | mbOK) == mrOk; }

/// The session's address fields of a pick, written only once the pick is complete.
struct TSitePick {
    // These stay empty when the customer lookup finds nothing, and PickRow copies them to the
    // session all the same, so the address of an earlier customer does not survive a new pick.
    QString Address, City, Province, PostalCode;
};

}  // namespace

// The name is the LSD, then the kind, then a 14-digit local timestamp down to the second. Two
// prints of the same site and kind therefore get different names unless they are made within the
// same second.
QString SiteReportName(const QString& lsd, const QString& kind, const QDateTime& at)
{
    return lsd + kind + at.toString(QStringLiteral("yyyyMMddhhmmss"));
}

// Refusal is written only when the result is false. The null test has to come first, because a
// null image is 0 x 0 and would pass the size test. The limit is inclusive: a side of exactly
// MaxMapSide pixels is accepted, one pixel more is not.
bool AcceptableMap(const QImage& picture, QString& refusal)
{
    if (picture.isNull()) {
        refusal = QStringLiteral("The pasted data is not a picture: the map is unchanged");
        return false;
    }
    if (picture.width() > MaxMapSide || picture.height() > MaxMapSide) {
        refusal = QStringLiteral("The pasted picture is %1 x %2 pixels; a map may be at most %3 pixels a side: the map "
                                 "is unchanged")
                      .arg(picture.width()).arg(picture.height()).arg(MaxMapSide);
        return false;
    }
    return true;
}

// ============================================================================ TFSites

TFSites::TFSites(QWidget* owner)
    : TFPickerBase(QStringLiteral("FSites"), QStringLiteral("LSD"), QStringLiteral("TabLSD"),
                   QStringLiteral("DBGridWellsites"), QStringLiteral("ELookUpSites"), owner)
{
    setWindowTitle(QStringLiteral("Sites"));
    // Construction switches the ship-to mode off, so a caller that wants a ship-to pick has to set
    // the flag after creating the form and before showing it; FormShow is where it is first acted
    // on.
    QVN_Login().ShipToSiteMode = false;
    // The site maps come from the server this list reads.
    if (!LogoCache().OpenDataSet || LogoCache().ServerLoad(lkSite).ThinClientSocket() != DM->ThinQuery.ThinClientSocket())
        LogoCache().UseServer(DM->ThinQuery.ThinClientSocket());
    ELookUp->setMaxLength(28);
    TThinClientDataSet& list = DM->ThinSitesAll;
    list.SetOrderBy(QStringLiteral("LSD, HOUSE_NAME"));
    DSPick.SetDataSet(&list);
    // FDataChangeAttached mutes this handler while BtCustomerClick writes several fields, so that
    // the captions are not refreshed from a half-changed row.
    DSPick.OnDataChange = [this](TDataSource*, TField*) {
        if (FDataChangeAttached) DSThinSitesAllDataChange();
    };

    LTitle = new QLabel(QStringLiteral("Legal Sub-Division"), TabPick);
    LTitle->setObjectName("LTitle");
    QFont bold = LTitle->font();
    bold.setBold(true);
    LTitle->setFont(bold);
    TabLayout->insertWidget(0, LTitle);

    // Each entry holds the field name, the column width and the title, separated by tabs.
    DBGrid->SetSelected({QStringLiteral("LSD\t20\tLSD #"), QStringLiteral("WELLNAME\t20\tWell Name"),
                         QStringLiteral("RIG\t14\tRig"), QStringLiteral("CUST_NAME\t20\tOperator / Customer"),
                         QStringLiteral("HOUSE_NAME\t18\tWarehouse")});
    // The rules run from weakest to strongest, and a later one overwrites what an earlier one set.
    // A completed site of a linked warehouse keeps the inactive text colour on the linked
    // background, but if it is also the ship-from site it ends up bold white on the ship-from
    // colour.
    DBGrid->OnCalcCellColors = [this](TGridCell& cell, TCellColors& colors) {
        if (cell.Highlight) GridCellHighlight(colors);
        if (cell.AsString(QStringLiteral("WELLCOMPLETED")) == QLatin1String("T"))
            colors.FontColor = BgrColor(InactiveTextColor);
        // Differing house keys mark a row that belongs to a linked warehouse.
        // DBGridWellsitesDblClick uses the same comparison to decide that the site must be copied
        // before it can be picked, so the colour and that test have to change together.
        if (cell.Value(QStringLiteral("HOUSE_UNIQUENUM")).toInt() != cell.Value(QStringLiteral("HOUSE_LINK_UNIQUENUM")).toInt())
            colors.Brush = BgrColor(LinkedRowBrush);
        if (QVN_Login().ShipToSiteMode && cell.AsString(QStringLiteral("LSD")).trimmed() == FShipFromLsd) {
            colors.Brush = BgrColor(ShipFromRowBrush);
            colors.FontColor = Qt::white;
            colors.Font.setBold(true);
        }
    };
    DBGrid->OnDblClick = [this](TwwDBGrid*) { DBGridWellsitesDblClick(); };
    DBGrid->installEventFilter(this);

    // The site's details.
    auto edit = [this](const char* name, const QString& caption, const char* field, int width) {
        TDBEdit* e = AddDetailEdit(QLatin1String(name), caption, QLatin1String(field), width);
        e->SetCharCase(ecUpperCase);
        return e;
    };
    DBLSD = edit("DBLSD", QStringLiteral("LSD #"), "LSD", 25);
    DBWellName = edit("DBWellName", QStringLiteral("LSD Well Name"), "WELLNAME", 35);
    DBRig = edit("DBRig", QStringLiteral("Rig"), "RIG", 35);
    // The customer is a button and not an edit because it is stored as a key: BtCustomerClick gets
    // the key and the name from the customer form, and DSThinSitesAllDataChange puts the current
    // name in the caption.
    BtCustomer = new TColorSpeedButton(PDetails);
    BtCustomer->setObjectName("BtCustomer");
    BtCustomer->SetCaption(QStringLiteral("Operator / Customer"));
    connect(BtCustomer, &TColorSpeedButton::clicked, this, [this] { BtCustomerClick(); });
    DetailsLayout->addRow(QStringLiteral("Customer"), BtCustomer);
    DBPurchaseOrder = edit("DBPurchaseOrder", QStringLiteral("PO #"), "PURCHASEORDER", 20);
    DBAFENumber = edit("DBAFENumber", QStringLiteral("AFE #"), "AFENUMBER", 20);
    DBWorkOrder = edit("DBWorkOrder", QStringLiteral("W/O #"), "WORKORDERNUMBER", 20);
    DBWellNo = edit("DBWellNo", QStringLiteral("Well #"), "WELLNO", 20);
    DBMudMan = edit("DBMudMan", QStringLiteral("Mud Man"), "MUDMAN", 20);
    DBMudManPhone = edit("DBMudManPhone", QStringLiteral("Phone"), "MUDMANPHONE", 14);
    DBEngineer = edit("DBEngineer", QStringLiteral("Engineer"), "ENGINEER", 20);
    DBEngineerPhone = edit("DBEngineerPhone", QStringLiteral("Phone"), "ENGINEERPHONE", 14);
    DBRoadBan = edit("DBRoadBan", QStringLiteral("Road Ban %"), "ROADBAN", 4);
    DBDateStarted = new TwwDBDateTimePicker(PDetails);
    DBDateStarted->setObjectName("DBDateStarted");
    DBDateStarted->SetDataSource(&DSPick);
    DBDateStarted->SetDataField(QStringLiteral("DATE_STARTED"));
    DetailsLayout->addRow(QStringLiteral("Spud Date"), DBDateStarted);
    DBCheckActive = AddDetailCheck("DBCheckActive", QStringLiteral("Active"), QStringLiteral("SITE_STATUS"));
    DBWellCheckCompleted = AddDetailCheck("DBWellCheckCompleted", QStringLiteral("Well Completed"),
                                          QStringLiteral("WELLCOMPLETED"));
    // Both check boxes lead to the same handler, which shows or hides the completion date
    // according to the row's WELLCOMPLETED value.
    connect(DBWellCheckCompleted, &QCheckBox::clicked, this, [this] { DBWellCheckCompletedClick(); });
    connect(DBCheckActive, &QCheckBox::clicked, this, [this] { DBWellCheckCompletedClick(); });
    LCompleted = new QLabel(QStringLiteral("Completed"), PDetails);
    LCompleted->setObjectName("LCompleted");
    DBDateCompleted = new TwwDBDateTimePicker(PDetails);
    DBDateCompleted->setObjectName("DBDateCompleted");
    DBDateCompleted->SetDataSource(&DSPick);
    DBDateCompleted->SetDataField(QStringLiteral("DATE_COMPLETED"));
    DetailsLayout->addRow(LCompleted, DBDateCompleted);
    auto memo = [this](const char* name, const QString& caption, const char* field, int size) {
        auto* m = new TDBMemo(PDetails);
        m->setObjectName(QLatin1String(name));
        m->SetDataSource(&DSPick);
        m->SetDataField(QLatin1String(field));
        m->SetMaxLength(size);
        m->setFixedHeight(Zoomed(48));
        // The field and the caption are captured by value because the click comes long after this
        // helper's parameters have gone.
        m->OnClick = [this, field = QString::fromLatin1(field), caption](TDBMemo*) { OpenMemo(field, caption); };
        DetailsLayout->addRow(caption, m);
        return m;
    };
    DBDirections = memo("DBDirections", QStringLiteral("Directions"), "DIRECTIONS", 1023);
    DBSafetyHazard = memo("DBSafetyHazard", QStringLiteral("Safety / Hazard"), "SAFETY_HAZARD", 255);

    PCounty = new QWidget(PDetails);
    PCounty->setObjectName("PCounty");
    auto* countyRow = new QHBoxLayout(PCounty);
    countyRow->setContentsMargins(0, 0, 0, 0);
    BTCounty = new TColorSpeedButton(PCounty);
    BTCounty->setObjectName("BTCounty");
    BTCounty->SetCaption(QStringLiteral("County"));
    BtCountyClear = new TColorSpeedButton(PCounty);
    BtCountyClear->setObjectName("BtCountyClear");
    BtCountyClear->SetCaption(QStringLiteral("X"));
    BtCountyClear->setFixedWidth(Zoomed(24));
    countyRow->addWidget(BTCounty, 1);
    countyRow->addWidget(BtCountyClear);
    connect(BTCounty, &TColorSpeedButton::clicked, this, [this] { BTCountyClick(); });
    connect(BtCountyClear, &TColorSpeedButton::clicked, this, [this] { BtCountyClearClick(); });
    DetailsLayout->addRow(QString(), PCounty);

    PLink = new QWidget(PDetails);
    PLink->setObjectName("PLink");
    auto* linkRow = new QHBoxLayout(PLink);
    linkRow->setContentsMargins(0, 0, 0, 0);
    linkRow->addWidget(new QLabel(QStringLiteral("Linked to Original LSD #"), PLink));
    BTOrigLSD = new TColorSpeedButton(PLink);
    BTOrigLSD->setObjectName("BTOrigLSD");
    BTClearLSDLink = new TColorSpeedButton(PLink);
    BTClearLSDLink->setObjectName("BTClearLSDLink");
    BTClearLSDLink->SetCaption(QStringLiteral("X"));
    BTClearLSDLink->setFixedWidth(Zoomed(24));
    linkRow->addWidget(BTOrigLSD, 1);
    linkRow->addWidget(BTClearLSDLink);
    connect(BTOrigLSD, &TColorSpeedButton::clicked, this, [this] { BTOrigLSDClick(); });
    connect(BTClearLSDLink, &TColorSpeedButton::clicked, this, [this] { BTClearLSDLinkClick(); });
    DetailsLayout->addRow(QString(), PLink);

    BtShowAllSites = AddTabButton("BtShowAllSites", QStringLiteral("Show All"), 80, [this] { BtShowAllSitesClick(); });
    BtShowAllLSD = AddTabButton("BtShowAllLSD", QStringLiteral("Show All LSD's"), 120, [this] { BtShowAllLSDClick(); });
    BtShowAllWarehouses = AddTabButton("BtShowAllWarehouses", QStringLiteral("Show All Warehouses"), 150,
                                       [this] { BtShowAllWarehousesClick(); });
    BtSameCust = AddTabButton("BtSameCust", QStringLiteral("Sites of Same Cust"), 130, [this] { BtSameCustClick(); });

    TabRigSheet = PageControl->AddPage(QStringLiteral("RIG Sheet"));
    TabRigSheet->setObjectName("TabRigSheet");
    BuildRigSheet();

    TabMap = PageControl->AddPage(QStringLiteral("MAP"));
    TabMap->setObjectName("TabMap");
    auto* mapLayout = new QVBoxLayout(TabMap);
    auto* mapButtons = new QHBoxLayout;
    // This helper captures the constructor's locals by reference, so it may be used only while the
    // constructor runs. The click handlers passed to it capture just the form, which is what lets
    // them outlive it.
    auto mapButton = [&](const char* name, const QString& caption, std::function<void()> click) {
        auto* b = new TColorSpeedButton(TabMap);
        b->setObjectName(QLatin1String(name));
        b->SetCaption(caption);
        b->setFixedSize(Zoomed(90), Zoomed(26));
        connect(b, &TColorSpeedButton::clicked, this, std::move(click));
        mapButtons->addWidget(b);
        return b;
    };
    BtLogoLoad = mapButton("BtLogoLoad", QStringLiteral("Show MAP"), [this] { BtLogoLoadClick(); });
    BtLogoSave = mapButton("BtLogoSave", QStringLiteral("Save MAP"), [this] { BtLogoSaveClick(); });
    BtLogoClear = mapButton("BtLogoClear", QStringLiteral("Clear MAP"), [this] { BtLogoClearClick(); });
    BtPasteMap = nullptr;
    mapButtons->addStretch(1);
    mapLayout->addLayout(mapButtons);
    DBMap = new TDBImage(TabMap);
    DBMap->setObjectName("DBMap");
    DBMap->setMinimumSize(Zoomed(400), Zoomed(300));
    // The picture comes from the logo cache and not from the site list. What is shown here can
    // therefore differ from the server's map until BtLogoSaveClick sends it, and DSPick's posting
    // and cancelling do not touch it.
    DBMap->SetDataSource(&LogoCache().DSThinSiteLogos);
    DBMap->SetDataField(QStringLiteral("LOGO"));
    DBMap->setToolTip(QStringLiteral("Paste a picture here (Ctrl+V)"));
    mapLayout->addWidget(DBMap, 1);
    // The shortcut hangs on the map page, and this is the way a new picture enters the form;
    // PasteMap also takes the mime data as a parameter, so it does not depend on the clipboard
    // itself.
    auto* paste = new QShortcut(QKeySequence::Paste, TabMap);
    connect(paste, &QShortcut::activated, this, [this] { PasteMap(QGuiApplication::clipboard()->mimeData()); });

    // Both printed reports read this dataset. It shares the data module's connection and stays
    // closed until BtPrintClick opens it with the current site's key, so a print is built from a
    // fresh query and not from the list row.
    ThinRigSheet.Name = QStringLiteral("ThinRigSheet");
    ThinRigSheet.SetSQLText(StatementText(QStringLiteral("ThinRigSheet")));
    ThinRigSheet.SetThinClientSocket(DM->ThinQuery.ThinClientSocket());
    ThinRigSheet.ReadOnly = true;
    DSThinRigSheet.SetDataSet(&ThinRigSheet);
    BuildReports();

    PageControl->OnChange = [this](TPageControl*) { PageControlChange(); };
    // The form's own check goes first, and the user is asked about unposted changes only if that
    // check still allows the move. Either one can keep the user on the current page.
    PageControl->OnChanging = [this](TPageControl*, bool& allow) {
        PageControlChanging(allow);
        if (allow && MsgNeedToPost()) allow = false;
    };
    FormCreate();
    // The list's columns the register shows but SITES does not hold.
    list.AfterOpen = [](TDataSet* ds) {
        // The handler hangs on AfterOpen so that each reopening of the list marks the joined
        // columns again. Without it a bound control could write to columns that SITES cannot
        // store. SetShownOnly is the deliberate way round the mark.
        for (const char* name : {"HOUSE_NAME", "HOUSE_LINK_UNIQUENUM", "CUST_NAME"})
            if (TField* f = ds->FindField(QLatin1String(name))) f->ReadOnly = true;
    };
    // The shared list may have been opened before this form existed. AfterOpen has then already
    // passed for that opening, so it is run once by hand.
    if (list.Active()) list.AfterOpen(&list);
}

TFSites::~TFSites()
{
    // The list belongs to the data module and outlives this form, so the handler and the read-only
    // state set by PageControlChange are taken back for the next user of the list. DM is tested
    // because it may already be gone when the application shuts down.
    if (DM) {
        DM->ThinSitesAll.AfterOpen = nullptr;
        DM->ThinSitesAll.ReadOnly = false;
    }
}

bool TFSites::eventFilter(QObject* watched, QEvent* e)
{
    // Tab in the grid jumps straight to the first details edit that usually needs typing, and
    // returning true keeps the grid from also handling the key. When the edit is hidden, Tab goes
    // to the base class and behaves as usual.
    if (watched == DBGrid && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Tab &&
        DBWellName->isVisible()) {
        DBWellName->setFocus(Qt::TabFocusReason);
        return true;
    }
    return TFPickerBase::eventFilter(watched, e);
}

TDataSet& TFSites::List() const { return DM->ThinSitesAll; }
// Zero stands for "no current row", and callers such as PasteMap and BtLogoSaveClick treat it as a
// reason to do nothing. The key is therefore safe to use in a query only after a test for
// non-zero.
int TFSites::SiteKey() const { return HasRow(&List()) ? FieldInt(List(), QStringLiteral("SITE_UNIQUENUM")) : 0; }
QString TFSites::Lsd() const { return HasRow(&List()) ? Text(List(), "LSD") : QString(); }

// Lays out the rig sheet as an eight-column grid, with row as a cursor that each block moves on.
// The controls are bound to DSPick, so typing here edits the same list row as the details page and
// goes through the same posting and cancelling. Object names are "DB" plus the field name.
void TFSites::BuildRigSheet()
{
    auto* scroll = new QScrollArea(TabRigSheet);
    auto* outer = new QVBoxLayout(TabRigSheet);
    outer->addWidget(scroll);
    auto* body = new QWidget;
    scroll->setWidget(body);
    scroll->setWidgetResizable(true);
    auto* grid = new QGridLayout(body);
    int row = 0;
    auto text = [&](const QString& field, int width, int r, int c) {
        auto* e = new TDBEdit(body);
        e->setObjectName(QStringLiteral("DB") + field);
        e->SetDataSource(&DSPick);
        e->SetDataField(field);
        e->SetCharCase(ecUpperCase);
        // A width of 0 means that no limit is set here; the hours and loading edits use it.
        if (width > 0) e->SetMaxChars(width);
        grid->addWidget(e, r, c);
        return e;
    };
    auto date = [&](const QString& field, int r, int c) {
        auto* d = new TwwDBDateTimePicker(body);
        d->setObjectName(QStringLiteral("DB") + field);
        d->SetDataSource(&DSPick);
        d->SetDataField(field);
        grid->addWidget(d, r, c);
        return d;
    };
    auto label = [&](const QString& caption, int r, int c) { grid->addWidget(new QLabel(caption, body), r, c); };
    const QStringList heads = {QString(), QStringLiteral("#"), QStringLiteral("OUT"), QStringLiteral("DT #"),
                               QStringLiteral("Driver"), QStringLiteral("IN"), QStringLiteral("CT #"), QStringLiteral("Driver")};
    for (int c = 0; c < heads.size(); ++c) label(heads[c], row, c);
    ++row;
    const std::pair<const char*, const char*> units[] = {
        {"VAN_ID1", "Van"}, {"VAN_ID2", "Change Out Van"}, {"HIBOY_ID1", "High Boy"}};
    for (const auto& [prefix, caption] : units) {
        // The field names are built from the prefix. For VAN_ID1 the unit number is VAN_ID1
        // itself, and the rest are VAN_ID1_OUT, VAN_ID1_DTTICKET_ID, VAN_ID1_CTTICKET_DRIVER and
        // so on. A new unit needs the whole family of columns, and BuildReports has a matching
        // table to extend.
        const QString p = QLatin1String(prefix);
        label(QLatin1String(caption), row, 0);
        text(p, 12, row, 1);
        date(p + QStringLiteral("_OUT"), row, 2);
        text(p + QStringLiteral("_DTTICKET_ID"), 12, row, 3);
        text(p + QStringLiteral("_DTTICKET_DRIVER"), 12, row, 4);
        date(p + QStringLiteral("_IN"), row, 5);
        text(p + QStringLiteral("_CTTICKET_ID"), 12, row, 6);
        text(p + QStringLiteral("_CTTICKET_DRIVER"), 12, row, 7);
        ++row;
    }
    auto combo = [&](const QString& field, const QStringList& items, int r, int c) {
        auto* b = new TwwDBComboBox(body);
        b->setObjectName(QStringLiteral("DB") + field);
        b->SetItems(items);
        b->SetDataSource(&DSPick);
        b->SetDataField(field);
        grid->addWidget(b, r, c);
        return b;
    };
    const QStringList counts = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    // Lights have only dates, so they are placed in columns 2 and 5 to stand under the OUT and IN
    // headings of the unit rows above.
    for (const char* lights : {"LIGHTS_ID1", "LIGHTS_ID2"}) {
        label(QStringLiteral("Lights"), row, 0);
        date(QLatin1String(lights) + QStringLiteral("_OUT"), row, 2);
        date(QLatin1String(lights) + QStringLiteral("_IN"), row, 5);
        ++row;
    }
    label(QStringLiteral("Stairs"), row, 0);
    combo(QStringLiteral("NOSTAIRS"), counts, row, 1);
    date(QStringLiteral("STAIRS_ID1_OUT"), row, 2);
    date(QStringLiteral("STAIRS_ID1_IN"), row, 5);
    ++row;
    date(QStringLiteral("STAIRS_ID2_OUT"), row, 2);
    date(QStringLiteral("STAIRS_ID2_IN"), row, 5);
    ++row;
    label(QStringLiteral("Rails"), row, 0);
    combo(QStringLiteral("RAILS"), counts, row, 1);
    auto check = [&](const QString& field, const QString& caption, int r, int c) {
        auto* k = new TwwCheckBox(body);
        k->setObjectName(QStringLiteral("DB") + field);
        k->setText(caption);
        k->SetDataSource(&DSPick);
        k->SetDataField(field);
        grid->addWidget(k, r, c);
    };
    check(QStringLiteral("DOLLYPADS"), QStringLiteral("Dollypads"), row, 2);
    check(QStringLiteral("FORKLIFT"), QStringLiteral("Forklift"), row, 3);
    check(QStringLiteral("MSDSBOOK"), QStringLiteral("MSDS Books"), row, 4);
    label(QStringLiteral("Returned"), row, 5);
    date(QStringLiteral("MSDSBOOK_RETURNED"), row, 6);
    ++row;
    const std::pair<const char*, const char*> hours[] = {{"VAN_HRS", "Van / Hi Boy Hrs"},
                                                         {"TANDOM_HRS", "Tandem / Single Hrs"},
                                                         {"SWAMPER_HRS", "Swamper Hrs"},
                                                         {"HOTSHOT_HRS", "Hotshot Hrs"}};
    // Each pair takes two columns, the caption in c and the edit in c + 1, so the four pairs fill
    // columns 0 to 7 exactly. A fifth would run past the headed columns.
    int c = 0;
    for (const auto& [field, caption] : hours) {
        label(QLatin1String(caption), row, c);
        text(QLatin1String(field), 0, row, c + 1);
        c += 2;
    }
    ++row;
    // The same pairing worked out from k: for k = 3 the caption goes to column 4 and the edit to
    // column 5.
    for (int k = 1; k <= 4; ++k) {
        label(QStringLiteral("Loading %1").arg(k), row, (k - 1) * 2);
        text(QStringLiteral("LOADING%1").arg(k), 0, row, (k - 1) * 2 + 1);
    }
    ++row;
    label(QStringLiteral("Gel Type"), row, 0);
    combo(QStringLiteral("GELTYPE"),
          {QStringLiteral("NATURAL"), QStringLiteral("REGULAR"), QStringLiteral("MILGEL NT"), QStringLiteral("GOLD SEAL"),
           QStringLiteral("FED SUP")},
          row, 1);
    ++row;
    const std::pair<const char*, const char*> parties[] = {{"MAINWHOLESALER", "Main Wholesaler"},
                                                           {"SECONDWHOLESALER", "Second Wholesaler"},
                                                           {"INVOICETO", "Invoice To"}};
    for (const auto& [field, caption] : parties) {
        label(QLatin1String(caption), row, 0);
        TDBEdit* e = text(QLatin1String(field), 40, row, 1);
        // The text helper has already put the edit in a single cell. Adding it to the grid again
        // moves it, so that it spans columns 1 to 4 and has room for 40 characters.
        grid->addWidget(e, row, 1, 1, 4);
        ++row;
    }
    // The empty row after the last one takes the spare height, which keeps the rows packed at the
    // top when the page is taller than its content.
    grid->setRowStretch(row, 1);
}

// Builds both reports with one function, so their common header lines stay alike. The rigSheet
// flag adds the unit, equipment, hours and contact lines; without it the detail holds just the
// road ban, the directions and the picture. Values that cannot be read by field name alone are
// supplied by callbacks when the report prints.
void TFSites::BuildReports()
{
    auto build = [this](const QString& name, const QString& title, bool rigSheet) {
        auto report = std::make_unique<TppReport>(name);
        // The report receives a bare pointer to the pipeline, so the pipeline is also handed to
        // FPipelines at the end of this function. It has to stay alive for as long as the report
        // can print.
        auto* pipeline = new TppDBPipeline(name + QStringLiteral("Pipeline"), &DSThinRigSheet);
        report->DataPipeline = pipeline;
        report->PrintWhenEmpty = false;
        TppBand* header = report->HeaderBand();
        header->Height = 2.0;
        auto* t = header->Add<TppLabel>("ppTitle", 3.0, 0, 2.5, 0.3);
        t->Caption = title;
        t->Font.Size = 14;
        t->Font.Bold = true;
        header->Add<TppLabel>("ppLabelPage", 6.6, 0, 0.45, 0.2)->Caption = QStringLiteral("Page");
        header->Add<TppSystemVariable>("ppPageNo", 7.05, 0, 0.6, 0.2)->VarType = TppVarType::PageNo;
        // Header rows start at 0.45 and advance by 0.22. The rig sheet uses seven of them, so the
        // last starts at 0.45 + 6 x 0.22 = 1.77 and ends at 1.97, just inside the header height of
        // 2.0. One more row needs a taller header.
        double y = 0.45;
        // Places a caption and, directly after it, a bound value. In the right-hand column the
        // value starts at 3.75 + 1.95 = 5.70 and is 1.8 wide, so it ends at 7.5, the same right
        // edge as the directions and the map. Returning the value lets the caller attach
        // OnGetText.
        auto pair = [&](TppBand* band, const QString& caption, const char* field, double left, double top, double width,
                        double labelWidth = 1.3) {
            band->Add<TppLabel>(QStringLiteral("ppLabel") + QLatin1String(field), left, top, labelWidth, 0.2)->Caption =
                caption;
            auto* v = band->Add<TppDBText>(QStringLiteral("ppDB") + QLatin1String(field), left + labelWidth, top, width, 0.2);
            v->DataField = QLatin1String(field);
            return v;
        };
        // The bound field name alone would be ambiguous, because the statement returns two columns
        // of that name; the callback replaces the text with the joined one. It keeps the bare
        // character pointer until the report prints, so it must be given string literals.
        auto joined = [this](const char* field) {
            return [this, field](TppComponent*, QString& text) { text = JoinedText(ThinRigSheet, field); };
        };
        // The right column's captions are the long ones.
        const double right = 3.75, rightLabel = 1.95, rightWidth = 1.8;
        pair(header, QStringLiteral("PO:"), "PURCHASEORDER", 0, y, 2.2);
        pair(header, QStringLiteral("OIL COMPANY:"), "OIL_NAME", right, y, rightWidth, rightLabel)->OnGetText =
            joined("OIL_NAME");
        y += 0.22;
        pair(header, QStringLiteral("W/O:"), "WORKORDERNUMBER", 0, y, 2.2);
        pair(header, QStringLiteral("WELLNAME:"), "WELLNAME", right, y, rightWidth, rightLabel);
        y += 0.22;
        pair(header, QStringLiteral("AFE:"), "AFENUMBER", 0, y, 2.2);
        pair(header, QStringLiteral("MUDCOMPANY:"), "MUD_NAME", right, y, rightWidth, rightLabel)->OnGetText =
            joined("MUD_NAME");
        y += 0.22;
        pair(header, QStringLiteral("RIG:"), "RIG", 0, y, 2.2);
        pair(header, QStringLiteral("LSD:"), "LSD", right, y, rightWidth, rightLabel);
        y += 0.22;
        pair(header, QStringLiteral("SPUD DATE:"), "DATE_STARTED", 0, y, 2.2);
        pair(header, QStringLiteral("COMPLETED:"), "DATE_COMPLETED", right, y, rightWidth, rightLabel);
        y += 0.22;
        if (rigSheet) {
            pair(header, QStringLiteral("GEL TYPE:"), "GELTYPE", 0, y, 2.2);
            pair(header, QStringLiteral("MAIN WHOLESALER:"), "MAINWHOLESALER", right, y, rightWidth, rightLabel);
            y += 0.22;
            pair(header, QStringLiteral("SECOND WHOLESALER:"), "SECONDWHOLESALER", right, y, rightWidth, rightLabel);
            auto* origCaption = header->Add<TppLabel>("ppLabelOrigLSD", 0, y, 1.3, 0.2);
            origCaption->Caption = QStringLiteral("ORIGINAL LSD:");
            auto* orig = header->Add<TppDBText>("ppDBTHEORIG_LSD", 1.3, y, 2.2, 0.2);
            orig->DataField = QStringLiteral("THEORIG_LSD");
            orig->OnGetText = joined("THEORIG_LSD");
            // The original LSD is printed only when there is one and it differs from the site's
            // own. DSThinSitesAllDataChange applies the same rule to the link button, so paper and
            // screen agree. Caption and value are switched together, so no caption is left without
            // its value.
            header->BeforePrint = [this, origCaption, orig](TppBand*) {
                const QString o = JoinedText(ThinRigSheet, "THEORIG_LSD");
                origCaption->Visible = orig->Visible = !o.isEmpty() && o != Text(ThinRigSheet, "LSD");
            };
            auto* completed = header->Add<TppLabel>("ppWellCompleted", 5.6, 0, 1.0, 0.25);
            completed->Caption = QStringLiteral("COMPLETED");
            completed->Font.Bold = true;
            completed->Font.Color = Qt::red;
            completed->OnPrint = [this](TppComponent* c) { c->Visible = Text(ThinRigSheet, "WELLCOMPLETED") == QLatin1String("T"); };
        }
        TppBand* detail = report->DetailBand();
        double d = 0.1;
        auto yesNo = [this](const char* field) {
            return [this, field](TppComponent*, QString& text) {
                text = Text(ThinRigSheet, field) == QLatin1String("T") ? QStringLiteral("YES") : QStringLiteral("NO");
            };
        };
        // A road ban of zero or less prints as nothing at all: both the caption and the value are
        // blanked, since "ROAD BAN: 0" could be read as a restriction. For 75, both appear.
        auto roadBan = [&](double top) {
            auto* caption = detail->Add<TppLabel>("ppLabelRoadBan", 0, top, 1.3, 0.2);
            caption->Caption = QStringLiteral("ROAD BAN:");
            caption->OnGetText = [this](TppComponent*, QString& text) {
                if (FieldInt(ThinRigSheet, QStringLiteral("ROADBAN")) <= 0) text.clear();
            };
            auto* v = detail->Add<TppDBText>("ppDBROADBAN", 1.3, top, 1.0, 0.2);
            v->DataField = QStringLiteral("ROADBAN");
            v->OnGetText = [this](TppComponent*, QString& text) {
                if (FieldInt(ThinRigSheet, QStringLiteral("ROADBAN")) <= 0) text.clear();
            };
        };
        if (rigSheet) {
            const QStringList heads = {QString(), QStringLiteral("#"), QStringLiteral("OUT"), QStringLiteral("DT #"),
                                       QStringLiteral("DRIVER"), QStringLiteral("IN"), QStringLiteral("CT #"),
                                       QStringLiteral("DRIVER")};
            // These are the left edges of the eight columns. The headings, the unit lines and the
            // date-only lines all index this array, so moving a column here moves it for all of
            // them.
            const double cols[] = {0, 1.3, 2.2, 3.1, 4.0, 4.9, 5.8, 6.7};
            for (int c = 1; c < heads.size(); ++c)
                detail->Add<TppLabel>(QStringLiteral("ppHead%1").arg(c), cols[c], d, 0.9, 0.2)->Caption = heads[c];
            d += 0.22;
            const std::pair<const char*, const char*> units[] = {
                {"VAN_ID1", "VAN"}, {"VAN_ID2", "CHANGE OUT VAN"}, {"HIBOY_ID1", "HIGH BOY"}};
            for (const auto& [prefix, caption] : units) {
                const QString p = QLatin1String(prefix);
                detail->Add<TppLabel>(QStringLiteral("ppLabel") + p, 0, d, 1.3, 0.2)->Caption = QLatin1String(caption);
                const QString fields[] = {p, p + "_OUT", p + "_DTTICKET_ID", p + "_DTTICKET_DRIVER", p + "_IN",
                                          p + "_CTTICKET_ID", p + "_CTTICKET_DRIVER"};
                // The offset of one leaves column 0 to the caption. Field 0, the unit number, goes
                // to cols[1] = 1.3, and field 6, the CT driver, to cols[7] = 6.7. The order of the
                // fields array therefore has to follow the headings.
                for (int c = 0; c < 7; ++c)
                    detail->Add<TppDBText>(QStringLiteral("ppDB") + fields[c], cols[c + 1], d, 0.9, 0.2)->DataField = fields[c];
                d += 0.22;
            }
            const std::pair<const char*, const char*> lines[] = {
                {"LIGHTS_ID1", "LIGHTS"}, {"LIGHTS_ID2", "LIGHTS"}, {"STAIRS_ID1", "STAIRS"}, {"STAIRS_ID2", "STAIRS"}};
            for (const auto& [prefix, caption] : lines) {
                const QString p = QLatin1String(prefix);
                detail->Add<TppLabel>(QStringLiteral("ppLabel") + p, 0, d, 1.3, 0.2)->Caption = QLatin1String(caption);
                // Lights and stairs have only an OUT and an IN date, so they use the edges at
                // index 2 and 5 to line up with those headings.
                detail->Add<TppDBText>(QStringLiteral("ppDB") + p + "_OUT", cols[2], d, 0.9, 0.2)->DataField = p + "_OUT";
                detail->Add<TppDBText>(QStringLiteral("ppDB") + p + "_IN", cols[5], d, 0.9, 0.2)->DataField = p + "_IN";
                d += 0.22;
            }
            pair(detail, QStringLiteral("NO. STAIRS:"), "NOSTAIRS", 0, d, 0.6);
            pair(detail, QStringLiteral("RAILS:"), "RAILS", 2.4, d, 0.6);
            pair(detail, QStringLiteral("DOLLYPADS:"), "DOLLYPADS", 4.8, d, 0.6)->OnGetText = yesNo("DOLLYPADS");
            d += 0.22;
            pair(detail, QStringLiteral("FORKLIFT:"), "FORKLIFT", 0, d, 0.6)->OnGetText = yesNo("FORKLIFT");
            pair(detail, QStringLiteral("MSDS BOOKS:"), "MSDSBOOK", 2.4, d, 0.6)->OnGetText = yesNo("MSDSBOOK");
            pair(detail, QStringLiteral("RETURNED:"), "MSDSBOOK_RETURNED", 4.8, d, 1.2);
            d += 0.22;
            pair(detail, QStringLiteral("VAN / HI BOY:"), "VAN_HRS", 0, d, 0.6);
            pair(detail, QStringLiteral("TANDEM / SINGLE:"), "TANDOM_HRS", 2.4, d, 0.6);
            d += 0.22;
            pair(detail, QStringLiteral("SWAMPER:"), "SWAMPER_HRS", 0, d, 0.6);
            pair(detail, QStringLiteral("HOTSHOT:"), "HOTSHOT_HRS", 2.4, d, 0.6);
            d += 0.22;
            // Four equal slots of 1.9 share one line. For k = 4 the caption starts at 5.7 and the
            // value at 6.6, ending at 7.5.
            for (int k = 1; k <= 4; ++k) {
                const QByteArray f = "LOADING" + QByteArray::number(k);
                auto* l = detail->Add<TppLabel>(QStringLiteral("ppLabel") + QString::fromLatin1(f), (k - 1) * 1.9, d, 0.9, 0.2);
                l->Caption = QStringLiteral("LOADING %1:").arg(k);
                detail->Add<TppDBText>(QStringLiteral("ppDB") + QString::fromLatin1(f), (k - 1) * 1.9 + 0.9, d, 0.9, 0.2)
                    ->DataField = QString::fromLatin1(f);
            }
            d += 0.22;
            roadBan(d);
            d += 0.22;
            pair(detail, QStringLiteral("ENGINEER:"), "ENGINEER", 0, d, 2.0);
            pair(detail, QStringLiteral("TEL:"), "ENGINEERPHONE", 3.9, d, 2.0);
            d += 0.22;
            pair(detail, QStringLiteral("MUDMAN:"), "MUDMAN", 0, d, 2.0);
            pair(detail, QStringLiteral("TEL:"), "MUDMANPHONE", 3.9, d, 2.0);
            d += 0.22;
            pair(detail, QStringLiteral("INVOICE TO:"), "INVOICETO", 0, d, 4.0);
            d += 0.22;
        } else {
            roadBan(d);
            d += 0.22;
        }
        detail->Add<TppLabel>("ppLabelDirections", 0, d, 1.3, 0.2)->Caption = QStringLiteral("DIRECTIONS:");
        auto* directions = detail->Add<TppDBMemo>("ppDBDIRECTIONS", 1.3, d, 6.2, 1.2);
        directions->DataField = QStringLiteral("DIRECTIONS");
        d += 1.3;
        if (!rigSheet) {
            // The picture is left empty here. BtPrintClick finds this component by the name ppMap
            // and fills it just before printing, so the name must stay the same in both places.
            auto* map = detail->Add<TppImage>("ppMap", 0, d, 7.5, 6.0);
            map->MaintainAspectRatio = true;
            d += 6.1;
        }
        // The height is set last because d has by then passed all the content. For the map report
        // it comes to 0.1 + 0.22 + 1.3 + 6.1 = 7.72.
        detail->Height = d;
        TppBand* footer = report->FooterBand();
        footer->Height = 0.3;
        auto* produced = footer->Add<TppLabel>("ppProducedBy", 0, 0.05, 7.5, 0.2);
        // The text is fetched when the report prints and not when it is built, and a missing login
        // form gives an empty footer.
        produced->OnGetText = [](TppComponent*, QString& text) {
            text = QVN_LoginForm ? QVN_LoginForm->ProducedByText() : QString();
        };
        FPipelines.emplace_back(pipeline);
        return report;
    };
    ppRigSheetReport = build(QStringLiteral("ppRigSheetReport"), QStringLiteral("RIG SHEET"), true);
    ppMapReport = build(QStringLiteral("ppMapReport"), QStringLiteral("SITE MAP"), false);
}

// Puts the two filter flags into words for the comment label: "T" in IncludeLinks means linked
// warehouses are listed too, and "T" in SiteStatusFilter means active sites only. Any other value
// reads as the opposite.
QString TFSites::ScopeText() const
{
    return (IncludeLinks == QLatin1String("T") ? QStringLiteral("All Warehouses, ") : QStringLiteral("Current Warehouse, ")) +
           (SiteStatusFilter == QLatin1String("T") ? QStringLiteral("All Active LSD's") : QStringLiteral("Active and Completed"));
}

// Sets up the form for the mode the caller chose. In ship-to mode the buttons that would widen the
// list beyond the picked customer are hidden. The list page is made active and PageControlChange
// is called directly, so the toolbar, the rights and the first lookup are in place each time the
// form is shown.
void TFSites::FormShow()
{
    TQVN_Session& s = QVN_Login();
    TFPickerBase::FormShow();
    const bool shipTo = s.ShipToSiteMode;
    // On entry the session's ShipToLSD holds the site being shipped from, and a pick overwrites it
    // with the destination. FPickedHere therefore stops a second showing from reading it again,
    // which would take the destination for the source.
    if (!FPickedHere) FShipFromLsd = shipTo ? s.ShipToLSD.trimmed() : QString();
    PLink->setVisible(s.ShowOrigLSDLink);
    LCompleted->hide();
    DBDateCompleted->hide();
    DBWellCheckCompleted->setEnabled(HasRight(urWarehouseStaff));
    PCounty->setVisible(s.UseUSACounties);
    if (HasRow(&List())) s.SessionCountyUniqueNum = FieldInt(List(), QStringLiteral("COUNTY_UNIQUENUM"));
    LComment1->setText(s.CurrentHouseName);
    LComment2->setText(s.CurrentMudName);
    LTitle->setText(s.WarehouseInUSA ? QStringLiteral("Legal Site Detail") : QStringLiteral("Legal Sub-Division"));
    BtShowAllLSD->setVisible(!ShipFromMode && !shipTo);
    BtShowAllSites->setVisible(!shipTo);
    BtSameCust->setVisible(!shipTo);
    PageControl->SetActivePage(TabPick);
    PageControlChange();
}

// Sets the toolbar and rights for the page just entered. Only the list page decides from the
// user's rights; the other two read that decision back from a button's visibility. It is also
// called directly by FormShow and BtCloseClick.
void TFSites::PageControlChange()
{
    TQVN_Session& s = QVN_Login();
    const bool mayEdit = HasRight(urCanEditWellsites);
    TTabSheet* tab = PageControl->ActivePage();
    for (TTabSheet* t : {TabPick, TabRigSheet, TabMap}) t->SetTabVisible(true);
    if (tab == TabPick) {
        for (TColorSpeedButton* b : {BtInsert, BtDelete, BtCancel, BtPost}) b->setVisible(mayEdit);
        BtPrint->hide();
        BtCreateRecipes->setVisible(!mayEdit);
        if (!mayEdit) BtCreateRecipes->SetCaption(QStringLiteral("Add / Edit or Delete Well Sites"));
        DM->ThinSitesAll.ReadOnly = !mayEdit;
        DBGrid->SetReadOnly(true);
        AdJustToolBar();
        // Coming back from the rig sheet or the map skips the lookup, so the user returns to the
        // same rows and position and no new query is run. The flag is used up at once, so the next
        // plain entry looks up again.
        if (!BackFromRigSheet) TabLSDEntry();
        BackFromRigSheet = false;
        return;
    }
    // The "Add / Edit or Delete" button is shown on the list page exactly when the user may not
    // edit, so its visibility serves as the flag here. This relies on the list page having been
    // entered first, which FormShow sees to.
    const bool noRight = BtCreateRecipes->isVisible();
    // Remembers the site by key; the next TabLSDEntry moves to it after its lookup and then
    // forgets it.
    LocateSiteUniqueNum = SiteKey();
    if (tab == TabRigSheet) {
        BackFromRigSheet = true;
        if (!noRight) {
            BtInsert->hide();
            BtDelete->hide();
            for (TColorSpeedButton* b : {BtCancel, BtPost, BtPrint}) b->show();
        }
    } else if (tab == TabMap) {
        BackFromRigSheet = true;
        // A filled LOGODATE in the list row is taken as the sign that the site has a map. This
        // avoids fetching the picture just to decide whether the show and print buttons should
        // appear.
        const bool hasMap = HasRow(&List()) && !List().FieldByName(QStringLiteral("LOGODATE"))->IsNull();
        if (!noRight) {
            BtInsert->hide();
            BtDelete->hide();
            BtCancel->show();
            BtPost->show();
        }
        BtLogoLoad->setVisible(hasMap);
        BtPrint->setVisible(hasMap);
        if (const int key = SiteKey()) LogoCache().LoadSiteLogo(key, false);
    }
    (void)s;
    AdJustToolBar();
}

// The fresh start of the list page: back to active sites, a lookup of the session's LSD, then a
// move to the remembered site if there is one. The filter is set before the lookup because the
// query is built from it, and the button caption is reset at the end so that it matches the filter
// again.
void TFSites::TabLSDEntry()
{
    TQVN_Session& s = QVN_Login();
    SiteStatusFilter = QStringLiteral("T");
    ForceLookup(s.SiteLookupLSD.trimmed().toUpper(), {QStringLiteral("LSD #")});
    if (LocateSiteUniqueNum != 0) {
        if (HasRow(&List()) && List().Locate(QStringLiteral("Site_UniqueNum"), LocateSiteUniqueNum, {}))
            SafeSetFocus(DBGrid);
        LocateSiteUniqueNum = 0;
    }
    BtShowAllLSD->SetCaption(QStringLiteral("Show All LSD's"));
}

// Opens the list with five arguments: warehouse, LSD pattern, customer pattern, status and whether
// linked warehouses are included. The percent signs are SQL wildcards, so "%%" matches everything.
// BtSameCustClick and BtInsertClick pass the same five in the same order.
void TFSites::OpenPickList()
{
    TQVN_Session& s = QVN_Login();
    LComment2->setText(ScopeText());
    // The scope is longer than the names the toolbar was laid out for.
    AdJustToolBar();
    TThinClientDataSet& list = DM->ThinSitesAll;
    if (s.ShipToSiteMode) {
        // In ship-to mode the list is limited to the customer already picked. Without one nothing
        // is opened, so a ship-to pick cannot wander into the sites of every customer.
        if (s.PickedCustUniqueNum > 0)
            ThinOpen(&list, {s.CurrentHouseUniqueNum, QStringLiteral("%%"), QString::number(s.PickedCustUniqueNum),
                             SiteStatusFilter, IncludeLinks});
        return;
    }
    if (ShipFromMode) SiteStatusFilter = QStringLiteral("T");
    const QString status = SiteStatusFilter;
    // The query below uses the saved status "T", so a ship-from list opens with active sites. The
    // member is left at "%", which BtSameCustClick reads directly: in this mode "Sites of Same
    // Cust" thus shows completed sites as well.
    if (ShipFromMode) SiteStatusFilter = QStringLiteral("%");
    ThinOpen(&list, {s.CurrentHouseUniqueNum, QStringLiteral("%") + LastLookup + QStringLiteral("%"), QStringLiteral("%%"),
                     status, IncludeLinks});
}

// Lists again without an LSD restriction and tries to return to the given site. Callers must read
// the LSD before they relist, because the current row changes with the query. If the site is no
// longer listed, the position stays where the query left it.
void TFSites::RelistAt(const QString& lsd)
{
    ForceLookup(QStringLiteral("#"));
    if (!lsd.isEmpty() && HasRow(&List())) List().Locate(QStringLiteral("LSD"), lsd, {});
}

void TFSites::BtShowAllSitesClick() { RelistAt(Lsd()); }

// Switches between active sites and all sites. The caption names what the next click will do and
// not what is shown now: after switching to "%" it reads "Show Active LSD's".
void TFSites::BtShowAllLSDClick()
{
    const QString lsd = Lsd();
    if (SiteStatusFilter == QLatin1String("T")) {
        SiteStatusFilter = QStringLiteral("%");
        BtShowAllLSD->SetCaption(QStringLiteral("Show Active LSD's"));
    } else {
        SiteStatusFilter = QStringLiteral("T");
        BtShowAllLSD->SetCaption(QStringLiteral("Show All LSD's"));
    }
    RelistAt(lsd);
}

// Switches between the current warehouse and all linked ones; as above, the caption names the next
// action. DBGridWellsitesDblClick also calls this to get back to the current warehouse, so the
// direction depends on IncludeLinks at the time of the call.
void TFSites::BtShowAllWarehousesClick()
{
    const QString lsd = Lsd();
    if (IncludeLinks == QLatin1String("F")) {
        IncludeLinks = QStringLiteral("T");
        BtShowAllWarehouses->SetCaption(QStringLiteral("Show Current Warehouse"));
    } else {
        IncludeLinks = QStringLiteral("F");
        BtShowAllWarehouses->SetCaption(QStringLiteral("Show All Warehouses"));
    }
    RelistAt(lsd);
}

// Lists the sites of one customer. Unposted changes are dealt with first, since the reopening
// replaces the rows they belong to.
void TFSites::BtSameCustClick()
{
    if (MsgNeedToPost()) return;
    TQVN_Session& s = QVN_Login();
    const QString lsd = Lsd();
    int cust = 0;
    // A customer already picked in the session wins, unless an LSD is being corrected, when the
    // highlighted row's customer is used. For example, with customer 7 picked and the cursor on a
    // site of customer 9, the list is for 7 normally and for 9 while correcting. In ship-to mode
    // with no usable picked customer nothing happens.
    if (s.PickedCustUniqueNum > 0 && !s.CorrectingLSD) cust = s.PickedCustUniqueNum;
    else if (!s.ShipToSiteMode && HasRow(&List())) cust = FieldInt(List(), QStringLiteral("CUST_UNIQUENUM"));
    else return;
    ThinOpen(&DM->ThinSitesAll,
             {s.CurrentHouseUniqueNum, QStringLiteral("%%"), QString::number(cust), SiteStatusFilter, IncludeLinks});
    if (!HasRow(&List())) return;
    // If the former site is not among this customer's, the text typed in the lookup box is tried
    // instead.
    if (!List().Locate(QStringLiteral("LSD"), lsd, {}))
        List().Locate(QStringLiteral("LSD"), ELookUp->text().trimmed(), {});
}

// Turns the highlighted row into the pick, in fixed stages: refuse the ship-from site as
// destination, reopen an inactive or completed site, copy a linked warehouse's site into the
// current one, then PickRow. Each early return leaves the form open with no pick made, and the
// session's pick fields are written only in the last stage.
void TFSites::DBGridWellsitesDblClick()
{
    TQVN_Session& s = QVN_Login();
    if (!HasRow(&List())) return;
    try {
        TDataSet& list = List();
        QString lsd = Text(list, "LSD");
        if (s.ShipToSiteMode && lsd == FShipFromLsd) {
            ShowMessageBox(QStringLiteral("Ship to Site can not be the same as Ship from Site"), mtError, mbOK);
            return;
        }
        // A row may be picked straight away only if it is active and not completed; anything else
        // needs the user's consent to reopen it. Ship-from mode skips this, so goods can be
        // fetched back from a completed site without making it active again.
        if (!ShipFromMode &&
            !(Text(list, "SITE_STATUS") == QLatin1String("T") && Text(list, "WELLCOMPLETED") == QLatin1String("F"))) {
            if (!Ask(QStringLiteral("Reopen ") + lsd + QStringLiteral(" for same project ?"))) return;
            list.Edit();
            list.FieldByName(QStringLiteral("SITE_STATUS"))->SetAsString(QStringLiteral("T"));
            list.FieldByName(QStringLiteral("WELLCOMPLETED"))->SetAsString(QStringLiteral("F"));
            list.Post();
        }
        if (FieldInt(list, QStringLiteral("HOUSE_UNIQUENUM")) != FieldInt(list, QStringLiteral("HOUSE_LINK_UNIQUENUM"))) {
            // The key is read before the search below, because a successful Locate moves the
            // cursor to a different site.
            const int site = FieldInt(list, QStringLiteral("SITE_UNIQUENUM"));
            // The search looks for the same LSD already present in the current warehouse. If it is
            // found, the cursor stays there, so the user can double-click that row instead. If
            // not, the bookmark brings the cursor back to the linked row, whose details the copy
            // needs.
            const TBookmark linked = list.GetBookmark();
            if (list.Locate(QStringLiteral("HOUSE_UNIQUENUM;LSD"), QVariantList{s.CurrentHouseUniqueNum, lsd}, {})) {
                ShowMessageBox(QStringLiteral("LSD ") + lsd + QStringLiteral("\ralready exists in Warehouse:  ") +
                                   s.CurrentHouseName,
                               mtInformation, mbOK);
                return;
            }
            list.GotoBookmark(linked);
            // A "No" ends the pick: the linked warehouse's site is not this warehouse's.
            if (!AskOk(QStringLiteral("Copy LSD ") + lsd + QStringLiteral("\rto Warehouse:  ") + s.CurrentHouseName +
                       QStringLiteral(" ?")))
                return;
            // A reopen of the linked site goes to the server first, so the copy is active too.
            if (NeedToPost()) {
                DoApplyUpdates();
                if (SQLErrorRaised) return;
            }
            ExecSQLAndCommit(StatementText(QStringLiteral("Select_DUPLICATE_LSD"), QStringLiteral("ARG1_ARG2"),
                                           {{QStringLiteral("ARG1"), site}, {QStringLiteral("ARG2"), s.CurrentHouseUniqueNum}}));
            SiteStatusFilter = QStringLiteral("T");
            CommitRetain();
            // BtShowAllWarehousesClick flips the flag, relists and updates its caption. Starting
            // from "T" ensures that it ends at the current warehouse, whichever state the user had
            // chosen.
            IncludeLinks = QStringLiteral("T");  // the toggle below switches to the current warehouse
            BtShowAllWarehousesClick();
            // The copy was made on the server, so it counts only once the new list really contains
            // it under the current warehouse's key. Otherwise the pick ends here, and the linked
            // warehouse's key is not passed on.
            if (!HasRow(&list) || !list.Locate(QStringLiteral("LSD"), lsd, {}) ||
                FieldInt(list, QStringLiteral("HOUSE_UNIQUENUM")) != s.CurrentHouseUniqueNum)
                return;
            lsd = Text(list, "LSD");
        }
        PickRow();
        // Set only after PickRow has succeeded; from then on NoPick leaves the session's LSD
        // alone. In register mode the form stays open after the pick.
        FPickedHere = true;
        if (!RegisterMode) close();
    } catch (...) {
        // Any failure ends the pick with the session as the caller left it.
    }
}

// Copies the current row into the session. The customer query, the step most likely to fail, comes
// before the first session write, so an error there leaves the caller's earlier pick whole.
void TFSites::PickRow()
{
    TQVN_Session& s = QVN_Login();
    const TDataSet& list = List();
    TSitePick pick;
    const QString cust = QString::number(FieldInt(list, QStringLiteral("CUST_UNIQUENUM")));
    // The key goes in both the mud company and the customer place: as a mud company key
    // alone, a customer that is itself a mud company would list the whole directory.
    if (ThinOpen(&DM->ThinCustomers, {s.CurrentHouseUniqueNum, cust, cust, QStringLiteral("%"), QStringLiteral("%")})) {
        pick.Address = Text(DM->ThinCustomers, "ADDRESS");
        pick.City = Text(DM->ThinCustomers, "CITY");
        pick.Province = Text(DM->ThinCustomers, "PROVINCE");
        pick.PostalCode = Text(DM->ThinCustomers, "POSTALCODE");
    }
    s.PickedCustAddress = pick.Address;
    s.PickedCustCity = pick.City;
    s.PickedCustProvince = pick.Province;
    s.PickedCustPostalCode = pick.PostalCode;
    // The destination has its own LSD, rig and well name, so the ship-from values in the other
    // three fields survive a ship-to pick. The fields set after this block are shared by both
    // modes and describe whichever site was picked last.
    if (s.ShipToSiteMode) {
        s.ShipToLSD = Text(list, "LSD");
        s.ShipToRig = Text(list, "RIG");
        s.ShipToWellName = Text(list, "WELLNAME");
    } else {
        s.SiteLookupLSD = Text(list, "LSD");
        s.PickedRig = Text(list, "RIG");
        s.PickedWellName = Text(list, "WELLNAME");
    }
    s.PickedSiteUniqueNum = FieldInt(list, QStringLiteral("SITE_UNIQUENUM"));
    s.PickedCustUniqueNum = FieldInt(list, QStringLiteral("CUST_UNIQUENUM"));
    s.PickedCustName = Text(list, "CUST_NAME");
    s.PickedPurchaseOrder = Text(list, "PURCHASEORDER");
    s.PickedWellCompleted = Text(list, "WELLCOMPLETED");
    s.PickedWorkOrderNumber = Text(list, "WORKORDERNUMBER");
    s.PickedAFENumber = Text(list, "AFENUMBER");
    s.PickedWellNo = Text(list, "WELLNO");
    s.PickedOrigSiteUniqueNum = FieldInt(list, QStringLiteral("ORIGSITE_UNIQUENUM"));
    s.PickedOrigLSD = Text(list, "ORIGLSD");
    s.SessionCountyUniqueNum = FieldInt(list, QStringLiteral("COUNTY_UNIQUENUM"));
    s.SessionCountyName = Text(list, "COUNTY_NAME");
}

// Leaving without a pick empties the LSD for the current mode, which is how the caller can tell. A
// pick already made in this form is kept.
void TFSites::NoPick()
{
    if (FPickedHere) return;
    TQVN_Session& s = QVN_Login();
    if (s.ShipToSiteMode) s.ShipToLSD.clear();
    else s.SiteLookupLSD.clear();
}

void TFSites::BtInsertClick()
{
    if (!Ask(QStringLiteral("Create New Well Site ?"))) return;
    TQVN_Session& s = QVN_Login();
    if (!ThinOpen(&DM->ThinSitesAll, {s.CurrentHouseUniqueNum, QStringLiteral("%%"), QStringLiteral("%%"),
                                      QStringLiteral("%%"), IncludeLinks}))
        return;
    SafeSetFocus(DBGrid);
    DM->ThinSitesAll.Insert();
}

// The base handler runs first, and the row is deleted only if that call returns without an
// exception.
void TFSites::BtDeleteClick()
{
    TFPickerBase::BtDeleteClick();
    if (HasRow(&List())) List().Delete();
}

// After a failed post the list is read again at the same position, so the grid shows what the
// server holds and not the values it rejected.
void TFSites::BtPostClick()
{
    TFPickerBase::BtPostClick();
    if (SQLErrorRaised) DM->ThinSitesAll.ReopenKeepPosition();
}

// Works in two steps: from the rig sheet or the map the button goes back to the list, and only
// from the list does it close the form. Unposted changes stop it in both cases.
void TFSites::BtCloseClick()
{
    if (MsgNeedToPost()) return;
    if (PageControl->ActivePage() != TabPick) {
        PageControl->SetActivePage(TabPick);
        PageControlChange();
        return;
    }
    // Closing with the button counts as leaving without a pick, even if a row was picked earlier
    // in register mode; NoPick then clears the session's LSD.
    FPickedHere = false;
    close();
}

// Writes a column that the AfterOpen handler has marked read-only, so that the grid shows the new
// value before the list is read again, then puts the mark back. The dataset must already be in
// edit mode, as it is in BtCustomerClick.
void TFSites::SetShownOnly(const QString& field, const QString& value)
{
    TField* f = List().FieldByName(field);
    const bool was = f->ReadOnly;
    f->ReadOnly = false;
    f->SetAsString(value);
    f->ReadOnly = was;
}

// Lets the user choose a customer and stores its key in the site. The customer form answers
// through the session, so it can be destroyed before the answer is read. An empty name, or the
// same name with the same key, means no change, and the row is not put into edit mode.
void TFSites::BtCustomerClick()
{
    if (!HasRow(&List())) return;
    TQVN_Session& s = QVN_Login();
    s.PickedCustomerName = BtCustomer->Caption();
    auto customers = std::make_unique<TFCustomers>(this);
    customers->BCustomer_LSD->setText(QStringLiteral("LSD: ") + Lsd());
    customers->BCustomer_LSD->show();
    customers->Execute(this);
    customers.reset();
    const QString name = s.PickedCustomerName.trimmed();
    TDataSet& list = List();
    if (name.isEmpty() || (name == Text(list, "CUST_NAME") &&
                           s.PickedCustomerUniqueNum == FieldInt(list, QStringLiteral("CUST_UNIQUENUM"))))
        return;
    // The change handler is muted while key and name are written and posted, then called once so
    // that the captions follow. The flag is restored on an exception too; otherwise the captions
    // would stop following the cursor for the rest of the form's life.
    FDataChangeAttached = false;
    try {
        list.Edit();
        list.FieldByName(QStringLiteral("CUST_UNIQUENUM"))->SetAsInteger(s.PickedCustomerUniqueNum);
        SetShownOnly(QStringLiteral("CUST_NAME"), name);
        list.Post();
    } catch (...) {
        FDataChangeAttached = true;
        throw;
    }
    FDataChangeAttached = true;
    DSThinSitesAllDataChange();
}

// Sends pending edits first, then passes the row's county to the county form through the session
// and reads the answer from the same two fields. COUNTY_NAME is not among the columns the
// AfterOpen handler marks, so it is written directly and not through SetShownOnly.
void TFSites::BTCountyClick()
{
    if (!HasRow(&List())) return;
    TQVN_Session& s = QVN_Login();
    DoApplyUpdates();
    s.SessionCountyName = BTCounty->Caption();
    s.SessionCountyUniqueNum = FieldInt(List(), QStringLiteral("COUNTY_UNIQUENUM"));
    {
        TFCounties counties(this);
        counties.Execute(this);
    }
    EndWait();
    // The key was set to the row's own before the county form opened, so an equal key means that
    // nothing was chosen, and the row is left unedited.
    if (s.SessionCountyUniqueNum == FieldInt(List(), QStringLiteral("COUNTY_UNIQUENUM"))) return;
    List().Edit();
    List().FieldByName(QStringLiteral("COUNTY_UNIQUENUM"))->SetAsInteger(s.SessionCountyUniqueNum);
    List().FieldByName(QStringLiteral("COUNTY_NAME"))->SetAsString(s.SessionCountyName);
    List().Post();
}

// A county key of 0 with an empty name stands for "no county". The session's copy is cleared as
// well, so that it agrees with the row.
void TFSites::BtCountyClearClick()
{
    if (!HasRow(&List())) return;
    TQVN_Session& s = QVN_Login();
    DoApplyUpdates();
    s.SessionCountyUniqueNum = 0;
    s.SessionCountyName.clear();
    List().Edit();
    List().FieldByName(QStringLiteral("COUNTY_UNIQUENUM"))->SetAsInteger(0);
    List().FieldByName(QStringLiteral("COUNTY_NAME"))->SetAsString(QString());
    List().Post();
}

// Opens the list of possible original sites and carries out its answer. The site's key, LSD and
// customer are read beforehand, because the row may change while updates are applied. The link is
// written by a statement on the server and not through the list, so the list is looked up again
// afterwards.
void TFSites::BTOrigLSDClick()
{
    if (!HasRow(&List())) return;
    TQVN_Session& s = QVN_Login();
    const int site = SiteKey();
    const QString lsd = Lsd();
    const int cust = FieldInt(List(), QStringLiteral("CUST_UNIQUENUM"));
    DoApplyUpdates();
    // The session's lookup LSD is borrowed here to tell the dialog where to start. It is set back
    // to this site's own LSD after the dialog, before TabLSDEntry uses it for the new lookup; in
    // any other order the list would open on the wrong site.
    s.SiteLookupLSD = BTOrigLSD->Caption();
    TFOrigSites::TResult result;
    {
        TFOrigSites orig(this);
        orig.SiteUniqueNum = site;
        orig.CustUniqueNum = cust;
        orig.SiteLsd = lsd;
        orig.Execute(this);
        // The answer is copied out because the dialog is destroyed at the end of this block.
        result = orig.Result;
    }
    EndWait();
    if (result == TFOrigSites::orPick)
        ExecSQLAndCommit(StatementText(QStringLiteral("Update_SITES"), {},
                                       {{QStringLiteral("ORIGSITE_UNIQUENUM"), s.PickedOrigSiteUniqueNum},
                                        {QStringLiteral("SITE_UNIQUENUM"), site}}));
    else if (result == TFOrigSites::orRemove)
        ExecSQLAndCommit(StatementText(QStringLiteral("Update_SITES"), QStringLiteral("NULL_SITE_UNIQUENUM"),
                                       {{QStringLiteral("VALUE"), site}}));
    s.SiteLookupLSD = lsd;
    TabLSDEntry();
    if (HasRow(&List())) List().Locate(QStringLiteral("LSD"), lsd, {});
    // A site linked to itself is shown as having no link, the same rule as in
    // DSThinSitesAllDataChange. After orNone the caption stays as the relisting left it.
    if (result != TFOrigSites::orNone)
        BTOrigLSD->SetCaption(result == TFOrigSites::orPick && s.PickedOrigLSD != lsd ? s.PickedOrigLSD : QString());
    SafeSetFocus(DBGrid);
}

// The button caption doubles as the test for a link: it is empty both when the site has no
// original and when the original is the site itself. The link is removed on the server, so the
// list is reopened in place to show the change.
void TFSites::BTClearLSDLinkClick()
{
    if (BTOrigLSD->Caption().trimmed().isEmpty() || !HasRow(&List())) return;
    if (!AskOk(QStringLiteral("Clear Link to ") + Text(List(), "ORIGLSD") + QStringLiteral(" ?"))) return;
    ExecSQLAndCommit(StatementText(QStringLiteral("Update_SITES"), QStringLiteral("NULL_SITE_UNIQUENUM"),
                                   {{QStringLiteral("VALUE"), SiteKey()}}));
    DM->ThinSitesAll.ReopenKeepPosition();
}

// Refreshes the buttons that stand in for joined values, since they are not bound controls. With
// no row or no value they fall back to a general caption; the link button goes empty, which
// BTClearLSDLinkClick relies on. The completion date is brought up to date last.
void TFSites::DSThinSitesAllDataChange()
{
    const bool row = HasRow(&List());
    const QString lsd = row ? Text(List(), "LSD") : QString();
    const QString orig = row ? Text(List(), "ORIGLSD") : QString();
    BTOrigLSD->SetCaption(orig != lsd ? orig : QString());
    const QString cust = row ? Text(List(), "CUST_NAME") : QString();
    BtCustomer->SetCaption(cust.isEmpty() ? QStringLiteral("Operator / Customer") : cust);
    const QString county = row ? Text(List(), "COUNTY_NAME") : QString();
    BTCounty->SetCaption(county.isEmpty() ? QStringLiteral("County") : QStringLiteral("County: ") + county);
    DBWellCheckCompletedClick();
}

// Reads the field and not the check box, so the same code serves clicks and row changes. With no
// current row the date is hidden.
void TFSites::DBWellCheckCompletedClick()
{
    const bool completed = HasRow(&List()) && Text(List(), "WELLCOMPLETED") == QLatin1String("T");
    LCompleted->setVisible(completed);
    DBDateCompleted->setVisible(completed);
}

// The larger editor is bound to the same data source and field as the small memo, so its changes
// land in the same row and are posted or cancelled with it.
void TFSites::OpenMemo(const QString& field, const QString& caption)
{
    if (!HasRow(&List())) return;
    auto* memo = new TFDBMemo(this);
    memo->setWindowTitle(caption);
    memo->DBMemo->SetDataSource(&DSPick);
    memo->DBMemo->SetDataField(field);
    memo->exec();
}

void TFSites::DBDirectionsClick() { OpenMemo(QStringLiteral("DIRECTIONS"), QStringLiteral("Directions")); }
void TFSites::DBSafetyHazardClick() { OpenMemo(QStringLiteral("SAFETY_HAZARD"), QStringLiteral("Safety / Hazard")); }

void TFSites::BtPrintClick()
{
    TFPickerBase::BtPrintClick();
    // The reports query the server afresh, so edits still waiting to be posted would be missing on
    // paper; in that case nothing is printed.
    if (NeedToPost() || !HasRow(&List())) return;
    const QString lsd = Lsd();
    const QDateTime now = QDateTime::currentDateTime();
    // One query serves both reports. Without a row the rig sheet page explains why nothing is
    // printed, while the map page simply prints nothing.
    const bool hasRow = ThinOpen(&ThinRigSheet, {SiteKey()});
    if (PageControl->ActivePage() == TabRigSheet) {
        if (!hasRow) {
            ShowMessageBox(QStringLiteral("No tickets found to produce a RigSheet for") + QStringLiteral("\rLSD: ") + lsd +
                               QStringLiteral("\rRig: ") + Text(List(), "RIG"),
                           mtError, mbOK);
            return;
        }
        PrintReport(SiteReportName(lsd, QStringLiteral("-RigSheetReport"), now), *ppRigSheetReport,
                    QStringLiteral("Tk_UserPrinter"), QStringLiteral("Tk_UserTray"), QStringLiteral("Tk_UserCopies"));
    } else if (PageControl->ActivePage() == TabMap && hasRow) {
        // The picture is taken from the logo cache, so the cache must be loaded for this site
        // first; otherwise ppMap could receive the map of the site viewed before. Data that cannot
        // be decoded gives a null image.
        LogoCache().LoadSiteLogo(SiteKey(), true);
        TThinDataSet& cache = LogoCache().ThinSiteLogos;
        auto* map = ppMapReport->Find<TppImage>(QStringLiteral("ppMap"));
        if (map) map->Picture = QImage::fromData(cache.GetBlobData(cache.FieldByName(QStringLiteral("LOGO"))));
        PrintReport(SiteReportName(lsd, QStringLiteral("-RigSheetMap"), now), *ppMapReport,
                    QStringLiteral("Tk_UserPrinter"), QStringLiteral("Tk_UserTray"), QStringLiteral("Tk_UserCopies"));
    }
}

// Saving and clearing are offered after the map has been asked for, so the user sees the picture
// before changing it.
void TFSites::BtLogoLoadClick()
{
    if (const int key = SiteKey()) LogoCache().LoadSiteLogo(key, true);
    for (TColorSpeedButton* b : {BtLogoLoad, BtLogoSave, BtLogoClear}) b->show();
}

// Takes a pasted picture into the logo cache and returns whether it was accepted. The server is
// not touched: BtLogoSaveClick does that when the user confirms. Until the last stage nothing is
// written, so a refused picture leaves the old map in place.
bool TFSites::PasteMap(const QMimeData* data)
{
    const int key = SiteKey();
    if (!key || !data) return false;
    QImage picture;
    QString refusal;
    if (data->hasImage()) {
        picture = qvariant_cast<QImage>(data->imageData());
    } else {
        // When there is no ready-made image, the raw image formats are tried in the order offered,
        // and the first one that decodes is used. A format that does not state its size passes the
        // header test and is judged after decoding by AcceptableMap.
        for (const QString& format : data->formats()) {
            if (!format.startsWith(QLatin1String("image/"))) continue;
            QByteArray bytes = data->data(format);
            QBuffer buffer(&bytes);
            QImageReader reader(&buffer);
            const QSize size = reader.size();
            // Judged by its header first: a huge picture is refused before it is decoded.
            if (size.isValid() && (size.width() > MaxMapSide || size.height() > MaxMapSide)) {
                refusal = QStringLiteral("The pasted picture is %1 x %2 pixels; a map may be at most %3 pixels a side: "
                                         "the map is unchanged")
                              .arg(size.width()).arg(size.height()).arg(MaxMapSide);
                ShowMessageBox(refusal, mtError, mbOK);
                return false;
            }
            picture = reader.read();
            if (!picture.isNull()) break;
        }
    }
    // This check covers both routes: the ready-made image has had no size test yet, and if no raw
    // format could be decoded the picture is still null and is refused here.
    if (!AcceptableMap(picture, refusal)) {
        ShowMessageBox(refusal, mtError, mbOK);
        return false;
    }
    QByteArray jpeg;
    QBuffer out(&jpeg);
    out.open(QIODevice::WriteOnly);
    picture.save(&out, "JPG", 90);
    // The cache must stand on this site's entry before it is edited; otherwise the picture would
    // be stored under whichever site was loaded last.
    LogoCache().LoadSiteLogo(key, false);
    TThinDataSet& cache = LogoCache().ThinSiteLogos;
    cache.Edit();
    cache.SetBlobData(cache.FieldByName(QStringLiteral("LOGO")), jpeg);
    cache.Post();
    return true;
}

// Sends the cached map to the server after confirmation. The cache supplies the picture, and a
// separate dataset opened with the site's key carries it, so the site list itself takes no part in
// the update.
void TFSites::BtLogoSaveClick()
{
    const int key = SiteKey();
    if (!key || !Ask(QStringLiteral("Update Map?"))) return;
    TThinDataSet& cache = LogoCache().ThinSiteLogos;
    TThinClientDataSet& load = LogoCache().ServerLoad(lkSite);
    try {
        LogoCache().LoadSiteLogo(key, false);
        // A cache entry still being edited is posted first, so that the bytes read below are the
        // latest ones.
        if (cache.State() != dsBrowse) cache.Post();
        if (!ThinOpen(&load, {key})) return;
        ShowUpdatingLogo(QStringLiteral("Updating Server Copy of Map for ") + Lsd(), this);
        // Lets the banner paint itself, since the update that follows keeps the event loop busy.
        QCoreApplication::processEvents();
        QByteArray bytes = cache.GetBlobData(cache.FieldByName(QStringLiteral("LOGO")));
        if (bytes.startsWith("BM")) {  // the cache's own copies are bitmaps; the server keeps JPEG
            QByteArray jpeg;
            QBuffer buf(&jpeg);
            buf.open(QIODevice::WriteOnly);
            QImage::fromData(bytes).save(&buf, "JPG", 90);
            bytes = jpeg;
        }
        load.Edit();
        TField* logo = load.FieldByName(QStringLiteral("LOGO"));
        // An empty cache entry is a valid thing to save: it removes the server's picture and
        // records a size of 0. LOGODATE is stamped in either case.
        if (bytes.isEmpty()) {
            logo->Clear();
            load.FieldByName(QStringLiteral("LOGOSIZE"))->SetAsInteger(0);
        } else {
            load.SetBlobData(logo, bytes);
            load.FieldByName(QStringLiteral("LOGOSIZE"))->SetAsInteger(int(bytes.size()));
        }
        load.FieldByName(QStringLiteral("LOGODATE"))->SetAsDateTime(QDateTime::currentDateTime());
        load.Post();
        load.ApplyCachedUpdates(2);
        FreeUpdatingLogo();
    } catch (const std::exception& e) {
        EndWait();
        FreeUpdatingLogo();
        // The loading dataset is shared through the logo cache, so an unfinished edit is dropped
        // after a failure; left open, it would be in the way of the next save.
        if (load.Active() && load.State() != dsBrowse) load.Cancel();
        ShowMessageBox(QString::fromUtf8(e.what()), mtError, mbOK);
    }
}

// Clears the cached picture and then runs a statement for the site on the server at once, so
// unlike a pasted map this does not wait for BtLogoSaveClick.
void TFSites::BtLogoClearClick()
{
    const int key = SiteKey();
    if (!key) return;
    TThinDataSet& cache = LogoCache().ThinSiteLogos;
    LogoCache().LoadSiteLogo(key, false);
    cache.Edit();
    cache.FieldByName(QStringLiteral("LOGO"))->Clear();
    cache.Post();
    ExecSQLAndCommit(StatementText(QStringLiteral("ThinSiteLogos"), {}, {{QStringLiteral("VALUE"), key}}));
}

// PageControlChange shows this button only to users without the right to edit sites. It opens the
// box that names the blocked action and does not change any data itself.
void TFSites::BtCreateRecipesClick()
{
    auto* box = new TFMudCo_TryToEdit(this);
    box->RequiredRightsCode = 5;
    box->BlockedAction = QStringLiteral("Add / Edit or Delete Well Sites");
    box->show();
}

// ============================================================================ TFOrigSites

TFOrigSites::TFOrigSites(QWidget* owner)
    : TFPickerBase(QStringLiteral("FOrigSites"), QStringLiteral("Orig LSD #"), QStringLiteral("TabOrigLSD"),
                   QStringLiteral("DBGridOrigSites"), QStringLiteral("ELookUpSites"), owner)
{
    setWindowTitle(QStringLiteral("Original LSD's"));
    ELookUp->setMaxLength(28);
    // This dialog lists from ThinSites and not from ThinSitesAll, so the calling form's list keeps
    // its own rows and position while the user searches here.
    DSPick.SetDataSet(&DM->ThinSites);
    DBGrid->SetSelected({QStringLiteral("LSD\t20\tOriginal LSD's"), QStringLiteral("WELLNAME\t20\tWell Name"),
                         QStringLiteral("RIG\t14\tRig"), QStringLiteral("CUST_NAME\t20\tOperator / Customer")});
    DBGrid->OnCalcCellColors = [](TGridCell& cell, TCellColors& colors) {
        if (cell.Highlight) GridCellHighlight(colors);
        if (cell.AsString(QStringLiteral("WELLCOMPLETED")) == QLatin1String("T"))
            colors.FontColor = BgrColor(InactiveTextColor);
    };
    AddTabButton("BtShowAllSites", QStringLiteral("Show All"), 80, [this] { ForceLookup(QStringLiteral("#")); });
    FormCreate();
}

void TFOrigSites::FormShow()
{
    TQVN_Session& s = QVN_Login();
    // Starting from orNone means that closing the dialog in any way other than picking or removing
    // tells the caller to leave the link alone.
    Result = orNone;
    TFPickerBase::FormShow();
    LComment1->setText(s.CurrentHouseName);
    LComment2->setText(SiteLsd);
    // Nothing is edited in this dialog, so the editing buttons go. Delete stays because here it
    // means "remove the link".
    for (TColorSpeedButton* b : {BtInsert, BtCancel, BtPost}) b->hide();
    BtDelete->show();
    AdJustToolBar();
    ForceLookup(s.SiteLookupLSD.trimmed().toUpper(), {QStringLiteral("LSD #")});
    SafeSetFocus(DBGrid);
}

void TFOrigSites::OpenPickList()
{
    TQVN_Session& s = QVN_Login();
    TThinClientDataSet& sites = DM->ThinSites;
    // Only other sites of the same customer qualify, and a site cannot be its own original. For
    // customer 12 and site 345 the filter reads "Cust_UniqueNum = 12 and Site_Uniquenum <> 345".
    // Both keys come from the caller, which must set them before the dialog is shown.
    sites.SetFilter(QStringLiteral("Cust_UniqueNum = %1 and Site_Uniquenum <> %2").arg(CustUniqueNum).arg(SiteUniqueNum));
    sites.SetFiltered(true);
    ThinOpen(&sites, {s.CurrentHouseUniqueNum, QStringLiteral("%") + LastLookup + QStringLiteral("%"),
                      QStringLiteral("%%"), QStringLiteral("T")});
}

// Only an active, uncompleted site can become the original. The test stands before the first
// write, so a refused row leaves the session untouched and Result at orNone.
void TFOrigSites::PickRow()
{
    const TDataSet& sites = DM->ThinSites;
    if (Text(sites, "SITE_STATUS") != QLatin1String("T") || Text(sites, "WELLCOMPLETED") != QLatin1String("F")) Abort();
    TQVN_Session& s = QVN_Login();
    s.PickedOrigLSD = Text(sites, "LSD");
    s.PickedOrigSiteUniqueNum = FieldInt(sites, QStringLiteral("SITE_UNIQUENUM"));
    Result = orPick;
}

TFOrigSites::~TFOrigSites()
{
    // The data module's list is shared: it leaves unfiltered.
    if (DM) {
        DM->ThinSites.SetFiltered(false);
        DM->ThinSites.SetFilter(QString());
    }
}

// Clearing the lookup LSD does no harm to the caller, because BTOrigLSDClick sets it again from
// its own copy once the dialog has closed.
void TFOrigSites::NoPick() { QVN_Login().SiteLookupLSD.clear(); }

void TFOrigSites::BtDeleteClick()
{
    // Only the answer "remove the link": the caller changes its own site, never the row
    // highlighted here.
    TQVN_Session& s = QVN_Login();
    // The earlier original is wiped from the session along with the answer, so no stale LSD or key
    // can be mistaken for a pick.
    s.PickedOrigLSD.clear();
    s.PickedOrigSiteUniqueNum = 0;
    Result = orRemove;
    close();
}

// Like its counterpart in TFSites, it reads the list again at the same position after a failed
// post.
void TFOrigSites::BtPostClick()
{
    TFPickerBase::BtPostClick();
    if (SQLErrorRaised) DM->ThinSites.ReopenKeepPosition();
}
