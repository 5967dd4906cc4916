/*
 * Keeps a process-wide map from nib name to builder, cleared by the process reset hook.
 * instantiate runs the named builder, drops null views, then calls awakeFromNib on every view made
 * and on all of their subviews.
 */
#include "kit/ui/Nib.h"

#include <map>

#include "kit/base/ProcessReset.h"
#include "kit/ui/View.h"

namespace kit {

namespace {

// A function-local static is built on first use, so define() works even when called during static
// initialisation.
std::map<std::string, Nib::Builder>& nibs() {
    static std::map<std::string, Nib::Builder> all;
    return all;
}

const bool nibResetRegistered = [] {
    registerProcessReset([] { Nib::removeAll(); });
    return true;
}();

void awake(View& view) {
    view.awakeFromNib();
    // Loops over a copy, so awakeFromNib may add or remove subviews without breaking the loop.
    for (auto& sub : std::vector<std::shared_ptr<View>>(view.subviews()))
        awake(*sub);
}

}  // namespace

void Nib::define(const std::string& name, Builder builder) {
    nibs()[name] = std::move(builder);
}

bool Nib::exists(const std::string& name) {
    return nibs().count(name) != 0;
}

void Nib::remove(const std::string& name) {
    nibs().erase(name);
}

void Nib::removeAll() {
    nibs().clear();
}

std::vector<std::shared_ptr<View>> Nib::instantiate(const std::string& name, const Owner& owner) {
    auto it = nibs().find(name);
    if (it == nibs().end() || !it->second) return {};
    // Copied, so a builder that redefines or removes its own nib does not destroy the function
    // while it runs.
    auto builder = it->second;
    auto views = builder(owner);
    // Null views are dropped first, so awake() never dereferences null.
    std::erase(views, nullptr);
    for (auto& v : views)
        awake(*v);
    return views;
}

}  // namespace kit
