#include "server/ServerOptions.h"

#include <gtest/gtest.h>

namespace {

TEST(ServerOptions, ParsesTheCommandLine)
{
    ServerOptions o;
    ASSERT_EQ(ParseServerOptions({"--database", "a.fdb", "--port", "0", "--http-port=8080", "--create-only",
                                  "--frame-cap", "1024", "--lock-timeout", "3", "--listen", "0.0.0.0"},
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
    EXPECT_EQ(d.listen, "127.0.0.1");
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
        {"--database", "a", "--bogus"},
        {"--database", "a", "--port", "9000", "--http-port", "9000"},
        {"--database", "a", "--logoff"},
        {"--database", "a", "--logoff", ""},
        {"--database", "a", "--message", "bye"},
        {"--database", "a", "--logoff", "CLERK", "--create"},
        {"--logoff", "CLERK"},
    };
    for (const auto& args : bad) {
        ServerOptions o;
        std::string joined;
        for (const auto& a : args)
            joined += a + " ";
        EXPECT_NE(ParseServerOptions(args, o), "") << joined;
    }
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
