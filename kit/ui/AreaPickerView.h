#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/TypeName.h"
#include "kit/ui/Button.h"
#include "kit/ui/PickerView.h"
#include "kit/ui/View.h"

namespace kit {

// The bundle's list of provinces ("state"), their cities and the cities' districts ("areas"),
// as "city.json" holds it: [{"state": ..., "cities": [{"city": ..., "areas": [...]}]}].
struct CityList {
    struct City {
        std::string name;
        std::vector<std::string> areas;
    };
    struct Province {
        std::string name;
        std::vector<City> cities;
    };
    std::vector<Province> provinces;

    // nullopt when the file is missing or not of that shape.
    static std::optional<CityList> read(const std::filesystem::path& file);
    // The bundle's list, read once; empty when the bundle has none.
    static const CityList& bundled();
};

// The area picker: three columns (province, city, district) over a CityList, a toolbar with
// cancel and done above them, slid up from the bottom of the view it is shown in. Turning the
// province column resets the other two to their first rows, turning the city column the district
// column. Done hands the chosen text to the done block and closes; cancel only closes.
//
// The chosen text is the province, the city and the district joined by single spaces; a city
// that only stands for the province's own districts ("市辖区", "县" and the province-governed
// county groups) is left out, and so is a district column without rows.
class AreaPickerView : public View {
public:
    using DoneBlock = std::function<void(const std::string& text)>;
    static constexpr double kToolbarHeight = 44;
    static constexpr double kPickerHeight = 216;

    explicit AreaPickerView(CityList list = CityList::bundled());
    KIT_TYPE_NAME(AreaPickerView)

    const CityList& list() const { return list_; }
    std::shared_ptr<PickerView> pickerView() const { return picker_; }
    std::shared_ptr<Button> doneButton() const { return done_; }
    std::shared_ptr<Button> cancelButton() const { return cancel_; }

    bool isNavigationBarHidden() const { return navigationBarHidden_; }
    void setNavigationBarHidden(bool hidden) { navigationBarHidden_ = hidden; }
    std::optional<Color> toolbarTintColor() const { return toolbarTint_; }
    void setToolbarTintColor(std::optional<Color> color);
    void setDoneBlock(DoneBlock block) { doneBlock_ = std::move(block); }

    // Added to the bottom of the view (the view's full width); a picker already shown moves.
    void showInView(const std::shared_ptr<View>& view);
    void hide();
    bool isShown() const { return superview() != nullptr; }

    // Selects the rows whose titles these are, as far as they are found (for a test or a
    // screen that starts from a known area).
    void selectTitles(const std::vector<std::string>& titles);
    std::string chosenText() const;

    // The toolbar's buttons.
    void doneClick();
    void cancelClick();

private:
    class Source;
    void build();
    std::vector<std::string> titles(size_t component) const;

    CityList list_;
    std::shared_ptr<Source> source_;
    std::shared_ptr<PickerView> picker_;
    std::shared_ptr<View> toolbar_;
    std::shared_ptr<Button> done_;
    std::shared_ptr<Button> cancel_;
    std::optional<Color> toolbarTint_;
    bool navigationBarHidden_ = false;
    DoneBlock doneBlock_;
};

}  // namespace kit
