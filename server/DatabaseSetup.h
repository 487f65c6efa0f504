#pragma once
// Making a new database: CREATE DATABASE, then the schema scripts, then the demo data.

#include "FbApi.h"

#include <string>

/// When the database does not exist: creates it (UTF8, page size 16384) and runs every
/// *.sql of schemaDir, then of demoDir, each folder in name order (a missing or empty
/// folder is fine).  An existing database is left untouched.  Returns true when it was
/// created.  A new local database is then copied to every missing file that its
/// DATABASES rows name, so that the demo's archive exists.  On failure a half-made local file is removed again, so that the next start
/// does not take it for a finished database; the error is thrown as EFbError.
bool CreateDatabaseIfMissing(const FbConnectParams& params, const std::string& schemaDir,
                             const std::string& demoDir);
