#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace kit {

using Blob = std::vector<std::uint8_t>;

// One SQLite value: NULL, a 64-bit integer, a double, UTF-8 text or bytes. Statements take their
// arguments as these and result sets hand columns back as these.
using SqlValue = std::variant<std::nullptr_t, int64_t, double, std::string, Blob>;
using SqlArgs = std::vector<SqlValue>;

namespace detail {
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
}  // namespace detail

// Turns an ordinary C++ value into an argument: integers (bool included) become 64-bit
// integers, floating values doubles, character sequences text, byte vectors blobs, and
// nullptr / an empty optional NULL.
template <class T>
SqlValue toSqlValue(T&& value) {
    using V = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<V, SqlValue>) {
        return std::forward<T>(value);
    } else if constexpr (std::is_same_v<V, std::nullptr_t> || std::is_same_v<V, std::nullopt_t>) {
        return nullptr;
    } else if constexpr (detail::IsOptional<V>::value) {
        if (!value) return nullptr;
        return toSqlValue(*value);
    } else if constexpr (std::is_integral_v<V>) {
        return static_cast<int64_t>(value);
    } else if constexpr (std::is_floating_point_v<V>) {
        return static_cast<double>(value);
    } else if constexpr (std::is_same_v<V, Blob>) {
        return Blob(std::forward<T>(value));
    } else if constexpr (std::is_convertible_v<T, std::string_view>) {
        return std::string(std::string_view(value));
    } else {
        static_assert(sizeof(V) == 0, "no SQLite form for this argument type");
    }
}

}  // namespace kit
