// The login window's answers to what can happen at any time of a session: coded messages
// and SQL errors from the server, chat, a lost connection, polling, the update request,
// the rollback to the previous program file and the tray icon.

#include "app/QVNLogin.h"

#include "ThinNet/ThinClientSocket.h"
#include "app/MyMessages.h"
#include "app/Utils.h"
#include "platform/os/SleepInhibitor.h"
#include "platform/ui/StatusBar.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QCursor>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTime>

// ---- Texts ----

QString SqlErrorDisplayText(const QString& text, bool remoteSession, int* boxType, quint64 request)
{
    // Several handlers may meet one failure; a later request's same failure is news to the
    // user, who would otherwise see an action fail without a word.
    static quint64 shownForRequest = 0;
    // The default request number 0 matches the initial value of the static, so callers that pass
    // no number share one run of repeats, and equal texts among them are held back.
    if (request != shownForRequest) LastShownServerError.clear();
    shownForRequest = request;
    // Recorded before any return below, so code that checks SQLErrorRaised or LastServerError
    // learns of the failure even when the result is empty and nothing is shown.
    LastServerError = text;
    SQLErrorRaised = true;
    if (boxType) *boxType = mtError;
    // The match is exact, trailing space included. Clearing the last shown text here lets the same
    // error be shown again within the same request.
    if (text == QLatin1String("Transaction Failed ")) {
        LastShownServerError.clear();
        return {};
    }
    if (text == LastShownServerError) return {};
    LastShownServerError = text;
    // Warnings return before the remote session test at the end, so they are shown in a remote
    // session too, where other errors give an empty text.
    if (text.contains("<Warning>")) {
        if (boxType) *boxType = mtWarning;
        return text.mid(9).trimmed();
    }
    QString shown = text;
    // 11 is the length of "<SQL> Alert".
    if (shown.contains("<SQL> Alert")) shown = shown.mid(11).trimmed();
    const QString marker = QStringLiteral("conversion error from string \"");
    const int at = shown.indexOf(marker);
    if (at >= 0) {
        // The -1 keeps the opening quote, so the piece is that quote and up to 19 characters after
        // it. From `string "13/45/20"` it is `"13/45/20"`: the slashes are at 3 and 6, so the text
        // counts as a date. With fewer than two slashes the server's own text stays.
        const QString piece = shown.mid(at + marker.size() - 1, 20);
        const int first = piece.indexOf('/');
        if (first >= 0 && piece.indexOf('/', first + 1) > first)
            shown = "Received Invalid formatted date request " + piece + "\r\r" +
                    "Only \"MM/dd/yy\" or simular date formats are accepted, starting with the month" + "\r\r" +
                    "Usually this can be corrected by selecting 'English (United States) ' in the" + "\r" +
                    "'Change Date, Time, or Number Format' section of Windows";
    }
    return remoteSession ? QString() : shown;
}

// Splits the coded text at its first tab into the other user's name and a reason. "BOB\tneed it"
// names BOB and adds the reason "need it"; without a tab the whole text is the name and the reason
// paragraph is left out. Later tabs stay in the reason, which is cut to 2047 characters.
QString WalkBackMessageText(const QString& userName, const QString& codedText)
{
    QString other = codedText, reason;
    const int tab = codedText.indexOf('\t');
    if (tab >= 0) {
        other = codedText.left(tab);
        reason = codedText.mid(tab + 1).left(2047);
    }
    QString text = " Hi " + userName + "\r" + "QVN User: " + other + " cancelled your ticket editing.";
    if (!reason.isEmpty()) text += "\r\rStated Reason for closing:\r" + reason;
    return text;
}

// ---- Program files ----

QString TProgramFiles::ExistingOld() const
{
    // ".OLD" wins when both spellings exist as separate files, and the offer, the click and the
    // rollback all choose through here, so they agree on the copy.
    if (QFileInfo::exists(Old())) return Old();
    if (QFileInfo::exists(OldLower())) return OldLower();
    return {};
}

// Works by two renames in the same folder: app becomes app.NEW, then app.OLD becomes app. The
// checks before the first rename return with the program file untouched. Afterwards the used copy
// no longer exists under its old name, so a second rollback needs another one.
QString RollbackProgramFile(const TProgramFiles& files)
{
    const QString previous = files.ExistingOld();
    if (previous.isEmpty()) return "No previous copy of the program was found.";
    if (!QFileInfo::exists(files.Program)) return "The program file " + files.Program + " is missing.";
    // QFile::rename does not overwrite an existing target, so a leftover ".NEW" would make the
    // next step fail.
    if (QFileInfo::exists(files.New()) && !QFile::remove(files.New()))
        return "Could not remove " + files.New();
    if (!QFile::rename(files.Program, files.New()))
        return "Could not rename " + files.Program + " to " + files.New();
    // The program's name has to be free by now, for the same reason: the rename would refuse an
    // existing target.
    if (!QFile::rename(previous, files.Program)) {
        // Never leave the program without its file.
        QFile::rename(files.New(), files.Program);
        return "Could not rename " + previous + " to " + files.Program;
    }
    // Adds the execute bits to the permissions the file already has, so a copy that was kept
    // without them can still be started.
    QFile::setPermissions(files.Program, QFile::permissions(files.Program) | QFile::ExeOwner | QFile::ExeUser);
    return {};
}

// ---- Handlers ----

void TQVN_Login::ThinClientSocketCodedMessage(int number, const QString& text)
{
    switch (number) {
    case 202:
        Walk_Back_User_OnLocked(text);
        break;
    case 302:
        // A blank 302 message is dropped without a box.
        if (!text.trimmed().isEmpty()) ShowMessageBox(text.trimmed(), mtInformation, mbOK);
        break;
    case 555:
        // The message comes before the termination so that the user can read why the program ends.
        ShowMessageBox(text, mtInformation, mbOK);
        TerminateApplication();
        break;
    case -99999:
        // The password is a fixed row of asterisks, so not even its length shows.
        ShowMessageBox("User Name: " + ThinClientSocket->UserName + "  Password: ******" + "\r\r" + "-99999" +
                           " Bad Login Attempt" + "\r" + "Your User Name or Password can not be validated.",
                       mtError, mbOK);
        TerminateApplicationAndResetDefaultServer();
        break;
    case -100:
        ShowMessageBox("User Coded MsgId = " + QString::number(number) + " : " + text, mtError, mbOK);
        break;
    default:
        // Numbers without a case of their own are shown with their text, not dropped.
        ShowMessageBox("Received Coded MsgId = " + QString::number(number) + " : " + text, mtInformation, mbOK);
    }
}

void TQVN_Login::ThinClientSocketSQLError(const QString& text)
{
    int type = mtError;
    // The socket's request count makes the repeat check work per request: two handlers reporting
    // one failure give one box, and the same failure after a new request gives another.
    const QString shown = SqlErrorDisplayText(text, IsRemoteSession(), &type, ThinClientSocket->RequestsSent());
    if (!shown.isEmpty()) ShowMessageBox(shown, type, mbOK);
    // Tests the raw server text, not the shown one, so it also runs when the box was held back as
    // a repeat or because the session is remote.
    if (text.contains("Ticket locked on connection")) FocusOtherZandorApplication(true);
}

void TQVN_Login::ThinClientSocketChatMessage(const QString& text)
{
    QMessageBox::information(this, QStringLiteral("QVN"), "Chat Message\n" + text);
}

void TQVN_Login::ThinClientSocketDisconnect()
{
    EndWait();
    // An expected disconnect, during log-off, uses up the flag and ends quietly. The flag is
    // cleared here so that a later lost connection is not taken for a log-off.
    if (Session.LoggingOff) {
        Session.LoggingOff = false;
        return;
    }
    // Panel 0 already holds the socket's status; the server line and the copy of panel 0
    // that every open form took when it showed follow it before anything is shown.
    StatusBar->SetPanelText(1, "Disconnected from server");
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TFBase*>(w); form && form != this)
            form->StatusBar->SetPanelText(0, StatusBar->PanelText(0));
    if (ApplicationMinimized) {
        // While minimised, a new instance is started with the current user name and password, and
        // this one ends only if that start succeeded. Otherwise control falls through to the
        // ordinary termination below.
        if (RestartProgram(rkMinimised, EUserName->text(), EPassword->text(), CommandLine)) {
            TerminateApplication();
            return;
        }
    }
    TerminateApplicationAndResetDefaultServer();
}

void TQVN_Login::TimerPollingTimer()
{
    try {
        // A poll is skipped while a reply is awaited, so it does not cut into a running exchange.
        // Exceptions are caught here because Qt does not support letting them escape from a slot
        // into the event loop.
        if (ThinClientSocket->Active() && !ThinClientSocket->IsWaitingForReply())
            ThinClientSocket->SendCodedMessage(201, "Polling");
    } catch (...) {
        // A failed poll is noticed by the next request.
    }
}

void TQVN_Login::PUpdateProgramClick()
{
    // A second click takes the request back. Only the flag and the label change here; no update
    // starts in this method.
    FUpdateRequested = !FUpdateRequested;
    if (FUpdateRequested) {
        PUpdateProgram->setText("<a style='color:#00ff00' href='u'>Now Login</a>");
    } else {
        PUpdateProgram->setText(
            "<a style='color:white' href='u'>Click here for a QVN update @ qvn.local/download</a>");
    }
}

TProgramFiles TQVN_Login::ProgramFiles() const
{
    TProgramFiles f;
    f.Program = ProgramFile.isEmpty() ? ThinClientSocket->ProgramFilePath() : ProgramFile;
    return f;
}

void TQVN_Login::OfferRollback()
{
    // Hidden first, so the early return below also withdraws an offer left from an earlier call.
    PRollbackProgram->hide();
    const TProgramFiles files = ProgramFiles();
    const QString previous = files.ExistingOld();
    if (previous.isEmpty()) return;  // nothing to roll back to: not offered
    QString version = FileVersionText(previous);
    // A copy without version text is labelled by its file date, for example "V2024-03-05".
    if (version.isEmpty()) version = QFileInfo(previous).lastModified().toString("yyyy-MM-dd");
    PRollbackProgram->setText("<a style='color:yellow' href='r'>Rollback to " + QFileInfo(files.Program).fileName() +
                              " V" + version + "</a>");
    // Keeps the same wording without markup, for the confirmation question in
    // PRollbackProgramClick.
    PRollbackProgram->setProperty("rollbackText", QFileInfo(files.Program).fileName() + " V" + version);
    PRollbackProgram->show();
}

void TQVN_Login::PRollbackProgramClick()
{
    const TProgramFiles files = ProgramFiles();
    // Looked up again because the copy may have gone since the label was shown.
    if (files.ExistingOld().isEmpty()) {
        PRollbackProgram->hide();
        return;
    }
    // Any answer other than OK leaves the files as they are.
    if (ShowMessageBox("Do you want to rollback this program to " + PRollbackProgram->property("rollbackText").toString() +
                           " ?",
                       mtConfirmation, mbNo | mbOK) != mrOk)
        return;
    const QString error = RollbackProgramFile(files);
    if (!error.isEmpty()) {
        ShowMessageBox("The rollback did not complete:\r" + error, mtError, mbOK);
        return;
    }
    // files.Program now names the previous copy, so that is what starts. This process ends only
    // when the start succeeded; otherwise it keeps running.
    if (StartProgramAgain(rkNone, CommandLine, files.Program)) TerminateApplication();
}

void TQVN_Login::TrayIconPopupMenuTerminateClick()
{
    // TrayIcon is null until it is created, hence the test.
    if (TrayIcon) TrayIcon->hide();
    TerminateProcess(1);
}

void TQVN_Login::TrayIconPopupMenuContinueClick()
{
    if (ApplicationMinimized) RestoreApplication();
    BringApplicationForward();
}

void TQVN_Login::TrayIconPopupMenuPopup()
{
    // A minimised window is left alone here; the Continue entry, visible only while
    // ApplicationMinimized is set, is the way to restore it.
    if (!isMinimized()) {
        raise();
        activateWindow();
    }
    TrayIconPopupMenuContinue->setVisible(ApplicationMinimized);
    TrayIconPopupMenu->popup(QCursor::pos());
}

// ---- Power events ----

QString PowerEventName(int event)
{
    switch (event) {
    case 0: return QStringLiteral("PBT_APMQUERYSUSPEND (may the system suspend?)");
    case 1: return QStringLiteral("PBT_APMQUERYSTANDBY (may the system stand by?)");
    case 2: return QStringLiteral("PBT_APMQUERYSUSPENDFAILED (the suspend was refused)");
    case 3: return QStringLiteral("PBT_APMQUERYSTANDBYFAILED (the stand-by was refused)");
    case 4: return QStringLiteral("PBT_APMSUSPEND (the system is suspending)");
    case 5: return QStringLiteral("PBT_APMSTANDBY (the system is standing by)");
    case 6: return QStringLiteral("PBT_APMRESUMECRITICAL (resumed after a critical suspend)");
    case 7: return QStringLiteral("PBT_APMRESUMESUSPEND (resumed after a suspend)");
    case 8: return QStringLiteral("PBT_APMRESUMESTANDBY (resumed after a stand-by)");
    case 9: return QStringLiteral("PBT_APMBATTERYLOW (the battery is low)");
    case 10: return QStringLiteral("PBT_APMPOWERSTATUSCHANGE (the power status changed)");
    case 11: return QStringLiteral("PBT_APMOEMEVENT (an event of the machine's maker)");
    case 18: return QStringLiteral("PBT_APMRESUMEAUTOMATIC (resumed by itself)");
    case 32787: return QStringLiteral("PBT_POWERSETTINGCHANGE (a power setting changed)");
    default: return "Unknown Message \"" + QString::number(event) + "\"";
    }
}

// Logs each event as three lines with one time stamp and a blank line after them, then acts on
// wake-ups. The deny answer appears in the log as the decimal number 1112363332.
long TQVN_Login::PowerBroadcast(int event)
{
    long result = 1;
    if (event == 0 || event == 1 || event == 4 || event == 5) result = BROADCAST_QUERY_DENY;
    const QString t = QTime::currentTime().toString("hh:mm:ss");
    PowerBroadCastMemo->appendPlainText(t + " Msg: WM_POWERBROADCAST");
    PowerBroadCastMemo->appendPlainText(t + " WParam: " + PowerEventName(event));
    PowerBroadCastMemo->appendPlainText(t + " Result: " + QString::number(result));
    PowerBroadCastMemo->appendPlainText(QString());
    // The four resume events press the restart button from code. This comes after the logging, so
    // the memo already holds the event when the button's handler runs.
    if (event == 6 || event == 7 || event == 8 || event == 18) BtPowerRestart->click();
    return result;
}

void TQVN_Login::RegisterPowerNotifications()
{
    // Said once a run: a machine without logind says so at every login otherwise.
    const auto tell = [this](const QString& why) {
        if (FPowerEventsMissingTold) return;
        FPowerEventsMissingTold = true;
        const QString text = "Power events: " + why + "; the system's suspend is not refused during the session";
        PowerBroadCastMemo->appendPlainText(QTime::currentTime().toString("hh:mm:ss") + " " + text);
        qWarning("%s", qPrintable(text));
    };
    // Created and connected once, then reused at later logins; connecting again would log each
    // sleep signal twice. The window is its parent and deletes it.
    if (!SleepInhibitor) {
        SleepInhibitor = new qvn::os::TSleepInhibitor(this);
        connect(SleepInhibitor, &qvn::os::TSleepInhibitor::Failed, this, tell);
        // logind tells of a sleep it goes ahead with (a forced one) and of the wake-up.
        connect(SleepInhibitor, &qvn::os::TSleepInhibitor::PrepareForSleep, this,
                [this](bool start) { PowerBroadcast(start ? 4 : 7); });
    }
    // Set to 0 first, so a failed Acquire leaves the session marked as holding no lock and
    // UnregisterPowerNotifications has nothing to release.
    Session.PowerNotifyHandle = 0;
    if (SleepInhibitor->Acquire("QVN", "A user is logged in to QVN: suspending would drop the server connection"))
        Session.PowerNotifyHandle = 1;
    else
        tell(SleepInhibitor->Error());
}

void TQVN_Login::UnregisterPowerNotifications()
{
    // Makes a repeated call, or one after a failed Acquire, do nothing.
    if (Session.PowerNotifyHandle == 0) return;
    if (SleepInhibitor) SleepInhibitor->Release();
    Session.PowerNotifyHandle = 0;
    Session.PowerNotifyHandle2 = 0;
}
