#include "ui/TextViewLimits.h"

#include <cmath>
#include <limits>
#include <memory>

namespace IW {

using kit::TextRange;
using kit::TextView;

namespace {

constexpr const char* kTextViewDelegateKey = "IW.textView.ownDelegate";
constexpr const char* kMaxLengthKey = "IW.textView.maxLength";
constexpr const char* kCanAutoHeightKey = "IW.textView.canAutoHeight";
constexpr const char* kMaxAutoHeightKey = "IW.textView.maxAutoHeight";

void updateScrolling(TextView& textView) {
    double needed = textView.contentHeight(textView.bounds().size.width);
    textView.setScrollEnabled(needed > maxAutoHeight(textView));
}

// The text view answering as its own delegate. It lives attached to the text view, so it goes
// with it; the text view holds its delegate weakly.
class OwnDelegate : public kit::TextViewDelegate {
public:
    bool shouldChange(TextView& textView, TextRange range,
                      const std::string& replacement) override {
        if (canAutoHeight(textView)) updateScrolling(textView);
        if (replacement.empty()) return true;
        auto limit = maxLength(textView);
        if (!limit || *limit < 0) return true;

        size_t length = textView.length();
        // A range outside the text is the text view's to refuse.
        if (range.location > length || range.length > length - range.location) return true;
        int64_t kept = static_cast<int64_t>(length - range.length);
        int64_t room = *limit - kept;
        if (room <= 0) return false;
        if (static_cast<int64_t>(kit::utf16Length(replacement)) <= room) return true;

        // A paste longer than the room left keeps its beginning, never half a character.
        std::string fitting = kit::utf16Prefix(replacement, static_cast<size_t>(room));
        if (fitting.empty()) return false;
        textView.replace(range, fitting);
        return false;
    }

    void didChange(TextView& textView) override {
        // Measured again on the text after the edit, so a paste that overflows the height can
        // be scrolled at once rather than after the next keystroke.
        if (canAutoHeight(textView)) updateScrolling(textView);
    }
};

std::shared_ptr<OwnDelegate> ownDelegateOf(const TextView& textView) {
    auto held = textView.attachedAs<std::shared_ptr<OwnDelegate>>(kTextViewDelegateKey);
    return held ? *held : nullptr;
}

}  // namespace

void setMaxLength(TextView& textView, int64_t maxLength) {
    textView.setAttached(kMaxLengthKey, maxLength);
    auto own = ownDelegateOf(textView);
    if (!own) {
        own = std::make_shared<OwnDelegate>();
        textView.setAttached(kTextViewDelegateKey, own);
    }
    textView.setDelegate(own);
}

std::optional<int64_t> maxLength(const TextView& textView) {
    auto value = textView.attachedAs<int64_t>(kMaxLengthKey);
    return value ? std::optional<int64_t>(*value) : std::nullopt;
}

void setCanAutoHeight(TextView& textView, bool canAutoHeight) {
    textView.setAttached(kCanAutoHeightKey, canAutoHeight);
}

bool canAutoHeight(const TextView& textView) {
    auto value = textView.attachedAs<bool>(kCanAutoHeightKey);
    return value && *value;
}

void setMaxAutoHeight(TextView& textView, double maxAutoHeight) {
    // Beyond float's range the stored value is infinite, as a float conversion would give.
    float stored;
    if (std::isnan(maxAutoHeight)) {
        stored = std::numeric_limits<float>::quiet_NaN();
    } else if (maxAutoHeight > std::numeric_limits<float>::max()) {
        stored = std::numeric_limits<float>::infinity();
    } else if (maxAutoHeight < -std::numeric_limits<float>::max()) {
        stored = -std::numeric_limits<float>::infinity();
    } else {
        stored = static_cast<float>(maxAutoHeight);
    }
    textView.setAttached(kMaxAutoHeightKey, stored);
}

double maxAutoHeight(const TextView& textView) {
    auto value = textView.attachedAs<float>(kMaxAutoHeightKey);
    return value ? static_cast<double>(*value) : std::numeric_limits<double>::max();
}

bool isOwnDelegate(const TextView& textView) {
    auto own = ownDelegateOf(textView);
    return own && textView.delegate() == own;
}

}  // namespace IW
