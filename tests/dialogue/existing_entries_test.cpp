// Menu items 2 and 3 over an output name held by something that is not a file: a link
// (dangling, to a file elsewhere, to a read-only file elsewhere), a FIFO, a socket or a
// device. The warning is asked; a no leaves all as it was; a yes replaces a link by the
// run's own file and never goes through it; anything else is never opened, and the create
// fails.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dialogue/menu_run.h"
#include "support/host_entry.h"

namespace dialogue_test {
namespace {

namespace fs = std::filesystem;
using test_support::Host_Entry;
using test_support::Read_Host_File;
using test_support::Unfinished_Files;

builder::Volume_Builder One_File() {
    builder::Volume_Builder volume("ONE");
    volume.Add_Data_File("RUN1.SASU", 8, builder::Sa_Setup_Body(8, 1, 4));
    return volume;
}

struct Case {
    Host_Entry::Kind What;
    bool Batch;  // menu item 3, else 2
    bool Yes;
};

class Existing_Entry : public testing::TestWithParam<Case> {};

TEST_P(Existing_Entry, IsWarnedOfAndNeverGoneThrough) {
    const Case& c = GetParam();
    const std::vector<uint8_t> converted = [] {
        Menu_Run clean(One_File());
        clean.Run({"3", "a", "5"});
        return clean.Output("RUN1.SAS");
    }();
    ASSERT_FALSE(converted.empty());

    Menu_Run run(One_File());
    test_support::Temp_Dir elsewhere;
    const std::string target = elsewhere.File("target");
    test_support::Write_Host_File(target, {'k', 'e', 'e', 'p'});
    const std::string path = run.Dir.File("RUN1.SAS");
    const Host_Entry entry(c.What, path, target);
    if (!entry.Made())
        GTEST_SKIP() << "this host does not let the test make that entry";
    struct stat target_before {};
    ::stat(target.c_str(), &target_before);
    const fs::file_type kind_before = fs::symlink_status(path).type();

    const std::string answer = c.Yes ? "y" : "n";
    if (c.Batch)
        run.Run({"3", "a", answer, "", "5"});
    else
        run.Run({"2", "a", "run1.sasu", "run1.sas", answer, "", "n", "5"});
    const auto& warned = run.Asked(c.Batch ? 2 : 4);
    EXPECT_NE(warned.Text().find("WARNING - DOS file exists - continue (Y or N) ?"),
              std::string::npos)
        << warned.Text();

    // Elsewhere stays as it was: the target's bytes and mode, and nothing new there.
    EXPECT_EQ(Read_Host_File(target), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    struct stat target_after {};
    ::stat(target.c_str(), &target_after);
    EXPECT_EQ(target_after.st_mode, target_before.st_mode);
    std::vector<std::string> there;
    for (const auto& e : fs::directory_iterator(elsewhere.Path()))
        there.push_back(e.path().filename().string());
    EXPECT_EQ(there, std::vector<std::string>{"target"});
    EXPECT_FALSE(entry.Fifo_Written());
    EXPECT_TRUE(Unfinished_Files(run.Dir.Path()).empty());

    const bool link = Host_Entry::Is_Link(c.What);
    if (c.Yes && link) {
        // The link itself went; the run's own file took its place.
        EXPECT_EQ(fs::symlink_status(path).type(), fs::file_type::regular);
        EXPECT_EQ(run.Output("RUN1.SAS"), converted);
    } else {
        EXPECT_EQ(fs::symlink_status(path).type(), kind_before);
    }
    bool told = false;
    for (const auto& screen : run.Input.Seen)
        told = told || screen.Text().find(" Cannot create DOS file.") != std::string::npos;
    EXPECT_EQ(told, c.Yes && !link);
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (const Host_Entry::Kind kind : Host_Entry::All) {
        for (bool batch : {false, true}) {
            for (bool yes : {false, true})
                cases.push_back({kind, batch, yes});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Menu, Existing_Entry, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(Host_Entry::Name(info.param.What)) +
                                    (info.param.Batch ? "_Batch" : "_Single") +
                                    (info.param.Yes ? "_Yes" : "_No");
                         });

}  // namespace
}  // namespace dialogue_test
