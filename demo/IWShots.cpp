#include "demo/IWShots.h"

#include <sstream>

#include "app/IWLaunchScreenView.h"
#include "demo/IWTour.h"
#include "demo/IWTourLegs.h"
#include "kit/render/Renderer.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Window.h"
#include "root/AppDelegate.h"

namespace {

struct Shot {
    const char* name;
    // Walks the launched app to the screen; false when it did not come (reported on err).
    bool (*reach)(IWTourContext&);
};

// The launch overlay once its marks have loaded (they come a turn after the overlay itself).
bool launchScreen(IWTourContext& ctx) {
    auto marksIn = [&] {
        auto overlay = ctx.delegate->launchView();
        return overlay && overlay->logoImageView() && overlay->logoImageView()->image() &&
               overlay->companyImageView() && overlay->companyImageView()->image();
    };
    if (!ctx.loop->runUntil(marksIn, ctx.stepTimeout))
        return ctx.fail("the launch overlay's marks did not load");
    return true;
}

// Each screen the tour reaches can have a shot: a name and a way there.
const Shot kShots[] = {
    {"launch", launchScreen},
    {"feed", IWTourReachFeed},
    {"feed-further-down", IWTourReachFeedFurtherDown},
};

}  // namespace

std::vector<std::string> IWShotNames() {
    std::vector<std::string> names;
    for (const auto& shot : kShots)
        names.emplace_back(shot.name);
    return names;
}

int IWRunShot(const std::string& screen, const std::filesystem::path& png, std::ostream& err,
              std::chrono::milliseconds stepTimeout) {
    const Shot* shot = nullptr;
    for (const auto& s : kShots)
        if (screen == s.name) shot = &s;
    if (!shot) {
        err << "jorvista shot: no screen named " << screen << "\n";
        return 1;
    }
    std::ostringstream quiet;  // the steps' view trees are not wanted here
    const int result = IWWithLaunchedApp(quiet, err, stepTimeout, [&](IWTourContext& ctx) {
        if (!shot->reach(ctx)) return false;
        ctx.window->layoutIfNeeded();
        std::error_code ec;
        if (png.has_parent_path()) std::filesystem::create_directories(png.parent_path(), ec);
        if (!kit::Renderer::shared().writePng(*ctx.window, png))
            return ctx.fail("the picture could not be written to " + png.string());
        return true;
    });
    return IWTourInterrupted() ? 130 : result;
}
