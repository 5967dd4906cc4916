/*
 * Draws each entry of kScenes as a 640x480 JPEG landscape and adds it to the shared photo library
 * with the scene's date, location and flags, putting the scenes marked inAlbum into one album.
 * IWFillDemoPhotos does nothing once the library holds any asset, so calling it again adds no
 * duplicates.
 */
#include "demo/IWDemoPhotos.h"

#include <cmath>

#include "kit/image/BitmapContext.h"
#include "kit/image/JpegCodec.h"
#include "kit/photos/PhotoLibrary.h"

namespace {

// sunX is the sun's centre as a fraction of the width; lat and lng are not used for screenshots.
struct Scene {
    kit::Color sky, hills, water;
    double sunX;
    double day;  // of June 2026
    double lat, lng;
    bool favorite, screenshot, inAlbum;
};

const Scene kScenes[] = {
    {kit::Color::fromRGB(250, 196, 140), kit::Color::fromRGB(84, 110, 90),
     kit::Color::fromRGB(70, 120, 150), 0.2, 1, 30.2590, 120.1388, false, false, true},
    {kit::Color::fromRGB(150, 200, 240), kit::Color::fromRGB(60, 120, 70),
     kit::Color::fromRGB(60, 140, 170), 0.7, 3, 30.2465, 120.1500, true, false, true},
    {kit::Color::fromRGB(120, 160, 220), kit::Color::fromRGB(90, 90, 110),
     kit::Color::fromRGB(40, 90, 140), 0.5, 5, 30.2380, 120.1460, false, false, true},
    {kit::Color::fromRGB(240, 150, 120), kit::Color::fromRGB(110, 80, 90),
     kit::Color::fromRGB(90, 80, 130), 0.85, 8, 30.2520, 120.1650, false, false, false},
    {kit::Color::fromRGB(235, 235, 235), kit::Color::fromRGB(200, 200, 200),
     kit::Color::fromRGB(180, 180, 180), 0.5, 9, 0, 0, false, true, false},
};

std::vector<uint8_t> draw(const Scene& s) {
    const double w = 640, h = 480;
    kit::BitmapContext c({w, h});
    c.fillRect({{0, 0}, {w, h}}, s.sky);
    // The sun, as a stack of thin bars making a disc.
    const double cx = w * s.sunX, cy = 120, r = 40;
    for (double y = -r; y <= r; y += 2) {
        // Half-width of the disc at height y: at y = -40 it is 0, at y = 0 it is 40, an 80-wide
        // bar; bars are 2 tall, stepping 2.
        const double half = std::sqrt(r * r - y * y);
        c.fillRect({{cx - half, cy + y}, {2 * half, 2}}, kit::Color::fromRGB(255, 236, 170));
    }
    for (double x = 0; x < w; x += 4) {
        // At x = 0 both sines are 0, so the top is 270 and the 4-wide bar reaches 60 down to the
        // waterline at 330.
        const double top = 270 - 50 * std::sin(x / w * 3 * M_PI) * std::sin(x / w * M_PI);
        c.fillRect({{x, top}, {4, 330 - top}}, s.hills);
    }
    c.fillRect({{0, 330}, {w, h - 330}}, s.water);
    // Ripples every 28 points from 350, shifted by fmod(7y, 200): at y = 350 that is 50, so the
    // bar starts at x = 110.
    for (double y = 350; y < h; y += 28)
        c.fillRect({{60 + std::fmod(y * 7, 200), y}, {180, 3}}, kit::Color::white(1, 0.35));
    // A failed encode gives an empty byte vector, which is still handed to addAsset.
    return kit::JpegCodec::encode(*c.makeImage(), 0.9).value_or(std::vector<uint8_t>{});
}

}  // namespace

void IWFillDemoPhotos() {
    auto& library = kit::PhotoLibrary::shared();
    // A library with any asset is left alone.
    if (library.fetchAssets().count() > 0) return;
    const std::string album = library.createAlbum("西湖");
    library.createFolder("旅行");
    // 2026-06-01 09:00 in Hangzhou, then the scene's day.
    constexpr double kJuneFirst = 1'780'275'600;
    for (const auto& s : kScenes) {
        kit::PhotoLibrary::NewAsset photo;
        photo.creationDate = kit::Date::fromTimeIntervalSince1970(kJuneFirst + (s.day - 1) * 86400);
        // Screenshots get no location, so the last scene's 0, 0 never reaches the library.
        if (!s.screenshot) photo.location = kit::PhotoLocation{s.lat, s.lng};
        photo.favorite = s.favorite;
        photo.screenshot = s.screenshot;
        if (s.inAlbum) photo.album = album;
        // A library that cannot keep one photo keeps none of the rest either; the picker shows
        // what is there.
        if (!library.addAsset(draw(s), photo)) return;
    }
}
