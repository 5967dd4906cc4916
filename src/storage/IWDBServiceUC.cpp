/*
 * Stores the signed-in user and the access token, each as the only row of its table, converting
 * between records and rows through their JSON forms.
 */
#include "kit/sqlite/Transaction.h"
#include "storage/IWDBService.h"
#include "storage/IWDBUcAccessToken.h"
#include "storage/IWDBUcUser.h"

namespace {

// Replaces the table's one row with the record's, in one transaction: if the new row cannot be
// written the old one stays.
template <class Row, class Record>
bool replaceOnlyRow(IWDB& db, const Record& record) {
    // A record that does not convert to a row, such as one missing a required column, fails before
    // the database is touched.
    auto row = Row::fromJson(record.toJson());
    if (!row) return false;
    kit::Transaction transaction(db.database());
    if (!transaction.began()) return false;
    // Any early return here never reaches commit(), so the old row stays.
    if (!db.clean<Row>()) return false;
    if (!db.insertModel(*row)) return false;
    return transaction.commit().ok();
}

template <class Record, class Row>
std::shared_ptr<Record> readOnlyRow(IWDB& db) {
    // With no condition, this reads whichever row is there; the table holds at most one.
    auto row = db.getOneWheres<Row>(nullptr);
    if (!row) return nullptr;
    auto record = Record::fromJson(row->toJson());
    if (!record) return nullptr;
    return std::make_shared<Record>(std::move(*record));
}

}  // namespace

std::shared_ptr<IWUser> IWDBService::getUser() {
    return readOnlyRow<IWUser, IWDBUcUser>(*db());
}

bool IWDBService::saveUser(const IWUser& user) {
    return replaceOnlyRow<IWDBUcUser>(*db(), user);
}

std::shared_ptr<IWAccessToken> IWDBService::getAccessToken() {
    return readOnlyRow<IWAccessToken, IWDBUcAccessToken>(*db());
}

bool IWDBService::saveAccessToken(const IWAccessToken& token) {
    return replaceOnlyRow<IWDBUcAccessToken>(*db(), token);
}

// Each table is cleared on its own, outside one transaction, and the results are dropped.
void IWDBService::cleanUcInfo() {
    auto database = db();
    database->clean<IWDBUcUser>();
    database->clean<IWDBUcAccessToken>();
}
