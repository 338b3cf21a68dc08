#pragma once

// What the tests of psconv mount share: a volume with names the host cannot take as they
// are, the demo volume with unreadable sectors, and psconv run as a real program.

#include <string>
#include <vector>

#include "cli/cli_support.h"
#include "support/imd_writer.h"
#include "volume_builder.h"

namespace mount_test {

// Entries: 1 HELLO.TEXT, 2 A/B.TEXT (no plain name), 3 HELLO.TEXT again, 4 RUN1.SASU,
// 5 PROG.CODE (no date), 6 CUT.TADA (shorter than its layout needs), 7 FAR.DATA (its
// blocks leave the volume).
inline builder::Volume_Builder Named_Volume() {
    builder::Volume_Builder v("NAMES");
    v.Add_Text_File("HELLO.TEXT", "program hello;\nbegin\n    writeln('hi')\nend.\n");
    v.Add_Text_File("A/B.TEXT", "slash\n");
    v.Add_Text_File("HELLO.TEXT", "the second hello\n");
    v.Add_Data_File("RUN1.SASU", 12, builder::Sa_Setup_Body(12, 3, 1));
    v.Add_File("PROG.CODE", builder::Kind::Code, std::vector<uint8_t>(700, 0x55));
    v.Entry_At(5).Date = 0;
    v.Add_Data_File("CUT.TADA", 12, std::vector<uint8_t>(40, 1));
    v.Add_File("FAR.DATA", builder::Kind::Data, std::vector<uint8_t>(512, 2));
    v.Entry_At(7).End_Block = 700;
    return v;
}

// Blocks 11 and 12 of the demo volume, in SORT.TEXT (blocks 10 to 13), do not read.
inline std::vector<uint8_t> Damaged_Demo() {
    std::vector<test_support::Imd_Damage> damage;
    for (int block : {11, 12}) {
        const builder::Physical_Sector p = builder::Block_To_Sector(block);
        damage.push_back({p.Track, p.Head, p.Sector, false});
    }
    return test_support::Imd_Image(builder::Demo_Volume().Raw_Image(), damage);
}

}  // namespace mount_test
