#pragma once

#include <set>
#include <string>

namespace kit {

// The keyboard manager's settings: the app configures it once at launch; nothing here draws a
// keyboard. Reset with the process state in tests.
class KeyboardManager {
public:
    static KeyboardManager& shared();

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool shouldResignOnTouchOutside() const { return resignOnTouchOutside_; }
    void setShouldResignOnTouchOutside(bool resign) { resignOnTouchOutside_ = resign; }
    double keyboardDistanceFromTextField() const { return distance_; }
    void setKeyboardDistanceFromTextField(double distance) { distance_ = distance; }
    bool canAdjustTextView() const { return adjustTextView_; }
    void setCanAdjustTextView(bool adjust) { adjustTextView_ = adjust; }
    bool isAutoToolbarEnabled() const { return autoToolbar_; }
    void setEnableAutoToolbar(bool enabled) { autoToolbar_ = enabled; }

    // Views of these kinds (by type name) hold text fields that the toolbar's previous and next
    // buttons walk as one group, instead of every field of the screen.
    void addToolbarGroupingKind(std::string typeName) {
        groupingKinds_.insert(std::move(typeName));
    }
    bool groupsToolbarIn(const std::string& typeName) const {
        return groupingKinds_.count(typeName) != 0;
    }

    void reset() { *this = KeyboardManager(); }

private:
    bool enabled_ = true;
    bool resignOnTouchOutside_ = false;
    double distance_ = 10;
    bool adjustTextView_ = false;
    bool autoToolbar_ = true;
    std::set<std::string> groupingKinds_;
};

}  // namespace kit
