#include "kit/objectstore/UploadWire.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <variant>

#include "kit/net/HttpCall.h"
#include "kit/net/NetError.h"
#include "kit/net/NetworkActivityIndicator.h"

namespace kit {
namespace {

using nlohmann::json;

struct Exchange {
    const UploadWire::Sent* sent = nullptr;
    std::string body;
    std::string requestId;
};

size_t collectBody(char* data, size_t size, size_t count, void* out) {
    static_cast<Exchange*>(out)->body.append(data, size * count);
    return size * count;
}

size_t readHeader(char* data, size_t size, size_t count, void* out) {
    std::string line(data, size * count);
    constexpr std::string_view name = "x-request-id:";
    if (line.size() > name.size()) {
        std::string head = line.substr(0, name.size());
        std::transform(head.begin(), head.end(), head.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (head == name) {
            std::string value = line.substr(name.size());
            auto first = value.find_first_not_of(" \t");
            auto last = value.find_last_not_of(" \t\r\n");
            static_cast<Exchange*>(out)->requestId =
                first == std::string::npos ? "" : value.substr(first, last - first + 1);
        }
    }
    return size * count;
}

int reportSent(void* out, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow) {
    auto* exchange = static_cast<Exchange*>(out);
    if (!exchange->sent || !*exchange->sent) return 0;
    return (*exchange->sent)(static_cast<uint64_t>(ulnow), static_cast<uint64_t>(ultotal)) ? 0 : 1;
}

// A slice of a file read as a request body.
struct FileSlice {
    std::FILE* file = nullptr;
    uint64_t remaining = 0;
};

size_t readSlice(char* buffer, size_t size, size_t count, void* in) {
    auto* slice = static_cast<FileSlice*>(in);
    size_t want = static_cast<size_t>(std::min<uint64_t>(size * count, slice->remaining));
    if (want == 0) return 0;
    size_t got = std::fread(buffer, 1, want, slice->file);
    // A file that shrank under us: stop rather than send a short block as a whole one.
    if (got == 0) return CURL_READFUNC_ABORT;
    slice->remaining -= got;
    return got;
}

UploadWire::Answer failure(Error error) {
    UploadWire::Answer answer;
    answer.info.error = std::move(error);
    return answer;
}

// Runs one prepared request: the easy handle already carries its method and body.
UploadWire::Answer perform(CURL* easy, const HttpCall& call, curl_slist* headers,
                           const UploadWire::Sent& sent) {
    Exchange exchange;
    exchange.sent = &sent;
    call.configureTransport(easy);
    headers = curl_slist_append(headers, "Accept: application/json");
    // The store answers at once; waiting for a "100 Continue" would only add a pause.
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collectBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &exchange);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &readHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &reportSent);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &exchange);
    NetworkActivityIndicator::shared().incrementActivityCount();
    CURLcode code = curl_easy_perform(easy);
    NetworkActivityIndicator::shared().decrementActivityCount();
    curl_slist_free_all(headers);

    UploadWire::Answer answer;
    answer.info.requestId = exchange.requestId;
    if (code != CURLE_OK) {
        answer.info.error = code == CURLE_ABORTED_BY_CALLBACK
                                ? NetError::make(NetError::Cancelled, "上传已取消")
                                : HttpCall::errorFor(code);
        return answer;
    }
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    answer.info.statusCode = status;
    json body = exchange.body.empty() ? json() : json::parse(exchange.body, nullptr, false);
    if (body.is_object()) answer.response = body;
    if (status == 200) {
        if (!body.is_object())
            answer.info.error =
                NetError::make(NetError::CannotDecodeContent, "上传服务器的回答无法解析");
        return answer;
    }
    auto text = answer.response.find("error");
    if (text != answer.response.end() && text->is_string() && !text->get<std::string>().empty())
        answer.info.error =
            Error{UploadResponseInfo::kErrorDomain, status, text->get<std::string>()};
    return answer;
}

using EasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

std::variant<HttpCall, Error> callTo(const std::string& host, const std::string& path) {
    return HttpCall::make(HttpCall::Method::Post, host, path, json::object(),
                          HttpCall::Mode::Asynchronous, false);
}

curl_slist* tokenHeader(const std::string& token) {
    return curl_slist_append(nullptr, ("Authorization: UploadToken " + token).c_str());
}

}  // namespace

UploadWire::Answer UploadWire::postForm(const std::string& host, const std::string& token,
                                        const std::string& key, const std::filesystem::path* file,
                                        const std::vector<uint8_t>* data, const Sent& sent) {
    auto call = callTo(host, "");
    if (auto* error = std::get_if<Error>(&call)) return failure(*error);
    HttpCall::initialiseTransport();
    EasyHandle easy(curl_easy_init(), curl_easy_cleanup);
    if (!easy) return failure(NetError::make(NetError::Unknown, "无法创建请求"));
    std::unique_ptr<curl_mime, decltype(&curl_mime_free)> mime(curl_mime_init(easy.get()),
                                                               curl_mime_free);
    curl_mimepart* part = curl_mime_addpart(mime.get());
    curl_mime_name(part, "token");
    curl_mime_data(part, token.c_str(), token.size());
    part = curl_mime_addpart(mime.get());
    curl_mime_name(part, "key");
    curl_mime_data(part, key.c_str(), key.size());
    part = curl_mime_addpart(mime.get());
    curl_mime_name(part, "file");
    if (file) {
        if (curl_mime_filedata(part, file->c_str()) != CURLE_OK)
            return failure(NetError::make(NetError::Unknown, "无法读取要上传的文件"));
    } else {
        curl_mime_data(part, reinterpret_cast<const char*>(data->data()), data->size());
    }
    std::string name = key.substr(key.rfind('/') + 1);
    curl_mime_filename(part, name.empty() ? "file" : name.c_str());
    curl_mime_type(part, "application/octet-stream");
    curl_easy_setopt(easy.get(), CURLOPT_MIMEPOST, mime.get());
    return perform(easy.get(), std::get<HttpCall>(call), nullptr, sent);
}

UploadWire::Answer UploadWire::postBlock(const std::string& host, const std::string& token,
                                         const std::filesystem::path& file, uint64_t offset,
                                         uint64_t length, const Sent& sent) {
    auto call = callTo(host, "blocks?offset=" + std::to_string(offset));
    if (auto* error = std::get_if<Error>(&call)) return failure(*error);
    std::unique_ptr<std::FILE, decltype(&std::fclose)> in(std::fopen(file.c_str(), "rb"),
                                                          std::fclose);
    if (!in || fseeko(in.get(), static_cast<off_t>(offset), SEEK_SET) != 0)
        return failure(NetError::make(NetError::Unknown, "无法读取要上传的文件"));
    HttpCall::initialiseTransport();
    EasyHandle easy(curl_easy_init(), curl_easy_cleanup);
    if (!easy) return failure(NetError::make(NetError::Unknown, "无法创建请求"));
    FileSlice slice{in.get(), length};
    curl_easy_setopt(easy.get(), CURLOPT_POST, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(length));
    curl_easy_setopt(easy.get(), CURLOPT_READFUNCTION, &readSlice);
    curl_easy_setopt(easy.get(), CURLOPT_READDATA, &slice);
    curl_slist* headers = tokenHeader(token);
    headers = curl_slist_append(headers, "Content-Type: application/octet-stream");
    return perform(easy.get(), std::get<HttpCall>(call), headers, sent);
}

UploadWire::Answer UploadWire::postJoin(const std::string& host, const std::string& token,
                                        const std::string& key, uint64_t size,
                                        const std::vector<std::string>& contexts,
                                        const Sent& sent) {
    auto call = callTo(host, "files");
    if (auto* error = std::get_if<Error>(&call)) return failure(*error);
    HttpCall::initialiseTransport();
    EasyHandle easy(curl_easy_init(), curl_easy_cleanup);
    if (!easy) return failure(NetError::make(NetError::Unknown, "无法创建请求"));
    std::string body = json{{"key", key}, {"fsize", size}, {"contexts", contexts}}.dump();
    curl_easy_setopt(easy.get(), CURLOPT_POST, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(easy.get(), CURLOPT_COPYPOSTFIELDS, body.c_str());
    curl_slist* headers = tokenHeader(token);
    headers = curl_slist_append(headers, "Content-Type: application/json");
    return perform(easy.get(), std::get<HttpCall>(call), headers, sent);
}

}  // namespace kit
