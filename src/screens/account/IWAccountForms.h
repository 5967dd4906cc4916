#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kit/base/Error.h"
#include "kit/base/WhileAlive.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"

// What the account screens share: the checks of what a user types, the error toast and the
// look of an enabled or disabled button. Main thread for the view helpers.
namespace IWAccountForms {

// Code points of a UTF-8 text; -1 when it is not valid UTF-8.
int64_t codePointCount(std::string_view text);

// Exactly eleven ASCII digits (full-width digits, signs and spaces fail).
bool isPhoneNumber(std::string_view text);

// 6 to 16 code points, none of them a line terminator (LF, CR, NEL, U+2028, U+2029, VT, FF);
// text that is not valid UTF-8 fails.
bool isPassword(std::string_view text);

// An SMS code the verify button accepts: more than 3 code points, of any kind.
bool isCheckCode(std::string_view text);

// A text-only progress HUD on the view: margin 14, system font 13, hidden after 1.0 s.
void showError(const std::shared_ptr<kit::View>& view, const std::string& text);

// What a failed sign-in tells the user: the account's own text when the server said yes but the
// device could not store the sign-in (a refusal would send the user hunting for a wrong
// password), else the screen's text for the refusal.
std::string signInFailureText(const std::optional<kit::Error>& error, const std::string& refused);

// Enabled flag and border colour: RGB (19, 183, 246) enabled, (204, 204, 204) disabled.
void enableBtn(kit::Button& button, bool enable);

// Wires a control's event to a member of the screen, which the control does not keep alive.
template <class Screen>
void on(kit::Control& control, uint32_t events, Screen* screen, void (Screen::*action)()) {
    control.addAction(events, kit::whileAlive(screen, [action](Screen& self, kit::Control&) {
                          (self.*action)();
                      }));
}
template <class Screen>
void onTap(kit::Control& control, Screen* screen, void (Screen::*action)()) {
    on(control, kit::ControlEvent::touchUpInside, screen, action);
}

// A button with a title at a frame, added to the parent.
std::shared_ptr<kit::Button> addButton(const std::shared_ptr<kit::View>& parent, kit::Rect frame,
                                       const std::string& title);
// A label at a frame, added to the parent.
std::shared_ptr<kit::Label> addLabel(const std::shared_ptr<kit::View>& parent, kit::Rect frame,
                                     const std::string& text, double fontSize = 14);

// A storyboard-like static row: a cell 44 pt high showing the title.
std::shared_ptr<kit::TableViewCell> makeRow(const std::string& title);

// The stretching header of the user centre and the profile editor: pulled down (y below 0),
// the header's height constraint becomes its superview's height minus y; otherwise nothing
// changes.
void stretchHeader(const std::shared_ptr<kit::View>& header, double contentOffsetY);
// The stretching header of a table: a coloured header view of the height inside a container
// of the same resting height, the container the table's header view. Answers the header view.
std::shared_ptr<kit::View> addStretchingHeader(kit::TableView& table, double height);

// A clear view, for the 10-point section gaps.
std::shared_ptr<kit::View> clearView();

// The screen's root view fills the main screen on white.
void fillScreen(const std::shared_ptr<kit::View>& root);

// Closes the navigation the screen is in (or the screen itself when presented alone), animated.
void dismissNavigation(kit::ViewController& screen);

}  // namespace IWAccountForms
