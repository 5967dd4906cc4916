/*
 * Tests the share panel against the SDK's recorded posts. SetUp sets an API root, so every share
 * link starts with it, and shows a key window and a bare screen to share from. A test opens the
 * panel, taps a target button, feeds a simulated location and turns the loop, then checks what
 * kit::ShareData recorded and how the panel closes. The button order used throughout is wxsession,
 * wxtimeline, sina, qzone, qq, with the last button closing the panel.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/IWConfig.h"
#include "kit/base/Settings.h"
#include "kit/image/Image.h"
#include "kit/location/LocationManager.h"
#include "kit/share/ShareData.h"
#include "kit/testing/AppTest.h"
#include "kit/ui/TouchInjector.h"
#include "kit/ui/Window.h"
#include "root/IWAppScenes.h"
#include "shows/IWUMengShare.h"

using namespace std::chrono_literals;

namespace {

class UMengShareTest : public kit::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        kit::Settings::shared().set("api.root", "https://api.example.org/");
        IWRegisterAppScenes();
        window = std::make_shared<kit::Window>();
        window->makeKeyAndVisible();
        screen = std::make_shared<kit::ViewController>();
    }
    void TearDown() override {
        // The window goes before the base tear-down, so the panel and its views are released while
        // the app still runs.
        window.reset();
        AppTest::TearDown();
    }
    kit::ShareData& sdk() { return kit::ShareData::shared(); }

    // The plain panel over the window, as the show detail screen opens it.
    std::shared_ptr<IWUMengShare> openPanel(std::shared_ptr<const kit::Image> icon = nullptr) {
        auto panel = IWUMengShare::fromNib();
        EXPECT_TRUE(panel);
        panel->shareUrl(IWUMengShare::showLink(42), screen, "标题", std::move(icon), "正文内容");
        return panel;
    }
    // Taps a target and lets the location answer and the SDK reply.
    void tapTarget(IWUMengShare& panel, size_t index) {
        kit::TouchInjector::tap(*panel.buttons().at(index));
        // The share waits for a location, which is delivered only after the tap; the post then
        // carries 30.25, 120.15.
        kit::LocationSimulator::deliverLocations({{{30.25, 120.15}, kit::Date::now(), 5}});
        runUntilIdle();
    }

    std::shared_ptr<kit::Window> window;
    std::shared_ptr<kit::ViewController> screen;
};

TEST_F(UMengShareTest, EachTargetGetsItsTextAndLinkEntry) {
    const std::string link = "https://api.example.org/wx/share/jorv/share_jorv_one?show_id=42";
    const std::string title = "【Trevomi】-标题";
    struct Case {
        size_t button;
        const char* target;
        std::string text;
        bool linkEntry;  // else the configuration's own title
    };
    // Only sina puts the link in the text, after a space, and gets the title on the post itself;
    // every other target gets a link entry with the title and no post title.
    const Case cases[] = {
        {0, "wxsession", "正文内容", true},
        {1, "wxtimeline", "正文内容", true},
        {2, "sina", "正文内容 " + link, false},
        {3, "qzone", "正文内容", true},
        {4, "qq", "正文内容", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        // Clearing the recorded posts for each case is what lets each one expect exactly one post.
        sdk().reset();
        auto panel = openPanel();
        // openPanel never adds the panel to a view, so this shows that shareUrl puts it over the
        // window.
        ASSERT_EQ(panel->superview().get(), window.get());
        tapTarget(*panel, c.button);
        ASSERT_EQ(sdk().posts().size(), 1u);
        const auto& post = sdk().posts()[0];
        EXPECT_EQ(post.targets, std::vector<std::string>{c.target});
        EXPECT_EQ(post.text, c.text);
        EXPECT_EQ(post.location, (kit::ShareLocation{30.25, 120.15}));
        EXPECT_TRUE(post.hasPresenter);
        EXPECT_FALSE(post.hasMediaResource);
        EXPECT_FALSE(post.image) << "no icon, no thumbnail";
        if (c.linkEntry) {
            EXPECT_EQ(post.entries.at(c.target), (kit::ShareLinkEntry{link, title}));
            EXPECT_FALSE(post.title);
        } else {
            EXPECT_EQ(post.entries.count(c.target), 0u);
            EXPECT_EQ(post.title, title);
        }
        // The answer closes the panel: the card moves away for 1.3 s, then the panel goes.
        EXPECT_TRUE(panel->isClosing());
        // The close lasts 1.3 s: at 1.2 s the panel is still attached, at 1.4 s it is gone.
        advance(1.2s);
        EXPECT_TRUE(panel->superview());
        advance(200ms);
        EXPECT_FALSE(panel->superview());
    }
}

TEST_F(UMengShareTest, TheCompletionHearsTheOutcomeOnceAfterClosingStarted) {
    // The SDK answers the next post with a cancel, and the completion must pass that outcome on.
    sdk().scriptOutcomes({kit::ShareOutcome::cancel});
    auto panel = IWUMengShare::fromNib();
    // Here the panel is added by hand before shareUrl, unlike openPanel.
    window->addSubview(panel);
    std::vector<kit::ShareOutcome> heard;
    bool closingWhenHeard = false;
    panel->shareUrl(IWUMengShare::showLink(7), screen, "t", nullptr, "c",
                    [&](const kit::ShareResponse& response) {
                        heard.push_back(response.outcome);
                        // Recording isClosing inside the completion shows the close started before
                        // the completion ran.
                        closingWhenHeard = panel->isClosing();
                    });
    // Button 4 is the qq target.
    tapTarget(*panel, 4);
    // Two seconds is past the 1.3 s close, so the panel must be gone.
    advance(2s);
    EXPECT_EQ(heard, std::vector<kit::ShareOutcome>{kit::ShareOutcome::cancel});
    EXPECT_TRUE(closingWhenHeard);
    EXPECT_FALSE(panel->superview());
}

// One share per panel: a second tap while the first is under way, or a tap while the panel
// closes, posts nothing more, and the completion hears the one answer once.
TEST_F(UMengShareTest, ASecondTapOrATapWhileClosingPostsNothingMore) {
    auto panel = IWUMengShare::fromNib();
    window->addSubview(panel);
    int heard = 0;
    panel->shareUrl(IWUMengShare::showLink(7), screen, "t", nullptr, "c",
                    [&](const kit::ShareResponse&) { ++heard; });
    // No loop turn follows this tap, so the second tap below lands while the first share is still
    // unanswered.
    kit::TouchInjector::tap(*panel->buttons().at(0));
    tapTarget(*panel, 1);  // before the first share was answered
    ASSERT_EQ(sdk().posts().size(), 1u);
    EXPECT_EQ(sdk().posts()[0].targets, std::vector<std::string>{"wxsession"});
    EXPECT_EQ(heard, 1);
    ASSERT_TRUE(panel->isClosing());
    // Button 2 is sina; a post here would raise the count to two.
    tapTarget(*panel, 2);  // while the card slides away
    EXPECT_EQ(sdk().posts().size(), 1u);
    EXPECT_EQ(heard, 1);
    advance(1.3s);
    EXPECT_FALSE(panel->superview());

    // Closed by the user: a target tapped while it goes posts nothing.
    auto closed = openPanel();
    // The last button closes the panel without sharing.
    kit::TouchInjector::tap(*closed->buttons().back());  // 取消
    tapTarget(*closed, 0);
    EXPECT_EQ(sdk().posts().size(), 1u);
    advance(1.3s);
    EXPECT_FALSE(closed->superview());
}

TEST_F(UMengShareTest, ClosingWithoutSharingPostsNothing) {
    auto panel = openPanel();
    kit::TouchInjector::tap(*panel->buttons().back());  // 取消
    advance(1.3s);
    EXPECT_FALSE(panel->superview());
    EXPECT_TRUE(sdk().posts().empty());
}

TEST_F(UMengShareTest, TheIconIsSharedAsASquareThumbnail) {
    // A 1200 by 800 icon must come out as a 300 by 300 thumbnail, so the longer side is not simply
    // scaled down.
    auto icon = std::make_shared<kit::Image>(1200, 800);
    auto panel = openPanel(icon);
    tapTarget(*panel, 0);
    ASSERT_EQ(sdk().posts().size(), 1u);
    ASSERT_TRUE(sdk().posts()[0].image);
    EXPECT_EQ(sdk().posts()[0].image->size(), (kit::Size{300, 300}));
}

TEST_F(UMengShareTest, LinkAndTitleOfTheSharePayload) {
    // 3000000000 does not fit in 32 bits and 9007199254740993 cannot be held exactly in a double,
    // so the link must keep every digit of the id.
    EXPECT_EQ(IWUMengShare::showLink(3000000000)->absoluteString(),
              "https://api.example.org/wx/share/jorv/share_jorv_one?show_id=3000000000");
    EXPECT_EQ(IWUMengShare::showLink(9007199254740993)->absoluteString(),
              "https://api.example.org/wx/share/jorv/share_jorv_one?show_id=9007199254740993");
    struct Case {
        const char* name;
        std::string description;
        std::string title;
    };
    // The title keeps at most ten UTF-16 units and never splits a surrogate pair: six emoji are
    // twelve units, so five fit; "abcdefghi" plus an emoji is eleven units with the pair across
    // the cut, so only the nine letters stay.
    const Case cases[] = {
        {"ten units", "0123456789", "0123456789"},
        {"eleven units", "0123456789A", "0123456789"},
        {"Chinese", "西湖的清晨薄雾还没散去湖面安静", "西湖的清晨薄雾还没散"},
        {"emoji pairs", "😀😀😀😀😀😀", "😀😀😀😀😀"},
        {"a pair across the cut", "abcdefghi😀xyz", "abcdefghi"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IWUMengShare::shareTitle(c.description), c.title);
    }
}

}  // namespace
