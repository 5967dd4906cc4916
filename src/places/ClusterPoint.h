#pragma once

// A point of the Web-Mercator unit square: x grows eastwards, y southwards.
struct ClusterPoint {
    double x = 0;
    double y = 0;

    friend bool operator==(const ClusterPoint&, const ClusterPoint&) = default;
};
