#pragma once
#include <memory>
#include <utility>

#include "kit/base/Completion.h"

namespace IW {

// A screen engine's completion while a service's request is out. The services keep copyable
// callbacks and may let one go without calling it (the request cancelled, the app ending with it
// in flight); an engine may let an answer go on purpose too (it has gone itself, or a newer
// request has overtaken the answer). Every copy shares the one completion, and when the last
// copy goes without having called it, the completion is given up on purpose instead of being
// reported as lost.
template <class T>
std::shared_ptr<kit::Completion<T>> holdCompletion(kit::Completion<T> done) {
    return std::shared_ptr<kit::Completion<T>>(new kit::Completion<T>(std::move(done)),
                                               [](kit::Completion<T>* held) {
                                                   held->abandon();
                                                   delete held;
                                               });
}

}  // namespace IW
