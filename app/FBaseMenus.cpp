// The settings menus every base form carries, the toolbar layout and the mud company's
// options.  Each menu entry writes one settings value and runs SetMenu, which reads every
// setting back, so a change on any window holds for the whole program at once.

#include "app/FBase.h"

#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/UsFormats.h"
#include "app/Utils.h"
#include "ThinNet/ThinClientSocket.h"
#include "platform/data/DataSet.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/InputBox.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>
#include <cmath>
#include <limits>

namespace {

// The form is the connection's context object, so the handler cannot run after the form is gone. A
// null handler makes an entry that only shows text, such as MenuHelpCaption.
QAction* item(QMenu* menu, const char* name, const QString& caption, TFBase* form, void (TFBase::*handler)())
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    if (handler) QObject::connect(a, &QAction::triggered, form, [form, handler] { (form->*handler)(); });
    return a;
}

// The menu and the action that stands for it in the parent get the same object name. Ticks and
// visibility of a submenu are set on that action, not on the QMenu.
QMenu* submenu(QMenu* parent, const char* name, const QString& caption)
{
    QMenu* m = parent->addMenu(caption);
    m->setObjectName(name);
    m->menuAction()->setObjectName(name);
    return m;
}

// Checkable is set first because only a checkable action shows a tick. Qt toggles such an action
// by itself when it is clicked, so the tick is right again only after LoadMenuFromSettings has set
// it from the stored value.
void check(QAction* a, bool on)
{
    a->setCheckable(true);
    a->setChecked(on);
}

// Only an exact "T" is on; a missing setting reads as off. Settings that are on by default, such
// as FullRepaint and SuppliersPopUp, are therefore tested with != "F" instead of through this
// function.
bool flag(const char* name) { return ReadRegistryString(name) == "T"; }

// Halves away from zero, as the toolbar's sizes are rounded.
int zoomed(int n) { return int(std::lround(double(n) * ScreenZoom / 100.0)); }

// One star for each character, so the menu shows the password's length but not its text.
QString maskedPassword(const QString& text) { return QString(text.size(), QChar('*')); }

}  // namespace

void TFBase::BuildMainMenu()
{
    // Only the titles: the entries (some thirty submenus, each a window) are made when a
    // menu is first opened, so a form whose menus no one opens does not pay for them.
    // Hidden from users without the setup menus already here: hiding them from the shown
    // bar at FormShow lays the bar out once per menu.
    const bool shown = !QVN_Login().HideSetupMenus;
    // All five titles are connected to the same builder, so whichever menu is opened first fills
    // the entries of all of them.
    auto top = [this, shown](const char* name, const QString& title) {
        auto* m = new QMenu(title, MainMenu);
        m->setObjectName(name);
        m->menuAction()->setVisible(shown);
        MainMenu->addMenu(m);
        connect(m, &QMenu::aboutToShow, this, [this] { EnsureMainMenuItems(); });
        return m;
    };
    MenuConnection = top("MenuConnection", tr("Connection"));
    MenuZoomPercentage = top("MenuZoomPercentage", tr("Zoom %"));
    MenuReports = top("MenuReports", tr("Reports"));
    MenuPrinter = top("MenuPrinter", tr("Printer Setup"));
    MenuHelp = top("MenuHelp", tr("Tech Support"));
}

// Can be called any number of times; the work is done once. Handlers that touch their own entries
// call it first, because they can run on a form whose menus were never opened and whose entry
// pointers are not set yet.
void TFBase::EnsureMainMenuItems()
{
    if (FMainMenuItemsBuilt) return;
    // Set before the loading below, since LoadMenuFromSettings looks at this flag and would
    // otherwise take its short path and leave the new entries without values.
    FMainMenuItemsBuilt = true;
    BuildMainMenuItems();
    // Before the form's create nothing has been loaded into any entry: FormCreate will.
    if (FCreated) {
        ApplyCreateStateToMenus();
        LoadMenuFromSettings();
    }
    // On a form that is already on screen the show step has passed, so its effect on the menus is
    // applied now, after the settings are loaded.
    if (FFormShowRan) ApplyShowStateToMenus();
}

// Makes the entries without ticks or values. One made with an empty caption and a handler displays
// a stored value, which LoadMenuFromSettings fills in; a new entry of that kind needs a line there
// too.
void TFBase::BuildMainMenuItems()
{
    QMenu* conn = MenuConnection;
    QMenu* tcp = submenu(conn, "MenuTCPIPSetup", "TCPIP Setup");
    QMenu* ip = submenu(tcp, "MenuIPConnections", "IP Connections");
    MenuWANServer1 = submenu(ip, "MenuWANServer1", "WAN Server 1");
    // "Default" puts the built-in host back, while the entry below it shows the address in use for
    // this slot and asks for another when clicked.
    MenuWANServer1Default = item(MenuWANServer1, "MenuWANServer1Default", "Default", this, &TFBase::MenuWANServer1DefaultClick);
    MenuWANServer1DefaultText = item(MenuWANServer1, "MenuWANServer1DefaultText", QString(), this, &TFBase::MenuWANServer1DefaultTextClick);
    MenuWANServer2 = submenu(ip, "MenuWANServer2", "WAN Server 2");
    MenuWANServer2Default = item(MenuWANServer2, "MenuWANServer2Default", "Default", this, &TFBase::MenuWANServer2DefaultClick);
    MenuWANServer2DefaultText = item(MenuWANServer2, "MenuWANServer2DefaultText", QString(), this, &TFBase::MenuWANServer2DefaultTextClick);
    MenuLANServer = item(ip, "MenuLANServer", "LAN Server", this, &TFBase::MenuLANServerClick);
    QMenu* port = submenu(tcp, "MenuPort", "Port");
    MenuHTTP80 = item(port, "MenuHTTP80", "HTTP 80", this, &TFBase::MenuHTTP80Click);
    MenuRAW81 = item(port, "MenuRAW81", "RAW 81", this, &TFBase::MenuRAW81Click);
    MenuSendEmailViaMSOutLook = submenu(conn, "MenuSendEmailViaMSOutLook", "Send Email via MS Outlook < 2010 or alike");
    MenuSendEmailViaMSOutLookYes = item(MenuSendEmailViaMSOutLook, "MenuSendEmailViaMSOutLookYes", "Yes", this, &TFBase::MenuSendEmailViaMSOutLookYesClick);
    MenuSendEmailViaMSOutLookNo = item(MenuSendEmailViaMSOutLook, "MenuSendEmailViaMSOutLookNo", "No", this, &TFBase::MenuSendEmailViaMSOutLookNoClick);
    // This submenu and the three SMTP ones after it are hidden together by LoadMenuFromSettings
    // while mail goes through Outlook.
    OutgoingMailSMTP = submenu(conn, "OutgoingMailSMTP", "Outgoing Mail (SMTP) Server");
    MenuSMTP = item(OutgoingMailSMTP, "MenuSMTP", QString(), this, &TFBase::MenuSMTPClick);
    SMTPUserId = submenu(conn, "SMTPUserId", "SMTP Your Email Address");
    MenuUserId = item(SMTPUserId, "MenuUserId", QString(), this, &TFBase::MenuUserIdClick);
    SMTPPort = submenu(conn, "SMTPPort", "SMTP Port");
    MenuSMTPPort = item(SMTPPort, "MenuSMTPPort", QString(), this, &TFBase::MenuSmtpPortClick);
    SMTPAuth = submenu(conn, "SMTPAuth", "SMTP Authentification");
    MenuAuthNone = item(SMTPAuth, "MenuAuthNone", "None", this, &TFBase::MenuAuthNoneClick);
    MenuAuthPlain = item(SMTPAuth, "MenuAuthPlain", "Plain", this, &TFBase::MenuAuthPlainClick);
    MenuAuthLogin = item(SMTPAuth, "MenuAuthLogin", "Login", this, &TFBase::MenuAuthLoginClick);
    MenuMD5Auth = item(SMTPAuth, "MenuMD5Auth", "MD5", this, &TFBase::MenuMD5AuthClick);
    QMenu* pw = submenu(SMTPAuth, "MenuAuthPassword", "Athentification Password");
    MenuSMTPPassword = item(pw, "MenuSMTPPassword", QString(), this, &TFBase::MenuSMTPPasswordClick);
    MenuLogo = submenu(conn, "MenuLogo", "QVN Logo Folder");
    MenuLogoDir = item(MenuLogo, "MenuLogoDir", QString(), this, &TFBase::MenuLogoDirClick);
    MenuRefreshLogos = item(MenuLogo, "MenuRefreshLogos", "Refresh Logos", this, &TFBase::MenuRefreshLogosClick);
    MenuTallyvaneLogo = submenu(conn, "MenuTallyvaneLogo", "Tallyvane Logo");
    MenuTallyvaneLogoFile = item(MenuTallyvaneLogo, "MenuTallyvaneLogoFile", QString(), this, &TFBase::MenuTallyvaneLogoFileClick);
    MenuTallyvaneLogoDisable = item(MenuTallyvaneLogo, "MenuTallyvaneLogoDisable", "Disable", this, &TFBase::MenuTallyvaneLogoDisableClick);
    MemoClearQVNStartupCoordinates = item(conn, "MemoClearQVNStartupCoordinates", "Clear QVN Startup Coordinates", this, &TFBase::MemoClearQVNStartupCoordinatesClick);

    QMenu* zoom = submenu(MenuZoomPercentage, "MenuScreenZoom", "Screen Zoom");
    MenuZoomFactor = item(zoom, "MenuZoomFactor", QString(), this, &TFBase::MenuZoomFactorClick);
    MenuFullRepaint = submenu(MenuZoomPercentage, "MenuFullRepaint", "Screen Full Repaint");
    MenuFullRepaintNo = item(MenuFullRepaint, "MenuFullRepaintNo", "No", this, &TFBase::MenuFullRepaintNoClick);
    MenuFullRepaintYes = item(MenuFullRepaint, "MenuFullRepaintYes", "Yes", this, &TFBase::MenuFullRepaintYesClick);
    QMenu* font = submenu(MenuZoomPercentage, "MenuScreenFont", "Screen Font");
    MenuScreenFontNameValue = item(font, "MenuScreenFontNameValue", QString(), this, &TFBase::MenuScreenFontNameValueClick);
    MenuScreenFontArial = item(font, "MenuScreenFontArial", "Arial", this, &TFBase::MenuScreenFontArialClick);
    MenuScreenFontCalibri = item(font, "MenuScreenFontCalibri", "Calibri", this, &TFBase::MenuScreenFontCalibriClick);
    MenuGradientButtons = submenu(MenuZoomPercentage, "MenuGradientButtons", "Gradient Buttons");
    MenuGradientButtonsNo = item(MenuGradientButtons, "MenuGradientButtonsNo", "No", this, &TFBase::MenuGradientButtonsNoClick);
    MenuGradientButtonsYes = item(MenuGradientButtons, "MenuGradientButtonsYes", "Yes", this, &TFBase::MenuGradientButtonsYesClick);
    MenuRowLines = submenu(MenuZoomPercentage, "MenuRowLines", "Display Grid Row Lines");
    MenuRowLinesYes = item(MenuRowLines, "MenuRowLinesYes", "Yes", this, &TFBase::MenuRowLinesYesClick);
    MenuRowLinesNo = item(MenuRowLines, "MenuRowsLInesNo", "No", this, &TFBase::MenuRowsLInesNoClick);
    MenuAlternatingRowColoring = submenu(MenuZoomPercentage, "MenuAlternatingRowColoring", "Alternating Grid Row Coloring");
    MenuAlternatingRowColoringNo = item(MenuAlternatingRowColoring, "MenuAlternatingRowColoringNo", "No", this, &TFBase::MenuAlternatingRowColoringNoClick);
    MenuAlternatingRowColoringYes = item(MenuAlternatingRowColoring, "MenuAlternatingRowColoringYes", "Yes", this, &TFBase::MenuAlternatingRowColoringYesClick);
    QMenu* rows = submenu(MenuZoomPercentage, "MenuRowstoReturn", "Grid Rows to Display");
    MenuRowstoReturnCount = item(rows, "MenuRowstoReturnCount", QString(), this, &TFBase::MenuRowstoReturnClick);
    MenuOtherSuppliersPopUp = submenu(MenuZoomPercentage, "MenuOtherSuppliersPopUp", "Other Suppliers PopUp");
    MenuOtherSuppliersPopUpYes = item(MenuOtherSuppliersPopUp, "MenuOtherSuppliersPopUpYes", "Yes", this, &TFBase::MenuOtherSuppliersPopUpYesClick);
    MenuOtherSuppliersPopUpNo = item(MenuOtherSuppliersPopUp, "MenuOtherSuppliersPopUpNo", "No", this, &TFBase::MenuOtherSuppliersPopUpNoClick);

    MenuReports_Fit = item(MenuReports, "MenuReports_Fit", "Fit Screen", this, &TFBase::MenuReports_FitClick);
    MenuReports_Zoom = item(MenuReports, "MenuReports_Zoom", "Zoomed In 100%", this, &TFBase::MenuReports_ZoomClick);
    MenuScrollReportsSelection = submenu(MenuReports, "MenuScrollReportsSelection", "Scroll Reports Selection");
    MenuScrollReportsSelectionYes = item(MenuScrollReportsSelection, "MenuScrollReportsSelectionYes", "Yes", this, &TFBase::MenuScrollReportsSelectionYesClick);
    MenuScrollReportsSelectionNo = item(MenuScrollReportsSelection, "MenuScrollReportsSelectionNo", "No", this, &TFBase::MenuScrollReportsSelectionNoClick);

    MenuPrintInColor = submenu(MenuPrinter, "MenuPrintInColor", "Print in Color");
    MenuPrintInColorYes = item(MenuPrintInColor, "MenuPrintInColorYes", "Yes", this, &TFBase::MenuPrintInColorYesClick);
    MenuPrintInColorNo = item(MenuPrintInColor, "MenuPrintInColorNo", "No", this, &TFBase::MenuPrintInColorNoClick);
    QMenu* tf = submenu(MenuPrinter, "MenuTicketPrintFont", "Ticket Print Font ");
    MenuTicketPrintFontName = item(tf, "MenuTicketPrintFontName", QString(), this, nullptr);
    MenuPrintMSDSPDFwithDialog = submenu(MenuPrinter, "MenuPrintMSDSPDFwithDialog", "Print MSDS PDF with dialog");
    MenuPrintMSDSPDFwithDialogYes = item(MenuPrintMSDSPDFwithDialog, "MenuPrintMSDSPDFwithDialogYes", "Yes", this, &TFBase::MenuPrintMSDSPDFwithDialogYesClick);
    MenuPrintMSDSPDFwithDialogNo = item(MenuPrintMSDSPDFwithDialog, "MenuPrintMSDSPDFwithDialogNo", "No", this, &TFBase::MenuPrintMSDSPDFwithDialogNoClick);
    MenuPrinterStatus = item(MenuPrinter, "MenuPrinterStatus", "Printer Status", this, &TFBase::MenuPrinterStatusClick);
    MenuTopMargin = item(MenuPrinter, "MenuTopMargin", "Top Margin in Inches", this, &TFBase::MenuTopMarginClick);
    MenuBottomMargin = item(MenuPrinter, "MenuBottomMargin", "Bottom Margin in Inches", this, &TFBase::MenuBottomMarginClick);
    MenuLeftMargin = item(MenuPrinter, "MenuLeftMargin", "Left Margin in Inches", this, &TFBase::MenuLeftMarginClick);
    MenuRightMargin = item(MenuPrinter, "MenuRightMargin", "Right Margin on Inches", this, &TFBase::RightRightMarginClick);

    // A disabled entry used as a heading: it can be read but not chosen.
    MenuHelpCaption = item(MenuHelp, "MenuHelpCaption", "Tallyvane", this, nullptr);
    MenuHelpCaption->setEnabled(false);
    MenuHelp->addSeparator();
    // The three mail entries share one handler, which opens the same address for each; the choice
    // is not passed on to the message.
    item(MenuHelp, "EmailToTechSupport", "Email Tech Support", this, &TFBase::EmailToTechSupportClick);
    item(MenuHelp, "EmailProblemReport", "Email a Problem Report", this, &TFBase::EmailToTechSupportClick);
    item(MenuHelp, "EmailSuggestion", "Email a Suggestion", this, &TFBase::EmailToTechSupportClick);
}

// ---- Settings into the menus and the session ----

int ReadScreenZoomSetting()
{
    // Settles the stored zoom before it is used. Blank, non-numeric or outside 100 to 200 becomes
    // 110: "95" and "abc" are both stored back as "110", while " 125 " is kept as "125". Both ends
    // of the range are accepted.
    QString text = ReadRegistryString("ScreenZoomFactor").trimmed();
    if (text.isEmpty()) text = "110";
    bool ok = false;
    const int percent = text.toInt(&ok);
    if (!ok || percent < 100 || percent > 200) WriteRegistryString("ScreenZoomFactor", "110");
    else WriteRegistryString("ScreenZoomFactor", text);
    // Taken from the store and not from the checked number, so the running zoom and the setting
    // agree from here on.
    ScreenZoom = ReadRegistryString("ScreenZoomFactor").toInt();
    return ScreenZoom;
}

// Copies stored settings into this form's entries and writes no menu choice back. Until
// EnsureMainMenuItems has run only the titles exist, so nothing above the early return may touch
// an entry.
void TFBase::LoadMenuFromSettings()
{
    // The title shows the zoom the program is running with, while MenuZoomFactor below shows the
    // stored one. The two differ between a change of the setting and the restart that applies it.
    MenuZoomPercentage->setTitle("Zoom " + QString::number(ScreenZoom) + "%");
    if (!FMainMenuItemsBuilt) {
        // The logos folder's default is stored as when the entry shows it.
        ResolveOutputFolder(ReadRegistryString("ZandorLogosPath"), 1);
        return;
    }
    MenuLogoDir->setText(ResolveOutputFolder(ReadRegistryString("ZandorLogosPath"), 1));
    MenuSMTP->setText(ReadRegistryString("ZandorSMTP"));
    MenuUserId->setText(ReadRegistryString("ZandorUserId"));
    MenuSMTPPassword->setText(maskedPassword(ReadRegistryString("ZandorAuthPassword")));
    bool ok = false;
    // An unreadable port is shown as 25. This is for display only; the stored text is not
    // corrected here.
    int smtpPort = ReadRegistryString("ZandorSMTPPort").trimmed().toInt(&ok);
    if (!ok) smtpPort = 25;
    MenuSMTPPort->setText(QString::number(smtpPort));
    const QString auth = ReadRegistryString("ZandorSMTPAuth");
    // The stored values are the digits the four handlers write. With nothing stored, none of the
    // four is ticked.
    check(MenuAuthNone, auth == "0");
    check(MenuAuthPlain, auth == "1");
    check(MenuAuthLogin, auth == "2");
    check(MenuMD5Auth, auth == "3");
    MenuZoomFactor->setText(ReadRegistryString("ScreenZoomFactor"));

    // "Server" is the host in use; "Server 1" and "Server 2" are the two remembered addresses. A
    // submenu is ticked when its address is the one in use, so both are ticked if both slots hold
    // the same host.
    const QString server = ReadRegistryString("Server");
    const QString server1 = ReadRegistryString("Server 1");
    const QString server2 = ReadRegistryString("Server 2");
    MenuWANServer1DefaultText->setText(server1);
    MenuWANServer2DefaultText->setText(server2);
    check(MenuWANServer1->menuAction(), server == server1);
    check(MenuWANServer2->menuAction(), server == server2);
    check(MenuLANServer, server == "127.0.0.1");
    // Needs two things: this slot is in use and still holds the built-in host. With another
    // address typed in, the submenu stays ticked but its Default entry does not.
    check(MenuWANServer1Default, server == server1 && server1 == DefaultWanServer1Host);
    check(MenuWANServer2Default, server == server2 && server2 == DefaultWanServer2Host);
    const QString port = ReadRegistryString("ServerPort");
    check(MenuRAW81, port == "81");
    check(MenuHTTP80, port == "80");

    MenuScreenFontNameValue->setText(ReadRegistryString("MenuScreenFontNameValue"));
    check(MenuScreenFontNameValue, true);
    // For a Yes/No choice the tick goes on the submenu's own title, and the Yes and No entries
    // inside carry none. The lines below follow the same pattern.
    check(MenuPrintInColor->menuAction(), flag("PrintInColor"));
    check(MenuPrintMSDSPDFwithDialog->menuAction(), flag("PrintMSDSPDFwithDialog"));
    check(MenuFullRepaint->menuAction(), ReadRegistryString("FullRepaint") != "F");
    check(MenuPrinterStatus, true);
    MenuPrinterStatus->setEnabled(false);
    MenuPrinterStatus->setVisible(false);
    // Blank means the lines are shown: the Yes handler stores an empty string and the No handler
    // stores "F".
    check(MenuRowLines->menuAction(), ReadRegistryString("DisplayRows").isEmpty());
    const bool viaMail = flag("SendEmailViaMSOutLook");
    check(MenuSendEmailViaMSOutLook->menuAction(), viaMail);
    for (QMenu* m : {OutgoingMailSMTP, SMTPUserId, SMTPPort, SMTPAuth}) m->menuAction()->setVisible(!viaMail);
    const QString rows = ReadRegistryString("Rows_To_Return");
    // "-1" and blank both mean no limit and are shown as ALL, the same word MenuRowstoReturnClick
    // accepts as an answer.
    MenuRowstoReturnCount->setText(rows == "-1" || rows.isEmpty() ? QStringLiteral("ALL") : rows);
    check(MenuOtherSuppliersPopUp->menuAction(), ReadRegistryString("SuppliersPopUp") != "F");
    check(MenuGradientButtons->menuAction(), false);
    MenuGradientButtons->menuAction()->setVisible(false);
    // Anything other than FITSCREEN, including a setting never written, counts as zoomed, so
    // exactly one of the two entries is ticked.
    const bool fit = ReadRegistryString("Reports") == "FITSCREEN";
    check(MenuReports_Fit, fit);
    check(MenuReports_Zoom, !fit);
    check(MenuScrollReportsSelection->menuAction(), flag("ScrollReportsSelection"));
    check(MenuAlternatingRowColoring->menuAction(), flag("MenuAlternatingRowColoring"));
    const bool logo = flag("QVNLogoChecked");
    check(MenuTallyvaneLogo->menuAction(), logo);
    // More than a label: MenuTallyvaneLogoDisableClick compares this caption with "Disable" to
    // decide which way to switch. A changed or translated text here must be changed there as well.
    MenuTallyvaneLogoDisable->setText(logo ? "Disable" : "Enable");
    MenuTallyvaneLogoFile->setText(ReadRegistryString("QVNLogo"));
}

// Works in three stages whose order matters: missing defaults are stored, the session's fields are
// filled from the store, and then every open form reloads its menus from the same store.
void LoadSettingsMenus()
{
    // Lives until the function returns, so it spans all the reads and writes below, the forms' own
    // loading included.
    const TSettingsBatch batch;
    // Defaults are stored before anything reads them.
    ResolveOutputFolder(ReadRegistryString("ZandorTicketsPath"), 2);
    ResolveOutputFolder(ReadRegistryString("ZandorReportsPath"), 3);
    // The menus compare "Server" with these two slots, so both are given a host before any form
    // loads.
    if (ReadRegistryString("Server 1").trimmed().isEmpty()) WriteRegistryString("Server 1", DefaultWanServer1Host);
    if (ReadRegistryString("Server 2").trimmed().isEmpty()) WriteRegistryString("Server 2", DefaultWanServer2Host);
    // Name and size are defaulted as a pair. A size stored without a name is replaced as well.
    if (ReadRegistryString("MenuScreenFontNameValue").trimmed().isEmpty()) {
        WriteRegistryString("MenuScreenFontNameValue", "Arial");
        WriteRegistryString("MenuScreenFontSizeValue", "8");
    }
    ScreenFontName = ReadRegistryString("MenuScreenFontNameValue").trimmed();
    ApplyProgramFonts();
    WriteRegistryString("PrinterStatus", QString());
    // Only a setting that was never made gets the default; an "F" chosen from the menu is not
    // empty and stays.
    if (ReadRegistryString("SendEmailViaMSOutLook").isEmpty()) WriteRegistryString("SendEmailViaMSOutLook", "T");

    TQVN_Session& s = QVN_Login();
    // The session still holds the margins of the previous run. They are reset first because a
    // setting that has since been blanked assigns nothing in the loop below and would otherwise
    // keep its old margin.
    for (double* margin : {&s.LeftMargin, &s.TopMargin, &s.RightMargin, &s.BottomMargin}) *margin = 0.25;
    const std::pair<const char*, double*> margins[] = {
        {"LeftMargin", &s.LeftMargin}, {"TopMargin", &s.TopMargin},
        {"RightMargin", &s.RightMargin}, {"BottomMargin", &s.BottomMargin}};
    for (const auto& [name, field] : margins) {
        const QString v = ReadRegistryString(name);
        if (!v.trimmed().isEmpty()) *field = ParseFloatOr(v, 0.25);
    }
    bool ok = false;
    // On failure toInt gives 0, not the no-limit value, so a blank or unreadable setting is turned
    // into -1 explicitly.
    s.RowsToReturn = ReadRegistryString("Rows_To_Return").trimmed().toInt(&ok);
    if (!ok) s.RowsToReturn = -1;
    // With row lines shown, a stored 24 is used as 20, and 20 also becomes the fallback for an
    // unreadable answer in MenuRowstoReturnClick. The store is not changed, so the menu still
    // shows 24.
    if (ReadRegistryString("DisplayRows").isEmpty() && s.RowsToReturn == 24) {
        s.RowsToReturn = 20;
        s.DefaultRowsToReturn = 20;
    }
    s.PrinterStatusOn = true;
    s.PrintInColor = flag("PrintInColor");
    s.PrintMSDSWithDialog = flag("PrintMSDSPDFwithDialog");
    s.FullRepaint = ReadRegistryString("FullRepaint") != "F";
    AssignColourSet();

    // A copy: a form's menus never make or free forms, but the walk must not care.
    const QList<TFBase*> forms = BaseForms();
    for (TFBase* form : forms) form->LoadMenuFromSettings();
}

// A SetMenu service, when installed, takes the place of LoadSettingsMenus and is not run in
// addition to it. Handlers call this after writing, never before, because the settings are read
// back from the store.
void RunSetMenu()
{
    if (BaseFormServices().SetMenu) BaseFormServices().SetMenu();
    else LoadSettingsMenus();
}

// Names with '@' are the vertical-writing faces of Windows and are not wanted on screen; such a
// name, or a blank one, becomes Arial 8. The bold choice is kept even then.
void StoreScreenFont(QString name, int size, bool bold)
{
    if (name.contains('@') || name.trimmed().isEmpty()) {
        name = "Arial";
        size = 8;
    }
    // Also catches the -1 that QFont::pointSize returns for a font sized in pixels.
    if (size < 8) size = 8;
    WriteRegistryString("MenuScreenFontNameValue", name);
    WriteRegistryString("MenuScreenFontSizeValue", QString::number(size));
    WriteRegistryString("MenuScreenFontStyleValue", bold ? "Bold" : "Regular");
}

// Only judges the answer and tells the user; storing it is left to the caller, which must return
// on false. For Screen Zoom with "250" typed and "110" stored, the message says what is wanted and
// that the setting stays 110.
bool AcceptNumberSetting(const QString& setting, const QString& answer, const QString& kept,
                         double min, double max, bool whole)
{
    // Read back as the readers of each kind read it: whole numbers as integers.
    double value = 0;
    bool ok = false;
    // A whole-number setting must parse as an integer, so "110.5" is refused here instead of being
    // accepted and then misread by toInt later. Other settings go through the US number format.
    if (whole)
        value = double(answer.trimmed().toLongLong(&ok));
    else
        ok = UsParseFloat(answer.trimmed(), value);
    if (ok && value >= min && value <= max)
        return true;
    // The largest double as max means no upper limit, as MarginClick passes it. The message then
    // says "or more" instead of printing that huge number.
    const bool bounded = max < std::numeric_limits<double>::max();
    QString wanted = whole ? QStringLiteral("a whole number") : QStringLiteral("a number");
    if (bounded)
        wanted += " from " + UsFloatText(min) + " to " + UsFloatText(max);
    else
        wanted += " of " + UsFloatText(min) + " or more";
    ShowMessageBox(setting + ": '" + answer + "' is not " + wanted + ".\r" + setting + " stays " + kept + ".",
                   mtError, mbOK, 777);
    return false;
}

// ---- Handlers ----

void TFBase::CloseClientSocket(int port)
{
    if (!BaseFormSocket) return;
    BaseFormSocket->Close();
    if (port) BaseFormSocket->Port = port;
}

void TFBase::MenuHTTP80Click()
{
    CloseClientSocket(80);
    WriteRegistryString("ServerPort", "80");
    RunSetMenu();
}

void TFBase::MenuRAW81Click()
{
    CloseClientSocket();
    WriteRegistryString("ServerPort", "81");
    RunSetMenu();
}

// Writes the built-in host both to the slot and to "Server". LoadMenuFromSettings then finds them
// equal and ticks the submenu as well as its Default entry.
void TFBase::MenuWANServer1DefaultClick()
{
    EnsureMainMenuItems();  // the handler reads or writes its own entries
    CloseClientSocket();
    MenuWANServer1DefaultText->setText(DefaultWanServer1Host);
    WriteRegistryString("Server 1", DefaultWanServer1Host);
    WriteRegistryString("Server", DefaultWanServer1Host);
    RunSetMenu();
}

void TFBase::MenuWANServer2DefaultClick()
{
    EnsureMainMenuItems();  // the handler reads or writes its own entries
    CloseClientSocket();
    MenuWANServer2DefaultText->setText(DefaultWanServer2Host);
    WriteRegistryString("Server 2", DefaultWanServer2Host);
    WriteRegistryString("Server", DefaultWanServer2Host);
    RunSetMenu();
}

// Shared by both slots. Confirming the address unchanged still has an effect: it is written to
// "Server" too, so that slot becomes the one in use. A blank answer leaves both settings alone.
void TFBase::WanServerTextClick(QAction* item, const QString& valueName, const QString& defaultHost)
{
    CloseClientSocket();
    item->setText(InputBox("Enter Alternate IP Address", defaultHost, item->text()));
    const QString host = item->text().trimmed();
    if (host.isEmpty()) return;
    WriteRegistryString(valueName, host);
    WriteRegistryString("Server", host);
    RunSetMenu();
}

void TFBase::MenuWANServer1DefaultTextClick()
{
    EnsureMainMenuItems();
    WanServerTextClick(MenuWANServer1DefaultText, "Server 1", DefaultWanServer1Host);
}

void TFBase::MenuWANServer2DefaultTextClick()
{
    EnsureMainMenuItems();
    WanServerTextClick(MenuWANServer2DefaultText, "Server 2", DefaultWanServer2Host);
}

// Only "Server" changes. The two WAN addresses stay in their slots, so either can be chosen again
// later.
void TFBase::MenuLANServerClick()
{
    CloseClientSocket();
    WriteRegistryString("Server", "127.0.0.1");
    RunSetMenu();
}

namespace {
// The usual path of a menu choice: store the value, then have everything read back. The order
// matters, since RunSetMenu takes the value from the store and not from the caller.
void writeAndSetMenu(const char* name, const QString& value)
{
    WriteRegistryString(name, value);
    RunSetMenu();
}
}  // namespace

void TFBase::MenuSendEmailViaMSOutLookYesClick() { writeAndSetMenu("SendEmailViaMSOutLook", "T"); }
void TFBase::MenuSendEmailViaMSOutLookNoClick() { writeAndSetMenu("SendEmailViaMSOutLook", "F"); }

void TFBase::MenuSMTPClick()
{
    writeAndSetMenu("ZandorSMTP", InputBox("Outgoing Mail (SMTP)", "Server", ReadRegistryString("ZandorSMTP")));
}

void TFBase::MenuUserIdClick()
{
    writeAndSetMenu("ZandorUserId", InputBox("SMTP UserId", "UserId", ReadRegistryString("ZandorUserId")));
}

// The number offered is also the one the refusal names as staying. Answers from 1 to 65535, the
// usable TCP ports, are stored; "0", "70000" or "abc" gives the message and writes nothing.
void TFBase::MenuSmtpPortClick()
{
    bool ok = false;
    int port = ReadRegistryString("ZandorSMTPPort").trimmed().toInt(&ok);
    if (!ok) port = 25;
    const QString shown = QString::number(port);
    const QString answer = InputBox("SMTP Port", "Port", shown);
    if (!AcceptNumberSetting("SMTP Port", answer, shown, 1, 65535, true)) return;
    writeAndSetMenu("ZandorSMTPPort", answer);
}

void TFBase::MenuSMTPPasswordClick()
{
    // Typed hidden and never written anywhere but the store (which only the user can read).
    writeAndSetMenu("ZandorAuthPassword",
                    PasswordBox("SMTP Auth Password", "Password", ReadRegistryString("ZandorAuthPassword")));
}

// These digits are compared as text in LoadMenuFromSettings, so a changed or added value needs its
// line there.
void TFBase::MenuAuthNoneClick() { writeAndSetMenu("ZandorSMTPAuth", "0"); }
void TFBase::MenuAuthPlainClick() { writeAndSetMenu("ZandorSMTPAuth", "1"); }
void TFBase::MenuAuthLoginClick() { writeAndSetMenu("ZandorSMTPAuth", "2"); }
void TFBase::MenuMD5AuthClick() { writeAndSetMenu("ZandorSMTPAuth", "3"); }

void TFBase::MenuLogoDirClick()
{
    const QString folder = BrowseForFolderDialog("Specify a Directory where to save the Logos",
                                                 ReadRegistryString("ZandorLogosPath"), true);
    // Without this check an abandoned choice would blank the stored folder.
    if (folder.isEmpty()) return;
    writeAndSetMenu("ZandorLogosPath", folder);
}

void TFBase::MenuRefreshLogosClick()
{
    const QString folder = ReadRegistryString("ZandorLogosPath");
    // QDir takes an empty path as the working directory, so going on without a folder would delete
    // the pictures there.
    if (folder.isEmpty()) return;
    if (ShowMessageBox("Refresh Logos ?", mtConfirmation, mbYes | mbNo) != mrYes) return;
    QDir dir(folder);
    // The list is complete before the first file is removed. It covers .jpg files directly in the
    // folder, in upper or lower case; subfolders and other picture types are not touched.
    for (const QString& f : dir.entryList({"*.jpg"}, QDir::Files)) dir.remove(f);
}

void TFBase::MenuTallyvaneLogoFileClick()
{
    const QString file = QFileDialog::getOpenFileName(this, QString(), ReadRegistryString("QVNLogo"),
                                                      "Pictures (*.jpg *.jpeg *.bmp)");
    if (!file.isEmpty()) TallyvaneLogoChosen(file);
}

// Turns the logo on and stores the file. The tick is set on the login window's menu when there is
// one, otherwise on this form's own.
void TFBase::TallyvaneLogoChosen(const QString& fileName)
{
    TFBase* login = LoginBaseForm ? LoginBaseForm : this;
    check(login->MenuTallyvaneLogo->menuAction(), true);
    WriteRegistryString("QVNLogoChecked", "T");
    // Choosing the file already stored only switches the logo on. A different file is saved,
    // announced, and then the program is ended.
    if (fileName == ReadRegistryString("QVNLogo")) return;
    WriteRegistryString("QVNLogo", fileName.trimmed());
    ShowMessageBox("Updating Tallyvane Logo", mtInformation, mbOK);
    if (BaseFormServices().TerminateApplication) BaseFormServices().TerminateApplication();
    else QCoreApplication::quit();
}

// The caption gives the direction and the stored value decides whether anything is written.
// "Disable" over a stored "T" writes "F" and ends the program; if the wanted value is already
// there, nothing happens at all.
void TFBase::MenuTallyvaneLogoDisableClick()
{
    EnsureMainMenuItems();  // the handler reads or writes its own entries
    const QString value = ReadRegistryString("QVNLogoChecked");
    bool wrote = false;
    if (MenuTallyvaneLogoDisable->text() == "Disable") {
        if (value != "F") {
            WriteRegistryString("QVNLogoChecked", "F");
            wrote = true;
        }
    } else if (value != "T") {
        WriteRegistryString("QVNLogoChecked", "T");
        wrote = true;
    }
    if (!wrote) return;
    ShowMessageBox("Updating Tallyvane Logo", mtInformation, mbOK);
    if (BaseFormServices().TerminateApplication) BaseFormServices().TerminateApplication();
    else QCoreApplication::quit();
}

void TFBase::MemoClearQVNStartupCoordinatesClick()
{
    // Covers the pairs FLeft0/FTop0 to FLeft20/FTop20, 21 in all. They are overwritten with empty
    // text, not removed.
    for (int i = 0; i <= 20; ++i) {
        WriteRegistryString("FLeft" + QString::number(i), QString());
        WriteRegistryString("FTop" + QString::number(i), QString());
    }
}

// Unlike the other settings, a new zoom is not applied through RunSetMenu: it is stored and the
// program is started again, so windows are laid out at one zoom from the beginning.
void TFBase::MenuZoomFactorClick()
{
    const QString stored = ReadRegistryString("ScreenZoomFactor");
    const QString answer = InputBox("Zoom", "Screen Zoom (100 to 200% )", stored);
    if (answer == stored) return;
    // A restart for a value the start-up would only replace by 110 helps nobody.
    if (!AcceptNumberSetting("Screen Zoom", answer, stored, 100, 200, true)) return;
    WriteRegistryString("ScreenZoomFactor", answer);
    TBaseFormServices& svc = BaseFormServices();
    // An installed Restart_QVN does the whole restart, so nothing after it may run. Otherwise the
    // login is handed to the new instance; without a LoginCredentials service that is the user
    // name with an empty password.
    if (svc.Restart_QVN) {
        svc.Restart_QVN(true);
        return;
    }
    const auto [user, password] = svc.LoginCredentials ? svc.LoginCredentials()
                                                       : std::pair<QString, QString>(QVN_Login().UserName, QString());
    // This instance ends only if RestartProgram reports success; otherwise the user keeps working
    // in it with the old zoom.
    if (RestartProgram(rkZoom, user, password)) {
        if (svc.TerminateApplication) svc.TerminateApplication();
        else QCoreApplication::quit();
    }
}

void TFBase::MenuFullRepaintNoClick() { writeAndSetMenu("FullRepaint", "F"); }
void TFBase::MenuFullRepaintYesClick() { writeAndSetMenu("FullRepaint", "T"); }

namespace {
// The two ready-made fonts are stored as 8 point bold. RunSetMenu comes before the fonts are
// applied because it is what renews ScreenFontName from the store.
void screenFontChosen(TFBase* form, const QString& name)
{
    StoreScreenFont(name, 8, true);
    RunSetMenu();
    if (BaseFormServices().ApplyScreenFonts) BaseFormServices().ApplyScreenFonts(form);
    else ApplyScreenFonts(form);
}
}  // namespace

void TFBase::MenuScreenFontArialClick() { screenFontChosen(this, "Arial"); }
void TFBase::MenuScreenFontCalibriClick() { screenFontChosen(this, "Calibri"); }

void TFBase::MenuScreenFontNameValueClick()
{
    const QString current = ReadRegistryString("MenuScreenFontNameValue");
    QFont start(current.isEmpty() ? QStringLiteral("Arial") : current);
    start.setPointSize(8);
    start.setBold(true);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, start, this, QString(), QFontDialog::ScalableFonts);
    // Only the family is compared, so picking another size or weight of the current font changes
    // nothing.
    if (!ok || chosen.family() == current) return;
    // A bold italic choice is stored as Regular, because the setting knows only Bold and Regular
    // and italic does not count as bold.
    StoreScreenFont(chosen.family(), chosen.pointSize(), chosen.bold() && !chosen.italic());
    RunSetMenu();
    if (BaseFormServices().ApplyScreenFonts) BaseFormServices().ApplyScreenFonts(this);
    else ApplyScreenFonts(this);
}

void TFBase::MenuGradientButtonsNoClick() { writeAndSetMenu("GradientButtons", "F"); }
void TFBase::MenuGradientButtonsYesClick() { writeAndSetMenu("GradientButtons", "T"); }
// Yes is stored as blank, which is how LoadMenuFromSettings and LoadSettingsMenus recognise that
// row lines are shown.
void TFBase::MenuRowLinesYesClick() { writeAndSetMenu("DisplayRows", QString()); }
void TFBase::MenuRowsLInesNoClick() { writeAndSetMenu("DisplayRows", "F"); }
void TFBase::MenuAlternatingRowColoringNoClick() { writeAndSetMenu("MenuAlternatingRowColoring", "F"); }
void TFBase::MenuAlternatingRowColoringYesClick() { writeAndSetMenu("MenuAlternatingRowColoring", "T"); }

// Every answer ends in a usable value: "all" in any case, "0" and "-5" are stored as "-1", "50" as
// "50", and text that is no number falls back to the session's default row count.
void TFBase::MenuRowstoReturnClick()
{
    DataModuleSetupTag = 0;
    const QString stored = ReadRegistryString("Rows_To_Return");
    const QString shown = stored == "-1" || stored.isEmpty() ? QStringLiteral("ALL") : stored;
    const QString answer = InputBox("Grids", "Rows to Return", shown).trimmed();
    int rows = 0;
    if (answer.compare("ALL", Qt::CaseInsensitive) == 0) {
        rows = -1;
    } else {
        bool ok = false;
        rows = answer.toInt(&ok);
        if (!ok) rows = QVN_Login().DefaultRowsToReturn;
    }
    writeAndSetMenu("Rows_To_Return", rows <= 0 ? QStringLiteral("-1") : QString::number(rows));
}

void TFBase::MenuOtherSuppliersPopUpYesClick() { writeAndSetMenu("SuppliersPopUp", "T"); }
void TFBase::MenuOtherSuppliersPopUpNoClick() { writeAndSetMenu("SuppliersPopUp", "F"); }
void TFBase::MenuReports_FitClick() { writeAndSetMenu("Reports", "FITSCREEN"); }
void TFBase::MenuReports_ZoomClick() { writeAndSetMenu("Reports", "ZOOMED"); }
void TFBase::MenuScrollReportsSelectionYesClick() { writeAndSetMenu("ScrollReportsSelection", "T"); }
void TFBase::MenuScrollReportsSelectionNoClick() { writeAndSetMenu("ScrollReportsSelection", "F"); }
void TFBase::MenuPrintInColorYesClick() { writeAndSetMenu("PrintInColor", "T"); }
void TFBase::MenuPrintInColorNoClick() { writeAndSetMenu("PrintInColor", "F"); }
void TFBase::MenuPrintMSDSPDFwithDialogYesClick() { writeAndSetMenu("PrintMSDSPDFwithDialog", "T"); }
void TFBase::MenuPrintMSDSPDFwithDialogNoClick() { writeAndSetMenu("PrintMSDSPDFwithDialog", "F"); }

void TFBase::MenuPrinterStatusClick()
{
    writeAndSetMenu("PrinterStatus", ReadRegistryString("PrinterStatus").isEmpty() ? QStringLiteral("Disabled") : QString());
}

// The prompt doubles as the setting's name in the refusal. Zero is allowed and there is no upper
// limit: "0.5" is stored, "-1" is refused.
void TFBase::MarginClick(const QString& valueName, const QString& prompt)
{
    QString stored = ReadRegistryString(valueName);
    if (stored.isEmpty()) stored = "0.25";
    const QString answer = InputBox("Printer", prompt, stored);
    // An answer left as offered skips the check but is still written, so accepting the prompt for
    // a blank setting stores "0.25".
    if (answer != stored &&
        !AcceptNumberSetting(prompt, answer, stored, 0, std::numeric_limits<double>::max(), false))
        return;
    WriteRegistryString(valueName, answer);
    RunSetMenu();
}

void TFBase::MenuTopMarginClick() { MarginClick("TopMargin", "Top Margin"); }
void TFBase::MenuBottomMarginClick() { MarginClick("BottomMargin", "Bottom Margin"); }
void TFBase::MenuLeftMarginClick() { MarginClick("LeftMargin", "Left Margin"); }
void TFBase::RightRightMarginClick() { MarginClick("RightMargin", "Right Margin"); }
// Off is stored as blank for this setting and for ReprintPopup below, not as "F"; code reading
// them should test for "T".
void TFBase::MenuInstantLookUpYesClick() { writeAndSetMenu("InstantLookUp", "T"); }
void TFBase::MenuInstantLookUpNoClick() { writeAndSetMenu("InstantLookUp", QString()); }
void TFBase::MenuReprintPopupEnabledClick() { writeAndSetMenu("ReprintPopup", "T"); }
void TFBase::MenuReprintPopupDisabledClick() { writeAndSetMenu("ReprintPopup", QString()); }

void TFBase::EmailToTechSupportClick()
{
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + TechSupportAddress));
}

// ---- Toolbar ----

void TFBase::AdJustToolBar()
{
    // At a zoom of 110 the gap stays 4 (4.4), the margin becomes 20 (19.8) and the height 40
    // (39.6).
    const int gap = zoomed(4), margin = zoomed(18), height = zoomed(36), top = zoomed(4);
    const int narrow = zoomed(50), wide = zoomed(100);
    for (TColorSpeedButton* b : {BtName, BtInsert, BtDelete, BtPost, BtCancel, BtPrint, BtCreateRecipes, BtClose}) {
        b->setGeometry(b->x(), top, b->width(), height);
        b->SetAlignment(taCenter);
    }
    BtComment->setGeometry(BtComment->x(), top, BtComment->width(), height);
    BtPrint->resize(objectName() == "FMSDS" ? narrow : wide, height);
    // The no-right button names the register it stands for ("Add / Edit or Delete
    // Customers"): it grows to its whole caption, in the bold type it is drawn in.
    QFont bold = BtCreateRecipes->font();
    bold.setBold(true);
    // At 100% a caption 150 pixels wide gives a button of 162, and one of 80 stays at the usual
    // 100.
    BtCreateRecipes->resize(std::max(wide, QFontMetrics(bold).horizontalAdvance(BtCreateRecipes->Caption()) + zoomed(12)),
                            height);

    BtClose->move(width() - BtClose->width() - margin, top);
    BtName->move(2, top);
    // A form that gives no title shows no empty white box: the toolbar's colour stays there.
    BtName->setVisible(!BtName->Caption().trimmed().isEmpty() || !BtName->Glyph().isNull());
    // From here x is the left edge of the next button. Hidden buttons do not advance it, so they
    // leave no hole.
    int x = BtName->x() + BtName->width() + gap;
    for (TColorSpeedButton* b : {BtInsert, BtDelete, BtCancel, BtPost, BtPrint, BtCreateRecipes}) {
        if (b->isHidden()) continue;
        // Takes back the gap just added so that Insert and Delete, or Cancel and Post, touch as a
        // pair. When the first of the pair is hidden, the second keeps its normal distance.
        if ((b == BtDelete && !BtInsert->isHidden()) || (b == BtPost && !BtCancel->isHidden())) x -= gap;
        b->move(x, top);
        x = b->x() + b->width() + gap;
    }
    if (!BtComment->isHidden()) {
        // A window opened over another (a picker) widens to show the warehouse and mud
        // company whole; a main window keeps its size and the panel shortens what it must.
        int need = 0;
        // The two labels stand one above the other, so the longer text decides the width needed.
        for (const QLabel* l : {LComment1, LComment2}) need = std::max(need, l->fontMetrics().horizontalAdvance(l->text()));
        need += 8 + 2;
        const int room = BtClose->x() - gap - x;
        if (room < need && isModal() && isWindow()) {
            // Adds just the missing part: with a width of 600, 250 needed and 180 free, the window
            // becomes 670 wide.
            const int wider = width() + need - room;
            // A window of fixed width would clamp the resize to its old size, so its limits are
            // moved first.
            if (minimumWidth() == maximumWidth()) setFixedWidth(wider);
            setMaximumWidth(std::max(maximumWidth(), wider));
            resize(wider, this->height());
            // The right edge has moved, and the width of BtComment below is measured from this
            // button.
            BtClose->move(width() - BtClose->width() - margin, top);
        }
        // When the buttons leave no space the width is held at 0 and does not go negative.
        BtComment->setGeometry(x, top, std::max(0, BtClose->x() - gap - x), height);
    }
    QPalette p = PToolBar->palette();
    p.setColor(QPalette::Window, Color);
    PToolBar->setPalette(p);
}

// ---- Mud company ----

namespace {
// A missing dataset or field reads as empty text. In SetMudName this turns every "T" option off
// and every number into 0, so it can run with either dataset absent.
QString text(TDataSet* ds, const char* field)
{
    if (!ds) return {};
    TField* f = ds->FindField(field);
    return f ? f->AsString() : QString();
}
int number(TDataSet* ds, const char* field) { return text(ds, field).trimmed().toInt(); }

// Takes the first dataset of that name, ignoring case, and gives null when none is registered;
// callers test for it.
TDataSet* dataModuleDataSet(const QString& name)
{
    for (const auto& link : DataModuleDataSets().Items())
        if (link->DataSet()->Name.compare(name, Qt::CaseInsensitive) == 0) return link->DataSet();
    return nullptr;
}
}  // namespace

void TFBase::SetMudName() { SetMudName(dataModuleDataSet("ThinMudCompanies"), dataModuleDataSet("ThinWarehouses")); }

// Moves the session to the given mud company and warehouse. The old key must be compared before it
// is overwritten, since that comparison decides whether the open lists belong to another company.
void TFBase::SetMudName(TDataSet* mud, TDataSet* house)
{
    TQVN_Session& s = QVN_Login();
    const int mudKey = number(mud, "MUD_UNIQUENUM");
    if (mudKey != s.CurrentMudUniqueNum) {
        // Product and inventory lists loaded for the previous company are closed so that they are
        // not used for the new one. Without a service for it, the two datasets are closed here by
        // name.
        if (BaseFormServices().CloseMudCompanyLists) BaseFormServices().CloseMudCompanyLists();
        else
            for (const char* name : {"ThinProducts", "ThinInventory"})
                if (TDataSet* ds = dataModuleDataSet(name)) ds->Close();
    }
    s.CurrentMudUniqueNum = mudKey;
    s.CurrentMudName = text(mud, "MUD_NAME");
    s.MudBuySellUniqueNum = number(mud, "MUDBUYSELL_UNIQUENUM");
    s.NavisionExport = text(mud, "NAVISION_TYPE") == "T";
    s.AxExport = text(mud, "AX_TYPE") == "T";
    // Works one way only: either export type switches the fixed-length export off, and a company
    // with neither does not switch it back on.
    if (s.NavisionExport || s.AxExport) WriteRegistryString("FixedLengthExport", "F");
    s.UseProductValues = text(mud, "USE_PRODUCT_VALUES") == "T";
    s.PrintProductValues = text(house, "PRINT_PRODUCT_VALUES") == "T";
    s.MudNameChosen = text(mud, "MUD_NAME");

    s.PicklistPrintOption = text(house, "PICKLIST_PRINT_OPTION");
    const bool canutec = text(house, "CANUTEC") == "T";
    // CANUTEC takes precedence: with both options at "T" the CANUTEC one is wanted and the USA DOT
    // statement is not.
    s.UsaDotStatementWanted = text(house, "ADD_USA_DOT_STATEMENT") == "T" && !canutec;
    s.CanutecWanted = canutec;
    // A case-sensitive search inside the text, so "USA" counts and "U.S.A." does not. A blank
    // country is treated as outside the USA and gets the CANUTEC texts below.
    s.WarehouseInUSA = text(house, "COUNTRY").contains("USA");
    s.MudCompanyInUSA = text(mud, "COUNTRY").contains("USA");
    s.EmergencyPhoneOnTickets = text(mud, "TEL_FOR_EMERGENCY") == "T";

    if (s.WarehouseInUSA) {
        s.EmergencyCaption = ChemtrecCaption;
        s.EmergencyStatement1 = ChemtrecStatement1;
        s.EmergencyStatement2 = ChemtrecStatement2;
    } else {
        s.EmergencyCaption = CanutecCaption;
        s.EmergencyStatement1 = CanutecStatement1;
        s.EmergencyStatement2 = CanutecStatement2;
    }
    // The warehouse name is not set in this method, so the session must already hold the right one
    // when it is called.
    LComment1->setText(s.CurrentHouseName);
    LComment2->setText(s.CurrentMudName);
    // Comes last, so that whatever it passes on is taken from a session that is fully updated.
    if (BaseFormServices().UpdateSessionVars) BaseFormServices().UpdateSessionVars();
}
