#pragma once
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "kit/base/Error.h"
#include "net/IWHttpService.h"
#include "peer/Peer.h"
#include "tests/support/PeerTest.h"

namespace jvtest {

// IWHttpService against a started peer that holds the app's OAuth client, two accounts and a
// little content (a scenic area, shows 101, 3, 17 and 42, a travel, a comment, music, uploaded
// clips). The API root and the account both point at the peer; nobody is signed in at first.
class ServiceTest : public PeerTest {
public:
    // What one completion received: the result written as JSON (null for none) and the error.
    struct Outcome {
        int calls = 0;
        nlohmann::json result;
        std::optional<kit::Error> error;
    };
    using Recorder = std::shared_ptr<Outcome>;

    static constexpr const char* kSecondaryHost = "https://private.example.com/";

    IWHttpService& service() { return IWHttpService::sharedInstance(); }

protected:
    void SetUp() override;

    void signInAlice();

public:
    // Turns the main loop until the completion ran, then until idle.
    void wait(const Recorder& outcome);

    template <class M>
    IWHttpService::ModelCompletion<M> recordModel(const Recorder& r) {
        return [r](std::optional<M> model, std::optional<kit::Error> error) {
            ++r->calls;
            r->result = model ? model->toDictionary() : nlohmann::json();
            r->error = std::move(error);
        };
    }
    IWHttpService::FlagCompletion recordFlag(const Recorder& r);
    IWHttpService::IdentifierCompletion recordIdentifier(const Recorder& r);
    IWHttpService::TextCompletion recordText(const Recorder& r);

protected:
    // The fields of the last request to path, without the ones the road adds.
    std::map<std::string, std::string> lastFields(const std::string& path);

    jvpeer::Peer peer;
};

}  // namespace jvtest
