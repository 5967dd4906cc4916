/*
 * Walks a view tree depth-first to collect its text fields, makes the handler each field's
 * delegate, and gives every field a "next" return key except the last, which gets "done".
 * shouldReturn then passes the focus down that chain.
 */
#include "kit/ui/ReturnKeyHandler.h"

namespace kit {

namespace {

// Pre-order: a field comes before any fields nested inside it.
void collect(const std::shared_ptr<View>& view, std::vector<std::weak_ptr<TextField>>& out) {
    if (auto field = std::dynamic_pointer_cast<TextField>(view)) out.push_back(field);
    for (const auto& sub : view->subviews())
        collect(sub, out);
}

}  // namespace

std::shared_ptr<ReturnKeyHandler> ReturnKeyHandler::make(const std::shared_ptr<View>& root) {
    auto handler = std::make_shared<ReturnKeyHandler>();
    // A null root gives a handler with no fields.
    if (!root) return handler;
    collect(root, handler->fields_);
    for (size_t i = 0; i < handler->fields_.size(); ++i) {
        auto field = handler->fields_[i].lock();
        field->setDelegate(handler);
        // Only the last field in the chain gets "done".
        field->setReturnKeyType(i + 1 == handler->fields_.size() ? ReturnKeyType::done
                                                                 : ReturnKeyType::next);
    }
    return handler;
}

bool ReturnKeyHandler::shouldReturn(TextField& field) {
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (fields_[i].lock().get() != &field) continue;
        for (size_t j = i + 1; j < fields_.size(); ++j) {
            auto next = fields_[j].lock();
            // Fields that are gone, or that refuse focus, are skipped in favour of the one after.
            if (next && next->becomeFirstResponder()) return false;
        }
        // No later field took the focus, so editing ends on this one.
        field.resignFirstResponder();
        return false;
    }
    // A field that is not in this chain is answered with true.
    return true;
}

}  // namespace kit
