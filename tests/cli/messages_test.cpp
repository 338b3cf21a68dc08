// The commands' messages on a narrow terminal and in a log: on a terminal they are broken
// at blanks to its width, the lines after the first indented; a log gets one line each.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_support.h"
#include "volume_builder.h"

namespace {

using cli_test::Cli;
using cli_test::Psconv;

std::vector<std::string> Lines_Of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The messages of a terminal's lines, each put back together from its lines: those after
// its first are indented; every line is within the width.
std::vector<std::string> Messages(const std::vector<std::string>& lines, std::size_t width) {
    std::vector<std::string> messages;
    for (const std::string& line : lines) {
        EXPECT_LE(line.size(), width) << line;
        if (!line.starts_with("        ")) {
            messages.push_back(line);
            continue;
        }
        EXPECT_NE(line[8], ' ') << line;
        EXPECT_FALSE(messages.empty());
        if (!messages.empty())
            messages.back().append(" ").append(line.substr(8));
    }
    return messages;
}

TEST_F(Cli, MessagesFitANarrowTerminalAndStayOneLineInALog) {
    builder::Volume_Builder untyped("BIN");
    untyped.Add_File("F.BIN", builder::Kind::Untyped, std::vector<uint8_t>(20 * 512, 1));
    Image(untyped, "bin.img");
    const std::vector<std::vector<std::string>> commands = {
        {"bogus"},                                 // the not-a-command line
        {"get", "bin.img", "F.BIN"},               // a refusal
        {"list", "bin.img"},                       // the order's notice
        {"get", "bin.img", "A", "B", "-o", "x"}};  // a usage error
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0]);
        const std::vector<std::string> logged = Lines_Of(Psconv(args).Err);
        ASSERT_FALSE(logged.empty());
        EXPECT_GT(logged[0].size(), 60u) << "a message too short to show the wrapping";
        for (const std::size_t width : {60u, 80u}) {
            const auto lines = Lines_Of(Psconv(args, true, nullptr, false, width).Err);
            if (width == 60) {
                EXPECT_GT(lines.size(), logged.size());
            }
            EXPECT_EQ(Messages(lines, width), logged);
        }
    }
}

}  // namespace
