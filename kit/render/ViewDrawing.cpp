#include "kit/render/ViewDrawing.h"

#include "kit/render/BuiltInDrawings.h"

namespace kit {

ViewDrawing& ViewDrawing::shared() {
    static ViewDrawing drawing;
    return drawing;
}

ViewDrawing::ViewDrawing() {
    addBuiltInDrawings(*this);
}

void ViewDrawing::add(Entry entry) {
    resolved_.clear();
    if (!entry.routines.content && !entry.routines.overlay) {
        std::erase_if(entries_, [&](const Entry& e) { return e.type == entry.type; });
        return;
    }
    for (auto& e : entries_) {
        if (e.type == entry.type) {
            e = std::move(entry);
            return;
        }
    }
    // resolved_ points into entries_, so it was cleared before the vector may grow.
    entries_.push_back(std::move(entry));
}

const ViewDrawing::Routines* ViewDrawing::find(const View& view) {
    const std::type_index type(typeid(view));
    auto it = resolved_.find(type);
    if (it == resolved_.end()) {
        const Entry* best = nullptr;
        for (const auto& e : entries_) {
            if (!e.matches(view)) continue;
            // Both classes are bases of the view's class, so one derives from the other.
            if (!best || best->catches(e.raise)) best = &e;
        }
        it = resolved_.emplace(type, best).first;
    }
    return it->second ? &it->second->routines : nullptr;
}

}  // namespace kit
