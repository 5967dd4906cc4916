#pragma once
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "kit/base/Completion.h"
#include "kit/net/HttpTask.h"

// The about screen's update check against the application store's lookup service. Main thread
// only; a check still out when the engine goes is cancelled and reports nothing.
class IWAboutJorvistaEngine : public std::enable_shared_from_this<IWAboutJorvistaEngine> {
public:
    // What the store holds beyond this build: the address of a newer version, or nothing when
    // this one is the newest.
    struct Update {
        std::optional<std::string> address;
    };

    // Fails when the store cannot be reached or its answer has no readable version and address.
    void checkForUpdate(kit::Completion<Update> done);
    bool isChecking() const { return lookup_ != nullptr; }

    // Dot-separated numeric versions compared component by component (a missing one is 0):
    // negative, zero or positive as a is older, equal or newer than b; nullopt when either is
    // not such a version.
    static std::optional<int> compareVersions(const std::string& a, const std::string& b);
    // The store's answer read against this build's version.
    static kit::Result<Update> updateFrom(const nlohmann::json& answer);

private:
    std::shared_ptr<kit::HttpTask> lookup_;
};
