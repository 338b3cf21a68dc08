#pragma once

// Shell-style patterns of names, as get takes them ('*.TEXT'), matched against the stored
// names as names are compared by the commands: the letters a to z the same as A to Z,
// every other byte as it is. Rules and examples: names-notes.md.

#include <cstdint>
#include <string_view>
#include <vector>

#include "volume/volume.h"

namespace names {

// Whether a typed name is a pattern: it holds *, ? or [.
bool Is_Name_Pattern(std::string_view typed);

// Whether a stored name matches the pattern: * any run of bytes (dots too), ? any one
// byte, [...] one of the bytes it lists (a-c a range; ! or ^ first: one it does not list;
// ] first: the bracket itself); a [ that no ] closes is itself.
bool Matches_Name_Pattern(std::string_view pattern, std::string_view stored);

// The entries whose names match, in directory order.
std::vector<uint16_t> Entries_Matching(const volume::Volume& v, std::string_view pattern);

}  // namespace names
