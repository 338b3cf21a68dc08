// What a 2IMG header says of its disk, in the listings of list and check, text and JSON.
#include <cstring>
#include <string>
#include <vector>

#include "cli_support.h"

namespace {

using namespace cli_test;

class Two_Img : public Cli {
  protected:
    // A volume of 280 blocks in DOS 3.3 order after a header of the creator's, the flags
    // (bit 31 write-protected, bit 8 a volume number in the low byte) given.
    std::string Write(const std::string& name, uint32_t flags) {
        std::vector<uint8_t> file(64, 0);
        std::memcpy(file.data(), "2IMGB2TR", 8);
        file[8] = 64;
        file[10] = 1;
        builder::Volume_Builder volume("APPLE", 280);
        volume.Add_Text_File("HELLO.TEXT", "program hello;\nbegin\nend.\n");
        volume.Add_Data_File("RUN1.SASU", 12, builder::Sa_Setup_Body(12, 3, 1));
        const std::vector<uint8_t> data = volume.Raw_Image(builder::Block_Order::Dos_33);
        for (int i = 0; i < 4; ++i) {
            file[0x10 + i] = static_cast<uint8_t>(flags >> (8 * i));
            file[0x18 + i] = static_cast<uint8_t>(64u >> (8 * i));
            file[0x1C + i] = static_cast<uint8_t>(data.size() >> (8 * i));
        }
        file.resize(64 + data.size());
        std::copy(data.begin(), data.end(), file.begin() + 64);
        test_support::Write_Host_File(Dir.File(name), file);
        return name;
    }
};

TEST_F(Two_Img, The_Header_Is_Listed_Under_The_Volume) {
    const std::string locked = Write("locked.2mg", 0x80000100u | 9);
    const std::string plain = Write("plain.2mg", 0);
    Result r = Psconv({"list", locked, plain});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find("locked.2mg: volume APPLE, 2 files\n"
                         "  280 blocks, dos33 order, verified by the contents of 2 files\n"
                         "  2IMG header: made by B2TR, DOS 3.3 order, volume 9, write-protected\n"
                         "  NAME"),
              std::string::npos)
        << r.Out;
    EXPECT_NE(r.Out.find("  2IMG header: made by B2TR, DOS 3.3 order, no volume number, not "
                         "write-protected\n"),
              std::string::npos)
        << r.Out;
    r = Psconv({"check", locked});
    EXPECT_NE(r.Out.find("verified by the contents of 2 files\n"
                         "  2IMG header: made by B2TR, DOS 3.3 order, volume 9, write-protected\n"
                         "  unused regions"),
              std::string::npos)
        << r.Out;
    const std::string json =
        "\"header\": {\"format\": \"2IMG\", \"creator\": \"B2TR\", \"data\": "
        "\"dos33\", \"write_protected\": true, \"volume_number\": 9}";
    for (const char* command : {"list", "check"}) {
        r = Psconv({command, "--json", locked});
        EXPECT_NE(r.Out.find(json), std::string::npos) << r.Out;
    }
}

}  // namespace
