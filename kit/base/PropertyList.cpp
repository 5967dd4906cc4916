#include "kit/base/PropertyList.h"

#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string_view>
#include <vector>

namespace kit {
namespace {

// Property-list dates count from 2001-01-01 00:00:00 UTC.
constexpr double kReferenceDate = 978307200.0;

struct Node {
    plist_t p;
    explicit Node(plist_t n) : p(n) {}
    ~Node() {
        if (p) plist_free(p);
    }
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
};

plist_t toNode(const PropertyValue& v) {
    return std::visit(
        [](const auto& x) -> plist_t {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, bool>) {
                return plist_new_bool(x ? 1 : 0);
            } else if constexpr (std::is_same_v<T, int64_t>) {
                return plist_new_uint(static_cast<uint64_t>(x));
            } else if constexpr (std::is_same_v<T, double>) {
                return plist_new_real(x);
            } else if constexpr (std::is_same_v<T, std::string>) {
                return plist_new_string(x.c_str());
            } else if constexpr (std::is_same_v<T, Bytes>) {
                return plist_new_data(reinterpret_cast<const char*>(x.data()), x.size());
            } else if constexpr (std::is_same_v<T, Date>) {
                // The node holds 32-bit seconds (1932 to 2069). A date outside is written as the
                // nearest end, so it stays on its side of now: a far validity date must not come
                // back in the past.
                constexpr double kFirst = std::numeric_limits<int32_t>::min();
                constexpr double kLast = std::numeric_limits<int32_t>::max();
                const double rel = x.timeIntervalSince1970() - kReferenceDate;
                if (!(rel >= kFirst)) return plist_new_date(static_cast<int32_t>(kFirst), 0);
                if (rel >= kLast) return plist_new_date(static_cast<int32_t>(kLast), 0);
                const double sec = std::floor(rel);
                return plist_new_date(static_cast<int32_t>(sec),
                                      static_cast<int32_t>(std::lround((rel - sec) * 1e6)));
            } else if constexpr (std::is_same_v<T, PropertyValue::Array>) {
                plist_t a = plist_new_array();
                for (const auto& e : x)
                    plist_array_append_item(a, toNode(e));
                return a;
            } else {
                plist_t d = plist_new_dict();
                for (const auto& [k, e] : x)
                    plist_dict_set_item(d, k.c_str(), toNode(e));
                return d;
            }
        },
        v.storage());
}

// libplist's readers and fromNode() recurse once per level of nesting; deeper input is refused
// before it reaches them.
constexpr int kMaxPlistDepth = 512;
// Objects a binary list may expand to once read (an object referenced twice is read twice).
constexpr uint64_t kMaxNodes = 4'000'000;

// XML: arrays and dictionaries opened and not yet closed. Anything that might open one counts,
// so the count never falls short of what the reader will nest.
bool xmlNestingWithin(const Bytes& data, int maxDepth) {
    std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    int depth = 0;
    for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        std::string_view tag = text.substr(at + 1);
        const bool closing = !tag.empty() && tag[0] == '/';
        if (closing) tag.remove_prefix(1);
        const bool container = tag.starts_with("array") || tag.starts_with("dict");
        if (!container) continue;
        const size_t end = tag.find('>');
        const bool empty = end != std::string_view::npos && end > 0 && tag[end - 1] == '/';
        if (closing) {
            if (depth > 0) --depth;
        } else if (!empty && ++depth > maxDepth) {
            return false;
        }
    }
    return true;
}

// Binary: the depth of the object graph from the top object, walked with a stack of its own.
// A reference out of range or a cycle counts as too deep; libplist refuses those as well.
bool binaryNestingWithin(const Bytes& data, int maxDepth) {
    const size_t size = data.size();
    if (size < 8 + 32) return true;  // too short to hold anything; libplist says so
    const uint8_t* trailer = data.data() + size - 32;
    auto bigEndian = [&](const uint8_t* p, size_t n) {
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i)
            v = (v << 8) | p[i];
        return v;
    };
    const size_t offsetSize = trailer[6], refSize = trailer[7];
    const uint64_t count = bigEndian(trailer + 8, 8), top = bigEndian(trailer + 16, 8);
    const uint64_t table = bigEndian(trailer + 24, 8);
    if (offsetSize == 0 || offsetSize > 8 || refSize == 0 || refSize > 8 || top >= count ||
        count > size || table > size || (size - table) / offsetSize < count)
        return false;
    auto offsetOf = [&](uint64_t object) {
        return bigEndian(data.data() + table + object * offsetSize, offsetSize);
    };
    // The references an object holds: where they start and how many (dictionaries: keys, then
    // values), or none for a scalar. False when the object does not fit in the data.
    auto referencesOf = [&](uint64_t object, uint64_t& first, uint64_t& n) {
        const uint64_t at = offsetOf(object);
        if (at >= size) return false;
        const uint8_t marker = data[at];
        const uint8_t kind = marker >> 4;
        n = 0;
        first = at + 1;
        if (kind != 0xA && kind != 0xC && kind != 0xD) return true;
        n = marker & 0xF;
        if (n == 0xF) {
            if (first >= size || (data[first] >> 4) != 0x1) return false;
            const size_t bytes = size_t{1} << (data[first] & 0xF);
            if (bytes > 8 || first + 1 + bytes > size) return false;
            n = bigEndian(data.data() + first + 1, bytes);
            first += 1 + bytes;
        }
        if (kind == 0xD) n *= 2;
        return n <= size && first + n * refSize <= size;
    };
    enum : uint8_t { unseen, open, done };
    std::vector<uint8_t> state(count, unseen);
    std::vector<int> height(count, 0);         // levels below a finished object, itself included
    std::vector<uint64_t> expanded(count, 0);  // its objects once every reference is copied
    struct Frame {
        uint64_t object, first, n, next;
    };
    std::vector<Frame> stack;
    auto enter = [&](uint64_t object) {
        Frame f{object, 0, 0, 0};
        if (!referencesOf(object, f.first, f.n)) return false;
        state[object] = open;
        stack.push_back(f);
        return static_cast<int>(stack.size()) <= maxDepth;
    };
    if (!enter(top)) return false;
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next == f.n) {
            int h = 0;
            uint64_t nodes = 1;
            for (uint64_t i = 0; i < f.n; ++i) {
                const uint64_t child = bigEndian(data.data() + f.first + i * refSize, refSize);
                h = std::max(h, height[child]);
                nodes += expanded[child];
            }
            // libplist copies an object each time it is referenced again: a few levels that
            // each refer twice to the next would expand without bound.
            if (nodes > kMaxNodes) return false;
            height[f.object] = h + 1;
            expanded[f.object] = nodes;
            state[f.object] = done;
            stack.pop_back();
            continue;
        }
        const uint64_t child = bigEndian(data.data() + f.first + f.next * refSize, refSize);
        ++f.next;
        if (child >= count || state[child] == open) return false;
        if (state[child] == done) {
            if (static_cast<int>(stack.size()) + height[child] > maxDepth) return false;
            continue;
        }
        if (!enter(child)) return false;
    }
    return true;
}

bool nestingWithin(const Bytes& data, int maxDepth) {
    static constexpr char kBinaryMagic[] = "bplist00";
    if (data.size() >= 8 && std::equal(kBinaryMagic, kBinaryMagic + 8, data.begin()))
        return binaryNestingWithin(data, maxDepth);
    return xmlNestingWithin(data, maxDepth);
}

std::optional<PropertyValue> fromNode(plist_t n) {
    switch (plist_get_node_type(n)) {
        case PLIST_BOOLEAN: {
            uint8_t b = 0;
            plist_get_bool_val(n, &b);
            return PropertyValue(b != 0);
        }
        case PLIST_UINT: {
            uint64_t u = 0;
            plist_get_uint_val(n, &u);
            return PropertyValue(static_cast<int64_t>(u));
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(n, &d);
            return PropertyValue(d);
        }
        case PLIST_STRING: {
            // By its length: a string holding a NUL byte makes libplist's copying getter abort.
            uint64_t length = 0;
            const char* s = plist_get_string_ptr(n, &length);
            return PropertyValue(s ? std::string(s, length) : std::string());
        }
        case PLIST_DATA: {
            char* d = nullptr;
            uint64_t len = 0;
            plist_get_data_val(n, &d, &len);
            Bytes bytes(d, d + len);
            free(d);
            return PropertyValue(std::move(bytes));
        }
        case PLIST_DATE: {
            int32_t sec = 0, usec = 0;
            plist_get_date_val(n, &sec, &usec);
            return PropertyValue(
                Date::fromTimeIntervalSince1970(kReferenceDate + sec + usec / 1e6));
        }
        case PLIST_ARRAY: {
            PropertyValue::Array a;
            uint32_t count = plist_array_get_size(n);
            for (uint32_t i = 0; i < count; ++i) {
                auto e = fromNode(plist_array_get_item(n, i));
                if (!e) return std::nullopt;
                a.push_back(std::move(*e));
            }
            return PropertyValue(std::move(a));
        }
        case PLIST_DICT: {
            PropertyValue::Dictionary d;
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(n, &it);
            for (;;) {
                char* key = nullptr;
                plist_t item = nullptr;
                plist_dict_next_item(n, it, &key, &item);
                if (!key) break;
                std::string k = key;
                free(key);
                auto e = fromNode(item);
                if (!e) {
                    free(it);
                    return std::nullopt;
                }
                d.emplace(std::move(k), std::move(*e));
            }
            free(it);
            return PropertyValue(std::move(d));
        }
        default:
            return std::nullopt;
    }
}

}  // namespace

std::string propertyListXml(const PropertyValue& value) {
    Node n(toNode(value));
    char* out = nullptr;
    uint32_t len = 0;
    plist_to_xml(n.p, &out, &len);
    std::string xml(out ? out : "", len);
    free(out);
    return xml;
}

Bytes propertyListBinary(const PropertyValue& value) {
    Node n(toNode(value));
    char* out = nullptr;
    uint32_t len = 0;
    plist_to_bin(n.p, &out, &len);
    Bytes bin(out, out + len);
    free(out);
    return bin;
}

std::optional<PropertyValue> parsePropertyList(const Bytes& data) {
    if (!nestingWithin(data, kMaxPlistDepth)) return std::nullopt;
    if (data.empty() || data.size() > UINT32_MAX) return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(reinterpret_cast<const char*>(data.data()),
                      static_cast<uint32_t>(data.size()), &root);
    if (!root) return std::nullopt;
    Node n(root);
    return fromNode(root);
}

std::optional<PropertyValue> parsePropertyList(const std::string& text) {
    return parsePropertyList(Bytes(text.begin(), text.end()));
}

std::optional<PropertyValue> readPropertyListFile(const std::filesystem::path& file) {
    auto bytes = readFileBytes(file);
    if (!bytes) return std::nullopt;
    return parsePropertyList(*bytes);
}

bool writePropertyListFileAtomically(const std::filesystem::path& file,
                                     const PropertyValue& value) {
    std::string xml = propertyListXml(value);
    return writeFileAtomically(file, xml.data(), xml.size());
}

}  // namespace kit
