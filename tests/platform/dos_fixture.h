#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/address_space.h"
#include "platform/dos/dos_files.h"
#include "support/test_run.h"

namespace platform_test {

using platform::Cpu_Registers;

// Interrupt 21h on a DOS over the real host file system in a temporary directory.
class DOS_Files : public testing::Test {
  protected:
    DOS_Files() : Cwd(Dir.Path()), DOS(Memory, Files) {
        Segment = Memory.New_Segment();
        Name_Offset = Memory.Place(Segment, Name, sizeof Name);
        Buffer_Offset = Memory.Place(Segment, Buffer, sizeof Buffer);
    }

    Cpu_Registers Call(uint16_t ax, const std::string& name = "", uint16_t cx = 0) {
        std::memset(Name, 0, sizeof Name);
        std::memcpy(Name, name.data(), name.size());
        Cpu_Registers regs;
        regs.AX = ax;
        regs.CX = cx;
        regs.DS = Segment;
        regs.DX = Name_Offset;
        DOS.Interrupt(regs);
        return regs;
    }
    Cpu_Registers Handle_Call(uint16_t ax, uint16_t handle, uint16_t count = 0) {
        Cpu_Registers regs;
        regs.AX = ax;
        regs.BX = handle;
        regs.CX = count;
        regs.DS = Segment;
        regs.DX = Buffer_Offset;
        DOS.Interrupt(regs);
        return regs;
    }
    uint16_t Create(const std::string& name, uint16_t attribute = 0) {
        const Cpu_Registers regs = Call(0x3C00, name, attribute);
        EXPECT_FALSE(regs.Carry) << name << " error " << regs.AX;
        return regs.AX;
    }
    mode_t Mode(const std::string& name) {
        struct stat info {};
        EXPECT_EQ(::stat(Dir.File(name).c_str(), &info), 0);
        return info.st_mode;
    }
    bool Directory_Empty() { return std::filesystem::is_empty(Dir.Path()); }

    test_support::Temp_Dir Dir;
    test_support::Current_Directory_Guard Cwd;
    platform::Address_Space Memory;
    platform::Faulty_Host_Files Files;
    platform::DOS DOS;
    uint16_t Segment = 0;
    char Name[256] = {};
    uint8_t Buffer[1024] = {};
    uint16_t Name_Offset = 0;
    uint16_t Buffer_Offset = 0;
};

inline void Expect_Error(const Cpu_Registers& regs, uint16_t error, const std::string& what = "") {
    EXPECT_TRUE(regs.Carry) << what;
    EXPECT_EQ(regs.AX, error) << what;
}

}  // namespace platform_test
