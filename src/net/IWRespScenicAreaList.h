#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/Address.h"
#include "net/IWBaseResp.h"

// Scenic areas found by name, kept together with its rows as the answer defines them.

struct IWRespScenicAreaListDetail : IWRespModel<IWRespScenicAreaListDetail, IWBaseResp> {
    std::optional<int64_t> scenic_id;
    std::optional<std::string> scenic_name;
    std::optional<kit::Address> scenic_cover_200x200;

    static const kit::FieldList<Self>& fields() {
        static const kit::FieldList<Self> list(
            Inherited::fields(), {
                                     field("scenic_id", &Self::scenic_id),
                                     field("scenic_name", &Self::scenic_name),
                                     field("scenic_cover_200x200", &Self::scenic_cover_200x200),
                                 });
        return list;
    }
};

struct IWRespScenicAreaList : IWRespModel<IWRespScenicAreaList, IWBaseResp> {
    std::optional<std::vector<IWRespScenicAreaListDetail>> list;

    static const kit::FieldList<Self>& fields() {
        static const kit::FieldList<Self> list(Inherited::fields(), {field("list", &Self::list)});
        return list;
    }
};
