// The health check of any volume with the input's sectors that fail, and the report in one
// of its forms, as the byte after the volume says: 0 text, 1 the map, 2 JSON (modulo 3).
// Each form costs about what the check does: one form an input lets the fuzzer try about
// twice the inputs it would writing all three, and each form is still tried as often.

#include <sstream>

#include "cli/check_report.h"
#include "fuzz_support.h"
#include "volume/health_check.h"

namespace {

// The report names only blocks of the volume and entries of the directory, and its JSON is
// pure ASCII.
void Check_Health(volume::Volume& v, uint8_t form) {
    const volume::Health_Report r = volume::Check_Volume(v);
    const auto blocks = static_cast<std::size_t>(r.Usage.Layout.Blocks);
    if (r.Usage.Owner.size() != blocks || r.Files.size() > volume::Directory_Buffer::Max_Files)
        fuzz::Fail("a report of the wrong size");
    for (const auto& s : r.Unreadable) {
        if (s.Block < 0 || static_cast<std::size_t>(s.Block) >= blocks)
            fuzz::Fail("an unreadable block outside the volume");
    }
    for (const auto& p : r.Problems) {
        if (p.Entry > r.Files.size() || p.Other > r.Files.size())
            fuzz::Fail("a problem of no entry");
    }
    std::ostringstream text;
    switch (form % 3) {
        case 0:
            cli::Write_Check_Text(text, "image", v, r, "");
            break;
        case 1:
            cli::Write_Check_Map(text, v, r, true);
            break;
        default:
            for (unsigned char c : cli::Check_Json("image", v, r, "")) {
                if (c >= 0x80 || (c < 0x20 && c != '\n'))
                    fuzz::Fail("the JSON holds a byte that is not printable ASCII");
            }
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Memory_Sandbox sandbox;
    fuzz::Run run(sandbox.Files());
    const fuzz::Volume_Input in = fuzz::Load_Volume(data, size, run.Disk);
    fuzz::Fail_Sectors(in.Faults, run.Disk);
    run.Volume.Disk.Source_Drive = 0;
    Check_Health(run.Volume, in.Tail.empty() ? 0 : static_cast<uint8_t>(in.Tail[0]));
    return 0;
}
