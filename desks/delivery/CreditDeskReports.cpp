// The credit desk's two reports: the credit ticket, printed once per copy, and the
// credit list of a credit order, with the text rules of their heading, lines and footer.

#include "desks/delivery/CreditDesk.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormRegistry.h"
#include "app/QVNLogin.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/TicketFooter.h"
#include "app/Utils.h"
#include "platform/data/Field.h"

#include <QDateTime>
#include <cmath>

using namespace qvn::report;

namespace {

QString Header(const TFCreditDesk* d, const char* field)
{
    return FieldText(const_cast<TFCreditDesk*>(d)->ThinTicketHeader, QLatin1String(field)).trimmed();
}

QString PipeText(TppDataPipeline* p, const char* field)
{
    return p ? p->GetFieldValue(QLatin1String(field)).toString().trimmed() : QString();
}

// Equal once blanks, dots, underscores and dashes are left out.
bool SameIgnoringMarks(const QString& a, const QString& b)
{
    return RemoveChars(" ._-", a).compare(RemoveChars(" ._-", b), Qt::CaseInsensitive) == 0;
}

QString CityProvince(const QString& city, const QString& province)
{
    const QString t = city + ", " + province;
    return t.trimmed() == "," ? QString() : t;
}

QString Prefixed(const char* prefix, const QString& text)
{
    return QVN_Login().WarehouseOptionFlags.PrintLsdPrefix && !text.trimmed().isEmpty() ? prefix + text : text;
}

// The heading company's item: the warehouse's own with the option to head every ticket
// with the warehouse, else the heading wholesaler's.
QString HeadingItem(const char* wholesalerField, const char* warehouseField)
{
    TQVN_Session& s = QVN_Login();
    if (s.WarehouseOptionFlags.UseWarehouseLogoForAllTickets && DM->ThinWarehouses.Active() &&
        DM->ThinWarehouses.Locate("HOUSE_UNIQUENUM", s.CurrentHouseUniqueNum, {}))
        return FieldText(DM->ThinWarehouses, QLatin1String(warehouseField)).trimmed();
    return FieldText(DM->ThinWholeSalers, QLatin1String(wholesalerField)).trimmed();
}

}  // namespace

QString TFCreditDesk::CreditToText(int line) const
{
    const QString sales = Header(this, "SALES_TYPE");
    const QString well = Header(this, "WELLNAME");
    switch (line) {
    case 0:
        return Header(this, "CUST_NAME");
    case 1: {
        const QString t = sales == "W" ? Header(this, "LSDSOLDTO") : Header(this, "CUST_ADDRESS");
        return sales == "W" && SameIgnoringMarks(t, well) ? QString() : t;
    }
    case 2:
        return sales == "W" ? well : CityProvince(Header(this, "CUST_CITY"), Header(this, "CUST_PROVINCE"));
    default: {
        if (sales == "W") return Header(this, "RIG");
        const QString postal = Header(this, "CUST_POSTALCODE");
        const QString tel = Header(this, "CUST_TEL");
        if (tel.isEmpty()) return postal;
        return postal.isEmpty() ? "TEL: " + tel : postal + "  TEL: " + tel;
    }
    }
}

QString TFCreditDesk::ShippedFromText(int line) const
{
    const bool customer = Header(this, "SALES_TYPE") == "C";
    const QString well = Header(this, "WELLNAME");
    switch (line) {
    case 0:
        return customer ? Header(this, "SHIP_FROM_NAME") : Prefixed("Oper: ", Header(this, "SHIP_FROM_NAME"));
    case 1: {
        if (customer) return Header(this, "CUST_ADDRESS");
        const QString lsd = Header(this, "LSDSHIPTO");
        return SameIgnoringMarks(lsd, well) ? QString() : Prefixed("LSD: ", lsd);
    }
    case 2:
        return customer ? CityProvince(Header(this, "CUST_CITY"), Header(this, "CUST_PROVINCE")) : Prefixed("Well: ", well);
    default:
        return customer ? Header(this, "CUST_POSTALCODE") : Prefixed("Rig: ", Header(this, "RIG"));
    }
}

QString TFCreditDesk::ProductNameMemo(TppDataPipeline* lines, bool dangerous)
{
    QStringList out;
    const QString name = PipeText(lines, "PROD_NAME");
    const QString sold = PipeText(lines, "PROD_NAME_SOLD");
    const bool ct = Header(this, "TICKET_ID").startsWith("CT");
    if (dangerous && !PipeText(lines, "DANGEROUSDESC").isEmpty()) out << PipeText(lines, "DANGEROUSDESC");
    if (!ct && !sold.isEmpty() && sold != name) out << "Sold as: " + sold;
    out << name;
    const QString lots = PipeText(lines, "LOTS");
    if (!lots.isEmpty() && (!ct || PipeText(lines, "PROD_UNIQUENUM") == PipeText(lines, "PRODBUY_UNIQUENUM")))
        out << "Lots: " + lots;
    const QString note = PipeText(lines, "NOTE");
    if (!note.isEmpty()) out << "Note: " + note;
    if (dangerous || !note.isEmpty()) out << " ";
    return out.join('\n');
}

void TFCreditDesk::ppReportStartFirstPass(TppReport& report, bool creditList)
{
    TQVN_Session& s = QVN_Login();
    LayoutFooterCheckRow(report.FooterBand(), Header(this, "MANUFACTURE_PREPAID") == QLatin1String("T"));
    LayoutFooterStatements(report.FooterBand());
    FPrepDone[creditList ? 1 : 0] = true;
    // Decided for every credit printed: hidden for one credit never hides it for the next.
    TdgDeclaration.clear();
    const bool usa = s.WarehouseInUSA || s.CurrentHouseCountry.toUpper().contains("USA");
    if (!usa && Header(this, "REF_TICKET_ID").isEmpty())
        TdgDeclaration =
            QStringLiteral("I hereby declare that the contents of this consignment are fully and accurately described "
                           "above by the proper shipping name, are properly classified and packaged, have dangerous "
                           "goods safety marks properly affixed or displayed on them, and are in all respects in proper "
                           "condition for transport according to the Transportation of Dangerous Goods Regulations. ") +
            "\n\nPrepared by ________________________\n";
}

void TFCreditDesk::BuildReports()
{
    TThinClientSocket* socket = DM ? DM->ThinQuery.ThinClientSocket() : nullptr;
    auto setup = [socket](TThinClientDataSet& ds, const char* name, const QString& sql) {
        ds.Name = QLatin1String(name);
        ds.SetSQLText(sql);
        if (socket) ds.SetThinClientSocket(socket);
    };
    setup(ThinTicketHeader, "ThinTicketHeader", "SELECT * FROM CT_TICKET_HEADER (:TICKET_UNIQUENUM)");
    ThinTicketHeader.SQLOptions |= SelectOptionBit(soFetchMemos);
    setup(ThinTicketItemsDanger, "ThinTicketItemsDanger",
          "SELECT * FROM W_GETTICKETPRINTITEMS ('T', :TICKET_UNIQUENUM, :WHOLENAME)");
    ThinTicketItemsDanger.SetOrderBy("PROD_NAME,PROD_CODE,UNITWEIGHT");
    setup(ThinTicketItemsNoDanger, "ThinTicketItemsNoDanger",
          "SELECT * FROM W_GETTICKETPRINTITEMS ('F', :TICKET_UNIQUENUM, :WHOLENAME)");
    ThinTicketItemsNoDanger.SetOrderBy("PROD_NAME,PROD_CODE,UNITWEIGHT");
    setup(ThinTicketItemsWT, "ThinTicketItemsWT", "SELECT * FROM GET_TOTALWEIGHT (:TICKET_UNIQUENUM)");
}

void TFCreditDesk::LayReportsOut()
{
    auto text = [](TppBand* band, const QString& name, double l, double t, double w, std::function<QString()> calc) {
        auto* v = band->Add<TppVariable>(name, l, t, w, 0.2);
        v->OnPrint = [calc](TppComponent* c) { static_cast<TppVariable*>(c)->Value = calc(); };
        return v;
    };

    auto heading = [this, text](TppBand* band, bool list) {
        band->Height = 3.2;
        band->Dynamic = true;
        text(band, "ppDBTextMudName", 0.3, 0.1, 3.6, [] { return HeadingItem("MUD_NAME", "HOUSE_NAME"); });
        text(band, "ppDBTextAddress", 0.3, 0.3, 3.6, [] { return HeadingItem("ADDRESS", "ADDRESS"); });
        text(band, "ppDBTextCity", 0.3, 0.5, 3.6, [] {
            // The heading company's province prints beside its city.
            return CityProvince(HeadingItem("CITY", "CITY"), HeadingItem("PROVINCE", "PROVINCE"));
        });
        text(band, "ppDBTextPostal", 0.3, 0.7, 3.6,
             [] { return HeadingItem("POSTALCODE", "POSTALCODE") + "  " + HeadingItem("COUNTRY", "COUNTRY"); });
        text(band, "DBWholeSalerTel", 0.3, 0.9, 3.6, [this] {
            const QString tel = Header(this, "USETELFOREMERG") == "T" ? Header(this, "TEL")
                                                                       : FieldText(DM->ThinWholeSalers, "TEL").trimmed();
            const QString fax = Header(this, "USEFAXFORTICKET") == "T" ? Header(this, "FAX")
                                                                        : FieldText(DM->ThinWholeSalers, "FAX").trimmed();
            if (FieldText(DM->ThinMudCompanies, "CANUTEC") == "T") return fax.isEmpty() ? QString() : "Fax: " + fax;
            return "24 Hour Number: " + tel + (fax.isEmpty() ? QString() : "   Fax: " + fax);
        });
        auto* title = band->Add<TppLabel>(list ? "ppListTitle" : "ppCTTitle", 4.2, 0.1, 3.5, 0.3);
        title->Caption = list ? "CREDIT LIST" : "CREDIT TICKET";
        text(band, "ppTicketId", 4.2, 0.45, 3.5, [this, list] {
            return list ? Header(this, "TICKET_ID") : "C/T  " + FormatTicketIdLabel(Header(this, "TICKET_ID"));
        });
        if (list) {
            text(band, "ppLabelJob", 4.2, 0.7, 3.5,
                 [this] { return "CREDIT " + QString::asprintf("%6.6d", FieldInt(ThinTicketHeader, "JOB_NO")); });
            auto* adj = band->Add<TppLabel>("LAdjustment", 6.2, 0.95, 1.5, 0.2);
            adj->Caption = "Adjustment Ticket";
            adj->OnPrint = [this](TppComponent* c) { c->Visible = Header(this, "ADJUSTMENT") == "T"; };
        } else {
            auto* copy = band->Add<TppDBText>("ppCopyCaption", 4.2, 0.7, 3.5, 0.2);
            copy->DataField = "TICKETTYPE";
        }
        auto* ref = text(band, "ppDBRef_Ticket_Id", 4.2, 0.95, 3.5, [this] {
            const QString r = Header(this, "REF_TICKET_ID");
            if (!r.isEmpty()) return "REF: " + r;
            if (BlankDangerousGoods) return QString();
            return "REF: CREDIT " + QString::asprintf("%6.6d", FieldInt(ThinTicketHeader, "PICK_JOBNO"));
        });
        (void)ref;
        band->Add<TppLabel>("ppLCreditTo", 0.3, 1.2, 1.5, 0.2)->Caption = "CREDIT TO:";
        band->Add<TppLabel>("ppLShippedFrom", 4.2, 1.2, 1.5, 0.2)->Caption = "SHIPPED FROM:";
        for (int i = 0; i < 4; ++i) {
            text(band, QString("ppCreditTo%1").arg(i), 0.3, 1.4 + 0.2 * i, 3.7, [this, i] { return CreditToText(i); });
            text(band, QString("ppShippedFrom%1").arg(i), 4.2, 1.4 + 0.2 * i, 3.7, [this, i] { return ShippedFromText(i); });
        }
        auto* completed = band->Add<TppLabel>(list ? "ppRLWellCompleted" : "ppCTWellCompleted", 0.3, 2.25, 2, 0.2);
        completed->Caption = "WELL COMPLETED";
        completed->OnPrint = [this](TppComponent* c) {
            c->Visible = !BlankDangerousGoods && Header(this, "SALES_TYPE") != "C" && Header(this, "WELLCOMPLETED") == "T";
        };
        text(band, "ppDateReturned", 2.6, 2.25, 2.8, [this, list] {
            const QDateTime d = ThinTicketHeader.Active() ? ThinTicketHeader.FieldByName("ISSUEDATE")->AsDateTime() : QDateTime();
            return QString(list ? "DATE RETURNED " : "DATE SHIPPED ") +
                   (d.isValid() ? QLocale(QLocale::English).toString(d.date(), "MMM dd, yyyy").toUpper() : QString());
        });
        text(band, "ppWellNo", 5.4, 2.25, 2.4, [this] { return "WELL NO " + Header(this, "WELLNO"); });
        text(band, "ppPurchaseOrder", 0.3, 2.45, 3, [this] { return "PURCHASE ORDER " + Header(this, "PURCHASEORDER"); });
        text(band, "ppOrderBy", 2.6, 2.45, 1.9,
             [this, list] { return QString(list ? "RETURNED BY " : "ORDERED BY ") + Header(this, "ORDERBY"); });
        text(band, "ppWarehouse", 4.5, 2.45, 3.6, [this] {
            TQVN_Session& s = QVN_Login();
            const bool co = !s.WarehouseOptionFlags.UseWarehouseLogoForAllTickets && !Header(this, "HOUSENAME").isEmpty();
            return "WAREHOUSE " + Header(this, "HOUSECITY") + (co ? "  C/O : " + Header(this, "HOUSENAME") : QString());
        });
        text(band, "ppWoAfe", 0.3, 2.65, 4,
             [this] { return "W/O : " + Header(this, "WORKORDERNUMBER") + "   AFE : " + Header(this, "AFENUMBER"); });
        auto* bol = text(band, "ppBOL", 4.4, 2.65, 2, [this] { return "BOL : " + Header(this, "BOL"); });
        bol->OnPrint = [this, prev = bol->OnPrint](TppComponent* c) {
            prev(c);
            c->Visible = !Header(this, "BOL").isEmpty();
        };
        auto* voided = band->Add<TppLabel>("ppVOID", 0.3, 2.9, 2, 0.3);
        voided->Caption = "VOID      VOID";
        voided->OnPrint = [this](TppComponent* c) { c->Visible = Header(this, "VOID") == "T"; };
        auto* preview = band->Add<TppLabel>("ppPreview", 5.5, 2.9, 2, 0.3);
        preview->Caption = "PREVIEW";
        preview->OnPrint = [](TppComponent* c) { c->Visible = QVN_Login().PreviewOnly; };
    };

    auto lineBand = [this](TppSubReport* sub, TppDBPipeline* lines, bool dangerous, bool list) {
        TppChildReport* c = sub->Report();
        c->DataPipeline = lines;
        TppBand* band = nullptr;
        if (!list) {
            for (const char* f : {"DANGEROUSGOODS", "PROD_NAME", "PROD_CODE", "TANK_UNIQUENUM"})
                c->AddGroup(QString("ppGroup") + f, f, false, false);
            TppGroup* g = c->AddGroup("ppGroupUnitWeight", "UNITWEIGHT", false, true);
            band = g->FooterBand;
            c->DetailBand()->Height = 0;
            c->DetailBand()->Visible = false;
            auto* qty = band->Add<TppDBCalc>("ppQtyReturned", 0.1, 0.02, 0.9, 0.2);
            qty->DataPipeline = lines;
            qty->DataField = "DEBITQUANTITY";
            qty->ResetGroup = g;
            qty->OnGetText = [this](TppComponent*, QString& t) {
                t = BlankDangerousGoods ? QString() : TrimTicketDecimals(t);
            };
            auto* weight = band->Add<TppDBCalc>("ppWeight", 5.5, 0.02, 1.1, 0.2);
            weight->DataPipeline = lines;
            weight->DataField = "WEIGHT";
            weight->ResetGroup = g;
            weight->OnGetText = [this](TppComponent*, QString& t) {
                if (BlankDangerousGoods) t.clear();
            };
        } else {
            band = c->DetailBand();
            auto* qty = band->Add<TppDBText>("ppQuantity", 0.1, 0.02, 0.9, 0.2);
            qty->DataPipeline = lines;
            qty->DataField = "DEBITALLOCATED";
            qty->OnGetText = [](TppComponent*, QString& t) { t = TrimTicketDecimals(t); };
            auto* weight = band->Add<TppDBText>("ppWeight", 5.5, 0.02, 1.1, 0.2);
            weight->DataPipeline = lines;
            weight->DataField = "WEIGHT";
            // The count is written on the printed list by hand.
            band->Add<TppLabel>("ppQtyReturnedBlank", 6.75, 0.02, 0.8, 0.2)->Caption = QString();
        }
        band->Dynamic = true;
        band->Height = 0.25;
        auto* name = band->Add<TppMemo>(dangerous ? "ppDBDangerProd_Name" : "ppDBNoDangerProd_Name", 1.7, 0.02, 1.55, 0.2);
        name->Stretch = true;
        name->OnGetMemo = [this, lines, dangerous](TppComponent*, QStringList& out) {
            out = ProductNameMemo(lines, dangerous).split('\n');
        };
        name->OnDrawCommandCreate = [lines](TppComponent*, TppDrawCommand& cmd) {
            cmd.Tag = lines->GetFieldValue(QStringLiteral("PROD_UNIQUENUM"));
        };
        name->OnDrawCommandClick = [this](TppComponent*, TppDrawCommand& cmd) {
            if (!HasNamedWindow(QStringLiteral("TFCustomer_Products"))) return;
            if (QWidget* w = CreateNamedWindow(QStringLiteral("TFCustomer_Products"), this)) {
                w->setProperty("TicketId", Header(this, "TICKET_ID"));
                w->setProperty("CustUniqueNum", FieldInt(ThinTicketHeader, "CUST_UNIQUENUM"));
                w->setProperty("ShipToSiteUniqueNum", FieldInt(ThinTicketHeader, "SHIPTOSITE_UNIQUENUM"));
                w->setProperty("ProdUniqueNum", cmd.Tag);
                w->show();
            }
        };
        auto* code = band->Add<TppDBText>("ppProdCode", 3.25, 0.02, 1.0, 0.2);
        code->DataPipeline = lines;
        code->DataField = "PROD_CODE";
        auto* unit = band->Add<TppDBText>("ppUnitWeight", 4.35, 0.02, 1.1, 0.2);
        unit->DataPipeline = lines;
        unit->DataField = "UNITWEIGHT";
        auto* whole = band->Add<TppDBText>("ppDBTextWhole_Name", 1.7, 0.22, 1.55, 0.2);
        whole->DataPipeline = lines;
        whole->DataField = "WHOLE_NAME";
        whole->OnPrint = [lines](TppComponent* c) {
            c->Visible = PipeText(lines, "WHOLE_NAME") != FieldText(DM->ThinWholeSalers, "MUD_NAME").trimmed();
        };
        auto* tank = band->Add<TppDBText>("ppTankName", 3.3, 0.22, 1.4, 0.2);
        tank->DataPipeline = lines;
        tank->DataField = "TANK_NAME";
        tank->OnPrint = [lines](TppComponent* c) { c->Visible = PipeText(lines, "TANK_UNIQUENUM").toInt() > 0; };
        if (dangerous) {
            auto* cls = band->Add<TppDBText>("ppPrimClass", 6.9, 0.02, 0.4, 0.2);
            cls->DataPipeline = lines;
            cls->DataField = "PRIMARYCLASS";
            cls->OnGetText = [](TppComponent*, QString& t) { DropZeroDecimals(nullptr, t); };
            auto* un = band->Add<TppDBText>("ppUN", 7.4, 0.02, 0.5, 0.2);
            un->DataPipeline = lines;
            un->DataField = "UN";
            un->OnGetText = [](TppComponent*, QString& t) {
                if (t.toDouble() == 0) t.clear();
            };
            TppBand* sum = c->SummaryBand();
            sum->Height = 0.5;
            sum->Dynamic = true;
            sum->Add<TppLabel>("ppLDGWeight", 3.3, 0.02, 1.9, 0.2)->Caption =
                QVN_Login().WarehouseOptionFlags.Imperial ? "TOTAL D/G WEIGHT (LB)" : "TOTAL D/G WEIGHT (KG)";
            auto* dg = sum->Add<TppDBCalc>("ppDGWeight", 5.5, 0.02, 1.0, 0.2);
            dg->DataPipeline = lines;
            dg->DataField = "WEIGHT";
            dg->OnGetText = [this](TppComponent*, QString& t) {
                if (BlankDangerousGoods) t.clear();
            };
            auto* tdg = sum->Add<TppMemo>(list ? "ppMemoTDG_PL" : "ppMemoTDG_CT", 0.3, 0.25, 7.5, 0.2);
            tdg->Stretch = true;
            tdg->OnGetMemo = [this](TppComponent* m, QStringList& out) {
                out = TdgDeclaration.isEmpty() ? QStringList() : TdgDeclaration.split('\n');
                m->Visible = !out.isEmpty();
            };
        }
    };

    auto columnTitles = [](TppBand* band, bool list) {
        const bool imperial = QVN_Login().WarehouseOptionFlags.Imperial;
        // Captions in a smaller face, so that each stays within its column.
        auto caption = [band](const char* name, double left, double width, const QString& text) {
            auto* l = band->Add<TppLabel>(name, left, 3.0, width, 0.2);
            l->Caption = text;
            l->Font.Size = 8;
        };
        caption("ppLQty", 0.0, 1.65, list ? "QUANTITY" : "QUANTITY RETURNED");
        caption("ppLDescription", 1.7, 1.55, "DESCRIPTION");
        caption("ppLCode", 3.25, 1.1, "PRODUCT CODE");
        caption("ppLUnitWeight", 4.35, 1.15, imperial ? "UNIT WEIGHT (LB)" : "UNIT WEIGHT (KG)");
        caption("ppLTotalWeight", 5.5, 1.25, imperial ? "TOTAL WEIGHT (LB)" : "TOTAL WEIGHT (KG)");
        if (list) caption("ppLQtyReturned", 6.75, 1.5, "QUANTITY RETURNED");
    };

    auto body = [this, heading, lineBand, columnTitles, text](TppReport& r, bool list) {
        r.PrinterSetup.PrinterName = "Default";
        TppBand* head;
        if (list) {
            r.DataPipeline = &ppDBThinTicketHeader;
            head = r.HeaderBand();
        } else {
            r.DataPipeline = &DM->ppDBThinTicketCopies;
            TppGroup* copies = r.AddGroup("ppGroupCopies", "TICKETNO", true, false);
            copies->NewPage = true;
            head = copies->HeaderBand;
        }
        heading(head, list);
        columnTitles(head, list);
        TppBand* d = r.DetailBand();
        d->Dynamic = true;
        d->Height = 1.4;
        auto* danger = d->Add<TppSubReport>("ppSubReport1", 0, 0, 8, 0.3);
        danger->Stretch = true;
        danger->OnPrint = [this](TppComponent* c) { c->Visible = !ThinTicketItemsDanger.IsEmpty(); };
        lineBand(danger, &ppDBThinTicketItemsDanger, true, list);
        auto* other = d->Add<TppSubReport>("ppSubReport2", 0, 0.35, 8, 0.3);
        other->Stretch = true;
        other->OnPrint = [this](TppComponent* c) { c->Visible = !ThinTicketItemsNoDanger.IsEmpty(); };
        lineBand(other, &ppDBThinTicketItemsNoDanger, false, list);
        auto* desc = d->Add<TppDBMemo>("ppDBMemoDescription", 0.3, 0.7, 7.5, 0.2);
        desc->DataPipeline = &ppDBThinTicketHeader;
        desc->DataField = "DESCRIPTION";
        desc->Stretch = true;
        if (list) d->Add<TppLabel>("ppMemoCount", 0.3, 0.9, 7.5, 0.2)->Caption = "SUBJECT TO WAREHOUSE COUNT";
        else {
            auto* pick = d->Add<TppMemo>("ppDBMemoPickComment", 0.3, 0.9, 7.5, 0.2);
            pick->Stretch = true;
            pick->OnGetMemo = [this](TppComponent* c, QStringList& lines) {
                const QString t = Header(this, "PICKCOMMENT");
                c->Visible = !t.isEmpty();
                if (c->Visible) lines = QStringList{t};
            };
        }
        auto* rentals = d->Add<TppMemo>("ppReturnedRentals", 0.3, 1.1, 7.5, 0.2);
        rentals->Stretch = true;
        rentals->OnGetMemo = [](TppComponent* c, QStringList& lines) {
            TThinClientDataSet& units = DM->ThinRentalUnits;
            c->Visible = units.Active() && !units.IsEmpty();
            if (!c->Visible) return;
            lines << QStringLiteral("Returned Rentals");
            for (units.First(); !units.Eof(); units.Next())
                lines << FieldText(units, "UNIT_NAME").trimmed() + "   Serial No " + FieldText(units, "SERIAL_NO").trimmed() +
                             "   " + FieldText(units, "DESCRIPTION").trimmed() + "   Rental Ticket " +
                             FieldText(units, "DEL_TICKET_ID").trimmed();
        };

        TppBand* foot = r.FooterBand();
        // Room under the residue statement for the longer US DOT statement in its place.
        foot->Height = 1.65;
        text(foot, "ppCarrier", 0.3, 0.05, 3.5, [this] { return "CARRIER : " + Header(this, "CARRIER_NAME"); });
        text(foot, "ppUnit", 0.3, 0.25, 3.5, [this] {
            const QString van = Header(this, "VAN_ID");
            const QString type = Header(this, "VAN_TYPE");
            const QString vanText = van.isEmpty() ? QString() : type == "V" ? "VAN " + van : type == "H" ? "HI-BOY " + van : van;
            return "UNIT : " + Header(this, "TRUCK_ID") + (vanText.isEmpty() ? QString() : "  " + vanText);
        });
        text(foot, "ppDriver", 0.3, 0.45, 3.5, [this] { return "DRIVER : " + Header(this, "DRIVER_NAME"); });
        text(foot, "ppTruckTicket", 0.3, 0.65, 3.5,
             [this] { return "TRUCK TICKET " + Header(this, "TRUCKTICKET_ID").mid(2, 12); });
        text(foot, "ppTotalWeight", 4.2, 0.05, 3.5, [this] {
            if (BlankDangerousGoods) return QString();
            return (QVN_Login().WarehouseOptionFlags.Imperial ? "TOTAL WEIGHT (LB) " : "TOTAL WEIGHT (KG) ") +
                   QString::number(ThinTicketItemsWT.Active() && !ThinTicketItemsWT.IsEmpty()
                                       ? ThinTicketItemsWT.FieldByName("TOTALWEIGHT")->AsFloat()
                                       : 0,
                                   'f', 2);
        });
        text(foot, "ppSaleType", 4.2, 0.25, 3.5, [this] {
            const QString t = Header(this, "SALES_TYPE");
            return t == "W" ? "Wellsite Credit" : t == "C" ? "Customer Credit" : "Mud Company Credit";
        });
        text(foot, "ppLUser", 4.2, 0.45, 3.5, [this] {
            TQVN_Session& s = QVN_Login();
            if (s.PreviewOnly) return QString();
            QString who = Header(this, "LASTUSER_NAME");
            if (who.isEmpty() && Header(this, "PRINTED") != "T") who = s.UserName;
            return "Created by " + who + "   Printed " +
                   QLocale(QLocale::English).toString(QDate::currentDate(), "MMM dd, yyyy").toUpper();
        });
        text(foot, "ppCounty", 4.2, 0.65, 3.5, [this] {
            TQVN_Session& s = QVN_Login();
            const QString name = Header(this, "COUNTY_NAME");
            if (!s.UseUSACounties || name.isEmpty()) return QString();
            return "COUNTY : " + (s.WarehouseInUSA ? name : QString());
        });
        text(foot, "ppCompleted", 4.2, 0.85, 3.5, [] {
            const QDateTime when = QVN_Login().CompletedDateTime;
            if (!when.isValid()) return QString();
            return "Completed MST " + QLocale(QLocale::English).toString(when, "MMM dd, yyyy hh:mm AP");
        });
        // The residue statement gives way to the US DOT statement where the warehouse wants it.
        auto* residue = foot->Add<TppLabel>("ppResidue", 0.3, 0.9, 3.8, 0.2);
        residue->Caption = "1.44 Residue of Dangerous goods in a Drum";
        residue->Tag = 22;
        AddFooterCheckRow(foot, list ? "2" : "1",
                          [this] { return " Release No : " + Header(this, "MANUFACTURE_RELEASENO"); });
        AddFooterStatements(foot, list ? "2" : "1", 0.3, 0.86, 3.8, 0.4);
        foot->Add<TppLabel>("ppSignatures", 0.3, 1.3, 7.5, 0.2)->Caption =
            "DRIVER ______________   SHIPPER ______________   RECEIVER ______________";
        auto* emergency = foot->Add<TppMemo>("ppMemoYellow" + QString(list ? "2" : "1"), 0.3, 1.45, 3.8, 0.2);
        emergency->Transparent = false;
        emergency->Color = QColor(0xFF, 0xFF, 0x80);
        emergency->OnPrint = [](TppComponent* c) { FillEmergencyFooterMemo(static_cast<TppMemo*>(c)); };
        text(foot, "ppProducedBy", 4.2, 1.45, 3.5, [] { return QVN_LoginForm ? QVN_LoginForm->ProducedByText() : QString(); });
    };
    body(ppPLReport, true);
    body(ppCTReport, false);
}
