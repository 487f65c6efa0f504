#pragma once
// Storage under every in-memory dataset: the field list that fixes a record's byte layout,
// the record list (one packed buffer per row with a null bitmap and a record number), the
// blob list for memo and binary values, and their stream form.

#include "platform/data/DBTypes.h"
#include "platform/data/DataError.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <memory>
#include <stdexcept>
#include <vector>

/// A programming error in the use of the lists (an index out of range).
class EAssertionFailed : public std::logic_error {
public:
    explicit EAssertionFailed(const std::string& msg) : std::logic_error(msg) {}
};

/// A dataset stream that cannot be read (truncated, corrupt, inconsistent).
class EThinStreamError : public EDatabaseError {
public:
    explicit EThinStreamError(const QString& msg) : EDatabaseError(msg) {}
};

/// Writer and reader of the binary value form of dataset streams: list marks, compact
/// integers and length-prefixed byte strings.  Bytes travel as they are.
class TThinValueWriter {
public:
    explicit TThinValueWriter(QByteArray& out) : FOut(out) {}
    void WriteListBegin() { FOut.append(char(0x01)); }
    void WriteListEnd() { FOut.append(char(0x00)); }
    void WriteInteger(qint32 v);
    void WriteString(const QByteArray& bytes);
    void WriteString(const char* data, int len);

private:
    QByteArray& FOut;
};

class TThinValueReader {
public:
    TThinValueReader(const char* data, qint64 size) : FData(data), FSize(size) {}
    bool EndOfList();          // true (and consumed) at a list-end mark
    void ReadListBegin();
    void ReadListEnd();
    qint32 ReadInteger();
    QByteArray ReadString();
    /// Reads a string straight into dest, which must take exactly `expected` bytes.
    void ReadStringInto(char* dest, int expected);
    qint64 Position() const { return FPos; }

private:
    [[noreturn]] void Truncated() const;
    [[noreturn]] void Corrupt(const QString& what) const;
    void Need(qint64 n) const;
    const char* FData;
    qint64 FSize;
    qint64 FPos = 0;
};

/// One field of the layout.
struct TThinFieldItem {
    qint32 FieldNo = 0;   // 1-based position in the list
    qint32 Size = 0;      // bytes in the record
    qint32 Offset = 0;    // from the record's start
    qint32 DataType = 0;  // TFieldType ordinal
    QByteArray Name;      // UTF-8
};

class TThinFieldList {
public:
    /// Bytes a field of this type takes in a record (memo and binary values: a 4-byte id).
    static int FieldSizeOf(int dataType, int size);
    void AddField(const QString& Name, int DataType, int Size);
    int ComputeOffsets();
    /// First field named Name, letters A-Z folded; -1 when none.
    int IndexOf(const QString& Name) const;
    int Count() const { return int(FItems.size()); }
    const TThinFieldItem& operator[](int i) const { return FItems[size_t(i)]; }
    TThinFieldItem& operator[](int i) { return FItems[size_t(i)]; }
    void Clear() { FItems.clear(); }
    void SaveToStream(QByteArray& out) const;
    void LoadFromStream(TThinValueReader& r);

private:
    std::vector<TThinFieldItem> FItems;
};

/// Record buffers of one size, allocated in large chunks: a row costs its bytes and a
/// slot in the order list, nothing more.
class TThinRecordPool {
public:
    explicit TThinRecordPool(int recordSize = 0) : FRecordSize(recordSize) {}
    char* Alloc();
    /// A buffer whose bytes are left as they are, for a caller that writes all of them.
    char* AllocUnset();
    void Free(char* p) { FFree.push_back(p); }
    void Reset(int recordSize);
    int RecordSize() const { return FRecordSize; }
    qint64 BytesReserved() const;

private:
    int FRecordSize;
    int FPerChunk = 0;
    int FUsedInLast = 0;
    std::vector<std::unique_ptr<char[]>> FChunks;
    std::vector<char*> FFree;
};

/// The rows of a dataset, in cursor order.
class TThinDBList {
public:
    struct Item {
        char* Buffer;
        qint32 RecordNo;
    };

    TThinDBList();
    ~TThinDBList();
    TThinDBList(const TThinDBList&) = delete;
    TThinDBList& operator=(const TThinDBList&) = delete;

    TThinFieldList Fields;
    int RecordSize() const { return FRecordSize; }
    int NullFlagsOffset() const { return FNullFlagsOffset; }
    int NullWordCount() const { return FNullWordCount; }
    int SortFieldIndex = -1;
    int SortFieldType = 0;

    void AddField(const QString& Name, int DataType, int Size) { Fields.AddField(Name, DataType, Size); }
    void PrepareLayout();
    int NullFlagBytes() const { return (Fields.Count() / 32 + 1) * 4; }

    int Count() const { return int(FItems.size() - FFront); }
    void AddRecord(qint32 RecordNo);
    /// A record at the end whose every field slot the caller then writes whole: only the
    /// null flags start zeroed, so a wide row is written once rather than cleared first.
    void AddRecordToFill(qint32 RecordNo);
    void InsertRecord(int Index, qint32 RecordNo);
    void Delete(int Index);
    void Clear();
    void SetCapacity(int N) { FItems.reserve(FFront + size_t(N)); }
    void PutRecordBuffer(const char* Buffer, int Index);
    void GetRecordBuffer(char* Buffer, int Index) const;
    /// The stored buffer of the record at Index (RecordSize bytes).
    char* RecordBuffer(int Index) const;

    // typed setters on the record at Index (each sets the field's null flag from IsNull)
    void SetFieldText(int Index, int FieldIndex, bool IsNull, const QByteArray& Text);
    void SetFieldBytes(int Index, int FieldIndex, bool IsNull, const QByteArray& Bytes);
    void SetFieldInt32(int Index, int FieldIndex, bool IsNull, qint32 v);
    void SetFieldInt16(int Index, int FieldIndex, bool IsNull, qint16 v);
    void SetFieldBool16(int Index, int FieldIndex, bool IsNull, bool v);
    void SetFieldInt64(int Index, int FieldIndex, bool IsNull, qint64 v);
    void SetFieldDouble(int Index, int FieldIndex, bool IsNull, double v);
    qint32 GetFieldInt32(int Index, int FieldIndex) const;

    // readers on a raw record buffer
    bool IsFieldNull(const char* Buffer, int FieldIndex) const;
    void SetFieldNull(char* Buffer, int FieldIndex, bool IsNull) const;
    QByteArray GetText(const char* Buffer, int FieldIndex) const;
    qint32 GetInt32(const char* Buffer, int FieldIndex) const;
    quint16 GetWord(const char* Buffer, int FieldIndex) const;
    qint16 GetInt16(const char* Buffer, int FieldIndex) const;
    qint64 GetInt64(const char* Buffer, int FieldIndex) const;
    bool GetBool16(const char* Buffer, int FieldIndex) const;
    double GetDouble(const char* Buffer, int FieldIndex) const;
    char* FieldPointer(char* Buffer, int FieldIndex) const { return Buffer + Fields[FieldIndex].Offset; }
    const char* FieldPointer(const char* Buffer, int FieldIndex) const { return Buffer + Fields[FieldIndex].Offset; }
    char* NullFlagsPointer(char* Buffer) const { return Buffer + FNullFlagsOffset; }

    qint32 RecordNoAt(int Index) const { return Index >= 0 && Index < Count() ? FItems[FFront + size_t(Index)].RecordNo : 0; }
    qint32 MaxRecordNo() const;
    int IndexOfRecordNo(qint32 RecordNo) const;
    void Exchange(int I, int J);
    /// Ascending by value with NULLs first (descending: NULLs last); equal values always
    /// in ascending RecordNo order.
    void Sort(int FieldIndex, bool Descending);

    /// Field list section, then the record section.
    void SaveToStream(QByteArray& out) const;
    /// Reads both sections; on any fault raises EThinStreamError and leaves this list as it was.
    void LoadFromStream(TThinValueReader& r);
    /// Memory held by the rows (buffers and the order list), for measurements.
    qint64 MemoryUsed() const;
    /// Moves everything of other into this list (other is left empty).
    void Swap(TThinDBList& other);

private:
    void CheckIndex(int Index) const;
    // Rows from FItems[FFront] on: a dataset emptied from its first row on (the cursor's
    // delete at the top) drops each row in constant time instead of moving all the rest.
    std::vector<Item> FItems;
    size_t FFront = 0;
    // The highest RecordNo, asked for at each part of a streamed result: kept as rows come,
    // counted again only after the row holding it went.
    mutable qint32 FMaxRecordNo = 0;
    mutable bool FMaxKnown = true;
    void NoteRecordNo(qint32 RecordNo) { if (FMaxKnown) FMaxRecordNo = std::max(FMaxRecordNo, RecordNo); }
    void Compact();
    TThinRecordPool FPool;
    int FRecordSize = 0;
    int FNullFlagsOffset = 0;
    int FNullWordCount = 0;
    int FDataSize = 0;
};

struct TThinBlobListItem {
    qint32 BlobId = -1;
    qint32 FieldNo = -1;
    QByteArray Data;
};

class TThinBlobList {
public:
    qint32 LastBlobId = 0;
    qint32 NextBlobId();
    qint32 AddBlob(const QByteArray& Data, qint32 FieldNo);
    QByteArray* FindBlob(qint32 BlobId, qint32 FieldNo);
    int IndexOfBlob(qint32 BlobId, qint32 FieldNo) const;
    void DeleteBlob(qint32 BlobId, qint32 FieldNo);
    int Count() const { return int(FItems.size()); }
    const TThinBlobListItem& operator[](int i) const { return FItems[size_t(i)]; }
    void Clear() { FItems.clear(); LastBlobId = 0; }
    void SaveToStream(QByteArray& out) const;
    /// On any fault raises EThinStreamError and leaves this list as it was.
    void LoadFromStream(TThinValueReader& r);
    qint64 MemoryUsed() const;

private:
    std::vector<TThinBlobListItem> FItems;
};

/// Case-insensitive comparison of byte texts: letters A-Z/a-z folded, other bytes by value.
int CompareTextFolded(const char* a, int la, const char* b, int lb);
