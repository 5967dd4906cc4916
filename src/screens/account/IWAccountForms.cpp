/*
 * Input checks, shared view builders and the stretching-header helpers used by the account
 * screens. The text checks walk UTF-8 with kit::nextCodePoint and count code points, not bytes;
 * isPhoneNumber alone counts bytes. The stretching header works as a pair of calls.
 * addStretchingHeader puts the coloured view inside a container and pins it to the container's
 * top, left, right and resting height. stretchHeader later rewrites only that height constraint,
 * so it depends on the constraints pinHeader made.
 */
#include "screens/account/IWAccountForms.h"

#include <optional>

#include "account/IWUC.h"
#include "kit/base/Utf8.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "ui/LayerBorder.h"
#include "ui/Toast.h"

using namespace std::chrono_literals;

namespace IWAccountForms {

namespace {

// The Unicode line-break code points that isPassword refuses, so a password cannot span lines.
bool isLineTerminator(char32_t cp) {
    return cp == 0x0A || cp == 0x0B || cp == 0x0C || cp == 0x0D || cp == 0x85 || cp == 0x2028 ||
           cp == 0x2029;
}

}  // namespace

int64_t codePointCount(std::string_view text) {
    int64_t n = 0;
    // Each successful nextCodePoint moves i past one code point, and the loop header then counts
    // it; one bad sequence makes the whole answer -1. For example, "a密" is 4 bytes but 2 code
    // points.
    for (size_t i = 0; i < text.size(); ++n)
        if (!kit::nextCodePoint(text, i)) return -1;
    return n;
}

bool isPhoneNumber(std::string_view text) {
    // This is the byte length, so any multi-byte character already fails here.
    if (text.size() != 11) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

bool isPassword(std::string_view text) {
    int64_t n = 0;
    for (size_t i = 0; i < text.size(); ++n) {
        auto cp = kit::nextCodePoint(text, i);
        if (!cp || isLineTerminator(*cp)) return false;
    }
    // The count is in code points: "密码123456" is 12 bytes but 8 code points, so it passes.
    return n >= 6 && n <= 16;
}

bool isCheckCode(std::string_view text) {
    // Invalid UTF-8 gives -1 and fails; "1234" gives 4 and passes, while "123" fails.
    return codePointCount(text) > 3;
}

void showError(const std::shared_ptr<kit::View>& view, const std::string& text) {
    IW::showToast(view, text, {.shownFor = 1s, .margin = 14, .fontSize = 13});
}

void enableBtn(kit::Button& button, bool enable) {
    button.setEnabled(enable);
    IW::setBorderColorFromUIColor(button.layer(), enable ? kit::Color::fromRGB(19, 183, 246)
                                                         : kit::Color::fromRGB(204, 204, 204));
}

std::shared_ptr<kit::Button> addButton(const std::shared_ptr<kit::View>& parent, kit::Rect frame,
                                       const std::string& title) {
    auto button = std::make_shared<kit::Button>(frame);
    button->setTitle(title);
    parent->addSubview(button);
    return button;
}

std::shared_ptr<kit::Label> addLabel(const std::shared_ptr<kit::View>& parent, kit::Rect frame,
                                     const std::string& text, double fontSize) {
    auto label = std::make_shared<kit::Label>(frame);
    label->setText(text);
    label->setFont(kit::Font::systemFont(fontSize));
    parent->addSubview(label);
    return label;
}

std::shared_ptr<kit::TableViewCell> makeRow(const std::string& title) {
    auto cell = std::make_shared<kit::TableViewCell>(kit::TableViewCellStyle::defaultStyle);
    cell->setFrame({0, 0, 375, 44});
    cell->textLabel()->setText(title);
    return cell;
}

namespace {

void pinHeader(const std::shared_ptr<kit::View>& header) {
    auto super = header ? header->superview() : nullptr;
    // Without a superview there is nothing to pin to, and no constraints are made.
    if (!super) return;
    // The height is read once here and becomes the constant resting height.
    const double height = super->bounds().size.height;
    header->makeConstraints([&](kit::ConstraintMaker& make) {
        make.left().equalTo(super->leftAnchor());
        make.right().equalTo(super->rightAnchor());
        make.top().equalTo(super->topAnchor());
        make.height().equalTo(height);
    });
    super->layoutIfNeeded();
}

}  // namespace

std::shared_ptr<kit::View> addStretchingHeader(kit::TableView& table, double height) {
    const double w = table.bounds().size.width;
    auto container = std::make_shared<kit::View>(kit::Rect{0, 0, w, height});
    auto header = std::make_shared<kit::View>(kit::Rect{0, 0, w, height});
    header->setBackgroundColor(kit::Color::fromRGB(19, 183, 246));
    // The header is added before pinHeader runs, because pinHeader needs the container as its
    // superview.
    container->addSubview(header);
    table.setTableHeaderView(container);
    pinHeader(header);
    return header;
}

std::shared_ptr<kit::View> clearView() {
    auto view = std::make_shared<kit::View>();
    view->setBackgroundColor(kit::Color::clear());
    return view;
}

void fillScreen(const std::shared_ptr<kit::View>& root) {
    root->setFrame(kit::Screen::main().bounds());
    root->setBackgroundColor(kit::Color::white());
}

void dismissNavigation(kit::ViewController& screen) {
    if (auto nav = screen.navigationController())
        nav->dismiss(true);
    else
        screen.dismiss(true);
}

void stretchHeader(const std::shared_ptr<kit::View>& header, double contentOffsetY) {
    auto super = header ? header->superview() : nullptr;
    if (!super || !(contentOffsetY < 0)) return;
    // For example, a 200-point container pulled to y -50 gives a 250-point header. A y of 0 or
    // above, or NaN, leaves the constraint as it is.
    const double height = super->bounds().size.height - contentOffsetY;
    header->updateConstraints([&](kit::ConstraintMaker& make) { make.height().equalTo(height); });
    super->layoutIfNeeded();
}

std::string signInFailureText(const std::optional<kit::Error>& error, const std::string& refused) {
    // Only this exact code and text pass through; any other error, or no error, yields the
    // screen's refusal text.
    if (error && error->code == 500 && error->description == IWUC::kNotSavedText)
        return error->description;
    return refused;
}

}  // namespace IWAccountForms
