#pragma once
#include <memory>
#include <mutex>

#include "kit/base/Singleton.h"
#include "objectstore/IWQiniuManager.h"

// Holds the multi-file upload in progress: the three callbacks its single uploads are given.
// Each sequence builds its own callbacks over a context of its own (keys, counter, results, the
// caller's callbacks), so a sequence never delivers to another's caller; the helper lets go of
// them when the sequence ends, so nothing of it outlives it. Main thread.
class IWQiniuUpHelper {
public:
    static IWQiniuUpHelper& sharedInstance();
    IWQiniuUpHelper(const IWQiniuUpHelper&) = delete;
    IWQiniuUpHelper& operator=(const IWQiniuUpHelper&) = delete;

    // Those of the sequence in progress; empty functions when none runs.
    IWQiniuManager::ProgressHandler singleUpProgressHandler() const;
    IWQiniuManager::CompleteHandler singleCompletionBlock() const;
    IWQiniuManager::FailureHandler singleFailureBlock() const;
    bool isUploading() const;

    // IWQiniuManager's side: the sequence owner takes over (replacing any other), and lets go
    // when it ends; a release by an owner that no longer holds the helper does nothing.
    void hold(const void* owner, IWQiniuManager::ProgressHandler progress,
              IWQiniuManager::CompleteHandler completion, IWQiniuManager::FailureHandler failure);
    void release(const void* owner);

    // Tests: no sequence holds the helper (the process reset calls it).
    void resetForNewProcess();

private:
    friend class kit::Singleton<IWQiniuUpHelper>;
    IWQiniuUpHelper() = default;

    mutable std::mutex mutex_;
    const void* owner_ = nullptr;
    IWQiniuManager::ProgressHandler singleUpProgressHandler_;
    IWQiniuManager::CompleteHandler singleCompletionBlock_;
    IWQiniuManager::FailureHandler singleFailureBlock_;
};
