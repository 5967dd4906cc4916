/*
 * Builds the clustered map's pin view: a nail image holding a round, veiled cover of the pin's
 * first stop, plus a red badge counting its stops. The nail and the placeholder images are looked
 * up once on the main thread and kept in a static that a process reset clears. prepareShared fills
 * that cache and starts the shared image loader before any pin appears. setSize and setPinModels
 * write into subviews that only setupUI makes, and create calls setupUI, so a view made by the
 * constructor alone has none of them.
 */
#include "places/IWClusterAnnotationView.h"

#include "kit/base/ProcessReset.h"
#include "kit/image/Image.h"
#include "kit/remoteimage/ImageLoader.h"
#include "kit/runtime/MainThread.h"
#include "net/IWMediaUrl.h"

namespace {

// The nail and the cover's placeholder of every pin, looked up once: a zoom level brings a
// screenful of new pin views at once, and a look-up by name walks the bundle's paths each time.
struct PinImages {
    std::shared_ptr<const kit::Image> nail;
    std::shared_ptr<const kit::Image> placeholder;
    // Set once both look-ups have run, whatever they returned, so an image that is missing is not
    // searched for again on every call.
    bool looked = false;
};

const PinImages& pinImages() {
    KIT_ASSERT_MAIN_THREAD();
    static PinImages images;
    // The static's initializer runs once, so the reset hook is registered a single time however
    // often pinImages is called; the hook also clears looked, so the next call looks both images
    // up afresh.
    static const bool registered = [] {
        // A test's fresh app home comes with its own bundle.
        kit::registerProcessReset([] { images = {}; });
        return true;
    }();
    (void)registered;
    if (!images.looked) {
        images.nail = kit::Image::named("tr_nail");
        images.placeholder = kit::Image::named("video_placeholdImage");
        images.looked = true;
    }
    return images;
}

}  // namespace

void IWClusterAnnotationView::prepareShared() {
    pinImages();
    kit::ImageLoader::shared();
}

std::shared_ptr<IWClusterAnnotationView> IWClusterAnnotationView::create(
    std::shared_ptr<kit::Annotation> annotation, std::string reuseIdentifier) {
    auto view = std::make_shared<IWClusterAnnotationView>(std::move(annotation),
                                                          std::move(reuseIdentifier));
    view->setupUI();
    return view;
}

IWClusterAnnotationView::IWClusterAnnotationView(std::shared_ptr<kit::Annotation> annotation,
                                                 std::string reuseIdentifier)
    : kit::PinAnnotationView(std::move(annotation), std::move(reuseIdentifier)) {}

void IWClusterAnnotationView::setupUI() {
    setFrame({0, 0, kWidth, kHeight});
    pinImageView_ = std::make_shared<kit::ImageView>(kit::Rect{0, 0, kWidth, kHeight});
    pinImageView_->setBackgroundColor(kit::Color::clear());
    // Every pin view shares the same nail image object from the cache.
    pinImageView_->setImage(pinImages().nail);
    addSubview(pinImageView_);

    // The cover is inset 2.7 and 2 points inside the 44-point nail; a corner radius of 19.5, half
    // the 39-point side, makes it a circle.
    coverImageView_ = std::make_shared<kit::ImageView>(kit::Rect{2.7, 2, 39, 39});
    coverImageView_->layer().setCornerRadius(19.5);
    coverImageView_->setClipsToBounds(true);
    coverImageView_->setBackgroundColor(kit::Color::white());
    coverImageView_->setContentMode(kit::ContentMode::scaleAspectFill);
    pinImageView_->addSubview(coverImageView_);

    effectView_ = std::make_shared<kit::VisualEffectView>(kit::BlurEffectStyle::light);
    // The veil fills the cover's bounds at alpha 0.7 and ignores touches, so taps pass through to
    // the pin.
    effectView_->setFrame(coverImageView_->bounds());
    effectView_->setAlpha(kVeiledAlpha);
    effectView_->setUserInteractionEnabled(false);
    coverImageView_->addSubview(effectView_);

    // The badge is 15 points square near the top right, and its 7.5 radius makes it round; it
    // starts at "0" until setSize writes the count.
    countLabel_ = std::make_shared<kit::Label>(kit::Rect{29, 4, 15, 15});
    countLabel_->layer().setCornerRadius(7.5);
    countLabel_->setClipsToBounds(true);
    countLabel_->setBackgroundColor(kit::Color::red());
    countLabel_->setTextColor(kit::Color::white());
    countLabel_->setFont(kit::Font::systemFont(12));
    countLabel_->setTextAlignment(kit::TextAlignment::center);
    countLabel_->setText("0");
    addSubview(countLabel_);
}

void IWClusterAnnotationView::setSize(int64_t size) {
    size_ = size;
    // The badge shows the number as given, so a count of 1 still shows a badge.
    countLabel_->setText(std::to_string(size));
}

void IWClusterAnnotationView::setPinModels(IWStopEntries models) {
    pinModels_ = std::move(models);
    // An empty list replaces the stops but leaves the cover image the view already had.
    if (pinModels_.empty()) return;
    // The first stop's cover, by the travel's order, stands for the whole cluster.
    kit::setImageWithUrl(coverImageView_, IWPrimaryMediaUrl(pinModels_.front()->video_cover),
                         pinImages().placeholder);
}

void IWClusterAnnotationView::getNailData(
    const std::function<void(const IWStopEntries&)>& done) const {
    // Neither an empty stop list nor an empty function calls anything; otherwise done runs at
    // once, on the caller's thread.
    if (pinModels_.empty() || !done) return;
    done(pinModels_);
}
