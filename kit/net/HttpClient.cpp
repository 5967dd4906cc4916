#include "kit/net/HttpClient.h"

#include "kit/net/HttpCall.h"
#include "kit/net/HttpEngine.h"
#include "kit/runtime/RunLoop.h"

namespace kit {

std::variant<std::string, Error> HttpClient::urlFor(const std::string& path) const {
    return HttpCall::resolve(options_.baseUrl, path);
}

std::shared_ptr<HttpTask> HttpClient::startAsync(HttpCall::Method method, const std::string& path,
                                                 const HttpParameters& parameters,
                                                 HttpCompletion done) const {
    auto task = std::make_shared<HttpTask>(std::move(done));
    auto made = HttpCall::make(method, options_.baseUrl, path, parameters,
                               HttpCall::Mode::Asynchronous, options_.removesNullValues);
    if (auto* error = std::get_if<Error>(&made)) {
        // Even a request that cannot be built answers later, on the main loop, like any other.
        HttpResult result{std::nullopt, *error, 0};
        RunLoop::main().post([task, result] { task->deliver(result); });
        return task;
    }
    auto id = HttpEngine::shared().start(
        std::get<HttpCall>(std::move(made)), [task](const HttpResult& result) {
            RunLoop::main().post([task, result] { task->deliver(result); });
        });
    task->setCanceller([id] { HttpEngine::shared().cancel(id); });
    return task;
}

std::shared_ptr<HttpTask> HttpClient::post(const std::string& path,
                                           const HttpParameters& parameters,
                                           HttpCompletion done) const {
    return startAsync(HttpCall::Method::Post, path, parameters, std::move(done));
}

std::shared_ptr<HttpTask> HttpClient::get(const std::string& path, const HttpParameters& query,
                                          HttpCompletion done) const {
    return startAsync(HttpCall::Method::Get, path, query, std::move(done));
}

HttpResult HttpClient::runBlocking(HttpCall::Method method, const std::string& path,
                                   const HttpParameters& parameters) const {
    auto made = HttpCall::make(method, options_.baseUrl, path, parameters, HttpCall::Mode::Blocking,
                               options_.removesNullValues);
    if (auto* error = std::get_if<Error>(&made)) return HttpResult{std::nullopt, *error, 0};
    return std::get<HttpCall>(made).perform();
}

HttpResult HttpClient::postBlocking(const std::string& path,
                                    const HttpParameters& parameters) const {
    return runBlocking(HttpCall::Method::Post, path, parameters);
}

HttpResult HttpClient::getBlocking(const std::string& path, const HttpParameters& query) const {
    return runBlocking(HttpCall::Method::Get, path, query);
}

}  // namespace kit
