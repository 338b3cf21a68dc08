#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dialogue/dialogue.h"
#include "platform/doubles/memory_host_files.h"
#include "support/test_run.h"

using platform::Host_Files;

namespace {

std::string Status_Of(Host_Files& files, const std::string& path) {
    Host_Files::File_Status status;
    const int error = files.Status(path, status);
    if (error != 0)
        return "errno " + std::to_string(error);
    // A directory's size is the file system's own.
    if (status.Is_Directory())
        return "directory";
    return std::string(status.Owner_Writable ? "file, writable, " : "file, read-only, ") +
           std::to_string(status.Size);
}

}  // namespace

// The same steps on the host's file system, in a fresh directory, and in memory give the
// same answers: the errors, the statuses, the names and the bytes the DOS services see.
TEST(Memory_Host_Files, Answers_As_The_Host_Does) {
    test_support::Temp_Dir dir;
    const std::string at = dir.Path() + "/";
    platform::Posix_Host_Files real;
    real.Set_Current_Directory(dir.Path());
    platform::Memory_Host_Files memory(dir.Path());

    auto create = [&](const std::string& name, unsigned mode, const std::string& bytes) {
        return [=](Host_Files& files) {
            int fd = -1;
            int error = files.Create_New(at + name, mode, fd);
            if (error != 0)
                return "errno " + std::to_string(error);
            std::size_t written = 0;
            error = files.Write(fd, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                written);
            return std::to_string(error) + " " + std::to_string(written) + " " +
                   std::to_string(files.Close(fd));
        };
    };
    auto errno_of = [](std::function<int(Host_Files&)> step) {
        return [=](Host_Files& files) { return "errno " + std::to_string(step(files)); };
    };
    auto names = [&](const std::string& directory) {
        return [=](Host_Files& files) {
            std::vector<std::string> listed;
            const int error = files.List(at + directory, listed);
            std::sort(listed.begin(), listed.end());
            std::string text = "errno " + std::to_string(error);
            for (const std::string& name : listed)
                text += " " + name;
            return text;
        };
    };
    auto read = [&](const std::string& name, std::size_t limit) {
        return [=](Host_Files& files) {
            std::string bytes;
            const int error = files.Read_File(at + name, limit, bytes);
            return "errno " + std::to_string(error) + " " + bytes;
        };
    };
    auto status = [&](const std::string& name) {
        return [=](Host_Files& files) { return Status_Of(files, at + name); };
    };
    // Each step gives its errno and what it looked at: a status, the names, the bytes.
    const std::vector<std::function<std::string(Host_Files&)>> steps = {
        create("a", 0644, "hello"),
        create("a", 0644, ""),
        create("missing/b", 0644, ""),
        create("a/b", 0644, ""),
        errno_of([&](Host_Files& f) { return f.Make_Directory(at + "d"); }),
        errno_of([&](Host_Files& f) { return f.Make_Directory(at + "d"); }),
        errno_of([&](Host_Files& f) { return f.Make_Directory(at + "missing/e"); }),
        errno_of([&](Host_Files& f) { return f.Rename_New(at + "a", at + "d/a"); }),
        errno_of([&](Host_Files& f) { return f.Rename_New(at + "d/a", at + "d"); }),
        errno_of([&](Host_Files& f) { return f.Rename(at + "nothing", at + "x"); }),
        create("c", 0444, "abc"),
        errno_of([&](Host_Files& f) { return f.Rename(at + "c", at + "d"); }),
        errno_of([&](Host_Files& f) { return f.Rename(at + "d", at + "c"); }),
        status("c"),
        errno_of([&](Host_Files& f) { return f.Set_Writable(at + "c", true); }),
        status("c"),
        status("d"),
        status("d/a/x"),
        read("d/a", 3),
        read("d", 10),
        names(""),
        names("d"),
        names("c"),
        errno_of([&](Host_Files& f) { return f.Rename(at + "d/a", at + "d/../c"); }),
        read("c", 100),
        names("d"),
        errno_of([&](Host_Files& f) { return f.Remove(at + "d"); }),
        errno_of([&](Host_Files& f) { return f.Remove(at + "c"); }),
        errno_of([&](Host_Files& f) { return f.Remove(at + "c"); }),
        status("c"),
        errno_of([&](Host_Files& f) {
            int fd = -1;
            bool own = false;
            return f.Open_Stream(at + "d", fd, own);
        }),
        names(""),
    };
    for (std::size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(steps[i](memory), steps[i](real)) << "step " << i;

    std::string current;
    EXPECT_EQ(memory.Current_Directory(current), 0);
    EXPECT_EQ(current, dir.Path());
}

// The DOS services tell a change of a directory's names by its status.
TEST(Memory_Host_Files, A_Directory_Changes_State_With_Its_Names) {
    platform::Memory_Host_Files memory("/run");
    Host_Files::File_Status before, after, unchanged;
    ASSERT_EQ(memory.Entry_Status("/run", before), 0);
    int fd = -1;
    ASSERT_EQ(memory.Create_New("/run/new", 0644, fd), 0);
    memory.Close(fd);
    ASSERT_EQ(memory.Entry_Status("/run", after), 0);
    EXPECT_FALSE(before.Same_State(after));
    ASSERT_EQ(memory.Entry_Status("/run", unchanged), 0);
    EXPECT_TRUE(after.Same_State(unchanged));
}

// The menu program writes and shows over the host in memory what it does over the host's
// file system: a TEXT file converted, the batch, the same name answered yes to its warning.
TEST(Memory_Host_Files, The_Menu_Program_Writes_What_It_Writes_On_The_Host) {
    const builder::Volume_Builder volume = builder::Demo_Volume();
    const std::vector<std::string> script = {"1", "a", "hello.text", "hello.txt", "n", "3", "a",
                                             "1", "a", "sort.text",  "hello.txt", "y", "n", "5"};
    test_support::Test_Run real(volume);
    for (const std::string& line : script)
        real.Input.Add(line);
    dialogue::Run_Menu_Program(real.Volume);

    platform::Memory_Disk disk(volume.Raw_Image());
    platform::Scripted_Input input(script);
    platform::Memory_Host_Files memory(real.Dir.Path());
    volume::Emulated_Run run({.Files = memory, .Input = input, .Drive_A = &disk});
    dialogue::Run_Menu_Program(run.Volume);

    EXPECT_EQ(run.Machine.Screen.Text(), real.Machine.Screen.Text());
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(real.Dir.Path())) {
        const std::vector<uint8_t> bytes = test_support::Read_Host_File(entry.path().string());
        const std::string* in_memory = memory.File_Bytes(entry.path().string());
        ASSERT_NE(in_memory, nullptr) << entry.path();
        EXPECT_EQ(*in_memory, std::string(bytes.begin(), bytes.end())) << entry.path();
        written.push_back(entry.path().string());
    }
    EXPECT_EQ(written.size(), 7u);
    std::vector<std::string> names;
    ASSERT_EQ(memory.List(real.Dir.Path(), names), 0);
    EXPECT_EQ(names.size(), written.size());
}

// A fuzz target looks at sizes alone: a file's bytes can go unkept, and nothing then
// pretends to read them.
TEST(Memory_Host_Files, Without_Their_Bytes_Files_Keep_Their_Size) {
    platform::Memory_Host_Files memory("/run");
    memory.Keep_Bytes(false);
    int fd = -1;
    ASSERT_EQ(memory.Create_New("/run/f", 0644, fd), 0);
    std::size_t written = 0;
    const uint8_t bytes[] = {1, 2, 3, 4, 5};
    ASSERT_EQ(memory.Write(fd, bytes, 5, written), 0);
    ASSERT_EQ(memory.Write(fd, bytes, 3, written), 0);
    memory.Close(fd);
    Host_Files::File_Status status;
    ASSERT_EQ(memory.Status("/run/f", status), 0);
    EXPECT_EQ(status.Size, 8u);
    EXPECT_EQ(memory.File_Size("/run/f"), 8u);
    EXPECT_EQ(memory.File_Bytes("/run/f"), nullptr);
    std::string read;
    EXPECT_EQ(memory.Read_File("/run/f", 100, read), EIO);
    EXPECT_EQ(memory.File_Size("/run/missing"), std::nullopt);
}
