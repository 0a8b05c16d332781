#include "hud/ControlClearance.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "engine/scene_object.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"

// A rect walks its widget's transforms; the HUD's controls seldom move, so one found stays good
// until the widget or a parent moves or the widget is resized.
bool ControlClearance::up_to_date(const Control& c, bool unmoved) {
    return c.known && c.size.x == c.widget->size.x && c.size.y == c.widget->size.y && c.pivot.x == c.widget->pivot.x &&
           c.pivot.y == c.widget->pivot.y && (unmoved || !c.widget->object().moved_since(c.placed_at));
}

bool ControlClearance::unmoved_since_last(const std::vector<engine::Widget*>& controls) const {
    if (!family_known_ || controls.size() != family_of_.size()) return false;
    for (size_t k = 0; k < controls.size(); ++k)
        if (controls[k] != family_of_[k]) return false;
    for (const engine::SceneObject* o : family_)
        if (o->moved_itself_since(family_at_)) return false;
    return true;
}

void ControlClearance::list_family(const std::vector<engine::Widget*>& controls) {
    std::vector<std::pair<int, const engine::SceneObject*>> found;
    for (const engine::Widget* w : controls) {
        if (!w) continue;
        std::vector<const engine::SceneObject*> chain;
        for (const engine::SceneObject* o = &w->object(); o; o = o->parent()) chain.push_back(o);
        for (size_t d = 0; d < chain.size(); ++d) found.emplace_back(static_cast<int>(chain.size() - d), chain[d]);
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : std::less<>()(a.second, b.second);
    });
    family_.clear();
    for (size_t k = 0; k < found.size(); ++k)
        if (k == 0 || found[k].second != found[k - 1].second) family_.push_back(found[k].second);
    family_of_.assign(controls.begin(), controls.end());
    family_known_ = true;
}

bool ControlClearance::resized_since_last() const {
    for (const Control& c : controls_)
        if (c.current && (c.size.x != c.widget->size.x || c.size.y != c.widget->size.y ||
                          c.pivot.x != c.widget->pivot.x || c.pivot.y != c.widget->pivot.y))
            return true;
    return false;
}

const std::vector<engine::rect>& ControlClearance::rects(const std::vector<engine::Widget*>& controls) {
    // A control found good at the last call, with none of the family moved since, is good still.
    const bool unmoved = unmoved_since_last(controls);
    if (!unmoved) list_family(controls);
    // Nothing in the world shown or hidden, moved or resized since: the same controls show the
    // same rects.
    const engine::World* world = nullptr;
    for (const engine::Widget* w : controls)
        if (w) {
            world = &w->object().world();
            break;
        }
    const uint64_t shown_at = world ? world->shown_or_hidden() : 0;
    if (unmoved && shown_at == shown_at_ && !resized_since_last()) return shown_;
    shown_at_ = shown_at;
    controls_.resize(controls.size());
    shown_.clear();
    for (size_t k = 0; k < controls.size(); ++k) {
        Control& c = controls_[k];
        if (c.widget != controls[k]) {
            c = Control{};
            c.widget = controls[k];
        }
        const bool was_current = c.current;
        c.current = false;
        if (!c.widget || !c.widget->shown()) continue;
        if (!up_to_date(c, unmoved && was_current)) {
            c.placed_at = engine::SceneObject::transform_clock();
            c.rect = c.widget->screen_rect();
            c.size = c.widget->size;
            c.pivot = c.widget->pivot;
            c.known = true;
        }
        c.current = true;
        shown_.push_back(c.rect);
    }
    family_at_ = engine::SceneObject::transform_clock();
    return shown_;
}

namespace {

// Whether a `size` rect centred on p overlaps r (edges touching do not).
bool Covers(const engine::rect& r, engine::vec2 p, engine::vec2 size) {
    const float x0 = p.x - size.x * 0.5f, y0 = p.y - size.y * 0.5f;
    return x0 < r.x + r.w && r.x < x0 + size.x && y0 < r.y + r.h && r.y < y0 + size.y;
}

// The point of the way at step k, as the steps are tried.
engine::vec2 PointAt(engine::vec2 at, engine::vec2 centre, int k) {
    const float t = static_cast<float>(k) / ControlClearance::kSteps;
    return {at.x + (centre.x - at.x) * t, at.y + (centre.y - at.y) * t};
}

// Whether the rect at step k overlaps r by more than a hundredth of a pixel on both axes, worked
// out exactly: far more than the rounding of the float test, so Covers() says yes there too.
bool DeeplyCovers(const engine::rect& r, engine::vec2 at, engine::vec2 size, engine::vec2 centre, int k) {
    constexpr double kMargin = 0.01;
    const double t = static_cast<double>(k) / ControlClearance::kSteps;
    const double px = at.x + (static_cast<double>(centre.x) - at.x) * t;
    const double py = at.y + (static_cast<double>(centre.y) - at.y) * t;
    const double hx = size.x * 0.5, hy = size.y * 0.5;
    return px - hx < static_cast<double>(r.x) + r.w - kMargin && r.x + kMargin < px + hx &&
           py - hy < static_cast<double>(r.y) + r.h - kMargin && r.y + kMargin < py + hy;
}

// The last step from k on that r surely covers, k itself when it is not deeply covered. The steps
// r covers deeply form one run (the rect moves along a line), so those between k and that last one
// are covered too: the way skips them without trying each.
int LastCoveredStep(const engine::rect& r, engine::vec2 at, engine::vec2 size, engine::vec2 centre, int k) {
    if (!DeeplyCovers(r, at, size, centre, k)) return k;
    // Each side of the overlap bounds the way's parameter from above once it moves that way.
    double hi = 1;
    auto bound = [&hi](double start, double slope, double limit) {  // start + slope t < limit
        if (slope > 0) hi = std::fmin(hi, (limit - start) / slope);
    };
    const double dx = static_cast<double>(centre.x) - at.x, dy = static_cast<double>(centre.y) - at.y;
    const double hx = size.x * 0.5, hy = size.y * 0.5;
    bound(at.x, dx, static_cast<double>(r.x) + r.w + hx);
    bound(-at.x, -dx, hx - r.x);
    bound(at.y, dy, static_cast<double>(r.y) + r.h + hy);
    bound(-at.y, -dy, hy - r.y);
    const double f = std::floor(hi * ControlClearance::kSteps);  // NaN or below k: no skip
    int last = f > ControlClearance::kSteps ? ControlClearance::kSteps : f > k ? static_cast<int>(f) : k;
    while (last > k && !DeeplyCovers(r, at, size, centre, last)) --last;
    return last;
}

}  // namespace

engine::vec2 ControlClearance::ClearSpot(engine::vec2 at, engine::vec2 size, engine::vec2 centre,
                                         const std::vector<engine::rect>& controls) {
    for (int step = 0; step <= kSteps; ++step) {
        const engine::vec2 p = PointAt(at, centre, step);
        const engine::rect* cover = nullptr;
        for (const engine::rect& r : controls)
            if (Covers(r, p, size)) {
                cover = &r;
                break;
            }
        if (!cover) return p;
        step = LastCoveredStep(*cover, at, size, centre, step);
    }
    return at;
}
