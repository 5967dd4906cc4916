/*
 * Checks that IW::showToast adds a text-mode HUD with the given text, margin and font size to the
 * view, and removes it once it has been shown for the given time. Repeated toasts are separate
 * HUDs that all go away, and a null view gives no HUD.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "kit/testing/AppTest.h"
#include "kit/ui/ProgressHUD.h"
#include "kit/ui/View.h"
#include "ui/Toast.h"

namespace {

using namespace std::chrono_literals;

class ToastTest : public kit::testing::AppTest {};

TEST_F(ToastTest, ShowsItsTextInTheScreensStyleAndLeavesTheViewWhenItHasHidden) {
    auto view = std::make_shared<kit::View>(kit::Rect{0, 0, 320, 480});
    auto hud = IW::showToast(view, "评论成功", {.shownFor = 700ms, .margin = 10, .fontSize = 14});
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->mode(), kit::HUDMode::text);
    EXPECT_EQ(hud->labelText(), "评论成功");
    EXPECT_EQ(hud->margin(), 10);
    EXPECT_EQ(hud->labelFont().pointSize, 14);
    ASSERT_EQ(kit::ProgressHUD::hudsIn(*view).size(), 1U);

    // After 600ms of a 700ms toast it is still showing. After 1.6s in total it has hidden, and the
    // view holds no HUD.
    advance(600ms);
    EXPECT_TRUE(hud->isShowing());
    advance(1s);
    EXPECT_FALSE(hud->isShowing());
    EXPECT_TRUE(kit::ProgressHUD::hudsIn(*view).empty());
}

TEST_F(ToastTest, RepeatedToastsDoNotPileUpAndNoViewShowsNothing) {
    auto view = std::make_shared<kit::View>(kit::Rect{0, 0, 320, 480});
    for (int i = 0; i < 3; ++i)
        IW::showToast(view, "网络异常");
    EXPECT_EQ(kit::ProgressHUD::hudsIn(*view).size(), 3U);
    advance(5s);
    EXPECT_TRUE(kit::ProgressHUD::hudsIn(*view).empty());
    EXPECT_EQ(IW::showToast(nullptr, "网络异常"), nullptr);
}

}  // namespace
