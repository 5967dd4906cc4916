#pragma once
#include <stdexcept>
#include <string>

#include "kit/base/Error.h"

// A programming error found by the database layer (a type that is not a row model, a value of
// a kind the builders do not take). It is thrown, not returned: no caller in the app passes
// such input, so none catches it.
class IWDBException : public std::runtime_error {
public:
    explicit IWDBException(const std::string& description)
        : std::runtime_error(description), error_{"cn.jorvista", 500, description} {}

    const kit::Error& error() const { return error_; }

private:
    kit::Error error_;
};
