#pragma once
#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kit/base/TypeName.h"
#include "kit/location/Location.h"
#include "kit/map/Annotation.h"
#include "kit/map/AnnotationSet.h"
#include "kit/map/AnnotationView.h"
#include "kit/map/MapGeometry.h"
#include "kit/runtime/RunLoop.h"
#include "kit/ui/View.h"

namespace kit {

class MapView;
class PanGestureRecognizer;
class TapGestureRecognizer;

// Why the shown region moves: a finger, the SDK itself, or the owner's code.
enum class MapChangeReason { gesture, event, api };

// Where the SDK puts its logo (the order of its own enumeration: 5 is the top right).
enum class MapLogoPosition { leftBottom, leftTop, centerBottom, centerTop, rightBottom, rightTop };

// What one drawn frame shows: the centre, the zoom level and the point the centre is drawn at.
struct MapStatus {
    Coordinate2D center;
    double zoomLevel = 0;
    Point targetScreenPoint;
};

// The map's calls to its owner, on the main loop. A change of the shown region is told as
// regionWillChange, one onDrawMapFrame per drawn frame (one for a change without animation,
// one per animation step otherwise), then regionDidChange. Views are asked for with
// viewForAnnotation as their points come into view, and each batch of new views is told with
// didAddAnnotationViews. Selecting a pin deselects the one selected before (its deselection
// is told first).
class MapViewDelegate {
public:
    virtual ~MapViewDelegate() = default;
    // nullptr: the map shows its own red pin.
    virtual std::shared_ptr<AnnotationView> viewForAnnotation(MapView&,
                                                              const std::shared_ptr<Annotation>&) {
        return nullptr;
    }
    virtual void didAddAnnotationViews(MapView&,
                                       const std::vector<std::shared_ptr<AnnotationView>>&) {}
    virtual void didSelectAnnotationView(MapView&, AnnotationView&) {}
    virtual void didDeselectAnnotationView(MapView&, AnnotationView&) {}
    virtual void regionWillChange(MapView&, bool /*animated*/, MapChangeReason) {}
    virtual void regionDidChange(MapView&, bool /*animated*/, MapChangeReason) {}
    virtual void onDrawMapFrame(MapView&, const MapStatus&) {}
    virtual void onClickedMapBlank(MapView&, Coordinate2D) {}
};

// The annotations a map holds, in the order they were added: a live view of the map's list,
// read like a vector. Each is handed out as a shared pointer that keeps it alive, made when it
// is asked for: the map itself holds the annotations of a block added together through the
// block's one owner (see MapView::addAnnotations), not with a reference per annotation.
class AnnotationList {
public:
    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = std::shared_ptr<Annotation>;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = value_type;

        iterator() = default;
        value_type operator*() const;
        iterator& operator++() {
            ++at_;
            return *this;
        }
        iterator operator++(int) {
            iterator was = *this;
            ++at_;
            return was;
        }
        friend bool operator==(const iterator&, const iterator&) = default;

    private:
        friend class AnnotationList;
        iterator(const MapView* map, size_t at) : map_(map), at_(at) {}
        const MapView* map_ = nullptr;
        size_t at_ = 0;
    };

    size_t size() const;
    bool empty() const { return size() == 0; }
    std::shared_ptr<Annotation> operator[](size_t i) const;
    iterator begin() const { return {map_, 0}; }
    iterator end() const { return {map_, size()}; }

private:
    friend class MapView;
    explicit AnnotationList(const MapView* map) : map_(map) {}
    const MapView* map_;
};

// The map SDK's map view. The centre, the zoom level (3 to 21) and the region it shows are one
// camera: at zoom level z the Web-Mercator square is 256 * 2^z points wide, and the view's
// bounds cut the region out of it around the centre, which is drawn at the middle of the bounds
// less the map padding. Headless: nothing is drawn, but annotation views are real subviews at
// their points, so a finger taps them (TouchInjector) and drags the map (Finger, through the
// map's pan recogniser); pinch() stands in for two fingers. Animated changes step on the kit
// clock. Main thread only.
class MapView : public View {
public:
    static constexpr double kMinZoomLevel = 3;
    static constexpr double kMaxZoomLevel = 21;
    static constexpr Duration kAnimationDuration = std::chrono::milliseconds(300);  // every change
    static constexpr Duration kFrameInterval = Duration(1.0 / 30);
    // Annotation views are made while their point lies this far around the bounds.
    static constexpr double kViewMargin = 64;

    // Builds the map with its gesture recognisers, at zoom level 12 over (0, 0).
    static std::shared_ptr<MapView> create(Rect frame);
    ~MapView() override;

    std::shared_ptr<MapViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MapViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // The camera, as it is drawn now (part way through an animation while one runs).
    Coordinate2D centerCoordinate() const;
    void setCenterCoordinate(Coordinate2D center, bool animated = false);
    float zoomLevel() const { return static_cast<float>(camera_.zoom); }
    void setZoomLevel(float zoomLevel) { zoomTo(zoomLevel, false); }
    void zoomTo(double zoomLevel, bool animated);  // held within the zoom limits
    bool zoomIn() { return zoomByOneLevel(+1); }   // animated; false at the limit
    bool zoomOut() { return zoomByOneLevel(-1); }
    // The region the bounds show; setting one picks the largest zoom level that shows all of it.
    CoordinateRegion region() const;
    void setRegion(const CoordinateRegion& region, bool animated = false);
    MapStatus mapStatus() const;
    bool isAnimating() const { return animation_ != nullptr; }
    double minZoomLevel() const { return minZoom_; }
    double maxZoomLevel() const { return maxZoom_; }
    void setZoomLimits(double minZoomLevel, double maxZoomLevel);  // within 3..21

    // Points of this map or another view of the same tree, and the coordinates under them.
    Point convertCoordinate(Coordinate2D coordinate, const View* toView) const;
    Coordinate2D convertPoint(Point point, const View* fromView) const;

    // Settings the SDK offers; the stand-in keeps them.
    EdgeInsets mapPadding() const { return padding_; }
    void setMapPadding(EdgeInsets padding);  // moves where the centre is drawn
    bool showsScaleBar() const { return showsScaleBar_; }
    void setShowsScaleBar(bool shows) { showsScaleBar_ = shows; }
    Point mapScaleBarPosition() const { return scaleBarPosition_; }
    void setMapScaleBarPosition(Point position) { scaleBarPosition_ = position; }
    MapLogoPosition logoPosition() const { return logoPosition_; }
    void setLogoPosition(MapLogoPosition position) { logoPosition_ = position; }
    bool isRotateEnabled() const { return rotateEnabled_; }
    void setRotateEnabled(bool enabled) { rotateEnabled_ = enabled; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
    bool isZoomEnabled() const { return zoomEnabled_; }
    void setZoomEnabled(bool enabled) { zoomEnabled_ = enabled; }

    // The owner forwards its screen's appearance: a map that has disappeared draws no frames
    // (its region still changes, and annotation views still follow it).
    void viewWillAppear();
    void viewWillDisappear();
    bool isShowing() const { return showing_; }

    // Annotations, in the order they were added; adding one that is there already does nothing.
    AnnotationList annotations() const { return AnnotationList(this); }
    void addAnnotation(const std::shared_ptr<Annotation>& annotation);
    void addAnnotations(const std::vector<std::shared_ptr<Annotation>>& annotations);
    // The same for a list of one kind of annotation, which need not be copied into a list of
    // annotations first (ten thousand pins at a zoom change).
    template <class T>
    requires std::derived_from<T, Annotation>
    void addAnnotations(const std::vector<std::shared_ptr<T>>& annotations) {
        auto keep = shared_from_this();
        reserveAnnotations(annotations.size());
        for (const auto& a : annotations)
            appendAnnotation(a);
        placeAnnotationViews();
    }
    // The same for `count` annotations lying one after another from `first`, in one block that
    // `owner` keeps alive: the map holds each of them through the owner, and no list of them
    // is made at all.
    template <class T>
    requires std::derived_from<T, Annotation>
    void addAnnotations(const std::shared_ptr<const void>& owner, T* first, size_t count) {
        auto keep = shared_from_this();
        const uint32_t holder = openHolder(owner);
        if (placements_.empty()) {
            // Objects of one block are distinct, and the map holds nothing they could repeat:
            // nothing to look up, so the set of those present is made only when first asked.
            // Grown by doubling, as pushing one at a time would: a map whose blocks grow a
            // little at each zoom level would otherwise take fresh memory for each of them.
            if (placements_.capacity() < count)
                placements_.reserve(std::max(count, 2 * placements_.capacity()));
            for (size_t i = 0; i < count; ++i) {
                T* a = first + i;
                placements_.push_back({a->unitPoint(), a, holder});
            }
            holders_[holder].pins = count;
            presentStale_ = count > 0;
        } else {
            reserveAnnotations(count);
            for (size_t i = 0; i < count; ++i) {
                T* a = first + i;
                if (!present().insert(a)) continue;
                placements_.push_back({a->unitPoint(), a, holder});
                ++holders_[holder].pins;
            }
        }
        closeHolder(holder);
        placeAnnotationViews();
    }
    void removeAnnotation(const std::shared_ptr<Annotation>& annotation);
    void removeAnnotations(const std::vector<std::shared_ptr<Annotation>>& annotations);
    // This map's own list removes every annotation at once, dropping each block's owner once.
    void removeAnnotations(const AnnotationList& annotations);
    // The view shown for the annotation now; nullptr while its point is out of view.
    std::shared_ptr<AnnotationView> viewForAnnotation(const Annotation& annotation) const;
    // Every annotation view on the map, bottom first.
    std::vector<std::shared_ptr<AnnotationView>> annotationViews() const;
    // A view that left the view with this identifier, or nullptr (told prepareForReuse).
    std::shared_ptr<AnnotationView> dequeueReusableAnnotationView(const std::string& identifier);

    // Selection: at most one annotation at a time, as a tap on its view does.
    void selectAnnotation(const std::shared_ptr<Annotation>& annotation, bool animated);
    void deselectAnnotation(const std::shared_ptr<Annotation>& annotation, bool animated);
    std::shared_ptr<Annotation> selectedAnnotation() const { return selected_; }

    // Two fingers spreading (scale > 1) or pinching about a point of the map, in `steps` moves.
    void pinch(double scale, Point focus, int steps = 4);

    void setFrame(Rect frame) override;
    void setBounds(Rect bounds) override;
    void layoutSubviews() override;
    KIT_TYPE_NAME(MapView)
    void describeDetails(std::vector<std::string>& out) const override;

private:
    struct Camera {
        Point unitCenter;  // the centre in the Web-Mercator square
        double zoom = 12;
    };
    struct Flight;

    MapView() = default;
    void install();
    Point centerPoint() const;  // where the centre is drawn, in the map's coordinates
    Point pointForUnit(Point unit) const;
    Camera clamped(Camera camera) const;
    bool zoomByOneLevel(int direction);
    // Moves the camera: without animation at once (one frame), with animation over the kit
    // clock. A change already flying ends where it is first.
    void change(Camera target, bool animated, MapChangeReason reason);
    void finishFlight();
    void show(Camera camera);  // places the views and draws one frame
    friend class AnnotationList;
    void reserveAnnotations(size_t more);
    // present_ as it should be: made again from placements_ after a block was added unseen.
    AnnotationSet& present();
    void appendAnnotation(std::shared_ptr<Annotation> annotation);  // not yet placed
    // The annotation at `i` as a shared pointer, through what holds it.
    std::shared_ptr<Annotation> sharedAt(size_t i) const;
    // A holder for annotations about to be added through `owner`, and its end: one that took
    // no annotation goes again.
    uint32_t openHolder(std::shared_ptr<const void> owner);
    void closeHolder(uint32_t holder);
    // One annotation of the holder left the map; the owner goes with its last. Dropped owners
    // are moved to `dropped`, to go once the map is consistent again.
    void releaseHolder(uint32_t holder, std::vector<std::shared_ptr<const void>>& dropped);
    void removeAllAnnotations();
    void placeAnnotationViews();
    std::shared_ptr<AnnotationView> makeView(const std::shared_ptr<Annotation>& annotation);
    void retire(const std::shared_ptr<AnnotationView>& view);
    void handleTap();
    void handlePan();

    std::weak_ptr<MapViewDelegate> delegate_;
    Camera camera_;
    double minZoom_ = kMinZoomLevel;
    double maxZoom_ = kMaxZoomLevel;
    EdgeInsets padding_;
    bool showsScaleBar_ = false;
    Point scaleBarPosition_;
    MapLogoPosition logoPosition_ = MapLogoPosition::leftBottom;
    bool rotateEnabled_ = true;
    bool scrollEnabled_ = true;
    bool zoomEnabled_ = true;
    bool showing_ = true;

    std::shared_ptr<View> annotationLayer_;
    // The annotations in order: each with its place in the square, projected once, what holds
    // it, and whether it has a view now (so that placing ten thousand pins looks up only the
    // few with one).
    struct Placement {
        Point unit;
        Annotation* annotation = nullptr;
        uint32_t holder = 0;
        bool hasView = false;
    };
    std::vector<Placement> placements_;
    // What keeps the annotations alive: an annotation added on its own holds itself; a block
    // is held once, through its owner, for all its annotations on the map. Changing ten
    // thousand pins then costs the count of references of a block once, not once per pin.
    struct Holder {
        std::shared_ptr<const void> owner;
        size_t pins = 0;  // its annotations on the map; none: an empty slot
    };
    std::vector<Holder> holders_;
    size_t liveHolders_ = 0;
    AnnotationSet present_;
    bool presentStale_ = false;
    std::unordered_map<const Annotation*, std::shared_ptr<AnnotationView>> views_;
    std::unordered_map<std::string, std::vector<std::shared_ptr<AnnotationView>>> reusePool_;
    std::shared_ptr<Annotation> selected_;

    std::unique_ptr<Flight> animation_;
    std::shared_ptr<PanGestureRecognizer> pan_;
    Camera panStart_;
    bool panning_ = false;
};

inline size_t AnnotationList::size() const {
    return map_->placements_.size();
}

inline std::shared_ptr<Annotation> AnnotationList::operator[](size_t i) const {
    return map_->sharedAt(i);
}

inline AnnotationList::iterator::value_type AnnotationList::iterator::operator*() const {
    return map_->sharedAt(at_);
}

inline std::shared_ptr<Annotation> MapView::sharedAt(size_t i) const {
    const Placement& p = placements_[i];
    return std::shared_ptr<Annotation>(holders_[p.holder].owner, p.annotation);
}

}  // namespace kit
