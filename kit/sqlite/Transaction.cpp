#include "kit/sqlite/Transaction.h"

#include "kit/base/Try.h"
#include "kit/sqlite/Connection.h"

namespace kit {

Transaction::Transaction(Database& db) : db_(db), lock_(db.lock()) {
    began_ = db_.beginTransaction().ok();
}

Transaction::~Transaction() {
    rollback();
}

Result<void> Transaction::commit() {
    if (!began_ || finished_)
        return Error{sqlite_detail::kErrorDomain, SQLITE_MISUSE,
                     began_ ? "the transaction has ended" : "no transaction began"};
    KIT_TRY(db_.commit());
    finished_ = true;
    return {};
}

void Transaction::rollback() {
    if (began_ && !finished_) {
        // A rollback that fails leaves SQLite to roll back when the connection closes.
        (void)db_.rollback();
        finished_ = true;
    }
}

}  // namespace kit
