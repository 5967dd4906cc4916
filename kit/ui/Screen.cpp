/*
 * Keeps the one shared screen, and puts its phone size back to the defaults whenever the process
 * resets.
 */
#include "kit/ui/Screen.h"

#include "kit/base/ProcessReset.h"

namespace kit {

Screen& Screen::main() {
    static Screen screen;
    static const bool registered = [] {
        registerProcessReset([] { screen.reset(); });
        return true;
    }();
    (void)registered;
    return screen;
}

void Screen::reset() {
    size_ = {375, 667};
    scale_ = 2;
}

}  // namespace kit
