#pragma once
#include <functional>
#include <string>

namespace kit {

// What an upload reports while it runs. progress(key, fraction) runs on the main loop with a
// fraction that only grows, from 0 towards 1; it reaches 1 once, when the store has accepted
// the whole object, just before the completion runs. Nothing more is reported after a failure.
struct UploadOption {
    std::function<void(const std::string& key, double fraction)> progress;
};

}  // namespace kit
