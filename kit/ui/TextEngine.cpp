#include "kit/ui/TextEngine.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangofc-fontmap.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace kit {

namespace {

// The host's configuration would also bring its own fonts and rules; ours holds the pinned file
// and the one rule the system font relies on: a bold weight the file lacks is drawn emboldened.
constexpr const char* kConfig = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <match target="font">
    <test name="weight" compare="less_eq"><const>medium</const></test>
    <test target="pattern" name="weight" compare="more_eq"><const>bold</const></test>
    <edit name="embolden" mode="assign"><bool>true</bool></edit>
    <edit name="weight" mode="assign"><const>bold</const></edit>
  </match>
</fontconfig>
)";

PangoFontDescription* describe(const Font& font) {
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family_static(d, TextEngine::kFamily);
    pango_font_description_set_weight(d, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_absolute_size(d, font.pointSize * PANGO_SCALE);
    return d;
}

}  // namespace

TextEngine& TextEngine::shared() {
    static TextEngine engine;
    return engine;
}

TextEngine::TextEngine() {
    if (!std::filesystem::exists(kFontFile))
        throw std::runtime_error(std::string("the pinned font is missing: ") + kFontFile +
                                 " (scripts/setup installs fonts-wqy-microhei)");
    FcConfig* config = FcConfigCreate();
    const auto file = reinterpret_cast<const FcChar8*>(kFontFile);
    if (!config ||
        !FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kConfig),
                                        FcTrue) ||
        !FcConfigAppFontAddFile(config, file)) {
        if (config) FcConfigDestroy(config);
        throw std::runtime_error(std::string("the pinned font did not load: ") + kFontFile);
    }
    fontMap_ = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap_), config);
    FcConfigDestroy(config);  // the font map holds its own reference
    context_ = pango_font_map_create_context(fontMap_);

    // Unhinted outlines and unrounded advances: widths scale linearly with the font size and do
    // not depend on the scale a picture is drawn at.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context_, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context_, FALSE);
    pango_context_set_base_dir(context_, PANGO_DIRECTION_LTR);
}

TextEngine::~TextEngine() {
    lines_.clear();
    g_object_unref(context_);
    g_object_unref(fontMap_);
}

TextEngine::LayoutPtr TextEngine::layout(std::string_view utf8, const Font& font) {
    LayoutPtr layout(pango_layout_new(context_));
    PangoFontDescription* d = describe(font);
    pango_layout_set_font_description(layout.get(), d);
    pango_font_description_free(d);
    pango_layout_set_text(layout.get(), utf8.data(), static_cast<int>(utf8.size()));
    return layout;
}

PangoLayout* TextEngine::cachedLine(std::string_view utf8, const Font& font,
                                    double ellipsizeWidth) {
    const int width =
        ellipsizeWidth > 0 ? static_cast<int>(std::ceil(ellipsizeWidth * PANGO_SCALE - 1e-6)) : -1;
    std::string key = std::to_string(font.pointSize) + (font.bold ? "b" : "r") + "/" +
                      std::to_string(width) + "/";
    key.append(utf8);
    auto it = lines_.find(key);
    if (it != lines_.end()) return it->second.get();
    // Screens show a few hundred texts at most; past that the oldest frames' texts are dropped
    // together rather than tracked one by one.
    if (lines_.size() >= 1024) lines_.clear();
    LayoutPtr made = layout(utf8, font);
    if (width > 0) {
        pango_layout_set_width(made.get(), width);
        pango_layout_set_ellipsize(made.get(), PANGO_ELLIPSIZE_END);
    }
    return lines_.emplace(std::move(key), std::move(made)).first->second.get();
}

}  // namespace kit
