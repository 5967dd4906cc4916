#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "net/IWBaseResp.h"

// The scenic area at a position.
struct IWRespScenicByGeo : IWRespModel<IWRespScenicByGeo, IWBaseResp> {
    std::optional<int64_t> scenic_id;
    std::optional<std::string> scenic_name;
    std::optional<int64_t> scenic_type;

    static const kit::FieldList<Self>& fields() {
        static const kit::FieldList<Self> list(Inherited::fields(),
                                               {
                                                   field("scenic_id", &Self::scenic_id),
                                                   field("scenic_name", &Self::scenic_name),
                                                   field("scenic_type", &Self::scenic_type),
                                               });
        return list;
    }
};
