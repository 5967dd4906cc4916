#include "storage/IWDBService.h"

#include "kit/base/Paths.h"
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
    homeLock_.reset();
    homeRefusal_.reset();
    movedAsideTold_ = false;
}

void IWDBService::stopForProcessEnd() {
    close();
    std::shared_ptr<kit::DispatchQueue> stopping;
    {
        std::lock_guard lock(writesMutex_);
        stopping = std::move(writes_);
    }
    stopping.reset();  // nothing is queued after the close: the thread is joined at once
}

std::shared_ptr<kit::DispatchQueue> IWDBService::writes() {
    std::lock_guard lock(writesMutex_);
    if (!writes_) writes_ = kit::DispatchQueue::serial("cn.jorvista.db.write-behind");
    return writes_;
}

void IWDBService::writeBehind(std::function<void()> task) {
    writes()->async(std::move(task));
}

void IWDBService::waitForWritesBehind() {
    std::shared_ptr<kit::DispatchQueue> current;
    {
        std::lock_guard lock(writesMutex_);
        current = writes_;
    }
    if (current) current->waitUntilIdle();
}

std::shared_ptr<IWDB> IWDBService::db() {
    std::lock_guard lock(mutex_);
    if (db_) return db_;
    // Two processes on one home would each take the other's log for a stranger's and lose rows:
    // the home is this process's before its file is read, or the file is left alone.
    auto held = kit::FileLock::acquire(kit::Paths::home() / kHomeLockName);
    if (!held) {
        homeRefusal_ = held.error();
        db_ = std::make_shared<IWDB>(
            IWDB::Unopened{}, "jorvista", "sqlite",
            "its home is not this process's alone (" + held.error().description + ")");
        return db_;
    }
    homeLock_ = std::move(*held);
    db_ = std::make_shared<IWDB>("jorvista", "sqlite");
    return db_;
}

std::optional<kit::Error> IWDBService::homeRefusal() {
    db();
    std::lock_guard lock(mutex_);
    return homeRefusal_;
}

void IWDBService::close() {
    // A commit still on its way (a fetched token's) lands before the log is folded in.
    waitForWritesBehind();
    std::shared_ptr<IWDB> db;
    std::unique_ptr<kit::FileLock> home;
    {
        std::lock_guard lock(mutex_);
        db = std::move(db_);
        db_.reset();
        home = std::move(homeLock_);
        homeRefusal_.reset();
    }
    if (!db) return;
    auto& database = db->database();
    // Nothing is left to tell at exit: a commit or checkpoint that fails here changes nothing.
    if (database.inTransaction()) (void)database.commit();
    (void)database.executeStatements("PRAGMA wal_checkpoint(TRUNCATE)");
    database.close();
    // Only now, with the connection closed, may another process have the home.
    home.reset();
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
