#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/TypeName.h"
#include "kit/base/Url.h"
#include "kit/share/ShareData.h"
#include "kit/ui/Button.h"
#include "kit/ui/Nib.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"

namespace kit {
class Image;
}

// The share panel: a full-screen view with a card of five targets (WeChat chat and Moments,
// Weibo, Qzone, QQ) that shares a show's web page with a title, a text, a square thumbnail and
// the device's current location through the share SDK. After an answered share, or when closed,
// the card slides away over 1.3 s and the panel removes itself. Loaded from the nib
// "IWUMengShare". Main thread only.
class IWUMengShare : public kit::View {
public:
    using Completion = std::function<void(const kit::ShareResponse& response)>;

    static constexpr const char* kNibName = "IWUMengShare";
    static constexpr double kCloseDuration = 1.3;
    static constexpr double kThumbnailSide = 300;
    static constexpr size_t kTitleMaxUnits = 10;  // UTF-16 units, as the platform counts
    static constexpr const char* kTitleFormatPrefix = "【Trevomi】-";
    static constexpr const char* kShowLinkPath = "wx/share/jorv/share_jorv_one?show_id=";

    using View::View;
    KIT_TYPE_NAME(IWUMengShare)

    static std::vector<std::shared_ptr<kit::View>> buildNib(const kit::Nib::Owner& owner);
    // The nib's last top-level view; nullptr when the nib is missing.
    static std::shared_ptr<IWUMengShare> fromNib();

    // The share payload both callers build. The title: the description itself when it is
    // shorter than 11 UTF-16 units, else its first 10 (fewer when the tenth would split a
    // surrogate pair). The link: the API root and the show's page with the identifier in full.
    static std::string shareTitle(const std::string& description);
    static std::optional<kit::Url> showLink(int64_t showId);

    // Keeps the values, adds the panel to the application's last window and pins it there.
    void shareUrl(std::optional<kit::Url> url,
                  const std::shared_ptr<kit::ViewController>& controller, std::string title,
                  std::shared_ptr<const kit::Image> icon, std::string content);
    // Keeps the values and the completion; the caller has placed the panel.
    void shareUrl(std::optional<kit::Url> url,
                  const std::shared_ptr<kit::ViewController>& controller, std::string title,
                  std::shared_ptr<const kit::Image> icon, std::string content,
                  Completion completion);

    // Button actions.
    void shareWXBtnClick() { share(kit::ShareTarget::wechatSession); }
    void shareWXPenyouBtnClick() { share(kit::ShareTarget::wechatTimeline); }
    void shareWeiboBtnClick() { share(kit::ShareTarget::sina); }
    void shareQQZoneBtnClick() { share(kit::ShareTarget::qzone); }
    void shareQQBtnClick() { share(kit::ShareTarget::qq); }
    // Asks for the current location, then posts to the target.
    void share(const std::string& target);
    // Slides the card away and removes the panel.
    void cancel();

    std::shared_ptr<kit::View> shareCardView() const { return shareCardView_; }
    // The five target buttons in the order of the card, then the close button.
    const std::vector<std::shared_ptr<kit::Button>>& buttons() const { return buttons_; }
    const std::optional<kit::Url>& shareUrl() const { return shareUrl_; }
    const std::string& shareTile() const { return shareTile_; }
    const std::string& shareCnt() const { return shareCnt_; }
    std::shared_ptr<const kit::Image> shareIcon() const { return shareIcon_; }
    std::shared_ptr<kit::ViewController> controller() const { return controller_.lock(); }
    bool isClosing() const { return closing_; }
    bool isSharing() const { return sharing_; }

private:
    void keep(std::optional<kit::Url> url, const std::shared_ptr<kit::ViewController>& controller,
              std::string title, std::shared_ptr<const kit::Image> icon, std::string content);
    void post(const std::string& target, std::optional<kit::ShareLocation> location);

    std::shared_ptr<kit::View> shareCardView_;
    std::vector<std::shared_ptr<kit::Button>> buttons_;
    Completion umCompletion_;
    std::optional<kit::Url> shareUrl_;
    std::string shareTile_;
    std::string shareCnt_;
    std::shared_ptr<const kit::Image> shareIcon_;
    std::weak_ptr<kit::ViewController> controller_;
    bool closing_ = false;
    bool sharing_ = false;  // a share has been asked for; the panel shares once
};
