// thinserver: the application server of the warehouse stock client.

#include "ClientUpdate.h"
#include "ControlSocket.h"
#include "DatabaseSetup.h"
#include "FbApi.h"
#include "ServerLog.h"
#include "ServerOptions.h"
#include "SchemaUpgrade.h"
#include "ServerTuning.h"
#include "HandOverRelay.h"
#include "ThinServer.h"
#include "StatementMatcher.h"
#include "UserRights.h"

#include <malloc.h>
#include <csignal>
#include <cstdlib>

#include <atomic>
#include <chrono>
#include <exception>
#include <thread>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// "LI-V3.0.11.33637 Firebird 3.0" -> "Firebird 3.0.11.33637"
std::string DbmsName(const std::string& engineVersion)
{
    // For the sample above "-V" is found at 2 and the space at 16, so 12 characters from position
    // 4 are kept: "3.0.11.33637". Without a space the rest of the string counts as the version;
    // without "-V" there is no number to show and the plain name is returned.
    const auto v = engineVersion.find("-V");
    if (v == std::string::npos)
        return "Firebird 3.0";
    const auto end = engineVersion.find(' ', v);
    return "Firebird " + engineVersion.substr(v + 2, end == std::string::npos ? std::string::npos : end - v - 2);
}

// The schema files: beside the sources, or where QVN_SCHEMA_DIR says (the upgrade tests
// give a later version's files).
std::string SchemaDir()
{
    // The variable of the environment and the compiled-in macro share one name. Unset and empty
    // count the same, and both fall back to the macro.
    const QByteArray dir = qgetenv("QVN_SCHEMA_DIR");
    return dir.isEmpty() ? std::string(QVN_SCHEMA_DIR) : dir.toStdString();
}

// QVN_SCHEMA_STOP_AFTER=N: the upgrade tests kill the server once step N has committed,
// as a power cut would.
std::function<void(int)> StopAfterStep()
{
    // Unset gives an empty std::function, so whoever receives it must test it before a call.
    // SIGKILL cannot be caught, so no destructor or handler tidies up after the step, which is
    // what makes it resemble a power cut.
    const QByteArray stop = qgetenv("QVN_SCHEMA_STOP_AFTER");
    if (stop.isEmpty())
        return {};
    const int at = stop.toInt();
    return [at](int step) {
        if (step == at)
            std::raise(SIGKILL);
    };
}

}  // namespace

// Commands that do one job and exit come first, then the settings are gathered, and only then is
// the database touched. The exit code is 0 for success, 2 for options or a client update that
// cannot be used, and 1 for failures while working.
int main(int argc, char** argv)
{
    // Setting these thresholds by hand also turns off glibc's own adjusting of them, so they hold
    // for the whole run. They stand first so that later allocations come under them.
    mallopt(M_MMAP_THRESHOLD, kMallocMmapThreshold);
    mallopt(M_TRIM_THRESHOLD, kMallocTrimThreshold);
    ServerOptions options;
    const std::string error = ParseServerOptions(std::vector<std::string>(argv + 1, argv + argc), options);
    // The parser reports a request for help through the error text, so this test must come before
    // the one for real errors, which would print to stderr and return 2.
    if (error == "help") {
        std::fputs(ServerUsage().c_str(), stdout);
        return 0;
    }
    if (!error.empty()) {
        std::fprintf(stderr, "thinserver: %s\n%s", error.c_str(), ServerUsage().c_str());
        return 2;
    }
    // Key making and signing need no database. If both options are given, signing wins, here and
    // in the message below.
    if (!options.makeUpdateKey.empty() || !options.signUpdate.empty()) {
        std::string keyError;
        const bool ok = options.signUpdate.empty()
                            ? MakeUpdateKeys(options.makeUpdateKey, keyError)
                            : SignUpdateFile(options.signUpdate, options.clientVersion, options.updateKey, keyError);
        if (!ok) {
            std::fprintf(stderr, "thinserver: %s\n", keyError.c_str());
            return 1;
        }
        std::printf("thinserver: wrote %s\n", options.signUpdate.empty()
                                                   ? (options.makeUpdateKey + " and " + options.makeUpdateKey + ".pub").c_str()
                                                   : (options.signUpdate + ".sig").c_str());
        return 0;
    }
    if (!options.logoffUser.empty()) {
        std::string answer;
        const bool ok = SendLogOffCommand(options.database, options.logoffUser, options.logoffMessage, answer);
        // The answer is printed either way; success decides between stdout and stderr and gives
        // the exit code.
        std::fprintf(ok ? stdout : stderr, "thinserver: %s\n", answer.c_str());
        return ok ? 0 : 1;
    }
    // The commands above have returned by now, so they run with the default signal behaviour.
    TThinServer::InstallSignalHandlers();

    ServerConfig config;
    config.database = {options.database, options.user, options.password, {}, options.pageBuffers};
    config.frameCap = options.frameCap;
    config.lockTimeout = options.lockTimeout;
    config.redirect = options.redirect;
    config.clientVersion = options.clientVersion;
    config.limits = options.limits;
    config.statementsStrict = options.statementsStrict;
    // The command line wins: the environment is used only if the option was left empty.
    if (const char* record = std::getenv("QVN_STATEMENT_RECORD"); options.statementRecord.empty() && record)
        options.statementRecord = record;
    SetStatementRecordFile(options.statementRecord);
    // The budget and the login throttle below are held by shared pointers, so copies of the config
    // count against the same objects.
    config.inflateBudget = std::make_shared<TInflateBudget>(options.limits.inflateBudget);
    config.loginThrottle =
        std::make_shared<TLoginThrottle>(options.limits.loginDelayMs, options.limits.loginDelayMaxMs);
    // Loaded before the database work starts, so an update that cannot be used ends the program
    // with the database untouched.
    if (!options.clientUpdate.empty()) {
        std::string updateError;
        if (!LoadClientUpdate(options.clientUpdate, options.clientVersion, config.clientUpdate,
                              config.clientUpdateSignature, updateError)) {
            std::fprintf(stderr, "thinserver: %s\n", updateError.c_str());
            return 2;
        }
    }

    int rc = 0;
    try {
        const std::string schemaDir = SchemaDir();
        // A database made just now is at this schema already.
        const bool created = options.create && CreateDatabaseIfMissing(config.database, schemaDir, QVN_DEMO_DIR);
        const TSchemaPlan plan = LoadSchemaPlan(schemaDir);
        const TSchemaUpgradeOptions upgrade{ProgramVersion(), StopAfterStep()};
        // Filling with volume data normally ends the run; the serve option makes the server go on
        // afterwards. With 1000 tickets and no serve option this is false, with 0 tickets it is
        // true, and createOnly makes it false in each case.
        const bool serve = !options.createOnly && (options.volumeTickets == 0 || options.serve);
        // A run that will serve leaves the upgrade for later, when the port is open and clients
        // can be told to wait.
        if (!serve && !created)
            BringSchemaUpToDate(config.database, plan, upgrade);
        if (options.volumeTickets > 0) {
            const auto start = std::chrono::steady_clock::now();
            const VolumeFilled filled = FillVolume(config.database, schemaDir, options.volumeTickets,
                                                   options.volumeLines, options.lockTimeout);
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            char text[160];
            std::snprintf(text, sizeof text, "added %lld tickets and %lld lines in %.1f s",
                          static_cast<long long>(filled.tickets), static_cast<long long>(filled.lines), seconds);
            ServerLog(text);
        }
        if (serve) {
            TThinServer server(options, config);
            // An empty text means success. The early return skips the end of main, so the Firebird
            // shutdown is repeated here.
            if (const std::string listenError = server.Listen(true); !listenError.empty()) {
                ServerLog(listenError);
                fb_shutdown(0, fb_shutrsn_exit_called);
                return 1;
            }
            if (!created && SchemaNeedsUpgrade(config.database, plan)) {
                // A client that comes meanwhile is told to wait, not refused.
                std::atomic<bool> ready = false;
                // An exception that left the thread function would end the process, so the thread
                // stores it here and the main thread throws it again after the join.
                std::exception_ptr failure;
                std::thread up([&] {
                    try {
                        BringSchemaUpToDate(config.database, plan, upgrade);
                    } catch (...) {
                        failure = std::current_exception();
                    }
                    // Set after a failure too, or the notice loop below would have no sign to
                    // stop.
                    ready = true;
                });
                server.ServeNotice("the database is being brought up to date for a new version of the server: "
                                   "please wait a minute, then log in again",
                                   [&] { return ready.load(); });
                // The join comes before failure is read, so the two threads do not touch it at the
                // same time. A failed upgrade then goes to the outer catch and the server does not
                // start its normal service.
                up.join();
                if (failure)
                    std::rethrow_exception(failure);
            }
            // Held for the whole run: it proves the database is there before we serve,
            // and keeps the embedded engine's cache warm between client connections.
            auto keeper = FbAttachment::Open(config.database);
            // The server gets a plain pointer. The keeper remains the owner and lives until this
            // block ends, after Run has returned.
            server.SetOwnAttachment(keeper.get(), DbmsName(keeper->EngineVersion()));
            EnsureKindUsers(*keeper, config.database);
            // A database error here is logged and the start goes on, as with the index statistics
            // below; other exceptions reach the outer catch.
            try {
                if (const int64_t released = ReleaseOrphanTicketLocks(*keeper); released > 0)
                    ServerLog("released " + std::to_string(released) +
                              " ticket locks of connections that ended with an earlier run");
            } catch (const EFbError& e) {
                ServerLog(std::string("ticket locks of ended connections stay: ") + e.what());
            }
            try {
                RefreshIndexStatistics(*keeper);
            } catch (const EFbError& e) {
                ServerLog(std::string("index statistics stay as they were: ") + e.what());
            }
            // Several thinservers may serve a database on a Firebird server.
            std::unique_ptr<THandOverRelay> relay;
            // The relay is not called from here: it matters by being alive during Run, and it goes
            // before the keeper and the server, as it was made last.
            if (FbIsRemoteDatabase(config.database.database))
                relay = std::make_unique<THandOverRelay>(config.database);
            server.Run();
            ServerLog("stopped");
        }
    } catch (const std::exception& e) {
        ServerLog(e.what());
        rc = 1;
    }
    // Reached after both a normal stop and a caught exception. The server, keeper and relay are
    // locals of the try block, so they are already destroyed here.
    fb_shutdown(0, fb_shutrsn_exit_called);
    return rc;
}
