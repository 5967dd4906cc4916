#pragma once
#include <memory>
#include <vector>

#include "kit/graphics/AffineTransform.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Geometry.h"
#include "kit/image/Image.h"

namespace kit {

// An offscreen canvas to draw into, like the platform's bitmap graphics context.
//
// Its user space starts as the canvas in points: with Origin::TopLeft (the view layer's way)
// y runs down from the top edge; with Origin::BottomLeft (a raw bitmap context's way) y runs up
// from the bottom edge. The current transform maps user space to device pixels and grows with
// concatCTM and friends, each new step acting on user coordinates first.
//
// A device pixel is painted when its centre falls inside the transformed shape (edges are not
// antialiased). Images are sampled bilinearly between pixel centres, edges clamped, and laid
// over what is there (source-over), weighted by the context's alpha. A Grey8 canvas has no
// alpha of its own: it starts black and every colour lands on it as its luma.
class BitmapContext {
public:
    enum class Origin { TopLeft, BottomLeft };

    // size × scale pixels, each side truncated to a whole number. A side that comes out below
    // one pixel (zero, negative or NaN size) gives an empty context that draws nothing and
    // whose image is empty. Starts transparent (RGBA8) or black (Grey8).
    explicit BitmapContext(Size size, double scale = 1.0, PixelFormat format = PixelFormat::RGBA8,
                           Origin origin = Origin::TopLeft);

    bool empty() const { return canvas_.empty(); }
    int pixelWidth() const { return canvas_.pixelWidth(); }
    int pixelHeight() const { return canvas_.pixelHeight(); }
    double scale() const { return canvas_.scale(); }
    Size size() const { return canvas_.size(); }  // points
    PixelFormat format() const { return canvas_.format(); }
    Origin origin() const { return origin_; }

    // User space to device pixels, the base scale and flip included.
    const AffineTransform& ctm() const { return state_.ctm; }
    void concatCTM(const AffineTransform& t);  // t acts first, then the current transform
    void translateCTM(double tx, double ty);
    void scaleCTM(double sx, double sy);
    void rotateCTM(double radians);
    // 0..1, multiplies everything drawn after it.
    void setAlpha(double alpha);
    double alpha() const { return state_.alpha; }
    // Transform and alpha, kept on a stack; a restore without a save does nothing.
    void saveGState();
    void restoreGState();

    // A pattern colour tiles its named image (nothing is drawn when the name loads nothing).
    void fillRect(const Rect& rect, const Color& color);
    // Covered pixels become transparent (black on a grey canvas), whatever the alpha.
    void clearRect(const Rect& rect);
    // The image as shown (its orientation applied) stretched over rect, its top-left corner at
    // the rect's origin in user space: upright on a TopLeft canvas.
    void drawImage(const Image& image, const Rect& rect);
    void drawImage(const Image& image, Point at);  // at its size in points
    // The stored pixels, orientation ignored, stretched over rect with the first row along the
    // rect's far y edge (origin.y + height), as a raw bitmap context places them: upright on a
    // BottomLeft canvas, upside down on a TopLeft one unless the transform flips it back.
    void drawBitmap(const Image& image, const Rect& rect);

    // What has been drawn: a new image at the context's scale, orientation Up.
    std::shared_ptr<Image> makeImage() const;
    const Image& pixels() const { return canvas_; }

private:
    struct State {
        AffineTransform ctm;
        double alpha = 1.0;
    };
    void paintImage(const Image& image, const Rect& rect, const AffineTransform& userToStored,
                    double alpha);

    Image canvas_;
    Origin origin_;
    State state_;
    std::vector<State> saved_;
};

}  // namespace kit
