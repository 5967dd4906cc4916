#include "storage/IWDBService.h"

#include "kit/base/ProcessReset.h"

IWDBService& IWDBService::sharedInstance() {
    static IWDBService* const instance = [] {
        auto* service = new IWDBService();
        // Tests start each case with a fresh app home: the next use opens the database there.
        kit::registerProcessReset([service] {
            // A write still queued belongs to the old home: it runs there before the database
            // is let go, never in the next one.
            service->waitForWritesBehind();
            std::lock_guard lock(service->mutex_);
            service->db_.reset();
        });
        return service;
    }();
    instance->db();
    return *instance;
}

void IWDBService::writeBehind(std::function<void()> task) {
    writes_->async(std::move(task));
}

void IWDBService::waitForWritesBehind() {
    writes_->waitUntilIdle();
}

std::shared_ptr<IWDB> IWDBService::db() {
    std::lock_guard lock(mutex_);
    if (!db_) db_ = std::make_shared<IWDB>("jorvista", "sqlite");
    return db_;
}
