#pragma once
#include <memory>
#include <string>

#include "account/IWOAuthConfig.h"

// The user centre's configuration: the OAuth client's, plus the root address of the user-centre
// server.
class IWUCConfig : public IWOAuthConfig {
public:
    // Both hosts at the API root and the client from the app's settings (IWConfig), the way the
    // app configures itself at launch.
    static std::shared_ptr<IWUCConfig> fromSettings();

    const std::string& ucHost() const { return ucHost_; }  // root address
    void setUcHost(std::string host) { ucHost_ = std::move(host); }

private:
    std::string ucHost_;
};
