#pragma once
// A prepared DSQL statement with its input and output XSQLDA: typed parameter binding,
// cursor fetch and typed column values.  Blobs are read and written whole.

#include "FbApi.h"
#include "FbValue.h"

#include <memory>
#include <string>
#include <vector>

/// What the engine says about one column or parameter.
struct FbColumn {
    std::string name;       // the underlying field (or expression) name
    std::string alias;      // the name the select list gives it
    std::string relation;   // table or view, empty for expressions
    short sqlType = 0;      // SQL_* without the nullable bit
    short subType = 0;      // blob subtype, or character set for text
    short scale = 0;        // exact numerics: value * 10^scale
    short length = 0;       // bytes in the message (text: characters * bytes per character)
    bool nullable = false;
};

class TRowEncoder;

class FbStatement {
public:
    enum class Type { Unknown, Select, Insert, Update, Delete, Ddl, ExecProcedure, SelectForUpdate,
                      StartTransaction, Commit, Rollback, SetGenerator, Other };

    FbStatement(FbAttachment& att, FbTransaction& tr);
    ~FbStatement();
    FbStatement(const FbStatement&) = delete;
    FbStatement& operator=(const FbStatement&) = delete;

    /// Prepares (dialect 3) and describes parameters and columns.
    void Prepare(const std::string& sql);
    /// The text given to the last Prepare.
    const std::string& Text() const { return FText; }
    Type StatementType() const { return FType; }
    /// Runs later binds, executions and blob reads in `tr`: a prepared statement belongs
    /// to the attachment, not to the transaction it was prepared in.  Closes the cursor.
    void SetTransaction(FbTransaction& tr);
    FbTransaction& Transaction() { return *FTransaction; }
    /// Whether Execute leaves rows to Fetch (select, or EXECUTE PROCEDURE with outputs).
    bool HasResult() const;

    int ParamCount() const { return static_cast<int>(FParams.size()); }
    const FbColumn& Param(int index) const { return FParams.at(index).meta; }
    /// Sets parameter `index` (0-based) for the next Execute; the engine converts the value
    /// to the parameter's type and reports an error when it cannot.
    void Bind(int index, const FbValue& value);
    void BindAll(const std::vector<FbValue>& values);
    /// Sets every parameter back to NULL, as after Prepare.
    void ClearBindings();

    /// Runs the statement with the bound parameters.  A select opens its cursor; an
    /// EXECUTE PROCEDURE keeps its one output row for Fetch.
    void Execute();
    /// Executions since the last Prepare (one that failed included).
    int Executions() const { return FExecutions; }
    /// Next row into the current row; false at the end.
    bool Fetch();
    void CloseCursor();

    int ColumnCount() const { return static_cast<int>(FColumns.size()); }
    const FbColumn& Column(int index) const { return FColumns.at(index).meta; }
    /// Typed value of column `index` of the current row; blobs are read whole.
    FbValue Value(int index);
    std::vector<FbValue> Row();
    /// Whether column `index` of the current row is NULL, without reading a blob.
    bool IsNullAt(int index) const;
    /// The current row's bytes of column `index` as the engine left them, unchecked:
    /// for the row encoder, which turns whole results into text without a value each.
    const char* RawAt(int index) const { return FColumns[static_cast<size_t>(index)].buffer.data(); }
    /// Bytes of the parameter and column buffers: what one row and one set of values
    /// take, a measure of what the prepared statement holds in the engine as well.
    size_t MessageBytes() const;
    /// Rows inserted, updated and deleted by the last Execute.
    int64_t RowsAffected();

    /// What a reader made of the columns for one key, kept until the next Prepare (the
    /// columns may change then): the row encoder of a wide table is built once, not for
    /// every open that runs the statement again.
    std::shared_ptr<const TRowEncoder> KeptEncoder(int key) const { return key == FEncoderKey ? FEncoder : nullptr; }
    void KeepEncoder(int key, std::shared_ptr<const TRowEncoder> encoder)
    {
        FEncoderKey = key;
        FEncoder = std::move(encoder);
    }

private:
    struct Var {
        FbColumn meta;
        std::vector<char> buffer;
        short indicator = 0;
    };

    void Describe(XSQLDA*& da, bool input);
    void SetupVars(XSQLDA* da, std::vector<Var>& vars);
    void Free();
    ISC_QUAD WriteBlob(const QByteArray& bytes);
    QByteArray ReadBlob(const ISC_QUAD& id);

    FbAttachment& FAttachment;
    FbTransaction* FTransaction;
    isc_stmt_handle FHandle = 0;
    std::string FText;
    XSQLDA* FIn = nullptr;
    XSQLDA* FOut = nullptr;
    std::vector<Var> FParams;
    std::vector<Var> FColumns;
    Type FType = Type::Unknown;
    int FExecutions = 0;
    bool FCursorOpen = false;
    bool FPendingRow = false;   // EXECUTE PROCEDURE output waiting for the first Fetch
    bool FHaveRow = false;
    std::shared_ptr<const TRowEncoder> FEncoder;
    int FEncoderKey = -1;
};
