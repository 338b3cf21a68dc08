#pragma once

// Flux to cells: the phase-locked loop that turns the intervals between flux transitions
// into the cells a controller would have clocked, as a packed bitstream of one
// revolution. Its constants, and why: decode-notes.md ("The PLL").

#include <array>
#include <cstdint>
#include <span>

namespace decode {

// The nominal cells: the PC floppy's MFM at 250 kbit/s (read in a 300 rpm drive), the same
// disk read in a 360 rpm drive (300 kbit/s), and the Apple II's GCR.
inline constexpr double Mfm_Cell_Ns = 2000;
inline constexpr double Mfm_360_Rpm_Cell_Ns = 2000.0 * 300 / 360;
inline constexpr double Gcr_Cell_Ns = 4000;

// The nominal MFM cell of a revolution that took Revolution_Ns: one shorter than 183 ms
// (between 200 ms at 300 rpm and 166.7 ms at 360) was read in a 360 rpm drive. 0, for a
// revolution of no known length, gives the 300 rpm cell.
double Mfm_Cell_For_Revolution(uint64_t revolution_ns);

// Bytes enough for any revolution of these disks (131072 cells: a PC floppy's revolution
// has 100000, an Apple II's about 51000); cells past a smaller buffer are lost, and counted.
inline constexpr uint32_t Revolution_Bytes = 16384;

struct Cells_Read {
    uint32_t Cell_Count = 0;  // the cells written: the revolution's bitstream's Bit_Count
    uint64_t Cells_Lost = 0;  // cells that did not fit in the buffer
};

class Pll {
  public:
    // Cell_Ns: the nominal cell; Tick_Ns: the length of a tick of the intervals (25 ns for
    // SCP's usual resolution, 1e9 / sck for KryoFlux, 125 for WOZ and A2R, 1 for
    // nanoseconds).
    Pll(double cell_ns, double tick_ns);

    // False when a cell is under 8 ticks or over 2^24 ticks: no clock this loop can follow
    // (Decode then gives no cells).
    bool Usable() const { return Usable_; }

    // One revolution's intervals, in ticks, into Cells (cell i in bit 7 - i % 8 of byte
    // i / 8). The period and the phase go on into the next call, as the flux goes on into
    // the next revolution.
    Cells_Read Decode(std::span<const uint32_t> intervals, std::span<uint8_t> cells);
    // The same of 16-bit big-endian intervals in which 0 adds 65536 ticks to the next one
    // (SCP's flux data, read where it lies: an odd last byte is left out).
    Cells_Read Decode_Big_Endian_16(std::span<const uint8_t> intervals, std::span<uint8_t> cells);

    // The period it follows now, in nanoseconds: the cells' measured length.
    double Cell_Ns() const;
    // Back to the nominal period and no phase error, for a capture that is not the
    // continuation of the last.
    void Reset();

    // One step of the loop for each place, in 64ths of a cell, where a transition can fall
    // within the first 8 cells: the phase kept, the cells it ends, the limit below which
    // the cells held leave room for them, and the change of rate (arrays, each indexed by
    // the place without a multiplication).
    static constexpr int Bins_Per_Cell = 64;
    static constexpr int Table_Cells = 8;
    static constexpr int Bins = Bins_Per_Cell * Table_Cells;

  private:
    template <typename Intervals>
    Cells_Read Run(Intervals intervals, std::span<uint8_t> cells);

    std::array<uint32_t, Bins> Step_Phase_{};
    std::array<uint8_t, Bins> Step_Cells_{};
    std::array<uint64_t, Bins> Step_Limit_{};
    std::array<uint64_t, Bins> Step_Factor_{};
    std::array<int64_t, Bins> Step_Rate_Change_{};
    // Fixed point: the rate in cells a tick and the phase in cells, both times 2^32; the
    // phase is kept half a cell ahead, so that its integer part counts whole cells.
    int64_t Nominal_Rate_ = 0, Min_Rate_ = 0, Max_Rate_ = 0, Rate_ = 0;
    uint64_t Phase_ = 0;
    double Tick_Ns_ = 0;
    bool Usable_ = false;
};

}  // namespace decode
