#pragma once
#include <memory>
#include <string>

#include "kit/base/Url.h"
#include "kit/media/AudioStreamPlayer.h"

// The background-music player: the audio streaming player, playing an address through the
// caching HTTP source so that music heard once is read from the audio cache the next time.
// Creation, pause, resume, stop, seekToTime, dispose and the state are the base player's.
class IWAudioPlayer : public kit::AudioStreamPlayer {
public:
    static std::shared_ptr<IWAudioPlayer> create() { return std::make_shared<IWAudioPlayer>(); }

    // The address is its own queue item identifier.
    void playURLWithCache(const kit::Url& url);
    void playURLWithCacheWithQueueItemID(const kit::Url& url, const std::string& queueItemId);
};
