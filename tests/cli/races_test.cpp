// What the host does while a command writes, made certain by a double that lets the test
// act inside a write: a file that takes the output name meanwhile is left alone (in any
// case of its name), and a directory renamed away, with a link put in its place, gets the
// rest of the run's files all the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_support.h"
#include "platform/doubles/faulty_host_files.h"
#include "support/test_run.h"
#include "volume_builder.h"

namespace {

namespace fs = std::filesystem;
using cli_test::Cli;
using cli_test::Listing;
using cli_test::Psconv;
using cli_test::Reference;
using cli_test::Small_Volume;
using test_support::Read_Host_File;
using test_support::Unfinished_Files;
using test_support::Write_Host_File;

const std::vector<uint8_t> Users = {'u', 's', 'e', 'r'};

TEST_F(Cli, ANameTakenWhileWritingIsLeftAlone) {
    auto v = Small_Volume();
    Image(v, "small.img");
    struct Case {
        const char* Appears;
        const char* Policy;
        bool Replaced;
    };
    for (const Case& c :
         {Case{"RUN1.SAS", "", false}, Case{"run1.sas", "", false},
          Case{"RUN1.SAS", "--skip-existing", false}, Case{"run1.sas", "--force", true}}) {
        SCOPED_TRACE(std::string(c.Appears) + " " + c.Policy);
        fs::remove_all(Dir.File("out"));
        fs::create_directory(Dir.File("out"));
        const std::string appears = Dir.File("out/") + c.Appears;
        platform::Faulty_Host_Files files;
        // RUN1.SAS is written first.
        files.Act_After(100, [&] { Write_Host_File(appears, Users); });
        std::vector<std::string> args{"get-all", "small.img", "-C", "out"};
        if (*c.Policy)
            args.push_back(c.Policy);
        const auto r = Psconv(args, false, &files);
        EXPECT_EQ(Listing(Dir.File("out")), (std::vector<std::string>{"AB.SAD", c.Appears}));
        EXPECT_TRUE(Unfinished_Files(Dir.File("out")).empty());
        if (c.Replaced) {
            // In the spelling of what has the name, as --force replaces an existing file.
            EXPECT_EQ(r.Status, 0) << r.Err;
            EXPECT_EQ(Read_Host_File(appears), Reference(v, 2, false));
            continue;
        }
        EXPECT_EQ(r.Status, 1);
        EXPECT_NE(r.Err.find("psconv: small.img: RUN1.SASU: RUN1.SAS appeared while it was "
                             "written; left alone, and the new file removed (--force replaces "
                             "it)\n"),
                  std::string::npos)
            << r.Err;
        EXPECT_NE(r.Err.find("1 converted, 0 skipped, 1 failed"), std::string::npos) << r.Err;
        EXPECT_EQ(Read_Host_File(appears), Users);
    }
}

TEST_F(Cli, TheOutputDirectoryIsHeldNotItsPath) {
    Image(Small_Volume(), "a.img");
    Image(builder::Demo_Volume(), "b.img");
    for (const bool several : {false, true}) {
        SCOPED_TRACE(several ? "two images" : "one image");
        for (const char* d : {"out", "moved", "elsewhere", "clean"})
            fs::remove_all(Dir.File(d));
        fs::create_directory(Dir.File("elsewhere"));
        std::vector<std::string> args{"get-all", "a.img", "-C"};
        if (several)
            args.insert(args.begin() + 2, "b.img");
        args.push_back("clean");
        ASSERT_EQ(Psconv(args).Status, 0);
        args.back() = "out";
        platform::Faulty_Host_Files files;
        files.Act_After(100, [&] {
            fs::rename(Dir.File("out"), Dir.File("moved"));
            fs::create_directory_symlink(Dir.File("elsewhere"), Dir.File("out"));
        });
        const auto r = Psconv(args, false, &files);
        EXPECT_EQ(r.Status, 0) << r.Err;
        EXPECT_TRUE(Listing(Dir.File("elsewhere")).empty());
        EXPECT_EQ(Listing(Dir.File("moved")), Listing(Dir.File("clean")));
        fs::remove(Dir.File("out"));
    }
}

}  // namespace
