#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kit {

class View;

// Nibs as a registry of builders: a builder makes the nib's top-level views and may wire them to
// the owner it is given (the caller knows the owner's type). Instantiating calls awakeFromNib on
// every view made. Process-wide; emptied by the test reset.
class Nib {
public:
    using Owner = std::shared_ptr<void>;
    using Builder = std::function<std::vector<std::shared_ptr<View>>(const Owner& owner)>;

    static void define(const std::string& name, Builder builder);
    static bool exists(const std::string& name);
    static void remove(const std::string& name);
    static void removeAll();
    // The nib's top-level views; empty when there is no such nib.
    static std::vector<std::shared_ptr<View>> instantiate(const std::string& name,
                                                          const Owner& owner = nullptr);
};

}  // namespace kit
