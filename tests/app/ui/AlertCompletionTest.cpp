/*
 * Tests the helpers that attach a completion block to alerts and action sheets. With a block, the
 * helper shows the view, swaps its delegate for one that calls the block with the tapped index,
 * and clears values attached to the view. Without a block, the view is shown unchanged and the
 * original delegate hears taps. Recording delegates collect indices, so each test can check which
 * listener heard a tap.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/testing/AppTest.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"
#include "ui/AlertCompletion.h"

namespace {

// Collects taps that reach the alert's original delegate; the block tests expect none.
class RecordingAlertDelegate : public kit::AlertViewDelegate {
public:
    void clickedButtonAtIndex(kit::AlertView&, int64_t index) override { taps.push_back(index); }
    std::vector<int64_t> taps;
};

class RecordingSheetDelegate : public kit::ActionSheetDelegate {
public:
    void clickedButtonAtIndex(kit::ActionSheet&, int64_t index) override { taps.push_back(index); }
    std::vector<int64_t> taps;
};

class AlertCompletionTest : public kit::testing::AppTest {};

TEST_F(AlertCompletionTest, AlertWithABlockAnswersItselfAndDropsOldValues) {
    auto original = std::make_shared<RecordingAlertDelegate>();
    struct Case {
        const char* name;
        int64_t tap;
    };
    const Case cases[] = {{"cancel button", 0}, {"first other button", 1}, {"last button", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto alert =
            std::make_shared<kit::AlertView>("确定退出登录？", std::nullopt, original, "取消",
                                             std::vector<std::string>{"确定", "再想想"});
        // A value attached before showing must be gone once a block is given.
        alert->setAttached("screen.row", 7);
        std::vector<int64_t> got;
        IW::showWithCompleteBlock(*alert, [&](int64_t index) { got.push_back(index); });
        EXPECT_TRUE(alert->isVisible());
        EXPECT_EQ(alert->attached("screen.row"), nullptr);
        // The delegate has been swapped, so the original never hears the tap.
        EXPECT_NE(alert->delegate(), original);
        ASSERT_TRUE(alert->tapButton(c.tap));
        EXPECT_EQ(got, std::vector<int64_t>{c.tap});
        // The block stays with the alert: shown again, it answers again.
        IW::showWithCompleteBlock(*alert, nullptr);
        ASSERT_TRUE(alert->tapButton(0));
        EXPECT_EQ(got, (std::vector<int64_t>{c.tap, 0}));
    }
    EXPECT_TRUE(original->taps.empty());
}

TEST_F(AlertCompletionTest, AlertWithoutABlockIsShownUnchanged) {
    auto original = std::make_shared<RecordingAlertDelegate>();
    auto alert = std::make_shared<kit::AlertView>("title", "message", original, "取消",
                                                  std::vector<std::string>{"好"});
    alert->setAttached("screen.row", 7);
    IW::showWithCompleteBlock(*alert, nullptr);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_NE(alert->attached("screen.row"), nullptr);
    EXPECT_EQ(alert->delegate(), original);
    ASSERT_TRUE(alert->tapButton(1));
    EXPECT_EQ(original->taps, std::vector<int64_t>{1});
}

// Sheet indices follow the platform order, with cancel after the three options at index 3.
TEST_F(AlertCompletionTest, ActionSheetReportsThePlatformIndex) {
    auto view = std::make_shared<kit::View>(kit::Rect{0, 0, 375, 667});
    auto original = std::make_shared<RecordingSheetDelegate>();
    struct Case {
        const char* name;
        bool withBlock;
        int64_t tap;
        std::vector<int64_t> wantBlock;
        std::vector<int64_t> wantDelegate;
    };
    const Case cases[] = {
        {"block hears an option", true, 1, {1}, {}},
        {"block hears cancel, the last index", true, 3, {3}, {}},
        {"no block: the delegate hears", false, 0, {}, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        original->taps.clear();
        auto sheet = std::make_shared<kit::ActionSheet>(
            std::nullopt, original, "取消", std::nullopt,
            std::vector<std::string>{"色情低俗", "政治敏感", "其他"});
        sheet->setAttached("screen.row", 7);
        std::vector<int64_t> got;
        IW::showInView(
            *sheet, view,
            c.withBlock ? IW::ButtonIndexBlock([&](int64_t i) { got.push_back(i); }) : nullptr);
        EXPECT_EQ(sheet->shownInView(), view);
        // Attached values are dropped only when a block is given.
        EXPECT_EQ(sheet->attached("screen.row") == nullptr, c.withBlock);
        ASSERT_TRUE(sheet->tapButton(c.tap));
        EXPECT_EQ(got, c.wantBlock);
        EXPECT_EQ(original->taps, c.wantDelegate);
    }
}

}  // namespace
