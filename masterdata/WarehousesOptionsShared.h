#pragma once
// What the warehouse options form's source files share: the question and refusal boxes of
// its rules and the set-up of its lists.

#include "ThinNet/ThinClientDataSet.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/Utils.h"
#include "platform/data/DataSet.h"
#include "statements/StatementRegistry.h"

#include <QString>
#include <QStringList>

namespace warehouse_options {

/// A question whose OK button reads Yes; true when it was chosen.
inline bool AskYes(const QString& question) { return ShowMessageBox(question, mtConfirmation, mbNo | mbOK) == mrOk; }

/// A rule's refusal: an error box with Retry only.
inline void Refuse(const QString& text) { ShowMessageBox(text, mtError, mbRetry); }

/// The cleaned upper-case form of a text column, written back; empty refuses the row.
inline QString CleanUpper(TDataSet& ds, const char* field)
{
    const QString text = CleanFieldText(FieldText(&ds, field).toUpper());
    ds.FieldByName(QLatin1String(field))->SetAsString(text);
    return text;
}

/// A list of the form on the data module's connection, its text the statement of its name
/// (that variant): cached updates of table by keys, or read-only without a table.
inline void Prepare(TThinClientDataSet& ds, const char* name, const char* variant, const QStringList& keys,
                    const QString& table)
{
    ds.Name = QLatin1String(name);
    ds.SetSQLText(StatementText(QLatin1String(name), QLatin1String(variant)));
    if (DM) ds.SetThinClientSocket(DM->ThinQuery.ThinClientSocket());
    // Several texts the pages edit are text blobs on the server.
    ds.SQLOptions |= SelectOptionBit(soFetchMemos);
    if (table.isEmpty()) {
        ds.ReadOnly = true;
        return;
    }
    ds.SetUpdateMethod(umCached);
    ds.UpdateTableName = table;
    ds.PrimeFields = keys;
}

}  // namespace warehouse_options
