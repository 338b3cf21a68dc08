// The TEXT conversion takes its bytes in runs; a byte at a time is what it must still look
// like from outside. Each case runs the conversion and the text expansion loop as a byte at
// a time does it (Get_Byte, Put_Byte and nothing else), each over a disk and host files
// that note every sector read and every write in one list, and compares all they did: the
// reads and writes in their order, the output, where the fatal stop came, the outcome and
// the streams' state at the end.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "convert/text.h"
#include "support/test_run.h"
#include "volume/block_reader.h"
#include "volume/emulated_run.h"
#include "volume/streams.h"

namespace {

using Log = std::vector<std::string>;

class Noting_Disk : public platform::Disk_Source {
  public:
    Noting_Disk(platform::Memory_Disk& disk, Log& log) : Disk_(disk), Log_(log) {}
    uint8_t Read_Sector(int cylinder, int head, int sector, uint8_t* buffer) override {
        Log_.push_back("read " + std::to_string(image::Block_On_Drive(platform::Floppy_Geometry,
                                                                      cylinder, head, sector)));
        return Disk_.Read_Sector(cylinder, head, sector, buffer);
    }

  private:
    platform::Memory_Disk& Disk_;
    Log& Log_;
};

class Noting_Files : public platform::Faulty_Host_Files {
  public:
    explicit Noting_Files(Log& log) : Log_(log) {}
    int Write(int fd, const uint8_t* bytes, std::size_t count, std::size_t& written) override {
        Log_.push_back("write " + std::to_string(count));
        return Faulty_Host_Files::Write(fd, bytes, count, written);
    }

  private:
    Log& Log_;
};

struct Noted_Run {
    explicit Noted_Run(const builder::Volume_Builder& volume) : Disk(volume.Raw_Image()) {}
    Log Events;
    test_support::Temp_Dir Dir;
    test_support::Current_Directory_Guard Cwd{Dir.Path()};
    platform::Memory_Disk Disk;
    Noting_Disk Noting{Disk, Events};
    platform::Scripted_Input Input;
    Noting_Files Files{Events};
    volume::Emulated_Run Run{{.Files = Files, .Input = Input, .Drive_A = &Noting}};
};

// The loop as the streams' contract gives it, one Get_Byte and one Put_Byte at a time.
void Byte_At_A_Time(volume::Volume& v) {
    volume::Conversion_State& s = v.Conversion;
    auto take = [&] {
        const uint8_t b = volume::Get_Byte(v);
        --s.Bytes_Left;
        return b;
    };
    if (s.Bytes_Left > 0) {
        uint8_t c = take();
        while (!s.Write_Failed()) {
            if (c == 16) {
                if (s.Bytes_Left > 0) {
                    const uint8_t k = take();
                    if (k < 32)
                        volume::Put_Byte(v, k);
                    for (int i = 0; k >= 32 && i < (k - 32) / 8; ++i)
                        volume::Put_Byte(v, 9);
                    for (int i = 0; k >= 32 && i < (k - 32) % 8; ++i)
                        volume::Put_Byte(v, ' ');
                }
            } else if (c == 13) {
                volume::Put_Byte(v, 13);
                volume::Put_Byte(v, 10);
                if (s.Bytes_Left > 0) {
                    const uint8_t next = take();
                    if (next != 10) {
                        c = next;
                        continue;
                    }
                }
            } else if (c != 0) {
                volume::Put_Byte(v, c);
            }
            if (s.Bytes_Left <= 0)
                break;
            c = take();
        }
    }
    if (s.Out_Index > 1 && !s.Write_Failed())
        volume::Write_Out_Buffer(v, s.Out_Index - 1);
}

struct Text_Source {
    std::vector<uint8_t> Body = {};            // after the two header blocks
    int Last_Block_Bytes = -1;                 // the entry's; -1: as the body's length gives it
    std::optional<std::size_t> Room = {};      // the bytes the host disk takes
    std::optional<int> Unreadable_Block = {};  // a block of the body (from 0) that never reads
};

// Bytes as runs of one value: "112*511 13 10".
std::string Runs_Of(const std::vector<uint8_t>& bytes) {
    std::ostringstream out;
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t n = 1;
        while (i + n < bytes.size() && bytes[i + n] == bytes[i])
            ++n;
        out << int{bytes[i]};
        if (n > 1)
            out << "*" << n;
        out << " ";
        i += n;
    }
    return out.str();
}

// Everything a conversion did, as text, so that a difference shows where it lies.
std::string Traced(const Text_Source& source, void (*expand)(volume::Volume&)) {
    builder::Volume_Builder b;
    // Made whole at once: GCC 12 at -O3 warns falsely, -Warray-bounds, of an insert here.
    std::vector<uint8_t> file(1024 + source.Body.size(), 'H');
    std::copy(source.Body.begin(), source.Body.end(), file.begin() + 1024);
    b.Add_File("T.TEXT", builder::Kind::Text, file);
    const builder::Entry e = b.Entry_At(1);
    Noted_Run r(b);
    if (source.Unreadable_Block) {
        const image::Drive_Address a = image::Place_On_Drive(
            platform::Floppy_Geometry, e.First_Block + 2 + *source.Unreadable_Block);
        r.Disk.Fail(a.Track, a.Head, a.Sector, platform::BIOS_Status::Crc_Error);
    }
    volume::Volume& v = r.Run.Volume;
    volume::Conversion_State& s = v.Conversion;
    v.Disk.Source_Drive = 0;
    r.Run.Units.Filhan.Create_File(units::LString<80>("OUT"), 0, s.Out_Handle, v.Io_Error);
    if (source.Room)
        r.Files.Fill_After(*source.Room);
    s.Start_Block = static_cast<int16_t>(e.First_Block + 2);
    s.Last_Block = static_cast<int16_t>(e.End_Block - 1);
    s.Current_Block = s.Start_Block;
    s.Out_Index = 1;
    volume::Read_Block(v);
    const int last_bytes =
        source.Last_Block_Bytes >= 0 ? source.Last_Block_Bytes : e.Last_Block_Bytes;
    s.Bytes_Left = (s.Last_Block - s.Start_Block) * 512 + last_bytes;
    std::ostringstream out;
    try {
        expand(v);
    } catch (const volume::Fatal_Stop&) {
        out << "fatal stop\n";
    }
    r.Run.Units.Filhan.Close_File(s.Out_Handle, v.Io_Error);
    for (const std::string& event : r.Events)
        out << event << "\n";
    const volume::Conversion_Outcome& o = s.Outcome;
    out << "in " << s.Current_Block << ":" << s.In_Index << " left " << s.Bytes_Left << " out "
        << s.Out_Index << " result " << static_cast<int>(o.Result) << " bytes out " << o.Bytes_Out
        << " write " << o.Write_Taken << "/" << o.Write_Asked << "\npending "
        << Runs_Of({s.Out_Buffer, s.Out_Buffer + std::max(s.Out_Index - 1, 0)}) << "\nfile "
        << Runs_Of(test_support::Read_Host_File(r.Dir.File("OUT")));
    return out.str();
}

void Expect_Same_As_A_Byte_At_A_Time(const Text_Source& source) {
    const std::string bytewise = Traced(source, Byte_At_A_Time);
    const std::string runs = Traced(source, convert::Expand_Text);
    ASSERT_EQ(runs, bytewise);
}

std::vector<uint8_t> Plain(std::size_t count, uint8_t byte = 'p') {
    return std::vector<uint8_t>(count, byte);
}
std::vector<uint8_t> Joined(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

struct Run_Case {
    const char* Name;
    Text_Source Source;
};
void PrintTo(const Run_Case& c, std::ostream* os) {
    *os << c.Name;
}

class Text_Runs : public testing::TestWithParam<Run_Case> {};

TEST_P(Text_Runs, Read_And_Write_Where_A_Byte_At_A_Time_Does) {
    Expect_Same_As_A_Byte_At_A_Time(GetParam().Source);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Text_Runs,
    testing::Values(
        // The count byte of a DLE, the byte after a CR: in the next block, read first.
        Run_Case{"Dle_Ends_A_Block", {.Body = Joined({Plain(511), {16, 60}, Plain(600)})}},
        Run_Case{"Cr_Ends_A_Block_Lf_Next", {.Body = Joined({Plain(511), {13, 10}, Plain(600)})}},
        Run_Case{"Cr_Ends_A_Block_Text_Next",
                 {.Body = Joined({Plain(511), {13, 16, 40}, Plain(600)})}},
        Run_Case{"Fill_Ends_A_Block",
                 {.Body = Joined({Plain(300), {13}, Plain(723, 0), Plain(512)})}},
        Run_Case{"Fill_Ends_The_File", {.Body = Joined({Plain(300), {13}, Plain(1235, 0)})}},
        // The text ends inside a block: the bytes after it are never taken.
        Run_Case{"Run_Crosses_The_End", {.Body = Plain(1200), .Last_Block_Bytes = 100}},
        Run_Case{"Dle_Is_The_Last_Counted",
                 {.Body = Joined({Plain(611), {16, 60}, Plain(400)}), .Last_Block_Bytes = 100}},
        Run_Case{"Fill_Crosses_The_End",
                 {.Body = Joined({Plain(10), Plain(1100, 0)}), .Last_Block_Bytes = 50}},
        // More counted than the blocks hold: the fatal stop, in a run, at a DLE's count
        // byte, after a CR's line end.
        Run_Case{"Stop_In_A_Run", {.Body = Plain(1024), .Last_Block_Bytes = 700}},
        Run_Case{"Stop_At_A_Count_Byte",
                 {.Body = Joined({Plain(1023), {16}}), .Last_Block_Bytes = 513}},
        Run_Case{"Stop_After_A_Cr", {.Body = Joined({Plain(1023), {13}}), .Last_Block_Bytes = 513}},
        Run_Case{"Stop_In_Fill",
                 {.Body = Joined({Plain(10), Plain(1014, 0)}), .Last_Block_Bytes = 600}},
        // Output blocks that end inside an indentation, between CR and LF, at the last
        // byte of a source block.
        Run_Case{"Indent_Crosses_An_Output_Block",
                 {.Body = Joined({Plain(500), {16, 255}, Plain(600)})}},
        Run_Case{"Line_End_Crosses_An_Output_Block",
                 {.Body = Joined({Plain(511), {13}, Plain(600)})}},
        Run_Case{"Both_Blocks_End_Together", {.Body = Plain(1600)}},
        Run_Case{"Both_Blocks_End_At_A_Lone_Plain_Byte",
                 {.Body = Joined({{16, 32}, Plain(507), {13, 13, 'p'}, Plain(600)})}},
        // A write that fails: one more byte is taken, reading its block when it lies in the
        // next; the fatal stop still comes when that byte is past the file.
        Run_Case{"Failed_Write_At_A_Block_End", {.Body = Plain(1500), .Room = 0}},
        Run_Case{"Failed_Write_In_An_Indent",
                 {.Body = Joined({Plain(500), {16, 255}, Plain(600)}), .Room = 0}},
        Run_Case{"Failed_Write_At_A_Cr",
                 {.Body = Joined({Plain(511), {13}, Plain(600)}), .Room = 0}},
        Run_Case{"Failed_Write_Then_Stop",
                 {.Body = Plain(1024), .Last_Block_Bytes = 512 + 512, .Room = 512}},
        // A block that does not read: its line and its buffer's bytes where they come.
        Run_Case{"Unreadable_Block",
                 {.Body = Joined({Plain(700), {13, 16, 50}, Plain(900)}), .Unreadable_Block = 1}}),
    [](const testing::TestParamInfo<Run_Case>& info) { return std::string(info.param.Name); });

// Texts of every byte that matters at every place, cut off at any count, on a host disk
// that fills at any byte.
TEST(Text_Runs, Random_Texts) {
    std::mt19937 random(23);
    const uint8_t alphabet[] = {'a', 'b', ' ', 0x80, 0xFF, 9,  10, 12, 13,
                                13,  16,  16,  0,    0,    31, 32, 40};
    for (int round = 0; round < 300; ++round) {
        Text_Source source;
        const int blocks = 1 + static_cast<int>(random() % 4);
        while (source.Body.size() < static_cast<std::size_t>(blocks) * 512) {
            const uint8_t b = alphabet[random() % sizeof alphabet];
            const std::size_t repeat = random() % 4 == 0 ? random() % 700 : 1;
            source.Body.insert(source.Body.end(), repeat, b);
        }
        source.Body.resize(static_cast<std::size_t>(blocks) * 512);
        source.Last_Block_Bytes = static_cast<int>(random() % 700);
        if (random() % 2 == 0)
            source.Room = random() % (static_cast<std::size_t>(blocks) * 1100);
        SCOPED_TRACE(round);
        Expect_Same_As_A_Byte_At_A_Time(source);
        if (HasFatalFailure())
            return;
    }
}

}  // namespace
