#include <string>

#include "kit/render/BuiltInDrawings.h"
#include "kit/render/Canvas.h"
#include "kit/render/ViewDrawing.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextMetrics.h"

namespace kit {

namespace {

// One bullet per code point, as the platform hides a secure field's text.
std::string bullets(const std::string& text) {
    std::string out;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) out += "\u2022";
    return out;
}

}  // namespace

// One line across the field, centred vertically: the text, or the placeholder in grey while
// the field is empty.
void addTextFieldDrawing(ViewDrawing& drawing) {
    drawing.add<TextField>([](const TextField& field, Canvas& canvas) {
        const Rect b = field.bounds();
        if (field.text().empty()) {
            if (!field.placeholder() || field.placeholder()->empty()) return;
            canvas.drawText(*field.placeholder(),
                            {field.font(), Color::white(0.7), field.textAlignment(), 1}, b);
            return;
        }
        const std::string shown = field.isSecureTextEntry() ? bullets(field.text()) : field.text();
        canvas.drawText(
            shown,
            {field.font(), field.textColor().value_or(Color::black()), field.textAlignment(), 1},
            b);
    });
}

}  // namespace kit
