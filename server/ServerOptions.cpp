#include "ServerOptions.h"
#include "ServerTuning.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <charconv>
#include <unistd.h>

namespace {

constexpr int64_t kMaxVolumeTickets = 1000000;
constexpr int64_t kMaxVolumeLines = 20000000;
constexpr int64_t kMaxVolumeLinesPerTicket = 1000;

bool ToInt(const std::string& text, int64_t& value)
{
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && p == end && !text.empty();
}

// "TICKETS:LINES": at least one line a ticket, and bounds that catch a slipped digit
// before it fills a disk.
std::string ParseVolume(const std::string& text, int& tickets, int& lines)
{
    const auto colon = text.find(':');
    int64_t t = 0, l = 0;
    if (colon == std::string::npos || !ToInt(text.substr(0, colon), t) || !ToInt(text.substr(colon + 1), l))
        return "is not TICKETS:LINES (two whole numbers)";
    if (t < 1 || t > kMaxVolumeTickets)
        return "asks for " + std::to_string(t) + " tickets: give 1 to " + std::to_string(kMaxVolumeTickets);
    if (l < t)
        return "has fewer lines than tickets: every ticket needs a line";
    if (l > kMaxVolumeLines || l > t * kMaxVolumeLinesPerTicket)
        return "asks for too many lines: at most " + std::to_string(kMaxVolumeLines) + " in all and " +
               std::to_string(kMaxVolumeLinesPerTicket) + " a ticket";
    tickets = static_cast<int>(t);
    lines = static_cast<int>(l);
    return {};
}

}  // namespace

bool IsLoopbackListen(const std::string& address)
{
    std::string a = address;
    if (a.size() > 2 && a.front() == '[' && a.back() == ']')
        a = a.substr(1, a.size() - 2);
    std::string lower = a;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower == "localhost")
        return true;
    in_addr v4{};
    if (::inet_pton(AF_INET, a.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return ::inet_pton(AF_INET6, a.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

std::string ServerUsage()
{
    return "usage: thinserver --database FILE|host:path [--listen ADDRESS] [--port N]\n"
           "                  [--http-port N] [--create] [--create-only] [--frame-cap BYTES]\n"
           "                  [--lock-timeout SECONDS] [--page-buffers PAGES] [--user NAME] [--password TEXT]\n"
           "                  [--redirect HOST:PORT] [--client-update FILE --client-version V]\n"
           "                  [--max-connections N] [--max-per-address N] [--max-prelogin-per-address N]\n"
           "                  [--login-timeout SECONDS] [--lone-login-timeout SECONDS]\n"
           "                  [--idle-timeout SECONDS] [--login-frame-cap BYTES] [--inflate-budget BYTES]\n"
           "                  [--login-delay MS] [--login-delay-max MS]\n"
           "                  [--tls-cert FILE --tls-key FILE | --plain-on-network]\n"
           "                  [--statements=strict|record] [--statement-record FILE]\n"
           "       thinserver --database FILE|host:path --logoff USER [--message TEXT]\n"
           "       thinserver --make-update-key KEYFILE\n"
           "       thinserver --sign-update FILE --update-key KEYFILE --client-version V\n"
           "       thinserver --database FILE|host:path --volume TICKETS:LINES [--serve] [other options]\n"
           "\n"
           "--volume creates the demo database when it is missing, adds TICKETS tickets holding\n"
           "LINES lines in all (spread over the warehouses, mud companies, products, ticket\n"
           "families and the last 24 months; most posted, some open), and exits; with --serve\n"
           "it then serves the database as usual.  The same TICKETS:LINES on the same database\n"
           "on the same day gives the same data; running it again adds more.\n"
           "\n"
           "--page-buffers sets how many database pages an embedded database keeps in memory\n"
           "(0: Firebird's default of 2048); without it a share of this machine's memory.\n"
           "\n"
           "--statements=strict (the default) runs for a user below the superuser only the\n"
           "program's own statements; --statements=record runs every request and records\n"
           "which statement each matched (--statement-record FILE or QVN_STATEMENT_RECORD).\n";
}

int DefaultPageBuffers()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGE_SIZE);
    const int64_t memory = pages > 0 && pageSize > 0 ? int64_t(pages) * pageSize : 0;
    return static_cast<int>(std::clamp<int64_t>(memory / kPageCacheMemoryShare / kPageCacheBytesPerPage,
                                                kPageCacheFewestPages, kPageCacheDefaultMostPages));
}

std::string ParseServerOptions(const std::vector<std::string>& args, ServerOptions& out)
{
    bool messageGiven = false;
    bool budgetGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool inlineValue = false;
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inlineValue = true;
        }
        const auto takeValue = [&](std::string& v) -> bool {
            if (inlineValue) {
                v = value;
                return true;
            }
            if (i + 1 >= args.size())
                return false;
            v = args[++i];
            return true;
        };
        const auto takeInt = [&](int64_t lo, int64_t hi, int64_t& v) -> std::string {
            std::string text;
            if (!takeValue(text))
                return name + " needs a value";
            if (!ToInt(text, v) || v < lo || v > hi)
                return name + ": '" + text + "' is not a number from " + std::to_string(lo) + " to " +
                       std::to_string(hi);
            return {};
        };
        int64_t n = 0;
        std::string err;
        if (name == "--help" || name == "-h") {
            return "help";
        } else if (name == "--database") {
            if (!takeValue(out.database) || out.database.empty())
                return "--database needs a value";
        } else if (name == "--listen") {
            if (!takeValue(out.listen) || out.listen.empty())
                return "--listen needs a value";
        } else if (name == "--port") {
            if (!(err = takeInt(0, 65535, n)).empty())
                return err;
            out.port = static_cast<int>(n);
        } else if (name == "--http-port") {
            if (!(err = takeInt(0, 65535, n)).empty())
                return err;
            out.httpPort = static_cast<int>(n);
        } else if (name == "--create" && !inlineValue) {
            out.create = true;
        } else if (name == "--create-only" && !inlineValue) {
            out.create = true;
            out.createOnly = true;
        } else if (name == "--frame-cap") {
            // Below the 50-byte message header nothing could be received at all.
            if (!(err = takeInt(64, int64_t(1) << 31, n)).empty())
                return err;
            out.frameCap = n;
        } else if (name == "--lock-timeout") {
            if (!(err = takeInt(0, 32767, n)).empty())
                return err;
            out.lockTimeout = static_cast<int>(n);
        } else if (name == "--page-buffers") {
            if (!(err = takeInt(0, kPageCacheMostPages, n)).empty())
                return err;
            out.pageBuffers = static_cast<int>(n);
        } else if (name == "--max-connections") {
            if (!(err = takeInt(1, 100000, n)).empty())
                return err;
            out.limits.maxConnections = static_cast<int>(n);
        } else if (name == "--max-per-address") {
            if (!(err = takeInt(1, 100000, n)).empty())
                return err;
            out.limits.maxPerAddress = static_cast<int>(n);
        } else if (name == "--max-prelogin-per-address") {
            if (!(err = takeInt(1, 100000, n)).empty())
                return err;
            out.limits.maxPreLoginPerAddress = static_cast<int>(n);
        } else if (name == "--login-timeout") {
            if (!(err = takeInt(1, 3600, n)).empty())
                return err;
            out.limits.loginTimeoutSeconds = static_cast<int>(n);
        } else if (name == "--lone-login-timeout") {
            if (!(err = takeInt(1, 3600, n)).empty())
                return err;
            out.limits.loneLoginTimeoutSeconds = static_cast<int>(n);
        } else if (name == "--idle-timeout") {
            // Longer than the client's 30 s polling, or every idle client would be dropped.
            if (!(err = takeInt(60, 7 * 86400, n)).empty())
                return err;
            out.limits.idleTimeoutSeconds = static_cast<int>(n);
        } else if (name == "--login-frame-cap") {
            // The login message of a long user name and password still fits.
            if (!(err = takeInt(1024, 1 << 20, n)).empty())
                return err;
            out.limits.loginFrameCap = n;
        } else if (name == "--inflate-budget") {
            if (!(err = takeInt(1 << 20, int64_t(1) << 40, n)).empty())
                return err;
            out.limits.inflateBudget = n;
            budgetGiven = true;
        } else if (name == "--login-delay") {
            if (!(err = takeInt(0, 60000, n)).empty())
                return err;
            out.limits.loginDelayMs = static_cast<int>(n);
        } else if (name == "--login-delay-max") {
            if (!(err = takeInt(0, 600000, n)).empty())
                return err;
            out.limits.loginDelayMaxMs = static_cast<int>(n);
        } else if (name == "--user") {
            if (!takeValue(out.user))
                return "--user needs a value";
        } else if (name == "--password") {
            if (!takeValue(out.password))
                return "--password needs a value";
        } else if (name == "--redirect") {
            if (!takeValue(out.redirect))
                return "--redirect needs a value";
            const auto colon = out.redirect.rfind(':');
            int64_t port = 0;
            if (colon == std::string::npos || colon == 0 ||
                !ToInt(out.redirect.substr(colon + 1), port) || port < 1 || port > 65535)
                return "--redirect: '" + out.redirect + "' is not HOST:PORT";
        } else if (name == "--client-update") {
            if (!takeValue(out.clientUpdate) || out.clientUpdate.empty())
                return "--client-update needs a value";
        } else if (name == "--client-version") {
            if (!takeValue(out.clientVersion) || out.clientVersion.empty())
                return "--client-version needs a value";
        } else if (name == "--make-update-key") {
            if (!takeValue(out.makeUpdateKey) || out.makeUpdateKey.empty())
                return "--make-update-key needs a value";
        } else if (name == "--sign-update") {
            if (!takeValue(out.signUpdate) || out.signUpdate.empty())
                return "--sign-update needs a value";
        } else if (name == "--update-key") {
            if (!takeValue(out.updateKey) || out.updateKey.empty())
                return "--update-key needs a value";
        } else if (name == "--tls-cert") {
            if (!takeValue(out.tlsCert) || out.tlsCert.empty())
                return "--tls-cert needs a value";
        } else if (name == "--tls-key") {
            if (!takeValue(out.tlsKey) || out.tlsKey.empty())
                return "--tls-key needs a value";
        } else if (name == "--plain-on-network" && !inlineValue) {
            out.plainOnNetwork = true;
        } else if (name == "--statements") {
            std::string mode;
            if (!takeValue(mode) || (mode != "record" && mode != "strict"))
                return "--statements: '" + mode + "' is not record or strict";
            out.statementsStrict = mode == "strict";
        } else if (name == "--statement-record") {
            if (!takeValue(out.statementRecord) || out.statementRecord.empty())
                return "--statement-record needs a value";
        } else if (name == "--logoff") {
            if (!takeValue(out.logoffUser) || out.logoffUser.empty())
                return "--logoff needs a value";
        } else if (name == "--volume") {
            std::string text;
            if (!takeValue(text))
                return "--volume needs a value";
            if (const std::string volumeError = ParseVolume(text, out.volumeTickets, out.volumeLines);
                !volumeError.empty())
                return "--volume: '" + text + "' " + volumeError;
        } else if (name == "--serve" && !inlineValue) {
            out.serve = true;
        } else if (name == "--message") {
            if (!takeValue(out.logoffMessage))
                return "--message needs a value";
            messageGiven = true;
        } else {
            return "unknown option '" + name + "'";  // never echo a value: it may be a password
        }
    }
    if (!out.makeUpdateKey.empty() && !out.signUpdate.empty())
        return "--make-update-key and --sign-update are separate steps";
    if (!out.signUpdate.empty() && (out.updateKey.empty() || out.clientVersion.empty()))
        return "--sign-update needs --update-key and --client-version";
    if (!out.updateKey.empty() && out.signUpdate.empty())
        return "--update-key goes with --sign-update";
    if (!out.makeUpdateKey.empty() || !out.signUpdate.empty())
        return {};
    if (out.database.empty())
        return "--database is required";
    if (out.clientUpdate.empty() != out.clientVersion.empty())
        return "--client-update and --client-version go together";
    if (messageGiven && out.logoffUser.empty())
        return "--message goes with --logoff";
    if (!out.logoffUser.empty() && out.create)
        return "--logoff does not go with --create";
    if (!out.logoffUser.empty() && out.volumeTickets > 0)
        return "--logoff does not go with --volume";
    if (out.serve && out.volumeTickets == 0)
        return "--serve goes with --volume";
    if (out.serve && out.createOnly)
        return "--serve does not go with --create-only";
    if (out.limits.maxPerAddress > out.limits.maxConnections)
        out.limits.maxPerAddress = out.limits.maxConnections;
    if (out.limits.maxPreLoginPerAddress > out.limits.maxPerAddress)
        out.limits.maxPreLoginPerAddress = out.limits.maxPerAddress;
    if (out.limits.loneLoginTimeoutSeconds < out.limits.loginTimeoutSeconds)
        out.limits.loneLoginTimeoutSeconds = out.limits.loginTimeoutSeconds;
    if (out.limits.loginDelayMaxMs < out.limits.loginDelayMs)
        return "--login-delay-max must not be below --login-delay";
    if (!budgetGiven)
        out.limits.inflateBudget = std::max(out.limits.inflateBudget, PayloadCost(out.frameCap));
    if (out.limits.inflateBudget < PayloadCost(out.frameCap))
        return "--inflate-budget must hold the handling of one payload of --frame-cap (" +
               std::to_string(PayloadCost(1)) + " times it)";
    if (out.volumeTickets > 0)
        out.create = true;
    if (out.httpPort > 0 && out.httpPort == out.port)
        return "--port and --http-port must differ";
    if (out.tlsCert.empty() != out.tlsKey.empty())
        return "--tls-cert and --tls-key go together";
    if (!out.tlsCert.empty() && out.plainOnNetwork)
        return "--plain-on-network does not go with --tls-cert";
    // Logins carry passwords: off this machine they go encrypted unless the operator
    // says the network is trusted.
    if (out.tlsCert.empty() && !out.plainOnNetwork && !IsLoopbackListen(out.listen))
        return "--listen " + out.listen +
               " is reachable from other machines and logins would cross the network in clear: "
               "give --tls-cert FILE --tls-key FILE, or --plain-on-network on a trusted network";
    return {};
}
