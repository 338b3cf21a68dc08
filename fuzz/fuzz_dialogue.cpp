// The whole menu program over any volume with the input's sectors that fail, and with the
// answers and the host faults drawn from the tail of the input:
//   byte 0      host fault: 0 none, 1 disk full after byte 1 x 97 bytes, 2 creates fail
//               (byte 1 picks the error and how many succeed first), 3 every write fails
//   byte 1      its parameter
//   the rest    typed lines, split at line feeds, at most 200
// Typed lines lose \ / and : so that every DOS name typed is one of the run's directory:
// a file anywhere else can then only have come from a name stored on the disk.

#include <algorithm>
#include <cerrno>
#include <string>

#include "dialogue/dialogue.h"
#include "fuzz_support.h"

namespace {

constexpr int Max_Lines = 200;

uint8_t Byte(std::string_view s, std::size_t i) {
    return i < s.size() ? static_cast<uint8_t>(s[i]) : 0;
}

void Set_Host_Fault(platform::Faulty_Host_Files& files, uint8_t kind, uint8_t parameter) {
    static constexpr int Create_Errors[] = {ENOENT, EACCES, EMFILE, ENOSPC};
    switch (kind % 4) {
        case 1:
            files.Fill_After(std::size_t{parameter} * 97);
            break;
        case 2:
            files.Fail_Create(Create_Errors[parameter % 4], parameter / 4 % 4);
            break;
        case 3:
            files.Fail_Writes(EIO);
            break;
        default:
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Sandbox sandbox;
    fuzz::Run run(sandbox.Files());
    const fuzz::Volume_Input in = fuzz::Load_Volume(data, size, run.Disk);
    fuzz::Fail_Sectors(in.Faults, run.Disk);
    std::string_view tail = in.Tail;

    Set_Host_Fault(sandbox.Files(), Byte(tail, 0), Byte(tail, 1));
    tail = tail.substr(std::min<std::size_t>(tail.size(), 2));
    for (int lines = 0; !tail.empty() && lines < Max_Lines; ++lines) {
        const std::size_t end = tail.find('\n');
        std::string line(tail.substr(0, end));
        std::erase_if(line, [](char c) { return c == '\\' || c == '/' || c == ':'; });
        run.Input.Add(std::move(line));
        tail = end == std::string_view::npos ? std::string_view() : tail.substr(end + 1);
    }

    const int status = dialogue::Run_Menu_Program(run.Volume);
    if (status != 0 && status != 1)
        fuzz::Fail("exit status " + std::to_string(status));
    return 0;
}
