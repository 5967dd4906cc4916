#pragma once
#include <memory>

#include "kit/base/TypeName.h"
#include "kit/graphics/Geometry.h"
#include "kit/image/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ViewController.h"

namespace kit {

class ImageCropperViewController;

class ImageCropperDelegate {
public:
    virtual ~ImageCropperDelegate() = default;
    virtual void didFinish(ImageCropperViewController& cropper,
                           std::shared_ptr<const Image> cropped) = 0;
    virtual void didCancel(ImageCropperViewController& cropper) = 0;
};

// The image cropper: the picture laid under a crop frame (in the screen's points), first as
// wide as the frame and centred on it; the user zooms (up to the maximum scale) and drags it,
// and it always covers the frame where its size allows. Confirming crops the pixels under the
// frame at the picture's own resolution. Deterministic: zoom() and drag() are the gestures.
// It does not dismiss itself; its delegate does.
class ImageCropperViewController : public ViewController {
public:
    ImageCropperViewController(std::shared_ptr<const Image> image, Rect cropFrame,
                               double limitScaleRatio);
    KIT_TYPE_NAME(ImageCropperViewController)
    void loadView() override;

    std::shared_ptr<const Image> originalImage() const { return image_; }
    Rect cropFrame() const { return cropFrame_; }
    double limitScaleRatio() const { return limitRatio_; }
    Rect imageFrame() const { return frame_; }  // where the picture lies now, in points

    std::shared_ptr<ImageCropperDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ImageCropperDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // Gestures. zoom() scales about the frame's centre by the factor, kept between the first
    // size and limitScaleRatio times it; drag() moves by the offset. Both then pull the picture
    // back over the frame.
    void zoom(double factor);
    void drag(double dx, double dy);

    // The pixels under the crop frame (transparent where the picture does not reach).
    std::shared_ptr<Image> croppedImage() const;
    void confirm();  // the delegate hears didFinish with croppedImage()
    void cancel();   // the delegate hears didCancel

private:
    void settle();
    std::shared_ptr<const Image> image_;
    Rect cropFrame_;
    double limitRatio_;
    Rect oldFrame_;
    Rect frame_;
    std::shared_ptr<ImageView> imageView_;
    std::weak_ptr<ImageCropperDelegate> delegate_;
};

}  // namespace kit
