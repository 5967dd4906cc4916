#include "kit/sqlite/Transaction.h"

namespace kit {

Transaction::Transaction(Database& db) : db_(db), lock_(db.lock()) {
    began_ = db_.beginTransaction();
}

Transaction::~Transaction() {
    rollback();
}

bool Transaction::commit() {
    if (!began_ || finished_) return false;
    if (!db_.commit()) return false;
    finished_ = true;
    return true;
}

void Transaction::rollback() {
    if (began_ && !finished_) {
        db_.rollback();
        finished_ = true;
    }
}

}  // namespace kit
