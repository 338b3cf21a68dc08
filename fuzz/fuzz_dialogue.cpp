// The whole menu program over any volume, with the answers, the disk faults and the host
// faults drawn from the tail of the input:
//   byte 0      host fault: 0 none, 1 disk full after byte 1 x 97 bytes, 2 creates fail
//               (byte 1 picks the error and how many succeed first), 3 every write fails
//   byte 1      its parameter
//   byte 2      disk faults that follow, at most 4, each 4 bytes: block (2 bytes, taken
//               modulo 640), BIOS status (0 taken as 10h), times (0 for ever)
//   the rest    typed lines, split at line feeds, at most 200
// Typed lines lose \ / and : so that every DOS name typed is one of the run's directory:
// a file anywhere else can then only have come from a name stored on the disk.

#include <cerrno>
#include <string>

#include "dialogue/dialogue.h"
#include "fuzz_support.h"
#include "volume_builder.h"

namespace {

constexpr int Max_Lines = 200;
constexpr int Max_Disk_Faults = 4;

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
    fuzz::Split_Input in = fuzz::Split(data, size);
    fuzz::Sandbox sandbox;
    fuzz::Run run(in.Image, sandbox);
    std::string_view tail = in.Tail;

    Set_Host_Fault(run.Files, Byte(tail, 0), Byte(tail, 1));
    const int faults = Byte(tail, 2) % (Max_Disk_Faults + 1);
    std::size_t at = 3;
    for (int i = 0; i < faults; ++i, at += 4) {
        const int block = (Byte(tail, at) | Byte(tail, at + 1) << 8) % builder::Volume_Blocks;
        const builder::Physical_Sector p = builder::Block_To_Sector(block);
        const int times = Byte(tail, at + 3);
        const uint8_t status = Byte(tail, at + 2) != 0 ? Byte(tail, at + 2) : 0x10;
        run.Disk.Fail(p.Track, p.Head, p.Sector, status, times == 0 ? -1 : times);
    }

    tail = at < tail.size() ? tail.substr(at) : std::string_view();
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
