#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/FuzzTargets.h"

namespace {

namespace fs = std::filesystem;

// Every committed input, seeds and the ones that once crashed something, runs through its
// target again. A target aborts on a broken promise; the sanitizers of the CI build catch the
// rest.
TEST(FuzzCorpus, EveryInputRunsThroughItsTargetAgain) {
    for (const auto& target : jvfuzz::kTargets) {
        SCOPED_TRACE(target.name);
        const fs::path folder = fs::path(JV_FUZZ_CORPUS_DIR) / target.name;
        ASSERT_TRUE(fs::is_directory(folder)) << folder;
        int inputs = 0;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (!entry.is_regular_file()) continue;
            SCOPED_TRACE(entry.path().filename().string());
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
            EXPECT_EQ(target.run(bytes.data(), bytes.size()), 0);
            ++inputs;
        }
        EXPECT_GT(inputs, 0) << "a target without a corpus checks nothing here";
    }
}

}  // namespace
