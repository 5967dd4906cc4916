/*
 * Implements the map view: a camera (a unit-square centre and a zoom) that API calls and pinch and
 * pan gestures move, and a layer of annotation views placed from it. Camera changes made here go
 * through show(), which stores the camera, places the views and, while the map is showing, reports
 * the frame to the delegate; change() and the gestures bracket this with regionWillChange and
 * regionDidChange, and animated changes advance on a repeating main-loop timer. Each annotation is
 * a placement holding its projected point, a raw pointer and the index of a holder that owns the
 * shared pointer. Views are made through the delegate only for annotations near the bounds, or the
 * selected one, and retired views with a reuse identifier go into a per-identifier pool.
 */
#include "kit/map/MapView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <unordered_set>

#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/PanGestureRecognizer.h"

namespace kit {

namespace {

// Views waiting for reuse under one identifier; more than a screenful is never needed.
constexpr size_t kReusePoolLimit = 64;

double clampZoom(double z, double lo, double hi) {
    // std::clamp would return NaN unchanged, since every comparison with NaN is false, so NaN is
    // mapped to the lower limit instead.
    if (std::isnan(z)) return lo;
    return std::clamp(z, lo, hi);
}

}  // namespace

// An animated change in progress: the camera moves from `from` to `to` in `steps` frames, one
// per kFrameInterval of the kit clock.
struct MapView::Flight {
    Camera from;
    Camera to;
    // Frames shown so far; the frame where step reaches steps shows `to` exactly.
    int step = 0;
    int steps = 1;
    // The repeating timer that drives the flight; cancelled when the flight finishes or the map is
    // destroyed.
    TimerId timer = 0;
    MapChangeReason reason = MapChangeReason::api;
};

std::shared_ptr<MapView> MapView::create(Rect frame) {
    // Maps are made only through create: install() calls shared_from_this to build weak pointers
    // for the gesture callbacks, and that needs the map already owned by a shared_ptr.
    std::shared_ptr<MapView> map(new MapView());
    map->install();
    // After install, so the setFrame override also resizes the annotation layer to the new bounds.
    map->setFrame(frame);
    return map;
}

MapView::~MapView() {
    if (animation_) RunLoop::main().cancel(animation_->timer);
}

void MapView::install() {
    setClipsToBounds(true);
    // The camera starts over latitude 0, longitude 0, which is unit point (0.5, 0.5).
    camera_.unitCenter = mercator::project({0, 0});
    annotationLayer_ = std::make_shared<View>(bounds());
    addSubview(annotationLayer_);

    std::weak_ptr<MapView> weak = std::static_pointer_cast<MapView>(shared_from_this());
    // The callbacks capture a weak pointer because the map keeps its recognizers; a strong one
    // would make a cycle that keeps the map alive.
    auto tap = std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
        if (auto self = weak.lock()) self->handleTap();
    });
    // A tap then does not cancel the touches delivered to the views under it.
    tap->setCancelsTouchesInView(false);
    addGestureRecognizer(tap);
    pan_ = std::make_shared<PanGestureRecognizer>([weak](GestureRecognizer&) {
        if (auto self = weak.lock()) self->handlePan();
    });
    addGestureRecognizer(pan_);
}

// Camera ---------------------------------------------------------------------------------------

Coordinate2D MapView::centerCoordinate() const {
    return mercator::normalized(mercator::unproject(camera_.unitCenter));
}

void MapView::setCenterCoordinate(Coordinate2D center, bool animated) {
    Camera target = camera_;
    // Normalizing first keeps the projected x inside the square, e.g. longitude 190 is treated as
    // -170.
    target.unitCenter = mercator::project(mercator::normalized(center));
    change(target, animated, MapChangeReason::api);
}

void MapView::zoomTo(double zoomLevel, bool animated) {
    Camera target = camera_;
    target.zoom = zoomLevel;
    change(target, animated, MapChangeReason::api);
}

bool MapView::zoomByOneLevel(int direction) {
    // Rounding first makes a fractional zoom step to a whole level: zoom 3.4 with direction +1
    // gives 4, with -1 gives 2. False when the limits leave the zoom unchanged.
    double target = clampZoom(std::round(camera_.zoom) + direction, minZoom_, maxZoom_);
    if (target == camera_.zoom) return false;
    zoomTo(target, true);
    return true;
}

CoordinateRegion MapView::region() const {
    Rect b = bounds();
    double ws = mercator::worldSize(camera_.zoom);
    Point c = camera_.unitCenter;
    // The latitude span comes from unprojecting the top and bottom edges, because Mercator
    // stretches latitude unevenly; the longitude span is linear, e.g. at zoom 0 a 256-point-wide
    // view spans 256 / 256 * 360 = 360 degrees, the cap.
    Coordinate2D north = mercator::unproject({c.x, c.y - b.height() / 2 / ws});
    Coordinate2D south = mercator::unproject({c.x, c.y + b.height() / 2 / ws});
    return {centerCoordinate(),
            {north.latitude - south.latitude, std::min(360.0, b.width() / ws * 360)}};
}

void MapView::setRegion(const CoordinateRegion& region, bool animated) {
    Rect area = bounds().inset(padding_);
    Coordinate2D center = mercator::normalized(region.center);
    Point c = mercator::project(center);
    // The longitude span as a fraction of the square's width.
    double dx = std::abs(region.span.longitudeDelta) / 360;
    // The height, in the square, of the band around the centre that spans the latitudes asked
    // for: the inverse of what region() reports, found by halving.
    double wanted = std::abs(region.span.latitudeDelta);
    auto spanOf = [&](double half) {
        return mercator::unproject({c.x, c.y - half}).latitude -
               mercator::unproject({c.x, c.y + half}).latitude;
    };
    // hi is only ever set to a half-height whose band spans at least the wanted latitudes, and 80
    // halvings of [0, 1] go past double precision. A zero span skips the loop.
    double lo = 0, hi = 1;
    for (int i = 0; i < 80 && wanted > 0; ++i) {
        double mid = (lo + hi) / 2;
        (spanOf(mid) < wanted ? lo : hi) = mid;
    }
    double dy = 2 * hi;
    double inf = std::numeric_limits<double>::infinity();
    // The zoom where the span fills the padded area on that axis: width 512 and longitudeDelta 180
    // give dx = 0.5 and log2(512 / 128) = 2. The smaller zoom fits both axes; a zero span leaves
    // its axis infinite so the other decides.
    double zx = dx > 0 ? std::log2(area.width() / (256 * dx)) : inf;
    double zy = wanted > 0 ? std::log2(area.height() / (256 * dy)) : inf;
    Camera target{c, std::min(zx, zy)};
    // Both spans zero: zoom in as far as allowed.
    if (std::isinf(target.zoom)) target.zoom = maxZoom_;
    change(target, animated, MapChangeReason::api);
}

MapStatus MapView::mapStatus() const {
    return {centerCoordinate(), camera_.zoom, centerPoint()};
}

void MapView::setZoomLimits(double minZoomLevel, double maxZoomLevel) {
    // Both limits are held in the kit's range and the maximum is raised to the minimum if below
    // it, so (10, 5) gives 10..10. An out-of-range zoom is then pulled in by clamped() inside
    // change(), without animation and with the delegate told.
    minZoom_ = clampZoom(minZoomLevel, kMinZoomLevel, kMaxZoomLevel);
    maxZoom_ = std::max(minZoom_, clampZoom(maxZoomLevel, kMinZoomLevel, kMaxZoomLevel));
    if (camera_.zoom < minZoom_ || camera_.zoom > maxZoom_) {
        change(camera_, false, MapChangeReason::api);
    }
}

Point MapView::centerPoint() const {
    Rect b = bounds();
    // The middle of the area left inside the padding: bounds 0,0,400,300 with left padding 100
    // give x = 100 + 300 / 2 = 250.
    return {b.minX() + padding_.left + (b.width() - padding_.left - padding_.right) / 2,
            b.minY() + padding_.top + (b.height() - padding_.top - padding_.bottom) / 2};
}

Point MapView::pointForUnit(Point unit) const {
    double ws = mercator::worldSize(camera_.zoom);
    Point c = centerPoint();
    // The offset from the camera centre in the unit square times the world size in points, added
    // to the padded centre.
    return {c.x + (unit.x - camera_.unitCenter.x) * ws, c.y + (unit.y - camera_.unitCenter.y) * ws};
}

Point MapView::convertCoordinate(Coordinate2D coordinate, const View* toView) const {
    Point p = pointForUnit(mercator::project(coordinate));
    return toView == this ? p : convertPointTo(p, toView);
}

Coordinate2D MapView::convertPoint(Point point, const View* fromView) const {
    Point p = fromView == this ? point : convertPointFrom(point, fromView);
    double ws = mercator::worldSize(camera_.zoom);
    Point c = centerPoint();
    // The inverse of pointForUnit, then normalized into valid latitude and longitude.
    Point unit{camera_.unitCenter.x + (p.x - c.x) / ws, camera_.unitCenter.y + (p.y - c.y) / ws};
    return mercator::normalized(mercator::unproject(unit));
}

MapView::Camera MapView::clamped(Camera camera) const {
    // Zoom is held to the map's limits, y to the square's edges, and x wraps into [0, 1) by
    // dropping its integer part: 1.2 becomes 0.2 and -0.25 becomes 0.75.
    camera.zoom = clampZoom(camera.zoom, minZoom_, maxZoom_);
    camera.unitCenter.y = std::clamp(camera.unitCenter.y, 0.0, 1.0);
    camera.unitCenter.x -= std::floor(camera.unitCenter.x);
    return camera;
}

void MapView::change(Camera target, bool animated, MapChangeReason reason) {
    // Holds the map alive through delegate callbacks that may drop the last other reference to it.
    auto keep = shared_from_this();
    target = clamped(target);
    // A flight still running ends first, with its own regionDidChange, and leaves the camera at
    // its last shown frame rather than its target.
    if (animation_) finishFlight();
    if (auto d = delegate()) d->regionWillChange(*this, animated, reason);
    if (!animated) {
        show(target);
        if (auto d = delegate()) d->regionDidChange(*this, false, reason);
        return;
    }
    auto flight = std::make_unique<Flight>();
    flight->from = camera_;
    flight->to = target;
    // At least one frame; a duration of 0.25 with frames every 0.1 would give ceil(2.5) = 3 steps.
    flight->steps = std::max(1, static_cast<int>(std::ceil(kAnimationDuration / kFrameInterval)));
    flight->reason = reason;
    std::weak_ptr<View> weak = weak_from_this();
    // The timer holds only a weak pointer, so ticks after the map is gone do nothing.
    flight->timer = RunLoop::main().scheduleRepeating(kFrameInterval, [weak] {
        auto self = std::static_pointer_cast<MapView>(weak.lock());
        // Also stops a tick that arrives after the flight was ended.
        if (!self || !self->animation_) return;
        Flight& f = *self->animation_;
        ++f.step;
        double t =
            Animation::ease(AnimationCurve::easeInOut, static_cast<double>(f.step) / f.steps);
        Camera at;
        at.zoom = f.from.zoom + (f.to.zoom - f.from.zoom) * t;
        at.unitCenter = {f.from.unitCenter.x + (f.to.unitCenter.x - f.from.unitCenter.x) * t,
                         f.from.unitCenter.y + (f.to.unitCenter.y - f.from.unitCenter.y) * t};
        // The last frame shows the target itself, not the eased value, so no rounding error
        // remains.
        bool last = f.step >= f.steps;
        self->show(last ? f.to : at);
        // The delegate called from show() may have ended or replaced the flight; only a flight
        // that is still this one is finished here.
        if (last && self->animation_.get() == &f) self->finishFlight();
    });
    animation_ = std::move(flight);
}

void MapView::finishFlight() {
    if (!animation_) return;
    RunLoop::main().cancel(animation_->timer);
    // Copied before the reset destroys the flight that holds it.
    MapChangeReason reason = animation_->reason;
    animation_.reset();
    if (auto d = delegate()) d->regionDidChange(*this, true, reason);
}

void MapView::show(Camera camera) {
    auto keep = shared_from_this();
    // Views are placed even while the map is not showing; only the frame callback waits for
    // viewWillAppear.
    camera_ = camera;
    placeAnnotationViews();
    if (!showing_) return;
    if (auto d = delegate()) d->onDrawMapFrame(*this, mapStatus());
}

void MapView::setMapPadding(EdgeInsets padding) {
    padding_ = padding;
    // Padding moves the centre point, so the views move with it.
    placeAnnotationViews();
}

void MapView::viewWillAppear() {
    showing_ = true;
}

void MapView::viewWillDisappear() {
    showing_ = false;
}

// Gestures -------------------------------------------------------------------------------------

void MapView::pinch(double scale, Point focus, int steps) {
    // !(scale > 0) also turns away a NaN scale.
    if (!zoomEnabled_ || !(scale > 0) || steps < 1) return;
    auto keep = shared_from_this();
    if (animation_) finishFlight();
    if (auto d = delegate()) d->regionWillChange(*this, false, MapChangeReason::gesture);
    Camera start = camera_;
    Point c = centerPoint();
    double ws0 = mercator::worldSize(start.zoom);
    // The unit point under the focus is found once at the start; each step then places the centre
    // so that this point stays under the focus at the new zoom.
    Point focusUnit{start.unitCenter.x + (focus.x - c.x) / ws0,
                    start.unitCenter.y + (focus.y - c.y) / ws0};
    for (int i = 1; i <= steps; ++i) {
        Camera at;
        // Each step adds an equal share of log2(scale): scale 4 over 2 steps adds 1 level per
        // step. The centre below is computed from the clamped zoom, so the focus holds even at a
        // limit.
        at.zoom = clampZoom(start.zoom + std::log2(scale) * i / steps, minZoom_, maxZoom_);
        double ws = mercator::worldSize(at.zoom);
        at.unitCenter = {focusUnit.x - (focus.x - c.x) / ws, focusUnit.y - (focus.y - c.y) / ws};
        show(clamped(at));
    }
    if (auto d = delegate()) d->regionDidChange(*this, false, MapChangeReason::gesture);
}

void MapView::handlePan() {
    auto keep = shared_from_this();
    GestureState state = pan_->state();
    if (state == GestureState::began) {
        // Returning before panning_ is set makes the rest of this gesture ignored as well.
        if (!scrollEnabled_) return;
        if (animation_) finishFlight();
        panning_ = true;
        panStart_ = camera_;
        if (auto d = delegate()) d->regionWillChange(*this, false, MapChangeReason::gesture);
        return;
    }
    if (!panning_) return;
    Point moved = pan_->translationIn(this);
    double ws = mercator::worldSize(panStart_.zoom);
    Camera at = panStart_;
    // The translation is measured from the gesture start and applied to the start camera, so
    // updates replace rather than add up: dragging 128 points right at zoom 1 (512 points wide)
    // moves x back by 0.25.
    at.unitCenter = {panStart_.unitCenter.x - moved.x / ws, panStart_.unitCenter.y - moved.y / ws};
    show(clamped(at));
    if (state == GestureState::ended || state == GestureState::cancelled) {
        panning_ = false;
        if (auto d = delegate()) d->regionDidChange(*this, false, MapChangeReason::gesture);
    }
}

void MapView::handleTap() {
    auto keep = shared_from_this();
    std::shared_ptr<GestureRecognizer> tap;
    // The last tap recognizer among the map's recognizers supplies the touch location.
    for (const auto& r : gestureRecognizers()) {
        if (dynamic_cast<TapGestureRecognizer*>(r.get())) tap = r;
    }
    if (!tap) return;
    Point p = tap->locationIn(this);
    Point inLayer = annotationLayer_->convertPointFrom(p, this);
    const auto& shown = annotationLayer_->subviews();
    // Searches from the last subview, which is the one drawn on top, so the frontmost view under
    // the tap wins.
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        auto view = std::dynamic_pointer_cast<AnnotationView>(*it);
        if (!view || view->isHidden() || !view->frame().contains(inLayer)) continue;
        // A disabled view on top ends the search: the tap is then treated as a tap on the blank
        // map, and views beneath it are not selected.
        if (!view->isEnabled()) break;
        // Tapping the view already selected leaves it selected.
        if (view->annotation() != selected_) selectAnnotation(view->annotation(), true);
        return;
    }
    if (selected_) deselectAnnotation(selected_, true);
    // Reports the coordinate under the tap.
    if (auto d = delegate()) d->onClickedMapBlank(*this, convertPoint(p, this));
}

// Annotations ----------------------------------------------------------------------------------

void MapView::addAnnotation(const std::shared_ptr<Annotation>& annotation) {
    addAnnotations({annotation});
}

void MapView::addAnnotations(const std::vector<std::shared_ptr<Annotation>>& annotations) {
    auto keep = shared_from_this();
    // Reserving once makes room for the whole batch, so adding many pins causes at most one
    // rehash; views are then placed once for all of them.
    reserveAnnotations(annotations.size());
    for (const auto& a : annotations)
        appendAnnotation(a);
    placeAnnotationViews();
}

AnnotationSet& MapView::present() {
    // When marked stale, the set is rebuilt from the placements.
    if (presentStale_) {
        present_.clear();
        present_.reserve(placements_.size());
        for (const auto& p : placements_)
            present_.insert(p.annotation);
        presentStale_ = false;
    }
    return present_;
}

void MapView::reserveAnnotations(size_t more) {
    present().reserve(placements_.size() + more);
}

void MapView::appendAnnotation(std::shared_ptr<Annotation> annotation) {
    // Null annotations and ones already on the map are skipped; insert returns false for the
    // latter.
    if (!annotation || !present().insert(annotation.get())) return;
    Annotation* a = annotation.get();
    // The holder owns the shared pointer; the placement keeps only the raw pointer and the
    // holder's index.
    const uint32_t holder = openHolder(std::move(annotation));
    // unitPoint is asked once, here, and stored.
    placements_.push_back({a->unitPoint(), a, holder});
    holders_[holder].pins = 1;
}

uint32_t MapView::openHolder(std::shared_ptr<const void> owner) {
    holders_.push_back({std::move(owner), 0});
    ++liveHolders_;
    // The holder's number is its index in holders_.
    return static_cast<uint32_t>(holders_.size() - 1);
}

void MapView::closeHolder(uint32_t holder) {
    // Always the holder opened last, so no annotation's number for one changes.
    if (holders_[holder].pins > 0) return;
    holders_.pop_back();
    --liveHolders_;
}

void MapView::releaseHolder(uint32_t holder, std::vector<std::shared_ptr<const void>>& dropped) {
    Holder& h = holders_[holder];
    // Only the last pin releases the owner. It is moved into dropped so the caller destroys it
    // once the map's tables agree again; the slot stays with zero pins so other holders keep their
    // numbers.
    if (--h.pins > 0) return;
    dropped.push_back(std::move(h.owner));
    h.owner.reset();
    --liveHolders_;
}

void MapView::removeAnnotation(const std::shared_ptr<Annotation>& annotation) {
    removeAnnotations({annotation});
}

void MapView::removeAnnotations(const AnnotationList& annotations) {
    // The map's own list: every annotation goes, with no lookups.
    if (annotations.map_ == this) {
        removeAllAnnotations();
        return;
    }
    // Any other list is copied first, then removed by lookup.
    removeAnnotations(
        std::vector<std::shared_ptr<Annotation>>(annotations.begin(), annotations.end()));
}

void MapView::removeAllAnnotations() {
    // Every annotation at once (the owner handed the map's own list): nothing to look up.
    auto keep = shared_from_this();
    // Deselected before the views go, so the delegate gets the view in didDeselectAnnotationView.
    if (selected_) deselectAnnotation(selected_, false);
    for (auto& [annotation, view] : views_)
        retire(view);
    views_.clear();
    placements_.clear();
    present_.clear();
    presentStale_ = false;
    // Last, when the map holds nothing of theirs any more: an owner may be the last to go.
    std::vector<Holder> holders;
    holders.swap(holders_);
    liveHolders_ = 0;
}

void MapView::removeAnnotations(const std::vector<std::shared_ptr<Annotation>>& annotations) {
    auto keep = shared_from_this();
    // Only annotations that are on the map count; duplicates in the list collapse here.
    std::unordered_set<const Annotation*> gone;
    for (const auto& a : annotations)
        if (a && present().contains(a.get())) gone.insert(a.get());
    if (gone.empty()) return;
    // Deselected first, without animation, while its view still exists.
    if (selected_ && gone.count(selected_.get())) deselectAnnotation(selected_, false);
    std::vector<std::shared_ptr<const void>> dropped;
    size_t kept = 0;
    // Compacts in place, keeping the remaining placements in their order.
    for (size_t i = 0; i < placements_.size(); ++i) {
        const Annotation* a = placements_[i].annotation;
        if (gone.count(a)) {
            if (auto it = views_.find(a); it != views_.end()) {
                retire(it->second);
                views_.erase(it);
            }
            present_.erase(a);
            // Owners released here pile up in dropped, which is destroyed only on return, after
            // the placements and holders are consistent.
            releaseHolder(placements_[i].holder, dropped);
            continue;
        }
        placements_[kept] = placements_[i];
        ++kept;
    }
    placements_.resize(kept);
    // Holders whose annotations all went leave empty slots; once those are most of the list,
    // it is made again from the live ones.
    if (holders_.size() > 2 * liveHolders_ + 16) {
        // Maps each old index to its new one; placements refer only to live holders, so entries
        // for empty ones are never read.
        std::vector<uint32_t> renumbered(holders_.size());
        std::vector<Holder> live;
        live.reserve(liveHolders_);
        for (size_t h = 0; h < holders_.size(); ++h) {
            if (holders_[h].pins == 0) continue;
            renumbered[h] = static_cast<uint32_t>(live.size());
            live.push_back(std::move(holders_[h]));
        }
        holders_.swap(live);
        for (auto& p : placements_)
            p.holder = renumbered[p.holder];
    }
}

std::shared_ptr<AnnotationView> MapView::viewForAnnotation(const Annotation& annotation) const {
    auto it = views_.find(&annotation);
    // Only annotations that currently have a view find one; the rest give nullptr.
    return it == views_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<AnnotationView>> MapView::annotationViews() const {
    std::vector<std::shared_ptr<AnnotationView>> out;
    // In the layer's subview order, back to front.
    for (const auto& v : annotationLayer_->subviews()) {
        if (auto a = std::dynamic_pointer_cast<AnnotationView>(v)) out.push_back(a);
    }
    return out;
}

std::shared_ptr<AnnotationView> MapView::dequeueReusableAnnotationView(
    const std::string& identifier) {
    auto it = reusePool_.find(identifier);
    // The most recently retired view is handed out first, after prepareForReuse.
    if (it == reusePool_.end() || it->second.empty()) return nullptr;
    auto view = it->second.back();
    it->second.pop_back();
    view->prepareForReuse();
    return view;
}

std::shared_ptr<AnnotationView> MapView::makeView(const std::shared_ptr<Annotation>& annotation) {
    std::shared_ptr<AnnotationView> view;
    if (auto d = delegate()) view = d->viewForAnnotation(*this, annotation);
    // Without a view from the delegate, a plain pin with no reuse identifier is made, and it never
    // enters a pool.
    if (!view) view = std::make_shared<PinAnnotationView>(annotation, std::string());
    // A view taken from the pool may still carry its previous annotation and selection, so both
    // are reset.
    view->setAnnotation(annotation);
    view->setSelected(false, false);
    return view;
}

void MapView::retire(const std::shared_ptr<AnnotationView>& view) {
    view->removeFromSuperview();
    // Views without an identifier are simply dropped; a full pool drops extra views too.
    if (view->reuseIdentifier().empty()) return;
    auto& pool = reusePool_[view->reuseIdentifier()];
    if (pool.size() < kReusePoolLimit) pool.push_back(view);
}

void MapView::placeAnnotationViews() {
    // Does nothing until install() has made the layer.
    if (!annotationLayer_) return;
    // The area reaches kViewMargin beyond the bounds, so views exist a little before they scroll
    // into sight.
    Rect area = bounds().insetBy(-kViewMargin, -kViewMargin);
    std::vector<std::shared_ptr<AnnotationView>> added;
    // pointForUnit with the camera read once instead of once per annotation: ten thousand pins
    // need not each raise 2 to the zoom level. Read again after the delegate had its say.
    double ws = 0;
    Point c;
    Point unitCenter;
    auto readCamera = [&] {
        ws = mercator::worldSize(camera_.zoom);
        c = centerPoint();
        unitCenter = camera_.unitCenter;
    };
    readCamera();
    // The delegate may change the annotations while it makes a view; walk by index.
    for (size_t i = 0; i < placements_.size(); ++i) {
        const Point unit = placements_[i].unit;
        // The same computation as pointForUnit.
        Point p{c.x + (unit.x - unitCenter.x) * ws, c.y + (unit.y - unitCenter.y) * ws};
        const bool inView = area.contains(p);
        // The usual case far from the view: nothing shown there to take away, no lookups.
        if (!inView && !placements_[i].hasView && !selected_) continue;
        const Annotation* shown = placements_[i].annotation;
        // The selected annotation keeps its view even outside the area.
        bool wanted = inView || shown == selected_.get();
        // views_ is searched only when the placement says it has a view.
        auto it = placements_[i].hasView ? views_.find(shown) : views_.end();
        if (!wanted) {
            if (it != views_.end()) {
                retire(it->second);
                views_.erase(it);
                placements_[i].hasView = false;
            }
            continue;
        }
        std::shared_ptr<AnnotationView> view;
        if (it != views_.end()) {
            view = it->second;
        } else {
            // Held here: the delegate may drop it from the map while it makes the view.
            std::shared_ptr<Annotation> a = sharedAt(i);
            view = makeView(a);
            readCamera();
            // If the placement at i no longer holds the same annotation, the new view is dropped.
            if (i >= placements_.size() || placements_[i].annotation != a.get()) {
                continue;  // the delegate changed the annotations meanwhile
            }
            views_[shown] = view;
            placements_[i].hasView = true;
            annotationLayer_->addSubview(view);
            added.push_back(view);
        }
        Point offset = view->centerOffset();
        Point at{p.x + offset.x, p.y + offset.y};
        // The centre is assigned only when it moved.
        if (view->center() != at) view->setCenter(at);
    }
    if (!added.empty()) {
        // The delegate hears once per pass, with all views made in it.
        if (auto d = delegate()) d->didAddAnnotationViews(*this, added);
    }
}

// Selection ------------------------------------------------------------------------------------

void MapView::selectAnnotation(const std::shared_ptr<Annotation>& annotation, bool animated) {
    // Null, already selected and not on the map are all ignored.
    if (!annotation || annotation == selected_) return;
    if (!present().contains(annotation.get())) return;
    auto keep = shared_from_this();
    if (selected_) deselectAnnotation(selected_, animated);
    selected_ = annotation;
    placeAnnotationViews();  // a selected annotation has its view even out of view
    auto view = viewForAnnotation(*annotation);
    // Selection fails without a view, with a disabled one, or when the delegate changed the
    // selection during placement; it is then cleared and views placed again so an out-of-view one
    // can go.
    if (!view || !view->isEnabled() || selected_ != annotation) {
        if (selected_ == annotation) selected_ = nullptr;
        placeAnnotationViews();
        return;
    }
    view->setSelected(true, animated);
    // On top, the view is drawn over the others and is found first by handleTap.
    annotationLayer_->bringSubviewToFront(view);
    if (auto d = delegate()) d->didSelectAnnotationView(*this, *view);
}

void MapView::deselectAnnotation(const std::shared_ptr<Annotation>& given, bool animated) {
    std::shared_ptr<Annotation> annotation = given;  // callers may pass selected_ itself
    if (!annotation || annotation != selected_) return;
    auto keep = shared_from_this();
    // Cleared before placing, so a selected view outside the area can now be retired.
    selected_ = nullptr;
    if (auto view = viewForAnnotation(*annotation)) {
        view->setSelected(false, animated);
        if (auto d = delegate()) d->didDeselectAnnotationView(*this, *view);
    }
    placeAnnotationViews();
}

// Layout ---------------------------------------------------------------------------------------

void MapView::setFrame(Rect frame) {
    View::setFrame(frame);
    // The layer follows the map's bounds, and the views are placed again because the centre point
    // depends on them.
    if (annotationLayer_) annotationLayer_->setFrame(bounds());
    placeAnnotationViews();
}

void MapView::setBounds(Rect bounds) {
    View::setBounds(bounds);
    if (annotationLayer_) annotationLayer_->setFrame(this->bounds());
    placeAnnotationViews();
}

void MapView::layoutSubviews() {
    View::layoutSubviews();
    // Brings the layer back in line when the bounds changed without going through setFrame or
    // setBounds.
    if (annotationLayer_ && annotationLayer_->frame() != bounds()) {
        annotationLayer_->setFrame(bounds());
    }
}

void MapView::describeDetails(std::vector<std::string>& out) const {
    Coordinate2D c = centerCoordinate();
    char text[96];
    // Fields too long for the buffer are cut off by snprintf.
    std::snprintf(text, sizeof text, "zoom=%.2f center=(%.5f,%.5f) annotations=%zu", camera_.zoom,
                  c.latitude, c.longitude, placements_.size());
    out.emplace_back(text);
}

}  // namespace kit
