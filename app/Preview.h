#pragma once
// The preview controller of every preview window: the program's toolbar over the
// engine's page viewer, the posting-date picker, the ticket buttons, and the Print
// button that posts the ticket (the report's posting routine) before it prints.

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "platform/report/Report.h"
#include "platform/report/Viewer.h"

class QFrame;
class QLabel;
class QLineEdit;
class QStatusBar;
class QWidget;
class TColorSpeedButton;
class TwwDBDateTimePicker;

/// The data module's current ticket as the preview reads it (its ThinTickets row).
struct TPreviewTicket {
    int TicketUniqueNum = 0;
    QString TicketId;
    QString TicketType;
    QString Void;                 // "T" or "F"
    int RefTicketUniqueNum = 0;
    QDateTime DateTimeCompleted;  // invalid: null
};

/// Where the preview meets the data module and the ticket tools; the layers that own
/// them fill these at start-up.  Unset hooks mean: no ticket open, no sheets, no action.
struct TPreviewHooks {
    /// The ticket row of the data module, when its ticket dataset is open.
    std::function<std::optional<TPreviewTicket>()> CurrentTicket;
    /// Whether the ticket has safety data sheets (GETMSDSHEETS, HAS_MSDS_SHEETS "T").
    std::function<bool(int ticketUniqueNum)> TicketHasMsdsSheets;
    /// "Email or Print MSDS Sheets".
    std::function<void(int ticketUniqueNum)> PrintTicketMSDS;
    /// "Dup Ticket as a New Ticket" after the user agreed (reverse is "F").
    std::function<void(int ticketUniqueNum, const QString& reverse)> DuplicateTicket;
};
TPreviewHooks& PreviewHooks();

/// The preview controller.  Built by the preview window on the window itself; one per
/// window, freed with it.
class TppPreview : public QObject {
    Q_OBJECT
public:
    /// Creates panels, viewer and toolbar on the hosting form.  The ticket buttons are
    /// decided here, once, from the data module's ticket of this moment.
    explicit TppPreview(QWidget* form);
    ~TppPreview() override;

    /// The engine starts a preview of this report: captions, modes and session flags.
    void PrepareToolbarForReport(qvn::report::TppReport* report);
    /// The preview ended: the report is let go.
    void EndPreview();
    /// Attaches the window's status bar; panel 0 shows the viewer's status.
    void SetStatusBar(QStatusBar* bar, QLabel* panel0);

    /// One toolbar action by its code (0 print ... 11 close, 241 MSDS, 242 duplicate).
    void RunPreviewAction(int code);
    /// A toolbar button was pressed (its Tag's low byte is the code).
    void PreviewButtonClick(TColorSpeedButton* button);
    /// Code 0: runs the posting routine once, then prints and closes.
    void PostThenPrint();
    /// Keys of the window and of the toolbar's edits.
    void PreviewKeyDown(int key, Qt::KeyboardModifiers shift);
    /// Enter in the page edit: goes to that page; a text that is no page number is ignored.
    void PageNoEntered();
    /// Enter in the zoom edit: that percent, 100 when the text is no number.
    void ZoomEntered();

    qvn::report::TppViewer* Viewer() const { return FViewer; }
    qvn::report::TppReport* Report() const { return FReport; }
    QWidget* Form() const { return FForm; }

    /// The live controller previewing a report, or null (the print dialog's "Current page").
    static TppPreview* ForReport(const qvn::report::TppReport* report);

    std::function<void()> CloseCallback;
    int PickListPrintMode = 0;  // 0 printing mandatory, 1 optional, 2 none (post only)
    QString PreviewReportName;
    /// Result of the last print started from this preview (Cancelled when none ran).
    qvn::report::TppPrintResult LastPrintResult = qvn::report::TppPrintResult::Cancelled;
    /// How often Print ran the posting routine (a second press while it runs is refused).
    int PostingRuns = 0;

    /// Ticket tool actions; filled from PreviewHooks() when the controller is built.
    std::function<void(int ticketUniqueNum)> OnPrintTicketMSDS;
    std::function<void(int ticketUniqueNum, const QString& reverse)> OnDuplicateTicket;

    // Panels.
    QFrame* Zandor_FToolbar = nullptr;
    QFrame* Zandor_FStandardToolbar = nullptr;
    QFrame* Zandor_FAccessoryToolbar = nullptr;
    QFrame* Zandor_FTextSearchToolbar = nullptr;  // no find-text plug-in: never placed
    // Toolbar, in creation order.
    TColorSpeedButton* FBtnPrint = nullptr;
    TColorSpeedButton* FBtnAutoSearch = nullptr;
    TColorSpeedButton* FBtnTextSearch = nullptr;
    TColorSpeedButton* FBtnWholePage = nullptr;
    TColorSpeedButton* FBtnPageWidth = nullptr;
    TColorSpeedButton* FBtn100Percent = nullptr;
    QLineEdit* FMaskZoomPercentage = nullptr;
    TColorSpeedButton* FBtnFirst = nullptr;
    TColorSpeedButton* FBtnPrior = nullptr;
    QLineEdit* FMaskPageNo = nullptr;
    TColorSpeedButton* FBtnNext = nullptr;
    TColorSpeedButton* FBtnLast = nullptr;
    TColorSpeedButton* FBtnCancel = nullptr;
    QLabel* FLBPostingDate = nullptr;
    TwwDBDateTimePicker* FTDPostingDate = nullptr;
    TColorSpeedButton* FBtnPrintMSDS = nullptr;  // null when not offered
    TColorSpeedButton* FBtnDuplicate = nullptr;  // null when not offered
    QLineEdit* FHiddenEdit = nullptr;            // keeps the keyboard focus

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreatePreviewPanels();
    void BuildPreviewToolbar();
    void AddTicketButtons(int x);
    void PageChanged();
    void StatusChanged();
    void BusyChanged();
    void SyncZoomButtons();
    void ZoomChanged();
    void ClosePreview();
    void FocusHidden();
    bool PrintThroughViewer();

    QWidget* FForm;
    qvn::report::TppViewer* FViewer = nullptr;
    QPointer<QStatusBar> FStatusBar;
    QPointer<QLabel> FStatusPanel;
    qvn::report::TppReport* FReport = nullptr;
    bool FPreparing = false;
    bool FOutlineWanted = true;
};
