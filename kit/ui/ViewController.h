#pragma once
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/runtime/Duration.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/SceneId.h"
#include "kit/ui/View.h"

namespace kit {

class NavigationController;
class Segue;
class Storyboard;

enum class ModalPresentationStyle {
    fullScreen,     // the presenter disappears underneath
    overFullScreen  // the presenter stays on screen (and is told nothing)
};

enum class AppearanceState { disappeared, appearing, appeared, disappearing };

// A screen. Its view is made on first access (loadView, then viewDidLoad). Containers and
// presentation tell it when it appears and disappears: will... before a transition, did...
// after it; an animated transition takes transitionDuration on the kit clock.
class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    static constexpr Duration transitionDuration = std::chrono::milliseconds(350);

    ViewController() = default;
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    virtual std::string typeName() const { return "ViewController"; }

    std::shared_ptr<View> view();  // loads the view on first access
    bool isViewLoaded() const { return view_ != nullptr; }
    void setView(std::shared_ptr<View> view) { view_ = std::move(view); }

    // Sets the navigation item's title too, as the platform does.
    std::optional<std::string> title() const { return title_; }
    void setTitle(std::optional<std::string> title);
    NavigationItem& navigationItem() { return navigationItem_; }

    // Containment.
    std::shared_ptr<ViewController> parent() const { return parent_.lock(); }
    const std::vector<std::shared_ptr<ViewController>>& children() const { return children_; }
    void addChild(const std::shared_ptr<ViewController>& child);
    void removeFromParent();
    std::shared_ptr<NavigationController> navigationController() const;

    // Modal presentation. Presenting from a child presents from its outermost container.
    // present() refuses (and returns false) while that container already presents something.
    bool present(const std::shared_ptr<ViewController>& controller, bool animated,
                 std::function<void()> completion = nullptr);
    // Dismisses what this controller presents, or else the presentation this controller is in.
    void dismiss(bool animated, std::function<void()> completion = nullptr);
    std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
    std::shared_ptr<ViewController> presentingViewController() const;
    ModalPresentationStyle modalPresentationStyle() const { return modalStyle_; }
    void setModalPresentationStyle(ModalPresentationStyle style) { modalStyle_ = style; }
    bool isBeingPresented() const { return beingPresented_; }
    bool isBeingDismissed() const { return beingDismissed_; }
    bool isMovingToParent() const { return movingToParent_; }
    bool isMovingFromParent() const { return movingFromParent_; }

    // Storyboard scenes and segues.
    std::shared_ptr<Storyboard> storyboard() const { return storyboard_; }
    SceneId sceneIdentifier() const { return SceneId(sceneId_); }
    // Performs a segue of this scene by code: shouldPerformSegue is not asked.
    bool performSegue(SegueId identifier, const std::any& sender = {});
    // A segue wired in the storyboard (a tapped button, a selected row): asks
    // shouldPerformSegue first.
    bool triggerSegue(SegueId identifier, const std::any& sender = {});
    virtual bool shouldPerformSegue(SegueId identifier, const std::any& sender);
    virtual void prepareForSegue(Segue& segue, const std::any& sender);

    // Appearance, as containers and presentation drive it; calls nest safely (a second
    // begin in the same direction is ignored). Containers forward to their visible children.
    AppearanceState appearanceState() const { return appearance_; }
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();

    // Overridable life cycle; overrides call the base.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void viewDidAppear(bool animated) { (void)animated; }
    virtual void viewWillDisappear(bool animated) { (void)animated; }
    virtual void viewDidDisappear(bool animated) { (void)animated; }

protected:
    // The children that appear and disappear with this controller.
    virtual std::vector<std::shared_ptr<ViewController>> appearanceChildren() const {
        return children_;
    }
    // Hooks for containers, run after the children have been told.
    virtual void willBeginAppearance(bool appearing, bool animated) {
        (void)appearing;
        (void)animated;
    }
    virtual void didEndAppearance(bool appeared, bool animated) {
        (void)appeared;
        (void)animated;
    }

private:
    friend class NavigationController;
    friend class Storyboard;
    std::shared_ptr<ViewController> outermost();
    void finishPresentation(std::shared_ptr<ViewController> presented, bool fullScreen,
                            bool animated, std::function<void()> completion);
    void finishDismissal(std::shared_ptr<ViewController> presented, bool fullScreen, bool animated,
                         std::function<void()> completion);

    std::shared_ptr<View> view_;
    std::optional<std::string> title_;
    NavigationItem navigationItem_;
    std::weak_ptr<ViewController> parent_;
    std::vector<std::shared_ptr<ViewController>> children_;
    std::shared_ptr<ViewController> presented_;
    std::weak_ptr<ViewController> presenting_;
    ModalPresentationStyle modalStyle_ = ModalPresentationStyle::fullScreen;
    bool beingPresented_ = false;
    bool beingDismissed_ = false;
    bool movingToParent_ = false;
    bool movingFromParent_ = false;
    bool transitionAnimated_ = false;
    AppearanceState appearance_ = AppearanceState::disappeared;
    std::shared_ptr<Storyboard> storyboard_;
    std::string sceneId_;
};

}  // namespace kit
