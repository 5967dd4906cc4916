#pragma once
#include <memory>

#include "kit/base/TypeName.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/View.h"
#include "publishing/IWLookUpVideoMarkDataModel.h"

class IWLookUpVideoMark;

class IWLookUpVideoMarkDelegate {
public:
    virtual ~IWLookUpVideoMarkDelegate() = default;
    virtual void tapMark(IWLookUpVideoMark& mark) { (void)mark; }
    virtual void longTapMark(IWLookUpVideoMark& mark) { (void)mark; }
    // Whether longTapMark is answered (a delegate that leaves it out is not asked).
    virtual bool answersLongTapMark() const { return false; }
};

// The tile of one clip of a travel note: its cover, rounded, and a play mark while it is the
// selected tile (white border). A tap tells the delegate, then highlights the tile. The cover is
// given by the screen, which asks its engine for it.
class IWLookUpVideoMark : public kit::View {
public:
    static std::shared_ptr<IWLookUpVideoMark> create(kit::Rect frame);
    KIT_TYPE_NAME(IWLookUpVideoMark)
    void layoutSubviews() override;

    const std::shared_ptr<IWLookUpVideoMarkDataModel>& dataModel() const { return dataModel_; }
    void setDataModel(std::shared_ptr<IWLookUpVideoMarkDataModel> model) {
        dataModel_ = std::move(model);
    }
    void setCover(std::shared_ptr<const kit::Image> cover) {
        videoPhoto_->setImage(std::move(cover));
    }
    bool isHighlight() const { return isHighlight_; }
    void setIsHighlight(bool highlight);
    std::shared_ptr<IWLookUpVideoMarkDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<IWLookUpVideoMarkDelegate> d) { delegate_ = std::move(d); }

    const std::shared_ptr<kit::ImageView>& videoPhoto() const { return videoPhoto_; }
    const std::shared_ptr<kit::ImageView>& iconPlay() const { return iconPlay_; }

    void tapAction();
    void longTapAction();

    using kit::View::View;

private:
    std::shared_ptr<IWLookUpVideoMarkDataModel> dataModel_;
    std::shared_ptr<kit::ImageView> videoPhoto_;
    std::shared_ptr<kit::ImageView> iconPlay_;
    bool isHighlight_ = false;
    std::weak_ptr<IWLookUpVideoMarkDelegate> delegate_;
};

class IWLookUpVideoImageMark;

class IWLookUpVideoImageMarkDelegate {
public:
    virtual ~IWLookUpVideoImageMarkDelegate() = default;
    virtual void tapImageMark(IWLookUpVideoImageMark& mark) { (void)mark; }
    virtual void longTapImageMark(IWLookUpVideoImageMark& mark) { (void)mark; }
};

// The tile of one photo of a clip.
class IWLookUpVideoImageMark : public kit::ImageView {
public:
    using kit::ImageView::ImageView;
    KIT_TYPE_NAME(IWLookUpVideoImageMark)
    std::shared_ptr<IWLookUpVideoImageMarkDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<IWLookUpVideoImageMarkDelegate> d) { delegate_ = std::move(d); }

private:
    std::weak_ptr<IWLookUpVideoImageMarkDelegate> delegate_;
};
