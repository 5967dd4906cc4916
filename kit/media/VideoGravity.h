#pragma once

namespace kit {

// How a video layer places the picture in its bounds: stretched to them, fitted inside them
// with its aspect kept (bars where it does not reach), or filling them with its aspect kept
// (what overflows is cut off).
enum class VideoGravity { resize, resizeAspect, resizeAspectFill };

}  // namespace kit
