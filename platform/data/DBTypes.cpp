#include "platform/data/DBTypes.h"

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
