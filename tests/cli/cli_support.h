#pragma once

// What the tests of the scripted commands share: a command run in-process or through the
// shell, what the converters write for an entry, a small volume, and a fixture that runs
// in a temporary directory of its own.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/session.h"
#include "convert/data_file.h"
#include "convert/text.h"
#include "support/imd_writer.h"
#include "support/test_run.h"
#include "volume/directory.h"
#include "volume_builder.h"

namespace cli_test {

namespace fs = std::filesystem;
using test_support::Current_Directory_Guard;
using test_support::Temp_Dir;

struct Result {
    int Status = -1;
    std::string Out;
    std::string Err;
};

// psconv ARGS..., standard output and error caught. terminal and out_is_terminal say what
// the command is to take its standard error and output for (err_columns: the width of that
// terminal, 0 when not known); files are the host files its conversions write through (the
// real ones when none are given).
inline Result Psconv(std::vector<std::string> args, bool terminal = false,
                     platform::Posix_Host_Files* files = nullptr, bool out_is_terminal = false,
                     int err_columns = 0) {
    args.insert(args.begin(), "psconv");
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    std::ostringstream out, err;
    Result r;
    r.Status = cli::Run_Command(static_cast<int>(argv.size()), argv.data(),
                                {out, err, terminal, files, err_columns, out_is_terminal});
    r.Out = out.str();
    r.Err = err.str();
    return r;
}

// psconv check of an image opened here (a medium in memory), as the command checks each of
// its images: the text and messages, whether it is sound, and its JSON object with o.Json.
struct Checked {
    std::string Out, Err;
    bool Sound = false;
    std::vector<std::string> Json;
};
inline Checked Check_Opened(image::Opened_Image opened, const cli::Options& o) {
    std::ostringstream out, err;
    cli::Session s({out, err, false, nullptr, 0, false, nullptr});
    std::string error;
    Checked c;
    if (!s.Open(std::move(opened), std::nullopt, error, true)) {
        ADD_FAILURE() << error;
        return c;
    }
    const std::string image = s.Loaded().Image.Path;
    c.Sound = cli::Check_Loaded(s, o, image, c.Json);
    c.Out = out.str();
    c.Err = err.str();
    return c;
}

inline std::vector<std::string> Listing(const std::string& directory) {
    std::vector<std::string> names;
    for (auto& e : fs::recursive_directory_iterator(directory))
        names.push_back(fs::relative(e.path(), directory).string());
    std::sort(names.begin(), names.end());
    return names;
}

inline builder::Volume_Builder Small_Volume() {
    builder::Volume_Builder v("SMALL");
    v.Add_Text_File("HELLO.TEXT", "program hello;\nbegin\n    writeln('hi')\nend.\n");
    v.Add_Data_File("RUN1.SASU", 12, builder::Sa_Setup_Body(12, 3, 1));
    v.Add_Data_File("A.B.SADA", 12, builder::Sa_Data_Body(12, 1, 5, 4, 2));
    v.Add_File("PROG.CODE", builder::Kind::Code, std::vector<uint8_t>(700, 0x55));
    v.Entry_At(4).Date = 0;
    return v;
}

// The demo volume's data and setup files as get-all names them, in the order it writes
// them, with their entries.
inline constexpr std::pair<const char*, uint16_t> Demo_Outputs[] = {
    {"RUN1.SAS", 4}, {"RUN1.SAD", 5}, {"LAB.TAS", 6},
    {"LAB.TAD", 7},  {"EXP.STS", 8},  {"EXP.STD", 9}};

// A PC floppy whose TEXT file A.TEXT reads as text in alternating and in sequential order,
// but differently: its block order is ambiguous.
inline builder::Volume_Builder Ambiguous_Volume() {
    builder::Volume_Builder two("TWO");
    std::string text;
    for (int i = 0; i < 5; ++i)
        text += "        X := X + " + std::to_string(i) + ";\n";
    two.Add_Text_File("A.TEXT", text);
    two.Add_File("PAD", builder::Kind::Untyped,
                 std::vector<uint8_t>((632 - two.Entry_At(1).End_Block) * 512, 0));
    std::vector<uint8_t> page(1024, 0);
    for (int i = 0; i < 100; ++i)
        page[i] = i % 10 == 9 ? 13 : 'Q';
    std::vector<uint8_t> pages;
    for (int k = 0; k < 4; ++k)
        pages.insert(pages.end(), page.begin(), page.end());
    two.Add_File("B.BIN", builder::Kind::Untyped, pages);
    return two;
}

// What the converters write when called directly over the same volume.
inline std::vector<uint8_t> Reference(const builder::Volume_Builder& volume, uint16_t index,
                                      bool text) {
    test_support::Test_Run run(volume);
    run.Volume.Disk.Source_Drive = 0;
    volume::Read_Directory(run.Volume);
    const units::LString<80> name("REF.OUT");
    if (text)
        convert::Convert_Text_File(run.Volume, name, index);
    else
        convert::Convert_Data_File(run.Volume, name, index);
    return run.Output("REF.OUT");
}

// The volume with the sectors of these blocks unreadable, as an ImageDisk image.
inline std::vector<uint8_t> Damaged_Image(const builder::Volume_Builder& v,
                                          const std::vector<int>& blocks) {
    std::vector<test_support::Imd_Damage> damage;
    for (int b : blocks) {
        const builder::Physical_Sector p = builder::Block_To_Sector(b);
        damage.push_back({p.Track, p.Head, p.Sector, false});
    }
    return test_support::Imd_Image(v.Raw_Image(), damage);
}

class Cli : public ::testing::Test {
  protected:
    Cli() : Cwd(Dir.Path()) {}
    std::string Image(const builder::Volume_Builder& v, const std::string& name) {
        const std::string path = Dir.File(name);
        EXPECT_TRUE(v.Write_Raw_Image(path));
        return path;
    }
    Temp_Dir Dir;
    Current_Directory_Guard Cwd;
};

inline int Shell(const std::string& command, std::string& output) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace cli_test
