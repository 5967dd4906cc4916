/*
 * Plays an address through the caching HTTP source, using the address's absolute string as its
 * queue item identifier unless one is given.
 */
#include "player/IWAudioPlayer.h"

#include "player/IWSTKHTTPDataSource.h"

void IWAudioPlayer::playURLWithCache(const kit::Url& url) {
    playURLWithCacheWithQueueItemID(url, url.absoluteString());
}

void IWAudioPlayer::playURLWithCacheWithQueueItemID(const kit::Url& url,
                                                    const std::string& queueItemId) {
    playDataSource(IWSTKHTTPDataSource::initWithURL(url), queueItemId);
}
