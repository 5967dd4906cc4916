// The upload group of IWQiniuManager: single uploads and sequences of them.
#include "config/IWConfig.h"
#include "kit/base/Paths.h"
#include "kit/image/JpegCodec.h"
#include "kit/objectstore/UploadManager.h"
#include "kit/runtime/DispatchQueue.h"
#include "net/IWHttpService.h"
#include "objectstore/IWQiniuManager.h"
#include "objectstore/IWQiniuUpHelper.h"

namespace {

using nlohmann::json;

// A failed result always reaches the caller with an error it can show.
kit::Error failureOf(const kit::UploadResponseInfo& info) {
    // The upload client's own error wins. Otherwise the code is the HTTP status when there was
    // one: a refusal with status 403 and no error gives code 403, and one with status 0 gives 500.
    if (info.error) return *info.error;
    return kit::Error{IWHttpService::kErrorDomain, info.statusCode > 0 ? info.statusCode : 500,
                      "上传失败，请稍后重试"};
}

kit::Error encodingFailure() {
    return kit::Error{IWHttpService::kErrorDomain, 500, "图片编码失败"};
}

// What a single upload puts: a file from disk or bytes in memory.
using Put = std::function<void(const kit::UploadManager& manager, const std::string& key,
                               const std::string& token, kit::UploadManager::Completion done,
                               kit::UploadOption option)>;

// Fetches a token for key, opens a fresh upload recorder on recordFolder(), builds an upload
// client for the configured upload host and hands all of it to put. Each call gets its own token
// and client. Progress goes straight to the client through the option, while the client's ending
// is split into complete or failure by info.ok().
void uploadOne(int64_t bucket, const std::string& key, Put put,
               IWQiniuManager::ProgressHandler progress, IWQiniuManager::CompleteHandler complete,
               IWQiniuManager::FailureHandler failure) {
    IWQiniuManager::sharedInstance().getUpToken(
        bucket, key,
        [key, put = std::move(put), progress = std::move(progress), complete = std::move(complete),
         failure = std::move(failure)](std::optional<std::string> token,
                                       std::optional<kit::Error> error) {
            if (error || !token) {
                // getUpToken pairs every missing token with an error, so the default Error only
                // guards that combination.
                if (failure) failure(key, error.value_or(kit::Error{}));
                return;
            }
            kit::UploadOption option;
            option.progress = progress;
            auto recorder = kit::UploadRecorder::open(IWQiniuManager::recordFolder());
            if (!recorder) {
                // Without a recorder no upload starts, and the caller hears the opening error
                // instead.
                if (failure) failure(key, recorder.error());
                return;
            }
            kit::UploadManager manager({IWConfig::uploadHost()}, std::move(*recorder));
            put(
                manager, key, *token,
                [complete, failure](const kit::UploadResponseInfo& info, const std::string& key,
                                    const json& response) {
                    if (info.ok()) {
                        if (complete) complete(info, key, response);
                    } else if (failure) {
                        failure(key, failureOf(info));
                    }
                },
                std::move(option));
        });
}

// One multi-file upload: its own keys, counter and results, shared by the callbacks of its
// single uploads. The callbacks refer to it; it refers to none of them.
struct Sequence {
    std::vector<std::string> keys;
    // Builds the put for a key only when its turn comes, so a later file's data is wrapped only
    // once it is reached.
    std::function<Put(const std::string& key)> putOf;
    int64_t bucket = 0;
    // Number of files started. startNext reads the next key at this index before raising it, so
    // while a file uploads this is that file's 1-based position.
    int64_t counter = 0;
    // Key -> the store's answer plus the response info, filled in as each file completes.
    json results = json::object();
    IWQiniuManager::MultiProgressHandler progress;
    IWQiniuManager::MultiCompleteHandler complete;
    IWQiniuManager::FailureHandler failure;
};

// Starts file number counter + 1 and makes the callbacks that continue the chain. Each completion
// starts the next file, so files never overlap. It is reached only with counter < keys.size().
void startNext(const std::shared_ptr<Sequence>& sequence) {
    const auto count = static_cast<int64_t>(sequence->keys.size());
    const std::string key = sequence->keys[static_cast<size_t>(sequence->counter)];
    ++sequence->counter;
    auto progress = [sequence, count](const std::string& key, double percent) {
        if (!sequence->progress) return;
        // With 3 files and the second at 0.5, counter is 2 and the total is (1 + 0.5) / 3 = 0.5.
        sequence->progress(
            key, sequence->counter, percent,
            (static_cast<double>(sequence->counter - 1) + percent) / static_cast<double>(count));
    };
    auto completion = [sequence, count](const kit::UploadResponseInfo& info, const std::string& key,
                                        const json& response) {
        // A non-object answer still yields an object entry, so the response info always has a
        // place.
        json entry = response.is_object() ? response : json::object();
        entry[IWQiniuManager::kResponseInfoKey] = info.toDictionary();
        sequence->results[key] = std::move(entry);
        // With 2 files, the first completion sees counter 1 < 2 and starts the second; the second
        // sees 2 and finishes.
        if (sequence->counter < count) return startNext(sequence);
        // Release comes before the caller hears the result, both on success here and on failure
        // below.
        IWQiniuUpHelper::sharedInstance().release(sequence.get());
        if (sequence->complete) sequence->complete(sequence->results);
    };
    auto failure = [sequence](const std::string& key, const kit::Error& error) {
        IWQiniuUpHelper::sharedInstance().release(sequence.get());
        // No further file starts after a failure, since only completion calls startNext.
        if (sequence->failure) sequence->failure(key, error);
    };
    auto& helper = IWQiniuUpHelper::sharedInstance();
    // The helper is handed these lambdas for this sequence, and the single upload gets the
    // helper's handlers instead of them. The lambdas' shared captures are what keep the sequence
    // alive.
    helper.hold(sequence.get(), progress, completion, failure);
    uploadOne(sequence->bucket, key, sequence->putOf(key), helper.singleUpProgressHandler(),
              helper.singleCompletionBlock(), helper.singleFailureBlock());
}

void uploadSequence(std::vector<std::string> keys, std::function<Put(const std::string&)> putOf,
                    int64_t bucket, IWQiniuManager::MultiProgressHandler progress,
                    IWQiniuManager::MultiCompleteHandler complete,
                    IWQiniuManager::FailureHandler failure) {
    if (keys.empty()) {
        // Nothing to send is a finished sequence, reported as every completion is: on the loop.
        kit::dispatchMain([complete = std::move(complete)] {
            if (complete) complete(json::object());
        });
        return;
    }
    // Shared ownership, because every file's callbacks outlive this call and reach the sequence
    // through it.
    auto sequence = std::make_shared<Sequence>();
    sequence->keys = std::move(keys);
    sequence->putOf = std::move(putOf);
    sequence->bucket = bucket;
    sequence->progress = std::move(progress);
    sequence->complete = std::move(complete);
    sequence->failure = std::move(failure);
    startNext(sequence);
}

// Captures the path by value, so the put can run later, after the caller's argument is gone.
Put putFile(std::filesystem::path file) {
    return [file = std::move(file)](const kit::UploadManager& manager, const std::string& key,
                                    const std::string& token, kit::UploadManager::Completion done,
                                    kit::UploadOption option) {
        manager.putFile(file, key, token, std::move(done), std::move(option));
    };
}

// The bytes sit behind a shared pointer, so copying the put never copies them.
Put putData(std::shared_ptr<const std::vector<uint8_t>> data) {
    return [data = std::move(data)](const kit::UploadManager& manager, const std::string& key,
                                    const std::string& token, kit::UploadManager::Completion done,
                                    kit::UploadOption option) {
        manager.putData(*data, key, token, std::move(done), std::move(option));
    };
}

}  // namespace

std::filesystem::path IWQiniuManager::recordFolder() {
    std::string caches = kit::Paths::caches().string();
    // Trailing slashes are dropped but a lone "/" is kept, so "/a/Caches/" becomes
    // "/a/CachesQiniu", a sibling folder rather than a child.
    while (caches.size() > 1 && caches.back() == '/')
        caches.pop_back();
    return caches + "Qiniu";
}

void IWQiniuManager::uploadFile(const std::filesystem::path& file, int64_t bucket,
                                const std::string& key, ProgressHandler progress,
                                CompleteHandler complete, FailureHandler failure) {
    uploadOne(bucket, key, putFile(file), std::move(progress), std::move(complete),
              std::move(failure));
}

void IWQiniuManager::uploadData(std::vector<uint8_t> data, int64_t bucket, const std::string& key,
                                ProgressHandler progress, CompleteHandler complete,
                                FailureHandler failure) {
    uploadOne(bucket, key, putData(std::make_shared<const std::vector<uint8_t>>(std::move(data))),
              std::move(progress), std::move(complete), std::move(failure));
}

void IWQiniuManager::uploadImage(const kit::Image& image, int64_t bucket, const std::string& key,
                                 ProgressHandler progress, CompleteHandler complete,
                                 FailureHandler failure) {
    auto jpeg = kit::JpegCodec::encode(image, 1.0);
    if (!jpeg) {
        // An encoding failure is reported on the main loop like every other outcome, never inside
        // this call.
        kit::dispatchMain([failure = std::move(failure), key] {
            if (failure) failure(key, encodingFailure());
        });
        return;
    }
    uploadData(std::move(*jpeg), bucket, key, std::move(progress), std::move(complete),
               std::move(failure));
}

void IWQiniuManager::uploadFiles(const std::map<std::string, std::filesystem::path>& files,
                                 int64_t bucket, MultiProgressHandler progress,
                                 MultiCompleteHandler complete, FailureHandler failure) {
    std::vector<std::string> keys;
    // std::map iteration yields the keys in ascending order, and that is the upload order.
    for (const auto& [key, file] : files)
        keys.push_back(key);
    // The lambda copies the whole map, so the paths stay valid for the sequence's life.
    uploadSequence(
        std::move(keys), [files](const std::string& key) { return putFile(files.at(key)); }, bucket,
        std::move(progress), std::move(complete), std::move(failure));
}

void IWQiniuManager::uploadDatas(std::map<std::string, std::vector<uint8_t>> datas, int64_t bucket,
                                 MultiProgressHandler progress, MultiCompleteHandler complete,
                                 FailureHandler failure) {
    std::vector<std::string> keys;
    auto shared =
        std::make_shared<std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>>>();
    // Each file's bytes are moved once into a shared buffer, which the put for its key later
    // points at.
    for (auto& [key, data] : datas) {
        keys.push_back(key);
        (*shared)[key] = std::make_shared<const std::vector<uint8_t>>(std::move(data));
    }
    uploadSequence(
        std::move(keys), [shared](const std::string& key) { return putData(shared->at(key)); },
        bucket, std::move(progress), std::move(complete), std::move(failure));
}

void IWQiniuManager::uploadImages(
    const std::map<std::string, std::shared_ptr<const kit::Image>>& images, int64_t bucket,
    MultiProgressHandler progress, MultiCompleteHandler complete, FailureHandler failure) {
    std::map<std::string, std::vector<uint8_t>> datas;
    for (const auto& [key, image] : images) {
        // A null image counts as an encoding failure.
        auto jpeg = image ? kit::JpegCodec::encode(*image, 1.0) : std::nullopt;
        if (!jpeg) {
            // All images are encoded before any upload starts, so one bad image stops the whole
            // sequence. Failure comes once, on the main loop, and complete never runs.
            kit::dispatchMain([failure = std::move(failure), key] {
                if (failure) failure(key, encodingFailure());
            });
            return;
        }
        datas[key] = std::move(*jpeg);
    }
    uploadDatas(std::move(datas), bucket, std::move(progress), std::move(complete),
                std::move(failure));
}
