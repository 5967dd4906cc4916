/*
 * Answers questions about the eight orientations: whether width and height swap, whether the
 * pixels are flipped, their names, their EXIF numbers in both directions, and the affine map from
 * shown to stored points.
 */
#include "kit/image/ImageOrientation.h"

namespace kit {

bool swapsWidthAndHeight(ImageOrientation o) {
    switch (o) {
        case ImageOrientation::Left:
        case ImageOrientation::Right:
        case ImageOrientation::LeftMirrored:
        case ImageOrientation::RightMirrored:
            return true;
        default:
            return false;
    }
}

bool isMirrored(ImageOrientation o) {
    // Relies on the enum order: the four mirrored forms are the values 4 to 7, after the four
    // plain turns.
    return static_cast<int>(o) >= static_cast<int>(ImageOrientation::UpMirrored);
}

const char* orientationName(ImageOrientation o) {
    switch (o) {
        case ImageOrientation::Up:
            return "Up";
        case ImageOrientation::Down:
            return "Down";
        case ImageOrientation::Left:
            return "Left";
        case ImageOrientation::Right:
            return "Right";
        case ImageOrientation::UpMirrored:
            return "UpMirrored";
        case ImageOrientation::DownMirrored:
            return "DownMirrored";
        case ImageOrientation::LeftMirrored:
            return "LeftMirrored";
        case ImageOrientation::RightMirrored:
            return "RightMirrored";
    }
    return "?";
}

int exifOrientation(ImageOrientation o) {
    switch (o) {
        case ImageOrientation::Up:
            return 1;
        case ImageOrientation::UpMirrored:
            return 2;
        case ImageOrientation::Down:
            return 3;
        case ImageOrientation::DownMirrored:
            return 4;
        case ImageOrientation::LeftMirrored:
            return 5;
        case ImageOrientation::Right:
            return 6;
        case ImageOrientation::RightMirrored:
            return 7;
        case ImageOrientation::Left:
            return 8;
    }
    // Reached only for a value outside the eight enumerators, and falls back to 1, the EXIF number
    // of Up.
    return 1;
}

std::optional<ImageOrientation> orientationFromExif(int v) {
    // Searches the eight forms, so 6 gives Right and 0 or 9 give nothing.
    for (ImageOrientation o : kAllImageOrientations)
        if (exifOrientation(o) == v) return o;
    return std::nullopt;
}

// w and h are the stored pixel dimensions, so for the four swapping forms the shown image is h
// wide and w tall.
AffineTransform shownToStored(ImageOrientation o, double w, double h) {
    // Rows are (x', y') = (a·u + c·v + tx, b·u + d·v + ty) for a shown point (u, v).
    switch (o) {
        case ImageOrientation::Up:
            return {1, 0, 0, 1, 0, 0};  // (u, v)
        case ImageOrientation::Down:
            return {-1, 0, 0, -1, w, h};  // (w-u, h-v)
        case ImageOrientation::Left:
            return {0, 1, -1, 0, w, 0};  // (w-v, u)
        // Example: Right over a stored 4 x 3 bitmap shows 3 x 4; shown (0, 0) maps to (0, 3), the
        // stored bottom-left, and shown (3, 0) to (0, 0), so the shown top row runs up the stored
        // left column.
        case ImageOrientation::Right:
            return {0, -1, 1, 0, 0, h};  // (v, h-u)
        case ImageOrientation::UpMirrored:
            return {-1, 0, 0, 1, w, 0};  // (w-u, v)
        case ImageOrientation::DownMirrored:
            return {1, 0, 0, -1, 0, h};  // (u, h-v)
        case ImageOrientation::LeftMirrored:
            return {0, 1, 1, 0, 0, 0};  // (v, u)
        case ImageOrientation::RightMirrored:
            return {0, -1, -1, 0, w, h};  // (w-v, h-u)
    }
    return {};
}

}  // namespace kit
