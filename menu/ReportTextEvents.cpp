// Text, memo, print, calculation and first-pass events of the warehouse menu's reports.
// Each reads the row being printed of the report that prints its sender, so one handler
// serves every component bound to it.

#include "app/DM.h"
#include "app/Session.h"
#include "app/UsFormats.h"
#include "app/Utils.h"
#include "menu/WarehousesMenu.h"
#include "menu/WarehousesMenuRows.h"
#include "platform/report/Report.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLocale>

using namespace qvn::report;
using namespace WarehousesMenuRows;

namespace {

/// The pipeline of the row the sender prints: its own, else its report's (or a parent's).
TppDataPipeline* RowPipeline(const TppComponent* sender)
{
    // A null sender yields no pipeline, so the row readers built on this return an empty value
    // instead of dereferencing it.
    if (!sender) return nullptr;
    // A pipeline set on the component itself wins over the one of its report, so a text bound to a
    // second dataset reads that dataset's row.
    if (auto* text = dynamic_cast<const TppDBText*>(sender); text && text->Pipeline()) return text->Pipeline();
    if (auto* memo = dynamic_cast<const TppDBMemo*>(sender); memo && memo->DataPipeline) return memo->DataPipeline;
    // The walk goes from the innermost report outwards and stops at the first pipeline found, so a
    // subreport with its own data reads that and one without reads its parent's current row.
    for (TppCustomReport* r = sender->Report(); r; r = r->Parent)
        if (r->DataPipeline) return r->DataPipeline;
    return nullptr;
}

// Reads a field of the row being printed. Null sender, no pipeline and unknown field all give an
// invalid QVariant, which is also null, so callers handle a missing field and a null value alike.
QVariant Row(const TppComponent* sender, const char* field)
{
    TppDataPipeline* p = RowPipeline(sender);
    return p && p->HasField(QLatin1String(field)) ? p->GetFieldValue(QLatin1String(field)) : QVariant();
}
// Text form of Row with null turned into an empty string. The flag tests against "T" in the
// handlers rest on this: a null or missing flag compares unequal and counts as not set.
QString RowText(const TppComponent* sender, const char* field)
{
    const QVariant v = Row(sender, field);
    return v.isNull() ? QString() : v.toString();
}
// Row for band events, which get a TppBand instead of a component. The nearest pipeline is looked
// up from the band's report through its parents, and the result is an invalid QVariant when there
// is none or it lacks the field.
QVariant BandRow(TppBand* band, const char* field)
{
    TppDataPipeline* p = nullptr;
    // The loop ends as soon as p is set, so an outer report's pipeline cannot replace one found
    // closer to the band.
    for (TppCustomReport* r = band ? band->Report : nullptr; r && !p; r = r->Parent) p = r->DataPipeline;
    return p && p->HasField(QLatin1String(field)) ? p->GetFieldValue(QLatin1String(field)) : QVariant();
}

/// "mmm dd, yyyy" of the report texts.
QString LongDate(const QDate& d) { return QLocale::c().toString(d, QStringLiteral("MMM dd, yyyy")); }
/// " mmm dd, yyyy ": the blanks belong to the format.
QString SpacedDate(const QDate& d) { return QLatin1Char(' ') + LongDate(d) + QLatin1Char(' '); }
// Day-first form such as "05 Jan 2024", used by the started, unposted and monthly ticket titles.
// Like LongDate it uses the C locale, so month names stay English whatever the user's system
// language is.
QString DayMonthYear(const QDate& d) { return QLocale::c().toString(d, QStringLiteral("dd MMM yyyy")); }
// Accepts date and date-time values alone. Text, numbers and null give an invalid QDate even if
// the text looks like a date, which lets ppDBText255GetText tell a typed date from a stored text
// it has to parse.
QDate AsDate(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate) return v.toDate();
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
    return QDate();
}

bool Imperial() { return QVN_Login().WarehouseOptionFlags.Imperial; }

// Hides the item when PROD_STATUS is "T" and shows it for any other value, null included. Visible
// is assigned both ways because the same component is reused for the next row and would otherwise
// keep the previous row's state.
void ShowWhenNotActive(TppComponent* sender)
{
    sender->Visible = RowText(sender, "PROD_STATUS") != QLatin1String("T");
}

// Replaces the text with "GENERAL" when PROD_GROUP is null, empty or just blanks; otherwise the
// text stays as the report filled it.
void GeneralWhenEmpty(TppComponent* sender, QString& text)
{
    if (RowText(sender, "PROD_GROUP").trimmed().isEmpty()) text = QStringLiteral("GENERAL");
}

/// Lines "WAREIDn = HOUSE_NAMEn" for the warehouses of one legend column.
void LegendLines(const TppComponent* sender, int first, QStringList& lines)
{
    // Clearing first makes the legend replace whatever the memo held, unlike the other memo events
    // here, which append to the lines they are given.
    lines.clear();
    // Steps of three share twenty warehouses among three memos: first 1 gives 1, 4, up to 19,
    // first 2 gives 2, 5, up to 20, and first 3 gives 3, 6, up to 18. An unnamed warehouse is
    // skipped without leaving a blank line.
    for (int n = first; n <= 20; n += 3) {
        // The byte array behind constData() is a temporary that lives until the end of this full
        // expression, long enough for the call. Keeping the pointer in a variable for later use
        // would leave it dangling.
        const QString house = RowText(sender, QStringLiteral("HOUSE_NAME%1").arg(n).toLatin1().constData());
        if (house.isEmpty()) continue;
        lines << RowText(sender, QStringLiteral("WAREID%1").arg(n).toLatin1().constData()) + QStringLiteral(" = ") + house;
    }
}

// Sets the visibility of a component looked up by name in the report. A name that is not found is
// ignored, so a renamed component in the layout fails silently: keep these strings in step with
// it.
void ShowNamed(TppCustomReport* report, const QString& name, bool visible)
{
    if (TppComponent* c = report->FindComponent(name)) c->Visible = visible;
}

/// Shows or hides the item of that name, looked for from the band whose event runs.
void ShowNear(TppBand* band, const QString& name, bool visible)
{
    if (TppComponent* c = band->FindComponent(name)) c->Visible = visible;
}

/// Shows the columns of the warehouses from `first` on when the first row names one.
void WarehouseColumnsFirstPass(TppCustomReport* report, int first, const QStringList& texts, const QStringList& shapes,
                               const QString& lineWhenBlank, const QString& lineWhenNot)
{
    TppDataPipeline* p = report->DataPipeline;
    QString id;
    if (p) {
        // The decision needs the first row, so the pipeline is moved there and left there. Eof is
        // tested afterwards because an empty dataset has no row to read; id then stays empty and
        // the columns are hidden.
        p->First();
        const QString field = QStringLiteral("WAREID%1").arg(first);
        if (!p->Eof() && p->HasField(field)) id = p->GetFieldValue(field).toString();
    }
    // One warehouse id decides for the whole group: if WAREID of the first column in it is blank,
    // the later columns are hidden without being looked at. This relies on the warehouses filling
    // the columns from the left without gaps.
    const bool shown = !id.trimmed().isEmpty();
    for (const QString& n : texts + shapes) ShowNamed(report, n, shown);
    // The two lines are alternatives, and exactly one is switched on: the first when the extra
    // columns are hidden, the second when they are shown.
    ShowNamed(report, lineWhenBlank, !shown);
    ShowNamed(report, lineWhenNot, shown);
}

// Builds component names with both ends included: stem "ppShape" with 37 and 45 gives the nine
// names ppShape37 to ppShape45. It is empty when from is greater than to.
QStringList Numbered(const char* stem, int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i) out << QLatin1String(stem) + QString::number(i);
    return out;
}

// Average weight per ticket: 900 over 4 tickets gives 225. A null, zero or negative count gives 0,
// which avoids a division by zero for kinds of ticket that did not occur.
void Quotient(TppComponent* sender, const char* weight, const char* count, QVariant& value)
{
    const double n = Row(sender, count).toDouble();
    if (n > 0)
        value = Row(sender, weight).toDouble() / n;
    else
        value = 0;
}

}  // namespace

// Limiting the report to the current warehouse overrides the general all-warehouses setting. The
// title and the two show and hide handlers below all ask this method, so they agree with one
// another within a report.
bool TFWarehousesMenu::WellTicketSummaryAllWarehouses() const
{
    return !FCurrentWarehouseOnly && ReportsAllWarehouses();
}

// ---- Well-site reports ----

void TFWarehousesMenu::ppLabel188GetText(TppComponent*, QString& text)
{
    text = WellTicketSummaryAllWarehouses() ? QStringLiteral("Well Site Ticket Summary Report all Warehouses")
                                            : QStringLiteral("Well Site Ticket Summary Report");
}
// Counterpart of ShowOnAllWarehouses: the two test the same condition with opposite sense, so for
// a given report one of them blanks its text and the other leaves it as it is.
void TFWarehousesMenu::HideOnAllWarehouses(TppComponent*, QString& text)
{
    if (WellTicketSummaryAllWarehouses()) text.clear();
}
void TFWarehousesMenu::ShowOnAllWarehouses(TppComponent*, QString& text)
{
    if (!WellTicketSummaryAllWarehouses()) text.clear();
}
// Checked is set from the row in both directions, so a box ticked for one well is unticked again
// for the next. A null WELLCOMPLETED counts as not completed.
void TFWarehousesMenu::myCheckBox1Print(TppComponent* sender)
{
    if (auto* box = dynamic_cast<TppCheckBox*>(sender)) box->Checked = RowText(sender, "WELLCOMPLETED") == QLatin1String("T");
}
// Colours a shape next to the text instead of the text itself: grey for status "V" or no status,
// white for every other status. White has to be set explicitly, since the brush would otherwise
// stay grey for the rows that follow.
void TFWarehousesMenu::ppDBText105Print(TppComponent* sender)
{
    const QString status = RowText(sender, "STATUS");
    if (auto* shape = sender->Report() ? sender->Report()->Find<TppShape>(QStringLiteral("ppStatusShape148")) : nullptr)
        shape->BrushColor = (status != QLatin1String("V") && !status.isEmpty()) ? QColor(Qt::white) : QColor(0xD8, 0xD8, 0xD8);
}
void TFWarehousesMenu::ppDBText584Print(TppComponent*) {}
void TFWarehousesMenu::ppDBEngineerNamePrint(TppComponent* sender)
{
    TppCustomReport* r = sender ? sender->Report() : nullptr;
    if (!r) return;
    // The four contact fields appear or disappear together with ActiveSitesWithEngineers.
    for (const char* name : {"ppDBEngineerName", "ppDBEngineerPhone", "ppDBMudManName", "ppDBMudManPhone"})
        ShowNamed(r, QLatin1String(name), ActiveSitesWithEngineers);
    // The line moves along with them: it sits at 0.2187 below the contact fields when they are
    // shown and moves up to 0.08748 when they are hidden, closing the gap.
    if (TppComponent* line = r->FindComponent(QStringLiteral("ppLineEngineerInfo")))
        line->Top = ActiveSitesWithEngineers ? 0.2187 : 0.08748;
}
// Maps a warehouse column to its shape name; the numbering is not continuous. Column 1 is
// ppShape99 and column 11 is ppShape89, column 12 is ppShape100, then column 13 is ppShape88 and
// column 20 is ppShape81. Each column gets a shape of its own, and a column outside 1 to 20 gives
// an empty name.
QString TFWarehousesMenu::WellsiteTicketSummaryShape(int column)
{
    // The shapes were laid right to left over the first eleven columns.
    if (column >= 1 && column <= 11) return QStringLiteral("ppShape%1").arg(100 - column);
    if (column == 12) return QStringLiteral("ppShape100");
    if (column >= 13 && column <= 20) return QStringLiteral("ppShape%1").arg(101 - column);
    return {};
}
void TFWarehousesMenu::BtWellsiteTicketSummaryColor(TppComponent* sender, int column, const QString& shapeName)
{
    TppCustomReport* r = sender ? sender->Report() : nullptr;
    auto* shape = r ? dynamic_cast<TppShape*>(r->FindComponent(shapeName)) : nullptr;
    if (!shape) return;
    shape->Visible = false;
    if (!Row(sender, QStringLiteral("WAREID%1").arg(column).toLatin1().constData()).isNull())
        shape->BrushColor = Qt::black;
}
void TFWarehousesMenu::ppLabel104GetText(TppComponent*, QString& text)
{
    text = QStringLiteral("Well Site Summary Report from ") + LongDate(ReportStartDate) + QStringLiteral(" till ") +
           LongDate(ReportEndDate);
}
void TFWarehousesMenu::ppLabel34GetText(TppComponent* sender, QString& text)
{
    sender->TextAlignment = TppAlignment::Left;
    text = QStringLiteral("Wholesaler: ") + RowText(sender, "VENDOR_NAME");
}
void TFWarehousesMenu::ppLabel652GetText(TppComponent* sender, QString& text)
{
    // The period comes from the row itself, not from the menu's date fields. "from" has no
    // trailing blank because SpacedDate supplies one. A null date formats as empty text and leaves
    // just the blanks.
    text = QStringLiteral("Product Qty at Wellsites from") + SpacedDate(AsDate(Row(sender, "BALFROMDATE"))) +
           QStringLiteral("to ") + SpacedDate(AsDate(Row(sender, "BALTODATE")));
}
void TFWarehousesMenu::ppProdDeliveredToWellsitesRepGetText(TppComponent*, QString& text)
{
    // Without all warehouses ticked, the name comes from the current record of the shared
    // warehouse dataset. When DM is null the label shows just the prefix.
    text = CheckMudAllWarehouses->isChecked()
               ? QStringLiteral("All Warehouses")
               : QStringLiteral("Warehouse: ") + (DM ? Txt(&DM->ThinWarehouses, "HOUSE_NAME") : QString());
}
void TFWarehousesMenu::ppLDangerousPrint(TppComponent* sender)
{
    sender->Visible = RowText(sender, "DANGEROUSGOODS") == QLatin1String("T");
}
void TFWarehousesMenu::ppDBMemo12GetMemo(TppComponent* sender, QStringList& lines)
{
    // Appends up to three description lines and skips the empty ones. SOLD_LSD is tied to the
    // first line, so a row without DESCRIPTION1 prints no location here even if it has one.
    const QString d1 = RowText(sender, "DESCRIPTION1");
    if (!d1.isEmpty()) lines << d1 + QLatin1Char(' ') + RowText(sender, "SOLD_LSD");
    for (const char* f : {"DESCRIPTION2", "DESCRIPTION3"})
        if (const QString d = RowText(sender, f); !d.isEmpty()) lines << d;
}

// ---- Ticket reports ----

void TFWarehousesMenu::ppLabel339GetText(TppComponent*, QString& text)
{
    text = QStringLiteral("Ticket Summary\rfrom") + SpacedDate(ReportStartDate) + QStringLiteral("to ") + SpacedDate(ReportEndDate);
}
void TFWarehousesMenu::TicketSummaryOrderedByGetText(TppComponent*, QString& text)
{
    text = QStringLiteral("Tickets included: ");
    // A kind counts as included when its registry value equals its own code, so Ticket_Summary_DT
    // must hold "DT". Each hit adds a blank, the code and "'s,", giving " DT's, ST's,".
    for (const char* kind : {"DT", "ST", "CT", "MR", "AT", "FT", "PR", "TT"})
        if (ReadRegistryString(QStringLiteral("Ticket_Summary_") + QLatin1String(kind)) == QLatin1String(kind))
            text += QLatin1Char(' ') + QLatin1String(kind) + QStringLiteral("'s,");
    if (ReadRegistryString(QStringLiteral("Ticket_Summary_Voided")) == QLatin1String("T")) {
        // Drops the comma after the last kind before the sentence about voided tickets. That
        // sentence ends in a blank on purpose, because the chop below removes one more character.
        text.chop(1);
        text += QStringLiteral(". Voided Only ");
    }
    // Removes the one trailing character left by whichever path ran: the last comma, or the blank
    // after "Voided Only". The result reads "DT's, ST's.  Ordered by" or "DT's, ST's. Voided Only.
    // Ordered by".
    text.chop(1);
    text += QStringLiteral(".  Ordered by ");
    // Any nonzero number selects the posted date. A missing or non-numeric value converts to 0 and
    // so reads as ordered by date issued.
    text += ReadRegistryString(QStringLiteral("Ticket_Summary_OrderBy")).trimmed().toInt() != 0 ? QStringLiteral("Date Posted.")
                                                                                              : QStringLiteral("Date Issued.");
}
void TFWarehousesMenu::TicketSummaryHouse_NameGetText(TppComponent* sender, QString& text)
{
    const QString house = RowText(sender, "HOUSE_NAME");
    // Keeps just the first word of the house name and adds city and province, so "North Yard 2" in
    // Calgary, AB prints as "North Calgary AB".
    text = house.section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ') + RowText(sender, "CITY") + QLatin1Char(' ') +
           RowText(sender, "PROVINCE");
}
void TFWarehousesMenu::ppDBText271GetText(TppComponent* sender, QString& text)
{
    // Adds to the text already bound to the component instead of replacing it, so the number stays
    // in front of the mark.
    if (RowText(sender, "VOID") == QLatin1String("T")) text += QStringLiteral(" V");
}
void TFWarehousesMenu::ppDBText276GetText(TppComponent* sender, QString& text)
{
    text = RowText(sender, "PRINTED") == QLatin1String("T") ? QStringLiteral("Yes") : QStringLiteral("No");
}
void TFWarehousesMenu::ppDBText497GetText(TppComponent* sender, QString& text) { ppDBText276GetText(sender, text); }
void TFWarehousesMenu::ppDBText499GetText(TppComponent* sender, QString& text)
{
    // Blanks the original completion time when it equals the current one, so it shows up just for
    // tickets whose time was changed. Two null values also compare equal and print nothing.
    if (Row(sender, "ORIG_DATETIMECOMPLETED") == Row(sender, "DATETIMECOMPLETED")) text.clear();
}
void TFWarehousesMenu::ppLabel573GetText(TppComponent*, QString& text)
{
    text = QStringLiteral("MR Tickets\rfrom") + SpacedDate(ReportStartDate) + QStringLiteral("to ") + SpacedDate(ReportEndDate);
}
void TFWarehousesMenu::ppLabel198GetText(TppComponent*, QString& text)
{
    text = QStringLiteral("Void Report of Tickets Posted\rfrom") + SpacedDate(ReportStartDate) + QStringLiteral("to ") +
           SpacedDate(ReportEndDate);
}
void TFWarehousesMenu::ppLabel406GetText(TppComponent* sender, QString& text)
{
    text = RowText(sender, "VOID_STATUS") == QLatin1String("T") ? QStringLiteral("Voided on") : QStringLiteral("Un-Voided on");
}
void TFWarehousesMenu::ppLabel218GetText(TppComponent*, QString& text)
{
    text = QStringLiteral("Adjustment Tickets Report Posted\rfrom") + SpacedDate(ReportStartDate) + QStringLiteral("to ") +
           SpacedDate(ReportEndDate);
}
void TFWarehousesMenu::ppLabel440GetText(TppComponent*, QString& text)
{
    text = QStringLiteral(" Tickets started before and posted past ") + DayMonthYear(ReportEndDate);
}
void TFWarehousesMenu::ppIfProd_NamePrint(TppComponent* sender)
{
    // "%" stands for no product filter, so the item is shown just when the report was narrowed to
    // a product. ppLabel467GetText applies the same test to print the filter text.
    sender->Visible = StartedTicketsProductFilter != QLatin1String("%");
}
void TFWarehousesMenu::ppLabel467GetText(TppComponent*, QString& text)
{
    text = StartedTicketsProductFilter != QLatin1String("%") ? StartedTicketsProductFilter : QString();
}
void TFWarehousesMenu::ppLabel477GetText(TppComponent*, QString& text)
{
    text = QStringLiteral(" Unposted Tickets between ") + DayMonthYear(ReportStartDate) + QStringLiteral(" and ") +
           DayMonthYear(ReportEndDate);
}
void TFWarehousesMenu::ppLabel468GetText(TppComponent*, QString& text)
{
    text = QStringLiteral(" Tickets used in Monthly Report from ") + DayMonthYear(ReportStartDate) + QStringLiteral(" to ") +
           DayMonthYear(ReportEndDate);
}
void TFWarehousesMenu::ppLabel472GetText(TppComponent*, QString& text) { text = QVN_Login().CurrentHouseName; }
void TFWarehousesMenu::ppLabel473GetText(TppComponent*, QString& text) { text = QVN_Login().CurrentMudName; }
void TFWarehousesMenu::ppLabel363GetText(TppComponent*, QString& text)
{
    // Uses the ReportWH pair of dates, which is separate from ReportStartDate and ReportEndDate
    // and from the ReportPeriod pair. A title must use the pair its own report was run with.
    text = QStringLiteral("From ") + LongDate(ReportWHStartDate) + QStringLiteral(" to ") + LongDate(ReportWHEndDate);
}
void TFWarehousesMenu::ppLabel365GetText(TppComponent*, QString& text)
{
    text = Imperial() ? QStringLiteral("Total Weight (LB)") : QStringLiteral("Total Weight (KG)");
}
void TFWarehousesMenu::ppLabel366GetText(TppComponent*, QString& text)
{
    text = Imperial() ? QStringLiteral("Avg Weight (LB)") : QStringLiteral("Avg Weight (KG)");
}
void TFWarehousesMenu::ppVariable1Calc(TppComponent* sender, QVariant& value) { Quotient(sender, "DTWEIGHT", "DTCOUNT", value); }
void TFWarehousesMenu::ppVariable2Calc(TppComponent* sender, QVariant& value) { Quotient(sender, "CTWEIGHT", "CTCOUNT", value); }
void TFWarehousesMenu::ppVariable3Calc(TppComponent* sender, QVariant& value) { Quotient(sender, "MRWEIGHT", "MRCOUNT", value); }
void TFWarehousesMenu::ppVariable4Calc(TppComponent* sender, QVariant& value) { Quotient(sender, "STWEIGHT", "STCOUNT", value); }

// ---- Rig, open-jobs and user reports ----

void TFWarehousesMenu::ppLabel171GetText(TppComponent*, QString& text) { text = QVN_Login().CurrentMudName; }
void TFWarehousesMenu::ppLabel186GetText(TppComponent*, QString& text) { text = QVN_Login().CurrentHouseName; }
void TFWarehousesMenu::ppLabel281GetText(TppComponent*, QString& text)
{
    // The heading names a site just when exactly one job is listed; with none or several, the text
    // is left alone. It reads ThinOpenJobs directly, not the row of the sender.
    if (ThinOpenJobs.Active() && ThinOpenJobs.RecordCount() == 1)
        text += QStringLiteral("Rig Information and Directions for ") + Txt(&ThinOpenJobs, "LSD");
}
void TFWarehousesMenu::ppDBText254GetText(TppComponent* sender, QString& text)
{
    const QString v = RowText(sender, "FORKLIFT");
    // Three outcomes: "T" is YES, "F" is NO, and anything else, null included, is UNKNOWN, so an
    // unanswered question is not printed as a no.
    text = v == QLatin1String("T") ? QStringLiteral("YES") : v == QLatin1String("F") ? QStringLiteral("NO") : QStringLiteral("UNKNOWN");
}
void TFWarehousesMenu::ppDBText255GetText(TppComponent* sender, QString& text)
{
    const QVariant v = Row(sender, "DATE_STARTED");
    const QString stored = v.isNull() ? QString() : v.toString().trimmed();
    if (stored.isEmpty()) {
        text = QStringLiteral("UNKNOWN");
        return;
    }
    // A real date or date-time column is taken as it is. A text column gives an invalid date here
    // and goes through UsParseDate, whose result is used just when it reports success.
    QDate d = AsDate(v);
    if (!d.isValid()) {
        QDate parsed;
        if (UsParseDate(stored, parsed)) d = parsed;
    }
    // A stored text that is no date prints as it stands, never as a date it is not.
    text = d.isValid() ? LongDate(d) : stored;
}
void TFWarehousesMenu::ppDBText256GetText(TppComponent*, QString& text)
{
    if (text.trimmed().isEmpty()) text = QStringLiteral("UNKNOWN");
}
void TFWarehousesMenu::ppRegion2Print(TppComponent* sender)
{
    auto* memo = sender->Report() ? sender->Report()->Find<TppMemo>(QStringLiteral("ppDBMemoSafety_Hazard")) : nullptr;
    // The region follows its memo: it is shown when the memo has at least one line, and hidden
    // when the memo is empty or not found in the report.
    sender->Visible = memo && !memo->GetLines().isEmpty();
}
void TFWarehousesMenu::ppLabel301GetText(TppComponent* sender, QString& text)
{
    text = RowText(sender, "IS_WAREHOUSE") != QLatin1String("T") ? QStringLiteral("Mud Company Users") : QStringLiteral("Warehouse Users");
}
void TFWarehousesMenu::ppLabel302GetText(TppComponent* sender, QString& text)
{
    // Overwrites the bound text just for users who do not belong to a warehouse; warehouse users
    // keep the text the report supplied.
    if (RowText(sender, "IS_WAREHOUSE") != QLatin1String("T")) text = QStringLiteral("Mud Company");
}
void TFWarehousesMenu::ppGroupHeaderBand65BeforePrint(TppBand* sender)
{
    // The right to create tickets drives both the caption and the two access regions, so they are
    // set together for every user header.
    const bool create = BandRow(sender, "CREATE_TICKETS").toString() == QLatin1String("T");
    if (auto* label = dynamic_cast<TppLabel*>(sender->FindComponent(QStringLiteral("ppLabelCanCreateTicketsFor1"))))
        label->Caption = create ? QStringLiteral("Can create tickets for") : QStringLiteral("Can only re-print tickets for");
    ShowNear(sender, QStringLiteral("ppRegionUserAccessRights1"), create);
    ShowNear(sender, QStringLiteral("ppRegionUserAccessRights2"), create);
    const QVariant last = BandRow(sender, "LASTDATETIMEON");
    const QDateTime on = last.toDateTime();
    // More than 180 days since the last logon shows the image: 180 days leaves it hidden, 181
    // shows it. A null LASTDATETIMEON gives an invalid date-time and hides it, which keeps users
    // without a recorded logon out of this mark.
    ShowNear(sender, QStringLiteral("ppImageExpired"), on.isValid() && on.daysTo(QDateTime::currentDateTime()) > 180);
}
void TFWarehousesMenu::ppGroupHeaderBand65AfterPrint(TppBand* sender)
{
    // Works with ppDetailBand37AfterPrint: the header switches the last logon items on once it is
    // printed, and the first detail band switches them off after it. They therefore appear with
    // the first detail of a user and not with the following ones.
    ShowNamed(sender->Report, QStringLiteral("ppLabellLastLogon"), true);
    ShowNamed(sender->Report, QStringLiteral("ppDBTextLastLogon"), true);
}
void TFWarehousesMenu::ppDetailBand37AfterPrint(TppBand* sender)
{
    ShowNear(sender, QStringLiteral("ppLabellLastLogon"), false);
    ShowNear(sender, QStringLiteral("ppDBTextLastLogon"), false);
}
void TFWarehousesMenu::ppDBText308GetText(TppComponent* sender, QString& text)
{
    const QString user = RowText(sender, "USER_NAME");
    QString full = text;
    // Strips the user name from the bound text, takes the first word of the rest and swaps its
    // first three characters for two stars. With user "amy", the text "amy 1234567 x" becomes
    // "1234567" and prints as "**4567"; a word of three characters or fewer leaves just the stars.
    if (!user.isEmpty()) full.remove(user);
    full = full.trimmed().section(QLatin1Char(' '), 0, 0);
    text = QStringLiteral("**") + full.mid(3);
}

// ---- Product lists ----

void TFWarehousesMenu::ppDBText205GetText(TppComponent* sender, QString&)
{
    // Uses the text event to set visibility and leaves the text itself alone. The choice comes
    // from the registry, so it reflects the stored setting, not a check box of the menu.
    sender->Visible = ReadRegistryString(QStringLiteral("ReportMudAllWarehouses")) != QLatin1String("T");
}
void TFWarehousesMenu::ppLabel221Print(TppComponent* sender) { ShowWhenNotActive(sender); }
void TFWarehousesMenu::DBThinProductProductGroupGetText(TppComponent* sender, QString& text) { GeneralWhenEmpty(sender, text); }
void TFWarehousesMenu::ppDBMemo11GetMemo(TppComponent* sender, QStringList& lines)
{
    // Appends the product name, then the dangerous goods description as a second line when it
    // holds more than blanks.
    lines << RowText(sender, "PROD_NAME");
    if (const QString desc = RowText(sender, "DANGEROUSDESC").trimmed(); !desc.isEmpty()) lines << desc;
}

// ---- Product, stock, monthly, tank and check reports ----

void TFWarehousesMenu::DBThinProductProductGroupLocationGetText(TppComponent* sender, QString& text)
{
    GeneralWhenEmpty(sender, text);
}
void TFWarehousesMenu::ppDBText190GetText(TppComponent* sender, QString& text) { GeneralWhenEmpty(sender, text); }
void TFWarehousesMenu::ppDBText191GetText(TppComponent* sender, QString& text) { GeneralWhenEmpty(sender, text); }
void TFWarehousesMenu::ppThinProductShapeInactivePrint(TppComponent* sender) { ShowWhenNotActive(sender); }
void TFWarehousesMenu::ppThinProductLocationShapeInactivePrint(TppComponent* sender) { ShowWhenNotActive(sender); }
void TFWarehousesMenu::ppLabel204Print(TppComponent* sender) { ShowWhenNotActive(sender); }
void TFWarehousesMenu::ppLabel502Print(TppComponent* sender) { ShowWhenNotActive(sender); }
void TFWarehousesMenu::ppGroupHeaderBandThinProductBeforePrint(TppBand* sender) { sender->Visible = CheckGroups->isChecked(); }
void TFWarehousesMenu::ppGroupHeaderBandThinProductLocationBeforePrint(TppBand* sender)
{
    sender->Visible = CheckGroups->isChecked();
}
void TFWarehousesMenu::ppLabel25GetText(TppComponent*, QString& text)
{
    text = ReadRegistryString(QStringLiteral("ReportsShowZero")) == QLatin1String("T") ? QStringLiteral("All Products")
                                                                                       : QStringLiteral("Products with None Zero Balances");
}
void TFWarehousesMenu::ppReportProductAllNewStartFirstPass(TppCustomReport* sender)
{
    // Covers columns 12 to 20, nine in all: ppDBText132 plus ppDBText153 to 160 make nine texts,
    // matched by the nine shapes ppShape37 to 45. Adding or removing a column means changing both
    // lists.
    WarehouseColumnsFirstPass(sender, 12, QStringList{QStringLiteral("ppDBText132")} + Numbered("ppDBText", 153, 160),
                              Numbered("ppShape", 37, 45), QStringLiteral("ppLineFirst"), QStringLiteral("ppLineSecond"));
    // The group header is matched by name among the report's bands and follows the groups check
    // box, set once here instead of for each row.
    for (TppBand* b : sender->Bands())
        if (b->Name == QLatin1String("ppGroupHeaderBand20")) b->Visible = CheckGroups->isChecked();
}
void TFWarehousesMenu::ppDBMemo237GetMemo(TppComponent* sender, QStringList& lines) { LegendLines(sender, 1, lines); }
void TFWarehousesMenu::ppDBMemo238GetMemo(TppComponent* sender, QStringList& lines) { LegendLines(sender, 2, lines); }
void TFWarehousesMenu::ppDBMemo239GetMemo(TppComponent* sender, QStringList& lines) { LegendLines(sender, 3, lines); }
void TFWarehousesMenu::ppLabel158GetText(TppComponent*, QString& text)
{
    text = (StockReportVariant == QLatin1String("T") ? QStringLiteral("Dangerous Goods in All Warehouses Report till")
                                                     : QStringLiteral("All Products in All Warehouses Report till")) +
           SpacedDate(ReportEndDate);
}
void TFWarehousesMenu::ppSiteShortMudReportStartFirstPass(TppCustomReport* sender)
{
    // Here the optional part starts at column 13, so there are eight columns up to 20, with eight
    // texts from 346 to 353 and eight shapes from 81 to 88.
    WarehouseColumnsFirstPass(sender, 13, Numbered("ppDBText", 346, 353), Numbered("ppShape", 81, 88),
                              QStringLiteral("ppLine470"), QStringLiteral("ppLine506"));
}
void TFWarehousesMenu::ppDBMemo17GetMemo(TppComponent* sender, QStringList& lines) { LegendLines(sender, 1, lines); }
void TFWarehousesMenu::ppDBMemo21GetMemo(TppComponent* sender, QStringList& lines) { LegendLines(sender, 2, lines); }
void TFWarehousesMenu::ppDBMemo22GetMemo(TppComponent* sender, QStringList& lines) { LegendLines(sender, 3, lines); }
void TFWarehousesMenu::ppLabel400GetText(TppComponent*, QString& text)
{
    // Reads the current record of ThinWellsites and not the printed row, so that dataset must stay
    // on the chosen site while the report prints.
    text = Txt(&ThinWellsites, "LSD") + QStringLiteral("   ") + Txt(&ThinWellsites, "RIG");
}
void TFWarehousesMenu::ppLabel417GetText(TppComponent*, QString& text)
{
    text = QStringLiteral("Site All Warehouses Product Report from  ") + LongDate(ReportStartDate) + QStringLiteral(" till ") +
           LongDate(ReportEndDate);
}
void TFWarehousesMenu::ppLabel17GetText(TppComponent*, QString& text)
{
    text = QStringLiteral("Product Report of Tickets Posted from") + SpacedDate(ReportPeriodStart) + QStringLiteral("to ") +
           SpacedDate(ReportPeriodEnd);
}
void TFWarehousesMenu::ppLNonPrintedGetText(TppComponent* sender, QString& text)
{
    // A null quantity converts to 0, so the note is blanked both for nothing outstanding and for
    // no value.
    if (Row(sender, "QTYNOTPRINTED").toDouble() == 0) text.clear();
}
void TFWarehousesMenu::ppLabel387GetText(TppComponent*, QString& text)
{
    text = CheckMonthlyOrderBy->isChecked() ? QStringLiteral("Ordered by Ticket No") : QStringLiteral("Ordered by Date");
}
void TFWarehousesMenu::ppLabel145GetText(TppComponent*, QString& text)
{
    // Sort codes starting with C or P change the heading to the posted date; for other codes the
    // heading from the layout stays.
    if (ReportSortCode.startsWith(QLatin1Char('C')) || ReportSortCode.startsWith(QLatin1Char('P')))
        text = QStringLiteral("DATE POSTED");
}
void TFWarehousesMenu::ppLabel425GetText(TppComponent*, QString& text)
{
    text = QStringLiteral("In Transit Product Report till") + SpacedDate(ReportPeriodEnd);
}
void TFWarehousesMenu::ppLabel255GetText(TppComponent*, QString& text)
{
    // "till" carries no blanks of its own because SpacedDate puts one on each side of the date.
    text = QStringLiteral("Moved Product Summary Report from") + SpacedDate(ReportStartDate) + QStringLiteral("till") +
           SpacedDate(ReportEndDate);
}
void TFWarehousesMenu::ppLabel567GetText(TppComponent*, QString& text)
{
    text = QStringLiteral("Moved a Product in all linked warehouses Summary Report from") + SpacedDate(ReportStartDate) +
           QStringLiteral("till") + SpacedDate(ReportEndDate);
}
void TFWarehousesMenu::ppLabel581GetText(TppComponent*, QString& text)
{
    text = Txt(&ThinRepInventory, "PROD_NAME") + QStringLiteral("  Code: ") + Txt(&ThinRepInventory, "PROD_CODE") +
           QStringLiteral("  Weight: ") + Txt(&ThinRepInventory, "UNITWEIGHT");
}
void TFWarehousesMenu::ppLabel514GetText(TppComponent*, QString& text)
{
    text = QStringLiteral("Tank Summary Report from ") + LongDate(ReportStartDate) + QStringLiteral(" till ") +
           LongDate(ReportEndDate);
}
void TFWarehousesMenu::ppDBText182GetText(TppComponent* sender, QString& text)
{
    // Rebuilds the text from the ticket number and adds the marks independently, so a voided
    // adjustment 1234 prints as "1234 Adj Void".
    text = RowText(sender, "TICKET_ID");
    if (RowText(sender, "ADJUSTMENT") == QLatin1String("T")) text += QStringLiteral(" Adj");
    if (RowText(sender, "VOID") == QLatin1String("T")) text += QStringLiteral(" Void");
}
void TFWarehousesMenu::IsMudCoCheckBoxPrint(TppComponent* sender)
{
    if (auto* box = dynamic_cast<TppCheckBox*>(sender)) box->Checked = RowText(sender, "IS_MUDCOMPANY") == QLatin1String("T");
}

// ---- Truck and van service reports ----

void TFWarehousesMenu::ppDBText176GetText(TppComponent* sender, QString& text)
{
    // A zero or null total is printed as a row of stars, so it cannot be mistaken for an amount.
    if (Row(sender, "SERV_TOTAL").toDouble() == 0) text = QStringLiteral("**********");
}
void TFWarehousesMenu::ppDBText177GetText(TppComponent* sender, QString& text)
{
    // The rig is appended with its separator just when there is one, so no dangling dash is left
    // behind the bound text.
    if (const QString rig = RowText(sender, "RIG"); !rig.isEmpty()) text += QStringLiteral(" - ") + rig;
}
void TFWarehousesMenu::ppDBText298GetText(TppComponent* sender, QString& text) { ppDBText177GetText(sender, text); }
void TFWarehousesMenu::ppDBTextForRef_Ticket_IdPrint(TppComponent* sender)
{
    // The number and its label share one flag, so the label does not stand alone on rows without a
    // reference ticket.
    const bool shown = !RowText(sender, "REF_TICKET_ID").isEmpty();
    sender->Visible = shown;
    if (sender->Report()) ShowNamed(sender->Report(), QStringLiteral("ppLabelForRef_Ticket_Id"), shown);
}
void TFWarehousesMenu::ppLabel401GetText(TppComponent*, QString& text) { text = ServiceReportTitle; }
void TFWarehousesMenu::ppLabel178GetText(TppComponent*, QString& text)
{
    text = QStringLiteral("Truck Ticket Services Report") + SpacedDate(ReportWHStartDate) + QStringLiteral("till") +
           SpacedDate(ReportWHEndDate);
}
void TFWarehousesMenu::ppLabel393GetText(TppComponent*, QString& text)
{
    text = QStringLiteral("Truck Ticket Service Summary Report") + SpacedDate(ReportWHStartDate) + QStringLiteral("till") +
           SpacedDate(ReportWHEndDate);
}
