#pragma once
// A site's database as an earlier version made it, and the schema a later version
// would bring, for the tests of bringing a database up to date.

#include <QString>

/// Restores the demo database as the first versioned schema made it (a gbak backup kept
/// with the tests) into `target`; false with `error` set when gbak fails.
bool RestoreEarlierDatabase(const QString& target, QString* error);

/// Writes today's schema files into `folder` with four table steps (a ticket column added
/// with its default, that default written into the existing rows, a new table, an index)
/// and a procedure UPGRADE_PROBE returning (MARKS, NOTED) over what the steps made.
void WriteLaterSchema(const QString& folder);

/// The number of the later schema's last step.
constexpr int kLaterSchemaSteps = 5;
