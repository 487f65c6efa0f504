// The connection side of the client socket: choosing the address and connecting,
// logging in, what follows a connect and a disconnect, the status, the dispatch of
// every server message, the transaction requests and the program update.

#include "ThinClientSocket.h"
#include "ThinSocketDataset.h"
#include "ThinNet/wire/UpdateSignature.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTimer>
#include <QVersionNumber>

#include <cstdio>
#include <cstdlib>
#include <QScopedValueRollback>

namespace {

constexpr int kAnchorReconnectMs = 500;
constexpr int kUtilityServerInfo = 6;
const QString kCancelMarker = QStringLiteral("Terminate");
const QByteArray kNoError = QByteArray("NULL") + '\x04';

TTerminateProcessHook& TerminateHook()
{
    static TTerminateProcessHook hook;
    return hook;
}

TRestartProcessHook& RestartHook()
{
    static TRestartProcessHook hook;
    return hook;
}

void Report(const QString& text) { std::fprintf(stderr, "qvn: %s\n", qPrintable(text)); }

int NumberAfterColon(const QString& address)
{
    bool ok = false;
    const int port = address.section(u':', 1).trimmed().toInt(&ok);
    return ok ? port : 0;
}

}  // namespace

TTerminateProcessHook SetTerminateProcessHook(TTerminateProcessHook hook)
{
    return std::exchange(TerminateHook(), std::move(hook));
}

void TerminateProcess(int exitCode)
{
    if (TerminateHook()) {
        TerminateHook()(exitCode);
        return;
    }
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

TRestartProcessHook SetRestartProcessHook(TRestartProcessHook hook)
{
    return std::exchange(RestartHook(), std::move(hook));
}

bool RestartProcess(const QString& program, const QStringList& arguments)
{
    if (RestartHook())
        return RestartHook()(program, arguments);
    return QProcess::startDetached(program, arguments, QDir::currentPath());
}

// ---- address and connect ----

QString TThinClientSocket::ProgramFilePath() const
{
    if (!ProgramFile.isEmpty())
        return ProgramFile;
    const QString app = QCoreApplication::applicationFilePath();
    const QString real = QFileInfo(app).canonicalFilePath();
    return real.isEmpty() ? app : real;
}

void TThinClientSocket::Loaded()
{
    if (Active())
        SetActive(false);
    switch (ConnectAction) {
    case caNone:
        break;
    case caUseDesignAddress:
        ConnectToServer(true, false, false);
        break;
    case caFastConnect:
        ConnectToServer(false, false, true);
        break;
    case caFastConnectCombo:
        ConnectToServer(false, true, true);
        break;
    case caCustomConnect:
        Address.clear();
        Host.clear();
        Port = 0;
        if (OnCustomConnect)
            OnCustomConnect(*this);
        if ((!Address.isEmpty() || !Host.isEmpty()) && Port > 0)
            ConnectToServer(true, false, false);
        else
            TerminateProcess(0);
        break;
    }
}

void TThinClientSocket::TakeAddress(const QString& address)
{
    Address = address;
    if (ContainsText(QStringLiteral("LOCAL"), Address))
        Address = QStringLiteral("127.0.0.1");
    Host.clear();
    if (!Address.isEmpty() && Address.at(0).isLetter() && Address.at(0).unicode() < 128) {
        if (Active())
            SetActive(false);
        Host = Address;
    }
}

bool TThinClientSocket::ConnectToServer(bool useStoredAddress, bool useChooser, bool terminateOnCancel)
{
    if (!useStoredAddress)
        Address = useChooser ? ChooseServerAddress(terminateOnCancel) : AskServerAddress();
    TakeAddress(Address);
    if (Address.isEmpty() && Host.isEmpty())
        return false;
    ApplyCommandLineOverrides();
    SetActive(true);
    return true;
}

void TThinClientSocket::ApplyCommandLineOverrides(const QStringList& params)
{
    const int port = SwitchInt(QStringLiteral("Port"), params);
    if (port > 0)
        Port = port;
    if (HasSwitch(QStringLiteral("HTTP"), params))
        HTTPMode = 1;
    // "ServerProxiedAddress" before "IPAddress" and the port: each switch is the first
    // parameter that contains its name.
    if (HasSwitch(QStringLiteral("ServerProxiedAddress"), params))
        ServerProxiedAddress = SwitchValue(QStringLiteral("ServerProxiedAddress"), params);
    if (HasSwitch(QStringLiteral("ServerProxiedPort"), params))
        ServerProxiedPort = IntFromText(SwitchValue(QStringLiteral("ServerProxiedPort"), params).toUtf8());
    if (HasSwitch(QStringLiteral("IPAddress"), params))
        Address = SwitchValue(QStringLiteral("IPAddress"), params);
    if (HasSwitch(QStringLiteral("Login"), params))
        AutoLoginDlg = ltLoginDlg;
}

QString TThinClientSocket::AskServerAddress()
{
    QString address = ReadServerAddress();
    if (address.isEmpty())
        address = QStringLiteral("Put.YourAddress.Here");
    const QString answer = Ui ? Ui->AskServerAddress(address) : QString();
    if (answer.isNull()) {
        TerminateProcess(0);
        return {};
    }
    if (!answer.isEmpty()) {
        auto settings = ThinServerSettings();
        settings->setValue(QStringLiteral("Misc/IPForTesting"), answer);
    }
    return answer;
}

QString TThinClientSocket::ChooseServerAddress(bool terminateOnCancel)
{
    const QString chosen = Ui ? Ui->ChooseServerAddress() : QString();
    if (chosen.isEmpty() && terminateOnCancel)
        TerminateProcess(0);
    return chosen;
}

// ---- login ----

QStringList TThinClientSocket::ShowLoginDialog()
{
    QStringList r = Ui ? Ui->ShowLoginDialog() : QStringList{kCancelMarker, QString()};
    while (r.size() < 2)
        r << QString();
    return r;
}

void TThinClientSocket::LoginToServer()
{
    if (AutoLoginDlg == ltNoChallenge)
        return;
    if (AutoLoginDlg == ltLoginDlg) {
        for (int cancels = 1;; ++cancels) {
            const QStringList typed = ShowLoginDialog();
            if (typed[0] != kCancelMarker) {
                UserName = typed[0];
                Password = typed[1];
                break;
            }
            if (cancels >= 3) {
                if (Ui)
                    Ui->MessageBox(QStringLiteral("You have cancelled the Login Dialog three times.  "
                                                  "The application will be terminated!"),
                                   ThinMsg::Warning, ThinMsg::OK);
                TerminateProcess(0);
                return;
            }
            const int answer =
                Ui ? Ui->MessageBox(QStringLiteral("You have cancelled the Login Attempt, would you "
                                                   "like to Exit the application?"),
                                    ThinMsg::Confirmation, ThinMsg::Yes | ThinMsg::No)
                   : ThinMsg::ResultYes;
            if (answer == ThinMsg::ResultYes) {
                TerminateProcess(0);
                return;
            }
        }
    }
    TThinStringLine m;
    m.SetToken(ttLogin);
    m.AddField(int64_t{AutoLoginDlg});
    m.AddField(UserName.toUtf8());
    m.AddField(Password.toUtf8());
    m.AddField(ApplicationName.toUtf8());
    m.AddField(ApplicationVersion.toUtf8() + '\x02' + FLoginParams.AsParamListText());
    SendMessageLine(m, true);
}

void TThinClientSocket::FailedLogin()
{
    if (Ui) {
        Ui->MessageBox(QStringLiteral("Bad Login Attempt\r\r") + UserName +
                           QStringLiteral("\r\rYour User Name or Password can not be validated."),
                       ThinMsg::Warning, ThinMsg::OK);
        Ui->ResetDefaultServer();
    } else {
        Report(QStringLiteral("Bad Login Attempt: ") + UserName);
    }
    TerminateProcess(1);
    // Only a test's hook returns here: leave nothing connected behind the refused login.
    if (Active())
        SetActive(false);
}

// ---- after connect and disconnect ----

void TThinClientSocket::DoConnected()
{
    SetAnchorStatus(TACConnectedToServer);
    if (ClientType == ctBlocking)
        return;
    const int connection = FConnectionCount;
    ApplicationName = QFileInfo(ProgramFilePath()).fileName().toUpper();
    LoginToServer();
    // The login may have moved the socket on (redirect, update) or ended the session.
    if (connection != FConnectionCount || !Active())
        return;
    const std::vector<TThinSocketDataset*> reopen = FReopenList;
    for (TThinSocketDataset* ds : reopen) {
        if (std::find(FReopenList.begin(), FReopenList.end(), ds) == FReopenList.end() ||
            !ds->ReopenPending())
            continue;
        ds->ClearReopenPending();
        ds->OpenAfterConnect();
    }
    if (!DesignTimeConnection && HTTPMode != 1 && connection == FConnectionCount && Active())
        SendUtilityRequest(kUtilityServerInfo, QString());
}

void TThinClientSocket::DoDisconnected()
{
    if (IsWaitingForReply())
        StopWaiting();
    if (FAnchorAddress.isEmpty() || FClosing)
        return;
    SetAnchorStatus(TACConnectedToAnchor);
    TakeAddress(FAnchorAddress.section(u':', 0, 0));
    Port = NumberAfterColon(FAnchorAddress);
    if (!FReconnectTimer) {
        FReconnectTimer = new QTimer(this);
        FReconnectTimer->setSingleShot(true);
        connect(FReconnectTimer, &QTimer::timeout, this, [this] {
            try {
                SetActive(true);
            } catch (...) {
                HandleThinApplicationException(std::current_exception());
            }
        });
    }
    FReconnectTimer->start(kAnchorReconnectMs);
}

QString TThinClientSocket::AnchorStatusText() const
{
    switch (FAnchorStatus) {
    case TACNoAnchor:
        return QStringLiteral("No Connection");
    case TACConnectedToAnchor:
        return Active() ? QStringLiteral("Connected to Anchor")
                        : QStringLiteral("Disconnected, Anchor Available");
    case TACConnectedToServer:
        return QStringLiteral("Connected to Server");
    case TACDisconnectedFromAnchor:
        return QStringLiteral("Disconnected from Anchor, attempting to Reconnect");
    case TACDisconnectedFromServer:
        return QStringLiteral("Disconnected from Server");
    case TAAnchorReDirect:
        return QStringLiteral("Connecting from Anchor to Server ") + Address + u':' +
               QString::number(Port);
    }
    return {};
}

void TThinClientSocket::SetAnchorStatus(TClientAnchorStatus status)
{
    FAnchorStatus = status;
    const QString text = AnchorStatusText();
    if (OnConnectStatusChange)
        OnConnectStatusChange(*this, text);
    if (StatusBar)
        StatusBar(0, text);
}

void TThinClientSocket::Follow(const std::function<void()>& reconnect)
{
    QScopedValueRollback following(FFollowing, true);
    if (Active())
        SetActive(false);
    if (reconnect)
        reconnect();
}

void TThinClientSocket::Redirect(const QByteArray& paramListText)
{
    TThinParamList list(paramListText);
    const QString target = list.Count() > 0 ? list[0].AsString().trimmed() : QString();
    FAnchorAddress = Address + u':' + QString::number(Port);
    Follow([&] {
        TakeAddress(target.section(u':', 0, 0));
        Port = NumberAfterColon(target);
        SetAnchorStatus(TAAnchorReDirect);
        SetActive(true);
    });
}

// ---- requests ----

void TThinClientSocket::SendCodedMessage(int messageId, const QString& text)
{
    TThinStringLine m;
    m.SetToken(ttCodedMessage);
    m.AddField(int64_t{messageId});
    m.AddField(text.toUtf8());
    // An HTTP/1.0 server may have closed after its last answer: open again first, so
    // that a poll never fails for that alone.
    if (HTTPMode == 1 && !Active()) {
        SetActive(true);
        WaitForConnected(10000);
    }
    SendMessageLine(m, false);
}

void TThinClientSocket::SendUtilityRequest(int code, const QString& text)
{
    TThinStringLine m;
    m.SetToken(ttUtilityRequest);
    m.AddField(int64_t{code});
    m.AddField(text.toUtf8());
    SendMessageLine(m, false);
}

QString TThinClientSocket::GetLastResult()
{
    if (!FSQLErrorRaised)
        return {};
    FSQLErrorRaised = false;
    return std::exchange(FLastResult, QString());
}

void TThinClientSocket::ApplyUpdatesForDataSet(const QString& transactionText, TThinSocketDataset* dataset,
                                               QString& errorText)
{
    ApplyUpdatesForDataSets(transactionText, {dataset}, errorText, false);
}

void TThinClientSocket::ApplyUpdatesForDataSets(const QString& transactionText,
                                                const std::vector<TThinSocketDataset*>& datasets,
                                                QString& errorText, bool raiseOnError)
{
    errorText.clear();
    if (HTTPMode == 0 && !Active())
        throw EDatabaseError(QStringLiteral("Socket is not active!"));
    const bool single = datasets.size() == 1;
    errorText = SendTransactionRequest(transactionText.toUtf8(), datasets, single ? 1 : 0);
    if (errorText.isEmpty()) {
        for (TThinSocketDataset* ds : datasets) {
            if (ds)
                ds->ClearChangeLog();
        }
    }
    if (!single && raiseOnError && !errorText.isEmpty())
        throw EThinSQLException(errorText);
}

QString TThinClientSocket::SendTransactionRequest(const QByteArray& transactionName,
                                                  const std::vector<TThinSocketDataset*>& datasets,
                                                  int descriptionMode)
{
    TThinParamList statements;
    TThinParamList descriptions;
    QString dataBase;
    TThinSocketDataset* first = nullptr;
    int handled = 0;
    for (TThinSocketDataset* ds : datasets) {
        if (!ds)
            continue;
        if (!first)
            first = ds;
        ++handled;
        // Each item names one statement and holds its memo and binary values.
        ds->BuildStatementParamList()->CopyTo(statements, false);
        descriptions.SetParamValue(QString::number(DataSetNumber(ds)),
                                   QString::fromUtf8(ds->BuildUpdateDescription(descriptionMode)));
        dataBase = ds->DataBaseValue();
    }
    if (statements.IsEmpty())
        return {};
    QScopedValueRollback applying(FApplyRunning, true);
    if (handled == 1)
        FApplyInProgress = true;
    FSQLErrorRaised = false;
    FLastResult.clear();
    RowsExpected = false;
    TThinStringLine m;
    m.SetToken(ttApplyTransaction);
    m.SetDatasetId(DataSetNumber(first));
    m.AddField(transactionName);
    m.AddField(statements.AsParamListText(true));
    m.AddField(dataBase.toUtf8());
    m.AddField(descriptions.AsParamListText(true));
    SendMessageLine(m, true);
    return GetLastResult();
}

// ---- dispatch ----

void TThinClientSocket::HandleUtilityInfo(int code, TThinParamList& list)
{
    if (OnServerUtilityInfoEvent)
        OnServerUtilityInfoEvent(*this, code, list);
}

void TThinClientSocket::HandleSQLError(TThinStringLine& message)
{
    QByteArray bytes = message.ReadFieldText();
    // An open that fails part way keeps none of the rows that came before the error.
    if (TThinSocketDataset* ds = DataSetForNumber(std::exchange(FStreamingDataset, 0)); ds && bytes != kNoError)
        ds->ReceiveRows(0, EndRowText());
    FSQLErrorRaised = true;
    const bool applying = FApplyInProgress;
    StopWaiting();
    if (bytes.contains('\x02')) {
        TThinParamList list(bytes.mid(1));
        if (OnCustomSQLError) {
            OnCustomSQLError(*this, list);
            return;
        }
        bytes = list.Count() > 0 ? list[0].AsString().toUtf8() : QByteArray();
    }
    const bool real = bytes != kNoError && !bytes.isEmpty();
    QString text = QString::fromUtf8(bytes);
    if (real) {
        if ((SQLErrorHandling & seToStatusBar) && (SQLErrorHandling & seAsExceptions) && StatusBar)
            StatusBar(1, text);
        if (OnSQLError)
            OnSQLError(*this, text);
    }
    const QString prefix = QStringLiteral("Server Error: ");
    if (OnSQLError) {
        // The handler shows the error; an apply still has to learn that it failed.
        if (real && FApplyRunning)
            FLastResult = text.startsWith(prefix) ? text.mid(prefix.size()) : text;
        return;
    }
    if (text.startsWith(prefix))
        text = text.mid(prefix.size());
    if (real && (SQLErrorHandling & seAsExceptions)) {
        FLastResult = text;
        if (!applying && RowsExpected) {
            FLastResult.clear();
            RowsExpected = false;
            throw EThinSQLException(text);
        }
    }
}

void TThinClientSocket::DispatchReply(TThinStringLine& message)
{
    if (OnDispatchReply) {
        OnDispatchReply(*this, message);
        return;
    }
    const int token = message.Token();
    TThinSocketDataset* ds = DataSetForNumber(message.DatasetId());
    switch (token) {
    case ttRows:
    case ttRows2: {
        const QByteArray text = message.ReadFieldText();
        if (ds)
            ds->ReceiveFieldDefinitions(text, OpenWithNoRows);
        OpenWithNoRows = false;
        break;
    }
    case ttEndWait:
        StopWaiting();
        break;
    case ttPacketRows:
    case ttPacketRows2: {
        const int position = int(message.ReadFieldInteger());
        // The rows are read where they arrived: the message lives until they are stored.
        const QByteArrayView view = message.ReadFieldView();
        const QByteArray rows = QByteArray::fromRawData(view.data(), view.size());
        // A long whole result arrives as it is fetched: the first part at position 0,
        // the rest appended, and only its last part ends with the end row.
        const bool partial = (position == 0 || position == -1) && !EndsWithEndRow(rows);
        FStreamingDataset = partial ? message.DatasetId() : 0;
        if (ds)
            ds->ReceiveRows(position, rows);
        if (!partial)
            StopWaiting();
        break;
    }
    case ttSQLError:
        HandleSQLError(message);
        break;
    case ttChatMessage:
        if (OnChatMessage)
            OnChatMessage(*this, QString::fromUtf8(message.ReadFieldText()));
        break;
    case ttShowMessage: {
        const QString text = QString::fromUtf8(message.ReadFieldText());
        if (Ui)
            Ui->PlainMessage(text);
        else
            Report(text);
        break;
    }
    case ttBroadcast:
        if (OnServerBroadcast)
            OnServerBroadcast(*this, QString::fromUtf8(message.ReadFieldText()));
        break;
    case ttMessageDialog: {
        const QString text = QString::fromUtf8(message.ReadFieldText());
        if (Ui)
            Ui->MessageBox(text, ThinMsg::Information, ThinMsg::OK);
        else
            Report(text);
        break;
    }
    case ttCodedMessage: {
        const int id = int(message.ReadFieldInteger());
        const QString text = QString::fromUtf8(message.ReadFieldText());
        if (OnCodedMessage)
            OnCodedMessage(*this, id, text);
        break;
    }
    case ttCodedStream: {
        const int id = int(message.ReadFieldInteger());
        const QByteArray stream = message.ReadFieldText();
        if (OnCodedStream)
            OnCodedStream(*this, id, stream);
        break;
    }
    case ttLogin: {
        StopWaiting();
        const int64_t verified = message.ReadFieldInteger();
        const QString text = QString::fromUtf8(message.ReadFieldText());
        if (verified == 1) {
            if (OnLoginAttempt)
                OnLoginAttempt(*this, true, text);
        } else if (verified == 0) {
            FailedLogin();
        }
        break;
    }
    case ttUseProxiedAddress:
        Follow([this] {
            ServerProxiedAddress = Address;
            ServerProxiedPort = Port;
            SetActive(true);
        });
        SetAnchorStatus(TACConnectedToServer);
        break;
    case ttReconnect:
        ++FReconnectCount;
        SetAnchorStatus(TACNoAnchor);
        Follow([this] { SetActive(true); });
        break;
    case ttBlobUpdateFailed: {
        StopWaiting();
        const QString text = QString::fromUtf8(message.ReadFieldText());
        if (!text.isEmpty())
            throw EThinSQLException(QStringLiteral("Blob Did Not Update On the Server\r") + text);
        break;
    }
    case ttBlobStream: {
        message.ReadFieldText();  // text
        const QString fieldName = QString::fromUtf8(message.ReadFieldText());
        const int64_t kind = message.ReadFieldInteger();
        const QByteArray stream = message.ReadFieldText();
        if (kind == 1)
            FLastResult = QString::fromUtf8(stream);
        else if (ds)
            ds->ReceiveBlobStream(stream, fieldName);
        StopWaiting();
        break;
    }
    case ttTerminateClient: {
        const QString text = QString::fromUtf8(message.ReadFieldText());
        bool handled = false;
        if (OnTerminateMessageFromServer)
            OnTerminateMessageFromServer(*this, text, handled);
        if (!handled) {
            Follow({});
            TerminateProcess(0);
        }
        break;
    }
    case ttDataSetStream: {
        const QByteArray bytes = message.ReadFieldText();
        if (ds && !DesignTimeConnection)
            ds->ReceiveDataSetStream(bytes);
        break;
    }
    case ttCodedParamList:
    case ttCodedParamList2: {
        const int code = int(message.ReadFieldInteger());
        TThinParamList list(message.ReadFieldText());
        const int64_t result = message.ReadFieldInteger();
        if (token == ttCodedParamList2 && ds)
            ds->ReceiveParams(list);
        if (result < 1) {
            if (OnCodedParamList)
                OnCodedParamList(*this, code, list);
        } else {
            StopWaiting();
            FLastResult = QString::fromUtf8(list.AsParamListText(true));
        }
        break;
    }
    case ttServerCursor: {
        const int cursor = int(message.ReadFieldInteger());
        if (ds)
            ds->ReceiveServerCursor(cursor);
        break;
    }
    case ttRefetchResult: {
        TThinParamList values(message.ReadFieldText());
        if (ds)
            ds->ReceiveRefetch(values);
        break;
    }
    case ttNewExecutable:
        NewExecutable(message.ReadFieldText());
        break;
    case ttUpdateStart: {
        const qint64 size = message.ReadFieldInteger();
        // A server that sends no signature gets the size back here, which is none.
        UpdateStart(size, message.ReadFieldText());
        break;
    }
    case ttResetBlobStream:
        StopWaiting();
        if (ds)
            ds->ResetBlobStream();
        break;
    case ttRegisterBroadcast: {
        const QByteArray text = message.ReadFieldText();
        if (ds)
            ds->ReceiveProviderBroadcast(text);
        break;
    }
    case ttAnchorRedirect:
        Redirect(message.ReadFieldText());
        break;
    case ttUtilityRequest: {
        const int code = int(message.ReadFieldInteger());
        TThinParamList list(message.ReadFieldText());
        HandleUtilityInfo(code, list);
        break;
    }
    case ttCustomObject: {
        const int code = int(message.ReadFieldInteger());
        TThinParamList list(message.ReadFieldText());
        const QString text = QString::fromUtf8(message.ReadFieldText());
        const int64_t result = message.ReadFieldInteger();
        if (result < 1) {
            if (OnCustomObject)
                OnCustomObject(*this, code, list, text);
            break;
        }
        StopWaiting();
        if (result == 2000)
            throw EThinSQLException(list.Count() > 0 ? list[0].AsString() : QString());
        FLastResult = QString::fromUtf8(list.AsParamListText(true));
        break;
    }
    case ttEndWaitText:
        StopWaiting();
        FLastResult = QString::fromUtf8(message.ReadFieldText());
        break;
    default:
        break;  // read and ignored
    }
}

// ---- program update ----

void TThinClientSocket::UpdateStart(qint64 size, const QByteArray& signature)
{
    FProgramUpdate = true;
    OnDisconnect = nullptr;  // the coming close is the update's, not a lost connection
    FUpdateSize = size;
    FUpdateSignature = signature;
    FUpdateSkipped = false;
    FUpdateClock.start();
    if (Ui) {
        Ui->ShowUpdateForm(size);
        Ui->UpdateProgress(QString(), QStringLiteral("Receiving update ..."), 0, false);
    }
}

void TThinClientSocket::UpdateProgressFromBuffer(qint64 count)
{
    if (!Ui)
        return;
    try {
        const qint64 secs = FUpdateClock.isValid() ? FUpdateClock.elapsed() / 1000 : 0;
        QString caption = QStringLiteral("Update of ") + QFileInfo(ProgramFilePath()).fileName();
        caption += secs >= 60 ? QStringLiteral(" in progress . . . %1 Min %2 Secs").arg(secs / 60).arg(secs % 60)
                              : QStringLiteral(" in progress . . . %1 Secs").arg(secs);
        // The buffer holds compressed bytes and frame headers, so its length only shows
        // progress; whether the file is whole is decided by the file itself.
        Ui->UpdateProgress(caption,
                           QStringLiteral(" Received %1 of %2 bytes").arg(count).arg(FUpdateSize),
                           qBound<qint64>(0, count, FUpdateSize), false);
    } catch (...) {
        // The progress display never stops the download.
    }
}

void TThinClientSocket::ShowUpdateSkipped(qint64 received)
{
    FUpdateSkipped = true;
    if (Ui)
        Ui->UpdateProgress(QString(),
                           QStringLiteral(" Update Skipped. Received %1 error. (0 - %2 bytes)")
                               .arg(received)
                               .arg(FUpdateSize),
                           0, true);
}

QString TThinClientSocket::UpdateRefusal(const QByteArray& file) const
{
    // The key is the program's own, never the server's: whoever sends the file must
    // also hold the secret key to have it run here.
    QFile keyFile(QFileInfo(ProgramFilePath()).absoluteDir().filePath(QString::fromLatin1(kUpdateKeyFileName)));
    const auto key = keyFile.open(QIODevice::ReadOnly) ? ParseKeyText(keyFile.readAll(), kUpdatePublicKeyBytes)
                                                       : std::nullopt;
    if (!key)
        return QStringLiteral("no update key is installed beside the program (") +
               QString::fromLatin1(kUpdateKeyFileName) + QStringLiteral(")");
    const auto signature = ParseUpdateSignature(FUpdateSignature);
    if (!signature)
        return QStringLiteral("the update carries no signature");
    if (!VerifyUpdate(file, *signature, *key))
        return QStringLiteral("the update's signature does not match it (changed, or signed with another key)");
    // The same version again is a repair (asked for with "-"); an older one never comes in.
    QString own = ApplicationVersion;
    while (own.startsWith(u'R') || own.startsWith(u'r') || own.startsWith(u'-'))
        own.remove(0, 1);
    const QString version = QString::fromStdString(signature->version);
    const QVersionNumber offered = QVersionNumber::fromString(version).normalized();
    const QVersionNumber running = QVersionNumber::fromString(own).normalized();
    if (offered.isNull() || (!running.isNull() && QVersionNumber::compare(offered, running) < 0))
        return QStringLiteral("the update's version ") + version + QStringLiteral(" is older than this program's ") +
               own;
    return {};
}

bool TThinClientSocket::ReplaceProgramFile(const QByteArray& file, QString& error)
{
    const QString program = ProgramFilePath();
    const QString old = program + QStringLiteral(".OLD");
    const QString part = program + QStringLiteral(".download");
    // Written beside the program first, so that a failure never leaves half a program.
    {
        QFile::remove(part);
        QFile out(part);
        if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size() || !out.flush()) {
            error = QStringLiteral("cannot write ") + part + QStringLiteral(": ") + out.errorString();
            out.close();
            QFile::remove(part);
            return false;
        }
        out.close();
        QFile::setPermissions(part, QFile::permissions(program) | QFile::ReadOwner | QFile::WriteOwner |
                                        QFile::ExeOwner);
    }
    QFile::remove(old);
    if (!QFile::rename(program, old)) {
        error = QStringLiteral("cannot move ") + program + QStringLiteral(" to ") + old;
        QFile::remove(part);
        return false;
    }
    if (!QFile::rename(part, program)) {
        error = QStringLiteral("cannot move the new program into place as ") + program;
        QFile::rename(old, program);
        QFile::remove(part);
        return false;
    }
    return true;
}

void TThinClientSocket::NewExecutable(const QByteArray& file)
{
    StopWaiting();
    Follow({});
    // Whole means exactly the announced size; an empty file is never a program.
    if (!FProgramUpdate || file.isEmpty() || file.size() != FUpdateSize) {
        ShowUpdateSkipped(file.size());
        FProgramUpdate = false;
        return;
    }
    if (const QString refusal = UpdateRefusal(file); !refusal.isEmpty()) {
        Report(QStringLiteral("program update refused: ") + refusal);
        FUpdateSkipped = true;
        if (Ui)
            Ui->UpdateProgress(QString(), QStringLiteral(" Update refused: ") + refusal, 0, true);
        FProgramUpdate = false;
        return;
    }
    QString error;
    if (!ReplaceProgramFile(file, error)) {
        Report(QStringLiteral("program update failed: ") + error);
        ShowUpdateSkipped(file.size());
        FProgramUpdate = false;
        return;
    }
    const QString program = ProgramFilePath();
    if (!RestartProcess(program, ProgramParameters()))
        Report(QStringLiteral("the updated program could not be started: ") + program);
    if (Ui)
        Ui->CloseUpdateForm();
    TerminateProcess(0);
    FProgramUpdate = false;
}
