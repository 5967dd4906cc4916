#pragma once
#include <cstddef>
#include <cstdint>

// Which of a screen's answers it may still show: only the answer to its newest request of one
// kind, and only while the account that was signed in when it asked is still the one signed in
// (a sign-out or another sign-in since then drops it). Requests overlap and their answers come in
// any order; without this the last to arrive would win. Main thread.
class IWNewestAnswer {
public:
    struct Ticket {
        uint64_t request = 0;
        uint64_t account = 0;
    };

    Ticket ask();  // a request goes out
    // The user has changed what the requests read: answers to those asked before no longer hold.
    void supersede() { ++newest_; }
    // Its answer has come: whether the screen may apply it.
    bool take(const Ticket& ticket);
    // Answers that have come, applied or dropped; what a test waits for.
    size_t answered() const { return answered_; }

private:
    uint64_t newest_ = 0;
    size_t answered_ = 0;
};
