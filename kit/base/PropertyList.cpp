#include "kit/base/PropertyList.h"

#include <plist/plist.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>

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
            char* s = nullptr;
            plist_get_string_val(n, &s);
            std::string text = s ? s : "";
            free(s);
            return PropertyValue(std::move(text));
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
