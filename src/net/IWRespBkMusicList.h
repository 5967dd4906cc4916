#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/IWBaseResp.h"

// The background-music choice, kept together with its tracks as the answer defines them.

struct IWRespBkMusicListDetail : IWRespModel<IWRespBkMusicListDetail, IWBaseResp> {
    std::optional<int64_t> bk_id;  // sent with a publication
    std::optional<std::string> bk_name;
    std::optional<std::string> bk_url;  // relative to the primary media host

    static const kit::FieldList<Self>& fields() {
        static const kit::FieldList<Self> list(Inherited::fields(),
                                               {
                                                   field("bk_id", &Self::bk_id),
                                                   field("bk_name", &Self::bk_name),
                                                   field("bk_url", &Self::bk_url),
                                               });
        return list;
    }
};

struct IWRespBkMusicList : IWRespModel<IWRespBkMusicList, IWBaseResp> {
    std::optional<std::vector<IWRespBkMusicListDetail>> list;

    static const kit::FieldList<Self>& fields() {
        static const kit::FieldList<Self> list(Inherited::fields(), {field("list", &Self::list)});
        return list;
    }
};
