#pragma once

// The paths the show screens' tests script and count the peer's answers by.
namespace jvtest {

inline constexpr const char* kCommentPath = "uc/user/cmnt/comment";
inline constexpr const char* kCommentsPath = "uc/user/cmnt/get_type_1_comment_list";
inline constexpr const char* kScenicListPath = "api/jorv/jorv_show/get_jorv_show_list";
inline constexpr const char* kTravelPath = "api/jorv/travels/get_travels_detail";
inline constexpr const char* kRecommendPath = "api/jorv/index/get_jorv_show_recommend_list";
inline constexpr const char* kFollowCheckPath = "uc/user/attention/attention_user_check";
inline constexpr const char* kLinkCheckPath = "uc/user/link/link_biz_check";

}  // namespace jvtest
