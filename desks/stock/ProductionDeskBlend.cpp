// The blend sheet of a posted production report: its row made or reused on the server,
// shown in the preview, and filled in by clicking its cells.  Each accepted value is
// stored at once; one that cannot be stored is refused with a message.

#include "desks/stock/ProductionDesk.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/LogoCache.h"
#include "app/MyMessages.h"
#include "app/QVNLogin.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "platform/data/Field.h"
#include "platform/report/Page.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "statements/StatementRegistry.h"

#include <QApplication>
#include <QFrame>
#include <QTimer>
#include <QFontMetrics>
#include <cmath>
#include <QCursor>
#include <QImage>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>
#include <tuple>

using namespace qvn::report;

namespace {

// The sheet's cells: field, caption, left, top, width (inches in their band); the caption
// takes CaptionWidth of the cell (0: the value has the cell to itself).
struct THeaderCell {
    // Field also names the cell's components: the caption becomes "ppL" plus Field and the value
    // "ppDB" plus Field. The value box takes its title from that second name, so renaming a field
    // here changes what the user reads there.
    const char* Field;
    const char* Caption;
    double Left, Top, Width, CaptionWidth;
};

// The fixed grid of the header: rules relative to the base b (the product name frame's top
// less 0.2083 inch), columns at the vertical rules.
constexpr double B = 0.1;
// Offsets are relative to B, so the first rule lies at 0.1 + 0.4791 = 0.5791 inch. BuildBlendSheet
// draws them in a loop of nine, and a change in the number of entries has to be followed there.
constexpr double Rules[] = {0.4791, 0.625, 0.7708, 0.9167, 1.0625, 1.2083, 1.3437, 1.4896, 1.6354};
constexpr double Columns[] = {0.65, 2.1917, 3.8271, 4.7958, 5.4416, 6.6708, 7.4729};
constexpr double RightEdge = 0.65 + 9.125;
// The extra 0.005 keeps the text clear of the rule above it: Row(1) is 0.1 + 0.4791 + 0.005 =
// 0.5841. The argument counts from 1 while the array counts from 0.
constexpr double Row(int n) { return B + Rules[n - 1] + 0.005; }  // grid row n (1..8) below rule n
constexpr double RowHeight = 0.14;
constexpr double Col(int n) { return Columns[n]; }
// Distance between two vertical rules, for example Span(0, 2) = 3.8271 - 0.65 = 3.1771. Cells are
// sized by it, so moving a column moves and resizes the cells on both sides together.
constexpr double Span(int from, int to) { return Columns[to] - Columns[from]; }

// A cell's Width includes its caption. BLEND_VESSEL spans columns 0 to 2, its caption fills 0 to 1
// and the value gets the rest, so Span(0, 1) must stay smaller than Span(0, 2).
const THeaderCell HeaderCells[] = {
    {"PRODUCT_NAME", " PRODUCT NAME:", Col(0), B + 0.2083, Span(0, 2), Span(0, 1)},
    {"PRODUCT_DESCRIPTION", "", Col(2), B + 0.2083, Span(2, 6), 0},
    {"BLEND_VESSEL", " BLEND VESSEL:", Col(0), Row(1), Span(0, 2), Span(0, 1)},
    {"BLEND_DATE", " BLEND DATE:", Col(2), Row(1), Span(2, 4), Span(2, 3)},
    {"TOTAL_YIELD", " TOTAL YIELD (L):", Col(4), Row(1), Span(4, 6), Span(4, 5)},
    {"ORDERED_BY", " ORDERED BY:", Col(0), Row(2), Span(0, 2), Span(0, 1)},
    {"DATE_ORDERED", " DATE ORDERED:", Col(2), Row(2), Span(2, 4), Span(2, 3)},
    {"LOT_NO", " LOT NO:", Col(4), Row(2), Span(4, 6), Span(4, 5)},
    {"CUSTOMER", " CUSTOMER:", Col(0), Row(3), Span(0, 2), Span(0, 1)},
    {"DELIVERY_DATE", "DELIVERY DATE:", Col(2), Row(3), Span(2, 4), Span(2, 3)},
    {"CONTAINERS", " CONTAINERS;", Col(4), Row(3), Span(4, 6), Span(4, 5)},
    {"BLENDER", " BLENDER:", Col(0), Row(4), Span(0, 2), Span(0, 1)},
    {"START_TIME", "START TIME:", Col(2), Row(4), Span(2, 4), Span(2, 3)},
    {"END_TIME", "END TIME:", Col(4), Row(4), Span(4, 6), Span(4, 5)},
    {"REACTION_IN_BLEND", " REACTION IN BLEND:", Col(0), Row(5), Span(0, 2), Span(0, 1)},
    {"MIX_TIME", "MIX TIME: (hr:min)", Col(2), Row(5), Span(2, 4), Span(2, 3)},
    {"PACK_TIME", "PACK TIME: (hr:min", Col(4), Row(5), Span(4, 6), Span(4, 5)},
    {"CONTAINERS_REQUIRED", " CONTAINERS REQUIRED:", Col(0), Row(6), Span(0, 2), Span(0, 1)},
    {"SAMPLE_TAKEN", "SAMPLE TAKEN:", Col(2), Row(6), Span(2, 4), Span(2, 3)},
    {"CONTAINERS_TYPE", "", Col(4), Row(6), Span(4, 6), 0},
    {"LABEL_DRUMS", "Drums:", Col(1), Row(7), Span(1, 2), 0.45},
    {"LABEL_TOTES", "Totes:", Col(2), Row(7), Span(2, 4), Span(2, 3)},
    {"LABEL_PAILS", "Pails:", Col(4), Row(7), Span(4, 6), Span(4, 5)},
    {"PRODUCT_FORMULA", " PRODUCT FORMULA:", Col(0), B + 1.8125, Span(0, 6), Span(0, 1)},
    {"TICKET_ID", " REFERENCE TICKET:", 7.6292, B + 1.8125, RightEdge - 7.6292, 8.7229 - 7.6292},
    {"VERSION_RELEASE", "Version Release", 7.6292, Row(1), RightEdge - 7.6292, 8.7229 - 7.6292},
};

// The footer's regions (left, top, width, height) and the cells inside them.
constexpr double QcTop = 0, QcHeight = 0.9;
// The regions stack with gaps of 0.08: this one starts at 0 + 0.9 + 0.08 = 0.98 and ends at
// 1.6363, the yield frame runs from 1.7163 to 2.0288, and the shipping line follows at 2.2.
// Enlarging a region pushes the next ones toward ShipTop, which is fixed.
constexpr double PrevTop = QcTop + QcHeight + 0.08, PrevHeight = 0.6563;
constexpr double YieldTop = PrevTop + PrevHeight + 0.08, YieldHeight = 0.3125;
constexpr double ShipTop = 2.2, ShipHeight = 0.2187;

// In the quality control block the calculated cells end at 5.4416 + 2.0 = 7.4416 and their actual
// counterparts begin at 7.45 on the same Top, so the pairs read as rows. The actual cells carry no
// caption because the column heading stands in for it.
const THeaderCell FooterCells[] = {
    {"BLENDING_PROCEDURE", "", 0.7, 0.22, 4.05, 0},
    {"CALCULATED_FLASH_POINT", " Calculated Flash Point °C", 0.65, 0.7, 4.1458, 1.6},
    {"CALCULATED_SPECIFIC_GRAVITY", "Specific Gravity", 5.4416, 0.32, 2.0, 1.15},
    {"ACTUAL_SPECIFIC_GRAVITY", "", 7.45, 0.32, 0.82, 0},
    {"CALCULATED_APPEARANCE", "Appearance", 5.4416, 0.46, 2.0, 1.15},
    {"ACTUAL_APPEARANCE", "", 7.45, 0.46, 0.82, 0},
    {"CALCULATED_PH", "pH(1% inwater:IPA-1:1", 5.4416, 0.6, 2.0, 1.15},
    {"ACTUAL_PH", "", 7.45, 0.6, 0.82, 0},
    {"CALCULATED_POUR_POINT", "Pour point / Freezing, °C", 5.4416, 0.74, 2.0, 1.15},
    {"ACTUAL_POUR_POINT", "", 7.45, 0.74, 0.82, 0},
    {"PREV_BLEND_IN_VESSEL", "PREVIOUS BLEND IN VESSEL", 5.4416, PrevTop + 0.03, 4.3334, 1.7},
    {"WASHING_PROCEDURE", "WASHING PROCEDURE", 5.4416, PrevTop + 0.24, 4.3334, 1.7},
    {"COMMENTS", "COMMENTS", 5.4416, PrevTop + 0.45, 4.3334, 1.7},
    {"ACTUAL_YIELD", "ACTUAL YIELD (L or KG)", 7.4729, YieldTop + 0.08, 1.5771, 0.95},
    {"SHIPPING_INSTRUCTIONS", " SHIPPING INSTRUCTIONS:", 0.65, ShipTop + 0.03, 9.125, 1.5},
};

// Membership here is what makes a header or footer cell clickable. PRODUCT_NAME, TOTAL_YIELD,
// LOT_NO, TICKET_ID, VERSION_RELEASE and COMMENTS are left out and are just shown. The spelling
// must match the Field of the cell tables exactly. The item lines choose their clickable columns
// separately.
const QStringList Editable = {
    "BLEND_VESSEL", "BLEND_DATE", "DATE_ORDERED", "LABEL_PAILS", "ORDERED_BY", "LABEL_TOTES", "LABEL_DRUMS",
    "DELIVERY_DATE", "SAMPLE_TAKEN", "PACK_TIME", "END_TIME", "START_TIME", "PRODUCT_DESCRIPTION", "REACTION_IN_BLEND",
    "CONTAINERS_REQUIRED", "CONTAINERS", "CUSTOMER", "BLENDER", "CONTAINERS_TYPE", "MIX_TIME", "PRODUCT_FORMULA",
    "BLENDING_PROCEDURE", "CALCULATED_FLASH_POINT", "SHIPPING_INSTRUCTIONS", "ACTUAL_YIELD", "PREV_BLEND_IN_VESSEL",
    "WASHING_PROCEDURE", "ACTUAL_PH", "CALCULATED_APPEARANCE", "ACTUAL_SPECIFIC_GRAVITY", "CALCULATED_POUR_POINT",
    "ACTUAL_POUR_POINT", "CALCULATED_SPECIFIC_GRAVITY", "ACTUAL_APPEARANCE", "CALCULATED_PH"};

// The suffix alone decides between time and date, both for showing a value and for parsing a typed
// one. A new time field whose name does not end in _TIME would be handled as a date.
bool IsTimeField(const QString& f) { return f.endsWith(QLatin1String("_TIME")); }

// The text a cell shows for its field's value.
QString CellText(const QString& field, const QVariant& v, bool floatField)
{
    // A null is shown as an empty cell, before any conversion could turn it into a zero or a
    // default date.
    if (v.isNull()) return QString();
    if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate) {
        const QDateTime d = v.toDateTime();
        if (field == QLatin1String("START_TIME") || field == QLatin1String("END_TIME"))
            return QLocale(QLocale::English).toString(d.time(), "hh:mm ap");
        // START_TIME and END_TIME are clock times and were shown above as "02:30 pm". The
        // remaining time fields, such as MIX_TIME, hold hours and minutes, so an hour and a half
        // reads "01:30" with no am or pm.
        if (IsTimeField(field)) return d.time().toString("hh:mm");
        if (field == QLatin1String("BLEND_DATE") || field == QLatin1String("DATE_ORDERED"))
            return QLocale(QLocale::English).toString(d.date(), "MMM dd, yyyy");
        // What is left, such as DELIVERY_DATE, gets a hyphen after the month: "Mar-05, 2024"
        // against "Mar 05, 2024" for the two dates above.
        return QLocale(QLocale::English).toString(d.date(), "MMM-dd, yyyy");
    }
    if (floatField) {
        static const QStringList oneDecimal = {"CALCULATED_FLASH_POINT", "ACTUAL_PH", "CALCULATED_PH", "CALCULATED_POUR_POINT",
                                               "ACTUAL_POUR_POINT"};
        const double x = v.toDouble();
        // Zero prints as a blank so an unfilled number leaves room to write by hand. Otherwise the
        // field name picks the decimals: 7 in ACTUAL_PH gives "7.0", 1.05 in
        // ACTUAL_SPECIFIC_GRAVITY gives "1.05".
        return x == 0 ? QString() : QLocale(QLocale::English).toString(x, 'f', oneDecimal.contains(field) ? 1 : 2);
    }
    return v.toString().trimmed();
}

// A batch is numbered by a whole number other than 0; anything else names a lot.
QString LotNoCaption(const QString& lotNo)
{
    bool whole = false;
    const qlonglong n = lotNo.trimmed().toLongLong(&whole);
    return whole && n != 0 ? QStringLiteral(" LOT NO:") : QStringLiteral(" BATCH NO:");
}

// A date as the user types it: 'mm/dd/yy' or 'mmm dd, yy' (four-digit years too).
QDateTime ParseDate(const QString& text)
{
    // The formats are tried in turn and the first that fits the whole text wins. An invalid
    // QDateTime means none did, which StoreBlendValue turns into a refusal.
    const QString t = text.trimmed();
    for (const char* f : {"MM/dd/yy", "M/d/yy", "MM/dd/yyyy", "M/d/yyyy", "MMM dd, yy", "MMM d, yy", "MMM dd, yyyy",
                          "MMM d, yyyy"}) {
        // The English locale is fixed so that month names such as "Mar" are understood whatever
        // the system's language.
        QDate d = QLocale(QLocale::English).toDate(t, QLatin1String(f));
        if (!d.isValid()) continue;
        // Qt reads a two-digit year as 19yy, so years before 1950 are moved on a century:
        // "03/05/24" is first 1924 and becomes 2024, while "03/05/75" stays 1975. Four-digit
        // formats skip this, so a typed 1924 remains 1924.
        if (QLatin1String(f).endsWith(QLatin1String("yy")) && !QLatin1String(f).endsWith(QLatin1String("yyyy")))
            d = d.addYears(d.year() < 1950 ? 100 : 0);
        return QDateTime(d, QTime(0, 0));
    }
    return {};
}

// A time of day: 'hh:mm' or 'hh:mm AM/PM'.
QDateTime ParseTime(const QString& text)
{
    const QString t = text.trimmed();
    for (const char* f : {"h:mm", "hh:mm", "h:mm AP", "hh:mm AP", "h:mmAP", "hh:mmAP", "h:mm ap", "hh:mm ap"}) {
        const QTime tm = QLocale(QLocale::English).toTime(t, QLatin1String(f));
        // 1899-12-30 is day zero of the Delphi date-time type, so the stored value carries a time
        // with no day part. CellText reads just the time from it.
        if (tm.isValid()) return QDateTime(QDate(1899, 12, 30), tm);
    }
    return {};
}

// A text cut to a byte size without splitting a character, as the data layer cuts.
QString CutToBytes(const QString& text, int bytes)
{
    // Counts UTF-8 bytes, not characters, and returns a prefix of the text. With a limit of 4,
    // "abcé" gives "abc": three bytes are used and é needs two more.
    QString out;
    int used = 0;
    for (int i = 0; i < text.size();) {
        // A surrogate pair is taken as one unit. Split in half it would leave an invalid character
        // at the end of the stored text.
        const int n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString ch = text.mid(i, n);
        const int size = int(ch.toUtf8().size());
        // Stopping at the first character that does not fit keeps the result a true prefix; going
        // on to shorter ones would drop characters from the middle.
        if (used + size > bytes) break;
        out += ch;
        used += size;
        i += n;
    }
    return out;
}

}  // namespace

void TFProductionRepDesk::LayReportsOut()
{
    BuildReport();
    BuildBlendSheet();
}

// Sets up the two datasets without opening them; PrintBlendSheet opens both with the ticket
// number. Both are queried by TICKET_UNIQUENUM, and their key fields tell the update which row to
// write.
void TFProductionRepDesk::BuildBlendSheetData()
{
    // Without a socket the datasets are still configured, so the desk can be built where there is
    // no connection.
    TThinClientSocket* socket = DM ? DM->ThinQuery.ThinClientSocket() : nullptr;
    auto setup = [socket](TThinClientDataSet& ds, const char* name, const QString& sql, const QStringList& keys,
                          const char* table) {
        ds.Name = QLatin1String(name);
        ds.SetSQLText(sql);
        ds.SetUpdateMethod(umAfterPost);
        ds.UpdateTableName = QLatin1String(table);
        ds.PrimeFields = keys;
        ds.RowsToReturn = -1;
        if (socket) ds.SetThinClientSocket(socket);
    };
    setup(ThinBlendSheets, "ThinBlendSheets", StatementText(QStringLiteral("ThinBlendSheets"), QStringLiteral("TICKET_UNIQUENUM")),
          {QStringLiteral("TICKET_UNIQUENUM")}, "BLENDSHEETS");
    // A ticket has several item lines, so the ticket number alone would not single one out; the
    // entry number completes the key.
    setup(ThinBlendSheetItems, "ThinBlendSheetItems",
          StatementText(QStringLiteral("ThinBlendSheetItems"), QStringLiteral("TICKET_UNIQUENUM")),
          {QStringLiteral("TICKET_UNIQUENUM"), QStringLiteral("TICKET_ENTRYNO")}, "BLENDSHEETITEMS");
    // Keeps the weight in step with the typed litres, since KGS_USED cannot be clicked on the
    // sheet: 200 litres at a density of 0.85 store 170 kg. With LITERS_USED empty or zero the
    // weight is left as it was.
    ThinBlendSheetItems.BeforePost = [](TDataSet* ds) {
        // A failure in this calculation is swallowed so that it does not stop the post of the
        // value the user typed.
        try {
            const double liters = ds->FieldByName("LITERS_USED")->AsFloat();
            if (liters != 0)
                ds->FieldByName("KGS_USED")->SetAsFloat(liters * ds->FieldByName("PRODUCT_DENSITY")->AsFloat());
        } catch (const std::exception&) {
        }
    };
}

// Lays out three parts: the title band with the header grid, a detail band whose subreport prints
// the item lines and their totals, and the summary band with the footer. Values are read through
// callbacks at print time, so the datasets need not be open here.
void TFProductionRepDesk::BuildBlendSheet()
{
    TppReport& r = ppBlendSheetReport;
    r.Orientation = TppOrientation::Landscape;
    r.MarginLeft = r.MarginTop = r.MarginRight = r.MarginBottom = 0.25;
    r.PrinterSetup.PrinterName = "Default";
    r.DataPipeline = &ppDBThinBlendSheets;
    // A cell the user fills: drawn with its row number, clicked to ask for its value.
    auto clickable = [this](TppDBText* t, TDataSet* data, bool item) {
        // The field name is copied into the handlers below because they run long after this local
        // has gone.
        const QString field = t->DataField;
        // The item dataset has moved on by the time the user clicks, so the record number is saved
        // with the drawing while its line is current. Header and footer cells store 0, which
        // BlendCellClick treats as the first row.
        t->OnDrawCommandCreate = [this, item](TppComponent*, TppDrawCommand& cmd) {
            try {
                cmd.Tag = item ? ThinBlendSheetItems.RecNo() : 0;
            } catch (const std::exception&) {
            }
        };
        t->OnDrawCommandClick = [this, data, field](TppComponent* c, TppDrawCommand& cmd) {
            // The mouse position is taken at once, before anything else can move it; the value box
            // opens there.
            FLastClick = QCursor::pos();
            BlendCellClick(*data, field, cmd.Tag.toInt(), c->Name);
        };
    };
    // Adds a caption and a value with a margin of 0.03 on both sides. For BLEND_VESSEL the caption
    // starts at 0.65 and is 1.5417 wide, and the value starts at 2.2217 with a width of 3.1771 -
    // 1.5417 - 0.06 = 1.5754.
    auto cell = [&](TppBand* band, const THeaderCell& h, TppDataPipeline* pipe, TDataSet* data) {
        const double offset = h.CaptionWidth;
        if (*h.Caption) {
            auto* l = band->Add<TppLabel>(QString("ppL") + h.Field, h.Left, h.Top, offset, RowHeight);
            l->Caption = QString::fromUtf8(h.Caption);
            l->Font.Bold = true;
            l->Font.Size = 7;
        }
        auto* t = band->Add<TppDBText>(QString("ppDB") + h.Field, h.Left + offset + 0.03, h.Top, h.Width - offset - 0.06,
                                       RowHeight);
        t->Font.Size = 7;
        t->DataPipeline = pipe;
        t->DataField = QLatin1String(h.Field);
        const QString f = QLatin1String(h.Field);
        // The prefix only suggests a number. The handler below also checks the field's real type
        // at print time, so a text column such as an appearance is not forced through a number
        // conversion.
        const bool floats = f.startsWith(QLatin1String("CALCULATED_")) || f.startsWith(QLatin1String("ACTUAL_")) ||
                            f.startsWith(QLatin1String("TOTAL_"));
        t->OnGetText = [this, f, floats, data](TppComponent*, QString& text) {
            TField* fld = data->FindField(f);
            // With no such field in the dataset, the text the report prepared stays as it is.
            if (!fld) return;
            const bool isFloat = floats && fld->DataType() != ftString && fld->DataType() != ftWideString;
            text = CellText(f, fld->Value(), isFloat);
        };
        if (Editable.contains(f)) clickable(t, data, false);
        return t;
    };
    // Rules and frames in a solid black pen.
    auto hRule = [](TppBand* band, const QString& name, double left, double top, double width) {
        auto* l = band->Add<TppLine>(name, left, top, width, 0.01);
        l->Position = TppLinePosition::Top;
    };
    auto vRule = [](TppBand* band, const QString& name, double left, double top, double height) {
        auto* l = band->Add<TppLine>(name, left, top, 0.01, height);
        l->Position = TppLinePosition::Left;
    };
    auto frame = [](TppBand* band, const QString& name, double left, double top, double width, double height) {
        auto* f = band->Add<TppShape>(name, left, top, width, height);
        // Frames are added after many of the cells they surround; a filled shape would cover them.
        f->BrushClear = true;
        return f;
    };
    TppBand* title = r.TitleBand();
    title->Height = 2.3;
    auto* heading = title->Add<TppLabel>("ppLBlendSheet", 0.65, B, 9.125, 0.3);
    heading->Caption = "Blend Sheet";
    heading->Font.Size = 14;
    heading->Font.Bold = true;
    // The height reaches from the frame's top to the first rule, 0.4791 - 0.2083 = 0.2708, so
    // frame and grid join without a gap.
    frame(title, "ppShapeProductName", Col(0), B + 0.2083, 1.5417, Rules[0] - 0.2083);
    // 6.8229 is the grid's width, Columns[6] - Columns[0]. It is written out here and in the
    // formula frame, so a change to the outer columns must be carried to both.
    for (int i = 0; i < 9; ++i) hRule(title, QString("ppLineH%1").arg(i + 1), Col(0), B + Rules[i], 6.8229);
    for (int i = 0; i < 7; ++i) vRule(title, QString("ppLineV%1").arg(i + 1), Columns[i], B + Rules[0], Rules[8] - Rules[0]);
    for (const THeaderCell& h : HeaderCells) cell(title, h, &ppDBThinBlendSheets, &ThinBlendSheets);
    // The LOT_NO caption depends on the value, so the fixed text from the table is replaced when
    // the sheet prints. The label is looked up under the name that cell() gave it, which means
    // this must come after the loop above.
    if (auto* lot = dynamic_cast<TppLabel*>(title->FindComponent(QStringLiteral("ppLLOT_NO")))) {
        lot->Name = QStringLiteral("ppLLot_No");
        lot->OnGetText = [this](TppComponent*, QString& text) { text = LotNoCaption(FieldText(ThinBlendSheets, "LOT_NO")); };
    }
    // Takes the first column of row 7, which the cell table leaves free: LABEL_DRUMS starts at the
    // second column.
    auto* labels = title->Add<TppLabel>("ppLLabelRequirements", Col(0), Row(7), Span(0, 1), RowHeight);
    labels->Caption = "Label Requirements";
    labels->Font.Bold = true;
    labels->Font.Size = 7;
    auto* fill = title->Add<TppLabel>("ppLFill", Col(0) + 0.03, Row(8), Span(0, 6) - 0.06, RowHeight);
    fill->Caption = "Fill cels with green color";
    fill->Font.Size = 7;
    frame(title, "ppShapeFormula", Col(0), B + 1.8125, 6.8229, 0.2);
    frame(title, "ppShapeReference", 7.6292, B + 1.8125, RightEdge - 7.6292, 0.2);
    vRule(title, "ppLineReference", 8.7229, B + 1.8125, 0.2);
    // The picture is left empty here. PrintBlendSheet finds this component by its name and gives
    // it the ticket's logo before printing, so the name must be the same in both places.
    auto* logo = title->Add<TppImage>("BlendSheetLogo", 7.6292, B + 0.625, RightEdge - 7.6292, 0.8646);
    logo->MaintainAspectRatio = true;
    auto* safety = title->Add<TppLabel>("ppLSafety", 7.6292, B + 1.5, RightEdge - 7.6292, 0.3);
    safety->Caption = "Safety notes\nIf acid raw, handle with precaution\nIf caustic raw, add slowly. It will produce heat";
    safety->WordWrap = true;
    safety->Font.Size = 6;

    TppBand* d = r.DetailBand();
    d->Height = 0.6;
    // The band and the subreport grow with the number of item lines; 0.6 and 0.3 are just their
    // starting heights.
    d->Dynamic = true;
    auto* items = d->Add<TppSubReport>("ppSubReportItems", 0, 0, 10, 0.3);
    items->Stretch = true;
    // The child report has its own bands and pipeline: its title band holds the column heads, its
    // detail band prints one line per item and its summary band holds the totals.
    TppChildReport* c = items->Report();
    c->DataPipeline = &ppDBThinBlendSheetItems;
    TppBand* head = c->TitleBand();
    head->Height = 0.25;
    struct TCol {
        const char* Field;
        const char* Head;
        double Left, Width;
    };
    const TCol cols[] = {{"PRODUCT_USED", "PRODUCT\nUSED", 0.6575, 1.5267},
                         {"SUPPLIER_LOT", "SUPPLIER\nLOT #", 2.1992, 1.6204},
                         {"VOLUME_PERCENT", "VOLUME\nPERCENT", 3.8346, 0.9537},
                         {"LITERS_REQUIRED", "LITER's\nREQUIRED", 4.8033, 0.6308},
                         {"LITERS_USED", "LITER's\nUSED", 5.4491, 1.2142},
                         {"WEIGHT_PERCENT", "WEIGHT\nPERCENT", 6.6783, 0.7871},
                         {"KGS_REQUIRED", "KG's\nREQUIRED", 7.4804, 0.7871},
                         {"KGS_ACCUMULATED", "KG's\nACCUMULATED", 8.2825, 0.76},
                         {"KGS_USED", "KG's\nUSED", 9.0575, 0.7025}};
    TppBand* line = c->DetailBand();
    line->Height = 0.215;
    // Head and value of a column are made from the same entry, so they share left edge and width
    // and stay aligned.
    for (const TCol& col : cols) {
        auto* h = head->Add<TppLabel>(QString("ppLH") + col.Field, col.Left, 0.01, col.Width, 0.24);
        h->Caption = QString::fromUtf8(col.Head);
        h->WordWrap = true;
        h->Font.Bold = true;
        h->Font.Size = 7;
        auto* t = line->Add<TppDBText>(QString("ppDB") + col.Field, col.Left, 0.02, col.Width, 0.18);
        t->DataPipeline = &ppDBThinBlendSheetItems;
        t->DataField = QLatin1String(col.Field);
        const QString f = QLatin1String(col.Field);
        t->OnGetText = [this, f](TppComponent* comp, QString& text) {
            TField* fld = ThinBlendSheetItems.FindField(f);
            if (!fld) return;
            if (f == QLatin1String("PRODUCT_USED")) {
                // Cuts a bracketed remark off the product name: "METHANOL (DRUM)" prints as
                // "METHANOL". The bracket must come after more than three characters and be closed
                // later, so "AB (X)", with its bracket at position 3, stays whole.
                const int open = text.indexOf(u'(');
                if (open > 3 && text.indexOf(u')') > open) text = text.left(open).trimmed();
                // One component prints every item line, so the colour is set both ways. Setting
                // just the red would leave the lines after a dangerous product red too.
                static_cast<TppCustomText*>(comp)->Font.Color =
                    FieldText(ThinBlendSheetItems, "DANGEROUSGOODS") == QLatin1String("T") ? QColor(0xFF, 0, 0) : QColor(Qt::black);
                return;
            }
            if (f == QLatin1String("SUPPLIER_LOT")) return;
            // Zero prints blank. Percentages get three decimals and a sign that is merely
            // appended, with no scaling: 12.5 becomes "12.500%". The other columns get two
            // decimals, so 12.5 becomes "12.50".
            const double x = fld->AsFloat();
            text = x == 0 ? QString()
                          : QLocale(QLocale::English).toString(x, 'f', f.endsWith(QLatin1String("PERCENT")) ? 3 : 2) +
                                (f.endsWith(QLatin1String("PERCENT")) ? "%" : "");
        };
        // Of the item columns these two ask for a value. Storing LITERS_USED also refreshes
        // KGS_USED through the dataset's BeforePost.
        if (f == QLatin1String("SUPPLIER_LOT") || f == QLatin1String("LITERS_USED")) clickable(t, &ThinBlendSheetItems, true);
    }
    // The item regions: a frame each, the column rules through them.
    const double itemRules[] = {3.8271, 4.7958, 5.4416, 6.6708, 7.4729, 8.275, 9.05};
    // Head and line get the same frame and rules, and since the line band repeats for each item,
    // the boxes join into a table of whatever length is needed.
    for (auto [band, name, height] : {std::tuple{head, "Header", 0.25}, std::tuple{line, "Line", 0.215}}) {
        frame(band, QString("ppShapeItem%1").arg(QLatin1String(name)), 0.65, 0, 9.125, height);
        for (double x : itemRules) vRule(band, QString("ppLineItem%1%2").arg(QLatin1String(name)).arg(x), x, 0, height);
    }
    TppBand* totals = c->SummaryBand();
    totals->Height = 0.23;
    frame(totals, "ppShapeItemTotals", 0.65, 0, 9.125, 0.23);
    for (double x : itemRules) vRule(totals, QString("ppLineItemTotals%1").arg(x), x, 0, 0.23);
    auto* tl = totals->Add<TppLabel>("ppLTotals", 0.6575, 0.02, 1.5, 0.18);
    tl->Caption = "TOTALS";
    tl->Font.Bold = true;
    for (const TCol& col : cols) {
        const QString f = QLatin1String(col.Field);
        if (f == QLatin1String("PRODUCT_USED") || f == QLatin1String("SUPPLIER_LOT") || f == QLatin1String("KGS_ACCUMULATED"))
            continue;
        auto* sum = totals->Add<TppDBCalc>(QString("ppDBCalc") + col.Field, col.Left, 0.02, col.Width, 0.18);
        sum->DataPipeline = &ppDBThinBlendSheetItems;
        sum->DataField = f;
        sum->DisplayFormat = f.endsWith(QLatin1String("PERCENT")) ? ",0.00%" : ",0.00";
    }
    TppBand* foot = r.SummaryBand();
    // Leaves room under the shipping frame for the produced-by text: that line starts at 2.2 + 1.2
    // * 0.2187 = 2.4624 and is 0.18 high, inside a band of about 2.7124.
    foot->Height = ShipTop + 1.2 * ShipHeight + 0.25;
    auto* procedure = foot->Add<TppLabel>("ppLBlendingProcedure", 0.65, 0.03, 4.1, RowHeight);
    procedure->Caption = " BLENDING PROCEDURE";
    procedure->Font.Bold = true;
    procedure->Font.Size = 7;
    frame(foot, "ppShapeBlendingProcedure", 0.65, 0, 4.1458, 0.9);
    frame(foot, "ppShapeQualityControl", 5.4416, QcTop, 2.8334, QcHeight);
    frame(foot, "ppShapePreviousBlend", 5.4416, PrevTop, 4.3334, PrevHeight);
    frame(foot, "ppShapeActualYield", 7.4729, YieldTop, 1.5771, YieldHeight);
    frame(foot, "ppShapeShipping", 0.65, ShipTop, 9.125, ShipHeight);
    for (const THeaderCell& h : FooterCells) cell(foot, h, &ppDBThinBlendSheets, &ThinBlendSheets);
    // The procedure is longer text, so its cell is made higher and wraps. From 0.22 it now ends at
    // 0.67, just above the flash point cell at 0.7.
    if (auto* proc = r.Find<TppDBText>("ppDBBLENDING_PROCEDURE")) {
        proc->Height = 0.45;
        proc->WordWrap = true;
    }
    auto qcLabel = [&](const char* name, const char* caption, double left, double top, double width) {
        auto* l = foot->Add<TppLabel>(QLatin1String(name), left, top, width, RowHeight);
        l->Caption = QLatin1String(caption);
        l->Font.Bold = true;
        l->Font.Size = 7;
    };
    qcLabel("ppLQualityControl", "QUALITY CONTROL TEST", 5.4416, 0.03, 2.8334);
    qcLabel("ppLCalculated", "CALCULATED", 6.62, 0.17, 0.8);
    qcLabel("ppLActual", "ACTUAL", 7.45, 0.17, 0.8);
    hRule(foot, "ppLineQualityControl", 5.4416, 0.31, 2.8334);
    vRule(foot, "ppLineQcActual", 7.42, 0.17, QcHeight - 0.17);
    auto* gen = foot->Add<TppVariable>("ppGeneratedByBlend", 0.65, ShipTop + 1.2 * ShipHeight, 9.125, 0.18);
    gen->Font.Size = 7;
    // With no login form the text is empty.
    gen->OnCalc = [](TppComponent*, QVariant& v) { v = QVN_LoginForm ? QVN_LoginForm->ProducedByText() : QString(); };
    // Calculates again as the line prints, so it shows the state at printing and not one left from
    // an earlier run.
    gen->OnPrint = [gen](TppComponent*) { gen->OnCalc(gen, gen->Value); };
}

// BtPrintClick takes no argument, so the choice of report travels in BlendSheetMode, which must be
// set before the call. PrintBlendSheet clears it when it ends.
void TFProductionRepDesk::BtPrintBlendSheetClick()
{
    BlendSheetMode = true;
    BtPrintClick();
}

void TFProductionRepDesk::PrintBlendSheet()
{
    TQVN_Session& s = QVN_Login();
    // The destructor clears the mode and returns to the reprint list on each way out: after
    // printing, on the early return and after an exception. It is declared outside the try so that
    // it runs last. BtCloseClick also reads the mode, so one left set would change what Close
    // does.
    struct TModeOff {
        TFProductionRepDesk* D;
        ~TModeOff()
        {
            D->BlendSheetMode = false;
            if (D->PageControl->ActivePage() != D->Tab_Reprint) D->GoToTab(D->Tab_Reprint);
        }
    } off{this};
    try {
        // The list's current row gives the ticket; when it has no positive number, the session's
        // current ticket is used instead.
        const int ticket = FieldInt(ThinOrders, "TICKET_UNIQUENUM") > 0 ? FieldInt(ThinOrders, "TICKET_UNIQUENUM")
                                                                         : s.CurrentTicketUniqueNum;
        const QImage logo = TicketWholesalerLogo();
        if (auto* img = ppBlendSheetReport.Find<TppImage>("BlendSheetLogo")) img->Picture = logo;
        // The server has to make or find the sheet's rows, and the change has to be committed,
        // before the datasets below open. Opened earlier, they would be empty for a ticket that
        // has no sheet yet.
        ExecSQLAndCommit(StatementText(QStringLiteral("Update_OR"), QStringLiteral("BLENDSHEETS_TICKET_UNIQUENUM_2"),
                                       {{QStringLiteral("TICKET_UNIQUENUM"), QString::number(ticket)}}));
        CommitRetain();
        ThinOpen(&ThinBlendSheets, {ticket});
        ThinOpen(&ThinBlendSheetItems, {ticket});
        // Both the sheet's row and at least one item line are needed; with either missing the user
        // gets the message and nothing prints.
        if (ThinBlendSheets.IsEmpty() || ThinBlendSheetItems.IsEmpty()) {
            ShowMessageBox(QStringLiteral("Blend Sheet skipped.\rFound no information to create one"), mtError, mbOK);
            return;
        }
        // Cleared before the preview, since StoreBlendValue sets it for cells filled in while the
        // report is shown. The commit after PrintReport then runs just when something was stored.
        BlendSheetChanged = false;
        PrintReport(FieldText(ThinBlendSheets, "TICKET_ID") + "-BlendSheet", ppBlendSheetReport,
                    QStringLiteral("Tk_UserPrinter"), QStringLiteral("Tk_UserTray"), QStringLiteral("Tk_UserCopies"));
        if (BlendSheetChanged) CommitRetain();
    } catch (const std::exception&) {
    }
}

// Lowers the whole text, then raises the first letter and those after a space: "LABEL DRUMS"
// becomes "Label Drums". An underscore does not start a word, so callers turn underscores into
// spaces first.
QString TFProductionRepDesk::TitleCase(const QString& text)
{
    QString out = text.toLower();
    for (int i = 0; i < out.size(); ++i)
        if (i == 0 || out.at(i - 1) == u' ') out[i] = out.at(i).toUpper();
    return out;
}

namespace {
// Converts dialog units to pixels, where 4 units make an average character width and 8 a character
// height. With a width of 7 pixels, 180 units become 180 * 7 / 4 = 315. Halves round away from
// zero.
int MulDiv(int n, int num, int den) { return int(std::lround(double(n) * num / den)); }
}  // namespace

// Builds the box downwards, with y as the top of the next control. For units of 7 by 16 and a
// title with a hint, the hint is at 26, the edit at 42 and the buttons at 81, and the box measures
// 315 by 127.
TBlendValueBox::TBlendValueBox(QWidget* owner, const QString& title, const QString& text, int duw, int duh,
                               const QPoint& at)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), FOpenedWith(text), FAt(at)
{
    setObjectName("IQ_Form");
    setWindowTitle(title);
    const int width = MulDiv(180, duw, 4);
    IQ_Panel = new QFrame(this);
    IQ_Panel->setObjectName("IQ_Panel");
    IQ_Panel->setFrameShape(QFrame::Box);
    IQ_Panel->setLineWidth(2);
    // The panel's 2 pixel border is taken off on both sides.
    const int inner = width - 4;
    IQ_Title = new QLabel(title, IQ_Panel);
    IQ_Title->setObjectName("IQ_Title");
    IQ_Title->setAlignment(Qt::AlignCenter);
    IQ_Title->setAutoFillBackground(true);
    IQ_Title->setStyleSheet("color: #000080; font: bold 9pt Arial; background: #FFFFE1");
    IQ_Title->setGeometry(2, 2, inner, 16);
    int y = 2 + 16 + duh / 2;
    const int left = MulDiv(8, duw, 4);
    // The hint follows from the title, which is made from the field name. Dates are tested first;
    // among times, "Start Time" and "End Time" get the clock form and others, such as "Mix Time",
    // the hours and minutes form.
    const QString upper = title.toUpper();
    QString hint;
    if (upper.contains(QLatin1String("DATE"))) hint = QStringLiteral("'mm/dd/yy' or 'mmm dd, yy'");
    else if (upper.contains(QLatin1String("TIME")))
        hint = upper.contains(QLatin1String("START ")) || upper.contains(QLatin1String("END "))
                   ? QStringLiteral("'hh:mm' or 'hh:mm AM/PM'")
                   : QStringLiteral("'hh:min'");
    IQ_Label = new QLabel(hint, IQ_Panel);
    IQ_Label->setObjectName("IQ_Label");
    IQ_Label->setStyleSheet("color: #000080; font: 9pt Arial; background: white");
    IQ_Label->setGeometry(left, y, width - 2 * left, 16);
    IQ_Label->setVisible(!hint.isEmpty());
    // Without a hint the edit moves up into its place, so the box gets 16 pixels shorter.
    if (!hint.isEmpty()) y += 16;
    IQ_Edit = new QLineEdit(text, IQ_Panel);
    IQ_Edit->setObjectName("IQ_Edit");
    // Limits the characters typed. The field's own size, counted in bytes, is applied later in
    // StoreBlendValue.
    IQ_Edit->setMaxLength(255);
    IQ_Edit->setGeometry(left, y, width - 2 * left, duh + 1 + 6);
    // The filter sees Enter and Esc before the dialog's own handling of those keys.
    IQ_Edit->installEventFilter(this);
    y += IQ_Edit->height() + duh;
    BtOK = new QPushButton(QStringLiteral("OK"), IQ_Panel);
    BtOK->setDefault(true);
    BtCancel = new QPushButton(QStringLiteral("Cancel"), IQ_Panel);
    const int bw = MulDiv(50, duw, 4), bh = std::max(MulDiv(14, duh, 8), 22);
    BtOK->setGeometry(MulDiv(38, duw, 4), y, bw, bh);
    BtCancel->setGeometry(MulDiv(92, duw, 4), y, bw, bh);
    y += bh + duh;
    IQ_Panel->setGeometry(0, 0, width, y + 2);
    setFixedSize(width, y + 2);
    connect(BtOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtCancel, &QPushButton::clicked, this, &QDialog::reject);
    IQ_Timer = new QTimer(this);
    IQ_Timer->setObjectName("IQ_Timer");
    IQ_Timer->setInterval(100);
    connect(IQ_Timer, &QTimer::timeout, this, [this] { BlendSheet_IQ_TimerTimer(); });
    // A point outside the application's windows yields no widget and does not count as another
    // window, so resting the mouse on the desktop does not close the box.
    MouseOverOtherForm = [this] {
        QWidget* under = QApplication::widgetAt(QCursor::pos());
        return under && under->window() != this;
    };
    move(at);
}

void TBlendValueBox::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    BlendSheet_IQ_FormShow();
}

void TBlendValueBox::BlendSheet_IQ_FormShow()
{
    IQ_Edit->setFocus(Qt::OtherFocusReason);
    IQ_Edit->deselect();
    // The pointer goes where the text ends, so a user who reads on does not leave the box.
    const QFontMetrics fm(IQ_Edit->font());
    QCursor::setPos(FAt + QPoint(fm.horizontalAdvance(IQ_Edit->text()), fm.height()));
    IQ_Edit->setCursorPosition(int(IQ_Edit->text().size()));
    // The window's activation comes after the show and would select the text again.
    QTimer::singleShot(0, IQ_Edit, [edit = IQ_Edit] {
        edit->deselect();
        edit->setCursorPosition(int(edit->text().size()));
    });
    // Started after the pointer has been moved onto the box; an earlier tick could find the mouse
    // over another window and close it at once.
    IQ_Timer->start();
}

bool TBlendValueBox::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == IQ_Edit && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        BlendSheet_IQ_Edit_KeyDown(key);
        // Marks the key as handled. Passed on, Esc would reach QDialog and reject the box that was
        // just accepted.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) return true;
    }
    return QDialog::eventFilter(watched, e);
}

void TBlendValueBox::BlendSheet_IQ_Edit_KeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
        // Accepting on Esc loses nothing: the text goes back as it stands, and BlendCellClick
        // stores it if it differs from the old one. Leaving without storing an edit takes the
        // Cancel button.
        accept();
        return;
    }
    // This runs before the edit takes the key, so the tick that follows sees the new text.
    if (!IQ_Timer->isActive()) IQ_Timer->start();
}

void TBlendValueBox::BlendSheet_IQ_TimerTimer()
{
    // Changed text stops the timer, but the mouse test below still runs on this tick. After that
    // the box stays open wherever the mouse goes, until another key wakes the timer for one more
    // tick.
    if (IQ_Edit->text() != FOpenedWith) IQ_Timer->stop();
    else if (!IQ_Timer->isActive()) IQ_Timer->start();
    if (IQ_Edit->isVisible() && IQ_Edit->isEnabled() && MouseOverOtherForm && MouseOverOtherForm()) reject();
}

// text carries the old value in and the new one out; a cancelled box leaves it untouched.
bool TFProductionRepDesk::AskBlendValue(const QString& title, QString& text)
{
    if (BlendValueAnswer) return BlendValueAnswer(title, text);
    // Measured at the first question and kept, so a later change of the desk's font does not
    // resize the box.
    if (FUnitWidth <= 0) {
        const QFontMetrics fm(font());
        FUnitWidth = int(std::lround(fm.horizontalAdvance(QStringLiteral("01234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ")) / 36.0));
        FUnitHeight = fm.height();
    }
    TBlendValueBox box(this, title, text, FUnitWidth, FUnitHeight, FLastClick);
    const bool accepted = box.exec() == QDialog::Accepted;
    if (accepted) text = box.IQ_Edit->text();
    // Handles the events left by the closing box before the caller goes on to store the value.
    QCoreApplication::processEvents();
    return accepted;
}

// Brings the dataset back to the clicked line, asks for the value and hands a changed one to
// StoreBlendValue, which writes to the current row. The positioning must therefore come first.
void TFProductionRepDesk::BlendCellClick(TDataSet& data, const QString& field, int recNo, const QString& componentName)
{
    if (!data.Active() || data.IsEmpty()) return;
    data.First();
    // Record numbers start at 1, so record 3 takes two steps. The 0 of a header cell takes none,
    // and Eof ends the walk if the lines have become fewer.
    for (int i = 1; i < recNo && !data.Eof(); ++i) data.Next();
    QString title = componentName;
    // Turns the component's name into the title: "ppDBBLEND_VESSEL" loses its prefix and becomes
    // "Blend Vessel". The box picks its format hint from this text.
    const int at = title.indexOf(QLatin1String("ppDB"), 0, Qt::CaseInsensitive);
    if (at >= 0) title.remove(at, 4);
    title = TitleCase(title.replace(u'_', u' '));
    TField* f = data.FindField(field);
    if (!f) return;
    QString text;
    // The box opens with the field's own text, not the form printed on the sheet, so a zero that
    // prints as a blank is offered as a value here.
    switch (f->DataType()) {
    case ftString:
    case ftWideString:
        text = f->AsString();
        break;
    case ftInteger:
    case ftSmallint:
    case ftLargeint:
    case ftDateTime:
    case ftDate:
    case ftTime:
    case ftFloat:
    case ftBCD:
    case ftCurrency:
        text = f->IsNull() ? QString() : f->AsString();
        break;
    default:
        ShowMessageBox("Not supported: \rDataSet: " + data.Name + "\r Field: " + field + "\r Type: " +
                           QString::number(int(f->DataType())) + "\r Size: " + QString::number(f->Size),
                       mtError, mbOK);
        return;
    }
    const QString old = text;
    // Unchanged text is not stored. Just opening the box and pressing OK neither writes the row
    // nor sends the old text through the parsers.
    if (!AskBlendValue(title, text) || text == old) return;
    StoreBlendValue(data, field, text);
}

// Converts the text by the field's type first and touches the row afterwards. A filled-in expected
// marks a refusal, so a bad value leaves the dataset out of edit mode.
bool TFProductionRepDesk::StoreBlendValue(TDataSet& data, const QString& field, const QString& text)
{
    TField* f = data.FindField(field);
    if (!f || !data.Active() || data.IsEmpty()) return false;
    const QString t = text.trimmed();
    QVariant value;
    QString expected;
    switch (f->DataType()) {
    case ftString:
    case ftWideString:
        // Text is kept as typed, outer spaces included, whereas numbers and dates use the trimmed
        // copy. A size of 0 or less means no limit.
        value = f->Size > 0 ? CutToBytes(text, f->Size) : text;
        break;
    case ftInteger:
    case ftSmallint:
    case ftLargeint: {
        // Empty input is valid and clears the field to null, which differs from a typed 0. The
        // same holds for the numbers and dates below.
        bool ok = t.isEmpty();
        const qlonglong n = t.isEmpty() ? 0 : t.toLongLong(&ok);
        if (!ok) expected = QStringLiteral("a whole number");
        value = t.isEmpty() ? QVariant() : QVariant(n);
        break;
    }
    case ftFloat:
    case ftBCD:
    case ftCurrency: {
        bool ok = t.isEmpty();
        // Commas are dropped as thousands separators, so "1,250.5" is read as 1250.5. The decimal
        // sign is the point, whatever the system's language.
        const double x = t.isEmpty() ? 0 : QLocale(QLocale::English).toDouble(QString(t).remove(u','), &ok);
        if (!ok) expected = QStringLiteral("a number like 12.5");
        value = t.isEmpty() ? QVariant() : QVariant(x);
        break;
    }
    case ftDate:
    case ftTime:
    case ftDateTime: {
        // The field's name, not its type, picks the parser here, just as it picks the format in
        // CellText, so a shown time can be typed back as a time.
        const QDateTime d = t.isEmpty() ? QDateTime() : IsTimeField(field) ? ParseTime(t) : ParseDate(t);
        if (!t.isEmpty() && !d.isValid())
            expected = IsTimeField(field) ? QStringLiteral("a time like 'hh:mm' or 'hh:mm AM/PM'")
                                          : QStringLiteral("a date like 'mm/dd/yy' or 'mmm dd, yy'");
        value = d.isValid() ? QVariant(d) : QVariant();
        break;
    }
    default:
        value = text;
        break;
    }
    // A value the field cannot hold is refused in words, never dropped in silence.
    if (!expected.isEmpty()) {
        ShowMessageBox("\"" + text + "\" is not a value for " + TitleCase(QString(field).replace(u'_', u' ')) + ".\rEnter " +
                           expected + ".",
                       mtError, mbOK);
        return false;
    }
    try {
        data.Edit();
        const bool ro = f->ReadOnly;
        // A read-only field would refuse the value, so the mark is lifted for the assignment and
        // put back before the post.
        f->ReadOnly = false;
        if (value.isNull()) f->Clear();
        else f->SetAsVariant(value);
        f->ReadOnly = ro;
        // For an item line this runs BeforePost, which works out KGS_USED from the litres just
        // stored.
        data.Post();
    } catch (const std::exception& e) {
        try {
            // Takes the row out of edit mode so the failed value does not linger in it. The inner
            // try keeps a failing Cancel from hiding the message about the first error.
            if (data.State() == dsEdit) data.Cancel();
        } catch (const std::exception&) {
        }
        ShowMessageBox(TitleCase(QString(field).replace(u'_', u' ')) + ": " + QString::fromUtf8(e.what()), mtError, mbOK);
        return false;
    }
    // Tells PrintBlendSheet that there is something to commit once the preview has closed.
    BlendSheetChanged = true;
    return true;
}

// The frame's create-recipes button serves as the blend sheet button on the reprint tab and is
// hidden elsewhere. This runs after the frame's own page change so that its visibility holds, and
// the toolbar is arranged last, once caption and visibility are settled.
void TFProductionRepDesk::PageControlChange()
{
    TFStockDeskFrame::PageControlChange();
    const bool reprint = PageControl->ActivePage() == Tab_Reprint;
    BtCreateRecipes->setVisible(reprint);
    if (reprint) BtCreateRecipes->SetCaption(QStringLiteral("Blend Sheet"));
    AdJustToolBar();
}

// Close steps back before it leaves: in blend sheet mode to the reprint list, from the ticket or
// products tab to the orders list. In other cases the frame decides.
void TFProductionRepDesk::BtCloseClick()
{
    if (BlendSheetMode) {
        // The blend sheet's choice stays: back to the list it is made from.
        ShowReprintList();
        // The old selection is dropped, then the list is put on the session's current ticket, if
        // it is open.
        DBGridReprint()->UnselectAll();
        DBGridReprint()->viewport()->update();
        if (ThinOrders.Active())
            ThinOrders.Locate(QStringLiteral("TICKET_UNIQUENUM"), QVN_Login().CurrentTicketUniqueNum, {});
        return;
    }
    TTabSheet* tab = PageControl->ActivePage();
    if (tab == Tab_Ticket || tab == Tab_Products) {
        // A true answer means unposted work still needs attention, so the user stays on the tab.
        if (MsgNeedToPost()) return;
        GoToTab(Tab_Orders);
        return;
    }
    TFStockDeskFrame::BtCloseClick();
}
