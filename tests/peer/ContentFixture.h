#pragma once
#include <nlohmann/json.hpp>
#include <string>

#include "PeerFixture.h"

namespace jvtest {

// The peer of PeerTest with content: three scenic areas, six listed shows (one with an id beyond
// 2^53) and a child clip, a travel, a comment with its reply, music, a follow and uploaded objects.
// Alice, Bob and a client-credentials caller hold tokens.
class ContentTest : public PeerTest {
public:
    enum class Who { Alice, Bob, Client, Nobody };

protected:
    static constexpr int64_t kBigShow = 9007199254740993;  // 2^53 + 1

    void SetUp() override;

    // Posts as who (their "access_token" and, for a person, "uid") and returns the answer.
    nlohmann::json call(const std::string& path, nlohmann::json fields, Who who = Who::Alice);

    std::string aliceToken, bobToken, clientAccess;
};

}  // namespace jvtest
