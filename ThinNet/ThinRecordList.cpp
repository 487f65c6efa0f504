/*
 * Keeps dataset rows as packed byte records and turns them into a tagged byte stream and back. The
 * field list fixes each field's size and offset; PrepareLayout turns that into the record size and
 * null flag position, so it must run after the fields are added and before the first row. Rows are
 * pairs of a pool buffer and a record number, so sorting and exchanging move pairs and leave the
 * record bytes in place. Memo and binary values sit in a separate blob list, and the record holds
 * their id. Both loaders build their result aside and install it only once the whole section was
 * read.
 */
#include "ThinNet/ThinRecordList.h"
#include "platform/data/Formats.h"

#include <algorithm>
#include <cstring>

// ------------------------------------------------------------------ value form

void TThinValueWriter::WriteInteger(qint32 v) {
    // The smallest form that holds the value is chosen: 127 takes two bytes, 128 takes three and
    // 40000 takes five. The wider forms are copied in the host's byte order, and ReadInteger
    // copies them back the same way.
    if (v >= -128 && v <= 127) {
        FOut.append(char(0x02));
        FOut.append(char(qint8(v)));
    } else if (v >= -32768 && v <= 32767) {
        const qint16 x = qint16(v);
        FOut.append(char(0x03));
        FOut.append(reinterpret_cast<const char*>(&x), 2);
    } else {
        FOut.append(char(0x04));
        FOut.append(reinterpret_cast<const char*>(&v), 4);
    }
}

void TThinValueWriter::WriteString(const QByteArray& bytes) { WriteString(bytes.constData(), int(bytes.size())); }

void TThinValueWriter::WriteString(const char* data, int len) {
    bool ascii = true;
    // The scan stops at the first byte of 0x80 or above, and that one byte rules out the short
    // form. A 10-byte ASCII text gets a two-byte head, while 10 bytes of record data with a high
    // byte in them get a five-byte head.
    for (int i = 0; i < len && ascii; ++i) ascii = uchar(data[i]) < 0x80;
    if (ascii && len <= 255) {
        FOut.append(char(0x06));
        FOut.append(char(uchar(len)));
    } else {
        // Bytes of 0x80 and above go as they are: records and blobs are binary.
        FOut.append(char(ascii ? 0x0C : 0x14));
        const qint32 n = len;
        FOut.append(reinterpret_cast<const char*>(&n), 4);
    }
    FOut.append(data, len);
}

void TThinValueReader::Truncated() const {
    throw EThinStreamError(QStringLiteral("Dataset stream is truncated at byte %1").arg(FSize));
}

void TThinValueReader::Corrupt(const QString& what) const {
    throw EThinStreamError(QStringLiteral("Dataset stream is corrupt at byte %1: %2").arg(FPos).arg(what));
}

// Each read calls this before touching FData, first for the tag and then for the bytes the tag
// implies. It raises when fewer than n bytes remain, so it returns only if the read fits.
void TThinValueReader::Need(qint64 n) const {
    if (n < 0 || FPos + n > FSize) Truncated();
}

// Consumes the byte only when it is the end mark; any other byte is the tag of the next element
// and stays for the following read. Data that stops inside a list raises here instead of looping.
bool TThinValueReader::EndOfList() {
    Need(1);
    if (FData[FPos] == 0) { ++FPos; return true; }
    return false;
}

void TThinValueReader::ReadListBegin() {
    Need(1);
    if (FData[FPos] != 0x01) Corrupt(QStringLiteral("list start expected"));
    ++FPos;
}

void TThinValueReader::ReadListEnd() {
    Need(1);
    if (FData[FPos] != 0x00) Corrupt(QStringLiteral("list end expected"));
    ++FPos;
}

qint32 TThinValueReader::ReadInteger() {
    Need(1);
    const char tag = FData[FPos];
    // The one-byte form goes through qint8 so that the sign survives: 0xFF reads as -1, not 255.
    // The wider forms use memcpy because the value may start at any address.
    if (tag == 0x02) { Need(2); const qint8 v = qint8(FData[FPos + 1]); FPos += 2; return v; }
    if (tag == 0x03) { Need(3); qint16 v; memcpy(&v, FData + FPos + 1, 2); FPos += 3; return v; }
    if (tag == 0x04) { Need(5); qint32 v; memcpy(&v, FData + FPos + 1, 4); FPos += 5; return v; }
    Corrupt(QStringLiteral("integer expected"));
}

QByteArray TThinValueReader::ReadString() {
    Need(1);
    const char tag = FData[FPos];
    qint64 len;
    // The short form has an unsigned one-byte length, 0 to 255. The two long forms differ only in
    // their tag and are read alike.
    if (tag == 0x06) { Need(2); len = uchar(FData[FPos + 1]); FPos += 2; }
    else if (tag == 0x0C || tag == 0x14) {
        Need(5);
        qint32 n; memcpy(&n, FData + FPos + 1, 4);
        if (n < 0) Corrupt(QStringLiteral("negative string length"));
        len = n;
        FPos += 5;
    } else {
        Corrupt(QStringLiteral("string expected"));
    }
    // The length comes from the stream, so it is checked against the bytes left before the copy is
    // allocated.
    Need(len);
    QByteArray s(FData + FPos, len);
    FPos += len;
    return s;
}

// Spares the temporary QByteArray of ReadString when a record goes straight into its pool buffer.
// Nothing is written to dest until both the length and the remaining bytes have been checked.
void TThinValueReader::ReadStringInto(char* dest, int expected) {
    const qint64 start = FPos;
    Need(1);
    const char tag = FData[FPos];
    qint64 len;
    if (tag == 0x06) { Need(2); len = uchar(FData[FPos + 1]); FPos += 2; }
    else if (tag == 0x0C || tag == 0x14) { Need(5); qint32 n; memcpy(&n, FData + FPos + 1, 4); len = n; FPos += 5; }
    else Corrupt(QStringLiteral("string expected"));
    if (len != expected) {
        // Steps back to the tag so that the error names the byte where the string starts, not the
        // one after its head.
        FPos = start;
        Corrupt(QStringLiteral("record of %1 bytes where %2 were expected").arg(len).arg(expected));
    }
    Need(len);
    memcpy(dest, FData + FPos, size_t(len));
    FPos += len;
}

// ------------------------------------------------------------------ field list

int TThinFieldList::FieldSizeOf(int dataType, int size) {
    // The type is taken modulo 128, so a type number with 128 added has the same size. Only the
    // text, byte, GUID and dataset kinds heed the size argument; the others have a fixed width,
    // and an unlisted type takes no room in the record.
    switch (dataType % 128) {
    case ftString: case ftFixedChar: case ftBytes: case ftWideString: return std::max(size, 0);
    case ftGuid: return size > 0 ? size : 38;
    case ftDataSet: return std::max(size, 4);  // holds a blob id
    case ftSmallint: case ftWord: case ftBoolean: return 2;
    case ftInteger: case ftTime: case ftVarBytes: case ftAutoInc: case ftBlob: case ftMemo:
    case ftGraphic: case ftFmtMemo: case ftTypedBinary:
        return 4;
    case ftFloat: case ftCurrency: case ftBCD: case ftDate: case ftDateTime: case ftLargeint: return 8;
    default: return 0;
    }
}

// Offset stays 0 until ComputeOffsets runs, so the field is not usable for record access yet.
void TThinFieldList::AddField(const QString& Name, int DataType, int Size) {
    TThinFieldItem it;
    it.Name = Name.toUtf8();
    it.DataType = DataType;
    it.Size = FieldSizeOf(DataType, Size);
    it.FieldNo = int(FItems.size()) + 1;
    FItems.push_back(it);
}

// Fields are packed without padding: sizes 4, 10 and 8 give offsets 0, 4 and 14 and a total of 22.
// Values can therefore lie at unaligned addresses, which is why they are read and written with
// memcpy.
int TThinFieldList::ComputeOffsets() {
    int off = 0;
    for (auto& it : FItems) { it.Offset = off; off += it.Size; }
    return off;
}

int TThinFieldList::IndexOf(const QString& Name) const {
    const QByteArray n = Name.toUtf8();
    for (int i = 0; i < Count(); ++i)
        if (CompareTextFolded(FItems[size_t(i)].Name.constData(), int(FItems[size_t(i)].Name.size()), n.constData(), int(n.size())) == 0)
            return i;
    return -1;
}

// The offsets are written as they stand, so they must have been computed first. LoadFromStream
// recomputes the running offset and refuses a list that disagrees.
void TThinFieldList::SaveToStream(QByteArray& out) const {
    TThinValueWriter w(out);
    w.WriteString(QByteArrayLiteral("TThinFieldList"));
    w.WriteListBegin();
    for (const auto& it : FItems) {
        w.WriteInteger(it.FieldNo);
        w.WriteInteger(it.Size);
        w.WriteInteger(it.Offset);
        w.WriteInteger(it.DataType);
        w.WriteString(it.Name);
    }
    w.WriteListEnd();
}

void TThinFieldList::LoadFromStream(TThinValueReader& r) {
    std::vector<TThinFieldItem> items;
    r.ReadString();  // class name, not checked
    r.ReadListBegin();
    while (!r.EndOfList()) {
        TThinFieldItem it;
        it.FieldNo = r.ReadInteger();
        it.Size = r.ReadInteger();
        it.Offset = r.ReadInteger();
        it.DataType = r.ReadInteger();
        it.Name = r.ReadString();
        items.push_back(std::move(it));
    }
    // The layout must be one the list itself would build, else no record can be trusted.
    int off = 0;
    // Checks each field against the running sum of the sizes before it: a 4-byte integer followed
    // by a 10-byte text must have offsets 0 and 4. An integer field that claims 8 bytes fails,
    // because FieldSizeOf gives 4 for its type.
    for (size_t i = 0; i < items.size(); ++i) {
        const auto& it = items[i];
        // A size other than its kind's would read a value past its slot, a number other
        // than its place would file its blobs under another field; names are UTF-8.
        if (it.FieldNo != int(i) + 1 || it.Size < 0 || it.Offset != off || it.DataType < 0 ||
            it.Size > (1 << 24) || it.Size != FieldSizeOf(it.DataType, it.Size) ||
            QString::fromUtf8(it.Name).toUtf8() != it.Name)
            throw EThinStreamError(QStringLiteral("Dataset stream is corrupt: field '%1' has a bad layout")
                                       .arg(QString::fromUtf8(it.Name)));
        off += it.Size;
    }
    FItems = std::move(items);
}

// ------------------------------------------------------------------ record pool

char* TThinRecordPool::Alloc() {
    char* p = AllocUnset();
    // Clearing the buffer also makes every field of a new record null, since a zero flag bit means
    // null. Buffers from the free list still hold the bytes of the deleted row, so they need this
    // as much as fresh ones.
    memset(p, 0, size_t(FRecordSize));
    return p;
}

char* TThinRecordPool::AllocUnset() {
    // Freed buffers are reused first, the latest one before the others.
    if (!FFree.empty()) {
        char* p = FFree.back();
        FFree.pop_back();
        return p;
    }
    if (FChunks.empty() || FUsedInLast == FPerChunk) {
        // Small enough that the last chunk's unused room stays a few per cent of a large
        // result, large enough that a chunk holds a thousand or so rows.
        constexpr int kChunkBytes = 256 * 1024;
        // Records of 200 bytes give 1310 to a chunk; a record larger than the chunk size gets a
        // chunk of its own. The inner max keeps a record size of 0 from dividing by zero.
        FPerChunk = std::max(1, kChunkBytes / std::max(FRecordSize, 1));
        FChunks.emplace_back(new char[size_t(FPerChunk) * size_t(std::max(FRecordSize, 1))]);
        FUsedInLast = 0;
    }
    // A chunk never moves once allocated: growth of FChunks moves only the owning pointers. Buffer
    // addresses handed out stay valid until Reset or the pool's end.
    return FChunks.back().get() + size_t(FUsedInLast++) * size_t(std::max(FRecordSize, 1));
}

// Frees every chunk, so all buffers handed out before become invalid. No memory is taken again
// until the next allocation.
void TThinRecordPool::Reset(int recordSize) {
    FChunks.clear();
    FFree.clear();
    FUsedInLast = 0;
    FPerChunk = 0;
    FRecordSize = recordSize;
}

qint64 TThinRecordPool::BytesReserved() const {
    // All chunks share one FPerChunk because the record size changes only through Reset. Whole
    // chunks count, including room not handed out yet and buffers waiting in the free list.
    return qint64(FChunks.size()) * FPerChunk * std::max(FRecordSize, 1) + qint64(FFree.capacity() * sizeof(char*));
}

// ------------------------------------------------------------------ record list

TThinDBList::TThinDBList() = default;
TThinDBList::~TThinDBList() = default;

void TThinDBList::PrepareLayout() {
    FDataSize = Fields.ComputeOffsets();
    // With 3 fields and 22 data bytes there are 2 words, the flags start at byte 23 and the record
    // has 30 bytes. The extra word leaves room for the one-byte shift of the flags: the highest
    // word a field can use is (Count - 1) / 32, here bytes 23 to 26.
    FNullWordCount = Fields.Count() / 32 + 2;
    FNullFlagsOffset = FDataSize + 1;
    const int newSize = FDataSize + 4 * FNullWordCount;
    if (newSize == FRecordSize && FPool.RecordSize() == newSize) return;
    FRecordSize = newSize;
    // Drops the dead entries before FFront, whose buffers were already freed, so that the loop
    // below copies live rows only.
    Compact();
    if (FItems.empty()) {
        FPool.Reset(FRecordSize);
        return;
    }
    // Records made before the layout grew: copy them into buffers of the new size.
    TThinRecordPool pool(FRecordSize);
    for (auto& it : FItems) {
        char* p = pool.Alloc();
        memcpy(p, it.Buffer, size_t(std::min(FPool.RecordSize(), FRecordSize)));
        it.Buffer = p;
    }
    // The old chunks go to the local pool and are freed on return. Any pointer got from
    // RecordBuffer before this call is then invalid.
    std::swap(FPool, pool);
}

void TThinDBList::CheckIndex(int Index) const {
    if (Index < 0 || Index >= Count()) throw EAssertionFailed("Assertion failure");
}

// PrepareLayout must have run; until then FRecordSize is 0 and the row has no room for its fields.
// The new row starts with every field null.
void TThinDBList::AddRecord(qint32 RecordNo) {
    if (FPool.RecordSize() != FRecordSize) FPool.Reset(FRecordSize);
    FItems.push_back({FPool.Alloc(), RecordNo});
    NoteRecordNo(RecordNo);
}

void TThinDBList::AddRecordToFill(qint32 RecordNo) {
    if (FPool.RecordSize() != FRecordSize) FPool.Reset(FRecordSize);
    // The data bytes are arbitrary here, so each setter used must cover its whole slot.
    // SetFieldInt32 on an 8-byte field, for example, would leave four stale bytes behind.
    char* p = FPool.AllocUnset();
    // The null flags and the bytes around them, which no field setter writes whole.
    memset(p + FDataSize, 0, size_t(FRecordSize - FDataSize));
    FItems.push_back({p, RecordNo});
    NoteRecordNo(RecordNo);
}

void TThinDBList::InsertRecord(int Index, qint32 RecordNo) {
    if (FItems.empty()) { AddRecord(RecordNo); return; }
    // An index outside the list is moved to the nearest end: 99 in a list of three rows appends,
    // and -1 inserts in front.
    Index = std::clamp(Index, 0, Count());
    FItems.insert(FItems.begin() + qsizetype(FFront) + Index, Item{FPool.Alloc(), RecordNo});
    NoteRecordNo(RecordNo);
}

void TThinDBList::Delete(int Index) {
    CheckIndex(Index);
    // Losing the row with the highest number makes the cached maximum unusable. MaxRecordNo then
    // counts again when it is next asked, so a run of deletions costs one scan at most.
    if (FItems[FFront + size_t(Index)].RecordNo >= FMaxRecordNo) FMaxKnown = false;
    // The buffer goes back to the pool and may serve the next added row, so pointers to the
    // deleted record must not be kept.
    FPool.Free(FItems[FFront + size_t(Index)].Buffer);
    if (Index > 0) {
        FItems.erase(FItems.begin() + qsizetype(FFront) + Index);
        return;
    }
    // The entry stays in FItems as a dead slot before FFront, so loops over the rows have to start
    // at FFront and not at 0.
    ++FFront;
    if (FFront == FItems.size()) {
        FItems.clear();
        // Dead slots are dropped once they number 64 and make up at least half of the vector. With
        // 200 rows deleted from the top, that first happens at the 100th deletion and moves the
        // other 100 entries, so the cost per deletion stays constant on average.
        FFront = 0;
    } else if (FFront >= 64 && FFront * 2 >= FItems.size()) {
        Compact();
    }
}

void TThinDBList::Compact() {
    FItems.erase(FItems.begin(), FItems.begin() + qsizetype(FFront));
    FFront = 0;
}

// The fields, the record layout and the sort settings stay, so rows can be added again without
// PrepareLayout. The memory of the rows is given back, and their buffers become invalid.
void TThinDBList::Clear() {
    FMaxRecordNo = 0;
    FMaxKnown = true;
    FItems.clear();
    FItems.shrink_to_fit();
    FFront = 0;
    FPool.Reset(FRecordSize);
}

void TThinDBList::PutRecordBuffer(const char* Buffer, int Index) {
    // A negative index means the first row here, whereas GetRecordBuffer raises for it. An empty
    // list raises in either case.
    if (Index < 0) Index = 0;
    if (Index >= Count()) throw EAssertionFailed("GetFromBuffer Out of range");
    memcpy(FItems[FFront + size_t(Index)].Buffer, Buffer, size_t(FRecordSize));
}

void TThinDBList::GetRecordBuffer(char* Buffer, int Index) const {
    if (Index < 0 || Index >= Count()) throw EAssertionFailed("GetFromBuffer Out of range");
    memcpy(Buffer, FItems[FFront + size_t(Index)].Buffer, size_t(FRecordSize));
}

char* TThinDBList::RecordBuffer(int Index) const {
    CheckIndex(Index);
    return FItems[FFront + size_t(Index)].Buffer;
}

// A set bit means the field has a value. Field 33 is bit 1 of the second word, 4 bytes after
// FNullFlagsOffset. The flags follow the data at an odd distance, so the word is copied out rather
// than read through a pointer.
bool TThinDBList::IsFieldNull(const char* Buffer, int FieldIndex) const {
    quint32 w;
    memcpy(&w, Buffer + FNullFlagsOffset + 4 * (FieldIndex / 32), 4);
    return (w & (1u << (FieldIndex % 32))) == 0;
}

// Changes one bit and keeps the flags of the other fields in the word. The field's value bytes are
// left alone.
void TThinDBList::SetFieldNull(char* Buffer, int FieldIndex, bool IsNull) const {
    char* p = Buffer + FNullFlagsOffset + 4 * (FieldIndex / 32);
    quint32 w;
    memcpy(&w, p, 4);
    if (IsNull) w &= ~(1u << (FieldIndex % 32));
    else w |= 1u << (FieldIndex % 32);
    memcpy(p, &w, 4);
}

void TThinDBList::SetFieldText(int Index, int FieldIndex, bool IsNull, const QByteArray& Text) {
    CheckIndex(Index);
    char* buf = FItems[FFront + size_t(Index)].Buffer;
    const TThinFieldItem& f = Fields[FieldIndex];
    char* p = buf + f.Offset;
    // Stop at a zero byte, and never split a UTF-8 character at the field's end.
    const int zero = BoundedLength(Text.constData(), int(Text.size()));
    // A text that fills the field exactly is stored without a closing zero, so readers must bound
    // the length by the field size as GetText does. In a 2-byte field, an "n" followed by a
    // two-byte character keeps only the "n" and a zero.
    const QByteArray cut = Utf8Prefix(zero < Text.size() ? Text.left(zero) : Text, f.Size);
    memcpy(p, cut.constData(), size_t(cut.size()));
    memset(p + cut.size(), 0, size_t(f.Size - cut.size()));
    SetFieldNull(buf, FieldIndex, IsNull);
}

void TThinDBList::SetFieldBytes(int Index, int FieldIndex, bool IsNull, const QByteArray& Bytes) {
    CheckIndex(Index);
    char* buf = FItems[FFront + size_t(Index)].Buffer;
    const TThinFieldItem& f = Fields[FieldIndex];
    // Shorter values are padded with zeros and longer ones cut, and the original length is not
    // kept: 3 bytes in an 8-byte field are followed by 5 zeros.
    memset(buf + f.Offset, 0, size_t(f.Size));
    memcpy(buf + f.Offset, Bytes.constData(), size_t(std::min<qsizetype>(Bytes.size(), f.Size)));
    SetFieldNull(buf, FieldIndex, IsNull);
}

namespace {
template <class T>
void PutValue(TThinDBList& l, const TThinFieldList& fields, int Index, int FieldIndex, bool IsNull, T v) {
    // RecordBuffer checks the row index, but FieldIndex is used as given and must name an existing
    // field. A field wider than T keeps its remaining bytes unchanged.
    char* buf = l.RecordBuffer(Index);
    const TThinFieldItem& f = fields[FieldIndex];
    // A field narrower than the value (a bad type for the setter) is never overrun.
    memcpy(buf + f.Offset, &v, std::min(sizeof(T), size_t(f.Size)));
    l.SetFieldNull(buf, FieldIndex, IsNull);
}
template <class T>
T GetValue(const TThinFieldList& fields, const char* buf, int FieldIndex) {
    // Starting from zero gives the bytes a narrow field does not supply a fixed value. The sign is
    // not extended: a 2-byte -1 read as qint32 gives 65535 on a little-endian host.
    T v{};
    const TThinFieldItem& f = fields[FieldIndex];
    memcpy(&v, buf + f.Offset, std::min(sizeof(T), size_t(f.Size)));
    return v;
}
}  // namespace

void TThinDBList::SetFieldInt32(int Index, int FieldIndex, bool IsNull, qint32 v) { PutValue(*this, Fields, Index, FieldIndex, IsNull, v); }
void TThinDBList::SetFieldInt16(int Index, int FieldIndex, bool IsNull, qint16 v) { PutValue(*this, Fields, Index, FieldIndex, IsNull, v); }
// Booleans are stored as a 16-bit 1 or 0, while GetBool16 takes any non-zero value as true.
void TThinDBList::SetFieldBool16(int Index, int FieldIndex, bool IsNull, bool v) { PutValue(*this, Fields, Index, FieldIndex, IsNull, qint16(v ? 1 : 0)); }
void TThinDBList::SetFieldInt64(int Index, int FieldIndex, bool IsNull, qint64 v) { PutValue(*this, Fields, Index, FieldIndex, IsNull, v); }
void TThinDBList::SetFieldDouble(int Index, int FieldIndex, bool IsNull, double v) { PutValue(*this, Fields, Index, FieldIndex, IsNull, v); }

qint32 TThinDBList::GetFieldInt32(int Index, int FieldIndex) const {
    CheckIndex(Index);
    return GetValue<qint32>(Fields, FItems[FFront + size_t(Index)].Buffer, FieldIndex);
}

QByteArray TThinDBList::GetText(const char* Buffer, int FieldIndex) const {
    const TThinFieldItem& f = Fields[FieldIndex];
    const char* p = Buffer + f.Offset;
    return QByteArray(p, BoundedLength(p, f.Size));
}
qint32 TThinDBList::GetInt32(const char* Buffer, int FieldIndex) const { return GetValue<qint32>(Fields, Buffer, FieldIndex); }
quint16 TThinDBList::GetWord(const char* Buffer, int FieldIndex) const { return GetValue<quint16>(Fields, Buffer, FieldIndex); }
qint16 TThinDBList::GetInt16(const char* Buffer, int FieldIndex) const { return GetValue<qint16>(Fields, Buffer, FieldIndex); }
qint64 TThinDBList::GetInt64(const char* Buffer, int FieldIndex) const { return GetValue<qint64>(Fields, Buffer, FieldIndex); }
bool TThinDBList::GetBool16(const char* Buffer, int FieldIndex) const { return GetValue<qint16>(Fields, Buffer, FieldIndex) != 0; }
double TThinDBList::GetDouble(const char* Buffer, int FieldIndex) const { return GetValue<double>(Fields, Buffer, FieldIndex); }

// The count starts at 0, so an empty list gives 0. Although const, the call may fill the cache, so
// two threads must not make it on the same list at once.
qint32 TThinDBList::MaxRecordNo() const {
    if (FMaxKnown) return FMaxRecordNo;
    qint32 m = 0;
    for (size_t i = FFront; i < FItems.size(); ++i) m = std::max(m, FItems[i].RecordNo);
    FMaxRecordNo = m;
    FMaxKnown = true;
    return m;
}

// A linear search in cursor order; if a number occurs twice, the first row wins.
int TThinDBList::IndexOfRecordNo(qint32 RecordNo) const {
    for (size_t i = FFront; i < FItems.size(); ++i)
        if (FItems[i].RecordNo == RecordNo) return int(i - FFront);
    return -1;
}

// Swaps buffer pointer and record number together. A pointer from RecordBuffer still leads to the
// same record, now at the other index.
void TThinDBList::Exchange(int I, int J) {
    if (I < 0 || I >= Count())
        throw EAssertionFailed(QStringLiteral("Index1 %1 Index out of Bounds at Exchange of %2").arg(I).arg(Count()).toStdString());
    if (J < 0 || J >= Count()) throw EAssertionFailed("Index out of Bounds at Exchange");
    std::swap(FItems[FFront + size_t(I)], FItems[FFront + size_t(J)]);
}

// Folding is upward, so "_" (0x5F) sorts after "B" (0x42) and also after "b". Bytes compare
// unsigned, which puts non-ASCII UTF-8 after all ASCII, and accented letters are not folded. When
// one text begins the other, the shorter comes first: "ab" is less than "ABC".
int CompareTextFolded(const char* a, int la, const char* b, int lb) {
    const int n = std::min(la, lb);
    for (int i = 0; i < n; ++i) {
        unsigned char x = uchar(a[i]), y = uchar(b[i]);
        if (x >= 'a' && x <= 'z') x -= 32;
        if (y >= 'a' && y <= 'z') y -= 32;
        if (x != y) return x < y ? -1 : 1;
    }
    return la < lb ? -1 : (la > lb ? 1 : 0);
}

namespace {
template <class T>
int Cmp(T a, T b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Items with their key pulled out once, so the sort compares without decoding buffers.
template <class K>
struct Keyed {
    K key;
    TThinDBList::Item item;
    bool null;
};

// Sorts copies of the items and writes the order back; the record buffers stay put, so a text key
// may point into them. Nulls are settled before the keys are compared.
template <class K, class Get, class Compare>
void SortKeyed(std::vector<TThinDBList::Item>& items, const TThinDBList& l, int fi, bool desc, Get get, Compare cmp) {
    std::vector<Keyed<K>> v;
    v.reserve(items.size());
    for (const auto& it : items) v.push_back({get(it.Buffer), it, l.IsFieldNull(it.Buffer, fi)});
    std::sort(v.begin(), v.end(), [&](const Keyed<K>& a, const Keyed<K>& b) {
        int c;
        if (a.null || b.null) c = a.null == b.null ? 0 : (a.null ? -1 : 1);
        else c = cmp(a.key, b.key);
        if (desc) c = -c;
        // The tie is decided after the sign was turned, so it ascends in both directions. Records
        // 1 (null), 2 (value 5) and 3 (value 5) sort as 1, 2, 3 ascending and 2, 3, 1 descending.
        if (c == 0) return a.item.RecordNo < b.item.RecordNo;
        return c < 0;
    });
    for (size_t i = 0; i < v.size(); ++i) items[i] = v[i].item;
}
}  // namespace

void TThinDBList::Sort(int FieldIndex, bool Descending) {
    // The sort field is noted even when there are no rows. An index outside the list gives type 0
    // and is acceptable only while the list is empty, since the field is looked up below.
    SortFieldIndex = FieldIndex;
    SortFieldType = FieldIndex >= 0 && FieldIndex < Fields.Count() ? Fields[FieldIndex].DataType : 0;
    // SortKeyed and the default branch work on FItems from its beginning, so the dead slots must
    // go first.
    Compact();
    if (FItems.empty()) return;
    const int fi = FieldIndex;
    const TThinFieldItem& f = Fields[fi];
    const int off = f.Offset, size = f.Size;
    // The second argument only tells the type to read; its value is not used.
    auto rd = [off](const char* b, auto zero) { decltype(zero) v; memcpy(&v, b + off, sizeof v); return v; };
    switch (SortFieldType) {
    case ftString: case ftFixedChar: {
        struct Txt { const char* p; int n; };
        SortKeyed<Txt>(FItems, *this, fi, Descending,
                       [off, size](const char* b) { return Txt{b + off, BoundedLength(b + off, size)}; },
                       [](const Txt& a, const Txt& b) { return CompareTextFolded(a.p, a.n, b.p, b.n); });
        break;
    }
    case ftSmallint:
        SortKeyed<qint16>(FItems, *this, fi, Descending, [&](const char* b) { return rd(b, qint16()); }, Cmp<qint16>);
        break;
    case ftWord:
        SortKeyed<quint16>(FItems, *this, fi, Descending, [&](const char* b) { return rd(b, quint16()); }, Cmp<quint16>);
        break;
    case ftInteger: case ftDate: case ftTime: case ftAutoInc:
        SortKeyed<qint32>(FItems, *this, fi, Descending, [&](const char* b) { return rd(b, qint32()); }, Cmp<qint32>);
        break;
    case ftBoolean:
        // Non-zero values become 1 first, so a stored 1 and a stored -1 tie and the record number
        // decides.
        SortKeyed<int>(FItems, *this, fi, Descending, [&](const char* b) { return rd(b, qint16()) != 0 ? 1 : 0; }, Cmp<int>);
        break;
    case ftFloat: case ftCurrency: case ftBCD: case ftDateTime:
        SortKeyed<double>(FItems, *this, fi, Descending, [&](const char* b) { return rd(b, double()); }, Cmp<double>);
        break;
    case ftLargeint:
        SortKeyed<qint64>(FItems, *this, fi, Descending, [&](const char* b) { return rd(b, qint64()); }, Cmp<qint64>);
        break;
    default:
        // Values of other types compare equal: the records end in RecordNo order.
        std::sort(FItems.begin(), FItems.end(), [](const Item& a, const Item& b) { return a.RecordNo < b.RecordNo; });
        break;
    }
}

void TThinDBList::SaveToStream(QByteArray& out) const {
    Fields.SaveToStream(out);
    // Reserved once for all rows: a record number takes at most 5 bytes and a string head at most
    // 5, which the 12 covers. The field section is already in out and so counts in its size.
    out.reserve(out.size() + qsizetype(Count()) * (FRecordSize + 12) + 32);
    TThinValueWriter w(out);
    w.WriteString(QByteArrayLiteral("TThinDBList"));
    w.WriteListBegin();
    for (size_t i = FFront; i < FItems.size(); ++i) {
        const Item& it = FItems[i];
        w.WriteInteger(it.RecordNo);
        // The whole buffer goes out, null flags included, in the host's byte order. For memo and
        // binary fields that is the blob id; their data belongs to the blob list's own stream.
        w.WriteString(it.Buffer, FRecordSize);
    }
    w.WriteListEnd();
}

void TThinDBList::LoadFromStream(TThinValueReader& r) {
    TThinDBList fresh;
    fresh.Fields.LoadFromStream(r);
    // Must come between the two sections: it sets the record size that AddRecord allocates and
    // ReadStringInto demands of each record.
    fresh.PrepareLayout();
    r.ReadString();  // class name, not checked
    r.ReadListBegin();
    while (!r.EndOfList()) {
        const qint32 recNo = r.ReadInteger();
        fresh.AddRecord(recNo);
        r.ReadStringInto(fresh.FItems.back().Buffer, fresh.FRecordSize);
    }
    // Reached only when everything was read, so an exception before it destroys fresh and leaves
    // this list untouched. The sort settings come from fresh too and are back at none.
    Swap(fresh);
}

// A full exchange: o receives the former contents of this list. Each data member has to appear
// here, since LoadFromStream installs its result through this call and would lose one left out.
void TThinDBList::Swap(TThinDBList& o) {
    std::swap(Fields, o.Fields);
    std::swap(FItems, o.FItems);
    std::swap(FFront, o.FFront);
    std::swap(FMaxRecordNo, o.FMaxRecordNo);
    std::swap(FMaxKnown, o.FMaxKnown);
    std::swap(FPool, o.FPool);
    std::swap(FRecordSize, o.FRecordSize);
    std::swap(FNullFlagsOffset, o.FNullFlagsOffset);
    std::swap(FNullWordCount, o.FNullWordCount);
    std::swap(FDataSize, o.FDataSize);
    std::swap(SortFieldIndex, o.SortFieldIndex);
    std::swap(SortFieldType, o.SortFieldType);
}

qint64 TThinDBList::MemoryUsed() const {
    return FPool.BytesReserved() + qint64(FItems.capacity() * sizeof(Item));
}

// ------------------------------------------------------------------ blob list

qint32 TThinBlobList::NextBlobId() {
    ++LastBlobId;
    // The candidate is compared with the last item only. If LastBlobId becomes 5 and the last blob
    // is 5, the result is 6 while LastBlobId stays 5; once 6 is added, the next call starts at 6
    // and gives 7.
    qint32 id = LastBlobId;
    while (!FItems.empty() && id == FItems.back().BlobId) ++id;
    return id;
}

qint32 TThinBlobList::AddBlob(const QByteArray& Data, qint32 FieldNo) {
    const qint32 id = NextBlobId();
    FItems.push_back({id, FieldNo, Data});
    return id;
}

// A blob is identified by its id and field number together, so an id found under another field is
// no match.
int TThinBlobList::IndexOfBlob(qint32 BlobId, qint32 FieldNo) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].BlobId == BlobId && FItems[i].FieldNo == FieldNo) return int(i);
    return -1;
}

// Returns null when there is no such blob. The pointer leads into the vector, so adding or
// deleting a blob can invalidate it.
QByteArray* TThinBlobList::FindBlob(qint32 BlobId, qint32 FieldNo) {
    const int i = IndexOfBlob(BlobId, FieldNo);
    return i < 0 ? nullptr : &FItems[size_t(i)].Data;
}

// A pair that is not found is ignored. LastBlobId is not lowered.
void TThinBlobList::DeleteBlob(qint32 BlobId, qint32 FieldNo) {
    const int i = IndexOfBlob(BlobId, FieldNo);
    if (i >= 0) FItems.erase(FItems.begin() + i);
}

void TThinBlobList::SaveToStream(QByteArray& out) const {
    TThinValueWriter w(out);
    w.WriteString(QByteArrayLiteral("TThinBlobList"));
    w.WriteListBegin();
    for (const auto& it : FItems) {
        w.WriteInteger(it.BlobId);
        w.WriteInteger(it.FieldNo);
        w.WriteString(it.Data);
    }
    w.WriteListEnd();
}

void TThinBlobList::LoadFromStream(TThinValueReader& r) {
    std::vector<TThinBlobListItem> items;
    r.ReadString();
    r.ReadListBegin();
    while (!r.EndOfList()) {
        TThinBlobListItem it;
        it.BlobId = r.ReadInteger();
        it.FieldNo = r.ReadInteger();
        it.Data = r.ReadString();
        items.push_back(std::move(it));
    }
    FItems = std::move(items);
    // The stream does not carry LastBlobId, so it restarts from the count. With blobs 2 and 3
    // loaded it becomes 2; NextBlobId then tries 3, finds it on the last item and gives 4.
    LastBlobId = Count();
}

qint64 TThinBlobList::MemoryUsed() const {
    qint64 n = qint64(FItems.capacity() * sizeof(TThinBlobListItem));
    // Counts the reserved capacity of each value, which can exceed its length.
    for (const auto& it : FItems) n += it.Data.capacity();
    return n;
}
