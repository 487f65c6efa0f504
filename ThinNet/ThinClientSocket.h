#pragma once
// The one connection between the client and the application server: settings,
// dataset numbering, the send path (scramble, compress, frame, HTTP wrapping), the
// receive path (reassembly, HTTP header stripping, dispatch) and the wait for a reply.

#include "ThinNet/ThinSessionUi.h"
#include "ThinNet/wire/ThinFrame.h"
#include "ThinNet/wire/ThinParamList.h"
#include "ThinNet/wire/ThinRoutines.h"
#include "ThinNet/wire/ThinStringLine.h"
#include "platform/data/DataError.h"
#include "statements/StatementRegistry.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

class QSslError;
class QSslSocket;
class QTcpSocket;
class QTimer;
class TThinClientSocket;
class TThinSocketDataset;
class TDataSet;

/// A socket failure: a connection refused, reset or lost, an unreadable reply or a send
/// without a connection.  Code is the socket error number the texts start with.
class ESocketError : public std::runtime_error {
public:
    ESocketError(int code, const QString& message)
        : std::runtime_error(message.toStdString()), FCode(code) {}
    int Code() const { return FCode; }

private:
    int FCode;
};

/// An error the server reported for a request (SQL, blob, custom object).
class EThinSQLException : public EDatabaseError {
public:
    explicit EThinSQLException(const QString& msg) : EDatabaseError(msg) {}
};

/// Encryption set to etUserDefined without an OnEncrypt handler.
class EUserDefinedEncComp : public std::runtime_error {
public:
    explicit EUserDefinedEncComp(const std::string& msg) : std::runtime_error(msg) {}
};

enum TThinClientType { ctNonBlocking, ctBlocking };
enum TWaitingCursor { cqNoChange, cqHourGlass, cqSQLHourGlass };
enum TThinConnectAction { caNone, caUseDesignAddress, caFastConnect, caFastConnectCombo, caCustomConnect };
enum TLoginType { ltLoginDlg, ltLoginNoDlg, ltNoChallenge };
enum TClientAnchorStatus {
    TACNoAnchor,
    TACConnectedToAnchor,
    TACConnectedToServer,
    TACDisconnectedFromAnchor,
    TACDisconnectedFromServer,
    TAAnchorReDirect
};
enum TThinCompression { acNoCompression, acThinCompress, acUserDefined };
enum TThinEncryption { etNoEncryption, eTThinEncrypt, etUserDefined };
/// Bits of SQLErrorHandling.
enum TThinSQLErrorType { seToStatusBar = 1 << 0, seAsExceptions = 1 << 1 };
enum TThinUpdateSQL { usODBC, usBDE, usAccess, usODBCOld, usOracle };
enum TSQLDialect {
    sqlNone,
    sqlLocalSQL,
    sqlAccess,
    sqlMSSQLServer,
    sqlOracle,
    sqlSQLAnywhere,
    sqlInterbase,
    sqlDBISAM,
    sqlAdvantage,
    sqlCustom
};
/// Ordinals of the update-side SQL options; SQLOptions holds bit (1 << ordinal) for each.
enum TThinServerSQLOptionTypes {
    ssUseQuotesInFieldNames,
    ssTableNameInInsertStatments,
    ssBooleanAsInteger,
    ssUSDatesForLocalSQL,
    ssTerminateWithSemiColon,
    ssNoQuotesInDates,
    ssDoubleQuoteStrings,
    ssUseISInNullCompares,
    ssNoTableNameInUpdateStatements,
    ssBracketsInFieldNames
};
constexpr uint32_t SQLOptionBit(TThinServerSQLOptionTypes o) { return uint32_t(1) << o; }

/// Socket events as they reach HandleSocketEvent.
enum TSocketEvent { seLookup, seConnecting, seConnect, seDisconnect, seRead, seWrite };

/// Where exceptions raised while a reply is dispatched, and socket errors without an
/// OnError handler, end up: never at the code that waits.  The application installs its
/// own (a message box); the default writes the message to stderr.
using TThinExceptionHandler = std::function<void(std::exception_ptr)>;
void SetThinApplicationExceptionHandler(TThinExceptionHandler handler);  // empty: the default
void HandleThinApplicationException(std::exception_ptr e);

/// The wait for a reply.  It runs the socket's read step (Pump) until StopWait; it reads
/// only the socket, so no timer, paint or input is handled while a request is out.
class TThinSmartWait : public QObject {
    Q_OBJECT
public:
    explicit TThinSmartWait(QObject* owner = nullptr) : QObject(owner) {}

    // Stored only: the wait has no time limit and changes no cursor.
    TWaitingCursor WaitingCursor = cqNoChange;
    int TimeLimit = 0;
    bool KillKeyboardInput = true;
    std::function<void(TThinSmartWait&)> OnStartOfWait;
    std::function<void(TThinSmartWait&)> OnWaitTick;
    std::function<void(TThinSmartWait&)> OnEndOfWait;

    /// One blocking read step; returns false when the wait cannot go on (connection gone).
    std::function<bool()> Pump;

    bool Waiting() const { return FWaiting; }
    /// Returns at once when already waiting (waits do not nest); otherwise runs Pump
    /// until StopWait or until Pump gives up.
    void StartWait();
    /// Ends the wait at the next turn of its loop.
    void StopWait() { FWaiting = false; }

private:
    bool FWaiting = false;
    bool FInLoop = false;
};

/// The client socket.  One request in flight: a send while a reply is awaited is dropped.
class TThinClientSocket : public QObject {
    Q_OBJECT
public:
    explicit TThinClientSocket(QObject* owner = nullptr);
    ~TThinClientSocket() override;

    // ---- published settings ----
    int Port = 9000;
    QString Address = QStringLiteral("127.0.0.1");
    QString Host;      // when set, connect by name instead of Address
    QString Service;   // a numeric service is used as port when Port is 0 or less
    QString SQLTransactionStart = QStringLiteral("BEGIN TRANSACTION");
    QString SQLTransactionEnd = TransactionEndText();
    TWaitingCursor CursorOnQueries = cqNoChange;
    TThinConnectAction ConnectAction = caFastConnectCombo;
    QString About;
    TLoginType AutoLoginDlg = ltNoChallenge;
    QString ApplicationVersion;
    QString UserName;
    QString Password;
    QString DTUserName;
    QString DTPassword;
    QString ApplicationName;
    TThinCompression Compression = acNoCompression;
    TThinEncryption Encryption = etNoEncryption;
    int SQLErrorHandling = seAsExceptions;
    TThinUpdateSQL UpdateSQLSyntax = usBDE;
    uint32_t SQLOptions = 0;
    QString DateMaskForSQL;
    QString DateTimeMaskForSQL;
    TThinClientType ClientType = ctNonBlocking;
    /// Largest frame (and inflated payload) taken from the server.
    qint64 FrameCap = DefaultFrameCap;
    /// The connection is made with TLS, and the server's certificate checked: against
    /// the CA certificates (PEM) in TLSCAFile when set, else the system's; and, when
    /// TLSFingerprint is set (its SHA-256, hex, colons and blanks ignored), it must be
    /// that very certificate, which then needs no CA.  A server that fails the check is
    /// left before anything is sent, with the error kTlsRefused.
    bool UseTLS = false;
    QString TLSCAFile;
    QString TLSFingerprint;

    TSQLDialect SQLDialect() const { return FSQLDialect; }
    /// Also presets SQLOptions and the date masks for the dialect.
    void SetSQLDialect(TSQLDialect dialect);
    TClientAnchorStatus AnchorStatus() const { return FAnchorStatus; }

    // ---- events ----
    std::function<void(TThinClientSocket&)> OnLookup;
    std::function<void(TThinClientSocket&)> OnConnecting;
    std::function<void(TThinClientSocket&)> OnConnect;
    std::function<void(TThinClientSocket&)> OnDisconnect;
    std::function<void(TThinClientSocket&)> OnRead;
    std::function<void(TThinClientSocket&)> OnWrite;
    /// Assigned: socket errors go here (code, full text) and count as handled.
    std::function<void(TThinClientSocket&, int code, const QString& text)> OnError;
    std::function<void(TThinClientSocket&, QByteArray& text)> OnEncrypt;
    std::function<void(TThinClientSocket&, QByteArray& text)> OnDecrypt;
    std::function<void(TThinClientSocket&, int kind, qint64 bytes)> OnReadProgress;
    /// For tools and tests: when assigned, every received message goes here instead
    /// of the session's dispatch table.
    std::function<void(TThinClientSocket&, TThinStringLine&)> OnDispatchReply;
    std::function<void(TThinClientSocket&, const QString& statusText)> OnConnectStatusChange;
    std::function<void(TThinClientSocket&, const QString& text)> OnChatMessage;
    std::function<void(TThinClientSocket&, const QString& text)> OnSQLError;
    std::function<void(TThinClientSocket&, TThinParamList& list)> OnCustomSQLError;
    std::function<void(TThinClientSocket&, int id, const QString& text)> OnCodedMessage;
    std::function<void(TThinClientSocket&, int id, const QByteArray& stream)> OnCodedStream;
    std::function<void(TThinClientSocket&, int code, TThinParamList& list)> OnServerUtilityInfoEvent;
    std::function<void(TThinClientSocket&, int code, TThinParamList& list, const QString& text)> OnCustomObject;
    std::function<void(TThinClientSocket&, int code, TThinParamList& list)> OnCodedParamList;
    std::function<void(TThinClientSocket&)> OnCustomConnect;
    /// A literal of generated update SQL written by the program: given the dataset, the
    /// dataset its value is read from (the row or the change log), the field's name and
    /// the text; setting `handled` with a non-empty text makes that text the literal.
    std::function<void(TDataSet* dataSet, TDataSet* valueSource, const QString& fieldName, QString& text,
                       bool& handled)>
        OnCustomFormat;
    std::function<void(TThinClientSocket&, const QString& text)> OnServerBroadcast;
    std::function<void(TThinClientSocket&, bool verified, const QString& loginInfo)> OnLoginAttempt;
    /// Setting `handled` keeps the program running after ttTerminateClient.
    std::function<void(TThinClientSocket&, const QString& text, bool& handled)> OnTerminateMessageFromServer;
    /// The status bar: panel 0 the connection status, panel 1 SQL errors.
    std::function<void(int panel, const QString& text)> StatusBar;
    /// The windows of the connection side; null: none (cancel answers, stderr).
    TThinSessionUi* Ui = nullptr;

    // ---- working state ----
    int HTTPMode = 0;  // 0 bare frames, 1 HTTP POST wrapping
    QString ServerProxiedAddress;
    int ServerProxiedPort = 0;
    /// True at design time only: the socket then never waits.
    bool DesignTimeConnection = false;

    // ---- session ----
    /// The program file; empty: the running executable's real path.
    QString ProgramFile;
    /// The executable's real path (links resolved), or ProgramFile when set.
    QString ProgramFilePath() const;
    /// Runs ConnectAction (the component has been loaded).
    void Loaded();
    /// Takes the address (stored, from the chooser or asked for), applies the command
    /// line and opens the connection; false when there is no address to connect to.
    bool ConnectToServer(bool useStoredAddress, bool useChooser, bool terminateOnCancel);
    void ApplyCommandLineOverrides(const QStringList& params = ProgramParameters());
    /// IPForTesting, confirmed or changed by the user; Cancel ends the program.
    QString AskServerAddress();
    /// The chooser window; an empty choice ends the program when asked.
    QString ChooseServerAddress(bool terminateOnCancel);
    /// {user name, password}, or {"Terminate", ""} when the dialog was cancelled.
    QStringList ShowLoginDialog();
    /// Sends ttLogin by AutoLoginDlg and waits for the reply.
    virtual void LoginToServer();
    void SetAnchorStatus(TClientAnchorStatus status);
    QString AnchorStatusText() const;
    QString AnchorAddress() const { return FAnchorAddress; }
    int ReconnectCount() const { return FReconnectCount; }
    /// The login parameter list sent after the version (empty in this program).
    TThinParamList& LoginParams() { return FLoginParams; }

    /// ttCodedMessage without waiting; in HTTP mode a closed socket is opened first.
    void SendCodedMessage(int messageId, const QString& text);
    /// ttUtilityRequest without waiting.
    void SendUtilityRequest(int code, const QString& text);
    /// The last result text when a ttSQLError arrived since the flag was cleared (and
    /// clears both); otherwise empty.
    QString GetLastResult();
    /// The error-arrived state: a ttSQLError came since it was last cleared.
    bool SQLErrorRaised() const { return FSQLErrorRaised; }
    void ClearSQLErrorRaised() { FSQLErrorRaised = false; }
    /// Set by an open that waits for rows: an SQL error then raises EThinSQLException.
    bool RowsExpected = false;
    /// Set by a query that asked for RowsToReturn 0: its field definitions are rows too.
    bool OpenWithNoRows = false;

    /// The datasets' change logs as one transaction; the error text is empty on success.
    void ApplyUpdatesForDataSets(const QString& transactionText,
                                 const std::vector<TThinSocketDataset*>& datasets, QString& errorText,
                                 bool raiseOnError);
    void ApplyUpdatesForDataSet(const QString& transactionText, TThinSocketDataset* dataset,
                                QString& errorText);
    /// The one ttApplyTransaction request of every apply: the datasets' statements (each
    /// item's name a statement, its value that statement's memo and binary values), the
    /// DataBase of the last, their update descriptions built with `descriptionMode`,
    /// addressed to the first; waits and returns the error text.  Nothing is sent, and
    /// the text is empty, when there is no statement.  Change logs are left to the caller.
    QString SendTransactionRequest(const QByteArray& transactionName,
                                   const std::vector<TThinSocketDataset*>& datasets, int descriptionMode);

    /// A program update is being received.
    bool ProgramUpdate() const { return FProgramUpdate; }
    bool UpdateSkipped() const { return FUpdateSkipped; }

    // ---- connection ----
    bool Active() const;
    /// True opens the connection to Host (by name) or Address on Port; false closes it.
    /// Opening returns at once; OnConnect and DoConnected follow when it stands.
    void SetActive(bool active);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    /// The connection stands and, with TLS, the server's certificate passed: requests go
    /// to the server and nowhere else.
    bool Connected() const;
    /// Blocks until Connected or a failure (for tools and tests; the program connects
    /// through its event loop).
    bool WaitForConnected(int msecs);

    // ---- datasets ----
    /// The dataset's number, given on first use (1, 2, 3, ...); -1 for no dataset.
    int DataSetNumber(TThinSocketDataset* dataset);
    /// The dataset a number was given to; null for an unknown or forgotten number.
    TThinSocketDataset* DataSetForNumber(int number) const;
    /// A dataset going away calls this: its number is never addressed again (nor reused)
    /// and it leaves the reopen list.
    void ForgetDataSet(TThinSocketDataset* dataset);
    /// Datasets opened again after the next connect when their reopen flag is set.
    void AddToReopenList(TThinSocketDataset* dataset);

    // ---- requests ----
    /// Sends one message and, when asked, waits for the reply.  Dropped without notice
    /// while a reply is awaited.  Raises ESocketError when there is no connection to send
    /// on, and EUserDefinedEncComp for etUserDefined without OnEncrypt.
    void SendMessageLine(TThinStringLine& message, bool wait);
    bool IsWaitingForReply() const;
    /// How many messages were sent on this socket: tells one request's events from the next's.
    quint64 RequestsSent() const { return FRequestsSent; }
    /// Runs the wait (not at design time nor for a blocking client).
    void WaitForReply();
    /// Ends the wait and clears the apply-in-progress flag.
    void StopWaiting();
    TThinSmartWait& Wait() { return *FWait; }

    /// Applies Encryption to an outgoing message.
    QByteArray ScramblePayload(const QByteArray& text);

    /// The transport under the socket, for tests and the session layer.
    QTcpSocket* Socket() const;

protected:
    /// 'Z' payloads are inflated (never beyond FrameCap); others pass unchanged.
    virtual QByteArray DecompressPayload(const QByteArray& payload);
    /// Hands the text to OnDecrypt; replies are never unscrambled, so nothing calls it.
    virtual QByteArray DecryptPayload(const QByteArray& text);
    /// Called for every received message, its header already taken apart.
    virtual void DispatchReply(TThinStringLine& message);
    /// ttUtilityRequest from the server: raises OnServerUtilityInfoEvent.
    virtual void HandleUtilityInfo(int code, TThinParamList& list);
    /// Reads what the socket holds in chunks of at most 16383 bytes into text; returns
    /// the count read, 0 or less when there was nothing.
    virtual qint64 ReceiveText(QByteArray& text);
    virtual void HandleSocketEvent(TSocketEvent event);
    /// After the connection stands: status, login, reopen, utility request 6.
    virtual void DoConnected();
    /// After a lost connection, once the status says so and OnDisconnect has run: with
    /// an anchor known, a reconnect to it after 500 ms.
    virtual void DoDisconnected();
    /// Hands all bytes to the socket.  Raises ESocketError when not connected.
    virtual void SendRaw(const QByteArray& bytes);
    /// Progress of the receive buffer; raises OnReadProgress.
    virtual void ReadProgress(qint64 buffered);

    /// The receive path: reads the socket and dispatches every complete frame.
    void ReceiveAvailable();
    /// A reply that cannot be read: the connection is dropped and the reason reported.
    void DropConnection(const QString& reason);
    /// Reports a socket error: OnError when assigned, else the application's handler.
    void ReportSocketError(int code, const QString& text);
    /// "<text> at <Address> on Port:<Port>"
    QString ErrorText(const QString& text) const;

    /// Reads what the socket holds into the receive buffer (no dispatch).
    void ReadIntoBuffer();
    /// Cuts every complete frame out of the receive buffer and dispatches it.
    void ProcessFrames();

    bool FApplyInProgress = false;
    TClientAnchorStatus FAnchorStatus = TACNoAnchor;

    // Session handlers (ThinSocketSession.cpp).
    void HandleSQLError(TThinStringLine& message);
    void FailedLogin();
    void Redirect(const QByteArray& paramListText);
    /// Closes the connection on the server's word; no lost-connection handling runs.
    void Follow(const std::function<void()>& reconnect);
    void UpdateStart(qint64 size, const QByteArray& signature);
    void UpdateProgressFromBuffer(qint64 count);
    void NewExecutable(const QByteArray& file);
    /// Why a received program file must not replace this program (unsigned, changed,
    /// signed with another key, not newer); empty when it may.
    QString UpdateRefusal(const QByteArray& file) const;
    bool ReplaceProgramFile(const QByteArray& file, QString& error);
    void TakeAddress(const QString& address);
    void ShowUpdateSkipped(qint64 received);

private:
    quint64 FRequestsSent = 0;
    void OnQtError(QAbstractSocket::SocketError error);
    /// TLS: the certificate's problems, forgiven only for the pinned certificate.
    void OnSslErrors(const QList<QSslError>& errors);
    /// TLS: the handshake is done; the pin is checked before the connection counts.
    void OnEncrypted();
    /// Reads TLSCAFile and TLSFingerprint into the socket's configuration; false and
    /// `error` when they cannot be used.
    bool PrepareTls(QString& error);
    /// The server's certificate is the pinned one.
    bool MatchesPin() const;
    void RefuseTls(const QString& why);
    /// Runs a socket event handler so that no exception crosses Qt's signal code.
    void Guarded(TSocketEvent event);
    bool PumpOnce();

    QSslSocket* FSocket = nullptr;
    TThinSmartWait* FWait = nullptr;
    QByteArray FPin;          // TLSFingerprint as bytes; empty: no pin
    bool FTlsRefused = false;  // reported already: the socket's own error adds nothing
    TThinFrameReader FReader;
    TSQLDialect FSQLDialect = sqlNone;
    std::map<int, TThinSocketDataset*> FDataSets;
    std::vector<TThinSocketDataset*> FReopenList;
    int FLastDataSetNumber = 0;
    bool FDropping = false;
    bool FClosing = false;     // our own close: no more reading from the old connection
    bool FFollowing = false;   // a close on the server's word: not a lost connection
    bool FProcessQueued = false;
    int FConnectionCount = 0;  // connections opened so far; tells a login it was moved on

    QString FAnchorAddress;
    int FReconnectCount = 0;
    QTimer* FReconnectTimer = nullptr;
    TThinParamList FLoginParams;
    QString FLastResult;
    bool FSQLErrorRaised = false;
    // The number of the dataset whose result is still arriving in parts, 0 for none.
    int32_t FStreamingDataset = 0;
    bool FApplyRunning = false;  // for the whole of an apply (also of several datasets)
    bool FProgramUpdate = false;
    bool FUpdateSkipped = false;
    qint64 FUpdateSize = 0;
    QByteArray FUpdateSignature;  // the signature file's text that came with the size
    QElapsedTimer FUpdateClock;
};

/// The error code of a server whose certificate the settings do not accept.
constexpr int kTlsRefused = 10013;

/// A SHA-256 fingerprint as written in the settings (hex, any case, colons or blanks
/// between, and what precedes a '=' ignored) as 32 bytes; empty when it is not one.
QByteArray ParseTlsFingerprint(const QString& text);
/// 32 bytes as upper-case hex pairs joined by colons, as the server logs its own.
QString TlsFingerprintText(const QByteArray& sha256);

/// Texts of the socket errors the client explains itself (without " at ..." suffix);
/// empty for other codes.
QString ThinSocketErrorText(int code);
/// The Qt socket error mapped onto the codes above (0 when it is no error of ours).
int ThinSocketErrorCode(QAbstractSocket::SocketError error);
