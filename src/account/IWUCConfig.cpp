/*
 * Builds a new configuration on each call, with the OAuth and user-centre hosts both set to the
 * same API root and the client taken from settings.
 */
#include "account/IWUCConfig.h"

#include "config/IWConfig.h"

std::shared_ptr<IWUCConfig> IWUCConfig::fromSettings() {
    auto config = std::make_shared<IWUCConfig>();
    const std::string root = IWConfig::apiRoot();
    config->setOauthHost(root);
    config->setUcHost(root);
    config->setClientId(IWConfig::oauthClientId());
    config->setClientSecret(IWConfig::oauthClientSecret());
    return config;
}
