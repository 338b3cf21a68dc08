// scratch
#include <gtest/gtest.h>

#include "cli/cli_support.h"
#include "support/imd_writer.h"
#include "support/test_run.h"
#include "volume_builder.h"

namespace {
using cli_test::Psconv;

TEST(Scratch, Show) {
    test_support::Temp_Dir dir;
    test_support::Current_Directory_Guard cwd(dir.Path());
    builder::Volume_Builder v = builder::Demo_Volume();
    v.Remove_File(2);   // SORT.TEXT in the middle
    v.Remove_File(9);   // PROG.CODE at the end
    v.Write_Raw_Image("removed.img");
    auto r = Psconv({"get-all", "--recover", "removed.img", "-C", "out"});
    std::printf("%d\n%s\n%s\n", r.Status, r.Out.c_str(), r.Err.c_str());
    for (auto& n : cli_test::Listing("out")) std::printf("%s\n", n.c_str());
    r = Psconv({"get", "--blocks", "10-13", "removed.img", "-o", "b.bin"});
    std::printf("%d\n%s\n%s\n", r.Status, r.Out.c_str(), r.Err.c_str());
    r = Psconv({"get", "--blocks", "630-640", "removed.img"});
    std::printf("%d\n%s\n%s\n", r.Status, r.Out.c_str(), r.Err.c_str());
    r = Psconv({"get", "--blocks", "630-639", "removed.img"}, true);
    std::printf("%d\n%s\n%s\n", r.Status, r.Out.c_str(), r.Err.c_str());
}
}
