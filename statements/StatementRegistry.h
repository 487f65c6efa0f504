#pragma once
// Every statement the program sends, by name: its text with typed holes (:NAME), its
// named variants (ORDER BY choices, procedure or column choices, WHERE pieces, SET
// lists) and the kinds of user that may send it.  The statements are data files
// (registry/*.stmts) embedded in the binary; the client fills a variant's holes, the
// server matches what arrives against the same texts.

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>

#include <stdexcept>

enum class TStatementHoleKind { Text, Number, Date, Keys };

/// The kinds of user a statement may come from, as a set of bits.
enum TStatementKinds : unsigned {
    skSuper = 1,
    skAdmin = 2,
    skStaff = 4,
    skCustomer = 8,
    skMudCompany = 16,
    skAll = 31,
};

struct TStatementHole {
    QString Name;  // upper case, without the colon
    TStatementHoleKind Kind = TStatementHoleKind::Text;
};

/// A registry file that cannot be read, a statement or variant that is not there, or a
/// value that does not fit its hole.
class EStatementError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TStatementVariant {
    QString Name;        // empty for the statement's first text
    QStringList Where;   // the windows and routines that send it
    QString Text;        // with :NAME holes
    QList<TStatementHole> Holes;
    /// Sets of sample values (hole -> value as the client writes it, unquoted) that the
    /// schema tests prepare the variant with; a hole with no sample is written NULL.
    QList<QMap<QString, QString>> Samples;
    /// The text cut at its holes once it is read: each piece is what stands before a hole
    /// and that hole's place in Holes (-1 for the rest after the last hole).  Filled()
    /// writes from it; without it (a variant not read from a file) from Text.
    QList<std::pair<QString, int>> Pieces;

    const TStatementHole* Hole(const QString& name) const;
    /// The text with every hole written as a literal of its kind: numbers as they stand,
    /// texts and dates quoted (a quote doubled), key lists as 1 to 500 numbers separated
    /// by commas, a null QVariant as NULL.  A missing value or one that does not fit its
    /// hole throws EStatementError, so a wrong value never reaches the server as SQL.
    QString Filled(const QVariantMap& values) const;
    /// The text with the sample values of `sample` written in, leaving the holes named in
    /// `keep` as they stand.
    QString SampleFilled(int sample, const QStringList& keep = {}) const;
};

struct TStatementDef {
    QString Name;
    QString Area;  // the registry file it stands in
    unsigned Kinds = skAll;
    QList<TStatementVariant> Variants;

    /// The variant by name (empty: the first); nullptr when there is none.
    const TStatementVariant* Variant(const QString& name = {}) const;
};

/// A table the client's update generator writes: the key columns its statements name a
/// row by (one list per way a window keys it) and the columns each kind may write.
struct TUpdateTableDef {
    QString Name;
    QList<QStringList> Keys;
    QList<QPair<unsigned, QStringList>> Columns;  // TStatementKinds bits -> columns
    /// Columns those kinds give only a new row, and only the one value (as the client
    /// writes it, unquoted): a window's defaults for what the kind may not change.
    QList<QPair<unsigned, QMap<QString, QString>>> NewRowValues;
    /// The kinds that may add rows and remove them (TStatementKinds bits); 0: every kind
    /// that may write the table.
    unsigned Inserts = 0, Deletes = 0;

    /// True when a user of `kind` (one TStatementKinds bit) may write `column`.
    bool MayWrite(unsigned kind, const QString& column) const;
    /// The one value a user of `kind` may give `column` in a new row when he may not
    /// write it otherwise; a null QString when there is none.
    QString NewRowValue(unsigned kind, const QString& column) const;
    /// True when a user of `kind` may write the table at all.
    bool Writable(unsigned kind) const;
    bool MayInsert(unsigned kind) const { return Writable(kind) && (!Inserts || (Inserts & kind)); }
    bool MayDelete(unsigned kind) const { return Writable(kind) && (!Deletes || (Deletes & kind)); }
};

class TStatementRegistry {
public:
    /// The program's registry, read once from the embedded files.
    static const TStatementRegistry& Program();
    /// Reads registry files: `files` maps an area name to its text.  Throws EStatementError
    /// naming the area and line of what it cannot read.
    static TStatementRegistry Parse(const QMap<QString, QString>& files);

    const QList<TStatementDef>& Statements() const { return FStatements; }
    /// By its exact name (the Parts' dataset names differ by case only in places).
    const TStatementDef* Find(const QString& name) const;
    /// The variant `variant` of `name`; throws EStatementError when either is missing.
    const TStatementVariant& Get(const QString& name, const QString& variant = {}) const;

    const QList<TUpdateTableDef>& UpdateTables() const { return FUpdateTables; }
    /// By its name, without regard to case; nullptr when the generator never writes it.
    const TUpdateTableDef* UpdateTable(const QString& name) const;

private:
    QList<TStatementDef> FStatements;
    QMap<QString, qsizetype> FByName;
    QList<TUpdateTableDef> FUpdateTables;
};

/// The program's statement `name` (variant `variant`) with its holes filled: what a call
/// site that writes values into its text sends.
QString StatementText(const QString& name, const QString& variant, const QVariantMap& values);
/// The program's statement text with its :NAME holes as they stand, for a dataset whose
/// parameters carry the values.
QString StatementText(const QString& name, const QString& variant = {});

/// The registry's rules for the structure a dataset chooses at run time, besides the
/// variants its files name.  A grid's title click sorts by one column of the statement's
/// select list: the statement's text followed by this clause ("ORDER BY <column> ASC" or
/// "... DESC"); the server takes it as that statement's variant.  `column` is a name the
/// select list gives (any plain column name when the list holds "*").
QString SortClause(const QString& column, bool ascending);
/// All rows of a table, for a dataset given only its table name.  The server matches it
/// only where a registry file names the table's statement.
QString TableRowsText(const QString& table);
/// The text that ends a transaction of cached updates sent as one text; the server
/// answers it itself (a commit), it is no statement the engine prepares.
QString TransactionEndText();

const char* HoleKindName(TStatementHoleKind kind);
/// "SUPER ADMIN ..." or "ALL".
QString KindsText(unsigned kinds);
