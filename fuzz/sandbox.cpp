#include "sandbox.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fail.h"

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

// The memory's run directory: under a parent of its own, as the host's is.
constexpr const char* Memory_Run = "/fuzz/run";

}  // namespace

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
    Files_.Note_Changes(&Changes_);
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

Memory_Sandbox::Memory_Sandbox() : Files_(Memory_Run) {
    Files_.Note_Changes(&Changes_);
    Files_.Keep_Bytes(false);
}

Memory_Sandbox::~Memory_Sandbox() {
    const std::string inside = std::string(Memory_Run) + "/";
    for (const std::string& path : Files_.Paths()) {
        if (!path.starts_with(inside) && !inside.starts_with(path == "/" ? path : path + "/"))
            Fail("written outside the run's directory: " + path);
    }
    for (const std::string& path : Changes_) {
        if (!path.starts_with(inside) || path.find("/../") != std::string::npos)
            Fail("written outside the run's directory: " + path);
    }
}

std::vector<std::string> Memory_Sandbox::File_Names() {
    std::vector<std::string> names, files;
    Files_.List(Memory_Run, names);
    for (const std::string& name : names) {
        if (Files_.File_Size(std::string(Memory_Run) + "/" + name))
            files.push_back(name);
    }
    return files;
}

std::optional<std::uintmax_t> Memory_Sandbox::File_Size(const std::string& name) {
    return Files_.File_Size(std::string(Memory_Run) + "/" + name);
}

void Memory_Sandbox::Remove(const std::string& name) {
    Files_.Remove(std::string(Memory_Run) + "/" + name);
}

}  // namespace fuzz
