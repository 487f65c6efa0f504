#pragma once
// The metadata look-ups a client dataset makes at run time when its stored procedure,
// provider name or server method is set.  Each opens a temporary dataset on the
// dataset's socket with one metadata request and gives its rows back as text.

#include <QString>
#include <QStringList>

class TThinBaseClientDataSet;

/// The stored procedure's parameters (mdStoredProcColumns, the procedure as table name):
/// one line per row, its first three columns (name, param type, data type) each followed
/// by byte 0x06 — the lines TThinParamList::CreateFromDesignList reads.  Empty without a
/// usable socket or a procedure name.
QStringList GetStoredProcColumns(TThinBaseClientDataSet* DataSet);
/// The server dataset behind the dataset's provider (mdProviders): the first row's first
/// and second columns joined by "."; empty when there is none.
QString GetProviderDataSet(TThinBaseClientDataSet* DataSet);
/// The provider's parameters (mdProviderParams), lines as above; none without rows.
QStringList GetProviderParams(TThinBaseClientDataSet* DataSet);
/// The server method's parameters (mdBusObjectParams), lines as above; none without rows.
QStringList GetBusObjectParams(TThinBaseClientDataSet* DataSet);
