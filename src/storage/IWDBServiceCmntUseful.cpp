/*
 * Records which comments are marked useful, one IWDBCmntUseful row per comment id, each call going
 * through db() to the shared database.
 */
#include "storage/IWDBCmntUseful.h"
#include "storage/IWDBService.h"

bool IWDBService::checkCmntUseful(int64_t cmntId) {
    // A comment counts as marked exactly when a row with its id exists.
    return db()->getOnePrimaryKey<IWDBCmntUseful>(cmntId).has_value();
}

bool IWDBService::insertCmntUseful(int64_t cmntId) {
    IWDBCmntUseful row;
    row.cmnt_id = cmntId;
    return db()->insertModel(row);
}

bool IWDBService::delCmntUseful(int64_t cmntId) {
    return db()->delByPrimaryKeyModel<IWDBCmntUseful>(cmntId);
}

bool IWDBService::cleanCmntUseful() {
    return db()->clean<IWDBCmntUseful>();
}
