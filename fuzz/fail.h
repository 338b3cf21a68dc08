#pragma once

#include <string>

namespace fuzz {

// Stops the fuzzer with a message: a broken promise, not a sanitizer's finding.
[[noreturn]] void Fail(const std::string& what);

}  // namespace fuzz
