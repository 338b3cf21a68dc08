#include "decode/pll.h"

#include <algorithm>
#include <bit>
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
    uint64_t Lost_Cells = 0;

    void Store(uint64_t word) {
        if (Size - Written >= 8) {
            Store_Big_Endian_64(Bytes + Written, word);
            Written += 8;
            return;
        }
        Store_Part(word, 64);
    }
    // The first Cells cells of Word (left-aligned) as far as there is room; how many fit.
    uint64_t Store_Part(uint64_t word, uint64_t cells) {
        const uint64_t fit = std::min<uint64_t>(cells, (Size - Written) * 8);
        for (size_t i = 0; i * 8 < fit; ++i)
            Bytes[Written++] = static_cast<uint8_t>(word >> (56 - 8 * i));
        Lost_Cells += cells - fit;
        return fit;
    }
    void Store_Zeros(uint64_t words) {
        for (; words > 0 && Size - Written >= 8; --words)
            Store(0);
        if (words > 0) {
            Store_Part(0, 64);
            Lost_Cells += (words - 1) * 64;
        }
    }
};

// The cells the loop holds before they make a whole word lie below a one that marks how
// many there are (at most 63): no count to keep beside them.
constexpr uint64_t Empty_Word = 1;

int Cells_Held(uint64_t word) {
    return 63 - std::countl_zero(word);
}

// Cells - 1 zeros and a one after the cells Word holds, across as many words as they take.
uint64_t Append_Run(Cell_Output& out, uint64_t word, uint64_t cells) {
    const uint64_t room = static_cast<uint64_t>(64 - Cells_Held(word));
    if (cells < room)
        return (word << cells) | 1;
    // The cells held and the start of the run make a word; the mark goes out at its top.
    const uint64_t remaining = cells - room;
    out.Store((room == 64 ? 0 : word << room) | (remaining == 0));
    if (remaining == 0)
        return Empty_Word;
    const uint64_t zero_words = (remaining - 1) / 64;
    out.Store_Zeros(zero_words);
    const uint64_t tail = remaining - zero_words * 64;
    if (tail == 64) {
        out.Store(1);
        return Empty_Word;
    }
    return (uint64_t{1} << tail) | 1;
}

int64_t Signed(uint64_t rate) {
    return static_cast<int64_t>(rate);
}

// The loop's tables and limits, as the slow step reads them.
struct Steps {
    const uint32_t* Phase;
    const uint8_t* Cells;
    const int64_t* Rate_Change;
    int64_t Min_Rate, Max_Rate;
};

// What the loop carries from one transition to the next: the rate is signed, in two's
// complement, for the fast path only adds to it.
struct Loop {
    uint64_t Phase, Rate, Word;
};

// What the fast path leaves: a long run, a transition too close to the last, a rate gone
// astray, a full word without room for it. Apart from the loop, so that its variables
// stay in registers.
[[gnu::noinline]] Loop Slow_Step(const Steps& steps, Loop l, uint64_t ticks, Cell_Output& out) {
    uint64_t at = l.Phase + ticks * l.Rate;
    if ((at >> Bin_Shift) >= Pll::Bins) {
        // Unsigned: a rate that has wandered below zero gives a bin past the table too.
        l.Rate = static_cast<uint64_t>(std::clamp(Signed(l.Rate), steps.Min_Rate, steps.Max_Rate));
        at = l.Phase + ticks * l.Rate;
    }
    const uint64_t bin = at >> Bin_Shift;
    if (bin < Pll::Bins) {
        l.Phase = steps.Phase[bin];
        l.Rate += static_cast<uint64_t>(steps.Rate_Change[bin]);
        if (steps.Cells[bin] != 0)
            l.Word = Append_Run(out, l.Word, steps.Cells[bin]);
    } else {
        // A long run: its residual says nothing of the period, only of the phase.
        const int64_t residual = static_cast<int64_t>(at & 0xFFFFFFFF) - Half;
        l.Phase = static_cast<uint64_t>(Half + residual * Phase_Kept_Fifths / 5);
        l.Word = Append_Run(out, l.Word, at >> 32);
    }
    l.Rate = static_cast<uint64_t>(std::clamp(Signed(l.Rate), steps.Min_Rate, steps.Max_Rate));
    return l;
}

// The intervals are read with an index that counts up to 0 from below the end, so that
// one instruction steps and tests it. Complete gives the whole of an interval that the
// slow path is handed, reading on as far as it takes (the fast path reads only what is
// common).
struct Intervals_32 {
    const uint32_t* End;
    ptrdiff_t At;
    bool More() const { return At != 0; }
    uint64_t Peek() const { return End[At]; }
    void Advance() { ++At; }
    uint64_t Complete(uint64_t ticks) const { return ticks; }
};

// A 0 adds 65536 to the interval that ends the run of them. It comes to the fast path as an
// interval of no time, which ends no cell and so goes on to the slow path.
struct Intervals_Big_Endian_16 {
    const uint8_t* End;
    ptrdiff_t At;  // in intervals
    bool More() const { return At != 0; }
    uint64_t Peek() const {
        const uint8_t* p = End + 2 * At;
        return (uint32_t{p[0]} << 8) | p[1];
    }
    void Advance() { ++At; }
    uint64_t Complete(uint64_t ticks) {
        for (uint64_t more = 0; ticks == 0; more += 65536) {
            if (At == -1)
                return more + 65536;
            Advance();
            ticks = Peek();
            if (ticks != 0)
                return more + 65536 + ticks;
        }
        return ticks;
    }
};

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
    for (int bin = 0; bin < Bins; ++bin) {
        // The middle of the bin, in cells, and the cells the transition ends there.
        const double at = (bin + 0.5) / Bins_Per_Cell;
        const int cells = bin / Bins_Per_Cell;
        if (cells == 0) {
            // Too close to the last transition to end a cell: the time goes on to the next.
            // No word is below its limit, 0, so the step goes to the slow path.
            Step_Phase_[bin] = static_cast<uint32_t>(at * One);
            continue;
        }
        const double residual = at - cells - 0.5;
        Step_Phase_[bin] = static_cast<uint32_t>((0.5 + Phase_Kept * residual) * One);
        Step_Cells_[bin] = static_cast<uint8_t>(cells);
        Step_Limit_[bin] = uint64_t{1} << (64 - cells);
        Step_Factor_[bin] = uint64_t{1} << cells;
        if (cells <= Short_Run_Cells)
            Step_Rate_Change_[bin] = std::llround(-Period_Gain * rate * residual);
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
    return Run(Intervals_32{intervals.data() + intervals.size(),
                            -static_cast<ptrdiff_t>(intervals.size())},
               cells);
}

Cells_Read Pll::Decode_Big_Endian_16(std::span<const uint8_t> intervals, std::span<uint8_t> cells) {
    const size_t count = intervals.size() / 2;
    return Run(
        Intervals_Big_Endian_16{intervals.data() + 2 * count, -static_cast<ptrdiff_t>(count)},
        cells);
}

template <typename Intervals>
Cells_Read Pll::Run(Intervals intervals, std::span<uint8_t> cells) {
    if (!Usable_)
        return {};
    Cell_Output out{cells.data(), cells.size()};
    const Steps steps{Step_Phase_.data(), Step_Cells_.data(), Step_Rate_Change_.data(), Min_Rate_,
                      Max_Rate_};
    const uint32_t* const step_phase = steps.Phase;
    const uint8_t* const step_cells = steps.Cells;
    const int64_t* const step_rate_change = steps.Rate_Change;
    const uint64_t* const step_limit = Step_Limit_.data();
    const uint64_t* const step_factor = Step_Factor_.data();
    uint64_t phase = Phase_, rate = static_cast<uint64_t>(Rate_), word = Empty_Word;
    for (; intervals.More(); intervals.Advance()) {
        const uint64_t ticks = intervals.Peek();
        const uint64_t bin = (phase + ticks * rate) >> Bin_Shift;
        if (bin < Bins) [[likely]] {
            // The common step: a transition that ends 1 to 7 cells, all within the word.
            if (word < step_limit[bin]) [[likely]] {
                // Multiplied by 2^cells rather than shifted: the factor comes from memory.
                word = (word * step_factor[bin]) | 1;
                phase = step_phase[bin];
                rate += static_cast<uint64_t>(step_rate_change[bin]);
                continue;
            }
            // The word is full: the cells that fill it, and those that go on into the next.
            if (step_cells[bin] != 0 && out.Size - out.Written >= 8) {
                const int room = 64 - Cells_Held(word);
                const int rest = static_cast<int>(step_cells[bin]) - room;
                Store_Big_Endian_64(out.Bytes + out.Written, (word << room) | (rest == 0));
                out.Written += 8;
                word = (uint64_t{1} << rest) | 1;
                phase = step_phase[bin];
                rate += static_cast<uint64_t>(step_rate_change[bin]);
                // Once a word: the period stays within its range of the nominal.
                rate = static_cast<uint64_t>(std::clamp(Signed(rate), Min_Rate_, Max_Rate_));
                continue;
            }
        }
        const Loop l = Slow_Step(steps, {phase, rate, word}, intervals.Complete(ticks), out);
        phase = l.Phase;
        rate = l.Rate;
        word = l.Word;
    }
    // Every store so far was of whole bytes.
    uint64_t stored = out.Written * 8;
    if (const int held = Cells_Held(word); held > 0)
        stored += out.Store_Part(word << (64 - held), static_cast<uint64_t>(held));
    Phase_ = phase;
    Rate_ = std::clamp(Signed(rate), Min_Rate_, Max_Rate_);
    return {static_cast<uint32_t>(std::min<uint64_t>(stored, UINT32_MAX)), out.Lost_Cells};
}

}  // namespace decode
