#pragma once
#include "account/IWUC.h"
#include "account/IWUCConfig.h"
#include "kit/base/ProcessReset.h"
#include "kit/base/Settings.h"
#include "peer/Peer.h"

namespace jvtest {

// The API root at the peer, the process-wide services started over with the settings as they
// are now, and the account configured from them. Nobody is signed in.
inline void pointAppAt(const jvpeer::Peer& peer) {
    kit::Settings::shared().set("api.root", peer.baseUrl());
    kit::resetProcessState();
    IWUC::sharedInstance().setConfig(IWUCConfig::fromSettings());
}

// Both media hosts at the peer's own media paths.
inline void pointMediaHostsAt(const jvpeer::Peer& peer) {
    auto& settings = kit::Settings::shared();
    settings.set("media.primaryHost", peer.baseUrl() + "media/public/");
    settings.set("media.secondaryHost", peer.baseUrl() + "media/private/");
}

// The object store's upload host and both of its buckets at the peer, as uploads and the
// addresses of uploaded objects use them.
inline void pointObjectStoreAt(jvpeer::Peer& peer) {
    auto& settings = kit::Settings::shared();
    settings.set("media.primaryHost", peer.objectStore().primaryHost());
    settings.set("media.secondaryHost", peer.objectStore().secondaryHost());
    settings.set("objectstore.uploadHost", peer.baseUrl() + "upload/");
}

}  // namespace jvtest
