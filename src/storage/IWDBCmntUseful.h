#pragma once
#include <cstdint>
#include <optional>

#include "kit/base/Model.h"
#include "storage/IWBaseDBModel.h"

// Row of cmnt_useful: a comment this device marked useful.
struct IWDBCmntUseful : kit::Model<IWDBCmntUseful, IWBaseDBModel> {
    std::optional<int64_t> cmnt_id;

    static const kit::FieldList<Self>& fields() {
        static const kit::FieldList<Self> list{
            field("cmnt_id", &Self::cmnt_id, kit::PrimaryKey | kit::Required),
        };
        return list;
    }
};
