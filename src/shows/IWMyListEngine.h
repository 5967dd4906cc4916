#pragma once
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "account/IWNewestAnswer.h"
#include "app/IWHeldCompletion.h"
#include "kit/base/Completion.h"
#include "kit/base/WhileAlive.h"
#include "net/IWHttpService.h"

// One of the signed-in user's lists (collected shows, followed users, published shows), asked
// for whole by the request it is made with. Loads overlap and their answers come in any order:
// only the newest one, and only while the account that asked is still signed in, is reported;
// the others are dropped without a call. Main thread only.
template <class Answer>
class IWMyListEngine : public std::enable_shared_from_this<IWMyListEngine<Answer>> {
public:
    using Rows = typename decltype(Answer::list)::value_type;
    using Request = IWHttpService::Task (IWHttpService::*)(IWHttpService::ModelCompletion<Answer>);

    explicit IWMyListEngine(Request request) : request_(request) {}
    virtual ~IWMyListEngine() = default;

    // The whole list (empty when the answer has none), or why it could not be had.
    void load(kit::Completion<Rows> done) {
        (IWHttpService::sharedInstance().*request_)(kit::whileAlive(
            this, [ticket = answers_.ask(), held = IW::holdCompletion(std::move(done))](
                      IWMyListEngine& self, std::optional<Answer> answer,
                      std::optional<kit::Error> error) {
                if (!self.answers_.take(ticket)) return;  // overtaken, or another account's
                if (error) return (*held)(*error);
                (*held)(answer && answer->list ? std::move(*answer->list) : Rows{});
            }));
    }

    // The list's loads: what a test waits for.
    const IWNewestAnswer& answers() const { return answers_; }

protected:
    // A service's flag answer as the engine reports it: the flag, or the error.
    static IWHttpService::FlagCompletion flagAnswer(kit::Completion<bool> done) {
        return [held = IW::holdCompletion(std::move(done))](bool flag,
                                                            std::optional<kit::Error> error) {
            if (error) return (*held)(*error);
            (*held)(flag);
        };
    }

private:
    Request request_;
    IWNewestAnswer answers_;
};
