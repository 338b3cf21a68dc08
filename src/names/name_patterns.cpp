#include "names/name_patterns.h"

#include "volume/directory.h"

namespace names {

namespace {

unsigned char Other_Case(unsigned char c) {
    if (c >= 'a' && c <= 'z')
        return static_cast<unsigned char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z')
        return static_cast<unsigned char>(c - 'A' + 'a');
    return c;
}

// The set that begins after the [ at pattern[at]: whether c is one of it, and where the
// pattern goes on after its ]; false, with next at npos, for a [ that no ] closes.
bool In_Set(std::string_view pattern, std::size_t at, unsigned char c, std::size_t& next) {
    std::size_t i = at + 1;
    const bool negated = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
    if (negated)
        ++i;
    const std::size_t first = i;
    bool found = false;
    for (; i < pattern.size() && (pattern[i] != ']' || i == first); ++i) {
        unsigned char low = static_cast<unsigned char>(pattern[i]), high = low;
        if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
            high = static_cast<unsigned char>(pattern[i + 2]);
            i += 2;
        }
        for (const unsigned char either : {c, Other_Case(c)})
            found = found || (either >= low && either <= high);
    }
    if (i >= pattern.size()) {
        next = std::string_view::npos;
        return false;
    }
    next = i + 1;
    return found != negated;
}

}  // namespace

bool Is_Name_Pattern(std::string_view typed) {
    return typed.find_first_of("*?[") != std::string_view::npos;
}

bool Matches_Name_Pattern(std::string_view pattern, std::string_view stored) {
    // The last * and where it took the stored name up to: a mismatch after it gives it one
    // more byte of the name.
    std::size_t p = 0, s = 0;
    std::size_t star = std::string_view::npos, star_s = 0;
    while (s < stored.size()) {
        const unsigned char c = static_cast<unsigned char>(stored[s]);
        std::size_t next = p + 1;
        bool one = false;
        if (p < pattern.size()) {
            const char want = pattern[p];
            if (want == '*') {
                star = p++;
                star_s = s;
                continue;
            }
            if (want == '?')
                one = true;
            else if (want == '[' && In_Set(pattern, p, c, next))
                one = true;
            else if (want == '[' && next != std::string_view::npos)
                one = false;
            else
                one = static_cast<unsigned char>(want) == c ||
                      Other_Case(static_cast<unsigned char>(want)) == c;
            if (want == '[' && next == std::string_view::npos)
                next = p + 1;
        }
        if (one) {
            p = next;
            ++s;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            s = ++star_s;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::vector<uint16_t> Entries_Matching(const volume::Volume& v, std::string_view pattern) {
    std::vector<uint16_t> found;
    const uint16_t count = volume::File_Count(v);
    for (uint16_t index = 1; index <= count; ++index) {
        if (Matches_Name_Pattern(pattern, volume::Entry(v, index).File_Name.View()))
            found.push_back(index);
    }
    return found;
}

}  // namespace names
