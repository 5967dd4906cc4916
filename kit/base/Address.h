#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kit {

// An absolute address (a URL with a scheme) as the server sent it. Models keep the text exactly
// so a round trip through a dictionary gives the same text back; parse() only admits texts that
// an HTTP client or image loader can use: a valid scheme, something after it, no blanks or
// control characters, and well-formed percent escapes. Resolution and path handling belong to
// the URL type; this is the checked value a model carries.
class Address {
public:
    static std::optional<Address> parse(std::string_view text);

    const std::string& text() const { return text_; }
    std::string_view scheme() const { return std::string_view(text_).substr(0, schemeLength_); }

    bool operator==(const Address& other) const { return text_ == other.text_; }

private:
    Address(std::string text, size_t schemeLength)
        : text_(std::move(text)), schemeLength_(schemeLength) {}

    std::string text_;
    size_t schemeLength_ = 0;
};

}  // namespace kit
