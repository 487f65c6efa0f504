#pragma once
// Written workbooks read by programs other than ours: openpyxl must see every sheet and cell
// as the test reader does, and LibreOffice, recalculating every formula, must get the results
// the file carries for readers that do not recalculate.

#include <QString>
#include <QStringList>

struct TElsewhere {
    QStringList Differences;  // one line each: sheet, cell, what differs
    QString Skipped;          // why the other program was not run, empty when it was
};

/// openpyxl's reading of the file against TXlsxReader's: sheet names and kinds, set-up,
/// protection, and per cell value, formula, cached result and format.
TElsewhere CompareWithOpenpyxl(const QString& path);

/// LibreOffice opens the file in a profile of its own under workDir, recalculates every
/// formula and writes each sheet as CSV; each formula's result must equal the cached one.
TElsewhere RecalculatedByLibreOffice(const QString& path, const QString& workDir);
