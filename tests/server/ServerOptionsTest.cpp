#include "server/ServerOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ServerOptions, ParsesTheCommandLine)
{
    ServerOptions o;
    ASSERT_EQ(ParseServerOptions({"--database", "a.fdb", "--port", "0", "--http-port=8080", "--create-only",
                                  "--frame-cap", "1024", "--lock-timeout", "3", "--listen", "0.0.0.0",
                                  "--plain-on-network"},
                                 o),
              "");
    EXPECT_EQ(o.database, "a.fdb");
    EXPECT_EQ(o.port, 0);
    EXPECT_EQ(o.httpPort, 8080);
    EXPECT_TRUE(o.create);
    EXPECT_TRUE(o.createOnly);
    EXPECT_EQ(o.frameCap, 1024);
    EXPECT_EQ(o.lockTimeout, 3);
    EXPECT_EQ(o.listen, "0.0.0.0");

    ServerOptions d;
    ASSERT_EQ(ParseServerOptions({"--database", "h:/x.fdb"}, d), "");
    EXPECT_EQ(d.port, 9000);
    EXPECT_EQ(d.httpPort, -1);
    EXPECT_EQ(d.frameCap, 64LL * 1024 * 1024);
    EXPECT_EQ(d.lockTimeout, 10);
    EXPECT_EQ(d.pageBuffers, DefaultPageBuffers());
    EXPECT_GE(d.pageBuffers, 2048) << "never below the engine's own default";
    EXPECT_LT(d.pageBuffers, 65536) << "from there the engine bypasses the system's file cache";
    EXPECT_EQ(d.listen, "127.0.0.1");
    EXPECT_LE(d.limits.loginTimeoutSeconds, 10) << "a connection that does not log in goes within 10 s";
    EXPECT_LE(d.limits.maxPreLoginPerAddress, d.limits.maxPerAddress);

    ServerOptions l;
    ASSERT_EQ(ParseServerOptions({"--database", "a", "--max-connections=10", "--max-per-address=20",
                                  "--login-timeout=5", "--idle-timeout=120", "--login-frame-cap=2048",
                                  "--login-delay=10", "--login-delay-max=20", "--frame-cap=1048576",
                                  "--inflate-budget=8388608"},
                                 l),
              "");
    EXPECT_EQ(l.limits.maxConnections, 10);
    EXPECT_EQ(l.limits.maxPerAddress, 10) << "never more from one address than in all";
    EXPECT_EQ(l.limits.maxPreLoginPerAddress, 10) << "never more not logged in than from the address";
    EXPECT_EQ(l.limits.loginTimeoutSeconds, 5);
    EXPECT_EQ(l.limits.idleTimeoutSeconds, 120);
    EXPECT_EQ(l.limits.loginFrameCap, 2048);
    EXPECT_EQ(l.limits.loginDelayMs, 10);
    EXPECT_EQ(l.limits.loginDelayMaxMs, 20);
    EXPECT_EQ(l.limits.inflateBudget, 8388608);
    for (const auto& [text, pages] : {std::pair{"--page-buffers=0", 0}, std::pair{"--page-buffers=40000", 40000}}) {
        ServerOptions p;
        ASSERT_EQ(ParseServerOptions({"--database", "a", text}, p), "") << text;
        EXPECT_EQ(p.pageBuffers, pages) << text;
    }
    ServerOptions big;
    ASSERT_EQ(ParseServerOptions({"--database", "a", "--frame-cap=1073741824"}, big), "");
    EXPECT_GE(big.limits.inflateBudget, big.frameCap) << "the default budget holds a frame of the cap";
}

// A user below the superuser gets only the program's statements unless a record is asked for.
TEST(ServerOptions, StatementsAreStrictUnlessARecordIsAskedFor)
{
    const struct {
        std::vector<std::string> args;
        bool strict;
    } cases[] = {
        {{"--database", "a"}, true},
        {{"--database", "a", "--statements=strict"}, true},
        {{"--database", "a", "--statements", "record"}, false},
        {{"--database", "a", "--statements=record", "--statement-record", "r.tsv"}, false},
        {{"--database", "a", "--statement-record", "r.tsv"}, true},
    };
    for (const auto& c : cases) {
        ServerOptions o;
        ASSERT_EQ(ParseServerOptions(c.args, o), "") << c.args.back();
        EXPECT_EQ(o.statementsStrict, c.strict) << c.args.back();
    }
    ServerOptions o;
    EXPECT_NE(ParseServerOptions({"--database", "a", "--statements=open"}, o), "");
}

TEST(ServerOptions, RefusesBadInput)
{
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"--port", "1"},
        {"--database"},
        {"--database", "a", "--port", "70000"},
        {"--database", "a", "--port", "x"},
        {"--database", "a", "--frame-cap", "10"},
        {"--database", "a", "--lock-timeout", "-1"},
        {"--database", "a", "--page-buffers", "-1"},
        {"--database", "a", "--page-buffers", "lots"},
        {"--database", "a", "--page-buffers", "99999999"},
        {"--database", "a", "--bogus"},
        {"--database", "a", "--port", "9000", "--http-port", "9000"},
        {"--database", "a", "--logoff"},
        {"--database", "a", "--logoff", ""},
        {"--database", "a", "--message", "bye"},
        {"--database", "a", "--logoff", "CLERK", "--create"},
        {"--logoff", "CLERK"},
        {"--database", "a", "--max-connections", "0"},
        {"--database", "a", "--idle-timeout", "30"},  // the client polls every 30 s
        {"--database", "a", "--login-frame-cap", "100"},
        {"--database", "a", "--login-delay", "500", "--login-delay-max", "100"},
        {"--database", "a", "--frame-cap", "8388608", "--inflate-budget", "4194304"},
    };
    for (const auto& args : bad) {
        ServerOptions o;
        std::string joined;
        for (const auto& a : args)
            joined += a + " ";
        EXPECT_NE(ParseServerOptions(args, o), "") << joined;
    }
}

TEST(ServerOptions, PasswordsLeaveThisMachineOnlyUnderTls)
{
    struct Case {
        std::vector<std::string> args;
        const char* errorHas;  // null: accepted
    };
    const Case cases[] = {
        {{"--listen", "127.0.0.1"}, nullptr},
        {{"--listen", "127.3.2.1"}, nullptr},
        {{"--listen", "::1"}, nullptr},
        {{"--listen", "[::1]"}, nullptr},
        {{"--listen", "LocalHost"}, nullptr},
        {{"--listen", "0.0.0.0"}, "in clear"},
        {{"--listen", "::"}, "in clear"},
        {{"--listen", "192.168.1.5"}, "in clear"},
        {{"--listen", "128.0.0.1"}, "in clear"},
        {{"--listen", "warehouse-server"}, "in clear"},
        {{"--listen", "0.0.0.0", "--plain-on-network"}, nullptr},
        {{"--listen", "0.0.0.0", "--tls-cert", "c.pem", "--tls-key", "k.pem"}, nullptr},
        {{"--tls-cert=c.pem", "--tls-key=k.pem"}, nullptr},
        {{"--listen", "0.0.0.0", "--tls-cert", "c.pem"}, "go together"},
        {{"--tls-key", "k.pem"}, "go together"},
        {{"--tls-cert", "c.pem", "--tls-key", "k.pem", "--plain-on-network"}, "does not go with"},
        {{"--plain-on-network=yes"}, "unknown option"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--database", "a.fdb"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string joined;
        for (const auto& a : c.args)
            joined += a + " ";
        ServerOptions o;
        const std::string error = ParseServerOptions(args, o);
        if (c.errorHas)
            EXPECT_NE(error.find(c.errorHas), std::string::npos) << joined << "-> '" << error << "'";
        else
            EXPECT_EQ(error, "") << joined;
    }
    ServerOptions o;
    ASSERT_EQ(ParseServerOptions({"--database", "a", "--tls-cert", "c.pem", "--tls-key", "k.pem"}, o), "");
    EXPECT_EQ(o.tlsCert, "c.pem");
    EXPECT_EQ(o.tlsKey, "k.pem");
}

TEST(ServerOptions, LogOffCommand)
{
    ServerOptions o;
    ASSERT_EQ(ParseServerOptions({"--database", "a.fdb", "--logoff", "clerk", "--message=Closing now"}, o), "");
    EXPECT_EQ(o.logoffUser, "clerk");
    EXPECT_EQ(o.logoffMessage, "Closing now");
    ServerOptions d;
    ASSERT_EQ(ParseServerOptions({"--database", "a.fdb", "--logoff", "CLERK"}, d), "");
    EXPECT_EQ(d.logoffMessage, "You have been logged off by the administrator.");
    ServerOptions none;
    ASSERT_EQ(ParseServerOptions({"--database", "a.fdb"}, none), "");
    EXPECT_TRUE(none.logoffUser.empty());  // a plain start serves
}

}  // namespace
