#pragma once
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "kit/ui/View.h"

namespace kit {

class Canvas;

// How each kind of view draws what is its own: its content between its background and its
// subviews (a label's text, an image view's image), and optionally an overlay above its subviews
// (a table's separators). The renderer does the rest for every view alike: hidden views and alpha,
// the transform, the background, corner radius and clipping, the mask, free-standing layers, the
// subviews and the border on top.
//
// A routine registered for a class serves its subclasses too; the most derived registration
// wins, so an app's label subclass draws as a label and a view of a kind nobody registered
// draws as a plain view. Main thread only.
class ViewDrawing {
public:
    using Routine = std::function<void(const View&, Canvas&)>;
    struct Routines {
        Routine content;
        Routine overlay;
    };

    static ViewDrawing& shared();

    // Replaces an earlier registration for exactly V; with neither routine, removes it (V then
    // draws as its nearest registered base class does).
    template <class V>
    void add(std::function<void(const V&, Canvas&)> content,
             std::function<void(const V&, Canvas&)> overlay = nullptr) {
        add(Entry{typeid(V), &Probe<V>::matches, &Probe<V>::raise, &Probe<V>::catches,
                  Routines{typed<V>(std::move(content)), typed<V>(std::move(overlay))}});
    }

    // The routines for the view's class, or null when it draws as a plain view.
    const Routines* find(const View& view);

private:
    // Telling whether one registered class derives from another needs no instance: a pointer
    // of the derived class thrown is caught by a handler for the base class's pointer.
    template <class V>
    struct Probe {
        static bool matches(const View& v) { return dynamic_cast<const V*>(&v) != nullptr; }
        [[noreturn]] static void raise() { throw static_cast<const V*>(nullptr); }
        static bool catches(void (*raiseOther)()) {
            try {
                raiseOther();
            } catch (const V*) {
                return true;
            } catch (...) {
                return false;
            }
            return false;
        }
    };
    template <class V>
    static Routine typed(std::function<void(const V&, Canvas&)> routine) {
        if (!routine) return nullptr;
        return [routine = std::move(routine)](const View& v, Canvas& c) {
            routine(static_cast<const V&>(v), c);
        };
    }
    struct Entry {
        std::type_index type;
        bool (*matches)(const View&);
        void (*raise)();
        bool (*catches)(void (*)());
        Routines routines;
    };
    ViewDrawing();
    void add(Entry entry);

    std::vector<Entry> entries_;
    std::unordered_map<std::type_index, const Entry*> resolved_;  // by the view's own class
};

}  // namespace kit
