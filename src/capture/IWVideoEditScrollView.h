#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "capture/IWVideoEditItemView.h"
#include "capture/IWVideoEditScrollViewDelegate.h"
#include "kit/base/TypeName.h"
#include "kit/image/Image.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/ScrollView.h"
#include "storage/IWDBJvVideos.h"

// The clip strip at the foot of the recording screen: one 50 x 80 tile per clip, left to right.
// A tap selects a tile (a second tap on the selected one asks for its preview); a long press
// starts edit mode, in which the tiles shake, show their delete buttons and can be dragged into
// each other's slots; a tap outside the tiles ends it. The left-to-right order is the order the
// clips are published in. Removing a tile leaves the clip's file and row alone. The strip shows
// the rows and covers it is given and reads no store itself. Main thread only.
class IWVideoEditScrollView : public kit::ScrollView {
public:
    static constexpr double kSlideDuration = 0.3;
    static constexpr double kDragDuration = 0.2;
    static constexpr double kDragScale = 1.2;
    static constexpr double kDragAlpha = 0.7;
    static constexpr kit::Size kCoverSize{38, 58};  // a tile's cover

    explicit IWVideoEditScrollView(kit::Rect frame = {});
    ~IWVideoEditScrollView() override;
    KIT_TYPE_NAME(IWVideoEditScrollView)

    // Appends a tile for the clip (again, when it is already there), showing its cover; a clip
    // without its row is shown but never published.
    void addVideo(int64_t videoId, std::optional<IWDBJvVideos> info,
                  std::shared_ptr<const kit::Image> cover);
    // The clips' rows in left-to-right order.
    std::vector<IWDBJvVideos> getVideoList();
    bool editing() const { return editing_; }
    void setEditing(bool editing);
    // itemAry itself, sorted in place by the tiles' left edges.
    std::vector<std::shared_ptr<IWVideoEditItemView>>& sortItemAry();
    // The index in itemAry of the first tile other than `item` whose frame holds the point; -1.
    int64_t indexOfPoint(kit::Point point, const IWVideoEditItemView* item) const;

    const std::vector<std::shared_ptr<IWVideoEditItemView>>& itemAry() const { return itemAry_; }
    kit::Point startPoint() const { return startPoint_; }
    kit::Point originPoint() const { return originPoint_; }
    bool contain() const { return contain_; }
    std::shared_ptr<IWVideoEditScrollViewDelegate> vsdelegate() const { return vsdelegate_.lock(); }
    void setVsdelegate(std::weak_ptr<IWVideoEditScrollViewDelegate> delegate) {
        vsdelegate_ = std::move(delegate);
    }

    // Gesture and button handlers.
    void itemLongPress(kit::GestureRecognizer& recognizer);
    void itemPan(kit::GestureRecognizer& recognizer);
    void itemTap(kit::GestureRecognizer& recognizer);
    void itemDelBtnClick(kit::Control& button);
    void winTap(kit::GestureRecognizer& recognizer);

    // A strip that leaves its window ends edit mode, so no recogniser stays on that window.
    void didMoveToWindow() override;

private:
    void detachWindowTap();
    void removeItem(const std::shared_ptr<IWVideoEditItemView>& item);

    std::vector<std::shared_ptr<IWVideoEditItemView>> itemAry_;
    kit::Point startPoint_;
    kit::Point originPoint_;
    bool contain_ = false;
    bool editing_ = false;
    std::weak_ptr<IWVideoEditScrollViewDelegate> vsdelegate_;
    std::shared_ptr<kit::TapGestureRecognizer> windowTap_;
    std::weak_ptr<kit::View> windowTapOwner_;
};
