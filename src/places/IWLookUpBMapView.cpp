#include "places/IWLookUpBMapView.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "kit/base/WhileAlive.h"
#include "kit/image/Image.h"
#include "kit/remoteimage/ImageLoader.h"
#include "kit/runtime/DispatchQueue.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Screen.h"
#include "net/IWMediaUrl.h"

namespace {

// The background queue every map view clusters on.
const std::shared_ptr<kit::DispatchQueue>& clusterQueue() {
    static const auto queue =
        kit::DispatchQueue::concurrent(IWLookUpBMapView::kClusterQueueLabel, 2);
    return queue;
}

}  // namespace

std::shared_ptr<IWLookUpBMapView> IWLookUpBMapView::create(kit::Rect frame) {
    std::shared_ptr<IWLookUpBMapView> view(new IWLookUpBMapView());
    view->View::setFrame(frame);
    view->initProperty();
    return view;
}

IWLookUpBMapView::~IWLookUpBMapView() = default;

void IWLookUpBMapView::initProperty() {
    mapView_ = kit::MapView::create(bounds());
    mapView_->setDelegate(std::static_pointer_cast<IWLookUpBMapView>(shared_from_this()));
    addSubview(mapView_);
    mapView_->setMapPadding({0, -50, 0, 0});
    mapView_->setZoomLevel(12);
    mapView_->setShowsScaleBar(true);
    mapView_->setMapScaleBarPosition({40, 25});
    mapView_->setLogoPosition(kit::MapLogoPosition::rightTop);
    mapView_->setRotateEnabled(false);

    startLocationService();
    clusterManager_ = std::make_shared<BMKClusterManager>();
    // Its threads start now, while the screen is built, not when the first zoom level waits.
    clusterQueue();
    setupNailShowUI();
}

void IWLookUpBMapView::startLocationService() {
    locationService_ = kit::UserLocationService::create();
    locationService_->setDelegate(std::static_pointer_cast<IWLookUpBMapView>(shared_from_this()));
    locationService_->startUserLocationService();
}

void IWLookUpBMapView::setupNailShowUI() {
    backgroundView_ = std::make_shared<kit::View>(bounds());
    backgroundView_->setBackgroundColor(kit::Color::black());
    backgroundView_->setAlpha(0.45);
    backgroundView_->setUserInteractionEnabled(true);
    backgroundView_->addGestureRecognizer(std::make_shared<kit::TapGestureRecognizer>(
        kit::whileAlive(this, [](IWLookUpBMapView& self, kit::GestureRecognizer&) {
            self.tapBackgroundSAction();
        })));
    addSubview(backgroundView_);

    nailBackView_ = std::make_shared<kit::View>();
    nailBackView_->layer().setCornerRadius(10);
    nailBackView_->setClipsToBounds(true);
    nailBackView_->setBackgroundColor(kit::Color::white(0.7, 1));
    addSubview(nailBackView_);

    backgroundView_->setHidden(true);
    nailBackView_->setHidden(true);
}

void IWLookUpBMapView::setFrame(kit::Rect frame) {
    View::setFrame(frame);
    if (mapView_) mapView_->setFrame(bounds());
}

void IWLookUpBMapView::layoutSubviews() {
    View::layoutSubviews();
    if (mapView_) mapView_->setFrame(bounds());
}

// Stops and clustering ---------------------------------------------------------------------

void IWLookUpBMapView::setPinWithDataModel(const Stops& stops) {
    if (!dataSource_->empty()) {
        // New stops: what was clustered for the old ones no longer holds.
        ++generation_;
        clusterManager_ = std::make_shared<BMKClusterManager>();
        for (auto& cache : clusterCaches_)
            cache.reset();
        clusteringRuns_.fill(false);
    }
    dataSource_ = std::make_shared<const Stops>(stops);
    stopPoints_.clear();
    stopPoints_.reserve(dataSource_->size());
    for (size_t i = 0; i < dataSource_->size(); ++i) {
        const auto& stop = (*dataSource_)[i];
        // The map SDK takes coordinates as single-precision numbers.
        LocationCoordinate2D coor{static_cast<float>(stop.lat.value_or(0)),
                                  static_cast<float>(stop.lng.value_or(0))};
        stopPoints_.push_back(kit::mercator::project({coor.latitude, coor.longitude}));
        clusterManager_->addClusterItem(std::make_shared<BMKClusterItem>(coor, i));
    }
    updateClusters();
}

int IWLookUpBMapView::clusterLevelFor(int64_t zoom) {
    return static_cast<int>(std::min<int64_t>(zoom, kHighestClusteredLevel));
}

std::shared_ptr<IWClusterLevel>& IWLookUpBMapView::cacheFor(int64_t level) {
    return clusterCaches_.at(static_cast<size_t>(level - kFirstCachedLevel));
}

IWClusterPins IWLookUpBMapView::clusterCache(int level) const {
    if (level < kFirstCachedLevel || level >= kFirstCachedLevel + kCachedLevels) return {};
    return IWClusterPins(clusterCaches_[static_cast<size_t>(level - kFirstCachedLevel)]);
}

int IWLookUpBMapView::clusteringsStarted(int level) const {
    if (level < kFirstCachedLevel || level >= kFirstCachedLevel + kCachedLevels) return 0;
    return clusteringsStarted_[static_cast<size_t>(level - kFirstCachedLevel)];
}

bool IWLookUpBMapView::isClustering() const {
    return std::any_of(clusteringRuns_.begin(), clusteringRuns_.end(), [](bool b) { return b; });
}

void IWLookUpBMapView::updateClusters() {
    if (!mapView_) return;
    auto z = static_cast<int64_t>(std::floor(mapView_->zoomLevel()));
    clusterZoom_ = z;
    if (z <= 3) {
        // Too far out to cluster: the pins last shown stay, and so do their views.
        clusterZoom_ = 4;
        return;
    }
    clusterViews_.clear();
    int level = clusterLevelFor(z);
    const auto& cache = cacheFor(level);
    if (cache && !cache->annotations.empty()) {
        showAnnotations(cache);
        return;
    }
    startClustering(level);
}

void IWLookUpBMapView::startClustering(int level) {
    auto slot = static_cast<size_t>(level - kFirstCachedLevel);
    if (clusteringRuns_[slot]) return;  // its result is on the way
    clusteringRuns_[slot] = true;
    ++clusteringsStarted_[slot];
    std::weak_ptr<IWLookUpBMapView> weak =
        std::static_pointer_cast<IWLookUpBMapView>(shared_from_this());
    clusterQueue()->async(
        [weak, manager = clusterManager_, level, generation = generation_, stops = dataSource_] {
            auto clusters = manager->getClusters(level);
            auto pins = pinsOf(clusters, std::move(stops));
            kit::dispatchMain(kit::whileAlive(
                weak, [level, generation, pins = std::move(pins)](IWLookUpBMapView& self) {
                    self.applyClusters(level, generation, pins);
                }));
            // The clusters are freed here, while the main loop already builds the pins.
        });
    // The main loop waits for the clusters meanwhile: the pin views' shared pieces get ready
    // now instead of when the first pin view is made.
    IWClusterAnnotationView::prepareShared();
}

std::shared_ptr<std::vector<IWLookUpBMapView::Pins::Pin>> IWLookUpBMapView::takePinList() {
    // A level's pins are a passing list, from the clustering's queue to the main loop. Lists
    // used before are taken again: their memory is the process's already, while every page of
    // a fresh one must first be handed over by the system, which costs more than filling it.
    using List = std::vector<Pins::Pin>;
    struct Pool {
        std::mutex mutex;
        std::vector<std::unique_ptr<List>> lists;
    };
    static auto* pool = new Pool;  // never destroyed: lists may come back while the process ends
    constexpr size_t kKept = 4;    // more than the levels clustered at once
    std::unique_ptr<List> list;
    {
        std::lock_guard hold(pool->mutex);
        if (!pool->lists.empty()) {
            list = std::move(pool->lists.back());
            pool->lists.pop_back();
        }
    }
    if (!list) list = std::make_unique<List>();
    return std::shared_ptr<List>(list.release(), [](List* done) {
        done->clear();
        std::unique_ptr<List> back(done);
        std::lock_guard hold(pool->mutex);
        if (pool->lists.size() < kKept) pool->lists.push_back(std::move(back));
    });
}

// On the clustering's queue: each cluster's stops in the travel's order, found in one pass over
// the stops instead of a sort per cluster, into one list. Clusters without stops make no pin.
IWLookUpBMapView::Pins IWLookUpBMapView::pinsOf(
    const std::optional<BMKClusterAlgorithm::Clusters>& clusters,
    std::shared_ptr<const Stops> stops) {
    Pins out;
    out.pins = takePinList();
    out.level = std::make_shared<IWClusterLevel>();
    out.level->stops = std::move(stops);
    if (!clusters) return out;
    const size_t stopCount = out.level->stops->size();
    constexpr auto kNone = static_cast<uint32_t>(-1);
    // Kept by each thread of the queue, for the same reason as the pin lists.
    static thread_local std::vector<uint32_t> owner;
    owner.assign(stopCount, kNone);
    auto& pins = *out.pins;
    pins.reserve(clusters->size());
    const size_t clusterCount = clusters->size();
    for (size_t c = 0; c < clusterCount; ++c) {
        const auto& cluster = (*clusters)[c];
        if (!cluster) continue;
        // Near the top levels nearly every cluster is one stop: its item is asked for a few
        // clusters ahead, as a big cluster's are a few members ahead below.
        constexpr size_t kAhead = 16;
        if (c + kAhead < clusterCount) {
            if (const auto& later = (*clusters)[c + kAhead];
                later && !later->clusterItems().empty())
                __builtin_prefetch(later->clusterItems()[0].get());
        }
        const auto pin = static_cast<uint32_t>(pins.size());
        const LocationCoordinate2D& at = cluster->coordinate();
        uint32_t size = 0, seat = Pins::kNoSeat;
        const auto& items = cluster->clusterItems();
        const size_t itemCount = items.size();
        for (size_t k = 0; k < itemCount; ++k) {
            // The items lie in the order the clustering met them, far from each other: each
            // is asked for a few steps before it is read.
            if (k + 64 < itemCount) __builtin_prefetch(items[k + 64].get());
            const auto& item = items[k];
            if (!item || item->index() >= stopCount || owner[item->index()] != kNone) continue;
            owner[item->index()] = pin;
            ++size;
            // Usually the seed itself; any stop at the very same coordinate projects the same.
            if (seat == Pins::kNoSeat && item->coor().latitude == at.latitude &&
                item->coor().longitude == at.longitude) {
                seat = static_cast<uint32_t>(item->index());
            }
        }
        if (size == 0) continue;
        // `end` counts the pin's stops for now; the runs are laid out below.
        pins.push_back({at, 0, size, seat});
    }
    uint32_t at = 0;
    for (auto& pin : pins) {
        pin.begin = at;
        at += pin.end;
        pin.end = pin.begin;
    }
    auto& entries = out.level->entries;
    entries.resize(at);
    const IWRespTravelsDetailListDetail* first = out.level->stops->data();
    for (size_t i = 0; i < stopCount; ++i) {
        if (owner[i] != kNone) entries[pins[owner[i]].end++] = IWStopEntry(first + i);
    }
    return out;
}

void IWLookUpBMapView::applyClusters(int level, uint64_t generation, const Pins& pins) {
    if (generation != generation_) return;  // clustered for stops given before
    clusteringRuns_[static_cast<size_t>(level - kFirstCachedLevel)] = false;
    const auto& block = pins.level;
    block->annotations.resize(pins.pins->size());
    for (size_t p = 0; p < pins.pins->size(); ++p) {
        const auto& pin = (*pins.pins)[p];
        IWClusterAnnotation& annotation = block->annotations[p];
        if (pin.seat != Pins::kNoSeat) {
            annotation.setNewCoor(pin.coordinate, stopPoints_[pin.seat]);
        } else {
            annotation.setNewCoor(pin.coordinate);
        }
        annotation.setSingleSize(static_cast<int64_t>(pin.end - pin.begin));
        annotation.setModels(*block, pin.begin, pin.end - pin.begin);
    }
    auto& cache = cacheFor(level);
    cache = block;
    // A level the map has left keeps its pins for a later visit without replacing the shown ones.
    if (clusterZoom_ > 3 && clusterLevelFor(clusterZoom_) == level) showAnnotations(cache);
}

void IWLookUpBMapView::showAnnotations(const std::shared_ptr<IWClusterLevel>& level) {
    if (!mapView_) return;
    mapView_->removeAnnotations(mapView_->annotations());
    // The map holds each pin through the level's block, as the level's own list does.
    mapView_->addAnnotations(level, level->annotations.data(), level->annotations.size());
}

// Map delegate -------------------------------------------------------------------------------

void IWLookUpBMapView::onDrawMapFrame(kit::MapView& map, const kit::MapStatus&) {
    if (clusterZoom_ == 0) return;
    if (clusterZoom_ != static_cast<int64_t>(std::floor(map.zoomLevel()))) updateClusters();
}

std::shared_ptr<kit::AnnotationView> IWLookUpBMapView::viewForAnnotation(
    kit::MapView&, const std::shared_ptr<kit::Annotation>& annotation) {
    auto point = std::dynamic_pointer_cast<kit::PointAnnotation>(annotation);
    if (!point) return nullptr;
    point->setTitle("");
    auto view = IWClusterAnnotationView::create(annotation, kReuseIdentifier);
    view->setCanShowCallout(false);
    clusterViews_.push_back(view);
    if (auto cluster = std::dynamic_pointer_cast<IWClusterAnnotation>(annotation)) {
        view->setSize(cluster->singleSize());
        view->setAnnotation(annotation);
        view->setPinModels(cluster->models());
        view->setClusterCoor(cluster->newCoor());
    }
    view->setAnimatesDrop(false);
    return view;
}

void IWLookUpBMapView::didSelectAnnotationView(kit::MapView& map, kit::AnnotationView& view) {
    for (const auto& pin : clusterViews_)
        pin->effectView()->setAlpha(IWClusterAnnotationView::kVeiledAlpha);
    auto* pin = dynamic_cast<IWClusterAnnotationView*>(&view);
    if (!pin) return;
    if (pin->isSelected()) pin->effectView()->setAlpha(0);
    map.setCenterCoordinate({pin->clusterCoor().latitude, pin->clusterCoor().longitude}, true);
    std::weak_ptr<kit::MapView> weakMap =
        std::static_pointer_cast<kit::MapView>(map.shared_from_this());
    pin->getNailData([&](const IWStopEntries& stops) {
        auto m = weakMap.lock();
        if (!m) return;
        updateSingleNailData(kCoverPitch * static_cast<double>(stops.size()) + 5,
                             m->centerCoordinate(), stops);
    });
}

// The nail strip -----------------------------------------------------------------------------

void IWLookUpBMapView::updateSingleNailData(double width, const kit::Coordinate2D& center,
                                            const IWStopEntries& stops) {
    backgroundView_->setHidden(false);
    nailBackView_->setHidden(false);
    double screenWidth = kit::Screen::main().bounds().width();
    nailBackView_->setFrame({0, 0, width > screenWidth - 45 ? screenWidth : width, kStripHeight});
    if (mapView_) {
        kit::Point p = mapView_->convertCoordinate(center, this);
        nailBackView_->setCenter({p.x, p.y + 40});
    }
    if (nailScrollView_) nailScrollView_->setFrame(nailBackView_->bounds());
    showNailData(stops);
}

void IWLookUpBMapView::showNailData(const IWStopEntries& stops) {
    backgroundView_->setFrame(bounds());
    if (nailScrollView_) nailScrollView_->removeFromSuperview();
    nailScrollView_ = std::make_shared<kit::ScrollView>(nailBackView_->bounds());
    nailScrollView_->setShowsHorizontalScrollIndicator(false);
    nailScrollView_->setDelegate(std::static_pointer_cast<IWLookUpBMapView>(shared_from_this()));
    nailBackView_->addSubview(nailScrollView_);

    auto playTapped = kit::whileAlive(this, [](IWLookUpBMapView& self, kit::Control& sender) {
        if (auto* b = dynamic_cast<kit::Button*>(&sender)) self.playVideo(*b);
    });
    for (size_t i = 0; i < stops.size(); ++i) {
        const auto& stop = *stops[i];
        auto cover = std::make_shared<kit::Button>(
            kit::Rect{5 + kCoverPitch * static_cast<double>(i), 0, 40, kStripHeight});
        cover->setBackgroundColor(kit::Color::clear());
        cover->setTitle(stop.video);
        cover->setTitleColor(kit::Color::clear());
        // The cover arrives through the image cache, never blocking the main loop.
        auto picture = std::make_shared<kit::ImageView>(cover->bounds());
        picture->setContentMode(kit::ContentMode::scaleAspectFill);
        picture->setClipsToBounds(true);
        cover->addSubview(picture);
        kit::setImageWithUrl(picture, IWPrimaryMediaUrl(stop.video_cover));

        auto play = std::make_shared<kit::Button>(kit::Rect{10, 20, 20, 20});
        play->setBackgroundImage(kit::Image::named("tld_play"));
        play->setTitle(stop.video);
        play->setTitleColor(kit::Color::clear());
        cover->addSubview(play);
        for (const auto& button : {cover, play}) {
            button->addAction(kit::ControlEvent::touchUpInside, playTapped);
        }
        nailScrollView_->addSubview(cover);
    }
    nailScrollView_->setContentSize({kCoverPitch * static_cast<double>(stops.size()), 0});
}

void IWLookUpBMapView::playVideo(const kit::Button& button) {
    if (!callback_) return;
    callback_(button.currentTitle().value_or(""));
}

void IWLookUpBMapView::tapBackgroundSAction() {
    backgroundView_->setHidden(true);
    nailBackView_->setHidden(true);
    updateClusters();
}
