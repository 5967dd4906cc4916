/*
 * Turns a path and parameters into an HttpCall against the client's base address and runs it on
 * one of two roads. post and get start the call on the transport and return an HttpTask. That
 * task's completion is delivered by a post to the main run loop, even when the call could not be
 * built. postBlocking and getBlocking build the call and perform it on the calling thread. Both
 * roads go through HttpCall, so address resolution, encoding and answer reading are the same.
 */
#include "kit/net/HttpClient.h"

#include "kit/base/Try.h"
#include "kit/net/HttpCall.h"
#include "kit/net/Transport.h"
#include "kit/runtime/RunLoop.h"

namespace kit {

Result<std::string> HttpClient::urlFor(const std::string& path) const {
    return Transport::resolve(options_.baseUrl, path);
}

std::shared_ptr<HttpTask> HttpClient::startAsync(HttpCall::Method method, const std::string& path,
                                                 const HttpParameters& parameters,
                                                 HttpCompletion done) const {
    // The task is made first, so it can be returned and cancelled whatever happens next. Each
    // closure below holds a shared pointer to it until delivery.
    auto task = std::make_shared<HttpTask>(std::move(done));
    auto made = HttpCall::make(method, options_.baseUrl, path, parameters,
                               HttpCall::Mode::Asynchronous, options_.removesNullValues);
    if (!made) {
        // Even a request that cannot be built answers later, on the main loop, like any other.
        RunLoop::main().post([task, error = made.error()] { task->deliver(error); });
        return task;
    }
    // The call is copied into the closure, so it outlives this function. read() runs on the
    // transport's thread, and only the finished result crosses to the main loop.
    auto id = Transport::start(made->request(), made->options(),
                               [task, call = *made](Result<HttpResponse> outcome) {
                                   auto result = call.read(outcome);
                                   RunLoop::main().post([task, result] { task->deliver(result); });
                               });
    // The canceller uses the id that start returned, so it can only be attached after the transfer
    // is queued.
    task->setCanceller([id] { Transport::cancel(id); });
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

Result<HttpAnswer> HttpClient::runBlocking(HttpCall::Method method, const std::string& path,
                                           const HttpParameters& parameters) const {
    // A build failure returns through KIT_TRY before anything is sent.
    return KIT_TRY(HttpCall::make(method, options_.baseUrl, path, parameters,
                                  HttpCall::Mode::Blocking, options_.removesNullValues))
        .perform();
}

Result<HttpAnswer> HttpClient::postBlocking(const std::string& path,
                                            const HttpParameters& parameters) const {
    return runBlocking(HttpCall::Method::Post, path, parameters);
}

Result<HttpAnswer> HttpClient::getBlocking(const std::string& path,
                                           const HttpParameters& query) const {
    return runBlocking(HttpCall::Method::Get, path, query);
}

}  // namespace kit
