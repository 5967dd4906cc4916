#pragma once
#include <optional>
#include <string>

#include "net/IWRespModel.h"

// What every answer carries. The road checks the status on the raw answer before a model is
// built; the model keeps it as text whether the server sent "200" or 200.
struct IWBaseResp : IWRespModel<IWBaseResp, kit::NoModelBase> {
    // clang-format off
    KIT_FIELDS(
        (server_status, std::string)
    )
    // clang-format on
};
