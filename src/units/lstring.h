#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace units {

// A read-only view of an LSTRING of any capacity: its length byte and its characters.
struct LString_Ref {
    uint8_t Length = 0;
    const uint8_t* Chars = nullptr;

    std::string_view View() const { return {reinterpret_cast<const char*>(Chars), Length}; }
};

// LSTRING(Capacity): a length byte (0 to Capacity) followed by Capacity character
// positions; only the first Length characters count. A value is copied whole, spare
// positions and all.
template <std::size_t Capacity>
struct LString {
    static_assert(Capacity <= 255);

    uint8_t Length = 0;
    std::array<uint8_t, Capacity> Chars{};

    LString() = default;
    // The first Capacity characters of text.
    explicit LString(std::string_view text) { Assign(text); }

    void Assign(std::string_view text) {
        Length = static_cast<uint8_t>(std::min(text.size(), Capacity));
        std::copy_n(reinterpret_cast<const uint8_t*>(text.data()), Length, Chars.begin());
    }
    std::string_view View() const { return {reinterpret_cast<const char*>(Chars.data()), Length}; }
    operator LString_Ref() const { return {Length, Chars.data()}; }
    // Position i counts from 1, as in the record descriptions.
    uint8_t& At(std::size_t i) { return Chars[i - 1]; }
    uint8_t At(std::size_t i) const { return Chars[i - 1]; }
    bool operator==(std::string_view text) const { return View() == text; }
};

// Writable view of an LSTRING of any capacity, for outputs such as a path.
struct LString_Out {
    uint8_t& Length;
    uint8_t* Chars;
    std::size_t Capacity;

    template <std::size_t N>
    LString_Out(LString<N>& s) : Length(s.Length), Chars(s.Chars.data()), Capacity(N) {}  // NOLINT
};

}  // namespace units
