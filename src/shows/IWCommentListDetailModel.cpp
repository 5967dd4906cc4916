/*
 * Builds a list model from a server comment through its dictionary form; if that fails, the model
 * keeps its defaults.
 */
#include "shows/IWCommentListDetailModel.h"

IWCommentListDetailModel IWCommentListDetailModel::fromComment(
    const IWRespType1CommentListDetail& comment) {
    IWCommentListDetailModel model;
    if (auto copy = IWRespType1CommentListDetail::fromDictionary(comment.toDictionary()))
        static_cast<IWRespType1CommentListDetail&>(model) = std::move(*copy);
    return model;
}
