#pragma once
#include <optional>

#include "kit/graphics/AffineTransform.h"

namespace kit {

// How an image's stored pixels turn into what is shown (the camera's EXIF orientation).
// Up shows them as stored; Down turns them half round; Left shows them turned a quarter
// counter-clockwise, Right a quarter clockwise; the Mirrored forms flip the stored pixels
// left-to-right before turning (UpMirrored is a plain left-right flip, DownMirrored an
// upside-down flip, LeftMirrored a transpose). The values follow the platform's numbering.
enum class ImageOrientation {
    Up = 0,
    Down = 1,
    Left = 2,
    Right = 3,
    UpMirrored = 4,
    DownMirrored = 5,
    LeftMirrored = 6,
    RightMirrored = 7,
};

inline constexpr ImageOrientation kAllImageOrientations[] = {
    ImageOrientation::Up,           ImageOrientation::Down,          ImageOrientation::Left,
    ImageOrientation::Right,        ImageOrientation::UpMirrored,    ImageOrientation::DownMirrored,
    ImageOrientation::LeftMirrored, ImageOrientation::RightMirrored,
};

// Left, Right and their mirrors show a stored w x h bitmap as h x w.
bool swapsWidthAndHeight(ImageOrientation o);
bool isMirrored(ImageOrientation o);
const char* orientationName(ImageOrientation o);  // "Up", "LeftMirrored", ...

// EXIF tag 0x0112 values 1..8; anything else is not an orientation.
int exifOrientation(ImageOrientation o);
std::optional<ImageOrientation> orientationFromExif(int exifValue);

// Maps a point of the shown image (0..shownWidth x 0..shownHeight, y down) to the stored
// bitmap of pixelWidth x pixelHeight (y down, row 0 first in memory).
AffineTransform shownToStored(ImageOrientation o, double pixelWidth, double pixelHeight);

}  // namespace kit
