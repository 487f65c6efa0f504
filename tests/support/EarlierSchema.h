#pragma once
// A site's database as an earlier version made it, and the schema a later version
// would bring, for the tests of bringing a database up to date.

#include <QString>

/// Restores the demo database as the first versioned schema made it (a gbak backup kept
/// with the tests) into `target`; false with `error` set when gbak fails.
bool RestoreEarlierDatabase(const QString& target, QString* error);

/// The last step of today's schema (1 when server/schema/steps holds none).
int ShippedSchemaSteps();

/// Writes today's schema files into `folder` with four table steps after today's (a ticket
/// column added with its default, that default written into the existing rows, a new
/// table, an index) and a procedure UPGRADE_PROBE returning (MARKS, NOTED) over what the
/// steps made.  Its last step is ShippedSchemaSteps() + 4.
void WriteLaterSchema(const QString& folder);
