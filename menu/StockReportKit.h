#pragma once
// Building blocks of the stock and well-site report layouts: labelled texts, fields,
// memos and sums placed on bands, and the header and footer lines every menu report
// carries ("Printed", "User", "Page", the version line).

#include "menu/WarehousesMenu.h"
#include "platform/report/DBPipeline.h"
#include "platform/report/Report.h"

#include <QString>
#include <QStringList>
#include <algorithm>

namespace StockReportKit {

using namespace qvn::report;

/// The current row's value of a column; 0 (or an invalid value) when closed, empty or missing.
inline QVariant Val(const TDataSet* ds, const char* column)
{
    if (!ds || !ds->Active() || ds->IsEmpty()) return {};
    TField* f = ds->FindField(QLatin1String(column));
    return f && !f->IsNull() ? f->AsVariant() : QVariant();
}
inline double Dbl(const TDataSet* ds, const char* column) { return Val(ds, column).toDouble(); }

inline TppFont Font(double size = 8, bool bold = false)
{
    TppFont f;
    f.Name = QStringLiteral("Arial");
    f.Size = size;
    f.Bold = bold;
    return f;
}

inline TppLabel* Label(TppBand* band, const QString& name, const QString& caption, double l, double t, double w,
                       const TppFont& font = Font(), TppAlignment align = TppAlignment::Left)
{
    auto* label = band->Add<TppLabel>(name, l, t, w, 0.18);
    label->Caption = caption;
    label->Font = font;
    label->TextAlignment = align;
    return label;
}

inline TppDBText* Field(TppBand* band, const QString& name, const QString& field, double l, double t, double w,
                        const QString& format = {}, TppAlignment align = TppAlignment::Left, const TppFont& font = Font())
{
    auto* text = band->Add<TppDBText>(name, l, t, w, 0.18);
    text->DataField = field;
    text->DisplayFormat = format;
    text->TextAlignment = align;
    text->Font = font;
    return text;
}

/// A quantity: "#,0.000", right aligned, trailing zeros trimmed.
inline TppDBText* Quantity(TFWarehousesMenu* menu, TppBand* band, const QString& name, const QString& field, double l,
                           double t, double w, const TppFont& font = Font())
{
    TppDBText* text = Field(band, name, field, l, t, w, QStringLiteral("#,0.000"), TppAlignment::Right, font);
    text->OnGetText = [menu](TppComponent* s, QString& x) { menu->StripDecimal(s, x); };
    return text;
}

inline TppDBCalc* Sum(TppBand* band, const QString& name, const QString& field, double l, double t, double w,
                      TppGroup* reset, const QString& format = QStringLiteral("#,0.000"), const TppFont& font = Font(8, true))
{
    auto* calc = band->Add<TppDBCalc>(name, l, t, w, 0.18);
    calc->DataField = field;
    calc->DisplayFormat = format;
    calc->ResetGroup = reset;
    calc->TextAlignment = TppAlignment::Right;
    calc->Font = font;
    return calc;
}

inline TppMemo* Memo(TppBand* band, const QString& name, double l, double t, double w, double h = 0.18,
                     const TppFont& font = Font())
{
    auto* memo = band->Add<TppMemo>(name, l, t, w, h);
    memo->Font = font;
    memo->Stretch = true;
    return memo;
}

/// "Printed" with the print date and time, "User" with the user's name and "Page" with
/// the page set, at the right of the header.
inline void PrintedUserPage(TFWarehousesMenu* menu, TppReport& report, TppBand* header, double top = 0)
{
    const double right = report.PrintableWidth();
    Label(header, report.Name + QStringLiteral("Printed"), QStringLiteral("Printed"), right - 2.6, top, 0.6);
    auto* when = header->Add<TppSystemVariable>(report.Name + QStringLiteral("PrintDateTime"), right - 1.95, top, 1.95, 0.18);
    when->VarType = TppVarType::PrintDateTime;
    when->DisplayFormat = QStringLiteral("hh:mm AM/PM mm/dd/yy");
    when->Font = Font();
    Label(header, report.Name + QStringLiteral("UserCaption"), QStringLiteral("User"), right - 2.6, top + 0.17, 0.6);
    Label(header, report.Name + QStringLiteral("User"), QString(), right - 1.95, top + 0.17, 1.95)->OnGetText =
        [menu](TppComponent* s, QString& t) { menu->ppLabel23GetText(s, t); };
    Label(header, report.Name + QStringLiteral("PageCaption"), QStringLiteral("Page"), right - 2.6, top + 0.34, 0.6);
    auto* page = header->Add<TppSystemVariable>(report.Name + QStringLiteral("PageSet"), right - 1.95, top + 0.34, 1.95, 0.18);
    page->VarType = TppVarType::PageSetDesc;
    page->Font = Font();
}

/// The room for header texts at the left of the "Printed", "User" and "Page" block.
inline double LeftOfPrinted(const TppReport& report) { return report.PrintableWidth() - 2.65; }

/// A header text that can be longer than the room left of the "Printed" block wraps
/// there, and the header's items below it move down as far as it grows.  Called once the
/// header holds its items.
inline void WrapLeftOfPrinted(TppReport& report, TppLabel* text)
{
    text->Width = std::min(text->Width, LeftOfPrinted(report));
    text->WordWrap = true;
    text->Stretch = true;
    TppBand* band = text->Band;
    band->Dynamic = true;
    QStringList block;
    for (const char* n : {"Printed", "PrintDateTime", "UserCaption", "User", "PageCaption", "PageSet"})
        block << report.Name + QLatin1String(n);
    for (auto& item : band->Objects)
        if (item.get() != text && !item->ShiftRelativeTo && item->Top >= text->Top + text->Height - 1e-6 &&
            !block.contains(item->Name))
            item->ShiftRelativeTo = text;
}

/// The footer's version line.
inline void VersionFooter(TFWarehousesMenu* menu, TppReport& report)
{
    TppBand* f = report.FooterBand();
    f->Height = 0.25;
    TppLabel* version = Label(f, report.Name + QStringLiteral("Version"), QString(), 0, 0.04, report.PrintableWidth(),
                              Font(7), TppAlignment::Center);
    version->OnGetText = [menu](TppComponent* s, QString& t) { menu->SetVersionYear(s, t); };
}

/// A report over a dataset of the menu, empty reports not printed; the pipeline is kept
/// in the menu's list.
inline std::unique_ptr<TppReport> NewReport(const char* name, std::vector<std::unique_ptr<TppDataPipeline>>& pipelines,
                                            TDataSet* data, bool landscape = false)
{
    auto report = std::make_unique<TppReport>(QLatin1String(name));
    pipelines.push_back(std::make_unique<TppDBPipeline>(QLatin1String(name) + QStringLiteral("Pipeline"), data));
    report->DataPipeline = pipelines.back().get();
    report->PrintWhenEmpty = false;
    if (landscape) report->Orientation = TppOrientation::Landscape;
    return report;
}

/// A column caption row: (name, caption, left, width, right aligned).
struct TCaption {
    const char* name;
    const char* caption;
    double left, width;
    bool right = false;
};
inline void Captions(TppBand* band, double top, std::initializer_list<TCaption> captions, const TppFont& font = Font(8, true))
{
    for (const TCaption& c : captions)
        Label(band, QLatin1String(c.name), QLatin1String(c.caption), c.left, top, c.width, font,
              c.right ? TppAlignment::Right : TppAlignment::Left);
}

}  // namespace StockReportKit
