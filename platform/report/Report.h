#pragma once
// Banded report layouts: reports, bands, groups, subreports and the items placed
// on bands.  Layouts are written in C++: a report reads as its list of bands and
// items.  Positions and sizes are inches (Mm() converts); events are callbacks
// the owning form binds, and every callback receives its sender.

#include <QColor>
#include <QImage>
#include <QPageLayout>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/report/Page.h"
#include "platform/report/Pipeline.h"
#include "platform/report/ReportFonts.h"

namespace qvn::report {

class TppBand;
class TppGroup;
class TppCustomReport;
class TppReport;
class TppChildReport;
class TppRegion;

/// Millimetres to the report's inches.
constexpr double Mm(double mm) { return mm / 25.4; }

/// A layout that cannot run (a break field missing in its pipeline, ...): raised
/// when the report starts, before any page is drawn.
class EReportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The base of everything placed on a band.
class TppComponent {
public:
    explicit TppComponent(QString name = {});
    virtual ~TppComponent();
    TppComponent(const TppComponent&) = delete;
    TppComponent& operator=(const TppComponent&) = delete;

    QString Name;
    int Tag = 0;
    bool Visible = true;
    double Left = 0, Top = 0, Width = 1, Height = 0.2;
    TppFont Font;
    TppAlignment TextAlignment = TppAlignment::Left;
    bool WordWrap = false;
    /// The item grows with its contents (memos, word-wrapped texts, subreports)
    /// and makes a dynamic band grow with it.
    bool Stretch = false;
    /// Keeps this item's distance below another item of its band, however much that one
    /// grew; an anchor that does not print leaves the item where it stands.
    TppComponent* ShiftRelativeTo = nullptr;
    bool Transparent = true;
    QColor Color = Qt::white;  // background when not transparent

    /// Fired before the item prints (show, hide, move, colour, font); the same
    /// event the layouts call OnPrint or BeforePrint.
    std::function<void(TppComponent* sender)> OnPrint;
    /// Attach a value to the drawn cell; the preview hands it back on a click.
    std::function<void(TppComponent* sender, TppDrawCommand& cmd)> OnDrawCommandCreate;
    std::function<void(TppComponent* sender, TppDrawCommand& cmd)> OnDrawCommandClick;

    TppBand* Band = nullptr;
    TppRegion* Region = nullptr;  // the region the item sits in, if any
    TppCustomReport* Report() const;

    /// Items with a font (texts, memos, variables, calcs, check box labels).
    virtual bool HasFont() const { return false; }
    void SetBounds(double l, double t, double w, double h) { Left = l; Top = t; Width = w; Height = h; }
};

/// Items that print one text.
class TppCustomText : public TppComponent {
public:
    using TppComponent::TppComponent;
    QString DisplayFormat;
    bool AutoSize = false;
    /// Replace the text about to print.
    std::function<void(TppComponent* sender, QString& text)> OnGetText;
    bool HasFont() const override { return true; }
    /// The text before OnGetText (designed caption, formatted field value, ...).
    virtual QString RawText() const = 0;
    /// RawText() passed through OnGetText.
    QString GetText();
};

class TppLabel : public TppCustomText {
public:
    using TppCustomText::TppCustomText;
    QString Caption;
    QString RawText() const override { return Caption; }
};

/// A field of a pipeline's current row; the pipeline may be any registered one.
class TppDBText : public TppCustomText {
public:
    using TppCustomText::TppCustomText;
    TppDataPipeline* DataPipeline = nullptr;  // null: the report's own pipeline
    QString DataField;
    TppDataPipeline* Pipeline() const;
    QVariant FieldValue() const;
    QString RawText() const override;
};

/// A value the form computes in OnCalc, once per row traversed.
class TppVariable : public TppCustomText {
public:
    using TppCustomText::TppCustomText;
    QVariant Value;
    std::function<void(TppComponent* sender, QVariant& value)> OnCalc;
    TppGroup* ResetGroup = nullptr;  // Value cleared when this group starts
    QString RawText() const override;
};

enum class TppDBCalcType { Sum, Count, Min, Max, Average };

/// Sums, counts and running totals over a group, the page or the report.
class TppDBCalc : public TppCustomText {
public:
    using TppCustomText::TppCustomText;
    TppDataPipeline* DataPipeline = nullptr;
    QString DataField;
    TppDBCalcType DBCalcType = TppDBCalcType::Sum;
    TppGroup* ResetGroup = nullptr;  // null: running over the whole report
    bool ResetOnPage = false;        // a page total
    double Total = 0;
    int Count = 0;
    double Minimum = 0, Maximum = 0;
    QVariant Value() const;
    void Reset() { Total = 0; Count = 0; Minimum = Maximum = 0; }
    void Accumulate();
    QString RawText() const override;
};

enum class TppVarType { PageNo, PageCount, PageNoDesc, PageSetDesc, PrintDateTime, Date, Time, DateTime };

/// Page numbers ("Page n of N" via PageNoDesc), print date and time.
class TppSystemVariable : public TppCustomText {
public:
    using TppCustomText::TppCustomText;
    TppVarType VarType = TppVarType::PageNo;
    QString RawText() const override;  // page texts are finished per page
};

/// Lines of text; OnGetMemo starts from an empty list and prints what it adds.
class TppMemo : public TppComponent {
public:
    explicit TppMemo(QString name = {}) : TppComponent(std::move(name)) { WordWrap = true; }
    QStringList Lines;
    std::function<void(TppComponent* sender, QStringList& lines)> OnGetMemo;
    bool HasFont() const override { return true; }
    virtual QStringList GetLines();
};

class TppDBMemo : public TppMemo {
public:
    using TppMemo::TppMemo;
    TppDataPipeline* DataPipeline = nullptr;
    QString DataField;
    QStringList GetLines() override;
};

class TppShape : public TppComponent {
public:
    using TppComponent::TppComponent;
    TppShapeType ShapeType = TppShapeType::Rectangle;
    QColor BrushColor = Qt::white;
    bool BrushClear = false;
    QColor PenColor = Qt::black;
    double PenWidth = 1;
    bool PenClear = false;
    /// The shape stretches to the bottom of its (dynamic) band.
    bool ParentHeight = false;
};

enum class TppLinePosition { Top, Bottom, Left, Right };

class TppLine : public TppComponent {
public:
    using TppComponent::TppComponent;
    TppLinePosition Position = TppLinePosition::Top;
    double Weight = 0.75;  // points
    QColor PenColor = Qt::black;
    bool ParentHeight = false;
};

class TppImage : public TppComponent {
public:
    using TppComponent::TppComponent;
    QImage Picture;
    bool MaintainAspectRatio = true;
};

/// An image stored in a field (encoded bytes).
class TppDBImage : public TppImage {
public:
    using TppImage::TppImage;
    TppDataPipeline* DataPipeline = nullptr;
    QString DataField;
};

class TppCheckBox : public TppComponent {
public:
    using TppComponent::TppComponent;
    bool Checked = false;
};

class TppDBCheckBox : public TppCheckBox {
public:
    using TppCheckBox::TppCheckBox;
    TppDataPipeline* DataPipeline = nullptr;
    QString DataField;
    QString BooleanTrue = "T";
};

/// A frame holding items: hiding it hides them all.
class TppRegion : public TppShape {
public:
    explicit TppRegion(QString name = {}) : TppShape(std::move(name)) { BrushClear = true; PenClear = true; }
    std::vector<TppComponent*> Items;  // owned by the band
};

/// Holds a child report that prints inside the band, stretching it.
class TppSubReport : public TppComponent {
public:
    explicit TppSubReport(QString name = {});
    ~TppSubReport() override;
    TppChildReport* Report() const { return Child.get(); }
    std::unique_ptr<TppChildReport> Child;
};

enum class TppBandKind { Title, Header, Detail, GroupHeader, GroupFooter, Summary, Footer };

/// A horizontal strip of a report; owns its items.
class TppBand {
public:
    TppBand(TppBandKind kind, TppCustomReport* report, QString name = {});
    ~TppBand();
    TppBand(const TppBand&) = delete;
    TppBand& operator=(const TppBand&) = delete;

    QString Name;
    TppBandKind Kind;
    double Height = 0.25;
    bool Visible = true;
    /// Grows with its contents (stretching items, subreports).
    bool Dynamic = false;
    bool PrintOnFirstPage = true;  // page header and footer
    bool PrintOnLastPage = true;
    /// Summary/title on a page of its own.
    bool NewPage = false;
    int Tag = 0;

    std::function<void(TppBand* sender)> BeforeGenerate;
    std::function<void(TppBand* sender)> BeforePrint;
    std::function<void(TppBand* sender)> AfterPrint;

    TppCustomReport* Report = nullptr;
    TppGroup* Group = nullptr;
    std::vector<std::unique_ptr<TppComponent>> Objects;

    /// Places a new item on the band.
    template <class T>
    T* Add(const QString& name, double left = 0, double top = 0, double width = 1, double height = 0.2) {
        auto item = std::make_unique<T>(name);
        item->SetBounds(left, top, width, height);
        item->Band = this;
        T* raw = item.get();
        Objects.push_back(std::move(item));
        Adopted(raw);
        return raw;
    }
    /// Puts an item of this band into a region.
    void PutInRegion(TppRegion* region, TppComponent* item);
    /// The report's item of that name, looked for among this band's own first: a band's
    /// event runs for every row it prints, and item names are unique within a report, so
    /// the item found is the one the report's FindComponent finds.
    TppComponent* FindComponent(const QString& name) const;

private:
    void Adopted(TppComponent* item);
};

/// A break on a field: header and footer bands (either may be absent), new page,
/// keep-together, header reprinted on the next page.
class TppGroup {
public:
    TppGroup(TppCustomReport* report, QString name);
    QString Name;
    QString BreakName;                        // the break field
    TppDataPipeline* DataPipeline = nullptr;  // null: the report's pipeline
    bool NewPage = false;
    bool KeepTogether = false;
    bool ReprintOnSubsequentPage = false;
    TppBand* HeaderBand = nullptr;
    TppBand* FooterBand = nullptr;
    TppCustomReport* Report = nullptr;
    TppDataPipeline* Pipeline() const;
    QVariant BreakValue() const;  // the current row's break value
};

/// What reports and child reports share: pipeline, bands, groups, events.
class TppCustomReport {
public:
    explicit TppCustomReport(QString name = {});
    virtual ~TppCustomReport();
    TppCustomReport(const TppCustomReport&) = delete;
    TppCustomReport& operator=(const TppCustomReport&) = delete;

    QString Name;
    int Tag = 0;
    TppDataPipeline* DataPipeline = nullptr;  // null: bands print once
    /// Print title and summary when the pipeline has no rows.
    bool PrintWhenEmpty = true;

    std::function<void(TppCustomReport* sender)> OnStartFirstPass;
    std::function<void(TppCustomReport* sender)> BeforePrint;  // before generation
    std::function<void(TppCustomReport* sender)> AfterPrint;   // after generation
    std::function<void(TppCustomReport* sender)> OnStartPage;
    std::function<void(TppCustomReport* sender)> OnEndPage;

    TppBand* TitleBand();     // created on first use
    TppBand* HeaderBand();
    TppBand* DetailBand();
    TppBand* SummaryBand();
    TppBand* FooterBand();
    bool HasBand(TppBandKind k) const;
    TppBand* Band(TppBandKind k) const;

    /// Adds a group, innermost last; header/footer bands created when asked.
    TppGroup* AddGroup(const QString& name, const QString& breakField, bool header = true, bool footer = true);
    std::vector<std::unique_ptr<TppGroup>>& Groups() { return GroupList; }
    const std::vector<std::unique_ptr<TppGroup>>& Groups() const { return GroupList; }

    /// Every band in print order (title, header, group headers, detail, group
    /// footers, summary, footer).
    std::vector<TppBand*> Bands() const;
    /// Items of this report and, recursively, of its subreports.
    std::vector<TppComponent*> AllComponents() const;
    /// Null, with no message, when no item has that name (case-insensitive).
    TppComponent* FindComponent(const QString& name) const;
    template <class T>
    T* Find(const QString& name) const { return dynamic_cast<T*>(FindComponent(name)); }
    std::vector<TppComponent*> FindByTag(int tag) const;
    std::vector<TppBand*> FindBands(TppBandKind kind) const;

    TppReport* MainReport();
    TppCustomReport* Parent = nullptr;  // for child reports

    /// Checks break fields and data fields against their pipelines.
    void Validate() const;

private:
    TppBand* EnsureBand(TppBandKind k);
    std::vector<std::unique_ptr<TppBand>> BandList;
    std::vector<std::unique_ptr<TppGroup>> GroupList;
};

/// The report of a subreport: title, detail, summary and groups over its own
/// pipeline; printed only when that pipeline has rows unless PrintWhenEmpty.
class TppChildReport : public TppCustomReport {
public:
    explicit TppChildReport(QString name = {}) : TppCustomReport(std::move(name)) { PrintWhenEmpty = false; }
};

enum class TppOrientation { Portrait, Landscape };

/// The printer choices of one print (Part of the print dialog's result).
struct TppPrintRequest {
    QString DeviceType = "Printer";  // "Printer" or a file device (FileDevices())
    QString PrinterName;             // empty: the default printer
    QString BinName;                 // tray
    int Copies = 1;
    bool Collate = true;
    QList<int> PageList;  // empty: all pages
    enum PageSet { AllPages, OddPages, EvenPages } Pages = AllPages;
    QString DocumentName;
    QString FileName;  // file output; picture files number it per page
    QString PdfTitle, PdfCreator;
    /// Given the PDF document as written, before it goes to FileName: what Qt's writer
    /// cannot put in (document information).  Unset, the writer writes the file itself.
    std::function<void(QByteArray& pdf)> FinishPdf;
    /// Paper and orientation the user chose in the printer's properties; unset, the
    /// report's own page.
    std::optional<QPageLayout> PageLayout;
};

enum class TppPrintResult { Completed, Cancelled, Failed };

/// Options of one generation.
struct TppGenerateOptions {
    QString DeviceType = "Screen";
    /// Called when a page is final (the viewer shows it at once).
    std::function<void(const TppPageList&, int pageIndex)> OnPageAdded;
    std::function<void(const QString&)> OnStatus;
    /// Hand control to the event loop after each page, so a viewer stays responsive.
    bool Yield = false;
    /// Asked after each page; true stops generation.
    std::function<bool()> Cancelled;
};

/// A report with paper, pages and devices.
class TppReport : public TppCustomReport {
public:
    explicit TppReport(QString name = {});
    ~TppReport() override;

    // paper (Letter portrait by default), inches
    TppOrientation Orientation = TppOrientation::Portrait;
    double PaperWidth = 8.5, PaperHeight = 11;
    double MarginLeft = 0.25, MarginTop = 0.25, MarginRight = 0.25, MarginBottom = 0.25;
    double PageWidth() const;   // paper width as printed (landscape swaps)
    double PageHeight() const;
    double PrintableWidth() const { return PageWidth() - MarginLeft - MarginRight; }
    /// Newspaper columns: the main report's group and detail bands fill the first
    /// column down the page, then the next one; page header, title, summary and page
    /// footer keep the full width.  Each column is ColumnWidth wide (0: the printable
    /// width shared out evenly).
    int Columns = 1;
    double ColumnWidth = 0;

    /// "Screen", "Printer" or a file device while pages are generated for that device.
    QString DeviceType = "Screen";
    TppPrintRequest PrinterSetup;
    bool ShowPrintDialog = true;
    bool ShowCancelDialog = true;
    /// The print dialog offers a file as the output; off, only printers.
    bool AllowPrintToFile = true;
    /// Background printing: offered in the print dialog when enabled; while active a print
    /// hands control to the event loop after each page, so windows stay usable.
    bool BackgroundPrintingEnabled = false;
    bool BackgroundPrintingActive = false;
    /// The files the last print to a file device wrote (one per page for pictures).
    QStringList WrittenFiles;

    /// Runs before anything prints (the posting routine); false: nothing prints.
    std::function<bool(TppReport* sender)> PrePrintHook;
    /// Fired when a print reached its device in full (never on cancel or failure).
    std::function<void(TppReport* sender)> OnPrintingComplete;

    /// Generates pages for a device; raises EReportError for a layout that cannot
    /// run, before any page.  A cancel leaves the pages made so far (Complete false).
    std::shared_ptr<TppPageList> Generate(const TppGenerateOptions& options = {});

    /// Prints to a printer or PDF: runs the pre-print hook, regenerates the pages
    /// from the data as it stands for that device, writes them.
    TppPrintResult Print(const TppPrintRequest& request);
    /// Same, through the print dialog hook when ShowPrintDialog is set.
    TppPrintResult Print();
    TppPrintResult PrintToPdf(const QString& fileName);

    /// Replaceable windows: the print dialog (edits the request, false = cancel)
    /// and the preview window.
    static std::function<bool(TppReport*, TppPrintRequest&)>& PrintDialogFactory();
    static std::function<void(TppReport*)>& PreviewFactory();
    /// Shows the preview through PreviewFactory.
    void Preview();

    /// Cancels a running generation or print.
    void Cancel() { CancelRequested = true; }
    bool Busy() const { return Generating; }

    bool CancelRequested = false;
    bool Generating = false;
};

}  // namespace qvn::report
