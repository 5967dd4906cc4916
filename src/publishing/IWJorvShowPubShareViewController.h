#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "app/IWBaseViewController.h"
#include "kit/base/TypeName.h"
#include "kit/image/Image.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "shows/IWUMengShare.h"

// The end of the capture road: the new show's thumbnail, title and link, with the share panel
// laid out in the screen to send the link on. "分享成功" shows only when the panel reports a
// share that succeeded. Close dismisses the whole recording navigation. Main thread only.
class IWJorvShowPubShareViewController : public IWBaseViewController {
public:
    static constexpr const char* kSharedText = "分享成功";
    static constexpr kit::Duration kSharedHudHideDelay = std::chrono::milliseconds(1200);

    KIT_TYPE_NAME(IWJorvShowPubShareViewController)

    int64_t showId() const { return showId_; }
    void setShowId(int64_t showId) { showId_ = showId; }
    const std::string& intro() const { return intro_; }
    void setIntro(std::string intro) { intro_ = std::move(intro); }
    std::shared_ptr<const kit::Image> shareImg() const { return shareImg_; }
    void setShareImg(std::shared_ptr<const kit::Image> image) { shareImg_ = std::move(image); }

    void loadView() override;
    void viewDidLoad() override;

    void closeBtnClick();

    const std::shared_ptr<IWUMengShare>& share() const { return share_; }
    const std::shared_ptr<kit::Button>& closeButton() const { return closeButton_; }
    const std::shared_ptr<kit::ImageView>& thumbnailView() const { return thumbnailView_; }
    const std::shared_ptr<kit::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<kit::Label>& linkLabel() const { return linkLabel_; }

private:
    int64_t showId_ = 0;
    std::string intro_;
    std::shared_ptr<const kit::Image> shareImg_;
    std::shared_ptr<IWUMengShare> share_;
    std::shared_ptr<kit::Button> closeButton_;
    std::shared_ptr<kit::ImageView> thumbnailView_;
    std::shared_ptr<kit::Label> titleLabel_;
    std::shared_ptr<kit::Label> linkLabel_;
};
