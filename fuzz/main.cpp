// One libFuzzer executable per target: JV_FUZZ_TARGET names the function it drives (the
// folder's own sources are the targets; this file is each executable's entry).
#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return jvfuzz::JV_FUZZ_TARGET(data, size);
}
