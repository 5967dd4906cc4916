#include <cstdlib>
#include <string_view>

#include "fuzz/FuzzTargets.h"
#include "kit/base/Url.h"

namespace jvfuzz {

// The input, split at its first newline, is a base address and a reference to resolve.
int url(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const size_t cut = text.find('\n');
    std::string_view base = text.substr(0, cut);
    std::string_view reference = cut == std::string_view::npos ? "" : text.substr(cut + 1);
    auto parsed = kit::Url::parse(base);
    if (!parsed) return 0;
    // What an address prints reads back as the same address.
    auto again = kit::Url::parse(parsed->absoluteString());
    if (!again || again->absoluteString() != parsed->absoluteString()) std::abort();
    (void)parsed->path();
    (void)parsed->lastPathComponent();
    (void)parsed->pathExtension();
    (void)parsed->appendingPathComponent(reference);
    if (auto resolved = parsed->resolve(reference)) (void)resolved->absoluteString();
    return 0;
}

}  // namespace jvfuzz
