// The pick list and the transfer ticket: the heading with the wholesaler block, the
// shipping and the receiving end, the dangerous and the other lines, and the footer.

#include "desks/stock/TransferDesk.h"
#include "desks/stock/StockTicketReport.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/QVNLogin.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/TicketFooter.h"
#include "app/Utils.h"
#include "platform/data/Field.h"

#include <QDateTime>
#include <QLocale>
#include <memory>

using namespace qvn::report;
using namespace StockReport;

namespace {

QString Head(const TFTransferDesk* d, const char* field) { return HeadText(d->ThinTicketHeader, field); }

QString MudOption(const char* field) { return FieldText(DM->ThinMudCompanies, QLatin1String(field)).trimmed(); }

QString WarehouseOption(const char* field)
{
    TQVN_Session& s = QVN_Login();
    if (DM->ThinWarehouses.Active() && DM->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), s.CurrentHouseUniqueNum, {}))
        return FieldText(DM->ThinWarehouses, QLatin1String(field)).trimmed();
    return QString();
}

const char* const DeclarationFirst =
    "I hereby declare that the contents of this consignment are fully and accurately described above by the proper "
    "shipping name, are properly classified and packaged, have dangerous goods safety marks properly affixed or displayed "
    "on them, and are in all respects in proper condition for transport according to the Transportation of Dangerous "
    "Goods Regulations. ";

}  // namespace

QString TFTransferDesk::ProductMemo(TppDataPipeline* lines, bool dangerous) const
{
    QStringList out;
    const bool lotsPrinted = !(Head(this, "TICKET_ID").startsWith(QLatin1String("ST")) &&
                               PipeFloat(lines, "PROD_UNIQUENUM") != PipeFloat(lines, "PRODBUY_UNIQUENUM"));
    auto spaceBefore = [&out] {
        if (out.size() > 1 && !out.last().isEmpty()) out << QString();
    };
    if (dangerous) {
        if (MudOption("USE_PRODUCT_VALUES") == QLatin1String("T")) {
            out << PipeText(lines, "PROD_NAME");
            QString desc = PipeText(lines, "DANGEROUSDESC");
            if (desc.isEmpty()) {
                out.clear();
                desc = PipeText(lines, "PROD_NAME");
            }
            auto figure = [](double v) { return v == std::floor(v) ? QString::number(v, 'f', 0) : QString::number(v, 'f', 1); };
            desc += ", Class  " + figure(PipeFloat(lines, "PRIMARYCLASS"));
            if (PipeFloat(lines, "SUBCLASS1") > 0) desc += "(" + figure(PipeFloat(lines, "SUBCLASS1")) + ")";
            if (PipeFloat(lines, "SUBCLASS2") > 0) desc += "(" + figure(PipeFloat(lines, "SUBCLASS2")) + ")";
            if (PipeFloat(lines, "UN") != 0) desc += ", UN" + PipeText(lines, "UN");
            if (!PipeText(lines, "PACKAGEGROUP").isEmpty()) desc += ", PG " + PipeText(lines, "PACKAGEGROUP");
            out << desc;
        } else {
            if (!PipeText(lines, "DANGEROUSDESC").isEmpty()) out << PipeText(lines, "DANGEROUSDESC");
            out << PipeText(lines, "PROD_NAME");
        }
        spaceBefore();
        const QString lots = PipeText(lines, "LOTS");
        if (!lots.isEmpty() && lotsPrinted) {
            spaceBefore();
            out << "Lots: " + lots;
        }
        const QString note = PipeText(lines, "NOTE");
        if (!note.isEmpty()) {
            spaceBefore();
            out << "Note: " + note;
        }
        return out.join(u'\n');
    }
    out << PipeText(lines, "PROD_NAME");
    const QString lots = PipeText(lines, "LOTS");
    if (!lots.isEmpty() && lotsPrinted) out << "Lots: " + lots;
    const QString note = PipeText(lines, "NOTE");
    if (!note.isEmpty()) {
        out << "Note: " + note;
        if (out.size() > 1) out << QStringLiteral(" ");
    }
    return out.join(u'\n');
}

QString TFTransferDesk::DestinationLine(int line) const
{
    const bool toCustomer = Head(this, "FROM_HOUSE_NAME") == Head(this, "DEST_HOUSE_NAME") &&
                            FieldInt(const_cast<TThinClientDataSet&>(ThinTicketHeader), "REF_TICKET_UNIQUENUM") == 0;
    if (!toCustomer) {
        static const char* house[] = {"DEST_HOUSE_NAME", "DEST_HOUSE_ADDRESS", "DEST_HOUSE_CITY"};
        return Head(this, house[line]);
    }
    if (line == 0) return Head(this, "DEST_MUD_ADDRESS");
    if (line == 1) return Head(this, "DEST_MUD_CITY");
    const QString postal = Head(this, "DEST_MUD_POSTALCODE");
    const QString tel = Head(this, "DEST_MUD_TEL");
    if (postal.isEmpty()) return tel.isEmpty() ? QString() : "TEL: " + tel;
    return tel.isEmpty() ? postal : postal + "  TEL: " + tel;
}

// The job number of the transfer's own pick list (the header's is the warehouse's counter).
static int PickJobNo(const TFTransferDesk* d)
{
    auto& header = const_cast<TThinClientDataSet&>(d->ThinTicketHeader);
    TThinClientDataSet& t = DM->ThinTickets;
    if (t.Active() && !t.IsEmpty() && FieldInt(t, "TICKET_UNIQUENUM") == FieldInt(header, "TICKET_UNIQUENUM") &&
        FieldInt(t, "JOBNO") > 0)
        return FieldInt(t, "JOBNO");
    return FieldInt(header, "PICK_JOBNO");
}

QString TFTransferDesk::ReferenceText() const
{
    const QString ref = Head(this, "REF_TICKET_ID");
    if (!ref.isEmpty()) return ref;
    return "TRANS " + QString::number(PickJobNo(this)).rightJustified(6, u'0');
}

QString TFTransferDesk::DeclarationText(bool pickList) const
{
    TQVN_Session& s = QVN_Login();
    if (s.WarehouseInUSA || !Head(this, "REF_TICKET_ID").isEmpty()) return QString();
    if (pickList && WarehouseOption("USETELFOREMERG") == QLatin1String("T")) return QString();
    return QStringList{QLatin1String(DeclarationFirst), QString(),
                       "Prepared by ________________________       Printed by " + s.UserFullName, QString()}
        .join(u'\n');
}

void TFTransferDesk::ppDTReport_SaveObjects()
{
    SavedReportPositions.clear();
    try {
        for (const char* name : {"LWholeSalerFax", "DBWholeSalerFax", "LWholeSalerTel", "DBWholeSalerTel"}) {
            TppComponent* c = ppDTReport.FindComponent(QLatin1String(name));
            if (!c) continue;
            SavedReportPositions << QString(name) + ".Top=" + QString::number(c->Top);
            SavedReportPositions << QString(name) + ".Left=" + QString::number(c->Left);
        }
    } catch (const std::exception&) {
    }
}

void TFTransferDesk::ppDTReport_LoadObjects()
{
    try {
        for (int i = SavedReportPositions.size() - 1; i >= 0; --i) {
            const QString& line = SavedReportPositions[i];
            const bool top = line.contains(QLatin1String(".Top="));
            const QString marker = top ? QStringLiteral(".Top=") : QStringLiteral(".Left=");
            const int at = line.indexOf(marker);
            if (at < 0) continue;
            TppComponent* c = ppDTReport.FindComponent(line.left(at));
            if (!c) continue;
            const double v = line.mid(at + marker.size(), 255).toDouble();
            (top ? c->Top : c->Left) = v;
        }
    } catch (const std::exception&) {
    }
}

void TFTransferDesk::LayReportsOut()
{
    for (TppReport* r : {&ppPLReport, &ppDTReport}) {
        const bool pick = r == &ppPLReport;
        r->PrinterSetup.PrinterName = "Default";
        TppBand* head;
        if (pick) {
            r->DataPipeline = &ppDBThinTicketHeader;
            head = r->HeaderBand();
        } else {
            r->DataPipeline = DM ? &DM->ppDBThinTicketCopies : nullptr;
            TppGroup* copies = r->AddGroup("ppGroupCopies", "TICKETNO", true, false);
            copies->NewPage = true;
            head = copies->HeaderBand;
        }
        head->Height = 3.35;
        head->Dynamic = true;
        const auto var = AddText;
        const auto label = AddCaption;
        auto house = [](const char* field, const char* wholeField) {
            return [field, wholeField] {
                if (QVN_Login().WarehouseOptionFlags.UseWarehouseLogoForAllTickets) {
                    const QString v = WarehouseOption(field);
                    if (!v.isEmpty()) return v;
                }
                return Wholesaler(wholeField);
            };
        };
        var(head, "ppDBTextMudName", 0.3, 0.1, 3.6, house("HOUSE_NAME", "MUD_NAME"));
        var(head, "ppDBTextAddress", 0.3, 0.3, 3.6, house("ADDRESS", "ADDRESS"));
        var(head, "ppDBTextCity", 0.3, 0.5, 3.6, [house] {
            return (house("CITY", "CITY")() + ", " + house("PROVINCE", "PROVINCE")() + "  " +
                    house("POSTALCODE", "POSTALCODE")())
                .trimmed();
        });
        auto fax = [this] {
            return Head(this, "USEFAXFORTICKET") == QLatin1String("T") ? Head(this, "FAX") : Wholesaler("FAX");
        };
        auto* telLabel = var(head, "LWholeSalerTel", 0.3, 0.7, 1.3, [this] {
            if (MudOption("CANUTEC") == QLatin1String("T")) return QStringLiteral("Fax:");
            return WarehouseOption("CANUTEC") == QLatin1String("T") && WarehouseOption("USETELFOREMERG") != QLatin1String("T")
                       ? QStringLiteral("Office Number:")
                       : QStringLiteral("24 Hour Number:");
        });
        auto* telValue = var(head, "DBWholeSalerTel", 1.6, 0.7, 2.3, [this, fax] {
            if (MudOption("CANUTEC") == QLatin1String("T")) return fax();
            return Head(this, "USETELFOREMERG") == QLatin1String("T") ? Head(this, "TEL") : Wholesaler("TEL");
        });
        auto* faxLabel = label(head, "LWholeSalerFax", 0.3, 0.9, 1.3, "Fax:");
        auto* faxValue = var(head, "DBWholeSalerFax", 1.6, 0.9, 2.3, fax);
        faxValue->OnPrint = [faxLabel, fax](TppComponent* c) {
            auto* v = static_cast<TppVariable*>(c);
            v->OnCalc(v, v->Value);
            c->Visible = !fax().trimmed().isEmpty() && MudOption("CANUTEC") != QLatin1String("T");
            faxLabel->Visible = c->Visible;
        };
        if (!pick) {
            // A Canutec mud company: the telephone row takes the fax row's place, on every
            // ticket this desk prints, not only the first.
            telLabel->OnPrint = [this, telLabel, telValue, faxLabel](TppComponent*) {
                telLabel->OnCalc(telLabel, telLabel->Value);
                if (MudOption("CANUTEC") != QLatin1String("T")) return;
                telLabel->Tag = 111;
                telLabel->Top = telValue->Top = 2 * faxLabel->Top - 0.5;
            };
        }
        CalcOnPrint(head);
        var(head, pick ? "ppListTitle" : "ppDBTextTitle", 4.3, 0.1, 3.5, [pick] {
            return pick ? QStringLiteral("STOCK LIST") : QStringLiteral("STOCK TRANSFER");
        });
        if (!pick) {
            auto* copy = head->Add<TppDBText>("ppDBTextCopy", 4.3, 0.65, 3.5, 0.2);
            copy->DataField = "TICKETTYPE";
            var(head, "ppDBTicketNo", 4.3, 0.4, 3.5, [this] { return "S/T  " + FormatTicketIdLabel(Head(this, "TICKET_ID")); });
        } else {
            var(head, "ppPickId", 4.3, 0.4, 3.5, [this] { return Head(this, "TICKET_ID"); });
            var(head, "ppLabelJob", 4.3, 0.65, 3.5, [this] {
                return "TRANS " + QString::asprintf("%6.6d", PickJobNo(this));
            });
        }
        auto* page = head->Add<TppSystemVariable>("ppPageNo", 6.8, 0.9, 1, 0.2);
        page->VarType = TppVarType::PageNoDesc;
        var(head, "ppDateShipped", 4.3, 0.9, 2.5, [this] {
            const QDate d = ThinTicketHeader.Active() ? ThinTicketHeader.FieldByName("ISSUEDATE")->AsDateTime().date() : QDate();
            return "DATE SHIPPED  " + (d.isValid() ? d.toString("MMM dd, yyyy").toUpper() : QString());
        });
        var(head, "ppOrderedBy", 4.3, 1.1, 3.5, [this] { return "ORDERED BY  " + Head(this, "ORDERBY"); });
        var(head, "ppWarehouse", 4.3, 1.3, 3.5, [this] {
            const TWarehouseOptions& o = QVN_Login().WarehouseOptionFlags;
            QString text = "WAREHOUSE  " + Head(this, "FROM_HOUSE_CITY");
            if (!o.UseWarehouseLogoForAllTickets && !o.NoCompanyOnTickets) text += "  C/O : " + Head(this, "FROM_HOUSE_NAME");
            return text;
        });
        var(head, "ppLabelShipFrom", 0.3, 1.55, 3.6, [this] {
            const bool mudco = Head(this, "SALES_TYPE") == QLatin1String("M") &&
                               FieldInt(ThinTicketHeader, "FROM_HOUSE_UNIQUENUM") == FieldInt(ThinTicketHeader, "DEST_HOUSE_UNIQUENUM");
            return (mudco ? "TRANS FROM " : "SHIP FROM: ") + Head(this, "MUD_NAME");
        });
        var(head, "ppFromHouse", 0.3, 1.75, 3.6, [this] {
            return (QVN_Login().WarehouseOptionFlags.NoCompanyOnTickets ? QString() : QStringLiteral("C/O: ")) +
                   Head(this, "FROM_HOUSE_NAME");
        });
        var(head, "ppFromAddress", 0.3, 1.95, 3.6, [this] {
            return Head(this, "FROM_HOUSE_ADDRESS") + "  " + Head(this, "FROM_HOUSE_CITY");
        });
        var(head, "ppLabelShipTo", 0.3, 2.2, 3.6, [this] {
            const bool mudco = Head(this, "SALES_TYPE") == QLatin1String("M") &&
                               FieldInt(ThinTicketHeader, "FROM_HOUSE_UNIQUENUM") == FieldInt(ThinTicketHeader, "DEST_HOUSE_UNIQUENUM");
            return (mudco ? "TRANS TO " : "SHIP TO: ") + Head(this, "DEST_MUD_NAME");
        });
        var(head, "ppLabel33", 0.3, 2.4, 0.5, [this] {
            if (QVN_Login().WarehouseOptionFlags.NoCompanyOnTickets) return QString();
            const bool co = Head(this, "FROM_HOUSE_NAME") != Head(this, "DEST_HOUSE_NAME") ||
                            FieldInt(ThinTicketHeader, "REF_TICKET_UNIQUENUM") != 0;
            return co ? QStringLiteral("C/O:") : QString();
        });
        var(head, "ppDBText29", 0.8, 2.4, 3.1, [this] { return DestinationLine(0); });
        var(head, "ppDBText30", 0.8, 2.6, 3.1, [this] { return DestinationLine(1); });
        var(head, "ppDBText44", 0.8, 2.8, 3.1, [this] { return DestinationLine(2); });
        if (!pick) var(head, "ppDBRef_Ticket_Id", 0.3, 3.05, 3.6, [this] { return "REF: " + ReferenceText(); });
        var(head, "ppPurchaseOrder", 4.3, 1.55, 3.5, [this] { return "PURCHASE ORDER  " + Head(this, "PURCHASEORDER"); });
        var(head, "ppBOL", 4.3, 1.75, 3.5, [this] { return Head(this, "BOL").isEmpty() ? QString() : "BOL :  " + Head(this, "BOL"); });
        var(head, "ppMudWareId", 4.3, 1.95, 3.5, [this] { return Head(this, "MUD_WARE_ID"); });
        auto* voided = label(head, "ppVOID", 4.3, 2.4, 2.5, "VOID      VOID");
        voided->OnPrint = [this](TppComponent* c) { c->Visible = Head(this, "VOID") == QLatin1String("T"); };
        auto* preview = label(head, "ppPreview", 0, 0, 2, "PREVIEW");
        preview->OnPrint = [](TppComponent* c) { c->Visible = QVN_Login().PreviewOnly; };
        CalcOnPrint(head);

        auto lines = [this, pick](TppSubReport* sub, TppDBPipeline* pipe, bool dangerous) {
            TppChildReport* c = sub->Report();
            c->DataPipeline = pipe;
            TppBand* title = c->TitleBand();
            title->Height = 0.4;
            AddLinesTitleShape(title, dangerous, 0.05, 0, 7.9, 0.4);
            const bool imperial = QVN_Login().WarehouseOptionFlags.Imperial;
            const bool pallets = QVN_Login().WarehouseOptionFlags.PrintQtyPallet;
            auto cap = [title](const char* name, double l, double w, const QString& text) {
                auto* lb = title->Add<TppLabel>(QLatin1String(name), l, 0.02, w, 0.36);
                lb->Caption = text;
                lb->WordWrap = true;
                return lb;
            };
            auto* qtyCaption = cap("ppLQty", 0.1, 1.0, pick ? "QUANTITY" : "QUANTITY TRANSFER");
            cap("ppLDesc", 1.2, 2.6, dangerous ? "DANGEROUS GOODS" : "DESCRIPTION");
            if (pick) cap("ppLCode", 3.45, 1.4, "OTHER WHOLESALER");
            else cap("ppLCode", 3.9, 0.9, "PRODUCT CODE");
            cap("ppLUnit", 4.9, 0.9, imperial ? "UNIT WEIGHT (LB)" : "UNIT WEIGHT (KG)");
            cap("ppLWeight", 5.9, 0.9, imperial ? "TOTAL WEIGHT (LB)" : "TOTAL WEIGHT (KG)");
            if (pallets) cap("ppLQtyPal", 6.9, 0.5, "QTY PAL");
            if (dangerous) {
                cap("ppLPrim", 7.15, 0.6, "PRIM CLASS");
                auto* un = cap(pick ? "ppLabel20" : "ppLabel21", 7.8, 0.4, "UN");
                un->OnPrint = [](TppComponent* comp) {
                    comp->Visible = QVN_Login().CurrentHouseCountry.trimmed().toUpper() == QLatin1String("CANADA");
                };
            }
            TppBand* band = c->DetailBand();
            band->Dynamic = true;
            band->Height = 0.25;
            if (pick) {
                // The loading crew's separators: above the first line, and above each line
                // that follows a pallet line, when the warehouse keeps lines as entered.
                auto previous = std::make_shared<QString>();
                auto first = std::make_shared<bool>(true);
                qtyCaption->OnPrint = [first](TppComponent*) { *first = true; };
                auto* sep = band->Add<TppLine>(dangerous ? "ppLineDanger" : "ppLineNoDanger", 0.1, 0, 7.8, 0.01);
                sep->OnPrint = [pipe, previous, first](TppComponent* c) {
                    const bool wasFirst = *first;
                    *first = false;
                    const bool pallet = previous->toUpper().startsWith(QLatin1String("PALLET"));
                    *previous = PipeText(pipe, "PROD_NAME");
                    c->Visible = !QVN_Login().WarehouseOptionFlags.SortTicketProducts && (wasFirst || pallet);
                };
            }
            auto* qty = band->Add<TppDBText>("ppQuantity", 0.1, 0.02, 1.0, 0.2);
            qty->DataPipeline = pipe;
            qty->DataField = pick ? "CREDITALLOCATED" : "CREDITQUANTITY";
            qty->OnGetText = [](TppComponent*, QString& t) { t = TrimTicketDecimals(t); };
            auto* name = band->Add<TppMemo>(dangerous ? "ppDBMemoDanger" : "ppDBNoDangerProd_Name", 1.2, 0.02,
                                             pick ? 2.2 : 2.6, 0.2);
            name->Stretch = true;
            name->OnGetMemo = [this, pipe, dangerous](TppComponent*, QStringList& out) {
                out = ProductMemo(pipe, dangerous).split(u'\n');
            };
            if (pick) {
                // The owner column names only another owner's stock.
                auto* owner = band->Add<TppVariable>("ppDBTextWhole_Name", 3.45, 0.02, 1.4, 0.2);
                owner->WordWrap = true;
                owner->Stretch = true;
                owner->OnCalc = [pipe](TppComponent*, QVariant& v) { v = PipeText(pipe, "WHOLE_NAME"); };
                owner->OnPrint = [pipe](TppComponent* comp) {
                    auto* v = static_cast<TppVariable*>(comp);
                    v->OnCalc(v, v->Value);
                    comp->Visible = PipeText(pipe, "WHOLE_NAME") != Wholesaler("MUD_NAME");
                };
            } else {
                auto* code = band->Add<TppDBText>("ppProdCode", 3.9, 0.02, 0.9, 0.2);
                code->DataPipeline = pipe;
                code->DataField = "PROD_CODE";
            }
            auto* unit = band->Add<TppDBText>("ppUnitWeight", 4.9, 0.02, 0.9, 0.2);
            unit->DataPipeline = pipe;
            unit->DataField = "UNITWEIGHT";
            unit->DisplayFormat = "#0.00";
            unit->OnGetText = [pipe](TppComponent*, QString& t) {
                if (!QVN_Login().WarehouseOptionFlags.SortTicketProducts &&
                    PipeText(pipe, "PROD_NAME").toUpper().startsWith(QLatin1String("PALLET")) &&
                    PipeFloat(pipe, "UNITWEIGHT") == 0)
                    t.clear();
            };
            auto* weight = band->Add<TppDBText>("ppWeight", 5.9, 0.02, 0.9, 0.2);
            weight->DataPipeline = pipe;
            weight->DataField = "WEIGHT";
            weight->DisplayFormat = "#,0.00";
            if (pallets) {
                auto* pal = band->Add<TppDBText>("ppQtyPallet", 6.9, 0.02, 0.5, 0.2);
                pal->DataPipeline = pipe;
                pal->DataField = "QTYPALLET";
            }
            if (dangerous) {
                auto* cls = band->Add<TppDBText>("ppPrimClass", 7.15, 0.02, 0.6, 0.2);
                cls->DataPipeline = pipe;
                cls->DataField = "PRIMARYCLASS";
                cls->OnGetText = [](TppComponent*, QString& t) { DropZeroDecimals(nullptr, t); };
                auto* un = band->Add<TppDBText>("ppUN", 7.8, 0.02, 0.4, 0.2);
                un->DataPipeline = pipe;
                un->DataField = "UN";
                un->OnGetText = [](TppComponent*, QString& t) {
                    if (t.toDouble() == 0) t.clear();
                };
            }
            AddTankRow(band, pipe, dangerous, 1.2, 0.22, 2.6);
            if (dangerous) {
                TppBand* sum = c->SummaryBand();
                sum->Height = 1.3;
                auto* l = sum->Add<TppLabel>("ppLDGWeight", 3.9, 0.02, 2.0, 0.2);
                l->Caption = imperial ? "TOTAL D/G WEIGHT (LB)" : "TOTAL D/G WEIGHT (KG)";
                auto* dg = sum->Add<TppDBCalc>("ppDGWeight", 5.9, 0.02, 0.9, 0.2);
                dg->DataPipeline = pipe;
                dg->DataField = "WEIGHT";
                dg->DisplayFormat = "#,0.00";
                auto* decl = sum->Add<TppMemo>(pick ? "ppMemoTDG_DL" : "ppMemoTDG_DT", 0.1, 0.3, 7.8, 0.2);
                decl->Stretch = true;
                decl->WordWrap = true;
                decl->OnPrint = [this, pick](TppComponent* comp) { comp->Visible = !DeclarationText(pick).isEmpty(); };
                decl->OnGetMemo = [this, pick](TppComponent*, QStringList& out) {
                    const QString text = DeclarationText(pick);
                    if (!text.isEmpty()) out = text.split(u'\n');
                };
            }
        };
        TppBand* d = r->DetailBand();
        d->Dynamic = true;
        d->Height = 1.0;
        auto* danger = d->Add<TppSubReport>(pick ? "ppSubReport1" : "ppSubReport2", 0, 0, 8, 0.3);
        danger->Stretch = true;
        danger->OnPrint = [this](TppComponent* c) { c->Visible = ThinTicketItemsDanger.Active() && !ThinTicketItemsDanger.IsEmpty(); };
        lines(danger, &ppDBThinTicketItemsDanger, true);
        auto* other = d->Add<TppSubReport>(pick ? "ppSubReport3" : "ppSubReport4", 0, 0.35, 8, 0.3);
        other->Stretch = true;
        other->OnPrint = [this](TppComponent* c) {
            c->Visible = ThinTicketItemsNoDanger.Active() && !ThinTicketItemsNoDanger.IsEmpty();
        };
        lines(other, &ppDBThinTicketItemsNoDanger, false);
        auto* desc = d->Add<TppDBMemo>("ppDBMemoDescription", 0.3, 0.7, 7.5, 0.2);
        desc->DataPipeline = &ppDBThinTicketHeader;
        desc->DataField = "DESCRIPTION";
        desc->Stretch = true;
        auto* pickComment = d->Add<TppMemo>("ppDBMemoPickComment", 0.3, 0.9, 7.5, 0.2);
        pickComment->Stretch = true;
        pickComment->OnGetMemo = [this](TppComponent* c, QStringList& out) {
            const QString text = Head(this, "PICKCOMMENT");
            c->Visible = !text.isEmpty();
            if (c->Visible) out << text;
        };

        TppBand* foot = r->FooterBand();
        foot->Height = 2.0;
        // The manufacture plant's release row with its "Prepaid" box and tarp notice above
        // everything else, then the statement block; both laid out at each report start.
        AddFooterCheckRow(*r, foot, [this] { return " Release No : " + Head(this, "MANUFACTURE_RELEASENO"); },
                          [this] { return Head(this, "MANUFACTURE_PREPAID") == QLatin1String("T"); });
        auto* tarp = label(foot, pick ? "ppLBTarped2" : "ppLBTarped1", 2.3, 0.02, 3.4, "ALL FLATBEDS MUST BE TARPED  TO THE DECK");
        tarp->Tag = 4;
        tarp->Visible = false;
        AddFooterStatements(foot, pick ? "2" : "1", 4.3, 1.5, 3.5, 0.42);
        auto started = r->OnStartFirstPass;
        r->OnStartFirstPass = [started, foot](TppCustomReport* rep) {
            if (started) started(rep);
            LayoutFooterStatements(foot);
        };
        var(foot, "ppCarrier", 0.3, 0.05, 3.8, [this] { return "CARRIER :  " + Head(this, "CARRIER_NAME"); });
        var(foot, "ppTotalWeight", 4.3, 0.05, 3.5, [this] {
            return (QVN_Login().WarehouseOptionFlags.Imperial ? "TOTAL WEIGHT (LB)  " : "TOTAL WEIGHT (KG)  ") +
                   QLocale(QLocale::English)
                       .toString(ThinTicketItemsWT.Active() ? ThinTicketItemsWT.FieldByName("TOTALWEIGHT")->AsFloat() : 0.0, 'f', 2);
        });
        if (pick) {
            label(foot, "ppLoadedBy", 0.3, 0.3, 3.5, "LOADED BY ______________________");
        } else {
            label(foot, "ppLDriverSign", 0.3, 0.3, 2.4, "DRIVER ____________")->Tag = 16;
            label(foot, "ppLShipperSign", 2.8, 0.3, 2.4, "SHIPPER ____________");
            label(foot, "ppLReceiverSign", 5.3, 0.3, 2.4, "RECEIVER ____________")->Tag = 18;
            var(foot, "ppTruckTicket", 0.3, 0.55, 3.5, [this] {
                const QString tt = Head(this, "TRUCK_TICKET_ID");
                return tt.isEmpty() ? QString() : "TRUCK TICKET " + tt.mid(2, 12);
            });
        }
        var(foot, "ppUnit", 4.3, 0.55, 3.5, [this] {
            const QString van = Head(this, "VAN_TYPE") == QLatin1String("V")   ? "VAN " + Head(this, "VAN_ID")
                                : Head(this, "VAN_TYPE") == QLatin1String("H") ? "HI-BOY " + Head(this, "VAN_ID")
                                                                              : Head(this, "VAN_ID");
            return "UNIT : " + Head(this, "TRUCK_ID") + "   DRIVER : " + Head(this, "DRIVER_NAME") + "   " + van;
        });
        var(foot, "ppCounty", 0.3, 0.8, 3.5, [this] {
            return QVN_Login().UseUSACounties && !Head(this, "COUNTY_NAME").isEmpty() ? "COUNTY :  " + Head(this, "COUNTY_NAME")
                                                                                      : QString();
        });
        var(foot, "ppTicketKey", 0.3, 1.05, 1.2, [this] { return Head(this, "TICKET_UNIQUENUM"); });
        var(foot, "ppLUser", 1.5, 1.05, 2.5, [this] {
            if (QVN_Login().PreviewOnly) return QString();
            QString who = Head(this, "LASTUSER_NAME");
            if (who.isEmpty() && Head(this, "PRINTED") != QLatin1String("T")) who = QVN_Login().UserFullName;
            return "User : " + who;
        });
        if (!pick)
            var(foot, "ppLB2Completed", 4.3, 0.8, 3.5, [this] {
                QDateTime at = QVN_Login().CompletedDateTime;
                if (!at.isValid() && ThinTicketHeader.Active() && !ThinTicketHeader.FieldByName("DATETIMECOMPLETED")->IsNull())
                    at = ThinTicketHeader.FieldByName("DATETIMECOMPLETED")->AsDateTime();
                return at.isValid() ? "Completed " + QLocale(QLocale::English).toString(at, "MMM dd, yyyy hh:mm AP") : QString();
            });
        var(foot, "ppSystemDate", 6.6, 1.05, 1.4, [] {
            if (QVN_Login().PreviewOnly) return QString();
            return "Printed " + QLocale(QLocale::English).toString(QDate::currentDate(), "MMM dd, yyyy");
        });
        var(foot, "ppGeneratedBy", 0.3, 1.25, 3.9, [] { return QVN_LoginForm ? QVN_LoginForm->ProducedByText() : QString(); });
        auto* emergency = foot->Add<TppMemo>(pick ? "ppMemoYellow1" : "ppMemoYellow2", 4.3, 1.25, 3.5, 0.25);
        emergency->WordWrap = true;
        emergency->Font.Size = 7;
        emergency->Transparent = false;
        emergency->Color = QColor(0xFF, 0xFF, 0x80);
        emergency->OnPrint = [](TppComponent* c) {
            auto* memo = static_cast<TppMemo*>(c);
            FillEmergencyFooterMemo(memo);
            memo->Visible = !memo->Lines.isEmpty();  // no empty yellow bar under the DOT statement
        };
        CalcOnPrint(foot);
    }
}
