/*
 * Exercises the account-screen controls: a text field's editing events, its masked description in
 * secure mode, a return-key handler that chains the fields it finds under a root view, a shake
 * animation, the bundled city list and the area picker built on it. Each test builds its views
 * directly and drives them through the field's typing calls, the picker's spin and button calls,
 * and the AppTest clock.
 */
#include <gtest/gtest.h>

#include "kit/testing/AppTest.h"
#include "kit/ui/AreaPickerView.h"
#include "kit/ui/ReturnKeyHandler.h"
#include "kit/ui/TextField.h"
#include "kit/ui/ViewShake.h"
#include "kit/ui/Window.h"

using namespace std::chrono_literals;

namespace {

class AccountControlsTest : public kit::testing::AppTest {};

TEST_F(AccountControlsTest, TypingSendsEditingChangedAndCodeDoesNot) {
    auto field = std::make_shared<kit::TextField>();
    int changes = 0;
    // The counter moves only for edits made through the typing calls; setText is a change by code
    // and must leave it at zero.
    field->addAction(kit::ControlEvent::editingChanged, [&](kit::Control&) { ++changes; });
    field->setText("set by code");
    EXPECT_EQ(changes, 0);
    field->replaceText("旅");
    field->type("行😀");
    EXPECT_EQ(field->text(), "旅行😀");
    EXPECT_TRUE(field->deleteBackward());  // the whole emoji
    EXPECT_EQ(field->text(), "旅行");
    // Three events: replaceText, type and deleteBackward each send one, however many characters
    // they touch.
    EXPECT_EQ(changes, 3);

    // A disabled field refuses every edit: both calls return false, and neither the text nor the
    // counter changes.
    field->setEnabled(false);
    EXPECT_FALSE(field->type("x"));
    EXPECT_FALSE(field->replaceText("x"));
    EXPECT_EQ(field->text(), "旅行");
    EXPECT_EQ(changes, 3);
}

TEST_F(AccountControlsTest, ASecureFieldNeverDescribesItsText) {
    auto field = std::make_shared<kit::TextField>(kit::Rect{0, 0, 100, 30});
    field->setPlaceholder("密码");
    EXPECT_NE(kit::describe(*field).find("placeholder=\"密码\""), std::string::npos);
    field->setSecureTextEntry(true);
    // Five characters, so the description shows five asterisks, one per character rather than one
    // per UTF-8 byte (which would be nine).
    field->replaceText("秘密123");
    const std::string shown = kit::describe(*field);
    EXPECT_EQ(shown.find("秘密"), std::string::npos);
    EXPECT_NE(shown.find("text=\"*****\""), std::string::npos);
}

TEST_F(AccountControlsTest, TheReturnKeyWalksTheFieldsAndTheLastEndsEditing) {
    auto window = std::make_shared<kit::Window>(kit::Rect{0, 0, 375, 667});
    auto root = std::make_shared<kit::View>(kit::Rect{0, 0, 375, 667});
    window->addSubview(root);
    auto box = std::make_shared<kit::View>();
    root->addSubview(box);
    auto first = std::make_shared<kit::TextField>();
    auto second = std::make_shared<kit::TextField>();
    box->addSubview(first);
    root->addSubview(second);
    // The handler finds both fields under root, including first nested inside box, and orders them
    // first then second; every field but the last gets a next key and the last gets done.
    auto handler = kit::ReturnKeyHandler::make(root);
    ASSERT_EQ(handler->fieldCount(), 2u);
    EXPECT_EQ(first->returnKeyType(), kit::ReturnKeyType::next);
    EXPECT_EQ(second->returnKeyType(), kit::ReturnKeyType::done);
    ASSERT_TRUE(first->becomeFirstResponder());
    first->pressReturn();
    EXPECT_TRUE(second->isFirstResponder());
    second->pressReturn();
    // Return on the last field ends editing instead of wrapping to the first, so no field is left
    // as first responder.
    EXPECT_FALSE(second->isFirstResponder());
    EXPECT_FALSE(first->isFirstResponder());
}

TEST_F(AccountControlsTest, AShakeMovesTheViewAndRestsWhereItWas) {
    auto view = std::make_shared<kit::View>(kit::Rect{20, 100, 200, 44});
    bool done = false;
    kit::shake(*view, [&] { done = true; });
    ASSERT_TRUE(view->layer().animationForKey(kit::kShakeKey));
    // One second is enough for the shake: the completion has run, the keyed animation is gone and
    // the frame is back where it began.
    advance(1s);
    EXPECT_TRUE(done);
    EXPECT_FALSE(view->layer().animationForKey(kit::kShakeKey));
    EXPECT_EQ(view->frame(), (kit::Rect{20, 100, 200, 44}));
}

TEST_F(AccountControlsTest, TheBundledCityListHasEveryProvinceWithCitiesAndDistricts) {
    const auto& list = kit::CityList::bundled();
    ASSERT_EQ(list.provinces.size(), 31u);
    EXPECT_EQ(list.provinces.front().name, "北京市");
    size_t districts = 0;
    for (const auto& p : list.provinces) {
        EXPECT_FALSE(p.cities.empty()) << p.name;
        for (const auto& c : p.cities)
            districts += c.areas.size();
    }
    EXPECT_GT(districts, 2800u);
}

TEST_F(AccountControlsTest, TheAreaPickerFollowsTheColumnsToTheLeftAndNamesTheChoice) {
    kit::CityList list;
    list.provinces = {{"北京市", {{"市辖区", {"东城区", "西城区"}}}},
                      {"浙江省", {{"杭州市", {"上城区", "西湖区"}}, {"宁波市", {"海曙区"}}}},
                      {"台湾省", {{"台北市", {}}}}};
    auto picker = std::make_shared<kit::AreaPickerView>(list);
    auto columns = picker->pickerView();
    EXPECT_EQ(picker->chosenText(), "北京市 东城区") << "the municipality's city row is left out";

    // spin takes the row first and the column second: this picks row 1 of column 0, the second
    // province, so column 1 now lists its two cities.
    columns->spin(1, 0);
    EXPECT_EQ(columns->numberOfRows(1), 2u);
    columns->spin(1, 1);
    EXPECT_EQ(columns->numberOfRows(2), 1u);
    EXPECT_EQ(picker->chosenText(), "浙江省 宁波市 海曙区");
    columns->spin(0, 1);  // back to Hangzhou: the district column starts over
    // Changing the city resets the district column to its first row, so the text names the first
    // district of the new city.
    EXPECT_EQ(columns->selectedRow(2), 0u);
    EXPECT_EQ(picker->chosenText(), "浙江省 杭州市 上城区");
    EXPECT_FALSE(columns->spin(5, 1)) << "a row that is not there";

    picker->selectTitles({"台湾省", "台北市"});
    EXPECT_EQ(picker->chosenText(), "台湾省 台北市") << "no district rows";

    auto screen = std::make_shared<kit::View>(kit::Rect{0, 0, 375, 667});
    std::string chosen;
    picker->setDoneBlock([&](const std::string& text) { chosen = text; });
    picker->showInView(screen);
    // The picker sits flush with the bottom of the 667-point screen at its 260-point height: y =
    // 667 - 260 = 407.
    EXPECT_EQ(picker->frame(), (kit::Rect{0, 667 - 260, 375, 260}));
    picker->cancelClick();
    EXPECT_FALSE(picker->isShown());
    // Cancel hides the picker without calling the done block, so chosen stays empty.
    EXPECT_EQ(chosen, "");
    picker->showInView(screen);
    picker->selectTitles({"浙江省", "杭州市", "西湖区"});
    picker->doneButton()->sendActions(kit::ControlEvent::touchUpInside);
    EXPECT_EQ(chosen, "浙江省 杭州市 西湖区");
    EXPECT_FALSE(picker->isShown());
}

}  // namespace
