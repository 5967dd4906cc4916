#include "storage/IWDBService.h"

#include "kit/base/ProcessExit.h"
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
            service->movedAsideTold_ = false;
        });
        kit::registerProcessExit([service] { service->close(); });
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

void IWDBService::close() {
    // A commit still on its way (a fetched token's) lands before the log is folded in.
    waitForWritesBehind();
    std::shared_ptr<IWDB> db;
    {
        std::lock_guard lock(mutex_);
        db = std::move(db_);
        db_.reset();
    }
    if (!db) return;
    auto& database = db->database();
    // Nothing is left to tell at exit: a commit or checkpoint that fails here changes nothing.
    if (database.inTransaction()) (void)database.commit();
    (void)database.executeStatements("PRAGMA wal_checkpoint(TRUNCATE)");
    database.close();
}

std::optional<std::filesystem::path> IWDBService::takeMovedAside() {
    auto current = db();
    std::lock_guard lock(mutex_);
    if (movedAsideTold_ || !current->movedAside()) return std::nullopt;
    movedAsideTold_ = true;
    return current->movedAside();
}
