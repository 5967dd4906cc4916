#include "peer/demo/DemoMedia.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "kit/image/BitmapContext.h"
#include "kit/image/Image.h"
#include "kit/image/JpegCodec.h"
#include "kit/media/FrameGrabber.h"
#include "kit/media/MovieWriter.h"
#include "kit/media/Mp3Encoder.h"

namespace jvpeer {
namespace {

// Channels run 0 to 1; every colour that reaches drawScene's byte conversion stays in that range,
// because mix blends in-range colours and shade clamps.
struct Rgb {
    double r, g, b;
};

// t is clamped, so drawScene's v / horizon past 1 holds skyLow below the horizon; v = 0.275 with
// horizon 0.55 gives t = 0.5, halfway between the two colours.
Rgb mix(Rgb a, Rgb b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Factors above 1 brighten, and the clamp keeps each channel at or below 1.
Rgb shade(Rgb c, double f) {
    return {std::clamp(c.r * f, 0.0, 1.0), std::clamp(c.g * f, 0.0, 1.0),
            std::clamp(c.b * f, 0.0, 1.0)};
}

// The palette and shapes of one clip: a sky, a sun, a ridge of hills or peaks, and per scene
// its own foreground (water, pillars, a palace wall, rows of roofs).
struct Look {
    // Vertical positions are fractions of the frame height and sunX is a fraction of its width, as
    // drawScene compares them with its pixel-centre u and v.
    Rgb skyTop, skyLow, sun, ridge, ground, water;
    double horizon;    // 0 top .. 1 bottom
    double ridgeHigh;  // how far the ridge rises above the horizon
    double ridgeWave;  // waves across the frame
    bool jagged;       // peaks rather than round hills
    double waterLine;  // where water starts; > 1: none
    double sunX, sunY;
};

Look lookFor(DemoMedia::Scene scene, int variant) {
    // Three lights: morning, noon and dusk, picked by the variant.
    static const Rgb kSkyTop[] = {{0.55, 0.70, 0.92}, {0.25, 0.50, 0.90}, {0.35, 0.25, 0.55}};
    static const Rgb kSkyLow[] = {{0.95, 0.85, 0.75}, {0.75, 0.88, 0.98}, {0.98, 0.60, 0.35}};
    // For variant 10, light is 1 (noon), v is 3/7, sunX is 0.15 + 0.3 = 0.45, sunY is 0.22 and
    // ridgeWave is about 3.29.
    int light = variant % 3;
    double v = (variant % 7) / 7.0;
    // Values follow the field order; waterLine 2.0 stays above any v, so scenes that keep it draw
    // no water.
    Look l{kSkyTop[light],
           kSkyLow[light],
           {1.0, 0.95, 0.75},
           {0.35, 0.45, 0.40},
           {0.30, 0.45, 0.25},
           {0.30, 0.55, 0.70},
           0.55,
           0.20,
           2.0 + v * 3,
           false,
           2.0,
           0.15 + v * 0.7,
           0.12 + 0.1 * light};
    // Each scene overrides only the defaults it needs.
    switch (scene) {
        case DemoMedia::Scene::Lake:
            l.ridge = {0.40 + v * 0.1, 0.52, 0.45};
            l.ridgeHigh = 0.10;
            l.waterLine = 0.55;
            l.water = {0.35, 0.58 + v * 0.1, 0.65};
            break;
        case DemoMedia::Scene::Peaks:
            l.ridge = {0.38, 0.40, 0.42 + v * 0.1};
            l.ridgeHigh = 0.45;
            l.jagged = true;
            l.horizon = 0.75;
            l.ground = {0.25, 0.35, 0.25};
            break;
        case DemoMedia::Scene::Pools:
            l.ridge = {0.25, 0.45 + v * 0.1, 0.30};
            l.ridgeHigh = 0.25;
            l.waterLine = 0.62;
            l.water = {0.10, 0.70, 0.75 - v * 0.1};
            break;
        case DemoMedia::Scene::Palace:
            l.ridge = {0.90, 0.72, 0.20};  // the roof line
            l.ground = {0.70, 0.15 + v * 0.05, 0.12};
            l.ridgeHigh = 0.06;
            l.ridgeWave = 1;
            l.horizon = 0.45;
            break;
        case DemoMedia::Scene::Pillars:
            l.ridge = {0.40, 0.48, 0.40};
            l.ground = {0.30 + v * 0.1, 0.38, 0.30};
            l.ridgeHigh = 0.15;
            l.horizon = 0.70;
            break;
        case DemoMedia::Scene::OldTown:
            l.ridge = {0.45, 0.55, 0.45};
            l.ground = {0.22, 0.22, 0.26 + v * 0.1};
            l.ridgeHigh = 0.12;
            l.horizon = 0.40;
            l.waterLine = 0.88;
            l.water = {0.30, 0.45, 0.50};
            break;
    }
    return l;
}

// Layers are painted in order, each overwriting the last where it applies: sky, sun, clouds,
// ridge, ground, scene foreground, then water.
kit::RgbaFrame drawScene(DemoMedia::Scene scene, int variant, int w, int h, double t) {
    Look l = lookFor(scene, variant);
    kit::RgbaFrame f;
    f.width = w;
    f.height = h;
    // The size_t cast makes the multiplication by h and 4 happen in size_t rather than int.
    f.pixels.resize(static_cast<size_t>(w) * h * 4);
    double phase = variant * 1.7;
    // The sun drifts five percent of the width across the clip.
    double sunX = l.sunX + 0.05 * t, sunY = l.sunY;
    for (int y = 0; y < h; ++y) {
        double v = (y + 0.5) / h;
        for (int x = 0; x < w; ++x) {
            double u = (x + 0.5) / w;
            Rgb c = mix(l.skyTop, l.skyLow, v / l.horizon);
            // Scaling dx by w / h keeps the sun round in a wide frame; the 0.006 bound gives it a
            // radius of about 0.077 of the height.
            double dx = (u - sunX) * w / h, dy = v - sunY;
            if (dx * dx + dy * dy < 0.006) c = l.sun;
            // Clouds drift with time.
            double cloud = std::sin((u + t * 0.15) * 9 + phase) * std::sin(v * 30 + phase);
            // Clouds stay in the upper sixty percent of the sky.
            if (v < l.horizon * 0.6 && cloud > 0.85) c = mix(c, {1, 1, 1}, 0.6);
            double wave = std::sin(u * l.ridgeWave * 6.283 + phase);
            // 1 - |sin| peaks sharply where sin crosses zero; raising it to 0.4 widens the peaks.
            // Round hills map sin into 0..1.
            double rise = l.jagged ? 1 - std::abs(wave) : 0.5 + 0.5 * wave;
            if (l.jagged) rise = std::pow(rise, 0.4);
            // With horizon 0.55, ridgeHigh 0.20 and rise 1, the ridge top sits at 0.35.
            double ridgeTop = l.horizon - l.ridgeHigh * rise;
            if (v > ridgeTop) c = shade(l.ridge, 0.8 + 0.4 * (v - ridgeTop));
            if (v > l.horizon) c = shade(l.ground, 1.1 - 0.4 * (v - l.horizon));
            switch (scene) {
                case DemoMedia::Scene::Pillars: {
                    // Stone pillars rising from the forest.
                    double band = std::fmod(u * 7 + variant * 0.3, 1.0);
                    double top = 0.25 + 0.2 * std::abs(std::sin(std::floor(u * 7) * 2.1 + phase));
                    if (band > 0.3 && band < 0.6 && v > top) c = shade({0.55, 0.52, 0.45}, 1.2 - v);
                    break;
                }
                case DemoMedia::Scene::Palace: {
                    // A red wall under a golden roof, with dark doors.
                    if (v > l.horizon && v < l.horizon + 0.05) c = {0.85, 0.68, 0.18};
                    // Five doors across the lower wall, above the pale strip drawn from 0.92 down.
                    double door = std::fmod(u * 5, 1.0);
                    if (v > 0.72 && door > 0.4 && door < 0.6) c = {0.35, 0.08, 0.06};
                    if (v > 0.92) c = {0.75, 0.72, 0.68};
                    break;
                }
                case DemoMedia::Scene::OldTown: {
                    // Rows of grey-tiled roofs.
                    double row = std::fmod((v - l.horizon) * 6, 1.0);
                    double roof = std::abs(
                        std::fmod(u * 8 + std::floor((v - l.horizon) * 6) * 0.5, 1.0) - 0.5);
                    if (v > l.horizon && v < l.waterLine && row < 0.5 - roof)
                        c = {0.18, 0.20, 0.24};
                    break;
                }
                default:
                    break;
            }
            // Water comes last, covering everything below waterLine, with ripple bands that move
            // as t grows.
            if (v > l.waterLine) {
                c = shade(l.water, 1.1 - 0.5 * (v - l.waterLine));
                // Ripples move towards the viewer.
                if (std::sin(v * 90 - t * 12 + std::sin(u * 11 + phase) * 2) > 0.8)
                    c = mix(c, {1, 1, 1}, 0.35);
            }
            // Bytes are R, G, B, A with alpha always opaque.
            uint8_t* p = &f.pixels[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>(c.r * 255);
            p[1] = static_cast<uint8_t>(c.g * 255);
            p[2] = static_cast<uint8_t>(c.b * 255);
            p[3] = 255;
        }
    }
    return f;
}

// Quality 0.85; parent folders are made first, and a failed write throws.
void writeJpeg(const kit::Image& image, const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    if (!kit::JpegCodec::writeFile(image, file, 0.85))
        throw std::runtime_error("demo: cannot write " + file.string());
}

}  // namespace

void DemoMedia::writeClip(const std::filesystem::path& file, Scene scene, int variant, int width,
                          int height, int frames, int framesPerSecond) {
    // Frames go to a ".part.mp4" file beside the target and are renamed only on success, so the
    // target name never holds a half-written clip; on failure the part file is removed.
    std::filesystem::create_directories(file.parent_path());
    auto part = file;
    part += ".part.mp4";
    kit::MovieWriter::Options options;
    options.width = width;
    options.height = height;
    options.framesPerSecond = framesPerSecond;
    auto written = kit::writeMovie(part, options, frames, [&](int n) {
        // Frame n gets t = n / frames, so the last frame stops just short of 1; a single frame
        // uses t = 0.
        return drawScene(scene, variant, width, height, frames > 1 ? double(n) / frames : 0);
    });
    if (!written) {
        std::filesystem::remove(part);
        throw std::runtime_error("demo: cannot write " + file.string() + ": " +
                                 written.error().description);
    }
    std::filesystem::rename(part, file);
}

void DemoMedia::writeCover(const std::filesystem::path& clip, const std::filesystem::path& file,
                           int width, int height) {
    auto frame = kit::copyFirstFrame(clip);
    if (!frame || frame->empty())
        throw std::runtime_error("demo: no first frame in " + clip.string());
    kit::Image image(frame->width, frame->height);
    std::copy(frame->pixels.begin(), frame->pixels.end(), image.bytes().begin());
    kit::BitmapContext context(kit::Size{double(width), double(height)});
    // The larger scale fills the whole cover and crops the excess equally on both sides: a 640 x
    // 360 frame into 300 x 300 scales by 0.833 to 533 x 300 and is drawn at x = -117.
    double scale = std::max(double(width) / frame->width, double(height) / frame->height);
    double w = frame->width * scale, h = frame->height * scale;
    context.drawImage(image, kit::Rect((width - w) / 2, (height - h) / 2, w, h));
    writeJpeg(*context.makeImage(), file);
}

void DemoMedia::writeAvatar(const std::filesystem::path& file, int side, int variant) {
    static const uint32_t kGrounds[] = {0xF2A65A, 0x6CA6C1, 0x8FC17A, 0xD97A8A, 0xA58BD0, 0xE8C95B,
                                        0x5FB7A3, 0xC98E5B, 0x7A8FD9, 0xD96C5B, 0x9BB85E, 0x5B8DD9};
    double s = side;
    kit::BitmapContext context(kit::Size{s, s});
    // The collar takes the colour five entries on, a different list entry from the ground.
    context.fillRect(kit::Rect(0, 0, s, s), kit::Color::fromHex(kGrounds[variant % 12]));
    kit::Color figure = kit::Color::white(0.96);
    context.fillRect(kit::Rect(s * 0.35, s * 0.2, s * 0.3, s * 0.3), figure);   // head
    context.fillRect(kit::Rect(s * 0.2, s * 0.58, s * 0.6, s * 0.42), figure);  // shoulders
    context.fillRect(kit::Rect(s * 0.42, s * 0.58, s * 0.16, s * 0.12),         // collar
                     kit::Color::fromHex(kGrounds[(variant + 5) % 12]));
    writeJpeg(*context.makeImage(), file);
}

namespace {

// Samples per second for both tune formats.
constexpr int kTuneRate = 8000;

// A few notes of a scale, a quarter of a second each, fading as they go.
std::vector<int16_t> tuneSamples(int variant, double seconds) {
    static const double kScale[] = {261.63, 293.66, 329.63, 392.00, 440.00, 523.25};
    // seconds * 8000 rounded down, so 1.5 seconds gives 12000 samples.
    auto count = static_cast<uint32_t>(seconds * kTuneRate);
    std::vector<int16_t> out(count);
    for (uint32_t i = 0; i < count; ++i) {
        // 2000 samples make a quarter second per note; the variant shifts the first note by three.
        // For variant 1 at i = 4500: 4500 / 2000 = 2, plus 3 gives note 5.
        int note = static_cast<int>((i / (kTuneRate / 4) + variant * 3) % 6);
        double t = double(i) / kTuneRate;
        // Each note fades from full to 0.3 over its quarter second.
        double fade = 1.0 - std::fmod(t * 4, 1.0) * 0.7;
        // The peak of 9000 stays well inside the int16 range.
        out[i] = static_cast<int16_t>(std::sin(6.283185 * kScale[note] * t) * fade * 9000);
    }
    return out;
}

}  // namespace

// Builds a 44-byte little-endian WAV header before the samples; one second gives 8000 samples, a
// data size of 16000 and a RIFF size of 16036.
std::vector<uint8_t> DemoMedia::tune(int variant, double seconds) {
    auto samples = tuneSamples(variant, seconds);
    auto count = static_cast<uint32_t>(samples.size());
    std::vector<uint8_t> out;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto put16 = [&](uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    tag("RIFF");
    put32(36 + count * 2);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1);  // PCM
    put16(1);  // mono
    put32(kTuneRate);
    // Byte rate and block align for one 16-bit channel: two bytes per sample.
    put32(kTuneRate * 2);
    put16(2);
    put16(16);
    tag("data");
    put32(count * 2);
    for (int16_t sample : samples)
        put16(static_cast<uint16_t>(sample));
    return out;
}

std::vector<uint8_t> DemoMedia::tuneMp3(int variant, double seconds) {
    // Encodes at 32000 bits per second and returns an empty vector when the encoder gives no
    // result.
    auto bytes = kit::encodeMp3(tuneSamples(variant, seconds), kTuneRate, 32000);
    return bytes ? *bytes : std::vector<uint8_t>{};
}

}  // namespace jvpeer
