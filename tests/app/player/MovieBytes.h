#pragma once
#include <string>

namespace jvtest {

// The movie with its last top-level box, its media data, saying it runs to the end of the file
// (size 0), as the format allows: its boxes then cannot tell where the file ends.
std::string withMediaDataToTheEnd(std::string movie);

}  // namespace jvtest
