/*
 * Drives the honeycomb search: a keyword clears the current tiles with a shrink-and-fade, then
 * asks the engine for matching areas and lays one hexagonal tile per area into the scroll view.
 * Two generation counters tie each answer to the search that asked for it and each ring animation
 * to the layout it was chosen for, so stale work drops out. Each scroll copies the tiles' laid-out
 * frames to a serial queue, which picks a ring look per tile and posts the animation back to the
 * main loop. Tapping a tile segues to the area's shows, handing over its id and name.
 */
#include "places/IWScenicSixPrismSearchViewController.h"

#include <algorithm>
#include <cmath>

#include "app/IWScenicHandover.h"
#include "kit/base/Url.h"
#include "kit/base/WhileAlive.h"
#include "kit/graphics/Color.h"
#include "kit/image/Image.h"
#include "kit/remoteimage/ImageLoader.h"
#include "kit/runtime/RunLoop.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/Font.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Segue.h"
#include "kit/ui/TextMetrics.h"
#include "ui/Toast.h"

namespace {

// Tiles sit one side apart in a row; odd rows start 60 points further in than even rows, half a
// tile, so they fall between the tiles of the row above.
constexpr double kSide = IWScenicSixPrismView::kSide;
constexpr double kEdge = 20;      // the honeycomb's margin
constexpr double kRowStep = 100;  // rows interlock by 20 points
constexpr double kOddRowStart = 80;

constexpr double kBarItemMargin = 8;
const kit::Font kBarItemFont = kit::Font::systemFont(17);

// How much of the bar an item takes: its view, or its title with the bar's margins.
double barItemWidth(const std::shared_ptr<kit::BarButtonItem>& item) {
    // No item takes no room; a custom view counts by its frame width, a title by its text width
    // plus a margin on each side, so a 40-point title takes 56.
    if (!item) return 0;
    if (auto view = item->customView()) return view->frame().size.width;
    return kit::TextMetrics::width(item->title().value_or(""), kBarItemFont) + 2 * kBarItemMargin;
}

}  // namespace

void IWScenicSixPrismSearchViewController::loadView() {
    IWBaseViewController::loadView();
    auto root = view();
    const kit::Rect screen = kit::Screen::main().bounds();
    root->setFrame(screen);
    root->setBackgroundColor(kit::Color::white(0.96));
    // The scroll view fills the screen below the status and navigation bars; the max keeps its
    // height from going negative.
    const double top =
        kit::NavigationController::statusBarHeight + kit::NavigationController::barHeight;
    scrollView_ = std::make_shared<kit::ScrollView>(
        kit::Rect{0, top, screen.size.width, std::max(0.0, screen.size.height - top)});
    root->addSubview(scrollView_);
    searchBar_ = std::make_shared<kit::SearchBar>();
    searchBar_->setPlaceholder("搜索景区");

    // The bar button runs the same search as the keyboard's search key, with whatever text the bar
    // holds.
    auto right = std::make_shared<kit::BarButtonItem>(
        "搜索", kit::whileAlive(this, [](IWScenicSixPrismSearchViewController& self,
                                         kit::BarButtonItem&) { self.searchBtnClick(); }));
    navigationItem().setRightBarButtonItem(right);
    navigationItem().setTitleView(searchBar_);
}

void IWScenicSixPrismSearchViewController::viewDidLoad() {
    IWBaseViewController::viewDidLoad();
    // Starting with no tiles lets the first search's clear finish at once.
    sixPrismAry_.clear();
    layoutFrames_.clear();
    // The delegates are held weakly, so by now the controller must be owned by a shared_ptr, as
    // shared_from_this requires.
    auto self = std::static_pointer_cast<IWScenicSixPrismSearchViewController>(shared_from_this());
    scrollView_->setDelegate(std::weak_ptr<kit::ScrollViewDelegate>(self));
    searchBar_->setDelegate(std::weak_ptr<kit::SearchBarDelegate>(self));

    // The bar's own background goes, so it sits flat in the navigation bar.
    for (const auto& sub : searchBar_->subviews()) {
        // Only the first subview that has children of its own loses its first child; the loop then
        // stops.
        if (sub->subviews().empty()) continue;
        sub->subviews().front()->removeFromSuperview();
        break;
    }
    searchBar_->setSearchIcon(kit::Image::named("cm_search"));
    placeSearchBar();
    // An empty keyword fills the honeycomb when the screen first loads.
    searchKeyword("");
}

void IWScenicSixPrismSearchViewController::viewWillAppear(bool animated) {
    IWBaseViewController::viewWillAppear(animated);
    // Only now is the screen on its navigation stack, whose back button the bar makes room for.
    placeSearchBar();
}

void IWScenicSixPrismSearchViewController::placeSearchBar() {
    // Below the root the bar shows a back button where a left item would be.
    auto nav = navigationController();
    // With no left item and more than one screen on the stack, the left side is the back title's
    // width plus the margins.
    double left = barItemWidth(navigationItem().leftBarButtonItem());
    if (left == 0 && nav && nav->viewControllers().size() > 1)
        left = kit::TextMetrics::width("‹ 返回", kBarItemFont) + 2 * kBarItemMargin;
    const double right = barItemWidth(navigationItem().rightBarButtonItem());
    // The bar centres its title view, so it keeps clear of the wider side on both.
    const double side = std::max(left, right);
    // Example: a 375-point view with sides of 50 and 60 gives a bar 255 wide starting at 60; the
    // width never goes below zero.
    searchBar_->setFrame({side, 0, std::max(0.0, view()->frame().size.width - 2 * side),
                          kit::NavigationController::barHeight});
}

void IWScenicSixPrismSearchViewController::searchBtnClick() {
    searchKeyword(searchBar_->text());
}

void IWScenicSixPrismSearchViewController::searchBarSearchButtonClicked(kit::SearchBar& bar) {
    searchKeyword(bar.text());
}

void IWScenicSixPrismSearchViewController::searchKeyword(const std::string& keyword) {
    // Each call takes a new generation, and both callbacks below compare it with the current one,
    // so a search overtaken at either step does nothing.
    const uint64_t generation = ++searchGeneration_;
    clearSixPrism(kit::whileAlive(this, [generation,
                                         keyword](IWScenicSixPrismSearchViewController& self) {
        // A later search has taken over; its own request follows its own clear.
        if (generation != self.searchGeneration_) return;
        self.searchBar_->resignFirstResponder();
        self.engine_->getScenicAreaList(
            keyword, kit::whileAlive(&self, [generation](IWScenicSixPrismSearchViewController& me,
                                                         kit::Result<IWRespScenicAreaList> areas) {
                // Checked again because a newer search may have started while this request was in
                // flight.
                if (generation != me.searchGeneration_) return;
                // A failed request, which includes the server finding nothing, shows a toast and
                // leaves the honeycomb empty.
                if (!areas) {
                    IW::showToast(me.view(), kNotFound,
                                  {kNotFoundShownFor, std::nullopt, std::nullopt});
                    return;
                }
                me.scenicAreaList_ = std::move(*areas);
                me.layoutSixPrism();
            }));
    }));
}

void IWScenicSixPrismSearchViewController::clearSixPrism(std::function<void()> done) {
    // While a clear runs, new waiters join it instead of starting a second animation over the same
    // tiles.
    if (clearing_) {
        if (done) afterClear_.push_back(std::move(done));
        return;
    }
    if (sixPrismAry_.empty()) {
        if (done) done();
        return;
    }
    clearing_ = true;
    if (done) afterClear_.push_back(std::move(done));
    // Bumping the tile generation makes any ring animation already posted for these tiles stand
    // down when it reaches the main loop.
    ++tileGeneration_;
    // A shared countdown: each tile's completion decrements it, and only the last calls
    // finishClear, through a weak reference so a closed screen is not kept alive.
    auto remaining = std::make_shared<size_t>(sixPrismAry_.size());
    std::weak_ptr<kit::ViewController> weak = weak_from_this();
    for (const auto& tile : sixPrismAry_) {
        std::weak_ptr<IWScenicSixPrismView> weakTile = tile;
        kit::View::animate(
            kClearSeconds, 0, {.curve = kit::AnimationCurve::linear},
            [&] {
                tile->setTransform(kit::AffineTransform::makeScale(0.1, 0.1));
                tile->setAlpha(0);
            },
            [weak, weakTile, remaining](bool) {
                if (auto t = weakTile.lock()) t->removeFromSuperview();
                if (--*remaining > 0) return;
                if (auto self =
                        std::static_pointer_cast<IWScenicSixPrismSearchViewController>(weak.lock()))
                    self->finishClear();
            });
    }
}

void IWScenicSixPrismSearchViewController::finishClear() {
    sixPrismAry_.clear();
    layoutFrames_.clear();
    scenicAreaList_.reset();
    clearing_ = false;
    // The waiters are moved out and clearing_ is reset before any of them runs, so a waiter that
    // starts another clear or a layout finds a settled, empty honeycomb.
    auto waiting = std::move(afterClear_);
    afterClear_.clear();
    for (auto& done : waiting)
        done();
}

// Example: 20 areas in a 375×600 view give least 4, most 6 and rowsToFill 5; 6 or 5 per row yield
// only 3 or 4 rows, 4 per row yields 5, so d is 4. With 40 areas, 6 per row already yields 6 rows.
int64_t IWScenicSixPrismSearchViewController::tilesPerRow(size_t n, double width, double height) {
    const auto least = static_cast<int64_t>(std::ceil(width / kSide));
    const auto most = static_cast<int64_t>(std::floor(2 * width / kSide));
    const auto rowsToFill = static_cast<int64_t>(std::ceil(height / kSide));
    int64_t d = least;
    // As wide as twice the view, as long as the honeycomb still fills the view's height.
    for (int64_t i = most; i >= least && i >= 1; --i) {
        if (static_cast<int64_t>(n) / i >= rowsToFill) {
            d = i;
            break;
        }
    }
    // If no count fills the height, d stays at least; the max keeps a zero width from giving 0.
    return std::max<int64_t>(1, d);
}

std::shared_ptr<IWScenicSixPrismView> IWScenicSixPrismSearchViewController::makeTile(
    const IWRespScenicAreaListDetail& area, size_t index, kit::Rect frame) {
    auto tile = IWScenicSixPrismView::fromNib();
    if (!tile) return nullptr;
    tile->setFrame(frame);
    tile->layoutIfNeeded();
    tile->label()->setText(area.scenic_name);
    std::optional<kit::Url> cover;
    if (area.scenic_cover_200x200) cover = kit::Url::parse(area.scenic_cover_200x200->text());
    kit::setImageWithUrl(tile->imageView(), cover);
    tile->setTag(static_cast<int64_t>(index));
    std::weak_ptr<IWScenicSixPrismView> weakTile = tile;
    tile->addGestureRecognizer(std::make_shared<kit::TapGestureRecognizer>(kit::whileAlive(
        this, [weakTile](IWScenicSixPrismSearchViewController& self, kit::GestureRecognizer&) {
            if (auto t = weakTile.lock()) self.sixPrismViewClick(*t);
        })));
    return tile;
}

void IWScenicSixPrismSearchViewController::layoutSixPrism() {
    // Without a list, with an empty one, or while the scroll view is narrower than a point (NaN
    // included), nothing is laid out.
    const size_t n = scenicAreaList_ && scenicAreaList_->list ? scenicAreaList_->list->size() : 0;
    if (n == 0) return;
    const kit::Size size = scrollView_->bounds().size;
    if (!(size.width >= 1)) return;
    const int64_t d = tilesPerRow(n, size.width, size.height);
    const double rowEnd = kSide * static_cast<double>(d) + kEdge;

    // Tiles and frames are appended, so both lists must already be empty, as the clear in
    // searchKeyword ensures; the new generation retires ring work chosen before.
    ++tileGeneration_;
    double x = kEdge, y = kEdge;
    int64_t row = 0;
    for (size_t i = 0; i < n; ++i) {
        auto tile = makeTile((*scenicAreaList_->list)[i], i, {x, y, kSide, kSide});
        // A tile that fails to load ends the layout; the tiles made so far stay, their frames kept
        // in step.
        if (!tile) return;
        sixPrismAry_.push_back(tile);
        layoutFrames_.push_back(tile->frame());
        scrollView_->addSubview(tile);

        // With d = 4, rowEnd is 500: even rows hold tiles at 20, 140, 260 and 380, odd rows at 80,
        // 200 and 320, so rows alternate between d and d − 1 tiles.
        if (x + 2 * kSide > rowEnd) {
            ++row;
            x = row % 2 == 1 ? kOddRowStart : kEdge;
            y += kRowStep;
        } else {
            x += kSide;
        }
    }
    // band counts the tiles of one even and one odd row. Example: 10 areas with d = 4 give a band
    // of 7; one full band adds 200, the 3 left over do not exceed d so 100 more, plus 60, for a
    // height of 360 and a width of 520.
    const auto band = static_cast<size_t>(2 * d - 1);
    const double height =
        200 * static_cast<double>(n / band) + (n % band > static_cast<size_t>(d) ? 200 : 100) + 60;
    scrollView_->setContentSize({kSide * static_cast<double>(d) + 2 * kEdge, height});
    scrollView_->setContentOffset({0, 0});
}

std::optional<IWScenicSixPrismSearchViewController::Look>
IWScenicSixPrismSearchViewController::ringLook(const kit::Rect& tile, const kit::Rect& v) {
    // A tile not wholly within 120 points beyond the visible rect gets no look and is left as it
    // is.
    if (!v.insetBy(-120, -120).contains(tile)) return std::nullopt;
    struct Ring {
        double grow;
        Look look;
    };
    // The rings grow outwards, so the first match is the innermost that holds the tile: wholly 20
    // points inside the edges means full size and clear, and each 24-point band further out is
    // smaller and more blurred.
    static constexpr Ring rings[] = {
        {-20, {1.0, 0}}, {4, {0.9, 0.85}}, {28, {0.7, 0.9}}, {52, {0.5, 0.95}}, {76, {0.4, 1.0}},
    };
    for (const auto& ring : rings)
        if (v.insetBy(-ring.grow, -ring.grow).contains(tile)) return ring.look;
    // Example: with the view at x 0 and a tile spanning x −50 to 70, the −20, 4 and 28 rings miss
    // and the 52 ring holds it, giving scale 0.5 and blur 0.95 if it also fits vertically.
    return Look{0.2, 1.0};
}

void IWScenicSixPrismSearchViewController::didScroll(kit::ScrollView& scrollView) {
    if (&scrollView != scrollView_.get() || sixPrismAry_.empty()) return;
    // The queue sees a copy taken here: the tiles' laid-out frames and their animate flags, never
    // the views themselves, which belong to the main loop.
    struct Entry {
        std::weak_ptr<IWScenicSixPrismView> tile;
        kit::Rect frame;
        std::shared_ptr<std::atomic<bool>> animate;
    };
    // Frames come from layoutFrames_, not the views, so a tile's own scaling cannot change which
    // ring holds it.
    auto entries = std::make_shared<std::vector<Entry>>();
    for (size_t i = 0; i < sixPrismAry_.size(); ++i)
        entries->push_back({sixPrismAry_[i], layoutFrames_[i], sixPrismAry_[i]->animateFlag()});
    const kit::Point offset = scrollView.contentOffset();
    const kit::Size size = scrollView.bounds().size;
    const kit::Rect visible{offset.x, offset.y, size.width, size.height};
    const uint64_t generation = tileGeneration_;
    // Serial, so the ring passes of successive scrolls run one after another.
    if (!ringQueue_) ringQueue_ = kit::DispatchQueue::serial(kRingQueueLabel);
    std::weak_ptr<kit::ViewController> weak = weak_from_this();
    ringQueue_->async([entries, visible, generation, weak] {
        for (auto& entry : *entries) {
            auto look = ringLook(entry.frame, visible);
            if (!look) continue;
            bool idle = false;
            // Claims the flag only if it is idle, so a tile already animating is skipped; the flag
            // is freed when the post finds the layout stale or when the animation completes.
            if (!entry.animate->compare_exchange_strong(idle, true)) continue;
            kit::RunLoop::main().post([weak, tile = entry.tile, flag = entry.animate, look = *look,
                                       generation] {
                auto self =
                    std::static_pointer_cast<IWScenicSixPrismSearchViewController>(weak.lock());
                auto t = tile.lock();
                // A clear or a new layout since the choice: the tile is leaving or gone.
                if (!self || !t || generation != self->tileGeneration_) {
                    flag->store(false);
                    return;
                }
                kit::View::animate(
                    kRingSeconds,
                    [&] {
                        t->setTransform(kit::AffineTransform::makeScale(look.scale, look.scale));
                        t->effectView()->setAlpha(look.blur);
                    },
                    [flag](bool) { flag->store(false); });
            });
        }
    });
}

void IWScenicSixPrismSearchViewController::sixPrismViewClick(const IWScenicSixPrismView& tile) {
    const int64_t index = tile.tag();
    // The tag is the tile's index into the answer; an index outside the current list, or no list
    // at all, opens nothing.
    if (!scenicAreaList_ || !scenicAreaList_->list || index < 0 ||
        static_cast<size_t>(index) >= scenicAreaList_->list->size())
        return;
    performSegue(kScenicShowsSegue, std::any((*scenicAreaList_->list)[static_cast<size_t>(index)]));
}

void IWScenicSixPrismSearchViewController::prepareForSegue(kit::Segue& segue,
                                                           const std::any& sender) {
    IWBaseViewController::prepareForSegue(segue, sender);
    // Other segues get only the base handling; a sender that is not an area or a destination that
    // is not a scenic handover is left alone, and a missing id or name hands over 0 or an empty
    // name.
    if (segue.identifier() != kScenicShowsSegue) return;
    const auto* area = std::any_cast<IWRespScenicAreaListDetail>(&sender);
    if (!area) return;
    if (auto scenic = std::dynamic_pointer_cast<IWScenicHandover>(segue.destination())) {
        scenic->setScenicId(area->scenic_id.value_or(0));
        scenic->setScenicName(area->scenic_name.value_or(""));
    }
}
