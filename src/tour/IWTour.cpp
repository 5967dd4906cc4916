#include "tour/IWTour.h"

#include <functional>
#include <memory>
#include <string>

#include "app/AppDelegate.h"
#include "kit/image/ImageLoader.h"
#include "kit/runtime/Application.h"
#include "kit/runtime/RunLoop.h"
#include "kit/ui/AutoRefreshFooter.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/RefreshHeader.h"
#include "kit/ui/Window.h"
#include "shows/IWIndexTableViewCell.h"
#include "shows/IWIndexViewController.h"

namespace {

std::shared_ptr<IWIndexViewController> feedOf(const std::shared_ptr<kit::Window>& window) {
    if (!window) return nullptr;
    auto nav = std::dynamic_pointer_cast<kit::NavigationController>(window->rootViewController());
    if (!nav || nav->viewControllers().empty()) return nullptr;
    return std::dynamic_pointer_cast<IWIndexViewController>(nav->viewControllers().front());
}

bool idle(const IWIndexViewController& feed) {
    auto header = kit::RefreshHeader::of(*feed.tableView());
    auto footer = kit::AutoRefreshFooter::of(*feed.tableView());
    return header && !header->isRefreshing() && footer && !footer->isRefreshing();
}

bool coversShown(const IWIndexViewController& feed) {
    for (const auto& cell : feed.tableView()->visibleCells()) {
        auto row = std::dynamic_pointer_cast<IWIndexTableViewCell>(cell);
        if (row && !row->coverImageView()->image()) return false;
    }
    return true;
}

}  // namespace

namespace {

int walk(std::ostream& out, std::ostream& err, std::chrono::milliseconds stepTimeout);

}  // namespace

int IWRunTour(std::ostream& out, std::ostream& err, std::chrono::milliseconds stepTimeout) {
    const int result = walk(out, err, stepTimeout);
    // The screens and the work still scheduled for them (the overlay's own removal timer, image
    // loads) go while the run loop that their timers live on still exists, not in whatever order
    // the process takes its singletons down.
    // Cover downloads run on threads of their own; they finish before the process ends.
    kit::ImageLoader::shared().waitUntilIdle();
    kit::Application::shared().setDelegate(nullptr);
    kit::RunLoop::main().reset();
    return result;
}

namespace {

int walk(std::ostream& out, std::ostream& err, std::chrono::milliseconds stepTimeout) {
    auto delegate = std::make_shared<AppDelegate>();
    auto& app = kit::Application::shared();
    app.setDelegate(delegate);
    app.launch();
    auto window = delegate->window();
    auto feed = feedOf(window);
    if (!feed) {
        err << "jorvista tour: the first screen is not the recommended feed\n";
        return 1;
    }
    auto& loop = kit::RunLoop::main();
    int step = 0;
    auto print = [&](const std::string& title) {
        out << "== " << ++step << ". " << title << " (" << feed->dataAry().size()
            << " rows, next page " << feed->page() << ")\n"
            << kit::describe(*window) << "\n";
    };
    auto reach = [&](const std::string& title, const std::function<bool()>& done) {
        if (loop.runUntil(done, stepTimeout)) {
            print(title);
            return true;
        }
        err << "jorvista tour: step \"" << title << "\" was not reached\n";
        return false;
    };

    print("launch: the overlay over the feed, the first page on its way");
    if (!reach("first answer: the rows are in, the overlay fades",
               [&] { return !feed->dataAry().empty() && idle(*feed); }))
        return 1;
    if (!loop.runUntil([&] { return delegate->launchView() == nullptr; }, stepTimeout)) {
        err << "jorvista tour: the overlay did not go\n";
        return 1;
    }
    // The covers come from the media host, which may first have to make them; the tour waits a
    // while for the rows in view, and shows them without covers if they take longer.
    loop.runUntil([&] { return coversShown(*feed); }, stepTimeout);
    print("the overlay has gone, the covers of the rows in view load");

    const size_t firstPage = feed->dataAry().size();
    auto table = feed->tableView();
    table->drag(table->maxContentOffset());
    if (!reach("scrolled to the end: the next page loaded",
               [&] { return feed->dataAry().size() > firstPage && idle(*feed); }))
        return 1;

    table->setContentOffset(table->minContentOffset());
    const int64_t pagesBefore = feed->page();
    table->drag({0, -2 * kit::RefreshHeader::height});
    if (!reach("pulled to refresh: the first page again", [&] {
            return feed->page() == 1 && pagesBefore != 1 && feed->dataAry().size() == firstPage &&
                   idle(*feed);
        }))
        return 1;
    return 0;
}

}  // namespace
