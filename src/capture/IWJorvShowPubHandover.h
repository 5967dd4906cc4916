#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "storage/IWDBJvVideos.h"

// The show publisher as the recording screen hands it the clips on the segue to publishing: the
// rows in strip order, and the subtitles by clip id (a text, "" or an entry holding no text).
// The recording screen knows only this, so it does not depend on the publisher's own code.
class IWJorvShowPubHandover {
public:
    using Subtitles = std::map<int64_t, std::optional<std::string>>;
    virtual ~IWJorvShowPubHandover() = default;
    virtual void setVideos(std::vector<IWDBJvVideos> videos) = 0;
    virtual void setSubtitles(Subtitles subtitles) = 0;
};
