#pragma once
// Enumerations and small value types shared by datasets, fields and data links.

#include <QByteArray>
#include <QFlags>

/// Field types.  The ordinals are fixed: they are stored in dataset streams and
/// exchanged with the server as numbers.
enum TFieldType : int {
    ftUnknown = 0, ftString = 1, ftSmallint = 2, ftInteger = 3, ftWord = 4, ftBoolean = 5,
    ftFloat = 6, ftCurrency = 7, ftBCD = 8, ftDate = 9, ftTime = 10, ftDateTime = 11,
    ftBytes = 12, ftVarBytes = 13, ftAutoInc = 14, ftBlob = 15, ftMemo = 16, ftGraphic = 17,
    ftFmtMemo = 18, ftParadoxOle = 19, ftDBaseOle = 20, ftTypedBinary = 21, ftCursor = 22,
    ftFixedChar = 23, ftWideString = 24, ftLargeint = 25, ftADT = 26, ftArray = 27,
    ftReference = 28, ftDataSet = 29, ftOraBlob = 30, ftOraClob = 31, ftVariant = 32,
    ftInterface = 33, ftIDispatch = 34, ftGuid = 35
};

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc };

enum TDataSetState {
    dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue,
    dsOldValue, dsCurValue, dsBlockRead, dsInternalCalc, dsOpening
};

/// Notifications a dataset sends to its data sources and their links.
enum TDataEvent {
    deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange,
    deUpdateRecord, deUpdateState, deCheckBrowseMode, dePropertyChange, deFieldListChange,
    deFocusControl
};

enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = QFlags<TLocateOption>;

enum TFilterOption { foCaseInsensitive = 1, foNoPartialCompare = 2 };
using TFilterOptions = QFlags<TFilterOption>;

enum TGetMode { gmCurrent, gmNext, gmPrior };
enum TGetResult { grOK, grBOF, grEOF, grError };

/// Where a record buffer stands: a real record, a record being inserted, or before the
/// first / after the last.
enum TBookmarkFlag { bfCurrent, bfBOF, bfEOF, bfInserted };

enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };

/// A bookmark is a value: the bytes the dataset gives for a record.  Empty = none.
/// FreeBookmark exists for code written in the free-after-use style; it does nothing.
using TBookmark = QByteArray;

Q_DECLARE_OPERATORS_FOR_FLAGS(TLocateOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFilterOptions)

/// True for the types held apart from the record (memo and binary values).
bool IsBlobType(TFieldType t);
/// True for the text types held in the record.
bool IsTextType(TFieldType t);
/// The type's name as field lists show it ("String", "Integer", ...); "Unknown" out of range.
const char* FieldTypeName(int t);
