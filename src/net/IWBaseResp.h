#pragma once
#include <optional>
#include <string>

#include "net/IWRespModel.h"

// What every answer carries. The road checks the status on the raw answer before a model is
// built; the model keeps it as text whether the server sent "200" or 200.
struct IWBaseResp : IWRespModel<IWBaseResp, kit::NoModelBase> {
    std::optional<std::string> server_status;

    static const kit::FieldList<Self>& fields() {
        static const kit::FieldList<Self> list{field("server_status", &Self::server_status)};
        return list;
    }
};
