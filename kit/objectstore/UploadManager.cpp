#include "kit/objectstore/UploadManager.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "kit/base/ProcessReset.h"
#include "kit/net/NetError.h"
#include "kit/objectstore/UploadWire.h"
#include "kit/runtime/DispatchQueue.h"
#include "kit/runtime/WorkInFlight.h"

namespace kit {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Bytes on the wire are not yet an object in the store, so progress stays short of 1 until the
// store has said yes.
constexpr double kInFlightCeiling = 0.99;
// Fewer reports than libcurl's callbacks: a step this small is invisible on a progress bar.
constexpr double kReportStep = 0.001;

std::atomic<uint64_t> uploadGeneration{0};
std::atomic<size_t> active{0};

std::shared_ptr<DispatchQueue> uploadQueue() {
    static std::shared_ptr<DispatchQueue> queue = [] {
        auto q = DispatchQueue::concurrent("kit.objectstore.upload", 3);
        // Between tests: what is in flight stops at its next progress check and delivers nothing.
        registerProcessReset([] {
            ++uploadGeneration;
            uploadQueue()->waitUntilIdle();
        });
        // At the application's end the HTTP layer stops every transfer as cancelled; a put has
        // handed its failure to the main loop once it no longer counts as active.
        registerWorkInFlight([] {}, [] { return active.load() > 0; });
        return q;
    }();
    return queue;
}

// One put, shared by its thread and the tasks it posts to the main loop.
struct Job {
    std::string host;
    std::string key;
    std::string token;
    UploadManager::Completion done;
    UploadOption option;
    std::optional<uint64_t> size;  // of what was sent, once known
    uint64_t generation = 0;
    double reported = -1;  // upload thread only

    bool current() const { return generation == uploadGeneration.load(); }

    void progress(double fraction) {
        fraction = std::clamp(fraction, 0.0, 1.0);
        if (!option.progress || fraction < reported + kReportStep) return;
        if (fraction < 1 && reported >= kInFlightCeiling) return;
        reported = fraction;
        dispatchMain([self = this->shared(), fraction] {
            if (self->current()) self->option.progress(self->key, fraction);
        });
    }

    void finish(UploadWire::Answer answer) {
        if (answer.info.ok()) confirmStored(answer);
        if (answer.info.ok()) progress(1);
        dispatchMain([self = shared(), answer = std::move(answer)] {
            if (self->current() && self->done) self->done(answer.info, self->key, answer.response);
        });
    }

    // A 200 answer is a stored object only when it names the key that was sent (and the size,
    // where it gives one): an answer about another object, or about none, is a failure that
    // carries the store's own message when it sent one.
    void confirmStored(UploadWire::Answer& answer) const {
        const json& r = answer.response;
        auto storedKey = r.find("key");
        bool named =
            storedKey != r.end() && storedKey->is_string() && storedKey->get<std::string>() == key;
        bool sized = true;
        if (auto fsize = r.find("fsize"); fsize != r.end() && size) {
            if (fsize->is_number_unsigned())
                sized = fsize->get<uint64_t>() == *size;
            else if (fsize->is_string())
                sized = fsize->get<std::string>() == std::to_string(*size);
            else
                sized = false;
        }
        if (named && sized) return;
        std::string message =
            named ? "上传服务器存下的文件大小不符" : "上传服务器没有确认存下这个文件";
        if (auto text = r.find("error");
            text != r.end() && text->is_string() && !text->get<std::string>().empty())
            message = text->get<std::string>();
        answer.info.error =
            Error{UploadResponseInfo::kErrorDomain, answer.info.statusCode, std::move(message)};
    }

    std::shared_ptr<Job> shared() { return self.lock(); }
    std::weak_ptr<Job> self;
};

// Tokens and keys go into headers and form parts: a line break there would forge a header.
bool isHeaderSafe(const std::string& text) {
    return std::none_of(text.begin(), text.end(),
                        [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

std::shared_ptr<Job> makeJob(const std::string& host, const std::string& key,
                             const std::string& token, UploadManager::Completion done,
                             UploadOption option) {
    auto job = std::make_shared<Job>();
    job->host = host;
    job->key = key;
    job->token = token;
    job->done = std::move(done);
    job->option = std::move(option);
    job->generation = uploadGeneration.load();
    job->self = job;
    return job;
}

UploadWire::Answer refused(std::string description) {
    UploadWire::Answer answer;
    answer.info.error = Error{UploadResponseInfo::kErrorDomain, -1, std::move(description)};
    return answer;
}

UploadWire::Sent sentAs(const std::shared_ptr<Job>& job, uint64_t before, uint64_t whole,
                        std::optional<uint64_t> length = std::nullopt) {
    return [job, before, whole, length](uint64_t sent, uint64_t total) {
        if (!job->current()) return false;
        uint64_t expected = length ? *length : total;
        if (expected > 0 && whole > 0) {
            double part =
                static_cast<double>(std::min(sent, expected)) / static_cast<double>(expected);
            double span = length ? static_cast<double>(*length) : static_cast<double>(whole);
            job->progress((static_cast<double>(before) + part * span) / static_cast<double>(whole) *
                          kInFlightCeiling);
        }
        return true;
    };
}

int64_t modifiedTime(const fs::path& file) {
    std::error_code ec;
    auto time = fs::last_write_time(file, ec);
    if (ec) return 0;
    return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

// Whole blocks already in the store according to the record, or none when the record is for
// another file, another block size or is damaged.
std::vector<std::string> recordedContexts(const std::optional<json>& record, uint64_t size,
                                          int64_t modified, uint64_t blockSize,
                                          uint64_t blockCount) {
    if (!record) return {};
    const json& r = *record;
    if (r.value("size", json()) != json(size) || r.value("modified", json()) != json(modified) ||
        r.value("block_size", json()) != json(blockSize))
        return {};
    auto contexts = r.find("contexts");
    if (contexts == r.end() || !contexts->is_array() || contexts->size() >= blockCount) return {};
    std::vector<std::string> out;
    for (const auto& c : *contexts) {
        if (!c.is_string() || c.get<std::string>().empty() || !isHeaderSafe(c.get<std::string>()))
            return {};
        out.push_back(c.get<std::string>());
    }
    return out;
}

void putBlocks(const std::shared_ptr<Job>& job, const fs::path& file, uint64_t size,
               uint64_t blockSize, const std::shared_ptr<UploadRecorder>& recorder) {
    const int64_t modified = modifiedTime(file);
    const uint64_t blockCount = (size + blockSize - 1) / blockSize;
    std::vector<std::string> contexts =
        recorder ? recordedContexts(recorder->read(job->key), size, modified, blockSize, blockCount)
                 : std::vector<std::string>{};
    for (uint64_t index = contexts.size(); index < blockCount; ++index) {
        uint64_t offset = index * blockSize;
        uint64_t length = std::min(blockSize, size - offset);
        auto answer = UploadWire::postBlock(job->host, job->token, file, offset, length,
                                            sentAs(job, offset, size, length));
        auto context = answer.response.find("context");
        if (answer.info.ok() && (context == answer.response.end() || !context->is_string() ||
                                 context->get<std::string>().empty()))
            answer.info.error =
                NetError::make(NetError::CannotDecodeContent, "上传服务器没有给出分块标识");
        if (!answer.info.ok()) return job->finish(std::move(answer));
        contexts.push_back(context->get<std::string>());
        if (recorder)
            recorder->write(job->key, {{"size", size},
                                       {"modified", modified},
                                       {"block_size", blockSize},
                                       {"contexts", contexts}});
    }
    auto answer = UploadWire::postJoin(job->host, job->token, job->key, size, contexts,
                                       [job](uint64_t, uint64_t) { return job->current(); });
    // Once whole, or once the store has forgotten the blocks, the record has no use.
    if (recorder && (answer.info.ok() || answer.info.statusCode == 404)) recorder->remove(job->key);
    job->finish(std::move(answer));
}

void run(std::function<void()> work) {
    ++active;
    uploadQueue()->async([work = std::move(work)] {
        work();
        --active;
    });
}

}  // namespace

UploadManager::UploadManager(Config config, std::shared_ptr<UploadRecorder> recorder)
    : config_(std::move(config)), recorder_(std::move(recorder)) {
    if (config_.blockSize == 0) config_.blockSize = kDefaultBlockSize;
}

size_t UploadManager::activeCount() {
    return active.load();
}

void UploadManager::putFile(const fs::path& file, const std::string& key, const std::string& token,
                            Completion done, UploadOption option) const {
    auto job = makeJob(config_.uploadHost, key, token, std::move(done), std::move(option));
    run([job, file, blockSize = config_.blockSize, recorder = recorder_] {
        if (!isHeaderSafe(job->token) || !isHeaderSafe(job->key))
            return job->finish(refused("上传凭证或文件名含有非法字符"));
        std::error_code ec;
        uint64_t size = fs::file_size(file, ec);
        if (ec || !fs::is_regular_file(file))
            return job->finish(refused("找不到要上传的文件：" + file.filename().string()));
        job->size = size;
        job->progress(0);
        if (size > blockSize) return putBlocks(job, file, size, blockSize, recorder);
        job->finish(UploadWire::postForm(job->host, job->token, job->key, &file, nullptr,
                                         sentAs(job, 0, std::max<uint64_t>(size, 1))));
    });
}

void UploadManager::putData(std::vector<uint8_t> data, const std::string& key,
                            const std::string& token, Completion done, UploadOption option) const {
    auto job = makeJob(config_.uploadHost, key, token, std::move(done), std::move(option));
    auto bytes = std::make_shared<std::vector<uint8_t>>(std::move(data));
    run([job, bytes] {
        if (!isHeaderSafe(job->token) || !isHeaderSafe(job->key))
            return job->finish(refused("上传凭证或文件名含有非法字符"));
        job->size = bytes->size();
        job->progress(0);
        job->finish(UploadWire::postForm(job->host, job->token, job->key, nullptr, bytes.get(),
                                         sentAs(job, 0, std::max<size_t>(bytes->size(), 1))));
    });
}

}  // namespace kit
