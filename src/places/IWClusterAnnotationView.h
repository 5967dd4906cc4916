#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/base/TypeName.h"
#include "kit/map/AnnotationView.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/VisualEffectView.h"
#include "net/IWRespTravelsDetail.h"
#include "places/IWClusterAnnotation.h"
#include "places/LocationCoordinate2D.h"

// One pin of the clustered map: the nail picture, the round cover of the pin's first stop under
// a light veil, and a red badge with the number of stops.
class IWClusterAnnotationView : public kit::PinAnnotationView {
public:
    static constexpr double kWidth = 44;
    static constexpr double kHeight = 44.0 * 89 / 72;
    static constexpr double kVeiledAlpha = 0.7;

    // initWithAnnotation:reuseIdentifier: followed by setupUI.
    static std::shared_ptr<IWClusterAnnotationView> create(
        std::shared_ptr<kit::Annotation> annotation, std::string reuseIdentifier);
    IWClusterAnnotationView(std::shared_ptr<kit::Annotation> annotation,
                            std::string reuseIdentifier);

    // Gets ready what every pin view shares (its pictures and the image loader), which the
    // first pin view would otherwise wait for. Main thread; cheap once done.
    static void prepareShared();

    int64_t size() const { return size_; }
    void setSize(int64_t size);  // writes the badge
    // Keeps the stops and loads the first one's cover through the image cache.
    void setPinModels(IWStopEntries models);
    // Calls done at once with the pin's stops, unless it has none.
    void getNailData(const std::function<void(const IWStopEntries&)>& done) const;

    const std::shared_ptr<kit::Label>& countLabel() const { return countLabel_; }
    const std::shared_ptr<kit::VisualEffectView>& effectView() const { return effectView_; }
    const std::shared_ptr<kit::ImageView>& coverImageView() const { return coverImageView_; }
    const LocationCoordinate2D& clusterCoor() const { return clusterCoor_; }
    void setClusterCoor(LocationCoordinate2D coor) { clusterCoor_ = coor; }

    KIT_TYPE_NAME(IWClusterAnnotationView)

private:
    void setupUI();

    int64_t size_ = 0;
    IWStopEntries pinModels_;
    LocationCoordinate2D clusterCoor_;
    std::shared_ptr<kit::ImageView> pinImageView_;
    std::shared_ptr<kit::ImageView> coverImageView_;
    std::shared_ptr<kit::VisualEffectView> effectView_;
    std::shared_ptr<kit::Label> countLabel_;
};
