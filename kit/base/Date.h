#pragma once
#include <compare>
#include <cstdint>

namespace kit {

// A moment in time, as seconds since 1970-01-01 00:00:00 UTC (fractions allowed).
// Formatting and calendars live in kit/base/DateFormat.h; this is only the value.
class Date {
public:
    constexpr Date() = default;
    static constexpr Date fromTimeIntervalSince1970(double seconds) { return Date(seconds); }
    static Date now();  // on the kit clock, so tests can freeze and move it

    constexpr double timeIntervalSince1970() const { return seconds_; }
    constexpr double timeIntervalSince(Date other) const { return seconds_ - other.seconds_; }
    constexpr Date addingTimeInterval(double seconds) const { return Date(seconds_ + seconds); }

    constexpr auto operator<=>(const Date&) const = default;

private:
    constexpr explicit Date(double seconds) : seconds_(seconds) {}
    double seconds_ = 0;
};

}  // namespace kit
