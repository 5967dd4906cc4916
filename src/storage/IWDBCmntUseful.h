#pragma once
#include <cstdint>
#include <optional>

#include "kit/base/Model.h"
#include "storage/IWBaseDBModel.h"

// Row of cmnt_useful: a comment this device marked useful.
struct IWDBCmntUseful : kit::Model<IWDBCmntUseful, IWBaseDBModel> {
    KIT_FIELDS((cmnt_id, int64_t, kit::PrimaryKey | kit::Required))
};
