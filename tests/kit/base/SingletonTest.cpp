#include "kit/base/Singleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "kit/base/ProcessExit.h"
#include "kit/base/ProcessReset.h"

namespace {

// Counts how often each kind of service is made and reset, so a test sees the helper's work.
std::atomic<int> madeCount{0};

class Counter {
public:
    int value = 0;
    int resets = 0;
    void resetForNewProcess() {
        value = 0;
        ++resets;
    }

private:
    friend class kit::Singleton<Counter>;
    Counter() { ++madeCount; }
};

class Forever {
public:
    int value = 0;
    void resetForNewProcess() { value = 0; }

private:
    friend class kit::Singleton<Forever, kit::SingletonEnd::Never>;
    Forever() = default;
};

// No reset member: the reset leaves it as it is.
struct Plain {
    int value = 0;
};

struct Home {
    int number;
};

// Services that hold threads or files: the end of the program stops them.
class Database {
public:
    int opened = 1;
    int stops = 0;

private:
    friend class kit::Singleton<Database, kit::SingletonEnd::Never>;
    Database() = default;
    void stopForProcessEnd() {
        opened = 0;
        ++stops;
    }
};

std::atomic<int> cacheStops{0};
class DiskCache {
public:
    explicit DiskCache(int n) : number(n) {}
    int number;

private:
    friend class kit::SharedUntilReset<DiskCache>;
    void stopForProcessEnd() { ++cacheStops; }
};

TEST(Singleton, OneInstanceMadeOnceEvenWhenThreadsAskFirstTogether) {
    std::vector<std::thread> threads;
    std::vector<Counter*> seen(8);
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = &kit::Singleton<Counter>::instance(); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(std::set<Counter*>(seen.begin(), seen.end()).size(), 1u);
    EXPECT_EQ(madeCount.load(), 1);
    EXPECT_EQ(&kit::Singleton<Counter>::instance(), seen[0]);
}

TEST(Singleton, TheProcessResetPutsServicesBackThatHaveAResetAndOnlyThose) {
    struct Case {
        const char* name;
        int* value;
        int wantAfterReset;
    };
    auto& counter = kit::Singleton<Counter>::instance();
    auto& forever = kit::Singleton<Forever, kit::SingletonEnd::Never>::instance();
    auto& plain = kit::Singleton<Plain>::instance();
    const Case cases[] = {
        {"reset in place", &counter.value, 0},
        {"never destroyed, reset in place", &forever.value, 0},
        {"no reset member", &plain.value, 7},
    };
    for (const auto& c : cases)
        *c.value = 7;
    const int resetsBefore = counter.resets;
    kit::resetProcessState();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(*c.value, c.wantAfterReset);
    }
    EXPECT_EQ(counter.resets, resetsBefore + 1) << "one hook, however often it was asked for";
    EXPECT_EQ(&kit::Singleton<Counter>::instance(), &counter) << "the same object, reset";
}

TEST(SharedUntilReset, MadeOnFirstUseLetGoByTheResetAndMadeAfreshAfter) {
    int makes = 0;
    auto make = [&] { return std::make_shared<Home>(Home{++makes}); };
    auto first = kit::SharedUntilReset<Home>::instance(make);
    EXPECT_EQ(kit::SharedUntilReset<Home>::instance(make), first);
    EXPECT_EQ(makes, 1);

    std::weak_ptr<Home> watch = first;
    kit::resetProcessState();
    EXPECT_FALSE(watch.expired()) << "a holder keeps the old one until it lets go";
    first.reset();
    EXPECT_TRUE(watch.expired()) << "the reset itself keeps nothing";

    auto second = kit::SharedUntilReset<Home>::instance(make);
    EXPECT_EQ(second->number, 2);
    EXPECT_EQ(makes, 2);
}

TEST(Singleton, TheEndOfTheProgramStopsServicesThatHaveAStop) {
    auto& db = kit::Singleton<Database, kit::SingletonEnd::Never>::instance();
    kit::endProcessServices();
    EXPECT_EQ(db.stops, 1);
    EXPECT_EQ(db.opened, 0);
    using ForeverDatabase = kit::Singleton<Database, kit::SingletonEnd::Never>;
    EXPECT_EQ(&ForeverDatabase::instance(), &db) << "never destroyed: late callers still reach it";
    kit::endProcessServices();
    EXPECT_EQ(db.stops, 2) << "each end stops it once";
}

TEST(SharedUntilReset, TheEndOfTheProgramStopsTheServiceAndLetsItGo) {
    int makes = 0;
    auto make = [&] { return std::make_shared<DiskCache>(++makes); };
    std::weak_ptr<DiskCache> watch = kit::SharedUntilReset<DiskCache>::instance(make);
    const int stopsBefore = cacheStops.load();
    kit::endProcessServices();
    EXPECT_EQ(cacheStops.load(), stopsBefore + 1);
    EXPECT_TRUE(watch.expired()) << "let go at the end, while what it uses still exists";
    kit::endProcessServices();
    EXPECT_EQ(cacheStops.load(), stopsBefore + 1) << "nothing left to stop";
    EXPECT_EQ(kit::SharedUntilReset<DiskCache>::instance(make)->number, 2)
        << "used again afterwards, it starts over";
}

}  // namespace
