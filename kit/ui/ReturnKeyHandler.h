#pragma once
#include <memory>
#include <vector>

#include "kit/ui/TextField.h"

namespace kit {

// The keyboard manager's return-key handler for one screen: the text fields inside a view, in
// the order a depth-first walk meets them, become a chain: the return key of each moves the
// focus to the next, and the last one's ("done") ends editing. It becomes every field's
// delegate; the screen holds it for its life (the fields hold it weakly).
class ReturnKeyHandler : public TextFieldDelegate {
public:
    static std::shared_ptr<ReturnKeyHandler> make(const std::shared_ptr<View>& root);

    size_t fieldCount() const { return fields_.size(); }
    bool shouldReturn(TextField& field) override;

private:
    std::vector<std::weak_ptr<TextField>> fields_;
};

}  // namespace kit
