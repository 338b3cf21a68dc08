#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogue/dialogue.h"

namespace {

// Runs the start-up with these arguments; gives the status and what went to stderr.
int Start(std::vector<std::string> args, std::string& errors) {
    args.insert(args.begin(), "psconv");
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStderr();
    int status = dialogue::Menu_Program_Main(static_cast<int>(args.size()), argv.data());
    errors = testing::internal::GetCapturedStderr();
    return status;
}

TEST(Start_Up, BadArgumentsGiveTheUsageAndStatusTwo) {
    const std::vector<std::vector<std::string>> cases = {{"--bogus"},
                                                         {"-c", "x.img"},
                                                         {"-a"},
                                                         {"-b"},
                                                         {"--format"},
                                                         {"--sides"},
                                                         {"-a", ""},
                                                         {"-a", "x.img", "extra"},
                                                         {"--format", "no-such-format"},
                                                         {"--sides", "sideways"}};
    for (const auto& args : cases) {
        std::string errors;
        EXPECT_EQ(Start(args, errors), 2) << args[0];
        EXPECT_NE(errors.find("usage: psconv [-a IMAGE] [-b IMAGE]"), std::string::npos) << errors;
    }
}

TEST(Start_Up, ImageThatCannotBeOpenedIsOneLineAndStatusTwo) {
    std::string errors;
    EXPECT_EQ(Start({"-b", "/nonexistent/disk.img"}, errors), 2);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
    EXPECT_TRUE(errors.starts_with("psconv: ")) << errors;
}

TEST(Start_Up, HelpAndVersionEndAtOnce) {
    std::string errors;
    testing::internal::CaptureStdout();
    EXPECT_EQ(Start({"--help"}, errors), 0);
    std::string help = testing::internal::GetCapturedStdout();
    EXPECT_NE(help.find("usage: psconv"), std::string::npos);
    // The scripted commands are a different front end; the menu's help points to them.
    EXPECT_NE(help.find("psconv list|get|get-all ...; see psconv help"), std::string::npos);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Start({"--version"}, errors), 0);
    EXPECT_TRUE(testing::internal::GetCapturedStdout().starts_with("psconv "));
    EXPECT_TRUE(errors.empty());
}

}  // namespace
