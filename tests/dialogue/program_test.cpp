#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_support.h"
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
             ": --order (--sides) is for raw images; this is an ImageDisk image, which keeps "
             "its own order\n"},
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

// The menu program reads volumes of up to 640 blocks in every order; a larger one, and one
// whose order must be given, are refused before the screen is touched.
TEST(Start_Up, A_Volume_The_Menu_Cannot_Read_Is_Refused_At_Start) {
    test_support::Temp_Dir dir;
    builder::Volume_Builder large("LARGE", 1600);
    large.Add_Text_File("A.TEXT", "X\n");
    const std::string large_image = dir.File("large.vol");
    large.Write_Raw_Image(large_image, builder::Block_Order::Logical);
    std::string errors;
    EXPECT_EQ(Start({"-a", large_image}, errors), 2);
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
    for (const char* says : {"1600 blocks", "up to 640", "psconv list", "psconv get-all"})
        EXPECT_NE(errors.find(says), std::string::npos) << errors;
    EXPECT_EQ(Start({"-b", large_image, "--order", "sideways"}, errors), 2);
    EXPECT_NE(errors.find("unknown block order sideways"), std::string::npos) << errors;
}

// A volume whose order the contents cannot tell: the menu program goes on, after one line
// on standard error written before the first screen.
TEST(Start_Up, An_Order_Not_Verified_Is_Told_Before_The_Screen) {
    test_support::Temp_Dir dir;
    builder::Volume_Builder untyped("BIN", 280);
    untyped.Add_File("A.BIN", builder::Kind::Untyped, std::vector<uint8_t>(9000, 1));
    const std::string image = dir.File("bin.vol");
    untyped.Write_Raw_Image(image, builder::Block_Order::Logical);
    const std::string command = std::string(PSCONV_BINARY) + " -a '" + image + "' </dev/null 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0);
    const std::string first_line = output.substr(0, output.find('\n'));
    EXPECT_TRUE(first_line.starts_with("psconv: " + image + ": the block order is not verified"))
        << output;
    EXPECT_NE(output.find("UCSD p-System to DOS file conversion"), std::string::npos)
        << "the menu went on";
}

// A volume whose blocks 2 to 5 do not read, read from its directory's copy: one line says
// so before the first screen, and the listing (item 4, drive A) shows its files.
TEST(Start_Up, A_Directory_Read_From_Its_Copy_Is_Told_Before_The_Screen) {
    test_support::Temp_Dir dir;
    builder::Volume_Builder v("DUP");
    v.Keep_Directory_Copy();
    v.Add_Text_File("A.TEXT", "alpha\n");
    v.Add_Data_File("B.SASU", 12, builder::Sa_Setup_Body(12, 1, 1));
    const std::string image = dir.File("dup.imd");
    test_support::Write_Host_File(
        image,
        test_support::Imd_Image(v.Raw_Image(), test_support::Unavailable_Blocks({2, 3, 4, 5})));
    std::string output;
    EXPECT_EQ(cli_test::Shell("printf '4\\na\\n\\n5\\n' | " + std::string(PSCONV_BINARY) + " -a '" +
                                  image + "' 2>&1",
                              output),
              0);
    EXPECT_TRUE(output.starts_with("psconv: " + image +
                                   ": the directory's blocks 2 to 5 do not read (BIOS status "
                                   "04h); reading its copy in blocks 6 to 9\n"))
        << output;
    EXPECT_NE(output.find("Directory of : DUP"), std::string::npos) << output;
    EXPECT_NE(output.find("B.SASU"), std::string::npos) << output;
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

// The version's first line is all that scripts read; the lines after it say who holds the
// copyright, the licence, and where the licences of what psconv is built with are told.
TEST(Start_Up, VersionNamesTheCopyrightAndTheLicence) {
    std::string errors;
    testing::internal::CaptureStdout();
    EXPECT_EQ(Start({"--version"}, errors), 0);
    const std::string version = testing::internal::GetCapturedStdout();
    const std::string first_line = version.substr(0, version.find('\n'));
    EXPECT_EQ(first_line.find_first_not_of("psconv 0123456789."), std::string::npos) << version;
    EXPECT_NE(version.find("\nCopyright (c) 2026 the psconv developers\n"), std::string::npos)
        << version;
    EXPECT_NE(version.find("\nLicence: MIT, with no warranty."), std::string::npos) << version;
    EXPECT_NE(version.find("share/doc/psconv/copyright"), std::string::npos) << version;
}

}  // namespace
