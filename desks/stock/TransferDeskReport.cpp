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

// Lays out two printed reports, the pick list and the transfer ticket, with one routine that runs
// its body once per report and branches on which one it is building. Layout happens once, but most
// texts are callbacks that read the ticket header, the session and the company and warehouse
// options while printing, so one layout serves many tickets. Small helpers turn options and header
// fields into text. A shared callback builds the dangerous and the other line subreports from a
// table of column positions. Moved heading positions can be saved beforehand and put back later.
QString Head(const TFTransferDesk* d, const char* field) { return HeadText(d->ThinTicketHeader, field); }

// Company options arrive as trimmed text, and the callers test flags by comparing with "T". A
// blank or any other value therefore counts as off.
QString MudOption(const char* field) { return FieldText(DM->ThinMudCompanies, QLatin1String(field)).trimmed(); }

// Looks the option up on the current house's own record and so moves the cursor of the shared
// warehouse dataset. A closed dataset or an unknown house gives an empty string, which makes the
// "T" tests of the callers false.
QString WarehouseOption(const char* field)
{
    TQVN_Session& s = QVN_Login();
    if (DM->ThinWarehouses.Active() && DM->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), s.CurrentHouseUniqueNum, {}))
        return FieldText(DM->ThinWarehouses, QLatin1String(field)).trimmed();
    return QString();
}

// One literal in four pieces that the language joins, so the space ending each piece keeps the
// words apart. DeclarationText makes it a single memo line and leaves the wrapping to the memo.
const char* const DeclarationFirst =
    "I hereby declare that the contents of this consignment are fully and accurately described above by the proper "
    "shipping name, are properly classified and packaged, have dangerous goods safety marks properly affixed or displayed "
    "on them, and are in all respects in proper condition for transport according to the Transportation of Dangerous "
    "Goods Regulations. ";

// Where the columns of a line subreport stand (inches).  Outside the USA the footer
// routine moves the UN column into the unit weight's place and the unit weight next to
// the packing group, so the two are designed of one width.
struct TColumns {
    // The tables below fill these members by position, so the order here must not change without
    // them. A name ending in W is a width, one ending in Line is where a vertical rule stands. On
    // the ticket for dangerous lines UN starts at 3.33 and is 0.45 wide, which puts UNLine at
    // 3.78.
    double Desc, DescW, Prim, PrimW, Sub, SubW, SubLine, UN, UNW, UNLine, PG, PGW, PGLine;
    double Qty, QtyW, Transfer, TransferW, Code, CodeW, Unit, UnitW, Weight, WeightW, Pallet, PalletW;
};

// The tables are function statics, so the returned reference stays valid after the call. A column
// that a layout does not have is left at zero: the ticket tables have no Qty, and the tables for
// other goods have no class, UN or packing group.
const TColumns& LineColumns(bool pick, bool dangerous)
{
    // desc | prim sub | un | pg | qty | transfer | owner or code | unit | weight | pallets
    static const TColumns pickDanger{0.1,  1.9,  2.05, 0.4, 2.45, 0.45, 2.9, 2.93, 0.45, 3.38, 3.41, 0.3, 3.71,
                                     3.75, 0.55, 4.35, 0.65, 6.65, 1.25, 5.05, 0.45, 5.55, 0.6, 6.2, 0.4};
    // UNW and UnitW are both 0.45 here and in the dangerous pick table. Change them together, as
    // those two columns can trade places.
    static const TColumns ticketDanger{0.1, 2.3,  2.45, 0.4, 2.85, 0.45, 3.3, 3.33, 0.45, 3.78, 3.81, 0.3, 4.11,
                                       0,   0,    4.15, 0.75, 4.95, 0.8, 5.8, 0.45, 6.3, 0.75, 7.1, 0.45};
    static const TColumns pickOther{0.1,  2.6,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    2.75, 0.55, 3.35, 0.65, 4.05, 1.45, 5.55, 0.6, 6.2, 0.7, 6.95, 0.45};
    static const TColumns ticketOther{0.1, 3.2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                      0,   0,   3.35, 0.75, 4.15, 1.2, 5.4, 0.6, 6.05, 0.75, 6.85, 0.45};
    return pick ? (dangerous ? pickDanger : pickOther) : (dangerous ? ticketDanger : ticketOther);
}

}  // namespace

// Builds the description cell for the pipe's current row as text joined by newlines, which the
// memo handler splits again. Dangerous goods get the shipping description and blank spacing lines;
// other goods get name, lots and note directly under each other.
QString TFTransferDesk::ProductMemo(TppDataPipeline* lines, bool dangerous) const
{
    QStringList out;
    // Lots are held back on a ticket whose id starts with "ST" when the line's product number
    // differs from its PRODBUY_UNIQUENUM. With equal numbers, or another id prefix, they print.
    const bool lotsPrinted = !(Head(this, "TICKET_ID").startsWith(QLatin1String("ST")) &&
                               PipeFloat(lines, "PROD_UNIQUENUM") != PipeFloat(lines, "PRODBUY_UNIQUENUM"));
    // Adds a blank line when at least two lines stand and the last is not already blank. Calling
    // it twice in a row therefore adds one blank at most, and a lone product name is followed
    // directly by its lots.
    auto spaceBefore = [&out] {
        if (out.size() > 1 && !out.last().isEmpty()) out << QString();
    };
    if (dangerous) {
        // This option decides the order: with it the name comes first and the description is
        // extended from the product's class figures, without it the stored description comes
        // first, unextended, and the name follows.
        if (MudOption("USE_PRODUCT_VALUES") == QLatin1String("T")) {
            out << PipeText(lines, "PROD_NAME");
            QString desc = PipeText(lines, "DANGEROUSDESC");
            // With no stored description the product name takes its place. The list is cleared
            // first, or the name would print twice, once alone and once with the class figures.
            if (desc.isEmpty()) {
                out.clear();
                desc = PipeText(lines, "PROD_NAME");
            }
            // Whole classes lose their decimal and others keep one, so 3 gives "3" and 2.1 gives
            // "2.1". A row with description PAINT, class 3, no subclasses, UN 1263 and group II
            // becomes "PAINT, Class  3, UN1263, PG II".
            auto figure = [](double v) { return v == std::floor(v) ? QString::number(v, 'f', 0) : QString::number(v, 'f', 1); };
            desc += ", Class  " + figure(PipeFloat(lines, "PRIMARYCLASS"));
            // Subclasses appear in brackets straight after the class, and zero means there is
            // none. Class 2.1 with a first subclass of 8 reads "2.1(8)".
            if (PipeFloat(lines, "SUBCLASS1") > 0) desc += "(" + figure(PipeFloat(lines, "SUBCLASS1")) + ")";
            if (PipeFloat(lines, "SUBCLASS2") > 0) desc += "(" + figure(PipeFloat(lines, "SUBCLASS2")) + ")";
            if (PipeFloat(lines, "UN") != 0) desc += ", UN" + PipeText(lines, "UN");
            if (!PipeText(lines, "PACKAGEGROUP").isEmpty()) desc += ", PG " + PipeText(lines, "PACKAGEGROUP");
            out << desc;
        } else {
            if (!PipeText(lines, "DANGEROUSDESC").isEmpty()) out << PipeText(lines, "DANGEROUSDESC");
            out << PipeText(lines, "PROD_NAME");
        }
        // Separates the description block from what follows. It runs even when there are no lots
        // and no note, so a block of two lines then ends in a blank line.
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
        // The line holding a single space after the note keeps the memo one line taller, which
        // sets the note off from the next row.
        out << "Note: " + note;
        if (out.size() > 1) out << QStringLiteral(" ");
    }
    return out.join(u'\n');
}

// Gives row 0, 1 or 2 of the receiving address; the argument indexes an array of three without a
// check, so callers must stay in that range. The rows come either from the destination house or
// from the destination company.
QString TFTransferDesk::DestinationLine(int line) const
{
    // Equal house names at both ends and no reference ticket mean that the goods change owner
    // without changing house, so the company's own address is shown. The cast is there because
    // FieldInt takes a dataset that is not const, while this method is.
    const bool toCustomer = Head(this, "FROM_HOUSE_NAME") == Head(this, "DEST_HOUSE_NAME") &&
                            FieldInt(const_cast<TThinClientDataSet&>(ThinTicketHeader), "REF_TICKET_UNIQUENUM") == 0;
    if (!toCustomer) {
        static const char* house[] = {"DEST_HOUSE_NAME", "DEST_HOUSE_ADDRESS", "DEST_HOUSE_CITY"};
        return Head(this, house[line]);
    }
    if (line == 0) return Head(this, "DEST_MUD_ADDRESS");
    if (line == 1) return Head(this, "DEST_MUD_CITY");
    // The last row joins whatever exists: both parts give "T2P 1A1  TEL: 555-0100", one part
    // stands alone, and neither gives an empty row without a stray "TEL:".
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
    // The shared tickets dataset may stand on another ticket, so its number is used only when the
    // keys match and the number is above zero. No search is made and its cursor stays put; in
    // other cases the header's PICK_JOBNO is returned.
    if (t.Active() && !t.IsEmpty() && FieldInt(t, "TICKET_UNIQUENUM") == FieldInt(header, "TICKET_UNIQUENUM") &&
        FieldInt(t, "JOBNO") > 0)
        return FieldInt(t, "JOBNO");
    return FieldInt(header, "PICK_JOBNO");
}

// The bill of lading as the ticket holds it: the print header carries none.
static QString TicketBol(const TFTransferDesk* d)
{
    auto& header = const_cast<TThinClientDataSet&>(d->ThinTicketHeader);
    TThinClientDataSet& t = DM->ThinTickets;
    // Same key test as in PickJobNo, but a matching ticket is final here: if its BOL is blank,
    // blank is returned and the header is not asked.
    if (t.Active() && !t.IsEmpty() && FieldInt(t, "TICKET_UNIQUENUM") == FieldInt(header, "TICKET_UNIQUENUM"))
        return FieldText(t, "BOL").trimmed();
    return HeadText(header, "BOL");
}

// A transfer that refers to another ticket shows that ticket's id. Otherwise the job number is
// padded with zeros to six places, so 482 becomes "TRANS 000482"; a longer number is not cut.
QString TFTransferDesk::ReferenceText() const
{
    const QString ref = Head(this, "REF_TICKET_ID");
    if (!ref.isEmpty()) return ref;
    return "TRANS " + QString::number(PickJobNo(this)).rightJustified(6, u'0');
}

// An empty result means that no declaration belongs on the page, and the memo's print handler
// hides itself on it. That is the case for a warehouse in the USA, for a transfer with a reference
// ticket, and for a pick list whose warehouse has USETELFOREMERG set. Otherwise it is four lines,
// two of them blank for spacing.
QString TFTransferDesk::DeclarationText(bool pickList) const
{
    TQVN_Session& s = QVN_Login();
    if (s.WarehouseInUSA || !Head(this, "REF_TICKET_ID").isEmpty()) return QString();
    if (pickList && WarehouseOption("USETELFOREMERG") == QLatin1String("T")) return QString();
    return QStringList{QLatin1String(DeclarationFirst), QString(),
                       "Prepared by ________________________       Printed by " + s.UserFullName, QString()}
        .join(u'\n');
}

// Notes where the telephone and fax rows of the ticket heading stand, as text such as
// "LWholeSalerTel.Top=0.7". The list is cleared first so that it holds one set of positions. It
// has to run before printing moves the telephone row, or the moved place would be what gets
// restored.
void TFTransferDesk::ppDTReport_SaveObjects()
{
    SavedReportPositions.clear();
    try {
        for (const char* name : {"LWholeSalerFax", "DBWholeSalerFax", "LWholeSalerTel", "DBWholeSalerTel"}) {
            TppComponent* c = ppDTReport.FindComponent(QLatin1String(name));
            // A component that is not on the report is passed over, so it has no entry and loading
            // will not touch it.
            if (!c) continue;
            SavedReportPositions << QString(name) + ".Top=" + QString::number(c->Top);
            SavedReportPositions << QString(name) + ".Left=" + QString::number(c->Left);
        }
    } catch (const std::exception&) {
    }
}

// Puts the saved positions back on the ticket report. The list is kept, so it can be applied
// again; an entry with no marker or no matching component is skipped.
void TFTransferDesk::ppDTReport_LoadObjects()
{
    try {
        for (int i = SavedReportPositions.size() - 1; i >= 0; --i) {
            const QString& line = SavedReportPositions[i];
            // The marker divides the entry: in "LWholeSalerTel.Top=0.7" it is found at 14, the 14
            // characters before it are the component's name, and the text after its 5 characters
            // is the value 0.7. Saving and loading must keep to the same spelling of the markers.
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

// Builds both reports from code. Handlers outlive this call, so they capture pointers and flags by
// value, and state that two handlers share is held in shared pointers.
void TFTransferDesk::LayReportsOut()
{
    for (TppReport* r : {&ppPLReport, &ppDTReport}) {
        const bool pick = r == &ppPLReport;
        TppBand* head;
        if (pick) {
            r->PrinterSetup.PrinterName = "Default";
            r->DataPipeline = &ppDBThinTicketHeader;
            head = r->HeaderBand();
        } else {
            // The ticket's heading belongs to a group made for the copies, where the pick list
            // uses the ordinary page header. From here on the code works with either band through
            // the same pointer.
            head = AddCopiesGroup(*r, false)->HeaderBand;
        }
        head->Height = 3.35;
        head->Dynamic = true;
        const auto var = AddText;
        const auto label = AddCaption;
        // Makes a callback that chooses the source while printing: the current warehouse's field
        // when its logo is used for all tickets and the field is filled, otherwise the
        // wholesaler's. Two names are passed because the columns can differ, as HOUSE_NAME and
        // MUD_NAME do.
        auto house = [](const char* field, const char* wholeField) {
            return [field, wholeField] {
                if (QVN_Login().WarehouseOptionFlags.UseWarehouseLogoForAllTickets) {
                    const QString v = WarehouseOption(field);
                    if (!v.isEmpty()) return v;
                }
                return Wholesaler(wholeField);
            };
        };
        AddTicketLogo(head, 0.1, 0.05, 1.5, 0.75, pick ? QStringLiteral("PLLogo") : QStringLiteral("DTLogo"));
        var(head, "ppDBTextMudName", 1.7, 0.1, 2.5, house("HOUSE_NAME", "MUD_NAME"));
        var(head, "ppDBTextAddress", 1.7, 0.3, 2.5, house("ADDRESS", "ADDRESS"));
        // City, province and postal code each fall back by themselves, so one blank warehouse
        // field takes the wholesaler's value while the others stay. Trimming removes the two
        // spaces left when there is no postal code.
        var(head, "ppDBTextCity", 1.7, 0.5, 2.5, [house] {
            return (house("CITY", "CITY")() + ", " + house("PROVINCE", "PROVINCE")() + "  " +
                    house("POSTALCODE", "POSTALCODE")())
                .trimmed();
        });
        auto fax = [this] {
            return Head(this, "USEFAXFORTICKET") == QLatin1String("T") ? Head(this, "FAX") : Wholesaler("FAX");
        };
        // With the company's CANUTEC flag on, this row carries the fax number. Its caption and the
        // value beside it test the same flag first, and they must keep doing so, or a fax number
        // would stand under a telephone caption.
        auto* telLabel = var(head, "LWholeSalerTel", 1.7, 0.7, 1.1, [this] {
            if (MudOption("CANUTEC") == QLatin1String("T")) return QStringLiteral("Fax:");
            return WarehouseOption("CANUTEC") == QLatin1String("T") && WarehouseOption("USETELFOREMERG") != QLatin1String("T")
                       ? QStringLiteral("Office Number:")
                       : QStringLiteral("24 Hour Number:");
        });
        auto* telValue = var(head, "DBWholeSalerTel", 2.85, 0.7, 1.35, [this, fax] {
            if (MudOption("CANUTEC") == QLatin1String("T")) return fax();
            return Head(this, "USETELFOREMERG") == QLatin1String("T") ? Head(this, "TEL") : Wholesaler("TEL");
        });
        auto* faxLabel = label(head, "LWholeSalerFax", 1.7, 0.9, 1.1, "Fax:");
        auto* faxValue = var(head, "DBWholeSalerFax", 2.85, 0.9, 1.35, fax);
        // The handler runs OnCalc itself so that the number belongs to the ticket being printed.
        // The row is hidden when there is no number, and also under CANUTEC, where the telephone
        // row already shows the fax. The caption follows the value's visibility.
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
                // The place is worked out from the fax caption, which does not move, so repeating
                // it for later tickets does not add up: 2 * 0.9 - 0.5 is 1.3 each time. Caption
                // and value move together. The way back up is through ppDTReport_LoadObjects.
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
        // With a closed header dataset or no issue date the caption prints alone.
        var(head, "ppDateShipped", 4.3, 0.9, 2.5, [this] {
            const QDate d = ThinTicketHeader.Active() ? ThinTicketHeader.FieldByName("ISSUEDATE")->AsDateTime().date() : QDate();
            return "DATE SHIPPED  " + (d.isValid() ? d.toString("MMM dd, yyyy").toUpper() : QString());
        });
        var(head, "ppOrderedBy", 4.3, 1.1, 3.5, [this] { return "ORDERED BY  " + Head(this, "ORDERBY"); });
        var(head, "ppWarehouse", 4.3, 1.3, 3.5, [this] {
            const TWarehouseOptions& o = QVN_Login().WarehouseOptionFlags;
            QString text = "WAREHOUSE  " + Head(this, "FROM_HOUSE_CITY");
            // Either warehouse option drops the company name from this row. The "C/O" row under
            // the shipper tests the same two options, so the two agree.
            if (!o.UseWarehouseLogoForAllTickets && !o.NoCompanyOnTickets) text += "  C/O : " + Head(this, "FROM_HOUSE_NAME");
            return text;
        });
        var(head, "ppLabelShipFrom", 0.3, 1.55, 3.6, [this] {
            // A sale type of "M" with the same house at both ends is a change of owner, worded as
            // TRANS FROM instead of SHIP FROM. The receiving caption repeats this test and has to
            // change along with it.
            const bool mudco = Head(this, "SALES_TYPE") == QLatin1String("M") &&
                               FieldInt(ThinTicketHeader, "FROM_HOUSE_UNIQUENUM") == FieldInt(ThinTicketHeader, "DEST_HOUSE_UNIQUENUM");
            return (mudco ? "TRANS FROM " : "SHIP FROM: ") + Head(this, "MUD_NAME");
        });
        var(head, "ppFromHouse", 0.3, 1.75, 3.6, [this] {
            const TWarehouseOptions& o = QVN_Login().WarehouseOptionFlags;
            if (o.UseWarehouseLogoForAllTickets || o.NoCompanyOnTickets) return QString();
            return "C/O: " + Head(this, "FROM_HOUSE_NAME");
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
            // The exact opposite of the customer test in DestinationLine, so "C/O:" stands beside
            // a house address and not beside a company's own. NoCompanyOnTickets removes just this
            // caption; the address rows still print.
            const bool co = Head(this, "FROM_HOUSE_NAME") != Head(this, "DEST_HOUSE_NAME") ||
                            FieldInt(ThinTicketHeader, "REF_TICKET_UNIQUENUM") != 0;
            return co ? QStringLiteral("C/O:") : QString();
        });
        var(head, "ppDBText29", 0.8, 2.4, 3.1, [this] { return DestinationLine(0); });
        var(head, "ppDBText30", 0.8, 2.6, 3.1, [this] { return DestinationLine(1); });
        var(head, "ppDBText44", 0.8, 2.8, 3.1, [this] { return DestinationLine(2); });
        if (!pick) var(head, "ppDBRef_Ticket_Id", 0.3, 3.05, 3.6, [this] { return "REF: " + ReferenceText(); });
        var(head, "ppPurchaseOrder", 4.3, 1.55, 3.5, [this] { return "PURCHASE ORDER  " + Head(this, "PURCHASEORDER"); });
        var(head, "ppBOL", 4.3, 1.75, 3.5, [this] {
            const QString bol = TicketBol(this);
            return bol.isEmpty() ? QString() : "BOL :  " + bol;
        });
        var(head, "ppMudWareId", 4.3, 1.95, 3.5, [this] { return Head(this, "MUD_WARE_ID"); });
        auto isVoid = [this] { return Head(this, "VOID") == QLatin1String("T"); };
        // The field is looked up with FindField and tested for null, so a header without it counts
        // as having no void time, as do a closed dataset and a null value.
        auto voidedAt = [this] {
            const TField* f = ThinTicketHeader.Active() ? ThinTicketHeader.FindField(QStringLiteral("DATETIMEVOIDED")) : nullptr;
            return f && !f->IsNull() ? f->AsDateTime() : QDateTime();
        };
        auto* frame = head->Add<TppShape>("ppShape19", 4.25, 2.2, 3.6, 0.85);
        frame->BrushClear = true;
        frame->PenWidth = 2;
        // The frame and the date need a valid time as well as the void flag, while the VOID words
        // need the flag alone. A voided ticket without a time still shows the words, without a
        // frame.
        frame->OnPrint = [isVoid, voidedAt](TppComponent* c) { c->Visible = isVoid() && voidedAt().isValid(); };
        auto* voided = label(head, "ppVOID", 4.35, 2.27, 3.4, "VOID      VOID");
        voided->Font.Size = 22;
        voided->Font.Bold = true;
        voided->Height = 0.4;
        voided->TextAlignment = TppAlignment::Center;
        voided->OnPrint = [isVoid](TppComponent* c) { c->Visible = isVoid(); };
        auto* voidDate = var(head, "ppDBDateTimeVoided", 4.35, 2.72, 3.4, [voidedAt] {
            const QDateTime at = voidedAt();
            return at.isValid() ? QLocale(QLocale::English).toString(at, "MMM dd, yyyy HH:mm").toUpper() : QString();
        });
        voidDate->Font.Size = 12;
        voidDate->Font.Bold = true;
        voidDate->TextAlignment = TppAlignment::Center;
        // This handler sets the visibility and therefore also computes the text, so that the time
        // is the current ticket's.
        voidDate->OnPrint = [isVoid, voidedAt](TppComponent* c) {
            auto* v = static_cast<TppVariable*>(c);
            v->OnCalc(v, v->Value);
            c->Visible = isVoid() && voidedAt().isValid();
        };
        auto* preview = label(head, "ppPreview", 0, 0, 2, "PREVIEW");
        preview->OnPrint = [](TppComponent* c) { c->Visible = QVN_Login().PreviewOnly; };
        // More variables were added to the band since the first CalcOnPrint call, so the band is
        // passed again.
        CalcOnPrint(head);

        // Fills one line subreport and is handed to AddLineSubreports below, which supplies the
        // subreport, its pipe and whether it holds dangerous goods. The captures are copies
        // because the handlers made inside run long after this method has returned.
        auto lines = [this, pick](TppSubReport* sub, TppDBPipeline* pipe, bool dangerous) {
            TppChildReport* c = sub->Report();
            c->DataPipeline = pipe;
            const TColumns& at = LineColumns(pick, dangerous);
            // The pick list prints each line; the ticket one row per product, tank and unit
            // weight with the row's summed quantity and weight.
            TppGroup* unitGroup = nullptr;
            // The order runs from the outermost group to the innermost, and the last one is kept
            // because its footer is the printed row. Lines of 10 and 15 units that follow each
            // other with the same product, tank and unit weight become one row of 25. Rows that
            // should merge must arrive next to each other.
            if (!pick)
                for (const char* f : {"DANGEROUSGOODS", "PROD_NAME", "PROD_CODE", "TANK_UNIQUENUM", "UNITWEIGHT"}) {
                    const bool last = QLatin1String(f) == QLatin1String("UNITWEIGHT");
                    TppGroup* g = c->AddGroup(QStringLiteral("ppGroup") + QLatin1String(f), QLatin1String(f), false, last);
                    if (last) unitGroup = g;
                }
            TppBand* title = c->TitleBand();
            title->Height = 0.42;
            AddLinesTitleShape(title, dangerous, 0.05, 0, 7.9, 0.42);
            // Both options are read while laying out, so the unit in the captions and the presence
            // of the pallet column stay as they were when this ran. The total weight in the footer
            // reads its unit while printing.
            const bool imperial = QVN_Login().WarehouseOptionFlags.Imperial;
            const bool pallets = QVN_Login().WarehouseOptionFlags.PrintQtyPallet;
            const QString prefix = pick ? QStringLiteral("PL") : QStringLiteral("pp");
            auto cap = [title](const QString& name, double l, double w, const QString& text) {
                auto* lb = title->Add<TppLabel>(name, l, 0.02, w, 0.38);
                lb->Caption = text;
                lb->WordWrap = true;
                lb->Font.Size = 7;
                lb->Font.Bold = true;
                return lb;
            };
            auto rule = [](TppBand* band, const QString& name, double left, double height) {
                auto* l = band->Add<TppLine>(name, left, 0, 0.01, height);
                l->Position = TppLinePosition::Left;
                return l;
            };
            // Kept in a variable because the pick list uses the printing of this caption as the
            // sign that a subreport starts.
            auto* firstCaption = cap("ppLDesc", at.Desc, at.DescW, dangerous ? "DANGEROUS GOODS" : "DESCRIPTION");
            if (pick) cap("ppLQty", at.Qty, at.QtyW, "QUANTITY");
            cap(pick ? "ppLQtyTransfer" : "ppLQty", at.Transfer, at.TransferW, "QUANTITY TRANSFER");
            if (pick) cap("ppLOwner", at.Code, at.CodeW, "OTHER WHOLESALER");
            else cap("ppLCode", at.Code, at.CodeW, "PRODUCT CODE");
            cap(dangerous ? prefix + "DangerUnitWeightHeader" : QStringLiteral("ppLUnit"), at.Unit, at.UnitW,
                imperial ? "UNIT WEIGHT (LB)" : "UNIT WEIGHT (KG)");
            cap("ppLWeight", at.Weight, at.WeightW, imperial ? "TOTAL WEIGHT (LB)" : "TOTAL WEIGHT (KG)");
            if (pallets) cap("ppLQtyPal", at.Pallet, at.PalletW, "QTY PAL");
            if (dangerous) {
                cap("ppLPrimClass", at.Prim, at.PrimW, "PRIM CLASS");
                cap("ppLSubClass", at.Sub, at.SubW, "SUB CLASS");
                rule(title, prefix + "DangerSubClass2LineHeader", at.SubLine, 0.42);
                cap(prefix + "DangerUNHeader", at.UN, at.UNW, "UN");
                rule(title, prefix + "DangerUNLineHeader", at.UNLine, 0.42);
                cap(prefix + "DangerPackageGroupHeader", at.PG, at.PGW, "P.G");
                rule(title, prefix + "DangerPackageGroupLineHeader", at.PGLine, 0.42);
            }

            // The pick list's rows are the detail band; the ticket's the unit-weight group's footer.
            TppBand* band = pick ? c->DetailBand() : unitGroup->FooterBand;
            // The ticket's single lines take no space, but they are still read through, which is
            // what feeds the sums in the group footer.
            if (!pick) {
                c->DetailBand()->Height = 0;
                c->DetailBand()->Visible = false;
            }
            band->Dynamic = true;
            band->Height = 0.25;
            auto value = [band, pipe](const QString& name, const char* field, double l, double w, const QString& format) {
                auto* t = band->Add<TppDBText>(name, l, 0.02, w, 0.2);
                t->DataPipeline = pipe;
                t->DataField = QLatin1String(field);
                t->DisplayFormat = format;
                t->Font.Size = 8;
                t->TextAlignment = TppAlignment::Right;
                return t;
            };
            // For the ticket alone: the pick list has no unit weight group, and the pointer is
            // null there. Resetting on that group starts each row's sum afresh; without it a row
            // would include the rows above.
            auto sum = [band, pipe, unitGroup](const QString& name, const char* field, double l, double w, const QString& format) {
                auto* calc = band->Add<TppDBCalc>(name, l, 0.02, w, 0.2);
                calc->DataPipeline = pipe;
                calc->DataField = QLatin1String(field);
                calc->ResetGroup = unitGroup;
                calc->DisplayFormat = format;
                calc->Font.Size = 8;
                calc->TextAlignment = TppAlignment::Right;
                return calc;
            };
            if (pick) {
                // The loading crew's separators: above the first line, and above each line
                // that follows a pallet line, when the warehouse keeps lines as entered.
                auto previous = std::make_shared<QString>();
                // Starts as true and is set again whenever the title caption prints, so each run
                // of the subreport gets its opening line even though the previous product name is
                // left over from the run before.
                auto first = std::make_shared<bool>(true);
                firstCaption->OnPrint = [first](TppComponent*) { *first = true; };
                auto* sep = band->Add<TppLine>(dangerous ? "ppLineDanger" : "ppLineNoDanger", 0.1, 0, 7.8, 0.01);
                sep->OnPrint = [pipe, previous, first](TppComponent* c) {
                    const bool wasFirst = *first;
                    *first = false;
                    // The remembered name has to be examined before the next statement overwrites
                    // it. For the rows PALLET 1, A and B the line is drawn above PALLET 1, being
                    // first, and above A, which follows a pallet, but not above B.
                    const bool pallet = previous->toUpper().startsWith(QLatin1String("PALLET"));
                    *previous = PipeText(pipe, "PROD_NAME");
                    // The remembered state is updated on every row, also when sorting is on and no
                    // separator shows.
                    c->Visible = !QVN_Login().WarehouseOptionFlags.SortTicketProducts && (wasFirst || pallet);
                };
            }
            auto* name = band->Add<TppMemo>(dangerous ? "ppDBMemoDanger" : "ppDBNoDangerProd_Name", at.Desc, 0.02, at.DescW, 0.2);
            name->Stretch = true;
            name->Font.Size = 8;
            // Splitting on the newline undoes the join in ProductMemo, and its empty entries come
            // out as blank lines. The memo stretches, so the row grows with the text.
            name->OnGetMemo = [this, pipe, dangerous](TppComponent*, QStringList& out) {
                out = ProductMemo(pipe, dangerous).split(u'\n');
            };
            if (pick) {
                // The pick list shows the allocated quantity of the single line; the ticket below
                // sums CREDITQUANTITY over the merged lines instead.
                value("ppQuantity", "CREDITALLOCATED", at.Qty, at.QtyW, "#0.0");
                // Left blank: the loader writes what went on the truck.
                auto* blank = band->Add<TppLine>("ppQtyTransferLine", at.Transfer + 0.05, 0.02, at.TransferW - 0.1, 0.18);
                blank->Position = TppLinePosition::Bottom;
                // The owner column names only another owner's stock.
                auto* owner = band->Add<TppVariable>("ppDBTextWhole_Name", at.Code, 0.02, at.CodeW, 0.2);
                owner->WordWrap = true;
                owner->Stretch = true;
                owner->Font.Size = 8;
                owner->OnCalc = [pipe](TppComponent*, QVariant& v) { v = PipeText(pipe, "WHOLE_NAME"); };
                owner->OnPrint = [pipe](TppComponent* comp) {
                    auto* v = static_cast<TppVariable*>(comp);
                    v->OnCalc(v, v->Value);
                    comp->Visible = PipeText(pipe, "WHOLE_NAME") != Wholesaler("MUD_NAME");
                };
            } else {
                auto* qty = sum("ppQuantity", "CREDITQUANTITY", at.Transfer, at.TransferW, "#,0.000");
                qty->OnGetText = [](TppComponent*, QString& t) { t = TrimTicketDecimals(t); };
                auto* code = value("ppProdCode", "PROD_CODE", at.Code, at.CodeW, QString());
                code->TextAlignment = TppAlignment::Left;
            }
            auto* unit = value(dangerous ? prefix + "DangerUnitWeight" : QStringLiteral("ppUnitWeight"), "UNITWEIGHT", at.Unit,
                               at.UnitW, "#0.00");
            // A pallet line without a weight would print "0.00", so the cell is emptied when lines
            // are kept as entered. A pallet with a unit weight of 20 still prints "20.00".
            unit->OnGetText = [pipe](TppComponent*, QString& t) {
                if (!QVN_Login().WarehouseOptionFlags.SortTicketProducts &&
                    PipeText(pipe, "PROD_NAME").toUpper().startsWith(QLatin1String("PALLET")) &&
                    PipeFloat(pipe, "UNITWEIGHT") == 0)
                    t.clear();
            };
            if (pick) value("ppWeight", "WEIGHT", at.Weight, at.WeightW, "#0.00");
            else sum("ppWeight", "WEIGHT", at.Weight, at.WeightW, "#0.00");
            if (pallets) value("ppQtyPallet", "QTYPALLET", at.Pallet, at.PalletW, QString());
            if (dangerous) {
                auto* cls = value("ppPrimClass", "PRIMARYCLASS", at.Prim, at.PrimW, QString());
                cls->TextAlignment = TppAlignment::Center;
                cls->OnGetText = [](TppComponent*, QString& t) { DropZeroDecimals(nullptr, t); };
                for (int i = 0; i < 2; ++i) {
                    const char* field = i == 0 ? "SUBCLASS1" : "SUBCLASS2";
                    // The two subclasses share one column, half each: on the ticket they start at
                    // 2.85 and 3.075, both 0.225 wide. A zero leaves its half empty.
                    auto* sub = value(i == 0 ? "ppSubClass1" : "ppSubClass2", field, at.Sub + i * at.SubW / 2, at.SubW / 2,
                                      QString());
                    sub->Font.Size = 7;
                    sub->TextAlignment = TppAlignment::Center;
                    sub->OnGetText = [pipe, field](TppComponent*, QString& t) {
                        const double v = PipeFloat(pipe, field);
                        t = v == 0 ? QString() : "(" + ClassFigure(v) + ")";
                    };
                }
                // The rule takes the band's height, so it stays unbroken when a long description
                // makes the row taller. The other two rules do the same.
                rule(band, prefix + "DangerSubClass2Line", at.SubLine, 0.25)->ParentHeight = true;
                // The "UN" before the number travels with it when the columns change places.
                auto* unLabel = band->Add<TppLabel>(pick ? "ppLabel20" : "ppLabel21", at.UN + 0.02, 0.03, 0.18, 0.2);
                unLabel->Caption = QStringLiteral("UN");
                unLabel->Font.Size = 7;
                auto* un = value(prefix + "DangerUN", "UN", at.UN, at.UNW, QString());
                un->OnGetText = [](TppComponent*, QString& t) {
                    if (t.toDouble() == 0) t.clear();
                };
                // The place is taken from the number's position while printing because the columns
                // may have been moved after layout. The prefix shows for a Canadian house and is
                // dropped when the number's text is empty.
                unLabel->OnPrint = [un](TppComponent* comp) {
                    comp->Left = un->Left + 0.02;
                    comp->Visible = QVN_Login().CurrentHouseCountry.trimmed().toUpper() == QLatin1String("CANADA") &&
                                    !un->GetText().isEmpty();
                };
                rule(band, prefix + "DangerUNLine", at.UNLine, 0.25)->ParentHeight = true;
                auto* pg = value(prefix + "DangerPackageGroup", "PACKAGEGROUP", at.PG, at.PGW, QString());
                pg->TextAlignment = TppAlignment::Center;
                rule(band, prefix + "DangerPackageGroupLine", at.PGLine, 0.25)->ParentHeight = true;
            }
            // The tank row starts at 0.22, just under a description of one line. Tying it to the
            // description pushes it down as that stretches, where it would otherwise be printed
            // over.
            AddTankRow(band, pipe, dangerous, at.Desc, 0.22, at.DescW)->ShiftRelativeTo = name;
            if (dangerous) {
                TppBand* sum = c->SummaryBand();
                sum->Height = 0.55;
                sum->Dynamic = true;  // room for the declaration only where it prints
                auto* l = sum->Add<TppLabel>("ppLDGWeight", at.Weight - 1.6, 0.02, 1.55, 0.2);
                l->Caption = imperial ? "TOTAL D/G WEIGHT (LB)" : "TOTAL D/G WEIGHT (KG)";
                l->Font.Size = 8;
                l->TextAlignment = TppAlignment::Right;
                // No reset group is set, so this adds up the weight of all the dangerous lines in
                // the subreport rather than of one row.
                auto* dg = sum->Add<TppDBCalc>("ppDGWeight", at.Weight, 0.02, at.WeightW, 0.2);
                dg->DataPipeline = pipe;
                dg->DataField = "WEIGHT";
                dg->DisplayFormat = "#,0.00";
                dg->Font.Size = 8;
                dg->TextAlignment = TppAlignment::Right;
                auto* decl = sum->Add<TppMemo>(pick ? "ppMemoTDG_DL" : "ppMemoTDG_DT", 0.1, 0.3, 7.8, 0.2);
                decl->Stretch = true;
                decl->WordWrap = true;
                decl->Font.Size = 8;
                // Visibility and text both come from DeclarationText with the same flag, so the
                // memo shows exactly when it has text, and the band can shrink when it has none.
                decl->OnPrint = [this, pick](TppComponent* comp) { comp->Visible = !DeclarationText(pick).isEmpty(); };
                decl->OnGetMemo = [this, pick](TppComponent*, QStringList& out) {
                    const QString text = DeclarationText(pick);
                    if (!text.isEmpty()) out = text.split(u'\n');
                };
            }
        };
        AddCommentMemos(AddLineSubreports(*r, 1.0, lines, pick ? "ppSubReport1" : "ppSubReport2",
                                          pick ? "ppSubReport3" : "ppSubReport4"));

        TppBand* foot = r->FooterBand();
        foot->Height = 2.15;
        // The manufacture plant's release row with its "Prepaid" box and tarp notice above
        // everything else, then the statement block; both laid out at each report start.
        AddFooterCheckRow(*r, foot, [this] { return " Release No : " + Head(this, "MANUFACTURE_RELEASENO"); },
                          [this] { return Head(this, "MANUFACTURE_PREPAID") == QLatin1String("T"); });
        // Starts hidden.
        auto* tarp = label(foot, pick ? "ppLBTarped2" : "ppLBTarped1", 2.3, 0.02, 3.4, "ALL FLATBEDS MUST BE TARPED  TO THE DECK");
        tarp->Tag = 4;
        tarp->Visible = false;
        AddFooterStatements(foot, pick ? "2" : "1", 4.3, 1.5, 3.5, 0.42);
        // The handler already on the report is kept and called from the new one, since assigning a
        // new handler would otherwise drop its work. This line must therefore stay after the calls
        // that may install one.
        auto started = r->OnStartFirstPass;
        // Shared with the handler so that it survives between print runs. The columns are placed
        // at the first start only, because moving them again would begin from places already
        // changed.
        auto columnsPlaced = std::make_shared<bool>(false);
        r->OnStartFirstPass = [started, foot, pick, columnsPlaced](TppCustomReport* rep) {
            if (!*columnsPlaced) {
                *columnsPlaced = true;
                PrepareDangerousGoodsBands(*rep, pick ? QStringLiteral("PL") : QStringLiteral("PP"));
            }
            if (started) started(rep);
            // Runs at each start and after the earlier handler, so the statements are arranged on
            // what that handler has set up.
            LayoutFooterStatements(foot);
        };
        var(foot, "ppCarrier", 0.3, 0.05, 3.8, [this] { return "CARRIER :  " + Head(this, "CARRIER_NAME"); });
        // A closed totals dataset prints as 0.00. The English locale fixes the separators whatever
        // the machine's settings, so 12345.6 reads "12,345.60".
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
                // The first two characters of the id are dropped and at most twelve kept, so
                // "TT001234" prints as "TRUCK TICKET 001234".
                return tt.isEmpty() ? QString() : "TRUCK TICKET " + tt.mid(2, 12);
            });
        }
        var(foot, "ppUnit", 4.3, 0.55, 3.5, [this] {
            // Type "V" puts VAN before the id and "H" puts HI-BOY; with another type the id stands
            // alone.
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
            // The present user stands in only while the ticket is not marked as printed. A printed
            // ticket with no recorded name keeps the name blank, so a reprint is not credited to
            // whoever runs it.
            if (who.isEmpty() && Head(this, "PRINTED") != QLatin1String("T")) who = QVN_Login().UserFullName;
            return "User : " + who;
        });
        if (!pick)
            var(foot, "ppLB2Completed", 4.3, 0.8, 3.5, [this] {
                // A completion time set in the session goes before the one stored on the ticket.
                // With neither, the row stays empty.
                QDateTime at = QVN_Login().CompletedDateTime;
                if (!at.isValid() && ThinTicketHeader.Active() && !ThinTicketHeader.FieldByName("DATETIMECOMPLETED")->IsNull())
                    at = ThinTicketHeader.FieldByName("DATETIMECOMPLETED")->AsDateTime();
                return at.isValid() ? "Completed " + QLocale(QLocale::English).toString(at, "MMM dd, yyyy hh:mm AP") : QString();
            });
        var(foot, "ppSystemDate", 6.6, 1.05, 1.4, [] {
            if (QVN_Login().PreviewOnly) return QString();
            return "Printed " + QLocale(QLocale::English).toString(QDate::currentDate(), "MMM dd, yyyy");
        });
        // A row of its own: the produced-by line is longer than the space beside the
        // emergency memo.
        auto* generated = var(foot, "ppGeneratedBy", 0.1, 1.95, 7.8,
                              [] { return QVN_LoginForm ? QVN_LoginForm->ProducedByText() : QString(); });
        generated->Font.Size = 7;
        generated->TextAlignment = TppAlignment::Center;
        auto* emergency = foot->Add<TppMemo>(pick ? "ppMemoYellow1" : "ppMemoYellow2", 4.3, 1.25, 3.5, 0.25);
        emergency->WordWrap = true;
        emergency->Font.Size = 7;
        emergency->Transparent = false;
        emergency->Color = QColor(0xFF, 0xFF, 0x80);
        emergency->OnPrint = [](TppComponent* c) {
            auto* memo = static_cast<TppMemo*>(c);
            // The memo must be filled first, as its visibility depends on the lines it ends up
            // with.
            FillEmergencyFooterMemo(memo);
            memo->Visible = !memo->Lines.isEmpty();  // no empty yellow bar under the DOT statement
        };
        // Comes last so that the band already holds all the footer variables added above.
        CalcOnPrint(foot);
    }
}
