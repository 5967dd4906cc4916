#pragma once
#include "kit/graphics/Geometry.h"

namespace kit {

// How a collection view lays out its items: sections one below the other, each with its
// header (headerReferenceSize's height, full width), then its inset, then rows of items. A row
// takes as many items as fit with at least minimumInteritemSpacing between them and spreads
// the room left over evenly between them; rows are minimumLineSpacing apart. Vertical only.
struct CollectionViewFlowLayout {
    Size itemSize{50, 50};
    double minimumLineSpacing = 10;
    double minimumInteritemSpacing = 10;
    EdgeInsets sectionInset;
    Size headerReferenceSize{0, 0};
};

}  // namespace kit
