/*
 * Builds the black player area of the show detail screen. The player fills the area. Over it lies
 * a cover layer: a half-transparent, aspect-filled copy of the cover behind an aspect-fit cover
 * and a play button. At the bottom sit a progress bar and a fullscreen button. The cover's width
 * follows its height by an aspect ratio; it starts at the engine's default 0.75, and
 * setAspectRatio replaces it once the show's ratio is known. loadCover fills both cover views from
 * one image, and setPlaying hides the cover layer while the video plays.
 */
#include "shows/IWJorvShowDetailPlayerArea.h"

#include "kit/base/WhileAlive.h"
#include "kit/graphics/Color.h"
#include "kit/image/Image.h"
#include "kit/remoteimage/ImageLoader.h"
#include "player/IWPlayerInterface.h"
#include "shows/IWJorvShowDetailEngine.h"
#include "shows/IWJorvShowDetailViewParts.h"

std::shared_ptr<IWJorvShowDetailPlayerArea> IWJorvShowDetailPlayerArea::create(
    double width, IWJorvShowDetailActionSink send) {
    auto area = std::make_shared<IWJorvShowDetailPlayerArea>();
    area->setAccessibilityIdentifier("playerArea");
    // build runs only after make_shared, because it calls shared_from_this, which needs the area
    // to be owned by a shared_ptr already.
    area->build(width, send);
    return area;
}

void IWJorvShowDetailPlayerArea::build(double width, const IWJorvShowDetailActionSink& send) {
    setBackgroundColor(kit::Color::black());
    setClipsToBounds(true);
    // The order sets the stacking: the player first, the cover layer over it, then the progress
    // bar and fullscreen button over both, so they stay visible while the cover shows.
    buildVideoAndCover(send);
    buildBottomRow(width, send);
}

void IWJorvShowDetailPlayerArea::buildVideoAndCover(const IWJorvShowDetailActionSink& send) {
    videoPlayer_ = IWPlayerInterface::create();
    videoPlayer_->setAccessibilityIdentifier("videoPlayer");
    addSubview(videoPlayer_);
    videoPlayer_->makeConstraints(
        [&](kit::ConstraintMaker& make) { make.edges().equalTo(shared_from_this()); });

    coverWapperView_ = std::make_shared<kit::View>();
    coverWapperView_->setAccessibilityIdentifier("coverWrapper");
    coverWapperView_->setBackgroundColor(kit::Color::black());
    coverWapperView_->setClipsToBounds(true);
    addSubview(coverWapperView_);
    coverWapperView_->makeConstraints(
        [&](kit::ConstraintMaker& make) { make.edges().equalTo(shared_from_this()); });
    bgCoverImageView_ = std::make_shared<kit::ImageView>();
    bgCoverImageView_->setAccessibilityIdentifier("coverBackground");
    bgCoverImageView_->setContentMode(kit::ContentMode::scaleAspectFill);
    bgCoverImageView_->setAlpha(0.5);
    coverWapperView_->addSubview(bgCoverImageView_);
    bgCoverImageView_->makeConstraints(
        [&](kit::ConstraintMaker& make) { make.edges().equalTo(coverWapperView_); });
    coverImageView_ = std::make_shared<kit::ImageView>();
    coverImageView_->setAccessibilityIdentifier("cover");
    coverImageView_->setContentMode(kit::ContentMode::scaleAspectFit);
    coverWapperView_->addSubview(coverImageView_);
    coverImageView_->makeConstraints([&](kit::ConstraintMaker& make) {
        make.top().equalTo(coverWapperView_->topAnchor());
        make.bottom().equalTo(coverWapperView_->bottomAnchor());
        make.centerX().equalTo(coverWapperView_->centerXAnchor());
        // Width is height / ratio: at ratio 0.75 and a height of 300, the cover is 400 wide and
        // centred. The wrapper clips whatever part of it overflows.
        make.width()
            .equalTo(coverWapperView_->heightAnchor())
            .multipliedBy(1 / IWJorvShowDetailEngine::kDefaultAspectRatio);
    });
    auto play = IW::detailActionButton(coverWapperView_, IWJorvShowDetailAction::play, "play",
                                       nullptr, send);
    play->setImage(kit::Image::named(kPlayImage));
    play->makeConstraints([&](kit::ConstraintMaker& make) {
        make.center().equalTo(coverWapperView_);
        make.size().equalTo(kit::Size{kPlaySide, kPlaySide});
    });
}

void IWJorvShowDetailPlayerArea::buildBottomRow(double width,
                                                const IWJorvShowDetailActionSink& send) {
    // The bar is made at its height: its inner bar takes the height it is made with.
    progerssView_ = IWJorvShowDetailProgressView::create({0, 0, width, kProgressHeight});
    progerssView_->setAccessibilityIdentifier("progress");
    addSubview(progerssView_);
    progerssView_->makeConstraints([&](kit::ConstraintMaker& make) {
        // The bar's width is fixed at the creation width, so it does not follow later width
        // changes of the area.
        make.left().equalTo(0);
        make.width().equalTo(width);
        make.bottom().equalTo(bottomAnchor());
        make.height().equalTo(kProgressHeight);
    });
    auto fullscreen = IW::detailActionButton(shared_from_this(), IWJorvShowDetailAction::fullscreen,
                                             "fullscreen", "全屏", send);
    fullscreen->makeConstraints([&](kit::ConstraintMaker& make) {
        make.right().equalTo(rightAnchor()).offset(-4);
        make.bottom().equalTo(bottomAnchor()).offset(-4);
        make.size().equalTo(kit::Size{kFullscreenSide, kFullscreenSide});
    });
}

// Expects height over width and a positive value, as getAVAspectRatio gives, so that 1 / ratio is
// a width factor. For example, 0.5 makes the cover twice as wide as it is tall.
void IWJorvShowDetailPlayerArea::setAspectRatio(double ratio) {
    coverImageView_->updateConstraints([&](kit::ConstraintMaker& make) {
        make.width().equalTo(coverWapperView_->heightAnchor()).multipliedBy(1 / ratio);
    });
}

void IWJorvShowDetailPlayerArea::loadCover(const std::optional<kit::Url>& url,
                                           std::function<void()> loaded) {
    // On a failed load nothing more happens and loaded is not called. On success the same image
    // also fills the background view, and then loaded runs.
    kit::setImageWithUrl(
        coverImageView_, url, nullptr,
        kit::whileAlive(this, [loaded = std::move(loaded)](IWJorvShowDetailPlayerArea& area,
                                                           std::shared_ptr<const kit::Image> image,
                                                           std::optional<kit::Error> error) {
            if (error) return;
            area.bgCoverImageView_->setImage(image);
            if (loaded) loaded();
        }));
}

// Playing hides the whole cover layer, play button included, which uncovers the player beneath;
// passing false shows the layer again.
void IWJorvShowDetailPlayerArea::setPlaying(bool playing) {
    coverWapperView_->setHidden(playing);
}

void IWJorvShowDetailPlayerArea::setProgress(double progress) {
    progerssView_->setProgress(progress);
}
