#pragma once
#include <optional>
#include <vector>

#include "net/IWBaseResp.h"

// The shape every list answer of the API shares: its rows under "list", each an Item model.
// An answer is a thin struct on it, so screens keep its own name:
//
//   struct IWRespBkMusicList : IWRespList<IWRespBkMusicList, IWRespBkMusicListDetail> {};
//
// and one whose answer carries more beside the rows declares those with KIT_FIELDS; they come
// after "list" in its field list.
template <class T, class Item>
struct IWRespList : IWRespModel<T, IWBaseResp> {
    using ItemType = Item;

    std::optional<std::vector<Item>> list;

    static kit::FieldList<T> inheritedFields() {
        std::optional<std::vector<Item>> T::*rows = &IWRespList::list;
        return kit::FieldList<T>(IWBaseResp::fields(), {kit::field("list", rows)});
    }
    static const kit::FieldList<T>& fields() {
        static const kit::FieldList<T> listFields = inheritedFields();
        return listFields;
    }
};
