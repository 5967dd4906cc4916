/*
 * Reads the bundled province, city and district list from JSON and shows it in a three-column
 * picker with a cancel/done toolbar. Source is both data source and delegate of the picker; for
 * every column it asks the owner's titles(), which derives the rows of columns 1 and 2 from the
 * rows selected in columns 0 and 1. Selecting a row reloads the columns to its right, so they
 * follow the new selection. selectTitles and chosenText walk the columns left to right for the
 * same reason. Done reads the text, hides the view, then hands the text to the done block.
 */
#include "kit/ui/AreaPickerView.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "kit/base/Paths.h"

namespace kit {

namespace {

bool standsForProvince(const std::string& city) {
    return city == "市辖区" || city == "县" || city == "省直辖县级行政区划" ||
           city == "自治区直辖县级行政区划";
}

}  // namespace

std::optional<CityList> CityList::read(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    // Parsing without exceptions: malformed text yields a discarded value, which fails the array
    // check below and gives nullopt.
    auto json = nlohmann::json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
    if (!json.is_array()) return std::nullopt;
    CityList list;
    for (const auto& p : json) {
        // A single province without a string "state" rejects the whole file; a missing or
        // non-array "cities" just leaves the province with no cities.
        if (!p.is_object() || !p.contains("state") || !p["state"].is_string()) return std::nullopt;
        Province province{p["state"].get<std::string>(), {}};
        if (p.contains("cities") && p["cities"].is_array()) {
            for (const auto& c : p["cities"]) {
                // Likewise a city without a string "city" rejects the file, while non-string
                // entries in "areas" are skipped without failing.
                if (!c.is_object() || !c.contains("city") || !c["city"].is_string())
                    return std::nullopt;
                City city{c["city"].get<std::string>(), {}};
                if (c.contains("areas") && c["areas"].is_array())
                    for (const auto& a : c["areas"])
                        if (a.is_string()) city.areas.push_back(a.get<std::string>());
                province.cities.push_back(std::move(city));
            }
        }
        list.provinces.push_back(std::move(province));
    }
    return list;
}

const CityList& CityList::bundled() {
    // Read once for the whole process; a missing or malformed file gives an empty list, so the
    // picker then shows no rows.
    static const CityList list = read(Paths::bundle() / "city.json").value_or(CityList{});
    return list;
}

// The picker's columns over the list, following the rows selected to the left.
class AreaPickerView::Source : public PickerViewDataSource, public PickerViewDelegate {
public:
    explicit Source(AreaPickerView& owner) : owner_(owner) {}
    size_t numberOfComponents(PickerView&) override { return 3; }
    size_t numberOfRows(PickerView&, size_t component) override {
        return owner_.titles(component).size();
    }
    std::string titleForRow(PickerView&, size_t row, size_t component) override {
        auto t = owner_.titles(component);
        return row < t.size() ? t[row] : std::string();
    }
    void didSelectRow(PickerView& picker, size_t, size_t component) override {
        // Only the columns right of the changed one depend on it, so only they are reloaded.
        for (size_t c = component + 1; c < 3; ++c)
            picker.reloadComponent(c);
    }

private:
    AreaPickerView& owner_;
};

AreaPickerView::AreaPickerView(CityList list) : list_(std::move(list)) {
    build();
}

void AreaPickerView::build() {
    setBackgroundColor(Color::white());
    // Frames are given zero width here; showInView sets the real widths from the host view.
    toolbar_ = std::make_shared<View>(Rect{0, 0, 0, kToolbarHeight});
    cancel_ = std::make_shared<Button>(Rect{0, 0, 60, kToolbarHeight});
    cancel_->setTitle("取消");
    done_ = std::make_shared<Button>(Rect{0, 0, 60, kToolbarHeight});
    done_->setTitle("完成");
    toolbar_->addSubview(cancel_);
    toolbar_->addSubview(done_);
    addSubview(toolbar_);
    picker_ = std::make_shared<PickerView>(Rect{0, kToolbarHeight, 0, kPickerHeight});
    addSubview(picker_);
    source_ = std::make_shared<Source>(*this);
    picker_->setDataSource(source_);
    picker_->setDelegate(source_);
    // The buttons belong to this view, which outlives them; no cycle through the actions.
    done_->addAction(ControlEvent::touchUpInside, [this](Control&) { doneClick(); });
    cancel_->addAction(ControlEvent::touchUpInside, [this](Control&) { cancelClick(); });
}

void AreaPickerView::setToolbarTintColor(std::optional<Color> color) {
    toolbarTint_ = color;
    toolbar_->setBackgroundColor(color);
}

std::vector<std::string> AreaPickerView::titles(size_t component) const {
    std::vector<std::string> out;
    // Before picker_ exists, both columns count as row 0.
    const size_t p = picker_ ? picker_->selectedRow(0) : 0;
    const size_t c = picker_ ? picker_->selectedRow(1) : 0;
    if (component == 0) {
        for (const auto& province : list_.provinces)
            out.push_back(province.name);
    } else if (p < list_.provinces.size()) {
        const auto& cities = list_.provinces[p].cities;
        if (component == 1) {
            for (const auto& city : cities)
                out.push_back(city.name);
        } else if (c < cities.size()) {
            out = cities[c].areas;
        }
    }
    return out;
}

void AreaPickerView::showInView(const std::shared_ptr<View>& view) {
    if (!view) return;
    const Rect b = view->bounds();
    const double height = kToolbarHeight + kPickerHeight;
    // Sits flush with the bottom edge: for host bounds 320 by 568 the view is 260 high at y 308,
    // and done sits at x 260.
    setFrame({0, b.size.height - height, b.size.width, height});
    toolbar_->setFrame({0, 0, b.size.width, kToolbarHeight});
    cancel_->setFrame({0, 0, 60, kToolbarHeight});
    done_->setFrame({b.size.width - 60, 0, 60, kToolbarHeight});
    picker_->setFrame({0, kToolbarHeight, b.size.width, kPickerHeight});
    // shared_from_this needs this view to be owned by a shared_ptr already.
    view->addSubview(shared_from_this());
}

void AreaPickerView::hide() {
    removeFromSuperview();
}

void AreaPickerView::selectTitles(const std::vector<std::string>& wanted) {
    for (size_t component = 0; component < wanted.size() && component < 3; ++component) {
        auto t = titles(component);
        bool found = false;
        for (size_t row = 0; row < t.size(); ++row) {
            if (t[row] != wanted[component]) continue;
            // Column 0 is spun before column 1's titles are read, so each lookup runs over the
            // rows of the row just chosen. The first title not found stops the walk and leaves the
            // remaining columns as they are.
            picker_->spin(row, component);
            found = true;
            break;
        }
        if (!found) return;
    }
}

std::string AreaPickerView::chosenText() const {
    std::string text;
    auto add = [&](const std::string& part) {
        if (part.empty()) return;
        if (!text.empty()) text += " ";
        text += part;
    };
    for (size_t component = 0; component < 3; ++component) {
        auto t = titles(component);
        const size_t row = picker_->selectedRow(component);
        // An empty district column gives no valid row, so nothing is added for it.
        if (row >= t.size()) continue;
        // For province "A", city "市辖区" and district "B" the text is "A B".
        if (component == 1 && standsForProvince(t[row])) continue;
        add(t[row]);
    }
    return text;
}

void AreaPickerView::doneClick() {
    const std::string text = chosenText();
    // Keeps this view alive while it is removed from its superview and the block runs, since the
    // superview may have held the last reference.
    auto keep = shared_from_this();
    hide();
    // The block runs after hide, so it sees the picker already closed.
    if (doneBlock_) doneBlock_(text);
}

void AreaPickerView::cancelClick() {
    hide();
}

}  // namespace kit
