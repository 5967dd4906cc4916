#pragma once
#include <pango/pangocairo.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "kit/ui/Font.h"

namespace kit {

// The one place text is shaped: Pango over a single pinned font file (a Debian package's CJK
// font), loaded by its path into a font configuration of our own, so that neither the host's
// installed fonts nor its font settings change a measurement or a picture. Hinting is off, so
// what a layout measures at one point per unit is what the renderer draws at any scale.
//
// Pango is not thread safe: every call that touches a context or a layout holds lock().
class TextEngine {
public:
    // The pinned font; the packages script installs it.
    static constexpr const char* kFontFile = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    static constexpr const char* kFamily = "WenQuanYi Micro Hei";

    // Loads the font on first use; throws std::runtime_error when the file is missing.
    static TextEngine& shared();

    std::unique_lock<std::mutex> lock() { return std::unique_lock<std::mutex>(mutex_); }

    struct LayoutDeleter {
        void operator()(PangoLayout* layout) const { g_object_unref(layout); }
    };
    using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;

    // A layout of the text in the font, on one line unless it holds newlines; the caller holds
    // the lock while it makes and uses it.
    LayoutPtr layout(std::string_view utf8, const Font& font);
    // A one-line layout made once and kept (the screens draw the same texts frame after frame):
    // the text in the font, cut with an ellipsis at ellipsizeWidth when that is > 0. Valid
    // while the lock is held; the engine owns it.
    PangoLayout* cachedLine(std::string_view utf8, const Font& font, double ellipsizeWidth);

    TextEngine(const TextEngine&) = delete;
    TextEngine& operator=(const TextEngine&) = delete;
    ~TextEngine();

private:
    TextEngine();
    std::mutex mutex_;
    PangoFontMap* fontMap_ = nullptr;
    PangoContext* context_ = nullptr;
    std::unordered_map<std::string, LayoutPtr> lines_;
};

}  // namespace kit
