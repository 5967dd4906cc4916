#pragma once
#include <type_traits>
#include <utility>

#include "kit/base/Result.h"

// KIT_TRY(expression) in a function that returns a kit::Result: when the expression's Result is
// a failure, the function returns its Error at once; otherwise KIT_TRY gives the value (moved
// out), or nothing for a Result<void>.
//
//     kit::Result<Row> readRow(Database& db, int64_t id) {
//         auto statement = KIT_TRY(db.prepare("SELECT ..."));
//         KIT_TRY(statement.bind(1, id));
//         return rowFrom(KIT_TRY(statement.step()));
//     }
//
// A statement expression (GCC and Clang, the two compilers the project builds with), so it can
// sit inside a larger expression and still return from the enclosing function.
#define KIT_TRY(...)                                                                       \
    __extension__({                                                                        \
        auto&& kit_try_result_ = (__VA_ARGS__);                                            \
        if (!kit_try_result_) return ::kit::Error(kit_try_result_.error());                \
        ::kit::detail::tryValue(std::forward<decltype(kit_try_result_)>(kit_try_result_)); \
    })

namespace kit::detail {

// The value of a successful Result for KIT_TRY: moved out of a temporary or a Result named with
// std::move, copied from one the caller still holds.
template <class R>
decltype(auto) tryValue(R&& result) {
    if constexpr (std::is_same_v<typename std::decay_t<R>::value_type, void>) {
        return;
    } else if constexpr (std::is_lvalue_reference_v<R>) {
        return static_cast<typename std::decay_t<R>::value_type>(result.value());
    } else {
        return typename std::decay_t<R>::value_type(std::move(result).value());
    }
}

}  // namespace kit::detail
