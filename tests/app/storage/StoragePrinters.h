/*
 * Gives GoogleTest a PrintTo for IWDBClause, so failed comparisons show the clause text and its
 * bound arguments: NULL for null, quoted strings, byte counts for blobs, and streamed values for
 * every other type.
 */
#pragma once
#include <ostream>
#include <variant>

#include "storage/IWDBClause.h"

// Readable failure messages for the storage tests.
inline void PrintTo(const IWDBClause& clause, std::ostream* os) {
    *os << '"' << clause.text << "\" with (";
    for (size_t i = 0; i < clause.args.size(); ++i) {
        if (i) *os << ", ";
        std::visit(
            [os](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                // The branch is chosen at compile time for each variant type; any type not named
                // here must be streamable, or this will not compile.
                if constexpr (std::is_same_v<V, std::nullptr_t>) {
                    *os << "NULL";
                } else if constexpr (std::is_same_v<V, std::string>) {
                    *os << '\'' << v << '\'';
                } else if constexpr (std::is_same_v<V, kit::Blob>) {
                    *os << "<" << v.size() << " bytes>";
                } else {
                    *os << v;
                }
            },
            clause.args[i]);
    }
    *os << ")";
}
