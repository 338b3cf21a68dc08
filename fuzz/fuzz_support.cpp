#include "fuzz_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "convert/data_file.h"
#include "convert/text.h"
#include "volume_builder.h"

namespace fuzz {

namespace fs = std::filesystem;

namespace {

// Never freed, so that the exit handler that removes it can still name it.
const std::string& Parent() {
    static const std::string* parent = [] {
        std::string pattern = (fs::temp_directory_path() / "psconv-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            Fail("cannot make the fuzz directory");
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(Parent(), ignored);
        });
        return new std::string(pattern);
    }();
    return *parent;
}

std::vector<std::string> Names_In(const std::string& directory) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(directory, ignored))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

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

Sandbox::Sandbox() {
    Run_ = Parent() + "/run";
    std::error_code error;
    fs::remove_all(Run_, error);
    if (!fs::create_directory(Run_, error))
        Fail("cannot make " + Run_);
    fs::current_path(Run_, error);
    if (error)
        Fail("cannot enter " + Run_);
    // As the DOS services will spell it (from the current directory), links resolved.
    Run_ = fs::current_path(error).string();
}

Sandbox::~Sandbox() {
    std::error_code ignored;
    fs::current_path(Parent(), ignored);
    const std::vector<std::string> parent = Names_In(Parent());
    if (parent != std::vector<std::string>{"run"}) {
        std::string extra;
        for (const auto& name : parent)
            extra += " [" + name + "]";
        Fail("written outside the run's directory:" + extra);
    }
    for (const std::string& path : Changes_) {
        if (!path.starts_with(Run_ + "/") || path.find("/../") != std::string::npos)
            Fail("written outside the run's directory: " + path);
    }
    fs::remove_all(Run_, ignored);
}

std::vector<std::string> Sandbox::Files() const {
    std::vector<std::string> files;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(Run_, ignored)) {
        if (entry.is_regular_file(ignored))
            files.push_back(entry.path().filename().string());
    }
    return files;
}

std::optional<std::uintmax_t> Sandbox::File_Size(const std::string& name) const {
    struct stat status {};
    if (::lstat((Run_ + "/" + name).c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return static_cast<std::uintmax_t>(status.st_size);
}

void Sandbox::Remove(const std::string& name) const {
    ::unlink((Run_ + "/" + name).c_str());
}

void Convert_Entry(Sandbox& sandbox, volume::Volume& v, uint16_t index, bool is_data) {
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
    const std::optional<std::uintmax_t> bytes = sandbox.File_Size(name);
    if (stopped && bytes)
        Fail("the fatal stop left " + name);
    if (is_data && bytes && (*bytes < 512 || *bytes % 512 != 0))
        Fail(name + " is " + std::to_string(*bytes) + " bytes");
    sandbox.Remove(name);
}

Run::Run(Sandbox& sandbox, platform::Line_Source* input)
    : Emulated_Run({.Files = Files, .Input = input ? *input : Input, .Drive_A = &Disk}) {
    Files.Note_Changes(&sandbox.Changes());
}

}  // namespace fuzz
