#pragma once
// Named, typed parameters: the Params of every client dataset and the structured
// values inside wire messages (login, returned and coded parameter lists, update
// descriptions).  Values are kept as one byte text in a fixed packing per type;
// ParamListText is the form that travels on the wire, read and written by the
// client and by thinserver alike, so nothing here knows the socket.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

/// Misuse of a parameter list: unknown name, index out of range, a text that cannot
/// be converted, a bad SQL parameter syntax, a bad design list.
class EThinParamException : public std::runtime_error {
public:
    explicit EThinParamException(const QString& msg) : std::runtime_error(msg.toStdString()) {}
};

/// A ParamListText that cannot be taken apart (cut short, lengths pointing outside the
/// text or the item, fields out of range).  Nothing past the text's end is ever read.
class EThinParamListError : public EThinParamException {
public:
    explicit EThinParamListError(const QString& msg) : EThinParamException(msg) {}
};

/// The value type of a parameter.  The ordinals are those of the dataset field types
/// (platform/data TFieldType) and travel on the wire as numbers; the wire library keeps
/// its own scoped copy so that it links nothing but Qt Core.
enum class TThinFieldType : int {
    ftUnknown = 0, ftString = 1, ftSmallint = 2, ftInteger = 3, ftWord = 4, ftBoolean = 5,
    ftFloat = 6, ftCurrency = 7, ftBCD = 8, ftDate = 9, ftTime = 10, ftDateTime = 11,
    ftBytes = 12, ftVarBytes = 13, ftAutoInc = 14, ftBlob = 15, ftMemo = 16, ftGraphic = 17,
    ftFmtMemo = 18, ftParadoxOle = 19, ftDBaseOle = 20, ftTypedBinary = 21, ftCursor = 22,
    ftFixedChar = 23, ftWideString = 24, ftLargeint = 25, ftADT = 26, ftArray = 27,
    ftReference = 28, ftDataSet = 29, ftOraBlob = 30, ftOraClob = 31, ftVariant = 32,
    ftInterface = 33, ftIDispatch = 34, ftGuid = 35, ftTimeStamp = 36, ftFMTBcd = 37
};
constexpr int ThinFieldTypeMax = 37;

enum TThinParamType : int { ptUnknown = 0, ptInput = 1, ptOutput = 2, ptInputOutput = 3, ptResult = 4 };
constexpr int ThinParamTypeMax = 4;

/// How values become SQL literals.  The client dataset fills it from its socket:
/// AccessDates when UpdateSQLSyntax is usAccess, QuoteDates unless SQLOptions hold
/// ssNoQuotesInDates, USDates with ssUSDatesForLocalSQL, DoubleQuoteStrings with
/// ssDoubleQuoteStrings, and the socket's DateMaskForSQL / DateTimeMaskForSQL.
/// Masks are Qt date-time format strings ("yyyy-MM-dd", "yyyy-MM-dd hh:mm:ss").
struct TThinParamLiteralSettings {
    bool AccessDates = false;
    bool QuoteDates = true;
    bool USDates = false;
    bool DoubleQuoteStrings = false;
    QString DateMask;
    QString DateTimeMask;
};

class TThinParamList;

/// One named, typed parameter.  Setters set DataType and clear IsNull; getters never
/// raise (a value that does not fit the getter gives 0 / empty).
class TThinParamItem {
public:
    explicit TThinParamItem(TThinParamList* owner = nullptr) : FOwner(owner) {}

    QString Name() const { return FName; }
    /// Raises "Error: Duplicate Param Name" when another item of the list already has
    /// the name (compared without regard to case).
    void SetName(const QString& name);
    TThinParamType ParamType() const { return FParamType; }
    void SetParamType(TThinParamType t) { FParamType = t; }
    TThinFieldType DataType() const { return FDataType; }
    void SetDataType(TThinFieldType t) { FDataType = t; }
    bool IsNull() const { return FIsNull; }
    void SetIsNull(bool n) { FIsNull = n; }
    int Size() const { return FSize; }
    /// Taken only when not negative and for text, bytes, blob, memo, graphic and GUID items.
    void SetSize(int size);
    TThinParamList* Owner() const { return FOwner; }

    /// The stored text exactly as it is packed (what ParamListText carries).
    QByteArray RawValue() const { return FValue; }
    void SetRawValue(const QByteArray& v) { FValue = v; }

    // Typed setters: each sets DataType and clears IsNull.
    void SetAsString(const QString& v);
    void SetAsString(const QByteArray& bytes);
    void SetAsMemo(const QString& v);
    void SetAsBlob(const QByteArray& v);
    void SetAsInteger(qint32 v);
    void SetAsSmallInt(qint16 v);
    void SetAsLargeInt(qint64 v);
    void SetAsBoolean(bool v);
    void SetAsFloat(double v);
    /// Day number since 1899-12-30, the time of day as the fraction.
    void SetAsDate(const QDate& d);
    void SetAsTime(const QTime& t);
    void SetAsDateTime(const QDateTime& dt);
    void SetAsDateTimeValue(double days, TThinFieldType type = TThinFieldType::ftDateTime);
    /// IsNull becomes true unless the text is a 38-character braced GUID text.
    void SetAsGuid(const QString& v);

    // Typed getters.
    QString AsString() const;
    qint32 AsInteger() const;
    qint64 AsLargeInt() const;
    bool AsBoolean() const;
    double AsFloat() const;
    /// The double behind a date, time or date-time value (0 when null).
    double AsDateTimeValue() const { return AsFloat(); }
    QDateTime AsDateTime() const;
    QDate AsDate() const { return AsDateTime().date(); }
    QTime AsTime() const { return AsDateTime().time(); }

    /// Typed view of the stored text; a null QVariant when IsNull.
    QVariant Value() const;
    /// Sets by the variant's type, then puts back a DataType other than ftUnknown the
    /// item had before.  A null or invalid variant makes the item null (its type and
    /// stored text stay); a type it cannot take leaves the stored text as it was.
    void SetValue(const QVariant& v);
    /// Converts the text by DataType (ftUnknown becomes ftString first); raises
    /// "Unable to call SetAsText for " + Name when the text does not convert.
    void SetAsText(const QString& text);

    /// IsNull true; the stored text stays.
    void Clear() { FIsNull = true; }
    /// Copies name, types, null flag, size and the stored value.
    void Assign(const TThinParamItem& other);

private:
    friend class TThinParamList;
    TThinParamList* FOwner;
    QString FName;
    TThinParamType FParamType = ptUnknown;
    TThinFieldType FDataType = TThinFieldType::ftUnknown;
    bool FIsNull = false;
    int FSize = 0;
    QByteArray FValue;
};

/// Asked once per item while substituting; setting `handled` replaces ":" + Name by a
/// blank and `text` instead of the item's literal.
using TThinCustomParamSyntax = std::function<void(TThinParamItem& item, bool& handled, QString& text)>;

/// The ordered list of parameters.  Owns its items.
class TThinParamList {
public:
    TThinParamList() = default;
    /// A list created from text: ParamListText, or the line form (one item per CR LF
    /// line, without the length prefix).  Raises EThinParamListError for a bad text.
    explicit TThinParamList(const QByteArray& text);
    TThinParamList(const TThinParamList&) = delete;
    TThinParamList& operator=(const TThinParamList&) = delete;

    TThinParamLiteralSettings Settings;
    /// Set when the list was built from SQL text or from a design list.
    bool Prepared = false;

    int Count() const { return int(FItems.size()); }
    bool IsEmpty() const { return FItems.empty(); }
    /// A new item named "Param" + n (the smallest free n from the new count up), ptInput.
    TThinParamItem* Add();
    /// A new ptInput item named `name`, which the caller knows no item of the list has:
    /// lists of a thousand statements are built without comparing each name to all others.
    TThinParamItem* AddUniqueName(const QString& name);
    /// Raises "Index " + index + " Out of bounds" outside 0..Count()-1.
    TThinParamItem& Items(int index) const;
    TThinParamItem& operator[](int index) const { return Items(index); }
    void Delete(int index);
    void Clear();

    /// First item whose name equals `name` without regard to case, or nullptr.
    TThinParamItem* FindParam(const QString& name) const;
    /// As FindParam; raises "Parameter Not Found: " + name.
    TThinParamItem& ParamByName(const QString& name) const;

    /// Copies the access-dates and quote-dates settings, empties the target when asked
    /// and appends a copy of every item.
    void CopyTo(TThinParamList& target, bool clearFirst) const;
    /// A new input item "FThindd" + its index holding the value.
    TThinParamItem* AddValue(const QVariant& v);
    /// Sets the value of the named item, adding an input item of that name when missing.
    void SetParamValue(const QString& name, const QVariant& v);

    /// ParamListText of all items, or of the ptInput and ptInputOutput items only.
    /// Raises EThinParamListError for a name holding byte 0x06 (it could not be read back).
    QByteArray AsParamListText(bool inputOnly = false) const;
    /// Appends the items of a ParamListText; a bad text raises EThinParamListError and
    /// appends nothing.
    void ParseParamListText(const QByteArray& text);
    /// Empties the list and reads either form (see the text constructor).
    void LoadFromText(const QByteArray& text);

    /// Empties the list and adds one ptInput ftString item (size 50, empty, not null)
    /// per parameter name in the SQL; marks the list prepared.
    void CreateParamsFromSQL(const QStringList& sqlLines);
    /// Lines of name, 0x06, param type ordinal, 0x06, data type ordinal.
    void CreateFromDesignList(const QStringList* lines);

    /// Sets the literal settings from the arguments (USDates is reset afterwards) and
    /// replaces each ":" + Name outside quoted text by a blank, the literal and a blank;
    /// the lines come back joined, each followed by one blank.
    QString SubstituteParams(const QStringList& sqlLines, const TThinParamLiteralSettings& settings,
                             const TThinCustomParamSyntax& hook = {});
    /// Gives every item a typed default first (text empty, date today, date-time now,
    /// large integer 0, GUID all zeros, others 0), replaces ":" + Name by the bare
    /// literal and returns the non-empty lines.
    QStringList SubstituteDefaultParams(const QStringList& sqlLines);

    /// The SQL literal of an item under the list's current settings.
    QString ParamLiteral(const TThinParamItem& item) const;

    /// The parameter names in an SQL text, in order of first appearance, each once.
    /// Raises "Please check Syntax :param:param must be :param:param" for a second ":"
    /// in a name; a text ending inside a quoted part is reported through the message
    /// handler ("There is an open quote in your SQL String") and still scanned.
    static QStringList ParamNamesInSQL(const QString& sql);

    /// Where messages that the Parts show (not raise) go; the application sets its
    /// message box here.  Default: qWarning.
    static void SetMessageHandler(std::function<void(const QString&)> handler);

private:
    friend class TThinParamItem;
    TThinParamItem* AppendItem();
    std::vector<std::unique_ptr<TThinParamItem>> FItems;
};

/// Replaces every ":" + name standing as a whole name outside single-quoted text by the
/// replacement: ":HOUSE" never touches ":HOUSE_NO", and a quoted ':HOUSE' stays.  The
/// match is case-sensitive; the text is scanned once, so a replacement is never
/// scanned again.  Returns the number of replacements.
int ReplaceParamName(QString& text, const QString& name, const QString& replacement);
int ReplaceParamName(QByteArray& text, const QByteArray& name, const QByteArray& replacement);

/// The fixed day zero of packed dates, and the conversions both ways.
double DateTimeToDays(const QDateTime& dt);
QDateTime DaysToDateTime(double days);
