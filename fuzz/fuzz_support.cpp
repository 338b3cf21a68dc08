#include "fuzz_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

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

}  // namespace

Split_Input Split(const uint8_t* data, std::size_t size) {
    Split_Input in;
    const std::size_t disk = std::min(size, Image_Bytes);
    in.Image.assign(data, data + disk);
    in.Image.resize(Image_Bytes, 0);
    if (size > Image_Bytes) {
        in.Tail =
            std::string_view(reinterpret_cast<const char*>(data) + Image_Bytes, size - Image_Bytes);
    }
    return in;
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

std::vector<uint8_t> Sandbox::Read(const std::string& name) const {
    std::ifstream in(Run_ + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Run::Run(const std::vector<uint8_t>& image, Sandbox& sandbox)
    : Run_Doubles(image), Emulated_Run({.Files = Files, .Input = Input, .Drive_A = &Disk}) {
    Files.Note_Changes(&sandbox.Changes());
}

}  // namespace fuzz
