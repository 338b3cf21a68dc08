// Writes the seed corpus of the flux and bitstream readers' fuzz targets: small images made
// by the test encoders' writers, of short tracks (two sectors of 128 bytes) so that an
// input stays a few KB, sound and with the quirks and damage the readers take.
//   make_image_seeds DIRECTORY   writes DIRECTORY/{scp,kryoflux,hfe,woz}/NAME

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "decode/pll.h"
#include "encoders/hfe_writer.h"
#include "encoders/kryoflux_writer.h"
#include "encoders/scp_writer.h"
#include "encoders/woz_writer.h"

namespace {

encoders::Cells Short_Mfm(int cylinder, int head) {
    encoders::Mfm_Track track;
    track.Track_Cells = 0;
    track.Gap3_Bytes = 8;
    for (uint8_t id = 1; id <= 2; ++id) {
        track.Sectors.push_back(
            {.Address = {static_cast<uint8_t>(cylinder), static_cast<uint8_t>(head), id, 0},
             .Bytes = std::vector<uint8_t>(128, static_cast<uint8_t>(id * 37))});
    }
    track.Sectors[1].Deleted = true;
    return encoders::Encode_Mfm_Track(track);
}

encoders::Cells Short_Gcr(int t) {
    encoders::Gcr_Track track;
    track.Track = static_cast<uint8_t>(t);
    track.Gap1_Syncs = 8;
    for (uint8_t p = 0; p < 2; ++p)
        track.Sectors.push_back({.Physical = p});
    return encoders::Encode_Gcr_Track(track);
}

std::vector<encoders::Track_Flux> Short_Flux(double tick_ns, int revolutions) {
    std::vector<encoders::Track_Flux> tracks;
    for (int h = 0; h < 2; ++h) {
        const std::vector<encoders::Cells> cells(static_cast<std::size_t>(revolutions),
                                                 Short_Mfm(0, h));
        tracks.push_back({0, h, encoders::Flux_Of(cells, {.Tick_Ns = tick_ns, .Jitter = 0.04})});
    }
    return tracks;
}

void Write(const std::filesystem::path& dir, const std::string& name,
           const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_image_seeds DIRECTORY\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const auto scp = Short_Flux(25, 1);
    Write(root / "scp", "sound", encoders::Write_Scp(scp, {.Table_Entries = 2}));
    Write(root / "scp", "not-cued",
          encoders::Write_Scp({scp[1]}, {.Flags = 0, .Table_Entries = 2, .Partial_First = true}));
    Write(root / "scp", "legacy",
          encoders::Write_Scp({scp[0]}, {.Heads = 1, .Legacy_Numbers = true, .Table_Entries = 1}));
    const auto kf = Short_Flux(1e9 / encoders::Kryoflux_Sample_Hz, 1);
    Write(root / "kryoflux", "sound", encoders::Write_Stream(kf[0], {.Leading_Flux = false}));
    Write(
        root / "kryoflux", "lost",
        encoders::Write_Stream(
            kf[0], {.Lost_After = 2000, .Lost_Bytes = 3, .End_Result = 1, .Leading_Flux = false}));
    const std::vector<std::array<encoders::Cells, 2>> cylinders = {
        {Short_Mfm(0, 0), Short_Mfm(0, 1)}};
    Write(root / "hfe", "version-1", encoders::Write_Hfe(cylinders));
    Write(root / "hfe", "version-3",
          encoders::Write_Hfe(cylinders, {.Version = 3, .Weak = {{0, 0, 300, 2}}}));
    const std::vector<encoders::Cells> apple = {Short_Gcr(0), Short_Gcr(1)};
    Write(root / "woz", "version-1", encoders::Write_Woz(apple, {.Version = 1}));
    Write(root / "woz", "version-2", encoders::Write_Woz(apple));
    const auto flux = encoders::Flux_Of(
        {apple[1]}, {.Cell_Ns = decode::Gcr_Cell_Ns, .Tick_Ns = 125, .Jitter = 0.04});
    Write(root / "woz", "flux",
          encoders::Write_Woz(apple, {.Flux_Tracks = {{}, encoders::Woz_Flux(flux[0])}}));
    return 0;
}
