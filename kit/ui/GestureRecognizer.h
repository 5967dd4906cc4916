#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/base/TypeName.h"
#include "kit/graphics/AffineTransform.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Geometry.h"

namespace kit {

class View;
class GestureRecognizer;

class GestureRecognizerDelegate {
public:
    virtual ~GestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }
    virtual bool gestureRecognizerShouldReceiveTouch(GestureRecognizer&, View& touched) {
        (void)touched;
        return true;
    }
};

enum class GestureState { possible, began, changed, ended, cancelled, failed };

// A recogniser attached to a view. The kit's touch injector (TouchInjector) decides which one
// recognises a touch and fires its actions.
class GestureRecognizer {
public:
    using Action = std::function<void(GestureRecognizer&)>;
    explicit GestureRecognizer(Action action = nullptr);
    virtual ~GestureRecognizer() = default;

    virtual std::string typeName() const { return "GestureRecognizer"; }

    void addAction(Action action);
    std::shared_ptr<View> view() const { return view_.lock(); }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool cancels) { cancelsTouchesInView_ = cancels; }
    std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<GestureRecognizerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    GestureState state() const { return state_; }
    // Where the touch was, in the given view's coordinates (nullptr: the window).
    Point locationIn(const View* view) const;

    // Asks the delegate, then runs the actions with the state ended. Returns whether it fired.
    bool recognize(Point windowPoint);
    // For continuous gestures driven by a finger (kit/ui/Finger.h): takes the state at the
    // point and runs the actions, except for failed, which no action hears. After ended,
    // cancelled and failed the recogniser is possible again.
    void drive(GestureState state, Point windowPoint);

protected:
    // Told before the actions run for a new state; continuous recognisers keep their own
    // bookkeeping (a pan's start point) here.
    virtual void willDrive(GestureState state, Point windowPoint) {
        (void)state;
        (void)windowPoint;
    }
    Point windowPoint() const { return windowPoint_; }

private:
    friend class View;
    std::weak_ptr<View> view_;
    std::weak_ptr<GestureRecognizerDelegate> delegate_;
    std::vector<Action> actions_;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    GestureState state_ = GestureState::possible;
    Point windowPoint_;
};

class TapGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    KIT_TYPE_NAME(TapGestureRecognizer)
    int numberOfTapsRequired() const { return taps_; }
    void setNumberOfTapsRequired(int taps) { taps_ = taps; }
    int numberOfTouchesRequired() const { return touches_; }
    void setNumberOfTouchesRequired(int touches) { touches_ = touches; }

private:
    int taps_ = 1;
    int touches_ = 1;
};

}  // namespace kit
