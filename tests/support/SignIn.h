#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "account/IWUC.h"
#include "kit/base/Error.h"
#include "kit/runtime/RunLoop.h"

namespace jvtest {

// Signs a user of the test peer in through the account, turning the main loop until the answer
// comes; the test fails when it does not come or says no.
inline void signIn(const std::string& username, const std::string& password) {
    bool done = false, ok = false;
    IWUC::sharedInstance().authorizeByUsername(username, password,
                                               [&](bool success, std::optional<kit::Error>) {
                                                   ok = success;
                                                   done = true;
                                               });
    ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return done; }, std::chrono::seconds(10)))
        << username << ": no answer";
    ASSERT_TRUE(ok) << username;
    ASSERT_TRUE(IWUC::sharedInstance().user()) << username;
}

}  // namespace jvtest
