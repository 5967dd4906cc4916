#pragma once
#include <cstddef>
#include <cstdint>

// Entry points that take bytes from outside: each reads one input the way the app (or the peer)
// would read it from the network or the disk, and checks what must hold whatever the input.
// libFuzzer drives them one by one (main.cpp); the ordinary tests replay the committed
// corpus through the same functions, so an input that once crashed something stays checked.
namespace jvfuzz {

using Target = int (*)(const uint8_t* data, size_t size);

int httpAnswer(const uint8_t* data, size_t size);    // an HTTP answer into response models
int byteRange(const uint8_t* data, size_t size);     // the media host's Range header
int propertyList(const uint8_t* data, size_t size);  // property lists and the value archive
int url(const uint8_t* data, size_t size);           // URL parsing and resolution
int movie(const uint8_t* data, size_t size);  // a movie's boxes, then its video track decoded

struct NamedTarget {
    const char* name;  // also the corpus folder's name
    Target run;
};
inline constexpr NamedTarget kTargets[] = {
    {"http_answer", httpAnswer},
    {"byte_range", byteRange},
    {"property_list", propertyList},
    {"url", url},
    {"movie", movie},
};

}  // namespace jvfuzz
