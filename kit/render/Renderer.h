#pragma once
#include <cairo.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "kit/image/Image.h"
#include "kit/ui/View.h"
#include "kit/ui/Window.h"

namespace kit {

class Canvas;

// Draws view trees the way the platform composites them, with Cairo, at a scale (pixels per
// point; 0 takes the screen's). Each kind of view draws its own content through ViewDrawing;
// the renderer does what all views share. Geometry and alpha are the model values (a picture
// taken mid-animation shows where the animation is going). Main thread only.
class Renderer {
public:
    static Renderer& shared();

    // The view's bounds: transparent where nothing covers them.
    std::shared_ptr<Image> render(const View& view, double scale = 0);
    // A window as the screen shows it: its view tree, the system's alerts and action sheets
    // over it, and the status bar on top.
    std::shared_ptr<Image> renderWindow(const Window& window, double scale = 0);
    // The same drawn into a Cairo context whose user space is the window's points.
    void drawWindow(const Window& window, cairo_t* cr);
    // renderWindow() as a PNG file; false when it cannot be written.
    bool writePng(const Window& window, const std::filesystem::path& file, double scale = 0);

    // For Canvas: one view (with its subviews) in the canvas's current coordinates, which are
    // its superview's bounds coordinates.
    void drawView(const View& view, Canvas& canvas);
    // The image as a Cairo surface, kept while the image lives, since images are not changed
    // once handed around.
    cairo_surface_t* surfaceFor(const std::shared_ptr<const Image>& image);

    ~Renderer();

private:
    Renderer() = default;
    void drawContent(const View& view, Canvas& canvas);
    std::shared_ptr<Image> draw(Size size, Point origin, double scale,
                                const std::function<void(Canvas&)>& body);
    void dropUnusedSurfaces();

    struct CachedSurface {
        std::weak_ptr<const Image> image;
        cairo_surface_t* surface = nullptr;
    };
    std::unordered_map<const Image*, CachedSurface> surfaces_;
};

}  // namespace kit
