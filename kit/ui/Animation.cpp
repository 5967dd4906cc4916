/*
 * Records property changes made inside animation blocks, turns them into layer animations, and
 * computes each animation's value at a given time. run() pushes a Block on a static stack and runs
 * the caller's changes while layers record() into the innermost block. It then merges the changes
 * per layer and key and adds one Animation per change. A shared Group calls the completion once
 * the last of these animations stops.
 */
#include "kit/ui/Animation.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "kit/runtime/RunLoop.h"
#include "kit/ui/Layer.h"

namespace kit {

double Animation::ease(AnimationCurve curve, double t) {
    // At t = 0.5, easeIn gives 0.25, easeOut 0.75 and easeInOut 0.5. At t = 0.25, easeInOut gives
    // 0.15625.
    t = std::clamp(t, 0.0, 1.0);
    switch (curve) {
        case AnimationCurve::linear:
            return t;
        case AnimationCurve::easeIn:
            return t * t;
        case AnimationCurve::easeOut:
            return 1 - (1 - t) * (1 - t);
        case AnimationCurve::easeInOut:
            return t * t * (3 - 2 * t);
    }
    // Reached only for a value outside the listed curves, and falls back to linear.
    return t;
}

namespace {
double lerp(double a, double b, double f) {
    return a + (b - a) * f;
}
}  // namespace

AnimationValue interpolate(const AnimationValue& from, const AnimationValue& to, double f) {
    // Values of different kinds cannot blend, so the old value holds until the fraction reaches 1.
    if (from.index() != to.index()) return f < 1 ? from : to;
    if (auto a = std::get_if<double>(&from)) return lerp(*a, std::get<double>(to), f);
    if (auto a = std::get_if<Point>(&from)) {
        const auto& b = std::get<Point>(to);
        return Point{lerp(a->x, b.x, f), lerp(a->y, b.y, f)};
    }
    if (auto a = std::get_if<Rect>(&from)) {
        const auto& b = std::get<Rect>(to);
        return Rect{lerp(a->origin.x, b.origin.x, f), lerp(a->origin.y, b.origin.y, f),
                    lerp(a->size.width, b.size.width, f), lerp(a->size.height, b.size.height, f)};
    }
    if (auto a = std::get_if<Transform3D>(&from)) {
        const auto& b = std::get<Transform3D>(to);
        Transform3D r;
        // Steps through the sixteen matrix fields starting at m11, in the order they are laid out.
        double* rp = &r.m11;
        const double* ap = &a->m11;
        const double* bp = &b.m11;
        for (int i = 0; i < 16; ++i)
            rp[i] = lerp(ap[i], bp[i], f);
        return r;
    }
    if (auto a = std::get_if<Color>(&from)) {
        const auto& b = std::get<Color>(to);
        // Pattern colors have no components to blend, so they switch at the end like values of
        // different kinds.
        if (a->isPattern() || b.isPattern()) return f < 1 ? from : to;
        return Color(lerp(a->redComponent(), b.redComponent(), f),
                     lerp(a->greenComponent(), b.greenComponent(), f),
                     lerp(a->blueComponent(), b.blueComponent(), f),
                     lerp(a->alpha(), b.alpha(), f));
    }
    return to;
}

AnimationValue Animation::valueAt(double t) const {
    double local = t - delay;
    // Before the delay ends the value is fromValue. A zero or negative duration jumps straight to
    // toValue.
    if (local <= 0 || duration <= 0) return local <= 0 ? fromValue : toValue;
    double cycle = autoreverses ? 2 * duration : duration;
    if (!repeatsForever() && local >= activeTime() - delay)
        return autoreverses ? fromValue : toValue;
    double within = std::fmod(local, cycle);
    // With duration 2, delay 1 and autoreverse, the cycle is 4. At t = 4, local is 3 and within is
    // 3, so the return leg gives f = (4 - 3) / 2 = 0.5.
    double f = within <= duration ? within / duration : (cycle - within) / duration;
    return interpolate(fromValue, toValue, ease(curve, f));
}

namespace {

struct Change {
    Layer* layer;
    std::string key;
    AnimationValue from;
    AnimationValue to;
};

struct Block {
    double duration;
    double delay;
    AnimationOptions options;
    std::vector<Change> changes;
    bool suppressed = false;
};

// Holds pointers to Blocks that live in the frames of run() and withoutAnimation(). Nesting pushes
// more, and record() writes only to the innermost.
std::vector<Block*>& blocks() {
    static std::vector<Block*> stack;
    return stack;
}

// Counts the animations of one block still running and reports once when none are left.
struct Group {
    int outstanding = 0;
    bool allFinished = true;
    std::function<void(bool)> completion;
};

// Moving the completion out makes it run only once. A natural finish calls it at once; an
// interrupted one posts it to the main loop. With three animations and one stopped early, the
// completion gets false.
void settle(const std::shared_ptr<Group>& group, bool finished, bool natural) {
    group->allFinished = group->allFinished && finished;
    if (--group->outstanding > 0) return;
    auto completion = std::move(group->completion);
    if (!completion) return;
    bool ok = group->allFinished;
    if (natural) {
        completion(ok);
    } else {
        RunLoop::main().post([completion = std::move(completion), ok] { completion(ok); });
    }
}

}  // namespace

void AnimationBlock::run(double duration, double delay, AnimationOptions options,
                         const std::function<void()>& changes,
                         std::function<void(bool)> completion) {
    Block block{duration, delay, options, {}, false};
    blocks().push_back(&block);
    if (changes) changes();
    blocks().pop_back();

    // One animation per layer and key; a key changed twice animates from the first value to
    // the last.
    std::vector<Change> merged;
    for (auto& c : block.changes) {
        auto it = std::find_if(merged.begin(), merged.end(), [&](const Change& m) {
            return m.layer == c.layer && m.key == c.key;
        });
        if (it == merged.end()) {
            merged.push_back(std::move(c));
        } else {
            it->to = std::move(c.to);
        }
    }

    auto group = std::make_shared<Group>();
    group->completion = std::move(completion);
    // With nothing changed, the completion still runs, with true, after the delay plus the
    // duration.
    if (merged.empty()) {
        group->outstanding = 1;
        RunLoop::main().postDelayed(Duration(std::max(0.0, delay) + std::max(0.0, duration)),
                                    [group] { settle(group, true, true); });
        return;
    }
    group->outstanding = static_cast<int>(merged.size());
    for (auto& c : merged) {
        Animation a;
        a.keyPath = c.key;
        a.duration = duration;
        a.delay = delay;
        a.curve = options.curve;
        a.repeatCount = options.repeat ? Animation::forever : 0;
        a.autoreverses = options.autoreverse;
        a.fromValue = c.from;
        if (options.beginFromCurrentState && c.layer->animationForKey(c.key))
            a.fromValue = c.layer->presentationValue(c.key);
        a.toValue = c.to;
        // A stop with finished true counts as natural, so a block that ran to the end has its
        // completion called inside the last stop.
        a.onStop = [group](bool finished) { settle(group, finished, finished); };
        c.layer->addAnimation(std::move(a), c.key);
    }
}

void AnimationBlock::withoutAnimation(const std::function<void()>& changes) {
    // A suppressed block shadows any enclosing one, so changes made here are not recorded.
    Block block{0, 0, {}, {}, true};
    blocks().push_back(&block);
    if (changes) changes();
    blocks().pop_back();
}

bool AnimationBlock::isRecording() {
    return !blocks().empty() && !blocks().back()->suppressed;
}

void AnimationBlock::record(Layer& layer, const std::string& key, AnimationValue from,
                            AnimationValue to) {
    if (!isRecording()) return;
    // Seen from inside a block the property is about to change; beginFromCurrentState reads
    // the presentation value before the new animation replaces the old one.
    blocks().back()->changes.push_back({&layer, key, std::move(from), std::move(to)});
}

// Removes a layer's pending changes from every open block, so merging in run() skips that layer.
void AnimationBlock::forget(const Layer* layer) {
    for (Block* b : blocks()) {
        std::erase_if(b->changes, [&](const Change& c) { return c.layer == layer; });
    }
}

}  // namespace kit
