#include "storage/IWDBService.h"

#include "kit/base/Singleton.h"

IWDBService& IWDBService::sharedInstance() {
    auto& service = kit::Singleton<IWDBService, kit::SingletonEnd::Never>::instance();
    service.db();
    return service;
}

void IWDBService::resetForNewProcess() {
    // Tests start each case with a fresh app home: the next use opens the database there. A
    // write still queued belongs to the old home: it runs there before the database is let go,
    // never in the next one.
    waitForWritesBehind();
    std::lock_guard lock(mutex_);
    db_.reset();
    movedAsideTold_ = false;
}

void IWDBService::stopForProcessEnd() {
    close();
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

std::optional<IWDBMovedAside> IWDBService::takeMovedAside() {
    auto current = db();
    std::lock_guard lock(mutex_);
    if (movedAsideTold_ || !current->movedAside()) return std::nullopt;
    movedAsideTold_ = true;
    return current->movedAside();
}

std::optional<std::string> IWDBService::unusable() {
    return db()->unusable();
}
