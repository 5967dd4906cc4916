#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "kit/image/Image.h"
#include "kit/image/PngCodec.h"
#include "kit/map/MapView.h"
#include "kit/render/Canvas.h"
#include "kit/render/Renderer.h"
#include "kit/render/ViewDrawing.h"
#include "kit/testing/AppTest.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/Button.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/GradientLayer.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextMetrics.h"
#include "kit/ui/TextView.h"
#include "kit/ui/VisualEffectView.h"
#include "kit/ui/Window.h"

namespace {

using kit::Color;
using kit::Font;
using kit::Image;
using kit::Rect;
using kit::Rgba8;
using kit::View;

class RenderTest : public kit::testing::AppTest {
protected:
    // Pictures at one pixel per point unless a test says otherwise: a pixel is a point.
    std::shared_ptr<Image> render(const View& view, double scale = 1) {
        return kit::Renderer::shared().render(view, scale);
    }
};

// Pixels of the picture inside a rectangle of pixels that pass the test.
int count(const Image& image, Rect r, const std::function<bool(Rgba8)>& test) {
    int n = 0;
    for (int y = int(r.origin.y); y < int(r.maxY()); ++y)
        for (int x = int(r.origin.x); x < int(r.maxX()); ++x)
            if (x >= 0 && y >= 0 && x < image.pixelWidth() && y < image.pixelHeight() &&
                test(image.pixel(x, y)))
                ++n;
    return n;
}
bool inked(Rgba8 p) {
    return p.a > 0;
}
bool near(Rgba8 p, Rgba8 want, int tolerance = 2) {
    return std::abs(p.r - want.r) <= tolerance && std::abs(p.g - want.g) <= tolerance &&
           std::abs(p.b - want.b) <= tolerance && std::abs(p.a - want.a) <= tolerance;
}

std::shared_ptr<View> canvasView(double w, double h) {
    return std::make_shared<View>(Rect{0, 0, w, h});
}

std::shared_ptr<Image> solid(int w, int h, Rgba8 colour, double scale = 1) {
    auto image = std::make_shared<Image>(w, h, kit::PixelFormat::RGBA8, scale);
    image->fill(colour);
    return image;
}

TEST_F(RenderTest, ALabelsInkLiesInsideItsFrameInItsColour) {
    struct Case {
        const char* name;
        std::string text;
        Font font;
        kit::TextAlignment alignment;
        int lines;
    };
    const Case cases[] = {
        {"latin", "Hello, world", Font::systemFont(17), kit::TextAlignment::left, 1},
        {"chinese, bold, centred", "清晨的断桥", Font::boldSystemFont(15),
         kit::TextAlignment::center, 1},
        {"two lines, right", "清晨的断桥，薄雾还没散，湖面安静得像一面镜子。", Font::systemFont(15),
         kit::TextAlignment::right, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = canvasView(300, 100);
        auto label = std::make_shared<kit::Label>(Rect{40, 20, 200, 60});
        label->setText(c.text);
        label->setFont(c.font);
        label->setTextAlignment(c.alignment);
        label->setNumberOfLines(c.lines);
        label->setTextColor(Color::fromHex(0xCC2200));
        root->addSubview(label);
        auto shot = render(*root);
        const int inside = count(*shot, label->frame(), inked);
        EXPECT_GT(inside, 100);
        EXPECT_EQ(count(*shot, {0, 0, 300, 100}, inked), inside);  // nothing outside the frame
        // Solid strokes are the label's colour exactly; the edges are that colour, fainter.
        EXPECT_GT(count(*shot, label->frame(),
                        [](Rgba8 p) {
                            return near(p, {0xCC, 0x22, 0, 255});
                        }),
                  10);
        EXPECT_EQ(
            count(*shot, label->frame(),
                  [](Rgba8 p) {
                      return p.a >= 64 && !near({p.r, p.g, p.b, 255}, {0xCC, 0x22, 0, 255}, 4);
                  }),
            0);
    }
}

TEST_F(RenderTest, ChineseTextDrawsAndAnEmptyTextDoesNot) {
    auto root = canvasView(200, 60);
    auto chinese = std::make_shared<kit::Label>(Rect{0, 0, 200, 30});
    chinese->setText("网络连接失败");
    auto empty = std::make_shared<kit::Label>(Rect{0, 30, 200, 30});
    empty->setText("");
    root->addSubview(chinese);
    root->addSubview(empty);
    auto shot = render(*root, 2);
    // Six ideographs of 17 points: ink in each one's cell.
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(count(*shot, {i * 34.0, 0, 34, 60}, inked), 40);
    }
    EXPECT_EQ(count(*shot, {6 * 34.0 + 2, 0, 400 - 6 * 34.0 - 2, 60}, inked), 0);
    EXPECT_EQ(count(*shot, {0, 60, 400, 60}, inked), 0);
}

TEST_F(RenderTest, MeasuredTextHoldsItsInkAndALongSingleLineEndsInAnEllipsis) {
    auto root = canvasView(400, 40);
    auto label = std::make_shared<kit::Label>();
    label->setText("Jorvista 旅行短片 2026");
    root->addSubview(label);
    label->sizeToFit();
    EXPECT_EQ(label->frame().size, kit::TextMetrics::size(*label->text(), label->font(), 0));
    auto shot = render(*root, 2);
    const Rect f = label->frame();
    const int all = count(*shot, {0, 0, 800, 80}, inked);
    const int inside = count(*shot, {f.origin.x * 2, 0, f.size.width * 2 + 1, 80}, inked);
    EXPECT_GT(all, 0);
    EXPECT_EQ(inside, all);  // the ink stops where the measured width does

    // The same text in half its width: cut and ended with the ellipsis, still inside.
    label->setFrame({0, 0, f.size.width / 2, f.size.height});
    auto cut = render(*root, 2);
    EXPECT_EQ(count(*cut, {f.size.width + 1, 0, 800, 80}, inked), 0);
    EXPECT_GT(count(*cut, {0, 0, f.size.width, 80}, inked), 0);
}

TEST_F(RenderTest, HiddenViewsAndViewsOutsideAClippingParentLeaveNoInk) {
    auto root = canvasView(100, 100);
    auto hidden = std::make_shared<View>(Rect{0, 0, 50, 50});
    hidden->setBackgroundColor(Color::red());
    hidden->setHidden(true);
    auto transparent = std::make_shared<View>(Rect{50, 0, 50, 50});
    transparent->setBackgroundColor(Color::red());
    transparent->setAlpha(0);
    auto clipping = std::make_shared<View>(Rect{0, 50, 50, 50});
    clipping->setClipsToBounds(true);
    auto outside = std::make_shared<View>(Rect{60, 0, 20, 20});  // beyond the parent's 50
    outside->setBackgroundColor(Color::blue());
    auto straddling = std::make_shared<View>(Rect{40, 40, 40, 40});
    straddling->setBackgroundColor(Color::green());
    clipping->addSubview(outside);
    clipping->addSubview(straddling);
    root->addSubview(hidden);
    root->addSubview(transparent);
    root->addSubview(clipping);
    auto shot = render(*root);
    EXPECT_EQ(count(*shot, {0, 0, 100, 50}, inked), 0);
    EXPECT_EQ(count(*shot, {50, 50, 50, 50}, inked), 0);
    // Only the corner of the straddling view that lies inside the parent.
    EXPECT_EQ(count(*shot, {0, 50, 50, 50}, inked), 100);
    EXPECT_EQ(shot->pixel(45, 95), (Rgba8{0, 255, 0, 255}));

    // Without clipping the same child shows beyond its parent.
    clipping->setClipsToBounds(false);
    EXPECT_EQ(count(*render(*root), {50, 50, 50, 50}, inked), 20 * 20 + 30 * 10);
}

TEST_F(RenderTest, EveryKindOfViewKeepsWhatItHoldsInsideItsBoundsWhenItClips) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<View>()> make;
        bool clipsByDefault;
    };
    const Case cases[] = {
        {"plain view", [] { return std::make_shared<View>(); }, false},
        {"label", [] { return std::make_shared<kit::Label>(); }, false},
        {"button", [] { return std::make_shared<kit::Button>(); }, false},
        {"image view", [] { return std::make_shared<kit::ImageView>(); }, false},
        {"text field", [] { return std::make_shared<kit::TextField>(); }, false},
        {"effect view",
         [] { return std::make_shared<kit::VisualEffectView>(kit::BlurEffectStyle::light); },
         false},
        {"map",
         [] {
             return kit::MapView::create({0, 0, 60, 60});
         },
         true},
        {"scroll view", [] { return std::make_shared<kit::ScrollView>(); }, true},
        {"scroll view with a frame",
         [] {
             return std::make_shared<kit::ScrollView>(Rect{0, 0, 60, 60});
         },
         true},
        {"table", [] { return std::make_shared<kit::TableView>(); }, true},
        {"collection view", [] { return std::make_shared<kit::CollectionView>(); }, true},
        {"text view", [] { return std::make_shared<kit::TextView>(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parent = c.make();
        EXPECT_EQ(parent->clipsToBounds(), c.clipsByDefault);
        parent->setClipsToBounds(true);
        parent->setFrame({20, 20, 60, 60});
        auto child = std::make_shared<View>(Rect{-20, -20, 100, 100});  // wider on every side
        child->setBackgroundColor(Color::blue());
        parent->addSubview(child);
        auto root = canvasView(100, 100);
        root->addSubview(parent);
        auto shot = render(*root);
        EXPECT_EQ(count(*shot, {0, 0, 100, 100}, inked), 60 * 60);
        EXPECT_EQ(count(*shot, {20, 20, 60, 60}, inked), 60 * 60);
    }
}

TEST_F(RenderTest, AScrolledViewShowsOnlyTheContentInItsWindowOverItsNeighbours) {
    // A strip above a table, as a tab strip sits above its list: scrolled rows stay under it.
    auto root = canvasView(100, 100);
    auto strip = std::make_shared<View>(Rect{0, 0, 100, 20});
    root->addSubview(strip);
    auto table = std::make_shared<kit::ScrollView>(Rect{0, 20, 100, 80});
    table->setContentSize({100, 400});
    for (int i = 0; i < 10; ++i) {
        auto row = std::make_shared<View>(Rect{0, i * 40.0, 100, 40});
        row->setBackgroundColor(i % 2 ? Color::red() : Color::green());
        table->addSubview(row);
    }
    root->addSubview(table);
    table->setContentOffset({0, 100});
    auto shot = render(*root);
    EXPECT_EQ(count(*shot, {0, 0, 100, 20}, inked), 0);
    // Offset 100 puts the middle of the third row (green) at the table's top.
    EXPECT_EQ(shot->pixel(50, 21), (Rgba8{0, 255, 0, 255}));
    EXPECT_EQ(shot->pixel(50, 20 + 25), (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(count(*shot, {0, 20, 100, 80}, inked), 100 * 80);
}

TEST_F(RenderTest, ALabelWithoutALineLimitShowsTheLinesItsFrameHolds) {
    const std::string text =
        "清晨的断桥，薄雾还没散，湖面安静得像一面镜子。雷峰塔下看日落，整个西湖都是金色的。"
        "苏堤春晓，柳枝拂过水面，游船慢慢划过三潭印月。";
    const Font font = Font::systemFont(15);
    struct Case {
        const char* name;
        int lines;          // the label's own limit (0: none)
        double frameLines;  // the frame's height in lines of the font
        size_t wantLines;   // lines with ink
    };
    const Case cases[] = {
        {"no limit, two lines high", 0, 2, 2},
        {"no limit, two and a half lines high", 0, 2.5, 2},
        {"no limit, lower than one line", 0, 0.6, 1},
        {"a limit of one in a higher frame", 1, 3, 1},
        {"a limit above what the frame holds", 5, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double lineHeight = font.lineHeight();
        auto root = canvasView(200, 400);
        auto label = std::make_shared<kit::Label>(Rect{0, 0, 200, c.frameLines * lineHeight});
        label->setFont(font);
        label->setNumberOfLines(c.lines);
        label->setText(text);
        root->addSubview(label);
        auto shot = render(*root);
        // Lines of text are runs of inked pixel rows with blank rows between them.
        size_t inkedLines = 0;
        bool inLine = false;
        for (int y = 0; y < 400; ++y) {
            const bool ink = count(*shot, {0, double(y), 200, 1}, inked) > 0;
            if (ink && !inLine) ++inkedLines;
            inLine = ink;
        }
        EXPECT_EQ(inkedLines, c.wantLines);
        // Nothing below the frame (a descender may reach into the leading under it), except
        // where a frame lower than a line still shows that line.
        const double bottom = std::max(label->frame().maxY(), lineHeight) + 3;
        EXPECT_EQ(count(*shot, {0, std::ceil(bottom), 200, 400}, inked), 0);
    }
}

TEST_F(RenderTest, ACornerRadiusLeavesTheCornersTransparent) {
    auto root = canvasView(100, 100);
    auto rounded = std::make_shared<View>(Rect{0, 0, 100, 100});
    rounded->setBackgroundColor(Color::blue());
    rounded->layer().setCornerRadius(20);
    rounded->setClipsToBounds(true);
    auto child = std::make_shared<View>(Rect{0, 0, 100, 100});  // clipped by the rounding too
    child->setBackgroundColor(Color::red());
    rounded->addSubview(child);
    root->addSubview(rounded);
    auto shot = render(*root);
    for (auto [x, y] : {std::pair{0, 0}, {99, 0}, {0, 99}, {99, 99}, {3, 3}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_EQ(shot->pixel(x, y).a, 0);
    }
    EXPECT_EQ(shot->pixel(50, 50), (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(shot->pixel(50, 0), (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(shot->pixel(10, 10), (Rgba8{255, 0, 0, 255}));  // inside the curve
}

TEST_F(RenderTest, ImagesArePlacedByContentModeAndAspectFillCoversTheFrame) {
    // A 40 x 20 image: left half red, right half blue.
    auto image = std::make_shared<Image>(40, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            image->setPixel(x, y, x < 20 ? Rgba8{255, 0, 0, 255} : Rgba8{0, 0, 255, 255});
    struct Case {
        const char* name;
        kit::ContentMode mode;
        int inkedPixels;  // of the 60 x 60 frame
    };
    const Case cases[] = {
        {"aspect fill covers it", kit::ContentMode::scaleAspectFill, 3600},
        {"scale to fill covers it", kit::ContentMode::scaleToFill, 3600},
        {"aspect fit leaves bands", kit::ContentMode::scaleAspectFit, 60 * 30},
        {"centre at its own size", kit::ContentMode::center, 40 * 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = canvasView(80, 80);
        auto view = std::make_shared<kit::ImageView>(Rect{10, 10, 60, 60});
        view->setImage(image);
        view->setContentMode(c.mode);
        view->setClipsToBounds(true);
        root->addSubview(view);
        auto shot = render(*root);
        EXPECT_EQ(count(*shot, {10, 10, 60, 60}, [](Rgba8 p) { return p.a == 255; }),
                  c.inkedPixels);
        EXPECT_EQ(count(*shot, {0, 0, 80, 80}, inked), count(*shot, {10, 10, 60, 60}, inked));
    }
    // Aspect fill keeps the proportions: the middle of the frame is where red meets blue.
    auto root = canvasView(60, 60);
    auto view = std::make_shared<kit::ImageView>(Rect{0, 0, 60, 60});
    view->setImage(image);
    view->setContentMode(kit::ContentMode::scaleAspectFill);
    root->addSubview(view);
    auto shot = render(*root);
    EXPECT_EQ(shot->pixel(20, 30), (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(shot->pixel(40, 30), (Rgba8{0, 0, 255, 255}));
}

TEST_F(RenderTest, ImagesAreShownInTheirOrientationAndAtTheirScale) {
    // Stored 2 x 1: red then blue. Turned a quarter clockwise it shows red above blue.
    auto image = std::make_shared<Image>(2, 1, kit::PixelFormat::RGBA8, 1);
    image->setPixel(0, 0, {255, 0, 0, 255});
    image->setPixel(1, 0, {0, 0, 255, 255});
    image->setOrientation(kit::ImageOrientation::Right);
    auto root = canvasView(10, 20);
    auto view = std::make_shared<kit::ImageView>(Rect{0, 0, 10, 20});
    view->setImage(image);
    root->addSubview(view);
    auto shot = render(*root);
    EXPECT_TRUE(near(shot->pixel(5, 2), {255, 0, 0, 255}, 8));
    EXPECT_TRUE(near(shot->pixel(5, 17), {0, 0, 255, 255}, 8));

    // A 2x image of 20 x 20 pixels is 10 x 10 points: centred in a 30-point view.
    auto retina = solid(20, 20, {0, 255, 0, 255}, 2);
    auto square = canvasView(30, 30);
    view->setImage(retina);
    view->setFrame({0, 0, 30, 30});
    view->setContentMode(kit::ContentMode::center);
    square->addSubview(view);
    auto shot2 = render(*square, 2);
    EXPECT_EQ(count(*shot2, {0, 0, 60, 60}, inked), 20 * 20);
    EXPECT_EQ(shot2->pixel(30, 30), (Rgba8{0, 255, 0, 255}));
}

TEST_F(RenderTest, TransformsAlphaBordersAndGradientsAreComposited) {
    auto root = canvasView(100, 100);
    // A 60 x 10 bar turned a quarter round about its centre stands 10 x 60.
    auto bar = std::make_shared<View>(Rect{20, 45, 60, 10});
    bar->setBackgroundColor(Color::red());
    bar->setTransform(kit::AffineTransform::makeRotation(M_PI / 2));
    root->addSubview(bar);
    auto shot = render(*root);
    EXPECT_EQ(count(*shot, {0, 0, 100, 100}, inked), 600);
    EXPECT_EQ(shot->pixel(50, 25).a, 255);
    EXPECT_EQ(shot->pixel(25, 50).a, 0);

    // Half alpha over white, with a border on top of the subviews.
    auto frame = std::make_shared<View>(Rect{0, 0, 100, 100});
    frame->setBackgroundColor(Color::white());
    auto faded = std::make_shared<View>(Rect{0, 0, 40, 40});
    faded->setBackgroundColor(Color::black());
    faded->setAlpha(0.5);
    auto boxed = std::make_shared<View>(Rect{50, 50, 40, 40});
    boxed->layer().setBorderWidth(4);
    boxed->layer().setBorderColor(Color::blue());
    auto filler = std::make_shared<View>(Rect{0, 0, 40, 40});
    filler->setBackgroundColor(Color::green());
    boxed->addSubview(filler);
    frame->addSubview(faded);
    frame->addSubview(boxed);
    auto shot2 = render(*frame);
    EXPECT_TRUE(near(shot2->pixel(20, 20), {128, 128, 128, 255}, 2));
    EXPECT_EQ(shot2->pixel(51, 70), (Rgba8{0, 0, 255, 255}));  // border over the child
    EXPECT_EQ(shot2->pixel(70, 70), (Rgba8{0, 255, 0, 255}));

    // A gradient layer from clear to black, top to bottom.
    auto shaded = canvasView(10, 100);
    auto gradient = std::make_shared<kit::GradientLayer>();
    gradient->setFrame({0, 0, 10, 100});
    gradient->setColors({Color::black().withAlpha(0), Color::black()});
    shaded->layer().addSublayer(gradient);
    auto shot3 = render(*shaded);
    EXPECT_LT(shot3->pixel(5, 2).a, 10);
    EXPECT_NEAR(shot3->pixel(5, 50).a, 128, 3);
    EXPECT_GT(shot3->pixel(5, 97).a, 245);
}

TEST_F(RenderTest, AMaskLayerShowsTheViewOnlyWhereItIsOpaque) {
    auto root = canvasView(100, 100);
    auto view = std::make_shared<View>(Rect{0, 0, 100, 100});
    view->setBackgroundColor(Color::red());
    auto mask = std::make_shared<kit::Layer>();
    mask->setFrame({0, 0, 50, 100});
    mask->setBackgroundColor(Color::black());
    view->layer().setMask(mask);
    root->addSubview(view);
    auto shot = render(*root);
    EXPECT_EQ(count(*shot, {0, 0, 50, 100}, inked), 5000);
    EXPECT_EQ(count(*shot, {50, 0, 50, 100}, inked), 0);
}

// A kind the kit does not know: drawn as a plain view.
class Swatch : public View {
public:
    using View::View;
};
// A subclass of a kind the kit knows: drawn as that kind.
class TitleLabel : public kit::Label {
public:
    using Label::Label;
};

TEST_F(RenderTest, EachKindDrawsThroughTheMostDerivedRoutineAndUnknownKindsAsPlainViews) {
    auto root = canvasView(100, 40);
    auto swatch = std::make_shared<Swatch>(Rect{0, 0, 20, 20});
    swatch->setBackgroundColor(Color::blue());
    swatch->layer().setBorderWidth(2);
    swatch->layer().setBorderColor(Color::red());
    auto inner = std::make_shared<View>(Rect{5, 5, 10, 10});
    inner->setBackgroundColor(Color::green());
    swatch->addSubview(inner);
    auto title = std::make_shared<TitleLabel>(Rect{30, 0, 70, 40});
    title->setText("标题");
    root->addSubview(swatch);
    root->addSubview(title);

    auto shot = render(*root);
    EXPECT_EQ(shot->pixel(0, 10), (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(shot->pixel(3, 3), (Rgba8{0, 0, 255, 255}));
    EXPECT_EQ(shot->pixel(10, 10), (Rgba8{0, 255, 0, 255}));
    EXPECT_GT(count(*shot, {30, 0, 70, 40}, inked), 20);  // the label's text

    // A routine for the subclass wins over the label's; others keep the label's.
    auto& drawing = kit::ViewDrawing::shared();
    drawing.add<TitleLabel>(
        [](const TitleLabel& v, kit::Canvas& c) { c.fill(v.bounds(), Color::magenta()); });
    auto shot2 = render(*root);
    EXPECT_EQ(count(*shot2, {30, 0, 70, 40},
                    [](Rgba8 p) {
                        return p == Rgba8{255, 0, 255, 255};
                    }),
              70 * 40);
    drawing.add<TitleLabel>(nullptr);  // back to drawing as a label
    auto shot3 = render(*root);
    EXPECT_TRUE(shot3->samePixels(*shot));
}

TEST_F(RenderTest, ABlurredBackdropSpreadsAnEdge) {
    auto root = canvasView(40, 20);
    auto left = std::make_shared<View>(Rect{0, 0, 20, 20});
    left->setBackgroundColor(Color::black());
    auto right = std::make_shared<View>(Rect{20, 0, 20, 20});
    right->setBackgroundColor(Color::white());
    auto blur = std::make_shared<Swatch>(Rect{0, 0, 40, 20});
    root->addSubview(left);
    root->addSubview(right);
    root->addSubview(blur);
    auto& drawing = kit::ViewDrawing::shared();
    drawing.add<Swatch>([](const Swatch& v, kit::Canvas& c) { c.blurBackdrop(v.bounds(), 4); });
    auto shot = render(*root);
    drawing.add<Swatch>(nullptr);
    // Grey on both sides of the edge, pure far from it.
    EXPECT_GT(shot->pixel(18, 10).r, 20);
    EXPECT_LT(shot->pixel(21, 10).r, 235);
    EXPECT_EQ(shot->pixel(1, 10).r, 0);
    EXPECT_EQ(shot->pixel(38, 10).r, 255);
}

TEST_F(RenderTest, EffectViewsBlurWhatLiesBehindThemUnderTheirStylesWash) {
    // Black on the left, white on the right, and an effect view over the middle only.
    auto scene = [&](kit::BlurEffectStyle style, double alpha, bool shown) {
        auto root = canvasView(120, 40);
        auto left = std::make_shared<View>(Rect{0, 0, 60, 40});
        left->setBackgroundColor(Color::black());
        auto right = std::make_shared<View>(Rect{60, 0, 60, 40});
        right->setBackgroundColor(Color::white());
        auto effect = std::make_shared<kit::VisualEffectView>(style);
        effect->setFrame({20, 0, 80, 40});
        effect->setAlpha(alpha);
        effect->setHidden(!shown);
        root->addSubview(left);
        root->addSubview(right);
        root->addSubview(effect);
        return render(*root);
    };
    const auto sharp = scene(kit::BlurEffectStyle::light, 1, false);
    for (auto style : {kit::BlurEffectStyle::dark, kit::BlurEffectStyle::light}) {
        SCOPED_TRACE(style == kit::BlurEffectStyle::dark ? "dark" : "light");
        const auto shot = scene(style, 1, true);
        // Outside the effect view nothing changes.
        EXPECT_EQ(shot->pixel(5, 20), sharp->pixel(5, 20));
        EXPECT_EQ(shot->pixel(115, 20), sharp->pixel(115, 20));
        // Beside the edge the two sides run into each other: neither stays pure, and the dark
        // side is still the darker.
        const int nearBlack = shot->pixel(57, 20).r, nearWhite = shot->pixel(62, 20).r;
        EXPECT_GT(nearBlack, 10);
        EXPECT_LT(nearWhite, 245);
        EXPECT_LT(nearBlack, nearWhite);
        // Away from the edge the style's wash shows: a dark one greys the white, a light one
        // the black.
        if (style == kit::BlurEffectStyle::dark)
            EXPECT_LT(shot->pixel(95, 20).r, 200);
        else
            EXPECT_GT(shot->pixel(25, 20).r, 40);
    }
    // Half shown, the blur still takes in what lies behind the view, and shows half as much.
    const auto full = scene(kit::BlurEffectStyle::dark, 1, true);
    const auto half = scene(kit::BlurEffectStyle::dark, 0.5, true);
    for (int x : {57, 62, 95}) {
        SCOPED_TRACE(x);
        const int h = half->pixel(x, 20).r, f = full->pixel(x, 20).r, s = sharp->pixel(x, 20).r;
        EXPECT_NEAR(h, (f + s) / 2.0, 3);
    }
}

TEST_F(RenderTest, ButtonsTextViewsAndHUDsDrawTheirContent) {
    auto root = canvasView(200, 300);
    root->setBackgroundColor(Color::white());
    auto button = std::make_shared<kit::Button>(Rect{0, 0, 200, 40});
    button->setTitle("关注");
    button->setTitleColor(Color::red());
    button->setBackgroundImage(solid(4, 4, {0, 0, 255, 255}));
    root->addSubview(button);
    auto text = std::make_shared<kit::TextView>(Rect{0, 50, 200, 100});
    // 190 points of line hold 15 ideographs of 12 points: 40 make three lines.
    text->setText(
        "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十");
    root->addSubview(text);
    auto hud = kit::ProgressHUD::showAddedTo(root, false);
    hud->setMode(kit::HUDMode::text);
    hud->setLabelText("已复制");
    hud->setFrame({0, 160, 200, 140});
    button->layoutIfNeeded();
    auto shot = render(*root);

    // The background image fills the button; the title's red lies over it in the middle.
    EXPECT_EQ(shot->pixel(2, 2), (Rgba8{0, 0, 255, 255}));
    EXPECT_GT(count(*shot, {70, 5, 60, 30}, [](Rgba8 p) { return p.r > 200 && p.b < 60; }), 20);
    // The text view's text wraps onto three lines of 12-point ideographs below the inset.
    auto dark = [](Rgba8 p) { return p.r < 128; };
    for (int line = 0; line < 3; ++line) {
        SCOPED_TRACE(line);
        EXPECT_GT(count(*shot, {5, 50 + 8 + line * 14.4, 190, 14.4}, dark), 20);
    }
    EXPECT_EQ(count(*shot, {0, 50, 200, 8}, dark), 0);
    // The HUD: a dark box in the middle of its frame with light text on it.
    EXPECT_TRUE(shot->pixel(62, 230).r < 80);
    EXPECT_GT(count(*shot, {40, 200, 120, 60}, [](Rgba8 p) { return p.r > 200; }), 20);
    EXPECT_EQ(shot->pixel(5, 165), (Rgba8{255, 255, 255, 255}));
}

TEST_F(RenderTest, TextFieldsShowTheirPlaceholderInGreyAndHideASecureText) {
    auto root = canvasView(200, 120);
    root->setBackgroundColor(Color::white());
    auto field = [&](double y, const std::string& text, bool secure) {
        auto f = std::make_shared<kit::TextField>(Rect{0, y, 200, 30});
        f->setPlaceholder("用户名");
        f->setText(text);
        f->setSecureTextEntry(secure);
        root->addSubview(f);
    };
    field(0, "", false);
    field(30, "一二三四", false);
    field(60, "一二三四", true);
    auto shot = render(*root);

    auto dark = [](Rgba8 p) { return p.r < 100; };
    auto grey = [](Rgba8 p) { return p.r >= 100 && p.r < 235; };
    // The placeholder: grey ink, nothing dark.
    EXPECT_GT(count(*shot, {0, 0, 200, 30}, grey), 20);
    EXPECT_EQ(count(*shot, {0, 0, 200, 30}, dark), 0);
    // The typed text in black; its secure twin as four small bullets, far less ink than the
    // ideographs and no placeholder.
    const int plain = count(*shot, {0, 30, 200, 30}, dark);
    const int secure = count(*shot, {0, 60, 200, 30}, dark);
    EXPECT_GT(plain, 40);
    EXPECT_GT(secure, 4);
    EXPECT_LT(secure, plain / 2);
    EXPECT_EQ(count(*shot, {0, 90, 200, 30}, [](Rgba8 p) { return p.r < 250; }), 0);
}

TEST_F(RenderTest, AWindowShowsTheStatusBarAndTheAlertsOverIt) {
    auto window = std::make_shared<kit::Window>(Rect{0, 0, 320, 480});
    window->setBackgroundColor(Color::white());
    window->makeKeyAndVisible();
    auto plain = kit::Renderer::shared().renderWindow(*window, 1);
    ASSERT_EQ(plain->pixelWidth(), 320);
    // The status bar's time is dark on a white top edge; below it nothing is drawn.
    EXPECT_GT(count(*plain, {0, 0, 320, 20}, [](Rgba8 p) { return p.r < 100; }), 20);
    EXPECT_EQ(count(*plain, {0, 20, 320, 460}, [](Rgba8 p) { return p.r < 250; }), 0);
    // A hidden status bar (a full-screen player hides it) is not drawn.
    kit::Application::shared().setStatusBarHidden(true);
    auto hidden = kit::Renderer::shared().renderWindow(*window, 1);
    kit::Application::shared().setStatusBarHidden(false);
    EXPECT_EQ(count(*hidden, {0, 0, 320, 20}, [](Rgba8 p) { return p.r < 250; }), 0);

    auto alert = std::make_shared<kit::AlertView>("提示", "确定要删除吗？",
                                                  std::weak_ptr<kit::AlertViewDelegate>(), "取消",
                                                  std::vector<std::string>{"确定"});
    alert->show();
    auto shot = kit::Renderer::shared().renderWindow(*window, 1);
    // Dimmed around a light box in the middle.
    EXPECT_TRUE(near(shot->pixel(10, 400), {153, 153, 153, 255}, 2));
    EXPECT_GT(shot->pixel(160, 240).r, 200);
    EXPECT_GT(count(*shot, {25, 180, 270, 120}, [](Rgba8 p) { return p.r < 100; }), 50);
    alert->tapButton(0);

    kit::testing::TempDir dir;
    const auto file = dir.path() / "window.png";
    ASSERT_TRUE(kit::Renderer::shared().writePng(*window, file, 2));
    auto back = kit::PngCodec::readFile(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixelWidth(), 640);
    EXPECT_EQ(back->pixelHeight(), 960);
}

}  // namespace

namespace {

TEST_F(RenderTest, AMapDrawsLandAGridAndItsScaleBarUnderItsPins) {
    auto root = canvasView(200, 200);
    auto map = kit::MapView::create({0, 0, 200, 200});
    map->setZoomLevel(12);
    map->setCenterCoordinate({30.25, 120.15});
    map->setShowsScaleBar(true);
    map->setMapScaleBarPosition({10, 10});
    auto pin = std::make_shared<kit::PointAnnotation>(kit::Coordinate2D{30.25, 120.15});
    map->addAnnotation(pin);
    root->addSubview(map);
    auto shot = render(*root);
    const Rgba8 land{236, 232, 223, 255};
    // Mostly land, crossed by grid lines and a scale bar in darker ink.
    EXPECT_GT(count(*shot, {0, 0, 200, 200}, [&](Rgba8 p) { return near(p, land); }), 30000);
    EXPECT_GT(count(*shot, {0, 0, 200, 200}, [&](Rgba8 p) { return p.r < 200 && p.a == 255; }),
              100);
    EXPECT_LT(count(*shot, {0, 0, 200, 200}, [&](Rgba8 p) { return p.r < 20 && p.g < 20; }), 10)
        << "no black";
    // The pin's view lies over the land at the map's centre.
    auto view = map->viewForAnnotation(*pin);
    ASSERT_TRUE(view);
    view->setBackgroundColor(Color::blue());
    auto withPin = render(*root);
    EXPECT_EQ(withPin->pixel(100, 100), (Rgba8{0, 0, 255, 255}));
}

}  // namespace
