/*
 * Checks the application store for a newer build. checkForUpdate sends a lookup request and keeps
 * the task in lookup_ until the answer arrives. updateFrom then reads the first result's version
 * and address and compares that version with this build's short version using compareVersions. Any
 * answer that cannot be read, including a version that does not parse, becomes the same failure.
 */
#include "screens/account/IWAboutJorvistaEngine.h"

#include <algorithm>
#include <vector>

#include "app/IWHeldCompletion.h"
#include "config/IWConfig.h"
#include "kit/base/BundleInfo.h"
#include "kit/base/WhileAlive.h"
#include "kit/net/HttpClient.h"

namespace {

// Splits on dots into numbers. Each part must be 1 to 9 decimal digits, which keeps std::stoull
// from throwing. For example, "1.2.10" gives {1, 2, 10}. An empty string, "1..2", "1." and "1.2a"
// all give nullopt.
std::optional<std::vector<uint64_t>> components(const std::string& version) {
    std::vector<uint64_t> out;
    size_t start = 0;
    while (true) {
        size_t dot = version.find('.', start);
        // When there is no further dot, the length is npos, so substr takes the rest of the
        // string.
        std::string part = version.substr(start, dot == std::string::npos ? dot : dot - start);
        if (part.empty() || part.size() > 9 ||
            part.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        out.push_back(std::stoull(part));
        if (dot == std::string::npos) return out;
        start = dot + 1;
    }
}

// The single failure reported for every answer that cannot be used.
kit::Error unreadable() {
    return kit::Error{"cn.jorvista", 500, "版本获取失败！"};
}

}  // namespace

std::optional<int> IWAboutJorvistaEngine::compareVersions(const std::string& a,
                                                          const std::string& b) {
    auto x = components(a);
    auto y = components(b);
    if (!x || !y) return std::nullopt;
    // The shorter list is padded with zeros. For example, "1.2" and "1.2.0" compare equal, and
    // "1.10" against "1.9" meets 10 against 9 at index 1 and answers 1.
    for (size_t i = 0; i < std::max(x->size(), y->size()); ++i) {
        const uint64_t p = i < x->size() ? (*x)[i] : 0;
        const uint64_t q = i < y->size() ? (*y)[i] : 0;
        if (p != q) return p < q ? -1 : 1;
    }
    return 0;
}

kit::Result<IWAboutJorvistaEngine::Update> IWAboutJorvistaEngine::updateFrom(
    const nlohmann::json& answer) {
    if (!answer.is_object()) return unreadable();
    const auto results = answer.find("results");
    if (results == answer.end() || !results->is_array() || results->empty() ||
        !(*results)[0].is_object())
        return unreadable();
    // Only the first entry of results is read; any further entries are ignored.
    const auto& app = (*results)[0];
    const auto version = app.find("version");
    const auto address = app.find("trackViewUrl");
    if (version == app.end() || !version->is_string() || address == app.end() ||
        !address->is_string())
        return unreadable();
    auto order = compareVersions(version->get<std::string>(), kit::BundleInfo::shortVersion());
    if (!order) return unreadable();
    // A store version equal to or older than this build means no update. An empty Update tells the
    // caller the build is current.
    if (*order <= 0) return Update{};
    return Update{address->get<std::string>()};
}

void IWAboutJorvistaEngine::checkForUpdate(kit::Completion<Update> done) {
    kit::HttpClient store({IWConfig::storeLookupRoot(), false});
    lookup_ = store.get("lookup", {{"id", IWConfig::storeAppId()}},
                        kit::whileAlive(this, [held = IW::holdCompletion(std::move(done))](
                                                  IWAboutJorvistaEngine& self,
                                                  const std::optional<nlohmann::json>& answer,
                                                  const std::optional<kit::Error>& error) {
                            // lookup_ is cleared before the completion runs, so isChecking is
                            // already false when the caller reacts and may start a new check.
                            self.lookup_.reset();
                            if (error) return (*held)(*error);
                            // A call that brings neither an error nor an answer is treated as an
                            // unreadable answer.
                            if (!answer) return (*held)(unreadable());
                            (*held)(updateFrom(*answer));
                        }));
}
