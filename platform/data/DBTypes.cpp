/*
 * Classifies field type ordinals as blob or in-record text and maps an ordinal to its display
 * name, using plain functions that keep no state.
 */
#include "platform/data/DBTypes.h"

#include <iterator>

bool IsBlobType(TFieldType t) {
    switch (t) {
    case ftVarBytes: case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: case ftTypedBinary:
    case ftDataSet: case ftOraBlob: case ftOraClob:
        return true;
    default:
        return false;
    }
}

bool IsTextType(TFieldType t) {
    return t == ftString || t == ftFixedChar || t == ftWideString || t == ftGuid;
}

const char* FieldTypeName(int t) {
    // Indexed by ordinal, so the order must follow TFieldType: 25 gives "Largeint". A negative
    // number, or 36 and up, falls back to "Unknown".
    static const char* const names[] = {
        "Unknown", "String", "SmallInt", "Integer", "Word", "Boolean", "Float", "Currency", "BCD",
        "Date", "Time", "DateTime", "Bytes", "VarBytes", "AutoInc", "Blob", "Memo", "Graphic",
        "FmtMemo", "ParadoxOle", "DBaseOle", "TypedBinary", "Cursor", "FixedChar", "WideString",
        "Largeint", "ADT", "Array", "Reference", "DataSet", "OraBlob", "OraClob", "Variant",
        "Interface", "IDispatch", "Guid"};
    return t >= 0 && t < int(std::size(names)) ? names[t] : names[0];
}
