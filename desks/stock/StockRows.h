#pragma once
// The row writes, the grid guard and the server transaction every stock desk uses alike.

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "desks/common/DeskFields.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/ui/DBGrid.h"

#include <QVariant>
#include <initializer_list>
#include <stdexcept>
#include <vector>

namespace StockRows {

using DeskFields::SetField;

inline void EditRow(TDataSet& ds)
{
    if (ds.State() != dsEdit && ds.State() != dsInsert) ds.Edit();
}

inline void PostIfEditing(TDataSet& ds)
{
    if (ds.State() == dsEdit || ds.State() == dsInsert) ds.Post();
}

/// The grids off for the length of a scope, on again on every way out.
class TGridsOff {
public:
    explicit TGridsOff(std::initializer_list<TwwDBGrid*> grids) : FGrids(grids)
    {
        for (TwwDBGrid* g : FGrids)
            if (g) g->setEnabled(false);
    }
    ~TGridsOff()
    {
        for (TwwDBGrid* g : FGrids)
            if (g) g->setEnabled(true);
    }
    TGridsOff(const TGridsOff&) = delete;
    TGridsOff& operator=(const TGridsOff&) = delete;

private:
    std::vector<TwwDBGrid*> FGrids;
};

/// A server read that did not open or raised a server error.
inline bool Failed(bool opened, TThinBaseClientDataSet& ds) { return !opened || ServerErrorRaised(&ds); }

/// One explicit server transaction for the length of a scope: Commit() makes it stand,
/// any other way out rolls it back.
class TServerTransaction {
public:
    TServerTransaction() { Step(tsBegin); }
    ~TServerTransaction()
    {
        if (FDone) return;
        try {
            QString error;
            DM->ThinQuery.TransactionStep(tsRollback, &error);
        } catch (const std::exception&) {
        }
    }
    TServerTransaction(const TServerTransaction&) = delete;
    TServerTransaction& operator=(const TServerTransaction&) = delete;
    void Commit()
    {
        Step(tsCommit);
        FDone = true;
    }
    /// Runs `sql` on the desk's connection; a server error is thrown.
    static void Run(const QString& sql)
    {
        QString error;
        DM->ThinQuery.ExecuteSQLText(sql, &error);
        if (!error.isEmpty()) throw std::runtime_error(error.toStdString());
    }

private:
    static void Step(TThinTransactionStep step)
    {
        QString error;
        DM->ThinQuery.TransactionStep(step, &error);
        if (!error.isEmpty()) throw std::runtime_error(error.toStdString());
    }

    bool FDone = false;
};

}  // namespace StockRows
