#pragma once
// Filter expressions of the in-memory datasets: parsed once into a tree of nodes, then
// evaluated against the dataset's record under test for every record read while filtered.

#include "platform/data/DataError.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

class TDataSet;
class TField;

/// A filter text that does not parse.  Message names the fault and its 1-based position.
class EFilterError : public EDatabaseError {
public:
    EFilterError(const QString& msg, int position) : EDatabaseError(msg), Position(position) {}
    int Position;
};

/// One node of a parsed expression.  Classes: 1 unary, 2 binary, 3 compare, 4 field,
/// 5 constant (6 list element, for IN).  Operators use the canonical numbers: 1 is-blank,
/// 2 not-blank, 3 equal, 4 not-equal, 5 greater, 6 less, 7 greater-or-equal,
/// 8 less-or-equal, 9 not, 10 and, 11 or, 15 minus, 16 add, 17 subtract, 18 multiply,
/// 19 divide, 20 modulo, 21 remainder, 24 minimum, 25 maximum, 30 like, 31 in.
struct TFilterNode {
    int NodeClass = 0;
    int Operator = 0;
    std::vector<std::unique_ptr<TFilterNode>> Args;
    int ConstType = 0;      // constants: 1 text, 2 date, 4 boolean, 6 int32, 7 double, 10 time, 11 date-time
    QVariant Constant;
    TField* Field = nullptr;
};

class TThinFilterTreeReader {
public:
    /// Parses Text against the fields of DataSet; raises EFilterError on a syntax error.
    TThinFilterTreeReader(TDataSet* DataSet, const QString& Text);
    ~TThinFilterTreeReader();
    /// Value of the expression on the dataset's current record (its filter buffer while
    /// the dataset is in filter state); the caller takes its truth (FilterTruth).
    QVariant Evaluate();
    const TFilterNode* Root() const { return FRoot.get(); }

private:
    QVariant Eval(const TFilterNode* n);
    bool Equality(const QVariant& l, const QVariant& r) const;
    bool CaseInsensitive() const;
    bool NoPartialCompare() const;
    TDataSet* FDataSet;
    std::unique_ptr<TFilterNode> FRoot;
};

/// Truth of a filter value: booleans as they are, numbers when not zero, "TRUE" texts; NULL is false.
bool FilterTruth(const QVariant& v);
