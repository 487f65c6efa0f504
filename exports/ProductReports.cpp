/*
 * Runs the product report window for customers and, with the Supplier flag set, for suppliers; the
 * same members then hold the other statement's data. The lookup box fills the customer list, a row
 * of it fills the address labels and may open a product list, and a print combines both with the
 * dates and options. Options live in the registry as "T" or "F", and the print reads most of them
 * from there and not from the boxes, so each change has to be stored at once. The constructor
 * builds window and reports once, FormShow loads the state and takes over session flags, and
 * FormClose gives them back.
 */
#include "exports/ProductReports.h"

#include "app/DataRoutines.h"
#include "app/ExportRegistry.h"
#include "app/FormRegistry.h"
#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/TicketTools.h"
#include "app/UsFormats.h"
#include "app/Utils.h"
#include "exports/TextFileExport.h"
#include "menu/LookupKeystroke.h"
#include "menu/ReportGuard.h"
#include "menu/StockReportKit.h"
#include "menu/WarehousesMenu.h"
#include "platform/report/DBPipeline.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "statements/StatementRegistry.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace qvn::report;
using namespace StockReportKit;

namespace {

QString Setting(const char* name) { return ReadRegistryString(QLatin1String(name)); }

// Control characters become blanks so that a text prints on one line: "Mud", CR, LF, "bag" turns
// into "Mud", two blanks, "bag". The second trim is needed because control characters at the ends
// may have become blanks only in the loop.
QString Clean(QString text)
{
    text = text.trimmed();
    for (QChar& c : text)
        if (c.unicode() < 32) c = QLatin1Char(' ');
    return text.trimmed();
}

// The C locale keeps the month names English whatever the system language is.
QString LongDate(const QDate& d) { return QLocale::c().toString(d, QStringLiteral("MMM dd, yyyy")); }

}  // namespace

// The order matters: the data sets get their statements, the data sources are tied to them, and
// only then are the grids and reports built on top. Supplier is fixed here for the life of the
// form and is read by nearly every method below.
TFCustomer_Products::TFCustomer_Products(QWidget* owner, bool supplier)
    : TFBase(supplier ? QStringLiteral("FSupplier_Products") : QStringLiteral("FCustomer_Products"), owner), Supplier(supplier)
{
    setWindowTitle(supplier ? QStringLiteral("Supplier Received Products Report") : QStringLiteral("Customer bought Products Report"));
    BtName->SetCaption(supplier ? QStringLiteral("Supplier Products") : QStringLiteral("Customer Products"));
    BtPrint->SetCaption(supplier ? QStringLiteral("Print Received Products Report") : QStringLiteral("Print Bought Products Report"));
    TThinClientSocket* socket = ExportSocket();
    // The supplier's statements go into the members named after the customer's, so all later code
    // works on one set of members. Only the parameter lists differ, and the callers choose those
    // by Supplier.
    const struct {
        TThinClientDataSet* ds;
        const char* name;
    } sets[] = {
        {&ThinProduct_By_Cust_Site_MudCo,
         supplier ? "ThinProduct_By_Supp_Site_MudCo" : "ThinProduct_By_Cust_Site_MudCo"},
        {&ThinWarehouse_Cust_Mudcos, supplier ? "ThinWarehouse_Supp_Mudcos" : "ThinWarehouse_Cust_Mudcos"},
        {&ThinWarehouse_Cust_Products, supplier ? "ThinWarehouse_Supp_Products" : "ThinWarehouse_Cust_Products"},
        {&ThinTicket, "ThinTicket"},
    };
    for (const auto& s : sets) {
        s.ds->Name = QLatin1String(s.name);
        s.ds->ReadOnly = true;
        // The statement is looked up by the name of the data set, so Name has to be set first.
        s.ds->SetSQLText(StatementText(s.ds->Name));
        if (socket) s.ds->SetThinClientSocket(socket);
    }
    DSThinWarehouse_Cust_Mudcos.SetDataSet(&ThinWarehouse_Cust_Mudcos);
    DSThinWarehouse_Cust_Products.SetDataSet(&ThinWarehouse_Cust_Products);
    BuildWindow();
    BuildReports();
}

TFCustomer_Products::~TFCustomer_Products() = default;

// Creates the widgets first and connects their handlers at the end, so that setting them up stores
// nothing in the registry. Options and dates get their values later, in LoadOptions.
void TFCustomer_Products::BuildWindow()
{
    Tab_Customers = PageControl->AddPage(Supplier ? QStringLiteral("Suppliers") : QStringLiteral("Customers"));
    auto* lay = new QHBoxLayout(Tab_Customers);
    auto* left = new QVBoxLayout;
    DBGridCustMudcos = new TwwDBGrid(Tab_Customers);
    DBGridCustMudcos->setObjectName(QStringLiteral("DBGridCustMudcos"));
    DBGridCustMudcos->SetDataSource(&DSThinWarehouse_Cust_Mudcos);
    // Each column is given as field name, width and title, parted by tabs.
    DBGridCustMudcos->SetSelected({QStringLiteral("MUD_NAME\t40\t") + (Supplier ? QStringLiteral("Suppliers") : QStringLiteral("Customers"))});
    DBGridCustMudcos->SetReadOnly(true);
    left->addWidget(DBGridCustMudcos, 1);
    ELookUpCustomers = new QLineEdit(Tab_Customers);
    ELookUpCustomers->setObjectName(QStringLiteral("ELookUpCustomers"));
    ELookUpCustomers->setStyleSheet(QStringLiteral("background: yellow;"));
    left->addWidget(ELookUpCustomers);
    lay->addLayout(left, 3);

    auto* mid = new QVBoxLayout;
    auto box = [this, mid](const char* name, const char* caption) {
        auto* b = new QCheckBox(QLatin1String(caption), Tab_Customers);
        b->setObjectName(QLatin1String(name));
        mid->addWidget(b);
        return b;
    };
    CKCustReportSummaryOnly = box("CKCustReportSummaryOnly", "Summary Only");
    CKAllLinkedWareHouses = box("CKAllLinkedWareHouses", "Include All Linked Warehouses");
    CKAllHostedMudcompanies = box("CKAllHostedMudcompanies", "Include All Hosted Mud Companies");
    CKIncludeShiptoInfo = box("CKIncludeShiptoInfo", "Include Ship to Info");
    CKIncludeTicketComments = box("CKIncludeTicketComments", "Include Ticket Comments");
    CkIncludeDTS = box("CkIncludeDTS", "Include DT's");
    CKIncludeCTS = box("CKIncludeCTS", "Include CT's");
    CKIncludePRS = box("CKIncludePRS", "Include PR's");
    // The supplier's form hides these boxes but still creates them, so code that touches them
    // needs no null test.
    if (Supplier)
        for (QCheckBox* b : {CKAllHostedMudcompanies, CKIncludeShiptoInfo, CkIncludeDTS, CKIncludeCTS, CKIncludePRS}) b->hide();
    auto* dates = new QGridLayout;
    dates->addWidget(new QLabel(QStringLiteral("Reports Start Date"), Tab_Customers), 0, 0);
    dates->addWidget(new QLabel(QStringLiteral("Reports End Date"), Tab_Customers), 0, 1);
    ReportStartDate = new QDateEdit(Tab_Customers);
    ReportEndDate = new QDateEdit(Tab_Customers);
    for (QDateEdit* d : {ReportStartDate, ReportEndDate}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    }
    dates->addWidget(ReportStartDate, 1, 0);
    dates->addWidget(ReportEndDate, 1, 1);
    mid->addLayout(dates);
    DBGridCustProducts = new TwwDBGrid(Tab_Customers);
    DBGridCustProducts->setObjectName(QStringLiteral("DBGridCustProducts"));
    DBGridCustProducts->SetDataSource(&DSThinWarehouse_Cust_Products);
    DBGridCustProducts->SetSelected({QStringLiteral("PROD_NAME\t30\t") +
                                         (Supplier ? QStringLiteral("Supplied Products") : QStringLiteral("Bought Products")),
                                     QStringLiteral("UNITWEIGHT\t8\tWeight")});
    DBGridCustProducts->SetReadOnly(true);
    mid->addWidget(DBGridCustProducts, 1);
    LHint = new QLabel(QStringLiteral("Doubleclick on a product to create a report"), Tab_Customers);
    mid->addWidget(LHint);
    auto* buttons = new QHBoxLayout;
    BTSelectedCustomer = new TColorSpeedButton(Tab_Customers);
    BTSelectedCustomer->setObjectName(QStringLiteral("BTSelectedCustomer"));
    BTSelectedCustomer->SetCaption(Supplier ? QStringLiteral("Selected Supplier") : QStringLiteral("Selected Customer"));
    BTClear_Cust_Products = new TColorSpeedButton(Tab_Customers);
    BTClear_Cust_Products->setObjectName(QStringLiteral("BTClear_Cust_Products"));
    BTClear_Cust_Products->SetCaption(QStringLiteral("X"));
    for (TColorSpeedButton* b : {BTSelectedCustomer, BTClear_Cust_Products}) {
        b->setFixedHeight(23);
        buttons->addWidget(b);
    }
    BTSelectedCustomer->setMinimumWidth(140);
    mid->addLayout(buttons);
    lay->addLayout(mid, 3);

    auto* right = new QGridLayout;
    // The order has to match the field list in DSThinThinWarehouse_Cust_MudcosDataChange, which
    // fills AddressValues by the same index from 0 to 8.
    const char* captions[] = {"Address", "City", "Province / State", "Country", "Postal/ZIP Code", "Phone", "Fax", "Email", "Active"};
    for (int i = 0; i < 9; ++i) {
        right->addWidget(new QLabel(QLatin1String(captions[i]), Tab_Customers), i, 0);
        auto* v = new QLabel(Tab_Customers);
        v->setFrameShape(QFrame::StyledPanel);
        v->setMinimumWidth(160);
        right->addWidget(v, i, 1);
        AddressValues.push_back(v);
    }
    right->setRowStretch(9, 1);
    lay->addLayout(right, 2);

    // The highlight is applied first and the maroon after it, so a row whose status is not "T"
    // keeps its maroon text even while it is selected. An empty status counts as not "T".
    auto maroon = [](TGridCell& cell, TCellColors& colors, const char* status) {
        if (cell.Highlight) GridCellHighlight(colors);
        // The painted row's status, not the current row's.
        if (cell.AsString(QLatin1String(status)) != QLatin1String("T")) colors.FontColor = ToQColor(clMaroon);
    };
    DBGridCustMudcos->OnCalcCellColors = [maroon](TGridCell& c, TCellColors& k) { maroon(c, k, "MUD_STATUS"); };
    DBGridCustProducts->OnCalcCellColors = [maroon](TGridCell& c, TCellColors& k) { maroon(c, k, "PROD_STATUS"); };
    DBGridCustMudcos->OnRowChanged = [this](TwwDBGrid*) { DSThinThinWarehouse_Cust_MudcosDataChange(); };
    DBGridCustMudcos->OnDblClick = [this](TwwDBGrid*) { DBGridCustMudcosDblClick(); };
    DBGridCustProducts->OnDblClick = [this](TwwDBGrid*) { DBGridCustProductsDblClick(); };
    // The signal comes with each change of the text, including those made by setText in
    // PageControlChange.
    connect(ELookUpCustomers, &QLineEdit::textChanged, this, [this] { ELookUpCustomersChange(); });
    connect(BTSelectedCustomer, &TColorSpeedButton::clicked, this, [this] { BTSelectedCustomerClick(); });
    connect(BTClear_Cust_Products, &TColorSpeedButton::clicked, this, [this] { BTClear_Cust_ProductsClick(); });
    connect(BtPrint, &TColorSpeedButton::clicked, this, [this] { BtPrintClick(); });
    // Used for the two boxes that only the customer's form shows, hence the fixed "Cust" names;
    // boxes shared with the supplier build their setting name from the prefix p.
    auto store = [this](QCheckBox* b, const char* name) {
        connect(b, &QCheckBox::toggled, this, [b, name] {
            WriteRegistryString(QLatin1String(name), b->isChecked() ? QStringLiteral("T") : QStringLiteral("F"));
        });
    };
    const QString p = Supplier ? QStringLiteral("Supp") : QStringLiteral("Cust");
    // This box has a method of its own because, besides being stored, it decides whether the DT,
    // CT and PR boxes are shown.
    connect(CKCustReportSummaryOnly, &QCheckBox::toggled, this, [this] { CKCustReportSummaryOnlyClick(); });
    connect(CKAllLinkedWareHouses, &QCheckBox::toggled, this, [this, p] {
        WriteRegistryString(p + QStringLiteral("AllLinkedWareHouses"), CKAllLinkedWareHouses->isChecked() ? QStringLiteral("T") : QStringLiteral("F"));
    });
    connect(CKIncludeTicketComments, &QCheckBox::toggled, this, [this, p] {
        WriteRegistryString(p + QStringLiteral("IncludeTicketComments"), CKIncludeTicketComments->isChecked() ? QStringLiteral("T") : QStringLiteral("F"));
    });
    store(CKAllHostedMudcompanies, "CustAllHostedMudcompanies");
    store(CKIncludeShiptoInfo, "CustIncludeShiptoInfo");
    connect(CkIncludeDTS, &QCheckBox::toggled, this, [this] { CkIncludeDTSClick(); });
    connect(CKIncludeCTS, &QCheckBox::toggled, this, [this] { CKIncludeCTSClick(); });
    connect(CKIncludePRS, &QCheckBox::toggled, this, [this] { CKIncludePRSClick(); });
    // editingFinished comes only from the user, while dateChanged below also comes from setDate.
    // That is why the end date's handler needs FLoading and the start date's does not.
    connect(ReportStartDate, &QDateEdit::editingFinished, this, [this] { ReportStartDateCloseUp(); });
    connect(ReportEndDate, &QDateEdit::dateChanged, this, [this] { ReportEndDateChange(); });
    resize(1000, 560);
}

// One lambda lays out both reports on the same data set, and the flags summary and Supplier choose
// the parts. The callbacks inside run while a report is printed or previewed, so they read dates,
// check boxes and the current row at that time and not as they are now.
void TFCustomer_Products::BuildReports()
{
    auto build = [this](bool summary) {
        auto r = NewReport(summary ? "ppReportSummary" : "ppReportDetail", FPipelines, &ThinProduct_By_Cust_Site_MudCo);
        TppBand* h = r->HeaderBand();
        h->Height = summary ? 1.05 : 0.9;
        const QString who = Supplier ? QStringLiteral("Supplier") : QStringLiteral("Customer");
        auto* box = h->Add<TppShape>(QStringLiteral("ppTitleBox"), 2.48, 0, 3.5, 0.2);
        box->BrushColor = Qt::yellow;
        Label(h, QStringLiteral("ppTitle"),
              who + (summary ? QStringLiteral(" Product Summary Information") : QStringLiteral(" Product Information")), 2.48, 0.01,
              3.5, Font(9, true), TppAlignment::Center);
        Field(h, QStringLiteral("ppCustName"), QStringLiteral("CUST_NAME"), 2.48, 0.22, 3.5, {}, TppAlignment::Center, Font(9, true));
        Label(h, QStringLiteral("ppFromToDate"), QString(), 2.48, 0.4, 3.5, Font(8), TppAlignment::Center)->OnGetText =
            [this](TppComponent*, QString& t) {
                // With a linked ticket the line stays empty: the direct print asks for a fixed
                // range of its own, so the dates in the window would not describe it.
                t = LinkedTicketId.isEmpty() ? QStringLiteral("From ") + LongDate(ReportStartDate->date()) +
                                                   QStringLiteral(" to ") + LongDate(ReportEndDate->date())
                                             : QString();
            };
        const double right = 6.52;
        Label(h, QStringLiteral("ppPageCaption"), QStringLiteral("Page"), right, 0, 0.5, Font(8, true));
        auto* page = h->Add<TppSystemVariable>(QStringLiteral("ppPage"), right + 0.5, 0, 0.94, 0.18);
        page->VarType = TppVarType::PageNo;
        page->TextAlignment = TppAlignment::Right;
        page->Font = Font(8);
        Label(h, QStringLiteral("ppPrintedCaption"), QStringLiteral("Printed"), right, 0.17, 0.5, Font(8, true));
        auto* when = h->Add<TppSystemVariable>(QStringLiteral("ppPrinted"), right + 0.5, 0.17, 0.94, 0.18);
        when->VarType = TppVarType::PrintDateTime;
        when->DisplayFormat = QStringLiteral("hh:mm AM/PM mm/dd/yy");
        when->Font = Font(7);
        Label(h, QStringLiteral("ppUserCaption"), QStringLiteral("User"), right, 0.34, 0.5, Font(8, true));
        Label(h, QStringLiteral("ppUser"), QVN_Login().UserName, right + 0.49, 0.34, 0.95, Font(8));
        if (!summary && !Supplier) {
            auto* linked = Label(h, QStringLiteral("ppLabel8"), QStringLiteral("Linked from Ticket"), 0, 0, 1.47, Font(9, true));
            auto* id = Label(h, QStringLiteral("ppLabel9"), QString(), 0, 0.18, 1.47, Font(12, true));
            // The caption hides itself without a linked ticket, and the id beside it is then an
            // empty text.
            linked->OnPrint = [this](TppComponent* s) { s->Visible = !LinkedTicketId.isEmpty(); };
            id->OnGetText = [this](TppComponent*, QString& t) { t = LinkedTicketId; };
        }
        if (summary) {
            auto* row = h->Add<TppShape>(QStringLiteral("ppTitleRow"), 0, 0.76, 8.0, 0.25);
            row->BrushColor = Qt::yellow;
            Captions(h, 0.8,
                     {{"ppCapWarehouse", "Warehouse", 0.02, 1.8},
                      {"ppCapProduct", "Product", 1.9, 2.2},
                      {"ppCapCode", "Code", 4.15, 0.8},
                      {"ppCapWeight", "Weight", 4.95, 0.6, true},
                      {"ppCapSold", Supplier ? "" : "Sold", 5.6, 0.75, true},
                      {"ppCapReturned", Supplier ? "Received" : "Returned", 6.4, 0.75, true},
                      {"ppCapTotal", Supplier ? "" : "Est Total", 7.2, 0.78, true}});
            Label(h, QStringLiteral("ppVendorCaption"), Supplier ? QStringLiteral("Supplier") : QStringLiteral("Vendor"), 0, 0.58, 0.6,
                  Font(8, true));
            Field(h, QStringLiteral("ppVendor"), QStringLiteral("MUD_NAME"), 0.6, 0.58, 2.5);
        }
        TppGroup* house = r->AddGroup(QStringLiteral("ppGroupHouse"), QStringLiteral("HOUSE_NAME"), false, false);
        // The supplier's summary runs its warehouses on, each kept whole.
        house->NewPage = !(summary && Supplier);
        house->KeepTogether = summary && Supplier;
        // The summary nests its groups from the outside in: warehouse, vendor (customer form
        // only), TOTAL_GROUP, product name, code and weight. A change at an outer level therefore
        // also ends the inner ones.
        if (summary) {
            if (!Supplier) {
                TppGroup* mud = r->AddGroup(QStringLiteral("ppGroupMud"), QStringLiteral("MUD_NAME"), false, false);
                mud->NewPage = true;
            }
            r->AddGroup(QStringLiteral("ppGroupTotal"), QStringLiteral("TOTAL_GROUP"), false, false)->KeepTogether = true;
            r->AddGroup(QStringLiteral("ppGroupProdName"), QStringLiteral("PROD_NAME"), false, false);
            r->AddGroup(QStringLiteral("ppGroupProdCode"), QStringLiteral("PROD_CODE"), false, false);
            // The innermost group carries the only printed line, its footer. A product sold in two
            // weights gives two lines, however many tickets stand behind each.
            TppGroup* weight = r->AddGroup(QStringLiteral("ppGroupWeight"), QStringLiteral("UNITWEIGHT"), false, true);
            TppBand* f = weight->FooterBand;
            f->Height = 0.2;
            Field(f, QStringLiteral("ppSumHouse"), QStringLiteral("HOUSE_NAME"), 0.02, 0.01, 1.85);
            Field(f, QStringLiteral("ppSumProduct"), QStringLiteral("PROD_NAME"), 1.9, 0.01, 2.2);
            Field(f, QStringLiteral("ppSumCode"), QStringLiteral("PROD_CODE"), 4.15, 0.01, 0.8);
            Field(f, QStringLiteral("ppSumWeight"), QStringLiteral("UNITWEIGHT"), 4.95, 0.01, 0.6, QStringLiteral("#,0.00"),
                  TppAlignment::Right);
            // The sums are tied to the weight group, so they start again at zero for the next
            // line.
            Sum(f, QStringLiteral("ppSumSold"), QStringLiteral("QTY_SOLD"), 5.6, 0.01, 0.75, weight, QStringLiteral("#,0.00"));
            Sum(f, QStringLiteral("ppSumReturned"), QStringLiteral("QTY_RETURNED"), 6.4, 0.01, 0.75, weight, QStringLiteral("#,0.00"));
            // TOTAL is printed as the data set delivers it and is not added up here.
            auto* total = Field(f, QStringLiteral("ppSumTotal"), QStringLiteral("TOTAL"), 7.2, 0.01, 0.78, QStringLiteral("#,0.00"),
                                TppAlignment::Right, Font(8, true));
            total->Visible = !Supplier;
            // The detail rows take no space in the summary; they only feed the sums of the weight
            // footer.
            r->DetailBand()->Height = 0;
            r->DetailBand()->Visible = false;
        } else {
            // In the detail report the product data stand once in this group's header, and the
            // rows below carry only the ticket's own columns.
            TppGroup* total = r->AddGroup(QStringLiteral("ppGroupTotal"), QStringLiteral("TOTAL_GROUP"), true, false);
            total->KeepTogether = true;
            TppBand* gh = total->HeaderBand;
            gh->Height = 0.22;
            Field(gh, QStringLiteral("ppGroupHouseName"), QStringLiteral("HOUSE_NAME"), 0.01, 0.01, 2.4);
            Label(gh, QStringLiteral("ppVendorCaption"), Supplier ? QStringLiteral("Supplier:") : QStringLiteral("Vendor:"), 2.48, 0.01, 0.6);
            Field(gh, QStringLiteral("ppVendor"), QStringLiteral("MUD_NAME"), 3.05, 0.01, 1.5);
            Label(gh, QStringLiteral("ppProductCaption"), QStringLiteral("Product:"), 4.58, 0.01, 0.5);
            Field(gh, QStringLiteral("ppProduct"), QStringLiteral("PROD_NAME"), 5.08, 0.01, 1.45);
            Label(gh, QStringLiteral("ppCodeCaption"), QStringLiteral("Code:"), 6.55, 0.01, 0.35);
            Field(gh, QStringLiteral("ppCode"), QStringLiteral("PROD_CODE"), 6.9, 0.01, 0.38);
            Label(gh, QStringLiteral("ppWeightCaption"), QStringLiteral("Weight:"), 7.29, 0.01, 0.45);
            Field(gh, QStringLiteral("ppWeight"), QStringLiteral("UNITWEIGHT"), 7.7, 0.01, 0.3, QStringLiteral("#,0.##"));
            gh->Add<TppLine>(QStringLiteral("ppGroupLine"), 0, 0.2, 8.0, 0.01);
            TppBand* d = r->DetailBand();
            d->Height = 0.2;
            Field(d, QStringLiteral("ppLSD"), QStringLiteral("LSD"), 0, 0.01, 1.62);
            Field(d, QStringLiteral("ppWellName"), QStringLiteral("WELLNAME"), 1.67, 0.01, 1.5);
            Field(d, QStringLiteral("ppCompleted"), QStringLiteral("DATETIMECOMPLETED"), 3.21, 0.01, 0.58, QStringLiteral("dd-mmm-yy"),
                  TppAlignment::Center);
            Field(d, QStringLiteral("ppWareId"), QStringLiteral("MUD_WARE_ID"), 3.8, 0.01, 0.38);
            TppDBText* ticket = Field(d, QStringLiteral("ppReprintTicket"), QStringLiteral("TICKET_ID"), 4.19, 0.01, 0.85);
            // The ticket's key is stored with the drawn item, because a click on the preview comes
            // when the data set may stand on another row. Without the field the tag stays unset,
            // reads as 0, and the click does nothing.
            ticket->OnDrawCommandCreate = [this](TppComponent* s, TppDrawCommand& c) {
                (void)s;
                if (TField* f = ThinProduct_By_Cust_Site_MudCo.FindField(QStringLiteral("TICKET_UNIQUENUM"))) c.Tag = f->AsInteger();
            };
            ticket->OnDrawCommandClick = [this](TppComponent*, TppDrawCommand& c) {
                const int key = c.Tag.toInt();
                if (key <= 0) return;
                // The ticket is looked up again at the click and not taken from the report row, so
                // one completed after the report was made can be reprinted.
                if (ThinOpen(&ThinTicket, {key}) && !ThinTicket.FieldByName(QStringLiteral("DATETIMECOMPLETED"))->IsNull())
                    ReprintTicketByUniqueNum(key);
                else
                    ShowMessageBox(QStringLiteral("This Ticket has not been completed "), mtInformation, mbOK);
            };
            auto* mark = d->Add<TppShape>(QStringLiteral("ppReprintTicketClickableShape"), 4.19, 0.17, 0.85, 0.03);
            mark->BrushColor = QColor(255, 255, 225);
            mark->PenClear = true;
            // The strip under the ticket number shows on screen only, as paper cannot be clicked.
            // ppReportDetail is assigned after this lambda is made, so the pointer must be read at
            // print time through this, as done here.
            mark->OnPrint = [this](TppComponent* s) { s->Visible = ppReportDetail->DeviceType == QLatin1String("Screen"); };
            const struct {
                const char* name;
                const char* field;
                double left;
                bool bold;
            } qty[] = {{"ppAllocated", "QTY_ALLOCATED", 5.06, false}, {"ppOnReturn", "QTY_ONRETURN", 5.63, false},
                       {"ppSold", "QTY_SOLD", 6.23, true},            {"ppReturned", "QTY_RETURNED", 6.84, true},
                       {"ppTotal", "TOTAL", 7.43, true}};
            for (const auto& q : qty)
                Field(d, QLatin1String(q.name), QLatin1String(q.field), q.left, 0.01, 0.56, QStringLiteral("#,0.00"),
                      TppAlignment::Right, Font(8, q.bold));
            TppMemo* ship = Memo(d, QStringLiteral("ppDBMemoShipto"), 0.22, 0.2, 7.5, 0.15, Font(7));
            // A line is added only when there is text; ShipToText returns an empty one when the
            // option is off, for a supplier, or for other ticket kinds.
            ship->OnGetMemo = [this](TppComponent*, QStringList& lines) {
                const QString t = ShipToText();
                if (!t.isEmpty()) lines << t;
            };
            TppMemo* comment = Memo(d, QStringLiteral("ppDBMemoDescription"), 0.22, 0.35, 7.5, 0.15, Font(7));
            comment->OnGetMemo = [this](TppComponent*, QStringList& lines) {
                const TField* f = ThinProduct_By_Cust_Site_MudCo.FindField(QStringLiteral("DESCRIPTION"));
                const QString t = f ? CommentText(f->AsString()) : QString();
                if (!t.isEmpty()) lines << t;
            };
            d->Height = 0.2;
        }
        TppBand* foot = r->FooterBand();
        foot->Height = 0.2;
        Label(foot, QStringLiteral("ppFooter"), QStringLiteral("QVN warehouse stock"), 0, 0.02, 8.0, Font(7), TppAlignment::Center);
        return r;
    };
    // Both reports are built up front, and each print picks one by the summary box.
    ppReportDetail = build(false);
    ppReportSummary = build(true);
}

// Running the rules also writes each setting back, so a missing one becomes a definite "T" or "F".
// PrintProducts passes the stored texts straight to the statement and depends on that. For
// example, a missing SuppAllLinkedWareHouses ticks the box and is stored as "T".
void TFCustomer_Products::LoadOptions()
{
    // Loading a box runs its rule as a click would, once, whether or not its state changed.
    const bool sup = Supplier;
    // The signal is blocked only while the box is set. The rule runs after the block has ended, so
    // when it unticks another box, that box's own handler still fires and stores the change.
    auto load = [](QCheckBox* box, bool checked, const std::function<void()>& rule) {
        {
            const QSignalBlocker block(box);
            box->setChecked(checked);
        }
        rule();
    };
    // The two tests differ in the default: a missing setting is off with checkedT and on with
    // checkedNotF.
    auto checkedT = [](const char* n) { return Setting(n) == QLatin1String("T"); };
    auto checkedNotF = [](const char* n) { return Setting(n) != QLatin1String("F"); };
    auto writer = [](QCheckBox* box, const QString& name) {
        return [box, name] { WriteRegistryString(name, box->isChecked() ? QStringLiteral("T") : QStringLiteral("F")); };
    };
    const QString p = sup ? QStringLiteral("Supp") : QStringLiteral("Cust");
    load(CKCustReportSummaryOnly, checkedT(sup ? "SuppReportSummaryOnly" : "CustReportSummaryOnly"),
         writer(CKCustReportSummaryOnly, p + QStringLiteral("ReportSummaryOnly")));
    load(CKAllLinkedWareHouses, checkedNotF(sup ? "SuppAllLinkedWareHouses" : "CustAllLinkedWareHouses"),
         writer(CKAllLinkedWareHouses, p + QStringLiteral("AllLinkedWareHouses")));
    if (!sup) {
        load(CKAllHostedMudcompanies, checkedT("CustAllHostedMudcompanies"),
             writer(CKAllHostedMudcompanies, QStringLiteral("CustAllHostedMudcompanies")));
        load(CKIncludeShiptoInfo, checkedT("CustIncludeShiptoInfo"), writer(CKIncludeShiptoInfo, QStringLiteral("CustIncludeShiptoInfo")));
    }
    load(CKIncludeTicketComments, checkedT(sup ? "SuppIncludeTicketComments" : "CustIncludeTicketComments"),
         writer(CKIncludeTicketComments, p + QStringLiteral("IncludeTicketComments")));
    if (!sup) {
        // The rules make PR exclude DT and CT, and PR is loaded last. If its stored value is
        // anything but "F", its rule unticks the other two and stores "F" for them.
        load(CkIncludeDTS, checkedNotF("CustIncludeDTS"), [this] { CkIncludeDTSClick(); });
        load(CKIncludeCTS, checkedNotF("CustIncludeCTS"), [this] { CKIncludeCTSClick(); });
        load(CKIncludePRS, checkedNotF("CustIncludePRS"), [this] { CKIncludePRSClick(); });
    }
    // setDate on the end date raises dateChanged. Without the flag its handler could move the
    // start date and would store both dates while they are only being loaded.
    FLoading = true;
    QDate start, end;
    // A date that is missing or cannot be read falls back to the start of 2000 here and to today
    // for the end, so the first report covers a wide range.
    if (!UsParseDate(Setting(sup ? "SuppReportStartDate" : "CustReportStartDate"), start)) start = QDate(2000, 1, 1);
    if (!UsParseDate(Setting(sup ? "SuppReportEndDate" : "CustReportEndDate"), end)) end = QDate::currentDate();
    ReportStartDate->setDate(start);
    ReportEndDate->setDate(end);
    FLoading = false;
    // This has to come after the three ticket boxes are loaded: in summary mode it stores "T" for
    // all of them again, even where the PR rule has just stored "F" for DT and CT.
    if (!sup) AdjustCustReportDetails();
}

// Takes over session flags that FormClose returns, so the two have to be run as a pair. The
// options are loaded before PageControlChange starts the first customer lookup.
void TFCustomer_Products::FormShow()
{
    // The base show lays out the toolbar (Close on the right, not over the title) and
    // hides the set-up menus while the warehouse menu is open.
    TFBase::FormShow();
    TQVN_Session& s = QVN_Login();
    FClosed = false;
    FShown = true;
    // The former value is kept because the flag may already have been on; FormClose restores this
    // value and does not simply clear the flag.
    FPriorPlainNames = s.KeepProductNamesPlain;
    s.KeepProductNamesPlain = true;
    s.ShowingCustomerProducts = true;
    LComment1->setText(s.CurrentHouseName);
    LComment2->setText(s.CurrentMudName);
    LoadOptions();
    // A window opened by the user belongs to no ticket, so its reports show the date range and no
    // link caption.
    LinkedTicketId.clear();
    UpdateSessionVars();
    PageControlChange();
}

// May be called twice for one showing, by the close handler and again by the menu command after
// exec. FClosed makes the second call do nothing, and FormShow clears it for the next showing.
void TFCustomer_Products::FormClose()
{
    if (FClosed) return;
    FClosed = true;
    TQVN_Session& s = QVN_Login();
    // This comes before the FShown test so that a direct print also clears the desk's flag.
    if (!Supplier) s.ProductReportFromDesk = false;
    if (!FShown) return;  // a desk's direct print: the window never showed
    // The menu stays shown under the window, so its show never clears these: left set, the
    // desks' product names and the menu's LSD cells would stop answering clicks.
    s.ShowingCustomerProducts = false;
    s.KeepProductNamesPlain = FPriorPlainNames;
}

// Starts the customer list from the name picked elsewhere in the program, if there is one, and
// otherwise from the full list. The supplier's form ignores the picked name.
void TFCustomer_Products::PageControlChange()
{
    for (TColorSpeedButton* b : {BtInsert, BtDelete, BtCancel, BtPost}) b->hide();
    QCoreApplication::processEvents();
    const QString seed = QVN_Login().PickedCustomerName.trimmed().toUpper();
    // No ordinary lookup text equals this character, so the next lookup is not taken for a repeat
    // of the one before.
    CustomerLookupText = QStringLiteral("\x01");
    if (!Supplier && !seed.isEmpty() && seed != QLatin1String("CUSTOMER")) {
        ELookUpCustomers->setText(seed);
        // setText raises no signal when the box already holds the same text, so the lookup is also
        // called directly. If the signal did come, this second call finds the text unchanged and
        // returns at once.
        ELookUpCustomersChange();
        // A picked name that matches nobody falls back to the full list, so the user does not
        // start with an empty grid.
        if (ThinWarehouse_Cust_Mudcos.IsEmpty()) ELookUpCustomers->setText(QStringLiteral("#"));
    } else {
        ELookUpCustomers->setText(QStringLiteral("#"));
    }
    // After a picked name that matched, this returns early because the text is unchanged. With "#"
    // it asks the server, even when setText raised no signal.
    ELookUpCustomersChange();
}

// The text is a prefix in capitals: " abc" asks for "ABC%", and "#" or an empty box asks for "%".
// After "#" the remembered text is empty, so wiping the box does not query again.
void TFCustomer_Products::ELookUpCustomersChange()
{
    QString text = ELookUpCustomers->text().trimmed().toUpper();
    // "#" lists all, and again when it already did: the list comes fresh from the server.
    const bool all = text == QLatin1String("#");
    if (all) text.clear();
    if (text == CustomerLookupText && !all) return;
    CustomerLookupText = text;
    BeginWait();
    TLookupKeystroke::Colour(ELookUpCustomers, TLookupKeystroke::Busy);
    const TQVN_Session& s = QVN_Login();
    ThinOpen(&ThinWarehouse_Cust_Mudcos, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, text + QStringLiteral("%")});
    TLookupKeystroke::Colour(ELookUpCustomers, TLookupKeystroke::Idle);
    EndWait();
    // Called directly so that the address labels are also cleared when the new list has no row to
    // move to.
    DSThinThinWarehouse_Cust_MudcosDataChange();
}

// Drops the product list of the customer shown before. If it stayed open, a print could combine
// the new customer with a product picked for the old one.
void TFCustomer_Products::DSThinThinWarehouse_Cust_MudcosDataChange()
{
    ThinWarehouse_Cust_Products.Close();
    BTClear_Cust_Products->hide();
    const char* fields[] = {"ADDRESS", "CITY", "PROVINCE", "COUNTRY", "POSTALCODE", "TEL", "FAX", "EMAIL", "MUD_STATUS"};
    const bool row = ThinWarehouse_Cust_Mudcos.Active() && !ThinWarehouse_Cust_Mudcos.IsEmpty();
    for (int i = 0; i < 9; ++i) {
        // Without a row, or when the statement lacks the field, the label is emptied and does not
        // keep the former customer's value.
        TField* f = row ? ThinWarehouse_Cust_Mudcos.FindField(QLatin1String(fields[i])) : nullptr;
        AddressValues[size_t(i)]->setText(f ? f->AsString() : QString());
    }
}

void TFCustomer_Products::BTSelectedCustomerClick()
{
    if (!ThinWarehouse_Cust_Mudcos.Active() || ThinWarehouse_Cust_Mudcos.IsEmpty()) return;
    const TQVN_Session& s = QVN_Login();
    const int who = ThinWarehouse_Cust_Mudcos.FieldByName(QStringLiteral("MUD_UNIQUENUM"))->AsInteger();
    // The two statements take different lists: the supplier's needs house, mud company, supplier
    // and pattern, the customer's only house, customer and pattern. The "%" at the end leaves the
    // product name open.
    const bool rows = Supplier ? ThinOpen(&ThinWarehouse_Cust_Products, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, who, QStringLiteral("%")})
                               : ThinOpen(&ThinWarehouse_Cust_Products, {s.CurrentHouseUniqueNum, who, QStringLiteral("%")});
    // The "X" button appears only while there is a product list to clear.
    BTClear_Cust_Products->setVisible(rows);
}

// Closing the list also lifts the product restriction: a print started from the customer grid or
// the print button then passes product 0.
void TFCustomer_Products::BTClear_Cust_ProductsClick()
{
    ThinWarehouse_Cust_Products.Close();
    BTClear_Cust_Products->hide();
}

// The setting is written first because AdjustCustReportDetails reads it from the registry and not
// from the box.
void TFCustomer_Products::CKCustReportSummaryOnlyClick()
{
    WriteRegistryString(Supplier ? QStringLiteral("SuppReportSummaryOnly") : QStringLiteral("CustReportSummaryOnly"),
                        CKCustReportSummaryOnly->isChecked() ? QStringLiteral("T") : QStringLiteral("F"));
    if (!Supplier) AdjustCustReportDetails();
}

// Ticket kinds cannot be chosen in a summary, so that mode stores "T" for all three and hides
// their boxes. Back in detail mode, the boxes are shown as stored, which right after a summary
// means all ticked.
void TFCustomer_Products::AdjustCustReportDetails()
{
    const bool summary = Setting("CustReportSummaryOnly") == QLatin1String("T");
    // With signals on, ticking DT or CT would untick PR, and ticking PR would untick the other
    // two. The block lets the boxes show the stored values as they are.
    const QSignalBlocker b1(CkIncludeDTS), b2(CKIncludeCTS), b3(CKIncludePRS);
    if (summary) {
        for (const char* n : {"CustIncludeDTS", "CustIncludeCTS", "CustIncludePRS"}) WriteRegistryString(QLatin1String(n), QStringLiteral("T"));
        for (QCheckBox* b : {CkIncludeDTS, CKIncludeCTS, CKIncludePRS}) b->hide();
    } else {
        CkIncludeDTS->setChecked(Setting("CustIncludeDTS") != QLatin1String("F"));
        CKIncludeCTS->setChecked(Setting("CustIncludeCTS") != QLatin1String("F"));
        CKIncludePRS->setChecked(Setting("CustIncludePRS") != QLatin1String("F"));
        for (QCheckBox* b : {CkIncludeDTS, CKIncludeCTS, CKIncludePRS}) b->show();
    }
}

// DT and CT may be ticked together, but either one excludes PR. Unticking PR raises its own
// handler, which stores "F" and goes no further because the box is then off, so the handlers do
// not call each other in a circle.
void TFCustomer_Products::CkIncludeDTSClick()
{
    WriteRegistryString(QStringLiteral("CustIncludeDTS"), CkIncludeDTS->isChecked() ? QStringLiteral("T") : QStringLiteral("F"));
    if (CkIncludeDTS->isChecked()) CKIncludePRS->setChecked(false);
}

void TFCustomer_Products::CKIncludeCTSClick()
{
    WriteRegistryString(QStringLiteral("CustIncludeCTS"), CKIncludeCTS->isChecked() ? QStringLiteral("T") : QStringLiteral("F"));
    if (CKIncludeCTS->isChecked()) CKIncludePRS->setChecked(false);
}

// With DT and CT ticked, ticking PR stores "T" for PR, and the handlers of the two boxes then
// store "F" for each. Unticking PR ticks nothing in return, so all three can be off, a case
// NothingFoundText has its own words for.
void TFCustomer_Products::CKIncludePRSClick()
{
    WriteRegistryString(QStringLiteral("CustIncludePRS"), CKIncludePRS->isChecked() ? QStringLiteral("T") : QStringLiteral("F"));
    if (CKIncludePRS->isChecked()) {
        CkIncludeDTS->setChecked(false);
        CKIncludeCTS->setChecked(false);
    }
}

// The date just edited wins: a start on the 10th with an end on the 5th moves the end to the 10th.
// Moving it raises ReportEndDateChange, which finds the two dates equal and only stores them.
void TFCustomer_Products::ReportStartDateCloseUp()
{
    if (ReportEndDate->date() < ReportStartDate->date()) ReportEndDate->setDate(ReportStartDate->date());
    const QString p = Supplier ? QStringLiteral("Supp") : QStringLiteral("Cust");
    WriteRegistryString(p + QStringLiteral("ReportStartDate"), UsDateText(ReportStartDate->date()));
    WriteRegistryString(p + QStringLiteral("ReportEndDate"), UsDateText(ReportEndDate->date()));
}

// The opposite direction: an end before the start pulls the start back to it. Setting the start
// raises no editingFinished, so both dates have to be stored here.
void TFCustomer_Products::ReportEndDateChange()
{
    if (FLoading) return;
    if (ReportEndDate->date() < ReportStartDate->date()) ReportStartDate->setDate(ReportEndDate->date());
    const QString p = Supplier ? QStringLiteral("Supp") : QStringLiteral("Cust");
    WriteRegistryString(p + QStringLiteral("ReportStartDate"), UsDateText(ReportStartDate->date()));
    WriteRegistryString(p + QStringLiteral("ReportEndDate"), UsDateText(ReportEndDate->date()));
}

void TFCustomer_Products::DBGridCustMudcosDblClick()
{
    // The supplier's print narrows to the product list's current product while it is open.
    int product = 0;
    if (Supplier && ThinWarehouse_Cust_Products.Active() && !ThinWarehouse_Cust_Products.IsEmpty())
        product = ThinWarehouse_Cust_Products.FieldByName(QStringLiteral("PROD_UNIQUENUM"))->AsInteger();
    PrintProducts(product);
}

// Prints for the product under the cursor, and does nothing without an open list that has rows.
void TFCustomer_Products::DBGridCustProductsDblClick()
{
    if (!ThinWarehouse_Cust_Products.Active() || ThinWarehouse_Cust_Products.IsEmpty()) return;
    PrintProducts(ThinWarehouse_Cust_Products.FieldByName(QStringLiteral("PROD_UNIQUENUM"))->AsInteger());
}

// The current product counts only while the product grid has the focus; otherwise 0 is passed and
// the report is not narrowed to one product.
void TFCustomer_Products::BtPrintClick()
{
    int product = 0;
    if (ThinWarehouse_Cust_Products.Active() && !ThinWarehouse_Cust_Products.IsEmpty() && DBGridCustProducts->hasFocus())
        product = ThinWarehouse_Cust_Products.FieldByName(QStringLiteral("PROD_UNIQUENUM"))->AsInteger();
    PrintProducts(product);
}

QString TFCustomer_Products::StampedReportName(const QString& stem, const QDateTime& at)
{
    // Two reports printed in one second would share a name; the later gets a suffix.
    static QString lastBase;
    static int sameSecond = 0;
    const QString base = stem + at.toString(QStringLiteral("yyyyMMddhhmmss"));
    // Three reports of one kind in the same second get the plain name, then "-2", then "-3". The
    // counter starts at 1 for the plain name and is raised before it is used.
    if (base == lastBase) return base + QStringLiteral("-") + QString::number(++sameSecond);
    lastBase = base;
    sameSecond = 1;
    return base;
}

// The ticket kinds come from the registry, the same source the query used. Each name brings its
// own leading blank, so DT and CT give "For selected DT's, CT's".
QString TFCustomer_Products::NothingFoundText() const
{
    QString text = QStringLiteral("No Information found\rFrom ") + LongDate(ReportStartDate->date()) + QStringLiteral(" to ") +
                   LongDate(ReportEndDate->date());
    if (!Supplier) {
        QStringList kinds;
        if (Setting("CustIncludeDTS") == QLatin1String("T")) kinds << QStringLiteral(" DT's");
        if (Setting("CustIncludeCTS") == QLatin1String("T")) kinds << QStringLiteral(" CT's");
        if (Setting("CustIncludePRS") == QLatin1String("T")) kinds << QStringLiteral(" PR's");
        text += QStringLiteral("\r\r") + (kinds.isEmpty() ? QStringLiteral("No Tickets selected")
                                                          : QStringLiteral("For selected") + kinds.join(QLatin1Char(',')));
    }
    return text;
}

// The common end of all prints started in the window: it needs a customer row, opens the report
// data with the window's settings and prints one of the two reports. A productKey of 0 means no
// particular product.
void TFCustomer_Products::PrintProducts(int productKey)
{
    QCoreApplication::processEvents();
    if (!ThinWarehouse_Cust_Mudcos.Active() || ThinWarehouse_Cust_Mudcos.IsEmpty()) return;
    const TQVN_Session& s = QVN_Login();
    // The key is read after the pending events have run, so it belongs to the row that is current
    // once they are done.
    const int who = ThinWarehouse_Cust_Mudcos.FieldByName(QStringLiteral("MUD_UNIQUENUM"))->AsInteger();
    const QString start = UsDateText(ReportStartDate->date()), end = UsDateText(ReportEndDate->date());
    QVariantList values;
    // Values go by position: nine for the supplier, twelve for the customer, whose last three are
    // the ticket kinds. The sixth is where CustomerProductsPrint passes a ship-to site, and here
    // it is 0. The supplier has no box for hosted mud companies, so its eighth value is fixed at
    // "F".
    if (Supplier)
        values = {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, start, end, who, 0, Setting("SuppAllLinkedWareHouses"),
                  QStringLiteral("F"), productKey};
    else
        values = {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, start, end, who, 0, Setting("CustAllLinkedWareHouses"),
                  Setting("CustAllHostedMudcompanies"), productKey, Setting("CustIncludeDTS"), Setting("CustIncludeCTS"),
                  Setting("CustIncludePRS")};
    if (!ThinOpen(&ThinProduct_By_Cust_Site_MudCo, values)) {
        ShowMessageBox(NothingFoundText(), mtInformation, mbOK);
        return;
    }
    const bool summary = CKCustReportSummaryOnly->isChecked();
    const QString stem = summary ? (Supplier ? QStringLiteral("SupplierProductSummaryReport.") : QStringLiteral("CustomerProductSummaryReport."))
                                 : QStringLiteral("CustomerProductReport.");
    PrintReport(StampedReportName(stem, QDateTime::currentDateTime()), summary ? *ppReportSummary : *ppReportDetail,
                QStringLiteral("Tk_UserPrinter"), QStringLiteral("Tk_UserTray"), QStringLiteral("Tk_UserCopies"));
}

// The direct print for a desk, with no window shown. The caller sets the Report... keys and, if
// wanted, LinkedTicketId beforehand, because FormShow does not run and no options or dates are
// loaded. Each way out closes the form.
void TFCustomer_Products::CustomerProductsPrint()
{
    if (ReportCustomerKey == 0) {
        ShowMessageBox(QStringLiteral("No Customer assigned yet"), mtError, mbOK);
        close();
        return;
    }
    const TQVN_Session& s = QVN_Login();
    // Turns off both optional text lines, which ShipToText and CommentText decide by these boxes
    // while the report prints.
    CKIncludeShiptoInfo->setChecked(false);
    CKIncludeTicketComments->setChecked(false);
    // The same twelve places as the customer's list in PrintProducts, but with a fixed wide date
    // range, linked warehouses on, hosted mud companies off and all three ticket kinds on,
    // whatever the registry holds.
    if (ThinOpen(&ThinProduct_By_Cust_Site_MudCo,
                 {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, QStringLiteral("01/01/2000"), QStringLiteral("01/01/2200"),
                  ReportCustomerKey, ReportShipToSiteKey, QStringLiteral("T"), QStringLiteral("F"), ReportProductKey,
                  QStringLiteral("T"), QStringLiteral("T"), QStringLiteral("T")}))
        PrintReport(StampedReportName(QStringLiteral("CustomerProductReport."), QDateTime::currentDateTime()), *ppReportDetail,
                    QStringLiteral("Tk_UserPrinter"), QStringLiteral("Tk_UserTray"), QStringLiteral("Tk_UserCopies"));
    else
        ShowMessageBox(QStringLiteral("No Information found"), mtInformation, mbOK);
    close();
}

// An empty result means no line is printed. The description is cleaned before the test, so one
// made only of blanks or control characters counts as empty too.
QString TFCustomer_Products::CommentText(const QString& description) const
{
    if (!CKIncludeTicketComments->isChecked()) return {};
    const QString text = Clean(description);
    if (text.isEmpty()) return {};
    return Supplier ? text : QStringLiteral("Comment: ") + text;
}

// Builds one line from the current report row: the ticket type picks the prefix and the four
// parts, which are joined with two blanks. It runs for each detail row, so it must not move the
// data set.
QString TFCustomer_Products::ShipToText() const
{
    if (Supplier || !CKIncludeShiptoInfo->isChecked()) return {};
    const TDataSet& d = ThinProduct_By_Cust_Site_MudCo;
    // A field the statement does not deliver reads as an empty text, so a missing column only
    // leaves a gap in the line.
    auto v = [&d](const char* f) {
        const TField* field = d.FindField(QLatin1String(f));
        return field ? field->AsString() : QString();
    };
    const QString kind = v("TICKET_TYPE");
    QString name, p2, p3, p4, prefix;
    if (kind == QLatin1String("DT")) {
        prefix = QStringLiteral("Ship to: ");
        const QString sales = v("SALES_TYPE");
        // DT has three cases, tested in this order: sales type W or M gives the well site, a
        // destination house number other than 0 gives that warehouse, and the rest gives the
        // ship-to customer's address.
        if (sales == QLatin1String("W") || sales == QLatin1String("M")) {
            name = v("SHIP_TO_CUST_NAME"), p2 = v("LSDSHIPTO"), p3 = v("WELLNAME"), p4 = v("RIG");
        } else if (v("DEST_HOUSE_UNIQUENUM").toInt() != 0) {
            name = v("SHIPTO_CUST_NAME"), p2 = v("DEST_HOUSE_NAME"), p3 = v("DEST_HOUSE_ADDRESS");
            p4 = (v("DEST_HOUSE_CITY") + QStringLiteral(", ") + v("DEST_HOUSE_PROVINCE")).trimmed();
            // With neither city nor province the joined text is just a comma after trimming, and
            // it is dropped.
            if (p4 == QLatin1String(",")) p4.clear();
        } else {
            name = v("SHIPTO_CUST_NAME"), p2 = v("SHIPTO_CUST_ADDRESS"), p3 = v("SHIPTO_CUST_PROVINCE");
            p4 = v("SHIPTO_CUST_POSTALCODE").trimmed();
        }
    } else if (kind == QLatin1String("CT")) {
        prefix = QStringLiteral("Ship from: ");
        name = v("SHIPTO_CUST_NAME"), p2 = v("LSDSHIPTO"), p3 = v("WELLNAME"), p4 = v("RIG").trimmed();
    } else if (kind == QLatin1String("PR")) {
        prefix = QStringLiteral("Prod for: ");
        name = v("CUST_NAME"), p2 = v("CUST_ADDRESS"), p3 = v("CUST_CITY"), p4 = v("CUST_POSTALCODE").trimmed();
    } else {
        return {};
    }
    // The parts are tested before the prefix goes on, so a ticket without any of them prints no
    // line, where otherwise "Ship to: " would stand alone.
    const QString text = (name + QStringLiteral("  ") + p2 + QStringLiteral("  ") + p3 + QStringLiteral("  ") + p4).trimmed();
    return text.isEmpty() ? QString() : Clean(prefix + text);
}

// Ties the form to the rest of the program by name: two menu commands that show it modally, and
// one named window that the desks use without showing it. It has to run before any of these names
// is called.
void RegisterProductReports()
{
    for (const bool supplier : {false, true}) {
        RegisterMenuExport(supplier ? QStringLiteral("BtSupplierProductReportClick") : QStringLiteral("BtCustomerProductReportClick"),
                           [supplier](QWidget* w, QObject* sender) {
                               auto* m = qobject_cast<TFWarehousesMenu*>(w);
                               // A command from another kind of window, or one given while a
                               // report is running, is ignored before the guard is taken or the
                               // registry is touched.
                               if (!m || ReportInProgress) return;
                               const TReportGuard guard(m, sender);
                               if (!guard) return;
                               // The form reads its place when it is made: it opens where the menu is.
                               WriteRegistryString(PositionLeftName, QString::number(m->x()));
                               WriteRegistryString(PositionTopName, QString::number(m->y()));
                               // Runs on each way out, an exception included. It is declared
                               // before the form, so the form is destroyed first, and only then
                               // does the wait end and, for the supplier, the menu show again.
                               const auto back = qScopeGuard([m, supplier] {
                                   EndWait();
                                   if (supplier) m->show();
                               });
                               std::unique_ptr<TFCustomer_Products> form(supplier ? new TFSupplier_Products(m)
                                                                                  : new TFCustomer_Products(m));
                               EndWait();
                               // exec() shows it (its show handler runs then) and its close
                               // runs the close handler; one that ends otherwise is closed here.
                               form->exec();
                               form->FormClose();
                           });
    }
    // The desks reach the direct print by name: set the properties, then invoke
    // "CustomerProductsPrint".
    RegisterNamedWindow(QStringLiteral("TFCustomer_Products"), [](QWidget* owner) -> QWidget* {
        // Only the customer's form is offered here, and it is built but not shown. The session
        // flags set in FormShow therefore stay untouched, and FormClose leaves them alone because
        // FShown is false.
        return new TFCustomer_Products(owner);
    });
}
