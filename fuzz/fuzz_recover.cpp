// get-all --recover over any small volume, through the scripted front end and host files
// that note each change and take a picture of the live files' outputs when recovery begins
// (when it makes its folder recovered).
//   byte 0      bit 0: --raw (else --text); bit 1: --force (else --no-dates)
//   the rest    a volume file (logical order) of up to 32 blocks, padded to whole blocks,
//               read as a raw image (the formats that record sectors are other targets')
//
// Promises checked: nothing is changed outside the output directory; once recovery has
// begun nothing is changed outside recovered/, and the live files' outputs are at the end
// what they were then, byte for byte; nothing is left under a temporary name.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "fuzz_support.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t Block_Bytes = 512;
constexpr std::size_t Least_Blocks = 6, Most_Blocks = 32;

// The regular files directly in directory, with their bytes; temporaries too.
std::map<std::string, std::string> Files_In(const fs::path& directory) {
    std::map<std::string, std::string> files;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(directory, ignored)) {
        if (!entry.is_regular_file(ignored))
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files[entry.path().filename().string()] = bytes.str();
    }
    return files;
}

// The host files that see recovery begin: the first directory made for recovered/.
class Recovery_Watch : public platform::Faulty_Host_Files {
  public:
    explicit Recovery_Watch(fs::path output) : Output_(std::move(output)) {
        Note_Changes(&Changes);
    }
    int Make_Directory(const std::string& path) override {
        if (!Begun && path == (Output_ / "recovered").string()) {
            Begun = true;
            Changes_Before = Changes.size();
            Live_Then = Files_In(Output_);
        }
        return Faulty_Host_Files::Make_Directory(path);
    }
    std::vector<std::string> Changes;
    bool Begun = false;
    std::size_t Changes_Before = 0;
    std::map<std::string, std::string> Live_Then;

  private:
    fs::path Output_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint8_t flags = data[0];
    const std::size_t bytes = std::min(size - 1, Most_Blocks * Block_Bytes);
    std::string image(reinterpret_cast<const char*>(data + 1), bytes);
    image.resize(std::max((bytes + Block_Bytes - 1) / Block_Bytes, Least_Blocks) * Block_Bytes,
                 '\0');

    fuzz::Sandbox sandbox;
    const fs::path run = sandbox.Run_Directory();
    std::ofstream(run / "v.vol", std::ios::binary) << image;
    const fs::path out = run / "out";
    Recovery_Watch files(out);
    std::string args[] = {"psconv",
                          "get-all",
                          "--recover",
                          flags & 1 ? "--raw" : "--text",
                          flags & 2 ? "--force" : "--no-dates",
                          "--format",
                          "raw",
                          "v.vol",
                          "-C",
                          "out"};
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    std::ostringstream messages;
    cli::Run_Command(static_cast<int>(argv.size()), argv.data(),
                     {messages, messages, false, &files});
    files.Note_Changes(nullptr);

    const std::string inside = out.string() + "/";
    const std::string recovered = inside + "recovered";
    for (std::size_t i = 0; i < files.Changes.size(); ++i) {
        const std::string& path = files.Changes[i];
        // -C makes the directories above out/ that are missing: those there are only asked.
        if (inside.starts_with(path + "/"))
            continue;
        sandbox.Changes().push_back(path);
        if (!path.starts_with(inside))
            fuzz::Fail("get-all --recover changed " + path + ", outside its output directory");
        const bool in_recovered = path == recovered || path.starts_with(recovered + "/");
        if (files.Begun && i >= files.Changes_Before && !in_recovered)
            fuzz::Fail("recovery changed " + path + ", outside recovered/");
    }
    const auto live = Files_In(out);
    for (const auto& [name, content] : live) {
        if (name.starts_with("."))
            fuzz::Fail("a temporary is left: " + name);
    }
    for (const auto& [name, content] : Files_In(out / "recovered")) {
        if (name.starts_with("."))
            fuzz::Fail("a temporary is left: recovered/" + name);
    }
    if (files.Begun && live != files.Live_Then)
        fuzz::Fail("the live files' outputs changed while recovery ran");
    return 0;
}
