#include "fuzz_support.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "convert/data_file.h"
#include "convert/text.h"
#include "volume/directory.h"
#include "volume_builder.h"

namespace fuzz {

namespace {

// The volume's blocks where the p-System's mapping puts them on the floppy.
class Disk_Blocks final : public Block_Sink {
  public:
    explicit Disk_Blocks(platform::Memory_Disk& disk) : Disk_(disk) {}
    uint8_t* Block(int block) override {
        const builder::Physical_Sector p = builder::Block_To_Sector(block);
        return Disk_.Sector(p.Track, p.Head, p.Sector);
    }

  private:
    platform::Memory_Disk& Disk_;
};

}  // namespace

platform::Memory_Disk& Process_Disk() {
    static platform::Memory_Disk disk;
    return disk;
}

Volume_Input Load_Volume(const uint8_t* data, std::size_t size, platform::Memory_Disk& disk) {
    disk.Reset();
    Volume_Input in;
    Disk_Blocks blocks(disk);
    in.Tail = Expand_Volume(std::string_view(reinterpret_cast<const char*>(data), size), blocks,
                            in.Faults);
    return in;
}

void Fail_Sectors(const Block_Faults& faults, platform::Memory_Disk& disk) {
    for (int f = 0; f < faults.Count; ++f) {
        const Block_Fault& fault = faults.Faults[static_cast<std::size_t>(f)];
        const builder::Physical_Sector p = builder::Block_To_Sector(fault.Block);
        disk.Fail(p.Track, p.Head, p.Sector, fault.Status, fault.Times);
    }
}

void Convert_Entry(Memory_Sandbox& sandbox, volume::Volume& v, uint16_t index, bool is_data) {
    const std::string name = (is_data ? "D" : "T") + std::to_string(index);
    const units::LString<80> dos_name(name);
    bool stopped = false;
    try {
        if (is_data)
            convert::Convert_Data_File(v, dos_name, index);
        else
            convert::Convert_Text_File(v, dos_name, index);
    } catch (const volume::Fatal_Stop& stop) {
        if (stop.Exit_Status != 1)
            Fail("the fatal stop's status is not 1");
        stopped = true;
    }
    for (const std::string& left : sandbox.File_Names()) {
        if (left != name)
            Fail("converting " + name + " left " + left);
    }
    const std::optional<std::uintmax_t> bytes = sandbox.File_Size(name);
    if (stopped && bytes)
        Fail("the fatal stop left " + name);
    if (is_data && bytes && (*bytes < 512 || *bytes % 512 != 0))
        Fail(name + " is " + std::to_string(*bytes) + " bytes");
    sandbox.Remove(name);
}

void Convert_Both_Ways(Memory_Sandbox& sandbox, volume::Volume& v, uint16_t index) {
    Convert_Entry(sandbox, v, index, false);
    Convert_Entry(sandbox, v, index, true);
}

bool Conversion_Budget::Take(const volume::Volume& v, uint16_t index) {
    const volume::Directory_Entry e = volume::Entry(v, index);
    const int claimed = std::max(0, e.End_Block - e.First_Block);
    if (!First_ && (Entries_Left_ == 0 || claimed > Blocks_Left_))
        return false;
    First_ = false;
    Entries_Left_ = std::max(0, Entries_Left_ - 1);
    Blocks_Left_ -= std::min(claimed, Blocks_Left_);
    return true;
}

Run::Run(platform::Host_Files& files, platform::Line_Source* input)
    : Emulated_Run({.Files = files, .Input = input ? *input : Input, .Drive_A = &Disk}) {}

}  // namespace fuzz
