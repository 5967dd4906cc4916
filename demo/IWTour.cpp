#include "demo/IWTour.h"

#include <atomic>
#include <memory>

#include "demo/IWTourLegs.h"
#include "kit/base/ProcessExit.h"
#include "kit/base/Settings.h"
#include "kit/remoteimage/ImageLoader.h"
#include "kit/runtime/RunLoop.h"
#include "kit/ui/Application.h"
#include "root/AppDelegate.h"

namespace {

// The main road, in the order a person walks it. Each leg starts where the previous one left
// the app.
const IWTourLeg kLegs[] = {
    IWTourFeedLeg,       IWTourPlayerLeg,     IWTourAccountLeg,
    IWTourShowDetailLeg, IWTourFootprintLeg,  IWTourScenicLeg,
    IWTourRecordingLeg,  IWTourPublishingLeg, IWTourTravelNoteLeg,
};

std::atomic<int> interruption{0};  // the signal, 0 until one came

}  // namespace

void IWInterruptTour(int signal) {
    int none = 0;
    interruption.compare_exchange_strong(none, signal);
    kit::RunLoop::main().stop();
}

bool IWTourInterrupted() {
    return interruption != 0;
}

int IWTourInterruptedCode() {
    return 128 + interruption;
}

std::chrono::milliseconds IWTourStepTimeout() {
    const double seconds = kit::Settings::shared().getNumber("tour.stepTimeout", 20);
    // Nonsense (zero, negative, not a number, beyond a day) keeps the shipped value.
    if (!(seconds > 0 && seconds <= 86400)) return std::chrono::seconds(20);
    return std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
}

int IWWithLaunchedApp(std::ostream& out, std::ostream& err, std::chrono::milliseconds stepTimeout,
                      const std::function<bool(IWTourContext&)>& walk) {
    int result = 1;
    {
        bool walkable = true;
        IWTourContext ctx;
        ctx.delegate = std::make_shared<AppDelegate>();
        auto& app = kit::Application::shared();
        app.setDelegate(ctx.delegate);
        if (!app.launch()) {
            err << "jorvista: " << ctx.delegate->launchRefusal().value_or("the app did not launch")
                << "\n";
            walkable = false;
        }
        ctx.window = ctx.delegate->window();
        ctx.loop = &kit::RunLoop::main();
        ctx.out = &out;
        ctx.err = &err;
        ctx.stepTimeout = stepTimeout;
        result = walkable && walk(ctx) ? 0 : 1;
        if (ctx.pictureFailed) result = 1;
        kit::Application::shared().terminate();
    }
    // The screens and the work still scheduled for them (the overlay's own removal timer, image
    // loads) go while the run loop that their timers live on still exists, not in whatever order
    // the process takes its singletons down.
    // Cover downloads run on threads of their own; they finish before the process ends.
    kit::ImageLoader::shared().waitUntilIdle();
    kit::Application::shared().setDelegate(nullptr);
    kit::RunLoop::main().reset();
    kit::endProcessServices();
    return result;
}

int IWRunTour(std::ostream& out, std::ostream& err, std::chrono::milliseconds stepTimeout,
              std::optional<std::filesystem::path> pictures) {
    if (pictures) {
        std::error_code ec;
        std::filesystem::create_directories(*pictures, ec);
        if (ec) {
            err << "jorvista tour: cannot make " << pictures->string() << ": " << ec.message()
                << "\n";
            return 1;
        }
    }
    const int result = IWWithLaunchedApp(out, err, stepTimeout, [&](IWTourContext& ctx) {
        ctx.pictures = pictures;
        for (IWTourLeg leg : kLegs)
            if (!leg(ctx)) return false;
        return true;
    });
    return IWTourInterrupted() ? IWTourInterruptedCode() : result;
}
