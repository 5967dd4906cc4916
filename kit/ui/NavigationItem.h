/*
 * Stores what a screen puts in the navigation bar: a title, a title view, left and right button
 * lists, a back item and a flag to hide the back button. Each setter replaces its value outright.
 * The single-item accessors are views onto the button lists.
 */
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/BarButtonItem.h"

namespace kit {

class View;

// What a screen shows in the navigation bar. The title may be absent (nullopt) or empty (""):
// the two differ.
class NavigationItem {
public:
    std::optional<std::string> title() const { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    std::shared_ptr<View> titleView() const { return titleView_; }
    void setTitleView(std::shared_ptr<View> view) { titleView_ = std::move(view); }

    const std::vector<std::shared_ptr<BarButtonItem>>& leftBarButtonItems() const { return left_; }
    void setLeftBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items) {
        left_ = std::move(items);
    }
    // Reads only the front of the list: with items {A, B} it returns A, and B is reachable only
    // through leftBarButtonItems().
    std::shared_ptr<BarButtonItem> leftBarButtonItem() const {
        return left_.empty() ? nullptr : left_.front();
    }
    // Replaces the whole list, not just its first entry.
    void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item) {
        left_.clear();
        // A null item leaves the list empty rather than holding a null entry, so
        // leftBarButtonItem() then returns nullptr.
        if (item) left_.push_back(std::move(item));
    }
    const std::vector<std::shared_ptr<BarButtonItem>>& rightBarButtonItems() const {
        return right_;
    }
    void setRightBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items) {
        right_ = std::move(items);
    }
    std::shared_ptr<BarButtonItem> rightBarButtonItem() const {
        return right_.empty() ? nullptr : right_.front();
    }
    // Same rule as the left side: replaces the list, and nullptr empties it.
    void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item) {
        right_.clear();
        if (item) right_.push_back(std::move(item));
    }
    // The item shown as the back button on the screen pushed above this one.
    std::shared_ptr<BarButtonItem> backBarButtonItem() const { return back_; }
    void setBackBarButtonItem(std::shared_ptr<BarButtonItem> item) { back_ = std::move(item); }
    bool hidesBackButton() const { return hidesBack_; }
    void setHidesBackButton(bool hides) { hidesBack_ = hides; }

private:
    std::optional<std::string> title_;
    std::shared_ptr<View> titleView_;
    std::vector<std::shared_ptr<BarButtonItem>> left_;
    std::vector<std::shared_ptr<BarButtonItem>> right_;
    std::shared_ptr<BarButtonItem> back_;
    bool hidesBack_ = false;
};

}  // namespace kit
