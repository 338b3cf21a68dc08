// The commands' output is never written through a link or into something that is not a
// file, is whole under its name or not there (a signal, a failing conversion under
// --force), never replaces what the same run wrote, lands in each image's own
// subdirectory on a rerun, and a standard output that fails is a failure.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "cli/cli_support.h"
#include "platform/doubles/faulty_host_files.h"
#include "platform/host_signals.h"
#include "support/host_entry.h"
#include "support/test_run.h"
#include "volume_builder.h"

namespace {

namespace fs = std::filesystem;
using cli_test::Cli;
using cli_test::Listing;
using cli_test::Psconv;
using cli_test::Reference;
using cli_test::Small_Volume;
using test_support::Host_Entry;
using test_support::Host_File_Exists;
using test_support::Read_Host_File;
using test_support::Unfinished_Files;
using test_support::Write_Host_File;

const std::vector<uint8_t> Keep = {'k', 'e', 'e', 'p'};

mode_t Mode_Of(const std::string& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode;
}

// -o d/null over a link, a FIFO, a socket or a device, with each of the three policies.
// A link that leads nowhere or to a file is an existing file; what is a stream (a FIFO, a
// character device, through a link too) is written as one, and never replaced; a socket
// that takes no connection, and a block device, are left alone.
TEST_F(Cli, OutputNameHeldByAnEntryThatIsNotAFile) {
    using Kind = Host_Entry::Kind;
    auto v = Small_Volume();
    const auto data_ref = Reference(v, 2, false);
    Image(v, "small.img");
    const std::string target = Dir.File("elsewhere/target");
    const std::string out = Dir.File("d/null");
    std::vector<Kind> kinds(std::begin(Host_Entry::All), std::end(Host_Entry::All));
    kinds.insert(kinds.end(), std::begin(Host_Entry::More), std::end(Host_Entry::More));
    for (const Kind kind : kinds) {
        for (const char* policy : {"", "--force", "--skip-existing"}) {
            SCOPED_TRACE(std::string(Host_Entry::Name(kind)) + " " + policy);
            fs::remove_all(Dir.File("d"));
            fs::remove_all(Dir.File("elsewhere"));
            fs::create_directory(Dir.File("d"));
            fs::create_directory(Dir.File("elsewhere"));
            Write_Host_File(target, Keep);
            const Host_Entry entry(kind, out, target);
            if (!entry.Made())
                continue;  // a device needs privileges
            const mode_t target_mode = Mode_Of(target);
            const mode_t entry_mode = Mode_Of(out);
            std::vector<std::string> args{"get", "small.img", "RUN1.SASU", "-o", "d/null"};
            if (*policy)
                args.push_back(policy);
            const auto r = Psconv(args);

            EXPECT_EQ(Read_Host_File(target), Keep);
            EXPECT_EQ(Mode_Of(target), target_mode);
            EXPECT_TRUE(Unfinished_Files(Dir.File("d")).empty());
            const std::string said = "RUN1.SASU: null ";
            const bool stream =
                kind == Kind::Fifo || kind == Kind::Link_To_Fifo || kind == Kind::Device;
            if (stream) {
                EXPECT_EQ(r.Status, 0) << r.Err;
                EXPECT_EQ(entry.Fifo_Written(), kind != Kind::Device);
                EXPECT_EQ(Mode_Of(out), entry_mode);
                EXPECT_EQ(std::distance(fs::directory_iterator(Dir.File("d")), {}), 1);
                continue;
            }
            EXPECT_EQ(Listing(Dir.File("elsewhere")), std::vector<std::string>{"target"});
            if (kind == Kind::Socket) {
                EXPECT_EQ(r.Status, 1);
                EXPECT_NE(r.Err.find("cannot write to d/null: Connection refused"),
                          std::string::npos)
                    << r.Err;
                EXPECT_EQ(Mode_Of(out), entry_mode);
            } else if (!Host_Entry::Is_Link(kind)) {
                EXPECT_EQ(r.Status, 1);
                EXPECT_NE(r.Err.find(said + "is a "), std::string::npos) << r.Err;
                EXPECT_NE(r.Err.find("; not overwritten"), std::string::npos) << r.Err;
                EXPECT_EQ(Mode_Of(out), entry_mode);
            } else if (std::string(policy) == "--force") {
                // The link itself is replaced by a file of the run's own.
                EXPECT_EQ(r.Status, 0) << r.Err;
                EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out)));
                EXPECT_EQ(Read_Host_File(out), data_ref);
            } else {
                EXPECT_EQ(r.Status, *policy ? 0 : 1);
                EXPECT_NE(r.Err.find(said + "exists"), std::string::npos) << r.Err;
                EXPECT_EQ(Mode_Of(out), entry_mode);
            }
        }
    }
}

// --force keeps the old file until the new one is whole: a conversion that fails leaves it
// as it was, its read-only mode too, and says so.
TEST_F(Cli, ForceKeepsTheOldFileWhenTheNewOneFails) {
    auto v = Small_Volume();
    auto body = builder::Ta_Data_Body(4);
    body.resize(body.size() / 3);
    v.Add_Data_File("CUT.TADA", 12, body);
    Image(v, "small.img");
    struct Case {
        const char* File;
        const char* Output;
        bool Full_Disk;
    };
    for (const Case& c :
         {Case{"RUN1.SASU", "RUN1.SAS", true}, Case{"CUT.TADA", "CUT.TAD", false}}) {
        for (mode_t mode : {0644, 0444}) {
            SCOPED_TRACE(std::string(c.File) + (mode == 0444 ? " read-only" : ""));
            const std::string old = Dir.File(c.Output);
            fs::remove(old);
            Write_Host_File(old, Keep);
            ::chmod(old.c_str(), mode);
            platform::Faulty_Host_Files files;
            if (c.Full_Disk)
                files.Fill_After(700);
            const auto r = Psconv({"get", "small.img", c.File, "--force"}, false, &files);
            EXPECT_EQ(r.Status, 1);
            EXPECT_EQ(Read_Host_File(old), Keep) << r.Err;
            EXPECT_EQ(Mode_Of(old) & 0777, mode);
            EXPECT_TRUE(Unfinished_Files(Dir.Path()).empty());
            // The line says what is there: the old file, not nothing.
            EXPECT_NE(
                r.Err.find(std::string("; the existing ") + c.Output + " is kept as it was\n"),
                std::string::npos)
                << r.Err;
            EXPECT_EQ(r.Err.find(" removed"), std::string::npos) << r.Err;
        }
    }
}

// Names that differ in case or dots derive one file: the first keeps it, whatever the
// policy, and each later one fails naming it.
TEST_F(Cli, ARunNeverReplacesItsOwnFiles) {
    builder::Volume_Builder v("SAME");
    v.Add_Text_File("ONE.TEXT", "first\n");
    v.Add_Text_File("O.NE.TEXT", "second\n");
    v.Add_Text_File("one.TEXT", "third\n");
    Image(v, "same.img");
    for (const char* policy : {"", "--force", "--skip-existing"}) {
        SCOPED_TRACE(policy);
        fs::remove_all(Dir.File("out"));
        std::vector<std::string> args{"get-all", "--text", "same.img", "-C", "out"};
        if (*policy)
            args.push_back(policy);
        const auto r = Psconv(args);
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(Listing(Dir.File("out")), std::vector<std::string>{"ONE.TXT"});
        EXPECT_EQ(Read_Host_File(Dir.File("out/ONE.TXT")), Reference(v, 1, true));
        for (const char* later : {"O.NE.TEXT: ONE.TXT was written from ONE.TEXT",
                                  "one.TEXT: ONE.TXT was written from ONE.TEXT"}) {
            EXPECT_NE(r.Err.find(later), std::string::npos) << r.Err;
        }
        EXPECT_NE(r.Err.find("get -o"), std::string::npos) << r.Err;
        EXPECT_NE(r.Err.find("1 converted, 0 skipped, 2 failed"), std::string::npos) << r.Err;
    }
}

// A new image that sorts first does not take an earlier image's subdirectory: a rerun
// with --skip-existing skips only what was converted, and converts the new one.
TEST_F(Cli, RerunFindsEachImagesOwnDirectory) {
    builder::Volume_Builder first("FIRST"), second("SECOND"), added("ADDED");
    first.Add_Data_File("RUN1.SASU", 12, builder::Sa_Setup_Body(12, 3, 1));
    second.Add_Data_File("RUN1.SASU", 12, builder::Sa_Setup_Body(12, 3, 2));
    added.Add_Data_File("RUN1.SASU", 12, builder::Sa_Setup_Body(12, 3, 3));
    for (const char* d : {"a", "b", "c"})
        fs::create_directory(Dir.File(d));
    Image(first, "b/disk.img");
    Image(second, "c/disk.img");
    auto r = Psconv({"get-all", "b/disk.img", "c/disk.img", "-C", "out"});
    ASSERT_EQ(r.Status, 0) << r.Err;

    Image(added, "a/disk.img");
    r = Psconv(
        {"get-all", "a/disk.img", "b/disk.img", "c/disk.img", "-C", "out", "--skip-existing"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Read_Host_File(Dir.File("out/disk/RUN1.SAS")), Reference(first, 1, false));
    EXPECT_EQ(Read_Host_File(Dir.File("out/disk-2/RUN1.SAS")), Reference(second, 1, false));
    EXPECT_EQ(Read_Host_File(Dir.File("out/disk-3/RUN1.SAS")), Reference(added, 1, false));
    EXPECT_EQ(r.Err.find("a/disk.img: RUN1.SASU: RUN1.SAS exists"), std::string::npos) << r.Err;

    // Another disk under a name seen before is another image.
    builder::Volume_Builder replaced("REPLACED");
    replaced.Add_Data_File("RUN1.SASU", 12, builder::Sa_Setup_Body(12, 3, 4));
    Image(replaced, "c/disk.img");
    r = Psconv({"get-all", "b/disk.img", "c/disk.img", "-C", "out", "--skip-existing"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Read_Host_File(Dir.File("out/disk-2/RUN1.SAS")), Reference(second, 1, false));
    EXPECT_EQ(Read_Host_File(Dir.File("out/disk-4/RUN1.SAS")), Reference(replaced, 1, false));

    // A subdirectory name taken by a file or a link fails that image alone, and says so.
    Write_Host_File(Dir.File("out/file"), Keep);
    fs::create_directory_symlink(Dir.File("b"), Dir.File("out/link"));
    Image(first, "a/file.img");
    Image(first, "a/link.img");
    r = Psconv({"get-all", "a/file.img", "a/link.img", "c/disk.img", "-C", "out", "--force"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("a/file.img: " + Dir.File("out/file") + " is a file, not a directory"),
              std::string::npos)
        << r.Err;
    EXPECT_NE(r.Err.find(" is a symbolic link, not a directory"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("2 image(s) without a directory"), std::string::npos) << r.Err;
    EXPECT_EQ(Listing(Dir.File("b")), std::vector<std::string>{"disk.img"});
    EXPECT_EQ(Read_Host_File(Dir.File("out/file")), Keep);
}

// A stream that takes nothing, as a full disk.
class Full_Buffer : public std::streambuf {
  protected:
    int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST_F(Cli, StandardOutputThatFailsIsAFailure) {
    Image(Small_Volume(), "small.img");
    Full_Buffer full;
    std::ostream out(&full);
    std::ostringstream err;
    std::vector<std::string> args{"psconv", "list", "--json", "small.img"};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    EXPECT_EQ(cli::Run_Command(static_cast<int>(argv.size()), argv.data(), {out, err}), 1);
    EXPECT_NE(err.str().find("psconv: cannot write to standard output"), std::string::npos);

    std::string said;
    EXPECT_EQ(cli_test::Shell(std::string(PSCONV_BINARY) + " list --json small.img 2>&1 >/dev/full",
                              said),
              1);
    EXPECT_NE(said.find("cannot write to standard output"), std::string::npos) << said;
}

// A signal in the middle of get-all, in a child process whose writes stop at a chosen
// point: it ends with 128 + the signal (a fault of the program's own, as the signal does),
// nothing incomplete has its name, no temporary is left, and a rerun with --skip-existing
// converts what was not done.
TEST_F(Cli, SignalLeavesNoPartOfAFile) {
    const builder::Volume_Builder demo = builder::Demo_Volume();
    Image(demo, "demo.img");
    const std::size_t first = Reference(demo, 4, false).size();  // RUN1.SAS, written first
    struct Case {
        int Signal;
        std::size_t Stop_At;
        bool Fault = false;
    };
    for (const Case& c :
         {Case{SIGINT, first + 700}, Case{SIGTERM, first + 1024}, Case{SIGHUP, 512},
          Case{SIGPIPE, first + 100}, Case{SIGUSR1, first + 300}, Case{SIGALRM, 300},
          Case{SIGQUIT, first + 50}, Case{SIGRTMIN + 1, 100}, Case{SIGABRT, first + 200, true}}) {
        SCOPED_TRACE(std::string(strsignal(c.Signal)) + " at " + std::to_string(c.Stop_At));
        fs::remove_all(Dir.File("out"));
        int notes[2];
        ASSERT_EQ(::pipe(notes), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(notes[0]);
            const rlimit no_core{0, 0};
            ::setrlimit(RLIMIT_CORE, &no_core);
            platform::End_Cleanly_On_Signals();
            platform::Faulty_Host_Files files;
            files.Hang_After(c.Stop_At, notes[1]);
            const auto r = Psconv({"get-all", "demo.img", "-C", "out"}, false, &files);
            ::_exit(r.Status == 0 ? 99 : 98);  // the writes never stopped
        }
        ::close(notes[1]);
        pollfd waiting{notes[0], POLLIN, 0};
        ASSERT_EQ(::poll(&waiting, 1, 20000), 1) << "the child's writes never stopped";
        ::kill(child, c.Signal);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(notes[0]);
        if (c.Fault) {
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), c.Signal);
        } else {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 128 + c.Signal);
        }

        // Whatever has a name is whole; nothing else is there.
        EXPECT_TRUE(Unfinished_Files(Dir.File("out")).empty());
        const std::vector<std::string> left = Listing(Dir.File("out"));
        EXPECT_EQ(left, c.Stop_At > first ? std::vector<std::string>{"RUN1.SAS"}
                                          : std::vector<std::string>{});
        if (!left.empty()) {
            EXPECT_EQ(Read_Host_File(Dir.File("out/RUN1.SAS")), Reference(demo, 4, false));
        }

        const auto r = Psconv({"get-all", "demo.img", "-C", "out", "--skip-existing"});
        EXPECT_EQ(r.Status, 0) << r.Err;
        for (const auto& [name, index] : cli_test::Demo_Outputs) {
            EXPECT_EQ(Read_Host_File(Dir.File("out/") + name), Reference(demo, index, false))
                << name;
        }
    }
}

}  // namespace
