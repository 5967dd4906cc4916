#pragma once
#include <compare>
#include <ostream>
#include <string>
#include <string_view>

namespace kit {

// A storyboard identifier of one kind. Scene and segue identifiers are both plain texts in the
// storyboards they come from; giving each its own type makes passing one where the other is
// meant a compile error. Constructed only explicitly, so a literal never slips in unnamed: each
// identifier is declared once as a constant and used by name.
template <class Tag>
class StoryboardId {
public:
    constexpr explicit StoryboardId(std::string_view text) : text_(text) {}

    constexpr std::string_view text() const { return text_; }
    std::string str() const { return std::string(text_); }

    friend constexpr bool operator==(StoryboardId a, StoryboardId b) { return a.text_ == b.text_; }
    friend constexpr auto operator<=>(StoryboardId a, StoryboardId b) {
        return a.text_ <=> b.text_;
    }
    friend std::ostream& operator<<(std::ostream& out, StoryboardId id) { return out << id.text_; }

private:
    std::string_view text_;  // a constant's text, or the text an owner (a segue, a scene) keeps
};

using SceneId = StoryboardId<struct SceneIdTag>;
using SegueId = StoryboardId<struct SegueIdTag>;

}  // namespace kit
