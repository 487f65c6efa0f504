#pragma once
// TFBase: the base form of the login window, the warehouse menu, every desk and most
// registers.  It owns the toolbar, the page control, the status bar, the in-use
// indicator and the settings menus; it posts, cancels and applies every client dataset
// of the data module and of the form in one step, guards against closing with changes
// pending, sets the keyboard conventions, keeps the window position per running copy and
// zooms the whole form.
//
// A descendant builds its own controls in its constructor and ends it with FormCreate()
// (which runs TFBase's set-up over every control of the form).  Handlers are plain
// member functions; descendants override the virtual ones and call TFBase's first.

#include "app/CachedDataSets.h"
#include "ThinNet/wire/ThinRoutines.h"
#include "platform/ui/FormHooks.h"

#include <QColor>
#include <QDialog>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QTimer;
class TColorSpeedButton;
class TPageControl;
class TPopupMenu;
class TStatusBar;
class TThinClientSocket;
class TMenuItem;
class TDataSource;
class TField;

/// Services of other parts of the program that the base form calls.  The login window,
/// the data module and the form styling fill them at start-up; each has a sound default
/// so that a base form works on its own (tests, the gallery).
struct TBaseFormServices {
    /// TQVN_Login.SetMenu: settings into the session and the menus.  Default:
    /// LoadSettingsMenus().
    std::function<void()> SetMenu;
    /// Tells the server the session's warehouse, mud company, user and ticket.
    std::function<void()> UpdateSessionVars;
    /// Closes the ticket desk's side windows (the form closing is the caller).
    std::function<void(QWidget* form)> CloseSideWindows;
    /// The screen font over a form.  Default: ApplyScreenFonts of the form styling.
    std::function<void(QWidget* form)> ApplyScreenFonts;
    /// Further styling of one control, run by FormCreate for every control of the form
    /// after the base treatment (buttons, grids, tabs, popups, edits).
    std::function<void(QWidget* form, QWidget* control)> StyleControl;
    /// Restart of the program after a zoom change (force set).  Default: RestartProgram
    /// with rkZoom and the credentials of LoginCredentials.
    std::function<void(bool force)> Restart_QVN;
    /// The user name and password typed into the login window (for a restart).
    std::function<std::pair<QString, QString>()> LoginCredentials;
    /// Ends the program normally.  Default: QCoreApplication::quit.
    std::function<void()> TerminateApplication;
    /// Closes the data module's product and inventory lists (the mud company changed).
    std::function<void()> CloseMudCompanyLists;
};
TBaseFormServices& BaseFormServices();

/// The client socket of the login window, closed by the connection menu entries.
extern TThinClientSocket* BaseFormSocket;

class TFBase;

// ---- Program-wide state of the base form ----

/// Set by BtDeleteClick; changes the Post and Cancel wording on every base form.
extern bool DeleteMode;
/// The base form shown last.
extern TFBase* ActiveBaseForm;
/// The login window, when one exists (its status text and menus lead the others).
extern TFBase* LoginBaseForm;
/// Every base form alive, in the order they were made.
const QList<TFBase*>& BaseForms();
/// Highlight of printed fields, 0x00BBGGRR: yellow in colour printing, else light grey.
extern quint32 HighlightColor;

/// User name and ticket read from a server refusal text (upper case); the name is empty
/// when the text has no "IS EDITING".
std::pair<QString, QString> ParseTicketLockRefusal(const QString& text);
/// The text the holder of a ticket is shown for a hand-over (coded message 202):
/// "<taker>\t<reason>"; the reason lines only when a reason follows the TAB.
QString WalkBackMessageText(const QString& userName, const QString& codedText);

/// The ticket desks' instance names (compared without regard to case).
extern const QStringList DeskFormNames;
/// Default client size of a form by its instance name, before zoom.
QSize DefaultFormSize(const QString& formName);
/// Where a window of that frame goes so that it stands on a screen: on the screen it
/// overlaps most (the nearest one when it overlaps none, as when its screen is gone), its
/// left or right edge and its top or bottom edge moved within that screen.
QPoint KeepOnDesktop(const QRect& frame, const QList<QRect>& screens);
/// The program as a whole to the task bar: every shown window minimised, ApplicationMinimized set.
void MinimizeApplication();
/// Every minimised window of the program shown again, ApplicationMinimized cleared.
void RestoreApplication();
/// The window the user works in made active: the modal one on top, else the main window.
void BringApplicationForward();
/// The instance number of this running copy: the copies found (this one included), or
/// the first program argument when it is a whole number above 0.
int ResolveInstanceNumber(int copiesFound, const QStringList& arguments);
/// The default wide-area server written by "WAN Server 1 > Default".
inline constexpr const char* DefaultWanServer1Host = "localhost";
inline constexpr const char* DefaultWanServer2Host = "10.0.0.99";
/// The support address of the "Tech Support" entries.
inline constexpr const char* TechSupportAddress = "support@qvn.local";

// ---- Settings read by the login window (here so that every reader applies the same rule) ----

/// "ScreenZoomFactor": empty counts as 110; outside 100..200 or not a number, 110 is
/// stored in its place.  Returns the percent.
int ReadScreenZoomSetting();
/// Loads the settings store into the session and into the menus of every base form.
void LoadSettingsMenus();
/// Runs the installed SetMenu (or LoadSettingsMenus).
void RunSetMenu();
/// What a font choice stores: a name holding "@" or empty becomes "Arial" at size 8; a
/// size below 8 becomes 8.  Writes the three screen-font values.
void StoreScreenFont(QString name, int size, bool bold);
/// Whether an answer typed for a numeric setting may be stored: a number in the program's
/// fixed format (a whole number when `whole`) from `min` to `max`.  Otherwise a message
/// names the setting, the refused text and the value that stays (`kept`), and the caller
/// writes nothing.
bool AcceptNumberSetting(const QString& setting, const QString& answer, const QString& kept,
                         double min, double max, bool whole);

// ---- Restart hand-over ----
//
// A restart hands the user name and password to the next process through the settings
// value "DT MIN" (scrambled, emptied by the next process at once), never on the command
// line where other local users could read them.  The value also says which kind of
// restart wrote it, so that only the restart of a minimised program starts minimised.

enum TRestartKind { rkNone = 0, rkMinimised = 1, rkZoom = 2 };
struct TRestartCredentials {
    TRestartKind Kind = rkNone;
    QString UserName;
    QString Password;
};
/// Writes "DT MIN" for the next process.
void HandOverRestartCredentials(TRestartKind kind, const QString& userName, const QString& password);
/// Reads and empties "DT MIN".  A value without a kind (older programs) is a minimised
/// restart; an unreadable one gives rkNone.
TRestartCredentials TakeRestartCredentials();
/// The arguments of the next process: this process's command line `own` as it was given
/// (its switches, "IPAddress=" and "Port=" among them, so the next process reaches the same
/// server), without the marker and kind of the restart that started this process.  A
/// restart (kind not rkNone) puts the instance number, the restart marker and the kind in
/// front, in place of a leading instance number; rkNone keeps the command line as a fresh
/// start.
QStringList RestartArguments(TRestartKind kind, const QStringList& own = ProgramParameters());
/// Whether these program arguments are a restart's (RestartArguments).
bool IsRestartStart(const QStringList& arguments);
/// The restarts of the program (a zoom change, a lost connection, a rollback) go through
/// here: starts `program` (this process's own file when empty) with
/// RestartArguments(kind, own); returns whether it started.  The caller then ends this
/// process.
bool StartProgramAgain(TRestartKind kind, const QStringList& own = ProgramParameters(),
                       const QString& program = QString());
/// Hands the credentials over and starts the next process (shown normally unless kind is
/// rkMinimised); returns whether it started.  The caller then ends this process.
bool RestartProgram(TRestartKind kind, const QString& userName, const QString& password,
                    const QStringList& own = ProgramParameters());

class TFBase : public QDialog {
    Q_OBJECT
public:
    /// formName is the instance name ("FOrderDesk"): it picks the default size, marks the
    /// desks and names the form in messages.  With screenFontsAtCreation the form takes its
    /// screen font before any control is made, so that no control is made in the
    /// construction font only to be changed and measured again at the first showing (for a
    /// form that also sets FontsBeforeFirstShow).  FormCreate then gives every control its
    /// screen font (the grids' and the status bar's own sizes too), so that the first
    /// showing changes no font.
    explicit TFBase(const QString& formName, QWidget* parent = nullptr, bool screenFontsAtCreation = false);
    ~TFBase() override;

    // ---- Controls ----
    QMenuBar* MainMenu;
    QFrame* PToolBar;
    TColorSpeedButton* BtName;
    TColorSpeedButton* BtInsert;
    TColorSpeedButton* BtDelete;
    TColorSpeedButton* BtPost;
    TColorSpeedButton* BtCancel;
    TColorSpeedButton* BtPrint;
    TColorSpeedButton* BtCreateRecipes;
    QFrame* BtComment;
    QLabel* LComment1;
    QLabel* LComment2;
    TColorSpeedButton* BtClose;
    TPageControl* PageControl;
    TStatusBar* StatusBar;
    QLabel* StaticInUseByUser;
    TPopupMenu* PopupOthers;
    TMenuItem* PopUpWholeSalers;
    QTimer* TimerCheckIfTicketLocked;

    // ---- Settings menus ----
    // The menu bar's titles (MenuConnection, MenuZoomPercentage, MenuReports, MenuPrinter,
    // MenuHelp) are made with the form; the entries under them only by EnsureMainMenuItems.
    QMenu* MenuConnection = nullptr;
    QMenu* MenuWANServer1 = nullptr;
    QAction* MenuWANServer1Default = nullptr;
    QAction* MenuWANServer1DefaultText = nullptr;
    QMenu* MenuWANServer2 = nullptr;
    QAction* MenuWANServer2Default = nullptr;
    QAction* MenuWANServer2DefaultText = nullptr;
    QAction* MenuLANServer = nullptr;
    QAction* MenuHTTP80 = nullptr;
    QAction* MenuRAW81 = nullptr;
    QMenu* MenuSendEmailViaMSOutLook = nullptr;
    QAction* MenuSendEmailViaMSOutLookYes = nullptr;
    QAction* MenuSendEmailViaMSOutLookNo = nullptr;
    QMenu* OutgoingMailSMTP = nullptr;
    QAction* MenuSMTP = nullptr;
    QMenu* SMTPUserId = nullptr;
    QAction* MenuUserId = nullptr;
    QMenu* SMTPPort = nullptr;
    QAction* MenuSMTPPort = nullptr;
    QMenu* SMTPAuth = nullptr;
    QAction* MenuAuthNone = nullptr;
    QAction* MenuAuthPlain = nullptr;
    QAction* MenuAuthLogin = nullptr;
    QAction* MenuMD5Auth = nullptr;
    QAction* MenuSMTPPassword = nullptr;
    QMenu* MenuLogo = nullptr;
    QAction* MenuLogoDir = nullptr;
    QAction* MenuRefreshLogos = nullptr;
    QMenu* MenuTallyvaneLogo = nullptr;
    QAction* MenuTallyvaneLogoFile = nullptr;
    QAction* MenuTallyvaneLogoDisable = nullptr;
    QAction* MemoClearQVNStartupCoordinates = nullptr;
    QMenu* MenuZoomPercentage = nullptr;
    QAction* MenuZoomFactor = nullptr;
    QMenu* MenuFullRepaint = nullptr;
    QAction* MenuFullRepaintNo = nullptr;
    QAction* MenuFullRepaintYes = nullptr;
    QAction* MenuScreenFontNameValue = nullptr;
    QAction* MenuScreenFontArial = nullptr;
    QAction* MenuScreenFontCalibri = nullptr;
    QMenu* MenuGradientButtons = nullptr;
    QAction* MenuGradientButtonsNo = nullptr;
    QAction* MenuGradientButtonsYes = nullptr;
    QMenu* MenuRowLines = nullptr;
    QAction* MenuRowLinesYes = nullptr;
    QAction* MenuRowLinesNo = nullptr;
    QMenu* MenuAlternatingRowColoring = nullptr;
    QAction* MenuAlternatingRowColoringNo = nullptr;
    QAction* MenuAlternatingRowColoringYes = nullptr;
    QAction* MenuRowstoReturnCount = nullptr;
    QMenu* MenuOtherSuppliersPopUp = nullptr;
    QAction* MenuOtherSuppliersPopUpYes = nullptr;
    QAction* MenuOtherSuppliersPopUpNo = nullptr;
    QMenu* MenuReports = nullptr;
    QAction* MenuReports_Fit = nullptr;
    QAction* MenuReports_Zoom = nullptr;
    QMenu* MenuScrollReportsSelection = nullptr;
    QAction* MenuScrollReportsSelectionYes = nullptr;
    QAction* MenuScrollReportsSelectionNo = nullptr;
    QMenu* MenuPrinter = nullptr;
    QMenu* MenuPrintInColor = nullptr;
    QAction* MenuPrintInColorYes = nullptr;
    QAction* MenuPrintInColorNo = nullptr;
    QAction* MenuTicketPrintFontName = nullptr;
    QMenu* MenuPrintMSDSPDFwithDialog = nullptr;
    QAction* MenuPrintMSDSPDFwithDialogYes = nullptr;
    QAction* MenuPrintMSDSPDFwithDialogNo = nullptr;
    QAction* MenuPrinterStatus = nullptr;
    QAction* MenuTopMargin = nullptr;
    QAction* MenuBottomMargin = nullptr;
    QAction* MenuLeftMargin = nullptr;
    QAction* MenuRightMargin = nullptr;
    QMenu* MenuHelp = nullptr;
    QAction* MenuHelpCaption = nullptr;

    // ---- State ----
    /// The form's colour (black), also the toolbar's.
    QColor Color = Qt::black;
    bool IsDeskForm = false;
    /// The ticket list whose lock state the in-use indicator shows (not owned).
    TDataSet* WatchedTicketList = nullptr;
    /// The form's own client datasets, in component order.
    TCachedDataSetList ClientDataSets;
    /// Forms that keep their place set this: closing writes the position values.
    bool SavesPosition = false;
    /// The saved place read by FormCreate, applied when the form is first shown.
    std::optional<QPoint> SavedPosition() const { return FSavedPosition; }

    // ---- Handlers (every descendant calls these first) ----
    virtual void FormCreate();
    virtual void FormShow();
    virtual void FormActivate();
    virtual void FormClose();
    /// False (and the pending message shown) while changes are pending.
    virtual bool FormCloseQuery();
    virtual void FormKeyPress(TKeyInfo& key);
    virtual void FormKeyDown(TKeyInfo& key);
    virtual void BtPostClick();
    virtual void BtCancelClick();
    virtual void BtInsertClick() {}
    virtual void BtDeleteClick();
    virtual void BtPrintClick();
    virtual void BtCreateRecipesClick() {}
    virtual void BtCloseClick();
    /// The print queue's entry of a ticket desk: prints, unattended and without showing the
    /// form, the ticket whose key is in PrintQueueTicketUniqueNum.  True when the desk found
    /// the ticket and ran its print path; the base form prints nothing and returns false.
    virtual bool PrintQueue(QWidget* menu);
    void StatusBarClick();
    void PageControlChanging(bool& allowChange);

    /// Applies the data module's, then the form's pending changes; a database error stops
    /// the run, is shown once and sets SQLErrorRaised.
    void DoApplyUpdates();
    /// Runs `store` (changes sent to the server) as DoApplyUpdates runs the pending ones.
    void StoreShowingError(const std::function<void()>& store);
    /// Discards every pending change; never reports errors.
    void DoCancelUpdates();
    bool NeedToPost() const;
    bool MsgNeedToPost();
    /// True while the show handler runs; a close asked for then is taken once it is over.
    bool FormShowing() const { return FInShow; }


    // ---- Ticket in-use locks (FBaseLocks.cpp) ----
    /// Data-change handler of a desk's ticket-list source: shows or hides the indicator.
    void OrdersDataChange(TDataSource* Sender, TField* Field);
    /// "  Another User: <name> is editing this ticket <ticket>  ", right of the tabs; the
    /// 2-second re-read starts.  Nothing for an empty name.
    void ShowInUseByUser(const QString& UserName, const QString& TicketId);
    void TimerCheckIfTicketLockedTimer();
    void StaticInUseByUserDblClick();
    /// Offers the hand-over (coded message 202); true when the row is held by someone.
    bool DoYouWantToUnLock();
    /// After the server refused an operation because another user holds the ticket:
    /// the indicator from LastServerError ("USER: <name> IS EDITING ... THIS TICKET <t>.").
    void ThinDBRaisedAnAnotherUserException();
    /// Releases every lock of this connection; errors are ignored.
    void UnLockTickets();
    /// The holder's side of a hand-over: tells the user, then closes the windows back to
    /// the desk.  A second call while one runs is ignored.
    void Walk_Back_User_OnLocked(const QString& Text);
    /// Sends the coded message (the socket's SendCodedMessage); tests replace it.
    static inline std::function<void(int, const QString&)> SendCodedMessageHook;

    // ---- Toolbar, mud company, settings menus ----
    void AdJustToolBar();
    /// The session's mud company and warehouse options from the chosen rows.
    void SetMudName(TDataSet* mudCompanies, TDataSet* warehouses);
    /// The same with the data module's ThinMudCompanies and ThinWarehouses.
    void SetMudName();
    /// This form's menu items from the settings store (part of SetMenu).
    void LoadMenuFromSettings();
    /// Makes the entries of the settings menus unless made: when one of the menu bar's
    /// menus is first opened, or code needs them.  They come with the state the form's
    /// create, show and settings gave the others; a form whose menus are never opened
    /// never makes them.
    void EnsureMainMenuItems();
    bool MainMenuItemsBuilt() const { return FMainMenuItemsBuilt; }

    void MenuHTTP80Click();
    void MenuRAW81Click();
    void MenuWANServer1DefaultClick();
    void MenuWANServer1DefaultTextClick();
    void MenuWANServer2DefaultClick();
    void MenuWANServer2DefaultTextClick();
    void MenuLANServerClick();
    void MenuSendEmailViaMSOutLookYesClick();
    void MenuSendEmailViaMSOutLookNoClick();
    void MenuSMTPClick();
    void MenuUserIdClick();
    void MenuSmtpPortClick();
    void MenuSMTPPasswordClick();
    void MenuAuthNoneClick();
    void MenuAuthPlainClick();
    void MenuAuthLoginClick();
    void MenuMD5AuthClick();
    void MenuLogoDirClick();
    void MenuRefreshLogosClick();
    void MenuTallyvaneLogoFileClick();
    /// The part of MenuTallyvaneLogoFileClick after the picture dialog.
    void TallyvaneLogoChosen(const QString& fileName);
    void MenuTallyvaneLogoDisableClick();
    void MemoClearQVNStartupCoordinatesClick();
    void MenuZoomFactorClick();
    void MenuFullRepaintNoClick();
    void MenuFullRepaintYesClick();
    void MenuScreenFontArialClick();
    void MenuScreenFontCalibriClick();
    void MenuScreenFontNameValueClick();
    void MenuGradientButtonsNoClick();
    void MenuGradientButtonsYesClick();
    void MenuRowLinesYesClick();
    void MenuRowsLInesNoClick();
    void MenuAlternatingRowColoringNoClick();
    void MenuAlternatingRowColoringYesClick();
    void MenuRowstoReturnClick();
    void MenuOtherSuppliersPopUpYesClick();
    void MenuOtherSuppliersPopUpNoClick();
    void MenuReports_FitClick();
    void MenuReports_ZoomClick();
    void MenuScrollReportsSelectionYesClick();
    void MenuScrollReportsSelectionNoClick();
    void MenuPrintInColorYesClick();
    void MenuPrintInColorNoClick();
    void MenuPrintMSDSPDFwithDialogYesClick();
    void MenuPrintMSDSPDFwithDialogNoClick();
    void MenuPrinterStatusClick();
    void MenuTopMarginClick();
    void MenuBottomMarginClick();
    void MenuLeftMarginClick();
    void RightRightMarginClick();
    void MenuInstantLookUpYesClick();
    void MenuInstantLookUpNoClick();
    void MenuReprintPopupEnabledClick();
    void MenuReprintPopupDisabledClick();
    void EmailToTechSupportClick();

    /// With FontsBeforeFirstShow the first showing applies the screen fonts before the
    /// window is polished and laid out, so that its first layout already measures them.
    void setVisible(bool visible) override;
    /// Set by a form whose controls were checked for it: a control with a style sheet
    /// keeps the font it had when first polished, which is then the screen font and no
    /// longer the construction font.
    bool FontsBeforeFirstShow = false;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    bool event(QEvent* e) override;
    void reject() override;
    /// Styles one control as FormCreate styles every control of the form.
    void TreatControl(QWidget* control);
    /// Whether the form has had its screen fonts (first activation, or before the first
    /// showing): controls made later take them only from then on, as the others did.
    bool ScreenFontsApplied() const { return FScreenFontsApplied; }
    /// Styles the controls made under `root` that are not in `before`, for controls built
    /// after FormCreate (a tab on first use): each is treated, and each new one whose parent
    /// is in `before` is zoomed, given the screen fonts when the form has had them, and
    /// shown as the form's others were.
    void StyleLateControls(QWidget* root, const QList<QWidget*>& before);

private:
    void BuildControls(bool screenFonts);
    void BuildMainMenu();
    void BuildMainMenuItems();
    /// What FormCreate and FormShow set on the menu entries, once they exist.
    void ApplyCreateStateToMenus();
    void ApplyShowStateToMenus();
    void ApplyOne(TCachedDataSetLink& link);
    void MarginClick(const QString& valueName, const QString& prompt);
    void WanServerTextClick(QAction* item, const QString& valueName, const QString& defaultHost);
    void CloseClientSocket(int port = 0);
    void ApplyFormScreenFonts();

    bool FCreated = false;
    bool FShownOnce = false;
    bool FMainMenuItemsBuilt = false;
    bool FFormShowRan = false;
    bool FSetupMenusShown = true;
    bool FScreenFontsApplied = false;
    bool FScreenFontsAtCreation = false;
    bool FInShowInUse = false;
    bool FInLockTimer = false;
    bool FInClose = false;
    bool FInShow = false;
    bool FCloseAfterShow = false;
    std::optional<QPoint> FSavedPosition;
};
