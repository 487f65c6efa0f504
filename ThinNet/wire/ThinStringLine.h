#pragma once
// One wire message: a token, a dataset number and up to five typed fields behind a
// 50-byte header.  Shared by the client and thinserver.

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <stdexcept>
#include <string>

/// Raised for a bad token, a sixth field, a bad field type or a malformed received text.
class EStringLineException : public std::runtime_error {
public:
    explicit EStringLineException(const std::string& msg) : std::runtime_error(msg) {}
};

/// The complete token vocabulary (0..53).  Two numbers carry one meaning in some
/// pairs (1/10 rows, 5/11 packet rows, 28/30 coded parameter lists).
enum TThinMessageToken : uint8_t {
    ttNone = 0,
    ttRows = 1,
    ttToken2 = 2,
    ttOpenQuery = 3,
    ttEndWait = 4,
    ttPacketRows = 5,
    ttSQLError = 6,
    ttToken7 = 7,
    ttChatMessage = 8,
    ttShowMessage = 9,
    ttRows2 = 10,
    ttPacketRows2 = 11,
    ttToken12 = 12,
    ttBroadcast = 13,
    ttMessageDialog = 14,
    ttCodedMessage = 15,
    ttCodedStream = 16,
    ttLogin = 17,
    ttUseProxiedAddress = 18,
    ttReconnect = 19,
    ttToken20 = 20,
    ttBlobUpdateFailed = 21,
    ttBlobStream = 22,
    ttProviderRequest = 23,
    ttToken24 = 24,
    ttTerminateClient = 25,
    ttDataSetStream = 26,
    ttOpenStoredProc = 27,
    ttCodedParamList = 28,
    ttExecSQL = 29,
    ttCodedParamList2 = 30,
    ttApplyTransaction = 31,
    ttServerCursor = 32,
    ttFetchPacket = 33,
    ttCloseCursor = 34,
    ttRefetchResult = 35,
    ttServerApplyUpdates = 36,
    ttToken37 = 37,
    ttNewExecutable = 38,
    ttUpdateStart = 39,
    ttToken40 = 40,
    ttToken41 = 41,
    ttResetBlobStream = 42,
    ttToken43 = 43,
    ttRegisterBroadcast = 44,
    ttToken45 = 45,
    ttOpenQueryPassThrough = 46,
    ttAnchorRedirect = 47,
    ttUtilityRequest = 48,
    ttToken49 = 49,
    ttCustomObject = 50,
    ttToken51 = 51,
    ttEndWaitText = 52,
    ttToken53 = 53,
};

/// The type byte of a field descriptor.  4 and 5 are not used.
enum TThinLineFieldType : uint8_t {
    lfString = 0,
    lfStrings = 1,
    lfStrings2 = 2,
    lfStream = 3,
    lfInteger = 6,
};

/// True for the client-to-server tokens whose sender waits for a reply.
bool TokenWaitsForReply(int token);

class TThinStringLine {
public:
    static constexpr int MaxFields = 5;
    static constexpr int TokenMin = 0;
    static constexpr int TokenMax = 53;
    static constexpr int HeaderSize = 50;

    TThinStringLine();

    /// Raises "BAD TOKEN VALUE" when the token held (from a received text) is above 53.
    int Token() const;
    /// Raises "BAD TOKEN VALUE" and keeps the old token for a value outside 0..53.
    void SetToken(int token);
    int32_t DatasetId() const { return FDatasetId; }
    void SetDatasetId(int32_t id) { FDatasetId = id; }

    void AddField(const QByteArray& value, int type = lfString);
    void AddField(int64_t value);  // lfInteger

    /// Header plus data, ready for the socket; empties the message's data.
    QByteArray PrependHeader();

    /// Takes a received payload apart.  A text shorter than the header, or whose
    /// descriptors point outside its data part, raises EStringLineException and
    /// nothing past the text's end is read.  The message keeps `text` as it is (no copy
    /// when it is moved in); the fields are read in place.
    void SetText(QByteArray text);

    QByteArray ReadFieldText();
    /// The next field like ReadFieldText, as a view into the received text: valid until
    /// the message is changed or goes, and free of any copy (a rows text may be tens of
    /// megabytes).
    QByteArrayView ReadFieldView();
    /// Raises std::invalid_argument when the field is not a decimal integer.
    int64_t ReadFieldInteger();
    QByteArray ReadFieldStream() { return ReadFieldText(); }

    int FieldCount() const;
    void Clear();

private:
    struct Descriptor { uint8_t type = 0; int32_t start = 0; int32_t end = 0; };
    int FToken = 0;
    int32_t FDatasetId = 0;
    QByteArray FData;
    qsizetype FBase = 0;  // where the data part starts in FData: the header size once received
    Descriptor FDesc[MaxFields];
    int FFieldCounter = 0;
    bool FFresh = true;  // the next AddField starts a new data part
};
