#include <memory>

#include "app/AppDelegate.h"
#include "app/IWAppScenes.h"
#include "kit/runtime/Application.h"

int main() {
    IWRegisterAppScenes();
    return kit::Application::main(std::make_shared<AppDelegate>());
}
