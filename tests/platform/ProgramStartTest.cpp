// Starting a program detached.

#include "platform/ProgramStart.h"

#include <gtest/gtest.h>

TEST(ProgramStart, StartsAProgramAndReportsOneThatCannotStart)
{
    EXPECT_TRUE(platform::StartProgram("/bin/true"));
    EXPECT_FALSE(platform::StartProgram("/nonexistent/velquist"));
    EXPECT_FALSE(platform::StartProgram("/bin/true; touch /tmp/x")); // a name, never a command line

    std::string started;
    platform::SetProgramStarter([&](const std::string& file) {
        started = file;
        return true;
    });
    EXPECT_TRUE(platform::StartProgram("/nonexistent/velquist"));
    EXPECT_EQ(started, "/nonexistent/velquist");
    platform::SetProgramStarter({});
    EXPECT_FALSE(platform::StartProgram("/nonexistent/velquist"));
}
