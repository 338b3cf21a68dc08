// Writes the seed corpus of the decoders' fuzz targets and of the flux and bitstream readers':
// short tracks made by the test encoders, sound and with the faults the decoders report, as
// bitstreams and as flux, and small images of them by the test encoders' writers.
//   make_decode_seeds DIRECTORY   writes DIRECTORY/fuzz_{mfm,gcr,flux,scp,kryoflux,hfe,woz}/NAME

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "decode/pll.h"
#include "encoders/flux_synth.h"
#include "encoders/gcr_encoder.h"
#include "encoders/hfe_writer.h"
#include "encoders/kryoflux_writer.h"
#include "encoders/mfm_encoder.h"
#include "encoders/scp_writer.h"
#include "encoders/woz_writer.h"

namespace {

// Three sectors of 256 bytes, no gaps past them: a track of a few thousand cells.
encoders::Mfm_Track Short_Mfm_Track(void (*damage)(encoders::Mfm_Track&)) {
    encoders::Mfm_Track track;
    track.Track_Cells = 0;
    track.Gap3_Bytes = 20;
    for (uint8_t id = 1; id <= 3; ++id) {
        track.Sectors.push_back(
            {.Address = {1, 0, id, 1},
             .Bytes = std::vector<uint8_t>(256, static_cast<uint8_t>(id * 37))});
    }
    damage(track);
    return track;
}

encoders::Gcr_Track Short_Gcr_Track(bool thirteen_sector) {
    encoders::Gcr_Track track;
    track.Track = 1;
    track.Thirteen_Sector = thirteen_sector;
    track.Gap1_Syncs = 8;
    for (uint8_t p = 0; p < 3; ++p) {
        encoders::Gcr_Sector s{.Physical = p};
        s.Bytes.fill(static_cast<uint8_t>(p * 51));
        track.Sectors.push_back(s);
    }
    track.Sectors[1].Bad_Data_Checksum = true;
    return track;
}

void Write_File(const std::filesystem::path& dir, const std::string& name,
                const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

void Write(const std::filesystem::path& dir, const std::string& name, uint8_t head,
           const std::vector<uint8_t>& body, int copies = 1, int second = -1) {
    std::vector<uint8_t> bytes{head};
    if (second >= 0)
        bytes.push_back(static_cast<uint8_t>(second));
    for (int i = 0; i < copies; ++i)
        bytes.insert(bytes.end(), body.begin(), body.end());
    Write_File(dir, name, bytes);
}

// The flux and bitstream readers' seeds: small images of short tracks (two sectors of 128
// bytes), so that an input stays a few KB, sound and with the quirks and damage the readers
// take.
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

void Write_Image_Seeds(const std::filesystem::path& root) {
    const auto scp = Short_Flux(25, 1);
    Write_File(root / "fuzz_scp", "sound", encoders::Write_Scp(scp, {.Table_Entries = 2}));
    Write_File(
        root / "fuzz_scp", "not-cued",
        encoders::Write_Scp({scp[1]}, {.Flags = 0, .Table_Entries = 2, .Partial_First = true}));
    Write_File(
        root / "fuzz_scp", "legacy",
        encoders::Write_Scp({scp[0]}, {.Heads = 1, .Legacy_Numbers = true, .Table_Entries = 1}));
    const auto kf = Short_Flux(1e9 / encoders::Kryoflux_Sample_Hz, 1);
    Write_File(root / "fuzz_kryoflux", "sound",
               encoders::Write_Stream(kf[0], {.Leading_Flux = false}));
    Write_File(
        root / "fuzz_kryoflux", "lost",
        encoders::Write_Stream(
            kf[0], {.Lost_After = 2000, .Lost_Bytes = 3, .End_Result = 1, .Leading_Flux = false}));
    const std::vector<std::array<encoders::Cells, 2>> cylinders = {
        {Short_Mfm(0, 0), Short_Mfm(0, 1)}};
    Write_File(root / "fuzz_hfe", "version-1", encoders::Write_Hfe(cylinders));
    Write_File(root / "fuzz_hfe", "version-3",
               encoders::Write_Hfe(cylinders, {.Version = 3, .Weak = {{0, 0, 300, 2}}}));
    const std::vector<encoders::Cells> apple = {Short_Gcr(0), Short_Gcr(1)};
    Write_File(root / "fuzz_woz", "version-1", encoders::Write_Woz(apple, {.Version = 1}));
    Write_File(root / "fuzz_woz", "version-2", encoders::Write_Woz(apple));
    const auto flux = encoders::Flux_Of(
        {apple[1]}, {.Cell_Ns = decode::Gcr_Cell_Ns, .Tick_Ns = 125, .Jitter = 0.04});
    Write_File(root / "fuzz_woz", "flux",
               encoders::Write_Woz(apple, {.Flux_Tracks = {{}, encoders::Woz_Flux(flux[0])}}));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_decode_seeds DIRECTORY\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const struct {
        const char* Name;
        void (*Damage)(encoders::Mfm_Track&);
    } mfm[] = {
        {"sound", [](encoders::Mfm_Track&) {}},
        {"faults",
         [](encoders::Mfm_Track& t) {
             t.Sectors[0].Bad_Data_Crc = true;
             t.Sectors[1].No_Id = true;
             t.Sectors[2].Deleted = true;
         }},
        {"sizes", [](encoders::Mfm_Track& t) { t.Sectors[1].Address.Size_Code = 6; }},
    };
    for (const auto& m : mfm) {
        const encoders::Cells cells = encoders::Encode_Mfm_Track(Short_Mfm_Track(m.Damage));
        Write(root / "fuzz_mfm", std::string(m.Name) + "-revolution", 0x00, cells.Bytes);
        Write(root / "fuzz_mfm", std::string(m.Name) + "-circular-3", 0x05, cells.Bytes, 3);
        const auto flux = encoders::Flux_Of({cells}, {.Jitter = 0.05});
        Write(root / "fuzz_flux", std::string(m.Name) + "-mfm", 0x00,
              encoders::Big_Endian_16(flux[0]), 1, 0);
    }
    for (bool thirteen : {false, true}) {
        const std::string name = thirteen ? "thirteen-sector" : "sixteen-sector";
        const encoders::Cells cells = encoders::Encode_Gcr_Track(Short_Gcr_Track(thirteen));
        Write(root / "fuzz_gcr", name + "-circular", 0x01, cells.Bytes);
        Write(root / "fuzz_gcr", name + "-revolutions-2", 0x02, cells.Bytes, 2);
        const auto flux = encoders::Flux_Of(
            {cells}, {.Cell_Ns = decode::Gcr_Cell_Ns, .Tick_Ns = 125, .Jitter = 0.05});
        Write(root / "fuzz_flux", name + "-gcr", 0x22, encoders::Big_Endian_16(flux[0]), 1, 0);
    }
    Write_Image_Seeds(root);
    return 0;
}
