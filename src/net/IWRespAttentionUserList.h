#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/Address.h"
#include "net/IWBaseResp.h"

// The users the signed-in user follows, kept together with its rows as the answer defines them.

struct IWRespAttentionUserListDetail : IWRespModel<IWRespAttentionUserListDetail, IWBaseResp> {
    std::optional<int64_t> id;
    std::optional<std::string> nick_name;
    std::optional<kit::Address> avatar_large;
    std::optional<kit::Address> avatar_small;
    std::optional<int64_t> count_shows;
    std::optional<int64_t> count_fans;
    std::optional<int64_t> count_attention;

    static const kit::FieldList<Self>& fields() {
        static const kit::FieldList<Self> list(Inherited::fields(),
                                               {
                                                   field("id", &Self::id),
                                                   field("nick_name", &Self::nick_name),
                                                   field("avatar_large", &Self::avatar_large),
                                                   field("avatar_small", &Self::avatar_small),
                                                   field("count_shows", &Self::count_shows),
                                                   field("count_fans", &Self::count_fans),
                                                   field("count_attention", &Self::count_attention),
                                               });
        return list;
    }
};

struct IWRespAttentionUserList : IWRespModel<IWRespAttentionUserList, IWBaseResp> {
    std::optional<std::vector<IWRespAttentionUserListDetail>> list;

    static const kit::FieldList<Self>& fields() {
        static const kit::FieldList<Self> list(Inherited::fields(), {field("list", &Self::list)});
        return list;
    }
};
