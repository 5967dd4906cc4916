/*
 * Shows one scenic area's shows as a strip of tab buttons over a horizontally paging scroll view,
 * with one two-column waterfall per show type. viewDidLoad creates the engine and probes the
 * types; only on success are buttons and waterfalls built, page 0 selected and the pages revealed.
 * Each waterfall's tag holds its type, and the data-source methods and pull actions use it to find
 * the engine's list. selectPage keeps the selected button, the underline and the page offset in
 * step. The first visit to a page starts its header refresh, which resets the engine's list and
 * loads page 0, while the footer loads later pages.
 */
#include "places/IWScenicShowsViewController.h"

#include "app/IWDefaultLoadingView.h"
#include "app/IWShowHandover.h"
#include "kit/base/WhileAlive.h"
#include "kit/graphics/Color.h"
#include "kit/ui/AutoRefreshFooter.h"
#include "kit/ui/Font.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/RefreshHeader.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Segue.h"
#include "kit/ui/TextMetrics.h"
#include "places/IWScenicShowsTableViewCell.h"
#include "ui/ViewGeometry.h"

namespace {

const kit::Color kTabGrey = kit::Color::fromRGB(100, 100, 100);
const kit::Color kTabBlue = kit::Color::fromRGB(0, 153, 224);
constexpr double kTabFontSize = 13;
constexpr double kTabStart = 20;
constexpr double kTabSpacing = 20;
constexpr double kTabPadding = 10;
constexpr double kTipHeight = 2;
// Seconds for the page and underline animation.
constexpr double kPageAnimation = 0.5;

}  // namespace

void IWScenicShowsViewController::loadView() {
    IWBaseViewController::loadView();
    auto root = view();
    const kit::Rect screen = kit::Screen::main().bounds();
    root->setFrame(screen);
    root->setBackgroundColor(kit::Color::white(0.95));
    // The tab strip sits below the status and navigation bars, and the pages fill the rest of the
    // screen.
    const double top =
        kit::NavigationController::statusBarHeight + kit::NavigationController::barHeight;
    titleScrollView_ =
        std::make_shared<kit::ScrollView>(kit::Rect{0, top, screen.size.width, kTitleStripHeight});
    titleScrollView_->setBackgroundColor(kit::Color::white());
    titleScrollView_->setShowsHorizontalScrollIndicator(false);
    root->addSubview(titleScrollView_);
    const double contentTop = top + kTitleStripHeight;
    cntScrollView_ = std::make_shared<kit::ScrollView>(kit::Rect{
        0, contentTop, screen.size.width, std::max(0.0, screen.size.height - contentTop)});
    cntScrollView_->setPagingEnabled(true);
    cntScrollView_->setShowsHorizontalScrollIndicator(false);
    // Stays hidden until buildTabs() has pages to show.
    cntScrollView_->setHidden(true);
    root->addSubview(cntScrollView_);
}

std::shared_ptr<IWLoadingViewDelegate> IWScenicShowsViewController::getLoadingView() {
    return IWDefaultLoadingView::fromNib();
}

void IWScenicShowsViewController::viewDidLoad() {
    IWBaseViewController::viewDidLoad();
    // Cleared so that loading the view again does not keep buttons and waterfalls from before.
    titleButtons_.clear();
    waterStreams_.clear();
    engine_ = std::make_shared<IWScenicShowsEngine>(scenicId_);
    // -1 matches no page, so the selectPage(0) in buildTabs() is not skipped by its equality
    // check.
    scrollPage_ = -1;
    setTitle(scenicName_);
    cntScrollView_->setDelegate(std::weak_ptr<kit::ScrollViewDelegate>(
        std::static_pointer_cast<IWScenicShowsViewController>(shared_from_this())));

    engine_->getScenicDataAry(kit::whileAlive(
        this, [](IWScenicShowsViewController& self, kit::Result<std::vector<int64_t>> types) {
            // On failure nothing is built and the pages stay hidden.
            if (types) self.buildTabs(*types);  // a failed probe builds nothing
        }));
}

void IWScenicShowsViewController::buildTabs(const std::vector<int64_t>& types) {
    buildTabButtons(types);
    buildWaterStreams(types);
    cntScrollView_->layoutIfNeeded();
    // Needs the buttons built first because it indexes titleButtons_. With no types it fails its
    // range check and selects nothing.
    selectPage(0);
    cntScrollView_->setHidden(false);
}

void IWScenicShowsViewController::buildTabButtons(const std::vector<int64_t>& types) {
    const double stripHeight = titleScrollView_->bounds().size.height;
    const kit::Font font = kit::Font::systemFont(kTabFontSize);
    double offset = kTabStart;
    // Tabs run left to right from x = 20, each as wide as its title plus 10 with 20 between them.
    // Two titles measuring 26 sit at 20 and 76, each 36 wide, and the content width becomes 132,
    // trailing gap included.
    for (size_t k = 0; k < types.size(); ++k) {
        const std::string title = IWScenicShowsEngine::getIWScenicGetTypeDescription(types[k]);
        auto button = std::make_shared<kit::Button>();
        button->setTitle(title);
        button->titleLabel()->setFont(font);
        button->setTitleColor(kTabGrey, kit::ControlState::normal);
        button->setTitleColor(kTabBlue, kit::ControlState::selected);
        button->setContentVerticalAlignment(kit::ContentVerticalAlignment::bottom);
        button->setTitleEdgeInsets({0, 0, 4, 0});
        // A button's tag is its tab index, which its action passes to selectPage; the waterfalls'
        // tags hold types instead.
        button->setTag(static_cast<int64_t>(k));
        const double buttonWidth = kit::TextMetrics::width(title, font) + kTabPadding;
        button->setFrame({offset, 0, buttonWidth, stripHeight});
        offset += buttonWidth + kTabSpacing;
        button->addAction(kit::ControlEvent::touchUpInside,
                          kit::whileAlive(this, [](IWScenicShowsViewController& self,
                                                   kit::Control& c) { self.selectPage(c.tag()); }));
        titleScrollView_->addSubview(button);
        titleButtons_.push_back(button);
    }
    titleScrollView_->setContentSize({offset, stripHeight});

    // The underline starts zero wide along the strip's bottom; selectPage gives it the chosen
    // button's x and width.
    scrollTipsView_ =
        std::make_shared<kit::View>(kit::Rect{0, stripHeight - kTipHeight, 0, kTipHeight});
    scrollTipsView_->setBackgroundColor(kTabBlue);
    titleScrollView_->addSubview(scrollTipsView_);
}

void IWScenicShowsViewController::buildWaterStreams(const std::vector<int64_t>& types) {
    const double width = kit::Screen::main().bounds().size.width;
    auto self = std::static_pointer_cast<IWScenicShowsViewController>(shared_from_this());
    const double pageHeight = cntScrollView_->bounds().size.height;
    for (size_t k = 0; k < types.size(); ++k) {
        auto stream = IWWaterStreamView::make();
        stream->setBackgroundColor(kit::Color::clear());
        stream->scrollView()->setBackgroundColor(kit::Color::clear());
        // Page k sits at x = screen width × k, so content offset and page index convert by that
        // width.
        stream->setFrame({width * static_cast<double>(k), 0, width, pageHeight});
        stream->setGutterWidth(kGutter);
        stream->setTag(types[k]);
        stream->setDataSource(std::weak_ptr<IWWaterStreamViewDataSource>(self));
        stream->setDelegate(std::weak_ptr<IWWaterStreamViewDelegate>(self));
        // The pull actions hold the stream only weakly and do nothing once it is gone.
        std::weak_ptr<IWWaterStreamView> weakStream = stream;
        auto refresh = kit::whileAlive(this, [weakStream](IWScenicShowsViewController& me) {
            if (auto s = weakStream.lock()) me.refreshAction(*s);
        });
        auto load = kit::whileAlive(this, [weakStream](IWScenicShowsViewController& me) {
            if (auto s = weakStream.lock()) me.loadAction(*s);
        });
        // Pulling down calls refreshAction, and reaching the bottom calls loadAction.
        kit::RefreshHeader::attach(*stream->scrollView(), refresh);
        kit::AutoRefreshFooter::attach(*stream->scrollView(), load);
        cntScrollView_->addSubview(stream);
        waterStreams_.push_back(stream);
    }
    cntScrollView_->setContentSize({width * static_cast<double>(types.size()), pageHeight});
}

void IWScenicShowsViewController::selectPage(int64_t k) {
    // Selecting the current page again does nothing.
    if (k == scrollPage_) return;
    // An index outside the tabs is ignored, for example one worked out from an offset past the
    // last page.
    if (k < 0 || static_cast<size_t>(k) >= titleButtons_.size()) return;
    if (scrollPage_ >= 0 && static_cast<size_t>(scrollPage_) < titleButtons_.size())
        titleButtons_[static_cast<size_t>(scrollPage_)]->setSelected(false);
    scrollPage_ = k;
    auto button = titleButtons_[static_cast<size_t>(k)];
    const double width = kit::Screen::main().bounds().size.width;
    std::weak_ptr<kit::Button> weakButton = button;
    // The page offset and the underline move together. The button is marked selected only once the
    // animation finishes, and only if it still exists.
    kit::View::animate(
        kPageAnimation,
        [&] {
            cntScrollView_->setContentOffset({width * static_cast<double>(k), 0});
            kit::Rect tip = scrollTipsView_->frame();
            tip.origin.x = button->frame().origin.x;
            tip.size.width = button->frame().size.width;
            scrollTipsView_->setFrame(tip);
        },
        [weakButton](bool) {
            if (auto b = weakButton.lock()) b->setSelected(true);
        });
    // The flag marks a tab as visited. Only its first visit starts a refresh; later visits keep
    // what was loaded.
    if (!IW::exUserInfo(*button)) {
        IW::setExUserInfo(*button, true);
        if (static_cast<size_t>(k) < waterStreams_.size())
            if (auto header =
                    kit::RefreshHeader::of(*waterStreams_[static_cast<size_t>(k)]->scrollView()))
                header->beginRefreshing();
    }
}

void IWScenicShowsViewController::didEndDecelerating(kit::ScrollView& scrollView) {
    if (&scrollView != cntScrollView_.get()) return;
    const double width = kit::Screen::main().bounds().size.width;
    // Guards against dividing by a zero width.
    if (!(width > 0)) return;
    // Truncation picks the page. An offset of 375 on a 375-wide screen gives page 1, and 370 gives
    // page 0.
    selectPage(static_cast<int64_t>(scrollView.contentOffset().x / width));
}

void IWScenicShowsViewController::refreshAction(IWWaterStreamView& waterStream) {
    const int64_t type = waterStream.tag();
    // Must come before the load. It resets the type to page 0 and bumps its generation, so answers
    // to loads started earlier are dropped and this load asks for page 0.
    engine_->refreshScenicAryWithType(type);
    std::weak_ptr<IWWaterStreamView> weakStream =
        std::static_pointer_cast<IWWaterStreamView>(waterStream.shared_from_this());
    engine_->loadScenicAryWithType(
        type, kit::whileAlive(this, [weakStream](IWScenicShowsViewController& self,
                                                 kit::Result<IWScenicShowsEngine::ListPage> page) {
            // A failed refresh counts as not at the end, so the footer can still load.
            const bool end = page && page->end;
            auto stream = weakStream.lock();
            if (!stream) return;
            stream->reloadData();
            auto scroll = stream->scrollView();
            if (auto header = kit::RefreshHeader::of(*scroll)) header->endRefreshing();
            if (auto footer = kit::AutoRefreshFooter::of(*scroll)) {
                // The list starts over, so the footer does too: a load that the refresh
                // overtook never answers, and an end reached before is no longer the end.
                footer->endRefreshing();
                footer->resetNoMoreData();
                // The end is reached here when the first page held fewer than twenty shows.
                if (end) footer->endRefreshingWithNoMoreData();
            }
            // The loading view goes after the first refresh answer, whether it succeeded or
            // failed.
            if (auto loading = self.loadingView()) {
                loading->remove();
                self.setLoadingView(nullptr);
            }
        }));
}

void IWScenicShowsViewController::loadAction(IWWaterStreamView& waterStream) {
    auto scroll = waterStream.scrollView();
    auto header = kit::RefreshHeader::of(*scroll);
    // During a refresh the engine's next page is still the one the refresh is fetching, so loading
    // now would ask for it a second time.
    if (header && header->isRefreshing()) {
        // The refresh's answer decides the list and the footer.
        if (auto footer = kit::AutoRefreshFooter::of(*scroll)) footer->endRefreshing();
        return;
    }
    std::weak_ptr<IWWaterStreamView> weakStream =
        std::static_pointer_cast<IWWaterStreamView>(waterStream.shared_from_this());
    engine_->loadScenicAryWithType(
        waterStream.tag(),
        kit::whileAlive(this, [weakStream](IWScenicShowsViewController&,
                                           kit::Result<IWScenicShowsEngine::ListPage> page) {
            auto stream = weakStream.lock();
            if (!stream) return;
            stream->reloadData();
            if (auto footer = kit::AutoRefreshFooter::of(*stream->scrollView())) {
                // A failure ends the footer without marking the end, so a later pull retries the
                // same page.
                if (page && page->end)
                    footer->endRefreshingWithNoMoreData();
                else
                    footer->endRefreshing();
            }
        }));
}

const IWRespJorvShowListDetail* IWScenicShowsViewController::showAt(IWWaterStreamView& view,
                                                                    int64_t index) const {
    // A page can ask before the engine exists or before its type's first load, and then sees no
    // list.
    auto list = engine_ ? engine_->getScenicAryByType(view.tag()) : nullptr;
    // A refresh empties the list before its answer comes; cells still on screen must not
    // reach past it.
    if (!list || index < 0 || static_cast<size_t>(index) >= list->size()) return nullptr;
    return &(*list)[static_cast<size_t>(index)];
}

int64_t IWScenicShowsViewController::numberOfElementsInWaterStreamView(IWWaterStreamView& view) {
    auto list = engine_ ? engine_->getScenicAryByType(view.tag()) : nullptr;
    return list ? static_cast<int64_t>(list->size()) : 0;
}

std::optional<int64_t> IWScenicShowsViewController::numberOfWatersInWaterStreamView(
    IWWaterStreamView&) {
    // Every waterfall has two columns.
    return 2;
}

std::optional<double> IWScenicShowsViewController::waterStreamViewHeightForRowAtIndex(
    IWWaterStreamView& view, int64_t index, double basedWidth) {
    const auto* show = showAt(view, index);
    // With no show at that index, a square placeholder of the column width is reserved.
    if (!show) return basedWidth;
    return IWScenicShowsTableViewCell::cardHeight(*show, basedWidth);
}

std::shared_ptr<kit::TableViewCell> IWScenicShowsViewController::waterStreamViewCellForCellAtIndex(
    IWWaterStreamView& view, int64_t index) {
    auto cell = std::dynamic_pointer_cast<IWScenicShowsTableViewCell>(
        view.dequeueReusableCellWithIdentifier(IWScenicShowsTableViewCell::kReuseIdentifier));
    // Falls back to a new card from the nib when none can be reused, and returns nullptr if the
    // nib gives none.
    if (!cell) cell = IWScenicShowsTableViewCell::make();
    if (!cell) return nullptr;
    if (const auto* show = showAt(view, index))
        cell->setShow(*show);
    else
        cell->setShow({});
    return cell;
}

void IWScenicShowsViewController::waterStreamViewDidSelectCell(IWWaterStreamView& view,
                                                               kit::TableViewCell&, int64_t index) {
    const auto* show = showAt(view, index);
    if (!show) return;
    // The show is copied into the sender, and prepareForSegue reads it back out.
    triggerSegue(kShowDetailSegue, std::any(*show));
}

void IWScenicShowsViewController::prepareForSegue(kit::Segue& segue, const std::any& sender) {
    IWBaseViewController::prepareForSegue(segue, sender);
    if (segue.identifier() != kShowDetailSegue) return;
    // Gives nullptr if the sender holds anything other than a show.
    const auto* show = std::any_cast<IWRespJorvShowListDetail>(&sender);
    if (!show) return;
    if (auto detail = std::dynamic_pointer_cast<IWShowHandover>(segue.destination()))
        detail->setShowId(show->show_id.value_or(0));
}
