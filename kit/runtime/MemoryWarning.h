#pragma once

namespace kit {

// The platform's notice that memory runs short, posted by the application object on the
// default notification centre (Application::receiveMemoryWarning), on the main thread. Caches
// that can rebuild what they hold in memory let it go.
inline constexpr const char* kMemoryWarningNotification =
    "ApplicationDidReceiveMemoryWarningNotification";

}  // namespace kit
