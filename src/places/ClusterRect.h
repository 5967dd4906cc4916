#pragma once

// A rectangle of the unit square, origin at its smallest x and y. The clustering treats it as
// closed: every edge belongs to it (see BMKClusterQuadtree's rectangle tests), unlike the
// half-open rectangles of the view geometry.
struct ClusterRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    friend bool operator==(const ClusterRect&, const ClusterRect&) = default;
};
