#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/TypeName.h"
#include "kit/ui/View.h"

namespace kit {

class Image;
class ImageView;
class Label;
class SearchBar;

class SearchBarDelegate {
public:
    virtual ~SearchBarDelegate() = default;
    virtual void searchBarTextDidChange(SearchBar&, const std::string& text) { (void)text; }
    // The keyboard's search key.
    virtual void searchBarSearchButtonClicked(SearchBar&) {}
};

// A search field with a magnifier, as the platform lays it out: one direct subview holding the
// bar's background, then the field (icon and text). A test types through typeText() and presses
// the keyboard's search key through pressSearchKey(), the way the keyboard would.
class SearchBar : public View {
public:
    static constexpr double kHeight = 44;

    SearchBar();
    explicit SearchBar(Rect frame);

    KIT_TYPE_NAME(SearchBar)
    void describeDetails(std::vector<std::string>& out) const override;

    const std::string& text() const { return text_; }
    void setText(std::string text);  // tells nobody, as when set in code
    std::optional<std::string> placeholder() const { return placeholder_; }
    void setPlaceholder(std::optional<std::string> placeholder);
    std::shared_ptr<const Image> searchIcon() const;
    void setSearchIcon(std::shared_ptr<const Image> icon);
    std::shared_ptr<ImageView> backgroundImageView() const { return background_; }

    std::shared_ptr<SearchBarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SearchBarDelegate> delegate) { delegate_ = std::move(delegate); }

    bool canBecomeFirstResponder() const override { return true; }

    // The keyboard: appends the text (focusing the bar first) and tells the delegate.
    void typeText(const std::string& text);
    void deleteBackward();  // removes the last character, a whole code point
    void pressSearchKey();

    void setFrame(Rect frame) override;  // lays the field out again at once
    void layoutSubviews() override;

private:
    void build();
    void showText();
    void changed();

    std::string text_;
    std::optional<std::string> placeholder_;
    std::shared_ptr<View> content_;
    std::shared_ptr<ImageView> background_;
    std::shared_ptr<ImageView> icon_;
    std::shared_ptr<Label> field_;
    std::weak_ptr<SearchBarDelegate> delegate_;
};

}  // namespace kit
