// KryoFlux stream files: the codes (flux of one, two or three bytes, overflows, no-ops) and
// the out-of-band blocks (StreamInfo, Index, StreamEnd, KFInfo, the end of the file), the
// stream positions checked, the revolutions cut at the index pulses. The facts and their
// sources: flux-formats-notes.md ("KryoFlux").
#include "image/kryoflux_stream.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "image/file_bytes.h"

namespace image {

namespace {

enum Code : uint8_t {
    Nop_1 = 0x08,
    Nop_2 = 0x09,
    Nop_3 = 0x0A,
    Overflow_16 = 0x0B,
    Flux_3 = 0x0C,
    Out_Of_Band = 0x0D
};
enum Block : uint8_t {
    Stream_Info = 1,
    Index = 2,
    Stream_End = 3,
    Kf_Info = 4,
    End_Of_File = 0x0D
};

struct Index_Pulse {
    uint64_t Position = 0;        // the stream position of the flux whose interval holds it
    uint32_t Sample_Counter = 0;  // ticks from the transition before it
};

// A value of KFInfo's text ("..., sck=24027428.5714285, ick=3003428.5714285625"), or 0.
double Info_Value(std::string_view text, std::string_view key) {
    for (std::size_t at = text.find(key); at != std::string_view::npos;
         at = text.find(key, at + 1)) {
        if (at != 0 && text[at - 1] != ' ' && text[at - 1] != ',')
            continue;
        const std::string value(text.substr(at + key.size(), 32));
        return std::strtod(value.c_str(), nullptr);
    }
    return 0;
}

std::string Position_Fault(const char* block, uint32_t stated, uint64_t counted) {
    return std::string("its ") + block + " block gives stream position " + std::to_string(stated) +
           ", but " + std::to_string(counted) +
           " bytes of stream came before it: bytes were lost between the board and the file";
}

// The walk over the codes, shared by the reader and the detection.
struct Walk {
    std::span<const uint8_t> Bytes;
    std::size_t At = 0;
    uint64_t Position = 0;  // bytes of stream (not of blocks) so far
    bool Broken = false;    // a block cut short, or of a kind no stream holds
    bool Ended = false;     // the end-of-file block

    // The next code's step: a flux value (its ticks, Ovl16s added), or a block at At.
    template <typename On_Flux, typename On_Block>
    void Run(On_Flux on_flux, On_Block on_block) {
        // Overflows before the next flux, kept below 2^32 - 2^16 so that a flux adds to it.
        uint32_t pending = 0;
        const std::size_t size = Bytes.size();
        while (At < size) {
            const uint8_t code = Bytes[At];
            // Flux1, the code of most flux, first and alone.
            if (code > Out_Of_Band) {
                on_flux(pending + code);
                pending = 0;
                ++Position;
                ++At;
                continue;
            }
            if (code == Out_Of_Band) {
                if (!Within(Bytes, At, 4)) {
                    Broken = true;
                    return;
                }
                const uint8_t type = Bytes[At + 1];
                if (type == End_Of_File) {
                    Ended = true;
                    return;
                }
                const std::size_t length = Le_16(Bytes, At + 2);
                if (type < Stream_Info || type > Kf_Info || !Within(Bytes, At + 4, length)) {
                    Broken = true;
                    return;
                }
                on_block(type, Bytes.subspan(At + 4, length));
                At += 4 + length;
                continue;
            }
            const std::size_t length = Code_Bytes[code];
            if (length > size - At) {
                Broken = true;
                return;
            }
            Position += length;
            At += length;
            if (code == Overflow_16) {
                // An endless run of them is one long gap, not a number past any clock.
                if (pending < Most_Pending)
                    pending += 0x10000;
                continue;
            }
            if (code >= Nop_1 && code != Flux_3)  // Nop1 to Nop3
                continue;
            const uint32_t value = code == Flux_3 ? uint32_t{Bytes[At - 2]} << 8 | Bytes[At - 1]
                                                  : uint32_t{code} << 8 | Bytes[At - 1];
            on_flux(pending + value);
            pending = 0;
        }
    }
    static constexpr uint32_t Most_Pending = UINT32_MAX - 0x1FFFF;

    // The bytes of each code below the out-of-band block's: Flux2 (0x00-0x07), Nop1 to
    // Nop3, Ovl16, Flux3.
    static constexpr uint8_t Code_Bytes[Out_Of_Band] = {2, 2, 2, 2, 2, 2, 2, 2, 1, 2, 3, 1, 3};
};

}  // namespace

bool Is_Kryoflux_Stream(const uint8_t* content, std::size_t length, uint64_t) {
    if (length < 4 || content[0] != Out_Of_Band || content[1] < Stream_Info || content[1] > Kf_Info)
        return false;
    Walk walk{{content, length}};
    walk.Run([](uint32_t) {}, [](uint8_t, std::span<const uint8_t>) {});
    return !walk.Broken;
}

void Read_Kryoflux_Stream(std::span<const uint8_t> stream, Track_Capture& capture) {
    std::vector<uint32_t>& flux = capture.Interval_Store;
    std::vector<uint32_t> ends;  // the stream position after each flux value
    // No more flux than bytes: no growing on the way.
    flux.reserve(stream.size());
    ends.reserve(stream.size());
    std::vector<Index_Pulse> pulses;
    double sample_hz = Kryoflux_Sample_Hz;
    int64_t lost = 0;  // the bytes of stream the last position that disagreed says were lost
    Walk walk{stream};
    walk.Run(
        [&](uint32_t ticks) {
            flux.push_back(ticks);
            ends.push_back(static_cast<uint32_t>(walk.Position));
        },
        [&](uint8_t type, std::span<const uint8_t> block) {
            switch (type) {
                case Stream_Info:
                case Stream_End:
                    // Told once for each loss: the positions after one all disagree by it.
                    if (block.size() >= 4 && static_cast<int64_t>(Le_32(block, 0)) -
                                                     static_cast<int64_t>(walk.Position) !=
                                                 lost) {
                        lost = static_cast<int64_t>(Le_32(block, 0)) -
                               static_cast<int64_t>(walk.Position);
                        capture.Faults.push_back(
                            Position_Fault(type == Stream_Info ? "StreamInfo" : "StreamEnd",
                                           Le_32(block, 0), walk.Position));
                    }
                    if (type == Stream_End && block.size() >= 8 && Le_32(block, 4) != 0) {
                        const uint32_t result = Le_32(block, 4);
                        capture.Faults.push_back(
                            result == 1 ? "its stream ends with the board's report of a buffering "
                                          "problem: flux was lost"
                            : result == 2
                                ? "its stream ends with the board's report that no index pulse came"
                                : "its stream ends with the board's report of fault " +
                                      std::to_string(result));
                    }
                    break;
                case Index:
                    // A pulse's block follows the flux it falls in: a position past the bytes
                    // before the block counts bytes of which some were lost.
                    if (block.size() >= 12) {
                        pulses.push_back(
                            {std::min<uint64_t>(Le_32(block, 0), walk.Position), Le_32(block, 4)});
                    }
                    break;
                case Kf_Info: {
                    const std::string_view text(reinterpret_cast<const char*>(block.data()),
                                                block.size());
                    if (const double sck = Info_Value(text, "sck="); sck > 1e6 && sck < 1e9)
                        sample_hz = sck;
                    break;
                }
                default:
                    break;
            }
        });
    if (walk.Broken)
        capture.Faults.push_back("it is cut short, or holds a block no stream holds, at byte " +
                                 std::to_string(walk.At) + ": read as far as that");
    capture.Tick_Ns = 1e9 / sample_hz;
    // Each pulse begins the revolution at the first flux that ends past its position.
    std::vector<std::size_t> starts;
    std::vector<uint32_t> counters;
    for (const Index_Pulse& pulse : pulses) {
        const auto first =
            std::upper_bound(ends.begin(), ends.end(), static_cast<uint32_t>(pulse.Position));
        starts.push_back(static_cast<std::size_t>(first - ends.begin()));
        counters.push_back(pulse.Sample_Counter);
    }
    if (starts.size() < 2) {
        // No whole revolution: all of its flux as one read, if there is any.
        if (!flux.empty()) {
            capture.Faults.push_back(
                starts.empty() ? "no index pulse in its stream: its flux read as one revolution"
                               : "one index pulse in its stream: its flux read as one revolution");
            Revolution r;
            r.Flux_32 = flux;
            capture.Revolutions.push_back(r);
        }
        return;
    }
    for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
        const std::size_t from = starts[k], to = starts[k + 1];
        if (to <= from || to > flux.size())
            continue;
        Revolution r;
        r.Flux_32 = std::span<const uint32_t>(flux).subspan(from, to - from);
        uint64_t ticks = 0;
        for (const uint32_t t : r.Flux_32)
            ticks += t;
        // From one pulse to the next: the first interval less the ticks before the pulse in
        // it, and the ticks into the next revolution's first interval up to its pulse.
        if (counters[k] <= r.Flux_32.front() && ticks >= counters[k])
            ticks = ticks - counters[k] +
                    (to < flux.size() && counters[k + 1] <= flux[to] ? counters[k + 1] : 0);
        r.Index_Ns = static_cast<uint64_t>(static_cast<double>(ticks) * capture.Tick_Ns);
        capture.Revolutions.push_back(r);
    }
}

}  // namespace image
