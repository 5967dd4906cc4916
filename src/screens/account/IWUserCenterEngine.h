#pragma once
#include <cstdint>
#include <memory>
#include <optional>

#include "account/IWNewestAnswer.h"
#include "kit/base/Completion.h"
#include "records/IWUser.h"

// What the user centre asks: who is signed in, and that user's counters from the server.
// Main thread only.
class IWUserCenterEngine : public std::enable_shared_from_this<IWUserCenterEngine> {
public:
    // The signed-in user, nullptr when nobody is; may fetch the user, blocking.
    std::shared_ptr<IWUser> user() const;
    // What the server counts for a user; a count the answer lacks is absent.
    struct Counters {
        std::optional<int64_t> shows;
        std::optional<int64_t> fans;
        std::optional<int64_t> attention;
    };

    // The user's counters. Only the newest request's answer, and only while the account that
    // asked is still signed in, is reported; an answer overtaken or another account's is
    // dropped without a call.
    void getUserInfo(int64_t userId, kit::Completion<Counters> done);

    // The counters' requests: what a test waits for.
    const IWNewestAnswer& answers() const { return answers_; }

private:
    IWNewestAnswer answers_;
};
