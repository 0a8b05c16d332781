#include "app/StateReport.hpp"

#include "engine/scene_object.hpp"
#include "engine/settings_store.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"

namespace app {
namespace {

nlohmann::json settings_of(engine::World& world) {
    nlohmann::json out = nlohmann::json::object();
    for (auto& e : world.settings().entries()) {
        if (e.is_int) out[e.key] = e.int_value;
        else out[e.key] = e.text_value;
    }
    return out;
}

void collect_widgets(const engine::SceneObject& obj, nlohmann::json& out) {
    if (auto* w = obj.get_component<engine::Widget>()) {
        // The rectangle in canvas pixels (origin bottom left) lets tools aim at a widget.
        engine::rect r = w->screen_rect();
        out.push_back({{"path", obj.path()}, {"visible", obj.active()}, {"rect", {r.x, r.y, r.w, r.h}}});
        // A bar's fill (the loading bar) shows how far it has come.
        if (auto* image = dynamic_cast<const engine::Image*>(w); image && image->fill != engine::FillMethod::none)
            out.back()["fill"] = image->fill_amount;
        // A label's text, to read what the player sees in the language chosen.
        if (auto* label = dynamic_cast<const engine::Label*>(w)) out.back()["text"] = label->text;
    }
    for (auto& ch : obj.children()) collect_widgets(*ch, out);
}

}  // namespace

nlohmann::json state_report(engine::World& world) {
    nlohmann::json s;
    s["scene"] = world.scenes().active_name();
    s["time_scale"] = world.time_scale();
    s["frame"] = world.time().frame;
    s["real_time"] = world.time().real_time;
    s["settings"] = settings_of(world);
    s["main"] = nullptr;
    s["stage"] = nullptr;
    s["hud"] = nullptr;
    describe_game(world, s);
    nlohmann::json widgets = nlohmann::json::array();
    for (auto& r : world.roots()) collect_widgets(*r, widgets);
    s["widgets"] = std::move(widgets);
    return s;
}

}  // namespace app
