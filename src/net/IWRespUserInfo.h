#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "kit/base/Address.h"
#include "net/IWBaseResp.h"

// A user's card: the uploader card and the user centre.
struct IWRespUserInfo : IWRespModel<IWRespUserInfo, IWBaseResp> {
    std::optional<int64_t> id;
    std::optional<std::string> nick_name;
    std::optional<kit::Address> avatar_small;
    std::optional<kit::Address> avatar_large;
    std::optional<int64_t> count_shows;
    std::optional<int64_t> count_fans;
    std::optional<int64_t> count_attention;
    std::optional<std::string> city;

    static const kit::FieldList<Self>& fields() {
        static const kit::FieldList<Self> list(Inherited::fields(),
                                               {
                                                   field("id", &Self::id),
                                                   field("nick_name", &Self::nick_name),
                                                   field("avatar_small", &Self::avatar_small),
                                                   field("avatar_large", &Self::avatar_large),
                                                   field("count_shows", &Self::count_shows),
                                                   field("count_fans", &Self::count_fans),
                                                   field("count_attention", &Self::count_attention),
                                                   field("city", &Self::city),
                                               });
        return list;
    }
};
