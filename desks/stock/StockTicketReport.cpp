/*
 * Supplies the building blocks of printed stock tickets: readers for header and pipeline fields,
 * functions that add memos, texts, captions and columns to a band, and the frame's own methods for
 * copies, line subreports and comments. Layout is fixed when a block is added, while most values
 * come from callbacks that read the current pipeline row or dataset as the report runs. Those
 * callbacks hold raw pointers to pipelines, bands or the frame, so these must outlive the report's
 * run.
 */
#include "desks/stock/StockTicketReport.h"
#include "desks/stock/StockDeskFrame.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/QVNLogin.h"
#include "app/Session.h"
#include "app/TicketFooter.h"
#include "app/Utils.h"
#include "platform/data/Field.h"
#include "platform/report/Pipeline.h"

#include <cmath>

using namespace qvn::report;

namespace StockReport {

QString HeadText(const TThinClientDataSet& header, const char* field)
{
    return FieldText(header, QLatin1String(field)).trimmed();
}

// A null pipe reads as empty text here and as 0 in PipeFloat, so the callbacks built on them need
// no check of their own.
QString PipeText(TppDataPipeline* pipe, const char* field)
{
    return pipe ? pipe->GetFieldValue(QLatin1String(field)).toString().trimmed() : QString();
}

double PipeFloat(TppDataPipeline* pipe, const char* field)
{
    return pipe ? pipe->GetFieldValue(QLatin1String(field)).toDouble() : 0;
}

QString Wholesaler(const char* field) { return FieldText(DM->ThinWholeSalers, QLatin1String(field)).trimmed(); }

// The choice between warehouse and wholesaler is made each time the returned function runs, not
// when it is created. The two field names are kept as bare pointers, so pass string literals or
// other text that lives as long as the function.
std::function<QString()> HouseOrWholesaler(const char* houseField, const char* wholeField)
{
    return [houseField, wholeField] {
        TQVN_Session& ss = QVN_Login();
        // Locate has to succeed before the field is read, since it puts ThinWarehouses on the
        // session's warehouse; a closed dataset or an unknown warehouse falls through to the
        // wholesaler's field.
        if (ss.WarehouseOptionFlags.UseWarehouseLogoForAllTickets && DM->ThinWarehouses.Active() &&
            DM->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), ss.CurrentHouseUniqueNum, {}))
            return FieldText(DM->ThinWarehouses, QLatin1String(houseField)).trimmed();
        return Wholesaler(wholeField);
    };
}

TppMemo* AddProductMemo(TppBand* band, const QString& name, TppDataPipeline* pipe, bool dangerous, double left, double top,
                        double width)
{
    auto* memo = band->Add<TppMemo>(name, left, top, width, 0.2);
    memo->Stretch = true;
    // ProductMemo joins its lines with newlines, and splitting there gives the memo one entry per
    // line, read afresh from the pipe whenever the memo asks for its text.
    memo->OnGetMemo = [pipe, dangerous](TppComponent*, QStringList& out) { out = ProductMemo(pipe, dangerous).split(u'\n'); };
    return memo;
}

TppDBText* AddLineText(TppBand* band, const QString& name, TppDataPipeline* pipe, const char* field, double left, double top,
                       double width, const QString& format)
{
    auto* text = band->Add<TppDBText>(name, left, top, width, 0.2);
    text->DataPipeline = pipe;
    text->DataField = QLatin1String(field);
    if (!format.isEmpty()) text->DisplayFormat = format;
    return text;
}

// The product name is added even when empty, while description, lots and note appear only when
// filled. A harmless product "Barite" with lots "A1" gives the two lines "Barite" and "Lots: A1".
QString ProductMemo(TppDataPipeline* lines, bool dangerous)
{
    QStringList out;
    if (dangerous) {
        const QString desc = PipeText(lines, "DANGEROUSDESC");
        if (!desc.isEmpty()) out << desc;
    }
    out << PipeText(lines, "PROD_NAME");
    const QString lots = PipeText(lines, "LOTS");
    if (!lots.isEmpty()) out << "Lots: " + lots;
    const QString note = PipeText(lines, "NOTE");
    if (!note.isEmpty()) out << "Note: " + note;
    // A line holding one space sets off a dangerous product or a noted one from what follows.
    if (dangerous || !note.isEmpty()) out << QStringLiteral(" ");
    return out.join(u'\n');
}

// The sign is written separately, which is why the figure is formatted from the absolute value.
// Debit 0 and credit 2.5 give -2.5, so "-" goes before the trimmed "2.500"; equal amounts print
// nothing.
QString SignedQuantityText(double debit, double credit)
{
    const double q = debit - credit;
    if (q == 0) return QString();
    return (q > 0 ? "+" : "-") + TrimTicketDecimals(QString::asprintf("%9.3f", std::fabs(q)).trimmed());
}

TppVariable* AddText(TppBand* band, const QString& name, double left, double top, double width,
                     std::function<QString()> text)
{
    auto* v = band->Add<TppVariable>(name, left, top, width, 0.2);
    v->OnCalc = [text = std::move(text)](TppComponent*, QVariant& value) { value = text(); };
    return v;
}

TppLabel* AddCaption(TppBand* band, const QString& name, double left, double top, double width, const QString& caption)
{
    auto* label = band->Add<TppLabel>(name, left, top, width, 0.2);
    label->Caption = caption;
    return label;
}

// Makes the band's variables recalculate as they print. Call it once the band is filled, because
// it reaches only objects already added; a variable with its own OnPrint, such as the tank row, is
// left alone.
void CalcOnPrint(TppBand* band)
{
    for (auto& item : band->Objects)
        if (auto* v = dynamic_cast<TppVariable*>(item.get()); v && v->OnCalc && !v->OnPrint)
            v->OnPrint = [](TppComponent* c) {
                auto* var = static_cast<TppVariable*>(c);
                var->OnCalc(var, var->Value);
            };
}

TppImage* AddTicketLogo(TppBand* band, double left, double top, double width, double height, const QString& name)
{
    auto* logo = band->Add<TppImage>(name, left, top, width, height);
    logo->MaintainAspectRatio = true;
    return logo;
}

// Colours the title background and the captions on it at print time, so the DangerousInRed option
// is read then. Add the shape before its captions: only objects that come after it in the band are
// recoloured.
TppShape* AddLinesTitleShape(TppBand* title, bool dangerous, double left, double top, double width, double height)
{
    auto* shape = title->Add<TppShape>(dangerous ? QStringLiteral("ppShapeDanger") : QStringLiteral("ppShapeNoDanger"), left,
                                       top, width, height);
    shape->BrushColor = Qt::white;
    shape->PenColor = Qt::white;
    shape->OnPrint = [dangerous](TppComponent* c) {
        auto* sh = static_cast<TppShape*>(c);
        const bool red = dangerous && QVN_Login().WarehouseOptionFlags.DangerousInRed;
        sh->BrushColor = red ? QColor(0xFF, 0, 0) : QColor(Qt::white);
        sh->PenColor = sh->BrushColor;
        bool after = false;
        // Both outcomes set the font colour, so captions turned white on red go back to black if
        // the option is off at a later print.
        for (const auto& item : sh->Band->Objects) {
            if (item.get() == sh) after = true;
            else if (after && item->HasFont()) item->Font.Color = red ? QColor(Qt::white) : QColor(Qt::black);
        }
    };
    return shape;
}

// The text is calculated in OnPrint, together with the visibility, so a line without a tank key
// hides the row. Tank "T4" with INVERT_O 12 and INVERT_W 3 reads "TANK T4   O/W 12 / 3"; INVERT_W
// is left out whenever INVERT_O is not above 0.
TppVariable* AddTankRow(TppBand* band, TppDataPipeline* pipe, bool dangerous, double left, double top, double width)
{
    auto* tank = band->Add<TppVariable>(dangerous ? "RegionTankDanger" : "RegionTankNoDanger", left, top, width, 0.2);
    tank->OnCalc = [pipe](TppComponent*, QVariant& v) {
        QString t = "TANK " + PipeText(pipe, "TANK_NAME");
        if (PipeFloat(pipe, "INVERT_O") > 0) {
            t += "   O/W " + PipeText(pipe, "INVERT_O");
            if (PipeFloat(pipe, "INVERT_W") > 0) t += " / " + PipeText(pipe, "INVERT_W");
        }
        v = t;
    };
    tank->OnPrint = [pipe](TppComponent* c) {
        auto* v = static_cast<TppVariable*>(c);
        v->OnCalc(v, v->Value);
        c->Visible = PipeFloat(pipe, "TANK_UNIQUENUM") > 0;
    };
    return tank;
}

namespace {
struct TColumn {
    const char* Caption;
    // Offset counts from the `left` given to the caption and column functions, which share this
    // table so that headings and values line up.
    const char* Name;
    double Offset, Width;
};
// Class, sub classes, UN number and packing group, 1.42 inch in all.
constexpr TColumn DangerousColumns[] = {{"PRIM CLASS", "PrimClass", 0, 0.45},
                                        {"SUB CLASS", "SubClass", 0.45, 0.4},
                                        {"UN", "UN", 0.85, 0.33},
                                        {"P.G.", "PG", 1.2, 0.22}};
}  // namespace

// Rounds to one decimal before the zero decimals are dropped, so 5.14 becomes "5.1".
QString ClassFigure(double value)
{
    QString t = QString::number(value, 'f', 1);
    DropZeroDecimals(nullptr, t);
    return t;
}

void AddDangerousCaptions(TppBand* title, double left, double top, double height,
                          const std::function<void(TppLabel*)>& style)
{
    for (const TColumn& c : DangerousColumns) {
        auto* label = title->Add<TppLabel>(QStringLiteral("ppL") + QLatin1String(c.Name), left + c.Offset, top, c.Width, height);
        label->Caption = QLatin1String(c.Caption);
        label->WordWrap = true;
        // The style callback runs last and can therefore override the caption, wrapping or size
        // set above; an empty one is skipped.
        if (style) style(label);
    }
}

void AddDangerousColumns(TppBand* band, TppDataPipeline* pipe, double left, double top)
{
    // The order must match DangerousColumns, because the loop below pairs text and column by
    // index; a column added there needs a function here too.
    const std::function<QString()> texts[] = {
        [pipe] { return ClassFigure(PipeFloat(pipe, "PRIMARYCLASS")); },
        [pipe] {
            QString out;
            // Each sub class other than 0 gets its own brackets, so two of them print side by side
            // and none leaves the column empty.
            for (const char* f : {"SUBCLASS1", "SUBCLASS2"})
                if (PipeFloat(pipe, f) != 0) out += "(" + ClassFigure(PipeFloat(pipe, f)) + ")";
            return out;
        },
        [pipe] {
            // The number is cut to a whole one, so it prints without decimals, and 0 leaves the
            // column blank.
            const int n = int(PipeFloat(pipe, "UN"));
            return n == 0 ? QString() : QString::number(n);
        },
        [pipe] { return PipeText(pipe, "PACKAGEGROUP"); },
    };
    for (size_t i = 0; i < std::size(DangerousColumns); ++i) {
        const TColumn& c = DangerousColumns[i];
        auto* v = AddText(band, QStringLiteral("pp") + QLatin1String(c.Name), left + c.Offset, top, c.Width, texts[i]);
        v->OnPrint = [](TppComponent* comp) {
            auto* var = static_cast<TppVariable*>(comp);
            var->OnCalc(var, var->Value);
        };
    }
}

// `prepaid` is called without a check when the first pass starts, so it must not be an empty
// function.
void AddFooterCheckRow(TppReport& report, TppBand* foot, std::function<QString()> releaseText, std::function<bool()> prepaid)
{
    auto* release = AddText(foot, QStringLiteral("ppLBRelease_No"), 0.3, 0.02, 4.0, std::move(releaseText));
    release->Tag = 1;
    release->OnPrint = [](TppComponent* c) {
        auto* v = static_cast<TppVariable*>(c);
        v->OnCalc(v, v->Value);
    };
    auto* box = foot->Add<TppCheckBox>(QStringLiteral("ppPrepaid"), 7.8, 0, 0.2, 0.2);
    box->Tag = 2;
    AddCaption(foot, QStringLiteral("ppLPrepaid"), 7.0, 0.02, 0.75, QStringLiteral("Prepaid"))->Tag = 3;
    // The handler already on the report is kept and run first. Assigning OnStartFirstPass after
    // this call without chaining it the same way would drop the footer layout.
    auto before = report.OnStartFirstPass;
    report.OnStartFirstPass = [before, foot, prepaid = std::move(prepaid)](TppCustomReport* r) {
        if (before) before(r);
        LayoutFooterCheckRow(foot, prepaid());
    };
}

}  // namespace StockReport

// Printer name, pipeline and group are set for either kind of ticket; paper size, margins and
// document name stay as they were unless `letter` is true.
TppGroup* TFStockDeskFrame::AddCopiesGroup(TppReport& r, bool letter)
{
    r.PrinterSetup.PrinterName = "Default";
    if (letter) {
        r.PrinterSetup.DocumentName = "DTReport";
        r.PaperWidth = 8.5;
        r.PaperHeight = 11;
        r.MarginLeft = r.MarginTop = r.MarginRight = r.MarginBottom = Mm(6.35);
    }
    r.DataPipeline = DM ? &DM->ppDBThinTicketCopies : nullptr;
    TppGroup* copies = r.AddGroup("ppGroupCopies", "TICKETNO", true, false);
    copies->NewPage = true;
    return copies;
}

// `lines` runs twice while the report is being built, once per subreport, whereas visibility is
// decided at print time from the datasets. Active is tested before IsEmpty, so a dataset that was
// not opened simply hides its subreport.
TppBand* TFStockDeskFrame::AddLineSubreports(TppReport& r, double height, const TLinesLayout& lines,
                                             const char* dangerName, const char* otherName)
{
    TppBand* d = r.DetailBand();
    d->Dynamic = true;
    d->Height = height;
    auto* danger = d->Add<TppSubReport>(QLatin1String(dangerName), 0, 0, 8, 0.3);
    danger->Stretch = true;
    danger->OnPrint = [this](TppComponent* c) { c->Visible = ThinTicketItemsDanger.Active() && !ThinTicketItemsDanger.IsEmpty(); };
    lines(danger, &ppDBThinTicketItemsDanger, true);
    // The first subreport ends at 0.3, so this one starts 0.05 below it.
    auto* other = d->Add<TppSubReport>(QLatin1String(otherName), 0, 0.35, 8, 0.3);
    other->Stretch = true;
    other->OnPrint = [this](TppComponent* c) {
        c->Visible = ThinTicketItemsNoDanger.Active() && !ThinTicketItemsNoDanger.IsEmpty();
    };
    lines(other, &ppDBThinTicketItemsNoDanger, false);
    return d;
}

// The memos start at 0.7, just under the second subreport's end at 0.35 + 0.3 = 0.65, and the pick
// comment begins at 0.9, where the description's 0.2 height ends.
void TFStockDeskFrame::AddCommentMemos(TppBand* d, int fontSize)
{
    auto* desc = d->Add<TppDBMemo>("ppDBMemoDescription", 0.3, 0.7, 7.5, 0.2);
    desc->DataPipeline = &ppDBThinTicketHeader;
    desc->DataField = "DESCRIPTION";
    desc->Stretch = true;
    if (fontSize) desc->Font.Size = fontSize;
    auto* pick = d->Add<TppMemo>("ppDBMemoPickComment", 0.3, 0.9, 7.5, 0.2);
    pick->Stretch = true;
    if (fontSize) pick->Font.Size = fontSize;
    // Visibility is set while the text is fetched, so an empty or blank pick comment hides its
    // memo and adds no line.
    pick->OnGetMemo = [this](TppComponent* c, QStringList& out) {
        const QString text = StockReport::HeadText(ThinTicketHeader, "PICKCOMMENT");
        c->Visible = !text.isEmpty();
        if (c->Visible) out << text;
    };
}
