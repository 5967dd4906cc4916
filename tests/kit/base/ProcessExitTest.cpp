#include "kit/base/ProcessExit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ProcessExit, StopsRunNewestFirstOnEveryEnd) {
    // What the stops did, in order. Static: the registrations last for the process.
    static std::vector<std::string> stopped;
    stopped.clear();
    // A service made first (the settings a monitor reads) and one made later that uses it.
    kit::registerProcessExit([] { stopped.push_back("made first"); });
    kit::registerProcessExit([] { stopped.push_back("made later"); });
    kit::endProcessServices();
    EXPECT_EQ(stopped, (std::vector<std::string>{"made later", "made first"}));
    // A later end (a test's next case, a second road out) stops whatever started again.
    stopped.clear();
    kit::endProcessServices();
    EXPECT_EQ(stopped, (std::vector<std::string>{"made later", "made first"}));
}

}  // namespace
