#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogue/dialogue.h"
#include "support/imd_writer.h"
#include "support/test_run.h"
#include "volume_builder.h"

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

// What would be ignored is refused, with one line that says what.
TEST(Start_Up, ArgumentsThatWouldBeIgnoredAreRefused) {
    test_support::Temp_Dir dir;
    const builder::Volume_Builder demo = builder::Demo_Volume();
    const std::string raw = dir.File("disk.img");
    ASSERT_TRUE(demo.Write_Raw_Image(raw));
    const std::string imd = dir.File("disk.imd");
    test_support::Write_Host_File(imd, test_support::Imd_Image(demo.Raw_Image(), {}));
    struct Case {
        std::vector<std::string> Args;
        std::string Line;
    };
    const Case cases[] = {
        {{"-a", raw, "-a", raw}, "psconv: -a given twice: one image a drive\n"},
        {{"-b", raw, "--format=raw", "-b", raw}, "psconv: -b given twice: one image a drive\n"},
        {{"-a", imd, "--sides", "sequential"},
         "psconv: " + imd +
             ": --sides is for raw images; this is an ImageDisk image, which keeps its own "
             "order\n"},
    };
    for (const Case& c : cases) {
        std::string errors;
        EXPECT_EQ(Start(c.Args, errors), 2) << c.Line;
        EXPECT_TRUE(errors.starts_with(c.Line)) << errors;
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
    testing::internal::CaptureStdout();
    EXPECT_EQ(Start({"-h"}, errors), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), help);
    // The scripted commands are a different front end; the menu's help points to them.
    EXPECT_NE(help.find("psconv list|get|get-all ...; see psconv help"), std::string::npos);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Start({"--version"}, errors), 0);
    EXPECT_TRUE(testing::internal::GetCapturedStdout().starts_with("psconv "));
    EXPECT_TRUE(errors.empty());
}

}  // namespace
