/*
 * Draws a map view with no tiles. It fills the bounds with a land colour, then draws meridians and
 * parallels at a round degree step labelled with their value, and the scale bar when the view
 * shows one. Every position comes from the MapView's own point and coordinate conversions. The
 * bar's length comes from the mercator world size at the map's zoom level.
 */
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "kit/map/MapView.h"
#include "kit/render/BuiltInDrawings.h"
#include "kit/render/Canvas.h"
#include "kit/render/ViewDrawing.h"

namespace kit {

namespace {

// No tiles are loaded here: the map draws plain land with a grid of meridians and parallels
// labelled in degrees, and its scale bar, so a picture still tells where and how large it is.
const Color kLand = Color::fromRGB(236, 232, 223);
const Color kGrid = Color::fromRGB(212, 205, 192);
const Color kInk = Color::fromRGB(120, 112, 100);
constexpr double kMinGridSpacing = 90;  // points between grid lines, at least
constexpr double kEarthRadius = 6378137;

// Returns the first listed step whose spacing reaches 90 points. At 0.01 degrees per point, 0.5°
// gives 50 points and 1° gives 100, so 1° is chosen; beyond the list, 90°.
double gridStep(double degreesPerPoint) {
    static const double steps[] = {0.0001, 0.0002, 0.0005, 0.001, 0.002, 0.005, 0.01,
                                   0.02,   0.05,   0.1,    0.2,   0.5,   1,     2,
                                   5,      10,     20,     30,    45,    90};
    for (double s : steps)
        if (s / degreesPerPoint >= kMinGridSpacing) return s;
    return 90;
}

std::string degrees(double value, bool latitude, double step) {
    // Enough decimals to show the step: 0.05 gives ceil(1.30) = 2. The 1e-9 keeps 0.1 at one
    // decimal despite rounding in log10. The magnitude is printed with N/S or E/W, and zero counts
    // as N or E.
    int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    const char* hemisphere = latitude ? (value >= 0 ? "N" : "S") : (value >= 0 ? "E" : "W");
    char text[32];
    std::snprintf(text, sizeof text, "%.*f°%s", decimals, std::fabs(value), hemisphere);
    return text;
}

void line(Canvas& canvas, Point from, Point to, const Color& color, double width) {
    cairo_t* cr = canvas.cairo();
    cairo_save(cr);
    setSourceColor(cr, color);
    cairo_set_line_width(cr, width);
    cairo_move_to(cr, from.x, from.y);
    cairo_line_to(cr, to.x, to.y);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void drawGrid(const MapView& map, Canvas& canvas) {
    const Rect b = map.bounds();
    const Coordinate2D nw = map.convertPoint({b.minX(), b.minY()}, &map);
    const Coordinate2D se = map.convertPoint({b.maxX(), b.maxY()}, &map);
    const Canvas::TextStyle label{Font::systemFont(9), kInk, TextAlignment::left, 1};

    // Lines start at the first multiple of the step at or east of the west edge; with a west edge
    // of 10.3 and a 1° step, the first meridian is 11°.
    const double lngStep = gridStep((se.longitude - nw.longitude) / b.width());
    for (double lng = std::ceil(nw.longitude / lngStep) * lngStep; lng < se.longitude;
         lng += lngStep) {
        // Each meridian's x comes from a point at the map's centre latitude, and the line is drawn
        // straight down the view.
        double x = map.convertCoordinate({map.centerCoordinate().latitude, lng}, &map).x;
        line(canvas, {x, b.minY()}, {x, b.maxY()}, kGrid, 1);
        canvas.drawText(degrees(lng, false, lngStep), label, {x + 3, b.maxY() - 14, 80, 12}, false);
    }
    const double latStep = gridStep((nw.latitude - se.latitude) / b.height());
    // Parallels likewise start at the first multiple at or north of the south edge.
    for (double lat = std::ceil(se.latitude / latStep) * latStep; lat < nw.latitude;
         lat += latStep) {
        double y = map.convertCoordinate({lat, map.centerCoordinate().longitude}, &map).y;
        line(canvas, {b.minX(), y}, {b.maxX(), y}, kGrid, 1);
        canvas.drawText(degrees(lat, true, latStep), label, {b.minX() + 3, y + 2, 80, 12}, false);
    }
}

void drawScaleBar(const MapView& map, Canvas& canvas) {
    const double lat = map.centerCoordinate().latitude * std::numbers::pi / 180;
    // Metres per point is the circumference shrunk by cos(latitude), divided by the world size at
    // this zoom.
    const double metresPerPoint =
        std::cos(lat) * 2 * std::numbers::pi * kEarthRadius / mercator::worldSize(map.zoomLevel());
    double metres = 1;
    // Tries 1, 2 and 5 times each power of ten, keeping the largest that fits in 80 points; the
    // decade loop ends once ten times the candidate passes 200 points. At 3 metres per point, the
    // bar is 50 m, 16.7 points long, and metres stays 1 when nothing fits.
    for (double candidate = 1; candidate * 10 / metresPerPoint <= 200; candidate *= 10) {
        for (double m : {1.0, 2.0, 5.0})
            if (candidate * m / metresPerPoint <= 80) metres = candidate * m;
    }
    const double length = metres / metresPerPoint;
    const Point at = map.mapScaleBarPosition();
    // The bar lies 12 points below the position, with end ticks from 7 to 13, and the label sits
    // above it.
    line(canvas, {at.x, at.y + 12}, {at.x + length, at.y + 12}, kInk, 2);
    line(canvas, {at.x, at.y + 7}, {at.x, at.y + 13}, kInk, 1.5);
    line(canvas, {at.x + length, at.y + 7}, {at.x + length, at.y + 13}, kInk, 1.5);
    char text[32];
    // From 1000 m up the length is printed in kilometres with %g, so 2000 shows as 2.
    if (metres >= 1000) {
        std::snprintf(text, sizeof text, "%g 公里", metres / 1000);
    } else {
        std::snprintf(text, sizeof text, "%g 米", metres);
    }
    canvas.drawText(text, {Font::systemFont(10), kInk, TextAlignment::left, 1},
                    {at.x, at.y - 4, 120, 12}, false);
}

}  // namespace

void addMapViewDrawing(ViewDrawing& drawing) {
    drawing.add<MapView>([](const MapView& map, Canvas& canvas) {
        canvas.fill(map.bounds(), kLand);
        drawGrid(map, canvas);
        if (map.showsScaleBar()) drawScaleBar(map, canvas);
    });
}

}  // namespace kit
