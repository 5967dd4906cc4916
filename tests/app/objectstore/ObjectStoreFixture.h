#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kit/testing/AppTest.h"
#include "peer/Peer.h"

namespace jvtest {

// The object-store client against a started peer: the app's OAuth client and one account
// (alice) are seeded, and the API root, both media hosts and the upload host all point at the
// peer on loopback. Nobody is signed in at first.
class ObjectStoreTest : public kit::testing::AppTest {
protected:
    void SetUp() override;
    void TearDown() override;

    void signInAlice();

    // GET of an absolute address (a media host's) with its body, or nullopt on any failure.
    std::optional<std::vector<uint8_t>> download(const std::string& address);
    static std::vector<uint8_t> readFile(const std::filesystem::path& file);
    // A file of size bytes whose content depends on seed, so two files never match by chance.
    std::filesystem::path makeFile(const std::string& name, size_t size, uint32_t seed);

    jvpeer::Peer peer;
};

}  // namespace jvtest
