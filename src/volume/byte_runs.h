#pragma once

// Runs of bytes found eight at a time: the TEXT conversion and the shape finder's page
// check look for the few control bytes among the text, and a byte at a time costs them
// more than the rest of their work (p-system-volume-notes.md, "Finding runs").

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace volume {

namespace byte_runs {

inline constexpr uint64_t Ones = 0x0101010101010101;
inline constexpr uint64_t Highs = 0x8080808080808080;

inline uint64_t Word_At(const uint8_t* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Whether a byte of w is below floor (at most 128): a byte below it borrows into its own
// high bit, which it did not have. Exact for the word as a whole, not byte by byte.
inline bool Has_Below(uint64_t w, uint8_t floor) {
    return ((w - Ones * floor) & ~w & Highs) != 0;
}

}  // namespace byte_runs

// How many of the n bytes at p come before the first below floor (at most 128); n when
// none is.
inline std::size_t Run_Not_Below(const uint8_t* p, std::size_t n, uint8_t floor) {
    std::size_t i = 0;
    while (i + 8 <= n && !byte_runs::Has_Below(byte_runs::Word_At(p + i), floor))
        i += 8;
    while (i < n && p[i] >= floor)
        ++i;
    return i;
}

// Whether all n bytes at p are value: the first is, and each is its next's. One comparison of
// the run with itself a byte on, not a test a word (free space is mostly zeros, and every
// unused block of a volume is asked).
inline bool All_Of(const uint8_t* p, std::size_t n, uint8_t value) {
    return n == 0 || (p[0] == value && std::memcmp(p, p + 1, n - 1) == 0);
}

// How many of the n bytes at p come before the first that is not value; n when all are.
// A run to the end (a page's fill to the block's end, mostly) is told by All_Of.
inline std::size_t Run_Of(const uint8_t* p, std::size_t n, uint8_t value) {
    if (All_Of(p, n, value))
        return n;
    const uint64_t all = byte_runs::Ones * value;
    std::size_t i = 0;
    while (i + 8 <= n && byte_runs::Word_At(p + i) == all)
        i += 8;
    while (i < n && p[i] == value)
        ++i;
    return i;
}

}  // namespace volume
