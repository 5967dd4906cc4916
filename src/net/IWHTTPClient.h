#pragma once
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "kit/base/Error.h"
#include "kit/base/Result.h"
#include "kit/base/Singleton.h"
#include "kit/net/HttpClient.h"
#include "kit/net/HttpTask.h"

// The one HTTP client of the application API: form-encoded POSTs to paths under the API root
// (the "api.root" setting, read at each request so a test or the demo can point it elsewhere),
// JSON answers. No timeout of its own is set; the HTTP layer's limits apply.
class IWHTTPClient {
public:
    static IWHTTPClient& sharedInstance();
    IWHTTPClient(const IWHTTPClient&) = delete;
    IWHTTPClient& operator=(const IWHTTPClient&) = delete;

    std::string baseUrl() const;

    // Asynchronous; null values are removed from the answer, so a null field arrives as missing.
    // The completion runs on the main loop.
    std::shared_ptr<kit::HttpTask> post(const std::string& path, const nlohmann::json& parameters,
                                        kit::HttpCompletion done) const;

    // Blocking, on the calling thread, with a parser that keeps null values. The answer (nullopt
    // for an empty body), or the HTTP layer's error, the same one post() would give.
    kit::Result<std::optional<nlohmann::json>> syncPost(const std::string& path,
                                                        const nlohmann::json& parameters) const;

private:
    friend class kit::Singleton<IWHTTPClient>;
    IWHTTPClient() = default;
};
