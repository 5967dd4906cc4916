#pragma once
#include <any>
#include <map>
#include <string>

#include "app/IWScenicHandover.h"
#include "app/IWShowHandover.h"
#include "kit/ui/ViewController.h"

// Stands in for a screen whose own code has not been written yet, so that the feed's segues and
// storyboard entries lead somewhere. It shows nothing but its name ("pending: <destination>")
// and keeps what the presenter handed over, by the destination's property names, so that the
// hand-over can be checked until the real screen takes these values itself.
class IWPendingScreen : public kit::ViewController, public IWShowHandover, public IWScenicHandover {
public:
    explicit IWPendingScreen(std::string destination) : destination_(std::move(destination)) {}

    std::string typeName() const override { return "IWPendingScreen(" + destination_ + ")"; }
    const std::string& destination() const { return destination_; }

    void set(const std::string& property, std::any value) { handed_[property] = std::move(value); }
    // The value handed over under that name, or nullptr when it was not handed over or is of
    // another type.
    template <class T>
    const T* get(const std::string& property) const {
        auto it = handed_.find(property);
        return it == handed_.end() ? nullptr : std::any_cast<T>(&it->second);
    }
    size_t handedCount() const { return handed_.size(); }

    void setShowId(int64_t showId) override { set("showId", showId); }
    void setScenicId(int64_t scenicId) override { set("scenicId", scenicId); }
    void setScenicName(const std::string& scenicName) override { set("scenicName", scenicName); }

    void viewDidLoad() override;

private:
    std::string destination_;
    std::map<std::string, std::any> handed_;
};
