#include "kit/runtime/WorkInFlight.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kit/runtime/RunLoop.h"
#include "kit/testing/AppTest.h"

using namespace std::chrono_literals;

namespace {

// Work on a thread of its own whose answers reach the main loop, as a transfer engine's do:
// cancelled, each job in flight answers "cancelled" there, and once ending, a job started
// afterwards answers so at once, from its thread. Registered once per process, like a real source.
struct Jobs {
    std::mutex mutex;
    std::vector<std::string> answers;  // main loop only
    std::atomic<int> inFlight{0};
    bool ending = false;  // under mutex
    std::condition_variable ended;
    std::atomic<bool> stuck{false};  // never lets go
    std::vector<std::thread> threads;

    static Jobs& shared() {
        static Jobs* jobs = [] {
            auto* made = new Jobs;
            kit::registerWorkInFlight([made] { made->cancel(); },
                                      [made] { return made->inFlight > 0 || made->stuck; });
            return made;
        }();
        return *jobs;
    }

    // A job that waits until the end, then answers; the answer may start a next job.
    void start(std::string name, std::function<void()> onAnswer = {}) {
        ++inFlight;
        std::lock_guard lock(mutex);
        threads.emplace_back([this, name = std::move(name), onAnswer = std::move(onAnswer)] {
            {
                std::unique_lock lock(mutex);
                ended.wait(lock, [this] { return ending; });
            }
            kit::RunLoop::main().post([this, name, onAnswer] {
                answers.push_back(name + " cancelled");
                if (onAnswer) onAnswer();
            });
            --inFlight;
        });
    }
    void cancel() {
        std::lock_guard lock(mutex);
        ending = true;
        ended.notify_all();
    }
    void join() {
        std::vector<std::thread> all;
        {
            std::lock_guard lock(mutex);
            all.swap(threads);
        }
        for (auto& t : all)
            t.join();
    }
    void reset() {
        cancel();
        join();
        answers.clear();
        std::lock_guard lock(mutex);
        ending = false;
        stuck = false;
    }
};

class WorkInFlightTest : public kit::testing::AppTest {
protected:
    void TearDown() override {
        Jobs::shared().reset();
        AppTest::TearDown();
    }
};

TEST_F(WorkInFlightTest, TheEndHandsOverEveryAnswerAlsoOfWorkAnAnswerStarted) {
    auto& jobs = Jobs::shared();
    jobs.start("first");
    jobs.start("second", [&] { jobs.start("retry"); });

    EXPECT_TRUE(kit::endWorkInFlight());
    std::vector<std::string> heard = jobs.answers;
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard,
              (std::vector<std::string>{"first cancelled", "retry cancelled", "second cancelled"}));
    EXPECT_EQ(loop().pendingTaskCount(), 0u);
}

TEST_F(WorkInFlightTest, WorkThatNeverLetsGoHoldsTheEndForTheLimitOnly) {
    auto& jobs = Jobs::shared();
    jobs.stuck = true;
    jobs.start("first");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(kit::endWorkInFlight(200ms));
    EXPECT_GE(std::chrono::steady_clock::now() - started, 200ms);
    // What did come was still handed over.
    EXPECT_EQ(jobs.answers, (std::vector<std::string>{"first cancelled"}));
}

}  // namespace
