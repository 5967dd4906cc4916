// How much memory one answer can cost the app: bodies just under the body limit (32 MiB) in the
// shapes that cost the most per byte once parsed (millions of empty objects, zeros, one-letter
// members, long texts, rows exactly at the value limit), each received, read as the network
// layer reads answers (the status, the nesting and value limits, the parse, nulls removed) and,
// when it is read, mapped into the recommended feed's model. For each: the peak resident memory
// above the resident size just before the body arrived (the peak is reset through
// /proc/self/clear_refs first), beside the body's own size; goal: under 256 MiB for every shape.
// The same bytes parsed with no value limit are not run: that is the gigabytes being avoided.
//
// --smoke: every shape once at 1 MiB with a value limit to match; checks each shape is read or
// refused as it must be.
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ResidentMemory.h"
#include "kit/base/Json.h"
#include "kit/base/Settings.h"
#include "kit/net/JsonAnswer.h"
#include "net/IWRespJorvShowRecommendList.h"

namespace {

constexpr double kGoalMiB = 256;

// head, then value, ",", value, ... while the whole stays within size bytes, then tail; or, with
// count set, exactly count values.
std::string repeated(const std::string& head, const std::string& value, const std::string& tail,
                     size_t size, size_t count = 0) {
    std::string text = head;
    for (size_t n = 0; count ? n < count : text.size() + value.size() + 1 + tail.size() < size;
         ++n) {
        if (n) text += ',';
        text += value;
    }
    return text + tail;
}

struct Shape {
    const char* name;
    std::function<std::string(size_t bodyLimit, size_t valueLimit)> body;
    bool read;  // whether the answer must be read (else refused)
};

const Shape kShapes[] = {
    {"empty objects in a list",
     [](size_t size, size_t) {
         return repeated(R"({"server_status":"200","list":[)", "{}", "]}", size);
     },
     false},
    {"zeros in a list",
     [](size_t size, size_t) {
         return repeated(R"({"server_status":"200","list":[)", "0", "]}", size);
     },
     false},
    {"one-letter members",
     [](size_t size, size_t) {
         return repeated(R"({"server_status":"200","m":{)", R"("a":0)", "}}", size);
     },
     false},
    {"nested lists",
     [](size_t size, size_t) {
         return repeated(R"({"server_status":"200","list":[)", "[[[[[[[[]]]]]]]]", "]}", size);
     },
     false},
    {"empty rows at the value limit",
     // The object, two names, the status and the list are five values; the rest are rows.
     [](size_t, size_t values) {
         return repeated(R"({"server_status":"200","list":[)", "{}", "]}", 0, values - 5);
     },
     true},
    {"full rows at the value limit",
     [](size_t, size_t values) {
         const std::string row =
             R"({"show_id":9007199254740993,"show_intro":"清晨的断桥","scenic_id":1001,)"
             R"("scenic_name":"西湖","video_cover_640x380":"c/1.jpg","count_view":1,)"
             R"("count_like":2,"count_comments":3,"create_time":"2026-06-15 14:00:00"})";
         return repeated(R"({"server_status":"200","list":[)", row, "]}", 0, (values - 5) / 19);
     },
     true},
    {"rows of long texts",
     [](size_t size, size_t) {
         const std::string row = R"({"show_intro":")" + std::string(4000, 'x') + R"("})";
         return repeated(R"({"server_status":"200","list":[)", row, "]}", size);
     },
     true},
    {"one long text",
     [](size_t size, size_t) {
         return R"({"server_status":"200","list":[{"show_intro":")" + std::string(size - 64, 'x') +
                R"("}]})";
     },
     true},
};

struct Outcome {
    bool read = false;
    size_t rows = 0;
    double bodyMiB = 0;
    double peakAboveMiB = -1;
};

Outcome measure(const Shape& shape, size_t bodyLimit, size_t valueLimit) {
    malloc_trim(0);
    const long before = jvbench::statusKiB("VmRSS");
    const bool peakReset = jvbench::resetPeak();
    Outcome outcome;
    {
        // The body as the network hands it over, then what the app makes of it.
        const std::string body = shape.body(bodyLimit, valueLimit);
        outcome.bodyMiB = static_cast<double>(body.size()) / (1 << 20);
        if (body.size() >= bodyLimit) {
            std::fprintf(stderr, "%s: the body is not under the limit\n", shape.name);
            return outcome;
        }
        auto answer = kit::JsonAnswer::read(200, body, true);
        if (answer && answer->answer) {
            auto model = IWRespJorvShowRecommendList::fromDictionary(*answer->answer);
            outcome.read = static_cast<bool>(model);
            if (model && model->list) outcome.rows = model->list->size();
        }
    }
    if (peakReset)
        outcome.peakAboveMiB = static_cast<double>(jvbench::statusKiB("VmHWM") - before) / 1024;
    return outcome;
}

}  // namespace

int main(int argc, char** argv) {
    bool smoke = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0) {
            smoke = true;
        } else {
            std::fprintf(stderr, "usage: %s [--smoke]\n", argv[0]);
            return 2;
        }
    }
    const size_t bodyLimit = smoke ? size_t{1} << 20 : size_t{32} << 20;
    // The shipped value limit, or one as far below it as the smoke body is below the real one.
    const size_t valueLimit = smoke ? kit::kJsonMaxValues / 32 : kit::JsonAnswer::maxValues();
    if (smoke) kit::Settings::shared().set("net.maxJsonValues", std::to_string(valueLimit));

    std::printf(
        "One answer under the %zu MiB body limit, %zu values at most: peak resident memory "
        "above the app's size before it (goal: under %.0f MiB)\n",
        bodyLimit >> 20, valueLimit, kGoalMiB);
    std::printf("%-32s %9s %9s %10s %11s %8s\n", "shape", "body MiB", "outcome", "rows", "peak MiB",
                "x body");
    bool failed = false;
    for (const auto& shape : kShapes) {
        const Outcome o = measure(shape, bodyLimit, valueLimit);
        const bool asExpected = o.read == shape.read;
        std::printf("%-32s %9.1f %9s %10zu %11.1f %8.1f%s\n", shape.name, o.bodyMiB,
                    o.read ? "read" : "refused", o.rows, o.peakAboveMiB,
                    o.bodyMiB > 0 ? o.peakAboveMiB / o.bodyMiB : 0.0,
                    asExpected ? "" : "  <- expected the other outcome");
        if (!asExpected) failed = true;
        if (!smoke && !(o.peakAboveMiB >= 0 && o.peakAboveMiB < kGoalMiB)) failed = true;
    }
    std::printf("%s\n", failed ? "goal missed" : "goal met");
    return failed ? 1 : 0;
}
