#pragma once
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/Error.h"
#include "peer/Peer.h"
#include "tests/support/PeerTest.h"

namespace jvtest {

// The show screens' services against a started peer: the app's OAuth client, two accounts
// (alice, who may sign in with "correct horse", and bob, id 1002, who uploads) and whatever
// content a test seeds. The API root and the account point at the peer; nobody is signed in.
class ShowsPeerTest : public PeerTest {
protected:
    static constexpr int64_t kBobId = 1002;

    void SetUp() override;

    void signInAlice();
    // A show of bob's in the scenic area, with the given extra fields.
    static nlohmann::json show(int64_t id, int64_t scenicId, nlohmann::json extra = {});

    // Turns the main loop until done() holds, then until idle.
    void waitFor(const std::function<bool()>& done);
    // The fields of the requests to path, without the ones the road adds.
    std::vector<std::map<std::string, std::string>> fieldsTo(const std::string& path);
    // The fields of the last request to path (empty when there was none).
    std::map<std::string, std::string> lastFields(const std::string& path);
    // Makes the next answers of path a server failure.
    void failNext(const std::string& path, int times = 1);

    jvpeer::Peer peer;
};

}  // namespace jvtest
