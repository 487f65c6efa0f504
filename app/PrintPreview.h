#pragma once
// The preview window of every report preview: the preview controller on a window that
// fills the monitor under the mouse, with the zoom kept in the settings store.

#include <QDialog>

#include "platform/report/Report.h"

class QLabel;
class QStatusBar;
class TppPreview;

/// One window per preview; the report engine makes it through its preview hook and runs
/// it modally, so that the caller finds the outcome (ReportPrinted) when it returns.
class TppPrintPreview : public QDialog {
    Q_OBJECT
public:
    explicit TppPrintPreview(QWidget* parent = nullptr);
    ~TppPrintPreview() override;

    TppPreview* Preview() const { return FPreview; }
    QStatusBar* StatusBar() const { return FStatusBar; }
    QLabel* StatusPanel() const { return FStatusPanel; }

    /// Attaches the report, applies the "Reports" zoom and prepares the toolbar.  A report
    /// whose printer has no name is refused with a message: the print and its batch stop,
    /// the program runs on.  False when refused.
    bool BeforePreview(qvn::report::TppReport* report);
    /// Places the window on the monitor under the mouse (the primary screen when none).
    void PlaceOnMouseMonitor();

    /// The engine's preview: builds a window, shows the pages as they come and returns
    /// when the window closes.
    static void ShowReport(qvn::report::TppReport* report);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QStatusBar* FStatusBar = nullptr;
    QLabel* FStatusPanel = nullptr;
    TppPreview* FPreview = nullptr;
};

/// Installs the program's preview window and print dialog as the report engine's
/// windows; called once at start-up.
void InstallReportWindows();
