// Reports about well sites as jobs (rigs, open jobs with directions, active sites per oil
// company) and about the users of the system (the user list, users active since a date,
// the access rights of a warehouse's users).

#include "app/AppError.h"
#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/UsFormats.h"
#include "app/Utils.h"
#include "menu/ReportGuard.h"
#include "menu/StockReportKit.h"
#include "menu/WarehousesMenu.h"
#include "menu/WarehousesMenuRows.h"
#include "platform/ui/ColorSpeedButton.h"
#include "statements/StatementRegistry.h"

#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QPainter>
#include <QPointer>

using namespace StockReportKit;
using namespace WarehousesMenuRows;

namespace {

// Prepares and prints reports on rigs, open jobs, oil company sites and users.
// BuildJobAndUserReports sets the statements, connects buttons to handlers and installs hooks
// through which the ticket printing borrows the open jobs list; the layouts wait for
// EnsureJobAndUserReportLayouts, which each click handler calls first. The job reports then open
// their data and print through OpenAndPrint, while the three user reports call ThinOpen themselves
// and print through PrintNamed. ThinOpenJobs and its layout are shared by two buttons and the
// ticket printing, so its statement can change between uses.
void PrintNamed(TppReport& report, const QString& name)
{
    PrintReport(name, report, QStringLiteral("Tk_UserPrinter"), QStringLiteral("Tk_UserTray"), QStringLiteral("Tk_UserCopies"));
}

// A small square check box bound to one flag column. The user list and the access rights both use
// it, so a change of its 0.16 size affects the spacing worked out in both.
TppDBCheckBox* Mark(TppBand* band, const QString& name, const char* field, double left, double top)
{
    auto* box = band->Add<TppDBCheckBox>(name, left, top, 0.16, 0.16);
    box->DataField = QLatin1String(field);
    return box;
}

/// The picture an expired user's header carries: a red stamp.
QImage ExpiredPicture()
{
    QImage image(160, 48, QImage::Format_ARGB32);
    // A new QImage of a given size has undefined pixels. The fill is what makes the area around
    // the stamp transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(QPen(Qt::red, 4));
    // The pen is 4 wide and reaches 2 to each side of the line. The frame from 3 to 157 across
    // thus covers 1 to 159, and from 3 to 45 down covers 1 to 47, which keeps the whole stroke
    // inside the 160 by 48 picture.
    p.drawRoundedRect(3, 3, 154, 42, 6, 6);
    QFont f(QStringLiteral("Arial"));
    // Sized in pixels because the picture is: a point size would vary with the resolution and
    // might outgrow the frame.
    f.setPixelSize(26);
    f.setBold(true);
    p.setFont(f);
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("EXPIRED"));
    return image;
}

}  // namespace

// Does the work needed before a first click: statements, buttons, the date box, the handler table
// and the printing hooks. No layout is made here, so code that needs a report pointer has to call
// EnsureJobAndUserReportLayouts first.
void TFWarehousesMenu::BuildJobAndUserReports()
{
    TThinClientSocket* socket = Socket();
    // Unlike the product reports' setup, this one also marks the data set read-only and sets
    // RowsToReturn. A missing socket is tolerated: the data set then keeps the connection it has.
    auto setup = [socket](TThinClientDataSet& ds, const char* name, const QString& sql) {
        ds.Name = QLatin1String(name);
        ds.SetSQLText(sql);
        ds.ReadOnly = true;
        ds.RowsToReturn = -1;
        if (socket) ds.SetThinClientSocket(socket);
    };
    setup(ThinRigReport, "ThinRigReport",
          StatementText(QStringLiteral("ThinRigReport")));
    setup(ThinRigReport2, "ThinRigReport2",
          StatementText(QStringLiteral("ThinRigReport2")));
    setup(ThinRigReport21, "ThinRigReport21",
          StatementText(QStringLiteral("ThinRigReport21")));
    // ThinOpenJobs does not go through setup: its statement and RowsToReturn are set here, while
    // its name, socket and ReadOnly are left as they are.
    ThinOpenJobs.SetSQLText(StatementText(QStringLiteral("ThinOpenJobs"), QStringLiteral("HOUSE_NAME_SITE_UNIQUENUM")));
    ThinOpenJobs.RowsToReturn = -1;
    setup(ThinOilCoActiveSites, "ThinOilCoActiveSites",
          StatementText(QStringLiteral("ThinOilCoActiveSites"), QStringLiteral("OIL_CO_LSD")));
    setup(ThinAdminUsers, "ThinAdminUsers",
          StatementText(QStringLiteral("ThinAdminUsers"), QStringLiteral("HOUSE_MUD_NAME_USER_UNIQUENUM")));
    setup(ThinSystemUsers, "ThinSystemUsers",
          StatementText(QStringLiteral("ThinSystemUsers"), QStringLiteral("USER_NO_USER_NAME")));
    setup(ThinUserAccessRights, "ThinUserAccessRights",
          StatementText(QStringLiteral("ThinUserAccessRights"), QStringLiteral("HOUSE_NAME_HOUSE_STATUS_2")));

    // ---- The administration buttons and the system users' date ----
    BTUserReport->SetCaption(QStringLiteral("Print User Report"));
    BTSystemUsers->SetCaption(QStringLiteral("Print System Users"));
    BTUserAccessRights->SetCaption(QStringLiteral(" User Access Rights"));
    // Drops the existing connections from these buttons' clicked signal to this menu before new
    // ones are made. Without it a click could run an earlier slot as well as the report.
    for (TColorSpeedButton* b : {BTUserReport, BTSystemUsers, BTUserAccessRights}) disconnect(b, &TColorSpeedButton::clicked, this, nullptr);
    connect(BTUserReport, &TColorSpeedButton::clicked, this, [this] { RunReportButton(QStringLiteral("BTUserReport"), BTUserReport); });
    connect(BTSystemUsers, &TColorSpeedButton::clicked, this, [this] { RunReportButton(QStringLiteral("BTSystemUsers"), BTSystemUsers); });
    connect(BTUserAccessRights, &TColorSpeedButton::clicked, this,
            [this] { RunReportButton(QStringLiteral("BTUserAccessRights"), BTUserAccessRights); });
    SystemUsersDateCheck = new QDateEdit(BTSystemUsers->parentWidget());
    SystemUsersDateCheck->setObjectName(QStringLiteral("SystemUsersDateCheck"));
    SystemUsersDateCheck->setCalendarPopup(true);
    SystemUsersDateCheck->setDisplayFormat(QStringLiteral("MMM dd, yyyy"));
    // The lowest date doubles as "no date chosen". QDateEdit shows its special value text when it
    // stands on the minimum, and the single space makes the box look blank. BTSystemUsersClick
    // tests against this same minimum, so the two must agree.
    SystemUsersDateCheck->setMinimumDate(QDate(1899, 12, 30));
    SystemUsersDateCheck->setSpecialValueText(QStringLiteral(" "));
    SystemUsersDateCheck->setDate(SystemUsersDateCheck->minimumDate());
    // Without a grid layout the box is still created as a child of the same parent, just not
    // placed in a cell.
    if (auto* grid = qobject_cast<QGridLayout*>(BTSystemUsers->parentWidget()->layout())) grid->addWidget(SystemUsersDateCheck, 3, 1);
    // Hidden until the first click on the system users button asks for a date.
    SystemUsersDateCheck->hide();

    // Files a member function under its button's name. The captured this is no lifetime risk in
    // itself, since the table belongs to the same menu.
    auto bind = [this](const char* button, void (TFWarehousesMenu::*handler)(QObject*)) {
        FReportHandlers[QLatin1String(button)] = [this, handler](QObject* sender) { (this->*handler)(sender); };
    };
    bind("BtRigReport", &TFWarehousesMenu::BtRigReportClick);
    bind("BtRigReport2", &TFWarehousesMenu::BtRigReport2Click);
    bind("BtRigReport21", &TFWarehousesMenu::BtRigReport21Click);
    bind("BTOpenJobs", &TFWarehousesMenu::BTOpenJobsClick);
    bind("BTWhouseOpenJobs", &TFWarehousesMenu::BTWhouseOpenJobsClick);
    bind("BTOilCoSitesReport", &TFWarehousesMenu::BTOilCoSitesReportClick);
    bind("BTUserAccessRights", &TFWarehousesMenu::BTUserAccessRightsClick);
    // These two handlers take no sender and do not fit the pointer type bind expects, so they are
    // wrapped by hand and the sender is dropped.
    FReportHandlers[QStringLiteral("BTUserReport")] = [this](QObject*) { BTUserReportClick(); };
    FReportHandlers[QStringLiteral("BTSystemUsers")] = [this](QObject*) { BTSystemUsersClick(); };

    // The print of a ticket's open job (the ticket printing's hook) uses this list and layout.
    TPrintingHooks& hooks = PrintingHooks();
    // The hooks are reached through PrintingHooks() and may still be called after this menu is
    // gone. QPointer turns null when the menu is destroyed, and each hook tests it: the text comes
    // back empty, the count as 0 and the report as null.
    const QPointer<TFWarehousesMenu> self(this);
    // The lines are joined with line breaks into one string, which fits what SetOpenJobsSQL takes.
    // A caller can keep this text, put in its own and hand the old one back afterwards.
    hooks.OpenJobsSQL = [self] { return self ? self->ThinOpenJobs.SQL().join(QLatin1Char('\n')) : QString(); };
    hooks.SetOpenJobsSQL = [self](const QString& sql) {
        if (!self) return;
        // The ticket's text has a parameter more than the list's: both ways they are read again.
        self->ThinOpenJobs.Params().Clear();
        self->ThinOpenJobs.SetSQLText(sql);
    };
    hooks.OpenOpenJobs = [self](const QVariantList& values) {
        // The condition reads as (self && ThinOpen(...)) ? count : 0, so a missing menu or an open
        // that returns false both give 0 records.
        return self && ThinOpen(&self->ThinOpenJobs, values) ? self->ThinOpenJobs.RecordCount() : 0;
    };
    hooks.OpenJobsReport = [self]() -> TppReport* {
        if (!self) return nullptr;
        // A ticket may be printed before one of this menu's report buttons was used, so the
        // layouts are made here if they are still missing.
        self->EnsureJobAndUserReportLayouts();
        // The caller gets a plain pointer to use, while the menu keeps ownership and deletes the
        // report.
        return self->ppReportOpenJobs.get();
    };
}

// The rig, open jobs, oil company sites and user reports' layouts, made when one of them
// first prints: a login does not pay for them.
void TFWarehousesMenu::EnsureJobAndUserReportLayouts()
{
    // One pointer stands for the whole set: ppThinRigReport is the first made, and once it exists
    // nothing below runs again. A new layout has to be built in this same pass, and the check must
    // stay on a report that is made here.
    if (ppThinRigReport) return;
    auto mudName = [this](TppComponent* s, QString& t) { ppLabel171GetText(s, t); };
    auto houseName = [this](TppComponent* s, QString& t) { ppLabel186GetText(s, t); };

    // ---- Rig reports ----
    struct TRigColumn {
        const char* caption;
        const char* field;
        double left, width;
        const char* format;
    };
    // Builds one rig report from tables of groups and columns, so the three differ in data and not
    // in code. The report is stored in the menu's own pointer, and the returned one merely lets
    // the caller add to it. The name is the prefix of the component names, for instance
    // "ppThinRigReportCaption1".
    auto rigReport = [&](std::unique_ptr<TppReport>& report, const char* name, TThinClientDataSet& data, const char* title,
                         bool withHouse, std::initializer_list<const char*> groups, std::initializer_list<TRigColumn> columns) {
        report = NewReport(name, FStockPipelines, &data);
        TppReport& r = *report;
        const QString n = QLatin1String(name);
        TppBand* h = r.HeaderBand();
        h->Height = 1.0;
        Label(h, n + QStringLiteral("Title"), QLatin1String(title), 0, 0, 4.5, Font(14, true));
        Label(h, n + QStringLiteral("MudName"), QString(), 0, 0.3, 4.5, Font(10, true))->OnGetText = mudName;
        // The third report is built without this line because it prints a warehouse on each row
        // instead.
        if (withHouse) Label(h, n + QStringLiteral("HouseName"), QString(), 0, 0.5, 4.5, Font(10, true))->OnGetText = houseName;
        PrintedUserPage(this, r, h);
        // Captions, groups and fields are each numbered from 1, hence the resets of i. Caption 3
        // and Field 3 therefore come from the same table row and share left edge and width.
        int i = 0;
        for (const TRigColumn& c : columns)
            Label(h, n + QStringLiteral("Caption") + QString::number(++i), QLatin1String(c.caption), c.left, 0.78, c.width,
                  Font(8, true));
        i = 0;
        // Neither header nor footer: these groups print nothing of their own. Their order in the
        // table is their nesting order, outermost first.
        for (const char* g : groups)
            r.AddGroup(n + QStringLiteral("Group") + QString::number(++i), QLatin1String(g), false, false);
        TppBand* d = r.DetailBand();
        d->Height = 0.18;
        i = 0;
        for (const TRigColumn& c : columns)
            Field(d, n + QStringLiteral("Field") + QString::number(++i), QLatin1String(c.field), c.left, 0, c.width,
                  QLatin1String(c.format));
        VersionFooter(this, r);
        return &r;
    };
    TppReport* rig = rigReport(ppThinRigReport, "ppThinRigReport", ThinRigReport, "Rig Report by WC / LSD", true,
                               {"LSD", "RIG", "DATE_COMPLETED", "DATE_STARTED"},
                               {{"Mud Company", "MUD_NAME", 0.75, 1.75, ""},
                                {"Well Site Info", "LSD", 2.55, 1.2, ""},
                                {"", "WELLNAME", 3.8, 1.2, ""},
                                {"", "RIG", 5.05, 1.1, ""},
                                {"Spud Date", "DATE_STARTED", 6.2, 0.8, "mmm dd, yyyy"},
                                {"Completed", "DATE_COMPLETED", 7.05, 0.8, "mmm dd, yyyy"}});
    // The first column of this report starts at 0.75, and this fixed text fills the gap before it,
    // so each line reads "INVOICED TO" followed by the mud company. It is the only addition made
    // outside the shared builder.
    Label(rig->DetailBand(), QStringLiteral("ppRigInvoicedTo"), QStringLiteral("INVOICED TO"), 0, 0, 0.75, Font(7));
    rigReport(ppThinRigReport2, "ppThinRigReport2", ThinRigReport2, "Rig Report by Rig / Date", true,
              {"RIG", "DATE_COMPLETED", "DATE_STARTED", "CUST_NAME", "LSD"},
              {{"RIG", "RIG", 0, 1.3, ""},
               {"LSD", "LSD", 1.35, 1.6, ""},
               {"OIL CO", "CUST_NAME", 3.0, 2.3, ""},
               {"Spud Date", "DATE_STARTED", 5.4, 1.0, "mmm dd, yyyy"},
               {"Completed", "DATE_COMPLETED", 6.5, 1.0, "mmm dd, yyyy"}});
    // Its rows can name different warehouses, so WAREHOUSE_NAME is both a column and the innermost
    // group here.
    rigReport(ppThinRigReport21, "ppThinRigReport21", ThinRigReport21, "Rig Report by Rig / Date", false,
              {"RIG", "LSD", "DATE_COMPLETED", "DATE_STARTED", "MUD_NAME", "WAREHOUSE_NAME"},
              {{"RIG", "RIG", 0, 1.1, ""},
               {"LSD", "LSD", 1.15, 1.5, ""},
               {"CUSTOMER", "MUD_NAME", 2.7, 1.8, ""},
               {"WAREHOUSE", "WAREHOUSE_NAME", 4.55, 1.4, ""},
               {"Spud Date", "DATE_STARTED", 6.0, 0.85, "mmm dd, yyyy"},
               {"Completed", "DATE_COMPLETED", 6.9, 0.85, "mmm dd, yyyy"}});

    // ---- ppReportOpenJobs ----
    {
        // Used by both open jobs buttons and, through the hook, by the ticket printing. A change
        // to this layout shows in all three, and the fields have to exist in the list's statement
        // as well as in the ticket's.
        ppReportOpenJobs = NewReport("ppReportOpenJobs", FStockPipelines, &ThinOpenJobs);
        TppReport& r = *ppReportOpenJobs;
        TppBand* h = r.HeaderBand();
        h->Height = 0.55;
        TppLabel* title = Label(h, QStringLiteral("ppLabel281"), QStringLiteral("Open Jobs "), 0, 0, 6.5, Font(13, true));
        // The title passes through ppLabel281GetText on each print, since one layout serves
        // different callers; "Open Jobs " is its starting text.
        title->OnGetText = [this](TppComponent* s, QString& t) { ppLabel281GetText(s, t); };
        PrintedUserPage(this, r, h);
        TppGroup* g = r.AddGroup(QStringLiteral("ppGroupOpenJobsHouse"), QStringLiteral("HOUSE_NAME"), true, false);
        g->HeaderBand->Height = 0.28;
        Field(g->HeaderBand, QStringLiteral("ppOpenJobsHouseName"), QStringLiteral("HOUSE_NAME"), 0, 0.04, 5, {},
              TppAlignment::Left, Font(11, true));
        TppBand* d = r.DetailBand();
        d->Height = 1.45;
        // The directions and the hazard text are stretching memos, so a job's block must be able
        // to grow beyond 1.45.
        d->Dynamic = true;
        // Places a bold caption and its field side by side: the caption at l, 0.95 wide, and the
        // field at l + 1.0. With a width of 1.5 a pair ends at l + 2.5, which leaves 0.1 before
        // the next column at 2.6 or 5.2. Names are made from the caption or field plus ten times
        // l: "MUD COMPANY" at 0 gives ppOJLMUDCOMPANY0 and ppOJMUD_NAME0. The field is returned so
        // that a text handler can be attached.
        auto pair = [d](const char* caption, const char* field, double l, double t, double w) {
            Label(d, QStringLiteral("ppOJL") + QString::fromLatin1(caption).remove(u' ') + QString::number(int(l * 10)),
                  QLatin1String(caption), l, t, 0.95, Font(8, true));
            return Field(d, QStringLiteral("ppOJ") + QLatin1String(field) + QString::number(int(l * 10)), QLatin1String(field),
                         l + 1.0, t, w);
        };
        pair("LSD", "LSD", 0, 0.05, 1.5);
        pair("WELLNAME", "WELLNAME", 2.6, 0.05, 1.5);
        pair("RIG", "RIG", 5.2, 0.05, 1.5);
        pair("COMPANY", "CUST_NAME", 0, 0.25, 1.5);
        pair("ENGINEER", "ENGINEER", 2.6, 0.25, 1.5);
        pair("PHONE", "ENGINEERPHONE", 5.2, 0.25, 1.5);
        pair("MUD COMPANY", "MUD_NAME", 0, 0.45, 1.5);
        pair("MUDMAN", "MUDMAN", 2.6, 0.45, 1.5);
        pair("PHONE", "MUDMANPHONE", 5.2, 0.45, 1.5);
        // Gel type, spud date and forklift go through text handlers, so what prints may differ
        // from the raw column value.
        pair("GEL TYPE", "GELTYPE", 0, 0.65, 1.5)->OnGetText = [this](TppComponent* s, QString& t) { ppDBText256GetText(s, t); };
        pair("SPUD", "DATE_STARTED", 2.6, 0.65, 1.5)->OnGetText = [this](TppComponent* s, QString& t) {
            ppDBText255GetText(s, t);
        };
        pair("FORKLIFT", "FORKLIFT", 5.2, 0.65, 1.5)->OnGetText = [this](TppComponent* s, QString& t) {
            ppDBText254GetText(s, t);
        };
        Label(d, QStringLiteral("ppOJLDirections"), QStringLiteral("DIRECTIONS"), 0, 0.87, 0.95, Font(8, true));
        auto* directions = d->Add<TppDBMemo>(QStringLiteral("ppDBMemoDirections"), 1.0, 0.87, 6.5, 0.18);
        directions->DataField = QStringLiteral("DIRECTIONS");
        directions->Font = Font();
        directions->Stretch = true;
        auto* region = d->Add<TppRegion>(QStringLiteral("ppRegion2"), 0, 1.1, 7.5, 0.3);
        // The handler sits on the region, and caption and memo are put into it further down, so
        // one decision covers both.
        region->OnPrint = [this](TppComponent* s) { ppRegion2Print(s); };
        TppLabel* safety = Label(d, QStringLiteral("ppOJLSafety"), QStringLiteral("Safety / Hazard"), 0, 1.12, 1.0, Font(8, true));
        auto* hazard = d->Add<TppDBMemo>(QStringLiteral("ppDBMemoSafety_Hazard"), 1.0, 1.12, 6.5, 0.18);
        hazard->DataField = QStringLiteral("SAFETY_HAZARD");
        hazard->Font = Font();
        hazard->Stretch = true;
        d->PutInRegion(region, safety);
        d->PutInRegion(region, hazard);
        VersionFooter(this, r);
    }
    // ---- ppThinOilCoActiveSites ----
    {
        ppThinOilCoActiveSites = NewReport("ppThinOilCoActiveSites", FStockPipelines, &ThinOilCoActiveSites);
        TppReport& r = *ppThinOilCoActiveSites;
        TppBand* h = r.HeaderBand();
        h->Height = 0.75;
        // The 120 days are just words in the title. Nothing in this layout filters by date; the
        // rows are those the statement returns, so a change of the period there needs a change of
        // this text too.
        Label(h, QStringLiteral("ppOilCoTitle"), QStringLiteral("Oil Co's Active Sites started within last 120 days Report"), 0,
              0, 5.0, Font(12, true));
        PrintedUserPage(this, r, h);
        Captions(h, 0.55, {{"ppOilCoCaption", "Oil Company", 0, 2.4}, {"ppOilCoLsd", "LSD", 2.45, 1.6},
                           {"ppOilCoSpud", "spud", 4.1, 1.0}, {"ppOilCoMud", "Mud Company", 5.15, 2.3}});
        TppGroup* g = r.AddGroup(QStringLiteral("ppGroupOilCo"), QStringLiteral("OIL_CO"), false, false);
        (void)g;
        TppBand* d = r.DetailBand();
        d->Height = 0.18;
        Field(d, QStringLiteral("ppOilCoName"), QStringLiteral("OIL_CO"), 0, 0, 2.4);
        Field(d, QStringLiteral("ppOilCoLsdField"), QStringLiteral("LSD"), 2.45, 0, 1.6);
        Field(d, QStringLiteral("ppOilCoStarted"), QStringLiteral("DATE_STARTED"), 4.1, 0, 1.0, QStringLiteral("mmm dd, yyyy"));
        Field(d, QStringLiteral("ppOilCoMudName"), QStringLiteral("MUD_NAME"), 5.15, 0, 2.3);
        VersionFooter(this, r);
    }
    // ---- ppAdminUsersReport ----
    {
        // The widest layout here: the Logon column starts at 8.55 and ends at 9.95, while the
        // other reports stay within 8. It is also the one call in these reports that passes
        // NewReport a fourth argument.
        ppAdminUsersReport = NewReport("ppAdminUsersReport", FStockPipelines, &ThinAdminUsers, true);
        TppReport& r = *ppAdminUsersReport;
        // BTUserReportClick prints without testing whether the open gave rows, and this setting
        // lets the report come out even then.
        r.PrintWhenEmpty = true;
        TppBand* h = r.HeaderBand();
        h->Height = 0.45;
        Label(h, QStringLiteral("ppLabel301"), QString(), 0, 0, 5, Font(14, true))->OnGetText =
            [this](TppComponent* s, QString& t) { ppLabel301GetText(s, t); };
        PrintedUserPage(this, r, h);
        r.AddGroup(QStringLiteral("ppGroupAdminHouseMud"), QStringLiteral("HOUSE_MUD_NAME"), false, false);
        // Only the inner group has a header band. It carries the name of the outer group as well
        // as the label that ppLabel302GetText fills, so both are seen together above the users.
        TppGroup* g = r.AddGroup(QStringLiteral("ppGroupAdminIsWarehouse"), QStringLiteral("IS_WAREHOUSE"), true, false);
        TppBand* gh = g->HeaderBand;
        gh->Height = 0.5;
        Field(gh, QStringLiteral("ppAdminHouseMudName"), QStringLiteral("HOUSE_MUD_NAME"), 0, 0.02, 4, {}, TppAlignment::Left,
              Font(10, true));
        Label(gh, QStringLiteral("ppLabel302"), QStringLiteral("Warehouse"), 4.1, 0.02, 1.5, Font(10, true))->OnGetText =
            [this](TppComponent* s, QString& t) { ppLabel302GetText(s, t); };
        Captions(gh, 0.3, {{"ppAdminUser", "User", 0, 1.0}, {"ppAdminPassword", "Password", 1.05, 1.0},
                           {"ppAdminFullName", "Full Name", 2.1, 2.4}});
        // The two arrays are read with the same index: "S" at index 4 belongs to
        // IS_CANADDSERVICES. An entry added to or moved in one needs the same change in the other,
        // and the loop bound of 9 has to follow.
        const char* marks[] = {"WH", "W", "M", "SA", "S", "P", "V", "L", "WE"};
        const char* flags[] = {"IS_WAREHOUSE_ACCESS", "IS_WAREHOUSE", "IS_MUDCOMPANY", "IS_SUBADMIN", "IS_CANADDSERVICES",
                               "IS_PURCHASEORDER", "IS_CANEDITPRODUCTVALUES", "IS_CANCORRECTLSDS", "IS_WEB"};
        TppBand* d = r.DetailBand();
        d->Height = 0.18;
        Field(d, QStringLiteral("ppAdminUserName"), QStringLiteral("USER_NAME"), 0, 0, 1.0);
        Field(d, QStringLiteral("ppAdminUserPassword"), QStringLiteral("USER_PASSWORD"), 1.05, 0, 1.0);
        Field(d, QStringLiteral("ppAdminUserFullName"), QStringLiteral("USER_FULLNAME"), 2.1, 0, 2.4);
        // Captions go to the group header and boxes to the detail, 0.3 apart. Index 4 puts its
        // caption at 4.6 + 4 * 0.3 = 5.8 and its box at 5.82. The ninth caption starts at 7.0 and
        // ends at 7.3; a tenth would end at 7.6 and run into "Last Ticket" at 7.4.
        for (int i = 0; i < 9; ++i) {
            Label(gh, QStringLiteral("ppAdminMarkCaption") + QLatin1String(marks[i]), QLatin1String(marks[i]), 4.6 + i * 0.3,
                  0.3, 0.3, Font(8, true));
            Mark(d, QStringLiteral("ppAdminMark") + QLatin1String(marks[i]), flags[i], 4.62 + i * 0.3, 0.01);
        }
        Label(gh, QStringLiteral("ppAdminLastTicketCaption"), QStringLiteral("Last Ticket"), 7.4, 0.3, 1.1, Font(8, true));
        Label(gh, QStringLiteral("ppAdminLogonCaption"), QStringLiteral("Logon"), 8.55, 0.3, 1.4, Font(8, true));
        Field(d, QStringLiteral("ppAdminLastTicket"), QStringLiteral("LAST_TICKET_DATE"), 7.4, 0, 1.1, QStringLiteral("dd-mmm-yy"));
        Field(d, QStringLiteral("ppAdminLastLogon"), QStringLiteral("LAST_LOGON"), 8.55, 0, 1.4, QStringLiteral("dd-mmm-yy hh:mm"));
        VersionFooter(this, r);
    }
    // ---- ppReportSystemUsers ----
    {
        ppReportSystemUsers = NewReport("ppReportSystemUsers", FStockPipelines, &ThinSystemUsers);
        TppReport& r = *ppReportSystemUsers;
        TppBand* h = r.HeaderBand();
        h->Height = 0.75;
        Label(h, QStringLiteral("ppSystemUsersTitle"), QString(), 0, 0, 5, Font(13, true))->OnGetText =
            [this](TppComponent*, QString& t) {
                // The date is read from the box while the title prints, not kept from the click.
                // The box must therefore hold the chosen day until printing is done.
                t = QStringLiteral("System Users as of ") + UsDateText(SystemUsersDateCheck->date());
            };
        PrintedUserPage(this, r, h);
        // Under the "Printed" block: its page line ran over "Last Date On".
        Captions(h, 0.55, {{"ppSysCompany", "MudCo / WHouse", 0, 2.2}, {"ppSysLogin", "Login Name", 2.25, 1.2},
                           {"ppSysFullName", "Full Name", 3.5, 2.2}, {"ppSysLastOn", "Last Date On", 5.75, 1.4},
                           {"ppSysCountCaption", "#", 7.2, 0.3, true}});
        r.AddGroup(QStringLiteral("ppGroupSystemUsersCompany"), QStringLiteral("COMPANY"), false, false);
        TppBand* d = r.DetailBand();
        d->Height = 0.18;
        Field(d, QStringLiteral("ppSysCompanyField"), QStringLiteral("COMPANY"), 0, 0, 2.2);
        Field(d, QStringLiteral("ppSysUserName"), QStringLiteral("USER_NAME"), 2.25, 0, 1.2);
        Field(d, QStringLiteral("ppSysUserFullName"), QStringLiteral("USER_FULLNAME"), 3.5, 0, 2.2);
        Field(d, QStringLiteral("ppSysLastDateTimeOn"), QStringLiteral("LASTDATETIMEON"), 5.75, 0, 1.4,
              QStringLiteral("dd mmm yyyy  hh:mm:ss"));
        // Counts the printed users in the detail band, under the "#" caption. USER_NAME is just
        // the column it counts on, and no group is set for it.
        auto* count = d->Add<TppDBCalc>(QStringLiteral("ppSysCount"), 7.2, 0, 0.3, 0.18);
        count->DataField = QStringLiteral("USER_NAME");
        count->DBCalcType = TppDBCalcType::Count;
        count->TextAlignment = TppAlignment::Right;
        count->Font = Font();
        VersionFooter(this, r);
    }
    // ---- ppReportThinUserAccessRights ----
    {
        ppReportThinUserAccessRights = NewReport("ppReportThinUserAccessRights", FStockPipelines, &ThinUserAccessRights);
        TppReport& r = *ppReportThinUserAccessRights;
        TppBand* h = r.HeaderBand();
        h->Height = 0.55;
        Label(h, QStringLiteral("ppAccessTitle"), QStringLiteral("Warehouse User Access Rights"), 0, 0, 4.5, Font(13, true));
        // House name in the page header, taken from the data: the report is opened for one house,
        // so one heading fits the rows.
        Field(h, QStringLiteral("ppAccessHouseName"), QStringLiteral("HOUSE_NAME"), 0, 0.28, 4.5, {}, TppAlignment::Left,
              Font(10, true));
        PrintedUserPage(this, r, h);
        r.AddGroup(QStringLiteral("ppGroupAccessCreate"), QStringLiteral("CREATE_TICKETS"), false, false);
        // The middle one of three nested groups and the only one with a header. Each user gets one
        // block of rights, and the detail rows below list the mud companies.
        TppGroup* user = r.AddGroup(QStringLiteral("ppGroupAccessUser"), QStringLiteral("USER_NAME"), true, false);
        r.AddGroup(QStringLiteral("ppGroupAccessFullName"), QStringLiteral("USER_FULLNAME"), false, false);
        TppBand* gh = user->HeaderBand;
        gh->Name = QStringLiteral("ppGroupHeaderBand65");
        gh->Height = 0.78;
        // The two band events bracket each user's header, and the detail band has an AfterPrint
        // handler of its own. They run for every band printed, so what they do must hold for a
        // report of many users.
        gh->BeforePrint = [this](TppBand* b) { ppGroupHeaderBand65BeforePrint(b); };
        gh->AfterPrint = [this](TppBand* b) { ppGroupHeaderBand65AfterPrint(b); };
        Field(gh, QStringLiteral("ppAccessUserName"), QStringLiteral("USER_NAME"), 0, 0.05, 1.3, {}, TppAlignment::Left,
              Font(10, true));
        Field(gh, QStringLiteral("ppDBText308"), QStringLiteral("USER_FULLNAME"), 1.35, 0.05, 1.6, {}, TppAlignment::Left,
              Font(10, true))
            ->OnGetText = [this](TppComponent* s, QString& t) { ppDBText308GetText(s, t); };
        auto* expired = gh->Add<TppImage>(QStringLiteral("ppImageExpired"), 3.0, 0.02, 0.8, 0.24);
        // Drawn once, when the layout is made, and used for every user's header. The frame of 0.8
        // by 0.24 has the same proportions as the 160 by 48 picture, so the stamp is not
        // distorted.
        expired->Picture = ExpiredPicture();
        Label(gh, QStringLiteral("ppLabelCanCreateTicketsFor1"), QStringLiteral("Can create tickets for"), 0, 0.3, 2.0,
              Font(8, true));
        // One right: two lines of caption and the flag column behind its check box. The caption is
        // split by hand because a column is just 0.8 wide.
        struct TRight {
            const char *top, *bottom, *field;
        };
        const TRight rights[] = {{"Sub", "Admin", "IS_SUBADMIN"},
                                 {"Create TT", "Services", "IS_CANADDTRUCKINGSERVICES"},
                                 {"Correct", "LSD's", "IS_CANCORRECTLSDS"},
                                 {"Set Date", "Posted", "IS_CANSETDATEPOSTED"},
                                 {"Edit Prod", "Values", "IS_CANEDITPRODUCTVALUES"}};
        // Two regions hold the rights, the upper caption line in the first and the lower line with
        // the check boxes in the second. Both start at 3.0 and are 4.0 wide, exactly five columns
        // of 0.8; a sixth right would fall outside them.
        auto* row1 = gh->Add<TppRegion>(QStringLiteral("ppRegionUserAccessRights1"), 3.0, 0.3, 4.0, 0.2);
        auto* row2 = gh->Add<TppRegion>(QStringLiteral("ppRegionUserAccessRights2"), 3.0, 0.5, 4.0, 0.26);
        int i = 0;
        for (const TRight& right : rights) {
            // The position uses i before it is raised and the name uses it after. The third right
            // has i = 2, so it stands at 3.0 + 1.6 = 4.6, is named with "3" and has its box at 4.6
            // + 0.56 = 5.16.
            const double left = 3.0 + i * 0.8;
            const QString n = QString::number(++i);
            gh->PutInRegion(row1, Label(gh, QStringLiteral("ppAccessRightTop") + n, QLatin1String(right.top), left, 0.3, 0.78,
                                        Font(7, true)));
            gh->PutInRegion(row2, Label(gh, QStringLiteral("ppAccessRightBottom") + n, QLatin1String(right.bottom), left, 0.48,
                                        0.55, Font(7, true)));
            gh->PutInRegion(row2, Mark(gh, QStringLiteral("ppAccessRightMark") + n, right.field, left + 0.56, 0.48));
        }
        Label(gh, QStringLiteral("ppAccessMudCaption"), QStringLiteral("Mud Company"), 0.2, 0.58, 1.5, Font(8, true));
        TppBand* d = r.DetailBand();
        d->Height = 0.18;
        d->AfterPrint = [this](TppBand* b) { ppDetailBand37AfterPrint(b); };
        Field(d, QStringLiteral("ppAccessMudName"), QStringLiteral("MUD_NAME"), 0.2, 0, 2.6);
        Label(d, QStringLiteral("ppLabellLastLogon"), QStringLiteral("Last Logon :"), 3.0, 0, 0.8, Font(8, true));
        Field(d, QStringLiteral("ppDBTextLastLogon"), QStringLiteral("LASTDATETIMEON"), 3.8, 0, 1.6,
              QStringLiteral("mmm dd,yyyy HH:mm AM/PM"));
        VersionFooter(this, r);
    }
}

// The layouts must exist before the call that dereferences ppThinRigReport, hence the first line;
// after the first time it returns at once. The guard then covers open and print, and a refused
// click ends without a message.
void TFWarehousesMenu::BtRigReportClick(QObject* sender)
{
    EnsureJobAndUserReportLayouts();
    const TReportGuard guard(this, sender);
    if (!guard) return;
    const TQVN_Session& s = QVN_Login();
    // The values are passed by position, mud company before house. The report by rig and date uses
    // the same pair.
    OpenAndPrint(ThinRigReport, {s.CurrentMudUniqueNum, s.CurrentHouseUniqueNum}, *ppThinRigReport,
                 QStringLiteral("RigReportByWCLSD"), QStringLiteral("Nothing to Print"));
}

void TFWarehousesMenu::BtRigReport2Click(QObject* sender)
{
    EnsureJobAndUserReportLayouts();
    const TReportGuard guard(this, sender);
    if (!guard) return;
    const TQVN_Session& s = QVN_Login();
    OpenAndPrint(ThinRigReport2, {s.CurrentMudUniqueNum, s.CurrentHouseUniqueNum}, *ppThinRigReport2,
                 QStringLiteral("RigReportByRigSpud"), QStringLiteral("Nothing to Print"));
}

void TFWarehousesMenu::BtRigReport21Click(QObject* sender)
{
    EnsureJobAndUserReportLayouts();
    const TReportGuard guard(this, sender);
    if (!guard) return;
    const TQVN_Session& s = QVN_Login();
    // This statement takes the user as its first value, ahead of the mud company and house, so the
    // list cannot be copied from the other two rig reports.
    OpenAndPrint(ThinRigReport21, {s.UserUniqueNum, s.CurrentMudUniqueNum, s.CurrentHouseUniqueNum}, *ppThinRigReport21,
                 QStringLiteral("RigReportByRigCustWhSpud"), QStringLiteral("Nothing to Print"));
}

void TFWarehousesMenu::BTOpenJobsClick(QObject* sender)
{
    EnsureJobAndUserReportLayouts();
    const TReportGuard guard(this, sender);
    if (!guard) return;
    const TQVN_Session& s = QVN_Login();
    // Three values suit the list's own statement, and the ticket's text needs one more. Whoever
    // swapped in that text through the hooks has to put the list's text back before this button is
    // used.
    OpenAndPrint(ThinOpenJobs, {s.UserUniqueNum, s.CurrentMudUniqueNum, ReportHouseParameter()}, *ppReportOpenJobs,
                 QStringLiteral("OpenJobsReport"), QStringLiteral("Nothing to Print"));
}

// Prints the same list and layout as BTOpenJobsClick but is tied to the house of the login: the
// mud company is not taken from the session, and the house comes straight from it instead of from
// ReportHouseParameter.
void TFWarehousesMenu::BTWhouseOpenJobsClick(QObject* sender)
{
    EnsureJobAndUserReportLayouts();
    const TReportGuard guard(this, sender);
    if (!guard) return;
    HideGrids();
    const TQVN_Session& s = QVN_Login();
    OpenAndPrint(ThinOpenJobs, {s.UserUniqueNum, -1, s.CurrentHouseUniqueNum}, *ppReportOpenJobs,
                 QStringLiteral("WarehouseOpenJobsReport"), QStringLiteral("Nothing to Print"));
}

// The statement takes no values, so the list does not depend on the login's house or mud company.
void TFWarehousesMenu::BTOilCoSitesReportClick(QObject* sender)
{
    EnsureJobAndUserReportLayouts();
    const TReportGuard guard(this, sender);
    if (!guard) return;
    HideGrids();
    // A failure reaches the user (the report frame shows the error's text).
    OpenAndPrint(ThinOilCoActiveSites, {}, *ppThinOilCoActiveSites, QStringLiteral("OilCoActiveSitesReport"),
                 QStringLiteral("Nothing to Print"));
}

void TFWarehousesMenu::BTUserAccessRightsClick(QObject* sender)
{
    EnsureJobAndUserReportLayouts();
    const TReportGuard guard(this, sender);
    if (!guard) return;
    // The house name in the print's name comes from the opened data, so it can be read only after
    // ThinOpen has succeeded. A house called North prints as "North-UserAccessRights". If the open
    // returns false the click ends without a message, unlike the job reports.
    if (ThinOpen(&ThinUserAccessRights, {QVN_Login().CurrentHouseUniqueNum, QStringLiteral("%")}))
        PrintNamed(*ppReportThinUserAccessRights, Txt(&ThinUserAccessRights, "HOUSE_NAME") + QStringLiteral("-UserAccessRights"));
}

// Takes no guard and asks for no rows: the result of the open is not tested, and the report is set
// to print when empty. The stamp of the current time in the name tells one run from another.
void TFWarehousesMenu::BTUserReportClick()
{
    EnsureJobAndUserReportLayouts();
    ThinOpen(&ThinAdminUsers, {});
    // The view returns the users in no order, and the report starts a group at every change
    // of name: brought together here, each warehouse or mud company heads one group.
    if (ThinAdminUsers.Active()) ThinAdminUsers.SortByField(QStringLiteral("HOUSE_MUD_NAME"), false);
    PrintNamed(*ppAdminUsersReport, QStringLiteral("QVNUsersReport") + ReportStamp(QDateTime::currentDateTime()));
}

// Works in two clicks. The first shows the date box, finds it on its minimum date and returns.
// After the user picks a day, the next click opens the users for that day, prints them and puts
// the box back to blank and hidden, ready for the next round.
void TFWarehousesMenu::BTSystemUsersClick()
{
    EnsureJobAndUserReportLayouts();
    SystemUsersDateCheck->show();
    const QDate day = SystemUsersDateCheck->date();
    // Still on the minimum date means that no day was chosen, so the box stays open and nothing is
    // asked of the server.
    if (day <= SystemUsersDateCheck->minimumDate()) return;
    // When the open returns false the chosen day stays in the box and the box stays visible, so
    // another day can be tried at once.
    if (!ThinOpen(&ThinSystemUsers, {UsDateText(day)})) return;
    PrintNamed(*ppReportSystemUsers, QStringLiteral("QVNUsersHistoryReport") + ReportStamp(QDateTime::currentDateTime()));
    // Comes after the print because the report's title reads this box. Reset earlier, the title
    // would show the minimum date instead of the chosen day.
    SystemUsersDateCheck->setDate(SystemUsersDateCheck->minimumDate());
    SystemUsersDateCheck->hide();
}
