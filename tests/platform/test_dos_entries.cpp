// What the DOS services do with the entries that are not files (links, FIFOs, sockets,
// devices), and with the files they create: under a temporary name until the close.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos_fixture.h"
#include "support/host_entry.h"
#include "support/test_run.h"

namespace {

namespace fs = std::filesystem;
using platform::Cpu_Registers;
using platform_test::Expect_Error;
using test_support::Host_Entry;
using test_support::Host_File_Exists;
using test_support::Read_Host_File;
using test_support::Unfinished_Files;
using test_support::Write_Host_File;

// DOS works in run/; beside it, outside/ holds a file that a link may point at.
class DOS_Entries : public platform_test::DOS_Files {
  protected:
    DOS_Entries() {
        fs::create_directory(Run);
        fs::create_directory(Outside);
        Write_Host_File(Target, {'k', 'e', 'e', 'p'});
        Files.Set_Current_Directory(Run);
    }
    std::vector<std::string> Names_In(const std::string& directory) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(directory))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    mode_t Mode_Of(const std::string& path) const {
        struct stat info {};
        ::lstat(path.c_str(), &info);
        return info.st_mode;
    }
    bool Close(uint16_t handle) { return !Handle_Call(0x3E00, handle).Carry; }
    // run/ empty again. The host files hold the directory they were given, not its name:
    // they let it go, and the new one is given to them.
    void Fresh_Run() {
        Files.Set_Current_Directory("");
        fs::remove_all(Run);
        fs::create_directory(Run);
        Files.Set_Current_Directory(Run);
    }

    std::string Run = Dir.File("run");
    std::string Outside = Dir.File("outside");
    std::string Target = Outside + "/target";
};

// Every such entry is found, and nothing goes through it: a create and an attribute change
// are refused, and a delete removes a link itself and refuses the rest.
TEST_F(DOS_Entries, Are_Found_And_Never_Gone_Through) {
    for (const Host_Entry::Kind kind : Host_Entry::All) {
        SCOPED_TRACE(Host_Entry::Name(kind));
        Fresh_Run();
        ::chmod(Target.c_str(), 0644);
        const std::string path = Run + "/OUT.DAT";
        const Host_Entry entry(kind, path, Target);
        if (!entry.Made()) {
            std::printf("  (no %s on this host: passed over)\n", Host_Entry::Name(kind));
            continue;
        }
        const mode_t target_mode = Mode_Of(Target);
        const mode_t entry_mode = Mode_Of(path);

        EXPECT_FALSE(Call(0x4E00, "out.dat", 0x07).Carry);
        EXPECT_FALSE(Call(0x4300, "OUT.DAT").Carry);
        Expect_Error(Call(0x4301, "OUT.DAT", 0), 5);
        Expect_Error(Call(0x3C00, "OUT.DAT"), 5);
        EXPECT_EQ(Names_In(Outside), std::vector<std::string>{"target"});
        EXPECT_EQ(Read_Host_File(Target), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
        EXPECT_EQ(Mode_Of(Target), target_mode);
        EXPECT_EQ(Mode_Of(path), entry_mode);

        const Cpu_Registers deleted = Call(0x4100, "OUT.DAT");
        if (Host_Entry::Is_Link(kind)) {
            EXPECT_FALSE(deleted.Carry);
            EXPECT_FALSE(Host_File_Exists(path));
            // The name is free again, and a create makes a file of the run's own.
            EXPECT_TRUE(Close(Create("OUT.DAT")));
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
        } else {
            Expect_Error(deleted, 5);
            EXPECT_EQ(Mode_Of(path), entry_mode);
        }
        EXPECT_EQ(Names_In(Outside), std::vector<std::string>{"target"});
        EXPECT_EQ(Read_Host_File(Target), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
        EXPECT_FALSE(entry.Fifo_Written());
        EXPECT_TRUE(Unfinished_Files(Run).empty());
    }
}

TEST_F(DOS_Entries, A_New_File_Takes_Its_Name_At_The_Close) {
    const uint16_t handle = Create("NEW.DAT");
    std::memset(Buffer, 'n', 10);
    EXPECT_EQ(Handle_Call(0x4000, handle, 10).AX, 10);
    // Beside its name, and not yet under it.
    EXPECT_FALSE(Host_File_Exists(Run + "/NEW.DAT"));
    ASSERT_EQ(Unfinished_Files(Run).size(), 1u);
    Expect_Error(Call(0x4E00, "NEW.DAT", 0x07), 2);
    EXPECT_TRUE(Close(handle));
    EXPECT_EQ(Read_Host_File(Run + "/NEW.DAT"), std::vector<uint8_t>(10, 'n'));
    EXPECT_EQ(Names_In(Run), std::vector<std::string>{"NEW.DAT"});
}

// A delete of a file still being written abandons it; an old file of that name stays.
TEST_F(DOS_Entries, Deleting_A_File_Not_Closed_Abandons_It) {
    Write_Host_File(Run + "/Old.Dat", {'o', 'l', 'd'});
    for (const char* name : {"OLD.DAT", "NEW.DAT"}) {
        SCOPED_TRACE(name);
        const uint16_t handle = Create(name);
        EXPECT_EQ(Handle_Call(0x4000, handle, 100).AX, 100);
        EXPECT_FALSE(Call(0x4100, name).Carry);
        EXPECT_TRUE(Unfinished_Files(Run).empty());
        EXPECT_TRUE(Close(handle));
        EXPECT_EQ(Names_In(Run), std::vector<std::string>{"Old.Dat"});
        EXPECT_EQ(Read_Host_File(Run + "/Old.Dat"), (std::vector<uint8_t>{'o', 'l', 'd'}));
    }
    // A file never closed is not kept either.
    Create("LEFT.DAT");
    DOS.Close_All();
    EXPECT_EQ(Names_In(Run), std::vector<std::string>{"Old.Dat"});
}

// A close that cannot give the file its name fails, and leaves nothing of the new file.
TEST_F(DOS_Entries, A_Close_That_Cannot_Name_The_File_Fails) {
    struct Case {
        const char* Name;
        std::function<void()> Meanwhile;
        uint16_t Error;
    };
    const Case cases[] = {
        {"rename fails", [&] { Files.Fail_Rename(EIO); }, 31},
        {"a FIFO took the name", [&] { ::mkfifo((Run + "/OUT.DAT").c_str(), 0666); }, 5},
        {"a directory took the name", [&] { fs::create_directory(Run + "/OUT.DAT"); }, 5},
        {"a link took the name", [&] { fs::create_symlink(Target, Run + "/OUT.DAT"); }, 5},
    };
    // Each on a file system that renames without replacing, and on one that cannot (where
    // the close looks at the name first).
    for (const int refused : {0, EINVAL}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.Name) +
                         (refused != 0 ? ", no rename without replacing" : ""));
            Fresh_Run();
            Files.Refuse_Rename_New(refused);
            const uint16_t handle = Create("OUT.DAT");
            EXPECT_EQ(Handle_Call(0x4000, handle, 512).AX, 512);
            c.Meanwhile();
            Expect_Error(Handle_Call(0x3E00, handle), c.Error);
            Files.Clear_Faults();
            EXPECT_TRUE(Unfinished_Files(Run).empty());
            EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(Run + "/OUT.DAT")));
            EXPECT_EQ(Read_Host_File(Target), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
            // The handle is free again.
            Expect_Error(Handle_Call(0x3E00, handle), 6);
        }
        // A file that took the name meanwhile is replaced, as a create replaces one.
        SCOPED_TRACE(refused);
        Fresh_Run();
        Files.Refuse_Rename_New(refused);
        const uint16_t handle = Create("OUT.DAT");
        EXPECT_EQ(Handle_Call(0x4000, handle, 3).AX, 3);
        Write_Host_File(Run + "/OUT.DAT", {'o', 'l', 'd', 'e', 'r'});
        EXPECT_TRUE(Close(handle));
        Files.Clear_Faults();
        EXPECT_EQ(Names_In(Run), std::vector<std::string>{"OUT.DAT"});
        EXPECT_EQ(fs::file_size(Run + "/OUT.DAT"), 3u);
    }
}

// A held file takes a name only as told: never over anything, nor over a name that
// differs only in case; forced, over a file (read-only too) or a link that leads nowhere
// or to a file, in that one's spelling. What it may not replace stays as it was, and the
// file stays held.
TEST_F(DOS_Entries, A_Held_File_Is_Named_Only_As_Told) {
    using Replacing = platform::New_File::Replacing;
    struct Case {
        const char* What;
        std::function<void(const std::string&)> Make;
        bool Forced_Replaces;
    };
    const Case cases[] = {
        {"nothing", [](const std::string&) {}, true},
        {"a file", [](const std::string& p) { Write_Host_File(p, {'o'}); }, true},
        {"a read-only file",
         [](const std::string& p) {
             Write_Host_File(p, {'o'});
             ::chmod(p.c_str(), 0444);
         },
         true},
        {"a dangling link", [&](const std::string& p) { fs::create_symlink(Target + ".new", p); },
         true},
        {"a link to a file", [&](const std::string& p) { fs::create_symlink(Target, p); }, true},
        {"a link to a directory", [&](const std::string& p) { fs::create_symlink(Outside, p); },
         false},
        {"a directory", [](const std::string& p) { fs::create_directory(p); }, false},
        {"a FIFO", [](const std::string& p) { ::mkfifo(p.c_str(), 0666); }, false},
    };
    for (const Replacing how : {Replacing::Never, Replacing::Forced}) {
        for (const Case& c : cases) {
            for (const char* spelling : {"OUT.DAT", "out.dat"}) {
                SCOPED_TRACE(std::string(c.What) + " as " + spelling +
                             (how == Replacing::Forced ? ", forced" : ""));
                Fresh_Run();
                DOS.Hold_New_Files(true);
                const uint16_t handle = Create("OUT.DAT");
                std::memset(Buffer, 'n', 3);
                EXPECT_EQ(Handle_Call(0x4000, handle, 3).AX, 3);
                EXPECT_TRUE(Close(handle));
                DOS.Hold_New_Files(false);
                ASSERT_NE(DOS.Held_File(), nullptr);
                EXPECT_EQ(Names_In(Run).size(), 1u) << "only the temporary";
                const std::string there = Run + "/" + spelling;
                c.Make(there);
                const fs::file_type before = fs::symlink_status(there).type();
                std::string path;
                const int error = DOS.Name_Held_File("OUT.DAT", how, &path);
                const bool named = before == fs::file_type::not_found ||
                                   (how == Replacing::Forced && c.Forced_Replaces);
                if (named) {
                    EXPECT_EQ(error, 0);
                    const std::string taken =
                        before == fs::file_type::not_found ? Run + "/OUT.DAT" : there;
                    EXPECT_EQ(path, taken);
                    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(taken)));
                    EXPECT_EQ(Read_Host_File(taken), std::vector<uint8_t>(3, 'n'));
                    EXPECT_EQ(DOS.Held_File(), nullptr);
                } else {
                    EXPECT_EQ(error, EEXIST);
                    EXPECT_EQ(fs::symlink_status(there).type(), before);
                    EXPECT_NE(DOS.Held_File(), nullptr);
                    DOS.Discard_Held_File();
                }
                EXPECT_EQ(Names_In(Run).size(), 1u);
                EXPECT_TRUE(Unfinished_Files(Run).empty());
                EXPECT_EQ(Read_Host_File(Target), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
            }
        }
    }
}

// The temporaries of processes that are gone are removed; one of a process that runs is
// left and named, and so is this process's own while it is written (but not one that
// another process of the same id left).
TEST_F(DOS_Entries, Stale_Temporaries_Are_Those_Of_Processes_Gone) {
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const std::string dead = ".A.DAT.psconv-" + std::to_string(gone) + "-3";
    const std::string running = ".B.DAT.psconv-1-4";
    const std::string same_id = ".C.DAT.psconv-" + std::to_string(::getpid()) + "-999999";
    const std::string other = ".D.DAT.psconv-x-1";
    for (const std::string& name : {dead, running, same_id, other})
        Write_Host_File(Run + "/" + name, {1});
    const uint16_t handle = Create("E.DAT");
    const auto stale = DOS.Remove_Stale_Temporaries();
    std::vector<std::string> removed = stale.Removed;
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<std::string>{dead, same_id}));
    EXPECT_EQ(stale.Running, std::vector<std::string>{running});
    EXPECT_EQ(stale.Error, 0);
    EXPECT_TRUE(Close(handle));
    EXPECT_EQ(Names_In(Run), (std::vector<std::string>{running, other, "E.DAT"}));
}

// The host files themselves never follow a link where the DOS layer has not looked.
TEST_F(DOS_Entries, Host_Files_Do_Not_Follow_Links) {
    ::chmod(Target.c_str(), 0444);
    fs::create_symlink(Target, Run + "/LINK");
    ::mkfifo((Run + "/FIFO").c_str(), 0666);
    platform::Posix_Host_Files host;
    EXPECT_EQ(host.Set_Writable(Run + "/LINK", true), ELOOP);
    EXPECT_EQ(Mode_Of(Target) & 0222, 0u);
    int fd = -1;
    EXPECT_EQ(host.Create_New(Run + "/LINK", 0666, fd), EEXIST);
    std::string bytes;
    // Reading goes to a plain file only, through a link too.
    EXPECT_EQ(host.Read_File(Run + "/FIFO", 10, bytes), EINVAL);
    EXPECT_EQ(host.Read_File(Run + "/LINK", 2, bytes), 0);
    EXPECT_EQ(bytes, "ke");
    EXPECT_EQ(Read_Host_File(Target), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
}

}  // namespace
