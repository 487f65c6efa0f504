#pragma once
// Making a new database: CREATE DATABASE, then the schema scripts, then the demo data.

#include "FbApi.h"

#include <cstdint>
#include <string>

/// This program's version, as the database's schema record names it.
std::string ProgramVersion();

/// When the database does not exist: creates it (UTF8, page size 16384), builds the
/// schema of schemaDir (see SchemaUpgrade.h) and runs every *.sql of demoDir in name
/// order (a missing or empty folder is fine).  An existing database is left untouched.  Returns true when it was
/// created.  A new local database is then copied to every missing file that its
/// DATABASES rows name, so that the demo's archive exists.  On failure a half-made local file is removed again, so that the next start
/// does not take it for a finished database; the error is thrown as EFbError.
bool CreateDatabaseIfMissing(const FbConnectParams& params, const std::string& schemaDir,
                             const std::string& demoDir);

/// What FillVolume added.
struct VolumeFilled {
    int64_t tickets = 0;
    int64_t lines = 0;
};

/// Adds `tickets` tickets holding `lines` lines in all (1 <= tickets <= lines) through the
/// schema's W_VOLUME_FILL, in batches of a few thousand lines, each committed with the
/// stock it posts.  The plain indexes of the ticket tables rest meanwhile and are built
/// again after, also on failure, as forced writes of a local file are put back.
/// A database made before the procedure existed gets it from schemaDir first.  Issue dates
/// end on the database's today, read once, so every batch of a run agrees.  On failure
/// the batches committed so far stay; the error (EFbError) says how many tickets they held.
VolumeFilled FillVolume(const FbConnectParams& params, const std::string& schemaDir, int tickets, int lines,
                        int lockTimeout);

/// Deletes the ticket locks of connections that no longer exist: a connection's locks end
/// with it through a disconnect trigger, which never runs when the server itself stopped
/// hard (killed, power lost); the tickets would stay held for good.  Run on the server's
/// own attachment, which sees every connection.  Returns how many locks went.
int64_t ReleaseOrphanTicketLocks(FbAttachment& own);

/// Recomputes the selectivity of every index of the schema.  The engine works it out only
/// when an index is made (or restored), so a database that grew from empty keeps the
/// figures of its first day and the optimizer walks whole tables; run before serving and
/// after a volume fill.  Returns how many indexes it did.
int RefreshIndexStatistics(FbAttachment& own);
