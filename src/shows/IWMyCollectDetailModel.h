#pragma once

#include "net/IWRespModel.h"
#include "net/IWRespMyJorvShowCollectList.h"

// A collected show as the collections screen keeps it: the answer's row, copied through its
// dictionary form, and whether the row is chosen in edit mode (false when made; lost on reload).
struct IWMyCollectDetailModel
    : IWRespModel<IWMyCollectDetailModel, IWRespMyJorvShowCollectListDetail> {
    bool selected = false;

    static const kit::FieldList<Self>& fields() {
        static const kit::FieldList<Self> list(Inherited::fields(),
                                               std::initializer_list<kit::Field<Self>>{});
        return list;
    }
};
