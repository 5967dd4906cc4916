// Draws the bundle's named images as PNG files: make_images <folder> <name>...
//
// Every picture is plain geometry (discs, rings, strokes, gradients), drawn at two pixels per
// point with 4 x 4 samples per pixel for smooth edges. The build passes the names it expects;
// a name this tool cannot draw, or a drawing the build did not ask for, fails the run, so the
// two lists cannot drift apart unnoticed. Each file is written beside its target under a
// temporary name and renamed into place.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr double kScale = 2.0;  // pixels per point
constexpr int kSamples = 4;     // per pixel side

struct Colour {
    double r = 0, g = 0, b = 0, a = 0;  // 0..1, straight alpha
};

Colour rgb(int r, int g, int b, double a = 1.0) {
    return {r / 255.0, g / 255.0, b / 255.0, a};
}
Colour mix(const Colour& from, const Colour& to, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
            from.b + (to.b - from.b) * t, from.a + (to.a - from.a) * t};
}

const Colour kOrange = rgb(255, 156, 13);
const Colour kDeepOrange = rgb(240, 110, 20);
const Colour kWhite = rgb(255, 255, 255);
const Colour kGrey = rgb(94, 94, 94);
const Colour kLightGrey = rgb(200, 200, 200);
const Colour kAvatarGrey = rgb(214, 214, 214);
const Colour kMidGrey = rgb(140, 140, 140);
const Colour kLikeRed = rgb(240, 70, 70);

// Shapes answer whether a point, in points from the top-left corner, lies inside them.
using Shape = std::function<bool(double x, double y)>;

Shape disc(double cx, double cy, double r) {
    return [=](double x, double y) { return std::hypot(x - cx, y - cy) <= r; };
}
Shape ring(double cx, double cy, double inner, double outer) {
    return [=](double x, double y) {
        const double d = std::hypot(x - cx, y - cy);
        return d >= inner && d <= outer;
    };
}
Shape ellipse(double cx, double cy, double rx, double ry) {
    return [=](double x, double y) {
        const double u = (x - cx) / rx, v = (y - cy) / ry;
        return u * u + v * v <= 1;
    };
}
double distanceToSegment(double x, double y, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / len2, 0.0, 1.0) : 0;
    return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}
// A line through the points with round caps and joins.
Shape stroke(std::vector<std::pair<double, double>> points, double width) {
    return [points = std::move(points), half = width / 2](double x, double y) {
        for (size_t i = 1; i < points.size(); ++i) {
            if (distanceToSegment(x, y, points[i - 1].first, points[i - 1].second, points[i].first,
                                  points[i].second) <= half)
                return true;
        }
        return false;
    };
}
Shape triangle(double ax, double ay, double bx, double by, double cx, double cy) {
    return [=](double x, double y) {
        const double d1 = (x - bx) * (ay - by) - (ax - bx) * (y - by);
        const double d2 = (x - cx) * (by - cy) - (bx - cx) * (y - cy);
        const double d3 = (x - ax) * (cy - ay) - (cx - ax) * (y - ay);
        const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
        const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
        return !(negative && positive);
    };
}
Shape roundedRect(double left, double top, double width, double height, double radius) {
    return [=](double x, double y) {
        const double cx = std::clamp(x, left + radius, left + width - radius);
        const double cy = std::clamp(y, top + radius, top + height - radius);
        return std::hypot(x - cx, y - cy) <= radius;
    };
}
Shape both(Shape a, Shape b) {
    return [=](double x, double y) { return a(x, y) && b(x, y); };
}
Shape either(Shape a, Shape b) {
    return [=](double x, double y) { return a(x, y) || b(x, y); };
}
Shape without(Shape a, Shape b) {
    return [=](double x, double y) { return a(x, y) && !b(x, y); };
}
// The feed's heart, scaled from its 12-point drawing to a square of side s at (x, y).
Shape heart(double x, double y, double s) {
    const double k = s / 12;
    return either(
        either(disc(x + 3.6 * k, y + 4.3 * k, 2.8 * k), disc(x + 8.4 * k, y + 4.3 * k, 2.8 * k)),
        triangle(x + 0.95 * k, y + 5.3 * k, x + 11.05 * k, y + 5.3 * k, x + 6 * k, y + 10.8 * k));
}
// A speech bubble in a square of side s at (x, y).
Shape bubble(double x, double y, double s) {
    const double k = s / 12;
    return either(
        roundedRect(x + 0.5 * k, y + 1 * k, 11 * k, 8 * k, 2 * k),
        triangle(x + 2.5 * k, y + 8 * k, x + 6 * k, y + 8 * k, x + 2.5 * k, y + 11.5 * k));
}

// A straight-alpha RGBA canvas sized in points.
class Canvas {
public:
    Canvas(double widthPt, double heightPt)
        : width_(static_cast<int>(std::lround(widthPt * kScale))),
          height_(static_cast<int>(std::lround(heightPt * kScale))),
          pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_)) {}

    // Lays the colour over what is there, weighted by how much of each pixel the shape covers.
    void fill(const Shape& shape, const Colour& colour) {
        paint(shape, [&](double, double) { return colour; });
    }
    // The colour may change across the shape (gradients); it is asked at each covered pixel's
    // centre, in points.
    void paint(const Shape& shape, const std::function<Colour(double x, double y)>& colourAt) {
        for (int py = 0; py < height_; ++py) {
            for (int px = 0; px < width_; ++px) {
                int covered = 0;
                for (int sy = 0; sy < kSamples; ++sy) {
                    for (int sx = 0; sx < kSamples; ++sx) {
                        const double x = (px + (sx + 0.5) / kSamples) / kScale;
                        const double y = (py + (sy + 0.5) / kSamples) / kScale;
                        if (shape(x, y)) ++covered;
                    }
                }
                if (covered == 0) continue;
                Colour c = colourAt((px + 0.5) / kScale, (py + 0.5) / kScale);
                c.a *= static_cast<double>(covered) / (kSamples * kSamples);
                over(pixels_[static_cast<size_t>(py) * width_ + px], c);
            }
        }
    }
    // Fades what is drawn, row by row: alpha(y) multiplies each row's alpha.
    void fadeRows(const std::function<double(double y)>& alpha) {
        for (int py = 0; py < height_; ++py) {
            const double k = std::clamp(alpha((py + 0.5) / kScale), 0.0, 1.0);
            for (int px = 0; px < width_; ++px)
                pixels_[static_cast<size_t>(py) * width_ + px].a *= k;
        }
    }

    bool writePng(const std::filesystem::path& path) const {
        std::vector<uint8_t> bytes;
        bytes.reserve(pixels_.size() * 4);
        auto byte = [](double v) {
            return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
        };
        for (const Colour& c : pixels_) {
            // Fully transparent pixels carry no colour, which keeps the files small and stable.
            const bool clear = byte(c.a) == 0;
            bytes.push_back(clear ? 0 : byte(c.r));
            bytes.push_back(clear ? 0 : byte(c.g));
            bytes.push_back(clear ? 0 : byte(c.b));
            bytes.push_back(byte(c.a));
        }
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(width_);
        image.height = static_cast<png_uint_32>(height_);
        image.format = PNG_FORMAT_RGBA;
        const std::filesystem::path temporary = path.string() + ".tmp";
        const int ok = png_image_write_to_file(&image, temporary.c_str(), 0, bytes.data(),
                                               width_ * 4, nullptr);
        if (!ok) {
            std::fprintf(stderr, "make_images: cannot write %s: %s\n", temporary.c_str(),
                         image.message);
            png_image_free(&image);
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
        std::error_code error;
        std::filesystem::rename(temporary, path, error);
        if (error) {
            std::fprintf(stderr, "make_images: cannot move %s into place: %s\n", path.c_str(),
                         error.message().c_str());
            std::filesystem::remove(temporary, error);
            return false;
        }
        return true;
    }

private:
    static void over(Colour& dst, const Colour& src) {
        const double a = src.a + dst.a * (1 - src.a);
        if (a <= 0) {
            dst = {};
            return;
        }
        auto channel = [&](double s, double d) {
            return (s * src.a + d * dst.a * (1 - src.a)) / a;
        };
        dst = {channel(src.r, dst.r), channel(src.g, dst.g), channel(src.b, dst.b), a};
    }

    int width_;
    int height_;
    std::vector<Colour> pixels_;
};

// The app's mark: an orange disc, a white ring inside it and a white play triangle, as seen
// on the launch screen and the loading view. Drawn into a square of side s at (x, y).
void drawLogo(Canvas& canvas, double x, double y, double s) {
    const double c = s / 2, cx = x + c, cy = y + c;
    canvas.paint(disc(cx, cy, c),
                 [&](double, double py) { return mix(kOrange, kDeepOrange, (py - y) / s); });
    canvas.fill(ring(cx, cy, c * 0.70, c * 0.78), kWhite);
    canvas.fill(
        triangle(cx - c * 0.22, cy - c * 0.34, cx - c * 0.22, cy + c * 0.34, cx + c * 0.38, cy),
        kWhite);
}

using Drawing = std::function<Canvas()>;

const std::map<std::string, Drawing>& drawings() {
    static const std::map<std::string, Drawing> all = {
        // The option sheet's check mark on the chosen row (22 x 22 pt).
        {"cm_hook",
         [] {
             Canvas c(22, 22);
             c.fill(stroke({{4.5, 11.5}, {9, 16}, {17.5, 6}}, 2.4), kOrange);
             return c;
         }},
        // Holds the check mark's place on the other rows, so titles stay aligned: fully clear.
        {"cm_hook_placeholder", [] { return Canvas(22, 22); }},
        // One dot and one gap, tiled into the sheet's dotted separators (a 2 x 1 pixel tile).
        {"cm_dotted",
         [] {
             Canvas c(1, 0.5);
             c.fill(roundedRect(0, 0, 0.5, 0.5, 0), kLightGrey);
             return c;
         }},
        // The loading view's pulsing mark (60 x 60 pt) and its fading reflection below it
        // (60 x 16 pt): the mark's lower part mirrored, fading out downwards.
        {"loading_logo",
         [] {
             Canvas c(60, 60);
             drawLogo(c, 2, 2, 56);
             return c;
         }},
        {"loading_logo_inverted",
         [] {
             Canvas c(60, 16);
             // Mirrored about the bottom edge: the reflection starts as far below as the mark
             // ends above it.
             const double s = 56, x = 2;
             c.paint(disc(x + s / 2, 2 + s / 2, s / 2),
                     [&](double, double) { return mix(kDeepOrange, kOrange, 0.3); });
             c.fill(ring(x + s / 2, 2 + s / 2, s / 2 * 0.70, s / 2 * 0.78), kWhite);
             c.fadeRows([](double y) { return 0.45 * (1 - y / 16); });
             return c;
         }},
        // The launch overlay: a full-screen sky-to-sunset background (375 x 667 pt), the mark
        // (120 x 120 pt) and the company's badge (160 x 32 pt), a pill with three dots.
        {"launch_bg",
         [] {
             Canvas c(375, 667);
             const Colour sky = rgb(120, 190, 240), haze = rgb(255, 244, 228),
                          dusk = rgb(255, 196, 120);
             c.paint([](double, double) { return true; },
                     [&](double, double y) {
                         const double t = y / 667;
                         return t < 0.6 ? mix(sky, haze, t / 0.6)
                                        : mix(haze, dusk, (t - 0.6) / 0.4);
                     });
             // Two soft hills along the bottom edge.
             c.fill(ellipse(90, 700, 230, 110), rgb(255, 170, 80, 0.55));
             c.fill(ellipse(320, 715, 200, 100), rgb(240, 130, 40, 0.55));
             return c;
         }},
        {"launch_logo",
         [] {
             Canvas c(120, 120);
             drawLogo(c, 4, 4, 112);
             return c;
         }},
        {"launch_company",
         [] {
             Canvas c(160, 32);
             c.fill(roundedRect(1, 1, 158, 30, 15), rgb(94, 94, 94, 0.85));
             c.fill(disc(24, 16, 7), kOrange);
             for (int i = 0; i < 3; ++i)
                 c.fill(roundedRect(42 + 36 * i, 13, 28, 6, 3), kWhite);
             return c;
         }},
        // The avatar shown until the user's own arrives (30 x 30 pt): a head and shoulders
        // on a grey disc.
        {"cm_avatar_small",
         [] {
             Canvas c(30, 30);
             const Shape round = disc(15, 15, 15);
             c.fill(round, kAvatarGrey);
             c.fill(disc(15, 11.5, 5.5), kWhite);
             c.fill(both(round, ellipse(15, 28, 10, 8)), kWhite);
             return c;
         }},
        // The large avatar placeholder of the user centre and the profile editor (72 x 72 pt).
        {"cm_avatar_big",
         [] {
             Canvas c(72, 72);
             const Shape round = disc(36, 36, 36);
             c.fill(round, kAvatarGrey);
             c.fill(disc(36, 27.6, 13.2), kWhite);
             c.fill(both(round, ellipse(36, 67.2, 24, 19.2)), kWhite);
             return c;
         }},
        // The time line beside the user's published shows (4 x 8 pt, tiled): a dash of grey.
        {"my_videos_vline",
         [] {
             Canvas c(4, 8);
             c.fill(roundedRect(1, 0, 2, 5, 1), kGrey);
             return c;
         }},
        // The feed's record button (50 x 50 pt): a white ring around an orange disc.
        {"index_record",
         [] {
             Canvas c(50, 50);
             c.fill(disc(25, 25, 24), rgb(0, 0, 0, 0.25));
             c.fill(ring(25, 25, 19, 23), kWhite);
             c.fill(disc(25, 25, 15), kOrange);
             return c;
         }},
        // The feed rows' small white icons (12 x 12 pt): views (an eye), likes (a heart),
        // comments (a speech bubble) and the scenic area (a map pin).
        {"index_count_view",
         [] {
             Canvas c(12, 12);
             const Shape eye = both(disc(6, 12, 8.2), disc(6, 0, 8.2));
             c.fill(eye, kWhite);
             c.fill(disc(6, 6, 2.3), kGrey);
             c.fill(disc(6, 6, 1.1), kWhite);
             return c;
         }},
        {"index_count_like",
         [] {
             Canvas c(12, 12);
             c.fill(either(either(disc(3.6, 4.3, 2.8), disc(8.4, 4.3, 2.8)),
                           triangle(0.95, 5.3, 11.05, 5.3, 6, 10.8)),
                    kWhite);
             return c;
         }},
        {"index_count_comment",
         [] {
             Canvas c(12, 12);
             c.fill(either(roundedRect(0.5, 1, 11, 8, 2), triangle(2.5, 8, 6, 8, 2.5, 11.5)),
                    kWhite);
             return c;
         }},
        // The search field's magnifier (14 x 14 pt): a grey ring with a short handle.
        {"cm_search",
         [] {
             Canvas c(14, 14);
             c.fill(ring(6, 6, 3.8, 5.4), kGrey);
             c.fill(stroke({{9.6, 9.6}, {13, 13}}, 1.8), kGrey);
             return c;
         }},
        {"index_scenic",
         [] {
             Canvas c(12, 12);
             c.fill(either(disc(6, 4.6, 4), triangle(2.35, 6.2, 9.65, 6.2, 6, 11.6)), kWhite);
             c.fill(disc(6, 4.6, 1.6), kOrange);
             return c;
         }},
        // The clip strip's markers: play over the selected clip's cover (24 x 24 pt), a white
        // cross on a red disc to remove a clip in edit mode (20 x 20 pt).
        {"vd_play",
         [] {
             Canvas c(24, 24);
             c.fill(disc(12, 12, 11), rgb(0, 0, 0, 0.45));
             c.fill(triangle(9, 6.5, 9, 17.5, 18, 12), kWhite);
             return c;
         }},
        {"vd_delete",
         [] {
             Canvas c(20, 20);
             c.fill(disc(10, 10, 9), rgb(230, 60, 50));
             c.fill(stroke({{6, 6}, {14, 14}}, 2), kWhite);
             c.fill(stroke({{14, 6}, {6, 14}}, 2), kWhite);
             return c;
         }},
        // The photo picker: an empty album's placeholder (a grey picture frame), and the tick
        // mark of a grid item, a hollow white ring unticked and a green disc with a white hook
        // ticked (both 30 x 30 pt; the grid draws them at a quarter of an item).
        {"iw_none",
         [] {
             Canvas c(40, 40);
             c.fill(roundedRect(0, 0, 40, 40, 4), rgb(232, 232, 232));
             c.fill(
                 both(roundedRect(8, 10, 24, 20, 2),
                      [](double x, double y) { return !(x > 10 && x < 30 && y > 12 && y < 28); }),
                 kLightGrey);
             c.fill(triangle(11, 27, 18, 18, 24, 27), kLightGrey);
             c.fill(disc(25, 16, 2.5), kLightGrey);
             return c;
         }},
        {"iw_unselected",
         [] {
             Canvas c(30, 30);
             c.fill(ring(15, 15, 11.5, 13.5), kWhite);
             return c;
         }},
        {"iw_selected",
         [] {
             Canvas c(30, 30);
             c.fill(disc(15, 15, 13.5), rgb(9, 187, 7));
             c.fill(stroke({{8.5, 15.5}, {13, 20}, {21.5, 10.5}}, 2.6), kWhite);
             return c;
         }},
        // The travel-note editor: the add-photo tile (a grey plus in a dashed-looking frame)
        // and the play mark over the selected clip (24 x 24 pt).
        {"tr_add",
         [] {
             Canvas c(60, 60);
             c.fill(roundedRect(0, 0, 60, 60, 6), rgb(255, 255, 255, 0.85));
             c.fill(both(roundedRect(1, 1, 58, 58, 6),
                         [](double x, double y) { return !(x > 3 && x < 57 && y > 3 && y < 57); }),
                    kLightGrey);
             c.fill(stroke({{30, 18}, {30, 42}}, 3), kGrey);
             c.fill(stroke({{18, 30}, {42, 30}}, 3), kGrey);
             return c;
         }},
        {"video_play",
         [] {
             Canvas c(24, 24);
             c.fill(disc(12, 12, 11), rgb(0, 0, 0, 0.45));
             c.fill(triangle(9, 6.5, 9, 17.5, 18, 12), kWhite);
             return c;
         }},
        // The footprint's back item (22 x 22 pt): a white chevron on a shaded disc, readable on
        // any bar.
        {"cm_back",
         [] {
             Canvas c(22, 22);
             c.fill(disc(11, 11, 10.5), rgb(0, 0, 0, 0.3));
             c.fill(stroke({{13.5, 5.5}, {7.5, 11}, {13.5, 16.5}}, 2.2), kWhite);
             return c;
         }},
        // The footprint's time-line button (45 x 45 pt): a white calendar on an orange disc.
        {"tr_calender",
         [] {
             Canvas c(45, 45);
             c.fill(disc(22.5, 22.5, 22), rgb(0, 0, 0, 0.15));
             c.fill(disc(22.5, 22, 20.5), kOrange);
             c.fill(roundedRect(12, 14, 21, 18, 2.5), kWhite);
             c.fill(roundedRect(12, 14, 21, 5, 2), rgb(255, 220, 180));
             c.fill(stroke({{17, 11.5}, {17, 16}}, 2), kWhite);
             c.fill(stroke({{28, 11.5}, {28, 16}}, 2), kWhite);
             for (int row = 0; row < 2; ++row)
                 for (int col = 0; col < 3; ++col)
                     c.fill(disc(16.5 + 6 * col, 23.5 + 5 * row, 1.4), kOrange);
             return c;
         }},
        // A pin of the clustered map (44 x 54.39 pt): an orange disc holding the round cover
        // (39 pt across at (2.7, 2)) with its point below, where the stop is.
        {"tr_nail",
         [] {
             Canvas c(44, 44.0 * 89 / 72);
             const double h = 44.0 * 89 / 72;
             c.fill(either(disc(22.2, 21.5, 21.8), triangle(9, 36, 35.4, 36, 22.2, h - 0.5)),
                    kOrange);
             c.fill(disc(22.2, 21.5, 20.3), kWhite);
             return c;
         }},
        // The play sign on each cover of the map's strip (20 x 20 pt).
        {"tld_play",
         [] {
             Canvas c(20, 20);
             c.fill(disc(10, 10, 9.5), rgb(0, 0, 0, 0.45));
             c.fill(ring(10, 10, 8.3, 9.5), kWhite);
             c.fill(triangle(8, 5.5, 8, 14.5, 15, 10), kWhite);
             return c;
         }},
        // The play sign over a footprint stop's player (60 x 60 pt).
        {"jvd_play",
         [] {
             Canvas c(60, 60);
             c.fill(disc(30, 30, 29), rgb(0, 0, 0, 0.4));
             c.fill(ring(30, 30, 26, 29), kWhite);
             c.fill(triangle(24, 17, 24, 43, 44, 30), kWhite);
             return c;
         }},
        // The close button of a footprint stop's player (50 x 50 pt): a white cross on a shaded
        // disc.
        {"cm_close",
         [] {
             Canvas c(50, 50);
             c.fill(disc(25, 25, 13), rgb(0, 0, 0, 0.45));
             c.fill(stroke({{20, 20}, {30, 30}}, 2.2), kWhite);
             c.fill(stroke({{30, 20}, {20, 30}}, 2.2), kWhite);
             return c;
         }},
        // The line joining the numbers of the footprint's time line (3 x 64 pt).
        {"tr_line",
         [] {
             Canvas c(3, 64);
             c.fill(roundedRect(0.5, 0, 2, 64, 1), rgb(40, 180, 112));
             return c;
         }},
        // The show detail's like control (22 x 22 pt): a grey outlined heart, filled red once
        // liked; and its comment count's mark, a grey outlined speech bubble.
        {"detail_like",
         [] {
             Canvas c(22, 22);
             c.fill(without(heart(1, 1.5, 20), heart(3, 3.4, 16)), kMidGrey);
             return c;
         }},
        {"detail_like_selected",
         [] {
             Canvas c(22, 22);
             c.fill(heart(1, 1.5, 20), kLikeRed);
             return c;
         }},
        {"detail_comment",
         [] {
             Canvas c(22, 22);
             c.fill(without(bubble(1, 1.5, 20), bubble(2.8, 3.2, 16.4)), kMidGrey);
             return c;
         }},
        // A comment's useful mark (20 x 20 pt): a thumb up, grey, orange once marked.
        {"cmnt_useful",
         [] {
             Canvas c(20, 20);
             const Shape thumb =
                 either(either(roundedRect(7, 8, 10.5, 10, 2), stroke({{9, 9}, {11.5, 2.5}}, 3.4)),
                        roundedRect(2, 9, 3.5, 9, 1));
             c.fill(thumb, kMidGrey);
             return c;
         }},
        {"cmnt_useful_selected",
         [] {
             Canvas c(20, 20);
             const Shape thumb =
                 either(either(roundedRect(7, 8, 10.5, 10, 2), stroke({{9, 9}, {11.5, 2.5}}, 3.4)),
                        roundedRect(2, 9, 3.5, 9, 1));
             c.fill(thumb, kOrange);
             return c;
         }},
        // The clip choice's check marks on a cover and beside a day (22 x 22 pt): a white ring
        // on a shaded disc, readable on a picture and on white alike, and an orange disc with a
        // white hook once chosen.
        {"vd_check",
         [] {
             Canvas c(22, 22);
             c.fill(disc(11, 11, 10), rgb(0, 0, 0, 0.25));
             c.fill(ring(11, 11, 8.2, 10), kWhite);
             return c;
         }},
        {"vd_check_selected",
         [] {
             Canvas c(22, 22);
             c.fill(disc(11, 11, 10), kOrange);
             c.fill(stroke({{6.2, 11.4}, {9.6, 14.8}, {15.8, 7.6}}, 2.2), kWhite);
             return c;
         }},
        // The recording screen's record button (80 x 80 pt): a thick white ring round the
        // button's own colour.
        {"vr_record",
         [] {
             Canvas c(80, 80);
             c.fill(ring(40, 40, 33, 39), kWhite);
             return c;
         }},
        // The share panel's targets (48 x 48 pt), each a disc in its network's colour with a
        // white sign: two chat bubbles, a shutter, an eye, a star and a round head.
        {"share_wechat",
         [] {
             Canvas c(48, 48);
             c.fill(disc(24, 24, 23.5), rgb(7, 193, 96));
             c.fill(either(ellipse(20, 21, 10, 8.5), triangle(13, 26, 18, 28, 12, 33)), kWhite);
             c.fill(either(ellipse(30, 29, 8.5, 7), triangle(34, 33, 38, 31, 37, 37)),
                    rgb(7, 193, 96));
             c.fill(either(ellipse(30, 29, 7.2, 5.8), triangle(34, 32.5, 37, 31, 36.4, 35.6)),
                    kWhite);
             c.fill(disc(16.5, 19, 1.5), rgb(7, 193, 96));
             c.fill(disc(23.5, 19, 1.5), rgb(7, 193, 96));
             return c;
         }},
        {"share_moments",
         [] {
             Canvas c(48, 48);
             c.fill(disc(24, 24, 23.5), rgb(255, 255, 255));
             const Colour petals[] = {rgb(250, 80, 70),  rgb(255, 190, 40), rgb(80, 200, 90),
                                      rgb(60, 150, 240), rgb(160, 90, 220), rgb(255, 120, 40)};
             for (int i = 0; i < 6; ++i) {
                 const double a = i * M_PI / 3;
                 c.fill(ellipse(24 + 8 * std::cos(a), 24 + 8 * std::sin(a), 7, 7), petals[i]);
             }
             c.fill(disc(24, 24, 5.5), kWhite);
             c.fill(ring(24, 24, 22.5, 23.5), kLightGrey);
             return c;
         }},
        {"share_weibo",
         [] {
             Canvas c(48, 48);
             c.fill(disc(24, 24, 23.5), rgb(230, 22, 45));
             c.fill(ellipse(22, 27, 13, 9.5), kWhite);
             c.fill(ellipse(21, 28, 6, 4.5), rgb(30, 30, 30));
             c.fill(disc(19.5, 29, 1.6), kWhite);
             c.fill(stroke({{29, 13}, {34.5, 14.5}, {36, 20}}, 2.2), rgb(255, 200, 40));
             return c;
         }},
        {"share_qzone",
         [] {
             Canvas c(48, 48);
             c.fill(disc(24, 24, 23.5), rgb(255, 190, 0));
             // A five-pointed star from its ten corners, as triangles about the centre.
             std::vector<std::pair<double, double>> corners;
             for (int i = 0; i < 10; ++i) {
                 const double a = -M_PI / 2 + i * M_PI / 5;
                 const double r = i % 2 ? 6.5 : 15.5;
                 corners.push_back({24 + r * std::cos(a), 25 + r * std::sin(a)});
             }
             for (int i = 0; i < 10; ++i) {
                 const auto& p = corners[i];
                 const auto& q = corners[(i + 1) % 10];
                 c.fill(triangle(24, 25, p.first, p.second, q.first, q.second), kWhite);
             }
             return c;
         }},
        {"share_qq",
         [] {
             Canvas c(48, 48);
             c.fill(disc(24, 24, 23.5), rgb(18, 183, 245));
             c.fill(ellipse(24, 27, 10, 12.5), rgb(30, 30, 30));
             c.fill(ellipse(24, 31, 7, 8), kWhite);
             c.fill(disc(20.5, 21, 2.2), kWhite);
             c.fill(disc(27.5, 21, 2.2), kWhite);
             c.fill(ellipse(24, 26, 5, 1.8), rgb(255, 190, 0));
             c.fill(ellipse(24, 40, 8, 2.2), rgb(255, 190, 0));
             return c;
         }},
        // Shown until a cover or a stop's picture arrives (60 x 60 pt): a grey frame with hills
        // and a sun.
        {"video_placeholdImage",
         [] {
             Canvas c(60, 60);
             c.fill(roundedRect(0, 0, 60, 60, 0), rgb(226, 226, 226));
             c.fill(disc(40, 21, 6), kWhite);
             c.fill(triangle(8, 48, 24, 26, 38, 48), rgb(200, 200, 200));
             c.fill(triangle(26, 48, 40, 32, 54, 48), rgb(188, 188, 188));
             return c;
         }},
    };
    return all;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_images <folder> <name>...\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::set<std::string> asked;
    for (int i = 2; i < argc; ++i)
        asked.insert(argv[i]);

    const auto& all = drawings();
    bool ok = true;
    for (const std::string& name : asked) {
        if (!all.count(name)) {
            std::fprintf(stderr, "make_images: no drawing for \"%s\"\n", name.c_str());
            ok = false;
        }
    }
    for (const auto& [name, draw] : all) {
        if (!asked.count(name)) {
            std::fprintf(stderr, "make_images: \"%s\" is drawn but not listed by the build\n",
                         name.c_str());
            ok = false;
        }
    }
    if (!ok) return 1;

    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "make_images: cannot make %s: %s\n", folder.c_str(),
                     error.message().c_str());
        return 1;
    }
    for (const std::string& name : asked) {
        if (!all.at(name)().writePng(folder / (name + ".png"))) return 1;
    }
    return 0;
}
