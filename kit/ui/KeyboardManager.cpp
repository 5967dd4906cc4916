#include "kit/ui/KeyboardManager.h"

#include "kit/base/ProcessReset.h"

namespace kit {

// One instance per process; the first call registers a process reset that restores every default
// setting.
KeyboardManager& KeyboardManager::shared() {
    static KeyboardManager manager;
    static const bool registered = [] {
        registerProcessReset([] { manager.reset(); });
        return true;
    }();
    (void)registered;
    return manager;
}

}  // namespace kit
