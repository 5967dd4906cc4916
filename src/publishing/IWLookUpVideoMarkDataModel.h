#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/image/Image.h"
#include "storage/IWDBJvVideos.h"

// One clip of a travel note: its row, the photos that go with it (absent until chosen) and its
// description.
class IWLookUpVideoMarkDataModel {
public:
    IWDBJvVideos videoData;
    std::optional<std::vector<std::shared_ptr<const kit::Image>>> photos;
    std::string depict;
};
