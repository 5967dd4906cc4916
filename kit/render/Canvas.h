#pragma once
#include <cairo.h>

#include <memory>
#include <optional>
#include <string_view>

#include "kit/graphics/Color.h"
#include "kit/graphics/Geometry.h"
#include "kit/image/Image.h"
#include "kit/ui/Font.h"
#include "kit/ui/Label.h"
#include "kit/ui/View.h"

namespace kit {

class Renderer;

// Where a view kind's drawing routine draws: a Cairo context whose user space is the view's own
// bounds coordinates (in points; the picture's scale is already applied), plus the few drawing
// steps every kind shares. Text goes through the same Pango layouts the text metrics measure.
class Canvas {
public:
    Canvas(cairo_t* cr, Renderer& renderer) : cr_(cr), renderer_(renderer) {}

    cairo_t* cairo() const { return cr_; }

    // A colour (pattern colours tile their named image) over a rectangle, its corners rounded.
    void fill(const Rect& rect, const Color& color, double cornerRadius = 0);
    // A line of the width just inside the rectangle's edge.
    void stroke(const Rect& rect, const Color& color, double width, double cornerRadius = 0);
    void fillEllipse(const Rect& rect, const Color& color);

    // The image as shown (orientation applied) stretched over rect.
    void drawImage(const std::shared_ptr<const Image>& image, const Rect& rect);
    // The image placed in bounds the way an image view's content mode places it (aspect fill
    // overflows the bounds; clipping is the view's).
    void drawImage(const std::shared_ptr<const Image>& image, const Rect& bounds, ContentMode mode);
    static Rect placement(Size image, const Rect& bounds, ContentMode mode);

    struct TextStyle {
        Font font;
        Color color = Color::black();
        TextAlignment alignment = TextAlignment::natural;
        int numberOfLines = 1;  // 0: as many as there are
    };
    // The text broken into lines as the text metrics break it in box's width (one line when
    // numberOfLines is 1), each line Font::lineHeight() high; the last line shown ends in "…"
    // when text is left over or it is wider than the box. The block of lines is centred
    // vertically in box when centred, else starts at its top. Nothing is clipped.
    void drawText(std::string_view utf8, const TextStyle& style, const Rect& box,
                  bool centredVertically = true);

    // What has been drawn under rect so far, blurred in place (a gaussian of the radius, in
    // points). Inside a view with alpha or a mask only what that view has drawn is blurred.
    void blurBackdrop(const Rect& rect, double radius);
    // The same for a view that blurs whatever lies behind it: inside a view with alpha it first
    // takes in what the window holds under rect, so the view's alpha says how much of the blur
    // shows over the sharp picture.
    void blurBehind(const Rect& rect, double radius);

    // A view that is not in the tree (a bar's title view, a HUD's custom view) drawn with its
    // frame in this canvas's coordinates, through the same routines as the tree.
    void drawView(const View& view);

private:
    cairo_t* cr_;
    Renderer& renderer_;
};

// Cairo takes a transform in its own layout.
cairo_matrix_t cairoMatrix(const AffineTransform& t);
void setSourceColor(cairo_t* cr, const Color& color);
void roundedRectPath(cairo_t* cr, const Rect& rect, double radius);

}  // namespace kit
