#pragma once
#include <memory>
#include <optional>
#include <string>

#include "kit/base/TypeName.h"
#include "kit/ui/Button.h"
#include "kit/ui/View.h"
#include "shows/IWJorvShowDetailAction.h"

// The row of counters and actions under a show's description: the like heart with the like
// count, the comment count, collect, share and the footprint, side by side in equal slots. Each
// sends its action with itself; the identifiers are "like", "comments", "collect", "share" and
// "footprint". Laid out by frames, made for the width it is given.
class IWJorvShowDetailActionBar : public kit::View {
public:
    static constexpr const char* kLikeImage = "detail_like";
    static constexpr const char* kLikedImage = "detail_like_selected";
    static constexpr const char* kCommentCountImage = "detail_comment";
    static constexpr double kHeight = 30;
    static constexpr double kInset = 12;

    static std::shared_ptr<IWJorvShowDetailActionBar> create(double width,
                                                             IWJorvShowDetailActionSink send);
    KIT_TYPE_NAME(View)

    void setLikeCount(const std::optional<std::string>& count);
    void setLiked(bool liked);
    void setCommentCount(const std::optional<std::string>& count);
    void setCollected(bool collected);

private:
    std::shared_ptr<kit::Button> button(const char* identifier) const;
};
