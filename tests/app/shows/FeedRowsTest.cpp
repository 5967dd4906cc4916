/*
 * Checks what each feed row shows and where taps on a row lead. Row texts and counters are
 * compared with the peer's own page-0 rows; counters are compared with their JSON dump, so numbers
 * must appear as their decimal text. Icon placement is tested by geometry alone. A scripted answer
 * checks that reused cells come back blank for rows without counters. Taps on a row, its scenic
 * button and the bar items are followed through the navigation controller once the transition
 * duration has passed. FeedAvatarTest adds a seeded user to check the avatar across sign-in and
 * sign-out.
 */
#include <gtest/gtest.h>

#include <string>

#include "FeedFixture.h"
#include "account/IWUC.h"
#include "kit/image/Image.h"
#include "kit/image/ImageCache.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/TouchInjector.h"
#include "peer/PeerScript.h"
#include "places/IWScenicShowsViewController.h"
#include "shows/IWJorvShowDetailViewController.h"

namespace jvtest {
namespace {

std::string textOf(const std::shared_ptr<kit::Label>& label) {
    return label->text().value_or("<none>");
}

TEST_F(FeedTest, RowsShowTheAnswerTextsAndCounters) {
    launchWithShows(10);
    const auto rows = peerRows(0);
    ASSERT_EQ(rows.size(), 10u);
    // The first, a middle and the last row, each scrolled into view by cellAt.
    for (size_t r : {0u, 4u, 9u}) {
        SCOPED_TRACE(r);
        const auto& want = rows[r];
        auto cell = cellAt(r);
        ASSERT_TRUE(cell);
        EXPECT_EQ(textOf(cell->titleLabel()), want.at("show_intro").get<std::string>());
        EXPECT_EQ(textOf(cell->scenicLabel()), want.at("scenic_name").get<std::string>());
        // dump() prints a JSON number as its digits, so a count of 128 is expected to read "128".
        EXPECT_EQ(textOf(cell->countViewLabel()), want.at("count_view").dump());
        EXPECT_EQ(textOf(cell->countLikeLabel()), want.at("count_like").dump());
        EXPECT_EQ(textOf(cell->countCmntLabel()), want.at("count_comments").dump());
        EXPECT_EQ(cell->scenicButton()->tag(), static_cast<int64_t>(r));
        EXPECT_EQ(cell->reuseIdentifier(), IWIndexViewController::kCellIdentifier);
    }
}

TEST_F(FeedTest, EachCounterAndTheAreaFollowTheirMark) {
    launchWithShows(10);
    auto cell = cellAt(0);
    ASSERT_TRUE(cell);
    struct Case {
        const char* name;
        std::shared_ptr<kit::Label> label;
        const char* mark;
    };
    const Case cases[] = {
        {"views", cell->countViewLabel(), "index_count_view"},
        {"likes", cell->countLikeLabel(), "index_count_like"},
        {"comments", cell->countCmntLabel(), "index_count_comment"},
        {"scenic area", cell->scenicLabel(), "index_scenic"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const kit::Rect label = c.label->frame();
        // The mark sits just before its label, on its line, and nothing overlaps the label.
        std::shared_ptr<kit::ImageView> mark;
        for (const auto& v : cell->titleMaskView()->subviews()) {
            auto icon = std::dynamic_pointer_cast<kit::ImageView>(v);
            if (!icon) continue;
            const kit::Rect f = icon->frame();
            // Every image view is also checked not to overlap the label; the image's name is
            // printed to show which one did.
            EXPECT_FALSE(f.intersects(label)) << icon->image()->name();
            if (f.maxX() <= label.minX() && label.minX() - f.maxX() <= 8 &&
                f.midY() > label.minY() && f.midY() < label.maxY())
                mark = icon;
        }
        ASSERT_TRUE(mark);
        ASSERT_TRUE(mark->image());
        EXPECT_EQ(mark->image()->name(), c.mark);
    }
}

TEST_F(FeedTest, TheSearchPlaceholderSitsInsideItsFieldAfterTheMagnifier) {
    // One show is enough, since only the navigation bar's title view is inspected.
    launchWithShows(1);
    auto search = feed()->searchButton();
    ASSERT_EQ(feed()->navigationItem().titleView(), search);
    const kit::Rect bounds = search->bounds();
    const kit::Rect title = search->titleLabel()->frame();
    const kit::Rect magnifier = search->imageView()->frame();
    EXPECT_EQ(search->currentTitle(), "搜索景区");
    EXPECT_GT(title.size.width, 0);
    EXPECT_GT(magnifier.size.width, 0);
    for (const kit::Rect& r : {title, magnifier}) {
        EXPECT_TRUE(bounds.contains(r)) << r.origin.x << "," << r.origin.y;
        // Half a point of tolerance allows for rounding when the button centres its title and
        // image.
        EXPECT_NEAR(r.midY(), bounds.midY(), 0.5);
    }
    EXPECT_LE(magnifier.maxX(), title.minX());
}

TEST_F(FeedTest, MissingCountsLeaveTheLabelsEmptyEvenInAReusedCell) {
    // Only the token side is seeded here; the whole list answer comes from the scripted body
    // below.
    seedShows(0);
    jvpeer::PeerScript answer;
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < 10; ++i) {
        nlohmann::json row = {{"show_id", 500 + i},
                              {"show_intro", "第" + std::to_string(i) + "条"}};
        // Even rows carry their counters; odd rows carry none, or a null that arrives as none.
        if (i % 2 == 0) {
            row["count_view"] = 100 + i;
            row["count_like"] = 10 + i;
            row["count_comments"] = i;
        } else if (i % 4 == 3) {
            row["count_view"] = nullptr;
        }
        list.push_back(row);
    }
    answer.body = nlohmann::json{{"server_status", "200"}, {"list", list}}.dump();
    peer->script(kListPath, answer);
    launch();
    settle();
    ASSERT_EQ(feed()->dataAry().size(), 10u);

    // Row 8 carries 108, 18 and 8. Showing it first fills cells with set labels, which later rows
    // may then reuse.
    auto withCounts = cellAt(8);
    ASSERT_TRUE(withCounts);
    EXPECT_EQ(textOf(withCounts->countViewLabel()), "108");
    EXPECT_EQ(textOf(withCounts->countCmntLabel()), "8");
    // Scrolled back up, rows without counters get cells that showed counters before.
    for (size_t r : {7u, 3u, 1u}) {
        SCOPED_TRACE(r);
        auto cell = cellAt(r);
        ASSERT_TRUE(cell);
        EXPECT_EQ(textOf(cell->titleLabel()), "第" + std::to_string(r) + "条");
        // std::nullopt rather than an empty string: the labels must be cleared, not set to "".
        EXPECT_EQ(cell->countViewLabel()->text(), std::nullopt);
        EXPECT_EQ(cell->countLikeLabel()->text(), std::nullopt);
        EXPECT_EQ(cell->countCmntLabel()->text(), std::nullopt);
        EXPECT_EQ(cell->scenicLabel()->text(), std::nullopt);
        EXPECT_EQ(cell->coverImageView()->image(), nullptr);
    }
}

TEST_F(FeedTest, ChoosingARowOpensItsShow) {
    launchWithShows(10);
    const auto rows = peerRows(0);
    table().tapRow({0, 3});
    // Advancing by the transition duration completes the push, so topViewController is the new
    // screen.
    advance(kit::ViewController::transitionDuration);
    auto detail =
        std::dynamic_pointer_cast<IWJorvShowDetailViewController>(nav()->topViewController());
    ASSERT_TRUE(detail) << "the show detail screen was not pushed";
    EXPECT_EQ(detail->showId(), rows[3].at("show_id").get<int64_t>());
}

TEST_F(FeedTest, TheScenicButtonOpensItsOwnRowsAreaWhateverRowIsSelected) {
    launchWithShows(10);
    const auto rows = peerRows(0);
    // Another row of another area is the selected one.
    size_t other = 0;
    // This finds the first row whose scenic_id differs from row 5's. If the whole page lay in one
    // area, the test could not tell the button's row from the selected row, which the assert below
    // reports.
    while (other < rows.size() && rows[other].at("scenic_id") == rows[5].at("scenic_id"))
        ++other;
    ASSERT_LT(other, rows.size()) << "the demo's first page lies in one area";
    // The selection is made without animation. The tap on row 5's button must open row 5's area
    // and leave this selection untouched.
    table().selectRow({0, other}, false);
    auto cell = cellAt(5);
    ASSERT_TRUE(cell);
    kit::TouchInjector::tap(*cell->scenicButton());
    advance(kit::ViewController::transitionDuration);

    auto scenic =
        std::dynamic_pointer_cast<IWScenicShowsViewController>(nav()->topViewController());
    ASSERT_TRUE(scenic) << "nothing was pushed";
    EXPECT_EQ(scenic->scenicId(), rows[5].at("scenic_id").get<int64_t>());
    EXPECT_EQ(scenic->scenicName(), rows[5].at("scenic_name").get<std::string>());
    EXPECT_EQ(table().indexPathForSelectedRow(), (kit::IndexPath{0, other}));
}

TEST_F(FeedTest, TheAvatarAndRecordButtonsPresentTheirStoryboards) {
    struct Case {
        const char* name;
        bool avatar;
        const char* destination;
        bool animated;
        const char* shown;  // what the bar shows of the button: something to tap
    };
    const Case cases[] = {
        {"avatar", true, IWIndexViewController::kUserCenterStoryboard, false,
         "left=[ImageView image=cm_avatar_small]"},
        {"record", false, IWIndexViewController::kRecordingStoryboard, true,
         "right=[image=index_record]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        launchWithShows(1);
        // describe() renders the bar as text; finding the fragment checks that each button is
        // drawn with its image.
        EXPECT_NE(kit::describe(*nav()->navigationBar()).find(c.shown), std::string::npos)
            << kit::describe(*nav()->navigationBar());
        auto& item = c.avatar ? *feed()->navigationItem().leftBarButtonItems().at(0)
                              : *feed()->navigationItem().rightBarButtonItems().at(0);
        // The assert stops the case if the item does not respond, before the presented-controller
        // checks.
        ASSERT_TRUE(item.tap());
        // Not animated: it is there before the main loop turns.
        auto presented = nav()->presentedViewController();
        ASSERT_TRUE(presented);
        ASSERT_TRUE(presented->storyboard());
        EXPECT_EQ(presented->storyboard()->name(), c.destination);
        // The avatar case presents without animation, so it is no longer being presented; the
        // record case stays mid-presentation until the transition duration has passed.
        EXPECT_EQ(presented->isBeingPresented(), c.animated);
        advance(kit::ViewController::transitionDuration);
        EXPECT_FALSE(presented->isBeingPresented());
    }
}

class FeedAvatarTest : public FeedTest {
protected:
    // Seeds a single user whose avatar_small is the given URL; the password matches the sign-in in
    // the test below.
    void seedAlice(const std::string& avatar) {
        nlohmann::json alice = {{"uid", "u-alice"},      {"id", 3001},
                                {"username", "alice"},   {"password", "correct horse"},
                                {"nick_name", "爱丽丝"}, {"avatar_small", avatar}};
        peer->seed({{"users", nlohmann::json::array({alice})}});
    }
};

TEST_F(FeedAvatarTest, TheSignedInUsersAvatarShowsOnEveryAppearance) {
    seedShows(1);
    const std::string avatar = peer->baseUrl() + "media/public/avatar/alice_small.jpg";
    seedAlice(avatar);
    std::shared_ptr<const kit::Image> picture = std::make_shared<kit::Image>(4, 4);
    // Storing a 4x4 image under the avatar URL gives the test a known object, which the avatar
    // view's image is then compared against by pointer.
    ASSERT_TRUE(kit::ImageCache::shared()->storeImage(picture, avatar, false));

    // Signed out: the storyboard's picture stays.
    launch();
    settle();
    auto before = feed()->avatarImageView()->image();
    EXPECT_NE(before, picture);

    // Signed in: the next appearance shows the user's picture.
    bool signedIn = false;
    IWUC::sharedInstance().authorizeByUsername("alice", "correct horse",
                                               [&](bool ok, auto) { signedIn = ok; });
    ASSERT_TRUE(runUntil([&] { return signedIn; }));
    ASSERT_TRUE(IWUC::sharedInstance().user());
    // Hiding and showing the feed again runs its appearance callbacks, where the signed-in user's
    // avatar is applied.
    feed()->beginAppearanceTransition(false, false);
    feed()->endAppearanceTransition();
    feed()->beginAppearanceTransition(true, false);
    feed()->endAppearanceTransition();
    EXPECT_EQ(feed()->avatarImageView()->image(), picture);

    // Signed out again: appearing sets nothing, the last picture stays.
    IWUC::sharedInstance().logout();
    // Putting the earlier image back first makes any change made by a signed-out appearance
    // visible.
    feed()->avatarImageView()->setImage(before);
    feed()->beginAppearanceTransition(false, false);
    feed()->endAppearanceTransition();
    feed()->beginAppearanceTransition(true, false);
    feed()->endAppearanceTransition();
    EXPECT_EQ(feed()->avatarImageView()->image(), before);
}

}  // namespace
}  // namespace jvtest
