#pragma once

// A position on the earth in degrees, latitude first. A plain value: two coordinates are equal
// when both numbers are.
struct LocationCoordinate2D {
    double latitude = 0;
    double longitude = 0;

    friend bool operator==(const LocationCoordinate2D&, const LocationCoordinate2D&) = default;
};
