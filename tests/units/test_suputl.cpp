#include <gtest/gtest.h>

#include <cstring>

#include "support/test_run.h"
#include "units/suputl.h"

namespace {

using units::LString;
using units::SUPUTL;

TEST(SUPUTL_Make_ASCIIZ, Copies_At_Most_Size_Less_One_And_Writes_Nothing_Else) {
    struct Case {
        const char* Source;
        uint8_t Size;
        const char* Expected;  // the characters before the zero byte
    };
    const Case cases[] = {
        {"", 255, ""},
        {"HELLO", 255, "HELLO"},
        {"0123456789", 4, "012"},
        {"0123456789", 11, "0123456789"},
        {"0123456789", 10, "012345678"},
        {"X", 1, ""},
    };
    for (const Case& c : cases) {
        uint8_t destination[300];
        std::memset(destination, 0xAA, sizeof destination);
        SUPUTL::Make_ASCIIZ(LString<80>(c.Source), c.Size, destination);
        const std::size_t n = std::strlen(c.Expected);
        EXPECT_EQ(std::memcmp(destination, c.Expected, n), 0) << c.Source;
        EXPECT_EQ(destination[n], 0) << c.Source;
        EXPECT_EQ(destination[n + 1], 0xAA) << c.Source;
    }
}

TEST(SUPUTL_Make_ASCIIZ, A_Full_Name_Is_Cut_To_254) {
    LString<255> name(std::string(255, 'N'));
    uint8_t destination[256];
    SUPUTL::Make_ASCIIZ(name, 255, destination);
    EXPECT_EQ(destination[253], 'N');
    EXPECT_EQ(destination[254], 0);
}

class SUPUTL_Call : public testing::Test {
  protected:
    test_support::Test_Run Run;
    SUPUTL& Support = Run.Units.Suputl;
};

TEST_F(SUPUTL_Call, Initialise_Records_The_Segments_Once) {
    const uint16_t data = Support.Data_Segment;
    EXPECT_NE(data, 0);
    EXPECT_EQ(Support.PSP_Segment, Run.Machine.DOS_Services.PSP_Segment());
    EXPECT_NE(data, Support.PSP_Segment);
    Support.Initialise();
    EXPECT_EQ(Support.Data_Segment, data);
}

TEST_F(SUPUTL_Call, Clear_Registers_Keeps_Error) {
    units::Registers regs{1, 2, 3, 4, 5, 6, 7, 8, 9};
    Support.Clear_Registers(regs);
    EXPECT_EQ(regs.AX | regs.BX | regs.CX | regs.DX | regs.SI | regs.DI, 0);
    EXPECT_EQ(regs.DS, Support.Data_Segment);
    EXPECT_EQ(regs.ES, Support.Data_Segment);
    EXPECT_EQ(regs.Error, 9);
}

TEST_F(SUPUTL_Call, Error_Is_Zero_On_Success_And_AX_On_Failure) {
    uint8_t name[256];
    const uint16_t offset = Support.Link(name, sizeof name);
    SUPUTL::Make_ASCIIZ(LString<80>("NEW.DAT"), 255, name);

    units::Registers regs;
    Support.Clear_Registers(regs);
    regs.Error = 77;
    regs.AX = 0x3C00;
    regs.DX = offset;
    units::DOS_Call(Run.Machine, regs);
    EXPECT_EQ(regs.Error, 0);
    EXPECT_EQ(regs.AX, 5);  // the first handle, a non-zero result

    SUPUTL::Make_ASCIIZ(LString<80>("NONE.DAT"), 255, name);
    uint16_t AX = 0x4100, BX = 0, CX = 0, DX = offset, SI = 0, DI = 0;
    uint16_t DS = Support.Data_Segment, ES = 0x1234, Error = 0;
    units::DOS_Call(Run.Machine, AX, BX, CX, DX, SI, DI, DS, ES, Error);
    EXPECT_EQ(Error, 2);
    EXPECT_EQ(AX, 2);
    EXPECT_EQ(DS, Support.Data_Segment);

    // 2Fh gives ES:BX; the DS variable is still the caller's.
    AX = 0x2F00;
    DS = 0x4321;
    units::DOS_Call(Run.Machine, AX, BX, CX, DX, SI, DI, DS, ES, Error);
    EXPECT_EQ(Error, 0);
    EXPECT_EQ(ES, Support.PSP_Segment);
    EXPECT_EQ(BX, 0x80);
    EXPECT_EQ(DS, 0x4321);
}

}  // namespace
