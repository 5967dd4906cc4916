#pragma once
#include <functional>
#include <memory>
#include <string>

#include "kit/ui/SceneId.h"

namespace kit {

class ViewController;

enum class SegueKind {
    show,     // pushed on the source's navigation controller (presented when it has none)
    present,  // presented modally, animated
    custom    // performed by the function given with the segue
};

// One performance of a storyboard segue: source, a freshly made destination, and how to show it.
class Segue {
public:
    using Perform = std::function<void(Segue&)>;
    Segue(SegueId identifier, std::shared_ptr<ViewController> source,
          std::shared_ptr<ViewController> destination, SegueKind kind, Perform custom = nullptr);

    SegueId identifier() const { return SegueId(identifier_); }
    std::shared_ptr<ViewController> source() const { return source_; }
    std::shared_ptr<ViewController> destination() const { return destination_; }
    SegueKind kind() const { return kind_; }
    void perform();

private:
    std::string identifier_;
    std::shared_ptr<ViewController> source_;
    std::shared_ptr<ViewController> destination_;
    SegueKind kind_;
    Perform custom_;
};

}  // namespace kit
