#pragma once
// A statement's shape: its text with the literal values the client wrote into it taken
// out.  Clients write every key and every changed value into the text, so texts rarely
// repeat but shapes do; a shape is prepared once and run with the values bound.

#include "FbStatement.h"
#include "FbValue.h"

#include <QByteArray>
#include <string>
#include <vector>

/// One literal taken out of the text, as the text wrote it.
struct TShapeLiteral {
    enum class Kind { Null, Exact, Text };
    /// What a text literal also reads as: the forms the client writes dates and times in.
    enum class Form { Plain, Date, Time, Timestamp };
    Kind kind = Kind::Null;
    Form form = Form::Plain;
    int param = 0;       // its parameter in the shape (0-based)
    int64_t raw = 0;     // Exact: the value times 10^-scale
    int scale = 0;       // Exact: minus the digits after the point
    int chars = 0;       // Text: length in characters
};

/// What ShapeOf() finds.  A literal is taken out only where a parameter takes the type
/// of what it stands beside and the literal's own type cannot shape the result: the
/// right side of a comparison or of a SET assignment, an item of an IN list or of a
/// VALUES list, an argument of a procedure call; never in a select list, FIRST/SKIP,
/// ORDER BY or GROUP BY positions, a CAST length or a function's arguments.
struct TStatementShape {
    std::string text;             // the shape (the text itself when nothing was taken out)
    std::vector<FbValue> values;  // every parameter's value, in order
    std::vector<TShapeLiteral> literals;
    /// Not a plain SELECT, or it names a procedure in a FROM or JOIN.
    bool mayWrite = true;
    bool Shaped() const { return !literals.empty(); }
    /// Whether binding the values into `stmt` (prepared from `text`) passes exactly what
    /// the literals would: each exact number fits its numeric parameter without rounding,
    /// each text fits its UTF8 text parameter, each date or time goes to a parameter of
    /// its kind.  Otherwise the statement must run as written, which also keeps its
    /// conversions and errors those of the text.
    bool FitsParameters(const FbStatement& stmt) const;
};

/// The shape of one statement (trimmed, no terminator).  `bound` are the values of the
/// "?" already in the text, in order; they keep their places among the new parameters.
/// Statements other than SELECT, WITH, INSERT, UPDATE, DELETE, MERGE and EXECUTE
/// PROCEDURE come back as they are.
TStatementShape ShapeOf(const QByteArray& sql, const std::vector<FbValue>& bound = {});

/// The parameter names of `values` as StatementFor() left them: `names` when the text ran
/// as written, else the names in the places of the "?" the shape kept, and none for the
/// literals it took out (their bytes were checked in the text).
std::vector<QByteArray> NamesAfterShaping(const TStatementShape& shape, const std::vector<FbValue>& values,
                                          const std::vector<QByteArray>& names);
