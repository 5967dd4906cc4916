/*
 * Builds the block above the show detail's list and fills it from a loaded show. create lays out
 * each child at a fixed frame for the given width and wires the avatar button and the action bar
 * to send. show then writes the show's description, counters, avatar, nickname and age into those
 * children, so create must run first. show can run again for a newer copy of the show.
 */
#include "shows/IWJorvShowDetailInfoView.h"

#include "kit/base/Url.h"
#include "kit/graphics/Color.h"
#include "kit/image/Image.h"
#include "kit/remoteimage/ImageLoader.h"
#include "shows/IWJorvShowDetailViewParts.h"
#include "ui/DateIW.h"
#include "ui/NumberIW.h"

std::shared_ptr<IWJorvShowDetailInfoView> IWJorvShowDetailInfoView::create(
    double width, const IWJorvShowDetailActionSink& send) {
    auto info = std::make_shared<IWJorvShowDetailInfoView>();
    info->setFrame({0, 0, width, kHeight});
    info->createrAvatarImageView_ = std::make_shared<kit::ImageView>();
    info->createrAvatarImageView_->setAccessibilityIdentifier("creatorAvatar");
    info->createrAvatarImageView_->setFrame({12, 10, 36, 36});
    info->addSubview(info->createrAvatarImageView_);
    // Added after the image view with the same 36-point frame, so the button lies over the avatar
    // and takes its taps.
    IW::detailActionButton(info, IWJorvShowDetailAction::uploader, "uploader", nullptr, send)
        ->setFrame({12, 10, 36, 36});
    info->createrNicknameLabel_ = IW::detailLabel(info, {56, 10, width - 68, 18}, 14);
    info->createrNicknameLabel_->setAccessibilityIdentifier("creatorNickname");
    info->createTimeLabel_ = IW::detailLabel(info, {56, 30, width - 68, 16}, 11);
    info->createTimeLabel_->setAccessibilityIdentifier("createTime");
    info->createTimeLabel_->setTextColor(kit::Color::gray());
    info->intrLabel_ = IW::detailLabel(info, {12, 54, width - 24, 40}, 14, 2);
    info->intrLabel_->setAccessibilityIdentifier("intro");
    // The bar starts at y 104: the two-line intro ends at 54 + 40 = 94, which leaves a 10-point
    // gap.
    info->actionBar_ = IWJorvShowDetailActionBar::create(width, send);
    info->actionBar_->setFrame({0, 104, width, IWJorvShowDetailActionBar::kHeight});
    info->addSubview(info->actionBar_);
    return info;
}

void IWJorvShowDetailInfoView::show(const IWRespJorvShowDetail& show) {
    intrLabel_->setText(show.show_intro);
    actionBar_->setLikeCount(IW::decimalText(show.count_like));
    actionBar_->setCommentCount(IW::decimalText(show.count_comments));
    std::optional<kit::Url> avatar;
    // avatar stays empty when the show has no small avatar or its text does not parse; the
    // placeholder image is passed for that case.
    if (show.avatar_small) avatar = kit::Url::parse(show.avatar_small->text());
    kit::setImageWithUrl(createrAvatarImageView_, avatar, kit::Image::named(kAvatarPlaceholder));
    createrNicknameLabel_->setText(show.nick_name);
    // Without a create time the label is given no text, so a previous show's age is not left
    // behind.
    createTimeLabel_->setText(show.create_time ? IW::stringFormatBy(*show.create_time, 0)
                                               : std::nullopt);
}
