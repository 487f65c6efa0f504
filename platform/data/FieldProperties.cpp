/*
 * Carries the display and editing settings of fields from one field to another, between datasets,
 * and through a binary stream built on QDataStream. CopyFieldProperties is the one place that
 * decides which settings pass between two kinds of field, and both the dataset copy and the stream
 * loader end in it. The loader turns each streamed component into a temporary field, then copies
 * from that to the dataset's field of the same name. Saving and loading share the class table, the
 * signature, the property keys and the QDataStream version, so these must change together.
 */
#include "platform/data/FieldProperties.h"

#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

#include <QBuffer>
#include <QDataStream>
#include <QVariantMap>

namespace {

// The field classes a component stream may name.  Where two classes share a type the
// first is the one written.
struct FieldClass {
    const char* name;
    TFieldType type;
};
// Order matters: ftFloat is written as TFloatField because it stands before TNumericField, while
// both names are accepted on reading.
constexpr FieldClass kFieldClasses[] = {
    {"TStringField", ftString},       {"TWideStringField", ftWideString}, {"TGuidField", ftGuid},
    {"TIntegerField", ftInteger},     {"TSmallintField", ftSmallint},     {"TWordField", ftWord},
    {"TAutoIncField", ftAutoInc},     {"TLargeintField", ftLargeint},     {"TFloatField", ftFloat},
    {"TNumericField", ftFloat},       {"TCurrencyField", ftCurrency},     {"TBCDField", ftBCD},
    {"TBooleanField", ftBoolean},     {"TDateTimeField", ftDateTime},     {"TDateField", ftDate},
    {"TTimeField", ftTime},           {"TBytesField", ftBytes},           {"TBinaryField", ftBytes},
    {"TVarBytesField", ftVarBytes},   {"TBlobField", ftBlob},             {"TMemoField", ftMemo},
    {"TGraphicField", ftGraphic},     {"TVariantField", ftVariant},       {"TInterfaceField", ftInterface},
    {"TIDispatchField", ftIDispatch}, {"TAggregateField", ftUnknown},     {"TDataSetField", ftDataSet},
    {"TADTField", ftADT},             {"TObjectField", ftADT},            {"TArrayField", ftArray},
    {"TReferenceField", ftReference},
};

// Precedes every component, not just the stream. QDataStream writes a length before the bytes, so
// the stream does not begin with these letters themselves.
const QByteArray kSignature = QByteArrayLiteral("TPF0");

// The casts also accept derived classes: TGuidField counts as text and TCurrencyField as floating,
// but a memo field is not text.
bool IsText(const TField* f) { return dynamic_cast<const TStringField*>(f); }
bool IsInteger(const TField* f) { return dynamic_cast<const TIntegerField*>(f); }
bool IsFloating(const TField* f) { return dynamic_cast<const TFloatField*>(f); }
bool IsNumeric(const TField* f) { return IsInteger(f) || IsFloating(f); }
bool IsBoolean(const TField* f) { return dynamic_cast<const TBooleanField*>(f); }
bool IsDateTime(const TField* f) { return dynamic_cast<const TDateTimeField*>(f); }

// DisplayLabel and DisplayWidth are the effective values: an integer field with no width of its
// own is saved with 11. Alignment goes out as a plain int, which SetProperties turns back into
// flags.
QVariantMap PropertiesOf(const TField* f) {
    return {{"DisplayLabel", f->DisplayLabel()}, {"DisplayWidth", f->DisplayWidth()},
            {"Tag", f->Tag},                     {"ReadOnly", f->ReadOnly},
            {"Alignment", int(f->Alignment)},    {"Required", f->Required},
            {"Visible", f->Visible},             {"EditMask", f->EditMask},
            {"DisplayFormat", f->DisplayFormat}, {"EditFormat", f->EditFormat},
            {"MinValue", f->MinValue},           {"MaxValue", f->MaxValue},
            {"Currency", f->Currency},           {"Precision", f->Precision},
            {"DisplayValues", f->DisplayValues}, {"Size", f->Size}};
}

// Only the properties the component names: the rest keep the class's defaults.
void SetProperties(TField* f, const QVariantMap& p) {
    // Tests for presence, so a stored false, 0 or empty text is still applied.
    const auto has = [&p](const char* k) { return p.contains(QLatin1String(k)); };
    if (has("DisplayLabel")) f->SetDisplayLabel(p.value("DisplayLabel").toString());
    if (has("DisplayWidth")) f->SetDisplayWidth(p.value("DisplayWidth").toInt());
    if (has("Tag")) f->Tag = p.value("Tag").toInt();
    if (has("ReadOnly")) f->ReadOnly = p.value("ReadOnly").toBool();
    if (has("Alignment")) f->Alignment = Qt::Alignment(p.value("Alignment").toInt());
    if (has("Required")) f->Required = p.value("Required").toBool();
    if (has("Visible")) f->Visible = p.value("Visible").toBool();
    if (has("EditMask")) f->EditMask = p.value("EditMask").toString();
    if (has("DisplayFormat")) f->DisplayFormat = p.value("DisplayFormat").toString();
    if (has("EditFormat")) f->EditFormat = p.value("EditFormat").toString();
    if (has("MinValue")) f->MinValue = p.value("MinValue").toLongLong();
    if (has("MaxValue")) f->MaxValue = p.value("MaxValue").toLongLong();
    if (has("Currency")) f->Currency = p.value("Currency").toBool();
    if (has("Precision")) f->Precision = p.value("Precision").toInt();
    if (has("DisplayValues")) f->DisplayValues = p.value("DisplayValues").toString();
    if (has("Size")) f->Size = p.value("Size").toInt();
}

[[noreturn]] void InvalidStream() { throw EDatabaseError(QStringLiteral("Invalid stream format")); }

}  // namespace

// Types without a table entry of their own borrow a related class, so the exact type is not kept:
// ftFixedChar gives "TStringField", which FieldClassType reads as ftString.
QString FieldClassName(int DataType) {
    switch (DataType) {
    case ftFixedChar: return QStringLiteral("TStringField");
    case ftFmtMemo: case ftOraClob: return QStringLiteral("TMemoField");
    case ftTypedBinary: case ftOraBlob: return QStringLiteral("TBlobField");
    default: break;
    }
    for (const FieldClass& c : kFieldClasses)
        if (c.type == DataType) return QString::fromLatin1(c.name);
    return QStringLiteral("TField");
}

int FieldClassType(const QString& ClassName, bool* Registered) {
    for (const FieldClass& c : kFieldClasses) {
        if (ClassName == QLatin1String(c.name)) {
            if (Registered) *Registered = true;
            return c.type;
        }
    }
    // The flag is needed because ftUnknown alone is ambiguous: TAggregateField is registered with
    // that very type.
    if (Registered) *Registered = false;
    return ftUnknown;
}

void CopyFieldProperties(TField* Dest, TField* Source, bool WithIndex) {
    if (!Dest || !Source || Dest == Source) return;
    Dest->SetDisplayLabel(Source->DisplayLabel());
    Dest->SetDisplayWidth(Source->DisplayWidth());
    if (WithIndex) Dest->SetIndex(Source->Index());
    Dest->Tag = Source->Tag;
    Dest->ReadOnly = Source->ReadOnly;
    Dest->Alignment = Source->Alignment;
    Dest->Required = Source->Required;
    Dest->Visible = Source->Visible;
    if (IsText(Dest) && IsText(Source)) Dest->EditMask = Source->EditMask;
    // Integer and floating fields may be mixed here; the range, currency and precision below need
    // both fields to be of the same kind.
    if (IsNumeric(Dest) && IsNumeric(Source)) {
        Dest->DisplayFormat = Source->DisplayFormat;
        Dest->EditFormat = Source->EditFormat;
    }
    if (IsInteger(Dest) && IsInteger(Source)) {
        Dest->MinValue = Source->MinValue;
        Dest->MaxValue = Source->MaxValue;
    }
    if (IsFloating(Dest) && IsFloating(Source)) {
        Dest->Currency = Source->Currency;
        Dest->Precision = Source->Precision;
    }
    if (IsBoolean(Dest) && IsBoolean(Source)) Dest->DisplayValues = Source->DisplayValues;
    if (IsDateTime(Dest) && IsDateTime(Source)) {
        Dest->DisplayFormat = Source->DisplayFormat;
        Dest->EditMask = Source->EditMask;
    }
}

void CopyFieldPropertiesFrom(TDataSet* Source, TDataSet* Dest) {
    if (!Source || !Dest) return;
    // a copy of the list: moving a field reorders Dest's list, not Source's
    const std::vector<TField*> fields = Source->Fields();
    // Going through Source in order settles positions from the front. With Source A, B, C and Dest
    // C, A, B, moving A to 0 gives A, C, B, and moving B to 1 gives A, B, C.
    for (TField* s : fields) {
        TField* d = Dest->FindField(s->FieldName);
        if (d && d->DataType() == s->DataType()) CopyFieldProperties(d, s, true);
    }
}

void LoadFieldProperties(TDataSet* DataSet, std::unique_ptr<QIODevice> Stream, bool Rewind) {
    if (!DataSet || !Stream) return;
    if (!Stream->isOpen() && !Stream->open(QIODevice::ReadOnly)) InvalidStream();
    if (Rewind) Stream->seek(0);
    QDataStream in(Stream.get());
    // Must equal the version set in SaveFieldProperties, since the encoding of the property map
    // depends on it.
    in.setVersion(QDataStream::Qt_6_0);
    // An empty stream holds no components and raises nothing.
    while (!in.atEnd()) {
        QByteArray signature;
        QString className, name;
        QVariantMap properties;
        in >> signature >> className >> name >> properties;
        // The status check catches a component cut short, before any of its values are used.
        if (in.status() != QDataStream::Ok || signature != kSignature) InvalidStream();
        bool registered = false;
        const int type = FieldClassType(className, &registered);
        // Checked before the name lookup, so an unknown class raises even when the dataset has no
        // such field.
        if (!registered) throw EDatabaseError(QStringLiteral("Class %1 not found").arg(className));
        TField* dest = DataSet->FindField(name);
        if (!dest) continue;
        std::unique_ptr<TField> read(CreateFieldOfType(TFieldType(type), properties.value("Size").toInt()));
        // A plain TField belongs to none of the kinds, so only the common properties reach dest.
        if (!read) read = std::make_unique<TField>(TFieldType(type));
        read->FieldName = name;
        SetProperties(read.get(), properties);
        // Properties the component left out arrive as the temporary field's defaults and replace
        // what dest had. The position is skipped because the temporary field belongs to no
        // dataset.
        CopyFieldProperties(dest, read.get(), false);
    }
    // Runs once after the last component; an exception above skips it.
    if (DataSet->Active()) DataSet->Refresh();
}

void LoadFieldProperties(TDataSet* DataSet, const QByteArray& Stream) {
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(Stream);
    // The buffer is handed over unopened, and the other overload opens it for reading.
    LoadFieldProperties(DataSet, std::move(buffer), true);
}

QByteArray SaveFieldProperties(TDataSet* DataSet) {
    QByteArray bytes;
    if (!DataSet) return bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    // The four items must keep the order in which LoadFieldProperties extracts them.
    for (TField* f : DataSet->Fields())
        out << kSignature << FieldClassName(f->DataType()) << f->FieldName << PropertiesOf(f);
    return bytes;
}
