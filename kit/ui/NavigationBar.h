#pragma once
#include <optional>
#include <string>

#include "kit/base/TypeName.h"
#include "kit/ui/Font.h"
#include "kit/ui/View.h"

namespace kit {

class NavigationController;

// The bar at the top of a navigation controller: it shows the top screen's item and, below the
// root, a back button.
class NavigationBar : public View {
public:
    using View::View;
    KIT_TYPE_NAME(NavigationBar)
    void describeDetails(std::vector<std::string>& out) const override;

    std::optional<std::string> title() const { return title_; }
    // The controller whose screens the bar shows, while it exists.
    std::shared_ptr<NavigationController> navigationController() const { return nav_.lock(); }
    bool showsBackButton() const { return showsBack_; }
    // Taps the back button: the previous item's back item runs its action when it has one,
    // else the top screen is popped, animated. False when no back button shows.
    bool tapBackButton();

    std::optional<Color> barTintColor() const { return barTint_; }
    void setBarTintColor(std::optional<Color> color) { barTint_ = std::move(color); }
    std::optional<Color> titleColor() const { return titleColor_; }
    void setTitleColor(std::optional<Color> color) { titleColor_ = std::move(color); }
    Font titleFont() const { return titleFont_; }
    void setTitleFont(Font font) { titleFont_ = font; }
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent) { translucent_ = translucent; }

private:
    friend class NavigationController;
    std::weak_ptr<NavigationController> nav_;
    std::optional<std::string> title_;
    bool showsBack_ = false;
    std::optional<Color> barTint_;
    std::optional<Color> titleColor_;
    Font titleFont_ = Font::boldSystemFont(17);
    bool translucent_ = true;
};

}  // namespace kit
