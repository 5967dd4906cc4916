/*
 * Builds the published-show row at the main screen's width and a fixed 180 pt height. Date labels
 * sit on the left. To their right are the description, the cover with a transcoding badge over it,
 * the counters and the scenic area. The controller fills in the data through the accessors.
 */
#include "shows/IWMyVideosTableViewCell.h"

#include "kit/ui/Screen.h"

std::shared_ptr<IWMyVideosTableViewCell> IWMyVideosTableViewCell::make() {
    const double width = kit::Screen::main().bounds().size.width;
    return std::make_shared<IWMyVideosTableViewCell>(kit::Rect{0, 0, width, kRowHeight});
}

IWMyVideosTableViewCell::IWMyVideosTableViewCell(kit::Rect frame)
    : kit::TableViewCell(frame, kReuseIdentifier) {
    auto content = contentView();
    const double width = frame.size.width;
    dayLabel_ = std::make_shared<kit::Label>(kit::Rect{8, 10, 40, 30});
    monthLabel_ = std::make_shared<kit::Label>(kit::Rect{8, 40, 60, 16});
    showIntroLabel_ = std::make_shared<kit::Label>(kit::Rect{80, 10, width - 90, 20});
    coverImageView_ = std::make_shared<kit::ImageView>(kit::Rect{80, 36, 145, 95});
    // Sits near the middle of the cover: the badge's centre is at (152, 83), against the cover's
    // centre at (152.5, 83.5).
    transcodingImageView_ = std::make_shared<kit::ImageView>(kit::Rect{132, 63, 40, 40});
    countViewLabel_ = std::make_shared<kit::Label>(kit::Rect{80, 140, 60, 18});
    countLikeLabel_ = std::make_shared<kit::Label>(kit::Rect{144, 140, 60, 18});
    countCmntLabel_ = std::make_shared<kit::Label>(kit::Rect{208, 140, 60, 18});
    // Placed right of the cover, which ends at 80 + 145 = 225 pt, and level with the cover's lower
    // part.
    locLabel_ = std::make_shared<kit::Label>(kit::Rect{235, 110, width - 245, 18});
    for (const auto& v : std::initializer_list<std::shared_ptr<kit::View>>{
             dayLabel_, monthLabel_, showIntroLabel_, coverImageView_, transcodingImageView_,
             countViewLabel_, countLikeLabel_, countCmntLabel_, locLabel_})
        content->addSubview(v);
}
