#pragma once
#include <stdexcept>
#include <string>

#include "kit/base/Error.h"

// A programming error found by the database layer while it runs (a value of a kind the builders
// do not take, a column name or operator they refuse). It is thrown, not returned: no caller in
// the app passes such input, so none catches it. A type that is not a row model is refused
// earlier, by the compiler (IWDBRowModel).
class IWDBException : public std::runtime_error {
public:
    explicit IWDBException(const std::string& description)
        : std::runtime_error(description), error_{"cn.jorvista", 500, description} {}

    const kit::Error& error() const { return error_; }

private:
    kit::Error error_;
};
