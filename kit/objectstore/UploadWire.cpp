/*
 * Sends the store's three upload requests (a multipart form, one raw block at an offset, and a
 * JSON join of block contexts) and turns each answer into an Answer. Each public method builds its
 * request on the URL that postTo resolves. perform then adds Accept, hooks up progress, runs the
 * transfer and classifies the result. Failures before sending come back through failure with
 * status 0.
 */
#include "kit/objectstore/UploadWire.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "kit/base/Json.h"
#include "kit/net/JsonAnswer.h"
#include "kit/net/NetError.h"
#include "kit/net/Transport.h"

namespace kit {
namespace {

using nlohmann::json;

// Only the error is set: statusCode stays 0, so ok() is false.
UploadWire::Answer failure(Error error) {
    UploadWire::Answer answer;
    answer.info.error = std::move(error);
    return answer;
}

// The store's answer to one request: its status, request id and JSON object, or why it failed.
UploadWire::Answer perform(HttpRequest request, const UploadWire::Sent& sent) {
    request.headers.emplace_back("Accept", "application/json");
    auto options = TransferOptions::fromSettings(TransferOptions::Deadline::Stall);
    options.decodesContent = true;
    // sent is held by reference, which holds because Transport::perform finishes before this
    // function returns; its false return stops the transfer.
    if (sent)
        options.progress = [&sent](const TransferProgress& p) { return sent(p.sent, p.toSend); };
    auto outcome = Transport::perform(std::move(request), options);
    // A cancellation gets a fresh Cancelled error with this module's text, while any other
    // transport error passes through unchanged.
    if (!outcome) {
        const Error& error = outcome.error();
        return failure(NetError::isNetError(error) && error.code == NetError::Cancelled
                           ? NetError::make(NetError::Cancelled, "上传已取消")
                           : error);
    }
    const HttpResponse& response = *outcome;
    UploadWire::Answer answer;
    answer.info.requestId = response.header("X-Request-Id").value_or("");
    answer.info.statusCode = response.status;
    // Bounded like every other answer: nesting and number of values are checked first.
    json body = response.body.empty()
                    ? json()
                    : parseJson(response.body, JsonAnswer::maxValues()).value_or(json());
    // response stays an empty object unless the body parsed as one, so the "error" lookup below is
    // sound for an empty or malformed body.
    if (body.is_object()) answer.response = body;
    // A 200 whose body is not an object, e.g. an empty one, keeps status 200 but carries
    // CannotDecodeContent, so ok() is false.
    if (response.status == 200) {
        if (!body.is_object())
            answer.info.error =
                NetError::make(NetError::CannotDecodeContent, "上传服务器的回答无法解析");
        return answer;
    }
    // Other statuses get an error only from a non-empty "error" string, coded with the status;
    // otherwise the caller names the refusal.
    auto text = answer.response.find("error");
    if (text != answer.response.end() && text->is_string() && !text->get<std::string>().empty())
        answer.info.error =
            Error{UploadResponseInfo::kErrorDomain, response.status, text->get<std::string>()};
    return answer;
}

Result<HttpRequest> postTo(const std::string& host, const std::string& path) {
    auto url = Transport::resolve(host, path);
    if (!url) return url.error();
    HttpRequest request;
    request.method = HttpRequest::Method::Post;
    request.url = std::move(*url);
    return request;
}

}  // namespace

UploadWire::Answer UploadWire::postForm(const std::string& host, const std::string& token,
                                        const std::string& key, const std::filesystem::path* file,
                                        const std::vector<uint8_t>* data, const Sent& sent) {
    auto request = postTo(host, "");
    if (!request) return failure(request.error());
    MultipartPart content;
    content.name = "file";
    if (file) {
        // The file is opened and closed once so an unreadable file fails here; the transport
        // streams it later.
        std::FILE* probe = std::fopen(file->c_str(), "rb");
        if (!probe) return failure(NetError::make(NetError::Unknown, "无法读取要上传的文件"));
        std::fclose(probe);
        content.file = *file;
    } else {
        content.data.assign(data->begin(), data->end());
    }
    // "a/b.jpg" gives "b.jpg". With no "/", rfind's npos plus one wraps to 0 and keeps the whole
    // key. "a/" gives "", hence the name "file".
    std::string name = key.substr(key.rfind('/') + 1);
    content.filename = name.empty() ? "file" : name;
    content.contentType = "application/octet-stream";
    request->body = std::vector<MultipartPart>{
        {"token", token, std::nullopt, std::nullopt, std::nullopt},
        {"key", key, std::nullopt, std::nullopt, std::nullopt},
        std::move(content),
    };
    return perform(std::move(*request), sent);
}

UploadWire::Answer UploadWire::postBlock(const std::string& host, const std::string& token,
                                         const std::filesystem::path& file, uint64_t offset,
                                         uint64_t length, const Sent& sent) {
    auto request = postTo(host, "blocks?offset=" + std::to_string(offset));
    if (!request) return failure(request.error());
    // Shared so every copy of the reader lambda reads one stream and one count; the file closes
    // when the last copy goes.
    std::shared_ptr<std::FILE> in(std::fopen(file.c_str(), "rb"), [](std::FILE* f) {
        if (f) std::fclose(f);
    });
    if (!in || fseeko(in.get(), static_cast<off_t>(offset), SEEK_SET) != 0)
        return failure(NetError::make(NetError::Unknown, "无法读取要上传的文件"));
    auto remaining = std::make_shared<uint64_t>(length);
    request->body =
        BodySource{length, [in, remaining](char* buffer, size_t size) -> Result<size_t> {
                       // With length 10 and an 8-byte buffer, the first call reads 8 and the
                       // second 2; then want is 0, and returning 0 ends the body.
                       size_t want = static_cast<size_t>(std::min<uint64_t>(size, *remaining));
                       if (want == 0) return size_t{0};
                       size_t got = std::fread(buffer, 1, want, in.get());
                       // A file that shrank under us: stop rather than send a short block as a
                       // whole one.
                       if (got == 0)
                           return NetError::make(NetError::Unknown, "要上传的文件在上传中变短了");
                       *remaining -= got;
                       return got;
                   }};
    // This replaces the header list whole; perform appends Accept afterwards, so that header
    // survives.
    request->headers = {{"Authorization", "UploadToken " + token},
                        {"Content-Type", "application/octet-stream"}};
    return perform(std::move(*request), sent);
}

UploadWire::Answer UploadWire::postJoin(const std::string& host, const std::string& token,
                                        const std::string& key, uint64_t size,
                                        const std::vector<std::string>& contexts,
                                        const Sent& sent) {
    auto request = postTo(host, "files");
    if (!request) return failure(request.error());
    request->body = json{{"key", key}, {"fsize", size}, {"contexts", contexts}}.dump();
    request->headers = {{"Authorization", "UploadToken " + token},
                        {"Content-Type", "application/json"}};
    return perform(std::move(*request), sent);
}

}  // namespace kit
