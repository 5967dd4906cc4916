/*
 * Builds and runs the bottom option sheet. create() makes the sheet through the Token constructor,
 * and build() lays out the cancel row, the scrolling options panel and the title row from the
 * bottom up inside cntView_; maskView_ is a separate dimming layer that the show methods insert
 * beneath the sheet before animating cntView_ into place. A row tap goes through onTap to
 * buttonClicked, which marks the choice and posts removeFromView. The closing animation detaches
 * every view and only then calls report. decided_ and closing_ keep the first decision and make
 * sure the sheet reports once.
 */
#include "ui/IWActionSheet.h"

#include "kit/image/Image.h"
#include "kit/runtime/RunLoop.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/Screen.h"
#include "ui/ViewGeometry.h"

using kit::Button;
using kit::Color;
using kit::Rect;

namespace {

constexpr double kRowHeight = 40;
constexpr double kShowDuration = 0.2;
constexpr double kCloseDuration = 0.3;
constexpr kit::Duration kOptionCloseDelay = std::chrono::milliseconds(400);
constexpr double kMaskAlpha = 0.4;

Color grey() {
    return Color::fromRGB(94, 94, 94);
}

Color orange() {
    return Color::fromRGB(255, 156, 13);
}

Color panelColor() {
    return Color::white(1, 0.98);
}

kit::EdgeInsets leftInset(double left) {
    return {0, left, 0, 0};
}

}  // namespace

std::shared_ptr<IWActionSheet> IWActionSheet::create(
    std::optional<std::string> title, std::weak_ptr<IWActionSheetDelegate> delegate,
    std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitlesAry) {
    auto sheet = std::make_shared<IWActionSheet>(Token{}, std::move(delegate));
    sheet->build(title, cancelButtonTitle, otherButtonTitlesAry);
    return sheet;
}

std::shared_ptr<IWActionSheet> IWActionSheet::create(
    std::optional<std::string> title, std::weak_ptr<IWActionSheetDelegate> delegate,
    std::optional<std::string> cancelButtonTitle,
    std::initializer_list<const char*> otherButtonTitles) {
    std::vector<std::string> titles;
    for (const char* t : otherButtonTitles) {
        // A null entry ends the list and any entries after it are dropped, so {"a", nullptr, "b"}
        // gives one option.
        if (!t) break;
        titles.emplace_back(t);
    }
    return create(std::move(title), std::move(delegate), std::move(cancelButtonTitle),
                  std::move(titles));
}

IWActionSheet::IWActionSheet(Token, std::weak_ptr<IWActionSheetDelegate> delegate)
    : View(kit::Screen::main().bounds()), delegate_(std::move(delegate)) {}

void IWActionSheet::build(const std::optional<std::string>& title,
                          const std::optional<std::string>& cancelButtonTitle,
                          const std::vector<std::string>& otherButtonTitles) {
    const Rect screen = kit::Screen::main().bounds();
    const double W = screen.size.width, H = screen.size.height;
    setBackgroundColor(Color::clear());

    // The rows, the recogniser and the panels are all owned by this view, so their actions
    // may point back at it directly.
    addGestureRecognizer(
        std::make_shared<kit::TapGestureRecognizer>([this](kit::GestureRecognizer&) {
            // Once a row has decided, a tap outside is ignored; otherwise it would start the close
            // at once and cut short an option's delayed close.
            if (!decided_) removeFromView();
        }));

    maskView_ = std::make_shared<kit::View>(Rect{0, 0, W, H});
    maskView_->setBackgroundColor(Color::black());
    // The mask starts transparent, and the show methods fade it to kMaskAlpha while the panels
    // slide up.
    maskView_->setAlpha(0);
    cntView_ = std::make_shared<kit::View>(Rect{0, 0, W, H});
    cntView_->setClipsToBounds(true);

    // Stacked from the bottom of the screen up: cancel, the options, the title.
    double base = H;
    // Each builder returns the top of what it built, which is the base for the next. With H = 800
    // and three options: the cancel row's top is 762, the panel spans 640 to 759 (762 - 120 - 2 =
    // 640, height 119) and the title row's top is 599.
    if (cancelButtonTitle) base = buildCancelButton(*cancelButtonTitle, W, H);
    double titleBase = base;
    if (!otherButtonTitles.empty()) titleBase = buildOptionsPanel(otherButtonTitles, W, base);
    if (title) buildTitleButton(*title, W, titleBase);
    addSubview(cntView_);
}

// All rows share this handler; the cast holds because it is attached only to Buttons.
std::function<void(kit::Control&)> IWActionSheet::onTap() {
    return [this](kit::Control& control) { buttonClicked(static_cast<Button&>(control)); };
}

double IWActionSheet::buildCancelButton(const std::string& text, double W, double H) {
    cancelButton_ = std::make_shared<Button>(Rect{5, H - 38, W - 10, kRowHeight});
    cancelButton_->setTag(kCancelIndex);
    cancelButton_->setTitle(text);
    cancelButton_->setTitleColor(grey());
    cancelButton_->titleLabel()->setFont(kit::Font::boldSystemFont(18));
    cancelButton_->setContentHorizontalAlignment(kit::ContentHorizontalAlignment::center);
    cancelButton_->setTitleEdgeInsets(leftInset(15));
    cancelButton_->setBackgroundColor(panelColor());
    cancelButton_->layer().setCornerRadius(3);
    cancelButton_->setClipsToBounds(true);
    cancelButton_->addAction(kit::ControlEvent::touchUpInside, onTap());
    cntView_->addSubview(cancelButton_);
    // The row's top is 38 points above the screen bottom, so its 40-point height runs 2 points
    // past the edge.
    return H - 38;
}

double IWActionSheet::buildOptionsPanel(const std::vector<std::string>& titles, double W,
                                        double base) {
    const size_t n = titles.size();
    // Up to three rows show in full. More rows get a 160-point window, four rows high, and scroll
    // through the full content height; six rows, for example, scroll over 240.
    const double visible = n <= 3 ? kRowHeight * static_cast<double>(n) : 160;
    const double contentHeight = kRowHeight * static_cast<double>(n);
    optionsPanel_ =
        std::make_shared<kit::ScrollView>(Rect{5, base - visible - 2, W - 10, visible - 1});
    optionsPanel_->setBackgroundColor(panelColor());
    optionsPanel_->setClipsToBounds(true);
    optionsPanel_->layer().setCornerRadius(cancelButton_ ? 1 : 2);
    optionsPanel_->setContentSize({W - 10, contentHeight});
    auto hook = kit::Image::named("cm_hook");
    auto hookPlaceholder = kit::Image::named("cm_hook_placeholder");
    for (size_t i = 0; i < n; ++i) {
        const double y = kRowHeight * static_cast<double>(i);
        auto row = std::make_shared<Button>(Rect{0, y, W - 10, kRowHeight});
        // The tag is the option's index. setSelected, report and the delegate all use it as the
        // reported index, so it must match the row's position in buttonAry_.
        row->setTag(static_cast<int64_t>(i));
        row->setTitle(titles[i]);
        row->setTitleColor(orange());
        row->titleLabel()->setFont(kit::Font::systemFont(16));
        row->setContentHorizontalAlignment(kit::ContentHorizontalAlignment::left);
        row->setTitleEdgeInsets(leftInset(-8));
        row->setImageEdgeInsets(leftInset(265));
        // The placeholder image shows in the normal state and the hook in the selected state;
        // setSelected flips the state to show the check mark.
        row->setImage(hookPlaceholder, kit::ControlState::normal);
        row->setImage(hook, kit::ControlState::selected);
        row->setBackgroundColor(Color::clear());
        row->addAction(kit::ControlEvent::touchUpInside, onTap());
        optionsPanel_->addSubview(row);
        // The first row has no separator; each later row gets a dotted line along its top edge.
        if (i > 0) {
            auto separator = std::make_shared<kit::View>(Rect{10, y, 290, 1});
            separator->setBackgroundColor(Color::patternImage("cm_dotted"));
            optionsPanel_->addSubview(separator);
        }
        buttonAry_.push_back(row);
    }
    cntView_->addSubview(optionsPanel_);
    return IW::top(*optionsPanel_);
}

void IWActionSheet::buildTitleButton(const std::string& text, double W, double base) {
    // The title row sits 41 points above base: its own 40 points plus a 1-point gap.
    titleButton_ = std::make_shared<Button>(Rect{5, base - 41, W - 10, kRowHeight});
    titleButton_->setTag(kTitleIndex);
    titleButton_->setTitle(text);
    titleButton_->setTitleColor(grey());
    titleButton_->titleLabel()->setFont(kit::Font::systemFont(16));
    titleButton_->setContentHorizontalAlignment(kit::ContentHorizontalAlignment::left);
    titleButton_->setTitleEdgeInsets(leftInset(15));
    titleButton_->setBackgroundColor(panelColor());
    titleButton_->layer().setCornerRadius(2);
    titleButton_->setClipsToBounds(true);
    titleButton_->addAction(kit::ControlEvent::touchUpInside, onTap());
    cntView_->addSubview(titleButton_);
}

void IWActionSheet::showInView(const std::shared_ptr<kit::View>& view) {
    if (!view) return;
    // The sheet goes on top with the mask directly below it, so the dimming covers the view's
    // other content but not the panels.
    auto self = shared_from_this();
    view->addSubview(self);
    view->insertSubviewBelow(maskView_, self);
    const double H = kit::Screen::main().bounds().size.height;
    // The panels start one screen height down, off screen, and the animation raises cntView_ to 0.
    IW::setTop(*cntView_, H);
    kit::View::animate(kShowDuration, [this] {
        IW::setTop(*cntView_, 0);
        maskView_->setAlpha(kMaskAlpha);
    });
}

void IWActionSheet::showInViewCompleteBlock(const std::shared_ptr<kit::View>& view,
                                            CompleteBlock block) {
    if (block) {
        completeBlock_ = std::move(block);
        // The sheet becomes its own delegate and replaces the one given at creation, so report
        // reaches the actionSheet override below, which calls the block. Without a block the
        // delegate is left as it was.
        delegate_ = std::static_pointer_cast<IWActionSheet>(shared_from_this());
    }
    showInView(view);
}

void IWActionSheet::showInViewBottom(const std::shared_ptr<kit::View>& view, double bottom) {
    if (!view) return;
    const Rect screen = kit::Screen::main().bounds();
    const double W = screen.size.width, H = screen.size.height;
    // The container ends `bottom` points above the screen bottom and clips its content, so the
    // panels stop at its edge and the strip below stays uncovered, though still dimmed by the
    // full-screen mask.
    auto container = std::make_shared<kit::View>(Rect{0, 0, W, H - bottom});
    container->setBackgroundColor(Color::clear());
    container->setClipsToBounds(true);
    cntOutView_ = container;
    inContainer_ = true;
    bottom_ = bottom;
    container->addSubview(shared_from_this());
    view->addSubview(container);
    view->insertSubviewBelow(maskView_, container);
    // From H - bottom, the panels start just under the container's clipped edge. With H = 800 and
    // bottom = 50, the final top of -50 lifts the cancel row's top to 712, and the container cuts
    // it at 750.
    IW::setTop(*cntView_, H - bottom);
    kit::View::animate(kShowDuration, [this, bottom] {
        IW::setTop(*cntView_, -bottom);
        maskView_->setAlpha(kMaskAlpha);
    });
}

void IWActionSheet::buttonClicked(Button& button) {
    // The first row tapped decides; taps while the sheet is on its way out change nothing.
    if (decided_) return;
    // The flag is set before the delayed close, so taps on other rows during the wait change
    // nothing.
    decided_ = true;
    setSelected(button.tag());
    selectedButton_ = std::static_pointer_cast<Button>(button.shared_from_this());
    // Only cancel closes with zero delay. Options and the title row both wait 0.4 s, which lets
    // the check mark on an option be seen.
    const kit::Duration delay =
        button.tag() == kCancelIndex ? kit::Duration::zero() : kOptionCloseDelay;
    auto self = std::static_pointer_cast<IWActionSheet>(shared_from_this());
    // The posted block holds a strong reference, so the sheet stays alive until the block runs.
    kit::RunLoop::main().postDelayed(delay, [self] { self->removeFromView(); });
}

void IWActionSheet::removeFromView() {
    // A second call, such as a row's delayed close arriving after an external removeFromView,
    // would otherwise animate twice and report twice.
    if (closing_) return;
    closing_ = true;
    // Setting decided_ as well stops row taps during the animation from choosing anything.
    decided_ = true;
    const double H = kit::Screen::main().bounds().size.height;
    // The close ends where the show began: off screen, or just under the container's edge.
    const double endTop = inContainer_ ? H - bottom_ : H;
    auto self = std::static_pointer_cast<IWActionSheet>(shared_from_this());
    kit::View::animate(
        kCloseDuration, 0, {.curve = kit::AnimationCurve::easeOut},
        [this, endTop] {
            IW::setTop(*cntView_, endTop);
            maskView_->setAlpha(0);
        },
        [self](bool) {
            self->maskView_->removeFromSuperview();
            if (auto container = self->cntOutView_.lock()) container->removeFromSuperview();
            self->removeFromSuperview();
            self->report();
        });
}

void IWActionSheet::report() {
    auto delegate = delegate_.lock();
    if (!delegate) return;
    // A tapped row is reported as chosen. Otherwise, after a tap outside or an external close, the
    // cancel row stands in when there is one, or kNoRowIndex with no button when there is not.
    if (selectedButton_) {
        delegate->actionSheet(*this, selectedButton_->tag(), selectedButton_);
    } else if (cancelButton_) {
        delegate->actionSheet(*this, kCancelIndex, cancelButton_);
    } else {
        delegate->actionSheet(*this, kNoRowIndex, nullptr);
    }
}

void IWActionSheet::setSelected(int64_t selected) {
    // selected_ starts at kCancelIndex, so the first call unmarks nothing; a negative value never
    // indexes buttonAry_.
    const bool isOption = selected >= 0 && static_cast<size_t>(selected) < buttonAry_.size();
    if (!isOption && selected != kCancelIndex && selected != kTitleIndex) return;
    // The previous option is unmarked before the new one is marked, so at most one check mark
    // shows.
    if (selected_ >= 0) buttonAry_[static_cast<size_t>(selected_)]->setSelected(false);
    if (isOption) buttonAry_[static_cast<size_t>(selected)]->setSelected(true);
    selected_ = selected;
}

void IWActionSheet::actionSheet(IWActionSheet& sheet, int64_t index,
                                std::shared_ptr<kit::Button> button) {
    (void)sheet;
    (void)button;
    // Without a block, this answer does nothing.
    if (completeBlock_) completeBlock_(index);
}
