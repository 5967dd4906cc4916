#pragma once
#include <optional>

#include "net/IWRespType1CommentList.h"

// One comment as the comment list shows it: the answer's comment with whether its own text and
// the comment it quotes are expanded. Both flags start false and go when the list is reloaded.
struct IWCommentListDetailModel : IWRespType1CommentListDetail {
    bool showAllCmnt = false;
    bool showAllReply = false;

    // A copy of the answer's row made through its dictionary form, both flags false.
    static IWCommentListDetailModel fromComment(const IWRespType1CommentListDetail& comment);
};
