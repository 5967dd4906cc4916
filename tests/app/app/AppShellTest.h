#pragma once
#include <memory>

#include "kit/testing/AppTest.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"
#include "root/AppDelegate.h"

namespace jvtest {

// The app's scenes registered, a first scene in the main storyboard (a navigation controller
// over one titled screen, standing in for the feed), and the real network left out: only the
// statuses a test injects reach the app.
class AppShellTest : public kit::testing::AppTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Sets a fresh AppDelegate on the application and launches; answers what launching did.
    bool launch();

    std::shared_ptr<AppDelegate> delegate;
    std::shared_ptr<kit::ViewController> firstScreen;
    std::shared_ptr<kit::Window> window() const { return delegate ? delegate->window() : nullptr; }
};

}  // namespace jvtest
