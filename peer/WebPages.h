#pragma once
#include <optional>
#include <string>

namespace jvpeer {

// The small HTML pages the API host serves the app's web views: "wx/share/jorv/about_us" (the
// contact page) and "wx/share/jorv/use_protocol" (the user agreement). nullopt for other paths.
std::optional<std::string> webPage(const std::string& path);

}  // namespace jvpeer
