#include "app/Preview.h"
#include "app/FormStyling.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QFrame>
#include <QHash>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/UsFormats.h"
#include "app/Utils.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/Colors.h"
#include "platform/ui/DBControls.h"

using namespace qvn::report;

namespace {

constexpr int kButtonHeight = 22;
constexpr int kDefaultButtonWidth = 25;

std::vector<TppPreview*>& LivePreviews()
{
    static std::vector<TppPreview*> list;
    return list;
}

void StyleButton(TColorSpeedButton* b)
{
    ApplyButtonStyle(b);
    // The toolbar was measured with 8-point captions; keep them so they fit their buttons.
    QFont f = b->font();
    f.setPixelSize(11);
    b->setFont(f);
}

enum class Icon { Printer, Search, FindText, WholePage, PageWidth, Hundred, First, Prior, Next, Last };

// One 16 x 16 picture on the glyph's transparent colour; `count` images side by side
// (the second one greyed for the disabled state).
QImage PaintIcon(Icon icon, int count)
{
    const QColor transparent = ToQColor(clOlive);
    QImage strip(16 * count, 16, QImage::Format_ARGB32);
    strip.fill(transparent);
    for (int i = 0; i < count; ++i) {
        QPainter p(&strip);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.translate(16 * i, 0);
        const QColor ink = i == 1 ? QColor(128, 128, 128) : QColor(0, 0, 96);
        p.setPen(QPen(ink, 1));
        p.setBrush(i == 1 ? QColor(200, 200, 200) : QColor(255, 255, 255));
        auto triangle = [&](bool left, double x) {
            QPainterPath path;
            if (left) {
                path.moveTo(x + 5, 3); path.lineTo(x, 8); path.lineTo(x + 5, 13);
            } else {
                path.moveTo(x, 3); path.lineTo(x + 5, 8); path.lineTo(x, 13);
            }
            path.closeSubpath();
            p.fillPath(path, ink);
        };
        switch (icon) {
        case Icon::Printer:
            p.drawRect(QRectF(4.5, 1.5, 7, 5));
            p.setBrush(QColor(192, 192, 192));
            p.drawRect(QRectF(1.5, 6.5, 13, 6));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(4.5, 10.5, 7, 4));
            break;
        case Icon::Search:
        case Icon::FindText:
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(2.5, 2.5, 7, 7));
            p.setPen(QPen(ink, 2));
            p.drawLine(QPointF(8.5, 8.5), QPointF(13.5, 13.5));
            break;
        case Icon::WholePage:
            p.drawRect(QRectF(3.5, 1.5, 9, 13));
            break;
        case Icon::PageWidth:
            p.drawRect(QRectF(1.5, 3.5, 13, 9));
            break;
        case Icon::Hundred: {
            QFont f = p.font();
            f.setPixelSize(8);
            f.setBold(true);
            p.setFont(f);
            p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, "100");
            break;
        }
        case Icon::First:
            p.fillRect(QRectF(3, 3, 2, 10), ink);
            triangle(true, 6);
            break;
        case Icon::Prior:
            triangle(true, 5);
            break;
        case Icon::Next:
            triangle(false, 6);
            break;
        case Icon::Last:
            triangle(false, 5);
            p.fillRect(QRectF(11, 3, 2, 10), ink);
            break;
        }
    }
    return strip;
}

// Every preview window shows the same pictures: they are painted once.
QImage DrawIcon(Icon icon, int count)
{
    static QHash<int, QImage> painted;
    const int key = static_cast<int>(icon) * 4 + count;
    auto it = painted.constFind(key);
    if (it == painted.constEnd())
        it = painted.insert(key, PaintIcon(icon, count));
    return *it;
}

// Windows behind the preview hold their repaints while Print posts and prints: every
// request of the posting let the desk below repaint the fields it reloaded, under a
// preview that covers it.  What changed meanwhile is repainted once at the end, or as
// soon as another window comes up (a message, the print dialog), which may stay up for
// long: from then on the windows behind paint as usual.
class THeldRepaints : public QObject {
public:
    explicit THeldRepaints(QWidget* front)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !OwnedBy(w, front))
                FHeld.push_back(w);
        if (!FHeld.empty())
            qApp->installEventFilter(this);
    }
    ~THeldRepaints() override
    {
        qApp->removeEventFilter(this);
        Release();
    }
    THeldRepaints(const THeldRepaints&) = delete;
    THeldRepaints& operator=(const THeldRepaints&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (FReleased)
            return false;
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow() &&
            !Held(watched)) {
            FReleased = true;
            Release();
            return false;
        }
        if (event->type() != QEvent::UpdateRequest || !Held(watched))
            return false;
        if (std::find(FAsked.begin(), FAsked.end(), watched) == FAsked.end())
            FAsked.push_back(static_cast<QWidget*>(watched));
        return true;
    }

private:
    /// The window is the front one or one of its own (in front of it).
    static bool OwnedBy(const QWidget* w, const QWidget* front)
    {
        for (; w; w = w->parentWidget())
            if (w == front)
                return true;
        return false;
    }
    bool Held(const QObject* o) const { return std::find(FHeld.begin(), FHeld.end(), o) != FHeld.end(); }
    /// The repaints held so far are asked for again.
    void Release()
    {
        for (const QPointer<QWidget>& w : std::exchange(FAsked, {}))
            if (w)
                QCoreApplication::postEvent(w, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    }

    std::vector<QPointer<QWidget>> FHeld;
    std::vector<QPointer<QWidget>> FAsked;
    bool FReleased = false;
};

}  // namespace

TPreviewHooks& PreviewHooks()
{
    static TPreviewHooks hooks;
    return hooks;
}

TppPreview* TppPreview::ForReport(const TppReport* report)
{
    if (!report)
        return nullptr;
    for (TppPreview* p : LivePreviews())
        if (p->FReport == report)
            return p;
    return nullptr;
}

TppPreview::TppPreview(QWidget* form) : QObject(form), FForm(form)
{
    LivePreviews().push_back(this);
    OnPrintTicketMSDS = PreviewHooks().PrintTicketMSDS;
    OnDuplicateTicket = PreviewHooks().DuplicateTicket;
    CreatePreviewPanels();
    BuildPreviewToolbar();
}

TppPreview::~TppPreview()
{
    auto& list = LivePreviews();
    std::erase(list, this);
}

void TppPreview::CreatePreviewPanels()
{
    auto panel = [&](QWidget* parent, const char* name, TColor colour) {
        auto* f = new QFrame(parent);
        f->setObjectName(name);
        f->setFrameShape(QFrame::NoFrame);
        f->setAutoFillBackground(true);
        QPalette pal = f->palette();
        pal.setColor(QPalette::Window, ToQColor(colour));
        f->setPalette(pal);
        // Full repaint: a resize repaints the whole face, not only the newly exposed part.
        // (An opaque-paint panel would skip its background fill and show black.)
        f->setAttribute(Qt::WA_StaticContents, !QVN_Login().FullRepaint);
        return f;
    };
    Zandor_FToolbar = panel(FForm, "Zandor_FToolbar", clBtnFace);
    Zandor_FToolbar->setFixedHeight(26);
    Zandor_FStandardToolbar = panel(Zandor_FToolbar, "Zandor_FStandardToolbar", clInfoBk);
    Zandor_FStandardToolbar->setGeometry(0, 0, 4000, 26);
    Zandor_FAccessoryToolbar = panel(FForm, "Zandor_FAccessoryToolbar", clBtnFace);
    Zandor_FAccessoryToolbar->setFixedWidth(125);
    // No report here keeps an outline: the accessory panel stays hidden.
    Zandor_FAccessoryToolbar->setVisible(false);

    FViewer = new TppViewer(FForm);
    FViewer->setObjectName("Viewer");

    auto* layout = qobject_cast<QVBoxLayout*>(FForm->layout());
    if (!layout) {
        layout = new QVBoxLayout(FForm);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    layout->addWidget(Zandor_FToolbar);
    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    middle->addWidget(Zandor_FAccessoryToolbar);
    middle->addWidget(FViewer, 1);
    layout->addLayout(middle, 1);

    connect(FViewer, &TppViewer::PageChanged, this, [this] { PageChanged(); });
    connect(FViewer, &TppViewer::StatusChanged, this, [this] { StatusChanged(); });
    connect(FViewer, &TppViewer::BusyChanged, this, [this] { BusyChanged(); });
}

void TppPreview::BuildPreviewToolbar()
{
    QWidget* bar = Zandor_FStandardToolbar;
    int x = 2;
    auto button = [&](const char* name, int tag) {
        auto* b = new TColorSpeedButton(bar);
        b->setObjectName(name);
        b->SetTag(tag);
        StyleButton(b);
        b->resize(kDefaultButtonWidth, kButtonHeight);
        b->move(x, 2);
        connect(b, &TColorSpeedButton::clicked, this, [this, b] { PreviewButtonClick(b); });
        return b;
    };
    auto advance = [&](QWidget* w, int gap) {
        if (!w->isHidden())
            x = w->x() + w->width() + gap;
    };
    auto edit = [&](const char* name) {
        auto* e = new QLineEdit(bar);
        e->setObjectName(name);
        e->setMaxLength(5);
        e->setFocusPolicy(Qt::ClickFocus);  // no tab stop
        e->resize(37, 25);
        QFont small = e->font();
        small.setFamily("Liberation Sans");
        small.setPixelSize(11);
        e->setFont(small);
        e->setTextMargins(0, 0, 0, 0);
        e->installEventFilter(this);
        return e;
    };

    FBtnPrint = button("FBtnPrint", 0);
    FBtnPrint->resize(100, kButtonHeight);
    FBtnPrint->SetGlyph(DrawIcon(Icon::Printer, 1));
    FBtnPrint->SetCaption(" Print");
    if (FBtnPrint->isHidden())
        x = 2;
    else
        advance(FBtnPrint, 16);

    FBtnAutoSearch = button("FBtnAutoSearch", 1);
    FBtnAutoSearch->SetGlyph(DrawIcon(Icon::Search, 1));
    FBtnAutoSearch->setHidden(true);
    advance(FBtnAutoSearch, 16);

    FBtnTextSearch = button("FBtnTextSearch", 2);
    FBtnTextSearch->SetGroupIndex(2);
    FBtnTextSearch->SetAllowAllUp(true);
    FBtnTextSearch->SetGlyph(DrawIcon(Icon::FindText, 2));
    FBtnTextSearch->SetNumGlyphs(2);
    FBtnTextSearch->setToolTip("Show the Find Text Toolbar");
    // No report here asks for text search: the button never shows.
    FBtnTextSearch->setHidden(true);
    advance(FBtnTextSearch, 16);

    FBtnWholePage = button("FBtnWholePage", 3);
    FBtnWholePage->SetGroupIndex(1);
    FBtnWholePage->SetGlyph(DrawIcon(Icon::WholePage, 1));
    FBtnWholePage->SetDown(true);
    FBtnWholePage->setToolTip("Whole Page");
    advance(FBtnWholePage, 4);

    FBtnPageWidth = button("FBtnPageWidth", 4);
    FBtnPageWidth->SetGroupIndex(1);
    FBtnPageWidth->SetGlyph(DrawIcon(Icon::PageWidth, 1));
    FBtnPageWidth->setToolTip("Page Width");
    FBtnPageWidth->setHidden(true);
    advance(FBtnPageWidth, 4);

    FBtn100Percent = button("FBtn100Percent", 5);
    FBtn100Percent->SetGroupIndex(1);
    FBtn100Percent->SetGlyph(DrawIcon(Icon::Hundred, 1));
    FBtn100Percent->setToolTip("100 %");

    FMaskZoomPercentage = edit("FMaskZoomPercentage");
    FMaskZoomPercentage->move(FBtn100Percent->x() + FBtn100Percent->width() + 5, 2);

    FBtnFirst = button("FBtnFirst", 6);
    FBtnFirst->SetGlyph(DrawIcon(Icon::First, 2));
    FBtnFirst->SetNumGlyphs(2);
    FBtnFirst->move(FMaskZoomPercentage->x() + FMaskZoomPercentage->width() + FBtnFirst->width(), 2);
    FBtnFirst->setToolTip("First Page");

    FBtnPrior = button("FBtnPrior", 7);
    FBtnPrior->SetGlyph(DrawIcon(Icon::Prior, 2));
    FBtnPrior->SetNumGlyphs(2);
    FBtnPrior->move(FBtnFirst->x() + FBtnFirst->width(), 2);
    FBtnPrior->setToolTip("Prior Page");

    FMaskPageNo = edit("FMaskPageNo");
    FMaskPageNo->move(FBtnPrior->x() + FBtnPrior->width() + 8, 2);

    FBtnNext = button("FBtnNext", 8);
    FBtnNext->SetGlyph(DrawIcon(Icon::Next, 2));
    FBtnNext->SetNumGlyphs(2);
    FBtnNext->move(FMaskPageNo->x() + FMaskPageNo->width() + 8, 2);
    FBtnNext->setToolTip("Next Page");

    FBtnLast = button("FBtnLast", 9);
    FBtnLast->SetGlyph(DrawIcon(Icon::Last, 2));
    FBtnLast->SetNumGlyphs(2);
    FBtnLast->move(FBtnNext->x() + FBtnNext->width(), 2);
    FBtnLast->setToolTip("Last Page");

    FBtnCancel = button("FBtnCancel", 10);
    FBtnCancel->move(FBtnLast->x() + 3 * FBtnLast->width(), 2);
    FBtnCancel->resize(70, kButtonHeight);
    FBtnCancel->SetCaption("Cancel");
    FBtnCancel->setToolTip("Cancel");

    FLBPostingDate = new QLabel("Posting Date", bar);
    FLBPostingDate->setObjectName("FLBPostingDate");
    QFont bold = FLBPostingDate->font();
    bold.setBold(true);
    FLBPostingDate->setFont(bold);
    FLBPostingDate->resize(QFontMetrics(bold).horizontalAdvance("Posting Date"), 22);
    FLBPostingDate->move(FBtnCancel->x() + FBtnCancel->width() + 16, 6);
    FLBPostingDate->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    FTDPostingDate = new TwwDBDateTimePicker(bar);
    FTDPostingDate->setObjectName("FTDPostingDate");
    FTDPostingDate->setFont(bold);
    FTDPostingDate->setGeometry(FLBPostingDate->x() + FLBPostingDate->width() + 8, 2, 90, 22);
    FTDPostingDate->OnCloseUp = [this](TwwDBDateTimePicker* picker) {
        QVN_Login().CompletionDateTime = picker->Value();
    };
    x = FTDPostingDate->x() + FTDPostingDate->width() + 8;

    AddTicketButtons(x);

    FHiddenEdit = new QLineEdit(FForm);
    FHiddenEdit->setObjectName("FHiddenEdit");
    FHiddenEdit->setGeometry(0, 0, 0, 0);
    FHiddenEdit->installEventFilter(this);
}

void TppPreview::AddTicketButtons(int x)
{
    const TPreviewHooks& hooks = PreviewHooks();
    if (!QVN_Login().RightsBlock.Byte(TRightsBlock::ByteOfRight(urWarehouseUser)))
        return;
    const std::optional<TPreviewTicket> t = hooks.CurrentTicket ? hooks.CurrentTicket() : std::nullopt;
    if (!t || !t->DateTimeCompleted.isValid() || t->Void == "T")
        return;
    if (t->RefTicketUniqueNum != 0 && t->TicketType != "TT" && t->TicketType != "VT")
        return;
    auto ticketButton = [&](const char* name, int tag, const QString& caption) {
        auto* b = new TColorSpeedButton(Zandor_FStandardToolbar);
        b->setObjectName(name);
        b->SetTag(tag);
        StyleButton(b);
        QFont f = b->font();
        f.setPixelSize(9);  // 7 points at 96 dpi
        b->setFont(f);
        b->SetCaption(caption);
        b->setGeometry(x, 1, 90, 25);
        b->setHidden(ArchiveReadOnly);
        connect(b, &TColorSpeedButton::clicked, this, [this, b] { PreviewButtonClick(b); });
        return b;
    };
    static const QStringList withSheets = {"DT", "CT", "ST", "TT", "VT"};
    if (withSheets.contains(t->TicketType) && hooks.TicketHasMsdsSheets &&
        hooks.TicketHasMsdsSheets(t->TicketUniqueNum)) {
        FBtnPrintMSDS = ticketButton("FBtnPrintMSDS", 7777777, "Email or Print MSDS Sheets");
        x = FBtnPrintMSDS->x() + FBtnPrintMSDS->width() + 8;
    }
    FBtnDuplicate = ticketButton("FBtnDuplicate", 7777778, "Dup Ticket as a New Ticket");
}

void TppPreview::SetStatusBar(QStatusBar* bar, QLabel* panel0)
{
    FStatusBar = bar;
    FStatusPanel = panel0;
    StatusChanged();
}

void TppPreview::PrepareToolbarForReport(TppReport* report)
{
    FPreparing = true;
    FReport = report;
    FViewer->SetReport(report);
    SetUsFormats();

    FBtnFirst->setEnabled(false);
    FBtnPrior->setEnabled(false);
    FBtnNext->setEnabled(false);
    FBtnLast->setEnabled(false);
    SyncZoomButtons();
    FBtnAutoSearch->setVisible(false);
    FBtnTextSearch->setVisible(false);
    Zandor_FAccessoryToolbar->setVisible(false);
    StatusChanged();

    FPreparing = false;
    PickListPrintMode = 0;
    TQVN_Session& s = QVN_Login();
    s.ReportPrinted = false;
    s.CompletionDateTime = QDateTime();

    if (!report || !report->PrePrintHook) {
        FBtnPrint->SetCaption(" Print");
    } else {
        PreviewReportName = report->Name.toUpper();
        if (PreviewReportName != s.PickListReportName) {
            FBtnPrint->SetCaption(" Post & Print");
        } else if (s.PicklistPrintOption == "2") {
            PickListPrintMode = 2;
            FBtnPrint->SetCaption(" Post");
        } else if (s.PicklistPrintOption == "1") {
            PickListPrintMode = 1;
            FBtnPrint->SetCaption(" Post & Print");
        } else {
            FBtnPrint->SetCaption(" Post & Print");
        }
    }

    FTDPostingDate->SetValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
    FLBPostingDate->setVisible(s.PostingDateAllowed);
    FTDPostingDate->setVisible(!FLBPostingDate->isHidden());
    FBtnPrint->setVisible(!s.PreviewOnly);
}

void TppPreview::EndPreview()
{
    if (FViewer->Busy())
        FViewer->Cancel();
    FViewer->SetReport(nullptr);
    FReport = nullptr;
}

void TppPreview::PreviewButtonClick(TColorSpeedButton* button)
{
    int code = button->Tag() & 0xFF;
    if (code == 10 && !FViewer->Busy())
        code = 11;  // Cancel on an idle preview closes it
    RunPreviewAction(code);
    FocusHidden();
}

void TppPreview::FocusHidden()
{
    if (FHiddenEdit && FHiddenEdit->isVisible())
        FHiddenEdit->setFocus();
}

void TppPreview::RunPreviewAction(int code)
{
    switch (code) {
    case 0:
        if (FReport)
            PostThenPrint();
        break;
    case 1:
        break;  // no report asks for the auto-search dialog; its button stays hidden
    case 2:
        FBtnTextSearch->setToolTip(FBtnTextSearch->Down() ? "Hide the Find Text Toolbar"
                                                          : "Show the Find Text Toolbar");
        break;
    case 3:
        FViewer->SetZoomSetting(TppZoomSetting::WholePage);
        ZoomChanged();
        break;
    case 4:
        FViewer->SetZoomSetting(TppZoomSetting::PageWidth);
        ZoomChanged();
        break;
    case 5:
        FViewer->SetZoomPercentage(100);
        ZoomChanged();
        break;
    case 6:
        FViewer->FirstPage();
        break;
    case 7:
        FViewer->PriorPage();
        break;
    case 8:
        FViewer->NextPage();
        break;
    case 9:
        FViewer->LastPage();
        break;
    case 10:
        FViewer->Cancel();
        for (QWidget* w : {static_cast<QWidget*>(FBtnFirst), static_cast<QWidget*>(FBtnPrior),
                           static_cast<QWidget*>(FBtnNext), static_cast<QWidget*>(FBtnLast),
                           static_cast<QWidget*>(FMaskPageNo)})
            w->setEnabled(false);
        break;
    case 11:
        ClosePreview();
        break;
    case 241: {
        const auto& hooks = PreviewHooks();
        const auto t = hooks.CurrentTicket ? hooks.CurrentTicket() : std::nullopt;
        if (t && OnPrintTicketMSDS)
            OnPrintTicketMSDS(t->TicketUniqueNum);
        break;
    }
    case 242: {
        const auto& hooks = PreviewHooks();
        const auto t = hooks.CurrentTicket ? hooks.CurrentTicket() : std::nullopt;
        if (!t)
            break;
        if (ShowMessageBox("Duplicate Ticket " + t->TicketId + "\r" + "as a New Ticket?", mtConfirmation,
                           mbOK | mbNo) == mrOk &&
            OnDuplicateTicket)
            OnDuplicateTicket(t->TicketUniqueNum, "F");
        break;
    }
    default:
        break;
    }
}

void TppPreview::ClosePreview()
{
    if (CloseCallback)
        CloseCallback();
}

bool TppPreview::PrintThroughViewer()
{
    // The routine has run: the engine must not run it a second time for this print.
    struct HookAside {
        TppReport* R;
        std::function<bool(TppReport*)> Saved;
        explicit HookAside(TppReport* r) : R(r), Saved(std::exchange(r->PrePrintHook, nullptr)) {}
        ~HookAside() { R->PrePrintHook = std::move(Saved); }
    } aside(FReport);
    LastPrintResult = FViewer->Print();
    return LastPrintResult == TppPrintResult::Completed;
}

void TppPreview::PostThenPrint()
{
    // A second press while the first one still posts or prints is refused: the wait
    // state alone ends by its timer while a long request still runs.
    THandlerGuard guard(this, "PostThenPrint");
    if (!guard)
        return;
    if (!FReport || FViewer->Busy())
        return;
    QPointer<TppPreview> self(this);
    TppReport* report = FReport;
    TQVN_Session& s = QVN_Login();
    const THeldRepaints held(FForm);

    if (report->PrePrintHook) {
        BeginWait();
        ++PostingRuns;
        bool posted = false;
        try {
            posted = report->PrePrintHook(report);
        } catch (const std::exception&) {
            posted = false;  // a routine that throws has not posted
        }
        if (!self)
            return;
        if (!posted) {
            EndWait();
            ShowMessageBox("Failed to Post and Print\r\rCorrect and try again", mtError, mbOK);
            if (self)
                RunPreviewAction(FViewer->Busy() ? 10 : 11);
            return;
        }
    }
    EndWait();
    if (!self)
        return;

    if (report->Name.toUpper() != s.PickListReportName) {
        PrintThroughViewer();
    } else if (PickListPrintMode == 2) {
        s.ReportPrinted = true;
    } else if (PickListPrintMode == 1) {
        PrintThroughViewer();
        s.ReportPrinted = true;
    } else {
        PrintThroughViewer();
    }
    if (self)
        RunPreviewAction(FViewer->Busy() ? 10 : 11);
}

void TppPreview::PageNoEntered()
{
    bool ok = false;
    const int page = FMaskPageNo->text().trimmed().toInt(&ok);
    if (!ok || page < 1)
        return;  // no page number: nothing to go to
    FViewer->GotoPage(page);
}

void TppPreview::ZoomEntered()
{
    QString text = FMaskZoomPercentage->text();
    text.remove('%');
    bool ok = false;
    int percent = text.trimmed().toInt(&ok);
    if (!ok || percent <= 0)
        percent = 100;
    FViewer->SetZoomPercentage(percent);
    ZoomChanged();
}

void TppPreview::ZoomChanged()
{
    FMaskZoomPercentage->setText(QString::number(FViewer->ZoomPercentage()) + " %");
    SyncZoomButtons();
    if (FStatusBar)
        FStatusBar->setFocus();
}

void TppPreview::SyncZoomButtons()
{
    const TppZoomSetting z = FViewer->ZoomSetting();
    FBtnWholePage->SetDown(z == TppZoomSetting::WholePage);
    FBtnPageWidth->SetDown(z == TppZoomSetting::PageWidth);
    FBtn100Percent->SetDown(z == TppZoomSetting::Percentage && FViewer->ZoomPercentage() == 100);
}

void TppPreview::PageChanged()
{
    const int page = FViewer->CurrentPage();
    const int count = FViewer->PageCount();
    FMaskPageNo->setText(page > 0 ? QString::number(page) : QString());
    FMaskZoomPercentage->setText(QString::number(FViewer->ZoomPercentage()) + " %");
    SyncZoomButtons();
    const bool complete = !FViewer->Busy();
    FBtnFirst->setEnabled(page > 1);
    FBtnPrior->setEnabled(page > 1);
    FBtnNext->setEnabled(page > 0 && (page < count || !complete));
    FBtnLast->setEnabled(page > 0 && (page < count || !complete));
}

void TppPreview::StatusChanged()
{
    if (FStatusPanel)
        FStatusPanel->setText(FViewer->StatusText());
}

void TppPreview::BusyChanged()
{
    const bool busy = FViewer->Busy();
    const Qt::CursorShape shape = busy ? Qt::WaitCursor : Qt::ArrowCursor;
    FViewer->viewport()->setCursor(shape);
    Zandor_FToolbar->setCursor(shape);
    if (FStatusBar)
        FStatusBar->setCursor(shape);
    FBtnCancel->setCursor(Qt::ArrowCursor);
    FMaskZoomPercentage->setEnabled(!busy);
    FMaskPageNo->setEnabled(!busy);
    FBtnCancel->SetCaption(busy ? "Cancel" : "Close");
    QCursor::setPos(QCursor::pos());  // the shape changes at once, not on the next move
    PageChanged();
}

void TppPreview::PreviewKeyDown(int key, Qt::KeyboardModifiers shift)
{
    const bool ctrl = shift & Qt::ControlModifier;
    QScrollBar* v = FViewer->verticalScrollBar();
    QScrollBar* h = FViewer->horizontalScrollBar();
    switch (key) {
    case Qt::Key_Escape:
        if (!ctrl)
            RunPreviewAction(11);
        break;
    case Qt::Key_PageUp:
        if (ctrl)
            RunPreviewAction(7);
        else
            v->triggerAction(QAbstractSlider::SliderPageStepSub);
        break;
    case Qt::Key_Up:
        if (!ctrl)
            v->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_PageDown:
        if (ctrl)
            RunPreviewAction(8);
        else
            v->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
    case Qt::Key_Down:
        if (!ctrl)
            v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_Left:
        if (!ctrl)
            h->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Right:
        if (!ctrl)
            h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_Home:
        if (ctrl)
            RunPreviewAction(6);
        break;
    case Qt::Key_End:
        if (ctrl)
            RunPreviewAction(9);
        break;
    default:
        break;
    }
}

bool TppPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (watched == FMaskPageNo && enter) {
        PageNoEntered();
        return true;
    }
    if (watched == FMaskZoomPercentage && enter) {
        ZoomEntered();
        return true;
    }
    if (watched == FHiddenEdit || watched == FMaskPageNo || watched == FMaskZoomPercentage) {
        PreviewKeyDown(k->key(), k->modifiers());
        if (watched == FHiddenEdit)
            return true;  // the hidden edit takes no text, Enter included
    }
    return QObject::eventFilter(watched, event);
}
