#pragma once
#include <memory>
#include <utility>

#include "kit/base/Completion.h"

// An engine's completion in the form the HTTP service's (value, error) callbacks keep: copyable,
// so it rides in a std::function, and still called once. When the service drops a callback
// without answering (its session reset as the app goes), the completion goes uncalled on
// purpose, as a cancelled request's does: nobody is left to hear it.
template <class T>
class IWEngineAnswer {
public:
    explicit IWEngineAnswer(kit::Completion<T> done)
        : done_(new kit::Completion<T>(std::move(done)), [](kit::Completion<T>* d) {
              d->abandon();
              delete d;
          }) {}

    void operator()(kit::Result<T> result) const { (*done_)(std::move(result)); }

private:
    std::shared_ptr<kit::Completion<T>> done_;
};
