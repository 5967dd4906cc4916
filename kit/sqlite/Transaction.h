#pragma once
#include <mutex>

#include "kit/sqlite/Database.h"

namespace kit {

// A transaction for the life of a scope: it begins on construction, holds the database's lock
// so no other thread's statements fall inside it, and rolls back on destruction unless
// commit() succeeded.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool began() const { return began_; }
    Result<void> commit();
    void rollback();

private:
    Database& db_;
    std::unique_lock<std::recursive_mutex> lock_;
    bool began_ = false;
    bool finished_ = false;
};

}  // namespace kit
