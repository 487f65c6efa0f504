#pragma once
// thinserver's command line.

#include "ServerLimits.h"

#include <cstdint>
#include <string>
#include <vector>

/// The embedded page cache sized to this machine: a share of its memory, within the bounds
/// of ServerTuning.h.
int DefaultPageBuffers();

struct ServerOptions {
    std::string database;              // FILE (embedded) or host:path (Firebird server)
    std::string listen = "127.0.0.1";
    int port = 9000;                   // 0: any free port
    int httpPort = -1;                 // -1: no HTTP listener; 0: any free port
    bool create = false;
    bool createOnly = false;
    int64_t frameCap = 64LL * 1024 * 1024;
    int lockTimeout = 10;              // seconds a transaction waits for a lock
    int pageBuffers = DefaultPageBuffers();  // embedded page cache in pages; 0: the engine's own default
    std::string user;                  // for a Firebird server; else ISC_USER
    std::string password;              // for a Firebird server; else ISC_PASSWORD
    std::string redirect;              // host:port every client is sent on to; empty: none
    std::string clientUpdate;          // program file pushed to clients older than clientVersion
    std::string clientVersion;
    std::string logoffUser;            // set: tell the running server to log this user off, then exit
    std::string logoffMessage = "You have been logged off by the administrator.";
    int volumeTickets = 0;             // above 0: add this many tickets (and volumeLines lines), then exit
    int volumeLines = 0;
    bool serve = false;                // with --volume: serve afterwards instead of exiting
    ServerLimits limits;               // --max-connections, --login-timeout, ...
    std::string makeUpdateKey;         // set: write a new update key pair here, then exit
    std::string signUpdate;            // set: sign this program file with updateKey as clientVersion, then exit
    std::string updateKey;
    std::string tlsCert;               // set (with tlsKey): both ports speak TLS only
    std::string tlsKey;
    bool plainOnNetwork = false;       // a non-loopback --listen without TLS is allowed
    bool statementsStrict = true;      // refuse what matches no program statement; --statements=record runs and lists it
    std::string statementRecord;       // --statement-record FILE (or QVN_STATEMENT_RECORD): what matched, per kind
};

/// 127.0.0.0/8, ::1 and "localhost": a plain listener there keeps passwords on this machine.
bool IsLoopbackListen(const std::string& address);

/// Parses argv (without argv[0]).  Returns an empty string on success, else the error.
/// "--help" gives the error text "help" so that the caller prints the usage.
std::string ParseServerOptions(const std::vector<std::string>& args, ServerOptions& out);

/// The usage text printed for --help and bad options.
std::string ServerUsage();
