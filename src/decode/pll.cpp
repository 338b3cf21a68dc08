#include "decode/pll.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "decode/bitstream.h"

namespace decode {

namespace {

// decode-notes.md, "The PLL", says why each is what it is.
constexpr int64_t Phase_Kept_Fifths = 2;
constexpr double Phase_Kept = Phase_Kept_Fifths / 5.0;
constexpr double Period_Gain = 0.04;
constexpr int Short_Run_Cells = 4;
constexpr double Speed_Range = 0.10;
constexpr double Min_Ticks_Per_Cell = 8;
constexpr double Max_Ticks_Per_Cell = 1 << 24;

constexpr double One = 4294967296.0;  // 2^32, the fixed point's unit
constexpr int Bin_Shift = 26;         // 2^32 / 64
constexpr int64_t Half = int64_t{1} << 31;

// Where the cells go: whole 64-bit words, then the last bytes; what does not fit is lost.
struct Cell_Output {
    uint8_t* Bytes;
    size_t Size;
    size_t Written = 0;
    uint64_t Stored_Cells = 0;
    uint64_t Lost_Cells = 0;

    void Store(uint64_t word) {
        const size_t room = Size - Written;
        if (room >= 8) {
            Store_Big_Endian_64(Bytes + Written, word);
            Written += 8;
            Stored_Cells += 64;
            return;
        }
        Store_Part(word, 64);
    }
    // The first Cells cells of Word (left-aligned) as far as there is room.
    void Store_Part(uint64_t word, uint64_t cells) {
        const size_t room = Size - Written;
        const uint64_t fit = std::min<uint64_t>(cells, room * 8);
        for (size_t i = 0; i * 8 < fit; ++i)
            Bytes[Written++] = static_cast<uint8_t>(word >> (56 - 8 * i));
        Stored_Cells += fit;
        Lost_Cells += cells - fit;
    }
    void Store_Zeros(uint64_t words) {
        while (words > 0 && Size - Written >= 8) {
            Store(0);
            --words;
        }
        if (words > 0) {
            Store_Part(0, 64);
            Lost_Cells += (words - 1) * 64;
        }
    }
};

struct Word_State {
    uint64_t Word;
    int Free;
};

// Cells - 1 zeros and a one, across as many words as they take.
Word_State Put_Run(Cell_Output& out, Word_State w, uint64_t cells) {
    if (cells < static_cast<uint64_t>(w.Free))
        return {(w.Word << cells) | 1, w.Free - static_cast<int>(cells)};
    uint64_t remaining = cells - static_cast<uint64_t>(w.Free);
    uint64_t word = w.Free == 64 ? 0 : w.Word << w.Free;
    if (remaining == 0)
        word |= 1;
    out.Store(word);
    if (remaining == 0)
        return {0, 64};
    const uint64_t zero_words = (remaining - 1) / 64;
    out.Store_Zeros(zero_words);
    const uint64_t tail = remaining - zero_words * 64;
    if (tail == 64) {
        out.Store(1);
        return {0, 64};
    }
    return {1, 64 - static_cast<int>(tail)};
}

}  // namespace

double Mfm_Cell_For_Revolution(uint64_t revolution_ns) {
    return revolution_ns != 0 && revolution_ns < 183'000'000 ? Mfm_360_Rpm_Cell_Ns : Mfm_Cell_Ns;
}

Pll::Pll(double cell_ns, double tick_ns) : Tick_Ns_(tick_ns) {
    const double ticks_per_cell = cell_ns / tick_ns;
    Usable_ = std::isfinite(ticks_per_cell) && ticks_per_cell >= Min_Ticks_Per_Cell &&
              ticks_per_cell <= Max_Ticks_Per_Cell;
    if (!Usable_)
        return;
    const double rate = One / ticks_per_cell;
    Nominal_Rate_ = std::llround(rate);
    Min_Rate_ = std::llround(rate / (1 + Speed_Range));
    Max_Rate_ = std::llround(rate / (1 - Speed_Range));
    for (int bin = 0; bin < static_cast<int>(Steps_.size()); ++bin) {
        // The middle of the bin, in cells, and the cells the transition ends there.
        const double at = (bin + 0.5) / Bins_Per_Cell;
        const int cells = bin / Bins_Per_Cell;
        Step& step = Steps_[bin];
        if (cells == 0) {
            // Too close to the last transition to end a cell: the time goes on to the next.
            step = {static_cast<uint32_t>(at * One), 0, 0, 0};
            continue;
        }
        const double residual = at - cells - 0.5;
        const double change = cells <= Short_Run_Cells ? -Period_Gain * rate * residual : 0;
        step = {static_cast<uint32_t>((0.5 + Phase_Kept * residual) * One),
                static_cast<int32_t>(std::lround(change)), static_cast<uint8_t>(cells), 1};
    }
    Reset();
}

void Pll::Reset() {
    Rate_ = Nominal_Rate_;
    Phase_ = Half;
}

double Pll::Cell_Ns() const {
    return Rate_ > 0 ? Tick_Ns_ * One / static_cast<double>(Rate_) : 0;
}

Cells_Read Pll::Decode(std::span<const uint32_t> intervals, std::span<uint8_t> cells) {
    if (!Usable_)
        return {};
    Cell_Output out{cells.data(), cells.size()};
    Word_State w{0, 64};
    uint64_t phase = Phase_;
    int64_t rate = Rate_;
    const Step* const steps = Steps_.data();
    for (const uint32_t ticks : intervals) {
        // Unsigned: a rate that has wandered below zero gives a bin past the table, and the
        // long path brings it back within range first.
        uint64_t at = phase + uint64_t{ticks} * static_cast<uint64_t>(rate);
        uint64_t bin = at >> Bin_Shift;
        if (bin >= Steps_.size()) [[unlikely]] {
            rate = std::clamp(rate, Min_Rate_, Max_Rate_);
            at = phase + uint64_t{ticks} * static_cast<uint64_t>(rate);
            bin = at >> Bin_Shift;
            if (bin >= Steps_.size()) {
                // A long run: its residual says nothing of the period, only of the phase.
                const int64_t residual = static_cast<int64_t>(at & 0xFFFFFFFF) - Half;
                phase = static_cast<uint64_t>(Half + residual * Phase_Kept_Fifths / 5);
                w = Put_Run(out, w, at >> 32);
                continue;
            }
        }
        const Step& step = steps[bin];
        phase = step.Phase;
        rate += step.Rate_Change;
        if (step.Cells < w.Free) {
            w.Word = (w.Word << step.Cells) | step.One;
            w.Free -= step.Cells;
        } else {
            w = Put_Run(out, w, step.Cells);
            // Once a word: the period stays within its range of the nominal.
            rate = std::clamp(rate, Min_Rate_, Max_Rate_);
        }
    }
    if (w.Free < 64)
        out.Store_Part(w.Word << w.Free, static_cast<uint64_t>(64 - w.Free));
    Phase_ = phase;
    Rate_ = std::clamp(rate, Min_Rate_, Max_Rate_);
    return {static_cast<uint32_t>(std::min<uint64_t>(out.Stored_Cells, UINT32_MAX)),
            out.Lost_Cells};
}

}  // namespace decode
