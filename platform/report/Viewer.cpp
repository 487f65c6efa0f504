/*
 * Generates a report's pages, shows one of them scaled and scrolled in a window, and turns clicks
 * on it into calls of the items' handlers. Generate fills PageData while events go on being
 * handled; Dpi and PageOrigin derive scale and place from zoom, window size and scroll bars, and
 * painting, clicks and the picture key all use these two. A paint copies a kept picture of the
 * page where it can and draws the page directly otherwise. PageData, Current and IsBusy are the
 * shared state: they are set before the signals go out, because listeners such as the preview
 * window read them back.
 */
#include "platform/report/Viewer.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QVBoxLayout>

#include "platform/report/Render.h"

namespace qvn::report {

namespace {
constexpr double kScreenDpi = 96.0;
constexpr double kGap = 12.0;  // pixels around the paper
}  // namespace

TppViewer::TppViewer(QWidget* parent) : QAbstractScrollArea(parent) {
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
}

TppViewer::~TppViewer() {
    // Stops a run still going on further up the call stack; Generate then finds its guarded
    // pointer null and leaves without touching this object.
    if (IsBusy && ReportRef) ReportRef->Cancel();
}

void TppViewer::SetReport(TppReport* report) {
    // The report is not owned: it must outlive its use here.
    ReportRef = report;
    PageData.reset();
    PagePicture = QImage();
    ShownValid = false;  // new pages may differ from those shown under the same key
    Current = 0;
    viewport()->update();
}

void TppViewer::SetStatus(const QString& s) {
    Status = s;
    emit StatusChanged(s);
}

void TppViewer::Generate() {
    if (!ReportRef || IsBusy) return;
    // The viewer may be deleted while the report generates. This pointer turns null then, and it
    // is tested after the call and in the callbacks before a member is used.
    QPointer<TppViewer> self(this);
    IsBusy = true;
    emit BusyChanged(true);
    PageData.reset();
    PagePicture = QImage();
    ShownValid = false;  // new pages may differ from those shown under the same key
    Current = 0;
    TppGenerateOptions opt;
    opt.DeviceType = "Screen";
    opt.Yield = true;
    opt.Cancelled = [self] { return self.isNull(); };
    opt.OnPageAdded = [self](const TppPageList&, int index) {
        if (!self) return;
        // The first page is shown as soon as it exists; later ones leave Current alone, so a user
        // who has moved on stays there.
        if (self->Current == 0) {
            self->Current = 1;
            emit self->PageChanged(1);
        }
        self->SetStatus(QString("Generating page %1").arg(index + 1));
        self->UpdateIfChanged();
    };
    // pages are shown while generating: the engine's list becomes ours at once
    std::shared_ptr<TppPageList> result;
    try {
        auto wrap = opt.OnPageAdded;
        opt.OnPageAdded = [self, wrap](const TppPageList& pl, int index) {
            // An aliasing pointer with an empty owner: it points at the engine's list but neither
            // keeps it alive nor deletes it. It serves until Generate returns the owning pointer
            // that replaces it.
            if (self && !self->PageData) self->PageData = std::shared_ptr<TppPageList>(std::shared_ptr<TppPageList>{}, const_cast<TppPageList*>(&pl));
            wrap(pl, index);
        };
        result = ReportRef->Generate(opt);
    } catch (const EReportError& e) {
        if (!self) return;
        // PageData may still be the borrowed pointer, so it must go before the next paint reads
        // it.
        PageData.reset();
        IsBusy = false;
        SetStatus(QString::fromStdString(e.what()));
        emit BusyChanged(false);
        viewport()->update();
        return;
    }
    if (!self) return;
    PageData = result;
    IsBusy = false;
    // The final list decides: with no pages Current becomes 0, and with pages it is at least 1.
    if (Current > PageCount()) Current = PageCount();
    if (Current == 0 && PageCount() > 0) Current = 1;
    UpdateScroll();
    SetStatus(PageData->Complete ? QString("Page %1 of %2").arg(Current).arg(PageCount())
                                 : QString("Cancelled after %1 pages").arg(PageCount()));
    emit BusyChanged(false);
    emit PageChanged(Current);
    UpdateIfChanged();
}

void TppViewer::Refresh() {
    // Generate sets Current back to the start, so the page is remembered first. From page 5 of a
    // report that now has 3 pages this lands on page 3; after an error there are no pages and
    // GotoPage does nothing.
    const int keep = Current;
    Generate();
    if (keep > 0) GotoPage(std::min(keep, PageCount()));
}

void TppViewer::Cancel() {
    // This is a request: IsBusy stays set until Generate itself has returned from the report.
    if (IsBusy && ReportRef) ReportRef->Cancel();
}

TppPrintResult TppViewer::Print() {
    // Refused during a run, with the same result as a print the user cancelled.
    if (!ReportRef || IsBusy) return TppPrintResult::Cancelled;
    return ReportRef->Print();
}

void TppViewer::GotoPage(int pageNo) {
    if (PageCount() == 0) return;
    // Clamping lets the navigation calls pass numbers outside the range: PriorPage on page 1 asks
    // for 0, gets 1 and stops at the next test.
    pageNo = std::clamp(pageNo, 1, PageCount());
    if (pageNo == Current) return;
    Current = pageNo;
    // During a run the status text belongs to the progress messages.
    if (!IsBusy) SetStatus(QString("Page %1 of %2").arg(Current).arg(PageCount()));
    emit PageChanged(Current);
    UpdateScroll();
    viewport()->update();
}

void TppViewer::SetZoomSetting(TppZoomSetting z) {
    Zoom = z;
    UpdateScroll();
    viewport()->update();
    // The page is the same, but there is no signal for zoom, so this one tells listeners that the
    // view changed.
    emit PageChanged(Current);
}

void TppViewer::SetZoomPercentage(int percent) {
    Percent = std::clamp(percent, 10, 800);
    Zoom = TppZoomSetting::Percentage;
    UpdateScroll();
    viewport()->update();
    emit PageChanged(Current);
}

// Pixels per inch of paper at the current zoom. In a window of 874 x 684 pixels, paper of 8.5 x 11
// inches allows (874 - 24) / 8.5 = 100 across and (684 - 24) / 11 = 60 down; WholePage takes 60,
// which ZoomPercentage reports as 63. The lower bound of 1 keeps the scale positive in a tiny
// window, as clicks are divided by it.
double TppViewer::Dpi() const {
    const double pw = PageData ? PageData->PaperWidth : (ReportRef ? ReportRef->PageWidth() : 8.5);
    const double ph = PageData ? PageData->PaperHeight : (ReportRef ? ReportRef->PageHeight() : 11);
    const QSize vs = viewport()->size();
    switch (Zoom) {
    case TppZoomSetting::WholePage:
        return std::max(1.0, std::min((vs.width() - 2 * kGap) / pw, (vs.height() - 2 * kGap) / ph));
    case TppZoomSetting::PageWidth:
        return std::max(1.0, (vs.width() - 2 * kGap) / pw);
    case TppZoomSetting::Percentage:
        break;
    }
    return kScreenDpi * Percent / 100.0;
}

int TppViewer::ZoomPercentage() const { return qRound(Dpi() / kScreenDpi * 100); }

void TppViewer::UpdateScroll() {
    if (!PageData) return;
    const double dpi = Dpi();
    const int w = int(PageData->PaperWidth * dpi + 2 * kGap), h = int(PageData->PaperHeight * dpi + 2 * kGap);
    // A range of 0 means the paper and its gaps fit. Setting a range also pulls the bar's value
    // into it, so zooming out cannot leave the page scrolled away.
    horizontalScrollBar()->setRange(0, std::max(0, w - viewport()->width()));
    verticalScrollBar()->setRange(0, std::max(0, h - viewport()->height()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setPageStep(viewport()->height());
}

QPointF TppViewer::PageOrigin() const {
    const double dpi = Dpi();
    const double w = PageData ? PageData->PaperWidth * dpi : 0;
    double x = kGap - horizontalScrollBar()->value();
    // Paper narrower than the window is centred: 510 pixels in a window of 874 start at 182.
    // Vertically the page stays at the top gap.
    if (w + 2 * kGap < viewport()->width()) x = (viewport()->width() - w) / 2;
    return QPointF(x, kGap - verticalScrollBar()->value());
}

void TppViewer::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    // The two fitting zooms take their scale from the window size, so the scroll ranges must
    // follow it.
    UpdateScroll();
}

void TppViewer::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    const double dpi = Dpi();
    const QPointF o = PageOrigin();
    // Recorded before the early return, so that an empty view also counts as shown and
    // UpdateIfChanged need not ask for it again.
    ShownKey = KeyOf(dpi, o);
    ShownValid = true;
    if (!PageData || Current < 1 || Current > PageCount()) return;
    ++FPagePaints;
    if (!PaintPageFromPicture(p, dpi, o)) PaintPage(p, dpi, o);
}

void TppViewer::PaintPage(QPainter& p, double dpi, QPointF o) const {
    ++FPageDraws;
    const QRectF paper(o, QSizeF(PageData->PaperWidth * dpi, PageData->PaperHeight * dpi));
    // The shadow goes first, 3 pixels right and down; the white paper then covers all of it but
    // the two edges.
    p.fillRect(paper.translated(3, 3), Qt::black);
    p.fillRect(paper, Qt::white);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    RenderPage(p, *PageData, Current - 1, dpi, o);
}

QRect TppViewer::PictureArea(double dpi, QPointF o) const {
    const QRectF paper(o, QSizeF(PageData->PaperWidth * dpi, PageData->PaperHeight * dpi));
    // Only what the window shows: at 100 % a page is taller than most windows, and the
    // picture is drawn anew at each scroll anyway.
    return paper.united(paper.translated(3, 3)).toAlignedRect() & viewport()->rect();
}

// Two equal keys stand for the same picture. The command count notices a page that grew, not one
// whose commands changed in place, so code that replaces pages must also drop PagePicture and
// clear ShownValid. The page count is 0 unless the page prints it; otherwise each added page would
// make a new key.
TppViewer::TPictureKey TppViewer::KeyOf(double dpi, QPointF o) const {
    if (!PageData || Current < 1 || Current > PageCount()) return {};
    const TppPage& page = PageData->Pages[Current - 1];
    const bool countShown = std::any_of(page.Commands.begin(), page.Commands.end(),
                                        [](const TppDrawCommand& c) { return c.PageCountText; });
    return {Current, dpi, o, page.Commands.size(),
            countShown ? PageCount() : 0, viewport()->palette().color(viewport()->backgroundRole()).rgba()};
}

void TppViewer::UpdateIfChanged() {
    // Pages added after the one shown, and the end of generation, mostly leave the picture
    // as it is; repainting it then doubles the cost of showing a preview.  A page naming
    // the page count shows it once all pages are made, not again for each page that comes.
    TPictureKey now = KeyOf(Dpi(), PageOrigin());
    // While busy the count last shown is taken as current. A page that printed "1" keeps it as
    // pages 2 to 50 arrive; Generate clears IsBusy before its last call here, which then sees 50
    // and repaints once.
    if (IsBusy && ShownValid) now.pageCount = ShownKey.pageCount;
    if (!ShownValid || !(now == ShownKey)) viewport()->update();
}

// False means that nothing was painted and the caller must draw the page itself; true means the
// page is done, even if no part of it was in sight.
bool TppViewer::PaintPageFromPicture(QPainter& p, double dpi, QPointF o) {
    // The viewer repaints the page it shows after each page made, at each status change
    // and each expose: drawing it means shaping and filling every text again.  A picture
    // drawn the same way, at the same fraction of a pixel, copies the same pixels.
    const QTransform& device = p.deviceTransform();
    // Pixels can be copied one to one just when the painter shifts by whole pixels and a logical
    // pixel is a device pixel.
    if (device.type() > QTransform::TxTranslate || device.dx() != std::floor(device.dx()) ||
        device.dy() != std::floor(device.dy()) || viewport()->devicePixelRatio() != 1.0)
        return false;
    const QPaintDevice* target = p.paintEngine() ? p.paintEngine()->paintDevice() : nullptr;
    const int depth = !target ? 0
                      : target->devType() == QInternal::Image  ? static_cast<const QImage*>(target)->depth()
                      : target->devType() == QInternal::Pixmap ? static_cast<const QPixmap*>(target)->depth()
                                                               : 0;
    const QBrush background = viewport()->palette().brush(viewport()->backgroundRole());
    // The picture is filled with one colour around the paper, so a patterned background could not
    // be matched.
    if (depth != 32 || background.style() != Qt::SolidPattern) return false;
    const QRect area = PictureArea(dpi, o);
    if (area.isEmpty()) return true;  // the page lies wholly out of sight
    if (qint64(area.width()) * area.height() > 16'000'000) return false;  // a window too large to keep (64 MB)
    const TPictureKey key = KeyOf(dpi, o);
    // A window grown smaller (scroll bars shown when the pages are done) shows a part of
    // the picture it has.
    if (PagePicture.isNull() || !(key == PictureKey) || !PictureRect.contains(area)) {
        // An opaque picture is copied onto the window line by line, not blended pixel by pixel.
        PagePicture = QImage(area.size(), background.color().alpha() == 255 ? QImage::Format_RGB32
                                                                            : QImage::Format_ARGB32_Premultiplied);
        // The device's resolution picks the fonts' sizes: the picture takes the viewer's.
        PagePicture.setDotsPerMeterX(qRound(viewport()->logicalDpiX() / 0.0254));
        PagePicture.setDotsPerMeterY(qRound(viewport()->logicalDpiY() / 0.0254));
        PagePicture.fill(background.color());
        QPainter q(&PagePicture);
        // The page is drawn with the window's own coordinates and shifted by whole pixels, which
        // keeps the fraction in its origin and so the same edges.
        q.translate(-area.topLeft());
        PaintPage(q, dpi, o);
        // Key and rectangle must change together with the picture, as the next paint trusts them
        // to describe it.
        PictureKey = key;
        PictureRect = area;
    }
    // The source is given relative to the picture. For one of 500 x 700 pixels and an area of 500
    // x 600 at the same corner, the upper 600 rows are copied.
    p.drawImage(area.topLeft(), PagePicture, area.translated(-PictureRect.topLeft()));
    return true;
}

bool TppViewer::ClickAt(QPointF in) {
    if (!PageData || Current < 1 || Current > PageCount()) return false;
    auto& cmds = PageData->Pages[Current - 1].Commands;
    // Backwards, because later commands are painted over earlier ones: the topmost with a handler
    // takes the click, and those without one let it through.
    for (auto it = cmds.rbegin(); it != cmds.rend(); ++it) {
        TppComponent* c = it->Component;
        if (!c || !c->OnDrawCommandClick) continue;
        // The rectangle is widened by 0.001 inch to the right and below, so a click on those edges
        // still counts.
        if (!it->Rect.adjusted(0, 0, 0.001, 0.001).contains(in)) continue;
        // a handler may regenerate the pages; keep them alive for the call
        auto keep = PageData;
        // The handler may alter what the page shows, so the next paint has to draw it anew.
        PagePicture = QImage();
        c->OnDrawCommandClick(c, *it);
        return true;
    }
    return false;
}

void TppViewer::mousePressEvent(QMouseEvent* e) {
    // During a run PageData just borrows the engine's list, and the copy ClickAt holds could not
    // keep it alive.
    if (e->button() != Qt::LeftButton || IsBusy) return;
    const double dpi = Dpi();
    const QPointF o = PageOrigin();
    // From window pixels to inches on the paper: with the origin at (182, 12) and 60 dpi, a click
    // at (302, 132) is (2, 2).
    ClickAt(QPointF((e->position().x() - o.x()) / dpi, (e->position().y() - o.y()) / dpi));
}

// ---- the plain preview window -----------------------------------------------------

TppPreviewWindow::TppPreviewWindow(TppReport* report, QWidget* parent) : QWidget(parent) {
    setWindowTitle("Print Preview");
    // Preview creates this window without keeping it, so closing it is what frees it.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    BtPrint = new QPushButton(" Print", this);
    auto* btWhole = new QPushButton("Whole Page", this);
    auto* btWidth = new QPushButton("Page Width", this);
    auto* bt100 = new QPushButton("100 %", this);
    auto* btFirst = new QPushButton("|<", this);
    auto* btPrior = new QPushButton("<", this);
    PageEdit = new QLineEdit(this);
    PageEdit->setMaximumWidth(50);
    auto* btNext = new QPushButton(">", this);
    auto* btLast = new QPushButton(">|", this);
    BtCancel = new QPushButton("Cancel", this);
    for (QWidget* w : {static_cast<QWidget*>(BtPrint), static_cast<QWidget*>(btWhole), static_cast<QWidget*>(btWidth),
                       static_cast<QWidget*>(bt100), static_cast<QWidget*>(btFirst), static_cast<QWidget*>(btPrior),
                       static_cast<QWidget*>(PageEdit), static_cast<QWidget*>(btNext), static_cast<QWidget*>(btLast),
                       static_cast<QWidget*>(BtCancel)})
        bar->addWidget(w);
    bar->addStretch();
    v->addLayout(bar);
    ViewerWidget = new TppViewer(this);
    v->addWidget(ViewerWidget, 1);
    StatusBar = new QStatusBar(this);
    v->addWidget(StatusBar);
    ViewerWidget->SetReport(report);

    connect(BtPrint, &QPushButton::clicked, this, [this] {
        LastPrintResult = ViewerWidget->Print();
    });
    connect(btWhole, &QPushButton::clicked, this, [this] { ViewerWidget->SetZoomSetting(TppZoomSetting::WholePage); });
    connect(btWidth, &QPushButton::clicked, this, [this] { ViewerWidget->SetZoomSetting(TppZoomSetting::PageWidth); });
    connect(bt100, &QPushButton::clicked, this, [this] { ViewerWidget->SetZoomPercentage(100); });
    connect(btFirst, &QPushButton::clicked, ViewerWidget, &TppViewer::FirstPage);
    connect(btPrior, &QPushButton::clicked, ViewerWidget, &TppViewer::PriorPage);
    connect(btNext, &QPushButton::clicked, ViewerWidget, &TppViewer::NextPage);
    connect(btLast, &QPushButton::clicked, ViewerWidget, &TppViewer::LastPage);
    // Text that is not a number reads as 0, which GotoPage turns into page 1.
    connect(PageEdit, &QLineEdit::returnPressed, this, [this] { ViewerWidget->GotoPage(PageEdit->text().toInt()); });
    // One button with two meanings, told apart by the viewer's state at the click; Sync keeps its
    // label in step.
    connect(BtCancel, &QPushButton::clicked, this, [this] {
        if (ViewerWidget->Busy()) ViewerWidget->Cancel();
        else close();
    });
    connect(ViewerWidget, &TppViewer::StatusChanged, StatusBar, [this](const QString& s) { StatusBar->showMessage(s); });
    connect(ViewerWidget, &TppViewer::PageChanged, this, [this] { Sync(); });
    connect(ViewerWidget, &TppViewer::BusyChanged, this, [this] { Sync(); });
    resize(900, 1000);
}

// Reads the viewer's state, not the signal's arguments, so one method serves both PageChanged and
// BusyChanged.
void TppPreviewWindow::Sync() {
    PageEdit->setText(QString::number(ViewerWidget->CurrentPage()));
    BtCancel->setText(ViewerWidget->Busy() ? "Cancel" : "Close");
    PageEdit->setEnabled(!ViewerWidget->Busy());
}

void TppReport::Preview() {
    if (PreviewFactory()) {
        PreviewFactory()(this);
        return;
    }
    auto* w = new TppPreviewWindow(this);
    w->show();
    // Comes after show(), so pages appear as they are made, and last, as the window may be closed
    // before it returns.
    w->Viewer()->Generate();
}

}  // namespace qvn::report
