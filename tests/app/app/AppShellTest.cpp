/*
 * Sets up each app-shell test: after the base setup it pins reachability to Unknown, registers the
 * app's scenes and makes the main storyboard's first scene a navigation controller over
 * firstScreen. launch() installs a fresh AppDelegate and starts the application. TearDown releases
 * both before the base teardown and then resets the model date conversion.
 */
#include "AppShellTest.h"

#include "app/IWBaseNavigationViewController.h"
#include "kit/base/ModelDateConversion.h"
#include "kit/net/Reachability.h"
#include "kit/ui/Application.h"
#include "kit/ui/Storyboard.h"
#include "root/IWAppScenes.h"
#include "root/IWShowScenes.h"

namespace jvtest {

void AppShellTest::SetUp() {
    AppTest::SetUp();
    // From now on the system's own view of the network is not listened to.
    kit::Reachability::shared().injectStatus(kit::Reachability::Status::Unknown);
    IWRegisterAppScenes();
    firstScreen = std::make_shared<kit::ViewController>();
    firstScreen->setTitle("首页");
    auto board = kit::Storyboard::define(IWShowScenes::kStoryboard);
    // The builder reads firstScreen only when the scene is built at launch, so firstScreen must be
    // set by then.
    board->addScene(IWShowScenes::kIndexNavigationScene, [this] {
        auto nav = std::make_shared<IWBaseNavigationViewController>();
        nav->setViewControllers({firstScreen}, false);
        return nav;
    });
    board->setInitialScene(IWShowScenes::kIndexNavigationScene);
}

void AppShellTest::TearDown() {
    delegate.reset();
    firstScreen.reset();
    AppTest::TearDown();
    kit::resetModelDateConversion();
}

bool AppShellTest::launch() {
    delegate = std::make_shared<AppDelegate>();
    auto& app = kit::Application::shared();
    app.setDelegate(delegate);
    return app.launch();
}

}  // namespace jvtest
