// Writes the seed corpus of the decoders' fuzz targets: short tracks made by the test
// encoders, sound and with the faults the decoders report, as bitstreams and as flux.
//   make_decode_seeds DIRECTORY   writes DIRECTORY/{mfm,gcr,flux}/NAME

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "encoders/flux_synth.h"
#include "encoders/gcr_encoder.h"
#include "encoders/mfm_encoder.h"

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

void Write(const std::filesystem::path& dir, const std::string& name, uint8_t head,
           const std::vector<uint8_t>& body, int copies = 1, int second = -1) {
    std::vector<uint8_t> bytes{head};
    if (second >= 0)
        bytes.push_back(static_cast<uint8_t>(second));
    for (int i = 0; i < copies; ++i)
        bytes.insert(bytes.end(), body.begin(), body.end());
    std::filesystem::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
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
    return 0;
}
