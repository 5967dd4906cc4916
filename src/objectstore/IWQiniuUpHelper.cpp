/*
 * Keeps, behind one mutex, the owner pointer and three callbacks of the process-wide upload
 * sequence in progress. hold() installs an owner and its callbacks, replacing any earlier ones,
 * and release() clears them only for the owner that installed them. The getters and isUploading()
 * read the same state under the lock.
 */
#include "objectstore/IWQiniuUpHelper.h"

#include "kit/base/Singleton.h"

IWQiniuUpHelper& IWQiniuUpHelper::sharedInstance() {
    return kit::Singleton<IWQiniuUpHelper>::instance();
}

void IWQiniuUpHelper::resetForNewProcess() {
    std::lock_guard lock(mutex_);
    // Clears whatever owner holds the helper, without the owner check that release() makes.
    owner_ = nullptr;
    singleUpProgressHandler_ = nullptr;
    singleCompletionBlock_ = nullptr;
    singleFailureBlock_ = nullptr;
}

IWQiniuManager::ProgressHandler IWQiniuUpHelper::singleUpProgressHandler() const {
    std::lock_guard lock(mutex_);
    return singleUpProgressHandler_;
}

IWQiniuManager::CompleteHandler IWQiniuUpHelper::singleCompletionBlock() const {
    std::lock_guard lock(mutex_);
    return singleCompletionBlock_;
}

IWQiniuManager::FailureHandler IWQiniuUpHelper::singleFailureBlock() const {
    std::lock_guard lock(mutex_);
    return singleFailureBlock_;
}

bool IWQiniuUpHelper::isUploading() const {
    std::lock_guard lock(mutex_);
    return owner_ != nullptr;
}

void IWQiniuUpHelper::hold(const void* owner, IWQiniuManager::ProgressHandler progress,
                           IWQiniuManager::CompleteHandler completion,
                           IWQiniuManager::FailureHandler failure) {
    std::lock_guard lock(mutex_);
    owner_ = owner;
    singleUpProgressHandler_ = std::move(progress);
    singleCompletionBlock_ = std::move(completion);
    singleFailureBlock_ = std::move(failure);
}

void IWQiniuUpHelper::release(const void* owner) {
    IWQiniuManager::ProgressHandler progress;
    IWQiniuManager::CompleteHandler completion;
    IWQiniuManager::FailureHandler failure;
    {
        std::lock_guard lock(mutex_);
        // A null owner, or one that a later hold() displaced, returns here untouched, so an ended
        // sequence cannot clear a newer sequence's callbacks.
        if (owner_ != owner || !owner) return;
        owner_ = nullptr;
        // Destroyed outside the lock: they may hold the last reference to their sequence.
        progress = std::move(singleUpProgressHandler_);
        completion = std::move(singleCompletionBlock_);
        failure = std::move(singleFailureBlock_);
        // Assigning nullptr after the move leaves the members empty, whatever state a moved-from
        // handler is in.
        singleUpProgressHandler_ = nullptr;
        singleCompletionBlock_ = nullptr;
        singleFailureBlock_ = nullptr;
    }
}
