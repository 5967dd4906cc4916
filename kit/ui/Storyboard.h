#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/SceneId.h"
#include "kit/ui/Segue.h"

namespace kit {

class ViewController;

// A storyboard is a named registry of scene builders keyed by identifier, with an initial scene
// and the segues between scenes. The app defines its storyboards in code at start-up; tests
// define their own. Instantiated controllers know their storyboard and scene, which is how
// performSegue finds its segues. The registry is process-wide and emptied by the test reset.
class Storyboard : public std::enable_shared_from_this<Storyboard> {
public:
    using Builder = std::function<std::shared_ptr<ViewController>()>;

    // Creates (or replaces) the storyboard with that name.
    static std::shared_ptr<Storyboard> define(const std::string& name);
    static std::shared_ptr<Storyboard> named(const std::string& name);  // nullptr: none
    static void removeAll();

    const std::string& name() const { return name_; }
    Storyboard& addScene(SceneId identifier, Builder builder);
    Storyboard& setInitialScene(SceneId identifier);
    Storyboard& addSegue(SceneId fromScene, SegueId segueIdentifier, SceneId toScene,
                         SegueKind kind, Segue::Perform custom = nullptr);
    bool hasScene(SceneId identifier) const { return scenes_.count(identifier.str()) != 0; }

    // nullptr for an unknown identifier or a storyboard without an initial scene.
    std::shared_ptr<ViewController> instantiateInitialViewController();
    std::shared_ptr<ViewController> instantiateViewController(SceneId identifier);

    // The segue from the source's scene, with a new destination; nullptr when there is none.
    std::shared_ptr<Segue> makeSegue(const std::shared_ptr<ViewController>& source,
                                     SegueId identifier);

    explicit Storyboard(std::string name) : name_(std::move(name)) {}

private:
    struct SegueDefinition {
        std::string toScene;
        SegueKind kind;
        Segue::Perform custom;
    };
    std::string name_;
    std::map<std::string, Builder> scenes_;
    std::optional<std::string> initial_;
    std::map<std::pair<std::string, std::string>, SegueDefinition> segues_;
};

}  // namespace kit
