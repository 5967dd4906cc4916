#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/TypeName.h"
#include "kit/location/LocationManager.h"
#include "kit/map/MapView.h"
#include "kit/ui/Button.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/View.h"
#include "net/IWRespTravelsDetail.h"
#include "places/BMKClusterManager.h"
#include "places/IWClusterAnnotation.h"
#include "places/IWClusterAnnotationView.h"

// The map of a travel: its stops as clustered pins with round covers and count badges. A pin
// stands for the stops of one cluster at the current whole zoom level; selecting it centres the
// map on it, dims the map and opens the nail strip, one cover per stop of that pin, and a tapped
// cover hands that stop's video key to `callback`. Each zoom level is clustered once, on a
// background queue, and its pins are kept for later visits. Also a plain background map (no
// stops) for the travel-note editor.
class IWLookUpBMapView : public kit::View,
                         public kit::MapViewDelegate,
                         public kit::ScrollViewDelegate,
                         public kit::UserLocationServiceDelegate {
public:
    using Stops = std::vector<IWRespTravelsDetailListDetail>;
    using Callback = std::function<void(const std::string& video)>;

    static constexpr int kFirstCachedLevel = 3;
    static constexpr int kCachedLevels = 19;  // zoom levels 3 to 21
    static constexpr int kHighestClusteredLevel = 20;
    static constexpr double kStripHeight = 60;
    static constexpr double kCoverPitch = 45;
    static constexpr const char* kReuseIdentifier = "newAnnotation";
    static constexpr const char* kClusterQueueLabel = "cn.jorvista.jorvista.cluster";

    // initWithFrame: (built in code), then the set-up.
    static std::shared_ptr<IWLookUpBMapView> create(kit::Rect frame);
    ~IWLookUpBMapView() override;

    // The inner map; the owner forwards appear and disappear to it and may clear it.
    const std::shared_ptr<kit::MapView>& mapView() const { return mapView_; }
    void setMapView(std::shared_ptr<kit::MapView> mapView) { mapView_ = std::move(mapView); }
    const std::shared_ptr<kit::UserLocationService>& locationService() const {
        return locationService_;
    }
    const Callback& callback() const { return callback_; }
    void setCallback(Callback callback) { callback_ = std::move(callback); }

    // Gives the view its stops and clusters them for the current zoom level. A later call
    // replaces the stops: the kept pins of every level are dropped and clustering starts anew.
    void setPinWithDataModel(const Stops& stops);

    // Re-clusters for the map's whole zoom level (kept pins, or a background clustering).
    void updateClusters();

    // Main loop state, for tests.
    int64_t clusterZoom() const { return clusterZoom_; }
    IWClusterPins clusterCache(int level) const;
    const std::vector<std::shared_ptr<IWClusterAnnotationView>>& clusterViews() const {
        return clusterViews_;
    }
    const Stops& dataSource() const { return *dataSource_; }
    // How many clusterings have started for a level, and whether any is still running.
    int clusteringsStarted(int level) const;
    bool isClustering() const;
    const std::shared_ptr<kit::View>& backgroundView() const { return backgroundView_; }
    const std::shared_ptr<kit::View>& nailBackView() const { return nailBackView_; }
    const std::shared_ptr<kit::ScrollView>& nailScrollView() const { return nailScrollView_; }

    // kit::MapViewDelegate.
    std::shared_ptr<kit::AnnotationView> viewForAnnotation(
        kit::MapView& map, const std::shared_ptr<kit::Annotation>& annotation) override;
    void didSelectAnnotationView(kit::MapView& map, kit::AnnotationView& view) override;
    void onDrawMapFrame(kit::MapView& map, const kit::MapStatus& status) override;

    void setFrame(kit::Rect frame) override;
    void layoutSubviews() override;
    KIT_TYPE_NAME(IWLookUpBMapView)

private:
    IWLookUpBMapView() = default;
    void initProperty();
    void startLocationService();
    void setupNailShowUI();
    // The clustering level of a whole zoom level: above 20 the clustering has none of its own.
    static int clusterLevelFor(int64_t zoom);
    std::shared_ptr<IWClusterLevel>& cacheFor(int64_t level);
    void startClustering(int level);
    // The clusters of a level as the main loop takes them: per pin its coordinate and its run
    // of the level's `entries`, its stops in the travel's order. `seat` is a stop of the pin lying
    // exactly at the pin's coordinate (kNoSeat if none), whose projection the map can take instead
    // of projecting the pin again.
    struct Pins {
        static constexpr uint32_t kNoSeat = static_cast<uint32_t>(-1);
        struct Pin {
            LocationCoordinate2D coordinate;
            uint32_t begin, end;
            uint32_t seat;
        };
        std::shared_ptr<std::vector<Pin>> pins;  // from takePinList()
        std::shared_ptr<IWClusterLevel> level;   // its annotations still to be made
    };
    // An empty list of pins that goes back to be used again once its last holder lets go.
    static std::shared_ptr<std::vector<Pins::Pin>> takePinList();
    static Pins pinsOf(const std::optional<BMKClusterAlgorithm::Clusters>& clusters,
                       std::shared_ptr<const Stops> stops);
    void applyClusters(int level, uint64_t generation, const Pins& pins);
    void showAnnotations(const std::shared_ptr<IWClusterLevel>& level);
    void updateSingleNailData(double width, const kit::Coordinate2D& center,
                              const IWStopEntries& stops);
    void showNailData(const IWStopEntries& stops);
    void playVideo(const kit::Button& button);
    void tapBackgroundSAction();

    std::shared_ptr<kit::MapView> mapView_;
    std::shared_ptr<kit::UserLocationService> locationService_;
    Callback callback_;
    std::shared_ptr<BMKClusterManager> clusterManager_;
    int64_t clusterZoom_ = 0;
    // Each level's pins, once made.
    std::array<std::shared_ptr<IWClusterLevel>, kCachedLevels> clusterCaches_;
    std::array<int, kCachedLevels> clusteringsStarted_{};
    std::array<bool, kCachedLevels> clusteringRuns_{};
    uint64_t generation_ = 0;  // a new stop list outdates clusterings still running
    // The stops as given; every level's pins point into them and keep them alive.
    std::shared_ptr<const Stops> dataSource_ = std::make_shared<const Stops>();
    // Each stop's place in the map's Web-Mercator square, projected once for every level's pins.
    std::vector<kit::Point> stopPoints_;
    std::vector<std::shared_ptr<IWClusterAnnotationView>> clusterViews_;
    std::shared_ptr<kit::View> backgroundView_;
    std::shared_ptr<kit::View> nailBackView_;
    std::shared_ptr<kit::ScrollView> nailScrollView_;
};
