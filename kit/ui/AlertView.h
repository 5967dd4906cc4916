#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/TypeName.h"
#include "kit/ui/View.h"

namespace kit {

class AlertView;

class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void clickedButtonAtIndex(AlertView& alert, int64_t index) {
        (void)alert;
        (void)index;
    }
    virtual void didDismissWithButtonIndex(AlertView& alert, int64_t index) {
        (void)alert;
        (void)index;
    }
};

// The system alert: a title, a message and buttons. The cancel button, when given, has index 0
// and the other buttons follow in order. A shown alert stays alive (listed in visibleAlerts())
// until a button is tapped; a test taps one with tapButton(i).
class AlertView : public View {
public:
    AlertView(std::optional<std::string> title, std::optional<std::string> message,
              std::weak_ptr<AlertViewDelegate> delegate,
              std::optional<std::string> cancelButtonTitle,
              std::vector<std::string> otherButtonTitles);

    KIT_TYPE_NAME(AlertView)
    void describeDetails(std::vector<std::string>& out) const override;

    std::optional<std::string> title() const { return title_; }
    std::optional<std::string> message() const { return message_; }
    std::shared_ptr<AlertViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<AlertViewDelegate> delegate) { delegate_ = std::move(delegate); }
    int64_t numberOfButtons() const { return static_cast<int64_t>(buttons_.size()); }
    std::string buttonTitle(int64_t index) const;
    int64_t addButton(std::string title);
    int64_t cancelButtonIndex() const { return cancelIndex_; }  // -1: none

    void show();
    bool isVisible() const;
    // A tap on button index: the delegate hears clicked, then the alert goes, then dismissed.
    // False for an index out of range or an alert not shown.
    bool tapButton(int64_t index);

    static std::vector<std::shared_ptr<AlertView>> visibleAlerts();
    static void dismissAll();  // forgets every shown alert silently; test reset

private:
    std::optional<std::string> title_;
    std::optional<std::string> message_;
    std::weak_ptr<AlertViewDelegate> delegate_;
    std::vector<std::string> buttons_;
    int64_t cancelIndex_ = -1;
};

}  // namespace kit
