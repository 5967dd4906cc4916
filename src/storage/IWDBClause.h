#pragma once
#include <string>

#include "kit/sqlite/SqlValue.h"

// A fragment of SQL as the builders make it: text whose values are '?' placeholders, and the
// arguments for them in order. Values never become part of the text.
struct IWDBClause {
    std::string text;
    kit::SqlArgs args;

    bool empty() const { return text.empty(); }
    // Appends other's text and arguments after this one's.
    IWDBClause& append(const IWDBClause& other) {
        text += other.text;
        args.insert(args.end(), other.args.begin(), other.args.end());
        return *this;
    }
    bool operator==(const IWDBClause&) const = default;
};
