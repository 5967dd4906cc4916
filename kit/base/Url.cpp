/*
 * Parses URI text into components that stay percent-encoded, checks each one against the character
 * classes below, and rebuilds, resolves and extends addresses. parse() takes the text apart from
 * the right (fragment, then query) and from the left (scheme, then the "//" authority), and what
 * remains is the path. parseAuthority() splits the authority into host_ and port_, and
 * setAuthority() keeps those fields in step with authority_. resolve() runs merged paths through
 * removeDotSegments(), and the path accessors decode only when they return a value.
 */
#include "kit/base/Url.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace kit {
namespace {

bool isSchemeLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}
int hexValue(char c) {
    if (isDecimalDigit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
bool isUnreserved(char c) {
    return isSchemeLetter(c) || isDecimalDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
bool isSubDelim(char c) {
    return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos;
}
bool isPchar(char c) {
    return isUnreserved(c) || isSubDelim(c) || c == ':' || c == '@' || c == '%';
}

template <typename Pred>
bool allOf(std::string_view s, Pred pred) {
    return std::all_of(s.begin(), s.end(), pred);
}

// A scheme must start with a letter, so "2x" and "" both fail.
bool validScheme(std::string_view s) {
    if (s.empty() || !isSchemeLetter(s[0])) return false;
    return allOf(s, [](char c) {
        return isSchemeLetter(c) || isDecimalDigit(c) || c == '+' || c == '-' || c == '.';
    });
}

bool validPath(std::string_view s) {
    return allOf(s, [](char c) { return isPchar(c) || c == '/'; });
}

// A second "#" fails here, because parse() splits the text at the first one.
bool validQueryOrFragment(std::string_view s) {
    return allOf(s, [](char c) { return isPchar(c) || c == '/' || c == '?'; });
}

// Splits "user:pw@host:port" into host and port; false when a part is malformed.
bool parseAuthority(std::string_view authority, std::string& host, std::optional<int>& port) {
    std::string_view hostPort = authority;
    // rfind takes the last "@". User info may not contain "@", so "a@b@h" fails as a whole.
    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
        std::string_view userInfo = authority.substr(0, at);
        if (!allOf(userInfo, [](char c) {
                return isUnreserved(c) || isSubDelim(c) || c == ':' || c == '%';
            })) {
            return false;
        }
        hostPort = authority.substr(at + 1);
    }
    std::string_view portText;
    bool hasPort = false;
    // A bracketed literal such as "[::1]:8080" gives host "::1" and port 8080. "[]" (close at 1)
    // fails, and so does any text after "]" other than ":port".
    if (!hostPort.empty() && hostPort[0] == '[') {
        auto close = hostPort.find(']');
        if (close == std::string_view::npos || close == 1) return false;
        std::string_view literal = hostPort.substr(1, close - 1);
        if (!allOf(literal, [](char c) { return isUnreserved(c) || isSubDelim(c) || c == ':'; }))
            return false;
        host = std::string(literal);
        std::string_view rest = hostPort.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':') return false;
            hasPort = true;
            portText = rest.substr(1);
        }
    } else {
        // Only the first colon splits host from port. The port check rejects a second colon, so
        // "h:1:2" fails.
        auto colon = hostPort.find(':');
        std::string_view name = hostPort.substr(0, colon);
        if (!allOf(name, [](char c) { return isUnreserved(c) || isSubDelim(c) || c == '%'; }))
            return false;
        host = std::string(name);
        if (colon != std::string_view::npos) {
            hasPort = true;
            portText = hostPort.substr(colon + 1);
        }
    }
    port.reset();
    // "host:" with nothing after the colon is accepted and leaves port_ empty.
    if (hasPort && !portText.empty()) {
        // Allowing at most five digits keeps stoi within int range, and the range test then
        // rejects 65536 to 99999.
        if (portText.size() > 5 || !allOf(portText, isDecimalDigit)) return false;
        int value = std::stoi(std::string(portText));
        if (value > 65535) return false;
        port = value;
    }
    return true;
}

// RFC 3986, section 5.2.4.
std::string removeDotSegments(std::string_view input) {
    // Each pass strips a leading "./" or "../", collapses "/./" or "/../", or moves one "/segment"
    // to the output. For example, "/a/b/../c/./d" gives "/a/c/d".
    std::string output;
    auto startsWith = [&](std::string_view p) { return input.substr(0, p.size()) == p; };
    // Erases from the last "/" onward, so "/a/b" becomes "/a". With no "/", the output is emptied.
    auto dropLastSegment = [&] {
        auto slash = output.rfind('/');
        output.erase(slash == std::string::npos ? 0 : slash);
    };
    while (!input.empty()) {
        if (startsWith("../")) {
            input.remove_prefix(3);
        } else if (startsWith("./")) {
            input.remove_prefix(2);
        } else if (startsWith("/./")) {
            input.remove_prefix(2);
        } else if (input == "/.") {
            input = "/";
        } else if (startsWith("/../")) {
            input.remove_prefix(3);
            dropLastSegment();
        } else if (input == "/..") {
            input = "/";
            dropLastSegment();
        } else if (input == "." || input == "..") {
            input = {};
        } else {
            size_t end = input.find('/', 1);
            if (end == std::string_view::npos) end = input.size();
            output.append(input.substr(0, end));
            input.remove_prefix(end);
        }
    }
    return output;
}

}  // namespace

std::optional<Url> Url::parse(std::string_view text) {
    if (text.empty()) return std::nullopt;
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        // Bytes up to 0x20 (space and controls) and from 0x7f upward (DEL and every non-ASCII
        // byte) must be escaped, so any raw one fails the parse.
        if (u <= 0x20 || u >= 0x7f) return std::nullopt;
    }
    if (!percentDecode(text)) return std::nullopt;  // every "%" starts a two-digit escape

    Url url;
    std::string_view rest = text;
    // The fragment is split off first, so a "?" after "#" stays in it. The query is taken next, so
    // a ":" or "/" inside it is never read as part of the scheme or path.
    if (auto hash = rest.find('#'); hash != std::string_view::npos) {
        std::string_view fragment = rest.substr(hash + 1);
        if (!validQueryOrFragment(fragment)) return std::nullopt;
        url.fragment_ = std::string(fragment);
        rest = rest.substr(0, hash);
    }
    if (auto question = rest.find('?'); question != std::string_view::npos) {
        std::string_view query = rest.substr(question + 1);
        if (!validQueryOrFragment(query)) return std::nullopt;
        url.query_ = std::string(query);
        rest = rest.substr(0, question);
    }
    // A colon before the first slash ends a scheme; a relative path may not have one there.
    auto colon = rest.find(':');
    // When there is no "/", find returns npos, so any colon qualifies. "mailto:x" gets a scheme,
    // while "a/b:c" stays a relative path.
    if (colon != std::string_view::npos && colon < rest.find('/')) {
        std::string_view scheme = rest.substr(0, colon);
        if (!validScheme(scheme)) return std::nullopt;
        url.scheme_ = std::string(scheme);
        rest.remove_prefix(colon + 1);
    }
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        // find returns npos when no path follows. min clamps that to the length, so the whole
        // remainder becomes the authority.
        size_t end = std::min(rest.find('/'), rest.size());
        std::string_view authority = rest.substr(0, end);
        if (!parseAuthority(authority, url.host_, url.port_)) return std::nullopt;
        url.authority_ = std::string(authority);
        rest.remove_prefix(end);
    }
    if (!validPath(rest)) return std::nullopt;
    url.path_ = std::string(rest);
    return url;
}

Url Url::fileUrl(std::string_view absolutePath) {
    std::filesystem::path p(absolutePath);
    if (!p.is_absolute()) p = std::filesystem::absolute(p);
    Url url;
    url.scheme_ = "file";
    url.authority_ = "";
    url.path_ = percentEncode(p.string(), kPathAllowed);
    return url;
}

void Url::setAuthority(std::optional<std::string> authority) {
    authority_ = std::move(authority);
    // Host and port are cleared first, so removing the authority leaves neither behind.
    host_.clear();
    port_.reset();
    if (authority_) parseAuthority(*authority_, host_, port_);
}

std::string Url::absoluteString() const {
    std::string out;
    if (!scheme_.empty()) out += scheme_ + ":";
    if (authority_) out += "//" + *authority_;
    out += path_;
    if (query_) out += "?" + *query_;
    if (fragment_) out += "#" + *fragment_;
    return out;
}

bool Url::isFileUrl() const {
    // The comparison ignores case, so "FILE:" counts. The byte cast keeps tolower defined for
    // every char.
    std::string lower = scheme_;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == "file";
}

std::string Url::path() const {
    // Falls back to the raw text if an escape is broken.
    return percentDecode(path_).value_or(path_);
}

std::string Url::lastPathComponent() const {
    // Split before decoding, so an escaped "%2F" stays inside its segment.
    std::string_view p = path_;
    // Trailing slashes are dropped but one character is kept, so "/a/b/" gives "b" and "/" stays
    // "/".
    while (p.size() > 1 && p.back() == '/')
        p.remove_suffix(1);
    if (p == "/") return "/";
    auto slash = p.rfind('/');
    std::string_view last = slash == std::string_view::npos ? p : p.substr(slash + 1);
    return percentDecode(last).value_or(std::string(last));
}

std::string Url::pathExtension() const {
    std::string name = lastPathComponent();
    auto dot = name.rfind('.');
    // "a.tar.gz" gives "gz". ".profile", "name." and the root "/" each give "".
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size() || name == "/") return "";
    return name.substr(dot + 1);
}

std::optional<Url> Url::withScheme(std::string_view scheme) const {
    if (!validScheme(scheme)) return std::nullopt;
    Url url = *this;
    url.scheme_ = std::string(scheme);
    return url;
}

// The reference's fragment is always used. Otherwise the branches go from strongest to weakest: a
// reference scheme replaces everything, and a reference authority keeps only the base scheme. An
// empty reference path keeps the base path and, if the reference has no query, the base query. Any
// other path is either absolute or merged with the base.
Url Url::resolve(const Url& r) const {
    Url t;
    if (!r.scheme_.empty()) {
        t.scheme_ = r.scheme_;
        // setAuthority is used rather than plain assignment so that host_ and port_ are derived
        // again from the copied text.
        t.setAuthority(r.authority_);
        t.path_ = removeDotSegments(r.path_);
        t.query_ = r.query_;
    } else {
        if (r.authority_) {
            t.setAuthority(r.authority_);
            t.path_ = removeDotSegments(r.path_);
            t.query_ = r.query_;
        } else {
            if (r.path_.empty()) {
                t.path_ = path_;
                t.query_ = r.query_ ? r.query_ : query_;
            } else {
                if (r.path_[0] == '/') {
                    t.path_ = removeDotSegments(r.path_);
                } else {
                    // Merge (section 5.2.3): the reference replaces the base's last segment.
                    std::string merged;
                    if (authority_ && path_.empty()) {
                        merged = "/" + r.path_;
                    } else {
                        // Everything up to and including the base's last "/" is kept: base "/a/b"
                        // with "c" gives "/a/c". A base path with no "/" contributes nothing.
                        auto slash = path_.rfind('/');
                        merged = (slash == std::string::npos ? "" : path_.substr(0, slash + 1)) +
                                 r.path_;
                    }
                    t.path_ = removeDotSegments(merged);
                }
                t.query_ = r.query_;
            }
            t.setAuthority(authority_);
        }
        t.scheme_ = scheme_;
    }
    t.fragment_ = r.fragment_;
    return t;
}

std::optional<Url> Url::resolve(std::string_view reference) const {
    // parse() rejects "", so an empty reference is resolved as an empty Url. The result is the
    // base without its fragment.
    if (reference.empty()) return resolve(Url());
    auto r = parse(reference);
    if (!r) return std::nullopt;
    return resolve(*r);
}

Url Url::appendingPathComponent(std::string_view component) const {
    while (!component.empty() && component.front() == '/')
        component.remove_prefix(1);
    Url url = *this;
    std::string& p = url.path_;
    if (p.empty() ? authority_.has_value() : p.back() != '/') p += '/';
    p += percentEncode(component, kPathAllowed);
    return url;
}

std::string Url::percentEncode(std::string_view text, std::string_view alsoAllowed) {
    // The byte 0xC3 becomes "%C3": its high nibble 12 picks 'C' and its low nibble 3 picks '3'.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (isUnreserved(c) || alsoAllowed.find(c) != std::string_view::npos) {
            out += c;
        } else {
            auto u = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 0xF];
        }
    }
    return out;
}

std::optional<std::string> Url::percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // A "%" needs two more characters, so "%4" at the end fails.
        if (i + 2 >= text.size()) return std::nullopt;
        int hi = hexValue(text[i + 1]);
        int lo = hexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // "%2F" gives 2*16+15 = 47, which is a "/" byte that the caller receives as data.
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

}  // namespace kit
