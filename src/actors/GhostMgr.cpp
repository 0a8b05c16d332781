/*
 * Sends a ghost to a chosen house and hands the houses it touches to the stage. The console
 * command registered in on_create reaches SendFromConsole, which places the ghost and calls
 * SeekHouse. That sets the destination, lets the path agent search and launches GhostDirection,
 * which turns the drawing to the way the ghost moves. Touching a house or a bullet stops that
 * routine through its stored handle.
 */
#include "actors/GhostMgr.hpp"

#include "engine/collision.hpp"
#include "engine/console_args.hpp"
#include "engine/destination_setter.hpp"
#include "engine/path_agent.hpp"
#include "engine/scene_object.hpp"
#include "engine/world.hpp"
#include "stage/HouseMgr.hpp"
#include "stage/InGameMgr.hpp"

namespace {

// The house root that carries the HouseMgr, from the tagged object or the root itself.
engine::SceneObject* HouseRootOf(engine::SceneObject* tagged) {
    if (tagged->get_component<HouseMgr>()) return tagged;
    // Only the direct parent is tried; a tagged object nested deeper gives null.
    auto* parent = tagged->parent();
    return parent && parent->get_component<HouseMgr>() ? parent : nullptr;
}

}  // namespace

GhostMgr::~GhostMgr() {
    // The console holds a lambda that captures this object, so it must go before the object does.
    // The flag skips this when on_create never ran.
    if (registered && object_is_attached()) world().console().remove_owned_by(this);
}

void GhostMgr::on_create() {
    target = object().get_component<engine::DestinationSetter>();
    path = object().get_component<engine::PathAgent>();
    world().console().add(
        "ghost", [this](const std::vector<std::string>& args) { return SendFromConsole(args); }, this);
    registered = true;
}

void GhostMgr::SeekHouse(engine::SceneObject* transform) {
    if (!transform) return;
    if (gameMgr) gameMgr->UpdateMapColliders(transform->position());
    world().log().info("aa");
    if (target) target->target = transform;
    if (path) path->can_search = true;
    routine = launch(GhostDirection());
}

engine::Routine GhostMgr::GhostDirection() {
    for (;;) {
        if (path && path->can_search) {
            // Speeds between -0.01 and 0.01 leave the scale alone, so a nearly vertical walk
            // doesn't flip the drawing back and forth. Moving right mirrors it.
            float vx = path->desired_velocity().x;
            if (vx >= 0.01f) object().set_local_scale({-1, 1, 1});
            else if (vx <= -0.01f) object().set_local_scale({1, 1, 1});
        }
        // The loop has no exit of its own; it runs until its handle is stopped.
        co_await engine::next_physics_step();
    }
}

void GhostMgr::on_area_enter(const engine::Collision& c) {
    engine::SceneObject* other = c.other;
    if (!other) return;
    if (other->compare_tag("House")) {
        stop(routine);
        // The stage removes a house by the root that carries its HouseMgr.
        engine::SceneObject* root = HouseRootOf(other);
        if (!root) {
            world().log().error("house '" + other->name() + "' has no HouseMgr; the ghost leaves it alone");
            return;
        }
        if (gameMgr) gameMgr->DestroyObject(root, TouchedObject::House);
    } else if (other->compare_tag("Bullet")) {
        stop(routine);
    }
}

std::string GhostMgr::SendFromConsole(const std::vector<std::string>& args) {
    if (!gameMgr) return "ghost: no stage is running";
    // Any other number of arguments leaves this empty and leads to the usage text, just as an
    // unreadable number does.
    std::optional<int> house =
        args.size() == 1 || args.size() == 3 ? engine::console_args::whole(args[0]) : std::nullopt;
    if (!house) return "usage: ghost H [X Y]  (H: a placed house, counting level 1 first, from 0)";
    std::vector<engine::SceneObject*> houses;
    // The pools are joined in order: with 2 houses in the first and 3 in the second, index 3 is
    // the second house of the second pool.
    for (const auto& level : gameMgr->HouseActivePool) houses.insert(houses.end(), level.begin(), level.end());
    const int index = *house;
    if (index < 0 || index >= static_cast<int>(houses.size()))
        return "ghost: house " + args[0] + " is not placed (" + std::to_string(houses.size()) + " houses placed)";
    engine::vec3 start;
    if (args.size() == 3) {
        const InGameMgr::Area a = gameMgr->ConsoleArea();
        std::optional<float> x = engine::console_args::number(args[1], a.x_min, a.x_max);
        std::optional<float> y = engine::console_args::number(args[2], a.y_min, a.y_max);
        if (!x || !y) return "ghost: X and Y must be numbers within the map";
        start.x = *x;
        start.y = *y;
    } else {
        const auto& spots = gameMgr->wolfTrackSpotList;
        if (spots.empty()) return "ghost: the stage has no track spots";
        // Spot 1 is preferred; a stage with a single spot uses spot 0.
        start = spots[spots.size() > 1 ? 1 : 0]->position();
    }
    // Refusals have all returned by now, so a rejected command leaves the ghost as it was.
    object().set_active(true);
    object().set_position(start);
    SeekHouse(houses[static_cast<size_t>(index)]);
    return "";
}
