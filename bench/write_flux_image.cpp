// bench_flux_image: writes the SCP file that bench/measure_flux_image.sh reads with psconv:
// the batch volume (every block in use) as a whole PC floppy's flux, 2 x 40 tracks of three
// revolutions, captured in a 300 rpm drive, in a 360 rpm one, or worn (more jitter, a
// wobbling drive, on every track a sector good on one revolution only and one never good,
// a scratch on some); prints the flux transitions it holds.
//   bench_flux_image clean|360|damaged OUT.scp
#include <cstdio>
#include <cstring>
#include <fstream>

#include "bench_volumes.h"
#include "encoders/scp_writer.h"

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "clean") != 0 && std::strcmp(argv[1], "360") != 0 &&
                      std::strcmp(argv[1], "damaged") != 0)) {
        std::fputs("usage: bench_flux_image clean|360|damaged OUT.scp\n", stderr);
        return 2;
    }
    const std::string scenario = argv[1];
    encoders::Disk_Flux_Options o{.Flux = {.Jitter = 0.03}, .Revolutions = 3};
    if (scenario == "360")
        o.Flux.Rpm = 360;
    if (scenario == "damaged") {
        o.Flux = {.Jitter = 0.07, .Wobble = 0.04, .Wobble_Turns = 2};
        o.Damage = [](int cylinder, int head, encoders::Mfm_Track& track) {
            track.Sectors[(cylinder + head) % 8].Weak_Revolutions = 0b011;
            track.Sectors[(cylinder + head + 3) % 8].Weak_Revolutions = 0b111;
            track.Sectors[(cylinder + 5) % 8].Dropout = cylinder % 4 == 0;
        };
    }
    const std::vector<uint8_t> raw = bench::Batch_Volume().Raw_Image();
    const std::vector<encoders::Track_Flux> flux = encoders::Pc_Floppy_Flux(raw, o);
    uint64_t transitions = 0;
    for (const encoders::Track_Flux& track : flux)
        for (const auto& revolution : track.Revolutions)
            transitions += revolution.size();
    const std::vector<uint8_t> scp = encoders::Write_Scp(flux);
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(scp.data()), static_cast<std::streamsize>(scp.size()));
    if (!out) {
        std::fprintf(stderr, "bench_flux_image: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%llu\n", static_cast<unsigned long long>(transitions));
    return 0;
}
