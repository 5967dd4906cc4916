/*
 * Keeps a process-wide map from storyboard name to storyboard, which is emptied by a registered
 * process reset, and builds controllers and segues from each board's definitions. A board maps
 * scene identifiers to builders, and pairs of source scene and segue identifier to segue
 * definitions. instantiateViewController runs a builder and stamps the controller with its board
 * and scene. makeSegue later uses that scene to find the definition and build a new destination
 * for the segue. Boards must be owned by a shared_ptr, because instantiation calls
 * shared_from_this.
 */
#include "kit/ui/Storyboard.h"

#include "kit/base/ProcessReset.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ViewController.h"

namespace kit {

namespace {

std::map<std::string, std::shared_ptr<Storyboard>>& boards() {
    // A function-local static, so the map already exists when any static initialiser defines a
    // storyboard.
    static std::map<std::string, std::shared_ptr<Storyboard>> all;
    return all;
}

// Runs once during static initialisation; the bool only gives the lambda somewhere to run.
const bool storyboardResetRegistered = [] {
    registerProcessReset([] { Storyboard::removeAll(); });
    return true;
}();

}  // namespace

// Segue

Segue::Segue(SegueId identifier, std::shared_ptr<ViewController> source,
             std::shared_ptr<ViewController> destination, SegueKind kind, Perform custom)
    : identifier_(identifier.str()),
      source_(std::move(source)),
      destination_(std::move(destination)),
      kind_(kind),
      custom_(std::move(custom)) {}

void Segue::perform() {
    switch (kind_) {
        case SegueKind::show:
            // A show segue pushes when the source sits in a navigation controller, and otherwise
            // falls back to a modal presentation.
            if (auto nav = source_->navigationController()) {
                nav->push(destination_, true);
            } else {
                source_->present(destination_, true);
            }
            break;
        case SegueKind::present:
            source_->present(destination_, true);
            break;
        case SegueKind::custom:
            // A custom segue without a function does nothing.
            if (custom_) custom_(*this);
            break;
    }
}

// Storyboard

std::shared_ptr<Storyboard> Storyboard::define(const std::string& name) {
    auto board = std::make_shared<Storyboard>(name);
    // Replaces any board of the same name; controllers already made from the old board still hold
    // their shared pointer to it.
    boards()[name] = board;
    return board;
}

std::shared_ptr<Storyboard> Storyboard::named(const std::string& name) {
    auto it = boards().find(name);
    return it == boards().end() ? nullptr : it->second;
}

void Storyboard::removeAll() {
    // The boards are moved out so that they are destroyed only after the registry is empty, when
    // this function returns; clear() then leaves the moved-from map in a known empty state.
    auto dropped = std::move(boards());
    boards().clear();
}

Storyboard& Storyboard::addScene(SceneId identifier, Builder builder) {
    scenes_[identifier.str()] = std::move(builder);
    return *this;
}

Storyboard& Storyboard::setInitialScene(SceneId identifier) {
    initial_ = identifier.str();
    return *this;
}

Storyboard& Storyboard::addSegue(SceneId fromScene, SegueId segueIdentifier, SceneId toScene,
                                 SegueKind kind, Segue::Perform custom) {
    // Keyed by source scene and segue identifier, so one segue name can lead somewhere else from
    // another scene; defining a pair again replaces it.
    segues_[{fromScene.str(), segueIdentifier.str()}] = {toScene.str(), kind, std::move(custom)};
    return *this;
}

std::shared_ptr<ViewController> Storyboard::instantiateInitialViewController() {
    return initial_ ? instantiateViewController(SceneId(*initial_)) : nullptr;
}

std::shared_ptr<ViewController> Storyboard::instantiateViewController(SceneId identifier) {
    auto it = scenes_.find(identifier.str());
    if (it == scenes_.end() || !it->second) return nullptr;
    auto builder = it->second;  // a builder may instantiate other scenes of this board
    auto controller = builder();
    if (!controller) return nullptr;
    // shared_from_this needs the board to be owned by a shared_ptr, which define always provides.
    controller->storyboard_ = shared_from_this();
    controller->sceneId_ = identifier.str();
    return controller;
}

std::shared_ptr<Segue> Storyboard::makeSegue(const std::shared_ptr<ViewController>& source,
                                             SegueId identifier) {
    auto it = segues_.find({source->sceneIdentifier().str(), identifier.str()});
    if (it == segues_.end()) return nullptr;
    auto def = it->second;
    auto destination = instantiateViewController(SceneId(def.toScene));
    if (!destination) return nullptr;
    // Each call builds a new destination controller.
    return std::make_shared<Segue>(identifier, source, destination, def.kind, def.custom);
}

}  // namespace kit
