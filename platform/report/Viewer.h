#pragma once
// The page viewer: shows generated pages, zooms, pages through them, hands clicks
// on drawn cells to their items, and prints.  TppPreviewWindow is the plain
// window around it used when no preview factory is installed.

#include <QAbstractScrollArea>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "platform/report/Report.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

namespace qvn::report {

enum class TppZoomSetting { WholePage, PageWidth, Percentage };

class TppViewer : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TppViewer(QWidget* parent = nullptr);
    ~TppViewer() override;

    void SetReport(TppReport* report);
    TppReport* Report() const { return ReportRef; }

    /// Generates the pages for the screen, in steps: the widget shows pages as
    /// they come and stays responsive; Cancel() stops it.  A layout error is
    /// shown in the status text and leaves no pages.
    void Generate();
    /// Regenerates and stays on the current page (after a click changed data).
    void Refresh();
    void Cancel();
    bool Busy() const { return IsBusy; }
    QString StatusText() const { return Status; }

    /// Prints the report (pre-print hook, print dialog hook, device), reporting
    /// whether it completed.
    TppPrintResult Print();

    const TppPageList* Pages() const { return PageData.get(); }
    int PageCount() const { return PageData ? static_cast<int>(PageData->Pages.size()) : 0; }
    int CurrentPage() const { return Current; }  // 1-based, 0 with no pages
    void GotoPage(int pageNo);
    void FirstPage() { GotoPage(1); }
    void PriorPage() { GotoPage(Current - 1); }
    void NextPage() { GotoPage(Current + 1); }
    void LastPage() { GotoPage(PageCount()); }

    void SetZoomSetting(TppZoomSetting z);
    TppZoomSetting ZoomSetting() const { return Zoom; }
    void SetZoomPercentage(int percent);
    int ZoomPercentage() const;

    /// Simulates a click at a point of the current page (inches); true when an
    /// item took it.
    bool ClickAt(QPointF inches);

    /// How often a page was shown on the screen, and how often it was drawn anew for that
    /// (not copied from the picture kept of it).
    int PagePaints() const { return FPagePaints; }
    int PageDraws() const { return FPageDraws; }

signals:
    void PageChanged(int pageNo);
    void StatusChanged(const QString& text);
    void BusyChanged(bool busy);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    double Dpi() const;
    QPointF PageOrigin() const;
    void UpdateScroll();
    void SetStatus(const QString& s);

    /// Draws the current page with its paper and shadow, the paper's corner at origin.
    void PaintPage(QPainter& p, double dpi, QPointF origin) const;
    /// Copies the current page from the picture kept of it, drawing that picture first when
    /// it is not of this page, place and scale; false when the device takes no copy.
    bool PaintPageFromPicture(QPainter& p, double dpi, QPointF origin);

    struct TPictureKey {
        int page = -1;
        double dpi = 0;
        QPointF origin;
        size_t commands = 0;
        int pageCount = 0;
        QRgb background = 0;
        bool operator==(const TPictureKey&) const = default;
    };
    /// The page, place and scale a paint would show now (the default key with no page).
    TPictureKey KeyOf(double dpi, QPointF origin) const;
    /// The part of the window the paper and its shadow cover.
    QRect PictureArea(double dpi, QPointF origin) const;
    /// Asks for a repaint unless the viewer already shows what it would paint.
    void UpdateIfChanged();

    TppReport* ReportRef = nullptr;
    std::shared_ptr<TppPageList> PageData;
    /// The shown part of the current page as last drawn (paper, shadow and the background
    /// around them) and what it was drawn for; emptied whenever the pages change.
    QImage PagePicture;
    int FPagePaints = 0;
    mutable int FPageDraws = 0;
    TPictureKey PictureKey;
    QRect PictureRect;  // where on the window the picture lies
    /// What the last paint showed.
    TPictureKey ShownKey;
    bool ShownValid = false;
    int Current = 0;
    TppZoomSetting Zoom = TppZoomSetting::WholePage;
    int Percent = 100;
    bool IsBusy = false;
    QString Status;
};

/// A plain preview window: print, zoom, page navigation, cancel/close, status.
class TppPreviewWindow : public QWidget {
    Q_OBJECT
public:
    explicit TppPreviewWindow(TppReport* report, QWidget* parent = nullptr);
    TppViewer* Viewer() const { return ViewerWidget; }
    /// The result of the last print from this window.
    TppPrintResult LastPrintResult = TppPrintResult::Cancelled;

private:
    void Sync();
    TppViewer* ViewerWidget;
    QPushButton* BtPrint;
    QPushButton* BtCancel;
    QLineEdit* PageEdit;
    QStatusBar* StatusBar;
};

}  // namespace qvn::report
