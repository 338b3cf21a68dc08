// The decoders over a whole PC floppy captured as flux: 2 x 40 tracks of three revolutions
// each, made by the test encoders from the batch volume (every block in use) and kept as
// SCP keeps its flux (16-bit big-endian), then turned back into sectors (PLL, MFM, the
// merge and the track's oddities) as a flux image's reader will. measure_decode.sh runs it under
// callgrind, counting only Decode_Track, and divides by the transitions it prints.
//   bench_decode clean|360|damaged

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench_volumes.h"
#include "decode/merge.h"
#include "decode/mfm.h"
#include "decode/pll.h"
#include "decode/track_findings.h"
#include "encoders/flux_synth.h"
#include "encoders/mfm_encoder.h"

namespace {

constexpr int Revolutions = 3;

struct Scenario {
    const char* Name;
    encoders::Flux_Options Flux;
    bool Damaged;
};

constexpr Scenario Scenarios[] = {
    {"clean", {.Jitter = 0.03}, false},
    {"360", {.Rpm = 360, .Jitter = 0.03}, false},
    // A worn disk in a drive whose speed swings: more jitter, on every track a sector that
    // reads on one revolution only and one that never reads, and a scratch on some tracks.
    {"damaged", {.Jitter = 0.07, .Wobble = 0.04, .Wobble_Turns = 2}, true},
};

struct Tally {
    uint64_t Transitions = 0;
    int Readable = 0, Recovered = 0, Unreadable = 0, Findings = 0;
};

// What a flux image's reader keeps for a track: nothing grows with the track's flux.
struct Track_Work {
    std::vector<uint8_t> Cells[Revolutions];
    std::unique_ptr<decode::Track_Read[]> Reads =
        std::make_unique<decode::Track_Read[]>(Revolutions);
    decode::Merged_Track Merged;
    decode::Track_Findings Findings;
    Track_Work() {
        for (auto& c : Cells)
            c.resize(decode::Revolution_Bytes);
    }
};

[[gnu::noinline]] void Decode_Track(const std::vector<std::vector<uint8_t>>& flux, double tick_ns,
                                    uint64_t revolution_ns, int cylinder, int head,
                                    Track_Work& work, Tally& tally) {
    decode::Pll pll(decode::Mfm_Cell_For_Revolution(revolution_ns), tick_ns);
    for (int r = 0; r < Revolutions; ++r) {
        const decode::Cells_Read cells = pll.Decode_Big_Endian_16(flux[r], work.Cells[r]);
        decode::Decode_Mfm({work.Cells[r], cells.Cell_Count, false}, work.Reads[r]);
    }
    const std::span<const decode::Track_Read> reads(work.Reads.get(), Revolutions);
    decode::Merge_Reads(reads, work.Merged);
    decode::Find_Track_Oddities(
        reads, work.Merged,
        decode::Pc_Floppy_Track(static_cast<uint8_t>(cylinder), static_cast<uint8_t>(head)),
        work.Findings);
    for (const decode::Merged_Sector& m : work.Merged.All()) {
        tally.Readable += m.Readable();
        tally.Recovered += m.Outcome == decode::Sector_Outcome::Recovered;
        tally.Unreadable += !m.Readable();
    }
    tally.Findings += work.Findings.Count;
}

}  // namespace

int main(int argc, char** argv) {
    const Scenario* scenario = nullptr;
    for (const Scenario& s : Scenarios)
        if (argc == 2 && std::strcmp(argv[1], s.Name) == 0)
            scenario = &s;
    if (scenario == nullptr) {
        std::fprintf(stderr, "usage: bench_decode clean|360|damaged\n");
        return 2;
    }
    const std::vector<uint8_t> image = bench::Batch_Volume().Raw_Image();
    const encoders::Flux_Options& flux_options = scenario->Flux;
    const uint64_t revolution_ns = static_cast<uint64_t>(200e6 * 300 / flux_options.Rpm);
    Track_Work work;
    Tally tally;
    for (int cylinder = 0; cylinder < 40; ++cylinder) {
        for (int head = 0; head < 2; ++head) {
            encoders::Mfm_Track track = encoders::Pc_Floppy_Track(image, cylinder, head);
            if (scenario->Damaged) {
                track.Sectors[(cylinder + head) % 8].Weak_Revolutions = 0b011;
                track.Sectors[(cylinder + head + 3) % 8].Weak_Revolutions = 0b111;
                track.Sectors[(cylinder + 5) % 8].Dropout = cylinder % 4 == 0;
            }
            std::vector<encoders::Cells> cells;
            for (int r = 0; r < Revolutions; ++r)
                cells.push_back(encoders::Encode_Mfm_Track(track, r));
            encoders::Flux_Options options = flux_options;
            options.Seed = static_cast<uint32_t>(cylinder * 2 + head + 1);
            std::vector<std::vector<uint8_t>> flux;
            for (const auto& revolution : encoders::Flux_Of(cells, options)) {
                tally.Transitions += revolution.size();
                flux.push_back(encoders::Big_Endian_16(revolution));
            }
            Decode_Track(flux, options.Tick_Ns, revolution_ns, cylinder, head, work, tally);
        }
    }
    const size_t working_set = sizeof(decode::Pll) + Revolutions * decode::Revolution_Bytes +
                               Revolutions * sizeof(decode::Track_Read) +
                               sizeof(decode::Merged_Track) + sizeof(decode::Track_Findings);
    std::printf(
        "%s: %llu transitions, %d sectors readable (%d recovered), %d not, %d findings, "
        "%zu bytes of decoding state\n",
        scenario->Name, static_cast<unsigned long long>(tally.Transitions), tally.Readable,
        tally.Recovered, tally.Unreadable, tally.Findings, working_set);
    return 0;
}
