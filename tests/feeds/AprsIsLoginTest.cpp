#include "feeds/AprsIsLogin.h"

#include <gtest/gtest.h>

using namespace relaywatch;

TEST(AprsIsLoginTest, CallSigns)
{
    for (const char* good :
        { "N0CALL", "n0call", "N0CALL-10", "DL1ABC-A", "G7XYZ-15", "MYSTATION", "K1A", "X" })
        EXPECT_EQ(aprsIsCallProblem(good), "") << good;
    for (const char* bad : { "", "-1", "N0CALL-", "N0CALL-100", "TOOLONGCALL", "N0 CALL",
             "N0CALL-1-2", "N0/CALL", "N0CALL\r\nuser" })
        EXPECT_NE(aprsIsCallProblem(bad), "") << bad;
}

TEST(AprsIsLoginTest, Filters)
{
    for (const char* good : { "r/51.5/-0.1/100", "r/-33.9/151.2/50 t/p", "r/0/0/1", "b/N0CALL*",
             "r/90/180/0.5", "p/G/M" })
        EXPECT_EQ(aprsIsFilterProblem(good), "") << good;
    for (const char* bad : { "", "r/51.5/-0.1", "r/91/0/10", "r/0/181/10", "r/0/0/0", "r/0/0/-5",
             "r/a/b/c", "r/1e2/0/5", "r/0/0/5/6", "r/51/0/10  t/p", " r/51/0/10",
             "r/51/0/10\r\nuser X", "r/51/0/10\tt/p", "r/nan/0/10" })
        EXPECT_NE(aprsIsFilterProblem(bad), "") << bad;
}

TEST(AprsIsLoginTest, Passcodes)
{
    for (const char* good : { "-1", "0", "12345" })
        EXPECT_EQ(aprsIsPasscodeProblem(good), "") << good;
    for (const char* bad : { "", "-2", "123456", "12a45", " 123", "-" })
        EXPECT_NE(aprsIsPasscodeProblem(bad), "") << bad;
}

TEST(AprsIsLoginTest, LoginLineExactly)
{
    AprsIsLogin login { "N0CALL-5", "-1", "Relaywatch", "1.0.0", "" };
    EXPECT_EQ(aprsIsLoginLine(login), "user N0CALL-5 pass -1 vers Relaywatch 1.0.0\r\n");
    login.filter = "r/51.5/-0.1/100";
    login.passcode = "12345";
    EXPECT_EQ(aprsIsLoginLine(login),
        "user N0CALL-5 pass 12345 vers Relaywatch 1.0.0 filter r/51.5/-0.1/100\r\n");
}

TEST(AprsIsLoginTest, LoginAnswers)
{
    struct Case {
        const char* line;
        bool isAnswer;
        bool verified;
        const char* server;
    };
    const Case cases[] = {
        { "# logresp N0CALL verified, server T2TEST", true, true, "T2TEST" },
        { "# logresp N0CALL unverified, server T2TEST", true, false, "T2TEST" },
        { "# logresp N0CALL-5 unverified, server T2 EXTRA", true, false, "T2" },
        { "# logresp N0CALL verified", true, true, "" },
        { "# logresp N0CALL verified, server T2\x1b[2J", true, true, "T2" },
        { "# aprsc 2.1.10-gd72a17c", false, false, "" },
        { "# logresp N0CALL", false, false, "" },
        { "# logresp N0CALL maybe, server T2TEST", false, false, "" },
        { "N0CALL>APRS:# logresp N0CALL verified", false, false, "" },
    };
    for (const Case& c : cases) {
        const auto answer = parseAprsIsLoginAnswer(c.line);
        ASSERT_EQ(answer.has_value(), c.isAnswer) << c.line;
        if (!answer)
            continue;
        EXPECT_EQ(answer->verified, c.verified) << c.line;
        EXPECT_EQ(answer->server, c.server) << c.line;
    }
}
