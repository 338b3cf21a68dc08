#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/test_run.h"
#include "units/filhan.h"

namespace {

using units::LString;

class FILHAN_Test : public testing::Test {
  protected:
    FILHAN_Test() {
        test_support::Write_Host_File(Run.Dir.File("Old.Dat"), {1, 2, 3});
        test_support::Write_Host_File(Run.Dir.File("RO.DAT"), {4});
        ::chmod(Run.Dir.File("RO.DAT").c_str(), 0444);
        std::filesystem::create_directory(Run.Dir.File("SUB"));
        Buffer_Offset = Run.Units.Suputl.Link(Buffer, sizeof Buffer);
    }
    uint16_t Create(const std::string& name, uint16_t& handle) {
        uint16_t error = 0xFFFF;
        Filhan.Create_File(LString<80>(name), 0, handle, error);
        return error;
    }
    uint16_t Write(uint16_t handle, uint16_t count, uint16_t& written) {
        uint16_t error = 0xFFFF;
        written = 0xFFFF;
        Filhan.Write_File(handle, Run.Units.Suputl.Data_Segment, Buffer_Offset, count, written,
                          error);
        return error;
    }
    bool Writable(const std::string& name) {
        struct stat info {};
        ::stat(Run.Dir.File(name).c_str(), &info);
        return (info.st_mode & S_IWUSR) != 0;
    }

    test_support::Test_Run Run;
    units::FILHAN& Filhan = Run.Units.Filhan;
    uint8_t Buffer[512] = {};
    uint16_t Buffer_Offset = 0;
};

TEST_F(FILHAN_Test, Create_File_Table) {
    struct Case {
        const char* Name;
        uint16_t Error;
    };
    const Case cases[] = {
        {"NEW.DAT", 0}, {"old.dat", 0}, {"NODIR\\X.DAT", 1}, {"D:X.DAT", 1},
        {"A+B.DAT", 1}, {"RO.DAT", 3},  {"sub", 3},          {"SUB\\IN.DAT", 0},
    };
    for (const Case& c : cases) {
        uint16_t handle = 0x7777;
        EXPECT_EQ(Create(c.Name, handle), c.Error) << c.Name;
        if (c.Error == 0) {
            EXPECT_GE(handle, 5) << c.Name;
            uint16_t error = 0;
            Filhan.Close_File(handle, error);
            EXPECT_EQ(error, 0);
        } else {
            EXPECT_EQ(handle, 0x7777) << c.Name;
        }
    }
    EXPECT_TRUE(std::filesystem::is_empty(Run.Dir.File("Old.Dat")));
    EXPECT_TRUE(test_support::Host_File_Exists(Run.Dir.File("SUB/IN.DAT")));
    EXPECT_FALSE(test_support::Host_File_Exists(Run.Dir.File("A+B.DAT")));
    EXPECT_EQ(test_support::Read_Host_File(Run.Dir.File("RO.DAT")).size(), 1u);
}

TEST_F(FILHAN_Test, Create_File_When_No_Handle_Is_Free) {
    uint16_t handle = 0;
    for (int i = 0; i < 15; ++i) {
        ASSERT_EQ(Create(test_support::Numbered_Name("F", i), handle), 0);
    }
    EXPECT_EQ(Create("F15", handle), 2);
    EXPECT_EQ(handle, 19);
    Run.Files.Fail_Create(EMFILE);
    Run.Machine.DOS_Services.Close_All();
    EXPECT_EQ(Create("F16", handle), 2);
    Run.Files.Fail_Create(EACCES);
    EXPECT_EQ(Create("F16", handle), 3);
    Run.Files.Fail_Create(EIO);
    EXPECT_EQ(Create("F16", handle), 131);
}

TEST_F(FILHAN_Test, Write_File_On_A_Full_Disk_Succeeds_Short) {
    uint16_t handle = 0, written = 0;
    ASSERT_EQ(Create("OUT.DAT", handle), 0);
    Buffer[0] = 'X';
    Run.Files.Fill_After(1000);
    EXPECT_EQ(Write(handle, 512, written), 0);
    EXPECT_EQ(written, 512);
    EXPECT_EQ(Write(handle, 512, written), 0);
    EXPECT_EQ(written, 488);
    EXPECT_EQ(Write(handle, 512, written), 0);
    EXPECT_EQ(written, 0);
    uint16_t error = 0xFFFF;
    Filhan.Close_File(handle, error);
    EXPECT_EQ(error, 0);
    const auto bytes = test_support::Read_Host_File(Run.Dir.File("OUT.DAT"));
    ASSERT_EQ(bytes.size(), 1000u);
    EXPECT_EQ(bytes[512], 'X');
}

TEST_F(FILHAN_Test, Write_And_Close_Errors) {
    uint16_t written = 0, error = 0;
    EXPECT_EQ(Write(7, 512, written), 2);
    EXPECT_EQ(written, 0);
    Filhan.Close_File(7, error);
    EXPECT_EQ(error, 1);

    uint16_t handle = 0;
    ASSERT_EQ(Create("OUT.DAT", handle), 0);
    Run.Files.Fail_Writes(EIO);
    EXPECT_EQ(Write(handle, 512, written), 131);
    EXPECT_EQ(written, 0);
    Filhan.Close_File(handle, error);
    EXPECT_EQ(error, 0);
    Filhan.Close_File(handle, error);
    EXPECT_EQ(error, 1);
}

TEST_F(FILHAN_Test, Change_Attributes_Table) {
    struct Case {
        const char* Name;
        bool Set;
        uint8_t In;
        uint16_t Error;
        uint8_t Out;
    };
    const Case cases[] = {
        {"ro.dat", false, 0x00, 0, 0x21},  {"OLD.DAT", false, 0x07, 0, 0x20},
        {"SUB", false, 0x00, 0, 0x10},     {"NONE.DAT", false, 0x07, 1, 0x07},
        {"NONE.DAT", true, 0x00, 1, 0x00}, {"NODIR\\X", true, 0x00, 1, 0x00},
        {"A;B", false, 0x00, 1, 0x00},     {"SUB", true, 0x00, 2, 0x00},
        {"OLD.DAT", true, 0x27, 0, 0x27},  {"OLD.DAT", false, 0x00, 0, 0x21},
    };
    for (const Case& c : cases) {
        uint8_t attribute = c.In;
        uint16_t error = 0xFFFF;
        Filhan.Change_Attributes(LString<80>(c.Name), c.Set, attribute, error);
        EXPECT_EQ(error, c.Error) << c.Name;
        EXPECT_EQ(attribute, c.Out) << c.Name;
    }
}

TEST_F(FILHAN_Test, Delete_File_Table) {
    struct Case {
        const char* Name;
        uint16_t Error;
    };
    const Case cases[] = {
        {"RO.DAT", 2},  {"NONE.DAT", 1}, {"NODIR\\X.DAT", 103}, {"SUB", 2},
        {"old.dat", 0}, {"OLD.DAT", 1},  {"A=B", 103},
    };
    for (const Case& c : cases) {
        uint16_t error = 0xFFFF;
        Filhan.Delete_File(LString<80>(c.Name), error);
        EXPECT_EQ(error, c.Error) << c.Name;
    }
    EXPECT_TRUE(test_support::Host_File_Exists(Run.Dir.File("RO.DAT")));
}

TEST_F(FILHAN_Test, Read_Only_File_Is_Removed_As_The_Dialogues_Do) {
    uint16_t handle = 0, error = 0;
    EXPECT_EQ(Create("RO.DAT", handle), 3);
    uint8_t attribute = 0;
    Filhan.Change_Attributes(LString<80>("RO.DAT"), true, attribute, error);
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(Writable("RO.DAT"));
    Filhan.Delete_File(LString<80>("RO.DAT"), error);
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(test_support::Host_File_Exists(Run.Dir.File("RO.DAT")));
    EXPECT_EQ(Create("RO.DAT", handle), 0);
}

}  // namespace
