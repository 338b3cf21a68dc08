#include "support/test_run.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace test_support {

Temp_Dir::Temp_Dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "psconv-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    Path_ = pattern;
}

Temp_Dir::~Temp_Dir() {
    std::error_code ignored;
    // Read-only files and directories must not stop the clean-up.
    for (auto& entry : std::filesystem::recursive_directory_iterator(Path_, ignored)) {
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(Path_, ignored);
}

Current_Directory_Guard::Current_Directory_Guard(const std::string& directory) {
    Previous_ = std::filesystem::current_path().string();
    std::filesystem::current_path(directory);
}

Current_Directory_Guard::~Current_Directory_Guard() {
    std::error_code ignored;
    std::filesystem::current_path(Previous_, ignored);
}

std::string Numbered_Name(std::string stem, int n) {
    stem += std::to_string(n);
    return stem;
}

std::vector<uint8_t> Read_Host_File(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write_Host_File(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

bool Host_File_Exists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

namespace {

const std::string Real_Volumes_Dir = std::string(PSCONV_SHARED_DIR) + "/realdisks";
const std::string Flux_Samples_Dir = std::string(PSCONV_SHARED_DIR) + "/flux";

std::string Missing_Shared_File(const std::string& dir, const std::string& what,
                                const std::string& file) {
    if (!std::filesystem::is_directory(dir))
        return "the folder of " + what + "s " + dir + " is missing";
    if (!std::filesystem::is_regular_file(dir + "/" + file))
        return "the " + what + " " + file + " is missing from " + dir;
    return "";
}

std::vector<uint8_t> Gunzipped(const std::string& path) {
    const std::string command = "gzip -dc '" + path + "'";
    std::vector<uint8_t> bytes;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return bytes;
    uint8_t chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    pclose(pipe);
    return bytes;
}

}  // namespace

std::string Missing_Real_Volume(const std::string& file) {
    return Missing_Shared_File(Real_Volumes_Dir, "real volume", file);
}

std::string Missing_Flux_Sample(const std::string& file) {
    return Missing_Shared_File(Flux_Samples_Dir, "flux sample", file);
}

std::vector<std::string> Unfinished_Files(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".") && name.find(".psconv-") != std::string::npos &&
            name != ".psconv-image")
            names.push_back(name);
    }
    return names;
}

std::vector<uint8_t> Unfinished_Output(const std::string& directory, const std::string& name) {
    for (const std::string& file : Unfinished_Files(directory)) {
        if (file.starts_with("." + name + ".psconv-"))
            return Read_Host_File(directory + "/" + file);
    }
    return {};
}

std::vector<uint8_t> Real_Volume(const std::string& file) {
    return Gunzipped(Real_Volumes_Dir + "/" + file);
}

std::vector<uint8_t> Flux_Sample(const std::string& file) {
    return Gunzipped(Flux_Samples_Dir + "/" + file);
}

Test_Run::Test_Run() : Emulated_Run({.Files = Files, .Input = Input, .Drive_A = &Disk}) {}

Test_Run::Test_Run(const builder::Volume_Builder& volume) : Test_Run() {
    Load(volume);
}

void Test_Run::Load(const builder::Volume_Builder& volume) {
    Disk = platform::Memory_Disk(volume.Raw_Image());
}

}  // namespace test_support
