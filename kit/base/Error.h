#pragma once
#include <cstdint>
#include <ostream>
#include <string>

namespace kit {

// A failure handed to completions: where it comes from, a code, and a text a person can read.
struct Error {
    std::string domain;
    int64_t code = 0;
    std::string description;

    bool operator==(const Error&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Error& e) {
    return os << e.domain << " " << e.code << ": " << e.description;
}

}  // namespace kit
