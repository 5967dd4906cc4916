#pragma once
#include <memory>
#include <string>

#include "kit/base/TypeName.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/TextView.h"
#include "kit/ui/View.h"
#include "net/IWRespUserInfo.h"
#include "shows/IWJorvShowDetailAction.h"

// The smaller parts of the show detail screen, each built and laid out by frames for the width it
// is given, each sending its actions to the screen.

// The comment input along the bottom: the text ("commentInput") and "send".
class IWJorvShowDetailInputBar : public kit::View {
public:
    static constexpr double kHeight = 50;
    static constexpr const char* kPlaceholder = "说点什么";

    static std::shared_ptr<IWJorvShowDetailInputBar> create(double width,
                                                            const IWJorvShowDetailActionSink& send);
    KIT_TYPE_NAME(View)
    kit::TextView& input() const { return *cmntTextView_; }

private:
    std::shared_ptr<kit::TextView> cmntTextView_;
};

// The uploader's card, hidden until the avatar is tapped: nickname, city, the counts of shows,
// fans and follows with their captions, and "follow". Identifiers: "card" (the card itself),
// "cardNickname".
class IWJorvShowDetailUploaderCard : public kit::View {
public:
    static std::shared_ptr<IWJorvShowDetailUploaderCard> create(
        double width, double top, const IWJorvShowDetailActionSink& send);
    KIT_TYPE_NAME(View)

    // nullptr: no profile (a failed answer) empties the card.
    void show(const IWRespUserInfo* info, bool followed);

private:
    std::shared_ptr<kit::Label> cardNicknameLabel_;
    std::shared_ptr<kit::Label> cardLocLabel_;
    std::shared_ptr<kit::Label> cardCountVideoLabel_;
    std::shared_ptr<kit::Label> cardCountFansLabel_;
    std::shared_ptr<kit::Label> cardCountAttentionLabel_;
    std::shared_ptr<kit::Button> followButton_;
};

// The menu of the navigation bar's "更多", hidden until it is tapped: "report". Identifier:
// "moreMenu".
class IWJorvShowDetailMoreMenu : public kit::View {
public:
    static std::shared_ptr<IWJorvShowDetailMoreMenu> create(double width, double top,
                                                            const IWJorvShowDetailActionSink& send);
    KIT_TYPE_NAME(View)
};
