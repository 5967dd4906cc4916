#pragma once
#include <memory>
#include <string>

#include "kit/base/TypeName.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/View.h"
#include "net/IWRespJorvShowDetail.h"
#include "shows/IWJorvShowDetailAction.h"
#include "shows/IWJorvShowDetailActionBar.h"

// The block above the show detail's list: the uploader's avatar (a button that opens the
// uploader's card), nickname and the show's age, the description, and the counters and actions
// bar. Laid out by frames, made for the width it is given. Identifiers: "creatorAvatar",
// "creatorNickname", "createTime", "intro", the avatar button "uploader", and the bar's own.
class IWJorvShowDetailInfoView : public kit::View {
public:
    static constexpr const char* kAvatarPlaceholder = "cm_avatar_small";
    static constexpr double kHeight = 150;

    static std::shared_ptr<IWJorvShowDetailInfoView> create(double width,
                                                            const IWJorvShowDetailActionSink& send);
    KIT_TYPE_NAME(View)

    void show(const IWRespJorvShowDetail& show);
    IWJorvShowDetailActionBar& actions() const { return *actionBar_; }

private:
    std::shared_ptr<kit::ImageView> createrAvatarImageView_;
    std::shared_ptr<kit::Label> createrNicknameLabel_;
    std::shared_ptr<kit::Label> createTimeLabel_;
    std::shared_ptr<kit::Label> intrLabel_;
    std::shared_ptr<IWJorvShowDetailActionBar> actionBar_;
};
