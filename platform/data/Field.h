#pragma once
// Fields: typed views of one column of a dataset's current record.

#include "platform/data/DBTypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <Qt>
#include <functional>

class TDataSet;

/// One column of a dataset.  A field has no storage of its own: every read and write goes
/// through its dataset's record buffer for the current state (GetData / SetData).  A field
/// created by code before the dataset opens is persistent (kept over close); fields made
/// from the dataset's definitions on open are default fields and go away on close.
class TField {
public:
    explicit TField(TFieldType type);
    virtual ~TField();
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    // --- definition ---
    QString FieldName;
    TFieldKind FieldKind = fkData;
    int Size = 0;                 // bytes of text fields (UTF-8; a cut never splits a character)
    int Tag = 0;
    TFieldType DataType() const { return FDataType; }
    TDataSet* DataSet() const { return FDataSet; }
    /// 1-based number of the field among the dataset's data fields; 0 for calculated fields.
    int FieldNo() const { return FFieldNo; }
    /// Position among the dataset's fields (0-based).
    int Index() const;
    /// Moves the field to that position among its dataset's fields (clamped); the data
    /// it reads stays its own.
    void SetIndex(int value);
    /// Offset of a calculated or lookup field in the dataset's calculation area.
    int Offset() const { return FOffset; }
    /// Bytes this field takes in a native field buffer.
    virtual int DataSize() const;
    bool Calculated() const { return FieldKind == fkCalculated || FieldKind == fkInternalCalc; }
    bool Lookup() const { return FieldKind == fkLookup; }

    // --- display and editing properties ---
    QString DisplayLabel() const { return FDisplayLabel.isEmpty() ? FieldName : FDisplayLabel; }
    void SetDisplayLabel(const QString& s) { FDisplayLabel = s; }
    int DisplayWidth() const { return FDisplayWidth > 0 ? FDisplayWidth : DefaultWidth(); }
    void SetDisplayWidth(int w) { FDisplayWidth = w; }
    QString DisplayFormat;        // numeric and date-time fields (FormatFloat / FormatDateTime)
    QString EditFormat;           // numeric fields while edited
    QString EditMask;
    QString DisplayValues;        // boolean fields: "True text;False text"
    bool Visible = true;
    bool ReadOnly = false;
    bool Required = false;
    bool Currency = false;
    int Precision = 15;
    qint64 MinValue = 0, MaxValue = 0;  // integer fields; both 0 = no range
    Qt::Alignment Alignment = Qt::AlignLeft;
    /// An expression every value written must satisfy (datasets that check it: the
    /// in-memory ones), and the message given when one does not.
    QString CustomConstraint;
    QString ConstraintErrorMessage;

    // --- lookup fields (FieldKind fkLookup) ---
    TDataSet* LookupDataSet = nullptr;
    QString LookupKeyFields;      // ';'-separated fields of LookupDataSet
    QString LookupResultField;
    QString KeyFields;            // ';'-separated fields of this dataset

    // --- events ---
    /// Replaces the text shown (DisplayText true) or edited (false).
    std::function<void(TField* Sender, QString& Text, bool DisplayText)> OnGetText;
    /// Replaces the conversion of a typed-in text into the value.
    std::function<void(TField* Sender, const QString& Text)> OnSetText;
    /// Called before a new value is stored; reading the field inside gives the new value.
    /// Raise (Abort or an error) to refuse it.
    std::function<void(TField* Sender)> OnValidate;
    /// Called after a value was stored.
    std::function<void(TField* Sender)> OnChange;

    // --- values ---
    bool IsNull() const;
    void Clear();                 // sets NULL
    virtual QString AsString() const;
    virtual void SetAsString(const QString& v);
    virtual qint32 AsInteger() const;
    virtual void SetAsInteger(qint32 v);
    virtual qint64 AsLargeInt() const;
    virtual void SetAsLargeInt(qint64 v);
    virtual double AsFloat() const;
    virtual void SetAsFloat(double v);
    double AsCurrency() const { return AsFloat(); }
    void SetAsCurrency(double v) { SetAsFloat(v); }
    virtual bool AsBoolean() const;
    virtual void SetAsBoolean(bool v);
    virtual QDateTime AsDateTime() const;
    virtual void SetAsDateTime(const QDateTime& v);
    /// The date part of AsDateTime (a date field's own day, read without a QDateTime).
    virtual QDate AsDate() const;
    /// The value in its natural type (QString, int, qlonglong, double, bool, QDate, QTime,
    /// QDateTime, QByteArray); an invalid QVariant for NULL.
    virtual QVariant AsVariant() const;
    virtual void SetAsVariant(const QVariant& v);
    QVariant Value() const { return AsVariant(); }
    void SetValue(const QVariant& v) { SetAsVariant(v); }
    /// The text for display (OnGetText, else DisplayFormat, else the default text).
    QString DisplayText() const { return GetText(true); }
    /// The text for editing; setting it goes through OnSetText, else SetAsString.
    QString Text() const { return GetText(false); }
    void SetText(const QString& v);
    /// Raw bytes of a blob or bytes field.
    virtual QByteArray AsBytes() const;
    virtual void SetAsBytes(const QByteArray& v);

    // --- raw access (native field-buffer form) ---
    /// Copies the value into buf (DataSize bytes); false when NULL.  buf may be null to
    /// ask only for the null state.
    bool GetData(void* buf) const;
    /// Stores the value from buf (null = NULL) through the dataset.
    void SetData(const void* buf);

    /// Runs OnValidate with buf as the field's value for the length of the call.
    void Validate(const void* buf);
    /// Sends OnChange (the dataset calls it after a stored value).
    void Change();

    /// Makes the field a column of the dataset (takes ownership).  FieldName must be set.
    void SetDataSet(TDataSet* ds);

protected:
    virtual QString GetText(bool displayText) const;
    virtual int DefaultWidth() const { return 10; }
    [[noreturn]] void ConvertError(const QString& typeName) const;
    void CheckWritable() const;

private:
    friend class TDataSet;
    TFieldType FDataType;
    TDataSet* FDataSet = nullptr;
    int FFieldNo = 0;
    int FOffset = 0;
    int FDisplayWidth = 0;
    QString FDisplayLabel;
    const void* FValueBuffer = nullptr;  // set while OnValidate runs
    bool FDefault = false;               // created from definitions on open
};

/// ftString, ftFixedChar, ftWideString, ftGuid: UTF-8 text of at most Size bytes.
class TStringField : public TField {
public:
    explicit TStringField(TFieldType t = ftString) : TField(t) { Size = 20; }
    QString AsString() const override;
    void SetAsString(const QString& v) override;
    qint32 AsInteger() const override;
    void SetAsInteger(qint32 v) override { SetAsString(QString::number(v)); }
    qint64 AsLargeInt() const override;
    void SetAsLargeInt(qint64 v) override { SetAsString(QString::number(v)); }
    double AsFloat() const override;
    void SetAsFloat(double v) override { SetAsString(FloatToStrValue(v)); }
    bool AsBoolean() const override;
    void SetAsBoolean(bool v) override { SetAsString(v ? "T" : "F"); }
    QDateTime AsDateTime() const override;
    void SetAsDateTime(const QDateTime& v) override;
    QVariant AsVariant() const override;
    void SetAsVariant(const QVariant& v) override;
    int DataSize() const override { return Size + 1; }

protected:
    int DefaultWidth() const override { return Size > 0 ? Size : 10; }
    static QString FloatToStrValue(double v);
};
class TWideStringField : public TStringField {
public:
    TWideStringField() : TStringField(ftWideString) {}
};
/// A GUID as its 38-character text "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}".
class TGuidField : public TStringField {
public:
    TGuidField() : TStringField(ftGuid) { Size = 38; }
};

/// Integer kinds: ftSmallint, ftWord, ftInteger, ftAutoInc (and ftLargeint through TLargeintField).
class TIntegerField : public TField {
public:
    explicit TIntegerField(TFieldType t = ftInteger) : TField(t) { Alignment = Qt::AlignRight; }
    QString AsString() const override;
    void SetAsString(const QString& v) override;
    qint32 AsInteger() const override { return qint32(AsLargeInt()); }
    void SetAsInteger(qint32 v) override { SetAsLargeInt(v); }
    qint64 AsLargeInt() const override;
    void SetAsLargeInt(qint64 v) override;
    double AsFloat() const override { return double(AsLargeInt()); }
    void SetAsFloat(double v) override;
    bool AsBoolean() const override { return AsLargeInt() != 0; }
    void SetAsBoolean(bool v) override { SetAsLargeInt(v ? 1 : 0); }
    QVariant AsVariant() const override;
    void SetAsVariant(const QVariant& v) override;

protected:
    QString GetText(bool displayText) const override;
    int DefaultWidth() const override { return DataType() == ftSmallint || DataType() == ftWord ? 6 : 11; }
};
class TSmallintField : public TIntegerField {
public:
    TSmallintField() : TIntegerField(ftSmallint) {}
};
class TWordField : public TIntegerField {
public:
    TWordField() : TIntegerField(ftWord) {}
};
class TAutoIncField : public TIntegerField {
public:
    TAutoIncField() : TIntegerField(ftAutoInc) {}
};
class TLargeintField : public TIntegerField {
public:
    TLargeintField() : TIntegerField(ftLargeint) {}
    int DefaultWidth() const override { return 15; }
};

/// ftFloat, ftCurrency, ftBCD: a double.
class TFloatField : public TField {
public:
    explicit TFloatField(TFieldType t = ftFloat) : TField(t) { Alignment = Qt::AlignRight; }
    QString AsString() const override;
    void SetAsString(const QString& v) override;
    qint32 AsInteger() const override;
    void SetAsInteger(qint32 v) override { SetAsFloat(v); }
    qint64 AsLargeInt() const override;
    void SetAsLargeInt(qint64 v) override { SetAsFloat(double(v)); }
    double AsFloat() const override;
    void SetAsFloat(double v) override;
    QVariant AsVariant() const override;
    void SetAsVariant(const QVariant& v) override;

protected:
    QString GetText(bool displayText) const override;
};
class TCurrencyField : public TFloatField {
public:
    TCurrencyField() : TFloatField(ftCurrency) { Currency = true; }
};
class TBCDField : public TFloatField {
public:
    TBCDField() : TFloatField(ftBCD) {}
};

/// ftBoolean: shown through DisplayValues ("True;False" when empty).
class TBooleanField : public TField {
public:
    TBooleanField() : TField(ftBoolean) {}
    QString AsString() const override;
    void SetAsString(const QString& v) override;
    bool AsBoolean() const override;
    void SetAsBoolean(bool v) override;
    qint32 AsInteger() const override { return AsBoolean() ? 1 : 0; }
    void SetAsInteger(qint32 v) override { SetAsBoolean(v != 0); }
    QVariant AsVariant() const override;
    void SetAsVariant(const QVariant& v) override;

protected:
    int DefaultWidth() const override { return 5; }
};

/// ftDate, ftTime, ftDateTime.
class TDateTimeField : public TField {
public:
    explicit TDateTimeField(TFieldType t = ftDateTime) : TField(t) {}
    QString AsString() const override;
    void SetAsString(const QString& v) override;
    QDateTime AsDateTime() const override;
    void SetAsDateTime(const QDateTime& v) override;
    QDate AsDate() const override;
    double AsFloat() const override;
    void SetAsFloat(double v) override;
    QVariant AsVariant() const override;
    void SetAsVariant(const QVariant& v) override;

protected:
    QString GetText(bool displayText) const override;
    int DefaultWidth() const override { return DataType() == ftDateTime ? 18 : 10; }

private:
    /// A date or time field's value as AsDateTime's parts, without building a QDateTime
    /// (which looks up the local zone's rules); false for a date-time field, NULL, or a
    /// value AsDateTime would not give as a plain day and time of day.
    bool ReadDateOrTime(QDate& d, QTime& t) const;
};
class TDateField : public TDateTimeField {
public:
    TDateField() : TDateTimeField(ftDate) {}
};
class TTimeField : public TDateTimeField {
public:
    TTimeField() : TDateTimeField(ftTime) {}
};

/// ftBytes (fixed Size bytes in the record).
class TBytesField : public TField {
public:
    explicit TBytesField(TFieldType t = ftBytes) : TField(t) { Size = 16; }
    int DataSize() const override { return Size; }
    QByteArray AsBytes() const override;
    void SetAsBytes(const QByteArray& v) override;
    QString AsString() const override { return QString::fromLatin1(AsBytes().toHex()); }
    QVariant AsVariant() const override;
    void SetAsVariant(const QVariant& v) override { v.isNull() ? Clear() : SetAsBytes(v.toByteArray()); }
};

/// Memo and binary values held apart from the record: ftBlob, ftMemo, ftGraphic,
/// ftFmtMemo, ftTypedBinary, ftVarBytes.  The dataset stores them (GetBlobData / SetBlobData).
class TBlobField : public TField {
public:
    explicit TBlobField(TFieldType t = ftBlob) : TField(t) {}
    int DataSize() const override { return 0; }
    QByteArray AsBytes() const override;
    void SetAsBytes(const QByteArray& v) override;
    QString AsString() const override;   // memo: UTF-8 text; binary: the bytes as Latin-1
    void SetAsString(const QString& v) override;
    QVariant AsVariant() const override;
    void SetAsVariant(const QVariant& v) override;
    bool IsBlobNull() const;

protected:
    QString GetText(bool displayText) const override;
};
class TMemoField : public TBlobField {
public:
    TMemoField() : TBlobField(ftMemo) {}
};
class TGraphicField : public TBlobField {
public:
    TGraphicField() : TBlobField(ftGraphic) {}
};
class TVarBytesField : public TBlobField {
public:
    TVarBytesField() : TBlobField(ftVarBytes) {}
};

/// A new field of the class that suits the type (a TStringField for ftString, ...).
TField* CreateFieldOfType(TFieldType t, int size);
