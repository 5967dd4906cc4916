#pragma once
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace kit {

// An address: an absolute URL ("https://h:8080/a/b.mp4?x=1#top") or a relative reference
// ("../c?d"). Components are kept exactly as written (still percent-encoded), so
// absoluteString() gives back the text that was parsed; path() and the path helpers decode.
// User name and password in the authority are kept in the text but never exposed.
class Url {
public:
    // Characters percentEncode() keeps, in addition to the unreserved ones (A-Z a-z 0-9 - . _ ~).
    static constexpr std::string_view kPathAllowed = "!$&'()*+,;=:@/";
    static constexpr std::string_view kPathSegmentAllowed = "!$&'()*+,;=:@";
    static constexpr std::string_view kQueryAllowed = "!$&'()*+,;=:@/?";
    static constexpr std::string_view kFragmentAllowed = "!$&'()*+,;=:@/?";

    // Empty when the text is not a URI reference: characters that must be percent-encoded
    // (spaces, controls, non-ASCII), a broken percent escape, a bad scheme or port, or "".
    static std::optional<Url> parse(std::string_view text);
    // A file address for an absolute local path ("/a b" -> "file:///a%20b").
    static Url fileUrl(std::string_view absolutePath);

    std::string absoluteString() const;
    bool isAbsolute() const { return !scheme_.empty(); }
    bool isFileUrl() const;

    const std::string& scheme() const { return scheme_; }  // as written; "" when relative
    const std::string& host() const { return host_; }      // without IPv6 brackets; "" if none
    std::optional<int> port() const { return port_; }
    std::string path() const;  // percent-decoded
    const std::string& encodedPath() const { return path_; }
    // The last non-empty segment of the decoded path ("/" for the root, "" for an empty path).
    std::string lastPathComponent() const;
    // The text after the last dot of lastPathComponent(); "" when there is none, when the dot
    // ends the name, or when the only dot starts it (".profile").
    std::string pathExtension() const;
    const std::optional<std::string>& query() const { return query_; }  // raw, without "?"
    const std::optional<std::string>& fragment() const { return fragment_; }

    // The same address under another scheme; empty when the scheme is not a valid one.
    std::optional<Url> withScheme(std::string_view scheme) const;
    // The reference resolved against this address as its base (RFC 3986, section 5.2).
    Url resolve(const Url& reference) const;
    std::optional<Url> resolve(std::string_view reference) const;  // "" gives this address
    // Appends the component to the path with exactly one "/" between them. The component is raw
    // text: its characters are percent-encoded as needed, but "/" stays a separator, so a key
    // like "covers/a b.jpg" becomes two segments. Query and fragment are kept.
    Url appendingPathComponent(std::string_view component) const;

    static std::string percentEncode(std::string_view text, std::string_view alsoAllowed);
    // Empty when a "%" is not followed by two hexadecimal digits. The result is raw bytes.
    static std::optional<std::string> percentDecode(std::string_view text);

    bool operator==(const Url& other) const { return absoluteString() == other.absoluteString(); }

private:
    Url() = default;
    void setAuthority(std::optional<std::string> authority);  // also splits out host and port

    std::string scheme_;
    std::optional<std::string> authority_;  // raw, present whenever "//" was written
    std::string host_;
    std::optional<int> port_;
    std::string path_;  // raw
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

inline std::ostream& operator<<(std::ostream& os, const Url& url) {
    return os << url.absoluteString();
}

}  // namespace kit
