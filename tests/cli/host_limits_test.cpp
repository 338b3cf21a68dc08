// What the real host does to a run: a file size limit (ulimit -f) fails the files past it
// and no other; a run killed outright leaves temporaries that the next run into the
// directory removes and names; and a stream (a pipe, a device, standard output through a
// link) is written as one, never removed or replaced.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_support.h"
#include "platform/doubles/faulty_host_files.h"
#include "support/host_entry.h"
#include "support/imd_writer.h"
#include "support/test_run.h"
#include "volume_builder.h"

namespace {

namespace fs = std::filesystem;
using cli_test::Cli;
using cli_test::Listing;
using cli_test::Psconv;
using cli_test::Reference;
using cli_test::Shell;
using cli_test::Small_Volume;
using test_support::Read_Host_File;
using test_support::Unfinished_Files;
using test_support::Write_Host_File;

const std::string Binary = PSCONV_BINARY;

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST_F(Cli, AFileSizeLimitFailsOnlyTheFilesPastIt) {
    const builder::Volume_Builder demo = builder::Demo_Volume();
    Image(demo, "demo.img");
    constexpr std::size_t Limit = 2048;  // ulimit -f 2: bash counts in 1024 bytes
    std::string said;
    EXPECT_EQ(
        Shell("bash -c 'ulimit -f 2; exec " + Binary + " get-all demo.img -C out' 2>&1", said), 1);
    EXPECT_TRUE(Unfinished_Files(Dir.File("out")).empty());
    for (const auto& [name, index] : cli_test::Demo_Outputs) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> converted = Reference(demo, index, false);
        if (converted.size() <= Limit) {
            EXPECT_EQ(Read_Host_File(Dir.File("out/") + name), converted);
            continue;
        }
        EXPECT_FALSE(test_support::Host_File_Exists(Dir.File("out/") + name));
        EXPECT_NE(said.find(std::string(name) +
                            " failed after 2048 bytes: the file size limit "
                            "is reached (0 of 512 bytes taken); " +
                            name + " removed\n"),
                  std::string::npos)
            << said;
    }
    EXPECT_NE(said.find("psconv: 2 converted, 0 skipped, 4 failed\n"), std::string::npos) << said;
}

TEST_F(Cli, ARunAfterAKillRemovesItsTemporaries) {
    const builder::Volume_Builder demo = builder::Demo_Volume();
    Image(demo, "demo.img");
    int notes[2];
    ASSERT_EQ(::pipe(notes), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(notes[0]);
        platform::Faulty_Host_Files files;
        // In RUN1.SAD, the second file.
        files.Hang_After(Reference(demo, 4, false).size() + 700, notes[1]);
        Psconv({"get-all", "demo.img", "-C", "out"}, false, &files);
        ::_exit(99);
    }
    ::close(notes[1]);
    pollfd waiting{notes[0], POLLIN, 0};
    ASSERT_EQ(::poll(&waiting, 1, 20000), 1) << "the child's writes never stopped";
    ::kill(child, SIGKILL);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    ::close(notes[0]);
    const std::vector<std::string> left = Unfinished_Files(Dir.File("out"));
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].starts_with(".RUN1.SAD.psconv-" + std::to_string(child) + "-"));
    // Process 1 runs as long as the system does: its temporary may be being written.
    const std::string running = ".LAB.TAS.psconv-1-7";
    Write_Host_File(Dir.File("out/" + running), {1});

    const auto r = Psconv({"get-all", "demo.img", "-C", "out", "--skip-existing"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "psconv: " + fs::canonical(Dir.File("out")).string() +
                         ": removed 1 unfinished file of psconv runs that were ended before "
                         "they finished (" +
                         left[0] + "); left alone 1 unfinished file of processes that still run (" +
                         running + ")\npsconv: demo.img: RUN1.SASU: RUN1.SAS exists, skipped\n");
    EXPECT_EQ(Unfinished_Files(Dir.File("out")), std::vector<std::string>{running});
    for (const auto& [name, index] : cli_test::Demo_Outputs)
        EXPECT_EQ(Read_Host_File(Dir.File("out/") + name), Reference(demo, index, false)) << name;
}

TEST_F(Cli, StreamsAreWrittenNeverReplaced) {
    auto v = Small_Volume();
    Image(v, "small.img");
    const std::vector<uint8_t> converted = Reference(v, 2, false);
    fs::create_symlink("/proc/self/fd/1", Dir.File("stdout-link"));
    for (const char* output : {"-", "stdout-link"}) {
        SCOPED_TRACE(output);
        std::string out;
        EXPECT_EQ(Shell(Binary + " get small.img RUN1.SASU --force -o " + output, out), 0);
        EXPECT_EQ(Bytes(out), converted);
        // To a file that standard output is, from where it stands.
        EXPECT_EQ(Shell(Binary + " get small.img RUN1.SASU -o " + output + " > redirected", out),
                  0);
        EXPECT_EQ(Read_Host_File(Dir.File("redirected")), converted);
    }
    EXPECT_TRUE(fs::is_symlink(Dir.File("stdout-link")));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Dir.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"redirected", "small.img", "stdout-link"}));
    std::string out;
    EXPECT_EQ(Shell(Binary + " get small.img RUN1.SASU --force -o /dev/null", out), 0);
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    // Damage in a stream cannot be kept apart: the line says which bytes.
    const int block = v.Entry_At(2).First_Block + 1;
    const builder::Physical_Sector p = builder::Block_To_Sector(block);
    Write_Host_File(Dir.File("damaged.imd"),
                    test_support::Imd_Image(v.Raw_Image(), {{p.Track, p.Head, p.Sector, false}}));
    out.clear();
    EXPECT_EQ(Shell(Binary + " get damaged.imd RUN1.SASU --raw -o - 2>&1 >/dev/null", out), 3);
    EXPECT_EQ(out,
              "psconv: damaged.imd: RUN1.SASU: 1 block of the file could not be read "
              "(block " +
                  std::to_string(block) +
                  ": BIOS status 04h) and was read as zeros: bytes 512 to 1023 (block " +
                  std::to_string(block) + ") of what went to standard output came from it\n");

    // get-all writes many files, which no stream holds apart.
    const auto r = Psconv({"get-all", "small.img", "-C", "-"});
    EXPECT_EQ(r.Status, 2);
    EXPECT_FALSE(fs::exists(Dir.File("-")));

    // A stream that cannot be opened is that file's failure, and nothing goes to it.
    const test_support::Host_Entry fifo(test_support::Host_Entry::Kind::Fifo, Dir.File("fifo"),
                                        Dir.File("small.img"));
    platform::Faulty_Host_Files refusing;
    refusing.Fail_Streams(EACCES);
    const auto refused = Psconv({"get", "small.img", "RUN1.SASU", "-o", "fifo"}, false, &refusing);
    EXPECT_EQ(refused.Status, 1);
    EXPECT_EQ(refused.Err,
              "psconv: small.img: RUN1.SASU: cannot write to fifo: Permission denied\n");
    EXPECT_FALSE(fifo.Fifo_Written());
}

}  // namespace
