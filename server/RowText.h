#pragma once
// The two texts an open is answered with: field definitions (ttRows) and rows
// (ttPacketRows).  Which field type ordinal a Firebird column becomes, and how its
// values travel, is decided by one table (RowText.cpp, kTypeTable).

#include "FbStatement.h"
#include "ThinNet/wire/ThinRoutines.h"

#include <QByteArray>
#include <memory>
#include <vector>

/// How a column's values are written into a row.
enum class TWireEncoding {
    Text,       // the bytes, 0x01-0x06 replaced by a blank
    Bytes,      // 0x06 form (OCTETS columns)
    Integer,    // decimal text
    Double,     // 0x05 form
    Date,       // whole day number since 1899-12-30, decimal text
    Time,       // 0x05 form: fraction of a day
    Timestamp,  // 0x05 form: days since 1899-12-30 plus the fraction
    Boolean,    // "1" / "0"
    Memo,       // 0x06 form, only with soFetchMemos
    Blob,       // 0x06 form, only with soFetchBlobs
    Null,       // an untyped NULL expression
};

struct TWireField {
    int ordinal;            // the dataset field type (platform/data TFieldType)
    TWireEncoding encoding;
};

/// The field type and encoding of a column as the engine describes it.
TWireField WireFieldFor(short sqlType, short subType, short scale);
/// Size of the field definition: characters of a text column (never more than its
/// bytes, so a client that counts bytes never sends more than the column holds),
/// bytes of an OCTETS column, 0 otherwise.
int WireFieldSize(const FbColumn& column);

/// SQL options bits the server looks at.
constexpr int kSoFetchMemos = 1 << 0;
constexpr int kSoFetchBlobs = 1 << 1;

/// The row end marker closing every rows text.
inline QByteArray EndOfRowsText() { return EndRowText(); }

/// Writes the definitions and rows of one result.
class TRowEncoder {
public:
    /// With `hideSecrets` the columns IsHiddenColumn() names go out empty (as NULL).
    TRowEncoder(const FbStatement& stmt, int sqlOptions, bool hideSecrets = false);

    /// One definition per column: name 0x02 ordinal 0x02 size 0x02 0x04.
    const QByteArray& FieldDefsText() const { return FDefs; }
    /// Appends the statement's current row, each value followed by 0x02, then 0x04.
    void AppendRow(FbStatement& stmt, QByteArray& out) const;

private:
    struct Column {
        QByteArray name;
        TWireField field;
        int size;
        bool send;  // memo and blob values only when asked for
        short sqlType;
        short scale;
        short length;
        bool direct;     // written straight from the engine's buffer
        double divisor;  // of a scaled integer
    };
    char* WriteDirect(const FbStatement& stmt, int i, const Column& c, char* w) const;
    std::vector<Column> FColumns;
    // Most bytes a row's direct and NULL values can take, with the separators and the end.
    qsizetype FRowRoom = 1;
    QByteArray FDefs;
};

/// The encoder of the statement's columns for these options, the one kept with the
/// statement when it was made for the same options.
std::shared_ptr<const TRowEncoder> RowEncoderFor(FbStatement& stmt, int sqlOptions, bool hideSecrets);

/// Replaces the bytes 0x01-0x06 (the row text's separators and escapes) by a blank.
void BlankSeparators(QByteArray& text);
